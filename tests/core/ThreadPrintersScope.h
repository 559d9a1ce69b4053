// Test support of the printers per thread: a print system installed and the units loaded as the
// module's load does, for the life of a scope.
#pragma once

#include "core/ThreadPrinters.h"
#include "runtime/QRLThreadCleanup.h"
#include "ui/Printers.h"

namespace printertest {

/// Installs ASystem, loads the clean-up registry and the printers per thread; unloads them and puts
/// back the print system before at the end.
class TThreadPrintersScope {
 public:
  explicit TThreadPrintersScope(vcl::IPrintSystem* ASystem) : FBefore(vcl::SetPrintSystem(ASystem)) {
    qrl::InitializeThreadCleanupUnit();
    core::InitializeThreadPrintersUnit();
  }
  ~TThreadPrintersScope() {
    core::FinalizeThreadPrintersUnit();
    qrl::FinalizeThreadCleanupUnit();
    vcl::SetPrintSystem(FBefore);
  }
  TThreadPrintersScope(const TThreadPrintersScope&) = delete;
  TThreadPrintersScope& operator=(const TThreadPrintersScope&) = delete;

 private:
  vcl::IPrintSystem* FBefore;
};

}  // namespace printertest
