#include "base/CodePages.h"

#include <errno.h>
#include <iconv.h>

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace {

using vcl::String;
using vcl::TBytes;
using vcl::TEncoding;

// glibc's iconv as the oracle: the character of one byte, or -1 when iconv rejects the byte.
class Iconv {
 public:
  explicit Iconv(const char* APage)
      : FDecode(iconv_open("UTF-16LE", APage)), FEncode(iconv_open(APage, "UTF-16LE")) {}
  ~Iconv() {
    iconv_close(FDecode);
    iconv_close(FEncode);
  }
  bool ok() const { return FDecode != (iconv_t)-1 && FEncode != (iconv_t)-1; }
  long CharOf(uint8_t AByte) {
    char in[1] = {static_cast<char>(AByte)};
    char16_t out[4];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    iconv(FDecode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FDecode, &ip, &il, &op, &ol) == (size_t)-1) return -1;
    iconv(FDecode, nullptr, nullptr, &op, &ol);  // a letter held back for a combining mark
    if (sizeof out - ol != 2) return -1;
    return out[0];
  }
  // The single byte of a character, or -1 when iconv cannot write it as one byte.
  long ByteOf(char16_t AC) {
    char out[8];
    char* ip = reinterpret_cast<char*>(&AC);
    char* op = out;
    size_t il = 2, ol = sizeof out;
    iconv(FEncode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FEncode, &ip, &il, &op, &ol) == (size_t)-1 || sizeof out - ol != 1) return -1;
    return static_cast<uint8_t>(out[0]);
  }

 private:
  iconv_t FDecode, FEncode;
};

struct PageRow {
  int codePage;
  const char* iconvName;
  // What a byte that iconv rejects must read as: -1 = the C1 control of the same number (Windows'
  // reading of the holes of its single-byte pages, which writes the control back as the byte),
  // otherwise this character.
  long undefinedAs;
  bool builtIn = true;  // a table of its own rather than iconv
};

class SingleBytePage : public ::testing::TestWithParam<PageRow> {};

TEST_P(SingleBytePage, AgreesWithIconvOnEveryByteBothWays) {
  const PageRow row = GetParam();
  Iconv oracle(row.iconvName);
  ASSERT_TRUE(oracle.ok());
  auto enc = TEncoding::GetEncoding(row.codePage);
  EXPECT_EQ(enc->CodePage(), static_cast<vcl::Cardinal>(row.codePage));
  EXPECT_EQ(enc->IsSingleByte(), row.builtIn);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const uint8_t byte = static_cast<uint8_t>(b);
    const String decoded = enc->GetString(&byte, 1);
    ASSERT_EQ(decoded.size(), 1u);
    const long expected = oracle.CharOf(byte);
    if (expected >= 0) {
      EXPECT_EQ(static_cast<long>(decoded[0]), expected);
      EXPECT_EQ(enc->GetBytes(decoded), TBytes{byte});
    } else if (row.undefinedAs < 0) {
      EXPECT_EQ(static_cast<long>(decoded[0]), b);
      EXPECT_EQ(enc->GetBytes(decoded), TBytes{byte});
    } else {
      EXPECT_EQ(static_cast<long>(decoded[0]), row.undefinedAs);
    }
  }
}

TEST_P(SingleBytePage, EncodesEveryCharacterIconvWritesAsOneByteTheSameWay) {
  const PageRow row = GetParam();
  Iconv oracle(row.iconvName);
  auto enc = TEncoding::GetEncoding(row.codePage);
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const long expected = oracle.ByteOf(static_cast<char16_t>(c));
    if (expected < 0) continue;
    const String text(1, static_cast<char16_t>(c));
    ASSERT_EQ(enc->GetBytes(text), TBytes{static_cast<uint8_t>(expected)}) << std::hex << static_cast<unsigned>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, SingleBytePage,
                         ::testing::Values(PageRow{1250, "CP1250", -1}, PageRow{852, "CP852", 0},
                                           PageRow{28592, "ISO-8859-2", 0},
                                           PageRow{20127, "ASCII", 0xFFFD},
                                           PageRow{1251, "CP1251", -1, false},
                                           PageRow{1252, "CP1252", -1, false},
                                           PageRow{1254, "CP1254", -1, false},
                                           PageRow{1258, "CP1258", -1, false}),
                         [](const auto& AInfo) { return std::to_string(AInfo.param.codePage); });

struct EncodeRow {
  int codePage;
  String text;
  TBytes bytes;
};

// Characters a page lacks: best fit (base letter of the decomposition) when the page holds it,
// else one "?" per code point; never the low byte of the code unit.
TEST(CodePages, CharactersAPageLacksBecomeBestFitOrQuestionMark) {
  const EncodeRow rows[] = {
      {1250, u"à", {'a'}},                       // best fit
      {1250, u"Čeština", {0xC8, 'e', 0x9A, 't', 'i', 'n', 'a'}},
      {1250, u"€", {0x80}},
      {852, u"€", {'?'}},
      {28592, u"ł€", {0xB3, '?'}},
      {20127, u"Žluť", {'Z', 'l', 'u', 't'}},
      {1250, u"a\U0001F600b", {'a', '?', 'b'}},  // a surrogate pair is one character
      {1250, String(u"a") + char16_t(0xD800) + u"b", {'a', '?', 'b'}},
      {1250, u"\uFFFD", {'?'}},
      {1252, u"čé", {'c', 0xE9}},                // through iconv, with the same best fit
      {1252, u"ł\U0001F600", {'?', '?'}},
      {932, u"日本", {0x93, 0xFA, 0x96, 0x7B}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.codePage);
    EXPECT_EQ(TEncoding::GetEncoding(row.codePage)->GetBytes(row.text), row.bytes);
  }
}

