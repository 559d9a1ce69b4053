// The scrolling style hook on a list box of the headless window system: the held-back thumb drag,
// the message trace of its log, and its rules for scroll-bar rectangles and the corner colour; the
// component library's lists and trees that have it under the platform's style.
#include "components/QCLScrollingStyleHook.h"

#include <string>
#include <utility>
#include <vector>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/QALVirtualStringTree.h"
#include "components/QCLListBox.h"
#include "components/QCLTreeView.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLogs.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

/// A log that keeps every line it is given while it is switched on.
class TRecordingLog : public qrl::TQvCustomLog {
 public:
  TRecordingLog() : qrl::TQvCustomLog(u"GridPaintMsgTest", false) {}
  bool On = false;
  std::vector<std::string> Lines;
  // The hook sees the log as active exactly while On is set, so a test can build its controls
  // first and record only the messages it is about.
  bool GetActive() const override { return On; }
  void WriteEvent(qrl::TQvLogLevel, vcl::StringView AText) override { Lines.push_back(U8(String(AText))); }
  // The message's number is appended, so WM_NULL, which is 0, ends its line with "#0".
  void WriteWndMessage(vcl::StringView AText, const qrl::TMessage& M, qrl::TQvLogLevel) override {
    Lines.push_back(U8(String(AText)) + " #" + std::to_string(M.Msg));
  }
  // The exception's own text is not kept, only the level, so the expected lines do not depend on
  // the wording.
  void WriteException(vcl::StringView AText, const std::exception&, qrl::TQvLogLevel ALevel) override {
    Lines.push_back(U8(String(AText)) + " level " + std::to_string(ALevel));
  }
};

// Shared ground for the hook tests: a shown form with a list of 40 rows in 100 pixels of height,
// which therefore has a vertical scroll bar, and a log that starts switched off. Tests that need
// the recorded trace pass FLog to a hook they make on the stack, so that hook is gone before
// TearDown frees the list and the log.
class ScrollingHookTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  vcl::TListBox* FList = nullptr;
  TRecordingLog* FLog = nullptr;
  void SetUp() override {
    QclFixture::SetUp();
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 300, 300);
    FList = new vcl::TListBox(FForm);
    FList->SetName(u"grid");
    FList->SetParent(FForm);
    FList->SetBounds(8, 8, 150, 100);
    for (int i = 0; i < 40; ++i) FList->Items()->Add(u"řádek " + vcl::IntToStr(i));
    FForm->Show();
    vcl::Application()->ProcessMessages();
    FLog = new TRecordingLog();  // not registered: no configuration reaches it
  }
  void TearDown() override {
    // Whatever FForm holds at this point is freed, so a test that frees the form itself has to put
    // another in its place. The log goes before its unit is finalized, and the units are closed in
    // the reverse of the order they were opened in.
    FForm->Free();
    FLog->Free();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    QclFixture::TearDown();
  }
  void Scroll(vcl::Word ACode, Integer APos) {
    // The position travels in the high word above the request code, so it has to fit in 16 bits.
    FList->Perform(vcl::WM_VSCROLL, ACode | (static_cast<vcl::WPARAM>(APos) << 16), 0);
  }
};

TEST_F(ScrollingHookTest, ADraggedThumbScrollsOnlyWhenItIsReleased) {
  qcl::TQCLScrollingStyleHook hook(FList, FLog);
  // The list's bar counts in pixels: item n starts at n item heights.
  const Integer row = FList->ItemHeight();
  Scroll(vcl::SB_THUMBTRACK, 5 * row);
  Scroll(vcl::SB_THUMBTRACK, 9 * row);
  EXPECT_EQ(FList->TopIndex(), 0) << "the drag does not scroll";
  EXPECT_TRUE(hook.VertThumbPressed());
  Scroll(vcl::SB_THUMBPOSITION, 9 * row);
  EXPECT_EQ(FList->TopIndex(), 9) << "the release scrolls once, to the final position";
  EXPECT_FALSE(hook.VertThumbPressed());
  // A release that comes as a button release posts the last position.
  Scroll(vcl::SB_THUMBTRACK, 3 * row);
  // The button release only posts the scroll request: the list is still at item 9 right after it
  // and reaches item 3, the last tracked position, once the queue is processed.
  FList->Perform(vcl::WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(FList->TopIndex(), 9);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FList->TopIndex(), 3);
  Scroll(vcl::SB_LINEDOWN, 0);
  EXPECT_EQ(FList->TopIndex(), 4) << "other scroll requests pass at once";
}

