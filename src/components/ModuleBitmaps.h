// The bitmap resources this module ships: the pictures of the message box, drawn in code. Each
// resource holds its images side by side on a 0xFF00FF background, the colour the image lists cut
// out as transparent.
//
//   "MessageBoxTypeImages"       six 32 x 32 icons, one per message type in the order of
//                                core::TMsgDlgType (error, warning, confirm, information,
//                                exclamation, stop)
//   "MessageBoxTypeImagesSmall"  the same six at 24 x 24, then (index 6) the copy glyph: two sheets
//   "ComponentImages"            the controls' 16 x 16 button glyphs, six per picture, by state:
//                                0 disabled, 1 disabled focused, 2 normal, 3 normal focused, 4 hot,
//                                5 hot focused (the combo box's button takes its state's glyph; an
//                                edit's button takes the even one when disabled, else the odd one
//                                after its state's index). The hot ones stand on a light plate.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/QCLServices.h"
#include "ui/Graphics.h"

namespace qcl {

/// The index of the copy glyph in "MessageBoxTypeImagesSmall".
constexpr vcl::Integer kCopyGlyphIndex = 6;
/// The first of the six glyphs of each picture in "ComponentImages": the drop-down arrow, the
/// calendar, the ellipsis.
constexpr vcl::Integer kComponentArrowGlyphs = 0, kComponentCalendarGlyphs = 24, kComponentEllipsisGlyphs = 30;

/// Paints the icon of a message type into R: a red disc with a white cross (error, stop), a yellow
/// triangle with "!" (warning, exclamation), a blue disc with "?" (confirm) or "i" (information).
void PaintMessageTypeIcon(vcl::TCanvas& ACanvas, const vcl::TRect& R, core::TMsgDlgType AType);
/// Paints the copy glyph (two sheets, the front one with lines of text) with its top-left at X, Y;
/// it takes 14 x 16 pixels.
void PaintCopyGlyph(vcl::TCanvas& ACanvas, vcl::Integer X, vcl::Integer Y);

/// The module's bitmap resources by name, each with the routine that paints it.
std::vector<std::pair<vcl::String, std::function<void(vcl::TBitmap&)>>> ModuleBitmapResources();

}  // namespace qcl
