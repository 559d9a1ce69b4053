// The platform's own message box.
#include "components/QCLMessageBoxForm.h"

#include <algorithm>

#include "base/Format.h"
#include "components/ComponentsTexts.h"
#include "components/DPIScaling.h"
#include "components/DialogWaitWinBoard.h"
#include "components/ImageListACe.h"
#include "components/ModuleBitmaps.h"
#include "components/QCLDialog.h"
#include "components/QCLScrollBox.h"
#include "components/QRLMessageBox.h"
#include "ui/Clipbrd.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

// One row of kButtons: what the button shows and what the modal loop returns when it is pressed.
struct TButtonText {
  const char16_t* Caption;
  Integer ModalResult;
};

// Indexed directly by TMsgDlgBtn, so the rows must stay in the order of that enumeration:
// mbYesToAll has the ordinal 9 and finds the tenth row, with the result 14. A button added to the
// enumeration needs its row at the same place. Help carries the result 0, which does not end a
// modal loop, so pressing it leaves the box open.
constexpr TButtonText kButtons[] = {
    {SYesButton, vcl::mrYes},
    {SNoButton, vcl::mrNo},
    {u"OK", vcl::mrOk},
    {SCancelAccelButton, vcl::mrCancel},
    {SAbortButton, vcl::mrAbort},
    {SRetryButton, vcl::mrRetry},
    {SIgnoreButton, vcl::mrIgnore},
    {SAllButton, 12},
    {SNoToAllButton, 13},
    {SYesToAllButton, 14},
    {SHelpButton, 0},
    {SCloseButton, 8},
};

// Brings its own line break, so text can follow it directly.
const String kSeparator = String(27, u'-') + u"\r\n";
// In unscaled pixels; CreateControls scales it for the screen's DPI.
constexpr Integer kBottomPanelHeight = 33;

}  // namespace

// The index is not checked here: AButton must be one of the enumerators.
String MsgDlgButtonCaption(TMsgDlgBtn AButton) { return kButtons[AButton].Caption; }

Integer MsgDlgButtonModalResult(TMsgDlgBtn AButton) { return kButtons[AButton].ModalResult; }

// The order of the result matters twice: the controls are made and tabbed in it, and a default
// position counts through it. Help goes last, so asking for it does not shift the positions of the
// others.
std::vector<TMsgDlgBtn> MsgDlgButtonsOf(core::TMsgDlgButtons AButtons, core::TMsgDlgParams AParams) {
  std::vector<TMsgDlgBtn> buttons;
  switch (AButtons) {
    case core::mdbOk: buttons = {mbOK}; break;
    case core::mdbOkCancel: buttons = {mbOK, mbCancel}; break;
    case core::mdbRetryCancel: buttons = {mbRetry, mbCancel}; break;
    case core::mdbYesNo: buttons = {mbYes, mbNo}; break;
    case core::mdbYesNoCancel: buttons = {mbYes, mbNo, mbCancel}; break;
    case core::mdbAbortRetryIgnore: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case core::mdbYesYesAllCancel: buttons = {mbYes, mbYesToAll, mbCancel}; break;
    default: VCL_ASSERT_MSG(false, u"Unknown button set");
  }
  if (AParams & core::mdpHelp) buttons.push_back(mbHelp);
  return buttons;
}

String WithoutTrailingLineBreak(vcl::StringView AText) {
  String text(AText);
  // The pair is tested before the single characters; otherwise a text ending in CR LF would lose
  // its LF and keep the CR. One break goes at most: "a" with two CR LF pairs keeps the first.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
    text.resize(text.size() - 2);
  else if (!text.empty() && (text.back() == u'\r' || text.back() == u'\n'))
    text.pop_back();
  return text;
}

// ---- TQCLMessageIcon -------------------------------------------------------------------------------

TQCLMessageIcon::TQCLMessageIcon(vcl::TComponent* AOwner) : vcl::TGraphicControl(AOwner) { SetBounds(0, 0, 32, 32); }

// The range is checked because Paint uses the ordinal as an image index.
void TQCLMessageIcon::SetKind(core::TMsgDlgType AValue) {
  VCL_ASSERT(AValue >= core::mdError && AValue <= core::mdStop);
  FKind = AValue;
  Invalidate();
}