// Under the platform's style the component library's list box, tree view and published virtual tree
// have the hook: their thumb, dragged by the mouse, scrolls them once, when it is released.
TEST_F(ScrollingHookTest, UnderTheStyleTheListsAndTreesScrollWhenTheDraggedThumbIsReleased) {
  TScopedPlatformStyle style;
  using TMake = vcl::TWinControl* (*)(vcl::TForm*);
  // Each maker fills its control with 60 rows, enough to overflow the 120 pixels it is given
  // below, as the drag needs a thumb to grip.
  const std::pair<const char*, TMake> controls[] = {
      {"list box",
       [](vcl::TForm* AForm) -> vcl::TWinControl* {
         auto* list = new qcl::TQCLListBox(AForm);
         list->SetParent(AForm);
         for (int i = 0; i < 60; ++i) list->Items()->Add(u"řádek " + vcl::IntToStr(i));
         return list;
       }},
      {"tree view",
       [](vcl::TForm* AForm) -> vcl::TWinControl* {
         auto* tree = new qcl::TQCLTreeView(AForm);
         tree->SetParent(AForm);
         for (int i = 0; i < 60; ++i) tree->Items()->Add(nullptr, u"uzel " + vcl::IntToStr(i));
         return tree;
       }},
      {"virtual tree",
       [](vcl::TForm* AForm) -> vcl::TWinControl* {
         auto* tree = new qcl::TQALVirtualStringTree(AForm);
         tree->SetParent(AForm);
         tree->SetRootNodeCount(60);
         return tree;
       }},
  };
  for (const auto& [name, make] : controls) {
    SCOPED_TRACE(name);
    vcl::TWinControl* control = make(FForm);
    // Set up before the assertions, so the control is freed even when one of them leaves the test
    // early, and the next control can take the same place on the form.
    vcl::TScopeExit gone([control] { control->Free(); });
    control->SetBounds(170, 8, 120, 120);
    vcl::Application()->ProcessMessages();
    EXPECT_NE(vcl::TStyleManager::HookOf<qcl::TQCLScrollingStyleHook>(control), nullptr);
    const vcl::HWND h = control->Handle();
    vcl::TRect bar, first, thumb, last;
    ASSERT_TRUE(vcl::GetScrollBarParts(h, vcl::SB_VERT, bar, first, thumb, last));
    const vcl::TRect inWindow = vcl::GetClientInWindow(h);
    // The thumb's rectangle counts from the window's corner while the mouse calls take client
    // coordinates, so the client area's offset is subtracted. A thumb from 18 to 38 with the
    // client area starting at 2 is gripped at 28 - 2 = 26.
    const vcl::TPoint grip{(thumb.Left + thumb.Right) / 2 - inWindow.Left, (thumb.Top + thumb.Bottom) / 2 - inWindow.Top};
    FWs.Advance(1000);  // no double click with an earlier press
    FWs.MouseDown(h, grip);
    FWs.MouseMove(h, {grip.X, grip.Y + 40}, vcl::ssLeft);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(vcl::GetScrollPos(h, vcl::SB_VERT), 0) << "the drag does not scroll";
    // Released where the drag ended, so the scrolling seen afterwards comes from the release and
    // not from a further move.
    FWs.MouseUp(h, {grip.X, grip.Y + 40});
    vcl::Application()->ProcessMessages();
    EXPECT_GT(vcl::GetScrollPos(h, vcl::SB_VERT), 0) << "the release scrolls";
  }
}

