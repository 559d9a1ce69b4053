// Moniker packages: cookies, value rows and filters, the moniker window, OIDs and keys, clones, and
// the package indexes kept current by every change.
#include "business/MonikerPackages.h"

#include <gtest/gtest.h>

#include "core/WaitWin.h"
#include "project/InteractiveACe.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "backend/Data.h"
#include "business/CollectionDoubles.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "runtime/QvApplicationContext.h"

namespace {

using namespace business;
using business::test::TKeyedObjectDouble;
using business::test::TPackageMonikerDouble;

vcl::Integer ErrorCode(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const core::QvError& e) {
    return e.HelpContext();
  }
  return 0;
}

/// A package whose business objects come from Objects by OID (made with no keys when absent).
class Packages : public ::testing::Test {
 public:
  TQvMonikerPackage package;
  std::map<vcl::String, vcl::IPtr<TKeyedObjectDouble>> objects;
  int objectRequests = 0;
  std::vector<vcl::String> rejected;

  Packages() {
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(this, &Packages::GetObject);
  }
  void GetObject(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
    ++objectRequests;
    vcl::IPtr<TKeyedObjectDouble>& o = objects[AOID];
    if (!o) {
      o = vcl::New<TKeyedObjectDouble>();
      o->OID = AOID;
    }
    AObject = vcl::IPtr<IQvBusinessObject>(o.get());
  }
  void Reject(TQvPackageItem* AItem, bool& Accept) {
    Accept = std::find(rejected.begin(), rejected.end(), AItem->OID) == rejected.end();
  }
  /// Two keys: Code (text) and Amount (integer, unique when AUnique).
  void TwoKeys(bool AUnique = false) {
    business::test::AddKeys(package.GetKeysDefinition(),
                            {{u"Code", u"A.Code", ktString, 0},
                             {u"Amount", u"A.Amount", ktInteger, AUnique ? KeyFlag(kfUnique) : TQvBusinessKeyFlags(0)}});
  }
  std::vector<vcl::Integer> Cookies() const {
    std::vector<vcl::Integer> r;
    for (vcl::Integer c = package.GetFirstCookie(); c >= 0; c = package.GetNextCookie(c)) r.push_back(c);
    return r;
  }
  /// The (key, cookie) entries of index AIndex in order.
  std::vector<std::pair<vcl::String, int64_t>> IndexEntries(vcl::Integer AIndex) {
    std::vector<std::pair<vcl::String, int64_t>> r;
    TQvPackageIndex* index = package.GetIndex(AIndex);
    vcl::String key;
    int64_t ref;
    for (bool ok = index->FirstKey(key, ref); ok; ok = index->NextKey(key, ref)) r.emplace_back(key, ref);
    return r;
  }
};

TEST_F(Packages, CookiesStayWhenOthersAreDeletedAndAreNeverGivenTwice) {
  EXPECT_EQ(package.GetFirstCookie(), -1);
  for (const char16_t* oid : {u"1", u"2", u"3"}) package.Add(vcl::String(oid));
  package.Delete(1);
  EXPECT_EQ(package.Count(), 3);
  EXPECT_EQ(package.UsedItemCount(), 2);
  EXPECT_EQ(Cookies(), (std::vector<vcl::Integer>{0, 2}));
  EXPECT_FALSE(package.IsValidCookie(1));
  EXPECT_EQ(package.GetNextCookie(-5), -1);
  EXPECT_EQ(package.Add(u"4"), 3);
  for (vcl::Integer bad : {-1, 1, 4})
    EXPECT_EQ(ErrorCode([&] { package.GetOID(bad); }), qeDataPackageInvalidCookie) << bad;
  package.Clear();
  EXPECT_EQ(package.Add(u"5"), 0);
}

