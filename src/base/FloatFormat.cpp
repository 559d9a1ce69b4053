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

void TrimZeros(TDecimal& d) {
  while (d.Count > 0 && d.Digits[d.Count - 1] == '0') --d.Count;
  if (d.Count == 0) {
    d.Exponent = 0;
    d.Negative = false;
  }
}

/// The correctly rounded MaxFloatPrecision significant digits of a finite double.
TDecimal DecimalOf(double value) {
  TDecimal d;
  d.Negative = std::signbit(value);
  const double a = std::fabs(value);
  if (a == 0) {
    d.Negative = false;
    return d;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                               MaxFloatPrecision - 1);
  const char* p = buf;
  d.Digits[d.Count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') d.Digits[d.Count++] = *p++;
  }
  ++p;  // 'e'
  if (*p == '+') ++p;
  int e = 0;
  std::from_chars(p, r.ptr, e);
  d.Exponent = e + 1;
  TrimZeros(d);
  return d;
}

/// The exact digits of a Currency.
TDecimal DecimalOf(const Currency& value) {
  TDecimal d;
  const Int64 v = value.Scaled();
  d.Negative = v < 0;
  const UInt64 m = v < 0 ? UInt64(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
  if (m == 0) {
    d.Negative = false;
    return d;
  }
  const auto r = std::to_chars(d.Digits.data(), d.Digits.data() + d.Digits.size(), m);
  d.Count = static_cast<int>(r.ptr - d.Digits.data());
  d.Exponent = d.Count - 4;
  TrimZeros(d);
  return d;
}

/// Keeps the first `keep` digits, rounding half away from zero on the digits.
void RoundDigits(TDecimal& d, int keep) {
  if (d.Count == 0 || keep >= d.Count) return;
  if (keep < 0) {
    d.Count = 0;
    TrimZeros(d);
    return;
  }
  const bool up = d.Digits[keep] >= '5';
  d.Count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') --i;
    if (i < 0) {
      d.Digits[0] = '1';
      d.Count = 1;
      ++d.Exponent;
    } else {
      ++d.Digits[i];
      d.Count = i + 1;
    }
  }
  TrimZeros(d);
}

/// Rounds to at most `precision` significant digits and `decimals` decimal places.
void RoundDecimal(TDecimal& d, int precision, int decimals) {
  if (d.Count == 0) return;
  const long long byDecimals = static_cast<long long>(d.Exponent) + decimals;
  RoundDigits(d, static_cast<int>(std::min<long long>(precision, byDecimals)));
}

void AppendExponent(String& s, int e, int minDigits) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, e);
  for (int n = static_cast<int>(r.ptr - buf); n < minDigits; ++n) s += u'0';
  for (const char* p = buf; p != r.ptr; ++p) s += static_cast<Char>(*p);
}

bool Special(double v, String& out) {
  if (std::isnan(v)) {
    out = u"NAN";
    return true;
  }
  if (std::isinf(v)) {
    out = v < 0 ? u"-INF" : u"INF";
    return true;
  }
  return false;
}

/// The general layout of an already rounded decimal.
String GeneralText(const TDecimal& d, int precision, int expDigits, bool allowScientific,
                   const TFormatSettings& fs) {
  if (d.Count == 0) return u"0";
  String s;
  if (d.Negative) s += u'-';
  if (allowScientific && (d.Exponent > precision || d.Exponent < -4)) {
    s += static_cast<Char>(d.Digits[0]);
    if (d.Count > 1) {
      s += fs.DecimalSeparator;
      for (int i = 1; i < d.Count; ++i) s += static_cast<Char>(d.Digits[i]);
    }
    s += u'E';
    int e = d.Exponent - 1;
    if (e < 0) {
      s += u'-';
      e = -e;
    }
    AppendExponent(s, e, expDigits);
    return s;
  }
  if (d.Exponent <= 0) {
    s += u'0';
    s += fs.DecimalSeparator;
    s.append(static_cast<size_t>(-d.Exponent), u'0');
    for (int i = 0; i < d.Count; ++i) s += static_cast<Char>(d.Digits[i]);
    return s;
  }
  for (int i = 0; i < d.Exponent; ++i) s += static_cast<Char>(i < d.Count ? d.Digits[i] : '0');
  if (d.Count > d.Exponent) {
    s += fs.DecimalSeparator;
    for (int i = d.Exponent; i < d.Count; ++i) s += static_cast<Char>(d.Digits[i]);
  }
  return s;
}

