// The database commands: their wire forms, the entity commands' runs (object ids, the client's keys,
// the messages they answer), the names of a loaded row, the implicit transaction around the writing
// commands, and the transaction and service commands.
#include "backend/DbCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/BackendDoubles.h"
#include "backend/DbDoubles.h"
#include "backend/DbStatements.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::RoundTripCmd;
using test::RoundTripMsg;
using test::TDbContextDouble;
using test::TDbSessionDouble;
using test::TLog;
using test::TSQLCommandDouble;
using test::WireOfCmd;
using test::WireOfMsg;
using vcl::IPtr;
using vcl::String;

// The cases build their commands with this class id. It also goes, in packed form, into the keys
// of the client's set and, as text, into the expected wires and logs, so a changed value has to be
// changed in the literals below as well.
const vcl::TGUID kDbCommandsClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// Computed from kDbCommandsClass during static initialisation. That works because variables of one
// source file are initialised in the order they are defined, so this line has to stay below the
// class id.
const String kDbCommandsPacked = qrl::QRLGuid::Pack(kDbCommandsClass);
// The same id in the braced form that the session double writes to its log, as in "CreateOID
// {0123…}". It has to match the literal of kDbCommandsClass digit for digit.
const String kGuidText = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";

/// A row of the given fields, as a load finds it.
IPtr<qrl::IRc<TQvRowBuffer>> SampleRow() {
  // The fields differ in type so that one row exercises each conversion the names test checks. The
  // new buffer is handed to the counted reference at the end and nothing here deletes it.
  auto* row = new TQvInputRowBuffer();
  row->NewStrData(u"NAME", u"Novák");
  row->NewIntData(u"VER", 3);
  // 5000000000 is above 2147483647, the largest 32-bit signed integer, so the value is lost unless
  // the field stays 64 bits wide.
  row->NewInt64Data(u"BIG", 5000000000LL);
  row->NewFloatData(u"AMOUNT", 12.5);
  // A date goes in through the float setter with dtDate as its type. The names test expects this
  // field to answer empty, unlike AMOUNT, which is a plain float.
  row->NewFloatData(u"BORN", 40000.0, core::dtDate);
  // 250 does not fit a signed byte, where it would read as -6, so the last byte shows that the
  // blob is treated as unsigned.
  row->NewBlobData(u"PHOTO", vcl::TBytes{1, 2, 250});
  row->NewMemoData(u"NOTE", u"dlouhý text");
  return qrl::TRc<TQvRowBuffer>::New(row);
}

// Each test gets a fresh fixture, and with it a new log, session and key set, so nothing cached or
// logged by one test reaches the next.
class DbCommands : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not per test. The units are brought up as parameters, backend
  // types, then database, and the last two are taken down in the opposite order.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }

  // The members' initialisers have already run when this body starts, so FSession exists here. The
  // statements are set before a test can run a command against the descriptor.
  DbCommands() {
    auto& d = *FSession->Descriptor;
    d.SetCmdSelect(u"SELECT *{FieldNames} FROM T WHERE ID=:ID");
    d.SetCmdInsert(u"INSERT INTO T (ID{FieldNames}) VALUES (:ID{FieldValues})");
    d.SetCmdUpdate(u"UPDATE T SET VER=:VER{FieldsAssignment} WHERE ID=:ID");
    d.SetCmdDelete(u"DELETE FROM T WHERE ID=:ID AND VER=:VER");
    d.SetCmdAllIDs(u"SELECT COUNT(*) FROM T");
  }

  // Contexts made here differ in their environment but share FSession, so they write to the same
  // connection and the same log.
  IPtr<IContext> ContextWith(IPtr<IEnv> AEnv) { return vcl::New<TDbContextDouble>(FSession, std::move(AEnv)); }
  // Builds a new buffer on each call, holding just the ID, so commands made from it do not share
  // their parameters.
  IPtr<qrl::IRc<TQvInputRowBuffer>> Params() {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", u"0000000042");
    return qrl::TRc<TQvInputRowBuffer>::New(p);
  }
  std::vector<String> TakeLog() {
    // The log is copied and then cleared in place, not replaced, because the session double was
    // given the same shared vector and goes on writing to it.
    std::vector<String> log = *FLog;
    FLog->clear();
    return log;
  }
  /// The log without the statement steps: what reached the connection and the session's services.
  std::vector<String> TakeConnectionLog() {
    // Taking the log empties it completely, so the steps filtered out here are gone too. A test
    // that wants to see a "Load …" or "SQLCommand …" entry has to look at FLog before calling
    // this.
    std::vector<String> log;
    for (const String& s : TakeLog())
      if (s.starts_with(u"Start") || s == u"Commit" || s == u"Rollback" || s == u"Insert" || s == u"Save" ||
          s.starts_with(u"Delete ") || s == u"Count")
        log.push_back(s);
    return log;
  }

  // The order of these three members matters: the session is built from the log, and the context
  // from the session through ContextWith. Moving one above what it uses would pass on a member
  // that is not yet constructed.
  TLog FLog = std::make_shared<std::vector<String>>();
  IPtr<TDbSessionDouble> FSession = vcl::New<TDbSessionDouble>(FLog);
  // The environment gives the name Link.ID the value 0000000077. Tests use that to tell a command
  // that resolves a variable from one that takes the id literally.
  IPtr<IContext> FContext = ContextWith(New::Value(u"Link.ID", u"0000000077"));
};

