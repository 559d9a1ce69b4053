// The platform's folder selection: a modal dialog that shows a folder in a path field and lists its
// sub-folders (hidden ones, whose names start with ".", are left out). A double click on a listed
// folder, Enter or Right on the selected one opens it ("..": the parent); a path typed into the
// field is opened with Enter. OK chooses the selected sub-folder, or the folder shown when none is
// selected, or the typed path when it names an existing folder.
#pragma once

#include "components/QCLControls.h"
#include "components/QvEdit.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace qcl {

/// The entry that stands for the folder above in the dialogs' folder lists.
inline constexpr char16_t kParentFolderEntry[] = u"..";
/// AName inside AFolder (a folder without a trailing "/", or the root "/").
vcl::String JoinFolder(const vcl::String& AFolder, const vcl::String& AName);
/// The folder above AFolder; the root, and a name without "/", are their own parent.
vcl::String ParentFolder(const vcl::String& AFolder);
/// The nearest existing folder at or above AFolder, without a trailing "/" (except the root); a
/// relative AFolder lies in the process's working folder, an empty one is that folder.
vcl::String NearestExistingFolder(const vcl::String& AFolder);

/// The bottom bar of the folder dialogs: a modal-dialog button bar "pnBottom" (tab order ATabOrder)
/// with the default button "btnOK" (AOKCaption) and "btnCancel" ("Storno", mrCancel), laid out.
struct TQvOkCancelBar {
  TQvPanel* Panel;
  TQvButton* OK;
  TQvButton* Cancel;
};
TQvOkCancelBar CreateOkCancelBar(vcl::TForm* AForm, vcl::Integer ATabOrder, const vcl::String& AOKCaption);

class TQvFolderDialog : public vcl::TForm {
  VCL_CLASS(TQvFolderDialog, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TQvFolderDialog, vcl::TForm, {vcl::CM_DIALOGKEY, &TQvFolderDialog::CMDialogKey})
 public:
  /// Client area 360 x 300: the path field with the folder shown, the list of its sub-folders, OK
  /// and Storno; the list has the focus.
  explicit TQvFolderDialog(vcl::TComponent* AOwner = nullptr);

  /// Opens AFolder (blanks around it ignored; a folder that does not exist shows its nearest
  /// existing parent, an empty one the process's working folder): lists it and shows its path.
  void SetFolder(const vcl::String& AFolder);
  /// The folder listed, without a trailing "/" (except the root): the one opened, or the one the
  /// path typed since names (the list follows the typing whenever the path names a folder).
  const vcl::String& Folder() const noexcept { return FFolder; }
  /// The typed path when it differs from Folder and names an existing folder (a relative one lies
  /// in the folder opened last); else the selected sub-folder's full path, or Folder when none (or
  /// "..") is selected.
  vcl::String ChosenFolder() const;
  /// Opens the selected entry: ".." the parent folder, a sub-folder itself; False when none is selected.
  /// A sub-folder whose name is not UTF-8 text is not opened: a folder chosen there would be kept
  /// as text without its bytes and lead nowhere. The user is told why, in a message box.
  bool OpenSelected();
  /// Opens the path typed into the path field (a relative one inside Folder; a missing one shows
  /// its nearest existing parent).
  void OpenTypedPath();

  TQvLabel* lblFolder = nullptr;
  TQvEdit* edFolder = nullptr;
  vcl::TListBox* lbFolders = nullptr;
  TQvPanel* pnBottom = nullptr;
  TQvButton* btnOK = nullptr;
  TQvButton* btnCancel = nullptr;

  /// OK with a typed path that names no folder opens its nearest existing parent and stays open;
  /// OK with a sub-folder selected whose name is not UTF-8 text (see OpenSelected) stays open too.
  bool CloseQuery() override;

 private:
  void CMDialogKey(vcl::TMessage& M);
  /// True, after telling the user so, when the selected sub-folder's name is not UTF-8 text.
  bool SelectedNameRefused();
  /// The typed path resolved against the folder opened last, without a trailing "/"; empty when the
  /// field is empty.
  vcl::String TypedPath() const;
  /// Lists the sub-folders of AFolder (an existing folder), which becomes Folder.
  void ListFolder(const vcl::String& AFolder);
  void edFolderChange(vcl::TObject* Sender);
  void lbFoldersDblClick(vcl::TObject* Sender);
  void lbFoldersKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  vcl::String FFolder;  ///< the folder listed
  vcl::String FOpened;  ///< the folder opened last (SetFolder), which relative typed paths start from
};

/// Lets the user choose a folder, starting at AFolder; True with the chosen folder in AFolder on
/// OK, False (AFolder unchanged) on cancel. Raises as the modal-dialog service does when no dialog
/// can be shown. Any thread may ask: the dialog is made, shown and freed on the main thread while
/// the caller waits (RunWindowOnMainThread, whose error a caller gets when the main thread does not
/// take the call up).
bool SelectFolder(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::String& AFolder);

}  // namespace qcl
