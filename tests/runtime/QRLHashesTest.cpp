// Tests of the hash index and the hashed string list (QRLHashes).
#include "runtime/QRLHashes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace qrl {
namespace {

using vcl::Integer;
using vcl::String;

// FList starts out ignoring duplicates and case. The tests edit it and then look lines up by text,
// which shows whether the indexed positions still match the lines.
class HashedList : public ::testing::Test {
 protected:
  // Goes through Add, so a line equal to an earlier one would be refused; tests that need equal
  // lines use Insert, which does not check for duplicates.
  void Fill(std::initializer_list<const char16_t*> ALines) {
    for (const char16_t* s : ALines) FList.Add(s);
  }
  // Every line is found at its own place (the lines are distinct).
  void ExpectIndexed() {
    for (Integer i = 0; i < FList.Count(); ++i) EXPECT_EQ(FList.IndexOf(FList.Strings(i)), i) << "line " << i;
  }
  TQRLHashedStringList FList;
};

// Both edits shift later positions: a b c becomes b c, then x b c, so the entry of c goes from 2
// to 1 and back to 2.
TEST_F(HashedList, KeepsItsIndexThroughDeleteAndInsert) {
  Fill({u"a", u"b", u"c"});
  FList.Delete(0);
  EXPECT_EQ(FList.IndexOf(u"c"), 1);
  FList.Insert(0, u"x");
  EXPECT_EQ(FList.IndexOf(u"b"), 1);
  EXPECT_EQ(FList.IndexOf(u"c"), 2);
  EXPECT_EQ(FList.IndexOf(u"x"), 0);
  EXPECT_EQ(FList.IndexOf(u"a"), -1);
  ASSERT_NE(FList.Hash(), nullptr);
}

TEST_F(HashedList, RefusesDuplicatesByDuplicatesAndCase) {
  Fill({u"a"});
  EXPECT_EQ(FList.Add(u"A"), 0);  // dupIgnore, case-blind
  EXPECT_EQ(FList.Count(), 1);
  FList.SetDuplicates(vcl::dupError);
  EXPECT_THROW(FList.Add(u"A"), vcl::EStringListError);
  EXPECT_EQ(FList.Count(), 1);
  FList.SetDuplicates(vcl::dupAccept);
  EXPECT_EQ(FList.Add(u"A"), 1);

  TQRLHashedStringList cs;
  cs.Add(u"a");
  // The hash value depends on case folding, so entries hashed under one setting cannot serve
  // lookups under the other; each switch must lead to entries hashed anew.
  cs.SetCaseSensitive(true);
  EXPECT_EQ(cs.IndexOf(u"A"), -1);
  EXPECT_EQ(cs.IndexOf(u"a"), 0);
  cs.SetCaseSensitive(false);
  EXPECT_EQ(cs.IndexOf(u"A"), 0);
  EXPECT_EQ(cs.IndexOf(u"Á"), -1);  // accents still count
}

// The lines go alpha bravo charlie delta, then delta bravo charlie alpha, delta echo charlie
// alpha, and after Move echo charlie delta alpha. The count stays 4 until Clear, so only the
// lookups can reveal a stale entry.
TEST_F(HashedList, CustomSortExchangeAndPutKeepLookupsRight) {
  Fill({u"delta", u"alpha", u"charlie", u"bravo"});
  FList.CustomSort([](vcl::TStringList& AL, Integer AI, Integer AJ) {
    return vcl::CompareStr(AL.Strings(AI), AL.Strings(AJ));
  });
  EXPECT_EQ(FList.Strings(0), u"alpha");
  ExpectIndexed();
  FList.Exchange(0, 3);
  ExpectIndexed();
  FList.SetStrings(1, u"echo");
  EXPECT_EQ(FList.IndexOf(u"bravo"), -1);
  ExpectIndexed();
  FList.Move(0, 2);
  ExpectIndexed();
  FList.Clear();
  EXPECT_EQ(FList.IndexOf(u"echo"), -1);
  FList.Add(u"echo");
  EXPECT_EQ(FList.IndexOf(u"echo"), 0);
}

TEST_F(HashedList, ASortedListUsesItsOwnSearchAndDropsTheIndex) {
  Fill({u"b", u"a"});
  EXPECT_NE(FList.Hash(), nullptr);
  FList.SetSorted(true);
  EXPECT_EQ(FList.IndexOf(u"b"), 1);
  EXPECT_EQ(FList.Hash(), nullptr);
  FList.Add(u"c");
  // From here lookups need the index again, and it has to cover lines that came in while the list
  // was sorted, such as c. The lines end as a b c 0.
  FList.SetSorted(false);
  FList.Add(u"0");
  ExpectIndexed();
}

TEST_F(HashedList, EqualLinesInsertedInTheMiddleKeepOneEntryEach) {
  // Lines with equal texts share a bucket; moving the later entries must not take one twice.
  Fill({u"x"});
  FList.Insert(0, u"a");
  FList.Insert(0, u"a");
  FList.Insert(0, u"a");
  // The entries of a stand at 0, 1 and 2 before this and have to stand at 0, 2 and 3 after it, one
  // for each line.
  FList.Insert(1, u"b");  // a b a a x
  EXPECT_EQ(FList.IndexOf(u"x"), 4);
  EXPECT_EQ(FList.IndexOf(u"b"), 1);
  EXPECT_EQ(FList.Strings(FList.IndexOf(u"a")), u"a");
  for (Integer i = FList.Count() - 1; i >= 0; --i) FList.Delete(0);  // no index assertion on the way
  EXPECT_EQ(FList.IndexOf(u"a"), -1);
}

TEST_F(HashedList, EqualLinesAnswerWithTheOneIndexedLast) {
  Fill({u"k", u"z"});
  // Insert does not refuse the second k. Both lines hash alike and the entry added last wins: the
  // answer is 2, not the first match at 0. Code that needs the first of several equal lines cannot
  // rely on IndexOf.
  FList.Insert(2, u"k");
  EXPECT_EQ(FList.IndexOf(u"k"), 2);
}

TEST_F(HashedList, IndexErrorsComeBeforeAnyIndexChange) {
  Fill({u"a", u"b"});
  // With two lines the valid positions are 0 and 1, so 2 is just past the end. The range check has
  // to come first: an index adjusted for a change that then fails would no longer match the lines.
  EXPECT_THROW(FList.Delete(2), vcl::EStringListError);
  EXPECT_THROW(FList.Exchange(0, -1), vcl::EStringListError);
  EXPECT_THROW(FList.SetStrings(5, u"q"), vcl::EStringListError);
  ExpectIndexed();
}

TEST_F(HashedList, BucketsGrowOnInsertionOnly) {
  for (int i = 0; i < 150; ++i) FList.Add(vcl::IntToStr(i));
  ASSERT_NE(FList.Hash(), nullptr);
  // 150 lines give 151 buckets. Deleting down to 50 keeps that number, and the next Add settles on
  // 37. With 51 lines in 37 buckets some entries must share one, which ExpectIndexed then covers.
  EXPECT_EQ(FList.Hash()->BucketSize(), 151u);
  for (int i = 0; i < 100; ++i) FList.Delete(0);
  EXPECT_EQ(FList.Hash()->BucketSize(), 151u);
  FList.Add(u"new");
  EXPECT_EQ(FList.Hash()->BucketSize(), 37u);
  ExpectIndexed();
}

TEST_F(HashedList, AChangeHandlerMayLookLinesUp) {
  struct Looker {
    TQRLHashedStringList* l;
    std::vector<Integer> seen;
    void Changed(vcl::TObject*) { seen.push_back(l->IndexOf(u"m")); }
  } looker{&FList, {}};
  Fill({u"m", u"n"});
  FList.OnChanging = vcl::TNotifyEvent(&looker, &Looker::Changed);
  FList.Insert(0, u"l");
  FList.Delete(0);
  // OnChanging fires before the change, so the handler sees the old positions: m at 0 before l
  // goes in, and at 1 before l is deleted.
  EXPECT_EQ(looker.seen, (std::vector<Integer>{0, 1}));
  ExpectIndexed();
}

// The change handlers are told what the plain string list tells them: nothing for a change that
// changes nothing (clearing an empty list, sorting one line), once before and once after any other.
TEST(HashedListEvents, TellTheHandlersAsThePlainList) {
  struct TCounter {
    int Count = 0;
    void Changed(vcl::TObject*) { ++Count; }
  };
  static const struct {
    const char* name;
    std::initializer_list<const char16_t*> lines;
    void (*change)(vcl::TStringList&);
  } rows[] = {
      {"Clear of an empty list", {}, [](vcl::TStringList& AL) { AL.Clear(); }},
      {"Clear", {u"a"}, [](vcl::TStringList& AL) { AL.Clear(); }},
      {"Sort of one line", {u"a"}, [](vcl::TStringList& AL) { AL.Sort(); }},
      {"Sort", {u"b", u"a"}, [](vcl::TStringList& AL) { AL.Sort(); }},
      {"Add", {u"a"}, [](vcl::TStringList& AL) { AL.Add(u"b"); }},
      {"Delete", {u"a", u"b"}, [](vcl::TStringList& AL) { AL.Delete(0); }},
      {"Exchange", {u"a", u"b"}, [](vcl::TStringList& AL) { AL.Exchange(0, 1); }},
      {"Put", {u"a", u"b"}, [](vcl::TStringList& AL) { AL.SetStrings(1, u"c"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    vcl::TStringList plain;
    TQRLHashedStringList hashed;
    std::vector<int> told;
    for (vcl::TStringList* list : {&plain, static_cast<vcl::TStringList*>(&hashed)}) {
      for (const char16_t* s : row.lines) list->Add(s);
      list->IndexOf(u"a");  // the hashed list makes its index
      TCounter changing, changed;
      list->OnChanging = vcl::TNotifyEvent(&changing, &TCounter::Changed);
      list->OnChange = vcl::TNotifyEvent(&changed, &TCounter::Changed);
      row.change(*list);
      // The counters end with this pass of the loop while the lists live on, so no handler may
      // keep pointing at them.
      list->OnChanging = nullptr;
      list->OnChange = nullptr;
      // Packs both counts into one number: 11 is one call before and one after, 0 is none, and 10
      // would mean the call after is missing.
      told.push_back(changing.Count * 10 + changed.Count);
    }
    EXPECT_EQ(told[1], told[0]) << "tens: before the change, ones: after it";
  }
}

// Lines that a change handler adds or deletes while the list changes go through the kept index:
// they are found, refused as duplicates and deleted like any other.
TEST_F(HashedList, LinesAChangeHandlerAddsOrDeletesAreIndexed) {
  struct THandler {
    TQRLHashedStringList* List = nullptr;
    bool Delete = false;
    bool Done = false;
    void Changed(vcl::TObject*) {
      // The handler's own edit may fire the event again. Without Done, a nested call in the delete
      // case would look up a line already gone and pass -1 to Delete.
      if (Done) return;
      Done = true;
      if (Delete)
        List->Delete(List->IndexOf(u"h"));
      else
        List->Add(u"h");
    }
  };
  static const struct {
    const char* name;
    void (*change)(TQRLHashedStringList&);
  } rows[] = {
      {"Add", [](TQRLHashedStringList& AL) { AL.Add(u"n"); }},
      {"Insert", [](TQRLHashedStringList& AL) { AL.Insert(1, u"n"); }},
      {"Delete", [](TQRLHashedStringList& AL) { AL.Delete(0); }},
      {"Exchange", [](TQRLHashedStringList& AL) { AL.Exchange(0, 2); }},
      {"Put", [](TQRLHashedStringList& AL) { AL.SetStrings(1, u"n"); }},
      {"Move", [](TQRLHashedStringList& AL) { AL.Move(0, 2); }},
      {"CustomSort",
       [](TQRLHashedStringList& AL) {
         AL.CustomSort([](vcl::TStringList& AList, Integer AI, Integer AJ) {
           return -vcl::CompareStr(AList.Strings(AI), AList.Strings(AJ));
         });
       }},
      {"Clear", [](TQRLHashedStringList& AL) { AL.Clear(); }},
  };
  for (const bool deletes : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (deletes ? ", the handler deletes" : ", the handler adds"));
      if (deletes && std::string(row.name) == "Clear") continue;  // nothing left to delete
      TQRLHashedStringList list;
      for (const char16_t* s : {u"a", u"b", u"c", u"h"}) list.Add(s);
      if (!deletes) list.Delete(3);
      THandler handler{&list, deletes};
      list.OnChange = vcl::TNotifyEvent(&handler, &THandler::Changed);
      EXPECT_NO_THROW(row.change(list));
      list.OnChange = nullptr;
      EXPECT_TRUE(handler.Done);
      // Every line is found at its place; the handler's line is refused as a duplicate or, deleted,
      // is gone (a stale index answers wrongly or fails its own check).
      const auto check = [&] {
        for (Integer i = 0; i < list.Count(); ++i)
          EXPECT_EQ(list.IndexOf(list.Strings(i)), i) << "line " << i;
        const Integer h = list.IndexOf(u"h");
        const Integer count = list.Count();
        if (deletes) {
          EXPECT_EQ(h, -1);
          // A leftover entry for h would make this Add count as a duplicate and return an old
          // position instead of the end.
          EXPECT_EQ(list.Add(u"h"), count);
        } else if (h < 0) {
          ADD_FAILURE() << "the handler's line is not found";
        } else {
          EXPECT_EQ(list.Strings(h), u"h");
          EXPECT_EQ(list.Add(u"H"), h) << "refused as a duplicate";
          EXPECT_EQ(list.Count(), count);
          list.Delete(h);
          EXPECT_EQ(list.IndexOf(u"h"), -1);
        }
      };
      EXPECT_NO_THROW(check());
    }
  }
}

// A handler told before a change that changes its own list is refused; the change it was told of
// does not happen, and the kept index agrees with the lines.
TEST_F(HashedList, AHandlerToldBeforeAChangeCannotChangeItsOwnList) {
  struct THandler {
    TQRLHashedStringList* List = nullptr;
    void (*Act)(TQRLHashedStringList&) = nullptr;
    // Nothing here stops repetition: the nested change has to be refused before it tells the
    // handlers, or Changing would call itself without end. The exception passes through the
    // handler and ends the outer change as well.
    void Changing(vcl::TObject*) { Act(*List); }
  };
  // Several rows use position 3, the last line, which would be out of range had the handler's
  // deletion gone through first.
  static const struct {
    const char* name;
    void (*change)(TQRLHashedStringList&);
  } changes[] = {
      {"Add", [](TQRLHashedStringList& AL) { AL.Add(u"n"); }},
      {"Insert", [](TQRLHashedStringList& AL) { AL.Insert(1, u"n"); }},
      {"Delete", [](TQRLHashedStringList& AL) { AL.Delete(3); }},
      {"Exchange", [](TQRLHashedStringList& AL) { AL.Exchange(0, 3); }},
      {"Put", [](TQRLHashedStringList& AL) { AL.SetStrings(3, u"n"); }},
      {"Sort", [](TQRLHashedStringList& AL) { AL.Sort(); }},
      {"Clear", [](TQRLHashedStringList& AL) { AL.Clear(); }},
  };
  static const struct {
    const char* name;
    void (*act)(TQRLHashedStringList&);
  } handlers[] = {
      {"clears", [](TQRLHashedStringList& AL) { AL.Clear(); }},
      {"deletes", [](TQRLHashedStringList& AL) { AL.Delete(0); }},
      {"adds", [](TQRLHashedStringList& AL) { AL.Add(u"b"); }},
  };
  for (const auto& change : changes) {
    for (const auto& handler : handlers) {
      SCOPED_TRACE(std::string(change.name) + ", the handler " + handler.name);
      TQRLHashedStringList list;
      for (const char16_t* s : {u"h", u"c", u"a", u"k"}) list.Add(s);
      const std::vector<vcl::String> before = list.ToStringArray();
      THandler told{&list, handler.act};
      list.OnChanging = vcl::TNotifyEvent(&told, &THandler::Changing);
      EXPECT_THROW(change.change(list), vcl::EStringListError);
      list.OnChanging = nullptr;
      EXPECT_EQ(list.ToStringArray(), before);
      for (Integer i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IndexOf(list.Strings(i)), i) << "line " << i;
      EXPECT_EQ(list.IndexOf(u"n"), -1);
    }
  }
}

TEST_F(HashedList, RandomEditsAgreeWithTheLines) {
  std::mt19937 rng(7);
  int next = 0;
  // The counter makes each text new, so Add never refuses one and the lines stay distinct, as
  // ExpectIndexed requires.
  auto fresh = [&] { return vcl::String(u"s").append(vcl::IntToStr(next++)); };
  for (int step = 0; step < 3000; ++step) {
    const Integer n = FList.Count();
    switch (rng() % 6) {
      case 0:
      case 1:
        FList.Add(fresh());
        break;
      case 2:
        // n + 1 allows insertion after the last line and keeps the divisor above zero for an empty
        // list; the cases that need an existing line test n for the same reason.
        FList.Insert(static_cast<Integer>(rng() % (n + 1)), fresh());
        break;
      case 3:
        if (n) FList.Delete(static_cast<Integer>(rng() % n));
        break;
      case 4:
        if (n) FList.Exchange(static_cast<Integer>(rng() % n), static_cast<Integer>(rng() % n));
        break;
      case 5:
        if (n) FList.SetStrings(static_cast<Integer>(rng() % n), fresh());
        break;
    }
    if (step % 97 == 0) ExpectIndexed();
  }
  ExpectIndexed();
  EXPECT_EQ(FList.IndexOf(u"missing"), -1);
}

TEST(QvSLHashTest, HashRotatesAndFoldsCase) {
  EXPECT_EQ(TQvSLHash::HashOf(u"", false), 0u);
  EXPECT_EQ(TQvSLHash::HashOf(u"A", true), 0x41u);
  EXPECT_EQ(TQvSLHash::HashOf(u"AB", true), (0x41u << 2) ^ 0x42u);
  // With false the lower-case text is folded to upper case before hashing, accented letters
  // included, so it meets the value of the upper-case text taken as it stands.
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
  // The constructor already indexes the lines present. The hash goes back to the list later, so
  // the list is declared first and thus destroyed last.
  TQvSLHash hash(&lines, 3);
  EXPECT_EQ(hash.IndexOf(u"b"), 1);
  EXPECT_THROW(hash.Modify(2, 0), vcl::EAssertionFailed);
  // Takes out the entry only; lines still holds b at 1, which is why the resize below finds it
  // again.
  hash.Remove(1);
  EXPECT_EQ(hash.IndexOf(u"b"), -1);
  hash.Remove(1);  // no entry: nothing
  EXPECT_THROW(hash.Exchange(0, 1), vcl::EAssertionFailed);
  hash.SetBucketSize(11);
  EXPECT_EQ(hash.IndexOf(u"b"), 1);  // a resize rebuilds from the lines
}

}  // namespace
}  // namespace qrl
