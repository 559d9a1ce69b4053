// The bases of the platform's reference-counted objects.
//
// TQRLInterfacedObject is the common base: the class library's reference counting with a guarded
// release, so that references taken and dropped while an object is being destroyed never destroy it
// again. TQRLInterfacedObject2 lives in an application context. TQvInterfacedObject can keep itself
// alive through a holder (IQvHeldObject) and hands out its implementing object (IQvInstance).
// TQvRefCountImplementation and TQvNoRefCountImplementation are the two policies for classes that
// implement IInterface themselves; TQvNoRefCountObject is an object owned elsewhere whose interface
// references count nothing. TQRLCOMObject is the COM-object base with the same guarded release over
// the COM count, and TQvCOMObject adds the holder, the instance accessor and its class ID.
//
//   class TQvThing : public qrl::TQRLInterfacedObject, public IQvThing {
//     VCL_CLASS(TQvThing, qrl::TQRLInterfacedObject)
//     VCL_INTERFACES(qrl::TQRLInterfacedObject, IQvThing)
//     ...
//   };
//
// Destructors never raise here (no exception ever leaves a destructor), so a release always returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/ComObj.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace qrl {

/// The reference-counted base of the platform's objects.
///
/// The count is 1 while the constructors run and 0 when construction ends (vcl::New), so references
/// taken and dropped in a constructor do not free the object. Freeing an object directly while
/// interface references are outstanding is allowed and raises nothing (those references must not be
/// used afterwards).
class TQRLInterfacedObject : public vcl::TInterfacedObject {
  VCL_CLASS(TQRLInterfacedObject, vcl::TInterfacedObject)
 public:
  TQRLInterfacedObject() = default;
  ~TQRLInterfacedObject() override = default;

  /// Guarded release: once the release that destroys the object has begun, further releases (of
  /// references taken meanwhile by BeforeDestruction or the destructors) return 0 and never destroy
  /// the object again; they only give their reference back, so the release under way still
  /// destroys it. Otherwise an atomic decrement; at 0 the object is destroyed. Returns the new
  /// count.
  int32_t Release() noexcept override;

  /// "<class name> (<address as 16 upper-case hexadecimal digits>)".
  virtual vcl::String GetDebugDescription();
  /// Always true.
  virtual bool IsValidObject();

  /// Runs once, while the whole object still exists, when its last reference is released (before
  /// the destructors); empty here. An exception it raises goes to the debugger output as
  /// "Error in <class>.ObjRelease()\r\n<message>" and the object is destroyed all the same. A direct
  /// delete does not run it.
  virtual void BeforeDestruction();

 protected:
  /// Set by the release that destroys the object (and by destructors that must silence releases of
  /// references they drop); never cleared.
  std::atomic<bool> FDestroying{false};
};

/// An object that lives in an application context: it can be connected to one, tells which, and
/// drops it on Dispose (and when destroyed).
class TQRLInterfacedObject2 : public TQRLInterfacedObject,
                              public IQvAppContext2,
                              public IQvAppContext,
                              public IQvDisposable {
  VCL_CLASS(TQRLInterfacedObject2, TQRLInterfacedObject)
  VCL_INTERFACES(TQRLInterfacedObject, IQvAppContext2, IQvAppContext, IQvDisposable)
 public:
  TQRLInterfacedObject2() = default;
  /// Drops the context reference. Descendants' DoDispose runs from BeforeDestruction, when the last
  /// reference goes, since a destructor no longer reaches their overrides.
  ~TQRLInterfacedObject2() override;

  /// Disposes of the object (DoDispose, then the context reference is dropped).
  void BeforeDestruction() override;

  /// Keeps a counted reference to AAppContext (null allowed), then calls AfterConnect. The object
  /// lives until both are done, also when the context let go of held the last reference to it.
  void ConnectToAppContext(const vcl::IPtr<IQvApplicationContext>& AAppContext) override;
  /// The connected context; null when never connected or after Dispose.
  vcl::IPtr<IQvApplicationContext> GetAppContext() override;
  /// Calls DoDispose, then drops the context reference. May be called again. The object lives until
  /// both are done, also when the disposal lets go of the last reference to it.
  void Dispose() override;

 protected:
  /// Hook run by Dispose while the context is still connected; empty here.
  virtual void DoDispose();
  /// Hook run by ConnectToAppContext after the context is stored; empty here.
  virtual void AfterConnect();

  vcl::IPtr<IQvApplicationContext> FAppContext;

 private:
  /// A reference to this object for the length of a step that may let go of the last one (null for
  /// an object on its way out or one nobody counts).
  vcl::IPtr<vcl::IInterface> KeepAlive();
};

