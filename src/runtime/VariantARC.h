// Reference-counted object Variants: the Variant type through which scripts hold objects.
//
// An ARC Variant carries an object together with a shared bookkeeping record (TARCInfo). Copying
// the Variant counts a reference, clearing it releases one, and when the last reference goes the
// object is freed by the free procedure chosen when it was wrapped. Objects owned elsewhere are not
// freed: collection items and objects handed over expressly (expropriated), and components with an
// owner or a parent, which a guard component watches so that a Variant whose component was freed by
// its owner fails with a clear message instead of touching freed memory.
//
//   qrl::InitializeVariantARCUnit();                     // registers the Variant type (load time)
//   vcl::Variant v = qrl::TARCData::New(new TMyThing);   // one reference
//   vcl::Variant w = v;                                  // two
//   v.Clear();                                           // one
//   w.Clear();                                           // none: the thing is freed
//
// Diagnostics go to the named log "ARCScripting" (runtime/QvLogs.h). No locks: an ARC Variant and its
// record belong to the thread that runs the script.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Component.h"
#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace qrl {

/// Wrapping objects makes ARC Variants (off: a 64-bit integer Variant holding the address).
inline constexpr bool ARCVariantsEnabled = true;
/// A Variant used after a script called Free on its object fails the use check.
inline constexpr bool ARCCheckScriptingFree = false;

class EVariantARC : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EVariantARC"; }
};
VCL_DECLARE_EXCEPTION(EVariantARCUnsupportedCastTo, EVariantARC);
VCL_DECLARE_EXCEPTION(EVariantARCInvalidUse, EVariantARC);
VCL_DECLARE_EXCEPTION(EVariantARCUseAfterScriptingFreeCall, EVariantARCInvalidUse);
VCL_DECLARE_EXCEPTION(EVariantARCUseAfterInstanceRelease, EVariantARCInvalidUse);

/// Frees a wrapped instance.
using TARCFreeProc = std::function<void(vcl::TObject* AInstance)>;
/// Hears that a wrapped instance is being freed.
using TARCObserverNotify = std::function<void(vcl::TObject* AInstance)>;

class TARCObservers;
class TARCGuardComponent;
struct TARCInfo;
using PARCInfo = TARCInfo*;

/// One observer of a wrapped instance; its list owns it. Freeing it earlier detaches it.
class TARCObserver : public vcl::TObject {
  VCL_CLASS(TARCObserver, vcl::TObject)
 public:
  /// Attaches itself to AOwner (null: none).
  TARCObserver(TARCObservers* AOwner, TARCObserverNotify AOnNotify);
  /// Detaches itself from its owner when it still has one.
  ~TARCObserver() override;

  /// Calls the handler with AInstance; an exception of the handler is swallowed.
  void Notify(vcl::TObject* AInstance) noexcept;

 private:
  friend class TARCObservers;
  TARCObservers* FOwner;
  TARCObserverNotify FOnNotify;
};

/// The observers of one wrapped instance, owned together with the list.
class TARCObservers : public vcl::TObject {
  VCL_CLASS(TARCObservers, vcl::TObject)
 public:
  TARCObservers() = default;
  /// Clears each observer's owner and frees every observer.
  ~TARCObservers() override;

  /// A new observer with that handler, attached to this list.
  TARCObserver* New(TARCObserverNotify AOnNotify);
  /// Appends AObserver unless it is in the list already.
  void Attach(TARCObserver* AObserver);
  /// Removes AObserver when present (it is not freed).
  void Detach(TARCObserver* AObserver);
  /// Tells every observer, in list order; their exceptions are swallowed.
  void Notify(vcl::TObject* AInstance) noexcept;
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FObservers.size()); }

 private:
  std::vector<TARCObserver*> FObservers;  // owned
};

/// Watches a wrapped component (created without owner) and reports to the record when the
/// component's owner frees it.
class TARCGuardComponent : public vcl::TComponent {
  VCL_CLASS(TARCGuardComponent, vcl::TComponent)
 public:
  /// Asks AGuardedComponent for a free notification; logs the creation.
  TARCGuardComponent(vcl::TComponent* AGuardedComponent, PARCInfo ARCInfo);
  /// Logs the destruction.
  ~TARCGuardComponent() override;

  /// True when the guarded component has an owner or a parent (a control's parent control).
  bool IsOwned() const;
  /// When the guarded component goes while the record is set: the record is told
  /// (ReleasedByARCGuard) and the guard moves into the dying component, which frees it.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  vcl::TComponent* GuardedComponent() const noexcept { return FGuardedComponent; }

 private:
  friend struct TARCInfo;
  PARCInfo FARCInfo;
  vcl::TComponent* FGuardedComponent;
};

/// The bookkeeping record shared by every copy of one ARC Variant.
struct TARCInfo {
  TARCFreeProc FARCFreeProc;
  vcl::String FClassName;
  TARCObservers* FFreeObservers = nullptr;  ///< owned; null until the first observer
  bool FExpropriated = false;               ///< ARC must not free the instance
  bool FInstanceIsReleased = false;         ///< freed by somebody else while references remained
  bool FScriptingFreeCalled = false;
  vcl::Integer FRefCounter = 0;
  TARCGuardComponent* FARCGuard = nullptr;  ///< owned; for component instances
  vcl::NativeInt FInstance = 0;
  PARCInfo FGroupInfo = nullptr;            ///< the record this one is grouped under
  vcl::String FScriptingCallstack;
  vcl::String FScriptingType;
  vcl::String FCallstack;
  bool FReporting = false;         ///< the observers are being told of the guard's report
  bool FDropWhenReported = false;  ///< released meanwhile: the record goes once they all heard it

