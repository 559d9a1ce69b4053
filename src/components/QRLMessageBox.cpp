// The system message box.
#include "components/QRLMessageBox.h"

#include <algorithm>
#include <atomic>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/ModuleBitmaps.h"
#include "components/QCLDialog.h"
#include "components/QCLFunc.h"
#include "components/QCLScrollBox.h"
#include "core/CoreTexts.h"
#include "runtime/QvLogs.h"
#include "ui/Clipbrd.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Cardinal;
using vcl::Integer;
using vcl::String;

namespace {

const String kSystemBoxSeparator = String(27, u'-') + u"\r\n";
constexpr Integer kIconSize = 32, kMargin = 16, kMaxTextWidth = 400, kButtonWidth = 75, kButtonHeight = 23,
                  kButtonGap = 8, kBarHeight = 42;

std::atomic<Cardinal> gBeeps{0};

struct TButtonSpec {
  const char16_t* Caption;
  Integer Id;
};

std::vector<TButtonSpec> ButtonsOf(Cardinal AFlags, bool AYesYesAllCancel) {
  switch (AFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{u"OK", IDOK}, {SCancelButton, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{SAbortButton, IDABORT}, {SRetryButton, IDRETRY}, {SIgnoreButton, IDIGNORE}};
    case MB_YESNOCANCEL:
      if (AYesYesAllCancel)
        return {{core::SYes, IDYES}, {SYesToAllPlainButton, IDNO}, {SAbortPlainButton, IDCANCEL}};
      return {{SYesButton, IDYES}, {SNoButton, IDNO}, {SCancelButton, IDCANCEL}};
    case MB_YESNO: return {{SYesButton, IDYES}, {SNoButton, IDNO}};
    case MB_RETRYCANCEL: return {{SRetryButton, IDRETRY}, {SCancelButton, IDCANCEL}};
    default: return {{u"OK", IDOK}};
  }
}

// The type of the picture a box of AFlags shows; false without one.
bool IconType(Cardinal AFlags, core::TMsgDlgType& AType) {
  switch (AFlags & MB_ICONMASK) {
    case MB_ICONHAND: AType = core::mdError; return true;
    case MB_ICONEXCLAMATION: AType = core::mdWarning; return true;
    case MB_ICONQUESTION: AType = core::mdConfirm; return true;
    case MB_ICONASTERISK: AType = core::mdInformation; return true;
    default: return false;
  }
}

// AText as the box shows it in lines of at most AWidth pixels: a word wider than that (a long path)
// is broken where the line is full, as the system's box does, instead of running out of the box.
String BreakLongWords(vcl::TCanvas& ACanvas, const String& AText, Integer AWidth) {
  String shown;
  size_t i = 0;
  while (i < AText.size()) {
    size_t end = i;
    while (end < AText.size() && AText[end] != u' ' && AText[end] != u'\r' && AText[end] != u'\n') ++end;
    String word = AText.substr(i, end - i);
    while (ACanvas.TextWidth(word) > AWidth) {
      size_t fit = 1;
      while (fit < word.size() && ACanvas.TextWidth(word.substr(0, fit + 1)) <= AWidth) ++fit;
      shown += word.substr(0, fit) + u"\r\n";
      word.erase(0, fit);
    }
    shown += word;
    if (end < AText.size()) shown += AText[end];
    i = end + 1;
  }
  return shown;
}

qrl::TQvCustomLog* ActiveLog() {
  qrl::TQvCustomLog* log = qrl::ModalWindows;
  return log && log->Active() ? log : nullptr;
}

}  // namespace

// ---- TQRLMessageBoxForm

