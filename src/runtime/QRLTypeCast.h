// Named conversions: every conversion between UTF-16 text and an 8-bit string states its code page
// here, and every reinterpretation of a reference is named where it happens. QRLArray gives the
// element count of an array.
//
//   vcl::AnsiString line = qrl::QRLTypeCast::StringToAnsiString(u"Platba");   // default page, 1250
//   qrl::TQvAnsiString b = qrl::QRLTypeCast::StringToQvAnsiString(u"č");       // "\xE8" always
#pragma once

#include <initializer_list>
#include <span>

#include "base/AnsiString.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "runtime/QRLEncoding.h"

namespace qrl {

/// Two signed 16-bit coordinates.
struct TSmallPoint {
  vcl::SmallInt x = 0;
  vcl::SmallInt y = 0;
};

/// Characters a target code page lacks become its best fit or "?" (see base/CodePages.h).
class QRLTypeCast {
 public:
  QRLTypeCast() = delete;

  /// The text in the process default code page; the result carries code page 0.
  static vcl::AnsiString StringToAnsiString(vcl::StringView AInput);
  /// The text in code page 1250, whatever the default is.
  static TQvAnsiString StringToQvAnsiString(vcl::StringView AInput);
  /// The text in UTF-8 (code page 65001).
  static vcl::UTF8String StringToUTF8String(vcl::StringView AInput);
  /// The text in the default code page, cut to its first 255 characters (fewer when a multi-byte
  /// default page would need more than 255 bytes; a character is never cut in half).
  static vcl::ShortString StringToShortString(vcl::StringView AInput);

  /// The text of an 8-bit string, read in the code page it carries (0 = the default).
  static vcl::String AnsiStringToString(const vcl::AnsiString& AInput);
  /// The text of a code page 1250 string.
  static vcl::String AnsiStringToString(const TQvAnsiString& AInput);
  static vcl::String UTF8StringToString(const vcl::UTF8String& AInput);
  static vcl::String ShortStringToString(const vcl::ShortString& AInput);
  /// The null-terminated 8-bit text read in the default code page; null gives empty text.
  static vcl::String PAnsiCharToString(const char* AInput);
  /// The one byte read in the default code page.
  static vcl::String AnsiCharToString(char AInput);
  /// The one character in the default code page.
  static vcl::AnsiString WideCharToAnsiString(vcl::Char AInput);
  /// The one character in code page 1250.
  static TQvAnsiString WideCharToQvAnsiString(vcl::Char AInput);
  /// The null-terminated text in the default code page; null gives an empty string.
  static vcl::AnsiString PWideCharToAnsiString(const vcl::Char* AInput);
  /// The null-terminated text in code page 1250; null gives an empty string.
  static TQvAnsiString PWideCharToQvAnsiString(const vcl::Char* AInput);

  /// The raw record of a Variant: for a custom type, its type code and words as the Variant holds
  /// them (no reference added: valid only while `input` is); for any other type, the type code
  /// with both words null.
  static vcl::TVarData VariantToTVarData(const vcl::Variant& AInput);

  /// The same address under another type; nothing is checked (no type test, no null test).
  static vcl::TObject* PointerToTObject(void* AInput) { return static_cast<vcl::TObject*>(AInput); }
  static void* TObjectToPointer(vcl::TObject* AInput) { return AInput; }
  static vcl::TObject* PWideCharToTObject(vcl::Char* AInput) { return reinterpret_cast<vcl::TObject*>(AInput); }
  static vcl::Char* TObjectToPWideChar(vcl::TObject* AInput) { return reinterpret_cast<vcl::Char*>(AInput); }
  /// The address as a number and back (integers kept in the object slots of string lists).
  static vcl::TObject* NativeIntToTObject(vcl::NativeInt AInput) { return reinterpret_cast<vcl::TObject*>(AInput); }
  static vcl::NativeInt TObjectToNativeInt(vcl::TObject* AInput) { return reinterpret_cast<vcl::NativeInt>(AInput); }

  /// X in the low 16 bits, Y in the high 16 bits: (-1, 1) gives 0x0001FFFF.
  static vcl::Integer SmallPointToInteger(TSmallPoint APoint);
};

class QRLArray {
 public:
  QRLArray() = delete;
  /// The number of elements (0 for an empty array).
  template <class T>
  static vcl::Integer Length(std::initializer_list<T> AItems) {
    return static_cast<vcl::Integer>(AItems.size());
  }
  template <class T>
  static vcl::Integer Length(std::span<const T> AItems) {
    return static_cast<vcl::Integer>(AItems.size());
  }
  /// The stored length of a byte array; 0 for an empty one.
  static vcl::Integer Length(const vcl::TBytes& AItems) { return static_cast<vcl::Integer>(AItems.size()); }
};

}  // namespace qrl
