// The statement file of the Velloncourt Bank driver: cutting lines and fields and converting them
// (this part), and the whole import through the driver object (below).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "driver/Consts.h"
#include "driver/DriverTestSupport.h"
#include "driver/HBDMessages.h"
#include "driver/VelloncourtBankFiles.h"
#include "os/FileSys.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace {

using hbd::CFxVelloncourtBankFiles;

std::string ImportU8(std::u16string_view AS) { return vcl::StringToUtf8(vcl::String(AS)); }

/// A statement line of 35 quoted fields; `fields` sets some of them by index.
std::u16string StatementLine(std::vector<std::pair<int, std::u16string>> AFields, bool ATrailingSeparator = false) {
  std::vector<std::u16string> all(35, u"\"\"");
  all[18] = u"\"1\"";
  for (auto& [i, v] : AFields) all[i] = v;
  std::u16string line;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i) line.push_back(u';');
    line += all[i];
  }
  if (ATrailingSeparator) line.push_back(u';');
  return line;
}

TEST(StatementLines, SeparatorsInsideQuotesDoNotSplit) {
  struct Case {
    const char16_t* line;
    std::vector<std::string> pieces;
  } cases[] = {
      {u"\"a\";\"b\"", {"\"a\"", "\"b\""}},
      {u"\"a;b\";\"c\"", {"\"a;b\"", "\"c\""}},
      {u"\"a\";\"b\";", {"\"a\"", "\"b\""}},
      {u"\"a\";;\"c\"", {"\"a\"", "", "\"c\""}},
      {u";", {""}},
      {u"", {}},
      {u"x", {"x"}},
      {u"\"it\"\"s;\";z", {"\"it\"\"s;\"", "z"}},
      {u"\"open;never closed", {"\"open;never closed"}},
  };
  hbd::TQvStatementPieces pieces;
  for (const Case& c : cases) {
    CFxVelloncourtBankFiles::SplitStatementLine(c.line, pieces);
    std::vector<std::string> got;
    for (auto p : pieces) got.push_back(ImportU8(p));
    EXPECT_EQ(got, c.pieces) << ImportU8(c.line);
  }
}

TEST(StatementLines, ThirtyFiveFieldsWithOrWithoutATrailingSeparator) {
  hbd::TQvStatementPieces pieces;
  vcl::String reason;
  const std::u16string plain = StatementLine({}), trailing = StatementLine({}, true);
  CFxVelloncourtBankFiles::SplitStatementLine(plain, pieces);
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  CFxVelloncourtBankFiles::SplitStatementLine(trailing, pieces);
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));

  // The 35th field empty, so the line ends with the separator before it: only 34 pieces.
  std::u16string line = StatementLine({{34, u""}});
  CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
  EXPECT_EQ(pieces.size(), 34u);
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  EXPECT_EQ(ImportU8(reason), "34 fields instead of 35");

  // A description with a semicolon inside its quotes keeps the line whole.
  const std::u16string withSemicolon = StatementLine({{10, u"\"rent; March\""}});
  CFxVelloncourtBankFiles::SplitStatementLine(withSemicolon, pieces);
  ASSERT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(pieces[10])), "rent; March");
}

TEST(StatementLines, OnlyTypesOneToSixAreTransactions) {
  struct Case {
    const char16_t* type;
    bool taken;
  } cases[] = {{u"\"1\"", true}, {u"\"6\"", true},  {u"\"7\"", false}, {u"\"0\"", false},
               {u"\"01\"", false}, {u"\"\"", false}, {u"3", false},     {u"x3x", true}};
  hbd::TQvStatementPieces pieces;
  vcl::String reason;
  for (const Case& c : cases) {
    const std::u16string line = StatementLine({{18, c.type}});
    CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
    EXPECT_EQ(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason), c.taken) << ImportU8(c.type);
  }
  const std::u16string seven = StatementLine({{18, u"\"7\""}});
  CFxVelloncourtBankFiles::SplitStatementLine(seven, pieces);
  CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason);
  EXPECT_EQ(ImportU8(reason), "type \"7\" is not a transaction (1 to 6)");
}

TEST(StatementLines, CharactersXmlCannotCarryBecomeBlanks) {
  struct Case {
    std::u16string text;
    std::u16string expected;
    size_t replaced;
  } cases[] = {
      {u"plain \"text\";Úhrada", u"plain \"text\";Úhrada", 0},
      {std::u16string(u"a\0b", 3), u"a b", 1},
      {u"\x01\x1F\x7F", u"  \x7F", 2},              // DEL is allowed in XML 1.0
      {u"tab\tcr\rlf\n", u"tab\tcr\rlf\n", 0},
      {u"\xFFFE\xFFFF\xFFFD", u"  \xFFFD", 2},
      {u"\xD83D\xDE00", u"\xD83D\xDE00", 0},          // a pair stays
      {u"x\xD83D", u"x ", 1},                         // a high surrogate at the end
      {u"\xDE00y", u" y", 1},                         // a low surrogate at the start
      {u"\xD83D\xD83D\xDE00", u" \xD83D\xDE00", 1},    // the first high surrogate has no partner
      {u"\xDE00\xDE00", u"  ", 2},
  };
  for (const Case& c : cases) {
    vcl::String text = c.text;
    EXPECT_EQ(CFxVelloncourtBankFiles::ReplaceNonXmlCharacters(text), c.replaced) << ImportU8(c.expected);
    EXPECT_EQ(text, c.expected) << ImportU8(c.expected);
  }
}

TEST(StatementFields, QuotesAreCutOff) {
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(u"\"AB\"")), "AB");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(u"x")), "");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(u"")), "");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(u"\"\"")), "");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Unquote(u"abc")), "b");
}

TEST(StatementFields, AmountsAreExactHundredths) {
  struct Case {
    const char16_t* field;
    const char* text;
  } cases[] = {
      {u"+0012345", "123.45"},
      {u"-500", "5"},
      {u"12300", "123"},
      {u"5", "0.05"},
      {u"12310", "123.1"},
      {u"101", "1.01"},
      {u"+000", "0"},
      {u"", "0"},
      {u"9223372036854775807", "92233720368547758.07"},
      {u"123456789012345678", "1234567890123456.78"},
      {u"9223372036854775806", "92233720368547758.06"},
      {u"-+0-0000000000000000000000001", "0.01"},
      {u"10", "0.1"},
      {u"100", "1"},
      {u"1000000000000000000", "10000000000000000"},
  };
  char16_t room[CFxVelloncourtBankFiles::AmountUnits];
  for (const Case& c : cases) {
    EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Amount(c.field)), c.text) << ImportU8(c.field);
    const std::u16string_view written = CFxVelloncourtBankFiles::FormatAmount(c.field, room);
    EXPECT_EQ(written.data(), room);
    EXPECT_EQ(ImportU8(written), c.text) << ImportU8(c.field);
  }
  for (const char16_t* bad : {u"12a", u"1 2", u"9223372036854775808", u"1.5", u"+-1x", u"9300000000000000000",
                              u"10000000000000000000", u"0099999999999999999999", u"12\u0663", u"1+"}) {
    EXPECT_THROW(CFxVelloncourtBankFiles::Amount(bad), vcl::EConvertError) << ImportU8(bad);
    EXPECT_THROW(CFxVelloncourtBankFiles::FormatAmount(bad, room), vcl::EConvertError) << ImportU8(bad);
  }
}

TEST(StatementFields, CreditAndOwnAccount) {
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Credit(u"D")), "N");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Credit(u"RD")), "N");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Credit(u"C")), "A");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Credit(u"d")), "A");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::Credit(u"")), "A");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::OwnBankAccount(u"1234567890")), "00000000001234567890");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::OwnBankAccount(u"123456789012345678901234")), "12345678901234567890");
  EXPECT_EQ(ImportU8(CFxVelloncourtBankFiles::OwnBankAccount(u"")), "00000000000000000000");
}

