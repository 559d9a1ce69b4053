// The frame: an IQvFrame standing for a frame form that is made, connected and docked only when the
// frame is activated for the first time. Until then each operation is recorded in the frame's
// activate event and replayed at the first activation, or answered from the record; after a
// deactivation the display operations are recorded again (components/FrameBehavior.h decides which).
//
// The setup holder (TQvFrame::TNewAndDock) keeps where and how the form is made: the dock, data
// source, class id, contexts, data-conversion class id and data stamp, the application context, the
// context and the controller that keeps the frame. The form comes from IQvClassIdFactory of the
// application context.
//
// Stored properties live in the crate the controller hands over, under
// "Frames" / "<dock's TabbedParentPath>.<frame name>"; a missing entry is made and, when a
// data-conversion class id is set, filled by that conversion from the whole crate.
//
// Frames, their holders and their controller hold each other; Dispose breaks the cycles and must be
// called by the owner (the controller does so for the frames it disposes).
#pragma once

#include <utility>

#include "components/FrameIntf.h"
#include "core/Qorva.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"
#include "runtime/QvSimpleIOC.h"

namespace qcl {

class TQvFrame : public qrl::TQvInterfacedObject,
                 public IQvFrame2,
                 public IQvFrameControllerKeeper,
                 public IQvFrameControllerInjection,
                 public core::IQvContextualObject2,
                 public core::IQvContextualObject,
                 public qrl::IQvAppContext2,
                 public qrl::IQvAppContext,
                 public qrl::IQvDisposable,
                 public IQvFrame,
                 public IQvFrameSetup {
  VCL_CLASS(TQvFrame, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFrame2, IQvFrameControllerKeeper, IQvFrameControllerInjection,
                 core::IQvContextualObject2, core::IQvContextualObject, qrl::IQvAppContext2, qrl::IQvAppContext,
                 qrl::IQvDisposable, IQvFrame, IQvFrameSetup)
 public:
  /// The setup holder as the frame uses it.
  struct INewAndDock : vcl::IInterface {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{6DE16FCF-490C-457D-86F4-68BC1EAB5C24}");
    /// Makes, connects and docks the frame form the first time and puts it into AFrame; later
    /// leaves AFrame alone. Raises ENewAndDock "Parameter ACLSID must be specified" for a null
    /// class id and the interface-cast error when the context or the form lacks an interface.
    virtual void Execute(vcl::IPtr<IQvFrame>& AFrame) = 0;
    virtual vcl::IPtr<IQvFrameActivateEvent> GetActivateEvent() = 0;
    virtual void SetActivateEvent(const vcl::IPtr<IQvFrameActivateEvent>& AValue) = 0;

   protected:
    ~INewAndDock() = default;
  };

  class TNewAndDock;

  /// A frame in its not-created state with its parts from the registry.
  TQvFrame();
  /// Runs Dispose.
  ~TQvFrame() override;

  /// The registry the frame's parts come from: "NewAndDock", "NullFrame", "ActivateEvent",
  /// "BehaviorNotCreated", "BehaviorVisible", "BehaviorNotVisible". Tests may Exchange them.
  static qrl::IQvSimpleIOC* Registry();

  // IQvFrame
  /// Makes the form when needed, becomes visible, replays what is pending (name, the form's
  /// ActivateDataSource, loading, read-only, refresh, resync, first focus) and activates the form.
  void Activate() override;
  /// Deactivates the form when visible and becomes not visible; nothing in the other states.
  void Deactivate() override;
  /// True exactly in the visible state.
  bool GetActivated() override;
  void Refresh() override;
  vcl::String GetName() override;
  void SetName(const vcl::String& AValue) override;
  /// Finds or makes the frame's entry in ACrate (converting older settings into a new one) and
  /// loads it; null loads the defaults.
  void LoadProperties(core::TQvParameters* ACrate) override;
  /// Finds or makes the frame's entry in ACrate and saves into it.
  void SaveProperties(core::TQvParameters* ACrate) override;
  void ResetToDefault() override;
  bool GetReadOnly() override;
  void SetReadOnly(bool AReadOnly) override;
  void FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) override;
  bool CanLeave() override;
  void Resync() override;
  void SetFirstFocus() override;

  // IQvFrame2
  /// For the frame's own data source: subscribes the after-scroll handler to ADataset when the data
  /// source has a data set now, withdraws it otherwise. Nothing for other data sources or no ADataset.
  void DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) override;

  // IQvFrameSetup (the holder's fields)
  vcl::IPtr<IQvWinControl> GetDock() override;
  void SetDock(const vcl::IPtr<IQvWinControl>& AValue) override;
  vcl::TDataSource* GetDataSource() override;
  void SetDataSource(vcl::TDataSource* AValue) override;
  vcl::TGUID GetCLSID() override;
  /// A different class id drops the form: the frame is not created again, with a new null frame;
  /// what is still pending is replayed into the next form. The same id changes nothing.
  void SetCLSID(const vcl::TGUID& AValue) override;
  vcl::IPtr<IQvFrameContextContainer> GetFrameContext() override;
  vcl::TGUID GetDataConversionCLSID() override;
  void SetDataConversionCLSID(const vcl::TGUID& AValue) override;
  vcl::IPtr<IQvFrameDataStamp> GetDataStamp() override;
  void SetDataStamp(const vcl::IPtr<IQvFrameDataStamp>& AValue) override;

  vcl::IPtr<IQvFrameController> GetFrameController() override;
  void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) override;
  /// Stores the context in the holder and passes it to the inner frame.
  void InitContext(const vcl::IPtr<core::IQvContext>& AContext) override;
  vcl::IPtr<core::IQvContext> GetContext() override;
  /// Stores the application context in the holder and passes it to the inner frame.
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) override;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override;
  /// Drops the activate event and the inner frame, disposes the after-scroll handler and the holder
  /// (which disposes the form). A disposed frame raises EFrame "Was disposed!" when used.
  void Dispose() override;

 private:
  /// The inner frame, held for the call it is passed to (a form may close the dialog, whose
  /// controller then disposes this frame, in its own call); raises EFrame when the frame was
  /// disposed.
  vcl::IPtr<IQvFrame> Inner();
  vcl::IPtr<IQvFrameSetup> Setup();
  /// The frame's entry in ACrate (made when missing); AMade tells whether it was.
  core::TQvParameters* Entry(core::TQvParameters* ACrate, bool& AMade);
  void AfterScroll(vcl::TDataSet* ADataSet);

  vcl::IPtr<IQvFrame> FFrame;
  vcl::IPtr<INewAndDock> FNewAndDock;
  vcl::IPtr<IQvFrameActivateEvent> FActivateEvent;
  vcl::IPtr<IQvFrameBehavior> FBehavior;
  vcl::IPtr<IQvFrameBehavior> FBehaviorNotCreated;
  vcl::IPtr<IQvFrameBehavior> FBehaviorNotVisible;
  vcl::IPtr<IQvFrameBehavior> FBehaviorVisible;
  vcl::IPtr<business::IQvDataSetNotifyEventHandler> FHandlerOnAfterScroll;
};

