// Interfaces with intrusive reference counting in the COM style.
//
// An interface is an abstract struct deriving from IInterface (or from its one parent interface)
// NON-virtually, with a static IID:
//
//   struct IQvThing : vcl::IInterface {
//     static constexpr vcl::TGUID IID = vcl::GuidOf("{...}");
//     virtual vcl::String Name() = 0;
//   };
//
// An implementation derives from TInterfacedObject and the interfaces it implements, and lists them
// with VCL_INTERFACES so that QueryInterface finds them:
//
//   class TQvThing : public vcl::TInterfacedObject, public IQvThing {
//     VCL_CLASS(TQvThing, vcl::TInterfacedObject)
//     VCL_INTERFACES(vcl::TInterfacedObject, IQvThing)
//    public:
//     vcl::String Name() override;
//   };
//   vcl::IPtr<IQvThing> thing = vcl::New<TQvThing>();
//
// Each interface thus brings its own IInterface sub-object. VCL_INTERFACES declares the class's
// QueryInterface, AddRef and Release, which override those of every IInterface sub-object at once
// and go to Base's. The object's identity is the IInterface sub-object of the class that implements
// the three functions (TInterfacedObject's): QueryInterface(IInterface::IID) and Identity(p) give it,
// and only it may be compared to tell whether two interfaces belong to the same object. Converting
// an interface pointer to IInterface* gives that interface's own sub-object, not the identity; an
// IPtr<IInterface> made from a class pointer holds the identity, and Identity(p) gives it as a raw
// pointer (the plain conversion of a class pointer to IInterface* is ambiguous).
// A parent interface is a virtual base only where an implementation would otherwise hold it twice
// (an interface also implemented by a base class of its implementations, or one with two parents).
//
// Life cycle (the class library's): an object starts with a count of 1 while it is being constructed,
// so that references taken inside the constructor cannot free it; New<T> then lowers the count
// (AfterConstruction) and hands the object to its first IPtr. When the count reaches 0 the object is
// marked as being destroyed and deleted; AddRef and Release during its destruction never delete it
// twice. Cycles are broken by an explicit Dispose before the last reference goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Object.h"
#include "base/ScopeGuard.h"

namespace vcl {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

struct IInterface {
  static constexpr TGUID IID = GuidOf("{00000000-0000-0000-C000-000000000046}");
  /// Stores an AddRef'ed pointer to the interface `iid` in *obj and returns S_OK, or stores null and
  /// returns E_NOINTERFACE.
  virtual HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept = 0;
  virtual int32_t AddRef() noexcept = 0;
  virtual int32_t Release() noexcept = 0;

