// The frame and its setup holder.
#include "components/Frame.h"

#include "components/FrameActivateEvent.h"
#include "components/FrameBehavior.h"
#include "components/FrameContextContainer.h"
#include "datasets/DBLinks.h"

namespace qcl {

namespace {

template <class T>
qrl::TIOCFunc Maker() {
  return [] { return vcl::IPtr<vcl::IInterface>(vcl::New<T>()); };
}

template <class I>
vcl::IPtr<I> Make(qrl::IQvSimpleIOC* AIOC, const vcl::String& AName) {
  return AIOC->New(AName).template As<I>();
}

}  // namespace

qrl::IQvSimpleIOC* TQvFrame::Registry() {
  static const vcl::IPtr<qrl::IQvSimpleIOC> ioc = [] {
    vcl::IPtr<qrl::IQvSimpleIOC> r = vcl::New<qrl::TQvSimpleIOC>();
    r->RegisterType(u"NewAndDock", Maker<TNewAndDock>());
    r->RegisterType(u"NullFrame", Maker<TQvNullFrame>());
    r->RegisterType(u"ActivateEvent", Maker<TQvFrameActivateEvent>());
    r->RegisterType(u"BehaviorNotCreated", Maker<TQvFrameBehaviorNotCreated>());
    r->RegisterType(u"BehaviorVisible", Maker<TQvFrameBehaviorVisible>());
    r->RegisterType(u"BehaviorNotVisible", Maker<TQvFrameBehaviorNotVisible>());
    return r;
  }();
  return ioc.get();
}

TQvFrame::TQvFrame() {
  qrl::IQvSimpleIOC* ioc = Registry();
  fActivateEvent = Make<IQvFrameActivateEvent>(ioc, u"ActivateEvent");
  fBehaviorNotCreated = Make<IQvFrameBehavior>(ioc, u"BehaviorNotCreated");
  fBehaviorNotVisible = Make<IQvFrameBehavior>(ioc, u"BehaviorNotVisible");
  fBehaviorVisible = Make<IQvFrameBehavior>(ioc, u"BehaviorVisible");
  for (auto* b : {&fBehaviorNotCreated, &fBehaviorNotVisible, &fBehaviorVisible}) (*b)->SetActivateEvent(fActivateEvent);
  fBehavior = fBehaviorNotCreated;
  fFrame = Make<IQvFrame>(ioc, u"NullFrame");
  fNewAndDock = Make<INewAndDock>(ioc, u"NewAndDock");
  fNewAndDock->SetActivateEvent(fActivateEvent);
  fHandlerOnAfterScroll = vcl::New<business::TQvDataSetNotifyEventHandler>(
      business::neAfterScroll, true, vcl::TDataSetNotifyEvent(this, &TQvFrame::AfterScroll));
}

TQvFrame::~TQvFrame() { TQvFrame::Dispose(); }

void TQvFrame::AfterScroll(vcl::TDataSet*) {
  if (fFrame) fBehavior->Refresh(fFrame);
}

const vcl::IPtr<IQvFrame>& TQvFrame::Inner() {
  if (!fFrame) throw EFrame(u"Was disposed!");
  return fFrame;
}

vcl::IPtr<IQvFrameSetup> TQvFrame::Setup() {
  if (!fNewAndDock) throw EFrame(u"Was disposed!");
  return fNewAndDock.As<IQvFrameSetup>();
}

void TQvFrame::Activate() {
  Inner();
  fNewAndDock->Execute(fFrame);
  fBehavior = fBehaviorVisible;
  fActivateEvent->SetName(fFrame);
  fFrame.As<IQvFrameForm>()->ActivateDataSource();
  fActivateEvent->LoadProperties(fFrame);
  fActivateEvent->SetReadOnly(fFrame);
  fActivateEvent->Refresh(fFrame);
  fActivateEvent->Resync(fFrame);
  fActivateEvent->SetFirstFocus(fFrame);
  fBehavior->Activate(fFrame);
}

void TQvFrame::Deactivate() {
  if (fBehavior->Deactivate(Inner())) fBehavior = fBehaviorNotVisible;
}

bool TQvFrame::GetActivated() { return fBehavior == fBehaviorVisible; }
void TQvFrame::Refresh() { fBehavior->Refresh(Inner()); }
vcl::String TQvFrame::GetName() { return fBehavior->GetName(Inner()); }
void TQvFrame::SetName(const vcl::String& AValue) { fBehavior->SetName(Inner(), AValue); }
void TQvFrame::ResetToDefault() { fBehavior->ResetToDefault(Inner()); }
bool TQvFrame::GetReadOnly() { return fBehavior->GetReadOnly(Inner()); }
void TQvFrame::SetReadOnly(bool AReadOnly) { fBehavior->SetReadOnly(Inner(), AReadOnly); }
bool TQvFrame::CanLeave() { return fBehavior->CanLeave(Inner()); }
void TQvFrame::Resync() { fBehavior->Resync(Inner()); }
void TQvFrame::SetFirstFocus() { fBehavior->SetFirstFocus(Inner()); }

void TQvFrame::FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) {
  fBehavior->FocusControl(vcl::IPtr<IQvFrame>(static_cast<IQvFrame*>(this)), Inner(), ADataSource, AFieldName,
                          AFocused);
}

