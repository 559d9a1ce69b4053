// A fresh database for each test: a folder of its own under the system's temporary folder, a
// database file created in it by the embedded engine or, for the tests that run against a server,
// by the tests' own server (TFbServer, started once for the program), and everything removed
// afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FbServer.h"
#include "TestTempFolder.h"
#include "base/Utf.h"
#include "firebird/FbConnection.h"

namespace fbdb::test {

/// Where a test's database lives.
enum class TWhere { Embedded, Server };

inline std::string WhereName(const ::testing::TestParamInfo<TWhere>& AInfo) {
  return AInfo.param == TWhere::Embedded ? "Embedded" : "Server";
}

class TFbDatabaseTest : public ::testing::Test {
 protected:
  explicit TFbDatabaseTest(TWhere AWhere = TWhere::Embedded) : fWhere(AWhere) {}
  void SetUp() override {
    fFolder = std::make_unique<mirvanetest::TempFolder>("fbdb.");
    fDir = fFolder->Path();
    if (fWhere == TWhere::Server && !Server()) {
      ASSERT_NO_THROW(Server() = std::make_unique<TFbServer>());
    }
    Params = At(fDir / "test.fdb");
    Connection = TFbConnection::Create(Params);
  }
  void TearDown() override {
    Connection = nullptr;
    fFolder.reset();
  }
  /// Stops the server at the end of a suite that used it.
  static void StopServer() { Server().reset(); }
  /// The database file AFile where this test's databases live.
  TFbConnectParams At(const std::filesystem::path& AFile) const {
    if (fWhere == TWhere::Server) return Server()->Database(AFile);
    TFbConnectParams params;
    params.Database = vcl::Utf8ToString(AFile.string());
    return params;
  }
  /// A second attachment to the same database.
  vcl::IPtr<TFbConnection> Attach() { return TFbConnection::Open(Params); }

  static std::unique_ptr<TFbServer>& Server() {
    static std::unique_ptr<TFbServer> server;
    return server;
  }

  TWhere fWhere;
  std::unique_ptr<mirvanetest::TempFolder> fFolder;
  std::filesystem::path fDir;
  TFbConnectParams Params;
  vcl::IPtr<TFbConnection> Connection;
};

}  // namespace fbdb::test
