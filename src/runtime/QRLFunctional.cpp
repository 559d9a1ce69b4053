// The functional toolkit: the Boolean vector tests and the debounced procedure.
#include "runtime/QRLFunctional.h"

#include <chrono>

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
  };
  auto state = std::make_shared<State>(State{std::move(AProc), AInterval, TickCount()});
  return [state] {
    const vcl::Cardinal now = TickCount();
    if (now >= state->mark && now - state->mark < state->interval) return;
    state->proc();
    state->mark = TickCount();
  };
}

}  // namespace qrl::CoreTypes
