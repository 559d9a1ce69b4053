// The event monitor and the process-wide monitor list.
#include "runtime/QvEventMonitor.h"

#include <atomic>
#include <mutex>

#include "base/ThreadLocal.h"
#include "runtime/QRLSystem.h"
#include "runtime/QRLThreadCleanup.h"

namespace qrl {

const vcl::String MonitorSeparator(1, u'\u0007');

// ---- TQvMonitor ----------------------------------------------------------------------------------

TQvMonitor::TQvMonitor(vcl::Integer AMaxLogCount) : FMaxLogCount(AMaxLogCount) {}

TQvMonitor::~TQvMonitor() { Clear(); }

void TQvMonitor::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  while (!FLogs.empty()) FLogs.pop_back();
}

void TQvMonitor::LogIt(const vcl::String& AMsg) {
  std::lock_guard<std::mutex> guard(FLock);
  FLogs.push_back({AMsg});
  // A negative maximum becomes 0 before the cast; cast directly, -1 would be a huge size_t and
  // nothing would be dropped. With a maximum of 50, the 51st entry makes the size 51 and the
  // oldest goes; with 0 even the new entry goes.
  const size_t max = FMaxLogCount < 0 ? 0 : static_cast<size_t>(FMaxLogCount);
  while (FLogs.size() > max) FLogs.pop_front();
}

void TQvMonitor::SetMaxLogCount(vcl::Integer Value) {
  std::lock_guard<std::mutex> guard(FLock);
  if (Value >= 0 && Value != FMaxLogCount) FMaxLogCount = Value;
}

vcl::Integer TQvMonitor::MaxLogCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FMaxLogCount;
}

vcl::String TQvMonitor::Summary() const {
  // One lock spans both passes, so the size summed first still fits the entries joined afterwards.
  std::lock_guard<std::mutex> guard(FLock);
  size_t size = MonitorSeparator.size();
  for (const auto& rec : FLogs) size += rec.FLog.size();
  vcl::String result;
  result.reserve(size);
  for (const auto& rec : FLogs) result += rec.FLog;
  result += MonitorSeparator;
  return result;
}

vcl::Integer TQvMonitor::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<vcl::Integer>(FLogs.size());
}

// ---- TQvMonitorList ------------------------------------------------------------------------------

namespace {

std::atomic<TQvMonitorList*> gMonitorList{nullptr};

// Runs both as a registered finalize procedure and from TMonitorRelease. A second run on the same
// thread finds no monitor and does nothing.
void RemoveThreadMonitor() {
  if (TQvMonitorList* list = gMonitorList.load()) list->Remove();
}

// Set on a thread that got a monitor of the process-wide list: as the thread ends, whoever started
// it (the platform, or the host calling into the module), its monitor goes with it.
struct TMonitorRelease {
  ~TMonitorRelease() { RemoveThreadMonitor(); }
};
vcl::TThreadLocal<TMonitorRelease> gMonitorRelease;

}  // namespace

TQvMonitorList::TQvMonitorList(vcl::Integer AMaxLogCount) : FMaxLogCount(AMaxLogCount) {}

TQvMonitorList::~TQvMonitorList() {
  vcl::TWriteLock writing(FSynchro);
  FList.clear();
}

TQvMonitor* TQvMonitorList::Get() {
  const vcl::Cardinal id = QRLSystem::GetCurrentThreadId();
  {
    vcl::TReadLock reading(FSynchro);
    for (const auto& monitor : FList)
      if (monitor->FThreadID == id) return monitor.get();
  }
  // Only this thread adds a monitor for itself, so no second search is needed.
  vcl::TWriteLock writing(FSynchro);
  // Made under the write lock, so SetMaxLogCount cannot slip in between reading the maximum and
  // adding the monitor.
  auto monitor = std::make_unique<TQvMonitor>(FMaxLogCount);
  monitor->FThreadID = id;
  // Taken before the move empties the unique_ptr. Growth of FList moves only the owning pointers,
  // so this address stays good.
  TQvMonitor* created = monitor.get();
  FList.push_back(std::move(monitor));
  // RemoveThreadMonitor reaches the process-wide list only, so threads using another list get no
  // release object from it.
  if (this == gMonitorList.load()) {
    try {
      gMonitorRelease.Get();
    } catch (const std::bad_alloc&) {
      // No thread key left: the monitor goes with the list (or the platform's thread-end work).
    }
  }
  return created;
}

void TQvMonitorList::Remove() {
  const vcl::Cardinal id = QRLSystem::GetCurrentThreadId();
  vcl::TWriteLock writing(FSynchro);
  for (auto it = FList.begin(); it != FList.end(); ++it) {
    if ((*it)->FThreadID == id) {
      // Destroys the monitor, so a pointer the thread kept from Get dangles afterwards. The erase
      // also invalidates the iterator, hence the break.
      FList.erase(it);
      break;
    }
  }
}

vcl::String TQvMonitorList::Summary(vcl::Cardinal AThreadID) {
  // Held while the monitor builds its text, so its thread cannot free it meanwhile. Locks are
  // taken list first, then monitor, as in SetMaxLogCount.
  vcl::TReadLock reading(FSynchro);
  for (const auto& monitor : FList)
    if (monitor->FThreadID == AThreadID) return monitor->Summary();
  // A monitor without entries gives one separator, so three tell an unknown thread apart.
  return MonitorSeparator + MonitorSeparator + MonitorSeparator;
}

vcl::Integer TQvMonitorList::GetMaxLogCount() {
  vcl::TReadLock reading(FSynchro);
  return FMaxLogCount;
}

void TQvMonitorList::SetMaxLogCount(vcl::Integer Value) {
  vcl::TWriteLock writing(FSynchro);
  FMaxLogCount = Value;
  // Monitors ignore a negative value: after 50 then -1, existing ones still keep 50 entries while
  // new ones keep none.
  for (const auto& monitor : FList) monitor->SetMaxLogCount(Value);
}

// ---- the process-wide list -----------------------------------------------------------------------

TQvMonitorList* GetMonitorList() { return gMonitorList.load(); }

void InitializeEventMonitorUnit() {
  if (gMonitorList.load()) return;
  gMonitorList.store(new TQvMonitorList(50));
  RegisterFinalizeProc(RemoveThreadMonitor);
}

void FinalizeEventMonitorUnit() {
  if (!gMonitorList.load()) return;
  UnregisterFinalizeProc(RemoveThreadMonitor);
  // The pointer becomes null before the list is destroyed, so a thread ending later finds no list.
  delete gMonitorList.exchange(nullptr);
}

}  // namespace qrl
