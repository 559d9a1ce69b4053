/*
 * Keeps count of the Variants that share one object and frees the object when the count reaches
 * zero, unless somebody else owns it. TARCData::New makes a TARCInfo record and stores it in the
 * Variant next to the object's address; the Variant type's Copy and Clear then move the counters,
 * and Clear starts the release through Drop, FreeInstance and DropInfo. A component also gets a
 * guard, which reports through ReleasedByARCGuard when the component is destroyed from elsewhere.
 * Values can be wrapped only between InitializeVariantARCUnit and FinalizeVariantARCUnit, which
 * create and delete the shared type object. The release path is noexcept, so exceptions from
 * handlers, free procedures and logging end inside it.
 */
#include "runtime/VariantARC.h"

#include <algorithm>

#include "base/Format.h"
#include "base/Interface.h"
#include "os/system/SysThread.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"
#include "runtime/QvQorvaClientACe.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

// The type object whose VarType code marks a Variant as ARC. While it is null, VarIsARC answers
// False for any Variant and TARCData::New fails its assertion.
TARCDataVariantType* gVariantType = nullptr;

/// Writes to "ARCScripting" at ALevel; the text is made only when the log takes the level. A
/// failing log never disturbs the bookkeeping.
template <class F>
void ArcLog(TQvFineLogLevel ALevel, F&& AMakeText) noexcept {
  // The noexcept release path logs through here too, so an exception from building the text or
  // from the log itself has to stop at this point; otherwise it would end the program.
  try {
    CFxLog::Log(ARCScripting, ALevel, std::function<vcl::String()>(std::forward<F>(AMakeText)));
  } catch (...) {
  }
}

vcl::String ComponentText(const vcl::TObject* AComponent) {
  if (!AComponent) return u"nil";
  return vcl::Format(u"instance %0:x of type %1:s",
                     {static_cast<vcl::UInt64>(reinterpret_cast<uintptr_t>(AComponent)), AComponent->ClassName()});
}

// The layout of an ARC value: VPointer holds the object's address, VPointer2 its TARCInfo record.
// The result is null for a value that Clear has emptied.
PARCInfo InfoOf(const vcl::TVarData& V) noexcept { return static_cast<PARCInfo>(V.VPointer2); }

// The instances this thread's ARC is freeing, innermost first: each FreeInstance links a frame of
// its own stack in for the time it tells the observers and runs the free procedure.
struct TFreeingFrame {
  const vcl::TObject* Instance;
  TFreeingFrame* Outer;
};
// Head of the chain of frames, one chain per thread. If freeing A leads to freeing B, the chain
// reads B, then A, and returns to A when B's FreeInstance ends.
thread_local TFreeingFrame* tFreeing = nullptr;

// Whether AInstance is already going: ARC on this thread is freeing it, or it is a component whose
// destruction has begun. A value made of it then must not free it again.
bool AlreadyGoing(const vcl::TObject* AInstance) noexcept {
  // The chain is compared by address before the casts below, so an instance ARC is freeing is
  // recognised without touching the object, which may be partly destroyed.
  for (const TFreeingFrame* f = tFreeing; f; f = f->Outer)
    if (f->Instance == AInstance) return true;
  const auto* component = dynamic_cast<const vcl::TComponent*>(AInstance);
  return component && component->Destroying();
}