TEST(StatementLines, LineEndsOfEveryKind) {
  std::vector<std::u16string_view> lines;
  CFxVelloncourtBankFiles::SplitLines(u"a\r\nb\rc\nd", lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(ImportU8(lines[3]), "d");
  CFxVelloncourtBankFiles::SplitLines(u"a\r\n\r\nb\r\n", lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(ImportU8(lines[1]), "");
  EXPECT_EQ(ImportU8(lines[2]), "b");
  CFxVelloncourtBankFiles::SplitLines(u"", lines);
  EXPECT_TRUE(lines.empty());
  // The bytes of a file: control characters below CR inside a line are text.
  std::vector<std::string_view> bytes;
  CFxVelloncourtBankFiles::SplitLines(std::string_view("a\tb\r\nc\x0B\x0C\nd\re"), bytes);
  ASSERT_EQ(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], "a\tb");
  EXPECT_EQ(bytes[1], "c\x0B\x0C");
  EXPECT_EQ(bytes[2], "d");
  EXPECT_EQ(bytes[3], "e");
}

// ---- the import through the driver object ----

class StatementImportTest : public hbdtest::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    std::filesystem::create_directory(FTmp.Native("in"));
    Settings({{u"ImportPath", Path("in")}});
  }
  /// Writes the statement file `name` in the import folder from UTF-16 text, in code page 1250.
  vcl::String Statement(const std::string& AName, std::u16string_view AText) {
    std::ofstream(FTmp.Native("in/" + AName), std::ios::binary) << hbdtest::Cp1250(AText);
    return Path("in/" + AName);
  }
  /// The statement document the driver holds, as text (without the byte-order mark and the CR LF
  /// at the end, which are checked separately).
  std::string Document() {
    vcl::TMemoryStream& s = FDriver->ReceivedDataStream();
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    std::u16string text;
    for (vcl::Int64 i = 2; i + 1 < s.Size(); i += 2) text.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    EXPECT_GE(s.Size(), 2);
    if (s.Size() >= 2) {
      EXPECT_TRUE(p[0] == 0xFF && p[1] == 0xFE);
    }
    EXPECT_EQ(text.substr(text.size() >= 2 ? text.size() - 2 : 0), u"\r\n");
    if (text.size() >= 2) text.resize(text.size() - 2);
    return vcl::StringToUtf8(text);
  }
  vcl::String ErrorMessage() { return Blob().ParamAsString(u"ErrorMessage_NV", u""); }
};

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>";

TEST_F(StatementImportTest, TransactionLinesBecomeRows) {
  std::u16string text = u"\"HEADER\";\"5940\"\r\n";  // not 35 fields
  text += StatementLine({{1, u"\"1234567890\""}, {6, u"\"D\""}, {7, u"\"+0012345\""}, {8, u"\"111\""},
                         {9, u"\"0308\""}, {10, u"\"Nájem; březen\""}, {11, u"\"07.03.2024\""}, {12, u"\"9\""},
                         {19, u"\"EXT-1\""}, {23, u"\"CZK\""}});
  text += u"\r\n\r\n   \r\n";
  text += StatementLine({{18, u"\"7\""}}) + u"\n";
  text += StatementLine({{6, u"\"C\""}, {7, u"\"-500\""}, {18, u"\"6\""}}) + u"\r";
  Extra(u"ImportFile", Statement("v1.TXT", text).c_str());
  const vcl::Integer size = FDriver->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  EXPECT_EQ(size, FDriver->ReceivedDataStream().Size());
  EXPECT_EQ(Document(),
            std::string(kDeclaration) +
                "<ZEFA-RQ-BankStatement><Rows>"
                "<Row><DocDate>07.03.2024</DocDate><Credit>N</Credit><Amount>123.45</Amount>"
                "<CurrencyCode>CZK</CurrencyCode><OwnBankAccount>00000000001234567890</OwnBankAccount>"
                "<Description>Nájem; březen</Description><ExternalNumber>EXT-1</ExternalNumber>"
                "<VarSymbol>111</VarSymbol><SpecSymbol>9</SpecSymbol><ConstSymbolCode>0308</ConstSymbolCode></Row>"
                "<Row><DocDate></DocDate><Credit>A</Credit><Amount>5</Amount><CurrencyCode></CurrencyCode>"
                "<OwnBankAccount>00000000000000000000</OwnBankAccount><Description></Description>"
                "<ExternalNumber></ExternalNumber><VarSymbol></VarSymbol><SpecSymbol></SpecSymbol>"
                "<ConstSymbolCode></ConstSymbolCode></Row>"
                "</Rows></ZEFA-RQ-BankStatement>");
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u""), Path("in/v1.TXT"));
  EXPECT_FALSE(Blob().ParamExist(u"ErrorMessage_NV"));
}

// A statement without a payment gives the document with no row, held or written into the host's file
// (ReceivedDataFile) as the rows are read: the same bytes either way.
TEST_F(StatementImportTest, NoTransactionGivesEmptyRowsHeldOrWrittenIntoTheFile) {
  Extra(u"ImportFile", Statement("empty.TXT", u"\"HEADER\"\r\n" + StatementLine({{18, u"\"01\""}})).c_str());
  const vcl::Integer size = FDriver->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  EXPECT_EQ(Document(), std::string(kDeclaration) + "<ZEFA-RQ-BankStatement><Rows/></ZEFA-RQ-BankStatement>");
  const vcl::TMemoryStream& held = FDriver->ReceivedDataStream();
  const std::string heldBytes(static_cast<const char*>(held.Memory()), static_cast<size_t>(size));

  Extra(u"ReceivedDataFile", Path("statement.xml").c_str());
  EXPECT_EQ(FDriver->ReceiveBankStatement(), size);
  std::ifstream in(FTmp.Native("statement.xml"), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(written == heldBytes) << written.size() << " bytes written against " << heldBytes.size() << " held";
}

TEST_F(StatementImportTest, MissingFolderIsReported) {
  Settings({{u"ImportPath", Path("nowhere")}});
  Extra(u"ImportFile", Statement("v.TXT", StatementLine({})).c_str());
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_EQ(ImportU8(ErrorMessage()), "Adresář " + FTmp.Native("nowhere/") + " (vlastnost ImportPath) neexistuje, proto nelze v operaci pokračovat.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");

  Settings({});  // an empty import path is named as not set, with where to set it
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_EQ(ImportU8(ErrorMessage()),
            "Není nastaven adresář bankovních výpisů (vlastnost ImportPath), proto nelze v operaci pokračovat.\r\n"
            "Nastavte jej ve vlastnostech ovladače, na stránce Bankovní výpisy.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

TEST_F(StatementImportTest, TheProgramRunsBeforeTheFolderIsChecked) {
  Settings({{u"ImportPath", Path("made")}, {u"RunBeforeImport", u"mkdir %2"}});
  Extra(u"ImportFile", u"");
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(FTmp.Native("made")));
  EXPECT_FALSE(Blob().ParamExist(u"ErrorMessage_NV"));
}

TEST_F(StatementImportTest, NoFileChosenEndsQuietly) {
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(Blob().ParamExist(u"StatementFileName"));
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u"x"), u"");
  EXPECT_FALSE(Blob().ParamExist(u"ErrorMessage_NV"));
  EXPECT_FALSE(Blob().ParamExist(u"Result_State"));
}

TEST_F(StatementImportTest, MissingFileIsReportedAndRemembered) {
  Extra(u"ImportFile", Path("in/gone.TXT").c_str());
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_EQ(ImportU8(ErrorMessage()), "VelloncourtBank: Soubor " + FTmp.Native("in/gone.TXT") + " neexistuje.");
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u""), Path("in/gone.TXT"));
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

// A bank that writes its amounts right-aligned puts blanks before the digits (and their sign): the
// amounts are read as the integers they are, and the statement is imported. A blank among the
// digits or after them is still no amount.
TEST_F(StatementImportTest, AmountsAlignedWithBlanksBeforeThemAreRead) {
  std::u16string text = u"\"HEADER\"\r\n";
  for (const char16_t* amount :
       {u"\"     152300\"", u"\"  +000024800\"", u"\" -500\"", u"\"0 12345\"", u"\"   \""})
    text += StatementLine({{7, amount}}) + u"\r\n";
  Extra(u"ImportFile", Statement("aligned.TXT", text).c_str());
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << ImportU8(ErrorMessage());
  const std::string document = Document();
  std::vector<std::string> amounts;
  for (size_t at = document.find("<Amount>"); at != std::string::npos; at = document.find("<Amount>", at + 1))
    amounts.push_back(document.substr(at + 8, document.find('<', at + 8) - at - 8));
  EXPECT_EQ(amounts, (std::vector<std::string>{"1523", "248", "5", "123.45", "0"}));

  for (const char16_t* bad : {u"\" 1 2\"", u"\"152300 \""}) {
    Statement("aligned.TXT", StatementLine({{7, bad}}));
    EXPECT_THROW(FDriver->ReceiveBankStatement(), vcl::EAbort) << ImportU8(bad);
    EXPECT_NE(ImportU8(ErrorMessage()).find("pole 8 (Amount)"), std::string::npos)
        << ImportU8(ErrorMessage());
  }
}

