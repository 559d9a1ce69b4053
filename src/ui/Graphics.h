// Graphics of the visual layer: colours (with the system colours), fonts, pens and brushes, the
// canvas every control paints through, and the pictures a canvas draws (bitmaps, icons).
//
//   vcl::TBitmap bmp;
//   bmp.SetSize(100, 20);
//   bmp.Canvas()->Brush()->SetColor(vcl::clWindow);
//   bmp.Canvas()->FillRect(vcl::Rect(0, 0, 100, 20));
//   bmp.Canvas()->TextOut(2, 2, u"Příliš žluťoučký kůň");
//   form->Canvas()->Draw(10, 10, &bmp);
//
// A canvas draws on the paint device it is given (a window being painted, a bitmap); drawing with
// none raises EInvalidOperation "Canvas does not allow drawing", while measuring text always works
// (through the window system's measuring device, else the deterministic metrics of PaintDevices.h).
#pragma once

#include <memory>
#include <vector>

#include "base/Events.h"
#include "base/Object.h"
#include "ui/WindowSystem.h"

namespace vcl {

/// A colour: 0x00BBGGRR, or a system colour (clSystemColor | COLOR_ index), or clNone/clDefault.
using TColor = Integer;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6,
                 clMenuText = clSystemColor | 7, clWindowText = clSystemColor | 8,
                 clCaptionText = clSystemColor | 9, clActiveBorder = clSystemColor | 10,
                 clInactiveBorder = clSystemColor | 11, clAppWorkSpace = clSystemColor | 12,
                 clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14,
                 clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16,
                 clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clInactiveCaptionText = clSystemColor | 19, clBtnHighlight = clSystemColor | 20,
                 cl3DDkShadow = clSystemColor | 21, cl3DLight = clSystemColor | 22,
                 clInfoText = clSystemColor | 23, clInfoBk = clSystemColor | 24, clHotLight = clSystemColor | 26,
                 clGradientActiveCaption = clSystemColor | 27, clGradientInactiveCaption = clSystemColor | 28,
                 clMenuHighlight = clSystemColor | 29, clMenuBar = clSystemColor | 30;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = clSilver, clDkGray = clGray, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0, clNone = 0x1FFFFFFF, clDefault = 0x20000000;

/// The value of system colour AIndex (COLOR_ index 0..30) as the system shows it by default;
/// 0 for an index outside.
/// The number of system colours (COLOR_SCROLLBAR .. COLOR_MENUBAR).
constexpr Integer kSysColorCount = 31;
/// The system colour of that index as the active style shows it (the system's default without a
/// custom style); 0 for an index out of range.
TColorRef GetSysColor(Integer AIndex) noexcept;
/// The system's own default of that system colour, whatever style is active.
TColorRef GetDefaultSysColor(Integer AIndex) noexcept;
/// The system colours of the active custom style: kSysColorCount entries that stay valid until
/// the next call, or null for the system's defaults. Set by the style manager only.
void SetStyleSysColors(const TColorRef* ATable) noexcept;
/// The colour named by AIdent ("clBtnFace", "clRed"..., case ignored); False when no colour has that name.
bool IdentToColor(StringView AIdent, TColor& AColor) noexcept;
/// The colour as 0x00BBGGRR: system colours looked up, clNone white, clDefault black.
TColorRef ColorToRGB(TColor AColor) noexcept;
constexpr TColor RGB(Byte R, Byte G, Byte B) noexcept { return R | (G << 8) | (B << 16); }

/// The font, pen and brush of a canvas; each tells its OnChange handler of every change.
class TGraphicsObject : public TObject {
  VCL_CLASS(TGraphicsObject, TObject)
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

/// The height every new font starts with: -11 (8 points at 96 pixels per inch) until set.
Integer DefaultFontHeight() noexcept;
void SetDefaultFontHeight(Integer AValue) noexcept;

class TFont : public TGraphicsObject {
  VCL_CLASS(TFont, TGraphicsObject)
 public:
  /// The first font made enters the font's published properties (Color, Height, Name, Style) for
  /// the component streams, which write and read a font as a sub-object.
  TFont();
  const String& Name() const noexcept { return FName; }
  void SetName(StringView AValue);
  /// The size in points; from the height: -Height * 72 / PixelsPerInch, rounded.
  Integer Size() const noexcept;
  void SetSize(Integer AValue);
  /// The height in pixels: negative for the character height (Size in pixels), positive for the
  /// height of the cell (character and internal leading).
  Integer Height() const noexcept { return FHeight; }
  void SetHeight(Integer AValue);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  /// fsBold | fsItalic | fsUnderline | fsStrikeOut.
  Byte Style() const noexcept { return FStyle; }
  void SetStyle(Byte AValue);
  Integer PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer AValue) { FPixelsPerInch = AValue > 0 ? AValue : 96; }
  /// The angle of the text's base line in tenths of a degree, anticlockwise (900 reads upwards,
  /// 2700 downwards); text turns about the top-left of its first cell. Text extents are those of
  /// the text across, whatever the angle.
  Integer Orientation() const noexcept { return FOrientation; }
  void SetOrientation(Integer AValue);
  /// Copies name, height, colour, style and orientation of ASource (one change notification).
  void Assign(const TFont& ASource);
  /// The font as a paint device takes it.
  TFontSpec Spec() const;

