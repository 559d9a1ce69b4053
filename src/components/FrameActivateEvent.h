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
  vcl::String GetName() override { return FName; }
  bool GetReadOnly() override { return FReadOnly; }
  void TurnSetReadOnlyOn(bool AReadOnly) override;
  void SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SwitchResyncOn() override { FResyncIsOn = true; }
  void Resync(const vcl::IPtr<IQvFrame>& AFrame) override;
  void SwitchSetFirstFocusOn() override { FSetFocusIsOn = true; }
  void SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) override;

 private:
  bool FRefreshIsOn = false;
  bool FLoadPropertiesIsOn = false;
  std::unique_ptr<core::TQvParameters> FLoadCrate;  // a private copy; null means the defaults
  bool FSetNameIsOn = false;
  vcl::String FName;
  bool FTurnReadOnlyOn = false;
  bool FReadOnly = false;
  bool FResyncIsOn = false;
  bool FSetFocusIsOn = false;
};

}  // namespace qcl