TEST_F(StatementImportTest, UnreadableFileAbortsAndKeepsThePreviousStatement) {
  Extra(u"ImportFile", Statement("v.TXT", StatementLine({{7, u"\"100\""}})).c_str());
  const vcl::Integer size = FDriver->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  const std::string before = Document();
  Statement("v.TXT", StatementLine({{7, u"\"12x\""}}));
  EXPECT_THROW(FDriver->ReceiveBankStatement(), vcl::EAbort);
  EXPECT_EQ(Document(), before);
  EXPECT_EQ(ImportU8(ErrorMessage()), "VelloncourtBank: Soubor " + FTmp.Native("in/v.TXT") +
                                    " nelze načíst.\r\nŘádek 1 výpisu, pole 8 (Amount): hodnotu \"12x\" nelze přečíst.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

TEST_F(StatementImportTest, OnlyRegularFilesAreRead) {
  // A FIFO with no writer would block the open for ever, a link to an endless device would grow
  // memory until the machine gives out, a folder reads nothing: each is refused with the reason.
  ASSERT_EQ(::mkfifo(FTmp.Native("in/fifo.TXT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", FTmp.Native("in/zero.TXT"));
  std::filesystem::create_symlink(FTmp.Native("in/fifo.TXT"), FTmp.Native("in/link.TXT"));
  // A socket some program listens on, which no open reads.
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  struct CloseSocket {
    int fd;
    ~CloseSocket() { ::close(fd); }
  } closeSocket{listening};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = FTmp.Native("in/socket.TXT");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"fifo.TXT", "zero.TXT", "link.TXT", "socket.TXT"}) {
    SCOPED_TRACE(name);
    Reset();
    Settings({{u"ImportPath", Path("in")}});
    Extra(u"ImportFile", Path(std::string("in/") + name).c_str());
    EXPECT_THROW(FDriver->ReceiveBankStatement(), vcl::EAbort);
    EXPECT_EQ(ImportU8(ErrorMessage()), "VelloncourtBank: Soubor " + FTmp.Native(std::string("in/") + name) +
                                      " nelze načíst.\r\nNení to obyčejný soubor (je to zařízení, roura nebo soket).");
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
  }
}

/// The texts of the elements AName of the document ADocument, in order, with the five entities
/// of XML read back.
std::vector<std::string> ElementTexts(const std::string& ADocument, const std::string& AName) {
  std::vector<std::string> texts;
  const std::string open = "<" + AName + ">", close = "</" + AName + ">";
  for (size_t at = ADocument.find(open); at != std::string::npos; at = ADocument.find(open, at + 1)) {
    const size_t from = at + open.size();
    const std::string text = ADocument.substr(from, ADocument.find(close, from) - from);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      bool entity = false;
      for (const auto& [name, c] : {std::pair{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}})
        if (text.compare(i, std::string_view(name).size(), name) == 0) {
          plain.push_back(c);
          i += std::string_view(name).size() - 1;
          entity = true;
          break;
        }
      if (!entity) plain.push_back(text[i]);
    }
    texts.push_back(plain);
  }
  return texts;
}

// A double quote opens a quoted field only as the field's first character and closes it only right
// before a ";" or the line's end; any other quote is a character of the field. One table drives both
// ways a line is cut: the scan of the bytes of a file in code page 1250 (64 bytes at a time with the
// quotes at every place of a block, and byte by byte at the end of the file) and the cut of a
// decoded line (the same file read as UTF-8).
TEST_F(StatementImportTest, AQuoteOpensAFieldOnlyAtItsStartAndClosesItOnlyBeforeItsEnd) {
  struct Case {
    const char* Title;
    std::vector<std::pair<int, std::string>> Fields;  // as the file holds them; the others empty
    // The row's DocDate, Description and SpecSymbol (fields 11, 10 and 12); none: the line is skipped.
    std::vector<std::string> Row;
  };
  const Case cases[] = {
      {"a lone quote inside", {{10, "\"Monitor 24\" LCD\""}}, {"", "Monitor 24\" LCD", ""}},
      // The quotes taken in turns would give 35 other fields: "24\" LCD\";\"a", "b", "c\";\"27\" x\"".
      {"lone quotes around separators inside quotes",
       {{10, "\"24\" LCD\""}, {11, "\"a;b;c\""}, {12, "\"27\" x\""}},
       {"a;b;c", "24\" LCD", "27\" x"}},
      {"doubled quotes", {{10, "\"say \"\"hi\"\"\""}}, {"", "say \"\"hi\"\"", ""}},
      {"a separator inside quotes", {{10, "\"rent; March\""}}, {"", "rent; March", ""}},
      {"a separator after a quote inside quotes", {{10, "\"a;\"b\""}}, {"", "a;\"b", ""}},
      {"only a separator inside quotes", {{10, "\";\""}}, {"", ";", ""}},
      {"an empty quoted field", {{10, "\"\""}}, {"", "", ""}},
      {"only a quote inside quotes", {{10, "\"\"\""}}, {"", "\"", ""}},
      {"a quote before the closing one", {{10, "\"inch\"\""}}, {"", "inch\"", ""}},
      {"a quote inside an unquoted field", {{10, "Monitor 24\" LCD"}}, {"", "onitor 24\" LC", ""}},
      {"a quote ending an unquoted field", {{10, "x\""}, {11, "\"07.03.2024\""}}, {"07.03.2024", "", ""}},
      {"a quote never closed", {{10, "\"open; never closed"}}, {}},
      // A quote that does not start its field protects no separator: x"a;b" is two fields.
      {"a quote inside an unquoted field before a separator", {{10, "x\"a"}, {11, "b\""}}, {"", "\"", ""}},
      {"quotes inside unquoted fields on both sides of a separator",
       {{10, "ab\"cd"}, {11, "e\"f"}},
       {"\"", "b\"c", ""}},
      // ... so a line with one separator more than the 35 fields is skipped (taking the separator for
      // a protected one would make it a transaction line whose fields stand one place off).
      {"a quote inside an unquoted field before a separator, a field more",
       {{10, "x\"a"}, {11, "b\""}, {12, "s;t"}},
       {}},
      // One that does protects every separator up to the quote that closes it.
      {"a lone quote before a protected separator", {{10, "\"a\"x"}, {11, "y\""}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    // Lines with the case's fields moved by 0 to 64 bytes, every other field quoted (lines of 104
    // bytes and more) or empty (from 40 bytes on, so that a line's end falls at every place of a
    // block of 64), then one with only the case's fields, the type and the last field (short: cut
    // byte by byte at the end).
    const auto line = [&](const std::string& AEmpty, size_t AShift) {
      std::vector<std::string> fields(35, AEmpty);
      fields[2] = std::string(AShift, 'p');
      fields[18] = "\"1\"";
      fields[34] = "z";  // a last field that is not empty
      for (const auto& [index, text] : c.Fields) fields[static_cast<size_t>(index)] = text;
      std::string text;
      for (size_t i = 0; i < fields.size(); ++i) text += (i ? ";" : "") + fields[i];
      return text;
    };
    std::string file = hbdtest::Cp1250(StatementLine({{10, u"\"first\""}})) + "\r\n";
    for (size_t shift = 0; shift <= 64; ++shift)
      file += line("\"\"", shift) + "\r\n" + line("", shift) + "\r\n";
    file += std::string(70, ' ') + "\r\n" + line("", 0);
    std::ofstream(FTmp.Native("in/quotes.TXT"), std::ios::binary | std::ios::trunc) << file;
    Extra(u"ImportFile", Path("in/quotes.TXT").c_str());
    for (const hbd::TQvHBDEncoding encoding : {hbd::hbdWINDOWS_1250, hbd::hbdUTF_8}) {
      SCOPED_TRACE(encoding);
      core::TQvParameters params;
      params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Path("in"));
      params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
      params.NewFromDataType(core::dtInteger, u"ImportEncoding")->SetAsInteger(encoding);
      FDriver->SaveProperties(params);
      ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << ImportU8(ErrorMessage());
      const std::string document = Document();
      const size_t rows = c.Row.empty() ? 1 : 132;
      const std::vector<std::string> dates = ElementTexts(document, "DocDate");
      const std::vector<std::string> descriptions = ElementTexts(document, "Description");
      const std::vector<std::string> symbols = ElementTexts(document, "SpecSymbol");
      ASSERT_EQ(descriptions.size(), rows) << ImportU8(Blob().ParamAsString(hbd::StatementSkippedLinesName, u""));
      EXPECT_EQ(descriptions[0], "first");
      for (size_t r = 1; r < rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ((std::vector<std::string>{dates[r], descriptions[r], symbols[r]}), c.Row);
      }
    }
  }
}

// A statement the driver cannot read is refused with what it is, before its lines are taken for
// none or its letters for others: a UTF-16 file read in another encoding (with its mark or without
// it), a UTF-16 file of big-endian byte order, a UTF-8 file read in
// another (with its mark, or without it and with a letter beyond ASCII, the line named), a file read
// as UTF-8 that is not (the line named), a file larger than the driver reads (by its size, before a
// byte is read), a line longer than a line may be (named, and without its end awaited). The
// statement held before stays.
TEST_F(StatementImportTest, AFileTheDriverCannotReadIsRefusedWithWhatItIs) {
  const std::u16string good = StatementLine({{10, u"\"Úhrada\""}}) + u"\r\n";
  const auto utf16 = [&](bool ALittleEndian) {
    std::string bytes = ALittleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : good + good) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      bytes += ALittleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  // UTF-16 without a byte-order mark, of the text given (letters of ASCII only pass for UTF-8 too).
  const auto unmarked = [](const std::u16string& AText, bool ALittleEndian) {
    std::string bytes;
    for (const char16_t c : AText) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      bytes += ALittleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  const std::u16string ascii = StatementLine({{10, u"\"Uhrada\""}}) + u"\r\n";
  const std::string line = hbdtest::Cp1250(good);
  const size_t longest = CFxVelloncourtBankFiles::MaxStatementLineLength;
  const std::string tooLong = "Řádek 2 výpisu je delší než 1048576 znaků; řádek výpisu má 35 krátkých polí.";
  const std::string utf16Read = "Soubor je v kódování UTF-16 (začíná značkou pořadí bajtů FF FE), ale výpisy se čtou "
                                "v kódování %s. Přečte jej kódování importu UTF_16 (vlastnosti SupportEncoding=A a "
                                "ImportEncoding=5).";
  const auto inEncoding = [&](const char* AName) {
    return utf16Read.substr(0, utf16Read.find("%s")) + AName + utf16Read.substr(utf16Read.find("%s") + 2);
  };
  const std::string header = "\"VYPIS\"\r\n";
  const std::string utf8 = header + vcl::StringToUtf8(good + good);
  const std::string utf8Mark =
      "Soubor je v kódování UTF-8 (začíná značkou pořadí bajtů EF BB BF), ale výpisy se "
      "čtou v kódování %s. Přečte jej kódování importu UTF_8 (vlastnosti SupportEncoding=A "
      "a ImportEncoding=1).";
  const std::string utf8Read =
      "Soubor je v kódování UTF-8 (řádek %s obsahuje znaky zapsané v UTF-8), ale výpisy se "
      "čtou v kódování %s. Přečte jej kódování importu UTF_8 (vlastnosti SupportEncoding=A "
      "a ImportEncoding=1).";
  const auto filled = [](std::string AText, std::initializer_list<const char*> AValues) {
    for (const char* value : AValues) AText.replace(AText.find("%s"), 2, value);
    return AText;
  };
  const std::string utf16Unmarked =
      "Soubor je v kódování UTF-16 (bez značky pořadí bajtů: každý druhý bajt jeho textu je nulový), ale "
      "výpisy se čtou v kódování %s. Přečte jej kódování importu UTF_16 (vlastnosti SupportEncoding=A a "
      "ImportEncoding=5).";
  const std::string utf16BigUnmarked =
      "Soubor je v kódování UTF-16 s pořadím bajtů big-endian (bez značky pořadí bajtů: každý druhý bajt "
      "jeho textu je nulový), které ovladač nečte. Uložte jej v kódování UTF-16LE a nastavte kódování "
      "importu UTF_16 (vlastnosti SupportEncoding=A a ImportEncoding=5).";
  const std::string notUtf16 =
      "Soubor není v kódování UTF-16, ve kterém se výpisy čtou (vlastnosti SupportEncoding=A a "
      "ImportEncoding=5): "
      "nemá ani jeden nulový bajt, jaký má každý text v UTF-16. Soubor v UTF-8 přečte ImportEncoding=1, "
      "soubor "
      "v jednobajtovém kódování ImportEncoding=0 (WINDOWS_1250), 2 (ISO_8859_2), 3 (CP_852) nebo 4 (CP_895).";
  // Lines of ASCII beyond the first piece of the file read (64 KiB), then one with a letter of UTF-8.
  std::string asciiLines;
  for (int i = 0; i < 1000; ++i)
    asciiLines += vcl::StringToUtf8(StatementLine({{10, u"\"Uhrada\""}})) + "\r\n";
  // Code page 1250 whose first letters beyond ASCII read as UTF-8 ("Â©" as "©"), the rest not.
  const std::string cp1250LikeUtf8 = hbdtest::Cp1250(StatementLine({{10, u"\"Â©\""}}) + u"\r\n" + good);
  // Code page 1250 in capitals whose every letter beyond ASCII is a pair UTF-8 could hold ("ÝŠ" and
  // "ÍŽ" as letters of Syriac and Greek): no letter a statement in UTF-8 would have.
  const std::string cp1250CapitalsLikeUtf8 = hbdtest::Cp1250(StatementLine({{10, u"\"VÝŠE SPLATKY\""}}) + u"\r\n" +
                                                             StatementLine({{10, u"\"NÍŽE\""}}) + u"\r\n");
  // UTF-8 whose only character beyond ASCII is the euro sign.
  const std::string utf8Euro = vcl::StringToUtf8(StatementLine({{10, u"\"Platba 5 \u20AC\""}}) + u"\r\n" + ascii);
  struct Case {
    const char* Title;
    std::string Content;      // the file; empty: a file of Size bytes with no data written
    uintmax_t Size;
    int Encoding;             // ImportEncoding chosen; -1: none
    std::string Reason;       // empty: the file is read
    std::vector<std::string> Descriptions = {"Úhrada", "Úhrada"};  // of the rows of a file read
  };
  const Case cases[] = {
      {"UTF-16 read as code page 1250", utf16(true), 0, -1, inEncoding("WINDOWS_1250")},
      {"UTF-16 read as UTF-8", utf16(true), 0, hbd::hbdUTF_8, inEncoding("UTF_8")},
      {"UTF-16 read as UTF-16", utf16(true), 0, hbd::hbdUTF_16, ""},
      {"UTF-16 big-endian", utf16(false), 0, -1,
       "Soubor je v kódování UTF-16 s pořadím bajtů big-endian (začíná značkou FE FF), které ovladač nečte. "
       "Uložte "
       "jej v kódování UTF-16LE a nastavte kódování importu UTF_16 (vlastnosti SupportEncoding=A a "
       "ImportEncoding=5)."},
      {"UTF-16 big-endian read as UTF-16", utf16(false), 0, hbd::hbdUTF_16,
       "Soubor je v kódování UTF-16 s pořadím"},
      {"UTF-8 with its mark read as code page 1250", "\xEF\xBB\xBF" + utf8, 0, -1,
       filled(utf8Mark, {"WINDOWS_1250"})},
      {"UTF-8 with its mark read as ISO 8859-2", "\xEF\xBB\xBF" + utf8, 0, hbd::hbdISO_8859_2,
       filled(utf8Mark, {"ISO_8859_2"})},
      {"UTF-8 with its mark read as UTF-16", "\xEF\xBB\xBF" + utf8, 0, hbd::hbdUTF_16,
       filled(utf8Mark, {"UTF_16"})},
      {"UTF-8 read as code page 1250", utf8, 0, -1, filled(utf8Read, {"2", "WINDOWS_1250"})},
      {"UTF-8 read as code page 852", utf8, 0, hbd::hbdCP_852, filled(utf8Read, {"2", "CP_852"})},
      {"UTF-8 with its first letter past the first piece", asciiLines + utf8, 0, -1,
       filled(utf8Read, {"1002", "WINDOWS_1250"})},
      {"UTF-8 with its mark read as UTF-8", "\xEF\xBB\xBF" + utf8, 0, hbd::hbdUTF_8, ""},
      {"UTF-8 read as UTF-8", utf8, 0, hbd::hbdUTF_8, ""},
      {"code page 1250 read as UTF-8", header + line + line, 0, hbd::hbdUTF_8,
       "Soubor není v kódování UTF-8, ve kterém se výpisy čtou (vlastnosti SupportEncoding=A a "
       "ImportEncoding=1): "
       "řádek 2 obsahuje bajt 0xDA, který do textu v UTF-8 nepatří. Soubor v jednobajtovém kódování přečte "
       "ImportEncoding=0 (WINDOWS_1250), 2 (ISO_8859_2), 3 (CP_852) nebo 4 (CP_895)."},
      {"code page 1250 whose first letters read as UTF-8", cp1250LikeUtf8, 0, -1, "", {"Â©", "Úhrada"}},
      {"code page 1250 in capitals whose letters read as UTF-8", cp1250CapitalsLikeUtf8, 0, -1, "",
       {"VÝŠE SPLATKY", "NÍŽE"}},
      {"code page 1250 in capitals whose letters read as UTF-8, chosen", cp1250CapitalsLikeUtf8, 0,
       hbd::hbdWINDOWS_1250, "", {"VÝŠE SPLATKY", "NÍŽE"}},
      {"UTF-8 with the euro sign alone read as code page 1250", utf8Euro, 0, -1,
       filled(utf8Read, {"1", "WINDOWS_1250"})},
      {"code page 1250 read as UTF-16", header + line + line, 0, hbd::hbdUTF_16, notUtf16},
      {"UTF-8 read as UTF-16", utf8, 0, hbd::hbdUTF_16, notUtf16},
      {"UTF-16 without its mark read as UTF-16", utf16(true).substr(2), 0, hbd::hbdUTF_16, ""},
      // Without its mark, a UTF-16 file has every line skipped as no transaction in another encoding.
      {"UTF-16 without its mark read as code page 1250", utf16(true).substr(2), 0, -1,
       filled(utf16Unmarked, {"WINDOWS_1250"})},
      {"UTF-16 of ASCII without its mark read as UTF-8", unmarked(ascii + ascii, true), 0, hbd::hbdUTF_8,
       filled(utf16Unmarked, {"UTF_8"})},
      {"UTF-16 of ASCII without its mark read as ISO 8859-2", unmarked(ascii + ascii, true), 0,
       hbd::hbdISO_8859_2, filled(utf16Unmarked, {"ISO_8859_2"})},
      {"UTF-16 big-endian without its mark", unmarked(good + good, false), 0, -1, utf16BigUnmarked},
      {"UTF-16 big-endian without its mark read as UTF-16", unmarked(ascii + ascii, false), 0, hbd::hbdUTF_16,
       utf16BigUnmarked},
      {"ASCII read as code page 1250",
       asciiLines.substr(0, 2 * asciiLines.size() / 1000),
       0,
       -1,
       "",
       {"Uhrada", "Uhrada"}},
      {"a line as long as a line may be", line + std::string(longest, 'x') + "\r\n" + line, 0, -1, ""},
      {"a line longer than a line may be", line + std::string(longest + 1, 'x') + "\r\n" + line, 0, -1,
       tooLong},
      {"a line without an end", line + std::string(3 * longest, 'x'), 0, -1, tooLong},
      {"a long line read as UTF-8", vcl::StringToUtf8(good) + std::string(longest + 1, 'x') + "\n", 0,
       hbd::hbdUTF_8, tooLong},
      {"a file one byte over the limit", "", uintmax_t{0x80000000}, -1,
       "Soubor má 2147483648 bajtů, víc než 2147483647, které ovladač přečte."},
      {"a file of 4 TiB read as UTF-8", "", uintmax_t{1} << 42, hbd::hbdUTF_8,
       "Soubor má 4398046511104 bajtů, víc"},
  };
  // A statement held before.
  Extra(u"ImportFile", Statement("v.TXT", good).c_str());
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
  std::string before = Document();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Path("in"));
    if (c.Encoding >= 0) {
      params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
      params.NewFromDataType(core::dtInteger, u"ImportEncoding")->SetAsInteger(c.Encoding);
    }
    FDriver->SaveProperties(params);
    {
      std::ofstream(FTmp.Native("in/v.TXT"), std::ios::binary | std::ios::trunc) << c.Content;
    }
    if (c.Content.empty()) std::filesystem::resize_file(FTmp.Native("in/v.TXT"), c.Size);
    if (c.Reason.empty()) {
      ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << ImportU8(ErrorMessage());
      before = Document();
      EXPECT_EQ(ElementTexts(before, "Description"), c.Descriptions);
      continue;
    }
    EXPECT_THROW(FDriver->ReceiveBankStatement(), vcl::EAbort);
    const std::string head = "VelloncourtBank: Soubor " + FTmp.Native("in/v.TXT") + " nelze načíst.\r\n";
    const std::string message = ImportU8(ErrorMessage());
    EXPECT_EQ(message.substr(0, head.size() + c.Reason.size()), head + c.Reason);
    EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
    EXPECT_EQ(Document(), before);
  }
}

TEST_F(StatementImportTest, TwoFailuresLeaveTwoMessages) {
  Extra(u"ImportFile", Path("in/gone.TXT").c_str());
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  const std::string one = "VelloncourtBank: Soubor " + FTmp.Native("in/gone.TXT") + " neexistuje.";
  EXPECT_EQ(ImportU8(ErrorMessage()), one + "\r\n" + one);
}

// A statement file whose name is not UTF-8 text (named in code page 1250) is listed under a name that
// leads to it: picked, it is read.
TEST_F(StatementImportTest, AFileWhoseNameIsNotUtf8IsReadWhenPicked) {
  hbdtest::VisualRunScope run;
  Extra(u"RunVisual", u"A");
  std::ofstream(FTmp.Native("in") + "/V\xDDPIS.TXT", std::ios::binary) << hbdtest::Cp1250(StatementLine({}));
  run.dialogs.files = {0};
  EXPECT_GT(FDriver->ReceiveBankStatement(), 0);
  ASSERT_EQ(run.dialogs.listed.size(), 1u);
  ASSERT_EQ(run.dialogs.listed[0].size(), 1u);
  EXPECT_TRUE(run.ui.MessageBoxes().empty());
  EXPECT_FALSE(Blob().ParamExist(u"ErrorMessage_NV"));
}

// The host sets properties while a visual receive lists the files: what it set outlives the run,
// which writes only what it changed itself (the file picked).
TEST_F(StatementImportTest, WhatTheHostSetsDuringAVisualRunOutlivesIt) {
  hbdtest::VisualRunScope run;
  Extra(u"RunVisual", u"A");
  Statement("a.TXT", StatementLine({}));
  run.dialogs.files = {0};
  run.dialogs.whileAsking = [&] {
    hbdtest::HostSets(*FDriver, u"HostNote", u"set while asked");
    hbdtest::HostSets(*FDriver, u"ExportPath", u"/host/out");
  };
  EXPECT_GT(FDriver->ReceiveBankStatement(), 0);
  EXPECT_EQ(ImportU8(Blob().ParamAsString(u"HostNote", u"")), "set while asked");
  EXPECT_EQ(ImportU8(Blob().ParamAsString(u"ExportPath", u"")), "/host/out");
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u""), Path("in/a.TXT")) << "what the run chose";
}

