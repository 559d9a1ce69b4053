// A dataset over a plain vector of rows that implements the record-buffer overridables itself, and
// a recorder of the dataset's events: the doubles of the dataset and data-link tests.
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/SysUtils.h"
#include "datasets/DB.h"

namespace dbtest {

using vcl::Integer;
using vcl::String;

// Keeps a dataset's rows in memory, so that TDataSet and the data links can be exercised without a
// database, and logs the events it fires. GetRecord moves FPos and copies a TRow out of Rows into
// a record buffer; GetFieldData and SetFieldData work on that buffer, and InternalPost,
// InternalAddRecord and InternalDelete carry changes back to Rows. A buffer finds its stored row
// again by the Id in its bookmark, because positions shift when rows are inserted or deleted.
// TEventLog is independent of the row storage: Attach hooks it to a dataset, and its handlers
// append to Lines in firing order.
struct TRow {
  Integer Id = 0;
  String Name;
  double Amount = 0;
};

/// Fields "Id" (ftInteger), "Name" (ftWideString 20) and "Amount" (ftFloat) over Rows. A bookmark is
/// the row's Id; the cursor is a position in Rows (-1 before the first, Rows.size() after the last).
class TVectorDataSet : public vcl::TDataSet {
 public:
  // Ids must differ from row to row: bookmarks hold nothing but the Id, and IndexOf stops at the
  // first match.
  std::vector<TRow> Rows;
  // The next Id to hand out. Starting at 1000 keeps generated Ids clear of small hand-written ones
  // such as 1 to 5 in FiveRows.
  int NextId = 1000;

  explicit TVectorDataSet(std::vector<TRow> ARows = {}, vcl::TComponent* AOwner = nullptr)
      : TDataSet(AOwner), Rows(std::move(ARows)) {}
  // Closes while this class's overrides still apply. Once the base destructor runs, virtual calls
  // no longer reach FreeRecordBuffer or InternalClose here.
  ~TVectorDataSet() override { Close(); }

  // Writes straight to Rows, past the dataset: no event fires, and record buffers already filled
  // do not change.
  void AddRow(const String& AName, double AAmount) { Rows.push_back({NextId++, AName, AAmount}); }

 protected:
  // A record buffer: the header (the row, null flags, bookmark and flag), then the calculated area.
  struct THeader {
    TRow Row;
    // In field order Id, Name, Amount, so the index is FieldNo - 1. A new record is null
    // throughout until SetFieldData clears a flag.
    bool Null[3] = {true, true, true};
    Integer Bookmark = 0;  // the Id of the stored row (of the row to insert before, for a new one)
    vcl::TBookmarkFlag Flag = vcl::bfCurrent;
  };
  // Rounded up to a multiple of 16, where the calculated area begins: a header of 72 bytes would
  // give (72 + 15) / 16 * 16 = 80, and one of 80 stays 80.
  static constexpr Integer kHeaderSize = static_cast<Integer>((sizeof(THeader) + 15) / 16 * 16);
  static THeader& H(vcl::TRecordBuffer ABuffer) { return *std::launder(reinterpret_cast<THeader*>(ABuffer)); }

  // The trailing () zeroes the whole block, so the calculated fields start out null (their leading
  // byte is 0). The header is then constructed in place, because its String member needs a real
  // constructor call before anything is assigned to it.
  vcl::TRecordBuffer AllocRecordBuffer() override {
    auto* b = new vcl::Byte[static_cast<size_t>(kHeaderSize + CalcFieldsSize())]();
    new (b) THeader();
    return b;
  }
  // The array holds plain bytes, so delete[] runs no destructor for the header; without the
  // explicit call the String in it would not be released.
  void FreeRecordBuffer(vcl::TRecordBuffer& ABuffer) override {
    H(ABuffer).~THeader();
    delete[] ABuffer;
    ABuffer = nullptr;
  }
  // Covers the header without the calculated area, and so doubles as the offset of that area in
  // GetFieldData and SetFieldData.
  Integer GetRecordSize() override { return kHeaderSize; }
  void GetBookmarkData(vcl::TRecordBuffer ABuffer, void* AData) override {
    std::memcpy(AData, &H(ABuffer).Bookmark, sizeof(Integer));
  }
  void SetBookmarkData(vcl::TRecordBuffer ABuffer, const void* AData) override {
    std::memcpy(&H(ABuffer).Bookmark, AData, sizeof(Integer));
  }
  vcl::TBookmarkFlag GetBookmarkFlag(vcl::TRecordBuffer ABuffer) override { return H(ABuffer).Flag; }
  void SetBookmarkFlag(vcl::TRecordBuffer ABuffer, vcl::TBookmarkFlag AValue) override { H(ABuffer).Flag = AValue; }

