// The page control's style hook under a custom style on the headless window system: the element
// states, the marker's length, the background's colours and bands painted onto a bitmap, the marker
// and highlight of the selected tab, and the band announced to a bordered container.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "QclTestSupport.h"
#include "components/QCLControls.h"
#include "components/QCLPageControlStyleHook.h"

namespace {

using namespace qcltest;
using qcl::TQCLPageControlStyleHook;
using vcl::Integer;
using vcl::TRect;

constexpr vcl::TColor Light = 0x00E0C0A0, Blank = 0x00FAFAFA, Marker = 0x000000C0, FocusDark = 0x00404040,
                      FocusLight = 0x00B0B0B0, Normal = 0x00123456, Special = 0x00336699;

/// A hook with a custom style in force and a colour of its own for each name.
class THook : public TQCLPageControlStyleHook {
  VCL_CLASS(THook, TQCLPageControlStyleHook)
 public:
  using TQCLPageControlStyleHook::TQCLPageControlStyleHook;

 protected:
  bool StyleActive() const override { return true; }
  vcl::TColor NamedColor(const vcl::String& AName) const override {
    if (AName == u"acl_UnfocusedControlHighlightLight") return Light;
    if (AName == u"acl_BlankColor") return Blank;
    if (AName == u"acl_PageControlMarker") return Marker;
    if (AName == u"acl_PageControlFocusDark") return FocusDark;
    if (AName == u"acl_PageControlFocusLight") return FocusLight;
    if (AName == u"acl_TabControlFontColorNormal") return Normal;
    return vcl::clFuchsia;
  }
};

class PageStyleHookTest : public QclFormFixture {
 protected:
  qcl::TQCLPageControl* MakePages(vcl::TWinControl* AParent, TRect ABounds, int ASheets = 2) {
    auto* pages = new qcl::TQCLPageControl(FForm);
    pages->SetParent(AParent);
    pages->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    for (int i = 0; i < ASheets; ++i) {
      auto* s = new qcl::TQCLTabSheet(FForm);
      s->SetPageControl(pages);
      s->SetCaption(i == 0 ? u"&General" : u"Advanced");
    }
    pages->SetActivePageIndex(0);
    return pages;
  }
  /// The hook's background on a bitmap of the control's size.
  vcl::TPixelBuffer Background(TQCLPageControlStyleHook& AHook) {
    vcl::TPixelBuffer image;
    image.Resize(AHook.Control()->Width(), AHook.Control()->Height());
    std::unique_ptr<vcl::IPaintDevice> device = FWs.NewImageDevice(image);
    vcl::TCanvas canvas;
    canvas.SetDevice(device.get());
    AHook.PaintBackground(canvas);
    return image;
  }
};

TEST(PageStyleHookRules, ElementStateByPositionAndState) {
  struct TRow {
    qvcl::TTabPosition pos;
    qcl::TQCLThemedTab focusedSelected, selected, hot, normal;
  };
  const TRow rows[] = {
      {qvcl::tpTop, qcl::ttTabItemHot, qcl::ttTabItemSelected, qcl::ttTabItemHot, qcl::ttTabItemFocused},
      {qvcl::tpBottom, qcl::ttTabItemBothEdgeHot, qcl::ttTabItemBothEdgeSelected, qcl::ttTabItemBothEdgeHot,
       qcl::ttTabItemBothEdgeFocused},
      {qvcl::tpLeft, qcl::ttTabItemLeftEdgeHot, qcl::ttTabItemLeftEdgeSelected, qcl::ttTabItemLeftEdgeHot,
       qcl::ttTabItemLeftEdgeFocused},
      {qvcl::tpRight, qcl::ttTabItemRightEdgeHot, qcl::ttTabItemRightEdgeSelected, qcl::ttTabItemRightEdgeHot,
       qcl::ttTabItemRightEdgeFocused},
  };
  for (const TRow& r : rows) {
    EXPECT_EQ(TQCLPageControlStyleHook::TabElement(r.pos, true, true, false), r.focusedSelected) << r.pos;
    EXPECT_EQ(TQCLPageControlStyleHook::TabElement(r.pos, true, false, true), r.selected) << r.pos;
    EXPECT_EQ(TQCLPageControlStyleHook::TabElement(r.pos, false, true, true), r.hot) << r.pos;
    EXPECT_EQ(TQCLPageControlStyleHook::TabElement(r.pos, false, true, false), r.normal) << r.pos;
  }
}

TEST(PageStyleHookRules, MarkerReachesBeyondTheCaptionButNeverBeyondTheTab) {
  EXPECT_EQ(TQCLPageControlStyleHook::MarkerLength(100, 20, 300), 120);
  EXPECT_EQ(TQCLPageControlStyleHook::MarkerLength(37, 20, 300), 44) << "44.4 rounds down";
  EXPECT_EQ(TQCLPageControlStyleHook::MarkerLength(100, 20, 90), 90);
  EXPECT_EQ(TQCLPageControlStyleHook::MarkerLength(100, 0, 300), 100);
}

TEST_F(PageStyleHookTest, BackgroundColoursForTopLevelNestedHiddenAndSpecial) {
  auto* top = MakePages(FForm, {0, 0, 300, 200});
  vcl::Application()->ProcessMessages();
  THook hook(top);
  EXPECT_EQ(hook.TabStripRect(), (TRect{0, 0, 300, 45}));
  EXPECT_EQ(hook.PageRect(), (TRect{0, 45, 300, 200}));
  // The ends of the join band: 4 pixels plus the active sheet's margins (6 on a top-level control).
  EXPECT_EQ(hook.JoinBand(), (TRect{10, 45, 290, 51}));
  {
    const vcl::TPixelBuffer img = Background(hook);
    EXPECT_EQ(img.Pixel(150, 20), vcl::ColorToRGB(Light)) << "top level: strip in the page colour";
    EXPECT_EQ(img.Pixel(150, 47), vcl::ColorToRGB(Blank)) << "the join band";
    EXPECT_EQ(img.Pixel(2, 47), vcl::ColorToRGB(Light)) << "the join band keeps off the ends";
    EXPECT_EQ(img.Pixel(150, 120), vcl::ColorToRGB(Light));
  }
  // Special colour: everything in it but the join band.
  top->SetTabSpecialColor(Special);
  {
    const vcl::TPixelBuffer img = Background(hook);
    EXPECT_EQ(img.Pixel(150, 20), vcl::ColorToRGB(Special));
    EXPECT_EQ(img.Pixel(150, 120), vcl::ColorToRGB(Special));
    EXPECT_EQ(img.Pixel(150, 48), vcl::ColorToRGB(Blank));
  }
  top->SetTabSpecialColor(0);
  // Hidden active tab: the page colour is blank, the strip not painted.
  auto* second = static_cast<qcl::TQCLTabSheet*>(top->Pages(1));
  second->SetTabVisible(false);
  top->SetActivePage(second);
  ASSERT_TRUE(top->HiddenActiveTab());
  {
    const vcl::TPixelBuffer img = Background(hook);
    EXPECT_EQ(img.Pixel(150, 20), vcl::ColorToRGB(Blank));
    EXPECT_EQ(img.Pixel(150, 120), vcl::ColorToRGB(Blank));
  }
  second->SetTabVisible(true);
  top->SetActivePageIndex(0);

  // Nested: the strip in the strip colour, the rest blank; forced borders from 2 x TH down.
  auto* nested = MakePages(top->ActivePage(), {0, 0, 250, 150});
  nested->SetForcedBorderLeft(true);
  nested->SetForcedBorderBottom(true);
  vcl::Application()->ProcessMessages();
  THook inner(nested);
  const vcl::TPixelBuffer img = Background(inner);
  EXPECT_EQ(img.Pixel(100, 20), vcl::ColorToRGB(Light));
  EXPECT_EQ(img.Pixel(100, 48), vcl::ColorToRGB(Blank)) << "no join band: the page colour";
  EXPECT_EQ(img.Pixel(100, 120), vcl::ColorToRGB(Blank));
  EXPECT_EQ(img.Pixel(1, 100), vcl::ColorToRGB(Light)) << "forced left border";
  EXPECT_EQ(img.Pixel(1, 80), vcl::ColorToRGB(Blank)) << "it starts 2 x TH below the top";
  EXPECT_EQ(img.Pixel(100, 148), vcl::ColorToRGB(Light)) << "forced bottom border";
  EXPECT_EQ(img.Pixel(100, 140), vcl::ColorToRGB(Blank));
}

TEST_F(PageStyleHookTest, SelectedTabCarriesTheMarkerAndTheHighlightOnlyWithFocus) {
  auto* pages = MakePages(FForm, {10, 10, 400, 300});
  pages->SetStyledTabTextTopOffset(41);  // the caption in the tab's lowest 4 pixels, below the marker
  THook hook(pages);
  pages->Invalidate();
  vcl::Application()->ProcessMessages();
  const vcl::HWND h = pages->Handle();
  const TRect tab = pages->TabRect(0);
  // The marker: three lines from 10 pixels above the tab's bottom, centred under the caption.
  const Integer midX = (tab.Left + tab.Right + 2) / 2;
  for (Integer k = 10; k < 13; ++k) EXPECT_EQ(FWs.PixelAt(h, {midX, tab.Bottom - k}), vcl::ColorToRGB(Marker)) << k;
  EXPECT_NE(FWs.PixelAt(h, {midX, tab.Bottom - 13}), vcl::ColorToRGB(Marker));
  EXPECT_NE(FWs.PixelAt(h, {midX, tab.Bottom - 14}), vcl::ColorToRGB(FocusDark)) << "no highlight without focus";
  // The other tab has no marker.
  const TRect other = pages->TabRect(1);
  EXPECT_NE(FWs.PixelAt(h, {(other.Left + other.Right) / 2, other.Bottom - 10}), vcl::ColorToRGB(Marker));

  pages->SetFocus();
  pages->Invalidate();
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(pages->Focused());
  EXPECT_EQ(FWs.PixelAt(h, {midX, tab.Bottom - 14}), vcl::ColorToRGB(FocusDark)) << "the rounded highlight";
  EXPECT_EQ(FWs.PixelAt(h, {midX, tab.Bottom - 10}), vcl::ColorToRGB(Marker)) << "the marker lies over it";
}

TEST_F(PageStyleHookTest, PaintingAnnouncesTheBandToTheContainersUnlessTheActiveTabIsHidden) {
  auto* panel = new TBorderPanel(FForm);
  panel->SetParent(FForm);
  panel->SetBounds(10, 10, 300, 250);
  auto* pages = MakePages(panel, {0, 0, 298, 200});
  THook hook(pages);
  vcl::Application()->ProcessMessages();
  qcl::TQCLOverlappedExecutor& ex = panel->OverlappedExecutor();
  const vcl::HWND h = pages->Handle();
  // The band's left strip is the panel's border column beside it; the right one reaches the
  // panel's right border only when the page control fills the client width.
  EXPECT_EQ(ex.StripOf(h, qcl::odLeft), (TRect{0, 1, 1, 46}));
  EXPECT_EQ(ex.StripOf(h, qcl::odRight), (TRect{299, 1, 300, 46}));
  EXPECT_EQ(ex.Fills().front().Color, Light);


  // A page control whose active tab is hidden announces nothing.
  auto* panel2 = new TBorderPanel(FForm);
  panel2->SetParent(FForm);
  panel2->SetBounds(10, 270, 300, 120);
  auto* hidden = MakePages(panel2, {0, 0, 298, 100});
  auto* sheet = static_cast<qcl::TQCLTabSheet*>(hidden->Pages(1));
  sheet->SetTabVisible(false);
  hidden->SetActivePage(sheet);
  THook hook2(hidden);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(panel2->OverlappedExecutor().StripOf(hidden->Handle(), qcl::odLeft).IsEmpty());
  EXPECT_TRUE(panel2->OverlappedExecutor().Fills().empty());
}

// Under the style the hook paints the page control, and after it the strips that an inner page
// control's band holds in the outer one's margin.
TEST_F(PageStyleHookTest, TheHookPaintsTheStripsOfAnInnerBandInItsMargin) {
  auto* outer = MakePages(FForm, {0, 0, 400, 300}, 1);
  THook hook(outer);
  auto* inner = MakePages(outer->Pages(0), {20, 0, 200, 100}, 1);
  inner->SetTabPosition(qvcl::tpLeft);
  inner->SetTabSpecialColor(Special);
  vcl::Application()->ProcessMessages();
  vcl::PostMessage(inner->Handle(), qcl::WM_QVREQUESTOVERLAP, 0, qcl::odTop);
  vcl::Application()->ProcessMessages();
  const TRect strip = outer->OverlappedExecutor().StripOf(inner->Handle(), qcl::odTop);
  ASSERT_FALSE(strip.IsEmpty());
  outer->Invalidate();
  vcl::Application()->ProcessMessages();
  const TRect client = vcl::GetClientInWindow(outer->Handle());
  const vcl::Integer y = strip.Bottom - 2 - client.Top;
  EXPECT_EQ(FWs.PixelAt(outer->Handle(), {(strip.Left + strip.Right) / 2 - client.Left, y}), vcl::ColorToRGB(Special));
  EXPECT_NE(FWs.PixelAt(outer->Handle(), {strip.Right + 10 - client.Left, y}), vcl::ColorToRGB(Special));
}

TEST_F(PageStyleHookTest, WithoutACustomStyleTheControlPaintsItself) {
  auto* pages = MakePages(FForm, {0, 0, 300, 200});
  vcl::Application()->ProcessMessages();
  const vcl::TColorRef before = FWs.PixelAt(pages->Handle(), {150, 5});
  {
    TQCLPageControlStyleHook hook(pages);  // the real switch: no custom style in force
    pages->Invalidate();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.PixelAt(pages->Handle(), {150, 5}), before);
  }
  auto* panel = new qcl::TQCLPanel(FForm);  // another control is left to its own painting
  panel->SetParent(FForm);
  THook other(panel);
  EXPECT_EQ(other.Pages(), nullptr);
  EXPECT_EQ(other.Images(), nullptr);
}

