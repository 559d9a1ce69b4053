// The entity statements: which descriptor text is prepared under which key with which placeholders
// filled, the order of profiler, statement and Close, the rows changed by another user, and what
// happens on failures.
#include "backend/DbStatements.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/DbDoubles.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::TDbContextDouble;
using test::TDbSessionDouble;
using test::TLog;
using test::TProfilerDouble;
using test::TSQLCommandDouble;
using vcl::IPtr;
using vcl::String;

// The id is fixed, so its packed form is the same in each expected log entry and key below.
const vcl::TGUID kDbStatementsClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// The packed id ends a statement's key and sits in the middle of a bracket entry: key "Load" +
// packed, log "Enter " + packed + " Load".
const String kDbStatementsPacked = qrl::QRLGuid::Pack(kDbStatementsClass);

class DbStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::InitializeParamsUnit(); }

  // Members are built before this body runs, so the session's descriptor can be filled here. The
  // delete and count texts carry {FieldNames} on purpose: it must reach the database side
  // unreplaced, while the other three texts have theirs filled.
  DbStatements() {
    FSession->FProfiler = FProfiler;
    auto& d = *FSession->Descriptor;
    d.SetCmdSelect(u"SELECT ID, VER{FieldNames} FROM T WHERE ID=:ID");
    d.SetCmdInsert(u"INSERT INTO T (ID{FieldNames}) VALUES (:ID{FieldValues})");
    d.SetCmdUpdate(u"UPDATE T SET VER=:VER{FieldsAssignment} WHERE ID=:ID");
    d.SetCmdDelete(u"DELETE FROM T WHERE ID=:ID AND VER=:VER {FieldNames}");
    d.SetCmdAllIDs(u"SELECT COUNT(*) FROM T {FieldNames}");
  }

  // Each call makes a new, empty buffer. A test that compares buffer addresses must therefore keep
  // one result and pass that same one on.
  IPtr<qrl::IRc<TQvInputRowBuffer>> Params() { return qrl::TRc<TQvInputRowBuffer>::New(new TQvInputRowBuffer()); }
  // Compares the whole log, so an extra entry fails as much as a missing one. Clearing afterwards
  // lets the next call in the same test be checked by itself.
  void ExpectLog(const std::vector<String>& AExpected) {
    EXPECT_EQ(*FLog, AExpected);
    FLog->clear();
  }

  // Session and profiler write to this one list, which is what makes their relative order
  // testable. The declaration order matters: the log must exist before the doubles that take it,
  // and the session before the context.
  TLog FLog = std::make_shared<std::vector<String>>();
  IPtr<TDbSessionDouble> FSession = vcl::New<TDbSessionDouble>(FLog);
  IPtr<TProfilerDouble> FProfiler = vcl::New<TProfilerDouble>(FLog);
  IPtr<IContext> FContext = vcl::New<TDbContextDouble>(FSession, vcl::New<TEmptyEnv>());
};

// ---- statement texts and keys ----

struct TTextCase {
  const char* Name;
  std::vector<const char16_t*> Fields;
  // Serves twice: it selects the routine to run and is the first part of the expected key.
  const char16_t* Key;
  const char16_t* Text;
};

