// The module's debug library: frames, their text, the raise hook's state and the call-stack
// provider.
#include "project/QvDebugStack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <typeinfo>
#include <utility>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysError.h"
#include "base/ThreadLocal.h"
#include "base/Utf.h"
#include "runtime/QRLSystem.h"
#include "runtime/QRLThreadCleanup.h"
#include "os/system/SysDebug.h"
#include "os/system/SysLibrary.h"
#include "os/system/SysThread.h"

namespace __cxxabiv1 {
extern "C" char* __cxa_demangle(const char* AMangled, char* ABuffer, size_t* ALength, int* AStatus);
}

namespace project {

namespace {

constexpr int kMaxFrames = 128;

vcl::String Hex(uintptr_t AValue, int ADigits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  vcl::String text;
  do {
    text.insert(text.begin(), kDigits[AValue & 0xF]);
    AValue >>= 4;
  } while (AValue != 0);
  if (static_cast<int>(text.size()) < ADigits) text.insert(0, static_cast<size_t>(ADigits) - text.size(), u'0');
  return text;
}

vcl::String Demangled(const char* AName) {
  int status = -1;
  char* plain = __cxxabiv1::__cxa_demangle(AName, nullptr, nullptr, &status);
  vcl::String text = vcl::Utf8ToString(status == 0 && plain ? plain : AName);
  std::free(plain);
  return text;
}

// The frames from the one whose address is AFirst (from the top when it is not among them), at
// most kMaxFrames captured.
std::vector<void*> FramesFrom(void* const* AFrames, int ACount, const void* AFirst) {
  int start = 0;
  if (AFirst) {
    for (int i = 0; i < ACount; ++i)
      if (AFrames[i] == AFirst) {
        start = i;
        break;
      }
  }
  return std::vector<void*>(AFrames + start, AFrames + ACount);
}

// ---- the raise hook's state ----

struct TRaiseRecord {
  const void* ExceptObj = nullptr;  // the std::exception (or the raw object) of the raise
  std::vector<void*> Frames;
};

// The raise recorded per thread; kept behind a thread key, so it never pins the module.
vcl::TThreadLocal<TRaiseRecord> gRaiseRecord;
// Set while the calling thread records a raise or runs the notifiers.
thread_local bool tInRaiseHook = false;

struct THookState {
  std::mutex Lock;
  std::atomic<vcl::Integer> Count{0};
  std::vector<TQvExceptNotifyMethod> Notifiers;
  // The notifications under way, by the number each took as it began (Begun counts them), so a
  // removal can wait for those that may still call what it removed.
  uint64_t Begun = 0;
  std::set<uint64_t> Running;
  // Those of Running whose threads stand in a removal themselves: not waited for, or two threads
  // each removing from inside a notification would wait for each other.
  std::set<uint64_t> Removing;
  std::condition_variable Ended;
  ~THookState() { Count.store(0); }
};
THookState gHook;
// The number of the notification the calling thread runs, 0 outside one.
thread_local uint64_t tNotification = 0;

}  // namespace

namespace debug_detail {

bool RaiseEntryLinked() noexcept;

bool RaiseHookOn() noexcept { return gHook.Count.load(std::memory_order_relaxed) > 0 && !tInRaiseHook; }

void NoteRaise(void* AObject, std::type_info* AType, void* AAddress) noexcept {
  if (tInRaiseHook) return;
  tInRaiseHook = true;
  try {
    const std::exception* E = nullptr;
    void* adjusted = AObject;
    if (AType && typeid(std::exception).__do_catch(AType, &adjusted, 1))
      E = static_cast<const std::exception*>(adjusted);

    void* frames[kMaxFrames];
    const int count = os::sys::CaptureFrames(frames, kMaxFrames);
    TRaiseRecord& record = gRaiseRecord.Get();
    record.ExceptObj = E ? static_cast<const void*>(E) : AObject;
    record.Frames = FramesFrom(frames, count, AAddress);

    std::vector<TQvExceptNotifyMethod> notifiers;
    {
      std::lock_guard<std::mutex> guard(gHook.Lock);
      if (gHook.Count.load() > 0 && !gHook.Notifiers.empty()) {
        notifiers = gHook.Notifiers;
        tNotification = ++gHook.Begun;
        gHook.Running.insert(tNotification);
      }
    }
    for (const TQvExceptNotifyMethod& notify : notifiers) {
      try {
        notify(E, AAddress, false);
      } catch (...) {
        // A notifier never replaces the exception being raised.
      }
    }
  } catch (...) {
  }
  if (tNotification != 0) {
    std::lock_guard<std::mutex> guard(gHook.Lock);
    gHook.Running.erase(std::exchange(tNotification, 0));
    gHook.Ended.notify_all();
  }
  tInRaiseHook = false;
}

}  // namespace debug_detail

// ---- frames and their text ----

vcl::String FormatStackFrame(const void* AAddress, TQvStackTextOptions AOptions) {
  const auto address = reinterpret_cast<uintptr_t>(AAddress);
  vcl::String line = u"[";
  line.append(Hex(address, 16)).append(u"]");
  os::sys::AddressInfo info;
  // A frame's address is the return address: the call itself lies just before it.
  const bool found = address != 0 && os::sys::DescribeAddress(reinterpret_cast<const void*>(address - 1), info);
  if (AOptions.ModuleName && found && info.FileName && *info.FileName) {
    const char* name = std::strrchr(info.FileName, '/');
    line.append(u" ").append(vcl::Utf8ToString(name ? name + 1 : info.FileName));
  }
  if (found && info.SymbolName) {
    line.append(u" ").append(Demangled(info.SymbolName));
    if (AOptions.AddressOffset)
      line.append(u" + $").append(Hex(address - reinterpret_cast<uintptr_t>(info.SymbolAddress), 1));
  } else {
    line += u" ?";
    if (AOptions.AddressOffset && found && info.FileBase)
      line.append(u" + $").append(Hex(address - reinterpret_cast<uintptr_t>(info.FileBase), 1));
  }
  return line;
}

vcl::String FormatStackFrames(const std::vector<void*>& AFrames, TQvStackTextOptions AOptions) {
  vcl::String text;
  for (const void* frame : AFrames) text += FormatStackFrame(frame, AOptions) + u"\r\n";
  return text;
}

__attribute__((noinline)) TQvJclStackInfoList::TQvJclStackInfoList(bool, vcl::Integer AIgnoreLevels,
                                                                   const void* AFirstCaller, bool, const void*,
                                                                   const void* ATopOfStack,
                                                                   vcl::NativeUInt AThreadHandle)
    : FThreadHandle(AThreadHandle), FTopOfStack(ATopOfStack) {
  if (AThreadHandle != static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle()))
    throw vcl::EThread(u"The call stack of another thread cannot be read");
  void* frames[kMaxFrames];
  int count = os::sys::CaptureFrames(frames, kMaxFrames);
  int skip = 1;  // this constructor
  if (AIgnoreLevels > 0) skip += AIgnoreLevels;
  skip = std::min(skip, count);
  FFrames = FramesFrom(frames + skip, count - skip, AFirstCaller);
}

