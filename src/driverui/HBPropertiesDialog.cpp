// The properties dialogs of the home-banking drivers.
#include "driverui/HBPropertiesDialog.h"

#include <algorithm>
#include <utility>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "driver/HBDEncoding.h"
#include "driver/HBDProgram.h"
#include "driver/VelloncourtBankFiles.h"
#include "driverui/DriverUITexts.h"
#include "os/Paths.h"

namespace driverui {

using vcl::Integer;
using vcl::String;
// The component library's forms, controls and dialogs, on which these are built.
using namespace qcl;

namespace {

// Builds the properties forms of the home-banking drivers and moves their values between the
// controls and a parameter set. A common form holds the pages and fields shared by drivers, and
// the VelloncourtBank form adds its own paths, programs and file naming. A derived constructor
// creates its controls and then calls FormCreate, which fills the lists, hides what the driver
// does not support and closes the gaps. The holder at the end of CreateHBPropertiesDialog gives
// the form to the driver, which loads it before showing and saves it afterwards. Validate checks
// the fields in between, and the default button loads an empty parameter set.
template <class T>
T* Make(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::StringView AName) {
  auto* control = new T(AOwner);
  control->SetName(AName);
  control->SetParent(AParent);
  return control;
}

/// The driver's side of a properties form: the form is shown by the driver base, loaded before and
/// saved after.
class TQvHBPropertiesDialogHolder : public hbd::IQvHBPropertiesDialog {
 public:
  explicit TQvHBPropertiesDialogHolder(TQvCustomHBPropertiesDialog* AForm) : FForm(AForm) {}
  // The form is created without an owner component, so this is the place that frees it.
  ~TQvHBPropertiesDialogHolder() override { FForm->Free(); }
  TQvHBPropertiesDialogHolder(const TQvHBPropertiesDialogHolder&) = delete;
  TQvHBPropertiesDialogHolder& operator=(const TQvHBPropertiesDialogHolder&) = delete;

  vcl::TCustomForm* Form() override { return FForm; }
  void LoadingProperties(core::TQvParameters& AParams) override {
    FForm->LoadingProperties(AParams);
    // This runs after the whole form is loaded. LoadDefaults calls LoadingProperties alone, so a
    // reset does not pass through here.
    FForm->AfterLoading();
  }
  void SavingProperties(core::TQvParameters& AParams) override { FForm->SavingProperties(AParams); }

