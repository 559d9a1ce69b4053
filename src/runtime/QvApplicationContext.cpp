// The application context and the base of its add-ins.
#include "runtime/QvApplicationContext.h"

#include <algorithm>
#include <unordered_set>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

vcl::String Msg(const char16_t* AFmt, const vcl::TGUID& AGuid) {
  return vcl::Format(AFmt, {vcl::GUIDToString(AGuid)});
}

// Disposes of one add-in; what its Dispose raises is swallowed (the caller goes on with the next).
void DisposeQuietly(const vcl::IPtr<vcl::IInterface>& AExtension) noexcept {
  try {
    vcl::IPtr<IQvDisposable> disposable;
    if (vcl::Supports(AExtension, disposable)) disposable->Dispose();
  } catch (...) {
  }
}

// The add-in's identity, for telling whether two entries are the same object.
vcl::IInterface* Identity(vcl::IInterface* AP) noexcept {
  if (!AP) return nullptr;
  vcl::IPtr<vcl::IInterface> unk;
  vcl::Supports(AP, unk);
  return unk.get();
}

}  // namespace

// ---- TQvApplicationContextExtension ----

bool TQvApplicationContextExtension::GetInitialized() {
  std::lock_guard guard(FLock);
  return FIntialized;
}

bool TQvApplicationContextExtension::Init(const vcl::IPtr<IQvApplicationContext>& AAppContext) {
  // Under the add-in's own lock, which is always taken before the context's: the context calls
  // into an add-in only while it holds no lock of its own.
  std::lock_guard guard(FLock);
  if (FIntialized) return false;
  if (FInitializing) throw EApplicationContext(vcl::Format(SAddInCycle, {ClassName()}));
  FInitializing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FInitializing};

  FAppContext = AAppContext;
  std::vector<vcl::String> required;
  AddRequiredExtensions(required);
  for (const vcl::String& line : required) {
    const vcl::TGUID iid = vcl::StringToGUID(line);
    vcl::IPtr<vcl::IInterface> found;
    if (!FAppContext || !FAppContext->TryGetExtension(iid, found))
      throw EApplicationContextDependenceNotFound(Msg(SAddInDependence, iid));
  }
  DoInit();
  FIntialized = true;
  return true;
}

void TQvApplicationContextExtension::Dispose() {
  std::lock_guard guard(FLock);
  DoDispose();
  FAppContext = nullptr;
}

void TQvApplicationContextExtension::DoInit() {}

void TQvApplicationContextExtension::DoDispose() {}

void TQvApplicationContextExtension::AddRequiredExtensions(std::vector<vcl::String>&) {}

// ---- TQvApplicationContext ----

TQvApplicationContext::TQvApplicationContext(vcl::IPtr<IQvApplicationContext> AParent)
    : FParent(std::move(AParent)) {
  if (FParent) vcl::Supports(FParent, FParentInternals);
}

TQvApplicationContext::~TQvApplicationContext() { Dispose(); }

vcl::HRESULT TQvApplicationContext::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (vcl::detail::QueryList<TQvApplicationContext, IQvDisposable, IQvApplicationContextInternals,
                             IQvApplicationContext>(this, AIid, AObj)) {
    AddRef();
    return vcl::S_OK;
  }
  if (vcl::TInterfacedObject::QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
  // Any other interface is an add-in's.
  *AObj = nullptr;
  try {
    if (vcl::IPtr<vcl::IInterface> addin = FindLocal(AIid)) return addin->QueryInterface(AIid, AObj);
    if (vcl::IPtr<IQvApplicationContext> parent = Parent()) return parent->QueryInterface(AIid, AObj);
  } catch (...) {
    // The add-in failed to initialise: to a cast it is not there; the next query tries again.
    *AObj = nullptr;
  }
  return vcl::E_NOINTERFACE;
}

