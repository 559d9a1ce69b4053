// Format: specifier scanning, argument checks and the rendering of each argument kind.
#include "base/Format.h"

#include <charconv>
#include <climits>

#include "base/Exceptions.h"
#include "base/FloatFormat.h"

namespace vcl {

namespace {

// Picks the message by AMissing: true when the argument list ran out, false for a bad specifier or
// an argument of the wrong kind. Being noreturn, it can end Render, which has no return value for
// those cases.
[[noreturn]] void FormatError(bool AMissing, StringView AFmt) {
  const String quoted(AFmt.substr(0, 31));
  if (AMissing) throw EConvertError(u"No argument for format '" + quoted + u"'");
  throw EConvertError(u"Format '" + quoted + u"' invalid or incompatible with argument");
}

// 24 characters hold the longest result needed here, the 20 decimal digits of the largest UInt64.
// std::to_chars writes lower-case letters, so hexadecimal digits are raised to upper case while
// being widened.
void AppendUnsigned(String& AS, UInt64 AV, int ABase) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, AV, ABase);
  for (const char* p = buf; p != r.ptr; ++p)
    AS += static_cast<Char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
}

/// Digits of v, zero-padded to at least `minDigits`, after the sign.
String IntegerText(bool ANegative, UInt64 AMagnitude, int ABase, Integer AMinDigits) {
  String digits;
  AppendUnsigned(digits, AMagnitude, ABase);
  String s;
  if (ANegative) s += u'-';
  // Only the digits count towards the minimum, not the sign: -5 with AMinDigits 3 gives "-005".
  // The -1 that stands for an absent precision adds nothing.
  if (AMinDigits > 0 && static_cast<size_t>(AMinDigits) > digits.size())
    s.append(static_cast<size_t>(AMinDigits) - digits.size(), u'0');
  return s + digits;
}

