// A test helper of the core library: the error code a core::QvError carries.
#pragma once

#include <functional>

#include "core/QvError.h"

namespace coretest {

/// Runs `f` and returns the code of the QvError it raised; -1 when it raised none. Any other
/// exception passes on (and fails the test).
inline int QvCode(const std::function<void()>& AF) {
  try {
    AF();
  } catch (const core::QvError& e) {
    return e.ErrorCode();
  }
  return -1;
}

}  // namespace coretest
