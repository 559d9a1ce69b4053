#include "hbd/HBDProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/TempFolder.h"
#include "vcl/Utf.h"

namespace {

using vcl::String;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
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
      {u"copy %1 %2backup\\%4.old", u"C:\\exp\\", u"0000030701.EIB",
       {u"copy", u"C:\\exp\\0000030701.EIB", u"C:\\exp\\backup\\0000030701.old"}},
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

TEST(HBDProgram, NothingHappensOrIsReportedWhenNothingCanRun) {
  ostest::TempFolder dir;
  EXPECT_NO_THROW(hbd::RunProgram(u"   ", u"/", u""));
  EXPECT_NO_THROW(hbd::RunProgram(u"mirvane-no-such-program %1", vcl::Utf8ToString(dir.Path() + "/"), u"x.EIB"));
  EXPECT_NO_THROW(hbd::RunProgram(u"/nonexistent/folder/prog", u"", u""));
  // A program that fails is not reported either.
  EXPECT_NO_THROW(hbd::RunProgram(u"sh -c \"exit 7\"", u"", u""));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
