/*
 * Exercises the dictionary through its interface, first with a table of single operations, then
 * with tests of look-up, key equality, overriding and lifetime. Each table case starts from a new
 * two-key dictionary and compares the whole content afterwards, so an operation that raises must
 * also leave the entries as they were. Later tests call back into the dictionary from within its
 * own work, through a key comparer or through the destructor of a stored value. Others check what
 * key views, value views and enumerators keep alive, and when an enumerator refuses to answer.
 */
#include "runtime/QvDictionary.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/GenericsCollectionsFactory.h"

using namespace qrl;
using vcl::IPtr;
using vcl::String;

namespace {

// One operation on a dictionary that holds one=1 and two=2. After is the full content expected
// when Action ends, also when it ends in an error. Name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct TDictCase {
  const char* Name;
  std::function<void(IQvDictionary<String, int>&)> Action;
  const char16_t* Error;  // null: no error
  std::map<String, int> After;
};

class QvDictionaryOps : public testing::TestWithParam<TDictCase> {};

TEST_P(QvDictionaryOps, BehaveAsDocumented) {
  const TDictCase& c = GetParam();
  auto dict = CFxDictionaryFactory<String, int>::New();
  dict->Add(u"one", 1);
  dict->Add(u"two", 2);
  if (c.Error) {
    try {
      c.Action(*dict);
      // FAIL returns from the test body, so the content is not compared when the expected error is
      // missing.
      FAIL() << "no error";
    } catch (const vcl::EListError& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
  } else {
    c.Action(*dict);
  }
  // Copying into an ordered map makes the comparison independent of the order in which the
  // dictionary yields its pairs.
  std::map<String, int> after;
  for (const auto& pair : *dict) after[pair.Key] = pair.Value;
  EXPECT_EQ(after, c.After);
  // The map folds a key yielded twice into one entry, so the dictionary's own count is checked
  // separately.
  EXPECT_EQ(dict->GetCount(), static_cast<int>(c.After.size()));
}

// The rows set the writing operations apart by how they treat a key: Add refuses a present one,
// SetItem refuses an absent one, AddOrSetValue accepts both, and Remove passes over an absent one
// quietly. SetItem("six", 6), for example, raises and the content stays one=1, two=2.
INSTANTIATE_TEST_SUITE_P(
    Operations, QvDictionaryOps,
    testing::Values(
        TDictCase{"AddNew", [](auto& AD) { AD.Add(u"three", 3); }, nullptr, {{u"one", 1}, {u"two", 2}, {u"three", 3}}},
        TDictCase{"AddPresent", [](auto& AD) { AD.Add(u"one", 9); }, u"Duplicates not allowed", {{u"one", 1}, {u"two", 2}}},
        TDictCase{"AddDiffersInCase", [](auto& AD) { AD.Add(u"One", 9); }, nullptr,
                  {{u"one", 1}, {u"One", 9}, {u"two", 2}}},
        TDictCase{"SetItemPresent", [](auto& AD) { AD.SetItem(u"two", 22); }, nullptr, {{u"one", 1}, {u"two", 22}}},
        TDictCase{"SetItemAbsentDoesNotAdd", [](auto& AD) { AD.SetItem(u"six", 6); }, u"Item not found",
                  {{u"one", 1}, {u"two", 2}}},
        TDictCase{"GetItemAbsent", [](auto& AD) { AD.GetItem(u"six"); }, u"Item not found", {{u"one", 1}, {u"two", 2}}},
        TDictCase{"AddOrSetValueAdds", [](auto& AD) { AD.AddOrSetValue(u"six", 6); }, nullptr,
                  {{u"one", 1}, {u"two", 2}, {u"six", 6}}},
        TDictCase{"AddOrSetValueReplaces", [](auto& AD) { AD.AddOrSetValue(u"one", 11); }, nullptr,
                  {{u"one", 11}, {u"two", 2}}},
        TDictCase{"RemovePresent", [](auto& AD) { AD.Remove(u"one"); }, nullptr, {{u"two", 2}}},
        TDictCase{"RemoveAbsent", [](auto& AD) { AD.Remove(u"zzz"); }, nullptr, {{u"one", 1}, {u"two", 2}}},
        TDictCase{"ExtractPresent",
                  [](auto& AD) {
                    // Extracting hands the value over and takes the entry out: the pair is two=2
                    // and only one=1 remains.
                    const auto p = AD.ExtractPair(u"two");
                    EXPECT_EQ(p.Key, u"two");
                    EXPECT_EQ(p.Value, 2);
                  },
                  nullptr, {{u"one", 1}}},
        TDictCase{"ExtractAbsent",
                  [](auto& AD) {
                    // For an absent key the pair repeats the requested key with a default value.
                    // The 0 alone therefore does not tell a caller that the key was missing, since
                    // a stored 0 would look the same.
                    const auto p = AD.ExtractPair(u"six");
                    EXPECT_EQ(p.Key, u"six");
                    EXPECT_EQ(p.Value, 0);
                  },
                  nullptr, {{u"one", 1}, {u"two", 2}}},
        TDictCase{"ClearAndReuse",
                  [](auto& AD) {
                    // The addition has to work on a dictionary that was emptied and then trimmed,
                    // not only on a new one.
                    AD.Clear();
                    AD.TrimExcess();
                    AD.Add(u"new", 5);
                  },
                  nullptr, {{u"new", 5}}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(QvDictionary, LookUps) {
  // With nullptr for the comparer, string keys compare by exact text: "a" is found below and "A"
  // is not.
  auto dict = CFxDictionaryFactory<String, int>::New(nullptr, 100);
  dict->Add(u"a", 1);
  // Starting at -1 makes both outcomes visible: a hit writes 1, and a miss writes 0 instead of
  // leaving the caller's variable alone.
  int value = -1;
  EXPECT_TRUE(dict->TryGetValue(u"a", value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(dict->TryGetValue(u"b", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(dict->ContainsKey(u"a"));
  EXPECT_FALSE(dict->ContainsKey(u"A"));
  EXPECT_TRUE(dict->ContainsValue(1));
  EXPECT_FALSE(dict->ContainsValue(2));
  EXPECT_EQ(dict->GetItem(u"a"), 1);
}

TEST(QvDictionary, GuidKeysDifferingInOneByteAreDifferentKeys) {
  auto dict = CFxDictionaryFactory<vcl::TGUID, int>::New();
  vcl::TGUID a = vcl::GuidOf("{159D94F0-E6BE-4CF6-8AB9-F72C57529DD9}");
  vcl::TGUID b = a;
  // Flips the lowest bit of the last byte. A key comparison that stopped short of that byte would
  // take b for a, and the second Add would raise.
  b.D4[7] ^= 1;
  dict->Add(a, 1);
  dict->Add(b, 2);
  EXPECT_EQ(dict->GetItem(a), 1);
  EXPECT_EQ(dict->GetItem(b), 2);
}

TEST(QvDictionary, KeyComparerDecidesEqualityAndHashing) {
  // Equality and hash must fold case in the same way: two keys that compare equal but hash
  // differently could be missed by a look-up. Setting bit 0x20 turns 'K' (0x4B) into 'k' (0x6B)
  // and leaves 'k' as it is, which is enough for the letters used here.
  auto caseless = TEqualityComparer<String>::Construct(
      [](const String& AA, const String& AB) {
        // The loop indexes both strings by the length of the first, so unequal lengths have to be
        // ruled out before it.
        if (AA.size() != AB.size()) return false;
        for (size_t i = 0; i < AA.size(); ++i)
          if ((AA[i] | 0x20) != (AB[i] | 0x20)) return false;
        return true;
      },
      [](const String& AS) {
        String low = AS;
        for (auto& c : low) c = static_cast<char16_t>(c | 0x20);
        return static_cast<int>(DefaultHash(low));
      });
  auto dict = CFxDictionaryFactory<String, int>::New(caseless, 0);
  dict->Add(u"Key", 1);
  // "KEY" folds to the same text as "Key" and counts as a duplicate. The third spelling then still
  // reads the first value, 1.
  EXPECT_THROW(dict->Add(u"KEY", 2), vcl::EListError);
  EXPECT_EQ(dict->GetItem(u"kEy"), 1);
}

// A key comparer that changes the dictionary it compares for, at its first comparison (as a
// comparer filling a cache on first use might): the look-up compares keys that are still there and
// answers from the dictionary as that change leaves it.
TEST(QvDictionary, AKeyComparerThatChangesTheDictionaryFindsWhatItHolds) {
  static const struct {
    const char* name;
    void (*change)(IQvDictionary<String, int>&);
    bool bFound;  // whether "b" is there afterwards
  } rows[] = {
      {"clears", [](IQvDictionary<String, int>& AD) { AD.Clear(); }, false},
      {"clears and shrinks", [](IQvDictionary<String, int>& AD) {
         AD.Clear();
         AD.TrimExcess();
       }, false},
      {"grows", [](IQvDictionary<String, int>& AD) {
         for (int i = 0; i < 50; ++i) AD.AddOrSetValue(u"k" + vcl::IntToStr(i), i);
       }, true},
      {"removes another", [](IQvDictionary<String, int>& AD) {
         AD.Remove(u"a");
         AD.TrimExcess();
       }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Stays null while the two keys are added, so comparisons made by Add change nothing.
    IQvDictionary<String, int>* changing = nullptr;
    auto comparer = TEqualityComparer<String>::Construct(
        [&](const String& AA, const String& AB) {
          // The exchange clears the pointer before the change runs. The change therefore happens
          // once, and comparisons made by its own calls, such as AddOrSetValue in the "grows" row,
          // do not start it again.
          if (IQvDictionary<String, int>* d = std::exchange(changing, nullptr)) row.change(*d);
          return AA == AB;
        },
        [](const String&) { return 7; });  // one hash: every look-up compares keys
    auto dict = CFxDictionaryFactory<String, int>::New(comparer, 0);
    dict->Add(u"a", 1);
    dict->Add(u"b", 2);
    // From here on the next key comparison triggers the change, which is the one inside
    // TryGetValue.
    changing = dict.get();
    int value = 0;
    // The answer must match the dictionary after the change. In the "clears" row "b" was present
    // when the look-up began, yet the result is false with value 0.
    EXPECT_EQ(dict->TryGetValue(u"b", value), row.bFound);
    EXPECT_EQ(value, row.bFound ? 2 : 0);
    // The change is spent by now, so this plain look-up confirms the answer given during it.
    EXPECT_EQ(dict->ContainsKey(u"b"), row.bFound);
  }
}

/// A derived dictionary whose key operations see keys in lower case.
class TLowerKeyDictionary : public TQvDictionary<String, int> {
  // Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97). The argument is taken by value, so
  // the caller's key stays as it was.
  static String Low(String AS) {
    for (auto& c : AS)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return AS;
  }

 public:
  // Only Add and GetItem are overridden. Other operations see the key as the caller wrote it,
  // which is why the test asks ContainsKey for "abc" and not for "ABC".
  void Add(const String& Key, const int& Value) override { TQvDictionary::Add(Low(Key), Value); }
  int GetItem(const String& Key) override { return TQvDictionary::GetItem(Low(Key)); }
};

TEST(QvDictionary, DerivedKeyOperationsApplyThroughTheInterface) {
  // Holding the object by its interface makes the calls go through virtual dispatch, so the key is
  // stored as "abc" and "aBc" finds it.
  IPtr<IQvDictionary<String, int>> dict = vcl::New<TLowerKeyDictionary>();
  dict->Add(u"ABC", 1);
  EXPECT_EQ(dict->GetItem(u"aBc"), 1);
  EXPECT_TRUE(dict->ContainsKey(u"abc"));
}

TEST(QvDictionary, KeysValuesAndEnumeratorsOutliveTheLastReference) {
  auto dict = CFxDictionaryFactory<int, String>::New();
  for (int i = 0; i < 5; ++i) dict->Add(i, String(1, static_cast<char16_t>(u'a' + i)));
  auto keys = dict->GetKeys();
  auto values = dict->GetValues();
  auto pairs = dict->GetEnumerator();
  // Drops the test's only reference to the dictionary. The two views and the enumerator taken
  // above must keep what they read alive by themselves.
  dict = nullptr;
  EXPECT_EQ(keys.Count(), 5);
  int sum = 0;
  for (int k : keys) sum += k;
  EXPECT_EQ(sum, 10);
  auto v = values.ToArray();
  // Sorted because the order in which the values come out is not part of the expectation.
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<String>{u"a", u"b", u"c", u"d", u"e"}));
  int n = 0;
  while (pairs.MoveNext()) {
    // Checks that key and value still belong together: key 3, for example, must come with "d".
    EXPECT_EQ(pairs.GetCurrent().Value, String(1, static_cast<char16_t>(u'a' + pairs.GetCurrent().Key)));
    ++n;
  }
  EXPECT_EQ(n, 5);
}

TEST(QvDictionary, AnEnumeratorWhoseEntryIsGoneRaisesInsteadOfReadingIt) {
  static const struct {
    const char* name;
    void (*step)(IQvDictionary<String, String>&);
  } rows[] = {
      {"cleared and trimmed",
       [](IQvDictionary<String, String>& AD) {
         AD.Clear();
         AD.TrimExcess();
       }},
      {"cleared", [](IQvDictionary<String, String>& AD) { AD.Clear(); }},
      {"removed",
       [](IQvDictionary<String, String>& AD) {
         // The keys are copied to an array first, so the loop does not walk a view of the
         // dictionary while its entries go.
         const TArray<String> keys = AD.GetKeys().ToArray();
         for (const String& k : keys) AD.Remove(k);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto dict = CFxDictionaryFactory<String, String>::New();
    for (int i = 0; i < 20; ++i) dict->Add(vcl::IntToStr(i), u"value");
    auto pairs = dict->GetEnumerator();
    EXPECT_THROW(pairs.GetCurrent(), vcl::EArgumentOutOfRangeException) << "before the first MoveNext";
    // Both enumerators are moved onto real entries before the step runs, so the errors below come
    // from entries that have gone and not from a missing first MoveNext.
    ASSERT_TRUE(pairs.MoveNext());
    ASSERT_TRUE(pairs.MoveNext());
    auto keys = dict->GetKeys().GetEnumerator();
    ASSERT_TRUE(keys.MoveNext());
    row.step(*dict);
    EXPECT_THROW(pairs.GetCurrent(), vcl::EArgumentOutOfRangeException);
    EXPECT_THROW(keys.GetCurrent(), vcl::EArgumentOutOfRangeException);
    // Moving on over an emptied dictionary reports the end; only reading the current entry raises.
    EXPECT_FALSE(pairs.MoveNext());
  }
}

// Values holding interfaces: the value a step lets go of may be the last reference to an object
// whose going changes the dictionary (adds many keys, so that the table grows and moves, or removes
// keys). The dictionary is whole when it goes: nothing is lost, nothing read where the table was.
TEST(QvDictionary, AValueWhoseGoingChangesTheDictionaryFindsItWhole) {
  using TValue = TPair<IPtr<vcl::IInterface>, IPtr<vcl::IInterface>>;  // a record of two interfaces
  using TDict = IPtr<IQvDictionary<String, TValue>>;
  // Runs OnGone from its destructor, that is, in the middle of whichever dictionary operation
  // releases the last reference.
  struct TGoing : vcl::TInterfacedObject {
    std::function<void()> OnGone;
    ~TGoing() override {
      if (OnGone) OnGone();
    }
  };
  // The local reference ends on return, so once the pair is stored the dictionary holds the only
  // reference to the object.
  const auto going = [](std::function<void()> AOnGone) {
    IPtr<TGoing> o = vcl::New<TGoing>();
    o->OnGone = std::move(AOnGone);
    return IPtr<vcl::IInterface>(o);
  };
  // Every row starts from the three keys "a", "going" and "b". Clear leaves 0 + 50 = 50, replacing
  // the value leaves 3 + 50 = 53, and removing the key leaves 2 + 50 = 52.
  static const struct {
    const char* name;
    void (*step)(TDict&);
    int count;  // after the step: the 50 keys the going value added and what the step left
  } rows[] = {
      {"clear", [](TDict& AD) { AD->Clear(); }, 50},
      {"value replaced", [](TDict& AD) { AD->AddOrSetValue(u"going", TValue()); }, 53},
      {"item set", [](TDict& AD) { AD->SetItem(u"going", TValue()); }, 53},
      {"removed", [](TDict& AD) { AD->Remove(u"going"); }, 52},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TDict dict = CFxDictionaryFactory<String, TValue>::New();
    dict->Add(u"a", TValue());
    // The lambda captures the variable dict by reference, so dict must still refer to the
    // dictionary when the value goes.
    dict->Add(u"going", TValue(going([&dict] {
                                 for (int i = 0; i < 50; ++i) dict->Add(u"late" + vcl::IntToStr(i), TValue());
                               }),
                               nullptr));
    dict->Add(u"b", TValue());
    // Trimming gives up spare room first, so the 50 late additions have to make the table grow
    // during the step.
    dict->TrimExcess();
    row.step(dict);
    EXPECT_EQ(dict->GetCount(), row.count);
    int enumerated = 0;
    for (const auto& pair : *dict) {
      // Each key the walk yields must also be found by look-up, which ties the enumerated entries
      // to the hashed ones.
      EXPECT_TRUE(dict->ContainsKey(pair.Key)) << vcl::StringToUtf8(pair.Key);
      ++enumerated;
    }
    EXPECT_EQ(enumerated, row.count);
    EXPECT_TRUE(dict->ContainsKey(u"late49"));
    // The callback has already run, so nothing adds keys during this Clear and the count ends at
    // 0.
    dict->Clear();
    EXPECT_EQ(dict->GetCount(), 0);
  }
}

}  // namespace
