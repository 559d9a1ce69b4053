// The interfaces of frames: pieces of user interface (frame forms) docked into a place of a host
// form and made only when first shown. The frame object (components/Frame.h), its states
// (components/FrameBehavior.h) and the frame controller (components/FrameController.h) talk only through these
// interfaces; the frame forms that other parts of the system supply implement IQvFrameForm and
// IQvFrame and are created by class id through IQvClassIdFactory of the application context.
//
//   vcl::IPtr<qcl::IQvFrameController> frames = qcl::NewFrameController();
//   frames->Add(u"Detail", dock, CLSID_DetailFrame, {customer}, dataSource, vcl::GUID_NULL, nullptr);
//   frames->SetIsInteractive(true);
//   frames->FormShow();                 // frames on visible pages are made and activated now
#pragma once

#include <vector>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "components/DataSetIntf.h"
#include "components/QvControlsIntf.h"
#include "core/Params.h"

namespace vcl {
class TDataSource;
}

namespace qcl {

/// Failures of a frame (a frame operation not meant for the object asked).
class EFrame : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EFrame"; }
};
/// Failures while a frame form is made and docked.
class ENewAndDock : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ENewAndDock"; }
};
/// Failures of a frame controller.
class EFrameController : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EFrameController"; }
};

/// A frame as its host sees it.
struct IQvFrame : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9C1CC18F-8938-4EEC-A9B4-373757B91FF4}");
  /// Shows and activates the frame, making its form when needed.
  virtual void Activate() = 0;
  /// Tells the frame that it is hidden (its page was left).
  virtual void Deactivate() = 0;
  /// Whether the frame is active.
  virtual bool GetActivated() = 0;
  /// Updates what the frame shows (also after its data set scrolled).
  virtual void Refresh() = 0;
  /// The frame's name in its controller.
  virtual vcl::String GetName() = 0;
  virtual void SetName(const vcl::String& AValue) = 0;
  /// Restores stored settings from ACrate; null means the defaults. The crate stays the caller's.
  virtual void LoadProperties(core::TQvParameters* ACrate) = 0;
  /// Stores the settings into ACrate (not null).
  virtual void SaveProperties(core::TQvParameters* ACrate) = 0;
  /// Goes back to the default settings.
  virtual void ResetToDefault() = 0;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool AReadOnly) = 0;
  /// Focuses the control bound to AFieldName of ADataSource and sets AFocused when it did.
  virtual void FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) = 0;
  /// Whether the user may leave the frame now.
  virtual bool CanLeave() = 0;
  /// Resynchronises; a pending refresh makes a pending resync unnecessary.
  virtual void Resync() = 0;
  /// Gives the focus to the frame's first control.
  virtual void SetFirstFocus() = 0;

 protected:
  ~IQvFrame() = default;
};

/// A frame told about changes of the data sets behind data sources.
struct IQvFrame2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AF575A6F-38B3-48A0-B917-4E46AEDA6AE9}");
  /// The data set behind ADataSource changed; ADataset is its notification interface (may be null).
  virtual void DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) = 0;

 protected:
  ~IQvFrame2() = default;
};

struct IQvFrameContextContainer;
struct IQvFrameDataStamp;

/// Where and how a frame's form is to be made.
struct IQvFrameSetup : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{00D0FD4F-402E-4DEB-9A46-D90298FCC0EB}");
  /// The control the frame form is docked into.
  virtual vcl::IPtr<IQvWinControl> GetDock() = 0;
  virtual void SetDock(const vcl::IPtr<IQvWinControl>& AValue) = 0;
  /// The frame's data source; a plain reference, not owned.
  virtual vcl::TDataSource* GetDataSource() = 0;
  virtual void SetDataSource(vcl::TDataSource* AValue) = 0;
  /// The class id of the frame form.
  virtual vcl::TGUID GetCLSID() = 0;
  virtual void SetCLSID(const vcl::TGUID& AValue) = 0;
  /// The context container that the frame form receives.
  virtual vcl::IPtr<IQvFrameContextContainer> GetFrameContext() = 0;
  /// The class id of the conversion of stored properties; null for none.
  virtual vcl::TGUID GetDataConversionCLSID() = 0;
  virtual void SetDataConversionCLSID(const vcl::TGUID& AValue) = 0;
  /// The data stamp given by the frame's creator; kept, never interpreted.
  virtual vcl::IPtr<IQvFrameDataStamp> GetDataStamp() = 0;
  virtual void SetDataStamp(const vcl::IPtr<IQvFrameDataStamp>& AValue) = 0;

 protected:
  ~IQvFrameSetup() = default;
};