TEST_F(ScrollingHookTest, AnActiveLogNumbersEachMessageAndTracesItBeforeAndAfter) {
  qcl::TQCLScrollingStyleHook hook(FList, FLog);
  FList->Perform(vcl::WM_NULL, 0, 0);
  EXPECT_TRUE(FLog->Lines.empty()) << "an inactive log: no trace, no number";
  // Asking for a number while the log is off does not use one up: the first traced message below
  // is still grid_0.
  EXPECT_EQ(hook.NumberMessage(), 0);
  FLog->On = true;
  FList->Perform(vcl::WM_NULL, 0, 0);
  FList->Perform(vcl::WM_NULL, 0, 0);
  hook.TracedStep(u"PaintBackground", [] {});
  // Step names are cut or padded to 14 characters, so PaintBackground loses its last letter and
  // the columns line up. The two messages take numbers 0 and 1; a step takes none and shows the
  // next free one, 2.
  const std::vector<std::string> expected = {
      "TQCLScrollingStyleHook.WndProc_Before:grid_0 #0", "TQCLScrollingStyleHook.WndProc_After :grid_0 #0",
      "TQCLScrollingStyleHook.WndProc_Before:grid_1 #0", "TQCLScrollingStyleHook.WndProc_After :grid_1 #0",
      "TQCLScrollingStyleHook.PaintBackgroun_Before:grid_2", "TQCLScrollingStyleHook.PaintBackgroun_After :grid_2"};
  EXPECT_EQ(FLog->Lines, expected);
  FLog->Lines.clear();
  // A step that throws has no After line; an Exception line stands in its place, with the name
  // unpadded, and the exception still reaches the caller. The number is still 2, as no message
  // came in between.
  EXPECT_THROW(hook.TracedStep(u"Paint", [] { throw vcl::Exception(u"broken"); }), vcl::Exception);
  EXPECT_EQ(FLog->Lines, (std::vector<std::string>{"TQCLScrollingStyleHook.Paint         _Before:grid_2",
                                                  "TQCLScrollingStyleHook.Paint.Exception:grid_2 level 2"}));
}

TEST_F(ScrollingHookTest, AFailingMessageIsTracedAndPassesOn) {
  struct TFailing : vcl::TObject {
    void Proc(vcl::TMessage&) { throw vcl::Exception(u"broken"); }
  } failing;
  // The failing procedure is put in before the hook is made, so that it is the one the hook passes
  // messages on to.
  FList->WindowProc = vcl::TWndMethod(&failing, &TFailing::Proc);
  {
    qcl::TQCLScrollingStyleHook hook(FList, FLog);
    FLog->On = true;
    EXPECT_THROW(FList->Perform(vcl::WM_NULL, 0, 0), vcl::Exception);
  }
  // Restored only after the hook is gone. The list outlives this test's local object, and its
  // later messages would otherwise go to a procedure whose object no longer exists.
  FList->WindowProc = vcl::TWndMethod(FList, &vcl::TListBox::WndProc);
  EXPECT_EQ(FLog->Lines, (std::vector<std::string>{"TQCLScrollingStyleHook.WndProc_Before:grid_0 #0",
                                                  "TQCLScrollingStyleHook.WndProc.ExceptMessage:grid_0 #0",
                                                  "TQCLScrollingStyleHook.WndProc.Exception:grid_0 level 2"}));
}

/// The lines of ALines that start with one of APrefixes, in order, each cut to its prefix.
std::vector<std::string> Steps(const std::vector<std::string>& ALines, const std::vector<std::string>& APrefixes) {
  std::vector<std::string> out;
  // Comparing at position 0 only makes this a test for a prefix. A line is added once for each
  // prefix it matches, so the prefixes must not be beginnings of one another; the padding up to
  // the underscore keeps Paint apart from PaintNC and PaintScroll.
  for (const std::string& line : ALines)
    for (const std::string& p : APrefixes)
      if (line.rfind(p, 0) == 0) out.push_back(p);
  return out;
}