TEST_F(StatementImportTest, VisualRunPicksTheFileInTheDialog) {
  hbdtest::VisualRunScope run;
  auto& dialogs = run.dialogs;
  auto& ui = run.ui;
  Extra(u"RunVisual", u"A");
  Statement("b.TXT", StatementLine({}));
  Statement("a.TXT", StatementLine({}));
  std::ofstream(FTmp.Native("in/notes.doc")) << "x";

  dialogs.files = {1};
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
  ASSERT_EQ(dialogs.listed.size(), 1u);
  ASSERT_EQ(dialogs.listed[0].size(), 2u);
  EXPECT_EQ(ImportU8(dialogs.listed[0][0].Name), "a.TXT");
  EXPECT_EQ(ImportU8(dialogs.listed[0][1].Name), "b.TXT");
  EXPECT_EQ(ImportU8(dialogs.listed[0][0].Description).substr(0, 8), "Ze dne: ");
  EXPECT_EQ(ImportU8(dialogs.prompts[0]), "Vyberte prosím soubor výpisu|" + FTmp.Native("in/"));
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u""), Path("in/b.TXT"));

  dialogs.files = {-1};  // cancel
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(ui.MessageBoxes().empty());

  Settings({{u"ImportPath", Path("nowhere")}});
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ImportU8(ui.MessageBoxes()[0].Caption), "CHYBA");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdError);
  EXPECT_EQ(Blob().ParamAsString(u"ErrorMessage_NV", u""), ui.MessageBoxes()[0].Text) << "left for the host too";
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

