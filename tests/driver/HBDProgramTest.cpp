#include "driver/HBDProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Utf.h"
#include "core/Params.h"
#include "os/TempFolder.h"

namespace {

using vcl::String;

std::string ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(HBDProgram, PlaceholdersAreFilledInsideSingleArguments) {
  static const struct {
    const char16_t* command;
    const char16_t* path;
    const char16_t* name;
    std::vector<String> args;
  } rows[] = {
      {u"copy %1 %2backup/%4.old", u"/exp/", u"0000030701.EIB",
       {u"copy", u"/exp/0000030701.EIB", u"/exp/backup/0000030701.old"}},
      // Words as a shell quotes them; the values filled in are never split or unquoted.
      {u"send 'my tools/%3' \"to %2\" a\\ b", u"/exp dir/", u"it's.EIB",
       {u"send", u"my tools/it's.EIB", u"to /exp dir/", u"a b"}},
      {u"send \"%1\"", u"C:\\exp\\", u"a.EIB", {u"send", u"C:\\exp\\a.EIB"}},
      {u"send %3 %4 %5", u"/exp/", u"0000030701.EIB", {u"send", u"0000030701.EIB", u"0000030701", u"EIB"}},
      // The import passes no file name: a placeholder alone that comes out empty is left out.
      {u"sync %2 %3 %5", u"/imp/", u"", {u"sync", u"/imp/"}},
      // A folder with blanks and shell characters stays one argument.
      {u"send \"%1\"", u"/my exp; rm -rf ~/", u"a b.EIB", {u"send", u"/my exp; rm -rf ~/a b.EIB"}},
      {u"send %1", u"/my exp/", u"$(id).EIB", {u"send", u"/my exp/$(id).EIB"}},
      {u"", u"/exp/", u"x", {}},
      {u"   ", u"/exp/", u"x", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.command));
    EXPECT_EQ(hbd::RunProgramArgs(row.command, row.path, row.name), row.args);
  }
}

TEST(HBDProgram, RunsTheProgramAndWaitsForIt) {
  ostest::TempFolder dir;
  const String folder = vcl::Utf8ToString(dir.Path() + "/out dir/");
  std::filesystem::create_directories(dir.Native("out dir"));
  // The program writes its arguments one per line after a pause; the file is complete when
  // RunProgram returns only if it waited.
  const String command =
      u"sh -c \"sleep 0.2; for a; do printf '%s\\n' \\\"$a\\\"; done > \\\"$0\\\"\" %2args.txt %1 %4 %5";
  hbd::RunProgram(command, folder, u"0000030701.EIB");
  EXPECT_EQ(ReadAll(dir.Native("out dir/args.txt")),
            dir.Path() + "/out dir/0000030701.EIB\n0000030701\nEIB\n");
}

TEST(HBDProgram, TheOutcomeTellsWhatBefellTheProgram) {
  ostest::TempFolder dir;
  using Outcome = hbd::TQvProgramOutcome;
  const struct {
    const char16_t* Command;
    Outcome::TKind Kind;
    vcl::Integer ExitCode;
    const char* Message;
  } cases[] = {
      {u"   ", Outcome::pkNone, 0, ""},
      {u"true", Outcome::pkDone, 0, ""},
      {u"mirvane-no-such-program %1", Outcome::pkNotStarted, 0,
       "Program mirvane-no-such-program (vlastnost RunAfterExport) nelze spustit:\r\nSoubor nebo adresář neexistuje."},
      {u"/nonexistent/folder/prog", Outcome::pkNotStarted, 0,
       "Program /nonexistent/folder/prog (vlastnost RunAfterExport) nelze spustit:\r\nSoubor nebo adresář neexistuje."},
      {u"sh -c \"exit 7\"", Outcome::pkFailed, 7, "Program sh (vlastnost RunAfterExport) skončil s chybou (návratový kód 7)."},
      {u"sh -c \"kill -9 $$\"", Outcome::pkFailed, 137,
       "Program sh (vlastnost RunAfterExport) skončil s chybou (návratový kód 137)."},
      // A quote left open starts nothing, and the whole command is named.
      {u"send 'open %1 ", Outcome::pkNotStarted, 0,
       "Program send 'open %1 (vlastnost RunAfterExport) nelze spustit:\r\nPříkazový řádek obsahuje neuzavřené uvozovky."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Command));
    hbd::TQvProgramOutcome outcome;
    EXPECT_NO_THROW(outcome = hbd::RunProgram(c.Command, vcl::Utf8ToString(dir.Path() + "/"), u"x.EIB"));
    EXPECT_EQ(outcome.Kind, c.Kind);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode);
    EXPECT_EQ(vcl::StringToUtf8(hbd::ProgramOutcomeMessage(u"RunAfterExport", outcome)), c.Message);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(HBDProgram, AProgramPastItsLimitIsEndedWithWhatItStarted) {
  ostest::TempFolder dir;
  // The program starts another that would write a file after the limit: both are ended.
  const String command = u"sh -c \"(sleep 3; touch \\\"$0\\\") & sleep 600\" %2late";
  const auto start = std::chrono::steady_clock::now();
  const hbd::TQvProgramOutcome outcome = hbd::RunProgram(command, vcl::Utf8ToString(dir.Path() + "/"), u"", 1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.Kind, hbd::TQvProgramOutcome::pkTimedOut);
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(60));  // not the 600 s the program would take
  EXPECT_EQ(vcl::StringToUtf8(hbd::ProgramOutcomeMessage(u"RunBeforeImport", outcome, 1)),
            "Program sh (vlastnost RunBeforeImport) neskončil do 1 s, proto byl ukončen.");
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/late")) << "what the program started was ended too";

  // Without a limit of its own, the default holds; a program in time is not ended.
  core::TQvParameters params;
  EXPECT_EQ(hbd::ProgramTimeLimit(params), hbd::DefaultProgramTimeLimit);
  params.NewFromDataType(core::dtString, hbd::RunProgramTimeLimitName)->SetAsString(u"soon");
  EXPECT_EQ(hbd::ProgramTimeLimit(params), hbd::DefaultProgramTimeLimit);
  params.Clear();
  params.NewFromDataType(core::dtInteger, hbd::RunProgramTimeLimitName)->SetAsInteger(2);
  EXPECT_EQ(hbd::ProgramTimeLimit(params), 2);
  EXPECT_EQ(hbd::RunProgram(u"sleep 0.2", u"", u"", 2).Kind, hbd::TQvProgramOutcome::pkDone);
}

}  // namespace