  Integer IndexOf(Integer AId) const {
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == AId) return static_cast<Integer>(i);
    return -1;
  }

  // Moves the cursor and fills ABuffer with the row it lands on. A row the filter rejects sends
  // gmNext and gmPrior round the loop to the next candidate, while gmCurrent has nowhere to go and
  // gives grError, or raises if ADoCheck is set. With no rows, gmNext from -1 meets -1 >= 0 - 1,
  // sets FPos to 0 and returns grEOF.
  vcl::TGetResult GetRecord(vcl::TRecordBuffer ABuffer, vcl::TGetMode AMode, bool ADoCheck) override {
    const Integer count = static_cast<Integer>(Rows.size());
    for (;;) {
      switch (AMode) {
        case vcl::gmNext:
          if (FPos >= count - 1) {
            FPos = count;
            return vcl::grEOF;
          }
          ++FPos;
          break;
        case vcl::gmPrior:
          if (FPos <= 0) {
            FPos = -1;
            return vcl::grBOF;
          }
          // From behind the last row (FPos == count) this gives count - 1, the last row. The min
          // also brings back a cursor left too far out after Rows has shrunk.
          FPos = std::min(FPos, count) - 1;
          break;
        case vcl::gmCurrent:
          if (FPos < 0) return vcl::grBOF;
          if (FPos >= count) return vcl::grEOF;
          break;
      }
      THeader& h = H(ABuffer);
      h.Row = Rows[static_cast<size_t>(FPos)];
      h.Null[0] = h.Null[1] = h.Null[2] = false;
      h.Bookmark = h.Row.Id;
      h.Flag = vcl::bfCurrent;
      // Comes after the row, null flags and bookmark are set, as calculations read the other
      // fields from this buffer, and before the filter, which can then test calculated values.
      GetCalcFields(ABuffer);
      if (RecordFilterAccepts(ABuffer)) return vcl::grOK;
      if (AMode == vcl::gmCurrent) {
        if (ADoCheck) vcl::DatabaseError(u"Record not found");
        return vcl::grError;
      }
    }
  }

