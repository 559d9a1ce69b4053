// The messages of the module's exports, in one table.
#pragma once

namespace hbd {

/// An export was called while the module holds no driver (before its load finished or after its
/// unload began).
inline constexpr const char16_t* SDriverNotAvailable = u"Ovladač není k dispozici.";

}  // namespace hbd
