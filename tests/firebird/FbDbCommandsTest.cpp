// The database commands of the backend running on a real embedded database through TFbDbSession:
// the entity commands, the lost-update check between two sessions, transactions, actions read in
// chunks, batch actions with their rollback, the service commands, and the engine's errors.
#include "firebird/FbSession.h"

#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "FbClassT.h"
#include "FbFixture.h"
#include "backend/DbAction.h"
#include "backend/DbCommands.h"
#include "backend/DbOp.h"
#include "backend/BackendDoubles.h"
#include "backend/DbDoubles.h"
#include "backend/DbStatements.h"
#include "base/SysUtils.h"
#include "base/Variant.h"
#include "core/CFxString.h"
#include "core/QvError.h"

namespace fbdb::test {
namespace {

using namespace backend;
using backend::test::RoundTripCmd;
using backend::test::RoundTripMsg;
using vcl::IPtr;
using vcl::String;

class FbDbCommands : public TFbDatabaseTest, public ::testing::WithParamInterface<TWhere> {
 protected:
  FbDbCommands() : TFbDatabaseTest(GetParam()) {}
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
    StopServer();
  }
  void SetUp() override {
    TFbDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    CreateTableT(*FConnection);
    FContext = ContextOn(FConnection);
  }
  void TearDown() override {
    FContext = nullptr;
    TFbDatabaseTest::TearDown();
  }
  /// A context whose session works on AConnection.
  IPtr<IContext> ContextOn(const IPtr<TFbConnection>& AConnection) {
    auto session = vcl::New<TFbDbSession>(AConnection);
    FClass.AddTo(*session);
    return vcl::New<backend::test::TDbContextDouble>(IPtr<ISession>(session), nullptr);
  }
  static IPtr<qrl::IRc<TQvInputRowBuffer>> Row(const String& AId, vcl::Integer AVer, const String& AName) {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", AId);
    p->NewIntData(u"VER", AVer);
    p->NewStrData(u"NAME", AName);
    p->NewStrData(u"X_A", u"x" + AName);
    return qrl::TRc<TQvInputRowBuffer>::New(p);
  }
  static vcl::Variant Value(const IPtr<IMsg>& AMsg) { return AMsg.As<IValueMsg>()->Value(); }
  vcl::Integer Count(const IPtr<IContext>& AContext) {
    return Value(TEntityCountCmd::New(kClass)->Run(AContext)).AsInteger();
  }
  void Insert(const String& AId, vcl::Integer AVer, const String& AName) {
    TInsertEntityCmd::New(kClass, Row(AId, AVer, AName))->Run(FContext);
  }
  /// The NAME of the object AId as a load finds it, "-" when there is none.
  String NameOf(const IPtr<IContext>& AContext, const String& AId) {
    IPtr<ILoadEntityMsg> msg;
    if (!vcl::Supports(TLoadEntityCmd::New(kClass, AId, false)->Run(AContext), msg)) return u"-";
    return vcl::VarToStr(msg->NewEnv()->Apply(u"NAME"));
  }
  bool InTransaction(const IPtr<IContext>& AContext) {
    return AContext->Session()->PersistConnection().As<IQvPersistConnection>()->InTransaction();
  }

  TClassT FClass;
  IPtr<IContext> FContext;
};

TEST_P(FbDbCommands, EntityCommandsInsertLoadUpdateDeleteAndCount) {
  Insert(u"0000000001", 1, u"Novák");
  Insert(u"0000000002", 1, u"Dvořák");
  EXPECT_EQ(Count(FContext), 2);

  const IPtr<ILoadEntityMsg> loaded = TLoadEntityCmd::New(kClass, u"0000000001", false)->Run(FContext).As<ILoadEntityMsg>();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(vcl::VarToStr(loaded->NewEnv()->Apply(u"NAME")), u"Novák");
  EXPECT_EQ(vcl::VarToStr(loaded->NewEnv()->Apply(u"X_A")), u"xNovák");  // the extra field
  EXPECT_EQ(loaded->NewEnv()->Apply(u"VER").AsInteger(), 1);
  EXPECT_TRUE(Value(TEntityExistsCmd::New(kClass, u"0000000002")->Run(FContext)).AsBoolean());
  EXPECT_FALSE(Value(TEntityExistsCmd::New(kClass, u"0000000003")->Run(FContext)).AsBoolean());
  EXPECT_EQ(NameOf(FContext, u"0000000003"), u"-");

  TUpdateEntityCmd::New(kClass, Row(u"0000000001", 1, u"Novotný"))->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"Novotný");
  TDeleteEntityCmd::New(kClass, u"0000000001", 2)->Run(FContext);
  EXPECT_EQ(Count(FContext), 1);
  EXPECT_FALSE(InTransaction(FContext));
}

