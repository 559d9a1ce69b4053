// Two driver objects used from two threads at once: one sends payment orders while the other
// writes statement documents into files as it reads them. Each object is the host's alone; what
// they share (the encodings, the module's units, the clock, the log switch) must hold under both.
// This file runs in the ThreadSanitizer stage too.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

/// An order of ARows domestic payments, the ordering account after the rows.
std::string Order(int ARows) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PaymentOrder><Rows>";
  for (int i = 1; i <= ARows; ++i)
    xml += "<Row><Amount>" + std::to_string(i) + ".25</Amount><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
           "<VarSymbol>" + std::to_string(i) + "</VarSymbol><SentDate>20240308</SentDate>"
           "<TargetCompany><Name>Dodavatel " + std::to_string(i) + "</Name></TargetCompany>"
           "<CurrencyCode>CZK</CurrencyCode><ForeignIssue>0</ForeignIssue></Row>";
  return xml + "</Rows><BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount></PaymentOrder>";
}

/// A statement of ALines transaction lines (35 fields, type 1), in code page 1250.
std::string Statement(int ALines) {
  std::u16string text;
  for (int i = 1; i <= ALines; ++i) {
    std::vector<std::u16string> fields(35, u"\"\"");
    fields[7] = u"\"+" + vcl::Utf8ToString(std::to_string(i)) + u"00\"";
    fields[10] = u"\"Platba č. " + vcl::Utf8ToString(std::to_string(i)) + u"\"";
    fields[18] = u"\"1\"";
    for (size_t f = 0; f < fields.size(); ++f) text += (f ? u";" : u"") + fields[f];
    text += u"\r\n";
  }
  return hbdtest::Cp1250(text);
}

std::string ReadAll(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DriverThreadsTest : public hbdtest::DriverFixture {};

TEST_F(DriverThreadsTest, ASendAndAStreamedReceiveRunSideBySide) {
  constexpr int kRounds = 4;
  std::filesystem::create_directory(FTmp.Native("exp"));
  std::filesystem::create_directory(FTmp.Native("in"));
  std::ofstream(FTmp.Native("in/v.TXT"), std::ios::binary) << Statement(500);
  const std::string order = Order(500);

  // The document a lone receive writes: each concurrent one must write the same bytes.
  auto receiver = [&](int ARound) {
    auto driver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>();
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Path("in"));
    driver->SaveProperties(params);
    driver->SetExtraProperty(u"ImportFile", Path("in/v.TXT").c_str());
    driver->SetExtraProperty(u"ReceivedDataFile", Path("doc" + std::to_string(ARound) + ".xml").c_str());
    return driver->ReceiveBankStatement();
  };
  ASSERT_GT(receiver(-1), 0);
  const std::string expected = ReadAll(FTmp.Native("doc-1.xml"));
  ASSERT_GT(expected.size(), 1000u);

  std::vector<vcl::Integer> sent(kRounds, -1), received(kRounds, -1);
  std::thread sender([&] {
    auto driver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>();
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(Path("exp"));
    driver->SaveProperties(params);
    for (int i = 0; i < kRounds; ++i)
      sent[i] = driver->SendPaymentOrder(order.data(), static_cast<vcl::Integer>(order.size()));
  });
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) received[i] = receiver(i);
  });
  sender.join();
  reader.join();

  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(sent[i], 1) << "send " << i;
    EXPECT_GT(received[i], 0) << "receive " << i;
    EXPECT_EQ(ReadAll(FTmp.Native("doc" + std::to_string(i) + ".xml")), expected) << "receive " << i;
  }
  // Every send published a payment file of its own, each of 500 lines.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(FTmp.Native("exp"))) files.push_back(e.path());
  ASSERT_EQ(files.size(), static_cast<size_t>(kRounds));
  for (const auto& f : files) {
    const std::string bytes = ReadAll(f);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 500) << f;
  }
}

}  // namespace
