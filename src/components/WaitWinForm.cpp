// The wait form and its board.
#include "components/WaitWinForm.h"

#include "base/ScopeGuard.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {

vcl::IPtr<core::IQvWaitWinBoard> gFormBoard;  // the loading thread's board, between load and unload

}  // namespace

TWaitWinForm::TWaitWinForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"WaitWinForm");
  SetBorderStyle(vcl::bsToolWindow);
  SetCaption(u"WaitWinForm");
  SetColor(vcl::clBtnFace);
  SetPosition(vcl::poDesigned);
  SetClientSize(337, 97);
  FLabel = new TQCLLabel(this);
  FLabel->SetName(u"lblText");
  FLabel->SetParent(this);
  // With sizing off and wrapping on, a long text breaks inside the fixed 273 x 56 box and does not
  // grow over the progress bar at y 74.
  FLabel->SetAutoSize(false);
  FLabel->SetWordWrap(true);
  FLabel->SetShowAccelChar(false);  // the wait text shows as it is, "&" too
  FLabel->SetBounds(56, 13, 273, 56);
  FProgress = new TQCLProgressBar(this);
  FProgress->SetName(u"barProgress");
  FProgress->SetParent(this);
  FProgress->SetBounds(56, 74, 273, 16);
  // The application's picture: the platform's information icon.
  FImage = new TQCLMessageIcon(this);
  FImage->SetName(u"img");
  FImage->SetParent(this);
  FImage->SetBounds(11, 12, 32, 32);
  // Centred in the screen's work area.
  const vcl::TRect area = vcl::Screen()->WorkAreaRect();
  // The outer size is centred, and the area's own origin is added because a work area need not
  // start at 0. With an area at top 40 and 1000 high, a form 120 high gets top 40 + (1000 - 120) /
  // 2 = 480.
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

TWaitWinForm::~TWaitWinForm() {
  // A closed form has given its board up in DoClose already, so it tells nothing here; otherwise
  // its late destruction could wipe the pointer to a newer form the board has made since.
  if (vcl::IPtr<IQvFormWaitWinBoard> board = std::move(FBoard)) board->SetForm(nullptr);
}

vcl::HRESULT TWaitWinForm::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  // The pointer goes out uncounted, as AddRef and Release count nothing here, so a holder must let
  // go before the form is freed.
  if (AIid == IQvWaitWinProcessMessages::IID || AIid == vcl::IInterface::IID) {
    *AObj = static_cast<IQvWaitWinProcessMessages*>(this);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

void TWaitWinForm::DoClose(vcl::TCloseAction& Action) {
  vcl::TForm::DoClose(Action);
  Action = vcl::caFree;
  // The board makes a new form for the next update instead of showing this one again.
  if (vcl::IPtr<IQvFormWaitWinBoard> board = std::move(FBoard)) board->SetForm(nullptr);
}

void TWaitWinForm::WMWaitWinClose(vcl::TMessage&) { Close(); }

void TWaitWinForm::ProcessPaintMessages() {
  if (!HandleAllocated()) return;
  const vcl::HWND self = Handle();
  // Input for the form's windows is dropped (the user cannot act on a busy window); the form's
  // other messages stay queued for the thread's message loop.
  std::vector<vcl::HWND> windows{self};
  // The list grows while it is walked, so it goes by index: appending may move the elements, and
  // the added children are searched in turn.
  for (size_t i = 0; i < windows.size(); ++i)
    for (vcl::HWND child : vcl::GetChildWindows(windows[i])) windows.push_back(child);
  vcl::TMsg msg;
  for (vcl::HWND w : windows) {
    while (vcl::PeekMessage(msg, w, vcl::WM_KEYFIRST, vcl::WM_KEYLAST, true)) {}
    while (vcl::PeekMessage(msg, w, vcl::WM_MOUSEFIRST, vcl::WM_MOUSELAST, true)) {}
  }
  for (vcl::HWND w : windows) vcl::UpdateWindow(w);
}

void TQvFormWaitWinBoard::Show(const core::TQvWaitItem& AItem) {
  if (!FForm) {
    FForm = new TWaitWinForm(nullptr);
    // Form and board now refer to each other, the form by a counted reference and the board by a
    // plain pointer. FreeForm or the form's closing breaks the ring.
    FForm->SetBoard(vcl::IPtr<IQvFormWaitWinBoard>(static_cast<IQvFormWaitWinBoard*>(this)));
  }
  TWaitWinForm& form = *FForm;
  const bool captionChanged = form.Caption() != AItem.Caption;
  if (captionChanged) form.SetCaption(AItem.Caption);
  const bool textChanged = form.lblText()->Caption() != AItem.Text;
  if (textChanged) {
    form.lblText()->SetCaption(AItem.Text);
    form.lblText()->Repaint();
  }
  const bool withProgress = AItem.Max >= 0;
  const bool layoutChanged = withProgress != form.barProgress()->Visible();
  if (layoutChanged) {
    form.barProgress()->SetVisible(withProgress);
    // Only a change of the bar's visibility moves the height, so repeated updates do not add up. A
    // new form, 97 client pixels high, drops to 73 for an item with Max -1 and returns to 97 for
    // one with Max 100.
    form.SetHeight(form.Height() + (withProgress ? 24 : -24));
  }
  bool progressChanged;
  if (withProgress) {
    form.barProgress()->SetMax(AItem.Max);
    form.barProgress()->SetPosition(AItem.Position);
    progressChanged = true;
  } else {
    progressChanged = form.barProgress()->Position() != AItem.Position || layoutChanged;
  }
  {
    // While this is set, a Hide reached from inside form.Show() only sets FHidePending; freeing
    // the form there would destroy it under its own running call.
    FShowing = true;
    vcl::TScopeExit showing([this] { FShowing = false; });
    form.Show();
  }
  if (FHidePending) {
    FHidePending = false;
    Hide();
    // The form is deleted by now and the reference to it dangles, so nothing below may run.
    return;
  }
  if (captionChanged) form.Refresh();
  else if (textChanged) form.lblText()->Refresh();
  if (progressChanged && !captionChanged) form.barProgress()->Repaint();
  if (captionChanged || textChanged || progressChanged) form.ProcessPaintMessages();
}

void TQvFormWaitWinBoard::Hide() {
  if (!FForm) return;
  if (FShowing) {
    FHidePending = true;
    return;
  }
  try {
    FreeForm();
  } catch (...) {
    // A form that fails while it is freed is gone all the same.
  }
}

void TQvFormWaitWinBoard::FreeForm() {
  TWaitWinForm* form = FForm;
  // Cleared before the deletion, and the form's link to the board is cut too, so the destructor
  // does not call back and code run meanwhile finds no form.
  FForm = nullptr;
  if (!form) return;
  form->SetBoard(nullptr);
  delete form;
}

void TQvFormWaitWinBoard::DoDispose() {
  FreeForm();
  TQvWaitWinBoard::DoDispose();
}

void InitializeWaitWinFormUnit() {
  gFormBoard = vcl::New<TQvFormWaitWinBoard>().As<core::IQvWaitWinBoard>();
  core::WaitWinManager().SetDefaultWaitWinBoard(gFormBoard);
}

void FinalizeWaitWinFormUnit() {
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  manager.SetBoard(nullptr, false);
  if (manager.ActiveBoard() == gFormBoard && manager.Shown()) gFormBoard->Hide();
  // The default is taken away before the disposal, so the manager does not keep a disposed board
  // as its default.
  manager.SetDefaultWaitWinBoard(nullptr);
  core::DisposeWaitWinBoard(gFormBoard);
}

}  // namespace qcl
