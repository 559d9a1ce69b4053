// The frame's activate event.
#include "components/FrameActivateEvent.h"

namespace qcl {

void TQvFrameActivateEvent::SwitchRefreshOn() {
  fRefreshIsOn = true;
  fResyncIsOn = false;  // a refresh shows everything anew
}

void TQvFrameActivateEvent::Refresh(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fRefreshIsOn) return;
  AFrame->Refresh();
  fRefreshIsOn = false;
}

void TQvFrameActivateEvent::SwitchLoadPropertiesOn(core::TQvParameters* ACrate) {
  fLoadCrate.reset(ACrate ? ACrate->Clone() : nullptr);
  fLoadPropertiesIsOn = true;
}

void TQvFrameActivateEvent::LoadProperties(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fLoadPropertiesIsOn) return;
  AFrame->LoadProperties(fLoadCrate.get());
  fLoadPropertiesIsOn = false;
}

void TQvFrameActivateEvent::SaveProperties(core::TQvParameters* ACrate) {
  if (fLoadCrate && ACrate) ACrate->Assign(fLoadCrate.get());
}

void TQvFrameActivateEvent::SwitchSetNameOn(const vcl::String& AName) {
  fName = AName;
  fSetNameIsOn = true;
}

void TQvFrameActivateEvent::SetName(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fSetNameIsOn) return;
  AFrame->SetName(fName);
  fSetNameIsOn = false;
}

void TQvFrameActivateEvent::TurnSetReadOnlyOn(bool AReadOnly) {
  fReadOnly = AReadOnly;
  fTurnReadOnlyOn = true;
}

void TQvFrameActivateEvent::SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fTurnReadOnlyOn) return;
  AFrame->SetReadOnly(fReadOnly);
  fTurnReadOnlyOn = false;
}

void TQvFrameActivateEvent::Resync(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fResyncIsOn) return;
  AFrame->Resync();
  fResyncIsOn = false;
}

void TQvFrameActivateEvent::SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!fSetFocusIsOn) return;
  AFrame->SetFirstFocus();
  fSetFocusIsOn = false;
}

}  // namespace qcl
