// The host program mirvane, run as a user runs it: its commands, the properties file it keeps, its
// messages and its exit codes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestTempFolder.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "driver/HBDProgram.h"

namespace fs = std::filesystem;

namespace {

#ifdef MIRVANE_HOST_PROGRAM
const char kMirvaneName[] = MIRVANE_HOST_PROGRAM;
#else
const char kMirvaneName[] = "mirvane";
#endif

/// The driver module the tests of mirvane load.
std::string DriverModule() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
#ifdef MIRVANE_DRIVER_MODULE
  return MIRVANE_DRIVER_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

std::string Quote(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string MirvaneReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RunResult {
  int Code = -1;
  std::string Out;
  std::string Err;
};

class Mirvane : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(FDir / "export");
    fs::create_directory(FDir / "import");
  }

  /// Runs mirvane with the properties file of the test and the given arguments; AEnvironment (a
  /// prefix for env(1), "-u DISPLAY" say) changes its environment.
  RunResult Mv(const std::vector<std::string>& AArguments, bool AWithProps = true, const std::string& AEnvironment = "") {
    // A run that waits for ever (on a FIFO, on a program) is ended and shows as exit code 124.
    std::string command = "cd " + Quote(FDir.string()) + " && timeout 120 " +
                          (AEnvironment.empty() ? "" : "env " + AEnvironment + " ") + Quote(kMirvaneName);
    if (AWithProps) command += " --props " + Quote((FDir / "test.props").string());
    for (const std::string& a : AArguments) command += " " + Quote(a);
    command += " >" + Quote((FDir / "out.txt").string()) + " 2>" + Quote((FDir / "err.txt").string());
    const int status = std::system(command.c_str());
    RunResult run;
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = MirvaneReadFile(FDir / "out.txt");
    run.Err = MirvaneReadFile(FDir / "err.txt");
    return run;
  }

  void SetFolders() {
    const RunResult set = Mv({"props", "set", "ExportPath=" + (FDir / "export").string(),
                        "ImportPath=" + (FDir / "import").string()});
    ASSERT_EQ(set.Code, 0) << set.Err;
  }

  mirvanetest::TempFolder FOlder{"mv-host-"};
  fs::path FDir{FOlder.Path()};
};

TEST_F(Mirvane, UsageErrorsAndHelp) {
  const RunResult help = Mv({"--help"}, false);
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("Exit codes:"), std::string::npos);
  EXPECT_NE(help.Out.find("the file may lie in any folder"), std::string::npos);

  struct UsageCase {
    std::vector<std::string> Arguments;
    int Code;
  };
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
      {{"receive", "missing-statement.TXT"}, 4},
      {{"props", "set", "NoSuchSetting=1"}, 2},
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
  ASSERT_EQ(Mv({"props", "set", "FileNaming=0007", "TrimZeros=N", "ExportPath=/srv/bank out"}).Code, 0);
  ASSERT_EQ(Mv({"props", "set", "FileNaming=0008"}).Code, 0);
  const RunResult show = Mv({"props", "show"});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_NE(show.Out.find("FileNaming (dtString) = 0008\n"), std::string::npos) << show.Out;
  EXPECT_EQ(show.Out.find("0007"), std::string::npos) << "set replaces the value";
  EXPECT_NE(show.Out.find("TrimZeros (dtBoolean) = "), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("ExportPath (dtString) = /srv/bank out\n"), std::string::npos) << show.Out;

  const std::string before = MirvaneReadFile(FDir / "test.props");
  const RunResult bad = Mv({"props", "set", "TrimZeros=maybe"});
  EXPECT_EQ(bad.Code, 2);
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before) << "a refused value changes nothing";

  std::ofstream(FDir / "test.props", std::ios::binary) << "not a parameter list";
  EXPECT_EQ(Mv({"props", "show"}).Code, 4);
}

TEST_F(Mirvane, InfoNamesTheDriver) {
  const RunResult info = Mv({"info"});
  ASSERT_EQ(info.Code, 0) << info.Err;
  EXPECT_NE(info.Out.find("VelloncourtBank"), std::string::npos);
  EXPECT_NE(info.Out.find("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"), std::string::npos);
}