core::TQvParameters* TQvFrame::Entry(core::TQvParameters* ACrate, bool& AMade) {
  core::TQvParameters* frames = ACrate->GetOrCreateParam(core::dtList, u"Frames")->AsList();
  vcl::IPtr<IQvWinControl> dock = Setup()->GetDock();
  const vcl::String key = (dock ? dock->TabbedParentPath() : vcl::String()) + u"." + GetName();
  AMade = false;
  if (core::TQvParameter* found = frames->ParamByName(key); found && found->AsList()) return found->AsList();
  AMade = true;
  return frames->NewFromDataType(core::dtList, key)->AsList();
}

void TQvFrame::LoadProperties(core::TQvParameters* ACrate) {
  Inner();
  core::TQvParameters* entry = nullptr;
  if (ACrate) {
    bool made = false;
    entry = Entry(ACrate, made);
    const vcl::TGUID conversion = Setup()->GetDataConversionCLSID();
    if (made && conversion != vcl::GUID_NULL) {
      auto* holder = static_cast<TNewAndDock*>(fNewAndDock.get());
      holder->ClassIdFactory()->CreateInstance(conversion).As<IQvFrameDataConversion>()->Convert(ACrate, entry);
    }
  }
  fBehavior->LoadProperties(fFrame, entry);
}

void TQvFrame::SaveProperties(core::TQvParameters* ACrate) {
  Inner();
  bool made = false;
  fBehavior->SaveProperties(fFrame, Entry(ACrate, made));
}

void TQvFrame::DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) {
  if (!fNewAndDock || !ADataset || !ADataSource || ADataSource != Setup()->GetDataSource()) return;
  if (ADataSource->DataSet())
    ADataset->AddEvent(fHandlerOnAfterScroll);
  else
    ADataset->RemoveEvent(fHandlerOnAfterScroll);
}

vcl::IPtr<IQvWinControl> TQvFrame::GetDock() { return Setup()->GetDock(); }
void TQvFrame::SetDock(const vcl::IPtr<IQvWinControl>& AValue) { Setup()->SetDock(AValue); }
vcl::TDataSource* TQvFrame::GetDataSource() { return Setup()->GetDataSource(); }
void TQvFrame::SetDataSource(vcl::TDataSource* AValue) { Setup()->SetDataSource(AValue); }
vcl::TGUID TQvFrame::GetCLSID() { return Setup()->GetCLSID(); }
vcl::IPtr<IQvFrameContextContainer> TQvFrame::GetFrameContext() { return Setup()->GetFrameContext(); }
vcl::TGUID TQvFrame::GetDataConversionCLSID() { return Setup()->GetDataConversionCLSID(); }
void TQvFrame::SetDataConversionCLSID(const vcl::TGUID& AValue) { Setup()->SetDataConversionCLSID(AValue); }
vcl::IPtr<IQvFrameDataStamp> TQvFrame::GetDataStamp() { return Setup()->GetDataStamp(); }
void TQvFrame::SetDataStamp(const vcl::IPtr<IQvFrameDataStamp>& AValue) { Setup()->SetDataStamp(AValue); }

void TQvFrame::SetCLSID(const vcl::TGUID& AValue) {
  vcl::IPtr<IQvFrameSetup> setup = Setup();
  if (AValue == setup->GetCLSID()) return;
  fBehavior = fBehaviorNotCreated;
  fFrame = Make<IQvFrame>(Registry(), u"NullFrame");
  setup->SetCLSID(AValue);
}

