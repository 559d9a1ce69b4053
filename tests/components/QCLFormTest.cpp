// The component library's form and the style hook that draws the frame of every form under a
// custom style: the border rule, the messages the hook takes, and the caption strip it paints.
#include <gtest/gtest.h>

#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/QCLForm.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using qcl::TQCLForm;
using qcl::TQCLFormBorderRule;
using qcl::TQCLFormStyleHook;
using vcl::Integer;
using vcl::TRect;

TEST(QCLFormBorderRule, TheBordersOfAStyledFormByStateAndResolution) {
  struct TRow {
    const char* Name;
    TQCLFormBorderRule Rule;
    TRect Size;
    Integer XOffset, YOffset;
  };
  const TRow rows[] = {
      {"no border at all", {vcl::bsNone, 144, 23, 4, true, false}, {0, 0, 0, 0}, 0, 0},
      {"normal at 96 ppi", {vcl::bsSizeable, 96, 23, 4, false, false}, {4, 23, 4, 4}, 0, 0},
      {"normal at 144 ppi: the caption scales, the frame does not", {vcl::bsSizeable, 144, 23, 4, false, false}, {4, 35, 4, 4}, 0, 0},
      {"maximized at 144 ppi: Round(144*5/96+0.01)+3 = 11", {vcl::bsSizeable, 144, 23, 4, true, false}, {11, 45, 11, 11}, 11, 10},
      {"maximized at 96 ppi", {vcl::bsSizeable, 96, 23, 4, true, false}, {8, 30, 8, 8}, 8, 7},
      {"maximized at 120 ppi", {vcl::bsSingle, 120, 23, 4, true, false}, {9, 37, 9, 9}, 9, 8},
      {"maximized with a style frame wider than the rule", {vcl::bsDialog, 96, 23, 12, true, false}, {12, 30, 12, 12}, 8, 7},
      {"minimized, restored maximized: no client offsets", {vcl::bsSizeable, 144, 23, 4, true, true}, {11, 45, 11, 11}, 0, 0},
      {"tool window at 120 ppi: its small caption", {vcl::bsToolWindow, 120, 17, 4, false, false}, {4, 21, 4, 4}, 0, 0},
  };
  for (const TRow& row : rows) {
    const qcl::TQCLFormBorder b = TQCLFormStyleHook::BorderSize(row.Rule);
    EXPECT_EQ(b.Size, row.Size) << row.Name;
    EXPECT_EQ(b.XOffset, row.XOffset) << row.Name;
    EXPECT_EQ(b.YOffset, row.YOffset) << row.Name;
  }
}

// Where the border of a sizeable window (300 x 200, borders 4, caption 30) resizes it: each side,
// the caption strip's outer rows as the top, and each corner along 16 pixels of both its sides.
TEST(QCLFormBorderRule, EachSideAndCornerOfTheBorderAnswersItsOwnCode) {
  const TRect border{4, 30, 4, 4};
  const struct {
    Integer X, Y;
    vcl::LRESULT Hit;
  } rows[] = {
      {1, 100, vcl::HTLEFT},          {298, 100, vcl::HTRIGHT},        {150, 198, vcl::HTBOTTOM},
      {150, 1, vcl::HTTOP},           {150, 10, vcl::HTNOWHERE},       {150, 100, vcl::HTNOWHERE},
      {1, 1, vcl::HTTOPLEFT},         {15, 1, vcl::HTTOPLEFT},         {1, 15, vcl::HTTOPLEFT},
      {16, 1, vcl::HTTOP},            {1, 16, vcl::HTLEFT},            {298, 1, vcl::HTTOPRIGHT},
      {284, 3, vcl::HTTOPRIGHT},      {1, 190, vcl::HTBOTTOMLEFT},     {298, 198, vcl::HTBOTTOMRIGHT},
      {290, 197, vcl::HTBOTTOMRIGHT}, {298, 184, vcl::HTBOTTOMRIGHT},  {298, 183, vcl::HTRIGHT},
      {300, 100, vcl::HTNOWHERE},     {-1, 100, vcl::HTNOWHERE},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TQCLFormStyleHook::BorderHit({r.X, r.Y}, 300, 200, border), r.Hit) << r.X << "," << r.Y;
}

