// The detail forms of the areas "PA", "SRV" and "TCP".
#include "profilerui/ProfilerDetailForms.h"

#include "backendprofiling/ProfilerPSAWrapper.h"
#include "backendprofiling/ProfilerSRVWrapper.h"
#include "backendprofiling/ProfilerTCPWrapper.h"
#include "components/QCLControls.h"
#include "components/QvStringGrid.h"
#include "profilerui/ProfilerUITexts.h"
#include "scripteditor/ScriptSynEdit.h"
#include "texteditor/SynEditHighlighter.h"

namespace profilerforms {

namespace {

// The owner frees the editor and the parent only hosts it. Because the name is fixed, one owner
// can take one such editor, as VCL component names are unique within their owner. A negative
// AFontHeight is a character height in pixels, without the font's internal leading.
scriptedit::TQvSynEdit* NewEditor(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::Integer AFontHeight) {
  auto* editor = new scriptedit::TQvSynEdit(AOwner);
  editor->SetName(u"synText");
  editor->SetParent(AParent);
  editor->SetAlign(vcl::alClient);
  editor->Font()->SetName(u"Courier New");
  editor->Font()->SetHeight(AFontHeight);
  editor->Gutter().Visible = true;
  editor->Gutter().ShowLineNumbers = true;
  return editor;
}

qcl::TQCLPanel* NewBottomPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent) {
  auto* panel = new qcl::TQCLPanel(AOwner);
  panel->SetName(u"pnBottom");
  panel->SetParent(AParent);
  panel->SetAlign(vcl::alClient);
  panel->SetBevelOuter(vcl::bvNone);
  // This has to follow SetName: a VCL panel whose caption still equals its name takes over the new
  // name, so "pnBottom" would otherwise be drawn on it.
  panel->SetCaption(u"");
  return panel;
}

/// The area object behind the form as the wrapper class T; null when it is another.
template <class T>
T* AreaAs(const vcl::IPtr<profiler::IQvProfilerAreaFrame>& AArea) {
  // The pointer is borrowed and holds no reference, so it is good only as long as something else
  // keeps the area alive.
  return AArea ? dynamic_cast<T*>(AArea.get()) : nullptr;
}

/// The detail text of the statistic's call from the wrapper TArea behind the form; empty when the
/// form stands on another area.
template <class TArea>
vcl::String DetailText(const vcl::IPtr<profiler::IQvProfilerAreaFrame>& AArea,
                       const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {
  auto* area = AreaAs<TArea>(AArea);
  // AMS is read only when the area matches, and it must then be non-null.
  return area ? area->GetDetailText(AMS->GetHashedData()) : vcl::String();
}

}  // namespace

// ---- PA --------------------------------------------------------------------------------------------

TQvProfilerPSAAreaForm::TQvProfilerPSAAreaForm(vcl::TComponent* AOwner) : TQvProfilerAreaForm(AOwner) {
  // The panel comes first because the editor and the check box are both parented to it.
  pnBottom = NewBottomPanel(this, pnFrame);
  synSQL = new synedit::TSynSQLSyn(this);
  synText = NewEditor(this, pnBottom, -13);
  synText->SetHighlighter(synSQL);
  cbxWordWrap = new qcl::TQCLCheckBox(this);
  cbxWordWrap->SetName(u"cbxWordWrap");
  cbxWordWrap->SetParent(pnBottom);
  // VCL alignment places bottom-aligned controls before client-aligned ones, so the check box
  // keeps its strip and the editor fills the rest, although the editor was added first.
  cbxWordWrap->SetAlign(vcl::alBottom);
  cbxWordWrap->SetCaption(SWordWrapCaption);
  cbxWordWrap->OnClick = vcl::TNotifyEvent(this, &TQvProfilerPSAAreaForm::cbxWordWrapClick);
}

void TQvProfilerPSAAreaForm::cbxWordWrapClick(vcl::TObject*) {
  const bool wrap = cbxWordWrap->Checked();
  // The bars come off before the wrapping changes and the right ones return after it, so the
  // editor never rewraps with a bar of the old mode on show.
  synText->SetScrollBars(vcl::ssNone);
  synText->SetWordWrap(wrap);
  synText->SetScrollBars(wrap ? vcl::ssVertical : vcl::ssBoth);
}

vcl::TWinControl* TQvProfilerPSAAreaForm::GetFocusControl() { return synText; }

void TQvProfilerPSAAreaForm::DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {
  // The text is complete before the editor is touched, so an exception from the area leaves the
  // previous call's text standing. With another area the empty result clears the editor.
  synText->SetText(DetailText<profilerw::TQvProfilerAreaPSA>(ProfilerArea(), AMS));
}

// ---- SRV -------------------------------------------------------------------------------------------

TQvProfilerAppServerAreaForm::TQvProfilerAppServerAreaForm(vcl::TComponent* AOwner) : TQvProfilerAreaForm(AOwner) {
  // The editor sits straight in pnFrame, since there is no second control that would need a shared
  // panel.
  synText = NewEditor(this, pnFrame, -11);
}

vcl::TWinControl* TQvProfilerAppServerAreaForm::GetFocusControl() { return synText; }

void TQvProfilerAppServerAreaForm::DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {
  synText->SetText(DetailText<profilerw::TQvProfilerAreaAppServer>(ProfilerArea(), AMS));
}

// ---- TCP -------------------------------------------------------------------------------------------

TQvProfilerTCPAreaForm::TQvProfilerTCPAreaForm(vcl::TComponent* AOwner) : TQvProfilerAreaForm(AOwner) {
  pnBottom = NewBottomPanel(this, pnFrame);
  grdData = new qcl::TQvStringGrid(this);
  grdData->SetName(u"grdData");
  grdData->SetParent(pnBottom);
  grdData->SetAlign(vcl::alClient);
  // One offset column, 24 byte columns and one column of characters; the count has to follow the
  // 24 bytes that a dump row holds.
  grdData->SetColCount(26);
  // Without a fixed row the data starts at row 0, which is where ShowRows writes its first row.
  grdData->SetFixedRows(0);
  grdData->SetFixedCols(1);
  grdData->SetDefaultColWidth(20);
  grdData->SetDefaultRowHeight(20);
  grdData->SetDefaultHeaderHeight(30);
  grdData->SetRowCount(1);
  grdData->Font()->SetName(u"Consolas");
  grdData->Font()->SetHeight(-11);
  // Clears this one flag and keeps the grid's other options.
  grdData->SetOptions(grdData->Options() & ~qvcl::goColSizing);
  // Sorting by a clicked column would tear the rows out of their offset order.
  grdData->SetClickSort(false);
}

void TQvProfilerTCPAreaForm::InitializeForm() {
  TQvProfilerAreaForm::InitializeForm();
  vcl::TCanvas& canvas = *grdData->GetCanvas();
  // The canvas gets the grid's font before measuring, otherwise TextWidth would answer for
  // whatever font the canvas held.
  canvas.Font()->Assign(*grdData->Font());
  const vcl::Integer w = canvas.TextWidth(u"M");
  // Nine characters are the eight offset digits and the colon. With an "M" of 7 pixels this column
  // is 9 * 7 + 10 = 73 wide and the last one 26 * 7 + 8 = 190, two characters more than the 24 it
  // shows. One width serves for all characters because Consolas is monospaced.
  grdData->SetColWidths(0, 9 * w + 10);
  grdData->SetColWidths(grdData->ColCount() - 1, grdData->ColCount() * w + 8);
}

vcl::TWinControl* TQvProfilerTCPAreaForm::GetFocusControl() { return grdData; }

// A template, so that it takes the result of HexDump and of GetDetailRows alike; it needs only
// size, empty and indexing by row and then column.
template <class TRows>
void TQvProfilerTCPAreaForm::ShowRows(const TRows& ARows) {
  pnBottom->SetVisible(!ARows.empty());
  if (ARows.empty()) return;
  grdData->BeginUpdate();
  // Runs on every way out, so an exception while filling cells cannot leave the grid locked in its
  // update state.
  vcl::TScopeExit done([this] { grdData->EndUpdate(); });
  // The count is set to exactly the rows at hand, which drops surplus rows of a longer earlier
  // call. 60 bytes, for example, make three rows of 24, 24 and 12. Note that SetCells takes the
  // column first while ARows is indexed by row first.
  grdData->SetRowCount(static_cast<vcl::Integer>(ARows.size()));
  for (size_t r = 0; r < ARows.size(); ++r)
    for (size_t c = 0; c < ARows[r].size(); ++c)
      grdData->SetCells(static_cast<vcl::Integer>(c), static_cast<vcl::Integer>(r), ARows[r][c]);
}

void TQvProfilerTCPAreaForm::ShowHexData(vcl::StringView AHexStr) {
  ShowRows(profilerw::TQvProfilerAreaTCP::HexDump(AHexStr));
}

void TQvProfilerTCPAreaForm::DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {
  std::vector<profilerw::TQvProfilerAreaTCP::THexRow> rows;
  // With another area the rows stay empty and ShowRows hides the panel.
  if (auto* area = AreaAs<profilerw::TQvProfilerAreaTCP>(ProfilerArea())) rows = area->GetDetailRows(AMS->GetHashedData());
  ShowRows(rows);
}

}  // namespace profilerforms