// A file system keeps time stamps far beyond any calendar (a tmpfs keeps every second of 64 bits):
// a file so stamped in the statements' folder is listed like any other, and the user still picks
// the statement beside it. A folder in memory is used where there is one, as the other file systems
// cut such stamps to their own range.
TEST_F(StatementImportTest, AFileStampedFarBeyondTheCalendarIsListedAndTheStatementBesideItPicked) {
  std::string folder = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : FTmp.Path()) + "/mv-stamps-XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove_all(path); }
  } remove{folder};
  Settings({{u"ImportPath", vcl::Utf8ToString(folder)}});
  std::ofstream(folder + "/a.TXT", std::ios::binary) << hbdtest::Cp1250(StatementLine({}));
  const int64_t stamps[] = {INT64_MAX / 1000 + 1, -(INT64_MAX / 1000) - 1, INT64_MAX, INT64_MIN};
  bool kept = false;
  for (size_t i = 0; i < std::size(stamps); ++i) {
    const std::string name = folder + "/far" + std::to_string(i) + ".TXT";
    std::ofstream(name) << "x";
    timespec times[2] = {{static_cast<time_t>(stamps[i]), 0}, {static_cast<time_t>(stamps[i]), 0}};
    struct stat st {};
    if (::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0 && ::stat(name.c_str(), &st) == 0 &&
        st.st_mtim.tv_sec == stamps[i])
      kept = true;
  }
  if (!kept) GTEST_SKIP() << "no file system here keeps such time stamps";

  hbdtest::VisualRunScope run;
  Extra(u"RunVisual", u"A");
  run.dialogs.files = {0};
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
  ASSERT_EQ(run.dialogs.listed.size(), 1u);
  ASSERT_EQ(run.dialogs.listed[0].size(), 1 + std::size(stamps));
  EXPECT_EQ(ImportU8(run.dialogs.listed[0][0].Name), "a.TXT");
  for (const hbd::TQvFileSelectionItem& item : run.dialogs.listed[0])
    EXPECT_EQ(ImportU8(item.Description).substr(0, 8), "Ze dne: ") << ImportU8(item.Name);
  EXPECT_EQ(Blob().ParamAsString(u"StatementFileName", u""), vcl::Utf8ToString(folder + "/a.TXT"));
}