/// The form hook with its frame repaints and frame updates counted.
class TCountingFormHook : public TQCLFormStyleHook {
  VCL_CLASS(TCountingFormHook, TQCLFormStyleHook)
 public:
  using TQCLFormStyleHook::TQCLFormStyleHook;
  int Invalidations = 0;
  int FrameUpdates = 0;

 protected:
  void InvalidateNC() override {
    ++Invalidations;
    TQCLFormStyleHook::InvalidateNC();
  }
  void UpdateFrame() override {
    ++FrameUpdates;
    TQCLFormStyleHook::UpdateFrame();
  }
};

class QCLFormStyleHookTest : public qcltest::QclFixture {
 protected:
  std::unique_ptr<qcltest::TScopedPlatformStyle> FStyle;
  TQCLForm* FForm = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    FStyle = std::make_unique<qcltest::TScopedPlatformStyle>();
    vcl::TStyleManager::RegisterStyleHook(TQCLForm::StaticClass(), &vcl::MakeStyleHook<TCountingFormHook>);
    FForm = new TQCLForm(nullptr);
    FForm->SetCaption(u"Platby");
    FForm->SetBounds(100, 100, 300, 200);
    FForm->Show();
  }
  void TearDown() override {
    FForm->Free();
    vcl::TStyleManager::UnRegisterStyleHook(TQCLForm::StaticClass(), &vcl::MakeStyleHook<TCountingFormHook>);
    FStyle.reset();
    QclFixture::TearDown();
  }
  TCountingFormHook* Hook() const { return vcl::TStyleManager::HookOf<TCountingFormHook>(FForm); }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// The frame as the hook paints it, on a picture of the whole window.
  vcl::TPixelBuffer PaintedFrame() {
    const TRect b = vcl::GetWindowBounds(FForm->Handle());
    vcl::TBitmap picture;
    picture.SetSize(b.Width(), b.Height());
    Hook()->PaintNC(*picture.Canvas());
    return picture.Pixels();
  }
  static vcl::TColorRef At(const vcl::TPixelBuffer& APicture, Integer X, Integer Y) { return APicture.Pixel(X, Y) & 0xFFFFFF; }
};

