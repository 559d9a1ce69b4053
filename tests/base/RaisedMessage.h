// A test helper: the message of the exception an action raises.
#pragma once

#include <string>

#include "base/Utf.h"

namespace vcltest {

/// Runs `f`; returns the UTF-8 message of the exception of class E it raises, or
/// "<nothing raised>". An exception of another class passes on (and fails the test).
template <class E, class F>
std::string MessageOf(F&& AF) {
  try {
    AF();
  } catch (const E& e) {
    return vcl::StringToUtf8(e.Message());
  }
  return "<nothing raised>";
}

}  // namespace vcltest
