/*
 * Checks which encoding the driver picks for outgoing payment orders and incoming statements, and
 * the bytes each choice gives. Settings are entries in a parameter list; orders go from UTF-16 to
 * the chosen encoding, statements from the chosen or the caller's encoding to UTF-16. The stored
 * setting is the ordinal of the encoding, so the order of the enum, the list of names and the
 * refusal of other numbers belong together. Each case builds its own parameter list, so no setting
 * leaks into the next.
 */
#include "driver/HBDEncoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/HexBytes.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "runtime/QRLEncoding.h"

namespace {

using core::TQvParameters;
using hbd::CFxHBDEncoding;
using vcl::String;
using vcl::TBytes;

using vcltest::Hex;

// Gives little-endian UTF-16 bytes without a byte-order mark, the form in which the conversions
// take and return text.
TBytes UTF16(const String& AText) { return qrl::QRLEncoding::Convert(AText, 1200); }

// The settings of one case, built on a fresh parameter list.
using TSettings = std::function<void(TQvParameters&)>;

// Adds an entry without looking for one of the same name, so a case can hold two entries of one
// name.
void SetBool(TQvParameters& AP, const char16_t* AName, bool AValue) {
  AP.NewFromDataType(core::dtBoolean, AName)->SetAsBoolean(AValue);
}
void SetInt(TQvParameters& AP, const char16_t* AName, vcl::Integer AValue) {
  AP.NewFromDataType(core::dtInteger, AName)->SetAsInteger(AValue);
}
// Adds an entry without a value, for a setting whose mere presence counts.
void SetPresent(TQvParameters& AP, const char16_t* AName) { AP.NewFromDataType(core::dtString, AName); }

class HBDEncodingFixture : public ::testing::Test {
 protected:
  void SetUp() override { hbd::InitializeConstsUnit(); }
};

// "Šťastný Příkaz" in each encoding (cross-checked with iconv; 895 is the platform's own table).
const std::string kText1250 = "8a9d6173746efd2050f8ed6b617a";
// Differs from the code page 1250 bytes only in the first two, a9 bb against 8a 9d. Without "Š" or
// "ť" in the text the cases could not tell these two encodings apart.
const std::string kTextLatin2 = "a9bb6173746efd2050f8ed6b617a";
const std::string kText852 = "e69c6173746eec2050fda16b617a";
const std::string kText895 = "9b9f6173746e982050a9a16b617a";
// Five of the 14 characters take two bytes each, which makes 19 bytes.
const std::string kTextUTF8 = "c5a0c5a56173746ec3bd2050c599c3ad6b617a";
const String kText = u"Šťastný Příkaz";

// The order of precedence is: SEPAOrderEncoding if SEPACheckEncoding is present, then
// ExportEncoding if SupportEncoding is true, then UTF-8 if SEPACheckEncoding is present, and code
// page 1250 otherwise.
TEST_F(HBDEncodingFixture, PaymentOrderTargetBySettings) {
  static const struct {
    const char* what;
    TSettings settings;
    hbd::TQvHBDEncoding target;
  } rows[] = {
      {"no encoding keys", [](TQvParameters&) {}, hbd::hbdWINDOWS_1250},
      {"own choice UTF-8", [](TQvParameters& AP) { SetBool(AP, u"SupportEncoding", true); SetInt(AP, u"ExportEncoding", 1); },
       hbd::hbdUTF_8},
      {"own choice UTF-16", [](TQvParameters& AP) { SetBool(AP, u"SupportEncoding", true); SetInt(AP, u"ExportEncoding", 5); },
       hbd::hbdUTF_16},
      {"own choice switched off",
       [](TQvParameters& AP) { SetBool(AP, u"SupportEncoding", false); SetInt(AP, u"ExportEncoding", 1); },
       hbd::hbdWINDOWS_1250},
      {"choice without the switch", [](TQvParameters& AP) { SetInt(AP, u"ExportEncoding", 3); }, hbd::hbdWINDOWS_1250},
      {"switch without a choice", [](TQvParameters& AP) { SetBool(AP, u"SupportEncoding", true); }, hbd::hbdWINDOWS_1250},
      {"SEPA check alone", [](TQvParameters& AP) { SetPresent(AP, u"SEPACheckEncoding"); }, hbd::hbdUTF_8},
      {"SEPA check, own choice decides",
       [](TQvParameters& AP) {
         SetPresent(AP, u"SEPACheckEncoding");
         SetBool(AP, u"SupportEncoding", true);
         SetInt(AP, u"ExportEncoding", 3);
       },
       hbd::hbdCP_852},
      {"SEPA order encoding wins over the own choice",
       [](TQvParameters& AP) {
         // Both choices are valid here, so the order matters: the SEPA value 2 gives ISO 8859-2,
         // and the 3 below, code page 852, is not used.
         SetPresent(AP, u"SEPACheckEncoding");
         SetInt(AP, u"SEPAOrderEncoding", 2);
         SetBool(AP, u"SupportEncoding", true);
         SetInt(AP, u"ExportEncoding", 3);
       },
       hbd::hbdISO_8859_2},
      {"SEPA order encoding needs the SEPA check", [](TQvParameters& AP) { SetInt(AP, u"SEPAOrderEncoding", 4); },
       hbd::hbdWINDOWS_1250},
      {"the first entry of a name counts",
       [](TQvParameters& AP) {
         SetBool(AP, u"SupportEncoding", true);
         // The lookup ignores case and stops at the first match, so the 4 under the lower-case
         // name wins over the 1 after it.
         SetInt(AP, u"exportencoding", 4);
         SetInt(AP, u"ExportEncoding", 1);
       },
       hbd::hbdCP_895},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TQvParameters params;
    row.settings(params);
    EXPECT_EQ(CFxHBDEncoding::PaymentOrderEncoding(&params), row.target);
  }
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderEncoding(nullptr), hbd::hbdWINDOWS_1250);
}

