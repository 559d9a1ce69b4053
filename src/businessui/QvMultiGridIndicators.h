// The multi-grid's record indicators: one image list for the whole process, shared by every grid.
// Each grid acquires it when it is made and releases it when it goes; the list is made at the first
// acquire and freed at the last release. Its five pictures are drawn in code, in the button text
// colour on white (the transparent colour), in the order of TQvIndicatorGlyph.
//
//   AcquireIndicatorImages();                                     // the grid's constructor
//   IndicatorImages()->Draw(canvas, X - kIndicatorAnchorX, Y - kIndicatorAnchorY, igArrow);
//   ReleaseIndicatorImages();                                     // the grid's destructor
//
// Main thread only.
#pragma once

#include "ui/ImgList.h"

namespace businessui {

/// The indicator glyphs, by their index in the shared list: the current record browsed (arrow),
/// edited (I-beam), inserted (asterisk), a marked record (dot), the marked current record.
enum TQvIndicatorGlyph : vcl::Integer { igArrow, igEdit, igInsert, igMultiDot, igMultiArrow };

/// The size of every indicator picture.
constexpr vcl::Integer kIndicatorWidth = 10, kIndicatorHeight = 12;
/// The point of a picture that stands for the glyph's centre: drawn at (X - kIndicatorAnchorX,
/// Y - kIndicatorAnchorY), the glyph is centred on X, Y.
constexpr vcl::Integer kIndicatorAnchorX = 6, kIndicatorAnchorY = 6;

/// One more grid uses the shared list; the first one makes it.
void AcquireIndicatorImages();
/// One grid less; the last one frees the list. A release without an acquire does nothing.
void ReleaseIndicatorImages() noexcept;
/// The shared list; null while no grid holds it.
vcl::TCustomImageList* IndicatorImages() noexcept;
/// How many grids hold the list.
vcl::Integer IndicatorImagesUsers() noexcept;

/// Draws AGlyph's pen segments on ACanvas around the centre X, Y in the canvas's pen (each segment
/// from its first point to its second, the last point not set).
void PaintIndicatorGlyph(vcl::TCanvas& ACanvas, TQvIndicatorGlyph AGlyph, vcl::Integer X, vcl::Integer Y);

}  // namespace businessui
