// The overlap painting on the headless window system: the executor's strips, fills and erasures on a
// container of known geometry, the overlapper's walk through real containers (refusal turning into
// removal), and the page control announcing, re-announcing and taking back its band.
#include <vector>

#include "QclTestSupport.h"
#include "components/QCLControls.h"
#include "components/QCLNamedColors.h"
#include "components/QCLOverlapControl.h"
#include "components/QCLPageControl.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using qcl::TQCLOverlapFill;
using qcl::TQCLOverlappedExecutor;
using vcl::HWND;
using vcl::TRect;

constexpr vcl::TColor Band = 0x00336699, Back = 0x00EEEEEE;

/// A container 200 x 100 at (100, 50) on the screen with the client area (20, 20, 180, 80); its
/// window is a real one so that its visibility counts.
class TFakeContainer : public qcl::IQCLOverlappedControlInfo {
 public:
  HWND handle = 0;
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  vcl::TPoint GetScreenOrigin() override { return {100, 50}; }
  TRect GetOverlapStrip(const TRect& ARect, qcl::TQCLOverlappingDirection ADirection) override {
    return qcl::OverlapStripOf(ARect, ADirection, 200, 100);
  }
  HWND GetHandle() override { return handle; }
  TRect GetClientArea() override { return {20, 20, 180, 80}; }
  vcl::TColor GetBackgroundColor() override { return Back; }
};

class OverlapTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    vcl::Application()->ProcessMessages();
  }
  /// A bordered panel 300 x 200 at (10, 10) holding a page control 200 x 100 at (0, 20) with one
  /// sheet and a band in Band, all shown.
  std::pair<TBorderPanel*, qcl::TQCLPageControl*> PagesOnABorderPanel() {
    auto* panel = new TBorderPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(10, 10, 300, 200);
    auto* pages = new qcl::TQCLPageControl(FForm);
    pages->SetParent(panel);
    pages->SetBounds(0, 20, 200, 100);
    pages->SetTabSpecialColor(Band);
    auto* sheet = new qcl::TQCLTabSheet(FForm);
    sheet->SetPageControl(pages);
    vcl::Application()->ProcessMessages();
    return {panel, pages};
  }
  struct TNestedPages {
    qcl::TQCLPageControl* outer;
    qcl::TQCLTabSheet* sheet;
    qcl::TQCLPageControl* inner;
    qcl::TQCLTabSheet* innerSheet;
  };
  /// A page control 400 x 300 at the form's top-left with one sheet, which holds another page
  /// control at AInnerBounds with one sheet, all shown.
  TNestedPages NestedPageControls(TRect AInnerBounds) {
    auto* outer = new qcl::TQCLPageControl(FForm);
    outer->SetParent(FForm);
    outer->SetBounds(0, 0, 400, 300);
    auto* sheet = new qcl::TQCLTabSheet(FForm);
    sheet->SetPageControl(outer);
    auto* inner = new qcl::TQCLPageControl(FForm);
    inner->SetParent(sheet);
    inner->SetBounds(AInnerBounds.Left, AInnerBounds.Top, AInnerBounds.Width(), AInnerBounds.Height());
    auto* innerSheet = new qcl::TQCLTabSheet(FForm);
    innerSheet->SetPageControl(inner);
    vcl::Application()->ProcessMessages();
    return {outer, sheet, inner, innerSheet};
  }
  /// The queued WM_QVREQUESTOVERLAP messages as (window, direction), taken out of the queue.
  static std::vector<std::pair<HWND, vcl::LPARAM>> TakeRequests() {
    std::vector<std::pair<HWND, vcl::LPARAM>> out;
    vcl::TMsg m;
    while (vcl::PeekMessage(m))
      if (m.message == qcl::WM_QVREQUESTOVERLAP) out.emplace_back(m.hwnd, m.lParam);
    return out;
  }
};

// ---- one-rectangle subtraction -----------------------------------------------------------------------

struct TSubtractCase {
  const char* name;
  TRect o, s, expected;
};

