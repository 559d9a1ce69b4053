// The frame's activate event: the recorder of frame operations that wait for the next activation
// of the frame. Recording sets a pending flag (recording twice keeps the last value); a replay calls
// the frame only when its flag is set and clears the flag after the call returned, so a replay that
// raises stays pending. The held crate, name and read-only value survive their replay.
#pragma once

#include <memory>

#include "components/FrameIntf.h"
#include "runtime/QRLObjects.h"

namespace qcl {

class TQvFrameActivateEvent : public qrl::TQvInterfacedObject, public IQvFrameActivateEvent {
  VCL_CLASS(TQvFrameActivateEvent, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFrameActivateEvent)
 public:
  TQvFrameActivateEvent() = default;

  void SwitchRefreshOn() override;
  void Refresh(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SwitchLoadPropertiesOn(core::TQvParameters* ACrate) override;
  void LoadProperties(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SaveProperties(core::TQvParameters* ACrate) override;
  void ResetToDefault() override { SwitchLoadPropertiesOn(nullptr); }
  void SwitchSetNameOn(const vcl::String& AName) override;
  void SetName(const vcl::IPtr<IQvFrame>& AFrame) override;
  vcl::String GetName() override { return fName; }
  bool GetReadOnly() override { return fReadOnly; }
  void TurnSetReadOnlyOn(bool AReadOnly) override;
  void SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SwitchResyncOn() override { fResyncIsOn = true; }
  void Resync(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SwitchSetFirstFocusOn() override { fSetFocusIsOn = true; }
  void SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override;

 private:
  bool fRefreshIsOn = false;
  bool fLoadPropertiesIsOn = false;
  std::unique_ptr<core::TQvParameters> fLoadCrate;  // a private copy; null means the defaults
  bool fSetNameIsOn = false;
  vcl::String fName;
  bool fTurnReadOnlyOn = false;
  bool fReadOnly = false;
  bool fResyncIsOn = false;
  bool fSetFocusIsOn = false;
};

}  // namespace qcl