TEST_F(QCLFormStyleHookTest, AStyledFormKeepsItsClientAreaInsideAFrameOfTheStyle) {
  ASSERT_NE(Hook(), nullptr);
  const vcl::HWND h = FForm->Handle();
  EXPECT_TRUE(vcl::GetExStyle(h) & vcl::WS_EX_STYLEDFRAME);
  // The window system's frame was outside the client area; the platform's style has a caption of
  // 30 and borders of 4 at 96 ppi, and the client area stayed where it was.
  const TRect system = FWs.FrameInsets();
  const vcl::TPoint clientAt{100 + system.Left, 100 + system.Top};
  const Integer clientW = 300 - system.Left - system.Right, clientH = 200 - system.Top - system.Bottom;
  EXPECT_EQ(vcl::GetClientRect(h), (TRect{0, 0, clientW, clientH}));
  EXPECT_EQ(vcl::GetClientInWindow(h), (TRect{4, 30, 4 + clientW, 30 + clientH}));
  EXPECT_EQ(vcl::GetWindowBounds(h), (TRect{clientAt.X - 4, clientAt.Y - 30, clientAt.X + clientW + 4, clientAt.Y + clientH + 4}));
  EXPECT_EQ(vcl::ClientToScreen(h, {0, 0}), clientAt);
  // Where a point of the window lies (window coordinates to screen).
  PaintedFrame();
  const vcl::TRect close = Hook()->CloseButtonRect();
  ASSERT_FALSE(close.IsEmpty());
  const vcl::TPoint corner = vcl::GetWindowBounds(h).TopLeft();
  auto hit = [&](Integer X, Integer Y) {
    return vcl::SendMessage(h, vcl::WM_NCHITTEST, 0, vcl::MakeLParam(corner.X + X, corner.Y + Y));
  };
  EXPECT_EQ(hit((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2), vcl::HTCLOSE);
  EXPECT_EQ(hit(150, 10), vcl::HTCAPTION);
  EXPECT_EQ(hit(150, 100), vcl::HTCLIENT);
  EXPECT_EQ(hit(1, 100), vcl::HTLEFT);
  // A press on the close button closes the form.
  vcl::SendMessage(h, vcl::WM_NCLBUTTONDOWN, vcl::HTCLOSE, 0);
  Pump();
  EXPECT_FALSE(FForm->Visible());
  // Back to the system look: the window system's frame, the client area where it was.
  FStyle.reset();
  EXPECT_FALSE(vcl::GetExStyle(h) & vcl::WS_EX_STYLEDFRAME);
  EXPECT_EQ(vcl::GetWindowBounds(h), (TRect{100, 100, 400, 300}));
  EXPECT_EQ(vcl::GetClientRect(h), (TRect{0, 0, clientW, clientH}));
}

// A sizeable form under the style resizes by the side or corner pressed: the headless system has no
// resize of its own, so the form follows the drag until the button is released. A fixed border or
// a maximized form only has a border.
TEST_F(QCLFormStyleHookTest, ASizeableFormResizesByTheSideOrCornerDragged) {
  // A press at AFrom (window coordinates of AForm), then the mouse in two steps ADX, ADY further on
  // the screen, and the release.
  const auto drag = [&](vcl::TCustomForm* AForm, vcl::TPoint AFrom, Integer ADX, Integer ADY) {
    const vcl::HWND h = AForm->Handle();
    const TRect client = vcl::GetClientInWindow(h);
    const vcl::TPoint from = vcl::ClientToScreen(h, {AFrom.X - client.Left, AFrom.Y - client.Top});
    const auto at = [&](Integer ADx, Integer ADy) { return vcl::ScreenToClient(h, {from.X + ADx, from.Y + ADy}); };
    FWs.MouseMove(h, at(0, 0));
    FWs.MouseDown(h, at(0, 0));
    Pump();
    FWs.MouseMove(h, at(ADX / 2, ADY / 2));
    Pump();
    FWs.MouseMove(h, at(ADX, ADY));
    Pump();
    FWs.MouseUp(h, at(ADX, ADY));
    Pump();
  };
  const vcl::HWND h = FForm->Handle();
  const TRect start = FForm->BoundsRect();
  // The right side: wider, in place.
  drag(FForm, {vcl::GetWindowBounds(h).Width() - 2, 100}, 40, 25);
  EXPECT_EQ(FForm->BoundsRect(), (TRect{start.Left, start.Top, start.Right + 40, start.Bottom}));
  // The top-left corner: both sides follow the mouse, the opposite ones stay.
  const TRect wider = FForm->BoundsRect();
  drag(FForm, {1, 1}, -20, -10);
  EXPECT_EQ(FForm->BoundsRect(), (TRect{wider.Left - 20, wider.Top - 10, wider.Right, wider.Bottom}));
  // Moves after the release change nothing.
  const TRect after = FForm->BoundsRect();
  FWs.MouseMove(h, {50, 50});
  Pump();
  EXPECT_EQ(FForm->BoundsRect(), after);
  // A cancel ends the drag and gives the capture back at once, before the release.
  {
    const TRect window = vcl::GetWindowBounds(h);
    const TRect client = vcl::GetClientInWindow(h);
    const vcl::TPoint edge{window.Width() - 2 - client.Left, 100 - client.Top};
    FWs.MouseMove(h, edge);
    FWs.MouseDown(h, edge);
    Pump();
    ASSERT_EQ(vcl::GetCapture(), h);
    vcl::SendMessage(h, vcl::WM_CANCELMODE, 0, 0);
    EXPECT_EQ(vcl::GetCapture(), vcl::HWND{}) << "the capture is given back";
    FWs.MouseMove(h, {edge.X + 30, edge.Y});
    Pump();
    EXPECT_EQ(FForm->BoundsRect(), after) << "the drag is over";
    FWs.MouseUp(h, {edge.X + 30, edge.Y});
    Pump();
  }
  // Moves queued before the top-left corner followed the ones ahead of them carry client
  // coordinates of the form's old place: the edges stay where the pointer is.
  {
    const TRect client = vcl::GetClientInWindow(h);
    const vcl::TPoint corner{1 - client.Left, 1 - client.Top};
    FWs.MouseMove(h, corner);
    FWs.MouseDown(h, corner);
    Pump();
    FWs.MouseMove(h, {corner.X - 20, corner.Y - 12});
    Pump();
    const TRect dragged{after.Left - 20, after.Top - 12, after.Right, after.Bottom};
    ASSERT_EQ(FForm->BoundsRect(), dragged);
    for (const vcl::TPoint stale : {vcl::TPoint{corner.X - 10, corner.Y - 6}, vcl::TPoint{corner.X - 20, corner.Y - 12}})
      vcl::PostMessage(h, vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON, vcl::MakeLParam(stale.X, stale.Y));
    Pump();
    EXPECT_EQ(FForm->BoundsRect(), dragged);
    FWs.MouseUp(h, {corner.X, corner.Y});
    Pump();
    EXPECT_EQ(FForm->BoundsRect(), dragged);
  }
  FForm->SetBoundsRect(after);
  Pump();
  // The bottom side dragged far up: never smaller than the constraints.
  FForm->Constraints()->SetMinHeight(120);
  drag(FForm, {150, vcl::GetWindowBounds(h).Height() - 2}, 0, -500);
  EXPECT_EQ(FForm->BoundsRect(), (TRect{after.Left, after.Top, after.Right, after.Top + 120}));
  // A fixed border resizes nothing: its edge is only a border.
  auto* fixed = new TQCLForm(nullptr);
  fixed->SetBorderStyle(vcl::bsSingle);
  fixed->SetBounds(500, 100, 300, 200);
  fixed->Show();
  Pump();
  const vcl::TPoint corner = vcl::GetWindowBounds(fixed->Handle()).TopLeft();
  EXPECT_EQ(vcl::SendMessage(fixed->Handle(), vcl::WM_NCHITTEST, 0, vcl::MakeLParam(corner.X + 1, corner.Y + 100)),
            vcl::HTBORDER);
  const TRect single = fixed->BoundsRect();
  drag(fixed, {1, 100}, 30, 0);
  EXPECT_EQ(fixed->BoundsRect(), single);
  fixed->Free();
}

// A form whose window is made anew (a new border style) keeps the styled frame, with its client area
// where it was.
TEST_F(QCLFormStyleHookTest, ANewBorderStyleKeepsTheStyledFrame) {
  const TRect client = vcl::GetClientInWindow(FForm->Handle());
  const vcl::TPoint clientAt = vcl::ClientToScreen(FForm->Handle(), {0, 0});
  FForm->SetBorderStyle(vcl::bsSingle);
  Pump();
  const vcl::HWND h = FForm->Handle();
  EXPECT_TRUE(vcl::GetExStyle(h) & vcl::WS_EX_STYLEDFRAME);
  EXPECT_EQ(vcl::GetClientInWindow(h), client);
  EXPECT_EQ(vcl::ClientToScreen(h, {0, 0}), clientAt);
  const vcl::TPoint corner = vcl::GetWindowBounds(h).TopLeft();
  EXPECT_EQ(vcl::SendMessage(h, vcl::WM_NCHITTEST, 0, vcl::MakeLParam(corner.X + 1, corner.Y + 100)), vcl::HTBORDER);
}

TEST_F(QCLFormStyleHookTest, ACaptionChangeRepaintsTheFrameAtOnceExceptWhileTheFormIsBeingShown) {
  TCountingFormHook* hook = Hook();
  ASSERT_NE(hook, nullptr);
  hook->Invalidations = 0;
  FForm->SetCaption(u"Výpisy");
  EXPECT_EQ(hook->Invalidations, 1) << "a caption set on the form";
  const vcl::String text = u"Příkazy";
  vcl::SendMessage(FForm->Handle(), vcl::WM_SETTEXT, 0, reinterpret_cast<vcl::LPARAM>(text.c_str()));
  EXPECT_EQ(FForm->Caption(), text);
  EXPECT_EQ(hook->Invalidations, 2) << "WM_SETTEXT";
  FForm->Hide();
  Pump();
  FForm->SetCaption(u"Skrytý");
  EXPECT_EQ(hook->Invalidations, 3) << "a hidden form";
  struct TRetitle : vcl::TObject {
    TQCLForm* F = nullptr;
    TCountingFormHook* H = nullptr;
    int Seen = -1;
    void Show(vcl::TObject*) {
      const int before = H->Invalidations;
      F->SetCaption(u"Během zobrazení");
      Seen = H->Invalidations - before;
    }
  } retitle;
  retitle.F = FForm;
  retitle.H = hook;
  FForm->OnShow = vcl::TNotifyEvent(&retitle, &TRetitle::Show);
  FForm->Show();
  EXPECT_EQ(retitle.Seen, 0) << "a caption set while the form is being shown";
  EXPECT_EQ(FForm->Caption(), u"Během zobrazení");
}

TEST_F(QCLFormStyleHookTest, TheFrameIsRepaintedBeforeTheMessagesOfItsState) {
  TCountingFormHook* hook = Hook();
  ASSERT_NE(hook, nullptr);
  struct TRow {
    const char* Name;
    vcl::TWindowState State;
    vcl::Cardinal Msg;
    int Invalidations;
  };
  const TRow rows[] = {
      {"normal: hit test", vcl::wsNormal, vcl::WM_NCHITTEST, 1},
      {"normal: mouse over the frame", vcl::wsNormal, vcl::WM_NCMOUSEMOVE, 1},
      {"normal: system command", vcl::wsNormal, vcl::WM_SYSCOMMAND, 0},
      {"normal: press on the frame", vcl::wsNormal, vcl::WM_NCLBUTTONDOWN, 0},
      {"maximized: system command", vcl::wsMaximized, vcl::WM_SYSCOMMAND, 1},
      {"maximized: press on the frame", vcl::wsMaximized, vcl::WM_NCLBUTTONDOWN, 1},
      {"maximized: hit test", vcl::wsMaximized, vcl::WM_NCHITTEST, 0},
      {"maximized: mouse over the frame", vcl::wsMaximized, vcl::WM_NCMOUSEMOVE, 0},
  };
  for (const TRow& row : rows) {
    FForm->SetWindowState(row.State);
    Pump();
    hook->Invalidations = 0;
    // A system command and a press that ask for nothing (no command, nowhere).
    vcl::SendMessage(FForm->Handle(), row.Msg, 0, vcl::MakeLParam(-5000, -5000));
    EXPECT_EQ(hook->Invalidations, row.Invalidations) << row.Name;
  }
  FForm->SetWindowState(vcl::wsNormal);
}

// Under the style a form that a handler closes for good while the hook hands it a message: its
// OnDeactivate as another form is clicked, and a button's OnClick run by its accelerator key. The
// hook goes with the form and its handling of the message ends there.
TEST_F(QCLFormStyleHookTest, AFormClosedByAHandlerOfItsMessageIsLeftAlone) {
  for (const bool deactivate : {true, false}) {
    SCOPED_TRACE(deactivate ? "OnDeactivate" : "a button's accelerator");
    vcl::TForm other(nullptr);
    other.SetBounds(500, 100, 200, 200);
    other.Show();
    vcl::TForm* form = new TQCLForm(nullptr);
    form->SetBounds(10, 10, 300, 200);
    mvtest::TFormCloser closer(&form);
    auto* button = new vcl::TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 25);
    button->SetCaption(u"&Zavřít");
    form->Show();
    button->SetFocus();
    Pump();
    ASSERT_NE(vcl::TStyleManager::HookOf<TQCLFormStyleHook>(form), nullptr);
    const vcl::TNotifyEvent close(&closer, &mvtest::TFormCloser::Close);
    if (deactivate) {
      form->OnDeactivate = close;
      FWs.Click(other.Handle(), {50, 50});
    } else {
      button->OnClick = close;
      FWs.TypeText(u"z");
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

TEST_F(QCLFormStyleHookTest, NonClientActivationRepaintsTheCaptionAndStaysTheForms) {
  TCountingFormHook* hook = Hook();
  ASSERT_NE(hook, nullptr);
  vcl::TMessage m{vcl::WM_NCACTIVATE, 1, 0, 0};
  EXPECT_FALSE(hook->HandleMessage(m)) << "the form handles it too";
  EXPECT_TRUE(hook->FormActive());
  hook->Invalidations = 0;
  m.WParam = 0;
  EXPECT_FALSE(hook->HandleMessage(m));
  EXPECT_FALSE(hook->FormActive());
  EXPECT_EQ(hook->Invalidations, 1) << "the caption in the inactive colours";
}

TEST_F(QCLFormStyleHookTest, AMinimizedFormOfAHostedModuleIsLeftToItselfOnResize) {
  TCountingFormHook* hook = Hook();
  ASSERT_NE(hook, nullptr);
  vcl::TCustomForm* const mainForm = vcl::Application()->MainForm();
  vcl::TScopeExit restore([mainForm] { vcl::Application()->SetMainForm(mainForm); });
  auto* other = new vcl::TForm(nullptr);
  vcl::TScopeExit freeOther([other] { other->Free(); });
  struct TRow {
    const char* Name;
    vcl::TWindowState State;
    vcl::TCustomForm* MainForm;
    int FrameUpdates;
  };
  const TRow rows[] = {
      {"minimized, no main form (a hosted module)", vcl::wsMinimized, nullptr, 0},
      {"minimized, with a main form", vcl::wsMinimized, other, 1},
      {"normal, no main form", vcl::wsNormal, nullptr, 1},
  };
  for (const TRow& row : rows) {
    FForm->SetWindowState(row.State);
    Pump();
    vcl::Application()->SetMainForm(row.MainForm);
    hook->FrameUpdates = 0;
    vcl::SendMessage(FForm->Handle(), vcl::WM_SIZE, 0, vcl::MakeLParam(300, 200));
    EXPECT_EQ(hook->FrameUpdates, row.FrameUpdates) << row.Name;
  }
}

// A form minimized from the maximized state (by its window state or by the system command) keeps the
// maximized borders (without the client offsets) and comes back maximized; minimized from the normal
// state, also after it came back maximized and was then restored, it has the normal borders and comes
// back normal.
TEST_F(QCLFormStyleHookTest, AFormMinimizedFromMaximizedKeepsTheMaximizedBordersAndRestoresMaximized) {
  TCountingFormHook* hook = Hook();
  ASSERT_NE(hook, nullptr);
  /// A window state set on the form, or (Command not 0) a system command sent to it.
  struct TStep {
    vcl::TWindowState State;
    vcl::WPARAM Command = 0;
  };
  const TStep max{vcl::wsMaximized}, min{vcl::wsMinimized}, normal{vcl::wsNormal};
  const TStep minimize{vcl::wsNormal, vcl::SC_MINIMIZE}, restore{vcl::wsNormal, vcl::SC_RESTORE};
  struct TRow {
    const char* Name;
    std::vector<TStep> Steps;
    bool Maximized;  ///< the maximized borders (else the normal ones)
    bool Offsets;    ///< with the maximized client offsets
    bool RestoresMaximized;
    vcl::TWindowState Restored;
  };
  const Integer ppi = vcl::Screen()->PixelsPerInch();
  TQCLFormBorderRule rule;
  rule.PixelsPerInch = ppi;
  rule.CaptionHeight = vcl::StyleServices()->GetStyleMetric(vcl::smCaptionHeight);
  rule.FrameWidth = vcl::StyleServices()->GetStyleMetric(vcl::smWindowFrame);
  const qcl::TQCLFormBorder small = TQCLFormStyleHook::BorderSize(rule);
  rule.Maximized = true;
  const qcl::TQCLFormBorder big = TQCLFormStyleHook::BorderSize(rule);
  ASSERT_NE(big.Size, small.Size);
  ASSERT_EQ(hook->GetBorderSize(), small.Size);
  const TRow rows[] = {
      {"maximized", {max}, true, true, false, vcl::wsNormal},
      {"minimized from maximized", {max, min}, true, false, true, vcl::wsMaximized},
      {"minimized from maximized by the system command", {max, minimize}, true, false, true, vcl::wsMaximized},
      {"minimized from normal", {normal, min}, false, false, false, vcl::wsNormal},
      {"minimized from maximized, then normal, then minimized", {max, min, normal, min}, false, false, false, vcl::wsNormal},
      {"back maximized, restored, minimized by the system commands", {max, minimize, restore, restore, minimize}, false, false, false, vcl::wsNormal},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FForm->SetWindowState(vcl::wsNormal);
    for (const TStep& step : row.Steps)
      if (step.Command)
        FForm->Perform(vcl::WM_SYSCOMMAND, step.Command, 0);
      else
        FForm->SetWindowState(step.State);
    Pump();
    EXPECT_EQ(FForm->RestoresMaximized(), row.RestoresMaximized);
    const qcl::TQCLFormBorder& border = row.Maximized ? big : small;
    EXPECT_EQ(hook->GetBorderSize(), border.Size);
    EXPECT_EQ(hook->XOffset(), row.Offsets ? border.XOffset : 0);
    EXPECT_EQ(hook->YOffset(), row.Offsets ? border.YOffset : 0);
    vcl::SendMessage(FForm->Handle(), vcl::WM_SYSCOMMAND, vcl::SC_RESTORE, 0);
    EXPECT_EQ(FForm->WindowState(), row.Restored);
    EXPECT_FALSE(FForm->RestoresMaximized());
    EXPECT_EQ(hook->GetBorderSize(), row.Restored == vcl::wsMaximized ? big.Size : small.Size);
  }
}

TEST_F(QCLFormStyleHookTest, TheMenuBarTakesItsLetterOnlyWithAltAndAnEmptyMenuShowsNoBar) {
  auto* menu = new vcl::TMainMenu(FForm);
  FForm->SetMenu(menu);
  vcl::FrameChanged(FForm->Handle());
  ASSERT_NE(FForm->MenuBar(), nullptr);
  EXPECT_FALSE(FForm->MenuBar()->Showing()) << "a main menu without items";
  qcltest::TNotifyCounter clicks;
  auto* file = new vcl::TMenuItem(FForm);
  file->SetCaption(u"&Soubor");
  file->OnClick = clicks.Event();
  menu->Items()->Add(file);
  vcl::FrameChanged(FForm->Handle());
  EXPECT_TRUE(FForm->MenuBar()->Showing()) << "the menu got an item";
  Pump();
  EXPECT_EQ(FForm->Perform(vcl::CM_DIALOGCHAR, u's', 0), 0);
  EXPECT_EQ(clicks.Count, 0) << "the letter alone";
  EXPECT_NE(FForm->Perform(vcl::CM_DIALOGCHAR, u's', vcl::AltMask), 0);
  Pump();
  EXPECT_EQ(clicks.Count, 1) << "Alt with the letter";
}

TEST_F(QCLFormStyleHookTest, SuppressIconAndTitleGivesACaptionStripOfOneColour) {
  ASSERT_NE(Hook(), nullptr);
  const TRect border = Hook()->GetBorderSize();
  ASSERT_EQ(border.Top, 30);
  // The ordinary strip: icon and title on the caption colour.
  vcl::TPixelBuffer plain = PaintedFrame();
  const vcl::TColorRef strip = At(plain, 7, 7);
  const TRect title = Hook()->CaptionRect(), icon = Hook()->SysMenuButtonRect();
  auto differing = [&](const vcl::TPixelBuffer& APicture, const TRect& R, vcl::TColorRef AColour) {
    int n = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) n += At(APicture, x, y) != AColour;
    return n;
  };
  EXPECT_GT(differing(plain, title, strip), 0) << "the title is drawn";
  EXPECT_GT(differing(plain, icon, strip), 0) << "the icon is drawn";
  // Suppressed: the same strip without them, and the edges in its colour.
  FForm->SetSuppressIconAndTitle(true);
  vcl::TPixelBuffer suppressed = PaintedFrame();
  EXPECT_EQ(At(suppressed, 7, 7), strip);
  EXPECT_EQ(differing(suppressed, title, strip), 0) << "no title";
  EXPECT_EQ(differing(suppressed, icon, strip), 0) << "no icon";
  const Integer w = suppressed.Width, hgt = suppressed.Height;
  EXPECT_EQ(differing(suppressed, {0, 0, 6, hgt}, strip), 0) << "left edge";
  EXPECT_EQ(differing(suppressed, {w - 6, border.Top, w, hgt}, strip), 0) << "right edge";
  EXPECT_EQ(differing(suppressed, {0, hgt - 6, w, hgt}, strip), 0) << "bottom edge";
  EXPECT_GT(differing(suppressed, Hook()->CloseButtonRect(), strip), 0) << "the close button stays";
  // The strip is the style's caption colour.
  const vcl::TColorRef active = vcl::ColorToRGB(vcl::clActiveCaption), inactive = vcl::ColorToRGB(vcl::clInactiveCaption);
  EXPECT_TRUE(strip == (active & 0xFFFFFF) || strip == (inactive & 0xFFFFFF));
}

// Under the system style SuppressIconAndTitle changes nothing: no hook paints the frame, and the
// form keeps the window system's frame, caption and client area, as any form.
TEST_F(QCLFormStyleHookTest, UnderTheSystemStyleSuppressIconAndTitleLeavesTheFormAsAnyForm) {
  FStyle->Styles()->SetSystemStyle(false);
  ASSERT_FALSE(vcl::TStyleManager::IsCustomStyleActive());
  FForm->SetSuppressIconAndTitle(true);
  Pump();
  vcl::TForm plain(nullptr);
  plain.SetCaption(FForm->Caption());
  plain.SetBounds(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
  plain.Show();
  EXPECT_EQ(Hook(), nullptr);
  EXPECT_FALSE(vcl::GetExStyle(FForm->Handle()) & vcl::WS_EX_STYLEDFRAME);
  EXPECT_EQ(vcl::GetWindowBounds(FForm->Handle()), vcl::GetWindowBounds(plain.Handle()));
  EXPECT_EQ(FForm->ClientRect(), plain.ClientRect());
  EXPECT_EQ(FForm->ClientOrigin(), plain.ClientOrigin());
}

// A resize handler that switches the look at every resize: each switch gives the form another
// frame around the same client area, which is no resize, so the user's one resize ends with one
// switch, and the next resize switches back.
TEST_F(QCLFormStyleHookTest, AResizeHandlerThatSwitchesTheLookEndsAfterOneSwitch) {
  struct TSwitcher : vcl::TObject {
    project::IQvZefaStyleManagerACe* Styles = nullptr;
    int Calls = 0;
    void Resize(vcl::TObject*) {
      if (++Calls > 20) return;  // a loop: the test fails below instead of running out of stack
      if (vcl::TStyleManager::IsCustomStyleActive())
        Styles->SetSystemStyle(false);
      else
        Styles->SetZefaStyle();
    }
  } switcher;
  switcher.Styles = FStyle->Styles();
  FForm->OnResize = {&switcher, &TSwitcher::Resize};
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "back to the platform's look" : "to the system look");
    switcher.Calls = 0;
    FForm->SetWidth(FForm->Width() + 20);
    Pump();
    EXPECT_EQ(switcher.Calls, 1);
    EXPECT_EQ(vcl::TStyleManager::IsCustomStyleActive(), styled);
  }
  FForm->OnResize = {};
}


// The menu of a shown form changes: the bar shows exactly while the menu has entries, without
// the form being asked for its frame in any other way.
TEST_F(QCLFormStyleHookTest, TheMenuBarShowsWhileTheFormsMenuHasEntries) {
  auto* empty = new vcl::TMainMenu(FForm);
  FForm->SetMenu(empty);
  Pump();
  ASSERT_NE(FForm->MenuBar(), nullptr);
  EXPECT_FALSE(FForm->MenuBar()->Showing()) << "an empty menu set";
  auto* file = new vcl::TMenuItem(FForm);
  file->SetCaption(u"&Soubor");
  empty->Items()->Add(file);
  Pump();
  EXPECT_TRUE(FForm->MenuBar()->Showing()) << "the menu got an entry";
  empty->Items()->Clear();
  Pump();
  EXPECT_FALSE(FForm->MenuBar()->Showing()) << "the menu lost its last entry";
  auto* full = new vcl::TMainMenu(FForm);
  auto* edit = new vcl::TMenuItem(FForm);
  edit->SetCaption(u"Ú&pravy");
  full->Items()->Add(edit);
  FForm->SetMenu(full);
  Pump();
  EXPECT_TRUE(FForm->MenuBar()->Showing()) << "a menu with entries set";
  FForm->SetMenu(empty);
  Pump();
  EXPECT_FALSE(FForm->MenuBar()->Showing()) << "the empty menu set again";
}

}  // namespace