TEST_F(HBDEncodingFixture, PaymentOrderBytesInEachEncoding) {
  static const struct {
    vcl::Integer exportEncoding;
    const std::string* bytes;
  } rows[] = {
      {0, &kText1250}, {1, &kTextUTF8}, {2, &kTextLatin2}, {3, &kText852}, {4, &kText895},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.exportEncoding);
    TQvParameters params;
    SetBool(params, u"SupportEncoding", true);
    SetInt(params, u"ExportEncoding", row.exportEncoding);
    EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(kText), &params), Hex(*row.bytes));
    // And back again, from the file's encoding to UTF-16.
    TQvParameters import;
    // The import reads ImportEncoding, not ExportEncoding, but the same SupportEncoding switch
    // guards both.
    SetBool(import, u"SupportEncoding", true);
    SetInt(import, u"ImportEncoding", row.exportEncoding);
    EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(Hex(*row.bytes), &import, hbd::hbdUTF_16), UTF16(kText));
  }
  // UTF-16 passes unchanged, byte for byte (even an odd count).
  TQvParameters utf16;
  SetBool(utf16, u"SupportEncoding", true);
  SetInt(utf16, u"ExportEncoding", 5);
  // Three bytes are no whole number of UTF-16 units. Getting them back shows that they are handed
  // on as they are and not decoded and encoded again.
  const TBytes odd{0x50, 0x00, 0x59};
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(odd, &utf16), odd);
  // Without settings: the blob this driver's dialog writes gives code page 1250.
  TQvParameters none;
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(u"Příkaz\r\n"), &none), Hex("50f8ed6b617a0d0a"));
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(u"Příkaz"), nullptr), Hex("50f8ed6b617a"));
}

TEST_F(HBDEncodingFixture, CharactersTheTargetLacks) {
  TQvParameters params;
  SetBool(params, u"SupportEncoding", true);
  SetInt(params, u"ExportEncoding", 2);  // ISO 8859-2: no euro sign, no "à"
  // A character without a counterpart does not stop the export: the euro sign becomes "?" (3f),
  // while "à" falls back to its base letter "a" (61).
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(u"€à"), &params), Hex("3f61"));
  // The default code page has the euro sign.
  EXPECT_EQ(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(u"€"), nullptr), Hex("80"));
}

