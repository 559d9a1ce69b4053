// The payment file of the Velloncourt Bank driver: the line formats, the file name and its safe
// publication (this part), and the whole export through the driver object (below).
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "data/QvPlainXml.h"
#include "driver/Consts.h"
#include "driver/DriverDialogs.h"
#include "driver/DriverTestSupport.h"
#include "driver/VelloncourtBank.h"
#include "driver/VelloncourtBankFiles.h"
#include "os/FileSys.h"
#include "os/MappedFile.h"
#include "os/TempFolder.h"
#include "runtime/QRLEncoding.h"

namespace {

using hbd::CFxVelloncourtBankFiles;
using hbd::TQvVelloncourtPayment;

std::string PaymentU8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

std::string PaymentReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TQvVelloncourtPayment SamplePayment() {
  TQvVelloncourtPayment p;
  p.Hundredths = 123456;
  p.OrderingPrefix = u"000035";
  p.OrderingNumber = u"1234567890";
  p.TargetPrefix = u"000019";
  p.TargetNumber = u"2000145399";
  p.TargetBankCode = u"0800";
  p.TargetBankAccount = u"19-2000145399/0800";
  p.TargetBankName = u"Ceska sporitelna";
  p.ConstSymbolCode = u"0308";
  p.VarSymbol = u"20240001";
  p.CurrencyCode = u"EUR";
  p.CompanyName = u"Acme GmbH";
  p.CompanyStreet = u"Hauptstrasse 1";
  p.CompanyCity = u"Wien";
  p.CompanyCountry = u"AT";
  p.ForeignIssue = u"1";
  p.SentDate = vcl::EncodeDate(2024, 3, 7);
  return p;
}

TEST(PaymentLines, DomesticLineHasFifteenFieldsInTheBanksOrder) {
  vcl::String line;
  CFxVelloncourtBankFiles::AppendDomesticLine(line, 1, SamplePayment());
  EXPECT_EQ(PaymentU8(line),
            "\"0000000001\",\"1234567890\",\"123456\",\"0800\",\"0308\",\"20240001\",\"Ceska sporitelna\","
            "\"000019\",\"2000145399\",\"\",\"\",\"\",\"\",\"\",\"20240307\"\r\n");
}

TEST(PaymentLines, ForeignLineHasTwentyThreeFieldsWithTheAmountInWords) {
  TQvVelloncourtPayment p = SamplePayment();
  p.Hundredths = 21;
  vcl::String line;
  CFxVelloncourtBankFiles::AppendForeignLine(line, 12, p);
  EXPECT_EQ(PaymentU8(line),
            "\"0000000012\",\"0000351234567890\",\"21\",\"dvacetjedna\",\"EUR\",\"Acme GmbH\",\"Hauptstrasse 1\","
            "\"Wien\",\"19-2000145399/0800\",\"Ceska sporitelna\",\"\",\"\",\"\",\"1\",\"1\",\"\",\"AT\","
            "\"\",\"\",\"\",\"\",\"\",\"20240307\"\r\n");
}

TEST(PaymentLines, LinesFollowEachOtherInOneBuffer) {
  vcl::String text;
  for (int i = 1; i <= 3; ++i) CFxVelloncourtBankFiles::AppendDomesticLine(text, i, SamplePayment());
  const std::string s = PaymentU8(text);
  EXPECT_EQ(s.substr(0, 13), "\"0000000001\",");
  EXPECT_NE(s.find("\r\n\"0000000002\",\"1234567890\""), std::string::npos);
  EXPECT_NE(s.find("\r\n\"0000000003\","), std::string::npos);
  EXPECT_EQ(s.find(",,"), std::string::npos);
}

TEST(PaymentLines, AFieldNeverBreaksItsLine) {
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"plain", "plain"},
      {u"say \"hi\"", "say 'hi'"},
      {u"two\r\nlines", "two  lines"},
      {u"tab\there", "tab here"},
      {u"\"", "'"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::CleanField(c.in)), c.out);
    vcl::String line;
    CFxVelloncourtBankFiles::AppendField(line, c.in);
    EXPECT_EQ(PaymentU8(line), std::string("\"") + c.out + "\"");
  }
  TQvVelloncourtPayment p = SamplePayment();
  p.TargetBankName = u"Bank \"X\"\r\nline";
  vcl::String line;
  CFxVelloncourtBankFiles::AppendDomesticLine(line, 1, p);
  EXPECT_NE(PaymentU8(line).find("\"Bank 'X'  line\""), std::string::npos);
  EXPECT_EQ(PaymentU8(line).find("\r\n"), PaymentU8(line).size() - 2);
}

/// The domestic line of the sample payment with the bank name AName, and the field the line must
/// hold for it: quoted, without diacritics, made safe.
std::pair<vcl::String, vcl::String> LineWithBankName(const std::u16string& AName) {
  TQvVelloncourtPayment p = SamplePayment();
  p.TargetBankName = AName;
  vcl::String line;
  CFxVelloncourtBankFiles::AppendDomesticLine(line, 1, p);
  return {line, u"\"" + CFxVelloncourtBankFiles::CleanField(qrl::QRLEncoding::RemoveDiacritics(AName)) + u"\""};
}

// Fields are copied several characters at a time: each character a field changes, and those next to
// them in value (below the quote, beyond ASCII, a character whose low byte is a quote's), at every
// place of fields of every length up to three groups.
TEST(PaymentLines, EveryCharacterIsCheckedWhereverItStands) {
  const char16_t characters[] = {u'"',    u'\r',   u'\n',   u'\t',   u'\x01', u'!',    u'#',    u'\x7F',
                                 u'\x80', u'\xE1', u'\x100', u'\x122', u'\x2022', u'\xFF41'};
  for (size_t length = 1; length <= 12; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const char16_t c : characters) {
        std::u16string name = std::u16string(u"Ab0 z9yX-w1.").substr(0, length);
        name[at] = c;
        const auto [line, field] = LineWithBankName(name);
        EXPECT_NE(line.find(u"," + field + u","), vcl::String::npos) << length << " " << at << " " << int(c);
      }
    }
  }
}

TEST(PaymentLines, ALongTextLosesItsDiacriticsAcrossThePiecesItIsWrittenIn) {
  // Longer than the pieces a field is written in; a pattern of odd length puts composed letters,
  // decomposed ones (a letter and its combining mark), quotes and line breaks at every offset of
  // a piece's end.
  const std::u16string unit = u"Žlu\x0165ou\x010Dk\x00FD ke\x0301\"\r\nn";
  std::u16string name;
  while (name.size() < 70000) name += unit;
  const auto [line, field] = LineWithBankName(name);
  EXPECT_NE(line.find(field), vcl::String::npos);
  EXPECT_EQ(line.find(u"\r\n"), line.size() - 2);
  for (char16_t c : line) ASSERT_LT(c, 0x80) << "a diacritic was left";
}

TEST(PaymentLines, AmountsInHundredthsRoundHalvesToEven) {
  struct Case {
    double amount;
    long long hundredths;
  } cases[] = {
      {1234.565, 123456}, {0, 0}, {12.5, 1250}, {0.125, 12}, {0.135, 14}, {-3.005, -300}, {1e12, 100000000000000LL},
  };
  for (const Case& c : cases) EXPECT_EQ(CFxVelloncourtBankFiles::AmountToHundredths(c.amount), c.hundredths) << c.amount;
  EXPECT_THROW(CFxVelloncourtBankFiles::AmountToHundredths(1e300), vcl::EInvalidOp);
}

TEST(PaymentLines, DatesAndKinds) {
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(0)), "18991230");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::EncodeDate(2025, 12, 31))), "20251231");
  // Years of fewer than four digits are padded with zeros.
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::EncodeDate(999, 1, 2))), "09990102");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::EncodeDate(10, 10, 10))), "00101010");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::EncodeDate(1, 1, 1))), "00010101");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(vcl::EncodeDate(9999, 12, 31))), "99991231");
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsForeignKind(u"Z"));
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsForeignKind(u"z"));
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsForeignKind(u"X"));
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsForeignKind(u"T"));
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsForeignKind(u""));
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsForeignKind(u"ZZ"));
}

// The line number padded to ten digits, the amount in hundredths as written and the due date as
// DateYYYYMMDD writes it, at the ends of their ranges, dates alternating.
TEST(PaymentLines, NumbersAmountsAndDatesOfALine) {
  const struct {
    vcl::Integer Number;
    vcl::Int64 Hundredths;
    vcl::TDateTime Date;
    const char* Start;
  } cases[] = {
      {1, 0, vcl::EncodeDate(2024, 3, 7), "\"0000000001\",\"1234567890\",\"0\","},
      {0, -1, 0, "\"0000000000\",\"1234567890\",\"-1\","},
      {1234567890, INT64_MAX, vcl::EncodeDate(2024, 3, 7),
       "\"1234567890\",\"1234567890\",\"9223372036854775807\","},
      {2147483647, INT64_MIN, vcl::EncodeDate(999, 1, 2), "\"2147483647\",\"1234567890\",\"-9223372036854775808\","},
      {-5, 100, vcl::EncodeDate(9999, 12, 31), "\"00000000-5\",\"1234567890\",\"100\","},
      {-2147483647 - 1, 5, vcl::EncodeDate(999, 1, 2), "\"-214748364\",\"1234567890\",\"5\","},
      {10, 99, vcl::EncodeDate(2024, 3, 7), "\"0000000010\",\"1234567890\",\"99\","},
      {-9, -1000, 0, "\"00000000-9\",\"1234567890\",\"-1000\","},
      {987654, 10203, vcl::EncodeDate(2024, 3, 7), "\"0000987654\",\"1234567890\",\"10203\","},
  };
  for (const auto& c : cases) {
    TQvVelloncourtPayment p = SamplePayment();
    p.Hundredths = c.Hundredths;
    p.SentDate = c.Date;
    vcl::String line;
    CFxVelloncourtBankFiles::AppendDomesticLine(line, c.Number, p);
    const std::string text = PaymentU8(line);
    EXPECT_EQ(text.substr(0, std::string(c.Start).size()), c.Start);
    EXPECT_EQ(text.substr(text.size() - 12),
              "\"" + PaymentU8(CFxVelloncourtBankFiles::DateYYYYMMDD(c.Date)) + "\"\r\n");
  }
}

