// Bank accounts of payment orders: the parts of an account written in the domestic form
// (prefix-number/bank code, spaces allowed, prefix optional) or as an IBAN, and the IBAN routines
// beneath: the table of countries with the national layout of their IBANs, the extraction of a part
// by that layout, and the check digits of ISO 13616 (MOD 97-10 of ISO 7064).
//
// A layout has one letter per character of the IBAN: L country code, X check digits, B bank code,
// E branch, F account prefix, N account number, Y national check digits, Z, O, C and R further
// national parts; a digit in a layout stands for that fixed character.
//
//   hbd::GetBankAccountPart(u"35-1234567890/0100", hbd::bapPrefix);                 // "000035"
//   hbd::GetBankAccountPart(u"CZ65 0800 0000 1920 0014 5399", hbd::bapBankCode);   // "0800"
//   hbd::IsIBAN(u"DE89 3704 0044 0532 0130 00");                                    // true
#pragma once

#include "base/Types.h"

namespace hbd {

/// The parts of an account that GetBankAccountPart and GetIBANPart return, by their byte code.
enum TQvBankAccountPart : vcl::Byte {
  bapPrefix = 0,       ///< domestic: prefix padded to 6 digits; IBAN: the F positions
  bapNumber = 1,       ///< domestic: number padded to 10 digits; IBAN: the N positions
  bapBankCode = 2,     ///< domestic: bank code padded to 4 digits; IBAN: the B positions
  bapAccount = 3,      ///< domestic: all before the "/"; IBAN: number, with a non-zero prefix in front
  bapCountry = 4,      ///< IBAN only: L
  bapCheckDigits = 5,  ///< IBAN only: X
  bapNationalCheck = 6,  ///< IBAN only: Y
  bapNationalZ = 7,    ///< IBAN only: Z
  bapNationalO = 8,    ///< IBAN only: O
  bapBranch = 9,       ///< IBAN only: E
  bapNationalC = 10,   ///< IBAN only: C
  bapNationalR = 11,   ///< IBAN only: R
  bapFixedDigits = 12, ///< IBAN only: the fixed digits of the layout
};

/// The number of entries of the IBAN country table, the placeholder entry 0 included.
inline constexpr vcl::Integer IBANCountryCount = 74;

/// The country code ("--" for the placeholder 0) and the layout of table entry AIndex. Raises
/// vcl::EArgumentOutOfRangeException for an index outside 0..IBANCountryCount-1.
vcl::String IBANCountryCode(vcl::Integer AIndex);
vcl::String IBANCountryLayout(vcl::Integer AIndex);

/// One part of AAccount (APart: a TQvBankAccountPart code; 13 and more give empty text). Spaces
/// are removed first. When the account is an IBAN (IsIBAN) the part comes from the country's
/// layout; otherwise the account is read in the domestic form prefix-number/bank code, where a
/// missing dash means the prefix is whatever stands before the last ten digits of the number.
/// Parts 0 to 2 are padded on the left with "0" to 6, 10 and 4 characters (a longer text is cut
/// to its first characters); the IBAN-only parts are empty for a domestic account. Never raises.
vcl::String GetBankAccountPart(vcl::StringView AAccount, vcl::Byte APart);
/// Parts 0 to 2 of AAccount (prefix, number and bank code) as GetBankAccountPart gives them, the
/// account read once. Never raises but for want of memory.
void GetBankAccountParts(vcl::StringView AAccount, vcl::String& APrefix, vcl::String& ANumber,
                         vcl::String& ABankCode);

/// True when AAccount (spaces left out) is a domestic account whose parts fit the payment file's
/// fields: an optional prefix of 1 to 6 digits and "-", a number of 1 to 10 digits, "/" and a bank
/// code of 4 digits (without the dash, 1 to 16 digits before the "/": the prefix's and the number's
/// digits one after the other); or an IBAN (IsIBAN) whose prefix, number and bank code by its
/// country's layout are such parts (a Czech or Slovak one).
bool IsDomesticAccount(vcl::StringView AAccount);

/// True when AText without spaces is an IBAN of a listed country (its first two characters in
/// upper case) with correct check digits: 5 to 35 characters, letters of the rest in either case.
/// The length is not compared with the country's layout.
bool IsIBAN(vcl::StringView AText);

/// One part of AIBAN (no spaces expected) by its country's layout: the characters at the first run
/// of positions whose layout letter is the part's letter (part 12: a digit of the layout). Empty
/// when the country is not listed, the layout lacks the letter, or the part has no letter (3, 13
/// and more).
vcl::String GetIBANPart(vcl::StringView AIBAN, vcl::Byte APart);

/// The table index of the first two characters of AText (compared exactly, so upper case only);
/// 0 when they are not listed.
vcl::Integer IBANCountryIndex(vcl::StringView AText);

/// The two check digits ("02" to "98") for a rearranged IBAN text: the basic account number, the
/// country code and "00".
vcl::String IBANCheckDigits(vcl::StringView AText);

/// AText with digits kept, the letters "A" to "Z" replaced by 10 to 35, and any other character
/// by "00".
vcl::String IBANToDigits(vcl::StringView AText);

/// The remainder of the decimal number ADigits divided by 97 (0 for empty text), computed in
/// chunks so any length works. Raises vcl::EConvertError for a character that is not a digit.
vcl::Integer Modulo97(vcl::StringView ADigits);

}  // namespace hbd
