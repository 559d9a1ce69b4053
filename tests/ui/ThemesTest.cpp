// The style services' names of style colours and metrics, and the style manager: the active
// style's system colours, its element sizes (scroll bars that change the windows' client areas)
// and the style hooks it attaches by control class.
#include "ui/Themes.h"

#include <gtest/gtest.h>

#include <vector>

#include "VisualTestSupport.h"
#include "base/ScopeGuard.h"
#include "ui/StdCtrls.h"
#include "ui/Styles.h"
#include "ui/WindowHandles.h"

namespace {

using vcl::TStyleManager;

// Looks up names given without the enumerator's prefix, in any letter case. A name that is not
// found gives scEdit, so the caller gets no sign of the miss: the empty string, a trailing blank
// and even the full enumerator name "scPanel" all end there.
TEST(StyleColorNames, NamesWithoutTheirPrefixCaseIgnored) {
  const struct {
    const char16_t* Name;
    vcl::TStyleColor Color;
  } rows[] = {{u"panel", vcl::scPanel},       {u"Panel", vcl::scPanel},       {u"ListBox", vcl::scListBox},
              {u"EDIT", vcl::scEdit},         {u"window", vcl::scWindow},     {u"border", vcl::scBorder},
              {u"treeview", vcl::scTreeView}, {u"scPanel", vcl::scEdit},      {u"", vcl::scEdit},
              {u"panel ", vcl::scEdit},       {u"nothing", vcl::scEdit},      {u"splitter", vcl::scSplitter}};
  // The EDIT row cannot tell a hit from the fallback, since both give scEdit; the rows for panel,
  // window, border and the like are the ones that prove the lookup.
  for (const auto& r : rows) EXPECT_EQ(vcl::StyleColorFromName(r.Name), r.Color) << vcltest::U8(r.Name);
  // Every style colour is found by its own name.
  for (vcl::Integer i = 0; i < vcl::kStyleColorCount; ++i) {
    // The cast relies on the style colours being numbered from 0 to kStyleColorCount - 1 without
    // gaps.
    const auto c = static_cast<vcl::TStyleColor>(i);
    EXPECT_EQ(vcl::StyleColorFromName(vcl::StyleColorName(c)), c) << i;
  }
  vcl::TStyleFont font{};
  // Unlike the colour lookup, the font lookup reports a miss through its result, so an unknown
  // name can be told from a known one. It too wants the name without its prefix: the same name
  // with "sf" in front is refused.
  EXPECT_TRUE(vcl::StyleFontFromName(u"EditBoxTextNormal", font));
  EXPECT_EQ(font, vcl::sfEditBoxTextNormal);
  EXPECT_FALSE(vcl::StyleFontFromName(u"sfEditBoxTextNormal", font));
}

/// A style whose button face is red and whose system face colour is green.
class TRedStyle : public vcl::TCustomStyle {
 public:
  TRedStyle() {
    // Starts from the system's own colours, so the button face set below is the one entry in which
    // the table differs.
    for (vcl::Integer i = 0; i < vcl::kSysColorCount; ++i) Table[i] = vcl::GetDefaultSysColor(i);
    // System colour constants carry a flag in their high byte; the mask leaves the bare index into
    // the table. The value is in blue-green-red byte order, so 0x00FF00 is pure green.
    Table[vcl::clBtnFace & 0xFF] = 0x00FF00;
  }
  vcl::String Name() const override { return u"Red"; }
  // Only the normal button face is overridden. Other style colours go to the base class, which can
  // still answer from the table below: the panel colour comes out green that way.
  vcl::TColor GetStyleColor(vcl::TStyleColor AColor) const override {
    return AColor == vcl::scButtonNormal ? vcl::clRed : vcl::TCustomStyle::GetStyleColor(AColor);
  }
  // Hands out a pointer into this object, so the style has to outlive the time it is the active
  // one.
  const vcl::TColorRef* SystemColorTable() const noexcept override { return Table; }
  vcl::TColorRef Table[vcl::kSysColorCount];
};

// Resolves symbolic system colours to plain RGB, so that a pixel read back and an expected
// constant can be compared whichever form each one has.
vcl::TColorRef Rgb(vcl::TColor C) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(C)); }

