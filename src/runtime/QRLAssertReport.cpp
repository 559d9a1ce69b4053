/*
 * Gets the wording of a failed check by raising and catching the class library's own assertion,
 * then hands that text to one process-wide reporter guarded by a mutex. The reporter is copied
 * under the lock and called outside it, so it may itself install another reporter without
 * deadlock.
 */
#include "runtime/QRLAssertReport.h"

#include <mutex>
#include <utility>

#include "base/Exceptions.h"
#include "runtime/QRLSystem.h"

namespace qrl {

namespace {

std::mutex& ReporterLock() {
  // Allocated once and not freed, so a destructor that reports during program exit still finds a
  // live mutex.
  static auto* lock = new std::mutex;
  return *lock;
}
TQvAssertionReporter& Reporter() {
  static auto* reporter = new TQvAssertionReporter;
  return *reporter;
}

}  // namespace

TQvAssertionReporter SetAssertionReporter(TQvAssertionReporter AReporter) {
  std::lock_guard<std::mutex> guard(ReporterLock());
  return std::exchange(Reporter(), std::move(AReporter));
}

void ReportAssertion(vcl::StringView AMessage, const char* AFile, int ALine) noexcept {
  try {
    vcl::String text;
    try {
      vcl::AssertFailed(AMessage, AFile, ALine);
    } catch (const vcl::EAssertionFailed& e) {
      text = e.Message();
    }
    TQvAssertionReporter reporter;
    {
      std::lock_guard<std::mutex> guard(ReporterLock());
      reporter = Reporter();
    }
    if (reporter)
      reporter(text);
    else
      QRLSystem::ODS(text);
  } catch (...) {
  }
}

}  // namespace qrl
