// The event dispatcher.
#include "dynsql/EventDispatcher.h"

#include <algorithm>

#include "runtime/QRLObjects.h"
#include "ui/Controls.h"

namespace dynsql {

class TQvEventDispatcher::TFreeWatch final : public vcl::TComponent {
 public:
  explicit TFreeWatch(std::vector<vcl::TObject*>& AListeners) : vcl::TComponent(nullptr), FListeners(AListeners) {}

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override {
    vcl::TComponent::Notification(AComponent, AOperation);
    if (AOperation != vcl::opRemove) return;
    auto it = std::find(FListeners.begin(), FListeners.end(), static_cast<vcl::TObject*>(AComponent));
    if (it != FListeners.end()) FListeners.erase(it);
  }

 private:
  std::vector<vcl::TObject*>& FListeners;
};

TQvEventDispatcher::TQvEventDispatcher() : FFreeWatch(std::make_unique<TFreeWatch>(FListeners)) {}

// The watch drops its links to the listening components as it goes.
TQvEventDispatcher::~TQvEventDispatcher() = default;

void TQvEventDispatcher::AddListener(vcl::TObject* AListener) {
  if (!AListener || std::find(FListeners.begin(), FListeners.end(), AListener) != FListeners.end()) return;
  FListeners.push_back(AListener);
  if (auto* component = dynamic_cast<vcl::TComponent*>(AListener)) FFreeWatch->FreeNotification(component);
}

void TQvEventDispatcher::AddListener(const vcl::IPtr<vcl::IInterface>& AListener) {
  if (auto instance = AListener.As<qrl::IQvInstance>()) AddListener(instance->GetInstance());
}

void TQvEventDispatcher::RemoveListener(vcl::TObject* AListener) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AListener);
  if (it == FListeners.end()) return;
  FListeners.erase(it);
  if (auto* component = dynamic_cast<vcl::TComponent*>(AListener)) FFreeWatch->RemoveFreeNotification(component);
}

void TQvEventDispatcher::DispatchEvent(const vcl::TMessage& AEvent) const {
  vcl::TMessage message = AEvent;
  // A listener may add or remove listeners (itself too, or free one) while it handles the message:
  // the walk goes over the list as it was, and passes over those that have left it since (a listener
  // that left may be gone, so it is only compared, never reached).
  const std::vector<vcl::TObject*> listeners = FListeners;
  const std::weak_ptr<char> alive = FAlive;
  for (vcl::TObject* listener : listeners) {
    if (alive.expired()) return;
    if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end()) continue;
    if (auto* l = dynamic_cast<TQvMessageListener*>(listener))
      l->Dispatch(message);
    else if (auto* c = dynamic_cast<vcl::TControl*>(listener))
      c->Dispatch(message);
  }
}

}  // namespace dynsql
