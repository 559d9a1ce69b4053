// The title menu of the platform data grid: a right click on a column title offers to hide the
// column, to choose one of the column layouts of the grid's layout manager or open its column
// editor, to sort by the column ascending or descending, and to open the sort dialog of an
// in-memory dataset. The menu is rebuilt at every showing from the grid's state; a layout manager
// that cannot edit (the dummy) leaves only the sort items.
//
//   grid->TitleMenu()->Show(screenX, screenY, false);   // what a right click on a title does
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/ComponentWatch.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvDBGrid.h"

namespace cmpl {
struct IQRLDataSetSort;
}

namespace businessui {

class TQvDBGrid::TQvTitleMenu : public TQvPopupMenu {
  VCL_CLASS(TQvTitleMenu, TQvPopupMenu)
 public:
  /// AOwner is the grid the menu serves (and is owned by).
  explicit TQvTitleMenu(TQvDBGrid* AOwner);
  ~TQvTitleMenu() override;
  /// The context the memory sort dialog gets.
  void InitContext(const vcl::IPtr<core::IQvContext>& AContext) { FContext = AContext; }
  const vcl::IPtr<core::IQvContext>& Context() const noexcept { return FContext; }
  /// Finds the column under the screen point (AX, AY), rebuilds the items and pops up there.
  void Show(Integer AX, Integer AY, bool AColIsFixed);
  /// AfterRebuildTitleMenu, then pops up only when the menu has an item.
  void Popup(Integer X, Integer Y) override;
  /// Builds the items for the current column (see the unit's note); AColIsFixed: the click was in
  /// the indicator column, so no column items and no sorting.
  void RebuildMenus(bool AColIsFixed);
  /// The column under the last Show (null: none, or that column is gone from the grid).
  TQvColumn* CurrentCol();
  void SetCurrentCol(TQvColumn* AValue) noexcept { FCurrentCol = AValue; }
  /// The grid dataset's sorter; null when it cannot sort.
  virtual cmpl::IQRLDataSetSort* GetSorter();
  /// AItem, a copy of one of this menu's items in another menu, calls this menu when clicked: it
  /// does nothing once this menu is gone.
  void KeepCopy(vcl::TMenuItem* AItem);

 private:
  vcl::TMenuItem* AddItem(vcl::TMenuItem* AParent, const String& ACaption, void (TQvTitleMenu::*AClick)(vcl::TObject*));
  void AddSeparator(vcl::TMenuItem* AParent);
  /// A radio item for one of the manager's own layouts (factory, unsaved, close, volatile).
  vcl::TMenuItem* AddLayoutItem(vcl::TMenuItem* AParent, const vcl::IPtr<IQvGridLayout>& ALayout,
                                void (TQvTitleMenu::*AClick)(vcl::TObject*), bool AMatchGlobal);
  bool IsActive(const vcl::IPtr<IQvGridLayout>& ALayout, bool AMatchGlobal);
  void AddCloseLayoutItem(vcl::TMenuItem* AParent);
  void AddFactoryLayoutItem(vcl::TMenuItem* AParent);
  void HideColumnClick(vcl::TObject* Sender);
  void LayoutClick(vcl::TObject* Sender);
  void VolatileLayoutClick(vcl::TObject* Sender);
  void FactoryLayoutClick(vcl::TObject* Sender);
  void UnsavedLayoutClick(vcl::TObject* Sender);
  void CloseLayoutClick(vcl::TObject* Sender);
  void EditorClick(vcl::TObject* Sender);
  void SortAscendingClick(vcl::TObject* Sender);
  void SortDescendingClick(vcl::TObject* Sender);
  void MemorySortClick(vcl::TObject* Sender);
  /// The order-by dialog over the dynamic SQL of a dynamic-SQL dataset; a confirmed order is applied
  /// through the dataset's sorter (the statement's ORDER BY, then the dataset's after-sort handler).
  void OrderBySortClick(vcl::TObject* Sender);
  void SortByCurrent(bool ADescending);
  /// Runs the sort dialog AAsk, which runs a loop of its own: the form may be closed meanwhile, with
  /// the grid, this menu and the data, or the grid given other data. True when the dialog was
  /// confirmed and the grid still shows the data it was opened over.
  bool ConfirmedOverTheSameData(const std::function<bool()>& AAsk);
  /// Forgets the current column when it is no longer one of the grid's: the columns may have been
  /// laid out anew since the menu was opened over it.
  void ForgetGoneColumn();

  TQvDBGrid* FGrid;
  TQvColumn* FCurrentCol = nullptr;
  vcl::IPtr<core::IQvContext> FContext;
  std::vector<std::unique_ptr<vcl::TComponentWatch<vcl::TMenuItem>>> FCopies;
};

}  // namespace businessui