TEST(PaymentFileName, MonthDayAndCounter) {
  const vcl::TDateTime march7 = vcl::EncodeDate(2024, 3, 7);
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::PaymentFileName(u"0000", march7, 1)), "0000030701.EIB");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::PaymentFileName(u"AB", vcl::EncodeDate(2024, 12, 31), 99)), "AB123199.EIB");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::FolderWithDelimiter(u"  /tmp/exp ")), "/tmp/exp/");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::FolderWithDelimiter(u"/tmp/exp/")), "/tmp/exp/");
  EXPECT_EQ(PaymentU8(CFxVelloncourtBankFiles::FolderWithDelimiter(u"   ")), "");
}

TEST(PaymentFileName, PrefixIsLettersDigitsDashAndUnderscoreStartingWithALetterOrDigit) {
  struct Case {
    std::u16string prefix;
    bool safe;
  } cases[] = {
      {u"0000", true},        {u"", true},          {u"AZaz09", true},     {u"-_", false},
      {u"-rf", false},        {u"_x", false},       {u"-", false},         {u"a-_", true},
      {u"9_-", true},         {u"--help", false},
      {u"pay-day_2", true},   {u"a.b", false},      {u"../x", false},      {u"..", false},
      {u"a/b", false},        {u"a\\b", false},     {u"/etc/passwd", false}, {u"x..", false},
      {u"a b", false},        {u"a\tb", false},     {u"a\nb", false},      {u"a\rb", false},
      {u"$(rm -rf x)", false}, {u"`id`", false},     {u"a;b", false},       {u"a|b", false},
      {u"a&b", false},        {u"a>b", false},      {u"a<b", false},       {u"a*", false},
      {u"a?", false},         {u"'a'", false},      {u"\"a\"", false},     {u"~a", false},
      {u"a#b", false},        {u"a%3", false},      {u"a!", false},        {u"{a,b}", false},
      {u"\x7F", false},       {u"\x1B[31m", false}, {u"Č", false},         {u"\xFF21", false},  // full-width A
      {std::u16string(u"a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CFxVelloncourtBankFiles::IsSafeFilePrefix(c.prefix), c.safe) << PaymentU8(c.prefix);
}

// ---- the writer: nothing half-written, nothing overwritten ----

class PaymentFileWriterTest : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  vcl::String Folder() const { return vcl::Utf8ToString(FTmp.Path() + "/"); }
  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(FTmp.Path())) ++n;
    return n;
  }
};

TEST_F(PaymentFileWriterTest, PublishesTheCompleteFileUnderItsName) {
  {
    hbd::TQvPaymentFileWriter w(Folder());
    w.Write("line 1\r\n");
    std::string big(200000, 'x');
    w.Write(big);
    w.Write("end");
    EXPECT_FALSE(os::FileSys::FileExists(Folder() + u"A.EIB"));
    EXPECT_TRUE(w.Publish(u"A.EIB"));
  }
  const std::string content = PaymentReadAll(FTmp.Native("A.EIB"));
  EXPECT_EQ(content.size(), 8u + 200000u + 3u);
  EXPECT_EQ(content.substr(0, 8), "line 1\r\n");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(PaymentFileWriterTest, TheFolderIsSyncedAfterTheLink) {
  // The publication above, run again in a child under strace: the folder's fsync must follow the
  // system call that gives the file its name. (The leak checker cannot run under a tracer.)
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string trace = FTmp.Native("trace");
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -y -qq -e trace=link,linkat,rename,renameat,renameat2,fsync -o '" + trace +
                              "' /proc/" + std::to_string(::getpid()) +
                              "/exe --gtest_filter=PaymentFileWriterTest.PublishesTheCompleteFileUnderItsName "
                              ">/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream lines(PaymentReadAll(trace));
  bool named = false, synced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("A.EIB") != std::string::npos && line.find(" = 0") != std::string::npos) named = true;
    // The folder's descriptor shows its path, which ends with the folder's own name, not a file's.
    if (named && line.find("fsync(") != std::string::npos && line.find(".payment-") == std::string::npos &&
        line.find("mv-os-test-") != std::string::npos && line.find(" = 0") != std::string::npos)
      synced = true;
  }
  EXPECT_TRUE(named) << PaymentReadAll(trace);
  EXPECT_TRUE(synced) << PaymentReadAll(trace);
}

