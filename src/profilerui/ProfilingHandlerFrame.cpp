/*
 * Builds and runs one view of profiling statistics: a thread tree, a filterable table of methods,
 * optional tables of callers and children, and a detail pane whose form depends on the selected
 * method's area. A methods list comes in through SetMethodsList; choosing a thread, filtering or
 * sorting then leads to RefreshFilter, which recomputes the visible rows, refreshes the dependent
 * panels and reselects a row by its hash. The tables hold no data of their own: they are given a
 * row count and ask for each row's text and colours. Initialize comes first and once, because it
 * creates the columns.
 */
#include "profilerui/ProfilingHandlerFrame.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/QCLSplitter.h"
#include "os/FileSys.h"
#include "profiler/ProfilerArea.h"
#include "profilerui/ProfilerAreaForm.h"
#include "runtime/QRLRegEx.h"
#include "ui/Clipbrd.h"

namespace profilerforms {

using profiler::IQvMethodStatistics;
using profiler::IQvMethodsList;
using vcl::Integer;
using vcl::IPtr;
using vcl::String;
using vcl::TListView;

namespace {

/// The columns of the three list views: caption, width, alignment, sort field.
struct TColumnSpec {
  const vcl::Char* Caption;
  Integer Width;
  vcl::TAlignment Alignment;
  // Stored as the tag of the column made from this entry, where SortByColumn reads it back as the
  // sort field.
  profiler::TQvSortField Field;
};
// The order is tied to ListViewData: the first entry shows the item's caption and the others its
// subitems in the order they are added there. Moving an entry here without moving its subitem
// there puts values under the wrong heading.
constexpr TColumnSpec kColumns[] = {
    {u"method", 300, vcl::taLeftJustify, profiler::sfMethod},
    {u"w/children", 80, vcl::taRightJustify, profiler::sfWithChildren},
    {u"wo/children", 80, vcl::taRightJustify, profiler::sfWithoutChildren},
    {u"calls", 60, vcl::taRightJustify, profiler::sfNumberOfCalls},
    {u"min", 80, vcl::taRightJustify, profiler::sfMinCall},
    {u"max", 80, vcl::taRightJustify, profiler::sfMaxCall},
    {u"avg", 80, vcl::taRightJustify, profiler::sfAvgCall},
    {u"ThreadId", 80, vcl::taRightJustify, profiler::sfThread},
};

/// The filters offered in the combo box.
constexpr const vcl::Char* kFilters[] = {u"",
                                         u"[.]Load$",
                                         u"[.]LoadEntityValues$",
                                         u"[.]Load$|[.]LoadEntityValues$",
                                         u"[.]Save$",
                                         u"[.]Validate$",
                                         u"TCP.*(Send|Recv)",
                                         u"^PA|^SRV.PA"};

/// The colour that marks a refused filter text.
constexpr vcl::TColor kRefusedFilterColor = vcl::RGB(255, 200, 200);

/// S in double quotes (inner ones doubled), then a tab.
String QuoteField(const String& S) {
  // For example, a"b becomes "a""b" followed by a tab. The reserved size covers the two outer
  // quotes and the tab; inner quotes make the string grow further.
  String out;
  out.reserve(S.size() + 3);
  out.push_back(u'"');
  for (vcl::Char ch : S) {
    out.push_back(ch);
    if (ch == u'"') out.push_back(u'"');
  }
  out += u"\"\t";
  return out;
}

// ASize is the width for a left or right panel and the height for a top or bottom one; a client
// panel takes what is left, so its ASize is ignored.
qcl::TQCLPanel* NewPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::TAlign AAlign, Integer ASize,
                         const vcl::Char* AName) {
  auto* p = new qcl::TQCLPanel(AOwner);
  p->SetName(AName);
  p->SetParent(AParent);
  p->SetBevelOuter(vcl::bvNone);
  // Naming a VCL control can also set its caption, so the caption is cleared after SetName.
  p->SetCaption(u"");
  if (AAlign == vcl::alLeft || AAlign == vcl::alRight) p->SetWidth(ASize);
  else if (AAlign != vcl::alClient) p->SetHeight(ASize);
  p->SetAlign(AAlign);
  return p;
}

qcl::TQCLLabel* NewLabel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, const vcl::Char* ACaption,
                         vcl::TAlign AAlign, const vcl::Char* AName) {
  auto* l = new qcl::TQCLLabel(AOwner);
  l->SetName(AName);
  l->SetParent(AParent);
  l->SetCaption(ACaption);
  l->SetHeight(18);
  l->SetAlign(AAlign);
  return l;
}

/// The thickness of the view's splitters.
constexpr Integer kSplitterSize = 3;
/// The least height of the methods panel in a low view: the filter bar, the header and a few rows.
constexpr Integer kMinMethodsHeight = 96;
/// The least height the callers' and children's panels give way to: their caption and header.
constexpr Integer kMinCallsPanelHeight = 60;

// Puts ASplitter on the side of AControl that faces the rest of the parent, so that the parent's
// alignment keeps it there and it resizes AControl. Positions count only once the panels have their
// size: the parent orders controls of one alignment by their edges.
void PlaceSplitter(vcl::TSplitter* ASplitter, vcl::TControl* AControl) {
  switch (AControl->Align()) {
    case vcl::alLeft: ASplitter->SetLeft(AControl->Left() + AControl->Width()); break;
    case vcl::alRight: ASplitter->SetLeft(AControl->Left() - kSplitterSize); break;
    case vcl::alTop: ASplitter->SetTop(AControl->Top() + AControl->Height()); break;
    // With a bottom panel at top 447, the splitter goes to 444, just above it; a top panel of
    // height 120 at 0 gets its splitter at 120.
    case vcl::alBottom: ASplitter->SetTop(AControl->Top() - kSplitterSize); break;
    default: break;
  }
}

