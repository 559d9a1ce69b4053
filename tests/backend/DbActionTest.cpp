// Action execution: the statement an action takes (class or object action, macro parameters, the
// session key), the chunks of rows under a data size limit and the held statement between them, the
// rows-affected check, preparation, and the action commands running it all.
#include "backend/DbAction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/DbCommands.h"
#include "backend/DbDoubles.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::TDbContextDouble;
using test::TDbSessionDouble;
using test::TLog;
using test::TSQLCommandDouble;
using vcl::IPtr;
using vcl::String;

const vcl::TGUID kClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// The packed class id is part of the statement keys and the profiler names that the tests look for
// in the log.
const String kPacked = qrl::QRLGuid::Pack(kClass);

/// A statement producing RowCount integer rows, affecting Affected rows.
class TActionCommandDouble : public TSQLCommandDouble {
  VCL_CLASS(TActionCommandDouble, TSQLCommandDouble)
 public:
  // The log is a shared pointer. The base receives a copy first, because bases are initialised
  // before members and the move would leave ALog empty for it.
  TActionCommandDouble(TLog ALog, String ASQL) : TSQLCommandDouble(ALog, std::move(ASQL)), FLog(std::move(ALog)) {}
  // Logs the parameters in field order, so the tests see both the values and their sequence. The
  // entry is written before the simulated failure, so a run that throws is logged as well.
  void Execute(TQvRowBuffer& AParams, TQvMultiRowsBuffer& ARows) override {
    String seen;
    for (vcl::Integer i = 0; i < AParams.Structure().FieldCount(); ++i)
      seen += u" " + AParams.Structure().GetField(i)->FFieldName + u"=" + AParams.GetDataAsString(i);
    FLog->push_back(u"Execute" + seen);
    if (Throws) throw vcl::Exception(u"spojení přerušeno");
    // Run n takes entry n of the list. Once the list is used up, Affected keeps its last value;
    // with {1, 0, 1} the second run reports 0.
    if (FRuns < static_cast<vcl::Integer>(AffectedPerRun.size())) Affected = AffectedPerRun[FRuns];
    ++FRuns;
    // The column is added only to a buffer without fields. Repeated runs into the same buffer
    // therefore keep the rows already there, which the batch of selects relies on.
    if (ARows.Structure().FieldCount() == 0) {
      ARows.Structure().BeginUpdate();
      ARows.Structure().AddNewField()->Init(u"N", core::dtInteger, 0);
      ARows.Structure().EndUpdate();
      ARows.Structure().CalculateRecordSize();
    }
    // Rewinds the row cursor so that the same double can be run again. FRuns is not reset, because
    // it counts runs over the whole life of the command.
    FPos = 0;
  }
  // Describes two columns where Execute makes one, so a test can tell from the field count which
  // of the two filled a structure.
  void PrepareStructure(TQvRowBufferStructure& AStructure, TQvRowBuffer&) override {
    AStructure.BeginUpdate();
    AStructure.AddNewField()->Init(u"N", core::dtInteger, 0);
    AStructure.AddNewField()->Init(u"NAME", core::dtString, 10);
    AStructure.EndUpdate();
    AStructure.CalculateRecordSize();
  }
  bool GetEOF() override { return FPos >= RowCount; }
  // Writes the cursor position into the current row of ARows, so the reader has to add a row
  // before each fetch.
  void Fetch(TQvMultiRowsBuffer& ARows) override { ARows.SetIntData(0, FPos); }
  // Moves on and tells whether a row is there: with RowCount 2 it answers true once and then
  // false.
  bool Next() override { return ++FPos < RowCount; }
  bool GetIsSelectSQL() override { return IsSelect; }
  vcl::Integer RowsAffected() override { return Affected; }
  void ClearInputParametersIndexCache() override { FLog->push_back(u"ClearIndexes"); }

  vcl::Integer RowCount = 0;
  vcl::Integer Affected = 0;
  std::vector<vcl::Integer> AffectedPerRun;
  bool IsSelect = true;

 private:
  TLog FLog;
  vcl::Integer FPos = 0;
  vcl::Integer FRuns = 0;
};

