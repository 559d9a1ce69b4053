// The start of a text that fits a width with an ellipsis after it, for painters that cut a long
// text at its end; and the search both it and the edit's scrolling use to find how much fits.
#pragma once

#include "base/Types.h"

namespace vcl {

/// The largest count in [0, AMost] that AFits (a test of a count, true for 0 and false from some
/// count on) takes. Found by doubling and then halving, so the cost follows the count that fits,
/// not AMost: a text of megabytes is measured about as far as it shows.
template <class TFits>
size_t LargestFitting(size_t AMost, TFits&& AFits) {
  size_t good = 0, bad = AMost + 1;
  for (size_t count = 1; count < bad; count *= 2) {
    if (!AFits(count)) {
      bad = count;
      break;
    }
    good = count;
  }
  while (bad - good > 1) {
    const size_t middle = good + (bad - good) / 2;
    (AFits(middle) ? good : bad) = middle;
  }
  return good;
}

/// The longest start of AText that, with "..." after it, is at most AExtent wide as AWidthOf (a
/// text's width) measures it, and the ellipsis; just "..." when no start fits. A character of two
/// units (a surrogate pair) is never halved. The cost follows what fits, not the length of the text
/// (a method name of megabytes in a list view's cell).
template <class TWidthOf>
String EllipsisThatFits(StringView AText, Integer AExtent, TWidthOf&& AWidthOf) {
  if (AText.empty()) return u"...";
  // The whole text is taken not to fit.
  size_t good = LargestFitting(AText.size() - 1, [&](size_t ALength) {
    return AWidthOf(String(AText.substr(0, ALength)) + u"...") <= AExtent;
  });
  if (good > 0 && AText[good - 1] >= 0xD800 && AText[good - 1] <= 0xDBFF) --good;  // never half a pair
  return String(AText.substr(0, good)) + u"...";
}

}  // namespace vcl
