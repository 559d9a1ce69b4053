// The event monitor and the process-wide monitor list.
#include "runtime/QvEventMonitor.h"

#include <atomic>
#include <mutex>

#include "runtime/QRLSystem.h"
#include "runtime/QRLThreadCleanup.h"

namespace qrl {

const vcl::String MonitorSeparator(1, u'\u0007');

// ---- TQvMonitor ----------------------------------------------------------------------------------

TQvMonitor::TQvMonitor(vcl::Integer AMaxLogCount) : fMaxLogCount(AMaxLogCount) {}

TQvMonitor::~TQvMonitor() { Clear(); }

void TQvMonitor::Clear() {
  std::lock_guard<std::mutex> guard(fLock);
  while (!fLogs.empty()) fLogs.pop_back();
}

void TQvMonitor::LogIt(const vcl::String& AMsg) {
  std::lock_guard<std::mutex> guard(fLock);
  fLogs.push_back({AMsg});
  const size_t max = fMaxLogCount < 0 ? 0 : static_cast<size_t>(fMaxLogCount);
  while (fLogs.size() > max) fLogs.pop_front();
}

void TQvMonitor::SetMaxLogCount(vcl::Integer Value) {
  std::lock_guard<std::mutex> guard(fLock);
  if (Value >= 0 && Value != fMaxLogCount) fMaxLogCount = Value;
}

vcl::Integer TQvMonitor::MaxLogCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fMaxLogCount;
}

vcl::String TQvMonitor::Summary() const {
  std::lock_guard<std::mutex> guard(fLock);
  size_t size = MonitorSeparator.size();
  for (const auto& rec : fLogs) size += rec.fLog.size();
  vcl::String result;
  result.reserve(size);
  for (const auto& rec : fLogs) result += rec.fLog;
  result += MonitorSeparator;
  return result;
}

vcl::Integer TQvMonitor::Count() const {
  std::lock_guard<std::mutex> guard(fLock);
  return static_cast<vcl::Integer>(fLogs.size());
}

// ---- TQvMonitorList ------------------------------------------------------------------------------

TQvMonitorList::TQvMonitorList(vcl::Integer AMaxLogCount) : fMaxLogCount(AMaxLogCount) {}

TQvMonitorList::~TQvMonitorList() {
  vcl::TWriteLock writing(fSynchro);
  fList.clear();
}

TQvMonitor* TQvMonitorList::Get() {
  const vcl::Cardinal id = QRLSystem::GetCurrentThreadId();
  {
    vcl::TReadLock reading(fSynchro);
    for (const auto& monitor : fList)
      if (monitor->fThreadID == id) return monitor.get();
  }
  // Only this thread adds a monitor for itself, so no second search is needed.
  vcl::TWriteLock writing(fSynchro);
  auto monitor = std::make_unique<TQvMonitor>(fMaxLogCount);
  monitor->fThreadID = id;
  TQvMonitor* created = monitor.get();
  fList.push_back(std::move(monitor));
  return created;
}

void TQvMonitorList::Remove() {
  const vcl::Cardinal id = QRLSystem::GetCurrentThreadId();
  vcl::TWriteLock writing(fSynchro);
  for (auto it = fList.begin(); it != fList.end(); ++it) {
    if ((*it)->fThreadID == id) {
      fList.erase(it);
      break;
    }
  }
}

vcl::String TQvMonitorList::Summary(vcl::Cardinal AThreadID) {
  vcl::TReadLock reading(fSynchro);
  for (const auto& monitor : fList)
    if (monitor->fThreadID == AThreadID) return monitor->Summary();
  return MonitorSeparator + MonitorSeparator + MonitorSeparator;
}

vcl::Integer TQvMonitorList::GetMaxLogCount() {
  vcl::TReadLock reading(fSynchro);
  return fMaxLogCount;
}

void TQvMonitorList::SetMaxLogCount(vcl::Integer Value) {
  vcl::TWriteLock writing(fSynchro);
  fMaxLogCount = Value;
  for (const auto& monitor : fList) monitor->SetMaxLogCount(Value);
}

// ---- the process-wide list -----------------------------------------------------------------------

namespace {
std::atomic<TQvMonitorList*> gMonitorList{nullptr};

void RemoveThreadMonitor() {
  if (TQvMonitorList* list = gMonitorList.load()) list->Remove();
}
}  // namespace

TQvMonitorList* GetMonitorList() { return gMonitorList.load(); }

void InitializeEventMonitorUnit() {
  if (gMonitorList.load()) return;
  gMonitorList.store(new TQvMonitorList(50));
  RegisterFinalizeProc(RemoveThreadMonitor);
}

void FinalizeEventMonitorUnit() {
  if (!gMonitorList.load()) return;
  UnregisterFinalizeProc(RemoveThreadMonitor);
  delete gMonitorList.exchange(nullptr);
}

}  // namespace qrl