// A splitter of the view's thickness beside AControl, aligned as it is.
qcl::TQCLSplitter* NewSplitter(vcl::TComponent* AOwner, vcl::TControl* AControl, const vcl::Char* AName) {
  auto* s = new qcl::TQCLSplitter(AOwner);
  s->SetName(AName);
  const bool across = AControl->Align() == vcl::alTop || AControl->Align() == vcl::alBottom;
  // A splitter between stacked panels is as wide as its panel and 3 high; one beside a left or
  // right panel is 3 wide and as high as the panel.
  s->SetBounds(0, 0, across ? AControl->Width() : kSplitterSize, across ? kSplitterSize : AControl->Height());
  s->SetAlign(AControl->Align());
  PlaceSplitter(s, AControl);
  // The parent is set last, so the splitter already has its size, alignment and position when the
  // parent first lays it out.
  s->SetParent(AControl->Parent());
  return s;
}

// Shows or hides APanel with its splitter. A panel shown again goes innermost among the visible
// controls of its alignment (where it stood: the outer ones never move), its splitter inside it.
void ShowWithSplitter(vcl::TControl* APanel, vcl::TSplitter* ASplitter, bool AShow) {
  if (!AShow) {
    ASplitter->SetVisible(false);
    APanel->SetVisible(false);
    return;
  }
  // Both must be visible to skip the work; a panel shown without its splitter still goes through
  // the placing below.
  if (APanel->Visible() && ASplitter->Visible()) return;
  vcl::TWinControl* parent = APanel->Parent();
  const vcl::TAlign align = APanel->Align();
  // The search starts at the parent's own edge and moves inward past each visible control of the
  // same alignment. In a parent 572 high with a detail panel of 125 and its splitter of 3 at the
  // bottom, inner ends at 444, so a panel 120 high goes to top 324 and its splitter to 321.
  Integer inner = align == vcl::alTop ? 0 : parent->ClientHeight();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    vcl::TControl* c = parent->Controls(i);
    if (c == APanel || c == ASplitter || !c->Visible() || c->Align() != align) continue;
    inner = align == vcl::alTop ? std::max(inner, c->Top() + c->Height()) : std::min(inner, c->Top());
  }
  if (align == vcl::alTop) APanel->SetTop(inner);
  else if (align == vcl::alBottom) APanel->SetTop(inner - APanel->Height());
  // The panel has its new position before it becomes visible, and the splitter is placed from the
  // panel's position after that. In another order the alignment could put the splitter on the
  // wrong side of the panel.
  APanel->SetVisible(true);
  PlaceSplitter(ASplitter, APanel);
  ASplitter->SetVisible(true);
}

}  // namespace

