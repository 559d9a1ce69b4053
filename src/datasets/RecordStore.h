// The record list behind a dataset that keeps its records in memory: each record is a block of
// stored bytes, its blob values and an id that never repeats within the list. The list only stores;
// the dataset lays the bytes out and moves the cursor.
#pragma once

#include <vector>

#include "base/Types.h"

namespace vcl {

/// One stored record.
struct TStoredRecord {
  Integer Id = 0;
  std::vector<Byte> Data;
  std::vector<TBytes> Blobs;
};

class TRecordStore {
 public:
  /// The cursor: -1 before the first record, Count() after the last.
  Integer Position = -1;

  Integer Count() const noexcept { return static_cast<Integer>(FRecords.size()); }
  TStoredRecord& At(Integer AIndex) { return FRecords[static_cast<size_t>(AIndex)]; }
  const TStoredRecord& At(Integer AIndex) const { return FRecords[static_cast<size_t>(AIndex)]; }
  /// Inserts an empty record with a new id at AIndex (0..Count()) and returns it.
  TStoredRecord& Insert(Integer AIndex);
  /// Removes the record at AIndex.
  void Delete(Integer AIndex);
  /// Removes every record; ids start again.
  void Clear();
  /// The position of the record with AId, trying AHint first; -1 when there is none.
  Integer IndexOfId(Integer AId, Integer AHint) const;

 private:
  std::vector<TStoredRecord> FRecords;
  Integer FLastId = 0;
};

}  // namespace vcl
