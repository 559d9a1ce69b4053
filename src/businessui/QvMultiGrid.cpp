#include "businessui/QvMultiGrid.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/GridShared.h"
#include "businessui/GridWaitWindow.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvMultiGridIndicators.h"
#include "businessui/QvMultiGridRollColumns.h"
#include "components/Confirm.h"
#include "components/DPIScaling.h"
#include "components/ImageListACe.h"
#include "components/QCLDBGrid.h"
#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "components/QvControlsIntf.h"
#include "components/QvStringGrid.h"
#include "controls/VclGrids.h"
#include "core/QCLServices.h"
#include "dynsql/DatasetHelpers.h"
#include "dynsql/QvDataDataSet.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvLogs.h"
#include "ui/CanvasPaint.h"
#include "ui/EllipsisFit.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace businessui {

using namespace vcl;

namespace {

/// The style's header item (the header element's part 1) in its normal and hot states.
constexpr Integer kHeaderItemPart = 1, kHeaderItemNormal = 1, kHeaderItemHot = 2;

vcl::TThemedElementDetails HeaderItem(Integer AState) { return {vcl::teHeader, kHeaderItemPart, AState}; }

/// The sides of a raised inner edge.
constexpr int kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

/// A raised inner edge along the sides ASides of ARect: light on the left and top, shadow on the
/// right and bottom; ARect shrinks by one pixel on every side drawn.
void RaisedInnerEdge(TCanvas* ACanvas, TRect& ARect, int ASides) {
  if (ARect.IsEmpty()) return;
  const auto line = [&](TColor AColour, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    ACanvas->Pen()->SetColor(AColour);
    ACanvas->MoveTo(X1, Y1);
    ACanvas->LineTo(X2, Y2);
  };
  if (ASides & kEdgeLeft) line(clBtnHighlight, ARect.Left, ARect.Top, ARect.Left, ARect.Bottom);
  if (ASides & kEdgeTop) line(clBtnHighlight, ARect.Left, ARect.Top, ARect.Right, ARect.Top);
  if (ASides & kEdgeRight) line(clBtnShadow, ARect.Right - 1, ARect.Top, ARect.Right - 1, ARect.Bottom);
  if (ASides & kEdgeBottom) line(clBtnShadow, ARect.Left, ARect.Bottom - 1, ARect.Right, ARect.Bottom - 1);
  if (ASides & kEdgeLeft) ++ARect.Left;
  if (ASides & kEdgeTop) ++ARect.Top;
  if (ASides & kEdgeRight) --ARect.Right;
  if (ASides & kEdgeBottom) --ARect.Bottom;
}

/// The modifier keys of a key table row: exactly these, or any.
constexpr TShiftState kMgModifiers = ssShift | ssCtrl | ssAlt;

/// A scroll message being handled (a nested vertical one is ignored).
Integer gMgScrollDepth = 0;


}  // namespace

// ---- the link -------------------------------------------------------------------------------------

TQvGridLink::TQvGridLink(TQvMultiGrid* AGrid) : FGrid(AGrid) {}

void TQvGridLink::Reset() {
  if (FModified) RecordChanged(nullptr);
  else if (TDataSet* ds = DataSet()) ds->Cancel();
}

// The grid hears each event once: a scroll is not also a change of the whole data set, so the
// rows already rendered scroll instead of all being drawn again.
void TQvGridLink::ActiveChanged() {
  if (FEnabled) FGrid->LinkActive();
}
void TQvGridLink::DataSetChanged() {
  if (FEnabled) FGrid->DataSetChanged();
}
void TQvGridLink::DataSetScrolled(Integer ADistance) {
  if (FEnabled) FGrid->DataSetScrolled(ADistance);
}
void TQvGridLink::EditingChanged() {
  if (FEnabled) FGrid->EditingChanged();
}
void TQvGridLink::FocusControl(TField** AField) {
  if (FEnabled) FGrid->FocusField(AField);
}
void TQvGridLink::RecordChanged(TField* AField) {
  if (FEnabled) FGrid->RecordChanged(AField);
}
void TQvGridLink::UpdateData() {
  // The field's OnChange may close the form, with the grid and this link: nothing of it is touched then.
  const TLifeWatch self(this);
  FInUpdateData = true;
  TScopeExit done([&] {
    if (self) FInUpdateData = false;
  });
  if (FModified) FGrid->WriteEditText();
  // A text the cell's column refused leaves the link modified: the next write offers it again.
  if (self) FModified = false;
}

// ---- construction ---------------------------------------------------------------------------------

TQvMultiGrid::TQvMultiGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FRowHeight = DefaultRowHeight();
  FGridLink = std::make_unique<TQvGridLink>(this);
  FActiveRows = std::make_unique<TQvActiveRows>(this);
  FActiveRows->SetHeight(FRowHeight);
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks | csReplicatable);
  FPaintCanvas = std::make_unique<TCanvas>();
  SetBounds(Left(), Top(), 100, 100);
  SetParentColor(false);
  SetColor(clWindow);
  FBookmarks = std::make_unique<TQvMultiGridBookmarkList>(this);
  SetTabStop(true);
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = {this, &TQvMultiGrid::ImageListChange};
  FDeleteAutoConfirmation = std::make_shared<qcl::TQvAutoConfirmationMaster>(true);
  AcquireIndicatorImages();
}

TQvMultiGrid::~TQvMultiGrid() {
  FDestroying = true;
  FGridLink->SetEnabled(false);
  while (!FHiddenColumns.empty()) delete FHiddenColumns.back();  // each leaves the list as it goes
  FSinks.clear();
  FDestroying = true;
  ClearColums();
  if (OnLayoutsChange) OnLayoutsChange(this);
  FLayouts.clear();
  FGridLink->SetDataSource(nullptr);
  ReleaseIndicatorImages();
}

namespace {

/// Runs AWrite, a step that leaves the cell and so writes its pending text (false: the field's
/// handlers closed the form, with AGrid; AClosed tells). A text its column refuses keeps the cell,
/// but the step's caller has changed the grid already and must put it right: the refusal is
/// answered, to pass on after that. An error after which the grid is gone passes on at once.
template <class F>
std::exception_ptr KeepRefusal(TQvMultiGrid* AGrid, bool& AClosed, F&& AWrite) {
  const TComponentWatch<TQvMultiGrid> self(AGrid);
  try {
    AClosed = !AWrite();
  } catch (...) {
    if (!self) throw;
    return std::current_exception();
  }
  return nullptr;
}

/// Whether pixel sizes follow the screen's font (the user interface is scaled).
bool MgScaleUI() {
  const IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  return context && qcl::CFxDPIScaling::ScaleUI(context);
}

}  // namespace

Integer TQvMultiGrid::DefaultRowHeight() {
  const Integer height = qcl::GetGridRowHeightMode() == 1 ? 17 : 22;
  return MgScaleUI() ? qcl::CFxDPIScaling::ScaleByFont(height) : height;
}

Integer TQvMultiGrid::TextHeightByFont() {
  if (FDefaultTextHeightByFont == 0) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->Font()->Assign(*Font());
    FDefaultTextHeightByFont = probe.Canvas()->TextHeight(u"W") + 4;
  }
  return FDefaultTextHeightByFont;
}

TDataSource* TQvMultiGrid::DataSource() const { return FGridLink->DataSource(); }

TDataSet* TQvMultiGrid::DataSet() const { return FGridLink->DataSet(); }

bool TQvMultiGrid::Sequenced() const {
  TDataSet* ds = DataSet();
  return ds && ds->IsSequenced();
}

void TQvMultiGrid::SetDataSource(TDataSource* ASource) {
  if (ASource == DataSource()) return;
  FBookmarks->Clear();
  FGridLink->SetDataSource(ASource);
  for (TQvMultiGridCustomColumn* c : FColumns) c->UpdateDataSource();
  ClearMaxTextWidths();
}

void TQvMultiGrid::SetOptions(TQvMultiGridOptions AValue) {
  if (AValue == FOptions) return;
  const TQvMultiGridOptions changed = AValue ^ FOptions;
  FOptions = AValue;
  constexpr TQvMultiGridOptions kVisual = goHeaders | goGap | goFixRowLines | goFixColLines | goRowLines | goColLines |
                                          goAlwaysShowEditor | goAlwaysShowSelection | goMultiSelect;
  if (changed & kVisual) {
    if (changed & goMultiSelect) {
      FBookmarks->Clear();
      if (FInfoGridPanel) FInfoGridPanel->SetMultiSelect(MultiSelect());
    }
    if (changed & (goGap | goRowLines | goColLines)) UpdateLayoutGeometry();
    if (changed & (goHeaders | goRowLines)) CalculateRowCount();
    if ((changed & goHeaders) && DataSource()) DataSetChanged();
    if (changed & goAlwaysShowEditor) {
      // Leaving the edited cell writes its text, and the field's handlers may close the form.
      if (!SetEditMode((FOptions & goAlwaysShowEditor) && !FEditMode)) return;
      if (!ResetCell()) return;
    }
    RepaintGrid();
    // Switched on while editing, the editor was hidden above: it shows again.
    if ((changed & goAlwaysShowEditor) && (FOptions & goAlwaysShowEditor)) SetEditMode(true);
  }
}

void TQvMultiGrid::SetGapSize(Integer AValue) {
  if (AValue == FGapSize) return;
  FGapSize = AValue;
  UpdateLayoutGeometry();
  RepaintGrid();
}

void TQvMultiGrid::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  // Leaving the edited cell writes its text, and the field's handlers may close the form.
  if (AValue && !SetEditMode(false)) return;
  if (!AValue && (FOptions & goAlwaysShowEditor) && !SetEditMode(true)) return;
  RepaintGrid();
}

void TQvMultiGrid::SetDefaultLayout(Integer AValue) {
  if (AValue == FDefaultLayout) return;
  FDefaultLayout = AValue;
  FActiveRows->Refresh();
  RepaintGrid();
}

void TQvMultiGrid::SetCtl3D(bool AValue) {
  if (AValue == FCtl3D) return;
  FCtl3D = AValue;
  if (HandleAllocated()) RecreateWnd();
  UpdateLayoutGeometry();
  RepaintGrid();
}

void TQvMultiGrid::SetBorderStyle(TBorderStyle AValue) {
  if (AValue == FBorderStyle) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQvMultiGrid::SetImages(TCustomImageList* AValue) {
  if (AValue == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = AValue;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this);
  }
  UpdateLayoutGeometry();
  RepaintGrid();
}

void TQvMultiGrid::ImageListChange(TObject*) {
  // The images' size may have changed with them: the geometry too.
  UpdateLayoutGeometry();
  RepaintGrid();
}

bool TQvMultiGrid::GetDataLinkEnabled() { return FGridLink->Enabled(); }

void TQvMultiGrid::SetDataLinkEnabled(bool Value) { FGridLink->SetEnabled(Value); }

void TQvMultiGrid::SetImageFieldName(const String& AValue) {
  if (AValue == FImageFieldName) return;
  FImageFieldName = AValue;
  UpdateLayoutGeometry();
  RepaintGrid();
}

void TQvMultiGrid::SetInfoGridPanel(IQvGridInfoPanel* AValue) {
  if (FInfoGridPanelComponent) FInfoGridPanelComponent->RemoveFreeNotification(this);
  FInfoGridPanel = AValue;
  FInfoGridPanelComponent = dynamic_cast<TComponent*>(AValue);
  if (FInfoGridPanelComponent) FInfoGridPanelComponent->FreeNotification(this);
  if (FInfoGridPanel) FInfoGridPanel->SetMultiSelect(MultiSelect());
  Invalidate();
}

void TQvMultiGrid::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FInfoGridPanelComponent) {
    FInfoGridPanel = nullptr;
    FInfoGridPanelComponent = nullptr;
  }
  if (AComponent == FImages) {
    FImages = nullptr;
    UpdateLayoutGeometry();
  }
  if (DataSource() && AComponent == DataSource()) SetDataSource(nullptr);
}

const std::vector<TQvMultiGridCustomColumn*>* TQvMultiGrid::Layouts(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= LayoutCount()) return nullptr;
  return &FLayouts[static_cast<size_t>(AIndex)];
}

// ---- columns and layouts --------------------------------------------------------------------------

void TQvMultiGrid::AddColumn(TQvMultiGridCustomColumn* AColumn) {
  if (FVisibleLine == -1 || FVisibleLine == AColumn->Line()) {
    AColumn->SetParentComponent(this);
  } else if (std::find(FHiddenColumns.begin(), FHiddenColumns.end(), AColumn) == FHiddenColumns.end()) {
    FHiddenColumns.push_back(AColumn);
    AColumn->SetHiddenBy(this);
  }
}

void TQvMultiGrid::InsertColumn(TQvMultiGridCustomColumn* AColumn) {
  IncrementOrders(AColumn->Layout(), AColumn->Line(), AColumn->Order());
  AddColumn(AColumn);
}

