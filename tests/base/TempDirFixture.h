// A test fixture with a private temporary folder (the tests' TempFolder), removed with everything
// in it after each test, and small helpers to put and read files there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestTempFolder.h"
#include "base/Utf.h"

namespace vcltest {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = std::make_unique<mirvanetest::TempFolder>("vcltest.");
    FDir = FFolder->Path();
  }
  void TearDown() override { FFolder.reset(); }

  /// A name inside the folder, as the system spells it.
  std::string Native(const std::string& AName) const { return FFolder->Native(AName); }
  /// A name inside the folder, as UTF-16.
  vcl::String Path(const std::string& AName) const { return vcl::Utf8ToString(Native(AName)); }
  /// The whole content of a file in the folder; empty when there is none.
  std::string Read(const std::string& AName) const { return FFolder->Read(AName); }
  /// Writes a file in the folder.
  void Put(const std::string& AName, const std::string& AText) const { FFolder->Put(AName, AText); }
  /// How many entries the folder holds.
  size_t EntryCount() const { return FFolder->EntryCount(); }

  std::unique_ptr<mirvanetest::TempFolder> FFolder;
  std::filesystem::path FDir;
};

}  // namespace vcltest
