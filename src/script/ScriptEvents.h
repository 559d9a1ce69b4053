// Script events: a script attaches one of its procedures to an event property of a native object
// by assigning the procedure's name to the event (Button.OnClick := 'ButtonClick') and detaches it
// by assigning 0. The event member of the object's class installs a custom event object, made by
// the event class registered for the event's type, whose method is the native handler that calls
// the script procedure.
//
// Several script programs can attach to the same event of one object: per object and event an
// observer keeps one custom event per program, chained in attachment order, and remembers the
// native handler installed before the first; detaching restores the chain or that handler. A
// component learns its observer is gone through a small notifier component it owns.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/Component.h"
#include "script/ScriptClasses.h"

namespace script {

/// One firing of custom events on the calling thread, held by a concrete class's handler method
/// from its start to its end: custom events detached while it runs (a procedure assigning 0 to its
/// event, a program cleared, an observed object gone) are not freed until the outermost firing of
/// the thread has ended, so the handler may go on walking the chain (Next) and reading Original of
/// the custom event it runs on. A detached custom event has no Handler any more.
class TfsEventFiring {
 public:
  TfsEventFiring();
  ~TfsEventFiring();
  TfsEventFiring(const TfsEventFiring&) = delete;
  TfsEventFiring& operator=(const TfsEventFiring&) = delete;
};

/// A custom event: the native handler of one event of one object that calls a script procedure.
/// Concrete classes, one per native event type, give the handler (GetMethod) with the event's
/// signature; their handler holds a TfsEventFiring, calls Handler (skipping a custom event without
/// one) and then the next custom event in the chain, and the original native handler at the end.
class TQvFsObserver;

class TfsCustomEvent : public vcl::TObject {
  VCL_CLASS(TfsCustomEvent, vcl::TObject)
 public:
  TfsCustomEvent(vcl::TObject* AInstance, TfsProcVariable* AHandler);
  ~TfsCustomEvent() override;
  /// The method to install in the event property: a std::any holding the event type's TMethod bound
  /// to this object.
  virtual std::any GetMethod() = 0;
  /// Whether AMethod, an event property's handler, is this custom event's method (GetMethod). The
  /// base answers whether there is a handler at all; a concrete class answers exactly (Holds), so
  /// that a handler the host set meanwhile is told from the chain's.
  virtual bool Installed(const std::any& AMethod) const { return AMethod.has_value(); }
  TfsProcVariable* Handler() const { return FHandler; }
  void SetHandler(TfsProcVariable* AValue);
  vcl::TObject* Instance() const { return FInstance; }
  TfsCustomEvent* Next() const { return FNext; }
  const std::any& Original() const { return FOriginal; }
  /// Whether the object whose event this is was freed (a handler may free it while the event fires:
  /// then nothing more of the chain, the native handler neither, may hear of it).
  bool InstanceGone() const { return FInstanceGone; }

 protected:
  /// Whether AMethod holds a TMethodType bound to this custom event (for Installed).
  template <class TMethodType>
  bool Holds(const std::any& AMethod) const {
    const auto* method = std::any_cast<TMethodType>(&AMethod);
    return method && method->Data() == this;
  }
  /// Calls the script procedure with AArgs as its arguments (the first ones, as many as it has) as
  /// the host's CallFunction2 does (a procedure fired again while it runs keeps its locals);
  /// nothing when the custom event was detached.
  void CallHandler(std::initializer_list<vcl::Variant> AArgs);

