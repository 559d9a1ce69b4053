/*
 * Implements the drawing layer: colour lookup, the font, pen and brush objects, the canvas, and
 * the graphics that hold pixels. A drawing call on TCanvas fetches its device, hands it value
 * snapshots (Spec) of the font, pen or brush with colours already resolved to RGB, and then
 * reports through Changed. Measuring also works without a device, through the window system or a
 * shared raster device. TBitmap lends its pixel buffer to a device that its canvas draws on, so
 * that device must be released before the buffer is replaced. TPicture owns one graphic and passes
 * its change notices on as its own.
 */
#include "ui/Graphics.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "base/ComponentStreams.h"
#include "base/Exceptions.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/EllipsisFit.h"
#include "ui/PaintDevices.h"

namespace vcl {

namespace {

const TTypeInfo& FontStyleInfo() {
  static const TTypeInfo info{tkEnumeration, u"TFontStyle", {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"},
                              nullptr, nullptr};
  return info;
}
const TTypeInfo& FontStylesInfo() {
  // Holds a pointer to the element type's description, which stays valid because both are
  // function-local statics.
  static const TTypeInfo info{tkSet, u"TFontStyles", {}, &FontStyleInfo(), nullptr};
  return info;
}

// Style is a plain Byte, so it is given the set description explicitly to be streamed as a set.
// Name goes through a lambda because SetName takes a StringView while the property delivers a
// String.
void RegisterFontStreaming() {
  TPublished<TFont>()
      .Property(u"Color", &TFont::Color, &TFont::SetColor)
      .Property(u"Height", &TFont::Height, &TFont::SetHeight)
      .Property(u"Name", &TFont::Name, [](TFont& AF, const String& AV) { AF.SetName(AV); })
      .Property(u"Style", &TFont::Style, &TFont::SetStyle, &FontStylesInfo())
      .Register();
}

}  // namespace

namespace {
// Negative heights measure the character, positive ones the whole cell. At 96 pixels per inch, -11
// reads back as size 8: (11 * 72 + 48) / 96 = 8.
std::atomic<Integer> gDefaultFontHeight{-11};

/// The largest font height in pixels, either way: no screen shows more, and sizes and heights
/// beyond it (a size of millions of points, say) are taken at it, so that every conversion between
/// size, height and the device's pixel height stays in range.
constexpr Integer kMaxFontHeight = 32767;

// Takes an Int64 so that callers can pass a product that no longer fits an Integer; the narrowing
// happens only after the clamp.
constexpr Integer ClampFontHeight(Int64 AValue) noexcept {
  return static_cast<Integer>(std::clamp<Int64>(AValue, -kMaxFontHeight, kMaxFontHeight));
}

}  // namespace

Integer DefaultFontHeight() noexcept { return gDefaultFontHeight.load(std::memory_order_relaxed); }
// Relaxed order is enough here, since the value stands alone and publishes no other data.
void SetDefaultFontHeight(Integer AValue) noexcept {
  gDefaultFontHeight.store(ClampFontHeight(AValue), std::memory_order_relaxed);
}

TFont::TFont() {
  // The static's initialiser runs once, when the first font is constructed, even if several
  // threads build fonts at the same time. The comma expression is there only to give the call a
  // value to store.
  static const bool entered = (AddStreamingRegistration(&RegisterFontStreaming), true);
  (void)entered;
}

namespace {

// The system's default colours, COLOR_SCROLLBAR .. COLOR_MENUBAR, as 0x00BBGGRR.
constexpr TColorRef kSysColors[kSysColorCount] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// The buffer is declared before the device built on it, so it is constructed first and destroyed
// last. Every caller shares this one device.
TRasterDevice& FallbackMeasureDevice() {
  static TPixelBuffer empty;
  static TRasterDevice device(empty);
  return device;
}

}  // namespace

namespace {
// Null means that the built-in table applies.
std::atomic<const TColorRef*> gStyleSysColors{nullptr};
}  // namespace

// An index outside the table gives 0, which is black. The acquire load pairs with the release
// store in SetStyleSysColors, so a reader that sees the new pointer also sees the entries written
// before it.
TColorRef GetSysColor(Integer AIndex) noexcept {
  if (AIndex < 0 || AIndex >= kSysColorCount) return 0;
  const TColorRef* style = gStyleSysColors.load(std::memory_order_acquire);
  return style ? style[AIndex] : kSysColors[AIndex];
}

// Ignores the style's table, so the built-in colour can be had while a style is active.
TColorRef GetDefaultSysColor(Integer AIndex) noexcept {
  return AIndex >= 0 && AIndex < kSysColorCount ? kSysColors[AIndex] : 0;
}

// Keeps only the pointer: the table needs kSysColorCount entries and must outlive its use. A
// reader may already have loaded the former pointer, so that table must not be freed at once
// either. Null brings the built-in colours back.
void SetStyleSysColors(const TColorRef* ATable) noexcept { gStyleSysColors.store(ATable, std::memory_order_release); }

namespace {

struct TColorIdent {
  const char16_t* Name;  // lower case
  TColor Color;
};

constexpr TColorIdent kColorIdents[] = {
    {u"clscrollbar", clScrollBar}, {u"clbackground", clBackground}, {u"clactivecaption", clActiveCaption},
    {u"clinactivecaption", clInactiveCaption}, {u"clmenu", clMenu}, {u"clwindow", clWindow},
    {u"clwindowframe", clWindowFrame}, {u"clmenutext", clMenuText}, {u"clwindowtext", clWindowText},
    {u"clcaptiontext", clCaptionText}, {u"clactiveborder", clActiveBorder}, {u"clinactiveborder", clInactiveBorder},
    {u"clappworkspace", clAppWorkSpace}, {u"clhighlight", clHighlight}, {u"clhighlighttext", clHighlightText},
    {u"clbtnface", clBtnFace}, {u"clbtnshadow", clBtnShadow}, {u"clgraytext", clGrayText}, {u"clbtntext", clBtnText},
    {u"clinactivecaptiontext", clInactiveCaptionText}, {u"clbtnhighlight", clBtnHighlight},
    {u"cl3ddkshadow", cl3DDkShadow}, {u"cl3dlight", cl3DLight}, {u"clinfotext", clInfoText}, {u"clinfobk", clInfoBk},
    {u"clhotlight", clHotLight}, {u"clgradientactivecaption", clGradientActiveCaption},
    {u"clgradientinactivecaption", clGradientInactiveCaption}, {u"clmenuhighlight", clMenuHighlight},
    {u"clmenubar", clMenuBar}, {u"clblack", clBlack}, {u"clmaroon", clMaroon}, {u"clgreen", clGreen},
    {u"clolive", clOlive}, {u"clnavy", clNavy}, {u"clpurple", clPurple}, {u"clteal", clTeal}, {u"clgray", clGray},
    {u"clsilver", clSilver}, {u"clred", clRed}, {u"cllime", clLime}, {u"clyellow", clYellow}, {u"clblue", clBlue},
    {u"clfuchsia", clFuchsia}, {u"claqua", clAqua}, {u"clwhite", clWhite}, {u"clnone", clNone},
    {u"cldefault", clDefault}};

}  // namespace

// Compares without regard to case and leaves AColor untouched when no name matches.
bool IdentToColor(StringView AIdent, TColor& AColor) noexcept {
  for (const TColorIdent& c : kColorIdents)
    if (SameText(AIdent, c.Name)) {
      AColor = c.Color;
      return true;
    }
  return false;
}

// The special values are tested first so that they reach neither general case. A negative colour
// carries a system colour index in its low byte: index 5 gives 0xFFFFFF from the built-in table.
// For other colours the top byte is dropped.
TColorRef ColorToRGB(TColor AColor) noexcept {
  if (AColor == clNone) return 0xFFFFFF;
  if (AColor == clDefault) return 0;
  if (AColor < 0) return GetSysColor(AColor & 0xFF);
  return static_cast<TColorRef>(AColor) & 0xFFFFFF;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont, TPen, TBrush -------------------------------------------------------------------------

void TFont::SetName(StringView AValue) {
  if (FName == AValue) return;
  FName = String(AValue);
  Changed();
}

// Converts pixels to points (72 to the inch), adding half the divisor to round to nearest. Height
// -13 at 96 pixels per inch gives (936 + 48) / 96 = 10. The sign is reversed, so a cell height
// reads as a negative size.
Integer TFont::Size() const noexcept {
  const Integer h = FHeight < 0 ? -FHeight : FHeight;
  const Integer s = (h * 72 + FPixelsPerInch / 2) / FPixelsPerInch;
  return FHeight < 0 ? s : -s;
}

// The product is formed in 64 bits and clamped before it narrows. Size 10 at 96 pixels per inch
// gives (960 + 36) / 72 = 13, stored as height -13.
void TFont::SetSize(Integer AValue) {
  SetHeight(ClampFontHeight(-((static_cast<Int64>(AValue) * FPixelsPerInch + 36) / 72)));
}

void TFont::SetHeight(Integer AValue) {
  // Clamping comes before the comparison, so setting the same out-of-range height twice notifies
  // only once.
  AValue = ClampFontHeight(AValue);
  if (FHeight == AValue) return;
  FHeight = AValue;
  Changed();
}

void TFont::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

void TFont::SetStyle(Byte AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TFont::SetOrientation(Integer AValue) {
  if (FOrientation == AValue) return;
  FOrientation = AValue;
  Changed();
}

// Copies the fields directly rather than through the setters, so listeners hear one notice instead
// of one per field. It comes even if nothing differed, and OnChange itself is not copied.
void TFont::Assign(const TFont& ASource) {
  FName = ASource.FName;
  FHeight = ASource.FHeight;
  FColor = ASource.FColor;
  FStyle = ASource.FStyle;
  FPixelsPerInch = ASource.FPixelsPerInch;
  FOrientation = ASource.FOrientation;
  Changed();
}

// The colour is resolved now, so a later change of the system colours shows only in a new spec. A
// cell height of 12 gives 10 pixels, and a height of 0 is raised to 1.
TFontSpec TFont::Spec() const {
  TFontSpec s;
  s.Name = FName;
  // A positive height is the cell's: the character takes five sixths of it.
  s.PixelHeight = std::max<Integer>(1, FHeight < 0 ? -FHeight : FHeight * 5 / 6);
  s.Style = FStyle;
  s.Color = ColorToRGB(FColor);
  s.Orientation = FOrientation;
  return s;
}

void TPen::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

void TPen::SetWidth(Integer AValue) {
  // Zero and negative widths become 1 before the comparison, so they cause no notice on a pen
  // already 1 wide.
  AValue = std::max<Integer>(1, AValue);
  if (FWidth == AValue) return;
  FWidth = AValue;
  Changed();
}

void TPen::SetStyle(TPenStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TPen::SetMode(TPenMode AValue) {
  if (FMode == AValue) return;
  FMode = AValue;
  Changed();
}

void TPen::Assign(const TPen& ASource) {
  FColor = ASource.FColor;
  FWidth = ASource.FWidth;
  FStyle = ASource.FStyle;
  FMode = ASource.FMode;
  Changed();
}

void TBrush::SetColor(TColor AValue) {
  // Keeps colour and style in step: clNone makes the brush clear, and a real colour makes a clear
  // brush solid again. That is why an unchanged colour is not always a no-op: after
  // SetStyle(bsClear) on a white brush, SetColor with white must still restore bsSolid.
  if (FColor == AValue && !(FStyle == bsClear && AValue != clNone)) return;
  FColor = AValue;
  if (AValue == clNone) FStyle = bsClear;
  else if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

// Bypasses SetColor, which would turn a clear brush that has a real colour into a solid one.
void TBrush::Assign(const TBrush& ASource) {
  FColor = ASource.FColor;
  FStyle = ASource.FStyle;
  Changed();
}

// ---- TCanvas -------------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}

// Tells a Changed call still on the stack that its canvas is gone.
TCanvas::~TCanvas() {
  if (FGoneWhileChanging) *FGoneWhileChanging = true;
}

// Drawing done inside the handler does not notify again, which would otherwise recurse. The
// handler may also destroy the canvas: the destructor then sets the local flag, and the exit guard
// leaves the dead members alone. The guard also runs when the handler throws. Drawing methods must
// therefore touch no member after calling this.
void TCanvas::Changed() {
  if (!OnChange || FChanging) return;
  bool gone = false;
  FChanging = true;
  FGoneWhileChanging = &gone;
  TScopeExit done([&] {
    if (gone) return;
    FChanging = false;
    FGoneWhileChanging = nullptr;
  });
  OnChange(this);
}

IPaintDevice& TCanvas::RequireDevice() {
  if (!FDevice) throw EInvalidOperation(u"Canvas does not allow drawing");
  return *FDevice;
}

// Prefers the canvas's own device, then the window system's, then the fallback, so text can be
// measured before a device is attached.
IPaintDevice& TCanvas::MeasureDevice() {
  if (FDevice) return *FDevice;
  if (IWindowSystem* ws = WindowSystem()) return ws->MeasureDevice();
  return FallbackMeasureDevice();
}

// The pen position moves only once the line is drawn; a missing device throws and leaves it where
// it was.
void TCanvas::LineTo(Integer X, Integer Y) {
  RequireDevice().Line(FPenPos, {X, Y}, FPen->Spec());
  FPenPos = {X, Y};
  Changed();
}

// Neither uses nor moves the pen position. Fewer than two points draw nothing but still notify.
void TCanvas::Polyline(const std::vector<TPoint>& APoints) {
  IPaintDevice& d = RequireDevice();
  for (size_t i = 1; i < APoints.size(); ++i) d.Line(APoints[i - 1], APoints[i], FPen->Spec());
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& APoints) {
  RequireDevice().Polygon(APoints, FPen->Spec(), FBrush->Spec());
  Changed();
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequireDevice().Rectangle({X1, Y1, X2, Y2}, FPen->Spec(), FBrush->Spec());
  Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  RequireDevice().RoundRect({X1, Y1, X2, Y2}, X3, Y3, FPen->Spec(), FBrush->Spec());
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequireDevice().Ellipse({X1, Y1, X2, Y2}, FPen->Spec(), FBrush->Spec());
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  RequireDevice().FillRect(R, FBrush->Spec());
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  if (R.IsEmpty()) return;
  IPaintDevice& d = RequireDevice();
  // Only the brush's colour counts: the frame is drawn solid even with a clear or patterned brush.
  const TBrushSpec b{FBrush->Spec().Color, bsSolid};
  d.FillRect({R.Left, R.Top, R.Right, R.Top + 1}, b);
  d.FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom}, b);
  // The sides leave out the corner rows already filled. For {0, 0, 10, 5} the top is row 0, the
  // bottom row 4, and the sides cover rows 1 to 3.
  d.FillRect({R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, b);
  d.FillRect({R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1}, b);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  if (R.IsEmpty()) return;
  IPaintDevice& d = RequireDevice();
  // This mode inverts what is on the surface, so drawing the same rectangle again removes the
  // mark. A pixel visited twice in one call would cancel itself out.
  const TPenSpec pen{0, 1, psSolid, pmNot};
  // Every other pixel of the border, each once, counted from the top-left corner. Only the part
  // that can show is walked: a rectangle as large as the coordinates allow (a grid's row at the
  // integer limits) costs no more than the clip box's edges.
  const TRect clip = d.ClipBox();
  // An empty clip box is taken as no limit, and R is then walked whole.
  const TRect span = clip.IsEmpty() ? R : IntersectRect(R, clip);
  const auto dot = [&](Integer X, Integer Y) {
    // Parity is counted from R's corner, not from the clipped span, so the dots stay in phase
    // however much is hidden. The sums are 64-bit because coordinates near the integer limits
    // would overflow.
    if ((static_cast<Int64>(X) - R.Left + static_cast<Int64>(Y) - R.Top) % 2 == 0) d.Line({X, Y}, {X + 1, Y}, pen);
  };
  const auto across = [&](Integer Y) {
    if (Y < span.Top || Y >= span.Bottom) return;
    for (Integer x = span.Left; x < span.Right; ++x) dot(x, Y);
  };
  // Starts below the top row and stops above the bottom one, as the corners belong to the
  // horizontal edges.
  const auto down = [&](Integer X) {
    if (X < span.Left || X >= span.Right) return;
    for (Integer y = std::max(R.Top + 1, span.Top); y < std::min(R.Bottom - 1, span.Bottom); ++y) dot(X, y);
  };
  if (!span.IsEmpty()) {
    across(R.Top);
    // In a rectangle one pixel high, top and bottom are the same row, and a second pass would
    // invert it back. The test for the right edge does the same for a width of one.
    if (R.Bottom - 1 > R.Top) across(R.Bottom - 1);
    down(R.Left);
    if (R.Right - 1 > R.Left) down(R.Right - 1);
  }
  Changed();
}

// A clear brush is passed as null, so no background is painted. The pen position moves to the end
// of the text: at X = 10, a text 30 wide leaves it at 40.
void TCanvas::TextOut(Integer X, Integer Y, StringView AText) {
  IPaintDevice& d = RequireDevice();
  const TBrushSpec brush = FBrush->Spec();
  d.Text({X, Y}, AText, FFont->Spec(), brush.Style == bsClear ? nullptr : &brush, nullptr);
  FPenPos = {X + d.TextExtent(FFont->Spec(), AText).cx, Y};
  Changed();
}

void TCanvas::TextRect(const TRect& R, Integer X, Integer Y, StringView AText) {
  IPaintDevice& d = RequireDevice();
  const TBrushSpec brush = FBrush->Spec();
  // The background fills all of R, not just the area behind the text, so it must come before the
  // text.
  if (brush.Style != bsClear) d.FillRect(R, brush);
  d.Text({X, Y}, AText, FFont->Spec(), nullptr, &R);
  Changed();
}

// Places the text by the format flags, paints no background and returns the text's top-left
// corner, which may lie outside R.
TPoint TCanvas::TextRect(TRect& R, StringView AText, TTextFormat AFormat) {
  IPaintDevice& d = RequireDevice();
  const TFontSpec font = FFont->Spec();
  String text(AText);
  TSize extent = d.TextExtent(font, text);
  if ((AFormat & tfEndEllipsis) && extent.cx > R.Width()) {
    text = EllipsisThatFits(text, R.Width(), [&](const String& AText) { return d.TextExtent(font, AText).cx; });
    // Measured again because centring and right alignment below depend on the width of the
    // shortened text.
    extent = d.TextExtent(font, text);
  }
  Integer x = R.Left, y = R.Top;
  // In a rectangle from 0 to 100, a text 40 wide starts at 30, and one 120 wide at -10,
  // overhanging both sides equally. Centring wins if the right flag is set too.
  if (AFormat & tfCenter) x = R.Left + (R.Width() - extent.cx) / 2;
  else if (AFormat & tfRight) x = R.Right - extent.cx;
  if (AFormat & tfVerticalCenter) y = R.Top + (R.Height() - extent.cy) / 2;
  else if (AFormat & tfBottom) y = R.Bottom - extent.cy;
  d.Text({x, y}, text, font, nullptr, (AFormat & tfNoClip) ? nullptr : &R);
  Changed();
  return {x, y};
}

// Finds how much of a text needs drawing in a cell. For a cell from 0 to 500 with the clip ending
// at 200, left-aligned text is measured against 200 pixels, other alignments against all 500.
TShownPart ShownInCell(TCanvas& ACanvas, StringView AText, const TRect& ACell, TAlignment AAlignment) {
  const auto widthOf = [&ACanvas](StringView APart) { return ACanvas.TextWidth(APart); };
  Integer seen = ACell.Right;
  const TRect clip = ACanvas.ClipRect();
  if (!clip.IsEmpty()) seen = std::min(seen, clip.Right);
  // A text placed by its width is measured across the whole cell, however wide: it may fit. A cell
  // of a column at the widest may span more than an Integer holds.
  const Int64 extent = AAlignment == taLeftJustify ? Int64{seen} - ACell.Left : Int64{ACell.Right} - ACell.Left;
  // A cell that begins beyond the clip's right edge gives a negative extent, which is raised to 0.
  const TShownPart shown =
      ShownStart(AText, static_cast<Integer>(std::clamp<Int64>(extent, 0, std::numeric_limits<Integer>::max() - 1)),
                 widthOf);
  // A centred text that is too wide is cut at both ends, so its start alone would land in the
  // wrong place. The whole text is returned with its full width.
  if (!shown.Whole && AAlignment == taCenter) return {AText, true, ACanvas.TextWidth(AText)};
  return shown;
}

TSize TCanvas::TextExtent(StringView AText) { return MeasureDevice().TextExtent(FFont->Spec(), AText); }

TFontMetrics TCanvas::FontMetrics() { return MeasureDevice().Metrics(FFont->Spec()); }

// A missing or empty graphic is skipped before the device is asked for, so this does not throw
// even on a canvas without one.
void TCanvas::Draw(Integer X, Integer Y, const TGraphic* AGraphic) {
  if (!AGraphic || AGraphic->Empty()) return;
  StretchDraw(Bounds(X, Y, AGraphic->Width(), AGraphic->Height()), AGraphic);
}

void TCanvas::StretchDraw(const TRect& R, const TGraphic* AGraphic) {
  if (!AGraphic || AGraphic->Empty()) return;
  // Takes DrawPixels rather than the raw image, so a bitmap's transparent colour is honoured.
  RequireDevice().DrawImage(R, AGraphic->DrawPixels(), {0, 0, AGraphic->Width(), AGraphic->Height()});
  Changed();
}

// The source is read into a separate buffer before anything is drawn, so both canvases may be the
// same and the areas may overlap. A source that is null, has no device or cannot be read raises
// the error.
void TCanvas::CopyRect(const TRect& ADest, TCanvas* ACanvas, const TRect& ASource) {
  IPaintDevice& d = RequireDevice();
  TPixelBuffer pixels;
  if (!ACanvas || !ACanvas->FDevice || !ACanvas->FDevice->ReadPixels(ASource, pixels))
    throw EInvalidOperation(u"Canvas does not allow drawing");
  d.DrawImage(ADest, pixels, {0, 0, pixels.Width, pixels.Height});
  Changed();
}

TColor TCanvas::Pixel(Integer X, Integer Y) {
  TPixelBuffer one;
  if (!RequireDevice().ReadPixels({X, Y, X + 1, Y + 1}, one)) return clNone;
  return static_cast<TColor>(one.Pixel(0, 0));
}

// Filled as a 1 x 1 rectangle with its own brush spec, leaving the canvas's pen and brush out of
// it.
void TCanvas::SetPixel(Integer X, Integer Y, TColor AColor) {
  RequireDevice().FillRect({X, Y, X + 1, Y + 1}, {ColorToRGB(AColor), bsSolid});
  Changed();
}

// Without a device the result is empty, which ShownInCell reads as no clipping.
TRect TCanvas::ClipRect() const { return FDevice ? FDevice->ClipBox() : TRect{}; }

// ---- TBitmap, TIcon, TPicture --------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

// The canvas holds a plain pointer to the device, so it is detached before the device is
// destroyed. The canvas object itself survives, but drawing on it throws until Canvas() attaches a
// new device.
void TBitmap::ReleaseDevice() {
  if (FCanvas) FCanvas->SetDevice(nullptr);
  FDevice.reset();
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  // The device works on FImage and must go before the buffer changes size under it.
  ReleaseDevice();
  FImage.Resize(AWidth, AHeight, 0xFFFFFFFF);
  Modified();
}

// The canvas is created once and its handler linked once, while the device is made anew after each
// release. Call this again after SetSize or Assign rather than drawing through a kept pointer.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
  }
  if (!FDevice) {
    if (IWindowSystem* ws = WindowSystem()) FDevice = ws->NewImageDevice(FImage);
    else FDevice = std::make_unique<TRasterDevice>(FImage);
    FCanvas->SetDevice(FDevice.get());
  }
  return FCanvas.get();
}

// With clDefault the bottom-left pixel decides: for a height of 16, the one at column 0, row 15.
// An empty image has no such pixel and gives clNone.
TColor TBitmap::TransparentColor() const {
  if (FTransparentColor != clDefault) return FTransparentColor;
  return Empty() ? clNone : static_cast<TColor>(FImage.Pixel(0, FImage.Height - 1));
}

void TBitmap::Assign(const TGraphic& ASource) {
  // The source may write itself into this bitmap first; only if it declines is its image copied
  // here. The transparency settings come along only from another TBitmap.
  if (&ASource != this && ASource.AssignTo(*this)) return;
  ReleaseDevice();
  FImage = ASource.Image();
  if (auto* b = dynamic_cast<const TBitmap*>(&ASource)) {
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
  }
  Modified();
}

// Works on a copy, so the stored image keeps its alpha. Pixels equal to the key get alpha 0, the
// last of their four bytes: in a bitmap 10 wide, pixel (3, 2) has it at (2 * 10 + 3) * 4 + 3 = 95.
TPixelBuffer TBitmap::DrawPixels() const {
  TPixelBuffer pixels = FImage;
  if (!FTransparent || Empty()) return pixels;
  const TColorRef key = ColorToRGB(TransparentColor());
  for (Integer y = 0; y < pixels.Height; ++y)
    for (Integer x = 0; x < pixels.Width; ++x)
      if (pixels.Pixel(x, y) == key) pixels.Pixels[(static_cast<size_t>(y) * pixels.Width + x) * 4 + 3] = 0;
  return pixels;
}

void TBitmap::Modified() {
  if (OnChange) OnChange(this);
}

void TIcon::Assign(const TGraphic& ASource) {
  // An icon has no transparent colour to copy here, so a bitmap's is taken over as alpha through
  // DrawPixels.
  FImage = ASource.DrawPixels();
  if (OnChange) OnChange(this);
}

TPicture::TPicture() = default;

TPicture::~TPicture() {
  // Unhooked first, so that the graphic cannot call back into a picture being destroyed.
  if (FGraphic) FGraphic->OnChange = nullptr;
}

// Drops the graphic passed as sender and reports the picture itself instead.
void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

// Takes ownership and destroys the former graphic, so pointers obtained earlier from Bitmap() or
// Icon() become invalid. The new graphic is hooked up after it was filled, so a replacement gives
// a single notice.
void TPicture::Hold(std::unique_ptr<TGraphic> AGraphic) {
  if (FGraphic) FGraphic->OnChange = nullptr;
  FGraphic = std::move(AGraphic);
  if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
  Changed();
}

// Stores a copy; the caller keeps its own graphic. The copy is finished before Hold drops the old
// one, so passing the picture's current graphic works. An icon stays an icon, and any other kind
// becomes a TBitmap.
void TPicture::SetGraphic(const TGraphic* AGraphic) {
  if (!AGraphic) {
    Hold(nullptr);
  } else if (dynamic_cast<const TIcon*>(AGraphic)) {
    auto icon = std::make_unique<TIcon>();
    icon->SetImage(AGraphic->Image());
    Hold(std::move(icon));
  } else {
    auto bmp = std::make_unique<TBitmap>();
    bmp->Assign(*AGraphic);
    Hold(std::move(bmp));
  }
}

// Asking for a bitmap is not a mere read: if the picture holds nothing or another kind of graphic,
// that is replaced by an empty bitmap and OnChange fires.
TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) Hold(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(FGraphic.get());
}

// Replaces a graphic of another kind in the same way, so calling this on a picture with a bitmap
// loses the bitmap.
TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(FGraphic.get())) Hold(std::make_unique<TIcon>());
  return static_cast<TIcon*>(FGraphic.get());
}

}  // namespace vcl