/// A session that holds statements and prepares action statement doubles.
class TActionSessionDouble : public TDbSessionDouble, public IDbHoldSession {
  VCL_CLASS(TActionSessionDouble, TDbSessionDouble)
  VCL_INTERFACES(TDbSessionDouble, IDbHoldSession)
 public:
  explicit TActionSessionDouble(TLog ALog) : TDbSessionDouble(ALog), FLog(std::move(ALog)) {}
  // Creates the command on the first call and hands out the same one afterwards, whatever the key.
  // The provider therefore runs once, and the size of Prepared tells how often a text was built.
  qrl::CoreTypes::TPair<bool, IPtr<IQvSQLCommand>> SQLCommand(const String& AKey,
                                                             const TSQLProvider& AProvider) override {
    FLog->push_back(u"SQLCommand " + AKey);
    if (!Command) {
      // Starts as true so that a false recorded in ProviderFlags must have been set by the
      // provider.
      bool flag = true;
      const String text = AProvider(flag);
      Prepared.push_back(text);
      ProviderFlags.push_back(flag);
      Command = vcl::New<TActionCommandDouble>(FLog, text);
      if (Setup) Setup(*Command);
    }
    return qrl::CoreTypes::TPair<bool, IPtr<IQvSQLCommand>>::Create(true, IPtr<IQvSQLCommand>(Command));
  }
  // Keeps one statement at a time under the fixed id H1; holding another replaces it.
  String HoldSQLCommand(const String& AKey, const vcl::TGUID& APersistClassId, vcl::Integer ACode,
                        const TMaybe<String>& AObjId,
                        const qrl::CoreTypes::TPair<bool, IPtr<IQvSQLCommand>>& ACommand) override {
    FLog->push_back(u"Hold " + AKey);
    Held = THoldSQLCommand::Create(APersistClassId, ACode, AObjId, ACommand);
    return u"H1";
  }
  // An id other than H1 answers an empty record, which is how the tests get a hold that does not
  // exist.
  THoldSQLCommand HeldSQLCommand(const String& AHoldId) override {
    return AHoldId == u"H1" ? Held : THoldSQLCommand{};
  }
  void ReleaseSQLCommand(const String& AHoldId) override {
    FLog->push_back(u"Release " + AHoldId);
    Held = THoldSQLCommand{};
  }

  IPtr<TActionCommandDouble> Command;
  // Runs once, right after the command is created, so a test has to set it before its first
  // execution.
  std::function<void(TActionCommandDouble&)> Setup;
  THoldSQLCommand Held;

 private:
  TLog FLog;
};

class DbAction : public ::testing::Test {
 protected:
  // The action unit is initialised last and finalised first, so the units set up before it are
  // there for as long as it is.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
    InitializeBackendDbActionUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDbActionUnit();
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }

  // Action 7 exists for the class only, while action 12 has both a class and an object statement
  // with different texts. That lets the tests see which of the two was taken. A test that needs
  // another text replaces the entry before running.
  DbAction() {
    FSession = vcl::New<TActionSessionDouble>(FLog);
    FSession->Descriptor->SetCmdClassAction(7, u"SELECT N FROM T");
    FSession->Descriptor->SetCmdObjectAction(12, u"UPDATE T SET A = 1 WHERE ID = :OBJID");
    FSession->Descriptor->SetCmdClassAction(12, u"UPDATE T SET X = :X WHERE ID = :OBJID");
    FCtx = vcl::New<TDbContextDouble>(IPtr<ISession>(FSession), nullptr);
  }

  // Looks for the whole entry, not a part of it, anywhere in the log; the order of entries is not
  // checked here.
  bool Logged(const String& AEntry) const { return std::count(FLog->begin(), FLog->end(), AEntry) > 0; }

  TLog FLog = std::make_shared<std::vector<String>>();
  IPtr<TActionSessionDouble> FSession;
  IPtr<IContext> FCtx;
};