// A host whose message loop runs while the file selection is open may receive a statement from
// within the receive that opened it (a timer of its own, say), into the same file or, having taken
// the file's name back, into the driver's memory: each receive makes the whole of its own document,
// the one called from within first, then the one that opened the selection, which writes all its
// rows into its file.
TEST_F(StatementImportTest, AReceiveCalledWhileTheFileSelectionIsOpenLeavesTheOtherWhole) {
  struct NestingDialogs : hbdtest::ScriptedDialogs {
    hbd::TQvVelloncourtBankHBDriver* Driver = nullptr;
    bool InnerInMemory = false;
    bool Nested = false;
    vcl::Integer Inner = -1;
    std::string InnerHeld;  // what the driver holds after the receive from within
    vcl::Integer SelectFile(const vcl::String& ACaption, const vcl::String& AFolder,
                            const std::vector<hbd::TQvFileSelectionItem>& AItems, bool AShowDescription,
                            const vcl::String& ADefault) override {
      if (!Nested) {
        Nested = true;
        if (InnerInMemory) Driver->SetExtraProperty(u"ReceivedDataFile", u"");
        Inner = Driver->ReceiveBankStatement();
        vcl::TMemoryStream& held = Driver->ReceivedDataStream();
        InnerHeld.assign(static_cast<const char*>(held.Memory()), static_cast<size_t>(held.Size()));
        files.push_back(0);  // the selection of the receive from within
      }
      return ScriptedDialogs::SelectFile(ACaption, AFolder, AItems, AShowDescription, ADefault);
    }
  };
  Statement("a.TXT", StatementLine({{7, u"\"+12345\""}, {10, u"\"Úhrada\""}}) + u"\r\n" +
                         StatementLine({{7, u"\"-500\""}}) + u"\r\n");
  // The document a receive on its own writes.
  Extra(u"ReceivedDataFile", Path("alone.xml").c_str());
  Extra(u"ImportFile", Path("in/a.TXT").c_str());
  const vcl::Integer alone = FDriver->ReceiveBankStatement();
  ASSERT_GT(alone, 0);
  const std::string expected = FTmp.Read("alone.xml");

  for (const bool innerInMemory : {false, true}) {
    SCOPED_TRACE(innerInMemory ? "the inner receive into memory" : "both into the file");
    NestingDialogs dialogs;
    dialogs.Driver = FDriver.get();
    dialogs.InnerInMemory = innerInMemory;
    dialogs.files = {0};
    core::TQvHeadlessUIBackend ui;
    core::TQvScopedUIBackend installedUi{&ui};
    hbd::TQvScopedDriverDialogProvider installed{&dialogs};
    Extra(u"RunVisual", u"A");
    Extra(u"ReceivedDataFile", Path("statement.xml").c_str());
    FTmp.Put("statement.xml", "the older document");
    EXPECT_EQ(FDriver->ReceiveBankStatement(), alone);
    EXPECT_EQ(dialogs.Inner, alone);
    EXPECT_TRUE(FTmp.Read("statement.xml") == expected) << FTmp.Read("statement.xml").size() << " bytes";
    EXPECT_TRUE(dialogs.InnerHeld == (innerInMemory ? expected : std::string())) << dialogs.InnerHeld.size() << " bytes";
    EXPECT_EQ(ImportU8(ErrorMessage()), "");
  }
}

TEST_F(StatementImportTest, VisualRunInAProcessThatIsNotInteractiveRunsAndAsksNothing) {
  hbdtest::ScriptedDialogs dialogs;
  core::TQvHeadlessUIBackend ui;
  ui.SetCannotShowDialogs(u"Proces není interaktivní.");
  core::TQvScopedUIBackend installedUi(&ui);
  hbd::TQvScopedDriverDialogProvider installed(&dialogs);
  Settings({{u"ImportPath", Path("in")}, {u"RunBeforeImport", u"touch " + Path("in/ran")}});
  Extra(u"RunVisual", u"A");
  Statement("a.TXT", StatementLine({}));
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(dialogs.prompts.empty());
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_FALSE(std::filesystem::exists(FTmp.Native("in/ran"))) << "the program before the import is not run";
  EXPECT_EQ(ImportU8(ErrorMessage()), "VelloncourtBank: Proces není interaktivní.");
  EXPECT_EQ(Blob().ParamAsString(u"Result_State", u""), u"N");
}

