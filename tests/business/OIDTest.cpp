// Object identifiers: the two layouts, validity, ordering, random creation and the counter with its
// three overflow messages.
#include "business/OID.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using business::CFxOID;
using business::EOID;

// One conversion case, checked in both directions: site is what ToOID receives, while oid is both
// its expected result and the input of ToInt.
struct ToOIDRow {
  vcl::Int64 value;
  const char16_t* site;
  const char16_t* oid;
};

class OIDToOID : public ::testing::TestWithParam<ToOIDRow> {};

// The plain layout puts eight base-36 digits, least significant first, before a two-character
// site, so 36 with site 01 is 0100000001. A site of ~~ or ## gives the marker layout: one marker
// character, then nine digits, most significant first, so 36 * 36 + 35 ends in 10Z. ToInt gets no
// site and must tell the layouts apart from the string itself.
TEST_P(OIDToOID, WritesTheLayoutAndReadsItBack) {
  const ToOIDRow& row = GetParam();
  EXPECT_EQ(CFxOID::ToOID(row.value, row.site), row.oid);
  EXPECT_EQ(CFxOID::ToInt(row.oid), row.value);
}

INSTANTIATE_TEST_SUITE_P(Rows, OIDToOID,
                         ::testing::Values(ToOIDRow{1, u"01", u"1000000001"}, ToOIDRow{36, u"01", u"0100000001"},
                                           ToOIDRow{1, u"~~", u"~000000001"}, ToOIDRow{0, u"##", u"#000000000"},
                                           ToOIDRow{36 * 36 + 35, u"~~", u"~00000010Z"}));

// One counting step, with either the OID it yields or the message it raises. The error field is
// read just when next is null, so succeeding rows leave it null.
struct IncRow {
  const char16_t* oid;
  // One-based place that is raised, counted from the left in the plain layout. Order 2 on
  // 0Z00000001 turns the Z into 0 and carries into the third place, giving 0010000001. Both 0 and
  // 8 raise, and 8 does so for a marker OID too.
  vcl::Integer order;
  // In a marker OID the infix sits right after the marker and limits the carry: with AB,
  // ~ABZZZZZZZ raises the infix message instead of changing AB. A plain OID that runs out raises
  // the plain message with or without an infix.
  const char16_t* infix;
  const char16_t* next;  // nullptr: raises `error`
  const char16_t* error;
};

class OIDInc : public ::testing::TestWithParam<IncRow> {};

TEST_P(OIDInc, CountsUpWithCarryOrRaises) {
  const IncRow& row = GetParam();
  const vcl::String before = row.oid;
  if (row.next != nullptr) {
    EXPECT_EQ(CFxOID::Inc(before, row.order, row.infix), row.next);
  } else {
    // The exception is caught by hand because its message has to be compared as well as its type.
    // An exception of another type is not caught here and fails the test by itself.
    try {
      CFxOID::Inc(before, row.order, row.infix);
      ADD_FAILURE() << "no EOID";
    } catch (const EOID& e) {
      EXPECT_EQ(e.Message(), row.error);
    }
  }
  // The argument must read the same afterwards, whether the call returned a new OID or raised
  // partway through a carry.
  EXPECT_EQ(before, row.oid);
}

// The rows below keep bare c_str() pointers into these three strings, so they live at namespace
// scope and must not change while the tests run. Taking c_str() from a temporary would leave the
// error field dangling.
const vcl::String kPlain = CFxOID::OverflowPlainText();
const vcl::String kMarker = CFxOID::OverflowMarkerText();
const vcl::String kInfix = CFxOID::OverflowInfixText();

