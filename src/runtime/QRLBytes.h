// QRLBytes and QRLBuffer: byte arrays and their hexadecimal text.
//
// QRLBytes cuts, joins, searches and replaces within byte arrays (vcl::TBytes); every result is a
// new array and the arguments are never changed. QRLBuffer writes bytes as hexadecimal text (two
// upper-case digits per byte, bytes in stored order, high nibble first) and reads such text back.
// Counts and indexes are 0-based here; ranges that run past the end are cut.
//
//   vcl::TBytes b = QRLBytes::ReplaceBytes({0x61, 0x62, 0x61, 0x62}, {0x61, 0x62}, {0x78});  // 78 78
//   vcl::String hex = QRLBuffer::BinToHex(b);                                              // "7878"
//
// Both classes keep no state; every operation may be called from any thread.
#pragma once

#include <initializer_list>
#include <span>

#include "base/Exceptions.h"
#include "base/Types.h"

namespace vcl {
class Variant;
struct AnsiString;
}

namespace qrl {

class QRLBytes {
 public:
  QRLBytes() = delete;

  /// Raised by Copy(const void*, Int64) for nil data.
  class EQRLBytes : public vcl::Exception {
   public:
    using Exception::Exception;
    vcl::String ClassName() const override { return u"EQRLBytes"; }
  };

  /// The element count of an array (0 for the empty array).
  static vcl::Integer Length(const vcl::TBytes& ABytes);
  /// The element count of an open array of bytes.
  static vcl::Integer Length(std::span<const vcl::Byte> ABytes);

  /// Resizes `ABytes`, keeping the leading bytes; new bytes are 0. A negative length empties it.
  static void SetLength(vcl::TBytes& ABytes, vcl::Integer NewLength);

  /// `ASourceBytes` followed by `ABytes`.
  static vcl::TBytes Add(const vcl::TBytes& ASourceBytes, const vcl::TBytes& ABytes);
  /// All arrays joined in order; empty for no arrays.
  static vcl::TBytes AdRange(std::span<const vcl::TBytes> AArrays);
  static vcl::TBytes AdRange(std::initializer_list<vcl::TBytes> AArrays);

  /// True when both arrays have the same length and the same bytes (two empty arrays are equal).
  static bool Compare(const vcl::TBytes& ABuffer1, const vcl::TBytes& ABuffer2);
  static bool Compare(const vcl::TBytes& ABuffer1, std::span<const vcl::Byte> ABuffer2);

  /// An independent copy of the whole array.
  static vcl::TBytes Copy(const vcl::TBytes& ABytes);
  /// The bytes from the 0-based `AStart` on, at most `ALength` of them. A negative `AStart` counts
  /// as 0 and one past the end as the end; a negative `ALength` as 0. Empty when nothing remains.
  static vcl::TBytes Copy(const vcl::TBytes& ABytes, vcl::Int64 AStart, vcl::Int64 ALength);
  /// A new array of the `ASize` bytes at `AData` (a negative size counts as 0). Raises EQRLBytes
  /// "Cannot copy nil data!" when `AData` is nil and `ASize` is positive.
  static vcl::TBytes Copy(const void* AData, vcl::Int64 ASize);

  /// The first `ALength` bytes (all of them when the array is shorter).
  static vcl::TBytes Left(const vcl::TBytes& ABytes, vcl::Int64 ALength);
  /// The last `ALength` bytes (all of them when the array is shorter).
  static vcl::TBytes Right(const vcl::TBytes& ABytes, vcl::Int64 ALength);

  /// `ABytes` repeated `ACount` times; empty when `ABytes` is empty or `ACount` is 0 or below.
  static vcl::TBytes Dupe(const vcl::TBytes& ABytes, vcl::Integer ACount);

  /// The 0-based index of the first occurrence of `ASubBytes` in `ABytes`; -1 when there is none,
  /// when `ASubBytes` is longer than `ABytes` and when `ASubBytes` is empty.
  static vcl::Integer Pos(const vcl::TBytes& ASubBytes, const vcl::TBytes& ABytes);

