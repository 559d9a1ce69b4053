/*
 * Checks how switches and their values are read from the command line, and what the start-up
 * writes into the system log. Most tests replace the process parameters for one scope through
 * SetCmdLineParams; one reads the real ones.
 */
#include "runtime/QRLCommandLine.h"

#include "LogFixture.h"

namespace {

using vcl::String;

// Sets the parameters for one scope.
struct ScopedParams {
  std::vector<String> params;
  // Hands over the address of the member, so the list has to live as long as the setting; the
  // destructor takes it back.
  explicit ScopedParams(std::vector<String> AP) : params(std::move(AP)) { qrl::SetCmdLineParams(&params); }
  ~ScopedParams() { qrl::SetCmdLineParams(nullptr); }
};

TEST(CommandLine, SwitchesWithTheirPrefixes) {
  // One or two dashes or a slash introduce a switch, and letter case is ignored. The whole name
  // must match.
  struct Row {
    const char16_t* param;
    bool debug;  // HasCmdLineSwitch("debug")
  };
  const Row rows[] = {
      {u"/Debug", true}, {u"--debug", true}, {u"-DEBUG", true}, {u"debug", false},
      {u"-", false},     {u"/", false},      {u"-debugx", false}, {u"---debug", false},
  };
  for (const Row& row : rows) {
    ScopedParams params({row.param});
    EXPECT_EQ(qrl::HasCmdLineSwitch(u"debug"), row.debug) << vcl::StringToUtf8(row.param);
  }
}

TEST(CommandLine, SwitchValues) {
  // Here the name is matched as a prefix only, so "--connection=x" gives "ection=x". One ":" or
  // "=" after the name is dropped and a second stays in the value. The first matching parameter
  // wins.
  struct Row {
    std::vector<String> params;
    const char16_t* value;  // CmdLineSwitchValue("conn")
  };
  const Row rows[] = {
      {{u"-conn:Demo"}, u"Demo"},
      {{u"-conn=Demo"}, u"Demo"},
      {{u"/CONN==x"}, u"=x"},
      {{u"--connection=x"}, u"ection=x"},
      {{u"-con"}, u""},
      {{u"conn=x", u"-other"}, u""},
      {{u"-conn:first", u"-conn:second"}, u"first"},
      {{}, u""},
  };
  for (const Row& row : rows) {
    ScopedParams params(row.params);
    EXPECT_EQ(qrl::CmdLineSwitchValue(u"conn"), row.value);
  }
}

TEST(CommandLine, ProcessParametersComeFromTheSystem) {
  // The test program itself was started without the program name among its parameters.
  const auto params = qrl::CmdLineParams();
  for (const String& p : params) EXPECT_EQ(p.find(u"test_runtime"), String::npos);
  EXPECT_EQ(qrl::QRLPackagePath().back(), u'/');
}

class CommandLineStartUp : public logtest::LogFixture {};

TEST_F(CommandLineStartUp, WritesTheParametersAndFoldersIntoTheSystemLog) {
  Config("[Log.SysLog]\nEnabled=1\nLineFormat=%3:s\nTarget=memory\nCanFormatText=0\n");
  // The logs have to be set up from the configuration before the command line unit writes into
  // them.
  qrl::InitializeLogsUnit();
  {
    ScopedParams params({u"-conn:Demo", u"/Debug"});
    qrl::InitializeCommandLineUnit();
  }
  const String expected = u"SysLog Aplikace byla spuštěna z příkazové řádky s těmito parametry: -conn:Demo /Debug"
                          u"SysLog \r\nQRLPackagePath: " + qrl::QRLPackagePath() + u"\r\nCurrent directory: " +
                          qrl::QRLSystem::GetCurrentDir() + u"\r\n";
  EXPECT_EQ(Memory(), expected);

  // Empties the memory log so that the second start-up is seen alone.
  qrl::GetMonitorList()->Get()->Clear();
  {
    ScopedParams params({});
    qrl::InitializeCommandLineUnit();
  }
  // Without parameters the first message is left out and the log begins with the folders; 24 is
  // the length of the compared text.
  EXPECT_EQ(Memory().substr(0, 24), u"SysLog \r\nQRLPackagePath:");
}

}  // namespace
