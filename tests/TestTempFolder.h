// The tests' one temporary folder: a fresh folder under the system's temporary folder for one test,
// one suite or one program, removed with everything in it at the end (also what a test made
// read-only). Plain std types only, so the tests of the lowest layer use it too.
//
//   mirvanetest::TempFolder folder("mv-xml-");
//   folder.Put("in.xml", "<a/>");
//   Load(folder.Native("in.xml"));
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mirvanetest {

class TempFolder {
 public:
  /// Makes "<temporary folder>/<APrefix>XXXXXX" with a unique suffix. Raises std::runtime_error
  /// when no folder can be made, so that no test ever writes beside the root.
  explicit TempFolder(std::string_view APrefix = "mv-test-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(APrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder: " + pattern);
    FPath = pattern;
  }
  /// Gives write permission back to every folder inside, then removes the folder and its content.
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// The folder, absolute, without a trailing "/".
  const std::string& Path() const { return FPath; }
  /// A name inside the folder, as the system spells it.
  std::string Native(std::string_view AName) const { return FPath + "/" + std::string(AName); }
  std::string operator/(std::string_view AName) const { return Native(AName); }
  /// The whole content of a file in the folder; empty when there is none.
  std::string Read(std::string_view AName) const {
    std::ifstream in(Native(AName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// Writes a file in the folder (replacing one of the same name).
  void Put(std::string_view AName, std::string_view AText) const {
    std::ofstream(Native(AName), std::ios::binary).write(AText.data(), static_cast<std::streamsize>(AText.size()));
  }
  /// How many entries the folder holds (not counting those of its subfolders).
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(FPath), {}));
  }

 private:
  std::string FPath;
};

}  // namespace mirvanetest
