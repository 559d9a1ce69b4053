/*
 * Defines the process-wide switch once, so all units share one flag.
 */
#include "backend/BOSwitches.h"

namespace backend {

// Constant-initialized, so other units' static constructors can already read it.
std::atomic<bool> NonNativeClientsEnabled{false};

}  // namespace backend