// The filled text brings its own leading comma. With X_A and X_B, {FieldNames} becomes ",X_A,X_B",
// {FieldValues} ",:X_A,:X_B" and {FieldsAssignment} ",X_A=:X_A,X_B=:X_B". With no fields each
// becomes nothing, so "VER{FieldNames} FROM" still reads as valid SQL.
TEST_F(DbStatements, EachRoutinePreparesItsTextWithTheExtraFieldsFilledInUnderItsKey) {
  const std::vector<TTextCase> cases = {
      {"load", {u"X_A", u"X_B"}, u"Load", u"SELECT ID, VER,X_A,X_B FROM T WHERE ID=:ID"},
      {"load, no extra fields", {}, u"Load", u"SELECT ID, VER FROM T WHERE ID=:ID"},
      {"insert", {u"X_A", u"X_B"}, u"Insert", u"INSERT INTO T (ID,X_A,X_B) VALUES (:ID,:X_A,:X_B)"},
      {"insert, no extra fields", {}, u"Insert", u"INSERT INTO T (ID) VALUES (:ID)"},
      {"update", {u"X_A", u"X_B"}, u"Update", u"UPDATE T SET VER=:VER,X_A=:X_A,X_B=:X_B WHERE ID=:ID"},
      {"update, no extra fields", {}, u"Update", u"UPDATE T SET VER=:VER WHERE ID=:ID"},
      // Delete and count use their texts as stored, placeholders and all.
      {"delete", {u"X_A"}, u"Delete", u"DELETE FROM T WHERE ID=:ID AND VER=:VER {FieldNames}"},
      {"count", {u"X_A"}, u"Count", u"SELECT COUNT(*) FROM T {FieldNames}"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new session for each case keeps statements prepared by earlier cases out of the counts
    // below. Its descriptor starts without the fixture's texts, so they are copied over.
    auto session = vcl::New<TDbSessionDouble>(FLog);
    auto& d = *session->Descriptor;
    d.SetCmdSelect(FSession->Descriptor->CmdSelect());
    d.SetCmdInsert(FSession->Descriptor->CmdInsert());
    d.SetCmdUpdate(FSession->Descriptor->CmdUpdate());
    d.SetCmdDelete(FSession->Descriptor->CmdDelete());
    d.SetCmdAllIDs(FSession->Descriptor->CmdAllIDs());
    for (const char16_t* f : c.Fields) session->AddField(f);
    IPtr<IContext> context = vcl::New<TDbContextDouble>(session, vcl::New<TEmptyEnv>());
    // Held as a String so that the comparisons below look at the characters; comparing the raw
    // pointers with literals would compare addresses.
    const String kind = c.Key;
    if (kind == u"Load") ExecuteLoadSQL(context, kDbStatementsClass, u"0000000042");
    if (kind == u"Insert") ExecuteInsertSQL(context, kDbStatementsClass, Params());
    if (kind == u"Update") ExecuteUpdateSQL(context, kDbStatementsClass, Params());
    if (kind == u"Delete") ExecuteDeleteSQL(context, kDbStatementsClass, u"0000000042", 3);
    if (kind == u"Count") ExecuteCountSQL(context, kDbStatementsClass);
    // Must stop the test when it fails, because the next line reads the first entry of the
    // container.
    ASSERT_EQ(session->Commands.size(), 1u);
    EXPECT_EQ(session->Commands.begin()->first, kind + kDbStatementsPacked);
    EXPECT_EQ(session->Prepared, std::vector<String>{c.Text});
    // One entry in each list also shows that the text was prepared a single time.
    EXPECT_EQ(session->ProviderFlags, std::vector<bool>{false});
  }
}

// The bad names cover a comma with a blank, a semicolon, a leading digit, hyphens, an empty name
// and braces. Field names go into the SQL as text, not as bound values, so the name check is what
// keeps such pieces out of the statement.
TEST_F(DbStatements, AnExtraFieldWhoseNameIsNoPlainSQLNameIsRefusedBeforeAnythingRuns) {
  for (const char16_t* name : {u"X_A, PASSWORD", u"X;DROP TABLE T", u"1X", u"X_A--", u"", u"{FieldNames}"}) {
    SCOPED_TRACE(vcl::StringToUtf8(name));
    auto session = vcl::New<TDbSessionDouble>(FLog);
    session->FProfiler = FProfiler;
    session->Descriptor->SetCmdSelect(u"SELECT ID{FieldNames} FROM T");
    // A good name comes first, to show that one bad name refuses the whole statement instead of
    // being left out of it.
    session->AddField(u"X_OK");
    session->AddField(name);
    IPtr<IContext> context = vcl::New<TDbContextDouble>(session, vcl::New<TEmptyEnv>());
    try {
      ExecuteLoadSQL(context, kDbStatementsClass, u"0000000042");
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), qeDbExtraFieldName);
    }
    // The refusal comes before the session is asked for a command, so nothing is left under the
    // key for a later call to pick up.
    EXPECT_TRUE(session->Commands.empty());
    // The names are checked inside the profiler bracket; the error must still leave it closed.
    EXPECT_EQ(FLog->back(), u"Exit " + kDbStatementsPacked + u" Load");
    FLog->clear();
  }
  // The other side of the rule: an underscore may start a name, and digits, $ and # may follow the
  // first character.
  FSession->AddField(u"X_$1#");
  FSession->AddField(u"_x");
  ExecuteLoadSQL(FContext, kDbStatementsClass, u"0000000042");
  EXPECT_EQ(FSession->Prepared, std::vector<String>{u"SELECT ID, VER,X_$1#,_x FROM T WHERE ID=:ID"});
}

