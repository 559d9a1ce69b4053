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
  vcl::TMethod<R(Args...)> Method() { return {this, &THandler::Call}; }
};

class TRowsDataSet : public dynsql::TQvCustomDataSet {
 public:
  using dynsql::TQvCustomDataSet::TQvCustomDataSet;
  ~TRowsDataSet() override {
    try {
      Close();
    } catch (...) {
    }
  }

  /// The rows; each names its values after the fields.
  std::vector<std::unique_ptr<core::TQvParameters>> Rows;
  core::TQvParameters RowTemplate;
  int Opens = 0;

  /// Appends a row whose parameters are made by AFill.
  template <class F>
  core::TQvParameters& AddRow(F AFill) {
    Rows.push_back(std::make_unique<core::TQvParameters>());
    AFill(*Rows.back());
    return *Rows.back();
  }

  core::TQvParameters& GetRow() override { return fRow; }
  using dynsql::TQvCustomDataSet::GetAccessBuffer;
  using dynsql::TQvCustomDataSet::fFilterBuffer;

 protected:
  void InternalOpen() override {
    ++Opens;
    SetBookmarkSize(8);
    InternalInitFieldDefs();
    if (FieldCount() == 0) {
      SetDefaultFields(true);
      CreateFields();
    }
    BindFields(true);
    InitRecordLayout(true);
    fCursor = -1;
    fOpen = true;
  }
  void InternalClose() override {
    fOpen = false;
    dynsql::TQvCustomDataSet::InternalClose();
    InitRecordLayout(false);
  }
  bool IsCursorOpen() override { return fOpen; }
  void InternalFirst() override { fCursor = -1; }
  void InternalLast() override { fCursor = static_cast<int>(Rows.size()); }
  vcl::Integer GetRecordCount() const override { return static_cast<vcl::Integer>(Rows.size()); }
  vcl::Integer GetRecNo() const override { return fCursor + 1; }

  vcl::TGetResult GetRecord(vcl::TRecordBuffer ABuffer, vcl::TGetMode AGetMode, bool) override {
    for (;;) {
      switch (AGetMode) {
        case vcl::gmNext:
          if (fCursor >= static_cast<int>(Rows.size()) - 1) { fCursor = static_cast<int>(Rows.size()); return vcl::grEOF; }
          ++fCursor;
          break;
        case vcl::gmPrior:
          if (fCursor <= 0) { fCursor = -1; return vcl::grBOF; }
          --fCursor;
          break;
        case vcl::gmCurrent:
          if (fCursor < 0 || fCursor >= static_cast<int>(Rows.size())) return vcl::grError;
          break;
      }
      const int64_t bm = fCursor;
      SetBookmarkData(ABuffer, &bm);
      SetBookmarkFlag(ABuffer, vcl::bfCurrent);
      ParametersToBuffer(*Rows[static_cast<size_t>(fCursor)], ABuffer, true, false);
      GetCalcFields(ABuffer);
      if (FilterRecord(ABuffer)) return vcl::grOK;
      if (AGetMode == vcl::gmCurrent) return vcl::grError;
    }
  }
  void InternalGotoBookmark(const void* ABookmark) override {
    int64_t bm;
    std::memcpy(&bm, ABookmark, 8);
    fCursor = static_cast<int>(bm);
  }
  void InternalPost() override {
    core::TQvParameters* row;
    if (State() == vcl::dsInsert) {
      Rows.push_back(std::unique_ptr<core::TQvParameters>(RowTemplate.Clone()));
      row = Rows.back().get();
      fCursor = static_cast<int>(Rows.size()) - 1;
    } else {
      row = Rows[static_cast<size_t>(fCursor)].get();
    }
    BufferToParameters(*row, ActiveBuffer(), true);
  }
  void InternalDelete() override {
    Rows.erase(Rows.begin() + fCursor);
    if (fCursor >= static_cast<int>(Rows.size())) fCursor = static_cast<int>(Rows.size()) - 1;
  }

 private:
  core::TQvParameters fRow;
  int fCursor = -1;
  bool fOpen = false;
};

}  // namespace dynsql_test
