// COM objects: a reference-counted object made by a class factory, which may be aggregated into an
// outer object that then answers for its identity and its count.
//
// A COM object keeps its own count (the COM count) behind a non-delegating identity: ObjAddRef,
// ObjQueryInterface and ObjRelease. The IInterface methods of every interface it implements delegate
// to the controlling unknown when the object is aggregated, and to the Obj... methods otherwise.
// Its class factory carries the class ID; the process-wide class manager finds factories by class
// and by class ID.
//
//   class TQvThing : public vcl::TComObject, public IQvThing {
//     VCL_CLASS(TQvThing, vcl::TComObject)
//     VCL_COM_INTERFACES(vcl::TComObject, IQvThing)
//    protected:
//     void Initialize() override;   // in place of a constructor: runs with the factory and controller set
//   };
//   vcl::TComObjectFactory factory(TQvThing::StaticClass(), CLSID_QvThing);  // registers itself
//   vcl::IPtr<IQvThing> thing = vcl::New<TQvThing>();                        // found through its factory
//   vcl::IPtr<vcl::IInterface> inner = factory.CreateComObject(outerIdentity);   // aggregated
//
// A descendant lists its interfaces with VCL_COM_INTERFACES (never VCL_INTERFACES, which would bypass
// the controlling unknown).
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

class TComObjectFactory;

/// The base of COM objects.
///
/// Life cycle: the COM count is 1 while the object is being constructed; AfterConstruction (called by
/// vcl::New or by the factory) finds the class factory when none was given, runs Initialize and lowers
/// the count to 0. ObjRelease destroys the object when the count reaches 0 and marks it first, so
/// that references taken and dropped by its destructor never destroy it twice. Freeing an object
/// directly while references are outstanding raises nothing (they must not be used afterwards).
class TComObject : public TObject, public IInterface {
  VCL_CLASS(TComObject, TObject)
 public:
  /// The base whose IInterface sub-object is the object's own identity (see vcl::Identity).
  using TIdentityBase = TComObject;

  TComObject() : FIdentity(this) {}
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;
  ~TComObject() override = default;

  /// Ends construction: when no factory was given, the one registered for the object's class is
  /// taken (EOleError "Object factory for class <name> missing" when there is none); then Initialize
  /// runs and the count taken while constructing is dropped.
  virtual void AfterConstruction();

  /// Delegating: the controller's QueryInterface when aggregated, ObjQueryInterface otherwise.
  HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override;
  /// Delegating: the controller's AddRef when aggregated, ObjAddRef otherwise.
  int32_t AddRef() noexcept override;
  /// Delegating: the controller's Release when aggregated, ObjRelease otherwise.
  int32_t Release() noexcept override;

  /// Atomic increment of the COM count; returns the new count.
  virtual int32_t ObjAddRef() noexcept;
  /// The non-delegating lookup: IInterface gives the COM identity (the object's own IInterface, or
  /// its inner unknown when aggregated), counted on the COM count; the interfaces listed with
  /// VCL_COM_INTERFACES are counted through their own (delegating) AddRef. S_OK and the interface, or
  /// E_NOINTERFACE and null.
  virtual HRESULT ObjQueryInterface(const TGUID& AIid, void** AObj) noexcept;
  /// Atomic decrement of the COM count; at 0 the object is marked as being destroyed and deleted.
  /// Returns the new count.
  virtual int32_t ObjRelease() noexcept;

  /// The COM count, without the being-destroyed mark.
  int32_t RefCount() const noexcept { return FRefCount.load() & ~kDestroying; }
  /// The controlling unknown when aggregated (counted reference), null otherwise.
  IPtr<IInterface> Controller() const { return IPtr<IInterface>(FController); }
  /// The object's class factory (not owned); set once construction has ended.
  TComObjectFactory* Factory() const noexcept { return FFactory; }

 protected:
  /// Runs once at the end of construction, with the factory and the controller set and the count
  /// still 1; empty here. An exception it raises destroys the object and passes on.
  virtual void Initialize();