TEST_F(DbAction, ClassActionTakesTheClassStatementAndItsKeyAndProfilerName) {
  auto recorder = vcl::New<test::TProfilerDouble>(FLog);
  FSession->FProfiler = IPtr<profiler::IQvProfiler>(recorder);
  TActionItem item = TActionItem::Create(kClass, 7, false);
  const TActionResult r = ExecuteActionSQL(FCtx, item);
  ASSERT_EQ(FSession->Prepared.size(), 1u);
  EXPECT_EQ(FSession->Prepared[0], u"SELECT N FROM T");
  // The text has no macro in it, so the provider reports it as not variable.
  EXPECT_FALSE(FSession->ProviderFlags[0]);
  // The key is the word Action, the packed class id, 0 for a class action, and the code. An object
  // action has -1 in place of the 0, so code 12 ends in 012 or in -112.
  EXPECT_TRUE(Logged(u"SQLCommand Action" + kPacked + u"07"));
  EXPECT_TRUE(Logged(u"Enter " + kPacked + u" Execute?C7"));
  // The profiler bracket has to close after everything else, the closing of the statement
  // included, so its exit is the last entry.
  EXPECT_EQ(FLog->back(), u"Exit " + kPacked + u" Execute?C7");
  EXPECT_TRUE(Logged(u"Close"));
  EXPECT_TRUE(r.HoldSQLCommandID.empty());
}

// The object id and the free SQL text go to the statement's parameters, not to the caller's: a
// command run in the process shares its action with the caller, who runs it again for the next
// object, and that run binds the next object's id alone.
TEST_F(DbAction, ObjectActionCommandAddsObjIdAndTakesTheObjectStatement) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.Affected = 1;
  };
  // Replaces the statement from the fixture with one that has a place for the free SQL text.
  FSession->Descriptor->SetCmdObjectAction(12, u"UPDATE T SET A = 1 WHERE ID = :OBJID AND {SQL}");
  TActionItem item = TActionItem::Create(kClass, 12, true);
  item.Params->Get()->NewStrData(u"A", u"1");
  item.SQL = u"B = 2";
  for (const char16_t* id : {u"000000004A", u"000000004B"}) {
    SCOPED_TRACE(vcl::UTF8Encode(id));
    // Without this, entries of the first run could satisfy the checks of the second.
    FLog->clear();
    item.ObjId = TMaybe<String>::Create(false, id);
    IPtr<IMsg> msg = TExecuteActionCmd::New(item)->Run(FCtx);
    // The order is the action's own parameters, then OBJID, then the SQL text under its macro
    // name.
    EXPECT_TRUE(Logged(u"Execute A=1 OBJID=" + String(id) + u" @{SQL}=B = 2"));
    EXPECT_TRUE(Logged(u"SQLCommand Action" + kPacked + u"-112"));
    // Not a select and no transaction open: its own transaction around it.
    EXPECT_TRUE(
        Logged(u"Start " + vcl::IntToStr(static_cast<vcl::Integer>(TQvTransactionType::taReadCommited))));
    EXPECT_TRUE(Logged(u"Commit"));
    EXPECT_EQ(msg.As<IExecuteActionMsg>()->Result().RowsAffected, 1);
    const TQvRowBufferStructure& params = item.Params->Get()->Structure();
    ASSERT_EQ(params.FieldCount(), 1) << vcl::UTF8Encode(params.Text());
    EXPECT_EQ(params.GetField(0).FFieldName, u"A");
  }
  // Two runs, one prepared text: the object id is bound as a parameter and is not part of the
  // statement.
  ASSERT_EQ(FSession->Prepared.size(), 1u);
  EXPECT_EQ(FSession->Prepared[0], u"UPDATE T SET A = 1 WHERE ID = :OBJID AND B = 2");
}

