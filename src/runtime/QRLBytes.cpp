// Byte arrays and hexadecimal text.
#include "runtime/QRLBytes.h"

#include <algorithm>
#include <cstring>

#include "base/AnsiString.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/Variant.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

using vcl::Byte;
using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::TBytes;

// ---- QRLBytes ----

Integer QRLBytes::Length(const TBytes& ABytes) { return static_cast<Integer>(ABytes.size()); }

Integer QRLBytes::Length(std::span<const Byte> ABytes) { return static_cast<Integer>(ABytes.size()); }

void QRLBytes::SetLength(TBytes& ABytes, Integer NewLength) {
  // The clamp comes before the cast, because -1 as a size_t would ask for the largest possible
  // size.
  ABytes.resize(static_cast<size_t>(std::max<Integer>(NewLength, 0)));
}

TBytes QRLBytes::Add(const TBytes& ASourceBytes, const TBytes& ABytes) {
  TBytes result;
  result.reserve(ASourceBytes.size() + ABytes.size());
  result.insert(result.end(), ASourceBytes.begin(), ASourceBytes.end());
  result.insert(result.end(), ABytes.begin(), ABytes.end());
  return result;
}

TBytes QRLBytes::AdRange(std::span<const TBytes> AArrays) {
  // The sizes are summed first so that the joined array is allocated once.
  size_t total = 0;
  for (const TBytes& a : AArrays) total += a.size();
  TBytes result;
  result.reserve(total);
  for (const TBytes& a : AArrays) result.insert(result.end(), a.begin(), a.end());
  return result;
}

TBytes QRLBytes::AdRange(std::initializer_list<TBytes> AArrays) {
  // The span borrows the list's own array, which lives until this call has returned its joined
  // copy.
  return AdRange(std::span<const TBytes>(AArrays.begin(), AArrays.size()));
}

bool QRLBytes::Compare(const TBytes& ABuffer1, const TBytes& ABuffer2) {
  // The explicit span selects the other overload; passing ABuffer2 as it is would call this one
  // again without end.
  return Compare(ABuffer1, std::span<const Byte>(ABuffer2));
}

bool QRLBytes::Compare(const TBytes& ABuffer1, std::span<const Byte> ABuffer2) {
  if (ABuffer1.size() != ABuffer2.size()) return false;
  // The empty case is settled first because data() of an empty array may be null, which memcmp
  // does not allow even for a length of 0.
  return ABuffer1.empty() || std::memcmp(ABuffer1.data(), ABuffer2.data(), ABuffer1.size()) == 0;
}

TBytes QRLBytes::Copy(const TBytes& ABytes) { return ABytes; }

TBytes QRLBytes::Copy(const TBytes& ABytes, Int64 AStart, Int64 ALength) {
  const Int64 size = static_cast<Int64>(ABytes.size());
  const Int64 start = std::clamp<Int64>(AStart, 0, size);
  // Limiting the count to what is left after start avoids the sum AStart + ALength, which could
  // overflow. With 5 bytes, start 3 and length 10, the count is 2. A negative AStart does not
  // shorten the count: start -2 and length 3 give the first three bytes.
  const Int64 count = std::clamp<Int64>(ALength, 0, size - start);
  return TBytes(ABytes.begin() + start, ABytes.begin() + start + count);
}

TBytes QRLBytes::Copy(const void* AData, Int64 ASize) {
  // The size is tested before the pointer, so nil with a size of 0 gives an empty array instead of
  // raising.
  if (ASize <= 0) return TBytes();
  if (AData == nullptr) throw EQRLBytes(u"Cannot copy nil data!");
  const Byte* p = static_cast<const Byte*>(AData);
  return TBytes(p, p + ASize);
}

TBytes QRLBytes::Left(const TBytes& ABytes, Int64 ALength) { return Copy(ABytes, 0, ALength); }

TBytes QRLBytes::Right(const TBytes& ABytes, Int64 ALength) {
  const Int64 count = std::max<Int64>(ALength, 0);
  // When more bytes are asked for than exist, the start goes negative and Copy corrects both
  // values: 5 of 3 bytes means start -2, taken as 0, and a count cut to 3.
  return Copy(ABytes, static_cast<Int64>(ABytes.size()) - count, count);
}

