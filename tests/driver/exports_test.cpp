// The driver module as a host sees it: loaded with dlopen and driven only through its exports.
// Each test loads its own copy of the module, so that the extra properties (which a driver never
// forgets) and the blob of one test do not reach the next. The copies stay loaded until the test
// program ends, as with a host that never unloads its driver: the platform keeps a few objects for
// the life of the process, which an unload would leave behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTempFolder.h"
#include "base/CodePages.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "module/Exports.h"

namespace fs = std::filesystem;

namespace {

std::string ModulePath() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
#ifdef MIRVANE_DRIVER_MODULE
  return MIRVANE_DRIVER_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

const std::set<std::string>& ExportNames() {
  static const std::set<std::string> names = {
      "GetDriverName",        "GetDriverID",          "GetBankInfo",       "GetSupportedStructureID",
      "InitDriverProperties", "EditProperties",       "GetPropertiesSize", "GetPropertiesData",
      "SendPaymentOrder",     "ReceiveBankStatement", "GetReceivedData",   "GetWhoIsWho",
      "SetExtraProperty"};
  return names;
}

/// The dynamic symbols the module defines, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& APath) {
#ifdef MIRVANE_NM
  const std::string nm = MIRVANE_NM;
#else
  const std::string nm = "nm";
#endif
  const std::string command = "'" + nm + "' -D --defined-only '" + APath + "'";
  std::set<std::string> symbols;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) symbols.insert(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return symbols;
}

TEST(DriverModule, DefinesExactlyTheThirteenExportsAndNoOtherSymbol) {
  EXPECT_EQ(DefinedDynamicSymbols(ModulePath()), ExportNames());
}

/// The shared libraries the module needs (its NEEDED entries), as readelf lists them.
std::set<std::string> NeededLibraries(const std::string& APath) {
#ifdef MIRVANE_READELF
  const std::string readelf = MIRVANE_READELF;
#else
  const std::string readelf = "readelf";
#endif
  const std::string command = "'" + readelf + "' -d '" + APath + "'";
  std::set<std::string> needed;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return needed;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    if (text.find("(NEEDED)") == std::string::npos) continue;
    const size_t open = text.find('['), close = text.find(']');
    if (open != std::string::npos && close > open) needed.insert(text.substr(open + 1, close - open - 1));
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return needed;
}

// The module needs the C and C++ run-times alone: the window toolkit, ICU, OpenSSL and zlib are
// loaded at run time (the sanitizers' run-times of the test build are left aside). The C run-time's
// loader counts as part of it: thread-local data of a shared library is reached through its
// __tls_get_addr, which the address sanitizer's run-time supplies in the test build instead.
TEST(DriverModule, NeedsOnlyTheRunTimeLibraries) {
  std::set<std::string> needed = NeededLibraries(ModulePath());
  std::erase_if(needed, [](const std::string& AName) {
    return AName.rfind("libasan", 0) == 0 || AName.rfind("libubsan", 0) == 0 || AName.rfind("ld-linux", 0) == 0;
  });
  EXPECT_EQ(needed, (std::set<std::string>{"libc.so.6", "libgcc_s.so.1", "libm.so.6", "libstdc++.so.6"}));
}

/// A scratch folder of one test.
class TempDir : public mirvanetest::TempFolder {
 public:
  TempDir() : mirvanetest::TempFolder("mv-exports-") {}
  fs::path Path() const { return mirvanetest::TempFolder::Path(); }
};

/// One loaded copy of the module with its exports.
class Module {
 public:
  explicit Module(const fs::path& ACopyFolder) {
    FPath = ACopyFolder / "libVelloncourtBank.so";
    fs::copy_file(ModulePath(), FPath);
    FHandle = dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) throw std::runtime_error(dlerror());
    GetDriverName = Sym<MvGetDriverNameFn>("GetDriverName");
    GetDriverID = Sym<MvGetDriverIDFn>("GetDriverID");
    GetBankInfo = Sym<MvGetBankInfoFn>("GetBankInfo");
    GetSupportedStructureID = Sym<MvGetSupportedStructureIDFn>("GetSupportedStructureID");
    InitDriverProperties = Sym<MvInitDriverPropertiesFn>("InitDriverProperties");
    EditProperties = Sym<MvEditPropertiesFn>("EditProperties");
    GetPropertiesSize = Sym<MvGetPropertiesSizeFn>("GetPropertiesSize");
    GetPropertiesData = Sym<MvGetPropertiesDataFn>("GetPropertiesData");
    SendPaymentOrder = Sym<MvSendPaymentOrderFn>("SendPaymentOrder");
    ReceiveBankStatement = Sym<MvReceiveBankStatementFn>("ReceiveBankStatement");
    GetReceivedData = Sym<MvGetReceivedDataFn>("GetReceivedData");
    GetWhoIsWho = Sym<MvGetWhoIsWhoFn>("GetWhoIsWho");
    SetExtraProperty = Sym<MvSetExtraPropertyFn>("SetExtraProperty");
  }
  ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  MvGetDriverNameFn GetDriverName;
  MvGetDriverIDFn GetDriverID;
  MvGetBankInfoFn GetBankInfo;
  MvGetSupportedStructureIDFn GetSupportedStructureID;
  MvInitDriverPropertiesFn InitDriverProperties;
  MvEditPropertiesFn EditProperties;
  MvGetPropertiesSizeFn GetPropertiesSize;
  MvGetPropertiesDataFn GetPropertiesData;
  MvSendPaymentOrderFn SendPaymentOrder;
  MvReceiveBankStatementFn ReceiveBankStatement;
  MvGetReceivedDataFn GetReceivedData;
  MvGetWhoIsWhoFn GetWhoIsWho;
  MvSetExtraPropertyFn SetExtraProperty;

  // Host-side helpers over the exports.
  std::vector<uint8_t> Blob() const {
    std::vector<uint8_t> blob(static_cast<size_t>(std::max(GetPropertiesSize(), 0)));
    blob.resize(static_cast<size_t>(GetPropertiesData(blob.data(), static_cast<int32_t>(blob.size()))));
    return blob;
  }
  std::vector<uint8_t> Received(int32_t ASize) const {
    std::vector<uint8_t> data(static_cast<size_t>(ASize));
    data.resize(static_cast<size_t>(GetReceivedData(data.data(), ASize)));
    return data;
  }
  int32_t Extra(const char16_t* AName, const char16_t* AValue) const { return SetExtraProperty(AName, AValue); }
  int32_t Send(const std::string& ADocument) const {
    return SendPaymentOrder(ADocument.data(), static_cast<int32_t>(ADocument.size()));
  }

 private:
  template <class F>
  F Sym(const char* AName) {
    void* symbol = dlsym(FHandle, AName);
    if (symbol == nullptr) throw std::runtime_error(AName);
    return reinterpret_cast<F>(symbol);
  }
  fs::path FPath;
  void* FHandle = nullptr;
};