__attribute__((noinline)) std::unique_ptr<TQvJclStackInfoList> TQvJclStackInfoList::NewStack(
    vcl::NativeUInt AThreadHandle) {
  // Only the calling thread's registers are at hand.
  if (AThreadHandle != static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle())) return nullptr;
  const void* top = GetThreadStackTop(AThreadHandle);
  return std::make_unique<TQvJclStackInfoList>(false, -1, __builtin_return_address(0), false,
                                               __builtin_frame_address(0), top, AThreadHandle);
}

const void* GetThreadStackTop(vcl::NativeUInt AThreadHandle) {
  if (AThreadHandle != static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle())) vcl::RaiseLastOSError(ESRCH);
  const void* top = nullptr;
  if (const int err = os::sys::CurrentThreadStackTop(top)) vcl::RaiseLastOSError(err);
  return top;
}

vcl::String GetThreadCallStackText(vcl::NativeUInt AThreadHandle) {
  try {
    std::unique_ptr<TQvJclStackInfoList> list = TQvJclStackInfoList::NewStack(AThreadHandle);
    if (!list) return u"no callstack returned\r\n";
    return list->Text({/*ModuleName=*/true, /*AddressOffset=*/true});
  } catch (const vcl::Exception& E) {
    return vcl::Format(u"Exception when try to get callstack %0:s: %1:s", {E.ClassName(), E.Message()}) + u"\r\n";
  }
}