TQRLMessageBoxForm::TQRLMessageBoxForm(vcl::StringView ACaption, vcl::StringView AText, Cardinal AFlags,
                                       bool AYesYesAllCancel)
    : vcl::TForm(nullptr), FFlags(AFlags), FText(AText) {
  SetName(u"QRLMessageBox");
  SetCaption(ACaption);
  SetBorderStyle(vcl::bsDialog);
  SetBounds(0, 0, 480, 320);  // a frame to take off first: the client size below is exact then
  SetColor(vcl::clBtnFace);
  SetKeyPreview(true);

  core::TMsgDlgType type;
  const bool icon = IconType(AFlags, type);
  const Integer textLeft = icon ? kMargin + kIconSize + 12 : kMargin;

  // The text's width: its longest line, at most kMaxTextWidth (longer lines wrap).
  vcl::TCanvas measure;
  Integer textWidth = 0;
  String text(AText);
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == String::npos) end = text.size();
    String line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    textWidth = std::max(textWidth, measure.TextWidth(line));
    start = end + 1;
  }
  textWidth = std::min(textWidth + 2, kMaxTextWidth);

  FLabel = new vcl::TLabel(this);
  FLabel->SetName(u"lblText");
  FLabel->SetParent(this);
  FLabel->SetTransparent(true);
  FLabel->SetWordWrap(true);
  FLabel->SetBounds(textLeft, kMargin + (icon ? 8 : 0), textWidth, 13);
  FLabel->SetAutoSize(true);
  FLabel->SetShowAccelChar(false);  // the text shows as it is, "&" too
  FLabel->SetCaption(BreakLongWords(measure, FText, textWidth));

  const std::vector<TButtonSpec> specs = ButtonsOf(AFlags, AYesYesAllCancel);
  const bool help = (AFlags & MB_HELP) != 0;
  const Integer buttonCount = static_cast<Integer>(specs.size()) + (help ? 1 : 0);
  const Integer buttonsWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
  Integer textBottom = std::max(FLabel->Top() + FLabel->Height(), icon ? kMargin + kIconSize : 0);
  // A text taller than the screen (a long report of a failure) scrolls in a box that ends where the
  // box still fits the work area, so that neither the text's start nor the buttons are off the
  // screen; Ctrl+C still copies it whole.
  const vcl::TRect frame = vcl::WindowSystem() ? vcl::WindowSystem()->FrameInsets() : vcl::TRect{};
  const Integer room = vcl::Screen()->WorkAreaRect().Height() - frame.Top - frame.Bottom - kMargin - kBarHeight;
  Integer scrollBar = 0;
  if (textBottom > room && room > FLabel->Top()) {
    scrollBar = vcl::GetSystemMetrics(vcl::SM_CXVSCROLL);
    auto* scroll = new TQCLScrollBox(this);
    scroll->SetName(u"ScrollBox");
    scroll->SetParent(this);
    scroll->SetColor(vcl::clWindow);
    scroll->SetBounds(textLeft, FLabel->Top(), textWidth + scrollBar, room - FLabel->Top());
    FLabel->SetParent(scroll);
    FLabel->SetLeft(0);
    FLabel->SetTop(0);
    scroll->ContentChanged();
    textBottom = room;
  }
  const Integer clientWidth = std::max(textLeft + textWidth + scrollBar + kMargin, buttonsWidth + 2 * kMargin);
  const Integer clientHeight = textBottom + kMargin + kBarHeight;
  SetClientSize(clientWidth, clientHeight);

  Integer defaultIndex = 0;
  switch (AFlags & MB_DEFMASK) {
    case MB_DEFBUTTON2: defaultIndex = 1; break;
    case MB_DEFBUTTON3: defaultIndex = 2; break;
    case MB_DEFBUTTON4: defaultIndex = 3; break;
    default: break;
  }
  if (defaultIndex >= buttonCount) defaultIndex = 0;
  bool hasCancel = false;
  Integer left = clientWidth - kMargin - buttonsWidth;
  const Integer top = clientHeight - kBarHeight + (kBarHeight - kButtonHeight) / 2;
  for (Integer i = 0; i < buttonCount; ++i) {
    auto* b = new vcl::TButton(this);
    b->SetName(u"btn" + vcl::IntToStr(i));
    b->SetParent(this);
    b->SetBounds(left, top, kButtonWidth, kButtonHeight);
    if (i < static_cast<Integer>(specs.size())) {
      b->SetCaption(specs[i].Caption);
      b->SetModalResult(specs[i].Id);
      if (specs[i].Id == IDCANCEL) {
        b->SetCancel(true);
        hasCancel = true;
      }
    } else {
      b->SetCaption(SHelpButton);  // the host's help system is not there: the button opens nothing
    }
    b->SetTabOrder(i);
    FButtons.push_back(b);
    left += kButtonWidth + kButtonGap;
  }
  // A single OK answers Escape and the close button too.
  if (specs.size() == 1) FButtons[0]->SetCancel(true);
  FClosable = hasCancel || specs.size() == 1;
  FButtons[static_cast<size_t>(defaultIndex)]->SetDefault(true);
  SetActiveControl(FButtons[static_cast<size_t>(defaultIndex)]);
}