void TQvMultiGrid::IncrementOrders(Integer ALayout, Integer ALine, Integer AFrom) {
  BeginLayout();
  TScopeExit done([&] { EndLayout(); });
  for (auto it = FColumns.rbegin(); it != FColumns.rend(); ++it)
    if ((*it)->Layout() == ALayout && (*it)->Line() == ALine && (*it)->Order() >= AFrom)
      (*it)->SetOrder((*it)->Order() + 1);
}

void TQvMultiGrid::RemoveColumn(TQvMultiGridCustomColumn* AColumn) {
  HiddenColumnFreed(AColumn);
  AColumn->SetParentComponent(nullptr);
}

void TQvMultiGrid::ClearColums() {
  FLastSelectedColumn = nullptr;
  FSelectedColumn = nullptr;
  BeginLayout();
  {
    TScopeExit done([&] { --FLayoutSupressCount; });
    while (!FColumns.empty()) delete FColumns.back();  // each column leaves the list as it goes
  }
  LayoutChanged();
}

TQvMultiGridCustomColumn* TQvMultiGrid::ColumnByName(StringView AName) const {
  for (TQvMultiGridCustomColumn* c : FColumns)
    if (c->Name() == AName) return c;
  return nullptr;
}

void TQvMultiGrid::RelocateColumns(const std::vector<TQvMultiGridCustomColumn*>& AColumns, Integer ANewLine,
                                   Integer ANewOrder, Integer ANewWidth, bool ANewReadonly, bool ANewElastic) {
  BeginLayout();
  TScopeExit done([&] { EndLayout(); });
  for (TQvMultiGridCustomColumn* c : AColumns) {
    c->SetLine(ANewLine);
    c->SetOrder(ANewOrder);
    c->SetElastic(ANewElastic);
    c->SetReadOnly(ANewReadonly);
    if (ANewWidth > 3) c->SetWidth(ANewWidth);
  }
}

bool TQvMultiGrid::EndLayout() {
  return !(FLayoutSupressCount > 0 && --FLayoutSupressCount == 0) || LayoutChanged();
}

void TQvMultiGrid::AddSink(TQvGridEventCustomSink* ASink) { FSinks.push_back(ASink); }

void TQvMultiGrid::RemoveSink(TQvGridEventCustomSink* ASink) { std::erase(FSinks, ASink); }

void TQvMultiGrid::ColumnJoined(TQvMultiGridCustomColumn* AColumn) {
  VCL_ASSERT(AColumn != nullptr);
  if (std::find(FColumns.begin(), FColumns.end(), AColumn) == FColumns.end()) FColumns.push_back(AColumn);
  LayoutChanged();
}

void TQvMultiGrid::ColumnLeft(TQvMultiGridCustomColumn* AColumn) {
  VCL_ASSERT(AColumn != nullptr);
  std::erase(FColumns, AColumn);
  if (FLastSelectedColumn == AColumn) FLastSelectedColumn = nullptr;
  if (FSelectedColumn == AColumn) FSelectedColumn = nullptr;
  if (FSizingColumn == AColumn) FSizingColumn = nullptr, FGridState = gsNormal;
  if (FHintColumn == AColumn) FHintColumn = nullptr;
  LayoutChanged();
}

void TQvMultiGrid::HiddenColumnFreed(TQvMultiGridCustomColumn* AColumn) {
  std::erase(FHiddenColumns, AColumn);
  AColumn->SetHiddenBy(nullptr);
}

void TQvMultiGrid::ColumnChanged(TQvMultiGridCustomColumn*) { LayoutChanged(); }

bool TQvMultiGrid::LayoutChanged() {
  if (FLayoutSupressCount > 0 || FDestroying || Destroying()) return true;
  return RebuildLayouts();
}

bool TQvMultiGrid::RebuildLayouts(bool ALeaveCell) {
  ++FLayoutRebuilds;
  std::stable_sort(FColumns.begin(), FColumns.end(),
                   [](const TQvMultiGridCustomColumn* A, const TQvMultiGridCustomColumn* B) { return CompareColumns(A, B) < 0; });
  // The layout events and the sinks may close the form for good, with this grid.
  if (OnLayoutsChange && !Survives(this, [&] { OnLayoutsChange(this); })) return false;
  FLayouts.clear();
  bool closed = false;
  const std::exception_ptr refused =
      ALeaveCell ? KeepRefusal(this, closed, [&] { return LeaveCell(true); }) : nullptr;
  if (closed) return false;  // the field's handlers closed the form, with this grid
  FLayouts.emplace_back();
  for (TQvMultiGridCustomColumn* c : FColumns) {
    const size_t layout = static_cast<size_t>(std::max(c->Layout(), 0));
    while (FLayouts.size() <= layout) FLayouts.emplace_back();
    FLayouts[layout].push_back(c);
  }
  FActiveRows->Clear();
  UpdateLayoutGeometry();
  if (OnLayoutsChanged && !Survives(this, [&] { OnLayoutsChanged(this); })) return false;
  // A listener may take listeners off (and free them) while it is told: each is told only while it
  // is still registered.
  for (TQvGridEventCustomSink* sink : std::vector<TQvGridEventCustomSink*>(FSinks))
    if (std::ranges::find(FSinks, sink) != FSinks.end() && !Survives(this, [&] { sink->ColumnLayoutChanged(); }))
      return false;
  RepaintGrid();
  if (refused) std::rethrow_exception(refused);
  return true;
}

Integer TQvMultiGrid::RowWidth() {
  return (GetParentForm(this) ? ClientWidth() : Width()) - EdgeLeft() - EdgeRight();
}

Integer TQvMultiGrid::ImagesWidth() const noexcept { return ImagesShown() ? FImages->Width() + 3 : 0; }

void TQvMultiGrid::UpdateLayoutGeometry() {
  if (Destroying() || FDestroying) return;
  const bool rowLines = FOptions & goRowLines, colLines = FOptions & goColLines;
  Integer largest = 0;
  const Integer rowWidth = RowWidth();
  for (auto& layout : FLayouts) {
    Integer lastLine = 0;
    for (TQvMultiGridCustomColumn* c : layout) lastLine = std::max(lastLine, c->Line());
    std::vector<Integer> lineHeight(static_cast<size_t>(lastLine) + 1, 0);
    for (TQvMultiGridCustomColumn* c : layout)
      if (c->Visible() && c->Line() >= 0) {
        Integer& h = lineHeight[static_cast<size_t>(c->Line())];
        h = std::max(h, c->Height());
      }
    // A row, and the place of a line in it, grow no taller than the tallest column.
    const auto below = [](Integer APos, Integer AHeight, Integer ALine) {
      return std::min(qvcl::GridAdvance(APos, AHeight, ALine), TQvMultiGridCustomColumn::kMaxHeight);
    };
    Integer height = 0;
    for (Integer line = 0; line <= lastLine; ++line)
      height = below(height, lineHeight[static_cast<size_t>(line)], rowLines && line < lastLine ? 1 : 0);
    largest = std::max(largest, height);
    if (largest < 1) largest = DefaultRowHeight();
    Integer top = 0;
    for (Integer line = 0; line <= lastLine; ++line) {
      // The first elastic column of the line takes what the others leave; later ones are not elastic.
      TQvMultiGridCustomColumn* elastic = nullptr;
      Integer others = 0;
      for (TQvMultiGridCustomColumn* c : layout) {
        if (c->Line() != line || !c->Visible()) continue;
        if (c->Elastic() && !elastic) {
          elastic = c;
        } else {
          // Silently: a change notice would rebuild the layouts this loop is walking.
          if (c->Elastic()) c->ClearElasticSilently();
          others = qvcl::GridAdvance(others, c->Width());
        }
        if (colLines) others = qvcl::GridAdvance(others, 1);
      }
      if (elastic) {
        Integer w = rowWidth - others - GapSize() - ImagesWidth();
        if (w < 3) w = 3;
        if (w != elastic->Width()) elastic->SetWidthSilently(w);
      }
      Integer left = 0;
      for (TQvMultiGridCustomColumn* c : layout) {
        if (c->Line() != line || !c->Visible()) continue;
        c->SetPlace(left, top);
        left = qvcl::GridAdvance(left, c->Width(), colLines ? 1 : 0);
      }
      const Integer h = lineHeight[static_cast<size_t>(line)];
      top = below(top, h, rowLines && h > 0 ? 1 : 0);
    }
  }
  if (FLayouts.empty()) largest = DefaultRowHeight();
  SetRowHeight(largest);
  FActiveRows->Refresh();
  UpdateEdit();
}

void TQvMultiGrid::SetRowHeight(Integer AValue) {
  if (AValue == FRowHeight) return;
  FRowHeight = std::max(AValue, DefaultRowHeight());
  FActiveRows->SetHeight(FRowHeight);
  CalculateRowCount();
}

bool TQvMultiGrid::SetVisibleLine(Integer AValue) {
  if (AValue == FVisibleLine) return true;
  // A column on a line about to be hidden leaves the grid with its cell: the text typed there is
  // written first, while the column is still in the grid. A text it refuses passes on with every line
  // left as it was; the field's handlers may close the form, with this grid.
  if (AValue >= 0 && FSelectedColumn && FSelectedColumn->Line() != AValue && !LeaveCell(false)) return false;
  FEnableCalculateRowCount = false;
  {
    TScopeExit enable([&] { FEnableCalculateRowCount = true; });
    BeginLayout();
    TScopeExit end([&] { --FLayoutSupressCount; });
    for (TQvMultiGridCustomColumn* c : std::vector<TQvMultiGridCustomColumn*>(FHiddenColumns))
      if (AValue < 0 || c->Line() == AValue) {
        std::erase(FHiddenColumns, c);
        c->SetHiddenBy(nullptr);
        c->SetParentComponent(this);
      }
    if (AValue >= 0)
      for (TQvMultiGridCustomColumn* c : std::vector<TQvMultiGridCustomColumn*>(FColumns))
        if (c->Line() != AValue) {
          c->SetParentComponent(nullptr);
          FHiddenColumns.push_back(c);
          c->SetHiddenBy(this);
        }
    FVisibleLine = AValue;
  }
  CalculateRowCount();
  bool closed = false;
  const std::exception_ptr refused = KeepRefusal(this, closed, [&] { return SyncRow(); });
  if (closed) return false;  // the text written on leaving the cell closed the form, with this grid
  // A refused text was offered once; the layouts of the lines now shown are built without offering
  // it again.
  if (!RebuildLayouts(!refused)) return false;
  if (refused) std::rethrow_exception(refused);
  return true;
}

String TQvMultiGrid::ColumnWidthsText() const {
  // Stored at the design font's size, so that the text means the same on every screen.
  const bool scaled = MgScaleUI();
  String text;
  auto add = [&](const TQvMultiGridCustomColumn* AC) {
    if (AC->Elastic()) return;
    const Integer width = AC->Visible() ? AC->Width() : AC->SaveWidth();
    text += AC->Name() + u"=" + IntToStr(scaled ? qcl::CFxDPIScaling::UnscaleByFont(width) : width) + u";";
  };
  for (const TQvMultiGridCustomColumn* c : FColumns) add(c);
  for (const TQvMultiGridCustomColumn* c : FHiddenColumns) add(c);
  return text;
}

void TQvMultiGrid::RestoreFromDefaultSetting() { RestoreColumnWidths(FDefaultSetting); }

void TQvMultiGrid::RestoreColumnWidths(const String& AText) {
  const bool scaled = MgScaleUI();
  // Every width is read and checked before the first is set: a text with a width the grid cannot
  // take is refused whole and leaves the columns as they were.
  std::vector<std::pair<TQvMultiGridCustomColumn*, Integer>> widths;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find(u';', start);
    if (end == String::npos) end = AText.size();
    const String piece = AText.substr(start, end - start);
    start = end + 1;
    const size_t eq = piece.find(u'=');
    const String name = piece.substr(0, eq);
    if (name.empty()) continue;
    const String value = eq == String::npos ? String() : piece.substr(eq + 1);
    for (TQvMultiGridCustomColumn* c : FColumns)
      if (SameText(c->Name(), name)) {
        const Integer width = StrToInt(value);
        const Integer shown = scaled ? qcl::CFxDPIScaling::ScaleByFont(width) : width;
        TQvMultiGridCustomColumn::CheckWidth(c, shown);
        widths.emplace_back(c, shown);
        break;
      }
  }
  BeginLayout();
  TScopeExit done([&] { EndLayout(); });
  for (const auto& [column, width] : widths) column->SetWidth(width);
}

void TQvMultiGrid::Loaded() {
  for (TQvMultiGridCustomColumn* c : FColumns) c->Loaded();
  LayoutChanged();
  SetEditMode(FOptions & goAlwaysShowEditor);
  ResetCell();
  if (FOptions & goAlwaysShowEditor) SetEditMode(true);
  FDefaultSetting = ColumnWidthsText();
}

void TQvMultiGrid::ClearMaxTextWidths() {
  for (TQvMultiGridCustomColumn* c : FColumns) c->SetMaxTextWidth(c->AutoSize() ? c->MeasureCaption() : 0);
}

