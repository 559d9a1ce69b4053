// The per-thread clean-up registry: a process-wide list of procedures that free what a unit keeps
// per thread (thread-local caches and objects). Every thread the platform starts runs the whole
// list as its last action, so a thread leaves nothing behind; a unit's finalisation takes its
// procedure off the list and runs it once for the finalising thread.
//
//   void FreeMyCache() { tCache.reset(); }        // harmless when the thread has nothing
//   qrl::RegisterFinalizeProc(FreeMyCache);       // unit initialisation
//   qrl::UnregisterFinalizeProc(FreeMyCache);     // unit finalisation (runs it once)
#pragma once

namespace qrl {

/// A plain procedure (no object, no closure) that frees the calling thread's share of some
/// per-thread state; it must be harmless when the thread has nothing to free.
using TFinalizeProc = void (*)();

/// Puts `proc` first in the list (newest first). The same procedure may stand twice; each entry runs.
void RegisterFinalizeProc(TFinalizeProc AProc);
/// Removes the first entry equal to `proc`, then calls `proc` once on the calling thread; an
/// exception of `proc` propagates (the entry is already gone). Nothing happens when `proc` is not
/// registered.
void UnregisterFinalizeProc(TFinalizeProc AProc);
/// Calls every registered procedure on the calling thread, newest first, over the list as it stood
/// when the run began; an exception of one procedure is swallowed and the next still runs. The
/// list is left unchanged. Safe to call from any thread at any time.
void RunFinalizeProcs();

/// Load-time work of this unit: hooks `RunFinalizeProcs` to the end of every platform thread.
void InitializeThreadCleanupUnit();
/// Unload-time work: runs every procedure for the finalising thread, then empties the list.
void FinalizeThreadCleanupUnit();

}  // namespace qrl
