// The model checks' framework and their runner:
//   modelcheck                          lists the objects
//   modelcheck NAME                     replays the object's fixed seeds (what ctest runs)
//   modelcheck NAME --seeds A-B         runs the seeds A .. B
//   modelcheck NAME --seed N            runs one seed
// Options: --steps N (longest sequence), --keep-going (after a failure go on; each new kind of
// failure is cut down and printed once), --isolate (every sequence in a process of its own, so a
// crash names its seed), --leaks (with --isolate: memory a sequence leaves behind fails it),
// --no-shrink (print the failing sequence as drawn).
#include "ModelCheck.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cxxabi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/Utf.h"

extern "C" {
// The sanitizers' hooks, when the program is built with them.
void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));
// Both hooks are weak: without a sanitizer runtime the program still links and their addresses are
// null, which is why each use tests the pointer before calling it.
int __lsan_do_recoverable_leak_check() __attribute__((weak));
}

namespace modelcheck {

// ---- the generator

uint64_t TRandom::Next() noexcept {
  // The state is a plain counter stepped by a fixed odd constant, and the shifts and
  // multiplications below scatter it, so neighbouring seeds such as 1 and 2 still give unrelated
  // numbers. Changing a constant changes what every seed draws.
  uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gives 0 .. ALimit - 1. A limit of 1 or less, zero and negative included, yields 0 without
// advancing the generator.
int TRandom::Below(int ALimit) noexcept {
  if (ALimit <= 1) return 0;
  return static_cast<int>(Next() % static_cast<uint64_t>(ALimit));
}

// ---- checks

void Mismatch(const std::string& AKind, const std::string& ADetail) {
  // Does not return. The kind is what Shrink and the runner compare to tell one failure from
  // another, so text that varies from run to run belongs in the detail.
  throw EMismatch(TFailure{AKind, ADetail});
}

std::string ExceptionName(const std::exception& AError) {
  if (const auto* e = dynamic_cast<const vcl::Exception*>(&AError)) return vcl::StringToUtf8(e->ClassName());
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below; if demangling fails, the
  // raw type name is used and free gets a null pointer, which is harmless.
  char* name = abi::__cxa_demangle(typeid(AError).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(AError).name();
  std::free(name);
  return result;
}

namespace {

/// The name of an observed line: the text before its ":".
std::string LineName(const std::string& ALine) { return ALine.substr(0, ALine.find(':')); }

/// An exception that is a refusal: the class library's, but not a failed internal check.
bool IsRefusal(const std::exception& AError) {
  return dynamic_cast<const vcl::Exception*>(&AError) && !dynamic_cast<const vcl::EAssertionFailed*>(&AError);
}

// Compares by position and stops at the first difference. The shorter list is padded with
// "(nothing)", so a missing or surplus line also counts. Expected "Count: 2" against "Count: 3"
// gives the kind "Count", with both lines in the detail; values stay out of the kind so that equal
// faults group together.
void CompareLines(const std::vector<std::string>& AExpected, const std::vector<std::string>& AActual,
                  const std::string& AKindPrefix) {
  const size_t n = std::max(AExpected.size(), AActual.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string e = i < AExpected.size() ? AExpected[i] : "(nothing)";
    const std::string a = i < AActual.size() ? AActual[i] : "(nothing)";
    if (e != a)
      Mismatch(AKindPrefix + LineName(i < AExpected.size() ? e : a),
               "expected \"" + e + "\", got \"" + a + "\"");
  }
}

}  // namespace

// A mismatch raised inside the action passes through with its own kind; any other standard
// exception becomes the kind "refused", with its class and message in the detail.
void TSubject::MustDo(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EMismatch&) {
    throw;
  } catch (const std::exception& e) {
    Mismatch("refused", ExceptionName(e) + ": " + e.what());
  }
}

// Takes the observed lines before the action and compares them afterwards, so a refusal that left
// something altered fails with a kind such as "changed by the refusal: Count".
void TSubject::MustRefuse(const std::function<void()>& AAction) {
  const std::vector<std::string> before = Observe();
  MustRefuseAfterModel(AAction);
  CompareLines(before, Observe(), "changed by the refusal: ");
}

// Checks just the refusal, not that the state stayed as it was; MustRefuse adds that comparison.
// Returning normally from the action falls through to the "not refused" mismatch.
void TSubject::MustRefuseAfterModel(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EMismatch&) {
    throw;
  } catch (const std::exception& e) {
    // A failed internal check or an exception from outside the class library is a failure here,
    // not a refusal, and its class name becomes part of the kind.
    if (!IsRefusal(e)) Mismatch("refused by " + ExceptionName(e), e.what());
    FRefused = true;
    return;
  }
  Mismatch("not refused", "the model refuses this step");
}

void TSubject::Compare() { CompareLines(Expected(), Observe(), ""); }

// ---- the registry

namespace {

// The map is built on the first call, so a registration that runs during static initialization
// finds it ready whatever the order of the source files.
std::map<std::string, std::unique_ptr<TObjectCheck>>& Registry() {
  static std::map<std::string, std::unique_ptr<TObjectCheck>> registry;
  return registry;
}

}  // namespace

TRegistration::TRegistration(std::unique_ptr<TObjectCheck> ACheck) {
  // The name has to be read before the pointer is moved away. A second check with the same name
  // replaces the first.
  const std::string name = ACheck->Name();
  Registry()[name] = std::move(ACheck);
}

// The pointers come in name order and stay owned by the registry, so callers must not delete them.
std::vector<const TObjectCheck*> Checks() {
  std::vector<const TObjectCheck*> result;
  for (const auto& [name, check] : Registry()) result.push_back(check.get());
  return result;
}

// ---- running in a process of its own

namespace {

// One write may take just part of the text, so the loop goes on from where it stopped. An error
// ends it silently; the reader then finds a field cut short and treats the run as one that did not
// report.
void WriteAll(int AFd, const std::string& AText) {
  size_t done = 0;
  while (done < AText.size()) {
    const ssize_t n = ::write(AFd, AText.data() + done, AText.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads until end of file, which comes once every write end of the pipe is closed. The parent
// therefore has to close its own copy first.
std::string ReadAll(int AFd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(AFd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  return text;
}

/// Length-prefixed fields, so that any text survives the pipe.
void PutField(std::string& AOut, const std::string& AValue) {
  // "F" becomes "1:F" and an empty value "0:", so a colon or line break inside a value does no
  // harm.
  AOut += std::to_string(AValue.size()) + ":" + AValue;
}
// The number parse stops at the colon by itself. A missing colon or a length beyond the end of the
// text returns false and leaves APos and AValue untouched, which is how a truncated report is
// noticed.
bool GetField(const std::string& AIn, size_t& APos, std::string& AValue) {
  const size_t colon = AIn.find(':', APos);
  if (colon == std::string::npos) return false;
  const size_t n = std::strtoul(AIn.c_str() + APos, nullptr, 10);
  if (colon + 1 + n > AIn.size()) return false;
  AValue = AIn.substr(colon + 1, n);
  APos = colon + 1 + n;
  return true;
}

bool GLeakCheck = false;
// While set, the child's stderr goes to /dev/null, so the many runs of a shrink stay silent.
// Report clears it for one run to let the details through.
bool GQuietChildren = true;
constexpr unsigned kHangSeconds = 60;

}  // namespace

// Forks; the child runs the sequence and sends five fields through a pipe: verdict, failed step,
// refusals, kind, detail. The parent rebuilds the outcome from them, and if one is missing it
// derives a failure from the child's exit status. Both sides must keep the same field order.
TOutcome RunIsolated(const TObjectCheck& ACheck, const TSequence& ASequence) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Text still waiting in the stdio buffers would be copied into the child by the fork and could
  // then be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    if (GQuietChildren) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
    }
    ::alarm(kHangSeconds);
    TOutcome o = ACheck.Run(ASequence);
    // Leaks are looked for just after a run that passed, so a failure found by the check itself
    // keeps its own kind.
    if (!o.Failure && GLeakCheck && __lsan_do_recoverable_leak_check &&
        __lsan_do_recoverable_leak_check() != 0)
      o.Failure = TFailure{"leak", "memory left behind (the leak report above names it)"};
    std::string out;
    PutField(out, o.Failure ? "F" : "P");
    PutField(out, std::to_string(o.FailedStep));
    std::string refused;
    // One character per step: refusals {false, true} travel as "01".
    for (bool r : o.Refused) refused += r ? '1' : '0';
    PutField(out, refused);
    PutField(out, o.Failure ? o.Failure->Kind : "");
    PutField(out, o.Failure ? o.Failure->Detail : "");
    WriteAll(fds[1], out);
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  // The pipe is drained before waiting. The other way round, a report larger than the pipe's
  // buffer would block the child in write while the parent waited for it to end.
  const std::string text = ReadAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  TOutcome o;
  size_t pos = 0;
  std::string verdict, step, refused, kind, detail;
  if (GetField(text, pos, verdict) && GetField(text, pos, step) && GetField(text, pos, refused) &&
      GetField(text, pos, kind) && GetField(text, pos, detail)) {
    o.FailedStep = std::strtoul(step.c_str(), nullptr, 10);
    for (char c : refused) o.Refused.push_back(c == '1');
    if (verdict == "F") o.Failure = TFailure{kind, detail};
    return o;
  }
  // The child died before it could report: a crash, a sanitizer's report, or a hang.
  o.FailedStep = ASequence.size();
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    o.Failure = TFailure{"hang", "no end after " + std::to_string(kHangSeconds) + " s"};
  else if (WIFSIGNALED(status))
    o.Failure = TFailure{"crash", std::string("signal ") + strsignal(WTERMSIG(status))};
  else
    o.Failure =
        TFailure{"crash", "exit code " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer's report)"};
  return o;
}

// ---- cutting down

namespace {

// Runs the candidate and accepts it just when it fails with the same kind. On success the
// candidate may come back shorter and AOutcome describes it; otherwise both are left as they were.
bool FailsAs(const TObjectCheck& ACheck, TSequence& ACandidate, const std::string& AKind,
             TOutcome& AOutcome) {
  TOutcome o = RunIsolated(ACheck, ACandidate);
  if (!o.Failure || o.Failure->Kind != AKind) return false;
  // Steps after the failing one play no part.
  if (o.FailedStep + 1 < ACandidate.size()) ACandidate.resize(o.FailedStep + 1);
  AOutcome = std::move(o);
  return true;
}

}  // namespace

// Greedy search, first over steps and then over arguments. Each try runs in a child, so a crashing
// sequence can be cut down too, and insisting on AKind keeps the search from drifting to a
// different fault.
std::pair<TSequence, TOutcome> Shrink(const TObjectCheck& ACheck, TSequence AFailing,
                                      const std::string& AKind) {
  TOutcome outcome;
  if (!FailsAs(ACheck, AFailing, AKind, outcome)) {
    // Not reproduced in a process of its own (a fault that needs a crash of this process's state):
    // the sequence as it is.
    return {AFailing, RunIsolated(ACheck, AFailing)};
  }
  // Steps: drop chunks, halving their size while nothing can go.
  size_t parts = 2;
  while (AFailing.size() >= 2) {
    // Rounded up, so the chunks cover the whole sequence: 10 steps in 4 parts give chunks of 3, 3,
    // 3 and 1. With at least 2 steps and 2 parts a chunk is smaller than the sequence, so a
    // candidate is not empty.
    const size_t chunk = (AFailing.size() + parts - 1) / parts;
    bool dropped = false;
    for (size_t start = 0; start < AFailing.size(); start += chunk) {
      TSequence candidate;
      for (size_t i = 0; i < AFailing.size(); ++i)
        if (i < start || i >= start + chunk) candidate.push_back(AFailing[i]);
      if (FailsAs(ACheck, candidate, AKind, outcome)) {
        AFailing = std::move(candidate);
        // One chunk is gone, so one part fewer keeps the chunk size about the same for the next
        // round.
        parts = std::max<size_t>(parts - 1, 2);
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    // At this point the chunks were single steps and none of them could be dropped, so finer
    // splitting has nothing left to try.
    if (parts >= AFailing.size()) break;
    parts = std::min(parts * 2, AFailing.size());
  }
  // Arguments: smaller values while it still fails.
  for (bool changed = true; changed;) {
    // Passes repeat until one lowers nothing, because a smaller value in one place can make
    // another possible. Accepted values strictly fall and stay at 0 or above.
    changed = false;
    for (size_t s = 0; s < AFailing.size(); ++s)
      for (size_t a = 0; a < AFailing[s].Args.size(); ++a)
        for (int smaller : {0, AFailing[s].Args[a] / 2, AFailing[s].Args[a] - 1}) {
          // For an argument of 9 the tries are 0, 4 and 8; for 1 each try is 0; for 0 all are
          // skipped.
          if (smaller < 0 || smaller >= AFailing[s].Args[a]) continue;
          TSequence candidate = AFailing;
          candidate[s].Args[a] = smaller;
          if (FailsAs(ACheck, candidate, AKind, outcome)) {
            AFailing = std::move(candidate);
            changed = true;
            break;
          }
        }
  }
  return {AFailing, outcome};
}

// ---- printing

std::string Literal(const std::u16string& AText) { return Literal(vcl::StringToUtf8(AText)); }

std::string Literal(const std::string& AUtf8) {
  std::string s = "u\"";
  for (char c : AUtf8) {
    // Only quotes and backslashes are escaped, so a"b prints as u"a\"b". Working bytewise is fine,
    // since no byte of a multi-byte UTF-8 character equals either of them.
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// Prints the steps as source text that can be pasted into a test, with the preamble first and the
// failure as a comment at its step.
std::string PrintSequence(const TObjectCheck& ACheck, const TSequence& ASequence, const TOutcome& AOutcome) {
  std::string out;
  std::istringstream preamble(ACheck.Preamble());
  for (std::string line; std::getline(preamble, line);) out += "  " + line + "\n";
  for (size_t i = 0; i < ASequence.size(); ++i) {
    const bool failing = AOutcome.Failure && i == AOutcome.FailedStep;
    if (failing) out += "  // fails here: " + AOutcome.Failure->Kind + ": " + AOutcome.Failure->Detail + "\n";
    std::string line = ACheck.Print(ASequence[i]);
    // Refused can be shorter than the sequence, and is empty after a crash, hence the bounds test.
    const bool refused = i < AOutcome.Refused.size() && AOutcome.Refused[i];
    if (refused) {
      // If the first semicolon is the last character, the step is one statement: "a.f(1);" becomes
      // "EXPECT_ANY_THROW(a.f(1));". With more statements, or a semicolon inside a string, the
      // line is wrapped in braces instead.
      const bool single = line.find(';') == line.size() - 1;
      line = single ? "EXPECT_ANY_THROW(" + line.substr(0, line.size() - 1) + ");"
                    : "EXPECT_ANY_THROW({ " + line + " });";
    }
    out += "  " + line + "\n";
  }
  // A FailedStep at or past the size belongs to no single step, as after a crash, so the note goes
  // below the last one.
  if (AOutcome.Failure && AOutcome.FailedStep >= ASequence.size())
    out += "  // fails at the end: " + AOutcome.Failure->Kind + ": " + AOutcome.Failure->Detail + "\n";
  return out;
}

}  // namespace modelcheck

// ---- the runner

namespace {

using namespace modelcheck;

const char* GCheckName = "";
// Read inside the alarm handler, hence the type that may be shared with a signal handler.
volatile sig_atomic_t GCurrentSeed = 0;
char GDeathNote[160];

// Serves both as the sanitizers' death callback and from the alarm handler. It uses a static
// buffer and a direct write, so the note does not depend on stdio being flushed before the program
// ends.
void NoteDeath() {
  const ssize_t n =
      std::snprintf(GDeathNote, sizeof GDeathNote, "modelcheck %s: seed %ld ended the program\n", GCheckName,
                    static_cast<long>(GCurrentSeed));
  if (n > 0) (void)!::write(2, GDeathNote, static_cast<size_t>(n));
}

void OnAlarm(int) {
  NoteDeath();
  ::_exit(3);
}

// Zero in Last or Steps means not given; main then takes the check's own ReplaySeeds or Steps.
struct TOptions {
  std::string Name;
  long First = 1, Last = 0;
  int Steps = 0;
  bool KeepGoing = false, Isolate = false, Shrink = true;
};

int Usage() {
  std::fprintf(
      stderr,
      "usage: modelcheck NAME [--seeds A-B | --seed N] [--steps N] [--keep-going] [--isolate [--leaks]]"
      " [--no-shrink]\nobjects:");
  for (const TObjectCheck* c : Checks()) std::fprintf(stderr, " %s", c->Name().c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

// AOutcome must hold a failure; it is dereferenced without a test.
void Report(const TObjectCheck& ACheck, long ASeed, const TSequence& ASequence, const TOutcome& AOutcome,
            bool AShrink) {
  const std::string& kind = AOutcome.Failure->Kind;
  std::printf("modelcheck %s: seed %ld fails at step %zu of %zu: %s: %s\n", ACheck.Name().c_str(), ASeed,
              AOutcome.FailedStep + 1, ASequence.size(), kind.c_str(), AOutcome.Failure->Detail.c_str());
  if (!AShrink) {
    std::printf("%s", PrintSequence(ACheck, ASequence, AOutcome).c_str());
    return;
  }
  // Makes the failing seed visible before the shrink, which may take long.
  std::fflush(stdout);
  auto [shortest, outcome] = Shrink(ACheck, ASequence, kind);
  std::printf("cut down to %zu steps:\n%s", shortest.size(),
              PrintSequence(ACheck, shortest, outcome).c_str());
  if (kind == "crash" || kind == "leak") {
    // Once more with the report shown.
    std::fflush(stdout);
    GQuietChildren = false;
    // The outcome is ignored; this run is made for what the child writes to stderr.
    RunIsolated(ACheck, shortest);
    GQuietChildren = true;
  }
  std::fflush(stdout);
}

}  // namespace

int main(int AArgc, char** AArgv) {
  if (AArgc < 2) return Usage();
  TOptions options;
  options.Name = AArgv[1];
  for (int i = 2; i < AArgc; ++i) {
    const std::string a = AArgv[i];
    if (a == "--seeds" && i + 1 < AArgc) {
      const std::string range = AArgv[++i];
      // "3-7" gives First 3 and Last 7; "5" without a dash gives 5 for both. An option that lacks
      // its value matches no branch and ends in the usage text.
      const size_t dash = range.find('-');
      options.First = std::atol(range.substr(0, dash).c_str());
      options.Last = dash == std::string::npos ? options.First : std::atol(range.substr(dash + 1).c_str());
    } else if (a == "--seed" && i + 1 < AArgc) {
      options.First = options.Last = std::atol(AArgv[++i]);
    } else if (a == "--steps" && i + 1 < AArgc) {
      options.Steps = std::atoi(AArgv[++i]);
    } else if (a == "--keep-going") {
      options.KeepGoing = true;
    } else if (a == "--isolate") {
      options.Isolate = true;
    } else if (a == "--leaks") {
      GLeakCheck = true;
    } else if (a == "--no-shrink") {
      options.Shrink = false;
    } else {
      return Usage();
    }
  }
  const TObjectCheck* check = nullptr;
  for (const TObjectCheck* c : Checks())
    if (c->Name() == options.Name) check = c;
  if (!check) return Usage();
  if (options.Last == 0) options.Last = check->ReplaySeeds();
  const int steps = options.Steps > 0 ? options.Steps : check->Steps();
  GCheckName = check->Name().c_str();
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(NoteDeath);
  ::signal(SIGALRM, OnAlarm);

  std::set<std::string> reported;
  long failures = 0;
  long runs = 0;
  for (long seed = options.First; seed <= options.Last; ++seed) {
    GCurrentSeed = seed;
    // A fresh generator for each seed makes a sequence depend on its seed and the step limit
    // alone, so a failing seed can be replayed by itself with the same --steps.
    TRandom random(static_cast<uint64_t>(seed));
    const TSequence sequence = check->Draw(random, steps);
    TOutcome outcome;
    if (options.Isolate) {
      outcome = RunIsolated(*check, sequence);
    } else {
      ::alarm(60);
      outcome = check->Run(sequence);
      ::alarm(0);
    }
    ++runs;
    if (!outcome.Failure) continue;
    ++failures;
    // The insertion succeeds just for a kind not seen before; later seeds with that kind get a
    // single line and no shrink.
    if (reported.insert(outcome.Failure->Kind).second)
      Report(*check, seed, sequence, outcome, options.Shrink);
    else
      std::printf("modelcheck %s: seed %ld fails as before: %s\n", check->Name().c_str(), seed,
                  outcome.Failure->Kind.c_str());
    if (!options.KeepGoing) break;
  }
  // The last seed is worked out from the runs made, since the loop may stop early: starting at 1
  // and failing on the third prints 1-3.
  std::printf("modelcheck %s: %ld sequences of up to %d steps (seeds %ld-%ld), %ld failed\n",
              check->Name().c_str(), runs, steps, options.First, options.First + runs - 1, failures);
  return failures == 0 ? 0 : 1;
}
