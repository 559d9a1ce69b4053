// Business keys: the key description record by which a business class declares an ordering or
// look-up of its objects, and the comparison of key values given as text by key data type.
//
//   TQvBusinessKeyDescRecord key;
//   key.InitializeIDKey();                                         // the default "ID" key
//   CfxBusinessKey::Compare(qrl::ktInteger, u"9", u"10");           // -1
//   CfxBusinessKey::CompareTakeIntoAccountKeyType(u"", u"5", qrl::ktInteger);   // 1: empty sorts last
//   CfxBusinessKey::Compare(qrl::ktString, u"chata", u"hrad");      // 1: Czech collation ("ch" after "h")
//
// Comparison never raises for bad texts: a number that does not convert counts as 0.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "runtime/QvKeyStrings.h"

namespace business {

using qrl::TQvKeyDataType;
using qrl::ktUnknown;
using qrl::ktString;
using qrl::ktASCIIString;
using qrl::ktInteger;
using qrl::ktFloat;
using qrl::ktCurrency;
using qrl::ktDateTime;

/// The first AMost code units of AValue, the texts of key and field descriptions cut to their
/// longest; a character of two units (a surrogate pair) that the cut would halve is left out whole.
vcl::String CutDescriptionText(vcl::StringView AValue, size_t AMost);

enum TQvBusinessKeyFlag : uint8_t {
  kfDefault,
  kfInternal,
  kfIndexed,
  kfUnique,
  kfImmutable,
  kfDefaultTextKey,
  kfForSearch,
  kfNotForCombo,
  kfNoSQLFragment,
  kfWhisperer,
  kfDoNotCreateCrossTableIndex,
};
/// A set of key flags: bit n stands for the flag of ordinal n.
using TQvBusinessKeyFlags = uint16_t;
/// The set holding the one flag AFlag.
constexpr TQvBusinessKeyFlags KeyFlag(TQvBusinessKeyFlag AFlag) { return static_cast<TQvBusinessKeyFlags>(1u << AFlag); }
/// A set of the action numbers 0..7: bit n stands for action n.
using TQvBusinessKeyActionMap = uint8_t;

/// The description of one key of a business class. Name and DisplayName keep at most 30 characters;
/// SQL stores its text with the SQL-dialect macros expanded.
struct TQvBusinessKeyDescRecord {
  vcl::String FName;
  vcl::String FDisplayName;
  vcl::Integer FExpressionFieldCode = 0;
  vcl::String FExpression;
  vcl::String FSQL;
  vcl::String FJoinSQL;
  vcl::String FSimpleFilterCondition;
  vcl::String FOrderLinkID;
  vcl::Integer FCheckClearKeyStructure = 2147483647;
  TQvKeyDataType DataType = ktUnknown;
  TQvBusinessKeyFlags Flags = 0;
  TQvBusinessKeyActionMap Map = 0;

  const vcl::String& Name() const { return FName; }
  /// Keeps the first 30 characters of AValue.
  void SetName(vcl::StringView AValue);
  const vcl::String& DisplayName() const { return FDisplayName; }
  /// Keeps the first 30 characters of AValue.
  void SetDisplayName(vcl::StringView AValue);
  const vcl::String& SQL() const { return FSQL; }
  /// Stores AValue with the SQL-dialect macros expanded for the current database engine.
  void SetSQL(vcl::StringView AValue);
  const vcl::String& Expression() const { return FExpression; }
  void SetExpression(vcl::StringView AValue) { FExpression = vcl::String(AValue); }

  /// Every text empty, fExpressionFieldCode 0, fCheckClearKeyStructure MaxInt, DataType ktUnknown,
  /// no flags, an empty map.
  void Clear() { *this = TQvBusinessKeyDescRecord(); }
  /// The default key of every business class: Clear, then name "ID", text type, caption
  /// "Interní identifikátor", expression "ID", SQL "A.ID", flags exactly kfInternal.
  void InitializeIDKey();
  void InitializeExpressionFieldCode(vcl::Integer AValue) { FExpressionFieldCode = AValue; }

  friend bool operator==(const TQvBusinessKeyDescRecord&, const TQvBusinessKeyDescRecord&) = default;
};
using PQvBusinessKeyDescRecord = TQvBusinessKeyDescRecord*;

/// The value of a float key as CfxBusinessKey::Compare orders it: the number in the platform's
/// format; 0 for an empty or unconvertible text, and for NaN (which would be equal to every number).
vcl::Extended FloatKeyValue(vcl::StringView AKey);

/// The value of a date key: a number in the platform's format, or a date with or without a time of
/// day as the platform writes it ("16.12.2025 12:00:00", as rows read from the database give a date
/// column's key). False for an empty or unconvertible text.
bool TryDateTimeKeyValue(vcl::StringView AKey, double& AValue);

class CfxBusinessKey {
 public:
  CfxBusinessKey() = delete;

  /// Orders Key1 against Key2 by DataType: ktString by the locale's string sort ignoring case (-1,
  /// 0, 1); ktASCIIString ignoring ASCII case (sign only); ktInteger as 32-bit integers, ktFloat,
  /// ktCurrency and ktDateTime as floating-point numbers in the platform's format, a ktDateTime key
  /// also as a date text (TryDateTimeKeyValue) (-1, 0, 1; an empty or unconvertible text counts as
  /// 0); ktUnknown does not compare and answers -1.
  static vcl::Integer Compare(TQvKeyDataType DataType, vcl::StringView Key1, vcl::StringView Key2);
  /// As Compare, except: ktUnknown compares as ktString; for the number and date types an empty
  /// text sorts after every value (empty against non-empty 1, non-empty against empty -1, two
  /// empty texts 0).
  static vcl::Integer CompareTakeIntoAccountKeyType(vcl::StringView AString1, vcl::StringView AString2,
                                                    TQvKeyDataType AKeyType);
};

}  // namespace business
