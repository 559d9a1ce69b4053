// The driver's dialogs on real windows.
#include "driverui/DriverWindows.h"

#include <mutex>

#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "components/FileSelectionDialog.h"
#include "components/ImageListACe.h"
#include "components/InputDialog.h"
#include "components/QCLDelayedEvent.h"
#include "components/QCLStyleHooks.h"
#include "components/WindowedUI.h"
#include "driverui/DriverUITexts.h"
#include "driverui/HBPropertiesDialog.h"
#include "runtime/QvApplicationContext.h"
#include "ui/WindowSystem.h"

namespace driverui {

using vcl::Integer;
using vcl::String;
// The component library's forms, controls and dialogs, on which these are built.
using namespace qcl;

namespace {

// Starts the driver's windowed user interface on demand and takes it down again. InitializeQCLUnit
// only registers a starter with the core; when that starter runs, it checks that windows can be
// opened, makes sure a window system is set, and installs one backend in the core and one dialog
// provider in the driver. Both objects are kept in the pointers below and are created and deleted
// under gStartLock. FinalizeQCLUnit undoes the installation. The provider has no state of its own
// and hands its calls to the component library's dialogs.
std::mutex gStartLock;
// Gives the process-wide context an image-list registry when it has none; the context frees it.
void RegisterImageLists() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  if (!context) return;
  vcl::IPtr<vcl::IInterface> present;
  // A repeated start ends here and keeps the registry already present. The caller holds
  // gStartLock, so two starts cannot both find it absent.
  if (context->TryGetExtension(IQvImageListACe::IID, present)) return;
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      IQvImageListACe::IID, vcl::New<TQvImageListACe>().As<vcl::IInterface>());
}
TQvWindowedUIBackend* gBackend = nullptr;
TQvWindowedDriverDialogs* gDialogs = nullptr;


}  // namespace

bool TQvWindowedDriverDialogs::InputQuery(const String& ACaption, const String& ADescription, String& AValue) {
  return QvInputDialog(nullptr, ACaption, ADescription, AValue);
}

Integer TQvWindowedDriverDialogs::SelectFile(const String& ACaption, const String& AFolder,
                                             const std::vector<hbd::TQvFileSelectionItem>& AItems,
                                             bool AHasDescriptions, const String& ADefaultFile) {
  return SelectFileKeepingLayout(ACaption, AFolder, AItems, AHasDescriptions, ADefaultFile, nullptr);
}

std::unique_ptr<hbd::IQvHBPropertiesDialog> TQvWindowedDriverDialogs::CreatePropertiesDialog(const String& ADriverName) {
  return CreateHBPropertiesDialog(ADriverName);
}

Integer TQvWindowedDriverDialogs::SelectFileKeepingLayout(const String& ACaption, const String& AFolder,
                                                          const std::vector<hbd::TQvFileSelectionItem>& AItems,
                                                          bool AHasDescriptions, const String& ADefaultFile,
                                                          core::TQvParameters* AParams) {
  // The statement files are listed in the platform data grid.
  businessui::UsePlatformGridInSelectionDialogs();
  // The rows keep the order of AItems, so the index the dialog returns can be used on AItems
  // directly.
  std::vector<TQvFileSelectionRow> rows;
  rows.reserve(AItems.size());
  for (const hbd::TQvFileSelectionItem& item : AItems) rows.push_back({item.Name, item.Description});
  return ExecuteFileSelection(nullptr, ACaption, AFolder, rows, AHasDescriptions, ADefaultFile, AParams);
}

bool StartWindowedUserInterface(String& AReason) {
  try {
    std::lock_guard<std::mutex> lock(gStartLock);
    if (!CanOpenWindows(AReason)) return false;
    // A window system that is already set is kept, so the native one is loaded only when there is
    // none.
    if (vcl::WindowSystem() == nullptr) {
      String error;
      vcl::IWindowSystem* system = vcl::LoadNativeWindowSystem(error);
      if (system == nullptr) {
        AReason = SWindowsCannotShow + error;
        return false;
      }
      vcl::SetWindowSystem(system);
    }
    // The objects are created once and reused by later starts. If a step below throws, they stay
    // in the pointers and the next start picks them up.
    if (gBackend == nullptr) gBackend = new TQvWindowedUIBackend;
    if (gDialogs == nullptr) gDialogs = new TQvWindowedDriverDialogs;
    RegisterImageLists();
    core::SetUIBackend(gBackend);
    hbd::SetDriverDialogProvider(gDialogs);
    return true;
  } catch (const std::exception& e) {
    AReason = vcl::Utf8ToString(e.what());
    return false;
  }
}

void InitializeQCLUnit() {
  core::SetUIBackendStarter(&StartWindowedUserInterface);
  RegisterQCLStyleHooks();
}

void FinalizeQCLUnit() {
  UnRegisterQCLStyleHooks();
  // The delayed-event windows of actions go while the window system is still there.
  FreeDelayedEvents();
  core::SetUIBackendStarter(nullptr);
  std::lock_guard<std::mutex> lock(gStartLock);
  // The core and the driver hold plain pointers, so these are withdrawn before the objects are
  // deleted. A backend or provider that someone else has set meanwhile stays in place.
  if (gBackend != nullptr && core::UIBackend() == gBackend) core::SetUIBackend(nullptr);
  if (gDialogs != nullptr && hbd::DriverDialogProvider() == gDialogs) hbd::SetDriverDialogProvider(nullptr);
  delete gBackend;
  gBackend = nullptr;
  delete gDialogs;
  gDialogs = nullptr;
}

}  // namespace driverui
