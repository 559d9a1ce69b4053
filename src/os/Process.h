// The running process as the system sees it: identifiers, user and machine names, the files of
// the host program and of a loaded module, processors, memory figures and the system's version.
//
// Queries that depend on the system return an empty text or 0 when the system cannot answer; none
// of them raises. Everything may be called from any thread.
#pragma once

#include <cstdint>

#include "base/Types.h"

namespace os {

/// Figures of one process, as read from the system at one moment.
struct ProcessFigures {
  uint64_t ProcessorTimeMs = 0;    ///< processor time used so far (user and system), milliseconds
  uint64_t WorkingSetKiB = 0;      ///< resident memory
  uint64_t PeakWorkingSetKiB = 0;  ///< peak of the resident memory
  int32_t ThreadCount = 0;
};

class Process {
 public:
  Process() = delete;

  /// The process identifier.
  static uint32_t GetCurrentProcessId();
  /// The calling thread's system-wide identifier (the kernel's thread id).
  static uint32_t GetCurrentThreadId();
  /// True on the process's main thread (the thread whose id equals the process id).
  static bool IsMainThread();

  /// The name of the user the process runs as: the user database's entry for the real user id;
  /// when the database has none (a container with a bare numeric user), $USER, then $LOGNAME;
  /// empty when none is known.
  static vcl::String GetUserName();

  /// The machine's host name as the system reports it (not shortened, case kept); empty on
  /// failure.
  static vcl::String GetHostName();

  /// The full, resolved file name of the host program (from /proc/self/exe); empty on failure.
  static vcl::String GetExeName();

  /// The full file name of the loaded object (program or shared library) that contains `address`;
  /// an address in the host program gives GetExeName(). Pass the address of a function or
  /// variable of the library itself to learn its own file. Empty when no loaded object contains
  /// the address.
  static vcl::String GetModuleFileName(const void* AAddress);

  /// The number of processors online (at least 1).
  static int32_t ProcessorCount();
  /// The number of processors this process may run on (its affinity; at least 1).
  static int32_t UsableProcessorCount();

  /// The process's resident memory in bytes (the working set); 0 when it cannot be read.
  static uint64_t WorkingSetSize();
  /// The peak of the resident memory in bytes; 0 when it cannot be read.
  static uint64_t PeakWorkingSetSize();
  /// The process's private data memory in bytes (heap and data segments, the figure that stands for
  /// committed private memory); 0 when it cannot be read.
  static uint64_t PrivateBytes();

  /// The figures of the process `pid` in `figures`; False, with `figures` zeroed, when there is
  /// no such process or its figures cannot be read.
  static bool GetProcessFigures(uint32_t APid, ProcessFigures& AFigures);

  /// Processor time of the whole machine since start, all processors together, in milliseconds:
  /// `busy` is the time spent working, `total` the time working and idle. Two readings give the
  /// load between them as (busy2 - busy1) / (total2 - total1). False, with both 0, when they
  /// cannot be read.
  static bool GetSystemProcessorTimes(uint64_t& ABusy, uint64_t& ATotal);

  /// The name of the system ("Linux").
  static vcl::String SystemName();
  /// The system's release text as reported ("6.1.0-18-amd64").
  static vcl::String SystemRelease();
  /// Major, minor and patch numbers of the system's release (zeros where the text has none).
  static void SystemVersion(int32_t& AMajor, int32_t& AMinor, int32_t& APatch);

  /// Suspends the calling thread for `milliseconds`.
  static void Sleep(uint32_t AMilliseconds);

  /// Has a write past the process's limit of file sizes (RLIMIT_FSIZE, `ulimit -f`) fail with the
  /// error EFBIG, which the writer reports and cleans up after, instead of ending the process with
  /// SIGXFSZ in the middle of the write. For host programs: a module leaves the process's signals
  /// as its host set them. Programs started later get the signal's default again (Exec).
  static void FailWritesPastTheFileSizeLimit();
};

}  // namespace os
