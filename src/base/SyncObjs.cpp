// The class library's synchronisation objects.
#include "base/SyncObjs.h"

#include <chrono>

#include "base/Exceptions.h"

namespace vcl {

// Thread pausing, a read/write lock and an event, the last two each built on one mutex and one
// condition variable. Their methods hold the object's mutex while they touch its state; a wait
// lets go of it until its predicate is true. Read locks are counted per thread and the writer is
// known by its thread id, so a begin and its end must run on the same thread.
void Sleep(Cardinal Milliseconds) {
  if (Milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// ---- TMultiReadExclusiveWriteSynchronizer ------------------------------------------------------

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(FLock);
  auto it = FReaders.find(me);
  if (it != FReaders.end()) {  // nested read: never waits, or a waiting writer would dead-lock us
    ++it->second;
    return;
  }
  // The writer skips the wait, since its own id in FWriter would keep the predicate false for
  // ever. Other threads also wait while FWaitingWriters is above 0, which lets queued writers go
  // first.
  if (FWriter != me)
    FChanged.wait(guard, [&] { return FWriter == std::thread::id() && FWaitingWriters == 0; });
  FReaders[me] = 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FReaders.find(me);
  if (it == FReaders.end()) throw EInvalidOperation(u"EndRead without BeginRead");
  if (--it->second == 0) {
    FReaders.erase(it);
    FChanged.notify_all();
  }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(FLock);
  if (FWriter == me) {
    ++FWriteDepth;
    return true;
  }
  // A promoting reader sets its read lock aside while it waits, so that another promoting reader can
  // get through first; the read lock is back when the write lock is taken.
  Integer ownReads = 0;
  if (auto it = FReaders.find(me); it != FReaders.end()) {
    ownReads = it->second;
    FReaders.erase(it);
    FChanged.notify_all();
  }
  // Read before waiting: if FWriteCount is 5 here, taking the lock next makes it 6 and gives true;
  // one writer in between makes it 7 and gives false.
  const uint64_t seen = FWriteCount;
  ++FWaitingWriters;
  FChanged.wait(guard, [&] { return FWriter == std::thread::id() && FReaders.empty(); });
  --FWaitingWriters;
  FWriter = me;
  FWriteDepth = 1;
  ++FWriteCount;
  // The nested read count comes back whole, so the thread still owes its EndRead calls and stays a
  // reader after EndWrite.
  if (ownReads > 0) FReaders[me] = ownReads;
  return FWriteCount == seen + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(FLock);
  if (FWriter != me || FWriteDepth <= 0) throw EInvalidOperation(u"EndWrite without BeginWrite");
  if (--FWriteDepth == 0) {
    FWriter = std::thread::id();
    FChanged.notify_all();
  }
}

// ---- TEvent ------------------------------------------------------------------------------------

void TEvent::SetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = true;
  if (FManualReset)
    FChanged.notify_all();
  else
    FChanged.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
  std::unique_lock<std::mutex> guard(FLock);
  auto signaled = [this] { return FSignaled; };
  if (Timeout == INFINITE) {
    FChanged.wait(guard, signaled);
  } else if (!FChanged.wait_until(guard, std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout),
                                  signaled)) {
    return wrTimeout;
  }
  // Cleared under the mutex, so a second waiter finds the predicate false again.
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

}  // namespace vcl
