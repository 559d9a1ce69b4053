/*
 * Tests compression and decompression streams against fixed zlib output, then the helpers that
 * process whole streams, readers and writers. Small inputs are compared byte for byte and a
 * 200000-byte sample by size and CRC, so a fault shared by both directions cannot hide in a round
 * trip. Compressing leaves the destination at its end, so it is rewound before being decompressed.
 * Damaged or shortened input must raise an error, and a decompression stream must work with
 * general stream code although it cannot step back freely.
 */
#include "runtime/QRLZLib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "base/HexBytes.h"
#include "runtime/QRLBase64.h"
#include "runtime/QRLStream.h"

using namespace vcl;
using namespace qrl;

namespace {

using vcltest::Hex;

// The pattern must stay fixed, since the sizes and CRCs expected below depend on it. Byte 13, for
// example, is (169 * 7 + 1) % 251 = 180.
TBytes Sample() {
  TBytes d(200000);
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<Byte>((i * i * 7 + i / 13) % 251);
  return d;
}

uint32_t Crc(const TBytes& AB) { return static_cast<uint32_t>(crc32(0, AB.data(), static_cast<uInt>(AB.size()))); }

TBytes CompressWith(const TBytes& AData, TQRLZCompressionLevel ALevel, Integer AWindowBits) {
  TQRLMemoryStream out;
  TQRLZCompressionStream z(out, ALevel, AWindowBits);
  z.WriteBuffer(AData.data(), Int64(AData.size()));
  // Finish has to come before ToBytes: z is destroyed only after the return value is built, so its
  // destructor would complete the data too late.
  z.Finish();
  return out.ToBytes();
}

TBytes DecompressWith(const TBytes& APacked, Integer AWindowBits) {
  TQRLMemoryStream in(APacked), out;
  TQRLZDecompressionStream z(in, AWindowBits);
  QRLStream::Copy(&z, &out, 0);
  return out.ToBytes();
}

// Compressed forms as Python's zlib module (the reference zlib) produces them.
TEST(QRLZLib, CompressedBytesMatchTheReferenceZlib) {
  const TBytes hello = {'h', 'e', 'l', 'l', 'o', ' ', 'h', 'e', 'l', 'l', 'o', ' ',
                        'h', 'e', 'l', 'l', 'o', ' ', 'h', 'e', 'l', 'l', 'o'};
  // The window bits choose the wrapper around the same deflate data: 15 gives a two-byte header
  // and a four-byte Adler-32, -15 gives none, and 31 gives gzip with a ten-byte header and an
  // eight-byte trailer. For hello that makes 16, 10 and 28 bytes; the gzip form ends in 17 00 00
  // 00, the text's length of 23.
  const struct { TBytes data; TQRLZCompressionLevel level; Integer bits; const char* hex; } rows[] = {
      {{}, zcDefault, 15, "78 9C 03 00 00 00 00 01"},
      {{}, zcNone, 15, "78 01 01 00 00 FF FF 00 00 00 01"},
      {{}, zcMax, 15, "78 DA 03 00 00 00 00 01"},
      {hello, zcDefault, 15, "78 9C CB 48 CD C9 C9 57 C8 40 27 01 68 03 08 B1"},
      {hello, zcFastest, 15, "78 01 CB 48 CD C9 C9 57 C8 40 27 01 68 03 08 B1"},
      {hello, zcDefault, -15, "CB 48 CD C9 C9 57 C8 40 27 01"},
      {hello, zcDefault, 31, "1F 8B 08 00 00 00 00 00 00 03 CB 48 CD C9 C9 57 C8 40 27 01 E3 51 3D 8D 17 00 00 00"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(CompressWith(r.data, r.level, r.bits), Hex(r.hex)) << r.hex;
    EXPECT_EQ(DecompressWith(Hex(r.hex), r.bits), r.data) << r.hex;
  }
  const struct { TQRLZCompressionLevel level; Integer bits; size_t size; uint32_t crc; } big[] = {
      {zcDefault, 15, 4726, 0xe4a09c5f}, {zcFastest, 15, 5354, 0x65f94e71}, {zcMax, 15, 4726, 0xa52c4f5e},
      {zcNone, 15, 200031, 0x619f8cfd},  {zcDefault, -15, 4720, 0x45bcfb7c}, {zcDefault, 31, 4738, 0xfbf69fa7},
  };
  const TBytes sample = Sample();
  for (const auto& r : big) {
    // written through the toolkit's growing copy buffers
    TQRLMemoryStream src(sample), out;
    {
      TQRLZCompressionStream z(out, r.level, r.bits);
      EXPECT_EQ(QRLStream::Copy(&src, &z, 0), Int64(sample.size()));
      z.Finish();
      EXPECT_EQ(z.CompressedSize(), out.Size());
    }
    const TBytes packed = out.ToBytes();
    if (r.level != zcNone) {  // stored blocks follow the writer's chunks; compressed ones do not
      EXPECT_EQ(packed.size(), r.size) << r.bits << "/" << int(r.level);
      EXPECT_EQ(Crc(packed), r.crc) << r.bits << "/" << int(r.level);
    }
    EXPECT_EQ(DecompressWith(packed, r.bits), sample);
  }
}

TEST(QRLZLib, ConvertZCompressionLevel) {
  // The values tested below 1 mean no compression, while 4 and 9 fall back to zcFastest rather
  // than being clamped to zcMax.
  const struct { Integer in; TQRLZCompressionLevel out; } rows[] = {
      {-5, zcNone}, {-1, zcNone}, {0, zcNone}, {1, zcFastest}, {2, zcDefault}, {3, zcMax}, {4, zcFastest}, {9, zcFastest},
  };
  for (const auto& r : rows) EXPECT_EQ(QRLZLib::ConvertZCompressionLevel(r.in), r.out) << r.in;
}

TEST(QRLZLibFunc, CompressAndDecompressWholeStreams) {
  TQRLMemoryStream empty, packed, unpacked;
  // The result counts uncompressed bytes, so it is 0 even though a complete eight-byte stream is
  // written.
  EXPECT_EQ(QRLZLibFunc::Compress(&empty, &packed, 0, 2), 0);
  EXPECT_EQ(packed.ToBytes(), Hex("78 9C 03 00 00 00 00 01"));
  packed.SetPosition(0);
  EXPECT_EQ(QRLZLibFunc::Decompress(&packed, &unpacked, 0), 0);
  EXPECT_EQ(unpacked.Size(), 0);

  // a part of the source; a limited decompression
  const TBytes sample = Sample();
  TQRLMemoryStream src(sample), part;
  // Compression starts at the current position and takes 1000 bytes, ending at 1100. The later
  // limit of 10 counts decompressed bytes, so it yields sample bytes 100 to 109.
  src.SetPosition(100);
  EXPECT_EQ(QRLZLibFunc::Compress(&src, &part, 1000, 3), 1000);
  EXPECT_EQ(src.Position(), 1100);
  part.SetPosition(0);
  TQRLMemoryStream some;
  EXPECT_EQ(QRLZLibFunc::Decompress(&part, &some, 10), 10);
  EXPECT_EQ(some.ToBytes(), TBytes(sample.begin() + 100, sample.begin() + 110));

  // from a reader and into a writer
  TQRLMemoryStream raw(sample), viaReader;
  {
    TReader reader(raw, 4096);
    EXPECT_EQ(QRLZLibFunc::CompressFromReader(&reader, &viaReader, 5000, 2), 5000);
  }
  TQRLMemoryStream emptyFromReader;
  {
    TReader reader(raw, 4096);
    // With a reader a count of 0 means no bytes, whereas with a source stream it takes in all the
    // data.
    EXPECT_EQ(QRLZLibFunc::CompressFromReader(&reader, &emptyFromReader, 0, 2), 0);
  }
  EXPECT_EQ(emptyFromReader.ToBytes(), Hex("78 9C 03 00 00 00 00 01"));
  viaReader.SetPosition(0);
  TQRLMemoryStream written;
  {
    TWriter writer(written, 4096);
    EXPECT_EQ(QRLZLibFunc::DecompressToWriter(&viaReader, &writer, 0), 5000);
    writer.FlushBuffer();
  }
  EXPECT_EQ(written.ToBytes(), TBytes(sample.begin(), sample.begin() + 5000));
}

TEST(QRLZLibFunc, BadCompressedDataFailAndKeepWhatCameBefore) {
  const TBytes sample = Sample();
  TQRLMemoryStream src(sample), packed;
  QRLZLibFunc::Compress(&src, &packed, 0, 2);
  const TBytes good = packed.ToBytes();

  // corrupt in the middle: a decompression error, the destination keeps what came before
  TBytes corrupt = good;
  // XOR with a non-zero value is sure to change all 16 bytes, and the intact first half gives the
  // decoder something to deliver before it fails.
  for (size_t i = good.size() / 2; i < good.size() / 2 + 16; ++i) corrupt[i] ^= 0x5A;
  TQRLMemoryStream in(corrupt), out;
  EXPECT_THROW(QRLZLibFunc::Decompress(&in, &out, 0), EZDecompressionError);
  EXPECT_GT(out.Size(), 0);
  EXPECT_EQ(out.ToBytes(), TBytes(sample.begin(), sample.begin() + out.Size()));

  // cut short: never a silent success
  const struct { TBytes data; } rows[] = {
      {TBytes(good.begin(), good.begin() + Int64(good.size()) - 4)},  // no checksum
      {TBytes(good.begin(), good.begin() + 100)},
      {TBytes(good.begin(), good.begin() + 1)},
      {Hex("78 9C")},
      {Hex("00 00 00 00")},  // no zlib header
      {Hex("78 9C 03 00 00 00 00 02")},  // wrong checksum
  };
  // The first row still holds all the data and lacks only the four checksum bytes; the last is the
  // valid empty stream with its final checksum byte changed from 01 to 02. Both must still throw.
  for (const auto& r : rows) {
    TQRLMemoryStream i(r.data), o;
    EXPECT_THROW(QRLZLibFunc::Decompress(&i, &o, 0), EZDecompressionError) << r.data.size();
  }
  TQRLMemoryStream none, o;
  EXPECT_THROW(QRLZLibFunc::Decompress(&none, &o, 0), EZDecompressionError);
}

TEST(QRLZDecompressionStream, SeeksForwardOnlyAndLeavesTheSourceAfterTheData) {
  const TBytes sample = Sample();
  TQRLMemoryStream src(sample), packed;
  QRLZLibFunc::Compress(&src, &packed, 0, 2);
  const Int64 end = packed.Size();
  // Two foreign bytes after the compressed data show whether input that was read ahead is given
  // back to the source.
  const Byte tail[] = {0xAB, 0xCD};
  packed.WriteBuffer(tail, 2);
  packed.SetPosition(0);

  TQRLZDecompressionStream z(packed);
  Byte b[16];
  EXPECT_EQ(z.Seek(-1, soCurrent), 0);  // the special case: nothing happens
  EXPECT_EQ(z.Seek(100, soBeginning), 100);
  EXPECT_EQ(z.Read(b, 4), 4);
  EXPECT_EQ(b[0], sample[100]);
  EXPECT_EQ(z.Seek(10, soCurrent), 114);
  EXPECT_EQ(z.Position(), 114);
  EXPECT_THROW(z.Seek(50, soBeginning), EZDecompressionError);
  EXPECT_THROW(z.Seek(-2, soCurrent), EZDecompressionError);
  // INT64_MIN has no positive counterpart, so negating it would overflow. From 114, a relative
  // -114 leads exactly to the start, yet it is refused; the absolute seek to 0 further down is
  // what rewinds.
  for (const Int64 offset : {INT64_MIN, INT64_MIN + 1, Int64(-114)}) {
    EXPECT_THROW(z.Seek(offset, soBeginning), EZDecompressionError) << offset;
    EXPECT_THROW(z.Seek(offset, soCurrent), EZDecompressionError) << offset;
  }
  EXPECT_EQ(z.Position(), 114);
  EXPECT_THROW(z.Write(b, 1), EZDecompressionError);
  EXPECT_EQ(z.Seek(0, soEnd), Int64(sample.size()));
  EXPECT_EQ(z.Read(b, 16), 0);
  EXPECT_EQ(packed.Position(), end);  // the tail is left for the next reader
  EXPECT_EQ(z.Seek(0, soBeginning), 0);
  EXPECT_EQ(z.Read(b, 1), 1);
  EXPECT_EQ(b[0], sample[0]);
}

// A decompression stream knows its size only once read to its end: the stream toolkit and Base64
// read it to its end, as they read any other stream, instead of taking it for empty; its position
// is kept.
TEST(QRLZDecompressionStream, WholeStreamReadersReadItToItsEnd) {
  const TBytes sample = Sample();
  const auto packedOf = [](const TBytes& AData) {
    TQRLMemoryStream src(AData), packed;
    QRLZLibFunc::Compress(&src, &packed, 0, 2);
    packed.SetPosition(0);
    return packed.ToBytes();
  };
  const TBytes packed = packedOf(sample);
  TQRLMemoryStream in(packed);
  TQRLZDecompressionStream z(in);
  Byte b[5];
  ASSERT_EQ(z.Read(b, 5), 5);
  EXPECT_EQ(QRLStream::ReadBytes(&z), sample);
  // Seek refuses a step back to 5, so restoring the position takes a rewind to 0 and a skip
  // forward.
  EXPECT_EQ(z.Position(), 5);
  ASSERT_EQ(z.Read(b, 1), 1);
  EXPECT_EQ(b[0], sample[5]);
  // Only 10 of the 20 bytes exist from 199990 on; the last argument decides whether the shorter
  // result is returned or raises an error.
  EXPECT_EQ(QRLStream::ReadBytes(&z, 199990, 20, false), TBytes(sample.end() - 10, sample.end()));
  EXPECT_THROW(QRLStream::ReadBytes(&z, 199990, 20, true), EReadError);
  EXPECT_EQ(QRLStream::ReadBytes(&z, 100, 3, true), TBytes(sample.begin() + 100, sample.begin() + 103));
  EXPECT_EQ(z.Position(), 6);

  // A text and its byte-order mark, loaded and compared.
  const TBytes text = {0xFF, 0xFE, 'A', 0, 0x0D, 0x01};
  TQRLMemoryStream textIn(packedOf(text));
  TQRLZDecompressionStream zText(textIn);
  EXPECT_TRUE(QRLStream::ContainsUTF16(&zText));
  // Code page 1200 is UTF-16 little-endian, so 0D 01 is U+010D, č. The byte-order mark stays in
  // the text.
  EXPECT_EQ(QRLStream::ReadString(&zText, 1200), u"\uFEFFAč");
  EXPECT_EQ(QRLBase64::EncodeBase64(&zText), QRLBase64::EncodeBase64(text));
  zText.SetPosition(2);
  TQRLMemoryStream loaded;
  loaded.LoadFromStream(&zText, 1200);
  EXPECT_EQ(loaded.ToBytes(), TBytes(text.begin() + 2, text.end()));

  // Each decompression stream moves its source, so two of them cannot share one. The other data is
  // one byte shorter, a difference that shows only in the last block.
  TQRLMemoryStream sameIn(packed), otherIn(packedOf(TBytes(sample.begin(), sample.end() - 1)));
  TQRLZDecompressionStream same(sameIn), other(otherIn);
  TQRLMemoryStream plain(sample);
  z.SetPosition(0);
  EXPECT_TRUE(QRLStream::Equal(&z, &same, 4096));
  EXPECT_TRUE(QRLStream::Equal(&plain, &z, 4096));
  EXPECT_FALSE(QRLStream::Equal(&z, &other, 4096));
  EXPECT_FALSE(QRLStream::Equal(&other, &plain, 4096));
}

TEST(QRLZCompressionStream, WriteOnlyAndFinishedOnce) {
  TQRLMemoryStream out;
  {
    TQRLZCompressionStream z(out, zcDefault);
    Byte b[4] = {1, 2, 3, 4};
    EXPECT_EQ(z.Write(b, 4), 4);
    EXPECT_EQ(z.Position(), 4);
    EXPECT_THROW(z.Read(b, 1), EZCompressionError);
    EXPECT_THROW(z.Seek(0, soBeginning), EZCompressionError);
  }  // finished by the destructor
  const TBytes once = out.ToBytes();
  out.SetPosition(0);
  TQRLMemoryStream back;
  QRLZLibFunc::Decompress(&out, &back, 0);
  EXPECT_EQ(back.ToBytes(), (TBytes{1, 2, 3, 4}));
  EXPECT_THROW(TQRLZCompressionStream(out, zcDefault, 99), EZCompressionError);

  // a destination that fills up: Finish reports it
  class TFullStream : public TQRLMemoryStream {
   public:
    // Accepts four bytes in total and cuts the rest: with 3 bytes stored, a write of 5 has room
    // for 1.
    Integer Write(const void* Buffer, Integer Count) override {
      const Integer room = static_cast<Integer>(std::max<Int64>(0, 4 - Size()));
      return TQRLMemoryStream::Write(Buffer, std::min(Count, room));
    }
  };
  TFullStream full;
  TQRLZCompressionStream z(full, zcDefault);
  // Even an empty stream needs eight bytes, twice the room. z is destroyed afterwards, and its
  // destructor must not throw, as that would end the program.
  EXPECT_THROW(z.Finish(), EWriteError);
}

}  // namespace