// ---- wire forms ----

struct TWireCase {
  const char* Name;
  // A function and not a ready command, so that the command is made inside the loop, after
  // SCOPED_TRACE has named the case, and a failure while making it is reported under that name.
  std::function<IPtr<ICmd>()> Make;
  const char16_t* Wire;  ///< the whole wire, or its beginning when it ends with "…"
};

TEST_F(DbCommands, EachCommandTravelsAsItsClassNameAndItsFieldsAndReadsBack) {
  // Returns a new item on each call, with code 12, the user flag set and one parameter, so the
  // wire also has to carry a nested row buffer.
  const auto action = [] {
    TActionItem a = TActionItem::Create(kDbCommandsClass, 12, true);
    a.WithParams([](TQvInputRowBuffer& AP) { AP.NewIntData(u"N", 7); });
    return a;
  };
  const auto result = [] {
    return TActionResult::Create(qrl::TRc<TQvParamMultiRowsBuffer>::New(new TQvParamMultiRowsBuffer()), 2, true, 0,
                                 u"H1");
  };
  const std::vector<TWireCase> cases = {
      {"start", [] { return TStartTransactionCmd::New(TQvTransactionType::taSerializable); },
       u"S:TStartTransactionCmd | I:4"},
      {"commit", [] { return TCommitTransactionCmd::New(); }, u"S:TCommitTransactionCmd"},
      {"rollback", [] { return TRollbackTransactionCmd::New(); }, u"S:TRollbackTransactionCmd"},
      {"load", [] { return TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true); },
       u"S:TLoadEntityCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF} | S:0000000042 | B:1"},
      {"exists", [] { return TEntityExistsCmd::New(kDbCommandsClass, u"X.ID"); },
       u"S:TEntityExistsCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF} | S:X.ID"},
      {"delete", [] { return TDeleteEntityCmd::New(kDbCommandsClass, u"0000000042", 9); },
       u"S:TDeleteEntityCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF} | S:0000000042 | I:9"},
      {"insert", [&] { return TInsertEntityCmd::New(kDbCommandsClass, Params()); },
       u"S:TInsertEntityCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF} | …"},
      {"update", [&] { return TUpdateEntityCmd::New(kDbCommandsClass, Params()); },
       u"S:TUpdateEntityCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF} | …"},
      {"count", [] { return TEntityCountCmd::New(kDbCommandsClass); },
       u"S:TEntityCountCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"execute action", [&] { return TExecuteActionCmd::New(action()); }, u"S:TExecuteActionCmd | …"},
      {"next data", [&] { return TExecuteActionNextDataCmd::New(result()); }, u"S:TExecuteActionNextDataCmd | …"},
      {"create OID", [] { return TCreateOIDCmd::New(kDbCommandsClass); },
       u"S:TCreateOIDCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"DB version", [] { return TGetDBVersionCmd::New(); }, u"S:TGetDBVersionCmd"},
      {"client identifier", [] { return TSetClientIdentifierCmd::New(u"Účtárna"); },
       u"S:TSetClientIdentifierCmd | S:Účtárna"},
      {"create database", [] { return TCreateDatabaseCmd::New(kDbCommandsClass); },
       u"S:TCreateDatabaseCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"drop database", [] { return TDropDatabaseCmd::New(kDbCommandsClass); },
       u"S:TDropDatabaseCmd | G:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {"prepare action", [&] { return TPrepareActionCmd::New(action()); }, u"S:TPrepareActionCmd | …"},
      {"running tests", [] { return TSetRunningTestsCmd::New(true); }, u"S:TSetRunningTestsCmd | B:1"},
      {"test connection", [] { return TTestConnectionCmd::New(u"server=db1"); },
       u"S:TTestConnectionCmd | S:server=db1"},
  };
  for (const TWireCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const IPtr<ICmd> cmd = c.Make();
    const String wire = WireOfCmd(cmd);
    const String expected = c.Wire;
    // The ellipsis marks a case where just the beginning is given, used where a row buffer or an
    // action follows. It is a single UTF-16 unit, so cutting one character leaves exactly the
    // prefix to compare.
    if (expected.ends_with(u"…")) {
      EXPECT_TRUE(wire.starts_with(expected.substr(0, expected.size() - 1))) << vcl::StringToUtf8(wire);
    } else {
      EXPECT_EQ(wire, expected);
    }
    const IPtr<ICmd> back = RoundTripCmd(cmd);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetClassName(), cmd->GetClassName());
    // Writing the command read back has to give the same wire again. For the cases that end in an
    // ellipsis this is what covers the rest of the fields, since the prefix check above does not
    // reach them.
    EXPECT_EQ(WireOfCmd(back), wire);
  }
}

TEST_F(DbCommands, AccessorsAnswerTheFieldsAfterTheJourney) {
  IPtr<IStartTransactionCmd> start;
  // Supports both checks that the command read from the wire has the expected interface and fills
  // the variable. ASSERT is used because the lines after it dereference that variable.
  ASSERT_TRUE(vcl::Supports<IStartTransactionCmd>(
      RoundTripCmd(TStartTransactionCmd::New(TQvTransactionType::taRepeatableReadReadOnly)), start));
  EXPECT_EQ(start->TransactionType(), TQvTransactionType::taRepeatableReadReadOnly);

  IPtr<ILoadEntityCmd> load;
  ASSERT_TRUE(vcl::Supports<ILoadEntityCmd>(RoundTripCmd(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)), load));
  EXPECT_EQ(load->PersistClassId(), kDbCommandsClass);
  EXPECT_EQ(load->ObjId(), u"0000000042");
  EXPECT_TRUE(load->Cached());

  IPtr<IUpdateEntityCmd> update;
  ASSERT_TRUE(vcl::Supports<IUpdateEntityCmd>(RoundTripCmd(TUpdateEntityCmd::New(kDbCommandsClass, Params())), update));
  ASSERT_TRUE(update->Params());
  // The field is looked up by name in the structure that came over the wire, so this checks that
  // the names travel along with the values.
  EXPECT_EQ(update->Params()->Get()->GetStrData(update->Params()->Get()->Structure().FindField(u"ID")), u"0000000042");

  // Only an action command passes on whether the user triggered it.
  EXPECT_FALSE(TExecuteActionCmd::New(TActionItem::Create(kDbCommandsClass, 1, false))->GetTriggeredByUser());
  EXPECT_TRUE(TExecuteActionCmd::New(TActionItem::Create(kDbCommandsClass, 1, true))->GetTriggeredByUser());
  // The item says false here, yet the prepare command answers true. The load command below, which
  // is given no such flag at all, answers true as well.
  EXPECT_TRUE(TPrepareActionCmd::New(TActionItem::Create(kDbCommandsClass, 1, false))->GetTriggeredByUser());
  EXPECT_TRUE(TLoadEntityCmd::New(kDbCommandsClass, u"", false)->GetTriggeredByUser());
}

