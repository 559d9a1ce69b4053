// Test fixture of the logs: a private folder with its own QORVA.CFG and log folder, the event
// monitor and log units started for each test and stopped after it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "os/TempFolder.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace logtest {

class LogFixture : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;

  void SetUp() override {
    std::filesystem::create_directory(FTmp.Native("logs"));
    qrl::SetLogsConfigurationFile(FTmp / "QORVA.CFG");
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
  }
  void TearDown() override {
    qrl::FinalizeLogsUnit();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(vcl::String());
  }

  /// Writes QORVA.CFG: the sections Client and Server, [Logs] with the log folder `logs` of the
  /// private folder, then `text`.
  void Config(const std::string& AText, bool AWithServer = true, const std::string& ALogs = "logs") {
    std::ofstream out(FTmp.Native("QORVA.CFG"), std::ios::binary);
    out << "[Client]\n" << (AWithServer ? "[Server]\n" : "") << "[Logs]\nLogsDirectory=" << FTmp.Native(ALogs)
        << "\n" << AText;
  }
  /// The machine's section prefix ("<machine>:").
  static std::string Machine() { return vcl::StringToUtf8(qrl::QRLSystem::GetMachineName()) + ":"; }

  /// The content of the current log file; empty when it does not exist.
  static std::string LogText() { return FileText(vcl::StringToUtf8(qrl::TQvLogSettings::LogFilePath())); }
  static std::string FileText(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// The lines of the log file (without their CR LF).
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = LogText();
    size_t start = 0;
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
      lines.push_back(text.substr(start, p - start));
    return lines;
  }
  /// The texts of the lines written with the line format "%3:s" by the log `name`.
  static std::vector<std::string> Texts(const std::string& AName) {
    std::vector<std::string> texts;
    const std::string tag = AName + " ";
    for (const std::string& line : LogLines())
      if (line.compare(0, tag.size(), tag) == 0) texts.push_back(line.substr(tag.size()));
    return texts;
  }
  /// The calling thread's monitor summary without the separator.
  static vcl::String Memory() {
    vcl::String s = qrl::GetMonitorList()->Get()->Summary();
    s.pop_back();
    return s;
  }
};

}  // namespace logtest
