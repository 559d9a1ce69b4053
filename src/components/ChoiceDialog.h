// The choice dialog: the user picks one of several texts with radio buttons; a hint line under
// them tells about the selected one. The platform's multi-actions open it from the last entry of
// their menus, with the action's items as the choices.
//
//   vcl::Integer i = qcl::ExecuteChoiceDialog(form, u"Tisk", {u"Seznam", u"", u"Detail"}, 2, 0,
//                                             u"Tiskne seznam\nTiskne detail");
//   // 2 for "Detail", -1 when cancelled
//
// The form lives on the main thread; ExecuteChoiceDialog may be called from any thread.
#pragma once

#include <memory>
#include <span>

#include "components/QCLControls.h"
#include "components/QCLRadioGroup.h"
#include "components/QCLScrollBox.h"
#include "ui/Forms.h"

namespace vcl {
class TStringList;
}

namespace qcl {

/// The dialog's form: client area 295 x 139 at 96 pixels per inch, the radio group in a bordered
/// panel, the information panel (44 pixels) with the hint label, and the buttons' bar (33 pixels)
/// with OK (default), Storno (cancel) and the help button's panel (81 pixels).
class TChoiceDialogForm : public vcl::TForm {
  VCL_CLASS(TChoiceDialogForm, vcl::TForm)
 public:
  explicit TChoiceDialogForm(vcl::TComponent* AOwner = nullptr);
  ~TChoiceDialogForm() override;

  TQCLPanel* pnClient = nullptr;
  /// Holds the choices when there are more than the work area's height shows; nil otherwise.
  TQCLScrollBox* sbChoices = nullptr;
  TQvRadioGroup* rgChoices = nullptr;
  TQCLPanel* pnAllBottom = nullptr;
  TQCLPanel* pnInfo = nullptr;
  TQCLLabel* lblInfo = nullptr;
  TQCLPanel* pnBottom = nullptr;
  TQCLPanel* pnButtons = nullptr;
  TQCLButton* btnOK = nullptr;
  TQCLButton* btnCancel = nullptr;
  TQCLPanel* pnHelp = nullptr;
  TQCLButton* btnHelp = nullptr;

  /// The hint lines; line AIndex (line 0 for a negative index, the last line past the end) becomes
  /// the information text when it is not empty. Nothing without hint lines.
  void SetHintIndex(vcl::Integer AIndex);
  vcl::TStringList* Hints() const noexcept { return FHints.get(); }
  vcl::Integer HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(vcl::Integer AValue) noexcept { FHelpContext = AValue; }

 private:
  void btnOKClick(vcl::TObject* Sender);
  void btnHelpClick(vcl::TObject* Sender);
  void rgChoicesClick(vcl::TObject* Sender);
  void ChoiceDblClick(vcl::TObject* Sender);
  /// The choices keep a line each and scroll in a box, the form a scroll bar wider (within
  /// AMaxWidth): for more of them than the form's height can show.
  void ScrollChoices(vcl::Integer AMaxWidth);
  /// Scrolls choice AIndex into view when the choices scroll.
  void ShowChoice(vcl::Integer AIndex);
  friend vcl::Integer ExecuteChoiceDialog(vcl::TCustomForm*, vcl::StringView, std::span<const vcl::String>,
                                          vcl::Integer, vcl::Integer, vcl::StringView);
  std::unique_ptr<vcl::TStringList> FHints;
  vcl::Integer FHelpContext = 0;
};

/// Asks the user to choose one of AItems (empty entries are left out) over AParentForm, with
/// ADefaultIndex preselected (an empty or missing entry: the first choice), the lines of AHints as
/// hints of the choices, and a help button for a positive AHelpContext. The dialog is centred on
/// the work area of the monitor of AParentForm (of the primary monitor without one) and never
/// taller than it: more choices than it shows scroll, each on its line. Returns the index in AItems of the choice, or -1 when the user cancelled.
/// Any thread may ask: the dialog is made, shown and freed on the main thread while the caller
/// waits (RunWindowOnMainThread, whose error a caller gets when the main thread does not take the
/// call up).
vcl::Integer ExecuteChoiceDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption,
                                 std::span<const vcl::String> AItems, vcl::Integer ADefaultIndex,
                                 vcl::Integer AHelpContext, vcl::StringView AHints);

}  // namespace qcl
