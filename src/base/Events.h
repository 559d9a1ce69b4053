// Method pointers for events: an object together with one of its member functions.
//
// Events of the class library are "procedure of object": they are compared (is this handler mine?),
// tested for nil and called. TMethod<R(Args...)> keeps the object and the member function and gives
// exactly that; anonymous methods (closures) stay std::function.
//
//   class TQvWatcher {
//    public:
//     void Changed(vcl::TObject* Sender);
//   };
//   vcl::TNotifyEvent OnChange(&watcher, &TQvWatcher::Changed);
//   if (OnChange) OnChange(sender);
//   if (OnChange == vcl::TNotifyEvent(&watcher, &TQvWatcher::Changed)) ...
//
// A TMethod does not own its object; whoever assigns the handler keeps the object alive while it is
// assigned.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/Exceptions.h"

namespace vcl {

class TObject;

template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
 public:
  /// The nil method.
  constexpr TMethod() noexcept = default;
  constexpr TMethod(std::nullptr_t) noexcept {}

  /// The member function `code` of `data`. A null object or a null member function gives nil.
  /// The object may be of a class derived from the one that declares the member function.
  template <class Obj, class T, class = std::enable_if_t<std::is_convertible_v<Obj*, T*>>>
  TMethod(Obj* AData, R (T::*ACode)(Args...)) noexcept {
    Bind<T, R (T::*)(Args...)>(static_cast<T*>(AData), ACode);
  }
  template <class Obj, class T, class = std::enable_if_t<std::is_convertible_v<const Obj*, const T*>>>
  TMethod(const Obj* AData, R (T::*ACode)(Args...) const) noexcept {
    Bind<const T, R (T::*)(Args...) const>(static_cast<const T*>(AData), ACode);
  }

  /// Calls the member function on its object. Raises EInvalidPointer "Invalid pointer operation" when
  /// the method is nil; exceptions of the handler pass to the caller.
  R operator()(Args... AArgs) const {
    if (!FInvoke) throw EInvalidPointer(u"Invalid pointer operation");
    return FInvoke(FData, FCode, std::forward<Args>(AArgs)...);
  }

  /// True when a handler is assigned.
  explicit operator bool() const noexcept { return FInvoke != nullptr; }

  /// The object of the handler (null for nil).
  void* Data() const noexcept { return FData; }

  /// Two methods are equal when they call the same member function (declared in the same class) on
  /// the same object; all nil methods are equal.
  friend bool operator==(const TMethod& AA, const TMethod& AB) noexcept {
    return AA.FData == AB.FData && AA.FInvoke == AB.FInvoke &&
           std::memcmp(AA.FCode, AB.FCode, sizeof AA.FCode) == 0;
  }
  friend bool operator==(const TMethod& AA, std::nullptr_t) noexcept { return !AA; }
  /// Orders two methods by their code alone (the member function, then how it is called): negative,
  /// 0 or positive; 0 exactly when both call the same member function. The object is not looked at.
  friend int CompareCode(const TMethod& AA, const TMethod& AB) noexcept {
    if (const int c = std::memcmp(AA.FCode, AB.FCode, sizeof AA.FCode)) return c < 0 ? -1 : 1;
    const auto ia = reinterpret_cast<uintptr_t>(AA.FInvoke), ib = reinterpret_cast<uintptr_t>(AB.FInvoke);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
  }

 private:
  // Room for any member-function pointer of a class with single or multiple inheritance.
  struct Probe { virtual ~Probe() = default; void F(); };
  static constexpr size_t kCodeSize = sizeof(void (Probe::*)()) * 2;
  using Invoker = R (*)(void* AData, const unsigned char* ACode, Args&&... AArgs);

  template <class T, class Pm>
  void Bind(T* AData, Pm ACode) noexcept {
    static_assert(sizeof(Pm) <= kCodeSize, "member function pointer too large");
    static_assert(std::is_trivially_copyable_v<Pm>);
    if (!AData || !ACode) return;
    FData = const_cast<std::remove_const_t<T>*>(AData);
    std::memcpy(FCode, &ACode, sizeof(Pm));
    FInvoke = [](void* AD, const unsigned char* AC, Args&&... AArgs) -> R {
      Pm pm;
      std::memcpy(&pm, AC, sizeof(Pm));
      return (static_cast<T*>(AD)->*pm)(std::forward<Args>(AArgs)...);
    };
  }

  void* FData = nullptr;
  Invoker FInvoke = nullptr;
  unsigned char FCode[kCodeSize] = {};
};

/// The event of most notifications: a method taking the object that sends it.
using TNotifyEvent = TMethod<void(TObject* Sender)>;

}  // namespace vcl