// ---- the raise hook ----

bool DebugHookExceptions() {
  if (!debug_detail::RaiseEntryLinked()) return false;
  std::lock_guard<std::mutex> guard(gHook.Lock);
  if (gHook.Count.load() > 0) {
    gHook.Count.fetch_add(1);
    return false;
  }
  gHook.Count.store(1);
  return true;
}

bool DebugUnhookExceptions() {
  std::lock_guard<std::mutex> guard(gHook.Lock);
  if (gHook.Count.load() <= 0) return false;
  gHook.Count.fetch_sub(1);
  return true;
}

vcl::Integer DebugHookCount() { return gHook.Count.load(); }

bool DebugAddNotifier(const TQvExceptNotifyMethod& ANotifier) {
  if (!ANotifier) return false;
  std::lock_guard<std::mutex> guard(gHook.Lock);
  if (std::find(gHook.Notifiers.begin(), gHook.Notifiers.end(), ANotifier) != gHook.Notifiers.end()) return false;
  gHook.Notifiers.push_back(ANotifier);
  return true;
}

bool DebugRemoveNotifier(const TQvExceptNotifyMethod& ANotifier) {
  std::unique_lock<std::mutex> guard(gHook.Lock);
  auto it = std::find(gHook.Notifiers.begin(), gHook.Notifiers.end(), ANotifier);
  if (it == gHook.Notifiers.end()) return false;
  gHook.Notifiers.erase(it);
  // Notifications of other threads that began before may still call it: the caller frees its
  // object next, so wait for them to end (the calling thread's own one, when it is inside one,
  // goes on after the removal; later ones do not see the notifier). The wait is bounded: at the
  // module's unload the loader's lock is held, and a notification that asks the loader for a
  // symbol's name waits for that lock, so it could never end.
  const uint64_t before = gHook.Begun;
  if (tNotification != 0) {
    gHook.Removing.insert(tNotification);
    gHook.Ended.notify_all();
  }
  gHook.Ended.wait_for(guard, std::chrono::seconds(5), [before] {
    for (const uint64_t running : gHook.Running) {
      if (running > before) break;
      if (running != tNotification && gHook.Removing.count(running) == 0) return false;
    }
    return true;
  });
  if (tNotification != 0) gHook.Removing.erase(tNotification);
  return true;
}

std::vector<void*> DebugLastRaiseFrames(const std::exception* AExceptObj) {
  const TRaiseRecord* record = gRaiseRecord.Find();
  if (!record) return {};
  if (AExceptObj && record->ExceptObj != static_cast<const void*>(AExceptObj)) return {};
  return record->Frames;
}

void DebugClearThreadStacks() { gRaiseRecord.Reset(); }

void InitializeDebugStackUnit() {
  qrl::QRLSystem::SetRetrieveCallstack(&GetThreadCallStackText);
  qrl::RegisterFinalizeProc(&DebugClearThreadStacks);
}

void FinalizeDebugStackUnit() {
  qrl::UnregisterFinalizeProc(&DebugClearThreadStacks);
  qrl::QRLSystem::SetRetrieveCallstack(nullptr);
}

}  // namespace project
