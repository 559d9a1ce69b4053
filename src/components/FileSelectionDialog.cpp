// The file-selection dialog.
#include "components/FileSelectionDialog.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/FormHooks.h"
#include "components/QCLDialog.h"
#include "components/QCLFunc.h"
#include "core/CFxString.h"
#include "core/QCLServices.h"
#include "runtime/QRLFile.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

const char16_t kLayoutList[] = u"FileSelDialogForm";
// The kept show state, as the form placement of the business controls writes it.
constexpr Integer kStateNormal = 1, kStateMinimized = 2, kStateMaximized = 3;

// The most characters a file's name holds: a file system takes 255 bytes, and no UTF-8 text has more
// UTF-16 units than bytes. A name cut shorter would name no file.
constexpr Integer kFileNameSize = 255;
constexpr Integer kDescriptionSize = 100;

vcl::TWideStringField* AddTextField(cmpl::TQvMemoryDataset* ADataSet, vcl::TComponent* AOwner,
                                    const char16_t* AName, const char16_t* ALabel, Integer ASize) {
  auto* field = new vcl::TWideStringField(AOwner);
  field->SetFieldName(AName);
  field->SetDisplayLabel(ALabel);
  field->SetSize(ASize);
  field->SetDataSet(ADataSet);
  return field;
}

}  // namespace

TQvFileSelectionDialog::TQvFileSelectionDialog(vcl::TComponent* AOwner) : TQvMemorySelectionDialog(AOwner) {
  SetName(u"QvFileSelectionDialog");
  SetBorderStyle(vcl::bsSizeable);
  SetClientSize(440, 255);
  dtMainFileName = AddTextField(dtMain, this, u"FileName", SFileNameColumn, kFileNameSize);
  dtMainFileName->SetDisplayWidth(30);
  dtMainDescription = AddTextField(dtMain, this, u"Description", SDescriptionColumn, kDescriptionSize);
  qvcl::TDBGridColumns* columns = grdList->Columns();
  columns->BeginUpdate();
  for (const char16_t* name : {u"FileName", u"Description"}) columns->Add()->SetFieldName(name);
  columns->EndUpdate();
  grdList->SetTitleButtons(true);
  FileIterator = new TQCLFileIterator(this);
  FileIterator->SetOptions(fiPath | fiDetails);
  FileIterator->OnActivate = vcl::TNotifyEvent(this, &TQvFileSelectionDialog::FileIteratorActivate);
  FileIterator->OnAddFileQuery = [this](vcl::TObject* ASender, const String& AName, const TQCLFileInfo& AInfo,
                                        bool& ACanAdd) { FileIteratorAddFileQuery(ASender, AName, AInfo, ACanAdd); };
  FileIterator->OnAddFile = [this](vcl::TObject* ASender, const String& AName, const TQCLFileInfo& AInfo) {
    FileIteratorAddFile(ASender, AName, AInfo);
  };
  dtMain->Open();
}

void TQvFileSelectionDialog::FileIteratorActivate(vcl::TObject*) { dtMain->EmptyTable(); }

void TQvFileSelectionDialog::FileIteratorAddFileQuery(vcl::TObject*, const String& FileName, const TQCLFileInfo&,
                                                      bool& CanAdd) {
  // A name without an extension gets a dot, so that "*.*" lists it too: the name's own, a dot in
  // the folder's name does not make an extension.
  const String name = vcl::AnsiUpperCase(FileName);
  const size_t slash = name.rfind(u'/');
  String namePart = slash == String::npos ? name : name.substr(slash + 1);
  if (namePart.find(u'.') == String::npos) namePart.push_back(u'.');
  CanAdd = false;
  for (size_t start = 0; start < FFileMask.size() && !CanAdd;) {
    size_t end = FFileMask.find(u';', start);
    if (end == String::npos) end = FFileMask.size();
    const String mask = vcl::Trim(vcl::StringView(FFileMask).substr(start, end - start));
    if (mask.empty()) break;  // a blank rest counts as no mask
    CanAdd = qrl::QRLFile::MatchesMasks(namePart, vcl::AnsiUpperCase(mask));
    start = end + 1;
  }
  vcl::Application()->ProcessMessages();
}

void TQvFileSelectionDialog::FileIteratorAddFile(vcl::TObject*, const String& FileName, const TQCLFileInfo& FileInfo) {
  const size_t slash = FileName.rfind(u'/');
  dtMain->AppendRecord({vcl::Variant(slash == String::npos ? FileName : FileName.substr(slash + 1))});
  if (FGetDescriptionRountine) {
    dtMain->Edit();
    dtMainDescription->SetAsString(FGetDescriptionRountine(FileName, FileInfo));
    dtMain->Post();
  }
}

