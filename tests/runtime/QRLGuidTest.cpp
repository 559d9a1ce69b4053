/*
 * Pins down the 26-character text form of a GUID: what values pack to, what unpacking gives back
 * and which inputs the checks accept. The 16 memory bytes are read as one bit stream, five bits
 * per character, with 0 to 5 and A to Z standing for 0 to 31. Unpacking is lenient and answers a
 * wrong length with the null GUID, whereas the validity checks and the conversion of braced text
 * are stricter. Comparisons that take text unpack it first and so inherit that leniency.
 */
#include "runtime/QRLGuid.h"

#include <gtest/gtest.h>

#include <set>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using qrl::QRLGuid;
using vcl::GuidOf;
using vcl::TGUID;

// 25 Z give 125 one bits and W, 11100 in binary, gives the last three, so this GUID has all 128
// bits set.
TGUID Full() { return QRLGuid::Unpack(u"ZZZZZZZZZZZZZZZZZZZZZZZZZW"); }

// Packed texts cross-checked with an independent bit-stream packer over the GUIDs' memory bytes.
TEST(QRLGuid, PacksAndUnpacksKnownGuids) {
  // In the first row 01234567 lies in memory as 67 45 23 01, so the bits begin 01100 11101 00010:
  // 12, 29 and 2, written G, X and 2.
  static const struct {
    TGUID guid;
    const char16_t* packed;
  } rows[] = {
      {GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}"), u"GX2MA0HFLBRWU0D3CPNSNEYHXW"},
      {GuidOf("{00112233-4455-6677-8899-AABBCCDDEEFF}"), u"AGL1202PCLVQH24TPEXWTRJIZW"},
      {GuidOf("{FEDCBA98-7654-3210-0F1E-2D3C4B5A6978}"), u"N2XHTZMOISC343SY5OY4QQNDJ0"},
      {GuidOf("{00000000-0000-0000-0000-000000000000}"), u"00000000000000000000000000"},
      {GuidOf("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"), u"ZZZZZZZZZZZZZZZZZZZZZZZZZW"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.packed));
    EXPECT_EQ(QRLGuid::Pack(row.guid), row.packed);
    EXPECT_EQ(QRLGuid::Unpack(row.packed), row.guid);
    EXPECT_TRUE(QRLGuid::IsValidPackedGUID(row.packed));
  }
  EXPECT_EQ(QRLGuid::NullPacked(), u"00000000000000000000000000");
  EXPECT_EQ(QRLGuid::FullPacked(), u"ZZZZZZZZZZZZZZZZZZZZZZZZZW");
  EXPECT_TRUE(QRLGuid::IsFull(Full()));
}

TEST(QRLGuid, RandomGuidsSurviveTheRoundTripAndEndInAFreeCharacter) {
  std::set<vcl::String> seen;
  for (int i = 0; i < 2000; ++i) {
    const TGUID g = QRLGuid::CreateNew();
    const vcl::String packed = QRLGuid::Pack(g);
    ASSERT_EQ(packed.size(), 26u);
    ASSERT_EQ(QRLGuid::Unpack(packed), g);
    // 26 characters hold 130 bits, so the last one carries three GUID bits and two zeros. Its
    // value is a multiple of 4, from 0 to 28, which leaves these eight characters.
    ASSERT_NE(vcl::String(u"04CGKOSW").find(packed.back()), vcl::String::npos) << vcl::StringToUtf8(packed);
    seen.insert(packed);
  }
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_TRUE(QRLGuid::IsValidPackedGUID(QRLGuid::CreateNewPacked()));
}

