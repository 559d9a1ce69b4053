// The frame and its setup holder.
#include "components/Frame.h"

#include <functional>

#include "base/ScopeGuard.h"
#include "components/FrameActivateEvent.h"
#include "components/FrameBehavior.h"
#include "components/FrameContextContainer.h"
#include "datasets/DBLinks.h"

namespace qcl {

namespace {

// Yields a factory without captured state, so each request to the registry makes a fresh T, handed
// over as a plain IInterface; Make then asks it for the interface wanted.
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
  // Built once, on the first call, and shared by all frames. Frames fetch their parts in the
  // constructor, so an exchanged registration reaches only frames made later, apart from
  // "NullFrame", which SetCLSID fetches again.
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
  FActivateEvent = Make<IQvFrameActivateEvent>(ioc, u"ActivateEvent");
  FBehaviorNotCreated = Make<IQvFrameBehavior>(ioc, u"BehaviorNotCreated");
  FBehaviorNotVisible = Make<IQvFrameBehavior>(ioc, u"BehaviorNotVisible");
  FBehaviorVisible = Make<IQvFrameBehavior>(ioc, u"BehaviorVisible");
  // The three states share one activate event, and the holder gets the same one below. What one
  // state records is therefore there for another, and for the replay in Activate.
  for (auto* b : {&FBehaviorNotCreated, &FBehaviorNotVisible, &FBehaviorVisible}) (*b)->SetActivateEvent(FActivateEvent);
  FBehavior = FBehaviorNotCreated;
  // A null frame stands in until the form exists, so FFrame is null only after Dispose. Inner
  // relies on this to recognise a disposed frame.
  FFrame = Make<IQvFrame>(ioc, u"NullFrame");
  FNewAndDock = Make<INewAndDock>(ioc, u"NewAndDock");
  FNewAndDock->SetActivateEvent(FActivateEvent);
  FHandlerOnAfterScroll = vcl::New<business::TQvDataSetNotifyEventHandler>(
      business::neAfterScroll, true, vcl::TDataSetNotifyEvent(this, &TQvFrame::AfterScroll));
}

// Harmless after an explicit Dispose: the fields are null by then, and DisposeNow does nothing for
// a null field.
TQvFrame::~TQvFrame() { TQvFrame::Dispose(); }

void TQvFrame::AfterScroll(vcl::TDataSet*) {
  // A scroll event that arrives after disposal is ignored here; going through Inner would raise
  // into the data set's notification.
  if (!FFrame) return;
  // The form's refresh may close the dialog, whose controller lets this frame go.
  const vcl::IPtr<IQvFrame> self(static_cast<IQvFrame*>(this));
  // Held locally because the refresh may lead to a call that assigns another state to FBehavior
  // while this one is still running.
  const vcl::IPtr<IQvFrameBehavior> behavior = FBehavior;
  behavior->Refresh(Inner());
}

vcl::IPtr<IQvFrame> TQvFrame::Inner() {
  if (!FFrame) throw EFrame(u"Was disposed!");
  return FFrame;
}

vcl::IPtr<IQvFrameSetup> TQvFrame::Setup() {
  if (!FNewAndDock) throw EFrame(u"Was disposed!");
  return FNewAndDock.As<IQvFrameSetup>();
}

void TQvFrame::Activate() {
  // Called only for its check: a disposed frame raises here, before anything is changed.
  Inner();
  // The form's own steps may close the dialog, whose controller then disposes this frame: what the
  // activation uses is held here, and it ends once the frame was disposed.
  const vcl::IPtr<IQvFrame> self(static_cast<IQvFrame*>(this));
  const vcl::IPtr<INewAndDock> holder = FNewAndDock;
  // FFrame is replaced only when a new form was docked completely. If Execute raises, the null
  // frame and the current state stay, so the activation can be tried again.
  holder->Execute(FFrame);
  // Dispose clears FActivateEvent first, so a null here means the frame was disposed while the
  // form was being docked.
  if (!FActivateEvent) return;
  // The state changes before the replay, so that calls the form makes back to this frame during
  // the steps are handled by the visible state.
  FBehavior = FBehaviorVisible;
  const vcl::IPtr<IQvFrameActivateEvent> replay = FActivateEvent;
  const vcl::IPtr<IQvFrame> frame = FFrame;
  const vcl::IPtr<IQvFrameBehavior> visible = FBehavior;
  // The steps use only the local references above, never the fields, which Dispose may clear in
  // the middle of a step. The form's own activation comes last, when name, data, properties and
  // focus have been dealt with.
  const std::function<void()> steps[] = {
      [&] { replay->SetName(frame); },        [&] { frame.As<IQvFrameForm>()->ActivateDataSource(); },
      [&] { replay->LoadProperties(frame); }, [&] { replay->SetReadOnly(frame); },
      [&] { replay->Refresh(frame); },        [&] { replay->Resync(frame); },
      [&] { replay->SetFirstFocus(frame); },  [&] { visible->Activate(frame); }};
  for (const std::function<void()>& step : steps) {
    if (!FActivateEvent) return;
    step();
  }
}

void TQvFrame::Deactivate() {
  // The current state decides: FBehavior moves on only when it answers true, otherwise the frame
  // stays as it is.
  if (FBehavior->Deactivate(Inner())) FBehavior = FBehaviorNotVisible;
}

bool TQvFrame::GetActivated() { return FBehavior == FBehaviorVisible; }
// This and the following delegations evaluate Inner() as an argument, so a disposed frame raises
// EFrame before the state object is entered.
void TQvFrame::Refresh() { FBehavior->Refresh(Inner()); }
vcl::String TQvFrame::GetName() { return FBehavior->GetName(Inner()); }
void TQvFrame::SetName(const vcl::String& AValue) { FBehavior->SetName(Inner(), AValue); }
void TQvFrame::ResetToDefault() { FBehavior->ResetToDefault(Inner()); }
bool TQvFrame::GetReadOnly() { return FBehavior->GetReadOnly(Inner()); }
void TQvFrame::SetReadOnly(bool AReadOnly) { FBehavior->SetReadOnly(Inner(), AReadOnly); }
bool TQvFrame::CanLeave() { return FBehavior->CanLeave(Inner()); }
void TQvFrame::Resync() { FBehavior->Resync(Inner()); }
void TQvFrame::SetFirstFocus() { FBehavior->SetFirstFocus(Inner()); }

void TQvFrame::FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) {
  // The state also gets this outer frame, not just the inner one. The cast picks the IQvFrame base
  // among the many interfaces the class inherits.
  FBehavior->FocusControl(vcl::IPtr<IQvFrame>(static_cast<IQvFrame*>(this)), Inner(), ADataSource, AFieldName,
                          AFocused);
}