// Without an application context or a client extension the answer is False, and records are made
// without a native call stack.
bool ClientLogsCallstack() {
  vcl::IPtr<IQvApplicationContext> ctx = GetGlobalAppContext();
  if (!ctx) return false;
  vcl::IPtr<IQvQorvaClientACe> client = ctx->TryGetExtension<IQvQorvaClientACe>();
  return client && client->GetScriptingARCELogCallstackWhenCreated();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Observers

TARCObserver::TARCObserver(TARCObservers* AOwner, TARCObserverNotify AOnNotify)
    : FOwner(AOwner), FOnNotify(std::move(AOnNotify)) {
  if (FOwner) FOwner->Attach(this);
}

TARCObserver::~TARCObserver() {
  if (FOwner) FOwner->Detach(this);
}

void TARCObserver::Notify(vcl::TObject* AInstance) noexcept {
  try {
    if (FOnNotify) FOnNotify(AInstance);
  } catch (...) {
  }
}

TARCObservers::~TARCObservers() {
  std::vector<TARCObserver*> observers;
  observers.swap(FObservers);
  // Owners are cleared before the deletions, so that no observer's destructor calls Detach on a
  // list that is itself being destroyed.
  for (TARCObserver* o : observers) o->FOwner = nullptr;
  for (TARCObserver* o : observers) delete o;
}

TARCObserver* TARCObservers::New(TARCObserverNotify AOnNotify) { return new TARCObserver(this, std::move(AOnNotify)); }

void TARCObservers::Attach(TARCObserver* AObserver) {
  if (!AObserver) return;
  // The duplicate test keeps an observer from being told twice and from being deleted twice by the
  // list's destructor.
  if (std::find(FObservers.begin(), FObservers.end(), AObserver) == FObservers.end()) FObservers.push_back(AObserver);
}

void TARCObservers::Detach(TARCObserver* AObserver) {
  const auto it = std::find(FObservers.begin(), FObservers.end(), AObserver);
  if (it != FObservers.end()) FObservers.erase(it);
}

void TARCObservers::Notify(vcl::TObject* AInstance) noexcept {
  // A copy: a handler may free its own observer (detaching it) while the others are told.
  const std::vector<TARCObserver*> observers = FObservers;
  // The live list is searched again before each call: an observer freed by an earlier handler is
  // still in the copy, and calling it would touch freed memory. One attached during the round is
  // not in the copy, so this round does not tell it.
  for (TARCObserver* o : observers)
    if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end()) o->Notify(AInstance);
}

// ---------------------------------------------------------------------------------------------
// Guard

TARCGuardComponent::TARCGuardComponent(vcl::TComponent* AGuardedComponent, PARCInfo ARCInfo)
    : vcl::TComponent(nullptr), FARCInfo(ARCInfo), FGuardedComponent(AGuardedComponent) {
  // This request is what makes the component call Notification on the guard when it is destroyed;
  // the guard has no other link to it.
  if (FGuardedComponent) FGuardedComponent->FreeNotification(this);
  ArcLog(llSeriousText, [&] { return vcl::Format(u"create guard for %0:s", {ComponentText(AGuardedComponent)}); });
}

TARCGuardComponent::~TARCGuardComponent() {
  ArcLog(llSeriousText, [&] { return vcl::Format(u"guard destroyed %0:s", {ComponentText(this)}); });
}

bool TARCGuardComponent::IsOwned() const {
  return FGuardedComponent && (FGuardedComponent->Owner() || FGuardedComponent->GetParentComponent());
}

void TARCGuardComponent::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  ArcLog(llSeriousText, [&] {
    return vcl::Format(u"guard notification for %0:s, operation %1:s",
                       {ComponentText(AComponent), Operation == vcl::opInsert ? u"opInsert" : u"opRemove"});
  });
  vcl::TComponent::Notification(AComponent, Operation);
  // Notifications can also concern other components, and FARCInfo is null once the record has gone
  // or ARC itself is freeing the component. In those cases there is nothing to report.
  if (Operation == vcl::opRemove && AComponent == FGuardedComponent && FARCInfo) {
    PARCInfo info = FARCInfo;
    FARCInfo = nullptr;  // the record may be released below
    FGuardedComponent = nullptr;
    // The report clears the record's FARCGuard first, so a DropInfo it leads to cannot free this
    // guard while its own method is still running. That is why the guard needs a new owner on the
    // next line.
    info->ReleasedByARCGuard(AComponent);
    AComponent->InsertComponent(this);  // the dying component frees its guard with its own
    ArcLog(llSeriousText, [&] { return vcl::Format(u"guard notified of freeing %0:s", {ComponentText(AComponent)}); });
  }
}

