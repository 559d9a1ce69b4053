// Tests of Base64 (QRLBase64).
#include "runtime/QRLBase64.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "base/Streams.h"

namespace qrl {
namespace {

using vcl::String;
using vcl::TBytes;

TBytes B(const std::string& AS) { return TBytes(AS.begin(), AS.end()); }

// The test vectors of RFC 4648, section 10.
TEST(QRLBase64Test, EncodesAndDecodesTheStandardVectors) {
  const std::pair<const char*, const char16_t*> vectors[] = {
      {"", u""},         {"f", u"Zg=="},         {"fo", u"Zm8="},         {"foo", u"Zm9v"},
      {"foob", u"Zm9vYg=="}, {"fooba", u"Zm9vYmE="}, {"foobar", u"Zm9vYmFy"}, {"abc", u"YWJj"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(QRLBase64::EncodeBase64(B(plain)), encoded);
    EXPECT_EQ(QRLBase64::DecodeBase64(encoded), B(plain));
  }
}

TEST(QRLBase64Test, EveryByteValueRoundTrips) {
  // 769 bytes: three full runs of 256 and one byte more, so the last group is padded. As 7 and 256
  // have no common factor, i * 7 cut to a byte takes each value once in a run.
  TBytes all(256 * 3 + 1);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7);
  const String text = QRLBase64::EncodeBase64(all);
  // Each group of three bytes, full or not, becomes four characters: 4 * (771 / 3) = 1028.
  EXPECT_EQ(text.size(), 4 * ((all.size() + 2) / 3));
  EXPECT_EQ(QRLBase64::DecodeBase64(text), all);
}

TEST(QRLBase64Test, DecodingSkipsEverythingOutsideTheAlphabet) {
  // A last group without pads still decodes: two characters give one byte and three give two. A
  // lone character holds just 6 bits and gives nothing.
  struct Row {
    const char16_t* text;
    TBytes bytes;
  } rows[] = {
      {u"YW Jj\r\n", B("abc")},
      {u"YQ", B("a")},
      {u"YWI", B("ab")},
      {u"Y", {}},
      {u"YQ==YQ==", {0x61, 0x06, 0x10}},  // pads are skipped: 'YQYQ' is one group
      {u"Y\u00E9W\u20ACJ!j", B("abc")},    // non-ASCII and other characters are not Base64
      {u"====", {}},
      {u"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(QRLBase64::DecodeBase64(r.text), r.bytes) << ::testing::PrintToString(String(r.text));
}

TEST(QRLBase64Test, EncodesAWholeStreamAndRestoresItsPosition) {
  vcl::TBytesStream stream(B("foobar"));
  // The position is in the middle on purpose: encoding must start from the beginning and then go
  // back to 4.
  stream.SetPosition(4);
  EXPECT_EQ(QRLBase64::EncodeBase64(&stream), u"Zm9vYmFy");
  EXPECT_EQ(stream.Position(), 4);
  vcl::TMemoryStream empty;
  EXPECT_EQ(QRLBase64::EncodeBase64(&empty), u"");
  // The cast picks the stream overload, as a bare nullptr has no stream type.
  EXPECT_THROW(QRLBase64::EncodeBase64(static_cast<vcl::TStream*>(nullptr)), vcl::EAssertionFailed);
}

}  // namespace
}  // namespace qrl