/// A properties blob made by the host from name/value texts.
std::vector<uint8_t> MakeBlob(const std::vector<std::pair<vcl::String, vcl::String>>& AEntries) {
  core::TQvParameters params;
  for (const auto& [name, value] : AEntries) params.NewFromDataType(core::dtString, name)->SetAsString(value);
  vcl::TMemoryStream stream;
  params.SaveToStream(stream);
  const auto* first = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(first, first + stream.Size());
}

std::unique_ptr<core::TQvParameters> ReadBlob(const std::vector<uint8_t>& ABlob) {
  auto params = std::make_unique<core::TQvParameters>();
  vcl::TMemoryStream stream;
  stream.WriteBuffer(ABlob.data(), static_cast<vcl::Int64>(ABlob.size()));
  stream.SetPosition(0);
  params->LoadFromStream(stream);
  return params;
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char kOrder[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZEFA-RQ-PaymentOrder>\n"
    "  <BankAccount><BankAccount>19-2000145399/5940</BankAccount></BankAccount>\n"
    "  <Rows>\n"
    "    <Row><Amount>1234.565</Amount><TargetBankAccount>35-1234567890/0100</TargetBankAccount>"
    "<TargetBankName>Komerční banka</TargetBankName><ConstSymbolCode>0308</ConstSymbolCode>"
    "<VarSymbol>2026000123</VarSymbol><SentDate>20261214</SentDate></Row>\n"
    "    <Row><Amount>10</Amount><TargetBankAccount>2400123456/2010</TargetBankAccount>"
    "<SentDate>20261215</SentDate></Row>\n"
    "  </Rows>\n"
    "</ZEFA-RQ-PaymentOrder>\n";

std::string Today(const char* AFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, AFormat, &local);
  return text;
}

std::vector<fs::path> FilesIn(const fs::path& AFolder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(AFolder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class DriverExports : public testing::Test {
 protected:
  TempDir FDir;
  std::unique_ptr<Module> FM = std::make_unique<Module>(FDir.Path());
  fs::path Export() const { return FDir.Path() / "export"; }
  fs::path Import() const { return FDir.Path() / "import"; }
  void SetUp() override {
    fs::create_directory(Export());
    fs::create_directory(Import());
  }
  /// Hands the driver a blob with the export and import folders and the given extra entries.
  void InitWithFolders(std::vector<std::pair<vcl::String, vcl::String>> AEntries = {}) {
    AEntries.emplace_back(u"ExportPath", vcl::Utf8ToString(Export().string()));
    AEntries.emplace_back(u"ImportPath", vcl::Utf8ToString(Import().string()));
    const std::vector<uint8_t> blob = MakeBlob(AEntries);
    ASSERT_EQ(FM->InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())), 1);
  }
  vcl::String BlobString(const char16_t* AName) const {
    return ReadBlob(FM->Blob())->ParamAsString(AName, u"<none>");
  }
};

TEST_F(DriverExports, IdentityAndFixedNumbers) {
  struct NameCase {
    int32_t Size;
    int32_t Expected;
  };
  for (const NameCase& c : {NameCase{32, 15}, NameCase{30, 15}, NameCase{28, 0}, NameCase{31, 0},
                            NameCase{-2, 0}, NameCase{0, 0}}) {
    SCOPED_TRACE(c.Size);
    std::array<char16_t, 20> buffer;
    buffer.fill(u'#');
    EXPECT_EQ(FM->GetDriverName(buffer.data(), c.Size), c.Expected);
    if (c.Expected > 0) {
      EXPECT_EQ(std::u16string(buffer.data(), 15), u"VelloncourtBank");
      EXPECT_EQ(buffer[15], u'#');
    }
  }
  EXPECT_EQ(FM->GetDriverName(nullptr, 32), 0);

  MvDriverGuid id;
  std::memset(&id, 0xAB, sizeof id);
  FM->GetDriverID(&id);
  const uint8_t expected[16] = {0x6B, 0x30, 0x4E, 0xAA, 0x32, 0xBA, 0xC9, 0x49,
                                0xA5, 0xF0, 0xAD, 0x53, 0x62, 0x6A, 0x25, 0x11};
  EXPECT_EQ(std::memcmp(&id, expected, 16), 0);
  FM->GetDriverID(nullptr);  // nothing to fill, nothing happens

  EXPECT_EQ(FM->GetBankInfo(), 6);
  EXPECT_EQ(FM->GetSupportedStructureID(), 1);
  EXPECT_EQ(FM->GetWhoIsWho(), 37004);
}

TEST_F(DriverExports, EmptyPropertiesGetTheNonVisualMarkOnly) {
  EXPECT_EQ(FM->GetPropertiesSize(), 0);
  ASSERT_EQ(FM->InitDriverProperties(nullptr, 0), 1);
  ASSERT_GT(FM->GetPropertiesSize(), 0);
  const std::vector<uint8_t> blob = FM->Blob();
  EXPECT_EQ(FM->Blob(), blob) << "reading the blob does not consume it";
  std::vector<uint8_t> larger(blob.size() + 10, 0);
  EXPECT_EQ(FM->GetPropertiesData(larger.data(), static_cast<int32_t>(larger.size())),
            static_cast<int32_t>(blob.size()));
  auto params = ReadBlob(blob);
  ASSERT_EQ(params->Count(), 1);
  EXPECT_EQ(params->GetParam(0)->Name(), u"SupportNonVisualExecution");
  EXPECT_EQ(params->GetParam(0)->DataType(), core::dtInteger);
  EXPECT_EQ(params->GetParam(0)->AsInteger(), 11);
}

TEST_F(DriverExports, UnreadablePropertiesFailButAreKept) {
  const uint8_t garbage[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};
  EXPECT_EQ(FM->InitDriverProperties(garbage, sizeof garbage), 0);
  EXPECT_EQ(FM->Blob(), std::vector<uint8_t>(std::begin(garbage), std::end(garbage)));
  EXPECT_EQ(FM->InitDriverProperties(nullptr, 5), 0);
  uint8_t buffer[4];
  EXPECT_EQ(FM->GetPropertiesData(nullptr, 4), 0);
  EXPECT_EQ(FM->GetPropertiesData(buffer, -4), 0);
}

TEST_F(DriverExports, EditPropertiesWithoutAUserInterfaceFailsKeepsTheSettingsAndSaysWhy) {
  InitWithFolders();
  const auto was = ReadBlob(FM->Blob());
  EXPECT_EQ(FM->EditProperties(0), 0);
  const auto now = ReadBlob(FM->Blob());
  for (vcl::Integer i = 0; i < was->Count(); ++i) {
    const core::TQvParameter* p = was->GetParam(i);
    EXPECT_EQ(now->ParamAsString(p->Name(), u"<missing>"), p->AsString()) << vcl::StringToUtf8(p->Name());
  }
  EXPECT_NE(vcl::StringToUtf8(now->ParamAsString(u"ErrorMessage_NV", u"")).find("VelloncourtBank: "), std::string::npos)
      << "the reason is the driver's message";
  EXPECT_EQ(now->ParamAsString(u"Result_State", u""), u"N");
}

TEST_F(DriverExports, PaymentOrderBecomesAPaymentFileAndTheMessageGoesToTheBlob) {
  InitWithFolders();
  ASSERT_EQ(FM->Send(kOrder), 1);
  const std::vector<fs::path> files = FilesIn(Export());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "0000" + Today("%m%d") + "01.EIB");
  const std::string content = ReadFile(files[0]);
  EXPECT_EQ(content.substr(0, 41), "\"0000000001\",\"2000145399\",\"123456\",\"0100\"");
  EXPECT_NE(content.find("\r\n\"0000000002\""), std::string::npos);
  EXPECT_NE(content.find("Komercni banka"), std::string::npos) << "diacritics are removed";
  const vcl::String message = BlobString(u"ErrorMessage_NV");
  EXPECT_EQ(message.rfind(u"Elektronický platební příkaz byl úspěšně vytvořen.", 0), 0u) << vcl::StringToUtf8(message);
  EXPECT_NE(message.find(vcl::Utf8ToString(files[0].filename().string())), vcl::String::npos);

  ASSERT_EQ(FM->Send(kOrder), 1);
  EXPECT_EQ(FilesIn(Export()).size(), 2u);
  EXPECT_TRUE(fs::exists(Export() / ("0000" + Today("%m%d") + "02.EIB")));
}

