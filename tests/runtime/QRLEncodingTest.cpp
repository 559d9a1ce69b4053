/*
 * Pins how the encoding class turns text into bytes and back, with Kamenický (895) handled as one
 * more code page beside those such as 1250, 852 and UTF-8. NewEncoding makes an encoding object
 * from a number or a name, while Convert and WritePreamble take bare code page numbers. Results
 * are checked against literal bytes, against iconv and, where installed, against a Free Pascal
 * table. The last test changes process-wide code page settings and ends with
 * InitializeEncodingUnit, which sets them to 1250.
 */
#include "runtime/QRLEncoding.h"

#include <iconv.h>

#include <fstream>
#include <map>
#include <vector>
#include <sstream>

#include <gtest/gtest.h>

#include "base/Classes.h"
#include "base/Streams.h"

namespace {

using qrl::QRLEncoding;
using vcl::String;
using vcl::TBytes;

TEST(QRLEncoding, Kamenicky) {
  auto enc = QRLEncoding::NewEncoding(895);
  EXPECT_EQ(enc->CodePage(), 895u);
  EXPECT_EQ(enc->EncodingName(), u"895   (Kamenicky)");
  EXPECT_TRUE(enc->IsSingleByte());
  EXPECT_TRUE(enc->GetPreamble().empty());
  const TBytes cestina = {0x80, 0x65, 0xA8, 0x74, 0x69, 0x6E, 0x61};
  EXPECT_EQ(enc->GetBytes(u"Čeština"), cestina);
  EXPECT_EQ(enc->GetString(cestina), u"Čeština");
  EXPECT_EQ(enc->GetString(TBytes{0xE1, 0xE6, 0xED, 0xF8, 0xF9, 0xFA}), u"βμ∅∘·∙");
  // The lookup by name takes the very text EncodingName returns, its run of three spaces included,
  // so a stored name leads back to the same page.
  EXPECT_EQ(QRLEncoding::NewEncoding(u"895   (Kamenicky)")->CodePage(), 895u);
  EXPECT_EQ(enc->Clone()->GetBytes(u"ř"), TBytes{0xA9});
}

// A character 895 cannot hold is written as its best fit or "?", never as the low byte of its code
// unit: "ł" (U+0142) must not turn into "B" in a bank file.
TEST(QRLEncoding, KamenickyWritesWhatItLacksAsQuestionMark) {
  // "à" has no place in 895 and falls back to its base letter, while "ł", "€" and "ß" have no fit.
  // The emoji is two UTF-16 code units yet gives a single "?", so a surrogate pair must be
  // replaced as a whole.
  const std::pair<String, TBytes> rows[] = {
      {u"ł", {'?'}},           {u"Łódź", {'?', 0xA2, 'd', 'z'}},  // ó held, ź best fit
      {u"€", {'?'}},           {u"ß", {'?'}},
      {u"à", {'a'}},           {u"\U0001F600", {'?'}},
      {u"Kč 100", {'K', 0x87, ' ', '1', '0', '0'}},
  };
  auto enc = QRLEncoding::NewEncoding(895);
  for (const auto& [text, bytes] : rows) EXPECT_EQ(enc->GetBytes(text), bytes);
}

TEST(QRLEncoding, KamenickyReadsBackEveryByteItWrites) {
  auto enc = QRLEncoding::NewEncoding(895);
  // The counter is an int so that it can reach 256 and end the loop; a uint8_t would wrap to 0.
  // The round trip fails if two bytes decode to the same character, as one of them could not be
  // written back.
  for (int b = 0; b < 256; ++b) {
    const TBytes one{static_cast<uint8_t>(b)};
    EXPECT_EQ(enc->GetBytes(enc->GetString(one)), one) << b;
  }
}

// Above AF the page is the PC code page 437, except six rows.
TEST(QRLEncoding, KamenickyUpperHalfIsCodePage437ButSixRows) {
  // The byte order is named so that iconv puts no byte-order mark in front, which would not fit
  // beside the character in the two-byte buffer below.
  iconv_t cd = iconv_open("UTF-16LE", "CP437");
  ASSERT_NE(cd, (iconv_t)-1);
  auto enc = QRLEncoding::NewEncoding(895);
  const std::map<int, char16_t> own = {{0xE1, u'β'}, {0xE6, u'μ'}, {0xED, u'∅'},
                                       {0xF8, u'∘'}, {0xF9, u'·'}, {0xFA, u'∙'}};
  for (int b = 0xB0; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char16_t out = 0;
    char* ip = &in;
    char* op = reinterpret_cast<char*>(&out);
    // One byte goes in and exactly one UTF-16 unit comes out. iconv moves the pointers and lowers
    // both counts, so all four are set up afresh for each byte.
    size_t il = 1, ol = 2;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), (size_t)-1);
    const char16_t expected = own.count(b) ? own.at(b) : out;
    EXPECT_EQ(enc->GetString(TBytes{static_cast<uint8_t>(b)}), String(1, expected)) << b;
  }
  iconv_close(cd);
}