 private:
  String FName = u"Tahoma";
  Integer FHeight = DefaultFontHeight();
  TColor FColor = clWindowText;
  Byte FStyle = 0;
  Integer FPixelsPerInch = 96;
  Integer FOrientation = 0;
};

class TPen : public TGraphicsObject {
  VCL_CLASS(TPen, TGraphicsObject)
 public:
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  Integer Width() const noexcept { return FWidth; }
  /// Widths below 1 count as 1.
  void SetWidth(Integer AValue);
  TPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TPenStyle AValue);
  TPenMode Mode() const noexcept { return FMode; }
  void SetMode(TPenMode AValue);
  void Assign(const TPen& ASource);
  TPenSpec Spec() const { return {ColorToRGB(FColor), FWidth, FStyle, FMode}; }

 private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
  VCL_CLASS(TBrush, TGraphicsObject)
 public:
  TColor Color() const noexcept { return FColor; }
  /// Setting a colour makes a clear brush solid; clNone makes it clear.
  void SetColor(TColor AValue);
  TBrushStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBrushStyle AValue);
  void Assign(const TBrush& ASource);
  TBrushSpec Spec() const { return {ColorToRGB(FColor), FStyle}; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

/// Flags of TCanvas::TextRect with a format.
enum TTextFormatFlag : Cardinal {
  tfLeft = 0, tfCenter = 1, tfRight = 2, tfTop = 0, tfVerticalCenter = 4, tfBottom = 8, tfSingleLine = 0x20,
  tfNoClip = 0x100, tfEndEllipsis = 0x8000
};
using TTextFormat = Cardinal;

class TGraphic;
class TBitmap;

class TCanvas : public TObject {
  VCL_CLASS(TCanvas, TObject)
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() const noexcept { return FFont.get(); }
  TPen* Pen() const noexcept { return FPen.get(); }
  TBrush* Brush() const noexcept { return FBrush.get(); }

  /// The device painting goes to (not owned); null: none, drawing raises.
  IPaintDevice* Device() const noexcept { return FDevice; }
  void SetDevice(IPaintDevice* ADevice) noexcept { FDevice = ADevice; }
  bool HandleAllocated() const noexcept { return FDevice != nullptr; }

  TPoint PenPos() const noexcept { return FPenPos; }
  void SetPenPos(TPoint AValue) noexcept { FPenPos = AValue; }
  void MoveTo(Integer X, Integer Y) noexcept { FPenPos = {X, Y}; }
  /// A line from the pen position to X, Y (that point not drawn); the pen position becomes X, Y.
  void LineTo(Integer X, Integer Y);
  /// Lines through the points; the last point is not drawn.
  void Polyline(const std::vector<TPoint>& APoints);
  void Polygon(const std::vector<TPoint>& APoints);
  /// Outline with the pen, inside with the brush; X2, Y2 lie outside.
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  /// Fills R with the brush (no outline).
  void FillRect(const TRect& R);
  /// A one-pixel frame inside R in the brush's colour.
  void FrameRect(const TRect& R);
  /// A dotted one-pixel frame inside R that inverts every other pixel of it (the top-left corner
  /// first), whatever the pen and the brush: drawing it again over the same pixels takes it away.
  void DrawFocusRect(const TRect& R);
  /// Text at X, Y (the top-left of its cell); opaque with the brush unless the brush is clear. The
  /// pen position moves to the text's end: X + TextWidth(Text), Y.
  void TextOut(Integer X, Integer Y, StringView AText);
  /// Text at X, Y clipped to R; R is first filled with the brush unless the brush is clear.
  void TextRect(const TRect& R, Integer X, Integer Y, StringView AText);
  /// Text laid out in R by AFormat (single line: alignment, vertical centring, end ellipsis),
  /// clipped to R unless tfNoClip; nothing is filled behind it. Returns where the text's cell
  /// starts (its top-left).
  TPoint TextRect(TRect& R, StringView AText, TTextFormat AFormat);
  TSize TextExtent(StringView AText);
  Integer TextWidth(StringView AText) { return TextExtent(AText).cx; }
  Integer TextHeight(StringView AText) { return TextExtent(AText).cy; }
  TFontMetrics FontMetrics();

  /// AGraphic at X, Y in its own size; StretchDraw scales it to R. A null or empty graphic draws nothing.
  void Draw(Integer X, Integer Y, const TGraphic* AGraphic);
  void StretchDraw(const TRect& R, const TGraphic* AGraphic);
  /// Copies ASource of ACanvas onto ADest of this canvas (scaled). Raises EInvalidOperation when
  /// the source cannot be read.
  void CopyRect(const TRect& ADest, TCanvas* ACanvas, const TRect& ASource);

  TColor Pixel(Integer X, Integer Y);
  void SetPixel(Integer X, Integer Y, TColor AColor);
  /// The clip rectangle of the device (logical coordinates); empty without a device.
  TRect ClipRect() const;

  /// Told after each drawing operation (not after measuring, reading or moving the pen). Drawing
  /// done by the handler itself tells nobody again; the handler may free the canvas.
  TNotifyEvent OnChange;

 protected:
  /// Raises EInvalidOperation when there is no device.
  IPaintDevice& RequireDevice();
  IPaintDevice& MeasureDevice();
  /// Calls OnChange unless it is running already; the last thing a drawing operation does.
  void Changed();

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  IPaintDevice* FDevice = nullptr;
  TPoint FPenPos;
  bool FChanging = false;
  bool* FGoneWhileChanging = nullptr;  // set when the canvas is freed by its OnChange handler
};

/// A picture that a canvas can draw.
class TGraphic : public TObject {
  VCL_CLASS(TGraphic, TObject)
 public:
  Integer Width() const noexcept { return FImage.Width; }
  Integer Height() const noexcept { return FImage.Height; }
  bool Empty() const noexcept { return FImage.Width == 0 || FImage.Height == 0; }
  /// The pixels, alpha applied (transparent pixels have alpha 0).
  virtual TPixelBuffer DrawPixels() const { return FImage; }
  /// The pixels as they are held.
  const TPixelBuffer& Image() const noexcept { return FImage; }
  /// Hands the graphic to a bitmap being assigned from it (TBitmap::Assign asks first): true when
  /// the graphic has put its own picture into ADest; false (every graphic here) lets the bitmap
  /// take the pixels as they are held.
  virtual bool AssignTo(TBitmap& ADest) const {
    (void)ADest;
    return false;
  }
  TNotifyEvent OnChange;

 protected:
  TPixelBuffer FImage;
};

/// A bitmap with a canvas of its own.
class TBitmap : public TGraphic {
  VCL_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;
  /// New size; the pixels are white and opaque again.
  void SetSize(Integer AWidth, Integer AHeight);
  void SetWidth(Integer AValue) { SetSize(AValue, Height()); }
  void SetHeight(Integer AValue) { SetSize(Width(), AValue); }
  /// The canvas painting on the bitmap's pixels.
  TCanvas* Canvas();
  /// With Transparent, pixels of TransparentColor are not drawn. TransparentColor is clDefault at
  /// first: the bottom-left pixel's colour.
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool AValue) noexcept { FTransparent = AValue; }
  TColor TransparentColor() const;
  void SetTransparentColor(TColor AValue) noexcept { FTransparentColor = AValue; }
  /// Takes ASource's picture: what ASource.AssignTo puts in, else its pixels as they are held (and
  /// a bitmap's transparency settings).
  void Assign(const TGraphic& ASource);
  TPixelBuffer DrawPixels() const override;
  /// The pixels, to change directly; call Modified afterwards.
  TPixelBuffer& Pixels() noexcept { return FImage; }
  /// Called when the pixels changed (also after each drawing on the canvas): tells OnChange.
  void Modified();

 private:
  void CanvasChanged(TObject* ASender) { (void)ASender; Modified(); }
  void ReleaseDevice();
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<IPaintDevice> FDevice;
  bool FTransparent = false;
  TColor FTransparentColor = clDefault;
};