TEST_F(DriverExports, ExtraPropertiesChooseNamingAndKindAndALaterValueReplacesTheEarlier) {
  InitWithFolders();
  EXPECT_EQ(FM->Extra(u"filenaming", u"0042"), 1);
  EXPECT_EQ(FM->Extra(u"FileNaming", u"0077"), 1);
  EXPECT_EQ(FM->Extra(u"ForeignOrLocal", u"z"), 1);
  ASSERT_EQ(FM->Send(kOrder), 1);
  std::vector<fs::path> files = FilesIn(Export());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().substr(0, 4), "0077");
  const std::string content = ReadFile(files[0]);
  const std::string first = content.substr(0, content.find("\r\n"));
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 22) << "a foreign line has 23 fields: " << first;

  // The same loaded module, another prefix for the next order.
  EXPECT_EQ(FM->Extra(u"FILENAMING", u"0099"), 1);
  ASSERT_EQ(FM->Send(kOrder), 1);
  files = FilesIn(Export());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(fs::exists(Export() / ("0099" + Today("%m%d") + "01.EIB")));
}

TEST_F(DriverExports, VisualModeOnlyForTheExactValueA) {
  struct VisualCase {
    const char16_t* Name;
    const char16_t* First;
    const char16_t* Second;
    int32_t Result;  // visual runs cannot show their dialogs here, so they give 0
  };
  const VisualCase cases[] = {
      {u"RunVisual", u"A", u"N", 1},
      {u"runvisual", u"A", nullptr, 0},
      {u"RunVisual", u"a", nullptr, 1},
      {u"RunVisual", u"N", u"A", 0},
  };
  for (const VisualCase& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(std::u16string(c.Name) + u"=" + c.First));
    TempDir dir;
    Module module(dir.Path());
    const std::vector<uint8_t> blob = MakeBlob({{u"ExportPath", vcl::Utf8ToString(dir.Path().string())}});
    ASSERT_EQ(module.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())), 1);
    module.Extra(c.Name, c.First);
    if (c.Second != nullptr) module.Extra(u"RunVisual", c.Second);
    EXPECT_EQ(module.Send(kOrder), c.Result);
  }
}

TEST_F(DriverExports, PaymentOrderFailuresGiveZero) {
  InitWithFolders();
  EXPECT_EQ(FM->Send("<ZEFA-RQ-PaymentOrder><Rows>"), 0);
  EXPECT_EQ(FM->Send(""), 0);
  EXPECT_EQ(FM->SendPaymentOrder(nullptr, 100), 0);
  EXPECT_TRUE(FilesIn(Export()).empty());

  const std::vector<uint8_t> blob = MakeBlob({{u"ExportPath", vcl::Utf8ToString((FDir.Path() / "missing").string())}});
  ASSERT_EQ(FM->InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())), 1);
  EXPECT_EQ(FM->Send(kOrder), 0);
  EXPECT_NE(BlobString(u"ErrorMessage_NV").find(u"nelze vytvořit."), vcl::String::npos);
  EXPECT_EQ(BlobString(u"Result_State"), u"N");
}

std::string StatementLine(const std::string& AType, const std::string& AAmount) {
  std::vector<std::string> fields(35, "\"\"");
  fields[1] = "\"2000145399\"";
  fields[6] = "\"C\"";
  fields[7] = "\"" + AAmount + "\"";
  fields[10] = "\"Úhrada\"";
  fields[11] = "\"11.12.2026\"";
  fields[18] = "\"" + AType + "\"";
  fields[23] = "\"CZK\"";
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

void WriteCp1250(const fs::path& APath, const std::string& AUtf8) {
  // The only non-ASCII letter of these lines is "Ú" (0xDA in code page 1250).
  std::string bytes;
  for (size_t i = 0; i < AUtf8.size(); ++i) {
    if (AUtf8.compare(i, 2, "\xC3\x9A") == 0) {
      bytes += '\xDA';
      ++i;
    } else {
      bytes += AUtf8[i];
    }
  }
  std::ofstream(APath, std::ios::binary) << bytes;
}

TEST_F(DriverExports, StatementBecomesAUtf16DocumentAndAFailedOneKeepsThePrevious) {
  InitWithFolders();
  const fs::path statement = Import() / "VYPIS.TXT";
  WriteCp1250(statement, "\"hlavicka\";\"x\"\r\n" + StatementLine("1", "+0012345") + "\r\n" +
                             StatementLine("7", "+1") + "\r\n" + StatementLine("2", "-500") + "\r\n");
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str()), 1);
  const int32_t size = FM->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> data = FM->Received(size + 8);
  ASSERT_EQ(data.size(), static_cast<size_t>(size));
  ASSERT_GE(data.size(), 2u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xFE);
  const std::u16string text(reinterpret_cast<const char16_t*>(data.data() + 2), (data.size() - 2) / 2);
  EXPECT_NE(text.find(u"<ZEFA-RQ-BankStatement><Rows><Row><DocDate>11.12.2026</DocDate><Credit>A</Credit>"
                      u"<Amount>123.45</Amount>"),
            std::u16string::npos)
      << vcl::StringToUtf8(text);
  EXPECT_NE(text.find(u"<Amount>5</Amount>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<Description>Úhrada</Description>"), std::u16string::npos);
  size_t rows = 0;
  for (size_t at = text.find(u"<Row>"); at != std::u16string::npos; at = text.find(u"<Row>", at + 1)) ++rows;
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(BlobString(u"StatementFileName"), vcl::Utf8ToString(statement.string()));

  // The file is gone now: the call fails and the previous statement is still there.
  fs::remove(statement);
  EXPECT_EQ(FM->ReceiveBankStatement(), 0);
  EXPECT_EQ(FM->Received(size), data);
  EXPECT_EQ(BlobString(u"Result_State"), u"N");
  EXPECT_NE(BlobString(u"ErrorMessage_NV").find(u"VelloncourtBank: Soubor "), vcl::String::npos);
}