/// A named collection of frames and nested controllers.
struct IQvFrameController : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0F4857C7-ED5B-4CC1-BFC8-F7EC471AC707}");
  /// A new nested controller (see TQvFrameController).
  virtual vcl::IPtr<IQvFrameController> New() = 0;
  /// A new nested controller named AName.
  virtual vcl::IPtr<IQvFrameController> New(const vcl::String& AName) = 0;
  /// Forgets the nested controller AController without disposing it.
  virtual void Remove(const vcl::IPtr<IQvFrameController>& AController) = 0;
  /// Forgets the frame AFrame without disposing it.
  virtual void Remove(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Adds an existing frame.
  virtual void Add(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Makes a frame, sets it up and adds it; returns it.
  virtual vcl::IPtr<IQvFrame> Add(const vcl::String& AFrameName, const vcl::IPtr<IQvWinControl>& ADock,
                                  const vcl::TGUID& ACLSID, const std::vector<vcl::IPtr<vcl::IInterface>>& AContexts,
                                  vcl::TDataSource* ADataSource, const vcl::TGUID& ADataConversionCLSID,
                                  const vcl::IPtr<IQvFrameDataStamp>& ADataStamp) = 0;
  virtual bool GetIsInteractive() = 0;
  virtual void SetIsInteractive(bool AValue) = 0;
  /// The host form was shown.
  virtual void FormShow() = 0;
  /// The first direct frame named exactly AFrameName; null when none.
  virtual vcl::IPtr<IQvFrame> FindFrame(const vcl::String& AFrameName) = 0;
  /// FindFrame; raises EFrameController when it finds nothing.
  virtual vcl::IPtr<IQvFrame> FrameByName(const vcl::String& AFrameName) = 0;

 protected:
  ~IQvFrameController() = default;
};

/// An object that keeps a frame controller (a frame: the controller that keeps it).
struct IQvFrameControllerKeeper : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B0FB6830-2272-4AAA-8A38-9AD5A240EF53}");
  virtual vcl::IPtr<IQvFrameController> GetFrameController() = 0;

 protected:
  ~IQvFrameControllerKeeper() = default;
};

/// An object that is given a frame controller: the one that keeps it.
struct IQvFrameControllerInjection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8F528660-B728-4681-BE6B-56F202783228}");
  virtual void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) = 0;

 protected:
  ~IQvFrameControllerInjection() = default;
};

/// The frame form itself, made by class id. It must also implement IQvFrame, IQvDisposable and
/// IQvFrameControllerInjection.
struct IQvFrameForm : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{52ACC2D8-969A-4B50-BDA8-516A92486A83}");
  /// The visibility of the form's parent changed (the frame machinery never calls it).
  virtual void ParentVisible(bool AVisible) = 0;
  /// Called once after creation: dock into AParent.
  virtual void Dock(const vcl::IPtr<IQvWinControl>& AParent) = 0;
  /// Called once after Dock and SetDataSource.
  virtual void AfterDocked() = 0;
  virtual vcl::TDataSource* GetDataSource() = 0;
  /// Called once, after Dock.
  virtual void SetDataSource(vcl::TDataSource* AValue) = 0;
  /// Called at every activation of the frame, before the replayed loading.
  virtual void ActivateDataSource() = 0;
  /// Called once, before Dock: the contexts the frame's creator passed.
  virtual void SetFrameContext(const vcl::IPtr<IQvFrameContextContainer>& AValue) = 0;

 protected:
  ~IQvFrameForm() = default;
};

