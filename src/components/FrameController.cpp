// The frame controller.
#include "components/FrameController.h"

#include <algorithm>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "components/Frame.h"

namespace qcl {

// The registry is built on the first call and lives in the static pointer, so callers use the
// result without owning it. Each New on it runs the registered function and yields a fresh object.
qrl::IQvSimpleIOC* TQvFrameController::Registry() {
  static const vcl::IPtr<qrl::IQvSimpleIOC> ioc = [] {
    vcl::IPtr<qrl::IQvSimpleIOC> r = vcl::New<qrl::TQvSimpleIOC>();
    r->RegisterType(u"FrameController", [] { return vcl::IPtr<vcl::IInterface>(vcl::New<TQvFrameController>()); });
    r->RegisterType(u"Frame", [] { return vcl::IPtr<vcl::IInterface>(vcl::New<TQvFrame>()); });
    return r;
  }();
  return ioc.get();
}

vcl::IPtr<IQvFrameController> TQvFrameController::NewController() {
  return Registry()->New(u"FrameController").As<IQvFrameController>();
}

// The call is qualified because virtual dispatch in a destructor stops at this class anyway. After
// an earlier Dispose it returns at once.
TQvFrameController::~TQvFrameController() { TQvFrameController::Dispose(); }

// True for the controller itself and for anything below it, at any depth: if A holds B and B holds
// C, A.Holds(C) is true. Items of other classes count as holding nothing. The recursion ends
// because Add refuses a frame that would close a ring.
bool TQvFrameController::Holds(const TQvFrameController* AController) const {
  if (AController == this) return true;
  const auto holds = [AController](const auto& AItem) {
    auto* controller = dynamic_cast<const TQvFrameController*>(AItem.get());
    return controller && controller->Holds(AController);
  };
  return std::any_of(FFrames.begin(), FFrames.end(), holds) ||
         std::any_of(FControllers.begin(), FControllers.end(), holds);
}

void TQvFrameController::CheckNotDisposed() const {
  if (FDisposed) throw EFrameController(u"Was disposed!");
}

/// Offers AStep (the frame's IQvFrame, whether it is a nested controller) every frame, then every
/// nested controller, until a step answers false. A frame's form may close the dialog that holds
/// this controller, which disposes it and lets it go: the walk keeps the controller and ends there.
/// Answers whether every step was taken and answered true.
template <class F>
bool TQvFrameController::Walk(F AStep) {
  CheckNotDisposed();
  const vcl::IPtr<IQvFrameController> self(this);
  const std::vector<vcl::IPtr<IQvFrame>> frames = FFrames;  // a frame may change the lists
  for (const vcl::IPtr<IQvFrame>& f : frames)
    if (FDisposed || !AStep(f, false)) return false;
  // Copied only after the frames had their turn, so a nested controller created by a frame during
  // this walk is still visited, while a frame added during it is not.
  const std::vector<vcl::IPtr<IQvFrameController>> controllers = FControllers;
  for (const vcl::IPtr<IQvFrameController>& c : controllers)
    if (FDisposed || !AStep(c.As<IQvFrame>(), true)) return false;
  // Catches a disposal by the very last step, which no loop test would see. Without any items the
  // answer is true.
  return !FDisposed;
}

/// Calls AOperation with every frame's IQvFrame, then every nested controller's.
template <class F>
void TQvFrameController::ForAll(F AOperation) {
  // The step answers true throughout, so only a disposal or an exception ends the walk early. A
  // disposal ends it silently.
  Walk([&](const vcl::IPtr<IQvFrame>& AF, bool) {
    AOperation(AF);
    return true;
  });
}

vcl::IPtr<IQvFrameController> TQvFrameController::New() {
  CheckNotDisposed();
  vcl::IPtr<IQvFrameController> child = Registry()->New(u"FrameController").As<IQvFrameController>();
  child.As<qrl::IQvAppContext2>()->ConnectToAppContext(FAppContext);
  child.As<IQvFrameControllerInjection>()->SetFrameController(vcl::IPtr<IQvFrameController>(this));
  // Listed last, so a failure while the child is being connected leaves the list unchanged.
  FControllers.push_back(child);
  return child;
}

vcl::IPtr<IQvFrameController> TQvFrameController::New(const vcl::String& AName) {
  vcl::IPtr<IQvFrameController> child = New();
  // The name is not checked for duplicates, since FindFrame searches the frames and not the nested
  // controllers.
  child.As<IQvFrame>()->SetName(AName);
  return child;
}

// Only lets the controller go, without disposing it; one that is not listed is ignored. There is
// no disposed check because a child being disposed calls this on a parent that may already be
// disposed itself.
void TQvFrameController::Remove(const vcl::IPtr<IQvFrameController>& AController) {
  auto it = std::find(FControllers.begin(), FControllers.end(), AController);
  if (it != FControllers.end()) FControllers.erase(it);
}

// The frame is not disposed, which is what allows Add to move it to another controller.
void TQvFrameController::Remove(const vcl::IPtr<IQvFrame>& AFrame) {
  auto it = std::find(FFrames.begin(), FFrames.end(), AFrame);
  if (it != FFrames.end()) FFrames.erase(it);
}

void TQvFrameController::Add(const vcl::IPtr<IQvFrame>& AFrame) {
  CheckNotDisposed();
  if (!AFrame) throw EFrameController(u"Parameter AFrame is nil!");
  // A controller kept as a frame of what it holds would make every walk run round for ever.
  if (auto* controller = dynamic_cast<const TQvFrameController*>(AFrame.get()); controller && controller->Holds(this))
    throw EFrameController(u"Parameter AFrame holds this controller!");
  // The frame needs its name before it is added. An empty name counts like any other, so a second
  // unnamed frame is refused, and so is a frame that is already listed here.
  const vcl::String name = AFrame->GetName();
  if (FindFrame(name))
    throw EFrameController(
        vcl::Format(u"Parameter AFrame with name \"%s\" already exists in Frames collection", {name}));
  // A frame kept by another controller moves here: that one lets it go, so that disposing it later
  // does not dispose a frame that works here.
  const vcl::IPtr<IQvFrameController> self(this);
  if (vcl::IPtr<IQvFrameControllerKeeper> keeper; vcl::Supports(AFrame, keeper))
    if (vcl::IPtr<IQvFrameController> previous = keeper->GetFrameController(); previous && previous != self)
      previous->Remove(AFrame);
  // All checks are done by now, so a refused frame has changed neither this controller nor its
  // previous one.
  FFrames.push_back(AFrame);
  // Hands over the contexts known so far. Later changes reach the frame through the walks in
  // ConnectToAppContext and InitContext.
  AFrame.As<qrl::IQvAppContext2>()->ConnectToAppContext(FAppContext);
  AFrame.As<core::IQvContextualObject2>()->InitContext(FContext);
  AFrame.As<IQvFrameControllerInjection>()->SetFrameController(self);
}

vcl::IPtr<IQvFrame> TQvFrameController::Add(const vcl::String& AFrameName, const vcl::IPtr<IQvWinControl>& ADock,
                                            const vcl::TGUID& ACLSID,
                                            const std::vector<vcl::IPtr<vcl::IInterface>>& AContexts,
                                            vcl::TDataSource* ADataSource, const vcl::TGUID& ADataConversionCLSID,
                                            const vcl::IPtr<IQvFrameDataStamp>& ADataStamp) {
  vcl::IPtr<IQvFrame> frame = Registry()->New(u"Frame").As<IQvFrame>();
  // Set first because Add checks the name against the frames already held.
  frame->SetName(AFrameName);
  vcl::IPtr<IQvFrameSetup> setup = frame.As<IQvFrameSetup>();
  setup->SetDock(ADock);
  setup->SetCLSID(ACLSID);
  setup->SetDataSource(ADataSource);
  setup->GetFrameContext()->Add(AContexts);
  setup->SetDataConversionCLSID(ADataConversionCLSID);
  setup->SetDataStamp(ADataStamp);
  // A frame that could not be added is dropped: its cycles are broken before it goes.
  vcl::TScopeExit dropOnFailure([&] { DisposeNow(frame); });
  Add(frame);
  // From here the controller owns the frame's disposal, so the guard must not run.
  dropOnFailure.Dismiss();
  return frame;
}

void TQvFrameController::SetIsInteractive(bool AValue) {
  // Walk checks this too, but only after the flag would have been stored.
  CheckNotDisposed();
  FIsInteractive = AValue;
  Walk([AValue](const vcl::IPtr<IQvFrame>& AF, bool AController) {
    // Plain frames have no such flag. Each controller keeps its own and reads it in Activate.
    if (AController) AF.As<IQvFrameController>()->SetIsInteractive(AValue);
    return true;
  });
}

void TQvFrameController::FormShow() {
  Walk([](const vcl::IPtr<IQvFrame>& AF, bool AController) {
    // Nested controllers need their own branch, since GetActivated raises on a controller.
    if (AController) {
      AF.As<IQvFrameController>()->FormShow();
    } else {
      vcl::IPtr<IQvWinControl> dock = AF.As<IQvFrameSetup>()->GetDock();
      // Frames without a dock or on a hidden page are left alone, and an activated frame is not
      // activated twice. FIsInteractive plays no part here.
      if (dock && dock->IsOnVisiblePage() && !AF->GetActivated()) AF->Activate();
    }
    return true;
  });
}

vcl::IPtr<IQvFrame> TQvFrameController::FindFrame(const vcl::String& AFrameName) {
  CheckNotDisposed();
  // Compares the current names of the direct frames only, so a frame inside a nested controller is
  // not found.
  for (const vcl::IPtr<IQvFrame>& f : FFrames)
    if (f->GetName() == AFrameName) return f;
  return nullptr;
}

vcl::IPtr<IQvFrame> TQvFrameController::FrameByName(const vcl::String& AFrameName) {
  vcl::IPtr<IQvFrame> f = FindFrame(AFrameName);
  if (!f) throw EFrameController(vcl::Format(u"Frame with name \"%s\" not found", {AFrameName}));
  return f;
}

void TQvFrameController::Activate() {
  // Read once, so that a frame changing the flag during the walk does not split the frames into
  // two groups.
  const bool interactive = FIsInteractive;
  Walk([interactive](const vcl::IPtr<IQvFrame>& AF, bool AController) {
    if (AController) {
      // Passed on even when this controller is not interactive; the nested one decides by its own
      // flag.
      AF->Activate();
    } else if (interactive) {
      vcl::IPtr<IQvWinControl> dock = AF.As<IQvFrameSetup>()->GetDock();
      if (dock && dock->IsOnVisiblePage()) AF->Activate();
    }
    return true;
  });
}

void TQvFrameController::Deactivate() {
  // Unlike Activate, this asks neither for the flag nor for the page, so frames whose page was
  // hidden in the meantime are reached too.
  ForAll([](const vcl::IPtr<IQvFrame>& AF) { AF->Deactivate(); });
}

bool TQvFrameController::GetActivated() { throw EFrame(u"The method is not intended to call."); }
bool TQvFrameController::GetReadOnly() { throw EFrame(u"The method is not intended to call."); }

void TQvFrameController::Refresh() {
  ForAll([](const vcl::IPtr<IQvFrame>& AF) { AF->Refresh(); });
}
void TQvFrameController::LoadProperties(core::TQvParameters* ACrate) {
  // All frames get the same crate. A frame that only records the request clones it, so the caller
  // need not keep it for a later activation.
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF->LoadProperties(ACrate); });
}
void TQvFrameController::SaveProperties(core::TQvParameters* ACrate) {
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF->SaveProperties(ACrate); });
}
void TQvFrameController::ResetToDefault() {
  ForAll([](const vcl::IPtr<IQvFrame>& AF) { AF->ResetToDefault(); });
}
void TQvFrameController::SetReadOnly(bool AReadOnly) {
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF->SetReadOnly(AReadOnly); });
}
void TQvFrameController::Resync() {
  ForAll([](const vcl::IPtr<IQvFrame>& AF) { AF->Resync(); });
}
void TQvFrameController::SetFirstFocus() {
  ForAll([](const vcl::IPtr<IQvFrame>& AF) { AF->SetFirstFocus(); });
}