// Creates the controls in layout order, then adds the splitters in a second pass once the panels
// have their sizes. The columns are left to Initialize and the data to SetMethodsList. Each
// control is owned by this form, and the visible ones sit below pnFrame, so that SetDockTo can
// move the whole view by moving one panel.
TQvProfilingHandlerFrame::TQvProfilingHandlerFrame(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetBounds(0, 0, 900, 600);
  pnFrame = NewPanel(this, this, vcl::alClient, 0, u"pnFrame");

  tbFuntions = NewPanel(this, pnFrame, vcl::alTop, 28, u"tbFuntions");
  const auto toolButton = [&](const vcl::Char* AName, const vcl::Char* ACaption, Integer ALeft, Integer AGroup,
                              vcl::TNotifyEvent AClick) {
    auto* b = new qvcl::TVCLSpeedButton(this);
    b->SetName(AName);
    b->SetParent(tbFuntions);
    b->SetBounds(ALeft, 2, 130, 24);
    b->SetCaption(ACaption);
    // A nonzero group makes the button stay down when clicked, and AllowAllUp lets the next click
    // release it. The two buttons use different groups, so they toggle independently.
    b->SetGroupIndex(AGroup);
    b->SetAllowAllUp(true);
    b->OnClick = AClick;
    return b;
  };
  tbShowCallers = toolButton(u"tbShowCallers", u"Show callers", 2, 1,
                             vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::actShowCallersExecute));
  tbShowChildrenCalls = toolButton(u"tbShowChildrenCalls", u"Show children calls", 134, 2,
                                   vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::actShowChildrenCallsExecute));

  pnThreads = NewPanel(this, pnFrame, vcl::alLeft, 185, u"pnThreads");
  lblThreads = NewLabel(this, pnThreads, u"Threads:", vcl::alTop, u"lblThreads");
  tvThreads = new qcl::TQALVirtualStringTree(this);
  tvThreads->SetName(u"tvThreads");
  tvThreads->SetParent(pnThreads);
  tvThreads->SetAlign(vcl::alClient);
  tvThreads->SetShowButtons(false);
  tvThreads->SetShowRoot(false);
  // A node carries one Integer, the index of its thread in FThreadKeys, which is also the number
  // passed to SetSelectKeys.
  tvThreads->SetNodeDataSize(sizeof(Integer));
  tvThreads->OnGetText = qvcl::TVSTGetTextEvent(this, &TQvProfilingHandlerFrame::tvThreadsGetText);
  tvThreads->OnFocusChanged = qvcl::TVTFocusChangeEvent(this, &TQvProfilingHandlerFrame::tvThreadsChange);

  const auto newListView = [&](vcl::TWinControl* AParent, const vcl::Char* AName) {
    auto* v = new TListView(this);
    v->SetName(AName);
    v->SetParent(AParent);
    v->SetAlign(vcl::alClient);
    // The three tables share these handlers; each handler tells them apart by its Sender, through
    // RowStatistics and ListOf.
    v->OnData = vcl::TLVOwnerDataEvent(this, &TQvProfilingHandlerFrame::ListViewData);
    v->OnCustomDrawItem = vcl::TLVCustomDrawItemEvent(this, &TQvProfilingHandlerFrame::ListViewCustomDrawItem);
    v->OnCustomDrawSubItem =
        vcl::TLVCustomDrawSubItemEvent(this, &TQvProfilingHandlerFrame::ListViewCustomDrawSubItem);
    v->OnColumnClick = vcl::TLVColumnClickEvent(this, &TQvProfilingHandlerFrame::ListViewColumnClick);
    v->OnKeyUp = vcl::TKeyEvent(this, &TQvProfilingHandlerFrame::ListViewKeyUp);
    v->OnMouseUp = vcl::TMouseEvent(this, &TQvProfilingHandlerFrame::ListViewMouseUp);
    return v;
  };

  // The right side from the bottom up: detail, children, then callers on top and the methods.
  pnRight = NewPanel(this, pnFrame, vcl::alClient, 0, u"pnRight");
  // A change in the height of the right side can squeeze the methods table, so the room is shared
  // out again on each resize.
  pnRight->OnResize = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::KeepRoomForMethods);
  pnMethodDetail = NewPanel(this, pnRight, vcl::alBottom, 125, u"pnMethodDetail");
  pnMethodDetail->Constraints()->SetMinHeight(125);
  pnMethodDetailCaption = NewPanel(this, pnMethodDetail, vcl::alTop, 20, u"pnMethodDetailCaption");
  lblMethodDetail = NewLabel(this, pnMethodDetailCaption, u"Method &detail:", vcl::alLeft, u"lblMethodDetail");

  pnChildrenCalls = NewPanel(this, pnRight, vcl::alBottom, 120, u"pnChildrenCalls");
  // Both panels are aligned to the bottom and are ordered by their edges; the smaller top puts the
  // children's panel above the detail.
  pnChildrenCalls->SetTop(pnMethodDetail->Top() - 120);
  lblChildrenCalls = NewLabel(this, pnChildrenCalls, u"C&hildren calls:", vcl::alTop, u"lblChildrenCalls");
  lvChildrenCalls = newListView(pnChildrenCalls, u"lvChildrenCalls");
  lvChildrenCalls->OnDblClick = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::ListViewDblClick);

  pnCallers = NewPanel(this, pnRight, vcl::alTop, 120, u"pnCallers");
  lblCallers = NewLabel(this, pnCallers, u"Show &callers:", vcl::alTop, u"lblCallers");
  lvCallers = newListView(pnCallers, u"lvCallers");
  lvCallers->OnDblClick = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::ListViewDblClick);

  pnMethods = NewPanel(this, pnRight, vcl::alClient, 0, u"pnMethods");
  pnFilter = NewPanel(this, pnMethods, vcl::alTop, 26, u"pnFilter");
  lblMethods = NewLabel(this, pnFilter, u"&Methods:", vcl::alLeft, u"lblMethods");
  edMethodStatisticsFilter = new qcl::TQvComboBox(this);
  edMethodStatisticsFilter->SetName(u"edMethodStatisticsFilter");
  edMethodStatisticsFilter->SetParent(pnFilter);
  edMethodStatisticsFilter->SetWidth(250);
  edMethodStatisticsFilter->SetAlign(vcl::alRight);
  for (const vcl::Char* f : kFilters) edMethodStatisticsFilter->Items()->Add(f);
  // Naming the box can also set its text, and any text here would act as a filter.
  edMethodStatisticsFilter->SetText(u"");
  edMethodStatisticsFilter->OnChange =
      vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::edMethodStatisticsFilterChange);
  // The normal colour is kept so that ApplyFilter can restore it after a refused pattern.
  FFilterColor = edMethodStatisticsFilter->Color();
  lblFilter = NewLabel(this, pnFilter, u"&Filter:", vcl::alRight, u"lblFilter");
  lblFilter->SetFocusControl(edMethodStatisticsFilter);
  lvMethodStatistics = newListView(pnMethods, u"lvMethodStatistics");
  lvMethodStatistics->OnSelectItem =
      vcl::TLVSelectItemEvent(this, &TQvProfilingHandlerFrame::lvMethodStatisticsSelectItem);
  lblMethods->SetFocusControl(lvMethodStatistics);

  mnuListView = new vcl::TPopupMenu(this);
  miCopyToClipboard = new vcl::TMenuItem(this);
  miCopyToClipboard->SetCaption(u"Copy to clipboard");
  miCopyToClipboard->SetShortCut(vcl::TextToShortCut(u"Ctrl+C"));
  miCopyToClipboard->OnClick = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::miCopyToClipboardClick);
  mnuListView->Items()->Add(miCopyToClipboard);
  miSaveToFile = new vcl::TMenuItem(this);
  miSaveToFile->SetCaption(u"Save to file");
  miSaveToFile->OnClick = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::miSaveToFileClick);
  mnuListView->Items()->Add(miSaveToFile);

  // The export is tab-separated UTF-16 text: the dialog offers it as such.
  // The splitters go beside their panels once every panel has its size, from the outside in: the
  // children's panel moves up to make room for the detail's splitter before anything realigns.
  pnFrame->Realign();
  // Alignment is suspended in both parents while the splitters go in; otherwise each insertion
  // would move panels that the next splitter is measured from.
  pnFrame->DisableAlign();
  pnRight->DisableAlign();
  splThreads = NewSplitter(this, pnThreads, u"splThreads");
  splCallers = NewSplitter(this, pnCallers, u"splCallers");
  splMethodDetail = NewSplitter(this, pnMethodDetail, u"splMethodDetail");
  // Makes room for the detail's splitter: with that splitter at 444 and a height of 120, the panel
  // moves to 324, and its own splitter is then placed at 321.
  pnChildrenCalls->SetTop(splMethodDetail->Top() - pnChildrenCalls->Height());
  splChildrenCalls = NewSplitter(this, pnChildrenCalls, u"splChildrenCalls");
  pnRight->EnableAlign();
  pnFrame->EnableAlign();

  QCLSaveDialog1 = new qcl::TQCLSaveDialog(this);
  QCLSaveDialog1->DefaultExt = u"txt";
  QCLSaveDialog1->Filter = u"Tab-separated text (*.txt)|*.txt|All files (*.*)|*.*";
  QCLSaveDialog1->Options = qcl::ofOverwritePrompt | qcl::ofHideReadOnly | qcl::ofPathMustExist | qcl::ofEnableSizing;
  OnActivate = vcl::TNotifyEvent(this, &TQvProfilingHandlerFrame::FormActivate);
}

