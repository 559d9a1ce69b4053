// The platform data grid's title menu and its column-layout manager.
#include "businessui/QvDBGridTitleMenu.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "businessui/DummyGridColumnsManager.h"
#include "businessui/GridDialogs.h"
#include "components/FrameIntf.h"
#include "core/Qorva.h"
#include "dynsql/DynSQLCompactDataSet.h"
#include "memdata/DataSetSorter.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"

namespace businessui {

namespace {

/// The application's column-layout manager service.
constexpr vcl::TGUID CLSID_GridManager = vcl::GuidOf("{22D38CFF-0433-4335-A5AD-BCD850E5A762}");
/// Tag and group of the manager's own layout items.
constexpr Integer kOwnLayoutTag = 255;
constexpr const char16_t* kLayoutSuffix = u" ..";

/// The grid as the layout manager sees it. The manager may keep the view after the grid is gone:
/// it then shows no columns, the null GUID and no site independence.
class TQvGridView : public vcl::TInterfacedObject, public IQvGrid {
  VCL_CLASS(TQvGridView, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvGrid)
 public:
  explicit TQvGridView(TQvDBGrid* AGrid) : FGrid(AGrid) {}
  qvcl::TDBGridColumns* GetGridColumns() override { return FGrid ? FGrid->Columns() : nullptr; }
  vcl::TGUID GetGridGuid() override { return FGrid ? FGrid->GridIdentification().GridID : vcl::TGUID{}; }
  bool GetColDefsAreSiteIndependent() override { return FGrid && FGrid->ColDefsAreSiteIndependent(); }

 private:
  // The view does not own the grid. Each getter tests this watch on its own call, so a manager may
  // hold the view for as long as it likes.
  const vcl::TComponentWatch<TQvDBGrid> FGrid;
};

/// The layout name an item caption stands for: without "(výchozí)" and what follows, without
/// "(globální)" and what follows (AGlobal tells whether it was there), without the trailing " ..".
String LayoutNameOf(const String& ACaption, bool& AGlobal) {
  // Undoes the doubling of "&" done when the caption was built. This must come before the cuts so
  // that the result can be compared with the stored name.
  String name = vcl::StripAccelChars(ACaption);
  // Pos counts from 1, so p - 1 is the number of characters before the marker. In "Sales (výchozí)
  // .." p is 7, the first 6 characters are "Sales " and trimming leaves "Sales".
  if (const Integer p = vcl::Pos(STitleMenuDefault, name); p > 0) name = vcl::TrimRight(name.substr(0, size_t(p - 1)));
  AGlobal = false;
  if (const Integer p = vcl::Pos(STitleMenuGlobal, name); p > 0) {
    name = vcl::TrimRight(name.substr(0, size_t(p - 1)));
    AGlobal = true;
  }
  const String suffix = kLayoutSuffix;
  // The suffix is still there when neither marker was found, since a cut at a marker takes it
  // along: "Sales .." has 8 characters and keeps the first 5.
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// Looks the layout up at the moment of the click, because a menu item carries a caption and no
// reference to its layout. Name and global flag together form the key, so a global and a
// non-global layout may share a name.
void UseFrom(const vcl::IPtr<IQvGridLayouts>& ALayouts, const String& AName, bool AGlobal) {
  if (!ALayouts) return;
  const Integer i = ALayouts->IndexOf(AName, AGlobal);
  if (i < 0) return;  // gone meanwhile: nothing
  if (vcl::IPtr<IQvGridLayout> layout = ALayouts->GetItem(i)) layout->Use();
}

// Takes null, since a layout offered when the menu was built may no longer be there when its item
// is chosen.
void UseLayout(const vcl::IPtr<IQvGridLayout>& ALayout) {
  if (ALayout) ALayout->Use();
}

}  // namespace

// ---- the grid's side

vcl::IPtr<IQvGridManager> TQvDBGrid::ColumnsMgr() {
  // A real manager is kept for good. A dummy is kept while the grid has no object space; once
  // there is one, each call tries again to get the real manager, so asking too early does no
  // lasting harm.
  if (FColumnsMgr && (!FColumnsMgr->IsDummy() || !GetObjectSpace())) return FColumnsMgr;
  vcl::IPtr<IQvGridManager> manager;
  if (GetObjectSpace()) {
    try {
      if (auto factory = GetAppContext().As<qcl::IQvClassIdFactory>())
        manager = factory->CreateInstance(CLSID_GridManager).As<IQvGridManager>();
    } catch (const vcl::Exception&) {
      manager = nullptr;  // the application has no layout manager: the grid keeps no layouts
    }
  }
  if (!manager) {
    // The retry brought nothing, so the dummy from an earlier call stays and is not initialised a
    // second time.
    if (FColumnsMgr) return FColumnsMgr;
    manager = vcl::New<TQvDummyGridColumnsManager>().As<IQvGridManager>();
  }
  // The field is set before Init, so a call of ColumnsMgr from inside a real manager's Init
  // returns that manager instead of creating another.
  FColumnsMgr = manager;
  FColumnsMgr->Init(vcl::New<TQvGridView>(this).As<IQvGrid>());
  return FColumnsMgr;
}

TQvDBGrid::TQvTitleMenu* TQvDBGrid::TitleMenu() {
  // Created at first use with the grid as its owner; later calls return the same menu.
  if (!FTitleMenu) FTitleMenu = new TQvTitleMenu(this);
  // The sort dialogs work in the business context of the grid's data, once it has an object space.
  if (!FTitleMenu->Context()) {
    vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
    if (space) FTitleMenu->InitContext(core::CreateContextFromCache(space));
  }
  return FTitleMenu;
}

void TQvDBGrid::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  // Reset before the inherited call, because after it the grid may no longer exist.
  if (Button == vcl::mbLeft) FTitlePressed = false;
  const vcl::TComponentWatch<TQvDBGrid> self(this);  // a click's handler may close the form
  qcl::TQCLDBGrid::MouseUp(Button, Shift, X, Y);
  if (!self) return;
  // Taken after the inherited call, so that the cell reflects any change the click's handler made
  // to the columns.
  const qvcl::TGridCoord cell = MouseCoord(X, Y);
  const bool shifts = Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt);
  // The menu needs a right click without Shift, Ctrl or Alt inside the title rows, with both
  // titles and title buttons switched on. With a TitleOffset of 1, row 0 passes and row 1, the
  // first data row, does not.
  if (Button != vcl::mbRight || shifts || cell.Y < 0 || cell.Y >= TitleOffset() || !(Options() & qvcl::dgTitles) ||
      !TitleButtons())
    return;
  const vcl::TPoint at = ClientToScreen({X, Y});
  // A click left of the first data column counts as fixed, which leaves out the hide and sort
  // items.
  TitleMenu()->Show(at.X, at.Y, cell.X < IndicatorOffset());
}

