// The platform's visual style.
#include "project/ZefaStyle.h"

#include <exception>
#include <vector>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "project/ProjectTexts.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QRLStream.h"
#include "ui/Forms.h"

namespace project {

using vcl::TThemedElementDetails;

// Lays a visual style, read from a text of sections and key=value lines, over the inherited one.
// LoadFromFile hands the file to LoadStyleSource, which fills the colour, font and metric tables;
// the getters answer from these and fall back on the inherited style for entries without a value.
// The drawing overrides handle a few cases themselves, such as the header's sort glyph, and leave
// the rest to the inherited style. DoDrawText passes certain button, menu and window texts to
// PaintColoredText, which places window captions with CaptionTextRect.
TThemedElementDetails TQvZefaStyle::GetElementDetails(vcl::TThemedButton ADetail) const {
  if (ADetail == vcl::tbPushButtonDefaulted) return {vcl::teButton, 1, 2};
  return vcl::TCustomStyle::GetElementDetails(ADetail);
}

TThemedElementDetails TQvZefaStyle::GetElementDetails(vcl::TThemedExplorerBar) const { return {vcl::teButton, 1, 0}; }

TThemedElementDetails TQvZefaStyle::GetElementDetails(vcl::TThemedStartPanel) const { return {vcl::tePanel, 0, 0}; }

void TQvZefaStyle::LoadFromFile(const vcl::String& AFileName) {
  // Tested before the file is opened, so without a style source even a missing file raises
  // nothing.
  if (!HasStyleSource()) return;
  qrl::TQvFileStream file(AFileName, vcl::fmOpenRead | vcl::fmShareDenyNone);
  LoadStyleSource(&file);
}

// Gives LoadStyleSource a full table to start from: a system colour the source does not name keeps
// its default instead of 0, which would be black.
std::array<vcl::TColorRef, vcl::kSysColorCount> TQvZefaStyle::SystemDefaults() {
  std::array<vcl::TColorRef, vcl::kSysColorCount> table{};
  for (vcl::Integer i = 0; i < vcl::kSysColorCount; ++i) table[i] = vcl::GetDefaultSysColor(i);
  return table;
}

vcl::TColor TQvZefaStyle::GetStyleColor(vcl::TStyleColor AColor) const {
  // Only clNone means "no entry", so a loaded black (0) still counts as a colour.
  const vcl::TColor c = FStyleColors[static_cast<size_t>(AColor)];
  return c != vcl::clNone ? c : vcl::TCustomStyle::GetStyleColor(AColor);
}

vcl::TColor TQvZefaStyle::GetStyleFontColor(vcl::TStyleFont AFont) const {
  const vcl::TColor c = FFontColors[static_cast<size_t>(AFont)];
  return c != vcl::clNone ? c : vcl::TCustomStyle::GetStyleFontColor(AFont);
}

vcl::Integer TQvZefaStyle::GetStyleMetric(vcl::TStyleMetric AMetric) const {
  // 0 can serve as the mark for "no entry" because LoadStyleSource accepts no size below 1.
  const vcl::Integer size = FMetrics[static_cast<size_t>(AMetric)];
  return size > 0 ? size : vcl::TCustomStyle::GetStyleMetric(AMetric);
}

// Parses into local tables and assigns the fields only after the last line has passed, so a bad
// line raises and leaves the style as it was. The tables start fresh on each load; nothing of an
// earlier source carries over.
void TQvZefaStyle::LoadStyleSource(vcl::TStream* AStream) {
  const vcl::TBytes rest = vcl::ReadStreamRest(*AStream);
  const std::string bytes(rest.begin(), rest.end());
  vcl::TStringList lines;
  lines.SetText(vcl::Utf8ToString(bytes));
  vcl::String name = u"ZEFA_Lux";
  auto styleColors = Unset<vcl::kStyleColorCount>();
  auto fontColors = Unset<vcl::kStyleFontCount>();
  auto systemColors = SystemDefaults();
  std::array<vcl::Integer, vcl::kStyleMetricCount> metrics{};
  vcl::String section;
  for (vcl::Integer i = 0; i < lines.Count(); ++i) {
    vcl::String line = lines.Strings(i);
    // The comment is cut off first, so "//" ends a line even inside a name, and a line holding
    // only a comment is skipped as empty.
    if (const size_t comment = line.find(u"//"); comment != vcl::String::npos) line.resize(comment);
    line = vcl::Trim(line);
    if (line.empty()) continue;
    // Quotes the line as it was read, with its comment, and counts from 1.
    auto bad = [&] { return vcl::Exception(vcl::Format(SStyleBadLine, {i + 1, lines.Strings(i)})); };
    if (line.front() == u'[') {
      // A lone "[" fails here, so a line that passes has at least two characters and size() - 2
      // below cannot wrap around.
      if (line.back() != u']') throw bad();
      // An unknown section name is accepted at this point; the first key line under it raises.
      section = vcl::AnsiLowerCase(vcl::Trim(vcl::StringView(line).substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find(u'=');
    if (eq == vcl::String::npos || eq == 0) throw bad();
    const vcl::String key = vcl::Trim(vcl::StringView(line).substr(0, eq));
    const vcl::String value = vcl::AnsiLowerCase(vcl::Trim(vcl::StringView(line).substr(eq + 1)));
    if (section == u"style" && vcl::SameText(key, u"name")) {
      // Cut from the line again because value is already in lower case and the name must keep its
      // capitals.
      name = vcl::Trim(vcl::StringView(line).substr(eq + 1));
      continue;
    }
    if (section == u"metrics") {
      constexpr vcl::Integer kLargest = 64;
      vcl::TStyleMetric metric{};
      // Text that is no number becomes 0 and is refused by the range test: "abc", "0" and "65"
      // raise, "64" passes.
      const vcl::Integer size = vcl::StrToIntDef(value, 0);
      if (!vcl::StyleMetricFromName(key, metric) || size < 1 || size > kLargest) throw bad();
      metrics[static_cast<size_t>(metric)] = size;
      continue;
    }
    // Lets two forms through: "#" with six more characters, such as "#ff8000", or a text with a
    // comma. A colour name such as "red" is refused before ParseColorValue sees it.
    const bool rgb = !value.empty() && (value[0] == u'#' ? value.size() == 7 : value.find(u',') != vcl::String::npos);
    if (!rgb) throw bad();
    const vcl::TColor color = ParseColorValue(value);
    vcl::TColor ident = 0;
    vcl::TStyleFont font{};
    // System colour identifiers are negative, with their index in the low byte: clWindow is
    // $FF000005 and sets entry 5. An ordinary colour such as clRed is positive and ends as a bad
    // line. The bound keeps the index inside the table.
    if (section == u"systemcolors" && vcl::IdentToColor(key, ident) && ident < 0 && (ident & 0xFF) < vcl::kSysColorCount)
      systemColors[static_cast<size_t>(ident & 0xFF)] = static_cast<vcl::TColorRef>(color);
    else if (section == u"stylecolors" && vcl::SameText(vcl::StyleColorName(vcl::StyleColorFromName(key)), key))
      styleColors[static_cast<size_t>(vcl::StyleColorFromName(key))] = color;
    else if (section == u"stylefonts" && vcl::StyleFontFromName(key, font))
      fontColors[static_cast<size_t>(font)] = color;
    else
      throw bad();
  }
  FName = name;
  FStyleColors = styleColors;
  FFontColors = fontColors;
  FSystemColors = systemColors;
  FMetrics = metrics;
}

// Fits a caption to the text area. With caption (0, 0, 200, 30), text area (8, -6, 180, 24), a
// part other than 78, a screen of 96 and ADpi 144, the sides become 8 and 180, the negative top
// moves the caption down to 6 and 36, and the bottom grows to 36 * 144 / 96 = 54. Part 78 keeps
// its own left edge when that lies further right.
vcl::TRect TQvZefaStyle::CaptionTextRect(vcl::TRect ACaptionRect, const vcl::TRect& ATextRect, vcl::Integer APart,
                                         vcl::Integer AScreenPixelsPerInch, vcl::Integer ADpi) {
  constexpr vcl::Integer kSmallCaption = 78;
  if (APart != kSmallCaption || ACaptionRect.Left < ATextRect.Left) ACaptionRect.Left = ATextRect.Left;
  ACaptionRect.Right = ATextRect.Right;
  if (ATextRect.Top < 0) {
    ACaptionRect.Top -= ATextRect.Top;
    ACaptionRect.Bottom -= ATextRect.Top;
  }
  // Only the bottom is scaled, so the caption grows taller without moving. The first test also
  // rules out a division by zero, and the Int64 product cannot overflow.
  if (AScreenPixelsPerInch > 0 && AScreenPixelsPerInch < ADpi)
    ACaptionRect.Bottom = static_cast<vcl::Integer>(static_cast<vcl::Int64>(ACaptionRect.Bottom) * ADpi / AScreenPixelsPerInch);
  return ACaptionRect;
}

bool TQvZefaStyle::DoDrawElement(vcl::TCanvas* ACanvas, const TThemedElementDetails& ADetails, const vcl::TRect& R,
                                 const vcl::TRect* AClipRect, vcl::Integer ADpi) {
  if (ADetails.Element == vcl::teHeader && ADetails.Part == 16) {
    // The sort glyph: a triangle of 8 x 4 pixels, pointing up in state 0 and down in state 1.
    std::vector<vcl::TPoint> triangle;
    if (ADetails.State == 0) triangle = {{4, 11}, {12, 11}, {8, 7}};
    else if (ADetails.State == 1) triangle = {{4, 7}, {12, 7}, {8, 11}};
    // Other states draw nothing but still answer True, so the inherited style is not asked for a
    // glyph.
    if (triangle.empty()) return true;
    const vcl::TColor colour = GetStyleFontColor(vcl::sfHeaderSectionTextNormal);
    ACanvas->Pen()->SetColor(colour);
    ACanvas->Brush()->SetColor(colour);
    ACanvas->Brush()->SetStyle(vcl::bsSolid);
    // The points were offsets from the top left corner of R: with R at (100, 20) the tip (8, 7)
    // lands on (108, 27).
    for (vcl::TPoint& p : triangle) p = {R.Left + p.X, R.Top + p.Y};
    ACanvas->Polygon(triangle);
    return true;
  }
  if (ADetails.Element == vcl::teWindow) {
    try {
      return vcl::TCustomStyle::DoDrawElement(ACanvas, ADetails, R, AClipRect, ADpi);
    } catch (const std::exception&) {
      return false;  // a window frame that cannot be drawn stays as the window layer left it
    }
  }
  return vcl::TCustomStyle::DoDrawElement(ACanvas, ADetails, R, AClipRect, ADpi);
}

// The cases are tried in order and the first that fits decides; a text that fits none reaches the
// inherited call at the end.
bool TQvZefaStyle::DoDrawText(vcl::TCanvas* ACanvas, const TThemedElementDetails& ADetails, vcl::StringView AText,
                              vcl::TRect& R, vcl::TTextFormat AFlags, const vcl::TStyleTextOptions& AOptions,
                              vcl::Integer ADpi) {
  const TThemedElementDetails& d = ADetails;
  if (d.Element == vcl::teTextLabel && d.Part == 0 && AOptions.TextColor != vcl::clNone &&
      AOptions.TextColor != vcl::clWindowText) {
    // Drawn (or, with tfCalcRect, measured) directly in that colour: a label that sizes itself
    // measures its text here before it paints it.
    vcl::TStyleTextOptions direct;
    // A system colour is resolved to its RGB value first. The new options carry nothing but this
    // colour; other settings in AOptions are not passed on.
    direct.TextColor = static_cast<vcl::TColor>(vcl::ColorToRGB(AOptions.TextColor));
    return vcl::TCustomStyle::DoDrawText(ACanvas, d, AText, R, AFlags, direct, ADpi);
  }
  // Measuring with tfCalcRect is excluded here and falls through to the inherited style.
  if (d.Element == vcl::teButton && d.Part == 1 && !AText.empty() && (AFlags & vcl::tfCenter) &&
      (AFlags & vcl::tfWordBreak) && !(AFlags & vcl::tfCalcRect))
    return PaintColoredText(ACanvas, d, AText, R, AFlags, AOptions.TextColor, ADpi);
  if (d.Element == vcl::teMenu && d.Part == 0 && (d.State == 28 || d.State == 29) && !AText.empty()) {
    // Measuring cannot go to PaintColoredText, which for a menu leaves R untouched when neither
    // its left nor its top is above 0.
    if (AFlags & vcl::tfCalcRect) return vcl::TCustomStyle::DoDrawText(ACanvas, d, AText, R, AFlags, AOptions, ADpi);
    return PaintColoredText(ACanvas, d, AText, R, AFlags, AOptions.TextColor, ADpi);
  }
  if (d.Element == vcl::teWindow) return PaintColoredText(ACanvas, d, AText, R, AFlags, AOptions.TextColor, ADpi);
  if (d.Element == vcl::teToolBar && d.Part == 0 && d.State == 2 && AText.find(u'&') != vcl::StringView::npos) {
    // The background, which must be painted by now, decides the text colour. A pixel of 45, 45, 48
    // has the mean 46, below 140, and gives sfToolItemTextNormal; 200, 210, 220 has the mean 210
    // and gives sfToolItemTextSelected.
    const vcl::TColorRef under = vcl::ColorToRGB(ACanvas->Pixel(R.Left, R.Top));
    const vcl::Integer mean = static_cast<vcl::Integer>(((under & 0xFF) + ((under >> 8) & 0xFF) + ((under >> 16) & 0xFF)) / 3);
    vcl::TStyleTextOptions options = AOptions;
    options.TextColor = GetStyleFontColor(mean < 140 ? vcl::sfToolItemTextNormal : vcl::sfToolItemTextSelected);
    return vcl::TCustomStyle::DoDrawText(ACanvas, d, AText, R, AFlags, options, ADpi);
  }
  return vcl::TCustomStyle::DoDrawText(ACanvas, d, AText, R, AFlags, AOptions, ADpi);
}

bool TQvZefaStyle::DoGetElementContentRect(vcl::TCanvas* ACanvas, const TThemedElementDetails& ADetails,
                                           const vcl::TRect& ABounds, vcl::TRect& AContentRect, vcl::Integer ADpi) {
  const bool answer = vcl::TCustomStyle::DoGetElementContentRect(ACanvas, ADetails, ABounds, AContentRect, ADpi);
  // A rectangle with neither width nor height counts as no answer and gives way to the whole
  // bounds, with True even if the inherited answer was False. One that is empty in a single
  // direction, such as (0, 0, 50, 0), is kept.
  if (AContentRect.Left == AContentRect.Right && AContentRect.Top == AContentRect.Bottom) {
    AContentRect = ABounds;
    return true;
  }
  return answer;
}

// Draws AText in AColor, answering False for element parts outside the ranges below. The calls
// name TCustomStyle explicitly; a plain DoDrawText would lead back into this style's override and
// from there to here again.
bool TQvZefaStyle::PaintColoredText(vcl::TCanvas* ACanvas, const TThemedElementDetails& ADetails, vcl::StringView AText,
                                    vcl::TRect& R, vcl::TTextFormat AFlags, vcl::TColor AColor, vcl::Integer ADpi) {
  if (!HasStyleSource()) return false;
  vcl::TStyleTextOptions options;
  options.TextColor = AColor;
  const vcl::Integer part = ADetails.Part;
  switch (ADetails.Element) {
    case vcl::teButton:
      if (part < 1 || part > 4) return false;
      break;
    case vcl::teHeader:
      if (part < 13 || part > 15) return false;
      break;
    case vcl::teStatus:
      if (part != 22) return false;
      break;
    case vcl::teTab:
      if (part < 39 || part > 46) return false;
      break;
    case vcl::teMenu:
      // Painted only when R starts to the right of or below the origin. The answer is False either
      // way, so it does not tell whether anything was drawn.
      if (R.Left > 0 || R.Top > 0) vcl::TCustomStyle::DoDrawText(ACanvas, ADetails, AText, R, AFlags, options, ADpi);
      return false;
    case vcl::teWindow: {
      // With ADpi 0 or less the screen value is 96, which is not below ADpi, so CaptionTextRect
      // does not scale.
      const vcl::Integer screenPpi = ADpi > 0 && vcl::Screen() ? vcl::Screen()->PixelsPerInch() : 96;
      // R serves as both rectangles, so only a negative top or the DPI step changes anything. The
      // text is drawn in the copy, and the caller's R stays as it was.
      vcl::TRect caption = CaptionTextRect(R, R, part, screenPpi, ADpi);
      return vcl::TCustomStyle::DoDrawText(ACanvas, ADetails, AText, caption, AFlags, options, ADpi);
    }
    default:
      break;
  }
  return vcl::TCustomStyle::DoDrawText(ACanvas, ADetails, AText, R, AFlags, options, ADpi);
}

}  // namespace project