/// The recorder of frame operations deferred to the next activation.
struct IQvFrameActivateEvent : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8E057A6C-3E01-4999-8C68-5E3E778F1912}");
  /// Records a refresh; cancels a pending resync.
  virtual void SwitchRefreshOn() = 0;
  /// AFrame->Refresh when a refresh is pending.
  virtual void Refresh(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Records a loading of a private copy of ACrate (none for null), dropping the one held so far.
  virtual void SwitchLoadPropertiesOn(core::TQvParameters* ACrate) = 0;
  /// AFrame->LoadProperties with the held crate when a loading is pending.
  virtual void LoadProperties(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Assigns the held crate to ACrate when one is held (pending or not); nothing otherwise.
  virtual void SaveProperties(core::TQvParameters* ACrate) = 0;
  /// SwitchLoadPropertiesOn with null.
  virtual void ResetToDefault() = 0;
  /// Records a new name.
  virtual void SwitchSetNameOn(const vcl::String& AName) = 0;
  /// AFrame->SetName with the recorded name when it is pending.
  virtual void SetName(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// The last recorded name, pending or not.
  virtual vcl::String GetName() = 0;
  /// The last recorded read-only value, pending or not (False when none).
  virtual bool GetReadOnly() = 0;
  /// Records a read-only change.
  virtual void TurnSetReadOnlyOn(bool AReadOnly) = 0;
  /// AFrame->SetReadOnly with the recorded value when it is pending.
  virtual void SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Records a resync.
  virtual void SwitchResyncOn() = 0;
  /// AFrame->Resync when a resync is pending.
  virtual void Resync(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Records setting the first focus.
  virtual void SwitchSetFirstFocusOn() = 0;
  /// AFrame->SetFirstFocus when it is pending.
  virtual void SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) = 0;

 protected:
  ~IQvFrameActivateEvent() = default;
};

/// A state of a frame: decides per operation whether the frame form is called, the request is
/// recorded or the answer comes from the record. AFrame is the frame's inner frame.
struct IQvFrameBehavior : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E9919EB9-BCB6-4015-85B8-84E3D4936979}");
  virtual vcl::IPtr<IQvFrameActivateEvent> GetActivateEvent() = 0;
  virtual void SetActivateEvent(const vcl::IPtr<IQvFrameActivateEvent>& AValue) = 0;
  virtual void Activate(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  /// Whether the frame is to count as not visible now.
  virtual bool Deactivate(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void Refresh(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void LoadProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) = 0;
  virtual void SaveProperties(const vcl::IPtr<IQvFrame>& AFrame, core::TQvParameters* ACrate) = 0;
  virtual void ResetToDefault(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual vcl::String GetName(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void SetName(const vcl::IPtr<IQvFrame>& AFrame, const vcl::String& AValue) = 0;
  virtual bool GetReadOnly(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void SetReadOnly(const vcl::IPtr<IQvFrame>& AFrame, bool AReadOnly) = 0;
  /// Sender is the frame itself, AFrame its inner frame.
  virtual void FocusControl(const vcl::IPtr<IQvFrame>& Sender, const vcl::IPtr<IQvFrame>& AFrame,
                            vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) = 0;
  virtual bool CanLeave(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void Resync(const vcl::IPtr<IQvFrame>& AFrame) = 0;
  virtual void SetFirstFocus(const vcl::IPtr<IQvFrame>& AFrame) = 0;

 protected:
  ~IQvFrameBehavior() = default;
};

/// The contexts a frame's creator passed, handed to the frame form.
struct IQvFrameContextContainer : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AF4FA502-10AB-48C6-90ED-B4D00F53FE03}");
  /// Appends every element of AArray in order, duplicates and nulls included.
  virtual void Add(const std::vector<vcl::IPtr<vcl::IInterface>>& AArray) = 0;

 protected:
  ~IQvFrameContextContainer() = default;
};

/// A stamp of the data a frame shows, supplied by the frame's creator.
struct IQvFrameDataStamp : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0F56375E-D5F6-46CB-9365-A68BE0A1EF73}");
  virtual vcl::Cardinal Hash() = 0;

 protected:
  ~IQvFrameDataStamp() = default;
};

/// Makes the object registered for a class id; found in the application context.
struct IQvClassIdFactory : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{87AC64E0-87FF-4CA5-B81C-AD494942703D}");
  /// A new object for ACLSID; raises when none is registered.
  virtual vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID& ACLSID) = 0;

 protected:
  ~IQvClassIdFactory() = default;
};

/// Fills a frame's new, empty stored-properties entry from older settings.
struct IQvFrameDataConversion : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6D8AC5E3-5BD0-4751-98B9-A91ECF6BD5A4}");
  /// Fills AFrameCrate from ACrate, the whole crate in which older settings may lie.
  virtual void Convert(core::TQvParameters* ACrate, core::TQvParameters* AFrameCrate) = 0;

 protected:
  ~IQvFrameDataConversion() = default;
};

}  // namespace qcl