namespace {

// Image AIndex of the registry's list AName as a transparent bitmap; false when the process has no
// registry or the list lacks the image.
bool ImageFromRegistry(vcl::StringView AName, Integer AIndex, vcl::TBitmap& ABitmap) {
  // Asked for at each call and not kept, so a registry that comes or goes later is respected at
  // the next painting.
  vcl::IPtr<IQvImageListACe> registry = GlobalImageLists();
  if (!registry) return false;
  TQCLImageList* list = registry->GetImageList(AName);
  // Tests the upper bound alone: AIndex must not be negative.
  if (list == nullptr || AIndex >= list->Count()) return false;
  LoadFromImageList(ABitmap, list, AIndex, 0xFF00FF);
  return true;
}

}  // namespace

// The registry's image is drawn at its own size from the top left corner, while the painted icon
// is given the control's whole rectangle, which CreateControls has scaled.
void TQCLMessageIcon::Paint() {
  vcl::TBitmap image;
  if (ImageFromRegistry(u"MessageBoxTypeImages", FKind, image))
    Canvas()->Draw(0, 0, &image);
  else
    PaintMessageTypeIcon(*Canvas(), vcl::TRect{0, 0, Width(), Height()}, FKind);
}

// ---- TQCLCopyButton --------------------------------------------------------------------------------

TQCLCopyButton::TQCLCopyButton(vcl::TComponent* AOwner) : vcl::TGraphicControl(AOwner) { SetBounds(0, 0, 25, 25); }

void TQCLCopyButton::Paint() {
  vcl::TCanvas& c = *Canvas();
  // Both conditions are needed for the pressed look: the mouse is captured and the control is in
  // its clicked state.
  const bool pressed = MouseCapture() && (ControlState() & vcl::csClicked);
  vcl::TRect r{0, 0, Width(), Height()};
  if (pressed) {
    c.Brush()->SetColor(vcl::clBtnShadow);
    c.FrameRect(r);
  }
  // Shifts the glyph one pixel right and down while pressed. A 16-pixel image in the 25-pixel
  // button starts at (25 - 16) / 2 = 4, or at 5 when pressed.
  const Integer o = pressed ? 1 : 0;
  vcl::TBitmap image;
  if (ImageFromRegistry(u"MessageBoxTypeImagesSmall", kCopyGlyphIndex, image))
    c.Draw((Width() - image.Width()) / 2 + o, (Height() - image.Height()) / 2 + o, &image);
  else
    PaintCopyGlyph(c, 6 + o, 5 + o);
}

// ---- TQCLMessageBoxForm ----------------------------------------------------------------------------

TQCLMessageBoxForm::TQCLMessageBoxForm(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                                       core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                                       core::TMsgDlgParams AParams, Integer AHelpContext)
    : vcl::TForm(nullptr), FType(AType) {
  VCL_ASSERT(AType >= core::mdError && AType <= core::mdStop);
  SetName(u"MessageForm");
  SetBounds(0, 0, 480, 320);  // a frame to take off first: the client size of the layout is exact then
  SetPosition(vcl::poScreenCenter);
  // Lets the form's KeyDown see keys before the focused button does; Escape, Alt+F4 and Ctrl+C
  // depend on it.
  SetKeyPreview(true);
  SetCaption(WithoutTrailingLineBreak(ACaption));
  SetBorderStyle(vcl::bsDialog);
  FHelpContext = AHelpContext;
  // Must be filled before the default button is looked up, before Has is asked and before
  // CreateControls runs.
  FButtons = MsgDlgButtonsOf(AButtons, AParams);
  FText = WithoutTrailingLineBreak(AText);
  FAdvancedText = String(AAdvancedText);
  FParams = AParams;
  // With Yes, No and Cancel, ADefault 3 takes index 2, which is Cancel. A position out of range
  // leaves the initial mbYes: the first button in the sets with Yes, and no button at all in a set
  // such as OK and Cancel.
  if (ADefault >= 1 && ADefault <= static_cast<Integer>(FButtons.size()))
    FDefaultButton = FButtons[static_cast<size_t>(ADefault - 1)];
  // True for two of the sets, Yes/No and Abort/Retry/Ignore. KeyDown and WMClose then refuse to
  // close the box without an answer.
  FDisableExitButton = !Has(mbOK) && !Has(mbCancel);
  FWaitWinBoard = vcl::New<TQvDialogWaitWinBoard>(this).As<core::IQvWaitWinBoard>();
  // The controls come first, because Layout measures the icon, the label and the bottom panel.
  CreateControls();
  Layout();
}