 private:
  TQvCustomHBPropertiesDialog* FForm;
};

}  // namespace

// ---- TQvCustomHBPropertiesDialog ------------------------------------------------------------------

TQvCustomHBPropertiesDialog::TQvCustomHBPropertiesDialog(vcl::TComponent* AOwner) : TModalDialog(AOwner) {
  // Only the shared controls are built here. FormCreate is left to the derived constructor,
  // because during this one the object is not yet of the derived class: its overrides would not be
  // reached and its controls do not exist.
  SetName(u"QvCustomHBPropertiesDialog");
  SetClientSize(385, 388);
  SetShowHint(true);

  pgcMain = Make<TQvPageControl>(this, pnClient, u"pgcMain");
  pgcMain->SetAlign(vcl::alClient);
  pgcMain->SetTabOrder(0);
  pgcMain->OnChange = vcl::TNotifyEvent(this, &TQvCustomHBPropertiesDialog::pgcMainChange);
  tabExport = new TQvTabSheet(this);
  tabExport->SetName(u"tabExport");
  tabExport->SetPageControl(pgcMain);
  tabExport->SetCaption(SExportTab);
  tabImport = new TQvTabSheet(this);
  tabImport->SetName(u"tabImport");
  tabImport->SetPageControl(pgcMain);
  tabImport->SetCaption(SImportTab);
  tabSignature = new TQvTabSheet(this);
  tabSignature->SetName(u"tabSignature");
  tabSignature->SetPageControl(pgcMain);
  tabSignature->SetCaption(SSignatureTab);
  pgcSignature = Make<TQvPageControl>(this, tabSignature, u"pgcSignature");
  pgcSignature->SetAlign(vcl::alClient);
  tabExportSignature = new TQvTabSheet(this);
  tabExportSignature->SetName(u"tabExportSignature");
  tabExportSignature->SetPageControl(pgcSignature);
  tabExportSignature->SetCaption(SExportSignatureTab);
  pgcMain->SetActivePage(tabImport);

  lblExportEncoding = MakeLabel(tabExport, u"lblExportEncoding", SExportEncodingLabel, 8, 181);
  lblExportEncoding->SetHint(SExportEncodingHint);
  cbExportEncoding = Make<TQvComboBox>(this, tabExport, u"cbExportEncoding");
  cbExportEncoding->SetStyle(csDropDownList);
  cbExportEncoding->SetBounds(165, 177, 145, 21);

  lblImportEncoding = MakeLabel(tabImport, u"lblImportEncoding", SImportEncodingLabel, 8, 181);
  lblImportEncoding->SetHint(SImportEncodingHint);
  cbImportEncoding = Make<TQvComboBox>(this, tabImport, u"cbImportEncoding");
  cbImportEncoding->SetStyle(csDropDownList);
  cbImportEncoding->SetBounds(165, 177, 198, 21);
  lblDefaultImportFileName =
      MakeLabel(tabImport, u"lblDefaultImportFileName", SDefaultImportFileNameLabel, 9, 207);
  lblDefaultImportFileName->SetHint(SDefaultImportFileNameHint);
  edDefaultImportFileName = Make<TQvEdit>(this, tabImport, u"edDefaultImportFileName");
  edDefaultImportFileName->SetBounds(165, 202, 197, 21);
  lblFileAfterProcess = MakeLabel(tabImport, u"lblFileAfterProcess", SFileAfterProcessLabel, 9, 231);
  lblFileAfterProcess->SetHint(SFileAfterProcessHint);
  cbStatementFileAfterProcess = Make<TQvComboBox>(this, tabImport, u"cbStatementFileAfterProcess");
  cbStatementFileAfterProcess->SetStyle(csDropDownList);
  cbStatementFileAfterProcess->SetBounds(165, 227, 197, 21);
  cbStatementFileAfterProcess->OnChange =
      vcl::TNotifyEvent(this, &TQvCustomHBPropertiesDialog::cbStatementFileAfterProcessChange);
  lblStatementFileMoveToDirectory =
      MakeLabel(tabImport, u"lblStatementFileMoveToDirectory", SMoveToDirectoryLabel, 9, 250);
  lblStatementFileMoveToDirectory->SetHint(SMoveToDirectoryHint);
  edStatementFileMoveToDirectory = Make<TQvDirectoryEdit>(this, tabImport, u"edStatementFileMoveToDirectory");
  edStatementFileMoveToDirectory->SetBounds(9, 264, 352, 21);

  // "Výchozí" stands at the left of the button bar, on a panel of its own.
  auto* pnDefault = Make<TQvPanel>(this, pnBottom, u"pnDefault");
  pnDefault->SetCaption(u"");
  pnDefault->SetBevelOuter(vcl::bvNone);
  pnDefault->SetAlign(vcl::alLeft);
  btnDefault = Make<TQvButton>(this, pnDefault, u"btnDefault");
  btnDefault->SetBounds(6, 3, 75, 25);
  btnDefault->SetCaption(SDefaultButton);
  btnDefault->OnClick = vcl::TNotifyEvent(this, &TQvCustomHBPropertiesDialog::btnDefaultClick);
  ActualizeButtonsPanel();
}

TQvCustomHBPropertiesDialog::~TQvCustomHBPropertiesDialog() = default;

TQvLabel* TQvCustomHBPropertiesDialog::MakeLabel(vcl::TWinControl* AParent, vcl::StringView AName,
                                                 vcl::StringView ACaption, Integer ALeft, Integer ATop) {
  // No width is set, so a long caption may reach the control beside it; KeepLabelsClearOfControls
  // reads the label's width at showing and makes room.
  auto* label = Make<TQvLabel>(this, AParent, AName);
  label->SetCaption(ACaption);
  label->SetLeft(ALeft);
  label->SetTop(ATop);
  return label;
}

std::vector<std::pair<vcl::TControl*, vcl::TControl*>> TQvCustomHBPropertiesDialog::LabelledControls() {
  // Only labels standing to the left of their control belong here. The label of the move-to folder
  // stands above its edit (250 against 264), so it is left out.
  return {{lblExportEncoding, cbExportEncoding},
          {lblImportEncoding, cbImportEncoding},
          {lblDefaultImportFileName, edDefaultImportFileName},
          {lblFileAfterProcess, cbStatementFileAfterProcess}};
}

std::vector<std::vector<vcl::TControl*>> TQvCustomHBPropertiesDialog::StatementPageRows() {
  // The rows must be listed from top to bottom and none may be empty: CloseUpHiddenRows measures
  // from each row to the next one in this list.
  return {{lblImportEncoding, cbImportEncoding},
          {lblDefaultImportFileName, edDefaultImportFileName},
          {lblFileAfterProcess, cbStatementFileAfterProcess},
          {lblStatementFileMoveToDirectory},
          {edStatementFileMoveToDirectory}};
}

namespace {

Integer RowTop(const std::vector<vcl::TControl*>& ARow) {
  // The row must hold at least one control. The label and the field of a row differ by a few
  // pixels, so the higher one counts: a label at 153 beside an edit at 148 gives 148.
  Integer top = ARow.front()->Top();
  for (const vcl::TControl* c : ARow) top = std::min(top, c->Top());
  return top;
}

/// Moves the rows shown below each hidden row (all its controls hidden) up by the distance from
/// that row to the next, so the spacing of the rows shown stays as designed. Hidden rows stay.
void CloseUpHiddenRows(const std::vector<std::vector<vcl::TControl*>>& ARows) {
  // All tops are taken before anything moves; otherwise the distances would be measured against
  // rows already shifted. In the VelloncourtBank form the hidden check box is at 95 and the
  // encoding row at 123, so the rows below go up by 28. With the encoding row hidden too, the next
  // row at 148 adds 25, and it lands at 95, where the check box would stand.
  std::vector<Integer> tops;
  for (const auto& row : ARows) tops.push_back(RowTop(row));
  Integer shift = 0;
  for (size_t i = 0; i < ARows.size(); ++i) {
    const bool hidden = std::none_of(ARows[i].begin(), ARows[i].end(), [](vcl::TControl* AC) { return AC->Visible(); });
    if (hidden) {
      // A hidden last row adds nothing, as there is no row below it to move.
      if (i + 1 < ARows.size()) shift += tops[i + 1] - tops[i];
    } else if (shift != 0) {
      for (vcl::TControl* c : ARows[i]) c->SetTop(c->Top() - shift);
    }
  }
}

/// The rightmost right edge of the controls shown on AParent.
Integer RightmostEdge(vcl::TWinControl* AParent) {
  // Only direct children of AParent are looked at, and hidden ones do not count; with none shown
  // the result is 0.
  Integer right = 0;
  for (Integer i = 0; i < AParent->ControlCount(); ++i)
    if (vcl::TControl* c = AParent->Controls(i); c->Visible()) right = std::max(right, c->Left() + c->Width());
  return right;
}

/// The lowest bottom edge of the controls shown on AParent; 0 when none is shown.
Integer LowestEdge(vcl::TWinControl* AParent) {
  Integer bottom = 0;
  for (Integer i = 0; i < AParent->ControlCount(); ++i)
    if (vcl::TControl* c = AParent->Controls(i); c->Visible()) bottom = std::max(bottom, c->Top() + c->Height());
  return bottom;
}

}  // namespace

void TQvCustomHBPropertiesDialog::FitHeightToPages() {
  // Below the last row as much room as left of the rows.
  constexpr Integer Margin = 8;
  // The active page stands for the height of all pages, which share the area of pgcMain. The
  // tallest shown page decides, so switching tabs never cuts off a row of another page.
  vcl::TWinControl* page = pgcMain->ActivePage();
  if (!page) return;
  Integer needed = 0;
  for (Integer i = 0; i < pgcMain->PageCount(); ++i)
    if (pgcMain->Pages(i)->TabVisible()) needed = std::max(needed, LowestEdge(pgcMain->Pages(i)) + Margin);
  // The form is only ever made lower, never higher. If the rows need 210 and the page has 260, the
  // form loses 50; if they need more than the page has, the size stays as it is.
  if (const Integer spare = page->ClientHeight() - needed; spare > 0) SetClientSize(ClientWidth(), ClientHeight() - spare);
}

void TQvCustomHBPropertiesDialog::KeepLabelsClearOfControls() {
  constexpr Integer Gap = 4;
  for (const auto& [label, control] : LabelledControls()) {
    // The shift is how far the label, with its gap, reaches over the control. A label at 8 that is
    // 170 wide needs 182, so a control at 165 moves by 17. After that the shift is 0, so showing
    // the form again moves nothing.
    const Integer shift = label->Left() + label->Width() + Gap - control->Left();
    if (shift <= 0) continue;
    Integer width = control->Width();
    if (control->Parent()) {
      // The moved control must not pass the rightmost edge in use on its page, which includes its
      // own. A combo at 165 with width 198 ends at 363; moved by 17 it is narrowed to 181 and
      // still ends at 363. A control with enough free room to its right keeps its width, and the
      // width never falls below 1.
      const Integer right = RightmostEdge(control->Parent());
      if (control->Left() + width + shift > right) width = std::max<Integer>(right - control->Left() - shift, 1);
    }
    control->SetBounds(control->Left() + shift, control->Top(), width, control->Height());
  }
}

void TQvCustomHBPropertiesDialog::DoShow() {
  // The controls are put in place before the inherited showing, so the form does not appear with
  // labels running into fields.
  KeepLabelsClearOfControls();
  TModalDialog::DoShow();
  FocusFirstFieldOfPage();
}

void TQvCustomHBPropertiesDialog::FocusFirstFieldOfPage() {
  vcl::TWinControl* page = pgcMain->ActivePage();
  // Focus that already stands on a field is left alone. Only when nothing is active, or just the
  // page control itself, does the first field of the page take it.
  if (page && (ActiveControl() == nullptr || ActiveControl() == pgcMain))
    if (vcl::TWinControl* first = page->FindNextControl(nullptr, true, true, false); first && first->CanFocus())
      SetActiveControl(first);
}

void TQvCustomHBPropertiesDialog::pgcMainChange(vcl::TObject*) { FocusFirstFieldOfPage(); }

void TQvCustomHBPropertiesDialog::FormCreate() {
  // Both combos get the encodings in the same order as the list. The parameters store the index of
  // the item, so the order of FillList is part of the meaning of saved settings.
  vcl::TStringList encodings;
  hbd::CFxHBDEncoding::FillList(encodings);
  for (Integer i = 0; i < encodings.Count(); ++i) {
    cbExportEncoding->AddItem(encodings.Strings(i));
    cbImportEncoding->AddItem(encodings.Strings(i));
  }
  // Visibility is settled here, before the rows are closed up and the height is fitted at the end
  // of this method, as both go by what is shown.
  const bool encoding = SupportEncoding();
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{lblExportEncoding, cbExportEncoding,
                                                               lblImportEncoding, cbImportEncoding})
    c->SetVisible(encoding);
  const bool defaultFile = SupportDefaultImportFileName();
  lblDefaultImportFileName->SetVisible(defaultFile);
  edDefaultImportFileName->SetVisible(defaultFile);
  edDefaultImportFileName->SetHint(lblDefaultImportFileName->Hint());
  const bool signature = SupportExportSignature();
  tabSignature->SetTabVisible(signature);
  tabExportSignature->SetTabVisible(signature);
  // The certificate stores are read only for a driver that offers signing; otherwise
  // FCertSystemStores is left untouched.
  if (signature) FCertSystemStores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
  // The position of an action is what gets saved as StatementFileAfterProcess: 0 keeps the file, 1
  // moves it, 2 deletes it. Reordering these items or inserting one in between would change what
  // existing settings do.
  cbStatementFileAfterProcess->ClearItems();
  cbStatementFileAfterProcess->AddItem(SKeepInFolderAction, u"0");
  cbStatementFileAfterProcess->AddItem(SMoveToFolderAction, u"1");
  cbStatementFileAfterProcess->AddItem(SDeleteAction, u"2");
  pgcMain->SetActivePage(tabImport);
  // The driver takes a relative folder in the current folder: the folder picker of an empty edit
  // starts there, where a typed name would lead, not in the user's documents.
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* folder = dynamic_cast<TQvDirectoryEdit*>(Components(i)))
      folder->SetInitialDir(os::Paths::CurrentDir());
  // The rows are closed up first, because the height is then fitted to where the lowest one ended.
  // The other way round, the room freed by hidden rows would remain at the bottom.
  CloseUpHiddenRows(StatementPageRows());
  FitHeightToPages();
}

