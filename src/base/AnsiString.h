// AnsiString: the class library's 8-bit string, bytes tagged with the code page they are in.
//
// Code page 0 stands for the process default 8-bit code page (`DefaultSystemCodePage`), which the
// platform sets to 1250 when the module loads, whatever the machine is. Conversions to and from
// UTF-16 go through the code page's shared encoding (base/CodePages.h): characters a page lacks
// become their best-fit character or "?", bytes a page does not define become U+FFFD.
//
//   vcl::AnsiString a = vcl::AnsiString::FromString(u"kůň", 852);   // bytes 6B 85 E5
//   vcl::String s = a.ToString();
#pragma once

#include <string>

#include "base/Types.h"

namespace vcl {

struct AnsiString {
  std::string bytes;
  uint16_t codePage = 0;  ///< 0 = the process default, `DefaultSystemCodePage()`

  /// The text converted to `codePage` (0 = the process default); the result carries `codePage` as
  /// given. Raises EEncodingError when the code page is unknown.
  static AnsiString FromString(StringView AText, uint16_t ACodePage = 0);
  /// The text of the bytes, read in `EffectiveCodePage()`. Raises EEncodingError for an unknown page.
  String ToString() const;
  /// The code page the bytes are read in: `codePage`, or the process default when it is 0.
  uint16_t EffectiveCodePage() const;

  bool empty() const { return bytes.empty(); }
  size_t size() const { return bytes.size(); }
  /// Equal bytes in the same effective code page.
  friend bool operator==(const AnsiString& AA, const AnsiString& AB) {
    return AA.bytes == AB.bytes && AA.EffectiveCodePage() == AB.EffectiveCodePage();
  }
};

/// The class library's UTF-8 string: an AnsiString of code page 65001.
using UTF8String = AnsiString;
/// The class library's short string: at most 255 bytes, in the process default code page.
using ShortString = AnsiString;

/// The process default 8-bit code page that code page 0 stands for: 1250 unless changed.
uint16_t DefaultSystemCodePage();
/// Sets the process default 8-bit code page (the platform sets 1250 at load). 0 is ignored.
void SetMultiByteConversionCodePage(uint16_t ACodePage);

/// Text converted to an 8-bit string of `codePage` (0 = the process default).
AnsiString StringToAnsiString(StringView AText, uint16_t ACodePage = 0);
/// The text of an 8-bit string, read in the code page it carries.
String AnsiStringToString(const AnsiString& AValue);

}  // namespace vcl
