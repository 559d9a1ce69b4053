// A small in-memory dataset: field definitions with types, fields, records, navigation and the
// browse/edit/insert states. It offers what the data-tree marshal needs of a dataset and nothing
// more: no indexes, filters, lookups, master/detail links or data-aware controls.
//
//   vcl::TDataSet ds;
//   ds.FieldDefs().Add(u"Name", vcl::ftString, 20, false);
//   ds.Open();                       // fields are made from the definitions
//   ds.Append(); ds.Fields(0).SetAsString(u"x"); ds.Post();
//   for (ds.First(); !ds.Eof(); ds.Next()) use(ds.FieldByName(u"Name").AsString());
//
// Closing the dataset discards its records. Errors raise EDatabaseError.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcl/Types.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EDatabaseError, Exception);

/// The dataset field types; the ordinals are stored by callers and must not change.
enum TFieldType : Integer {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
  ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
  ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
  ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TFieldDef {
  String Name;
  TFieldType DataType = ftUnknown;
  Integer Size = 0;
  bool Required = false;
};

class TFieldDefs {
 public:
  void Clear() { fItems.clear(); }
  void Add(const String& AName, TFieldType ADataType, Integer ASize, bool ARequired);
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  const TFieldDef& Items(Integer AIndex) const;

 private:
  std::vector<TFieldDef> fItems;
};

/// One value of a record: null or the value of the field's kind.
struct TFieldValue {
  bool Null = true;
  String Text;     // text fields
  Int64 Int = 0;   // integer, Boolean and 64-bit fields
  double Float = 0;
  TBytes Bytes;    // byte and blob fields
};

class TDataSet;

/// A column of an open dataset; reads and writes the value of the current record. Writing needs
/// the edit or insert state.
class TField {
 public:
  TField(TDataSet& ADataSet, Integer AIndex, const TFieldDef& ADef)
      : fDataSet(ADataSet), fIndex(AIndex), fName(ADef.Name), fDataType(ADef.DataType), fSize(ADef.Size) {}

  const String& FieldName() const { return fName; }
  TFieldType DataType() const { return fDataType; }
  Integer Size() const { return fSize; }
  Integer Index() const { return fIndex; }

  bool IsNull() const;
  /// Each reads the value converted to the kind asked for; a null value reads as "", 0, False or
  /// no bytes. A text that is no number raises EConvertError when read as a number.
  String AsString() const;
  Integer AsInteger() const;
  Int64 AsLargeInt() const;
  bool AsBoolean() const;
  double AsFloat() const;
  TBytes AsBytes() const;

  /// Each stores the value converted to the field's kind.
  void SetAsString(StringView AValue);
  void SetAsInteger(Integer AValue);
  void SetAsLargeInt(Int64 AValue);
  void SetAsBoolean(bool AValue);
  void SetAsFloat(double AValue);
  void SetAsBytes(const TBytes& AValue);
  /// Makes the value null.
  void Clear();

 private:
  const TFieldValue& Value() const;
  TFieldValue& EditValue();

  TDataSet& fDataSet;
  Integer fIndex;
  String fName;
  TFieldType fDataType;
  Integer fSize;
};

class TDataSet {
 public:
  TDataSet() = default;
  virtual ~TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  TFieldDefs& FieldDefs() { return fFieldDefs; }

  bool Active() const { return fState != dsInactive; }
  TDataSetState State() const { return fState; }
  /// Makes one field per definition and moves to the first record. Raises EDatabaseError for a
  /// definition of type ftUnknown or a name used twice (ignoring ASCII case).
  void Open();
  /// Drops the fields, the records and any pending change.
  void Close();

  Integer FieldCount() const { return static_cast<Integer>(fFields.size()); }
  TField& Fields(Integer AIndex);
  /// EDatabaseError "Field '<name>' not found" when absent.
  TField& FieldByName(StringView AName);

  Integer RecordCount() const { return static_cast<Integer>(fRecords.size()); }
  bool IsEmpty() const { return fRecords.empty(); }
  /// The current record's position from 1; 0 when there is none or while inserting.
  Integer RecNo() const;
  /// Moves to the record at position ARecNo from 1 (EDatabaseError when out of range).
  void SetRecNo(Integer ARecNo);
  bool Eof() const { return fEof; }
  bool Bof() const { return fBof; }
  void First();
  void Last();
  void Next();
  void Prior();

  /// Edit state on the current record (a new record when the dataset is empty).
  void Edit();
  /// Posts a pending change (drops a pending record no field was written to), then starts a new record to be added at the end.
  void Append();
  /// Stores the pending change; nothing in browse state.
  void Post();
  /// Drops the pending change; nothing in browse state.
  void Cancel();
  /// Drops a pending change and deletes the current record (EDatabaseError on an empty dataset).
  void Delete();

 private:
  friend class TField;
  void CheckActive() const;
  void CheckBrowseMode();

  TFieldDefs fFieldDefs;
  std::vector<std::unique_ptr<TField>> fFields;
  std::vector<std::vector<TFieldValue>> fRecords;
  std::vector<TFieldValue> fBuffer;  // the pending record in edit and insert state
  Integer fCurrent = -1;             // index of the current record; -1 when none
  TDataSetState fState = dsInactive;
  bool fModified = false;           // a field was written since Edit or Append
  bool fEof = true;
  bool fBof = true;
};

}  // namespace vcl
