// The state of an item that a list view or a tree view asks its custom drawing for: flags that
// can be combined.
#pragma once

#include "base/Types.h"

namespace vcl {

constexpr Word cdsSelected = 0x1, cdsDisabled = 0x4, cdsFocused = 0x10, cdsHot = 0x40;
using TCustomDrawState = Word;

}  // namespace vcl
