// The file iterator.
#include "components/QCLFileIterator.h"

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/ScopeGuard.h"
#include "components/ComponentsTexts.h"
#include "os/FileSys.h"

namespace qcl {

namespace {

vcl::Integer PackFileTime(vcl::TDateTime ATime) {
  vcl::Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  vcl::DecodeDateTime(ATime, y, mo, d, h, mi, s, ms);
  // Seven bits of years from 1980: a time outside them has no packed form.
  if (y < 1980 || y > 2107) return 0;
  const uint32_t packed = (static_cast<uint32_t>(y - 1980) << 25) | (static_cast<uint32_t>(mo) << 21) |
                          (static_cast<uint32_t>(d) << 16) | (static_cast<uint32_t>(h) << 11) |
                          (static_cast<uint32_t>(mi) << 5) | (static_cast<uint32_t>(s) / 2);
  return static_cast<vcl::Integer>(packed);
}

}  // namespace

void TQCLCustFileIterator::CheckIdle() const {
  if (FStatus != fsIdle) throw EQCLFileIteratorError(SFileSearchBusy);
}

void TQCLCustFileIterator::SetOptions(TQCLFileIteratorOptions AValue) {
  CheckIdle();
  FOptions = AValue;
}

void TQCLCustFileIterator::SetRootFolder(const vcl::String& AValue) {
  CheckIdle();
  FRootFolder = AValue;
}

void TQCLCustFileIterator::Iterate() {
  if (FStatus != fsIdle) throw EQCLFileIteratorError(SFileSearchUnavailable);
  if (!OnAddFile && !OnAddFileQuery) return;
  FStatus = fsActive;
  // A handler may free the iterator (its dialog closed while the walk runs): the walk then ends,
  // and nothing of the freed iterator is touched.
  const vcl::TComponentWatch<TQCLCustFileIterator> self(this);
  vcl::TScopeExit idle([&] {
    if (!self) return;
    FStatus = fsIdle;
    FSearched.clear();
  });
  vcl::TScopeExit terminate([&] {
    if (self) DoTerminate();
  });
  DoActivate();
  if (self) SearchFolder(FRootFolder);
}

void TQCLCustFileIterator::Cancel() {
  TQCLFileIteratorStatus active = fsActive;
  FStatus.compare_exchange_strong(active, fsTerminated);  // an idle iterator stays idle
}

void TQCLCustFileIterator::SearchFolder(const vcl::String& AFolder) {
  vcl::String folder = AFolder;
  if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  const vcl::String prefix = folder == u"/" ? folder : folder + u"/";
  if (os::FileId id; os::FileSys::GetFileId(folder, id) && !FSearched.insert(id).second) return;
  const vcl::TComponentWatch<TQCLCustFileIterator> self(this);  // a handler may free the iterator
  for (const os::FileInfo& entry : os::FileSys::FindFiles(folder, u"*")) {
    if (!self || FStatus == fsTerminated) return;
    if (entry.Attr & os::FileSys::faDirectory) {
      if ((FOptions & fiRecurseFolders) && !entry.Name.starts_with(u".")) SearchFolder(prefix + entry.Name);
      continue;
    }
    TQCLFileInfo info;
    if (FOptions & fiDetails) {
      info.Size = static_cast<vcl::Integer>(static_cast<uint32_t>(entry.Size));
      info.Time = PackFileTime(entry.Time);
      info.Attr = static_cast<vcl::Integer>(entry.Attr);
    }
    const vcl::String name = (FOptions & fiPath) ? prefix + entry.Name : entry.Name;
    bool canAdd = true;
    DoAddFileQuery(name, info, canAdd);
    if (canAdd && self) DoAddFile(name, info);
  }
}

// A handler may replace itself, or free the iterator, as it runs: the copy called runs to its end.
void TQCLCustFileIterator::DoAddFile(const vcl::String& AFileName, const TQCLFileInfo& AFileInfo) {
  if (const TQCLAddFileEvent handler = OnAddFile) handler(this, AFileName, AFileInfo);
}

void TQCLCustFileIterator::DoAddFileQuery(const vcl::String& AFileName, const TQCLFileInfo& AFileInfo, bool& ACanAdd) {
  if (const TQCLAddFileQueryEvent handler = OnAddFileQuery) handler(this, AFileName, AFileInfo, ACanAdd);
}

void TQCLCustFileIterator::DoActivate() {
  if (OnActivate) OnActivate(this);
}

void TQCLCustFileIterator::DoTerminate() {
  if (OnTerminate) OnTerminate(this);
}

}  // namespace qcl
