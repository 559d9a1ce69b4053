// Logs: entries written per second (the shared file, opened and closed for every entry) with one
// and eight writing threads, and the cost of a call that the level filters out.
//
// Baselines in the same run: a virtual call to an empty function (what a filtered call cannot beat)
// and a bare append of one line to an open file (what a written entry cannot beat).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Utf.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace {

// A private folder with QORVA.CFG and the log folder; the log units started once for the run.
struct TBenchLogs {
  std::string folder;
  qrl::TQvCustomLog* log = nullptr;
  TBenchLogs() {
    char pattern[] = "/tmp/mv-log-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    std::filesystem::create_directory(folder + "/logs");
    std::ofstream(folder + "/QORVA.CFG") << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << folder
                                         << "/logs\nMaxLogSize=67108864\nMaxLogFileParts=1\n"
                                         << "[Log.Bench]\nEnabled=1\nLevel=5\n";
    qrl::SetLogsConfigurationFile(vcl::Utf8ToString(folder + "/QORVA.CFG"));
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    log = qrl::NewLog<qrl::TQvCustomLog>(vcl::String(u"Bench"), true);
  }
  ~TBenchLogs() {
    log->Free();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

TBenchLogs& Logs() {
  static TBenchLogs logs;
  return logs;
}

const vcl::String kText = u"Reading configuration of the payment order export";

struct TNoop {
  virtual ~TNoop() = default;
  virtual void Write(int level, vcl::StringView text);
};
void TNoop::Write(int, vcl::StringView) {}

void BM_Baseline_VirtualNoop(benchmark::State& state) {
  TNoop noop;
  TNoop* volatile target = &noop;
  for (auto _ : state) target->Write(qrl::logDebug, kText);
}
BENCHMARK(BM_Baseline_VirtualNoop);

void BM_Filtered_WriteEvent(benchmark::State& state) {
  qrl::TQvMonitorLog* log = Logs().log;
  for (auto _ : state) log->WriteEvent(qrl::logDebug, kText);
}
BENCHMARK(BM_Filtered_WriteEvent);

void BM_Filtered_WriteEventFmt(benchmark::State& state) {
  qrl::TQvMonitorLog* log = Logs().log;
  for (auto _ : state) log->WriteEventFmt(qrl::logDebug, u"%s: %d rows", {kText, 42});
}
BENCHMARK(BM_Filtered_WriteEventFmt);

void BM_Filtered_CFxLog(benchmark::State& state) {
  qrl::TQvCustomLog* log = Logs().log;
  for (auto _ : state) qrl::CFxLog::Log(log, qrl::llDebug, kText);
}
BENCHMARK(BM_Filtered_CFxLog);

void BM_Baseline_AppendToOpenFile(benchmark::State& state) {
  const std::string path = Logs().folder + "/baseline.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  const std::string line = "01.01.2024 12:00:00.000 [5] 0000ABCD (Bench) " + vcl::StringToUtf8(kText) + "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
  ::close(fd);
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_AppendToOpenFile);

void BM_Written_WriteEvent(benchmark::State& state) {
  qrl::TQvMonitorLog* log = Logs().log;
  for (auto _ : state) log->WriteEvent(qrl::logInfo, kText);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Written_WriteEvent)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