/// The colours a style's glyphs are drawn in: fills, marks and frames.
struct TGlyphColours {
  explicit TGlyphColours(const vcl::TCustomStyle& AStyle)
      : text(Rgb(AStyle.GetStyleFontColor(vcl::sfButtonTextNormal))),
        grey(Rgb(AStyle.GetStyleFontColor(vcl::sfButtonTextDisabled))),
        frame(Rgb(AStyle.GetStyleColor(vcl::scBorder))) {}
  // The tests unpack this struct with structured bindings, which go by declaration order: window,
  // face, text, grey, frame, hot, shadow. All seven have the same type, so a reordering would
  // still compile and silently swap the expected colours.
  const vcl::TColorRef window = Rgb(vcl::clWindow), face = Rgb(vcl::clBtnFace);
  const vcl::TColorRef text, grey, frame;
  const vcl::TColorRef hot = Rgb(vcl::clHighlight), shadow = Rgb(vcl::clBtnShadow);
};

TEST(StyleRadioGlyph, EachStateHasItsRingFillAndDot) {
  vcl::TCustomStyle style;
  const auto rgb = Rgb;
  const auto [window, face, text, grey, frame, hot, shadow] = TGlyphColours(style);
  const struct {
    vcl::TThemedButton Detail;
    // Centre is sampled where the dot lies, Inside between dot and ring, Ring on the glyph's left
    // edge. In the unchecked rows Centre equals Inside, which shows that no dot is drawn.
    vcl::TColorRef Centre, Inside, Ring;
  } rows[] = {
      {vcl::tbRadioButtonUncheckedNormal, window, window, frame},
      {vcl::tbRadioButtonUncheckedHot, window, window, hot},
      {vcl::tbRadioButtonUncheckedPressed, face, face, hot},
      {vcl::tbRadioButtonUncheckedDisabled, face, face, rgb(vcl::clBtnShadow)},
      {vcl::tbRadioButtonCheckedNormal, text, window, frame},
      {vcl::tbRadioButtonCheckedHot, text, window, hot},
      {vcl::tbRadioButtonCheckedPressed, text, face, hot},
      {vcl::tbRadioButtonCheckedDisabled, grey, face, rgb(vcl::clBtnShadow)},
  };
  for (const auto& r : rows) {
    vcl::TBitmap bitmap;
    bitmap.SetSize(30, 14);
    vcl::TCanvas& c = *bitmap.Canvas();
    // Fuchsia is expected of no part of the glyph, so a pixel that still has it was not touched by
    // the drawing.
    c.Brush()->SetColor(vcl::clFuchsia);
    c.FillRect({0, 0, 30, 14});
    // The glyph is as large as the shorter side and centred: a 14-pixel ring in the middle.
    ASSERT_TRUE(style.DrawElement(&c, style.GetElementDetails(r.Detail), {0, 0, 30, 14}))
        << r.Detail;
    // In a 30 by 14 rectangle the glyph starts at x = (30 - 14) / 2 = 8. So x = 15 is its centre,
    // 10 lies two pixels inside the edge, 8 is the ring itself and 2 is background to the left of
    // it.
    EXPECT_EQ(rgb(c.Pixel(15, 7)), r.Centre) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(10, 7)), r.Inside) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(8, 7)), r.Ring) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(2, 7)), rgb(vcl::clFuchsia)) << r.Detail;
  }
  // A state beyond the eight is left to the window layer.
  vcl::TBitmap bitmap;
  bitmap.SetSize(14, 14);
  EXPECT_FALSE(style.DrawElement(bitmap.Canvas(), {vcl::teButton, 2, 9}, {0, 0, 14, 14}));
}