/// 4 000 statement lines of every type (7 to 9 skipped), every third with the description
/// ADescription: long enough for the document to go to its file in many pieces.
std::string LongStatement(const std::string& ADescription) {
  std::string lines;
  for (int i = 0; i < 4000; ++i) {
    std::string line = StatementLine(std::to_string(1 + i % 9), (i % 2 ? "+" : "-") + std::to_string(1000000 + i));
    if (i % 3 == 0) line.replace(line.find("Úhrada"), std::string("Úhrada").size(), ADescription);
    lines += line + "\r\n";
  }
  return lines;
}

TEST_F(DriverExports, AStatementWrittenIntoAFileGivesTheBytesItWouldHoldAndAFailedOneNoFile) {
  InitWithFolders();
  const fs::path statement = Import() / "VYPIS.TXT";
  const std::string lines = LongStatement("Úhrada & <spol>");
  WriteCp1250(statement, lines);
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str()), 1);
  const int32_t size = FM->ReceiveBankStatement();
  ASSERT_GT(size, 1 << 20);
  const std::vector<uint8_t> held = FM->Received(size);

  const fs::path file = FDir.Path() / "statement.xml";
  std::ofstream(file) << "an older document";
  ASSERT_EQ(FM->Extra(u"ReceivedDataFile", vcl::Utf8ToString(file.string()).c_str()), 1);
  EXPECT_EQ(FM->ReceiveBankStatement(), size);
  const std::string written = ReadFile(file);
  EXPECT_TRUE(written == std::string(held.begin(), held.end())) << written.size() << " bytes against " << size;
  EXPECT_EQ(FM->Received(size).size(), 0u) << "nothing is held beside the file";
  std::vector<std::string> names;
  for (const fs::path& f : FilesIn(FDir.Path())) names.push_back(f.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"export", "import", "libVelloncourtBank.so", "statement.xml"}));

  // A statement that fails after many rows were written, or holds no statement line, leaves the
  // file as it was: the rows written are dropped with the file they went into.
  std::ofstream(file, std::ios::trunc) << "an older document";
  for (const std::string& text : {lines + StatementLine("1", "12x") + "\r\n", std::string("no statement\r\n")}) {
    WriteCp1250(statement, text);
    EXPECT_EQ(FM->ReceiveBankStatement(), 0);
    EXPECT_EQ(ReadFile(file), "an older document");
    std::vector<std::string> left;
    for (const fs::path& f : FilesIn(FDir.Path())) left.push_back(f.filename().string());
    EXPECT_EQ(left, names);
    if (text.size() > lines.size()) {  // the import's own failure, naming the field
      EXPECT_NE(BlobString(u"ErrorMessage_NV").find(u"12x"), vcl::String::npos);
    }
  }
  WriteCp1250(statement, lines);

  // A file that cannot be written fails the receive and leaves no part of a document.
  const fs::path missing = FDir.Path() / "missing" / "statement.xml";
  ASSERT_EQ(FM->Extra(u"ReceivedDataFile", vcl::Utf8ToString(missing.string()).c_str()), 1);
  EXPECT_EQ(FM->ReceiveBankStatement(), 0);
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  EXPECT_EQ(BlobString(u"Result_State"), u"N");
  EXPECT_NE(BlobString(u"ErrorMessage_NV").find(u"Dokument výpisu nelze uložit."), vcl::String::npos);
  // The statement read is never the file the document goes into, however the host names it (the
  // document would replace the bank's file): refused, saying so, and the statement stays as it was.
  const std::string before = ReadFile(statement);
  fs::create_hard_link(statement, FDir.Path() / "same.TXT");
  for (const fs::path& same : {Import() / "." / "VYPIS.TXT", FDir.Path() / "same.TXT"}) {
    SCOPED_TRACE(same.string());
    ASSERT_EQ(FM->Extra(u"ReceivedDataFile", vcl::Utf8ToString(same.string()).c_str()), 1);
    EXPECT_EQ(FM->ReceiveBankStatement(), 0);
    EXPECT_TRUE(ReadFile(statement) == before);
    EXPECT_EQ(BlobString(u"Result_State"), u"N");
    EXPECT_NE(BlobString(u"ErrorMessage_NV").find(u"nahradil by jej"), vcl::String::npos)
        << vcl::StringToUtf8(BlobString(u"ErrorMessage_NV"));
  }
  fs::remove(FDir.Path() / "same.TXT");
  // Without the file the document is held again.
  ASSERT_EQ(FM->Extra(u"ReceivedDataFile", u""), 1);
  EXPECT_EQ(FM->ReceiveBankStatement(), size);
  EXPECT_EQ(FM->Received(size), held);
}

/// The UTF-16LE statement document AUtf16 (with its byte-order mark) as UTF-8 without one, its
/// declaration naming UTF-8.
std::string StatementAsUtf8(const std::vector<uint8_t>& AUtf16) {
  std::u16string text;
  for (size_t i = 2; i + 1 < AUtf16.size(); i += 2) text += static_cast<char16_t>(AUtf16[i] | (AUtf16[i + 1] << 8));
  const std::u16string declared = u"encoding=\"UTF-16LE\"";
  text.replace(text.find(declared), declared.size(), u"encoding=\"UTF-8\"");
  return vcl::StringToUtf8(text);
}

