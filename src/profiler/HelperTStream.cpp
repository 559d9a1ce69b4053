// Length-prefixed strings on any stream.
#include "profiler/HelperTStream.h"

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Utf.h"

namespace profiler {

// Moves strings to and from a stream as a count followed by a block of data. The UTF-8 pair
// converts the text and leaves the framing to the raw pair, while the UTF-16 pair copies code
// units directly. Both readers take the count, pass it through the check of the remaining bytes
// and only then size their buffer, so that a damaged count ends in a read error rather than a huge
// allocation.
void TStreamHelper::CheckRemaining(vcl::TStream& AStream, vcl::Int64 ACount, vcl::Int64 AItemSize) {
  if (ACount <= 0) return;
  const vcl::Int64 size = AStream.Size();
  const vcl::Int64 position = AStream.Position();
  if (size < 0 || position < 0) return;
  const vcl::Int64 left = size > position ? size - position : 0;
  // Dividing what is left avoids the overflow that ACount * AItemSize could cause. With 7 bytes
  // left and items of 2, 3 items pass and 4 raise.
  if (ACount > left / AItemSize) throw vcl::EReadError(u"Stream read error");
}

void TStreamHelper::WriteUTF8String(vcl::TStream& AStream, vcl::StringView AText) {
  WriteRawUTF8String(AStream, vcl::StringToUtf8(AText));
}

void TStreamHelper::WriteRawUTF8String(vcl::TStream& AStream, const std::string& AText) {
  const auto length = static_cast<int32_t>(AText.size());
  AStream.WriteBufferData(length);
  if (length > 0) AStream.WriteBuffer(AText.data(), length);
}

vcl::String TStreamHelper::ReadUTF8String(vcl::TStream& AStream) {
  return vcl::Utf8ToString(ReadRawUTF8String(AStream));
}

std::string TStreamHelper::ReadRawUTF8String(vcl::TStream& AStream) {
  int32_t length = 0;
  AStream.ReadBufferData(length);
  if (length <= 0) return std::string();
  CheckRemaining(AStream, length, 1);
  std::string bytes(static_cast<size_t>(length), '\0');
  AStream.ReadBuffer(bytes.data(), length);
  return bytes;
}

void TStreamHelper::WriteUnicodeString(vcl::TStream& AStream, vcl::StringView AText) {
  const auto count = static_cast<int32_t>(AText.size());
  AStream.WriteBufferData(count);
  if (count > 0) AStream.WriteBuffer(AText.data(), vcl::Int64(count) * 2);
}

vcl::String TStreamHelper::ReadUnicodeString(vcl::TStream& AStream) {
  int32_t count = 0;
  AStream.ReadBufferData(count);
  if (count <= 0) return vcl::String();
  CheckRemaining(AStream, count, 2);
  vcl::String text(static_cast<size_t>(count), u'\0');
  // The count is widened before doubling, since 32 bits overflow from 1 073 741 824 units on.
  AStream.ReadBuffer(text.data(), vcl::Int64(count) * 2);
  return text;
}

}  // namespace profiler
