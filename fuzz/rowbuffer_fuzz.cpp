// Loads a row buffer from untrusted bytes, the way a peer's query result or statement arguments are
// read. The first byte picks the buffer (modulo 4: single row, many rows, batch rows, input row); the
// rest is one frame.
// A buffer that loads is sent again with its structure, and loading that must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "backend/Data.h"
#include "base/Streams.h"

namespace {

template <class B>
vcl::TBytes Save(B& ABuffer) {
  return backend::WriteFrame([&](backend::IQvTCPWriter& w) { ABuffer.NetSaveS(w); });
}

template <class B>
void Load(B& ABuffer, const vcl::TBytes& ABytes) {
  backend::ReadFrame(ABytes, [&](backend::IQvTCPReader& r) { ABuffer.NetLoad(r); });
}

template <class B>
void RoundTrip(const vcl::TBytes& ABytes) {
  B first;
  Load(first, ABytes);
  // Read every field the way a consumer would; refusals are fine, crashes are not.
  try {
    (void)first.Text(false);
  } catch (const std::exception&) {
  }
  const vcl::TBytes once = Save(first);
  B second;
  Load(second, once);
  if (Save(second) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vcl::TBytes bytes(data + 1, data + size);
  try {
    switch (data[0] % 4) {
      case 0: RoundTrip<backend::TQvRowBuffer>(bytes); break;
      case 1: RoundTrip<backend::TQvMultiRowsBuffer>(bytes); break;
      case 2: RoundTrip<backend::TQvBatchRowsBuffer>(bytes); break;
      default: RoundTrip<backend::TQvInputRowBuffer>(bytes); break;
    }
  } catch (const std::exception&) {
    return 0;  // refused input
  }
  return 0;
}