void TQvMultiGrid::ApplyAutoSizeWidths() {
  bool changed = false;
  BeginLayout();
  {
    TScopeExit done([&] { --FLayoutSupressCount; });
    for (TQvMultiGridCustomColumn* c : FColumns)
      if (c->AutoSize() && c->MaxTextWidth() > 0 && c->Width() != c->MaxTextWidth()) {
        c->SetWidth(c->MaxTextWidth());
        changed = true;
      }
  }
  if (changed) LayoutChanged();
}

// ---- geometry and rows ----------------------------------------------------------------------------

TRect TQvMultiGrid::RowRect(Integer AVisualRow) {
  // Rows of the tallest height lie far below the window after a few: their places stop growing.
  const Integer top = qvcl::GridAdvance(0, std::int64_t{AVisualRow} * (FRowHeight + ((FOptions & goRowLines) ? 1 : 0)));
  return TRect{EdgeLeft(), top, EdgeLeft() + RowWidth(), qvcl::GridAdvance(top, FRowHeight)};
}

TRect TQvMultiGrid::CellAreaRect(Integer AVisualRow) {
  TRect r = RowRect(AVisualRow);
  r.Left += GapSize() + ImagesWidth();
  return r;
}

TRect TQvMultiGrid::FullWidthRect(Integer AVisualRow) {
  TRect r = RowRect(AVisualRow);
  return TRect{0, r.Top - 1, ClientWidth(), r.Bottom + 1};
}

void TQvMultiGrid::CalculateRowCount() {
  if (!FEnableCalculateRowCount) return;
  const Integer height = GetParentForm(this) ? ClientHeight() : Height();
  Integer rows = height / (FRowHeight + ((FOptions & goRowLines) ? 1 : 0)) - ((FOptions & goHeaders) ? 1 : 0);
  if (rows < 0) rows = 0;
  if (rows == FRowCount) return;
  FRowCount = rows;
  FGridLink->SetBufferCount(std::max<Integer>(1, FRowCount));
  UpdateDataRowCount();
  if (FEditMode && FEditTextModified && FSelectedColumn && FGridLink->Active()) {
    // Text typed into the cell and not yet written: the record and the cell stay, only the rows
    // around them change. Reading the rows again would drop the text, and writing it here, in the
    // middle of a size change, could be refused; the editor keeps it over the cell where it now is.
    InvalidateRow(VisualRow(FRowIndex));
    FRowIndex = FGridLink->ActiveRecord();
    FInplaceRow = FRowIndex;
    UpdateScrollBar();
    FActiveRows->Clear();
    RepaintGrid();
    UpdateEdit();
    return;
  }
  LinkActive();
}

void TQvMultiGrid::UpdateDataRowCount() {
  const Integer count = FGridLink->Active() ? FGridLink->RecordCount() : 0;
  SetDataRowCount(count > 0 ? count : 1);
}

void TQvMultiGrid::SetDataRowCount(Integer AValue) {
  if (AValue == FDataRowCount) return;
  FDataRowCount = AValue;
  FActiveRows->SetCount(FDataRowCount + 1);
  Invalidate();
}

void TQvMultiGrid::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  const Integer oldW = Width(), oldH = Height();
  // OnResize may close the form for good, with this grid: it then counts no rows of its own.
  if (!Survives(this, [&] { TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight); })) return;
  if (!Parent() || !FActiveRows) return;
  if (oldH != Height()) CalculateRowCount();
  if (oldW != Width()) {
    UpdateLayoutGeometry();
    Invalidate();
  }
}

void TQvMultiGrid::SetParent(TWinControl* AParent) {
  TCustomControl::SetParent(AParent);
  if (!AParent) return;
  CalculateRowCount();
  UpdateLayoutGeometry();
  if (FOptions & goAlwaysShowEditor) SetEditMode(true);
}

void TQvMultiGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  if (FBorderStyle == bsSingle) {
    // The 3-D look sinks the border into the client edge.
    if (FCtl3D) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
  // The grid repaints what a size change uncovers itself: no whole redraw on every size change.
  Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TQvMultiGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  SetScrollRange(Handle(), SB_VERT, 0, 4, false);
  UpdateScrollBar();
}

void TQvMultiGrid::DestroyWnd() {
  TCustomControl::DestroyWnd();
  FActiveRows->Clear();
}

// ---- following the dataset ------------------------------------------------------------------------

template <class F>
auto TQvMultiGrid::WithActiveRecord(Integer ARow, F&& AProc) {
  TQvGridLink& link = *FGridLink;
  const bool active = link.Active();
  const Integer saved = active ? link.ActiveRecord() : 0;
  if (active && ARow != saved) link.SetActiveRecord(ARow);
  TScopeExit restore([&] {
    if (active && link.ActiveRecord() != saved) link.SetActiveRecord(saved);
  });
  return AProc();
}

void TQvMultiGrid::LinkActive() {
  FBookmarks->SetLinkActive(FGridLink->Active());
  Integer row = 0;
  if (FGridLink->Active()) {
    row = FGridLink->ActiveRecord();
    FEditTextModified = false;
    FOldRecordCount = DataSet()->RecordCount();
  } else {
    if (!SetEditMode(false)) return;
    FOldRecordCount = 0;
  }
  UpdateDataRowCount();
  if (!SetRowIndex(row)) return;
  UpdateScrollBar();
  // Placing the editor reads the cell, and the column's handler may close the form.
  if (FGridLink->Active() && !SetEditMode(FOptions & goAlwaysShowEditor)) return;
  FActiveRows->Clear();
  RepaintGrid();
}

void TQvMultiGrid::DataSetChanged() {
  UpdateDataRowCount();
  if (FRecordChanged) {
    if (FActiveRows->Exists(FRowIndex)) FActiveRows->Rows(FRowIndex).SetDirty(true);
    Invalidate();
    if (FEditMode && FInplaceEdit && !FInplaceEdit->UpdateContents()) return;  // the column's handler closed the form
  } else {
    FActiveRows->Clear();
    RepaintGrid();
  }
  FRecordChanged = false;
  if (!SyncRow()) return;  // the text written on leaving the cell closed the form, with this grid
  if (TDataSet* ds = DataSet()) FOldRecordCount = ds->RecordCount();
}

void TQvMultiGrid::DataSetScrolled(Integer ADistance) {
  // The record moved under a dropped list of the editor (code or another control moved it; the grid's
  // own moves close the list first): the choice was made for the record left and goes nowhere.
  if (FInplaceEdit && FInplaceEdit->IsPopupVisible()) FInplaceEdit->PopupCloseUp(false);
  if (ADistance != 0) {
    FActiveRows->Scroll(ADistance);
    Invalidate();
  }
  SyncRow();
}

bool TQvMultiGrid::SyncRow() {
  // Leaving the cell writes its pending text, and the field's handlers may close the form.
  if (!SetRowIndex(FGridLink->Active() ? FGridLink->ActiveRecord() : 0)) return false;
  if (FWrapFlag == 0) {
    if (!ResetCell()) return false;
  } else if (FWrapFlag < 0) {
    const auto* layout = RowLayout(FRowIndex);
    FInplaceCol = layout ? static_cast<Integer>(layout->size()) - 1 : 0;
  } else {
    FInplaceCol = 0;
  }
  if (FSelectedColumn && !LeaveCell(false)) return false;
  UpdateScrollBar();
  return true;
}

bool TQvMultiGrid::SetRowIndex(Integer ARow) {
  InvalidateRow(VisualRow(FRowIndex));
  if (FRowIndex >= 0 && FActiveRows->Exists(FRowIndex)) FActiveRows->Rows(FRowIndex).SetDirty(true);
  FRowIndex = ARow;
  if (!ResetCell()) return false;
  FInplaceRow = ARow;
  InvalidateRow(0);
  InvalidateRow(VisualRow(ARow));
  return true;
}

void TQvMultiGrid::RefreshRow(Integer ARow) {
  if (ARow >= 0 && FActiveRows->Exists(ARow)) FActiveRows->Rows(ARow).SetDirty(true);
  InvalidateRow(VisualRow(ARow));
}

void TQvMultiGrid::EditingChanged() {
  TDataSet* ds = DataSet();
  if (FGridLink->Editing() && Focused()) SetEditMode(true);
  else if (!FGridLink->Editing() && !(FOptions & goAlwaysShowEditor) && !SetEditMode(false)) return;
  bool repainted = false;
  if (FInserting) {
    FActiveRows->Clear();
    RepaintGrid();
    repainted = true;
  }
  FInserting = ds && ds->State() == dsInsert;
  FRecordChanged = !FGridLink->Editing();
  if (FRecordChanged && !repainted && ds && ds->RecordCount() != FOldRecordCount) FRecordChanged = false;
  if (!FGridLink->Editing() && FHideLinesAfterEdit >= 0) {
    const Integer line = FHideLinesAfterEdit;
    FHideLinesAfterEdit = -1;
    if (!SetVisibleLine(line)) return;
  }
  RepaintCurrentRow();
}

void TQvMultiGrid::FocusField(TField** AField) {
  if (!AField || !*AField || !FEditMode) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Integer layoutIndex = FActiveRows->Exists(FRowIndex) ? FActiveRows->Rows(FRowIndex).Layout() : FDefaultLayout;
    if (const auto* layout = Layouts(layoutIndex)) {
      for (size_t i = 0; i < layout->size(); ++i) {
        TQvMultiGridCustomColumn* c = (*layout)[i];
        if (c->Visible() && !c->ReadOnly() && c->Field() == *AField) {
          const Integer found = static_cast<Integer>(i);
          // The cell the cursor is on, with its editor, in the focused grid: nothing to move and
          // nothing to repaint (asked from a paint handler, a repaint would ask again for ever).
          if (c == FSelectedColumn && found == FInplaceCol && FInplaceRow == FRowIndex && FInplaceEdit &&
              FInplaceEdit->EditorVisible() && IsGridFocused()) {
            *AField = nullptr;
            return;
          }
          // Focusing may leave the cell on its own (the editor loses the focus): the found column
          // is put back afterwards.
          FInplaceCol = found;
          if (!LeaveCell(true)) return;
          const TComponentWatch<TQvMultiGrid> self(this);  // the focus change runs OnExit handlers
          qcl::TWinControlHelper::ShowAndFocus(this);
          if (!self || !LeaveCell(true)) return;
          FInplaceCol = found;
          FWrapFlag = 0;
          UpdateEdit();
          *AField = nullptr;
          return;
        }
      }
    }
    FWrapFlag = 0;
    if (FVisibleLine < 0) return;
    FHideLinesAfterEdit = FVisibleLine;
    if (!SetVisibleLine(-1)) return;
  }
}

void TQvMultiGrid::RecordChanged(TField* AField) {
  if (FEditMode && (!AField || (FSelectedColumn && FSelectedColumn->Field() == AField))) {
    if (FOptions & goRepaintAllLines) {
      FActiveRows->Clear();
      RepaintGrid();
    } else {
      RepaintCurrentRow();
    }
  }
  if (TDataSet* ds = DataSet()) FOldRecordCount = ds->RecordCount();
}

bool TQvMultiGrid::GetColumnReadOnlyByEvent(TQvMultiGridCustomColumn* AColumn) {
  if (!AColumn) throw EMultiGridNilColumn(String(u"Column must not be nil!"));
  bool readOnly = false;
  if (OnGetColumnReadOnly) OnGetColumnReadOnly(AColumn, readOnly);
  return readOnly;
}

// ---- moving ---------------------------------------------------------------------------------------

bool TQvMultiGrid::MoveBy(Integer ADistance, bool AScrollOnly) {
  TDataSet* ds = DataSet();
  if (!FGridLink->Active() || !ds || ADistance == 0) return true;
  // Every step below runs the dataset's handlers, which may close the form for good with this grid,
  // or free the rows alone: nothing is moved then.
  const TComponentWatch<TQvMultiGrid> self(this);
  const TComponentWatch<TDataSet> rows(ds);
  if (ds->State() == dsInsert) {
    ds->UpdateRecord();
    if (!self) return false;
    if (!ds->Modified() && !FGridLink->IsModified()) {
      // An empty new record: going back (or from inside the data) drops it; going on past the end
      // keeps it, so a repeated "next" does not append another one.
      if (ADistance < 0 || !ds->Eof()) {
        ds->Cancel();
        if (!self || !LeaveCell(true) || !ResetCell()) return false;
      }
      return static_cast<bool>(self);
    }
    ds->Post();
  } else {
    ds->CheckBrowseMode();
  }
  if (!self) return false;
  if (!rows) return true;
  RefreshRow(FRowIndex);
  Integer r = FRowIndex;
  const Integer buffer = FGridLink->BufferCount();
  // The move posts a record still being edited: its handlers (and those of the scroll) may free the
  // rows as well.
  const auto gone = [&] { return !self || !rows; };
  if (AScrollOnly) {
    const Integer first = ADistance < 1 ? ADistance - r : ADistance + buffer - r - 1;
    const Integer achieved = ds->MoveBy(first);
    if (gone()) return static_cast<bool>(self);
    ds->MoveBy(ADistance - achieved);
  } else {
    r += ADistance;
    const Integer achieved = ds->MoveBy(ADistance);
    if (gone()) return static_cast<bool>(self);
    if ((r < 0 || r >= buffer) && achieved == ADistance) {
      ds->MoveBy(0);
      if (gone()) return static_cast<bool>(self);
      ds->MoveBy(0);
    }
  }
  if (gone()) return static_cast<bool>(self);
  if (ADistance == 1 && ds->Eof() && !AScrollOnly && (FOptions & goAllowAppend) && CanEditShow() && !FReadOnly) {
    dynsql::CFxDataset::Append(ds);
    if (!self || !SetEditMode(true)) return false;
    SetFirstColumn();
    if (!self) return false;
  } else if (FEditMode && !FSelectedColumn && !UpdateEdit()) {
    return false;
  }
  // The row the move aimed at, when it lies on screen (a move beyond it scrolled every row anyway).
  if (r >= 0 && r < buffer) RefreshRow(r);
  return true;
}

