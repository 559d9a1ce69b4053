// The driver base through a small driver of the tests: buffers, the blob, the received data, the
// extra properties, the dialog and the payment-file writing.
#include "hbd/HBDriver.h"

#include "data/XML.h"
#include "vcl/Utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

/// A driver whose bank-specific operations the test scripts.
class TTestDriver : public hbd::TQvCustomHBDriver {
 public:
  // Fifteen characters, so 30 bytes of UTF-16; the buffer sizes and expected counts in the name
  // tests depend on this length.
  vcl::String Name = u"VelloncourtBank";
  bool NameRaises = false;
  // A hook left empty falls back to a neutral answer: 0 from sending, false from receiving, no
  // dialog. A test sets just the hook it needs.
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

// The buffer is prefilled with '#' so that a write in the wrong place shows: after a copy the
// character behind the name must still be '#', and after a refusal so must the first one.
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

// Sizes are in bytes while the result counts characters. 30 bytes hold the name exactly and give
// 15; 28 bytes hold just 14 characters, so nothing is copied and the result is 0, not a shortened
// name. The odd-size check also covers negative sizes: -3 raises, while -2 passes it and gives 0.
INSTANTIATE_TEST_SUITE_P(Sizes, GetDriverNameTest,
                         testing::Values(NameCase{32, 15}, NameCase{30, 15}, NameCase{28, 0},
                                         NameCase{31, -1}, NameCase{-3, -1}, NameCase{-2, 0},
                                         NameCase{0, 0}));

TEST(DriverBase, NameThatRaisesGivesZero) {
  TTestDriver driver;
  // The exception must not leave GetDriverName; the caller sees 0, the same answer as for a buffer
  // that is too small.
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

// Reads the blob into a buffer filled with 0xEE, so bytes the driver did not write can be told
// from copied ones. A negative size makes an empty vector but is still passed on unchanged.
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

  // A buffer smaller than the blob gets the first bytes and their count, unlike the driver name,
  // which is refused when it does not fit.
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
    // The old blob is longer than any new one in the table, so bytes left over from it would show
    // up in the count and in the comparison.
    const uint8_t old[] = {1, 1, 1, 1, 1, 1};
    driver.PropertiesStream().WriteBuffer(old, sizeof old);
    EXPECT_EQ(driver.InitDriverProperties(c.Data.data(), c.Size), 1);
    vcl::Integer count = 0;
    std::vector<uint8_t> blob = Read(driver, 16, count);
    // Cuts off the 0xEE filler behind the bytes that were read, leaving the blob itself for the
    // comparison.
    blob.resize(static_cast<size_t>(count));
    EXPECT_EQ(blob, c.Blob);
  }
}

TEST(DriverBase, InitDriverPropertiesWithoutDataKeepsTheBlob) {
  TTestDriver driver;
  const uint8_t old[] = {1, 2};
  driver.PropertiesStream().WriteBuffer(old, sizeof old);
  // Missing data with a positive size must raise before the old blob is cleared; the size check
  // below proves that order.
  EXPECT_THROW(driver.InitDriverProperties(nullptr, 4), vcl::EArgumentNilException);
  EXPECT_EQ(driver.GetPropertiesSize(), 2);
}

TEST(DriverBase, SendPaymentOrderHandsTheParsedDocumentToTheDriver) {
  TTestDriver driver;
  vcl::String root, amount;
  driver.Send = [&](const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
    root = ADocument->GetElementName();
    // The calls move the document's current position, so their order matters: first to Rows, then
    // into its first Row, where Amount is read by its bare name.
    ADocument->FindElement(u"Rows", false, 1);
    ADocument->OpenFirstChild();
    amount = ADocument->ReadAsString(u"Amount", u"");
    return 1;
  };
  const std::string xml = "<?xml version=\"1.0\"?>\n<Order>\n  <Rows>\n    <Row><Amount>12.5</Amount></Row>\n"
                          "  </Rows>\n</Order>\n";
  EXPECT_EQ(driver.SendPaymentOrder(xml.data(), static_cast<vcl::Integer>(xml.size())), 1);
  EXPECT_EQ(root, u"Order");
  EXPECT_EQ(amount, u"12.5");
}

TEST(DriverBase, SendPaymentOrderRefusesBytesThatAreNoDocument) {
  TTestDriver driver;
  // Shows that the failure comes before the driver's own operation: the hook must not run for
  // mismatched tags, a zero length or a null pointer.
  bool called = false;
  driver.Send = [&](const vcl::IPtr<data::IQvXMLDOMDocument>&) {
    called = true;
    return 1;
  };
  const std::string broken = "<Order><Rows></Order>";
  EXPECT_ANY_THROW(driver.SendPaymentOrder(broken.data(), static_cast<vcl::Integer>(broken.size())));
  EXPECT_ANY_THROW(driver.SendPaymentOrder(broken.data(), 0));
  EXPECT_ANY_THROW(driver.SendPaymentOrder(nullptr, 10));
  EXPECT_FALSE(called);
}

TEST(DriverBase, ReceiveBankStatementKeepsTheDocumentAsUtf16AndKeepsTheOldOneOnFailure) {
  TTestDriver driver;
  bool succeed = true;
  vcl::String text = u"první";
  // The hook captures by reference, so changing succeed and text later steers the second call
  // without setting a new hook.
  driver.Receive = [&](const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
    EXPECT_EQ(ADocument->GetElementName(), u"ZEFA-RQ-BankStatement");
    ADocument->CreateChildElement(u"Rows");
    ADocument->AddChildElementWithText(u"Note", text);
    return succeed;
  };
  const vcl::Integer size = driver.ReceiveBankStatement();
  ASSERT_GT(size, 4);
  // Four spare bytes make the buffer larger than the document, so the count returned below must be
  // the document's real size and not the size asked for.
  std::vector<uint8_t> first(static_cast<size_t>(size) + 4, 0);
  EXPECT_EQ(driver.GetReceivedData(first.data(), size + 4), size);
  first.resize(static_cast<size_t>(size));
  // FF FE is the byte order mark of little-endian UTF-16. The body starts behind it, hence the
  // offset of 2 and the halving of the remaining bytes into characters.
  EXPECT_EQ(first[0], 0xFF);
  EXPECT_EQ(first[1], 0xFE);
  const vcl::String body(reinterpret_cast<const char16_t*>(first.data() + 2), (first.size() - 2) / 2);
  EXPECT_NE(body.find(u"<ZEFA-RQ-BankStatement><Rows><Note>první</Note></Rows></ZEFA-RQ-BankStatement>"),
            vcl::String::npos)
      << vcl::StringToUtf8(body);

  // The hook still builds a document, now with another text, but returns false. The result is 0,
  // and the bytes read afterwards must equal those of the first statement, so the new document may
  // be stored only after success.
  succeed = false;
  text = u"druhý";
  EXPECT_EQ(driver.ReceiveBankStatement(), 0);
  std::vector<uint8_t> again(first.size(), 0);
  EXPECT_EQ(driver.GetReceivedData(again.data(), size), size);
  EXPECT_EQ(again, first) << "a failed statement keeps the previous one";

  // Unlike the name query, receiving lets an exception through to the caller; the earlier
  // statement must still be there with its full size.
  driver.Receive = [](const vcl::IPtr<data::IQvXMLDOMDocument>&) -> bool { throw vcl::EAbort(u""); };
  EXPECT_THROW(driver.ReceiveBankStatement(), vcl::EAbort);
  EXPECT_EQ(driver.GetReceivedData(again.data(), size), size);
}

}  // namespace
