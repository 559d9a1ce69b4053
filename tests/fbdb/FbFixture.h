// A fresh database for each test: a folder of its own under the system's temporary folder, a
// database file created in it by the embedded engine, and everything removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fbdb/FbConnection.h"
#include "vcl/Utf.h"

namespace fbdb::test {

class TFbDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fbdb.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fDir = pattern;
    Params.Database = vcl::Utf8ToString((fDir / "test.fdb").string());
    Connection = TFbConnection::Create(Params);
  }
  void TearDown() override {
    Connection = nullptr;
    std::filesystem::remove_all(fDir);
  }
  /// A second attachment to the same database.
  vcl::IPtr<TFbConnection> Attach() { return TFbConnection::Open(Params); }

  std::filesystem::path fDir;
  TFbConnectParams Params;
  vcl::IPtr<TFbConnection> Connection;
};

}  // namespace fbdb::test