// Under the platform's own style the registered hook paints the page control on screen: the
// selected tab carries the marker in the style's marker colour on the page side of the tab, for
// tabs on every side.
TEST_F(PageStyleHookTest, UnderThePlatformsStyleTheSelectedTabShowsTheMarkerOnItsPageSide) {
  TScopedPlatformStyle look;
  const vcl::TColorRef marker = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_PageControlMarker"));
  struct TRow {
    qvcl::TTabPosition pos;
    // The point AAlong pixels along the k-th line from the page side of tab rectangle R (the
    // rectangle as the hook adjusts it for the side).
    vcl::TPoint (*at)(const TRect& R, Integer ALine, Integer AAlong);
    bool horizontal;
  };
  const TRow rows[] = {
      {qvcl::tpTop, [](const TRect& R, Integer ALine, Integer AAlong) { return vcl::TPoint{R.Left + AAlong, R.Bottom - ALine}; }, true},
      {qvcl::tpBottom, [](const TRect& R, Integer ALine, Integer AAlong) { return vcl::TPoint{R.Left + AAlong, R.Top + 1 + ALine}; }, true},
      {qvcl::tpLeft, [](const TRect& R, Integer ALine, Integer AAlong) { return vcl::TPoint{R.Right - ALine, R.Top + 2 + AAlong}; }, false},
      {qvcl::tpRight, [](const TRect& R, Integer ALine, Integer AAlong) { return vcl::TPoint{R.Left - 2 + ALine, R.Top + 2 + AAlong}; }, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.pos));
    auto* pages = MakePages(FForm, {10, 10, 400, 300});
    pages->SetTabPosition(row.pos);
    pages->SetStyledTabTextTopOffset(41);  // captions of top and bottom tabs off the marker's lines
    pages->Invalidate();
    vcl::Application()->ProcessMessages();
    const vcl::HWND h = pages->Handle();
    // The marker's pixels on line k of tab AIndex.
    const auto count = [&](Integer AIndex, Integer ALine) {
      const TRect tab = pages->TabRect(AIndex);
      const Integer length = row.horizontal ? tab.Width() : tab.Height();
      Integer n = 0;
      for (Integer t = 0; t < length; ++t) n += FWs.PixelAt(h, row.at(tab, ALine, t)) == marker ? 1 : 0;
      return n;
    };
    for (Integer k = 10; k < 13; ++k) EXPECT_GT(count(0, k), 10) << "line " << k;
    EXPECT_EQ(count(0, 14), 0);
    EXPECT_EQ(count(1, 10), 0) << "only the selected tab";
    pages->Free();
  }
}