// Fills another menu with copies of the layouts submenu. The title menu is rebuilt first so that
// names and check marks are current; AfterRebuildTitleMenu is not called on this path.
void TQvDBGrid::AddTitleMenuColumnItems(vcl::TMenuItem* AParentMenu) {
  if (!AParentMenu) return;
  TQvTitleMenu* menu = TitleMenu();
  // The title menu's own items are freed as it is built anew: they take no copies.
  if (AParentMenu->GetParentMenu() == menu) return;
  AParentMenu->Clear();
  menu->RebuildMenus(false);
  vcl::TMenuItem* layouts = menu->Items()->Find(STitleMenuLayouts);
  // The submenu exists only when the manager supports editing and the grid allows column editing.
  // Otherwise AParentMenu, cleared above, stays empty.
  if (!layouts) return;
  for (Integer i = 0; i < layouts->Count(); ++i) {
    vcl::TMenuItem* source = layouts->Items(i);
    // The copy belongs to the other menu's owner and not to the grid, so it can outlive both the
    // grid and the title menu.
    auto* copy = new vcl::TMenuItem(AParentMenu->Owner());
    copy->SetCaption(source->Caption());
    copy->SetHint(source->Hint());
    copy->SetTag(source->Tag());
    // The handler stays bound to the title menu. It works for a copy too, because the layout
    // handlers that need a name read it from the sender's caption, which was copied unchanged.
    copy->OnClick = source->OnClick;
    copy->SetChecked(source->Checked());
    AParentMenu->Add(copy);
    menu->KeepCopy(copy);
  }
}

// ---- the menu

TQvDBGrid::TQvTitleMenu::TQvTitleMenu(TQvDBGrid* AOwner) : TQvPopupMenu(AOwner), FGrid(AOwner) {}

TQvDBGrid::TQvTitleMenu::~TQvTitleMenu() {
  // Copies of the layout items in another menu outlive the grid: a click on one does nothing now.
  for (const auto& copy : FCopies)
    if (vcl::TMenuItem* item = copy->Get()) item->OnClick = nullptr;
}

