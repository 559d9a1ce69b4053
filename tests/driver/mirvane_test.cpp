// The host program mirvane, run as a user runs it: its commands, the properties file it keeps, its
// messages and its exit codes.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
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

  /// Starts an X server for the rest of the test (stopped at its end) and returns its display, or
  /// empty when the server is not installed. The server picks a free display itself and writes its
  /// number once it accepts connections: a display chosen here could be taken by another test's
  /// server or left behind as a stale socket. It does not reset when its last client leaves (the
  /// helper that presses keys comes and goes): a client arriving during a reset is refused.
  std::string StartX() {
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0) return {};
    const fs::path displayFile = FDir / "xvfb.display";
    const std::string xvfb = "Xvfb -displayfd 1 -noreset -screen 0 1024x768x24 -nolisten tcp >" + Quote(displayFile.string()) +
                             " 2>/dev/null & echo $! >" + Quote((FDir / "xvfb.pid").string());
    if (std::system(xvfb.c_str()) != 0) return {};
    FStopX = FDir / "xvfb.pid";
    std::string number;
    for (int i = 0; i < 200 && number.empty(); ++i) {
      const std::string written = MirvaneReadFile(displayFile);
      if (!written.empty() && written.back() == '\n')
        number = written.substr(0, written.size() - 1);
      else
        std::system("sleep 0.05");
    }
    EXPECT_FALSE(number.empty()) << "the X server did not start";
    return number.empty() ? std::string() : ":" + number;
  }
  void TearDown() override {
    if (!FStopX.empty()) std::system(("kill $(cat " + Quote(FStopX.string()) + ") 2>/dev/null").c_str());
  }

  /// Presses AKey (xdotool's name) in the first window shown on ADisplay, once it is up: started in
  /// the background before the run that shows the window. AMeanwhile (a shell command, when given)
  /// runs while the window is up, before the key is pressed.
  static void PressOnceShown(const std::string& ADisplay, const std::string& AKey, const std::string& AMeanwhile = "") {
    const std::string press =
        "(for i in $(seq 300); do w=$(DISPLAY=" + ADisplay +
        " xdotool search --onlyvisible --name . 2>/dev/null | head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; "
        "sleep 1; " + (AMeanwhile.empty() ? std::string() : AMeanwhile + "; ") + "DISPLAY=" + ADisplay +
        " xdotool windowfocus --sync \"$w\" key " + AKey + ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(press.c_str()), 0);
  }

  /// Presses each of AKeys (xdotool's names) in the next window shown on ADisplay: the first in the
  /// first window shown, each further one in the first window shown that is another than the last
  /// one pressed in (the dialogs of a visual run come one after another). Started in the background
  /// before the run.
  static void PressInEachWindow(const std::string& ADisplay, const std::vector<std::string>& AKeys) {
    std::string keys;
    for (const std::string& k : AKeys) keys += " " + k;
    const std::string press =
        "(last=; for key in" + keys + "; do for i in $(seq 300); do w=$(DISPLAY=" + ADisplay +
        " xdotool search --onlyvisible --name . 2>/dev/null | grep -v \"^$last\\$\" | head -n 1); "
        "[ -n \"$w\" ] && break; sleep 0.1; done; sleep 1; DISPLAY=" +
        ADisplay + " xdotool windowfocus --sync \"$w\" key $key; last=$w; done) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(press.c_str()), 0);
  }

  /// The shell command that sets ASetting (NAME=VALUE) in the properties file of the test with a
  /// mirvane of its own, as a second user or job does.
  std::string SetByAnotherRun(const std::string& ASetting) const {
    return Quote(kMirvaneName) + " --props " + Quote((FDir / "test.props").string()) + " props set " + Quote(ASetting);
  }

  /// The value of the entry AName as props show --all lists it ("" when it lists none).
  std::string Shown(const std::string& AName) {
    const std::string out = "\n" + Mv({"props", "show", "--all"}).Out;
    const size_t at = out.find("\n" + AName + " (");
    if (at == std::string::npos) return {};
    const size_t value = out.find(") = ", at) + 4;
    return out.substr(value, out.find('\n', value) - value);
  }

  void SetFolders() {
    const RunResult set = Mv({"props", "set", "ExportPath=" + (FDir / "export").string(),
                        "ImportPath=" + (FDir / "import").string()});
    ASSERT_EQ(set.Code, 0) << set.Err;
  }

  mirvanetest::TempFolder FOlder{"mv-host-"};
  fs::path FDir{FOlder.Path()};
  fs::path FStopX;  ///< the process id file of the X server StartX started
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
      // What mirvane hands the driver itself is given by its options, not as an extra property: a
      // document file of the user's own would replace the statement chosen in a visual receive.
      {{"-x", "ReceivedDataFile=import/VYPIS.TXT", "--visual", "receive"}, 2},
      {{"-x", "receiveddatafile=x.xml", "receive", "missing-statement.TXT"}, 2},
      {{"--extra", "ReceivedDataEncoding=UTF-8", "receive", "missing-statement.TXT"}, 2},
      {{"-x", "ImportFile=other.TXT", "receive", "missing-statement.TXT"}, 2},
  };
  for (const UsageCase& c : cases) {
    const RunResult run = Mv(c.Arguments);
    std::string shown;
    for (const auto& a : c.Arguments) shown += a + " ";
    EXPECT_EQ(run.Code, c.Code) << shown << "\n" << run.Err;
    EXPECT_FALSE(run.Err.empty()) << shown;
  }
  // A module that is a FIFO is refused at once; the loader would wait on it for a writer.
  ASSERT_EQ(mkfifo((FDir / "driver.so").c_str(), 0600), 0);
  const RunResult fifo = Mv({"--module", (FDir / "driver.so").string(), "info"});
  EXPECT_EQ(fifo.Code, 3) << fifo.Err;
  EXPECT_NE(fifo.Err.find("driver.so: it is no regular file"), std::string::npos) << fifo.Err;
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
  ASSERT_EQ(Mv({"props", "set", "ExportPath=" + (FDir / "export").string()}).Code, 0);
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  // A prefix no file's name may start with is wrong usage, refused with the rule as props set
  // refuses it, under either option and whatever the case of the name; the last value counts.
  const struct {
    std::vector<std::string> Options;
    const char* Refused;  // the value refused; nullptr: the file is written
  } prefixes[] = {
      {{"--file-naming", "-x"}, "-x"},
      {{"--file-naming", "a.b"}, "a.b"},
      {{"-x", "filenaming= /srv"}, " /srv"},
      {{"--file-naming", "0001", "-x", "FileNaming=a b"}, "a b"},
      {{"--file-naming", "a.b", "--file-naming", " x1 "}, nullptr},
  };
  for (const auto& c : prefixes) {
    std::vector<std::string> arguments = c.Options;
    arguments.insert(arguments.end(), {"send", "order.xml"});
    const RunResult send = Mv(arguments);
    SCOPED_TRACE(c.Options.back());
    EXPECT_EQ(send.Code, c.Refused ? 2 : 0) << send.Err;
    if (!c.Refused) continue;
    EXPECT_NE(
        send.Err.find("(the start of the payment file's name) takes only ASCII letters, digits, \"-\" and "
                      "\"_\", beginning with a letter or a digit, not " +
                      std::string(c.Refused) + "\n"),
        std::string::npos)
        << send.Err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "export"), fs::directory_iterator()), 1)
      << "only the run with a prefix it takes wrote its file";
  for (const auto& entry : fs::directory_iterator(FDir / "export")) fs::remove(entry.path());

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
  EXPECT_NE(missing.Err.find("Adresář " + (FDir / "missing").string() +
                             "/ (vlastnost ImportPath) neexistuje, proto nelze v operaci pokračovat.\n"
                             "mirvane: no statement document was made\n"
                             "mirvane: the folder of the statements is set with: mirvane props set ImportPath=FOLDER\n"),
            std::string::npos)
      << missing.Err;

  SetFolders();
  std::string unreadable = kMirvaneOrder;
  unreadable.replace(unreadable.find("10.5"), 4, "1 234,56");
  std::ofstream(FDir / "unreadable.xml", std::ios::binary) << unreadable;
  const RunResult refused = Mv({"send", "unreadable.xml"});
  EXPECT_EQ(refused.Code, 1);
  // The reason comes first, whole, then what was not done.
  EXPECT_NE(
      refused.Err.find("Řádek 1 platebního příkazu:\nhodnotu \"1 234,56\" elementu Amount nelze přečíst.\n"
                       "mirvane: no payment file was written\n"),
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
    EXPECT_NE(run.Err.find("VelloncourtBank: Okna nelze zobrazit: Pro okna není k dispozici žádný displej"), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
  // The extra property that --visual gives counts as --visual, whoever gives it: the last one given.
  for (const std::vector<std::string>& visual :
       {std::vector<std::string>{"--visual"}, {"-x", "runvisual=A"}, {"-x", "RunVisual=N", "--visual"}}) {
    std::vector<std::string> arguments = visual;
    arguments.insert(arguments.end(), {"receive", "import/VYPIS.TXT"});
    const RunResult withFile = Mv(arguments, true, noDisplay);
    EXPECT_EQ(withFile.Code, 2) << visual[0];
    EXPECT_NE(withFile.Err.find("takes no statement file"), std::string::npos) << withFile.Err;
  }
  const RunResult notVisual = Mv({"--visual", "-x", "RunVisual=N", "send", "order.xml"}, true, noDisplay);
  EXPECT_EQ(notVisual.Code, 0) << notVisual.Err;
  for (const auto& written : fs::directory_iterator(FDir / "export")) fs::remove(written.path());
  // What the dialogs ask for cannot be given beside them as well: the driver would not read it.
  const struct {
    std::vector<std::string> Arguments;
    const char* Said;
  } asked[] = {
      {{"--visual", "--file-naming", "ZZ99", "send", "order.xml"}, "asks for the payment file's prefix"},
      {{"--foreign", "--visual", "send", "order.xml"}, "asks for the payment file's prefix"},
      {{"--visual", "--domestic", "send", "order.xml"}, "asks for the payment file's prefix"},
      {{"--visual", "-x", "foreignorlocal=Z", "send", "order.xml"}, "asks for the payment file's prefix"},
      {{"--visual", "-x", "ImportFile=import/VYPIS.TXT", "receive"}, "picked in its dialog with --visual"},
  };
  for (const auto& c : asked) {
    SCOPED_TRACE(c.Arguments[1] + " " + c.Arguments[2]);
    const RunResult run = Mv(c.Arguments, true, noDisplay);
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
  }
  EXPECT_NE(Mv({"--help"}, false).Out.find("--visual"), std::string::npos);
  // The properties dialog too: nothing shown, the reason given, the properties file as it was.
  const std::string props = MirvaneReadFile(FDir / "test.props");
  const RunResult edit = Mv({"props", "edit"}, true, noDisplay);
  EXPECT_EQ(edit.Code, 1) << edit.Err;
  // The driver's reason on a line of its own, then mirvane's: one language per line.
  EXPECT_EQ(
      edit.Err.rfind("VelloncourtBank: Okna nelze zobrazit: Pro okna není k dispozici žádný displej", 0), 0u)
      << edit.Err;
  EXPECT_NE(edit.Err.find("\nmirvane: the properties dialog could not be shown\n"), std::string::npos)
      << edit.Err;
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
}

// A window plugin that cannot be loaded is told in the words of the driver's other messages: one
// not found where the system looks for libraries, a file that is not there, and only for a file the
// loader refuses, its reason in brackets. The display is not opened before the plugin is loaded.
TEST_F(Mirvane, AWindowPluginThatCannotBeLoadedIsToldInTheDriversWords) {
  fs::create_directory(FDir / "module");
  fs::copy_file(DriverModule(), FDir / "module" / "libVelloncourtBank.so");
  const std::string module = (FDir / "module" / "libVelloncourtBank.so").string();
  const std::string missing = (FDir / "missing.so").string();
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const struct {
    std::string Plugin;  // MIRVANE_WINDOW_PLUGIN, empty: not set
    std::string Said;
  } cases[] = {
      {"",
       "Okenní modul libMirvaneQtWindows.so nelze načíst: není v žádné ze složek, ve kterých systém hledá "
       "knihovny (jeho cestu určí MIRVANE_WINDOW_PLUGIN)\n"},
      {missing, "Okenní modul " + missing + " nelze načíst: soubor neexistuje\n"},
      {(FDir / "order.xml").string(),
       "Okenní modul " + (FDir / "order.xml").string() + " nelze načíst: zavaděč knihoven jej odmítl ("},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"props", "edit"}, {"--visual", "send", "order.xml"}}) {
      SCOPED_TRACE(c.Plugin + ": " + arguments[0]);
      std::vector<std::string> withModule = {"--module", module};
      withModule.insert(withModule.end(), arguments.begin(), arguments.end());
      const RunResult run =
          Mv(withModule, true,
             "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u MIRVANE_WINDOW_PLUGIN DISPLAY=:99" +
                 (c.Plugin.empty() ? std::string() : " MIRVANE_WINDOW_PLUGIN=" + Quote(c.Plugin)));
      EXPECT_EQ(run.Code, 1) << run.Err;
      EXPECT_NE(run.Err.find("VelloncourtBank: Okna nelze zobrazit: " + c.Said), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find("cannot open shared object file"), std::string::npos) << run.Err;
    }
  }
}

