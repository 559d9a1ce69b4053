// The input query and the file-selection dialog of the bank drivers.
#include "driver/DriverDialogs.h"

#include <algorithm>
#include <atomic>

#include "base/SysUtils.h"
#include "core/QCLServices.h"
#include "driver/DriverTexts.h"
#include "driver/HBDriver.h"
#include "os/FileSys.h"

namespace hbd {

namespace {

// Routes both driver dialogs to one process-wide provider, held in an atomic pointer that does not
// own it. Each dialog function gets the provider through RequireProvider before it asks or
// searches anything, so a missing provider ends the call with an exception. The file dialog then
// collects, sorts and describes the matches and turns the index the provider returns into a path.
std::atomic<IQvDriverDialogProvider*> gProvider{nullptr};

// Loads the pointer once, so the null check and the returned reference concern the same provider
// even if another thread swaps it. The provider must outlive the dialog call.
IQvDriverDialogProvider& RequireProvider(const vcl::String& ACaption) {
  IQvDriverDialogProvider* provider = gProvider.load();
  if (provider == nullptr) throw core::EQvNoUserInterface(vcl::Format(SDialogNotShown, {ACaption}));
  return *provider;
}

}  // namespace

// The exchange is one atomic step, so the result is exactly the provider replaced; nested scoped
// installers must therefore end in reverse order.
IQvDriverDialogProvider* SetDriverDialogProvider(IQvDriverDialogProvider* AProvider) { return gProvider.exchange(AProvider); }

IQvDriverDialogProvider* DriverDialogProvider() { return gProvider.load(); }

std::unique_ptr<IQvHBPropertiesDialog> IQvDriverDialogProvider::CreatePropertiesDialog(const vcl::String&) {
  return nullptr;
}

bool QvInputDialog(vcl::TCustomForm*, const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue,
                   vcl::Integer, vcl::Integer, vcl::Integer, vcl::Integer, vcl::Char) {
  IQvDriverDialogProvider& provider = RequireProvider(ACaption);
  // The provider edits a copy, so a cancel or an exception leaves AValue untouched.
  vcl::String value = AValue;
  if (!provider.InputQuery(ACaption, ADescription, value)) return false;
  AValue = std::move(value);
  return true;
}

vcl::String ExecuteFileSelectionDialog(vcl::TCustomForm*, const vcl::String& ACaption, const vcl::String& AFolder,
                                       const vcl::String& AMask, const TQvGetFileDescriptionRoutine& ADescriptionRoutine,
                                       const vcl::String& ADefaultFile, core::TQvParameters* AParams,
                                       bool* ANoFileMatched) {
  if (ANoFileMatched) *ANoFileMatched = false;
  IQvDriverDialogProvider& provider = RequireProvider(ACaption);
  vcl::String folder = AFolder;
  // An empty folder stays empty, since a lone "/" would mean the root.
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  // Several masks are separated by ";"; a file matching more than one is listed once.
  std::vector<os::FileInfo> found;
  // For "*.TXT;*.CSV" start goes 0, 6, 12 and the loop ends; a trailing ";" only yields an empty
  // mask, which is skipped.
  for (size_t start = 0; start <= AMask.size();) {
    size_t end = AMask.find(u';', start);
    if (end == vcl::String::npos) end = AMask.size();
    const vcl::String mask = vcl::Trim(vcl::StringView(AMask).substr(start, end - start));
    if (!mask.empty())
      for (os::FileInfo& info : os::FileSys::FindFiles(folder, mask))
        if (std::none_of(found.begin(), found.end(), [&](const os::FileInfo& AF) { return AF.Name == info.Name; }))
          found.push_back(std::move(info));
    start = end + 1;
  }
  // Sorted before items is built, because the provider's index refers to that order.
  std::sort(found.begin(), found.end(), [](const os::FileInfo& AA, const os::FileInfo& AB) { return AA.Name < AB.Name; });
  std::vector<TQvFileSelectionItem> items;
  for (const os::FileInfo& info : found) {
    if (info.Attr & os::FileSys::faDirectory) continue;
    TQvFileSelectionItem item;
    item.Name = info.Name;
    if (ADescriptionRoutine) item.Description = ADescriptionRoutine(info.Name, info);
    items.push_back(std::move(item));
  }
  if (items.empty()) {
    if (ANoFileMatched) *ANoFileMatched = true;
    return {};
  }
  const vcl::Integer chosen = provider.SelectFileKeepingLayout(ACaption, folder, items, static_cast<bool>(ADescriptionRoutine),
                                                               ADefaultFile, AParams);
  // Cancel and an index outside the list both give an empty path; only ANoFileMatched tells them
  // from an empty listing.
  if (chosen < 0 || chosen >= static_cast<vcl::Integer>(items.size())) return {};
  return folder + items[static_cast<size_t>(chosen)].Name;
}

}  // namespace hbd
