// The two modal dialogs through which a bank driver asks the user for input in visual runs: the
// input query (one line of text) and the file-selection dialog (one file of a folder, with a
// description column). They are shown by a dialog provider that the user interface installs; tests
// install a scripted one. With no provider installed a dialog raises core::EQvNoUserInterface
// naming its caption before anything is done, so a run without a user interface never waits.
//
//   vcl::String prefix = u"0000";
//   if (!hbd::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", prefix)) return 0;
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Types.h"

namespace vcl {
class TCustomForm;
}  // namespace vcl
namespace os {
struct FileInfo;
}  // namespace os
namespace core {
class TQvParameters;
}  // namespace core

namespace hbd {

class IQvHBPropertiesDialog;

/// One listed file of the file-selection dialog.
struct TQvFileSelectionItem {
  vcl::String Name;         ///< the file's name without its folder
  vcl::String Description;  ///< the description column (empty when the dialog has none)
};

/// What shows the dialogs. Called on the thread that asks.
class IQvDriverDialogProvider {
 public:
  virtual ~IQvDriverDialogProvider() = default;
  /// Asks for one line of text; AValue holds the proposed text and receives the edited one. True
  /// on OK, False on cancel.
  virtual bool InputQuery(const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue) = 0;
  /// Lets the user pick one of AItems (sorted by name); returns its index, or -1 on cancel.
  /// AHasDescriptions tells whether the description column is shown.
  virtual vcl::Integer SelectFile(const vcl::String& ACaption, const vcl::String& AFolder,
                                  const std::vector<TQvFileSelectionItem>& AItems, bool AHasDescriptions,
                                  const vcl::String& ADefaultFile) = 0;
  /// SelectFile with the caller's list AParams (may be null), in which the dialog keeps its
  /// placement and column widths from one call to the next. The default keeps nothing.
  virtual vcl::Integer SelectFileKeepingLayout(const vcl::String& ACaption, const vcl::String& AFolder,
                                               const std::vector<TQvFileSelectionItem>& AItems, bool AHasDescriptions,
                                               const vcl::String& ADefaultFile, core::TQvParameters* AParams) {
    (void)AParams;
    return SelectFile(ACaption, AFolder, AItems, AHasDescriptions, ADefaultFile);
  }
  /// The properties dialog of the driver named ADriverName on this provider's forms; null when it
  /// has none for that driver (the default), and the driver then keeps its properties as they are.
  virtual std::unique_ptr<IQvHBPropertiesDialog> CreatePropertiesDialog(const vcl::String& ADriverName);
};

/// Installs the process-wide dialog provider (null removes it) and returns the previous one. The
/// caller keeps ownership.
IQvDriverDialogProvider* SetDriverDialogProvider(IQvDriverDialogProvider* AProvider);
/// The installed provider, or null.
IQvDriverDialogProvider* DriverDialogProvider();

/// Installs a provider for the life of the object.
class TQvScopedDriverDialogProvider {
 public:
  explicit TQvScopedDriverDialogProvider(IQvDriverDialogProvider* AProvider)
      : FPrevious(SetDriverDialogProvider(AProvider)) {}
  ~TQvScopedDriverDialogProvider() { SetDriverDialogProvider(FPrevious); }
  TQvScopedDriverDialogProvider(const TQvScopedDriverDialogProvider&) = delete;
  TQvScopedDriverDialogProvider& operator=(const TQvScopedDriverDialogProvider&) = delete;

 private:
  IQvDriverDialogProvider* FPrevious;
};

/// The input query: True with the edited AValue on OK, False (AValue unchanged) on cancel. The
/// parent form, help context and size additions are passed on by the user interface only. Raises
/// core::EQvNoUserInterface when no provider is installed.
bool QvInputDialog(vcl::TCustomForm* AParentForm, const vcl::String& ACaption, const vcl::String& ADescription,
                   vcl::String& AValue, vcl::Integer AHelpContext = 0, vcl::Integer AWidthAddition = 0,
                   vcl::Integer AEditMaxLength = 0, vcl::Integer AHeightAddition = 0,
                   vcl::Char APasswordChar = u'\0');

/// The description of one listed file, from its name and facts.
using TQvGetFileDescriptionRoutine = std::function<vcl::String(const vcl::String& AFileName, const os::FileInfo& AInfo)>;

/// Lists the files of AFolder matching AMask (several masks separated by ";", letter case ignored;
/// folders are not listed), sorted by name, each with
/// the description ADescriptionRoutine gives (no column without a routine), and lets the user pick
/// one. Returns AFolder with a trailing "/" followed by the chosen name; empty on cancel or when no
/// file matches (the dialog is then not shown, and ANoFileMatched, when given, is set True; else
/// False). AParams are the caller's settings, in which the dialog keeps its layout (the provider's
/// SelectFileKeepingLayout). Raises core::EQvNoUserInterface when no provider is installed.
vcl::String ExecuteFileSelectionDialog(vcl::TCustomForm* AParentForm, const vcl::String& ACaption,
                                       const vcl::String& AFolder, const vcl::String& AMask,
                                       const TQvGetFileDescriptionRoutine& ADescriptionRoutine,
                                       const vcl::String& ADefaultFile, core::TQvParameters* AParams,
                                       bool* ANoFileMatched = nullptr);

}  // namespace hbd