// The view's controls and detail forms are its components: they go with it (a docked panel leaves
// the control it is docked into), before this body runs when the view is freed.
TQvProfilingHandlerFrame::~TQvProfilingHandlerFrame() = default;

// Prepares the view before it gets a list. Running the two toolbar actions brings the panels in
// line with their buttons, so a button that is up hides its panel. A second call would append all
// the columns again.
void TQvProfilingHandlerFrame::Initialize() {
  actShowCallersExecute(nullptr);
  actShowChildrenCallsExecute(nullptr);
  for (TListView* view : {lvCallers, lvMethodStatistics, lvChildrenCalls}) {
    for (const TColumnSpec& c : kColumns) view->AddColumn(c.Caption, c.Width, c.Alignment)->SetTag(c.Field);
  }
  FillThreads();
}

vcl::TWinControl* TQvProfilingHandlerFrame::DockTo() const { return pnFrame->Parent(); }

void TQvProfilingHandlerFrame::SetDockTo(vcl::TWinControl* AValue) {
  // Null brings the content back to this form.
  pnFrame->SetParent(AValue ? AValue : this);
  // Once the content lives in another control, this form's own window has nothing to show and is
  // released.
  if (AValue && HandleAllocated()) DestroyHandle();
}

// Replaces the shown list; null empties the view. The thread tree is rebuilt first because the
// selected thread decides which methods the list gives, then the list is sorted by time with
// children and filtered, and finally the first row is selected. The filter text in the box stays
// in force for the new list.
void TQvProfilingHandlerFrame::SetMethodsList(const IPtr<IQvMethodsList>& AList) {
  lvMethodStatistics->BeginUpdate();
  FMethodsList = AList;
  // These indexes point into the previous list and would pick wrong rows in the new one.
  FMethodsListVisibleIndexes.reset();
  lvMethodStatistics->SetItemIndex(-1);
  FillThreads();
  if (tvThreads->RootNodeCount() > 0) {
    tvThreads->SetFocusedNode(tvThreads->GetFirst());
    tvThreads->SetSelected(tvThreads->GetFirst(), true);
    if (FMethodsList) FMethodsList->SortBy(profiler::sfWithChildren);
  }
  lvMethodStatistics->EndUpdate();
  RefreshFilter();
  // RefreshFilter may have kept the row of a method selected before, so the top row is chosen
  // explicitly. An empty or fully filtered list has no row to select.
  if (lvMethodStatistics->ItemCount() > 0) {
    lvMethodStatistics->SetItemIndex(0);
    lvMethodStatistics->MakeVisible(0);
  }
}

// With the panel hidden, UpdateMethodDetail takes its clearing branch, so selecting rows no longer
// creates or updates detail forms.
void TQvProfilingHandlerFrame::HideMethodDetail() {
  ShowWithSplitter(pnMethodDetail, splMethodDetail, false);
  FHiddenMethodDetail = true;
}

// Takes over the thread, the sort order and the column widths of another view, so that changing
// views keeps the user's place. Null changes nothing, and the thread and sort order need a list on
// both sides.
void TQvProfilingHandlerFrame::UpdateSettings(TQvProfilingHandlerFrame* AFrom) {
  if (!AFrom) return;
  if (FMethodsList && AFrom->FMethodsList) {
    const Integer key = AFrom->FMethodsList->GetSelectKeys();
    // The other list may have more threads than this one, so the index is checked against this
    // tree. Nodes are added in key order, which is why the index also finds the node.
    if (key >= 0 && static_cast<vcl::Cardinal>(key) < tvThreads->RootNodeCount()) {
      qvcl::PVirtualNode node = tvThreads->RootNode()->Children[static_cast<size_t>(key)].get();
      tvThreads->SetSelected(node, true);
      tvThreads->SetFocusedNode(node);
    }
    FMethodsList->SetSort(AFrom->FMethodsList->GetSort());
    // The new sort order changes which method each row stands for, so the visible indexes are
    // computed again.
    RefreshFilter();
  }
  const std::pair<TListView*, TListView*> views[] = {{lvCallers, AFrom->lvCallers},
                                                     {lvMethodStatistics, AFrom->lvMethodStatistics},
                                                     {lvChildrenCalls, AFrom->lvChildrenCalls}};
  for (const auto& [to, from] : views)
    for (Integer i = 0; i < std::min(to->ColumnCount(), from->ColumnCount()); ++i)
      to->SetColumnWidth(i, from->Column(i)->Width());
}

// Lets go of the statistics but keeps the detail forms for the next list. Row counts go to zero so
// that the tables ask for no rows of a list that is gone.
void TQvProfilingHandlerFrame::DisposeData() {
  FMethodsList = nullptr;
  FThreadKeys.clear();
  FFailedDetail = nullptr;
  FMethodsListVisibleIndexes.reset();
  FCallers = nullptr;
  FChildrenCalls = nullptr;
  for (TListView* view : {lvCallers, lvMethodStatistics, lvChildrenCalls}) view->SetItemCount(0);
}

// Also frees the detail forms. The active one is deactivated while it still exists, and the cache
// is emptied afterwards because its pointers are then dangling; later selections create the forms
// anew.
void TQvProfilingHandlerFrame::Dispose() {
  DisposeData();
  if (FSelectedFrameForm) FSelectedFrameForm->DeactivateFrameForm();
  FSelectedFrameForm = nullptr;
  for (auto& [code, form] : FAreaFrameCache) form->Free();
  FAreaFrameCache.clear();
}