TEST_F(DbAction, MacroParametersFillPlaceholdersAndMarkTheTextVariable) {
  FSession->Descriptor->SetCmdClassAction(8, u"SELECT N FROM T WHERE {SQL} AND {W}");
  TActionItem item = TActionItem::Create(kClass, 8, false);
  item.SQL = u"N > 1";
  // The leading @ makes this a macro parameter: its value goes into the text at {W} and is not
  // bound to the statement.
  item.Params->Get()->NewStrData(u"@{W}@", u"");
  TExecuteActionCmd::New(item)->Run(FCtx);
  ASSERT_EQ(FSession->Prepared.size(), 1u);
  EXPECT_EQ(FSession->Prepared[0], u"SELECT N FROM T WHERE N > 1 AND  ");
  // A text filled from macros can differ from call to call under the same key, so the provider
  // reports it as variable, unlike the plain statement of action 7.
  EXPECT_TRUE(FSession->ProviderFlags[0]);
  EXPECT_FALSE(Logged(u"Start 1"));  // a select opens no transaction
}

TEST_F(DbAction, MacroParameterOfAnotherTypeIsAnAssertion) {
  TActionItem item = TActionItem::Create(kClass, 7, false);
  // Macros are put into the text as strings, so an integer under a name beginning with @ is
  // refused even though this statement has no placeholder for it.
  item.Params->Get()->NewIntData(u"@N", 3);
  EXPECT_THROW(ExecuteActionSQL(FCtx, item), vcl::EAssertionFailed);
}

TEST_F(DbAction, UnstableInputParametersClearTheIndexCache) {
  TActionItem item = TActionItem::Create(kClass, 7, false);
  item.UnstableInputParameters = true;
  ExecuteActionSQL(FCtx, item);
  EXPECT_TRUE(Logged(u"ClearIndexes"));
}

TEST_F(DbAction, RowsComeInChunksUnderTheLimitAndTheHoldEndsWithTheLastChunk) {
  // The size of one row is measured on a probe buffer with the same single column, so the test
  // does not depend on how a row is laid out.
  vcl::Integer recordSize = 0;
  {
    TQvParamMultiRowsBuffer probe;
    probe.Structure().BeginUpdate();
    probe.Structure().AddNewField()->Init(u"N", core::dtInteger, 0);
    probe.Structure().EndUpdate();
    probe.Structure().CalculateRecordSize();
    probe.NewRow();
    recordSize = probe.GetDataSize();
  }
  ASSERT_GT(recordSize, 0);
  FSession->Setup = [](TActionCommandDouble& AC) { AC.RowCount = 10; };
  TActionItem item = TActionItem::Create(kClass, 7, false);
  // The limit is two and a half rows. The row that crosses it is still delivered, so a chunk holds
  // 3 rows, and 10 rows come as 3 + 3 + 3 + 1.
  item.DataSizeLimit = 2 * recordSize + recordSize / 2;  // a third row crosses it
  TActionResult r = ExecuteActionSQL(FCtx, item);
  EXPECT_EQ(r.Rows->Get()->RowCount(), 3);
  EXPECT_EQ(r.HoldSQLCommandID, u"H1");
  EXPECT_FALSE(Logged(u"Close"));  // a held statement stays open
  std::vector<vcl::Integer> chunks;
  while (!r.HoldSQLCommandID.empty()) {
    // The result carries the hold id and the limit, so each answer is the input of the next
    // request. An empty id ends the loop.
    r = TExecuteActionNextDataCmd::New(r)->Run(FCtx).As<IExecuteActionMsg>()->Result();
    chunks.push_back(r.Rows->Get()->RowCount());
  }
  EXPECT_EQ(chunks, (std::vector<vcl::Integer>{3, 3, 1}));
  EXPECT_TRUE(Logged(u"Release H1"));
}

TEST_F(DbAction, NoLimitReadsAllAndANegativeNextDataLimitDropsTheRest) {
  FSession->Setup = [](TActionCommandDouble& AC) { AC.RowCount = 10; };
  TActionItem item = TActionItem::Create(kClass, 7, false);
  TActionResult r = ExecuteActionSQL(FCtx, item);
  EXPECT_EQ(r.Rows->Get()->RowCount(), 10);
  EXPECT_TRUE(r.HoldSQLCommandID.empty());
  EXPECT_TRUE(Logged(u"Close"));

  // Any row is larger than one byte, so the first row already crosses the limit and the other nine
  // stay with the held statement.
  item.DataSizeLimit = 1;
  r = ExecuteActionSQL(FCtx, item);
  ASSERT_EQ(r.HoldSQLCommandID, u"H1");
  // A negative limit asks for no more rows: the held statement is released and the answer is
  // empty.
  r.DataSizeLimit = -1;
  r = RunActionNextData(FCtx, r);
  EXPECT_EQ(r.Rows->Get()->RowCount(), 0);
  EXPECT_TRUE(r.HoldSQLCommandID.empty());
  EXPECT_TRUE(Logged(u"Release H1"));
}