String ExponentText(TDecimal d, int precision, int expDigits, const TFormatSettings& fs) {
  RoundDecimal(d, precision, 9999);
  String s;
  if (d.Negative) s += u'-';
  s += static_cast<Char>(d.Count > 0 ? d.Digits[0] : '0');
  if (precision > 1) {
    s += fs.DecimalSeparator;
    for (int i = 1; i < precision; ++i) s += static_cast<Char>(i < d.Count ? d.Digits[i] : '0');
  }
  s += u'E';
  int e = d.Count > 0 ? d.Exponent - 1 : 0;
  s += e < 0 ? u'-' : u'+';
  AppendExponent(s, e < 0 ? -e : e, expDigits);
  return s;
}

String CurrencyLayout(const String& body, bool negative, const TFormatSettings& fs) {
  const String& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + body;
      case 1: return body + c;
      case 2: return c + u' ' + body;
      default: return body + u' ' + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return u'-' + c + body;
    case 2: return c + u'-' + body;
    case 3: return c + body + u'-';
    case 4: return u'(' + body + c + u')';
    case 5: return u'-' + body + c;
    case 6: return body + u'-' + c;
    case 7: return body + c + u'-';
    case 8: return u'-' + body + u' ' + c;
    case 9: return u'-' + c + u' ' + body;
    case 10: return body + u' ' + c + u'-';
    case 11: return c + u' ' + body + u'-';
    case 12: return c + u" -" + body;
    case 13: return body + u"- " + c;
    case 14: return u"(" + c + u' ' + body + u')';
    case 15: return u'(' + body + u' ' + c + u')';
    default: return u'(' + c + body + u')';
  }
}

/// ffFixed, ffNumber and ffCurrency of a rounded decimal.
String FixedText(const TDecimal& d, TFloatFormat format, int digits, const TFormatSettings& fs) {
  String body;
  const bool groups = format != ffFixed;
  if (d.Exponent <= 0 || d.Count == 0) {
    body += u'0';
  } else {
    for (int i = 0; i < d.Exponent; ++i) {
      if (groups && i > 0 && (d.Exponent - i) % 3 == 0) body += fs.ThousandSeparator;
      body += static_cast<Char>(i < d.Count ? d.Digits[i] : '0');
    }
  }
  if (digits > 0) {
    body += fs.DecimalSeparator;
    const int first = d.Count == 0 ? 0 : d.Exponent;
    for (int k = 0; k < digits; ++k) {
      const int idx = first + k;
      body += static_cast<Char>(d.Count > 0 && idx >= 0 && idx < d.Count ? d.Digits[idx] : '0');
    }
  }
  const bool negative = d.Negative && d.Count > 0;
  if (format == ffCurrency) return CurrencyLayout(body, negative, fs);
  return negative ? u'-' + body : body;
}

