// UTF-8 <-> UTF-16 conversion.
#include "base/Utf.h"

namespace vcl {

String Utf8ToString(std::string_view AS) {
  String out;
  out.reserve(AS.size());
  const size_t n = AS.size();
  size_t i = 0;
  auto cont = [&](size_t AK) { return AK < n && (static_cast<unsigned char>(AS[AK]) & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(AS[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t len = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2; cp = c & 0x1F; min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4; cp = c & 0x07; min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    bool ok = true;
    for (; k < len; ++k) {
      if (!cont(i + k)) { ok = false; break; }
      const unsigned char b = static_cast<unsigned char>(AS[i + k]);
      // Reject overlong and out-of-range forms at the second byte, as the maximal-subpart rule asks.
      if (k == 1) {
        if ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F) || (c == 0xF0 && b < 0x90) ||
            (c == 0xF4 && b > 0x8F)) { ok = false; break; }
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok || cp < min) {
      out.push_back(0xFFFD);
      i += (k == 0 ? 1 : k);
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string StringToUtf8(StringView AS) {
  std::string out;
  out.reserve(AS.size() + AS.size() / 2);
  const size_t n = AS.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = AS[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && AS[i + 1] >= 0xDC00 && AS[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (AS[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace vcl
