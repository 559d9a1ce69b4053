// Strings into and out of the host's buffers.
#include "driver/QRLPCharBuffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hbd::QRLPCharStringBuff;

// Checks how strings are copied into char16_t buffers supplied by the caller and read back.
// Copying returns the number of characters written and adds no terminating zero, so reading the
// text back needs a zero already in place after it. The table-driven cases fill a buffer with a
// marker to see what a call touched; the other tests cover the error message, null buffers and the
// make, copy, read and free cycle.
struct CopyCase {
  const char16_t* Text;
  // The size claimed to the call, in characters; the real array holds 32, so even the 14 and -2
  // cases cannot overrun it.
  vcl::Integer BufferChars;
  vcl::Integer Expected;  // -1: the too-small error
};

class CopyStringToBufferTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyStringToBufferTest, CopiesWithoutTerminatorOrRefusesWithoutTouchingTheBuffer) {
  const CopyCase& c = GetParam();
  char16_t buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  const vcl::String text(c.Text);
  if (c.Expected < 0) {
    try {
      QRLPCharStringBuff::CopyStringToBuffer(text, buffer, c.BufferChars);
      FAIL() << "no error";
    } catch (const QRLPCharStringBuff::EQRLTooSmallBuffer& e) {
      EXPECT_EQ(e.ClassName(), u"EQRLTooSmallBuffer");
    }
    // The refused texts start with V, so a copy begun before the size check would have replaced
    // this marker.
    EXPECT_EQ(buffer[0], u'#');
    return;
  }
  EXPECT_EQ(QRLPCharStringBuff::CopyStringToBuffer(text, buffer, c.BufferChars), c.Expected);
  EXPECT_EQ(vcl::String(buffer, text.size()), text);
  EXPECT_EQ(buffer[text.size()], u'#') << "a terminating zero was written";
}

// 15 characters fit a size of 15 because no room for a zero is required; 14 is one short.
INSTANTIATE_TEST_SUITE_P(Cases, CopyStringToBufferTest,
                         testing::Values(CopyCase{u"VelloncourtBank", 16, 15},
                                         CopyCase{u"VelloncourtBank", 15, 15},
                                         CopyCase{u"VelloncourtBank", 14, -1},
                                         CopyCase{u"VelloncourtBank", -2, -1},
                                         CopyCase{u"Příliš žluťoučký", 16, 16},
                                         CopyCase{u"", 0, 0}));

TEST(CopyStringToBuffer, TooSmallMessageNamesBothSizes) {
  char16_t buffer[4];
  try {
    QRLPCharStringBuff::CopyStringToBuffer(u"abcdef", buffer, 4);
    FAIL() << "no error";
  } catch (const QRLPCharStringBuff::EQRLTooSmallBuffer& e) {
    EXPECT_EQ(e.Message(),
              u"Buffer pro zápis řetězce je příliš malý. Velikost bufferu 4 znaků. Pokus o zápis 6 znaků");
  }
}

TEST(CopyStringToBuffer, NullBufferIsRefusedWhenThereIsSomethingToCopy) {
  EXPECT_THROW(QRLPCharStringBuff::CopyStringToBuffer(u"x", nullptr, 10), vcl::EArgumentNilException);
  EXPECT_EQ(QRLPCharStringBuff::CopyStringToBuffer(u"", nullptr, 0), 0);
}

TEST(PCharBuffers, MakeBufferIsZeroFilledWithRoomForTheTerminator) {
  char16_t* buffer = QRLPCharStringBuff::MakeBuffer(5);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(buffer[i], u'\0');
  // Fills indexes 0 to 4 and leaves MakeBuffer's zero at index 5, where the read below stops.
  EXPECT_EQ(QRLPCharStringBuff::CopyStringToBuffer(u"abcde", buffer, 5), 5);
  EXPECT_EQ(QRLPCharStringBuff::GetStringFormBuffer(buffer), u"abcde");
  QRLPCharStringBuff::FreeBuffer(buffer);
  EXPECT_EQ(buffer, nullptr);
  QRLPCharStringBuff::FreeBuffer(buffer);  // null is ignored
  EXPECT_THROW(QRLPCharStringBuff::MakeBuffer(-1), vcl::EArgumentOutOfRangeException);
}

TEST(PCharBuffers, GetStringFormBufferStopsAtTheFirstZero) {
  const char16_t text[] = u"ab\0cd";
  EXPECT_EQ(QRLPCharStringBuff::GetStringFormBuffer(text), u"ab");
  EXPECT_EQ(QRLPCharStringBuff::GetStringFormBuffer(nullptr), u"");
}

}  // namespace
