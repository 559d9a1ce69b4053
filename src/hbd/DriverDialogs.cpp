// The input query and the file-selection dialog of the bank drivers.
#include "hbd/DriverDialogs.h"

#include <atomic>

#include "core/QCLServices.h"
#include "os/FileSys.h"

namespace hbd {

namespace {

// Not owned here: the pointer is only stored and handed back, so whoever sets a provider keeps it
// alive while dialogs may use it. Null means no user interface.
std::atomic<IQvDriverDialogProvider*> gProvider{nullptr};

// Loads the pointer once, so the null test and the returned reference concern the same provider
// even if another thread exchanges it meanwhile.
IQvDriverDialogProvider& RequireProvider(const vcl::String& ACaption) {
  IQvDriverDialogProvider* provider = gProvider.load();
  if (provider == nullptr)
    throw core::EQvNoUserInterface(u"Dialog \"" + ACaption + u"\" nelze zobrazit: uživatelské rozhraní není k dispozici.");
  return *provider;
}

}  // namespace

// Answers the provider that was set before, so a caller can put it back afterwards.
IQvDriverDialogProvider* SetDriverDialogProvider(IQvDriverDialogProvider* AProvider) { return gProvider.exchange(AProvider); }

IQvDriverDialogProvider* DriverDialogProvider() { return gProvider.load(); }

bool QvInputDialog(vcl::TCustomForm*, const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue,
                   vcl::Integer, vcl::Integer, vcl::Integer, vcl::Integer, vcl::Char) {
  IQvDriverDialogProvider& provider = RequireProvider(ACaption);
  // The provider edits a copy: AValue keeps its old text when the query is refused or raises.
  vcl::String value = AValue;
  if (!provider.InputQuery(ACaption, ADescription, value)) return false;
  AValue = std::move(value);
  return true;
}

vcl::String ExecuteFileSelectionDialog(vcl::TCustomForm*, const vcl::String& ACaption, const vcl::String& AFolder,
                                       const vcl::String& AMask, const TQvGetFileDescriptionRoutine& ADescriptionRoutine,
                                       const vcl::String& ADefaultFile, core::TQvParameters* AParams) {
  IQvDriverDialogProvider& provider = RequireProvider(ACaption);
  vcl::String folder = AFolder;
  // "/srv/in" becomes "/srv/in/", because the result is built by plain concatenation. An empty
  // folder stays empty; a slash added there would point at the root.
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  std::vector<TQvFileSelectionItem> items;
  for (const os::FileInfo& info : os::FileSys::FindFiles(folder, AMask)) {
    if (info.Attr & os::FileSys::faDirectory) continue;
    TQvFileSelectionItem item;
    item.Name = info.Name;
    if (ADescriptionRoutine) item.Description = ADescriptionRoutine(info.Name, info);
    items.push_back(std::move(item));
  }
  // With no matching file the dialog is not shown and the answer is the same empty string as for a
  // cancelled choice.
  if (items.empty()) return {};
  const vcl::Integer chosen = provider.SelectFileKeepingLayout(ACaption, folder, items, static_cast<bool>(ADescriptionRoutine),
                                                               ADefaultFile, AParams);
  // The index counts in the order of items. With three files 0 to 2 are taken; -1 or 3 gives the
  // empty result.
  if (chosen < 0 || chosen >= static_cast<vcl::Integer>(items.size())) return {};
  return folder + items[static_cast<size_t>(chosen)].Name;
}

}  // namespace hbd