void TQvProfilingHandlerFrame::FormActivate(vcl::TObject*) {
  // Setting the focus to a control that cannot take it raises an error in the VCL.
  if (lvMethodStatistics->CanFocus()) lvMethodStatistics->SetFocus();
}

// ---- Threads

void TQvProfilingHandlerFrame::FillThreads() {
  // Clearing the tree can move its focus and so call tvThreadsChange; the flag keeps that handler
  // from refreshing against a tree that is half emptied. The scope guard resets it even when Clear
  // raises.
  FStartCleaningThread = true;
  {
    vcl::TScopeExit reset([&] { FStartCleaningThread = false; });
    tvThreads->Clear();
  }
  FThreadKeys.clear();
  if (!FMethodsList) return;
  FThreadKeys = FMethodsList->GetKeys();
  for (size_t i = 0; i < FThreadKeys.size(); ++i) {
    qvcl::PVirtualNode node = tvThreads->AddChild(nullptr);
    *tvThreads->GetNodeData<Integer>(node) = static_cast<Integer>(i);
  }
}

void TQvProfilingHandlerFrame::tvThreadsGetText(qvcl::TBaseVirtualTree*, qvcl::PVirtualNode Node, qvcl::TColumnIndex,
                                                String& CellText) {
  if (!FMethodsList) return;
  const Integer key = *tvThreads->GetNodeData<Integer>(Node);
  if (key >= 0 && static_cast<size_t>(key) < FThreadKeys.size()) CellText = FThreadKeys[static_cast<size_t>(key)];
}

void TQvProfilingHandlerFrame::tvThreadsChange(qvcl::TBaseVirtualTree*, qvcl::PVirtualNode Node, qvcl::TColumnIndex) {
  // Ignores focus changes made by FillThreads or during destruction, and a focus that moves to no
  // node.
  if (FStartCleaningThread || (ComponentState() & vcl::csDestroying) || !Node) return;
  if (FMethodsList) {
    // The list itself switches to the chosen thread, so its count and items change and the filter
    // has to run again.
    FMethodsList->SetSelectKeys(*tvThreads->GetNodeData<Integer>(Node));
    RefreshFilter();
  } else {
    lvMethodStatistics->SetItemCount(0);
  }
}

// ---- Filter

void TQvProfilingHandlerFrame::edMethodStatisticsFilterChange(vcl::TObject*) { RefreshFilter(); }

IPtr<IQvMethodStatistics> TQvProfilingHandlerFrame::SelectedStatistics() {
  return GetVisibleStatistics(lvMethodStatistics->ItemIndex());
}

// The common last step after a change of thread, filter or order. The selected method is
// remembered by hash, because its row number may mean another method once the rows are recomputed.
// SelectStatistics finds it again, or falls back to the first row.
void TQvProfilingHandlerFrame::RefreshFilter() {
  IPtr<IQvMethodStatistics> selected = SelectedStatistics();
  const uint32_t hash = selected ? selected->GetHash() : 0;
  ApplyFilter(edMethodStatisticsFilter->Text());
  lvMethodStatistics->Invalidate();
  UpdateDetails();
  // The focus is left alone, since the user may be typing in the filter box.
  SelectStatistics(FMethodsList.get(), lvMethodStatistics, hash, false);
}

// Sets which rows the methods table shows. A blank text shows the whole list; otherwise the text
// is a regular expression searched for in each display name, ignoring case, and the indexes of the
// matches become the visible rows. With [.]Save$, for instance, TOrder.Save is kept and
// TOrder.SaveAll is not.
void TQvProfilingHandlerFrame::ApplyFilter(const String& AText) {
  String text = AText;
  if (FMethodsList && !vcl::Trim(text).empty()) {
    // The rows whose method matches APattern. Matching can fail as well as compiling: the engine
    // gives up on a pattern that backtracks too much over a long method name.
    const auto matching = [this](const String& APattern) {
      qrl::TQvRegEx regex;
      regex.SetOptions({qrl::TQvRegEx::preCaseLess});
      regex.SetRegEx(APattern);
      regex.Study();
      auto visible = std::make_unique<std::vector<Integer>>();
      const Integer count = FMethodsList->GetCount();
      for (Integer i = 0; i < count; ++i) {
        regex.SetSubject(FMethodsList->GetItem(i)->GetDisplayMethod());
        if (regex.Match()) visible->push_back(i);
      }
      return visible;
    };
    // A pattern that fails keeps the filter applied before it; the box says so.
    std::unique_ptr<std::vector<Integer>> visible;
    try {
      visible = matching(text);
      FFilterRefused = false;
    } catch (const vcl::Exception& E) {
      FFilterRefused = true;
      // The error text becomes the box's hint, which is switched on below together with the
      // refused colour.
      edMethodStatisticsFilter->SetHint(E.Message());
      text = FAppliedFilter;
      // The list may have changed since the earlier filter was applied, so its matches are
      // computed again. If that filter was blank, visible stays null and the code falls through to
      // showing all rows, with the box still marked as refused.
      if (!vcl::Trim(text).empty()) visible = matching(text);
    }
    edMethodStatisticsFilter->SetColor(FFilterRefused ? kRefusedFilterColor : FFilterColor);
    edMethodStatisticsFilter->SetShowHint(FFilterRefused);
    if (visible) {
      FMethodsListVisibleIndexes = std::move(visible);
      FAppliedFilter = text;
      lvMethodStatistics->BeginUpdate();
      lvMethodStatistics->SetItemCount(static_cast<Integer>(FMethodsListVisibleIndexes->size()));
      lvMethodStatistics->EndUpdate();
      return;
    }
  } else {
    FFilterRefused = false;
    edMethodStatisticsFilter->SetColor(FFilterColor);
    edMethodStatisticsFilter->SetShowHint(false);
  }
  FAppliedFilter = text;
  FMethodsListVisibleIndexes.reset();
  lvMethodStatistics->SetItemCount(FMethodsList ? FMethodsList->GetCount() : 0);
}