// The Kamenický table of the Free Pascal sources, where present, agrees except the six rows.
TEST(QRLEncoding, KamenickyAgreesWithTheFreePascalTable) {
  std::ifstream f("/usr/share/fpcsrc/3.2.2/packages/rtl-unicode/src/inc/cp895.pas");
  // The sources are an optional install, so their absence skips the test instead of failing it.
  if (!f) GTEST_SKIP() << "no Free Pascal sources";
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string src = ss.str();
  std::vector<long> table;
  const std::string key = "(unicode : ";
  // Each search resumes one character past the last hit, or it would find the same entry again.
  // The limit of 256 keeps later matches out of the table, and stol stops at the first character
  // after the number.
  for (size_t at = src.find(key); at != std::string::npos && table.size() < 256; at = src.find(key, at + 1))
    table.push_back(std::stol(src.substr(at + key.size(), 8)));
  // The loop below indexes the table by byte value, so a short table has to end the test here.
  ASSERT_EQ(table.size(), 256u);
  auto enc = QRLEncoding::NewEncoding(895);
  int differing = 0;
  for (int b = 0; b < 256; ++b) {
    const String c = enc->GetString(TBytes{static_cast<uint8_t>(b)});
    if (static_cast<long>(c[0]) != table[b]) {
      ++differing;
      EXPECT_TRUE(b == 0xE1 || b == 0xE6 || b == 0xED || b == 0xF8 || b == 0xF9 || b == 0xFA) << b;
    }
  }
  // The check in the loop would also accept fewer differences. Each byte counts at most once, so a
  // total of six means that every one of the listed rows differs.
  EXPECT_EQ(differing, 6);
}

// A bank file in Kamenický read and written through a string list: the list keeps an encoding of
// its own for the next save (the caller's object is gone by then), as for any other code page.
TEST(QRLEncoding, KamenickyServesTheStringListsLoadSaveAndDefault) {
  const TBytes cestina = {0x80, 0x65, 0xA8, 0x74, 0x69, 0x6E, 0x61, 0x0D, 0x0A};
  vcl::TStringList lines;
  {
    auto enc = QRLEncoding::NewEncoding(895);
    vcl::TBytesStream in(cestina);
    lines.LoadFromStream(in, enc.get());
  }
  // The closing 0D 0A ends the first line and does not open an empty second one.
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines.Strings(0), u"Čeština");
  ASSERT_NE(lines.Encoding(), nullptr);
  EXPECT_EQ(lines.Encoding()->CodePage(), 895u);
  vcl::TBytesStream out;
  // With no encoding given, the save uses the one the list kept from loading.
  lines.SaveToStream(out, nullptr);
  EXPECT_EQ(out.Bytes(), cestina) << "saved in the page it was read in";

  vcl::TStringList byDefault;
  // The temporary encoding is destroyed at the end of this statement, so the list needs its own
  // copy for the load below.
  byDefault.SetDefaultEncoding(*QRLEncoding::NewEncoding(895));
  vcl::TBytesStream again(cestina);
  byDefault.LoadFromStream(again, nullptr);
  ASSERT_EQ(byDefault.Count(), 1);
  EXPECT_EQ(byDefault.Strings(0), u"Čeština");
}