void TQvCustomHBPropertiesDialog::LoadingProperties(core::TQvParameters& AParams) {
  TModalDialog::LoadingProperties(AParams);
  // The switch is not shown anywhere on the form; it is remembered only so that SavingProperties
  // can write it back.
  FEncodingsSwitchedOn = AParams.ParamAsBoolean(u"SupportEncoding", false);
  cbImportEncoding->SetItemIndex(AParams.ParamAsInteger(u"ImportEncoding", 0));
  cbExportEncoding->SetItemIndex(AParams.ParamAsInteger(u"ExportEncoding", 0));
  edDefaultImportFileName->SetText(AParams.ParamAsString(u"DefaultImportFileName", u""));
  cbStatementFileAfterProcess->SetItemIndex(
      AParams.GetOrCreateParam(core::dtInteger, u"StatementFileAfterProcess")->AsInteger());
  edStatementFileMoveToDirectory->SetText(
      vcl::Trim(AParams.GetOrCreateParam(core::dtString, u"StatementFileMoveToDirectory")->AsString()));
  // The state of the folder edit is set directly, so it fits the loaded action whether or not
  // setting the index from code raises OnChange.
  UpdateMoveToDirectory();
}

void TQvCustomHBPropertiesDialog::SavingProperties(core::TQvParameters& AParams) {
  TModalDialog::SavingProperties(AParams);
  // The driver reads the encodings only while this switch is on: a form that does not offer them
  // keeps the switch as it was loaded, so that OK does not take away the encodings chosen elsewhere.
  AParams.GetOrCreateParam(core::dtBoolean, u"SupportEncoding")
      ->SetAsBoolean(SupportEncoding() || FEncodingsSwitchedOn);
  AParams.GetOrCreateParam(core::dtInteger, u"ImportEncoding")->SetAsInteger(cbImportEncoding->ItemIndex());
  AParams.GetOrCreateParam(core::dtInteger, u"ExportEncoding")->SetAsInteger(cbExportEncoding->ItemIndex());
  // The Support parameters are written from what this form offers, not from what was loaded, so
  // saving brings them into line with the driver's form.
  AParams.GetOrCreateParam(core::dtBoolean, u"SupportDefaultImportFileName")
      ->SetAsBoolean(SupportDefaultImportFileName());
  AParams.GetOrCreateParam(core::dtString, u"DefaultImportFileName")
      ->SetAsString(vcl::Trim(edDefaultImportFileName->Text()));
  AParams.GetOrCreateParam(core::dtBoolean, u"SupportExportSignature")->SetAsBoolean(SupportExportSignature());
  AParams.GetOrCreateParam(core::dtInteger, u"StatementFileAfterProcess")
      ->SetAsInteger(cbStatementFileAfterProcess->ItemIndex());
  AParams.GetOrCreateParam(core::dtString, u"StatementFileMoveToDirectory")
      ->SetAsString(vcl::Trim(edStatementFileMoveToDirectory->Text()));
}