// A check box in each kind of state: the fill inside the frame, the tick of a checked box, the small
// square of a mixed one, and the box's own size of 13 pixels.
TEST(StyleCheckGlyph, EachStateHasItsFrameFillAndMark) {
  vcl::TCustomStyle style;
  const auto rgb = Rgb;
  const auto [window, face, text, grey, frame, hot, shadow] = TGlyphColours(style);
  const struct {
    vcl::TThemedButton Detail;
    vcl::TThemedElementDetails Details;
    // Centre is pixel (6, 6) and Tick is (5, 9); together they tell the marks apart. An unchecked
    // box has the fill at both, a tick covers only the second, and the mixed square covers both.
    vcl::TColorRef Centre, Tick, Frame;
  } rows[] = {
      {vcl::tbCheckBoxUncheckedNormal, {vcl::teButton, 3, 1}, window, window, frame},
      {vcl::tbCheckBoxUncheckedDisabled, {vcl::teButton, 3, 4}, face, face, shadow},
      {vcl::tbCheckBoxCheckedNormal, {vcl::teButton, 3, 5}, window, text, frame},
      {vcl::tbCheckBoxCheckedHot, {vcl::teButton, 3, 6}, window, text, hot},
      {vcl::tbCheckBoxCheckedDisabled, {vcl::teButton, 3, 8}, face, grey, shadow},
      {vcl::tbCheckBoxMixedNormal, {vcl::teButton, 3, 9}, text, text, frame},
      {vcl::tbCheckBoxMixedPressed, {vcl::teButton, 3, 11}, text, text, hot},
      {vcl::tbCheckBoxMixedDisabled, {vcl::teButton, 3, 12}, grey, grey, shadow},
  };
  for (const auto& r : rows) {
    // The states run in fours, in the order normal, hot, pressed, disabled: unchecked from 1,
    // checked from 5, mixed from 9. Checked and hot is thus 4 + 2 = 6, mixed and pressed 8 + 3 =
    // 11.
    const vcl::TThemedElementDetails details = style.GetElementDetails(r.Detail);
    EXPECT_EQ(details, r.Details) << r.Detail;
    vcl::TSize size;
    ASSERT_TRUE(style.GetElementSize(nullptr, details, size)) << r.Detail;
    EXPECT_EQ(size.cx, 13);
    EXPECT_EQ(size.cy, 13);
    vcl::TBitmap bitmap;
    bitmap.SetSize(16, 16);
    vcl::TCanvas& c = *bitmap.Canvas();
    c.Brush()->SetColor(vcl::clFuchsia);
    c.FillRect({0, 0, 16, 16});
    // The box gets 13 of the bitmap's 16 pixels, which leaves a margin where drawing past the
    // right edge would show at x = 13.
    ASSERT_TRUE(style.DrawElement(&c, details, {0, 0, 13, 13})) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(6, 6)), r.Centre) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(5, 9)), r.Tick) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(0, 6)), r.Frame) << r.Detail;
    EXPECT_EQ(rgb(c.Pixel(13, 6)), rgb(vcl::clFuchsia)) << r.Detail << ": nothing beyond the box";
  }
  EXPECT_EQ(style.GetElementDetails(vcl::tbGroupBoxNormal), (vcl::TThemedElementDetails{vcl::teButton, 4, 1}));
  // Starts at a size other than zero, so that the zero checked below proves the call clears its
  // result even when it returns false.
  vcl::TSize size{5, 5};
  EXPECT_FALSE(style.GetElementSize(nullptr, style.GetElementDetails(vcl::tbPushButtonNormal), size));
  EXPECT_EQ(size.cx, 0) << "no size of its own";
  vcl::TBitmap bitmap;
  bitmap.SetSize(14, 14);
  // State 13 is one past the last mixed state, and the style declines to draw it.
  EXPECT_FALSE(style.DrawElement(bitmap.Canvas(), {vcl::teButton, 3, 13}, {0, 0, 14, 14}));
}