TEST(QRLEncoding, NewEncodingFailures) {
  try {
    QRLEncoding::NewEncoding(12345);
    FAIL();
  } catch (const qrl::EQRLEncoding& e) {
    // The page number must appear in the message; what follows the bracket is left open.
    EXPECT_NE(e.Message().find(u"Není možné vytvořit třídu pro kódovou stránku 12345. ["), String::npos);
  }
  try {
    QRLEncoding::NewEncoding(u"no-such-encoding");
    FAIL();
  } catch (const qrl::EQRLEncoding& e) {
    EXPECT_NE(e.Message().find(u"no-such-encoding"), String::npos);
  }
  EXPECT_EQ(QRLEncoding::NewEncoding(u"utf-8")->CodePage(), 65001u);
  // Page number 0 stands for the default ANSI page, here 1250.
  EXPECT_EQ(QRLEncoding::NewEncoding(0)->CodePage(), 1250u);
}

TEST(QRLEncoding, Convert) {
  // 1200 and 1201 differ in byte order: "A" in 1200 puts the low byte first (41 00), while "č",
  // U+010D, in 1201 puts the high byte first (01 0D).
  const std::tuple<String, int, TBytes> rows[] = {
      {u"A", 1200, {0x41, 0x00}}, {u"A", 65001, {0x41}},     {u"č", 1250, {0xE8}},
      {u"č", 895, {0x87}},        {u"č", 1201, {0x01, 0x0D}}, {u"", 1250, {}},
  };
  for (const auto& [text, cp, bytes] : rows) EXPECT_EQ(QRLEncoding::Convert(text, cp), bytes) << cp;
  // A negative page number fails an assertion, whereas an unknown positive one raises the
  // encoding's own exception.
  EXPECT_THROW(QRLEncoding::Convert(u"A", -1), vcl::EAssertionFailed);
  EXPECT_THROW(QRLEncoding::Convert(u"A", 12345), qrl::EQRLEncoding);
  // The byte-order mark is converted like any other character.
  EXPECT_EQ(QRLEncoding::Convert(TBytes{0xEF, 0xBB, 0xBF, 0x41}, 65001, 1250), (TBytes{'?', 'A'}));
  // The bytes pass through Unicode: 80 and 87 are "Č" and "č" in 895, which 852 holds at AC and
  // 9F.
  EXPECT_EQ(QRLEncoding::Convert(TBytes{0x80, 0x87}, 895, 852), (TBytes{0xAC, 0x9F}));
  EXPECT_THROW(QRLEncoding::Convert(TBytes{0x41}, 65001, 12345), qrl::EQRLEncoding);
  EXPECT_EQ(QRLEncoding::Convert(u"ž", QRLEncoding::GetAnsiEncoding()), TBytes{0x9E});
}