void TQvDBGrid::TQvTitleMenu::KeepCopy(vcl::TMenuItem* AItem) {
  // Drops the watches of copies already freed. Each refill of a parent menu frees its old copies,
  // so without this the list would grow with each refill.
  std::erase_if(FCopies, [](const auto& ACopy) { return !*ACopy; });
  // Held by pointer, so a watch keeps its address when the vector grows.
  FCopies.push_back(std::make_unique<vcl::TComponentWatch<vcl::TMenuItem>>(AItem));
}

cmpl::IQRLDataSetSort* TQvDBGrid::TQvTitleMenu::GetSorter() {
  // A cast across to an interface the dataset may also implement. With no dataset at all the
  // result is null as well.
  return dynamic_cast<cmpl::IQRLDataSetSort*>(FGrid->DataSet());
}

void TQvDBGrid::TQvTitleMenu::Show(Integer AX, Integer AY, bool AColIsFixed) {
  // Reset first, so a point outside the column titles leaves no column from an earlier showing.
  FCurrentCol = nullptr;
  const vcl::TPoint p = FGrid->ScreenToClient({AX, AY});
  const qvcl::TGridCoord cell = FGrid->MouseCoord(p.X, p.Y);
  if (cell.X >= FGrid->IndicatorOffset() && cell.Y >= 0 && cell.Y < FGrid->TitleOffset())
    FCurrentCol = dynamic_cast<TQvColumn*>(FGrid->ColumnFromGridCol(cell.X, cell.Y));
  RebuildMenus(AColIsFixed);
  Popup(AX, AY);
}

void TQvDBGrid::TQvTitleMenu::Popup(Integer X, Integer Y) {
  // The handler may close the form for good, with the grid and this menu: nothing pops up then.
  if (FGrid->AfterRebuildTitleMenu &&
      !vcl::Survives(this, [&] { FGrid->AfterRebuildTitleMenu(this, FCurrentCol); }))
    return;
  // Counted after the handler, which may add or remove items: a handler that clears the menu keeps
  // it from popping up.
  if (Items()->Count() > 0) TQvPopupMenu::Popup(X, Y);
}

// A null AClick gives an item without a handler, as used for separators and for the head of the
// layouts submenu.
vcl::TMenuItem* TQvDBGrid::TQvTitleMenu::AddItem(vcl::TMenuItem* AParent, const String& ACaption,
                                                 void (TQvTitleMenu::*AClick)(vcl::TObject*)) {
  auto* item = new vcl::TMenuItem(this);
  item->SetCaption(ACaption);
  if (AClick) item->OnClick = vcl::TNotifyEvent(this, AClick);
  AParent->Add(item);
  return item;
}

void TQvDBGrid::TQvTitleMenu::AddSeparator(vcl::TMenuItem* AParent) { AddItem(AParent, u"-", nullptr); }

// With AMatchGlobal the global flags must agree; without it the active layout must be non-global,
// whatever ALayout says. If the active layout is a global "Sales", a listed global "Sales" is
// checked, while a volatile "Sales" is not. ALayout must not be null.
bool TQvDBGrid::TQvTitleMenu::IsActive(const vcl::IPtr<IQvGridLayout>& ALayout, bool AMatchGlobal) {
  vcl::IPtr<IQvGridLayout> active = FGrid->ColumnsMgr()->GetActiveLayout();
  if (!active || active->GetName() != ALayout->GetName()) return false;
  return AMatchGlobal ? active->GetGlobal() == ALayout->GetGlobal() : !active->GetGlobal();
}

vcl::TMenuItem* TQvDBGrid::TQvTitleMenu::AddLayoutItem(vcl::TMenuItem* AParent, const vcl::IPtr<IQvGridLayout>& ALayout,
                                                       void (TQvTitleMenu::*AClick)(vcl::TObject*), bool AMatchGlobal) {
  vcl::TMenuItem* item = AddItem(AParent, vcl::EscapeAccelChars(ALayout->GetName()) + kLayoutSuffix, AClick);
  item->SetTag(kOwnLayoutTag);
  // The shared group makes these radio items exclude one another. The listed layouts stay outside
  // it, with tags 0 and 1.
  item->SetGroupIndex(kOwnLayoutTag);
  item->SetRadioItem(true);
  item->SetChecked(IsActive(ALayout, AMatchGlobal));
  return item;
}

