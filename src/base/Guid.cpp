// TGUID text and generation.
#include "base/Guid.h"

#include <cstring>

#include "base/Exceptions.h"
#include "base/SysError.h"
#include "base/Utf.h"
#include "os/system/SysProcess.h"

namespace vcl {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHex(String& out, uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kHexDigits[(value >> (4 * i)) & 0xF];
}

int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

[[noreturn]] void InvalidGUID(StringView text) {
  String message = u"'";
  message += text;
  message += u"' is not a valid GUID value";
  throw EConvertError(std::move(message));
}

}  // namespace

String GUIDToString(const TGUID& guid) {
  String s;
  s.reserve(38);
  s += u'{';
  AppendHex(s, guid.D1, 8);
  s += u'-';
  AppendHex(s, guid.D2, 4);
  s += u'-';
  AppendHex(s, guid.D3, 4);
  s += u'-';
  AppendHex(s, guid.D4[0], 2);
  AppendHex(s, guid.D4[1], 2);
  s += u'-';
  for (int i = 2; i < 8; ++i) AppendHex(s, guid.D4[i], 2);
  s += u'}';
  return s;
}

TGUID StringToGUID(StringView text) {
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') InvalidGUID(text);
  // Reads `count` hexadecimal digits starting at the 0-based index `pos`.
  auto field = [&](size_t pos, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
      const int d = HexValue(text[pos + i]);
      if (d < 0) InvalidGUID(text);
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
  };
  for (size_t dash : {9u, 14u, 19u, 24u})
    if (text[dash] != u'-') InvalidGUID(text);
  TGUID g;
  g.D1 = field(1, 8);
  g.D2 = static_cast<uint16_t>(field(10, 4));
  g.D3 = static_cast<uint16_t>(field(15, 4));
  g.D4[0] = static_cast<uint8_t>(field(20, 2));
  g.D4[1] = static_cast<uint8_t>(field(22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(field(25 + 2 * i, 2));
  return g;
}

TGUID CreateGUID() {
  uint8_t bytes[16];
  if (const int err = os::sys::FillRandom(bytes, sizeof bytes)) throw EOSError(SysErrorMessage(err), err);
  TGUID g;
  std::memcpy(&g, bytes, sizeof g);
  g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);      // version 4: random
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);     // variant 1
  return g;
}

}  // namespace vcl
