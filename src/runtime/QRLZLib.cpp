// zlib streams of the runtime library.
#include "runtime/QRLZLib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/QRLStream.h"
#include "runtime/QRLZLibLibrary.h"

namespace qrl {

namespace {

constexpr size_t ZBufSize = 65536;
constexpr const char16_t* SZInvalid = u"Invalid ZStream operation";
constexpr const char16_t* SZTruncated = u"Unexpected end of compressed data";

// Codes without a case, Z_OK among them, give an empty text.
vcl::String ZMessage(int ACode) {
  switch (ACode) {
    case Z_NEED_DICT: return u"need dictionary";
    case Z_STREAM_END: return u"stream end";
    case Z_ERRNO: return u"file error";
    case Z_STREAM_ERROR: return u"stream error";
    case Z_DATA_ERROR: return u"data error";
    case Z_MEM_ERROR: return u"insufficient memory";
    case Z_BUF_ERROR: return u"buffer error";
    case Z_VERSION_ERROR: return u"incompatible version";
    default: return u"";
  }
}

}  // namespace

// ---- QRLZLib -------------------------------------------------------------------------------------

TQRLZCompressionLevel QRLZLib::ConvertZCompressionLevel(vcl::Integer ACompressionLevel) {
  if (ACompressionLevel < 0) return zcNone;
  if (ACompressionLevel > 3) return zcFastest;
  // The cast relies on the enum values running from 0 to 3 in this order. Larger numbers are not
  // clamped to the maximum: 9 gives zcFastest, hence zlib level 1, while 3 gives zcMax and level
  // 9.
  return static_cast<TQRLZCompressionLevel>(ACompressionLevel);
}

int QRLZLib::ZLibLevel(TQRLZCompressionLevel ALevel) {
  switch (ALevel) {
    case zcNone: return 0;
    case zcFastest: return 1;
    case zcMax: return 9;
    case zcDefault:
    default: return Z_DEFAULT_COMPRESSION;
  }
}

// ---- compression ---------------------------------------------------------------------------------

struct TQRLCustomZCompressionStream::State {
  const TZLibFunctions& zlib = ZLib();  // the library is loaded by the first stream
  z_stream z{};
  // Compressed bytes gather here across calls of Write, with next_out and avail_out in z marking
  // the fill, so the destination gets full blocks until Finish.
  std::vector<Bytef> out = std::vector<Bytef>(ZBufSize);
  vcl::Int64 totalIn = 0;
  vcl::Int64 totalOut = 0;
};

TQRLCustomZCompressionStream::TQRLCustomZCompressionStream(vcl::TStream& ADest,
                                                           TQRLZCompressionLevel ACompressionLevel,
                                                           vcl::Integer AWindowBits)
    : FState(std::make_unique<State>()), FDest(&ADest) {
  // This is the function behind the deflateInit2 macro, so the version and structure size that the
  // macro would add are passed by hand; zlib refuses the stream when they do not match.
  const int rc = FState->zlib.deflateInit2_(&FState->z, QRLZLib::ZLibLevel(ACompressionLevel), Z_DEFLATED,
                                            AWindowBits, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                                            static_cast<int>(sizeof(z_stream)));
  // A throw here skips the destructor, so neither Finish nor deflateEnd runs on a stream that was
  // not set up.
  if (rc != Z_OK) throw EZCompressionError(ZMessage(rc));
  FState->z.next_out = FState->out.data();
  FState->z.avail_out = static_cast<uInt>(FState->out.size());
}

// Finish may still write to the destination, which must therefore outlive this stream. Its
// exceptions are swallowed because one leaving a destructor would end the program. deflateEnd
// comes last, as Finish still needs the zlib state.
TQRLCustomZCompressionStream::~TQRLCustomZCompressionStream() {
  try {
    Finish();
  } catch (...) {
  }
  FState->zlib.deflateEnd(&FState->z);
}

// Runs deflate until the input is used up and, for Z_FINISH, until zlib reports the end of the
// stream. Z_BUF_ERROR only means that a round could make no progress, as when the previous one
// filled the buffer exactly, so it is not a failure.
void TQRLCustomZCompressionStream::Deflate(int AFlush) {
  z_stream& z = FState->z;
  for (;;) {
    const int rc = FState->zlib.deflate(&z, AFlush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw EZCompressionError(ZMessage(rc));
    const size_t produced = FState->out.size() - z.avail_out;
    const bool full = z.avail_out == 0;
    // With 536 bytes of room left, produced is 65000: Z_NO_FLUSH leaves them in the buffer for
    // later, Z_FINISH writes them out. The flush stands before the exit tests so that the last
    // bytes are written before the return.
    if (full || (AFlush == Z_FINISH && produced > 0)) {
      FDest->WriteBuffer(FState->out.data(), static_cast<vcl::Int64>(produced));
      FState->totalOut += static_cast<vcl::Int64>(produced);
      z.next_out = FState->out.data();
      z.avail_out = static_cast<uInt>(FState->out.size());
    }
    if (AFlush == Z_FINISH) {
      if (rc == Z_STREAM_END) return;
    } else if (z.avail_in == 0 && !full) {
      return;
    }
  }
}

vcl::Integer TQRLCustomZCompressionStream::Read(void*, vcl::Integer) { throw EZCompressionError(SZInvalid); }

vcl::Integer TQRLCustomZCompressionStream::Write(const void* Buffer, vcl::Integer Count) {
  // This test comes first, so an empty write returns 0 even after Finish.
  if (Count <= 0) return 0;
  if (FFinished) throw EZCompressionError(SZInvalid);
  // zlib takes a non-const pointer but only reads from it. Deflate returns normally only once all
  // input is consumed, so Buffer need not live beyond this call.
  FState->z.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
  FState->z.avail_in = static_cast<uInt>(Count);
  Deflate(Z_NO_FLUSH);
  FState->totalIn += Count;
  return Count;
}

vcl::Int64 TQRLCustomZCompressionStream::Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) {
  if (Offset == 0 && Origin == vcl::soCurrent) return FState->totalIn;
  throw EZCompressionError(SZInvalid);
}

void TQRLCustomZCompressionStream::Finish() {
  if (FFinished) return;
  // Set before the work, so that after a failure here the destructor does not try to finish a
  // second time.
  FFinished = true;
  FState->z.next_in = nullptr;
  FState->z.avail_in = 0;
  Deflate(Z_FINISH);
}

// Bytes still waiting in the buffer are not counted, so after a small Write this can be 0; the
// total is final only after Finish.
vcl::Int64 TQRLCustomZCompressionStream::CompressedSize() const noexcept { return FState->totalOut; }

// ---- decompression -------------------------------------------------------------------------------

struct TQRLCustomZDecompressionStream::State {
  const TZLibFunctions& zlib = ZLib();  // the library is loaded by the first stream
  z_stream z{};
  std::vector<Bytef> in = std::vector<Bytef>(ZBufSize);
  vcl::Int64 totalOut = 0;
};

// The start position is kept for rewinding. Reads take up to 65536 bytes ahead, so nobody else
// should move or read the source while decompression is under way.
TQRLCustomZDecompressionStream::TQRLCustomZDecompressionStream(vcl::TStream& ASource, vcl::Integer AWindowBits)
    : FState(std::make_unique<State>()), FSource(&ASource), FSourceStart(ASource.Position()) {
  const int rc = FState->zlib.inflateInit2_(&FState->z, AWindowBits, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) throw EZDecompressionError(ZMessage(rc));
}

TQRLCustomZDecompressionStream::~TQRLCustomZDecompressionStream() { FState->zlib.inflateEnd(&FState->z); }

// Fills Buffer completely unless the compressed data end, so a short count means the end. On an
// exception, bytes already put into Buffer are neither reported nor added to totalOut.
vcl::Integer TQRLCustomZDecompressionStream::Read(void* Buffer, vcl::Integer Count) {
  if (Count <= 0 || FEnded) return 0;
  z_stream& z = FState->z;
  z.next_out = static_cast<Bytef*>(Buffer);
  z.avail_out = static_cast<uInt>(Count);
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      const vcl::Integer got = FSource->Read(FState->in.data(), static_cast<vcl::Integer>(FState->in.size()));
      // the source ended before the compressed data did: a failure, never a short success
      if (got <= 0) throw EZDecompressionError(SZTruncated);
      z.next_in = FState->in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    const int rc = FState->zlib.inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      FEnded = true;
      if (z.avail_in > 0) {  // the bytes after the compressed data belong to the source's next reader
        try {
          // If 24 bytes of the block are unused, the source goes back by 24. A source that cannot
          // seek back does not turn the successful end into a failure. This happens only when a
          // read meets the end mark, which may take one more Read after the last data byte.
          FSource->Seek(-static_cast<vcl::Int64>(z.avail_in), vcl::soCurrent);
        } catch (const vcl::Exception&) {
        }
        z.avail_in = 0;
      }
      break;
    }
    // No dictionary is ever supplied by this class, so data asking for one are reported as
    // corrupt.
    if (rc == Z_NEED_DICT) throw EZDecompressionError(ZMessage(Z_DATA_ERROR));
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(rc));
  }
  const vcl::Integer produced = Count - static_cast<vcl::Integer>(z.avail_out);
  FState->totalOut += produced;
  return produced;
}