core::TQvParameters* TQvFrame::Entry(core::TQvParameters* ACrate, bool& AMade) {
  core::TQvParameters* frames = ACrate->GetOrCreateParam(core::dtList, u"Frames")->AsList();
  vcl::IPtr<IQvWinControl> dock = Setup()->GetDock();
  // With the dock path "Main.Page1" and the name "Orders" the key is "Main.Page1.Orders"; without
  // a dock it is ".Orders". Changing the dock or the name therefore leads to a different entry.
  const vcl::String key = (dock ? dock->TabbedParentPath() : vcl::String()) + u"." + GetName();
  AMade = false;
  // A parameter under the key counts as found only when it holds a list.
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
    // Conversion runs only for an entry made just now, so settings already stored under the key
    // are not overwritten by converted ones. It needs the application context to be connected,
    // else ClassIdFactory raises.
    if (made && conversion != vcl::GUID_NULL) {
      auto* holder = static_cast<TNewAndDock*>(FNewAndDock.get());
      holder->ClassIdFactory()->CreateInstance(conversion).As<IQvFrameDataConversion>()->Convert(ACrate, entry);
    }
  }
  FBehavior->LoadProperties(Inner(), entry);
}

void TQvFrame::SaveProperties(core::TQvParameters* ACrate) {
  // C++ leaves the evaluation order of the arguments below open. This call makes a disposed frame
  // raise before Entry can add "Frames" to the crate. Unlike in LoadProperties, ACrate must not be
  // null.
  Inner();
  bool made = false;
  FBehavior->SaveProperties(Inner(), Entry(ACrate, made));
}

void TQvFrame::DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) {
  // The holder is tested first because Setup raises on a disposed frame, whereas a late
  // notification should simply be ignored.
  if (!FNewAndDock || !ADataset || !ADataSource || ADataSource != Setup()->GetDataSource()) return;
  if (ADataSource->DataSet())
    ADataset->AddEvent(FHandlerOnAfterScroll);
  else
    ADataset->RemoveEvent(FHandlerOnAfterScroll);
}

// The setup values live in the holder alone; after Dispose these accessors raise through Setup.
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
  // The frame returns to the null frame before the holder disposes the old form, so a call
  // arriving during that disposal no longer reaches the form through this frame.
  FBehavior = FBehaviorNotCreated;
  FFrame = Make<IQvFrame>(Registry(), u"NullFrame");
  setup->SetCLSID(AValue);
}