const char kMirvaneOrder[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZEFA-RQ-PaymentOrder><BankAccount><BankAccount>19-2000145399/5940</BankAccount></BankAccount>"
    "<Rows><Row><Amount>10.5</Amount><TargetBankAccount>2400123456/2010</TargetBankAccount>"
    "<SentDate>20261215</SentDate></Row></Rows></ZEFA-RQ-PaymentOrder>\n";

TEST_F(Mirvane, SendWritesThePaymentFileAndPrintsTheDriversMessage) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const RunResult send = Mv({"--file-naming", "0005", "send", "order.xml"});
  ASSERT_EQ(send.Code, 0) << send.Err;
  EXPECT_NE(send.Out.find("Elektronický platební příkaz byl úspěšně vytvořen."), std::string::npos) << send.Out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(FDir / "export")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().substr(0, 4), "0005");
  EXPECT_EQ(files[0].extension(), ".EIB");

  // A second run prints only its own message, not the first one's again.
  const RunResult again = Mv({"send", "order.xml"});
  ASSERT_EQ(again.Code, 0) << again.Err;
  size_t count = 0;
  for (size_t at = again.Out.find("Soubor plateb"); at != std::string::npos; at = again.Out.find("Soubor plateb", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << again.Out;
}

TEST_F(Mirvane, DriverFailuresExitWithOneAndSayWhy) {
  ASSERT_EQ(Mv({"props", "set", "ExportPath=" + (FDir / "missing").string()}).Code, 0);
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const RunResult send = Mv({"send", "order.xml"});
  EXPECT_EQ(send.Code, 1);
  EXPECT_NE(send.Err.find("nelze vytvořit."), std::string::npos) << send.Err;

  std::ofstream(FDir / "broken.xml", std::ios::binary) << "<ZEFA-RQ-PaymentOrder>";
  EXPECT_EQ(Mv({"send", "broken.xml"}).Code, 1);

  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << "\r\n";
  const RunResult receive = Mv({"receive", (FDir / "import" / "VYPIS.TXT").string()});
  EXPECT_EQ(receive.Code, 1);
  EXPECT_NE(receive.Err.find("Není nastaven adresář bankovních výpisů (vlastnost ImportPath)"), std::string::npos)
      << receive.Err;
  EXPECT_NE(receive.Err.find("mirvane props set ImportPath=FOLDER"), std::string::npos) << receive.Err;
  ASSERT_EQ(Mv({"props", "set", "ImportPath=" + (FDir / "missing").string()}).Code, 0);
  const RunResult missing = Mv({"receive", (FDir / "import" / "VYPIS.TXT").string()});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("Adresář " + (FDir / "missing").string() + "/ neexistuje, proto nelze v operaci pokračovat."),
            std::string::npos)
      << missing.Err;

  SetFolders();
  std::string unreadable = kMirvaneOrder;
  unreadable.replace(unreadable.find("10.5"), 4, "1 234,56");
  std::ofstream(FDir / "unreadable.xml", std::ios::binary) << unreadable;
  const RunResult refused = Mv({"send", "unreadable.xml"});
  EXPECT_EQ(refused.Code, 1);
  EXPECT_NE(refused.Err.find("Řádek 1 platebního příkazu:\nhodnotu \"1 234,56\" elementu Amount nelze přečíst."),
            std::string::npos)
      << refused.Err;
  EXPECT_TRUE(fs::is_empty(FDir / "export"));
}

// A visual run without a display: the driver asks nothing, writes nothing and says why, for both
// roads; receive --visual takes no statement file of its own.
TEST_F(Mirvane, VisualRunsWithoutADisplaySayWhyAndDoNothing) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << "\r\n";
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  const std::vector<std::vector<std::string>> runs = {{"--visual", "send", "order.xml"}, {"--visual", "receive"}};
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[1]);
    const RunResult run = Mv(arguments, true, noDisplay);
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(run.Err.find("VelloncourtBank: Okna nelze zobrazit: No display"), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
  const RunResult withFile = Mv({"--visual", "receive", "import/VYPIS.TXT"}, true, noDisplay);
  EXPECT_EQ(withFile.Code, 2);
  EXPECT_NE(withFile.Err.find("takes no statement file"), std::string::npos) << withFile.Err;
  EXPECT_NE(Mv({"--help"}, false).Out.find("--visual"), std::string::npos);
  // The properties dialog too: nothing shown, the reason given, the properties file as it was.
  const std::string props = MirvaneReadFile(FDir / "test.props");
  const RunResult edit = Mv({"props", "edit"}, true, noDisplay);
  EXPECT_EQ(edit.Code, 1) << edit.Err;
  EXPECT_NE(edit.Err.find("the properties dialog could not be shown: VelloncourtBank: Okna nelze zobrazit: No display"),
            std::string::npos)
      << edit.Err;
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
}

// Qt's offscreen platform in a user's environment is no display: a visual run and the properties
// dialog say so at once instead of waiting for ever on a window nobody sees.
TEST_F(Mirvane, AnInvisiblePlatformIsNoDisplayForVisualRuns) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  // "timeout" ends a run that would wait on the window, so a regression fails instead of hanging.
  const std::string offscreen =
      "-u DISPLAY -u WAYLAND_DISPLAY -u MIRVANE_OFFSCREEN_WINDOWS QT_QPA_PLATFORM=offscreen timeout -s KILL 60";
  const std::string why = "QT_QPA_PLATFORM=offscreen shows windows nobody can see";
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } runs[] = {{{"--visual", "send", "order.xml"}, why},
              {{"--visual", "receive"}, why},
              {{"props", "edit"}, "the properties dialog could not be shown: VelloncourtBank: Okna nelze zobrazit"},
              {{"props", "edit"}, why}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.arguments[0] + " " + r.arguments[1]);
    const std::string props = MirvaneReadFile(FDir / "test.props");
    const RunResult run = Mv(r.arguments, true, offscreen);
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(run.Err.find(r.says), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    if (r.arguments[0] == "props") {
      EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
    }
  }
}

