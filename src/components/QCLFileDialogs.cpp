// The platform's save dialog and folder picker.
#include "components/QCLFileDialogs.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Thread.h"
#include "components/Bluring.h"
#include "components/ComponentsTexts.h"
#include "components/FolderDialog.h"
#include "components/QCLMessageBox.h"
#include "os/FileSys.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLFile.h"
#include "runtime/QvApplicationContext.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

// Gives the part after the last slash: "/home/a/b.xml" gives "b.xml". A path without a slash comes
// back whole, and one ending in a slash gives an empty name.
String NameOf(const String& APath) {
  const auto slash = APath.rfind(u'/');
  return slash == String::npos ? APath : APath.substr(slash + 1);
}

// The dot must be neither the first nor the last character, so ".profile" and "report." count as
// having no extension, while "report.v2" has one and TryAccept adds nothing to it.
bool HasExtension(const String& AName) {
  const auto dot = AName.rfind(u'.');
  return dot != String::npos && dot > 0 && dot + 1 < AName.size();
}

// A folder entry of the list shows its name with a trailing "/".
bool IsFolderEntry(const String& AEntry) { return AEntry == kParentFolderEntry || (!AEntry.empty() && AEntry.back() == u'/'); }

// Gives nullptr for a zero handle and for a window with no control behind it, so callers must
// accept having no form.
vcl::TCustomForm* FormOfWindow(vcl::HWND AWindow) {
  if (AWindow == 0) return nullptr;
  vcl::TWinControl* control = vcl::FindControlOf(AWindow);
  return control ? vcl::GetParentForm(control) : nullptr;
}

}  // namespace

// ---- TQvSaveDialogForm

TQvSaveDialogForm::TQvSaveDialogForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"QvSaveDialog");
  SetCaption(SSaveAsCaption);
  SetBorderStyle(vcl::bsDialog);
  SetColor(vcl::clBtnFace);
  SetPosition(vcl::poScreenCenter);
  SetBounds(0, 0, 600, 450);
  // The size is set before the controls are placed, because their right and bottom anchors keep
  // the distance to the client edges: 480 wide less 8 + 464 leaves a margin of 8 on the right.
  SetClientSize(480, 330);

  const TQvOkCancelBar bar = CreateOkCancelBar(this, 4, SSaveButton);
  pnBottom = bar.Panel;
  btnOK = bar.OK;
  btnCancel = bar.Cancel;
  btnOK->OnClick = vcl::TNotifyEvent(this, &TQvSaveDialogForm::btnOKClick);

  lblFolder = new TQvLabel(this);
  lblFolder->SetName(u"lblFolder");
  lblFolder->SetParent(this);
  lblFolder->SetBounds(8, 8, 464, 13);
  lbEntries = new vcl::TListBox(this);
  lbEntries->SetName(u"lbEntries");
  lbEntries->SetParent(this);
  lbEntries->SetBounds(8, 26, 464, 212);
  lbEntries->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  lbEntries->SetTabOrder(2);
  lbEntries->OnClick = vcl::TNotifyEvent(this, &TQvSaveDialogForm::lbEntriesClick);
  lbEntries->OnDblClick = vcl::TNotifyEvent(this, &TQvSaveDialogForm::lbEntriesDblClick);

  lblName = new TQvLabel(this);
  lblName->SetName(u"lblName");
  lblName->SetParent(this);
  lblName->SetBounds(8, 251, 100, 13);
  lblName->SetCaption(SFileNameLabel);
  lblName->SetAnchors(vcl::akLeft | vcl::akBottom);
  edName = new TQvEdit(this);
  edName->SetName(u"edName");
  edName->SetParent(this);
  edName->SetBounds(112, 247, 360, 21);
  edName->SetAnchors(vcl::akLeft | vcl::akRight | vcl::akBottom);
  edName->SetTabOrder(0);

  lblType = new TQvLabel(this);
  lblType->SetName(u"lblType");
  lblType->SetParent(this);
  lblType->SetBounds(8, 279, 100, 13);
  lblType->SetCaption(SSaveAsTypeLabel);
  lblType->SetAnchors(vcl::akLeft | vcl::akBottom);
  cbTypes = new TQvComboBox(this);
  cbTypes->SetName(u"cbTypes");
  cbTypes->SetParent(this);
  // The user can pick a type but not type one, so ItemIndex serves directly as an index into
  // FTypes. SetFilter fills both in step.
  cbTypes->SetStyle(csDropDownList);
  cbTypes->SetBounds(112, 275, 360, 21);
  cbTypes->SetAnchors(vcl::akLeft | vcl::akRight | vcl::akBottom);
  cbTypes->SetTabOrder(1);
  cbTypes->OnChange = vcl::TNotifyEvent(this, &TQvSaveDialogForm::cbTypesChange);

  SetActiveControl(edName);
}

