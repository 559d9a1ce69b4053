#include "businessui/SiteRequests.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "runtime/QRLGuid.h"
#include "ui/ObjectMessages.h"

namespace businessui {

void TQvCustomSiteRequest::Answer() {
  if (FStatus == core::srsWaiting) FStatus = core::srsAnswered;
}

void TQvValidateRequest::SetParams(const core::TQvParameters* AParams) {
  if (AParams == &FParams) return;
  if (!AParams) {
    FParams.Clear();
    return;
  }
  // Assign takes its copies before it lets anything go: a list of the request's own tree (a
  // member, at any depth) is copied, not freed by a clearing first.
  FParams.Assign(AParams);
}

vcl::IPtr<core::IQvValidateRequest> ValidateRequestOf(const vcl::TMessage& AMessage) {
  auto* request = reinterpret_cast<core::IQvSiteRequest*>(AMessage.WParam);
  if (!request) return nullptr;
  vcl::IPtr<core::IQvValidateRequest> validate;
  vcl::Supports(request, validate);
  return validate;
}

void TQvSiteRequestItem::DispatchMessage(bool& ADispatched) {
  ADispatched = false;
  vcl::TMessage message{FMsg, reinterpret_cast<vcl::WPARAM>(FRequest.get()), 0, 0};
  try {
    vcl::DispatchObjectMessage(FObject, message);
  } catch (const vcl::EAbort&) {
    ADispatched = message.Result == 0;
    throw;
  }
  ADispatched = message.Result == 0;
}

namespace {

/// Takes the items of a receiving component out of the messenger's queues as it is being freed, so
/// that no answer is delivered to it afterwards.
class TQvReceiverWatch : public vcl::TComponent {
  VCL_CLASS(TQvReceiverWatch, vcl::TComponent)
 public:
  explicit TQvReceiverWatch(TQvSiteRequestMessenger& AMessenger)
      : vcl::TComponent(nullptr), FMessenger(AMessenger) {}
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override {
    vcl::TComponent::Notification(AComponent, AOperation);
    if (AOperation == vcl::opRemove) FMessenger.Forget(AComponent);
  }