// A statement that ran in a transaction of its own and was held for its next rows, and whose commit
// then fails: the caller gets the failure and no hold id, so nothing may stay held. The hold ends,
// the statement is closed, and the session runs the action again as the first time.
TEST_F(DbAction, AHeldStatementWhoseOwnCommitFailsIsReleasedAndClosed) {
  // Not a select, so the command opens a transaction of its own; the ten rows together with the
  // limit of one byte make it hold the statement before the commit.
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.RowCount = 10;
  };
  TActionItem item = TActionItem::Create(kClass, 7, false);
  item.DataSizeLimit = 1;
  FSession->Connection->CommitThrows = true;
  try {
    TExecuteActionCmd::New(item)->Run(FCtx);
    FAIL() << "the failed commit was answered as success";
  } catch (const vcl::Exception& E) {
    // The caller sees the error of the commit itself, not one from the rollback or the release
    // that follow it.
    EXPECT_EQ(E.Message(), u"commit odmítnut");
  }
  EXPECT_TRUE(Logged(u"Hold Action" + kPacked + u"07"));
  EXPECT_TRUE(Logged(u"Rollback"));
  EXPECT_TRUE(Logged(u"Release H1"));
  EXPECT_FALSE(FSession->Held.SQLCommand.FSecond) << "the statement of the failed commit is still held";
  EXPECT_TRUE(Logged(u"Close"));
  EXPECT_FALSE(FSession->Connection->InTx);

  FSession->Connection->CommitThrows = false;
  FLog->clear();
  TActionResult r = TExecuteActionCmd::New(item)->Run(FCtx).As<IExecuteActionMsg>()->Result();
  EXPECT_EQ(r.Rows->Get()->RowCount(), 1);
  ASSERT_EQ(r.HoldSQLCommandID, u"H1");
  EXPECT_TRUE(Logged(u"Commit"));
  // After a successful commit the statement has to stay open, since its remaining nine rows are
  // still to be read.
  EXPECT_FALSE(Logged(u"Close"));
  vcl::Integer rows = 1;
  while (!r.HoldSQLCommandID.empty()) {
    // Stops the test if the hold never ends. Each request brings one row, so nine of them follow
    // the first.
    ASSERT_LT(rows, 100);
    r = TExecuteActionNextDataCmd::New(r)->Run(FCtx).As<IExecuteActionMsg>()->Result();
    rows += r.Rows->Get()->RowCount();
  }
  EXPECT_EQ(rows, 10);
}

TEST_F(DbAction, NextDataWithoutAHeldStatementIsAnAssertion) {
  // The session double knows no statement under H9, so the lookup comes back empty and the request
  // is refused.
  TActionResult r = TActionResult::Create(nullptr, 0, true, 10, u"H9");
  EXPECT_THROW(RunActionNextData(FCtx, r), vcl::EAssertionFailed);
}

TEST_F(DbAction, CheckRowsAffectedReportsOtherCountsThanOne) {
  // Affected is the count reported by the statement; a null Message means that no error is
  // expected.
  struct Case {
    vcl::Integer Affected;
    const char16_t* Message;
  };
  const Case cases[] = {{1, nullptr},
                        {0, u"Příkaz v dávce se nevykonal, záznam byl změněn jiným uživatelem."},
                        {2, u"Příkaz v dávce se vykonal více něž jednou."},
                        {-1, u"Příkaz v dávce se vykonal více něž jednou."}};
  TQvInputRowBuffer params;
  params.NewStrData(u"OBJID", u"000000004A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Affected);
    // The first argument switches the check on. With false, any count passes, even 0 or -1.
    EXPECT_NO_THROW(CheckRowsAffected(false, c.Affected, &params));
    if (!c.Message) {
      EXPECT_NO_THROW(CheckRowsAffected(true, c.Affected, &params));
      continue;
    }
    try {
      CheckRowsAffected(true, c.Affected, &params);
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& E) {
      EXPECT_EQ(E.ErrorCode(), 1110);
      EXPECT_EQ(E.Message(), String(c.Message));
      // The extended text is the OBJID taken from the parameters, so the message can be traced to
      // the object concerned.
      EXPECT_EQ(E.ExtendedText(), u"000000004A");
    }
  }
}

