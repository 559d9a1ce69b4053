// Clean-up by scope: TScopeExit runs an action when the scope that holds it ends, whether the scope
// is left normally or by an exception, unless the guard was dismissed first.
//
//   List.BeginUpdate();
//   vcl::TScopeExit endUpdate([&] { List.EndUpdate(); });   // always
//   ...
//
//   T* p = new T;
//   vcl::TScopeExit freeOnFailure([&] { delete p; });       // only when what follows raises
//   p->Load(stream);
//   freeOnFailure.Dismiss();
//   return p;
//
// When the scope is left normally, an exception raised by the action goes on to the caller like any
// other. When the scope is left by an exception, that first exception goes on and an exception raised
// by the action is dropped: the clean-up never replaces the failure that made it run.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace vcl {

/// Runs `Action` once when the guard goes out of scope, unless Dismiss was called.
template <class F>
class [[nodiscard]] TScopeExit {
  static_assert(std::is_invocable_v<F&>, "a scope guard's action takes no arguments");

 public:
  /// Arms the guard with `Action` (a lambda, usually capturing by reference).
  explicit TScopeExit(F Action) noexcept(std::is_nothrow_move_constructible_v<F>)
      : FAction(std::move(Action)), FUncaught(std::uncaught_exceptions()) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  TScopeExit(TScopeExit&&) = delete;
  TScopeExit& operator=(TScopeExit&&) = delete;

  /// Runs the action unless dismissed. Raises what the action raises, except while an exception
  /// leaves the scope: then the action's own failure is dropped.
  ~TScopeExit() noexcept(false) {
    if (!FArmed) return;
    if (std::uncaught_exceptions() > FUncaught) {
      try {
        FAction();
      } catch (...) {
        // The failure that is unwinding the scope goes on; the clean-up's own is dropped.
      }
    } else {
      FAction();
    }
  }

  /// Disarms the guard: the action will not run. Used where the clean-up is only for failures.
  void Dismiss() noexcept { FArmed = false; }

 private:
  F FAction;
  int FUncaught;  // exceptions in flight when the guard was armed
  bool FArmed = true;
};

}  // namespace vcl
