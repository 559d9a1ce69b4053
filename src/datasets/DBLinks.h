// Data sources and data links: how controls follow a dataset. A TDataSource connects a dataset with
// any number of TDataLink objects; each link has its own window of BufferCount records inside the
// dataset's buffer window (the dataset keeps as many buffers as its biggest link asks for) and hears
// the dataset's data events as ActiveChanged, DataSetChanged, DataSetScrolled(distance its window
// moved), RecordChanged, EditingChanged, LayoutChanged, UpdateData and CheckBrowseMode.
//
//   vcl::TDataSource src;  src.SetDataSet(&ds);
//   TMyGridLink link;      link.SetBufferCount(20);  link.SetDataSource(&src);
//   ds.Next();             // link.DataSetScrolled(1) once the active record leaves its window
//
// TFieldDataLink follows one field of the dataset for a single-value control; TMasterDataLink lets a
// detail dataset follow the record of its master.
#pragma once

#include <vector>

#include "base/BasicActions.h"
#include "base/Component.h"
#include "base/Events.h"
#include "datasets/DB.h"

namespace vcl {

class TDataLink;

using TDataChangeEvent = TMethod<void(TObject* Sender, TField* Field)>;
using TDataSourceNotifyEvent = TMethod<void(TObject* Sender)>;

class TDataSource : public TComponent {
  VCL_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner = nullptr);
  /// Detaches every link and leaves the dataset.
  ~TDataSource() override;

  /// The dataset shown; nullptr for none.
  TDataSet* DataSet() const noexcept { return FDataSet; }
  /// Connects to ADataSet (null: none); the links hear the change of state. A dataset linked back to
  /// this source raises EDatabaseError "Circular datalinks are not allowed".
  void SetDataSet(TDataSet* ADataSet);
  /// A disabled source shows its links an inactive dataset.
  bool Enabled() const noexcept { return FEnabled; }
  /// Enables or disables the source; the links hear the change of state.
  void SetEnabled(bool AValue);
  /// Whether a link's Edit may put the dataset into edit state.
  bool AutoEdit() const noexcept { return FAutoEdit; }
  /// Sets AutoEdit.
  void SetAutoEdit(bool AValue) { FAutoEdit = AValue; }
  /// The dataset's state as the links see it (dsInactive when disabled or without dataset).
  TDataSetState State() const noexcept { return FState; }
  /// Puts the dataset into edit state when AutoEdit allows and it is browsing.
  void Edit();
  /// True when ADataSet is the dataset of this source or reaches it through master links.
  bool IsLinkedTo(TDataSet* ADataSet) const;
  /// The number of links attached.
  Integer DataLinkCount() const noexcept { return static_cast<Integer>(FDataLinks.size()); }
  /// The link at AIndex (0 .. DataLinkCount - 1).
  TDataLink* DataLinks(Integer AIndex) const { return FDataLinks[static_cast<size_t>(AIndex)]; }

  /// Runs for every data event the dataset sends, after the links heard it (field change, record
  /// change, dataset change, scroll and layout change).
  TDataChangeEvent OnDataChange;
  TDataSourceNotifyEvent OnStateChange;
  TDataSourceNotifyEvent OnUpdateData;

