// The decoders of the "PA", "SRV" and TCP method texts.
#include "profiler/ProfilerMethodDecoders.h"

#include "base/IcuLibrary.h"
#include "base/SysUtils.h"
#include "base/Utf.h"

namespace profiler {

void TQvPSAMethodDecoder::InitRegEx(qrl::TQvRegEx& ARegEx) {
  ARegEx.SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)$");
}

bool TQvPSAMethodDecoder::IsObjectAction() { return Group(2) == u"O"; }

vcl::Integer TQvPSAMethodDecoder::GetActionIndex() { return vcl::StrToIntDef(Group(3), -1); }

void TQvSRVMethodDecoder::InitRegEx(qrl::TQvRegEx& ARegEx) {
  ARegEx.SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)|(.*)$");
}

vcl::String TQvSRVMethodDecoder::GetBaseMethod() {
  vcl::String base = Group(1);
  return base.empty() ? Group(5) : base;
}

bool TQvSRVMethodDecoder::IsObjectAction() { return Group(2) == u"O"; }

vcl::Integer TQvSRVMethodDecoder::GetActionIndex() { return vcl::StrToIntDef(Group(3), -1); }

namespace {

/// The characters that end a line for the platform's regular expressions (any Unicode line break).
bool IsLineBreak(vcl::Char AC) {
  return (AC >= u'\n' && AC <= u'\r') || AC == 0x85 || AC == 0x2028 || AC == 0x2029;
}

/// True when the character at AValue[AAt] is a decimal digit (category Nd); ALength is its length in
/// code units (2 for a surrogate pair).
bool IsDigitAt(const vcl::String& AValue, size_t AAt, size_t AEnd, size_t& ALength) {
  const vcl::Char c = AValue[AAt];
  ALength = 1;
  if (vcl::InsideSurrogatePair(vcl::StringView(AValue).substr(0, AEnd), AAt + 1)) {
    ALength = 2;
    const UChar32 cp = 0x10000 + ((UChar32(c) - 0xD800) << 10) + (UChar32(AValue[AAt + 1]) - 0xDC00);
    const vcl::TIcuFunctions* icu = vcl::IcuOrNull();
    return icu && icu->u_charType(cp) == U_DECIMAL_DIGIT_NUMBER;
  }
  return vcl::CharIsDigit(c);
}

}  // namespace

bool TQvTCPMethodDecoder::Decode(const vcl::String& AValue) {
  const size_t n = AValue.size();
  for (size_t begin = 0;;) {
    size_t end = begin;
    while (end < n && !IsLineBreak(AValue[end])) ++end;
    if (DecodeLine(AValue, begin, end)) return true;
    if (end >= n) break;
    begin = end + 1;
  }
  FObject.clear();
  FMethod.clear();
  FCommand.clear();
  FData.clear();
  return false;
}

bool TQvTCPMethodDecoder::DecodeLine(const vcl::String& AValue, size_t ABegin, size_t AEnd) {
  constexpr size_t kNone = vcl::String::npos;
  // The last "?" and the one before it; whether all since the last are digits, and how many.
  size_t last = kNone, beforeLast = kNone;
  bool onlyDigits = false;
  size_t digits = 0;
  // The split: the "?" that ends the method, the one before the command and the one after it.
  size_t a = kNone, b = kNone, c = kNone;
  for (size_t i = ABegin; i < AEnd;) {
    if (AValue[i] == u'?') {
      if (onlyDigits && digits > 0 && beforeLast != kNone) {
        a = beforeLast;
        b = last;
        c = i;
      }
      beforeLast = last;
      last = i;
      onlyDigits = true;
      digits = 0;
      ++i;
      continue;
    }
    size_t length = 1;
    if (onlyDigits) {
      if (IsDigitAt(AValue, i, AEnd, length))
        ++digits;
      else
        onlyDigits = false;
    }
    i += length;
  }
  if (c == kNone) return false;
  FObject = AValue.substr(ABegin, a - ABegin);
  FMethod = AValue.substr(a + 1, b - a - 1);
  FCommand = AValue.substr(b + 1, c - b - 1);
  FData = AValue.substr(c + 1, AEnd - c - 1);
  return true;
}

vcl::Integer TQvTCPMethodDecoder::GetCommand() { return vcl::StrToIntDef(FCommand, -1); }

vcl::String TQvTCPMethodDecoder::CommandName(vcl::Integer ACommand) {
  switch (ACommand) {
    case 1: return u"CreateObject";
    case 2: return u"DropObject";
    case 3: return u"CallMethod";
    case 4: return u"CastObject";
    case 5: return u"Ping";
    case 6: return u"Result";
    case 7: return u"Check";
    default: return u"Unknown";
  }
}

}  // namespace profiler