// ---- order and answers ----

TEST_F(DbStatements, ALoadRunsInsideTheProfilerBracketAndClosesTheStatement) {
  // The hook keeps a reference to this variable and runs again on the second load, so the address
  // has to be compared before that load overwrites it.
  TQvRowBuffer* filled = nullptr;
  FSession->Prepare = [&](TSQLCommandDouble& AC) { AC.OnLoad = [&](TQvRowBuffer& AR) { filled = &AR; }; };
  IPtr<qrl::IRc<TQvRowBuffer>> row = ExecuteLoadSQL(FContext, kDbStatementsClass, u"0000000042");
  ASSERT_TRUE(row);
  // The caller gets the very buffer the statement filled, not a copy of it.
  EXPECT_EQ(row->Get(), filled);
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Load", u"ExtraFields", u"SQLCommand Load" + kDbStatementsPacked,
             u"Load 0000000042", u"Close", u"Exit " + kDbStatementsPacked + u" Load"});

  // The second load reuses the prepared statement: the provider is not asked again.
  ExecuteLoadSQL(FContext, kDbStatementsClass, u"0000000043");
  // The log still shows a SQLCommand entry for the second load: the session is asked each time,
  // but the text is prepared only the first time.
  EXPECT_EQ(FSession->Prepared.size(), 1u);
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Load", u"ExtraFields", u"SQLCommand Load" + kDbStatementsPacked,
             u"Load 0000000043", u"Close", u"Exit " + kDbStatementsPacked + u" Load"});
}

TEST_F(DbStatements, ALoadThatFindsNoRowAnswersNoneAndStillClosesEverything) {
  // Finding no row is a normal answer for a load, given as an empty pointer and not as an error.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.LoadAnswer = false; };
  EXPECT_FALSE(ExecuteLoadSQL(FContext, kDbStatementsClass, u"0000000042"));
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Load", u"ExtraFields", u"SQLCommand Load" + kDbStatementsPacked,
             u"Load 0000000042", u"Close", u"Exit " + kDbStatementsPacked + u" Load"});
}

TEST_F(DbStatements, InsertUpdateDeleteAndCountHandTheirArgumentsToTheStatement) {
  // The hook applies to each command the session makes here, but only the count at the end reads
  // the 17.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.Count = 17; };
  auto params = Params();
  ExecuteInsertSQL(FContext, kDbStatementsClass, params);
  EXPECT_EQ(FSession->Commands[u"Insert" + kDbStatementsPacked]->BoundParams, params->Get());
  EXPECT_EQ(FSession->Commands[u"Insert" + kDbStatementsPacked]->SavedParams, params->Get());
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Insert", u"ExtraFields", u"SQLCommand Insert" + kDbStatementsPacked,
             u"Bind", u"Insert", u"Close", u"Exit " + kDbStatementsPacked + u" Insert"});

  // Update goes by two names: its key starts with "Update", while the bracket and the statement's
  // own entry say "Save".
  ExecuteUpdateSQL(FContext, kDbStatementsClass, params);
  EXPECT_EQ(FSession->Commands[u"Update" + kDbStatementsPacked]->SavedParams, params->Get());
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Save", u"ExtraFields", u"SQLCommand Update" + kDbStatementsPacked,
             u"Bind", u"Save", u"Close", u"Exit " + kDbStatementsPacked + u" Save"});

  // The version 7 travels with the id. Delete has neither an ExtraFields nor a Bind entry, as its
  // text is used as stored and it takes no parameter buffer.
  ExecuteDeleteSQL(FContext, kDbStatementsClass, u"0000000042", 7);
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" Delete", u"SQLCommand Delete" + kDbStatementsPacked,
             u"Delete 0000000042 7", u"Close", u"Exit " + kDbStatementsPacked + u" Delete"});

  // Count is also named twice: "Count" in the key, "ObjectCount" in the bracket.
  EXPECT_EQ(ExecuteCountSQL(FContext, kDbStatementsClass), 17);
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" ObjectCount", u"SQLCommand Count" + kDbStatementsPacked, u"Count",
             u"Close", u"Exit " + kDbStatementsPacked + u" ObjectCount"});
}