TEST_F(PaymentFileWriterTest, ATakenNameIsNeverOverwritten) {
  std::ofstream(FTmp.Native("A.EIB")) << "someone else's";
  {
    hbd::TQvPaymentFileWriter w(Folder());
    w.Write("mine");
    EXPECT_FALSE(w.Publish(u"A.EIB"));
    EXPECT_TRUE(w.Publish(u"B.EIB"));
  }
  EXPECT_EQ(PaymentReadAll(FTmp.Native("A.EIB")), "someone else's");
  EXPECT_EQ(PaymentReadAll(FTmp.Native("B.EIB")), "mine");
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(PaymentFileWriterTest, AnUnpublishedFileLeavesNothingBehind) {
  {
    hbd::TQvPaymentFileWriter w(Folder());
    w.Write("half");
    EXPECT_TRUE(os::FileSys::FileExists(w.TempName()));
  }
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(PaymentFileWriterTest, AMissingFolderCannotBeCreated) {
  EXPECT_ANY_THROW(hbd::TQvPaymentFileWriter w(Folder() + u"missing/"));
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(PaymentFileWriterTest, AFolderWithoutRightsCannotBeCreated) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  std::filesystem::create_directory(FTmp.Native("ro"));
  ::chmod(FTmp.Native("ro").c_str(), 0500);
  EXPECT_ANY_THROW(hbd::TQvPaymentFileWriter w(vcl::Utf8ToString(FTmp.Native("ro/"))));
  ::chmod(FTmp.Native("ro").c_str(), 0700);
  EXPECT_TRUE(std::filesystem::is_empty(FTmp.Native("ro")));
}

TEST_F(PaymentFileWriterTest, AShortWriteRaisesAndRemovesTheFile) {
  // A file size limit makes the system take fewer bytes than given, as a full disk does.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  low.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  bool raised = false;
  {
    hbd::TQvPaymentFileWriter w(Folder());
    try {
      w.Write(std::string(300000, 'x'));
      w.Close();
    } catch (const vcl::EWriteError&) {
      raised = true;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(EntryCount(), 0u);
}

// ---- the export through the driver object ----

class PaymentExportTest : public hbdtest::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    std::filesystem::create_directory(FTmp.Native("exp"));
    Settings({{u"ExportPath", Path("exp")}});
  }
  /// The names in the export folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FTmp.Native("exp"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string File(const std::string& AName) const { return PaymentReadAll(FTmp.Native("exp/" + AName)); }
  /// From a fresh driver: the payment file AOrder gives as it stands (the export folder left empty),
  /// and AOrder written into the file APath, for a send from its mapping.
  std::string PaymentFileOfOrderWritten(const std::string& AOrder, const std::string& APath) {
    Reset();
    Settings({{u"ExportPath", Path("exp")}});
    EXPECT_EQ(Send(AOrder), 1);
    const std::string expected = File("0000030701.EIB");
    std::filesystem::remove(FTmp.Native("exp/0000030701.EIB"));
    std::ofstream(APath, std::ios::binary) << AOrder;
    return expected;
  }
};

const char* const kTwoRows = R"(<?xml version="1.0" encoding="UTF-8"?>
<PaymentOrder>
  <BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>
  <Rows>
    <Row>
      <Amount>1234.565</Amount>
      <TargetBankAccount>19-2000145399/0800</TargetBankAccount>
      <TargetBankName>Česká spořitelna</TargetBankName>
      <ConstSymbolCode>0308</ConstSymbolCode>
      <VarSymbol>2024001</VarSymbol>
      <SentDate>20240308</SentDate>
      <TargetCompany><Name>Žluťoučký "kůň"</Name><Street>Na Příkopě 1</Street><City>Praha</City><Country>CZ</Country></TargetCompany>
      <CurrencyCode>CZK</CurrencyCode>
      <ForeignIssue>0</ForeignIssue>
    </Row>
    <!-- a comment between the payments is no payment -->
    <?note neither is this?>
    <Row>
      <TargetBankAccount>2000145399/0800</TargetBankAccount>
      <Amount>0.05</Amount>
    </Row>
  </Rows>
</PaymentOrder>
)";

TEST_F(PaymentExportTest, DomesticFileIsWrittenLineByLine) {
  ASSERT_EQ(Send(kTwoRows), 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
  ASSERT_EQ(Files(), std::vector<std::string>{"0000030701.EIB"});
  EXPECT_EQ(File("0000030701.EIB"),
            "\"0000000001\",\"1234567890\",\"123456\",\"0800\",\"0308\",\"2024001\",\"Ceska sporitelna\",\"000019\","
            "\"2000145399\",\"\",\"\",\"\",\"\",\"\",\"20240308\"\r\n"
            "\"0000000002\",\"1234567890\",\"5\",\"0800\",\"\",\"\",\"\",\"000000\",\"2000145399\",\"\",\"\",\"\",\"\","
            "\"\",\"18991230\"\r\n");
}

// Where the values are found: the first node of a name in any ASCII case (a processing
// instruction too), an element's own text and CDATA (blank runs of text left out, the texts of
// elements within it not), the first Rows alone, every element among its children a payment.
TEST_F(PaymentExportTest, ValuesAreFoundAsTheDocumentHoldsThem) {
  const std::string account = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  const auto order = [&](const std::string& ARows) {
    return "<Order>" + account + "<Rows>" + ARows + "</Rows></Order>";
  };
  // The line of a payment to 2000145399/0800 with these amount, symbol, bank name and date fields.
  const auto line = [](const std::string& ANumber, const std::string& AHundredths, const std::string& AVar,
                       const std::string& AName, const std::string& ADate) {
    return "\"" + ANumber + "\",\"1234567890\",\"" + AHundredths + "\",\"0800\",\"\",\"" + AVar + "\",\"" +
           AName + "\",\"000000\",\"2000145399\",\"\",\"\",\"\",\"\",\"\",\"" + ADate + "\"\r\n";
  };
  const std::string to = "<TargetBankAccount>2000145399/0800</TargetBankAccount>";
  // The same with an amount of 9, where the case is about other values.
  const std::string toPaid = to + "<Amount>9</Amount>";
  // The line of a payment of 9 to 2000145399/0800 without an ordering account or any other value.
  const std::string noOrdering =
      "\"0000000001\",\"\",\"900\",\"0800\",\"\",\"\",\"\",\"000000\",\"2000145399\",\"\",\"\",\"\",\"\",\"\",\"18991230\"\r\n";
  const struct {
    const char* What;
    std::string Document;
    std::string File;
  } cases[] = {
      {"names in any case",
       "<order><BANKACCOUNT><bankAccount>35-1234567890/5940</bankAccount></"
       "BANKACCOUNT><ROWS><row><AMOUNT>2.5</AMOUNT>"
       "<targetbankaccount>2000145399/0800</targetbankaccount><varsymbol>7</varsymbol><SENTDATE>20240102</"
       "SENTDATE>"
       "</row></ROWS></order>",
       line("0000000001", "250", "7", "", "20240102")},
      {"a name one letter off is another element's",
       order("<Row>" + toPaid +
             "<Bmount>1</Bmount><Amoun>1</Amoun><Amountt>1</Amountt><VarSymbom>2</VarSymbom><VarSymbo>2</VarSymbo>"
             "<WarSymbol>2</WarSymbol><TargetBankNamf>x</TargetBankNamf><TargetBankNbme>x</TargetBankNbme>"
             "<TargetBankNam>x</TargetBankNam><SentDatE>20240102</SentDatE></Row>"),
       line("0000000001", "900", "", "", "20240102")},
      {"the first node of a name",
       order("<Row><Amount>1</Amount><Amount>2</Amount>" + to +
             "<VarSymbol>8</VarSymbol><VarSymbol>9</VarSymbol></Row>"),
       line("0000000001", "100", "8", "", "18991230")},
      {"a processing instruction as a value",
       order("<Row><?VarSymbol 77?><VarSymbol>78</VarSymbol>" + to + "<?Amount 3?></Row>"),
       line("0000000001", "300", "77", "", "18991230")},
      {"own text and CDATA, blank runs and inner elements left out",
       order("<Row>" + to +
             "<TargetBankName> A<!--c-->B <![CDATA[ ]]><b>inner</b>C</TargetBankName>"
             "<VarSymbol>  <!--x-->\n  <?pi?> </VarSymbol><Amount><![CDATA[4]]>.5</Amount></Row>"),
       line("0000000001", "450", "", " AB  C", "18991230")},
      {"references and entities",
       "<!DOCTYPE Order [<!ENTITY bank \"Banka &#x17D;\">]>" +
           order("<Row>" + toPaid + "<TargetBankName>&bank; &amp; &#x161;&lt;</TargetBankName></Row>"),
       line("0000000001", "900", "", "Banka Z & s<", "18991230")},
      {"values deeper in the payment are not its own",
       order("<Row>" + toPaid + "<Other><Amount>5</Amount><VarSymbol>5</VarSymbol></Other></Row>"),
       line("0000000001", "900", "", "", "18991230")},
      {"every element among the payments, the first Rows alone",
       "<Order>" + account + "<Rows>text<Payment>" + to +
           "<Amount>1</Amount></Payment><?Row x?><!-- c --><Row a=\"1\">" + to +
           "<Amount a=\"2\">2</Amount></Row></Rows><Rows><Row>" + to +
           "<Amount>3</Amount></Row></Rows></Order>",
       line("0000000001", "100", "", "", "18991230") + line("0000000002", "200", "", "", "18991230")},
      {"the ordering account of the first holder, whatever comes later",
       "<Order><?BankAccount "
       "1?><BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount><Rows><Row>" +
           toPaid + "</Row></Rows></Order>",
       noOrdering},
      // The lines of an order whose ordering account comes first are written while it is read.
      {"the ordering account after the payments",
       "<Order><Rows><Row>" + to + "<Amount>1</Amount></Row><Row>" + to + "<Amount>2</Amount></Row></Rows>" +
           account + "</Order>",
       line("0000000001", "100", "", "", "18991230") + line("0000000002", "200", "", "", "18991230")},
      {"an empty holder before the payments", "<Order><BankAccount/><Rows><Row>" + toPaid + "</Row></Rows>" + account + "</Order>",
       noOrdering},
      {"due dates that repeat and change, in one text or in pieces",
       order("<Row>" + to + "<SentDate>20240308</SentDate><Amount>1</Amount></Row><Row>" + to +
             "<SentDate>20240308</SentDate><Amount>2.5</Amount></Row><Row>" + to +
             "<SentDate>20240309</SentDate><Amount>9</Amount></Row><Row>" + toPaid +
             "<SentDate>2024<!--c-->0309</SentDate></Row><Row>" +
             to + "<SentDate>20240308</SentDate><Amount>3<!--c-->1</Amount></Row><Row>" + to +
             "<SentDate></SentDate><Amount>9</Amount></Row><Row>" + toPaid + "<SentDate>20240308</SentDate></Row>"),
       line("0000000001", "100", "", "", "20240308") + line("0000000002", "250", "", "", "20240308") +
           line("0000000003", "900", "", "", "20240309") + line("0000000004", "900", "", "", "20240309") +
           line("0000000005", "3100", "", "", "20240308") + line("0000000006", "900", "", "", "18991230") +
           line("0000000007", "900", "", "", "20240308")},
      {"no ordering account", "<Order><Rows><Row>" + toPaid + "</Row></Rows></Order>", noOrdering},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove_all(FTmp.Native("exp"));
    std::filesystem::create_directory(FTmp.Native("exp"));
    ASSERT_EQ(Send(c.Document), 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
    ASSERT_EQ(Files(), std::vector<std::string>{"0000030701.EIB"});
    EXPECT_EQ(File("0000030701.EIB"), c.File);
  }
}

// A plain order is read without expat; the same order with a processing instruction after it is
// read by expat: both write the same file.
TEST_F(PaymentExportTest, APlainOrderWritesWhatExpatsReadingWrites) {
  const std::string plain =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- the order -->\r\n<Order><BankAccount>"
      "<BankAccount>35-1234567890/5940</BankAccount></BankAccount><Rows>\r\n"
      "<Row><Amount> 12.5 </Amount><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
      "<TargetBankName>&#x10C;esk\xC3\xA1 &amp; &lt;spo&#345;itelna&gt;\r\n\"A\"\tB</TargetBankName>"
      "<VarSymbol>\r\n 7 <!-- x --></VarSymbol><SentDate>20240308</SentDate><SENTDATE>1</SENTDATE></Row>"
      "<Row><Amount>3</Amount><TargetBankAccount>2000145399/0800</TargetBankAccount>"
      "<SentDate>20240308</SentDate><Other><VarSymbol>9</VarSymbol></Other><varsymbol>8</varsymbol></Row>"
      // Texts kept as views of the order's bytes while nothing else of their value comes: blank
      // runs around comments and elements, a text continued after a comment or an element.
      "<Row><Amount>1</Amount><TargetBankAccount>  <!--a-->  19-2000145399/0800<!--b-->  </TargetBankAccount>"
      "<TargetBankName>Banka<!--c-->Name<x>not this</x> and more  </TargetBankName>"
      "<ConstSymbolCode>      <!--d-->0308</ConstSymbolCode><VarSymbol>123456<x/>\n   </VarSymbol>"
      "<SentDate>20240308</SentDate></Row>"
      "<Row><TargetBankName>Bank name &amp; more</TargetBankName><VarSymbol>12345&#55;</VarSymbol>"
      "<ConstSymbolCode>\n      \n</ConstSymbolCode><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
      "<Amount>4</Amount></Row></Rows></Order>\r\n";
  std::string files[2];
  for (int pass = 0; pass < 2; ++pass) {
    std::filesystem::remove_all(FTmp.Native("exp"));
    std::filesystem::create_directory(FTmp.Native("exp"));
    ASSERT_EQ(Send(pass == 0 ? plain : plain + "<?for-expat?>"), 1)
        << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
    ASSERT_EQ(Files(), std::vector<std::string>{"0000030701.EIB"});
    files[pass] = File("0000030701.EIB");
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(files[0].find("\"Ceska & <sporitelna> 'A' B\""), std::string::npos) << files[0];
  EXPECT_NE(files[0].find("\"0800\",\"0308\",\"123456\",\"BankaName and more  \",\"000019\",\"2000145399\""),
            std::string::npos)
      << files[0];
}

// The fault named is that of the first payment with one, and within it the amount's before the
// date's, wherever the elements stand; an unreadable value in a later node of the name is no fault.
// An order whose ordering account comes first has its lines written while it is read: it is
// refused as whole all the same, and leaves nothing in the folder.
// Amounts are read to the hundredth as the platform's number reading reads them; plain digits with
// up to two decimals are read straight, the rest by the number reading and rounded to hundredths,
// halves to even. One that cannot be paid (not above zero, or no hundredth once rounded) refuses the
// order.
TEST_F(PaymentExportTest, AmountsAreReadToTheHundredth) {
  struct Case {
    const char* Text;
    const char* Hundredths;  // nullptr: the order is refused
  };
  const Case cases[] = {
      {"7", "700"},
      {"7.5", "750"},
      {"7.05", "705"},
      {"0012.30", "1230"},
      {"0.01", "1"},
      {"0", nullptr},
      {"123456789012.99", "12345678901299"},
      {"1234567890123.45", "123456789012345"},
      {"4503599627370.49", "450359962737049"},
      {"00000000000001.10", "110"},
      {"0.125", "12"},
      {"0.135", "14"},
      {"1234.565", "123456"},
      // A half of a hundredth as written goes to the even one, whatever binary fraction is nearest.
      {"1.015", "102"},
      {"0.545", "54"},
      {"2.305", "230"},
      {"8.345", "834"},
      {" +1,015 ", "102"},
      {"0.5450000001", "55"},
      {"0.5449999999999999999", "54"},
      {"9999999999999.995", nullptr},
      {"10.999", "1100"},
      {"0.004", nullptr},
      {"1.", "100"},
      {".5", "50"},
      {"-5", nullptr},
      {"+5", "500"},
      {" 12.5 ", "1250"},
      {"1e2", "10000"},
      // Written with an exponent, an amount is rounded from its digits all the same.
      {"1.015e0", "102"},
      {"1015E-3", "102"},
      {"0.1015e+1", "102"},
      {"15e-3", "2"},
      {"2.3050e0", "230"},
      {"5e-3", nullptr},
      {"1.5E1", "1500"},
      {"12,5", "1250"},
      {"1.2.3", nullptr},
      {"1.2.", nullptr},
      {"12a", nullptr},
      {"99999999999999999", nullptr},
      {"00000000000000000000000000000000000000000000000000000000000000000000001.5", "150"},
      {"00000000000000000000000000000000000000000000000000000000000000000000001.5x", nullptr},
  };
  for (const Case& c : cases) {
    for (const auto& e : std::filesystem::directory_iterator(FTmp.Native("exp")))
      std::filesystem::remove(e.path());
    const vcl::Integer sent = Send(std::string("<PaymentOrder><Rows><Row><Amount>") + c.Text +
                                   "</Amount><TargetBankAccount>2000145399/0800</TargetBankAccount></Row></Rows>"
                                   "</PaymentOrder>");
    if (c.Hundredths == nullptr) {
      EXPECT_EQ(sent, 0) << c.Text;
      EXPECT_TRUE(Files().empty()) << c.Text;
      continue;
    }
    ASSERT_EQ(sent, 1) << c.Text;
    ASSERT_EQ(Files().size(), 1u) << c.Text;
    EXPECT_EQ(File(Files()[0]),
              std::string("\"0000000001\",\"\",\"") + c.Hundredths +
                  "\",\"0800\",\"\",\"\",\"\",\"000000\",\"2000145399\",\"\",\"\",\"\",\"\",\"\",\"18991230\"\r\n")
        << c.Text;
  }
}

TEST_F(PaymentExportTest, TheFirstUnreadableValueIsNamed) {
  const struct {
    const char* Rows;
    const char* Message;
  } cases[] = {
      {"<Row><SentDate>2024</SentDate><Amount>x1</Amount></Row><Row><Amount>y</Amount></Row>",
       "Řádek 1 platebního příkazu:\r\nhodnotu \"x1\" elementu Amount nelze přečíst."},
      {"<Row><Amount>1</Amount></Row><Row><SentDate>20241301</SentDate><Amount>2</Amount></Row>"
       "<Row><Amount>z</Amount></Row>",
       "Řádek 2 platebního příkazu:\r\nhodnotu \"20241301\" elementu SentDate nelze přečíst."},
      {"<Row><Amount>1</Amount><Amount>q</Amount><SentDate> </SentDate><SentDate>q</SentDate></Row>"
       "<Row><?Amount 1e999?></Row>",
       "Řádek 2 platebního příkazu:\r\nhodnotu \"1e999\" elementu Amount nelze přečíst."},
      // A due date that cannot be read, again in the payments after: its first payment is named.
      {"<Row><Amount>1</Amount><SentDate>20241301</SentDate></Row><Row><Amount>x</Amount>"
       "<SentDate>20241301</SentDate></Row>",
       "Řádek 1 platebního příkazu:\r\nhodnotu \"20241301\" elementu SentDate nelze přečíst."},
      {"<Row><SentDate>20240301</SentDate></Row><Row><SentDate>20240301</SentDate><Amount>1.5x</Amount></Row>",
       "Řádek 2 platebního příkazu:\r\nhodnotu \"1.5x\" elementu Amount nelze přečíst."},
  };
  for (const char* const start : {"<Order><Rows>", "<Order><BankAccount><BankAccount>1/0800</BankAccount></BankAccount><Rows>"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(start) + c.Rows);
      EXPECT_EQ(Send(std::string(start) + c.Rows + "</Rows></Order>"), 0);
      EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")), c.Message);
      EXPECT_TRUE(Files().empty());
      Reset();
      Settings({{u"ExportPath", Path("exp")}});
    }
}

// A payment that cannot be paid refuses the whole order before anything is published, naming its
// row and its value, wherever the ordering account stands (lines written while the order is read,
// or after): an amount missing, not above zero, of no hundredth once rounded, or wider than the
// file's field of 15 digits of hundredths; a payee's account missing, in a domestic line one
// that is no domestic account (prefix of up to 6 digits, number of up to 10, bank code of 4, or
// the IBAN of such an account), in a foreign line (which holds the account as written) an IBAN
// whose check digits fail.
TEST_F(PaymentExportTest, PaymentsThatCannotBePaidAreRefusedByRowAndValue) {
  const std::string holder = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  const auto to = [](const std::string& AAccount) { return "<TargetBankAccount>" + AAccount + "</TargetBankAccount>"; };
  const std::string paid = "<Row><Amount>1</Amount>" + to("2000145399/0800") + "</Row>";
  const std::string row2 = "Řádek 2 platebního příkazu:\r\n";
  const std::string notDomestic =
      "\" elementu TargetBankAccount není tuzemský účet (předčíslí nejvýše 6 číslic, číslo nejvýše 10 číslic, "
      "kód banky 4 číslice) ani IBAN takového účtu.";
  const std::string badIban = "\" elementu TargetBankAccount není IBAN: kontrolní číslice nesouhlasí.";
  struct Case {
    const char16_t* Kind;
    std::string Row;
    std::string Message;  // empty: the order is written
  };
  // A domestic payment of 1 to AAccount, refused as no domestic account.
  const auto notDomesticTo = [&](const std::string& AAccount) {
    return Case{u"T", "<Amount>1</Amount>" + to(AAccount), row2 + "\"" + AAccount + notDomestic};
  };
  const Case cases[] = {
      {u"T", "<Amount>-5</Amount>" + to("2000145399/0800"), row2 + "částka \"-5\" není kladná."},
      {u"Z", "<Amount>0</Amount>" + to("2000145399/0800"), row2 + "částka \"0\" není kladná."},
      {u"T", "<Amount>0.00</Amount>" + to("2000145399/0800"), row2 + "částka \"0.00\" není kladná."},
      {u"T", "<Amount>1.5e-3</Amount>" + to("2000145399/0800"),
       row2 + "částka \"1.5e-3\" je po zaokrouhlení na haléře nulová."},
      {u"Z", "<Amount>-0.001</Amount>" + to("2000145399/0800"), row2 + "částka \"-0.001\" není kladná."},
      {u"T", "<Amount>12345678901234</Amount>" + to("2000145399/0800"),
       row2 + "částka \"12345678901234\" má v haléřích více než 15 číslic a do souboru plateb se nevejde."},
      {u"T", to("2000145399/0800"), row2 + "chybí částka (element Amount)."},
      {u"Z", "<Amount> </Amount>" + to("2000145399/0800"), row2 + "chybí částka (element Amount)."},
      {u"T", "<Amount>x</Amount>", row2 + "hodnotu \"x\" elementu Amount nelze přečíst."},
      {u"T", "<Amount>-1</Amount>" + to("abc"), row2 + "částka \"-1\" není kladná."},
      {u"T", "<Amount>1</Amount>" + to("abc"), row2 + "\"abc" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to(""), row2 + "chybí účet příjemce (element TargetBankAccount)."},
      {u"Z", "<Amount>1</Amount>", row2 + "chybí účet příjemce (element TargetBankAccount)."},
      {u"T", "<Amount>1</Amount>" + to("2000145399"), row2 + "\"2000145399" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("1234567-2000145399/0800"),
       row2 + "\"1234567-2000145399/0800" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("12345678901234567/0800"),
       row2 + "\"12345678901234567/0800" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("2000145399/080"), row2 + "\"2000145399/080" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("2000145399/0800a"), row2 + "\"2000145399/0800a" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("DE89 3704 0044 0532 0130 00"),
       row2 + "\"DE89 3704 0044 0532 0130 00" + notDomestic},
      {u"T", "<Amount>1</Amount>" + to("CZ65 0800 0000 1920 0014 5390"),
       row2 + "\"CZ65 0800 0000 1920 0014 5390" + notDomestic},
      // IBANs of accounts abroad whose layouts give a bank code of four digits and a number of at
      // most ten: a domestic line would send the payment to a bank at home of that code.
      notDomesticTo("ES91 2100 0418 4502 0005 1332"),
      notDomesticTo("DK5000400440116243"),
      notDomesticTo("NO9386011117947"),
      notDomesticTo("IS140159260076545510730339"),
      {u"Z", "<Amount>1</Amount>" + to("ES91 2100 0418 4502 0005 1332"), ""},
      {u"Z", "<Amount>1</Amount>" + to("DE89 3704 0044 0532 0130 01"),
       row2 + "\"DE89 3704 0044 0532 0130 01" + badIban},
      // What can be paid, rounded to hundredths.
      {u"T", "<Amount>10.999</Amount>" + to("2000145399/0800"), ""},
      {u"T", "<Amount>0.01</Amount>" + to("35-1234567890/0100"), ""},
      {u"T", "<Amount>9999999999999.99</Amount>" + to("351234567890/0100"), ""},
      {u"T", "<Amount>1.50</Amount>" + to("CZ65 0800 0000 1920 0014 5399"), ""},
      {u"Z", "<Amount>1e2</Amount>" + to("DE89 3704 0044 0532 0130 00"), ""},
      {u"Z", "<Amount>1</Amount>" + to("Account 12-345 of First Bank"), ""},
  };
  for (const auto& c : cases)
    for (const bool holderFirst : {true, false}) {
      SCOPED_TRACE(PaymentU8(c.Kind) + " " + c.Row + (holderFirst ? "" : ", ordering account last"));
      Reset();
      Settings({{u"ExportPath", Path("exp")}});
      Extra(u"ForeignOrLocal", c.Kind);
      const std::string rows = "<Rows>" + paid + "<Row>" + c.Row + "</Row>" + paid + "</Rows>";
      const vcl::Integer sent = Send("<Order>" + (holderFirst ? holder + rows : rows + holder) + "</Order>");
      if (c.Message.empty()) {
        EXPECT_EQ(sent, 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
        EXPECT_EQ(Files().size(), 1u);
        for (const std::string& f : Files()) std::filesystem::remove(FTmp.Native("exp/" + f));
        continue;
      }
      EXPECT_EQ(sent, 0);
      EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")), c.Message);
      EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
      EXPECT_TRUE(Files().empty()) << "neither a payment file nor a temporary one";
    }
}

// The ordering account is split into its prefix and number in lines of both kinds: one given that
// is no account (text, a number without its bank code, an IBAN whose check digits fail or of an
// account abroad) refuses the order before anything is written, naming it, wherever it stands;
// one of the domestic form, or the IBAN of such an account, is written.
TEST_F(PaymentExportTest, AnOrderingAccountThatIsNoAccountRefusesTheOrder) {
  const std::string rows =
      "<Rows><Row><Amount>1</Amount><TargetBankAccount>2000145399/0800</TargetBankAccount></Row></Rows>";
  const std::string notDomestic =
      "\" elementu BankAccount (účet příkazce) není tuzemský účet (předčíslí nejvýše 6 číslic, číslo nejvýše "
      "10 číslic, kód banky 4 číslice) ani IBAN takového účtu.";
  const struct {
    std::string Account;
    const char* Field;  // the ordering account's field in a domestic line; null: refused
  } cases[] = {
      {"abc", nullptr},
      {"2000145399", nullptr},
      {"35-1234567890", nullptr},
      {"CZ66 0800 0000 1920 0014 5399", nullptr},
      {"DE89 3704 0044 0532 0130 00", nullptr},
      {"ES91 2100 0418 4502 0005 1332", nullptr},
      {"35-1234567890/5940", "1234567890"},
      {"CZ65 0800 0000 1920 0014 5399", "2000145399"},
  };
  for (const auto& c : cases)
    for (const char16_t* kind : {u"T", u"Z"})
      for (const bool holderFirst : {true, false}) {
        SCOPED_TRACE(c.Account + " " + PaymentU8(kind) + (holderFirst ? "" : ", ordering account last"));
        Reset();
        Settings({{u"ExportPath", Path("exp")}});
        Extra(u"ForeignOrLocal", kind);
        const std::string holder = "<BankAccount><BankAccount>" + c.Account + "</BankAccount></BankAccount>";
        const vcl::Integer sent = Send("<Order>" + (holderFirst ? holder + rows : rows + holder) + "</Order>");
        if (c.Field != nullptr) {
          EXPECT_EQ(sent, 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
          ASSERT_EQ(Files().size(), 1u);
          EXPECT_NE(File(Files()[0]).find(c.Field), std::string::npos) << File(Files()[0]);
          std::filesystem::remove(FTmp.Native("exp/" + Files()[0]));
          continue;
        }
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")), "\"" + c.Account + notDomestic);
        EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
        EXPECT_TRUE(Files().empty()) << "neither a payment file nor a temporary one";
      }
}

TEST_F(PaymentExportTest, ForeignFileForKindZInAnyCase) {
  Extra(u"ForeignOrLocal", u"z");
  ASSERT_EQ(Send(kTwoRows), 1);
  // The file is in code page 1250: the amount in words keeps its Czech letters.
  EXPECT_EQ(File("0000030701.EIB"),
            hbdtest::Cp1250(
                u"\"0000000001\",\"0000351234567890\",\"123456\",\"jednostodvacettřitisícečtyřistapadesátšest\","
                u"\"CZK\",\"Zlutoucky 'kun'\",\"Na Prikope 1\",\"Praha\",\"19-2000145399/0800\",\"Ceska sporitelna\","
                u"\"\",\"\",\"\",\"0\",\"0\",\"\",\"CZ\",\"\",\"\",\"\",\"\",\"\",\"20240308\"\r\n"
                u"\"0000000002\",\"0000351234567890\",\"5\",\"pět\",\"\",\"\",\"\",\"\",\"2000145399/0800\",\"\","
                u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"18991230\"\r\n"));
}

TEST_F(PaymentExportTest, KindOtherThanZWritesDomesticLines) {
  Extra(u"ForeignOrLocal", u"X");
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(File("0000030701.EIB").substr(0, 27), "\"0000000001\",\"1234567890\",\"");
}

TEST_F(PaymentExportTest, NumbersOfTheDayAreNeverReused) {
  ASSERT_EQ(Send(kTwoRows), 1);
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"0000030701.EIB", "0000030702.EIB"}));
  for (int n = 3; n <= 98; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "00000307%02d.EIB", n);
    std::ofstream(FTmp.Native(std::string("exp/") + name)) << "taken";
  }
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(File("0000030799.EIB").substr(0, 12), "\"0000000001\"");
  EXPECT_EQ(File("0000030798.EIB"), "taken");

  // All 99 names taken: nothing written, the host is told so, and no existing file is named as one
  // that "cannot be created".
  EXPECT_EQ(Send(kTwoRows), 0);
  EXPECT_EQ(Files().size(), 99u);
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
  const std::string message = PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
  const std::string last = "\r\nSoubor plateb nelze vytvořit: všech 99 jmen souborů dne (" +
                           FTmp.Native("exp/0000030701.EIB") + " až " + FTmp.Native("exp/0000030799.EIB") +
                           ") je obsazeno.";
  EXPECT_TRUE(message.ends_with(last)) << message;
}

TEST_F(PaymentExportTest, ANameTakenWhileWritingMovesToTheNextNumber) {
  // A folder of the first name is no file, so the search takes that name; publishing finds it
  // taken, as when another process wins the name meanwhile, and the file gets the next number.
  std::filesystem::create_directory(FTmp.Native("exp/0000030701.EIB"));
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_TRUE(std::filesystem::is_directory(FTmp.Native("exp/0000030701.EIB")));
  EXPECT_EQ(File("0000030702.EIB").substr(0, 12), "\"0000000001\"");
  EXPECT_EQ(Files(), (std::vector<std::string>{"0000030701.EIB", "0000030702.EIB"}));
  EXPECT_NE(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")).find("0000030702.EIB"), std::string::npos);
}

TEST_F(PaymentExportTest, PrefixComesTrimmedFromTheSettingsOrTheExtraProperty) {
  Settings({{u"ExportPath", Path("exp")}, {u"FileNaming", u"  AB "}});
  ASSERT_EQ(Send(kTwoRows), 1);
  Extra(u"FileNaming", u" CD");
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"AB030701.EIB", "CD030701.EIB"}));
}

