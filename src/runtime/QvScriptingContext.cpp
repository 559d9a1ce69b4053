// The per-thread scripting call-stack context.
#include "runtime/QvScriptingContext.h"

#include "base/ThreadLocal.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/Format.h"
#include "base/Interface.h"
#include "os/system/SysThread.h"
#include "runtime/QRLThreadCleanup.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace qrl {

namespace {
constexpr vcl::Integer kInitialSlots = 100;
constexpr vcl::Integer kGrowth = 9;

// A routine nested deeper than the thread's stack holds ends the process, whatever the frame limit
// allows (a thread with a small stack, or the larger frames of an instrumented build): a frame is
// refused as over the limit when less than this room is left below the caller. The room covers the
// native frames between two script calls and the raising of the refusal. Work nested without frames
// (StackLow) goes on through the lower half of the room, so a recursion meets the frame refusal first.
constexpr uintptr_t kStackRoom = 128 * 1024;

// Where frames are refused; 0 until found, 1 where the system does not tell the stack's extent.
constinit thread_local uintptr_t tFrameFloor = 0;

uintptr_t FrameFloor() {
  if (tFrameFloor == 0) detail::FindStackFloor();
  return tFrameFloor;
}
}  // namespace

namespace detail {
constinit thread_local uintptr_t tStackFloor = 0;

// Found once per thread (plain values: they pin nothing).
uintptr_t FindStackFloor() {
  uintptr_t room = 0;
  uintptr_t bottom = 0;
  const void* low = nullptr;
  const void* high = nullptr;
  if (os::sys::CurrentThreadStack(low, high) == 0 && low) {
    bottom = reinterpret_cast<uintptr_t>(low);
    room = std::min(kStackRoom, (reinterpret_cast<uintptr_t>(high) - bottom) / 4);
  }
  tFrameFloor = room ? bottom + room : 1;
  tStackFloor = room ? bottom + room / 2 : 1;
  return tStackFloor;
}
}  // namespace detail

void RaiseNestedTooDeep() { throw EScriptingStackOverflow(u"Scripting callstack overflow(nesting too deep)"); }

TScriptingContext::TScriptingContext(vcl::Integer AScriptingStackCount)
    : FScriptingStackCount(AScriptingStackCount), FCallstack(kInitialSlots), FFrameStack(kInitialSlots) {}

void TScriptingContext::PushFrame(const vcl::String& ASource, const vcl::String& APos, const vcl::String& AFunc) {
  PushFrameKeyed(0, ASource, APos, AFunc);
}

