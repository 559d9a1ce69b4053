// Corrections of a character typed into a numeric editor: the accented letters of the Czech
// keyboard's top row become the digits printed on the same keys, and a comma or period becomes the
// locale's decimal separator; RemoveChars strips a character (such as the thousand separator)
// from a number's text before it is converted.
//
//   vcl::Char key = u'ě';
//   qcl::CFxNumEditKeyFunc::CorrectCzechCharAsNumber(key);   // key == u'2'
#pragma once

#include "base/FormatSettings.h"
#include "base/Types.h"

namespace qcl {

class CFxNumEditKeyFunc {
 public:
  CFxNumEditKeyFunc() = delete;

  /// An unshifted key of the Czech top row ("é+ěščřžýáí", keys 0 to 9) becomes its digit; any other
  /// character stays.
  static void CorrectCzechCharAsNumber(vcl::Char& AKey) noexcept;
  /// A comma or period becomes AFrmtSettings' decimal separator, unless it is the thousand separator
  /// (compared by its low byte); any other character stays.
  static void CorrectDecimalSeparator(vcl::Char& AKey, const vcl::TFormatSettings& AFrmtSettings) noexcept;
};

/// AText without any AChar.
vcl::String RemoveChars(vcl::StringView AText, vcl::Char AChar);

}  // namespace qcl