TQCLMessageBoxForm::~TQCLMessageBoxForm() {
  // Covers a box destroyed without having been closed. The manager must get its old board back
  // before this box's board is disposed of, or it would go on using a disposed one.
  GiveWaitWindowBack();
  core::DisposeWaitWinBoard(FWaitWinBoard);
}

void TQCLMessageBoxForm::DoShow() {
  vcl::TForm::DoShow();
  // Posted rather than called, so the takeover runs from the message loop after DoShow has
  // returned.
  vcl::PostMessage(Handle(), WM_QVSETWAITBOARD, 0, 0);
}

void TQCLMessageBoxForm::WMQvSetWaitBoard(vcl::TMessage&) {
  // A second message must not get through: it would save the box's own board as the old one, and
  // the original could not be restored. A message that arrives after the box was hidden takes
  // nothing over.
  if (FWaitWinTaken || !Visible()) return;
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  FOldWaitWinBoard = manager.Board();
  manager.SetBoard(FWaitWinBoard);
  FWaitWinTaken = true;
}

// Called from both DoClose and the destructor; the flag makes the second call do nothing, so a
// board set by someone else in between is not overwritten.
void TQCLMessageBoxForm::GiveWaitWindowBack() {
  if (!FWaitWinTaken) return;
  FWaitWinTaken = false;
  core::WaitWinManager().SetBoard(FOldWaitWinBoard);
  FOldWaitWinBoard = nullptr;
}

void TQCLMessageBoxForm::DoClose(vcl::TCloseAction& Action) {
  vcl::TForm::DoClose(Action);
  // Done whatever Action the close handlers chose.
  GiveWaitWindowBack();
}

bool TQCLMessageBoxForm::Has(TMsgDlgBtn AButton) const {
  return std::find(FButtons.begin(), FButtons.end(), AButton) != FButtons.end();
}

// Relies on FButtonControls running parallel to FButtons, so it may be called once CreateControls
// has filled both. The "Více" button is in neither list and cannot be found here.
TQCLButton* TQCLMessageBoxForm::ButtonOf(TMsgDlgBtn AButton) const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i] == AButton) return FButtonControls[i];
  return nullptr;
}