// Splits text such as "XML|*.xml|All|*.*" at the bars and pairs the parts as caption and masks.
// AFilterIndex counts from 1, as does the FilterIndex of the dialog.
void TQvSaveDialogForm::SetFilter(const String& AFilter, Integer AFilterIndex) {
  FTypes.clear();
  cbTypes->ClearItems();
  std::vector<String> parts;
  size_t start = 0;
  // With "a|b" the parts start at 0 and 2, then start becomes 4, past the size of 3, and the loop
  // ends. The "<=" lets a trailing bar yield an empty last part; an empty filter yields no parts
  // at all.
  while (start <= AFilter.size() && !AFilter.empty()) {
    size_t bar = AFilter.find(u'|', start);
    if (bar == String::npos) bar = AFilter.size();
    parts.push_back(AFilter.substr(start, bar - start));
    start = bar + 1;
  }
  // A last caption without masks is dropped, since a pair needs both parts.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FTypes.push_back({parts[i], parts[i + 1]});
    cbTypes->AddItem(parts[i]);
  }
  // With two types, 2 selects the second one at index 1, while 0 or 3 falls back to the first.
  const Integer index = AFilterIndex >= 1 && AFilterIndex <= static_cast<Integer>(FTypes.size()) ? AFilterIndex - 1 : 0;
  cbTypes->SetItemIndex(FTypes.empty() ? -1 : index);
  // Until SetFolder has run there is nothing to list. A later change of filter has to refresh the
  // list, as the masks decide which files it shows.
  if (!FFolder.empty()) FillEntries();
}

// FFolder may differ from AFolder: a folder that doesn't exist is replaced by what
// NearestExistingFolder finds. The name in the edit is left alone, so it survives browsing.
void TQvSaveDialogForm::SetFolder(const String& AFolder) {
  FFolder = NearestExistingFolder(AFolder);
  lblFolder->SetCaption(SSaveIntoLabel + FFolder);
  FillEntries();
}

// Rebuilds the list from FFolder and the masks of the selected type, or "*" when there is none.
// Folders are listed whatever the type, so the user can still walk through them.
void TQvSaveDialogForm::FillEntries() {
  const Integer type = cbTypes->ItemIndex();
  const String masks = type >= 0 && type < static_cast<Integer>(FTypes.size()) ? FTypes[type].Masks : String(u"*");
  vcl::TStrings* items = lbEntries->Items();
  items->Clear();
  if (FFolder != u"/") items->Add(kParentFolderEntry);
  // Files are held back until the loop is done so that they come after all the folders.
  std::vector<String> files;
  for (const os::FileInfo& info : os::FileSys::FindFiles(FFolder, u"*")) {
    if ((info.Attr & os::FileSys::faDirectory) != 0)
      items->Add(info.Name + u"/");
    else if (qrl::QRLFile::MatchesMasks(info.Name, masks))
      files.push_back(info.Name);
  }
  for (const String& file : files) items->Add(file);
  lbEntries->SetItemIndex(-1);
}