TEST_F(DbAction, FailedExecutionClosesTheStatementAndTheProfilerBracket) {
  auto recorder = vcl::New<test::TProfilerDouble>(FLog);
  FSession->FProfiler = IPtr<profiler::IQvProfiler>(recorder);
  // The failure comes from within Execute, after the statement was obtained and the profiler
  // bracket opened, so both have to be ended on the way out.
  FSession->Setup = [](TActionCommandDouble& AC) { AC.Throws = true; };
  TActionItem item = TActionItem::Create(kClass, 7, false);
  EXPECT_THROW(ExecuteActionSQL(FCtx, item), vcl::Exception);
  EXPECT_TRUE(Logged(u"Close"));
  EXPECT_EQ(FLog->back(), u"Exit " + kPacked + u" Execute?C7");
}

TEST_F(DbAction, PrepareAnswersTheStructureOnly) {
  TActionItem item = TActionItem::Create(kClass, 7, false);
  IPtr<IMsg> msg = TPrepareActionCmd::New(item)->Run(FCtx);
  const TActionResult r = msg.As<IPrepareActionMsg>()->Result();
  // Two columns can come only from PrepareStructure, as Execute would have made one: the statement
  // was described and not run.
  EXPECT_EQ(r.Rows->Get()->Structure().FieldCount(), 2);
  EXPECT_EQ(r.Rows->Get()->RowCount(), 0);
  EXPECT_TRUE(Logged(u"Close"));
}

/// An object action 12 with the parameter A and batch rows of OBJID and X.
TActionItem BatchItem(std::initializer_list<const char16_t*> AIds) {
  TActionItem item = TActionItem::Create(kClass, 12, false);
  item.Params->Get()->NewStrData(u"A", u"a");
  vcl::Integer x = 0;
  for (const char16_t* id : AIds) {
    // A new list for every row. It ends with the loop pass, so the batch has to hold the values
    // itself once AppendBatchRow returns.
    core::TQvParameters p;
    p.NewFromDataType(core::dtString, u"OBJID")->SetAsString(id);
    p.NewFromDataType(core::dtInteger, u"X")->SetAsString(vcl::IntToStr(++x));
    item.AppendBatchRow(&p);
  }
  // Makes every run check that exactly one row was changed, so tests that expect success set
  // Affected to 1.
  item.CheckOneRowAffected = true;
  return item;
}

TEST_F(DbAction, BatchRunsEachRowWithTheActionParametersFirst) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.Affected = 1;
  };
  TActionItem item = BatchItem({u"0000000001", u"000000002B"});
  const TActionResult r = TExecuteActionCmd::New(item)->Run(FCtx).As<IExecuteActionMsg>()->Result();
  // Batches have a key prefix of their own, so a batch and a single run of the same action do not
  // share a key.
  EXPECT_TRUE(Logged(u"SQLCommand BatchAction" + kPacked + u"012"));
  // The string field takes the width of the longest value for every row.
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=0000000001 X=1"));
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=000000002B X=2"));
  EXPECT_TRUE(Logged(u"Commit"));
  EXPECT_TRUE(r.HoldSQLCommandID.empty());
}