TEST_F(Packages, AValueRowSplitsTheOIDFromTheKeys) {
  struct TRow {
    const char* Name;
    std::vector<vcl::String> Values;
    vcl::Integer IdIndex;
    vcl::String OID;
    std::vector<vcl::String> Keys;
  } rows[] = {{"one value is the OID", {u"x"}, 5, u"x", {}},
              {"OID in the middle", {u"a", u"x", u"b"}, 1, u"x", {u"a", u"b"}},
              {"OID first", {u"x", u"a"}, 0, u"x", {u"a"}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const vcl::Integer c = package.Add(row.Values, row.IdIndex);
    EXPECT_EQ(package.GetOID(c), row.OID);
    std::vector<vcl::String> keys;
    for (size_t k = 0; k < row.Keys.size(); ++k) keys.push_back(package.GetKey(c, static_cast<vcl::Integer>(k)));
    EXPECT_EQ(keys, row.Keys);
  }
  EXPECT_EQ(package.GetKey(0, 7), u"");  // keys never filled: empty for any position
}

// Rows read from the database carry their date, time and timestamp columns as such: a row whose key
// is one of them gives the key the text a parameter of the same value gives it.
TEST_F(Packages, ADateKeyOfARowReadsAsTheSameDateGivenAsAParameter) {
  const struct {
    const char* Name;
    core::TQvDataType Type;
    double Value;
  } cases[] = {{"date", core::dtDate, 46007},
               {"time", core::dtTime, 0.5},
               {"timestamp", core::dtDateTime, 46007.75},
               {"no date", core::dtDate, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    backend::TQvInputRowBuffer row;
    row.NewStrData(u"ID", u"x");
    row.NewFloatData(u"D", c.Value, c.Type);
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ID")->SetAsString(u"x");
    params.NewFromDataType(c.Type, u"D")->SetAsFloat(c.Value);
    const vcl::Integer fromRow = package.Add(row, 0);
    const vcl::Integer fromParams = package.Add(&params, 0);
    EXPECT_EQ(package.GetKey(fromRow, 0), package.GetKey(fromParams, 0));
    EXPECT_EQ(package.GetKey(fromRow, 0).empty(), c.Value == 0);
  }
}

TEST_F(Packages, ARejectedRowLeavesThePackageAsBefore) {
  package.OnFilterItem = TQvFilterItemEvent(this, &Packages::Reject);
  rejected = {u"no"};
  package.Add({u"a", u"yes"}, 1);
  const vcl::Integer c = package.Add({u"b", u"no"}, 1);
  EXPECT_FALSE(package.IsValidCookie(c));
  EXPECT_EQ(package.UsedItemCount(), 1);
}

TEST_F(Packages, TheWindowTrimsToTheMinimumKeepingMonikersInUseOrChanged) {
  for (int i = 0; i < 201; ++i) package.Add(vcl::IntToStr(1000 + i));
  const vcl::IPtr<IQvBusinessMoniker> held = package.GetMoniker(5);
  vcl::IPtr<IQvBusinessMoniker> changed = package.GetMoniker(7);
  auto* changedDouble = static_cast<TPackageMonikerDouble*>(changed.get());
  changedDouble->Binded = true;
  changedDouble->State = ObjectState(osUpdated);
  changed = nullptr;  // only the package holds it now
  for (vcl::Integer c = 0; c < 200; ++c) package.GetMoniker(c);
  EXPECT_EQ(package.Opened().size(), 200u);
  package.GetMoniker(200);  // the 201st load
  EXPECT_EQ(package.Opened().size(), 100u);
  EXPECT_TRUE(package.HoldsMoniker(5));
  EXPECT_TRUE(package.HoldsMoniker(7));
  EXPECT_TRUE(package.HoldsMoniker(200));
  EXPECT_FALSE(package.HoldsMoniker(0));
  EXPECT_FALSE(package.HoldsMoniker(8));
  EXPECT_EQ(package.Opened().front(), 5);
  // A released moniker is made again on demand.
  const int before = objectRequests;
  package.GetMoniker(0);
  EXPECT_EQ(objectRequests, before + 1);
}

// An OnGetBusinessObject handler that changes the entry it is asked for: the moniker is kept only by
// an entry of its OID that holds none yet, and one that is gone (deleted, the package cleared, the
// entry given another OID) is reported as an invalid cookie, not written into freed memory.
struct TChangingHandler {
  TQvMonikerPackage* Package;
  std::function<void(TQvMonikerPackage&)> Change;
  void Get(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
    auto change = std::move(Change);  // once: a load from inside the handler finds a plain handler
    if (change) change(*Package);
    auto o = vcl::New<TKeyedObjectDouble>();
    o->OID = AOID;
    AObject = vcl::IPtr<IQvBusinessObject>(o.get());
  }
};

TEST_F(Packages, AnObjectHandlerThatChangesItsEntryLeavesThePackageSound) {
  struct TCase {
    const char* Name;
    std::function<void(TQvMonikerPackage&)> Change;
    bool Gone;
  } cases[] = {
      {"deletes it", [](TQvMonikerPackage& AP) { AP.Delete(0); }, true},
      {"clears the package and adds another",
       [](TQvMonikerPackage& AP) {
         AP.Clear();
         AP.Add(u"2");
       },
       true},
      {"gives it another OID", [](TQvMonikerPackage& AP) { AP.SetOID(0, u"3"); }, true},
      {"loads its moniker itself", [](TQvMonikerPackage& AP) { AP.GetMoniker(0); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    package.Clear();
    package.Add(u"1");
    TChangingHandler handler{&package, c.Change};
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&handler, &TChangingHandler::Get);
    if (c.Gone) {
      EXPECT_EQ(ErrorCode([&] { package.GetMoniker(0); }), qeDataPackageInvalidCookie);
      EXPECT_TRUE(package.Opened().empty());
    } else {
      const vcl::IPtr<IQvBusinessMoniker> moniker = package.GetMoniker(0);
      EXPECT_EQ(moniker.get(), package.GetMoniker(0).get()) << "the entry keeps one moniker";
      EXPECT_EQ(package.Opened(), (std::vector<vcl::Integer>{0}));
    }
  }
}

// A moniker the package lets go (the window trimmed, its entry given another OID) may call back into
// the package from its end: the step finishes with the package sound, every opened entry holding its
// moniker.
TEST_F(Packages, AMonikerWhoseEndCallsBackIntoThePackageLeavesItSound) {
  struct TEndingMoniker : TPackageMonikerDouble {
    std::function<void()> OnEnd;
    ~TEndingMoniker() override {
      if (auto end = std::move(OnEnd)) end();
    }
  };
  // An object that hands out one moniker that calls back at its end.
  struct TEndingObject : TKeyedObjectDouble {
    std::function<void()> OnEnd;
    vcl::IPtr<IQvBusinessMoniker> CreateMoniker() override {
      auto m = vcl::New<TEndingMoniker>();
      m->OID = OID;
      m->OnEnd = std::move(OnEnd);
      return m;
    }
  };
  struct TCase {
    const char* Name;
    std::function<void(TQvMonikerPackage&)> Back;
  } cases[] = {
      {"deletes its own entry", [](TQvMonikerPackage& AP) { AP.Delete(0); }},
      {"deletes another opened entry", [](TQvMonikerPackage& AP) { AP.Delete(1); }},
      {"adds an entry", [](TQvMonikerPackage& AP) { AP.Add(u"9"); }},
      {"asks for another moniker", [](TQvMonikerPackage& AP) { AP.GetMoniker(4); }},
      {"clears the package", [](TQvMonikerPackage& AP) { AP.Clear(); }},
  };
  for (const TCase& c : cases)
    for (const bool trimmed : {true, false}) {
      SCOPED_TRACE(c.Name);
      SCOPED_TRACE(trimmed ? "the window trimmed" : "another OID");
      package.Clear();
      objects.clear();
      package.MaxMonikers = 3;
      package.MinMonikers = 1;
      auto first = vcl::New<TEndingObject>();
      first->OID = u"0";
      auto back = c.Back;
      int ends = 0;
      first->OnEnd = [this, back, &ends] {
        ++ends;
        back(package);
      };
      objects[u"0"] = first;
      for (int i = 0; i < 5; ++i) package.Add(vcl::IntToStr(i));
      if (trimmed)
        for (vcl::Integer cookie = 0; cookie < 4; ++cookie) package.GetMoniker(cookie);  // the fourth trims
      else {
        package.GetMoniker(0);
        package.SetOID(0, u"8");
      }
      EXPECT_EQ(ends, 1);
      for (vcl::Integer cookie : package.Opened()) EXPECT_TRUE(package.HoldsMoniker(cookie)) << cookie;
    }
  // Cleared: an entry added from a moniker's end is the package's only one, not lost with the others.
  package.Clear();
  objects.clear();
  auto adding = vcl::New<TEndingObject>();
  adding->OID = u"0";
  adding->OnEnd = [this] { package.Add(u"9"); };
  objects[u"0"] = adding;
  for (int i = 0; i < 5; ++i) package.Add(vcl::IntToStr(i));
  package.GetMoniker(0);
  package.Clear();
  ASSERT_EQ(Cookies().size(), 1u);
  EXPECT_EQ(package.GetOID(Cookies().front()), u"9");
  EXPECT_EQ(package.UsedItemCount(), 1);
}

TEST_F(Packages, SetOIDMovesTheEntryInTheOIDIndexAndDropsItsMoniker) {
  package.Add(u"1");
  package.Add(u"2");
  package.RebuildIndexes();
  package.GetMoniker(0);
  package.SetOID(0, u"1");
  EXPECT_TRUE(package.HoldsMoniker(0));  // the same OID changes nothing
  package.SetOID(0, u"3");
  EXPECT_FALSE(package.HoldsMoniker(0));
  EXPECT_TRUE(package.Opened().empty());
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(0), (E{{u"2", 1}, {u"3", 0}}));
  EXPECT_EQ(package.GetMoniker(0)->GetOID(), u"3");
}

TEST_F(Packages, IndexesAreBuiltOnFirstUseAndFollowEveryChange) {
  TwoKeys();
  package.Add({u"B", u"1", u"20"}, 1);
  package.RebuildIndexes();
  EXPECT_TRUE(package.GetIndex(0)->Active());
  const vcl::Integer amount = package.GetIndexByKeyIndex(1);
  ASSERT_EQ(amount, 2);
  package.Add({u"A", u"2", u"3"}, 1);  // the Amount index is not active yet: left alone
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(amount), (E{{u"3", 1}, {u"20", 0}}));  // loaded now, by value
  package.Add({u"C", u"3", u"10"}, 1);
  package.SetKey(0, 1, u"1");
  package.Delete(1);
  EXPECT_EQ(IndexEntries(amount), (E{{u"1", 0}, {u"10", 2}}));
  EXPECT_EQ(IndexEntries(0), (E{{u"1", 0}, {u"3", 2}}));
  EXPECT_EQ(package.IndexByName(u"code"), package.GetIndex(1));
}

// An active key index holds every entry, also one whose keys were never filled: deleting it leaves
// no cookie behind, and filling its keys files it under them (a unique index takes it then).
TEST_F(Packages, KeyIndexesHoldEntriesWithoutKeysUntilTheirKeysAreFilled) {
  TwoKeys(true);  // Code: duplicates allowed; Amount: unique
  package.Add(u"1");
  package.RebuildIndexes();
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(1), (E{{u"", 0}}));
  package.Delete(0);
  EXPECT_EQ(IndexEntries(1), (E{})) << "a deleted entry leaves no cookie in the key index";

  for (const char16_t* oid : {u"7", u"8"}) {
    objects[oid] = vcl::New<TKeyedObjectDouble>();
    objects[oid]->OID = oid;
  }
  objects[u"7"]->Keys = {u"Q", u"9"};
  objects[u"8"]->Keys = {u"P", u"4"};
  const vcl::Integer amount = package.GetIndexByKeyIndex(1);
  package.GetIndex(amount);
  const vcl::Integer seven = package.Add(u"7");  // both key indexes active, no keys yet
  const vcl::Integer eight = package.Add(u"8");
  EXPECT_EQ(IndexEntries(1), (E{{u"", seven}, {u"", eight}}));
  EXPECT_EQ(ErrorCode([&] { package.SetKey(seven, 0, u"Z"); }), qeDataPackageGetKey) << "no keys to set";
  EXPECT_EQ(IndexEntries(1), (E{{u"", seven}, {u"", eight}}));
  package.PopulateKeys(seven, false);
  package.PopulateKeys(eight, false);
  EXPECT_EQ(IndexEntries(1), (E{{u"P", eight}, {u"Q", seven}}));
  EXPECT_EQ(IndexEntries(amount), (E{{u"4", eight}, {u"9", seven}}));
  package.Delete(seven);
  EXPECT_EQ(IndexEntries(1), (E{{u"P", eight}}));
  EXPECT_EQ(IndexEntries(amount), (E{{u"4", eight}}));
}