TEST_F(DbCommands, BadWireIsRefusedInsteadOfTakenIn) {
  // A transaction type past the last one.
  const vcl::TBytes bad = test::Frame([](IQvTCPWriter& AW) {
    // The frame is written by hand because the command's own constructor takes the enumeration.
    // taBackup is sent as 5, so 6 is the first number past the range and reading has to throw.
    AW.WriteString(u"TStartTransactionCmd");
    AW.WriteInteger(6);
  });
  EXPECT_THROW(test::Unframe(bad, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); }), vcl::Exception);
  // Commands and messages without their row buffers cannot be written.
  EXPECT_THROW(WireOfCmd(TInsertEntityCmd::New(kDbCommandsClass, nullptr)), TError);
  EXPECT_THROW(WireOfMsg(TLoadEntityMsg::New(nullptr, u"K")), TError);
  EXPECT_THROW(WireOfMsg(TExecuteActionMsg::New(TActionResult::Empty())), TError);
  EXPECT_THROW(WireOfCmd(TExecuteActionCmd::New(TActionItem{})), TError);
}

// ---- load and exists ----

TEST_F(DbCommands, ALoadOfAnEmptyObjectIdAnswersEmptyAndRunsNoStatement) {
  // An object id is ten characters long, such as 0000000042. The list holds ten zeros, an empty
  // id, one of nine characters, ten blanks and one of eleven characters, and each of them has to
  // count as no object.
  for (const char16_t* id : {u"0000000000", u"", u"000000042", u"          ", u"00000000042"}) {
    SCOPED_TRACE(vcl::StringToUtf8(id));
    EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TLoadEntityCmd::New(kDbCommandsClass, id, true)->Run(FContext)));
    IPtr<IValueMsg> exists;
    ASSERT_TRUE(vcl::Supports<IValueMsg>(TEntityExistsCmd::New(kDbCommandsClass, id)->Run(FContext), exists));
    EXPECT_FALSE(exists->Value().AsBoolean());
  }
  // Checked after the loop, so it covers the loads and the exists commands for the five ids
  // together: none of them may have left a trace in the log.
  EXPECT_TRUE(FLog->empty());
}