INSTANTIATE_TEST_SUITE_P(
    Rows, OIDInc,
    ::testing::Values(IncRow{u"1000000001", 1, u"", u"2000000001", nullptr},
                      IncRow{u"Z000000001", 1, u"", u"0100000001", nullptr},
                      IncRow{u"9000000001", 1, u"", u"A000000001", nullptr},
                      IncRow{u"0Z00000001", 2, u"", u"0010000001", nullptr},
                      IncRow{u"a000000001", 1, u"", u"0000000001", nullptr},
                      IncRow{u"ZZZZZZZ001", 1, u"", nullptr, kPlain.c_str()},
                      IncRow{u"ZZZZZZZ001", 1, u"AB", nullptr, kPlain.c_str()},
                      IncRow{u"~00000000Z", 1, u"", u"~000000010", nullptr},
                      IncRow{u"~ABZZZZZZY", 1, u"AB", u"~ABZZZZZZZ", nullptr},
                      IncRow{u"~ZZZZZZZZZ", 1, u"", nullptr, kMarker.c_str()},
                      IncRow{u"~ABZZZZZZZ", 1, u"AB", nullptr, kInfix.c_str()},
                      IncRow{u"#0ZZZZZZZZ", 1, u"", u"#100000000", nullptr},
                      IncRow{u"1000000001", 0, u"", nullptr, u"Out of range (Order 0)"},
                      IncRow{u"1000000001", 8, u"", nullptr, u"Out of range (Order 8)"},
                      IncRow{u"~000000000", 8, u"AB", nullptr, u"Out of range (Order 8)"},
                      IncRow{u"123", 1, u"", nullptr, u"Wrong length (Length 3)"}));

TEST(OIDOverflowTexts, AreTheUsersMessages) {
  EXPECT_EQ(kMarker, u"Byla dosažena maximální velikost OID.\r\nKontaktujte výrobce systému.");
  EXPECT_NE(kPlain.find(u"nového schématu"), vcl::String::npos);
  EXPECT_NE(kInfix.find(u"OID infix"), vcl::String::npos);
}

// Here sign is -1, 0 or 1; the test reduces the result of Compare to its sign, so the magnitude is
// not part of the contract.
struct CompareRow {
  const char16_t* first;
  const char16_t* second;
  int sign;
};

class OIDCompare : public ::testing::TestWithParam<CompareRow> {};

// Comparing characters from the left would fail several rows: 2000000001 holds 2 and 0100000001
// holds 36, so the first is smaller, and a plain OID starting with Z still precedes one starting
// with #.
TEST_P(OIDCompare, OrdersByLayoutAndSite) {
  const CompareRow& row = GetParam();
  const vcl::Integer r = CFxOID::Compare(row.first, row.second);
  EXPECT_EQ((r > 0) - (r < 0), row.sign);
}

INSTANTIATE_TEST_SUITE_P(Rows, OIDCompare,
                         ::testing::Values(CompareRow{u"1000000001", u"1000000001", 0},
                                           // The second operand is tested for emptiness first.
                                           CompareRow{u"", u"0000000000", 1}, CompareRow{u"0000000000", u"", 1},
                                           CompareRow{u"", u"1000000001", -1}, CompareRow{u"1000000001", u"", 1},
                                           // Plain: site first, then the most significant digit.
                                           CompareRow{u"2000000001", u"1000000002", -1},
                                           CompareRow{u"2000000001", u"0100000001", -1},
                                           CompareRow{u"0100000001", u"2000000001", 1},
                                           // Marker after plain; "#" before "~".
                                           CompareRow{u"~000000001", u"Z000000001", 1},
                                           CompareRow{u"Z000000001", u"#000000001", -1},
                                           CompareRow{u"#ZZZZZZZZZ", u"~000000001", -1},
                                           CompareRow{u"~000000002", u"~000000001", 1}));

