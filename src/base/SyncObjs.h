// The class library's synchronisation objects: the re-entrant critical section, the multi-reader
// single-writer synchroniser, events and Sleep.
//
// A critical section is held for a scope by the standard lock guards, the synchroniser by
// TReadLock and TWriteLock:
//
//   vcl::TCriticalSection lock;
//   {
//     std::lock_guard guard(lock);
//     ...
//   }
//   vcl::TMREWSync sync;
//   {
//     vcl::TReadLock reading(sync);
//     ...
//   }
//
// None of these objects may be destroyed while a thread holds or waits for it.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

/// Wait without a time limit.
constexpr Cardinal INFINITE = 0xFFFFFFFFu;

/// The outcome of a wait.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

/// Suspends the calling thread for `Milliseconds` (0 only yields).
void Sleep(Cardinal Milliseconds);

/// A lock that the thread holding it may take again; each Enter needs its Leave.
class TCriticalSection : public TObject {
  VCL_CLASS(TCriticalSection, TObject)
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  /// Takes the lock, waiting while another thread holds it.
  void Enter() { FLock.lock(); }
  /// Gives back one Enter. Leaving a lock the thread does not hold is undefined.
  void Leave() { FLock.unlock(); }
  /// Takes the lock when that needs no waiting (always for the thread that holds it); true when taken.
  bool TryEnter() { return FLock.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

  /// The standard Lockable names, so that std::lock_guard and std::scoped_lock hold the section.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex FLock;
};

/// Many readers or one writer.
///
/// Re-entrant as the class library's is: a reader may read again (also while a writer waits), a
/// writer may write again and read, and a reader may ask to write (it waits until the other readers
/// have left; meanwhile its own read lock is set aside, so two such readers cannot dead-lock).
/// Waiting writers go before new readers.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
  VCL_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)
 public:
  TMultiReadExclusiveWriteSynchronizer() = default;
  TMultiReadExclusiveWriteSynchronizer(const TMultiReadExclusiveWriteSynchronizer&) = delete;
  TMultiReadExclusiveWriteSynchronizer& operator=(const TMultiReadExclusiveWriteSynchronizer&) = delete;

  /// Takes a read lock.
  void BeginRead();
  /// Gives back one BeginRead; raises EInvalidOperation when the thread holds no read lock.
  void EndRead();
  /// Takes the write lock. Returns true when no other thread wrote since this thread asked (always
  /// for a nested BeginWrite); false tells a promoting reader that what it read may have changed.
  bool BeginWrite();
  /// Gives back one BeginWrite; raises EInvalidOperation when the thread is not the writer.
  void EndWrite();

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::map<std::thread::id, Integer> FReaders;  // read locks per thread
  std::thread::id FWriter;
  Integer FWriteDepth = 0;
  Integer FWaitingWriters = 0;
  uint64_t FWriteCount = 0;  // completed write acquisitions, to tell BeginWrite's result
};

using TMREWSync = TMultiReadExclusiveWriteSynchronizer;

/// Holds a read lock of a synchroniser for the guard's scope (BeginRead now, EndRead at the end).
class [[nodiscard]] TReadLock {
 public:
  explicit TReadLock(TMultiReadExclusiveWriteSynchronizer& Sync) : FSync(Sync) { FSync.BeginRead(); }
  ~TReadLock() { FSync.EndRead(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;

 private:
  TMultiReadExclusiveWriteSynchronizer& FSync;
};

/// Holds the write lock of a synchroniser for the guard's scope (BeginWrite now, EndWrite at the
/// end).
class [[nodiscard]] TWriteLock {
 public:
  explicit TWriteLock(TMultiReadExclusiveWriteSynchronizer& Sync) : FSync(Sync) { FSync.BeginWrite(); }
  ~TWriteLock() { FSync.EndWrite(); }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

 private:
  TMultiReadExclusiveWriteSynchronizer& FSync;
};

/// An event object: signalled or not; a manual-reset event stays signalled until ResetEvent, an
/// automatic one lets exactly one waiter through and resets itself.
class TEvent : public TObject {
  VCL_CLASS(TEvent, TObject)
 public:
  /// A manual-reset event, not signalled.
  TEvent() : TEvent(true, false) {}
  TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  /// Waits until the event is signalled (wrSignaled) or `Timeout` milliseconds pass (wrTimeout);
  /// INFINITE waits for ever, 0 only tests. An automatic event is reset by the waiter it releases.
  TWaitResult WaitFor(Cardinal Timeout = INFINITE);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FManualReset;
  bool FSignaled;
};

/// A manual-reset event that starts not signalled.
class TSimpleEvent : public TEvent {
  VCL_CLASS(TSimpleEvent, TEvent)
 public:
  TSimpleEvent() : TEvent(true, false) {}
};

}  // namespace vcl
