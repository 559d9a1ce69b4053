#include "businessui/SiteRequests.h"

#include "base/Exceptions.h"
#include "runtime/QRLGuid.h"
#include "ui/ObjectMessages.h"

namespace businessui {

void TQvCustomSiteRequest::Answer() {
  if (fStatus == core::srsWaiting) fStatus = core::srsAnswered;
}

void TQvValidateRequest::SetParams(const core::TQvParameters* AParams) {
  fParams.Clear();
  if (AParams) fParams.Assign(AParams);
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
  vcl::TMessage message{fMsg, reinterpret_cast<vcl::WPARAM>(fRequest.get()), 0, 0};
  try {
    vcl::DispatchObjectMessage(fObject, message);
  } catch (const vcl::EAbort&) {
    ADispatched = message.Result == 0;
    throw;
  }
  ADispatched = message.Result == 0;
}

TQvSiteRequestMessenger::~TQvSiteRequestMessenger() {
  while (!fSites.empty()) {
    auto& items = std::prev(fSites.end())->second;
    while (!items.empty()) items.pop_back();
    fSites.erase(std::prev(fSites.end()));
  }
}

void TQvSiteRequestMessenger::Add(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID,
                                  vcl::Cardinal AMsg, vcl::TObject* AObject) {
  fSites[qrl::QRLGuid::Pack(ASiteID)].push_back(std::make_unique<TQvSiteRequestItem>(ARequest, AMsg, AObject));
}

void TQvSiteRequestMessenger::Proceed(const vcl::TGUID& ASiteID) {
  const vcl::String key = qrl::QRLGuid::Pack(ASiteID);
  auto found = fSites.find(key);
  if (found == fSites.end()) return;
  bool aborted = false;
  std::size_t i = 0;
  // A receiver may add to or cancel queues while it runs: the queue is looked up again after every
  // delivery, and the item is freed only when it is still where it was.
  while (true) {
    found = fSites.find(key);
    if (found == fSites.end() || i >= found->second.size()) break;
    TQvSiteRequestItem* item = found->second[i].get();
    bool dispatched = false;
    auto settle = [&] {
      auto queue = fSites.find(key);
      if (queue == fSites.end()) return;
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
      found = fSites.find(key);
      if (found != fSites.end() && found->second.empty()) fSites.erase(found);
      throw;
    }
    settle();
  }
  found = fSites.find(key);
  if (found != fSites.end() && found->second.empty()) fSites.erase(found);
  if (aborted) throw vcl::EAbort(u"");
}

void TQvSiteRequestMessenger::Cancel(const vcl::TGUID& ASiteID) {
  auto found = fSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == fSites.end()) return;
  auto& items = found->second;
  while (!items.empty()) items.pop_back();
  fSites.erase(found);
}

void TQvSiteRequestMessenger::Withdraw(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID) {
  auto found = fSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == fSites.end()) return;
  auto& items = found->second;
  std::erase_if(items, [&](const auto& item) { return item->Request() == ARequest; });
  if (items.empty()) fSites.erase(found);
}

void TQvSiteRequestMessenger::Forget(const vcl::TObject* AObject) {
  for (auto it = fSites.begin(); it != fSites.end();) {
    std::erase_if(it->second, [&](const auto& item) { return item->Object() == AObject; });
    it = it->second.empty() ? fSites.erase(it) : std::next(it);
  }
}

vcl::Integer TQvSiteRequestMessenger::Count(const vcl::TGUID& ASiteID) const {
  auto found = fSites.find(qrl::QRLGuid::Pack(ASiteID));
  return found == fSites.end() ? 0 : static_cast<vcl::Integer>(found->second.size());
}

TQvSiteRequestItem* TQvSiteRequestMessenger::Item(const vcl::TGUID& ASiteID, vcl::Integer AIndex) const {
  auto found = fSites.find(qrl::QRLGuid::Pack(ASiteID));
  if (found == fSites.end() || AIndex < 0 || AIndex >= static_cast<vcl::Integer>(found->second.size()))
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

void InitializeSiteRequestMessangerUnit() {
  if (!gMessenger) gMessenger = new TQvSiteRequestMessenger();
}

void FinalizeSiteRequestMessangerUnit() {
  delete gMessenger;
  gMessenger = nullptr;
}

}  // namespace businessui
