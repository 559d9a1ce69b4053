// The application context: how the platform finds its services.
//
// A service is an add-in (a TQvApplicationContextExtension descendant) registered in a context under
// the GUID of the interface it offers. Callers ask the context for that GUID and get the add-in back
// as the interface; the add-in sets itself up (DoInit) the first time anybody asks for it, after the
// add-ins it requires. Contexts form a tree: a query that finds nothing goes on to the parent.
//
//   vcl::IPtr<IQvApplicationContext> ctx = qrl::GetGlobalAppContext();
//   vcl::IPtr<IQvQorvaClientACe> client = ctx->GetExtension<IQvQorvaClientACe>();
//
// A context and its initialised add-ins hold each other; the cycle is broken only by Dispose.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "runtime/QvDisposable.h"

namespace qrl {

/// Failures of the application context (registration, missing add-ins).
class EApplicationContext : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EApplicationContext"; }
};
/// A required add-in was not found while an add-in initialised itself.
VCL_DECLARE_EXCEPTION(EApplicationContextDependenceNotFound, EApplicationContext);

struct IQvApplicationContext : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E395D0C7-0C42-4C84-8FF1-515E2DA16686}");

  // The untyped look-ups hand back the add-in itself (its IInterface), checked to support AIID; the
  // typed templates below turn it into the interface.

  /// Like QueryExtension, but a result other than S_OK raises EApplicationContext
  /// "Doplněk %s není zaregistrovaný." (the GUID in registry form). Exceptions of the add-in's
  /// initialisation pass through unchanged.
  virtual void GetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) = 0;
  /// True and the add-in when QueryExtension answers S_OK; false and null otherwise. Exceptions of
  /// the initialisation pass through.
  virtual bool TryGetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) = 0;
  /// S_OK with the add-in that supports AIID, or E_NOINTERFACE with null. Looks in this context first
  /// (initialising the add-in on first use, after the add-ins it requires), then in the parent; an
  /// add-in registered here under AIID that lacks the interface gives E_NOINTERFACE without asking
  /// the parent. Exceptions of the initialisation pass through; the next query tries again.
  virtual vcl::HRESULT QueryExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) = 0;

  /// Typed GetExtension: the add-in as I; raises as GetExtension does.
  template <class I>
  vcl::IPtr<I> GetExtension() {
    vcl::IPtr<vcl::IInterface> unk;
    GetExtension(I::IID, unk);
    return unk.template As<I>();
  }
  /// Typed TryGetExtension: the add-in as I, or null when nobody in the chain supplies it.
  template <class I>
  vcl::IPtr<I> TryGetExtension() {
    vcl::IPtr<vcl::IInterface> unk;
    if (!TryGetExtension(I::IID, unk)) return nullptr;
    return unk.template As<I>();
  }

 protected:
  ~IQvApplicationContext() = default;
};

struct IQvApplicationContextInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{61953AAC-207F-4A23-9FA8-0BEA9EE7AD8D}");

  /// Registers AExtension under AIID. Raises EApplicationContext when the context is disposed, when
  /// AIID is already registered here ("Doplněk %s je již zaregistrovaný.") or in an ancestor
  /// ("Doplněk %s obsahuje rodičovský kontext."); the registry is then unchanged. The context keeps a
  /// reference to the add-in.
  virtual void RegisterExtension(const vcl::TGUID& AIID, const vcl::IPtr<vcl::IInterface>& AExtension) = 0;
  /// Takes the add-in registered here under AIID out of the registry (an unknown GUID does nothing;
  /// the parent is not consulted) and, when ADispose, disposes of it. Raises EApplicationContext
  /// when the context is disposed.
  virtual void UnregisterExtension(const vcl::TGUID& AIID, bool ADispose) = 0;
  /// A new context whose parent is this one.
  virtual vcl::IPtr<IQvApplicationContext> NewChildContext() = 0;
  /// Raises EApplicationContext "Doplněk %s obsahuje rodičovský kontext." when AIID is registered
  /// here or in an ancestor (the root is checked first).
  virtual void CheckNotRegistered(const vcl::TGUID& AIID) = 0;

 protected:
  ~IQvApplicationContextInternals() = default;
};