/// The setup holder of a frame: keeps where and how the frame form is made and makes it.
class TQvFrame::TNewAndDock : public qrl::TQvInterfacedObject,
                              public IQvFrameControllerKeeper,
                              public IQvFrameControllerInjection,
                              public IQvFrameSetup,
                              public core::IQvContextualObject2,
                              public core::IQvContextualObject,
                              public qrl::IQvAppContext2,
                              public qrl::IQvAppContext,
                              public qrl::IQvDisposable,
                              public TQvFrame::INewAndDock {
  VCL_CLASS(TNewAndDock, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFrameControllerKeeper, IQvFrameControllerInjection, IQvFrameSetup,
                 core::IQvContextualObject2, core::IQvContextualObject, qrl::IQvAppContext2, qrl::IQvAppContext,
                 qrl::IQvDisposable, TQvFrame::INewAndDock)
 public:
  /// A holder with a new context container from its registry ("FrameContext").
  TNewAndDock();
  /// Runs Dispose.
  ~TNewAndDock() override;

  /// The registry of the holder's parts: "FrameContext".
  static qrl::IQvSimpleIOC* Registry();

  void Execute(vcl::IPtr<IQvFrame>& AFrame) override;
  vcl::IPtr<IQvFrameActivateEvent> GetActivateEvent() override { return FActivateEvent; }
  void SetActivateEvent(const vcl::IPtr<IQvFrameActivateEvent>& AValue) override { FActivateEvent = AValue; }

  vcl::IPtr<IQvWinControl> GetDock() override { return FDock; }
  void SetDock(const vcl::IPtr<IQvWinControl>& AValue) override { FDock = AValue; }
  vcl::TDataSource* GetDataSource() override { return FDataSource; }
  void SetDataSource(vcl::TDataSource* AValue) override { FDataSource = AValue; }
  vcl::TGUID GetCLSID() override { return FCLSID; }
  /// A different id first disposes and forgets the frame form.
  void SetCLSID(const vcl::TGUID& AValue) override;
  vcl::IPtr<IQvFrameContextContainer> GetFrameContext() override { return FFrameContext; }
  vcl::TGUID GetDataConversionCLSID() override { return FDataConversionCLSID; }
  void SetDataConversionCLSID(const vcl::TGUID& AValue) override { FDataConversionCLSID = AValue; }
  vcl::IPtr<IQvFrameDataStamp> GetDataStamp() override { return FDataStamp; }
  void SetDataStamp(const vcl::IPtr<IQvFrameDataStamp>& AValue) override { FDataStamp = AValue; }

  vcl::IPtr<IQvFrameController> GetFrameController() override { return FFrameController; }
  void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) override { FFrameController = AValue; }
  void InitContext(const vcl::IPtr<core::IQvContext>& AContext) override { FContext = AContext; }
  vcl::IPtr<core::IQvContext> GetContext() override { return FContext; }
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) override {
    FAppContext = AAppContext;
  }
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return FAppContext; }
  /// Disposes and drops the form, then drops everything else it holds.
  void Dispose() override;

  /// The frame form once made, else null.
  vcl::IPtr<IQvFrameForm> FrameForm() const { return FFrame; }
  /// The application context's class-id factory; the interface-cast error when there is none.
  vcl::IPtr<IQvClassIdFactory> ClassIdFactory();

 private:
  vcl::IPtr<IQvFrameForm> FFrame;
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<core::IQvContext> FContext;
  vcl::IPtr<IQvWinControl> FDock;
  vcl::IPtr<IQvFrameActivateEvent> FActivateEvent;
  vcl::TDataSource* FDataSource = nullptr;
  vcl::IPtr<IQvFrameController> FFrameController;
  vcl::TGUID FCLSID{};
  vcl::IPtr<IQvFrameContextContainer> FFrameContext;
  vcl::TGUID FDataConversionCLSID{};
  vcl::IPtr<IQvFrameDataStamp> FDataStamp;
};

/// Disposes what AField holds: clears the field first, then calls IQvDisposable::Dispose on the
/// reference taken (nothing when it was null or is not disposable).
template <class I>
void DisposeNow(vcl::IPtr<I>& AField) {
  vcl::IPtr<I> taken = std::move(AField);
  AField = nullptr;
  vcl::IPtr<qrl::IQvDisposable> d;
  if (vcl::Supports<qrl::IQvDisposable>(taken, d)) d->Dispose();
}

}  // namespace qcl