  // Stands before the first row, not on it, so the following gmNext read delivers row 0.
  // InternalLast mirrors this for gmPrior.
  void InternalFirst() override { FPos = -1; }
  void InternalLast() override { FPos = static_cast<Integer>(Rows.size()); }
  void InternalGotoBookmark(const void* ABookmark) override {
    Integer id;
    std::memcpy(&id, ABookmark, sizeof id);
    const Integer i = IndexOf(id);
    if (i < 0) vcl::DatabaseError(u"Record not found");
    FPos = i;
  }
  // Unlike InternalGotoBookmark, a row that is gone leaves the cursor where it was and raises
  // nothing.
  void InternalSetToRecord(vcl::TRecordBuffer ABuffer) override {
    const Integer i = IndexOf(H(ABuffer).Bookmark);
    if (i >= 0) FPos = i;
  }
  void InternalOpen() override {
    // Cleared first so that reopening does not add the definitions twice. Their order gives the
    // field numbers 1 to 3 that GetFieldData and SetFieldData turn into indexes 0 to 2.
    FieldDefs().Clear();
    FieldDefs().Add(u"Id", vcl::ftInteger);
    FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    FieldDefs().Add(u"Amount", vcl::ftFloat);
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(sizeof(Integer));
    FPos = -1;
    FOpen = true;
  }
  void InternalClose() override {
    FOpen = false;
    // Undoes InternalOpen in reverse: the fields are unbound before the default ones are
    // destroyed.
    BindFields(false);
    if (DefaultFields()) DestroyFields();
  }
  bool IsCursorOpen() override { return FOpen; }
  void InternalInitRecord(vcl::TRecordBuffer ABuffer) override {
    H(ABuffer) = THeader();
  }
  // Stores the active buffer in Rows. An edit finds its row by the bookmark rather than by Row.Id,
  // which the edit itself may have changed. A new record goes before the bookmarked row if it is
  // flagged bfInserted and that row still exists, otherwise to the end: with FiveRows and bookmark
  // 3 it lands at index 2, between B and C.
  void InternalPost() override {
    THeader& h = H(ActiveBuffer());
    if (State() == vcl::dsEdit) {
      const Integer i = IndexOf(h.Bookmark);
      Rows[static_cast<size_t>(i)] = h.Row;
      FPos = i;
      return;
    }
    Integer at = static_cast<Integer>(Rows.size());
    if (h.Flag == vcl::bfInserted && IndexOf(h.Bookmark) >= 0) at = IndexOf(h.Bookmark);
    TRow row = h.Row;
    row.Id = NextId++;  // ids are given on post
    Rows.insert(Rows.begin() + at, row);
    // The buffer takes over the new Id as well, so that its bookmark now means the stored row and
    // no longer the one it was inserted before.
    h.Row.Id = h.Bookmark = row.Id;
    FPos = at;
  }
  void InternalAddRecord(vcl::TRecordBuffer ABuffer, bool AAppend) override {
    TRow row = H(ABuffer).Row;
    row.Id = NextId++;
    // The cursor may stand outside the rows, so it is clamped to a valid insert position: -1
    // becomes 0, and anything past the end becomes the end.
    const Integer at = AAppend ? static_cast<Integer>(Rows.size()) : std::max(0, std::min(FPos, static_cast<Integer>(Rows.size())));
    Rows.insert(Rows.begin() + at, row);
    FPos = at;
  }
  void InternalDelete() override {
    const Integer i = IndexOf(H(ActiveBuffer()).Bookmark);
    Rows.erase(Rows.begin() + i);
    // The cursor stays on the row that moved up into the gap, or steps back if the last one went:
    // deleting E of five gives min(4, 3) = 3, which is D. Deleting the only row gives -1.
    FPos = std::min(i, static_cast<Integer>(Rows.size()) - 1);
  }
  Integer GetRecordCount() const override { return static_cast<Integer>(Rows.size()); }
  // Counts from 1 over all of Rows, including rows a filter hides. 0 means no stored record: an
  // insert in progress or an empty dataset.
  Integer GetRecNo() const override {
    if (State() == vcl::dsInsert || IsEmpty()) return 0;
    return IndexOf(H(ActiveBuffer()).Bookmark) + 1;
  }
  void SetRecNoValue(Integer AValue) override {
    CheckBrowseMode();
    // Checked before DoBeforeScroll, so a bad number raises with the cursor unmoved and no scroll
    // event fired.
    if (AValue < 1 || AValue > static_cast<Integer>(Rows.size())) vcl::DatabaseError(u"Record not found");
    DoBeforeScroll();
    FPos = AValue - 1;
    Resync(vcl::rmCenter);
    DoAfterScroll();
  }

 public:
  bool BookmarkValid(const vcl::TBookmark& ABookmark) override {
    Integer id;
    // The size is tested first, since the copy below reads a full Integer.
    if (ABookmark.size() != sizeof id) return false;
    std::memcpy(&id, ABookmark.data(), sizeof id);
    return IndexOf(id) >= 0;
  }
  // Orders by position in Rows, not by Id: a row with Id 1000 inserted before the row with Id 3
  // compares as smaller. A bookmark whose row is gone counts as position -1, ahead of the existing
  // rows.
  Integer CompareBookmarks(const vcl::TBookmark& A, const vcl::TBookmark& B) override {
    Integer a, b;
    std::memcpy(&a, A.data(), sizeof a);
    std::memcpy(&b, B.data(), sizeof b);
    return IndexOf(a) < IndexOf(b) ? -1 : IndexOf(a) > IndexOf(b) ? 1 : 0;
  }

