/*
 * Tells icons from bitmaps by peeking at leading bytes, and keeps loaded images as raw bytes
 * without decoding them.
 */
#include "backend/DescriptorGraphics.h"

namespace backend {

namespace {

/// Up to ACount bytes from the stream's position, the position left as it was.
vcl::TBytes Peek(vcl::TStream& AStream, vcl::Integer ACount) {
  const vcl::Int64 at = AStream.Position();
  vcl::TBytes bytes(static_cast<size_t>(ACount));
  const vcl::Integer got = AStream.Read(bytes.data(), ACount);
  AStream.SetPosition(at);
  // A short read shrinks the result: one byte left gives size 1, which the callers' size checks
  // reject before indexing.
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

}  // namespace

void TIcon::LoadFromStream(vcl::TStream& AStream) {
  FImage = vcl::ReadStreamRest(AStream);
  // Clears the mark left by an earlier conversion into this icon.
  FFromBitmap = false;
}

void TQvBitmap::LoadFromStream(vcl::TStream& AStream) { FImage = vcl::ReadStreamRest(AStream); }

void TQvBitmap::ConvertBitmapToIcon(TIcon& AIcon) const {
  // The bytes are copied unchanged, not re-encoded.
  AIcon.FImage = FImage;
  AIcon.FFromBitmap = true;
}

bool QCLGraphic::IsItIco(vcl::TStream& AStream) {
  const vcl::TBytes head = Peek(AStream, 4);
  // The type is stored low byte first, so 1 reads as 1, 0.
  return head.size() == 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0;
}

bool QCLGraphic::IsItBmp(vcl::TStream& AStream) {
  const vcl::TBytes head = Peek(AStream, 2);
  return head.size() == 2 && head[0] == 'B' && head[1] == 'M';
}

}  // namespace backend