bool TQvMultiGrid::MoveToRow(Integer ARow) {
  RefreshRow(FRowIndex);
  TDataSet* ds = DataSet();
  if (FGridLink->Active() && ds && ARow < FDataRowCount) {
    Integer base = FRowIndex;
    if (FGridLink->Editing() && !ds->Modified() && FRowIndex == FDataRowCount - 1 && ds->State() == dsInsert) --base;
    // The dataset's handlers of the move may close the form, with this grid.
    if (!Survives(this, [&] { ds->MoveBy(ARow - base); })) return false;
    ResetSelectionAnchor();
  }
  RefreshRow(ARow);
  return true;
}

void TQvMultiGrid::ExecuteGridAction(TQvGridAction AAction) {
  TDataSet* ds = DataSet();
  if (!FGridLink->Active() || !ds) return;
  const Integer page = FGridLink->BufferCount();
  // The dataset's handlers of a move may close the form for good, with this grid.
  auto move = [&](Integer ADistance, bool AScrollOnly) {
    if (MoveBy(ADistance, AScrollOnly)) ResetSelectionAnchor();
  };
  auto extendPage = [&](Integer ADistance, Integer AMode) {
    if (Survives(this, [&] { ExtendSelection(true, ADistance, AMode, true, AMode == 0 ? 1 : 5); })) Invalidate();
  };
  switch (AAction) {
    case TQvGridAction::ToggleEditMode: SetEditMode(!FEditMode); break;
    case TQvGridAction::PrevCell: SelectNextCell(false); break;
    case TQvGridAction::NextCell: SelectNextCell(true); break;
    case TQvGridAction::PrevRecord: move(-1, false); break;
    case TQvGridAction::NextRecord: move(1, false); break;
    case TQvGridAction::LineUp: move(-1, true); break;
    case TQvGridAction::LineDown: move(1, true); break;
    case TQvGridAction::PageUp: move(-page, false); break;
    case TQvGridAction::PageDown: move(page, false); break;
    case TQvGridAction::FirstRecord:
      if (Survives(this, [&] { ds->First(); })) ResetSelectionAnchor();
      break;
    case TQvGridAction::LastRecord:
      if (Survives(this, [&] { ds->Last(); })) ResetSelectionAnchor();
      break;
    case TQvGridAction::InsertRecord:
    case TQvGridAction::AppendRecord: {
      const bool insert = AAction == TQvGridAction::InsertRecord;
      if (!(FOptions & (insert ? goAllowInsert : goAllowAppend)) || !CanEditShow() || FReadOnly) break;
      if (!Survives(this, [&] { insert ? ds->Insert() : dynsql::CFxDataset::Append(ds); })) break;
      SetEditMode(true);
      SetFirstColumn();
      break;
    }
    case TQvGridAction::Cancel:
      // Cancelling the edit runs the dataset's handlers (AfterCancel, AfterScroll), which may close
      // the form for good, with this grid.
      // They may also free the rows alone: nothing is left to cancel then.
      if (const TComponentWatch<TDataSet> rows(ds); !Survives(this, [&] { FGridLink->Reset(); }) || !rows) break;
      if ((ds->State() == dsEdit || ds->State() == dsInsert) && !Survives(this, [&] { ds->Cancel(); })) break;
      if (!(FOptions & goAlwaysShowEditor)) SetEditMode(false);
      break;
    case TQvGridAction::ExtendUp: ExtendSelection(true, -1, 0, true, 1); break;
    case TQvGridAction::ExtendDown: ExtendSelection(true, 1, 0, true, 1); break;
    case TQvGridAction::ExtendPageUp: extendPage(-page, 0); break;
    case TQvGridAction::ExtendPageDown: extendPage(page, 0); break;
    case TQvGridAction::ToggleUp: ExtendSelection(true, -1, 1, false, 5); break;
    case TQvGridAction::ToggleDown: ExtendSelection(true, 1, 1, false, 5); break;
    case TQvGridAction::TogglePageUp: extendPage(-page, 1); break;
    case TQvGridAction::TogglePageDown: extendPage(page, 1); break;
    case TQvGridAction::ToggleAndDown: ExtendSelection(true, 1, 1, false, 0); break;
    case TQvGridAction::MarkAll: SelectAll(); break;
    case TQvGridAction::UnmarkAll: UnselectAll(); break;
  }
}

void TQvMultiGrid::UpdateScrollBar() {
  TDataSet* ds = DataSet();
  if (!FGridLink->Active() || !ds || !HandleAllocated()) return;
  TScrollInfo old;
  old.FMask = SIF_ALL;
  GetScrollInfo(Handle(), SB_VERT, old);
  TScrollInfo info = old;
  info.FMask = SIF_ALL;
  if (Sequenced()) {
    info.nMin = 1;
    info.nPage = static_cast<Cardinal>(FRowCount);
    info.nMax = ds->RecordCount() + FRowCount - 1;
    if (FRowCount >= info.nMax) info.nMax = FRowCount + 1;
    const TDataSetState state = ds->State();
    if (state == dsInactive || state == dsBrowse || state == dsEdit) info.nPos = ds->RecNo();
  } else {
    info.nMin = 0;
    info.nPage = 0;
    info.nMax = 4;
    info.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  if (info.nMin != old.nMin || info.nMax != old.nMax || info.nPage != old.nPage || info.nPos != old.nPos)
    SetScrollInfo(Handle(), SB_VERT, info, true);
}

bool TQvMultiGrid::TryFocusGrid() {
  if (Focused() || !CanFocus()) return true;
  // A handler of the focus change may send the focus elsewhere, or close the form with this grid.
  return TakeFocus() && Focused();
}

void TQvMultiGrid::WMScroll(TMessage& M) {
  if (M.Msg == WM_VSCROLL && gMgScrollDepth > 0) return;
  ++gMgScrollDepth;
  TScopeExit done([&] { --gMgScrollDepth; });
  if (!FEditMode && !TryFocusGrid()) return;
  TDataSet* ds = DataSet();
  if (!ds || !FGridLink->Active()) return;
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: ExecuteGridAction(TQvGridAction::LineUp); break;
    case SB_LINEDOWN: ExecuteGridAction(TQvGridAction::LineDown); break;
    case SB_PAGEUP: ExecuteGridAction(TQvGridAction::PageUp); break;
    case SB_PAGEDOWN: ExecuteGridAction(TQvGridAction::PageDown); break;
    case SB_TOP: ExecuteGridAction(TQvGridAction::FirstRecord); break;
    case SB_BOTTOM: ExecuteGridAction(TQvGridAction::LastRecord); break;
    case SB_THUMBPOSITION: {
      // A sequenced dataset's record number may pass the 16 bits the message holds.
      const Integer sent = SignedHi(M.WParam);
      const Integer pos = HandleAllocated() ? ThumbPosition(Handle(), M.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, sent) : sent;
      if (!Sequenced()) {
        switch (pos) {
          case 0: ExecuteGridAction(TQvGridAction::FirstRecord); break;
          case 1: ExecuteGridAction(TQvGridAction::PageUp); break;
          case 3: ExecuteGridAction(TQvGridAction::PageDown); break;
          case 4: ExecuteGridAction(TQvGridAction::LastRecord); break;
          default: break;
        }
      } else if (pos > 1) {
        if (pos >= ds->RecordCount()) {
          ExecuteGridAction(TQvGridAction::LastRecord);
        } else if (Survives(this, [&] { ds->SetRecNo(pos); })) {
          ResetSelectionAnchor();
        }
      } else {
        ExecuteGridAction(TQvGridAction::FirstRecord);
      }
      break;
    }
    default: break;
  }
}

bool TQvMultiGrid::WheelMovesRecords() {
  // Not under an open drop-down of the editor (a roll's suggestions, a pick or lookup list): its
  // choice belongs to the record it was opened on.
  const bool dropped = FInplaceEdit && FInplaceEdit->IsPopupVisible();
  return !dropped && qcl::TWinControlHelper::IsInActiveWindow(this);
}

bool TQvMultiGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (!WheelMovesRecords()) return false;
  ExecuteGridAction(TQvGridAction::NextRecord);
  return true;
}

bool TQvMultiGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (!WheelMovesRecords()) return false;
  ExecuteGridAction(TQvGridAction::PrevRecord);
  return true;
}

// ---- invalidation ---------------------------------------------------------------------------------

void TQvMultiGrid::InvalidateRow(Integer AIndex) {
  if (!HandleAllocated()) return;
  const TRect r = FullWidthRect(AIndex);
  InvalidateRect(Handle(), &r, false);
  if (FOptions & goHeaders) {
    const TRect h = FullWidthRect(0);
    InvalidateRect(Handle(), &h, false);
  }
}

void TQvMultiGrid::RepaintGrid() {
  FActiveRows->Refresh();
  Invalidate();
}

void TQvMultiGrid::Invalidate() {
  TCustomControl::Invalidate();
  UpdateInfoPanel();
}

void TQvMultiGrid::RepaintSelectedRows() {
  TDataSet* ds = DataSet();
  if (!MultiSelect() || !ds || ds->IsEmpty()) return;
  for (Integer i = 0; i < FDataRowCount; ++i)
    if (IsRowSelected(i)) RefreshRow(i);
}

bool TQvMultiGrid::IsGridFocused() {
  if (Focused()) return true;
  // The in-place editor is a child of the grid.
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w && w->Focused()) return true;
  return false;
}

// ---- marking --------------------------------------------------------------------------------------

bool TQvMultiGrid::IsRowSelected(Integer ARow) {
  if (!FGridLink->Active()) return false;
  return WithActiveRecord(ARow, [&] {
    TDataSet* ds = DataSet();
    return MultiSelect() && ds && FBookmarks->Count() > 0 && FBookmarks->IndexOf(ds->GetBookmark()) >= 0;
  });
}

void TQvMultiGrid::EndSelectedRowsChange() {
  if (FBeginEndSelectedRowsChangeCounter <= 0) AssertFailed(u"", __FILE__, __LINE__);
  if (--FBeginEndSelectedRowsChangeCounter > 0) return;
  if (FSelectedRowsChangeCounter > 0) DoSelectedRowsChange();
  FSelectedRowsChangeCounter = 0;
  if (HandleAllocated()) Update();
}

void TQvMultiGrid::UpdateInfoPanel() {
  if (FDestroying || Destroying() || !FInfoGridPanel || !FGridLink) return;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  FInfoGridPanel->SetCounts(ds->RecordCount(), ds->RecNo(), FBookmarks->Count());
}

void TQvMultiGrid::SelectAll() {
  TDataSet* ds = DataSet();
  if (!MultiSelect() || !ds || !FGridLink->Active()) return;
  // The rows of a data dataset are its collection's items: marked without moving the dataset.
  if (DataDataSet()) {
    SelectRows(static_cast<core::TQvParameters*>(nullptr));
    return;
  }
  {
    const TMarksChange<TQvMultiGrid> change(this);
    TGridWaitWindow wait(SMarkCaption, SMarkText);
    if (!ds->IsEmpty()) {
      const TQuietWalk quiet(ds);
      const TBookmark current = ds->GetBookmark();
      std::vector<TBookmark> all;
      all.reserve(static_cast<size_t>(std::max<Integer>(ds->RecordCount(), 0)));
      Integer n = 0, marks = FBookmarks->Count(), at = 0;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        all.push_back(ds->GetBookmark());
        if (!FBookmarks->Find(all.back(), at)) ++marks;
        // The number of marks after every hundredth record.
        if (++n % 100 == 0) wait.Progress(0, SMarkProgress, marks);
      }
      FBookmarks->AddSorted(std::move(all));
      ds->GotoBookmark(current);
      ++FSelectedRowsChangeCounter;
    }
  }
  RepaintGrid();
  UpdateInfoPanel();
}

