// Key values compared by parameter data type.
#include "business/BusinessKeysTyped.h"

#include "runtime/QRLString.h"

namespace business {

namespace {

// The whole text must equal one of the words after upper-casing, so "ano" is True, while "ANO 1"
// and an empty text are False.
bool IsTrueWord(vcl::StringView AText) {
  const vcl::String upper = qrl::QRLString::AnsiUpperCase(AText);
  for (const char16_t* word : {u"A", u"ANO", u"Y", u"YES", u"T", u"TRUE", u"1", u"+"})
    if (upper == word) return true;
  return false;
}

}  // namespace

vcl::Integer CfxBusinessKeyTyped::Compare(core::TQvDataType ADataType, vcl::StringView AString1,
                                          vcl::StringView AString2) {
  switch (ADataType) {
    case core::dtString:
    case core::dtGuid:
      return qrl::QRLString::CompareTextWithStringSort(AString1, AString2, true);
    case core::dtBoolean: {
      // Both texts are reduced to a truth value first, so "ano" and "1" tie, and an empty text
      // ties with "N" instead of sorting last as it does for numbers.
      const bool a = IsTrueWord(AString1), b = IsTrueWord(AString2);
      return a == b ? 0 : (a ? -1 : 1);
    }
    case core::dtInt64:
    case core::dtAutoInc: {
      // 64-bit numbers in order (never as texts, where "10" would come before "9"); an empty value
      // last, an unconvertible one as 0, as the other integer keys.
      if (AString1.empty() || AString2.empty()) return AString1.empty() == AString2.empty() ? 0 : (AString1.empty() ? 1 : -1);
      const vcl::Int64 a = vcl::StrToInt64Def(AString1, 0), b = vcl::StrToInt64Def(AString2, 0);
      // Comparing avoids the overflow that a difference of two distant 64-bit values could cause.
      return a == b ? 0 : (a < b ? -1 : 1);
    }
    default:
      // Types without a key type arrive as ktUnknown, which this call compares as text ignoring
      // case; it does not answer -1 for them as CfxBusinessKey::Compare would.
      return CfxBusinessKey::CompareTakeIntoAccountKeyType(AString1, AString2, KeyDataTypeFromDataType(ADataType));
  }
}

vcl::Integer CfxBusinessKeyTyped::CompareParameterWithString(const core::TQvParameter* AParam,
                                                             vcl::StringView AString) {
  if (AParam == nullptr) return -1;
  // The parameter is the first operand, so a negative result means that its value orders before
  // AString.
  return Compare(AParam->DataType(), AParam->AsString(), AString);
}

TQvKeyDataType CfxBusinessKeyTyped::KeyDataTypeFromDataType(core::TQvDataType ADataType) {
  switch (ADataType) {
    case core::dtString:
      return ktString;
    case core::dtSmallint:
    case core::dtInteger:
    case core::dtWord:
      return ktInteger;
    case core::dtFloat:
    case core::dtBCD:
      return ktFloat;
    case core::dtCurrency:
      return ktCurrency;
    case core::dtDate:
    case core::dtTime:
    case core::dtDateTime:
      return ktDateTime;
    // dtInt64 and dtAutoInc end here too. Passing their ktUnknown straight to
    // CompareTakeIntoAccountKeyType would order them as text, "10" before "9"; Compare above
    // avoids this by handling both types before it uses the mapping.
    default:
      return ktUnknown;
  }
}

// Not an exact inverse of KeyDataTypeFromDataType: dtWord becomes ktInteger and returns as
// dtInteger, dtBCD returns as dtFloat, and ktASCIIString returns as ktString after a round trip,
// which changes how its keys are compared.
core::TQvDataType CfxBusinessKeyTyped::DataTypeFromKeyDataType(TQvKeyDataType AKeyDataType) {
  switch (AKeyDataType) {
    case ktString:
    case ktASCIIString:
      return core::dtString;
    case ktInteger:
      return core::dtInteger;
    case ktFloat:
      return core::dtFloat;
    case ktCurrency:
      return core::dtCurrency;
    case ktDateTime:
      return core::dtDateTime;
    case ktUnknown:
      break;
  }
  return core::dtUnknown;
}

}  // namespace business
