// The platform's visual style against the visual layer's style: element details, the content
// rectangle rule, the header glyph, window frames and the colours of element texts.
#include "TestTempFolder.h"
#include "project/ZefaStyle.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "runtime/QRLZLib.h"

namespace {

using project::TQvZefaStyle;
using vcl::TThemedElementDetails;

// The platform's style with or without a style source; a source reads the whole stream.
class TSourcedStyle : public TQvZefaStyle {
 public:
  // HasStyleSource reads this on every call, so a test can give the same instance a source and
  // take it away again.
  bool Sourced = false;
  // Stays empty until LoadStyleSource runs, which lets a test tell "nothing was read" from "the
  // file was read".
  std::string Loaded;
  bool HasStyleSource() const override { return Sourced; }
  using TQvZefaStyle::PaintColoredText;

 protected:
  // Copies the bytes instead of parsing them, so the text handed over need not be a valid style
  // file.
  void LoadStyleSource(vcl::TStream* AStream) override {
    // ReadBuffer writes straight into the string's storage, so the string must have its full
    // length first. The length is the size of the whole stream, which suits a stream standing at
    // its beginning.
    Loaded.assign(static_cast<size_t>(AStream->Size()), '\0');
    AStream->ReadBuffer(Loaded.data(), AStream->Size());
  }
};

// A 40 x 20 bitmap filled with AColor.
std::unique_ptr<vcl::TBitmap> Sheet(vcl::TColor AColor, vcl::Integer AWidth = 40) {
  auto bmp = std::make_unique<vcl::TBitmap>();
  bmp->SetSize(AWidth, 20);
  // FillRect paints with the brush in force, so the colour has to be set before it. The fill
  // covers the whole bitmap: any other colour found later was drawn by the code under test.
  bmp->Canvas()->Brush()->SetColor(AColor);
  bmp->Canvas()->FillRect(vcl::Rect(0, 0, AWidth, 20));
  return bmp;
}

// One matching pixel is enough, but it must match exactly: a blended pixel at the edge of a letter
// does not count. Both sides go through ColorToRGB so that system colours such as clBtnText can be
// compared with pixels.
bool Shows(vcl::TBitmap& ABitmap, vcl::TColor AColor) {
  for (vcl::Integer y = 0; y < ABitmap.Height(); ++y)
    for (vcl::Integer x = 0; x < ABitmap.Width(); ++x)
      if (vcl::ColorToRGB(ABitmap.Canvas()->Pixel(x, y)) == vcl::ColorToRGB(AColor)) return true;
  return false;
}

TEST(ZefaStyle, ElementDetails) {
  // Both styles answer the same questions, so the table shows where they part: the defaulted push
  // button is state 2 here and state 5 in the system's style.
  TQvZefaStyle zefa;
  vcl::TCustomStyle system;
  struct {
    const char* what;
    TThemedElementDetails got, expected;
  } rows[] = {
      {"defaulted push button as the hot one", zefa.GetElementDetails(vcl::tbPushButtonDefaulted), {vcl::teButton, 1, 2}},
      {"the system's defaulted push button", system.GetElementDetails(vcl::tbPushButtonDefaulted), {vcl::teButton, 1, 5}},
      {"other buttons as the system's", zefa.GetElementDetails(vcl::tbCheckBoxCheckedHot), {vcl::teButton, 3, 6}},
      {"pressed push button", zefa.GetElementDetails(vcl::tbPushButtonPressed), {vcl::teButton, 1, 3}},
      {"explorer bar", zefa.GetElementDetails(vcl::tebSpecialGroupHead), {vcl::teButton, 1, 0}},
      {"start panel", zefa.GetElementDetails(vcl::tspLogOff), {vcl::tePanel, 0, 0}},
      {"the system's start panel", system.GetElementDetails(vcl::tspLogOff), {vcl::teStartPanel, 8, 0}},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// The system's style may answer false and leave the rectangle empty; the platform's style then
// answers true with the bounds. Where the system does answer, both agree: the bounds (10, 20, 110,
// 45) shrink by 3 on each side for the button, to (13, 23, 107, 42), and by 2 for the edit.
TEST(ZefaStyle, AnElementWithoutContentRectangleHasItsBounds) {
  TQvZefaStyle zefa;
  vcl::TCustomStyle system;
  const vcl::TRect bounds = vcl::Rect(10, 20, 110, 45);
  struct {
    TThemedElementDetails details;
    bool systemAnswer;
    vcl::TRect systemRect, zefaRect;
  } rows[] = {
      {{vcl::teButton, 1, 1}, true, vcl::Rect(13, 23, 107, 42), vcl::Rect(13, 23, 107, 42)},
      {{vcl::teEdit, 1, 1}, true, vcl::Rect(12, 22, 108, 43), vcl::Rect(12, 22, 108, 43)},
      {{vcl::teHeader, 1, 1}, false, vcl::TRect(), bounds},
      {{vcl::teButton, 7, 1}, false, vcl::TRect(), bounds},
  };
  for (const auto& r : rows) {
    // Empty at the start of each row. After a false answer from the system it must still be empty,
    // so the bounds found afterwards can only have been written by the platform's style.
    vcl::TRect got;
    EXPECT_EQ(system.GetElementContentRect(nullptr, r.details, bounds, got), r.systemAnswer);
    EXPECT_EQ(got, r.systemRect);
    EXPECT_TRUE(zefa.GetElementContentRect(nullptr, r.details, bounds, got));
    EXPECT_EQ(got, r.zefaRect);
  }
}

// State 0 has its tip at row 8 and is wider at row 10, so it points up; state 1 is wide at row 8
// and points down. State 2 draws nothing, yet DrawElement still answers true.
TEST(ZefaStyle, TheHeaderSortGlyphPointsUpOrDownAndOtherStatesDrawNothing) {
  TQvZefaStyle zefa;
  const vcl::TColor ink = zefa.GetStyleFontColor(vcl::sfHeaderSectionTextNormal);
  struct {
    vcl::Integer state;
    // The point {6, 10} is read from the bitmap at (16, 12). The column 6 points tell the
    // directions apart, because column 8 is inked at rows 8 and 9 in both.
    std::vector<vcl::TPoint> inked, clear;  // relative to the rectangle at (10, 2)
  } rows[] = {
      {0, {{8, 9}, {8, 8}, {6, 10}}, {{8, 12}, {8, 5}, {2, 9}}},
      {1, {{8, 8}, {8, 9}, {6, 8}}, {{8, 12}, {8, 5}, {2, 9}}},
      {2, {}, {{8, 8}, {8, 9}, {6, 10}}},
  };
  for (const auto& r : rows) {
    // A fresh sheet for each state, so that ink from the row before cannot satisfy or spoil the
    // checks.
    auto bmp = Sheet(vcl::clWhite);
    // The rectangle lies away from the origin on purpose: a glyph placed without regard to its
    // Left and Top would miss the expected points.
    EXPECT_TRUE(zefa.DrawElement(bmp->Canvas(), {vcl::teHeader, 16, r.state}, vcl::Rect(10, 2, 30, 18)));
    for (vcl::TPoint p : r.inked)
      EXPECT_EQ(vcl::ColorToRGB(bmp->Canvas()->Pixel(10 + p.X, 2 + p.Y)), vcl::ColorToRGB(ink)) << r.state << " " << p.X;
    for (vcl::TPoint p : r.clear)
      EXPECT_EQ(vcl::ColorToRGB(bmp->Canvas()->Pixel(10 + p.X, 2 + p.Y)), vcl::ColorToRGB(vcl::clWhite)) << r.state;
  }
}

TEST(ZefaStyle, OnlyWindowFramesSwallowAFailedDrawing) {
  TQvZefaStyle zefa;
  const vcl::TRect r = vcl::Rect(0, 0, 10, 10);
  // A null canvas makes the drawing fail. For a window element the failure becomes the answer
  // false; for a button the assertion reaches the caller.
  EXPECT_FALSE(zefa.DrawElement(nullptr, {vcl::teWindow, 1, 1}, r));
  EXPECT_THROW(zefa.DrawElement(nullptr, {vcl::teButton, 1, 1}, r), vcl::EAssertionFailed);
  auto bmp = Sheet(vcl::clWhite);
  EXPECT_TRUE(zefa.DrawElement(bmp->Canvas(), {vcl::teButton, 1, 1}, r));
  // The middle of the 10 x 10 rectangle. The sheet was white, so the button face colour there
  // proves that the element was really painted.
  EXPECT_EQ(vcl::ColorToRGB(bmp->Canvas()->Pixel(5, 5)), vcl::ColorToRGB(vcl::clBtnFace));
}

TEST(ZefaStyle, TextColourRules) {
  const vcl::TColor red = vcl::RGB(200, 0, 0);
  // The push button rule needs the word break: with tfCenter alone the text is drawn by the
  // inherited way even without a style source.
  const vcl::TTextFormat centred = vcl::tfCenter | vcl::tfWordBreak;
  struct {
    const char* what;
    TThemedElementDetails details;
    const char16_t* text;
    vcl::TTextFormat flags;
    vcl::TColor colour;
    bool sourced;
    // The answer and the drawing are checked apart because they can differ: a menu item with a
    // style source draws its text in red and still answers false.
    bool answer;
    vcl::TColor shown;  // clNone: nothing drawn
  } rows[] = {
      {"label in a colour: drawn directly", {vcl::teTextLabel, 0, 1}, u"Ab", 0, red, false, true, red},
      {"label in the window text colour: inherited", {vcl::teTextLabel, 0, 1}, u"Ab", 0, vcl::clWindowText, false, true,
       vcl::clWindowText},
      {"push button without a style source", {vcl::teButton, 1, 1}, u"OK", centred, red, false, false, vcl::clNone},
      {"push button with a style source", {vcl::teButton, 1, 1}, u"OK", centred, red, true, true, red},
      {"push button not word-broken: inherited", {vcl::teButton, 1, 1}, u"OK", vcl::tfCenter, red, false, true, red},
      {"check box: inherited", {vcl::teButton, 3, 1}, u"OK", centred, red, true, true, red},
      {"menu item with a style source answers false", {vcl::teMenu, 0, 28}, u"Soubor", 0, red, true, false, red},
      {"menu item without a style source", {vcl::teMenu, 0, 29}, u"Soubor", 0, red, false, false, vcl::clNone},
      {"caption without a style source", {vcl::teWindow, 1, 1}, u"Okno", 0, red, false, false, vcl::clNone},
      {"caption with a style source", {vcl::teWindow, 1, 1}, u"Okno", 0, red, true, true, red},
      {"tool button on a dark face: the normal tool text", {vcl::teToolBar, 0, 2}, u"&Tisk", 0, red, false, true,
       vcl::clBtnText},
      {"tool button without an accelerator: inherited", {vcl::teToolBar, 0, 2}, u"Tisk", 0, red, false, true, red},
  };
  for (const auto& r : rows) {
    TSourcedStyle style;
    style.Sourced = r.sourced;
    // The dark blue face is what makes the tool button with an accelerator ignore the red it is
    // given and take the normal tool text colour.
    auto bmp = Sheet(vcl::RGB(0, 0, 90), 80);
    // Gives the canvas font a known colour, so that text drawn without the requested colour can be
    // recognised too.
    bmp->Canvas()->Font()->SetColor(vcl::clWindowText);
    vcl::TRect rect = vcl::Rect(2, 2, 78, 18);
    vcl::TStyleTextOptions options;
    options.TextColor = r.colour;
    EXPECT_EQ(style.DrawText(bmp->Canvas(), r.details, r.text, rect, r.flags, options), r.answer) << r.what;
    // Nothing drawn means neither the requested colour nor the canvas font's own colour is on the
    // sheet.
    if (r.shown == vcl::clNone) {
      EXPECT_FALSE(Shows(*bmp, r.colour)) << r.what;
      EXPECT_FALSE(Shows(*bmp, vcl::clWindowText)) << r.what;
    } else {
      EXPECT_TRUE(Shows(*bmp, r.shown)) << r.what;
    }
  }
  // On a light face the tool text takes the selected colour.
  TQvZefaStyle style;
  // The same tool button on a light yellow face. The options are left at their defaults, so the
  // expected colour can only come from the style.
  auto light = Sheet(vcl::RGB(250, 250, 120), 80);
  vcl::TRect rect = vcl::Rect(2, 2, 78, 18);
  EXPECT_TRUE(style.DrawText(light->Canvas(), {vcl::teToolBar, 0, 2}, u"&Tisk", rect, 0, {}));
  EXPECT_TRUE(Shows(*light, style.GetStyleFontColor(vcl::sfToolItemTextSelected)));
  // A menu measured is the inherited measure.
  vcl::TRect measured = vcl::Rect(5, 5, 5, 5);
  // With tfCalcRect the rectangle is also a result: it starts with no size at (5, 5), keeps its
  // left edge and grows to the right and down. The exact size depends on the font and is not
  // checked. Unlike the menu rows above, measuring answers true.
  EXPECT_TRUE(style.DrawText(light->Canvas(), {vcl::teMenu, 0, 28}, u"Soubor", measured, vcl::tfCalcRect, {}));
  EXPECT_EQ(measured.Left, 5);
  EXPECT_GT(measured.Right, 5);
  EXPECT_GT(measured.Bottom, 5);
}

// Neighbouring parts are paired to pin where the answer changes: button part 4 is painted and 5
// refused, status part 22 is painted and 21 refused. A refused part must leave the sheet
// untouched.
TEST(ZefaStyle, TheColouredTextPainterAnswersByElementAndPart) {
  struct {
    TThemedElementDetails details;
    bool answer;
  } rows[] = {{{vcl::teButton, 4, 1}, true},  {{vcl::teButton, 5, 1}, false}, {{vcl::teHeader, 13, 1}, true},
              {{vcl::teHeader, 12, 1}, false}, {{vcl::teStatus, 22, 1}, true}, {{vcl::teStatus, 21, 1}, false},
              {{vcl::teTab, 46, 1}, true},     {{vcl::teTab, 47, 1}, false},   {{vcl::teEdit, 1, 1}, true}};
  for (const auto& r : rows) {
    TSourcedStyle style;
    style.Sourced = true;
    auto bmp = Sheet(vcl::clWhite, 80);
    vcl::TRect rect = vcl::Rect(2, 2, 78, 18);
    EXPECT_EQ(style.PaintColoredText(bmp->Canvas(), r.details, u"Ab", rect, 0, vcl::clRed, 0), r.answer)
        << r.details.Element << " " << r.details.Part;
    EXPECT_EQ(Shows(*bmp, vcl::clRed), r.answer) << r.details.Element << " " << r.details.Part;
    // The same details once more without a source: now even the accepted parts are refused.
    style.Sourced = false;
    EXPECT_FALSE(style.PaintColoredText(bmp->Canvas(), r.details, u"Ab", rect, 0, vcl::clRed, 0));
  }
  // A menu item's text is drawn but the answer stays false; not at all at the top-left corner.
  TSourcedStyle style;
  style.Sourced = true;
  auto bmp = Sheet(vcl::clWhite, 80);
  vcl::TRect corner = vcl::Rect(0, 0, 78, 18);
  // The answer is false for a menu item whether or not it is drawn, so only the pixel check after
  // it shows that this rectangle, with Left and Top both 0, suppresses the text.
  EXPECT_FALSE(style.PaintColoredText(bmp->Canvas(), {vcl::teMenu, 0, 28}, u"Ab", corner, 0, vcl::clRed, 0));
  EXPECT_FALSE(Shows(*bmp, vcl::clRed));
}

// Left and right come from the text, top and bottom from the caption. For part 78 the larger left
// edge wins: caption 40 against text 30 gives 40, caption 5 against text 30 gives 30. A text top
// of -4 moves 0..20 down to 4..24.
TEST(ZefaStyle, CaptionTextRectangle) {
  struct {
    const char* what;
    vcl::TRect caption, text;
    // The bottom is scaled by dpi / screenPpi only when that enlarges it: 20 * 144 / 96 = 30,
    // while 96 against 144 leaves it at 20.
    vcl::Integer part, screenPpi, dpi;
    vcl::TRect expected;
  } rows[] = {
      {"edges from the text", vcl::Rect(5, 0, 200, 20), vcl::Rect(30, 2, 150, 18), 1, 96, 96, vcl::Rect(30, 0, 150, 20)},
      {"small caption left of the text moves", vcl::Rect(5, 0, 200, 20), vcl::Rect(30, 2, 150, 18), 78, 96, 96,
       vcl::Rect(30, 0, 150, 20)},
      {"small caption right of the text stays", vcl::Rect(40, 0, 200, 20), vcl::Rect(30, 2, 150, 18), 78, 96, 96,
       vcl::Rect(40, 0, 150, 20)},
      {"negative top moves down", vcl::Rect(5, 0, 200, 20), vcl::Rect(30, -4, 150, 18), 1, 96, 96, vcl::Rect(30, 4, 150, 24)},
      {"higher resolution scales the bottom", vcl::Rect(5, 0, 200, 20), vcl::Rect(30, 2, 150, 18), 1, 96, 144,
       vcl::Rect(30, 0, 150, 30)},
      {"lower resolution does not", vcl::Rect(5, 0, 200, 20), vcl::Rect(30, 2, 150, 18), 1, 144, 96, vcl::Rect(30, 0, 150, 20)},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TQvZefaStyle::CaptionTextRect(r.caption, r.text, r.part, r.screenPpi, r.dpi), r.expected) << r.what;
}

TEST(ZefaStyle, LoadFromFileReadsOnlyIntoAStyleSource) {
  const mirvanetest::TempFolder temp("zefastyle.");
  const std::string& folder = temp.Path();
  const std::string file = folder + "/Lux.vsf";
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // it is loaded.
  std::ofstream(file, std::ios::binary) << "style bytes";
  TSourcedStyle none;
  // Without a style source even a missing file raises nothing; with one, the same path raises
  // EFOpenError at the end of this test.
  none.LoadFromFile(vcl::Utf8ToString(folder + "/missing.vsf"));
  none.LoadFromFile(vcl::Utf8ToString(file));
  EXPECT_EQ(none.Loaded, "");
  TSourcedStyle sourced;
  sourced.Sourced = true;
  sourced.LoadFromFile(vcl::Utf8ToString(file));
  EXPECT_EQ(sourced.Loaded, "style bytes");
  EXPECT_THROW(sourced.LoadFromFile(vcl::Utf8ToString(folder + "/missing.vsf")), vcl::EFOpenError);
}

// A descendant hands the style source its own stream: the style reads what lies from the position
// to the end, nothing from a position past the end or before the beginning, everything from a
// stream that learns its end only by reading (a decompression stream).
TEST(ZefaStyle, TheStyleSourceIsTheRestOfAnyStream) {
  struct TStreamedStyle : TQvZefaStyle {
    using TQvZefaStyle::LoadStyleSource;
  };
  // The name is the only trace needed: Name() gives Sklo if the text was read and stays ZEFA_Lux
  // if nothing was.
  const std::string source = "[Style]\nName = Sklo\n";
  const vcl::TBytes bytes(source.begin(), source.end());
  vcl::TBytesStream plain(bytes), packed;
  qrl::QRLZLibFunc::Compress(&plain, &packed, 0, 2);
  // Compressing leaves the position behind the packed bytes; without the rewind the decompression
  // would find nothing to read.
  packed.SetPosition(0);
  qrl::TQRLZDecompressionStream unpacked(packed);
  vcl::TBytesStream past(bytes);
  // The source is only 20 bytes long.
  past.SetPosition(1000);
  vcl::TBytesStream before(bytes);
  // The remaining length cannot be had here by a plain subtraction: 20 minus this position exceeds
  // the largest Int64.
  before.SetPosition(std::numeric_limits<vcl::Int64>::min() + 1);
  const struct {
    const char* what;
    vcl::TStream& stream;
    const char16_t* name;
  } rows[] = {{"size unknown", unpacked, u"Sklo"}, {"past the end", past, u"ZEFA_Lux"}, {"before the beginning", before, u"ZEFA_Lux"}};
  for (const auto& r : rows) {
    TStreamedStyle style;
    style.LoadStyleSource(&r.stream);
    EXPECT_EQ(style.Name(), r.name) << r.what;
  }
}

}  // namespace
