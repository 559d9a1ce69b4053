// The event monitor: the most recent log entries of every thread, kept in memory.
//
// It is the memory target of the logs: an entry sent to memory lands in the monitor of the thread
// that wrote it, and a thread's monitor can be taken as one text (a summary), for example for an
// error report. There is one process-wide monitor list (GetMonitorList), made by the unit's
// initialisation; every platform thread frees its own monitor as it ends.
//
//   qrl::GetMonitorList()->Get()->LogIt(u"entry\r\n");
//   vcl::String recent = qrl::GetMonitorList()->Summary(threadId);
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Object.h"
#include "base/SyncObjs.h"
#include "base/Types.h"

namespace qrl {

/// The character that ends every summary (U+0007).
extern const vcl::String MonitorSeparator;

/// One entry of a monitor.
struct TQvMonitorLogRec {
  vcl::String FLog;
};

/// The entries of one thread, oldest first. Its own thread writes them; other threads may read
/// them through Summary at the same time (each operation takes the monitor's own lock).
class TQvMonitor : public vcl::TObject {
  VCL_CLASS(TQvMonitor, vcl::TObject)
 public:
  /// An empty monitor that keeps at most AMaxLogCount entries (a negative maximum keeps none).
  explicit TQvMonitor(vcl::Integer AMaxLogCount);
  ~TQvMonitor() override;

  /// Disposes of all entries.
  void Clear();
  /// Appends an entry, then drops the oldest ones while there are more than MaxLogCount.
  void LogIt(const vcl::String& AMsg);
  /// Stores Value when it is 0 or more and differs; a negative value is ignored. Entries beyond a
  /// lowered maximum go at the next LogIt.
  void SetMaxLogCount(vcl::Integer Value);
  vcl::Integer MaxLogCount() const;
  /// All entry texts, oldest first, joined without separators, followed by MonitorSeparator.
  vcl::String Summary() const;
  /// The number of entries held.
  vcl::Integer Count() const;

  vcl::Cardinal FThreadID = 0;  ///< the thread the monitor belongs to

 private:
  mutable std::mutex FLock;
  vcl::Integer FMaxLogCount;
  std::deque<TQvMonitorLogRec> FLogs;
};

/// The monitors of all threads; guarded by a multi-read, single-write synchroniser.
class TQvMonitorList : public vcl::TObject {
  VCL_CLASS(TQvMonitorList, vcl::TObject)
 public:
  /// An empty list whose new monitors keep AMaxLogCount entries.
  explicit TQvMonitorList(vcl::Integer AMaxLogCount);
  /// Frees every monitor.
  ~TQvMonitorList() override;

  /// The calling thread's monitor, made on first use with the current maximum. Never null; it
  /// stays valid until the thread calls Remove or the list is destroyed.
  TQvMonitor* Get();
  /// Frees the calling thread's monitor; nothing when it has none.
  void Remove();
  /// The Summary of that thread's monitor; three MonitorSeparator characters when it has none.
  vcl::String Summary(vcl::Cardinal AThreadID);
  vcl::Integer GetMaxLogCount();
  /// Stores Value (also a negative one, which new monitors then take as "keep nothing") and passes
  /// it to every monitor's SetMaxLogCount.
  void SetMaxLogCount(vcl::Integer Value);

 private:
  std::vector<std::unique_ptr<TQvMonitor>> FList;
  vcl::Integer FMaxLogCount;
  vcl::TMultiReadExclusiveWriteSynchronizer FSynchro;
};

/// The process-wide monitor list; null before the unit's initialisation and after its finalisation.
TQvMonitorList* GetMonitorList();

/// Load-time work: makes the process-wide list (maximum 50) and has every platform thread free its
/// own monitor as it ends.
void InitializeEventMonitorUnit();
/// Unload-time work: frees the list and all monitors.
void FinalizeEventMonitorUnit();

}  // namespace qrl