// Translates a row of the methods table into an item of the list. With visible indexes 2, 5 and 9,
// row 1 gives item 5; without a filter the row is the index. Row -1, meaning no selection, gives
// null.
IPtr<IQvMethodStatistics> TQvProfilingHandlerFrame::GetVisibleStatistics(Integer ARow) {
  if (ARow < 0 || !FMethodsList) return nullptr;
  if (FMethodsListVisibleIndexes && static_cast<size_t>(ARow) < FMethodsListVisibleIndexes->size())
    ARow = (*FMethodsListVisibleIndexes)[static_cast<size_t>(ARow)];
  return ARow < FMethodsList->GetCount() ? FMethodsList->GetItem(ARow) : nullptr;
}

// Gives the whole list behind a table, without regard to the filter; rows of the methods table
// have to go through GetVisibleStatistics.
IQvMethodsList* TQvProfilingHandlerFrame::ListOf(TListView* AView) const {
  if (AView == lvMethodStatistics) return FMethodsList.get();
  if (AView == lvCallers) return FCallers.get();
  if (AView == lvChildrenCalls) return FChildrenCalls.get();
  return nullptr;
}

IPtr<IQvMethodStatistics> TQvProfilingHandlerFrame::RowStatistics(TListView* AView, Integer ARow) {
  if (AView == lvMethodStatistics) return GetVisibleStatistics(ARow);
  IQvMethodsList* list = ListOf(AView);
  if (!list || ARow < 0 || ARow >= list->GetCount()) return nullptr;
  return list->GetItem(ARow);
}

// ---- Rows

void TQvProfilingHandlerFrame::ListViewData(vcl::TObject* Sender, vcl::TListItem* Item) {
  IPtr<IQvMethodStatistics> s = RowStatistics(static_cast<TListView*>(Sender), Item->Index());
  if (!s) return;
  Item->SetCaption(s->GetDisplayMethod());
  vcl::TStrings* sub = Item->SubItems();
  sub->Add(s->GetWithChildrenText());
  sub->Add(s->GetWithoutChildrenText());
  sub->Add(s->GetNumberOfCallsText());
  sub->Add(s->GetMinCallText());
  sub->Add(s->GetMaxCallText());
  sub->Add(s->GetAvgCallText());
  IPtr<profiler::IQvProfilerMathodCallData> call = s->GetHashedData();
  // A row without call data still gets an empty thread cell, so each row has the same number of
  // cells.
  sub->Add(call ? vcl::IntToStr(static_cast<vcl::Int64>(call->GetThreadID())) : String());
}

// Sets the canvas colours that the row is about to be drawn with, taken from the method's area. It
// runs for the item and again for its subitems; a row without an area keeps the default colours.
void TQvProfilingHandlerFrame::ColourRow(TListView* AView, vcl::TListItem* AItem) {
  IPtr<IQvMethodStatistics> s = RowStatistics(AView, AItem->Index());
  if (!s) return;
  if (IPtr<profiler::IQvProfilerArea> area = s->GetArea()) {
    AView->Canvas()->Font()->SetColor(static_cast<vcl::TColor>(area->GetFontColor()));
    AView->Canvas()->Brush()->SetColor(static_cast<vcl::TColor>(area->GetBackgroundColor()));
  }
}

void TQvProfilingHandlerFrame::ListViewCustomDrawItem(vcl::TObject* Sender, vcl::TListItem* Item,
                                                      vcl::TCustomDrawState, bool&) {
  ColourRow(static_cast<TListView*>(Sender), Item);
}

void TQvProfilingHandlerFrame::ListViewCustomDrawSubItem(vcl::TObject* Sender, vcl::TListItem* Item, Integer,
                                                         vcl::TCustomDrawState, bool&) {
  ColourRow(static_cast<TListView*>(Sender), Item);
}

void TQvProfilingHandlerFrame::lvMethodStatisticsSelectItem(vcl::TObject*, vcl::TListItem*, bool Selected) {
  // Moving the selection reports the old row as deselected as well; reacting to that would gather
  // the details twice.
  if (!Selected) return;
  // The callers and children that fail to gather are reported like any handler's error; the
  // selection stands and the view stays usable (a failing detail reports itself).
  try {
    UpdateDetails();
  } catch (const vcl::Exception&) {
    vcl::Application()->HandleException(this);
  }
}

// ---- Details

void TQvProfilingHandlerFrame::UpdateDetails() {
  IPtr<IQvMethodStatistics> s = SelectedStatistics();
  if (pnChildrenCalls->Visible()) {
    FChildrenCalls = s ? s->GetChildrenCalls() : nullptr;
    // The selected row belonged to the previous method's list.
    lvChildrenCalls->SetItemIndex(-1);
    lvChildrenCalls->SetItemCount(FChildrenCalls ? FChildrenCalls->GetCount() : 0);
  }
  if (pnCallers->Visible()) {
    FCallers = s ? s->GetCallers() : nullptr;
    lvCallers->SetItemIndex(-1);
    lvCallers->SetItemCount(FCallers ? FCallers->GetCount() : 0);
  }
  UpdateMethodDetail();
}

void TQvProfilingHandlerFrame::UpdateMethodDetail() {
  IPtr<IQvMethodStatistics> s = SelectedStatistics();
  if (s && pnMethodDetail->Visible()) {
    ShowMethodDetail(s);
    return;
  }
  lblMethodDetail->SetFocusControl(nullptr);
  // With nothing to show, the docked detail forms are hidden and the caption stays. Forgetting the
  // form makes the next ShowMethodDetail activate it again, even if it is the same one.
  for (Integer i = 0; i < pnMethodDetail->ControlCount(); ++i)
    if (pnMethodDetail->Controls(i) != pnMethodDetailCaption) pnMethodDetail->Controls(i)->SetVisible(false);
  FSelectedFrameForm = nullptr;
}