TQvFileSelectionDialog::~TQvFileSelectionDialog() = default;

void TQvFileSelectionDialog::SetRows(const std::vector<TQvFileSelectionRow>& ARows) {
  dtMain->DisableControls();
  vcl::TScopeExit enable([this] { dtMain->EnableControls(); });
  dtMain->EmptyTable();
  for (const TQvFileSelectionRow& row : ARows) dtMain->AppendRecord({vcl::Variant(row.FileName), vcl::Variant(row.Description)});
  dtMain->SortOnFields(u"FileName", true, false);
  dtMain->First();
}

void TQvFileSelectionDialog::SetShowDescription(bool AValue) { grdList->Columns()->Items(1)->SetVisible(AValue); }

void TQvFileSelectionDialog::DoShow() {
  TQvMemorySelectionDialog::DoShow();
  qvcl::TDBGridColumns* columns = grdList->Columns();
  if (FParamsEx == nullptr) {
    FitLastColumn();
    return;
  }
  SetBorderStyle(vcl::bsSizeable);
  core::TQvParameters* layout = FParamsEx->GetOrCreateParam(core::dtList, kLayoutList)->AsList();
  if (const auto load = FormHooks().LoadFormPlacement) {
    load(*this, *layout);
  } else {
    // Without the business controls' library: the kept bounds, on the work area.
    // A kept size of no pixels (a damaged entry) counts as missing: the dialog would open as nothing.
    const vcl::TRect work = vcl::Screen()->WorkAreaRect();
    const auto size = [layout](const char16_t* AName, Integer AOwn, Integer ARoom) {
      const Integer kept = layout->ParamAsInteger(AName, AOwn);
      return std::min(kept > 0 ? kept : AOwn, ARoom);
    };
    const Integer width = size(u"Width", Width(), work.Width());
    const Integer height = size(u"Height", Height(), work.Height());
    const Integer left = std::clamp<Integer>(layout->ParamAsInteger(u"Left", Left()), work.Left, work.Right - width);
    const Integer top = std::clamp<Integer>(layout->ParamAsInteger(u"Top", Top()), work.Top, work.Bottom - height);
    SetBounds(left, top, width, height);
    if (layout->ParamAsInteger(u"State", kStateNormal) == kStateMaximized) SetWindowState(vcl::wsMaximized);
  }
  const String widths = layout->ParamAsString(u"GridColumns", u"");
  // A width that does not read as one (not a whole number, below 0, beyond the window system's
  // coordinates) leaves its column as it is, so that a damaged list still lets the user choose a
  // file; the last column without a width read (the first call among them) fills the list as
  // without a list.
  bool lastTaken = false;
  size_t start = 0;
  for (Integer column = 0; start < widths.size(); ++column) {
    size_t end = widths.find(u';', start);
    if (end == String::npos) end = widths.size();
    Integer columnWidth = 0;
    if (vcl::TryStrToInt(vcl::StringView(widths).substr(start, end - start), columnWidth) && columnWidth >= 0 &&
        columnWidth <= QCLRect::MaxLayoutExtent && column < columns->Count()) {
      columns->Items(column)->SetWidth(columnWidth);
      lastTaken = column == columns->Count() - 1;
    }
    start = end + 1;
  }
  if (!lastTaken) FitLastColumn();
}

void TQvFileSelectionDialog::FitLastColumn() {
  // The last column takes the rest of the list's width; when the others leave it less than 100
  // pixels, it gets 100.
  qvcl::TDBGridColumns* columns = grdList->Columns();
  const Integer last = columns->Count() - 1;
  if (last < 0) return;
  Integer others = 0;
  for (Integer i = 0; i < last; ++i)
    if (columns->Items(i)->Visible()) others += columns->Items(i)->Width() + grdList->GridLineWidth();
  const Integer indicator =
      (grdList->Options() & qvcl::dgIndicator) ? grdList->GetColWidths(0) + grdList->GridLineWidth() : 0;
  const Integer rest =
      grdList->ClientWidth() - 2 * grdList->EdgeHorizontal() - indicator - others - grdList->GridLineWidth();
  columns->Items(last)->SetWidth(std::max<Integer>(100, rest));
}

