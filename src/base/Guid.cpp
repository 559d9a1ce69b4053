// TGUID text and generation.
#include "base/Guid.h"

#include <cstring>

#include "base/Exceptions.h"
#include "base/SysError.h"
#include "base/Utf.h"
#include "os/system/SysProcess.h"

namespace vcl {

namespace {

// Writes GUIDs as registry text, reads them back and makes random ones. Both directions rely on
// the same 38-character layout with fixed positions, so no searching is needed. Every mismatch
// found while reading ends in one function that throws, so a caller never receives a half-filled
// value.
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Starts from the highest of the ADigits digits, which keeps leading zeros: 0x1A with 4 digits
// shifts by 12, 8, 4 and 0 and gives "001A".
void AppendHex(String& AOut, uint32_t AValue, int ADigits) {
  for (int i = ADigits - 1; i >= 0; --i) AOut += kHexDigits[(AValue >> (4 * i)) & 0xF];
}

int HexValue(Char AC) {
  if (AC >= u'0' && AC <= u'9') return AC - u'0';
  if (AC >= u'a' && AC <= u'f') return AC - u'a' + 10;
  if (AC >= u'A' && AC <= u'F') return AC - u'A' + 10;
  return -1;
}

[[noreturn]] void InvalidGUID(StringView AText) {
  String message = u"'";
  message += AText;
  message += u"' is not a valid GUID value";
  throw EConvertError(std::move(message));
}

}  // namespace

String GUIDToString(const TGUID& AGuid) {
  String s;
  s.reserve(38);
  s += u'{';
  AppendHex(s, AGuid.D1, 8);
  s += u'-';
  AppendHex(s, AGuid.D2, 4);
  s += u'-';
  AppendHex(s, AGuid.D3, 4);
  s += u'-';
  AppendHex(s, AGuid.D4[0], 2);
  AppendHex(s, AGuid.D4[1], 2);
  s += u'-';
  // D4 is written byte by byte in memory order; its first two bytes form the fourth group and
  // these six the last.
  for (int i = 2; i < 8; ++i) AppendHex(s, AGuid.D4[i], 2);
  s += u'}';
  return s;
}

TGUID StringToGUID(StringView AText) {
  // The length is tested first, so the fixed indexes here and below stay inside the text.
  if (AText.size() != 38 || AText[0] != u'{' || AText[37] != u'}') InvalidGUID(AText);
  // Reads `count` hexadecimal digits starting at the 0-based index `pos`.
  auto field = [&](size_t APos, int ACount) {
    uint32_t v = 0;
    for (int i = 0; i < ACount; ++i) {
      const int d = HexValue(AText[APos + i]);
      if (d < 0) InvalidGUID(AText);
      // At most 8 digits of 4 bits are read, so the value fits 32 bits.
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
  };
  for (size_t dash : {9u, 14u, 19u, 24u})
    if (AText[dash] != u'-') InvalidGUID(AText);
  TGUID g;
  g.D1 = field(1, 8);
  g.D2 = static_cast<uint16_t>(field(10, 4));
  g.D3 = static_cast<uint16_t>(field(15, 4));
  g.D4[0] = static_cast<uint8_t>(field(20, 2));
  g.D4[1] = static_cast<uint8_t>(field(22, 2));
  // The last pair starts at 25 + 2 * 5 = 35 and ends just before the closing brace at 37.
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(field(25 + 2 * i, 2));
  return g;
}

TGUID CreateGUID() {
  uint8_t bytes[16];
  if (const int err = os::sys::FillRandom(bytes, sizeof bytes)) throw EOSError(SysErrorMessage(err), err);
  TGUID g;
  std::memcpy(&g, bytes, sizeof g);
  // Only the top four bits are replaced: 0xABCD becomes 0x4BCD.
  g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);      // version 4: random
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);     // variant 1
  return g;
}

}  // namespace vcl