  static constexpr int32_t kDestroying = 0x40000000;
  /// The COM count.
  std::atomic<int32_t> FRefCount{1};

 private:
  friend class TComObjectFactory;

  // The non-delegating identity of an aggregated object: what the outer object keeps.
  class TIdentity final : public IInterface {
   public:
    explicit TIdentity(TComObject* AOwner) : FOwner(AOwner) {}
    HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override {
      return FOwner->ObjQueryInterface(AIid, AObj);
    }
    int32_t AddRef() noexcept override { return FOwner->ObjAddRef(); }
    int32_t Release() noexcept override { return FOwner->ObjRelease(); }

   private:
    TComObject* FOwner;
  };

  TIdentity FIdentity;
  IInterface* FController = nullptr;  // not counted: the outer object owns the inner one
  TComObjectFactory* FFactory = nullptr;
};

/// A class factory: makes objects of one COM class and carries its class ID. It enters itself in the
/// class manager when constructed and leaves it when destroyed; it must outlive the objects it made.
class TComObjectFactory : public TObject {
  VCL_CLASS(TComObjectFactory, TObject)
 public:
  /// A factory of AComClass (a default-constructible descendant of TComObject) under AClassID.
  /// Raises EArgumentException when AComClass is no such class, EOleError "Class ID <id> is already
  /// registered" when another factory has the class ID, and EOleError when another factory serves
  /// the class.
  TComObjectFactory(TClass AComClass, const TGUID& AClassID);
  TComObjectFactory(const TComObjectFactory&) = delete;
  TComObjectFactory& operator=(const TComObjectFactory&) = delete;
  ~TComObjectFactory() override;

  TClass ComClass() const noexcept { return FComClass; }
  const TGUID& ClassID() const noexcept { return FClassID; }

  /// Makes a new object, aggregated into AController when it is not null, and returns its COM
  /// identity (the non-delegating unknown the outer object keeps) with the only reference. An
  /// exception from the object's Initialize destroys it and passes on.
  IPtr<IInterface> CreateComObject(IInterface* AController = nullptr);

 private:
  TClass FComClass;
  TGUID FClassID;
};

/// The process-wide registry of class factories (not owned). Thread-safe.
class TComClassManager {
 public:
  /// Raises EOleError when another factory has the factory's class ID or serves its class.
  void AddObjectFactory(TComObjectFactory* AFactory);
  /// A factory that is not registered is ignored.
  void RemoveObjectFactory(TComObjectFactory* AFactory) noexcept;
  /// The factory of that class (exactly that class, not a parent's), or null.
  TComObjectFactory* GetFactoryFromClass(TClass AClass) const;
  /// The factory with that class ID, or null.
  TComObjectFactory* GetFactoryFromClassID(const TGUID& AClassID) const;
};

/// The one class manager of the process.
TComClassManager& ComClassManager();

}  // namespace vcl

/// Lists the interfaces a COM class implements beyond those of Base; ObjQueryInterface finds them.
/// Also declares the class's (delegating) QueryInterface, AddRef and Release as Base's: the final
/// overriders of the IInterface sub-objects the listed interfaces bring.
#define VCL_COM_INTERFACES(Base, ...)                                                        \
 public:                                                                                     \
  ::vcl::HRESULT ObjQueryInterface(const ::vcl::TGUID& iid, void** obj) noexcept override {  \
    if (::vcl::detail::QueryList<std::remove_pointer_t<decltype(this)>, __VA_ARGS__>(        \
            this, iid, obj)) {                                                               \
      this->AddRef();                                                                        \
      return ::vcl::S_OK;                                                                    \
    }                                                                                        \
    return Base::ObjQueryInterface(iid, obj);                                                \
  }                                                                                          \
  [[gnu::noinline]] ::vcl::HRESULT QueryInterface(const ::vcl::TGUID& iid, void** obj)     \
      noexcept override {                                                                    \
    return Base::QueryInterface(iid, obj);                                                   \
  }                                                                                          \
  VCL_IINTERFACE_FORWARD(Base)