const TSubtractCase kSubtract[] = {
    {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 10, 10}},
    {"covers the lower part", {0, 0, 10, 10}, {0, 6, 10, 10}, {0, 0, 10, 6}},
    {"covers the upper part", {0, 0, 10, 10}, {0, 0, 10, 4}, {0, 4, 10, 10}},
    {"covers the right part", {0, 0, 10, 10}, {7, 0, 10, 10}, {0, 0, 7, 10}},
    {"covers the left part", {0, 0, 10, 10}, {-5, -5, 3, 20}, {3, 0, 10, 10}},
    // Inside on both axes: the top cut is made, then the bottom test sees the new bottom.
    {"a hole in the middle", {0, 0, 10, 10}, {3, 3, 6, 6}, {0, 0, 3, 3}},
    {"covers it whole", {2, 2, 8, 8}, {0, 0, 10, 10}, {2, 2, 8, 8}},
};

TEST(OverlapSubtract, CutsOncePerAxisInOrder) {
  for (const TSubtractCase& c : kSubtract)
    EXPECT_EQ(TQCLOverlappedExecutor::SubtractRect(c.o, c.s), c.expected) << c.name;
}

// ---- the executor --------------------------------------------------------------------------------

TEST_F(OverlapTest, ExecutorPaintsStripsOnceAndErasesTheOldOneSparingOthers) {
  TFakeContainer info;
  info.handle = FForm->Handle();
  TQCLOverlappedExecutor ex(&info);
  const HWND a = 7001, b = 7002;

  // A band at (110, 60)-(250, 80) on the screen: the strip from the left edge is (0, 10, 10, 30).
  TRect r{110, 60, 250, 80};
  ASSERT_TRUE(ex.AddOverlap(a, r, qcl::odLeft, Band));
  EXPECT_EQ(r, (TRect{100, 60, 110, 80})) << "the painted strip goes back in screen coordinates";
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{{0, 10, 10, 30}, Band}}));
  EXPECT_EQ(ex.StripOf(a, qcl::odLeft), (TRect{0, 10, 10, 30}));

  r = {110, 60, 250, 80};
  ASSERT_TRUE(ex.AddOverlap(a, r, qcl::odLeft, Band));
  EXPECT_EQ(ex.Fills().size(), 1u) << "the same strip again paints nothing";

  // Window b holds the lower half of a's strip; a moves: only the part b does not cover is erased.
  r = {110, 70, 250, 90};
  ASSERT_TRUE(ex.AddOverlap(b, r, qcl::odLeft, Band));
  ex.ClearFills();
  r = {112, 52, 250, 58};
  ASSERT_TRUE(ex.AddOverlap(a, r, qcl::odLeft, 0x0000FF));
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{{0, 10, 10, 20}, Back}, {{0, 2, 12, 8}, 0x0000FF}}));

  // The caches are per direction: a's strip toward the right is a separate one.
  r = {110, 60, 150, 70};
  ASSERT_TRUE(ex.AddOverlap(a, r, qcl::odRight, Band));
  EXPECT_EQ(ex.StripOf(a, qcl::odRight), (TRect{50, 10, 200, 20}));
  EXPECT_EQ(ex.StripOf(a, qcl::odLeft), (TRect{0, 2, 12, 8}));
}

TEST_F(OverlapTest, ExecutorRefusesStripsIntoTheClientAreaAndHiddenContainers) {
  TFakeContainer info;
  info.handle = FForm->Handle();
  TQCLOverlappedExecutor ex(&info);
  // The strip from the top edge down to y = 30 reaches the client area (which starts at 20).
  TRect r{130, 80, 160, 90};
  EXPECT_FALSE(ex.AddOverlap(7001, r, qcl::odTop, Band));
  EXPECT_EQ(r, (TRect{130, 80, 160, 90})) << "a refusal leaves the rectangle";
  EXPECT_TRUE(ex.Fills().empty());

  auto* hidden = new qcl::TQCLPanel(FForm);
  hidden->SetParent(FForm);
  hidden->SetVisible(false);
  info.handle = hidden->Handle();
  r = {110, 60, 250, 80};
  EXPECT_FALSE(ex.AddOverlap(7001, r, qcl::odLeft, Band));
  info.handle = 0;
  EXPECT_FALSE(ex.AddOverlap(7001, r, qcl::odLeft, Band)) << "no window at all";
  EXPECT_TRUE(ex.Fills().empty());
}