// ---------------------------------------------------------------------------------------------
// TARCInfo

PARCInfo TARCInfo::New(vcl::TObject* AInstance, TARCFreeProc AFreeProc) {
  // The unique_ptr deletes the record if reading the script context raises something other than
  // the EIntfCastError caught below.
  std::unique_ptr<TARCInfo> info(new TARCInfo);
  info->FRefCounter = 1;
  info->FARCFreeProc = std::move(AFreeProc);
  info->FInstance = reinterpret_cast<vcl::NativeInt>(AInstance);
  try {
    TScriptingContext* sc = CurrentScriptingContext();
    info->FScriptingCallstack = sc->Callstack();
    info->FScriptingType = sc->FLastNewType;
  } catch (const vcl::EIntfCastError&) {
    // No process-wide context or client add-in: nothing scripted runs, so there is no script stack.
  }
  if (ClientLogsCallstack())
    info->FCallstack = QRLSystem::GetCallstack(static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle()));
  // Handed out again while it goes (by its destructor, or an observer told of its freeing): the one
  // freeing it now is its owner, and a guard would watch a component that is past telling it.
  const bool going = AInstance && AlreadyGoing(AInstance);
  if (auto* component = dynamic_cast<vcl::TComponent*>(AInstance); component && !going)
    info->FARCGuard = new TARCGuardComponent(component, info.get());
  if (AInstance) {
    info->FClassName = AInstance->ClassName();
    // An expropriated record still counts references and is still dropped at zero; only the free
    // procedure is skipped. A collection item is treated so because its collection frees it.
    if (dynamic_cast<vcl::TCollectionItem*>(AInstance) || going) info->FExpropriated = true;
  }
  return info.release();
}

void TARCInfo::IncRefCounter() noexcept {
  // The root's counter thus covers the whole group. With a record at 1 grouped under a root at 3,
  // one more copy gives 2 and 4.
  for (PARCInfo i = this; i; i = i->FGroupInfo) ++i->FRefCounter;
}

void TARCInfo::DecRefCounter() noexcept {
  for (PARCInfo i = this; i; i = i->FGroupInfo) --i->FRefCounter;
}

// A record that is not grouped is its own root, so this is then simply its own counter.
vcl::Integer TARCInfo::GroupRefCount() const noexcept {
  const TARCInfo* root = this;
  while (root->FGroupInfo) root = root->FGroupInfo;
  return root->FRefCounter;
}

void TARCInfo::Drop() noexcept {
  // In a group the decision about the instance is the root's: the chain is dropped from the root
  // down, and this record then goes without freeing its own FInstance.
  if (FGroupInfo) {
    FGroupInfo->Drop();
    DropInfo();
    return;
  }
  bool owned = false;
  // If asking for the owner raises, owned stays False and the instance is freed as an unowned one.
  try {
    owned = FARCGuard && FARCGuard->IsOwned();
  } catch (...) {
  }
  // The record stays alive here with a count of 0, because the guard still points to it. When the
  // owner destroys the component, ReleasedByARCGuard finds that 0 and drops the record.
  if (owned) return;  // the owner frees the component; the guard reports it
  if (FInstance) FreeInstance();
  DropInfo();
}

void TARCInfo::DropInfo() noexcept {
  if (FReporting) {
    FDropWhenReported = true;  // the observers are still being told: see ReleasedByARCGuard
    return;
  }
  FClassName.clear();
  delete FFreeObservers;
  FFreeObservers = nullptr;
  if (TARCGuardComponent* guard = FARCGuard) {
    FARCGuard = nullptr;
    // Both links are cut before Free, so the guard's end cannot lead back into the record that is
    // about to be deleted.
    guard->FARCInfo = nullptr;
    guard->Free();
  }
  delete this;
}