void TQvCustomHBPropertiesDialog::UpdateMoveToDirectory() {
  // The action is recognised by its text, so FormCreate must add the item with this same constant.
  // The edit becomes read-only but is not emptied: a folder typed earlier comes back when moving
  // is chosen again, and SavingProperties stores it under the other actions as well.
  edStatementFileMoveToDirectory->SetReadOnly(cbStatementFileAfterProcess->SelectedText() !=
                                              SMoveToFolderAction);
  edStatementFileMoveToDirectory->Invalidate();
}

void TQvCustomHBPropertiesDialog::PropertiesLoaded() {
  TModalDialog::PropertiesLoaded();
  // Repeated after the inherited step, so that the folder edit fits the action that is selected at
  // the end of loading.
  UpdateMoveToDirectory();
}

void TQvCustomHBPropertiesDialog::ShowAndFocus(vcl::TWinControl* AControl) {
  // The walk goes on to the outermost parent, because page controls can be nested: a field on
  // tabExportSignature needs that sheet and also tabSignature to be active. Focus is asked for
  // only afterwards, when the control's page is in front.
  for (vcl::TWinControl* p = AControl->Parent(); p; p = p->Parent())
    if (auto* sheet = dynamic_cast<TQvTabSheet*>(p))
      if (sheet->PageControl()) sheet->PageControl()->SetActivePage(sheet);
  if (AControl->CanFocus()) AControl->SetFocus();
}

