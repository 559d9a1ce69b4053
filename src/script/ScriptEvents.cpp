#include "script/ScriptEvents.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "base/Rtti.h"
#include "base/SysUtils.h"
#include "base/ThreadLocal.h"
#include "runtime/VariantARC.h"

namespace script {

// ---- custom events ----

namespace {

// The firings running on this thread, and the custom events detached meanwhile.
thread_local int tFirings = 0;
// Behind a thread key: a thread_local vector would keep the module loaded once a handler detached.
vcl::TThreadLocal<std::vector<std::unique_ptr<TfsCustomEvent>>> tDetachedWhileFiring;

// The custom events of every script procedure attached to an event, so that a script freeing its
// procedures finds them (scripts of other threads register theirs too, hence the lock).
struct TAttachedHandlers {
  std::mutex Lock;
  std::unordered_multimap<const void*, TfsCustomEvent*> Events;
};

TAttachedHandlers& AttachedHandlers() {
  static TAttachedHandlers attached;
  return attached;
}

void Register(TfsProcVariable* AHandler, TfsCustomEvent* AEvent) {
  if (!AHandler) return;
  TAttachedHandlers& attached = AttachedHandlers();
  std::lock_guard guard(attached.Lock);
  attached.Events.emplace(AHandler, AEvent);
}

void Unregister(TfsProcVariable* AHandler, TfsCustomEvent* AEvent) {
  if (!AHandler) return;
  TAttachedHandlers& attached = AttachedHandlers();
  std::lock_guard guard(attached.Lock);
  auto [first, last] = attached.Events.equal_range(AHandler);
  for (auto it = first; it != last; ++it)
    if (it->second == AEvent) {
      attached.Events.erase(it);
      return;
    }
}

}  // namespace

TfsCustomEvent::TfsCustomEvent(vcl::TObject* AInstance, TfsProcVariable* AHandler) : FInstance(AInstance) {
  SetHandler(AHandler);
}

TfsCustomEvent::~TfsCustomEvent() { Unregister(FHandler, this); }

void TfsCustomEvent::SetHandler(TfsProcVariable* AValue) {
  if (AValue == FHandler) return;
  Unregister(FHandler, this);
  FHandler = AValue;
  Register(FHandler, this);
}

TfsEventFiring::TfsEventFiring() { ++tFirings; }

TfsEventFiring::~TfsEventFiring() {
  if (--tFirings > 0) return;
  // Freeing a custom event runs no script, so nothing is detached meanwhile.
  std::vector<std::unique_ptr<TfsCustomEvent>> detached;
  if (auto* left = tDetachedWhileFiring.Find()) detached.swap(*left);
}

void TfsCustomEvent::Release(std::unique_ptr<TfsCustomEvent> AEvent) {
  if (!AEvent || tFirings == 0) return;
  AEvent->SetHandler(nullptr);
  tDetachedWhileFiring.Get().push_back(std::move(AEvent));
}

void TfsCustomEvent::CallHandler(std::initializer_list<vcl::Variant> AArgs) {
  if (!FHandler) return;
  // Called as the host calls a routine: a handler fired again while it runs gets its locals back.
  TfsScript* declaring = FHandler->Prog()->Parent();
  (declaring ? declaring : FHandler->Prog())->CallFunction2(FHandler, vcl::VarArrayOf(AArgs));
}

std::any TfsNotifyEvent::GetMethod() { return vcl::TNotifyEvent(this, &TfsNotifyEvent::DoEvent); }

void TfsNotifyEvent::DoEvent(vcl::TObject* Sender) {
  // Installed is the first custom event of the chain: every program's handler in attachment order,
  // then the native handler the first one keeps.
  // A handler that frees the object ends the event: the rest of the chain and the native handler
  // would be handed a freed sender.
  TfsEventFiring firing;
  for (TfsCustomEvent* e = this; e; e = e->Next()) {
    static_cast<TfsNotifyEvent*>(e)->CallHandler({ObjectRef(Sender)});
    if (InstanceGone() || e->InstanceGone()) return;
  }
  if (const auto* original = std::any_cast<vcl::TNotifyEvent>(&Original()); original && *original) (*original)(Sender);
}

TfsEventClass TfsNotifyEvent::Class() {
  return [](vcl::TObject* AInstance, TfsProcVariable* AHandler) -> std::unique_ptr<TfsCustomEvent> {
    return std::make_unique<TfsNotifyEvent>(AInstance, AHandler);
  };
}

// ---- observers ----

TQvFsObserver::~TQvFsObserver() {
  DropCustomEvents();
  if (FDestroyNotifier) FDestroyNotifier->Forget();
}

TfsCustomEvent* TQvFsObserver::GetCustomEvent(const void* AKey) const {
  for (const auto& [key, ev] : FEntries)
    if (key == AKey) return ev.get();
  return nullptr;
}

void TQvFsObserver::AddCustomEvent(const void* AKey, std::unique_ptr<TfsCustomEvent> AEvent, const std::any& AOriginal) {
  AEvent->FObserver = this;
  if (FEntries.empty())
    AEvent->FOriginal = AOriginal;
  else
    FEntries.back().second->FNext = AEvent.get();
  FEntries.emplace_back(AKey, std::move(AEvent));
}

bool TQvFsObserver::ChainInstalled() const {
  if (FInstanceGone || FEntries.empty()) return false;
  vcl::PPropInfo prop = vcl::GetPropInfo(FInstance, FEventName);
  return prop && FEntries.front().second->Installed(vcl::GetMethodProp(*FInstance, prop));
}

void TQvFsObserver::SetEventProperty(const std::any& AMethod) {
  vcl::PPropInfo prop = vcl::GetPropInfo(FInstance, FEventName);
  if (prop) vcl::SetMethodProp(*FInstance, prop, AMethod);
}

void TQvFsObserver::DeleteCustomEvent(const void* AKey) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& AE) { return AE.first == AKey; });
  if (it == FEntries.end()) return;
  // A handler the host set meanwhile (or an object gone) is left alone.
  const bool installed = ChainInstalled();
  if (it != FEntries.begin()) {
    auto next = std::next(it);
    std::prev(it)->second->FNext = next == FEntries.end() ? nullptr : next->second.get();
  } else if (FEntries.size() == 1) {
    if (installed) SetEventProperty(it->second->FOriginal);
  } else {
    TfsCustomEvent* second = std::next(it)->second.get();
    second->FOriginal = it->second->FOriginal;
    if (installed) SetEventProperty(second->GetMethod());
  }
  std::unique_ptr<TfsCustomEvent> detached = std::move(it->second);
  FEntries.erase(it);
  TfsCustomEvent::Release(std::move(detached));
}

