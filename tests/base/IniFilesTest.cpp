/*
 * Writes INI files into a temporary folder and reads them back, checking parsing, name matching,
 * number and encoding rules, and paths that cannot be read. The fixture's Write replaces the same
 * a.ini on each call, so a TMemIniFile has to be built after the write it should see. It keeps
 * what it read when constructed, whereas TIniFile goes back to the file when queried.
 */
#include "base/IniFiles.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "os/TempFolder.h"

namespace {

using vcl::String;

// Binary mode keeps line ends and encoding marks exactly as given. The stream closes on return, so
// the content is complete before a reader opens the file.
void WriteBytes(const std::string& APath, const std::string& ABytes) {
  std::ofstream out(APath, std::ios::binary);
  out << ABytes;
}

// The byte order mark comes first, then the low byte of each unit ahead of its high byte: U+017D
// becomes 7D 01.
std::string Utf16Le(const String& AText) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : AText) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string Utf16Be(const String& AText) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : AText) {
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  return bytes;
}

class IniFiles : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  String Write(const std::string& ABytes) {
    WriteBytes(FTmp.Native("a.ini"), ABytes);
    return FTmp / "a.ini";
  }
};

TEST_F(IniFiles, SectionsKeysAndComments) {
  vcl::TMemIniFile ini(Write(
      "orphan=1\r\n"
      "; comment\n"
      "  [ Logs ]  \n"
      "  Level = 5  \n"
      "Empty=\n"
      "Text = a = b\n"
      "no value line\n"
      "[logs]\n"
      "level=6\n"
      "Extra=x\n"
      "[Other]\r\n"));
  EXPECT_EQ(ini.ReadString(u"LOGS", u"level", u"d"), u"5");  // first value wins, names ignore case
  EXPECT_EQ(ini.ReadString(u"Logs", u"Extra", u"d"), u"x");   // a repeated section is one section
  EXPECT_EQ(ini.ReadString(u"Logs", u"Empty", u"d"), u"");
  EXPECT_EQ(ini.ReadString(u"Logs", u"Text", u"d"), u"a = b");
  EXPECT_EQ(ini.ReadString(u"Logs", u"orphan", u"d"), u"d");
  EXPECT_EQ(ini.ReadString(u"Missing", u"Level", u"d"), u"d");
  EXPECT_TRUE(ini.SectionExists(u"other"));
  EXPECT_FALSE(ini.SectionExists(u"orphan"));
  EXPECT_TRUE(ini.ValueExists(u"Logs", u"EMPTY"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<String>{u"Logs", u"Other"}));
  EXPECT_EQ(ini.ReadSection(u"logs"), (std::vector<String>{u"Level", u"Empty", u"Text", u"Extra"}));
  // Blanks around the name and the value are trimmed and the first equals sign splits the line, so
  // "Text = a = b" keeps "a = b" as its value. A line without an equals sign appears here but is
  // no key for ReadSection; the repeated level=6 appears in neither.
  EXPECT_EQ(ini.ReadSectionValues(u"Logs"),
            (std::vector<String>{u"Level=5", u"Empty=", u"Text=a = b", u"no value line", u"Extra=x"}));
  EXPECT_TRUE(ini.ReadSectionValues(u"Other").empty());
}

TEST_F(IniFiles, NamesIgnoreCaseBeyondAscii) {
  vcl::TMemIniFile ini(Write("[Účty]\nPoložka=1\nKey=2\n[Log.Bank]\nA=3\n"));
  // Names must match in full, so Log.Ban and Log.Banks both miss Log.Bank, and accents count: Učty
  // is not Účty.
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } rows[] = {
      {u"ÚČTY", u"POLOŽKA", u"1"}, {u"účty", u"položka", u"1"}, {u"účty", u"key", u"2"},
      {u"log.bank", u"a", u"3"},   {u"Log.Ban", u"A", u"d"},    {u"Log.Banks", u"A", u"d"},
      {u"Log.Bank", u"AA", u"d"},  {u"Účty", u"Položk", u"d"},  {u"Učty", u"Key", u"d"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ini.ReadString(row.section, row.key, u"d"), row.value) << vcl::StringToUtf8(row.section);
}

