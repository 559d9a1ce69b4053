/*
 * Prints documents through an installed print system and keeps the process-wide printer. A
 * TPrinter resolves a printer index, has the system begin a job, and points its canvas at the
 * job's device until the document ends. With a FileName set, the pages are written under a
 * temporary name, which EndDoc renames into place and a failure or Abort deletes. The job pointer
 * doubles as the printing state, so calls are checked against it and raise EPrinter when out of
 * order. The print system is held in atomics, the process-wide printer behind a mutex.
 */
#include "ui/Printers.h"

#include <atomic>
#include <mutex>
#include <string>

#include "base/SysError.h"
#include "base/Thread.h"
#include "base/Utf.h"
#include "os/system/SysFile.h"
#include "ui/Graphics.h"

namespace vcl {

namespace {

constexpr const char16_t* SPrinterIndexError = u"Printer index out of range";
constexpr const char16_t* SNoDefaultPrinter = u"There is no default printer currently selected";
constexpr const char16_t* SPrinting = u"Printing in progress";
constexpr const char16_t* SNotPrinting = u"Printer is not currently printing";

std::atomic<IPrintSystem*> gPrintSystem{nullptr};
std::atomic<bool> gPrintSystemChosen{false};  // installed by a caller, or the native one tried

std::mutex& PrinterLock() {
  static std::mutex lock;
  return lock;
}
TPrinter* gPrinter = nullptr;  // the installed process-wide printer

// The printer Printer() made, freed at the end of the process.
std::unique_ptr<TPrinter>& MadePrinter() {
  static std::unique_ptr<TPrinter> made;
  return made;
}

}  // namespace

// A thread other than the main one gets null until a system is installed, and does not use up the
// single attempt. The flag is set before loading, so a failed load is not tried again.
IPrintSystem* PrintSystem() {
  if (IPrintSystem* installed = gPrintSystem.load()) return installed;
  if (gPrintSystemChosen.load() || !IsMainThread()) return nullptr;
  gPrintSystemChosen = true;
  String why;
  IPrintSystem* native = LoadNativePrintSystem(why);
  IPrintSystem* none = nullptr;
  // Stores the native system only if the pointer is still null, so one installed during the load
  // wins and is what gets returned.
  gPrintSystem.compare_exchange_strong(none, native);
  return gPrintSystem.load();
}

IPrintSystem* SetPrintSystem(IPrintSystem* AValue) noexcept {
  gPrintSystemChosen = true;
  return gPrintSystem.exchange(AValue);
}

// ---------------------------------------------------------------------------------------------------
// TPrinter

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (!FJob) return;
  FJob->Abort();
  FJob.reset();
  DropPart();
}

TStrings* TPrinter::Printers() {
  if (!FPrinters) {
    FPrinters = std::make_unique<TStringList>();
    if (IPrintSystem* system = PrintSystem())
      for (const String& name : system->PrinterNames()) FPrinters->Add(name);
  }
  return FPrinters.get();
}

// Remembers the default once it is found. While there is none the field stays -1, so the next call
// asks again.
Integer TPrinter::PrinterIndex() {
  if (FPrinterIndex == -1) {
    IPrintSystem* system = Printers()->Count() > 0 ? PrintSystem() : nullptr;
    const Integer def = system ? system->DefaultPrinter() : -1;
    if (def >= 0 && def < Printers()->Count()) FPrinterIndex = def;
  }
  return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(Integer AValue) {
  CheckPrinting(false);
  if (AValue == -1) {
    // PrinterIndex() looks up the default only when the field is -1, hence the reset first and the
    // restore when nothing is found.
    const Integer chosen = FPrinterIndex;
    FPrinterIndex = -1;
    if (PrinterIndex() == -1) {
      FPrinterIndex = chosen;
      throw EPrinter(SNoDefaultPrinter);
    }
    return;
  }
  if (AValue < 0 || AValue >= Printers()->Count()) throw EPrinter(SPrinterIndexError);
  FPrinterIndex = AValue;
}

void TPrinter::CheckPrinting(bool AValue) const {
  if (Printing() != AValue) throw EPrinter(AValue ? SNotPrinting : SPrinting);
}

void TPrinter::DropPart() noexcept {
  if (FPartName.empty()) return;
  os::sys::DeleteFile(StringToUtf8(FPartName).c_str());
  FPartName.clear();
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  const Integer index = PrinterIndex();
  IPrintSystem* system = PrintSystem();
  if (index < 0 || !system) throw EPrinter(SNoDefaultPrinter);
  // The pages go into a name of their own beside the file; EndDoc puts the whole document in place.
  const String part = FileName.empty() ? String() : FileName + u".part~";
  String why;
  std::unique_ptr<IPrintJob> job = system->BeginJob(index, Title, part, why);
  if (!job) {
    if (!part.empty()) os::sys::DeleteFile(StringToUtf8(part).c_str());
    throw EPrinter(why);
  }
  // Members change only once the job exists, so a refused start leaves the printer idle and ready
  // for another BeginDoc.
  FPartName = part;
  FJob = std::move(job);
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetDevice(&FJob->Device());
  FPageNumber = 1;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // Taking the job out first makes Printing() false on each way out, including the throws below.
  // The canvas lets go of the device before the job that owns it is destroyed, and the job is gone
  // before the file is renamed or deleted.
  std::unique_ptr<IPrintJob> job = std::move(FJob);
  FCanvas->SetDevice(nullptr);
  FPageNumber = 0;
  String why;
  const bool whole = job->End(why);
  job.reset();
  if (!whole) {
    DropPart();
    throw EPrinter(why);
  }
  if (FPartName.empty()) return;
  if (const int err = os::sys::RenameFile(StringToUtf8(FPartName).c_str(), StringToUtf8(FileName).c_str())) {
    DropPart();
    throw EPrinter(u"Cannot create file \"" + FileName + u"\". " + SysErrorMessage(err));
  }
  FPartName.clear();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  FJob->Abort();
  FJob.reset();
  FCanvas->SetDevice(nullptr);
  FPageNumber = 0;
  DropPart();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  const bool next = FJob->NewPage();
  // The device is set again even after a refusal, as the canvas must not keep a stale one. The
  // page number moves only on success.
  FCanvas->SetDevice(&FJob->Device());  // each page may have a device of its own
  if (!next) throw EPrinter(u"Printer refused a new page");
  ++FPageNumber;
}

TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  return FCanvas.get();
}

Integer TPrinter::PageWidth() { return FJob ? FJob->PageSize().cx : 0; }

Integer TPrinter::PageHeight() { return FJob ? FJob->PageSize().cy : 0; }

// ---------------------------------------------------------------------------------------------------
// The process-wide printer

TPrinter* Printer() {
  std::lock_guard<std::mutex> guard(PrinterLock());
  if (!gPrinter) {
    // The made printer outlives being uninstalled: after SetPrinter(nullptr) the next call hands
    // out the same object again.
    if (!MadePrinter()) MadePrinter() = std::make_unique<TPrinter>();
    gPrinter = MadePrinter().get();
  }
  return gPrinter;
}

TPrinter* SetPrinter(TPrinter* APrinter) noexcept {
  std::lock_guard<std::mutex> guard(PrinterLock());
  TPrinter* previous = gPrinter;
  gPrinter = APrinter;
  return previous;
}

TPrinter* InstalledPrinter() noexcept {
  std::lock_guard<std::mutex> guard(PrinterLock());
  return gPrinter;
}

}  // namespace vcl