void TARCInfo::FreeInstance() noexcept {
  if (FInstanceIsReleased) {
    ArcLog(llText, [&] { return vcl::Format(u"instance of type %0:s already released", {FClassName}); });
    return;
  }
  if (FExpropriated) {
    ArcLog(llText, [&] { return vcl::Format(u"instance of type %0:s is expropriated from freeing by ARC", {FClassName}); });
    return;
  }
  vcl::TObject* instance = Instance();
  // The frame lives on this call's stack and Unlink takes it out on leaving, so AlreadyGoing sees
  // the instance during the observers' calls and the free procedure. A value made of it in that
  // time comes out expropriated and does not free it a second time.
  TFreeingFrame frame{instance, tFreeing};
  tFreeing = &frame;
  struct Unlink {
    TFreeingFrame& Frame;
    ~Unlink() { tFreeing = Frame.Outer; }
  } unlink{frame};
  // Observers hear of it before the free procedure runs, while the instance still exists.
  NotifyFree(instance);
  if (FARCGuard) FARCGuard->FARCInfo = nullptr;  // it must ignore the coming destruction
  try {
    ArcLog(llText, [&] {
      return vcl::Format(u"arc free instance %0:x: %1:s",
                         {static_cast<vcl::UInt64>(static_cast<uintptr_t>(FInstance)), FClassName});
    });
    // An empty free procedure leaves the instance alone. An exception is swallowed so that Drop
    // can go on to release the record.
    if (FARCFreeProc) FARCFreeProc(instance);
  } catch (...) {
  }
}

void TARCInfo::NotifyFree(vcl::TObject* AInstance) noexcept {
  if (FFreeObservers) FFreeObservers->Notify(AInstance);
}

void TARCInfo::ReleasedByARCGuard(vcl::TComponent* AComponent) noexcept {
  FARCGuard = nullptr;
  // Marked before the observers hear it: one that drops its value on hearing it must not have ARC
  // free the component its owner is freeing, and the record stays until they all have heard.
  MarkAsReleased();
  // Suppose one reference is left and an observer clears it: the count goes from 1 to 0, Clear
  // calls Drop, FreeInstance stops at the released flag, and DropInfo merely sets
  // FDropWhenReported. The record and its observer list therefore survive until NotifyFree
  // returns, and are deleted below.
  FReporting = true;
  NotifyFree(AComponent);
  FReporting = false;
  if (FDropWhenReported || GroupRefCount() == 0) DropInfo();  // the guard is already gone from the record
}

void TARCInfo::CheckUse() const {
  // The tag argument is a null pointer used for its type alone: it selects the exception class E
  // and is not dereferenced.
  auto raise = [this](vcl::StringView AText, auto* ATag) {
    using E = std::remove_pointer_t<decltype(ATag)>;
    throw E(vcl::String(AText) + u"\r\n\r\n" + ScriptingInfo() + u"\r\n\r\n" + DebugInfo());
  };
  // ARCCheckScriptingFree is a compile-time False, so at present this test does not raise, even
  // when FScriptingFreeCalled is set.
  if (ARCCheckScriptingFree && FScriptingFreeCalled)
    raise(SARCUseAfterScriptingFree, static_cast<EVariantARCUseAfterScriptingFreeCall*>(nullptr));
  if (FInstanceIsReleased)
    raise(SARCUseAfterRelease, static_cast<EVariantARCUseAfterInstanceRelease*>(nullptr));
}

// The rc shown is this record's own counter, not the group's. A released object with two
// references gives "ARC: class: TMyThing, rc: 2, owned: -1, already released !!!".
vcl::String TARCInfo::DebugInfo() const {
  // The owned value is the True of the original's numeric form, whatever the ownership.
  vcl::String s = vcl::Format(u"ARC: class: %0:s, rc: %1:d, owned: %2:s", {FClassName, FRefCounter, u"-1"});
  if (FExpropriated) s += u", ownership expropriated";
  if (FInstanceIsReleased) s += u", already released !!!";
  if (!FCallstack.empty()) s += u"\r\ncallstack when created:\r\n" + FCallstack;
  return s;
}

