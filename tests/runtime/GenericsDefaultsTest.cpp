/*
 * Pins down the default comparison, equality and hashing that collections use for their keys and
 * items, along with the type names used in messages. Strings compare by code unit, GUIDs by their
 * bytes, interfaces and instances by identity. The tests hold equality and hash together: values
 * that compare equal must also hash alike, or a hashed lookup would miss them.
 */
#include "runtime/GenericsDefaults.h"

#include <gtest/gtest.h>

#include <set>

using namespace qrl;
using vcl::String;

namespace {

struct TObj : vcl::TObject {
  VCL_CLASS(TObj, vcl::TObject)
};

TEST(GenericsDefaults, StringsCompareOrdinallyAndCaseSensitively) {
  EXPECT_LT(DefaultCompare<String>(u"B", u"a"), 0);  // 'B' (66) before 'a' (97)
  EXPECT_GT(DefaultCompare<String>(u"ab", u"a"), 0);
  EXPECT_EQ(DefaultCompare<String>(u"č", u"č"), 0);
  EXPECT_LT(DefaultCompare<String>(u"z", u"č"), 0);  // by code unit, not by locale
  EXPECT_FALSE(DefaultEquals<String>(u"a", u"A"));
}

TEST(GenericsDefaults, GuidsOrderByTheirBytes) {
  const vcl::TGUID one = vcl::GuidOf("{00000001-0000-0000-0000-000000000000}");
  const vcl::TGUID big = vcl::GuidOf("{00000100-0000-0000-0000-000000000000}");
  // The first field is stored low byte first, so 00000100 begins with the bytes 00 01 and 00000001
  // with 01 00. The numerically larger GUID therefore sorts first.
  EXPECT_LT(DefaultCompare(big, one), 0);
  EXPECT_TRUE(DefaultEquals(one, one));
}

TEST(GenericsDefaults, InterfacesAndInstancesCompareByIdentity) {
  auto a = vcl::New<vcl::TInterfacedObject>();
  auto b = vcl::New<vcl::TInterfacedObject>();
  vcl::IPtr<vcl::IInterface> ia(a.get()), ia2(a.get()), ib(b.get());
  EXPECT_TRUE(DefaultEquals(ia, ia2));
  EXPECT_FALSE(DefaultEquals(ia, ib));
  EXPECT_EQ(DefaultHash(ia), DefaultHash(ia2));
  TObj x, y;
  EXPECT_NE(DefaultCompare<TObj*>(&x, &y), 0);
}

struct IFace1 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9D3F6B28-0E4A-4C71-B852-6A1E7D0C4F93}");
};
struct IFace2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2B8E0C94-D7A1-4F35-8E62-C5F19A3B7D06}");
};
// Inherits IInterface twice, once through each interface, so one object contains two IInterface
// parts at different addresses.
class TTwoFaced : public vcl::TInterfacedObject, public IFace1, public IFace2 {
  VCL_CLASS(TTwoFaced, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IFace1, IFace2)
};

TEST(GenericsDefaults, AnObjectIsOneIInterfaceWhicheverInterfaceItCameThrough) {
  auto obj = vcl::New<TTwoFaced>();
  const vcl::IPtr<vcl::IInterface> via1{vcl::IPtr<IFace1>{obj}}, via2{vcl::IPtr<IFace2>{obj}};
  // Confirms that the two pointers really differ; otherwise the checks below would hold trivially
  // and show nothing about identity.
  ASSERT_NE(via1.get(), via2.get());
  EXPECT_TRUE(DefaultEquals(via1, via2));
  EXPECT_EQ(DefaultCompare(via1, via2), 0);
  EXPECT_EQ(DefaultHash(via1), DefaultHash(via2));
  EXPECT_FALSE(DefaultEquals(via1, vcl::IPtr<vcl::IInterface>(vcl::New<TTwoFaced>())));
  // A null reference is a valid operand and differs from any object.
  EXPECT_FALSE(DefaultEquals(via1, vcl::IPtr<vcl::IInterface>()));
}

TEST(GenericsDefaults, EqualValuesHashAlikeAndHashesSpread) {
  String a(u"some longer text that spans blocks");
  // A separate copy of the text, so equal hashes must come from the characters and not from the
  // buffer's address.
  String b(a.begin(), a.end());
  EXPECT_EQ(DefaultHash(a), DefaultHash(b));
  // The two zeros compare equal but have different bit patterns, so hashing the raw bytes would
  // break lookups.
  EXPECT_EQ(DefaultHash(0.0), DefaultHash(-0.0));
  // Short keys differing in one character, and the lengths 0..40, all hash differently.
  std::set<uint64_t> seen;
  // These 1000 keys and the 41 lengths below make the 1041 distinct hashes expected. The length is
  // doubled there because a character takes two bytes.
  for (int i = 0; i < 1000; ++i) seen.insert(DefaultHash(String(u"key") + static_cast<char16_t>(u'0' + i)));
  for (int n = 0; n <= 40; ++n) seen.insert(QvHashBytes(String(static_cast<size_t>(n), u'x').data(), n * 2));
  EXPECT_EQ(seen.size(), 1041u);
  // The low bits, which pick the slot, are spread too.
  std::set<uint64_t> low;
  // The mask keeps 10 bits, that is 1024 slots. Some of the 256 integers may share a slot, hence a
  // lower bound rather than an exact count.
  for (int i = 0; i < 256; ++i) low.insert(DefaultHash(i) & 1023);
  EXPECT_GT(low.size(), 200u);
}

TEST(GenericsDefaults, ComparersFromDefaultsAndFunctions) {
  auto c = TComparer<int>::Default();
  EXPECT_LT(c->Compare(1, 2), 0);
  // The operands are swapped to reverse the order: comparing 1 with 2 gives 2 - 1 = 1, so 1 sorts
  // after 2.
  auto desc = TComparer<int>::Construct([](const int& AA, const int& AB) { return AB - AA; });
  EXPECT_GT(desc->Compare(1, 2), 0);
  auto eq = TEqualityComparer<String>::Default();
  EXPECT_TRUE(eq->Equals(u"x", u"x"));
  EXPECT_EQ(eq->GetHashCode(u"x"), eq->GetHashCode(String(u"x")));
}

TEST(GenericsDefaults, TypeInfoNames) {
  EXPECT_EQ(TypeInfoName<vcl::TGUID>(), u"TGUID");
  EXPECT_EQ(TypeInfoName<int>(), u"Integer");
  EXPECT_EQ(TypeInfoName<String>(), u"string");
  // A class pointer is named after its class, without the asterisk.
  EXPECT_EQ(TypeInfoName<TObj*>(), u"TObj");
  EXPECT_EQ((TypeInfoName<TPair<String, int>>()), u"TPair<string, int>");
}

}  // namespace
