// The profiling results view: one methods list (the statistics of every profiled method, one row
// each) with a tree of threads to choose from, a filter by regular expression, sortable columns,
// the callers and the children of the selected method, and a detail panel that hosts the selected
// method's area detail form (ProfilerAreaForm.h); splitters share the room between the panels. Rows can be copied to the clipboard or saved to
// a file as tab-separated UTF-16LE text. The profiler window (ProfilingForm.h) holds three views,
// one per grouping. The view is a form that is never shown as a window: its panel pnFrame is
// docked into a host control (SetDockTo).
//
//   auto* view = new TQvProfilingHandlerFrame(window);
//   view->SetDockTo(page);
//   view->Initialize();
//   view->SetMethodsList(output.As<profiler::IQvMethodsList>());
//
// User-interface thread only.
#pragma once

#include <map>
#include <memory>

#include "components/QALVirtualStringTree.h"
#include "components/QCLControls.h"
#include "components/QCLFileDialogs.h"
#include "components/QCLSplitter.h"
#include "components/QvComboBox.h"
#include "controls/VCLSpeedButton.h"
#include "profiler/Profiler.h"
#include "ui/Forms.h"
#include "ui/ListView.h"
#include "ui/Menus.h"

namespace profilerforms {

class TQvProfilerAreaForm;

class TQvProfilingHandlerFrame : public vcl::TForm {
  VCL_CLASS(TQvProfilingHandlerFrame, vcl::TForm)
 public:
  /// The view with its controls laid out (both side panels hidden, no list, no detail form).
  explicit TQvProfilingHandlerFrame(vcl::TComponent* AOwner = nullptr);
  /// The controls, the docked panel (which leaves its host) and the detail forms go with the view.
  ~TQvProfilingHandlerFrame() override;

  /// Applies the two toolbar buttons (both panels hidden), the columns of the three list views and
  /// the thread tree.
  void Initialize();
  /// The control pnFrame is docked into; the view itself before any docking.
  vcl::TWinControl* DockTo() const;
  /// Makes AValue the parent of pnFrame (the view for null) and destroys the view's own window.
  void SetDockTo(vcl::TWinControl* AValue);

  const vcl::IPtr<profiler::IQvMethodsList>& MethodsList() const noexcept { return FMethodsList; }
  /// Shows AList (null: nothing): the thread tree is filled anew, its first node selected, the
  /// list sorted by "w/children", the filter applied again and the first row selected.
  void SetMethodsList(const vcl::IPtr<profiler::IQvMethodsList>& AList);
  /// Hides the detail panel (the groupings without a class).
  void HideMethodDetail();
  /// Takes over AFrom's thread, sort and column widths (the user switched pages).
  void UpdateSettings(TQvProfilingHandlerFrame* AFrom);
  /// Releases the three lists.
  void DisposeData();
  /// DisposeData, hides the shown detail form and empties the cache of detail forms.
  void Dispose();
  /// Focuses the method list view.
  void FormActivate(vcl::TObject* Sender);

  /// The statistics of row ARow of the method list view (the filter applied); null outside.
  vcl::IPtr<profiler::IQvMethodStatistics> GetVisibleStatistics(vcl::Integer ARow);
  /// Applies the filter text of the combo box again, keeping the selected method selected.
  void RefreshFilter();
  /// Sorts AList by AColumn's field (again: the other way round) and keeps the selected method.
  void SortByColumn(profiler::IQvMethodsList* AList, vcl::TListView* AView, vcl::TListColumn* AColumn);
  /// Selects (and scrolls to) the row of AList in AView whose statistics have AHash; the first row
  /// for hash 0 or none found. With AFocus AView takes the focus.
  void SelectStatistics(profiler::IQvMethodsList* AList, vcl::TListView* AView, uint32_t AHash, bool AFocus);
  /// The rows of AView as tab-separated text: a header line of the quoted column captions, then one
  /// line per row (the quoted caption and the cell texts), each field followed by a tab and each
  /// line ended by CR LF.
  vcl::String ExportListView(vcl::TListView* AView);
  /// The export of AView on the clipboard.
  void CopyToClipboard(vcl::TListView* AView);
  /// Writes the export of AView into AFileName, after the byte-order mark FF FE, as UTF-16LE; the
  /// file appears whole or not at all.
  void SaveToFile(vcl::TListView* AView, const vcl::String& AFileName);
  /// Whether the filter text was refused (the box is marked and the previous filter applies).
  bool FilterRefused() const noexcept { return FFilterRefused; }
  /// The detail form shown now; null for none.
  TQvProfilerAreaForm* SelectedFrameForm() const noexcept { return FSelectedFrameForm; }