TEST_F(StatementImportTest, TheFileSelectionListsEveryMaskOfTheListOnce) {
  hbdtest::ScriptedDialogs dialogs;
  hbd::TQvScopedDriverDialogProvider installed(&dialogs);
  for (const char* name : {"a.txt", "b.TXT", "c.csv", "d.txt.bak", "e.doc"}) std::ofstream(FTmp.Native("in/") + name) << "x";
  struct Case {
    const char16_t* mask;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {u"*.TXT", {"a.txt", "b.TXT"}},
      {u"*.TXT;*.CSV", {"a.txt", "b.TXT", "c.csv"}},
      {u"*.txt; *.TXT ;", {"a.txt", "b.TXT"}},
  };
  for (const Case& c : cases) {
    dialogs.files = {-1};
    dialogs.listed.clear();
    EXPECT_EQ(hbd::ExecuteFileSelectionDialog(nullptr, u"Výpis", Path("in"), c.mask, {}, u"", nullptr), u"");
    ASSERT_EQ(dialogs.listed.size(), 1u) << ImportU8(c.mask);
    std::vector<std::string> names;
    for (const hbd::TQvFileSelectionItem& item : dialogs.listed[0]) names.push_back(ImportU8(item.Name));
    EXPECT_EQ(names, c.listed) << ImportU8(c.mask);
  }
}

TEST(StatementFileDescription, DateOfTheFile) {
  os::FileInfo info;
  info.Time = vcl::EncodeDate(2024, 3, 7) + 0.75;
  EXPECT_EQ(vcl::StringToUtf8(hbd::TQvVelloncourtBankHBDriver::GetStatementFileDescription(u"x.TXT", info)),
            "Ze dne: 07.03.2024");
}

/// The driver's log with a memory target on the test's thread.
class StatementLogTest : public StatementImportTest {
 protected:
  qrl::TQvCustomLog* FLog = nullptr;
  void SetUp() override {
    qrl::SetLogsConfigurationFile(FTmp / "QORVA.CFG");
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    FLog = qrl::NewLog<qrl::TQvCustomLog>(u"VelloncourtBank", false);
    FLog->SetEnabled(true);
    FLog->SetLevel(qrl::logDebug);
    FLog->SetTargets({qrl::ltMemory});
    FLog->SetLineFormat(u"%3:s");
    StatementImportTest::SetUp();
    FDriver->SetLog(FLog);
  }
  void TearDown() override {
    StatementImportTest::TearDown();
    FLog->Free();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(vcl::String());
  }
};

TEST_F(StatementLogTest, EverySkippedLineIsLoggedWithItsNumberAndReason) {
  std::u16string text = u"\"HEADER\"\r\n\r\n";
  text += StatementLine({}) + u"\r\n";
  text += StatementLine({{18, u"\"7\""}}) + u"\r\n";
  text += StatementLine({{34, u""}}) + u"\r\n";
  const vcl::String file = Statement("log.TXT", text);
  Extra(u"ImportFile", file.c_str());
  qrl::GetMonitorList()->Get()->Clear();
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
  const std::string memory = vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary());
  const std::string name = vcl::StringToUtf8(file);
  EXPECT_EQ(memory.find("line 1 "), std::string::npos) << "the statement's header is no skipped line: " << memory;
  EXPECT_NE(memory.find("line 4 skipped: type \"7\" is not a transaction (1 to 6)"), std::string::npos) << memory;
  EXPECT_NE(memory.find("line 5 skipped: 34 fields instead of 35"), std::string::npos) << memory;
  EXPECT_EQ(memory.find("line 2 "), std::string::npos) << memory;
  EXPECT_EQ(memory.find("line 3 "), std::string::npos) << memory;
}

// A type field that holds a long text (a column of descriptions where the type belongs) is quoted
// in the reason as a refused amount is, its first 40 characters: the log, the skipped lines left in
// the properties and what the host shows of them do not carry the whole field.
TEST_F(StatementLogTest, ALongTypeFieldIsQuotedShortInTheReason) {
  const std::u16string type = u"7" + std::u16string(50000, u'x');
  std::u16string text = u"\"HEADER\"\r\n" + StatementLine({}) + u"\r\n";
  text += StatementLine({{18, u"\"" + type + u"\""}}) + u"\r\n";
  Extra(u"ImportFile", Statement("long.TXT", text).c_str());
  qrl::GetMonitorList()->Get()->Clear();
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
  const std::string quoted = "type \"" + ImportU8(type.substr(0, 40)) + "...\" is not a transaction (1 to 6)";
  EXPECT_EQ(ImportU8(Blob().ParamAsString(u"StatementSkippedLines", u"")), "line 3: " + quoted);
  const std::string memory = vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary());
  EXPECT_NE(memory.find("line 3 skipped: " + quoted), std::string::npos);
  EXPECT_LT(memory.size(), 1000u);

  // A character of two units where the cut falls goes whole with what is cut off (a statement in
  // UTF-8, which holds such characters).
  const std::u16string cut = u"7" + std::u16string(38, u'x') + u"\U0001F600yy";
  std::ofstream(FTmp.Native("in/long.TXT"), std::ios::binary | std::ios::trunc)
      << "\"HEADER\"\r\n"
      << vcl::StringToUtf8(StatementLine({{18, u"\"" + cut + u"\""}})) << "\r\n";
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Path("in"));
  params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
  params.NewFromDataType(core::dtInteger, u"ImportEncoding")->SetAsInteger(hbd::hbdUTF_8);
  FDriver->SaveProperties(params);
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << ImportU8(ErrorMessage());
  EXPECT_EQ(ImportU8(Blob().ParamAsString(u"StatementSkippedLines", u"")),
            "line 2: type \"" + ImportU8(cut.substr(0, 39)) + "...\" is not a transaction (1 to 6)");
}

// A transaction line is cut and decoded as bytes: every byte a line can hold comes out as the code
// page and the rule for characters XML cannot carry make it, and is counted in the log once.
TEST_F(StatementLogTest, EveryByteOfAFieldIsDecodedAndControlCharactersBecomeBlanks) {
  std::string description;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != '"') description.push_back(static_cast<char>(b));
  const std::string line =
      hbdtest::Cp1250(StatementLine({{1, u"\"123456789012345678901234\""}, {10, u"\"@\""}, {19, u"\"\x01x\""}}));
  const size_t at = line.find('@');
  ASSERT_NE(at, std::string::npos);
  // Line 1 a row with every byte, line 2 a line of 34 fields whose control character is only logged
  // with the line, then the same row once more after a CR alone.
  const std::string row = line.substr(0, at) + description + line.substr(at + 1);
  const std::string file = row + "\r\n\"\x02" "a;b\"" + std::string(34, ';') + "\n" + row + "\r";
  std::ofstream(FTmp.Native("in/bytes.TXT"), std::ios::binary) << file;
  Extra(u"ImportFile", Path("in/bytes.TXT").c_str());
  qrl::GetMonitorList()->Get()->Clear();
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0);

  vcl::String expected = vcl::TEncoding::Shared(1250).GetString(description);
  const size_t replaced = CFxVelloncourtBankFiles::ReplaceNonXmlCharacters(expected);
  EXPECT_EQ(replaced, 29u);  // NUL and the controls below the blank but tab, CR and LF
  std::u16string escaped;
  for (char16_t c : expected) escaped += c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : std::u16string(1, c);
  const std::string rowXml = "<OwnBankAccount>12345678901234567890</OwnBankAccount><Description>" + ImportU8(escaped) +
                             "</Description><ExternalNumber> x</ExternalNumber>";
  const std::string doc = Document();
  const size_t first = doc.find(rowXml);
  ASSERT_NE(first, std::string::npos) << doc;
  EXPECT_NE(doc.find(rowXml, first + 1), std::string::npos);
  EXPECT_EQ(Blob().ParamAsInteger(hbd::StatementRowCountName, 0), 2);

  const std::string memory = vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary());
  EXPECT_NE(memory.find("line 1 has 30 characters that XML cannot carry"), std::string::npos) << memory;
  EXPECT_NE(memory.find("line 2 has 1 character that XML cannot carry"), std::string::npos) << memory;
  EXPECT_NE(memory.find("line 2 skipped: 34 fields instead of 35"), std::string::npos) << memory;
  EXPECT_NE(memory.find("line 3 has 30 characters that XML cannot carry"), std::string::npos) << memory;
}