// The host asks for the statement document in UTF-8 (ReceivedDataEncoding, ASCII case ignored):
// held or written into its file, it is the UTF-16LE document converted, declaration and all. A name
// of another encoding fails the receive before the statement is read and leaves the file as it was.
TEST_F(DriverExports, AStatementComesInTheEncodingTheHostAsksFor) {
  InitWithFolders();
  const fs::path statement = Import() / "VYPIS.TXT";
  WriteCp1250(statement, LongStatement("Úhrada & <spol> ěščřžý"));
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str()), 1);
  const int32_t utf16Size = FM->ReceiveBankStatement();
  ASSERT_GT(utf16Size, 1 << 20);
  const std::vector<uint8_t> utf16 = FM->Received(utf16Size);
  const std::string expected = StatementAsUtf8(utf16);

  ASSERT_EQ(FM->Extra(u"ReceivedDataEncoding", u"utf-8"), 1);
  ASSERT_EQ(FM->ReceiveBankStatement(), static_cast<int32_t>(expected.size()));
  const std::vector<uint8_t> held = FM->Received(static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(std::string(held.begin(), held.end()) == expected) << "held in UTF-8";

  const fs::path file = FDir.Path() / "statement.xml";
  ASSERT_EQ(FM->Extra(u"ReceivedDataFile", vcl::Utf8ToString(file.string()).c_str()), 1);
  EXPECT_EQ(FM->ReceiveBankStatement(), static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(ReadFile(file) == expected) << "written into the file in UTF-8";
  ASSERT_EQ(FM->Extra(u"ReceivedDataEncoding", u"UTF-16LE"), 1);
  EXPECT_EQ(FM->ReceiveBankStatement(), utf16Size);
  EXPECT_TRUE(ReadFile(file) == std::string(utf16.begin(), utf16.end()));

  std::ofstream(file, std::ios::trunc) << "an older document";
  for (const char16_t* encoding : {u"windows-1250", u"UTF-16"}) {
    ASSERT_EQ(FM->Extra(u"ReceivedDataEncoding", encoding), 1);
    EXPECT_EQ(FM->ReceiveBankStatement(), 0);
    EXPECT_EQ(ReadFile(file), "an older document");
    EXPECT_EQ(BlobString(u"Result_State"), u"N");
    const vcl::String message = BlobString(u"ErrorMessage_NV");
    EXPECT_NE(message.find(u"Dokument výpisu nelze uložit."), vcl::String::npos);
    EXPECT_NE(message.find(u"Kódování \"" + vcl::String(encoding) + u"\" (vlastnost ReceivedDataEncoding)"),
              vcl::String::npos);
  }
}

/// A properties blob with typed entries: each value is a string, a Boolean or an integer.
struct TypedEntry {
  vcl::String Name;
  core::TQvDataType Type;
  vcl::String Text;
  bool Flag = false;
  int32_t Number = 0;
};
std::vector<uint8_t> MakeTypedBlob(const std::vector<TypedEntry>& AEntries) {
  core::TQvParameters params;
  for (const TypedEntry& e : AEntries) {
    core::TQvParameter* p = params.NewFromDataType(e.Type, e.Name);
    if (e.Type == core::dtBoolean)
      p->SetAsBoolean(e.Flag);
    else if (e.Type == core::dtInteger)
      p->SetAsInteger(e.Number);
    else
      p->SetAsString(e.Text);
  }
  vcl::TMemoryStream stream;
  params.SaveToStream(stream);
  const auto* first = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(first, first + stream.Size());
}

/// The received statement document as text (without its byte-order mark).
std::u16string ReceivedText(const Module& AModule, int32_t ASize) {
  const std::vector<uint8_t> data = AModule.Received(ASize);
  if (data.size() < 2) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(data.data() + 2), (data.size() - 2) / 2);
}

/// The text of the first element AName in AText (empty when there is none).
std::u16string ElementText(const std::u16string& AText, const std::u16string& AName) {
  const std::u16string open = u"<" + AName + u">";
  const size_t start = AText.find(open);
  if (start == std::u16string::npos) return {};
  const size_t end = AText.find(u"</" + AName + u">", start);
  return AText.substr(start + open.size(), end - start - open.size());
}

TEST_F(DriverExports, ASecondReceiveReadsTheFileItWasGiven) {
  InitWithFolders();
  const fs::path first = Import() / "VYPIS1.TXT";
  const fs::path second = Import() / "VYPIS2.TXT";
  WriteCp1250(first, StatementLine("1", "+0000100") + "\r\n");
  WriteCp1250(second, StatementLine("1", "+0000200") + "\r\n" + StatementLine("2", "+0000300") + "\r\n");
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(first.string()).c_str()), 1);
  int32_t size = FM->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  EXPECT_EQ(ElementText(ReceivedText(*FM, size), u"Amount"), u"1");
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(second.string()).c_str()), 1);
  size = FM->ReceiveBankStatement();
  ASSERT_GT(size, 0);
  const std::u16string text = ReceivedText(*FM, size);
  EXPECT_EQ(ElementText(text, u"Amount"), u"2") << "not the first statement again";
  EXPECT_NE(text.find(u"<Amount>3</Amount>"), std::u16string::npos);
  EXPECT_EQ(BlobString(u"StatementFileName"), vcl::Utf8ToString(second.string()));
}

TEST_F(DriverExports, StatementImportLeavesItsCountsAndTheFirstSkippedLines) {
  InitWithFolders();
  const fs::path statement = Import() / "VYPIS.TXT";
  std::string text = "\"hlavicka\";\"x\"\r\n\r\n   \r\n" + StatementLine("1", "+100") + "\r\n";
  for (int i = 0; i < 6; ++i) text += StatementLine("7", "+1") + "\r\n";
  text += StatementLine("2", "-500") + "\r\n";
  WriteCp1250(statement, text);
  FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str());
  ASSERT_GT(FM->ReceiveBankStatement(), 0);
  auto params = ReadBlob(FM->Blob());
  EXPECT_EQ(params->ParamAsInteger(u"StatementRowCount", -1), 2);
  EXPECT_EQ(params->ParamAsInteger(u"StatementSkippedCount", -1), 6)
      << "neither blank lines nor the statement's header line are counted";
  EXPECT_EQ(vcl::StringToUtf8(params->ParamAsString(u"StatementSkippedLines", u"")),
            "line 5: type \"7\" is not a transaction (1 to 6)\r\n"
            "line 6: type \"7\" is not a transaction (1 to 6)\r\n"
            "line 7: type \"7\" is not a transaction (1 to 6)\r\n"
            "line 8: type \"7\" is not a transaction (1 to 6)\r\n"
            "line 9: type \"7\" is not a transaction (1 to 6)");
  EXPECT_EQ(params->ParamAsString(u"DriverLogFile", u"<none>"), u"") << "no configuration switches the log on";
  EXPECT_FALSE(params->ParamExist(u"Result_State"));
}

/// A module copy whose configuration beside it sends the driver's warnings to a log file in
/// ALogFolder.
std::unique_ptr<Module> ModuleWithLog(const fs::path& AFolder, const fs::path& ALogFolder) {
  fs::create_directories(ALogFolder);
  std::ofstream(AFolder / "QORVA.CFG") << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << ALogFolder.string()
                                      << "\n[Log.VelloncourtBank]\nEnabled=1\nLevel=3\nTarget=file\n";
  return std::make_unique<Module>(AFolder);
}