TEST(QRLGuid, UnpackNeverRaisesAndDoesNotValidate) {
  const TGUID example = GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // Wrong lengths give the null GUID.
  for (const char16_t* text : {u"", u"GX2MA0HFLBRWU0D3CPNSNEYHX", u"GX2MA0HFLBRWU0D3CPNSNEYHXWW"}) {
    EXPECT_EQ(QRLGuid::Unpack(text), TGUID());
    EXPECT_TRUE(QRLGuid::IsNull(text));
  }
  // Lower case reads as upper case but is not a valid packed text.
  EXPECT_EQ(QRLGuid::Unpack(u"gx2ma0hflbrwu0d3cpnsneyhxw"), example);
  EXPECT_FALSE(QRLGuid::IsValidPackedGUID(u"gx2ma0hflbrwu0d3cpnsneyhxw"));
  // "6".."9" read as "A".."D" and are accepted by the check.
  EXPECT_EQ(QRLGuid::Unpack(u"67890000000000000000000000"), QRLGuid::Unpack(u"ABCD0000000000000000000000"));
  EXPECT_TRUE(QRLGuid::IsValidPackedGUID(u"67890000000000000000000000"));
  EXPECT_FALSE(QRLGuid::IsValidPackedGUID(u"GX2MA0HFLBRWU0D3CPNSNEYHX-"));
  EXPECT_FALSE(QRLGuid::IsValidPackedGUID(u"GX2MA0HFLBRWU0D3CPNSNEYHX"));
  // Any character gives some value; the bits past the 128th are dropped.
  (void)QRLGuid::Unpack(u"~~~~~~~~~~~~~~~~~~~~~~~~~~");
  // The last Z is 11111; its two low bits are dropped, which leaves what W gives.
  EXPECT_EQ(QRLGuid::Unpack(u"ZZZZZZZZZZZZZZZZZZZZZZZZZZ"), Full());
}

TEST(QRLGuid, ComparisonsAndNullOrFull) {
  const TGUID example = GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_TRUE(QRLGuid::Compare(example, example));
  EXPECT_FALSE(QRLGuid::Compare(example, TGUID()));
  EXPECT_TRUE(QRLGuid::Compare(example, u"GX2MA0HFLBRWU0D3CPNSNEYHXW"));
  EXPECT_TRUE(QRLGuid::Compare(TGUID(), u"short"));  // wrong length unpacks to null
  EXPECT_TRUE(QRLGuid::IsNull(TGUID()));
  EXPECT_FALSE(QRLGuid::IsNull(example));
  EXPECT_TRUE(QRLGuid::IsFull(u"ZZZZZZZZZZZZZZZZZZZZZZZZZW"));
  // S is 11000 against W's 11100, so one cleared bit is enough to make the GUID not full.
  EXPECT_FALSE(QRLGuid::IsFull(u"ZZZZZZZZZZZZZZZZZZZZZZZZZS"));
  EXPECT_TRUE(QRLGuid::IsNullOrFull(TGUID()));
  EXPECT_TRUE(QRLGuid::IsNullOrFull(Full()));
  EXPECT_FALSE(QRLGuid::IsNullOrFull(example));
}

TEST(QRLGuid, RegistryFormCheckAndConversions) {
  // Braces, hex digits and hyphens in the places of the registry form decide. The fourth row has
  // the right length and four hyphens, but in the wrong places.
  static const struct {
    const char16_t* text;
    bool valid;
  } rows[] = {
      {u"{01234567-89AB-CDEF-0123-456789ABCDEF}", true},
      {u"{01234567-89ab-cdef-0123-456789abcdef}", true},
      {u"{01234567-89AB-CDEF-01-23456789ABCDEF}", false},  // hyphen moved off position 25
      {u"{0123456789AB-CDEF-0123-456789ABCDEF-}", false},
      {u"{01234567-89AB-CDEF-0123-45-789ABCDEF}", true},  // an extra inner hyphen is accepted
      {u"01234567-89AB-CDEF-0123-456789ABCDEF", false},
      {u"(01234567-89AB-CDEF-0123-456789ABCDEF)", false},
      {u"{01234567-89AB-CDEF-0123-456789ABCDEG}", false},
      {u"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.text));
    EXPECT_EQ(QRLGuid::IsValidGUID(row.text), row.valid);
  }
  const TGUID example = GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(QRLGuid::ToString(example), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(QRLGuid::ToGuid(u"{01234567-89ab-cdef-0123-456789abcdef}"), example);
  EXPECT_THROW(QRLGuid::ToGuid(u"{01234567-89AB}"), vcl::EConvertError);
  EXPECT_EQ(QRLGuid::UnpackEx(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"), example);
  EXPECT_EQ(QRLGuid::UnpackEx(u"GX2MA0HFLBRWU0D3CPNSNEYHXW"), example);
  // Without a brace the text is taken as packed, and its wrong length quietly gives the null GUID;
  // the braced text below is converted as registry form and raises.
  EXPECT_EQ(QRLGuid::UnpackEx(u"bad"), TGUID());
  EXPECT_THROW(QRLGuid::UnpackEx(u"{bad}"), vcl::EConvertError);
}

}  // namespace