/// An icon: pixels with their alpha.
class TIcon : public TGraphic {
  VCL_CLASS(TIcon, TGraphic)
 public:
  /// Takes the pixels of ASource; a bitmap's transparency becomes alpha.
  void Assign(const TGraphic& ASource);
  void SetImage(TPixelBuffer AImage) { FImage = std::move(AImage); }
};

/// Holds one graphic of any kind.
class TPicture : public TObject {
  VCL_CLASS(TPicture, TObject)
 public:
  TPicture();
  ~TPicture() override;
  /// The graphic held; null when empty.
  TGraphic* Graphic() const noexcept { return FGraphic.get(); }
  /// Holds a copy of AGraphic (a bitmap or an icon); null empties the picture.
  void SetGraphic(const TGraphic* AGraphic);
  /// The bitmap held; an empty bitmap replaces any other graphic first.
  TBitmap* Bitmap();
  /// The icon held; an empty icon replaces any other graphic first.
  TIcon* Icon();
  Integer Width() const noexcept { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const noexcept { return FGraphic ? FGraphic->Height() : 0; }
  /// Told when the picture takes or drops a graphic and when the graphic held changes (drawing on
  /// the bitmap's canvas too).
  TNotifyEvent OnChange;

 private:
  void Hold(std::unique_ptr<TGraphic> AGraphic);
  void Changed(TObject* ASender = nullptr);
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace vcl