// The entity operations of an object id and parameters bind one "OBJID", the object's: parameters
// that hold the same id already are sent as they are, parameters naming another object are refused
// before anything reaches the database.
TEST_P(FbDbCommands, EntityOperationsBindTheObjectTheyAreFor) {
  Insert(Id(1), 1, u"One");
  Insert(Id(2), 1, u"Two");
  FClass.Descriptor().SetCmdInsert(u"INSERT INTO T (ID, VER, NAME) VALUES (:OBJID, 1, :NAME)");
  FClass.Descriptor().SetCmdUpdate(u"UPDATE T SET VER=VER+1, NAME=:NAME WHERE ID=:OBJID");
  const IPtr<IContext> context = ContextOn(FConnection);  // prepares the statements above
  struct TCase {
    const char* Name;
    std::function<TOp<TVoid>(const String& AObjId, const core::TQvParameters* AParams)> Build;
    String ObjId;
  } cases[] = {{"insert",
                [](const String& AObjId, const core::TQvParameters* AParams) {
                  return DbOp::InsertEntity(kClass, AObjId, AParams);
                },
                Id(3)},
               {"update",
                [](const String& AObjId, const core::TQvParameters* AParams) {
                  return DbOp::UpdateEntity(kClass, AObjId, AParams);
                },
                Id(2)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"NAME")->SetAsString(vcl::Utf8ToString(c.Name));
    params.NewFromDataType(core::dtString, u"ObjId")->SetAsString(c.ObjId);
    c.Build(c.ObjId, &params).FCmd->Run(context);
    EXPECT_EQ(NameOf(context, c.ObjId), String(vcl::Utf8ToString(c.Name)));
    params.ParamByName(u"NAME")->SetAsString(u"Wrong");
    params.ParamByName(u"ObjId")->SetAsString(Id(1));
    try {
      c.Build(c.ObjId, &params).FCmd->Run(context);
      ADD_FAILURE() << "sent";
    } catch (const vcl::EArgumentException&) {
    }
    EXPECT_EQ(NameOf(context, Id(1)), u"One");
    EXPECT_EQ(NameOf(context, c.ObjId), String(vcl::Utf8ToString(c.Name)));
  }
  EXPECT_EQ(Count(context), 3);
}

TEST_P(FbDbCommands, SaveOverAnotherSessionsChangeIsRefusedAsLostUpdate) {
  Insert(u"0000000001", 1, u"Původní");
  const IPtr<IContext> other = ContextOn(Attach());
  // Both have read version 1; the other session saves first.
  EXPECT_EQ(NameOf(other, u"0000000001"), u"Původní");
  TUpdateEntityCmd::New(kClass, Row(u"0000000001", 1, u"Druhý"))->Run(other);
  try {
    TUpdateEntityCmd::New(kClass, Row(u"0000000001", 1, u"První"))->Run(FContext);
    FAIL() << "the stale save went through";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), qeDbRowChanged);
  }
  EXPECT_THROW(TDeleteEntityCmd::New(kClass, u"0000000001", 1)->Run(FContext), core::QvError);
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"Druhý");
  EXPECT_FALSE(InTransaction(FContext));
}

TEST_P(FbDbCommands, TransactionCommandsCommitAndRollBackTogether) {
  TStartTransactionCmd::New(TQvTransactionType::taRepeatableRead)->Run(FContext);
  Insert(u"0000000001", 1, u"A");
  Insert(u"0000000002", 1, u"B");
  TRollbackTransactionCmd::New()->Run(FContext);
  EXPECT_EQ(Count(FContext), 0);

  TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
  Insert(u"0000000001", 1, u"A");
  const IPtr<IContext> other = ContextOn(Attach());
  EXPECT_EQ(Count(other), 0);
  TCommitTransactionCmd::New()->Run(FContext);
  EXPECT_EQ(Count(other), 1);
}