// Under the platform's style a row of tabs wider than the page control shows its scroll arrows, as
// the system look does: the one that cannot scroll greyed, and a click on the other scrolls the row.
TEST_F(PageStyleHookTest, UnderThePlatformsStyleAnOverflowingRowShowsItsScrollArrows) {
  TScopedPlatformStyle look;
  auto* pages = MakePages(FForm, {10, 10, 400, 200}, 12);
  for (Integer i = 0; i < 12; ++i) pages->Pages(i)->SetCaption(u"Dlouhý popis záložky " + vcl::IntToStr(i));
  vcl::Application()->ProcessMessages();
  const TRect arrows = pages->ScrollArrowsRect();
  ASSERT_FALSE(arrows.IsEmpty()) << "the tabs overflow";
  ASSERT_NE(vcl::TStyleManager::HookOf(pages), nullptr);
  const vcl::TColorRef text = vcl::ColorToRGB(vcl::clBtnText), shadow = vcl::ColorToRGB(vcl::clBtnShadow);
  // The ink of the glyph inside the frame of the back (false) or forward (true) button.
  const auto glyph = [&](bool AForward) {
    const Integer half = arrows.Width() / 2, left = AForward ? arrows.Left + half : arrows.Left;
    bool inText = false, inShadow = false;
    for (Integer y = arrows.Top + 2; y < arrows.Bottom - 2; ++y)
      for (Integer x = left + 2; x < left + half - 2; ++x) {
        const vcl::TColorRef c = FWs.PixelAt(pages->Handle(), {x, y});
        inText = inText || c == text;
        inShadow = inShadow || c == shadow;
      }
    return inText && !inShadow ? text : inShadow && !inText ? shadow : 1u;
  };
  EXPECT_EQ(glyph(false), shadow) << "at the row's start the back arrow is greyed";
  EXPECT_EQ(glyph(true), text);
  FWs.Click(pages->Handle(), {arrows.Right - arrows.Width() / 4, (arrows.Top + arrows.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->FirstVisibleTab(), 1);
  EXPECT_EQ(glyph(false), text);
  pages->Free();
}

// The styled tab metrics at the ends of the integer range are kept within what a tab can be: the
// page control still lays out and paints its tabs on every side, focused, with the marker and the
// highlight, and each metric reads back at its bound.
TEST_F(PageStyleHookTest, StyledTabMetricsAtTheIntegerLimitsAreKeptInBoundsAndTheTabsStillPaint) {
  TScopedPlatformStyle look;
  using TSetter = void (qcl::TQCLPageControl::*)(Integer) noexcept;
  using TGetter = Integer (qcl::TQCLPageControl::*)() const noexcept;
  struct TMetric {
    const char* name;
    TSetter set;
    TGetter get;
    Integer low, high;  // the bounds it is kept within
  };
  constexpr Integer Most = 32767;
  const TMetric metrics[] = {
      {"UnderlineThickness", &qcl::TQCLPageControl::SetStyledTabUnderlineThickness,
       &qcl::TQCLPageControl::StyledTabUnderlineThickness, 0, Most},
      {"UnderlineToClientOffset", &qcl::TQCLPageControl::SetStyledTabUnderlineToClientOffset,
       &qcl::TQCLPageControl::StyledTabUnderlineToClientOffset, -Most, Most},
      {"HighlightTopOffset", &qcl::TQCLPageControl::SetStyledTabHighlightTopOffset,
       &qcl::TQCLPageControl::StyledTabHighlightTopOffset, -Most, Most},
      {"TextTopOffset", &qcl::TQCLPageControl::SetStyledTabTextTopOffset,
       &qcl::TQCLPageControl::StyledTabTextTopOffset, -Most, Most},
      {"FontSize", &qcl::TQCLPageControl::SetStyledTabFontSize, &qcl::TQCLPageControl::StyledTabFontSize,
       -qcl::TQCLPageControl::kMaxStyledTabFontSize, qcl::TQCLPageControl::kMaxStyledTabFontSize},
      {"UnderlineOverLapPct", &qcl::TQCLPageControl::SetStyledTabUnderlineOverLapPct,
       &qcl::TQCLPageControl::StyledTabUnderlineOverLapPct, -Most, Most},
      {"Height", &qcl::TQCLPageControl::SetStyledTabHeight, &qcl::TQCLPageControl::StyledTabHeight, 0, Most},
      {"Padding", &qcl::TQCLPageControl::SetStyledTabPadding, &qcl::TQCLPageControl::StyledTabPadding, 0, Most},
  };
  for (const qvcl::TTabPosition pos : {qvcl::tpTop, qvcl::tpBottom, qvcl::tpLeft, qvcl::tpRight}) {
    for (const TMetric& m : metrics) {
      for (const Integer value : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(std::string(m.name) + " " + std::to_string(value) + " side " + std::to_string(pos));
        auto* pages = MakePages(FForm, {10, 10, 400, 300});
        pages->SetTabPosition(pos);
        (pages->*m.set)(value);
        EXPECT_EQ((pages->*m.get)(), value > 0 ? m.high : m.low);
        pages->SetFocus();
        pages->Invalidate();
        vcl::Application()->ProcessMessages();
        EXPECT_EQ(pages->ActivePageIndex(), 0);
        pages->Free();
      }
    }
  }
}

// Side tabs turn their captions (the unselected tab's text stands taller than wide in its tab), and
// a tab shows its page's image from the page control's list, none for an index past the list.
TEST_F(PageStyleHookTest, SideTabsTurnTheirCaptionsAndTabsShowTheirPagesImages) {
  TScopedPlatformStyle look;
  const vcl::TColorRef normal = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_TabControlFontColorNormal"));
  // The box of the pixels in AColor inside ARect of AWindow.
  const auto box = [&](vcl::HWND AWindow, const TRect& ARect, vcl::TColorRef AColor) {
    TRect found{ARect.Right, ARect.Bottom, ARect.Left, ARect.Top};
    for (Integer y = ARect.Top; y < ARect.Bottom; ++y)
      for (Integer x = ARect.Left; x < ARect.Right; ++x)
        if (FWs.PixelAt(AWindow, {x, y}) == AColor) found = {std::min(found.Left, x), std::min(found.Top, y),
                                                          std::max(found.Right, x + 1), std::max(found.Bottom, y + 1)};
    return found;
  };
  for (qvcl::TTabPosition pos : {qvcl::tpLeft, qvcl::tpRight}) {
    SCOPED_TRACE(static_cast<int>(pos));
    auto* pages = MakePages(FForm, {10, 10, 400, 300});
    pages->SetTabPosition(pos);
    pages->Invalidate();
    vcl::Application()->ProcessMessages();
    const TRect text = box(pages->Handle(), pages->TabRect(1), normal);
    ASSERT_FALSE(text.IsEmpty()) << "the caption is painted";
    EXPECT_GT(text.Height(), 2 * text.Width()) << "turned";
    pages->Free();
  }

  vcl::TImageList images(nullptr);
  images.SetSize(16, 16);
  vcl::TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(vcl::clRed);
  red.Canvas()->FillRect(TRect{0, 0, 16, 16});
  images.Add(&red, nullptr);
  auto* pages = MakePages(FForm, {10, 10, 400, 300});
  pages->SetImages(&images);
  pages->Pages(0)->SetImageIndex(0);
  pages->Pages(1)->SetImageIndex(7);  // past the list: no image
  pages->Invalidate();
  vcl::Application()->ProcessMessages();
  const TRect first = pages->TabRect(0);
  const TRect image = box(pages->Handle(), first, vcl::ColorToRGB(vcl::clRed));
  EXPECT_EQ(image.Width(), 16);
  EXPECT_EQ(image.Height(), 16);
  EXPECT_EQ(image.Left, first.Left + 3) << "3 pixels from the tab's start";
  EXPECT_TRUE(box(pages->Handle(), pages->TabRect(1), vcl::ColorToRGB(vcl::clRed)).IsEmpty());
  pages->SetImages(nullptr);
}

// A side tab longer than the page control is high (side tabs do not scroll) shows its caption on the
// part inside the control, its start kept and its end given up to an ellipsis: the turned text keeps
// clear of the control's ends instead of running off both of them.
TEST_F(PageStyleHookTest, ASideTabLongerThanTheControlKeepsItsCaptionInsideTheControl) {
  TScopedPlatformStyle look;
  const vcl::TColorRef normal = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_TabControlFontColorNormal"));
  for (qvcl::TTabPosition pos : {qvcl::tpLeft, qvcl::tpRight}) {
    SCOPED_TRACE(static_cast<int>(pos));
    auto* pages = MakePages(FForm, {10, 10, 300, 160});
    pages->Pages(0)->SetCaption(u"Velmi dlouhý popis záložky s nastavením exportu do účetnictví");
    pages->SetTabPosition(pos);
    pages->SetActivePageIndex(1);
    pages->Invalidate();
    vcl::Application()->ProcessMessages();
    const TRect tab = pages->TabRect(0);
    ASSERT_GT(tab.Bottom, pages->Height()) << "the tab reaches past the control";
    // The rows of the caption's ink in the tab.
    Integer top = pages->Height(), bottom = -1;
    for (Integer y = 0; y < pages->Height(); ++y)
      for (Integer x = std::max<Integer>(tab.Left, 0); x < std::min<Integer>(tab.Right, pages->Width()); ++x)
        if (FWs.PixelAt(pages->Handle(), {x, y}) == normal) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0) << "the caption is painted";
    EXPECT_GT(top, tab.Top) << "clear of the tab's start";
    EXPECT_LT(bottom, pages->Height() - 2) << "clear of the control's end";
    EXPECT_GT(bottom - top, pages->Height() / 2) << "as long as the room allows";
    pages->Free();
  }
}


// A top or bottom tab longer than the control (or its row's room before the scroll arrows) shows
// its caption's start and an ellipsis inside the part of the tab the user sees, selected or not.
TEST_F(PageStyleHookTest, ATopOrBottomTabLongerThanTheControlKeepsItsCaptionInsideTheRow) {
  TScopedPlatformStyle look;
  const vcl::TColorRef normal = vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_TabControlFontColorNormal"));
  for (qvcl::TTabPosition pos : {qvcl::tpTop, qvcl::tpBottom}) {
    for (const Integer selected : {0, 1}) {
      SCOPED_TRACE(static_cast<int>(pos) * 10 + selected);
      auto* pages = MakePages(FForm, {10, 10, 300, 160});
      pages->Pages(1)->SetCaption(u"Velmi dlouhý popis záložky s nastavením exportu do účetnictví");
      pages->SetTabPosition(pos);
      pages->SetActivePageIndex(selected);
      vcl::Application()->ProcessMessages();
      FWs.ClearPaintLog();
      pages->Repaint();
      bool ellipsis = false;
      for (const vcl::String& op : FWs.PaintLog())
        if (op.find(u"\"Velmi") != vcl::String::npos) ellipsis = op.find(u"...\"") != vcl::String::npos;
      EXPECT_TRUE(ellipsis) << "the caption is cut with an ellipsis";
      const TRect tab = pages->TabRect(1), arrows = pages->ScrollArrowsRect();
      const Integer room = arrows.IsEmpty() ? pages->ClientWidth() : arrows.Left;
      ASSERT_GT(tab.Right, room) << "the tab reaches past the row's end";
      // The caption's ink: the normal colour of a tab not selected, else any colour but the
      // strip's, the marker's and the highlight's, on the text's rows.
      const vcl::TColorRef strip = FWs.PixelAt(pages->Handle(), {std::max<Integer>(tab.Left, 0) + 2, tab.Top + 2});
      Integer left = pages->Width(), right = -1;
      for (Integer y = tab.Top; y < tab.Bottom; ++y)
        for (Integer x = std::max<Integer>(tab.Left, 0); x < room; ++x) {
          const vcl::TColorRef c = FWs.PixelAt(pages->Handle(), {x, y});
          const bool ink = selected == 1 ? c != strip && c != vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_PageControlMarker"))
                                         : c == normal;
          if (ink && (selected == 0 || (y > tab.Top + 4 && y < tab.Bottom - 14))) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
      ASSERT_GE(right, 0) << "the caption is painted";
      EXPECT_GT(left, std::max<Integer>(tab.Left, 0)) << "the caption's start is seen";
      EXPECT_LT(right, room - 3) << "clear of the row's end";
      EXPECT_GT(right - left, (room - std::max<Integer>(tab.Left, 0)) / 2) << "as long as the room allows";
      pages->Free();
    }
  }
}

}  // namespace