/// A statement line of the given type, with the description in code page 1250.
std::string MirvaneStatementLine(const std::string& AType, const std::string& ADescription = "\xDAhrada") {
  std::vector<std::string> fields(35, "\"\"");
  fields[1] = "\"2000145399\"";
  fields[7] = "\"+0012345\"";
  fields[10] = "\"" + ADescription + "\"";
  fields[18] = "\"" + AType + "\"";
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

TEST_F(Mirvane, ReceiveWritesTheStatementDocument) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";

  const RunResult receive = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(receive.Code, 0) << receive.Err;
  const std::string document = MirvaneReadFile(FDir / "VYPIS.xml");
  ASSERT_GT(document.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(document[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(document[1]), 0xFE);

  const RunResult show = Mv({"props", "show", "--all"});
  EXPECT_NE(show.Out.find("StatementFileName (dtString) = " + (FDir / "import" / "VYPIS.TXT").string()),
            std::string::npos)
      << show.Out;

  const RunResult named = Mv({"receive", "--out", "elsewhere.xml", "import/VYPIS.TXT"});
  ASSERT_EQ(named.Code, 0) << named.Err;
  EXPECT_EQ(MirvaneReadFile(FDir / "elsewhere.xml"), document);
}

#if defined(MIRVANE_BUILD_DIR) && defined(MIRVANE_CMAKE)
TEST_F(Mirvane, InstalledIntoBinAndLibItFindsItsModule) {
  const fs::path prefix = FDir / "prefix";
  const std::string install = Quote(MIRVANE_CMAKE) + " --install " + Quote(MIRVANE_BUILD_DIR) + " --prefix " +
                              Quote(prefix.string()) + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  ASSERT_TRUE(fs::exists(prefix / "bin" / "mirvane"));
  ASSERT_TRUE(fs::exists(prefix / "lib" / "libVelloncourtBank.so"));
  // Run from elsewhere, with nothing pointing at the module: it is found in ../lib.
  const std::string run = "cd / && env -u MIRVANE_DRIVER_MODULE " + Quote((prefix / "bin" / "mirvane").string()) +
                          " info >" + Quote((FDir / "info.txt").string()) + " 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << MirvaneReadFile(FDir / "info.txt");
  EXPECT_NE(MirvaneReadFile(FDir / "info.txt").find("VelloncourtBank"), std::string::npos);
  if (fs::exists(fs::path(MIRVANE_BUILD_DIR) / "libMirvaneQtWindows.so")) {
    EXPECT_TRUE(fs::exists(prefix / "lib" / "libMirvaneQtWindows.so")) << "the visual runs' plugin goes beside the module";
  }
#ifdef MIRVANE_NINJA
  // What scripts/demo.sh builds (the module and mirvane) brings every file the install installs,
  // so that installing after the demo neither fails nor stops half-way.
  const std::string inputs = Quote(MIRVANE_NINJA) + " -C " + Quote(MIRVANE_BUILD_DIR) +
                             " -t inputs VelloncourtBank mirvane >" + Quote((FDir / "inputs.txt").string());
  ASSERT_EQ(std::system(inputs.c_str()), 0) << inputs;
  const std::string built = MirvaneReadFile(FDir / "inputs.txt");
  for (const auto& e : fs::recursive_directory_iterator(prefix)) {
    if (!e.is_regular_file() || e.path().filename() == "mirvane") continue;
    EXPECT_NE(built.find(e.path().filename().string()), std::string::npos)
        << e.path() << " is installed but not built by the demo's targets";
  }
#endif
}
#endif

TEST_F(Mirvane, PropsShowWithoutAFileShowsTheDriversDefaults) {
  const RunResult show = Mv({"props", "show"});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_NE(show.Out.find("No properties file " + (FDir / "test.props").string() + " yet; the driver's defaults"),
            std::string::npos)
      << show.Out;
  EXPECT_NE(show.Out.find("FileNaming (dtString) = 0000\n"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("ExportPath (dtString) = \n"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("SupportEncoding (dtBoolean) = "), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("RunProgramTimeLimit (dtInteger) = " + std::to_string(hbd::DefaultProgramTimeLimit) + "\n"),
            std::string::npos)
      << "the driver's own default:\n" << show.Out;
  EXPECT_FALSE(fs::exists(FDir / "test.props")) << "showing makes no file";

  ASSERT_EQ(Mv({"props", "set", "FileNaming=0001"}).Code, 0);
  const RunResult stored = Mv({"props", "show"});
  EXPECT_EQ(stored.Out, "FileNaming (dtString) = 0001\n");
}

TEST_F(Mirvane, PropsSetRefusesANameTheDriverDoesNotKnowUnlessForced) {
  ASSERT_EQ(Mv({"props", "set", "exportpath=/srv/out"}).Code, 0) << "names are matched ignoring case";
  const std::string before = MirvaneReadFile(FDir / "test.props");
  const RunResult unknown = Mv({"props", "set", "FileNaming=0002", "ExportFolder=/srv/out"});
  EXPECT_EQ(unknown.Code, 2);
  EXPECT_NE(unknown.Err.find("ExportFolder"), std::string::npos) << unknown.Err;
  EXPECT_NE(unknown.Err.find("ExportPath, FileNaming"), std::string::npos) << "the known names: " << unknown.Err;
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before) << "nothing of a refused command is kept";

  ASSERT_EQ(Mv({"--force", "props", "set", "ExportFolder=/srv/out"}).Code, 0);
  EXPECT_NE(Mv({"props", "show", "--all"}).Out.find("ExportFolder (dtString) = /srv/out\n"), std::string::npos);
}

TEST_F(Mirvane, ADamagedPropertiesFileIsExitCodeFourForEveryCommand) {
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  std::ofstream(FDir / "test.props", std::ios::binary) << "not a parameter list";
  const std::vector<std::vector<std::string>> commands = {
      {"props", "show"}, {"props", "set", "FileNaming=1"}, {"send", "order.xml"}, {"receive", "import/VYPIS.TXT"}};
  for (const auto& command : commands) {
    const RunResult run = Mv(command);
    EXPECT_EQ(run.Code, 4) << command[0] << " " << command[1] << "\n" << run.Err;
    EXPECT_NE(run.Err.find("damaged"), std::string::npos) << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), "not a parameter list");
  }
  EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
}

TEST_F(Mirvane, AReceiveThatCannotWriteItsWholeDocumentLeavesNoPartOfIt) {
  SetFolders();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += MirvaneStatementLine(std::to_string(1 + i % 9)) + "\r\n";
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << text;
  const RunResult whole = Mv({"receive", "--out", "whole.xml", "import/VYPIS.TXT"});
  ASSERT_EQ(whole.Code, 0) << whole.Err;
  ASSERT_GT(fs::file_size(FDir / "whole.xml"), 1u << 20);
  std::ofstream(FDir / "VYPIS.xml") << "an older document";

  // In either encoding.
  for (const std::string option : {"", " --utf8"}) {
    SCOPED_TRACE(option);
    // Files may grow to 256 KiB only: the document fails midway (EFBIG), the properties still fit.
    const std::string command = "cd " + Quote(FDir.string()) + " && trap '' XFSZ && ulimit -f 256 && timeout 120 " +
                                Quote(kMirvaneName) + " --props " + Quote((FDir / "test.props").string()) +
                                " receive" + option + " import/VYPIS.TXT >out.txt 2>err.txt";
    const int status = std::system(("bash -c " + Quote(command)).c_str());
    const std::string err = MirvaneReadFile(FDir / "err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << err;
    EXPECT_NE(err.find("Dokument v\xC3\xBDpisu nelze ulo\xC5\xBEit."), std::string::npos) << err;
    EXPECT_NE(err.find("no statement document was made"), std::string::npos) << err;
    EXPECT_EQ(MirvaneReadFile(FDir / "VYPIS.xml"), "an older document");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VYPIS.xml", "err.txt", "export", "import", "out.txt", "test.props",
                                               "whole.xml"}));
  }
}