// Qt's offscreen platform in a user's environment is no display: a visual run and the properties
// dialog say so at once instead of waiting for ever on a window nobody sees.
TEST_F(Mirvane, AnInvisiblePlatformIsNoDisplayForVisualRuns) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  // "timeout" ends a run that would wait on the window, so a regression fails instead of hanging.
  const std::string offscreen =
      "-u DISPLAY -u WAYLAND_DISPLAY -u MIRVANE_OFFSCREEN_WINDOWS QT_QPA_PLATFORM=offscreen timeout -s KILL 60";
  const std::string why = "QT_QPA_PLATFORM=offscreen ukazuje okna, která nikdo nevidí";
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } runs[] = {{{"--visual", "send", "order.xml"}, why},
              {{"--visual", "receive"}, why},
              {{"props", "edit"}, "VelloncourtBank: Okna nelze zobrazit"},
              {{"props", "edit"}, why},
              {{"props", "edit"}, "\nmirvane: the properties dialog could not be shown\n"}};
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

// A receive or send ended by Ctrl+C, kill or a closed terminal while it writes a large document or
// payment file leaves no partly written file behind: not the hidden file it is written under first
// (which would lie in the folder, as large as what was written, until the next write there), not
// the file of the document's name, which keeps what it held. The run ends by the signal, as before.
TEST_F(Mirvane, ARunEndedByASignalLeavesNoPartOfWhatItWrote) {
  SetFolders();
  {
    std::ofstream big(FDir / "import" / "BIG.TXT", std::ios::binary);
    const std::string line = MirvaneStatementLine("1") + "\r\n";
    for (int i = 0; i < 400000; ++i) big << line;
  }
  {
    const std::string order = kMirvaneOrder;
    const size_t rows = order.find("<Row>"), end = order.find("</Rows>");
    std::ofstream big(FDir / "order.xml", std::ios::binary);
    big << order.substr(0, rows);
    for (int i = 0; i < 200000; ++i) big << order.substr(rows, end - rows);
    big << order.substr(end);
  }
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct SignalCase {
    std::vector<const char*> Arguments;
    fs::path Folder;     // where the file is written
    std::string Hidden;  // how the name it is written under first begins
  };
  const std::vector<SignalCase> cases = {
      {{"--out", "big.xml", "receive", "import/BIG.TXT"}, FDir, ".big.xml."},
      {{"send", "order.xml"}, FDir / "export", ".payment-"},
  };
  const auto hidden = [](const fs::path& AFolder, const std::string& AStart, bool AWritten) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) {
      const std::string name = entry.path().filename().string();
      std::error_code error;
      if (name.rfind(AStart, 0) == 0 && (!AWritten || fs::file_size(entry.path(), error) > 0)) names.push_back(name);
    }
    return names;
  };
  for (const SignalCase& c : cases) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.Arguments.front()) + ", " + strsignal(signal));
      std::ofstream(FDir / "big.xml") << "an older document";
      std::vector<const char*> argv = {kMirvaneName, "--props", "test.props"};
      argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
      argv.push_back(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (const int each : {SIGINT, SIGTERM, SIGHUP}) ::signal(each, SIG_DFL);
        if (::chdir(FDir.c_str()) != 0) ::_exit(125);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execv(kMirvaneName, const_cast<char* const*>(argv.data()));
        ::_exit(126);
      }
      // The signal comes once the file is being written.
      bool writing = false;
      for (int i = 0; i < 6000 && !writing; ++i) {
        writing = !hidden(c.Folder, c.Hidden, true).empty();
        if (!writing) ::usleep(10000);
      }
      ::kill(child, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(writing) << "the file was not seen being written";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      const std::vector<std::string> left = hidden(c.Folder, c.Hidden, false);
      EXPECT_TRUE(left.empty()) << left.front();
      EXPECT_TRUE(fs::is_empty(FDir / "export"));
      EXPECT_EQ(MirvaneReadFile(FDir / "big.xml"), "an older document");
      EXPECT_TRUE(fs::exists(FDir / "import" / "BIG.TXT"));
      EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
    }
  }
}

#if defined(MIRVANE_BUILD_DIR) && defined(MIRVANE_CMAKE)
// A run that leaves every property as it found it does not write the properties file again (no
// new file in its place, nothing flushed); one that changes a property does.
// An option given an empty value (a script's variable left unset) is wrong usage, not the option
// left out: the default document would replace a file of the statement's name, and the properties
// file $MIRVANE_PROPS names would be changed instead of the one meant.
TEST_F(Mirvane, AnOptionGivenAnEmptyValueIsRefused) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  std::ofstream(FDir / "VYPIS.xml") << "an older document";
  std::ofstream(FDir / "other.props") << "";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "", "receive", "import/VYPIS.TXT"},
        std::vector<std::string>{"--out", "", "receive", "import/VYPIS.TXT"},
        std::vector<std::string>{"-p", "", "props", "set", "FileNaming=0009"},
        std::vector<std::string>{"-m", "", "info"}}) {
    const RunResult run = Mv(arguments, false, "MIRVANE_PROPS=other.props");
    EXPECT_EQ(run.Code, 2) << arguments[0] << "\n" << run.Err;
    EXPECT_NE(run.Err.find("needs a value, not an empty text"), std::string::npos) << run.Err;
  }
  EXPECT_EQ(MirvaneReadFile(FDir / "VYPIS.xml"), "an older document");
  EXPECT_EQ(MirvaneReadFile(FDir / "other.props"), "");
}

TEST_F(Mirvane, ARunThatChangesNoPropertyLeavesThePropertiesFileAsItIs) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  std::ofstream(FDir / "import" / "JINY.TXT", std::ios::binary) << MirvaneStatementLine("2") << "\r\n";
  const fs::path props = FDir / "test.props";
  const auto inode = [&] {
    struct stat st{};
    EXPECT_EQ(::stat(props.c_str(), &st), 0);
    return st.st_ino;
  };
  ASSERT_EQ(Mv({"receive", "import/VYPIS.TXT"}).Code, 0);
  const auto first = inode();
  const std::string stored = MirvaneReadFile(props);
  const RunResult again = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(again.Code, 0) << again.Err;
  EXPECT_EQ(inode(), first) << "the file was written again";
  EXPECT_EQ(MirvaneReadFile(props), stored);

  const RunResult other = Mv({"receive", "import/JINY.TXT"});
  ASSERT_EQ(other.Code, 0) << other.Err;
  EXPECT_NE(inode(), first);
  EXPECT_EQ(Shown("StatementFileName"), (FDir / "import" / "JINY.TXT").string());
}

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
  // The configuration that switches the driver's log on is named where it lies, beside the module in
  // lib, not by the way from bin.
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string receive = "cd " + Quote(FDir.string()) + " && env -u MIRVANE_DRIVER_MODULE " +
                              Quote((prefix / "bin" / "mirvane").string()) + " --props test.props receive " +
                              "import/VYPIS.TXT >" + Quote((FDir / "receive.txt").string()) + " 2>&1";
  EXPECT_EQ(std::system(receive.c_str()), 0) << MirvaneReadFile(FDir / "receive.txt");
  EXPECT_NE(
      MirvaneReadFile(FDir / "receive.txt")
          .find("it can be switched on in " + (fs::canonical(prefix) / "lib" / "QORVA.CFG").string() + ", "),
      std::string::npos)
      << MirvaneReadFile(FDir / "receive.txt");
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
  EXPECT_NE(show.Out.find("(encodings by number: 0 WINDOWS_1250 (code page 1250, the default), 1 UTF_8, "),
            std::string::npos)
      << show.Out;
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
    // Files may grow to 256 KiB only: the document fails midway (EFBIG, not the signal that would
    // end mirvane there), the properties still fit.
    const std::string command = "cd " + Quote(FDir.string()) + " && ulimit -f 256 && timeout 120 " +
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

