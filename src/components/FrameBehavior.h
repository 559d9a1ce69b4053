// The states of a frame and the null frame.
//
// A frame (components/Frame.h) answers every operation through its current state: not created (no frame
// form yet), visible (activated) or not visible (deactivated). A state calls the frame form at once,
// records the request in the frame's activate event for the next activation, or answers from what
// the event holds:
//
//   operation        not created         visible              not visible
//   Activate         -                   form                 -
//   Deactivate       False               form, then True      False
//   Refresh, Resync  -                   form                 record
//   LoadProperties,
//   ResetToDefault,
//   SetReadOnly,
//   SetFirstFocus    record              form                 record
//   SaveProperties   the recorded crate  form                 form
//   GetName          recorded            form                 form
//   SetName          record              form                 form
//   GetReadOnly      recorded            form                 recorded
//   FocusControl     via activation      form                 via activation
//   CanLeave         True                form                 True
//
// Focus through activation activates the frame, asks its form to focus the field and deactivates
// the frame again when the focus did not move (Screen's active control), also when the form raised.
// The null frame stands in for the frame form until it exists and does nothing.
#pragma once

#include "components/FrameIntf.h"
#include "core/Qorva.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace qcl {

/// The base state: every operation calls one virtual Do... operation.
class TQvFrameBehavior : public qrl::TQvInterfacedObject, public IQvFrameBehavior {
  VCL_CLASS(TQvFrameBehavior, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFrameBehavior)
 public:
  TQvFrameBehavior() = default;

  vcl::IPtr<IQvFrameActivateEvent> GetActivateEvent() override { return FActivateEvent; }
  void SetActivateEvent(const vcl::IPtr<IQvFrameActivateEvent>& AValue) override { FActivateEvent = AValue; }
  void Activate(const vcl::IPtr<IQvFrame>& AFrame) override { DoActivate(AFrame); }
  bool Deactivate(const vcl::IPtr<IQvFrame>& AFrame) override { return DoDeactivate(AFrame); }
  void Refresh(const vcl::IPtr<IQvFrame>& AFrame) override { DoRefresh(AFrame); }
  void LoadProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override {
    DoLoadProperties(AFrame, ACrate);
  }
  void SaveProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override {
    DoSaveProperties(AFrame, ACrate);
  }
  void ResetToDefault(const vcl::IPtr<IQvFrame>& AFrame) override { DoResetToDefault(AFrame); }
  vcl::String GetName(const vcl::IPtr<IQvFrame>& AFrame) override { return DoGetName(AFrame); }
  void SetName(const vcl::IPtr<IQvFrame>& AFrame, const vcl::String& AValue) override { DoSetName(AFrame, AValue); }
  bool GetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override { return DoGetReadOnly(AFrame); }
  void SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame, bool AReadOnly) override { DoSetReadOnly(AFrame, AReadOnly); }
  void FocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>& AFrame,
                    vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) override {
    DoFocusControl(Sender, AFrame, ADataSource, AFieldName, AFocused);
  }
  bool CanLeave(const vcl::IPtr<IQvFrame>& AFrame) override { return DoCanLeave(AFrame); }
  void Resync(const vcl::IPtr<IQvFrame>& AFrame) override { DoResync(AFrame); }
  void SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override { DoSetFirstFocus(AFrame); }

 protected:
  virtual void DoActivate(const vcl::IPtr<IQvFrame>&) {}
  virtual bool DoDeactivate(const vcl::IPtr<IQvFrame>&) { return false; }
  virtual void DoRefresh(const vcl::IPtr<IQvFrame>&) {}
  virtual void DoLoadProperties(const vcl::IPtr<IQvFrame>&, core::TQvParameters*) {}
  virtual void DoSaveProperties(const vcl::IPtr<IQvFrame>&, core::TQvParameters*) {}
  virtual void DoResetToDefault(const vcl::IPtr<IQvFrame>&) {}
  virtual vcl::String DoGetName(const vcl::IPtr<IQvFrame>&) { return {}; }
  virtual void DoSetName(const vcl::IPtr<IQvFrame>&, const vcl::String&) {}
  virtual bool DoGetReadOnly(const vcl::IPtr<IQvFrame>&) { return true; }
  virtual void DoSetReadOnly(const vcl::IPtr<IQvFrame>&, bool) {}
  /// AFrame->FocusControl with the last three arguments.
  virtual void DoFocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>& AFrame,
                              vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused);
  virtual bool DoCanLeave(const vcl::IPtr<IQvFrame>&) { return true; }
  virtual void DoResync(const vcl::IPtr<IQvFrame>&) {}
  virtual void DoSetFirstFocus(const vcl::IPtr<IQvFrame>&) {}

  /// Activates Sender, offers it the focus request and deactivates it again unless the screen's
  /// active control changed (also when the request raised). Nothing when AFocused is already set.
  void FocusThroughActivation(const vcl::IPtr<IQvFrame>& Sender, vcl::TDataSource* ADataSource,
                              const vcl::String& AFieldName, bool& AFocused);

  vcl::IPtr<IQvFrameActivateEvent> FActivateEvent;
};