bool TQvCustomHBPropertiesDialog::Validate() {
  if (!TModalDialog::Validate()) return false;
  // The name is judged trimmed, as SavingProperties stores it. An empty name passes, and so does
  // one with a dot anywhere, such as "a.txt"; "statement" brings up the question. Yes accepts it
  // as typed, and any other answer returns the user to the field.
  const String fileName = vcl::Trim(edDefaultImportFileName->Text());
  if (SupportDefaultImportFileName() && !fileName.empty() && fileName.find(u'.') == String::npos) {
    if (MessageDialog(SWarningCaption, SDefaultFileNameWithoutExtension, core::mdWarning, core::mdbYesNo, 0,
                      {}, true) != vcl::mrYes) {
      ShowAndFocus(edDefaultImportFileName);
      return false;
    }
  }
  // The folder is required only when files are to be moved, and one made of spaces counts as
  // missing. With no action selected there is nothing to check.
  if (cbStatementFileAfterProcess->ItemIndex() >= 0 &&
      cbStatementFileAfterProcess->SelectedText() == SMoveToFolderAction &&
      vcl::Trim(edStatementFileMoveToDirectory->Text()).empty()) {
    ShowMessage(SWarningCaption, SMoveToDirectoryMissing, core::mdWarning, true);
    ShowAndFocus(edStatementFileMoveToDirectory);
    return false;
  }
  return true;
}