/// A style with hot, pressed and disabled button faces of its own.
class TFacesStyle : public vcl::TCustomStyle {
 public:
  // Each state has a colour of its own, so a face drawn for the wrong state shows up as a wrong
  // pixel. The normal face is left to the base class and stays the system's button face.
  vcl::TColor GetStyleColor(vcl::TStyleColor AColor) const override {
    switch (AColor) {
      case vcl::scButtonHot: return static_cast<vcl::TColor>(0x0000C0);
      case vcl::scButtonPressed: return static_cast<vcl::TColor>(0x00C000);
      case vcl::scButtonDisabled: return static_cast<vcl::TColor>(0xC00000);
      default: return vcl::TCustomStyle::GetStyleColor(AColor);
    }
  }
};

TEST(StyleScrollBarParts, EachPartAndStateHasItsDetailsFaceAndGlyph) {
  TFacesStyle style;
  const auto rgb = [](vcl::TColor C) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(C)); };
  const vcl::TColorRef face = rgb(vcl::clBtnFace), ink = rgb(vcl::clBtnText), grey = rgb(vcl::clGrayText);
  const vcl::TColorRef hot = 0x0000C0, pressed = 0x00C000, disabled = 0xC00000;
  const struct {
    vcl::TThemedScrollBar Detail;
    // Part 1 holds all arrows, four states to a direction: up is 1 to 4 and down 5 to 8, so a
    // pressed down arrow is 4 + 3 = 7. The vertical thumb is part 3, the lower and upper vertical
    // tracks are parts 6 and 7.
    vcl::Integer Part, State;
    vcl::TColorRef Face, Glyph;  // Glyph: the pixel where an up or down arrow's triangle lies
  } rows[] = {
      {vcl::tsArrowBtnUpNormal, 1, 1, face, ink},
      {vcl::tsArrowBtnUpHot, 1, 2, hot, ink},
      {vcl::tsArrowBtnUpPressed, 1, 3, pressed, ink},
      {vcl::tsArrowBtnUpDisabled, 1, 4, disabled, grey},
      {vcl::tsArrowBtnDownNormal, 1, 5, face, ink},
      {vcl::tsArrowBtnDownPressed, 1, 7, pressed, ink},
      {vcl::tsArrowBtnDownDisabled, 1, 8, disabled, grey},
      {vcl::tsThumbBtnVertNormal, 3, 1, face, face},
      {vcl::tsThumbBtnVertHot, 3, 2, hot, hot},
      {vcl::tsThumbBtnVertPressed, 3, 3, pressed, pressed},
      {vcl::tsLowerTrackVertNormal, 6, 1, rgb(vcl::clScrollBar), rgb(vcl::clScrollBar)},
      {vcl::tsUpperTrackVertNormal, 7, 1, rgb(vcl::clScrollBar), rgb(vcl::clScrollBar)},
      {vcl::tsUpperTrackVertPressed, 7, 3, rgb(vcl::clBtnShadow), rgb(vcl::clBtnShadow)},
      {vcl::tsUpperTrackVertDisabled, 7, 4, face, face},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Detail);
    const vcl::TThemedElementDetails d = style.GetElementDetails(r.Detail);
    EXPECT_EQ(d, (vcl::TThemedElementDetails{vcl::teScrollBar, r.Part, r.State}));
    vcl::TBitmap bitmap;
    bitmap.SetSize(17, 17);
    vcl::TCanvas& c = *bitmap.Canvas();
    c.Brush()->SetColor(vcl::clFuchsia);
    c.FillRect({0, 0, 17, 17});
    ASSERT_TRUE(style.DrawElement(&c, d, {0, 0, 17, 17}));
    // Pixel (2, 2) lies inside the frame and clear of the triangle. The next check looks one pixel
    // below or above the centre line y = 8, by the arrow's direction; thumbs and tracks fall under
    // the first choice, which does no harm, as they have no glyph and expect their face there.
    EXPECT_EQ(rgb(c.Pixel(2, 2)), r.Face);
    // The up arrow's triangle has its widest line below the centre, the down arrow's above.
    EXPECT_EQ(rgb(c.Pixel(8, r.State <= 4 ? 9 : 7)), r.Glyph);
    // Tracks are filled to the edge without a frame, so their outermost column has the face
    // colour.
    const bool framed = r.Part != 6 && r.Part != 7;
    EXPECT_EQ(rgb(c.Pixel(0, 8)), framed ? rgb(vcl::clBtnShadow) : r.Face) << "a button's frame";
  }
  vcl::TBitmap bitmap;
  bitmap.SetSize(17, 17);
  EXPECT_FALSE(style.DrawElement(bitmap.Canvas(), {vcl::teScrollBar, 1, 9}, {0, 0, 17, 17})) << "no such arrow";
  EXPECT_FALSE(style.DrawElement(bitmap.Canvas(), {vcl::teScrollBar, 10, 1}, {0, 0, 17, 17})) << "the size box";
}

