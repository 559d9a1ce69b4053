// The platform's folder selection.
#include "components/FolderDialog.h"

#include <vector>

#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "components/ComponentsTexts.h"
#include "components/QCLDialog.h"
#include "components/QRLMessageBox.h"
#include "os/FileSys.h"
#include "os/Paths.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

// Stops at one character, so that "/" and "//" both give the root and not an empty path.
String WithoutTrailingSlash(String AFolder) {
  while (AFolder.size() > 1 && AFolder.back() == u'/') AFolder.pop_back();
  return AFolder;
}

/// AFolder (absolute) without "." and ".." steps and without empty ones; "/" for the root.
String WithoutDotSteps(const String& AFolder) {
  // The names work as a stack: "/a/./b/../c" pushes a and b, drops b at "..", pushes c and gives
  // "/a/c". A ".." at the root has nothing to drop and is ignored. Only the text counts; symbolic
  // links are not resolved.
  std::vector<String> steps;
  for (size_t start = 0; start <= AFolder.size();) {
    size_t end = AFolder.find(u'/', start);
    if (end == String::npos) end = AFolder.size();
    const String step = AFolder.substr(start, end - start);
    if (step == u"..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != u".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  String folder;
  for (const String& step : steps) folder += u"/" + step;
  return folder.empty() ? String(u"/") : folder;
}

}  // namespace

// The root already ends with its slash: "/" and "usr" give "/usr", not "//usr".
String JoinFolder(const String& AFolder, const String& AName) {
  return AFolder == u"/" ? AFolder + AName : AFolder + u"/" + AName;
}

// Expects no trailing slash: "/home/a" gives "/home", then "/", and "/" stays itself, so climbing
// ends at the root.
String ParentFolder(const String& AFolder) {
  const auto slash = AFolder.rfind(u'/');
  if (slash == String::npos) return AFolder;
  return slash == 0 ? String(u"/") : AFolder.substr(0, slash);
}

// Answers an absolute path. When only "/data" exists, "/data/x/y" climbs to "/data"; the root is
// taken without a test, which ends the loop.
String NearestExistingFolder(const String& AFolder) {
  // Blanks around a path are no part of it (the driver trims its folders too).
  const String trimmed = vcl::Trim(AFolder);
  String folder = WithoutTrailingSlash(trimmed.empty() ? os::Paths::CurrentDir() : trimmed);
  // Must come before WithoutDotSteps, which puts a slash before the first name and would turn a
  // relative "docs" into "/docs".
  if (folder.empty() || folder.front() != u'/') folder = JoinFolder(WithoutTrailingSlash(os::Paths::CurrentDir()), folder);
  // The folder a path names, by its plain path: "sub/.." is this folder, and its parent the one above.
  folder = WithoutDotSteps(folder);
  while (folder != u"/" && !os::FileSys::DirectoryExists(folder)) folder = ParentFolder(folder);
  return folder;
}

// OK gets no modal result here, so the caller has to give it one or handle its click. The form
// owns all three controls; the returned pointers are not to be freed.
TQvOkCancelBar CreateOkCancelBar(vcl::TForm* AForm, vcl::Integer ATabOrder, const String& AOKCaption) {
  auto* panel = new TQvPanel(AForm);
  panel->SetName(u"pnBottom");
  panel->SetParent(AForm);
  panel->SetCaption(u"");
  panel->SetAlign(vcl::alBottom);
  panel->SetHeight(33);
  panel->SetTabOrder(ATabOrder);
  panel->SetBottomInModalDialog(true);
  auto* ok = new TQvButton(AForm);
  ok->SetName(u"btnOK");
  ok->SetParent(panel);
  ok->SetCaption(AOKCaption);
  ok->SetDefault(true);
  auto* cancel = new TQvButton(AForm);
  cancel->SetName(u"btnCancel");
  cancel->SetParent(panel);
  cancel->SetLeft(100);
  cancel->SetCaption(SCancelButton);
  cancel->SetCancel(true);
  cancel->SetModalResult(vcl::mrCancel);
  panel->BottomInModalDialogAdjust();
  return {panel, ok, cancel};
}

// Lists no folder yet: SetFolder has to follow before the dialog is shown.
TQvFolderDialog::TQvFolderDialog(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"QvFolderDialog");
  SetBorderStyle(vcl::bsDialog);
  SetColor(vcl::clBtnFace);
  SetBounds(0, 0, 480, 400);
  SetClientSize(360, 300);

  const TQvOkCancelBar bar = CreateOkCancelBar(this, 0, u"OK");
  pnBottom = bar.Panel;
  btnOK = bar.OK;
  btnCancel = bar.Cancel;
  btnOK->SetModalResult(vcl::mrOk);

  lblFolder = new TQvLabel(this);
  lblFolder->SetName(u"lblFolder");
  lblFolder->SetParent(this);
  lblFolder->SetCaption(SFolderLabel);
  lblFolder->SetLeft(8);
  lblFolder->SetTop(8);
  edFolder = new TQvEdit(this);
  edFolder->SetName(u"edFolder");
  edFolder->SetParent(this);
  edFolder->SetBounds(8, 24, 344, 21);
  lbFolders = new vcl::TListBox(this);
  lbFolders->SetName(u"lbFolders");
  lbFolders->SetParent(this);
  lbFolders->SetBounds(8, 52, 344, 206);
  lbFolders->OnDblClick = vcl::TNotifyEvent(this, &TQvFolderDialog::lbFoldersDblClick);
  lbFolders->OnKeyDown = vcl::TKeyEvent(this, &TQvFolderDialog::lbFoldersKeyDown);
  edFolder->OnChange = vcl::TNotifyEvent(this, &TQvFolderDialog::edFolderChange);
  // The path, the list, the buttons.
  edFolder->SetTabOrder(0);
  lbFolders->SetTabOrder(1);
  // The bar was made first, with tab order 0; it goes last now that the other controls exist.
  pnBottom->SetTabOrder(2);
  SetActiveControl(lbFolders);
}