void TQvMultiGrid::FillSortedStringsFromSelectedRows(TStrings* AList) {
  if (!AList) throw EAssertionFailed(String(u"FillSortedStringsFromSelectedRows: no list"));
  const IPtr<business::IQvDataItemList> items = business::CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items.get());
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i)->GetID());
}

void TQvMultiGrid::UnselectAll() {
  if (!MultiSelect()) return;
  if (DataDataSet()) {
    UnSelectRows(nullptr);
    return;
  }
  BeginSelectedRowsChange();
  {
    TScopeExit end([&] { EndSelectedRowsChange(); });
    TGridWaitWindow wait(SMarkCaption, SMarkText);
    if (FBookmarks->Count() > 0) ++FSelectedRowsChangeCounter;
    FBookmarks->Clear();
  }
  RepaintGrid();
  UpdateInfoPanel();
}

void TQvMultiGrid::InvertSelectedRows() {
  TDataSet* ds = DataSet();
  if (!MultiSelect() || !ds || !FGridLink->Active()) return;
  BeginSelectedRowsChange();
  {
    TScopeExit end([&] { EndSelectedRowsChange(); });
    if (!ds->IsEmpty()) {
      std::vector<TBookmark> before;
      before.reserve(static_cast<size_t>(FBookmarks->Count()));
      for (Integer i = 0; i < FBookmarks->Count(); ++i) before.push_back(FBookmarks->Items(i));
      FBookmarks->Clear();
      SelectAll();
      FBookmarks->RemoveSorted(before);
      ++FSelectedRowsChangeCounter;
    }
  }
  RepaintGrid();
  UpdateInfoPanel();
}

void TQvMultiGrid::ExtendSelection(bool AToggle, Integer ADistance, Integer AMode, bool ARange, Integer AShiftKind) {
  // A move runs the dataset's scroll handlers, which may close the form for good with this grid:
  // the step ends there, its bracket with it.
  const TMarksChange<TQvMultiGrid> change(this);
  TDataSet* ds = DataSet();
  if (!ds || !FGridLink->Active()) return;
  const TComponentWatch<TDataSet> rows(ds);  // a move's post may free the rows alone
  const Integer recNo = ds->RecNo(), count = ds->RecordCount();
  // A new record not yet posted has no place among the records (nor a bookmark): nothing to mark.
  if (recNo < 1 || count <= 0 || recNo > count || ds->State() == dsInsert) return;
  if (recNo + ADistance > count) ADistance = count - recNo;
  if (recNo + ADistance < 1) ADistance = 1 - recNo;
  if (FAnchorRecNo == 0) FAnchorRecNo = 1;
  auto apply = [&](bool ABeyond) {
    const TBookmark bm = ds->GetBookmark();
    if (AMode == 1) FBookmarks->InvertItem(bm);
    else if (ABeyond == FLastSelection) FBookmarks->AddItem(bm);
    else FBookmarks->DeleteItem(bm);
    ++FSelectedRowsChangeCounter;
  };
  if (!(FLastShift == AShiftKind && AShiftKind == 1)) {
    FAnchorRecNo = recNo;
    FAnchorBookmark = ds->GetBookmark();
    if (MultiSelect() && AToggle) {
      FBookmarks->InvertItem(FAnchorBookmark);
      ++FSelectedRowsChangeCounter;
    }
    FLastSelection = FBookmarks->IndexOf(FAnchorBookmark) >= 0;
  }
  if (ADistance == 0) {
    RepaintCurrentRow();
  } else if (!(MultiSelect() && AToggle && ARange)) {
    if (!MoveBy(ADistance)) return;
  } else {
    // Walk record by record towards the distance, marking by the anchor rule.
    const Integer step = ADistance > 0 ? 1 : -1;
    Integer remaining = ADistance;
    for (;;) {
      const Integer cur = ds->RecNo();
      if (cur != FAnchorRecNo) {
        const bool beyond = (ADistance > 0 && FAnchorRecNo < cur) || (ADistance < 0 && cur < FAnchorRecNo);
        if (beyond || remaining != 0) apply(beyond);
      }
      if (remaining == 0) break;
      if (!MoveBy(step) || !rows) return;
      remaining -= step;
    }
    RepaintSelectedRows();
  }
  FLastShift = AShiftKind;
  UpdateInfoPanel();
}

// ---- keyboard and mouse ---------------------------------------------------------------------------

void TQvMultiGrid::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TQvMultiGrid::WMSetCursor(TMessage& M) {
  if (LoWord(static_cast<NativeUInt>(M.LParam)) == HTCLIENT) {
    const TPoint at = ScreenToClient(GetCursorPos());
    if (FGridState == gsColSizing || ColumnSizingHitTest(at.X, at.Y, false)) {
      SetWindowCursor(Handle(), crHSplit);
      M.Result = 1;
      return;
    }
  }
  Inherited<TCustomControl>(M);
}

void TQvMultiGrid::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may close the form.
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); }) || Key == 0) return;
  const TShiftState mods = Shift & kMgModifiers;
  if (mods == (ssShift | ssAlt) && (Key == VK_LEFT || Key == VK_RIGHT)) {
    if (TQvMultiGridCustomColumn* column = SelectedColumn())
      ResizeColumn(column, column->Width() + (Key == VK_LEFT ? -2 : 2), false);
    Key = 0;
    return;
  }
  auto pick = [&](TQvGridAction AShift, TQvGridAction AShiftCtrl, TQvGridAction AOther) {
    return mods == ssShift ? AShift : mods == (ssShift | ssCtrl) ? AShiftCtrl : AOther;
  };
  bool handled = true;
  switch (Key) {
    case VK_ESCAPE: ExecuteGridAction(TQvGridAction::Cancel); break;
    case VK_SPACE:
      if (mods == ssCtrl) ToggleLineDisplay();
      else if (mods == (ssShift | ssCtrl)) ShowLinePopup(0, 0);
      else handled = false;
      break;
    case VK_PRIOR:
      ExecuteGridAction(pick(TQvGridAction::ExtendPageUp, TQvGridAction::TogglePageUp, TQvGridAction::PageUp));
      break;
    case VK_NEXT:
      ExecuteGridAction(pick(TQvGridAction::ExtendPageDown, TQvGridAction::TogglePageDown, TQvGridAction::PageDown));
      break;
    case VK_END: ExecuteGridAction(TQvGridAction::LastRecord); break;
    case VK_HOME: ExecuteGridAction(TQvGridAction::FirstRecord); break;
    case VK_LEFT: ExecuteGridAction(TQvGridAction::PrevRecord); break;
    case VK_RIGHT: ExecuteGridAction(TQvGridAction::NextRecord); break;
    case VK_UP: ExecuteGridAction(pick(TQvGridAction::ExtendUp, TQvGridAction::ToggleUp, TQvGridAction::PrevRecord)); break;
    case VK_DOWN:
      ExecuteGridAction(pick(TQvGridAction::ExtendDown, TQvGridAction::ToggleDown, TQvGridAction::NextRecord));
      break;
    case VK_INSERT:
      if (mods == 0) ExecuteGridAction(TQvGridAction::ToggleAndDown);
      else if (mods == ssAlt) ExecuteGridAction(TQvGridAction::InsertRecord);
      else if (mods == ssCtrl) ExecuteGridAction(TQvGridAction::MarkAll);
      else if (mods == (ssAlt | ssCtrl)) ExecuteGridAction(TQvGridAction::AppendRecord);
      else handled = false;
      break;
    case VK_DELETE:
      if (mods == ssCtrl) ExecuteGridAction(TQvGridAction::UnmarkAll);
      else if (mods == ssAlt) DoDelete();
      else handled = false;
      break;
    case u'C':
    case 99:  // the numeric-pad 3 key
      if (mods == ssCtrl) SaveSelectedRowsToClipboard();
      else handled = false;
      break;
    case u'F':
      if (mods == ssCtrl && FGridLink->ActiveRecord() < FGridLink->RecordCount()) FindValueInGrid();
      else handled = false;
      break;
    case u'A':
      if (mods == ssCtrl) ExecuteGridAction(TQvGridAction::MarkAll);
      else if (mods == (ssShift | ssCtrl)) ExecuteGridAction(TQvGridAction::UnmarkAll);
      else handled = false;
      break;
    case VK_F2: ExecuteGridAction(TQvGridAction::ToggleEditMode); break;
    default: handled = false; break;
  }
  if (handled) Key = 0;
}

TQvMultiGridCustomColumn* TQvMultiGrid::ColumnAtPoint(Integer ARow, Integer X, Integer Y) {
  const TRect area = CellAreaRect(VisualRow(ARow));
  const Integer layoutIndex = FActiveRows->Exists(ARow) || ARow < FActiveRows->Count()
                                  ? FActiveRows->Rows(ARow).Layout()
                                  : FDefaultLayout;
  const auto* layout = Layouts(layoutIndex);
  if (!layout) return nullptr;
  const TPoint p{X - area.Left, Y - area.Top};
  for (TQvMultiGridCustomColumn* c : *layout)
    if (c->Visible() && c->GetBoundsRect().Contains(p)) return c;
  return nullptr;
}

TQvMultiGridCustomColumn* TQvMultiGrid::HeaderColumnAtPoint(Integer X, Integer Y) {
  const TRect area = CellAreaRect(0);
  const Integer layoutIndex = FActiveRows->Count() > FRowIndex ? FActiveRows->Rows(FRowIndex).Layout() : FDefaultLayout;
  const auto* layout = Layouts(layoutIndex);
  if (!layout) return nullptr;
  const TPoint p{X - area.Left, Y - area.Top};
  for (TQvMultiGridCustomColumn* c : *layout)
    if (c->Visible() && c->GetBoundsRect().Contains(p)) return c;
  return nullptr;
}

bool TQvMultiGrid::HasSeveralLines() const {
  for (const TQvMultiGridCustomColumn* c : FColumns)
    if (c->Line() > 0) return true;
  for (const TQvMultiGridCustomColumn* c : FHiddenColumns)
    if (c->Line() > 0) return true;
  return false;
}

bool TQvMultiGrid::LineToggleAvailable() { return (FOptions & goHeaders) && HasSeveralLines(); }

TRect TQvMultiGrid::LineToggleRect() const {
  if (!TQvMultiGridColors::CustomStyleActive()) return TRect{0, 0, GapSize(), FRowHeight};
  const Integer left = (EdgeLeft() + GapSize() + ImagesWidth() - 16) / 2;
  return TRect{left, 0, left + 16, FRowHeight};
}

bool TQvMultiGrid::ColumnSizingHitTest(Integer X, Integer Y, bool AStart) {
  if (!(FOptions & goHeaders)) return false;
  const TRect header = CellAreaRect(0);
  if (!header.Contains(TPoint{X, Y})) return false;
  const Integer layoutIndex = FActiveRows->Count() > FRowIndex ? FActiveRows->Rows(FRowIndex).Layout() : FDefaultLayout;
  const auto* layout = Layouts(layoutIndex);
  if (!layout) return false;
  for (TQvMultiGridCustomColumn* c : *layout) {
    if (!c->Visible()) continue;
    TRect border{c->Left() + c->Width(), c->Top(), c->Left() + c->Width() + 1, c->Top() + c->Height()};
    border.Offset(header.Left, 0);
    if ((FOptions & goFixColLines) && (FOptions & goColLines)) ++border.Right;
    if (!(FOptions & goRowLines)) --border.Bottom;
    border.Left -= 3;
    border.Right += 3;
    if (border.Contains(TPoint{X, Y})) {
      if (AStart) {
        FGridState = gsColSizing;
        FSizingColumn = c;
        FSizingPos = X;
        FOriginalSize = c->Width();
      }
      return true;
    }
  }
  return false;
}