struct DecodeRow {
  int codePage;
  TBytes bytes;
  String text;
};

TEST(CodePages, DecodingNeverFailsAndMarksWhatItCannotRead) {
  const DecodeRow rows[] = {
      {65001, {0x41, 0xC3}, u"A\uFFFD"},
      {65001, {0xEF, 0xBB, 0xBF, 0x41}, u"\uFEFFA"},  // the preamble is an ordinary character here
      {1200, {0x41, 0x00, 0x42}, u"A\uFFFD"},         // odd trailing byte
      {1201, {0x01, 0x0D, 0x00, 0x41}, u"čA"},
      {1200, {0x0D, 0x01}, u"č"},
      {932, {0x93, 0xFA, 0x96, 0x7B}, u"日本"},
      {932, {0x41, 0x93}, u"A\uFFFD"},                 // ends inside a character
      {1252, {0x80, 0xE9}, u"€é"},
      {1252, {'a', 0x81, 0x9D}, u"a\u0081\u009D"},  // the holes of a Windows page: C1 controls
      {1251, {0x98, 0xC0}, u"\u0098А"},
      {1258, {'O', 'K'}, u"OK"},                        // the last letter, though a mark could follow
      {1255, {0xE0}, u"א"},
      {1258, {'A', 0x81, 'B'}, u"A\u0081B"},          // the held letter keeps its place
      {1255, {0xE0, 0xCA}, u"א\uFFFD"},
      {65000, {'A', '+', 'A', 'X', '0', '-'}, u"AŽ"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.codePage);
    EXPECT_EQ(TEncoding::GetEncoding(row.codePage)->GetString(row.bytes), row.text);
  }
}

TEST(CodePages, UnicodePagesRoundTripEveryPlane) {
  const String text = u"Žluťoučký kůň \U0001F600 日本 +-~";
  for (int cp : {1200, 1201, 65000, 65001}) {
    SCOPED_TRACE(cp);
    auto enc = TEncoding::GetEncoding(cp);
    EXPECT_EQ(enc->GetString(enc->GetBytes(text)), text);
    EXPECT_FALSE(enc->IsSingleByte());
  }
  EXPECT_EQ(TEncoding::Unicode().GetBytes(u"A"), (TBytes{0x41, 0x00}));
  EXPECT_EQ(TEncoding::BigEndianUnicode().GetBytes(u"A"), (TBytes{0x00, 0x41}));
  EXPECT_EQ(TEncoding::UTF8().GetBytes(u"A"), TBytes{0x41});
}

TEST(CodePages, Preambles) {
  const std::pair<int, TBytes> rows[] = {
      {1200, {0xFF, 0xFE}}, {1201, {0xFE, 0xFF}}, {65001, {0xEF, 0xBB, 0xBF}},
      {65000, {}},          {1250, {}},           {852, {}},
      {28592, {}},          {20127, {}},          {1252, {}},
  };
  for (const auto& [cp, preamble] : rows) EXPECT_EQ(TEncoding::GetEncoding(cp)->GetPreamble(), preamble) << cp;
}

TEST(CodePages, ByName) {
  const std::pair<String, int> rows[] = {
      {u"UTF-8", 65001},       {u"utf-16", 1200},     {u"unicodeFFFE", 1201},  {u"utf-7", 65000},
      {u"Windows-1250", 1250}, {u"IBM852", 852},      {u"iso-8859-2", 28592}, {u"us-ascii", 20127},
      {u"windows-1252", 1252},
  };
  for (const auto& [name, cp] : rows)
    EXPECT_EQ(TEncoding::GetEncoding(name)->CodePage(), static_cast<vcl::Cardinal>(cp));
  EXPECT_THROW(TEncoding::GetEncoding(u"no-such-encoding"), vcl::EEncodingError);
  EXPECT_THROW(TEncoding::GetEncoding(u"utf-8ž"), vcl::EEncodingError);
}

TEST(CodePages, UnknownPagesRaiseAndZeroIsTheSystemPage) {
  for (int cp : {12345, -1, 895, 70000}) EXPECT_THROW(TEncoding::GetEncoding(cp), vcl::EEncodingError) << cp;
  EXPECT_EQ(TEncoding::GetEncoding(0)->CodePage(), vcl::kSystemAnsiCodePage);
  EXPECT_EQ(&TEncoding::Shared(0), &TEncoding::Shared(1250));
  EXPECT_EQ(TEncoding::Shared(852).CodePage(), 852u);
}

TEST(CodePages, CloneKeepsThePage) {
  for (int cp : {1250, 852, 1252, 1200, 1201, 65000, 65001}) {
    auto enc = TEncoding::GetEncoding(cp);
    auto copy = enc->Clone();
    EXPECT_EQ(copy->CodePage(), enc->CodePage());
    EXPECT_EQ(copy->GetBytes(u"Žluť"), enc->GetBytes(u"Žluť"));
  }
}

TEST(CodePages, ConvertAddsAndDropsNoPreamble) {
  const TBytes utf8 = {0xEF, 0xBB, 0xBF, 'A', 0xC5, 0xBE};  // BOM, "A", "ž"
  EXPECT_EQ(TEncoding::Convert(TEncoding::UTF8(), TEncoding::Shared(1250), utf8), (TBytes{'?', 'A', 0x9E}));
  EXPECT_EQ(TEncoding::Convert(TEncoding::Shared(1250), TEncoding::Shared(852), TBytes{0x9E}), TBytes{0xA7});
}

}  // namespace