// Sets FOpened, the base of relative typed paths, which stays put while typing moves FFolder. The
// text is set last, so that edFolderChange finds the path already listed and does not list it
// twice.
void TQvFolderDialog::SetFolder(const String& AFolder) {
  FOpened = NearestExistingFolder(AFolder);
  ListFolder(FOpened);
  edFolder->SetText(FOpened);
}

void TQvFolderDialog::ListFolder(const String& AFolder) {
  FFolder = AFolder;
  lbFolders->Items()->Clear();
  if (FFolder != u"/") lbFolders->Items()->Add(kParentFolderEntry);
  // Skipping names with a leading dot drops hidden folders as well as "." and "..".
  for (const os::FileInfo& info : os::FileSys::FindFiles(FFolder, u"*"))
    if ((info.Attr & os::FileSys::faDirectory) != 0 && info.Name.front() != u'.') lbFolders->Items()->Add(info.Name);
  lbFolders->SetItemIndex(-1);
}

void TQvFolderDialog::edFolderChange(vcl::TObject*) {
  // The list follows the path as it is typed, whenever it names a folder; the field is left as typed.
  const String typed = TypedPath();
  // A half-typed name that is no folder leaves the last list standing.
  if (!typed.empty() && typed != FFolder && os::FileSys::DirectoryExists(typed)) ListFolder(typed);
}

// Relative paths start at FOpened, not FFolder. With "/home" opened, typing "a/b" lists "/home/a"
// on the way; joined to that, it would become "/home/a/a/b".
String TQvFolderDialog::TypedPath() const {
  const String typed = vcl::Trim(edFolder->Text());
  if (typed.empty()) return typed;
  return WithoutDotSteps(typed.front() == u'/' ? typed : JoinFolder(FOpened, typed));
}

// A typed folder that the list does not show wins over the selection. Otherwise "docs" selected in
// "/home" gives "/home/docs", while the parent entry or no selection gives "/home".
String TQvFolderDialog::ChosenFolder() const {
  const String typed = TypedPath();
  if (!typed.empty() && typed != FFolder && os::FileSys::DirectoryExists(typed)) return typed;
  const Integer index = lbFolders->ItemIndex();
  if (index < 0) return FFolder;
  const String name = lbFolders->Items()->Strings(index);
  return name == kParentFolderEntry ? FFolder : JoinFolder(FFolder, name);
}