// ---- rows changed by another user ----

struct TChangedCase {
  const char16_t* SQL;
  bool Raises;
};

// The first word after blanks and comments decides, in upper or lower case. In "-- UPDATE
// T\rEXECUTE PROCEDURE P" the comment ends at the carriage return, the first word is EXECUTE, and
// no error is raised. An unclosed comment swallows the rest, so no word is found. Other
// statements, such as procedure calls, may report no row without this meaning a conflict.
TEST_F(DbStatements, AnUpdateOrDeleteThatMatchesNoRowIsReportedAsChangedByAnotherUser) {
  const std::vector<TChangedCase> updates = {
      {u"UPDATE T SET A=1", true},   {u"update T set A=1", true},   {u"Update T", true},
      {u"\r\n  UPDATE T SET A=1", true}, {u"EXECUTE PROCEDURE P", false}, {u"UPDAT", false},
      {u"/* the version guards the row */ UPDATE T SET A=1", true}, {u"-- note\r\nupdate T set A=1", true},
      {u"/* UPDATE T */ EXECUTE PROCEDURE P", false}, {u"/* unclosed UPDATE", false},
      {u"-- a line ends at a carriage return\rUPDATE T SET A=1", true}, {u"-- UPDATE T\rEXECUTE PROCEDURE P", false},
  };
  const std::vector<TChangedCase> deletes = {
      {u"DELETE FROM T", true}, {u"delete from T", true}, {u" \tDELETE FROM T", true},
      {u"EXECUTE PROCEDURE D", false}, {u"", false}, {u"-- a\n-- b\n/**/DELETE FROM T", true},
      {u"-- a\r-- b\rDELETE FROM T", true},
  };
  // Puts the same text in both slots and lets AUpdate choose the routine, so both tables share one
  // set of checks.
  const auto check = [&](const TChangedCase& AC, bool AUpdate) {
    SCOPED_TRACE(vcl::StringToUtf8(AC.SQL));
    auto session = vcl::New<TDbSessionDouble>(FLog);
    session->Descriptor->SetCmdUpdate(AC.SQL);
    session->Descriptor->SetCmdDelete(AC.SQL);
    // Makes the statement report that it changed no row.
    session->Prepare = [](TSQLCommandDouble& ACmd) { ACmd.WorkAnswer = false; };
    IPtr<IContext> context = vcl::New<TDbContextDouble>(session, vcl::New<TEmptyEnv>());
    try {
      if (AUpdate)
        ExecuteUpdateSQL(context, kDbStatementsClass, Params());
      else
        ExecuteDeleteSQL(context, kDbStatementsClass, u"0000000042", 3);
      // Reached only when nothing was thrown, so a case that should raise fails here.
      EXPECT_FALSE(AC.Raises);
    } catch (const core::QvError& e) {
      EXPECT_TRUE(AC.Raises);
      EXPECT_EQ(e.ErrorCode(), 18);
      EXPECT_EQ(e.Message(), u"Záznam byl změněn jiným uživatelem");
      EXPECT_EQ(e.Severity(), core::esInformational);
    }
    // Holds for both outcomes: the statement is closed exactly once whether or not the conflict is
    // raised.
    EXPECT_EQ(std::count(FLog->begin(), FLog->end(), String(u"Close")), 1);
    FLog->clear();
  };
  for (const auto& c : updates) check(c, true);
  for (const auto& c : deletes) check(c, false);
}

// ---- failures and the profiler ----