void TQvProfilingHandlerFrame::ShowMethodDetail(const IPtr<IQvMethodStatistics>& AStatistics) {
  // A detail that fails (a form that cannot decode the call, an action the class no longer has)
  // is reported like any handler's error, once for the statistics it failed on, whichever step
  // asked for it (selecting the row, filtering, sorting, a new list): the step itself goes on, and
  // the view stays usable.
  try {
    TQvProfilerAreaForm* form = GetAreaForm(AStatistics->GetArea());
    // Rows of the same area share a form, so moving between them just updates its data; a change
    // of area deactivates the old form before the new one is activated.
    if (!FSelectedFrameForm || form != FSelectedFrameForm) {
      if (FSelectedFrameForm) FSelectedFrameForm->DeactivateFrameForm();
      FSelectedFrameForm = form;
      form->ActivateFrameForm();
    }
    FSelectedFrameForm->UpdateData(AStatistics);
    lblMethodDetail->SetFocusControl(FSelectedFrameForm->GetFocusControl());
    // After a success, a later failure on the same statistics is reported again.
    FFailedDetail = nullptr;
  } catch (const vcl::Exception&) {
    if (FFailedDetail == AStatistics) return;
    FFailedDetail = AStatistics;
    vcl::Application()->HandleException(this);
  }
}

// Detail forms are made on first use and cached by area code, so each area has at most one form
// per view. They are owned by this view, and Dispose frees them earlier.
TQvProfilerAreaForm* TQvProfilingHandlerFrame::GetAreaForm(const IPtr<profiler::IQvProfilerArea>& AArea) {
  VCL_ASSERT(AArea);
  const String code = AArea->GetArea();
  if (auto it = FAreaFrameCache.find(code); it != FAreaFrameCache.end()) return it->second;
  // An area without a detail form of its own (one that nobody registered: "STCL", or an area of a
  // profile file made elsewhere) shows the base form's "no detail" instead of failing on each of
  // its rows.
  IPtr<profiler::IQvProfilerAreaFrame> frame;
  vcl::TComponent* made = vcl::Supports(AArea, frame) ? frame->CreateForm(this) : new TQvProfilerAreaForm(this);
  auto* form = dynamic_cast<TQvProfilerAreaForm*>(made);
  if (!form) {
    // An area may hand over a component of another type; it is freed before the assertion raises,
    // as nothing else would use it.
    if (made) made->Free();
    VCL_ASSERT_MSG(false, code);
  }
  form->SetDockTo(pnMethodDetail);
  FAreaFrameCache.emplace(code, form);
  return form;
}

// ---- Sorting and selecting

void TQvProfilingHandlerFrame::ListViewColumnClick(vcl::TObject* Sender, vcl::TListColumn* Column) {
  auto* view = static_cast<TListView*>(Sender);
  SortByColumn(ListOf(view), view, Column);
}

// Sorts one table by the clicked column and keeps its selected method selected. Nothing happens
// for a table without rows.
void TQvProfilingHandlerFrame::SortByColumn(IQvMethodsList* AList, TListView* AView, vcl::TListColumn* AColumn) {
  if (!AList || !AView || !AColumn || AView->ItemCount() == 0) return;
  IPtr<IQvMethodStatistics> current = RowStatistics(AView, AView->ItemIndex());
  // Read before sorting, because afterwards the same row number stands for another method.
  uint32_t hash = current ? current->GetHash() : 0;
  AList->SortBy(static_cast<profiler::TQvSortField>(AColumn->Tag()));
  // The methods table shows its rows through the filter's indexes, which the new order makes
  // stale; the other tables just need repainting.
  if (AView == lvMethodStatistics) RefreshFilter();
  else AView->Invalidate();
  if (hash == 0 && AList->GetCount() > 0) hash = AList->GetItem(0)->GetHash();
  // RefreshFilter reselects by row number after the order has changed, so the method remembered
  // above is selected here once more.
  SelectStatistics(AList, AView, hash, true);
}

// Selects the row with the given hash, scrolls to it and focuses the table if asked. A hash of 0
// means no particular method; that and a hash not found both lead to the first row, and an empty
// table is left alone.
void TQvProfilingHandlerFrame::SelectStatistics(IQvMethodsList* AList, TListView* AView, uint32_t AHash, bool AFocus) {
  if (!AView) return;
  Integer row = 0;
  if (AHash != 0 && AList) {
    row = -1;
    if (AView == lvMethodStatistics && FMethodsListVisibleIndexes) {
      // Under a filter, the row is the position among the visible indexes: if the method is item 5
      // and the visible indexes are 2, 5 and 9, row 1 is selected.
      const auto& visible = *FMethodsListVisibleIndexes;
      for (size_t i = 0; i < visible.size() && row < 0; ++i)
        if (visible[i] < AList->GetCount() && AList->GetItem(visible[i])->GetHash() == AHash)
          row = static_cast<Integer>(i);
    } else {
      for (Integer i = 0; i < AList->GetCount() && row < 0; ++i)
        if (AList->GetItem(i)->GetHash() == AHash) row = i;
    }
    if (row < 0) row = 0;
  }
  if (row < AView->ItemCount()) {
    AView->SetItemIndex(row);
    AView->MakeVisible(row);
    if (AFocus && AView->CanFocus()) AView->SetFocus();
  }
}

// Jumps from a caller or child to the same method in the methods table. If the filter or the
// chosen thread leaves that method out, the first row is selected instead.
void TQvProfilingHandlerFrame::ListViewDblClick(vcl::TObject* Sender) {
  auto* view = static_cast<TListView*>(Sender);
  if (IPtr<IQvMethodStatistics> s = RowStatistics(view, view->ItemIndex()))
    SelectStatistics(FMethodsList.get(), lvMethodStatistics, s->GetHash(), true);
}

// ---- Export

