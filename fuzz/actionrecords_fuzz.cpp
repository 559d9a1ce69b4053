// Reads an action item or an action result from untrusted bytes, the way they arrive inside a peer's
// command or message. The first byte picks the record (even: item, odd: result); the rest is one
// frame. A record that reads is written again, and reading that must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "backend/DbTypes.h"
#include "base/Streams.h"

namespace {

template <class R>
vcl::TBytes Save(const R& ARecord) {
  return backend::WriteFrame([&](backend::IQvTCPWriter& w) { ARecord.Serialize(w); });
}

template <class R>
void Load(R& ARecord, const vcl::TBytes& ABytes) {
  backend::ReadFrame(ABytes, [&](backend::IQvTCPReader& r) { ARecord.Deserialize(r); });
}

template <class R>
void RoundTrip(const vcl::TBytes& ABytes) {
  R first;
  Load(first, ABytes);
  const vcl::TBytes once = Save(first);
  R second;
  Load(second, once);
  if (Save(second) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vcl::TBytes bytes(data + 1, data + size);
  try {
    if (data[0] % 2 == 0)
      RoundTrip<backend::TActionItem>(bytes);
    else
      RoundTrip<backend::TActionResult>(bytes);
  } catch (const std::exception&) {
    return 0;  // refused input
  }
  return 0;
}
