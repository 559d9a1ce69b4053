// Float and currency text conversions: one decimal engine for output, one scanner for input.
#include "base/FloatFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "base/Currency.h"
#include "base/Exceptions.h"

namespace vcl {

namespace {

// ---------------------------------------------------------------------------------------------
// Decimal form of a value: the significant digits Digits[0..Count) without trailing zeros, the
// value being 0.Digits x 10^Exponent. Zero has no digits, exponent 0 and is never negative.

struct TDecimal {
  int Exponent = 0;
  bool Negative = false;
  int Count = 0;
  std::array<char, 24> Digits{};
};

// Restores the normal form after digits were cut: 1200 is kept as "12" with exponent 4. When no
// digit is left, the sign and the exponent are cleared too, so a value rounded away never prints
// as "-0".
void TrimZeros(TDecimal& AD) {
  while (AD.Count > 0 && AD.Digits[AD.Count - 1] == '0') --AD.Count;
  if (AD.Count == 0) {
    AD.Exponent = 0;
    AD.Negative = false;
  }
}

/// The correctly rounded MaxFloatPrecision significant digits of a finite double.
TDecimal DecimalOf(double AValue) {
  TDecimal d;
  d.Negative = std::signbit(AValue);
  const double a = std::fabs(AValue);
  if (a == 0) {
    d.Negative = false;
    return d;
  }
  char buf[64];
  // Scientific output has one digit before the point, so a precision of MaxFloatPrecision - 1
  // gives MaxFloatPrecision digits in all, in a fixed shape that the lines below can walk: digit,
  // point, digits, 'e', sign, exponent.
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                               MaxFloatPrecision - 1);
  const char* p = buf;
  d.Digits[d.Count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') d.Digits[d.Count++] = *p++;
  }
  ++p;  // 'e'
  // std::from_chars takes a minus sign but not a plus sign, so the plus is skipped by hand.
  if (*p == '+') ++p;
  int e = 0;
  std::from_chars(p, r.ptr, e);
  // The point moves from behind the first digit to before it: 1234.5 prints as 1.2345e+03 and
  // becomes digits "12345" with exponent 4.
  d.Exponent = e + 1;
  TrimZeros(d);
  return d;
}

/// The exact digits of a Currency.
TDecimal DecimalOf(const Currency& AValue) {
  TDecimal d;
  const Int64 v = AValue.Scaled();
  d.Negative = v < 0;
  // The magnitude is formed in unsigned arithmetic because the lowest Int64 has no positive
  // counterpart.
  const UInt64 m = v < 0 ? UInt64(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
  if (m == 0) {
    d.Negative = false;
    return d;
  }
  const auto r = std::to_chars(d.Digits.data(), d.Digits.data() + d.Digits.size(), m);
  d.Count = static_cast<int>(r.ptr - d.Digits.data());
  // The scaled integer carries four decimals. 12.34 is held as 123400, which has six digits, so
  // the exponent is 2 and the trimmed digits are "1234".
  d.Exponent = d.Count - 4;
  TrimZeros(d);
  return d;
}

/// Keeps the first `keep` digits, rounding half away from zero on the digits.
void RoundDigits(TDecimal& AD, int AKeep) {
  if (AD.Count == 0 || AKeep >= AD.Count) return;
  // A negative count means the first digit lies more than one place behind the last kept one, so
  // the value rounds to zero whatever that digit is.
  if (AKeep < 0) {
    AD.Count = 0;
    TrimZeros(AD);
    return;
  }
  // The first dropped digit alone decides. With AKeep 0 the value can still become one unit: 0.6
  // without decimals gives digit "1" and exponent 1, which is 1.
  const bool up = AD.Digits[AKeep] >= '5';
  AD.Count = AKeep;
  if (up) {
    int i = AKeep - 1;
    while (i >= 0 && AD.Digits[i] == '9') --i;
    // Every kept digit was a 9, so the carry makes a new leading digit: "996" cut to two digits
    // becomes "1" with the exponent one higher.
    if (i < 0) {
      AD.Digits[0] = '1';
      AD.Count = 1;
      ++AD.Exponent;
    } else {
      ++AD.Digits[i];
      // The nines behind the raised digit have turned into zeros, and trailing zeros are not
      // stored, so the count ends here.
      AD.Count = i + 1;
    }
  }
  TrimZeros(AD);
}

/// Rounds to at most `precision` significant digits and `decimals` decimal places.
void RoundDecimal(TDecimal& AD, int APrecision, int ADecimals) {
  if (AD.Count == 0) return;
  // Exponent is the number of digits before the point, so adding the decimals gives the digits to
  // keep: 12.345 with two decimals keeps 2 + 2 = 4 and becomes 12.35. Callers pass 9999 decimals
  // to let the precision alone decide.
  const long long byDecimals = static_cast<long long>(AD.Exponent) + ADecimals;
  RoundDigits(AD, static_cast<int>(std::min<long long>(APrecision, byDecimals)));
}

// AE must be a magnitude, since the padding counts characters and the callers have already written
// the sign. 3 with a minimum of two digits gives "03"; longer exponents are not cut.
void AppendExponent(String& AS, int AE, int AMinDigits) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, AE);
  for (int n = static_cast<int>(r.ptr - buf); n < AMinDigits; ++n) AS += u'0';
  for (const char* p = buf; p != r.ptr; ++p) AS += static_cast<Char>(*p);
}