 private:
  friend class TQvFsObserver;
  friend class TfsEventHelper;
  /// Frees AEvent, or keeps it until the thread's firing ends when one runs.
  static void Release(std::unique_ptr<TfsCustomEvent> AEvent);
  TfsProcVariable* FHandler = nullptr;
  vcl::TObject* FInstance;
  // The observer whose chain holds it (HandlersGone detaches it there).
  TQvFsObserver* FObserver = nullptr;
  TfsCustomEvent* FNext = nullptr;
  std::any FOriginal;
  bool FInstanceGone = false;
};


/// The custom event of vcl::TNotifyEvent (procedure(Sender: TObject)): the installed (first) one
/// calls the procedure of every custom event of the chain with the sender, then the native handler
/// it keeps; a procedure that frees the object ends the event there.
class TfsNotifyEvent : public TfsCustomEvent {
  VCL_CLASS(TfsNotifyEvent, TfsCustomEvent)
 public:
  using TfsCustomEvent::TfsCustomEvent;
  std::any GetMethod() override;
  bool Installed(const std::any& AMethod) const override { return Holds<vcl::TNotifyEvent>(AMethod); }
  void DoEvent(vcl::TObject* Sender);
  /// The event class to register for TNotifyEvent properties.
  static TfsEventClass Class();
  /// The native event type it serves: "TNotifyEvent" (TfsScript::AddEventClass<TfsNotifyEvent>()).
  static vcl::String TypeName() { return u"TNotifyEvent"; }
};

class TfsEventHelper;
class TQvFsObServerDestroyNotify;

/// The custom events of one object's event, one per script program, chained in attachment order.
class TQvFsObserver {
 public:
  TQvFsObserver(vcl::TObject* AInstance, const vcl::String& AEventName) : FInstance(AInstance), FEventName(AEventName) {}
  /// Frees the custom events and tells the notifier to forget this observer.
  ~TQvFsObserver();
  /// The custom event of the program AKey; null when none.
  TfsCustomEvent* GetCustomEvent(const void* AKey) const;
  /// The last custom event; null when none.
  TfsCustomEvent* LastEvent() const { return FEntries.empty() ? nullptr : FEntries.back().second.get(); }
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FEntries.size()); }
  /// Chains a custom event for the program AKey (the first one keeps AOriginal).
  void AddCustomEvent(const void* AKey, std::unique_ptr<TfsCustomEvent> AEvent, const std::any& AOriginal);
  /// Removes the custom event of the program AKey, mending the chain and the event property (when
  /// it holds the chain: a handler the host set meanwhile stays).
  void DeleteCustomEvent(const void* AKey);
  /// Whether the event property holds the chain (its first custom event's method): the host may
  /// have cleared it or set another handler since, and the object may be gone.
  bool ChainInstalled() const;
  /// Drops every custom event without touching the event property (which holds none of them).
  void DropCustomEvents();
  /// The object is being destroyed: queue this observer for freeing.
  void InstanceDestroyed();
  vcl::TObject* Instance() const { return FInstance; }
  const vcl::String& EventName() const { return FEventName; }

 private:
  friend class TfsEventHelper;
  /// Sets the event property of the object, unless the object is gone.
  void SetEventProperty(const std::any& AMethod);
  vcl::TObject* FInstance;
  // The object was destroyed (InstanceDestroyed): its event property is not touched any more.
  bool FInstanceGone = false;
  vcl::String FEventName;
  TfsEventHelper* FEventHelper = nullptr;
  TQvFsObServerDestroyNotify* FDestroyNotifier = nullptr;
  // Alive as long as this observer: the ARC value's observer holds it weakly.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
  std::vector<std::pair<const void*, std::unique_ptr<TfsCustomEvent>>> FEntries;
};

/// Owned by an observed component; tells its observer when the component goes.
class TQvFsObServerDestroyNotify : public vcl::TComponent {
  VCL_CLASS(TQvFsObServerDestroyNotify, vcl::TComponent)
 public:
  TQvFsObServerDestroyNotify(vcl::TComponent* AOwner, TQvFsObserver* AObserver)
      : vcl::TComponent(AOwner), FObServer(AObserver) {}
  ~TQvFsObServerDestroyNotify() override;
  void Forget() { FObServer = nullptr; }

 private:
  TQvFsObserver* FObServer;
};

/// An event member: assigning a procedure's name attaches it, assigning 0 detaches it.
class TfsEventHelper : public TfsCustomHelper {
 public:
  /// The event AName (the native property AOriginalName when not blank) with custom events made by
  /// AEvent. Its type is Variant, so both a name and 0 can be assigned.
  TfsEventHelper(const vcl::String& AName, const vcl::String& AOriginalName, TfsEventClass AEvent);
  /// Detaches every custom event first (ClearAllCustomEvents): an object that outlives the member
  /// (its host cleared or destroyed) gets its native handler back, not a freed custom event.
  ~TfsEventHelper() override;
  /// An empty string.
  vcl::Variant GetValue() override { return vcl::Variant(vcl::String()); }
  /// Attaches the procedure named AValue of the evaluating script (raises "Event handler must be a
  /// procedure" for another name), or detaches with 0.
  void SetValue(const vcl::Variant& AValue) override;
  /// The observer of AInstance, made when absent; observers of destroyed objects are freed first.
  /// A new observer learns when its object goes: a component through a notifier it owns, an
  /// object held in the ARC value AInstanceValue through an observer of that value (its events
  /// are then dropped, DropEventsForInstance).
  TQvFsObserver* GetObserver(vcl::TObject* AInstance, const vcl::Variant& AInstanceValue = vcl::Variant());
  bool ExistObserver() const { return !FObservers.empty(); }
  bool ExistObserverForInstance(vcl::TObject* AInstance) const;
  /// The observer filed under AOldInstance is filed under ANewInstance from now on (an object that
  /// takes another's place); the object whose event it serves stays the same.
  void ChangeObServerInstance(vcl::TObject* AOldInstance, vcl::TObject* ANewInstance);
  /// Frees the observer of AInstance (the event property is not touched).
  void DropEventsForInstance(vcl::TObject* AInstance);
  /// Detaches every custom event, putting the native handlers back.
  void ClearAllCustomEvents();
  /// The script procedures among AItems are about to be freed (their script is cleared or
  /// destroyed): every custom event that calls one of them is detached, on whatever event member
  /// made it, as assigning 0 would, so no object is left calling a freed procedure. Only those
  /// custom events are touched: the event members and objects of scripts that other threads run
  /// are left alone.
  static void HandlersGone(std::span<TfsCustomVariable* const> AItems);

 private:
  friend class TQvFsObserver;
  void FreeDeleted();
  vcl::String PropertyName() const;
  TfsEventClass FEvent;
  vcl::String FOriginalName;
  std::vector<std::pair<vcl::TObject*, std::unique_ptr<TQvFsObserver>>> FObservers;
  std::vector<TQvFsObserver*> FDeleteList;
};

}  // namespace script