vcl::IPtr<vcl::IInterface> TQvApplicationContext::FindLocal(const vcl::TGUID& AIID) {
  vcl::IPtr<vcl::IInterface> addin;
  {
    std::lock_guard guard(FLock);
    auto it = FIIDs.find(AIID);
    if (it == FIIDs.end()) return nullptr;
    addin = FExtensions[static_cast<size_t>(it->second)];
  }
  // Initialised outside the context's lock: the add-in takes its own lock, and an add-in holding
  // its lock may ask the context for others, so the context's lock always comes second.
  vcl::IPtr<IQvApplicationContextExtensionInternals> internals;
  const bool initialised = vcl::Supports(addin, internals) && internals->Init(vcl::IPtr<IQvApplicationContext>(this));
  vcl::IInterface* const self = initialised ? Identity(addin.get()) : nullptr;
  {
    std::lock_guard guard(FLock);
    if (!FDisposed) {
      // Only an add-in still registered here is disposed with the context: one taken out meanwhile
      // belongs to whoever took it.
      if (initialised && std::any_of(FExtensions.begin(), FExtensions.end(), [self](const vcl::IPtr<vcl::IInterface>& AE) {
            return AE && Identity(AE.get()) == self;
          }))
        FInitOrder.push_back(internals);
      return addin;
    }
  }
  // The context was disposed while the add-in was being found or set up: its disposal may have
  // passed the add-in already, so one set up for it now is disposed here (it would otherwise hold
  // the disposed context for ever), and a disposed context answers nothing.
  if (initialised) DisposeQuietly(addin);
  return nullptr;
}

vcl::IPtr<IQvApplicationContext> TQvApplicationContext::Parent() {
  std::lock_guard guard(FLock);
  return FParent;
}

vcl::HRESULT TQvApplicationContext::QueryExtension(const vcl::TGUID& AIID,
                                                   vcl::IPtr<vcl::IInterface>& AExtension) {
  AExtension = nullptr;
  if (vcl::IPtr<vcl::IInterface> addin = FindLocal(AIID)) {
    void* typed = nullptr;
    const vcl::HRESULT hr = addin->QueryInterface(AIID, &typed);
    if (hr != vcl::S_OK) return vcl::E_NOINTERFACE;
    // The typed reference counts on the same object: hand the add-in out and drop that count
    // through the add-in's own identity.
    AExtension = addin;
    addin->Release();
    return vcl::S_OK;
  }
  if (vcl::IPtr<IQvApplicationContext> parent = Parent()) return parent->QueryExtension(AIID, AExtension);
  return vcl::E_NOINTERFACE;
}

bool TQvApplicationContext::TryGetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) {
  return QueryExtension(AIID, AExtension) == vcl::S_OK;
}

void TQvApplicationContext::GetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) {
  if (QueryExtension(AIID, AExtension) != vcl::S_OK)
    throw EApplicationContext(Msg(SAddInNotRegistered, AIID));
}

void TQvApplicationContext::RegisterExtension(const vcl::TGUID& AIID,
                                              const vcl::IPtr<vcl::IInterface>& AExtension) {
  if (FDisposed) throw EApplicationContext(SContextDisposed);
  if (!AExtension) throw vcl::EArgumentNilException(u"AExtension");
  // A context answers what it does not implement from its add-ins: as an add-in it would send a
  // query round without end.
  if (vcl::IPtr<IQvApplicationContext> context; vcl::Supports(AExtension, context))
    throw EApplicationContext(Msg(SAddInIsContext, AIID));
  vcl::IPtr<IQvApplicationContextInternals> parentInternals;
  {
    std::lock_guard guard(FLock);
    parentInternals = FParentInternals;
  }
  if (parentInternals) parentInternals->CheckNotRegistered(AIID);
  std::lock_guard guard(FLock);
  if (FDisposed) throw EApplicationContext(SContextDisposed);
  if (FIIDs.contains(AIID)) throw EApplicationContext(Msg(SAddInAlreadyRegistered, AIID));
  FExtensions.push_back(AExtension);
  vcl::TScopeExit dropExtension([&] { FExtensions.pop_back(); });
  FIIDs.emplace(AIID, static_cast<int>(FExtensions.size() - 1));
  dropExtension.Dismiss();
}