TEST_P(FbDbCommands, ConstraintViolationCarriesTheEngineErrorAndLeavesNothingBehind) {
  Insert(u"0000000001", 1, u"A");
  try {
    Insert(u"0000000001", 1, u"B");
    FAIL() << "duplicate key accepted";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), isc_unique_key_violation);
    EXPECT_NE(E.Message().find(u"PRIMARY"), String::npos) << vcl::StringToUtf8(E.Message());
  }
  EXPECT_FALSE(InTransaction(FContext));
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"A");
  // The session goes on working after the failure.
  Insert(u"0000000002", 1, u"C");
  EXPECT_EQ(Count(FContext), 2);
}

TEST_P(FbDbCommands, RowHeldByAnotherTransactionFailsWithTheEngineErrorAndRollsBack) {
  Insert(u"0000000001", 1, u"A");
  TFbConnectParams impatient = FParams;
  impatient.LockTimeout = 1;
  const IPtr<IContext> other = ContextOn(TFbConnection::Open(impatient));
  TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
  TUpdateEntityCmd::New(kClass, Row(u"0000000001", 1, u"B"))->Run(FContext);
  // The other session's save fails on the held row; its owner rolls its transaction back, the
  // insert before the save with it.
  TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(other);
  TInsertEntityCmd::New(kClass, Row(u"0000000002", 1, u"C"))->Run(other);
  try {
    TUpdateEntityCmd::New(kClass, Row(u"0000000001", 1, u"D"))->Run(other);
    FAIL() << "the held row was saved";
  } catch (const core::QvError& E) {
    EXPECT_TRUE(E.ErrorCode() == isc_deadlock || E.ErrorCode() == isc_lock_conflict ||
                E.ErrorCode() == isc_update_conflict)
        << E.ErrorCode() << " " << vcl::StringToUtf8(E.Message());
    EXPECT_FALSE(E.Message().empty());
  }
  EXPECT_TRUE(InTransaction(other));  // an explicit transaction is its owner's to end
  TRollbackTransactionCmd::New()->Run(other);
  TCommitTransactionCmd::New()->Run(FContext);
  EXPECT_EQ(NameOf(other, u"0000000001"), u"B");
  EXPECT_EQ(Count(other), 1);
}

TEST_P(FbDbCommands, ActionRowsComeInChunksThroughHeldStatements) {
  for (int i = 0; i < 30; ++i) Insert(Id(i), 1, u"Jméno " + vcl::IntToStr(i));
  TActionItem item = TActionItem::Create(kClass, 1, true);
  item.DataSizeLimit = 500;
  TActionResult r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
  std::vector<String> ids;
  int chunks = 0;
  for (;;) {
    ++chunks;
    r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { ids.push_back(ARows.GetStrData(0)); });
    if (r.HoldSQLCommandID.empty()) break;
    ASSERT_LT(chunks, 100);
    r = TExecuteActionNextDataCmd::New(r)->Run(FContext).As<IExecuteActionMsg>()->Result();
  }
  EXPECT_GT(chunks, 2);
  ASSERT_EQ(ids.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], Id(i));
}

// A held statement whose next read fails is released with the failure: its hold id is answered no
// more (a further read says the hold is not found, instead of reading a failed cursor), and the
// action runs again from its start as it did the first time.
TEST_P(FbDbCommands, AHeldStatementWhoseNextReadFailsIsReleased) {
  for (int i = 0; i < 30; ++i) Insert(Id(i), 1, u"Jméno " + vcl::IntToStr(i));
  TActionItem item = TActionItem::Create(kClass, 4, true);
  item.DataSizeLimit = 200;
  const IPtr<IDbHoldSession> holds = FContext->Session().As<IDbHoldSession>();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TActionResult r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
    ASSERT_FALSE(r.HoldSQLCommandID.empty()) << "the first chunk holds the statement";
    const String held = r.HoldSQLCommandID;
    size_t rows = r.Rows->Get()->RowCount();
    bool failed = false;
    for (int chunk = 0; chunk < 100 && !failed; ++chunk) {
      ASSERT_FALSE(r.HoldSQLCommandID.empty()) << "the end was read without the failure";
      try {
        r = TExecuteActionNextDataCmd::New(r)->Run(FContext).As<IExecuteActionMsg>()->Result();
        rows += static_cast<size_t>(r.Rows->Get()->RowCount());
      } catch (const core::QvError& E) {
        EXPECT_NE(E.Message().find(u"divide"), String::npos) << vcl::StringToUtf8(E.Message());
        failed = true;
      }
    }
    ASSERT_TRUE(failed);
    EXPECT_LE(rows, 25u);
    EXPECT_FALSE(holds->HeldSQLCommand(held).SQLCommand.FSecond) << "the failed statement is still held";
    EXPECT_THROW(TExecuteActionNextDataCmd::New(r)->Run(FContext), vcl::EAssertionFailed);
  }
  EXPECT_FALSE(InTransaction(FContext));
}