// Writes the text of NaN and the infinities, which DecimalOf can't take apart. For a finite value
// it answers false and leaves AOut alone.
bool Special(double AV, String& AOut) {
  if (std::isnan(AV)) {
    AOut = u"NAN";
    return true;
  }
  if (std::isinf(AV)) {
    AOut = AV < 0 ? u"-INF" : u"INF";
    return true;
  }
  return false;
}

/// The general layout of an already rounded decimal.
String GeneralText(const TDecimal& AD, int APrecision, int AExpDigits, bool AAllowScientific,
                   const TFormatSettings& AFs) {
  if (AD.Count == 0) return u"0";
  String s;
  if (AD.Negative) s += u'-';
  // 0.00001234 has exponent -4 and is still written out; 0.000001234 has -5 and becomes 1.234E-6.
  // At the upper end, a precision of 15 writes 1E14 in full (exponent 15) and 1E15 in scientific
  // form.
  if (AAllowScientific && (AD.Exponent > APrecision || AD.Exponent < -4)) {
    s += static_cast<Char>(AD.Digits[0]);
    if (AD.Count > 1) {
      s += AFs.DecimalSeparator;
      for (int i = 1; i < AD.Count; ++i) s += static_cast<Char>(AD.Digits[i]);
    }
    s += u'E';
    int e = AD.Exponent - 1;
    if (e < 0) {
      s += u'-';
      e = -e;
    }
    AppendExponent(s, e, AExpDigits);
    return s;
  }
  if (AD.Exponent <= 0) {
    s += u'0';
    s += AFs.DecimalSeparator;
    // A negative exponent counts the zeros between the point and the first digit: digits "5" with
    // exponent -1 give 0.05.
    s.append(static_cast<size_t>(-AD.Exponent), u'0');
    for (int i = 0; i < AD.Count; ++i) s += static_cast<Char>(AD.Digits[i]);
    return s;
  }
  // Places past the stored digits are the trimmed trailing zeros and have to be written again
  // before the point.
  for (int i = 0; i < AD.Exponent; ++i) s += static_cast<Char>(i < AD.Count ? AD.Digits[i] : '0');
  if (AD.Count > AD.Exponent) {
    s += AFs.DecimalSeparator;
    for (int i = AD.Exponent; i < AD.Count; ++i) s += static_cast<Char>(AD.Digits[i]);
  }
  return s;
}

// Takes its own copy to round. Unlike the general layout it pads the mantissa to APrecision digits
// and always signs the exponent: 1234.5 with precision 4 and two exponent digits gives 1.235E+03.
String ExponentText(TDecimal AD, int APrecision, int AExpDigits, const TFormatSettings& AFs) {
  RoundDecimal(AD, APrecision, 9999);
  String s;
  if (AD.Negative) s += u'-';
  s += static_cast<Char>(AD.Count > 0 ? AD.Digits[0] : '0');
  if (APrecision > 1) {
    s += AFs.DecimalSeparator;
    for (int i = 1; i < APrecision; ++i) s += static_cast<Char>(i < AD.Count ? AD.Digits[i] : '0');
  }
  s += u'E';
  // Zero has no leading digit to shift, so its exponent is written as 0 rather than -1.
  int e = AD.Count > 0 ? AD.Exponent - 1 : 0;
  s += e < 0 ? u'-' : u'+';
  AppendExponent(s, e < 0 ? -e : e, AExpDigits);
  return s;
}

