// A watch on one component: it hears when the component is freed and then answers null, so that
// code which hands control to others (an event handler, a menu's loop, a manager that shows a board
// later) can tell afterwards whether the component it works for is still there, instead of
// touching freed memory.
//
//   vcl::TComponentWatch<TMyButton> self(this);
//   FMenu->Popup(X, Y);  // an entry may close the form, and this button goes with it
//   if (!self) return;   // gone: nothing of it may be touched any more
//
// The watch joins the component's own list of watches (no free-notification link), so making one
// costs a few pointer writes; it may live on the stack or inside another object. The component
// clears it when it starts going, before any free notification is sent. Not thread-safe: like the
// component it watches, it belongs to one thread.
//
// Survives serves the common case of a control that runs a step with the user's handlers in it (a
// key's or a click's event, a choice made) and has more to do afterwards:
//
//   if (!vcl::Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;
#pragma once

#include "base/Component.h"

namespace vcl {

template <class T>
class TComponentWatch final : private detail::TWatchLink {
 public:
  /// A watch on AComponent (null: on nothing).
  explicit TComponentWatch(T* AComponent = nullptr) { Set(AComponent); }

  /// The watched component; null once it started going (or when none is watched).
  T* Get() const noexcept { return Linked() ? FComponent : nullptr; }
  T* operator->() const noexcept { return Get(); }
  /// Whether the watched component is still there.
  explicit operator bool() const noexcept { return Linked() != nullptr; }
  /// Watches AComponent instead (null: nothing).
  void Set(T* AComponent) noexcept {
    FComponent = AComponent;
    Link(AComponent);
  }

 private:
  T* FComponent = nullptr;
};

/// Runs AStep and answers whether AComponent is still there afterwards: a handler run by the step
/// may close the form for good, and AComponent goes with it; then nothing of it may be touched.
template <class TStep>
[[nodiscard]] bool Survives(TComponent* AComponent, TStep&& AStep) {
  const TComponentWatch<TComponent> watch(AComponent);
  AStep();
  return static_cast<bool>(watch);
}

}  // namespace vcl
