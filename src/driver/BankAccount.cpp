// Bank accounts and IBANs.
#include "driver/BankAccount.h"

#include <algorithm>
#include <array>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "driver/DriverTexts.h"
#include "runtime/QRLString.h"

namespace hbd {

namespace {

struct TIBANCountry {
  const char16_t* Code;
  const char16_t* Layout;
};

// The countries whose IBANs are known, with the national layout of each. Entry 0 is a placeholder
// that never counts as found.
constexpr std::array<TIBANCountry, IBANCountryCount> kIBANCountries = {{
    {u"--", u""},
    {u"AL", u"LLXXBBBEEEEYNNNNNNNNNNNNNNNN"},
    {u"AN", u"LLXXBBBBEEEENNNNNNNNNNNN"},
    {u"AZ", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNN"},
    {u"BH", u"LLXXBBBBNNNNNNNNNNNNNN"},
    {u"BE", u"LLXXBBBNNNNNNNYY"},
    {u"BY", u"LLXXBBBBEEEENNNNNNNNNNNNNNNN"},
    {u"BA", u"LLXXBBBEEENNNNNNNNYY"},
    {u"BR", u"LLXXBBBBBBBBEEENNNNNNNNNNNNNN"},
    {u"VG", u"LLXXBBBBNNNNNNNNNNNNNNNN"},
    {u"BG", u"LLXXBBBBEEEENNNNNNNNNN"},
    {u"ME", u"LLXXBBBNNNNNNNNNNNNNYY"},
    {u"CZ", u"LLXXBBBBFFFFFFNNNNNNNNNN"},
    {u"DK", u"LLXXBBBBNNNNNNNNNY"},
    {u"DO", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNN"},
    {u"EE", u"LLXXBBNNNNNNNNNNNNNN"},
    {u"FI", u"LLXXBBBBBBNNNNNNNY"},
    {u"FR", u"LLXXBBBBBEEEEENNNNNNNNNNNYY"},
    {u"GI", u"LLXXBBBBNNNNNNNNNNNNNNN"},
    {u"GE", u"LLXXBBNNNNNNNNNNNNNNNN"},
    {u"GT", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNN"},
    {u"HR", u"LLXXBBBBBBBNNNNNNNNNN"},
    {u"IQ", u"LLXXBBBBEEENNNNNNNNNNNN"},
    {u"IE", u"LLXXBBBBEEEEEENNNNNNNN"},
    {u"IS", u"LLXXBBBBEENNNNNNOOOOOOOOOO"},
    {u"IT", u"LLXXYBBBBBEEEEENNNNNNNNNNNN"},
    {u"IL", u"LLXXBBBEEENNNNNNNNNNNNN"},
    {u"JO", u"LLXXBBBBEEEENNNNNNNNNNNNNNNNNN"},
    {u"QA", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNN"},
    {u"KZ", u"LLXXBBBNNNNNNNNNNNNN"},
    {u"XK", u"LLXXBBEENNNNNNNNNNYY"},
    {u"CR", u"LLXXRBBBNNNNNNNNNNNNNN"},
    {u"KW", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNNN"},
    {u"CY", u"LLXXBBBEEEEENNNNNNNNNNNNNNNN"},
    {u"LB", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNN"},
    {u"LI", u"LLXXBBBBBNNNNNNNNNNNN"},
    {u"LT", u"LLXXBBBBBNNNNNNNNNNN"},
    {u"LV", u"LLXXBBBBNNNNNNNNNNNNN"},
    {u"LU", u"LLXXBBBNNNNNNNNNNNNN"},
    {u"HU", u"LLXXBBBEEEEYNNNNNNNNNNNNNNNZ"},
    {u"MK", u"LLXXBBBNNNNNNNNNNYY"},
    {u"MT", u"LLXXBBBBEEEEENNNNNNNNNNNNNNNNNN"},
    {u"MU", u"LLXXBBBBBBEENNNNNNNNNNNNRRRCCC"},
    {u"MR", u"LL13BBBBBEEEEENNNNNNNNNNNYY"},
    {u"MD", u"LLXXBBNNNNNNNNNNNNNNNNNN"},
    {u"MC", u"LLXXBBBBBEEEEENNNNNNNNNNNYY"},
    {u"DE", u"LLXXBBBBBBBBNNNNNNNNNN"},
    {u"NL", u"LLXXBBBBNNNNNNNNNN"},
    {u"NO", u"LLXXBBBBNNNNNNY"},
    {u"PK", u"LLXXBBBBNNNNNNNNNNNNNNNN"},
    {u"PS", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNN"},
    {u"PL", u"LLXXBBBBBBBBNNNNNNNNNNNNNNNN"},
    {u"PT", u"LL50BBBBEEEENNNNNNNNNNNYY"},
    {u"AT", u"LLXXBBBBBNNNNNNNNNNN"},
    {u"RO", u"LLXXBBBBNNNNNNNNNNNNNNNN"},
    {u"GR", u"LLXXBBBEEEENNNNNNNNNNNNNNNN"},
    {u"SV", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNN"},
    {u"SM", u"LLXXYBBBBBEEEEENNNNNNNNNNNN"},
    {u"SA", u"LLXXBBNNNNNNNNNNNNNNNNNN"},
    {u"SC", u"LLXXBBBBEEEENNNNNNNNNNNNNNNNCCC"},
    {u"SK", u"LLXXBBBBFFFFFFNNNNNNNNNN"},
    {u"SI", u"LLXXBBEEENNNNNNNNYY"},
    {u"AE", u"LLXXBBBNNNNNNNNNNNNNNNN"},
    {u"RS", u"LLXXBBBNNNNNNNNNNNNNYY"},
    {u"LC", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNNNNN"},
    {u"ST", u"LLXXBBBBEEEENNNNNNNNNNNNN"},
    {u"ES", u"LLXXBBBBEEEEYYNNNNNNNNNN"},
    {u"SE", u"LLXXBBBNNNNNNNNNNNNNNNNY"},
    {u"CH", u"LLXXBBBBBNNNNNNNNNNNN"},
    {u"TN", u"LL59BBEEENNNNNNNNNNNNNYY"},
    {u"TR", u"LLXXBBBBBRNNNNNNNNNNNNNNNN"},
    {u"UA", u"LLXXBBBBBBNNNNNNNNNNNNNNNNNNN"},
    {u"GB", u"LLXXBBBBEEEEEENNNNNNNN"},
    {u"TL", u"LL38BBBNNNNNNNNNNNNNNYY"},
}};

// The layout letter of each part code 0..12; 0 where the part has no letter.
constexpr std::array<char16_t, 13> kPartLetters = {u'F', u'N', u'B', 0,    u'L', u'X', u'Y',
                                                   u'Z', u'O', u'E', u'C', u'R', 0};

const TIBANCountry& CountryAt(vcl::Integer AIndex) {
  if (AIndex < 0 || AIndex >= IBANCountryCount)
    throw vcl::EArgumentOutOfRangeException(vcl::Format(SIBANCountryIndexOutOfRange, {AIndex}));
  return kIBANCountries[static_cast<size_t>(AIndex)];
}

vcl::String WithoutSpaces(vcl::StringView AText) {
  vcl::String s;
  s.reserve(AText.size());
  for (char16_t c : AText)
    if (c != u' ') s.push_back(c);
  return s;
}

// Upper case of the ASCII letters only: a letter outside A-Z must not become one (the long s would
// turn into "S" under the locale's mapping and count as a letter of the IBAN alphabet).
vcl::String AsciiUpper(vcl::StringView AText) {
  vcl::String s(AText);
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

bool IsDigit(char16_t AC) { return AC >= u'0' && AC <= u'9'; }

// An account in the domestic form prefix-number/bank code, read once for any of its parts.
class TDomesticAccount {
 public:
  /// AS must outlive the object (a copy is kept only where a character goes).
  TDomesticAccount(const TDomesticAccount&) = delete;
  TDomesticAccount& operator=(const TDomesticAccount&) = delete;
  explicit TDomesticAccount(vcl::StringView AS) : FS(AS) {
    // Positions are 1-based, 0 = absent; found in one pass with whether the text is blank.
    bool blank = true;
    for (size_t i = 0; i < FS.size(); ++i) {
      const char16_t c = FS[i];
      if (c == u'/' && FSlash == 0)
        FSlash = static_cast<vcl::Integer>(i) + 1;
      else if (c == u'-' && FDash == 0)
        FDash = static_cast<vcl::Integer>(i) + 1;
      blank = blank && c <= u' ';
    }
    FBlank = blank;
    // A dash three characters before the slash ("123-456/0100") separates digits of the number,
    // not the prefix: it goes. The test needs a character four places before the slash; without
    // one, nothing is deleted and the positions stay as they are, so the slash is still found
    // where it is.
    if (FSlash - 4 >= 1 && FS[static_cast<size_t>(FSlash - 4 - 1)] == u'-') {
      FOwn.assign(FS);
      FOwn.erase(static_cast<size_t>(FSlash - 4 - 1), 1);
      FS = FOwn;
      if (FDash == FSlash - 4) FDash = 0;
      --FSlash;
      FBlank = qrl::QRLString::IsBlank(FS);
    }
  }

  /// The part APart (a TQvBankAccountPart code); empty for the parts of an IBAN only.
  vcl::String Part(vcl::Byte APart) const {
    vcl::String part;
    PartInto(APart, part);
    return part;
  }

  /// Part into AOut, reusing its room.
  void PartInto(vcl::Byte APart, vcl::String& AOut) const {
    if (APart == bapCountry || APart == bapCheckDigits || APart == bapNationalCheck ||
        (APart >= bapNationalO && APart <= bapFixedDigits) || FBlank) {
      AOut.clear();
      return;
    }
    const auto len = static_cast<vcl::Integer>(FS.size());
    const vcl::Integer slash = FSlash, dash = FDash;
    // Copy(s, from, count) with the class library's cutting rules.
    auto copy = [this, len](vcl::Integer AFrom, vcl::Integer ACount) -> vcl::StringView {
      if (AFrom < 1) AFrom = 1;
      if (ACount <= 0 || AFrom > len) return {};
      return FS.substr(static_cast<size_t>(AFrom - 1), static_cast<size_t>(ACount));
    };
    // PadL(APart, ADigits, '0') into AOut, written in place (AOut mostly has that size already,
    // from the same part of another account).
    auto padded = [&AOut](vcl::StringView APart, size_t ADigits) {
      if (AOut.size() != ADigits) AOut.resize(ADigits);
      const size_t zeros = APart.size() < ADigits ? ADigits - APart.size() : 0;
      std::fill_n(AOut.data(), zeros, u'0');
      std::copy_n(APart.data(), ADigits - zeros, AOut.data() + zeros);
    };
    switch (APart) {
      case bapPrefix: {
        vcl::StringView prefix;
        if (dash > 0)
          prefix = copy(1, dash - 1);
        else if (slash >= 12)
          prefix = copy(1, slash - 11);
        else if (slash == 0 && len > 10)
          prefix = copy(1, len - 10);
        return padded(prefix, 6);
      }
      case bapNumber: {
        vcl::StringView number;
        if (dash > 0)
          number = slash > 0 ? copy(dash + 1, slash - dash - 1) : copy(dash + 1, len);
        else if (slash > 0)
          number = copy(slash - 10, slash - std::max<vcl::Integer>(1, slash - 10));
        else
          number = copy(len - 9, 10);
        return padded(number, 10);
      }
      case bapBankCode: return padded(slash > 0 ? copy(slash + 1, 4) : vcl::StringView(), 4);
      case bapAccount: AOut.assign(slash > 0 ? copy(1, slash - 1) : FS); return;
      default: AOut.clear(); return;
    }
  }

 private:
  vcl::StringView FS;
  vcl::String FOwn;  // the text when a character of the account's went
  vcl::Integer FSlash = 0;
  vcl::Integer FDash = 0;
  bool FBlank = false;
};

/// IsIBAN of AS, a text without spaces.
bool IsIBANWithoutSpaces(vcl::StringView AS) {
  if (AS.size() < 5 || AS.size() > 35 || IBANCountryIndex(AS) == 0 || qrl::QRLString::IsBlank(AS))
    return false;
  const vcl::String check = AsciiUpper(AS.substr(2, 2));
  const vcl::String rest = AsciiUpper(AS.substr(4));
  return IBANCheckDigits(rest + AsciiUpper(AS.substr(0, 2)) + u"00") == check;
}

}  // namespace

vcl::String IBANCountryCode(vcl::Integer AIndex) { return CountryAt(AIndex).Code; }

vcl::String IBANCountryLayout(vcl::Integer AIndex) { return CountryAt(AIndex).Layout; }

vcl::Integer IBANCountryIndex(vcl::StringView AText) {
  if (AText.size() < 2) return 0;
  const vcl::StringView code = AText.substr(0, 2);
  // A country code is two letters: a domestic account (digits) is no IBAN without a search.
  const auto letter = [](char16_t AC) { return (AC >= u'A' && AC <= u'Z') || (AC >= u'a' && AC <= u'z'); };
  if (!letter(code[0]) || !letter(code[1])) return 0;
  for (vcl::Integer i = 1; i < IBANCountryCount; ++i)
    if (code == kIBANCountries[static_cast<size_t>(i)].Code) return i;
  return 0;
}

vcl::String IBANToDigits(vcl::StringView AText) {
  vcl::String digits;
  digits.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    if (IsDigit(c)) {
      digits.push_back(c);
    } else if (c >= u'A' && c <= u'Z') {
      const int value = c - u'A' + 10;
      digits.push_back(static_cast<char16_t>(u'0' + value / 10));
      digits.push_back(static_cast<char16_t>(u'0' + value % 10));
    } else {
      digits.append(u"00");
    }
  }
  return digits;
}

vcl::Integer Modulo97(vcl::StringView ADigits) {
  // Chunks of six digits: the previous remainder (below 97) followed by six digits stays far below
  // the range of 32 bits.
  vcl::Integer remainder = 0;
  for (size_t start = 0; start < ADigits.size(); start += 6) {
    const vcl::StringView chunk = ADigits.substr(start, 6);
    vcl::Integer value = remainder;
    for (char16_t c : chunk) {
      if (!IsDigit(c))
        throw vcl::EConvertError(vcl::Format(u"'%s' is not a valid integer value", {vcl::String(ADigits)}));
      value = value * 10 + (c - u'0');
    }
    remainder = value % 97;
  }
  return remainder;
}

vcl::String IBANCheckDigits(vcl::StringView AText) {
  const vcl::Integer check = 98 - Modulo97(IBANToDigits(AText));
  return vcl::String{static_cast<char16_t>(u'0' + check / 10), static_cast<char16_t>(u'0' + check % 10)};
}

bool IsIBAN(vcl::StringView AText) { return IsIBANWithoutSpaces(WithoutSpaces(AText)); }

vcl::String GetIBANPart(vcl::StringView AIBAN, vcl::Byte APart) {
  const vcl::Integer index = IBANCountryIndex(AIBAN);
  if (index == 0 || APart >= kPartLetters.size()) return vcl::String();
  const vcl::StringView layout = kIBANCountries[static_cast<size_t>(index)].Layout;
  const char16_t letter = kPartLetters[APart];
  if (APart != bapFixedDigits && letter == 0) return vcl::String();
  size_t start = 0;
  if (letter != 0) {
    start = layout.find(letter);
    if (start == vcl::StringView::npos) return vcl::String();
  }
  vcl::String result;
  bool inRun = false;
  for (size_t i = start; i < AIBAN.size(); ++i) {
    const bool matches =
        i < layout.size() && (APart == bapFixedDigits ? IsDigit(layout[i]) : layout[i] == letter);
    if (matches) {
      result.push_back(AIBAN[i]);
      inRun = true;
    } else if (inRun) {
      break;
    }
  }
  return result;
}

namespace {

/// GetBankAccountPart of an IBAN AS without spaces.
vcl::String IBANAccountPart(vcl::StringView AS, vcl::Byte APart) {
  if (APart == bapAccount) {
    const vcl::String prefix = GetIBANPart(AS, bapPrefix);
    const vcl::String number = GetIBANPart(AS, bapNumber);
    const bool onlyZeros = prefix.find_first_not_of(u'0') == vcl::String::npos;
    return onlyZeros ? number : prefix + number;
  }
  return GetIBANPart(AS, APart);
}

}  // namespace

vcl::String GetBankAccountPart(vcl::StringView AAccount, vcl::Byte APart) {
  const vcl::String s = WithoutSpaces(AAccount);
  if (IsIBANWithoutSpaces(s)) return IBANAccountPart(s, APart);
  return TDomesticAccount(s).Part(APart);
}

void GetBankAccountParts(vcl::StringView AAccount, vcl::String& APrefix, vcl::String& ANumber,
                         vcl::String& ABankCode) {
  // An account without blanks is read where it stands.
  vcl::String spaceless;
  vcl::StringView s = AAccount;
  if (s.find(u' ') != vcl::StringView::npos) s = spaceless = WithoutSpaces(AAccount);
  if (IsIBANWithoutSpaces(s)) {
    APrefix = IBANAccountPart(s, bapPrefix);
    ANumber = IBANAccountPart(s, bapNumber);
    ABankCode = IBANAccountPart(s, bapBankCode);
    return;
  }
  const TDomesticAccount account(s);
  account.PartInto(bapPrefix, APrefix);
  account.PartInto(bapNumber, ANumber);
  account.PartInto(bapBankCode, ABankCode);
}

namespace {

/// The digits of the group of digits at AAt (spaces passed over), AAt moved past it.
size_t DigitGroup(const char16_t*& AAt, const char16_t* AEnd) noexcept {
  size_t count = 0;
  for (; AAt < AEnd; ++AAt) {
    if (static_cast<unsigned>(*AAt - u'0') <= 9u)
      ++count;
    else if (*AAt != u' ')
      break;
  }
  return count;
}

/// AText is AFewest to AMost digits.
bool AllDigits(vcl::StringView AText, size_t AFewest, size_t AMost) noexcept {
  const char16_t* at = AText.data();
  const size_t count = DigitGroup(at, at + AText.size());
  return count == AText.size() && count >= AFewest && count <= AMost;
}

}  // namespace

bool IsDomesticAccount(vcl::StringView AAccount) {
  // The domestic form in one pass, spaces passed over: the digits of each group counted.
  const char16_t* at = AAccount.data();
  const char16_t* const end = at + AAccount.size();
  const size_t first = DigitGroup(at, end);
  bool fits;
  if (at < end && *at == u'-') {
    ++at;
    const size_t number = DigitGroup(at, end);
    fits = first >= 1 && first <= 6 && number >= 1 && number <= 10;
  } else {
    fits = first >= 1 && first <= 16;
  }
  if (fits && at < end && *at == u'/') {
    ++at;
    return DigitGroup(at, end) == 4 && at == end;
  }
  // An IBAN starts with letters, so it is never of the domestic form. Only the Czech and Slovak
  // layouts hold such an account: the IBAN of another country whose layout happens to give a bank
  // code of four digits and a short number (Spain, Denmark, Norway, Iceland) names an account abroad,
  // which a domestic line would send to a bank at home of that code.
  const vcl::String s = WithoutSpaces(AAccount);
  const vcl::StringView country = vcl::StringView(s).substr(0, 2);
  if (country != u"CZ" && country != u"SK") return false;
  return IsIBANWithoutSpaces(s) && AllDigits(GetIBANPart(s, bapPrefix), 0, 6) &&
         AllDigits(GetIBANPart(s, bapNumber), 1, 10) && AllDigits(GetIBANPart(s, bapBankCode), 4, 4);
}

}  // namespace hbd