TEST_F(DriverExports, CharactersXmlCannotCarryBecomeBlanksAndTheLogNamesTheLine) {
  struct Case {
    const char* Title;
    std::string Bytes;      // the statement line's description field as the file has it
    int32_t Encoding;       // ImportEncoding (with SupportEncoding True); -1: no encoding settings
    std::u16string Description;
    int Replaced;
  };
  auto utf16 = [](std::u16string AText) {
    return std::string(reinterpret_cast<const char*>(AText.data()), AText.size() * 2);
  };
  const Case cases[] = {
      {"NUL and control characters, code page 1250", std::string("a\0b\x01" "c\x1F" "d\te", 9), -1,
       u"a b c d\te", 3},
      {"a lone surrogate and U+FFFF, UTF-16", "", 5, u"x y z", 2},
      {"nothing to replace", "plain", -1, u"plain", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    TempDir dir;
    fs::create_directory(dir.Path() / "import");
    const fs::path logs = dir.Path() / "logs";
    std::unique_ptr<Module> module = ModuleWithLog(dir.Path(), logs);
    std::vector<TypedEntry> entries = {
        {u"ImportPath", core::dtString, vcl::Utf8ToString((dir.Path() / "import").string())}};
    if (c.Encoding >= 0) {
      entries.push_back({u"SupportEncoding", core::dtBoolean, u"", true});
      entries.push_back({u"ImportEncoding", core::dtInteger, u"", false, c.Encoding});
    }
    const std::vector<uint8_t> blob = MakeTypedBlob(entries);
    ASSERT_EQ(module->InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())), 1);

    std::string file;
    if (c.Encoding == 5) {
      std::u16string line = vcl::Utf8ToString(StatementLine("3", "+100"));
      line.replace(line.find(u"Úhrada"), 6, std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xFFFF) + u"z");
      file = utf16(u"\"first\";\"line\"\r\n" + line + u"\r\n\"last\";\"line\"\r\n");
    } else {
      std::string line = StatementLine("3", "+100");
      line.replace(line.find("\xC3\x9A" "hrada"), 7, c.Bytes);
      file = "\"first\";\"line\"\r\n" + line + "\r\n\"last\";\"line\"\r\n";
    }
    const fs::path statement = dir.Path() / "import" / "VYPIS.TXT";
    std::ofstream(statement, std::ios::binary) << file;
    module->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str());
    const int32_t size = module->ReceiveBankStatement();
    ASSERT_GT(size, 0);
    const std::u16string text = ReceivedText(*module, size);
    EXPECT_EQ(ElementText(text, u"Description"), c.Description) << vcl::StringToUtf8(text);

    // The platform's XML parser takes the document.
    const fs::path document = dir.Path() / "statement.xml";
    const std::vector<uint8_t> bytes = module->Received(size);
    std::ofstream(document, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(std::system(("xmllint --noout '" + document.string() + "' 2>/dev/null").c_str()), 0);

    auto params = ReadBlob(module->Blob());
    EXPECT_EQ(params->ParamAsInteger(u"StatementRowCount", -1), 1);
    const std::string logFile = vcl::StringToUtf8(params->ParamAsString(u"DriverLogFile", u""));
    ASSERT_EQ(fs::path(logFile).parent_path(), logs);
    const std::string log = ReadFile(logFile);
    const std::string note = "Statement " + statement.string() + ": line 2 has " + std::to_string(c.Replaced) +
                             " characters that XML cannot carry; they were replaced by blanks";
    EXPECT_EQ(log.find(note) != std::string::npos, c.Replaced != 0) << log;
    // The first line is the statement's header; a later line of the kind is skipped.
    EXPECT_NE(log.find("Statement " + statement.string() + ": line 3 skipped: 2 fields instead of 35"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(": line 1 "), std::string::npos) << log;
  }
}

TEST_F(DriverExports, ImportEncodingCountsOnlyWhenSupportEncodingIsTrue) {
  const std::u16string description = u"Příliš žluťoučký kůň";
  struct Case {
    const char* Title;
    int Support;     // -1: no SupportEncoding, 0: False, 1: True
    int32_t Import;  // ImportEncoding; -1: none
    uint16_t FileCodePage;
    bool Readable;  // the description comes out as written; false: the file is refused for its encoding
  };
  const Case cases[] = {
      {"no settings: code page 1250", -1, -1, 1250, true},
      {"UTF-8 chosen", 1, 1, 65001, true},
      {"UTF-16 chosen", 1, 5, 1200, true},
      {"ISO 8859-2 chosen", 1, 2, 28592, true},
      {"code page 852 chosen", 1, 3, 852, true},
      {"windows-1250 chosen", 1, 0, 1250, true},
      {"UTF-8 chosen but not switched on", 0, 1, 1250, true},
      {"a UTF-8 file read while the choice is off", 0, 1, 65001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    std::vector<TypedEntry> entries = {{u"ImportPath", core::dtString, vcl::Utf8ToString(Import().string())}};
    if (c.Support >= 0) entries.push_back({u"SupportEncoding", core::dtBoolean, u"", c.Support == 1});
    if (c.Import >= 0) entries.push_back({u"ImportEncoding", core::dtInteger, u"", false, c.Import});
    const std::vector<uint8_t> blob = MakeTypedBlob(entries);
    ASSERT_EQ(FM->InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())), 1);

    std::u16string line = vcl::Utf8ToString(StatementLine("1", "+100"));
    line.replace(line.find(u"Úhrada"), 6, description);
    std::string file;
    vcl::TEncoding::Shared(c.FileCodePage).GetBytes(line + u"\r\n" + line + u"\r\n", file);
    const fs::path statement = Import() / "VYPIS.TXT";
    std::ofstream(statement, std::ios::binary) << file;
    FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str());
    const int32_t size = FM->ReceiveBankStatement();
    if (!c.Readable) {
      // Its letters would come out as others, no line skipped: it is refused, naming what it is.
      EXPECT_EQ(size, 0);
      EXPECT_NE(BlobString(u"ErrorMessage_NV")
                    .find(u"Soubor je v kódování UTF-8 (řádek 1 obsahuje znaky zapsané v "
                          u"UTF-8), ale výpisy se čtou v kódování WINDOWS_1250."),
                vcl::String::npos)
          << vcl::StringToUtf8(BlobString(u"ErrorMessage_NV"));
      continue;
    }
    ASSERT_GT(size, 0);
    const std::u16string text = ReceivedText(*FM, size);
    EXPECT_EQ(ElementText(text, u"Description"), description) << vcl::StringToUtf8(text);
    EXPECT_EQ(ReadBlob(FM->Blob())->ParamAsInteger(u"StatementRowCount", -1), 2);
  }
}

