// The rows of a header record as a dataset: the header is another object dataset (a document), the
// rows are the business objects of the row collection of the header's current object (its lines).
// The rows dataset loads them when it opens, follows the header through linked-dataset
// notifications, adds new rows through the row collection, deletes rows only by marking them for
// delete inside the header object, keeps the header in edit while its rows change, and posts or
// cancels its own pending row before the header posts, cancels or closes.
//
//   dynsql::TQvNotPositionedRowsObjectDataSet lines;
//   lines.SetHeaderSource(&documentSource);   // a data source of the document's object dataset
//   lines.Open();
//
// A header dataset that goes away is forgotten (the rows dataset asks to be told). Not
// thread-safe.
#pragma once

#include <array>
#include <memory>

#include "business/BusinessMonikerCollections.h"
#include "datasets/DBLinks.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/QvObjectDataSet.h"

namespace dynsql {

/// A header object's rows.
struct IQvHeaderRows : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{36982360-40EE-11D2-9706-00A0245A4537}");
  /// The default row collection.
  virtual vcl::IPtr<business::IQvBusinessMonikerCollection> GetDefaultRows() = 0;

 protected:
  ~IQvHeaderRows() = default;
};

class TQvNotPositionedRowsObjectDataSet;

/// The link of a rows dataset to its header's data source.
class TQvHeaderDataLink : public vcl::TDataLink {
  VCL_CLASS(TQvHeaderDataLink, vcl::TDataLink)
 public:
  explicit TQvHeaderDataLink(TQvNotPositionedRowsObjectDataSet* ARowsDataSet) : FRowsDataSet(ARowsDataSet) {}

 protected:
  /// Tells the rows dataset first, then the data link layer.
  void ActiveChanged() override;

 private:
  TQvNotPositionedRowsObjectDataSet* FRowsDataSet;
};

using TQvGetRowsCollectionEvent = vcl::TMethod<vcl::IPtr<business::IQvBusinessMonikerCollection>(
    const vcl::IPtr<business::IQvBusinessObject>& AHeader)>;
using TQvLinkedDatasetNotificationEvent = vcl::TMethod<void(TQvDataDataSet* ASender, vcl::Integer ACode)>;

class TQvNotPositionedRowsObjectDataSet : public TQvObjectDataSet {
  VCL_CLASS(TQvNotPositionedRowsObjectDataSet, TQvObjectDataSet)
 public:
  explicit TQvNotPositionedRowsObjectDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvNotPositionedRowsObjectDataSet() override;

  vcl::TDataSource* HeaderSource() const { return FHeaderLink->DataSource(); }
  /// Links the header's data source and takes its dataset when the link is active.
  void SetHeaderSource(vcl::TDataSource* AValue);
  /// The header dataset; nullptr when none or not an object dataset.
  TQvCustomObjectDataSet* HeaderDataSet() const noexcept { return FHeaderDataSet; }
  /// Takes the link's dataset as the header when the link is active. HeaderDatasetBeforeSet hears of
  /// the old header once this dataset has left it; a header that handler takes stands instead, and
  /// a handler that frees this dataset ends the change.
  void CheckHeaderDataSet();
  /// The row collection of the header's current object: OnGetRowsCollection's, else the object's
  /// default rows; nullptr without a current header object. QvError 7400 "NotAssignedHeaderDataSet"
  /// without a header dataset.
  virtual vcl::IPtr<business::IQvBusinessMonikerCollection> GetRowsCollection();

  /// Goes to the row of the object at ACollectionIndex of the row collection (by its OID, the first
  /// row with it) and gives the field AFieldName the focus; nothing when no row shows that object.
  void RowsFocusControl(vcl::Integer ACollectionIndex, const vcl::String& AFieldName);

  bool UpdateHeaderDatasetFields() const noexcept { return FUpdateHeaderDatasetFields; }
  /// Switching it on re-reads the header's fields at once.
  void SetUpdateHeaderDatasetFields(bool AValue);
  /// After a delete, drop the rows whose objects became marked for delete.
  bool HideDeletedDependentRows = false;

  TQvGetRowsCollectionEvent OnGetRowsCollection;
  vcl::TDataSetNotifyEvent HeaderDatasetBeforeSet, HeaderDatasetAfterSet;
  TQvLinkedDatasetNotificationEvent OnLinkedDatasetNotificationEvent;

 protected:
  void FillCollection() override;
  /// The rows' sorter, which calls OnAfterSort after each sort.
  vcl::IPtr<cmpl::IQRLSorter> CreateSorter() override;
  /// Refreshes the sorter's record of the order after opening.
  void DoAfterOpen() override;
  vcl::IPtr<business::IQvBusinessObject> DoInsertObject() override;
  /// The line added for the new row is the new record's object only once the record has it: until
  /// then a refused insert takes it out of the header's lines here.
  void DoOnNewRecord() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforeCancel() override;
  /// A new row dropped by the close takes its object out of the header's lines, as a cancel does.
  void DoBeforeClose() override;
  void DoAfterPost() override;
  void DoAfterDelete() override;
  void InternalDelete() override;
  /// Marks the row's object for delete: the header's save removes it.
  void DeleteItemData(business::TQvDataItem* AItem) override;
  vcl::String GetSoftValidateQuestion() override { return SContinueQuestion; }
  void LinkedDataSetChanged(TQvDataDataSet* ADataSet, vcl::Byte AValue) override;
  /// Forgets the header dataset when that component goes away.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override;

 private:
  friend class TQvHeaderDataLink;
  void SetHeaderDataSet(vcl::TDataSet* ADataSet);
  void EditHeader();
  void UpdateHeaderFields();
  void PostPendingRow(vcl::TDataSet* ADataSet);
  void CancelPendingRow(vcl::TDataSet* ADataSet);
  /// Takes the object of the row being inserted out of the header's lines and marks it for delete
  /// (or hands it to OnDeleteObject), then re-reads the header.
  void DropNewRowObject();
  void LoadRows(const vcl::IPtr<business::IQvBusinessMonikerCollection>& ARows);
  /// The handlers this dataset registers on its header.
  std::array<const vcl::IPtr<business::TQvDataSetNotifyEventHandler>*, 3> HeaderHandlers() const {
    return {&FHandlerOnBeforePost, &FHandlerOnBeforeCancel, &FHandlerOnBeforeClose};
  }

  std::unique_ptr<TQvHeaderDataLink> FHeaderLink;
  TQvCustomObjectDataSet* FHeaderDataSet = nullptr;
  bool FUpdateHeaderDatasetFields = true;
  bool FDroppingNewRow = false;
  // The line just added to the header's lines for the row being inserted, while its object is made.
  vcl::IPtr<business::IQvBusinessObject> FAddedLine;
  vcl::IPtr<business::TQvDataSetNotifyEventHandler> FHandlerOnBeforePost;
  vcl::IPtr<business::TQvDataSetNotifyEventHandler> FHandlerOnBeforeCancel;
  // The header's close, like its cancel, ends the pending row while the header's lines are there.
  vcl::IPtr<business::TQvDataSetNotifyEventHandler> FHandlerOnBeforeClose;
};

}  // namespace dynsql