vcl::IPtr<IQvFrameController> TQvFrame::GetFrameController() {
  return fNewAndDock ? fNewAndDock.As<IQvFrameControllerKeeper>()->GetFrameController() : nullptr;
}
void TQvFrame::SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) {
  if (fNewAndDock) fNewAndDock.As<IQvFrameControllerInjection>()->SetFrameController(AValue);
}
void TQvFrame::InitContext(const vcl::IPtr<core::IQvContext>& AContext) {
  fNewAndDock.As<core::IQvContextualObject2>()->InitContext(AContext);
  Inner().As<core::IQvContextualObject2>()->InitContext(AContext);
}
vcl::IPtr<core::IQvContext> TQvFrame::GetContext() {
  return fNewAndDock ? fNewAndDock.As<core::IQvContextualObject>()->GetContext() : nullptr;
}
void TQvFrame::ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  fNewAndDock.As<qrl::IQvAppContext2>()->ConnectToAppContext(AAppContext);
  Inner().As<qrl::IQvAppContext2>()->ConnectToAppContext(AAppContext);
}
vcl::IPtr<qrl::IQvApplicationContext> TQvFrame::GetAppContext() {
  return fNewAndDock ? fNewAndDock.As<qrl::IQvAppContext>()->GetAppContext() : nullptr;
}

void TQvFrame::Dispose() {
  fActivateEvent = nullptr;
  fFrame = nullptr;
  DisposeNow(fHandlerOnAfterScroll);
  DisposeNow(fNewAndDock);
}

// ---- the setup holder

qrl::IQvSimpleIOC* TQvFrame::TNewAndDock::Registry() {
  static const vcl::IPtr<qrl::IQvSimpleIOC> ioc = [] {
    vcl::IPtr<qrl::IQvSimpleIOC> r = vcl::New<qrl::TQvSimpleIOC>();
    r->RegisterType(u"FrameContext", Maker<TQvFrameContextContainer>());
    return r;
  }();
  return ioc.get();
}

TQvFrame::TNewAndDock::TNewAndDock() : fFrameContext(Make<IQvFrameContextContainer>(Registry(), u"FrameContext")) {}

TQvFrame::TNewAndDock::~TNewAndDock() { TNewAndDock::Dispose(); }

vcl::IPtr<IQvClassIdFactory> TQvFrame::TNewAndDock::ClassIdFactory() {
  if (!fAppContext) vcl::RaiseIntfCastError();
  return fAppContext.As<IQvClassIdFactory>();
}

void TQvFrame::TNewAndDock::Execute(vcl::IPtr<IQvFrame>& AFrame) {
  if (fFrame) return;
  if (fCLSID == vcl::GUID_NULL) throw ENewAndDock(u"Parameter ACLSID must be specified");
  fFrame = ClassIdFactory()->CreateInstance(fCLSID).As<IQvFrameForm>();
  fFrame.As<IQvFrameControllerInjection>()->SetFrameController(fFrameController);
  fFrame->SetFrameContext(fFrameContext);
  vcl::IPtr<qrl::IQvAppContext2> appContext2;
  if (vcl::Supports<qrl::IQvAppContext2>(fFrame, appContext2)) appContext2->ConnectToAppContext(fAppContext);
  vcl::IPtr<core::IQvContextualObject2> context2;
  if (vcl::Supports<core::IQvContextualObject2>(fFrame, context2)) context2->InitContext(fContext);
  fFrame->Dock(fDock);
  fFrame->SetDataSource(fDataSource);
  fFrame->AfterDocked();
  fActivateEvent->SwitchRefreshOn();
  AFrame = fFrame.As<IQvFrame>();
}

void TQvFrame::TNewAndDock::SetCLSID(const vcl::TGUID& AValue) {
  if (AValue != fCLSID) DisposeNow(fFrame);
  fCLSID = AValue;
}

void TQvFrame::TNewAndDock::Dispose() {
  DisposeNow(fFrame);
  fDataStamp = nullptr;
  fFrameContext = nullptr;
  fFrameController = nullptr;
  fDataSource = nullptr;
  fActivateEvent = nullptr;
  fDock = nullptr;
  fContext = nullptr;
  fAppContext = nullptr;
}

}  // namespace qcl
