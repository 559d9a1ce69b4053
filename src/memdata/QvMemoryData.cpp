/*
 * Answers questions about fields by name and turns the table's record overflow into a message for
 * the user. Checking definitions and opening translate that overflow alike, so a caller can test a
 * structure first and meet the same exception type.
 */
#include "memdata/QvMemoryData.h"

#include "memdata/MemDataTexts.h"
#include "memdata/ProtectedField.h"

namespace cmpl {

using namespace vcl;

String TQvMemoryDataset::GetCLSIDForField(const String& AFieldName) {
  String clsid;
  if (OnGetCLSIDForField) OnGetCLSIDForField(this, AFieldName, clsid);
  return clsid;
}

// The closing ";" does no harm when the list goes back to SortOnFields, which skips empty parts.
String TQvMemoryDataset::IndexFields() const {
  String names;
  for (Integer i = 0; i < IndexFieldCount(); ++i) names += GetIndexField(i) + u";";
  return names;
}

TFieldToEvaluatorData TQvMemoryDataset::GetFieldToEvaluatorData(const String& AFieldName) {
  return TFieldToEvaluatorData::Create(FindField(AFieldName));
}

String TQvMemoryDataset::GetFieldDisplayText(const String& AFieldName) {
  const TField* f = FindField(AFieldName);
  return f ? GetProtectedDisplayText(*f) : String();
}

HRESULT TQvMemoryDataset::QueryInterface(const TGUID& AIID, void** AObj) noexcept {
  // Tested before the base, which clears AObj and refuses an interface it does not know.
  if (AIID == IQvDataSetToEvaluator::IID) {
    *AObj = static_cast<IQvDataSetToEvaluator*>(this);
    return S_OK;
  }
  return TQALMemoryDataset::QueryInterface(AIID, AObj);
}

void TQvMemoryDataset::CheckFieldDefs(const TFieldDefs& ADefs) const {
  try {
    TQALMemoryDataset::CheckFieldDefs(ADefs);
  } catch (const ERxMemDSRecordSizeOverflow&) {
    throw EQvDataSetException(String(SMemoryRecordTooLarge));
  }
}

void TQvMemoryDataset::OpenCursor(bool AInfoQuery) {
  try {
    // An overflow is reported at once; other failures reach the general handler, whose second
    // attempt runs outside the try block, so its exception goes to the caller as it is.
    TQALMemoryDataset::OpenCursor(AInfoQuery);
  } catch (const ERxMemDSRecordSizeOverflow&) {
    throw EQvDataSetException(String(SMemoryRecordTooLarge));
  } catch (const Exception&) {
    // What the failed attempt made is undone before the second one.
    CloseCursor();
    TQALMemoryDataset::OpenCursor(AInfoQuery);
  }
}

}  // namespace cmpl