  /// Hands AEvent to the links, then runs the source's own events.
  void DataEvent(TDataEvent AEvent, NativeInt AInfo);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TDataLink;
  friend class TDataSet;
  /// A walk over the links under way; the source marks every one it is freed in.
  struct TLinkWalk {
    TLinkWalk* Outer = nullptr;
    bool SourceGone = false;
  };
  void AddDataLink(TDataLink* ALink);
  void RemoveDataLink(TDataLink* ALink);
  void NotifyState();
  /// Calls AVisit for every link the source had as the walk began and still has when its turn
  /// comes: a handler may free a control (and its link) or add one meanwhile. False when the source
  /// itself was freed on the way (the walk then stops, touching nothing of it).
  template <class TVisit>
  bool WalkLinks(TVisit&& AVisit);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TLinkWalk* FWalks = nullptr;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

/// A control's view of a dataset through a data source. Overrides react to the dataset; the link
/// keeps its window (FirstRecord .. FirstRecord + BufferCount - 1 of the dataset's buffers) so that
/// ActiveRecord and RecordCount are the link's own.
class TDataLink : public TObject {
  VCL_CLASS(TDataLink, TObject)
 public:
  TDataLink() = default;
  /// Leaves its data source.
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  /// The source the link follows; nullptr for none.
  TDataSource* DataSource() const noexcept { return FDataSource; }
  /// Leaves the current source (going inactive) and joins ADataSource (null: none).
  void SetDataSource(TDataSource* ADataSource);
  /// The source's dataset; nullptr without source or dataset.
  TDataSet* DataSet() const;
  /// True while the source's dataset is open and the source enabled.
  bool Active() const noexcept { return FActive; }
  /// True while the dataset is in an edit state and the link is not read-only.
  bool Editing() const noexcept { return FEditing; }
  /// Whether the link never edits.
  bool ReadOnly() const noexcept { return FReadOnly; }
  /// Sets ReadOnly; Editing follows at once.
  void SetReadOnly(bool AValue);
  /// The number of records the link shows (1 for a single-record control).
  Integer BufferCount() const noexcept { return FBufferCount; }
  /// Changes the link's window; the dataset re-sizes its buffer window to the biggest link. Values
  /// below 1 raise EDatabaseError.
  void SetBufferCount(Integer AValue);
  /// The active record's index inside the link's window.
  Integer ActiveRecord() const;
  /// Makes the record at AValue of the link's window the dataset's active record (drawing one row of
  /// a grid); the cursor is not moved. An index outside the dataset's buffers raises EDatabaseError.
  /// A link that leaves its source (its control freed half-way through drawing its rows) puts back
  /// the active record it moved away from, so that the dataset stays on its cursor's record.
  void SetActiveRecord(Integer AValue);
  /// The number of records in the link's window.
  Integer RecordCount() const;
  /// The dataset buffer index of the link's first record.
  Integer FirstRecord() const noexcept { return FFirstRecord; }
  /// Asks the dataset to edit through the data source; true when the link is then editing. False
  /// when the dataset's handlers of the edit state (BeforeEdit, AfterEdit...) closed the form for
  /// good, with the control that owns the link, which then must touch nothing of itself.
  bool Edit();
  /// Writes the control's pending value (UpdateData) once, unless an update is already running.
  /// Answers whether the link is still there afterwards: the field's OnChange may close the form
  /// for good, with the control that owns the link, which then must touch nothing of itself.
  bool UpdateRecord();
  /// Moves the dataset by ADistance records.
  Integer MoveBy(Integer ADistance);

  /// Called by the data source for each data event.
  virtual void DataEvent(TDataEvent AEvent, NativeInt AInfo);

  /// A watch on a link while its code runs handlers: a handler may free the control that owns the
  /// link, and the watch then answers false, so that nothing of the link is touched afterwards.
  ///
  ///   const TDataLink::TLifeWatch self(this);
  ///   DoDataChange();
  ///   if (!self) return;
  class TLifeWatch {
   public:
    explicit TLifeWatch(TDataLink* ALink) noexcept : FLink(ALink), FOuter(ALink->FWatches) { ALink->FWatches = this; }
    ~TLifeWatch() {
      if (FLink) FLink->FWatches = FOuter;
    }
    TLifeWatch(const TLifeWatch&) = delete;
    TLifeWatch& operator=(const TLifeWatch&) = delete;
    /// Whether the link is still there.
    explicit operator bool() const noexcept { return FLink != nullptr; }

   private:
    friend class TDataLink;
    TDataLink* FLink;
    TLifeWatch* FOuter;
  };
  /// Runs AAction on the link's data source when the action takes it as a target; true when it did.
  virtual bool ExecuteAction(TBasicAction* AAction);
  /// Updates AAction for the link's data source when the action takes it as a target; true when it did.
  virtual bool UpdateAction(TBasicAction* AAction);

 protected:
  /// The dataset opened or closed, or the link joined or left a source.
  virtual void ActiveChanged() {}
  /// The dataset is about to leave the record: write pending control values now.
  virtual void CheckBrowseMode() {}
  /// The window was re-read (a jump, a post, a refresh); here RecordChanged(nullptr).
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  /// The link's window moved ADistance records forward (negative: back); here DataSetChanged.
  virtual void DataSetScrolled(Integer /*ADistance*/) { DataSetChanged(); }
  /// Editing changed.
  virtual void EditingChanged() {}
  /// A field asks for the focus; a link that gives it clears *AField.
  virtual void FocusControl(TField** /*AField*/) {}
  /// The fields changed; here DataSetChanged.
  virtual void LayoutChanged() { DataSetChanged(); }
  /// A field (AField) or the whole active record (nullptr) changed.
  virtual void RecordChanged(TField* /*AField*/) {}
  /// Write the control's pending value into its field now.
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void UpdateState();
  void SetActive(bool AValue);
  void SetEditing(bool AValue);
  /// Keeps the window inside the dataset's buffers and around its active record.
  void UpdateRange();
  /// Gives the dataset back the active record SetActiveRecord moved it away from, if any.
  void PutBackActiveRecord();