void TQvCustomHBPropertiesDialog::LoadDefaults() {
  // An empty set makes each read fall back to the default given beside it, for example "0000" for
  // FileNaming, so the defaults live in LoadingProperties alone. The set is discarded afterwards;
  // the driver's parameters change only when the form is saved.
  core::TQvParameters defaults;
  LoadingProperties(defaults);
}

void TQvCustomHBPropertiesDialog::btnDefaultClick(vcl::TObject*) {
  // The defaults empty the folders and programs the user filled in: only on Yes ("Ne" is the default).
  if (MessageDialog(SWarningCaption, SResetQuestion, core::mdWarning, core::mdbYesNo, 2, {}, false) !=
      vcl::mrYes)
    return;
  LoadDefaults();
}

void TQvCustomHBPropertiesDialog::cbStatementFileAfterProcessChange(vcl::TObject*) { UpdateMoveToDirectory(); }

// ---- TQvVelloncourtBankPropertiesDialog ------------------------------------------------------------

TQvVelloncourtBankPropertiesDialog::TQvVelloncourtBankPropertiesDialog(vcl::TComponent* AOwner)
    : TQvCustomHBPropertiesDialog(AOwner) {
  SetName(u"QvVelloncourtBankPropertiesDialog");
  SetClientSize(389, 336);

  lblExportPath = MakeLabel(tabExport, u"lblExportPath", SExportPathLabel, 8, 8);
  edExportPath = Make<TQvDirectoryEdit>(this, tabExport, u"edExportPath");
  edExportPath->SetBounds(8, 24, 353, 21);
  lblRunAfterExport = MakeLabel(tabExport, u"lblRunAfterExport", SRunAfterExportLabel, 8, 48);
  edRunAfterExport = Make<TQvEdit>(this, tabExport, u"edRunAfterExport");
  edRunAfterExport->SetBounds(8, 64, 353, 21);
  lblFileNaming = MakeLabel(tabExport, u"lblFileNaming", SFileNamingLabel, 8, 96);
  edFileNaming = Make<TQvEdit>(this, tabExport, u"edFileNaming");
  edFileNaming->SetBounds(104, 92, 41, 21);
  edFileNaming->SetMaxLength(4);
  // The base constructor created the encoding combo before these fields, so the tab order is set
  // by hand to follow the page from top to bottom.
  edExportPath->SetTabOrder(0);
  edRunAfterExport->SetTabOrder(1);
  edFileNaming->SetTabOrder(2);
  cbExportEncoding->SetTabOrder(3);

  lblImportPath = MakeLabel(tabImport, u"lblImportPath", SImportPathLabel, 8, 8);
  edImportPath = Make<TQvDirectoryEdit>(this, tabImport, u"edImportPath");
  edImportPath->SetBounds(8, 24, 353, 21);
  lblRunBeforeImport = MakeLabel(tabImport, u"lblRunBeforeImport", SRunBeforeImportLabel, 8, 48);
  edRunBeforeImport = Make<TQvEdit>(this, tabImport, u"edRunBeforeImport");
  edRunBeforeImport->SetBounds(8, 67, 353, 21);
  chkTrimZeros = Make<TQvCheckBox>(this, tabImport, u"chkTrimZeros");
  chkTrimZeros->SetCaption(STrimZerosCaption);
  chkTrimZeros->SetBounds(8, 95, 353, 17);
  // Although hidden, the check box is still loaded and saved, so it carries the stored TrimZeros
  // value through the form unchanged. Its row is closed up by CloseUpHiddenRows.
  chkTrimZeros->SetVisible(false);
  edImportPath->SetTabOrder(0);
  edRunBeforeImport->SetTabOrder(1);
  chkTrimZeros->SetTabOrder(2);

  // The shared rows are placed right below this form's own ones: the check box ends at 112 and the
  // encoding row starts at 123. Only the tops change; left edges and widths stay as the base
  // constructor set them.
  lblImportEncoding->SetTop(127);
  cbImportEncoding->SetTop(123);
  lblDefaultImportFileName->SetTop(153);
  edDefaultImportFileName->SetTop(148);
  lblFileAfterProcess->SetTop(176);
  cbStatementFileAfterProcess->SetTop(172);
  lblStatementFileMoveToDirectory->SetTop(195);
  edStatementFileMoveToDirectory->SetTop(209);
  // This must stay last: it measures and moves the rows, so all controls have to exist and be in
  // their designed places.
  FormCreate();
}