TEST_F(PaymentExportTest, PrefixOutsideTheTableIsRefused) {
  for (const char16_t* prefix : {u"../evil", u"sub/x", u"a\\b", u"..", u"x;touch evil", u"a\nb", u"$(id)"}) {
    hbdtest::DriverFixture::Reset();
    Settings({{u"ExportPath", Path("exp")}, {u"FileNaming", prefix}});
    EXPECT_EQ(Send(kTwoRows), 0) << PaymentU8(prefix);
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
    EXPECT_NE(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""))
                  .find("nelze vytvořit.\r\nOznačení souboru smí obsahovat jen písmena A-Z a a-z, číslice, \"-\" a \"_\"."),
              std::string::npos);
  }
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(std::filesystem::exists(FTmp.Native("evil030701.EIB")));
}

TEST_F(PaymentExportTest, PrefixThatWouldReadAsAnOptionIsRefused) {
  for (const char16_t* prefix : {u"-rf", u"--help", u"_x", u" -x"}) {
    hbdtest::DriverFixture::Reset();
    Settings({{u"ExportPath", Path("exp")}, {u"FileNaming", prefix}});
    EXPECT_EQ(Send(kTwoRows), 0) << U8(prefix);
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
    EXPECT_NE(U8(Blob().ParamAsString(u"ErrorMessage_NV", u""))
                  .find("nelze vytvořit.\r\nOznačení souboru musí začínat písmenem A-Z nebo a-z nebo číslicí."),
              std::string::npos)
        << U8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
  }
  EXPECT_TRUE(Files().empty());
}

