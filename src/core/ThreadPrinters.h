// Printers per thread: every thread prints on a printer object of its own (TThreadPrinter), made on
// its first use and freed when the thread ends (the per-thread clean-up registry runs
// FreeThreadPrinter); printing that must not interleave with another thread's runs under one
// process-wide print lock (LockPrint), under which the choice of a printer is made too.
//
//   core::TThreadPrinter* printer = core::GetThreadPrinter();
//   core::TThreadPrinter::LockPrint([&] {
//     printer->SetPrinterIndex(0);
//     printer->FileName = u"/tmp/list.pdf";
//     printer->BeginDoc();
//     printer->Canvas()->TextOut(100, 100, u"Výpis");
//     printer->EndDoc();
//   });
//
// The unit's initialisation makes the initialising thread's printer the process-wide one
// (vcl::SetPrinter); that one is never freed by FreeThreadPrinter, only by the finalisation.
#pragma once

#include "runtime/QRLFunctional.h"
#include "ui/Printers.h"

namespace core {

/// The class library's printer for one thread, choosing its printer under the print lock.
class TThreadPrinter : public vcl::TPrinter {
  VCL_CLASS(TThreadPrinter, vcl::TPrinter)
 public:
  /// Runs AProc holding the process-wide print lock, which is released on every path; AProc's
  /// exception goes on to the caller. The lock is re-entrant: AProc may call LockPrint again.
  static void LockPrint(const qrl::CoreTypes::TProcRef<>& AProc);

  /// The chosen printer (see vcl::TPrinter::PrinterIndex).
  vcl::Integer PrinterIndex() { return vcl::TPrinter::PrinterIndex(); }
  /// Chooses printer AValue as vcl::TPrinter::SetPrinterIndex does, under the print lock with this
  /// printer installed as the process-wide one meanwhile; the process-wide printer is back as it was
  /// and the lock free afterwards, also when the index is refused (vcl::EPrinter, which goes on).
  void SetPrinterIndex(vcl::Integer AValue);
};

/// The calling thread's printer, made on the first call and kept for the thread.
TThreadPrinter* GetThreadPrinter();
/// Frees the calling thread's printer (a later GetThreadPrinter makes a new one); nothing when the
/// thread has none, or when its printer is the process-wide one. Registered in the per-thread
/// clean-up registry, so a platform thread's printer goes with the thread.
void FreeThreadPrinter();

/// Load-time work: makes the print lock, installs the loading thread's printer as the process-wide
/// one and registers FreeThreadPrinter.
void InitializeThreadPrintersUnit();
/// Unload-time work: unregisters FreeThreadPrinter (running it once on this thread), puts back the
/// process-wide printer that was installed before and frees the one the initialisation installed.
void FinalizeThreadPrintersUnit();

}  // namespace core