TEST_F(OverlapTest, RemovalErasesWhenShownAndRequestsPostToEveryWindow) {
  auto* p1 = new qcl::TQCLPanel(FForm);
  p1->SetParent(FForm);
  auto* p2 = new qcl::TQCLPanel(FForm);
  p2->SetParent(FForm);
  TFakeContainer info;
  info.handle = FForm->Handle();
  TQCLOverlappedExecutor ex(&info);
  TakeRequests();

  TRect r{110, 60, 250, 80};
  ASSERT_TRUE(ex.AddOverlap(p1->Handle(), r, qcl::odLeft, Band));
  r = {110, 60, 250, 80};
  ASSERT_TRUE(ex.AddOverlap(p2->Handle(), r, qcl::odLeft, Band));
  r = {110, 60, 150, 70};
  ASSERT_TRUE(ex.AddOverlap(p2->Handle(), r, qcl::odRight, Band));
  ex.ClearFills();

  ex.RemoveOverlapOf(p1->Handle(), qcl::odTop);
  EXPECT_TRUE(ex.Fills().empty()) << "nothing held toward the top";
  // Removal does not spare p2's equal strip: the whole strip takes the background.
  ex.RemoveOverlapOf(p1->Handle(), qcl::odLeft);
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{{0, 10, 10, 30}, Back}}));
  EXPECT_TRUE(ex.StripOf(p1->Handle(), qcl::odLeft).IsEmpty());

  ex.RequestOverlaps();
  EXPECT_EQ(TakeRequests(), (std::vector<std::pair<HWND, vcl::LPARAM>>{{p2->Handle(), qcl::odLeft},
                                                                       {p2->Handle(), qcl::odRight}}));
  EXPECT_TRUE(ex.StripOf(p2->Handle(), qcl::odLeft).IsEmpty()) << "the caches are dropped";
  ex.RequestOverlaps();
  EXPECT_TRUE(TakeRequests().empty());

  // A hidden container forgets the strip without painting.
  r = {110, 60, 250, 80};
  ASSERT_TRUE(ex.AddOverlap(p2->Handle(), r, qcl::odLeft, Band));
  ex.ClearFills();
  FForm->Hide();
  ex.RemoveOverlapOf(p2->Handle(), qcl::odLeft);
  EXPECT_TRUE(ex.Fills().empty());
  EXPECT_TRUE(ex.StripOf(p2->Handle(), qcl::odLeft).IsEmpty());
}

// ---- the overlapper through real containers ----------------------------------------------------------