TEST_F(DriverExports, PaymentOrderWithAValueThatCannotBeReadIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* Element;  // Amount or SentDate; the value goes into the second row
    const char* Value;    // nullptr: the element is missing
    const char* Field;    // what the line of the payment file holds; nullptr: refused
    const char* Message = nullptr;  // why, when it is not that the value cannot be read
  };
  const char* const missingAmount = "Řádek 2 platebního příkazu:\r\nchybí částka (element Amount).";
  const Case cases[] = {
      {"Amount", "10.5", "1050"},         {"Amount", "10,5", "1050"},     {"Amount", " 7 ", "700"},
      {"Amount", "1e3", "100000"},
      {"Amount", "-2.25", nullptr, "Řádek 2 platebního příkazu:\r\nčástka \"-2.25\" není kladná."},
      {"Amount", "", nullptr, missingAmount},
      {"Amount", nullptr, nullptr, missingAmount},
      {"Amount", "1 234,56", nullptr}, {"Amount", "12a4", nullptr},
      {"Amount", "1.5.5", nullptr},       {"Amount", "1e300", nullptr},   {"Amount", "NaN", nullptr},
      {"SentDate", "20261214", "20261214"}, {"SentDate", "", "18991230"}, {"SentDate", nullptr, "18991230"},
      {"SentDate", "2026-12-14", nullptr}, {"SentDate", "2026121", nullptr}, {"SentDate", "20261332", nullptr},
      {"SentDate", "14.12.20", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Element) + "=" + (c.Value ? c.Value : "(missing)"));
    InitWithFolders();
    std::string second = "<TargetBankAccount>2400123456/2010</TargetBankAccount>";
    if (c.Value != nullptr) second += std::string("<") + c.Element + ">" + c.Value + "</" + c.Element + ">";
    if (std::string(c.Element) != "Amount") second += "<Amount>1</Amount>";
    if (std::string(c.Element) != "SentDate") second += "<SentDate>20261215</SentDate>";
    const std::string order = "<ZEFA-RQ-PaymentOrder><Rows><Row><Amount>5</Amount><SentDate>20261214</SentDate>"
                              "<TargetBankAccount>2400123456/2010</TargetBankAccount></Row>"
                              "<Row>" + second + "</Row></Rows></ZEFA-RQ-PaymentOrder>";
    const int32_t result = FM->Send(order);
    const std::vector<fs::path> files = FilesIn(Export());
    if (c.Field == nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(files.empty()) << "not even a temporary file";
      EXPECT_EQ(BlobString(u"Result_State"), u"N");
      EXPECT_EQ(vcl::StringToUtf8(BlobString(u"ErrorMessage_NV")),
                c.Message ? std::string(c.Message)
                          : std::string("Řádek 2 platebního příkazu:\r\nhodnotu \"") + c.Value + "\" elementu " +
                                c.Element + " nelze přečíst.");
      continue;
    }
    ASSERT_EQ(result, 1);
    ASSERT_EQ(files.size(), 1u);
    const std::string content = ReadFile(files[0]);
    std::string line = content.substr(content.find("\r\n") + 2);
    line = line.substr(0, line.find("\r\n"));
    const size_t field = std::string(c.Element) == "Amount" ? 2 : 14;
    std::vector<std::string> fields;  // no field of these lines holds a comma
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f.substr(1, f.size() - 2));
    ASSERT_EQ(fields.size(), 15u) << line;
    EXPECT_EQ(fields[field], c.Field) << line;
    fs::remove(files[0]);
  }
}

TEST_F(DriverExports, NullTextsAreEmpty) {
  EXPECT_EQ(FM->SetExtraProperty(nullptr, nullptr), 1);
  EXPECT_EQ(FM->SetExtraProperty(u"RunVisual", nullptr), 1);
  InitWithFolders();
  EXPECT_EQ(FM->Send(kOrder), 1) << "an empty RunVisual is not visual";
}

/// Runs ABody on a thread of its own, started with pthread_create: this file loads the built
/// module, which the ThreadSanitizer build does not make, so it must stay out of that build's
/// programs (which take the test files that start standard threads).
class HostThread {
 public:
  explicit HostThread(std::function<void()> ABody) : FBody(std::move(ABody)) {
    if (pthread_create(&FThread, nullptr, &Run, this) != 0) throw std::runtime_error("pthread_create");
  }
  ~HostThread() { pthread_join(FThread, nullptr); }
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

 private:
  static void* Run(void* AThis) {
    static_cast<HostThread*>(AThis)->FBody();
    return nullptr;
  }
  std::function<void()> FBody;
  pthread_t FThread{};
};

// A host that calls the exports from several threads at once (a payment order sent while a
// statement is received and the settings are handed over again and read back) has its calls taken
// one after the other: each does its whole job, and the module's one driver object is never used
// by two calls at once.
TEST_F(DriverExports, CallsFromSeveralThreadsAreTakenInTurn) {
  InitWithFolders();
  const std::vector<uint8_t> blob = FM->Blob();
  const fs::path statement = Import() / "VYPIS.TXT";
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += StatementLine("1", "+" + std::to_string(100 + i)) + "\r\n";
  WriteCp1250(statement, lines);
  ASSERT_EQ(FM->Extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str()), 1);
  constexpr int kRounds = 15;
  int sent = 0, received = 0, handedOver = 0;
  {
    HostThread sender([&] {
      for (int i = 0; i < kRounds; ++i) sent += FM->Send(kOrder);
    });
    HostThread receiver([&] {
      for (int i = 0; i < kRounds; ++i)
        if (const int32_t size = FM->ReceiveBankStatement(); size > 0)
          received += FM->Received(size).size() == static_cast<size_t>(size);
    });
    HostThread settings([&] {
      for (int i = 0; i < 10 * kRounds; ++i) {
        handedOver += FM->InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size()));
        FM->Blob();
      }
    });
  }
  EXPECT_EQ(sent, kRounds);
  EXPECT_EQ(received, kRounds);
  EXPECT_EQ(handedOver, 10 * kRounds);
  EXPECT_EQ(FilesIn(Export()).size(), static_cast<size_t>(kRounds));
}