TEST_F(DbCommands, ACachedLoadAddsTheKeyAndTheNextLoadAnswersCached) {
  // The load handler fills in nothing, because this test is about whether a row or just a key is
  // answered, not about the row's contents.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.OnLoad = [](TQvRowBuffer&) {}; };
  // The key is the packed class id followed by the object id, so equal ids of two classes do not
  // collide in the set.
  const String key = kDbCommandsPacked + u"0000000042";

  IPtr<ILoadEntityMsg> loaded;
  ASSERT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)->Run(FContext), loaded));
  EXPECT_EQ(loaded->Key(), key);
  EXPECT_TRUE(loaded->Row());
  EXPECT_TRUE(FContext->Cache()->Contains(key));
  // Drops the steps of the first load, so that the empty log checked below speaks for the second
  // load alone.
  TakeLog();

  IPtr<ICachedMsg> cached;
  // The same command again, but the key is now in the set, so the answer carries the key without a
  // row and the database is left alone.
  ASSERT_TRUE(vcl::Supports<ICachedMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)->Run(FContext), cached));
  EXPECT_EQ(cached->Key(), key);
  EXPECT_TRUE(FLog->empty());  // no statement

  // Without Cached the set is neither asked nor changed.
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", false)->Run(FContext)));
  // The load above asked for 42, whose key is in the set, and still had to answer the row. This
  // one uses 43, which is not in the set, to show that an uncached load does not add its key.
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000043", false)->Run(FContext)));
  EXPECT_FALSE(FContext->Cache()->Contains(kDbCommandsPacked + u"0000000043"));

  // A context without a key set: every cached load reads and answers the row.
  auto bare = vcl::New<TDbContextDouble>(FSession, New::Empty());
  // With no set there is nowhere to remember a key, so the second of the two identical loads below
  // must answer a row again and not a cached message.
  bare->FCache = nullptr;
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)->Run(bare)));
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)->Run(bare)));
}

TEST_F(DbCommands, AnObjectIdNamingAVariableLoadsTheIdTheVariableHolds) {
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.OnLoad = [](TQvRowBuffer&) {}; };
  IPtr<ILoadEntityMsg> loaded;
  // The id resolves through FContext's environment, Link.ID to 0000000077. Both the key and the
  // statement have to use the resolved id: a key made of the variable's name would stay the same
  // when the variable's value changed.
  ASSERT_TRUE(vcl::Supports<ILoadEntityMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"Link.ID", true)->Run(FContext), loaded));
  EXPECT_EQ(loaded->Key(), kDbCommandsPacked + u"0000000077");
  EXPECT_NE(std::find(FLog->begin(), FLog->end(), String(u"Load 0000000077")), FLog->end());
  EXPECT_TRUE(FContext->Cache()->Contains(kDbCommandsPacked + u"0000000077"));
}

