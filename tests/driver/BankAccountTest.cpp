#include "driver/BankAccount.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using vcl::String;

std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

// ---- domestic accounts ----

TEST(BankAccountDomestic, PartsOfTheDomesticForm) {
  static const struct {
    const char16_t* account;
    const char16_t* prefix;
    const char16_t* number;
    const char16_t* bank;
    const char16_t* whole;
  } rows[] = {
      {u"35-1234567890/0100", u"000035", u"1234567890", u"0100", u"35-1234567890"},
      {u"1234567890/0100", u"000000", u"1234567890", u"0100", u"1234567890"},
      // Without the dash the prefix is what stands before the last ten digits of the number.
      {u"351234567890/0100", u"000035", u"1234567890", u"0100", u"351234567890"},
      {u"1234567890", u"000000", u"1234567890", u"0000", u"1234567890"},
      {u"351234567890", u"000035", u"1234567890", u"0000", u"351234567890"},
      {u"19-2000145399/0800", u"000019", u"2000145399", u"0800", u"19-2000145399"},
      // Spaces anywhere are dropped.
      {u" 35 - 12345 67890 / 0100 ", u"000035", u"1234567890", u"0100", u"35-1234567890"},
      // Short numbers are padded, a dash without prefix gives an empty prefix.
      // So is a leading dash with three digits before the slash; one with four stays.
      {u"-123/0300", u"000000", u"0000000123", u"0300", u"123"},
      {u"-1234/0300", u"000000", u"0000001234", u"0300", u"-1234"},
      {u"123/0300", u"000000", u"0000000123", u"0300", u"123"},
      {u"35-123", u"000035", u"0000000123", u"0000", u"35-123"},
      // A dash three characters before the slash separates digits of the number.
      {u"123-456/0100", u"000000", u"0000123456", u"0100", u"123456"},
      {u"35-123-456/0100", u"000035", u"0000123456", u"0100", u"35-123456"},
      // A bank code longer than four characters is cut; a longer prefix too.
      {u"1234567-1/010099", u"123456", u"0000000001", u"0100", u"1234567-1"},
      {u"", u"", u"", u"", u""},
      {u"   ", u"", u"", u"", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.account));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.account, hbd::bapPrefix)), U8(row.prefix));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.account, hbd::bapNumber)), U8(row.number));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.account, hbd::bapBankCode)), U8(row.bank));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.account, hbd::bapAccount)), U8(row.whole));
  }
  // The three parts at once, into the same texts account after account (each holding the part of
  // the one before, of another length or empty), then with IBANs between them.
  vcl::String prefix, number, bank;
  const auto parts = [&](const char16_t* AAccount) {
    hbd::GetBankAccountParts(AAccount, prefix, number, bank);
    EXPECT_EQ(U8(prefix), U8(hbd::GetBankAccountPart(AAccount, hbd::bapPrefix))) << U8(AAccount);
    EXPECT_EQ(U8(number), U8(hbd::GetBankAccountPart(AAccount, hbd::bapNumber))) << U8(AAccount);
    EXPECT_EQ(U8(bank), U8(hbd::GetBankAccountPart(AAccount, hbd::bapBankCode))) << U8(AAccount);
  };
  for (const auto& row : rows) parts(row.account);
  for (size_t i = std::size(rows); i-- > 0;) {
    parts(rows[i].account);
    parts(u"CZ6508000000192000145399");
    parts(u"DE89370400440532013000");
  }
}

TEST(BankAccountDomestic, ShortAccountsNeverReadOutsideTheText) {
  // A dash at the start with the slash within four characters: nothing is deleted, and the bank
  // code is still the text after the slash.
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"-12/0100", hbd::bapBankCode)), "0100");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"-12/0100", hbd::bapNumber)), "0000000012");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"-/", hbd::bapNumber)), "0000000000");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"/", hbd::bapBankCode)), "0000");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"-", hbd::bapPrefix)), "000000");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"12/", hbd::bapAccount)), "12");
}