/// Before the frame form exists: records, answers from the record.
class TQvFrameBehaviorNotCreated : public TQvFrameBehavior {
  VCL_CLASS(TQvFrameBehaviorNotCreated, TQvFrameBehavior)
 protected:
  void DoLoadProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override;
  void DoSaveProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override;
  void DoResetToDefault(const vcl::IPtr<IQvFrame>& AFrame) override;
  vcl::String DoGetName(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoSetName(const vcl::IPtr<IQvFrame>& AFrame, const vcl::String& AValue) override;
  bool DoGetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoSetReadOnly(const vcl::IPtr<IQvFrame>& AFrame, bool AReadOnly) override;
  void DoFocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>& AFrame,
                      vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) override;
  void DoSetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override;
};

/// While activated: every operation goes to the frame form.
class TQvFrameBehaviorVisible : public TQvFrameBehavior {
  VCL_CLASS(TQvFrameBehaviorVisible, TQvFrameBehavior)
 protected:
  void DoActivate(const vcl::IPtr<IQvFrame>& AFrame) override { AFrame->Activate(); }
  bool DoDeactivate(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoRefresh(const vcl::IPtr<IQvFrame>& AFrame) override { AFrame->Refresh(); }
  void DoLoadProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override {
    AFrame->LoadProperties(ACrate);
  }
  void DoSaveProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override {
    AFrame->SaveProperties(ACrate);
  }
  void DoResetToDefault(const vcl::IPtr<IQvFrame>& AFrame) override { AFrame->ResetToDefault(); }
  vcl::String DoGetName(const vcl::IPtr<IQvFrame>& AFrame) override { return AFrame->GetName(); }
  void DoSetName(const vcl::IPtr<IQvFrame>& AFrame, const vcl::String& AValue) override { AFrame->SetName(AValue); }
  bool DoGetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override { return AFrame->GetReadOnly(); }
  void DoSetReadOnly(const vcl::IPtr<IQvFrame>& AFrame, bool AReadOnly) override { AFrame->SetReadOnly(AReadOnly); }
  bool DoCanLeave(const vcl::IPtr<IQvFrame>& AFrame) override { return AFrame->CanLeave(); }
  void DoResync(const vcl::IPtr<IQvFrame>& AFrame) override { AFrame->Resync(); }
  void DoSetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override { AFrame->SetFirstFocus(); }
};

/// After a deactivation: display operations are recorded, the rest goes to the frame form.
class TQvFrameBehaviorNotVisible : public TQvFrameBehavior {
  VCL_CLASS(TQvFrameBehaviorNotVisible, TQvFrameBehavior)
 protected:
  void DoRefresh(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoLoadProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override;
  void DoSaveProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) override {
    AFrame->SaveProperties(ACrate);
  }
  void DoResetToDefault(const vcl::IPtr<IQvFrame>& AFrame) override;
  vcl::String DoGetName(const vcl::IPtr<IQvFrame>& AFrame) override { return AFrame->GetName(); }
  void DoSetName(const vcl::IPtr<IQvFrame>& AFrame, const vcl::String& AValue) override { AFrame->SetName(AValue); }
  bool DoGetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoSetReadOnly(const vcl::IPtr<IQvFrame>& AFrame, bool AReadOnly) override;
  void DoFocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>& AFrame,
                      vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) override;
  void DoResync(const vcl::IPtr<IQvFrame>& AFrame) override;
  void DoSetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override;
};

/// Stands in for the frame form before it exists: does nothing, answers not activated, no name,
/// not read-only, may be left.
class TQvNullFrame : public qrl::TQvInterfacedObject,
                     public qrl::IQvDisposable,
                     public core::IQvContextualObject2,
                     public qrl::IQvAppContext2,
                     public IQvFrame {
  VCL_CLASS(TQvNullFrame, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, qrl::IQvDisposable, core::IQvContextualObject2, qrl::IQvAppContext2,
                 IQvFrame)
 public:
  TQvNullFrame() = default;

  void Dispose() override {}
  void InitContext(const vcl::IPtr<core::IQvContext>&) override {}
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>&) override {}
  void Activate() override {}
  void Deactivate() override {}
  bool GetActivated() override { return false; }
  void Refresh() override {}
  vcl::String GetName() override { return {}; }
  void SetName(const vcl::String&) override {}
  void LoadProperties(core::TQvParameters*) override {}
  void SaveProperties(core::TQvParameters*) override {}
  void ResetToDefault() override {}
  bool GetReadOnly() override { return false; }
  void SetReadOnly(bool) override {}
  void FocusControl(vcl::TDataSource*, const vcl::String&, bool&) override {}
  bool CanLeave() override { return true; }
  void Resync() override {}
  void SetFirstFocus() override {}
};

}  // namespace qcl
