// The common base of the business datasets: a failed row read reported with its reason, no
// resynchronisation while editing, close without cancel events, the external load cache and its
// interfaces.
#include "memdata/CommonDataSet.h"

#include <gtest/gtest.h>

#include "base/Rtti.h"
#include "business/BusinessDoubles.h"
#include "core/QvError.h"

namespace {

using namespace cmpl;
using namespace vcl;

/// A business dataset over the dataset layer's records whose current row can be made to fail.
class TFailingDataSet : public TQvCommonDataSet {
 public:
  // Off at first, so that the row appended in SetUp is read normally.
  bool FailCurrent = false;
  String Reason;

 protected:
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override {
    // Each read starts with an empty text, so a reason left by an earlier failure is not reported
    // for a later one.
    LastRowErrorText().clear();
    // Only a read of the current row fails; reads that move to another row still go to the base
    // class.
    if (FailCurrent && AGetMode == gmCurrent) {
      // The reason is stored before DatabaseError, which throws and would skip anything after it.
      LastRowErrorText() = Reason;
      if (ADoCheck) DatabaseError(u"Record not found", this);
      return grError;
    }
    return TQvCommonDataSet::GetRecord(ABuffer, AGetMode, ADoCheck);
  }
};

struct TCommon : ::testing::Test {
  TFailingDataSet ds;
  // Leaves the dataset open on one posted row with N = 1, which the tests below start from.
  void SetUp() override {
    ds.FieldDefs().Add(u"N", ftInteger);
    ds.Open();
    ds.AppendRecord({Variant(1)});
  }
};

// A recorded reason turns the dataset layer's error into a QvError with the reason as its message;
// a reason of blanks counts as none.
TEST_F(TCommon, ResyncReportsWhyTheRowFailedToLoad) {
  ds.FailCurrent = true;
  ds.Reason = u"Firma byla smazána";
  try {
    // With rmExact the dataset layer insists on the current record and raises when it cannot be
    // read.
    ds.Resync(rmExact);
    FAIL();
  } catch (const core::QvError& e) {
    EXPECT_EQ(u"Firma byla smazána", e.Message());
  }
  ds.Reason = u"  ";  // no reason recorded: the dataset layer's error passes unchanged
  EXPECT_THROW(
      {
        try {
          ds.Resync(rmExact);
        } catch (const core::QvError&) {
          // Reports a replaced error by itself, without relying on how QvError and EDatabaseError
          // are related.
          ADD_FAILURE() << "replaced";
          throw;
        }
      },
      EDatabaseError);
}

TEST_F(TCommon, ResyncWhileEditingLeavesTheBuffers) {
  ds.Edit();
  // The value is not posted; it lives only in the edit buffer, which a reread of the row would
  // overwrite.
  ds.FieldByName(u"N").SetAsInteger(5);
  // From here a read of the current row fails, so a Resync that touched the row would throw
  // instead of returning.
  ds.FailCurrent = true;
  ds.Reason = u"x";
  ds.Resync(rmExact);
  EXPECT_EQ(5, ds.FieldByName(u"N").AsInteger());
  // Switched off before Cancel, which may read the current row again.
  ds.FailCurrent = false;
  ds.Cancel();
}

struct TEvents {
  std::vector<String> Log;
  void BeforeClose(TDataSet*) { Log.push_back(u"BeforeClose"); }
  void AfterClose(TDataSet*) { Log.push_back(u"AfterClose"); }
  void BeforeCancel(TDataSet*) { Log.push_back(u"BeforeCancel"); }
  void AfterCancel(TDataSet*) { Log.push_back(u"AfterCancel"); }
};

// Comparing the whole log checks both that the cancel events are absent and that the close events
// come in order.
TEST_F(TCommon, ClosingWhileInsertingRunsNoCancelEvents) {
  TEvents e;
  ds.BeforeClose = {&e, &TEvents::BeforeClose};
  ds.AfterClose = {&e, &TEvents::AfterClose};
  ds.BeforeCancel = {&e, &TEvents::BeforeCancel};
  ds.AfterCancel = {&e, &TEvents::AfterCancel};
  // Gives Close an unposted row to discard, the case in which a cancel would otherwise take place.
  ds.Insert();
  ds.Close();
  EXPECT_EQ((std::vector<String>{u"BeforeClose", u"AfterClose"}), e.Log);
}

TEST_F(TCommon, InterfacesBofEofAndTheEvaluator) {
  ds.First();
  EXPECT_TRUE(ds.IsBOF());
  // The only row is also the last, yet the end is reached only by trying to move past it.
  EXPECT_FALSE(ds.IsEOF());
  IInterface& self = static_cast<IQvDataSetToEvaluator&>(ds);
  IPtr<qrl::IQvInstance> instance;
  ASSERT_TRUE(Supports(&self, instance));
  EXPECT_EQ(&ds, instance->GetInstance());
  IPtr<qrl::IQvHeldObject> held;
  ASSERT_TRUE(Supports(&self, held));
  // Two holds are matched by two releases; the fixture owns the dataset, which must still work
  // after the last release.
  held->Hold();
  held->Hold();
  held->Unhold();
  held->Unhold();
  EXPECT_EQ(1, ds.GetFieldToEvaluatorData(u"N").DataInt);
  EXPECT_EQ(u"1", ds.GetFieldDisplayText(u"N"));
  // An unknown field gives an empty text here, not an exception.
  EXPECT_EQ(u"", ds.GetFieldDisplayText(u"Nope"));
  ds.Edit();
  ds.SetModifiedFlag(true);
  EXPECT_TRUE(ds.Modified());
  ds.Cancel();
}

/// A dataset over an object space: its external load cache is given the object space when made.
class TObjectSpaceDataSet : public TQvCommonDataSet {
 public:
  // Has to be set before the first request for the cache, because it is handed over during set-up.
  IPtr<business::IQvObjectSpace> Space;
  int Inits = 0;
  bool FailInit = false;