  // Returns false for a null value; a null ABuffer asks just whether there is a value. Fields
  // numbered 0 or less live in the calculated area, as one byte telling whether a value is
  // present, followed by the data at the field's Offset.
  bool GetFieldData(const vcl::TField* AField, void* ABuffer) override {
    vcl::TRecordBuffer b = GetActiveRecBuf();
    if (!b) return false;
    if (AField->FieldNo() <= 0) {
      const vcl::Byte* p = b + GetRecordSize() + AField->Offset();
      if (!p[0]) return false;
      if (ABuffer) std::memcpy(ABuffer, p + 1, static_cast<size_t>(AField->DataSize()));
      return true;
    }
    const THeader& h = H(b);
    const Integer k = AField->FieldNo() - 1;
    if (h.Null[k]) return false;
    if (!ABuffer) return true;
    if (k == 0) std::memcpy(ABuffer, &h.Row.Id, 4);
    if (k == 2) std::memcpy(ABuffer, &h.Row.Amount, 8);
    if (k == 1) {
      // Zeroing the whole field first leaves a terminator after a shorter name. The copy length is
      // doubled because a char16_t takes two bytes.
      std::memset(ABuffer, 0, static_cast<size_t>(AField->DataSize()));
      std::memcpy(ABuffer, h.Row.Name.data(), h.Row.Name.size() * 2);
    }
    return true;
  }

  void SetFieldData(vcl::TField* AField, const void* ABuffer) override {
    vcl::TRecordBuffer b = GetActiveRecBuf();
    if (!b || (State() != vcl::dsEdit && State() != vcl::dsInsert && State() != vcl::dsCalcFields))
      vcl::DatabaseError(u"Dataset not in edit or insert mode");
    if (AField->FieldNo() <= 0) {
      vcl::Byte* p = b + GetRecordSize() + AField->Offset();
      p[0] = ABuffer ? 1 : 0;
      if (ABuffer) std::memcpy(p + 1, ABuffer, static_cast<size_t>(AField->DataSize()));
    } else {
      // Runs before the header is touched, so a value that validation rejects by raising leaves
      // the record as it was.
      AField->Validate(ABuffer);
      THeader& h = H(b);
      const Integer k = AField->FieldNo() - 1;
      h.Null[k] = ABuffer == nullptr;
      if (k == 0) h.Row.Id = ABuffer ? *static_cast<const Integer*>(ABuffer) : 0;
      if (k == 2) h.Row.Amount = ABuffer ? *static_cast<const double*>(ABuffer) : 0;
      if (k == 1) h.Row.Name = ABuffer ? String(static_cast<const char16_t*>(ABuffer)) : String();
    }
    // Values written while fields are being calculated are results, not edits, and are not
    // announced as changes.
    if (State() != vcl::dsCalcFields) DataEvent(vcl::deFieldChange, reinterpret_cast<vcl::NativeInt>(AField));
  }

 private:
  Integer FPos = -1;
  bool FOpen = false;
};

/// Records the dataset's events as "Name:state" lines.
class TEventLog {
 public:
  std::vector<std::string> Lines;

  // The table is indexed by the state's ordinal, so it must follow the order of TDataSetState and
  // needs a new entry for each state added there.
  static const char* StateName(vcl::TDataSetState AState) {
    static const char* const names[] = {"Inactive", "Browse",   "Edit",     "Insert",    "SetKey",
                                        "CalcFields", "Filter", "NewValue", "OldValue",  "CurValue",
                                        "BlockRead",  "InternalCalc", "Opening"};
    return names[AState];
  }