// A file-size limit (ulimit -f) reached while the payment file or the properties file is written is
// reported, with the file left as it was and no part of the new one anywhere, instead of ending
// mirvane midway with a temporary file left behind.
TEST_F(Mirvane, AFileSizeLimitReachedMidwayIsReportedAndLeavesNoPartOfTheFile) {
  SetFolders();
  std::string rows;
  for (int i = 0; i < 3000; ++i)
    rows += "<Row><Amount>" + std::to_string(i + 1) +
            ".50</Amount><TargetBankAccount>2400123456/2010"
            "</TargetBankAccount><SentDate>20261215</SentDate></Row>";
  std::ofstream(FDir / "order.xml", std::ios::binary)
      << "<O><BankAccount><BankAccount>19-2000145399/5940</BankAccount></BankAccount><Rows>" << rows
      << "</Rows></O>";
  const auto limited = [&](const std::string& AArguments) {
    const std::string command = "cd " + Quote(FDir.string()) + " && ulimit -f 64 && timeout 120 " +
                                Quote(kMirvaneName) + " --props test.props " + AArguments +
                                " >out.txt 2>err.txt";
    const int status = std::system(("bash -c " + Quote(command)).c_str());
    return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, MirvaneReadFile(FDir / "out.txt"),
                     MirvaneReadFile(FDir / "err.txt")};
  };

  const RunResult send = limited("send order.xml");
  EXPECT_EQ(send.Code, 1) << send.Err;
  EXPECT_NE(send.Err.find("nelze vytvo\xC5\x99it."), std::string::npos) << send.Err;
  EXPECT_NE(send.Err.find("no payment file was written"), std::string::npos) << send.Err;
  EXPECT_TRUE(fs::is_empty(FDir / "export"));

  const std::string props = MirvaneReadFile(FDir / "test.props");
  const RunResult set = limited("props set RunBeforeImport=" + std::string(100'000, 'x'));
  EXPECT_EQ(set.Code, 4) << set.Err.substr(0, 300);
  EXPECT_NE(set.Err.find("cannot write"), std::string::npos) << set.Err.substr(0, 300);
  EXPECT_TRUE(MirvaneReadFile(FDir / "test.props") == props) << "the properties as they were";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"err.txt", "export", "import", "order.xml", "out.txt", "test.props"}));
}

TEST_F(Mirvane, ReceiveChecksItsOutputBeforeTheDriverRuns) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string before = MirvaneReadFile(FDir / "test.props");
  fs::create_directory(FDir / "taken.xml");
  const struct {
    std::string Out;
    std::string Reason;
  } cases[] = {
      {(FDir / "missing" / "out.xml").string(), "the folder " + (FDir / "missing").string() + " does not exist"},
      {(FDir / "taken.xml").string(), "it is a folder"},
      // A name the file system refuses, and one it takes but not with the temporary file's suffix.
      {(FDir / (std::string(296, 'a') + ".xml")).string(), "its name is too long for the folder's file system (300 bytes"},
      {(FDir / (std::string(236, 'a') + ".xml")).string(), "its name is too long for the folder's file system (240 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Out.size());
    const RunResult run = Mv({"receive", "--out", c.Out, "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 4) << run.Err;
    EXPECT_EQ(run.Err.rfind("mirvane: cannot write the statement document " + c.Out + ": " + c.Reason, 0), 0u)
        << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before) << "the driver did not run";
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "export", "import", "out.txt", "taken.xml", "test.props"}))
      << "no probe is left behind";
  // A name that fits with the temporary file's suffix is written.
  const std::string longest = (FDir / (std::string(225, 'b') + ".xml")).string();
  const RunResult fits = Mv({"receive", "--out", longest, "import/VYPIS.TXT"});
  EXPECT_EQ(fits.Code, 0) << fits.Err;
  EXPECT_TRUE(fs::exists(longest));
}

// The folder of the payment file is checked before the driver runs: a run that could not write it
// changes nothing and runs nothing, and says which setting to set.
TEST_F(Mirvane, SendChecksExportPathBeforeTheDriverRuns) {
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "a-file", std::ios::binary) << "x";
  ASSERT_EQ(Mv({"props", "set", "RunAfterExport=touch " + (FDir / "ran").string()}).Code, 0);
  const std::string unset = "mirvane: no folder for the payment file is set: the property ExportPath is empty "
                            "(mirvane props set ExportPath=FOLDER)\n";
  const std::string cannot = "mirvane: cannot write the payment file into the folder of ExportPath: the folder ";
  const struct {
    const char* Setting;  // nullptr: never set
    std::string Err;
  } cases[] = {
      {nullptr, unset},
      {"ExportPath=", unset},
      {"ExportPath=  ", unset},
      {"ExportPath=missing", cannot + "missing does not exist\n"},
      {"ExportPath=a-file", "mirvane: cannot write the payment file into the folder of ExportPath: a-file is no folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting != nullptr ? c.Setting : "never set");
    if (c.Setting != nullptr) {
      ASSERT_EQ(Mv({"props", "set", c.Setting}).Code, 0);
    }
    const std::string before = MirvaneReadFile(FDir / "test.props");
    for (const bool visual : {false, true}) {
      const RunResult run = visual ? Mv({"--visual", "send", "order.xml"}, true, "-u DISPLAY -u WAYLAND_DISPLAY")
                                   : Mv({"send", "order.xml"});
      EXPECT_EQ(run.Code, 4) << run.Err;
      EXPECT_EQ(run.Err, c.Err);
      EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);
    }
    EXPECT_FALSE(fs::exists(FDir / "ran"));
  }
}

// A file that is a library but not the driver: the message names the file that was loaded.
TEST_F(Mirvane, AModuleWithoutTheExportsIsNamed) {
  Dl_info info{};
  double (*const cosine)(double) = &::cos;
  if (dladdr(reinterpret_cast<void*>(cosine), &info) == 0 || info.dli_fname == nullptr)
    GTEST_SKIP() << "the mathematics library is not found";
  const std::string library = info.dli_fname;
  const RunResult run = Mv({"--module", library, "info"});
  EXPECT_EQ(run.Code, 3);
  EXPECT_EQ(run.Err, "mirvane: the driver module " + library + " lacks the export GetDriverName\n");
  // A module that cannot be loaded is named once, before the loader's reason.
  const std::string missing = (FDir / "missing.so").string();
  const RunResult absent = Mv({"--module", missing, "info"});
  EXPECT_EQ(absent.Code, 3);
  EXPECT_EQ(absent.Err, "mirvane: cannot load the driver module " + missing +
                            ": cannot open shared object file: No such file or directory\n");
}

// The program run after an export gets its words as a shell would quote them; the payment file's
// name fills single arguments.
TEST_F(Mirvane, TheProgramAfterAnExportIsSplitAsAShellQuotesIt) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const std::string args = (FDir / "args out.txt").string();
  ASSERT_EQ(Mv({"props", "set",
                "RunAfterExport=sh -c 'printf \"%s\\n\" \"$@\" > \"$0\"' " + Quote(args) +
                    " %3 \"a  b\" it\\'s 'x \"y\"'"})
                .Code,
            0);
  const RunResult send = Mv({"send", "order.xml"});
  ASSERT_EQ(send.Code, 0) << send.Err;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(FDir / "export")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(MirvaneReadFile(args), files[0].filename().string() + "\na  b\nit's\nx \"y\"\n") << send.Err;
}

// An output that exists and is no regular file is refused before the driver runs: the document
// would replace a FIFO or a symbolic link by a regular file. The FIFO, the links and what they
// point to stay as they were.
TEST_F(Mirvane, ReceiveRefusesAnOutputThatIsNoRegularFile) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  ASSERT_EQ(mkfifo((FDir / "fifo.xml").c_str(), 0600), 0);
  std::ofstream(FDir / "target.xml") << "the target";
  fs::create_symlink(FDir / "target.xml", FDir / "link.xml");
  fs::create_symlink(FDir / "nowhere.xml", FDir / "dangling.xml");
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct Case {
    const char* Out;
    const char* Kind;
  };
  const Case cases[] = {{"fifo.xml", "a FIFO"}, {"link.xml", "a symbolic link"}, {"dangling.xml", "a symbolic link"}};
  for (const Case& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.Out) + (utf8 ? " --utf8" : ""));
      std::vector<std::string> arguments = {"receive", "--out", c.Out, "import/VYPIS.TXT"};
      if (utf8) arguments.insert(arguments.begin() + 1, "--utf8");
      const RunResult run = Mv(arguments);
      EXPECT_EQ(run.Code, 4) << run.Err;
      EXPECT_NE(run.Err.find(std::string("cannot write the statement document ") + c.Out + ": it is " + c.Kind +
                             ", not a regular file"),
                std::string::npos)
          << run.Err;
    }
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(FDir / "fifo.xml")));
  EXPECT_TRUE(fs::is_symlink(FDir / "link.xml"));
  EXPECT_TRUE(fs::is_symlink(FDir / "dangling.xml"));
  EXPECT_EQ(MirvaneReadFile(FDir / "target.xml"), "the target");
  EXPECT_FALSE(fs::exists(FDir / "nowhere.xml"));
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props) << "the driver did not run";
}

// A properties file reached through a symbolic link (one kept for several users, say) is changed
// where the link leads, by props set and by a job that saves what the driver keeps: the link stays
// a link, and what is set through it is what the file behind it holds.
TEST_F(Mirvane, APropertiesFileBehindALinkIsChangedWhereTheLinkLeads) {
  SetFolders();
  fs::create_directory(FDir / "shared");
  fs::copy_file(FDir / "test.props", FDir / "shared" / "bank.props");
  fs::create_symlink("shared/bank.props", FDir / "relative.props");
  fs::create_symlink(FDir / "relative.props", FDir / "chained.props");
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const char* const links[] = {"relative.props", "chained.props"};
  for (const char* link : links) {
    SCOPED_TRACE(link);
    const RunResult set =
        Mv({"--props", link, "props", "set", std::string("FileNaming=") + link[0] + "01"}, false);
    EXPECT_EQ(set.Code, 0) << set.Err;
    const RunResult send = Mv({"--props", link, "send", "order.xml"}, false);
    EXPECT_EQ(send.Code, 0) << send.Err;
    EXPECT_TRUE(fs::is_symlink(FDir / link));
    const RunResult shown = Mv({"--props", "shared/bank.props", "props", "show", "--all"}, false);
    EXPECT_NE(shown.Out.find(std::string("FileNaming (dtString) = ") + link[0] + "01"), std::string::npos)
        << shown.Out;
    EXPECT_NE(shown.Out.find(std::string("/export/") + link[0] + "01"), std::string::npos)
        << "the run's message is kept behind the link\n"
        << shown.Out;
  }
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FDir / "shared" / "bank.props")));
}

// An output that is the statement file being read, or the properties file, is refused before the
// driver runs, however it is named (the same path, a hard link, a link to its folder): the document
// would take its place, and the bank's statement or the settings would be lost.
TEST_F(Mirvane, ReceiveRefusesAnOutputThatIsItsStatementOrThePropertiesFile) {
  SetFolders();
  const std::string statement = MirvaneStatementLine("1") + "\r\n";
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << statement;
  fs::create_hard_link(FDir / "import" / "VYPIS.TXT", FDir / "hardlink.txt");
  fs::create_directory_symlink(FDir / "import", FDir / "alias");
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct Case {
    const char* Out;
    const char* It;
  };
  const Case cases[] = {{"import/VYPIS.TXT", "the statement file read"},
                        {"./import/../import/VYPIS.TXT", "the statement file read"},
                        {"hardlink.txt", "the statement file read"},
                        {"alias/VYPIS.TXT", "the statement file read"},
                        {"test.props", "the properties file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const RunResult run = Mv({"receive", "--out", c.Out, "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 4) << run.Err;
    EXPECT_NE(run.Err.find(std::string("cannot write the statement document ") + c.Out + ": it is " + c.It),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "import" / "VYPIS.TXT"), statement);
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props) << "the driver did not run";
  }
}