 private:
  TQvSiteRequestMessenger& FMessenger;
};

}  // namespace

TQvSiteRequestMessenger::TQvSiteRequestMessenger() : FWatch(std::make_unique<TQvReceiverWatch>(*this)) {}

TQvSiteRequestMessenger::~TQvSiteRequestMessenger() {
  while (!FSites.empty()) {
    auto& items = std::prev(FSites.end())->second;
    while (!items.empty()) items.pop_back();
    FSites.erase(std::prev(FSites.end()));
  }
}

void TQvSiteRequestMessenger::Add(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID,
                                  vcl::Cardinal AMsg, vcl::TObject* AObject) {
  FSites[qrl::QRLGuid::Pack(ASiteID)].push_back(
      std::make_unique<TQvSiteRequestItem>(ARequest, AMsg, AObject, ++FLastSerial));
  if (auto* component = dynamic_cast<vcl::TComponent*>(AObject)) component->FreeNotification(FWatch.get());
}

void TQvSiteRequestMessenger::Proceed(const vcl::TGUID& ASiteID) {
  const vcl::String key = qrl::QRLGuid::Pack(ASiteID);
  if (FSites.find(key) == FSites.end()) return;
  // Receivers may add to, take from or cancel queues while they run. The items are known by their
  // serials, which no later item takes over: the queue is looked up again before every delivery
  // (the next item is the first one after the last delivered that was there when Proceed began),
  // and a delivered item is freed only when it is still queued. Each delivery runs on a copy of its
  // item, so a receiver that takes its own item out frees nothing the delivery still uses. A
  // receiver may have the queue delivered again (a site answering while it waits in a dialog): that
  // delivery passes over the items still being delivered, so no request reaches its receiver twice.
  const vcl::UInt64 last = FLastSerial;
  vcl::UInt64 delivered = 0;
  bool aborted = false;
  vcl::TScopeExit dropEmpty([&] { DropEmpty(key); });  // also when a receiver fails
  while (true) {
    const auto found = FSites.find(key);
    if (found == FSites.end()) break;
    const auto next = std::find_if(found->second.begin(), found->second.end(), [&](const auto& AItem) {
      return AItem->Serial() > delivered && AItem->Serial() <= last && !FDelivering.contains(AItem->Serial());
    });
    if (next == found->second.end()) break;
    const TQvSiteRequestItem& item = **next;
    delivered = item.Serial();
    TQvSiteRequestItem delivery(item.Request(), item.Msg(), item.Object(), delivered);
    bool dispatched = false;
    // While its receiver runs, the item is passed over by a delivery the receiver starts itself.
    FDelivering.insert(delivered);
    // A delivered item leaves its queue, also when its receiver raised afterwards.
    vcl::TScopeExit settle([&] {
      FDelivering.erase(delivered);
      if (!dispatched) return;
      const auto queue = FSites.find(key);
      if (queue == FSites.end()) return;
      std::erase_if(queue->second, [&](const auto& AItem) { return AItem->Serial() == delivered; });
    });
    try {
      delivery.DispatchMessage(dispatched);
    } catch (const vcl::EAbort&) {
      aborted = true;
    }
  }
  if (aborted) throw vcl::EAbort(u"");
}

void TQvSiteRequestMessenger::DropEmpty(const vcl::String& AKey) {
  const auto found = FSites.find(AKey);
  if (found != FSites.end() && found->second.empty()) FSites.erase(found);
}

void TQvSiteRequestMessenger::Cancel(const vcl::TGUID& ASiteID) {
  auto found = FSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == FSites.end()) return;
  auto& items = found->second;
  while (!items.empty()) items.pop_back();
  FSites.erase(found);
}

void TQvSiteRequestMessenger::Withdraw(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID) {
  auto found = FSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == FSites.end()) return;
  auto& items = found->second;
  std::erase_if(items, [&](const auto& AItem) { return AItem->Request() == ARequest; });
  if (items.empty()) FSites.erase(found);
}

void TQvSiteRequestMessenger::Forget(const vcl::TObject* AObject) {
  for (auto it = FSites.begin(); it != FSites.end();) {
    std::erase_if(it->second, [&](const auto& AItem) { return AItem->Object() == AObject; });
    it = it->second.empty() ? FSites.erase(it) : std::next(it);
  }
}

vcl::Integer TQvSiteRequestMessenger::Count(const vcl::TGUID& ASiteID) const {
  auto found = FSites.find(qrl::QRLGuid::Pack(ASiteID));
  return found == FSites.end() ? 0 : static_cast<vcl::Integer>(found->second.size());
}

TQvSiteRequestItem* TQvSiteRequestMessenger::Item(const vcl::TGUID& ASiteID, vcl::Integer AIndex) const {
  auto found = FSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == FSites.end() || AIndex < 0 || AIndex >= static_cast<vcl::Integer>(found->second.size()))
    return nullptr;
  return found->second[static_cast<std::size_t>(AIndex)].get();
}

namespace {
TQvSiteRequestMessenger* gMessenger = nullptr;
}

TQvSiteRequestMessenger& SiteRequestMessenger() {
  VCL_ASSERT(gMessenger != nullptr);
  return *gMessenger;
}

void ForgetSiteRequestsOf(const vcl::TObject* AObject) {
  if (gMessenger) gMessenger->Forget(AObject);
}

void InitializeSiteRequestMessangerUnit() {
  if (!gMessenger) gMessenger = new TQvSiteRequestMessenger();
}

void FinalizeSiteRequestMessangerUnit() {
  delete gMessenger;
  gMessenger = nullptr;
}

}  // namespace businessui
