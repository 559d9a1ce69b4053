/*
 * Allocates, fills, reads and frees UTF-16 buffers whose sizes count characters, not bytes. The
 * copy adds no terminator, so reading it back relies on a zero already following the text, as in a
 * fresh block.
 */
#include "driver/QRLPCharBuffers.h"

#include <algorithm>
#include <cstring>

#include "base/Format.h"
#include "driver/DriverTexts.h"

namespace hbd {

char16_t* QRLPCharStringBuff::MakeBuffer(vcl::Integer ACharSize) {
  if (ACharSize < 0)
    throw vcl::EArgumentOutOfRangeException(vcl::Format(SInvalidCharBufferSize, {ACharSize}));
  // Widening before the + 1 keeps a size of INT32_MAX from overflowing.
  return new char16_t[static_cast<size_t>(ACharSize) + 1]();
}

void QRLPCharStringBuff::FreeBuffer(char16_t*& ABuffer) {
  delete[] ABuffer;
  ABuffer = nullptr;
}

vcl::Integer QRLPCharStringBuff::CopyStringToBuffer(vcl::StringView AStringSrc, char16_t* ABufferDest,
                                                    vcl::Integer ABufferCharSize) {
  const auto length = static_cast<vcl::Integer>(std::min<size_t>(AStringSrc.size(), INT32_MAX));
  if (ABufferCharSize < length)
    throw EQRLTooSmallBuffer(vcl::Format(SCharBufferTooSmall, {ABufferCharSize, length}));
  // Tested before the pointer, so an empty text with a null buffer returns 0 instead of raising.
  if (length == 0) return 0;
  if (ABufferDest == nullptr) throw vcl::EArgumentNilException(SCharBufferMissing);
  std::memcpy(ABufferDest, AStringSrc.data(), static_cast<size_t>(length) * sizeof(char16_t));
  return length;
}

vcl::String QRLPCharStringBuff::GetStringFormBuffer(const char16_t* ABufferDest) {
  if (ABufferDest == nullptr) return {};
  return vcl::String(ABufferDest);
}

}  // namespace hbd
