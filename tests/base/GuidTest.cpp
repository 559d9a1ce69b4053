/*
 * Checks that GUIDs survive the way between text and memory, that malformed text is refused, and
 * that newly created ones are distinct and carry the right version bits. StringToGUID and GuidOf
 * must agree on the same text, and GuidOf must also work in a constant expression. Refused text is
 * expected to raise EConvertError with that text quoted in the message.
 */
#include "base/Guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/Exceptions.h"

namespace {

using vcl::TGUID;

// The memory bytes of the worked GUID (D1..D3 little-endian), as an independent tool lays them out.
constexpr uint8_t kWorkedBytes[16] = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                      0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

TEST(Guid, TextRoundTripAndLayout) {
  const TGUID g = vcl::StringToGUID(u"{01234567-89ab-CDEF-0123-456789abcdef}");
  // Compares raw memory, so it relies on a little-endian machine: D1 0x01234567 lies there as 67
  // 45 23 01, while the last eight bytes keep the order of the text.
  EXPECT_EQ(std::memcmp(&g, kWorkedBytes, 16), 0);
  EXPECT_EQ(vcl::GUIDToString(g), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(g, vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  EXPECT_EQ(vcl::GUIDToString(vcl::GUID_NULL), u"{00000000-0000-0000-0000-000000000000}");
  constexpr TGUID full = vcl::GuidOf("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
  EXPECT_EQ(vcl::StringToGUID(vcl::GUIDToString(full)), full);
}

TEST(Guid, MalformedTextRaisesConvertError) {
  static const char16_t* const kBad[] = {
      u"",
      u"01234567-89AB-CDEF-0123-456789ABCDEF",      // no braces
      u"{01234567-89AB-CDEF-0123-456789ABCDEF",     // 37 characters
      u"{01234567-89AB-CDEF-0123-456789ABCDEF}}",   // 39 characters
      u"(01234567-89AB-CDEF-0123-456789ABCDEF)",    // wrong brackets
      u"{0123456-789AB-CDEF-0123-456789ABCDEF}",    // hyphen moved
      u"{01234567-89AB-CDEF-01234-56789ABCDEF}",    // hyphen moved in the last group
      u"{0123456G-89AB-CDEF-0123-456789ABCDEF}",    // not a digit
      u"{01234567-89AB-CDEF-0123-456789ABCDE }",    // blank
      u"{01234567-89AB-CDEF-0123-456789ABCD\u0661F}",  // a non-ASCII digit
  };
  for (const char16_t* text : kBad) {
    SCOPED_TRACE(testing::Message() << vcl::Exception(text).what());
    try {
      vcl::StringToGUID(text);
      ADD_FAILURE() << "no exception";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + vcl::String(text) + u"' is not a valid GUID value");
    }
  }
}

TEST(Guid, CreateGivesDistinctVersion4Guids) {
  std::set<TGUID> seen;
  for (int i = 0; i < 200; ++i) {
    const TGUID g = vcl::CreateGUID();
    // The top four bits of D3 hold the version, 4, and the top two bits of D4[0] hold the variant,
    // binary 10.
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    EXPECT_FALSE(g.IsEmpty());
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 200u);
  const TGUID a = vcl::CreateGUID();
  TGUID b = a;
  EXPECT_TRUE(vcl::IsEqualGUID(a, b));
  // Flipping one bit in the last byte shows that the comparison reaches the end.
  b.D4[7] ^= 1;
  EXPECT_FALSE(vcl::IsEqualGUID(a, b));
}

}  // namespace
