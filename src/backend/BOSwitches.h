// Process-wide switches of the business-object layer that the backend units read.
//
// The object layer owns them and decides when to turn them on; this module never sets them.
#pragma once

#include <atomic>

namespace backend {

/// Whether foreign-language clients are served in their own language (CFxNonNativeClient's
/// ClientLanguage). Off at load.
extern std::atomic<bool> NonNativeClientsEnabled;

}  // namespace backend
