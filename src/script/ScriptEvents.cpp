#include "script/ScriptEvents.h"

#include <algorithm>
#include <mutex>

#include "base/Rtti.h"
#include "base/SysUtils.h"
#include "runtime/VariantARC.h"

namespace script {

// ---- custom events ----

namespace {

// The firings running on this thread, and the custom events detached meanwhile.
thread_local int tFirings = 0;
thread_local std::vector<std::unique_ptr<TfsCustomEvent>> tDetachedWhileFiring;

}  // namespace

TfsEventFiring::TfsEventFiring() { ++tFirings; }

TfsEventFiring::~TfsEventFiring() {
  if (--tFirings > 0) return;
  // Freeing a custom event runs no script, so nothing is detached meanwhile.
  std::vector<std::unique_ptr<TfsCustomEvent>> detached;
  detached.swap(tDetachedWhileFiring);
}

void TfsCustomEvent::Release(std::unique_ptr<TfsCustomEvent> AEvent) {
  if (!AEvent || tFirings == 0) return;
  AEvent->FHandler = nullptr;
  tDetachedWhileFiring.push_back(std::move(AEvent));
}

void TfsCustomEvent::CallHandler(std::initializer_list<vcl::Variant> AArgs) {
  if (!FHandler) return;
  vcl::Integer k = 0;
  for (const vcl::Variant& a : AArgs) {
    if (k >= FHandler->Count()) break;
    FHandler->GetParam(k++)->SetValue(a);
  }
  FHandler->GetValue();
}

std::any TfsNotifyEvent::GetMethod() { return vcl::TNotifyEvent(this, &TfsNotifyEvent::DoEvent); }

void TfsNotifyEvent::DoEvent(vcl::TObject* Sender) {
  // Installed is the first custom event of the chain: every program's handler in attachment order,
  // then the native handler the first one keeps.
  TfsEventFiring firing;
  for (TfsCustomEvent* e = this; e; e = e->Next()) static_cast<TfsNotifyEvent*>(e)->CallHandler({ObjectRef(Sender)});
  if (const auto* original = std::any_cast<vcl::TNotifyEvent>(&Original()); original && *original) (*original)(Sender);
}

TfsEventClass TfsNotifyEvent::Class() {
  return [](vcl::TObject* AInstance, TfsProcVariable* AHandler) -> std::unique_ptr<TfsCustomEvent> {
    return std::make_unique<TfsNotifyEvent>(AInstance, AHandler);
  };
}

// ---- observers ----

TQvFsObserver::~TQvFsObserver() {
  for (auto& entry : FEntries) TfsCustomEvent::Release(std::move(entry.second));
  if (FDestroyNotifier) FDestroyNotifier->Forget();
}

TfsCustomEvent* TQvFsObserver::GetCustomEvent(const void* AKey) const {
  for (const auto& [key, ev] : FEntries)
    if (key == AKey) return ev.get();
  return nullptr;
}

void TQvFsObserver::AddCustomEvent(const void* AKey, std::unique_ptr<TfsCustomEvent> AEvent, const std::any& AOriginal) {
  if (FEntries.empty())
    AEvent->FOriginal = AOriginal;
  else
    FEntries.back().second->FNext = AEvent.get();
  FEntries.emplace_back(AKey, std::move(AEvent));
}

void TQvFsObserver::SetEventProperty(const std::any& AMethod) {
  vcl::PPropInfo prop = vcl::GetPropInfo(FInstance, FEventName);
  if (prop) vcl::SetMethodProp(*FInstance, prop, AMethod);
}

void TQvFsObserver::DeleteCustomEvent(const void* AKey) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& AE) { return AE.first == AKey; });
  if (it == FEntries.end()) return;
  if (it != FEntries.begin()) {
    auto next = std::next(it);
    std::prev(it)->second->FNext = next == FEntries.end() ? nullptr : next->second.get();
  } else if (FEntries.size() == 1) {
    SetEventProperty(it->second->FOriginal);
  } else {
    TfsCustomEvent* second = std::next(it)->second.get();
    second->FOriginal = it->second->FOriginal;
    SetEventProperty(second->GetMethod());
  }
  std::unique_ptr<TfsCustomEvent> detached = std::move(it->second);
  FEntries.erase(it);
  TfsCustomEvent::Release(std::move(detached));
}