TEST_F(PaymentExportTest, MissingFolderCannotTakeTheFile) {
  Settings({{u"ExportPath", Path("nowhere")}});
  EXPECT_EQ(Send(kTwoRows), 0);
  EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")),
            "Soubor " + FTmp.Native("nowhere/0000030701.EIB") + " nelze vytvořit.\r\nSoubor nebo adresář neexistuje.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

TEST_F(PaymentExportTest, StaleTemporaryFilesGoAndHeldOnesStay) {
  // A writer that was killed leaves its temporary file without a lock; a running one holds its own.
  std::ofstream(FTmp.Native("exp/.payment-killed0001.tmp")) << std::string(100000, 'x');
  std::ofstream(FTmp.Native("exp/.other.tmp")) << "not ours";
  hbd::TQvPaymentFileWriter running(Path("exp/"));
  running.Write("half a file");
  ASSERT_EQ(Send(kTwoRows), 1);
  const std::string live = vcl::StringToUtf8(running.TempName());
  EXPECT_EQ(Files(), (std::vector<std::string>{".other.tmp", live.substr(live.rfind('/') + 1), "0000030701.EIB"}));
  EXPECT_TRUE(running.Publish(u"B.EIB"));
  EXPECT_EQ(File("B.EIB"), "half a file");
}

// The order is read from a mapping of its file, as `mirvane send` reads it, and another program
// cuts the file or rewrites it in place once it has been read: while the user answers the
// questions of a visual run, or while a run without dialogs plans its file (the second time it
// asks for the time). The payment file holds the order as it was read and checked, wherever the
// ordering account stands.
TEST_F(PaymentExportTest, AnOrderChangedAfterItWasReadWritesWhatWasRead) {
  const std::string holder = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  std::string rows = "<Rows>";
  for (int i = 0; i < 3; ++i)
    rows += "<Row><Amount>12.50</Amount><TargetBankAccount>19-200014539" + std::to_string(i) +
            "/0800</TargetBankAccount><TargetBankName>Ceska sporitelna</TargetBankName><VarSymbol>202400" +
            std::to_string(i) + "</VarSymbol><SentDate>20240308</SentDate></Row>";
  rows += "</Rows>";
  const std::string orders[] = {"<PaymentOrder>" + holder + rows + "</PaymentOrder>",
                                "<PaymentOrder>" + rows + holder + "</PaymentOrder>"};
  const std::string path = FTmp.Native("order.xml");
  const auto cut = [&] { std::filesystem::resize_file(path, 0); };
  // The same bytes seven places further on: each text's place then holds a piece of markup.
  const auto rewrite = [&] {
    const std::string was = PaymentReadAll(path);
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << std::string(7, ' ') + was.substr(0, was.size() - 7);
  };
  for (const std::string& order : orders)
    for (const bool visual : {true, false})
      for (const bool cutting : {true, false}) {
        SCOPED_TRACE(std::string(&order == &orders[0] ? "ordering account first" : "ordering account last") +
                     (visual ? ", visual" : ", without dialogs") + (cutting ? ", cut" : ", rewritten"));
        const std::string expected = PaymentFileOfOrderWritten(order, path);
        const os::TMappedFile mapped(vcl::Utf8ToString(path));
        const auto change = [&] { cutting ? cut() : rewrite(); };

        struct TChangingDialogs : hbdtest::ScriptedDialogs {
          std::function<void()> Change;
          bool InputQuery(const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue) override {
            if (Change) std::exchange(Change, nullptr)();
            return ScriptedDialogs::InputQuery(ACaption, ADescription, AValue);
          }
        } dialogs;
        core::TQvHeadlessUIBackend ui;
        core::TQvScopedUIBackend installedUi(&ui);
        hbd::TQvScopedDriverDialogProvider installed(&dialogs);
        int asked = 0;
        if (visual) {
          Extra(u"RunVisual", u"A");
          dialogs.inputs = {{true, u"0000"}, {true, u"T"}};
          dialogs.Change = change;
        } else {
          vcl::SetNowProvider([&] {
            if (++asked == 2) change();
            return vcl::EncodeDate(2024, 3, 7) + 0.5;
          });
        }
        const vcl::Integer sent =
            FDriver->SendPaymentOrder(mapped.Data(), static_cast<vcl::Integer>(mapped.Size()));
        vcl::SetNowProvider([] { return vcl::EncodeDate(2024, 3, 7) + 0.5; });
        EXPECT_EQ(sent, 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
        EXPECT_EQ(File("0000030701.EIB"), expected);
        std::filesystem::remove(FTmp.Native("exp/0000030701.EIB"));
      }
}

/// The order file another program rewrites in place while the export reads it from a mapping: a
/// run of text right after the reader checked it, before the export takes it, with bytes no text
/// holds ('<', '&', a control byte, a zero). Every run, or only those with a letter (the names,
/// leaving the amounts, accounts and dates as they are).
struct TOrderRewrittenAfterTheCheck {
  static inline std::string Path;
  static inline const uint8_t* Mapped = nullptr;
  static inline bool OnlyNames = false;

  TOrderRewrittenAfterTheCheck(std::string APath, const uint8_t* AMapped, bool AOnlyNames) {
    Path = std::move(APath);
    Mapped = AMapped;
    OnlyNames = AOnlyNames;
    data::SetPlainTextHook(&Rewrite);
  }
  ~TOrderRewrittenAfterTheCheck() { data::SetPlainTextHook(nullptr); }
  TOrderRewrittenAfterTheCheck(const TOrderRewrittenAfterTheCheck&) = delete;
  TOrderRewrittenAfterTheCheck& operator=(const TOrderRewrittenAfterTheCheck&) = delete;

  static void Rewrite(const uint8_t* AAt, size_t ACount) {
    if (OnlyNames && std::none_of(AAt, AAt + ACount, [](uint8_t AC) { return std::isalpha(AC) != 0; }))
      return;
    static constexpr char kForeign[] = {'<', '&', '\x01', '\0', ']'};
    std::string bytes(ACount, ' ');
    for (size_t i = 0; i < ACount; ++i) bytes[i] = kForeign[i % std::size(kForeign)];
    std::fstream file(Path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(AAt - Mapped);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// The order is read from a mapping of its file, as `mirvane send` reads it, and another program
// rewrites its texts in place, each right after the reader checked its bytes: before the export
// copies it, or while an amount waits for the end of its element (past a comment and an element of
// its own). The payment file holds the texts as they were checked (not a '<' or a zero byte of the
// new ones in a published file), however the texts reach the export (as a whole element, before a
// comment, held before a reference) and wherever the ordering account stands.
TEST_F(PaymentExportTest, AnOrderRewrittenWhileItIsReadWritesTheBytesChecked) {
  const std::string holder = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  const std::string payments[] = {
      "<Row><Amount>12.50</Amount><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
      "<TargetBankName>Ceska sporitelna</TargetBankName><VarSymbol>2024001</VarSymbol>"
      "<SentDate>20240308</SentDate></Row>",
      "<Row><Amount>7.25<!-- net --><Net>7</Net></Amount>"
      "<TargetBankAccount>19-2000145399/0800<!-- payee --></TargetBankAccount>"
      "<TargetBankName>Ceska<!-- a --> sporitelna</TargetBankName><VarSymbol>2024002</VarSymbol>"
      "<SentDate>20240308<!-- due --></SentDate></Row>",
      "<Row><Amount>3</Amount><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
      "<TargetBankName>Ceska &amp; sporitelna a.s.</TargetBankName><VarSymbol>2024003</VarSymbol></Row>",
  };
  const std::string rows = "<Rows>\n" + payments[0] + "\n" + payments[1] + "\n" + payments[2] + "\n</Rows>";
  const std::string path = FTmp.Native("order.xml");
  const std::pair<std::string, std::string> orders[] = {
      {"ordering account first", "<PaymentOrder>" + holder + rows + "</PaymentOrder>"},
      {"ordering account last", "<PaymentOrder>" + rows + holder + "</PaymentOrder>"}};
  for (const auto& [where, order] : orders)
    for (const bool onlyNames : {true, false}) {
      SCOPED_TRACE(where + (onlyNames ? ", the names rewritten" : ", every text rewritten"));
      const std::string expected = PaymentFileOfOrderWritten(order, path);
      ASSERT_NE(expected.find("\"0000000002\",\"1234567890\",\"725\","), std::string::npos) << expected;
      const os::TMappedFile mapped(vcl::Utf8ToString(path));
      vcl::Integer sent;
      {
        const TOrderRewrittenAfterTheCheck rewriting(path, mapped.Data(), onlyNames);
        sent = FDriver->SendPaymentOrder(mapped.Data(), static_cast<vcl::Integer>(mapped.Size()));
      }
      ASSERT_NE(PaymentReadAll(path), order);  // the texts were rewritten
      EXPECT_EQ(sent, 1) << PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
      EXPECT_EQ(File("0000030701.EIB"), expected);
      std::filesystem::remove(FTmp.Native("exp/0000030701.EIB"));
    }
}

// Each send removes the temporary files of killed sends before it makes its own, so they do not
// pile up while sends end early: refused after the read (wherever the ordering account stands) or
// killed in turn.
TEST_F(PaymentExportTest, StaleTemporaryFilesGoBeforeTheNextOneIsMade) {
  const std::string holder = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  const std::string rows = "<Rows><Row><Amount>1</Amount></Row><Row><Amount>x</Amount></Row></Rows>";
  for (const std::string& order : {"<Order>" + holder + rows + "</Order>", "<Order>" + rows + holder + "</Order>"}) {
    SCOPED_TRACE(order);
    std::ofstream(FTmp.Native("exp/.payment-killed0001.tmp")) << std::string(100000, 'x');
    EXPECT_EQ(Send(order), 0);
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(PaymentFileWriterTest, AClosedFileStaysHeldUntilPublished) {
  hbd::TQvPaymentFileWriter w(Folder());
  w.Write("complete");
  w.Close();
  EXPECT_THROW(w.Write("more"), vcl::EWriteError);
  EXPECT_EQ(hbd::TQvPaymentFileWriter::RemoveStaleFiles(Folder()), 0);
  EXPECT_TRUE(w.Publish(u"A.EIB"));
  EXPECT_EQ(PaymentReadAll(FTmp.Native("A.EIB")), "complete");
}

TEST_F(PaymentExportTest, AHugeValueIsEncodedInPiecesWithoutCuttingACharacter) {
  // One value longer than the encoder's piece, with a character outside the basic plane (a
  // surrogate pair in UTF-16) at every position around the first cut: each export must write the
  // value whole, the pair as one character ("?" in code page 1250), never as two.
  for (size_t before = 16300; before < 16400; ++before) {
    SCOPED_TRACE(before);
    hbdtest::DriverFixture::Reset();
    Settings({{u"ExportPath", Path("exp")}});
    const std::string name = std::string(before, 'a') + "\xF0\x9F\x98\x80" + std::string(20000, 'b');
    ASSERT_EQ(Send("<PaymentOrder><Rows><Row><Amount>1</Amount><TargetBankAccount>1/0800</TargetBankAccount>"
                   "<TargetBankName>" + name + "</TargetBankName></Row></Rows></PaymentOrder>"),
              1);
    const std::string file = File("0000030701.EIB");
    std::filesystem::remove(FTmp.Native("exp/0000030701.EIB"));
    const std::string expected = "\"" + std::string(before, 'a') + "?" + std::string(20000, 'b') + "\"";
    ASSERT_NE(file.find(expected), std::string::npos) << file.substr(0, 100);
  }
}

// The lines are encoded as they come (runs of ASCII copied where the encoding writes them as they
// are): in every export encoding the file holds the text of the UTF-16 file encoded whole.
TEST_F(PaymentExportTest, EveryExportEncodingWritesTheLinesAsTheirWholeTextEncoded) {
  const std::string order =
      "<PaymentOrder><Rows><Row><TargetBankName>\"\xC5\x81\xC3\xB3\x64\xC5\xBA\" \xE2\x82\xAC \xC3\x9F+~\\ "
      "\xF0\x9F\x98\x80 x</TargetBankName><VarSymbol>12</VarSymbol><TargetBankAccount>19-2000145399/0800"
      "</TargetBankAccount><Amount>1</Amount></Row><Row><TargetBankName>plain</TargetBankName><Amount>2</Amount>"
      "<TargetBankAccount>1/0800</TargetBankAccount></Row></Rows></PaymentOrder>";
  const auto exportIn = [&](hbd::TQvHBDEncoding AEncoding) {
    std::filesystem::remove_all(FTmp.Native("exp"));
    std::filesystem::create_directory(FTmp.Native("exp"));
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(Path("exp"));
    params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
    params.NewFromDataType(core::dtInteger, u"ExportEncoding")->SetAsInteger(AEncoding);
    FDriver->SaveProperties(params);
    EXPECT_EQ(Send(order), 1) << int(AEncoding);
    return File("0000030701.EIB");
  };
  const std::string wide = exportIn(hbd::hbdUTF_16);
  vcl::String text(wide.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(wide[2 * i]) | static_cast<uint8_t>(wide[2 * i + 1]) << 8);
  ASSERT_NE(text.find(u"\u20AC \u00DF+~\\ \U0001F600 x"), vcl::String::npos) << PaymentU8(text);
  for (int e = hbd::hbdWINDOWS_1250; e < hbd::hbdUTF_16; ++e) {
    const auto encoding = static_cast<hbd::TQvHBDEncoding>(e);
    std::string expected;
    qrl::QRLEncoding::NewEncoding(hbd::HBDEncodingCodePage(encoding))->GetBytes(text, expected);
    EXPECT_EQ(exportIn(encoding), expected) << e;
  }
}

TEST_F(PaymentExportTest, ANameTooLongIsReportedWithItsReason) {
  const std::u16string prefix(300, u'A');  // a legal prefix, but the name exceeds the file system's limit
  Settings({{u"ExportPath", Path("exp")}, {u"FileNaming", vcl::String(prefix)}});
  EXPECT_EQ(Send(kTwoRows), 0);
  EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")),
            "Soubor " + FTmp.Native("exp/" + std::string(300, 'A') + "030701.EIB") +
                " nelze vytvořit.\r\nJméno souboru je příliš dlouhé.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
  EXPECT_TRUE(Files().empty()) << "the temporary file is removed";
}

/// One payment whose line takes about 150 bytes.
const char* const kOneRow = "<Row><Amount>12.5</Amount><TargetBankAccount>19-2000145399/0800</TargetBankAccount>"
                            "<TargetBankName>Ceska sporitelna, pobocka Praha 1, Na Prikope 29</TargetBankName></Row>";

// Whether the lines are written after the order is read or while it is read (its ordering
// account first), and whether the disk fills up before the last payment or after it.
TEST_F(PaymentExportTest, AFullDiskIsReportedWithItsReason) {
  // A file system of 64 KiB of its own takes the first chunk of the file and refuses the rest.
  const std::string full = FTmp.Native("full");
  std::filesystem::create_directory(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  std::string rows;
  for (int i = 0; i < 2000; ++i) rows += kOneRow;
  const std::string holder = "<BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>";
  const struct {
    const char* What;
    std::string Document;
    const char* Message;
  } cases[] = {
      {"written after the read", "<PaymentOrder><Rows>" + rows + "</Rows></PaymentOrder>", nullptr},
      {"written while read", "<PaymentOrder>" + holder + "<Rows>" + rows + "</Rows></PaymentOrder>", nullptr},
      {"an unreadable value after the disk filled up",
       "<PaymentOrder>" + holder + "<Rows>" + rows + "<Row><Amount>x</Amount></Row></Rows></PaymentOrder>",
       "Řádek 2001 platebního příkazu:\r\nhodnotu \"x\" elementu Amount nelze přečíst."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Reset();
    Settings({{u"ExportPath", vcl::Utf8ToString(full)}});
    EXPECT_EQ(Send(c.Document), 0);
    const std::string message = PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
    EXPECT_EQ(message, c.Message ? std::string(c.Message)
                                 : "Soubor " + full + "/0000030701.EIB nelze vytvořit.\r\nNa disku není volné místo.");
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
    EXPECT_TRUE(std::filesystem::is_empty(full)) << "the temporary file is removed";
  }
  ::umount2(full.c_str(), MNT_DETACH);
}

TEST_F(PaymentExportTest, SuccessIsReportedToTheHostAndTheProgramRuns) {
  Settings({{u"ExportPath", Path("exp") + u"/"}, {u"RunAfterExport", u"touch %2%4.done"}});
  ASSERT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")),
            "Elektronický platební příkaz byl úspěšně vytvořen.\r\n\r\nSoubor plateb: \r\n" +
                FTmp.Native("exp/0000030701.EIB") + "\r\n");
  EXPECT_FALSE(Blob().ParamExist(u"Result_State"));
  EXPECT_TRUE(std::filesystem::exists(FTmp.Native("exp/0000030701.done")));
}

// An empty payment file must never reach the bank: an order without payments, or a document that
// is no order, is refused before anything is written or run.
TEST_F(PaymentExportTest, AnOrderWithoutPaymentsIsRefusedAndWritesNothing) {
  const struct {
    const char* Document;
    const char* Message;
  } cases[] = {
      {"<PaymentOrder><Rows/></PaymentOrder>", "Platební příkaz neobsahuje žádnou platbu: element Rows je prázdný."},
      {"<PaymentOrder><Rows> <?pi x?> </Rows></PaymentOrder>",
       "Platební příkaz neobsahuje žádnou platbu: element Rows je prázdný."},
      {"<PaymentOrder/>", "Dokument není platební příkaz: kořenový element <PaymentOrder> nemá element Rows s platbami (Row)."},
      {"<foo><Row/></foo>", "Dokument není platební příkaz: kořenový element <foo> nemá element Rows s platbami (Row)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Document);
    Settings({{u"ExportPath", Path("exp")}, {u"RunAfterExport", u"touch " + Path("ran")}});
    EXPECT_EQ(Send(c.Document), 0);
    EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")), c.Message);
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
  }
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(std::filesystem::exists(FTmp.Native("ran")));
}

TEST_F(PaymentExportTest, FailureWhileWritingLeavesNoFile) {
  // An export encoding that does not exist fails when the first lines are encoded.
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(Path("exp"));
  params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
  params.NewFromDataType(core::dtInteger, u"ExportEncoding")->SetAsInteger(9);
  FDriver->SaveProperties(params);
  EXPECT_EQ(Send(kTwoRows), 0);
  EXPECT_TRUE(Files().empty());
  const std::string message = PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
  EXPECT_EQ(message.rfind("Soubor " + FTmp.Native("exp/0000030701.EIB") + " nelze vytvořit.\r\n", 0), 0u) << message;
  EXPECT_GT(message.size(), ("Soubor " + FTmp.Native("exp/0000030701.EIB") + " nelze vytvořit.\r\n").size())
      << "the reason follows";
}

TEST_F(PaymentExportTest, VisualRunRefusesAnUnreadableValueBeforeAsking) {
  hbdtest::VisualRunScope run;
  auto& dialogs = run.dialogs;
  auto& ui = run.ui;
  Extra(u"RunVisual", u"A");
  EXPECT_EQ(Send("<PaymentOrder><Rows><Row><Amount>12a4</Amount></Row></Rows></PaymentOrder>"), 0);
  EXPECT_TRUE(dialogs.prompts.empty());
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Caption), "VelloncourtBank");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdWarning);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Text), "Řádek 1 platebního příkazu:\r\nhodnotu \"12a4\" elementu Amount nelze přečíst.");
  EXPECT_TRUE(Files().empty());
}

// A visual run learns the kind of its lines from its second question: an account that only a
// foreign line can hold is refused after the questions in a domestic run, before anything is
// written, and written in a foreign one.
TEST_F(PaymentExportTest, VisualRunRefusesAPaymentTheChosenKindCannotPay) {
  hbdtest::VisualRunScope run;
  auto& dialogs = run.dialogs;
  auto& ui = run.ui;
  Extra(u"RunVisual", u"A");
  const std::string order =
      "<PaymentOrder><Rows><Row><Amount>5</Amount><TargetBankAccount>Konto 7/12</TargetBankAccount></Row></Rows>"
      "</PaymentOrder>";
  dialogs.inputs = {{true, u"0000"}, {true, u"T"}};
  EXPECT_EQ(Send(order), 0);
  EXPECT_TRUE(dialogs.inputs.empty());
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdWarning);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Text),
            "Řádek 1 platebního příkazu:\r\n\"Konto 7/12\" elementu TargetBankAccount není tuzemský účet (předčíslí "
            "nejvýše 6 číslic, číslo nejvýše 10 číslic, kód banky 4 číslice) ani IBAN takového účtu.");
  EXPECT_TRUE(Files().empty());

  dialogs.inputs = {{true, u"0000"}, {true, u"Z"}};
  EXPECT_EQ(Send(order), 1);
  EXPECT_NE(File("0000030701.EIB").find("\"Konto 7/12\""), std::string::npos);
}

TEST_F(PaymentExportTest, VisualRunAsksAndTells) {
  hbdtest::VisualRunScope run;
  auto& dialogs = run.dialogs;
  auto& ui = run.ui;
  Extra(u"RunVisual", u"A");

  dialogs.inputs = {{true, u" XY "}, {true, u"Z"}};
  ASSERT_EQ(Send(kTwoRows), 1);
  ASSERT_EQ(dialogs.prompts.size(), 2u);
  EXPECT_EQ(PaymentU8(dialogs.prompts[0]), "Parametry výstupu|Označení souboru:|0000");
  EXPECT_EQ(PaymentU8(dialogs.prompts[1]), "Parametry výstupu|Tuzemský(T)/Zahraniční(Z):|");
  EXPECT_EQ(File("XY030701.EIB").substr(0, 32), "\"0000000001\",\"0000351234567890\",");
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Caption), "VelloncourtBank");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdInformation);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Text),
            "Elektronický platební příkaz byl úspěšně vytvořen.\r\n\r\nSoubor plateb: \r\n" +
                FTmp.Native("exp/XY030701.EIB") + "\r\n");
  // What the box told is left for the host too, as after a run without dialogs.
  EXPECT_EQ(Blob().ParamAsString(u"ErrorMessage_NV", u""), ui.MessageBoxes()[0].Text);
  EXPECT_FALSE(Blob().ParamExist(u"Result_State"));

  // Cancel in either query: nothing written, nothing said.
  dialogs.inputs = {{false, u""}};
  EXPECT_EQ(Send(kTwoRows), 0);
  dialogs.inputs = {{true, u"QQ"}, {false, u""}};
  EXPECT_EQ(Send(kTwoRows), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"XY030701.EIB"});
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