TEST_F(Packages, IndexErrorsNameTheirCause) {
  EXPECT_EQ(ErrorCode([&] { package.GetIndex(0); }), qeDataPackageNotIndexed);
  EXPECT_EQ(ErrorCode([&] { package.GetIndexByKeyIndex(0); }), qeDataPackageNotIndexed);
  package.RebuildIndexes();
  EXPECT_EQ(ErrorCode([&] { package.GetIndex(-1); }), qeDataPackageInvalidIndex);
  EXPECT_EQ(ErrorCode([&] { package.GetIndex(package.IndexCount()); }), qeDataPackageInvalidIndex);
  package.DeactivateIndexes();
  EXPECT_EQ(ErrorCode([&] { package.GetIndex(0); }), qeDataPackageNotIndexed);
}

// Two entries with one OID cannot share the unique OID index: adding the second one fails (the
// half-made entry is taken out again) instead of the index holding the OID twice.
TEST_F(Packages, TheOIDIndexRefusesASecondEntryForAnOID) {
  package.Add(u"1");
  package.RebuildIndexes();
  vcl::Integer code = 0;
  try {
    package.Add(u"1");
  } catch (const core::QvError& e) {
    code = e.HelpContext();
    EXPECT_EQ(e.Severity(), core::esSerious);
  }
  EXPECT_EQ(code, qeDataPackageAddKey);
  EXPECT_EQ(package.UsedItemCount(), 1);
  package.DeactivateIndexes();
  package.Add(u"1");
  EXPECT_THROW(package.RebuildIndexes(), core::QvError);  // a duplicate met while building
}

