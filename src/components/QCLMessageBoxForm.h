// The platform's own message box: a form built at run time with an icon, the word-wrapped text on a
// white client panel, a row of buttons with Czech captions at the bottom right, a copy button at the
// bottom left (Ctrl+C does the same) and, when there is additional text, a "Více" button that shows
// it. QCLMessageBox (QCLMessageBox.h) creates one per message, shows it through the modal-dialog
// service and frees it.
//
// Escape answers Cancel when the box has it, else OK when it has that; a box with neither (Yes and
// No, say) cannot be closed by Escape or by the window's close button: only its buttons answer.
//
//   qcl::TQCLMessageBoxForm box(u"Dotaz", u"Smazat?", u"", core::mdConfirm, core::mdbYesNo, 0, 0, 0);
//   const vcl::Integer answer = qcl::QCLDialog::ShowModal(&box, nullptr);   // vcl::mrYes, vcl::mrNo
#pragma once

#include "components/ShowWindows.h"

#include <vector>

#include "components/QCLControls.h"
#include "core/QCLServices.h"
#include "ui/Forms.h"

namespace qcl {

class TQCLScrollBox;

/// The buttons a message box can have, as the class library numbers them.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

/// The caption ("&Ano", "OK", "&Storno"...) and the modal result of a button.
vcl::String MsgDlgButtonCaption(TMsgDlgBtn AButton);
vcl::Integer MsgDlgButtonModalResult(TMsgDlgBtn AButton);
/// The buttons of a button set, in display order, Help appended when AParams has mdpHelp. Raises
/// EAssertionFailed for a set outside the enumeration.
std::vector<TMsgDlgBtn> MsgDlgButtonsOf(core::TMsgDlgButtons AButtons, core::TMsgDlgParams AParams);
/// AText without one trailing line break (CR LF, a lone CR or a lone LF).
vcl::String WithoutTrailingLineBreak(vcl::StringView AText);

/// The icon of a message type: image <type's ordinal> of the list "MessageBoxTypeImages" of the
/// process-wide image-list registry; painted as that list's resource is (ModuleBitmaps.h) when the
/// process has no registry.
class TQCLMessageIcon : public vcl::TGraphicControl {
  VCL_CLASS(TQCLMessageIcon, vcl::TGraphicControl)
 public:
  /// 32 x 32 pixels.
  explicit TQCLMessageIcon(vcl::TComponent* AOwner = nullptr);
  core::TMsgDlgType Kind() const noexcept { return FKind; }
  void SetKind(core::TMsgDlgType AValue);

 protected:
  void Paint() override;

 private:
  core::TMsgDlgType FKind = core::mdInformation;
};

/// The flat copy button of a message box: the copy glyph of the list "MessageBoxTypeImagesSmall"
/// (painted without a registry), pressed look while the mouse is down on it.
class TQCLCopyButton : public vcl::TGraphicControl {
  VCL_CLASS(TQCLCopyButton, vcl::TGraphicControl)
 public:
  /// 25 x 25 pixels.
  explicit TQCLCopyButton(vcl::TComponent* AOwner = nullptr);