/// The ancestor of every add-in interface: the add-in's own re-entrant lock, which the context
/// itself never takes. Add-in interfaces derive from it virtually (TQvApplicationContextExtension,
/// the base of their implementations, implements it too):
///   struct IQvQorvaClientACe : virtual qrl::IQvApplicationContextExtension { ... };
struct IQvApplicationContextExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9C4907C3-F0E0-4544-A32D-3C75F63292E7}");
  /// Enters the add-in's critical section (re-entrant).
  virtual void Lock() = 0;
  /// Leaves it; each Lock needs its Unlock.
  virtual void Unlock() = 0;

 protected:
  ~IQvApplicationContextExtension() = default;
};

struct IQvApplicationContextExtensionInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B9ABED0A-3BE6-4F5B-A26F-A8076FBDC3C7}");
  /// True once the add-in's initialisation has completed.
  virtual bool GetInitialized() = 0;
  /// Initialises the add-in in AAppContext: false when it already was; otherwise finds its required
  /// add-ins, runs its own set-up and returns true. Raises EApplicationContextDependenceNotFound
  /// when a required add-in is missing (the add-in stays uninitialised).
  virtual bool Init(const vcl::IPtr<IQvApplicationContext>& AAppContext) = 0;

 protected:
  ~IQvApplicationContextExtensionInternals() = default;
};

/// An object that lives in an application context and tells which.
struct IQvAppContext : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BA350903-83CA-4CF9-96CB-A30AA5C5E366}");
  /// The context the object lives in; null when it never was connected or has been disposed.
  virtual vcl::IPtr<IQvApplicationContext> GetAppContext() = 0;

 protected:
  ~IQvAppContext() = default;
};

/// An object that can be connected to an application context after its creation.
struct IQvAppContext2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B833DFC4-E513-4B06-B376-61115FD84BB7}");
  /// Keeps a reference to AAppContext (null allowed) and lets the object react to it.
  virtual void ConnectToAppContext(const vcl::IPtr<IQvApplicationContext>& AAppContext) = 0;

 protected:
  ~IQvAppContext2() = default;
};

/// The base of every add-in. Registered in a context under the GUID of the interface it offers, it
/// is set up lazily: the first query runs Init, which finds the required add-ins (initialising them
/// first), then DoInit.
class TQvApplicationContextExtension : public vcl::TInterfacedObject,
                                       public IQvDisposable,
                                       public IQvApplicationContextExtensionInternals,
                                       public virtual IQvApplicationContextExtension {
  VCL_CLASS(TQvApplicationContextExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvDisposable, IQvApplicationContextExtensionInternals,
                 IQvApplicationContextExtension)
 public:
  TQvApplicationContextExtension() = default;
  ~TQvApplicationContextExtension() override = default;

  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }

  bool GetInitialized() override;
  /// False when already initialised. Otherwise keeps AAppContext, checks each required add-in in
  /// the order AddRequiredExtensions lists them (TryGetExtension, which initialises it), runs DoInit
  /// and returns true. Raises EConvertError for a malformed GUID line,
  /// EApplicationContextDependenceNotFound "Inicializace vyžaduje doplněk %s." for the first missing
  /// one, and EApplicationContext when the requirements lead back to this add-in; the add-in then
  /// stays uninitialised. Exceptions of DoInit pass through likewise.
  bool Init(const vcl::IPtr<IQvApplicationContext>& AAppContext) override;
  /// Runs DoDispose, then drops the context reference, under the add-in's lock. The initialised
  /// state is kept.
  void Dispose() override;

  /// The context given to Init (null before it and after Dispose).
  vcl::IPtr<IQvApplicationContext> GetAppContext() const { return FAppContext; }

 protected:
  /// The add-in's own set-up, run once by Init after its required add-ins were found; empty here.
  virtual void DoInit();
  /// Run by Dispose before the context reference is dropped; empty here.
  virtual void DoDispose();
  /// Appends one line per required add-in: the registry form of its interface GUID
  /// ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"). Empty here.
  virtual void AddRequiredExtensions(std::vector<vcl::String>& AList);

 private:
  bool FIntialized = false;
  bool FInitializing = false;  // guards against requirements that lead back here
  vcl::IPtr<IQvApplicationContext> FAppContext;
  std::recursive_mutex FLock;
};

