// The file iterator: a non-visual component that walks a folder tree on the caller's thread and
// reports every file through events; a query event may reject a file before it is reported.
//
//   qcl::TQCLFileIterator files(nullptr);
//   files.SetRootFolder(u"/data/import");
//   files.SetOptions({qcl::fiPath});                        // names with folders, root folder only
//   files.OnAddFile = [&](vcl::TObject*, const vcl::String& AName, const qcl::TQCLFileInfo&) { ... };
//   files.Iterate();
//
// Entries come in name order. Folders whose names begin with "." are never entered; files with
// such names are reported. Cancel (from a handler) stops the walk after the current entry; a handler
// that frees the iterator ends the walk at once.
#pragma once

#include <atomic>
#include <functional>
#include <set>

#include "base/Component.h"
#include "base/Events.h"
#include "base/Exceptions.h"
#include "os/FileSys.h"

namespace qcl {

enum TQCLFileIteratorOption : vcl::Byte { fiPath = 1, fiDetails = 2, fiRecurseFolders = 4 };
/// A set of TQCLFileIteratorOption bits.
using TQCLFileIteratorOptions = vcl::Byte;
enum TQCLFileIteratorStatus { fsIdle, fsActive, fsTerminated };

/// What is reported of a file: its size cut to 32 bits, its modification time packed as the
/// class library packs file dates (seconds / 2 in bits 0-4, minutes 5-10, hours 11-15, day 16-20,
/// month 21-24, year - 1980 from bit 25; 0 for a time outside the years 1980 to 2107), and its
/// attributes (os::FileSys::fa... bits).
struct TQCLFileInfo {
  vcl::Integer Size = 0;
  vcl::Integer Time = 0;
  vcl::Integer Attr = 0;
};

using TQCLAddFileEvent = std::function<void(vcl::TObject* Sender, const vcl::String& FileName, const TQCLFileInfo& FileInfo)>;
using TQCLAddFileQueryEvent = std::function<void(vcl::TObject* Sender, const vcl::String& FileName,
                                                 const TQCLFileInfo& FileInfo, bool& CanAdd)>;

/// Failures of the file iterator.
class EQCLFileIteratorError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQCLFileIteratorError"; }
};

class TQCLCustFileIterator : public vcl::TComponent {
  VCL_CLASS(TQCLCustFileIterator, vcl::TComponent)
 public:
  /// Idle, options fiPath, fiDetails and fiRecurseFolders, root folder "/".
  explicit TQCLCustFileIterator(vcl::TComponent* AOwner = nullptr) : vcl::TComponent(AOwner) {}

  /// Walks RootFolder: OnActivate, the files, OnTerminate (also when a handler raised; the walk
  /// still counts as running there), then idle again. Nothing at all happens without OnAddFile and OnAddFileQuery. Raises
  /// EQCLFileIteratorError "Vyhledávání souborů není v této chvíli dostupné, zkuste je spustit
  /// později." when a walk is already running.
  void Iterate();
  /// Stops a running walk after the current entry; nothing when idle. May be called from another
  /// thread (the walk sees it at its next entry).
  void Cancel();

  TQCLFileIteratorStatus Status() const noexcept { return FStatus.load(); }
  bool IsIdle() const noexcept { return FStatus.load() == fsIdle; }
  TQCLFileIteratorOptions Options() const noexcept { return FOptions; }
  /// Raises EQCLFileIteratorError "Nelze měnit nastavení v průběhu vyhledávání, zkuste změnu
  /// provést později." during a walk (the value stays).
  void SetOptions(TQCLFileIteratorOptions AValue);
  const vcl::String& RootFolder() const noexcept { return FRootFolder; }
  /// Raises as SetOptions during a walk.
  void SetRootFolder(const vcl::String& AValue);

  TQCLAddFileEvent OnAddFile;
  TQCLAddFileQueryEvent OnAddFileQuery;
  vcl::TNotifyEvent OnActivate;
  vcl::TNotifyEvent OnTerminate;

 protected:
  /// Reports the files of AFolder (a trailing "/" ignored) and, with fiRecurseFolders, walks its
  /// folders as they come. A folder that cannot be listed gives nothing. Every real folder is
  /// searched once in a walk: a folder reached again (through a link to a folder already searched,
  /// or to one of its parents) gives nothing, so links neither repeat files nor loop.
  virtual void SearchFolder(const vcl::String& AFolder);
  virtual void DoAddFile(const vcl::String& AFileName, const TQCLFileInfo& AFileInfo);
  virtual void DoAddFileQuery(const vcl::String& AFileName, const TQCLFileInfo& AFileInfo, bool& ACanAdd);
  virtual void DoActivate();
  virtual void DoTerminate();

 private:
  void CheckIdle() const;

  TQCLFileIteratorOptions FOptions = fiPath | fiDetails | fiRecurseFolders;
  /// Atomic: Cancel may come from another thread while the walk reads it at every entry.
  std::atomic<TQCLFileIteratorStatus> FStatus{fsIdle};
  vcl::String FRootFolder = u"/";
  std::set<os::FileId> FSearched;  ///< the folders searched in the running walk
};

/// The file iterator the platform's forms use.
class TQCLFileIterator : public TQCLCustFileIterator {
  VCL_CLASS(TQCLFileIterator, TQCLCustFileIterator)
 public:
  using TQCLCustFileIterator::TQCLCustFileIterator;
};

}  // namespace qcl
