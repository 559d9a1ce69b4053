// The per-thread scripting call-stack context.
#include "runtime/QvScriptingContext.h"

#include "base/ThreadLocal.h"

#include <atomic>
#include <memory>

#include "base/Format.h"
#include "base/Interface.h"
#include "runtime/QRLThreadCleanup.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace qrl {

namespace {
constexpr vcl::Integer kInitialSlots = 100;
constexpr vcl::Integer kGrowth = 9;
}  // namespace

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
  if (FFrameStackTop > FScriptingStackCount)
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
      const TCallstackInfo& info = entry.InfoRef ? *entry.InfoRef : entry.CallstackInfo;
      line = u"\r\n" + FrameText(entry.FrameIndex) + u" " + (info ? info() : vcl::String());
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