vcl::Integer TQRLCustomZDecompressionStream::Write(const void*, vcl::Integer) {
  throw EZDecompressionError(SZInvalid);
}

vcl::Int64 TQRLCustomZDecompressionStream::Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) {
  if (Offset == 0 && Origin == vcl::soBeginning) {
    // A rewind must drop the buffered input and clear FEnded along with the zlib state; otherwise
    // Read would mix in old bytes or return 0 at once.
    FState->zlib.inflateReset(&FState->z);
    FState->z.avail_in = 0;
    FState->totalOut = 0;
    FEnded = false;
    FSource->SetPosition(FSourceStart);
    return 0;
  }
  // -1 stands for "not a forward move". At position 100, soBeginning with 150 gives a skip of 50,
  // while 40 leaves -1 and raises below. An offset of 0 from soCurrent skips nothing and so just
  // reports the position.
  vcl::Int64 skip = -1;
  if (Origin == vcl::soCurrent && Offset >= 0) skip = Offset;
  if (Origin == vcl::soBeginning && Offset >= FState->totalOut) skip = Offset - FState->totalOut;
  if (skip >= 0) {
    std::vector<vcl::Byte> scratch(std::min<vcl::Int64>(std::max<vcl::Int64>(skip, 1), 8192));
    while (skip > 0) {
      const vcl::Integer n = Read(scratch.data(), static_cast<vcl::Integer>(std::min<vcl::Int64>(skip, scratch.size())));
      // A skip past the end stops there without raising, and the position reached is returned
      // instead of the one asked for.
      if (n <= 0) break;
      skip -= n;
    }
    return FState->totalOut;
  }
  if (Offset == 0 && Origin == vcl::soEnd) {
    std::vector<vcl::Byte> scratch(8192);
    while (Read(scratch.data(), static_cast<vcl::Integer>(scratch.size())) > 0) {
    }
    return FState->totalOut;
  }
  throw EZDecompressionError(SZInvalid);
}

