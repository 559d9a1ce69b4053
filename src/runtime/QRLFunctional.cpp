// The functional toolkit: the Boolean vector tests and the debounced procedure.
#include "runtime/QRLFunctional.h"

#include <chrono>

#include "base/ScopeGuard.h"

namespace qrl::CoreTypes {

namespace {
// Milliseconds of a monotonic clock, 32 bits, wrapping like the system tick count.
vcl::Cardinal TickCount() {
  using namespace std::chrono;
  return static_cast<vcl::Cardinal>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

bool Vec::All(const TVec<bool>& AVec) {
  return All<bool>(AVec, [](bool AB) { return AB; });
}

bool Vec::Any(const TVec<bool>& AVec) {
  return Any<bool>(AVec, [](bool AB) { return AB; });
}

TProcRef<> Func::Debounce(TProcRef<> AProc, vcl::Cardinal AInterval) {
  struct State {
    TProcRef<> proc;
    vcl::Cardinal interval;
    vcl::Cardinal mark;
    bool running = false;
  };
  auto state = std::make_shared<State>(State{std::move(AProc), AInterval, TickCount()});
  return [state] {
    // A call made by the procedure itself (through its own reference) lies within the interval:
    // run, it would run the procedure inside itself, over and over when every run asks again.
    if (state->running) return;
    const vcl::Cardinal now = TickCount();
    if (now >= state->mark && now - state->mark < state->interval) return;
    // Held here: the procedure may drop the last reference to this closure while it runs.
    const std::shared_ptr<State> held = state;
    held->running = true;
    vcl::TScopeExit done([&held] { held->running = false; });
    held->proc();
    held->mark = TickCount();
  };
}

}  // namespace qrl::CoreTypes