TEST_F(Mirvane, ReceiveChecksItsOutputBeforeTheDriverRuns) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string before = MirvaneReadFile(FDir / "test.props");
  fs::create_directory(FDir / "taken.xml");
  for (const std::string& out : {(FDir / "missing" / "out.xml").string(), (FDir / "taken.xml").string()}) {
    const RunResult run = Mv({"receive", "--out", out, "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 4) << out;
    EXPECT_NE(run.Err.find("cannot write the statement document"), std::string::npos) << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before) << "the driver did not run: " << out;
  }
}

TEST_F(Mirvane, ReceiveSaysWhatItImportedAndSkippedAndWhereTheLogIs) {
  // A copy of the module with a configuration beside it that writes the driver's log.
  fs::create_directory(FDir / "module");
  fs::copy_file(DriverModule(), FDir / "module" / "libVelloncourtBank.so");
  std::ofstream(FDir / "module" / "QORVA.CFG") << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << (FDir / "logs").string()
                                              << "\n[Log.VelloncourtBank]\nEnabled=1\nLevel=3\nTarget=file\n";
  fs::create_directory(FDir / "logs");
  SetFolders();
  // The statement lies outside the import folder: that is allowed.
  fs::create_directory(FDir / "elsewhere");
  std::string text = "\"hlavicka\"\r\n" + MirvaneStatementLine("1") + "\r\n\r\n";
  for (int i = 0; i < 7; ++i) text += MirvaneStatementLine("9") + "\r\n";
  text += MirvaneStatementLine("2", std::string("a\x01" "b", 3)) + "\r\n";
  std::ofstream(FDir / "elsewhere" / "VYPIS.TXT", std::ios::binary) << text;

  const RunResult run = Mv({"--module", (FDir / "module" / "libVelloncourtBank.so").string(), "receive",
                            "elsewhere/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("Imported 2 payments from " + (FDir / "elsewhere" / "VYPIS.TXT").string() + ".\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Skipped 8 non-blank lines:\n  line 1: 1 fields instead of 35\n"
                         "  line 4: type \"9\" is not a transaction (1 to 6)\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  ... and 3 more (see the log)\n"), std::string::npos) << run.Out;
  const size_t at = run.Out.find("Driver's log: " + (FDir / "logs").string() + "/");
  ASSERT_NE(at, std::string::npos) << run.Out;
  const std::string logFile = run.Out.substr(at + 14, run.Out.find('\n', at) - at - 14);
  const std::string log = MirvaneReadFile(logFile);
  EXPECT_NE(log.find("line 10 skipped: type \"9\""), std::string::npos) << log;
  EXPECT_NE(log.find("line 11 has 1 character that XML cannot carry; it was replaced by a blank"), std::string::npos) << log;

  // The document is well-formed XML whatever the statement held.
  EXPECT_EQ(std::system(("xmllint --noout " + Quote((FDir / "VYPIS.xml").string())).c_str()), 0);

  // Without a configuration the log is not written, and mirvane says where to switch it on.
  const RunResult plain = Mv({"receive", "elsewhere/VYPIS.TXT"});
  ASSERT_EQ(plain.Code, 0) << plain.Err;
  EXPECT_NE(plain.Out.find("Driver's log: not written; it is switched on in "), std::string::npos) << plain.Out;
}