// Null is a valid OID although it counts as empty, whereas Full is not valid, so validity and
// emptiness have to be tested separately.
TEST(OIDChecks, ValidityEmptinessAndSystemOIDs) {
  EXPECT_FALSE(CFxOID::IsValid(CFxOID::Full()));
  EXPECT_TRUE(CFxOID::IsValid(CFxOID::Null()));
  EXPECT_TRUE(CFxOID::IsValid(u"~ABC000001"));
  EXPECT_FALSE(CFxOID::IsValid(u"~abc000001"));
  EXPECT_FALSE(CFxOID::IsValid(u"~ABC00001"));
  EXPECT_FALSE(CFxOID::IsValid(u"~~BC000001"));

  EXPECT_TRUE(CFxOID::IsValid(u"ABCDEF0001", u"", u"01"));
  EXPECT_FALSE(CFxOID::IsValid(u"ABCDEF0001", u"", u"02"));
  // With an infix, the plain layout expects it in places seven and eight, just before the site;
  // the marker layout expects it directly after the marker.
  EXPECT_TRUE(CFxOID::IsValid(u"ABCDEFX901", u"X9", u"01"));
  EXPECT_TRUE(CFxOID::IsValid(u"~X90000001", u"X9", u"~~"));
  EXPECT_FALSE(CFxOID::IsValid(u"~X90000001", u"X9", u"##"));
  EXPECT_FALSE(CFxOID::IsValid(u"#X90000001", u"Y9", u"##"));

  EXPECT_TRUE(CFxOID::IsEmpty(u""));
  EXPECT_TRUE(CFxOID::IsEmpty(u"          "));
  EXPECT_TRUE(CFxOID::IsEmpty(u"0000000000"));
  // Nine characters only: the wrong length makes this empty despite its nonzero digits.
  EXPECT_TRUE(CFxOID::IsEmpty(u"100000001"));
  EXPECT_FALSE(CFxOID::IsEmpty(u"1000000001"));
  EXPECT_TRUE(CFxOID::IsEmptyOrFull(CFxOID::Full()));
  EXPECT_EQ(CFxOID::GetCorrectWhenEmpty(u"  "), u"0000000000");
  EXPECT_EQ(CFxOID::GetCorrectWhenEmpty(u"1000000001"), u"1000000001");

  EXPECT_TRUE(CFxOID::IsSystem(u"1234567001"));
  EXPECT_FALSE(CFxOID::IsSystem(u"~234567001"));
  EXPECT_FALSE(CFxOID::IsSystem(u"1234567101"));
  EXPECT_TRUE(CFxOID::IsZeroOrValidLength(u""));
  EXPECT_FALSE(CFxOID::IsZeroOrValidLength(u"1"));
  EXPECT_TRUE(CFxOID::IsValidLength(u"1234567890"));
}

// With site 01 the result can't be Null anyway, so the second loop, with site 00, is what really
// exercises that rule.
TEST(OIDRandom, IsNeverNullAndEndsWithTheSite) {
  std::set<vcl::String> seen;
  for (int i = 0; i < 200; ++i) {
    const vcl::String oid = CFxOID::CreateRandomOID(nullptr);
    // An assertion that stops the test, since the substr below relies on the full length.
    ASSERT_EQ(oid.size(), 10u);
    EXPECT_NE(oid, CFxOID::Null());
    EXPECT_EQ(oid.substr(8), u"01");
    EXPECT_TRUE(CFxOID::IsValid(oid));
    seen.insert(oid);
  }
  // Allows a few repeats among the 200 draws, as uniqueness is not promised.
  EXPECT_GT(seen.size(), 190u);
  // The tail before the site; only the remaining places are random. Null is never the result,
  // even when the only random place would complete it.
  for (int i = 0; i < 100; ++i) {
    // Seven tail characters and two of site leave one random place. If its 36 digits are equally
    // likely, 100 draws without the Null check would hit 0 about 94 times in 100 runs.
    const vcl::String oid = CFxOID::CreateRandomOIDInSite(u"00", u"0000000");
    EXPECT_EQ(oid.substr(1), u"000000000");
    EXPECT_NE(oid, CFxOID::Null());
  }
  // Five random places, then the three of the tail, then the site, which is why the tail starts at
  // index 5.
  EXPECT_EQ(CFxOID::CreateRandomOID(nullptr, u"XYZ").substr(5), u"XYZ01");
  // Nine tail characters plus two of site exceed the ten places, so this raises rather than
  // cutting the tail.
  EXPECT_THROW(CFxOID::CreateRandomOIDInSite(u"01", u"123456789"), EOID);
  // A tail that leaves no random place and makes Null with the site can give no OID: refused, not
  // drawn again for ever.
  EXPECT_EQ(CFxOID::CreateRandomOIDInSite(u"01", u"12345678"), u"1234567801");
  EXPECT_THROW(CFxOID::CreateRandomOIDInSite(u"00", u"00000000"), EOID);
}

}  // namespace
