// A test dataset over the custom dataset's storage layer: rows are parameter lists held in memory,
// the bookmark is the row's 8-byte number, posting copies the buffer back into the row.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "dynsql/QvCustomDataSet.h"

namespace dynsql_test {

/// An event handler over a lambda: Method() gives the event value; the handler must outlive its use.
template <class Signature>
struct THandler;
template <class R, class... Args>
struct THandler<R(Args...)> {
  std::function<R(Args...)> F;
  R Call(Args... AArgs) { return F(AArgs...); }
  // The event value holds the address of this very object, so a handler that is moved or copied
  // after Method() needs a new event value.
  vcl::TMethod<R(Args...)> Method() { return {this, &THandler::Call}; }
};

// FCursor drives everything here: -1 is before the first row, 0 to Rows.size() - 1 is a row,
// Rows.size() is after the last. GetRecord moves it and fills a buffer from the row; InternalPost
// carries the buffer back.
class TRowsDataSet : public dynsql::TQvCustomDataSet {
 public:
  using dynsql::TQvCustomDataSet::TQvCustomDataSet;
  // Closing here still reaches this class's InternalClose; from the base destructor the virtual
  // call no longer would. An exception leaving a destructor would end the program, so it is
  // swallowed.
  ~TRowsDataSet() override {
    try {
      Close();
    } catch (...) {
    }
  }

  /// The rows; each names its values after the fields.
  std::vector<std::unique_ptr<core::TQvParameters>> Rows;
  // Cloned for each inserted row, so it has to hold the parameters a new row needs before the
  // first insert is posted.
  core::TQvParameters RowTemplate;
  int Opens = 0;

  /// Appends a row whose parameters are made by AFill.
  template <class F>
  core::TQvParameters& AddRow(F AFill) {
    // Rows are held by pointer, so the returned reference stays valid when the vector grows, until
    // that row is deleted.
    Rows.push_back(std::make_unique<core::TQvParameters>());
    AFill(*Rows.back());
    return *Rows.back();
  }

  core::TQvParameters& GetRow() override { return FRow; }
  using dynsql::TQvCustomDataSet::GetAccessBuffer;
  using dynsql::TQvCustomDataSet::FFilterBuffer;

 protected:
  void InternalOpen() override {
    ++Opens;
    // Must match the int64_t that GetRecord stores and the 8 bytes InternalGotoBookmark copies.
    SetBookmarkSize(8);
    InternalInitFieldDefs();
    // Fields that already exist are kept; default ones are made only when there are none.
    if (FieldCount() == 0) {
      SetDefaultFields(true);
      CreateFields();
    }
    BindFields(true);
    InitRecordLayout(true);
    FCursor = -1;
    FOpen = true;
  }
  void InternalClose() override {
    FOpen = false;
    dynsql::TQvCustomDataSet::InternalClose();
    InitRecordLayout(false);
  }
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { FCursor = -1; }
  // One past the last row, so that the next gmPrior lands on the last one, just as InternalFirst
  // lets gmNext land on row 0.
  void InternalLast() override { FCursor = static_cast<int>(Rows.size()); }
  vcl::Integer GetRecordCount() const override { return static_cast<vcl::Integer>(Rows.size()); }
  vcl::Integer GetRecNo() const override { return FCursor + 1; }

  // Loops until a row passes the filter or an end is reached; a rejected row is skipped by
  // repeating the same move.
  vcl::TGetResult GetRecord(vcl::TRecordBuffer ABuffer, vcl::TGetMode AGetMode, bool) override {
    for (;;) {
      switch (AGetMode) {
        case vcl::gmNext:
          // The size is cast to int before 1 is taken off, since an unsigned 0 - 1 would wrap.
          // With no rows, -1 >= -1 holds and the answer is grEOF at once.
          if (FCursor >= static_cast<int>(Rows.size()) - 1) { FCursor = static_cast<int>(Rows.size()); return vcl::grEOF; }
          ++FCursor;
          break;
        case vcl::gmPrior:
          if (FCursor <= 0) { FCursor = -1; return vcl::grBOF; }
          --FCursor;
          break;
        case vcl::gmCurrent:
          if (FCursor < 0 || FCursor >= static_cast<int>(Rows.size())) return vcl::grError;
          break;
      }
      const int64_t bm = FCursor;
      SetBookmarkData(ABuffer, &bm);
      SetBookmarkFlag(ABuffer, vcl::bfCurrent);
      ParametersToBuffer(*Rows[static_cast<size_t>(FCursor)], ABuffer, true, false);
      // Calculated fields come after the row's values are in the buffer and before the filter,
      // which can then use them.
      GetCalcFields(ABuffer);
      if (FilterRecord(ABuffer)) return vcl::grOK;
      // gmCurrent does not move, so trying again would loop forever on the same rejected row.
      if (AGetMode == vcl::gmCurrent) return vcl::grError;
    }
  }
  void InternalGotoBookmark(const void* ABookmark) override {
    int64_t bm;
    std::memcpy(&bm, ABookmark, 8);
    // The number is not checked here; one outside the rows makes the next gmCurrent read answer
    // grError.
    FCursor = static_cast<int>(bm);
  }
  void InternalPost() override {
    core::TQvParameters* row;
    if (State() == vcl::dsInsert) {
      // A new row goes to the end of Rows wherever the insert began, and the cursor follows it
      // there.
      Rows.push_back(std::unique_ptr<core::TQvParameters>(RowTemplate.Clone()));
      row = Rows.back().get();
      FCursor = static_cast<int>(Rows.size()) - 1;
    } else {
      row = Rows[static_cast<size_t>(FCursor)].get();
    }
    BufferToParameters(*row, ActiveBuffer(), true);
  }
  void InternalDelete() override {
    Rows.erase(Rows.begin() + FCursor);
    // The following row slides into the deleted one's index, so the cursor stays. Deleting the
    // last of three rows moves it from 2 to 1; deleting the only row leaves -1.
    if (FCursor >= static_cast<int>(Rows.size())) FCursor = static_cast<int>(Rows.size()) - 1;
  }

 private:
  core::TQvParameters FRow;
  int FCursor = -1;
  bool FOpen = false;
};

}  // namespace dynsql_test