/// Hooks that note which control they were made for and when they go.
std::vector<std::string> gHookLog;
// The destructor reads the control's name, so a hook has to be destroyed before its control is.
// The pointer is borrowed: the hook does not own the control.
class TBaseHook : public vcl::TObject {
 public:
  explicit TBaseHook(vcl::TWinControl* AControl) : Control(AControl) { gHookLog.push_back("base+" + Name()); }
  ~TBaseHook() override { gHookLog.push_back("base-" + Name()); }
  std::string Name() const { return vcltest::U8(Control->Name()); }
  vcl::TWinControl* Control;
};
// Differs from the other hook in the prefix it logs, which shows which registration made it.
class TEditHook : public vcl::TObject {
 public:
  explicit TEditHook(vcl::TWinControl* AControl) : Control(AControl) { gHookLog.push_back("edit+" + vcltest::U8(AControl->Name())); }
  ~TEditHook() override { gHookLog.push_back("edit-" + vcltest::U8(Control->Name())); }
  vcl::TWinControl* Control;
};

class StyleManagerTest : public vcltest::VisualTest {
 protected:
  TRedStyle FRed;
  void SetUp() override {
    vcltest::VisualTest::SetUp();
    // The log is global and outlives a single test, so what an earlier test left is dropped here.
    gHookLog.clear();
  }
  // The style goes first, which removes the hooks while their controls can still be named, then
  // the registrations, and the base fixture last. This also runs after tests that registered
  // nothing. A registration is identified by the class together with the maker function, so both
  // must match those used to register.
  void TearDown() override {
    TStyleManager::SetStyle(nullptr);
    TStyleManager::UnRegisterStyleHook(vcl::TCustomControl::StaticClass(), &vcl::MakeStyleHook<TBaseHook>);
    TStyleManager::UnRegisterStyleHook(vcl::TCustomEdit::StaticClass(), &vcl::MakeStyleHook<TEditHook>);
    vcltest::VisualTest::TearDown();
  }
};

