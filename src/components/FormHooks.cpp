/*
 * Keeps one process-wide set of hooks, swapped whole by value, without any locking of its own.
 */
#include "components/FormHooks.h"

namespace qcl {

namespace {
TQvFormHooks gFormHooks;
}  // namespace

TQvFormHooks SetFormHooks(const TQvFormHooks& AHooks) noexcept {
  const TQvFormHooks old = gFormHooks;
  gFormHooks = AHooks;
  return old;
}

const TQvFormHooks& FormHooks() noexcept { return gFormHooks; }

}  // namespace qcl
