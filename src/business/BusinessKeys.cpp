// Key description records and the comparison of key values by key data type.
#include "business/BusinessKeys.h"

#include <cmath>

#include "backend/DBFunc.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "business/BusinessTexts.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLString.h"

namespace business {

namespace {

// Compares instead of subtracting, so keys far apart cannot overflow: 2147483647 against -1 gives
// 1, where a 32-bit difference would not fit.
template <class T>
vcl::Integer Sign(T A, T B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

// Answers 0 on failure whatever the conversion left in value, so an empty text and "abc" both tie
// with "0".
vcl::Integer IntegerKey(vcl::StringView AKey) {
  vcl::Integer value = 0;
  return qrl::QRLString::TryStrToInt(AKey, value) ? value : 0;
}

/// A date key: the date's number, or the date (and time) as the platform writes it, the way rows
/// read from the database give a date column's key.
vcl::Extended DateTimeKey(vcl::StringView AKey) {
  double value = 0;
  // Failure becomes 0 here, so a text that is no date ties with the date whose number is 0;
  // callers who must tell the two apart use TryDateTimeKeyValue.
  return TryDateTimeKeyValue(AKey, value) ? value : 0;
}

}  // namespace

vcl::Extended FloatKeyValue(vcl::StringView AKey) {
  vcl::Extended value = 0;
  // NaN would compare equal to every number, which is no order; it counts as unconvertible.
  return qrl::QRLFloat::TryStrToFloat(AKey, value, {}) && !std::isnan(static_cast<double>(value)) ? value : 0;
}

// Writes AValue only when it returns true, so a caller's initial value survives a failure.
bool TryDateTimeKeyValue(vcl::StringView AKey, double& AValue) {
  if (AKey.empty()) return false;
  vcl::Extended number = 0;
  // The number is tried first, so a text that reads both as a number and as a date counts as the
  // number; only a text that is no number reaches the date conversion.
  if (qrl::QRLFloat::TryStrToFloat(AKey, number, {})) {
    // NaN ends the attempt as a failure, because Sign would find it neither below nor above
    // another value and report a tie.
    if (std::isnan(static_cast<double>(number))) return false;
    AValue = number;
    return true;
  }
  vcl::TDateTime date = 0;
  if (!qrl::CFxDateTime::TryStrToDateTime(AKey, date)) return false;
  AValue = date;
  return true;
}

vcl::String CutDescriptionText(vcl::StringView AValue, size_t AMost) {
  if (AValue.size() <= AMost) return vcl::String(AValue);
  // With AMost 30 and a surrogate pair in units 29 and 30, a cut at 30 would keep only the first
  // half, so 29 units are kept.
  return vcl::String(AValue.substr(0, vcl::InsideSurrogatePair(AValue, AMost) ? AMost - 1 : AMost));
}

void TQvBusinessKeyDescRecord::SetName(vcl::StringView AValue) { FName = CutDescriptionText(AValue, 30); }

void TQvBusinessKeyDescRecord::SetDisplayName(vcl::StringView AValue) {
  FDisplayName = CutDescriptionText(AValue, 30);
}

// The expansion happens on storing, so SQL() may return a text other than the one passed in.
// Unlike the names, it is not cut to a length.
void TQvBusinessKeyDescRecord::SetSQL(vcl::StringView AValue) { FSQL = backend::ExpandSQLMacros(AValue, false); }

void TQvBusinessKeyDescRecord::InitializeIDKey() {
  // Clearing first resets the members not set below, such as FJoinSQL and FExpressionFieldCode,
  // when a used record is initialised again.
  Clear();
  SetName(u"ID");
  DataType = ktString;
  SetDisplayName(SIDKeyDisplayName);
  SetExpression(u"ID");
  SetSQL(u"A.ID");
  Flags = KeyFlag(kfInternal);
}

// Callers should test only the sign of the result, as the ktASCIIString branch passes on what
// CompareText returns.
vcl::Integer CfxBusinessKey::Compare(TQvKeyDataType DataType, vcl::StringView Key1, vcl::StringView Key2) {
  switch (DataType) {
    case ktString:
      return qrl::QRLString::CompareTextWithStringSort(Key1, Key2, true);
    case ktASCIIString:
      return vcl::CompareText(Key1, Key2);
    case ktInteger:
      return Sign(IntegerKey(Key1), IntegerKey(Key2));
    case ktFloat:
    case ktCurrency:
      return Sign(FloatKeyValue(Key1), FloatKeyValue(Key2));
    case ktDateTime:
      return Sign(DateTimeKey(Key1), DateTimeKey(Key2));
    case ktUnknown:
      break;
  }
  // The answer is the same with the keys swapped and for equal keys, so it is no order to sort by;
  // CompareTakeIntoAccountKeyType handles ktUnknown itself for that reason.
  return -1;
}

vcl::Integer CfxBusinessKey::CompareTakeIntoAccountKeyType(vcl::StringView AString1, vcl::StringView AString2,
                                                           TQvKeyDataType AKeyType) {
  switch (AKeyType) {
    case ktUnknown:
      return qrl::QRLString::CompareTextWithStringSort(AString1, AString2, true);
    case ktInteger:
    case ktFloat:
    case ktCurrency:
    case ktDateTime:
      // Empty texts are settled before Compare, which would count them as 0 and place them between
      // "-5" and "5". Here "" against "5" gives 1, "5" against "" gives -1, and two empty texts
      // give 0.
      if (AString1.empty() || AString2.empty()) return AString1.empty() == AString2.empty() ? 0 : (AString1.empty() ? 1 : -1);
      return Compare(AKeyType, AString1, AString2);
    default:
      return Compare(AKeyType, AString1, AString2);
  }
}

}  // namespace business
