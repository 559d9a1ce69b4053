// A server that goes away under an open transaction: the statements and the commit fail with the
// engine's error, nothing is committed, and the connection ends its transaction without hanging.
// An embedded database whose file is deleted or replaced under the connection: commits fail with
// their own error instead of reporting success for changes that went nowhere.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "FbFixture.h"
#include "FbServer.h"
#include "TestTempFolder.h"
#include "core/QvError.h"
#include "firebird/FbConnection.h"
#include "firebird/FbSQLCommand.h"

namespace fbdb::test {
namespace {

TEST(FbLostConnection, FailuresCarryTheEngineErrorAndNothingIsCommitted) {
  const mirvanetest::TempFolder folder("fblost.");  // outlives the server
  const std::filesystem::path dir = folder.Path();
  std::unique_ptr<TFbServer> server;
  ASSERT_NO_THROW(server = std::make_unique<TFbServer>());
  const TFbConnectParams params = server->Database(dir / "lost.fdb");
  vcl::IPtr<TFbConnection> connection = TFbConnection::Create(params);
  connection->ExecuteImmediate(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  connection->StartTransaction(backend::TQvTransactionType::taReadCommited);
  backend::TQvInputRowBuffer row;
  row.NewIntData(u"ID", 1);
  auto insert = vcl::New<TFbSQLCommand>(connection, u"INSERT INTO T VALUES (:ID)", 1);
  insert->Insert(row);

  server.reset();  // the server stops with the transaction open
  struct TCase {
    const char* Name;
    std::function<void()> Call;
  };
  const TCase cases[] = {{"statement", [&] { insert->Insert(row); }}, {"commit", [&] { connection->Commit(); }}};
  for (const TCase& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const core::QvError& E) {
      EXPECT_GT(E.ErrorCode(), 335544320) << c.Name;  // the engine's own codes
      EXPECT_FALSE(E.Message().empty()) << c.Name;
    }
  }
  // The rollback cannot reach the server either (the client library may or may not say so); the
  // transaction is forgotten all the same.
  try {
    connection->Rollback();
  } catch (const core::QvError& E) {
    EXPECT_GT(E.ErrorCode(), 335544320);
  }
  EXPECT_FALSE(connection->InTransaction());

  // A new server on the same file finds nothing of the lost transaction.
  insert = nullptr;
  connection = nullptr;
  ASSERT_NO_THROW(server = std::make_unique<TFbServer>());
  auto again = TFbConnection::Open(server->Database(dir / "lost.fdb"));
  EXPECT_EQ(vcl::New<TFbSQLCommand>(again, u"SELECT COUNT(*) FROM T", 1)->GetObjectCount(), 0);
  again = nullptr;
  server.reset();
}

TEST(FbLostConnection, ARowHeldByAClientKilledBySignalIsFreeForOthersAtOnce) {
  const mirvanetest::TempFolder folder("fbkilled.");
  std::unique_ptr<TFbServer> server;
  ASSERT_NO_THROW(server = std::make_unique<TFbServer>());
  const TFbConnectParams params = server->Database(std::filesystem::path(folder.Path()) / "killed.fdb");
  vcl::IPtr<TFbConnection> connection = TFbConnection::Create(params);
  connection->ExecuteImmediate(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))");
  connection->ExecuteImmediate(u"INSERT INTO T VALUES (1, 'A')");

