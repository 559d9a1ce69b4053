// The class library's thread object and the thread-end hooks.
#include "base/Thread.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysError.h"
#include "os/system/SysProcess.h"
#include "os/system/SysThread.h"

namespace vcl {

namespace {

struct ThreadEndHook {
  Integer Id;
  std::function<void()> Proc;
};

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ThreadEndHook>& Hooks() {
  static std::vector<ThreadEndHook> hooks;
  return hooks;
}
Integer NextHookId = 1;  // guarded by HookLock

}  // namespace

TThreadID CurrentThreadId() noexcept { return static_cast<TThreadID>(os::sys::CurrentThreadId()); }

Integer AddThreadEndHook(std::function<void()> Hook) {
  std::lock_guard<std::mutex> guard(HookLock());
  const Integer id = NextHookId++;
  Hooks().push_back({id, std::move(Hook)});
  return id;
}

void RemoveThreadEndHook(Integer HookId) {
  std::lock_guard<std::mutex> guard(HookLock());
  auto& hooks = Hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->Id == HookId) {
      hooks.erase(it);
      return;
    }
}

void RunThreadEndHooks() noexcept {
  std::vector<ThreadEndHook> snapshot;
  try {
    std::lock_guard<std::mutex> guard(HookLock());
    snapshot = Hooks();
  } catch (...) {
    return;
  }
  for (const ThreadEndHook& hook : snapshot) {
    try {
      if (hook.Proc) hook.Proc();
    } catch (...) {
    }
  }
}

// ---- Calls run on the main thread -------------------------------------------------------------

namespace {

/// One call queued for the main thread; the queuing thread waits on Done.
struct SyncCall {
  const std::function<void()>* Proc;
  std::exception_ptr Failure;
  bool Started = false;
  bool Done = false;
};

struct SyncQueue {
  std::mutex Lock;
  std::condition_variable Changed;  // a call was queued or one was done
  std::deque<SyncCall*> Calls;
  std::function<void()> Wake;
};

SyncQueue& MainQueue() {
  static SyncQueue queue;
  return queue;
}

}  // namespace

bool IsMainThread() noexcept { return os::sys::CurrentThreadId() == os::sys::ProcessId(); }

bool Synchronize(const std::function<void()>& AProc, Cardinal AStartTimeout) {
  if (IsMainThread()) {
    AProc();
    return true;
  }
  SyncQueue& q = MainQueue();
  SyncCall call{&AProc, nullptr};
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(q.Lock);
    q.Calls.push_back(&call);
    wake = q.Wake;
  }
  q.Changed.notify_all();
  if (wake) wake();
  {
    std::unique_lock<std::mutex> guard(q.Lock);
    if (AStartTimeout != INFINITE &&
        !q.Changed.wait_for(guard, std::chrono::milliseconds(AStartTimeout), [&] { return call.Started; })) {
      q.Calls.erase(std::find(q.Calls.begin(), q.Calls.end(), &call));
      return false;
    }
    q.Changed.wait(guard, [&] { return call.Done; });
  }
  if (call.Failure) std::rethrow_exception(call.Failure);
  return true;
}

bool CheckSynchronize(Cardinal ATimeout) {
  if (!IsMainThread()) return false;
  SyncQueue& q = MainQueue();
  bool ran = false;
  for (;;) {
    SyncCall* call = nullptr;
    {
      std::unique_lock<std::mutex> guard(q.Lock);
      if (q.Calls.empty() && !ran && ATimeout > 0)
        q.Changed.wait_for(guard, std::chrono::milliseconds(ATimeout), [&] { return !q.Calls.empty(); });
      if (q.Calls.empty()) return ran;
      call = q.Calls.front();
      q.Calls.pop_front();
      call->Started = true;
    }
    q.Changed.notify_all();
    try {
      (*call->Proc)();
    } catch (...) {
      call->Failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(q.Lock);
      call->Done = true;
    }
    q.Changed.notify_all();
    ran = true;
  }
}

std::function<void()> SetSynchronizeWakeHook(std::function<void()> AWake) {
  SyncQueue& q = MainQueue();
  std::lock_guard<std::mutex> guard(q.Lock);
  std::swap(q.Wake, AWake);
  return AWake;
}

// ---- TThread -----------------------------------------------------------------------------------

TThread::TThread() = default;

TThread::~TThread() {
  if (!FThread.joinable()) return;
  if (FThread.get_id() == std::this_thread::get_id()) {
    FThread.detach();  // deleted by its own Execute or a hook: nothing to wait for
    return;
  }
  Terminate();
  FThread.join();
}

