// Key indexes: bulk build and sorted insertion, searches and walks, deleting and changing keys,
// and the unique index that never holds a key twice.
#include "business/KeyIndexes.h"

#include <gtest/gtest.h>

#include "base/Utf.h"

#include <utility>
#include <vector>

namespace {

using business::TQvIndex;
using Entries = std::vector<std::pair<vcl::String, int64_t>>;

/// Builds AIndex from AEntries in one build.
void Build(TQvIndex& AIndex, const Entries& AEntries) {
  AIndex.BeginBuild();
  for (const auto& [key, ref] : AEntries) AIndex.AddKey(key, ref);
  AIndex.EndBuild();
}

/// Every entry from the first on.
Entries Walk(TQvIndex& AIndex) {
  Entries r;
  vcl::String key;
  int64_t ref;
  for (bool ok = AIndex.FirstKey(key, ref); ok; ok = AIndex.NextKey(key, ref)) r.emplace_back(key, ref);
  return r;
}

TEST(KeyIndexes, ABuildSortsByKeyThenByReference) {
  TQvIndex index(false);
  Build(index, {{u"B", 7}, {u"A", 3}, {u"B", 2}});
  EXPECT_EQ(Walk(index), (Entries{{u"A", 3}, {u"B", 2}, {u"B", 7}}));
  vcl::String key = u"x";
  int64_t ref = 0;
  EXPECT_FALSE(index.NextKey(key, ref));  // stays on the last entry
  EXPECT_EQ(key, u"");
  EXPECT_EQ(ref, -1);
  ASSERT_TRUE(index.PrevKey(key, ref));
  EXPECT_EQ(key, u"B");
  EXPECT_EQ(ref, 2);
}

// A close without an open build is refused and leaves the index as it was: the next build ends.
TEST(KeyIndexes, AnEndWithoutABuildIsRefusedAndTheNextBuildStillEnds) {
  TQvIndex index(false);
  EXPECT_THROW(index.EndBuild(), vcl::EAssertionFailed);
  Build(index, {{u"B", 1}, {u"A", 2}});
  EXPECT_TRUE(index.Builded());
  EXPECT_EQ(Walk(index), (Entries{{u"A", 2}, {u"B", 1}}));
}

TEST(KeyIndexes, NumericKeysOrderByValueAndIgnoreThePrefixFlag) {
  TQvIndex index(false);
  index.SetKeyDataType(business::ktInteger);
  Build(index, {{u"10", 1}, {u"2", 2}, {u"1", 3}});
  EXPECT_EQ(Walk(index), (Entries{{u"1", 3}, {u"2", 2}, {u"10", 1}}));
  vcl::String found;
  int64_t ref;
  EXPECT_TRUE(index.SeekKeyEx(u"1", found, ref, qrl::sfPartial));
  EXPECT_EQ(found, u"1");  // not "10": exact for numbers
  EXPECT_FALSE(index.SeekKeyEx(u"3", found, ref, qrl::sfPartial));
  EXPECT_EQ(ref, -1);
}

// Number and date keys compare by value both in the bulk sort and against a key searched, inserted,
// deleted or changed after the build; a text that is no number sorts last.
TEST(KeyIndexes, FloatKeysCompareByValueInEveryOperation) {
  TQvIndex index(false);
  index.SetKeyDataType(business::ktFloat);
  Build(index, {{u"abc", 1}, {u"1,5", 2}, {u"-2", 3}, {u"10", 4}});
  EXPECT_EQ(Walk(index), (Entries{{u"-2", 3}, {u"1,5", 2}, {u"10", 4}, {u"abc", 1}}));
  int64_t ref = 0;
  EXPECT_TRUE(index.SeekKey(u"1,50", ref));  // the same value written otherwise
  EXPECT_EQ(ref, 2);
  index.AddKey(u"2", 5);
  index.AddKey(u"1,500", 1);  // equal to "1,5": placed by reference among the equal keys
  EXPECT_EQ(Walk(index), (Entries{{u"-2", 3}, {u"1,500", 1}, {u"1,5", 2}, {u"2", 5}, {u"10", 4}, {u"abc", 1}}));
  EXPECT_TRUE(index.DeleteKey(u"1,50", 2));
  EXPECT_TRUE(index.ChangeKey(u"10", 4, u"-10"));
  EXPECT_EQ(Walk(index), (Entries{{u"-10", 4}, {u"-2", 3}, {u"1,500", 1}, {u"2", 5}, {u"abc", 1}}));
  vcl::String found;
  EXPECT_TRUE(index.SeekKeyEx(u"1,7", found, ref, qrl::sfApprox));
  EXPECT_EQ(found, u"2");
}

// The values a number or date key is sorted and searched by are taken from its text once; the order
// they give must be the order of KeyCompare on the texts, for well-formed keys and for texts that
// are no number (those count as the largest value, equal to each other), whether the index was
// built in one go or grew key by key, and every key must be found again.
TEST(KeyIndexes, NumberAndDateKeysKeepKeyCompareOrderForMixedAndBadTexts) {
  struct TRow {
    const char* Name;
    business::TQvKeyDataType Type;
    std::vector<vcl::String> Keys;
  };
  const TRow rows[] = {
      {"integer", business::ktInteger,
       {u"10", u"abc", u"-3", u"", u"2147483647", u"9", u"1,5", u"-2147483648", u"99999999999", u"0", u" 7", u"007",
        u"-0", u"abc", u"10"}},
      {"float", business::ktFloat,
       {u"1,5", u"x", u"-2", u"", u"1,50", u"1e400", u"-1e400", u"NaN", u"1E3", u"999,999", u"0,0001", u"-0",
        u"1,7976931348623157e308", u"x", u"3"}},
      {"date", business::ktDateTime,
       {u"45000,5", u"45000", u"", u"13.12.2026", u"-1", u"45000,25", u"0", u"abc", u"45000,5", u"2958465"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TQvIndex built(false), grown(false);
    built.SetKeyDataType(row.Type);
    grown.SetKeyDataType(row.Type);
    Entries entries;
    for (size_t i = 0; i < row.Keys.size(); ++i) entries.emplace_back(row.Keys[i], static_cast<int64_t>(i));
    Build(built, entries);
    grown.BeginBuild();
    grown.EndBuild();
    for (const auto& [key, ref] : entries) grown.AddKey(key, ref);
    const Entries walk = Walk(built);
    EXPECT_EQ(Walk(grown), walk);
    ASSERT_EQ(walk.size(), entries.size());
    for (size_t i = 1; i < walk.size(); ++i) {
      const vcl::Integer c = built.KeyCompare(walk[i - 1].first, walk[i].first);
      EXPECT_TRUE(c < 0 || (c == 0 && walk[i - 1].second < walk[i].second))
          << vcl::StringToUtf8(walk[i - 1].first) << " before " << vcl::StringToUtf8(walk[i].first);
    }
    for (const auto& [key, ref] : entries) {
      int64_t found = -1;
      ASSERT_TRUE(built.SeekKey(key, found)) << vcl::StringToUtf8(key);
      vcl::String foundKey;
      int64_t foundRef = -1;
      built.SeekKeyEx(key, foundKey, foundRef, 0);
      EXPECT_EQ(built.KeyCompare(foundKey, key), 0) << vcl::StringToUtf8(key);
      EXPECT_TRUE(built.DeleteKey(key, ref)) << vcl::StringToUtf8(key);
      built.AddKey(key, ref);
    }
    EXPECT_EQ(Walk(built), walk);
  }
}

TEST(KeyIndexes, SearchesAnswerTheFirstOfEqualKeysAndSetThePosition) {
  struct TRow {
    const char* Name;
    vcl::String Key;
    qrl::TQvSeekFlags Flags;
    bool Found;
    vcl::String FoundKey;
    int64_t Ref;
  } rows[] = {{"exact", u"B", 0, true, u"B", 2},
              {"miss", u"C", 0, false, u"", -1},
              {"prefix", u"b", qrl::sfPartial, true, u"B", 2},
              {"prefix of longer", u"Ca", qrl::sfPartial, true, u"Car", 9},
              {"nearest", u"BB", qrl::sfApprox, true, u"Car", 9},
              {"nearest past the end", u"Z", qrl::sfApprox, false, u"", -1}};
  TQvIndex index(false);
  Build(index, {{u"B", 7}, {u"A", 3}, {u"B", 2}, {u"Car", 9}});
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    vcl::String found = u"?";
    int64_t ref = 0;
    EXPECT_EQ(index.SeekKeyEx(row.Key, found, ref, row.Flags), row.Found);
    EXPECT_EQ(found, row.FoundKey);
    EXPECT_EQ(ref, row.Ref);
  }
  int64_t ref = 0;
  ASSERT_TRUE(index.SeekKey(u"B", ref));
  EXPECT_EQ(ref, 2);
  EXPECT_EQ(index.Position(), 1);
}

TEST(KeyIndexes, SeekNextKeyWalksEqualKeysAndStopsAtTheFirstOther) {
  TQvIndex index(false);
  Build(index, {{u"B", 7}, {u"A", 3}, {u"B", 2}, {u"BC", 4}, {u"C", 1}});
  int64_t ref;
  ASSERT_TRUE(index.SeekKey(u"B", ref));
  vcl::String found;
  std::vector<int64_t> refs{ref};
  while (index.SeekNextKey(u"B", found, ref, qrl::sfPartial)) refs.push_back(ref);
  EXPECT_EQ(refs, (std::vector<int64_t>{2, 7, 4}));
  EXPECT_EQ(found, u"");
  EXPECT_EQ(ref, -1);
}

TEST(KeyIndexes, AdditionsAfterTheBuildKeepTheOrder) {
  TQvIndex index(false);
  Build(index, {{u"B", 1}, {u"D", 2}});
  index.AddKey(u"C", 5);
  index.AddKey(u"A", 6);
  index.AddKey(u"B", 0);
  EXPECT_EQ(Walk(index), (Entries{{u"A", 6}, {u"B", 0}, {u"B", 1}, {u"C", 5}, {u"D", 2}}));
}

TEST(KeyIndexes, DeleteAndChangeTouchOnlyTheEntryWithItsReference) {
  TQvIndex index(false);
  Build(index, {{u"B", 7}, {u"A", 3}, {u"B", 2}});
  EXPECT_FALSE(index.DeleteKey(u"B", 9));
  EXPECT_TRUE(index.DeleteKey(u"B", 7));
  EXPECT_FALSE(index.ChangeKey(u"A", 9, u"C"));
  EXPECT_TRUE(index.ChangeKey(u"A", 3, u"C"));
  EXPECT_EQ(Walk(index), (Entries{{u"B", 2}, {u"C", 3}}));
}

// The build of a unique index accepts every key while it runs; a key met twice would leave the
// index holding it twice under a rule that says once, and later deletions and changes would then
// hit another reference's entry. The build is refused instead.
TEST(KeyIndexes, AUniqueIndexRefusesABuildThatMetAKeyTwice) {
  TQvIndex index(false);
  index.SetAllowDuplicates(false);
  EXPECT_THROW(Build(index, {{u"A", 1}, {u"b", 2}, {u"B", 3}}), vcl::EStringListError);
  EXPECT_FALSE(index.Builded());
  EXPECT_EQ(index.Count(), 0);
  EXPECT_FALSE(index.GetAllowDuplicates());
  Build(index, {{u"A", 1}, {u"B", 3}});  // a later build starts afresh
  EXPECT_EQ(Walk(index), (Entries{{u"A", 1}, {u"B", 3}}));
}

TEST(KeyIndexes, AUniqueIndexNeverLosesAnEntryToAnotherReference) {
  TQvIndex index(false);
  index.SetAllowDuplicates(false);
  Build(index, {{u"A", 1}, {u"B", 2}});
  EXPECT_THROW(index.AddKey(u"A", 5), vcl::EStringListError);
  EXPECT_FALSE(index.DeleteKey(u"B", 9));                            // B belongs to 2
  EXPECT_THROW(index.ChangeKey(u"A", 1, u"B"), vcl::EStringListError);  // refused before removing A
  EXPECT_EQ(Walk(index), (Entries{{u"A", 1}, {u"B", 2}}));
  EXPECT_TRUE(index.ChangeKey(u"A", 1, u"C"));
  EXPECT_EQ(Walk(index), (Entries{{u"B", 2}, {u"C", 1}}));
}

// The key type may change while the index is not built, also after keys were added: those keys then
// order, and are found, by the new type as the keys added after the change are.
TEST(KeyIndexes, KeysAddedBeforeTheKeyTypeChangedOrderByTheNewType) {
  TQvIndex index(false);
  index.AddKey(u"10", 1);
  index.AddKey(u"x", 2);
  index.SetKeyDataType(business::ktInteger);
  Build(index, {{u"9", 3}});
  EXPECT_EQ(Walk(index), (Entries{{u"9", 3}, {u"10", 1}, {u"x", 2}}));
  int64_t ref = 0;
  EXPECT_TRUE(index.SeekKey(u"10", ref));
  EXPECT_EQ(ref, 1);
  EXPECT_TRUE(index.DeleteKey(u"x", 2));
  EXPECT_EQ(Walk(index), (Entries{{u"9", 3}, {u"10", 1}}));
}

// A unique index may hold a key twice when it was built accepting duplicates. A change of one of
// those entries to its own key must be refused before anything is removed, and a change of a pair
// the index does not hold answers false whatever the new key.
TEST(KeyIndexes, AUniqueIndexChangeLosesNothingAndAnAbsentPairAnswersFalse) {
  TQvIndex index(false);
  Build(index, {{u"A", 0}, {u"A", 1}, {u"B", 2}});
  index.SetAllowDuplicates(false);
  EXPECT_THROW(index.ChangeKey(u"A", 0, u"a"), vcl::EStringListError);
  EXPECT_EQ(Walk(index), (Entries{{u"A", 0}, {u"A", 1}, {u"B", 2}}));
  EXPECT_FALSE(index.ChangeKey(u"C", 7, u"B"));
  EXPECT_FALSE(index.ChangeKey(u"B", 7, u"B"));
  EXPECT_EQ(Walk(index), (Entries{{u"A", 0}, {u"A", 1}, {u"B", 2}}));
}

TEST(KeyIndexes, MisuseIsAnAssertionFailure) {
  TQvIndex index(false);
  int64_t ref;
  vcl::String key;
  EXPECT_THROW(index.SeekKey(u"A", ref), vcl::EAssertionFailed);  // not built
  EXPECT_FALSE(index.FirstKey(key, ref));                         // empty: no position
  EXPECT_THROW(index.NextKey(key, ref), vcl::EAssertionFailed);
  index.BeginBuild();
  EXPECT_THROW(index.SetAllowDuplicates(false), vcl::EAssertionFailed);
  EXPECT_THROW(index.SetKeyDataType(business::ktInteger), vcl::EAssertionFailed);
  index.BeginBuild();  // nested: sorted once, at the outer end
  index.AddKey(u"B", 1);
  index.EndBuild();
  EXPECT_FALSE(index.Builded());
  index.AddKey(u"A", 2);
  index.EndBuild();
  EXPECT_EQ(Walk(index), (Entries{{u"A", 2}, {u"B", 1}}));
  EXPECT_THROW(index.BeginBuild(), vcl::EAssertionFailed);
  EXPECT_THROW(index.SetKeyDataType(business::ktInteger), vcl::EAssertionFailed);
  index.Clear();
  EXPECT_FALSE(index.Builded());
  index.SetKeyDataType(business::ktInteger);
}

class TIterateRecorder : public vcl::TObject {
 public:
  Entries Seen;
  std::vector<vcl::Integer> Positions;
  void Visit(vcl::String& AKey, int64_t& ADataRef, const void*, vcl::Integer AWaitWinPos) {
    Seen.emplace_back(AKey, ADataRef);
    Positions.push_back(AWaitWinPos);
    AKey = u"changed";  // not written back
  }
};

TEST(KeyIndexes, IterateVisitsEveryEntryInEitherDirectionWithoutMoving) {
  TQvIndex index(false);
  Build(index, {{u"B", 2}, {u"A", 1}, {u"C", 3}});
  int64_t ref;
  ASSERT_TRUE(index.SeekKey(u"B", ref));
  TIterateRecorder recorder;
  index.Iterate(business::TQvIndexIterateProc(&recorder, &TIterateRecorder::Visit), true, nullptr);
  EXPECT_EQ(recorder.Seen, (Entries{{u"C", 3}, {u"B", 2}, {u"A", 1}}));
  EXPECT_EQ(recorder.Positions, (std::vector<vcl::Integer>{-1, -1, -1}));
  EXPECT_EQ(index.Position(), 1);
  EXPECT_EQ(Walk(index), (Entries{{u"A", 1}, {u"B", 2}, {u"C", 3}}));
}

}  // namespace
