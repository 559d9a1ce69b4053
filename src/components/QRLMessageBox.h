// The system message box: the plain box of the window system (no styled form of the platform),
// for start-up and error paths where the platform's message-box form cannot be relied on. It
// shares the vocabulary of the platform's message boxes (core::TMsgDlgType, TMsgDlgButtons and
// TMsgDlgParams) and answers the system's button identifiers (IDOK 1 ... IDNO 7).
//
// The request becomes the system's box flags (icon, buttons, default button, help, system-modal);
// an error or stop text gets the copy tip after an empty line; the set "Ano, Ano vše, Přerušit"
// is the Yes/No/Cancel box with those captions, so "Ano vše" answers IDNO. The box is owned by
// the parent form (the active visible form when none is given; no owner and top-most for
// ShowTopMostFormParent), shows its picture of the type and copies its content with Ctrl+C. A
// process that may not show windows is refused before anything is made or sounds.
//
//   if (qcl::QRLMessageBox::Show(u"Chyba", u"Soubor nelze načíst.", core::mdError, core::mdbRetryCancel, 0, 0,
//                                true, nullptr) == qcl::IDRETRY) ...
#pragma once

#include "base/Format.h"
#include "components/ShowWindows.h"
#include "core/QCLServices.h"
#include "ui/Forms.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"

namespace qcl {

/// The system's button identifiers.
constexpr vcl::Integer IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

/// The system's message-box flags.
constexpr vcl::Cardinal MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                        MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
                        MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
                        MB_ICONMASK = 0xF0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300,
                        MB_DEFMASK = 0xF00, MB_SYSTEMMODAL = 0x1000, MB_HELP = 0x4000;

/// The form of the system message box.
class TQRLMessageBoxForm : public vcl::TForm, public IQvShowTopMostForm {
  VCL_CLASS(TQRLMessageBoxForm, vcl::TForm)
 public:
  /// The box of AFlags (icon, buttons "btn0"... with the system's Czech captions and identifiers,
  /// the default button), with ACaption and AText; AYesYesAllCancel gives the Yes/No/Cancel
  /// buttons the captions "Ano", "Ano vše", "Přerušit".
  TQRLMessageBoxForm(vcl::StringView ACaption, vcl::StringView AText, vcl::Cardinal AFlags, bool AYesYesAllCancel);

  /// The buttons in display order.
  const std::vector<vcl::TButton*>& Buttons() const noexcept { return FButtons; }
  /// The text of the box (after the copy tip was added).
  vcl::String Text() const { return FText; }
  /// What Ctrl+C copies: dashes around the caption, the text and the buttons' captions.
  vcl::String GetClipboardText();
  /// A box whose buttons include neither Cancel nor a single OK cannot be closed.
  bool CloseQuery() override;

  bool GetShowTopMostForm() override { return FTopMost; }
  /// A change remakes an existing window, so that it takes effect.
  void SetShowTopMostForm(bool AValue) override;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;

 private:
  vcl::Cardinal FFlags;
  vcl::String FText;
  vcl::TLabel* FLabel = nullptr;
  std::vector<vcl::TButton*> FButtons;
  bool FClosable = false;
  bool FTopMost = false;
};

class QRLMessageBox {
 public:
  QRLMessageBox() = delete;
  /// The system's flags of a request: icon by type, button set, default button (ADefault 2, 3, 4;
  /// others add nothing), help and system-modal by AParams.
  static vcl::Cardinal Flags(core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                             core::TMsgDlgParams AParams);
  /// AText with the copy tip for mdError and mdStop: CR LF appended unless it ends so, then CR LF
  /// and the tip; other types unchanged.
  static vcl::String TextWithTip(core::TMsgDlgType AType, vcl::StringView AText);
  /// Shows the box and answers the pressed button's identifier. Raises ECannotShowWindow in a
  /// process that may not show windows (naming the caption and text), before anything is shown;
  /// AWithBeep beeps (100 Hz, 5 ms) first. May be called from any thread: the box is made, shown
  /// and freed on the windows' thread while the caller waits (RunWindowOnMainThread).
  static vcl::Integer Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                           core::TMsgDlgButtons AButtons, vcl::Integer ADefault, core::TMsgDlgParams AParams,
                           bool AWithBeep, vcl::TCustomForm* AParentForm);
  /// Show with AText formatted from AArgs first.
  static vcl::Integer ShowFmt(vcl::StringView ACaption, vcl::StringView AText,
                              std::initializer_list<vcl::TVarRec> AArgs, core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                              core::TMsgDlgParams AParams, bool AWithBeep, vcl::TCustomForm* AParentForm);
  /// Show with OK only, default 0 and no parameters.
  static vcl::Integer ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                  bool AWithBeep, vcl::TCustomForm* AParentForm);
  /// ShowMessage captioned with the application's title, mdInformation, without a beep.
  static vcl::Integer ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm);
  /// How often a box beeped in this process (the system has no tone of its own: it only counts).
  static vcl::Cardinal BeepCount() noexcept;
};

}  // namespace qcl