TEST_F(HBDEncodingFixture, StatementSourceBySettings) {
  const TBytes bytes852 = Hex(kText852);
  TQvParameters none;
  // The caller's encoding, unless the settings choose one.
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(bytes852, &none, hbd::hbdCP_852), UTF16(kText));
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(bytes852, nullptr, hbd::hbdCP_852), UTF16(kText));
  // With UTF-16 as the source nothing is converted or checked, so even bytes of code page 852 come
  // back unchanged.
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(bytes852, &none, hbd::hbdUTF_16), bytes852);

  TQvParameters chosen;
  SetBool(chosen, u"SupportEncoding", true);
  SetInt(chosen, u"ImportEncoding", 3);
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(bytes852, &chosen, hbd::hbdWINDOWS_1250), UTF16(kText));

  TQvParameters off;
  SetBool(off, u"SupportEncoding", false);
  SetInt(off, u"ImportEncoding", 3);
  // A choice that is present but switched off counts as none, and the caller's encoding comes
  // back.
  EXPECT_EQ(CFxHBDEncoding::BankStatementEncoding(&off, hbd::hbdCP_895), hbd::hbdCP_895);

  TQvParameters switchOnly;
  SetBool(switchOnly, u"SupportEncoding", true);
  // With the switch on but no ImportEncoding the caller's encoding still holds; the missing number
  // is not read as ordinal 0, code page 1250.
  EXPECT_EQ(CFxHBDEncoding::BankStatementEncoding(&switchOnly, hbd::hbdUTF_8), hbd::hbdUTF_8);
  // A byte-order mark is not removed: it becomes U+FEFF.
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(Hex("efbbbf41"), &none, hbd::hbdUTF_8), UTF16(u"\uFEFFA"));
}

// Valid ordinals run from 0 to 5. The values tried are the first one past the end, a negative one,
// the largest that fits a byte, and 65001, the code page number of UTF-8, which must not pass for
// an ordinal.
TEST_F(HBDEncodingFixture, AStoredOrdinalThatIsNoEncodingIsRefused) {
  for (vcl::Integer ordinal : {6, -1, 255, 65001}) {
    SCOPED_TRACE(ordinal);
    TQvParameters exportParams;
    SetBool(exportParams, u"SupportEncoding", true);
    SetInt(exportParams, u"ExportEncoding", ordinal);
    EXPECT_THROW(CFxHBDEncoding::PaymentOrderConvertCharSet(UTF16(u"x"), &exportParams),
                 vcl::EArgumentOutOfRangeException);
    TQvParameters sepa;
    // Without this entry SEPAOrderEncoding would not be looked at and nothing would be raised.
    SetPresent(sepa, u"SEPACheckEncoding");
    SetInt(sepa, u"SEPAOrderEncoding", ordinal);
    EXPECT_THROW(CFxHBDEncoding::PaymentOrderEncoding(&sepa), vcl::EArgumentOutOfRangeException);
    TQvParameters importParams;
    SetBool(importParams, u"SupportEncoding", true);
    SetInt(importParams, u"ImportEncoding", ordinal);
    // The caller's valid encoding is no fallback for a bad stored choice: the call raises instead
    // of converting with UTF-8.
    EXPECT_THROW(CFxHBDEncoding::BankStatementConvertCharSet(TBytes{0x41}, &importParams, hbd::hbdUTF_8),
                 vcl::EArgumentOutOfRangeException);
  }
}

TEST_F(HBDEncodingFixture, FillListAppendsTheNamesInOrdinalOrder) {
  vcl::TStringList list;
  CFxHBDEncoding::FillList(list);
  ASSERT_EQ(list.Count(), 6);
  static const char16_t* const names[] = {u"WINDOWS_1250", u"UTF_8", u"ISO_8859_2", u"CP_852", u"CP_895", u"UTF_16"};
  // In a list that starts empty the index equals the stored ordinal, for example index 3 and
  // ExportEncoding 3 are both code page 852. Moving a name would change the meaning of stored
  // settings.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Strings(i), names[i]);
  // Appended after what the list holds.
  vcl::TStringList filled;
  filled.Add(u"x");
  CFxHBDEncoding::FillList(filled);
  ASSERT_EQ(filled.Count(), 7);
  // One earlier line shifts the names, so here index 1 holds ordinal 0. A caller that uses the
  // index as ordinal must start with an empty list.
  EXPECT_EQ(filled.Strings(1), u"WINDOWS_1250");
}

}  // namespace