// The leak checker's calls, where the program has one.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// The exit code of the child process AChild once it ended; the negated signal when one ended it.
int ExitCodeOf(pid_t AChild) {
  int status = 0;
  if (waitpid(AChild, &status, 0) != AChild) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A host that loads the module for a job and unloads it again: nothing of the module's is left
// behind. The load and unload run in a fresh process of this program (the switch below names the
// module), which then asks the leak checker.
constexpr char kUnloadChildSwitch[] = "MIRVANE_TEST_UNLOAD_MODULE";

TEST(ModuleUnload, AnUnloadedModuleLeavesNoMemoryBehind) {
  if (__lsan_do_recoverable_leak_check == nullptr) GTEST_SKIP() << "no leak checker in this build";
  if (const char* module = std::getenv(kUnloadChildSwitch)) {
    for (int round = 0; round < 2; ++round) {
      void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) _exit(3);
      auto init = reinterpret_cast<MvInitDriverPropertiesFn>(dlsym(handle, "InitDriverProperties"));
      if (init == nullptr || init(nullptr, 0) != 1 || dlclose(handle) != 0) _exit(4);
    }
    _exit(__lsan_do_recoverable_leak_check() != 0 ? 5 : 0);
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    setenv(kUnloadChildSwitch, ModulePath().c_str(), 1);
    execl("/proc/self/exe", "test_driver", "--gtest_filter=ModuleUnload.AnUnloadedModuleLeavesNoMemoryBehind",
          static_cast<char*>(nullptr));
    _exit(2);
  }
  EXPECT_EQ(ExitCodeOf(child), 0) << "3: not loaded, 4: not unloaded, 5: memory left behind (see the report above)";
}

// A host that unloads the module after a job and loads it again for the next gets a new driver:
// nothing the first job left (its properties, its extra properties, its statement) reaches the
// second, whatever the encoding of the statement was. Each job runs in a fresh process of this
// program (the switch below names the folder and the encoding), which ends with _exit.
constexpr char kReloadChildSwitch[] = "MIRVANE_TEST_RELOAD_MODULE";

/// The reloading job of AModuleLoadedAgainStartsAFreshDriver: 0 when the driver loaded again is
/// fresh, 10 and up for a step that failed.
int ReloadJob(const fs::path& AFolder, const char* AEncoding) {
  const fs::path statement = AFolder / "import" / "VYPIS.TXT";
  const fs::path module = AFolder / "libVelloncourtBank.so";
  const std::vector<uint8_t> blob = MakeBlob({{u"ImportPath", vcl::Utf8ToString((AFolder / "import").string())}});
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return 10;
  const auto init = reinterpret_cast<MvInitDriverPropertiesFn>(dlsym(handle, "InitDriverProperties"));
  const auto extra = reinterpret_cast<MvSetExtraPropertyFn>(dlsym(handle, "SetExtraProperty"));
  const auto receive = reinterpret_cast<MvReceiveBankStatementFn>(dlsym(handle, "ReceiveBankStatement"));
  if (init(blob.data(), static_cast<int32_t>(blob.size())) != 1 ||
      extra(u"ImportFile", vcl::Utf8ToString(statement.string()).c_str()) != 1 ||
      extra(u"ReceivedDataEncoding", vcl::Utf8ToString(AEncoding).c_str()) != 1 || receive() <= 0)
    return 11;
  if (dlclose(handle) != 0) return 12;
  handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return 13;
  const auto size = reinterpret_cast<MvGetPropertiesSizeFn>(dlsym(handle, "GetPropertiesSize"));
  const auto received = reinterpret_cast<MvGetReceivedDataFn>(dlsym(handle, "GetReceivedData"));
  const auto receiveAgain = reinterpret_cast<MvReceiveBankStatementFn>(dlsym(handle, "ReceiveBankStatement"));
  char buffer[16];
  if (size() != 0) return 14;                            // the properties of the job before
  if (received(buffer, sizeof buffer) != 0) return 15;   // its statement
  if (receiveAgain() != 0) return 16;                    // its statement file
  return 0;
}

TEST(ModuleUnload, AModuleLoadedAgainStartsAFreshDriver) {
  if (const char* folder = std::getenv(kReloadChildSwitch)) _exit(ReloadJob(folder, std::getenv("MIRVANE_TEST_RELOAD_ENCODING")));
  const TempDir dir;
  fs::create_directory(dir.Path() / "import");
  std::string lines = "\"hlavicka\";\"x\"\r\n";
  for (int i = 0; i < 50; ++i) lines += StatementLine("1", "+00" + std::to_string(12345 + i)) + "\r\n";
  WriteCp1250(dir.Path() / "import" / "VYPIS.TXT", lines);
  fs::copy_file(ModulePath(), dir.Path() / "libVelloncourtBank.so");
  for (const char* encoding : {"UTF-16LE", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      setenv(kReloadChildSwitch, dir.Path().c_str(), 1);
      setenv("MIRVANE_TEST_RELOAD_ENCODING", encoding, 1);
      execl("/proc/self/exe", "test_driver", "--gtest_filter=ModuleUnload.AModuleLoadedAgainStartsAFreshDriver",
            static_cast<char*>(nullptr));
      _exit(2);
    }
    EXPECT_EQ(ExitCodeOf(child), 0) << "11: the first job failed, 14: the properties of the job before, "
                                       "15: its statement, 16: its statement file";
  }
}

// Every path of the module a job may take, not only the ones above: a per-thread value with a
// destructor (a C++ thread_local string, vector or object) registers that destructor with the C
// library through __cxa_thread_atexit, and from its first use on the module stays loaded for as
// long as the thread lives. The module's table of imported names must not hold that name.
TEST(ModuleUnload, TheModuleRegistersNoPerThreadDestructor) {
  std::ifstream in(ModulePath(), std::ios::binary);
  ASSERT_TRUE(in) << ModulePath();
  std::string bytes(fs::file_size(ModulePath()), '\0');
  ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
  EXPECT_EQ(bytes.find("__cxa_thread_atexit"), std::string::npos)
      << "a thread_local with a destructor: keep its value behind a thread key (base/ThreadLocal.h)";
}

// The window system ends the process with exit() when it loses its display while a dialog of a
// visual run waits for the user: the module's unload then runs with the dialog's windows still
// there, and the process ends with the code it was given.
TEST_F(DriverExports, AnExitWhileADialogWaitsEndsTheProcessCleanly) {
  const fs::path built = fs::path(ModulePath()).parent_path();
  const fs::path plugin = built / "libMirvaneQtWindows.so";
  if (!fs::exists(plugin)) GTEST_SKIP() << "no window plugin " << plugin;
  // A module with the platform's look beside it, which its windows take.
  const fs::path styled = FDir.Path() / "styled";
  fs::create_directory(styled);
  fs::copy(built / "Styles", styled / "Styles", fs::copy_options::recursive);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Qt and fontconfig keep caches to the end of the process, which the leak checker would report.
    if (__lsan_disable != nullptr) __lsan_disable();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("MIRVANE_OFFSCREEN_WINDOWS", "1", 1);
    setenv("MIRVANE_WINDOW_PLUGIN", plugin.c_str(), 1);
    // The display is lost while the properties dialog is open.
    std::signal(SIGALRM, [](int) { std::exit(7); });
    Module module(styled);
    alarm(5);
    module.EditProperties(0);
    _exit(3);  // the dialog was not shown, or closed by itself
  }
  EXPECT_EQ(ExitCodeOf(child), 7);
}

}  // namespace