// An entry whose key a unique index refuses through its object (a moniker added, keys filled again)
// is refused as a whole: no key index keeps its cookie or a key it did not keep.
TEST_F(Packages, AKeyAUniqueIndexRefusesLeavesEveryKeyIndexAsItWas) {
  struct TCase {
    const char* Why;
    std::function<void(TQvMonikerPackage&)> Refused;
  } cases[] = {
      {"a moniker",
       [](TQvMonikerPackage& AP) {
         auto object = vcl::New<TKeyedObjectDouble>();
         object->OID = u"7";
         object->Keys = {u"b", u"10"};
         AP.Add(object->CreateMoniker());
       }},
      {"keys filled again", [](TQvMonikerPackage& AP) { AP.PopulateKeys(1, false); }},
  };
  TwoKeys(true);  // Code: duplicates allowed; Amount: unique
  package.Add({u"1", u"a", u"10"}, 0);
  package.Add(u"3");  // no keys yet; its object gives Code b and Amount 10
  objects[u"3"] = vcl::New<TKeyedObjectDouble>();
  objects[u"3"]->OID = u"3";
  objects[u"3"]->Keys = {u"b", u"10"};
  package.RebuildIndexes();
  const vcl::Integer amount = package.GetIndexByKeyIndex(1);
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  const E codes = IndexEntries(1), amounts = IndexEntries(amount);
  ASSERT_EQ(codes, (E{{u"", 1}, {u"a", 0}}));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(ErrorCode([&] { c.Refused(package); }), qeDataPackageAddKey);
    EXPECT_EQ(IndexEntries(1), codes);
    EXPECT_EQ(IndexEntries(amount), amounts);
    EXPECT_EQ(package.UsedItemCount(), 2);
  }
}

// Building the OID index over two entries with one OID fails and leaves the package unindexed, as
// it was: adding and deleting go on (without indexes), and once the OID is single again the package
// can be indexed.
TEST_F(Packages, AnOIDIndexThatCannotBeBuiltLeavesThePackageUnindexedAndUsable) {
  package.Add(u"1");
  const vcl::Integer twin = package.Add(u"1");
  EXPECT_EQ(ErrorCode([&] { package.RebuildIndexes(); }), qeDataPackageAddKey);
  EXPECT_FALSE(package.Indexed());
  EXPECT_EQ(ErrorCode([&] { package.GetIndex(0); }), qeDataPackageNotIndexed);
  const vcl::Integer added = package.Add(u"2");
  EXPECT_TRUE(package.IsValidCookie(added));
  package.Delete(added);
  package.Delete(twin);
  EXPECT_EQ(Cookies(), (std::vector<vcl::Integer>{0}));
  package.RebuildIndexes();
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(0), (E{{u"1", 0}}));
}

