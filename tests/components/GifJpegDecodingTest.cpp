// The GIF and JPEG decoders against pictures whose pixels come from elsewhere: the GIFs' from the
// generator that wrote them, the JPEGs' from the reference JPEG library (tests/components/images/make_*),
// and against damaged and hostile files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "TestPaths.h"
#include "base/Utf.h"
#include "components/ImageDecoders.h"
#include "components/QCLGraphic.h"

namespace {

using Bytes = vcl::TBytes;

Bytes ReadFixture(const std::string& AName) {
  std::ifstream in(std::string(mirvanetest::SourceDir()) + "/tests/components/images/" + AName, std::ios::binary);
  EXPECT_TRUE(in.good()) << AName;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- GIF -----------------------------------------------------------------------------------------------

class GifDecoding : public ::testing::TestWithParam<const char*> {};

TEST_P(GifDecoding, ShowsTheFirstImageOnTheScreen) {
  const std::string name = GetParam();
  const vcl::TPixelBuffer px = qcl::DecodeGif(ReadFixture(name + ".gif"));
  const Bytes expected = ReadFixture(name + ".rgba");
  EXPECT_EQ(static_cast<size_t>(px.Width) * static_cast<size_t>(px.Height) * 4, expected.size());
  EXPECT_TRUE(px.Pixels == expected);
}

// 87a with the smallest code size; interlaced rows with a local colour table and a transparent
// colour; an image smaller than the screen; 12-bit codes with clear codes, and with a full table.
INSTANTIATE_TEST_SUITE_P(Pictures, GifDecoding,
                         ::testing::Values("gif_global", "gif_interlaced_local", "gif_offset", "gif_noise_clear",
                                           "gif_noise_full"));

// A GIF of AW x AH on a screen of the same size with a global table of AColours entries (a power of
// two) and the given image data (code size byte and sub-blocks).
Bytes Gif(uint16_t AW, uint16_t AH, int AColours, const Bytes& AImageData) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(AW), static_cast<uint8_t>(AW >> 8),
          static_cast<uint8_t>(AH), static_cast<uint8_t>(AH >> 8)};
  int bits = 0;
  while ((2 << bits) < AColours) ++bits;
  b.push_back(AColours ? static_cast<uint8_t>(0x80 | bits) : 0);
  b.push_back(0);
  b.push_back(0);
  for (int i = 0; i < AColours; ++i) b.insert(b.end(), {static_cast<uint8_t>(i * 40), 0, 0});
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(AW), static_cast<uint8_t>(AW >> 8),
                     static_cast<uint8_t>(AH), static_cast<uint8_t>(AH >> 8), 0});
  b.insert(b.end(), AImageData.begin(), AImageData.end());
  b.push_back(0x3B);
  return b;
}

struct HostileRow {
  const char* name;
  Bytes data;
};

class GifRejects : public ::testing::TestWithParam<HostileRow> {};

TEST_P(GifRejects, WithEInvalidGraphic) { EXPECT_THROW(qcl::DecodeGif(GetParam().data), qcl::EInvalidGraphic); }

// Codes of 3 bits, first bit lowest: clear (4) then index 1 (001), 2, stop (5).
const Bytes kTwoPixels{2, 2, 0x8C, 0x0A, 0};

