// Geometry and colour helpers of the component library.
#include "components/QCLFunc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "controls/VclPageControl.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QRLSystem.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;
using vcl::TPoint;
using vcl::TRect;

// Each edge moves outward by Delta, so width and height change by twice that. A negative Delta
// shrinks the rectangle and does not stop at zero size: {0, 0, 4, 4} with -3 becomes {3, 3, 1, 1}.
void QCLRect::Grow(TRect& R, Integer Delta) noexcept {
  R.Left -= Delta;
  R.Top -= Delta;
  R.Right += Delta;
  R.Bottom += Delta;
}

void QCLRect::MoveBy(TRect& R, Integer DeltaX, Integer DeltaY) noexcept {
  R.Left += DeltaX;
  R.Right += DeltaX;
  R.Top += DeltaY;
  R.Bottom += DeltaY;
}

// Moving by the distance from the present corner keeps the size.
void QCLRect::MoveTo(TRect& R, Integer X, Integer Y) noexcept { MoveBy(R, X - R.Left, Y - R.Top); }

// Strict on all four sides: in {0, 0, 10, 10} the coordinates 1 to 9 count as inside, 0 and 10 do
// not.
bool QCLRect::Point(const TRect& R, TPoint P) noexcept {
  return R.Left < P.X && P.X < R.Right && R.Top < P.Y && P.Y < R.Bottom;
}

// The order of arguments matters: R1 is the inner rectangle, R2 the outer one. Shared edges still
// count as included.
bool QCLRect::Include(const TRect& R1, const TRect& R2) noexcept {
  return R1.Left >= R2.Left && R1.Top >= R2.Top && R1.Right <= R2.Right && R1.Bottom <= R2.Bottom;
}

TRect QCLRect::Intersection(const TRect& R1, const TRect& R2) noexcept {
  const TRect r{std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
                std::min(R1.Bottom, R2.Bottom)};
  // Rectangles that lie apart give crossed edges, such as Left 8 and Right 5 for the spans 0 to 5
  // and 8 to 12. What IsValid turns down becomes the zero rectangle, and IsIntersection relies on
  // IsNull to read that as no overlap.
  return IsValid(r) ? r : TRect{};
}

bool QCLRect::IsIntersection(const TRect& R1, const TRect& R2) noexcept { return !IsNull(Intersection(R1, R2)); }

TPoint QCLRect::CentralPoint(const TRect& R) noexcept { return {R.Left + R.Width() / 2, R.Top + R.Height() / 2}; }

// BoundsRect is in the parent's client coordinates, so it is the parent that converts both corners
// to the screen. A control without a parent fails the assertion.
TRect QCLRect::AbsoluteBoundsRect(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr && AControl->Parent() != nullptr);
  const TRect b = AControl->BoundsRect();
  const TPoint tl = AControl->Parent()->ClientToScreen(TPoint{b.Left, b.Top});
  const TPoint br = AControl->Parent()->ClientToScreen(TPoint{b.Right, b.Bottom});
  return {tl.X, tl.Y, br.X, br.Y};
}

// The rectangle has to lie within the work area of one single monitor; one that straddles two
// monitors is refused even if the two together cover it.
bool QCLRect::IsRectInAnyMonitor(const TRect& R) {
  const vcl::TScreen* screen = vcl::Screen();
  for (Integer i = 0; i < screen->MonitorCount(); ++i)
    if (Include(R, screen->Monitors(i).WorkareaRect)) return true;
  return false;
}

namespace {

/// The monitor the screen's active form is on; the primary one without an active form.
vcl::TMonitor ActiveMonitor() {
  const vcl::TScreen* screen = vcl::Screen();
  const vcl::TCustomForm* active = screen->ActiveCustomForm();
  return active ? screen->MonitorFromRect(active->BoundsRect()) : screen->PrimaryMonitor();
}

}  // namespace

// The answer follows the active form, so it can change between two calls when another form on
// another monitor becomes active.
TRect QCLRect::GetScreenBounds() { return ActiveMonitor().WorkareaRect; }

TRect QCLRect::GetScreenBounds(Integer AMonitorIndex) { return vcl::Screen()->Monitors(AMonitorIndex).WorkareaRect; }

// This is the corner of the whole monitor, whereas GetScreenBounds gives the work area;
// GetHappyPosition takes its shift from the pair. Without an active form the answer is (0, 0),
// whatever the primary monitor's corner is.
TPoint QCLRect::GetMonitorLeftTopPoint() {
  return vcl::Screen()->ActiveCustomForm() ? ActiveMonitor().BoundsRect.TopLeft() : TPoint{0, 0};
}

