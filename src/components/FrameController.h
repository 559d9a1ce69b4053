// The frame controller: keeps the frames of one host under their names, together with nested
// controllers, and lets the host treat the whole tree as one frame. Every walk goes in list order,
// the frames before the nested controllers; the application context and the context it receives
// go down to everything it holds.
//
//   vcl::IPtr<IQvFrameController> frames = qcl::TQvFrameController::NewController();
//   frames->Add(u"Detail", dock, CLSID_DetailFrame, {}, dataSource, vcl::GUID_NULL, nullptr);
//   frames->SetIsInteractive(true);
//   frames->FormShow();                 // frames on visible pages are made and activated
//   ...
//   frames.As<qrl::IQvDisposable>()->Dispose();   // the owner breaks the cycles
//
// Frame names are unique among the direct frames of one controller and compare exactly. After
// Dispose every operation but Remove, GetName, SetName, GetIsInteractive, GetAppContext,
// GetContext, SetFrameController and Dispose raises EFrameController "Was disposed!".
#pragma once

#include <vector>

#include "components/FrameIntf.h"
#include "core/Qorva.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"
#include "runtime/QvSimpleIOC.h"

namespace qcl {

class TQvFrameController : public qrl::TQvInterfacedObject,
                           public IQvFrame2,
                           public IQvFrameControllerInjection,
                           public IQvFrame,
                           public core::IQvContextualObject2,
                           public core::IQvContextualObject,
                           public qrl::IQvAppContext2,
                           public qrl::IQvAppContext,
                           public qrl::IQvDisposable,
                           public IQvFrameController {
  VCL_CLASS(TQvFrameController, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFrame2, IQvFrameControllerInjection, IQvFrame,
                 core::IQvContextualObject2, core::IQvContextualObject, qrl::IQvAppContext2, qrl::IQvAppContext,
                 qrl::IQvDisposable, IQvFrameController)
 public:
  /// An empty, non-interactive controller.
  TQvFrameController() = default;
  /// Runs Dispose.
  ~TQvFrameController() override;

  /// The registry of what controllers make: "FrameController" and "Frame". Tests may Exchange them.
  static qrl::IQvSimpleIOC* Registry();
  /// A new controller from the registry.
  static vcl::IPtr<IQvFrameController> NewController();

  // IQvFrameController
  /// A nested controller from the registry, given this controller's application context and this
  /// controller as parent (the context and the interactive flag reach it with the next InitContext
  /// or SetIsInteractive here).
  vcl::IPtr<IQvFrameController> New() override;
  /// New, then SetName with AName.
  vcl::IPtr<IQvFrameController> New(const vcl::String& AName) override;
  void Remove(const vcl::IPtr<IQvFrameController>& AController) override;
  void Remove(const vcl::IPtr<IQvFrame>& AFrame) override;
  /// Appends AFrame and gives it the application context, the context and this controller. Raises
  /// EFrameController "Parameter AFrame is nil!" or, when a direct frame of that name exists,
  /// "Parameter AFrame with name "<name>" already exists in Frames collection". A frame kept by
  /// another controller moves here (that controller removes it).
  void Add(const vcl::IPtr<IQvFrame>& AFrame) override;
  /// A frame from the registry, named and set up (still not created), then added as above; a failed
  /// Add drops it.
  vcl::IPtr<IQvFrame> Add(const vcl::String& AFrameName, const vcl::IPtr<IQvWinControl>& ADock,
                          const vcl::TGUID& ACLSID, const std::vector<vcl::IPtr<vcl::IInterface>>& AContexts,
                          vcl::TDataSource* ADataSource, const vcl::TGUID& ADataConversionCLSID,
                          const vcl::IPtr<IQvFrameDataStamp>& ADataStamp) override;
  bool GetIsInteractive() override { return FIsInteractive; }
  /// Stores the flag and passes it to every nested controller.
  void SetIsInteractive(bool AValue) override;
  /// Activates every frame on a visible page that is not active (whatever the interactive flag
  /// says), then FormShow of every nested controller.
  void FormShow() override;
  vcl::IPtr<IQvFrame> FindFrame(const vcl::String& AFrameName) override;
  /// Raises EFrameController "Frame with name "<name>" not found" when FindFrame finds nothing.
  vcl::IPtr<IQvFrame> FrameByName(const vcl::String& AFrameName) override;

  // IQvFrame
  /// When interactive, activates every frame on a visible page (again when already active); then
  /// Activate of every nested controller, whose own flag decides.
  void Activate() override;
  void Deactivate() override;
  /// Raises EFrame "The method is not intended to call."
  bool GetActivated() override;
  void Refresh() override;
  vcl::String GetName() override { return FName; }
  void SetName(const vcl::String& AValue) override { FName = AValue; }
  void LoadProperties(core::TQvParameters* ACrate) override;
  void SaveProperties(core::TQvParameters* ACrate) override;
  void ResetToDefault() override;
  /// Raises EFrame "The method is not intended to call."
  bool GetReadOnly() override;
  void SetReadOnly(bool AReadOnly) override;
  /// Offers the request to the frames, then the nested controllers, until one sets AFocused; returns
  /// at once when AFocused is already set (also on a disposed controller).
  void FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) override;
  /// False as soon as a frame, then a nested controller, answers False; True otherwise.
  bool CanLeave() override;
  void Resync() override;
  void SetFirstFocus() override;

  void DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) override;
  void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) override { FParentController = AValue; }
  void InitContext(const vcl::IPtr<core::IQvContext>& AContext) override;
  vcl::IPtr<core::IQvContext> GetContext() override { return FContext; }
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) override;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return FAppContext; }
  /// Leaves the parent, disposes every frame and nested controller (taking each out first), drops
  /// the contexts. A second Dispose does nothing.
  void Dispose() override;

  /// Whether Dispose ran.
  bool Disposed() const noexcept { return FDisposed; }

 private:
  void CheckNotDisposed() const;
  /// Whether AController is this controller or lies anywhere in what it holds: its frames, its
  /// nested controllers and theirs.
  bool Holds(const TQvFrameController* AController) const;
  template <class F>
  bool Walk(F AStep);
  template <class F>
  void ForAll(F AOperation);

  vcl::String FName;
  std::vector<vcl::IPtr<IQvFrameController>> FControllers;
  std::vector<vcl::IPtr<IQvFrame>> FFrames;
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<core::IQvContext> FContext;
  bool FIsInteractive = false;
  vcl::IPtr<IQvFrameController> FParentController;
  bool FDisposed = false;
};

}  // namespace qcl