// The engine closes a select's cursor with the explicit transaction it ran in. Read on after that
// transaction's end, a held statement answers a clear error of its own (not the engine's cursor
// error, and no row read in whatever transaction runs now) and is released; what the transaction
// did stands, and the action runs again from its start. A statement held outside an explicit
// transaction reads on across one that begins and ends meanwhile.
TEST_P(FbDbCommands, AHeldStatementReadOnAfterItsTransactionEndedIsRefusedAndReleased) {
  struct TCase {
    const char* what;
    bool heldInTransaction, commit, startAnother;
  };
  const TCase cases[] = {
      {"committed", true, true, false},
      {"committed, another begun", true, true, true},
      {"rolled back", true, false, false},
      {"rolled back, another begun", true, false, true},
      {"held outside, a transaction committed meanwhile", false, true, false},
  };
  for (int i = 0; i < 30; ++i) Insert(Id(i), 1, u"Jméno " + vcl::IntToStr(i));
  const IPtr<IDbHoldSession> holds = FContext->Session().As<IDbHoldSession>();
  TActionItem item = TActionItem::Create(kClass, 1, true);
  item.DataSizeLimit = 500;
  // Reads the rest of AResult's rows into AIds; the error code of a failed read, 0 after the end.
  const auto readRest = [&](TActionResult& AResult, std::vector<String>& AIds) -> vcl::Integer {
    for (int chunk = 0; chunk < 100 && !AResult.HoldSQLCommandID.empty(); ++chunk) {
      try {
        AResult = TExecuteActionNextDataCmd::New(AResult)->Run(FContext).As<IExecuteActionMsg>()->Result();
      } catch (const core::QvError& E) {
        return E.ErrorCode();
      }
      AResult.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { AIds.push_back(ARows.GetStrData(0)); });
    }
    return 0;
  };
  int next = 30;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t rowsAtStart = static_cast<size_t>(Count(FContext));
    if (c.heldInTransaction) TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
    TActionResult r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
    ASSERT_FALSE(r.HoldSQLCommandID.empty()) << "the first chunk holds the statement";
    const String held = r.HoldSQLCommandID;
    std::vector<String> ids;
    r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { ids.push_back(ARows.GetStrData(0)); });
    if (!c.heldInTransaction) TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
    Insert(Id(next), 1, u"Nový");
    const vcl::Integer before = Count(FContext);
    if (c.commit) TCommitTransactionCmd::New()->Run(FContext);
    else TRollbackTransactionCmd::New()->Run(FContext);
    if (c.commit) ++next;
    if (c.startAnother) TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
    const size_t first = ids.size();
    const vcl::Integer failure = readRest(r, ids);
    if (c.heldInTransaction) {
      EXPECT_EQ(failure, qeFbCursorTransactionEnded);
      EXPECT_EQ(ids.size(), first) << "rows were read after the transaction ended";
      EXPECT_FALSE(holds->HeldSQLCommand(held).SQLCommand.FSecond) << "the statement is still held";
      EXPECT_THROW(TExecuteActionNextDataCmd::New(r)->Run(FContext), vcl::EAssertionFailed);
    } else {
      EXPECT_EQ(failure, 0);
      EXPECT_GE(ids.size(), rowsAtStart) << "the rows of the statement's own reading transaction";
    }
    if (c.startAnother) TRollbackTransactionCmd::New()->Run(FContext);
    EXPECT_EQ(Count(FContext), c.commit ? before : before - 1);
    // The action runs again from its start and reads every row.
    r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
    ids.clear();
    r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { ids.push_back(ARows.GetStrData(0)); });
    EXPECT_EQ(readRest(r, ids), 0);
    EXPECT_EQ(static_cast<vcl::Integer>(ids.size()), Count(FContext));
    EXPECT_FALSE(InTransaction(FContext));
  }
}