// A unique key index files no empty value: entries added without keys, or with an empty value for
// the key, do not collide there, so the index can be built over them; an entry is filed once its
// key gets a value and taken out when the value goes empty again.
TEST_F(Packages, AUniqueKeyIndexFilesNoEmptyValue) {
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  struct TRow {
    const char* Name;
    std::function<void(TQvMonikerPackage&)> Fill;
  } rows[] = {
      {"entries without keys",
       [](TQvMonikerPackage& AP) {
         AP.Add(u"1");
         AP.Add(u"2");
       }},
      {"entries with an empty value",
       [](TQvMonikerPackage& AP) {
         AP.Add({u"A", u"1", u""}, 1);
         AP.Add({u"B", u"2", u""}, 1);
       }},
  };
  TwoKeys(true);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    package.Clear();
    objects.clear();
    row.Fill(package);
    package.RebuildIndexes();
    const vcl::Integer amount = package.GetIndexByKeyIndex(1);
    EXPECT_EQ(IndexEntries(amount), (E{}));
    const vcl::Integer third = package.Add({u"C", u"3", u""}, 1);  // one more empty value
    objects[u"1"] = vcl::New<TKeyedObjectDouble>();
    objects[u"1"]->OID = u"1";
    objects[u"1"]->Keys = {u"A", u"9"};
    package.PopulateKeys(0, false);
    EXPECT_EQ(IndexEntries(amount), (E{{u"9", 0}}));
    package.SetKey(third, 1, u"4");
    EXPECT_EQ(IndexEntries(amount), (E{{u"4", third}, {u"9", 0}}));
    package.SetKey(third, 1, u"");
    package.Delete(0);
    EXPECT_EQ(IndexEntries(amount), (E{}));
    EXPECT_EQ(IndexEntries(0), (E{{u"2", 1}, {u"3", third}}));
  }
}

// A value row that a unique key index refuses leaves no trace in the other indexes.
TEST_F(Packages, ARefusedValueRowLeavesEveryIndexAsBefore) {
  TwoKeys(true);
  package.Add({u"A", u"1", u"5"}, 1);
  package.RebuildIndexes();
  package.GetIndex(1);
  const vcl::Integer amount = package.GetIndexByKeyIndex(1);
  package.GetIndex(amount);
  EXPECT_EQ(ErrorCode([&] { package.Add({u"B", u"2", u"5"}, 1); }), qeDataPackageAddKey);
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(0), (E{{u"1", 0}}));
  EXPECT_EQ(IndexEntries(1), (E{{u"A", 0}}));
  EXPECT_EQ(IndexEntries(amount), (E{{u"5", 0}}));
  EXPECT_EQ(package.UsedItemCount(), 1);
}

TEST_F(Packages, AUniqueKeyIndexKeepsAnEntryWhoseKeyChangeIsRefused) {
  TwoKeys(true);
  package.Add({u"A", u"1", u"5"}, 1);
  package.Add({u"B", u"2", u"6"}, 1);
  package.RebuildIndexes();
  const vcl::Integer amount = package.GetIndexByKeyIndex(1);
  package.GetIndex(amount);
  EXPECT_EQ(ErrorCode([&] { package.SetKey(0, 1, u"6"); }), qeDataPackageAddKey);
  EXPECT_EQ(package.GetKey(0, 1), u"5");
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  EXPECT_EQ(IndexEntries(amount), (E{{u"5", 0}, {u"6", 1}}));
}

TEST_F(Packages, KeysByNameOrExpressionAndTheirErrors) {
  TwoKeys();
  const vcl::Integer c = package.Add({u"A", u"1", u"5"}, 1);
  EXPECT_EQ(package.GetKeyByName(u"amount", c), u"5");
  EXPECT_EQ(package.GetKeyByExpression(u"a.code", c), u"A");
  EXPECT_EQ(ErrorCode([&] { package.GetKeyByName(u"Nope", c); }), qeDataPackageNoKey);
  try {
    package.GetKeyByExpression(u"X.Y", c);
    ADD_FAILURE();
  } catch (const core::QvError& e) {
    EXPECT_NE(e.Message().find(u"Expression=X.Y"), vcl::String::npos);
  }
  EXPECT_EQ(ErrorCode([&] { package.GetKeyByName(u"Nope", 99); }), qeDataPackageInvalidCookie);  // cookie first
  try {
    package.GetKeyByName(u"Filtr", u"Nope", c);
    ADD_FAILURE();
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.HelpContext(), qeDataPackageNoKey);
    EXPECT_NE(e.Message().find(u"Není možné filtrovat za \"Filtr\""), vcl::String::npos);
  }
}

TEST_F(Packages, CloneRenumbersCookiesWithoutMonikersAndRebuildsIndexes) {
  for (const char16_t* oid : {u"1", u"2", u"3", u"4"}) package.Add(vcl::String(oid));
  package.Delete(1);
  package.GetMoniker(2);
  package.RebuildIndexes();
  const std::unique_ptr<TQvMonikerPackage> copy = package.Clone();
  EXPECT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->GetOID(0), u"1");
  EXPECT_EQ(copy->GetOID(1), u"3");
  EXPECT_EQ(copy->GetOID(2), u"4");
  EXPECT_FALSE(copy->HoldsMoniker(1));
  EXPECT_TRUE(copy->Indexed());
  int64_t ref;
  EXPECT_TRUE(copy->GetIndex(0)->SeekKey(u"4", ref));
  EXPECT_EQ(ref, 2);
  vcl::TStringList names, copied;
  package.GetKeysDefinition()->FillKeyNames(&names);
  copy->GetKeysDefinition()->FillKeyNames(&copied);
  EXPECT_EQ(copied.Text(), names.Text());
}