bool TQvMultiGrid::ResizeColumn(TQvMultiGridCustomColumn* AColumn, Integer ANewWidth, bool ASameLayoutOnly) {
  if (FResizing || !AColumn) return true;
  // The rebuild's handlers may close the form for good, with this grid.
  const TComponentWatch<TQvMultiGrid> self(this);
  FResizing = true;
  TScopeExit done([&] {
    if (self) FResizing = false;
  });
  const Integer change = ANewWidth - AColumn->Width();
  if (change == 0) return true;
  TQvMultiGridCustomColumn *last = nullptr, *elastic = nullptr, *neighbour = nullptr;
  for (TQvMultiGridCustomColumn* c : FColumns) {
    if (!c->Visible() || c->Line() != AColumn->Line() || c->Layout() != AColumn->Layout()) continue;
    last = c;
    if (c->Elastic()) elastic = c;
    if (c->Left() == AColumn->Left() + AColumn->Width() + 1) neighbour = c;
  }
  if (!elastic && change > 0 && last) {
    const Integer limit = Width() - GetSystemMetrics(SM_CXVSCROLL) - 11 - GapSize() - (ImagesShown() ? FImages->Width() : 0);
    if (limit < last->Left() + last->Width()) return true;
  }
  int kind = 0;
  if (!elastic || AColumn->Left() < elastic->Left()) kind = 1;
  else if (AColumn == elastic && neighbour) kind = 2;
  else if (elastic->Left() < AColumn->Left() && neighbour) kind = 3;
  if (kind == 0) return true;
  if (AColumn->Width() + change < 3) return true;
  if (elastic && elastic->Width() - change < 3) return true;
  if (kind == 1 && change < 0 && elastic && elastic->Width() - change < 3) return true;
  if (kind == 2 && neighbour->Width() - change < 3) return true;
  if (kind == 3 && change > 0 && (neighbour->Width() - change < 3 || elastic->Width() - change < 3)) return true;
  const Integer oldLeft = AColumn->Left(), oldWidth = AColumn->Width();
  const Integer neighbourLeft = neighbour ? neighbour->Left() : -1;
  BeginLayout();
  {
    TScopeExit end([&] { --FLayoutSupressCount; });
    for (TQvMultiGridCustomColumn* c : std::vector<TQvMultiGridCustomColumn*>(FColumns)) {
      if (!c->Visible() || c->Line() != AColumn->Line()) continue;
      if (ASameLayoutOnly && c->Layout() != AColumn->Layout()) continue;
      if ((kind == 1 || kind == 3) && c->Left() == oldLeft && c->Width() == oldWidth) c->SetWidth(c->Width() + change);
      else if ((kind == 2 || kind == 3) && neighbour && c->Left() == neighbourLeft) c->SetWidth(c->Width() - change);
    }
  }
  return FLayoutSupressCount > 0 || LayoutChanged();
}

vcl::TPopupMenu* TQvMultiGrid::FillLinePopup() {
  if (!FVisibleLinePopupMenu) FVisibleLinePopupMenu = std::make_unique<TPopupMenu>(nullptr);
  TMenuItem* items = FVisibleLinePopupMenu->Items();
  while (items->Count() > 0) delete items->Items(items->Count() - 1);
  Integer largest = 0;
  for (const TQvMultiGridCustomColumn* c : FColumns) largest = std::max(largest, c->Line());
  for (const TQvMultiGridCustomColumn* c : FHiddenColumns) largest = std::max(largest, c->Line());
  auto add = [&](const String& ACaption, Integer ATag, bool AChecked) {
    auto* item = new TMenuItem(FVisibleLinePopupMenu.get());
    item->SetCaption(ACaption);
    item->SetTag(ATag);
    item->SetGroupIndex(1);
    item->SetRadioItem(true);
    item->SetChecked(AChecked);
    item->OnClick = {this, &TQvMultiGrid::LinePopupClick};
    items->Add(item);
  };
  if (largest > 0) {
    for (Integer i = 0; i <= largest; ++i) add(Format(SMgLinePart, {i + 1}), i + 1, FVisibleLine == i);
    add(SMgWholeLine, 0, FVisibleLine < 0);
  }
  return FVisibleLinePopupMenu.get();
}

void TQvMultiGrid::LinePopupClick(TObject* Sender) { SetVisibleLine(static_cast<Integer>(static_cast<TMenuItem*>(Sender)->Tag()) - 1); }

void TQvMultiGrid::ShowLinePopup(Integer X, Integer Y) {
  TPopupMenu* menu = FillLinePopup();
  if (menu->Items()->Count() == 0) return;
  const TPoint p = ClientToScreen(TPoint{X, Y});
  menu->Popup(p.X, p.Y);
}

void TQvMultiGrid::WMLButtonDown(TMessage& M) {
  const Integer X = SignedLo(static_cast<NativeUInt>(M.LParam)), Y = SignedHi(static_cast<NativeUInt>(M.LParam));
  const TShiftState shift = KeysToShiftState(M.WParam);
  if (FGridLink->Active()) {
    const TRect toggle = LineToggleRect();
    if (LineToggleAvailable() && toggle.Contains(TPoint{X, Y})) {
      FVisibleLineClick = true;
    } else if ((FOptions & goHeaders) && X >= GapSize() && Y >= 0 && Y <= FRowHeight) {
      if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;  // OnMouseDown may close the form
      // A click on a caption (not on a border, where it starts sizing) is the column's header click.
      if (FGridState == gsNormal)
        if (TQvMultiGridCustomColumn* column = HeaderColumnAtPoint(X, Y); column && column->OnHeaderClick)
          column->OnHeaderClick(column);
      return;
    } else {
      // The handlers of the record's move may make the columns anew: the column left is then told
      // as none.
      const TComponentWatch<TQvMultiGridCustomColumn> before(FSelectedColumn);
      for (Integer i = 0; i < FDataRowCount; ++i) {
        TRect r = RowRect(VisualRow(i));
        r.Left -= EdgeLeft();
        r.Right += EdgeRight();
        if (!r.Contains(TPoint{X, Y})) continue;
        // A dropped list hands its choice to the cell it was dropped for, as leaving the cell does,
        // while the record is still the one of that row (after the move it would go to the row clicked).
        if (i != FRowIndex && FEditMode && FInplaceEdit && FInplaceEdit->IsPopupVisible() &&
            !Survives(this, [&] { FInplaceEdit->PopupCloseUp(true); }))
          return;
        FClicking = true;
        const TComponentWatch<TQvMultiGrid> self(this);
        TScopeExit clicked([&] {
          if (self) FClicking = false;
        });
        if (i != FRowIndex && !MoveToRow(i)) return;
        // The clicked record may now stand on another row: leaving an empty appended row drops it,
        // and the rows above it move down. The cell is found at the same place in the record's row.
        const Integer down = RowRect(VisualRow(FRowIndex)).Top - RowRect(VisualRow(i)).Top;
        if (FEditMode && !PlaceCellCursorAt(FRowIndex, X, Y + down)) return;
        if (MultiSelect() && (shift & kMgModifiers) == ssCtrl) ExtendSelection(true, 0, 1, false, 0);
        break;
      }
      // OnCellChange may close the form, with this grid.
      if (before.Get() != FSelectedColumn && OnCellChange &&
          !Survives(this, [&] { OnCellChange(before.Get(), FSelectedColumn); }))
        return;
    }
  }
  if (TryFocusGrid()) Inherited<TCustomControl>(M);
}

void TQvMultiGrid::WMLButtonUp(TMessage& M) {
  if (FVisibleLineClick) {
    FVisibleLineClick = false;
    const Integer X = SignedLo(static_cast<NativeUInt>(M.LParam)), Y = SignedHi(static_cast<NativeUInt>(M.LParam));
    const TRect toggle = LineToggleRect();
    if (LineToggleAvailable() && toggle.Contains(TPoint{X, Y}) && !ToggleLineDisplay()) return;
  }
  Inherited<TCustomControl>(M);
}

void TQvMultiGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The line menu answers the right button pressed alone: no modifier key, no other button.
  constexpr TShiftState pressed = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle | ssDouble;
  if (Button == mbRight && (Shift & pressed) == ssRight && HasSeveralLines() && X <= GapSize() && Y <= FRowHeight) {
    ShowLinePopup(X, Y);
    return;
  }
  if (Button == mbLeft && ColumnSizingHitTest(X, Y)) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQvMultiGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FGridState == gsColSizing && FSizingColumn &&
      !ResizeColumn(FSizingColumn, X + FOriginalSize - FSizingPos, (Shift & ssCtrl) != 0))
    return;
  TCustomControl::MouseMove(Shift, X, Y);
}

void TQvMultiGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FGridState == gsColSizing && FSizingColumn &&
      !ResizeColumn(FSizingColumn, X + FOriginalSize - FSizingPos, (Shift & ssCtrl) != 0))
    return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FGridState = gsNormal;
  FSizingColumn = nullptr;
}

void TQvMultiGrid::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEMOVE) {
    const Integer X = SignedLo(static_cast<NativeUInt>(Message.LParam)), Y = SignedHi(static_cast<NativeUInt>(Message.LParam));
    // A new hint text replaces the one showing: the application's hint is cancelled and the move
    // passed to its hint handling, which shows the new text after its pause.
    const auto showHint = [&](const String& AHint) {
      SetHint(AHint);
      Application()->CancelHint();
      SetShowHint(true);
      Application()->HintMouseMessage(this, Message);
    };
    const auto noHint = [&] {
      SetShowHint(false);
      Application()->CancelHint();
      FHintColumn = nullptr;
    };
    if (!(FOptions & goHeaders) || Y > FRowHeight) {
      noHint();
    } else if (X < GapSize() && HasSeveralLines()) {
      const String hint = Format(SMgLineSwitchHint, {ShortCutToText(ShortCut(VK_SPACE, ssCtrl))}) + u"\r\n" +
                          Format(SMgLineMenuHint, {ShortCutToText(ShortCut(VK_SPACE, ssShift | ssCtrl))});
      FHintColumn = nullptr;
      if (hint != Hint() || !ShowHint()) showHint(hint);
    } else if (TQvMultiGridCustomColumn* c = HeaderColumnAtPoint(X, Y)) {
      if (c != FHintColumn) {
        FHintColumn = c;
        showHint(Trim(c->Hint()).empty() ? c->Caption() : c->Hint());
      }
    } else {
      noHint();
    }
  }
  TCustomControl::WndProc(Message);
}

void TQvMultiGrid::WMSetFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  const bool fromEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                          reinterpret_cast<HWND>(M.WParam) == FInplaceEdit->Handle();
  if (!fromEditor || FSuspendedEditMode) {
    RepaintCurrentRow();
    if (FEditMode && !UpdateEdit()) return;  // the column's handler closed the form
  }
  FSuspendedEditMode = false;
  RepaintGrid();
}

void TQvMultiGrid::WMKillFocus(TMessage& M) {
  Inherited<TCustomControl>(M);
  const bool toEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                        reinterpret_cast<HWND>(M.WParam) == FInplaceEdit->Handle();
  // Only a focus that leaves the grid and its editor suspends editing.
  FSuspendedEditMode = FEditMode && !toEditor;
  if (FEditMode && !toEditor && !(FOptions & goAlwaysShowEditor)) {
    UpdateText();
    if (FInplaceEdit) FInplaceEdit->Hide();
  }
  if (FOptions & goClearHighlightRowOnLostFocus) FActiveRows->Refresh();
  RepaintCurrentRow();
  RepaintSelectedRows();
}

void TQvMultiGrid::KeyPress(Char& Key) {
  const bool enter = Key == VK_RETURN && !(FOptions & goAlwaysShowEditor);
  // Writing the pending text runs the field's handlers, which may close the form with this grid.
  if (enter && FGridLink->Active() && !FGridLink->UpdateRecord()) return;
  if (!Survives(this, [&] { TCustomControl::KeyPress(Key); })) return;  // OnKeyPress may close the form
  if (enter && Key == VK_RETURN && !FEditMode && CanEditShow()) {
    if (!LeaveCell(true)) return;
    Key = 0;
    ShowEditor();
  }
}

void TQvMultiGrid::CMFontChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  FDefaultTextHeightByFont = 0;
}

void TQvMultiGrid::WMSetReadOnly(TMessage& M) {
  SetReadOnly(M.WParam != 0);
  M.Result = 1;
}

void TQvMultiGrid::WMReleaseRowImages(TMessage&) {
  FActiveRows->Clear();
}

// ---- painting -------------------------------------------------------------------------------------

TQvRowColors TQvMultiGrid::GetRowColors(Integer ARow, bool AHeader, bool AForcedRO, bool AIsGap) {
  TDataSet* ds = DataSet();
  const bool marked = !AHeader && MultiSelect() && ds && !ds->IsEmpty() && IsRowSelected(ARow);
  TQvRowColors c{};
  TQvMultiGridColors::GetColorsForRow(FReadOnly, IsGridFocused(), ARow == FRowIndex, marked, AForcedRO, AIsGap, c.Brush,
                                      c.Pen, c.Font);
  if (AHeader) c.Brush = TQvMultiGridColors::GetBackgroundColor();
  return c;
}

void TQvMultiGrid::PaintWindow(IPaintDevice& ADevice) {
  FPaintRect = ADevice.ClipBox();
  FPaintRect.Right -= EdgeLeft() + EdgeRight();
  FPaintRect.Left = EdgeLeft();
  if (FPaintRect.Right < FPaintRect.Left) FPaintRect.Right = FPaintRect.Left;
  FCanvas = FPaintCanvas.get();
  bool painted = false;
  // A handler the paint runs may close the form for good: then nothing of the grid is touched again.
  TScopeExit detach([&] {
    if (painted) FCanvas = nullptr;
  });
  painted = PaintOnCanvas(this, *FPaintCanvas, ADevice, [&] { PaintGrid(ADevice); });
}