// True means that the user has been told and the caller must not go on with the name.
bool TQvFolderDialog::SelectedNameRefused() {
  const Integer index = lbFolders->ItemIndex();
  if (index < 0) return false;
  const String name = lbFolders->Items()->Strings(index);
  if (!vcl::HoldsKeptBytes(name)) return false;
  // Shown with U+FFFD in place of the bytes, as the message says.
  const String shown = vcl::Utf8ToString(vcl::StringToUtf8(JoinFolder(FFolder, name)));
  QRLMessageBox::ShowMessage(Caption(), vcl::Format(SFolderNameNotUtf8, {shown}), core::mdWarning, false,
                             this);
  return true;
}

// True says that an entry was selected, even one refused, so that Enter does not go on to OK after
// the warning.
bool TQvFolderDialog::OpenSelected() {
  const Integer index = lbFolders->ItemIndex();
  if (index < 0) return false;
  if (SelectedNameRefused()) return true;
  const String name = lbFolders->Items()->Strings(index);
  // SetFolder climbs to the nearest existing folder if the entry has vanished since it was listed.
  SetFolder(name == kParentFolderEntry ? ParentFolder(FFolder) : JoinFolder(FFolder, name));
  return true;
}

void TQvFolderDialog::OpenTypedPath() {
  const String typed = TypedPath();
  SetFolder(typed.empty() ? FFolder : typed);
}

// Only OK is checked. A typed path that is no folder opens its nearest existing parent and keeps
// the dialog open, so the user sees the folder before confirming it.
bool TQvFolderDialog::CloseQuery() {
  if (ModalResult() == vcl::mrOk) {
    const String typed = TypedPath();
    if (!typed.empty() && typed != FFolder) {
      if (!os::FileSys::DirectoryExists(typed)) {
        OpenTypedPath();
        return false;
      }
    } else if (SelectedNameRefused()) {
      return false;
    }
  }
  return vcl::TForm::CloseQuery();
}

void TQvFolderDialog::CMDialogKey(vcl::TMessage& M) {
  // Enter opens what the focused field names (a path other than the one shown, a selected entry);
  // otherwise it is OK's.
  const bool plainEnter = M.WParam == vcl::VK_RETURN && (vcl::KeyboardShiftState() & (vcl::ssAlt | vcl::ssCtrl)) == 0;
  // The list may already follow the typed path, making it equal to FFolder; FOpened still differs
  // then, so the first Enter opens the path and the next one is OK's.
  if (plainEnter && ActiveControl() == edFolder && (TypedPath() != FFolder || FOpened != FFolder)) {
    OpenTypedPath();
    M.Result = 1;
    return;
  }
  if (plainEnter && ActiveControl() == lbFolders && OpenSelected()) {
    M.Result = 1;
    return;
  }
  Inherited<vcl::TForm>(M);
}

void TQvFolderDialog::lbFoldersDblClick(vcl::TObject*) { OpenSelected(); }

void TQvFolderDialog::lbFoldersKeyDown(vcl::TObject*, vcl::Word& Key, vcl::TShiftState) {
  if (Key != vcl::VK_RIGHT) return;
  // Clearing the key keeps the list box from also moving its selection in the new list.
  Key = 0;
  OpenSelected();
}

// AFolder is both the starting folder and the answer; it is written only after OK, so a cancel
// leaves it as it was.
bool SelectFolder(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, String& AFolder) {
  // The form is made, shown and freed on the windows' thread while a calling worker waits.
  return AnswerOnMainThread(ACaption, [&] {
    const TDialogForm<TQvFolderDialog> form(new TQvFolderDialog(nullptr));
    form->SetCaption(ACaption);
    form->SetFolder(AFolder);
    form->SetLeft((vcl::Screen()->Width() - form->Width()) / 2);
    form->SetTop((vcl::Screen()->Height() - form->Height()) / 2);
    if (QCLDialog::ShowModal(form.Get(), AParentForm) != vcl::mrOk) return false;
    AFolder = form->ChosenFolder();
    return true;
  });
}

}  // namespace qcl