TEST_F(DbCommands, AMissingObjectLoadsAsEmptyAndDoesNotExist) {
  // The double now reports that the load found no row, which is a normal answer and not an error,
  // so the command answers an empty message instead of throwing.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.LoadAnswer = false; };
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TLoadEntityCmd::New(kDbCommandsClass, u"0000000042", true)->Run(FContext)));
  // A key left behind by a failed load would make the next cached load answer "cached" for a row
  // the client never received.
  EXPECT_FALSE(FContext->Cache()->Contains(kDbCommandsPacked + u"0000000042"));
  IPtr<IValueMsg> exists;
  ASSERT_TRUE(vcl::Supports<IValueMsg>(TEntityExistsCmd::New(kDbCommandsClass, u"0000000042")->Run(FContext), exists));
  EXPECT_FALSE(exists->Value().AsBoolean());
  // Exists runs the load statement of the class, and no transaction.
  EXPECT_NE(std::find(FLog->begin(), FLog->end(), u"SQLCommand Load" + kDbCommandsPacked), FLog->end());
  EXPECT_TRUE(TakeConnectionLog().empty());

  // Changes the command double the session already holds. The exists command below answers true if
  // it runs that same double, and it also has to resolve Link.ID first, as a load does.
  FSession->Commands.begin()->second->LoadAnswer = true;
  ASSERT_TRUE(vcl::Supports<IValueMsg>(TEntityExistsCmd::New(kDbCommandsClass, u"Link.ID")->Run(FContext), exists));
  EXPECT_TRUE(exists->Value().AsBoolean());
}

// ---- names of a loaded row ----

TEST_F(DbCommands, TheNamesOfALoadedRowAreItsFieldsConvertedByType) {
  const IPtr<IEnv> env = TLoadEntityMsg::New(SampleRow(), u"K")->NewEnv();
  // The name is given in lower case while the field is NAME, so the lookup has to ignore case.
  EXPECT_EQ(env->Apply(u"name").VarType(), vcl::varUString);
  EXPECT_EQ(vcl::VarToStr(env->Apply(u"NAME")), u"Novák");
  EXPECT_EQ(env->Apply(u"VER").VarType(), vcl::varInteger);
  EXPECT_EQ(env->Apply(u"VER").AsInteger(), 3);
  EXPECT_EQ(env->Apply(u"BIG").VarType(), vcl::varInt64);
  EXPECT_EQ(env->Apply(u"AMOUNT").VarType(), vcl::varDouble);
  EXPECT_EQ(vcl::VarToStr(env->Apply(u"NOTE")), u"dlouhý text");
  // The date field answers empty, exactly as the unknown name on the next line does, so a caller
  // cannot tell the two apart by the value.
  EXPECT_TRUE(vcl::VarIsEmpty(env->Apply(u"BORN")));
  EXPECT_TRUE(vcl::VarIsEmpty(env->Apply(u"MISSING")));

  const vcl::Variant photo = env->Apply(u"PHOTO");
  ASSERT_TRUE(vcl::VarIsArray(photo));
  // The blob becomes an array counted from 0: three bytes give the bounds 0 and 2, and element 2
  // is the byte 250.
  EXPECT_EQ(vcl::VarArrayLowBound(photo, 1), 0);
  EXPECT_EQ(vcl::VarArrayHighBound(photo, 1), 2);
  EXPECT_EQ(vcl::VarArrayGet(photo, {2}).AsInteger(), 250);

  // The row survives the journey with its key.
  IPtr<ILoadEntityMsg> back;
  ASSERT_TRUE(vcl::Supports<ILoadEntityMsg>(RoundTripMsg(TLoadEntityMsg::New(SampleRow(), u"K1")), back));
  EXPECT_EQ(back->Key(), u"K1");
  EXPECT_EQ(vcl::VarToStr(back->NewEnv()->Apply(u"NAME")), u"Novák");
}

