#include "businessui/SiteRequests.h"

#include "base/Exceptions.h"
#include "runtime/QRLGuid.h"
#include "ui/ObjectMessages.h"

namespace businessui {

void TQvCustomSiteRequest::Answer() {
  if (FStatus == core::srsWaiting) FStatus = core::srsAnswered;
}

void TQvValidateRequest::SetParams(const core::TQvParameters* AParams) {
  FParams.Clear();
  if (AParams) FParams.Assign(AParams);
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

TQvSiteRequestMessenger::~TQvSiteRequestMessenger() {
  while (!FSites.empty()) {
    auto& items = std::prev(FSites.end())->second;
    while (!items.empty()) items.pop_back();
    FSites.erase(std::prev(FSites.end()));
  }
}

void TQvSiteRequestMessenger::Add(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID,
                                  vcl::Cardinal AMsg, vcl::TObject* AObject) {
  FSites[qrl::QRLGuid::Pack(ASiteID)].push_back(std::make_unique<TQvSiteRequestItem>(ARequest, AMsg, AObject));
}

void TQvSiteRequestMessenger::Proceed(const vcl::TGUID& ASiteID) {
  const vcl::String key = qrl::QRLGuid::Pack(ASiteID);
  auto found = FSites.find(key);
  if (found == FSites.end()) return;
  bool aborted = false;
  std::size_t i = 0;
  // A receiver may add to or cancel queues while it runs: the queue is looked up again after every
  // delivery, and the item is freed only when it is still where it was.
  while (true) {
    found = FSites.find(key);
    if (found == FSites.end() || i >= found->second.size()) break;
    TQvSiteRequestItem* item = found->second[i].get();
    bool dispatched = false;
    auto settle = [&] {
      auto queue = FSites.find(key);
      if (queue == FSites.end()) return;
      auto& items = queue->second;
      if (dispatched && i < items.size() && items[i].get() == item)
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    };
    try {
      item->DispatchMessage(dispatched);
    } catch (const vcl::EAbort&) {
      aborted = true;
      settle();
      continue;
    } catch (...) {
      settle();
      found = FSites.find(key);
      if (found != FSites.end() && found->second.empty()) FSites.erase(found);
      throw;
    }
    settle();
  }
  found = FSites.find(key);
  if (found != FSites.end() && found->second.empty()) FSites.erase(found);
  if (aborted) throw vcl::EAbort(u"");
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
