// The start of a text that fits a width with an ellipsis after it, for painters that cut a long
// text at its end; and the search both it and the edit's scrolling use to find how much fits.
#pragma once

#include <algorithm>

#include "base/Alignment.h"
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

/// What a painter hands on of a text when only so many pixels of it show.
struct TShownPart {
  StringView Text;    ///< the part to paint: the whole text when it fits
  bool Whole = true;  ///< the whole text fits
  /// The whole text's width when it fits; otherwise more than the extent (for an end, the width of
  /// the end handed on, which a painter placing the text by its right edge needs).
  Integer Width = 0;
};

/// Units measured and painted past the edge a text is cut at: the cut may fall inside a character
/// or a cluster (a mark stands on the character before it).
inline constexpr size_t kShownPastTheEdge = 8;

/// The start of AText that shows when AExtent pixels from its start are seen, as AWidthOf (a text's
/// width) measures it: the whole text when it is at most AExtent wide; otherwise the longest start
/// that fits and a few units after it (the character the edge cuts in part, marks standing on it;
/// a character of two units is never halved). A painter clipping at the edge shows the same pixels
/// as with the whole text, and measures and paints about as far as it shows, not a text of
/// megabytes whole.
template <class TWidthOf>
TShownPart ShownStart(StringView AText, Integer AExtent, TWidthOf&& AWidthOf) {
  const Integer extent = AExtent < 0 ? 0 : AExtent;
  const size_t fits =
      LargestFitting(AText.size(), [&](size_t ALength) { return AWidthOf(AText.substr(0, ALength)) <= extent; });
  if (fits == AText.size()) return {AText, true, AWidthOf(AText)};
  size_t end = std::min(AText.size(), fits + kShownPastTheEdge);
  if (end < AText.size() && AText[end] >= 0xDC00 && AText[end] <= 0xDFFF) ++end;
  return {AText.substr(0, end), false, extent + 1};
}

/// The longest end of AText at most AExtent wide as AWidthOf measures it (empty when none fits);
/// a character of two units is never halved. The cost follows what fits, not the text's length.
template <class TWidthOf>
StringView EndThatFits(StringView AText, Integer AExtent, TWidthOf&& AWidthOf) {
  size_t length = LargestFitting(AText.size(), [&](size_t ALength) {
    return ALength == 0 || AWidthOf(AText.substr(AText.size() - ALength)) <= AExtent;
  });
  if (length > 0 && AText[AText.size() - length] >= 0xDC00 && AText[AText.size() - length] <= 0xDFFF) --length;
  return AText.substr(AText.size() - length);
}

/// The end of AText that shows when it ends AExtent pixels right of the edge it is cut at, as
/// ShownStart finds a start: the whole text when it fits, otherwise the longest end that fits and a
/// few units before it, with that part's width.
template <class TWidthOf>
TShownPart ShownEnd(StringView AText, Integer AExtent, TWidthOf&& AWidthOf) {
  const size_t fits = EndThatFits(AText, AExtent < 0 ? 0 : AExtent, AWidthOf).size();
  if (fits == AText.size()) return {AText, true, AWidthOf(AText)};
  size_t begin = AText.size() - fits;
  begin = begin > kShownPastTheEdge ? begin - kShownPastTheEdge : 0;
  if (begin > 0 && AText[begin] >= 0xDC00 && AText[begin] <= 0xDFFF) --begin;
  const StringView part = AText.substr(begin);
  return {part, false, AWidthOf(part)};
}

class TCanvas;

/// What a cell painter hands on of AText painted in ACell on ACanvas as AAlignment places it: as
/// far as the cell and the canvas's clip let a text started at the cell's left show, and a
/// right-aligned text far enough to tell whether it fits the cell (one that fits is placed by its
/// width). A centred text wider than the cell shows its middle, so it is taken whole.
TShownPart ShownInCell(TCanvas& ACanvas, StringView AText, const TRect& ACell, TAlignment AAlignment);

}  // namespace vcl