TEST_F(ScrollingHookTest, TheBarsArePaintedThroughTheStyleInTracedStepsAndAgainAfterAChildsKey) {
  TRecordingStyle style;
  vcl::TStyleManager::SetStyle(&style);
  // Declared after the style and before the hook, so on leaving the hook goes first, then the
  // manager lets go of the style, and only then is the style destroyed.
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  qcl::TQCLScrollingStyleHook hook(FList, FLog);
  FLog->On = true;
  style.Drawn.clear();
  // The frame and the client area are invalidated separately; the first brings the PaintNC steps,
  // the second the Paint step.
  vcl::InvalidateFrame(FList->Handle());
  FList->Invalidate();
  vcl::Application()->ProcessMessages();
  // The list's one bar: the track, the thumb, the up and the down arrow, where the layer has them.
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(FList->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const std::vector<qcltest::TRecordingStyle::TDrawn> drawn = style.Of(vcl::teScrollBar);
  ASSERT_EQ(drawn.size(), 4u);
  // Read together with the rectangles in the next table, index by index: the track is part 7, the
  // thumb part 3, and the arrows share part 1 and differ by state, 1 for up and 5 for down. The
  // order counts as well, because the track fills everything between the arrows and would cover a
  // thumb drawn before it.
  const std::pair<Integer, Integer> parts[] = {{7, 1}, {3, 1}, {1, 1}, {1, 5}};
  const vcl::TRect where[] = {{bar.Left, up.Bottom, bar.Right, down.Top}, thumb, up, down};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drawn[i].Details.Part, parts[i].first) << i;
    EXPECT_EQ(drawn[i].Details.State, parts[i].second) << i;
    EXPECT_EQ(drawn[i].R, where[i]) << i;
  }
  // The log also holds the window procedure's lines, and every line carries a message number that
  // depends on how many messages came before. Filtering and cutting to the prefixes leaves just
  // the order of the steps. The end of DrawHorzScroll is not among the prefixes, so the comparison
  // does not cover it.
  const std::vector<std::string> steps = Steps(
      FLog->Lines, {"TQCLScrollingStyleHook.PaintNC       _Before:", "TQCLScrollingStyleHook.PaintScroll   _Before:",
                    "TQCLScrollingStyleHook.DrawHorzScroll_Before:", "TQCLScrollingStyleHook.DrawVertScroll_Before:",
                    "TQCLScrollingStyleHook.DrawVertScroll_After :", "TQCLScrollingStyleHook.PaintScroll   _After :",
                    "TQCLScrollingStyleHook.PaintNC       _After :", "TQCLScrollingStyleHook.Paint         _Before:",
                    "TQCLScrollingStyleHook.Paint         _After :"});
  // The nesting is what matters: the bars are drawn inside PaintScroll, which runs inside PaintNC,
  // and the client area's Paint begins after PaintNC has ended.
  const std::vector<std::string> expected = {
      "TQCLScrollingStyleHook.PaintNC       _Before:", "TQCLScrollingStyleHook.PaintScroll   _Before:",
      "TQCLScrollingStyleHook.DrawHorzScroll_Before:", "TQCLScrollingStyleHook.DrawVertScroll_Before:",
      "TQCLScrollingStyleHook.DrawVertScroll_After :", "TQCLScrollingStyleHook.PaintScroll   _After :",
      "TQCLScrollingStyleHook.PaintNC       _After :", "TQCLScrollingStyleHook.Paint         _Before:",
      "TQCLScrollingStyleHook.Paint         _After :"};
  EXPECT_EQ(steps, expected);
  // A child's key may have scrolled the list: the bars are painted again.
  style.Drawn.clear();
  // Nothing is invalidated by the test here, so the four parts drawn again come from the hook's
  // answer to the message.
  FList->Perform(vcl::CM_CHILDKEY, vcl::VK_DOWN, 0);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(style.Of(vcl::teScrollBar).size(), 4u);
}

// While the named log traces the hooked list, a key whose handler closes the form for good frees the
// list and its hook with it: the trace of the message's end touches nothing of either.
TEST_F(ScrollingHookTest, WhileTracedAKeyWhoseHandlerFreesTheFormLeavesTheFreedHookUntouched) {
  qrl::InitializeLogsUnit();  // before the hook, which takes the named log when it is made
  vcl::TScopeExit logs([] { qrl::FinalizeLogsUnit(); });
  TScopedPlatformStyle style;
  // Made after the style is set, so the style manager attaches the hook; the test builds none
  // itself.
  auto* list = new qcl::TQCLListBox(FForm);
  list->SetParent(FForm);
  list->SetBounds(170, 8, 120, 120);
  for (int i = 0; i < 60; ++i) list->Items()->Add(u"řádek " + vcl::IntToStr(i));
  list->SetFocus();
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLScrollingStyleHook>(list), nullptr);
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Key(vcl::TObject*, vcl::Word&, vcl::TShiftState) {
      ++Count;
      // The fixture's pointer is cleared before the form is freed, so nothing that runs during the
      // freeing finds a stale pointer in it.
      std::exchange(*Form, nullptr)->Free();
    }
  } closer;
  closer.Form = &FForm;
  list->OnKeyDown = {&closer, &TCloser::Key};
  qrl::GridPaintMsg->SetEnabled(true);
  // Declared last, so it runs first on leaving: the named log must be switched off while the logs
  // unit that provides it is still initialized.
  vcl::TScopeExit quiet([] { qrl::GridPaintMsg->SetEnabled(false); });
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  FForm = new vcl::TForm(nullptr);  // for the fixture's tear-down
}

