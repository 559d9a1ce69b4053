// Graphic-format detection from the first bytes of a stream and from class names.
#include "components/QCLGraphic.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qcl::QCLGraphic;

// Checks that an image's format is recognised from the first bytes of a stream or byte vector and
// from a graphic class name, and that the matching graphic object is made. Each row becomes one
// run of the parameterised test, which compares the detected type and leaves the stream where it
// stood. The plain test covers the class names, the objects made for them and the null cases.
struct SignatureRow {
  const char* name;
  vcl::TBytes bytes;
  QCLGraphic::TGraphicType expected;
};

class GraphicSignature : public ::testing::TestWithParam<SignatureRow> {};

TEST_P(GraphicSignature, DetectsTheFormatFromTheStartAndKeepsThePosition) {
  vcl::TBytesStream stream(GetParam().bytes);
  // Starting at offset 1 shows that detection reads from the stream's start, not from the current
  // position: the Gif row begins on its 'I' and must still match. Rows of one byte or none start
  // at 0.
  const vcl::Int64 at = stream.Size() > 1 ? 1 : 0;
  stream.SetPosition(at);
  EXPECT_EQ(QCLGraphic::GetImageGraphicType(&stream), GetParam().expected);
  EXPECT_EQ(QCLGraphic::IsItImage(&stream), GetParam().expected != QCLGraphic::gtUnknown);
  EXPECT_EQ(stream.Position(), at);
}

// The lambda turns each row's name into the test's suffix, so names must be unique and hold only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Rows, GraphicSignature,
    ::testing::Values(SignatureRow{"Gif", {'G', 'I', 'F', '8', '9', 'a'}, QCLGraphic::gtGif},
                      SignatureRow{"GifNeedsTheDigit", {'G', 'I', 'F', '7'}, QCLGraphic::gtUnknown},
                      SignatureRow{"Bmp", {'B', 'M', 0, 0}, QCLGraphic::gtBmp},
                      SignatureRow{"Jpeg", {0xFF, 0xD8, 0xFF}, QCLGraphic::gtJpg},
                      SignatureRow{"OneByteIsNoJpeg", {0xFF}, QCLGraphic::gtUnknown},
                      SignatureRow{"Png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, QCLGraphic::gtPng},
                      SignatureRow{"PngAtOffsetOneWhateverComesFirst", {0x00, 'P', 'N', 'G'}, QCLGraphic::gtPng},
                      SignatureRow{"Icon", {0, 0, 1, 0, 1, 0}, QCLGraphic::gtIco},
                      SignatureRow{"Emf", {1, 0, 0, 0}, QCLGraphic::gtEmf},
                      SignatureRow{"Empty", {}, QCLGraphic::gtUnknown},
                      SignatureRow{"Text", {'h', 'e', 'l', 'l', 'o'}, QCLGraphic::gtUnknown}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(QCLGraphic, ClassNamesAndTheGraphicsMade) {
  struct {
    const char16_t* name;
    QCLGraphic::TGraphicType type;
  } rows[] = {{u"TGIFImage", QCLGraphic::gtGif}, {u"TBitmap", QCLGraphic::gtBmp},
              {u"TJPEGImage", QCLGraphic::gtJpg}, {u"TQvGDIPPicture", QCLGraphic::gtJpg},
              {u"TPNGImage", QCLGraphic::gtPng}, {u"TIcon", QCLGraphic::gtIco},
              {u"TMetafile", QCLGraphic::gtEmf}, {u"tbitmap", QCLGraphic::gtUnknown}};
  // The match is case-sensitive: "TBitmap" gives gtBmp while "tbitmap" gives gtUnknown.
  for (const auto& r : rows) EXPECT_EQ(QCLGraphic::GetImageGraphicType(r.name), r.type);
  EXPECT_TRUE(QCLGraphic::IsItIco(std::vector<vcl::Byte>{0, 0, 1, 0}));
  EXPECT_FALSE(QCLGraphic::IsItIco(std::vector<vcl::Byte>{0, 0, 1}));
  std::unique_ptr<vcl::TGraphic> bmp(QCLGraphic::NewGraphic(QCLGraphic::gtBmp));
  EXPECT_NE(dynamic_cast<vcl::TBitmap*>(bmp.get()), nullptr);
  std::unique_ptr<vcl::TGraphic> ico(QCLGraphic::NewGraphic(QCLGraphic::gtIco));
  EXPECT_NE(dynamic_cast<vcl::TIcon*>(ico.get()), nullptr);
  std::unique_ptr<vcl::TGraphic> gif(QCLGraphic::NewGraphic(QCLGraphic::gtGif));
  EXPECT_NE(dynamic_cast<qcl::TGIFImage*>(gif.get()), nullptr);
  // The class made need not be the one named: "TJPEGImage" stands for gtJpg, which is made as a
  // TQvGDIPPicture.
  std::unique_ptr<vcl::TGraphic> jpg(QCLGraphic::NewGraphic(u"TJPEGImage"));
  EXPECT_NE(dynamic_cast<qcl::TQvGDIPPicture*>(jpg.get()), nullptr);
  EXPECT_EQ(QCLGraphic::NewGraphic(QCLGraphic::gtUnknown), nullptr);
  // Emf is detected in a stream yet has no graphic to make, so a caller must expect null for a
  // known type too.
  EXPECT_EQ(QCLGraphic::NewGraphic(QCLGraphic::gtEmf), nullptr);
  // The cast picks the stream overload, since a bare nullptr would not name one.
  EXPECT_THROW(QCLGraphic::IsItBmp(static_cast<vcl::TStream*>(nullptr)), vcl::EAssertionFailed);
}

}  // namespace