// An object action whose batch rows name their own objects: each run binds its row's object id, not
// the action's, and a row that changed nothing is reported with its own id.
TEST_F(DbAction, BatchRowsNamingTheirObjectsOverrideTheActionsObjectId) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    // The third run reports no changed row, so the error must carry the id of the third batch row.
    AC.AffectedPerRun = {1, 1, 0};
  };
  FSession->Descriptor->SetCmdObjectAction(12, u"UPDATE T SET X = :X WHERE ID = :OBJID");
  TActionItem item = BatchItem({u"0000000001", u"000000002B", u"0000000003"});
  // An id that none of the batch rows has: if it were bound or reported, the checks below would
  // fail.
  item.ObjId = TMaybe<String>::Create(false, u"0000000009");
  try {
    TExecuteActionCmd::New(item)->Run(FCtx);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 1110);
    EXPECT_EQ(E.ExtendedText(), u"0000000003");
  }
  EXPECT_TRUE(Logged(u"SQLCommand BatchAction" + kPacked + u"-112"));
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=0000000001 X=1"));
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=000000002B X=2"));
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=0000000003 X=3"));
}

// A name that the action's parameters and the batch rows both carry would bind the action's value
// for every row (the first field of a name is the one a statement binds): such a batch is refused
// before any row runs, whatever the letter case.
TEST_F(DbAction, ABatchFieldThatIsAlsoAnActionParameterIsRefusedBeforeAnyRow) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.Affected = 1;
  };
  // Pairs of an action parameter and the batch field it clashes with, once in the same case and
  // once in lower case.
  const struct {
    const char16_t *name, *batchField;
  } cases[] = {{u"X", u"X"}, {u"x", u"X"}, {u"OBJID", u"OBJID"}, {u"objid", u"OBJID"}};
  for (const auto& [name, batchField] : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(name));
    FLog->clear();
    TActionItem item = BatchItem({u"0000000001", u"0000000002"});
    item.Params->Get()->NewStrData(name, u"7");
    try {
      TExecuteActionCmd::New(item)->Run(FCtx);
      ADD_FAILURE() << "ran";
    } catch (const vcl::EAssertionFailed& E) {
      // The message names the field as the batch spells it, also when the action's parameter is in
      // the other case.
      EXPECT_NE(E.Message().find(u"Batch field " + String(batchField)), String::npos) << vcl::StringToUtf8(E.Message());
    }
    // Matches the start of the entry, so a run with any parameters at all would be found.
    EXPECT_FALSE(std::any_of(FLog->begin(), FLog->end(), [](const String& AE) { return AE.rfind(u"Execute", 0) == 0; }));
    EXPECT_FALSE(Logged(u"Commit"));
  }
}

// A parameter list the batch refuses leaves the batch as it was: the batch runs the rows it took and
// no empty row in place of the refused one.
TEST_F(DbAction, ARefusedBatchRowLeavesTheBatchAsItWas) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.Affected = 1;
  };
  TActionItem item = BatchItem({u"0000000001"});
  core::TQvParameters wrongType;
  wrongType.NewFromDataType(core::dtString, u"OBJID")->SetAsString(u"0000000002");
  // The first row made X an integer column, so a string value under that name does not fit the
  // batch, although OBJID before it does.
  wrongType.NewFromDataType(core::dtString, u"X")->SetAsString(u"2");
  EXPECT_THROW(item.AppendBatchRow(&wrongType), vcl::EAssertionFailed);
  core::TQvParameters good;
  good.NewFromDataType(core::dtString, u"OBJID")->SetAsString(u"0000000003");
  good.NewFromDataType(core::dtInteger, u"X")->SetAsInteger(3);
  item.AppendBatchRow(&good);
  // One row from BatchItem and the good one; the refused list must not leave a row behind.
  EXPECT_EQ(item.BatchRows->Get()->RowCount(), 2);
  TExecuteActionCmd::New(item)->Run(FCtx);
  EXPECT_EQ(std::count_if(FLog->begin(), FLog->end(), [](const String& AE) { return AE.rfind(u"Execute", 0) == 0; }), 2);
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=0000000001 X=1"));
  EXPECT_TRUE(Logged(u"Execute A=a OBJID=0000000003 X=3"));
}