// A copy keeps the keys it was made with: a later change of the original's keys definition (which
// the original's own entries and indexes then have to follow) leaves the copy's keys where they were.
TEST_F(Packages, ACopyKeepsItsKeysWhenTheOriginalsKeysDefinitionChanges) {
  TwoKeys();
  package.Add({u"1", u"A", u"5"}, 0);
  package.Add({u"2", u"B", u"6"}, 0);
  package.RebuildIndexes();
  package.GetIndex(2);
  for (const bool structureOnly : {false, true}) {
    SCOPED_TRACE(structureOnly ? "CloneStructure" : "Clone");
    const std::unique_ptr<TQvMonikerPackage> copy = structureOnly ? package.CloneStructure() : package.Clone();
    if (structureOnly) copy->Add({u"1", u"A", u"5"}, 0);
    package.GetKeysDefinition()->GetKeyDescriptions()->Clear();
    business::test::AddKeys(package.GetKeysDefinition(), {{u"Amount", u"A.Amount", ktInteger, 0}});
    EXPECT_EQ(copy->GetKeyByName(u"Code", 0), u"A");
    EXPECT_EQ(copy->GetKeyByName(u"Amount", 0), u"5");
    copy->RebuildIndexes();
    int64_t ref = -1;
    EXPECT_TRUE(copy->GetIndex(2)->SeekKey(u"5", ref));
    EXPECT_EQ(ref, 0);
    package.GetKeysDefinition()->GetKeyDescriptions()->Clear();
    TwoKeys();
  }
}

TEST_F(Packages, AddingAMonikerFillsItsKeysFromTheObject) {
  TwoKeys();
  package.RebuildIndexes();
  package.GetIndex(1);  // Code index active
  auto object = vcl::New<TKeyedObjectDouble>();
  object->OID = u"7";
  object->Keys = {u"Q", u"9"};
  const vcl::Integer c = package.Add(object->CreateMoniker());
  EXPECT_TRUE(package.HoldsMoniker(c));
  EXPECT_EQ(package.GetKey(c, 0), u"Q");
  int64_t ref;
  EXPECT_TRUE(package.GetIndex(1)->SeekKey(u"q", ref));
  EXPECT_EQ(ref, c);
}

/// A class's template object whose key source gives every key when asked with no names.
class TAllKeysSource : public business::test::TBusinessObjectDouble, public IQvKeysStructureSource {
  VCL_CLASS(TAllKeysSource, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, IQvKeysStructureSource)
 public:
  std::vector<TQvBusinessKeyDescRecord> Keys;
  vcl::IPtr<IQvKeysStructure> GetKeysStructure(const vcl::TStrings* AKeyNames) override {
    vcl::IPtr<TQvStructure> structure = vcl::New<TQvNewStructure>();
    if (AKeyNames->Count() == 0) {
      for (TQvBusinessKeyDescRecord& k : Keys) structure->AddKeyDesc(&k);
    } else {
      for (vcl::Integer i = 0; i < AKeyNames->Count(); ++i)
        for (TQvBusinessKeyDescRecord& k : Keys)
          if (vcl::SameText(k.FName, AKeyNames->Strings(i))) structure->AddKeyDesc(&k);
    }
    vcl::IPtr<IQvKeysStructure> keys;
    vcl::Supports<IQvKeysStructure>(static_cast<IQvStructure*>(structure.get()), keys);
    return keys;
  }
};

class TCustomKeys : public vcl::TInterfacedObject, public IQvMonikerPackageCustomKeys {
  VCL_CLASS(TCustomKeys, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvMonikerPackageCustomKeys)
 public:
  void Add(vcl::TStrings* AKeyNames) override { AKeyNames->Add(u"Extra"); }
};

TEST_F(Packages, DefaultKeysAreTheCallersThenTheFlaggedOnesKnownToTheClass) {
  const vcl::TGUID clsid = vcl::GuidOf("{5A5A5A5A-0000-0000-0000-000000000001}");
  auto source = vcl::New<TAllKeysSource>();
  struct TKey {
    const char16_t* Name;
    TQvBusinessKeyFlags Flags;
  } keys[] = {{u"ID", KeyFlag(kfInternal)}, {u"Name", 0}, {u"Code", KeyFlag(kfDefault)}, {u"Amount", 0}};
  for (const TKey& k : keys) {
    TQvBusinessKeyDescRecord r;
    r.SetName(k.Name);
    r.DataType = ktString;
    r.Flags = k.Flags;
    source->Keys.push_back(r);
  }
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  space->Dummies[clsid] = vcl::IPtr<IQvBusinessObject>(source.get());
  package.SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space.get()));
  vcl::TStringList defaults;
  defaults.Add(u"Amount");
  vcl::String defaultKey = u"Missing";  // the class has no such key
  package.SetDefaultKeysDefinition(clsid, &defaults, defaultKey, vcl::IPtr<IQvMonikerPackageCustomKeys>(vcl::New<TCustomKeys>()));
  vcl::TStringList names;
  package.GetKeysDefinition()->FillKeyNames(&names);
  std::vector<vcl::String> got;
  for (vcl::Integer i = 0; i < names.Count(); ++i) got.push_back(names.Strings(i));
  EXPECT_EQ(got, (std::vector<vcl::String>{u"Amount", u"ID", u"Code"}));  // "Extra" is unknown: dropped
  EXPECT_EQ(defaultKey, u"Amount");  // the first key that is not internal
  package.SetObjectSpace(nullptr);
}