// --utf8 gives the UTF-16LE document of the statement converted to UTF-8, byte for byte (its
// declaration naming UTF-8, no byte-order mark), over many pieces of the file.
TEST_F(Mirvane, ReceiveWritesUtf8OnRequest) {
  SetFolders();
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += MirvaneStatementLine(std::to_string(1 + i % 6), i % 3 ? "\xDAhrada & <\x9A\xE8\xF8> " + std::to_string(i) : "x") +
            "\r\n";
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << text;
  const RunResult utf16 = Mv({"receive", "--out", "utf16.xml", "import/VYPIS.TXT"});
  ASSERT_EQ(utf16.Code, 0) << utf16.Err;
  const RunResult run = Mv({"receive", "--utf8", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::string document = MirvaneReadFile(FDir / "VYPIS.xml");
  EXPECT_NE(run.Out.find("(" + std::to_string(document.size()) + " bytes, UTF-8)"), std::string::npos) << run.Out;
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZEFA-RQ-BankStatement><Rows><Row>", 0), 0u)
      << document.substr(0, 200);
  EXPECT_NE(document.find("<Description>\xC3\x9Ahrada &amp; &lt;\xC5\xA1\xC4\x8D\xC5\x99&gt; 1</Description>"),
            std::string::npos);

  const std::string wide = MirvaneReadFile(FDir / "utf16.xml");
  ASSERT_GT(wide.size(), size_t(1) << 20);
  std::u16string units;
  for (size_t i = 2; i + 1 < wide.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8));
  const std::u16string declared = u"encoding=\"UTF-16LE\"";
  units.replace(units.find(declared), declared.size(), u"encoding=\"UTF-8\"");
  EXPECT_TRUE(document == vcl::StringToUtf8(units)) << document.size() << " bytes";
  EXPECT_EQ(std::system(("xmllint --noout " + Quote((FDir / "VYPIS.xml").string())).c_str()), 0);
}

// The payment file is told before the properties are saved: when they cannot be, the user still
// learns the file's name and that it exists, and does not run the job again.
TEST_F(Mirvane, SendNamesThePaymentFileEvenWhenThePropertiesCannotBeSaved) {
  SetFolders();
  // The program run after the export puts a folder where the properties file is.
  const std::string props = (FDir / "test.props").string();
  ASSERT_EQ(Mv({"props", "set", "RunAfterExport=/bin/sh -c \"rm -f '" + props + "' && mkdir -p '" + props + "/x'\""}).Code,
            0);
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const RunResult send = Mv({"send", "order.xml"});
  EXPECT_EQ(send.Code, 4) << send.Err;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(FDir / "export")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(send.Out.find(files[0].string()), std::string::npos) << "the file's name is shown:\n" << send.Out;
  EXPECT_NE(send.Err.find("was written all the same"), std::string::npos) << send.Err;
}

// Every path argument that is no regular file is refused with the reason, never read or waited on.
TEST_F(Mirvane, PathsThatAreNoFilesAreRefusedWithTheReason) {
  SetFolders();
  fs::create_directory(FDir / "folder");
  ASSERT_EQ(mkfifo((FDir / "fifo").c_str(), 0600), 0);
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Reason;
  };
  const Case cases[] = {
      {{"send", "folder"}, "cannot read the payment order folder: it is a folder"},
      {{"send", "fifo"}, "cannot read the payment order fifo: it is not a regular file"},
      {{"send", "/dev/zero"}, "cannot read the payment order /dev/zero: it is not a regular file"},
      {{"receive", "fifo"}, "cannot read the statement file fifo: it is not a regular file"},
      {{"receive", "folder"}, "cannot read the statement file folder: it is a folder"},
      {{"receive", "/dev/zero"}, "cannot read the statement file /dev/zero: it is not a regular file"},
      {{"-p", "folder", "props", "show"}, "cannot read the properties file folder: it is a folder"},
      {{"-p", "folder", "send", "order.xml"}, "cannot read the properties file folder: it is a folder"},
      {{"-p", "fifo", "receive", "import/VYPIS.TXT"}, "cannot read the properties file fifo: it is not a regular file"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.Arguments) shown += a + " ";
    const RunResult run = Mv(c.Arguments);
    EXPECT_EQ(run.Code, 4) << shown << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << shown << "\n" << run.Err;
  }
  EXPECT_TRUE(fs::is_empty(FDir / "export"));
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
}

// A file larger than the driver takes (its exports take a size of 32 bits) is refused by its size
// before any room is taken for it, however much it claims (a sparse file).
TEST_F(Mirvane, FilesTooLargeForTheDriverAreRefusedBySize) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct Case {
    std::vector<std::string> Arguments;
    uintmax_t Size;
    const char* Reason;
  };
  const uintmax_t limit = 0x7FFFFFFF;
  const Case cases[] = {
      {{"send", "huge"}, uintmax_t{1} << 42, "cannot read the payment order huge: it holds 4398046511104 bytes, more than"},
      {{"send", "huge"}, limit + 1, "cannot read the payment order huge: it holds 2147483648 bytes, more than the 2147483647"},
      {{"-p", "huge", "props", "show"}, uintmax_t{1} << 42, "cannot read the properties file huge: it holds"},
      {{"-p", "huge", "send", "order.xml"}, limit + 1, "cannot read the properties file huge: it holds"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.Arguments) shown += a + " ";
    SCOPED_TRACE(shown + std::to_string(c.Size));
    {
      std::ofstream(FDir / "huge", std::ios::binary | std::ios::trunc) << "<";
    }
    fs::resize_file(FDir / "huge", c.Size);
    const RunResult run = Mv(c.Arguments);
    EXPECT_EQ(run.Code, 4) << run.Err;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
  }
  EXPECT_TRUE(fs::is_empty(FDir / "export"));
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
}

// What is not a payment order, or has no payment, is refused before anything is written or run;
// a document that does not parse is refused with the parser's reason.
TEST_F(Mirvane, SendRefusesWhatIsNoPaymentOrderAndSaysWhy) {
  SetFolders();
  ASSERT_EQ(Mv({"props", "set", "RunAfterExport=touch " + (FDir / "ran").string()}).Code, 0);
  struct Case {
    std::string Document;
    std::string Reason;
  };
  const Case cases[] = {
      {"<foo/>", "Dokument není platební příkaz: kořenový element <foo> nemá element Rows s platbami (Row)."},
      {"<ZEFA-RQ-PaymentOrder><Rows/></ZEFA-RQ-PaymentOrder>",
       "Platební příkaz neobsahuje žádnou platbu: element Rows je prázdný."},
      {"<ZEFA-RQ-PaymentOrder><Rows><!-- none --></Rows></ZEFA-RQ-PaymentOrder>",
       "Platební příkaz neobsahuje žádnou platbu"},
      {"<ZEFA-RQ-PaymentOrder>\n<Rows><Row></Rows>", "VelloncourtBank: Platební příkaz nelze přečíst.\n"},
      {"", "VelloncourtBank: Platební příkaz nelze přečíst.\n"},
      {std::string("\x00\x01\xFF\xFE\x80 binary", 12), "VelloncourtBank: Platební příkaz nelze přečíst.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Document);
    std::ofstream(FDir / "order.xml", std::ios::binary | std::ios::trunc) << c.Document;
    const RunResult send = Mv({"send", "order.xml"});
    EXPECT_EQ(send.Code, 1) << send.Err;
    EXPECT_NE(send.Err.find(c.Reason), std::string::npos) << send.Err;
    EXPECT_EQ(send.Out.find("úspěšně"), std::string::npos) << send.Out;
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    EXPECT_FALSE(fs::exists(FDir / "ran"));
  }
  // The parser's reason names the line and the column (of the name in the tag that breaks it).
  const struct {
    const char* Document;
    const char* Where;
  } broken[] = {
      {"<ZEFA-RQ-PaymentOrder>\n<Rows><Row></Rows>", "(řádek 2, sloupec 14)"},
      {"<ZEFA-RQ-PaymentOrder>\n\n   <Rows></Row>", "(řádek 3, sloupec 12)"},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.Document);
    std::ofstream(FDir / "order.xml", std::ios::binary | std::ios::trunc) << b.Document;
    const RunResult run = Mv({"send", "order.xml"});
    EXPECT_NE(run.Err.find(std::string("nelze přečíst.\nChyba XML parseru: mismatched tag ") + b.Where + "\n"),
              std::string::npos)
        << run.Err;
  }
}