void TQvMultiGrid::PaintGrid(IPaintDevice& ADevice) {
  const Integer clientW = ClientWidth(), clientH = ClientHeight();
  // The rows: each band the clip box reaches is drawn straight onto the canvas, clipped to the band.
  // Without an active link the one row is drawn empty, so nothing of earlier data stays on screen.
  {
    const bool active = FGridLink->Active();
    const Integer saved = active ? FGridLink->ActiveRecord() : 0;
    const TComponentWatch<TQvMultiGrid> self(this);  // the link goes with the grid
    TScopeExit restore([&] {
      if (self && FGridLink->Active() && FGridLink->ActiveRecord() != saved) FGridLink->SetActiveRecord(saved);
    });
    for (Integer i = 0; i < FDataRowCount; ++i) {
      if (FGridLink->Active() && FGridLink->ActiveRecord() != i) FGridLink->SetActiveRecord(i);
      TRect band = RowRect(VisualRow(i));
      band.Left = 0;
      band.Right = clientW;
      if (!IntersectRect(band, ADevice.ClipBox()).IsEmpty() && !PaintBand(ADevice, i, false)) return;
    }
  }
  // The header band is drawn whole; the gap and images cells are drawn over the bands.
  if ((FOptions & goHeaders) && !PaintBand(ADevice, FRowIndex, true)) return;
  if ((FOptions & goGap) && !TQvMultiGridColors::CustomStyleActive()) {
    if (FOptions & goHeaders) PaintIndicatorCell(0);
    for (Integer i = 0; i < FDataRowCount; ++i) PaintIndicatorCell(VisualRow(i));
  }
  if (ImagesShown()) {
    if (FOptions & goHeaders) PaintImageCell(0);
    for (Integer i = 0; i < FDataRowCount; ++i) PaintImageCell(VisualRow(i));
  }
  const TColor line = TQvMultiGridColors::GetColorForHorizontalLineRow(1);
  FCanvas->Pen()->SetColor(line);
  FCanvas->Pen()->SetWidth(1);
  if ((FOptions & goHeaders) && (FOptions & (goRowLines | goFixRowLines))) {
    const TRect h = CellAreaRect(0);
    const Integer y = (FOptions & goRowLines) ? h.Bottom : h.Bottom - 1;
    FCanvas->MoveTo(EdgeLeft(), y);
    FCanvas->LineTo(EdgeLeft() + RowWidth(), y);
    DrawEdgeLines(h, 0, true);
  }
  if (FOptions & goRowLines) {
    for (Integer i = 0; i < FDataRowCount; ++i) {
      const TRect r = CellAreaRect(VisualRow(i));
      FCanvas->Pen()->SetColor(line);
      FCanvas->MoveTo(StyleServices()->Enabled() ? EdgeLeft() : r.Left, r.Bottom);
      FCanvas->LineTo(EdgeLeft() + RowWidth(), r.Bottom);
      DrawEdgeLines(r, i, false);
    }
  }
  if ((FOptions & goHeaders) && (FOptions & goFixRowLines) && !FCtl3D) {
    // The header's closing line: under a custom style in the window colour of the grid's state.
    TColor closing = line;
    if (TQvMultiGridColors::CustomStyleActive()) closing = FReadOnly ? cl3DLight : clWindow;
    const TRect h = RowRect(0);
    const Integer y = (FOptions & goRowLines) ? h.Bottom : h.Bottom - 1;
    FCanvas->Pen()->SetColor(closing);
    FCanvas->MoveTo(h.Left, y);
    FCanvas->LineTo(h.Right, y);
  }
  DrawFocusFrame();
  TRect below{0, RowRect(VisualRow(FDataRowCount)).Top, clientW, clientH};
  if (below.Top < below.Bottom && !IntersectRect(below, ADevice.ClipBox()).IsEmpty()) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(qcl::QCLNamedColors::Get(u"acl_InactiveRecordWithoutFocusBack"));
    FCanvas->FillRect(below);
  }
  UpdateScrollBar();
  ApplyAutoSizeWidths();
}

bool TQvMultiGrid::PaintBand(IPaintDevice& ADevice, Integer ARow, bool AHeader) {
  // The row is drawn with its band's top-left as the origin and clipped to the band.
  const TRect r = RowRect(AHeader ? 0 : VisualRow(ARow));
  ADevice.SaveState();
  TScopeExit restore([&] { ADevice.RestoreState(); });
  const TPoint origin = ADevice.Origin();
  ADevice.SetOrigin(TPoint{origin.X, origin.Y + r.Top});
  ADevice.IntersectClipRect(TRect{0, 0, ClientWidth(), FRowHeight});
  return RenderRow(ARow, AHeader, !AHeader && ARow == FRowIndex);
}

bool TQvMultiGrid::RenderRow(Integer ARow, bool AHeader, bool ACurrent) {
  TCanvas* canvas = FCanvas;
  canvas->Font()->Assign(*Font());
  TRect band{EdgeLeft() + GapSize() + ImagesWidth(), 0, EdgeLeft() + RowWidth(), FRowHeight};
  const TQvRowColors colors = GetRowColors(ARow, AHeader, false, false);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colors.Brush);
  canvas->FillRect(band);
  TQvActiveRow* row = ARow >= 0 && ARow < FActiveRows->Count() ? &FActiveRows->Rows(ARow) : nullptr;
  // A cell's handler may change the data (close, refresh or move it) or the columns: the rows and the
  // layouts held here are then made anew and the grid paints again, so this row ends where it is.
  const Integer rebuilds = FLayoutRebuilds, generation = FActiveRows->Generation();
  const auto changed = [&] { return FLayoutRebuilds != rebuilds || FActiveRows->Generation() != generation; };
  Integer layoutIndex = FDefaultLayout;
  if (row && !Survives(this, [&] { layoutIndex = row->Layout(); })) return false;
  if (changed()) return true;
  const auto* layout = Layouts(layoutIndex);
  bool marked = false;
  TDataSet* ds = DataSet();
  if (!AHeader && MultiSelect() && ds && !ds->IsEmpty()) marked = IsRowSelected(ARow);
  if (layout) {
    const TRect area = CellAreaRect(AHeader ? 0 : VisualRow(ARow));
    bool first = true;
    for (TQvMultiGridCustomColumn* c : *layout) {
      if (!c->Visible()) continue;
      const TRect cell{band.Left + c->Left(), band.Top + c->Top(), band.Left + c->Left() + c->Width(),
                       band.Top + c->Top() + c->Height()};
      TRect onScreen = cell;
      onScreen.Offset(area.Left - band.Left, area.Top);
      if (IntersectRect(onScreen, FPaintRect).IsEmpty() && !AHeader) continue;
      if (AHeader) DrawHeaderCell(canvas, c, first, band, cell);
      else if (!DrawDataCell(canvas, c, ARow, cell, marked, ACurrent)) return false;
      if (changed()) return true;
      first = false;
    }
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(AHeader ? TQvMultiGridColors::GetBackgroundColor() : colors.Brush);
  canvas->FillRect(TRect{EdgeLeft(), 0, EdgeLeft() + GapSize() + ImagesWidth(), FRowHeight});
  canvas->FillRect(TRect{0, 0, EdgeLeft(), FRowHeight});
  canvas->FillRect(TRect{band.Right, 0, ClientWidth(), FRowHeight});
  if (TQvMultiGridColors::CustomStyleActive()) {
    // The indicator column is part of the row's picture under a custom style.
    if (!AHeader && (FOptions & goGap))
      DrawRowIndicatorImage(canvas, TRect{EdgeLeft(), 0, EdgeLeft() + GapSize(), FRowHeight},
                            ds && ds->State() == dsInsert, ACurrent, marked, IsGridFocused());
    else if (AHeader && LineToggleAvailable())
      DrawLineToggleImage(canvas);
  }
  if (row && !AHeader) row->SetDirty(false);
  return true;
}

bool TQvMultiGrid::DrawDataCell(TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, Integer ARow, TRect ARect,
                                bool AMarked, bool ACurrent) {
  VCL_ASSERT(ACanvas != nullptr);
  VCL_ASSERT(AColumn != nullptr);
  const bool lines = qcl::GetGridHorizontalLines();
  if (!lines) ++ARect.Right;
  // The row's colours with the cell's read-only state; the mark is the row's, known already.
  TQvRowColors colors{};
  TQvMultiGridColors::GetColorsForRow(FReadOnly, IsGridFocused(), ARow == FRowIndex, AMarked, AColumn->ReadOnly(),
                                      false, colors.Brush, colors.Pen, colors.Font);
  TColor brush = colors.Brush;
  // The cell's handlers may close the form for good, with the canvas and the column; or take the
  // columns away or lay them out anew, and the cell's column with them: the cell ends there (its row
  // ends too and the grid paints again).
  const TComponentWatch<TQvMultiGrid> self(this);
  const TComponentWatch<TQvMultiGridCustomColumn> cellColumn(AColumn);
  const Integer rebuilds = FLayoutRebuilds;
  const auto columnsKept = [&] { return cellColumn && FLayoutRebuilds == rebuilds; };
  if (OnGetBackgroundCellColor) OnGetBackgroundCellColor(this, AColumn, ARow, AMarked, ACurrent, brush);
  if (!self) return false;
  if (!columnsKept()) return true;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(brush);
  ACanvas->FillRect(ARect);
  if (lines) {
    ACanvas->Pen()->SetColor(TQvMultiGridColors::GetColorForHorizontalLineRow(0));
    ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
    ACanvas->LineTo(ARect.Right - 1, ARect.Bottom - 1);
    ACanvas->LineTo(ARect.Right - 1, ARect.Top - 1);
    ACanvas->Pen()->SetColor(colors.Pen);
  }
  // The text's background: the event's colour over the cell inside its lines.
  const bool textBack = static_cast<bool>(OnGetBackgroundColor);
  if (textBack) {
    OnGetBackgroundColor(this, AColumn, ARow, AMarked, ACurrent, brush);
    if (!self) return false;
    if (!columnsKept()) return true;
    ACanvas->Brush()->SetColor(brush);
  }
  ACanvas->Font()->SetColor(colors.Font);
  const Byte style = ACanvas->Font()->Style();
  TQvMultiGridCustomColumn* column = AColumn;
  // Either event may name another column whose text the cell shows; none named keeps the cell's own.
  if (OnGetCellFontProps) OnGetCellFontProps(this, column, ACanvas->Font());
  if (!self) return false;
  if (!columnsKept()) return true;
  if (!column) column = AColumn;
  TAlignment alignment = taLeftJustify;
  bool toUse = false;
  if (OnGetCellAlignment) OnGetCellAlignment(this, column, alignment, toUse);
  if (!self) return false;
  if (!columnsKept()) return true;
  if (!column) column = AColumn;
  if (!toUse && column->Field()) {
    alignment = column->GetAlignment();
    toUse = true;
  }
  const String text = column->GetDisplayText();
  if (!self) return false;
  // Only what the cell shows is measured and painted: a text of megabytes costs what a line does.
  const TShownPart shown = ShownInCell(*ACanvas, text, ARect, toUse ? alignment : taLeftJustify);
  Integer offset = 2;
  if (toUse) {
    const Integer space = ACanvas->TextWidth(u" ");
    switch (alignment) {
      case taLeftJustify: offset = space; break;
      case taRightJustify:
        offset = ARect.Width() - shown.Width - space;
        // A text wider than the cell starts where a left-aligned one does and is cut at the right:
        // a number keeps its sign and leading digits.
        if (offset < 0) offset = space;
        break;
      case taCenter: offset = (ARect.Width() - shown.Width) / 2; break;
    }
  }
  const Integer vOffset = (ARect.Height() - ACanvas->TextHeight(u"W")) / 2;
  TRect textRect = ARect;
  if (lines) {
    --textRect.Right;
    --textRect.Bottom;
  }
  ACanvas->Brush()->SetStyle(textBack ? bsSolid : bsClear);
  ACanvas->TextRect(textRect, ARect.Left + offset, ARect.Top + vOffset, shown.Text);
  ACanvas->Font()->SetStyle(style);
  return true;
}

void TQvMultiGrid::DrawHeaderCell(TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, bool AFirst, const TRect& ABand,
                                  TRect ARect) {
  VCL_ASSERT(ACanvas != nullptr);
  const bool hot = FEditMode && AColumn == FSelectedColumn;
  if (vcl::StyleServices()->Enabled()) {
    DrawStyledHeaderCell(ACanvas, AColumn, hot, ARect);
    return;
  }
  if (AFirst) {
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(clBtnFace);
    ACanvas->FillRect(ABand);
  }
  if ((FOptions & goFixColLines) && (FOptions & goColLines)) ++ARect.Right;
  if (!(FOptions & goRowLines)) --ARect.Bottom;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(hot ? clHighlight : clBtnFace);
  ACanvas->Font()->SetColor(hot ? clHighlightText : clWindowText);
  ACanvas->FillRect(ARect);
  ACanvas->Pen()->SetColor(FCtl3D ? clBlack : TQvMultiGridColors::GetColorForHorizontalLineRow(0));
  if (FOptions & goFixRowLines) {
    ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
    ACanvas->LineTo(ARect.Right, ARect.Bottom - 1);
  }
  if (FOptions & goFixColLines) {
    ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
    ACanvas->LineTo(ARect.Right - 1, ARect.Bottom);
  }
  if (FCtl3D) {
    // Inside the black lines: raised edges on the sides that have lines.
    TRect inner = ARect;
    if (FOptions & goFixRowLines) --inner.Bottom;
    if (FOptions & goFixColLines) --inner.Right;
    RaisedInnerEdge(ACanvas, inner, ((FOptions & goFixColLines) ? kEdgeLeft | kEdgeRight : 0) |
                                        ((FOptions & goFixRowLines) ? kEdgeTop | kEdgeBottom : 0));
  }
  const Byte style = ACanvas->Font()->Style();
  ACanvas->Font()->SetStyle(0);
  const Integer top = ARect.Top + ((FOptions & goRowLines) ? 2 : (FOptions & goFixRowLines) ? 1 : 2);
  ACanvas->Brush()->SetStyle(bsClear);
  TRect clip{ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1};
  ACanvas->TextRect(clip, ARect.Left + ACanvas->TextWidth(u" "), top, AColumn->HeaderCaption());
  ACanvas->Font()->SetStyle(style);
}