TEST_P(FbDbCommands, PreparedActionTellsItsColumns) {
  const TActionResult r =
      TPrepareActionCmd::New(TActionItem::Create(kClass, 1, true))->Run(FContext).As<IPrepareActionMsg>()->Result();
  const TQvRowBufferStructure& s = r.Rows->Get()->Structure();
  ASSERT_EQ(s.FieldCount(), 2);
  EXPECT_EQ(s.GetField(0).FFieldName, u"ID");
  EXPECT_EQ(s.GetField(1).FFieldName, u"NAME");
}

// A request whose action text takes macro values runs with its own text, also after the same action
// ran without them (whose statement the session keeps): the rows are those its values pick.
TEST_P(FbDbCommands, AnActionRunsWithTheMacroTextOfItsOwnRequest) {
  for (int i = 0; i < 5; ++i) Insert(Id(i), 1, u"N");
  struct TRun {
    const char16_t* SQL;
    std::vector<String> Ids;
  } runs[] = {{u"", {Id(0), Id(1), Id(2), Id(3), Id(4)}},
              {u"WHERE ID = '0000000001'", {Id(1)}},
              {u"WHERE ID > '0000000002'", {Id(3), Id(4)}},
              {u"", {Id(0), Id(1), Id(2), Id(3), Id(4)}}};
  for (const TRun& run : runs) {
    SCOPED_TRACE(vcl::StringToUtf8(run.SQL));
    TActionItem item = TActionItem::Create(kClass, 5, true);
    item.SQL = run.SQL;
    const TActionResult r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
    std::vector<String> ids;
    r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { ids.push_back(ARows.GetStrData(0)); });
    EXPECT_EQ(ids, run.Ids);
  }
}

/// A batch of object action 2 renaming the objects AIds, each to be changed exactly once.
TActionItem RenameBatch(std::initializer_list<const char16_t*> AIds) {
  TActionItem item = TActionItem::Create(kClass, 2, true);
  item.ObjId = TMaybe<String>::Create(false, String());
  for (const char16_t* id : AIds) {
    core::TQvParameters p;
    p.NewFromDataType(core::dtString, u"OBJID")->SetAsString(id);
    p.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"nové " + String(id));
    item.AppendBatchRow(&p);
  }
  item.CheckOneRowAffected = true;
  return item;
}

// An object action with an object id of its own whose batch rows name their objects: each row changes
// its own object, the action's object stays as it was.
TEST_P(FbDbCommands, BatchRowsNamingTheirObjectsChangeThoseObjectsOnly) {
  Insert(u"0000000001", 1, u"A");
  Insert(u"0000000002", 1, u"B");
  TActionItem item = RenameBatch({u"0000000002"});
  item.ObjId = TMaybe<String>::Create(false, u"0000000001");
  TExecuteActionCmd::New(item)->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"A");
  EXPECT_EQ(NameOf(FContext, u"0000000002"), u"nové 0000000002");
}

TEST_P(FbDbCommands, BatchActionChangesEveryRowOrNone) {
  Insert(u"0000000001", 1, u"A");
  Insert(u"0000000002", 1, u"B");
  TExecuteActionCmd::New(RenameBatch({u"0000000001", u"0000000002"}))->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000002"), u"nové 0000000002");

  // The third row matches nothing: the whole batch is rolled back.
  try {
    TExecuteActionCmd::New(RenameBatch({u"0000000002", u"0000000001", u"0000000009"}))->Run(FContext);
    FAIL() << "a batch row that changed nothing went through";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), qeDbActionRowsAffected);
  }
  EXPECT_FALSE(InTransaction(FContext));
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"nové 0000000001");
  EXPECT_EQ(NameOf(FContext, u"0000000002"), u"nové 0000000002");
}

