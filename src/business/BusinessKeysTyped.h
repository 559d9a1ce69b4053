// Key values compared by the parameter data type of the platform's parameter tree, and the mapping
// between parameter data types and key data types.
//
//   CfxBusinessKeyTyped::Compare(core::dtBoolean, u"ano", u"N");   // -1: True orders before False
//   CfxBusinessKeyTyped::KeyDataTypeFromDataType(core::dtBCD);     // ktFloat
#pragma once

#include "business/BusinessKeys.h"
#include "core/Params.h"

namespace business {

class CfxBusinessKeyTyped {
 public:
  CfxBusinessKeyTyped() = delete;

  /// dtString and dtGuid: the locale's string sort ignoring case. dtBoolean: a text is True when its
  /// upper case is one of A, ANO, Y, YES, T, TRUE, 1, +, else False, and True orders before False.
  /// dtInt64 and dtAutoInc: as 64-bit numbers, an empty value last, an unconvertible one as 0.
  /// Every other type: CfxBusinessKey::CompareTakeIntoAccountKeyType by KeyDataTypeFromDataType.
  static vcl::Integer Compare(core::TQvDataType ADataType, vcl::StringView AString1, vcl::StringView AString2);
  /// -1 for a null parameter; else Compare(its data type, its value as text, AString).
  static vcl::Integer CompareParameterWithString(const core::TQvParameter* AParam, vcl::StringView AString);
  /// dtString ktString; dtSmallint, dtInteger, dtWord ktInteger; dtFloat, dtBCD ktFloat; dtCurrency
  /// ktCurrency; dtDate, dtTime, dtDateTime ktDateTime; any other (dtInt64 and dtAutoInc too) ktUnknown.
  static TQvKeyDataType KeyDataTypeFromDataType(core::TQvDataType ADataType);
  /// ktString and ktASCIIString dtString; ktInteger dtInteger; ktFloat dtFloat; ktCurrency
  /// dtCurrency; ktDateTime dtDateTime; ktUnknown dtUnknown.
  static core::TQvDataType DataTypeFromKeyDataType(TQvKeyDataType AKeyDataType);
};

}  // namespace business