vcl::Int64 TQRLZDecompressionStream::Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) {
  // The base would raise for this backward step. The 0 is a fixed answer, not the current
  // position.
  if (Offset == -1 && Origin == vcl::soCurrent) return 0;
  return TQRLCustomZDecompressionStream::Seek(Offset, Origin);
}

// ---- QRLZLibFunc ---------------------------------------------------------------------------------

vcl::Int64 QRLZLibFunc::Compress(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount,
                                 vcl::Integer ACompressionLevel) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  TQRLZCompressionStream z(*ADestination, QRLZLib::ConvertZCompressionLevel(ACompressionLevel), 15);
  const vcl::Int64 read = QRLStream::Copy(ASource, &z, ACount);
  // Called explicitly so that a failed last write reaches the caller; the destructor would swallow
  // it.
  z.Finish();
  return read;
}

vcl::Int64 QRLZLibFunc::CompressFromReader(vcl::TReader* ASource, vcl::TStream* ADestination, vcl::Int64 ACount,
                                           vcl::Integer ACompressionLevel) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  TQRLZCompressionStream z(*ADestination, QRLZLib::ConvertZCompressionLevel(ACompressionLevel), 15);
  const vcl::Int64 read = QRLStream::CopyFromReader(ASource, &z, ACount);
  z.Finish();
  return read;
}

vcl::Int64 QRLZLibFunc::Decompress(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  // When ACount stops the copy before the end of the data is met, ASource stays where the
  // read-ahead left it, not just after the bytes used.
  TQRLZDecompressionStream z(*ASource, 15);
  return QRLStream::Copy(&z, ADestination, ACount);
}

vcl::Int64 QRLZLibFunc::DecompressToWriter(vcl::TStream* ASource, vcl::TWriter* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  TQRLZDecompressionStream z(*ASource, 15);
  return QRLStream::CopyToWriter(&z, ADestination, ACount);
}

}  // namespace qrl
