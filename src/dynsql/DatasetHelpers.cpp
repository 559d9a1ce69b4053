/*
 * Translates platform data types into dataset field types and rebuilds a dataset's field
 * definitions from a row-buffer structure with that translation. It also inserts, appends and
 * posts records according to the dataset's state, with one shared test deciding which states count
 * as editing. Nothing is kept between calls.
 */
#include "dynsql/DatasetHelpers.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace dynsql {

vcl::TFieldType FieldTypeOfDataType(core::TQvDataType AType) {
  using namespace vcl;
  switch (AType) {
    case core::dtString: return ftWideString;
    case core::dtSmallint: return ftSmallint;
    case core::dtInteger: return ftInteger;
    case core::dtWord: return ftWord;
    case core::dtBoolean: return ftBoolean;
    case core::dtFloat: return ftFloat;
    case core::dtCurrency: return ftCurrency;
    case core::dtBCD: return ftBCD;
    case core::dtDate: return ftDate;
    case core::dtTime: return ftTime;
    case core::dtDateTime: return ftDateTime;
    // Three binary types become one field type, so the data type cannot be told back from the
    // field type.
    case core::dtBytes: case core::dtVarBytes: case core::dtBlob: return ftBlob;
    case core::dtAutoInc: return ftAutoInc;
    case core::dtMemo: return ftWideMemo;
    case core::dtGraphic: return ftGraphic;
    case core::dtFmtMemo: return ftFmtMemo;
    case core::dtTypedBinary: return ftTypedBinary;
    case core::dtCursor: return ftCursor;
    case core::dtInt64: return ftLargeint;
    default: return ftUnknown;
  }
}

bool IsFixedSizeFieldType(vcl::TFieldType AType) {
  using namespace vcl;
  switch (AType) {
    // Counting ftUnknown here gives a field of an unmapped data type the size 0.
    case ftUnknown: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat: case ftCurrency:
    case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftAutoInc: case ftLargeint:
      return true;
    default:
      return false;
  }
}

namespace {
bool InEditModes(vcl::TDataSetState AState) {
  return AState == vcl::dsEdit || AState == vcl::dsInsert || AState == vcl::dsSetKey;
}
}  // namespace

void CFxDataset::Append(vcl::TDataSet* ADataSet) {
  VCL_ASSERT(ADataSet != nullptr);
  // Insert needs both conditions: a dataset with no records that is already in dsInsert still goes
  // to Append.
  if (ADataSet->RecordCount() == 0 && !InEditModes(ADataSet->State())) ADataSet->Insert();
  else ADataSet->Append();
}

bool CFxDataset::CanChangeDataset(const vcl::TDataSet* ADataSet) {
  // The null test comes first so that State is not read through a null pointer; PostIfInEditModes
  // relies on it.
  return ADataSet && InEditModes(ADataSet->State());
}

void CFxDataset::PostIfInEditModes(vcl::TDataSet* ADataSet) {
  if (CanChangeDataset(ADataSet)) ADataSet->Post();
}

void CFxDataset::FillDatasetDefs(const backend::TQvRowBufferStructure& AStructure, vcl::TDataSet& ADataSet) {
  ADataSet.FieldDefs().Clear();
  for (vcl::Integer i = 0; i < AStructure.FieldCount(); ++i) {
    const backend::TQvRowBufferField& f = AStructure.GetField(i);
    vcl::TFieldType type = FieldTypeOfDataType(f.FDataType);
    // The name overrides the type before the size is chosen: a text field of 20 characters named
    // "X$DATE" becomes ftDateTime with size 0.
    if (vcl::UpperCase(f.FFieldName).find(u"$DATE") != vcl::String::npos) type = vcl::ftDateTime;
    vcl::Integer size = 0;
    if (!IsFixedSizeFieldType(type)) size = f.FDataType == core::dtString ? f.GetCharLength() : f.GetValueSize();
    ADataSet.FieldDefs().Add(f.FFieldName, type, size, true);
  }
}

}  // namespace dynsql
