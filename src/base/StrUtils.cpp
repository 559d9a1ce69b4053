// The class library's text helpers beyond the basic routines.
#include "base/StrUtils.h"

#include <unicode/utf16.h>

#include <utility>

namespace vcl {

// Repeats, reverses and cuts texts and tests them for parts, counting in UTF-16 code units. The
// tests first rule out a part longer than the text, because the unsigned subtraction before substr
// would otherwise wrap.
String DupeString(StringView AText, Integer ACount) {
  if (ACount <= 0 || AText.empty()) return String();
  String r;
  r.reserve(AText.size() * static_cast<size_t>(ACount));
  for (Integer i = 0; i < ACount; ++i) r.append(AText);
  return r;
}

bool AnsiStartsText(StringView ASubText, StringView AText) {
  if (ASubText.size() > AText.size()) return false;
  return AnsiSameText(AText.substr(0, ASubText.size()), ASubText);
}

bool AnsiEndsText(StringView ASubText, StringView AText) {
  if (ASubText.size() > AText.size()) return false;
  return AnsiSameText(AText.substr(AText.size() - ASubText.size()), ASubText);
}

bool ContainsText(StringView AText, StringView ASubText) {
  // An empty part is turned away here because find would report it at index 0.
  if (ASubText.empty() || ASubText.size() > AText.size()) return false;
  return AnsiUpperCase(AText).find(AnsiUpperCase(ASubText)) != String::npos;
}

String ReverseString(StringView AText) {
  String r(AText.rbegin(), AText.rend());
  // A pair now stands as trail, lead: put its units back in order.
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    if (U16_IS_TRAIL(r[i]) && U16_IS_LEAD(r[i + 1])) {
      std::swap(r[i], r[i + 1]);
      // Steps past the mended pair; for lead, lead, trail its trail would otherwise be swapped
      // again with the lead that follows it.
      ++i;
    }
  }
  return r;
}

String LeftStr(StringView AText, Integer ACount) { return Copy(AText, 1, ACount); }

String RightStr(StringView AText, Integer ACount) {
  if (ACount <= 0) return String();
  const size_t n = static_cast<size_t>(ACount);
  // The comparison comes first so that size minus n cannot wrap.
  return n >= AText.size() ? String(AText) : String(AText.substr(AText.size() - n));
}

String MidStr(StringView AText, Integer AStart, Integer ACount) { return Copy(AText, AStart, ACount); }

}  // namespace vcl