TEST_F(OverlapTest, OverlapperPaintsEachBorderOutwardsAndRemovesFromTheFirstRefusal) {
  // form > outer (border, at 10,10) > inner (border, at 0,5) > pages (at 0,0 of inner's client)
  auto* outer = new TBorderPanel(FForm);
  outer->SetParent(FForm);
  outer->SetBounds(10, 10, 300, 200);
  auto* inner = new TBorderPanel(FForm);
  inner->SetParent(outer);
  inner->SetBounds(0, 5, 250, 150);
  inner->SetColor(0x00112233);
  auto* pages = new qcl::TQCLPageControl(FForm);
  pages->SetParent(inner);
  pages->SetBounds(0, 0, 200, 100);
  vcl::Application()->ProcessMessages();

  const vcl::TPoint o = pages->ClientToScreen({0, 0});
  const TRect band{o.X, o.Y, o.X + 200, o.Y + 45};
  qcl::TQCLOverlapper overlapper(pages->Handle(), band);
  overlapper.Overlap(pages, qcl::odLeft, Band);
  // The inner panel's border column left of the band, then the outer's left of that strip.
  EXPECT_EQ(inner->OverlappedExecutor().Fills(), (std::vector<TQCLOverlapFill>{{{0, 1, 1, 46}, Band}}));
  EXPECT_EQ(outer->OverlappedExecutor().Fills(), (std::vector<TQCLOverlapFill>{{{0, 7, 1, 52}, Band}}));

  // Hidden, the inner panel refuses: it and the outer one erase what they held, in their colours.
  inner->OverlappedExecutor().ClearFills();
  outer->OverlappedExecutor().ClearFills();
  inner->SetVisible(false);
  overlapper.Overlap(pages, qcl::odLeft, Band);
  EXPECT_TRUE(inner->OverlappedExecutor().Fills().empty()) << "a hidden container paints nothing";
  EXPECT_EQ(outer->OverlappedExecutor().Fills(),
            (std::vector<TQCLOverlapFill>{{{0, 7, 1, 52}, outer->GetBackgroundColor()}}));
  EXPECT_TRUE(outer->OverlappedExecutor().StripOf(pages->Handle(), qcl::odLeft).IsEmpty());
  EXPECT_TRUE(inner->OverlappedExecutor().StripOf(pages->Handle(), qcl::odLeft).IsEmpty());
}

TEST_F(OverlapTest, AContainerWithoutBorderRefusesAndTheWalkStopsAtNonContainers) {
  auto* plain = new qcl::TQCLPanel(FForm);
  plain->SetParent(FForm);
  plain->SetBounds(10, 10, 300, 200);
  auto* pages = new qcl::TQCLPageControl(FForm);
  pages->SetParent(plain);
  pages->SetBounds(3, 0, 200, 100);
  vcl::Application()->ProcessMessages();
  const vcl::TPoint o = pages->ClientToScreen({0, 0});
  qcl::TQCLOverlapper(pages->Handle(), {o.X, o.Y, o.X + 200, o.Y + 45}).Overlap(pages, qcl::odLeft, Band);
  EXPECT_TRUE(plain->OverlappedExecutor().Fills().empty()) << "the strip would lie in its client area";
  // The form is no container: nothing is asked of it, and a control without parent is left alone.
  auto* loose = new qcl::TQCLPageControl(FForm);
  qcl::TQCLOverlapper(0, {}).Overlap(loose, qcl::odLeft, Band);
  qcl::TQCLOverlapper(0, {}).RemoveOverlap(nullptr, qcl::odLeft);
}

// ---- the page control as overlapper and as container ---------------------------------------------

TEST_F(OverlapTest, PageControlAnswersRequestsAndTakesItsStripsBackWithItsWindow) {
  auto [panel, pages] = PagesOnABorderPanel();
  qcl::TQCLOverlappedExecutor& ex = panel->OverlappedExecutor();
  ex.ClearFills();

  // The panel's repaint asks for the band: nothing held yet, so nothing is asked.
  panel->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(ex.Fills().empty());

  const HWND h = pages->Handle();
  vcl::PostMessage(h, qcl::WM_QVREQUESTOVERLAP, 0, qcl::odLeft);
  vcl::PostMessage(h, qcl::WM_QVREQUESTOVERLAP, 0, qcl::odRight);
  vcl::Application()->ProcessMessages();
  // The band: the client area 45 deep at the top (one row). Left: border column; right: from the
  // page control's right edge (201 in the panel's window) to the panel's right edge.
  const TRect left{0, 21, 1, 66};
  EXPECT_EQ(ex.StripOf(h, qcl::odLeft), left);
  EXPECT_TRUE(ex.StripOf(h, qcl::odRight).IsEmpty()) << "that strip reaches the panel's client area";
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{left, Band}}));

  // The panel repaints: the band is asked for again and painted afresh.
  ex.ClearFills();
  panel->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{left, Band}}));

  // The page control's window goes: its strip is erased in the panel's colour.
  ex.ClearFills();
  pages->SetParent(nullptr);
  EXPECT_EQ(ex.Fills(), (std::vector<TQCLOverlapFill>{{left, panel->GetBackgroundColor()}}));
  EXPECT_TRUE(ex.StripOf(h, qcl::odLeft).IsEmpty());
  pages->Free();
}