// Supplies the extension for a name typed without one. Only the first mask counts, so
// "*.xml;*.xsd" gives "xml"; with no type selected DefaultExt is used.
String TQvSaveDialogForm::TypeExtension() const {
  const Integer type = cbTypes->ItemIndex();
  if (type < 0 || type >= static_cast<Integer>(FTypes.size())) return DefaultExt;
  // The first mask of the type: "*.xml" gives "xml"; "*.*" or "*" gives none of its own.
  String mask = FTypes[type].Masks.substr(0, FTypes[type].Masks.find(u';'));
  mask = vcl::Trim(mask);
  const auto dot = mask.rfind(u'.');
  if (dot == String::npos) return DefaultExt;
  const String ext = mask.substr(dot + 1);
  // A wildcard can't be part of a real name, so "*.*" and "*.ht?" both fall back to DefaultExt. A
  // mask such as "*." gives an empty string, and TryAccept then adds nothing.
  return ext.find_first_of(u"*?") != String::npos ? DefaultExt : ext;
}

// Moves to a folder entry, or tries to accept a file entry. The range check matters because a
// double click with nothing selected passes -1.
void TQvSaveDialogForm::OpenEntry(Integer AIndex) {
  if (AIndex < 0 || AIndex >= lbEntries->Count()) return;
  const String entry = lbEntries->Items()->Strings(AIndex);
  if (entry == kParentFolderEntry)
    SetFolder(ParentFolder(FFolder));
  else if (IsFolderEntry(entry))
    SetFolder(JoinFolder(FFolder, entry.substr(0, entry.size() - 1)));
  else {
    // The entry goes through the edit so that TryAccept applies the same checks to it as to a
    // typed name, the question about replacing included.
    edName->SetText(entry);
    if (TryAccept()) SetModalResult(vcl::mrOk);
  }
}

// A single click on a folder leaves the edit unchanged, so a name already typed isn't lost while
// the user looks for a place to save.
void TQvSaveDialogForm::lbEntriesClick(vcl::TObject*) {
  const Integer index = lbEntries->ItemIndex();
  if (index < 0) return;
  const String entry = lbEntries->Items()->Strings(index);
  if (!IsFolderEntry(entry)) edName->SetText(entry);
}

void TQvSaveDialogForm::lbEntriesDblClick(vcl::TObject*) { OpenEntry(lbEntries->ItemIndex()); }

void TQvSaveDialogForm::cbTypesChange(vcl::TObject*) { FillEntries(); }

// OpenEntry sets the modal result itself when it accepts a file, hence the early return after it.
void TQvSaveDialogForm::btnOKClick(vcl::TObject*) {
  // A list entry chosen with the keyboard opens like a double click when the name is empty.
  if (vcl::Trim(edName->Text()).empty() && lbEntries->Focused() && lbEntries->ItemIndex() >= 0) {
    OpenEntry(lbEntries->ItemIndex());
    return;
  }
  if (TryAccept()) SetModalResult(vcl::mrOk);
}

// Turns the typed text into a full path and returns true only when FFileName has been set. A
// folder name is followed instead of accepted, and a refusal tells the user why, except when the
// name is empty.
bool TQvSaveDialogForm::TryAccept() {
  String name = vcl::Trim(edName->Text());
  if (name.empty()) return false;
  // A name starting with "/" is taken as a full path; anything else, "sub/a.xml" included, is
  // relative to the folder shown.
  String path = name.front() == u'/' ? name : JoinFolder(FFolder, name);
  // This test comes before the extension is added: typing "docs" when such a folder exists opens
  // it rather than accepting "docs.xml".
  if (name == kParentFolderEntry || os::FileSys::DirectoryExists(path)) {
    SetFolder(name == kParentFolderEntry ? ParentFolder(FFolder) : path);
    // The text has been used up by the move. Left in place, a relative name would be looked up
    // again inside the new folder on the next OK.
    edName->SetText(u"");
    return false;
  }
  // The extension is added before the checks below so that they look at the final name: with the
  // type "*.xml", "report" is tested and returned as "report.xml".
  if (!HasExtension(NameOf(path))) {
    const String ext = TypeExtension();
    if (!ext.empty()) path += u"." + ext;
  }
  // A typed path can lead outside the folder shown, so its own folder is checked, whatever Options
  // say.
  const String folder = ParentFolder(path);
  if (!os::FileSys::DirectoryExists(folder)) {
    QCLMessageBox::Show(Caption(), vcl::Format(SFolderDoesNotExist, {folder}), core::mdWarning, core::mdbOk,
                        0, 0, true, this, 0);
    return false;
  }
  if ((Options & ofFileMustExist) != 0 && !os::FileSys::FileExists(path)) {
    QCLMessageBox::Show(Caption(), vcl::Format(SFileNotFound, {NameOf(path)}), core::mdWarning, core::mdbOk,
                        0, 0, true, this, 0);
    return false;
  }
  // Any answer other than Yes, closing the question included, refuses the name and keeps the
  // earlier FFileName.
  if ((Options & ofOverwritePrompt) != 0 && os::FileSys::FileExists(path)) {
    if (QCLMessageBox::Show(Caption(), vcl::Format(SFileExistsReplace, {NameOf(path)}), core::mdConfirm,
                            core::mdbYesNo, 2, 0, false, this, 0) != vcl::mrYes)
      return false;
  }
  FFileName = path;
  return true;
}

