// The configuration sections of QORVA.CFG: client, the seven small sections, telemetry and the
// build information.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "ProjectFixture.h"
#include "os/Process.h"
#include "project/BuildInfoACe.h"
#include "project/QorvaClientACe.h"
#include "project/QorvaSectionsACe.h"
#include "project/QorvaTelemetryACe.h"
#include "base/Utf.h"

namespace {

using projecttest::ProjectFixture;
using projecttest::Register;

// Loads the configuration sections from small files written by the tests and checks the values,
// defaults, bounds and log output they give. The sections are mostly registered in the
// process-wide context, which the base fixture renews for each test, and that context is also how
// one section finds another. Load points a section at a file and reads it; LoggedValues lets it
// write its configuration and picks the values out of the log. The last tests reload a section
// from a second thread while it is putting an answer together.
class Sections : public ProjectFixture {
 protected:
  vcl::IPtr<qrl::IQvApplicationContext> Context() { return qrl::GetGlobalAppContext(); }
  /// Points the add-in at a configuration file with `text` and loads it.
  template <class I>
  void Load(const vcl::IPtr<I>& AAddIn, const std::string& AText) {
    // Each call overwrites section.cfg, so a key missing from the new text goes back to its
    // default and does not keep the earlier value.
    AAddIn.template As<project::IQvCfgSectionACe>()->Reload(WriteFile("section.cfg", AText));
  }
  template <class I>
  std::vector<std::string> LoggedValues(const vcl::IPtr<I>& AAddIn) {
    AAddIn.template As<project::IQvCfgSectionACe>()->LogConfiguration();
    // The log is read from its beginning and the first pair of lines is taken, so a second call in
    // the same test would return the first call's values again.
    std::vector<std::string> texts = Texts("AppContextExtension");
    // The values stand between the two "-----" lines.
    auto first = std::find(texts.begin(), texts.end(), "-----");
    auto last = std::find(first + 1, texts.end(), "-----");
    return std::vector<std::string>(first + 1, last);
  }
};

TEST_F(Sections, ClientDefaultsWithoutTheSection) {
  auto client = Register<project::TQvQorvaClientACE, qrl::IQvQorvaClientACe>(Context());
  // The ServerName here stands under another section's heading and must not be picked up.
  Load(client, "[Server]\nServerName=elsewhere\n");
  EXPECT_EQ(client->GetServerName(), u"localhost");
  EXPECT_EQ(client->ScriptingStackCount(), 1000);
  EXPECT_EQ(client->GetIdleMinutToTest(), -1);
  // This default depends on the machine, so it is compared with the processor count and not with a
  // fixed number.
  EXPECT_EQ(client->GetDBExportThreadCount(), os::Process::ProcessorCount());
  EXPECT_TRUE(client->GetLocal());
  EXPECT_TRUE(client->GetModalDialogVeil());
  EXPECT_EQ(client->GetNPSMinMinToShowOtherQuestion(), 259200);
}

TEST_F(Sections, ClientReadsEveryKindWithoutBounds) {
  auto client = Register<project::TQvQorvaClientACE, qrl::IQvQorvaClientACe>(Context());
  // Zero and negative numbers are taken as they stand, as DBExportThreadCount=0 and
  // LimitForUseSeldat=-5 show. Only a value that does not convert, such as "abc", gives way to the
  // default.
  Load(client,
       "[Client]\nServerName=srv1\nDBExportThreadCount=0\nLimitForUseSeldat=-5\nLocal=0\nUseCzechCollate=1\n"
       "ScriptingStackCount=77\nHelpUrl=https://help\nPagingCacheMaxItems=abc\n");
  EXPECT_EQ(client->GetServerName(), u"srv1");
  EXPECT_EQ(client->GetDBExportThreadCount(), 0);
  EXPECT_EQ(client->GetLimitForUseSeldat(), -5);
  EXPECT_FALSE(client->GetLocal());
  EXPECT_TRUE(client->GetUseCzechCollate());
  EXPECT_EQ(client->ScriptingStackCount(), 77);
  EXPECT_EQ(client->GetHelpUrl(), u"https://help");
  EXPECT_EQ(client->GetPagingCacheMaxItems(), 20) << "unreadable value keeps the default";
}

TEST_F(Sections, ClientLogsThirtyTwoKeysInTableOrder) {
  auto client = Register<project::TQvQorvaClientACE, qrl::IQvQorvaClientACe>(Context());
  Load(client, "[Client]\nScriptingStackCount=55\nServerName=srv\n");
  const std::vector<std::string> values = LoggedValues(client);
  ASSERT_EQ(values.size(), 32u);
  EXPECT_EQ(values.front(), "Local: Ano");
  // Index 9 is the tenth key. The positions are checked because the log follows the order of the
  // table and not that of the file, where ScriptingStackCount comes first.
  EXPECT_EQ(values[9], "ServerName: srv");
  EXPECT_EQ(values.back(), "PreviewWithoutPrinter: Ne");
  for (const std::string& v : values) {
    EXPECT_EQ(v.find("ScriptingStackCount"), std::string::npos);
    EXPECT_EQ(v.find("QRFuncIfErrorAsFalse"), std::string::npos);
    EXPECT_EQ(v.find("ScriptingARCELogCallstackWhenCreated"), std::string::npos);
  }
  // Being left out of the log does not mean being left unread: the key still took its value from
  // the file.
  EXPECT_EQ(client->ScriptingStackCount(), 55);
}

TEST_F(Sections, ConcurrentGettersOnAnUnloadedSectionAgree) {
  auto client = Register<project::TQvQorvaClientACE, qrl::IQvQorvaClientACe>(Context());
  const vcl::String file = WriteFile("section.cfg", "[Client]\nServerName=srv2\nThrottleLatency=9\n");
  client.As<project::IQvCfgSectionACe>()->Reload(file);
  // No getter has run since the reload, so the two threads make the first reads of the section
  // side by side. Both must see the new file's values.
  std::thread a([&] { EXPECT_EQ(client->GetServerName(), u"srv2"); });
  std::thread b([&] { EXPECT_EQ(client->GetThrottleLatency(), 9); });
  a.join();
  b.join();
}

TEST_F(Sections, BIProtocolAndPathAreNormalised) {
  struct Row {
    const char16_t* in;
    const char16_t* out;
  };
  // The protocol is trimmed and put in lower case; what is then not https becomes http, as ftp
  // does.
  for (const Row& row : {Row{u"  HTTPS ", u"https"}, Row{u"ftp", u"http"}, Row{u"", u"http"}, Row{u"http", u"http"}})
    EXPECT_EQ(project::TQvQorvaBIACE::NormalizeProtocol(row.in), row.out) << vcl::StringToUtf8(row.in);
  // The path is trimmed, loses one leading slash and gains a closing one if it has none: " /bi "
  // becomes "bi/". Only a single slash is taken off, so "//x" ends as "/x/".
  for (const Row& row : {Row{u"/", u""}, Row{u" /bi ", u"bi/"}, Row{u"bi/", u"bi/"}, Row{u"", u""},
                         Row{u"//x", u"/x/"}, Row{u"a/b", u"a/b/"}})
    EXPECT_EQ(project::TQvQorvaBIACE::NormalizePath(row.in), row.out) << vcl::StringToUtf8(row.in);
}

TEST_F(Sections, BIServerNameFallsBackToTheClientSectionUntilReload) {
  auto client = Register<project::TQvQorvaClientACE, qrl::IQvQorvaClientACe>(Context());
  auto bi = Register<project::TQvQorvaBIACE, project::IQvQorvaBIACe>(Context());
  const vcl::String file = WriteFile("qorva.cfg", "[Client]\nServerName=srv1\n[ZefaBI]\nPort=9000\nPath=/reports\n");
  client.As<project::IQvCfgSectionACe>()->Reload(file);
  bi.As<project::IQvCfgSectionACe>()->Reload(file);
  EXPECT_EQ(bi->GetServerName(), u"srv1");
  EXPECT_EQ(bi->GetServer(), u"http://srv1:9000/reports/");
  client.As<project::IQvCfgSectionACe>()->Reload(WriteFile("client2.cfg", "[Client]\nServerName=srv9\n"));
  EXPECT_EQ(bi->GetServerName(), u"srv1") << "kept until the BI section reloads";
  // Without an argument, Reload reads the BI section's current file again. That file has no
  // ServerName under ZefaBI, so the name is fetched anew from the client section, which by now
  // holds srv9.
  bi.As<project::IQvCfgSectionACe>()->Reload();
  EXPECT_EQ(bi->GetServerName(), u"srv9");
}

TEST_F(Sections, BIWithoutClientSectionHasAnEmptyServerName) {
  // With no client section registered there is nothing to fall back on, so the name stays empty
  // and no error is raised. The address is still put together from the remaining defaults.
  auto bi = Register<project::TQvQorvaBIACE, project::IQvQorvaBIACe>(Context());
  Load(bi, "");
  EXPECT_EQ(bi->GetServerName(), u"");
  EXPECT_EQ(bi->GetServer(), u"http://:8081/");
  EXPECT_EQ(bi->GetJREPath(), u"jre.win\\");
}

TEST_F(Sections, UnusedNumbersAreClampedAndOnlyTwoAreLogged) {
  auto numbers = Register<project::TQvQorvaUnusedNumbersACe, project::IQvQorvaUnusedNumbersACe>(Context());
  // CleanInterval=3 is raised to its lower bound 10 and MaxProcessed=0 to 1, while
  // NewOrdNumberTryInterval=5 is within its bounds and stays.
  Load(numbers, "[UnusedNumbers]\nCleanInterval=3\nMaxProcessed=0\nNewOrdNumberTryInterval=5\nCleanerDeactivate=1\n");
  EXPECT_EQ(numbers->CleanInterval(), 10);
  EXPECT_EQ(numbers->MaxProcessed(), 1);
  EXPECT_EQ(numbers->NewOrdNumberTryInterval(), 5);
  EXPECT_EQ(numbers->CleanCorrectedTimeDelta(), 30);
  EXPECT_TRUE(numbers->CleanerDeactivate());
  Load(numbers, "[UnusedNumbers]\nCleanInterval=often\n");
  // A value that does not convert gives the default 20, not the lower bound 10.
  EXPECT_EQ(numbers->CleanInterval(), 20);
  EXPECT_EQ(LoggedValues(numbers), (std::vector<std::string>{"CleanInterval: 20", "CleanCorrectedTimeDelta: 30"}));
}

TEST_F(Sections, SmallSectionsReadTheirKeys) {
  auto server = Register<project::TQvQorvaServerACe, project::IQvQorvaServerACe>(Context());
  auto data = Register<project::TQvQorvaDataProtectionACe, project::IQvQorvaDataProtectionACe>(Context());
  auto tasks = Register<project::TQvQorvaTasksACe, project::IQvQorvaTasksACe>(Context());
  auto debugger = Register<project::TQvQorvaScriptDebuggerACe, project::IQvQorvaScriptDebuggerACe>(Context());
  auto pool = Register<project::TQvThreadPoolConfigACe, project::IQvThreadPoolConfigACe>(Context());
  // These four are read before any file is loaded and show the built-in defaults.
  EXPECT_EQ(data->GetCacheLifeSpan(), 36000);
  EXPECT_EQ(debugger->GetIP(), u"localhost");
  EXPECT_EQ(debugger->GetPort(), 8438);
  EXPECT_EQ(pool->GetThreadMaxAge(), 300u);
  // All five sections load the same text, so each has to find its own heading among the others.
  // The debugger's port is given in two spellings, and the answer is 9, from the first.
  const std::string text =
      "[Server]\nOCIDLL=oci.so\n[DataProtection]\nCacheLifeSpan=5\n[Tasks]\nURL=https://tasks\n"
      "[ScriptDebugger]\nPORT=9\nPort=1\nEnabled=0\n[AsynchronousTaskProcessing]\nThreadMainCount=0\nThreadMaxAge=60\n";
  Load(server, text);
  Load(data, text);
  Load(tasks, text);
  Load(debugger, text);
  Load(pool, text);
  EXPECT_EQ(server->GetOCIDLL(), u"oci.so");
  EXPECT_EQ(server->GetFBClientDLL(), u"");
  EXPECT_EQ(data->GetCacheLifeSpan(), 5);
  EXPECT_EQ(tasks->GetURL(), u"https://tasks");
  EXPECT_EQ(debugger->GetPort(), 9);
  EXPECT_FALSE(debugger->GetEnabled());
  EXPECT_EQ(pool->GetThreadMainCount(), 0) << "no bound in this section";
  EXPECT_EQ(pool->GetThreadMaxAge(), 60u);
  EXPECT_EQ(pool->GetThreadExecutingCount(), 1);
}

// ---- telemetry ---------------------------------------------------------------------------------

TEST_F(Sections, TelemetryDefaultsDependOnTheBuildKind) {
  // The trailing 0 goes to the add-in's constructor and selects the shorter intervals; the 1
  // further down selects the longer ones.
  auto dev = Register<project::TQvQorvaTelemetryACe, project::IQvQorvaTelemetryACe>(Context(), 0);
  EXPECT_EQ(dev->GetInterval(project::tmCrashInfo), 60);
  EXPECT_EQ(dev->GetInterval(project::tmBasicPerformance), 600);
  EXPECT_EQ(dev->GetInterval(project::tmFirmParameters), 600);
  EXPECT_EQ(dev->GetTimer(), 60);
  EXPECT_TRUE(dev->IsSetDefaultValues());
  // This second add-in is not registered, as the first already serves the interface in this
  // context. The test therefore calls Init and Dispose itself.
  auto production = vcl::New<project::TQvQorvaTelemetryACe>(1);
  production->Init(Context());
  EXPECT_EQ(production->GetInterval(project::tmUsedSitesActions), 2592000);
  EXPECT_EQ(production->GetInterval(project::tmOSVersion), 86400);
  EXPECT_EQ(production->GetTimer(), 600);
  EXPECT_NE(production->GetMainURL(), dev->GetMainURL());
  EXPECT_EQ(production->GetMainURL().rfind(u"https://", 0), 0u);
  EXPECT_TRUE(production->IsSetDefaultValues());
  production->Dispose();
}

TEST_F(Sections, TelemetryIsSetDefaultValuesIgnoresTextsButNotValues) {
  auto telemetry = Register<project::TQvQorvaTelemetryACe, project::IQvQorvaTelemetryACe>(Context(), 0);
  // Texts such as Labels do not count, but a number or a switch that differs from its default
  // does. What matters is the value and not the key's presence: an interval of 601 makes the
  // answer false, while 600 written out equals the default and keeps it true.
  struct Row {
    const char* text;
    bool defaults;
  } rows[] = {
      {"[Telemetry]\nLabels=x\nosversion.RaiseException=boom\n", true},
      {"[Telemetry]\nusedsites.Interval=601\n", false},
      {"[Telemetry]\nusedsites.Interval=600\n", true},
      {"[Telemetry]\nEnabled=0\n", false},
      {"[Telemetry]\nAppServerConnectionsLogMaxTimeToSave=1\n", false},
      {"", true},
  };
  for (const Row& row : rows) {
    Load(telemetry, row.text);
    EXPECT_EQ(telemetry->IsSetDefaultValues(), row.defaults) << row.text;
  }
  Load(telemetry, "[Telemetry]\ncrashinfo.RaiseException=now\n");
  // The text that the comparison passes over is still read and available to callers.
  EXPECT_EQ(telemetry->GetRaiseException(project::tmCrashInfo), u"now");
}

TEST_F(Sections, TelemetryLogsEveryValueButTheConnectionsLogTime) {
  auto telemetry = Register<project::TQvQorvaTelemetryACe, project::IQvQorvaTelemetryACe>(Context(), 0);
  Load(telemetry, "");
  const std::vector<std::string> values = LoggedValues(telemetry);
  // Enabled and Timer, an interval and a text for each of the twelve measurements, then six more.
  ASSERT_EQ(values.size(), 32u);
  // Each measurement takes two lines after Enabled and Timer, so its interval stands at 2 plus
  // twice its position: osversion, at position 0, at 2 and crashinfo, at position 10, at 22. With
  // twelve measurements and six more values that makes 2 + 24 + 6 = 32.
  EXPECT_EQ(values[2], "osversion.Interval: 600");
  EXPECT_EQ(values[3], "osversion.RaiseException: ");
  EXPECT_EQ(values[22], "crashinfo.Interval: 60");
  EXPECT_EQ(values.back(), "Labels: ");
  for (const std::string& v : values) EXPECT_EQ(v.find("AppServerConnectionsLogMaxTimeToSave"), std::string::npos);
}

// ---- build information -------------------------------------------------------------------------

TEST_F(Sections, BuildInformationWithAndWithoutHotfix) {
  auto info = Register<project::TQvBuildInfoACe, project::IQvBuildInfoACe>(Context());
  // Any number other than zero counts as a hotfix and is appended after a dot, even -2. Text that
  // is not a number, or a Version under another heading, leaves the plain version.
  struct Row {
    const char* text;
    bool hasHotfix;
    const char16_t* version;
  } rows[] = {
      {"", false, u"24.0.11"},
      {"[SERVICEPACK]\nVersion=0\n", false, u"24.0.11"},
      {"[SERVICEPACK]\nVersion=3\n", true, u"24.0.11.3"},
      {"[SERVICEPACK]\nVersion=-2\n", true, u"24.0.11.-2"},
      {"[SERVICEPACK]\nVersion=v3\n", false, u"24.0.11"},
      {"[OTHER]\nVersion=3\n", false, u"24.0.11"},
  };
  for (const Row& row : rows) {
    Load(info, row.text);
    EXPECT_EQ(info->HasHotfix(), row.hasHotfix) << row.text;
    EXPECT_EQ(info->VersionStringWithHotFix(), row.version) << row.text;
  }
  EXPECT_EQ(info->VersionString(), u"24.0.11");
  EXPECT_EQ(info->BuildConfiguration(), u"release");
  EXPECT_EQ(info->GetNationalLocalization(), u"SK");
}

// Sections that, once they have answered their first value of a compound answer, let another thread
// reload them from gOtherFile (waiting a moment for that) before they go on.
vcl::String gOtherFile;
// Has to be joined before ReloadMeanwhile starts another thread: assigning to a std::thread that
// is still joinable ends the program.
std::thread gReloader;

void ReloadMeanwhile(project::TQvConfigSectionACe& ASection) {
  if (gOtherFile.empty()) return;
  // The name is moved out of gOtherFile before the thread starts, so the reload happens once;
  // later calls find it empty and return at once. The thread gets its own copy of the name and
  // never touches the global.
  gReloader = std::thread([&ASection, file = std::exchange(gOtherFile, vcl::String())] { ASection.Reload(file); });
  // Long enough for an unhindered reload to finish. If the section holds the reload back until its
  // answer is complete, the pause simply runs out and the thread finishes later.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

class TReloadedBuildInfo : public project::TQvBuildInfoACe {
  VCL_CLASS(TReloadedBuildInfo, project::TQvBuildInfoACe)
 public:
  // The value is taken before the reload starts, so it belongs to the first file, while whatever
  // the caller reads next could come from the second.
  bool HasHotfix() override {
    const bool result = project::TQvBuildInfoACe::HasHotfix();
    ReloadMeanwhile(*this);
    return result;
  }
};

class TReloadedTelemetry : public project::TQvQorvaTelemetryACe {
  VCL_CLASS(TReloadedTelemetry, project::TQvQorvaTelemetryACe)
 public:
  TReloadedTelemetry() : project::TQvQorvaTelemetryACe(0) {}
  // Opens the same gap as HasHotfix above, this time between Enabled and the values that
  // IsSetDefaultValues compares after it.
  bool GetEnabled() override {
    const bool result = project::TQvQorvaTelemetryACe::GetEnabled();
    ReloadMeanwhile(*this);
    return result;
  }
};

TEST_F(Sections, CompoundAnswersComeFromOneLoad) {
  auto info = Register<TReloadedBuildInfo, project::IQvBuildInfoACe>(Context());
  info.As<project::IQvCfgSectionACe>()->Reload(WriteFile("hotfix.ver", "[SERVICEPACK]\nVersion=3\n"));
  gOtherFile = WriteFile("plain.ver", "[SERVICEPACK]\nVersion=0\n");
  EXPECT_EQ(info->VersionStringWithHotFix(), u"24.0.11.3") << "not the hotfix of one load and the number of the next";
  // Waits until the second file is certainly loaded; only then must the answer change to the
  // version without a hotfix.
  gReloader.join();
  EXPECT_EQ(info->VersionStringWithHotFix(), u"24.0.11");

  // Neither file holds the defaults; the first one's Enabled with the second one's rest would.
  auto telemetry = Register<TReloadedTelemetry, project::IQvQorvaTelemetryACe>(Context());
  telemetry.As<project::IQvCfgSectionACe>()->Reload(WriteFile("timer.cfg", "[Telemetry]\nTimer=5\n"));
  gOtherFile = WriteFile("disabled.cfg", "[Telemetry]\nEnabled=0\n");
  EXPECT_FALSE(telemetry->IsSetDefaultValues());
  gReloader.join();
  // Shows that the reload did take place, so the answer before it was given with a reload under
  // way.
  EXPECT_FALSE(telemetry->GetEnabled());
}

TEST_F(Sections, BuildInformationReadsOnlyTheFileBesideTheModule) {
  // The address of a function inside the program leads to the binary that contains it, which is
  // the one whose folder is expected.
  const vcl::String module = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&os::Process::GetExeName));
  const vcl::String folder = module.substr(0, module.find_last_of(u'/') + 1);
  // Neither registered nor loaded: the file name has to be known without either step.
  auto section = vcl::New<project::TQvBuildInfoACe>();
  EXPECT_EQ(section->ConfigFileName(), folder + u"ServicePack.ver");
}

}  // namespace