void TQvFsObserver::InstanceDestroyed() {
  FDestroyNotifier = nullptr;
  if (FEventHelper) FEventHelper->FDeleteList.push_back(this);
}

TQvFsObServerDestroyNotify::~TQvFsObServerDestroyNotify() {
  if (FObServer) FObServer->InstanceDestroyed();
}

// ---- the event member ----

namespace {

// Every event member alive, so that a script freeing its procedures can detach them.
struct TLiveHelpers {
  std::mutex Lock;
  std::vector<TfsEventHelper*> Helpers;
};

TLiveHelpers& LiveHelpers() {
  static TLiveHelpers live;
  return live;
}

}  // namespace

TfsEventHelper::TfsEventHelper(const vcl::String& AName, const vcl::String& AOriginalName, TfsEventClass AEvent)
    : TfsCustomHelper(AName, fvtVariant, vcl::String()), FEvent(std::move(AEvent)), FOriginalName(AOriginalName) {
  TLiveHelpers& live = LiveHelpers();
  std::lock_guard guard(live.Lock);
  live.Helpers.push_back(this);
}

TfsEventHelper::~TfsEventHelper() {
  {
    TLiveHelpers& live = LiveHelpers();
    std::lock_guard guard(live.Lock);
    std::erase(live.Helpers, this);
  }
  FObservers.clear();
}

void TfsEventHelper::HandlersGone(std::span<TfsCustomVariable* const> AItems) {
  TLiveHelpers& live = LiveHelpers();
  std::lock_guard guard(live.Lock);
  for (TfsEventHelper* helper : live.Helpers) {
    // Observers of objects already destroyed go first: their objects must not be touched.
    helper->FreeDeleted();
    for (auto& [obj, observer] : helper->FObservers)
      for (size_t i = observer->FEntries.size(); i-- > 0;)
        if (std::find(AItems.begin(), AItems.end(), observer->FEntries[i].second->Handler()) != AItems.end())
          observer->DeleteCustomEvent(observer->FEntries[i].first);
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

void TfsEventHelper::DropEventsForInstance(vcl::TObject* AInstance) {
  auto it = std::find_if(FObservers.begin(), FObservers.end(), [&](const auto& AE) { return AE.first == AInstance; });
  if (it != FObservers.end()) FObservers.erase(it);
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
  // The program that owns the custom event: the script under the host scripts.
  TfsScript* program = FProgram;
  while (program && program->Parent() && program->Parent()->Parent() && program->Parent()->Parent()->Parent())
    program = program->Parent();
  const void* key = program;
  if (vcl::VarToStr(AValue) != u"0") {
    TQvFsObserver* observer = GetObserver(instance, ParentValue());
    auto* handler = dynamic_cast<TfsProcVariable*>(FProgram ? FProgram->Find(vcl::VarToStr(AValue)) : nullptr);
    if (!handler) throw vcl::Exception(u"Event handler must be a procedure");
    if (!current.has_value() || observer->Count() == 0) {
      std::unique_ptr<TfsCustomEvent> ev = FEvent(instance, handler);
      std::any method = ev->GetMethod();
      observer->AddCustomEvent(key, std::move(ev), current);
      vcl::SetMethodProp(*instance, prop, method);
    } else if (TfsCustomEvent* ev = observer->GetCustomEvent(key)) {
      ev->SetHandler(handler);
    } else {
      observer->AddCustomEvent(key, FEvent(instance, handler), std::any());
    }
  } else if (current.has_value() && ExistObserverForInstance(instance)) {
    TQvFsObserver* observer = GetObserver(instance);
    if (observer->GetCustomEvent(key)) observer->DeleteCustomEvent(key);
  }
}

}  // namespace script