vcl::String TARCInfo::ScriptingInfo() const {
  return vcl::Format(u"Scripting type: %0:s", {FScriptingType}) + u"\r\nScripting callstack when created:\r\n" +
         FScriptingCallstack;
}

// ---------------------------------------------------------------------------------------------
// The Variant type

bool TARCDataVariantType::LeftPromotion(const vcl::Variant& V, vcl::TVarOp, vcl::TVarType& RequiredVarType) {
  if (V.VarType() != VarType() && V.VarType() != vcl::varByte) return false;
  // The operand's own type is asked for, so an ARC value or a Byte reaches CompareOp as it is.
  // Other types are refused.
  RequiredVarType = V.VarType();
  return true;
}

bool TARCDataVariantType::RightPromotion(const vcl::Variant& V, vcl::TVarOp Operator, vcl::TVarType& RequiredVarType) {
  return LeftPromotion(V, Operator, RequiredVarType);
}

void TARCDataVariantType::CastTo(vcl::Variant& Dest, const vcl::Variant& Source, vcl::TVarType AVarType) {
  if (Source.VarType() != VarType()) vcl::TCustomVariantType::CastTo(Dest, Source, AVarType);
  const vcl::TVarData data = Source.CustomData();
  // The use check comes before the address is given out, so a Variant whose component was freed by
  // its owner raises here instead of yielding a stale address.
  if (PARCInfo info = InfoOf(data)) info->CheckUse();
  if (AVarType != vcl::varInt64)
    throw EVariantARCUnsupportedCastTo(
        vcl::Format(SARCUnsupportedCastTo, {static_cast<vcl::Integer>(AVarType)}));
  Dest = vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(data.VPointer)));
}

// The value is emptied before anything is released, because observers and free procedures may run
// code that looks at this same Variant again.
void TARCDataVariantType::Clear(vcl::TVarData& V) noexcept {
  PARCInfo info = InfoOf(V);
  V.VPointer = nullptr;
  V.VPointer2 = nullptr;
  if (!info) return;
  info->DecRefCounter();
  // The root at 0 releases the whole chain. If the group lives on but this record has no
  // references left, just the record goes: with a member at 1 and its root at 3, clearing gives 0
  // and 2, and DropInfo removes the member alone.
  if (info->GroupRefCount() == 0)
    info->Drop();
  else if (info->FRefCounter == 0 && info->FGroupInfo)
    info->DropInfo();
}

// Dest is overwritten without releasing what it held, so it must arrive empty or its old reference
// stays counted.
void TARCDataVariantType::Copy(vcl::TVarData& Dest, const vcl::TVarData& Source, bool) {
  Dest.VType = Source.VType;
  Dest.VPointer = Source.VPointer;
  Dest.VPointer2 = Source.VPointer2;
  if (PARCInfo info = InfoOf(Source)) info->IncRefCounter();
}

bool TARCDataVariantType::CompareOp(const vcl::Variant& Left, const vcl::Variant& Right, vcl::TVarOp Operator) {
  if (Operator != vcl::opCmpEQ && Operator != vcl::opCmpNE)
    return vcl::TCustomVariantType::CompareOp(Left, Right, Operator);
  const bool leftArc = Left.VarType() == VarType(), rightArc = Right.VarType() == VarType();
  bool equal;
  if (leftArc && rightArc) {
    // Identity of the object decides, not the record: two separate wraps of one object compare
    // equal.
    equal = Left.CustomData().VPointer == Right.CustomData().VPointer;
  } else if (leftArc && Right.VarType() == vcl::varByte) {
    // The Byte is compared with the address as a number, so comparing with a Byte 0 tests whether
    // the Variant wraps a null object.
    equal = reinterpret_cast<uintptr_t>(Left.CustomData().VPointer) == Right.AsUInt64();
  } else if (rightArc && Left.VarType() == vcl::varByte) {
    equal = reinterpret_cast<uintptr_t>(Right.CustomData().VPointer) == Left.AsUInt64();
  } else {
    return vcl::TCustomVariantType::CompareOp(Left, Right, Operator);
  }
  return Operator == vcl::opCmpEQ ? equal : !equal;
}