TEST_F(DbCommands, TheNamesOfAnActionResultAreTheFieldsOfItsCurrentRow) {
  auto* rows = new TQvParamMultiRowsBuffer();
  auto& s = rows->Structure();
  // The fields are laid out and the record size is calculated before the first NewRow, since the
  // rows are stored according to that structure.
  s.BeginUpdate();
  s.AddNewField()->Init(u"N", core::dtInteger, 0);
  s.AddNewField()->Init(u"TEXT", core::dtString, 20);
  s.CalculateRecordSize();
  s.EndUpdate();
  // Fills two rows, N = 10 with "řádek 1" and N = 20 with "řádek 2", so each value tells which row
  // it came from.
  for (int i = 1; i <= 2; ++i) {
    rows->NewRow();
    rows->SetIntData(0, i * 10);
    rows->SetStrData(1, u"řádek " + vcl::IntToStr(i));
  }
  // Adding rows leaves the cursor on the last one, so it is moved back before the names are first
  // read.
  rows->FirstRow();
  const IPtr<IExecuteActionMsg> msg =
      TExecuteActionMsg::New(TActionResult::Create(qrl::TRc<TQvParamMultiRowsBuffer>::New(rows), 0, true, 0, u""));
  const IPtr<IEnv> env = msg->NewEnv();
  EXPECT_EQ(env->Apply(u"n").AsInteger(), 10);
  // The environment was made before this step and is not made again. It answers 20 now, so it
  // reads the row under the cursor at each lookup and holds no copy of the first one.
  rows->NextRow();
  EXPECT_EQ(env->Apply(u"N").AsInteger(), 20);
  EXPECT_EQ(vcl::VarToStr(env->Apply(u"Text")), u"řádek 2");

  // Read from the wire, the names are those of the first row that arrived: a fresh result.
  IPtr<IExecuteActionMsg> executed;
  IPtr<IPrepareActionMsg> prepared;
  // The sender's cursor stands on the second row at this point, yet the results read back answer
  // 10 and "řádek 1", so the position of the cursor does not travel.
  ASSERT_TRUE(vcl::Supports<IExecuteActionMsg>(RoundTripMsg(msg), executed));
  ASSERT_TRUE(vcl::Supports<IPrepareActionMsg>(RoundTripMsg(TPrepareActionMsg::New(msg->Result())), prepared));
  for (const IPtr<IMsg>& back : {IPtr<IMsg>(executed), IPtr<IMsg>(prepared)}) {
    SCOPED_TRACE(vcl::StringToUtf8(WireOfMsg(back).substr(0, 20)));
    EXPECT_EQ(back->NewEnv()->Apply(u"N").AsInteger(), 10);
    EXPECT_EQ(vcl::VarToStr(back->NewEnv()->Apply(u"TEXT")), u"řádek 1");
  }
  executed->Result().Rows->Get()->NextRow();
  EXPECT_EQ(executed->NewEnv()->Apply(u"N").AsInteger(), 20) << "then the row the cursor stands on";

  // A result without rows names nothing, here and after the wire.
  rows->ClearRowsData();
  // The message still refers to the buffer just cleared, so it is empty as well. It is sent once
  // more because the executed result from before has rows of its own.
  ASSERT_TRUE(vcl::Supports<IExecuteActionMsg>(RoundTripMsg(msg), executed));
  for (const IPtr<IMsg>& m : {IPtr<IMsg>(msg), IPtr<IMsg>(executed)}) {
    EXPECT_TRUE(vcl::VarIsEmpty(m->NewEnv()->Apply(u"N")));
    EXPECT_TRUE(vcl::VarIsEmpty(m->NewEnv()->Apply(u"TEXT")));
  }
}

// ---- the implicit transaction ----