namespace {

/// A pointer to a member function as the C++ ABI of both compilers here (the Itanium ABI) lays it
/// out. For a virtual function Ptr holds the offset of its slot in the table of virtual functions,
/// plus one to mark it virtual (on ARM the mark is the low bit of Adj instead).
struct TMemberFunctionPointer {
  uintptr_t Ptr;
  ptrdiff_t Adj;
};

}  // namespace

TThread::TExecuteEntry TThread::OverridingExecute() const {
  void (TThread::*ExecuteMember)() = &TThread::Execute;
  static_assert(sizeof ExecuteMember == sizeof(TMemberFunctionPointer), "a pointer to a member function of two words");
  TMemberFunctionPointer pointer;
  std::memcpy(&pointer, &ExecuteMember, sizeof pointer);
#if defined(__arm__) || defined(__aarch64__)
  const uintptr_t slot = pointer.Ptr;
#else
  const uintptr_t slot = pointer.Ptr - 1;
#endif
  // The object's table of virtual functions (its first word), then Execute's slot in it: what a
  // virtual call of Execute would call now, with the object as its first argument.
  const char* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(this), sizeof table);
  TExecuteEntry entry = nullptr;
  std::memcpy(&entry, table + slot, sizeof entry);
  return entry;
}

void TThread::Start() {
  std::unique_lock<std::mutex> guard(FLock);
  if (FStarted.load()) throw EThread(u"Cannot call Start on a running or suspended thread");
  // The override is looked up here, where the object is as its caller made it. Looked up on the
  // new thread, the look-up would read the object's type while the constructor of a class derived
  // further or a destructor right after Start rewrites it: the new thread would run a base's Execute,
  // or an abstract one.
  FExecute = OverridingExecute();
  if (reinterpret_cast<void*>(FExecute) == reinterpret_cast<void*>(&abi::__cxa_pure_virtual))
    throw EThread(u"Cannot call Start while Execute is abstract: the class that overrides it is not constructed yet");
  try {
    FThread = std::thread(&TThread::Run, this);
  } catch (const std::system_error& e) {
    throw EThread(u"Thread creation error: " + SysErrorMessage(e.code().value()));
  }
  FStarted.store(true);
  // Run waits for this lock, so FThread is assigned before the thread can end or free itself.
  FChanged.wait(guard, [this] { return FRunning.load(); });
  // Notified under the lock: a self-freeing thread waits for this before it deletes the object.
  FStartDone = true;
  FChanged.notify_all();
}

void TThread::Run(TThread* ASelf) {
  {
    std::lock_guard<std::mutex> guard(ASelf->FLock);
    ASelf->FThreadID.store(CurrentThreadId());
    ASelf->FRunning.store(true);
  }
  ASelf->FChanged.notify_all();

  try {
    ASelf->FExecute(ASelf);
  } catch (abi::__forced_unwind&) {
    // Ended outright (the system's thread exit called from Execute): the thread ends as after
    // Execute, and the unwinding, which must not be stopped, goes on.
    Finish(ASelf);
    throw;
  } catch (...) {
    std::lock_guard<std::mutex> guard(ASelf->FLock);
    ASelf->FFatalException = std::current_exception();
  }
  Finish(ASelf);
}

void TThread::Finish(TThread* ASelf) {
  RunThreadEndHooks();

  if (ASelf->FFreeOnTerminate.load()) {
    {
      std::unique_lock<std::mutex> guard(ASelf->FLock);
      ASelf->FChanged.wait(guard, [ASelf] { return ASelf->FStartDone; });
    }
    ASelf->FFinished.store(true);
    ASelf->FThread.detach();
    delete ASelf;
    return;
  }
  {
    std::lock_guard<std::mutex> guard(ASelf->FLock);
    ASelf->FFinished.store(true);
  }
  ASelf->FChanged.notify_all();
}

Integer TThread::WaitFor() {
  if (!FStarted.load()) return ReturnValue();
  if (FThreadID.load() == CurrentThreadId()) throw EThread(u"Thread cannot wait for itself");
  {
    std::unique_lock<std::mutex> guard(FLock);
    FChanged.wait(guard, [this] { return FFinished.load(); });
  }
  return ReturnValue();
}

TWaitResult TThread::WaitFor(Cardinal Timeout) {
  if (!FStarted.load()) return wrSignaled;
  if (FThreadID.load() == CurrentThreadId()) throw EThread(u"Thread cannot wait for itself");
  std::unique_lock<std::mutex> guard(FLock);
  auto finished = [this] { return FFinished.load(); };
  if (Timeout == INFINITE) {
    FChanged.wait(guard, finished);
    return wrSignaled;
  }
  return FChanged.wait_until(guard, std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout), finished)
             ? wrSignaled
             : wrTimeout;
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FFatalException;
}

Cardinal TThread::GetTickCount() noexcept {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<Cardinal>(static_cast<uint64_t>(ms.count()));
}

}  // namespace vcl
