// GUIDs and their packed text.
#include "runtime/QRLGuid.h"

#include <cstring>

namespace qrl {

using vcl::String;
using vcl::StringView;
using vcl::TGUID;

namespace {

// Converts GUIDs to and from packed text by way of a 16-byte image in memory order, and answers
// questions about either form. Pack and Unpack are exact mirrors over that image, so a change to
// the bit order or alphabet in one must be made in the other. The text overloads of the comparison
// and null/full tests unpack first and then work on the binary value. The registry form is left to
// the base library.
constexpr int kPackedLength = 26;
constexpr int kByteCount = 16;

// The 16 bytes of a GUID in memory order, whatever the host's byte order.
void BytesOf(const TGUID& AG, uint8_t (&ABytes)[kByteCount + 1]) {
  // Shifting puts the lowest byte first on any host: D1 0x01234567 gives 67 45 23 01.
  for (int i = 0; i < 4; ++i) ABytes[i] = static_cast<uint8_t>(AG.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) ABytes[4 + i] = static_cast<uint8_t>(AG.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) ABytes[6 + i] = static_cast<uint8_t>(AG.D3 >> (8 * i));
  std::memcpy(ABytes + 8, AG.D4, 8);
  // The spare 17th byte lets the last group, which starts at bit 125 in byte 15, read a following
  // byte; its zero supplies the two padding bits.
  ABytes[kByteCount] = 0;
}

TGUID GuidOf(const uint8_t (&ABytes)[kByteCount + 1]) {
  TGUID g;
  g.D1 = static_cast<uint32_t>(ABytes[0]) | static_cast<uint32_t>(ABytes[1]) << 8 |
         static_cast<uint32_t>(ABytes[2]) << 16 | static_cast<uint32_t>(ABytes[3]) << 24;
  g.D2 = static_cast<uint16_t>(ABytes[4] | ABytes[5] << 8);
  g.D3 = static_cast<uint16_t>(ABytes[6] | ABytes[7] << 8);
  std::memcpy(g.D4, ABytes + 8, 8);
  return g;
}

TGUID FullGuid() {
  TGUID g;
  g.D1 = 0xFFFFFFFFu;
  g.D2 = g.D3 = 0xFFFF;
  std::memset(g.D4, 0xFF, 8);
  return g;
}

bool IsHexDigit(char16_t AC) {
  return (AC >= u'0' && AC <= u'9') || (AC >= u'a' && AC <= u'f') || (AC >= u'A' && AC <= u'F');
}

}  // namespace

String QRLGuid::Pack(const TGUID& AGuid) {
  uint8_t bytes[kByteCount + 1];
  BytesOf(AGuid, bytes);
  String result(kPackedLength, u'0');
  for (int group = 0; group < kPackedLength; ++group) {
    const int bit = group * 5;  // first bit of the group, counted from the top of byte 0
    const unsigned window = static_cast<unsigned>(bytes[bit / 8]) << 8 | bytes[bit / 8 + 1];
    // A group starts at most 7 bits into its first byte, so it always fits the 16-bit window. With
    // bytes 67 45, group 0 is 0x6745 >> 11 = 12, written "G", and group 1 is (0x6745 >> 6) & 0x1F
    // = 29, written "X".
    const unsigned v = (window >> (11 - bit % 8)) & 0x1F;
    result[group] = static_cast<char16_t>(v < 6 ? u'0' + v : u'A' + (v - 6));
  }
  return result;
}

TGUID QRLGuid::Unpack(StringView APackedGuid) {
  if (APackedGuid.size() != kPackedLength) return TGUID();
  // Must start zeroed, because the groups are merged in with OR.
  uint8_t bytes[kByteCount + 1] = {};
  for (int group = 0; group < kPackedLength; ++group) {
    const int code = APackedGuid[group];
    // "A" (65) gives 6 directly; "a" (97) gives 38, which the mask cuts to 6. The mask also keeps
    // stray characters from spilling into neighbouring groups.
    const unsigned v = static_cast<unsigned>(code < 65 ? code - 48 : code - 59) & 0x1F;
    const int bit = group * 5;
    const unsigned shifted = v << (11 - bit % 8);  // the group's place in a 16-bit window
    bytes[bit / 8] |= static_cast<uint8_t>(shifted >> 8);
    bytes[bit / 8 + 1] |= static_cast<uint8_t>(shifted & 0xFF);
  }
  // The spare byte is ignored, so final characters differing only in their two low bits, such as
  // "W" and "X", give the same GUID.
  return GuidOf(bytes);
}

TGUID QRLGuid::UnpackEx(StringView AGuidStr) {
  if (!AGuidStr.empty() && AGuidStr[0] == u'{') return vcl::StringToGUID(AGuidStr);
  return Unpack(AGuidStr);
}

TGUID QRLGuid::CreateNew() { return vcl::CreateGUID(); }

String QRLGuid::CreateNewPacked() { return Pack(CreateNew()); }

bool QRLGuid::Compare(const TGUID& A, const TGUID& B) { return A == B; }

// A text of the wrong length unpacks to the null GUID and so equals a null A.
bool QRLGuid::Compare(const TGUID& A, StringView B) { return A == Unpack(B); }

bool QRLGuid::IsNull(const TGUID& AGuid) { return AGuid.IsEmpty(); }

bool QRLGuid::IsNull(StringView APackedGuid) { return IsNull(Unpack(APackedGuid)); }

bool QRLGuid::IsFull(const TGUID& AGuid) { return AGuid == FullGuid(); }

bool QRLGuid::IsFull(StringView APackedGuid) { return IsFull(Unpack(APackedGuid)); }

bool QRLGuid::IsNullOrFull(const TGUID& AGuid) { return IsNull(AGuid) || IsFull(AGuid); }

String QRLGuid::NullPacked() { return Pack(TGUID()); }

String QRLGuid::FullPacked() { return Pack(FullGuid()); }

bool QRLGuid::IsValidGUID(StringView AGuid) {
  // The length test comes first, so front and back are never read from an empty text.
  if (AGuid.size() != 38 || AGuid.front() != u'{' || AGuid.back() != u'}') return false;
  for (size_t pos : {10u, 15u, 20u, 25u})
    if (AGuid[pos - 1] != u'-') return false;
  for (size_t i = 1; i + 1 < AGuid.size(); ++i)
    if (AGuid[i] != u'-' && !IsHexDigit(AGuid[i])) return false;
  return true;
}

bool QRLGuid::IsValidPackedGUID(StringView APackedGuid) {
  if (APackedGuid.size() != kPackedLength) return false;
  for (char16_t c : APackedGuid)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

String QRLGuid::ToString(const TGUID& AGuid) { return vcl::GUIDToString(AGuid); }

TGUID QRLGuid::ToGuid(StringView AGuid) { return vcl::StringToGUID(AGuid); }

}  // namespace qrl
