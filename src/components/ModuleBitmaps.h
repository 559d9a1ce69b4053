// The bitmap resources this module ships: the pictures of the message box, drawn in code. Each
// resource holds its images side by side on a 0xFF00FF background, the colour the image lists cut
// out as transparent.
//
//   "MessageBoxTypeImages"       six 32 x 32 icons, one per message type in the order of
//                                core::TMsgDlgType (error, warning, confirm, information,
//                                exclamation, stop)
//   "MessageBoxTypeImagesSmall"  the same six at 24 x 24, then (index 6) the copy glyph: two sheets
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/QCLServices.h"
#include "ui/Graphics.h"

namespace qcl {

/// The index of the copy glyph in "MessageBoxTypeImagesSmall".
constexpr vcl::Integer kCopyGlyphIndex = 6;

/// Paints the icon of a message type into R: a red disc with a white cross (error, stop), a yellow
/// triangle with "!" (warning, exclamation), a blue disc with "?" (confirm) or "i" (information).
void PaintMessageTypeIcon(vcl::TCanvas& ACanvas, const vcl::TRect& R, core::TMsgDlgType AType);
/// Paints the copy glyph (two sheets, the front one with lines of text) with its top-left at X, Y;
/// it takes 14 x 16 pixels.
void PaintCopyGlyph(vcl::TCanvas& ACanvas, vcl::Integer X, vcl::Integer Y);

/// The module's bitmap resources by name, each with the routine that paints it.
std::vector<std::pair<vcl::String, std::function<void(vcl::TBitmap&)>>> ModuleBitmapResources();

}  // namespace qcl
