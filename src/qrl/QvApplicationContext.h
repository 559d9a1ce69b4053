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

#include "vcl/Exceptions.h"
#include "vcl/Guid.h"
#include "vcl/Interface.h"

namespace qrl {

/// Failures of the application context (registration, missing add-ins).
class EApplicationContext : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EApplicationContext"; }
};
/// A required add-in was not found while an add-in initialised itself.
VCL_DECLARE_EXCEPTION(EApplicationContextDependenceNotFound, EApplicationContext);

struct IQvApplicationContext : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E395D0C7-0C42-4C84-8FF1-515E2DA16686}");

  /// Like QueryExtension, but a result other than S_OK raises EApplicationContext
  /// "Doplněk %s není zaregistrovaný." (the GUID in registry form). Exceptions of the add-in's
  /// initialisation pass through unchanged.
  virtual void GetExtension(const vcl::TGUID& AIID, void** AExtension) = 0;
  /// True and the add-in (AddRef'ed, as the interface AIID) in *AExtension when QueryExtension
  /// answers S_OK; false and null otherwise. Exceptions of the initialisation pass through.
  virtual bool TryGetExtension(const vcl::TGUID& AIID, void** AExtension) = 0;
  /// S_OK with the add-in as the interface AIID (AddRef'ed) in *AExtension, or E_NOINTERFACE with
  /// null. Looks in this context first (initialising the add-in on first use), then in the parent.
  /// Exceptions of the add-in's initialisation pass through; the next query tries again.
  virtual vcl::HRESULT QueryExtension(const vcl::TGUID& AIID, void** AExtension) = 0;

  /// Typed GetExtension: the add-in as I; raises as GetExtension does.
  template <class I>
  vcl::IPtr<I> GetExtension() {
    void* p = nullptr;
    GetExtension(I::IID, &p);
    return vcl::IPtr<I>::Adopt(static_cast<I*>(p));
  }
  /// Typed TryGetExtension: the add-in as I, or null when nobody in the chain supplies it.
  template <class I>
  vcl::IPtr<I> TryGetExtension() {
    void* p = nullptr;
    if (!TryGetExtension(I::IID, &p)) return nullptr;
    return vcl::IPtr<I>::Adopt(static_cast<I*>(p));
  }

 protected:
  ~IQvApplicationContext() = default;
};

struct IQvApplicationContextInternals : virtual vcl::IInterface {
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
/// itself never takes.
struct IQvApplicationContextExtension : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9C4907C3-F0E0-4544-A32D-3C75F63292E7}");
  /// Enters the add-in's critical section (re-entrant).
  virtual void Lock() = 0;
  /// Leaves it; each Lock needs its Unlock.
  virtual void Unlock() = 0;

 protected:
  ~IQvApplicationContextExtension() = default;
};

struct IQvApplicationContextExtensionInternals : virtual vcl::IInterface {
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
struct IQvAppContext : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BA350903-83CA-4CF9-96CB-A30AA5C5E366}");
  /// The context the object lives in; null when it never was connected or has been disposed.
  virtual vcl::IPtr<IQvApplicationContext> GetAppContext() = 0;

 protected:
  ~IQvAppContext() = default;
};

/// An object that can be connected to an application context after its creation.
struct IQvAppContext2 : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B833DFC4-E513-4B06-B376-61115FD84BB7}");
  /// Keeps a reference to AAppContext (null allowed) and lets the object react to it.
  virtual void ConnectToAppContext(const vcl::IPtr<IQvApplicationContext>& AAppContext) = 0;

 protected:
  ~IQvAppContext2() = default;
};

}  // namespace qrl