 protected:
  void Paint() override;
};

/// Posted by a form to itself to take over its thread's wait window.
constexpr vcl::Cardinal WM_QVSETWAITBOARD = 0x442E;

/// Shown without popup parent or top-most when the modal-dialog service says so (its flags are
/// read when the window is made); with mdpSystemModal its window is always top-most. Once shown it
/// takes over the calling thread's wait window: items started while it is open show in its
/// caption (a dialog board), and the board set before comes back when it closes.
class TQCLMessageBoxForm : public vcl::TForm,
                           public IQvShowWithoutPopupForm,
                           public IQvShowTopMostForm,
                           public IQvOverSplashForm {
  VCL_CLASS(TQCLMessageBoxForm, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TQCLMessageBoxForm, vcl::TForm, {vcl::WM_CLOSE, &TQCLMessageBoxForm::WMClose},
                       {WM_QVSETWAITBOARD, &TQCLMessageBoxForm::WMQvSetWaitBoard})
 public:
  /// Builds and lays out the box: caption and text without one trailing line break, the buttons
  /// of AButtons (and Help with mdpHelp) named "btn0", "btn1"... with their captions and modal
  /// results, the button at position ADefault (1-based) as the default one when it is in range
  /// (for Yes/No sets the first button otherwise), AAdvancedText behind a "Více" button when not
  /// empty; a box larger than the work area of the monitor the active form is on is cut to it and
  /// centred there. Raises EAssertionFailed for a button set or type outside the enumerations.
  TQCLMessageBoxForm(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                     core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, vcl::Integer ADefault,
                     core::TMsgDlgParams AParams, vcl::Integer AHelpContext);
  /// Gives the wait window back when it still has it, then drops its board at once.
  ~TQCLMessageBoxForm() override;

  /// The text the copy button and Ctrl+C put on the clipboard: lines of 27 dashes around the
  /// caption, the shown message and the buttons' captions (without "&", each followed by three
  /// blanks), every line ending in CR LF.
  vcl::String GetClipboardText();
  /// Copies GetClipboardText to the clipboard. When the clipboard cannot be opened (another
  /// program holds it), says so in an error box over this one ("Nepodařilo se uložit text do
  /// schránky."); the box stays open.
  void CopyToClipboard();
  /// The board through which the box shows the wait window while it is open.
  const vcl::IPtr<core::IQvWaitWinBoard>& WaitWinBoard() const noexcept { return FWaitWinBoard; }

  /// The buttons in display order.
  const std::vector<TMsgDlgBtn>& Buttons() const noexcept { return FButtons; }
  TQCLLabel* MessageLabel() const noexcept { return FLabel; }
  TQCLPanel* BottomPanel() const noexcept { return FBottomPanel; }
  TQCLPanel* ClientPanel() const noexcept { return FClientPanel; }
  TQCLMessageIcon* Icon() const noexcept { return FImage; }
  /// The box the text scrolls in when it is taller than the client area; null otherwise.
  TQCLScrollBox* ScrollBox() const noexcept { return FScrollBox; }
  /// The push button of AButton; null when the box does not have it.
  TQCLButton* ButtonOf(TMsgDlgBtn AButton) const;
  /// Neither OK nor Cancel is among the buttons: Escape and the close button do nothing.
  bool ExitDisabled() const noexcept { return FDisableExitButton; }

  bool GetShowWithoutPopupForm() override { return FWithoutPopupForm; }
  /// A change remakes an existing window, so that it takes effect.
  void SetShowWithoutPopupForm(bool AValue) override;
  bool GetShowTopMostForm() override { return FTopMostForm; }
  /// A change remakes an existing window, so that it takes effect.
  void SetShowTopMostForm(bool AValue) override;

 protected:
  /// The form's parameters, then the show-window hooks for the flags.
  void CreateParams(vcl::TCreateParams& Params) override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// Shown: asks itself (posted WM_QVSETWAITBOARD) to take over the wait window.
  void DoShow() override;
  /// Closing: the wait window goes back to the board it had.
  void DoClose(vcl::TCloseAction& Action) override;
  /// The height below the text that the box keeps free: the bottom (buttons) panel's here. A box
  /// with more controls at the bottom adds theirs and lays the box out again.
  virtual vcl::Integer BottomPanelHeight();
  /// Sizes the box for its text and places the text beside the icon.
  void Layout();

 private:
  void CreateControls();
  void MoreClick(vcl::TObject* Sender);
  void CopyClick(vcl::TObject* Sender);
  void HelpClick(vcl::TObject* Sender);
  void WMClose(vcl::TMessage& M);
  void WMQvSetWaitBoard(vcl::TMessage& M);
  void GiveWaitWindowBack();
  void KeepOnActiveMonitor();
  bool Has(TMsgDlgBtn AButton) const;

  bool FWithoutPopupForm = false;
  bool FTopMostForm = false;
  TQCLPanel* FBottomPanel = nullptr;
  TQCLPanel* FClientPanel = nullptr;
  TQCLPanel* FButtonsLeftPanel = nullptr;
  TQCLScrollBox* FScrollBox = nullptr;  // only while the text is taller than the client panel
  TQCLMessageIcon* FImage = nullptr;
  TQCLLabel* FLabel = nullptr;
  TQCLCopyButton* FBtnCtrlC = nullptr;
  TQCLButton* FButtonHelp = nullptr;
  std::vector<TQCLButton*> FButtonControls;
  bool FDisableExitButton = false;
  std::vector<TMsgDlgBtn> FButtons;
  core::TMsgDlgType FType;
  vcl::String FText;
  vcl::String FAdvancedText;
  TMsgDlgBtn FDefaultButton = mbYes;
  core::TMsgDlgParams FParams = 0;
  vcl::Integer FHelpContext = 0;
  vcl::IPtr<core::IQvWaitWinBoard> FWaitWinBoard;
  vcl::IPtr<core::IQvWaitWinBoard> FOldWaitWinBoard;
  bool FWaitWinTaken = false;
};

}  // namespace qcl