// A batch whose second row the database refuses (a duplicate key): the third row never runs. Alone,
// the batch's own transaction takes the first row back with it; inside the client's transaction the
// first row stays there, and that transaction goes on and commits what it holds.
TEST_P(FbDbCommands, ABatchRefusedByTheDatabaseHalfWayLeavesItsTransactionUsable) {
  FClass.Descriptor().SetCmdClassAction(7, u"INSERT INTO T (ID, VER, NAME) VALUES (:NEWID, 1, :NAME)");
  const IPtr<IContext> context = ContextOn(FConnection);  // prepares the statement above
  const auto batch = [](std::initializer_list<int> AIds) {
    TActionItem item = TActionItem::Create(kClass, 7, true);
    for (const int id : AIds) {
      core::TQvParameters p;
      p.NewFromDataType(core::dtString, u"NEWID")->SetAsString(Id(id));
      p.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"n");
      item.AppendBatchRow(&p);
    }
    return item;
  };
  for (const bool explicitTransaction : {false, true}) {
    SCOPED_TRACE(explicitTransaction);
    if (explicitTransaction) TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(context);
    try {
      TExecuteActionCmd::New(batch({1, 1, 3}))->Run(context);
      ADD_FAILURE() << "the duplicate went through";
    } catch (const core::QvError& E) {
      EXPECT_EQ(E.ErrorCode(), isc_unique_key_violation);
    }
    EXPECT_EQ(InTransaction(context), explicitTransaction);
    TExecuteActionCmd::New(batch({4}))->Run(context);
    if (explicitTransaction) TCommitTransactionCmd::New()->Run(context);
    EXPECT_EQ(NameOf(context, Id(1)), explicitTransaction ? u"n" : u"-");
    EXPECT_EQ(NameOf(context, Id(3)), u"-");
    EXPECT_EQ(NameOf(context, Id(4)), u"n");
    EXPECT_FALSE(InTransaction(context));
    FConnection->ExecuteImmediate(u"DELETE FROM T");
  }
}

// A select run once per batch row: the answer holds the rows of every run, in batch order.
TEST_P(FbDbCommands, BatchOfSelectsAnswersTheRowsOfEveryRun) {
  for (int i = 1; i <= 3; ++i) Insert(Id(i), 1, u"Jméno " + vcl::IntToStr(i));
  TActionItem item = TActionItem::Create(kClass, 5, true);
  item.SQL = u"WHERE ID <> :SKIP";
  for (const int skip : {1, 3}) {
    core::TQvParameters p;
    p.NewFromDataType(core::dtString, u"SKIP")->SetAsString(Id(skip));
    item.AppendBatchRow(&p);
  }
  const TActionResult r = TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result();
  std::vector<String> ids;
  r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { ids.push_back(ARows.GetStrData(0)); });
  EXPECT_EQ(ids, (std::vector<String>{Id(2), Id(3), Id(1), Id(2)}));
}

/// Class action 3 renaming every object named AOld to ANew, to change exactly one row.
TActionItem RenameByName(const String& AOld, const String& ANew) {
  TActionItem item = TActionItem::Create(kClass, 3, true);
  item.Params->Get()->NewStrData(u"NAME", ANew);
  item.Params->Get()->NewStrData(u"OLD", AOld);
  item.CheckOneRowAffected = true;
  return item;
}

TEST_P(FbDbCommands, AnActionThatMustChangeOneRowAndChangesTwoChangesNothing) {
  Insert(u"0000000001", 1, u"A");
  Insert(u"0000000002", 1, u"A");
  Insert(u"0000000003", 1, u"B");
  // Alone, and inside the client's transaction, which its owner then rolls back.
  for (const bool explicitTransaction : {false, true}) {
    SCOPED_TRACE(explicitTransaction);
    if (explicitTransaction) TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
    try {
      TExecuteActionCmd::New(RenameByName(u"A", u"C"))->Run(FContext);
      ADD_FAILURE() << "an action that changed two rows went through";
    } catch (const core::QvError& E) {
      EXPECT_EQ(E.ErrorCode(), qeDbActionRowsAffected);
    }
    EXPECT_EQ(InTransaction(FContext), explicitTransaction);
    if (explicitTransaction) TRollbackTransactionCmd::New()->Run(FContext);
    EXPECT_EQ(NameOf(FContext, u"0000000001"), u"A");
    EXPECT_EQ(NameOf(FContext, u"0000000002"), u"A");
  }
  // The one row it may change stays changed.
  TExecuteActionCmd::New(RenameByName(u"B", u"D"))->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000003"), u"D");
}

// Preparing runs nothing: the answer counts no rows, also when the session's statement of the action
// ran before and changed or read some.
TEST_P(FbDbCommands, APreparedActionCountsNoRowsOfAnEarlierRun) {
  Insert(Id(1), 1, u"A");
  Insert(Id(2), 1, u"A");
  TActionItem rename = RenameByName(u"A", u"C");
  rename.CheckOneRowAffected = false;
  TActionItem list = TActionItem::Create(kClass, 1, true);
  for (const TActionItem& item : {rename, list}) {
    EXPECT_EQ(TExecuteActionCmd::New(item)->Run(FContext).As<IExecuteActionMsg>()->Result().RowsAffected, 2);
    const TActionResult prepared = TPrepareActionCmd::New(item)->Run(FContext).As<IPrepareActionMsg>()->Result();
    EXPECT_EQ(prepared.RowsAffected, 0);
    EXPECT_EQ(prepared.Rows->Get()->RowCount(), 0);
  }
}

