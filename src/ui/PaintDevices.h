// Paint devices that need no window system: the raster device, which paints RGBA pixels into a
// TPixelBuffer with deterministic font metrics, and the recording device, which writes each
// operation into a log (and may pass it on to another device). The headless window system paints
// windows through both; bitmaps paint through the raster device when no window system gives them
// another.
//
//   vcl::TPixelBuffer pixels;
//   pixels.Resize(100, 20);
//   vcl::TRasterDevice raster(pixels);
//   std::vector<vcl::String> log;
//   vcl::TRecordingDevice rec(log, &raster);
//   rec.FillRect({0, 0, 10, 10}, {0x0000FF});   // log: "FillRect 0,0,10,10 #FF0000"
//
// The deterministic font: every character advances by AveCharWidth = (h * 6 + 5) / 11 pixels (one
// more when bold) for an em height of h pixels; a line is h + (h + 3) / 5 pixels high, of which
// (h + 3) / 5 lie below the base line. A character other than a space paints as a filled box from
// one pixel after its cell's left edge to one pixel before its right edge, from the internal
// leading down to the base line; an underline is a line one pixel under the base line.
// A turned font (TFontSpec::Orientation) paints the same pixels turned about the text's origin:
// a device pixel is ink when its centre, turned back, lies on an ink pixel of the text across.
#pragma once

#include <vector>

#include "ui/WindowSystem.h"

namespace vcl {

/// The deterministic metrics described above.
TFontMetrics DeterministicFontMetrics(const TFontSpec& Font) noexcept;
/// The width of AText in the deterministic font: its characters times AveCharWidth (a surrogate
/// pair counts as one character).
Integer DeterministicTextWidth(const TFontSpec& Font, StringView AText) noexcept;

/// Combines a pen colour with a device colour by the raster operation AMode (both 0x00BBGGRR).
TColorRef CombinePixel(TColorRef APen, TColorRef ADest, TPenMode AMode) noexcept;

/// Paints RGBA pixels into a buffer that it does not own (which must outlive it and keep its size).
class TRasterDevice : public IPaintDevice {
 public:
  /// A device over AImage, clipped to the whole image, origin 0, 0.
  explicit TRasterDevice(TPixelBuffer& AImage);

  void SetOrigin(TPoint AOrigin) override { FOrigin = AOrigin; }
  TPoint Origin() const override { return FOrigin; }
  void SetClipRect(const TRect& R) override;
  void ExcludeClipRect(const TRect& R) override;
  void IntersectClipRect(const TRect& R) override;
  TRect ClipBox() const override;
  void SaveState() override;
  void RestoreState() override;
  void FillRect(const TRect& R, const TBrushSpec& Brush) override;
  void Line(TPoint AFrom, TPoint ATo, const TPenSpec& Pen) override;
  void Rectangle(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Ellipse(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Polygon(const std::vector<TPoint>& Points, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Text(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
            const TRect* AClip) override;
  void DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) override;
  bool ReadPixels(const TRect& ASource, TPixelBuffer& AImage) override;
  TSize TextExtent(const TFontSpec& Font, StringView AText) override;
  TFontMetrics Metrics(const TFontSpec& Font) override { return DeterministicFontMetrics(Font); }

  /// Scrolls the pixels of AScroll (logical) by ADX, ADY within AClip; what is uncovered keeps its
  /// old pixels.
  void ScrollPixels(Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip);

 private:
  bool Visible(Integer X, Integer Y) const noexcept;  // physical coordinates
  void Plot(Integer X, Integer Y, TColorRef AColor, TPenMode AMode) noexcept;  // physical
  void PenDot(Integer X, Integer Y, const TPenSpec& Pen) noexcept;  // logical, pen width
  /// The squares of the pen's width centred on every point from AFrom to ALast (both included) of a
  /// row or a column; logical.
  void PenSquares(TPoint AFrom, TPoint ALast, const TPenSpec& Pen) noexcept;
  void FillSpan(Integer Y, Integer X1, Integer X2, const TBrushSpec& Brush) noexcept;  // logical, X2 incl.
  void RoundShape(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush);
  /// Text whose font is turned: the text across, turned about At.
  void TurnedText(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque, const TRect* AClip);

  struct TSaved {
    TPoint Origin;
    TRect Clip;
    std::vector<TRect> Excluded;
  };
  TPixelBuffer& FImage;
  TPoint FOrigin;
  TRect FClip;                    // physical
  std::vector<TRect> FExcluded;   // physical
  std::vector<TSaved> FSaved;
};

/// Writes every operation as a line of text into a log it does not own, prefixed with APrefix, and
/// passes it on to AInner when there is one; measures through AInner, else deterministically.
/// Lines: "FillRect l,t,r,b #RRGGBB", "Line x1,y1-x2,y2 #RRGGBB w<width>", "Rectangle l,t,r,b pen
/// #RRGGBB brush #RRGGBB|clear", "RoundRect ...", "Ellipse ...", "Polygon x,y x,y ... pen ... brush
/// ...", "Text x,y \"text\" #RRGGBB" (with " turned <tenths of a degree>" for a turned font), "Image l,t,r,b from l,t,r,b"; coordinates are logical.
class TRecordingDevice : public IPaintDevice {
 public:
  TRecordingDevice(std::vector<String>& ALog, IPaintDevice* AInner = nullptr, String APrefix = {});

  void SetOrigin(TPoint AOrigin) override;
  TPoint Origin() const override { return FOrigin; }
  void SetClipRect(const TRect& R) override;
  void ExcludeClipRect(const TRect& R) override;
  void IntersectClipRect(const TRect& R) override;
  TRect ClipBox() const override;
  void SaveState() override;
  void RestoreState() override;
  void FillRect(const TRect& R, const TBrushSpec& Brush) override;
  void Line(TPoint AFrom, TPoint ATo, const TPenSpec& Pen) override;
  void Rectangle(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Ellipse(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Polygon(const std::vector<TPoint>& Points, const TPenSpec& Pen, const TBrushSpec& Brush) override;
  void Text(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
            const TRect* AClip) override;
  void DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) override;
  bool ReadPixels(const TRect& ASource, TPixelBuffer& AImage) override;
  TSize TextExtent(const TFontSpec& Font, StringView AText) override;
  TFontMetrics Metrics(const TFontSpec& Font) override;

 private:
  void Log(const String& ALine);
  std::vector<std::pair<TPoint, TRect>> FSaved;

  std::vector<String>& FLog;
  IPaintDevice* FInner;
  String FPrefix;
  TPoint FOrigin;
  TRect FClip{-1000000, -1000000, 1000000, 1000000};
};

/// "#RRGGBB" of a colour 0x00BBGGRR.
String ColorText(TColorRef AColor);

}  // namespace vcl