void TQvDBGrid::TQvTitleMenu::AddCloseLayoutItem(vcl::TMenuItem* AParent) {
  vcl::IPtr<IQvGridManager> mgr = FGrid->ColumnsMgr();
  if (mgr->IsDummy()) return;
  if (vcl::IPtr<IQvGridLayout> layout = mgr->GetCloseLayout())
    AddLayoutItem(AParent, layout, &TQvTitleMenu::CloseLayoutClick, true);
}

void TQvDBGrid::TQvTitleMenu::AddFactoryLayoutItem(vcl::TMenuItem* AParent) {
  vcl::IPtr<IQvGridManager> mgr = FGrid->ColumnsMgr();
  if (mgr->IsDummy()) return;
  if (vcl::IPtr<IQvGridLayout> layout = mgr->GetFactoryLayout())
    AddLayoutItem(AParent, layout, &TQvTitleMenu::FactoryLayoutClick, true);
}

TQvColumn* TQvDBGrid::TQvTitleMenu::CurrentCol() {
  ForgetGoneColumn();
  return FCurrentCol;
}

void TQvDBGrid::TQvTitleMenu::ForgetGoneColumn() {
  // FCurrentCol is a bare pointer that may outlive its column, so the grid is asked before
  // anything reads through it.
  if (!FGrid->HasColumn(FCurrentCol)) FCurrentCol = nullptr;
}

// Builds the menu from nothing: layout items first, then a separator, then sorting. A manager or
// grid without column editing gets the close and factory layouts directly in the root, with no
// submenu and no hide item.
void TQvDBGrid::TQvTitleMenu::RebuildMenus(bool AColIsFixed) {
  // Must come before currentNotFixed is worked out, which reads the column's index.
  ForgetGoneColumn();
  Items()->Clear();
  vcl::TMenuItem* root = Items();
  vcl::IPtr<IQvGridManager> mgr = FGrid->ColumnsMgr();
  const qvcl::TDBGridOptions options = FGrid->Options();
  const bool currentNotFixed = FCurrentCol && !FGrid->GetIsColumnFixed(FCurrentCol->Index());
  if (!mgr->GetSupportsEdit() || (options & qvcl::dgDisableColumnEditing)) {
    AddCloseLayoutItem(root);
    AddFactoryLayoutItem(root);
  } else {
    if (!AColIsFixed && currentNotFixed) {
      // Counts the columns the user can really see and scroll. With one fixed column and two
      // others, one of them of width 0, shown is 1 and the hide item is left out, so the last such
      // column cannot be hidden from here.
      Integer shown = 0;
      for (Integer i = 0; i < FGrid->Columns()->Count(); ++i) {
        qvcl::TColumn* c = FGrid->Columns()->Items(i);
        if (!FGrid->GetIsColumnFixed(i) && c->Visible() && c->Width() > 0) ++shown;
      }
      if (shown > 1) AddItem(root, STitleMenuHideColumn, &TQvTitleMenu::HideColumnClick);
    }
    vcl::TMenuItem* sub = AddItem(root, STitleMenuLayouts, nullptr);
    if (vcl::IPtr<IQvGridLayouts> layouts = mgr->GetLayouts()) {
      for (Integer i = 0; i < layouts->GetCount(); ++i) {
        vcl::IPtr<IQvGridLayout> layout = layouts->GetItem(i);
        // The name as it is: an "&" in it is no accelerator (choosing the item strips the doubling).
        String caption = vcl::EscapeAccelChars(layout->GetName());
        if (layout->GetGlobal()) caption += String(u" ") + STitleMenuGlobal;
        if (layout->GetIsDefault()) caption += String(u" ") + STitleMenuDefault;
        vcl::TMenuItem* item = AddItem(sub, caption + kLayoutSuffix, &TQvTitleMenu::LayoutClick);
        item->SetTag(layout->GetGlobal() ? 1 : 0);
        item->SetChecked(IsActive(layout, true));
      }
    }
    AddCloseLayoutItem(sub);
    // Unlike the other layouts, this one is shown but disabled while it holds no columns.
    if (vcl::IPtr<IQvGridLayout> unsaved = mgr->GetUnsavedColumnsLayout())
      AddLayoutItem(sub, unsaved, &TQvTitleMenu::UnsavedLayoutClick, true)->SetEnabled(unsaved->GetCount() > 0);
    AddFactoryLayoutItem(sub);
    AddSeparator(sub);
    AddItem(sub, STitleMenuEditor, &TQvTitleMenu::EditorClick);
    if (vcl::IPtr<IQvGridLayouts> volatiles = mgr->GetVolatileLayouts(); volatiles && volatiles->GetCount() > 0) {
      AddSeparator(sub);
      for (Integer i = 0; i < volatiles->GetCount(); ++i)
        AddLayoutItem(sub, volatiles->GetItem(i), &TQvTitleMenu::VolatileLayoutClick, false);
    }
  }
  AddSeparator(root);
  cmpl::IQRLDataSetSort* sorter = GetSorter();
  // Everything below is about sorting by the clicked column, so it needs a column that is not
  // fixed, a dataset that can sort and a grid that allows it.
  if (AColIsFixed || !sorter || !currentNotFixed || (options & qvcl::dgDisableSorting)) return;
  const String field = TQvDBGrid::SortFieldOf(FCurrentCol);
  if (field.empty()) return;
  if (sorter->CanSortField(field)) {
    AddItem(root, STitleMenuSortAsc, &TQvTitleMenu::SortAscendingClick);
    AddItem(root, STitleMenuSortDesc, &TQvTitleMenu::SortDescendingClick);
  }
  // The dynamic SQL dialog takes precedence. The in-memory dialog is offered otherwise, and then
  // only if the grid asks for it. Neither depends on CanSortField for the clicked column.
  if (auto* dynDs = dynamic_cast<dynsql::TQvDynSQLCompactDataSet*>(FGrid->DataSet()); dynDs && dynDs->DynSQL()) {
    AddSeparator(root);
    AddItem(root, STitleMenuSortDialog, &TQvTitleMenu::OrderBySortClick);
  } else if (dynamic_cast<cmpl::TQvMemoryDataset*>(FGrid->DataSet()) && FGrid->ShowMemorySortingMenu) {
    AddSeparator(root);
    AddItem(root, STitleMenuSortDialog, &TQvTitleMenu::MemorySortClick);
  }
}

