// The scripting call-stack context: per thread, the stack of script frames (which function of which
// source is running) with a depth limit, and a stack of call-stack entries whose texts are made only
// when a readable call stack is asked for (diagnostics of script errors, wrapped script objects).
//
// The script interpreter pushes a frame on entering a script procedure and pops it in a finally
// block; it pushes a call-stack entry around calls it can describe:
//
//   TScriptingContext* sc = qrl::CurrentScriptingContext();
//   sc->PushFrame(u"Unit1", u"12:5", u"Compute");
//   sc->PushCallstack([] { return vcl::String(u"TQvThing.Run"); });
//   ... sc->Callstack() ...
//   sc->PopCallstack();
//   sc->PopFrame();
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"

namespace qrl {

/// The frame stack of a thread went deeper than its limit.
class EScriptingStackOverflow : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EScriptingStackOverflow"; }
};

/// One thread's script frames and call-stack entries. Used only by its own thread; no locks.
class TScriptingContext : public vcl::TObject {
  VCL_CLASS(TScriptingContext, vcl::TObject)
 public:
  /// A script frame: the source (unit or script name), the position in it and the function.
  struct TFrame {
    vcl::String Source;
    vcl::String Pos;
    vcl::String Func;
    /// PushFrameKeyed's key of the three texts; 0 for texts pushed by PushFrame.
    vcl::UInt64 Key = 0;
  };

  /// Makes the text of a call-stack entry when a call stack is built.
  using TCallstackInfo = std::function<vcl::String()>;

  /// A call-stack entry: its text function (its own, or one its pusher keeps: InfoRef) and the
  /// frame-stack top when it was pushed (-1: none).
  struct TCallstack {
    TCallstackInfo CallstackInfo;
    vcl::Integer FrameIndex = -1;
    const TCallstackInfo* InfoRef = nullptr;
  };

  /// Both stacks empty, each with 100 slots; AScriptingStackCount is the frame-depth limit.
  explicit TScriptingContext(vcl::Integer AScriptingStackCount);

  /// Raises the frame-stack top by one and stores the frame there. When the new top exceeds the limit,
  /// or the calling thread's stack has less than 128 KiB (a quarter of a smaller stack) left, raises
  /// EScriptingStackOverflow "Scripting callstack overflow(max <limit>)" and stores nothing; the top
  /// stays raised (at most limit + 1 frames fit). The slots grow by 9 when full.
  void PushFrame(const vcl::String& ASource, const vcl::String& APos, const vcl::String& AFunc);
  /// PushFrame for a caller that pushes the same texts again and again: AKey (not 0) names these
  /// three texts and no others, for the life of the process (NewFrameKey), so a slot that holds them
  /// already is not compared again.
  void PushFrameKeyed(vcl::UInt64 AKey, const vcl::String& ASource, const vcl::String& APos, const vcl::String& AFunc);
  /// A key for PushFrameKeyed never given before in this process.
  static vcl::UInt64 NewFrameKey();
  /// Lowers the frame-stack top by one; nothing on an empty stack. The frame's texts stay in their
  /// slot until overwritten.
  void PopFrame();
  /// Pushes a call-stack entry for AInfo, tied to the current frame-stack top. No depth limit.
  void PushCallstack(TCallstackInfo AInfo);
  /// PushCallstack without a copy of AInfo: the caller keeps AInfo alive and unchanged until the
  /// entry is popped (a caller that pushes the same entry very often keeps its function).
  void PushCallstackRef(const TCallstackInfo& AInfo);
  /// Drops the top entry (releasing its function); nothing on an empty stack.
  void PopCallstack();

  /// The entries, newest first, each as "\r\n" + FrameText(its frame) + " " + its text; empty text
  /// when there are none. An entry whose text (or frame text) raises an exception of the
  /// vcl::Exception family gives "\r\nException: <message>" instead; other exceptions propagate. An
  /// entry without a text function contributes an empty text.
  vcl::String Callstack();
  /// "<Func> (<Source>): " of the frame in slot AIndex; empty for a negative index or a slot that
  /// was never made.
  vcl::String FrameText(vcl::Integer AIndex);

  /// The frame-depth limit, fixed at creation.
  vcl::Integer ScriptingStackCount() const { return FScriptingStackCount; }
  /// The index of the top frame; -1 when empty.
  vcl::Integer FrameStackTop() const { return FFrameStackTop; }
  /// The index of the top call-stack entry; -1 when empty.
  vcl::Integer CallstackTop() const { return FCallstackTop; }
  /// The number of frame slots (100, then grown by 9 at a time; never shrinks).
  vcl::Integer FrameStackLength() const { return static_cast<vcl::Integer>(FFrameStack.size()); }
  /// The number of call-stack slots (100, then grown by 9 at a time; never shrinks).
  vcl::Integer CallstackLength() const { return static_cast<vcl::Integer>(FCallstack.size()); }

  /// The type name of the object the script interpreter created last (written by the interpreter).
  vcl::String FLastNewType;

 private:
  /// Raises the call-stack top (growing the slots when full) and gives its slot, tied to the
  /// current frame-stack top.
  TCallstack& PushCallstackSlot();
  vcl::Integer FScriptingStackCount;
  vcl::Integer FCallstackTop = -1;
  std::vector<TCallstack> FCallstack;
  std::vector<TFrame> FFrameStack;
  vcl::Integer FFrameStackTop = -1;
};

/// The calling thread's context, created on its first use with the depth limit that the
/// client-configuration add-in of the process-wide application context gives. Raises
/// EIntfCastError "Interface not supported" when there is no process-wide context or it has no such
/// add-in (no context is created then); errors of the add-in's initialisation pass through.
TScriptingContext* CurrentScriptingContext();

namespace detail {
/// The lowest address the calling thread's frames may reach before script work is refused; 0 until
/// found, 1 where the system does not tell the stack's extent.
extern constinit thread_local uintptr_t tStackFloor;
uintptr_t FindStackFloor();
}  // namespace detail

/// Whether the calling thread's stack has less than half the room left below the caller that
/// PushFrame keeps. Script work that nests without pushing a frame (an expression's operators, a
/// call's arguments, blocks inside blocks) asks it at each level and stops with RaiseNestedTooDeep:
/// a thread-local read and a compare.
[[gnu::always_inline]] inline bool StackLow() {
  uintptr_t floor = detail::tStackFloor;
  if (floor == 0) [[unlikely]]
    floor = detail::FindStackFloor();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

/// Raises EScriptingStackOverflow "Scripting callstack overflow(nesting too deep)": script work
/// nested deeper than the thread's stack holds.
[[noreturn]] void RaiseNestedTooDeep();

/// RaiseNestedTooDeep when StackLow.
[[gnu::always_inline]] inline void CheckNesting() {
  if (StackLow()) [[unlikely]]
    RaiseNestedTooDeep();
}

/// Frees the calling thread's context (the next CurrentScriptingContext makes a new one). Harmless
/// on a thread without one.
void FreeThreadScriptingContext();

/// Load-time work of this unit: registers FreeThreadScriptingContext with the per-thread clean-up
/// registry, so every platform thread frees its context when it ends. Call it once.
void InitializeScriptingContextUnit();
/// Unload-time work: takes that procedure off the registry and frees the finalising thread's context.
void FinalizeScriptingContextUnit();

}  // namespace qrl