/// A registry of add-ins by interface GUID, with an optional parent that answers what this one lacks.
///
/// Casting the context to an add-in interface (QueryInterface, Supports, As) looks the add-in up as
/// QueryExtension does; a failure of the add-in's initialisation then reads as "not supported".
///
/// Disposal disposes the initialised add-ins in reverse order of their initialisation, then the
/// others in reverse order of registration; each add-in is disposed once.
class TQvApplicationContext : public vcl::TInterfacedObject,
                              public IQvDisposable,
                              public IQvApplicationContextInternals,
                              public IQvApplicationContext {
  VCL_CLASS(TQvApplicationContext, vcl::TInterfacedObject)
  VCL_IINTERFACE_FORWARD(vcl::TInterfacedObject)
 public:
  /// A new context under AParent (null for a root). Keeps a counted reference to the parent until
  /// Dispose.
  explicit TQvApplicationContext(vcl::IPtr<IQvApplicationContext> AParent = nullptr);
  /// Disposes of the context (see Dispose).
  ~TQvApplicationContext() override;

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;

  void GetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) override;
  bool TryGetExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) override;
  vcl::HRESULT QueryExtension(const vcl::TGUID& AIID, vcl::IPtr<vcl::IInterface>& AExtension) override;

  /// Raises EArgumentNilException for a null add-in, besides the failures of the interface.
  void RegisterExtension(const vcl::TGUID& AIID, const vcl::IPtr<vcl::IInterface>& AExtension) override;
  void UnregisterExtension(const vcl::TGUID& AIID, bool ADispose) override;
  vcl::IPtr<IQvApplicationContext> NewChildContext() override;
  void CheckNotRegistered(const vcl::TGUID& AIID) override;

  /// Marks the context disposed (registration refused from now on), empties the registry and
  /// releases the parent under the context's lock, then disposes every add-in outside it (an
  /// exception of one is swallowed and the next still runs): an add-in's lock is never taken while
  /// the context's lock is held. Calling it again does nothing more.
  void Dispose() override;

 private:
  /// The add-in registered here under AIID, initialised on the way (outside the lock); null when
  /// none.
  vcl::IPtr<vcl::IInterface> FindLocal(const vcl::TGUID& AIID);
  vcl::IPtr<IQvApplicationContext> Parent();

  std::vector<vcl::IPtr<vcl::IInterface>> FExtensions;  // registration order; unregistered: null
  std::unordered_map<vcl::TGUID, int> FIIDs;            // GUID -> position in fExtensions
  vcl::IPtr<IQvApplicationContext> FParent;
  vcl::IPtr<IQvApplicationContextInternals> FParentInternals;
  std::recursive_mutex FLock;
  std::vector<vcl::IPtr<IQvApplicationContextExtensionInternals>> FInitOrder;
  std::atomic<bool> FDisposed{false};
};

/// The process-wide context; null before InitializeAppContextUnit and after FinalizeAppContextUnit.
vcl::IPtr<IQvApplicationContext> GetGlobalAppContext();
/// Disposes of the process-wide context (when there is one) and then drops it.
void DisposeGlobalAppContext();
/// Load-time work of this unit: creates the process-wide context (a root) unless it exists.
void InitializeAppContextUnit();
/// Unload-time work: DisposeGlobalAppContext.
void FinalizeAppContextUnit();

}  // namespace qrl