// ---------------------------------------------------------------------------------------------
// Wrapping and queries

void TARCData::DefaultFree(vcl::TObject* AObject) {
  if (!AObject) return;
  if (auto* counted = dynamic_cast<vcl::TInterfacedObject*>(AObject)) {
    // A count above zero means interfaces still refer to the object; their last release ends it,
    // and deleting it here would leave them dangling.
    if (counted->RefCount() != 0) return;  // interface references keep it alive
  }
  if (auto* component = dynamic_cast<vcl::TComponent*>(AObject)) {
    component->Free();
    return;
  }
  delete AObject;
}

vcl::Variant TARCData::New(vcl::TObject* AObject) { return New(AObject, &TARCData::DefaultFree); }

vcl::Variant TARCData::New(vcl::TObject* AObject, TARCFreeProc AFreeProc) {
  if constexpr (!ARCVariantsEnabled) {
    return vcl::Variant(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(AObject)));
  } else {
    // Checked before the record is made, since the type code is needed to build the value.
    VCL_ASSERT_MSG(gVariantType, u"The ARC Variant type is not registered");
    const PARCInfo info = TARCInfo::New(AObject, std::move(AFreeProc));
    vcl::Variant temp = vcl::Variant::FromCustom(vcl::TVarData{gVariantType->VarType(), AObject, info});
    // The record starts at 1 for temp; this copy raises it to 2, and the end of temp brings it
    // back to 1 for the caller.
    vcl::Variant result = temp;
    return result;
  }
}

vcl::Word VarARCType() noexcept { return gVariantType ? gVariantType->VarType() : 0; }

bool VarIsARC(const vcl::Variant& V) noexcept { return gVariantType && V.VarType() == gVariantType->VarType(); }

PARCInfo VarARCInfo(const vcl::Variant& V) noexcept {
  if (!VarIsARC(V)) return nullptr;
  return InfoOf(V.CustomData());
}

vcl::Integer VarARCRefCount(const vcl::Variant& V) {
  PARCInfo info = VarARCInfo(V);
  VCL_ASSERT_MSG(info, u"Not an ARC Variant");
  return info->GroupRefCount();
}

TARCObserver* VarARCAttachObserver(const vcl::Variant& V, TARCObserverNotify AOnNotify) {
  PARCInfo info = VarARCInfo(V);
  VCL_ASSERT_MSG(info, u"Not an ARC Variant");
  // The list is created on first use, so records without observers carry just a null pointer. The
  // returned observer dies with the record, so a caller must not keep its pointer beyond that.
  if (!info->FFreeObservers) info->FFreeObservers = new TARCObservers;
  return info->FFreeObservers->New(std::move(AOnNotify));
}

void VarARCExpropriate(const vcl::Variant& V) noexcept {
  // The flag sits in the shared record and so holds for all copies of the Variant, including those
  // made earlier.
  if (PARCInfo info = VarARCInfo(V)) info->Expropriate();
}

void InitializeVariantARCUnit() {
  if (!gVariantType) gVariantType = new TARCDataVariantType;
}

void FinalizeVariantARCUnit() {
  delete gVariantType;
  // Resetting the pointer makes VarIsARC answer False from here on and lets
  // InitializeVariantARCUnit create a new type object later.
  gVariantType = nullptr;
}

}  // namespace qrl