std::vector<std::pair<vcl::TControl*, vcl::TControl*>> TQvVelloncourtBankPropertiesDialog::LabelledControls() {
  auto pairs = TQvCustomHBPropertiesDialog::LabelledControls();
  // The file naming is the only field added here with its label at its left. The path and program
  // labels stand above their edits and cannot run into them.
  pairs.push_back({lblFileNaming, edFileNaming});
  return pairs;
}

std::vector<std::vector<vcl::TControl*>> TQvVelloncourtBankPropertiesDialog::StatementPageRows() {
  // These rows stand above the shared ones and therefore come first. A label above its edit forms
  // a row of its own, as the two have different tops.
  std::vector<std::vector<vcl::TControl*>> rows = {
      {lblImportPath}, {edImportPath}, {lblRunBeforeImport}, {edRunBeforeImport}, {chkTrimZeros}};
  for (auto& row : TQvCustomHBPropertiesDialog::StatementPageRows()) rows.push_back(std::move(row));
  return rows;
}

void TQvVelloncourtBankPropertiesDialog::FormCreate() {
  TQvCustomHBPropertiesDialog::FormCreate();
  SetCaption(vcl::Format(SDialogCaption, {String(u"VelloncourtBank")}));
}

void TQvVelloncourtBankPropertiesDialog::LoadingProperties(core::TQvParameters& AParams) {
  TQvCustomHBPropertiesDialog::LoadingProperties(AParams);
  edExportPath->SetText(AParams.ParamAsString(u"ExportPath", u""));
  edRunAfterExport->SetText(AParams.ParamAsString(u"RunAfterExport", u""));
  edFileNaming->SetText(AParams.ParamAsString(u"FileNaming", u"0000"));
  edImportPath->SetText(AParams.ParamAsString(u"ImportPath", u""));
  edRunBeforeImport->SetText(AParams.ParamAsString(u"RunBeforeImport", u""));
  chkTrimZeros->SetChecked(AParams.ParamAsBoolean(u"TrimZeros", true));
  // The time limit has no control on this form. A copy is kept, because the parameter belongs to
  // AParams and the form is saved later, perhaps into another set; with no such parameter the copy
  // is null.
  const core::TQvParameter* limit = AParams.ParamByName(hbd::RunProgramTimeLimitName);
  FRunProgramTimeLimit.reset(limit ? limit->Clone() : nullptr);
}