// A statement file without one line of a statement is an error that says so; a statement whose
// lines were all skipped says how many and why.
TEST_F(Mirvane, ReceiveRefusesAFileWithoutStatementLinesAndExplainsAnEmptyStatement) {
  SetFolders();
  struct Case {
    std::string Content;
    std::string Reason;
  };
  const Case cases[] = {
      {"", "neobsahuje žádný řádek výpisu: je prázdný."},
      {"\r\n  \r\n", "neobsahuje žádný řádek výpisu: je prázdný."},
      {std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00\n\x89PNG\r\n\x1A\n", 19),
       "není soubor výpisu: žádný z jeho 2 neprázdných řádků nemá 35 polí."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc) << c.Content;
    const RunResult run = Mv({"receive", "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 1) << run.Out;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.find("Imported"), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc)
      << "\"hlavicka\"\r\n" << MirvaneStatementLine("7") << "\r\n";
  const RunResult skipped = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(skipped.Code, 0) << skipped.Err;
  EXPECT_NE(skipped.Out.find("No payment imported from " + (FDir / "import" / "VYPIS.TXT").string() +
                             ": every non-blank line was skipped.\nSkipped 2 non-blank lines:\n"
                             "  line 1: 1 fields instead of 35\n  line 2: type \"7\" is not a transaction (1 to 6)\n"),
            std::string::npos)
      << skipped.Out;
  EXPECT_NE(skipped.Out.find("neobsahuje žádnou platbu: všech 2 neprázdných řádků bylo vynecháno."), std::string::npos)
      << skipped.Out;
}

// One unreadable amount refuses the statement with the line, the field and the value, in Czech,
// whichever way the file is read.
TEST_F(Mirvane, AnUnreadableAmountNamesItsLineAndField) {
  SetFolders();
  std::string bad = MirvaneStatementLine("1");
  bad.replace(bad.find("\"+0012345\""), 10, "\"1523X0\"");
  for (const char* encoding : {"", "1"}) {  // code page 1250 read in pieces; UTF-8 read whole
    SCOPED_TRACE(encoding);
    if (*encoding != '\0') {
      ASSERT_EQ(Mv({"props", "set", "SupportEncoding=A", "ImportEncoding=1"}).Code, 0);
    }
    std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc)
        << MirvaneStatementLine("1") << "\r\n" << bad << "\r\n";
    const RunResult run = Mv({"receive", "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("Řádek 2 výpisu, pole 8 (Amount): hodnotu \"1523X0\" nelze přečíst."), std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
}

// The programs run before an import and after an export: one that cannot start, fails or runs
// past its limit is reported, and one that runs too long is ended.
TEST_F(Mirvane, ProgramsThatFailOrHangAreReportedAndEnded) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  ASSERT_EQ(Mv({"props", "set", "RunProgramTimeLimit=1"}).Code, 0);
  struct Case {
    std::string Command;
    std::string Reason;
  };
  const Case cases[] = {
      {"mirvane-no-such-program %1", "Program mirvane-no-such-program (vlastnost %s) nelze spustit:\nSoubor nebo adresář neexistuje."},
      {"sh -c \"exit 7\"", "Program sh (vlastnost %s) skončil s chybou (návratový kód 7)."},
      {"sleep 600", "Program sleep (vlastnost %s) neskončil do 1 s, proto byl ukončen."},
  };
  for (const char* setting : {"RunAfterExport", "RunBeforeImport"}) {
    const bool send = std::string(setting) == "RunAfterExport";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(setting) + " " + c.Command);
      ASSERT_EQ(Mv({"props", "set", std::string(setting) + "=" + c.Command}).Code, 0);
      const auto start = std::chrono::steady_clock::now();
      const RunResult run = send ? Mv({"send", "order.xml"}) : Mv({"receive", "import/VYPIS.TXT"});
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
      EXPECT_EQ(run.Code, 0) << "the job itself is done:\n" << run.Err;
      std::string reason = c.Reason;
      reason.replace(reason.find("%s"), 2, setting);
      EXPECT_NE(run.Err.find("VelloncourtBank: " + reason), std::string::npos) << run.Err;
    }
    ASSERT_EQ(Mv({"props", "set", std::string(setting) + "="}).Code, 0);
  }
}

TEST_F(Mirvane, PropsSetChecksTheRangeOfEachSetting) {
  struct Case {
    const char* Assignment;
    int Code;
  };
  const Case cases[] = {
      {"ImportEncoding=99", 2}, {"ExportEncoding=-5", 2},  {"StatementFileAfterProcess=7", 2},
      {"SEPAOrderEncoding=6", 2}, {"ImportEncoding=x", 2}, {"RunProgramTimeLimit=0", 2},
      {"ImportEncoding=5", 0},  {"ExportEncoding=0", 0},   {"StatementFileAfterProcess=2", 0},
      {"RunProgramTimeLimit=30", 0},
      {"TrimZeros=maybe", 2},   {"SupportEncoding=", 2},   {"TrimZeros=N", 0},
      {"FileNaming=00001", 2},  {"FileNaming=0009", 0},    {"FileNaming=ab", 0},
  };
  // Each setting is checked by what the driver reads from it, also where the properties file holds
  // an entry of its name as text (as an older file or another program may have written it).
  for (const bool storedAsText : {false, true}) {
    SCOPED_TRACE(storedAsText ? "entries stored as text" : "new entries");
    if (storedAsText) {
      core::InitializeParamsUnit();
      core::TQvParameters params;
      for (const char16_t* name : {u"ImportEncoding", u"ExportEncoding", u"StatementFileAfterProcess",
                                   u"SEPAOrderEncoding", u"RunProgramTimeLimit", u"TrimZeros", u"SupportEncoding"})
        params.NewFromDataType(core::dtString, name)->SetAsString(u"1");
      vcl::TMemoryStream stream;
      params.SaveToStream(stream);
      std::ofstream(FDir / "test.props", std::ios::binary | std::ios::trunc)
          .write(static_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.Size()));
    }
    for (const Case& c : cases) {
      const std::string before = MirvaneReadFile(FDir / "test.props");
      const RunResult run = Mv({"props", "set", c.Assignment});
      EXPECT_EQ(run.Code, c.Code) << c.Assignment << "\n" << run.Err;
      if (c.Code != 0) {
        EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before) << c.Assignment;
      }
    }
  }
  // A Boolean kept as text takes the platform's form of the value, as the driver reads it.
  ASSERT_EQ(Mv({"props", "set", "TrimZeros=true"}).Code, 0);
  EXPECT_NE(Mv({"props", "show"}).Out.find("TrimZeros (dtString) = A\n"), std::string::npos);
}