  /// A new record with one reference: the calling thread's script call stack and last script type
  /// (empty when the process has no scripting context), the native call stack when the client
  /// configuration asks for it, a guard for a component, and collection items expropriated.
  static PARCInfo New(vcl::TObject* AInstance, TARCFreeProc AFreeProc);

  /// Adds or subtracts one along the whole group chain.
  void IncRefCounter() noexcept;
  void DecRefCounter() noexcept;
  /// The counter of the chain's root, which decides about freeing.
  vcl::Integer GroupRefCount() const noexcept;

  /// Frees the instance (unless owned elsewhere) and the record; see the unit comment.
  void Drop() noexcept;
  /// Releases the record and what it owns (observers, guard); the instance is not touched.
  void DropInfo() noexcept;
  /// Frees the instance through the free procedure unless it was released or expropriated; the
  /// procedure's exceptions are swallowed.
  void FreeInstance() noexcept;
  /// Tells the observers that AInstance is being freed.
  void NotifyFree(vcl::TObject* AInstance) noexcept;
  void Expropriate() noexcept { FExpropriated = true; }
  void MarkAsReleased() noexcept { FInstanceIsReleased = true; }
  void MarkAsFreeByScripting() noexcept { FScriptingFreeCalled = true; }
  /// The guard saw AComponent freed by its owner: the record drops its guard, is marked released
  /// and tells the observers; with references left it stays, otherwise it is released itself. An
  /// observer may drop references meanwhile: the instance is not freed again, and the record stays
  /// until every observer has heard.
  void ReleasedByARCGuard(vcl::TComponent* AComponent) noexcept;

  /// Raises EVariantARCUseAfterScriptingFreeCall (when that check is on) or
  /// EVariantARCUseAfterInstanceRelease, with the diagnostics, for a record whose instance may not be
  /// used; nothing otherwise.
  void CheckUse() const;

  /// "ARC: class: <name>, rc: <n>, owned: -1" with the flags and the native call stack.
  vcl::String DebugInfo() const;
  /// "Scripting type: <type>" and the script call stack at wrapping time.
  vcl::String ScriptingInfo() const;

  vcl::TObject* Instance() const noexcept { return reinterpret_cast<vcl::TObject*>(FInstance); }
};

/// The custom Variant type of ARC Variants: copies count, clears release, casts go to varInt64 only,
/// and comparisons are equality and inequality against ARC and Byte Variants.
class TARCDataVariantType : public vcl::TCustomVariantType {
  VCL_CLASS(TARCDataVariantType, vcl::TCustomVariantType)
 public:
  bool LeftPromotion(const vcl::Variant& V, vcl::TVarOp Operator, vcl::TVarType& RequiredVarType) override;
  bool RightPromotion(const vcl::Variant& V, vcl::TVarOp Operator, vcl::TVarType& RequiredVarType) override;
  void CastTo(vcl::Variant& Dest, const vcl::Variant& Source, vcl::TVarType AVarType) override;
  void Clear(vcl::TVarData& V) noexcept override;
  void Copy(vcl::TVarData& Dest, const vcl::TVarData& Source, bool Indirect) override;
  bool CompareOp(const vcl::Variant& Left, const vcl::Variant& Right, vcl::TVarOp Operator) override;
};

class TARCData {
 public:
  TARCData() = delete;
  /// Wraps AObject with the default free procedure: the object is freed (a component through
  /// Free), except a reference-counted object that still has references. Raises
  /// EAssertionFailed when the unit is not initialised.
  static vcl::Variant New(vcl::TObject* AObject);
  /// Wraps AObject with AFreeProc.
  static vcl::Variant New(vcl::TObject* AObject, TARCFreeProc AFreeProc);
  /// The default free procedure.
  static void DefaultFree(vcl::TObject* AObject);
};

/// The ARC Variant type code; 0 before the unit is initialised.
vcl::Word VarARCType() noexcept;
/// True for an ARC Variant.
bool VarIsARC(const vcl::Variant& V) noexcept;
/// The record of an ARC Variant; null for any other Variant.
PARCInfo VarARCInfo(const vcl::Variant& V) noexcept;
/// The group reference count of an ARC Variant's record (callers pass only ARC Variants; others
/// raise EAssertionFailed).
vcl::Integer VarARCRefCount(const vcl::Variant& V);
/// A new observer of V's instance; V's record owns and frees it. Raises EAssertionFailed for a
/// Variant that is not an ARC Variant.
TARCObserver* VarARCAttachObserver(const vcl::Variant& V, TARCObserverNotify AOnNotify);
/// ARC will not free V's instance; other Variants: nothing.
void VarARCExpropriate(const vcl::Variant& V) noexcept;

/// Load-time work: creates the ARC Variant type. Harmless when done already.
void InitializeVariantARCUnit();
/// Unload-time work: frees the type (Variants still holding ARC values drop them unreleased).
void FinalizeVariantARCUnit();

}  // namespace qrl