void TQvApplicationContext::CheckNotRegistered(const vcl::TGUID& AIID) {
  vcl::IPtr<IQvApplicationContextInternals> parentInternals;
  {
    std::lock_guard guard(FLock);
    parentInternals = FParentInternals;
  }
  if (parentInternals) parentInternals->CheckNotRegistered(AIID);
  std::lock_guard guard(FLock);
  if (FIIDs.contains(AIID)) throw EApplicationContext(Msg(SAddInInParent, AIID));
}

void TQvApplicationContext::UnregisterExtension(const vcl::TGUID& AIID, bool ADispose) {
  if (FDisposed) throw EApplicationContext(SContextDisposed);
  vcl::IPtr<vcl::IInterface> removed;
  {
    std::lock_guard guard(FLock);
    auto it = FIIDs.find(AIID);
    if (it == FIIDs.end()) return;
    const size_t pos = static_cast<size_t>(it->second);
    FIIDs.erase(it);
    removed = std::move(FExtensions[pos]);
    FExtensions[pos] = nullptr;  // positions never move until disposal
    vcl::IPtr<IQvApplicationContextExtensionInternals> internals;
    if (vcl::Supports(removed, internals))
      std::erase_if(FInitOrder, [&](const auto& AE) { return AE.get() == internals.get(); });
  }
  if (ADispose && removed) {
    vcl::IPtr<IQvDisposable> disposable;
    if (vcl::Supports(removed, disposable)) disposable->Dispose();
  }
}

vcl::IPtr<IQvApplicationContext> TQvApplicationContext::NewChildContext() {
  return vcl::New<TQvApplicationContext>(vcl::IPtr<IQvApplicationContext>(this));
}

void TQvApplicationContext::Dispose() {
  vcl::IPtr<IQvApplicationContext> parent;
  vcl::IPtr<IQvApplicationContextInternals> parentInternals;
  std::vector<vcl::IPtr<IQvApplicationContextExtensionInternals>> initOrder;
  std::vector<vcl::IPtr<vcl::IInterface>> extensions;
  {
    std::lock_guard guard(FLock);
    FDisposed = true;
    initOrder = std::move(FInitOrder);
    FInitOrder.clear();
    FIIDs.clear();
    extensions = std::move(FExtensions);
    FExtensions.clear();
    parent = std::move(FParent);
    parentInternals = std::move(FParentInternals);
    FParent = nullptr;
    FParentInternals = nullptr;
  }
  // The add-ins are disposed outside the context's lock: each takes its own lock, and an add-in
  // holding it may be asking the context for another add-in meanwhile.
  // First the initialised add-ins, the last initialised first; then the registered ones, the last
  // registered first. An add-in reached by both passes (or registered twice) is disposed once.
  std::unordered_set<vcl::IInterface*> done;
  for (auto it = initOrder.rbegin(); it != initOrder.rend(); ++it) {
    vcl::IPtr<vcl::IInterface> addin = it->template As<vcl::IInterface>();
    if (done.insert(Identity(addin.get())).second) DisposeQuietly(addin);
  }
  for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) {
    if (!*it) continue;
    if (done.insert(Identity(it->get())).second) DisposeQuietly(*it);
  }
  // The lists and the parent are released here, outside the lock.
}

// ---- the process-wide context ----

namespace {
std::mutex gGlobalLock;
vcl::IPtr<IQvApplicationContext> gGlobalAppContext;
}  // namespace

vcl::IPtr<IQvApplicationContext> GetGlobalAppContext() {
  std::lock_guard guard(gGlobalLock);
  return gGlobalAppContext;
}

void DisposeGlobalAppContext() {
  vcl::IPtr<IQvApplicationContext> ctx = GetGlobalAppContext();
  if (!ctx) return;
  // Disposed while still reachable, as add-ins may ask for it while they dispose of themselves.
  vcl::IPtr<IQvDisposable> disposable;
  if (vcl::Supports(ctx, disposable)) disposable->Dispose();
  std::lock_guard guard(gGlobalLock);
  if (gGlobalAppContext == ctx) gGlobalAppContext = nullptr;
}

void InitializeAppContextUnit() {
  std::lock_guard guard(gGlobalLock);
  if (!gGlobalAppContext) gGlobalAppContext = vcl::New<TQvApplicationContext>();
}

void FinalizeAppContextUnit() { DisposeGlobalAppContext(); }

}  // namespace qrl
