// The runtime library's stream toolkit and its memory and file streams.
#include "qrl/QRLStream.h"

#include "vcl/Exceptions.h"

namespace qrl {

// Moves whole byte arrays into and out of a memory stream, and through it to and from files. The
// constructor rewinds after writing, so reading starts at the first byte.
TQRLMemoryStream::TQRLMemoryStream(const vcl::TBytes& ABytes) {
  if (!ABytes.empty()) {
    WriteBuffer(ABytes.data(), static_cast<vcl::Int64>(ABytes.size()));
    SetPosition(0);
  }
}

vcl::TBytes TQRLMemoryStream::ToBytes() {
  const auto* data = static_cast<const vcl::Byte*>(Memory());
  // Copies the full content whatever the position; no memory gives an empty array.
  return data ? vcl::TBytes(data, data + Size()) : vcl::TBytes();
}

vcl::TBytes TQRLMemoryStream::LoadFileToBytes(const vcl::String& AFileName) {
  TQRLMemoryStream m;
  m.LoadFromFile(AFileName);
  return m.ToBytes();
}

void TQRLMemoryStream::SaveBytesToFile(const vcl::String& AFileName, const vcl::TBytes& ABytes) {
  TQRLMemoryStream m(ABytes);
  m.SaveToFile(AFileName);
}

}  // namespace qrl
