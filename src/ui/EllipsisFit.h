// The start of a text that fits a width with an ellipsis after it, for painters that cut a long
// text at its end.
#pragma once

#include "base/Types.h"

namespace vcl {

/// The longest start of AText that, with "..." after it, is at most AExtent wide as AWidthOf (a
/// text's width) measures it, and the ellipsis; just "..." when no start fits. A character of two
/// units (a surrogate pair) is never halved. Found by doubling and then halving, so the cost follows
/// what fits, not the length of the text (a method name of megabytes in a list view's cell).
template <class TWidthOf>
String EllipsisThatFits(StringView AText, Integer AExtent, TWidthOf&& AWidthOf) {
  const auto fits = [&](size_t ALength) { return AWidthOf(String(AText.substr(0, ALength)) + u"...") <= AExtent; };
  size_t good = 0, bad = AText.size();  // the whole text is taken not to fit
  for (size_t length = 1; length < bad; length *= 2) {
    if (!fits(length)) {
      bad = length;
      break;
    }
    good = length;
  }
  while (bad - good > 1) {
    const size_t middle = good + (bad - good) / 2;
    (fits(middle) ? good : bad) = middle;
  }
  if (good > 0 && AText[good - 1] >= 0xD800 && AText[good - 1] <= 0xDBFF) --good;  // never half a pair
  return String(AText.substr(0, good)) + u"...";
}

}  // namespace vcl