// ABody comes without a sign; for negative amounts the chosen pattern supplies the minus or the
// parentheses. Format numbers without a case of their own fall to the default, which for negatives
// is also pattern 0.
String CurrencyLayout(const String& ABody, bool ANegative, const TFormatSettings& AFs) {
  const String& c = AFs.CurrencyString;
  if (!ANegative) {
    switch (AFs.CurrencyFormat) {
      case 0: return c + ABody;
      case 1: return ABody + c;
      case 2: return c + u' ' + ABody;
      default: return ABody + u' ' + c;
    }
  }
  switch (AFs.NegCurrFormat) {
    case 1: return u'-' + c + ABody;
    case 2: return c + u'-' + ABody;
    case 3: return c + ABody + u'-';
    case 4: return u'(' + ABody + c + u')';
    case 5: return u'-' + ABody + c;
    case 6: return ABody + u'-' + c;
    case 7: return ABody + c + u'-';
    case 8: return u'-' + ABody + u' ' + c;
    case 9: return u'-' + c + u' ' + ABody;
    case 10: return ABody + u' ' + c + u'-';
    case 11: return c + u' ' + ABody + u'-';
    case 12: return c + u" -" + ABody;
    case 13: return ABody + u"- " + c;
    case 14: return u"(" + c + u' ' + ABody + u')';
    case 15: return u'(' + ABody + u' ' + c + u')';
    default: return u'(' + c + ABody + u')';
  }
}

/// ffFixed, ffNumber and ffCurrency of a rounded decimal.
String FixedText(const TDecimal& AD, TFloatFormat AFormat, int ADigits, const TFormatSettings& AFs) {
  String body;
  const bool groups = AFormat != ffFixed;
  if (AD.Exponent <= 0 || AD.Count == 0) {
    body += u'0';
  } else {
    for (int i = 0; i < AD.Exponent; ++i) {
      // A separator goes in where the number of integer digits still to write is a multiple of
      // three. For 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567.
      if (groups && i > 0 && (AD.Exponent - i) % 3 == 0) body += AFs.ThousandSeparator;
      body += static_cast<Char>(i < AD.Count ? AD.Digits[i] : '0');
    }
  }
  if (ADigits > 0) {
    body += AFs.DecimalSeparator;
    const int first = AD.Count == 0 ? 0 : AD.Exponent;
    for (int k = 0; k < ADigits; ++k) {
      // The index is negative for zeros right behind the point. 0.05 has digits "5" and exponent
      // -1, so two decimals read index -1 as '0' and index 0 as '5'.
      const int idx = first + k;
      body += static_cast<Char>(AD.Count > 0 && idx >= 0 && idx < AD.Count ? AD.Digits[idx] : '0');
    }
  }
  const bool negative = AD.Negative && AD.Count > 0;
  if (AFormat == ffCurrency) return CurrencyLayout(body, negative, AFs);
  return negative ? u'-' + body : body;
}