 protected:
  ~IInterface() = default;
};

/// A class with several IInterface sub-objects names the base whose sub-object is its identity.
template <class T>
concept HasIdentityBase = requires { typename T::TIdentityBase; };

/// The identity IInterface of the object p points to (null for null): for a class, the IInterface
/// sub-object of its TIdentityBase (the base implementing IInterface's three functions), which is
/// what QueryInterface(IInterface::IID) returns (an aggregated COM object answers its controller's
/// instead); for an interface or a class with a single IInterface, p converted. Not counted.
template <class T>
IInterface* Identity(T* AP) noexcept {
  if constexpr (HasIdentityBase<T>) {
    return static_cast<IInterface*>(static_cast<typename T::TIdentityBase*>(AP));
  } else {
    return AP;
  }
}

/// Smart pointer to a reference-counted object or interface. Taking a raw pointer adds a reference
/// (like assigning to an interface variable); Adopt takes over a reference already counted.
template <class I>
class IPtr {
 public:
  IPtr() noexcept = default;
  IPtr(std::nullptr_t) noexcept {}
  IPtr(I* AP) noexcept : FPtr(AP) {
    if (FPtr) FPtr->AddRef();
  }
  IPtr(const IPtr& AOther) noexcept : IPtr(AOther.FPtr) {}
  IPtr(IPtr&& AOther) noexcept : FPtr(std::exchange(AOther.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
  IPtr(const IPtr<U>& AOther) noexcept : IPtr(static_cast<I*>(AOther.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
  IPtr(IPtr<U>&& AOther) noexcept : FPtr(static_cast<I*>(AOther.detach())) {}
  /// A class converts to IInterface as its identity (see Identity).
  template <class U>
    requires(std::is_same_v<I, IInterface> && !std::is_convertible_v<U*, I*> && HasIdentityBase<U>)
  IPtr(U* AP) noexcept : IPtr(Identity(AP)) {}
  template <class U>
    requires(std::is_same_v<I, IInterface> && !std::is_convertible_v<U*, I*> && HasIdentityBase<U>)
  IPtr(const IPtr<U>& AOther) noexcept : IPtr(Identity(AOther.get())) {}
  template <class U>
    requires(std::is_same_v<I, IInterface> && !std::is_convertible_v<U*, I*> && HasIdentityBase<U>)
  IPtr(IPtr<U>&& AOther) noexcept : FPtr(Identity(AOther.detach())) {}
  ~IPtr() { reset(); }

  IPtr& operator=(const IPtr& AOther) noexcept {
    IPtr(AOther).swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& AOther) noexcept {
    IPtr(std::move(AOther)).swap(*this);
    return *this;
  }
  IPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  /// Takes over a pointer whose reference is already counted.
  static IPtr Adopt(I* AP) noexcept {
    IPtr r;
    r.FPtr = AP;
    return r;
  }
  /// Gives up the pointer without releasing it.
  I* detach() noexcept { return std::exchange(FPtr, nullptr); }
  void reset() noexcept {
    if (I* p = std::exchange(FPtr, nullptr)) p->Release();
  }
  void swap(IPtr& AOther) noexcept { std::swap(FPtr, AOther.FPtr); }

  I* get() const noexcept { return FPtr; }
  I* operator->() const noexcept { return FPtr; }
  I& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

  /// The interface J of the same object; raises EIntfCastError "Interface not supported" when the
  /// object lacks it. A null pointer gives a null result.
  template <class J>
  IPtr<J> As() const;

  friend bool operator==(const IPtr& AA, const IPtr& AB) noexcept { return AA.FPtr == AB.FPtr; }
  friend bool operator==(const IPtr& AA, std::nullptr_t) noexcept { return AA.FPtr == nullptr; }

 private:
  I* FPtr = nullptr;
};

/// Queries `obj` for the interface I. Returns true and fills `out` when the object supports it.
template <class I, class Src>
bool Supports(Src* AObj, IPtr<I>& AOut) noexcept {
  AOut.reset();
  if (!AObj) return false;
  void* p = nullptr;
  if (AObj->QueryInterface(I::IID, &p) != S_OK || !p) return false;
  AOut = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}
template <class I, class Src>
bool Supports(const IPtr<Src>& AObj, IPtr<I>& AOut) noexcept {
  return Supports<I>(AObj.get(), AOut);
}
template <class I, class Src>
bool Supports(Src* AObj) noexcept {
  IPtr<I> tmp;
  return Supports<I>(AObj, tmp);
}
template <class I, class Src>
bool Supports(const IPtr<Src>& AObj) noexcept {
  return Supports<I>(AObj.get());
}

[[noreturn]] void RaiseIntfCastError();

/// The identity of the object behind the interface p: what its QueryInterface(IInterface::IID)
/// answers, not counted; p itself when the object answers none; null for null.
IInterface* IdentityOf(IInterface* AP) noexcept;
/// True when a and b are interfaces of the same object (their identities agree) or both null.
/// Interfaces of one object are different pointers in general.
bool SameObject(IInterface* AA, IInterface* AB) noexcept;

template <class I>
template <class J>
IPtr<J> IPtr<I>::As() const {
  IPtr<J> out;
  if (!FPtr) return out;
  if (!Supports<J>(FPtr, out)) RaiseIntfCastError();
  return out;
}

/// The reference-counted base of objects handed out as interfaces.
class TInterfacedObject : public TObject, public IInterface {
  VCL_CLASS(TInterfacedObject, TObject)
 public:
  /// The base whose IInterface sub-object is the identity of the object (see Identity).
  using TIdentityBase = TInterfacedObject;

  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  ~TInterfacedObject() override = default;

  HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override;
  int32_t Release() noexcept override;

  /// Ends construction: lowers the count taken while constructing. New<T> calls it.
  virtual void AfterConstruction();
  /// The current count, without the destroying mark.
  int32_t RefCount() const noexcept { return FRefCount.load() & ~kDestroying; }
  bool Destroying() const noexcept { return (FRefCount.load() & kDestroying) != 0; }

 protected:
  static constexpr int32_t kDestroying = 0x40000000;
  std::atomic<int32_t> FRefCount{1};
};

/// Creates T with the given arguments, ends its construction and returns the first reference.
/// When AfterConstruction raises, the object is destroyed and the exception passes on.
template <class T, class... Args>
IPtr<T> New(Args&&... AArgs) {
  T* p = new T(std::forward<Args>(AArgs)...);
  TScopeExit destroy([&] { delete p; });
  p->AfterConstruction();
  destroy.Dismiss();
  return IPtr<T>(p);
}

namespace detail {
template <class Self, class... Is>
bool QueryList(Self* ASelf, const TGUID& AIid, void** AObj) noexcept {
  return ((AIid == Is::IID ? (*AObj = static_cast<Is*>(ASelf), true) : false) || ...);
}
}  // namespace detail

}  // namespace vcl

/// Lists the interfaces a class implements beyond those of Base; QueryInterface finds them. Also
/// declares the class's AddRef and Release (Base's): with QueryInterface, the final overriders of the
/// IInterface sub-objects the listed interfaces bring. The three stay out of line, so that the thunk
/// of each further interface is a jump to them, not a copy of their bodies.
#define VCL_INTERFACES(Base, ...)                                                         \
 public:                                                                                  \
  [[gnu::noinline]] ::vcl::HRESULT QueryInterface(const ::vcl::TGUID& iid, void** obj)  \
      noexcept override {                                                                 \
    if (::vcl::detail::QueryList<std::remove_pointer_t<decltype(this)>, __VA_ARGS__>(     \
            this, iid, obj)) {                                                            \
      this->AddRef();                                                                     \
      return ::vcl::S_OK;                                                                 \
    }                                                                                     \
    return Base::QueryInterface(iid, obj);                                                \
  }                                                                                       \
  VCL_IINTERFACE_FORWARD(Base)

/// Declares AddRef and Release as Base's: the final overriders for the IInterface sub-objects of a
/// class's own interfaces when the class looks its interfaces up by other means than
/// VCL_INTERFACES.
#define VCL_IINTERFACE_FORWARD(Base)                                                       \
 public:                                                                                   \
  [[gnu::noinline]] ::std::int32_t AddRef() noexcept override { return Base::AddRef(); } \
  [[gnu::noinline]] ::std::int32_t Release() noexcept override { return Base::Release(); }