// Every control is created with the form as its owner and is freed with it; the member pointers do
// not own anything.
void TQCLMessageBoxForm::CreateControls() {
  FClientPanel = new TQCLPanel(this);
  FClientPanel->SetName(u"ClientPanel");
  FClientPanel->SetParent(this);
  FClientPanel->SetCaption(u"");
  FClientPanel->SetPanelColorScheme(pcWizardWhite);
  FClientPanel->SetBevelOuter(vcl::bvNone);
  FClientPanel->SetAlign(vcl::alClient);

  FBottomPanel = new TQCLPanel(this);
  FBottomPanel->SetName(u"BottomPanel");
  FBottomPanel->SetParent(this);
  FBottomPanel->SetCaption(u"");
  FBottomPanel->SetHeight(CFxDPIScaling::Scale(kBottomPanelHeight));
  FBottomPanel->SetAlign(vcl::alBottom);
  FBottomPanel->SetBevelOuter(vcl::bvNone);

  for (size_t i = 0; i < FButtons.size(); ++i) {
    auto* button = new TQCLButton(this);
    button->SetName(vcl::Format(u"btn%d", {static_cast<Integer>(i)}));
    button->SetParent(FBottomPanel);
    // Rising values 1, 2, 3 record the display order. They cannot be the final places, since
    // buttons at least 75 pixels wide would overlap there.
    button->SetLeft(static_cast<Integer>(i) + 1);
    button->SetTabOrder(static_cast<Integer>(i));
    button->SetCaption(MsgDlgButtonCaption(FButtons[i]));
    button->SetModalResult(MsgDlgButtonModalResult(FButtons[i]));
    // A long caption widens the button; a short one such as "OK" still gets the common minimum.
    button->SetWidth(std::max<Integer>(CFxDPIScaling::Scale(75), button->GetOptimalWidth()));
    button->SetHeight(CFxDPIScaling::Scale(25));
    // The default button answers Enter and also takes the focus when the box opens.
    if (FButtons[i] == FDefaultButton) {
      button->SetDefault(true);
      SetActiveControl(button);
    }
    if (FButtons[i] == mbHelp) {
      FButtonHelp = button;
      button->OnClick = vcl::TNotifyEvent(this, &TQCLMessageBoxForm::HelpClick);
    }
    // Pushed for each entry of FButtons in turn, which keeps the two lists parallel for ButtonOf.
    FButtonControls.push_back(button);
  }
  // Takes the position after the last button: with two buttons it is named btn3, stands at 3 and
  // has the tab order 2. It is given no modal result, so a click expands the box instead of
  // closing it, and it stays out of FButtonControls, so the clipboard text does not mention it.
  if (!FAdvancedText.empty()) {
    const Integer position = static_cast<Integer>(FButtons.size()) + 1;
    auto* more = new TQCLButton(this);
    more->SetName(vcl::Format(u"btn%d", {position}));
    more->SetParent(FBottomPanel);
    more->SetLeft(position);
    more->SetTabOrder(position - 1);
    more->SetCaption(SMoreCaption);
    more->SetHeight(CFxDPIScaling::Scale(25));
    more->OnClick = vcl::TNotifyEvent(this, &TQCLMessageBoxForm::MoreClick);
  }

  FButtonsLeftPanel = new TQCLPanel(this);
  FButtonsLeftPanel->SetName(u"ButtonsLeftPanel");
  FButtonsLeftPanel->SetParent(FBottomPanel);
  FButtonsLeftPanel->SetCaption(u"");
  FButtonsLeftPanel->SetAlign(vcl::alLeft);
  FButtonsLeftPanel->SetBevelOuter(vcl::bvNone);
  FBtnCtrlC = new TQCLCopyButton(this);
  FBtnCtrlC->SetName(u"BtnCtrlC");
  FBtnCtrlC->SetParent(FButtonsLeftPanel);
  FBtnCtrlC->SetBounds(0, 0, 25, 25);
  FBtnCtrlC->SetHint(SCopyToClipboardHint);
  FBtnCtrlC->SetShowHint(true);
  FBtnCtrlC->OnClick = vcl::TNotifyEvent(this, &TQCLMessageBoxForm::CopyClick);
  // Comes after the buttons and the left panel have been put in; Layout adjusts the panel again
  // once the final width is known.
  FBottomPanel->SetBottomInModalDialog(true);
  FBottomPanel->BottomInModalDialogAdjust();

  FImage = new TQCLMessageIcon(this);
  FImage->SetName(u"Image");
  FImage->SetKind(FType);
  FImage->SetParent(FClientPanel);
  FImage->SetBounds(CFxDPIScaling::Scale(25), CFxDPIScaling::Scale(25), CFxDPIScaling::Scale(32), CFxDPIScaling::Scale(32));

  FLabel = new TQCLLabel(this);
  FLabel->SetName(u"Message");
  FLabel->SetParent(FClientPanel);
  FLabel->SetWordWrap(true);
  // Escaped so that an ampersand in the message is shown as a character and does not underline the
  // one after it.
  FLabel->SetCaption(vcl::EscapeAccelChars(FText));
}

