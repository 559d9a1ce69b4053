// What datasets offer to controls and the expression evaluator beside the dataset protocol: the
// interfaces of data protection, of typed field values for the evaluator, of Unicode questions per
// field and of moving a record within its dataset; the typed snapshot of a field's value; the
// datasets' error class; and the access test of data protection.
//
//   if (!cmpl::Accessible(field.DataSet(), field.FieldName(), u"")) text = u"*****";
//
// A dataset answers these interfaces without counting references: it lives as long as its owner
// keeps it. Not thread-safe.
#pragma once

#include "vcl/DB.h"
#include "vcl/Exceptions.h"
#include "vcl/Interface.h"
#include "vcl/Types.h"

namespace cmpl {

using vcl::Exception;

/// An error of a business or memory dataset, with its message.
VCL_DECLARE_EXCEPTION(EQvDataSetException, Exception);

/// A dataset that hides the values of some fields from the user.
struct IQvDatasetDataProtection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A54437EE-83C5-4434-924E-74373704A03A}");
  /// True when the user may see the field AFieldName (of the object link AObjectLinkField).
  virtual bool Accessible(const vcl::String& AFieldName, const vcl::String& AObjectLinkField) = 0;
  /// True when the user may see AField.
  virtual bool AccessibleByField(vcl::TField* AField) = 0;

 protected:
  ~IQvDatasetDataProtection() = default;
};

/// The typed value of one field as the expression evaluator takes it.
struct TFieldToEvaluatorData {
  vcl::TFieldType DataType = vcl::ftUnknown;
  vcl::Integer DataInt = 0;
  double DataDouble = 0;
  vcl::String DataString;
  bool DataBoolean = false;

  /// The snapshot of AField's current value: texts (ftString, ftVarBytes, ftMemo, ftWideString,
  /// ftGuid) in DataString; ftSmallint, ftInteger, ftWord in DataInt; ftBoolean in DataBoolean;
  /// ftFloat, ftCurrency, ftBCD in DataDouble; dates and times in DataString and DataDouble. Other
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

/// A dataset that says which fields hold Unicode text.
struct IQvDatasetFields : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CCE68886-F694-4AF6-BDD2-4C0CF7093381}");
  /// True when the field of that name holds Unicode text.
  virtual bool HasUnicodeData(const vcl::String& AFieldName) = 0;

 protected:
  ~IQvDatasetFields() = default;
};

/// A dataset whose current record can change places with its neighbour.
struct IQvMoveRecord : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C14638E8-E9B9-4F1B-963D-BBE0510D34F6}");
  /// Exchanges the current record with the one before it; the cursor stays on the moved record.
  /// Nothing while editing or inserting, nor on the first record.
  virtual void MoveRecordUp() = 0;
  /// Exchanges the current record with the one after it, as MoveRecordUp.
  virtual void MoveRecordDown() = 0;

 protected:
  ~IQvMoveRecord() = default;
};

/// True when ADataSet is nullptr or does not protect its data, else what its
/// IQvDatasetDataProtection says of AFieldName and AObjectLinkField.
bool Accessible(vcl::TDataSet* ADataSet, const vcl::String& AFieldName, const vcl::String& AObjectLinkField);

}  // namespace cmpl