void TQvDBGrid::TQvTitleMenu::HideColumnClick(vcl::TObject*) {
  if (TQvColumn* column = CurrentCol()) column->SetVisible(false);
}

void TQvDBGrid::TQvTitleMenu::LayoutClick(vcl::TObject* Sender) {
  auto* item = dynamic_cast<vcl::TMenuItem*>(Sender);
  if (!item) return;
  bool global = false;
  const String name = LayoutNameOf(item->Caption(), global);
  UseFrom(FGrid->ColumnsMgr()->GetLayouts(), name, global);
}

void TQvDBGrid::TQvTitleMenu::VolatileLayoutClick(vcl::TObject* Sender) {
  auto* item = dynamic_cast<vcl::TMenuItem*>(Sender);
  if (!item) return;
  bool global = false;
  const String name = LayoutNameOf(item->Caption(), global);
  // The lookup asks for a non-global layout, in step with the false passed for AMatchGlobal when
  // these items were built; the flag read from the caption goes unused.
  UseFrom(FGrid->ColumnsMgr()->GetVolatileLayouts(), name, false);
}

void TQvDBGrid::TQvTitleMenu::FactoryLayoutClick(vcl::TObject*) { UseLayout(FGrid->ColumnsMgr()->GetFactoryLayout()); }
void TQvDBGrid::TQvTitleMenu::UnsavedLayoutClick(vcl::TObject*) {
  UseLayout(FGrid->ColumnsMgr()->GetUnsavedColumnsLayout());
}
void TQvDBGrid::TQvTitleMenu::CloseLayoutClick(vcl::TObject*) { UseLayout(FGrid->ColumnsMgr()->GetCloseLayout()); }
void TQvDBGrid::TQvTitleMenu::EditorClick(vcl::TObject*) { FGrid->ColumnsMgr()->EditDialog(); }
void TQvDBGrid::TQvTitleMenu::SortAscendingClick(vcl::TObject*) { SortByCurrent(false); }
void TQvDBGrid::TQvTitleMenu::SortDescendingClick(vcl::TObject*) { SortByCurrent(true); }

void TQvDBGrid::TQvTitleMenu::SortByCurrent(bool ADescending) {
  // The items are offered only over a column, but the columns may be laid out anew while the menu
  // is open: a column gone by the time its item is chosen sorts nothing.
  TQvColumn* column = CurrentCol();
  if (!column) return;
  cmpl::IQRLDataSetSort* sorter = GetSorter();
  if (!sorter) return;
  auto crate = vcl::New<cmpl::TQRLFieldsSortCrate>();
  // The crate holds this single field, so the sort asked for is by the clicked column alone.
  crate->Add(TQvDBGrid::SortFieldOf(column), ADescending ? cmpl::dssDescending : cmpl::dssAscending, u"");
  FGrid->SortOrTell(*sorter, crate, column->Title()->Caption());
}