  qcl::TQCLPanel* pnFrame;
  qcl::TQCLPanel* tbFuntions;
  qvcl::TVCLSpeedButton* tbShowCallers;
  qvcl::TVCLSpeedButton* tbShowChildrenCalls;
  qcl::TQCLPanel* pnThreads;
  qcl::TQCLLabel* lblThreads;
  qcl::TQALVirtualStringTree* tvThreads;
  qcl::TQCLSplitter* splThreads;
  qcl::TQCLPanel* pnRight;
  qcl::TQCLPanel* pnCallers;
  qcl::TQCLLabel* lblCallers;
  vcl::TListView* lvCallers;
  qcl::TQCLSplitter* splCallers;
  qcl::TQCLPanel* pnMethods;
  qcl::TQCLPanel* pnFilter;
  qcl::TQCLLabel* lblMethods;
  qcl::TQCLLabel* lblFilter;
  qcl::TQvComboBox* edMethodStatisticsFilter;
  vcl::TListView* lvMethodStatistics;
  qcl::TQCLPanel* pnChildrenCalls;
  qcl::TQCLLabel* lblChildrenCalls;
  vcl::TListView* lvChildrenCalls;
  qcl::TQCLSplitter* splChildrenCalls;
  qcl::TQCLPanel* pnMethodDetail;
  qcl::TQCLPanel* pnMethodDetailCaption;
  qcl::TQCLLabel* lblMethodDetail;
  qcl::TQCLSplitter* splMethodDetail;
  vcl::TPopupMenu* mnuListView;
  vcl::TMenuItem* miCopyToClipboard;
  vcl::TMenuItem* miSaveToFile;
  qcl::TQCLSaveDialog* QCLSaveDialog1;

  /// The list view the popup menu was opened on; null when none.
  vcl::TListView* PopupListView() const noexcept { return FPopupListView; }
  /// The toolbar buttons' actions: show or hide the callers and the children panels.
  void actShowCallersExecute(vcl::TObject* Sender);
  void actShowChildrenCallsExecute(vcl::TObject* Sender);
  /// The popup menu's items, on the list view it was opened on.
  void miCopyToClipboardClick(vcl::TObject* Sender);
  void miSaveToFileClick(vcl::TObject* Sender);

 private:
  void FillThreads();
  void ApplyFilter(const vcl::String& AText);
  void UpdateDetails();
  void UpdateMethodDetail();
  void ShowMethodDetail(const vcl::IPtr<profiler::IQvMethodStatistics>& AStatistics);
  TQvProfilerAreaForm* GetAreaForm(const vcl::IPtr<profiler::IQvProfilerArea>& AArea);
  vcl::IPtr<profiler::IQvMethodStatistics> SelectedStatistics();
  /// The list a view shows and the statistics of its row.
  profiler::IQvMethodsList* ListOf(vcl::TListView* AView) const;
  vcl::IPtr<profiler::IQvMethodStatistics> RowStatistics(vcl::TListView* AView, vcl::Integer ARow);

  // Events of the controls.
  void tvThreadsGetText(qvcl::TBaseVirtualTree* Sender, qvcl::PVirtualNode Node, qvcl::TColumnIndex Column,
                        vcl::String& CellText);
  void tvThreadsChange(qvcl::TBaseVirtualTree* Sender, qvcl::PVirtualNode Node, qvcl::TColumnIndex Column);
  void edMethodStatisticsFilterChange(vcl::TObject* Sender);
  void ListViewData(vcl::TObject* Sender, vcl::TListItem* Item);
  void ListViewCustomDrawItem(vcl::TObject* Sender, vcl::TListItem* Item, vcl::TCustomDrawState State,
                              bool& DefaultDraw);
  void ListViewCustomDrawSubItem(vcl::TObject* Sender, vcl::TListItem* Item, vcl::Integer SubItem,
                                 vcl::TCustomDrawState State, bool& DefaultDraw);
  void ListViewColumnClick(vcl::TObject* Sender, vcl::TListColumn* Column);
  void lvMethodStatisticsSelectItem(vcl::TObject* Sender, vcl::TListItem* Item, bool Selected);
  void ListViewDblClick(vcl::TObject* Sender);
  void ListViewKeyUp(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void ListViewMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X,
                       vcl::Integer Y);
  void ColourRow(vcl::TListView* AView, vcl::TListItem* AItem);
  /// In a view too low for every panel at its height, the children's and then the callers' panel
  /// give way (never below their caption and header), so that the methods list keeps a few rows.
  void KeepRoomForMethods(vcl::TObject* Sender = nullptr);

  vcl::IPtr<profiler::IQvMethodsList> FMethodsList;
  /// The keys of FMethodsList the threads tree was filled from, one per root node: a node's text is
  /// read here, not by asking the list for all its keys again for every node painted.
  std::vector<vcl::String> FThreadKeys;
  /// Positions in fMethodsList of the rows that pass the filter; absent while no filter applies.
  std::unique_ptr<std::vector<vcl::Integer>> FMethodsListVisibleIndexes;
  vcl::IPtr<profiler::IQvMethodsList> FCallers;
  vcl::IPtr<profiler::IQvMethodsList> FChildrenCalls;
  /// Area code to its detail form (owned by the view).
  std::map<vcl::String, TQvProfilerAreaForm*> FAreaFrameCache;
  TQvProfilerAreaForm* FSelectedFrameForm = nullptr;
  /// The statistics whose detail failed last; its failure is reported once.
  vcl::IPtr<profiler::IQvMethodStatistics> FFailedDetail;
  bool FStartCleaningThread = false;
  bool FHiddenMethodDetail = false;
  bool FKeepingRoomForMethods = false;
  bool FFilterRefused = false;
  vcl::String FAppliedFilter;
  vcl::TColor FFilterColor;
  vcl::TListView* FPopupListView = nullptr;
};

}  // namespace profilerforms
