// Clean-up by scope for the backend: a clean-up runs when its scope ends, however the scope ends,
// instead of being written twice (once after the work, once in a catch-all block that raises again).
//
//   TScopeExit close([&] { command->Close(); });
//   Work(*command);                  // Close runs after Work, also when Work raises
//
// While the scope is left by an exception, a failure of the clean-up itself is dropped: the first
// failure is the one reported. On a normal exit the clean-up's failure passes on.
#pragma once

#include <exception>
#include <utility>

namespace backend {

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F AFn) : fFn(std::move(AFn)) {}
  /// Runs the clean-up unless dismissed (see the unit's rule for its failures).
  ~TScopeExit() noexcept(false) {
    if (!fActive) return;
    if (std::uncaught_exceptions() > fUncaught) {
      try {
        fFn();
      } catch (...) {
        // the failure that ends the scope is the one reported
      }
    } else {
      fFn();
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

  /// The clean-up will not run (the work it undoes has been kept).
  void Dismiss() noexcept { fActive = false; }

 private:
  F fFn;
  int fUncaught = std::uncaught_exceptions();
  bool fActive = true;
};

}  // namespace backend