// Makes one pass over the format, copying literal text and passing each specifier to Specifier,
// which parses it, fetches its argument and has Render turn it into text. FNext is the shared
// argument position and Run does not reset it, so an object serves one Run. Format, arguments and
// settings are held by reference and must outlive it.
class TFormatter {
 public:
  TFormatter(StringView AFmt, std::span<const TVarRec> AArgs, const TFormatSettings& AFs)
      : FFmt(AFmt), FArgs(AArgs), FFs(AFs) {}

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
      // Moves i past the type letter, so the search for the next "%" resumes behind the specifier.
      Specifier(i, out);
    }
    return out;
  }

 private:
  const TVarRec& NextArg() {
    // An index is not checked where it is parsed; one past the end raises here, once an argument
    // is actually taken.
    if (FNext >= FArgs.size()) FormatError(true, FFmt);
    return FArgs[FNext++];
  }

  /// A decimal number or "*" at FFmt[i]; false when there is neither.
  bool ReadNumber(size_t& AI, Integer& AValue) {
    // "*" uses up an argument before the value does: "%*d" with {5, 42} gives 42 padded to five
    // characters.
    if (AI < FFmt.size() && FFmt[AI] == u'*') {
      ++AI;
      const TVarRec& a = NextArg();
      if (a.VType != vtInteger) FormatError(false, FFmt);
      AValue = a.VInteger;
      return true;
    }
    bool any = false;
    long long v = 0;
    while (AI < FFmt.size() && FFmt[AI] >= u'0' && FFmt[AI] <= u'9') {
      v = v * 10 + (FFmt[AI] - u'0');
      // Checking after each digit keeps v small enough that the next multiplication by 10 cannot
      // overflow long long.
      if (v > INT_MAX) FormatError(false, FFmt);
      any = true;
      ++AI;
    }
    AValue = static_cast<Integer>(v);
    return any;
  }

  void Specifier(size_t& AI, String& AOut) {
    const size_t n = FFmt.size();
    bool left = false;
    Integer number = 0;
    bool has = false;
    // A leading number may be an index or a width, and only a following ":" tells which. In
    // "%1:8d" the 1 moves FNext and the 8 is read below as the width; in "%8d" has stays true and
    // the 8 is kept as the width.
    if (FFmt[AI] != u'-') {
      has = ReadNumber(AI, number);
      if (AI < n && FFmt[AI] == u':') {
        // A bare ":" counts as index 0, so "%:d" goes back to the first argument.
        const Integer index = has ? number : 0;
        if (index < 0) FormatError(false, FFmt);
        FNext = static_cast<size_t>(index);
        ++AI;
        has = false;
      }
    }
    if (!has) {
      if (AI < n && FFmt[AI] == u'-') {
        left = true;
        ++AI;
      }
      has = ReadNumber(AI, number);
    }
    Integer width = has ? number : 0;
    // Only "*" can deliver a negative width. Its magnitude is used and the text stays
    // right-aligned, since left is set by a literal "-" alone. INT_MIN has no positive Integer
    // counterpart, hence the special case.
    if (width < 0) width = width == INT_MIN ? INT_MAX : -width;
    Integer precision = -1;
    if (AI < n && FFmt[AI] == u'.') {
      ++AI;
      // ReadNumber stores 0 when it finds no digits, so -1 is restored here. "%.f" and a negative
      // "*" therefore get the type's default precision.
      if (!ReadNumber(AI, precision) || precision < 0) precision = -1;
    }
    if (AI >= n) FormatError(false, FFmt);
    Char type = FFmt[AI++];
    if (type >= u'a' && type <= u'z') type = static_cast<Char>(type - 32);
    // Tested before the argument is taken, so an unknown letter is reported as invalid even when
    // no arguments are left.
    if (std::u16string_view(u"DUXEFGNMPS").find(type) == StringView::npos) FormatError(false, FFmt);
    // The value comes after any "*" arguments: "%*.*f" takes width, precision, then value.
    const TVarRec& arg = NextArg();
    const String text = Render(type, arg, precision);
    const size_t w = static_cast<size_t>(width);
    // The width is a minimum; longer text is written whole.
    if (text.size() >= w) {
      AOut += text;
    } else if (left) {
      AOut += text;
      AOut.append(w - text.size(), u' ');
    } else {
      AOut.append(w - text.size(), u' ');
      AOut += text;
    }
  }

  // A type and argument kind that do not match break out of the switch and reach the FormatError
  // at the end. Numbers are not converted between kinds: an Integer given to "%f" raises.
  String Render(Char AType, const TVarRec& AA, Integer APrecision) {
    switch (AType) {
      case u'D':
        switch (AA.VType) {
          case vtInteger:
            // Negating in unsigned 64-bit arithmetic avoids signed overflow: the lowest Integer
            // yields the magnitude 2147483648.
            return IntegerText(AA.VInteger < 0, AA.VInteger < 0 ? 0u - static_cast<UInt64>(AA.VInteger)
                                                                : static_cast<UInt64>(AA.VInteger),
                               10, APrecision);
          case vtInt64:
            return IntegerText(AA.VInt64 < 0, AA.VInt64 < 0 ? UInt64(0) - static_cast<UInt64>(AA.VInt64)
                                                            : static_cast<UInt64>(AA.VInt64),
                               10, APrecision);
          case vtUInt64: return IntegerText(false, AA.VUInt64, 10, APrecision);
          default: break;
        }
        break;
      case u'U':
      case u'X': {
        const int base = AType == u'U' ? 10 : 16;
        switch (AA.VType) {
          // Going through uint32_t keeps the argument's own width: -1 gives FFFFFFFF, where
          // widening straight to UInt64 would give sixteen F digits.
          case vtInteger: return IntegerText(false, static_cast<uint32_t>(AA.VInteger), base, APrecision);
          case vtInt64: return IntegerText(false, static_cast<UInt64>(AA.VInt64), base, APrecision);
          case vtUInt64: return IntegerText(false, AA.VUInt64, base, APrecision);
          default: break;
        }
        break;
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M': {
        if (AA.VType != vtExtended && AA.VType != vtCurrency) break;
        const bool exact = AA.VType == vtCurrency;
        const Currency c = Currency::FromScaled(exact ? AA.VCurrency : 0);
        // Types E and G format a Currency through this double; F, N and M pass the exact value to
        // FloatToText instead.
        const double v = exact ? c.ToDouble() : AA.VExtended;
        switch (AType) {
          case u'E': return FloatToStrF(v, ffExponent, APrecision < 0 ? 15 : APrecision, 3, FFs);
          case u'G': return FloatToStrF(v, ffGeneral, APrecision < 0 ? 15 : APrecision, 0, FFs);
          default: {
            const TFloatFormat f = AType == u'F' ? ffFixed : AType == u'N' ? ffNumber : ffCurrency;
            // An explicit precision wins, including 0; otherwise M takes its decimals from the
            // settings, and F and N use 2.
            const Integer digits = APrecision >= 0 ? APrecision : f == ffCurrency ? FFs.CurrencyDecimals : 2;
            return exact ? FloatToText(c, f, digits, FFs) : FloatToStrF(v, f, MaxFixedPrecision, digits, FFs);
          }
        }
      }
      case u'P':
        if (AA.VType != vtPointer) break;
        return IntegerText(false, reinterpret_cast<uintptr_t>(AA.VPointer), 16, 16);
      case u'S': {
        // A view into the argument's own storage; a null text pointer becomes an empty view.
        StringView s;
        if (AA.VType == vtUnicodeString || AA.VType == vtPWideChar)
          s = AA.VText ? StringView(AA.VText, AA.VLength) : StringView();
        else if (AA.VType == vtWideChar)
          s = StringView(&AA.VWideChar, 1);
        else
          break;
        // Counts UTF-16 units: "%.2s" with "abc" writes "ab". A negative precision means no limit
        // and must be excluded before the cast to size_t.
        if (APrecision >= 0 && static_cast<size_t>(APrecision) < s.size()) s = s.substr(0, APrecision);
        return String(s);
      }
      default: break;
    }
    FormatError(false, FFmt);
  }

  StringView FFmt;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FFs;
  // Index of the argument NextArg hands out next; an index specifier overwrites it, and later
  // specifiers continue from there.
  size_t FNext = 0;
};

}  // namespace

String Format(StringView Fmt, std::initializer_list<TVarRec> Args) {
  // The span refers to the list's elements without copying them, which is enough because
  // formatting finishes before the call returns.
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