TEST(BankAccountDomestic, IBANOnlyPartsAreEmpty) {
  for (vcl::Byte part = 4; part < 20; ++part) {
    SCOPED_TRACE(part);
    EXPECT_EQ(hbd::GetBankAccountPart(u"35-1234567890/0100", part), u"");
  }
}

// ---- IBANs ----

TEST(BankAccountIBAN, PublishedExamplesPassAndAChangedDigitFails) {
  static const char16_t* const valid[] = {
      u"CZ65 0800 0000 1920 0014 5399", u"DE89 3704 0044 0532 0130 00", u"GB29 NWBK 6016 1331 9268 19",
      u"SK31 1200 0000 1987 4263 7541", u"AT61 1904 3002 3457 3201",    u"CH93 0076 2011 6238 5295 7",
      u"IT60 X054 2811 1010 0000 0123 456", u"FR14 2004 1010 0505 0001 3M02 606",
      u"HU42 1177 3016 1111 1018 0000 0000", u"MR13 0002 0001 0100 0012 3456 753",
      u"CZ6508000000192000145399"};
  for (const char16_t* text : valid) {
    const String iban = text;
    SCOPED_TRACE(U8(iban));
    EXPECT_TRUE(hbd::IsIBAN(iban));
    // Every single digit changed to the next one is caught.
    for (size_t p = 2; p < iban.size(); ++p) {
      if (iban[p] < u'0' || iban[p] > u'9') continue;
      String changed = iban;
      changed[p] = static_cast<char16_t>(iban[p] == u'9' ? u'0' : iban[p] + 1);
      EXPECT_FALSE(hbd::IsIBAN(changed)) << U8(changed);
    }
    // Two neighbouring digits swapped are caught too.
    String swapped = iban;
    std::swap(swapped[5], swapped[6]);
    if (swapped != iban) {
      EXPECT_FALSE(hbd::IsIBAN(swapped)) << U8(swapped);
    }
  }
  // The country code is compared exactly; the rest may be written in lower case.
  EXPECT_FALSE(hbd::IsIBAN(u"gb29nwbk60161331926819"));
  EXPECT_TRUE(hbd::IsIBAN(u"GB29nwbk60161331926819"));
}

TEST(BankAccountIBAN, TextsThatAreNoIBAN) {
  static const char16_t* const rows[] = {
      u"", u"    ", u"CZ65", u"CZ650",  // too short to hold a check (CZ650 is checked and fails)
      u"XX65 0800 0000 1920 0014 5399",                // unlisted country
      u"--00 0000",                                    // the placeholder entry never counts
      u"CZ65 0800 0000 1920 0014 5399 0000 0000 0000 1",  // longer than 35 characters
      u"CZ6A 0800 0000 1920 0014 5399",                // check digits that are no digits
      u"35-1234567890/0100",
  };
  for (const char16_t* row : rows) {
    SCOPED_TRACE(U8(row));
    EXPECT_FALSE(hbd::IsIBAN(row));
  }
}

TEST(BankAccountIBAN, CzechAccountByLayout) {
  static const struct {
    const char16_t* iban;
    const char16_t* prefix;
    const char16_t* number;
    const char16_t* bank;
    const char16_t* whole;
  } rows[] = {
      {u"CZ1101000000351234567890", u"000035", u"1234567890", u"0100", u"0000351234567890"},
      {u"CZ11 0100 0000 3512 3456 7890", u"000035", u"1234567890", u"0100", u"0000351234567890"},
      {u"CZ47 0100 0000 0012 3456 7890", u"000000", u"1234567890", u"0100", u"1234567890"},
      {u"CZ65 0800 0000 1920 0014 5399", u"000019", u"2000145399", u"0800", u"0000192000145399"},
      // No prefix positions in the layout: the number alone.
      {u"DE89 3704 0044 0532 0130 00", u"", u"0532013000", u"37040044", u"0532013000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.iban));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.iban, hbd::bapPrefix)), U8(row.prefix));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.iban, hbd::bapNumber)), U8(row.number));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.iban, hbd::bapBankCode)), U8(row.bank));
    EXPECT_EQ(U8(hbd::GetBankAccountPart(row.iban, hbd::bapAccount)), U8(row.whole));
  }
  // Wrong check digits: read in the domestic form instead.
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"CZ12 0100 0000 3512 3456 7890", hbd::bapNumber)), "1234567890");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"CZ12 0100 0000 3512 3456 7890", hbd::bapPrefix)), "CZ1201");
  EXPECT_EQ(U8(hbd::GetBankAccountPart(u"CZ12 0100 0000 3512 3456 7890", hbd::bapCountry)), "");
}