vcl::IPtr<IQvFrameController> TQvFrame::GetFrameController() {
  // The controller and context getters answer null after Dispose, and SetFrameController does
  // nothing, where InitContext and ConnectToAppContext raise.
  return FNewAndDock ? FNewAndDock.As<IQvFrameControllerKeeper>()->GetFrameController() : nullptr;
}
void TQvFrame::SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) {
  if (FNewAndDock) FNewAndDock.As<IQvFrameControllerInjection>()->SetFrameController(AValue);
}
void TQvFrame::InitContext(const vcl::IPtr<core::IQvContext>& AContext) {
  // Fetched first so that a disposed frame raises before the holder, null by then, is used. The
  // holder keeps the value for a form made later; a form that already exists receives it directly.
  const vcl::IPtr<IQvFrame> inner = Inner();
  FNewAndDock.As<core::IQvContextualObject2>()->InitContext(AContext);
  inner.As<core::IQvContextualObject2>()->InitContext(AContext);
}
vcl::IPtr<core::IQvContext> TQvFrame::GetContext() {
  return FNewAndDock ? FNewAndDock.As<core::IQvContextualObject>()->GetContext() : nullptr;
}
void TQvFrame::ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  const vcl::IPtr<IQvFrame> inner = Inner();
  FNewAndDock.As<qrl::IQvAppContext2>()->ConnectToAppContext(AAppContext);
  inner.As<qrl::IQvAppContext2>()->ConnectToAppContext(AAppContext);
}
vcl::IPtr<qrl::IQvApplicationContext> TQvFrame::GetAppContext() {
  return FNewAndDock ? FNewAndDock.As<qrl::IQvAppContext>()->GetAppContext() : nullptr;
}

void TQvFrame::Dispose() {
  // Cleared first, as the signal that ends a running Activate. The holder goes last and takes the
  // form with it, which in turn ends a running Execute.
  FActivateEvent = nullptr;
  FFrame = nullptr;
  DisposeNow(FHandlerOnAfterScroll);
  DisposeNow(FNewAndDock);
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

TQvFrame::TNewAndDock::TNewAndDock() : FFrameContext(Make<IQvFrameContextContainer>(Registry(), u"FrameContext")) {}

TQvFrame::TNewAndDock::~TNewAndDock() { TNewAndDock::Dispose(); }

vcl::IPtr<IQvClassIdFactory> TQvFrame::TNewAndDock::ClassIdFactory() {
  if (!FAppContext) vcl::RaiseIntfCastError();
  return FAppContext.As<IQvClassIdFactory>();
}

void TQvFrame::TNewAndDock::Execute(vcl::IPtr<IQvFrame>& AFrame) {
  // FFrame is set before the docking steps run, so a nested call during docking also returns here,
  // with AFrame untouched.
  if (FFrame) return;
  if (FCLSID == vcl::GUID_NULL) throw ENewAndDock(u"Parameter ACLSID must be specified");
  FFrame = ClassIdFactory()->CreateInstance(FCLSID).As<IQvFrameForm>();
  // A form that fails while it is being connected and docked is dropped: the next activation makes
  // a new one, instead of finding a form that its frame never got.
  vcl::TScopeExit dropOnFailure([&] { DisposeNow(FFrame); });
  const vcl::IPtr<IQvFrameForm> form = FFrame;
  vcl::IPtr<IQvFrame> frame = form.As<IQvFrame>();
  // These two interfaces are optional for a form and are skipped when it lacks them. The
  // controller injection and IQvFrame are requested with As and are required.
  vcl::IPtr<qrl::IQvAppContext2> appContext2;
  vcl::IPtr<core::IQvContextualObject2> context2;
  // A step of the form may close the dialog, whose controller then disposes the frame and this
  // holder, and the form with them: the docking ends there.
  const std::function<void()> steps[] = {
      [&] { form.As<IQvFrameControllerInjection>()->SetFrameController(FFrameController); },
      [&] { form->SetFrameContext(FFrameContext); },
      [&] {
        if (vcl::Supports<qrl::IQvAppContext2>(form, appContext2))
          appContext2->ConnectToAppContext(FAppContext);
      },
      [&] {
        if (vcl::Supports<core::IQvContextualObject2>(form, context2)) context2->InitContext(FContext);
      },
      [&] { form->Dock(FDock); },
      [&] { form->SetDataSource(FDataSource); },
      [&] { form->AfterDocked(); }};
  for (const std::function<void()>& step : steps) {
    if (!FFrame) return;
    step();
  }
  // When the loop returns early the guard still fires, but FFrame is already null then and nothing
  // is disposed twice.
  dropOnFailure.Dismiss();
  // The loop checks only before each step, so a disposal during AfterDocked, the last one, is
  // caught here. FActivateEvent would be null.
  if (!FFrame) return;
  FActivateEvent->SwitchRefreshOn();
  AFrame = std::move(frame);
}

void TQvFrame::TNewAndDock::SetCLSID(const vcl::TGUID& AValue) {
  // The old form is disposed while the old class id is still set; with FFrame null, the next
  // Execute makes a form of the new class.
  if (AValue != FCLSID) DisposeNow(FFrame);
  FCLSID = AValue;
}

void TQvFrame::TNewAndDock::Dispose() {
  // The form is disposed while the dock, contexts and controller are still set. The data source is
  // a plain pointer that is only forgotten, not freed.
  DisposeNow(FFrame);
  FDataStamp = nullptr;
  FFrameContext = nullptr;
  FFrameController = nullptr;
  FDataSource = nullptr;
  FActivateEvent = nullptr;
  FDock = nullptr;
  FContext = nullptr;
  FAppContext = nullptr;
}

}  // namespace qcl
