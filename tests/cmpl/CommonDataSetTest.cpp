// The common base of the business datasets: a failed row read reported with its reason, no
// resynchronisation while editing, close without cancel events, and its interfaces.
#include "cmpl/CommonDataSet.h"

#include <gtest/gtest.h>

#include "core/QvError.h"

namespace {

using namespace cmpl;
using namespace vcl;

/// A business dataset over the dataset layer's records whose current row can be made to fail.
class TFailingDataSet : public TQvCommonDataSet {
 public:
  bool FailCurrent = false;
  String Reason;

 protected:
  // The reason is cleared on each read, so a text left from an earlier failure cannot be reported
  // for a later one. Only gmCurrent fails; the other modes read the row as usual. With ADoCheck
  // the failure is an EDatabaseError, without it a plain grError.
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override {
    LastRowErrorText().clear();
    if (FailCurrent && AGetMode == gmCurrent) {
      LastRowErrorText() = Reason;
      if (ADoCheck) DatabaseError(u"Record not found", this);
      return grError;
    }
    return TQvCommonDataSet::GetRecord(ABuffer, AGetMode, ADoCheck);
  }
};

struct TCommon : ::testing::Test {
  TFailingDataSet ds;
  void SetUp() override {
    ds.FieldDefs().Add(u"N", ftInteger);
    ds.Open();
    ds.AppendRecord({Variant(1)});
  }
};

TEST_F(TCommon, ResyncReportsWhyTheRowFailedToLoad) {
  ds.FailCurrent = true;
  ds.Reason = u"Firma byla smazána";
  try {
    ds.Resync(rmExact);
    FAIL();
  } catch (const core::QvError& e) {
    EXPECT_EQ(u"Firma byla smazána", e.Message());
  }
  ds.Reason = u"  ";  // no reason recorded: the dataset layer's error passes unchanged
  // The inner handler singles out a core::QvError: a reason of blanks only must not turn into a
  // QvError with a blank message.
  EXPECT_THROW(
      {
        try {
          ds.Resync(rmExact);
        } catch (const core::QvError&) {
          ADD_FAILURE() << "replaced";
          throw;
        }
      },
      EDatabaseError);
}

TEST_F(TCommon, ResyncWhileEditingLeavesTheBuffers) {
  ds.Edit();
  ds.FieldByName(u"N").SetAsInteger(5);
  ds.FailCurrent = true;
  ds.Reason = u"x";
  // A reread of the current row would fail here, so a quiet return with the 5 still in the field
  // shows that the row was not read.
  ds.Resync(rmExact);
  EXPECT_EQ(5, ds.FieldByName(u"N").AsInteger());
  // The row is made readable again first, so a reread during Cancel can succeed.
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

TEST_F(TCommon, ClosingWhileInsertingRunsNoCancelEvents) {
  TEvents e;
  ds.BeforeClose = {&e, &TEvents::BeforeClose};
  ds.AfterClose = {&e, &TEvents::AfterClose};
  // The cancel events are wired too, so their absence from the log means that they did not run.
  ds.BeforeCancel = {&e, &TEvents::BeforeCancel};
  ds.AfterCancel = {&e, &TEvents::AfterCancel};
  ds.Insert();
  ds.Close();
  EXPECT_EQ((std::vector<String>{u"BeforeClose", u"AfterClose"}), e.Log);
}

TEST_F(TCommon, InterfacesBofEofAndTheEvaluator) {
  ds.First();
  EXPECT_TRUE(ds.IsBOF());
  EXPECT_FALSE(ds.IsEOF());
  IInterface& self = static_cast<IQvDataSetToEvaluator&>(ds);
  IPtr<qrl::IQvInstance> instance;
  ASSERT_TRUE(Supports(&self, instance));
  EXPECT_EQ(&ds, instance->GetInstance());
  IPtr<qrl::IQvHeldObject> held;
  ASSERT_TRUE(Supports(&self, held));
  // The holds are balanced, and the dataset must outlive the last Unhold: it is a member of the
  // fixture and is used again below.
  held->Hold();
  held->Hold();
  held->Unhold();
  held->Unhold();
  EXPECT_EQ(1, ds.GetFieldToEvaluatorData(u"N").DataInt);
  EXPECT_EQ(u"1", ds.GetFieldDisplayText(u"N"));
  // An unknown field name gives an empty text, not an exception.
  EXPECT_EQ(u"", ds.GetFieldDisplayText(u"Nope"));
  ds.Edit();
  ds.SetModifiedFlag(true);
  EXPECT_TRUE(ds.Modified());
  ds.Cancel();
}

}  // namespace