TEST_F(StyleManagerTest, TheActiveStyleGivesItsColoursAndTheSystemLookComesBack) {
  // Taken before any style is set, to check at the end that the system colour really returns.
  const vcl::TColorRef face = vcl::ColorToRGB(vcl::clBtnFace);
  EXPECT_FALSE(TStyleManager::IsCustomStyleActive());
  EXPECT_TRUE(vcl::StyleServices()->IsSystemStyle());
  TStyleManager::SetStyle(&FRed);
  EXPECT_TRUE(TStyleManager::IsCustomStyleActive());
  EXPECT_FALSE(vcl::StyleServices()->IsSystemStyle());
  EXPECT_EQ(vcl::StyleServices()->Name(), u"Red");
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), 0x00FF00u);
  EXPECT_EQ(vcl::StyleServices()->GetStyleColor(vcl::scButtonNormal), vcl::clRed);
  // The red style does not override the panel colour; the base class derives it from the system
  // colour table, where the button face is green.
  EXPECT_EQ(vcl::StyleServices()->GetStyleColor(vcl::scPanel), 0x00FF00) << "the system look over the style's colours";
  // Switched off, the services answer the system look although the style stays active.
  vcl::StyleServices()->SetEnabled(false);
  EXPECT_FALSE(TStyleManager::IsCustomStyleActive());
  vcl::StyleServices()->SetEnabled(true);
  // Naming the system style switches the custom one off, as a null pointer does in the other
  // tests.
  TStyleManager::SetStyle(TStyleManager::SystemStyle());
  EXPECT_FALSE(TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), face);
  EXPECT_EQ(vcl::StyleServices()->Name(), u"Windows");
}

/// The red style with slim scroll bars and thick frames.
class TSlimStyle : public TRedStyle {
 public:
  // Ten pixels stand against the system look's 17, so a change of style is visible in every client
  // area that has bars.
  vcl::Integer GetStyleMetric(vcl::TStyleMetric AMetric) const override {
    if (AMetric == vcl::smScrollBarWidth || AMetric == vcl::smScrollBarHeight) return 10;
    if (AMetric == vcl::smButtonFrame) return 5;
    return TRedStyle::GetStyleMetric(AMetric);
  }
};

TEST_F(StyleManagerTest, TheStylesScrollBarsResizeTheClientAreasOfTheWindowsThatShowThem) {
  auto* probe = Probe(u"P", {0, 0, 100, 100});
  auto* plain = Probe(u"Q", {100, 0, 200, 100});
  FOrm->Show();
  const vcl::HWND h = probe->Handle();
  vcl::TScrollInfo si;
  // A page of 10 in a range up to 99 leaves something to scroll, so both bars show and each takes
  // 17 pixels: 100 - 17 = 83.
  si.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  si.nMax = 99;
  si.nPage = 10;
  vcl::SetScrollInfo(h, vcl::SB_VERT, si, true);
  vcl::SetScrollInfo(h, vcl::SB_HORZ, si, true);
  ASSERT_EQ(probe->ClientRect(), vcl::Rect(0, 0, 83, 83));
  struct TSizes : vcl::TObject {
    std::vector<vcl::TSize> Heard;
    vcl::TWndMethod Old;
    // WM_SIZE packs the new client width into the low word and the height into the high word. Each
    // message is passed on to the previous procedure, so the control goes on working as usual.
    void Proc(vcl::TMessage& M) {
      if (M.Msg == vcl::WM_SIZE) Heard.push_back({vcl::LoWord(M.LParam), vcl::HiWord(M.LParam)});
      Old(M);
    }
  } sizes;
  sizes.Old = probe->WindowProc;
  probe->WindowProc = vcl::TWndMethod(&sizes, &TSizes::Proc);
  // Declared after the recorder, so it runs before the recorder is destroyed and the control is
  // never left with a procedure of a dead object.
  vcl::TScopeExit restore([&] { probe->WindowProc = sizes.Old; });
  TSlimStyle slim;
  TStyleManager::SetStyle(&slim);
  EXPECT_EQ(vcl::GetSystemMetrics(vcl::SM_CXVSCROLL), 10);
  EXPECT_EQ(probe->ClientRect(), vcl::Rect(0, 0, 90, 90));
  ASSERT_EQ(sizes.Heard.size(), 1u) << "the window hears its new size";
  EXPECT_EQ(sizes.Heard[0].cx, 90);
  EXPECT_EQ(plain->ClientRect(), vcl::Rect(0, 0, 100, 100)) << "a window without bars keeps its client area";
  // The style's frames decide the elements' content.
  vcl::TRect content;
  // A button frame of 5 is taken off all four sides: 40 by 20 becomes the rectangle from (5, 5) to
  // (35, 15).
  slim.GetElementContentRect(nullptr, slim.GetElementDetails(vcl::tbPushButtonNormal), {0, 0, 40, 20}, content);
  EXPECT_EQ(content, vcl::Rect(5, 5, 35, 15));
  // Services switched off answer the system look's sizes although the style stays active.
  vcl::StyleServices()->SetEnabled(false);
  EXPECT_EQ(vcl::GetSystemMetrics(vcl::SM_CYHSCROLL), 17);
  vcl::StyleServices()->SetEnabled(true);
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(probe->ClientRect(), vcl::Rect(0, 0, 83, 83));
  // One message for the slim bars and one for the way back; switching the services off and on in
  // between sent none.
  EXPECT_EQ(sizes.Heard.size(), 2u);
}