// A commit the database refuses (a trigger on commit raises): the action fails with the database's
// message, its own transaction is rolled back with the change, and the session works on.
TEST_P(FbDbCommands, AnActionWhoseCommitIsRefusedReportsItAndKeepsNothing) {
  FConnection->ExecuteImmediate(u"CREATE EXCEPTION E_REFUSED 'Uložení odmítnuto'");
  FConnection->ExecuteImmediate(
      u"CREATE TRIGGER T_REFUSE ON TRANSACTION COMMIT AS BEGIN "
      u"IF (EXISTS(SELECT 1 FROM T WHERE NAME = 'odmítnuto')) THEN EXCEPTION E_REFUSED; END");
  Insert(u"0000000001", 1, u"A");
  try {
    TExecuteActionCmd::New(RenameByName(u"A", u"odmítnuto"))->Run(FContext);
    FAIL() << "the refused commit was answered as success";
  } catch (const core::QvError& E) {
    EXPECT_NE(E.Message().find(u"Uložení odmítnuto"), String::npos) << vcl::StringToUtf8(E.Message());
  }
  EXPECT_FALSE(InTransaction(FContext));
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"A");
  TExecuteActionCmd::New(RenameByName(u"A", u"B"))->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"B");
}

// A stored statement whose lines end in carriage returns alone, with a comment on one of them: the
// comment ends with its line, and the parameters on the lines after it are bound.
TEST_P(FbDbCommands, AnActionWhoseCommentEndsAtACarriageReturnBindsTheParametersAfterIt) {
  Insert(Id(1), 1, u"A");
  Insert(Id(2), 1, u"B");
  FClass.Descriptor().SetCmdObjectAction(7, u"UPDATE T -- renames one object\rSET NAME = :NAME -- the new name\rWHERE ID = :OBJID");
  const IPtr<IContext> context = ContextOn(FConnection);
  TActionItem item = TActionItem::Create(kClass, 7, true);
  item.ObjId = TMaybe<String>::Create(false, Id(2));
  auto* params = new TQvInputRowBuffer();
  params->NewStrData(u"NAME", u"Nové");
  item.Params = qrl::TRc<TQvInputRowBuffer>::New(params);
  item.CheckOneRowAffected = true;
  EXPECT_EQ(TExecuteActionCmd::New(item)->Run(context).As<IExecuteActionMsg>()->Result().RowsAffected, 1);
  EXPECT_EQ(NameOf(context, Id(1)), u"A");
  EXPECT_EQ(NameOf(context, Id(2)), u"Nové");
}

// The client's road: the command travels to the service in its wire form and the result comes back
// in its own, with the batch rows' texts (held outside the rows) and the rows read.
TEST_P(FbDbCommands, ActionsThatTravelOverTheWireRunAsTheyWereBuilt) {
  Insert(u"0000000001", 1, u"A");
  Insert(u"0000000002", 1, u"B");
  const IPtr<ICmd> batch = RoundTripCmd(TExecuteActionCmd::New(RenameBatch({u"0000000001", u"0000000002"})));
  ASSERT_TRUE(batch);
  batch->Run(FContext);
  EXPECT_EQ(NameOf(FContext, u"0000000001"), u"nové 0000000001");
  EXPECT_EQ(NameOf(FContext, u"0000000002"), u"nové 0000000002");

  const IPtr<IMsg> answer = RoundTripMsg(RoundTripCmd(TExecuteActionCmd::New(TActionItem::Create(kClass, 1, true)))->Run(FContext));
  const TActionResult r = answer.As<IExecuteActionMsg>()->Result();
  EXPECT_TRUE(r.IsSelect);
  EXPECT_TRUE(r.HoldSQLCommandID.empty());
  std::vector<String> rows;
  r.Rows->Get()->Each([&](TQvMultiRowsBuffer& ARows) { rows.push_back(ARows.GetStrData(0) + u" " + ARows.GetStrData(1)); });
  EXPECT_EQ(rows, (std::vector<String>{u"0000000001 nové 0000000001", u"0000000002 nové 0000000002"}));
}

