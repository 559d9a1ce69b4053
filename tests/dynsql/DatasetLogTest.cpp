// The dataset log: the unit makes the "DataSet" log, and opening and closing a dataset write their
// entries to it, only while it is active.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestTempFolder.h"
#include "base/Utf.h"
#include "dynsql/DataRows.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace {

// Runs the log units with a configuration file in a temporary folder and reads back what a dataset
// writes. SetUp starts the event monitor, then the log unit, then the dataset unit that makes the
// log; TearDown ends them in reverse. The log's target is memory, and Memory() returns the
// monitor's summary, in which the test looks for its entries.
class DatasetLog : public ::testing::Test {
 protected:
  void SetUp() override {
    qrl::SetLogsConfigurationFile((FDir / "QORVA.CFG").u16string());
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    ASSERT_EQ(dynsql::TQvCustomDataSet::DataSetLog(), nullptr);
    dynsql::TQvCustomDataSet::InitializeUnit();
    FLog = dynsql::TQvCustomDataSet::DataSetLog();
    ASSERT_NE(FLog, nullptr);
    ASSERT_EQ(qrl::TQvLogSettings::FindLog(u"DataSet"), FLog);
    FLog->SetLevel(qrl::logDebug);
    FLog->SetTargets({qrl::ltMemory});
    FLog->SetLineFormat(u"%3:s");
    // Drops whatever was collected during the setup, so the searches see only what the test
    // causes.
    qrl::GetMonitorList()->Get()->Clear();
  }
  void TearDown() override {
    dynsql::TQvCustomDataSet::FinalizeUnit();
    EXPECT_EQ(dynsql::TQvCustomDataSet::DataSetLog(), nullptr);
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(vcl::String());
  }
  static std::string Memory() { return vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary()); }

  mirvanetest::TempFolder FFolder{"datasetlog-"};
  // Initialized from FFolder, so it must stay declared after it.
  std::filesystem::path FDir{FFolder.Path()};
  qrl::TQvCustomLog* FLog = nullptr;
};

TEST_F(DatasetLog, OpeningAndClosingAreLoggedOnlyWhileTheLogIsActive) {
  // A local of the test body, so its destructor closes it before TearDown ends the log.
  dynsql_test::TDataRows ds;
  ds.SetName(u"Rows");
  ds.AddRow(u"0000000001", 10, u"Ann", 1.5);
  const std::string prefix = vcl::StringToUtf8(ds.ClassName()) + "(Rows).";

  FLog->SetEnabled(false);
  ds.Open();
  ds.Close();
  EXPECT_EQ(Memory().find(prefix), std::string::npos) << Memory();

  FLog->SetEnabled(true);
  ds.Open();
  ds.Close();
  const std::string memory = Memory();
  // Entering writes the method with the text and a trailing blank; leaving only the method.
  const std::string expected[] = {prefix + "InternalOpen  ()", "<-- (" + prefix + "InternalOpen)",
                                  prefix + "InternalClose  ()", "<-- (" + prefix + "InternalClose)"};
  // Each search starts behind the previous match, so the entries must come in this order, though
  // other text may stand between them.
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = memory.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n" << memory;
    at = found + e.size();
  }
}

}  // namespace