TEST_F(DbStatements, AFailingStatementIsClosedAndTheBracketEndedAndItsErrorPassesUnchanged) {
  // The command logs its Count entry before it throws, so the log below matches that of a
  // successful count.
  FSession->Prepare = [](TSQLCommandDouble& AC) { AC.Throws = true; };
  try {
    ExecuteCountSQL(FContext, kDbStatementsClass);
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), u"spojení přerušeno");
  }
  ExpectLog({u"Descriptor", u"Enter " + kDbStatementsPacked + u" ObjectCount", u"SQLCommand Count" + kDbStatementsPacked, u"Count",
             u"Close", u"Exit " + kDbStatementsPacked + u" ObjectCount"});
}

// The cases follow the order of the checks: parameters first, then the descriptor, then the
// bracket. Each failure leaves in the log only what came before it.
TEST_F(DbStatements, MissingPiecesOfTheSessionAreErrorsNotCrashes) {
  // No parameters: nothing is asked of the session.
  EXPECT_THROW(ExecuteInsertSQL(FContext, kDbStatementsClass, nullptr), core::QvError);
  EXPECT_THROW(ExecuteUpdateSQL(FContext, kDbStatementsClass, nullptr), core::QvError);
  EXPECT_TRUE(FLog->empty());
  // No descriptor: the bracket was not opened.
  FSession->Descriptor.reset();
  EXPECT_THROW(ExecuteCountSQL(FContext, kDbStatementsClass), core::QvError);
  // An Exit entry without its Enter would show up here, as would an Enter that was never closed.
  ExpectLog({u"Descriptor"});
  // A session without the database side.
  class TPlainSession : public vcl::TInterfacedObject, public ISession {
    // Offers ISession and nothing more, so asking it for the database side must fail. Its null
    // answers only satisfy the interface.
    VCL_CLASS(TPlainSession, vcl::TInterfacedObject)
    VCL_INTERFACES(vcl::TInterfacedObject, ISession)
   public:
    IPtr<vcl::IInterface> LockHost() override { return nullptr; }
    IPtr<IClientInfo> ClientInfo() override { return nullptr; }
    IPtr<ReposStorage> Repository() override { return nullptr; }
    IPtr<vcl::IInterface> PersistConnection() override { return nullptr; }
  };
  IPtr<IContext> plain = vcl::New<TDbContextDouble>(vcl::New<TPlainSession>(), vcl::New<TEmptyEnv>());
  EXPECT_THROW(ExecuteLoadSQL(plain, kDbStatementsClass, u"0000000042"), vcl::Exception);
}

// The switch is read separately at each end. Turning the profiler off during a statement leaves an
// Enter without an Exit, and turning it on leaves an Exit without an Enter.
TEST_F(DbStatements, TheBracketOpensWhenTheProfilerIsOnAtTheStartAndClosesWhenItIsOnAtTheEnd) {
  struct TCase {
    bool AtStart, AtEnd;
    bool Enter, Exit;
  };
  for (const TCase c : {TCase{true, true, true, true}, TCase{true, false, true, false},
                        TCase{false, true, false, true}, TCase{false, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.AtStart << c.AtEnd);
    // The log length tells the two readings apart. At the start it holds just "Descriptor", so its
    // size is 1; by the end SQLCommand, Count and Close have been added, making at least 4.
    // Logging more before the bracket opens would need a higher limit. The hook refers to this
    // round's c and is replaced in the next round.
    FProfiler->Enabled = [&] { return FLog->size() <= 1 ? c.AtStart : c.AtEnd; };
    ExecuteCountSQL(FContext, kDbStatementsClass);
    EXPECT_EQ(std::count(FLog->begin(), FLog->end(), u"Enter " + kDbStatementsPacked + u" ObjectCount"), c.Enter ? 1 : 0);
    EXPECT_EQ(std::count(FLog->begin(), FLog->end(), u"Exit " + kDbStatementsPacked + u" ObjectCount"), c.Exit ? 1 : 0);
    FLog->clear();
  }
  // Without a profiler the statement still runs. Dropping it here also means that the last hook,
  // whose c is gone, is not called again.
  FSession->FProfiler = nullptr;
  EXPECT_EQ(ExecuteCountSQL(FContext, kDbStatementsClass), 0);
}

}  // namespace
}  // namespace backend
