// The printers of the visual layer: the installed print system (PrintSystem.h) and the class
// library's printer object over it, with the process-wide printer.
//
// One print system is installed at a time. The Qt one lives in the window plugin (Qt's print support:
// a PDF printer that writes a file, and the system's printers where it has any); LoadNativePrintSystem
// starts it. Without one there are no printers.
//
//   vcl::TPrinter printer;
//   printer.SetPrinterIndex(0);               // the PDF printer of the Qt print system
//   printer.FileName = u"/tmp/list.pdf";
//   printer.BeginDoc();
//   printer.Canvas()->TextOut(100, 100, u"Výpis");
//   printer.EndDoc();                         // the file appears whole, or not at all
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "ui/PrintSystem.h"

namespace vcl {

class TCanvas;

/// The installed print system. When none was installed, the main thread's first call starts the
/// native one (LoadNativePrintSystem) and keeps it when it starts; null when there is none.
IPrintSystem* PrintSystem();
/// Installs AValue (null: none, and no native one is started on its own) and returns the one
/// installed before. Install before printing: a printer keeps the system it began a document with
/// until the document ends.
IPrintSystem* SetPrintSystem(IPrintSystem* AValue) noexcept;
/// The print system of the window plugin (LoadNativeWindowSystem, whose display rules it follows),
/// started on the first call and kept; null, with AError telling why, when the plugin cannot be
/// loaded or has no print system. Call it on the main thread first: Qt starts on the thread that
/// loads it. Never raises.
IPrintSystem* LoadNativePrintSystem(String& AError);

/// A printer's failures: a printer index out of range, no printer, a document that cannot start or
/// end, a call out of order.
VCL_DECLARE_EXCEPTION(EPrinter, Exception);

/// The class library's printer: chooses one of the print system's printers and prints documents on
/// it through Canvas. One object serves one thread at a time.
class TPrinter : public TObject {
  VCL_CLASS(TPrinter, TObject)
 public:
  TPrinter();
  /// A document still printing is aborted.
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  /// The names of the printers, read from the print system on the first call.
  TStrings* Printers();
  /// The chosen printer; the default printer until one is chosen (-1 when there is none).
  Integer PrinterIndex();
  /// Chooses printer AValue (-1: the default). Raises EPrinter "Printer index out of range" for any
  /// other index outside the list, "There is no default printer currently selected" for -1 without
  /// printers, and "Printing in progress" while a document prints; the choice is then unchanged.
  void SetPrinterIndex(Integer AValue);

  /// The document's name.
  String Title;
  /// The file the document is written into (the PDF printer needs one; empty: the printer's own
  /// output). It appears when the document ends, whole: the pages go into another name beside it
  /// first, removed when the document fails or is aborted.
  String FileName;

  /// Starts a document on the chosen printer; its first page is current. Raises EPrinter when a
  /// document is already printing, there is no printer, or the print system cannot start it.
  void BeginDoc();
  /// Ends the document; raises EPrinter when it could not go out whole (nothing is left under
  /// FileName then) or none is printing.
  void EndDoc();
  /// Gives up the document (nothing is left under FileName); raises EPrinter when none is printing.
  void Abort();
  /// Starts the next page; raises EPrinter when none is printing.
  void NewPage();

  /// Paints on the current page while a document prints.
  TCanvas* Canvas();
  bool Printing() const noexcept { return FJob != nullptr; }
  /// The current page, from 1; 0 while none prints.
  Integer PageNumber() const noexcept { return FPageNumber; }
  /// The printable page in device pixels (0 while none prints).
  Integer PageWidth();
  Integer PageHeight();

 private:
  void CheckPrinting(bool AValue) const;
  void DropPart() noexcept;

  std::unique_ptr<TStringList> FPrinters;
  Integer FPrinterIndex = -1;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<IPrintJob> FJob;
  String FPartName;  // the name the pages go into until the document ends
  Integer FPageNumber = 0;
};

/// The process-wide printer, made on the first call when none is installed (and freed at the end of
/// the process). Not for several threads at once: a thread of its own prints on its own TPrinter.
TPrinter* Printer();
/// Installs APrinter (not owned) as the process-wide printer and returns the one installed before
/// (null when none was). The printer Printer() made stays this layer's, freed at the end of the
/// process. Null uninstalls.
TPrinter* SetPrinter(TPrinter* APrinter) noexcept;
/// The installed process-wide printer without making one; null when none is.
TPrinter* InstalledPrinter() noexcept;

}  // namespace vcl