void TQvFsObserver::DropCustomEvents() {
  for (auto& entry : FEntries) TfsCustomEvent::Release(std::move(entry.second));
  FEntries.clear();
}

void TQvFsObserver::InstanceDestroyed() {
  FDestroyNotifier = nullptr;
  FInstanceGone = true;
  for (auto& entry : FEntries) entry.second->FInstanceGone = true;
  if (FEventHelper) FEventHelper->FDeleteList.push_back(this);
}

TQvFsObServerDestroyNotify::~TQvFsObServerDestroyNotify() {
  if (FObServer) FObServer->InstanceDestroyed();
}

// ---- the event member ----

TfsEventHelper::TfsEventHelper(const vcl::String& AName, const vcl::String& AOriginalName,
                               TfsEventClass AEvent)
    : TfsCustomHelper(AName, fvtVariant, vcl::String()),
      FEvent(std::move(AEvent)),
      FOriginalName(AOriginalName) {}

TfsEventHelper::~TfsEventHelper() {
  ClearAllCustomEvents();
  FObservers.clear();
}

void TfsEventHelper::HandlersGone(std::span<TfsCustomVariable* const> AItems) {
  std::vector<TfsCustomEvent*> attached;
  {
    TAttachedHandlers& handlers = AttachedHandlers();
    std::lock_guard guard(handlers.Lock);
    for (TfsCustomVariable* item : AItems) {
      auto [first, last] = handlers.Events.equal_range(item);
      for (auto it = first; it != last; ++it) attached.push_back(it->second);
    }
  }
  // Detaching one frees (or puts aside) that one alone; an object already destroyed is not touched.
  for (TfsCustomEvent* ev : attached) {
    TQvFsObserver* observer = ev->FObserver;
    for (const auto& [key, entry] : observer->FEntries)
      if (entry.get() == ev) {
        observer->DeleteCustomEvent(key);
        break;
      }
  }
}

vcl::String TfsEventHelper::PropertyName() const {
  return vcl::Trim(FOriginalName).empty() ? FName : FOriginalName;
}

void TfsEventHelper::FreeDeleted() {
  for (TQvFsObserver* doomed : FDeleteList) {
    auto it = std::find_if(FObservers.begin(), FObservers.end(), [&](const auto& AE) { return AE.second.get() == doomed; });
    if (it != FObservers.end()) FObservers.erase(it);
  }
  FDeleteList.clear();
}