// The file is read in pieces of 64 KiB: a line end (CR LF, or CR alone) and a line cut by the end
// of a piece stay one line end and one line, and the lines keep their numbers.
TEST_F(StatementLogTest, LinesCutByTheEndOfAPieceStayWhole) {
  constexpr size_t kPiece = 65536;
  for (const char* boundary : {"\r\n", "\r"}) {
    SCOPED_TRACE(boundary[1] ? "CR LF" : "CR");
    std::string file = "HEADER" + std::string(kPiece - 1 - 6, 'x') + boundary;  // CR the last byte of the first piece
    ASSERT_EQ(file[kPiece - 1], '\r');
    file += hbdtest::Cp1250(StatementLine({{10, u"\"first\""}})) + "\r\n";
    file += hbdtest::Cp1250(StatementLine({{18, u"\"7\""}})) + "\r\n";
    const std::string longText = "\"" + std::string(kPiece, 'd') + "\"";  // across the end of the second piece
    file += hbdtest::Cp1250(StatementLine({{10, u"@"}}));
    file.replace(file.find('@'), 1, longText);
    file += "\n" + hbdtest::Cp1250(StatementLine({{18, u"\"7\""}}));
    ASSERT_GT(file.size(), 2 * kPiece);
    std::ofstream(FTmp.Native("in/pieces.TXT"), std::ios::binary) << file;
    Extra(u"ImportFile", Path("in/pieces.TXT").c_str());
    qrl::GetMonitorList()->Get()->Clear();
    ASSERT_GT(FDriver->ReceiveBankStatement(), 0);
    EXPECT_EQ(Blob().ParamAsInteger(hbd::StatementRowCountName, 0), 2);
    EXPECT_NE(Document().find("<Description>first</Description>"), std::string::npos);
    EXPECT_NE(Document().find("<Description>" + std::string(kPiece, 'd') + "</Description>"), std::string::npos);
    const std::string memory = vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary());
    EXPECT_EQ(memory.find("line 1 "), std::string::npos) << "the statement's header is no skipped line: " << memory;
    EXPECT_NE(memory.find("line 3 skipped: type"), std::string::npos) << memory;
    EXPECT_NE(memory.find("line 5 skipped: type"), std::string::npos) << memory;
    EXPECT_EQ(memory.find("line 2 "), std::string::npos) << memory;
    EXPECT_EQ(memory.find("line 4 "), std::string::npos) << memory;
    EXPECT_EQ(memory.find("line 6"), std::string::npos) << memory;
  }
}

// A line that ends with a CR alone as the last byte of a piece is whole there: the next line, even
// one that fills the following pieces without a line end, is measured alone against the longest a
// line may be. Two lines of some 600 000 characters each are two rows, not one line too long.
TEST_F(StatementLogTest, ALineEndedByACrAtTheEndOfAPieceIsNotMeasuredWithTheNext) {
  constexpr size_t kPiece = 65536;
  const auto row = [](char AFill, size_t ALength) {
    std::string line = hbdtest::Cp1250(StatementLine({{10, u"@"}}));
    line.replace(line.find('@'), 1, "\"" + std::string(ALength, AFill) + "\"");
    return line;
  };
  std::string file = "HEADER\r\n";
  const size_t shortLine = row('a', 0).size();
  file += row('a', 10 * kPiece - 1 - file.size() - shortLine) + "\r";  // the CR is the last byte of the tenth piece
  ASSERT_EQ(file.size(), 10 * kPiece);
  file += row('b', 600000) + "\r\n";
  ASSERT_GT(file.size(), CFxVelloncourtBankFiles::MaxStatementLineLength);
  std::ofstream(FTmp.Native("in/crs.TXT"), std::ios::binary) << file;
  Extra(u"ImportFile", Path("in/crs.TXT").c_str());
  ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << vcl::StringToUtf8(Blob().ParamAsString(u"ErrorMessage_NV", u""));
  EXPECT_EQ(Blob().ParamAsInteger(hbd::StatementRowCountName, 0), 2);
  const std::string doc = Document();
  EXPECT_NE(doc.find("<Description>" + std::string(10 * kPiece - 9 - shortLine, 'a') + "</Description>"), std::string::npos);
  EXPECT_NE(doc.find("<Description>" + std::string(600000, 'b') + "</Description>"), std::string::npos);
}

// The lines of a file in code page 1250 are cut 64 bytes at a time where the machine allows it; a
// file of ASCII bytes read as UTF-8 takes the general way of decoding whole lines first. Both give
// the same rows, the same log and the same counts for lines of every length, with quotes, separators
// inside quotes and control characters anywhere, and every kind of line end.
TEST_F(StatementLogTest, LinesCutByBlocksGiveWhatWholeLinesGive) {
  std::mt19937 random(20240307);
  const auto pick = [&](size_t AN) { return static_cast<size_t>(random() % AN); };
  // Quoted texts hold separators and quotes, lone or doubled; a quote stands right before a
  // separator (where it closes the field) only in some lines. Unquoted texts hold quotes after
  // their first character (characters of the field), never separators.
  const auto text = [&](size_t ALength, bool AQuoted, bool AQuoteBeforeSeparator) {
    static const char kUnits[] = "aZ09 .,\t\x01\x1F&<-\";;";
    std::string t;
    while (t.size() < ALength) {
      const char c = kUnits[pick(sizeof kUnits - (AQuoted ? 1 : 3))];
      if (c == '"' && t.empty() && !AQuoted) continue;
      if (c == ';' && !t.empty() && t.back() == '"' && !AQuoteBeforeSeparator) continue;
      t.push_back(c);
      if (c == '"' && pick(2) == 0) t.push_back(c);
    }
    return t;
  };
  std::string file;
  for (int line = 0; line < 600; ++line) {
    if (pick(20) == 0) file += std::string(pick(3), ' ');  // a blank line
    const size_t fields = 34 + pick(3);
    const bool quoteBeforeSeparator = pick(10) == 0;
    for (size_t f = 0; f < fields; ++f) {
      if (f) file += ';';
      if (f == 7) {
        file += "\"+" + std::to_string(random() % 1000000) + "\"";
      } else if (f == 18) {
        file += "\"" + std::to_string(1 + pick(7)) + "\"";
      } else if (f == 1 || f == 6) {
        file += "\"" + std::to_string(random() % 100) + "\"";
      } else {
        const size_t length = pick(10) == 0 ? 40 + pick(150) : pick(12);
        file += pick(8) == 0 ? text(length, false, false) : "\"" + text(length, true, quoteBeforeSeparator) + "\"";
      }
    }
    if (pick(10) == 0) file += ';';
    static const char* const kEnds[] = {"\r\n", "\n", "\r"};
    file += kEnds[pick(3)];
  }
  std::ofstream(FTmp.Native("in/blocks.TXT"), std::ios::binary) << file;
  Extra(u"ImportFile", Path("in/blocks.TXT").c_str());
  std::string documents[2], logs[2];
  vcl::Integer rows[2], skipped[2];
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {  // UTF-8 chosen for the import
      core::TQvParameters params;
      FDriver->LoadProperties(params);
      params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
      params.NewFromDataType(core::dtInteger, u"ImportEncoding")->SetAsInteger(hbd::hbdUTF_8);
      FDriver->SaveProperties(params);
    }
    qrl::GetMonitorList()->Get()->Clear();
    ASSERT_GT(FDriver->ReceiveBankStatement(), 0) << run;
    documents[run] = Document();
    logs[run] = vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary());
    rows[run] = Blob().ParamAsInteger(hbd::StatementRowCountName, 0);
    skipped[run] = Blob().ParamAsInteger(hbd::StatementSkippedCountName, 0);
  }
  EXPECT_EQ(documents[0], documents[1]);
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(skipped[0], skipped[1]);
  // The file holds rows, skipped lines and replaced characters, so the comparison shows something.
  EXPECT_GT(rows[0], 100) << logs[0].substr(0, 2000);
  EXPECT_GT(skipped[0], 100);
  EXPECT_NE(logs[0].find("characters that XML cannot carry"), std::string::npos);
}

}  // namespace