TPoint QCLRect::GetPrimaryMonitorZeroPoint() { return vcl::Screen()->PrimaryMonitor().WorkareaRect.TopLeft(); }

Integer QCLRect::CentredStart(Integer AStart, Integer AExtent, Integer ASize) noexcept {
  // A size larger than the extent starts before AStart: start 0, extent 100 and size 140 give -20.
  // The 64-bit sum cannot overflow, and the clamp brings it back into Integer range.
  const int64_t at = int64_t{AStart} + (int64_t{AExtent} - ASize) / 2;
  return static_cast<Integer>(
      std::clamp<int64_t>(at, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// Finds a place for a window of the given size next to a control: the first of twelve places
// around AControlRect that lies wholly in one monitor's work area, otherwise the centre of the
// active monitor's work area. AShifted alters only a place beside the rectangle; the centre is
// returned as it is.
TPoint QCLRect::GetHappyPosition(const TRect& AControlRect, Integer AWidth, Integer AHeight, bool AShifted) {
  const TRect wa = GetScreenBounds();
  const TPoint shift = Shift(GetMonitorLeftTopPoint(), wa.TopLeft());
  const TPoint centre{CentredStart(wa.Left, wa.Width(), AWidth), CentredStart(wa.Top, wa.Height(), AHeight)};
  if (IsNull(AControlRect)) return centre;
  // A size that no monitor's work area holds (a damaged stored one) has no place beside the
  // rectangle; one below zero is taken as none.
  const Integer width = std::max<Integer>(AWidth, 0), height = std::max<Integer>(AHeight, 0);
  // One monitor with enough room is sufficient here, and it need not be the active one, because
  // the candidates below are also tested against every monitor.
  bool fits = false;
  const vcl::TScreen* screen = vcl::Screen();
  for (Integer i = 0; i < screen->MonitorCount() && !fits; ++i) {
    const TRect m = screen->Monitors(i).WorkareaRect;
    fits = width <= m.Width() && height <= m.Height();
  }
  if (!fits) return centre;
  // The places are reckoned wide: a rectangle out at the integer's edges gives places that no
  // integer holds, and those are no places for the form.
  const int64_t left = AControlRect.Left, top = AControlRect.Top, right = AControlRect.Right,
                bottom = AControlRect.Bottom, w = width, h = height;
  // Centred on the work area itself, also when it is not the primary monitor's.
  const int64_t across = wa.Left + (wa.Width() - w) / 2, along = wa.Top + (wa.Height() - h) / 2;
  // The order is the order of preference. For the rectangle {100, 100, 200, 120} and a 50 x 30
  // window the first places are (100, 120) below, (200, 100) to the right, (150, 120) below with
  // right edges aligned, and (50, 100) to the left. The last four touch one side of the rectangle
  // but are centred on the work area along the other axis.
  const struct {
    int64_t X, Y;
  } candidates[] = {
      {left, bottom},   {right, top},          {right - w, bottom}, {left - w, top},
      {left, top - h},  {right, bottom - h},   {right - w, top - h}, {left - w, bottom - h},
      {across, bottom}, {across, top - h},     {right, along},       {left - w, along},
  };
  const auto holds = [](int64_t AValue) {
    return AValue >= std::numeric_limits<Integer>::min() && AValue <= std::numeric_limits<Integer>::max();
  };
  for (const auto& c : candidates) {
    // The far corner is checked as well as the near one, since Bounds adds the size to the
    // position in plain integers.
    if (!holds(c.X) || !holds(c.Y) || !holds(c.X + w) || !holds(c.Y + h)) continue;
    const TPoint p{static_cast<Integer>(c.X), static_cast<Integer>(c.Y)};
    if (IsRectInAnyMonitor(vcl::Bounds(p.X, p.Y, width, height))) return AShifted ? TPoint{p.X - shift.X, p.Y - shift.Y} : p;
  }
  return centre;
}

// ---- colours

void CFxColor::DecodeColor(vcl::TColor AColor, vcl::Byte& ARed, vcl::Byte& ABlue, vcl::Byte& AGreen) noexcept {
  // Red is the lowest byte, then green, then blue. The output parameters run red, blue, green, and
  // as all three are bytes the compiler will not notice a swap. The top byte is dropped, which is
  // why BlendColors resolves system colours with ColorToRGB before coming here.
  const auto c = static_cast<uint32_t>(AColor);
  ARed = static_cast<vcl::Byte>(c & 0xFF);
  AGreen = static_cast<vcl::Byte>((c >> 8) & 0xFF);
  ABlue = static_cast<vcl::Byte>((c >> 16) & 0xFF);
}

Integer CFxColor::EncodeColor(Integer ARed, Integer ABlue, Integer AGreen) noexcept {
  // Only the upper end is limited: 300 gives 255, but a negative value keeps its low byte, so -1
  // gives 255 too. The shares from BlendColors are already within 0 to 255.
  auto part = [](Integer AV) { return static_cast<uint32_t>(AV >= 255 ? 255 : AV & 0xFF); };
  return static_cast<Integer>(part(ARed) | (part(AGreen) << 8) | (part(ABlue) << 16));
}

Integer CFxColor::FontColorForBackColor(vcl::TColor AColor) noexcept {
  vcl::Byte r = 0, b = 0, g = 0;
  DecodeColor(AColor, r, b, g);
  // Green weighs one and a half times as much as red or blue. Pure red gives 85 and gets white
  // text; pure green gives 127.5 and gets black.
  return (r + b + g * 3.0 / 2) / 3 < 86 ? 0xFFFFFF : 0;
}

// APercent is the share of AColor1. At 35, a channel of 0 over 255 becomes 255 + floor(-89.25) =
// 165.
vcl::TColor CFxColor::BlendColors(vcl::TColor AColor1, vcl::TColor AColor2, Integer APercent) noexcept {
  vcl::Byte r1 = 0, b1 = 0, g1 = 0, r2 = 0, b2 = 0, g2 = 0;
  DecodeColor(static_cast<vcl::TColor>(vcl::ColorToRGB(AColor1)), r1, b1, g1);
  DecodeColor(static_cast<vcl::TColor>(vcl::ColorToRGB(AColor2)), r2, b2, g2);
  auto mix = [APercent](Integer AC1, Integer AC2) -> Integer {
    // The whole-number half equals what the general formula below gives: 5 and 10 make 7 either
    // way.
    if (APercent == 50) return (AC1 + AC2) / 2;
    // The product first: (c1 - c2) * APercent / 100 is then the correctly rounded quotient. In
    // floating point, exact for any share, and limited before it becomes an integer again.
    const double v = AC2 + std::floor((AC1 - AC2) * static_cast<double>(APercent) / 100.0);
    // A share outside 0 to 100 can leave the byte range: 200 and 100 at 300 percent would make
    // 400, which is cut to 255.
    return static_cast<Integer>(std::clamp(v, 0.0, 255.0));
  };
  return static_cast<vcl::TColor>(EncodeColor(mix(r1, r2), mix(b1, b2), mix(g1, g2)));
}

void CFxColor::ConvertRGB2HSL(vcl::Byte ARed, vcl::Byte AGreen, vcl::Byte ABlue, double& AHue, double& ASaturation,
                              double& ALuminance) noexcept {
  const double r = ARed / 255.0, g = AGreen / 255.0, b = ABlue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  ALuminance = (mx + mn) / 2;
  // Greys have no hue, and leaving here also keeps the divisions below from a zero divisor: for
  // white, 2 - mx - mn is 0.
  if (delta == 0 || ALuminance == 0) {
    ASaturation = 0;
    AHue = 0;
    return;
  }
  ASaturation = ALuminance <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
  double h = 0;
  // Comparing doubles exactly is sound here because mx is a copy of one of the three values. Red
  // with more blue than green gives a negative angle, which a full turn brings back: (255, 0, 128)
  // goes from about -30 to about 330 degrees.
  if (mx == r) {
    h = (g - b) / delta * 60;
    if (h < 0) h += 360;
  } else if (mx == g) {
    h = (b - r) / delta * 60 + 120;
  } else {
    h = (r - g) / delta * 60 + 240;
  }
  // Hue leaves as a fraction of a full turn, the scale ConvertHSL2RGB takes.
  AHue = h / 360;
}

void CFxColor::ConvertHSL2RGB(double AHue, double ASaturation, double ALuminance, vcl::Byte& ARed, vcl::Byte& AGreen,
                              vcl::Byte& ABlue) noexcept {
  auto byte = [](double AV) { return static_cast<vcl::Byte>(std::clamp(std::lround(AV * 255), 0L, 255L)); };
  if (ASaturation == 0) {
    ARed = AGreen = ABlue = byte(ALuminance);
    return;
  }
  // q is the highest and p the lowest channel level; each channel is read off the same curve a
  // third of a turn apart. Hue 0, saturation 1, luminance 0.5 give q = 1 and p = 0, hence red 255
  // and green and blue 0.
  const double q = ALuminance < 0.5 ? ALuminance * (1 + ASaturation) : ALuminance + ASaturation - ALuminance * ASaturation;
  const double p = 2 * ALuminance - q;
  auto channel = [p, q](double AT) {
    // One correction by a full turn is enough as long as the hue is between 0 and 1, since the
    // channels are only a third away from it.
    if (AT < 0) AT += 1;
    if (AT > 1) AT -= 1;
    if (AT < 1.0 / 6) return p + (q - p) * 6 * AT;
    if (AT < 0.5) return q;
    if (AT < 2.0 / 3) return p + (q - p) * (2.0 / 3 - AT) * 6;
    return p;
  };
  ARed = byte(channel(AHue + 1.0 / 3));
  AGreen = byte(channel(AHue));
  ABlue = byte(channel(AHue - 1.0 / 3));
}

vcl::TColor CFxColor::GetVisibleContrastColor(vcl::TColor ABackGroundColor) noexcept {
  // clDefault stands for no particular colour, so it is answered before ColorToRGB and the
  // brightness sum.
  if (ABackGroundColor == vcl::clDefault) return vcl::clBlack;
  vcl::Byte r = 0, b = 0, g = 0;
  DecodeColor(static_cast<vcl::TColor>(vcl::ColorToRGB(ABackGroundColor)), r, b, g);
  // The weights add up to 1, so 127.5 is the middle of the range. The limit differs from
  // FontColorForBackColor's: on a grey of 100 this answers white, the other black.
  return r * 0.3 + g * 0.59 + b * 0.11 > 127.5 ? vcl::clBlack : vcl::clWhite;
}

// ---- CFxTheme ------------------------------------------------------------------------------------------

namespace {

// One colour shared by the whole program. GetTabSheetColor fills it on first use, and it stays the
// same through a change of style until ResetTabSheetColor empties it.
struct TTabSheetColorCache {
  bool Valid = false;
  vcl::TColor Color = vcl::clNone;
};

TTabSheetColorCache& TabSheetColorCache() {
  static TTabSheetColorCache cache;
  return cache;
}

// The no-break space that pads tab captions.
constexpr vcl::Char kNoBreakSpace = u'\u00A0';

}  // namespace

vcl::Integer CFxTheme::TextHeight(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails) {
  VCL_ASSERT(vcl::StyleServices()->Enabled());
  // The sample has a capital and a descender, so the height does not depend on the text to be
  // shown later.
  return TextHeightEx(ACanvas, ADetails, u"Wg", vcl::tfSingleLine);
}

vcl::Integer CFxTheme::TextHeightEx(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails,
                                    vcl::StringView AText, vcl::TTextFormat ATextFlags) {
  vcl::TRect extent;
  const bool measured = GetThemeTextExtent(ACanvas, ADetails, AText, ATextFlags, extent);
  // A null canvas makes the measurement fail and so ends here.
  VCL_ASSERT(measured);
  return extent.Height();
}

bool CFxTheme::GetThemeTextExtent(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails,
                                  vcl::StringView AText, vcl::TTextFormat ATextFlags, vcl::TRect& AExtent) {
  vcl::TCustomStyle style;
  AExtent = vcl::TRect{};
  // tfCalcRect makes DrawText write the needed size into AExtent instead of painting. AExtent is
  // cleared first, so what the caller had in it plays no part.
  return ACanvas && style.DrawText(ACanvas, ADetails, AText, AExtent, ATextFlags | vcl::tfCalcRect, {});
}

vcl::TColor CFxTheme::GetTabSheetColor() {
  TTabSheetColorCache& cache = TabSheetColorCache();
  if (!cache.Valid) {
    constexpr vcl::Integer kTabBody = 10;
    vcl::TBitmap bmp;
    bmp.SetSize(300, 300);
    vcl::TCustomStyle style;
    // The colour is found by painting the element off screen and reading one pixel ten in from the
    // corner, away from the outer edge.
    style.DrawElement(bmp.Canvas(), {vcl::teTab, kTabBody, 0}, vcl::Rect(0, 0, 300, 300));
    cache.Color = static_cast<vcl::TColor>(vcl::ColorToRGB(bmp.Canvas()->Pixel(10, 10)));
    cache.Valid = true;
  }
  return cache.Color;
}

void CFxTheme::ResetTabSheetColor() noexcept { TabSheetColorCache() = {}; }

bool CFxTheme::CheckTabSheetParent(vcl::TWinControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  // The search starts at the parent, so a tab sheet passed in does not count itself. A sheet with
  // a hidden tab does not end the search; a visible one further out still counts.
  for (vcl::TWinControl* p = AControl->Parent(); p; p = p->Parent())
    if (auto* sheet = dynamic_cast<qvcl::TQvclTabSheet*>(p); sheet && sheet->TabVisible()) return true;
  return false;
}

void CFxTheme::UpdateTabsCaption(project::IQvZefaStyleManagerACe* AStylesManager, qvcl::TQVclPageControl* APageControl) {
  VCL_ASSERT(APageControl != nullptr);
  const bool wanted = qrl::QRLSystem::GetWindowsVersion() >= qrl::wvWinVista && vcl::StyleServices()->Enabled() &&
                      AStylesManager && AStylesManager->GetSelectedStyle() == project::ssSystem;
  // Captions change only when their padding differs from what is wanted, so repeated calls do not
  // lengthen them. An empty caption counts as unpadded and also receives the two spaces.
  for (vcl::Integer i = 0; i < APageControl->PageCount(); ++i) {
    qvcl::TQvclTabSheet* page = APageControl->Pages(i);
    vcl::String caption = page->Caption();
    const bool padded = !caption.empty() && caption.back() == kNoBreakSpace;
    if (wanted && !padded) {
      page->SetCaption(caption + vcl::String(2, kNoBreakSpace));
    } else if (!wanted && padded) {
      // Only the padding goes: at most the two no-break spaces at the end, never a letter before
      // a single one.
      for (int k = 0; k < 2 && !caption.empty() && caption.back() == kNoBreakSpace; ++k) caption.pop_back();
      page->SetCaption(caption);
    }
  }
}

// ---- CFxCanvas -----------------------------------------------------------------------------------------

namespace {

// Draws the condensed copy and then the text with ADraw(dx) (dx: how far right), restoring the
// canvas's brush style, font colour and style.
template <class Draw>
void DrawCondensed(vcl::TCanvas* ACanvas, vcl::TPoint AOrigin, Draw ADraw) {
  VCL_ASSERT(ACanvas != nullptr);
  vcl::TFont& font = *ACanvas->Font();
  const vcl::TBrushStyle brush = ACanvas->Brush()->Style();
  const vcl::TColor colour = font.Color();
  const vcl::Byte style = font.Style();
  // The guard puts the canvas back even when ADraw throws.
  vcl::TScopeExit restore([&] {
    ACanvas->Brush()->SetStyle(brush);
    font.SetColor(colour);
    font.SetStyle(style);
  });
  // A bold font is drawn once, without the blended copy.
  if (!(style & vcl::fsBold)) {
    // This pixel stands for the background and must be read before anything is drawn. The clear
    // brush then keeps the second pass from wiping out the first.
    const vcl::TColor under = ACanvas->Pixel(AOrigin.X, AOrigin.Y);
    ACanvas->Brush()->SetStyle(vcl::bsClear);
    font.SetColor(CFxColor::BlendColors(colour, under, 35));
    ADraw(1);
  }
  ACanvas->Brush()->SetStyle(vcl::bsClear);
  font.SetColor(colour);
  ADraw(0);
}

}  // namespace

void CFxCanvas::TextOutCondens(vcl::TCanvas* ACanvas, vcl::Integer AX, vcl::Integer AY, vcl::StringView AText) {
  DrawCondensed(ACanvas, {AX, AY}, [&](vcl::Integer ADx) { ACanvas->TextOut(AX + ADx, AY, AText); });
}

void CFxCanvas::TextRectCondens(vcl::TCanvas* ACanvas, const vcl::TRect& ARect, vcl::StringView AText,
                                vcl::TTextFormat ATextFormat) {
  // tfSingleLine outranks tfWordBreak. Wrapped text goes through TextRectWrapped, which receives
  // only the centre and right flags.
  const bool wrap = (ATextFormat & vcl::tfWordBreak) && !(ATextFormat & vcl::tfSingleLine);
  DrawCondensed(ACanvas, {ARect.Left, ARect.Top}, [&](vcl::Integer ADx) {
    // Each pass shifts a fresh copy of ARect, so the offset does not add up, and the width stays
    // the same for both.
    vcl::TRect r = ARect;
    r.Offset(ADx, 0);
    if (wrap)
      vcl::TextRectWrapped(*ACanvas, r, AText, ATextFormat & (vcl::tfCenter | vcl::tfRight),
                           !(ATextFormat & vcl::tfVerticalCenter));
    else
      ACanvas->TextRect(r, AText, ATextFormat);
  });
}

// False only when an action link exists and reports that it supplies the caption; a caption
// without such a link belongs to the control itself.
bool TControlHelper::IsCaptionStored(vcl::TControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  vcl::TControlActionLink* link = AControl->ActionLink();
  return !link || !link->IsCaptionLinked();
}

void TControlHelper::SetEnabledFromAction(vcl::TControl* AControl, vcl::TBasicAction* AAction, bool AOnlyWhenEnabled) {
  VCL_ASSERT(AControl != nullptr);
  auto* action = dynamic_cast<vcl::TCustomAction*>(AAction);
  // A null action, or one that is not a TCustomAction, leaves the control alone. With
  // AOnlyWhenEnabled a disabled control stays disabled, so the action can switch it off but not
  // on.
  if (!action || (AOnlyWhenEnabled && !AControl->Enabled())) return;
  AControl->SetEnabled(action->Enabled());
}

// The font's orientation goes back as it was: a caller's next text on the same canvas reads across.
void TCanvasHelper::AngleTextOut(vcl::TCanvas* ACanvas, Integer AOrientation, Integer X, Integer Y,
                                 vcl::StringView AText) {
  VCL_ASSERT(ACanvas != nullptr);
  vcl::TFont& font = *ACanvas->Font();
  const vcl::TBrushStyle brush = ACanvas->Brush()->Style();
  const Integer orientation = font.Orientation();
  vcl::TScopeExit restore([&] {
    ACanvas->Brush()->SetStyle(brush);
    font.SetOrientation(orientation);
  });
  ACanvas->Brush()->SetStyle(vcl::bsClear);
  font.SetOrientation(AOrientation);
  ACanvas->TextOut(X, Y, AText);
}

// Unlike AngleTextOut this leaves the caller's brush in force, and the angle comes after the
// coordinates instead of before them. All three are integers, so a mix-up compiles.
void TCanvasHelper::RotatedTextOut(vcl::TCanvas* ACanvas, Integer X, Integer Y, Integer AAngle, vcl::StringView AText) {
  VCL_ASSERT(ACanvas != nullptr);
  vcl::TFont& font = *ACanvas->Font();
  const Integer orientation = font.Orientation();
  vcl::TScopeExit restore([&] { font.SetOrientation(orientation); });
  font.SetOrientation(AAngle);
  ACanvas->TextOut(X, Y, AText);
}

void CFxCanvas::AngleTextOutCondens(vcl::TCanvas* ACanvas, Integer AAngle, Integer AX, Integer AY,
                                    vcl::StringView AText) {
  VCL_ASSERT(ACanvas != nullptr);
  vcl::TFont& font = *ACanvas->Font();
  const vcl::TColor colour = font.Color();
  const vcl::Byte style = font.Style();
  vcl::TScopeExit restore([&] {
    font.SetColor(colour);
    font.SetStyle(style);
  });
  // Bold is taken off for both passes, whereas DrawCondensed keeps it and skips the copy.
  font.SetStyle(style & ~vcl::fsBold);
  // The angle is in tenths of a degree and picks the copy's offset by 45-degree sectors: 900 gives
  // (0, 1), 450 gives (1, 1), 0 gives (1, 0). Outside -1124 to 1125 the offset stays (0, 0) and
  // the copy lies exactly under the text.
  TPoint offset{0, 0};
  if (AAngle >= 676 && AAngle <= 1125) offset = {0, 1};
  else if (AAngle >= 226 && AAngle <= 675) offset = {1, 1};
  else if (AAngle >= -224 && AAngle <= 225) offset = {1, 0};
  else if (AAngle >= -674 && AAngle <= -225) offset = {1, -1};
  else if (AAngle >= -1124 && AAngle <= -675) offset = {0, -1};
  // The background pixel is read before the first pass, and the blended copy goes down first so
  // that the text in its full colour lies on top. AngleTextOut looks after the brush and the
  // orientation itself, so only colour and style are restored here.
  font.SetColor(CFxColor::BlendColors(colour, ACanvas->Pixel(AX, AY), 35));
  TCanvasHelper::AngleTextOut(ACanvas, AAngle, AX + offset.X, AY + offset.Y, AText);
  font.SetColor(colour);
  TCanvasHelper::AngleTextOut(ACanvas, AAngle, AX, AY, AText);
}

}  // namespace qcl
