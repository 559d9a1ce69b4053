// Test fixture of the start-up pieces: a private folder with its own QORVA.CFG and log folder, the
// log units and the configuration units started for each test and stopped after it, and a fresh
// process-wide application context.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "os/TempFolder.h"
#include "project/AppContextExt.h"
#include "project/CfgReaderACe.h"
#include "project/DLLHooks.h"
#include "project/DLLProject.h"
#include "project/Project.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace projecttest {

class ProjectFixture : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  ostest::ScopedEnv FRegistry{u"QORVA_REGISTRY", FTmp / "registry.ini"};

  void SetUp() override {
    std::filesystem::create_directory(FTmp.Native("logs"));
    LogConfig("");
    qrl::SetLogsConfigurationFile(FTmp / "QORVA.CFG");
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
    project::InitializeProjectUnit();
    project::InitializeDLLProjectUnit();
    project::InitializeDLLHooksUnit();
    project::InitializeAppContextExtUnit();
    project::InitializeCfgReaderACeUnit();
  }
  void TearDown() override {
    project::FinalizeCfgReaderACeUnit();
    project::FinalizeAppContextExtUnit();
    project::FinalizeDLLHooksUnit();
    project::FinalizeDLLProjectUnit();
    project::FinalizeProjectUnit();
    qrl::FinalizeAppContextUnit();
    qrl::FinalizeLogsUnit();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(vcl::String());
  }

  /// Writes QORVA.CFG of the logs: Client and Server sections, the log folder, every log on at
  /// every level with lines "<name>|<text>", then `text`. Logs made afterwards read it.
  void LogConfig(const std::string& AText) {
    std::ofstream out(FTmp.Native("QORVA.CFG"), std::ios::binary);
    out << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << FTmp.Native("logs")
        << "\nEnabled=1\nLevel=6\nLineFormat=%3:s|\n" << AText;
  }
  /// Writes a configuration file `name` in the private folder and returns its full name.
  vcl::String WriteFile(const std::string& AName, const std::string& AText) {
    std::ofstream out(FTmp.Native(AName), std::ios::binary);
    out << AText;
    return FTmp / AName;
  }

  /// The whole log file.
  static std::string RawLog() {
    std::ifstream in(vcl::StringToUtf8(qrl::TQvLogSettings::LogFilePath()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// The texts the log `name` wrote, in order (the first line of each entry).
  static std::vector<std::string> Texts(const std::string& AName) {
    std::vector<std::string> texts;
    const std::string all = RawLog();
    const std::string tag = AName + "| ";
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = all.substr(start, end - start);
      if (line.compare(0, tag.size(), tag) == 0) texts.push_back(line.substr(tag.size()));
      else if (line == AName + "|") texts.push_back("");
    }
    return texts;
  }
};

/// Registers a new add-in TAddIn under TInterface in AContext and returns it as TInterface
/// (initialised by the query).
template <class TAddIn, class TInterface, class... Args>
vcl::IPtr<TInterface> Register(const vcl::IPtr<qrl::IQvApplicationContext>& AContext, Args&&... AArgs) {
  vcl::IPtr<TInterface> addIn = vcl::New<TAddIn>(std::forward<Args>(AArgs)...).template As<TInterface>();
  AContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(TInterface::IID,
                                                                        addIn.template As<vcl::IInterface>());
  return AContext->GetExtension<TInterface>();
}

}  // namespace projecttest
