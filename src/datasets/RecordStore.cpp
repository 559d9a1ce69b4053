/*
 * Edits a vector of records by index; ids still find records whose index has shifted.
 */
#include "datasets/RecordStore.h"

namespace vcl {

TStoredRecord& TRecordStore::Insert(Integer AIndex) {
  TStoredRecord r;
  r.Id = ++FLastId;
  // A later insert can invalidate this reference.
  return *FRecords.insert(FRecords.begin() + AIndex, std::move(r));
}

void TRecordStore::Delete(Integer AIndex) { FRecords.erase(FRecords.begin() + AIndex); }

void TRecordStore::Clear() {
  FRecords.clear();
  FLastId = 0;
  Position = -1;
}

Integer TRecordStore::IndexOfId(Integer AId, Integer AHint) const {
  // A stale hint falls through to the scan.
  if (AHint >= 0 && AHint < Count() && At(AHint).Id == AId) return AHint;
  for (Integer i = 0; i < Count(); ++i)
    if (At(i).Id == AId) return i;
  return -1;
}

}  // namespace vcl