TBytes QRLBytes::Dupe(const TBytes& ABytes, Integer ACount) {
  TBytes result;
  if (ABytes.empty() || ACount <= 0) return result;
  result.reserve(ABytes.size() * static_cast<size_t>(ACount));
  for (Integer i = 0; i < ACount; ++i) result.insert(result.end(), ABytes.begin(), ABytes.end());
  return result;
}

Integer QRLBytes::Pos(const TBytes& ASubBytes, const TBytes& ABytes) {
  // std::search would report an empty pattern as found at index 0, so that case is answered here.
  if (ASubBytes.empty() || ASubBytes.size() > ABytes.size()) return -1;
  auto it = std::search(ABytes.begin(), ABytes.end(), ASubBytes.begin(), ASubBytes.end());
  return it == ABytes.end() ? -1 : static_cast<Integer>(it - ABytes.begin());
}

TBytes QRLBytes::ReplaceBytes(const TBytes& ASourceBytes, const TBytes& AFromBytes, const TBytes& AToBytes) {
  // An empty pattern would match at `from` without moving it on, and the loop below would not end.
  if (AFromBytes.empty()) return ASourceBytes;
  TBytes result;
  auto from = ASourceBytes.begin();
  for (;;) {
    auto hit = std::search(from, ASourceBytes.end(), AFromBytes.begin(), AFromBytes.end());
    if (hit == ASourceBytes.end()) break;
    result.insert(result.end(), from, hit);
    result.insert(result.end(), AToBytes.begin(), AToBytes.end());
    // The search goes on behind the whole match in the source, so AToBytes may contain AFromBytes
    // without being replaced again. Replacing 61 61 by 78 in 61 61 61 gives 78 61.
    from = hit + static_cast<std::ptrdiff_t>(AFromBytes.size());
  }
  result.insert(result.end(), from, ASourceBytes.end());
  return result;
}

TBytes QRLBytes::PointerToBytes(const void* APointer) {
  if (APointer == nullptr) return TBytes();
  uint64_t value = reinterpret_cast<uintptr_t>(APointer);
  TBytes result(8);
  // Shifting the value, rather than copying its memory, fixes the order whatever the byte order of
  // the machine: 0x1234 gives 34 12 and six zero bytes.
  for (int i = 0; i < 8; ++i) result[i] = static_cast<Byte>(value >> (8 * i));
  return result;
}

TBytes QRLBytes::Random(Integer ACount) {
  TBytes result(static_cast<size_t>(std::max<Integer>(ACount, 0)));
  for (Byte& b : result) b = static_cast<Byte>(vcl::Random(255));
  return result;
}

vcl::Variant QRLBytes::ToVariant(const TBytes& AData) {
  // An empty array gives the bounds 0 .. -1, an array without elements, and the copy below is
  // skipped.
  vcl::Variant result = vcl::VarArrayCreate({0, Length(AData) - 1}, vcl::varByte);
  if (!AData.empty()) {
    void* p = vcl::VarArrayLock(result);
    std::memcpy(p, AData.data(), AData.size());
    vcl::VarArrayUnlock(result);
  }
  return result;
}

// ---- QRLBuffer ----

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int HexValue(char16_t AC) {
  if (AC >= u'0' && AC <= u'9') return AC - u'0';
  if (AC >= u'a' && AC <= u'f') return AC - u'a' + 10;
  if (AC >= u'A' && AC <= u'F') return AC - u'A' + 10;
  return -1;
}

// Decodes pairs into `dest` until `count` bytes are written or a pair is not hexadecimal; returns
// the number of bytes written.
Integer DecodePairs(vcl::StringView AHex, Byte* ADest, Integer ACount) {
  // AHex must hold at least 2 * ACount characters, since nothing is checked here; HexToBin
  // compares the sizes before it calls.
  for (Integer i = 0; i < ACount; ++i) {
    const int hi = HexValue(AHex[2 * i]);
    const int lo = HexValue(AHex[2 * i + 1]);
    // Tested before the nibbles are joined, because -1 has all its bits set and would spoil the
    // byte.
    if (hi < 0 || lo < 0) return i;
    ADest[i] = static_cast<Byte>(hi << 4 | lo);
  }
  return ACount;
}

// The integer division is what drops a trailing odd digit: five digits count as two bytes.
Integer ByteCountOf(vcl::StringView AHex) { return static_cast<Integer>(AHex.size() / 2); }

}  // namespace

