// The Velloncourt Bank driver object: its identity, its entry in the properties blob and the unit
// that creates it into the module's global.
#include <gtest/gtest.h>

#include "base/Guid.h"
#include "core/Params.h"
#include "driver/DriverTestSupport.h"
#include "driver/VelloncourtBank.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"

namespace {

using DriverObjectTest = hbdtest::DriverFixture;

TEST_F(DriverObjectTest, Identity) {
  // The buffer holds 16 char16_t units, which is 32 bytes. The sizes passed below are bytes, so 32
  // covers the 15-unit name with one unit left over.
  char16_t name[16] = {};
  EXPECT_EQ(FDriver->GetDriverName(name, 32), 15);
  EXPECT_EQ(std::u16string(name, 15), u"VelloncourtBank");
  EXPECT_EQ(name[15], u'\0');  // nothing written after the name
  EXPECT_EQ(FDriver->GetDriverName(name, 30), 15);
  // 30 bytes hold exactly the 15 units of the name and still succeed; 28 bytes hold only 14, and
  // the result is 0 instead of a shortened length.
  EXPECT_EQ(FDriver->GetDriverName(name, 28), 0);
  EXPECT_EQ(vcl::GUIDToString(FDriver->GetDriverID()), u"{AA4E306B-BA32-49C9-A5F0-AD53626A2511}");
  EXPECT_EQ(FDriver->GetBankInfo(), 6);
  EXPECT_EQ(FDriver->GetSupportedStructureID(), 1);
  EXPECT_EQ(FDriver->GetWhoIsWho(), 37004);
}

TEST_F(DriverObjectTest, InitDriverPropertiesMarksNonVisualSupport) {
  // Null data of size 0 is accepted as an empty blob, so the single entry checked below comes from
  // the driver itself.
  EXPECT_EQ(FDriver->InitDriverProperties(nullptr, 0), 1);
  core::TQvParameters& blob = Blob();
  ASSERT_EQ(blob.Count(), 1);
  EXPECT_EQ(blob.GetParam(0)->Name(), u"SupportNonVisualExecution");
  EXPECT_EQ(blob.GetParam(0)->DataType(), core::dtInteger);
  EXPECT_EQ(blob.GetParam(0)->AsInteger(), 11);
  EXPECT_GT(FDriver->GetPropertiesSize(), 0);

}

TEST_F(DriverObjectTest, UnreadablePropertiesFailWithTheBytesKept) {
  const char garbage[] = "not a parameter stream";
  // 22 is the text's length without its terminating zero. The size check after the throw shows
  // that the failed call still left all 22 bytes in the driver.
  EXPECT_ANY_THROW(FDriver->InitDriverProperties(garbage, 22));
  EXPECT_EQ(FDriver->GetPropertiesSize(), 22);
}

TEST(DriverUnit, CreatesAndFreesTheModulesDriver) {
  // The global must start out null, otherwise the checks after the initialization would not show
  // that this call created the driver.
  ASSERT_EQ(hbd::HBDriver, nullptr);
  hbd::InitializeVelloncourtBankUnit();
  ASSERT_NE(hbd::HBDriver, nullptr);
  EXPECT_NE(dynamic_cast<hbd::TQvVelloncourtBankHBDriver*>(hbd::HBDriver), nullptr);
  EXPECT_EQ(hbd::HBDriver->GetBankInfo(), 6);
  // Kept to compare addresses: a second object would also be non-null, but not equal to this one.
  hbd::TQvCustomHBDriver* first = hbd::HBDriver;
  hbd::InitializeVelloncourtBankUnit();  // once only
  EXPECT_EQ(hbd::HBDriver, first);
  hbd::FinalizeVelloncourtBankUnit();
  EXPECT_EQ(hbd::HBDriver, nullptr);
  hbd::FinalizeVelloncourtBankUnit();  // harmless
}

TEST(DriverUnit, GivesTheDriverItsLogWhenTheLogsAreUp) {
  ostest::TempFolder tmp;
  // The path is set before the log units start, and the event monitor starts before the log. The
  // teardown runs in reverse, with the driver first, while its log is still up.
  qrl::SetLogsConfigurationFile(tmp / "QORVA.CFG");
  qrl::InitializeEventMonitorUnit();
  qrl::InitializeLogUnit();
  hbd::InitializeVelloncourtBankUnit();
  auto* driver = dynamic_cast<hbd::TQvVelloncourtBankHBDriver*>(hbd::HBDriver);
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->Log(), nullptr);
  EXPECT_EQ(driver->Log()->Name(), u"VelloncourtBank");
  hbd::FinalizeVelloncourtBankUnit();
  qrl::FinalizeLogUnit();
  qrl::FinalizeEventMonitorUnit();
  qrl::SetLogsConfigurationFile(vcl::String());
}

}  // namespace
