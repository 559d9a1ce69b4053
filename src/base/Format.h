// Format: the class library's printf-like text formatting over a list of tagged arguments.
//
//   Format(u"%s: %d", {name, 42})
//   Format(u"%1:s %0:s", {u"world", u"hello"})         // "hello world"
//   Format(u"%-8s|%8.2f", {u"ab", 1.5}, TFormatSettings::Invariant())   // "ab      |    1.50"
//
// A specifier reads "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision are decimal numbers or "*" (taken from the next argument, which must be an Integer).
// "%%" writes "%". Types (either case):
//   d  decimal integer; the precision is the least number of digits (zero-padded after the sign)
//   u  as d, with Integer and Int64 arguments read as unsigned
//   x  upper-case hexadecimal integer (two's complement of the argument's own width)
//   e  ffExponent, precision digits (15 by default), exponent of at least 3 digits
//   f  ffFixed, precision decimals (2 by default); n ffNumber the same with thousand separators
//   g  ffGeneral, precision significant digits (15 by default)
//   m  ffCurrency, precision decimals (CurrencyDecimals by default)
//   p  pointer, 16 upper-case hexadecimal digits
//   s  text (String, string view, const Char*, Char); the precision is the most characters written
// The text is padded with spaces to the width, on the left, or on the right after "-". Each
// specifier without an index takes the argument after the one used last; an index moves that
// position. Integer types take Integer, Int64 and UInt64 arguments; float types Extended and
// Currency. Booleans are accepted by no type.
//
// Errors raise EConvertError: "Format '<format>' invalid or incompatible with argument" for an
// unknown type or an argument of the wrong kind, "No argument for format '<format>'" when the list
// runs out; the format is quoted up to its 31st character.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/Currency.h"
#include "base/FormatSettings.h"
#include "base/Types.h"

namespace vcl {

/// The kinds of TVarRec, numbered as the class library numbers them (vtUInt64 is ours).
enum TVarRecType : Byte {
  vtInteger = 0,
  vtBoolean = 1,
  vtExtended = 3,
  vtPointer = 5,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtCurrency = 12,
  vtInt64 = 16,
  vtUnicodeString = 17,
  vtUInt64 = 32,
};

/// One argument of Format: a tagged value made implicitly from the C++ value passed. It refers to
/// texts without copying them, so it lives no longer than the call it is built for.
class TVarRec {
 public:
  /// Integers: up to 32 bits signed (and 8/16-bit unsigned) as vtInteger, uint32_t and 64-bit
  /// signed as vtInt64, 64-bit unsigned as vtUInt64; bool as vtBoolean; char16_t as vtWideChar.
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  TVarRec(T AV) noexcept {
    static_assert(!std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
                      !std::is_same_v<T, char8_t> && !std::is_same_v<T, char32_t>,
                  "Format takes UTF-16 characters (char16_t)");
    if constexpr (std::is_same_v<T, bool>) {
      VType = vtBoolean;
      VBoolean = AV;
    } else if constexpr (std::is_same_v<T, char16_t>) {
      VType = vtWideChar;
      VWideChar = AV;
    } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      VType = vtInteger;
      VInteger = static_cast<Integer>(AV);
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) < 4) {
      VType = vtInteger;
      VInteger = static_cast<Integer>(AV);
    } else if constexpr (std::is_signed_v<T> || sizeof(T) <= 4) {
      VType = vtInt64;
      VInt64 = static_cast<Int64>(AV);
    } else {
      VType = vtUInt64;
      VUInt64 = static_cast<UInt64>(AV);
    }
  }
  TVarRec(double AV) noexcept : VType(vtExtended), VExtended(AV) {}
  TVarRec(const Currency& AV) noexcept : VType(vtCurrency), VCurrency(AV.Scaled()) {}
  TVarRec(const String& AV) noexcept : VType(vtUnicodeString), VText(AV.data()), VLength(AV.size()) {}
  TVarRec(StringView AV) noexcept : VType(vtUnicodeString), VText(AV.data()), VLength(AV.size()) {}
  /// A null-terminated text; nullptr reads as the empty text.
  TVarRec(const Char* AV) noexcept
      : VType(vtPWideChar), VText(AV), VLength(AV ? std::char_traits<Char>::length(AV) : 0) {}
  TVarRec(const void* AV) noexcept : VType(vtPointer), VPointer(AV) {}
  TVarRec(std::nullptr_t) noexcept : VType(vtPointer), VPointer(nullptr) {}
  /// 8-bit texts are not arguments: write u"..." literals.
  TVarRec(const char*) = delete;

  TVarRecType VType = vtInteger;
  union {
    Integer VInteger = 0;
    bool VBoolean;
    Char VWideChar;
    double VExtended;
    Int64 VCurrency;  ///< the Currency's count of 1/10 000
    Int64 VInt64;
    UInt64 VUInt64;
    const void* VPointer;
    const Char* VText;
  };
  size_t VLength = 0;  ///< characters of VText
};

/// Fmt filled with Args using the process-wide FormatSettings(); see the unit comment.
/// Raises EConvertError on a bad specifier, a mismatched argument or a missing one.
String Format(StringView Fmt, std::initializer_list<TVarRec> Args);
String Format(StringView Fmt, std::span<const TVarRec> Args);

/// The same with explicit settings (decimal, thousand separators and currency layout).
String Format(StringView Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& AFormatSettings);
String Format(StringView Fmt, std::span<const TVarRec> Args, const TFormatSettings& AFormatSettings);

}  // namespace vcl
