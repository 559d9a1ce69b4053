// The host program mirvane, run as a user runs it: its commands, the properties file it keeps, its
// messages and its exit codes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef MIRVANE_HOST_PROGRAM
const char kMirvane[] = MIRVANE_HOST_PROGRAM;
#else
// Without a path from the build, the shell finds the program through PATH.
const char kMirvane[] = "mirvane";
#endif

// Wraps a text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RunResult {
  // Stays -1 when the program did not exit normally, for example when a signal ended it, so it
  // cannot be mistaken for a real exit code.
  int Code = -1;
  std::string Out;
  std::string Err;
};

class Mirvane : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and Dir is
    // taken from that string afterwards.
    std::string pattern = (fs::temp_directory_path() / "mv-host-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    fs::create_directory(Dir / "export");
    fs::create_directory(Dir / "import");
  }
  void TearDown() override {
    // With an error code passed in, a failed clean-up does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }

  /// Runs mirvane with the properties file of the test and the given arguments.
  RunResult Mv(const std::vector<std::string>& AArguments, bool AWithProps = true) {
    // The program runs inside the test folder, so relative names such as order.xml mean files
    // there, and output written to the current folder lands there too. A relative path in kMirvane
    // would break after this change of folder.
    std::string command = "cd " + Quote(Dir.string()) + " && " + Quote(kMirvane);
    if (AWithProps) command += " --props " + Quote((Dir / "test.props").string());
    for (const std::string& a : AArguments) command += " " + Quote(a);
    command += " >" + Quote((Dir / "out.txt").string()) + " 2>" + Quote((Dir / "err.txt").string());
    // The result is a wait status, not the exit code, and has to be unpacked before it is
    // compared.
    const int status = std::system(command.c_str());
    RunResult run;
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(Dir / "out.txt");
    run.Err = ReadFile(Dir / "err.txt");
    return run;
  }

  void SetFolders() {
    const RunResult set = Mv({"props", "set", "ExportPath=" + (Dir / "export").string(),
                        "ImportPath=" + (Dir / "import").string()});
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(set.Code, 0) << set.Err;
  }

  fs::path Dir;
};

TEST_F(Mirvane, UsageErrorsAndHelp) {
  const RunResult help = Mv({"--help"}, false);
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("Exit codes:"), std::string::npos);

  struct UsageCase {
    std::vector<std::string> Arguments;
    int Code;
  };
  // Code 2 stands for a wrong command line, 3 for a module that cannot be loaded and 4 for an
  // input file that cannot be read. Besides the code, an error text must appear for every row.
  const UsageCase cases[] = {
      {{}, 2},
      {{"transfer"}, 2},
      {{"--bogus", "info"}, 2},
      {{"send"}, 2},
      {{"send", "a.xml", "b.xml"}, 2},
      {{"props"}, 2},
      {{"props", "set", "NoValue"}, 2},
      {{"--extra", "=x", "info"}, 2},
      {{"--module", "/nonexistent/libVelloncourtBank.so", "info"}, 3},
      {{"send", "missing-order.xml"}, 4},
  };
  for (const UsageCase& c : cases) {
    const RunResult run = Mv(c.Arguments);
    std::string shown;
    for (const auto& a : c.Arguments) shown += a + " ";
    EXPECT_EQ(run.Code, c.Code) << shown << "\n" << run.Err;
    EXPECT_FALSE(run.Err.empty()) << shown;
  }
}

TEST_F(Mirvane, PropertiesAreSetShownAndTyped) {
  // The leading zeros show that FileNaming is kept as text, and the blank in the path that a value
  // may hold spaces.
  ASSERT_EQ(Mv({"props", "set", "FileNaming=0007", "TrimZeros=N", "ExportPath=/srv/bank out"}).Code, 0);
  ASSERT_EQ(Mv({"props", "set", "FileNaming=0008"}).Code, 0);
  const RunResult show = Mv({"props", "show"});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_NE(show.Out.find("FileNaming (dtString) = 0008\n"), std::string::npos) << show.Out;
  EXPECT_EQ(show.Out.find("0007"), std::string::npos) << "set replaces the value";
  EXPECT_NE(show.Out.find("TrimZeros (dtBoolean) = "), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("ExportPath (dtString) = /srv/bank out\n"), std::string::npos) << show.Out;

  // The whole file is compared byte for byte, so a refused value must not even cause the file to
  // be rewritten differently.
  const std::string before = ReadFile(Dir / "test.props");
  const RunResult bad = Mv({"props", "set", "TrimZeros=maybe"});
  EXPECT_EQ(bad.Code, 2);
  EXPECT_EQ(ReadFile(Dir / "test.props"), before) << "a refused value changes nothing";

  // Overwrites the properties with bytes that are no parameter list; showing them then ends with
  // 4, the code also used for a missing order file.
  std::ofstream(Dir / "test.props", std::ios::binary) << "not a parameter list";
  EXPECT_EQ(Mv({"props", "show"}).Code, 4);
}