void TQRLMessageBoxForm::SetShowTopMostForm(bool AValue) {
  if (FTopMost == AValue) return;
  FTopMost = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQRLMessageBoxForm::CreateParams(vcl::TCreateParams& Params) {
  vcl::TForm::CreateParams(Params);
  if (FTopMost) CFxShowWindows::CreateModalFormTopMostForm(this, Params);
}

void TQRLMessageBoxForm::Paint() {
  // The message on the window's colour, the buttons on a bar in the face colour below it.
  const vcl::TRect client = ClientRect();
  Canvas()->Brush()->SetColor(vcl::clWindow);
  Canvas()->FillRect({0, 0, client.Right, client.Bottom - kBarHeight});
  Canvas()->Brush()->SetColor(vcl::clBtnFace);
  Canvas()->FillRect({0, client.Bottom - kBarHeight, client.Right, client.Bottom});
  core::TMsgDlgType type;
  if (IconType(FFlags, type))
    PaintMessageTypeIcon(*Canvas(), vcl::Bounds(kMargin, kMargin, kIconSize, kIconSize), type);
  vcl::TForm::Paint();
}

String TQRLMessageBoxForm::GetClipboardText() {
  String text = kSystemBoxSeparator + Caption() + u"\r\n" + kSystemBoxSeparator + FText + u"\r\n" + kSystemBoxSeparator;
  for (vcl::TButton* button : FButtons) text += vcl::StripAccelChars(button->Caption()) + u"   ";
  return text + u"\r\n" + kSystemBoxSeparator;
}

bool TQRLMessageBoxForm::CloseQuery() {
  // Only the buttons answer a box without Cancel (the system's box has no working close button).
  if (!FClosable && ModalResult() == IDCANCEL) {
    SetModalResult(vcl::mrNone);
    return false;
  }
  return vcl::TForm::CloseQuery();
}

void TQRLMessageBoxForm::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (Key == u'C' && (Shift & vcl::ssCtrl) != 0) {
    vcl::Clipboard()->SetAsText(GetClipboardText());
    Key = 0;
    return;
  }
  vcl::TForm::KeyDown(Key, Shift);
}

// ---- QRLMessageBox

Cardinal QRLMessageBox::Flags(core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                              core::TMsgDlgParams AParams) {
  Cardinal flags = 0;
  switch (AType) {
    case core::mdError:
    case core::mdStop: flags |= MB_ICONHAND; break;
    case core::mdWarning:
    case core::mdExclamation: flags |= MB_ICONEXCLAMATION; break;
    case core::mdConfirm: flags |= MB_ICONQUESTION; break;
    case core::mdInformation: flags |= MB_ICONASTERISK; break;
  }
  switch (AButtons) {
    case core::mdbOk: flags |= MB_OK; break;
    case core::mdbOkCancel: flags |= MB_OKCANCEL; break;
    case core::mdbRetryCancel: flags |= MB_RETRYCANCEL; break;
    case core::mdbYesNo: flags |= MB_YESNO; break;
    case core::mdbYesNoCancel:
    case core::mdbYesYesAllCancel: flags |= MB_YESNOCANCEL; break;
    case core::mdbAbortRetryIgnore: flags |= MB_ABORTRETRYIGNORE; break;
  }
  switch (ADefault) {
    case 2: flags |= MB_DEFBUTTON2; break;
    case 3: flags |= MB_DEFBUTTON3; break;
    case 4: flags |= MB_DEFBUTTON4; break;
    default: break;
  }
  if (AParams & core::mdpHelp) flags |= MB_HELP;
  if (AParams & core::mdpSystemModal) flags |= MB_SYSTEMMODAL;
  return flags;
}

String QRLMessageBox::TextWithTip(core::TMsgDlgType AType, vcl::StringView AText) {
  String text(AText);
  if (AType != core::mdError && AType != core::mdStop) return text;
  if (text.size() < 2 || text.compare(text.size() - 2, 2, u"\r\n") != 0) text += u"\r\n";
  return text + u"\r\n" + SMessageCopyTip;
}