// ---- TQCLSaveDialog

TQCLSaveDialog::TQCLSaveDialog(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TQCLSaveDialog::~TQCLSaveDialog() = default;

// The parent is not owned. Asking it for a free notification lets Notification clear the pointer
// when the form goes. A reserved parent is stored without one, and Execute treats it as no parent.
void TQCLSaveDialog::SetModalParentForm(vcl::TCustomForm* AValue) {
  if (FModalParentForm == AValue) return;
  if (FModalParentForm && !IsReservedParent(FModalParentForm)) FModalParentForm->RemoveFreeNotification(this);
  FModalParentForm = AValue;
  if (FModalParentForm && !IsReservedParent(FModalParentForm)) FModalParentForm->FreeNotification(this);
}

void TQCLSaveDialog::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FModalParentForm) FModalParentForm = nullptr;
}

bool TQCLSaveDialog::Execute() {
  // The flag is separate from the pointer so that a null answer is remembered too and not asked
  // for again at each call.
  if (!FProfilerFetched) {
    FProfilerFetched = true;
    FProfiler = UserInteractionProfiler();
  }
  // Held here: the dialog may be gone when its form is (see Execute with a window).
  const auto profiler = FProfiler;
  if (profiler) profiler->EnterProc(u"QCLSaveDialog", u"Execute", nullptr);
  vcl::TScopeExit exitProc([&] {
    if (profiler) profiler->ExitProc(u"QCLSaveDialog", u"Execute", nullptr);
  });
  CheckCanShowWindow(ClassName());
  vcl::TCustomForm* parent = FModalParentForm && !IsReservedParent(FModalParentForm) ? FModalParentForm : nullptr;
  return Execute(parent ? parent->Handle() : vcl::HWND{0});
}

// The parent stays set after the call, so a later Execute without arguments uses it again; nullptr
// clears it.
bool TQCLSaveDialog::Execute(vcl::TCustomForm* AParentForm) {
  SetModalParentForm(AParentForm);
  return Execute();
}

