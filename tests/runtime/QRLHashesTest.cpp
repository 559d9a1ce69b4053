// Tests of the hash index and the hashed string list (QRLHashes).
#include "runtime/QRLHashes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace qrl {
namespace {

using vcl::Integer;
using vcl::String;

class HashedList : public ::testing::Test {
 protected:
  void Fill(std::initializer_list<const char16_t*> lines) {
    for (const char16_t* s : lines) list.Add(s);
  }
  // Every line is found at its own place (the lines are distinct).
  void ExpectIndexed() {
    for (Integer i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IndexOf(list.Strings(i)), i) << "line " << i;
  }
  TQRLHashedStringList list;
};

TEST_F(HashedList, KeepsItsIndexThroughDeleteAndInsert) {
  Fill({u"a", u"b", u"c"});
  list.Delete(0);
  EXPECT_EQ(list.IndexOf(u"c"), 1);
  list.Insert(0, u"x");
  EXPECT_EQ(list.IndexOf(u"b"), 1);
  EXPECT_EQ(list.IndexOf(u"c"), 2);
  EXPECT_EQ(list.IndexOf(u"x"), 0);
  EXPECT_EQ(list.IndexOf(u"a"), -1);
  ASSERT_NE(list.Hash(), nullptr);
}

TEST_F(HashedList, RefusesDuplicatesByDuplicatesAndCase) {
  Fill({u"a"});
  EXPECT_EQ(list.Add(u"A"), 0);  // dupIgnore, case-blind
  EXPECT_EQ(list.Count(), 1);
  list.SetDuplicates(vcl::dupError);
  EXPECT_THROW(list.Add(u"A"), vcl::EStringListError);
  EXPECT_EQ(list.Count(), 1);
  list.SetDuplicates(vcl::dupAccept);
  EXPECT_EQ(list.Add(u"A"), 1);

  TQRLHashedStringList cs;
  cs.Add(u"a");
  cs.SetCaseSensitive(true);
  EXPECT_EQ(cs.IndexOf(u"A"), -1);
  EXPECT_EQ(cs.IndexOf(u"a"), 0);
  cs.SetCaseSensitive(false);
  EXPECT_EQ(cs.IndexOf(u"A"), 0);
  EXPECT_EQ(cs.IndexOf(u"Á"), -1);  // accents still count
}

TEST_F(HashedList, CustomSortExchangeAndPutKeepLookupsRight) {
  Fill({u"delta", u"alpha", u"charlie", u"bravo"});
  list.CustomSort([](vcl::TStringList& l, Integer i, Integer j) {
    return vcl::CompareStr(l.Strings(i), l.Strings(j));
  });
  EXPECT_EQ(list.Strings(0), u"alpha");
  ExpectIndexed();
  list.Exchange(0, 3);
  ExpectIndexed();
  list.SetStrings(1, u"echo");
  EXPECT_EQ(list.IndexOf(u"bravo"), -1);
  ExpectIndexed();
  list.Move(0, 2);
  ExpectIndexed();
  list.Clear();
  EXPECT_EQ(list.IndexOf(u"echo"), -1);
  list.Add(u"echo");
  EXPECT_EQ(list.IndexOf(u"echo"), 0);
}

TEST_F(HashedList, ASortedListUsesItsOwnSearchAndDropsTheIndex) {
  Fill({u"b", u"a"});
  EXPECT_NE(list.Hash(), nullptr);
  list.SetSorted(true);
  EXPECT_EQ(list.IndexOf(u"b"), 1);
  EXPECT_EQ(list.Hash(), nullptr);
  list.Add(u"c");
  list.SetSorted(false);
  list.Add(u"0");
  ExpectIndexed();
}

TEST_F(HashedList, EqualLinesInsertedInTheMiddleKeepOneEntryEach) {
  // Lines with equal texts share a bucket; moving the later entries must not take one twice.
  Fill({u"x"});
  list.Insert(0, u"a");
  list.Insert(0, u"a");
  list.Insert(0, u"a");
  list.Insert(1, u"b");  // a b a a x
  EXPECT_EQ(list.IndexOf(u"x"), 4);
  EXPECT_EQ(list.IndexOf(u"b"), 1);
  EXPECT_EQ(list.Strings(list.IndexOf(u"a")), u"a");
  for (Integer i = list.Count() - 1; i >= 0; --i) list.Delete(0);  // no index assertion on the way
  EXPECT_EQ(list.IndexOf(u"a"), -1);
}

TEST_F(HashedList, EqualLinesAnswerWithTheOneIndexedLast) {
  Fill({u"k", u"z"});
  list.Insert(2, u"k");
  EXPECT_EQ(list.IndexOf(u"k"), 2);
}

TEST_F(HashedList, IndexErrorsComeBeforeAnyIndexChange) {
  Fill({u"a", u"b"});
  EXPECT_THROW(list.Delete(2), vcl::EStringListError);
  EXPECT_THROW(list.Exchange(0, -1), vcl::EStringListError);
  EXPECT_THROW(list.SetStrings(5, u"q"), vcl::EStringListError);
  ExpectIndexed();
}

TEST_F(HashedList, BucketsGrowOnInsertionOnly) {
  for (int i = 0; i < 150; ++i) list.Add(vcl::IntToStr(i));
  ASSERT_NE(list.Hash(), nullptr);
  EXPECT_EQ(list.Hash()->BucketSize(), 151u);
  for (int i = 0; i < 100; ++i) list.Delete(0);
  EXPECT_EQ(list.Hash()->BucketSize(), 151u);
  list.Add(u"new");
  EXPECT_EQ(list.Hash()->BucketSize(), 37u);
  ExpectIndexed();
}

TEST_F(HashedList, AChangeHandlerMayLookLinesUp) {
  struct Looker {
    TQRLHashedStringList* l;
    std::vector<Integer> seen;
    void Changed(vcl::TObject*) { seen.push_back(l->IndexOf(u"m")); }
  } looker{&list, {}};
  Fill({u"m", u"n"});
  list.OnChanging = vcl::TNotifyEvent(&looker, &Looker::Changed);
  list.Insert(0, u"l");
  list.Delete(0);
  EXPECT_EQ(looker.seen, (std::vector<Integer>{0, 1}));
  ExpectIndexed();
}

TEST_F(HashedList, RandomEditsAgreeWithTheLines) {
  std::mt19937 rng(7);
  int next = 0;
  auto fresh = [&] { return vcl::String(u"s").append(vcl::IntToStr(next++)); };
  for (int step = 0; step < 3000; ++step) {
    const Integer n = list.Count();
    switch (rng() % 6) {
      case 0:
      case 1:
        list.Add(fresh());
        break;
      case 2:
        list.Insert(static_cast<Integer>(rng() % (n + 1)), fresh());
        break;
      case 3:
        if (n) list.Delete(static_cast<Integer>(rng() % n));
        break;
      case 4:
        if (n) list.Exchange(static_cast<Integer>(rng() % n), static_cast<Integer>(rng() % n));
        break;
      case 5:
        if (n) list.SetStrings(static_cast<Integer>(rng() % n), fresh());
        break;
    }
    if (step % 97 == 0) ExpectIndexed();
  }
  ExpectIndexed();
  EXPECT_EQ(list.IndexOf(u"missing"), -1);
}

TEST(QvSLHashTest, HashRotatesAndFoldsCase) {
  EXPECT_EQ(TQvSLHash::HashOf(u"", false), 0u);
  EXPECT_EQ(TQvSLHash::HashOf(u"A", true), 0x41u);
  EXPECT_EQ(TQvSLHash::HashOf(u"AB", true), (0x41u << 2) ^ 0x42u);
  EXPECT_EQ(TQvSLHash::HashOf(u"čab", false), TQvSLHash::HashOf(u"ČAB", true));
  // Bits leaving the top come back at the bottom.
  String s(17, u'\xFFFF');
  uint32_t h = 0;
  for (char16_t c : s) h = ((h << 2) | (h >> 30)) ^ c;
  EXPECT_EQ(TQvSLHash::HashOf(s, true), h);
}

TEST(QvSLHashTest, ModifyAndExchangeAssertOnMissingEntries) {
  vcl::TStringList lines;
  lines.Add(u"a");
  lines.Add(u"b");
  TQvSLHash hash(&lines, 3);
  EXPECT_EQ(hash.IndexOf(u"b"), 1);
  EXPECT_THROW(hash.Modify(2, 0), vcl::EAssertionFailed);
  hash.Remove(1);
  EXPECT_EQ(hash.IndexOf(u"b"), -1);
  hash.Remove(1);  // no entry: nothing
  EXPECT_THROW(hash.Exchange(0, 1), vcl::EAssertionFailed);
  hash.SetBucketSize(11);
  EXPECT_EQ(hash.IndexOf(u"b"), 1);  // a resize rebuilds from the lines
}

}  // namespace
}  // namespace qrl
