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

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/DataSetToEvaluator.h"
#include "datasets/DB.h"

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

// The field snapshot and the evaluator's dataset interface belong to the business layer, whose
// evaluator reads them.
using business::IQvDataSetToEvaluator;
using business::TFieldToEvaluatorData;

/// A dataset that says which fields hold Unicode text.
struct IQvDatasetFields : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CCE68886-F694-4AF6-BDD2-4C0CF7093381}");
  /// True when the field of that name holds Unicode text.
  virtual bool HasUnicodeData(const vcl::String& AFieldName) = 0;

 protected:
  ~IQvDatasetFields() = default;
};

/// A dataset that tells which characters may be typed into each of its fields.
struct IQvValidationCharObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{31EE3889-B63C-49E7-ADBA-B9BD440AFAE1}");
  /// Whether AKey may be typed into the field named AFieldName.
  virtual bool IsValidChar(const vcl::String& AFieldName, vcl::Char AKey) = 0;

 protected:
  ~IQvValidationCharObject() = default;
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