Integer QRLMessageBox::Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                            core::TMsgDlgButtons AButtons, Integer ADefault, core::TMsgDlgParams AParams,
                            bool AWithBeep, vcl::TCustomForm* AParentForm) {
  qrl::TQvCustomLog* log = ActiveLog();
  if (log) log->EnterSection(u"QRLMessageBox.Show", qrl::logInfo);
  vcl::TScopeExit leave([&] {
    if (log) log->LeaveSection(u"QRLMessageBox.Show", qrl::logInfo);
  });

  vcl::TCustomForm* parent = AParentForm;
  if (parent && !IsReservedParent(parent))
    if (auto* hosted = dynamic_cast<IQvHostedForm*>(parent))
      if (vcl::TCustomForm* host = hosted->GetHostForm(true)) parent = host;
  if (log && parent && !IsReservedParent(parent))
    log->WriteEventFmt(qrl::logInfo, u"ParentFormClass: %s", {parent->ClassName()});

  CheckCanShowWindow(String(ACaption) + u" " + String(AText));
  const String text = TextWithTip(AType, AText);
  const Cardinal flags = Flags(AType, AButtons, ADefault, AParams);
  if (AWithBeep) ++gBeeps;
  if (log) {
    log->WriteEventFmt(qrl::logInfo, u"Caption: %s", {String(ACaption)});
    log->WriteEventFmt(qrl::logInfo, u"Text: %s", {text});
  }

  // The box is a window: it is made, shown and freed on the windows' thread while the caller waits.
  Integer result = AnswerOnMainThread(ACaption, [&]() -> Integer {
    // The owner: the given form, or the form the user works in; none for the reserved values.
    vcl::TCustomForm* owner = parent == nullptr            ? CFxShowWindows::ActiveForm()
                              : IsReservedParent(parent) ? nullptr
                                                         : parent;
    auto* form = new TQRLMessageBoxForm(ACaption, text, flags, AButtons == core::mdbYesYesAllCancel);
    vcl::TScopeExit freeForm([&] { form->Free(); });
    form->SetShowTopMostForm(parent == ShowTopMostFormParent);
    // Centred over its owner where the user sees it (its place on the screen, also for a form that
    // stands inside another), else on the monitor of the form the user works in (the primary
    // monitor when there is none); kept on the work area of that monitor: a tall box over an owner
    // near an edge would have its text or buttons off the screen or under the taskbar.
    vcl::TRect area;
    if (owner && owner->Showing()) {
      area = owner->Parent() ? QCLRect::AbsoluteBoundsRect(owner) : owner->BoundsRect();
    } else {
      vcl::TCustomForm* active = CFxShowWindows::ActiveForm();
      area = active ? vcl::Screen()->MonitorFromRect(active->BoundsRect()).WorkareaRect
                    : vcl::Bounds(0, 0, vcl::Screen()->Width(), vcl::Screen()->Height());
    }
    const vcl::TPoint centre{area.Left + area.Width() / 2, area.Top + area.Height() / 2};
    const vcl::TRect work = vcl::Screen()->MonitorFromPoint(centre).WorkareaRect;
    const auto within = [](Integer AStart, Integer ALow, Integer AHigh) { return std::max(ALow, std::min(AStart, AHigh)); };
    form->SetLeft(within(area.Left + (area.Width() - form->Width()) / 2, work.Left, work.Right - form->Width()));
    form->SetTop(within(area.Top + (area.Height() - form->Height()) / 2, work.Top, work.Bottom - form->Height()));

    const vcl::HWND popup = owner && owner->HandleAllocated() ? owner->Handle() : 0;
    CFxShowWindows::MessageBoxHandler(popup, true);
    vcl::TScopeExit resume([&] { CFxShowWindows::MessageBoxHandler(popup, false); });
    return form->ShowModal();
  });
  if (AButtons == core::mdbOk && result == IDCANCEL) result = IDOK;
  if (log) log->WriteEventFmt(qrl::logInfo, u"Result: %d", {result});
  return result;
}

Integer QRLMessageBox::ShowFmt(vcl::StringView ACaption, vcl::StringView AText,
                               std::initializer_list<vcl::TVarRec> AArgs, core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                               core::TMsgDlgParams AParams, bool AWithBeep, vcl::TCustomForm* AParentForm) {
  return Show(ACaption, vcl::Format(AText, AArgs), AType, AButtons, ADefault, AParams, AWithBeep, AParentForm);
}

Integer QRLMessageBox::ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                   bool AWithBeep, vcl::TCustomForm* AParentForm) {
  return Show(ACaption, AText, AType, core::mdbOk, 0, 0, AWithBeep, AParentForm);
}

Integer QRLMessageBox::ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm) {
  return ShowMessage(vcl::Application()->Title(), AText, core::mdInformation, false, AParentForm);
}

Cardinal QRLMessageBox::BeepCount() noexcept { return gBeeps.load(); }

}  // namespace qcl
