// Horizontal alignment of a text in its box: the one enumeration the visual controls and the
// dataset fields share (a field's Alignment is where the controls that show it place its text).
#pragma once

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

}  // namespace vcl