  TDataSource* FDataSource = nullptr;
  TLifeWatch* FWatches = nullptr;
  Integer FFirstRecord = 0;
  Integer FBufferCount = 1;
  /// The dataset's active record before SetActiveRecord moved it, while not yet moved back; -1: none.
  /// The dataset re-reading or moving its window sets its active record anew, which ends it.
  Integer FMovedFrom = -1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

/// A link through which a dataset follows another one (its master): DetailDataSet names the
/// follower, so that the master can list its details (TDataSet::GetDetailDataSets).
class TDetailDataLink : public TDataLink {
  VCL_CLASS(TDetailDataLink, TDataLink)
 public:
  TDetailDataLink() = default;
  /// The dataset that follows the link's dataset; none here.
  TDataSet* DetailDataSet() const { return GetDetailDataSet(); }

 protected:
  virtual TDataSet* GetDetailDataSet() const { return nullptr; }
};

using TMasterLinkEvent = TMethod<void(TObject* Sender)>;

/// The master link of a detail dataset: it follows the master fields (FieldNames, separated by
/// ";") of the master dataset and tells the detail when they may have changed (OnMasterChange) or
/// no longer give values (OnMasterDisable). Before the master leaves a record, a pending edit of
/// the detail is posted or cancelled (its CheckBrowseMode).
///
///   TMyDetail::TMyDetail() : FMasterLink(this) { FMasterLink.OnMasterChange = {this, &TMyDetail::MasterMoved}; }
///   TDataSource* TMyDetail::GetDataSource() const { return FMasterLink.DataSource(); }
class TMasterDataLink : public TDetailDataLink {
  VCL_CLASS(TMasterDataLink, TDetailDataLink)
 public:
  /// A link for the detail ADataSet (not owned; it owns the link).
  explicit TMasterDataLink(TDataSet* ADataSet) : FDetailDataSet(ADataSet) {}

  /// The names of the master fields, separated by ";".
  const String& FieldNames() const noexcept { return FFieldNames; }
  /// Sets the names; a change looks the fields up again (as ActiveChanged does).
  void SetFieldNames(const String& AValue);
  /// The master fields while the link is active; empty otherwise.
  const std::vector<TField*>& Fields() const noexcept { return FFields; }

  /// Runs when the master moved to another record or a master field changed (not while the
  /// master enters a key), and when the link becomes active with master fields.
  TMasterLinkEvent OnMasterChange;
  /// Runs when the link goes inactive, or is active without master fields, while the detail is open.
  TMasterLinkEvent OnMasterDisable;

 protected:
  /// Looks the master fields up (a missing one raises EDatabaseError, leaving none), then, when
  /// the detail is open, DoMasterChange when there are fields, else DoMasterDisable.
  void ActiveChanged() override;
  /// The detail's CheckBrowseMode when it is open.
  void CheckBrowseMode() override;
  TDataSet* GetDetailDataSet() const override { return FDetailDataSet; }
  /// As ActiveChanged: the master's fields may be others now.
  void LayoutChanged() override { ActiveChanged(); }
  /// DoMasterChange when the detail is open, the master is not entering a key and AField is a
  /// master field (or nullptr, the whole record).
  void RecordChanged(TField* AField) override;
  /// Runs OnMasterChange.
  virtual void DoMasterChange() { if (OnMasterChange) OnMasterChange(this); }
  /// Runs OnMasterDisable.
  virtual void DoMasterDisable() { if (OnMasterDisable) OnMasterDisable(this); }

 private:
  TDataSet* FDetailDataSet;
  String FFieldNames;
  std::vector<TField*> FFields;
};

/// A link to one field (FieldName) of the dataset, for a control that shows one value.
class TFieldDataLink : public TDataLink {
  VCL_CLASS(TFieldDataLink, TDataLink)
 public:
  TFieldDataLink() = default;
  /// The name of the linked field.
  const String& FieldName() const noexcept { return FFieldName; }
  /// Links another field (EDatabaseError when the open dataset has no such field).
  void SetFieldName(const String& AValue);
  /// The linked field; nullptr while inactive or when the dataset has no such field.
  TField* Field() const noexcept { return FField; }
  /// True when the field can be written now.
  bool CanModify() const;
  /// True while the dataset edits and the field can be written.
  bool Editing() const noexcept { return FEditing; }
  /// Marks the control's value as changed (UpdateRecord will ask for it).
  void Modified() { FModified = true; }
  /// Drops the control's change: the control shows the field's value again.
  void Reset();
  /// The control that shows the field (FocusControl hands it the focus).
  TComponent* Control() const noexcept { return FControl; }
  /// Sets the control.
  void SetControl(TComponent* AValue) { FControl = AValue; }

  TDataSourceNotifyEvent OnDataChange;
  TDataSourceNotifyEvent OnEditingChange;
  TDataSourceNotifyEvent OnUpdateData;
  TDataSourceNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** AField) override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void SetField(TField* AValue);

  String FFieldName;
  TField* FField = nullptr;
  TComponent* FControl = nullptr;
  bool FModified = false;
  bool FEditing = false;
};

}  // namespace vcl