TEST_F(DbAction, BatchRowChangingNoRowStopsAndRollsBackItsOwnTransaction) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    // The second run changes nothing, so the batch stops there. The 1 for a third run is never
    // used.
    AC.AffectedPerRun = {1, 0, 1};
  };
  TActionItem item = BatchItem({u"0000000001", u"0000000002", u"0000000003"});
  try {
    ExecuteBatchActionSQL(FCtx, item);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 1110);
    EXPECT_EQ(E.ExtendedText(), u"0000000002");
  }
  // The batch function is called directly here, without the command around it, so the transaction
  // that is rolled back is the one it opened itself.
  EXPECT_TRUE(Logged(u"Rollback"));
  EXPECT_FALSE(Logged(u"Commit"));
  EXPECT_FALSE(Logged(u"Execute A=a OBJID=0000000003 X=3"));
}

TEST_F(DbAction, BatchInAnOpenTransactionLeavesItToItsOwner) {
  // A transaction is already open before the batch starts. The error still reaches the caller, but
  // ending the transaction is left to whoever opened it.
  FSession->Connection->InTx = true;
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.IsSelect = false;
    AC.AffectedPerRun = {0};
  };
  TActionItem item = BatchItem({u"0000000001"});
  EXPECT_THROW(ExecuteBatchActionSQL(FCtx, item), core::QvError);
  EXPECT_FALSE(Logged(u"Rollback"));
}

TEST_F(DbAction, BatchOfSelectsAnswersTheRowsOfAllRuns) {
  FSession->Setup = [](TActionCommandDouble& AC) {
    AC.RowCount = 2;
    AC.Affected = 1;
  };
  TActionItem item = BatchItem({u"0000000001", u"0000000002", u"0000000003"});
  // Three runs of two rows each are collected in one result buffer, which gives 6.
  const TActionResult r = ExecuteBatchActionSQL(FCtx, item);
  EXPECT_EQ(r.Rows->Get()->RowCount(), 6);
}

TEST_F(DbAction, BatchWithoutRowsIsAnAssertion) {
  TActionItem item = TActionItem::Create(kClass, 7, false);
  // The empty callback adds no row, so the batch has nothing to run.
  item.WithBatchRows([](TQvBatchRowsBuffer&) {});
  EXPECT_THROW(ExecuteBatchActionSQL(FCtx, item), vcl::EAssertionFailed);
  // The batch is refused before a statement text is even built.
  EXPECT_TRUE(FSession->Prepared.empty());
}

TEST_F(DbAction, BatchParametersFollowTheActionParametersWithTheLongestStringAsCapacity) {
  TActionItem item = BatchItem({u"ab", u"abcd", u"a"});
  TQvInputRowBuffer params;
  // The returned offset is the number of action parameters, which is the index of the first batch
  // field: A is at 0, so OBJID is at 1 and X at 2.
  const vcl::Integer offset = BuildBatchParams(params, *item.BatchRows->Get(), *item.Params->Get());
  EXPECT_EQ(offset, 1);
  ASSERT_EQ(params.Structure().FieldCount(), 3);
  EXPECT_EQ(params.Structure().GetField(1)->FFieldName, u"OBJID");
  // At least as many characters as the batch's byte count of its longest value, the same for every row.
  EXPECT_GE(params.Structure().GetField(1)->GetCharLength(), item.BatchRows->Get()->Structure().GetField(0)->MaxStrSize);
  EXPECT_GE(params.Structure().GetField(1)->GetCharLength(), 4);
  EXPECT_EQ(params.Structure().GetField(2)->FDataType, core::dtInteger);
  TQvBatchRowsBuffer& batch = *item.BatchRows->Get();
  batch.FirstRow();
  // CopyBatchRow takes the batch's current row, so it is moved to the second one, with abcd and 2.
  batch.NextRow();
  CopyBatchRow(batch, offset, params);
  EXPECT_EQ(params.GetStrData(1), u"abcd");
  EXPECT_EQ(params.GetIntData(2), 2);
  // Copying a row writes only from the offset on, so the action's own parameter keeps its value
  // for every row.
  EXPECT_EQ(params.GetStrData(0), u"a");
}

}  // namespace
}  // namespace backend
