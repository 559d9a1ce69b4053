// The frame's activate event.
#include "components/FrameActivateEvent.h"

namespace qcl {

void TQvFrameActivateEvent::SwitchRefreshOn() {
  FRefreshIsOn = true;
  // SwitchResyncOn leaves the refresh flag alone, so a resync recorded after a refresh stays
  // pending beside it.
  FResyncIsOn = false;  // a refresh shows everything anew
}

void TQvFrameActivateEvent::Refresh(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FRefreshIsOn) return;
  AFrame->Refresh();
  FRefreshIsOn = false;
}

void TQvFrameActivateEvent::SwitchLoadPropertiesOn(core::TQvParameters* ACrate) {
  // Cloning lets the caller free or change ACrate before the activation. A null crate drops the
  // copy held so far.
  FLoadCrate.reset(ACrate ? ACrate->Clone() : nullptr);
  FLoadPropertiesIsOn = true;
}

void TQvFrameActivateEvent::LoadProperties(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FLoadPropertiesIsOn) return;
  // The frame gets a bare pointer to the held copy. Ownership stays here, because SaveProperties
  // may still need the crate after the replay.
  AFrame->LoadProperties(FLoadCrate.get());
  FLoadPropertiesIsOn = false;
}

void TQvFrameActivateEvent::SaveProperties(core::TQvParameters* ACrate) {
  // With no crate held, ACrate keeps its contents.
  if (FLoadCrate && ACrate) ACrate->Assign(FLoadCrate.get());
}

void TQvFrameActivateEvent::SwitchSetNameOn(const vcl::String& AName) {
  FName = AName;
  FSetNameIsOn = true;
}

void TQvFrameActivateEvent::SetName(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FSetNameIsOn) return;
  AFrame->SetName(FName);
  FSetNameIsOn = false;
}

void TQvFrameActivateEvent::TurnSetReadOnlyOn(bool AReadOnly) {
  FReadOnly = AReadOnly;
  FTurnReadOnlyOn = true;
}

// FReadOnly starts as false, so GetReadOnly answers false until TurnSetReadOnlyOn has recorded a
// value.
void TQvFrameActivateEvent::SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FTurnReadOnlyOn) return;
  AFrame->SetReadOnly(FReadOnly);
  FTurnReadOnlyOn = false;
}

void TQvFrameActivateEvent::Resync(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FResyncIsOn) return;
  AFrame->Resync();
  FResyncIsOn = false;
}

void TQvFrameActivateEvent::SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) {
  if (!FSetFocusIsOn) return;
  AFrame->SetFirstFocus();
  FSetFocusIsOn = false;
}

}  // namespace qcl