TEST_F(ScrollingHookTest, ABarOfAbsurdSizeIsNotPaintedButTraced) {
  TRecordingStyle style;
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  // A list taller than 1 048 576 pixels whose items overflow it still.
  const Integer tall = 0x100000 + 40;
  // With rows of 13 pixels the loop adds items until there are 80671, so the update is bracketed
  // to spare the list a refresh for each one.
  FList->Items()->BeginUpdate();
  while (FList->Items()->Count() * FList->ItemHeight() <= tall + 100) FList->Items()->Add(u"řádek");
  FList->Items()->EndUpdate();
  FList->SetHeight(tall);
  qcl::TQCLScrollingStyleHook hook(FList, FLog);
  FLog->On = true;
  style.Drawn.clear();
  vcl::InvalidateFrame(FList->Handle());
  vcl::Application()->ProcessMessages();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(FList->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  ASSERT_GT(bar.Height(), 0x100000);
  EXPECT_TRUE(style.Of(vcl::teScrollBar).empty());
  // The prefix stops before the message number, which the test does not fix; the bar's width and
  // height are looked for anywhere in the same line.
  bool traced = false;
  for (const std::string& line : FLog->Lines)
    traced = traced || (line.rfind("TQCLScrollingStyleHook.DrawVertScroll_ExceptionA :grid_", 0) == 0 &&
                        line.find("_Width:" + std::to_string(bar.Width()) + "_Height:" + std::to_string(bar.Height())) !=
                            std::string::npos);
  EXPECT_TRUE(traced);
}

TEST_F(ScrollingHookTest, ScrollRectanglesOfAbsurdSizeAreRefusedAndTheCornerTakesTheNamedColour) {
  struct Case {
    vcl::TRect r;
    bool valid;
  };
  // An empty rectangle passes, one whose right edge lies left of its left edge does not, and the
  // limit is inclusive: a height of 0x100000 passes and one pixel more is refused.
  const Case cases[] = {{{0, 0, 17, 200}, true},
                        {{0, 0, 0, 0}, true},
                        {{10, 0, 5, 20}, false},
                        {{0, 0, 17, 0x100000}, true},
                        {{0, 0, 17, 0x100001}, false}};
  for (const Case& c : cases) EXPECT_EQ(qcl::TQCLScrollingStyleHook::IsValidScrollRect(c.r), c.valid);
  // This has to come before the style manager is registered below, since it checks the fallback
  // colour.
  EXPECT_EQ(qcl::TQCLScrollingStyleHook::CornerColor(), vcl::clBtnFace) << "no style manager";
  struct TStyles : project::TQvZefaStyleManagerACe {
    // Other names get 0, so a corner painted from a different named colour would fail the pixel
    // check.
    vcl::TColor GetZEFAColor(const String& AName) override { return AName == u"acl_ScrollBarBetweenColor" ? 0x00AA00 : 0; }
  };
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvZefaStyleManagerACe::IID, vcl::New<TStyles>().As<vcl::IInterface>());
  vcl::TBitmap b;
  b.SetSize(30, 30);
  // The pixel at 15, 15 lies inside the corner's rectangle and takes the colour; the one at 5, 5
  // lies outside and keeps the new bitmap's white, so the fill stays within its bounds.
  qcl::TQCLScrollingStyleHook::PaintCorner(*b.Canvas(), vcl::TRect{10, 10, 27, 27});
  EXPECT_EQ(static_cast<vcl::TColor>(b.DrawPixels().Pixel(15, 15)), 0x00AA00);
  EXPECT_EQ(static_cast<vcl::TColor>(b.DrawPixels().Pixel(5, 5)), vcl::clWhite);
}

}  // namespace
