// Bases of typed event subscriptions: an event handler (an event kind and an active flag; subclasses
// add the callback) and a list of handlers in the order they were added. The owner fires, in that
// order, each active handler whose EventType is the event being fired.
#pragma once

#include "base/Interface.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QvDisposable.h"

namespace qrl {

template <class T>
struct IQvEventHandler : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{A848500D-AC01-41D8-8FD0-FCA654334288}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvEventHandler<T>>(FamilyIID);
  /// The event kind given at creation.
  virtual T EventType() = 0;
  virtual Boolean GetActive() = 0;
  virtual void SetActive(Boolean AValue) = 0;

 protected:
  ~IQvEventHandler() = default;
};

template <class T>
struct IQvEventHandlers : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{49B3B8A6-1467-4BEC-A258-D838D3AC9E49}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvEventHandlers<T>>(FamilyIID);
  /// Appends AEvent unless the list already holds it (same interface); nothing after Dispose.
  virtual void Add(const vcl::IPtr<IQvEventHandler<T>>& AEvent) = 0;
  /// Removes AEvent; nothing when absent or after Dispose.
  virtual void Remove(const vcl::IPtr<IQvEventHandler<T>>& AEvent) = 0;

 protected:
  ~IQvEventHandlers() = default;
};

/// A handler of events of kind AType. Dispose deactivates it; destruction disposes.
template <class T>
class TQvEventHandler : public vcl::TInterfacedObject, public IQvEventHandler<T>, public IQvDisposable {
  VCL_CLASS(TQvEventHandler, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvEventHandler<T>, IQvDisposable)

 public:
  TQvEventHandler(T AType, Boolean AActive) : FType(AType), FActive(AActive) {}
  ~TQvEventHandler() override { TQvEventHandler::Dispose(); }

  T EventType() override { return FType; }
  Boolean GetActive() override { return FActive; }
  void SetActive(Boolean AValue) override { FActive = AValue; }
  /// Sets Active to False.
  void Dispose() override { SetActive(false); }

 protected:
  T FType;
  Boolean FActive;
};

/// The handlers of one owner, in the order they were added. Dispose releases the list; destruction
/// disposes.
template <class T>
class TQvEventHandlers : public vcl::TInterfacedObject, public IQvEventHandlers<T>, public IQvDisposable {
  VCL_CLASS(TQvEventHandlers, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvEventHandlers<T>, IQvDisposable)

 public:
  using THandler = vcl::IPtr<IQvEventHandler<T>>;

  TQvEventHandlers() : FEventHandlers(CFxCollectionsFactory<THandler>::NewList()) {}
  ~TQvEventHandlers() override { TQvEventHandlers::Dispose(); }

  void Add(const THandler& AEvent) override {
    if (FEventHandlers && !FEventHandlers->Contains(AEvent)) FEventHandlers->Add(AEvent);
  }
  void Remove(const THandler& AEvent) override {
    if (FEventHandlers) FEventHandlers->Remove(AEvent);
  }
  void Dispose() override { FEventHandlers = nullptr; }

 protected:
  /// The handlers; null once disposed.
  vcl::IPtr<IQvList<THandler>> FEventHandlers;
};

}  // namespace qrl