  // Replaces handlers already set. The dataset keeps a pointer to this log, and a TVectorDataSet
  // closes itself in its destructor, so the log must outlive it: declare the log first.
  void Attach(vcl::TDataSet& ADataSet) {
    ADataSet.BeforeOpen = {this, &TEventLog::BeforeOpen};
    ADataSet.AfterOpen = {this, &TEventLog::AfterOpen};
    ADataSet.BeforeClose = {this, &TEventLog::BeforeClose};
    ADataSet.AfterClose = {this, &TEventLog::AfterClose};
    ADataSet.BeforeInsert = {this, &TEventLog::BeforeInsert};
    ADataSet.AfterInsert = {this, &TEventLog::AfterInsert};
    ADataSet.BeforeEdit = {this, &TEventLog::BeforeEdit};
    ADataSet.AfterEdit = {this, &TEventLog::AfterEdit};
    ADataSet.BeforePost = {this, &TEventLog::BeforePost};
    ADataSet.AfterPost = {this, &TEventLog::AfterPost};
    ADataSet.BeforeCancel = {this, &TEventLog::BeforeCancel};
    ADataSet.AfterCancel = {this, &TEventLog::AfterCancel};
    ADataSet.BeforeDelete = {this, &TEventLog::BeforeDelete};
    ADataSet.AfterDelete = {this, &TEventLog::AfterDelete};
    ADataSet.BeforeScroll = {this, &TEventLog::BeforeScroll};
    ADataSet.AfterScroll = {this, &TEventLog::AfterScroll};
    ADataSet.BeforeRefresh = {this, &TEventLog::BeforeRefresh};
    ADataSet.AfterRefresh = {this, &TEventLog::AfterRefresh};
    ADataSet.OnNewRecord = {this, &TEventLog::OnNewRecord};
  }

  // Reads the state at the moment of the event, so a BeforePost fired during an insert is logged
  // as "BeforePost:Insert".
  void Add(const char* AName, vcl::TDataSet* ADataSet) { Lines.push_back(std::string(AName) + ":" + StateName(ADataSet->State())); }
  void BeforeOpen(vcl::TDataSet* D) { Add("BeforeOpen", D); }
  void AfterOpen(vcl::TDataSet* D) { Add("AfterOpen", D); }
  void BeforeClose(vcl::TDataSet* D) { Add("BeforeClose", D); }
  void AfterClose(vcl::TDataSet* D) { Add("AfterClose", D); }
  void BeforeInsert(vcl::TDataSet* D) { Add("BeforeInsert", D); }
  void AfterInsert(vcl::TDataSet* D) { Add("AfterInsert", D); }
  void BeforeEdit(vcl::TDataSet* D) { Add("BeforeEdit", D); }
  void AfterEdit(vcl::TDataSet* D) { Add("AfterEdit", D); }
  void BeforePost(vcl::TDataSet* D) { Add("BeforePost", D); }
  void AfterPost(vcl::TDataSet* D) { Add("AfterPost", D); }
  void BeforeCancel(vcl::TDataSet* D) { Add("BeforeCancel", D); }
  void AfterCancel(vcl::TDataSet* D) { Add("AfterCancel", D); }
  void BeforeDelete(vcl::TDataSet* D) { Add("BeforeDelete", D); }
  void AfterDelete(vcl::TDataSet* D) { Add("AfterDelete", D); }
  void BeforeScroll(vcl::TDataSet* D) { Add("BeforeScroll", D); }
  void AfterScroll(vcl::TDataSet* D) { Add("AfterScroll", D); }
  void BeforeRefresh(vcl::TDataSet* D) { Add("BeforeRefresh", D); }
  void AfterRefresh(vcl::TDataSet* D) { Add("AfterRefresh", D); }
  void OnNewRecord(vcl::TDataSet* D) { Add("OnNewRecord", D); }
};

/// Five rows: A 10, B 20, C 30, D 40, E 50.
inline std::vector<TRow> FiveRows() {
  // Each Id is the row's index plus 1, so in this fresh set Id and record number agree.
  return {{1, u"A", 10}, {2, u"B", 20}, {3, u"C", 30}, {4, u"D", 40}, {5, u"E", 50}};
}

}  // namespace dbtest
