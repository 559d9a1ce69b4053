// A test fixture with a private temporary folder, removed with everything in it after each test,
// and small helpers to put and read files there.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Utf.h"

namespace vcltest {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vcltest.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  /// A name inside the folder, as the system spells it.
  std::string Native(const std::string& name) const { return (FDir / name).string(); }
  /// A name inside the folder, as UTF-16.
  vcl::String Path(const std::string& name) const { return vcl::Utf8ToString(Native(name)); }
  /// The whole content of a file in the folder; empty when there is none.
  std::string Read(const std::string& name) const {
    std::ifstream in(FDir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// Writes a file in the folder.
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  /// How many entries the folder holds.
  size_t EntryCount() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FDir), {}));
  }

  std::filesystem::path FDir;
};

}  // namespace vcltest
