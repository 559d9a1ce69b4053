/*
 * Exercises a store of keys and typed values that lives in one text file, with the file placed in
 * a temporary folder of the fixture. The tests write and read through FStore, and where the stored
 * form matters they look past it: PutFile plants the file's bytes and FileText fetches them back.
 * Failing reads, refused names and blocked paths are checked along with the round trips. One test
 * has several store objects writing to the same file from threads, and the last, outside the
 * fixture, checks how the default path follows three environment variables.
 */
#include "os/RegistryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "TempFolder.h"
#include "base/Exceptions.h"

namespace fs = std::filesystem;

namespace {

using os::RegistryStore;
using os::TRegDataType;

constexpr const char16_t* kQorva = u"\\Software\\Zefa Software\\Qorva";

class RegistryStoreTest : public ::testing::Test {
 protected:
  // Binary mode keeps line ends as they are stored, so comparisons are byte for byte. A file that
  // cannot be opened gives an empty string.
  std::string FileText() {
    std::ifstream in(FT.Native("cfg/qorva/registry.ini"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Creates the folder first, since a stream does not make folders. The temporary stream closes at
  // the end of its statement, so the bytes are in the file before the store is asked for anything.
  void PutFile(const std::string& AText) {
    fs::create_directories(FT.Native("cfg/qorva"));
    std::ofstream(FT.Native("cfg/qorva/registry.ini"), std::ios::binary) << AText;
  }

  // Must stay declared before FStore, whose initializer uses it: members are built in order of
  // declaration and destroyed in reverse.
  ostest::TempFolder FT;
  RegistryStore FStore{FT / "cfg/qorva/registry.ini"};
};

TEST_F(RegistryStoreTest, AMissingFileIsAnEmptyStoreAndReadsCreateNothing) {
  // The outputs start with leftovers so that the checks below prove a failed read clears them
  // instead of leaving them alone.
  vcl::String text = u"stale";
  uint32_t number = 9;
  vcl::TBytes bytes{1};
  EXPECT_FALSE(FStore.ReadString(kQorva, u"Development", text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(FStore.ReadInteger(kQorva, u"SelectedStyleIndex", number));
  EXPECT_EQ(number, 0u);
  EXPECT_FALSE(FStore.ReadBinary(kQorva, u"Blob", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(FStore.KeyExists(kQorva));
  // The empty name stands for the root, which exists even without a file, though it has no
  // children yet.
  EXPECT_TRUE(FStore.KeyExists(u""));
  EXPECT_TRUE(FStore.GetKeyNames(u"").empty());
  // Not even the outermost folder may appear from reading; the same check after the two deletes
  // covers deletes that find nothing.
  EXPECT_FALSE(fs::exists(FT.Native("cfg")));
  EXPECT_FALSE(FStore.DeleteValue(kQorva, u"x"));
  EXPECT_FALSE(FStore.DeleteKey(kQorva));
  EXPECT_FALSE(fs::exists(FT.Native("cfg")));
}

TEST_F(RegistryStoreTest, TypedValuesRoundTrip) {
  // Each text strains the quoting in its own way: backslashes, quotes, line breaks, control
  // characters, the file's own punctuation and spaces at the ends, which trimming would lose.
  static const vcl::String texts[] = {
      u"", u"A", u"Příliš žluťoučký kůň", u"C:\\Program Files\\Zefa\\", u"say \"hi\"", u"two\r\nlines\tand tab",
      vcl::String(u"bell\x07 del\x7F", 10), u"=;[section]#", u" padded ",
  };
  int i = 0;
  for (const vcl::String& text : texts) {
    // Gives the names Text0 to Text8. The counter has already moved on when the checks print it,
    // so a failure on Text3 reports 4.
    const vcl::String name = u"Text" + vcl::Utf8ToString(std::to_string(i++));
    FStore.WriteString(kQorva, name, text);
    vcl::String back;
    ASSERT_TRUE(FStore.ReadString(kQorva, name, back)) << i;
    EXPECT_EQ(back, text) << i;
    EXPECT_EQ(FStore.GetDataType(kQorva, name), TRegDataType::rdString);
  }
  // The values sit at both ends of the unsigned range and on either side of the sign bit, where a
  // signed conversion would go wrong.
  for (uint32_t n : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    FStore.WriteInteger(kQorva, u"Number", n);
    uint32_t back = 1;
    ASSERT_TRUE(FStore.ReadInteger(kQorva, u"Number", back));
    EXPECT_EQ(back, n);
  }
  // Covers an empty value, a lone zero byte and a line feed inside the data. The output starts as
  // {9}, so reading the empty value must really clear it.
  for (const vcl::TBytes& b : {vcl::TBytes{}, vcl::TBytes{0}, vcl::TBytes{0x00, 0xFF, 0x10, 0x0A}}) {
    FStore.WriteBinary(kQorva, u"Blob", b);
    vcl::TBytes back{9};
    ASSERT_TRUE(FStore.ReadBinary(kQorva, u"Blob", back));
    EXPECT_EQ(back, b);
  }
  // The default value has the empty name.
  FStore.WriteString(kQorva, u"", u"default");
  vcl::String def;
  EXPECT_TRUE(FStore.ReadString(kQorva, u"", def));
  EXPECT_EQ(def, u"default");
  // Each name holds one value; writing another type replaces it, and reads of the other types fail.
  FStore.WriteInteger(kQorva, u"Text1", 5);
  // Text1 held "A" until the integer replaced it, so this read must fail and empty the output, not
  // return the old text.
  vcl::String asText = u"stale";
  EXPECT_FALSE(FStore.ReadString(kQorva, u"Text1", asText));
  EXPECT_TRUE(asText.empty());
  EXPECT_EQ(FStore.GetDataType(kQorva, u"Text1"), TRegDataType::rdInteger);
  EXPECT_EQ(FStore.GetDataType(kQorva, u"Missing"), TRegDataType::rdUnknown);
  // Only the store's file is left in the folder: no temporary files.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FT.Native("cfg/qorva"))) names.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
}

// Pins the exact bytes: the key loses its leading backslash, 3 becomes eight hex digits, 0xFF
// becomes lower-case ff, the empty value name is written as @, and the single backslash in x\y is
// doubled.
TEST_F(RegistryStoreTest, TheFileReadsLikeTheRegistry) {
  FStore.WriteString(kQorva, u"Development", u"A");
  FStore.WriteInteger(kQorva, u"SelectedStyleIndex", 3);
  FStore.WriteBinary(kQorva, u"Blob", {1, 2, 0xFF});
  FStore.WriteString(u"Software\\Other", u"", u"x\\y");
  EXPECT_EQ(FileText(),
            "[Software\\Zefa Software\\Qorva]\n"
            "\"Development\"=\"A\"\n"
            "\"SelectedStyleIndex\"=dword:00000003\n"
            "\"Blob\"=hex:01,02,ff\n"
            "\n"
            "[Software\\Other]\n"
            "@=\"x\\\\y\"\n");
}

TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  FStore.WriteString(u"\\Software\\Zefa Software\\Qorva\\", u"SelectedStyle", u"Dark");
  // Differs from the first write in case, a doubled separator and the missing outer ones, yet it
  // names the same key and value. Only the text changes to "Light"; both listings below still show
  // the first spelling.
  FStore.WriteString(u"SOFTWARE\\\\zefa software\\QORVA", u"selectedstyle", u"Light");
  vcl::String style;
  EXPECT_TRUE(FStore.ReadString(u"software\\ZEFA SOFTWARE\\qorva", u"SELECTEDSTYLE", style));
  EXPECT_EQ(style, u"Light");
  EXPECT_EQ(FStore.GetValueNames(kQorva), std::vector<vcl::String>{u"SelectedStyle"});
  EXPECT_EQ(FStore.GetKeyNames(u"software"), std::vector<vcl::String>{u"Zefa Software"});
  // Case folding reaches beyond ASCII.
  FStore.WriteInteger(u"Software\\Účty", u"Čítač", 1);
  uint32_t n = 0;
  EXPECT_TRUE(FStore.ReadInteger(u"SOFTWARE\\ÚČTY", u"čÍTAČ", n));
  EXPECT_EQ(n, 1u);
}

TEST_F(RegistryStoreTest, KeysExistThroughTheirChildrenAndDeleteWithThem) {
  // Only the deepest key is written here; its parents have to exist through it.
  FStore.WriteString(u"Software\\Zefa Software\\Qorva\\Styles", u"Name", u"x");
  FStore.WriteString(u"Software\\Zefa Software\\Qorva", u"Development", u"N");
  FStore.CreateKey(u"Software\\Zefa Software\\Empty");
  // Shares its first characters with the key deleted below, so a plain prefix comparison would
  // wrongly take it along.
  FStore.WriteString(u"Software\\Zefa SoftwareX", u"Other", u"keep");
  // The false rows are beginnings of real names: a key matches only in whole parts between
  // separators.
  static const struct {
    const char16_t* key;
    bool exists;
  } before[] = {
      {u"Software", true}, {u"Software\\Zefa Software", true}, {u"\\software\\zefa software\\qorva\\styles\\", true},
      {u"Software\\Zefa Software\\Empty", true}, {u"Software\\Zefa", false}, {u"Software\\Zefa Software\\Qorva\\Sty", false},
  };
  for (const auto& row : before) EXPECT_EQ(FStore.KeyExists(row.key), row.exists) << vcl::StringToUtf8(row.key);
  EXPECT_EQ(FStore.GetKeyNames(u"Software"), (std::vector<vcl::String>{u"Zefa Software", u"Zefa SoftwareX"}));
  // Only direct children are listed, so Styles is absent, and they come in the order they were
  // first written, not alphabetically.
  EXPECT_EQ(FStore.GetKeyNames(u"Software\\Zefa Software"), (std::vector<vcl::String>{u"Qorva", u"Empty"}));
  EXPECT_EQ(FStore.GetKeyNames(u""), std::vector<vcl::String>{u"Software"});

  EXPECT_TRUE(FStore.DeleteValue(kQorva, u"DEVELOPMENT"));
  EXPECT_FALSE(FStore.ValueExists(kQorva, u"Development"));
  EXPECT_FALSE(FStore.DeleteValue(kQorva, u"Development"));
  EXPECT_TRUE(FStore.KeyExists(kQorva));  // an emptied key stays

  EXPECT_TRUE(FStore.DeleteKey(u"Software\\Zefa Software"));
  EXPECT_FALSE(FStore.KeyExists(u"Software\\Zefa Software\\Qorva\\Styles"));
  EXPECT_FALSE(FStore.KeyExists(u"Software\\Zefa Software\\Empty"));
  vcl::String kept;
  EXPECT_TRUE(FStore.ReadString(u"Software\\Zefa SoftwareX", u"Other", kept));  // a sibling with a longer name stays
  EXPECT_FALSE(FStore.DeleteKey(u"Software\\Zefa Software"));
}

TEST_F(RegistryStoreTest, HandWrittenLinesSurviveAndMalformedOnesAreKept) {
  // The input mixes a byte order mark, CRLF line ends, spaces around the equals sign, unreadable
  // lines, a duplicate name and a section repeated in another case. Reading has to cope with them
  // all.
  PutFile(
      "\xEF\xBB\xBF; written by hand\r\n"
      "[Software\\Zefa Software\\Qorva]\r\n"
      "# a comment\r\n"
      "\"Development\" = \"A\"\r\n"
      "\"Broken\"=dword:xyz\r\n"
      "not a value at all\r\n"
      "\"Dup\"=\"first\"\r\n"
      "\"Dup\"=\"second\"\r\n"
      "\"Short\"=dword:1f\r\n"
      "[software\\zefa software\\qorva]\r\n"
      "\"Later\"=hex: 0a , 0B\r\n");
  vcl::String text;
  EXPECT_TRUE(FStore.ReadString(kQorva, u"Development", text));
  EXPECT_EQ(text, u"A");
  EXPECT_TRUE(FStore.ReadString(kQorva, u"Dup", text));
  EXPECT_EQ(text, u"second");  // the later one counts
  uint32_t n = 0;
  // Fewer than eight digits are accepted: 1f reads as 31.
  EXPECT_TRUE(FStore.ReadInteger(kQorva, u"Short", n));
  EXPECT_EQ(n, 0x1Fu);
  vcl::TBytes bytes;
  EXPECT_TRUE(FStore.ReadBinary(kQorva, u"Later", bytes));  // a repeated section is the same key
  // Spaces around the commas and upper-case digits are accepted as well.
  EXPECT_EQ(bytes, (vcl::TBytes{0x0A, 0x0B}));
  // xyz is not hexadecimal, so the value does not exist for readers, although its line must
  // outlive the write below.
  EXPECT_FALSE(FStore.ValueExists(kQorva, u"Broken"));

  // This write changes the file, which is when lines the store does not understand could get lost.
  FStore.WriteString(kQorva, u"SystemUser", u"N");
  const std::string after = FileText();
  for (const char* kept : {"; written by hand", "# a comment", "\"Broken\"=dword:xyz", "not a value at all"})
    EXPECT_NE(after.find(kept), std::string::npos) << kept;
  EXPECT_TRUE(FStore.ReadString(kQorva, u"SystemUser", text));
  EXPECT_EQ(text, u"N");
}

TEST_F(RegistryStoreTest, BadNamesAndUnwritableFilesRaiseAndChangeNothing) {
  // An empty key and one made only of separators both mean the root, which takes no values.
  EXPECT_THROW(FStore.WriteString(u"", u"x", u"y"), vcl::EArgumentException);
  EXPECT_THROW(FStore.WriteString(u"\\\\", u"x", u"y"), vcl::EArgumentException);
  // Names end up on a line of their own in the file, so a line break inside one would split it;
  // both key and value names are refused.
  EXPECT_THROW(FStore.WriteString(u"Key\nInjected]", u"x", u"y"), vcl::EArgumentException);
  EXPECT_THROW(FStore.WriteString(kQorva, u"a\nb", u"y"), vcl::EArgumentException);
  EXPECT_THROW(FStore.DeleteKey(u""), vcl::EArgumentException);
  // The names are rejected before anything is created on disk.
  EXPECT_FALSE(fs::exists(FT.Native("cfg")));

  // The store's folder is taken by a file.
  std::ofstream(FT.Native("blocker")) << "x";
  // A regular file stands where the folder should be, so the path cannot exist: a read treats that
  // as a missing file, while a write has to raise.
  RegistryStore blocked(FT / "blocker/registry.ini");
  EXPECT_THROW(blocked.WriteString(kQorva, u"x", u"y"), vcl::EOSError);
  vcl::String text;
  EXPECT_FALSE(blocked.ReadString(kQorva, u"x", text));

  // The store's file is a folder: reads and writes raise, nothing is lost.
  fs::create_directories(FT.Native("cfg/qorva/registry.ini"));
  EXPECT_THROW(FStore.ReadString(kQorva, u"x", text), vcl::EOSError);
  EXPECT_THROW(FStore.WriteString(kQorva, u"x", u"y"), vcl::EOSError);

  // The braces matter: with parentheses this would declare a function instead of a store.
  RegistryStore nowhere{vcl::String()};
  EXPECT_FALSE(nowhere.KeyExists(kQorva));
  EXPECT_THROW(nowhere.WriteString(kQorva, u"x", u"y"), vcl::EOSError);
}

TEST_F(RegistryStoreTest, WritersInManyThreadsLoseNothing) {
  // Makes 6 * 15 = 90 distinct names, so an update overwritten by another thread shows up as a
  // smaller count.
  constexpr int kThreads = 6, kEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      // With no shared object, the threads meet only in the file, so a lock held inside one store
      // would not be enough.
      RegistryStore own(FT / "cfg/qorva/registry.ini");  // each writer with its own store object
      for (int i = 0; i < kEach; ++i) {
        const std::string name = std::string("T").append(std::to_string(t)).append("_").append(std::to_string(i));
        // The factor 100 exceeds kEach, so no two values are equal: thread 5 at step 14 writes 514
        // under T5_14.
        own.WriteInteger(kQorva, vcl::Utf8ToString(name), static_cast<uint32_t>(t * 100 + i));
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(FStore.GetValueNames(kQorva).size(), static_cast<size_t>(kThreads * kEach));
  uint32_t n = 0;
  EXPECT_TRUE(FStore.ReadInteger(kQorva, u"T5_14", n));
  EXPECT_EQ(n, 514u);
}

TEST(RegistryStorePath, DefaultPathComesFromTheEnvironment) {
  using Opt = std::optional<vcl::String>;
  // The first row's variable gives the whole path. XDG_CONFIG_HOME gives only a folder, to which
  // qorva/registry.ini is added, and a relative one is passed over in favour of .config under
  // HOME.
  static const struct {
    Opt registry, config, home;
    const char16_t* expected;
  } rows[] = {
      {Opt(u"/etc/mv/reg.ini"), Opt(u"/cfg"), Opt(u"/home/jana"), u"/etc/mv/reg.ini"},
      {Opt(u""), Opt(u"/cfg"), Opt(u"/home/jana"), u"/cfg/qorva/registry.ini"},
      {std::nullopt, std::nullopt, Opt(u"/home/jana"), u"/home/jana/.config/qorva/registry.ini"},
      {std::nullopt, Opt(u"relative"), Opt(u"/home/jana"), u"/home/jana/.config/qorva/registry.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.expected));
    // Each row sets or removes all three variables, so settings of the machine running the tests
    // cannot leak in. The old values return at the end of the row.
    ostest::ScopedEnv registry(u"QORVA_REGISTRY", row.registry);
    ostest::ScopedEnv config(u"XDG_CONFIG_HOME", row.config);
    ostest::ScopedEnv home(u"HOME", row.home);
    EXPECT_EQ(RegistryStore::DefaultPath(), row.expected);
  }
}

}  // namespace
