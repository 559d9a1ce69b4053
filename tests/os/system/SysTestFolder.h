// Test helper of the seam's lowest layer: a private temporary folder, removed with everything in
// it at the end (plain std types only, like the layer it tests).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace systest {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern = "/tmp/mv-sys-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) FPath = pattern;
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  /// A name inside the folder.
  std::string operator/(const std::string& relative) const { return FPath + "/" + relative; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace systest