TEST_F(OverlapTest, TheBandsColourReachesOverThePanelsBorderOnScreenAndGoesWithThePageControl) {
  auto [panel, pages] = PagesOnABorderPanel();
  // The panel's one-pixel border, in its client coordinates: column -1.
  const vcl::TColorRef border = FWs.PixelAt(panel->Handle(), {-1, 40});
  ASSERT_NE(border, vcl::TColorRef{Band});

  vcl::PostMessage(pages->Handle(), qcl::WM_QVREQUESTOVERLAP, 0, qcl::odLeft);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), vcl::TColorRef{Band}) << "beside the band";
  EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 100}), border) << "below the band the border stays";

  // The panel repaints whole: the strip is there again.
  panel->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), vcl::TColorRef{Band});

  // The page control's window goes: the border shows again.
  pages->SetParent(nullptr);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), border);
  pages->Free();
}

// A page control holding another (tabs on the left) in its sheet paints the inner band's strip in
// its own margin above the sheet (inside its client area, which it paints itself), keeps it over a
// repaint and loses it with the inner page control.
TEST_F(OverlapTest, TheInnerBandsColourReachesOverTheOuterPageControlsMarginOnScreen) {
  auto [outer, sheet, inner, innerSheet] = NestedPageControls({20, 0, 220, 100});
  inner->SetTabPosition(qvcl::tpLeft);
  inner->SetTabSpecialColor(Band);
  vcl::Application()->ProcessMessages();

  vcl::PostMessage(inner->Handle(), qcl::WM_QVREQUESTOVERLAP, 0, qcl::odTop);
  vcl::Application()->ProcessMessages();
  const TRect strip = outer->OverlappedExecutor().StripOf(inner->Handle(), qcl::odTop);
  ASSERT_FALSE(strip.IsEmpty()) << "the outer page control holds the strip beside its sheet";
  // Just above the sheet: in the strip, and beyond its right end.
  const TRect client = vcl::GetClientInWindow(outer->Handle());
  const vcl::TPoint beside{(strip.Left + strip.Right) / 2 - client.Left, strip.Bottom - 2 - client.Top};
  const vcl::TPoint aside{strip.Right + 10 - client.Left, beside.Y};
  const vcl::TColorRef margin = FWs.PixelAt(outer->Handle(), aside);
  ASSERT_NE(margin, vcl::TColorRef{Band});
  EXPECT_EQ(FWs.PixelAt(outer->Handle(), beside), vcl::TColorRef{Band}) << "beside the inner band";

  // The outer page control repaints whole: the strip is there again.
  outer->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(outer->Handle(), beside), vcl::TColorRef{Band});
  EXPECT_EQ(FWs.PixelAt(outer->Handle(), aside), margin) << "beyond the band the margin stays";

  // The inner page control's window goes: the margin shows again.
  inner->SetParent(nullptr);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(outer->Handle(), beside), margin);
  inner->Free();
}