vcl::UInt64 TScriptingContext::NewFrameKey() {
  static std::atomic<vcl::UInt64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void TScriptingContext::PushFrameKeyed(vcl::UInt64 AKey, const vcl::String& ASource, const vcl::String& APos,
                                       const vcl::String& AFunc) {
  ++FFrameStackTop;
  // The top is checked after it is raised and is not lowered again on failure: limit + 1 frames fit.
  if (FFrameStackTop > FScriptingStackCount ||
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < FrameFloor())
    throw EScriptingStackOverflow(
        vcl::Format(u"Scripting callstack overflow(max %:0d)", {FScriptingStackCount}));
  if (FrameStackLength() - 1 < FFrameStackTop) FFrameStack.resize(FFrameStack.size() + kGrowth);
  // Written field by field, and only where the text differs: a routine called again and again
  // finds its own texts in the slot, and a slot's texts keep their room.
  TFrame& f = FFrameStack[static_cast<size_t>(FFrameStackTop)];
  if (AKey != 0 && f.Key == AKey) return;
  auto put = [](vcl::String& ASlot, const vcl::String& AText) {
    if (ASlot != AText) ASlot = AText;
  };
  put(f.Source, ASource);
  put(f.Pos, APos);
  put(f.Func, AFunc);
  f.Key = AKey;
}

void TScriptingContext::PopFrame() {
  if (FFrameStackTop >= 0) --FFrameStackTop;
}

TScriptingContext::TCallstack& TScriptingContext::PushCallstackSlot() {
  ++FCallstackTop;
  if (CallstackLength() - 1 < FCallstackTop) FCallstack.resize(FCallstack.size() + kGrowth);
  TCallstack& entry = FCallstack[static_cast<size_t>(FCallstackTop)];
  entry.FrameIndex = FFrameStackTop;
  return entry;
}

void TScriptingContext::PushCallstack(TCallstackInfo AInfo) {
  TCallstack& entry = PushCallstackSlot();
  entry.CallstackInfo = std::move(AInfo);
  entry.InfoRef = nullptr;
}

void TScriptingContext::PushCallstackRef(const TCallstackInfo& AInfo) { PushCallstackSlot().InfoRef = &AInfo; }

void TScriptingContext::PopCallstack() {
  if (FCallstackTop >= 0) {
    TCallstack& entry = FCallstack[static_cast<size_t>(FCallstackTop)];
    if (entry.CallstackInfo) entry.CallstackInfo = nullptr;
    entry.InfoRef = nullptr;
    entry.FrameIndex = -1;
    --FCallstackTop;
  }
}

vcl::String TScriptingContext::FrameText(vcl::Integer AIndex) {
  // A frame index left behind by a failed push may name a slot that was never made.
  if (AIndex < 0 || AIndex >= FrameStackLength()) return vcl::String();
  const TFrame& f = FFrameStack[static_cast<size_t>(AIndex)];
  return vcl::Format(u"%s (%s): ", {f.Func, f.Source});
}

vcl::String TScriptingContext::Callstack() {
  vcl::String result;
  for (vcl::Integer i = 0; i <= FCallstackTop; ++i) {
    vcl::String line;
    try {
      const TCallstack& entry = FCallstack[static_cast<size_t>(i)];
      // The text runs on a copy of the function: a text that runs script may push entries (which
      // can move the slots) or pop this one (which lets its function go) while it is being built.
      const vcl::String frame = FrameText(entry.FrameIndex);
      const TCallstackInfo info = entry.InfoRef ? *entry.InfoRef : entry.CallstackInfo;
      line = u"\r\n" + frame + u" " + (info ? info() : vcl::String());
    } catch (const vcl::Exception& e) {
      line = u"\r\n" + vcl::Format(u"Exception: %s", {e.Message()});
    }
    result.insert(0, line);  // newest first
  }
  return result;
}

// ---- the thread's context ----

namespace {

vcl::TThreadLocal<std::unique_ptr<TScriptingContext>> gScriptingContext;  // per thread

}  // namespace

TScriptingContext* CurrentScriptingContext() {
  std::unique_ptr<TScriptingContext>& tScriptingContext = gScriptingContext.Get();
  if (!tScriptingContext) {
    vcl::IPtr<IQvApplicationContext> ctx = GetGlobalAppContext();
    if (!ctx) vcl::RaiseIntfCastError();
    vcl::IPtr<vcl::IInterface> found;
    if (ctx->QueryExtension(IQvQorvaClientACe::IID, found) != vcl::S_OK) vcl::RaiseIntfCastError();
    const vcl::Integer limit = found.As<IQvQorvaClientACe>()->ScriptingStackCount();
    tScriptingContext = std::make_unique<TScriptingContext>(limit);
  }
  return tScriptingContext.get();
}

void FreeThreadScriptingContext() { gScriptingContext.Reset(); }

void InitializeScriptingContextUnit() { RegisterFinalizeProc(&FreeThreadScriptingContext); }

void FinalizeScriptingContextUnit() {
  // Takes the procedure off the list and runs it once for this thread; when the unit never started,
  // this thread's context is freed all the same.
  UnregisterFinalizeProc(&FreeThreadScriptingContext);
  FreeThreadScriptingContext();
}

}  // namespace qrl