 protected:
  void InitExternalLoadCache() override {
    // Counted before the possible throw, so failed set-ups are included.
    ++Inits;
    if (FailInit) throw Exception(u"no object space");
    // Asks for the cache while it is being set up: this call must return that same cache without
    // starting a second set-up, which the tests check by Inits being 1.
    ExternalLoadCache().As<business::IQvObjectSpaceInjection>()->SetObjectSpace(Space);
  }
};

const TGUID kFirm = GuidOf("{99999999-0000-0000-0000-000000000002}");

struct TLoadCache : ::testing::Test {
  IPtr<business::test::TObjectSpaceDouble> space = New<business::test::TObjectSpaceDouble>();
  TObjectSpaceDataSet ds;
  void SetUp() override {
    auto firm = New<business::test::TBusinessObjectDouble>();
    firm->OID = u"1000000001";
    space->Objects[{kFirm, u"1000000001"}] = firm;
    ds.Space = space;
    ds.FieldDefs().Add(u"N", ftInteger);
  }
  /// Loads the firm through the dataset's cache; returns how often the object space was asked so far.
  size_t LoadFirm() {
    EXPECT_NE(ds.ExternalLoadCache()->LoadBusinessObject(kFirm, u"1000000001", false), nullptr);
    // The count is cumulative, so a number that stays the same means the cache answered without
    // asking the object space.
    return space->Loads.size();
  }
};

TEST_F(TLoadCache, MadeOnceOnFirstRequestAndSetUpOnce) {
  // LoadCache is off by default, and the cache is still made on request; the flag governs what
  // closing does.
  EXPECT_FALSE(ds.LoadCache());
  const auto first = ds.ExternalLoadCache();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first.get(), ds.ExternalLoadCache().get());
  EXPECT_EQ(1, ds.Inits);
  EXPECT_EQ(first.As<business::IQvObtainObjectSpace>()->GetObjectSpace().get(),
            static_cast<business::IQvObjectSpace*>(space.get()));
  EXPECT_EQ(1u, LoadFirm());
  EXPECT_EQ(1u, LoadFirm()) << "the second load is served from the cache";
}

// The exception reaches the caller and the half-made cache is dropped. Were it kept, the next
// request would return a cache without an object space.
TEST_F(TLoadCache, ACacheWhoseSetUpFailedIsNotKept) {
  ds.FailInit = true;
  EXPECT_THROW(ds.ExternalLoadCache(), Exception);
  ds.FailInit = false;
  EXPECT_EQ(1u, LoadFirm()) << "the next request makes and sets up a new cache";
  EXPECT_EQ(2, ds.Inits);
}

/// Closing with LoadCache set forgets the loaded objects; without it they stay, across reopening.
class TLoadCacheOnClose : public TLoadCache, public ::testing::WithParamInterface<bool> {};

// With the flag set, the load after reopening asks the object space again, so the count goes from
// 1 to 2; without it the count stays 1. Inits stays 1 both ways: closing empties the cache but
// keeps the object.
TEST_P(TLoadCacheOnClose, ClosingEmptiesTheCacheOnlyWithLoadCache) {
  const bool clearOnClose = GetParam();
  ds.SetLoadCache(clearOnClose);
  ds.Open();
  EXPECT_EQ(1u, LoadFirm());
  ds.Close();
  ds.Open();
  EXPECT_EQ(clearOnClose ? 2u : 1u, LoadFirm());
  EXPECT_EQ(1, ds.Inits);
}

INSTANTIATE_TEST_SUITE_P(CommonDataSet, TLoadCacheOnClose, ::testing::Bool());

TEST_F(TLoadCache, LoadCacheIsPublished) {
  EXPECT_FALSE(GetPropValue(ds, u"LoadCache").AsBoolean());
  SetPropValue(ds, u"LoadCache", Variant(true));
  EXPECT_TRUE(ds.LoadCache());
  EXPECT_TRUE(GetPropValue(ds, u"LoadCache").AsBoolean());
}

// Closing has to look for an existing cache without going through the request that makes one.
TEST_F(TLoadCache, ClosingMakesNoCache) {
  ds.SetLoadCache(true);
  ds.Open();
  ds.Close();
  EXPECT_EQ(0, ds.Inits) << "a dataset that never asked for the cache gets none on close";
}

}  // namespace