void TQvVelloncourtBankPropertiesDialog::LoadDefaults() {
  // The reset loads an empty set, and LoadingProperties would then drop the remembered time limit.
  // As the user cannot see it on the form, it is set aside and put back on leaving, also when
  // loading throws.
  std::unique_ptr<core::TQvParameter> limit = std::move(FRunProgramTimeLimit);
  vcl::TScopeExit keep([&] { FRunProgramTimeLimit = std::move(limit); });
  TQvCustomHBPropertiesDialog::LoadDefaults();
}

bool TQvVelloncourtBankPropertiesDialog::Validate() {
  if (!TQvCustomHBPropertiesDialog::Validate()) return false;
  // What the driver would refuse at every export or import is refused here, with the rule, in the
  // order of the pages: a program whose command line leaves a quote open (it would start nothing),
  // and a file naming no payment file's name can start with (trimmed, as the driver takes it).
  const std::pair<qcl::TQvEdit*, String> checks[] = {
      {edRunAfterExport, hbd::CommandLineRefusal(edRunAfterExport->Text())},
      {edFileNaming, hbd::CFxVelloncourtBankFiles::PrefixRefusal(vcl::Trim(edFileNaming->Text()))},
      {edRunBeforeImport, hbd::CommandLineRefusal(edRunBeforeImport->Text())}};
  // An empty refusal means the value is accepted. Only the first refused field is reported and
  // focused, so the user settles them one at a time.
  for (const auto& [edit, refusal] : checks) {
    if (refusal.empty()) continue;
    ShowMessage(SWarningCaption, refusal, core::mdWarning, true);
    ShowAndFocus(edit);
    return false;
  }
  return true;
}

void TQvVelloncourtBankPropertiesDialog::SavingProperties(core::TQvParameters& AParams) {
  TQvCustomHBPropertiesDialog::SavingProperties(AParams);
  AParams.GetOrCreateParam(core::dtString, u"ExportPath")->SetAsString(edExportPath->Text());
  AParams.GetOrCreateParam(core::dtString, u"RunAfterExport")->SetAsString(edRunAfterExport->Text());
  // The naming is stored as typed, spaces included, while Validate judges it trimmed.
  AParams.GetOrCreateParam(core::dtString, u"FileNaming")->SetAsString(edFileNaming->Text());
  AParams.GetOrCreateParam(core::dtString, u"ImportPath")->SetAsString(edImportPath->Text());
  AParams.GetOrCreateParam(core::dtString, u"RunBeforeImport")->SetAsString(edRunBeforeImport->Text());
  AParams.GetOrCreateParam(core::dtBoolean, u"TrimZeros")->SetAsBoolean(chkTrimZeros->Checked());
  // With nothing remembered, AParams is left as it is, including a limit it may already hold.
  // Otherwise an existing parameter is overwritten in place, and a missing one is added as a
  // clone, so the form keeps its own copy and can be saved again.
  if (FRunProgramTimeLimit) {
    if (core::TQvParameter* limit = AParams.ParamByName(hbd::RunProgramTimeLimitName))
      limit->Assign(FRunProgramTimeLimit.get());
    else
      AParams.Add(FRunProgramTimeLimit->Clone());
  }
}

std::unique_ptr<hbd::IQvHBPropertiesDialog> CreateHBPropertiesDialog(vcl::StringView ADriverName) {
  // The name must match exactly, including case. For any other driver the result is null, so the
  // caller has to check it before use.
  if (ADriverName != u"VelloncourtBank") return nullptr;
  return std::make_unique<TQvHBPropertiesDialogHolder>(new TQvVelloncourtBankPropertiesDialog(nullptr));
}

}  // namespace driverui