TEST_P(FbDbCommands, ServiceCommands) {
  // The first id made inside a transaction that is then rolled back leaves a working sequence.
  TStartTransactionCmd::New(TQvTransactionType::taReadCommited)->Run(FContext);
  std::set<String> ids{vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext)))};
  TRollbackTransactionCmd::New()->Run(FContext);
  for (int i = 0; i < 5; ++i) {
    const String id = vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext)));
    EXPECT_EQ(id.size(), 10u);
    EXPECT_FALSE(core::IsEmptyOID(id));
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_NE(vcl::VarToStr(Value(TGetDBVersionCmd::New()->Run(FContext))).find(u"Firebird"), String::npos);
  EXPECT_EQ(vcl::VarToStr(Value(TTestConnectionCmd::New(FParams.Database)->Run(FContext))), u"OK");
  EXPECT_NE(vcl::VarToStr(Value(TTestConnectionCmd::New(FParams.Database + u".none")->Run(FContext))), u"OK");
  TSetClientIdentifierCmd::New(u"pokladna 1")->Run(FContext);

  // Create and drop a database the session knows by its connection id.
  const vcl::TGUID kOther = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  const TFbConnectParams other = At(FDir / "other.fdb");
  auto session = FContext->Session().As<IDbSession>();
  EXPECT_THROW(TCreateDatabaseCmd::New(kOther)->Run(FContext), core::QvError);  // not named yet
  dynamic_cast<TFbDbSession&>(*session).AddDatabase(kOther, other);
  TCreateDatabaseCmd::New(kOther)->Run(FContext);
  EXPECT_TRUE(std::filesystem::exists(FDir / "other.fdb"));
  EXPECT_THROW(TCreateDatabaseCmd::New(kOther)->Run(FContext), core::QvError);  // exists
  TDropDatabaseCmd::New(kOther)->Run(FContext);
  EXPECT_FALSE(std::filesystem::exists(FDir / "other.fdb"));
}

// A count the statement answers beyond the Integer's range is refused, not answered wrapped round
// (4294967297 objects are not one).
TEST_P(FbDbCommands, ACountBeyondTheIntegerRangeIsRefusedRatherThanWrapped) {
  struct TCase {
    const char16_t* Count;
    vcl::Integer Expected;  // -1: refused
  } cases[] = {{u"2147483647", 2147483647}, {u"2147483648", -1}, {u"4294967297", -1}, {u"-2147483649", -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Count));
    FClass.Descriptor().SetCmdAllIDs(u"SELECT CAST(" + String(c.Count) + u" AS BIGINT) FROM RDB$DATABASE");
    const IPtr<IContext> context = ContextOn(FConnection);  // prepares the statement above
    try {
      EXPECT_EQ(Count(context), c.Expected);
    } catch (const core::QvError& E) {
      EXPECT_EQ(c.Expected, -1) << vcl::StringToUtf8(E.Message());
    }
  }
}

TEST_P(FbDbCommands, ObjectIdsAtTheEndOfTheirRangeAreRefusedRatherThanRepeated) {
  // Ten base-36 digits reach 36^10 - 1; the value after it, or a sequence set below 1, has no id of
  // its own (it would read as the empty id or as one given before).
  ASSERT_EQ(vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext))), u"0000000001");
  FConnection->ExecuteImmediate(u"ALTER SEQUENCE MV$OID RESTART WITH 3656158440062973");
  EXPECT_EQ(vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext))), u"ZZZZZZZZZY");
  EXPECT_EQ(vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext))), u"ZZZZZZZZZZ");
  EXPECT_THROW(TCreateOIDCmd::New(kClass)->Run(FContext), core::QvError);
  FConnection->ExecuteImmediate(u"ALTER SEQUENCE MV$OID RESTART WITH -2");
  EXPECT_THROW(TCreateOIDCmd::New(kClass)->Run(FContext), core::QvError);  // -1
  EXPECT_THROW(TCreateOIDCmd::New(kClass)->Run(FContext), core::QvError);  // 0
  EXPECT_EQ(vcl::VarToStr(Value(TCreateOIDCmd::New(kClass)->Run(FContext))), u"0000000001");
}

// Every command runs on the embedded engine and once more through the tests' own server.
INSTANTIATE_TEST_SUITE_P(Engines, FbDbCommands, ::testing::Values(TWhere::Embedded, TWhere::Server), WhereName);

}  // namespace
}  // namespace fbdb::test