// The host sets properties while a visual export asks its questions: what it set outlives the run,
// which writes only what it changed itself (its message), made or refused.
TEST_F(PaymentExportTest, WhatTheHostSetsDuringAVisualRunOutlivesIt) {
  struct Case {
    const char* what;
    const char* order;
    std::deque<std::pair<bool, vcl::String>> inputs;
    std::string state;  // Result_State after the run
  };
  const Case cases[] = {
      {"the file made", kTwoRows, {{true, u"0000"}, {true, u"T"}}, "<none>"},
      {"the kind refused", "<PaymentOrder><Rows><Row><Amount>5</Amount><TargetBankAccount>Konto 7/12"
                           "</TargetBankAccount></Row></Rows></PaymentOrder>",
       {{true, u"0000"}, {true, u"T"}}, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings({{u"ExportPath", Path("exp")}, {u"HostNote", u"before"}});
    hbdtest::VisualRunScope run;
    Extra(u"RunVisual", u"A");
    run.dialogs.inputs = c.inputs;
    run.dialogs.whileAsking = [&] {
      hbdtest::HostSets(*FDriver, u"HostNote", u"set while asked");
      hbdtest::HostSets(*FDriver, u"ImportPath", u"/host/in");
    };
    Send(c.order);
    EXPECT_EQ(U8(Blob().ParamAsString(u"HostNote", u"")), "set while asked");
    EXPECT_EQ(U8(Blob().ParamAsString(u"ImportPath", u"")), "/host/in");
    EXPECT_EQ(U8(Blob().ParamAsString(u"ExportPath", u"")), U8(Path("exp")));
    ASSERT_EQ(run.ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(Blob().ParamAsString(u"ErrorMessage_NV", u""), run.ui.MessageBoxes()[0].Text) << "the run's message";
    EXPECT_EQ(U8(Blob().ParamAsString(u"Result_State", u"<none>")), c.state);
    for (const std::string& f : Files()) std::filesystem::remove(FTmp.Native("exp/" + f));
  }
}

TEST_F(PaymentExportTest, VisualRunTellsTheFileCannotBeCreated) {
  hbdtest::VisualRunScope run;
  auto& dialogs = run.dialogs;
  auto& ui = run.ui;
  Extra(u"RunVisual", u"A");
  Settings({{u"ExportPath", Path("nowhere")}});
  dialogs.inputs = {{true, u"0000"}, {true, u"T"}};
  EXPECT_EQ(Send(kTwoRows), 0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Caption), "VelloncourtBank");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdWarning);
  EXPECT_EQ(PaymentU8(ui.MessageBoxes()[0].Text),
            "Soubor " + FTmp.Native("nowhere/0000030701.EIB") + " nelze vytvořit.\r\nSoubor nebo adresář neexistuje.");
  EXPECT_EQ(Blob().ParamAsString(u"ErrorMessage_NV", u""), ui.MessageBoxes()[0].Text);
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

// One rule for the whole visual road: when dialogs cannot be shown (no user interface at all, or
// one in a process that is not interactive) nothing is asked, written or run, and the reason is in
// the properties, not a silent answer to the first question and a failure at the last.
TEST_F(PaymentExportTest, VisualRunThatCannotShowDialogsAsksWritesAndRunsNothing) {
  struct Case {
    const char* what;
    bool withBackend;
    const char16_t* cannotShow;
    std::string message;
  };
  const Case cases[] = {
      {"no user interface", false, nullptr,
       "VelloncourtBank: Uživatelské rozhraní není k dispozici: dialogy nelze zobrazit."},
      {"not interactive", true, u"Proces není interaktivní.", "VelloncourtBank: Proces není interaktivní."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings({{u"ExportPath", Path("exp")}, {u"RunAfterExport", u"touch " + Path("exp/ran")}});
    hbdtest::ScriptedDialogs dialogs;
    core::TQvHeadlessUIBackend ui;
    if (c.cannotShow) ui.SetCannotShowDialogs(c.cannotShow);
    core::TQvScopedUIBackend installedUi(c.withBackend ? &ui : nullptr);
    hbd::TQvScopedDriverDialogProvider installed(&dialogs);
    Extra(u"RunVisual", u"A");
    EXPECT_EQ(Send(kTwoRows), 0);
    EXPECT_TRUE(dialogs.prompts.empty()) << "no question is answered silently";
    EXPECT_TRUE(ui.MessageBoxes().empty());
    EXPECT_TRUE(Files().empty()) << "neither a payment file nor the after-export program's mark";
    EXPECT_EQ(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")), c.message);
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
  }
}

// A written payment file stays a success when its message box fails after all: the result is 1,
// the after-export program runs and the message reaches the properties.
TEST_F(PaymentExportTest, VisualRunWhoseSuccessMessageFailsStillReportsTheFile) {
  struct TFailingBox : core::TQvHeadlessUIBackend {
    vcl::Integer ShowMessageBox(const core::TQvMessageBoxRequest&) override {
      throw core::EQvNoUserInterface(u"Okno nelze zobrazit.");
    }
  } ui;
  hbdtest::ScriptedDialogs dialogs;
  core::TQvScopedUIBackend installedUi(&ui);
  hbd::TQvScopedDriverDialogProvider installed(&dialogs);
  Extra(u"RunVisual", u"A");
  Settings({{u"ExportPath", Path("exp")}, {u"RunAfterExport", u"touch " + Path("exp/ran")}});
  dialogs.inputs = {{true, u"AB"}, {true, u"T"}};
  EXPECT_EQ(Send(kTwoRows), 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"AB030701.EIB", "ran"}));
  EXPECT_NE(PaymentU8(Blob().ParamAsString(u"ErrorMessage_NV", u"")).find("AB030701.EIB"), std::string::npos);
  EXPECT_FALSE(Blob().ParamExist(u"Result_State"));
}

}  // namespace