  /// `ASourceBytes` with every occurrence of `AFromBytes` replaced by `AToBytes`. Occurrences are
  /// found left to right and never overlap; replaced bytes are not searched again. An empty
  /// `AFromBytes` finds nothing, so the result is a copy of `ASourceBytes`.
  static vcl::TBytes ReplaceBytes(const vcl::TBytes& ASourceBytes, const vcl::TBytes& AFromBytes,
                                  const vcl::TBytes& AToBytes);

  /// The 8 bytes of the pointer value itself, least significant first; empty for nil.
  static vcl::TBytes PointerToBytes(const void* APointer);

  /// `ACount` bytes from the class library's shared pseudo-random generator, each in 0..254;
  /// empty for a count of 0 or below.
  static vcl::TBytes Random(vcl::Integer ACount);

  /// A Variant array of bytes with bounds 0 .. Length - 1 holding a copy of `AData`.
  static vcl::Variant ToVariant(const vcl::TBytes& AData);
};

class QRLBuffer {
 public:
  QRLBuffer() = delete;

  /// Raised by HexToBin for text that does not fit the output or is not hexadecimal.
  class EHexadecimalConversion : public vcl::Exception {
   public:
    using Exception::Exception;
    vcl::String ClassName() const override { return u"EHexadecimalConversion"; }
  };

  /// The hexadecimal text of `ASize` bytes at `AData` ("0123456789ABCDEF", 2 x `ASize` digits);
  /// empty for a size of 0 or below.
  static vcl::String BinToHex(const void* AData, vcl::Integer ASize);
  /// The hexadecimal text of the whole array.
  static vcl::String BinToHex(const vcl::TBytes& AData);
  /// The hexadecimal text of the text's UTF-16LE bytes: four digits per character, low byte first
  /// ("A" gives "4100").
  static vcl::String BinToHex(vcl::StringView AData);
  /// The hexadecimal text of the 8-bit string's bytes.
  static vcl::String BinToHex(const vcl::AnsiString& AData);

  /// Decodes `AHexStr` into the `ASize` bytes at `ADestData`. Upper- and lower-case digits are read;
  /// a trailing odd digit is ignored. Raises EHexadecimalConversion
  /// "Výstupní buffer není kompatibilní. Očekává se %d bajtů, ale je %d." when `ASize` is not
  /// Length(AHexStr) div 2 (nothing is written then), and "Řetězec obsahuje neplatné hexadecimální
  /// znaky." at the first pair that is not two hexadecimal digits (the bytes before it are written).
  static void HexToBin(vcl::StringView AHexStr, void* ADestData, vcl::Integer ASize);
  /// The same for 8-bit hexadecimal text.
  static void HexToBin(const vcl::AnsiString& AHexStr, void* ADestData, vcl::Integer ASize);
  /// Sets `AData` to Length(AHexStr) div 2 bytes and decodes into it; raises as above.
  static void HexToBin(vcl::StringView AHexStr, vcl::TBytes& AData);
  /// Sets the bytes of `ADestData` to the Length(AHexStr) div 2 decoded bytes (its code page stays);
  /// raises as above.
  static void HexToBin(const vcl::AnsiString& AHexStr, vcl::AnsiString& ADestData);
  /// Decodes to bytes and reads them as UTF-16LE text (the inverse of BinToHex of a text); an odd
  /// last byte is dropped. Raises as above.
  static void HexToBin(vcl::StringView AHexStr, vcl::String& AData);
  /// Decodes to at most 4 bytes read as one little-endian number (the first byte least significant);
  /// no bytes give 0. Raises as above and EHexadecimalConversion "Zakódované číslo má větší rozsah
  /// než cardinal." for more than 4 bytes.
  static void HexToBin(vcl::StringView AHexStr, vcl::Cardinal& ADestData);
};

}  // namespace qrl