void TQvMultiGrid::DrawStyledHeaderCell(TCanvas* ACanvas, TQvMultiGridCustomColumn* AColumn, bool AHot, TRect ARect) {
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const vcl::TThemedElementDetails item = HeaderItem(AHot ? kHeaderItemHot : kHeaderItemNormal);
  ++ARect.Right;
  ++ARect.Bottom;
  ACanvas->Brush()->SetStyle(bsSolid);
  style->DrawElement(ACanvas, item, ARect);
  TRect content;
  if (!style->GetElementContentRect(ACanvas, item, ARect, content)) content = ARect;
  if (qrl::QRLSystem::WindowsVersionHigherThanVista()) {
    content.Left += 5;
    content.Right -= 5;
  }
  const Integer space = ACanvas->TextWidth(u" ");
  vcl::TTextFormat format = vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis;
  switch (AColumn->GetAlignment()) {
    case taLeftJustify: content.Left += space; break;
    case taRightJustify:
      content.Right -= space;
      format |= vcl::tfRight;
      break;
    case taCenter:
      content.Left += space / 2;
      content.Right -= space / 2;
      format |= vcl::tfCenter;
      break;
  }
  const Byte fontStyle = ACanvas->Font()->Style();
  ACanvas->Font()->SetStyle(static_cast<Byte>(fontStyle & ~fsBold));
  TColor font = TQvMultiGridColors::GetHeaderFontColor(IsGridFocused(), AHot);
  // A system colour would follow the system's palette, not the style's: the style's text colour.
  if (static_cast<vcl::Cardinal>(font) > 0xFFFFFFu) font = qcl::QCLNamedColors::Get(u"acl_StyleFontColor");
  ACanvas->Font()->SetColor(font);
  qcl::CFxCanvas::TextRectCondens(ACanvas, content, AColumn->HeaderCaption(), format);
  ACanvas->Font()->SetStyle(fontStyle);
  ACanvas->Pen()->SetColor(TQvMultiGridColors::GetColorForHorizontalLineRow(0));
  ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
  ACanvas->LineTo(ARect.Right, ARect.Bottom - 1);
  ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
  ACanvas->LineTo(ARect.Right - 1, ARect.Bottom);
}

void TQvMultiGrid::DrawFixedCell(TRect ARect, Integer AVisualRow) {
  TCanvas* c = FCanvas;
  const bool styled = vcl::StyleServices()->Enabled();
  const bool header = (FOptions & goHeaders) && AVisualRow == 0;
  c->Brush()->SetStyle(bsSolid);
  if (FOptions & goFixRowLines) {
    if (!(FOptions & goFixColLines)) ++ARect.Right;
    if (!styled) {
      c->Brush()->SetColor(clBlack);
      c->FillRect(ARect);
      c->Brush()->SetColor(clBtnFace);
      c->FillRect(TRect{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1});
    } else if (header) {
      vcl::TStyleManager::ActiveStyle()->DrawElement(c, HeaderItem(kHeaderItemNormal), ARect);
    } else {
      // A data row's fixed cell takes the row's colours (those of its gap).
      const Integer row = (FOptions & goHeaders) ? AVisualRow - 1 : AVisualRow;
      c->Brush()->SetColor(GetRowColors(row, false, false, true).Brush);
      c->FillRect(ARect);
    }
  } else {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ARect);
  }
  if (styled) return;
  if (FCtl3D) {
    TRect edge = ARect;
    if ((FOptions & goFixColLines) && !(FOptions & goFixRowLines)) {
      // Without row lines the side edges take only the cell's last two pixels.
      edge.Top = std::max(edge.Top, edge.Bottom - 2);
    }
    RaisedInnerEdge(c, edge, (FOptions & goFixColLines) ? kEdgeLeft | kEdgeRight : 0);
    TRect rows = ARect;
    RaisedInnerEdge(c, rows, (FOptions & goFixRowLines) ? kEdgeTop | kEdgeBottom : 0);
    return;
  }
  const TColor line = TQvMultiGridColors::GetColorForHorizontalLineRow(1);
  c->Pen()->SetColor(line);
  if (!header && (FOptions & goFixRowLines)) {
    c->MoveTo(ARect.Left, ARect.Top);
    c->LineTo(ARect.Right, ARect.Top);
  }
  if (FOptions & goFixColLines) {
    c->MoveTo(ARect.Right - 1, ARect.Top);
    c->LineTo(ARect.Right - 1, ARect.Bottom);
  }
}

void TQvMultiGrid::PaintIndicatorCell(Integer AVisualRow) {
  const bool header = (FOptions & goHeaders) && AVisualRow == 0;
  bool marked = false;
  TDataSet* ds = DataSet();
  if (!header && MultiSelect() && ds && FGridLink->Active()) {
    const Integer row = (FOptions & goHeaders) ? AVisualRow - 1 : AVisualRow;
    marked = IsRowSelected(row);
  }
  TRect r = RowRect(AVisualRow);
  r.Right = r.Left + GapSize();
  if (r.Left > 0) --r.Left;
  DrawIndicator(r, AVisualRow, marked);
  if (header && LineToggleAvailable()) DrawLineToggle();
}

void TQvMultiGrid::DrawIndicator(TRect ARect, Integer AVisualRow, bool AMarked) {
  if (vcl::StyleServices()->Enabled()) {
    // Every indicator cell is a header item of the style, the glyph drawn over it.
    --ARect.Top;
    ++ARect.Bottom;
    FCanvas->Brush()->SetStyle(bsSolid);
    vcl::TStyleManager::ActiveStyle()->DrawElement(FCanvas, HeaderItem(kHeaderItemNormal), ARect);
  } else {
    if (FOptions & goRowLines) ++ARect.Bottom;
    --ARect.Top;
    DrawFixedCell(ARect, AVisualRow);
  }
  TDataSet* ds = DataSet();
  if (!ds || !FGridLink->Active()) return;
  const bool header = (FOptions & goHeaders) && AVisualRow == 0;
  if (header) return;
  const Integer row = (FOptions & goHeaders) ? AVisualRow - 1 : AVisualRow;
  enum { gNone, gArrow, gIBeam, gAsterisk, gDot, gMarkedCurrent } glyph = gNone;
  if (row == FRowIndex) {
    switch (ds->State()) {
      case dsBrowse: glyph = gArrow; break;
      case dsEdit: glyph = gIBeam; break;
      case dsInsert: glyph = gAsterisk; break;
      default: break;
    }
  }
  if (AMarked && (glyph == gNone || glyph == gArrow)) glyph = row == FRowIndex ? gMarkedCurrent : gDot;
  TCustomImageList* images = IndicatorImages();
  if (glyph == gNone || !images) return;
  // The glyph comes from the indicator list that every grid shares, centred on the cell's middle.
  const Integer X = ARect.Left + ARect.Width() / 2 + 1, Y = ARect.Top + ARect.Height() / 2 + 1;
  TQvIndicatorGlyph image = igArrow;
  switch (glyph) {
    case gArrow: image = igArrow; break;
    case gIBeam: image = igEdit; break;
    case gAsterisk: image = igInsert; break;
    case gDot: image = igMultiDot; break;
    default: image = igMultiArrow; break;
  }
  images->Draw(FCanvas, X - kIndicatorAnchorX, Y - kIndicatorAnchorY, image);
}

void TQvMultiGrid::PaintImageCell(Integer AVisualRow) {
  const TRect area = CellAreaRect(AVisualRow);
  TRect r{area.Left - ImagesWidth() - 1, area.Top - 1, area.Left, area.Bottom};
  if (FOptions & goRowLines) ++r.Bottom;
  DrawFixedCell(r, AVisualRow);
  const bool header = (FOptions & goHeaders) && AVisualRow == 0;
  if (header || !FImages || FImages->Count() == 0) return;
  const Integer row = (FOptions & goHeaders) ? AVisualRow - 1 : AVisualRow;
  if (row >= FActiveRows->Count()) return;
  // 1-based: 0 and below show none (compared before counting down: the field may hold any integer).
  const Integer stored = FActiveRows->Rows(row).ImageIndex();
  if (stored < 1) return;
  const Integer image = std::min(stored - 1, FImages->Count() - 1);
  FImages->Draw(FCanvas, r.Right - FImages->Width(), r.Top + (r.Height() - FImages->Height()) / 2, image, true);
}

void TQvMultiGrid::DrawLineToggle() {
  TCanvas* c = FCanvas;
  const Integer oldWidth = c->Pen()->Width();
  const TColor oldColor = c->Pen()->Color();
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(oldWidth + 1);
  // Centred on the toggle's click rectangle (0, 0, GapSize, RowHeight) of the control.
  const Integer w = GapSize() + 1;
  const Integer x = w / 2 - 1 + (vcl::StyleServices()->Enabled() ? 0 : 2);
  if (FVisibleLine < 0) {
    c->Polyline({{x - 3, 5}, {x, 2}, {x + 3, 5}});
    c->Polyline({{x - 3, 9}, {x, 6}, {x + 3, 9}});
  } else {
    c->Polyline({{x - 3, 2}, {x, 5}, {x + 3, 2}});
    c->Polyline({{x - 3, 6}, {x, 9}, {x + 3, 6}});
  }
  c->Pen()->SetColor(oldColor);
  c->Pen()->SetWidth(oldWidth);
}

void TQvMultiGrid::DrawRowIndicatorImage(TCanvas* ACanvas, const TRect& ARect, bool AInserting, bool ACurrent,
                                         bool AMarked, bool AFocused) {
  // The data grid's indicator numbers: 2 inserting, 3 marked, 4 current and marked.
  Integer indicator = -1;
  if (AInserting) indicator = ACurrent ? 2 : -1;
  else if (AMarked) indicator = ACurrent ? 4 : 3;
  const Integer index = indicator < 0 ? -1 : qcl::TQCLDBGrid::StyledIndicatorImage(indicator, AFocused);
  vcl::TImageList* list = index < 0 ? nullptr : qcl::BuiltInImageList(u"GridIndicators");
  if (!list || index >= list->Count()) return;
  list->Draw(ACanvas, ARect.Left + (ARect.Width() - list->Width()) / 2,
             ARect.Top + (ARect.Height() - list->Height()) / 2, index);
}

void TQvMultiGrid::DrawLineToggleImage(TCanvas* ACanvas) {
  const Integer left = (EdgeLeft() + GapSize() + ImagesWidth() - 16) / 2, top = (FRowHeight - 16) / 2;
  const TRect square{left, top, left + 16, top + 16};
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(TQvMultiGridColors::GetBackgroundColor());
  ACanvas->FillRect(square);
  vcl::TImageList* list = qcl::BuiltInImageList(u"GridsImages2020");
  const Integer index = FVisibleLine < 0 ? 0 : 1;
  if (list && index < list->Count()) list->Draw(ACanvas, square.Left, square.Top, index);
}

void TQvMultiGrid::DrawEdgeLines(const TRect& ARect, Integer ARow, bool AHeader) {
  const TQvRowColors colors = GetRowColors(AHeader ? 0 : ARow, false, false, false);
  FCanvas->Pen()->SetColor(colors.Brush);
  const Integer right = EdgeLeft() + RowWidth();
  auto over = [&](Integer AY) {
    FCanvas->MoveTo(0, AY);
    FCanvas->LineTo(EdgeLeft(), AY);
    FCanvas->MoveTo(right, AY);
    FCanvas->LineTo(ClientWidth(), AY);
  };
  if (!AHeader) over(ARect.Top);
  over(ARect.Bottom);
}

void TQvMultiGrid::DrawFocusFrame() {
  // A row far taller than the window is framed where it shows: the frame's corners beyond the
  // window's edges stay out of sight, and its outline is not walked along its whole height.
  TRect r = FullWidthRect(VisualRow(FRowIndex));
  r.Top = std::max(r.Top, -2);
  r.Bottom = std::min(r.Bottom, ClientHeight() + 2);
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->Pen()->SetWidth(1);
  FCanvas->Pen()->SetColor(TQvMultiGridColors::GetFocusedRowFrameColor(IsGridFocused()));
  FCanvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
}

}  // namespace businessui