// The program run before an import (RunBeforeImport) runs before the statement file is looked for,
// so it may fetch the statement named; one that is still missing after it is told by the driver.
TEST_F(Mirvane, TheProgramBeforeAnImportMayFetchTheStatementNamed) {
  SetFolders();
  std::ofstream(FDir / "fetched.txt", std::ios::binary) << MirvaneStatementLine("1") + "\r\n";
  ASSERT_EQ(Mv({"props", "set", "RunBeforeImport=cp " + Quote((FDir / "fetched.txt").string()) + " %2VYPIS.TXT"}).Code,
            0);
  const RunResult fetched = Mv({"receive", "import/VYPIS.TXT"});
  EXPECT_EQ(fetched.Code, 0) << fetched.Err;
  EXPECT_NE(fetched.Out.find("Imported 1 payment from " + (FDir / "import" / "VYPIS.TXT").string()), std::string::npos)
      << fetched.Out;
  EXPECT_TRUE(fs::exists(FDir / "VYPIS.xml"));
  const RunResult missing = Mv({"receive", "import/NONE.TXT"});
  EXPECT_EQ(missing.Code, 1) << missing.Err;
  EXPECT_NE(missing.Err.find("VelloncourtBank: Soubor " + (FDir / "import" / "NONE.TXT").string() + " neexistuje."),
            std::string::npos)
      << missing.Err;
  EXPECT_FALSE(fs::exists(FDir / "NONE.xml"));
  // Without such a program a missing statement is told before the driver runs, as before.
  ASSERT_EQ(Mv({"props", "unset", "RunBeforeImport"}).Code, 0);
  const RunResult without = Mv({"receive", "import/NONE.TXT"});
  EXPECT_EQ(without.Code, 4) << without.Err;
  EXPECT_NE(without.Err.find("cannot read the statement file import/NONE.TXT"), std::string::npos) << without.Err;
}

