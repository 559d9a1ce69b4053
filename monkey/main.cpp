// The monkey's program: runs sequences of one kind of window, cuts failing ones down and prints them.
//
//   monkey KIND --first N --count M   M sequences from seed N, each in a process of its own (a crash
//                                     or a sanitizer report is a failure of that seed); every failing
//                                     seed is cut down, each candidate in a fresh process
//   monkey KIND --replay FILE         the seeds FILE lists ("7", "1-40", "# ..."), in this process
//                                     (ctest's entry monkey_KIND); a failing seed is cut down here
//   monkey KIND --seed N [--keep 3,5,9] [--steps N]
//                                     one sequence (only the steps kept), printed step by step
//   monkey --list                     the kinds
// Exit status: 0 when nothing failed, 1 when a sequence failed, 2 for wrong usage.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Monkey.h"

namespace {

using monkey::Integer;
using monkey::TFault;
using monkey::TKind;
using monkey::TStep;

struct TOutcome {
  TFault Fault;
  size_t Step = 0;
};

/// Runs the steps in this process.
TOutcome RunHere(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps) {
  TOutcome o;
  o.Fault = monkey::RunSequence(AKind, ASeed, ASteps, &o.Step);
  return o;
}

std::string ReadAll(int AFd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(AFd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

/// The kind of a sanitizer's report or of a signal, and the report's first lines that name code.
TFault CrashFault(int AStatus, const std::string& AErr) {
  TFault f;
  auto take = [&](const char* AMark) {
    const size_t at = AErr.find(AMark);
    if (at == std::string::npos) return false;
    size_t end = AErr.find('\n', at);
    std::string line = AErr.substr(at, end == std::string::npos ? std::string::npos : end - at);
    f.Code =
        "crash " + line.substr(0, line.find(" on ") == std::string::npos ? line.size() : line.find(" on "));
    return true;
  };
  if (!take("ERROR: AddressSanitizer: ") && !take("runtime error: ") && !take("ERROR: LeakSanitizer: ")) {
    if (WIFSIGNALED(AStatus))
      f.Code = "crash signal " + std::to_string(WTERMSIG(AStatus));
    else
      f.Code = "crash exit status " + std::to_string(WIFEXITED(AStatus) ? WEXITSTATUS(AStatus) : -1);
  }
  // The frames of the first stack: where it happened.
  std::istringstream in(AErr);
  std::string line;
  int frames = 0;
  while (std::getline(in, line) && frames < 6) {
    const size_t hash = line.find("    #");
    if (hash == std::string::npos && line.find("runtime error:") == std::string::npos) continue;
    f.Detail += line + "\n";
    if (hash != std::string::npos) ++frames;
  }
  return f;
}

/// Sends a child's result record (read by ParseResult) through AFd; a parent gone ends the child.
void SendResult(int AFd, const TOutcome& AOutcome) {
  std::string answered;
  for (size_t i : AOutcome.Fault.Answered) answered += std::to_string(i) + ",";
  const std::string text = '\x1d' + AOutcome.Fault.Code + '\x1f' + AOutcome.Fault.Detail + '\x1f' +
                           std::to_string(AOutcome.Step) + '\x1f' + answered + '\n';
  if (write(AFd, text.data(), text.size()) < 0) std::_Exit(3);
}

/// What a child wrote to its error file; the file is closed and removed.
std::string TakeErrors(int AErr, const char* AName) {
  if (AErr < 0) return {};
  lseek(AErr, 0, SEEK_SET);
  std::string text = ReadAll(AErr);
  close(AErr);
  unlink(AName);
  return text;
}

/// A child's result record "code\x1fdetail\x1fstep\x1fanswered,steps,\n".
TOutcome ParseResult(const std::string& ATail) {
  TOutcome o;
  const size_t a = ATail.find('\x1f'), b = a == std::string::npos ? a : ATail.find('\x1f', a + 1);
  if (b == std::string::npos) return o;
  o.Fault.Code = ATail.substr(0, a);
  o.Fault.Detail = ATail.substr(a + 1, b - a - 1);
  o.Step = std::strtoul(ATail.c_str() + b + 1, nullptr, 10);
  const size_t c = ATail.find('\x1f', b + 1);
  if (c != std::string::npos) {
    std::istringstream in(ATail.substr(c + 1, ATail.find('\n', c) - c - 1));
    std::string n;
    while (std::getline(in, n, ','))
      if (!n.empty()) o.Fault.Answered.push_back(std::strtoul(n.c_str(), nullptr, 10));
  }
  return o;
}

/// Runs the steps in a process of its own, so that a crash or a sanitizer report ends only that
/// process; a sequence that runs longer than two minutes counts as hanging.
TOutcome RunApart(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps) {
  int out[2];
  if (pipe(out) != 0) return RunHere(AKind, ASeed, ASteps);
  char errName[] = "/tmp/monkey-err-XXXXXX";
  const int err = mkstemp(errName);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (err >= 0) dup2(err, 2);
    alarm(120);
    monkey::SetStepListener([fd = out[1]](size_t AStep) {
      const std::string mark = '\x1e' + std::to_string(AStep);
      if (write(fd, mark.data(), mark.size()) < 0) std::_Exit(3);
    });
    SendResult(out[1], RunHere(AKind, ASeed, ASteps));
    close(out[1]);
    std::exit(0);  // normally, so that the leak check runs
  }
  close(out[1]);
  const std::string text = ReadAll(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string errText = TakeErrors(err, errName);
  // The child's record: progress marks "\x1e<step>", then the result "\x1dcode\x1fdetail\x1fstep\n".
  TOutcome o;
  const size_t resultAt = text.find('\x1d');
  const std::string marks = text.substr(0, resultAt);
  const size_t lastMark = marks.rfind('\x1e');
  const size_t crashStep = lastMark != std::string::npos
                               ? std::strtoul(marks.c_str() + lastMark + 1, nullptr, 10)
                           : ASteps.empty() ? 0
                                            : ASteps.size() - 1;
  const bool reported = resultAt != std::string::npos;
  if (reported) o = ParseResult(text.substr(resultAt + 1));
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!clean && o.Fault.Code.empty()) {
    // A crash, a sanitizer's report, a leak found at the end, or a hang.
    o.Fault = CrashFault(status, errText);
    o.Step = crashStep;
  }
  return o;
}

using TRunner = TOutcome (*)(const TKind&, uint64_t, const std::vector<TStep>&);

std::vector<TStep> SequenceOf(const TKind& AKind, uint64_t ASeed, Integer ASteps);

/// Runs the seeds in one process of their own, one after the other, until one crashes (then the
/// seeds after it are left for the caller) or all ran; the leak check runs once at the end, and a
/// leak found there is put down to each seed in turn, run alone. AOutcomes gets one outcome per
/// seed run.
void RunBatch(const TKind& AKind, const std::vector<uint64_t>& ASeeds, Integer ASteps,
              std::vector<TOutcome>& AOutcomes) {
  int out[2];
  if (pipe(out) != 0) {
    for (uint64_t s : ASeeds) AOutcomes.push_back(RunApart(AKind, s, SequenceOf(AKind, s, ASteps)));
    return;
  }
  char errName[] = "/tmp/monkey-err-XXXXXX";
  const int err = mkstemp(errName);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (err >= 0) dup2(err, 2);
    for (uint64_t s : ASeeds) {
      alarm(120);
      const std::string start = "\x1c" + std::to_string(s) + "\n";
      if (write(out[1], start.data(), start.size()) < 0) std::_Exit(3);
      SendResult(out[1], RunHere(AKind, s, SequenceOf(AKind, s, ASteps)));
    }
    close(out[1]);
    std::exit(0);
  }
  close(out[1]);
  const std::string text = ReadAll(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string errText = TakeErrors(err, errName);
  // One record per seed started: "\x1c<seed>\n", then its result "\x1d...\n" when it ended.
  size_t done = 0;
  for (size_t at = text.find('\x1c'); at != std::string::npos; at = text.find('\x1c', at + 1)) {
    const size_t next = text.find('\x1c', at + 1);
    const std::string record = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const size_t result = record.find('\x1d');
    if (result == std::string::npos) break;
    AOutcomes.push_back(ParseResult(record.substr(result + 1)));
    ++done;
  }
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (clean) return;
  if (done < ASeeds.size()) {
    // The seed after the last result crashed: run it alone for its report.
    const uint64_t s = ASeeds[done];
    AOutcomes.push_back(RunApart(AKind, s, SequenceOf(AKind, s, ASteps)));
    return;
  }
  // All ended, the check at the end reported: put it down to the seeds one by one.
  AOutcomes.resize(AOutcomes.size() - done);
  for (uint64_t s : ASeeds) AOutcomes.push_back(RunApart(AKind, s, SequenceOf(AKind, s, ASteps)));
}

/// Cuts ASteps down while the run still fails with ACode: first everything after the failing step,
/// then chunks of halving size, each candidate run afresh.
std::vector<size_t> Minimise(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps,
                             const TOutcome& AFirst, TRunner ARun) {
  std::vector<size_t> kept;
  for (size_t i = 0; i < ASteps.size() && i <= AFirst.Step; ++i) kept.push_back(i);
  auto stepsOf = [&](const std::vector<size_t>& AIdx) {
    std::vector<TStep> s;
    for (size_t i : AIdx) s.push_back(ASteps[i]);
    return s;
  };
  auto fails = [&](std::vector<size_t>& AIdx) {
    const TOutcome o = ARun(AKind, ASeed, stepsOf(AIdx));
    if (o.Fault.Code != AFirst.Fault.Code) return false;
    if (o.Step + 1 < AIdx.size()) AIdx.resize(o.Step + 1);
    return true;
  };
  size_t chunk = kept.size() / 2;
  if (chunk == 0) chunk = 1;
  while (true) {
    bool progress = false;
    for (size_t i = 0; i < kept.size();) {
      std::vector<size_t> cand;
      for (size_t j = 0; j < kept.size(); ++j)
        if (j < i || j >= i + chunk) cand.push_back(kept[j]);
      if (cand.size() < kept.size() && fails(cand)) {
        kept = cand;
        progress = true;
      } else {
        i += chunk;
      }
    }
    if (!progress) {
      if (chunk == 1) break;
      chunk /= 2;
    }
  }
  return kept;
}

/// Whether the N-th step run raised a message box.
bool Answered(const TFault& AFault, size_t AN) {
  return std::find(AFault.Answered.begin(), AFault.Answered.end(), AN) != AFault.Answered.end();
}

void PrintSequence(const std::vector<TStep>& ASteps, const std::vector<size_t>& AKept, const TFault& ARun) {
  for (size_t n = 0; n < AKept.size(); ++n)
    std::printf("  %2zu. %s\n", n + 1, monkey::Describe(ASteps[AKept[n]], Answered(ARun, n)).c_str());
}

void PrintCode(const std::vector<TStep>& ASteps, const std::vector<size_t>& AKept, const TFault& ARun) {
  for (size_t n = 0; n < AKept.size(); ++n) {
    std::istringstream in(monkey::AsCode(ASteps[AKept[n]], Answered(ARun, n)));
    std::string line;
    while (std::getline(in, line)) std::printf("  %s\n", line.c_str());
  }
}

std::string KeptList(const std::vector<size_t>& AKept) {
  std::string out;
  for (size_t i : AKept) out += (out.empty() ? "" : ",") + std::to_string(i);
  return out;
}

/// Prints a failing seed and its cut-down sequence.
void Report(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps, const TOutcome& AFirst,
            TRunner ARun) {
  std::printf("\n=== %s seed %llu FAILED after step %zu of %zu: %s\n", AKind.Name,
              static_cast<unsigned long long>(ASeed), AFirst.Step + 1, ASteps.size(),
              AFirst.Fault.Code.c_str());
  if (!AFirst.Fault.Detail.empty()) std::printf("%s\n", AFirst.Fault.Detail.c_str());
  std::fflush(stdout);
  const std::vector<size_t> kept = Minimise(AKind, ASeed, ASteps, AFirst, ARun);
  std::printf("shortest failing sequence (%zu steps; replay: monkey %s --seed %llu --keep %s):\n",
              kept.size(), AKind.Name, static_cast<unsigned long long>(ASeed), KeptList(kept).c_str());
  const TOutcome last = ARun(AKind, ASeed, [&] {
    std::vector<TStep> s;
    for (size_t i : kept) s.push_back(ASteps[i]);
    return s;
  }());
  PrintSequence(ASteps, kept, last.Fault);
  if (!last.Fault.Detail.empty())
    std::printf("it fails with: %s\n%s\n", last.Fault.Code.c_str(), last.Fault.Detail.c_str());
  std::printf("as test code:\n");
  PrintCode(ASteps, kept, last.Fault);
  std::fflush(stdout);
}

std::vector<TStep> SequenceOf(const TKind& AKind, uint64_t ASeed, Integer ASteps) {
  TKind k = AKind;
  if (ASteps > 0) k.Steps = ASteps;
  return monkey::Generate(k, ASeed);
}

/// Seeds of a replay file: numbers and ranges "a-b", "#" starts a comment.
bool ReadSeeds(const char* APath, std::vector<uint64_t>& ASeeds) {
  std::ifstream in(APath);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      const size_t dash = w.find('-');
      const uint64_t a = std::strtoull(w.c_str(), nullptr, 10);
      const uint64_t b = dash == std::string::npos ? a : std::strtoull(w.c_str() + dash + 1, nullptr, 10);
      for (uint64_t s = a; s <= b; ++s) ASeeds.push_back(s);
    }
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: monkey KIND --first N --count M | --replay FILE | --seed N [--keep i,j,...]\n"
               "       [--steps N] [--all]   (--all: cut down every failing seed, not one per fault)\n"
               "       monkey --list\nkinds:");
  for (const TKind* k : monkey::Kinds()) std::fprintf(stderr, " %s", k->Name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const TKind* k : monkey::Kinds()) std::printf("%-12s %s\n", k->Name, k->Description);
    return 0;
  }
  if (argc < 3) return Usage();
  const TKind* kind = monkey::FindKind(argv[1]);
  if (!kind) {
    std::fprintf(stderr, "no kind %s\n", argv[1]);
    return Usage();
  }
  uint64_t first = 1, count = 0, seed = 0;
  bool haveSeed = false, all = false;
  Integer steps = 0;
  const char* replay = nullptr;
  std::vector<size_t> keep;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--all") {
      all = true;
      continue;
    }
    if (!v) return Usage();
    ++i;
    if (a == "--first")
      first = std::strtoull(v, nullptr, 10);
    else if (a == "--count")
      count = std::strtoull(v, nullptr, 10);
    else if (a == "--seed")
      seed = std::strtoull(v, nullptr, 10), haveSeed = true;
    else if (a == "--steps")
      steps = static_cast<Integer>(std::strtol(v, nullptr, 10));
    else if (a == "--replay")
      replay = v;
    else if (a == "--keep") {
      std::istringstream in(v);
      std::string n;
      while (std::getline(in, n, ',')) keep.push_back(std::strtoul(n.c_str(), nullptr, 10));
    } else
      return Usage();
  }

  if (haveSeed) {
    const std::vector<TStep> all_ = SequenceOf(*kind, seed, steps);
    std::vector<TStep> run;
    if (keep.empty())
      for (size_t i = 0; i < all_.size(); ++i) keep.push_back(i);
    for (size_t i : keep)
      if (i < all_.size()) run.push_back(all_[i]);
    std::vector<size_t> idx(run.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    const TOutcome o = RunHere(*kind, seed, run);
    std::printf("%s seed %llu, %zu steps:\n", kind->Name, static_cast<unsigned long long>(seed), run.size());
    PrintSequence(run, idx, o.Fault);
    if (o.Fault.Code.empty()) {
      std::printf("passed\n");
      return 0;
    }
    std::printf("FAILED after step %zu: %s\n%s\n", o.Step + 1, o.Fault.Code.c_str(), o.Fault.Detail.c_str());
    return 1;
  }

  std::vector<uint64_t> seeds;
  const bool apart = replay == nullptr;
  if (replay) {
    if (!ReadSeeds(replay, seeds)) {
      std::fprintf(stderr, "cannot read %s\n", replay);
      return 2;
    }
  } else {
    if (count == 0) return Usage();
    for (uint64_t s = first; s < first + count; ++s) seeds.push_back(s);
  }
  const TRunner run = apart ? &RunApart : &RunHere;
  std::map<std::string, std::vector<uint64_t>> failures;
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  auto take = [&](uint64_t s, const TOutcome& o) {
    ++done;
    if (!o.Fault.Code.empty()) {
      std::vector<uint64_t>& same = failures[o.Fault.Code];
      same.push_back(s);
      if (all || same.size() == 1) Report(*kind, s, SequenceOf(*kind, s, steps), o, run);
    }
    if (apart && done % 100 == 0) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "%s: %zu sequences in %.0f s, %zu kinds of fault\n", kind->Name, done, secs,
                   failures.size());
    }
  };
  if (apart) {
    // Batches of 25 seeds a process: a crash costs the rest of its batch a new process.
    for (size_t i = 0; i < seeds.size();) {
      const std::vector<uint64_t> batch(seeds.begin() + static_cast<long>(i),
                                        seeds.begin() + static_cast<long>(std::min(seeds.size(), i + 25)));
      std::vector<TOutcome> outcomes;
      RunBatch(*kind, batch, steps, outcomes);
      for (size_t j = 0; j < outcomes.size(); ++j) take(batch[j], outcomes[j]);
      i += outcomes.empty() ? 1 : outcomes.size();
    }
  } else {
    for (uint64_t s : seeds) take(s, run(*kind, s, SequenceOf(*kind, s, steps)));
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\n%s: %zu sequences of %d steps in %.1f s", kind->Name, done, steps > 0 ? steps : kind->Steps,
              secs);
  if (failures.empty()) {
    std::printf(", nothing failed\n");
    return 0;
  }
  std::printf(", failures:\n");
  for (const auto& [code, list] : failures) {
    std::printf("  %s: %zu seeds:", code.c_str(), list.size());
    for (size_t i = 0; i < list.size() && i < 20; ++i)
      std::printf(" %llu", static_cast<unsigned long long>(list[i]));
    std::printf("%s\n", list.size() > 20 ? " ..." : "");
  }
  return 1;
}
