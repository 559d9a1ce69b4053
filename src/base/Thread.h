// The class library's thread object, thread identifiers, and the hooks every platform thread runs
// as its last action.
//
//   class TWorker : public vcl::TThread {
//    protected:
//     void Execute() override { while (!Terminated()) { ... } }
//   };
//   TWorker w;
//   w.Start();
//   ...
//   w.Terminate();
//   w.WaitFor();
//
// Thread-end hooks: units that keep state per thread register a clean-up with AddThreadEndHook; every
// TThread runs all hooks on its own thread after Execute, and code that runs threads of its own calls
// RunThreadEndHooks as those threads' last action.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "base/Object.h"
#include "base/SyncObjs.h"
#include "base/Types.h"

namespace vcl {

/// A thread identifier: the system's number of the thread, unique among the running threads.
using TThreadID = Cardinal;

/// The identifier of the calling thread.
TThreadID CurrentThreadId() noexcept;

/// Registers `Hook` to run at the end of every platform thread and returns a number for
/// RemoveThreadEndHook. Hooks run in the order they were added, each guarded so that an exception is
/// swallowed and the next hook still runs. A hook must be harmless on a thread with nothing to free.
Integer AddThreadEndHook(std::function<void()> Hook);

/// Removes the hook with that number; an unknown number does nothing. A run already under way on
/// another thread may still call it once.
void RemoveThreadEndHook(Integer HookId);

/// Runs every registered hook on the calling thread (see AddThreadEndHook). Never raises.
void RunThreadEndHooks() noexcept;

/// True on the process's main thread (its first), the thread of the windows.
bool IsMainThread() noexcept;

/// Runs AProc on the main thread and returns True when it has run; on the main thread it runs at
/// once. From another thread the call is queued and waits until the main thread serves the queue
/// (CheckSynchronize, which the application's message loop calls); an exception of AProc is raised
/// again on the calling thread. A call the main thread has not begun within AStartTimeout
/// milliseconds is taken back and answers False without running (a main thread that waits for
/// this thread, or runs no message loop, would otherwise leave it waiting for ever); once begun,
/// the call is waited for however long it takes. The caller's variables that AProc captures by
/// reference are safe to use: the caller does nothing else meanwhile.
bool Synchronize(const std::function<void()>& AProc, Cardinal AStartTimeout = INFINITE);

/// Runs the calls other threads queued with Synchronize, in their order; main thread only (on any
/// other thread it does nothing and answers false). With none queued it waits up to ATimeout
/// milliseconds for one. Answers whether any ran.
bool CheckSynchronize(Cardinal ATimeout = 0);

/// AWake is called (on the queuing thread) whenever a call is queued for the main thread, so that
/// a window system blocked in its own wait wakes up and lets the message loop serve the queue. An
/// empty function removes it. Returns the one set before.
std::function<void()> SetSynchronizeWakeHook(std::function<void()> AWake);

/// A thread of the class library's kind: a descendant overrides Execute; Start runs it.
///
/// Execute runs on the new thread; an exception leaving it is kept as FatalException and ends the
/// thread quietly. The thread-end hooks run after Execute on the same thread. Destroying the object
/// while the thread runs terminates it and waits for it; a descendant whose Execute uses the
/// descendant's own members must do `Terminate(); WaitFor();` in its own destructor, since they are
/// gone by the time this class's destructor waits.
class TThread : public TObject {
  VCL_CLASS(TThread, TObject)
 public:
  /// A thread object that does not run yet (Start runs it).
  TThread();
  /// Terminates and waits for a running thread (see the class); never raises.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  /// Runs Execute on a new thread and returns once the thread has begun. The Execute that runs is
  /// the one of the object as it is when Start is called: started in a constructor, the Execute of
  /// that constructor's class (or the nearest override above it), whatever class derives from it.
  /// Raises EThread "Cannot call Start on a running or suspended thread" when it was started before,
  /// EThread "Cannot call Start while Execute is abstract..." when the object's Execute is still
  /// abstract (Start called in the constructor of a class that leaves Execute to a descendant), and
  /// EThread "Thread creation error: <OS text>" when the system refuses a new thread.
  void Start();

  /// Asks the thread to end: sets Terminated, which Execute is expected to watch.
  void Terminate() noexcept { FTerminated.store(true); }
  /// True once Terminate was called.
  bool Terminated() const noexcept { return FTerminated.load(); }

  /// Waits until the thread has ended (hooks included) and returns ReturnValue. A thread never
  /// started counts as ended. Raises EThread "Thread cannot wait for itself" on its own thread.
  Integer WaitFor();
  /// Waits at most `Timeout` milliseconds: wrSignaled when the thread has ended, wrTimeout otherwise.
  TWaitResult WaitFor(Cardinal Timeout);

  /// True once Start has run.
  bool Started() const noexcept { return FStarted.load(); }
  /// True once Execute and the hooks are done.
  bool Finished() const noexcept { return FFinished.load(); }
  /// The identifier of the thread; 0 before Start.
  TThreadID ThreadID() const noexcept { return FThreadID.load(); }
  /// The exception that left Execute, or null.
  std::exception_ptr FatalException() const;
  /// The value Execute set, 0 by default.
  Integer ReturnValue() const noexcept { return FReturnValue.load(); }

  /// When set before the thread ends, the object deletes itself after Execute and the hooks; the
  /// owner must not touch it afterwards (it must have been made with new).
  bool FreeOnTerminate() const noexcept { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) noexcept { FFreeOnTerminate.store(Value); }

  /// Milliseconds since an arbitrary fixed moment, 32 bits (wraps after about 49.7 days).
  static Cardinal GetTickCount() noexcept;

 protected:
  /// The thread's work, which every descendant overrides. Runs once on the new thread: the
  /// override is chosen by Start on the starting thread, so destroying the object right after Start
  /// never races the new thread's call (the descendant's Execute then runs, see the class). The
  /// base version does nothing.
  virtual void Execute() {}
  void SetReturnValue(Integer Value) noexcept { FReturnValue.store(Value); }

 private:
  static void Run(TThread* ASelf);
  // After Execute: the thread-end hooks, then the object freed or marked finished.
  static void Finish(TThread* ASelf);

  /// The Execute that Run calls, fixed by Start.
  using TExecuteEntry = void (*)(TThread*);
  TExecuteEntry FExecute = nullptr;
  /// The function a virtual call of Execute on this object would call now.
  TExecuteEntry OverridingExecute() const;

  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::exception_ptr FFatalException;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FRunning{false};   // the new thread has begun
  bool FStartDone = false;             // Start has stopped touching the object (guarded by FLock)
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<TThreadID> FThreadID{0};
  std::atomic<Integer> FReturnValue{0};
};

}  // namespace vcl
