// The clearing of reference-counted values (ARC Variants, runtime/VariantARC.h) that a script leaves in
// its items: when a run ends (TfsScript::Execute), when a script routine's call ends (its locals and
// value parameters) and after a native method's call (its parameters). Dropping them there frees
// objects the script made as soon as nothing holds them any more, instead of when the script goes.
// Each clearing is written at debug level to the log "ARCScripting"; the texts are made only when
// that log writes the level.
#pragma once

#include <functional>

#include "base/Types.h"

namespace script {

class TfsScript;

/// Drops the reference-counted values of AScript's variables and non-var parameters (set to
/// Unassigned), each written as "  var <name>: <type>, rc <count>" or "  par ...", and gives its
/// array variables that have an initial value that value again ("  var(array) <name>: <type>").
/// A failure at one item is swallowed and the others are still cleared.
void ClearLocalARCVariables(TfsScript* AScript) noexcept;

/// Whether the log "ARCScripting" writes (LogARC writes only then).
bool ARCLogActive() noexcept;
/// Writes the text AMakeText gives to the log "ARCScripting" at debug level; AMakeText is called
/// only when the log writes that level. Failures of the log are swallowed.
void LogARC(const std::function<vcl::String()>& AMakeText) noexcept;

}  // namespace script
