// The link-manager registry.
#include "business/BOLinks.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "backend/Repository.h"
#include "backend/ServiceFactory.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "business/BusinessTexts.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"

namespace business {

namespace {

// Finds the manager class for a pair of class identifiers and has the application context create
// it. A lookup takes a shared snapshot of a sorted vector, filled from the repository on first
// use, and binary-searches it by a key joined from both identifiers. Only taking or dropping the
// snapshot needs the lock; searching and creating the object run outside it.
constexpr vcl::Integer kNoLinkManager = 19402;

/// Sorted by the key text: the packed source identifier followed by the packed target identifier.
using TRegistry = std::vector<std::pair<vcl::String, TQvBOLinkManagerRecord>>;

// Guards gRegistry, where null means not read yet; gReadCount is atomic because ReadCount takes no
// lock.
std::mutex gLock;
std::shared_ptr<const TRegistry> gRegistry;
std::atomic<vcl::Integer> gReadCount{0};

// The order counts: the pair (A, B) gives another key than (B, A), so a manager is found in one
// direction only.
vcl::String KeyOf(const vcl::TGUID& ASource, const vcl::TGUID& ATarget) {
  return qrl::QRLGuid::Pack(ASource) + qrl::QRLGuid::Pack(ATarget);
}

// Runs with gLock held, so nothing it calls may come back to New or FreeCache on this thread. If
// it throws, gRegistry stays null and the next lookup reads again.
std::shared_ptr<const TRegistry> ReadRegistry() {
  auto registry = std::make_shared<TRegistry>();
  backend::TQvRepository repos(qrl::GetGlobalAppContext(), true);
  repos.SetRootKey(backend::TQvRootKey::CLASSES_ROOT);
  vcl::TStringList names;
  if (repos.OpenKey(u"\\BOLinkManagers", false)) repos.GetKeyNames(names);
  for (vcl::Integer i = 0; i < names.Count(); ++i) {
    const vcl::String name = names.Strings(i);
    VCL_ASSERT(repos.OpenKey(u"\\BOLinkManagers\\" + name, false));
    TQvBOLinkManagerRecord record{qrl::QRLGuid::Unpack(name), qrl::QRLGuid::Unpack(repos.ReadString(u"SourceCLSID")),
                                  qrl::QRLGuid::Unpack(repos.ReadString(u"TargetCLSID"))};
    registry->emplace_back(KeyOf(record.SourceCLSID, record.TargetCLSID), record);
  }
  // A pair listed twice keeps its first manager.
  std::stable_sort(registry->begin(), registry->end(),
                   [](const auto& AA, const auto& AB) { return AA.first < AB.first; });
  // std::unique drops only adjacent equals, hence the sort first: keys B, A, B become A, B, B,
  // then A, B.
  registry->erase(std::unique(registry->begin(), registry->end(),
                              [](const auto& AA, const auto& AB) { return AA.first == AB.first; }),
                  registry->end());
  ++gReadCount;
  return registry;
}

std::shared_ptr<const TRegistry> Registry() {
  const std::lock_guard<std::mutex> guard(gLock);
  if (!gRegistry) gRegistry = ReadRegistry();
  return gRegistry;
}

}  // namespace

vcl::IPtr<IQvBOLinkManager> CQvBOLinkManager::New(const vcl::TGUID& ASourceCLSID, const vcl::TGUID& ATargetCLSID) {
  const std::shared_ptr<const TRegistry> registry = Registry();
  const vcl::String key = KeyOf(ASourceCLSID, ATargetCLSID);
  const auto it = std::lower_bound(registry->begin(), registry->end(), key,
                                   [](const auto& AEntry, const vcl::String& AK) { return AEntry.first < AK; });
  // lower_bound stops at the first key not less than the one sought, which may be another pair's.
  if (it == registry->end() || it->first != key)
    throw core::QvError(kNoLinkManager,
                        vcl::Format(SLinkManagerNotFound,
                                    {qrl::QRLGuid::Pack(ASourceCLSID), qrl::QRLGuid::Pack(ATargetCLSID)}),
                        core::esFatal);
  const vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  VCL_ASSERT(context != nullptr);
  const vcl::IPtr<backend::BackendServiceFactory> factory = context.As<backend::BackendServiceFactory>();
  return factory->CreateObject(it->second.CLSID).As<IQvBOLinkManager>();
}

void CQvBOLinkManager::FreeCache() {
  const std::lock_guard<std::mutex> guard(gLock);
  // Lookups under way hold their own reference, so the vector outlives this reset until the last
  // one ends.
  gRegistry.reset();
}

vcl::Integer CQvBOLinkManager::ReadCount() { return gReadCount.load(); }

void FinalizeBOLinksUnit() { CQvBOLinkManager::FreeCache(); }

}  // namespace business
