// Format: specifier scanning, argument checks and the rendering of each argument kind.
#include "base/Format.h"

#include <charconv>
#include <climits>

#include "base/Exceptions.h"
#include "base/FloatFormat.h"

namespace vcl {

namespace {

[[noreturn]] void FormatError(bool missing, StringView fmt) {
  const String quoted(fmt.substr(0, 31));
  if (missing) throw EConvertError(u"No argument for format '" + quoted + u"'");
  throw EConvertError(u"Format '" + quoted + u"' invalid or incompatible with argument");
}

void AppendUnsigned(String& s, UInt64 v, int base) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  for (const char* p = buf; p != r.ptr; ++p)
    s += static_cast<Char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
}

/// Digits of v, zero-padded to at least `minDigits`, after the sign.
String IntegerText(bool negative, UInt64 magnitude, int base, Integer minDigits) {
  String digits;
  AppendUnsigned(digits, magnitude, base);
  String s;
  if (negative) s += u'-';
  if (minDigits > 0 && static_cast<size_t>(minDigits) > digits.size())
    s.append(static_cast<size_t>(minDigits) - digits.size(), u'0');
  return s + digits;
}

class TFormatter {
 public:
  TFormatter(StringView fmt, std::span<const TVarRec> args, const TFormatSettings& fs)
      : FFmt(fmt), FArgs(args), FFs(fs) {}

  String Run() {
    String out;
    out.reserve(FFmt.size() + 16 * FArgs.size());
    size_t i = 0;
    const size_t n = FFmt.size();
    while (i < n) {
      const size_t pct = FFmt.find(u'%', i);
      if (pct == StringView::npos) {
        out.append(FFmt.substr(i));
        break;
      }
      out.append(FFmt.substr(i, pct - i));
      i = pct + 1;
      if (i >= n) break;  // a lone "%" at the end writes nothing
      if (FFmt[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      Specifier(i, out);
    }
    return out;
  }

 private:
  const TVarRec& NextArg() {
    if (FNext >= FArgs.size()) FormatError(true, FFmt);
    return FArgs[FNext++];
  }

  /// A decimal number or "*" at FFmt[i]; false when there is neither.
  bool ReadNumber(size_t& i, Integer& value) {
    if (i < FFmt.size() && FFmt[i] == u'*') {
      ++i;
      const TVarRec& a = NextArg();
      if (a.VType != vtInteger) FormatError(false, FFmt);
      value = a.VInteger;
      return true;
    }
    bool any = false;
    long long v = 0;
    while (i < FFmt.size() && FFmt[i] >= u'0' && FFmt[i] <= u'9') {
      v = v * 10 + (FFmt[i] - u'0');
      if (v > INT_MAX) FormatError(false, FFmt);
      any = true;
      ++i;
    }
    value = static_cast<Integer>(v);
    return any;
  }

  void Specifier(size_t& i, String& out) {
    const size_t n = FFmt.size();
    bool left = false;
    Integer number = 0;
    bool has = false;
    if (FFmt[i] != u'-') {
      has = ReadNumber(i, number);
      if (i < n && FFmt[i] == u':') {
        const Integer index = has ? number : 0;
        if (index < 0) FormatError(false, FFmt);
        FNext = static_cast<size_t>(index);
        ++i;
        has = false;
      }
    }
    if (!has) {
      if (i < n && FFmt[i] == u'-') {
        left = true;
        ++i;
      }
      has = ReadNumber(i, number);
    }
    Integer width = has ? number : 0;
    if (width < 0) width = width == INT_MIN ? INT_MAX : -width;
    Integer precision = -1;
    if (i < n && FFmt[i] == u'.') {
      ++i;
      if (!ReadNumber(i, precision) || precision < 0) precision = -1;
    }
    if (i >= n) FormatError(false, FFmt);
    Char type = FFmt[i++];
    if (type >= u'a' && type <= u'z') type = static_cast<Char>(type - 32);
    if (std::u16string_view(u"DUXEFGNMPS").find(type) == StringView::npos) FormatError(false, FFmt);
    const TVarRec& arg = NextArg();
    const String text = Render(type, arg, precision);
    const size_t w = static_cast<size_t>(width);
    if (text.size() >= w) {
      out += text;
    } else if (left) {
      out += text;
      out.append(w - text.size(), u' ');
    } else {
      out.append(w - text.size(), u' ');
      out += text;
    }
  }

  String Render(Char type, const TVarRec& a, Integer precision) {
    switch (type) {
      case u'D':
        switch (a.VType) {
          case vtInteger:
            return IntegerText(a.VInteger < 0, a.VInteger < 0 ? 0u - static_cast<UInt64>(a.VInteger)
                                                                : static_cast<UInt64>(a.VInteger),
                               10, precision);
          case vtInt64:
            return IntegerText(a.VInt64 < 0, a.VInt64 < 0 ? UInt64(0) - static_cast<UInt64>(a.VInt64)
                                                            : static_cast<UInt64>(a.VInt64),
                               10, precision);
          case vtUInt64: return IntegerText(false, a.VUInt64, 10, precision);
          default: break;
        }
        break;
      case u'U':
      case u'X': {
        const int base = type == u'U' ? 10 : 16;
        switch (a.VType) {
          case vtInteger: return IntegerText(false, static_cast<uint32_t>(a.VInteger), base, precision);
          case vtInt64: return IntegerText(false, static_cast<UInt64>(a.VInt64), base, precision);
          case vtUInt64: return IntegerText(false, a.VUInt64, base, precision);
          default: break;
        }
        break;
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M': {
        if (a.VType != vtExtended && a.VType != vtCurrency) break;
        const bool exact = a.VType == vtCurrency;
        const Currency c = Currency::FromScaled(exact ? a.VCurrency : 0);
        const double v = exact ? c.ToDouble() : a.VExtended;
        switch (type) {
          case u'E': return FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, FFs);
          case u'G': return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 0, FFs);
          default: {
            const TFloatFormat f = type == u'F' ? ffFixed : type == u'N' ? ffNumber : ffCurrency;
            const Integer digits = precision >= 0 ? precision : f == ffCurrency ? FFs.CurrencyDecimals : 2;
            return exact ? FloatToText(c, f, digits, FFs) : FloatToStrF(v, f, MaxFloatPrecision, digits, FFs);
          }
        }
      }
      case u'P':
        if (a.VType != vtPointer) break;
        return IntegerText(false, reinterpret_cast<uintptr_t>(a.VPointer), 16, 16);
      case u'S': {
        StringView s;
        if (a.VType == vtUnicodeString || a.VType == vtPWideChar)
          s = a.VText ? StringView(a.VText, a.VLength) : StringView();
        else if (a.VType == vtWideChar)
          s = StringView(&a.VWideChar, 1);
        else
          break;
        if (precision >= 0 && static_cast<size_t>(precision) < s.size()) s = s.substr(0, precision);
        return String(s);
      }
      default: break;
    }
    FormatError(false, FFmt);
  }

  StringView FFmt;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FFs;
  size_t FNext = 0;
};

}  // namespace

String Format(StringView Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), FormatSettings());
}

String Format(StringView Fmt, std::span<const TVarRec> Args) {
  return Format(Fmt, Args, FormatSettings());
}

String Format(StringView Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& AFormatSettings) {
  return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), AFormatSettings);
}

String Format(StringView Fmt, std::span<const TVarRec> Args, const TFormatSettings& AFormatSettings) {
  return TFormatter(Fmt, Args, AFormatSettings).Run();
}

}  // namespace vcl