TEST(BankAccountIBAN, EveryPartByItsLayoutLetter) {
  static const struct {
    const char16_t* iban;
    vcl::Byte part;
    const char16_t* expected;
  } rows[] = {
      {u"GB29NWBK60161331926819", hbd::bapCountry, u"GB"},
      {u"GB29NWBK60161331926819", hbd::bapCheckDigits, u"29"},
      {u"GB29NWBK60161331926819", hbd::bapBankCode, u"NWBK"},
      {u"GB29NWBK60161331926819", hbd::bapBranch, u"601613"},
      {u"GB29NWBK60161331926819", hbd::bapNumber, u"31926819"},
      {u"GB29NWBK60161331926819", hbd::bapPrefix, u""},
      {u"GB29NWBK60161331926819", hbd::bapFixedDigits, u""},
      {u"GB29NWBK60161331926819", hbd::bapAccount, u""},
      {u"GB29NWBK60161331926819", 13, u""},
      {u"GB29NWBK60161331926819", 255, u""},
      {u"IT60X0542811101000000123456", hbd::bapNationalCheck, u"X"},
      {u"IT60X0542811101000000123456", hbd::bapBankCode, u"05428"},
      {u"IT60X0542811101000000123456", hbd::bapNumber, u"000000123456"},
      // Only the first run of a letter counts (Hungary: Y in the middle, Z at the end).
      {u"HU42117730161111101800000000", hbd::bapNationalCheck, u"6"},
      {u"HU42117730161111101800000000", hbd::bapNationalZ, u"0"},
      {u"HU42117730161111101800000000", hbd::bapNumber, u"111110180000000"},
      {u"FR1420041010050500013M02606", hbd::bapNumber, u"0500013M026"},
      {u"FR1420041010050500013M02606", hbd::bapNationalCheck, u"06"},
      {u"MR1300020001010000123456753", hbd::bapFixedDigits, u"13"},
      {u"MR1300020001010000123456753", hbd::bapCheckDigits, u""},
      {u"IS140159260076545510730339", hbd::bapNationalO, u"5510730339"},
      {u"IS1401592600765455107303", hbd::bapNationalO, u"55107303"},  // cut at the text's end
      {u"MU17BOMM0101101030300200000MUR", hbd::bapNationalR, u"000"},
      {u"MU17BOMM0101101030300200000MUR", hbd::bapNationalC, u"MUR"},
      {u"CR05015202001026284066", hbd::bapNationalR, u"0"},
      // A text shorter than its layout gives what it has; an unlisted country nothing.
      {u"CZ650800", hbd::bapBankCode, u"0800"},
      {u"CZ650800", hbd::bapNumber, u""},
      {u"ZZ650800", hbd::bapBankCode, u""},
      {u"C", hbd::bapCountry, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.iban) + " part " + std::to_string(row.part));
    EXPECT_EQ(U8(hbd::GetIBANPart(row.iban, row.part)), U8(row.expected));
  }
}

