// Static helpers for datasets: appending that inserts into an empty dataset, the edit-state tests
// and post, and field definitions made from a backend row-buffer structure. The mapping from the
// platform's data types to field types is the one the business datasets use for their fields.
//
//   dynsql::CFxDataset::FillDatasetDefs(structure, dataset);   // before opening
//   dynsql::CFxDataset::PostIfInEditModes(&dataset);
#pragma once

#include "backend/Data.h"
#include "core/Params.h"
#include "datasets/DB.h"

namespace dynsql {

/// The field type of a platform data type (dtString ftWideString, dtBytes, dtVarBytes and dtBlob
/// ftBlob, dtMemo ftWideMemo, dtInt64 ftLargeint, ...); ftUnknown for dtUnknown, dtGuid, dtList,
/// dtObject and dtInterface.
vcl::TFieldType FieldTypeOfDataType(core::TQvDataType AType);
/// True for the field types whose definitions carry no size (numbers, dates, booleans, ftUnknown).
bool IsFixedSizeFieldType(vcl::TFieldType AType);

class CFxDataset {
 public:
  CFxDataset() = delete;
  /// Insert on an empty dataset that is not being edited (the new record on top), else Append.
  /// ADataSet must be given (EAssertionFailed).
  static void Append(vcl::TDataSet* ADataSet);
  /// True in dsEdit, dsInsert and dsSetKey; false for nullptr.
  static bool CanChangeDataset(const vcl::TDataSet* ADataSet);
  /// Post in dsEdit, dsInsert and dsSetKey; nothing otherwise (and for nullptr).
  static void PostIfInEditModes(vcl::TDataSet* ADataSet);
  /// Replaces ADataSet's field definitions by one required definition per field of AStructure: the
  /// field type of its data type, ftDateTime for a name holding "$DATE" (any letter case); no size
  /// for the fixed-size types, else the character length of a text field or the value size of
  /// another.
  static void FillDatasetDefs(const backend::TQvRowBufferStructure& AStructure, vcl::TDataSet& ADataSet);
};

}  // namespace dynsql
