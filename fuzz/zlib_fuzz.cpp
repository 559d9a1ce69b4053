// Decompresses arbitrary bytes in the zlib, raw and gzip forms: every input must end in data or in
// the decompression error, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "runtime/QRLStream.h"
#include "runtime/QRLZLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vcl::TBytes bytes(data, data + size);
  for (int bits : {15, -15, 31}) {
    try {
      qrl::TQRLMemoryStream in(bytes), out;
      qrl::TQRLZDecompressionStream z(in, bits);
      qrl::QRLStream::Copy(&z, &out, 1 << 22);  // a bound on what one input may inflate to
    } catch (const std::exception&) {
    }
  }
  return 0;
}