// Follows hooks through each event that makes or removes them: a style set or dropped, a window
// created, a control freed, a registration withdrawn.
TEST_F(StyleManagerTest, HooksFollowTheStyleTheMostDerivedRegistrationAndTheControlsLife) {
  TStyleManager::RegisterStyleHook(vcl::TCustomControl::StaticClass(), &vcl::MakeStyleHook<TBaseHook>);
  TStyleManager::RegisterStyleHook(vcl::TCustomEdit::StaticClass(), &vcl::MakeStyleHook<TEditHook>);
  // The lookup takes a class and settles on its nearest registered ancestor. Both registrations
  // cover TEdit, and TCustomEdit is the closer one; TForm descends from neither and gets null.
  EXPECT_EQ(TStyleManager::FindStyleHook(vcl::TEdit::StaticClass()), &vcl::MakeStyleHook<TEditHook>);
  EXPECT_EQ(TStyleManager::FindStyleHook(vcl::TForm::StaticClass()), nullptr);
  auto* probe = Probe(u"P", {0, 0, 20, 20});
  auto* edit = new vcl::TEdit(FOrm);
  edit->SetName(u"E");
  edit->SetParent(FOrm);
  FOrm->Show();
  EXPECT_TRUE(gHookLog.empty()) << "no hooks under the system style";
  EXPECT_EQ(TStyleManager::HookOf(probe), nullptr);

  // The form is already shown, so this call has to attach hooks to windows that exist, not only to
  // those made later.
  TStyleManager::SetStyle(&FRed);
  EXPECT_NE(TStyleManager::HookOf<TBaseHook>(probe), nullptr);
  EXPECT_NE(TStyleManager::HookOf<TEditHook>(edit), nullptr) << "the edit's own registration wins over its ancestor's";
  EXPECT_EQ(TStyleManager::HookOf(FOrm), nullptr);

  // A control whose window is made under the style gets its hook then.
  auto* late = Probe(u"L", {30, 0, 50, 20});
  // Forces the window into being, since the hook comes with the window and not with the control
  // object.
  late->HandleNeeded();
  EXPECT_NE(TStyleManager::HookOf<TBaseHook>(late), nullptr);
  // A control that goes takes its hook with it, while it is still whole.
  gHookLog.clear();
  late->Free();
  // The log was cleared just before, so this is the freed control's hook alone, and its name could
  // still be read.
  EXPECT_EQ(gHookLog, std::vector<std::string>{"base-L"});

  // The registration going takes its hooks; the system style takes them all.
  gHookLog.clear();
  // The edit does not stay without a hook: its own goes, and the one registered for TCustomControl
  // takes its place at once, with no new style set.
  TStyleManager::UnRegisterStyleHook(vcl::TCustomEdit::StaticClass(), &vcl::MakeStyleHook<TEditHook>);
  EXPECT_NE(TStyleManager::HookOf<TBaseHook>(edit), nullptr) << "the ancestor's registration applies now";
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(TStyleManager::HookOf(probe), nullptr);
  EXPECT_EQ(TStyleManager::HookOf(edit), nullptr);
}

}  // namespace