/// The shared text engine. `exact` marks a Currency source: every digit counts and the general
/// layout never goes scientific.
String DecimalToText(const TDecimal& value, bool exact, TFloatFormat format, int precision, int digits,
                     const TFormatSettings& fs) {
  precision = exact ? 19 : std::clamp(precision, 2, MaxFloatPrecision);
  switch (format) {
    case ffGeneral: {
      TDecimal d = value;
      RoundDecimal(d, precision, 9999);
      return GeneralText(d, precision, std::clamp(digits, 0, 4), !exact, fs);
    }
    case ffExponent:
      return ExponentText(value, exact ? MaxFloatPrecision : precision,
                          std::clamp(digits, 0, 4), fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
    default: {
      digits = std::clamp(digits, 0, 18);
      TDecimal d = value;
      RoundDecimal(d, precision, digits);
      if (!exact && d.Exponent > precision) {
        TDecimal g = value;
        RoundDecimal(g, precision, 9999);
        return GeneralText(g, precision, 0, true, fs);
      }
      return FixedText(d, format, digits, fs);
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

bool IsQuote(Char c) { return c == u'\'' || c == u'"'; }

/// Length of the quoted literal starting at s[i] (to the closing quote or the end).
size_t QuotedLength(StringView s, size_t i) {
  const size_t close = s.find(s[i], i + 1);
  return close == StringView::npos ? s.size() - i : close - i + 1;
}

bool IsExponentMark(StringView s, size_t i) {
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

TFloatPicture ParsePicture(StringView s) {
  TFloatPicture p;
  bool point = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (IsQuote(c)) {
      i += QuotedLength(s, i) - 1;
    } else if (c == u'0' || c == u'#') {
      if (point) {
        ++p.FracPlaces;
        if (c == u'0') p.FracZeros = p.FracPlaces;
      } else {
        if (c == u'0' && p.FirstZero < 0) p.FirstZero = p.IntPlaces;
        ++p.IntPlaces;
      }
    } else if (c == u'.') {
      point = true;
    } else if (c == u',') {
      p.Thousands = true;
    } else if (IsExponentMark(s, i)) {
      p.Scientific = true;
      i += 2;
      while (i < s.size() && s[i] == u'0') {
        ++p.ExpDigits;
        ++i;
      }
      break;  // what follows the exponent is literal text
    }
  }
  return p;
}

std::array<StringView, 3> SplitSections(StringView format, int& count) {
  std::array<StringView, 3> sections;
  count = 0;
  size_t start = 0;
  for (size_t i = 0; i <= format.size(); ++i) {
    if (i < format.size() && IsQuote(format[i])) {
      i += QuotedLength(format, i) - 1;
      continue;
    }
    if (i == format.size() || format[i] == u';') {
      sections[count++] = format.substr(start, i - start);
      start = i + 1;
      if (count == 3) break;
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

TPictureDigits PictureDigits(double value, const TFloatPicture& p) {
  TPictureDigits r;
  TDecimal d = DecimalOf(value);
  const int minInt = p.FirstZero >= 0 ? p.IntPlaces - p.FirstZero : 0;
  if (p.Scientific) {
    const int precision = std::clamp(p.IntPlaces + p.FracPlaces, 1, MaxFloatPrecision);
    RoundDecimal(d, precision, 9999);
    if (d.Count > 0) {
      r.Exponent = d.Exponent - p.IntPlaces;
      for (int i = 0; i < p.IntPlaces; ++i) r.Int += i < d.Count ? d.Digits[i] : '0';
      for (int i = p.IntPlaces; i < d.Count; ++i) r.Frac += d.Digits[i];
    } else {
      r.Int.assign(static_cast<size_t>(minInt), '0');
    }
  } else {
    RoundDecimal(d, MaxFloatPrecision, p.FracPlaces);
    for (int i = 0; i < d.Exponent; ++i) r.Int += i < d.Count ? d.Digits[i] : '0';
    for (int i = std::max(d.Exponent, 0); i < d.Count; ++i) r.Frac += d.Digits[i];
    if (d.Exponent < 0 && d.Count > 0) r.Frac.insert(0, static_cast<size_t>(-d.Exponent), '0');
    if (static_cast<int>(r.Int.size()) < minInt) r.Int.insert(0, minInt - r.Int.size(), '0');
  }
  if (static_cast<int>(r.Frac.size()) < p.FracZeros) r.Frac.append(p.FracZeros - r.Frac.size(), '0');
  while (static_cast<int>(r.Frac.size()) > p.FracZeros && r.Frac.back() == '0') r.Frac.pop_back();
  r.Zero = d.Count == 0;
  r.Negative = d.Negative && d.Count > 0;
  return r;
}

String RenderPicture(StringView s, const TFloatPicture& p, const TPictureDigits& v, bool sign,
                     const TFormatSettings& fs) {
  String out;
  if (sign) out += u'-';
  const std::string& I = v.Int;
  const int extra = static_cast<int>(I.size()) - p.IntPlaces;
  auto putInt = [&](int k) {
    out += static_cast<Char>(I[k]);
    const int after = static_cast<int>(I.size()) - 1 - k;
    if (p.Thousands && !p.Scientific && after > 0 && after % 3 == 0) out += fs.ThousandSeparator;
  };
  int intIdx = 0;
  size_t fracIdx = 0;
  bool point = false;
  bool intWritten = p.IntPlaces > 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (IsQuote(c)) {
      const size_t len = QuotedLength(s, i);
      const size_t inner = len >= 2 && i + len <= s.size() && s[i + len - 1] == c ? len - 2 : len - 1;
      out.append(s.substr(i + 1, inner));
      i += len - 1;
    } else if ((c == u'0' || c == u'#') && !point) {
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
      if (fracIdx < v.Frac.size()) out += static_cast<Char>(v.Frac[fracIdx]);
      ++fracIdx;
    } else if (c == u'.' && !point) {
      point = true;
      if (!intWritten) {
        for (size_t k = 0; k < I.size(); ++k) putInt(static_cast<int>(k));
        intWritten = true;
      }
      if (!v.Frac.empty()) out += fs.DecimalSeparator;
    } else if (c == u',') {
      // grouping only
    } else if (p.Scientific && IsExponentMark(s, i)) {
      out += c;
      if (v.Exponent < 0)
        out += u'-';
      else if (s[i + 1] == u'+')
        out += u'+';
      i += 2;
      while (i < s.size() && s[i] == u'0') ++i;
      AppendExponent(out, v.Exponent < 0 ? -v.Exponent : v.Exponent, p.ExpDigits);
      out.append(s.substr(i));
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

bool SameAsciiText(StringView s, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= s.size()) return false;
    Char c = s[i];
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    if (c != static_cast<Char>(word[i])) return false;
  }
  return i == s.size();
}

bool Scan(StringView s, Char decimalSeparator, TScanned& r) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  s = s.substr(b, e - b);
  size_t i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) r.Negative = s[i++] == u'-';
  if (SameAsciiText(s.substr(i), "INF")) return r.Infinite = true;
  if (i == 0 && SameAsciiText(s, "NAN")) return r.NaN = true;
  int digitCount = 0;
  long long dropped = 0;  // integer digits beyond the kept precision
  auto take = [&](Char c, bool fraction) {
    ++digitCount;
    if (r.Digits.empty() && c == u'0') {
      if (fraction) --r.Exponent;
      return;
    }
    if (r.Digits.size() < 800) {
      r.Digits += static_cast<char>(c);
      if (fraction) --r.Exponent;
    } else if (!fraction) {
      ++dropped;
    }
  };
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') take(s[i++], false);
  if (i < s.size() && s[i] == decimalSeparator) {
    ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') take(s[i++], true);
  }
  if (digitCount == 0) return false;
  r.Exponent += dropped;
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negExp = s[i++] == u'-';
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return false;
    long long x = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      if (x < 100000000) x = x * 10 + (s[i] - u'0');
      ++i;
    }
    r.Exponent += negExp ? -x : x;
  }
  if (i != s.size()) return false;
  while (!r.Digits.empty() && r.Digits.back() == '0') {
    r.Digits.pop_back();
    ++r.Exponent;
  }
  return true;
}

bool ToDouble(const TScanned& t, double& value) {
  if (t.NaN) {
    value = std::nan("");
    return true;
  }
  if (t.Infinite) {
    value = t.Negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  double v = 0;
  if (!t.Digits.empty()) {
    const long long magnitude = static_cast<long long>(t.Digits.size()) + t.Exponent;
    if (magnitude > 310) return false;
    if (magnitude < -330) {
      v = 0;
    } else {
      std::string text = t.Digits + 'e' + std::to_string(t.Exponent);
      const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return false;
        v = 0;
      } else if (r.ec != std::errc()) {
        return false;
      }
      if (std::isinf(v)) return false;
    }
  }
  value = t.Negative ? -v : v;
  return true;
}

bool ToCurrency(const TScanned& t, Currency& value) {
  if (t.NaN || t.Infinite) return false;
  if (t.Digits.empty()) {
    value = Currency();
    return true;
  }
  const long long shift = t.Exponent + 4;  // scaled = Digits x 10^shift
  const long long intLen = static_cast<long long>(t.Digits.size()) + shift;
  if (intLen > 19) return false;
  unsigned __int128 m = 0;
  for (long long k = 0; k < intLen; ++k)
    m = m * 10 + (k < static_cast<long long>(t.Digits.size()) ? t.Digits[k] - '0' : 0);
  if (intLen >= 0 && intLen < static_cast<long long>(t.Digits.size())) {
    const char first = t.Digits[intLen];
    bool up = first > '5';
    if (first == '5') {
      const bool more = t.Digits.find_first_not_of('0', intLen + 1) != std::string::npos;
      up = more || (m & 1) != 0;
    }
    if (up) ++m;
  }
  const unsigned __int128 limit = t.Negative ? (unsigned __int128)INT64_MAX + 1 : INT64_MAX;
  if (m > limit) return false;
  const Int64 scaled = t.Negative ? static_cast<Int64>(0 - static_cast<UInt64>(m)) : static_cast<Int64>(m);
  value = Currency::FromScaled(scaled);
  return true;
}

StringView NullTerminated(const Char* buffer) {
  return buffer ? StringView(buffer) : StringView();
}

[[noreturn]] void InvalidFloat(StringView s) {
  throw EConvertError(u"'" + String(s) + u"' is not a valid floating point value");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

String FloatToStr(Extended Value) { return FloatToStr(Value, FormatSettings()); }

String FloatToStr(Extended Value, const TFormatSettings& AFormatSettings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, AFormatSettings);
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& AFormatSettings) {
  String special;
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
  auto present = [&](int k) { return k < count && !sections[k].empty(); };
  int section = 0;
  if (Value < 0 && present(1)) section = 1;
  if (Value == 0 && present(2)) section = 2;
  TFloatPicture picture = ParsePicture(sections[section]);
  TPictureDigits digits = PictureDigits(Value, picture);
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
    if (d.Exponent > 18) return FloatToStr(Value, AFormatSettings);
  }
  return RenderPicture(sections[section], picture, digits, section == 0 && digits.Negative,
                       AFormatSettings);
}

bool TextToFloat(const Char* Buffer, Extended& Value, const TFormatSettings& AFormatSettings) {
  if (!Buffer) return false;
  TScanned t;
  return Scan(NullTerminated(Buffer), AFormatSettings.DecimalSeparator, t) && ToDouble(t, Value);
}

bool TextToFloat(const Char* Buffer, Extended& Value) {
  return TextToFloat(Buffer, Value, FormatSettings());
}

bool TextToFloat(const Char* Buffer, Currency& Value, const TFormatSettings& AFormatSettings) {
  if (!Buffer) return false;
  TScanned t;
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
  if (!TryStrToFloat(S, v, AFormatSettings)) InvalidFloat(S);
  return v;
}

Extended StrToFloatDef(StringView S, Extended Default) {
  return StrToFloatDef(S, Default, FormatSettings());
}

Extended StrToFloatDef(StringView S, Extended Default, const TFormatSettings& AFormatSettings) {
  Extended v = 0;
  return TryStrToFloat(S, v, AFormatSettings) ? v : Default;
}

}  // namespace vcl