TEST_F(Mirvane, InfoNamesTheDriver) {
  const RunResult info = Mv({"info"});
  ASSERT_EQ(info.Code, 0) << info.Err;
  EXPECT_NE(info.Out.find("VelloncourtBank"), std::string::npos);
  EXPECT_NE(info.Out.find("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"), std::string::npos);
}

// The same valid order serves the success and the failure test, so there the outcome depends on
// the export folder alone.
const char kOrder[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZEFA-RQ-PaymentOrder><BankAccount><BankAccount>19-2000145399/5940</BankAccount></BankAccount>"
    "<Rows><Row><Amount>10.5</Amount><TargetBankAccount>2400123456/2010</TargetBankAccount>"
    "<SentDate>20261215</SentDate></Row></Rows></ZEFA-RQ-PaymentOrder>\n";

TEST_F(Mirvane, SendWritesThePaymentFileAndPrintsTheDriversMessage) {
  SetFolders();
  std::ofstream(Dir / "order.xml", std::ios::binary) << kOrder;
  // The naming given on the command line must show up as the first four characters of the file
  // name.
  const RunResult send = Mv({"--file-naming", "0005", "send", "order.xml"});
  ASSERT_EQ(send.Code, 0) << send.Err;
  EXPECT_NE(send.Out.find("Elektronický platební příkaz byl úspěšně vytvořen."), std::string::npos) << send.Out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Dir / "export")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().substr(0, 4), "0005");
  EXPECT_EQ(files[0].extension(), ".EIB");

  // A second run prints only its own message, not the first one's again.
  const RunResult again = Mv({"send", "order.xml"});
  ASSERT_EQ(again.Code, 0) << again.Err;
  size_t count = 0;
  // Counts the occurrences by resuming the search one character behind each hit. Two hits would
  // mean that the first run's message was carried over to the second run.
  for (size_t at = again.Out.find("Soubor plateb"); at != std::string::npos; at = again.Out.find("Soubor plateb", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << again.Out;
}

TEST_F(Mirvane, DriverFailuresExitWithOneAndSayWhy) {
  // This folder is never created, so the order is read without trouble and the failure comes from
  // writing the payment file.
  ASSERT_EQ(Mv({"props", "set", "ExportPath=" + (Dir / "missing").string()}).Code, 0);
  std::ofstream(Dir / "order.xml", std::ios::binary) << kOrder;
  const RunResult send = Mv({"send", "order.xml"});
  EXPECT_EQ(send.Code, 1);
  EXPECT_NE(send.Err.find("nelze vytvořit."), std::string::npos) << send.Err;

  // The root element is never closed. The file itself can be read, so this is a failure in the
  // driver with code 1, not the code 4 of a missing file.
  std::ofstream(Dir / "broken.xml", std::ios::binary) << "<ZEFA-RQ-PaymentOrder>";
  EXPECT_EQ(Mv({"send", "broken.xml"}).Code, 1);

  const RunResult receive = Mv({"receive", (Dir / "import" / "none.TXT").string()});
  EXPECT_EQ(receive.Code, 1);
  EXPECT_NE(receive.Err.find("neexistuje"), std::string::npos) << receive.Err;
}

TEST_F(Mirvane, ReceiveWritesTheStatementDocument) {
  SetFolders();
  // A statement line of 35 quoted fields, empty except for three. The loop puts the semicolon
  // before every field but the first, so the line has 34 separators and none at its end.
  std::vector<std::string> fields(35, "\"\"");
  fields[1] = "\"2000145399\"";
  fields[7] = "\"+0012345\"";
  fields[18] = "\"1\"";
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  std::ofstream(Dir / "import" / "VYPIS.TXT", std::ios::binary) << line << "\r\n";

  const RunResult receive = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(receive.Code, 0) << receive.Err;
  // Without --out the document takes the statement's name with the extension xml and goes to the
  // current folder, not beside the statement in import.
  const std::string document = ReadFile(Dir / "VYPIS.xml");
  ASSERT_GT(document.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(document[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(document[1]), 0xFE);

  // The argument was relative, but the properties keep the full path, so the stored value does not
  // depend on the folder of a later run.
  const RunResult show = Mv({"props", "show"});
  EXPECT_NE(show.Out.find("StatementFileName (dtString) = " + (Dir / "import" / "VYPIS.TXT").string()),
            std::string::npos)
      << show.Out;

  const RunResult named = Mv({"receive", "--out", "elsewhere.xml", "import/VYPIS.TXT"});
  ASSERT_EQ(named.Code, 0) << named.Err;
  // Receiving the same statement again must give identical bytes; --out changes just the place.
  EXPECT_EQ(ReadFile(Dir / "elsewhere.xml"), document);
}

}  // namespace