String QRLBuffer::BinToHex(const void* AData, Integer ASize) {
  if (ASize <= 0 || AData == nullptr) return String();
  const Byte* p = static_cast<const Byte*>(AData);
  String result(static_cast<size_t>(ASize) * 2, u'0');
  for (Integer i = 0; i < ASize; ++i) {
    // The high nibble comes first: 0x4F gives digit 4, then digit 15, hence "4F".
    result[2 * i] = kHexDigits[p[i] >> 4];
    result[2 * i + 1] = kHexDigits[p[i] & 0x0F];
  }
  return result;
}

String QRLBuffer::BinToHex(const TBytes& AData) { return BinToHex(AData.data(), QRLBytes::Length(AData)); }

String QRLBuffer::BinToHex(vcl::StringView AData) {
  TBytes bytes(AData.size() * 2);
  for (size_t i = 0; i < AData.size(); ++i) {
    // The two bytes are taken by value, low one first, so the text does not depend on the
    // machine's byte order.
    bytes[2 * i] = static_cast<Byte>(AData[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<Byte>(AData[i] >> 8);
  }
  return BinToHex(bytes);
}

String QRLBuffer::BinToHex(const vcl::AnsiString& AData) {
  return BinToHex(AData.bytes.data(), static_cast<Integer>(AData.bytes.size()));
}

void QRLBuffer::HexToBin(vcl::StringView AHexStr, void* ADestData, Integer ASize) {
  const Integer expected = ByteCountOf(AHexStr);
  // The size is settled before anything is decoded; this also guarantees DecodePairs the
  // characters it reads.
  if (ASize != expected)
    throw EHexadecimalConversion(vcl::Format(SOutputBufferIncompatible, {expected, ASize}));
  // A count below ASize means that decoding stopped at a pair that is not hexadecimal.
  if (DecodePairs(AHexStr, static_cast<Byte*>(ADestData), ASize) < ASize)
    throw EHexadecimalConversion(SInvalidHexChars);
}

void QRLBuffer::HexToBin(const vcl::AnsiString& AHexStr, void* ADestData, Integer ASize) {
  // Hexadecimal digits are ASCII in every 8-bit code page; other bytes never decode.
  HexToBin(String(AHexStr.bytes.begin(), AHexStr.bytes.end()), ADestData, ASize);
}

void QRLBuffer::HexToBin(const vcl::AnsiString& AHexStr, vcl::AnsiString& ADestData) {
  // Decoding goes to a temporary, so ADestData keeps its old bytes when HexToBin raises.
  std::string bytes(AHexStr.bytes.size() / 2, '\0');
  HexToBin(AHexStr, bytes.data(), static_cast<Integer>(bytes.size()));
  ADestData.bytes = std::move(bytes);
}

void QRLBuffer::HexToBin(vcl::StringView AHexStr, TBytes& AData) {
  // The array is resized before decoding. After a bad pair it therefore holds the bytes decoded so
  // far, followed by zeros.
  AData.assign(static_cast<size_t>(ByteCountOf(AHexStr)), 0);
  HexToBin(AHexStr, AData.data(), QRLBytes::Length(AData));
}

void QRLBuffer::HexToBin(vcl::StringView AHexStr, String& AData) {
  TBytes bytes;
  // Any error is raised here, before AData is touched.
  HexToBin(AHexStr, bytes);
  AData.assign(bytes.size() / 2, u'\0');
  // The low byte comes first: "4100" decodes to 41 00, and 0x41 | 0x00 << 8 is "A".
  for (size_t i = 0; i < AData.size(); ++i)
    AData[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

void QRLBuffer::HexToBin(vcl::StringView AHexStr, vcl::Cardinal& ADestData) {
  TBytes bytes;
  HexToBin(AHexStr, bytes);
  // Tested after decoding, so long text with invalid digits raises the error about the digits. The
  // limit also keeps the shift below at 24 bits or less.
  if (bytes.size() > 4) throw EHexadecimalConversion(SHexNumberTooLarge);
  vcl::Cardinal value = 0;
  // The first byte is the least significant: "0102" gives 1 | 2 << 8 = 513.
  for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<vcl::Cardinal>(bytes[i]) << (8 * i);
  ADestData = value;
}

}  // namespace qrl