// After a successful import the statement file stays, moves or goes, as the settings choose.
TEST_F(Mirvane, ReceiveKeepsMovesOrDeletesTheStatementFileAsChosen) {
  SetFolders();
  fs::create_directory(FDir / "done");
  const fs::path statement = FDir / "import" / "VYPIS.TXT";
  const auto write = [&] { std::ofstream(statement, std::ios::binary | std::ios::trunc) << MirvaneStatementLine("1") << "\r\n"; };

  write();
  RunResult run = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(fs::exists(statement)) << "kept by default";

  ASSERT_EQ(Mv({"props", "set", "StatementFileAfterProcess=1", "StatementFileMoveToDirectory=" + (FDir / "done").string()}).Code, 0);
  run = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_FALSE(fs::exists(statement));
  EXPECT_TRUE(fs::exists(FDir / "done" / "VYPIS.TXT"));
  EXPECT_NE(run.Out.find("Statement file moved to " + (FDir / "done" / "VYPIS.TXT").string() + ".\n"), std::string::npos)
      << run.Out;

  // An earlier statement of the same name is never replaced: the new one stays, and the user is told.
  write();
  run = Mv({"receive", "import/VYPIS.TXT"});
  EXPECT_EQ(run.Code, 4);
  EXPECT_TRUE(fs::exists(statement));
  EXPECT_NE(run.Err.find("stays where it is: it cannot be moved to"), std::string::npos) << run.Err;
  EXPECT_TRUE(fs::exists(FDir / "VYPIS.xml")) << "the document is written all the same";

  ASSERT_EQ(Mv({"props", "set", "StatementFileMoveToDirectory="}).Code, 0);
  run = Mv({"receive", "import/VYPIS.TXT"});
  EXPECT_EQ(run.Code, 4);
  EXPECT_NE(run.Err.find("StatementFileMoveToDirectory names no folder"), std::string::npos) << run.Err;
  EXPECT_TRUE(fs::exists(statement));

  ASSERT_EQ(Mv({"props", "set", "StatementFileAfterProcess=2"}).Code, 0);
  run = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_FALSE(fs::exists(statement));
  EXPECT_NE(run.Out.find("Statement file " + statement.string() + " deleted.\n"), std::string::npos) << run.Out;

  // A failed import leaves the file alone.
  std::ofstream(statement, std::ios::binary) << "";
  EXPECT_EQ(Mv({"receive", "import/VYPIS.TXT"}).Code, 1);
  EXPECT_TRUE(fs::exists(statement));
}