String TQvProfilingHandlerFrame::ExportListView(TListView* AView) {
  // Writes what the table shows, so filtered rows are left out. Headings and method names are
  // quoted, the other cells are written as they are, and each cell, the last included, is followed
  // by a tab.
  String out;
  for (Integer c = 0; c < AView->ColumnCount(); ++c) out += QuoteField(AView->Column(c)->Caption());
  out += u"\r\n";
  for (Integer r = 0; r < AView->ItemCount(); ++r) {
    vcl::TListItem* item = AView->Item(r);
    out += QuoteField(item->Caption());
    for (Integer s = 0; s < item->SubItems()->Count(); ++s) {
      out += item->SubItems()->Strings(s);
      out += u'\t';
    }
    out += u"\r\n";
  }
  return out;
}

void TQvProfilingHandlerFrame::CopyToClipboard(TListView* AView) {
  if (!AView) return;
  vcl::Clipboard()->SetAsText(ExportListView(AView));
}

void TQvProfilingHandlerFrame::SaveToFile(TListView* AView, const String& AFileName) {
  const String text = ExportListView(AView);
  std::string bytes;
  bytes.reserve(2 + text.size() * 2);
  // The byte order mark of little-endian UTF-16, followed by each character with its low byte
  // first: U+010C is written as 0C 01.
  bytes += "\xFF\xFE";
  for (vcl::Char ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  os::FileSys::WriteFileAtomic(AFileName, bytes);
}

void TQvProfilingHandlerFrame::ListViewKeyUp(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) {
  // Exactly Ctrl with C: Ctrl+Shift+C does not copy.
  if (Key == u'C' && (Shift & (vcl::ssCtrl | vcl::ssShift | vcl::ssAlt)) == vcl::ssCtrl)
    CopyToClipboard(static_cast<TListView*>(Sender));
}

void TQvProfilingHandlerFrame::ListViewMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState,
                                               Integer X, Integer Y) {
  if (Button != vcl::mbRight) return;
  // One menu serves the three tables, so the table that was clicked is remembered for the menu's
  // handlers.
  FPopupListView = static_cast<TListView*>(Sender);
  const vcl::TPoint at = FPopupListView->ClientToScreen({X, Y});
  mnuListView->SetPopupComponent(FPopupListView);
  mnuListView->Popup(at.X, at.Y);
}

void TQvProfilingHandlerFrame::miCopyToClipboardClick(vcl::TObject*) { CopyToClipboard(FPopupListView); }

void TQvProfilingHandlerFrame::miSaveToFileClick(vcl::TObject*) {
  if (!FPopupListView) return;
  // Starts with an empty name instead of offering the file chosen last time.
  QCLSaveDialog1->FileName.clear();
  if (!QCLSaveDialog1->Execute(vcl::GetParentForm(FPopupListView))) return;
  SaveToFile(FPopupListView, QCLSaveDialog1->FileName);
}

// ---- Toolbar

void TQvProfilingHandlerFrame::actShowCallersExecute(vcl::TObject*) {
  // The panel is shown before UpdateDetails runs, because that method skips hidden panels.
  ShowWithSplitter(pnCallers, splCallers, tbShowCallers->Down());
  KeepRoomForMethods();
  UpdateDetails();
}

void TQvProfilingHandlerFrame::actShowChildrenCallsExecute(vcl::TObject*) {
  ShowWithSplitter(pnChildrenCalls, splChildrenCalls, tbShowChildrenCalls->Down());
  KeepRoomForMethods();
  UpdateDetails();
}

// Keeps the methods table at least 96 high by shrinking the callers' and children's panels,
// neither below 60. The detail panel is not touched, so in a very low view the table can still end
// up lower. The panels do not grow back here when the view gets higher.
void TQvProfilingHandlerFrame::KeepRoomForMethods(vcl::TObject*) {
  // Changing the panels' heights can lead to another resize event; the flag stops that nested call
  // from sharing out the room a second time.
  if (FKeepingRoomForMethods) return;
  FKeepingRoomForMethods = true;
  vcl::TScopeExit done([&] { FKeepingRoomForMethods = false; });
  // What the panels above and below the methods leave them, counted from the heights (an
  // overfull parent lays the methods panel out with no height at all).
  Integer left = pnRight->ClientHeight();
  for (Integer i = 0; i < pnRight->ControlCount(); ++i) {
    vcl::TControl* c = pnRight->Controls(i);
    if (c != pnMethods && c->Visible()) left -= c->Height();
  }
  // For example, with a height of 400, a detail of 125, two panels of 120 and three splitters of
  // 3, 26 are left and 70 are missing, so each panel gives 35 and ends at 85.
  Integer missing = kMinMethodsHeight - left;
  if (missing <= 0) return;
  // The two panels give way alike, each as far as it can: what one cannot give the other gives.
  std::vector<std::pair<vcl::TControl*, Integer>> panels;  // a panel and how much it gives
  for (vcl::TControl* panel : {static_cast<vcl::TControl*>(pnCallers), static_cast<vcl::TControl*>(pnChildrenCalls)})
    if (panel->Visible() && panel->Height() > kMinCallsPanelHeight) panels.emplace_back(panel, 0);
  // Takes one pixel from each panel in turn until enough is found or a full round gives nothing.
  // With panels of 70 and 120 and 70 missing, the first stops after 10 and the second gives the
  // other 60.
  for (bool gave = true; missing > 0 && gave;) {
    gave = false;
    for (auto& [panel, give] : panels) {
      if (missing <= 0) break;
      if (panel->Height() - give <= kMinCallsPanelHeight) continue;
      ++give;
      --missing;
      gave = true;
    }
  }
  for (const auto& [panel, give] : panels) {
    if (give == 0) continue;
    // The edge away from the methods stays, so the panel keeps its place among its neighbours.
    if (panel->Align() == vcl::alBottom)
      panel->SetBounds(panel->Left(), panel->Top() + give, panel->Width(), panel->Height() - give);
    else
      panel->SetHeight(panel->Height() - give);
  }
}

}  // namespace profilerforms