  // Another client (the engine's own shell) changes the row in a transaction it keeps open.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const pid_t client = ::fork();
  if (client == 0) {
    ::dup2(input[0], 0);
    ::close(input[1]);
    const std::string database = vcl::StringToUtf8(params.Database);
    ::execl(TFbServer::kIsql, TFbServer::kIsql, "-q", "-user", "SYSDBA", "-password", TFbServer::kPassword,
            database.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  const char* update = "UPDATE T SET NAME = 'B' WHERE ID = 1;\n";
  ASSERT_EQ(::write(input[1], update, std::strlen(update)), static_cast<ssize_t>(std::strlen(update)));
  TFbConnectParams impatient = params;
  impatient.LockTimeout = 1;
  const vcl::IPtr<TFbConnection> other = TFbConnection::Open(impatient);
  bool held = false;
  // The shell may take long to start and connect on a busy machine. Its change may also lose to one
  // of the probes below (an update conflict): then it starts again in a new transaction.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (int i = 1; !held && std::chrono::steady_clock::now() < giveUp; ++i) {
    try {
      other->ExecuteImmediate(u"UPDATE T SET NAME = NAME WHERE ID = 1");
      ::usleep(100000);
    } catch (const core::QvError&) {
      held = true;
    }
    if (!held && i % 20 == 0) {
      const char* again = "ROLLBACK;\nUPDATE T SET NAME = 'B' WHERE ID = 1;\n";
      if (::write(input[1], again, std::strlen(again)) < 0) break;
    }
  }
  ::kill(client, SIGKILL);
  ::waitpid(client, nullptr, 0);
  ::close(input[1]);
  ASSERT_TRUE(held) << "the other client never held the row";

  // The row is free again long before a statement would give up waiting for it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(other->ExecuteImmediate(u"UPDATE T SET NAME = 'C' WHERE ID = 1"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(vcl::New<TFbSQLCommand>(other, u"SELECT COUNT(*) FROM T WHERE NAME = 'C'", 1)->GetObjectCount(), 1);
}

class FbLostFile : public TFbDatabaseTest {};

TEST_F(FbLostFile, ARelativePathStaysTheFileAttachedWhenTheProcessChangesFolder) {
  FConnection->ExecuteImmediate(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  const std::filesystem::path start = std::filesystem::current_path();
  struct TBack {
    std::filesystem::path Folder;
    ~TBack() { std::filesystem::current_path(Folder); }
  } back{start};
  auto params = FParams;
  params.Database = vcl::Utf8ToString(std::filesystem::relative(FDir / "test.fdb", start).string());
  vcl::IPtr<TFbConnection> c = TFbConnection::Open(params);
  std::filesystem::current_path(FDir.parent_path());
  c->StartTransaction(backend::TQvTransactionType::taReadCommited);
  c->ExecuteImmediate(u"INSERT INTO T VALUES (5)");
  EXPECT_NO_THROW(c->Commit()) << "the file attached to is still there";
}

TEST_F(FbLostFile, CommitsFailOnceTheDatabaseFileIsDeletedOrReplaced) {
  FConnection->ExecuteImmediate(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  FConnection->ExecuteImmediate(u"INSERT INTO T VALUES (1)");  // the file is there: fine
  const std::filesystem::path file = FDir / "test.fdb";
  struct TCase {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Lose;  // deletes or replaces the file
  };
  const TCase losses[] = {
      {"deleted", [](const std::filesystem::path& AF) { std::filesystem::remove(AF); }},
      {"replaced", [](const std::filesystem::path& AF) {
         std::filesystem::copy_file(AF, AF.string() + ".copy");
         std::filesystem::rename(AF.string() + ".copy", AF);
       }},
  };
  for (const TCase& loss : losses) {
    SCOPED_TRACE(loss.Name);
    vcl::IPtr<TFbConnection> c = TFbConnection::Open(FParams);
    c->StartTransaction(backend::TQvTransactionType::taReadCommited);
    c->ExecuteImmediate(u"INSERT INTO T VALUES (2)");
    loss.Lose(file);
    const auto code = [](const std::function<void()>& ACall) -> vcl::Integer {
      try {
        ACall();
      } catch (const core::QvError& E) {
        EXPECT_NE(E.Message().find(u"test.fdb"), vcl::String::npos);
        return E.ErrorCode();
      }
      return 0;
    };
    EXPECT_EQ(code([&] { c->Commit(); }), qeFbDatabaseFileGone);
    EXPECT_TRUE(c->InTransaction()) << "left open for the caller's rollback";
    EXPECT_NO_THROW(c->Rollback());
    EXPECT_EQ(code([&] { c->ExecuteImmediate(u"INSERT INTO T VALUES (3)"); }), qeFbDatabaseFileGone)
        << "a statement in a transaction of its own";
    c->StartTransaction(backend::TQvTransactionType::taReadCommited);
    EXPECT_EQ(code([&] { c->ExecuteImmediate(u"INSERT INTO T VALUES (4)", true); }), qeFbDatabaseFileGone)
        << "a statement committed at once beside the open transaction";
    c->Rollback();
    c = nullptr;
    if (!std::filesystem::exists(file)) {
      // The first connection still holds the deleted file; a new database takes the name.
      FConnection = nullptr;
      FConnection = TFbConnection::Create(FParams);
      FConnection->ExecuteImmediate(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    }
  }
}

}  // namespace
}  // namespace fbdb::test