// A statement whose every line was skipped is imported (an empty document): it moves as chosen, but
// it is not deleted, since nothing of it reached the document.
TEST_F(Mirvane, AStatementOfOnlySkippedLinesMovesButIsNotDeleted) {
  SetFolders();
  fs::create_directory(FDir / "done");
  const fs::path statement = FDir / "import" / "VYPIS.TXT";
  const std::string skipped = "\"hlavicka\"\r\n" + MirvaneStatementLine("7") + "\r\n";
  std::ofstream(statement, std::ios::binary) << skipped;
  ASSERT_EQ(Mv({"props", "set", "StatementFileAfterProcess=1", "StatementFileMoveToDirectory=" + (FDir / "done").string()}).Code, 0);
  RunResult run = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("every non-blank line was skipped"), std::string::npos) << run.Out;
  EXPECT_FALSE(fs::exists(statement));
  EXPECT_EQ(MirvaneReadFile(FDir / "done" / "VYPIS.TXT"), skipped);

  std::ofstream(statement, std::ios::binary) << skipped;
  ASSERT_EQ(Mv({"props", "set", "StatementFileAfterProcess=2"}).Code, 0);
  run = Mv({"receive", "import/VYPIS.TXT"});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(MirvaneReadFile(statement), skipped);
  EXPECT_NE(run.Err.find("the statement file " + statement.string() +
                         " stays where it is: no payment of it was imported, so it is not deleted"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(run.Out.find("deleted"), std::string::npos) << run.Out;
}

// receive --visual: the statement the user picks in the driver's dialog (under a real X server, the
// dialog confirmed with Enter) is moved, or deleted, as the settings choose, as a file named on the
// command line is.
TEST_F(Mirvane, VisualReceiveMovesOrDeletesTheChosenStatement) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs Xvfb and xdotool";
  // The server picks a free display itself and writes its number once it accepts connections: a
  // display chosen here could be taken by another test's server or left behind as a stale socket.
  const fs::path displayFile = FDir / "xvfb.display";
  const std::string xvfb = "Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >" + Quote(displayFile.string()) +
                           " 2>/dev/null & echo $! >" + Quote((FDir / "xvfb.pid").string());
  ASSERT_EQ(std::system(xvfb.c_str()), 0);
  struct StopServer {
    fs::path PidFile;
    ~StopServer() { std::system(("kill $(cat " + Quote(PidFile.string()) + ") 2>/dev/null").c_str()); }
  } stop{FDir / "xvfb.pid"};
  std::string number;
  for (int i = 0; i < 200 && number.empty(); ++i) {
    const std::string written = MirvaneReadFile(displayFile);
    if (!written.empty() && written.back() == '\n')
      number = written.substr(0, written.size() - 1);
    else
      std::system("sleep 0.05");
  }
  ASSERT_FALSE(number.empty()) << "the X server did not start";
  const std::string display = ":" + number;

  SetFolders();
  fs::create_directory(FDir / "done");
  const fs::path statement = FDir / "import" / "VYPIS.TXT";
  // Enter, once the dialog is up, picks the one statement of the folder.
  const std::string pressEnter =
      "(for i in $(seq 300); do w=$(DISPLAY=" + display +
      " xdotool search --onlyvisible --name . 2>/dev/null | head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; "
      "sleep 1; DISPLAY=" + display + " xdotool windowfocus --sync \"$w\" key Return) >/dev/null 2>&1 &";
  const std::string environment = "-u WAYLAND_DISPLAY DISPLAY=" + display +
                                  " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0";
  struct Case {
    std::vector<std::string> Settings;
    std::string Says;
    fs::path Left;
  };
  const Case cases[] = {
      {{"StatementFileAfterProcess=1", "StatementFileMoveToDirectory=" + (FDir / "done").string()},
       "Statement file moved to " + (FDir / "done" / "VYPIS.TXT").string() + ".\n", FDir / "done" / "VYPIS.TXT"},
      {{"StatementFileAfterProcess=2"}, "Statement file " + statement.string() + " deleted.\n", fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Says);
    std::vector<std::string> set = {"props", "set"};
    set.insert(set.end(), c.Settings.begin(), c.Settings.end());
    ASSERT_EQ(Mv(set).Code, 0);
    std::ofstream(statement, std::ios::binary | std::ios::trunc) << MirvaneStatementLine("1") << "\r\n";
    ASSERT_EQ(std::system(pressEnter.c_str()), 0);
    const RunResult run = Mv({"--visual", "receive"}, true, environment);
    ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
    EXPECT_TRUE(fs::exists(FDir / "VYPIS.xml"));
    EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(statement));
    if (!c.Left.empty()) {
      EXPECT_TRUE(fs::exists(c.Left));
    }
    fs::remove(FDir / "VYPIS.xml");
  }
}

// Without ImportPath the driver refuses the import, and mirvane says how to set it.
TEST_F(Mirvane, ReceiveWithoutImportPathSaysHowToSetIt) {
  std::ofstream(FDir / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  for (const char* importPath : std::initializer_list<const char*>{nullptr, "ImportPath=", "ImportPath=   "}) {
    SCOPED_TRACE(importPath != nullptr ? importPath : "never set");
    if (importPath != nullptr) {
      ASSERT_EQ(Mv({"props", "set", importPath}).Code, 0);
    }
    const RunResult run = Mv({"receive", "VYPIS.TXT"});
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_NE(run.Err.find("Není nastaven adresář bankovních výpisů (vlastnost ImportPath)"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("mirvane: the folder of the statements is set with: mirvane props set ImportPath=FOLDER\n"),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
  // A folder that is set but missing is the driver's own message, without the hint.
  ASSERT_EQ(Mv({"props", "set", "ImportPath=" + (FDir / "nowhere").string()}).Code, 0);
  const RunResult missing = Mv({"receive", "VYPIS.TXT"});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Err.find("props set ImportPath"), std::string::npos) << missing.Err;
}

// props show lists the settings; what the driver keeps for itself only with --all.
TEST_F(Mirvane, PropsShowListsTheSettingsAndTheRestUnderAll) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  ASSERT_EQ(Mv({"receive", "import/VYPIS.TXT"}).Code, 0);
  const RunResult show = Mv({"props", "show"});
  ASSERT_EQ(show.Code, 0) << show.Err;
  EXPECT_NE(show.Out.find("ImportPath (dtString) = "), std::string::npos) << show.Out;
  for (const char* internal : {"ErrorMessage_NV", "StatementRowCount", "SupportNonVisualExecution", "StatementFileName"})
    EXPECT_EQ(show.Out.find(internal), std::string::npos) << internal << "\n" << show.Out;
  EXPECT_NE(show.Out.find("more entries that are not a setting"), std::string::npos) << show.Out;
  const RunResult all = Mv({"props", "show", "--all"});
  for (const char* internal : {"ImportPath", "StatementRowCount (dtInteger) = 1", "SupportNonVisualExecution"})
    EXPECT_NE(all.Out.find(internal), std::string::npos) << internal << "\n" << all.Out;

  const RunResult version = Mv({"--version"}, false);
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out.rfind("mirvane ", 0), 0u) << version.Out;
  const RunResult help = Mv({"--help"}, false);
  for (const char* listed : {"\n  help ", "--version", "--all"})
    EXPECT_NE(help.Out.find(listed), std::string::npos) << listed;
  EXPECT_EQ(Mv({"help"}, false).Out, help.Out);
}

}  // namespace