TEST(QRLEncoding, WritePreamble) {
  // Pages without a preamble, 65000 among them, must leave the stream empty and raise nothing.
  const std::pair<int, TBytes> rows[] = {
      {65001, {0xEF, 0xBB, 0xBF}}, {1200, {0xFF, 0xFE}}, {1201, {0xFE, 0xFF}},
      {1250, {}},                  {895, {}},            {65000, {}},
  };
  for (const auto& [cp, bytes] : rows) {
    vcl::TMemoryStream m;
    QRLEncoding::WritePreamble(&m, cp);
    ASSERT_EQ(m.Size(), static_cast<vcl::Int64>(bytes.size())) << cp;
    EXPECT_EQ(TBytes(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size()), bytes);
  }
  vcl::TMemoryStream at1;
  const uint8_t x = 'x';
  at1.WriteBuffer(&x, 1);
  // 1250 has no preamble to write and still throws, so the position is checked regardless of the
  // page.
  for (int cp : {1250, 65001}) {
    try {
      QRLEncoding::WritePreamble(&at1, cp);
      FAIL() << cp;
    } catch (const qrl::EQRLEncoding& e) {
      EXPECT_EQ(e.Message(), u"Pro zápis preamble musí být stream nastaven na pozici 0.");
    }
  }
  // Neither refused call may have touched the one byte already there.
  EXPECT_EQ(at1.Size(), 1);
  try {
    QRLEncoding::WritePreamble(nullptr, 65001);
    FAIL();
  } catch (const qrl::EQRLEncoding& e) {
    EXPECT_EQ(e.Message(), u"Nelze zapsat preamble do nevytvořeného streamu.");
  }
  vcl::TMemoryStream m;
  EXPECT_THROW(QRLEncoding::WritePreamble(&m, 12345), qrl::EQRLEncoding);
  // The unknown page is refused before anything reaches the stream.
  EXPECT_EQ(m.Size(), 0);
}

TEST(QRLEncoding, CorrectToAnsiCharacters) {
  // A letter followed by a combining caron is composed first, so "c" and U+030C become the one "č"
  // that 1250 holds. What 1250 lacks becomes its best fit or "?".
  const std::pair<String, String> rows[] = {
      {u"", u""},           {u"c\u030C", u"č"},    {u"Z\u030Ce\u030C", u"Žě"},
      {u"\u4E00", u"?"},    {u"ǎ", u"a"},          {u"€ 5", u"€ 5"},
      {u"\U0001F600", u"?"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(QRLEncoding::CorrectToAnsiCharacters(in), out);
}

TEST(QRLEncoding, RemoveDiacritics) {
  // Unlike the ANSI correction above, nothing turns into "?" here: characters outside 1250, such
  // as U+0915 or the emoji, pass through unchanged.
  const std::pair<String, String> rows[] = {
      {u"", u""},
      {u"Žluťoučký kůň", u"Zlutoucky kun"},
      {u"ÁÉÍÓÚ", u"AEIOU"},
      {u"ß ł Ł", u"ß ł Ł"},               // no decomposition
      {u"e\u0301", u"e"},                 // already decomposed
      {u"\u0915\u0903", u"\u0915\u0903"}, // a spacing mark stays
      {u"a\U0001F600", u"a\U0001F600"},
      {u"Příliš žluťoučký kůň úpěl ďábelské ódy", u"Prilis zlutoucky kun upel dabelske ody"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(QRLEncoding::RemoveDiacritics(in), out);
}

TEST(QRLEncoding, LocalizationAndAnsiString) {
  EXPECT_EQ(qrl::CFxLocalization::CountryCode(), u"SK");
  EXPECT_EQ(qrl::CFxLocalization::CountryCodeOf(qrl::CFxLocalization::lkSwitzer), u"CH");
  EXPECT_EQ(qrl::CFxLocalization::UnknownLocalizationText(), u"Unknown national localization SK");
  EXPECT_EQ(QRLEncoding::GetAnsiEncoding().CodePage(), 1250u);
  EXPECT_EQ(QRLEncoding::GetASCIIEncoding().CodePage(), 20127u);
  EXPECT_EQ(QRLEncoding::ConsoleCodePage(), -1);

  // Both settings leave 1250 first. An ANSI string that followed them would hold 9F for "č"
  // instead of E8, and the final checks would prove nothing if 1250 were still in place.
  vcl::SetMultiByteConversionCodePage(852);
  qrl::DefaultImportCodePage = 852;
  EXPECT_EQ(qrl::TQvAnsiString::FromString(u"č").bytes, "\xE8");  // 1250 whatever the default
  EXPECT_EQ(qrl::TQvAnsiString("\xE8").ToString(), u"č");
  qrl::InitializeEncodingUnit();
  EXPECT_EQ(vcl::DefaultSystemCodePage(), 1250);
  EXPECT_EQ(qrl::DefaultImportCodePage, 1250);
}

}  // namespace
