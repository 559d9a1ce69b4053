// The event dispatcher.
#include "dynsql/EventDispatcher.h"

#include <algorithm>

#include "runtime/QRLObjects.h"
#include "ui/Controls.h"

namespace dynsql {

void TQvEventDispatcher::AddListener(vcl::TObject* AListener) {
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TQvEventDispatcher::AddListener(const vcl::IPtr<vcl::IInterface>& AListener) {
  if (auto instance = AListener.As<qrl::IQvInstance>()) AddListener(instance->GetInstance());
}

void TQvEventDispatcher::RemoveListener(vcl::TObject* AListener) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AListener);
  if (it != FListeners.end()) FListeners.erase(it);
}

void TQvEventDispatcher::DispatchEvent(const vcl::TMessage& AEvent) const {
  vcl::TMessage message = AEvent;
  for (vcl::TObject* listener : FListeners) {
    if (auto* l = dynamic_cast<TQvMessageListener*>(listener))
      l->Dispatch(message);
    else if (auto* c = dynamic_cast<vcl::TControl*>(listener))
      c->Dispatch(message);
  }
}

}  // namespace dynsql