// Wraps and measures the text, derives the client size from it, moves the box onto the active
// monitor and only then places the label, since that move may shrink the box. It can run
// repeatedly, and MoreClick runs it again for the longer text.
void TQCLMessageBoxForm::Layout() {
  if (FScrollBox) {  // laid out again ("Více"): the label comes back first
    // Freeing a parent control takes the controls inside it along, so the label has to leave the
    // scroll box before that is freed.
    FLabel->SetParent(FClientPanel);
    FScrollBox->Free();
    FScrollBox = nullptr;
  }
  const Integer iconWidth = FImage->Width();
  const Integer bottom = BottomPanelHeight();
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*FLabel->Font());
  // The widest line allowed: 482 less the left margin 25, the gap 10, the right margin 40 and the
  // icon. Unscaled, with a 32-pixel icon, that is 375.
  const Integer limit = CFxDPIScaling::Scale(482) - CFxDPIScaling::Scale(25) - CFxDPIScaling::Scale(10) - CFxDPIScaling::Scale(40) - iconWidth;
  const std::vector<String> lines = vcl::WrapTextLines(canvas, FLabel->DisplayText(), limit);
  Integer textWidth = 0;
  for (const String& line : lines) textWidth = std::max(textWidth, canvas.TextWidth(line));
  // The sample has an accent above and a descender below, so the line height has room for both.
  const Integer textHeight = canvas.TextHeight(u"Žy") * static_cast<Integer>(lines.size());

  // The caption is measured with the form's font, not with the label's.
  canvas.Font()->Assign(*Font());
  const vcl::TRect frame = vcl::WindowSystem() ? vcl::WindowSystem()->FrameInsets() : vcl::TRect{};
  const Integer captionWidth = canvas.TextWidth(Caption()) + 22 + (frame.Left + frame.Right) / 2;
  // The widest demand wins: the minimum, the button row, the text with its margins, or the caption
  // up to 482. A text 100 pixels wide asks for 25 + 32 + 10 + 100 + 40 = 207.
  Integer width = CFxDPIScaling::Scale(140);
  width = std::max(width, FBottomPanel->OptimalWidth());
  width = std::max(width, CFxDPIScaling::Scale(25) + iconWidth + CFxDPIScaling::Scale(10) + textWidth + CFxDPIScaling::Scale(40));
  width = std::max(width, std::min(CFxDPIScaling::Scale(482), captionWidth));
  // A word longer than any line (a path, a key) makes no box wider than the screen, so its buttons
  // stay where they can be clicked; the text is cut at the edge (the copy key still gives it whole).
  width = std::min(width, vcl::Screen()->Width() - frame.Left - frame.Right);
  // The minimum 82 is the 32-pixel icon with 25 above and below. With a bottom panel of 33, one
  // 15-pixel line gives max(115, 98) = 115, and three lines give max(115, 128) = 128.
  Integer height = std::max(CFxDPIScaling::Scale(82) + bottom, CFxDPIScaling::Scale(25) + textHeight + CFxDPIScaling::Scale(25) + bottom);
  height = std::min(height, vcl::Screen()->Height());
  SetClientSize(width, height);
  KeepOnActiveMonitor();
  // Read back because KeepOnActiveMonitor may have cut the box to the work area.
  height = ClientHeight();
  FLabel->SetAutoSize(false);
  // Centres a short text in the space above the buttons but never starts it above the top margin:
  // at height 115 with a 15-pixel line the top is (115 - 33 - 15) / 2 = 33.
  FLabel->SetBounds(CFxDPIScaling::Scale(25) + iconWidth + CFxDPIScaling::Scale(10),
                    std::max(CFxDPIScaling::Scale(25), (height - bottom - textHeight) / 2), textWidth + 1, textHeight);
  FBottomPanel->BottomInModalDialogAdjust();
  if (FLabel->Top() + textHeight > FClientPanel->ClientHeight()) {
    // A text that does not fit below its top margin (the box was cut to the screen's height)
    // scrolls: a box from the label's place to the panel's edges, so no line is lost under the
    // buttons.
    FScrollBox = new TQCLScrollBox(this);
    FScrollBox->SetName(u"ScrollBox");
    FScrollBox->SetColor(FClientPanel->Color());
    FScrollBox->SetParent(FClientPanel);
    FScrollBox->SetBounds(FLabel->Left(), FLabel->Top(), FClientPanel->ClientWidth() - FLabel->Left(),
                          FClientPanel->ClientHeight() - FLabel->Top());
    FLabel->SetParent(FScrollBox);
    // The label's position now counts from the scroll box's corner, so it goes back to zero while
    // its size stays.
    FLabel->SetBounds(0, 0, FLabel->Width(), FLabel->Height());
    FScrollBox->ContentChanged();
  }
}

// The constructor reaches this through Layout, and a virtual call made there runs this version
// even for a derived box. That is why a derived class has to lay the box out again itself.
vcl::Integer TQCLMessageBoxForm::BottomPanelHeight() { return FBottomPanel->Height(); }

// The sender is hidden, so the text is expanded once. The caption is built from the stored texts
// and not from the label, which already holds an escaped one.
void TQCLMessageBoxForm::MoreClick(vcl::TObject* Sender) {
  static_cast<vcl::TControl*>(Sender)->Hide();
  FLabel->SetCaption(vcl::EscapeAccelChars(FText + SAdvancedTextHeading + FAdvancedText));
  Layout();
}

// Takes the message from the label, so the additional text is included once "Více" has been
// pressed and not before. The buttons come from FButtonControls, Help among them; a caption "&Ano"
// becomes "Ano" and three blanks.
String TQCLMessageBoxForm::GetClipboardText() {
  String text = kSeparator + Caption() + u"\r\n" + kSeparator + FLabel->Caption() + u"\r\n" + kSeparator;
  for (TQCLButton* button : FButtonControls) {
    String caption = button->Caption();
    caption.erase(std::remove(caption.begin(), caption.end(), u'&'), caption.end());
    text += caption + u"   ";
  }
  return text + u"\r\n" + kSeparator;
}