bool TQvDBGrid::TQvTitleMenu::ConfirmedOverTheSameData(const std::function<bool()>& AAsk) {
  vcl::TDataSet* ds = FGrid->DataSet();
  // Comparing pointers is not enough: a new dataset could be created at the address of one freed
  // during the dialog. The watch rules that out, and it also yields false when the grid had no
  // dataset to begin with.
  const vcl::TComponentWatch<vcl::TDataSet> data(ds);
  bool confirmed = false;
  // When this menu is gone, FGrid must not be touched, so this return comes before the check
  // below.
  if (!vcl::Survives(this, [&] { confirmed = AAsk(); })) return false;
  return confirmed && data && FGrid->DataSet() == ds;
}

void TQvDBGrid::TQvTitleMenu::OrderBySortClick(vcl::TObject*) {
  cmpl::IQRLDataSetSort* sorter = GetSorter();
  auto* ds = dynamic_cast<dynsql::TQvDynSQLCompactDataSet*>(FGrid->DataSet());
  // This reference keeps the dynamic SQL alive while the dialog runs, even if the dataset is
  // closed meanwhile.
  vcl::IPtr<dynsql::IQvDynamicSQL> dynSql = ds ? ds->DynSQL() : nullptr;
  if (!sorter || !dynSql) return;
  const auto ask = [&] {
    return CFxOrderByDialog::Execute(dynSql, vcl::GetParentForm(FGrid), FGrid->Parent(), nullptr, u"MAIN");
  };
  if (!ConfirmedOverTheSameData(ask)) return;
  // The plain sorter pointer is still good here, because the check above has shown that its
  // dataset is alive and still the grid's.
  sorter->SortData(dynsql::OrderLinksSortCrate(*dynSql, true));
}

void TQvDBGrid::TQvTitleMenu::MemorySortClick(vcl::TObject*) {
  cmpl::IQRLDataSetSort* sorter = GetSorter();
  if (!sorter) return;
  vcl::TStringList columns;
  for (Integer i = 0; i < FGrid->Columns()->Count(); ++i) {
    qvcl::TColumn* c = FGrid->Columns()->Items(i);
    if (c == FGrid->ImageColumn()) continue;  // the row's image is nothing to sort by
    const String field = TQvDBGrid::SortFieldOf(c);
    // Stored as "field=title", so that the title can be found by field name after the dialog.
    if (!field.empty() && sorter->CanSortField(field)) columns.Add(field + u"=" + c->Title()->Caption());
  }
  String fields;
  bool descending = false;
  // Turns the present sort into the dialog's starting values. There is one direction for all
  // fields, and the last item sets it: Name ascending, then Date descending gives "Name;Date" and
  // descending.
  for (Integer i = 0; i < sorter->GetSortingItemsCount(); ++i) {
    vcl::IPtr<cmpl::IQRLFldSortProps> item = sorter->GetSortingItems(i);
    fields += (i ? u";" : u"") + item->GetName();
    descending = item->GetSortingType() == cmpl::dssDescending;
  }
  const vcl::IPtr<core::IQvContext> context = FContext;  // the dialog's, also should this menu go meanwhile
  if (!ConfirmedOverTheSameData(
          [&] { return CFxOrderByDialog::ExecuteMemoryDialog(context, fields, descending, &columns, FGrid); }))
    return;
  auto crate = vcl::New<cmpl::TQRLFieldsSortCrate>();
  String captions;  // the titles of the chosen columns, for a sort the rows refuse
  size_t from = 0;
  // Splits at semicolons and skips empty parts. For "A;;B", of size 4, from takes the values 0, 2
  // and 3, then 5 ends the loop, giving A and B. The bound includes the size itself, so a trailing
  // semicolon yields one empty part and an empty string adds nothing.
  while (from <= fields.size()) {
    const size_t to = std::min(fields.find(u';', from), fields.size());
    if (const String f = vcl::Trim(fields.substr(from, to - from)); !f.empty()) {
      crate->Add(f, descending ? cmpl::dssDescending : cmpl::dssAscending, u"");
      // A field without a line in the list is named by its field name instead of a title.
      const Integer line = columns.IndexOfName(f);
      captions += (captions.empty() ? u"" : u", ") + (line >= 0 ? columns.ValueFromIndex(line) : f);
    }
    from = to + 1;
  }
  FGrid->SortOrTell(*sorter, crate, captions);
}

}  // namespace businessui