TEST_F(DbCommands, AWritingCommandRunsInATransactionOfItsOwnWhenNoneIsOpen) {
  // Prepare is handed the session's command doubles and here sets the number the count statement
  // answers, which the last part of the test reads back.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.Count = 5; };
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TInsertEntityCmd::New(kDbCommandsClass, Params())->Run(FContext)));
  // "Start 0" shows the transaction type used when the command opens the transaction itself. The
  // work has to stand between the start and the commit.
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Insert", u"Commit"}));
  TUpdateEntityCmd::New(kDbCommandsClass, Params())->Run(FContext);
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Save", u"Commit"}));
  TDeleteEntityCmd::New(kDbCommandsClass, u"Link.ID", 2)->Run(FContext);  // the id as it stands
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Delete Link.ID 2", u"Commit"}));
  IPtr<IValueMsg> count;
  // Counting writes nothing but goes through the same path as the writing commands, hence the
  // start and the commit around it in the log below.
  ASSERT_TRUE(vcl::Supports<IValueMsg>(TEntityCountCmd::New(kDbCommandsClass)->Run(FContext), count));
  EXPECT_EQ(count->Value().VarType(), vcl::varInteger);
  EXPECT_EQ(count->Value().AsInteger(), 5);
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Count", u"Commit"}));
}

TEST_F(DbCommands, InsideTheClientsTransactionACommandJoinsItAndLeavesItOpenOnFailure) {
  // The client opens the transaction, logged as "Start 4". The insert after it must add neither a
  // start nor a commit of its own.
  TStartTransactionCmd::New(TQvTransactionType::taSerializable)->Run(FContext);
  TInsertEntityCmd::New(kDbCommandsClass, Params())->Run(FContext);
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 4", u"Insert"}));

  // Set after the insert so that the insert succeeds. The update is then told that its statement
  // changed no row, which surfaces as qeDbRowChanged.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.WorkAnswer = false; };
  try {
    TUpdateEntityCmd::New(kDbCommandsClass, Params())->Run(FContext);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), qeDbRowChanged);
  }
  // There is no rollback in the log: the command did not open the transaction, so ending it is
  // left to the client, who does so below.
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Save"}));
  EXPECT_TRUE(FSession->Connection->InTx);

  TRollbackTransactionCmd::New()->Run(FContext);
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Rollback"}));
}

TEST_F(DbCommands, AFailureInAnOwnTransactionRollsBackOnceAndPassesTheFailure) {
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.WorkAnswer = false; };
  try {
    TDeleteEntityCmd::New(kDbCommandsClass, u"0000000042", 2)->Run(FContext);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), qeDbRowChanged);
  }
  // The list is compared as a whole, so a second rollback or a commit after the failure would show
  // up here.
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Delete 0000000042 2", u"Rollback"}));

  // A failed commit is rolled back too, and its failure is what the caller sees.
  FSession->Connection->CommitThrows = true;
  try {
    // The work itself succeeds and returns 1, so the commit is the one step that can fail. The
    // last argument, false, says that this is not a select and so needs a transaction.
    Transaction::Run<int>(FContext, [] { return 1; }, false);
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), u"commit odmítnut");
  }
  // The commit was tried and logged before it threw, so the rollback comes after it and the
  // connection is not left inside a transaction.
  EXPECT_EQ(TakeConnectionLog(), (std::vector<String>{u"Start 0", u"Commit", u"Rollback"}));
}

TEST_F(DbCommands, ASelectNeverOpensATransaction) {
  // With true as the last argument the work runs directly: its result is returned, and in the next
  // line its exception passes through, with no start, commit or rollback in either case.
  EXPECT_EQ(Transaction::Run<int>(FContext, [] { return 7; }, true), 7);
  EXPECT_THROW(Transaction::Run<int>(FContext, []() -> int { throw vcl::Exception(u"x"); }, true), vcl::Exception);
  EXPECT_TRUE(TakeConnectionLog().empty());
}

// ---- transaction and service commands ----

struct TServiceCase {
  const char* Name;
  std::function<IPtr<ICmd>()> Make;
  // Compared with the whole log and not the filtered one, so a step that is not listed makes the
  // case fail. An empty list, as for the DB version, means the command logs nothing.
  std::vector<String> Log;
  const char16_t* Value;  ///< the TValueMsg's text, or nullptr for TEmptyMsg
};