TQvFsObserver* TfsEventHelper::GetObserver(vcl::TObject* AInstance, const vcl::Variant& AInstanceValue) {
  FreeDeleted();
  for (auto& [obj, observer] : FObservers)
    if (obj == AInstance) return observer.get();
  auto observer = std::make_unique<TQvFsObserver>(AInstance, PropertyName());
  if (auto* component = dynamic_cast<vcl::TComponent*>(AInstance)) {
    auto* notifier = new TQvFsObServerDestroyNotify(component, observer.get());
    notifier->SetName(u"ObServerDestroyNotifier_" + FName);
    observer->FDestroyNotifier = notifier;
    observer->FEventHelper = this;
  } else if (qrl::VarIsARC(AInstanceValue)) {
    // The ARC value owns its observer; the observer (and with it this member) may be gone first.
    qrl::VarARCAttachObserver(AInstanceValue, [this, AInstance, alive = std::weak_ptr<char>(observer->FAlive)](vcl::TObject*) {
      if (!alive.expired()) DropEventsForInstance(AInstance);
    });
  }
  FObservers.emplace_back(AInstance, std::move(observer));
  return FObservers.back().second.get();
}

bool TfsEventHelper::ExistObserverForInstance(vcl::TObject* AInstance) const {
  for (const auto& e : FObservers)
    if (e.first == AInstance) return true;
  return false;
}

void TfsEventHelper::ChangeObServerInstance(vcl::TObject* AOldInstance, vcl::TObject* ANewInstance) {
  for (auto& e : FObservers)
    if (e.first == AOldInstance) {
      e.first = ANewInstance;
      return;
    }
}

void TfsEventHelper::DropEventsForInstance(vcl::TObject* AInstance) {
  auto it = std::find_if(FObservers.begin(), FObservers.end(), [&](const auto& AE) { return AE.first == AInstance; });
  if (it == FObservers.end()) return;
  for (auto& entry : it->second->FEntries) entry.second->FInstanceGone = true;
  FObservers.erase(it);
}

void TfsEventHelper::ClearAllCustomEvents() {
  FreeDeleted();
  for (auto& [obj, observer] : FObservers)
    while (observer->Count() > 0) observer->DeleteCustomEvent(observer->FEntries.back().first);
}

void TfsEventHelper::SetValue(const vcl::Variant& AValue) {
  vcl::TObject* instance = Instance();
  if (!instance) throw vcl::Exception(u"Cannot attach an event handler to a nil object");
  vcl::PPropInfo prop = vcl::GetPropInfo(instance, PropertyName());
  if (!prop) throw vcl::Exception(u"Event " + PropertyName() + u" does not exist");
  std::any current = vcl::GetMethodProp(*instance, prop);
  // The program that owns the custom event, whichever of its routines (or its main block) assigns,
  // however many host scripts stand above it.
  const void* key = FProgram ? FProgram->OwningProgram() : nullptr;
  if (vcl::VarToStr(AValue) != u"0") {
    TQvFsObserver* observer = GetObserver(instance, ParentValue());
    auto* handler = dynamic_cast<TfsProcVariable*>(FProgram ? FProgram->Find(vcl::VarToStr(AValue)) : nullptr);
    if (!handler) throw vcl::Exception(u"Event handler must be a procedure");
    if (!observer->ChainInstalled()) {
      // A property that holds none of the chain (the host cleared it or set another handler): the
      // chain is gone, and the new one keeps the property's handler, none the host took away.
      observer->DropCustomEvents();
      std::unique_ptr<TfsCustomEvent> ev = FEvent(instance, handler);
      std::any method = ev->GetMethod();
      observer->AddCustomEvent(key, std::move(ev), current);
      vcl::SetMethodProp(*instance, prop, method);
    } else if (TfsCustomEvent* ev = observer->GetCustomEvent(key)) {
      ev->SetHandler(handler);
    } else {
      observer->AddCustomEvent(key, FEvent(instance, handler), std::any());
    }
  } else if (ExistObserverForInstance(instance)) {
    TQvFsObserver* observer = GetObserver(instance);
    if (!observer->ChainInstalled())
      observer->DropCustomEvents();  // gone from the property already: the host's handler stays
    else if (observer->GetCustomEvent(key))
      observer->DeleteCustomEvent(key);
  }
}

}  // namespace script