TEST(BankAccountIBAN, CountryTable) {
  EXPECT_EQ(hbd::IBANCountryIndex(u"CZ65"), 12);
  EXPECT_EQ(hbd::IBANCountryIndex(u"SK31"), 60);
  EXPECT_EQ(hbd::IBANCountryIndex(u"TL38"), 73);
  EXPECT_EQ(hbd::IBANCountryIndex(u"AL"), 1);
  EXPECT_EQ(hbd::IBANCountryIndex(u"cz65"), 0);
  EXPECT_EQ(hbd::IBANCountryIndex(u"--"), 0);
  EXPECT_EQ(hbd::IBANCountryIndex(u"C"), 0);
  EXPECT_EQ(hbd::IBANCountryCode(0), u"--");
  EXPECT_EQ(hbd::IBANCountryLayout(0), u"");
  EXPECT_THROW(hbd::IBANCountryCode(74), vcl::EArgumentOutOfRangeException);
  EXPECT_THROW(hbd::IBANCountryLayout(-1), vcl::EArgumentOutOfRangeException);
  // Every entry: a distinct code, found again by its index; a layout of 15 to 32 letters that
  // starts with the country letters and whose check digits are "XX" or fixed digits.
  std::set<String> codes;
  for (vcl::Integer i = 1; i < hbd::IBANCountryCount; ++i) {
    const String code = hbd::IBANCountryCode(i);
    const String layout = hbd::IBANCountryLayout(i);
    SCOPED_TRACE(U8(code));
    EXPECT_TRUE(codes.insert(code).second);
    EXPECT_EQ(hbd::IBANCountryIndex(code), i);
    EXPECT_GE(layout.size(), 15u);
    EXPECT_LE(layout.size(), 32u);
    EXPECT_EQ(layout.substr(0, 2), u"LL");
    EXPECT_TRUE(layout.substr(2, 2) == u"XX" || (layout[2] >= u'0' && layout[2] <= u'9'));
    EXPECT_EQ(layout.find_first_not_of(u"LXBEFNYZOCR0123456789"), String::npos);
  }
}

TEST(BankAccountIBAN, CheckDigitsAndModulo) {
  // Rearranged: basic account number, country code, "00".
  EXPECT_EQ(hbd::IBANCheckDigits(u"01000000351234567890CZ00"), u"11");
  EXPECT_EQ(hbd::IBANCheckDigits(u"08000000192000145399CZ00"), u"65");
  EXPECT_EQ(hbd::IBANCheckDigits(u"370400440532013000DE00"), u"89");
  EXPECT_TRUE(hbd::IsIBAN(u"CZ" + hbd::IBANCheckDigits(u"01000000351234567890CZ00") + u"01000000351234567890"));
  // 98 - 0 would be "98"; a remainder of 96 gives the smallest, "02".
  EXPECT_EQ(hbd::IBANCheckDigits(u""), u"98");

  EXPECT_EQ(hbd::IBANToDigits(u"AZ09"), u"103509");
  EXPECT_EQ(hbd::IBANToDigits(u"a-"), u"0000");  // only upper-case letters are letters here
  EXPECT_EQ(hbd::IBANToDigits(u"\u017F"), u"00");  // never treated as S

  static const struct {
    const char16_t* digits;
    vcl::Integer remainder;
  } rows[] = {
      {u"", 0},
      {u"0", 0},
      {u"96", 96},
      {u"97", 0},
      {u"98", 1},
      {u"123456", 72},
      {u"1234567", 48},
      {u"000097000000", 0},
      // 3214282912345698765432161182 mod 97 = 1 (the digits of a valid IBAN, rearranged).
      {u"3214282912345698765432161182", 1},
      {u"99999999999999999999999999999999999999999999999999", 93},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.digits));
    EXPECT_EQ(hbd::Modulo97(row.digits), row.remainder);
  }
  EXPECT_THROW(hbd::Modulo97(u"12a4"), vcl::EConvertError);
  EXPECT_THROW(hbd::Modulo97(u"-1"), vcl::EConvertError);
}

}  // namespace
