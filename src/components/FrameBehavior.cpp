// The states of a frame.
#include "components/FrameBehavior.h"

#include "base/ScopeGuard.h"
#include "ui/Forms.h"

namespace qcl {

// The visible state inherits this version. The states without an activated form override it and go
// through FocusThroughActivation instead, which is why Sender is unused here.
void TQvFrameBehavior::DoFocusControl(const vcl::IPtr<IQvFrame>&, const vcl::IPtr<IQvFrame>& AFrame,
                                      vcl::TDataSource* ADataSource, const vcl::String& AFieldName,
                                      bool& AFocused) {
  AFrame->FocusControl(ADataSource, AFieldName, AFocused);
}

void TQvFrameBehavior::FocusThroughActivation(const vcl::IPtr<IQvFrame>& Sender, vcl::TDataSource* ADataSource,
                                              const vcl::String& AFieldName, bool& AFocused) {
  if (AFocused) return;
  // Activation comes first because a frame that is not activated would answer the request below by
  // coming back to this method.
  Sender->Activate();
  // Read after the activation, so that a focus change made by the activation itself does not count
  // as success.
  vcl::TWinControl* before = vcl::Screen()->ActiveControl();
  vcl::TScopeExit hideAgain([&] {
    // The test is on the control that has the focus, not on AFocused, so the guard also decides
    // correctly when the request raises before setting AFocused.
    if (vcl::Screen()->ActiveControl() == before) Sender->Deactivate();
  });
  // Goes to Sender and not to the form the state was given: before the activation that form may
  // have been the null frame, which ignores focus requests.
  Sender->FocusControl(ADataSource, AFieldName, AFocused);
}

// ---- not created

void TQvFrameBehaviorNotCreated::DoLoadProperties(const vcl::IPtr<IQvFrame>&, core::TQvParameters* ACrate) {
  FActivateEvent->SwitchLoadPropertiesOn(ACrate);
}
void TQvFrameBehaviorNotCreated::DoSaveProperties(const vcl::IPtr<IQvFrame>&, core::TQvParameters* ACrate) {
  // Answers with the crate recorded last, also after it was replayed. ACrate stays as it was when
  // none was recorded or the last request was a reset.
  FActivateEvent->SaveProperties(ACrate);
}
// Load and reset share one slot in the event, so the later of the two wins: a load followed by a
// reset replays as one load with a null crate.
void TQvFrameBehaviorNotCreated::DoResetToDefault(const vcl::IPtr<IQvFrame>&) { FActivateEvent->ResetToDefault(); }
vcl::String TQvFrameBehaviorNotCreated::DoGetName(const vcl::IPtr<IQvFrame>&) { return FActivateEvent->GetName(); }
void TQvFrameBehaviorNotCreated::DoSetName(const vcl::IPtr<IQvFrame>&, const vcl::String& AValue) {
  FActivateEvent->SwitchSetNameOn(AValue);
}
bool TQvFrameBehaviorNotCreated::DoGetReadOnly(const vcl::IPtr<IQvFrame>&) { return FActivateEvent->GetReadOnly(); }
void TQvFrameBehaviorNotCreated::DoSetReadOnly(const vcl::IPtr<IQvFrame>&, bool AReadOnly) {
  FActivateEvent->TurnSetReadOnlyOn(AReadOnly);
}
void TQvFrameBehaviorNotCreated::DoFocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>&,
                                                vcl::TDataSource* ADataSource, const vcl::String& AFieldName,
                                                bool& AFocused) {
  FocusThroughActivation(Sender, ADataSource, AFieldName, AFocused);
}
void TQvFrameBehaviorNotCreated::DoSetFirstFocus(const vcl::IPtr<IQvFrame>&) { FActivateEvent->SwitchSetFirstFocusOn(); }

// ---- visible

bool TQvFrameBehaviorVisible::DoDeactivate(const vcl::IPtr<IQvFrame>& AFrame) {
  AFrame->Deactivate();
  // True is answered only once the form's Deactivate has returned. The other states inherit the
  // base answer, false.
  return true;
}

// ---- not visible

void TQvFrameBehaviorNotVisible::DoRefresh(const vcl::IPtr<IQvFrame>&) { FActivateEvent->SwitchRefreshOn(); }
void TQvFrameBehaviorNotVisible::DoLoadProperties(const vcl::IPtr<IQvFrame>&, core::TQvParameters* ACrate) {
  FActivateEvent->SwitchLoadPropertiesOn(ACrate);
}
void TQvFrameBehaviorNotVisible::DoResetToDefault(const vcl::IPtr<IQvFrame>&) { FActivateEvent->ResetToDefault(); }
// The caller reads back a value that was set while the frame was hidden, although the form gets it
// only at the next activation.
bool TQvFrameBehaviorNotVisible::DoGetReadOnly(const vcl::IPtr<IQvFrame>&) { return FActivateEvent->GetReadOnly(); }
void TQvFrameBehaviorNotVisible::DoSetReadOnly(const vcl::IPtr<IQvFrame>&, bool AReadOnly) {
  FActivateEvent->TurnSetReadOnlyOn(AReadOnly);
}
void TQvFrameBehaviorNotVisible::DoFocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>&,
                                                vcl::TDataSource* ADataSource, const vcl::String& AFieldName,
                                                bool& AFocused) {
  FocusThroughActivation(Sender, ADataSource, AFieldName, AFocused);
}
// Unlike a refresh, this leaves the other pending flags as they are.
void TQvFrameBehaviorNotVisible::DoResync(const vcl::IPtr<IQvFrame>&) { FActivateEvent->SwitchResyncOn(); }
void TQvFrameBehaviorNotVisible::DoSetFirstFocus(const vcl::IPtr<IQvFrame>&) { FActivateEvent->SwitchSetFirstFocusOn(); }

}  // namespace qcl