/// The host's moniker factory: notes what it is asked.
class TMonikerFactory : public vcl::TInterfacedObject, public IQvMonikerFactory {
  VCL_CLASS(TMonikerFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvMonikerFactory)
 public:
  std::vector<std::tuple<vcl::Integer, vcl::Integer, vcl::TGUID, vcl::String, vcl::Integer>> Asked;
  bool MakesNone = false;
  vcl::IPtr<IQvBusinessMoniker> NewMoniker(vcl::Integer A1, vcl::Integer A2, const vcl::TGUID& ACLSID,
                                           const vcl::String& AOID, vcl::Integer A3) override {
    Asked.emplace_back(A1, A2, ACLSID, AOID, A3);
    if (MakesNone) return nullptr;
    auto m = vcl::New<TPackageMonikerDouble>();
    m->OID = AOID;
    return m;
  }
  vcl::IPtr<IQvBusinessMoniker> NewMonikerByOID(const vcl::TGUID&, const vcl::String&, bool) override {
    qrl::QRLSystem::NotImplemented();
  }
};

class TContextSpace : public business::test::TObjectSpaceDouble {
  VCL_CLASS(TContextSpace, business::test::TObjectSpaceDouble)
 public:
  vcl::IPtr<qrl::IQvApplicationContext> Context;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return Context; }
};

/// A wait window that does nothing.
class TQuietWaitWin : public vcl::TInterfacedObject, public core::IQvWaitWinObject {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvWaitWinObject)
 public:
  void Start(const vcl::String&, const vcl::String&, vcl::Integer, vcl::Integer) override {}
  void Stop(vcl::Integer) override {}
  void StopAll() override {}
  void Break() override {}
  void UnBreak() override {}
  void SetText(const vcl::String&) override {}
  void SetMax(vcl::Integer) override {}
  void Reset() override {}
  bool StepIt() override { return false; }
};

TEST(PackageMonikers, ANonInteractiveContextKeepsTheWaitWindow) {
  auto context = vcl::New<qrl::TQvApplicationContext>();
  auto interactive = vcl::New<project::TQvInteractiveACe>();
  vcl::IPtr<qrl::IQvApplicationContext>(context.get())
      .As<qrl::IQvApplicationContextInternals>()
      ->RegisterExtension(project::IQvInteractiveACe::IID, vcl::IPtr<vcl::IInterface>(interactive.get()));
  auto space = vcl::New<TContextSpace>();
  space->Context = vcl::IPtr<qrl::IQvApplicationContext>(context.get());
  vcl::IPtr<core::IQvWaitWinObject> first = vcl::New<TQuietWaitWin>(), second = vcl::New<TQuietWaitWin>();
  TQvMonikerPackage package;
  package.SetWaitWin(first);  // no object space yet: taken
  EXPECT_EQ(package.GetWaitWin(), first);
  package.SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space.get()));
  package.SetWaitWin(second);  // interactive: taken
  EXPECT_EQ(package.GetWaitWin(), second);
  interactive->SetToNonInteractive();
  package.SetWaitWin(first);
  EXPECT_EQ(package.GetWaitWin(), second);
  package.SetObjectSpace(nullptr);
  // The context and its initialised add-in hold each other until the context is disposed.
  vcl::IPtr<qrl::IQvApplicationContext>(context.get()).As<qrl::IQvDisposable>()->Dispose();
}

/// An application context with the host's moniker factory, and an object space that answers it
/// while Context is set.
struct TFactoryContext {
  vcl::IPtr<qrl::TQvApplicationContext> context = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<TMonikerFactory> factory = vcl::New<TMonikerFactory>();
  vcl::IPtr<TContextSpace> space = vcl::New<TContextSpace>();

  TFactoryContext() {
    vcl::IPtr<qrl::IQvApplicationContext>(context.get())
        .As<qrl::IQvApplicationContextInternals>()
        ->RegisterExtension(IQvMonikerFactory::IID, vcl::IPtr<vcl::IInterface>(factory.get()));
  }
  ~TFactoryContext() {
    space->Context = nullptr;
    vcl::IPtr<qrl::IQvApplicationContext>(context.get()).As<qrl::IQvDisposable>()->Dispose();
  }
};

TEST(PackageMonikers, WithoutAnObjectHandlerTheContextsFactoryMakesTheMoniker) {
  TFactoryContext f;
  auto& [context, factory, space] = f;
  space->Context = vcl::IPtr<qrl::IQvApplicationContext>(context.get());
  const vcl::TGUID clsid = vcl::GuidOf("{6B6B6B6B-0000-0000-0000-000000000001}");
  {
    TQvMonikerPackage package;
    package.SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space.get()));
    package.SetBusinessObjectCLSID(clsid);
    const vcl::Integer c = package.Add(u"0000000009");
    EXPECT_EQ(package.GetMoniker(c)->GetOID(), u"0000000009");
    package.GetMoniker(c);  // held: not made again
    ASSERT_EQ(factory->Asked.size(), 1u);
    EXPECT_EQ(factory->Asked[0], std::make_tuple(0, 3, clsid, vcl::String(u"0000000009"), 0));
  }
}

