#include "core/ThreadPrinters.h"

#include <mutex>

#include "base/ModuleInit.h"
#include "base/ScopeGuard.h"
#include "runtime/QRLThreadCleanup.h"

namespace core {

namespace {

// The print lock: re-entrant, as a critical section is. It lives to the end of the process (or
// the module's release), so a thread that prints while the unit finalises still finds it.
struct TPrintLock {
  std::recursive_mutex Lock;
};
std::recursive_mutex& PrintLock() { return vcl::ModuleLifetime<TPrintLock>().Lock; }

thread_local TThreadPrinter* tPrinter = nullptr;

// The printer the initialisation installed, and the one installed before it.
TThreadPrinter* gInstalled = nullptr;
vcl::TPrinter* gPrevious = nullptr;

}  // namespace

void TThreadPrinter::LockPrint(const qrl::CoreTypes::TProcRef<>& AProc) {
  std::lock_guard<std::recursive_mutex> guard(PrintLock());
  AProc();
}

void TThreadPrinter::SetPrinterIndex(vcl::Integer AValue) {
  LockPrint([&] {
    vcl::TPrinter* previous = vcl::SetPrinter(this);
    vcl::TScopeExit back([previous] { vcl::SetPrinter(previous); });
    vcl::TPrinter::SetPrinterIndex(AValue);
  });
}

TThreadPrinter* GetThreadPrinter() {
  if (!tPrinter) tPrinter = new TThreadPrinter();
  return tPrinter;
}

void FreeThreadPrinter() {
  if (!tPrinter || tPrinter == vcl::InstalledPrinter()) return;
  TThreadPrinter* printer = tPrinter;
  tPrinter = nullptr;
  delete printer;
}

void InitializeThreadPrintersUnit() {
  PrintLock();
  gInstalled = GetThreadPrinter();
  gPrevious = vcl::SetPrinter(gInstalled);
  qrl::RegisterFinalizeProc(&FreeThreadPrinter);
}

void FinalizeThreadPrintersUnit() {
  qrl::UnregisterFinalizeProc(&FreeThreadPrinter);
  if (!gInstalled) return;
  if (vcl::InstalledPrinter() == gInstalled) vcl::SetPrinter(gPrevious);
  if (tPrinter == gInstalled) tPrinter = nullptr;
  delete gInstalled;
  gInstalled = nullptr;
  gPrevious = nullptr;
}

}  // namespace core