TEST_F(IniFiles, NumbersAndBooleans) {
  struct Row {
    const char* value;
    int integer;  // ReadInteger with default -7
    bool boolean; // ReadBool with default true
  };
  // ReadBool goes by the number: 42 and -3 are true, 0 is false, and text that is no integer
  // leaves the default. 99999999999 does not fit 32 bits, so ReadInteger falls back to -7.
  static const Row rows[] = {
      {"42", 42, true},       {"-3", -3, true},    {"0", 0, false},        {"0x1F", 31, true},
      {"$40000000", 0x40000000, true},              {"True", -7, true},     {"12abc", -7, true},
      {"", -7, true},         {"99999999999", -7, true},
  };
  for (const Row& row : rows) {
    vcl::TMemIniFile ini(Write(std::string("[S]\nK=") + row.value + "\n"));
    EXPECT_EQ(ini.ReadInteger(u"S", u"K", -7), row.integer) << row.value;
    EXPECT_EQ(ini.ReadBool(u"S", u"K", true), row.boolean) << row.value;
  }
  vcl::TMemIniFile ini(Write("[S]\nK=False\n"));
  EXPECT_FALSE(ini.ReadBool(u"S", u"K", false));  // not a number: the default
}

TEST_F(IniFiles, Encodings) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  const String expected = u"Žluťoučký kůň";
  // Without a mark the bytes decide: valid UTF-8 is read as such, and the 1250 row is not valid
  // UTF-8, since 0x8E cannot start a character. The UTF-16 rows end without a line break, and the
  // last value must still be read.
  const Row rows[] = {
      {"utf-8 with mark", "\xEF\xBB\xBF[S]\nK=\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88\n"},
      {"utf-8 without mark", "[S]\nK=\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88\n"},
      {"1250", "[S]\nK=\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\n"},
      {"utf-16le", Utf16Le(u"[S]\r\nK=" + expected)},
      {"utf-16be", Utf16Be(u"[S]\nK=" + expected)},
  };
  for (const Row& row : rows) {
    vcl::TMemIniFile ini(Write(row.bytes));
    EXPECT_EQ(ini.ReadString(u"S", u"K", u""), expected) << row.name;
  }
}

TEST_F(IniFiles, MissingAndUnreadableFiles) {
  vcl::TMemIniFile missing(FTmp / "none.ini");
  EXPECT_TRUE(missing.ReadSections().empty());
  vcl::TMemIniFile folder(FTmp / "");
  EXPECT_TRUE(folder.ReadSections().empty());
  // Root may read a file whatever its mode, so the expected error would not come and the check is
  // skipped.
  if (::geteuid() != 0) {
    const String path = Write("[S]\n");
    ::chmod(FTmp.Native("a.ini").c_str(), 0);
    EXPECT_THROW(vcl::TMemIniFile{path}, vcl::EFOpenError);
  }
}

TEST_F(IniFiles, IniFileReadsTheFileAtEveryQuery) {
  const String path = Write("[S]\nK=1\n");
  vcl::TIniFile live(path);
  vcl::TMemIniFile snapshot(path);
  Write("[S]\nK=2\n");
  EXPECT_EQ(live.ReadInteger(u"S", u"K", 0), 2);
  EXPECT_EQ(snapshot.ReadInteger(u"S", u"K", 0), 1);
}

// A configuration file of tens of thousands of keys and sections (written by a tool, or grown over
// the years) is read whole: repeated sections still merge into the first and a repeated key still
// keeps its first value. How long it takes is measured by bench/inifile_bench.cpp.
TEST_F(IniFiles, AHugeFileIsReadWhole) {
  constexpr int kCount = 20000;
  std::string text = "[S]\n";
  for (int i = 0; i < kCount; ++i) text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  // Differs from Key7 only in case, so it is dropped and adds nothing to the key count.
  text += "key7=repeated\n";
  for (int i = 0; i < kCount; ++i) text += "[Sec" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
  text += "[s]\nLate=1\n[SEC5]\nK=again\nOther=2\n";
  const String path = Write(text);
  vcl::TMemIniFile ini(path);
  EXPECT_EQ(ini.ReadSections().size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(ini.ReadString(u"S", u"KEY7", u""), u"v7");
  EXPECT_EQ(ini.ReadString(u"S", u"Key19999", u""), u"v19999");
  EXPECT_EQ(ini.ReadString(u"S", u"Late", u""), u"1");
  // The 20000 numbered keys plus Late, which the second [s] block adds to the first, make 20001.
  EXPECT_EQ(ini.ReadSection(u"S").size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(ini.ReadString(u"Sec5", u"K", u""), u"5");
  EXPECT_EQ(ini.ReadString(u"Sec5", u"Other", u""), u"2");
  EXPECT_EQ(ini.ReadString(u"Sec19999", u"K", u""), u"19999");
}

}  // namespace