// A package asked for a moniker it has no way to make (no object handler and no object space, a space
// without an application context, or a factory that makes none) says so, and its entry stays without a
// moniker: once the way is there, the same entry gets its moniker.
TEST(PackageMonikers, AMonikerThatCannotBeMadeIsAnErrorAndTheEntryStaysUsable) {
  TFactoryContext f;
  auto& [context, factory, space] = f;
  {
    TQvMonikerPackage package;
    const vcl::Integer c = package.Add(u"0000000007");
    EXPECT_THROW(package.GetMoniker(c), vcl::EAssertionFailed);  // no object space
    package.SetObjectSpace(vcl::IPtr<IQvObjectSpace>(space.get()));
    EXPECT_THROW(package.GetMoniker(c), vcl::EAssertionFailed);  // a space without a context
    space->Context = vcl::IPtr<qrl::IQvApplicationContext>(context.get());
    factory->MakesNone = true;
    EXPECT_THROW(package.GetMoniker(c), vcl::EAssertionFailed);
    EXPECT_FALSE(package.HoldsMoniker(c));
    factory->MakesNone = false;
    EXPECT_EQ(package.GetMoniker(c)->GetOID(), u"0000000007");
    EXPECT_TRUE(package.HoldsMoniker(c));
  }
}

}  // namespace

// An OnFilterItem handler that deletes the entry it rejects, or clears the package, has done what the
// rejection does: adding goes on without an error, and an entry added by the handler stays.
struct TDeletingFilter {
  TQvMonikerPackage* Package;
  std::function<void(TQvMonikerPackage&, vcl::Integer)> Change;
  void Filter(TQvPackageItem* AItem, bool& Accept) {
    Accept = false;
    Change(*Package, Package->Count() - 1);
  }
};

TEST_F(Packages, AFilterThatDeletesItsEntryOrClearsThePackageRejectsWithoutAnError) {
  struct TCase {
    const char* Name;
    std::function<void(TQvMonikerPackage&, vcl::Integer)> Change;
    std::vector<vcl::String> OIDs;  // what the package holds afterwards
  } cases[] = {
      {"deletes the entry", [](TQvMonikerPackage& AP, vcl::Integer ACookie) { AP.Delete(ACookie); }, {u"0"}},
      {"clears the package", [](TQvMonikerPackage& AP, vcl::Integer) { AP.Clear(); }, {}},
      {"clears the package and adds another",
       [](TQvMonikerPackage& AP, vcl::Integer) {
         AP.Clear();
         AP.Add(u"other");
       },
       {u"other"}},
  };
  for (const TCase& c : cases) {
    for (const bool valueRow : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (valueRow ? ", value row" : ", OID alone"));
      package.OnFilterItem = nullptr;
      package.Clear();
      package.Add(u"0");
      TDeletingFilter filter{&package, c.Change};
      package.OnFilterItem = TQvFilterItemEvent(&filter, &TDeletingFilter::Filter);
      EXPECT_EQ(ErrorCode([&] { valueRow ? package.Add({u"x", u"k"}, 0) : package.Add({u"x"}, 0); }), 0);
      package.OnFilterItem = nullptr;
      std::vector<vcl::String> oids;
      for (const vcl::Integer cookie : Cookies()) oids.push_back(package.GetOID(cookie));
      EXPECT_EQ(oids, c.OIDs);
    }
  }
}

// An entry is held by the active key indexes at the positions it has values for (an entry without
// keys under the empty key at all): when its object gives it fewer or more keys, the indexes follow,
// and deleting it leaves no cookie behind; loading an index skips entries without a value there.
TEST_F(Packages, KeyIndexesFollowAnEntryWhoseNumberOfKeysChanges) {
  using E = std::vector<std::pair<vcl::String, int64_t>>;
  struct TCase {
    const char* Name;
    std::vector<vcl::String> Row;               // OID first, then the stored keys
    std::vector<vcl::String> ObjectKeys;        // what the object gives
    E Code, Amount;                             // the key indexes afterwards
  } cases[] = {
      {"fewer keys", {u"7", u"Q", u"5"}, {u"R"}, {{u"R", 0}}, {}},
      {"more keys", {u"7", u"Q"}, {u"R", u"9"}, {{u"R", 0}}, {{u"9", 0}}},
      {"no keys", {u"7", u"Q", u"5"}, {}, {{u"", 0}}, {}},  // the unique Amount index files no empty key
  };
  for (const TCase& c : cases) {
    for (const bool loadFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (loadFirst ? ", indexes loaded first" : ", indexes loaded after"));
      package.Clear();
      package.GetKeysDefinition()->GetKeyDescriptions()->Clear();
      TwoKeys(true);
      const vcl::Integer amount = 2;
      package.RebuildIndexes();
      if (loadFirst) {
        package.GetIndex(1);
        package.GetIndex(amount);
      }
      const vcl::Integer cookie = package.Add(c.Row, 0);
      if (!loadFirst) {
        EXPECT_EQ(ErrorCode([&] { package.GetIndex(1); }), 0);
        EXPECT_EQ(ErrorCode([&] { package.GetIndex(amount); }), 0) << "an entry without a value there";
      }
      objects[u"7"] = vcl::New<TKeyedObjectDouble>();
      objects[u"7"]->OID = u"7";
      objects[u"7"]->Keys = c.ObjectKeys;
      EXPECT_EQ(ErrorCode([&] { package.PopulateKeys(cookie, false); }), 0);
      EXPECT_EQ(IndexEntries(1), c.Code);
      EXPECT_EQ(IndexEntries(amount), c.Amount);
      package.Delete(cookie);
      EXPECT_EQ(IndexEntries(1), E{});
      EXPECT_EQ(IndexEntries(amount), E{}) << "a deleted entry leaves no cookie in a key index";
    }
  }
}
