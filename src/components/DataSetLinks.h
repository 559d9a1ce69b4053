// The data links of the component library's data-aware controls. Both can be switched off without
// leaving their data source: a switched-off link keeps following the data set, but its control
// hears nothing until the link is switched on again, when the control catches up at once (the
// record link replays the data-set change and the editing state, the field link re-reads the
// record). Both answer IQvDataSetDataLink without counting references; the control owns its link.
//
//   class TMyGridLink : public qcl::TQvDataLink {
//    public:
//     explicit TMyGridLink(TMyGrid* g) { fOnDataSetChanged = {g, &TMyGrid::DataChanged}; }
//   };
//   link.SetEnabled(false);   // a bulk change: the control keeps still
//   ...
//   link.SetEnabled(true);    // the control shows the data set as it is now
//
// Main thread only.
#pragma once

#include "components/DataSetIntf.h"
#include "controls/VclDBCtrls.h"
#include "datasets/DBFields.h"
#include "datasets/DBLinks.h"

namespace qcl {

/// The scroll notification of a record link: how far the link's window moved.
using TQvDataSetScrollEvent = vcl::TMethod<void(vcl::Integer Distance)>;
/// A field asks for the focus; the handler that serves it clears *Field.
using TQvDataSetFocusControlEvent = vcl::TMethod<void(vcl::TField** Field)>;

/// A record link whose notifications go to events that descendants fill.
class TQvDataLink : public vcl::TDataLink, public IQvDataSetDataLink {
  VCL_CLASS(TQvDataLink, vcl::TDataLink)
 public:
  TQvDataLink() = default;

  /// IQvDataSetDataLink and IInterface; nothing else.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  /// -1: the owner frees the link.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// True from construction.
  bool GetEnabled() override { return FEnabled; }
  /// Nothing when unchanged; switching on runs DataSetChanged and then EditingChanged.
  void SetEnabled(bool Value) override;
  bool Enabled() const noexcept { return FEnabled; }

  /// Not used by the link itself; kept for descendants that count their users.
  vcl::Integer FRefCount = 0;

 protected:
  // Each runs the inherited behaviour, then its event while the link is enabled.
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(vcl::Integer Distance) override;
  void EditingChanged() override;
  void FocusControl(vcl::TField** Field) override;
  void RecordChanged(vcl::TField* Field) override;
  void UpdateData() override;

  bool FEnabled = true;
  vcl::TNotifyEvent FOnDataSetChanged;
  vcl::TNotifyEvent FOnActiveChanged;
  vcl::TFieldNotifyEvent FOnRecordChanged;
  vcl::TNotifyEvent FOnEditingChanged;
  TQvDataSetScrollEvent FOnDataSetScrolled;
  TQvDataSetFocusControlEvent FOnFocusControl;
  vcl::TNotifyEvent FOnUpdateData;
};

/// A field link whose four notifications reach the control only while it is enabled; its own
/// bookkeeping (the modified flag, the field, the editing state) goes on regardless.
class TQvFieldDataLink : public qvcl::TFieldDataLink, public IQvDataSetDataLink {
  VCL_CLASS(TQvFieldDataLink, qvcl::TFieldDataLink)
 public:
  TQvFieldDataLink() = default;

  /// IQvDataSetDataLink and IInterface; nothing else.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// True from construction.
  bool GetEnabled() override { return FEnabled; }
  /// Nothing when unchanged; switching on re-reads the record into the control (Reset), then
  /// EditingChanged.
  void SetEnabled(bool Value) override;
  bool Enabled() const noexcept { return FEnabled; }

  /// Not used by the link itself.
  vcl::Integer FRefCount = 0;

 protected:
  void DoDataChange() override;
  void DoEditingChange() override;
  void DoUpdateData() override;
  void DoActiveChange() override;
  /// A request for this link's field brings a windowed control into view (the tab sheets above it
  /// become active) and focuses it; when it then has the focus, *Field is cleared (served).
  void FocusControl(vcl::TField** Field) override;

  bool FEnabled = true;
};

}  // namespace qcl
