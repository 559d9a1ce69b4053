// The platform's input query: a dialog with a caption, a prompt, an edit holding the current value
// and the buttons OK, Storno and (for a positive help context) Nápověda. The driver asks with it for
// the payment file's prefix and for domestic or foreign payments in visual runs.
//
//   vcl::String prefix = u"0000";
//   if (qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", prefix)) ...
#pragma once

#include "components/QCLControls.h"
#include "components/QvEdit.h"
#include "ui/Forms.h"

namespace qcl {

/// The form of the input query, laid out as designed: client area 312 x 80, the prompt at 12, 16,
/// the edit at 84, 12 (217 x 21, anchored to the right), the buttons' bar 34 pixels high at the
/// bottom with OK (default) and Storno (cancel) and the help button's panel at its right.
class TQvInputDialog : public vcl::TForm {
  VCL_CLASS(TQvInputDialog, vcl::TForm)
 public:
  explicit TQvInputDialog(vcl::TComponent* AOwner = nullptr);

  TQvPanel* pnBottom = nullptr;
  TQvPanel* pnButtons = nullptr;
  TQvButton* btnOK = nullptr;
  TQvButton* btnCancel = nullptr;
  TQvPanel* pnHelp = nullptr;
  TQvButton* btnHelp = nullptr;
  TQvPanel* pnInput = nullptr;
  TQvEdit* edInput = nullptr;
  TQvLabel* lblDescription = nullptr;
  vcl::Integer FHelpContext = 0;

  /// Everything QvInputDialog does before it shows the form (steps of its contract).
  void Prepare(vcl::StringView ACaption, vcl::StringView ADescription, vcl::StringView AValue,
               vcl::Integer AHelpContext, vcl::Integer AWidthAddition, vcl::Integer AEditMaxLength,
               vcl::Integer AHeightAddition, vcl::Char APasswordChar);

 private:
  void btnHelpClick(vcl::TObject* Sender);
};

/// Asks for one line of text. Prepares the dialog: caption, the edit's MaxLength (0: no limit) and
/// PasswordChar; the form, the input panel and the edit grow by AWidthAddition in width, the form,
/// the input panel and the prompt by AHeightAddition in height; the Help button shows only for a
/// positive AHelpContext; a prompt wider than the form less 140 pixels wraps to that width and the
/// form grows by the lines added; the edit keeps its designed gaps to the prompt and to the right
/// edge; the form is centred on the screen. Then it is shown through QCLDialog::ShowModal over
/// AParentForm: True with the edited text in AValue on OK, False with AValue unchanged otherwise.
/// A process that is not interactive gets ECannotShowWindow from the modal-dialog service, like
/// every other dialog: the query never answers by itself. Any thread may ask: the dialog is made,
/// shown and freed on the main thread while the caller waits (RunWindowOnMainThread, whose error
/// a caller gets when the main thread does not take the call up).
bool QvInputDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView ADescription,
                   vcl::String& AValue, vcl::Integer AHelpContext = 0, vcl::Integer AWidthAddition = 0,
                   vcl::Integer AEditMaxLength = 0, vcl::Integer AHeightAddition = 0, vcl::Char APasswordChar = 0);

}  // namespace qcl