bool TQCLSaveDialog::Execute(vcl::HWND AParentWnd) {
  CheckCanShowWindow(ClassName());
  FParentWnd = AParentWnd;
  const String title = Title.empty() ? DefaultTitle() : Title;
  // The form is made, shown and freed on the windows' thread while a calling worker waits;
  // FileName and FilterIndex are set there on confirmation.
  return AnswerOnMainThread(title, [&] {
    // A dialog placed on a form goes with it when the form is closed for good while the dialog is
    // open: then the choice has nowhere to go.
    const vcl::TComponentWatch<TQCLSaveDialog> self(this);
    auto* form = new TQvSaveDialogForm(nullptr);
    vcl::TScopeExit freeForm([&] { form->Free(); });
    form->SetCaption(title);
    form->btnOK->SetCaption(ConfirmCaption());
    form->Options = Options;
    form->DefaultExt = DefaultExt;
    if ((Options & ofEnableSizing) != 0) form->SetBorderStyle(vcl::bsSizeable);
    String folder = InitialDir;
    String name = FileName;
    // A path in FileName is split: "/home/a/b.xml" puts "b.xml" in the edit and opens "/home/a",
    // unless InitialDir is set, which takes precedence.
    if (const auto slash = name.rfind(u'/'); slash != String::npos) {
      // For "/b.xml" the part before the slash is empty, so the root has to be named explicitly.
      if (folder.empty()) folder = slash == 0 ? String(u"/") : name.substr(0, slash);
      name = name.substr(slash + 1);
    }
    // The filter goes first: with no folder set yet it lists nothing, and SetFolder then fills the
    // list once with the right masks.
    form->SetFilter(Filter, FilterIndex);
    form->SetFolder(folder);
    form->edName->SetText(name);
    // Called after the form is filled and before it is shown, so a handler's changes are not
    // overwritten by the set-up above.
    if (OnShowForm) OnShowForm(*form);

    TQvDialogData data;
    // The watch is tested after the modal loop, since this object may have been freed during it;
    // writing FileName would then touch freed memory.
    if (TaskModalDialog(*form, data) != vcl::mrOk || !self) return false;
    FileName = form->FileName();
    FilterIndex = form->FilterIndex();
    return true;
  });
}

// OwnerWnd is read only after SetDialogDataParentWnd has handled the data. A window without a form
// gives ShowModal a null parent.
Integer TQCLSaveDialog::TaskModalDialog(TQvSaveDialogForm& AForm, TQvDialogData& ADialogData) {
  QCLSystemDialogs::SetDialogDataParentWnd(FParentWnd, ADialogData);
  return QCLDialog::ShowModal(&AForm, FormOfWindow(ADialogData.OwnerWnd));
}

String TQCLSaveDialog::DefaultTitle() const { return SSaveAsCaption; }

String TQCLSaveDialog::ConfirmCaption() const { return SSaveButton; }

bool TQCLSaveDialog::ExecuteDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                   const String& ATitle, TOpenOptions AOptions, Integer& AFilterIndex,
                                   String& AFileName, vcl::TCustomForm* AParentForm) {
  return ExecuteDialogOf([](vcl::TComponent* AOwner) { return new TQCLSaveDialog(AOwner); }, AFilter, ADefaultExt,
                         AInitialDir, ATitle, AOptions, AFilterIndex, AFileName, AParentForm);
}

// Shared by the save and open dialogs, which differ only in AMake. AFilterIndex and AFileName
// supply the starting values and are overwritten only on confirmation; a cancelled dialog leaves
// them as they were.
bool TQCLSaveDialog::ExecuteDialogOf(TQCLSaveDialog* (*AMake)(vcl::TComponent* AOwner), const String& AFilter,
                                     const String& ADefaultExt, const String& AInitialDir, const String& ATitle,
                                     TOpenOptions AOptions, Integer& AFilterIndex, String& AFileName,
                                     vcl::TCustomForm* AParentForm) {
  if (!vcl::IsMainThread()) {
    // The whole dialog, veil included, belongs to the main thread; the caller's variables are
    // written there while the caller waits.
    return AnswerOnMainThread(ATitle, [&] {
      // The repeated call runs on the main thread, so it passes the check above and doesn't hand
      // itself over again.
      return ExecuteDialogOf(AMake, AFilter, ADefaultExt, AInitialDir, ATitle, AOptions, AFilterIndex, AFileName,
                             AParentForm);
    });
  }
  vcl::TCustomForm* parent = AParentForm && !IsReservedParent(AParentForm) ? AParentForm : nullptr;
  // The dialog serves this call only and belongs to no form: a parent closed for good while it is
  // open (by a timer, a queued message) neither takes it away under the user nor keeps its veil.
  TQCLSaveDialog* dialog = AMake(nullptr);
  vcl::TScopeExit freeDialog([&] { dialog->Free(); });
  dialog->SetModalParentForm(parent);
  dialog->DefaultExt = ADefaultExt;
  dialog->Filter = AFilter;
  dialog->FilterIndex = AFilterIndex;
  dialog->InitialDir = AInitialDir;
  dialog->Title = ATitle;
  dialog->Options = AOptions;
  dialog->FileName = AFileName;
  // The parent may be destroyed while the dialog is open; the watch then turns false and the veil
  // is not removed through a dangling pointer.
  const vcl::TComponentWatch<vcl::TCustomForm> veiled(parent);
  if (parent) TBluringForm::BlurDialog(parent, qrl::GetGlobalAppContext());
  vcl::TScopeExit removeBlur([&] {
    if (veiled) TBluringForm::RemoveBlur(veiled.Get());
  });
  if (!dialog->Execute(parent)) return false;
  AFileName = dialog->FileName;
  AFilterIndex = dialog->FilterIndex;
  return true;
}

