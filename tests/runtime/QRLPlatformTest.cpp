/*
 * Exercises the platform layer on Linux: loading shared libraries, finding the package folder, the
 * table of system editions and the yes/no texts. The library tests use a real system library along
 * with missing and malformed files, and read the error text that the latest load left behind. The
 * folder test creates and removes marker files beside the running program, so it needs write
 * access there and in the parent folder.
 */
#include "runtime/QRLPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "os/Process.h"
#include "os/TempFolder.h"

namespace {

using qrl::QRLBool;
using qrl::QRLDllFunc;
using qrl::QRLQorvaEnv;
using qrl::QRLZefaSystem;
using vcl::String;

bool EndsWith(const String& AText, const String& AEnd) {
  // The length is compared first because the sizes are unsigned: for a text of 2 and an ending of
  // 3 the subtraction would wrap to a huge position.
  return AText.size() >= AEnd.size() && AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

TEST(QRLDllFunc, LoadsLibrariesAndTheirEntryPoints) {
  vcl::NativeUInt lib = QRLDllFunc::LoadLibrary(u"libz.so.1");
  ASSERT_NE(lib, 0u) << vcl::StringToUtf8(QRLDllFunc::GetLoadErrorString());
  EXPECT_EQ(QRLDllFunc::GetLoadErrorString(), u"");
  EXPECT_NE(QRLDllFunc::GetProcAddress(lib, u"zlibVersion"), nullptr);
  EXPECT_EQ(QRLDllFunc::GetProcAddress(lib, u"noSuchEntryPoint"), nullptr);
  EXPECT_EQ(QRLDllFunc::GetProcAddress(0, u"zlibVersion"), nullptr);
  EXPECT_TRUE(QRLDllFunc::FreeLibrary(lib));
  EXPECT_FALSE(QRLDllFunc::FreeLibrary(0));
}

TEST(QRLDllFunc, AFailedLoadLeavesTheTextWithTheWindowsCode) {
  ostest::TempFolder t;
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // load. The file exists but is no library, which must give code 193 rather than the 126 of a
  // missing module.
  std::ofstream(t.Native("notalib.so")) << "plain text, not a library";
  const struct {
    String name;
    const char16_t* code;
  } rows[] = {
      {u"libNoSuchLibraryAnywhere.so", u"(err.code 126)"},
      {t / "missing.so", u"(err.code 126)"},
      {t / "notalib.so", u"(err.code 193)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.name));
    EXPECT_EQ(QRLDllFunc::LoadLibrary(row.name), 0u);
    const String text = QRLDllFunc::GetLoadErrorString();
    EXPECT_TRUE(EndsWith(text, row.code)) << vcl::StringToUtf8(text);
    EXPECT_GT(text.size(), String(row.code).size());  // the loader's own text comes first
  }
  // Every load clears the text.
  vcl::NativeUInt lib = QRLDllFunc::LoadLibrary(u"libz.so.1");
  EXPECT_EQ(QRLDllFunc::GetLoadErrorString(), u"");
  QRLDllFunc::FreeLibrary(lib);
}

TEST(QRLQorvaEnv, PackagePathIsTheModulesFolderOrItsParent) {
  const String exe = os::Process::GetExeName();
  const String folder = exe.substr(0, exe.rfind(u'/') + 1);
  const String marker = folder + QRLQorvaEnv::PackageFileName;
  // The search starts at size minus 2 to step over the trailing slash. For "/a/b/" it starts at
  // index 3, finds the slash at 2 and keeps "/a/".
  const String parent = folder.substr(0, folder.rfind(u'/', folder.size() - 2) + 1);
  const String parentMarker = parent + QRLQorvaEnv::PackageFileName;
  // Markers left by an interrupted run would change the first answer, so both are removed before
  // anything is checked.
  std::filesystem::remove(vcl::StringToUtf8(marker));
  std::filesystem::remove(vcl::StringToUtf8(parentMarker));

  // With no marker in either folder the module's own folder is the answer. A marker in the parent
  // alone moves it there, and one in both brings it back.
  EXPECT_EQ(QRLQorvaEnv::QRLPackagePath(), folder);  // the tests are linked into the program itself
  EXPECT_EQ(QRLQorvaEnv::GetFilePath(u"QORVA.CFG"), folder + u"QORVA.CFG");

  std::ofstream(vcl::StringToUtf8(parentMarker)) << "";
  EXPECT_EQ(QRLQorvaEnv::QRLPackagePath(), parent);
  std::ofstream(vcl::StringToUtf8(marker)) << "";
  EXPECT_EQ(QRLQorvaEnv::QRLPackagePath(), folder);  // its own folder wins
  std::filesystem::remove(vcl::StringToUtf8(marker));
  std::filesystem::remove(vcl::StringToUtf8(parentMarker));
}

TEST(QRLZefaSystem, EditionTable) {
  EXPECT_EQ(QRLZefaSystem::SystemID(), 0);
  EXPECT_TRUE(QRLZefaSystem::IsActualSystem(0));
  EXPECT_FALSE(QRLZefaSystem::IsActualSystem(2));
  EXPECT_FALSE(QRLZefaSystem::IsZEFAR2());
  EXPECT_FALSE(QRLZefaSystem::IsZEFAR6());
  EXPECT_FALSE(QRLZefaSystem::IsNemara());
  EXPECT_EQ(QRLZefaSystem::FileNameCode(), u"Lux");
  EXPECT_EQ(QRLZefaSystem::InternalSystemCode(), u"R5");
  EXPECT_EQ(QRLZefaSystem::RawSystemCode(), u"R5");
  EXPECT_EQ(QRLZefaSystem::SystemOutCode(), u"R5");
  EXPECT_EQ(QRLZefaSystem::SystemIdentification(), u"ZEFALux");
  EXPECT_EQ(QRLZefaSystem::SystemLinkColor(), 0xFF0000);

  static const struct {
    vcl::Byte id;
    const char16_t *outCode, *identification;
  } rows[] = {
      {0, u"R5", u"ZEFALux"}, {2, u"R6", u"ZEFALux"}, {3, u"R5", u"ZEFALux"},
      {4, u"R6", u"ZEFALux"}, {10, u"R6", u"NEMARA"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(QRLZefaSystem::FileNameCode(row.id), u"Lux");
    EXPECT_EQ(QRLZefaSystem::SystemOutCode(row.id), row.outCode);
    EXPECT_EQ(QRLZefaSystem::SystemIdentification(row.id), row.identification);
  }
  // An unknown edition gives an empty out code, whereas the identification and the file name code
  // raise an assertion.
  EXPECT_EQ(QRLZefaSystem::SystemOutCode(7), u"");
  try {
    QRLZefaSystem::SystemIdentification(7);
    FAIL() << "no assertion";
  } catch (const vcl::EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the part after the bracket open.
    EXPECT_EQ(e.Message().rfind(u"Unknown system 7 (", 0), 0u) << vcl::StringToUtf8(e.Message());
  }
  EXPECT_THROW(QRLZefaSystem::FileNameCode(11), vcl::EAssertionFailed);
}

TEST(QRLBool, YesNoTexts) {
  EXPECT_EQ(QRLBool::ToStr(true), u"A");
  EXPECT_EQ(QRLBool::ToStr(false), u"N");
  static const struct {
    const char16_t* text;
    bool expected;
  } rows[] = {{u"A", true}, {u"a", true}, {u"N", false}, {u"", false}, {u"ano", false}, {u" A", false}, {u"Y", false}};
  // Only the single letter A, in either case, counts as true. Longer words, surrounding spaces and
  // empty text are false and raise no error.
  for (const auto& row : rows) EXPECT_EQ(QRLBool::ToBool(row.text), row.expected) << vcl::StringToUtf8(row.text);
}

}  // namespace
