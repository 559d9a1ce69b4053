// What a dataset offers the expression evaluator: the typed snapshot of one field's current value,
// and the interface of a dataset whose fields an evaluator reads by name.
//
//   TFieldToEvaluatorData d = dataset->GetFieldToEvaluatorData(u"PRICE");
//   if (d.DataType == vcl::ftFloat) use(d.DataDouble);
//
// A dataset answers the interface without counting references. Not thread-safe.
#pragma once

#include "base/Interface.h"
#include "base/Types.h"
#include "datasets/DB.h"

namespace business {

/// The typed value of one field as the expression evaluator takes it.
struct TFieldToEvaluatorData {
  vcl::TFieldType DataType = vcl::ftUnknown;
  int64_t DataInt = 0;
  double DataDouble = 0;
  vcl::String DataString;
  bool DataBoolean = false;

  /// The snapshot of AField's current value: texts (ftString, ftVarBytes, ftMemo, ftWideString,
  /// ftGuid, ftFixedChar, ftFixedWideChar, ftWideMemo) in DataString; ftSmallint, ftInteger, ftWord,
  /// ftAutoInc, ftLargeint in DataInt (whole, 64 bits); ftBoolean in DataBoolean;
  /// ftFloat, ftCurrency, ftBCD, ftFMTBcd in DataDouble; dates, times and time stamps in DataString
  /// and DataDouble. Other
  /// types, and nullptr, give the empty snapshot (ftUnknown).
  static TFieldToEvaluatorData Create(const vcl::TField* AField);
};

/// A dataset whose fields the expression evaluator reads.
struct IQvDataSetToEvaluator : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BEBF2688-BA69-4B4D-86DF-A0BEFAFC2970}");
  /// The snapshot of the field of that name; the empty snapshot when there is none.
  virtual TFieldToEvaluatorData GetFieldToEvaluatorData(const vcl::String& AFieldName) = 0;
  /// The field's display text ("*****" when data protection hides it); empty when there is none.
  virtual vcl::String GetFieldDisplayText(const vcl::String& AFieldName) = 0;

 protected:
  ~IQvDataSetToEvaluator() = default;
};

}  // namespace business
