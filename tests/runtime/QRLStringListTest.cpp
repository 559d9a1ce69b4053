// Tests of the platform's string list (QRLStringList).
#include "runtime/QRLStringList.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace qrl {
namespace {

using vcl::Integer;

// Orders by length, then ordinally.
class ByLength : public vcl::TInterfacedObject, public IComparerString {
  VCL_INTERFACES(vcl::TInterfacedObject, IComparerString)
 public:
  // Length decides first: "zz" against "ccc" gives -1 whatever the letters are. CompareStr sees
  // only texts of equal length, such as "bb" and "zz".
  Integer Compare(vcl::StringView AA, vcl::StringView AB) override {
    if (AA.size() != AB.size()) return AA.size() < AB.size() ? -1 : 1;
    return vcl::CompareStr(AA, AB);
  }
};

TEST(QRLStringListTest, FindComparerSearchesInTheComparersOrder) {
  auto cmp = vcl::New<ByLength>();
  struct Row {
    vcl::TDuplicates dup;
    const char16_t* key;
    bool found;
    Integer index;
  } rows[] = {
      {vcl::dupIgnore, u"bb", true, 1},   // some equal line
      {vcl::dupAccept, u"bb", true, 1},   // the first of the equal lines
      {vcl::dupIgnore, u"zz", false, 4},
      {vcl::dupIgnore, u"", false, 0},
      {vcl::dupIgnore, u"zzzzz", false, 5},
  };
  for (const Row& r : rows) {
    TQRLStringList list;
    // The lines go in already sorted as ByLength sorts them. "zz" therefore belongs after the
    // three "bb" and before "ccc", at index 4, and "zzzzz" at 5, the line count.
    for (const char16_t* s : {u"a", u"bb", u"bb", u"bb", u"ccc"}) list.Add(s);
    list.SetDuplicates(r.dup);
    Integer i = -1;
    EXPECT_EQ(list.FindComparer(r.key, i, cmp.get()), r.found) << ::testing::PrintToString(vcl::String(r.key));
    // Under dupIgnore a hit may be any of the indexes 1 to 3, so the line found is compared and
    // the row's index is not used.
    if (r.dup == vcl::dupIgnore && r.found) {
      EXPECT_EQ(list.Strings(i), r.key);
    } else {
      EXPECT_EQ(i, r.index);
    }
  }
  TQRLStringList empty;
  Integer i = -1;
  EXPECT_FALSE(empty.FindComparer(u"a", i, cmp.get()));
  // A failed search still sets the index, here to the place where the key would be inserted.
  EXPECT_EQ(i, 0);
  EXPECT_THROW(empty.FindComparer(u"a", i, nullptr), vcl::EAssertionFailed);
}

TEST(QRLStringListTest, ErrorsNameThePlatformsClass) {
  TQRLStringList list;
  try {
    list.Delete(0);
    FAIL();
  } catch (const vcl::EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (0).  TQRLStringList object range is 0..-1");
  }
}

}  // namespace
}  // namespace qrl