bool TQCLSaveDialog::ExecuteSimpleDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                         const String& ATitle, Integer& AFilterIndex, String& AFileName,
                                         vcl::TCustomForm* AParentForm) {
  // TryAccept acts on ofOverwritePrompt, and Execute makes the form resizable for ofEnableSizing.
  return ExecuteDialog(AFilter, ADefaultExt, AInitialDir, ATitle, ofOverwritePrompt | ofHideReadOnly | ofEnableSizing,
                       AFilterIndex, AFileName, AParentForm);
}

// Mind the order: here AInitialDir comes before ADefaultExt, the reverse of the overload taking a
// filter string. Both are strings, so swapping them still compiles.
bool TQCLSaveDialog::ExecuteSimpleDialog(TQCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                         const String& ADefaultExt, const String& ATitle, Integer& AFilterIndex,
                                         String& AFileName, vcl::TCustomForm* AParentForm) {
  return ExecuteSimpleDialog(GetFileDialogFilter(AFilter), ADefaultExt, AInitialDir, ATitle, AFilterIndex, AFileName,
                             AParentForm);
}

bool TQCLSaveDialog::ExecuteSimpleDialog(TQCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                         const String& ADefaultExt, const String& ATitle, String& AFileName,
                                         vcl::TCustomForm* AParentForm) {
  // Starts with the first type selected; the type the user ends up with is dropped, as this
  // overload has no way to return it.
  Integer filterIndex = 1;
  return ExecuteSimpleDialog(AFilter, AInitialDir, ADefaultExt, ATitle, filterIndex, AFileName, AParentForm);
}

// ---- TQCLOpenDialog

TQCLOpenDialog::TQCLOpenDialog(vcl::TComponent* AOwner) : TQCLSaveDialog(AOwner) {
  // These defaults hold for a dialog created and executed directly. ExecuteDialogOf replaces them
  // with its AOptions, so its callers must pass ofFileMustExist themselves if they need it.
  Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
}

String TQCLOpenDialog::DefaultTitle() const { return SOpenCaption; }

String TQCLOpenDialog::ConfirmCaption() const { return SOpenButton; }

bool TQCLOpenDialog::ExecuteDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                   const String& ATitle, TOpenOptions AOptions, Integer& AFilterIndex,
                                   String& AFileName, vcl::TCustomForm* AParentForm) {
  // The return type is spelled out because a lambda returning TQCLOpenDialog* would not convert to
  // the function pointer type of AMake.
  return ExecuteDialogOf([](vcl::TComponent* AOwner) -> TQCLSaveDialog* { return new TQCLOpenDialog(AOwner); }, AFilter,
                         ADefaultExt, AInitialDir, ATitle, AOptions, AFilterIndex, AFileName, AParentForm);
}

bool SelectDirectoryDialog(vcl::StringView ACaption, String& ADirectory, vcl::TCustomForm* AParentForm) {
  // The folder dialog goes through the modal-dialog service, which veils the parent form.
  return SelectFolder(AParentForm, ACaption, ADirectory);
}

}  // namespace qcl