// A file its user may not write (made read-only to keep it) is not put aside for a new one, as no
// program writing into it could: neither the statement document nor the properties file a run or
// props set saves. Nothing is run or written (exit code 4), and the file stays as it was.
TEST_F(Mirvane, AReadOnlyDocumentOrPropertiesFileIsNotReplaced) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") + "\r\n";
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  // The superuser may write every file: the runs are made as another user.
  std::string asUser;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "the superuser writes every file";
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + Quote(FDir.string()) + " && chmod 755 " + Quote(FDir.string())).c_str()), 0);
  }
  std::ofstream(FDir / "kept.xml", std::ios::binary) << "kept";
  fs::permissions(FDir / "kept.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const RunResult receive = Mv({"receive", "--out", "kept.xml", "import/VYPIS.TXT"}, true, asUser);
  EXPECT_EQ(receive.Code, 4) << receive.Err;
  EXPECT_NE(receive.Err.find("cannot write the statement document kept.xml: it is read-only"), std::string::npos)
      << receive.Err;
  EXPECT_EQ(MirvaneReadFile(FDir / "kept.xml"), "kept");
  EXPECT_TRUE(fs::exists(FDir / "import" / "VYPIS.TXT"));

  const std::string props = MirvaneReadFile(FDir / "test.props");
  fs::permissions(FDir / "test.props", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<std::vector<std::string>> runs = {
      {"send", "order.xml"}, {"receive", "import/VYPIS.TXT"}, {"props", "set", "FileNaming=0002"},
      {"props", "unset", "ImportPath"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const RunResult run = Mv(args, true, asUser);
    EXPECT_EQ(run.Code, 4) << run.Err;
    EXPECT_NE(run.Err.find("test.props: it is read-only"), std::string::npos) << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
  }
}

// A name or value whose bytes are not UTF-8 (a file named in code page 1250, say) would reach the
// driver changed: an existing file would be "missing", a setting would name another folder. It is
// refused at once, the byte named, and nothing is changed.
TEST_F(Mirvane, ANameOrValueThatIsNotUtf8IsRefusedNamingTheByte) {
  SetFolders();
  std::ofstream(FDir / "ord\xE1.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "V\xDDPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  fs::create_directory(FDir / "exp\xE1");
  const std::string props = MirvaneReadFile(FDir / "test.props");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Byte;  // as the message names it, and where
  };
  const Case cases[] = {
      {{"send", "ord\xE1.xml"}, "0xE1 at 4"},
      {{"receive", "import/V\xDDPIS.TXT"}, "0xDD at 9"},
      {{"receive", "--out", "v\xFD.xml", "import/VYPIS.TXT"}, "0xFD at 2"},
      {{"props", "set", "ExportPath=" + (FDir / "exp\xE1").string()}, "0xE1 at"},
      {{"--file-naming", std::string(1, '\xC1') + "B", "send", "order.xml"}, "0xC1 at 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    const RunResult run = Mv(c.Arguments);
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_NE(run.Err.find(std::string("is not UTF-8 text (the byte ") + c.Byte), std::string::npos)
        << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
  }
  EXPECT_TRUE(fs::is_empty(FDir / "export"));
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
  // The first line is the statement's header, no skipped line.
  EXPECT_NE(run.Out.find("Skipped 7 non-blank lines:\n  line 4: type \"9\" is not a transaction (1 to 6)\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("line 1:"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("  ... and 2 more (the driver's log names every one)\n"), std::string::npos) << run.Out;
  const size_t at = run.Out.find("Driver's log: " + (FDir / "logs").string() + "/");
  ASSERT_NE(at, std::string::npos) << run.Out;
  const std::string logFile = run.Out.substr(at + 14, run.Out.find('\n', at) - at - 14);
  const std::string log = MirvaneReadFile(logFile);
  EXPECT_NE(log.find("line 10 skipped: type \"9\""), std::string::npos) << log;
  EXPECT_NE(log.find("line 11 has 1 character that XML cannot carry; it was replaced by a blank"), std::string::npos) << log;

  // A log whose folder does not exist, is no folder or takes no file writes nothing, and no file is
  // named as if it held the lines, nor is the run said to have had nothing to log; nor is a file
  // named after a run that had nothing to log.
  const std::string configuration = (fs::canonical(FDir) / "module" / "QORVA.CFG").string();
  const struct {
    std::string Folder;
    std::string Said;
  } unwritten[] = {
      {(FDir / "gone").string(), "not written, its folder " + (FDir / "gone").string() + " does not exist"},
      {(FDir / "elsewhere" / "VYPIS.TXT").string(),
       "not written: " + (FDir / "elsewhere" / "VYPIS.TXT").string() + " is no folder"},
      // Not even the superuser makes a file there.
      {"/proc", "not written: no file can be made in /proc ("},
  };
  for (const auto& u : unwritten) {
    SCOPED_TRACE(u.Folder);
    std::ofstream(FDir / "module" / "QORVA.CFG")
        << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << u.Folder
        << "\n[Log.VelloncourtBank]\nEnabled=1\nLevel=3\nTarget=file\n";
    const RunResult gone = Mv(
        {"--module", (FDir / "module" / "libVelloncourtBank.so").string(), "receive", "elsewhere/VYPIS.TXT"});
    ASSERT_EQ(gone.Code, 0) << gone.Err;
    const size_t said = gone.Out.find("Driver's log: " + u.Said);
    EXPECT_NE(said, std::string::npos) << gone.Out;
    EXPECT_NE(gone.Out.find("(LogsDirectory in " + configuration + ")\n", said), std::string::npos)
        << gone.Out;
  }
  std::ofstream(FDir / "module" / "QORVA.CFG")
      << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << (FDir / "logs").string()
      << "\n[Log.VelloncourtBank]\nEnabled=1\nLevel=3\nTarget=file\n";
  std::ofstream(FDir / "elsewhere" / "CLEAN.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const RunResult clean = Mv(
      {"--module", (FDir / "module" / "libVelloncourtBank.so").string(), "receive", "elsewhere/CLEAN.TXT"});
  ASSERT_EQ(clean.Code, 0) << clean.Err;
  const size_t named = clean.Out.find("Driver's log: nothing written to " + (FDir / "logs").string() + "/");
  EXPECT_NE(named, std::string::npos) << clean.Out;
  EXPECT_NE(clean.Out.find(" in this run\n", named), std::string::npos) << clean.Out;

  // The document is well-formed XML whatever the statement held.
  EXPECT_EQ(std::system(("xmllint --noout " + Quote((FDir / "VYPIS.xml").string())).c_str()), 0);

  // Without a configuration the log is off, and mirvane says where it can be switched on: the
  // configuration beside the module, its folder written plainly, as the system finds it (".." after
  // a link leads out of the link's target).
  fs::create_directory(FDir / "other");
  fs::create_directory(FDir / "other" / "bin");
  fs::create_directory_symlink(FDir / "other" / "bin", FDir / "alias");
  fs::copy_file(DriverModule(), FDir / "other" / "libVelloncourtBank.so");
  for (const fs::path& module : {FDir / "other" / "bin" / ".." / "." / "libVelloncourtBank.so",
                                 FDir / "alias" / ".." / "libVelloncourtBank.so"}) {
    SCOPED_TRACE(module.string());
    const RunResult plain = Mv({"--module", module.string(), "receive", "elsewhere/VYPIS.TXT"});
    ASSERT_EQ(plain.Code, 0) << plain.Err;
    EXPECT_NE(plain.Out.find(
                  "  ... and 2 more\nDriver's log: off, nothing written; it can be switched on in " +
                  (fs::canonical(FDir) / "other" / "QORVA.CFG").string() +
                  ", beside the driver module (sections [Client], [Server] and [Log.VelloncourtBank] with "
                  "Enabled=1 and Level=3; LogsDirectory=FOLDER in a section [Logs] names its folder, the "
                  "temporary folder without it)\n"),
              std::string::npos)
        << plain.Out;
  }
}

// The line of a run without the driver's log says what switches it on, and a configuration written
// as it says writes the log: the log's section with Enabled=1 and a level that keeps the skipped lines,
// and LogsDirectory in [Logs] for its folder (the temporary folder without it). Enabled=1 alone writes
// nothing, and the line says again what is missing.
TEST_F(Mirvane, TheDriversLogSwitchedOnAsTheReceiveSaysIsWritten) {
  fs::create_directory(FDir / "module");
  fs::copy_file(DriverModule(), FDir / "module" / "libVelloncourtBank.so");
  const std::string module = (FDir / "module" / "libVelloncourtBank.so").string();
  const std::string configuration = (fs::canonical(FDir) / "module" / "QORVA.CFG").string();
  const std::string logs = (FDir / "logs").string();
  const std::string temporary = (FDir / "tmp").string();
  fs::create_directory(logs);
  fs::create_directory(temporary);
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary)
      << MirvaneStatementLine("1") << "\r\n" << MirvaneStatementLine("9") << "\r\n";
  const std::string off =
      "Driver's log: off, nothing written; it can be switched on in " + configuration +
      ", beside the driver module (sections [Client], [Server] and [Log.VelloncourtBank] with Enabled=1 and "
      "Level=3; LogsDirectory=FOLDER in a section [Logs] names its folder, the temporary folder without it)\n";
  const std::string section = "[Client]\n[Server]\n[Log.VelloncourtBank]\nEnabled=1\n";
  const struct {
    const char* Title;
    std::string Configuration;  // empty: none
    std::string Said;           // the log's line, or its start when a log is written
    bool Written;
  } cases[] = {
      {"no configuration", "", off, false},
      {"Enabled=1 alone", section, off, false},
      {"as the line says", section + "Level=3\n[Logs]\nLogsDirectory=" + logs + "\n", "Driver's log: " + logs + "/",
       true},
      {"without a folder", section + "Level=3\n", "Driver's log: " + temporary + "/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    fs::remove(FDir / "module" / "QORVA.CFG");
    if (!c.Configuration.empty()) std::ofstream(FDir / "module" / "QORVA.CFG") << c.Configuration;
    const RunResult run = Mv({"--module", module, "receive", "import/VYPIS.TXT"}, true, "TMPDIR=" + temporary);
    ASSERT_EQ(run.Code, 0) << run.Err;
    const size_t at = run.Out.find(c.Said);
    ASSERT_NE(at, std::string::npos) << run.Out;
    if (!c.Written) continue;
    const std::string logFile = run.Out.substr(at + 14, run.Out.find('\n', at) - at - 14);
    EXPECT_NE(MirvaneReadFile(logFile).find("line 2 skipped: type \"9\""), std::string::npos) << logFile;
  }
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
      // An order of no bytes is refused as empty, not with the parser's reason.
      {"",
       "VelloncourtBank: Platební příkaz je prázdný: nemá ani jeden bajt.\nmirvane: no payment file was "
       "written\n"},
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
    EXPECT_NE(run.Err.find(std::string("nelze přečíst.\nChyba XML parseru: neodpovídající koncová značka ") + b.Where +
                           "\nmirvane: no payment file was written\n"),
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
      << "\"hlavicka\"\r\n" << MirvaneStatementLine("7") << "\r\n\"lone\"\r\n";
  // The driver's reason first, then the account, each skipped line once; the header is none of them.
  const RunResult skipped = Mv({"receive", "import/VYPIS.TXT"});
  ASSERT_EQ(skipped.Code, 0) << skipped.Err;
  const std::string statement = (FDir / "import" / "VYPIS.TXT").string();
  EXPECT_EQ(skipped.Out.rfind("VelloncourtBank: Soubor " + statement +
                                  " neobsahuje žádnou platbu: všech 2 řádků výpisu bylo vynecháno.\n"
                                  "Imported 0 payments from " + statement + ".\nSkipped 2 non-blank lines:\n"
                                  "  line 2: type \"7\" is not a transaction (1 to 6)\n"
                                  "  line 3: 1 field instead of 35\nDriver's log: ",
                              0),
            0u)
      << skipped.Out;
  for (const char* once : {"line 2", "line 3"}) {
    EXPECT_EQ(skipped.Out.find(once, skipped.Out.find(once) + 1), std::string::npos) << once << "\n" << skipped.Out;
  }
  EXPECT_EQ(skipped.Err, "");
  // A file of one line that is no statement line: the driver says so in the singular.
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc) << "\"hlavicka\"\r\n";
  const RunResult one = Mv({"receive", "import/VYPIS.TXT"});
  EXPECT_EQ(one.Code, 1);
  EXPECT_EQ(one.Err, "VelloncourtBank: Soubor " + statement +
                         " není soubor výpisu: jeho jediný neprázdný řádek nemá 35 polí.\n"
                         "mirvane: no statement document was made\n");
}

// A statement the driver cannot read fails the receive, and a document of the same name written
// before stays byte for byte, in either form: a UTF-16 file read as code page 1250 (once imported
// as a statement whose every line was skipped), a line longer than a line may be, a file larger
// than the driver reads (refused by its size, not read).
TEST_F(Mirvane, AFailedReceiveLeavesAnExistingDocumentAsItWas) {
  SetFolders();
  std::string utf16 = "\xFF\xFE";
  for (const char c : MirvaneStatementLine("1", "Uhrada") + "\r\n") utf16 += std::string{c, '\0'};
  struct Case {
    const char* Title;
    std::string Content;  // empty: a sparse file one byte larger than the driver reads
    const char* Reason;
  };
  const Case cases[] = {
      {"UTF-16", utf16, "Soubor je v kódování UTF-16"},
      {"a line too long", MirvaneStatementLine("1") + "\r\n" + std::string(3 << 20, 'x'), "Řádek 2 výpisu je delší než 1048576 znaků"},
      {"too large", "", "Soubor má 2147483648 bajtů"},
  };
  const std::string older("an older document\0\xFF", 19);
  for (const Case& c : cases) {
    {
      std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc) << c.Content;
    }
    if (c.Content.empty()) fs::resize_file(FDir / "import" / "VYPIS.TXT", uintmax_t{0x80000000});
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.Title) + (utf8 ? " --utf8" : ""));
      std::ofstream(FDir / "VYPIS.xml", std::ios::binary | std::ios::trunc) << older;
      const RunResult run = utf8 ? Mv({"receive", "--utf8", "import/VYPIS.TXT"}) : Mv({"receive", "import/VYPIS.TXT"});
      EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
      EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
      EXPECT_EQ(MirvaneReadFile(FDir / "VYPIS.xml"), older);
    }
  }
}

// A quote inside a quoted field is a character of it: the description of 24" keeps its payment.
TEST_F(Mirvane, AQuoteInsideADescriptionKeepsItsPayment) {
  SetFolders();
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary)
      << MirvaneStatementLine("1", "Monitor 24\" LCD") << "\r\n" << MirvaneStatementLine("2") << "\r\n";
  const RunResult run = Mv({"receive", "--utf8", "import/VYPIS.TXT"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("Imported 2 payments"), std::string::npos) << run.Out;
  const std::string document = MirvaneReadFile(FDir / "VYPIS.xml");
  EXPECT_NE(document.find("<Description>Monitor 24\" LCD</Description>"), std::string::npos) << document;
}

// One unreadable amount refuses the statement with the line, the field and the value, in Czech,
// whichever way the file is read.
TEST_F(Mirvane, AnUnreadableAmountNamesItsLineAndField) {
  SetFolders();
  // ASCII, which both encodings read.
  std::string bad = MirvaneStatementLine("1", "Uhrada");
  bad.replace(bad.find("\"+0012345\""), 10, "\"1523X0\"");
  for (const char* encoding : {"", "1"}) {  // code page 1250 read in pieces; UTF-8 read whole
    SCOPED_TRACE(encoding);
    if (*encoding != '\0') {
      ASSERT_EQ(Mv({"props", "set", "SupportEncoding=A", "ImportEncoding=1"}).Code, 0);
    }
    std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc)
        << MirvaneStatementLine("1", "Uhrada") << "\r\n"
        << bad << "\r\n";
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
      // The payment file's name starts with it: no path, blank, option or shell character.
      {"FileNaming=-ab", 2},    {"FileNaming=a/b", 2},     {"FileNaming=a b", 2},
      {"FileNaming=_a", 2},     {"FileNaming=a;b", 2},     {"FileNaming=a-_1", 0},
      {"FileNaming= 01 ", 0},   {"FileNaming=", 0},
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

// The texts the driver reads by their form: SEPACheckEncoding counts by its presence alone, so only
// A sets it (a value that reads as "off" would switch it on); a program's command line with a quote
// left open would start nothing at every run. What is refused says what the setting takes and
// leaves the file as it was.
TEST_F(Mirvane, PropsSetRefusesTextsTheDriverCannotUse) {
  const struct {
    const char* Assignment;
    int Code;
    const char* Why;  // in the message of a refusal
  } cases[] = {
      {"SEPACheckEncoding=zzz", 2, "counts by its presence alone"},
      {"SEPACheckEncoding=", 2,
       "SEPACheckEncoding=A sets it, mirvane props unset SEPACheckEncoding removes it"},
      {"SEPACheckEncoding=N", 2, "counts by its presence alone"},
      {"SEPACheckEncoding=A", 0, ""},
      {"RunAfterExport=sh -c 'echo open", 2,
       "the property RunAfterExport leaves a quote open: sh -c 'echo open"},
      {"runbeforeimport=cp \"a b", 2, "leaves a quote open"},
      {"RunAfterExport=sh -c 'echo \"%1\"' ok", 0, ""},
      {"RunAfterExport=x\\", 0, ""},
      {"RunBeforeImport=", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Assignment);
    const std::string before = MirvaneReadFile(FDir / "test.props");
    const RunResult run = Mv({"props", "set", c.Assignment});
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    if (c.Code == 0) continue;
    EXPECT_NE(run.Err.find(c.Why), std::string::npos) << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);
  }
}

// Moving the statement file needs the folder to move it to, as the driver's properties dialog
// demands: the pair is refused whichever of the two is set last.
TEST_F(Mirvane, PropsSetRefusesAMoveWithoutAFolder) {
  const std::string folder = "StatementFileMoveToDirectory=" + FDir.string();
  const struct {
    std::vector<std::string> Set;
    int Code;
  } steps[] = {
      {{"StatementFileAfterProcess=1", "StatementFileMoveToDirectory="}, 2},
      {{"StatementFileAfterProcess=1"}, 2},
      {{"StatementFileAfterProcess=1", "StatementFileMoveToDirectory=   "}, 2},
      {{"StatementFileAfterProcess=1", folder}, 0},
      {{"StatementFileMoveToDirectory="}, 2},
      {{"statementfileafterprocess=2", "StatementFileMoveToDirectory="}, 0},
      {{"StatementFileMoveToDirectory=", "StatementFileAfterProcess=1"}, 2},
      {{"StatementFileAfterProcess=0"}, 0},
  };
  for (const auto& step : steps) {
    std::vector<std::string> arguments = {"props", "set"};
    arguments.insert(arguments.end(), step.Set.begin(), step.Set.end());
    SCOPED_TRACE(step.Set[0] + (step.Set.size() > 1 ? " " + step.Set[1] : std::string()));
    const std::string before = MirvaneReadFile(FDir / "test.props");
    const RunResult run = Mv(arguments);
    EXPECT_EQ(run.Code, step.Code) << run.Err;
    if (step.Code != 0) {
      EXPECT_NE(run.Err.find("StatementFileMoveToDirectory, which is empty"), std::string::npos) << run.Err;
      EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);
    }
  }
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

  // A statement in the folder it is to be moved to, however that is written, is where it is to be:
  // it stays, and the run is done.
  for (const std::string& folder : {std::string("import/"), (FDir / "." / "import").string()}) {
    ASSERT_EQ(Mv({"props", "set", "StatementFileMoveToDirectory=" + folder}).Code, 0);
    run = Mv({"receive", "import/VYPIS.TXT"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(fs::exists(statement));
    EXPECT_NE(run.Out.find("Statement file " + statement.string() + " stays: it is in " + folder +
                           " (StatementFileMoveToDirectory) already.\n"),
              std::string::npos)
        << run.Out << run.Err;
  }

  // props set refuses a move without a folder; a properties file that holds one all the same (another
  // program wrote it) is told at the run.
  ASSERT_EQ(Mv({"props", "set", "StatementFileMoveToDirectory="}).Code, 2);
  {
    core::InitializeParamsUnit();
    core::TQvParameters params;
    const std::string bytes = MirvaneReadFile(FDir / "test.props");
    params.LoadFromBytes(vcl::TBytes(bytes.begin(), bytes.end()));
    params.ParamByName(u"StatementFileMoveToDirectory")->SetAsString(u"");
    const vcl::TBytes changed = params.SaveToBytes();
    std::ofstream(FDir / "test.props", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
  }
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

// A statement behind a symbolic link moves as that link, and leads from the folder it moved into to
// the file it led to before, also when its link was written relative to its own folder.
TEST_F(Mirvane, AStatementBehindALinkMovesAsALinkThatStillLeadsToIt) {
  SetFolders();
  fs::create_directories(FDir / "done" / "2026" / "12");
  fs::create_directory(FDir / "bank");
  const std::string text = MirvaneStatementLine("1") + "\r\n";
  ASSERT_EQ(Mv({"props", "set", "StatementFileAfterProcess=1",
                "StatementFileMoveToDirectory=" + (FDir / "done" / "2026" / "12").string()})
                .Code,
            0);
  // The statement is named in the folder given (Given); its link stands in the folder that is
  // (In): "linked" is a link to "import/deep", whose ".." is "import", not the test's folder.
  fs::create_directory(FDir / "import" / "deep");
  fs::create_directory_symlink("import/deep", FDir / "linked");
  const struct {
    fs::path Leads;
    const char* Given;
    const char* In;
  } links[] = {
      {"../bank/VYPIS1.TXT", "import", "import"},
      {FDir / "bank" / "VYPIS2.TXT", "import", "import"},
      {"../../bank/VYPIS3.TXT", "linked", "import/deep"},
  };
  for (const auto& link : links) {
    const fs::path& leads = link.Leads;
    SCOPED_TRACE(leads.string());
    const fs::path name = leads.filename();
    std::ofstream(FDir / "bank" / name, std::ios::binary) << text;
    fs::create_symlink(leads, FDir / link.In / name);
    const RunResult run = Mv({"receive", std::string(link.Given) + "/" + name.string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const fs::path moved = FDir / "done" / "2026" / "12" / name;
    EXPECT_NE(run.Out.find("Statement file moved to " + moved.string() + ".\n"), std::string::npos)
        << run.Out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(FDir / link.In / name)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(moved)));
    EXPECT_EQ(MirvaneReadFile(moved), text);
  }

  // Onto another file system (where the system has one in memory), where no link can be renamed to.
  std::string archive = "/dev/shm/mv-archive-XXXXXX";
  struct stat here {
  }, there{};
  if (::stat(FDir.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      ::mkdtemp(archive.data()) == nullptr)
    return;
  const struct Gone {
    fs::path Folder;
    ~Gone() {
      std::error_code failed;
      fs::remove_all(Folder, failed);
    }
  } gone{archive};
  ASSERT_EQ(Mv({"props", "set", "StatementFileMoveToDirectory=" + archive}).Code, 0);
  for (const fs::path& leads : {fs::path("../bank/VYPIS4.TXT"), FDir / "bank" / "VYPIS5.TXT"}) {
    SCOPED_TRACE(leads.string());
    const fs::path name = leads.filename();
    std::ofstream(FDir / "bank" / name, std::ios::binary) << text;
    fs::create_symlink(leads, FDir / "import" / name);
    const RunResult run = Mv({"receive", "import/" + name.string()});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(FDir / "import" / name)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fs::path(archive) / name)));
    EXPECT_EQ(MirvaneReadFile(fs::path(archive) / name), text);
  }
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
  EXPECT_NE(run.Out.find("VelloncourtBank: Soubor " + statement.string() +
                         " neobsahuje žádnou platbu: jeho jediný řádek výpisu byl vynechán.\n"),
            std::string::npos)
      << run.Out;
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
  const std::string display = StartX();
  if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";

  SetFolders();
  fs::create_directory(FDir / "done");
  const fs::path statement = FDir / "import" / "VYPIS.TXT";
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
    PressOnceShown(display, "Return");  // picks the one statement of the folder
    const RunResult run = Mv({"--visual", "receive"}, true, environment);
    ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
    EXPECT_TRUE(fs::exists(FDir / "VYPIS.xml"));
    EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
    // The import's summary, as a receive of a named file prints it.
    EXPECT_NE(run.Out.find("Imported 1 payment from " + statement.string() + ".\nSkipped no line.\nDriver's log: "),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Statement document: VYPIS.xml ("), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(statement));
    if (!c.Left.empty()) {
      EXPECT_TRUE(fs::exists(c.Left));
    }
    fs::remove(FDir / "VYPIS.xml");
  }
}

// Two mirvane runs on one properties file: a setting another run changes while a run works (here
// the program the driver starts after the export, or before the import, runs props set) is kept
// when the run saves what it stored itself (its messages, the statement file it read).
TEST_F(Mirvane, ASettingChangedWhileARunWorksIsKeptBesideWhatTheRunStored) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const struct {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string Limit;           // RunProgramTimeLimit, set by the other run
    std::string StoredName;      // an entry the run stores itself
    std::string StoredValue;     // found in its value
  } cases[] = {
      {"RunAfterExport", {"send", "order.xml"}, "77", "ErrorMessage_NV", "Elektronický platební příkaz byl úspěšně vytvořen."},
      {"RunBeforeImport", {"receive", "import/VYPIS.TXT"}, "88", "StatementRowCount", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
    ASSERT_EQ(Mv({"props", "set", c.Program + "=" + SetByAnotherRun("RunProgramTimeLimit=" + c.Limit)}).Code, 0);
    const RunResult run = Mv(c.Arguments);
    ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
    EXPECT_EQ(Shown("RunProgramTimeLimit"), c.Limit) << "the other run's change was lost";
    EXPECT_NE(Shown(c.StoredName).find(c.StoredValue), std::string::npos) << "the run's own entry was not saved";
    EXPECT_EQ(Shown("ExportPath"), (FDir / "export").string());
    ASSERT_EQ(Mv({"props", "set", c.Program + "="}).Code, 0);
  }
}

// The properties dialog (under a real X server) open while another mirvane changes a setting: OK
// saves what the dialog holds, and the other run's change, which the dialog never showed, stays.
TEST_F(Mirvane, PropsEditKeepsASettingChangedWhileTheDialogWasOpen) {
  const std::string display = StartX();
  if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  SetFolders();
  fs::create_directory(FDir / "elsewhere");
  PressOnceShown(display, "Return", SetByAnotherRun("ExportPath=" + (FDir / "elsewhere").string()));
  const RunResult ok = Mv({"props", "edit"}, true,
                          "-u WAYLAND_DISPLAY DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(ok.Code, 0) << ok.Out << ok.Err;
  EXPECT_EQ(Shown("ExportPath"), (FDir / "elsewhere").string());
  EXPECT_EQ(Shown("ImportPath"), (FDir / "import").string());
}

// Storno in the dialog of props edit, of a visual send or of a visual receive (under a real X
// server, Escape pressed) ends with exit code 1 and a line saying what was saved: nothing, or what
// the driver stored (the receive's empty choice of statement file). OK in props edit saves.
TEST_F(Mirvane, StornoInEveryDialogIsExitCodeOneAndSaysWhatWasSaved) {
  const std::string display = StartX();
  if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  SetFolders();
  ASSERT_EQ(Mv({"props", "set", "StatementFileName=VYPIS.TXT", "--force"}).Code, 0);
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string environment = "-u WAYLAND_DISPLAY DISPLAY=" + display +
                                  " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0";
  const std::string props = (FDir / "test.props").string();
  const struct {
    std::vector<std::string> Arguments;
    std::string Says;
  } cases[] = {
      {{"props", "edit"},
       "mirvane: the properties dialog was left with Storno; nothing was saved, the properties in " + props +
           " stay as they were\n"},
      {{"--visual", "send", "order.xml"},
       "mirvane: no payment file was written; nothing was saved, the properties in " + props +
           " stay as they were\n"},
      {{"--visual", "receive"},
       "mirvane: no statement document was made; only what the driver keeps for itself was saved to " +
           props + ", its settings stay as they were\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    const std::string before = MirvaneReadFile(FDir / "test.props");
    PressOnceShown(display, "Escape");
    const RunResult run = Mv(c.Arguments, true, environment);
    EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
    EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
    if (c.Arguments[0] == "props") {
      EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);
    }
  }
  EXPECT_EQ(Shown("StatementFileName"), "") << "Storno in the file selection chose no statement file";
  // Without a properties file, Storno leaves none, and the line says so.
  const std::string none = (FDir / "none.props").string();
  PressOnceShown(display, "Escape");
  const RunResult withoutFile = Mv({"--props", none, "props", "edit"}, false, environment);
  EXPECT_EQ(withoutFile.Code, 1) << withoutFile.Out << withoutFile.Err;
  EXPECT_NE(withoutFile.Err.find("mirvane: the properties dialog was left with Storno; nothing was saved, there is "
                                 "still no properties file " +
                                 none + "\n"),
            std::string::npos)
      << withoutFile.Err;
  EXPECT_FALSE(fs::exists(none));
  // OK (Enter) saves the dialog's settings and says so.
  PressOnceShown(display, "Return");
  const RunResult ok = Mv({"props", "edit"}, true, environment);
  EXPECT_EQ(ok.Code, 0) << ok.Out << ok.Err;
  EXPECT_NE(ok.Out.find("Saved the properties to " + props + ": "), std::string::npos) << ok.Out;
}

// The X server going away while a dialog of a visual run or of props edit is open: the window
// system ends mirvane there (exit code 1). The run ends without a crash, says on the terminal why
// it ended so, and leaves the properties file as it was.
TEST_F(Mirvane, ADisplayLostWhileADialogIsOpenEndsTheRunSayingSo) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  const std::string props = (FDir / "test.props").string();
  const std::vector<std::string> runs[] = {{"props", "edit"}, {"--visual", "send", "order.xml"}, {"--visual", "receive"}};
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    // One server for each run, which ends with it; the last one's display number is not read again.
    fs::remove(FDir / "xvfb.display");
    const std::string display = StartX();
    if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    const std::string before = MirvaneReadFile(FDir / "test.props");
    // The server goes once the dialog is up; the key pressed after it (Shift, which no dialog
    // answers) reaches nothing.
    PressOnceShown(display, "Shift_L", "kill $(cat " + Quote((FDir / "xvfb.pid").string()) + ")");
    const RunResult run = Mv(arguments, true,
                             "-u WAYLAND_DISPLAY DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
    EXPECT_EQ(run.Err.find("Sanitizer"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("mirvane: the run ended while a dialog of the driver was open (the window system ends it "
                           "when its display is lost); the properties in " +
                           props + " stay as they were\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
  }
}

// What the windows of a visual run told is told on the terminal too, as after a run without them:
// the payment file a send wrote, the reason a receive failed (not the driver's own entries it
// saved), with nothing of the toolkit's. OK in props edit, with nothing changed, saves and keeps
// every entry the dialog does not show.
TEST_F(Mirvane, VisualRunsTellOnTheTerminalWhatTheirWindowsTold) {
  const std::string display = StartX();
  if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  const std::string environment = "-u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=" + display +
                                  " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0";
  const std::string props = (FDir / "test.props").string();
  const auto noToolkit = [](const RunResult& ARun) {
    EXPECT_EQ(ARun.Err.find("XDG_RUNTIME_DIR"), std::string::npos) << ARun.Err;
    EXPECT_EQ(ARun.Err.find("QStandardPaths"), std::string::npos) << ARun.Err;
  };

  // The prefix and the kind as proposed, then the success box.
  PressInEachWindow(display, {"Return", "Return", "Return"});
  const RunResult sent = Mv({"--visual", "send", "order.xml"}, true, environment);
  ASSERT_EQ(sent.Code, 0) << sent.Out << sent.Err;
  ASSERT_FALSE(fs::is_empty(FDir / "export"));
  const fs::path file = fs::directory_iterator(FDir / "export")->path();
  EXPECT_NE(sent.Out.find("Elektronický platební příkaz byl úspěšně vytvořen."), std::string::npos)
      << sent.Out;
  EXPECT_NE(sent.Out.find(file.string() + "\n"), std::string::npos) << sent.Out;
  noToolkit(sent);

  // The one statement file of the folder picked, then the box that says why it is none.
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << "";
  PressInEachWindow(display, {"Return", "Return"});
  const RunResult received = Mv({"--visual", "receive"}, true, environment);
  EXPECT_EQ(received.Code, 1) << received.Out << received.Err;
  EXPECT_NE(received.Err.find("neobsahuje žádný řádek výpisu: je prázdný.\n"), std::string::npos)
      << received.Err;
  EXPECT_NE(received.Err.find(
                "mirvane: no statement document was made; only what the driver keeps for itself was saved "
                "to " +
                props + ", its settings stay as they were\n"),
            std::string::npos)
      << received.Err;
  EXPECT_EQ(received.Err.find("FileSelDialogForm"), std::string::npos) << received.Err;
  noToolkit(received);
  ASSERT_NE(Shown("FileSelDialogForm"), "") << "the file selection kept its layout";

  // OK with nothing changed is no Storno; the entries the dialog does not show stay.
  const std::string layout = Shown("FileSelDialogForm");
  PressInEachWindow(display, {"Return"});
  const RunResult ok = Mv({"props", "edit"}, true, environment);
  EXPECT_EQ(ok.Code, 0) << ok.Out << ok.Err;
  EXPECT_NE(ok.Out.find("Saved the properties to " + props + ": no setting changed\n"), std::string::npos)
      << ok.Out;
  EXPECT_EQ(Shown("StatementFileName"), (FDir / "import" / "VYPIS.TXT").string());
  EXPECT_EQ(Shown("SupportNonVisualExecution"), "11");
  EXPECT_EQ(Shown("FileSelDialogForm"), layout);
  EXPECT_EQ(Shown("ExportPath"), (FDir / "export").string());
  noToolkit(ok);
}

// A payment order the driver cannot read (no bytes, no XML) is told in a box of a visual run, as the
// payments it refuses are, and on the terminal: a host that reads no messages shows its user why
// nothing was written.
TEST_F(Mirvane, AVisualSendOfAnOrderThatCannotBeReadTellsWhyInABox) {
  const std::string display = StartX();
  if (display.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  SetFolders();
  const std::string environment = "-u WAYLAND_DISPLAY DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0";
  const struct {
    const char* Order;
    std::string Content;
    const char* Said;
  } cases[] = {
      {"empty.xml", "", "Platební příkaz je prázdný: nemá ani jeden bajt.\n"},
      {"broken.xml", "<ZEFA-RQ-PaymentOrder><Rows>", "Platební příkaz nelze přečíst.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Order);
    std::ofstream(FDir / c.Order, std::ios::binary) << c.Content;
    const fs::path shown = FDir / (std::string(c.Order) + ".shown");
    // The window's title is noted while it is up, then Enter closes it.
    PressOnceShown(display, "Return",
                   "DISPLAY=" + display + " xdotool getwindowname \"$w\" >" + Quote(shown.string()));
    const RunResult run = Mv({"--visual", "send", c.Order}, true, environment);
    EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("VelloncourtBank: " + std::string(c.Said)), std::string::npos) << run.Err;
    EXPECT_EQ(MirvaneReadFile(shown), "VelloncourtBank\n") << "a box told it";
    EXPECT_TRUE(fs::is_empty(FDir / "export"));
  }
}

// A display that names no X server, or Wayland without Qt's Wayland plugin (or compositor), is told
// as such: Qt would end the process (SIGABRT) on it. Nothing is shown or written, exit code 1.
TEST_F(Mirvane, VisualRunsOnADisplayThatCannotBeOpenedSayWhy) {
  SetFolders();
  std::ofstream(FDir / "order.xml", std::ios::binary) << kMirvaneOrder;
  std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary) << MirvaneStatementLine("1") << "\r\n";
  // A display number no X server listens on.
  int number = 97;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string noServer = "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE DISPLAY=:" +
                               std::to_string(number) + " timeout -s KILL 60";
  const std::string noWayland = "-u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=" + FDir.string() +
                                " WAYLAND_DISPLAY=wayland-mirvane-none timeout -s KILL 60";
  // Wayland is refused for want of Qt's plugin or, where it is installed, of the compositor.
  const struct {
    std::string Environment;
    std::string Says;
  } displays[] = {{noServer, "displej nelze otevřít: displej X \":" + std::to_string(number) + "\""},
                  {noWayland, "displej nelze otevřít: "}};
  const std::vector<std::vector<std::string>> runs = {
      {"props", "edit"}, {"--visual", "send", "order.xml"}, {"--visual", "receive"}};
  for (const auto& d : displays) {
    for (const auto& arguments : runs) {
      SCOPED_TRACE(d.Environment + ": " + arguments[0] + " " + arguments[1]);
      const std::string props = MirvaneReadFile(FDir / "test.props");
      const RunResult run = Mv(arguments, true, d.Environment);
      EXPECT_EQ(run.Code, 1) << run.Err;
      EXPECT_NE(run.Err.find(d.Says), std::string::npos) << run.Err;
      EXPECT_TRUE(run.Err.find("wayland") != std::string::npos || d.Environment == noServer) << run.Err;
      EXPECT_EQ(run.Err.find("Reinstalling"), std::string::npos) << run.Err;
      EXPECT_TRUE(fs::is_empty(FDir / "export"));
      EXPECT_FALSE(fs::exists(FDir / "VYPIS.xml"));
      if (arguments[0] == "props") {
        EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), props);
      } else {
        // The driver stored why in the properties file (as its messages): the line after says so,
        // not that the file stayed as it was.
        EXPECT_NE(run.Err.find("; only what the driver keeps for itself was saved to " +
                               (FDir / "test.props").string() + ", its settings stay as they were\n"),
                  std::string::npos)
            << run.Err;
      }
    }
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
  // A folder that is set but missing is named as ImportPath too, with the same hint.
  ASSERT_EQ(Mv({"props", "set", "ImportPath=" + (FDir / "nowhere").string()}).Code, 0);
  const RunResult missing = Mv({"receive", "VYPIS.TXT"});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("Adresář " + (FDir / "nowhere").string() + "/ (vlastnost ImportPath) neexistuje"),
            std::string::npos)
      << missing.Err;
  EXPECT_NE(missing.Err.find("mirvane props set ImportPath=FOLDER"), std::string::npos) << missing.Err;
  // A file in its place is no folder, and is not said to be missing.
  ASSERT_EQ(Mv({"props", "set", "ImportPath=" + (FDir / "VYPIS.TXT").string()}).Code, 0);
  const RunResult file = Mv({"receive", "VYPIS.TXT"});
  EXPECT_EQ(file.Code, 1);
  EXPECT_NE(file.Err.find("Cesta " + (FDir / "VYPIS.TXT").string() +
                          " (vlastnost ImportPath) není adresář, proto nelze v operaci pokračovat."),
            std::string::npos)
      << file.Err;
  EXPECT_NE(file.Err.find("mirvane props set ImportPath=FOLDER"), std::string::npos) << file.Err;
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

// A statement in an encoding other than the one the settings read is refused, saying what it is and
// which setting reads it, and the document of an earlier receive stays: UTF-8 (with its mark or
// not) read as code page 1250, code page 1250 read as UTF-8 (the line named). Read in its own
// encoding, its letters come through.
TEST_F(Mirvane, ReceiveRefusesAStatementInAnEncodingTheSettingsDoNotRead) {
  SetFolders();
  const std::string utf8Line = MirvaneStatementLine("1", "N\xC3\xA1jem \xE2\x80\x93 prosinec");
  const std::string cp1250Line = MirvaneStatementLine("1", "N\xE1jem \x96 prosinec");
  std::ofstream(FDir / "import" / "ASCII.TXT", std::ios::binary)
      << MirvaneStatementLine("1", "Najem") << "\r\n";
  ASSERT_EQ(Mv({"receive", "--utf8", "-o", "statement.xml", "import/ASCII.TXT"}).Code, 0);
  std::string earlier = MirvaneReadFile(FDir / "statement.xml");
  const struct {
    const char* Title;
    std::string Content;
    std::vector<std::string> Settings;  // set before the receive
    std::string Reason;                 // empty: read
  } cases[] = {
      {"UTF-8 with its mark, by default",
       "\xEF\xBB\xBF\"HDR\"\r\n" + utf8Line + "\r\n",
       {},
       "Soubor je v kódování UTF-8 (začíná značkou pořadí bajtů EF BB BF), ale výpisy se čtou v kódování "
       "WINDOWS_1250. Přečte jej kódování importu UTF_8 (vlastnosti SupportEncoding=A a "
       "ImportEncoding=1).\n"},
      {"UTF-8 without it, by default",
       "\"HDR\"\r\n" + utf8Line + "\r\n",
       {},
       "Soubor je v kódování UTF-8 (řádek 2 obsahuje znaky zapsané v UTF-8), ale výpisy se čtou v kódování "
       "WINDOWS_1250."},
      {"UTF-8 with the encoding chosen but not in force",
       "\"HDR\"\r\n" + utf8Line + "\r\n",
       {"ImportEncoding=1"},
       "Soubor je v kódování UTF-8 (řádek 2 obsahuje znaky zapsané v UTF-8), ale výpisy se čtou v kódování "
       "WINDOWS_1250."},
      {"UTF-8 read as UTF-8", "\xEF\xBB\xBF\"HDR\"\r\n" + utf8Line + "\r\n", {"SupportEncoding=A"}, ""},
      {"code page 1250 read as UTF-8",
       "\"HDR\"\r\n\r\n" + cp1250Line + "\r\n",
       {},
       "Soubor není v kódování UTF-8, ve kterém se výpisy čtou (vlastnosti SupportEncoding=A a "
       "ImportEncoding=1): "
       "řádek 3 obsahuje bajt 0xE1, který do textu v UTF-8 nepatří."},
      {"code page 1250 read as code page 1250",
       "\"HDR\"\r\n" + cp1250Line + "\r\n",
       {"SupportEncoding=N"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Title);
    if (!c.Settings.empty()) {
      std::vector<std::string> set = {"props", "set"};
      set.insert(set.end(), c.Settings.begin(), c.Settings.end());
      ASSERT_EQ(Mv(set).Code, 0);
    }
    std::ofstream(FDir / "import" / "VYPIS.TXT", std::ios::binary | std::ios::trunc) << c.Content;
    const RunResult run = Mv({"receive", "--utf8", "-o", "statement.xml", "import/VYPIS.TXT"});
    if (c.Reason.empty()) {
      EXPECT_EQ(run.Code, 0) << run.Err;
      EXPECT_NE(MirvaneReadFile(FDir / "statement.xml")
                    .find("<Description>N\xC3\xA1jem \xE2\x80\x93 prosinec</Description>"),
                std::string::npos)
          << MirvaneReadFile(FDir / "statement.xml");
      earlier = MirvaneReadFile(FDir / "statement.xml");
      continue;
    }
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("VelloncourtBank: Soubor " + (FDir / "import" / "VYPIS.TXT").string() +
                           " nelze načíst.\n" + c.Reason),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(MirvaneReadFile(FDir / "statement.xml"), earlier)
        << "the document of the earlier receive stays";
  }
}

// props unset removes an entry (in any ASCII case, named NAME or NAME=), and nothing else does for
// SEPACheckEncoding, whose presence alone has the payment files written in UTF-8 unless
// SEPAOrderEncoding or ExportEncoding in force chooses another: props set takes only A for it, and
// props show says what it does. Removing a setting that another one needs is refused as setting it
// empty is.
TEST_F(Mirvane, PropsUnsetRemovesAnEntryAsSEPACheckEncodingNeeds) {
  SetFolders();
  // "€" is kept in the payment file (it has no diacritics to drop): 0x80 in code page 1250.
  std::ofstream(FDir / "order.xml", std::ios::binary)
      << "<ZEFA-RQ-PaymentOrder><Rows><Row><Amount>1</Amount><TargetBankAccount>2400123456/2010</"
         "TargetBankAccount>"
         "<TargetBankName>\xE2\x82\xAC bank</TargetBankName></Row></Rows></ZEFA-RQ-PaymentOrder>";
  // The payment file a send writes (removed again).
  const auto sent = [&]() {
    const RunResult send = Mv({"send", "order.xml"});
    EXPECT_EQ(send.Code, 0) << send.Err;
    std::string file;
    for (const auto& e : fs::directory_iterator(FDir / "export")) {
      file = MirvaneReadFile(e.path());
      fs::remove(e.path());
    }
    return file;
  };
  ASSERT_EQ(Mv({"props", "set", "sepacheckencoding=A"}).Code, 0);
  RunResult show = Mv({"props", "show"});
  EXPECT_NE(show.Out.find("SEPACheckEncoding (dtString) = A (present: the payment files are written in "
                          "SEPAOrderEncoding when it is set, else in ExportEncoding when it is set with "
                          "SupportEncoding=A, else in UTF_8)\n"),
            std::string::npos)
      << show.Out;
  EXPECT_NE(sent().find("\xE2\x82\xAC bank"), std::string::npos) << "written in UTF-8";
  // As props show says: ExportEncoding in force decides, SEPAOrderEncoding decides over it.
  ASSERT_EQ(Mv({"props", "set", "SupportEncoding=A", "ExportEncoding=0"}).Code, 0);
  EXPECT_NE(sent().find("\x80 bank"), std::string::npos) << "written in code page 1250";
  ASSERT_EQ(Mv({"props", "set", "SEPAOrderEncoding=1"}).Code, 0);
  EXPECT_NE(sent().find("\xE2\x82\xAC bank"), std::string::npos) << "written in UTF-8";
  ASSERT_EQ(Mv({"props", "unset", "SupportEncoding", "ExportEncoding", "SEPAOrderEncoding="}).Code, 0);

  const RunResult unset = Mv({"props", "unset", "SEPACHECKENCODING"});
  EXPECT_EQ(unset.Code, 0) << unset.Err;
  EXPECT_EQ(unset.Out, "Removed SEPACHECKENCODING.\n");
  show = Mv({"props", "show", "--all"});
  EXPECT_EQ(show.Out.find("SEPACheckEncoding"), std::string::npos) << show.Out;
  EXPECT_NE(sent().find("\x80 bank"), std::string::npos) << "written in code page 1250";

  const std::string before = MirvaneReadFile(FDir / "test.props");
  const RunResult again = Mv({"props", "unset", "SEPACheckEncoding"});
  EXPECT_EQ(again.Code, 0);
  EXPECT_EQ(again.Out, "No entry SEPACheckEncoding in " + (FDir / "test.props").string() + ".\n");
  EXPECT_EQ(MirvaneReadFile(FDir / "test.props"), before);

  const RunResult bad = Mv({"props", "set", "SEPACheckEncoding=zzz"});
  EXPECT_EQ(bad.Code, 2);
  EXPECT_NE(bad.Err.find("counts by its presence alone"), std::string::npos) << bad.Err;
  EXPECT_NE(bad.Err.find("mirvane props unset SEPACheckEncoding removes it"), std::string::npos) << bad.Err;

  ASSERT_EQ(
      Mv({"props", "set", "StatementFileAfterProcess=1", "StatementFileMoveToDirectory=" + FDir.string()})
          .Code,
      0);
  const RunResult needed = Mv({"props", "unset", "StatementFileMoveToDirectory"});
  EXPECT_EQ(needed.Code, 2);
  EXPECT_NE(needed.Err.find("StatementFileMoveToDirectory, which is empty"), std::string::npos) << needed.Err;
  EXPECT_EQ(Mv({"props", "unset", "StatementFileAfterProcess", "StatementFileMoveToDirectory"}).Code, 0);
  EXPECT_EQ(Mv({"props", "show", "--all"}).Out.find("StatementFile"), std::string::npos);
  EXPECT_EQ(Mv({"props", "unset", "Name=value"}).Code, 2);
  EXPECT_EQ(Mv({"props", "unset", "="}).Code, 2);
  // NAME= names the entry as NAME does.
  ASSERT_EQ(Mv({"props", "set", "TrimZeros=N"}).Code, 0);
  const RunResult emptied = Mv({"props", "unset", "trimzeros="});
  EXPECT_EQ(emptied.Code, 0) << emptied.Err;
  EXPECT_EQ(emptied.Out, "Removed trimzeros.\n");
  EXPECT_EQ(Mv({"props", "show", "--all"}).Out.find("TrimZeros"), std::string::npos);
}

// The encodings are numbers: the refusal of one that is none lists them, and props show names the
// encoding of each number it shows. A name given in another case is stored as the driver spells it.
TEST_F(Mirvane, PropsNameTheEncodingsOfTheirNumbersAndStoreTheKnownSpelling) {
  const std::string encodings =
      "0 WINDOWS_1250 (code page 1250, the default), 1 UTF_8, 2 ISO_8859_2, 3 CP_852, "
      "4 CP_895, 5 UTF_16 (UTF-16LE)";
  for (const char* setting : {"ImportEncoding=6", "exportencoding=x", "SEPAOrderEncoding=-1"}) {
    const RunResult run = Mv({"props", "set", setting});
    EXPECT_EQ(run.Code, 2) << setting;
    EXPECT_NE(run.Err.find("takes the number of an encoding, " + encodings + ", not "), std::string::npos)
        << run.Err;
  }
  ASSERT_EQ(Mv({"props", "set", "importencoding=1", "SupportEncoding=A", "exportpath=/srv/out"}).Code, 0);
  ASSERT_EQ(Mv({"props", "set", "EXPORTPATH=/srv/bank"}).Code, 0);
  const RunResult show = Mv({"props", "show", "--all"});
  EXPECT_NE(show.Out.find("ImportEncoding (dtInteger) = 1 (UTF_8)\n"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("ExportPath (dtString) = /srv/bank\n"), std::string::npos) << show.Out;
  EXPECT_EQ(show.Out.find("importencoding"), std::string::npos) << show.Out;
  EXPECT_EQ(show.Out.find("exportpath"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("(encodings by number: " + encodings +
                          "; ImportEncoding and ExportEncoding count only with SupportEncoding=A)\n"),
            std::string::npos)
      << show.Out;
  EXPECT_NE(Mv({"--help"}, false).Out.find("5 UTF_16 (UTF-16LE)"), std::string::npos);
}

// An amount of more than two decimals is rounded to hundredths, halves to even, as hosts that
// compute amounts rely on; one that rounds to no hundredth is refused, saying so.
TEST_F(Mirvane, AnAmountOfMoreDecimalsIsRoundedToHundredthsHalvesToEven) {
  SetFolders();
  std::string rows;
  for (const char* amount : {"1234.565", "0.125", "0.135", "10.999", "2.5e-2"})
    rows += std::string("<Row><Amount>") + amount +
            "</Amount><TargetBankAccount>2400123456/2010</TargetBankAccount></Row>";
  std::ofstream(FDir / "order.xml", std::ios::binary)
      << "<ZEFA-RQ-PaymentOrder><Rows>" + rows + "</Rows></ZEFA-RQ-PaymentOrder>";
  const RunResult send = Mv({"send", "order.xml"});
  ASSERT_EQ(send.Code, 0) << send.Err;
  std::vector<std::string> amounts;
  for (const auto& e : fs::directory_iterator(FDir / "export")) {
    const std::string file = MirvaneReadFile(e.path());
    for (size_t at = 0; (at = file.find("\"0000000", at)) != std::string::npos; at = file.find('\n', at)) {
      const size_t from = file.find(",\"", file.find(",\"", at) + 2) + 2;  // the third field
      amounts.push_back(file.substr(from, file.find('"', from) - from));
    }
  }
  EXPECT_EQ(amounts, (std::vector<std::string>{"123456", "12", "14", "1100", "2"}));

  std::ofstream(FDir / "order.xml", std::ios::binary | std::ios::trunc)
      << "<ZEFA-RQ-PaymentOrder><Rows><Row><Amount>0.004</Amount><TargetBankAccount>2400123456/2010"
         "</TargetBankAccount></Row></Rows></ZEFA-RQ-PaymentOrder>";
  const RunResult zero = Mv({"send", "order.xml"});
  EXPECT_EQ(zero.Code, 1);
  EXPECT_NE(
      zero.Err.find("Řádek 1 platebního příkazu:\nčástka \"0.004\" je po zaokrouhlení na haléře nulová."),
      std::string::npos)
      << zero.Err;
}

}  // namespace