void TQCLMessageBoxForm::CopyToClipboard() {
  try {
    vcl::Clipboard()->SetAsText(GetClipboardText());
  } catch (const vcl::EClipboardException&) {
    QRLMessageBox::ShowMessage(Caption(), SCopyToClipboardFailed, core::mdError, false, this);
  }
}

// Shared by the copy button and Ctrl+C, which passes no sender.
void TQCLMessageBoxForm::CopyClick(vcl::TObject*) {
  vcl::MessageBeep(0);
  CopyToClipboard();
}

void TQCLMessageBoxForm::HelpClick(vcl::TObject*) {
  // The platform's help system is the host's; a box without one offers nothing here.
}

void TQCLMessageBoxForm::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // Swallowed before the inherited handling can see it; a Key of 0 marks the key as used up.
  if (Key == vcl::VK_F4 && (Shift & vcl::ssAlt) && FDisableExitButton) {
    Key = 0;
    return;
  }
  vcl::TForm::KeyDown(Key, Shift);
  // Tested after the inherited call, so a key that a handler there has set to 0 has no further
  // effect.
  if (Key == vcl::VK_ESCAPE && (Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) == 0) {
    // Cancel goes before OK: in a box with both, Escape answers mrCancel. With neither, no result
    // is set, yet the key is still used up.
    if (Has(mbCancel))
      SetModalResult(vcl::mrCancel);
    else if (Has(mbOK))
      SetModalResult(vcl::mrOk);
    Key = 0;
  } else if (Key == 'C' && (Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) == vcl::ssCtrl) {
    CopyClick(nullptr);
    Key = 0;
  }
}

void TQCLMessageBoxForm::WMClose(vcl::TMessage& M) {
  // Dropping the message keeps the window open, whichever way the close request came.
  if (FDisableExitButton) return;
  Inherited<vcl::TForm>(M);
}

void TQCLMessageBoxForm::SetShowWithoutPopupForm(bool AValue) {
  if (AValue == FWithoutPopupForm) return;
  FWithoutPopupForm = AValue;
  // CreateParams reads the flag when a window is made, so without a window yet setting the flag is
  // enough.
  if (HandleAllocated()) RecreateWnd();
}

void TQCLMessageBoxForm::SetShowTopMostForm(bool AValue) {
  if (AValue == FTopMostForm) return;
  FTopMostForm = AValue;
  if (HandleAllocated()) RecreateWnd();
}

// The inherited parameters come first and the hooks adjust them. The system-modal style is added
// last, on top of whatever the hooks set.
void TQCLMessageBoxForm::CreateParams(vcl::TCreateParams& Params) {
  vcl::TForm::CreateParams(Params);
  if (FWithoutPopupForm)
    CFxShowWindows::CreateModalFormParamsWithoutPopupForm(this, Params);
  else
    CFxShowWindows::CreateModalFormParams(this, Params);
  if (FTopMostForm) CFxShowWindows::CreateModalFormTopMostForm(this, Params);
  if (FParams & core::mdpSystemModal) Params.ExStyle |= vcl::WS_EX_TOPMOST;
}

void TQCLMessageBoxForm::KeepOnActiveMonitor() {
  // Without an active form, and before the box is visible, the box keeps the place its
  // screen-centred position gives it.
  vcl::TCustomForm* active = vcl::Screen()->ActiveCustomForm();
  // A box laid out again while it is shown ("Více") stays on its own monitor.
  if (active == nullptr || active == this) active = Visible() ? this : nullptr;
  if (active == nullptr) return;
  const vcl::TRect work = vcl::Screen()->MonitorFromRect(active->BoundsRect()).WorkareaRect;
  // A box that already lies wholly inside the work area is not moved or resized.
  if (Left() >= work.Left && Top() >= work.Top && Left() + Width() <= work.Right && Top() + Height() <= work.Bottom)
    return;
  // Without this the screen-centred position would still apply and could undo the bounds set
  // below.
  SetPosition(vcl::poDesigned);
  const Integer width = std::min(Width(), work.Width());
  const Integer height = std::min(Height(), work.Height());
  // On a work area that starts at 1920 and is 1920 wide, a box 500 wide gets the left edge 1920 +
  // (1920 - 500) / 2 = 2630.
  SetBounds(work.Left + (work.Width() - width) / 2, work.Top + (work.Height() - height) / 2, width, height);
}

}  // namespace qcl