TEST_F(OverlapTest, PageControlAndSheetGeometryAndColours) {
  auto [outer, sheet, nested, inner] = NestedPageControls({0, 0, 200, 150});

  // Colours: the special colour wins, then nesting gives the blank colour.
  EXPECT_EQ(outer->GetBackgroundColor(), qcl::QCLNamedColors::Get(u"acl_UnfocusedControlHighlightLight"));
  EXPECT_EQ(nested->GetBackgroundColor(), qcl::QCLNamedColors::Get(u"acl_BlankColor"));
  nested->SetTabSpecialColor(Band);
  EXPECT_EQ(nested->GetBackgroundColor(), Band);
  nested->SetTabSpecialColor(0);
  EXPECT_EQ(nested->OverlapColor(), qcl::QCLNamedColors::Get(u"acl_UnfocusedControlHighlightLight"))
      << "0 counts as not set";
  EXPECT_EQ(sheet->GetBackgroundColor(), qcl::QCLNamedColors::Get(u"acl_BlankColor"));

  // Strips are kept off the tab strip, TabHeight deep, on each tab side.
  outer->SetTabHeight(30);
  const vcl::Integer th = outer->TabHeight();
  ASSERT_EQ(th, 30);
  struct TRow {
    qvcl::TTabPosition pos;
    qcl::TQCLOverlappingDirection dir;
    TRect expected;
  };
  const TRow rows[] = {
      {qvcl::tpTop, qcl::odTop, {50, th, 100, 5}},  // (50, 0, 100, 5) raised: empty
      {qvcl::tpTop, qcl::odLeft, {0, th, 50, 60}},
      {qvcl::tpBottom, qcl::odBottom, {50, 60, 100, 300 - th}},
      {qvcl::tpLeft, qcl::odLeft, {th, 5, 50, 60}},
      {qvcl::tpRight, qcl::odRight, {100, 5, 400 - th, 60}},
  };
  for (const TRow& row : rows) {
    outer->SetTabPosition(row.pos);
    EXPECT_EQ(outer->GetOverlapStrip({50, 5, 100, 60}, row.dir), row.expected) << row.pos << " " << row.dir;
  }
  outer->SetTabPosition(qvcl::tpTop);
  EXPECT_EQ(sheet->GetOverlapStrip({50, 5, 100, 60}, qcl::odRight), (TRect{100, 5, sheet->Width(), 60}));

  // Client area: a top-level page control's own, 4 in on three sides and 45 below the top; a nested
  // one's comes from its active page.
  const TRect own = qcl::ClientAreaInWindow(outer);
  EXPECT_EQ(outer->GetClientArea(), (TRect{own.Left + 4, own.Top + 45, own.Right - 4, own.Bottom - 4}));
  TRect page = inner->ClientRect();
  const vcl::TPoint po = inner->ClientOrigin(), no = qcl::ScreenOriginOf(nested);
  page.Offset(po.X - no.X, po.Y - no.Y);
  EXPECT_EQ(nested->GetClientArea(), (TRect{page.Left + 4, page.Top + 45, page.Right - 4, page.Bottom - 4}));

  // The band on the screen, one row of tabs, for each tab side.
  outer->SetTabPosition(qvcl::tpLeft);
  const TRect c = outer->ClientRect();
  const vcl::TPoint tl = outer->ClientToScreen({c.Left, c.Top}), br = outer->ClientToScreen({c.Right, c.Bottom});
  EXPECT_EQ(outer->ScreenTabsRect(), (TRect{tl.X, tl.Y, outer->ClientToScreen({45, 0}).X, br.Y}));

  // Every container answers both interfaces.
  void* obj = nullptr;
  EXPECT_EQ(outer->QueryInterface(qcl::IQCLOverlappedControl::IID, &obj), vcl::S_OK);
  EXPECT_EQ(sheet->QueryInterface(qcl::IQCLOverlappedControlInfo::IID, &obj), vcl::S_OK);
}

// The page control moves to another container, or is hidden: the border of the panel it left
// shows again, and stays so over the panel's repaint.
TEST_F(OverlapTest, ThePanelsBorderComesBackWhenThePageControlMovesAwayOrHides) {
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "moved");
    auto [panel, pages] = PagesOnABorderPanel();
    const vcl::TColorRef border = FWs.PixelAt(panel->Handle(), {-1, 40});
    vcl::PostMessage(pages->Handle(), qcl::WM_QVREQUESTOVERLAP, 0, qcl::odLeft);
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), vcl::TColorRef{Band});
    if (hide) {
      pages->SetVisible(false);
    } else {
      auto* other = new TBorderPanel(FForm);
      other->SetParent(FForm);
      other->SetBounds(10, 220, 300, 150);
      pages->SetParent(other);
    }
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), border);
    panel->Invalidate();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.PixelAt(panel->Handle(), {-1, 40}), border) << "after the panel's repaint";
    pages->Free();
    panel->Free();
  }
}

}  // namespace