void TQvFileSelectionDialog::SaveLayout() {
  if (FParamsEx == nullptr) return;
  core::TQvParameters* layout = FParamsEx->GetOrCreateParam(core::dtList, kLayoutList)->AsList();
  if (const auto save = FormHooks().SaveFormPlacement) {
    save(*this, *layout);
  } else {
    const vcl::TRect normal = NormalBounds();
    layout->GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(normal.Top);
    layout->GetOrCreateParam(core::dtInteger, u"Left")->SetAsInteger(normal.Left);
    layout->GetOrCreateParam(core::dtInteger, u"Width")->SetAsInteger(normal.Width());
    layout->GetOrCreateParam(core::dtInteger, u"Height")->SetAsInteger(normal.Height());
    layout->GetOrCreateParam(core::dtInteger, u"State")
        ->SetAsInteger(WindowState() == vcl::wsMaximized   ? kStateMaximized
                       : WindowState() == vcl::wsMinimized ? kStateMinimized
                                                           : kStateNormal);
  }
  String widths;
  qvcl::TDBGridColumns* columns = grdList->Columns();
  for (Integer i = 0; i < columns->Count(); ++i) widths += vcl::IntToStr(columns->Items(i)->RealWidth()) + u";";
  layout->GetOrCreateParam(core::dtString, u"GridColumns")->SetAsString(widths);
}

namespace {

/// Runs ABody over a new dialog captioned ACaption that keeps its layout in AParams and answers
/// what ABody answers; the layout is saved and the dialog freed however ABody ends. All of it runs
/// on the main thread while a calling worker waits.
template <class TBody>
auto RunFileSelection(vcl::StringView ACaption, core::TQvParameters* AParams, TBody&& ABody) {
  return AnswerOnMainThread(ACaption, [&] {
    const TDialogForm<TQvFileSelectionDialog> form(new TQvFileSelectionDialog(nullptr));
    form->FParamsEx = AParams;
    vcl::TScopeExit saveLayout([&] {
      if (form.Get()) form->SaveLayout();
    });
    form->SetCaption(ACaption);
    return ABody(*form.Get());
  });
}

/// Makes the row of ADefaultFile current (the first row when it is empty or not listed) and shows
/// the dialog; true when the user chose a row with OK.
bool ChooseRow(TQvFileSelectionDialog& AForm, vcl::TCustomForm* AParentForm, vcl::StringView ADefaultFile) {
  if (ADefaultFile.empty() || !AForm.dtMain->Locate(u"FileName", vcl::Variant(String(ADefaultFile)), 0))
    AForm.dtMain->First();
  return QCLDialog::ShowModal(&AForm, AParentForm) == vcl::mrOk && !AForm.dtMain->IsEmpty();
}

}  // namespace

Integer ExecuteFileSelection(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView,
                             const std::vector<TQvFileSelectionRow>& AItems, bool AHasDescriptions,
                             vcl::StringView ADefaultFile, core::TQvParameters* AParams) {
  if (AItems.empty()) return -1;
  return RunFileSelection(ACaption, AParams, [&](TQvFileSelectionDialog& AForm) -> Integer {
    AForm.SetShowDescription(AHasDescriptions);
    AForm.SetRows(AItems);
    if (!ChooseRow(AForm, AParentForm, ADefaultFile)) return -1;
    const String chosen = AForm.dtMainFileName->AsString();
    for (size_t i = 0; i < AItems.size(); ++i)
      if (AItems[i].FileName == chosen) return static_cast<Integer>(i);
    return -1;
  });
}

String ExecuteFileSelectionDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AFolder,
                                  vcl::StringView AMask, const TQvGetFileDescriptionRoutine& ADescriptionRoutine,
                                  vcl::StringView ADefaultFile, core::TQvParameters* AParams) {
  return RunFileSelection(ACaption, AParams, [&](TQvFileSelectionDialog& AForm) -> String {
    // The listing lets waiting input through: the user may close the caller's form for good
    // meanwhile, and the dialog then shows without it.
    const vcl::TComponentWatch<vcl::TCustomForm> parentForm(AParentForm);
    AForm.FileIterator->SetRootFolder(String(AFolder));
    AForm.FFileMask = String(AMask);
    AForm.FGetDescriptionRountine = ADescriptionRoutine;
    AForm.SetShowDescription(static_cast<bool>(ADescriptionRoutine));
    {
      // A long folder is listed under the wait window, kept painted by the mask test.
      core::TQvWaitWinManager& waitWin = core::WaitWinManager();
      waitWin.Start(SLoadingCaption, SLoadingText, -1, 0);
      vcl::TScopeExit stopWaitWin([&] { waitWin.Stop(100); });
      AForm.dtMain->DisableControls();
      vcl::TScopeExit enable([&] { AForm.dtMain->EnableControls(); });
      AForm.FileIterator->Iterate();
      AForm.dtMain->SortOnFields(u"FileName", true, false);
    }
    if (!ChooseRow(AForm, parentForm.Get(), ADefaultFile)) return {};
    return core::NormalizeFolder(AFolder) + AForm.dtMainFileName->AsString();
  });
}

}  // namespace qcl