INSTANTIATE_TEST_SUITE_P(
    Hostile, GifRejects,
    ::testing::Values(
        HostileRow{"NotAGif", Bytes{'G', 'I', 'F', '8', '8', 'a'}},
        // Clear, then code 7 while the next free code is 6.
        HostileRow{"CodeBeyondTheTable", Gif(2, 1, 4, Bytes{2, 1, 0x3C, 0})},
        // Clear, index 1, then 7 while the next free code is still 6.
        HostileRow{"FirstCodeNotAnIndex", Gif(2, 1, 4, Bytes{2, 1, 0x34, 0})},
        HostileRow{"CodeSizeTooLarge", Gif(2, 1, 4, Bytes{12, 2, 0x4C, 0x0A, 0})},
        HostileRow{"NoColourTable", Gif(2, 1, 0, kTwoPixels)},
        HostileRow{"IndexOutsideTheTable", Gif(2, 1, 2, Bytes{2, 2, 0x9C, 0x0A, 0})},
        HostileRow{"StopBeforeTheImageIsFull", Gif(3, 1, 4, kTwoPixels)},
        HostileRow{"DataEndBeforeTheImageIsFull", Gif(9, 9, 4, kTwoPixels)},
        HostileRow{"HugeScreen", Gif(65535, 65535, 4, kTwoPixels)},
        HostileRow{"NoImage", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
        HostileRow{"UnknownBlock", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99}}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Clear, index 1, then 7 while the next free code is still 6: giflib takes such a code as the
// previous string's first index and goes on, so the picture decodes, every pixel from the table.
TEST(GifDecoding, ACodeBeyondTheTableAfterTheFirstGivesPixelsOfTheTable) {
  const vcl::TPixelBuffer px = qcl::DecodeGif(Gif(3, 1, 4, Bytes{2, 2, 0xCC, 0x01, 0}));
  ASSERT_EQ(px.Pixels.size(), 3u * 4);
  for (size_t i = 0; i < px.Pixels.size(); i += 4) EXPECT_EQ(px.Pixels[i] % 40, 0) << i;
}

TEST(GifRejects, EveryTruncationOfAFile) {
  for (const char* name : {"gif_interlaced_local", "gif_noise_full"}) {
    const Bytes whole = ReadFixture(std::string(name) + ".gif");
    ASSERT_NO_THROW(qcl::DecodeGif(whole));
    // Without the trailer the image is whole; one byte fewer is not.
    for (size_t n = 0; n + 2 < whole.size(); ++n)
      EXPECT_THROW(qcl::DecodeGif(std::span<const uint8_t>(whole.data(), n)), qcl::EInvalidGraphic) << name << " " << n;
  }
}

TEST(GifDecoding, TwoPixelsFromHandWrittenCodes) {
  const vcl::TPixelBuffer px = qcl::DecodeGif(Gif(2, 1, 4, kTwoPixels));
  EXPECT_EQ((Bytes{40, 0, 0, 255, 80, 0, 0, 255}), px.Pixels);
}

// ---- JPEG ----------------------------------------------------------------------------------------------

class JpegDecoding : public ::testing::TestWithParam<const char*> {};

// The reference library's own inverse DCTs (integer and floating point) differ by up to 3 steps on
// these pictures; rounding of the colour conversion adds one at most. A wrong coefficient shows as
// a larger difference or as many small ones, hence the bound on the mean too.
constexpr int kTolerance = 3;
constexpr double kMeanTolerance = 0.2;

TEST_P(JpegDecoding, MatchesTheReferenceLibrary) {
  const std::string name = GetParam();
  const vcl::TPixelBuffer px = qcl::DecodeJpeg(ReadFixture(name + ".jpg"));
  const Bytes expected = ReadFixture(name + ".rgb");
  ASSERT_EQ(static_cast<size_t>(px.Width) * static_cast<size_t>(px.Height) * 3, expected.size());
  int worst = 0;
  size_t worstAt = 0;
  double sum = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const int d = std::abs(int{px.Pixels[i / 3 * 4 + i % 3]} - int{expected[i]});
    sum += d;
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
    if (i % 3 == 2) {
      ASSERT_EQ(px.Pixels[i / 3 * 4 + 3], 255);
    }
  }
  EXPECT_LE(worst, kTolerance) << "pixel " << worstAt / 3 << " channel " << worstAt % 3;
  EXPECT_LE(sum / static_cast<double>(expected.size()), kMeanTolerance);
}

// Baseline at every chroma sampling, grey, RGB, restart intervals; progressive with and without
// chroma sampling, grey with restarts; arithmetic coding, sequential and progressive.
INSTANTIATE_TEST_SUITE_P(Pictures, JpegDecoding,
                         ::testing::Values("baseline_444", "baseline_420", "baseline_422", "baseline_440",
                                           "baseline_grey", "baseline_rgb", "restart_420", "progressive_420",
                                           "progressive_444", "progressive_grey_restart", "arithmetic_420",
                                           "arithmetic_progressive_444"));

// The position of the first marker AMarker (FF AMarker) at or after AFrom.
size_t FindMarker(const Bytes& AData, uint8_t AMarker, size_t AFrom = 2) {
  for (size_t i = AFrom; i + 1 < AData.size(); ++i)
    if (AData[i] == 0xFF && AData[i + 1] == AMarker) return i;
  ADD_FAILURE() << "no marker " << int{AMarker};
  return 0;
}

Bytes Patched(Bytes AData, size_t AAt, std::initializer_list<uint8_t> ABytes) {
  std::copy(ABytes.begin(), ABytes.end(), AData.begin() + static_cast<std::ptrdiff_t>(AAt));
  return AData;
}

TEST(JpegRejects, DamagedAndUnsupportedFiles) {
  const Bytes base = ReadFixture("baseline_420.jpg");
  const Bytes restart = ReadFixture("restart_420.jpg");
  const size_t sof = FindMarker(base, 0xC0), dht = FindMarker(base, 0xC4), sos = FindMarker(base, 0xDA);
  struct {
    const char* name;
    Bytes data;
  } rows[] = {
      {"NotAJpeg", Bytes{0xFF, 0xD9}},
      {"HugeDimensions", Patched(base, sof + 5, {0xFF, 0xFF, 0xFF, 0xFF})},
      // 4000 x 4000 is within the pixel limit but the file has far too little data for it.
      {"DimensionsBeyondTheData", Patched(base, sof + 5, {0x0F, 0xA0, 0x0F, 0xA0})},
      {"ZeroHeight", Patched(base, sof + 5, {0, 0})},
      {"TwelveBitSamples", Patched(base, sof + 4, {12})},
      // Huffman-coded data read as arithmetic-coded ones do not decode.
      {"ArithmeticCoding", Patched(base, sof + 1, {0xC9})},
      {"Lossless", Patched(base, sof + 1, {0xC3})},
      {"SamplingFactorZero", Patched(base, sof + 11, {0x00})},
      // Three codes of one bit.
      {"HuffmanCodesOverflow", Patched(base, dht + 5, {3})},
      {"ScanOfAnUnknownComponent", Patched(base, sos + 5, {9})},
      {"NoEndOfImage", Bytes(base.begin(), base.end() - 2)},
      {"WrongRestartMarker", Patched(restart, FindMarker(restart, 0xD0, FindMarker(restart, 0xDA)), {0xFF, 0xD5})},
  };
  for (const auto& r : rows) EXPECT_THROW(qcl::DecodeJpeg(r.data), qcl::EInvalidGraphic) << r.name;
  // A file without Huffman tables is decoded with the standard ones (as motion-JPEG frames are).
  EXPECT_NO_THROW(qcl::DecodeJpeg(Patched(base, dht + 1, {0xFE})));
}

TEST(JpegRejects, EveryTruncationOfAFile) {
  for (const char* name : {"baseline_420", "progressive_420", "restart_420"}) {
    const Bytes whole = ReadFixture(std::string(name) + ".jpg");
    ASSERT_NO_THROW(qcl::DecodeJpeg(whole));
    for (size_t n = 0; n < whole.size(); ++n)
      EXPECT_THROW(qcl::DecodeJpeg(std::span<const uint8_t>(whole.data(), n)), qcl::EInvalidGraphic) << name << " " << n;
  }
}

TEST(JpegRejects, EveryFlippedByteEndsInPixelsOrAnError) {
  const Bytes whole = ReadFixture("progressive_420.jpg");
  for (size_t i = 2; i < whole.size(); ++i) {
    Bytes damaged = whole;
    damaged[i] ^= 0x5A;
    try {
      const vcl::TPixelBuffer px = qcl::DecodeJpeg(damaged);
      EXPECT_EQ(px.Pixels.size(), static_cast<size_t>(px.Width) * static_cast<size_t>(px.Height) * 4);
    } catch (const qcl::EInvalidGraphic&) {
    }
  }
}

// A progressive JPEG written by hand: AComponents components of AWidth x AHeight without chroma
// sampling, one code of one bit in each Huffman table (DC difference 0, end of block), a DC scan
// whose data cover one block per component, then AAcScans scans of the first component's AC
// coefficients, each ending its one block. For an 8 x 8 grey picture the data are complete: every
// pixel is mid-grey.
Bytes ProgressiveJpeg(uint16_t AWidth, uint16_t AHeight, uint8_t AComponents, int AAcScans) {
  Bytes b{0xFF, 0xD8};
  const auto segment = [&](uint8_t AMarker, const Bytes& ABody) {
    b.insert(b.end(), {0xFF, AMarker, static_cast<uint8_t>((ABody.size() + 2) >> 8),
                       static_cast<uint8_t>(ABody.size() + 2)});
    b.insert(b.end(), ABody.begin(), ABody.end());
  };
  Bytes quant{0};
  quant.resize(65, 1);
  segment(0xDB, quant);
  Bytes frame{8, static_cast<uint8_t>(AHeight >> 8), static_cast<uint8_t>(AHeight), static_cast<uint8_t>(AWidth >> 8),
              static_cast<uint8_t>(AWidth), AComponents};
  for (uint8_t c = 1; c <= AComponents; ++c) frame.insert(frame.end(), {c, 0x11, 0});
  segment(0xC2, frame);
  for (uint8_t tableClass : {0x00, 0x10}) {
    Bytes table{tableClass, 1};
    table.resize(17, 0);
    table.push_back(0);
    segment(0xC4, table);
  }
  Bytes dcScan{AComponents};
  for (uint8_t c = 1; c <= AComponents; ++c) dcScan.insert(dcScan.end(), {c, 0});
  dcScan.insert(dcScan.end(), {0, 0, 0});
  segment(0xDA, dcScan);
  b.push_back(0x1F);  // a 0 bit per component, then padding
  for (int i = 0; i < AAcScans; ++i) {
    segment(0xDA, {1, 1, 0, 1, 63, 0});
    b.push_back(0x7F);
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

std::string MessageOf(const std::function<void()>& ADecode) {
  try {
    ADecode();
  } catch (const qcl::EInvalidGraphic& e) {
    return vcl::StringToUtf8(e.Message());
  }
  return "(decoded)";
}

// Each scan of a progressive file is a pass over the picture, so a small file of many scans could
// take long: beyond 256 scans it is refused. A file far beyond what encoders write still decodes.
TEST(JpegLimits, AProgressiveFileOfTooManyScansIsRefused) {
  const vcl::TPixelBuffer px = qcl::DecodeJpeg(ProgressiveJpeg(8, 8, 1, 200));
  ASSERT_EQ(px.Width, 8);
  ASSERT_EQ(px.Height, 8);
  EXPECT_EQ(px.Pixels[0], 128);
  EXPECT_EQ(px.Pixels[8 * 8 * 4 - 1], 255);
  EXPECT_EQ(MessageOf([] { qcl::DecodeJpeg(ProgressiveJpeg(8, 8, 1, 300)); }),
            "Obrázek JPEG má příliš mnoho průchodů");
}

// A progressive file keeps its coefficients for the whole picture: 6 bytes a pixel for three
// components without chroma sampling. A few hundred bytes declaring the largest picture allowed
// (64 MiB of pixels, 96 MiB of coefficients) are refused before the coefficients are allocated; one
// component (32 MiB of coefficients) is allowed that far and refused for its missing data.
TEST(JpegLimits, TheLibrarysBuffersStayWithinThePicturesSize) {
  EXPECT_EQ(MessageOf([] { qcl::DecodeJpeg(ProgressiveJpeg(4096, 4096, 3, 0)); }), "Obrázek JPEG je příliš velký");
  EXPECT_NE(MessageOf([] { qcl::DecodeJpeg(ProgressiveJpeg(4096, 4096, 1, 0)); })
                .find("Obrázek JPEG je poškozený nebo nepodporovaný"),
            std::string::npos);
  EXPECT_EQ(MessageOf([] { qcl::DecodeJpeg(ProgressiveJpeg(4097, 4096, 1, 0)); }), "Obrázek je příliš velký");
}

// ---- Loading through the detection ---------------------------------------------------------------------

TEST(NewGraphicFromStream, GivesLoadedGifAndJpegGraphics) {
  struct {
    const char* file;
    const char* className;
  } rows[] = {{"gif_global.gif", "TGIFImage"}, {"baseline_444.jpg", "TQvGDIPPicture"}};
  for (const auto& r : rows) {
    vcl::TBytesStream stream(ReadFixture(r.file));
    stream.SetPosition(5);
    std::unique_ptr<vcl::TGraphic> g(qcl::QCLGraphic::NewGraphic(&stream, true));
    ASSERT_NE(g, nullptr) << r.file;
    EXPECT_EQ(vcl::StringToUtf8(g->ClassName()), r.className);
    EXPECT_FALSE(g->Empty()) << r.file;
    EXPECT_EQ(stream.Position(), 5) << r.file;
  }
}

}  // namespace