void TQvFrameController::FocusControl(vcl::TDataSource* ADataSource, const vcl::String& AFieldName, bool& AFocused) {
  // A request already met must not reach the frames, because a hidden one would be activated just
  // to try.
  if (AFocused) return;
  Walk([&](const vcl::IPtr<IQvFrame>& AF, bool) {
    AF->FocusControl(ADataSource, AFieldName, AFocused);
    // Stops at the first frame that took the focus, so with the same field in two frames the one
    // added earlier wins.
    return !AFocused;
  });
}

bool TQvFrameController::CanLeave() {
  // The first refusal ends the questions, and later frames are not asked. The answer is also false
  // when a frame's answer led to the disposal of this controller.
  return Walk([](const vcl::IPtr<IQvFrame>& AF, bool) { return AF->CanLeave(); });
}

void TQvFrameController::DatasetChangedOn(vcl::TDataSource* ADataSource, const vcl::IPtr<IQvDatasetEvents>& ADataset) {
  // A nested controller is reached through the same interface and passes the event down to its own
  // frames.
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF.As<IQvFrame2>()->DatasetChangedOn(ADataSource, ADataset); });
}

void TQvFrameController::InitContext(const vcl::IPtr<core::IQvContext>& AContext) {
  CheckNotDisposed();
  // Stored before the walk, so that a frame added while it runs gets the new context from Add.
  FContext = AContext;
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF.As<core::IQvContextualObject2>()->InitContext(AContext); });
}