TEST_F(DbCommands, ServiceCommandsHandTheirRequestToTheSessionOrItsConnection) {
  const std::vector<TServiceCase> cases = {
      {"start", [] { return TStartTransactionCmd::New(TQvTransactionType::taBackup); }, {u"Start 5"}, nullptr},
      {"commit", [] { return TCommitTransactionCmd::New(); }, {u"Commit"}, nullptr},
      {"rollback", [] { return TRollbackTransactionCmd::New(); }, {u"Rollback"}, nullptr},
      {"create OID", [] { return TCreateOIDCmd::New(kDbCommandsClass); }, {u"CreateOID " + kGuidText}, u"000000001A"},
      {"DB version", [] { return TGetDBVersionCmd::New(); }, {}, u"3.14"},
      {"client identifier", [] { return TSetClientIdentifierCmd::New(u"PC-7"); }, {u"ClientIdentifier PC-7"}, nullptr},
      {"create database", [] { return TCreateDatabaseCmd::New(kDbCommandsClass); }, {u"CreateDatabase " + kGuidText}, nullptr},
      {"drop database", [] { return TDropDatabaseCmd::New(kDbCommandsClass); }, {u"DropDatabase " + kGuidText}, nullptr},
      {"tests off", [] { return TSetRunningTestsCmd::New(false); }, {u"SetRunningTests false"}, nullptr},
      {"tests on", [] { return TSetRunningTestsCmd::New(true); }, {u"SetRunningTests true", u"TestsStarted"}, nullptr},
      {"test connection", [] { return TTestConnectionCmd::New(u"db=1"); }, {u"TestConnection db=1"}, u"OK"},
  };
  for (const TServiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const IPtr<IMsg> msg = c.Make()->Run(FContext);
    // Taking the log also empties it, so each case starts clean and its steps do not show up in
    // the next one.
    EXPECT_EQ(TakeLog(), c.Log);
    if (!c.Value) {
      EXPECT_TRUE(vcl::Supports<IEmptyMsg>(msg));
      continue;
    }
    IPtr<IValueMsg> value;
    ASSERT_TRUE(vcl::Supports<IValueMsg>(msg, value));
    EXPECT_EQ(vcl::VarToStr(value->Value()), c.Value);
  }
}

// ---- action commands ----

TEST_F(DbCommands, ActionCommandsAnswerWhatTheActionExecutionGivesBack) {
  const TActionItem item = TActionItem::Create(kDbCommandsClass, 3, true);
  // With no handlers set, an action command has nothing to run it and must fail with
  // qeNotSupported rather than answer an empty result.
  SetDbActionHandlers({});
  try {
    TExecuteActionCmd::New(item)->Run(FContext);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), core::qeNotSupported);
  }

  auto* rows = new TQvParamMultiRowsBuffer();
  const TActionResult result =
      TActionResult::Create(qrl::TRc<TQvParamMultiRowsBuffer>::New(rows), 4, false, 0, u"");
  std::vector<String> calls;
  // The handlers are told apart by their position: execute, next data, prepare. Each notes a
  // number from its argument, the code 3 or the 4 affected rows, which proves that the command
  // passed on what it was given.
  SetDbActionHandlers({[&](const IPtr<IContext>&, const TActionItem& AA) {
                         calls.push_back(u"Execute " + vcl::IntToStr(AA.Code));
                         return result;
                       },
                       [&](const IPtr<IContext>&, const TActionResult& AR) {
                         calls.push_back(u"Next " + vcl::IntToStr(AR.RowsAffected));
                         return result;
                       },
                       [&](const IPtr<IContext>&, const TActionItem& AA) {
                         calls.push_back(u"Prepare " + vcl::IntToStr(AA.Code));
                         return result;
                       }});
  IPtr<IExecuteActionMsg> executed;
  ASSERT_TRUE(vcl::Supports<IExecuteActionMsg>(TExecuteActionCmd::New(item)->Run(FContext), executed));
  EXPECT_EQ(executed->Result().RowsAffected, 4);
  EXPECT_TRUE(vcl::Supports<IExecuteActionMsg>(TExecuteActionNextDataCmd::New(result)->Run(FContext)));
  EXPECT_TRUE(vcl::Supports<IPrepareActionMsg>(TPrepareActionCmd::New(item)->Run(FContext)));
  EXPECT_EQ(calls, (std::vector<String>{u"Execute 3", u"Next 4", u"Prepare 3"}));
  // The result's buffer has neither fields nor rows, so any name has to answer empty without an
  // error.
  EXPECT_TRUE(vcl::VarIsEmpty(executed->NewEnv()->Apply(u"ANY")));
  // The handlers refer to local variables of this test and are kept outside the fixture, so they
  // are taken out before those variables go away.
  SetDbActionHandlers({});
}

}  // namespace
}  // namespace backend