/// Class operations for classes that keep their own 32-bit count and implement IInterface themselves;
/// the caller passes its count field.
class TQvRefCountImplementation {
 public:
  TQvRefCountImplementation() = delete;

  /// Sets the count to 1 while the object is being constructed.
  static void MyNewInstance(int32_t& FRefCount) noexcept;
  /// Atomically lowers the count when construction ends (back to 0).
  static void MyAfterConstruction(int32_t& FRefCount) noexcept;
  /// Atomic increment; returns the new count.
  static int32_t AddRef(int32_t& FRefCount) noexcept;
  /// Atomic decrement; when the count was 1, AObject is deleted. Returns the new count.
  static int32_t Release(vcl::TObject* AObject, int32_t& FRefCount) noexcept;

  /// The object's interface lookup over the interfaces Is... it implements (IInterface always): S_OK
  /// and the interface (AddRef'ed through the object) in *Obj, or E_NOINTERFACE and null.
  template <class Self, class... Is>
  static vcl::HRESULT QueryInterface(Self* AObject, const vcl::TGUID& IID, void** Obj) noexcept;
};

/// Class operations for classes whose lifetime is owned elsewhere: counting does nothing.
class TQvNoRefCountImplementation {
 public:
  TQvNoRefCountImplementation() = delete;

  /// Returns -1 and changes nothing.
  static int32_t AddRef() noexcept { return -1; }
  /// Returns -1 and changes nothing; the object is never freed through its references.
  static int32_t Release() noexcept { return -1; }
  /// As TQvRefCountImplementation::QueryInterface.
  template <class Self, class... Is>
  static vcl::HRESULT QueryInterface(Self* AObject, const vcl::TGUID& IID, void** Obj) noexcept {
    return TQvRefCountImplementation::QueryInterface<Self, Is...>(AObject, IID, Obj);
  }
};

/// An object owned by its owner and handed out as interfaces without counting: AddRef and Release
/// return -1 and never free it. Descendants list their interfaces with
/// VCL_INTERFACES(qrl::TQvNoRefCountObject, ...).
class TQvNoRefCountObject : public vcl::TObject, public vcl::IInterface {
  VCL_CLASS(TQvNoRefCountObject, vcl::TObject)
 public:
  /// The base whose IInterface sub-object is the object's identity (see vcl::Identity).
  using TIdentityBase = TQvNoRefCountObject;

  TQvNoRefCountObject() = default;
  TQvNoRefCountObject(const TQvNoRefCountObject&) = delete;
  TQvNoRefCountObject& operator=(const TQvNoRefCountObject&) = delete;
  ~TQvNoRefCountObject() override = default;

  /// S_OK and the object's IInterface for IInterface; E_NOINTERFACE and null for anything else.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  /// Returns -1 and changes nothing.
  int32_t AddRef() noexcept override { return -1; }
  /// Returns -1 and changes nothing.
  int32_t Release() noexcept override { return -1; }
};

/// A plain object that owns one interface reference; freeing it releases the reference.
class TQvInterfaceHolder : public vcl::TObject {
  VCL_CLASS(TQvInterfaceHolder, vcl::TObject)
 public:
  /// Keeps a reference to AInterface (null allowed).
  explicit TQvInterfaceHolder(vcl::IPtr<vcl::IInterface> AInterface) : FInterface(std::move(AInterface)) {}
  TQvInterfaceHolder(const TQvInterfaceHolder&) = delete;
  TQvInterfaceHolder& operator=(const TQvInterfaceHolder&) = delete;
  ~TQvInterfaceHolder() override = default;

  /// The held reference.
  vcl::IPtr<vcl::IInterface> GetInterface() const { return FInterface; }

 private:
  vcl::IPtr<vcl::IInterface> FInterface;
};

/// An object that can keep itself alive (Hold) whatever its outside references.
struct IQvHeldObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A700E7EB-B21A-45BD-8F98-7EE18ECFFE8D}");
  /// Makes a new holder of the object's own reference, stores it, then frees the previous holder:
  /// exactly one holder remains however often Hold is called.
  virtual void Hold() = 0;
  /// Takes the holder out and frees it; nothing happens without one. When the holder's reference
  /// was the last, the object is destroyed here.
  virtual void Unhold() = 0;

 protected:
  ~IQvHeldObject() = default;
};

/// Turns an interface back into the object implementing it.
struct IQvInstance : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26F6-ACF9-11D1-950D-0000E8D78F59}");
  /// The implementing object itself (not owned by the caller).
  virtual vcl::TObject* GetInstance() = 0;

 protected:
  ~IQvInstance() = default;
};

