// Decodes arbitrary bytes as every picture format the component library reads: every input must end
// in pixels or in EInvalidGraphic, never in a crash, a hang or an allocation beyond the pixel limit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "components/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (auto decode : {qcl::DecodeGif, qcl::DecodeJpeg, qcl::DecodePng, qcl::DecodeBmp, qcl::DecodeIco}) {
    try {
      const vcl::TPixelBuffer px = decode(bytes);
      if (px.Pixels.size() != static_cast<size_t>(px.Width) * static_cast<size_t>(px.Height) * 4) __builtin_trap();
    } catch (const qcl::EInvalidGraphic&) {
    }
  }
  return 0;
}