/// The shared text engine. `exact` marks a Currency source: every digit counts and the general
/// layout never goes scientific.
String DecimalToText(const TDecimal& AValue, bool AExact, TFloatFormat AFormat, int APrecision, int ADigits,
                     const TFormatSettings& AFs) {
  const bool fixed = AFormat != ffGeneral && AFormat != ffExponent;
  // A Currency ignores the caller's precision, as 19 digits hold any scaled Int64. For other
  // values the limits depend on whether the layout is a fixed one.
  APrecision = AExact ? 19 : std::clamp(APrecision, 2, fixed ? MaxFixedPrecision : MaxFloatPrecision);
  switch (AFormat) {
    case ffGeneral: {
      TDecimal d = AValue;
      RoundDecimal(d, APrecision, 9999);
      // In the general and exponent formats ADigits is the minimum number of exponent digits,
      // while in the fixed formats it is the number of decimals.
      return GeneralText(d, APrecision, std::clamp(ADigits, 0, 4), !AExact, AFs);
    }
    case ffExponent:
      return ExponentText(AValue, AExact ? MaxFloatPrecision : APrecision,
                          std::clamp(ADigits, 0, 4), AFs);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
    default: {
      ADigits = std::clamp(ADigits, 0, 18);
      TDecimal d = AValue;
      RoundDecimal(d, APrecision, ADigits);
      // The value has more integer digits than the precision vouches for, so the fixed layout
      // would fill up with zeros that look exact. The general layout is used instead, which turns
      // scientific here.
      if (!AExact && d.Exponent > APrecision) {
        TDecimal g = AValue;
        RoundDecimal(g, APrecision, 9999);
        return GeneralText(g, APrecision, 0, true, AFs);
      }
      return FixedText(d, AFormat, ADigits, AFs);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures of FormatFloat.

struct TFloatPicture {
  int IntPlaces = 0;     // digit placeholders before the decimal point
  int FirstZero = -1;    // index of the first "0" among them
  int FracPlaces = 0;    // digit placeholders after the decimal point
  int FracZeros = 0;     // decimals always written (up to the last "0")
  bool Thousands = false;
  bool Scientific = false;
  int ExpDigits = 0;
};

bool IsQuote(Char AC) { return AC == u'\'' || AC == u'"'; }

/// Length of the quoted literal starting at s[i] (to the closing quote or the end).
size_t QuotedLength(StringView AS, size_t AI) {
  const size_t close = AS.find(AS[AI], AI + 1);
  return close == StringView::npos ? AS.size() - AI : close - AI + 1;
}

// The letter counts only with a sign right behind it; any other "E" in a picture is literal text.
bool IsExponentMark(StringView AS, size_t AI) {
  return (AS[AI] == u'E' || AS[AI] == u'e') && AI + 1 < AS.size() && (AS[AI + 1] == u'+' || AS[AI + 1] == u'-');
}

TFloatPicture ParsePicture(StringView AS) {
  TFloatPicture p;
  bool point = false;
  for (size_t i = 0; i < AS.size(); ++i) {
    const Char c = AS[i];
    if (IsQuote(c)) {
      // Stops on the closing quote, and the loop's own step moves past it. Placeholders inside
      // quotes are therefore not counted.
      i += QuotedLength(AS, i) - 1;
    } else if (c == u'0' || c == u'#') {
      if (point) {
        ++p.FracPlaces;
        // Every place up to the last "0" is compulsory, even one marked "#": "0.#0" always writes
        // two decimals.
        if (c == u'0') p.FracZeros = p.FracPlaces;
      } else {
        if (c == u'0' && p.FirstZero < 0) p.FirstZero = p.IntPlaces;
        ++p.IntPlaces;
      }
    } else if (c == u'.') {
      point = true;
    } else if (c == u',') {
      p.Thousands = true;
    } else if (IsExponentMark(AS, i)) {
      p.Scientific = true;
      i += 2;
      while (i < AS.size() && AS[i] == u'0') {
        ++p.ExpDigits;
        ++i;
      }
      break;  // what follows the exponent is literal text
    }
  }
  return p;
}

// Semicolons within quotes do not split. At least one section is returned, even for an empty
// format, and text after a third semicolon is ignored. The sections are views into AFormat and
// live only as long as its text.
std::array<StringView, 3> SplitSections(StringView AFormat, int& ACount) {
  std::array<StringView, 3> sections;
  ACount = 0;
  size_t start = 0;
  // Runs one step past the end so that the last section is closed by the same branch as the
  // others.
  for (size_t i = 0; i <= AFormat.size(); ++i) {
    if (i < AFormat.size() && IsQuote(AFormat[i])) {
      i += QuotedLength(AFormat, i) - 1;
      continue;
    }
    if (i == AFormat.size() || AFormat[i] == u';') {
      sections[ACount++] = AFormat.substr(start, i - start);
      start = i + 1;
      if (ACount == 3) break;
    }
  }
  return sections;
}

/// The digits a picture writes for a value: the integer digits, the fraction digits and, in the
/// scientific form, the exponent.
struct TPictureDigits {
  std::string Int;
  std::string Frac;
  int Exponent = 0;
  bool Zero = true;
  bool Negative = false;
};

TPictureDigits PictureDigits(double AValue, const TFloatPicture& AP) {
  TPictureDigits r;
  TDecimal d = DecimalOf(AValue);
  // The places from the first "0" up to the point are compulsory: "#,##0" has four places with the
  // zero at index 3, so at least one integer digit is written.
  const int minInt = AP.FirstZero >= 0 ? AP.IntPlaces - AP.FirstZero : 0;
  if (AP.Scientific) {
    const int precision = std::clamp(AP.IntPlaces + AP.FracPlaces, 1, MaxFloatPrecision);
    RoundDecimal(d, precision, 9999);
    if (d.Count > 0) {
      // All integer places are filled with significant digits and the exponent makes up for it.
      // 1234.5 in "0.00E+00" rounds to "123", giving "1", "23" and exponent 4 - 1 = 3, so
      // 1.23E+03.
      r.Exponent = d.Exponent - AP.IntPlaces;
      for (int i = 0; i < AP.IntPlaces; ++i) r.Int += i < d.Count ? d.Digits[i] : '0';
      for (int i = AP.IntPlaces; i < d.Count; ++i) r.Frac += d.Digits[i];
    } else {
      r.Int.assign(static_cast<size_t>(minInt), '0');
    }
  } else {
    RoundDecimal(d, MaxFloatPrecision, AP.FracPlaces);
    for (int i = 0; i < d.Exponent; ++i) r.Int += i < d.Count ? d.Digits[i] : '0';
    for (int i = std::max(d.Exponent, 0); i < d.Count; ++i) r.Frac += d.Digits[i];
    // Puts back the zeros between the point and the first digit: 0.05 has digits "5" and exponent
    // -1, so the fraction becomes "05".
    if (d.Exponent < 0 && d.Count > 0) r.Frac.insert(0, static_cast<size_t>(-d.Exponent), '0');
    if (static_cast<int>(r.Int.size()) < minInt) r.Int.insert(0, minInt - r.Int.size(), '0');
  }
  // Pads up to the compulsory decimals; the next step drops optional zeros beyond them.
  if (static_cast<int>(r.Frac.size()) < AP.FracZeros) r.Frac.append(AP.FracZeros - r.Frac.size(), '0');
  while (static_cast<int>(r.Frac.size()) > AP.FracZeros && r.Frac.back() == '0') r.Frac.pop_back();
  // Zero and Negative are judged after rounding, so -0.001 in "0.00" counts as an unsigned zero.
  r.Zero = d.Count == 0;
  r.Negative = d.Negative && d.Count > 0;
  return r;
}

String RenderPicture(StringView AS, const TFloatPicture& AP, const TPictureDigits& AV, bool ASign,
                     const TFormatSettings& AFs) {
  String out;
  if (ASign) out += u'-';
  const std::string& I = AV.Int;
  // How many more integer digits there are than places for them; negative when places stay unused.
  const int extra = static_cast<int>(I.size()) - AP.IntPlaces;
  auto putInt = [&](int AK) {
    out += static_cast<Char>(I[AK]);
    // Grouping goes by the digits still to come, so it is right wherever the comma stands in the
    // picture.
    const int after = static_cast<int>(I.size()) - 1 - AK;
    if (AP.Thousands && !AP.Scientific && after > 0 && after % 3 == 0) out += AFs.ThousandSeparator;
  };
  int intIdx = 0;
  size_t fracIdx = 0;
  bool point = false;
  bool intWritten = AP.IntPlaces > 0;
  for (size_t i = 0; i < AS.size(); ++i) {
    const Char c = AS[i];
    if (IsQuote(c)) {
      const size_t len = QuotedLength(AS, i);
      // An unclosed quote runs to the end of the section and has only its opening mark to remove.
      const size_t inner = len >= 2 && i + len <= AS.size() && AS[i + len - 1] == c ? len - 2 : len - 1;
      out.append(AS.substr(i + 1, inner));
      i += len - 1;
    } else if ((c == u'0' || c == u'#') && !point) {
      // The first place also takes the surplus digits, so nothing is cut off: 1234 in "0" writes
      // 1, 2 and 3 here and then 4 in the place itself. For 5 in "##0" extra is -2, and the first
      // two places write nothing.
      if (intIdx == 0)
        for (int k = 0; k < extra; ++k) putInt(k);
      const int k = intIdx + extra;
      if (k >= 0) putInt(k);
      ++intIdx;
    } else if ((c == u'0' || c == u'#') && point) {
      if (!intWritten) {
        for (size_t k = 0; k < I.size(); ++k) putInt(static_cast<int>(k));
        intWritten = true;
      }
      if (fracIdx < AV.Frac.size()) out += static_cast<Char>(AV.Frac[fracIdx]);
      ++fracIdx;
    } else if (c == u'.' && !point) {
      point = true;
      // A picture such as ".00" has no integer places, so the integer part is written just before
      // the point: 12.5 gives 12.50.
      if (!intWritten) {
        for (size_t k = 0; k < I.size(); ++k) putInt(static_cast<int>(k));
        intWritten = true;
      }
      // With no decimals to write, the point goes too: 5 in "0.##" gives 5.
      if (!AV.Frac.empty()) out += AFs.DecimalSeparator;
    } else if (c == u',') {
      // grouping only
    } else if (AP.Scientific && IsExponentMark(AS, i)) {
      out += c;
      // A negative exponent always shows its sign, a positive one only when the picture says "E+".
      if (AV.Exponent < 0)
        out += u'-';
      else if (AS[i + 1] == u'+')
        out += u'+';
      i += 2;
      while (i < AS.size() && AS[i] == u'0') ++i;
      AppendExponent(out, AV.Exponent < 0 ? -AV.Exponent : AV.Exponent, AP.ExpDigits);
      out.append(AS.substr(i));
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Number texts.

struct TScanned {
  bool Negative = false;
  bool Infinite = false;
  bool NaN = false;
  std::string Digits;      // significant digits, no leading zeros
  long long Exponent = 0;  // value = Digits x 10^Exponent
};

// Compares without regard to ASCII case. Only AS is raised to upper case, so AWord must already be
// in capitals.
bool SameAsciiText(StringView AS, const char* AWord) {
  size_t i = 0;
  for (; AWord[i]; ++i) {
    if (i >= AS.size()) return false;
    Char c = AS[i];
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    if (c != static_cast<Char>(AWord[i])) return false;
  }
  return i == AS.size();
}

// Accepts spaces around the number, a sign, digits with an optional separator, and an exponent;
// thousand separators are refused. AR must be freshly constructed, because the digits and
// exponents are added to what it holds.
bool Scan(StringView AS, Char ADecimalSeparator, TScanned& AR) {
  size_t b = 0, e = AS.size();
  while (b < e && AS[b] == u' ') ++b;
  while (e > b && AS[e - 1] == u' ') --e;
  AS = AS.substr(b, e - b);
  size_t i = 0;
  if (i < AS.size() && (AS[i] == u'+' || AS[i] == u'-')) AR.Negative = AS[i++] == u'-';
  if (SameAsciiText(AS.substr(i), "INF")) return AR.Infinite = true;
  // INF may carry a sign, NAN may not.
  if (i == 0 && SameAsciiText(AS, "NAN")) return AR.NaN = true;
  int digitCount = 0;
  long long dropped = 0;  // integer digits beyond the kept precision
  auto take = [&](Char AC, bool AFraction) {
    // Counts leading zeros as well, though they are not stored, so "0" is accepted while "-" or a
    // lone separator is not.
    ++digitCount;
    if (AR.Digits.empty() && AC == u'0') {
      if (AFraction) --AR.Exponent;
      return;
    }
    // Limits the stored text for very long inputs. Integer digits beyond it still raise the
    // exponent through `dropped`; fraction digits beyond it are ignored.
    if (AR.Digits.size() < 800) {
      AR.Digits += static_cast<char>(AC);
      if (AFraction) --AR.Exponent;
    } else if (!AFraction) {
      ++dropped;
    }
  };
  while (i < AS.size() && AS[i] >= u'0' && AS[i] <= u'9') take(AS[i++], false);
  if (i < AS.size() && AS[i] == ADecimalSeparator) {
    ++i;
    while (i < AS.size() && AS[i] >= u'0' && AS[i] <= u'9') take(AS[i++], true);
  }
  if (digitCount == 0) return false;
  AR.Exponent += dropped;
  if (i < AS.size() && (AS[i] == u'E' || AS[i] == u'e')) {
    ++i;
    bool negExp = false;
    if (i < AS.size() && (AS[i] == u'+' || AS[i] == u'-')) negExp = AS[i++] == u'-';
    if (i >= AS.size() || AS[i] < u'0' || AS[i] > u'9') return false;
    long long x = 0;
    while (i < AS.size() && AS[i] >= u'0' && AS[i] <= u'9') {
      // Stops growing at nine digits, which prevents overflow and is still far outside the range
      // of either target type.
      if (x < 100000000) x = x * 10 + (AS[i] - u'0');
      ++i;
    }
    AR.Exponent += negExp ? -x : x;
  }
  if (i != AS.size()) return false;
  while (!AR.Digits.empty() && AR.Digits.back() == '0') {
    AR.Digits.pop_back();
    ++AR.Exponent;
  }
  return true;
}

bool ToDouble(const TScanned& AT, double& AValue) {
  if (AT.NaN) {
    AValue = std::nan("");
    return true;
  }
  if (AT.Infinite) {
    AValue = AT.Negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  double v = 0;
  if (!AT.Digits.empty()) {
    // The value is 0.Digits x 10^magnitude, so the magnitude alone settles the extreme cases
    // before any text is built.
    const long long magnitude = static_cast<long long>(AT.Digits.size()) + AT.Exponent;
    if (magnitude > 310) return false;
    if (magnitude < -330) {
      v = 0;
    } else {
      std::string text = AT.Digits + 'e' + std::to_string(AT.Exponent);
      const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow with the same code. The magnitude tells them
        // apart: too large is a failure, too small becomes zero.
        if (magnitude > 0) return false;
        v = 0;
      } else if (r.ec != std::errc()) {
        return false;
      }
      if (std::isinf(v)) return false;
    }
  }
  AValue = AT.Negative ? -v : v;
  return true;
}

bool ToCurrency(const TScanned& AT, Currency& AValue) {
  if (AT.NaN || AT.Infinite) return false;
  if (AT.Digits.empty()) {
    AValue = Currency();
    return true;
  }
  const long long shift = AT.Exponent + 4;  // scaled = Digits x 10^shift
  // The number of digits in front of the rounding point after scaling. More than 19 can't fit an
  // Int64; zero or less leaves m at 0, where only a count of exactly zero can still round up to
  // one unit.
  const long long intLen = static_cast<long long>(AT.Digits.size()) + shift;
  if (intLen > 19) return false;
  unsigned __int128 m = 0;
  for (long long k = 0; k < intLen; ++k)
    m = m * 10 + (k < static_cast<long long>(AT.Digits.size()) ? AT.Digits[k] - '0' : 0);
  if (intLen >= 0 && intLen < static_cast<long long>(AT.Digits.size())) {
    const char first = AT.Digits[intLen];
    bool up = first > '5';
    // An exact half goes to the even neighbour, unlike RoundDigits: 1.00005 becomes 1.0000 and
    // 1.00015 becomes 1.0002. Any further nonzero digit makes it more than half.
    if (first == '5') {
      const bool more = AT.Digits.find_first_not_of('0', intLen + 1) != std::string::npos;
      up = more || (m & 1) != 0;
    }
    if (up) ++m;
  }
  // The negative range reaches one unit further than the positive one, and the sign is then
  // applied in unsigned arithmetic so that this lowest value does not overflow.
  const unsigned __int128 limit = AT.Negative ? (unsigned __int128)INT64_MAX + 1 : INT64_MAX;
  if (m > limit) return false;
  const Int64 scaled = AT.Negative ? static_cast<Int64>(0 - static_cast<UInt64>(m)) : static_cast<Int64>(m);
  AValue = Currency::FromScaled(scaled);
  return true;
}

StringView NullTerminated(const Char* ABuffer) {
  return ABuffer ? StringView(ABuffer) : StringView();
}

[[noreturn]] void InvalidFloat(StringView AS) {
  throw EConvertError(u"'" + String(AS) + u"' is not a valid floating point value");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

String FloatToStr(Extended Value) { return FloatToStr(Value, FormatSettings()); }

String FloatToStr(Extended Value, const TFormatSettings& AFormatSettings) {
  // Fifteen significant digits hide binary noise, so 0.1 reads "0.1"; the text may not give back
  // the very same double.
  return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& AFormatSettings) {
  String special;
  // NaN and the infinities keep their plain text in every format, ffCurrency included.
  if (Special(Value, special)) return special;
  return DecimalToText(DecimalOf(Value), false, Format, Precision, Digits, AFormatSettings);
}

String FloatToText(const Currency& Value, TFloatFormat Format, Integer Digits,
                   const TFormatSettings& AFormatSettings) {
  return DecimalToText(DecimalOf(Value), true, Format, 19, Digits, AFormatSettings);
}

String FormatFloat(StringView Format, Extended Value) {
  return FormatFloat(Format, Value, FormatSettings());
}

String FormatFloat(StringView Format, Extended Value, const TFormatSettings& AFormatSettings) {
  String special;
  if (Format.empty() || Special(Value, special)) return FloatToStr(Value, AFormatSettings);
  int count = 0;
  const auto sections = SplitSections(Format, count);
  // An empty section counts as not given, so its values fall back to the first one.
  auto present = [&](int AK) { return AK < count && !sections[AK].empty(); };
  int section = 0;
  if (Value < 0 && present(1)) section = 1;
  if (Value == 0 && present(2)) section = 2;
  TFloatPicture picture = ParsePicture(sections[section]);
  TPictureDigits digits = PictureDigits(Value, picture);
  // -0.001 in "0.00;(0.00)" rounds to zero, so it leaves the negative section and is written 0.00
  // by the first.
  if (digits.Zero && section != 2 && (present(2) || section == 1)) {
    // A value written as zero is written as zero: by the zero section, or unsigned.
    section = present(2) ? 2 : 0;
    picture = ParsePicture(sections[section]);
    digits = PictureDigits(0.0, picture);
  }
  if (sections[section].empty()) return FloatToStr(Value, AFormatSettings);
  if (!picture.Scientific) {
    TDecimal d = DecimalOf(Value);
    RoundDecimal(d, MaxFloatPrecision, picture.FracPlaces);
    // A fixed picture writes at most 18 integer digits. The test is made on the rounded value, as
    // rounding can add a digit.
    if (d.Exponent > 18) return FloatToStr(Value, AFormatSettings);
  }
  // Only the first section gets an automatic minus. A negative section shows the sign in its own
  // text: -1.5 in "0.00;(0.00)" gives (1.50).
  return RenderPicture(sections[section], picture, digits, section == 0 && digits.Negative,
                       AFormatSettings);
}

bool TextToFloat(const Char* Buffer, Extended& Value, const TFormatSettings& AFormatSettings) {
  if (!Buffer) return false;
  TScanned t;
  // Value is written only on success, so the caller's variable keeps its content when the text is
  // refused.
  return Scan(NullTerminated(Buffer), AFormatSettings.DecimalSeparator, t) && ToDouble(t, Value);
}

bool TextToFloat(const Char* Buffer, Extended& Value) {
  return TextToFloat(Buffer, Value, FormatSettings());
}

bool TextToFloat(const Char* Buffer, Currency& Value, const TFormatSettings& AFormatSettings) {
  if (!Buffer) return false;
  TScanned t;
  // Goes from the decimal digits straight to the scaled integer, without the rounding a detour
  // through a double would bring.
  return Scan(NullTerminated(Buffer), AFormatSettings.DecimalSeparator, t) && ToCurrency(t, Value);
}

bool TextToFloat(const Char* Buffer, Currency& Value) {
  return TextToFloat(Buffer, Value, FormatSettings());
}

bool TryStrToFloat(StringView S, Extended& Value) { return TryStrToFloat(S, Value, FormatSettings()); }

bool TryStrToFloat(StringView S, Extended& Value, const TFormatSettings& AFormatSettings) {
  if (S.find(u'\0') != StringView::npos) return false;
  TScanned t;
  return Scan(S, AFormatSettings.DecimalSeparator, t) && ToDouble(t, Value);
}

Extended StrToFloat(StringView S) { return StrToFloat(S, FormatSettings()); }

Extended StrToFloat(StringView S, const TFormatSettings& AFormatSettings) {
  Extended v = 0;
  // InvalidFloat does not return, so v is returned only after a successful conversion.
  if (!TryStrToFloat(S, v, AFormatSettings)) InvalidFloat(S);
  return v;
}

Extended StrToFloatDef(StringView S, Extended Default) {
  return StrToFloatDef(S, Default, FormatSettings());
}

Extended StrToFloatDef(StringView S, Extended Default, const TFormatSettings& AFormatSettings) {
  Extended v = 0;
  // Default stands in for refused text only; "NAN" and "INF" are valid input and come back as
  // such.
  return TryStrToFloat(S, v, AFormatSettings) ? v : Default;
}

}  // namespace vcl