void TQvFrameController::ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  CheckNotDisposed();
  FAppContext = AAppContext;
  ForAll([&](const vcl::IPtr<IQvFrame>& AF) { AF.As<qrl::IQvAppContext2>()->ConnectToAppContext(AAppContext); });
}

void TQvFrameController::Dispose() {
  if (FDisposed) return;
  // The link is emptied before the parent is called, and the local pointer keeps the parent alive
  // during Remove.
  if (vcl::IPtr<IQvFrameController> parent = std::move(FParentController)) {
    FParentController = nullptr;
    parent->Remove(vcl::IPtr<IQvFrameController>(this));
  }
  // Set before anything is disposed: a walk still running ends at its next test, and a nested call
  // of Dispose returns at once.
  FDisposed = true;
  while (!FFrames.empty()) {
    vcl::IPtr<IQvFrame> f = FFrames.front();
    // Each item leaves the list before it is disposed, so a call back into Remove finds nothing to
    // erase, and the loop tests the list as it then is.
    FFrames.erase(FFrames.begin());
    DisposeNow(f);
  }
  while (!FControllers.empty()) {
    vcl::IPtr<IQvFrameController> c = FControllers.front();
    FControllers.erase(FControllers.begin());
    DisposeNow(c);
  }
  // The contexts go last, after the frames and nested controllers have been disposed.
  FAppContext = nullptr;
  FContext = nullptr;
}

}  // namespace qcl