/// The platform's object with a holder and an instance accessor.
class TQvInterfacedObject : public TQRLInterfacedObject, public IQvHeldObject, public IQvInstance {
  VCL_CLASS(TQvInterfacedObject, TQRLInterfacedObject)
  VCL_INTERFACES(TQRLInterfacedObject, IQvHeldObject, IQvInstance)
 public:
  TQvInterfacedObject() = default;
  /// Frees the holder, if any, without destroying the object a second time.
  ~TQvInterfacedObject() override;

  void Hold() override;
  void Unhold() override;
  vcl::TObject* GetInstance() override { return this; }

  /// True while a holder keeps the object alive.
  bool IsHeld() const noexcept { return FHolder != nullptr; }

 private:
  TQvInterfaceHolder* FHolder = nullptr;  // owned
};

/// The platform's COM-object base: the COM count with a guarded release.
///
/// Descendants list their interfaces with VCL_COM_INTERFACES(qrl::TQRLCOMObject, ...) and are made
/// through their class factory (vcl::TComObjectFactory) or with vcl::New when one is registered.
class TQRLCOMObject : public vcl::TComObject {
  VCL_CLASS(TQRLCOMObject, vcl::TComObject)
 public:
  TQRLCOMObject() = default;
  ~TQRLCOMObject() override = default;

  /// As the COM object's: atomic increment of the COM count; returns the new count.
  int32_t ObjAddRef() noexcept override;
  /// Guarded release over the COM count, as TQRLInterfacedObject::Release: once the release that
  /// destroys the object has begun, further releases return 0 and only give their reference back.
  /// Otherwise an atomic decrement; at 0 the object is destroyed. Returns the new count.
  int32_t ObjRelease() noexcept override;

  /// "<class name> (<address as 16 upper-case hexadecimal digits>)".
  virtual vcl::String GetDebugDescription();
  /// Always true.
  virtual bool IsValidObject();

  /// True when AClassName is exactly the name of AClass itself: same length, same characters, case
  /// counting; parent classes are not consulted.
  static bool FastClassNameIs(vcl::TClass AClass, std::string_view AClassName) noexcept;
  /// The same for the object's own class.
  bool FastClassNameIs(std::string_view AClassName) const noexcept { return FastClassNameIs(ClassType(), AClassName); }

  /// Runs once, while the whole object still exists, when its last COM reference is released
  /// (before the destructors); empty here. An exception it raises goes to the debugger output as
  /// "Error in <class>.ObjRelease()\r\n<message>" and the object is destroyed all the same. A direct
  /// delete does not run it.
  virtual void BeforeDestruction();

 protected:
  /// Set by the release that destroys the object (and by destructors that must silence releases of
  /// references they drop); never cleared.
  std::atomic<bool> FDestroying{false};
};

/// A platform COM object: tells the class ID of its class factory.
struct IQvCOMObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26F5-ACF9-11D1-950D-0000E8D78F59}");
  /// The class ID of the object's COM class factory.
  virtual vcl::TGUID GetCOMCLSID() = 0;

 protected:
  ~IQvCOMObject() = default;
};

/// The platform's COM object with a holder and an instance accessor. Its IInterface methods are the
/// COM object's, so aggregation and the COM count apply; Hold keeps the COM identity, that is the
/// object's own count even when it is aggregated.
class TQvCOMObject : public TQRLCOMObject, public IQvHeldObject, public IQvCOMObject, public IQvInstance {
  VCL_CLASS(TQvCOMObject, TQRLCOMObject)
  VCL_COM_INTERFACES(TQRLCOMObject, IQvHeldObject, IQvCOMObject, IQvInstance)
 public:
  TQvCOMObject() = default;
  /// Frees the holder, if any, without destroying the object a second time.
  ~TQvCOMObject() override;

  void Hold() override;
  void Unhold() override;
  vcl::TGUID GetCOMCLSID() override;
  vcl::TObject* GetInstance() override { return this; }

  /// True while a holder keeps the object alive.
  bool IsHeld() const noexcept { return FHolder != nullptr; }

 private:
  TQvInterfaceHolder* FHolder = nullptr;  // owned
};

template <class Self, class... Is>
vcl::HRESULT TQvRefCountImplementation::QueryInterface(Self* AObject, const vcl::TGUID& IID,
                                                       void** Obj) noexcept {
  *Obj = nullptr;
  if (!AObject) return vcl::E_NOINTERFACE;
  vcl::IInterface* found = nullptr;
  if (IID == vcl::IInterface::IID) {
    found = vcl::Identity(AObject);
    *Obj = found;
  } else {
    (void)((IID == Is::IID ? (found = static_cast<Is*>(AObject), *Obj = static_cast<Is*>(AObject), true) : false) ||
     ...);
  }
  if (!found) return vcl::E_NOINTERFACE;
  found->AddRef();
  return vcl::S_OK;
}

}  // namespace qrl
