// The print-system seam of the visual layer: what a system that prints offers, its printers and
// print jobs that paint pages through a paint device (WindowSystem.h). Printers.h installs one and
// prints on it. Like the window system's seam it is header-only records and interfaces, so the Qt
// plugin serves it without any symbol of the platform.
#pragma once

#include <memory>
#include <vector>

#include "ui/WindowSystem.h"

namespace vcl {

/// A document being printed: pages painted through Device, one after another.
class IPrintJob {
 public:
  virtual ~IPrintJob() = default;
  /// Where the current page is painted, in device pixels from the page's printable top-left; a new
  /// page may come with a new device (the one before is gone then).
  virtual IPaintDevice& Device() = 0;
  /// The printable part of a page in device pixels.
  virtual TSize PageSize() = 0;
  /// Device pixels per inch.
  virtual Integer PixelsPerInch() = 0;
  /// Ends the current page and starts the next; False when the printer refused.
  virtual bool NewPage() = 0;
  /// Ends the document: True when it went out whole (its file written); False, with AError
  /// telling why, otherwise.
  virtual bool End(String& AError) = 0;
  /// Gives up the document; nothing more goes out.
  virtual void Abort() = 0;
};

/// What prints. Implementations may be used from several threads at once, each job by one.
class IPrintSystem {
 public:
  virtual ~IPrintSystem() = default;
  /// The names of the printers, in their order (the index a printer is chosen by).
  virtual std::vector<String> PrinterNames() = 0;
  /// The index of the system's default printer; -1 when there is none.
  virtual Integer DefaultPrinter() = 0;
  /// Starts a document named ATitle on printer AIndex, written into AFileName when that is not
  /// empty (a printer that only writes files needs one). Null, with AError telling why, when it
  /// cannot start.
  virtual std::unique_ptr<IPrintJob> BeginJob(Integer AIndex, StringView ATitle, StringView AFileName,
                                              String& AError) = 0;
};

/// The entry point of a window plugin that prints, exported under the name
/// "MirvaneCreatePrintSystem": a new print system (owned by the caller, kept to the end of the
/// process), or null with a message (UTF-8, at most AErrorSize bytes) in AError. The plugin's window
/// system is created first.
using TCreatePrintSystemFunc = IPrintSystem* (*)(char* AError, int AErrorSize);

}  // namespace vcl
