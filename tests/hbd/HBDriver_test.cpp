// The driver base through a small driver of the tests: buffers, the blob, the received data, the
// extra properties, the dialog and the payment-file writing.
#include "hbd/HBDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

/// A driver whose bank-specific operations the test scripts.
class TTestDriver : public hbd::TQvCustomHBDriver {
 public:
  vcl::String Name = u"VelloncourtBank";
  bool NameRaises = false;
  std::function<vcl::Integer(const vcl::IPtr<data::IQvXMLDOMDocument>&)> Send;
  std::function<bool(const vcl::IPtr<data::IQvXMLDOMDocument>&)> Receive;
  std::function<std::unique_ptr<hbd::IQvHBPropertiesDialog>()> Dialog;

 protected:
  vcl::String DoGetDriverName() override {
    if (NameRaises) throw vcl::Exception(u"no name");
    return Name;
  }
  vcl::TGUID DoGetDriverID() override { return vcl::GuidOf("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"); }
  vcl::Integer DoGetBankInfo() override { return 6; }
  vcl::Integer DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override {
    return Send ? Send(ADocument) : 0;
  }
  bool DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override {
    return Receive ? Receive(ADocument) : false;
  }
  std::unique_ptr<hbd::IQvHBPropertiesDialog> DoCreatePropertiesDialog() override {
    return Dialog ? Dialog() : nullptr;
  }
};

struct NameCase {
  vcl::Integer BufferSize;
  vcl::Integer Expected;  // -1: the odd-size assertion
};

class GetDriverNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(GetDriverNameTest, CopiesTheNameOrRefusesTheBuffer) {
  TTestDriver driver;
  char16_t buffer[20];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  const NameCase& c = GetParam();
  if (c.Expected < 0) {
    EXPECT_THROW(driver.GetDriverName(buffer, c.BufferSize), vcl::EAssertionFailed);
    return;
  }
  EXPECT_EQ(driver.GetDriverName(buffer, c.BufferSize), c.Expected);
  if (c.Expected > 0) {
    EXPECT_EQ(vcl::String(buffer, 15), u"VelloncourtBank");
    EXPECT_EQ(buffer[15], u'#') << "no terminating zero is written";
  } else {
    EXPECT_EQ(buffer[0], u'#');
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GetDriverNameTest,
                         testing::Values(NameCase{32, 15}, NameCase{30, 15}, NameCase{28, 0},
                                         NameCase{31, -1}, NameCase{-3, -1}, NameCase{-2, 0},
                                         NameCase{0, 0}));

TEST(DriverBase, NameThatRaisesGivesZero) {
  TTestDriver driver;
  driver.NameRaises = true;
  char16_t buffer[20];
  EXPECT_EQ(driver.GetDriverName(buffer, sizeof buffer), 0);
}

TEST(DriverBase, FixedNumbers) {
  TTestDriver driver;
  EXPECT_EQ(driver.GetSupportedStructureID(), 1);
  EXPECT_EQ(driver.GetWhoIsWho(), 37004);
  EXPECT_EQ(driver.GetBankInfo(), 6);
  EXPECT_EQ(driver.GetDriverID(), vcl::GuidOf("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"));
}

std::vector<uint8_t> Read(hbd::TQvCustomHBDriver& ADriver, vcl::Integer ASize, vcl::Integer& ACount) {
  std::vector<uint8_t> out(static_cast<size_t>(ASize > 0 ? ASize : 0), 0xEE);
  ACount = ADriver.GetPropertiesData(out.data(), ASize);
  return out;
}

TEST(DriverBase, PropertiesDataIsReadFromTheStartEveryTimeAndNeverPastTheBuffer) {
  TTestDriver driver;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  driver.PropertiesStream().WriteBuffer(bytes, sizeof bytes);
  EXPECT_EQ(driver.GetPropertiesSize(), 5);

  vcl::Integer count = 0;
  std::vector<uint8_t> first = Read(driver, 8, count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 5), std::vector<uint8_t>(bytes, bytes + 5));
  EXPECT_EQ(first[5], 0xEE);
  EXPECT_EQ(Read(driver, 8, count), first) << "the blob is not consumed";

  std::vector<uint8_t> part = Read(driver, 3, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(part, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(driver.GetPropertiesData(part.data(), -1), 0);
  EXPECT_EQ(driver.GetPropertiesData(nullptr, 5), 0);
}

TEST(DriverBase, ReceivedDataStartsEmpty) {
  TTestDriver driver;
  uint8_t buffer[4] = {};
  EXPECT_EQ(driver.GetReceivedData(buffer, 4), 0);
}

struct InitCase {
  const char* Name;
  std::vector<uint8_t> Data;
  vcl::Integer Size;
  std::vector<uint8_t> Blob;
};

TEST(DriverBase, InitDriverPropertiesReplacesTheBlob) {
  const std::vector<uint8_t> data = {9, 8, 7};
  const InitCase cases[] = {
      {"all bytes", data, 3, data},
      {"first bytes", data, 2, {9, 8}},
      {"size 0", data, 0, {}},
      {"negative size", data, -5, {}},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestDriver driver;
    const uint8_t old[] = {1, 1, 1, 1, 1, 1};
    driver.PropertiesStream().WriteBuffer(old, sizeof old);
    EXPECT_EQ(driver.InitDriverProperties(c.Data.data(), c.Size), 1);
    vcl::Integer count = 0;
    std::vector<uint8_t> blob = Read(driver, 16, count);
    blob.resize(static_cast<size_t>(count));
    EXPECT_EQ(blob, c.Blob);
  }
}

TEST(DriverBase, InitDriverPropertiesWithoutDataKeepsTheBlob) {
  TTestDriver driver;
  const uint8_t old[] = {1, 2};
  driver.PropertiesStream().WriteBuffer(old, sizeof old);
  EXPECT_THROW(driver.InitDriverProperties(nullptr, 4), vcl::EArgumentNilException);
  EXPECT_EQ(driver.GetPropertiesSize(), 2);
}

}  // namespace
