// Test helpers for byte sequences written as hexadecimal text ("0A 1B ff"), shared by the tests of
// every layer that checks bytes: streams, compression, encodings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/Types.h"

namespace vcltest {

/// The bytes of a hexadecimal text: each pair of digits (either case) is one byte; anything else,
/// spaces among them, is skipped.
inline vcl::TBytes Hex(std::string_view AText) {
  vcl::TBytes out;
  unsigned value = 0;
  int digits = 0;
  for (const char c : AText) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

/// The bytes as upper-case pairs of digits separated by single spaces ("0A 1B FF").
inline std::string ToHex(const vcl::TBytes& ABytes) {
  std::string s;
  char buf[4];
  for (const uint8_t b : ABytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace vcltest
