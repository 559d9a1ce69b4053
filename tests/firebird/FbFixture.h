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
  explicit TFbDatabaseTest(TWhere AWhere = TWhere::Embedded) : FWhere(AWhere) {}
  void SetUp() override {
    FFolder = std::make_unique<mirvanetest::TempFolder>("fbdb.");
    FDir = FFolder->Path();
    if (FWhere == TWhere::Server && !Server()) {
      ASSERT_NO_THROW(Server() = std::make_unique<TFbServer>());
    }
    FParams = At(FDir / "test.fdb");
    FConnection = TFbConnection::Create(FParams);
  }
  void TearDown() override {
    FConnection = nullptr;
    FFolder.reset();
  }
  /// Stops the server at the end of a suite that used it.
  static void StopServer() { Server().reset(); }
  /// The database file AFile where this test's databases live.
  TFbConnectParams At(const std::filesystem::path& AFile) const {
    if (FWhere == TWhere::Server) return Server()->Database(AFile);
    TFbConnectParams params;
    params.Database = vcl::Utf8ToString(AFile.string());
    return params;
  }
  /// A second attachment to the same database.
  vcl::IPtr<TFbConnection> Attach() { return TFbConnection::Open(FParams); }

  static std::unique_ptr<TFbServer>& Server() {
    static std::unique_ptr<TFbServer> server;
    return server;
  }

  TWhere FWhere;
  std::unique_ptr<mirvanetest::TempFolder> FFolder;
  std::filesystem::path FDir;
  TFbConnectParams FParams;
  vcl::IPtr<TFbConnection> FConnection;
};

}  // namespace fbdb::test
