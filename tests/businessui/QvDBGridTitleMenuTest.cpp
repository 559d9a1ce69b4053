// The platform data grid's title menu: its items with the dummy layout manager and with a manager
// that has layouts, choosing a layout by its caption, hiding a column, sorting from the menu, and a
// right click on a title opening it.
#include "FormCloser.h"
#include "GridTestSupport.h"
#include "business/BusinessDoubles.h"
#include "businessui/DummyGridColumnsManager.h"
#include "businessui/QvDBGridTitleMenu.h"
#include "businessui/GridDialogs.h"
#include "components/FrameIntf.h"
#include "components/QCLNamedColors.h"
#include "core/QorvaDoubles.h"
#include "dynsql/DynSQLCompactDataSet.h"
#include "dynsql/DynSQLEngineDouble.h"
#include "runtime/QRLGuid.h"
#include "memdata/QvMemoryData.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/Themes.h"

namespace {

using namespace gridtest;
using businessui::TQvDummyGridColumnsManager;
using vcl::Integer;
using vcl::String;
using vcl::Variant;

/// A layout with a name, a global and a default flag and a number of columns; Use notes its name.
class TFakeLayout : public TQvDummyGridColumnsManager::TQvDummyGridLayout {
  VCL_CLASS(TFakeLayout, TQvDummyGridColumnsManager::TQvDummyGridLayout)
 public:
  TFakeLayout(String AName, bool AGlobal, bool ADefault, Integer ACount, std::vector<std::string>* AUsed)
      : FName(std::move(AName)), FGlobal(AGlobal), FDefault(ADefault), FCount(ACount), FUsed(AUsed) {}
  String GetName() override { return FName; }
  bool GetGlobal() override { return FGlobal; }
  bool GetIsDefault() override { return FDefault; }
  Integer GetCount() override { return FCount; }
  void Use() override { FUsed->push_back(U8(FName) + (FGlobal ? " global" : "")); }

 private:
  String FName;
  bool FGlobal, FDefault;
  Integer FCount;
  std::vector<std::string>* FUsed;
};

class TFakeLayouts : public TQvDummyGridColumnsManager::TQvDummyGridLayouts {
  VCL_CLASS(TFakeLayouts, TQvDummyGridColumnsManager::TQvDummyGridLayouts)
 public:
  std::vector<vcl::IPtr<businessui::IQvGridLayout>> Items;
  Integer GetCount() override { return Integer(Items.size()); }
  vcl::IPtr<businessui::IQvGridLayout> GetItem(Integer AIndex) override { return Items.at(size_t(AIndex)); }
  Integer IndexOf(const String& AName, bool AGlobal) override {
    for (size_t i = 0; i < Items.size(); ++i)
      if (Items[i]->GetName() == AName && Items[i]->GetGlobal() == AGlobal) return Integer(i);
    return -1;
  }
};

/// A manager with two saved layouts ("Můj", global and default; "Druhý", private and active), the
/// unsaved layout (empty), the factory and close layouts and one volatile layout.
class TFakeManager : public TQvDummyGridColumnsManager {
  VCL_CLASS(TFakeManager, TQvDummyGridColumnsManager)
 public:
  std::vector<std::string> Used;
  int Edits = 0;
  vcl::IPtr<TFakeLayouts> Layouts = vcl::New<TFakeLayouts>();
  vcl::IPtr<TFakeLayouts> Volatile = vcl::New<TFakeLayouts>();
  vcl::IPtr<businessui::IQvGridLayout> Factory = Layout(u"Výrobní", false, false, 3);
  vcl::IPtr<businessui::IQvGridLayout> Close = Layout(u"Při zavření", false, false, 3);
  vcl::IPtr<businessui::IQvGridLayout> Unsaved = Layout(u"Neuložené", false, false, 0);
  TFakeManager() {
    Layouts->Items = {Layout(u"Můj", true, true, 2), Layout(u"Druhý", false, false, 2)};
    Volatile->Items = {Layout(u"Dočasný", false, false, 1)};
  }
  vcl::IPtr<businessui::IQvGridLayout> Layout(const String& AName, bool AGlobal, bool ADefault, Integer ACount) {
    return vcl::New<TFakeLayout>(AName, AGlobal, ADefault, ACount, &Used).As<businessui::IQvGridLayout>();
  }
  int ColumnChanges = 0;
  int Resets = 0;
  int Disposals = 0;
  void Dispose() override { ++Disposals; }
  /// The grid as the manager was given it.
  vcl::IPtr<businessui::IQvGrid> Grid;
  void Init(const vcl::IPtr<businessui::IQvGrid>& AGrid) override { Grid = AGrid; }
  void ColumnsChanged() override { ++ColumnChanges; }
  void Reset() override { ++Resets; }
  bool GetSupportsEdit() override { return true; }
  bool IsDummy() override { return false; }
  void EditDialog() override { ++Edits; }
  vcl::IPtr<businessui::IQvGridLayouts> GetLayouts() override { return Layouts.As<businessui::IQvGridLayouts>(); }
  vcl::IPtr<businessui::IQvGridLayouts> GetVolatileLayouts() override {
    return Volatile.As<businessui::IQvGridLayouts>();
  }
  vcl::IPtr<businessui::IQvGridLayout> GetFactoryLayout() override { return Factory; }
  vcl::IPtr<businessui::IQvGridLayout> GetCloseLayout() override { return Close; }
  vcl::IPtr<businessui::IQvGridLayout> GetUnsavedColumnsLayout() override { return Unsaved; }
  vcl::IPtr<businessui::IQvGridLayout> GetActiveLayout() override { return Layouts->Items[1]; }
};

/// The application's object creation: hands out the fake manager.
class TManagerFactory : public vcl::TInterfacedObject, public qcl::IQvClassIdFactory {
  VCL_CLASS(TManagerFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvClassIdFactory)
 public:
  vcl::IPtr<TFakeManager> Manager = vcl::New<TFakeManager>();
  vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID&) override { return Manager.As<vcl::IInterface>(); }
};

/// The menu's items, one a line, submenu items indented, "[x]" checked, "(off)" disabled.
std::string TitleMenuText(const vcl::TMenuItem* AItem, const std::string& AIndent = "") {
  std::string out;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    const vcl::TMenuItem* item = AItem->Items(i);
    out += AIndent + U8(item->Caption()) + (item->Checked() ? " [x]" : "") + (item->Enabled() ? "" : " (off)") + "\n";
    out += TitleMenuText(item, AIndent + "  ");
  }
  return out;
}

class QvDBGridTitleMenuTest : public GridFixture {
 protected:
  cmpl::TQvMemoryDataset FMemory;
  void SetUp() override {
    GridFixture::SetUp();
    FMemory.FieldDefs().Add(u"NAME", vcl::ftWideString, 10);
    FMemory.FieldDefs().Add(u"AMOUNT", vcl::ftFloat);
    FMemory.Open();
    for (const auto& [name, amount] : {std::pair{u"b", 2.0}, {u"a", 3.0}, {u"c", 1.0}})
      FMemory.AppendRecord({Variant(name), Variant(amount)});
    FMemory.First();
    FSource.SetDataSet(&FMemory);
    ShowGrid();
    FGrid->SetTitleButtons(true);
    for (const char16_t* name : {u"NAME", u"AMOUNT"}) FGrid->QvColumns()->AddColumn()->SetFieldName(name);
    Pump();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FOrm = nullptr;
    Pump();
    FMemory.Close();
    GridFixture::TearDown();
  }
  /// The menu rebuilt over column AIndex.
  businessui::TQvDBGrid::TQvTitleMenu* MenuOver(Integer AIndex, bool AColIsFixed = false) {
    auto* menu = FGrid->TitleMenu();
    menu->SetCurrentCol(AIndex < 0 ? nullptr : FGrid->QvColumns()->QvItems(AIndex));
    menu->RebuildMenus(AColIsFixed);
    return menu;
  }
  void Click(businessui::TQvDBGrid::TQvTitleMenu* AMenu, const char16_t* ACaption) {
    vcl::TMenuItem* item = AMenu->Items()->Find(ACaption);
    ASSERT_NE(item, nullptr) << U8(ACaption);
    item->Click();
  }
  std::string Names() {
    std::string out;
    vcl::TBookmark at = FMemory.GetBookmark();
    for (FMemory.First(); !FMemory.Eof(); FMemory.Next()) out += U8(FMemory.FieldByName(u"NAME").AsString());
    FMemory.GotoBookmark(at);
    return out;
  }
  /// Installs the fake manager through the object creation of the application context of an object
  /// space (not the process-wide one) and gives the grid that space, so that the grid takes the
  /// manager of its own context.
  vcl::IPtr<TManagerFactory> WithManager() {
    auto factory = vcl::New<TManagerFactory>();
    vcl::IPtr<qrl::IQvApplicationContext> context(vcl::New<qrl::TQvApplicationContext>());
    context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(qcl::IQvClassIdFactory::IID,
                                                                        factory.As<vcl::IInterface>());
    auto space = vcl::New<business::test::TObjectSpaceDouble>();
    space->AppContext = context;
    FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
    return factory;
  }
};

// A change of the columns' widths reaches the layout manager and then the grid's handler, unless
// the checks are disabled; disabling nests, and one enable too many fails.
TEST_F(QvDBGridTitleMenuTest, ColumnChangesReachTheManagerAndTheHandlerUnlessDisabled) {
  auto factory = WithManager();
  TFakeManager& manager = *factory->Manager;
  ASSERT_FALSE(FGrid->ColumnsMgr()->IsDummy());
  int handled = 0;
  dynsql_test::THandler<void(vcl::TObject*)> changed{[&](vcl::TObject* ASender) {
    EXPECT_EQ(ASender, FGrid);
    ++handled;
  }};
  FGrid->OnChangeColumnsDefinition = changed.Method();
  Integer width = 60;
  // Whether a new width of the first column was reported (to the manager and the handler alike).
  const auto reported = [&] {
    manager.ColumnChanges = handled = 0;
    FGrid->QvColumns()->QvItems(0)->SetWidth(++width);
    Pump();
    EXPECT_EQ(manager.ColumnChanges, handled);
    return handled > 0;
  };
  EXPECT_TRUE(reported());
  FGrid->DisableCheckColumnsDefinition();
  FGrid->DisableCheckColumnsDefinition();
  EXPECT_FALSE(reported());
  FGrid->EnableCheckColumnsDefinition();
  EXPECT_FALSE(reported()) << "still disabled once";
  FGrid->EnableCheckColumnsDefinition();
  EXPECT_TRUE(reported());
  EXPECT_THROW(FGrid->EnableCheckColumnsDefinition(), vcl::EAssertionFailed);
  EXPECT_TRUE(reported()) << "the failed enable left the checks on";
  FGrid->DisableCheckColumnsDefinition();
  EXPECT_FALSE(reported()) << "and the count at 0: one disable is enough again";
  FGrid->EnableCheckColumnsDefinition();
}

// The grid's identity: its GUID in both text forms, handed to the layout manager; a new GUID or a
// new site independence resets the manager, the same one does not; the grid gone, the view the
// manager kept shows nothing.
TEST_F(QvDBGridTitleMenuTest, TheGridsIdentityReachesTheManagerAndANewOneResetsIt) {
  auto factory = WithManager();
  TFakeManager& manager = *factory->Manager;
  ASSERT_FALSE(FGrid->ColumnsMgr()->IsDummy());
  ASSERT_TRUE(manager.Grid);
  EXPECT_EQ(U8(FGrid->GridIDPacked()), std::string(26, '0'));
  businessui::TQvGridIdentification id;
  id.GridIdentificator = 7;
  id.GridID = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  id.Name = u"Platby";
  FGrid->SetGridIdentification(id);
  EXPECT_EQ(manager.Resets, 1);
  EXPECT_EQ(U8(FGrid->GridID()), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(U8(FGrid->GridIDPacked()), "GX2MA0HFLBRWU0D3CPNSNEYHXW");
  EXPECT_TRUE(manager.Grid->GetGridGuid() == id.GridID);
  EXPECT_EQ(manager.Grid->GetGridColumns(), FGrid->Columns());
  id.Name = u"Jiné jméno";
  FGrid->SetGridIdentification(id);
  EXPECT_EQ(manager.Resets, 1) << "the same GUID";
  EXPECT_EQ(U8(FGrid->GridIdentification().Name), "Platby") << "the same GUID is not stored";

  EXPECT_FALSE(manager.Grid->GetColDefsAreSiteIndependent());
  FGrid->SetColDefsAreSiteIndependent(true);
  EXPECT_EQ(manager.Resets, 2);
  EXPECT_TRUE(manager.Grid->GetColDefsAreSiteIndependent());
  FGrid->SetColDefsAreSiteIndependent(true);
  EXPECT_EQ(manager.Resets, 2);

  FOrm->Free();
  FOrm = nullptr;
  EXPECT_EQ(manager.Disposals, 1) << "the grid going disposes of its manager";
  // A manager that keeps the view after the grid went finds no grid behind it.
  EXPECT_EQ(manager.Grid->GetGridColumns(), nullptr);
  EXPECT_TRUE(manager.Grid->GetGridGuid() == vcl::TGUID{});
  EXPECT_FALSE(manager.Grid->GetColDefsAreSiteIndependent());
  manager.Grid = nullptr;
}

// The manager reads each column of the grid through its column view: identity, visibility, real
// width, caption, whether it is fixed, and the values of its extender.
TEST_F(QvDBGridTitleMenuTest, TheManagerReadsEachColumnWithItsExtendersValues) {
  auto factory = WithManager();
  TFakeManager& manager = *factory->Manager;
  ASSERT_FALSE(FGrid->ColumnsMgr()->IsDummy());
  businessui::TQvColumn* vat = FGrid->QvColumns()->AddColumn();
  vat->Title()->SetCaption(u"S DPH");
  vat->SetWidth(70);
  businessui::TQvColExtender* e = vat->ColExtender();
  e->Props.ColumnID = u"VAT";
  e->SetActive(true);
  e->Props.ColumnType = businessui::udtExpression;
  e->Props.DisplayType = businessui::uddtPercent;
  e->SetExpression(u"[AMOUNT]*2");
  e->Props.ConditionalFormat = true;
  e->Props.Condition = u"[AMOUNT]>2";
  e->Props.IsCondBackColor = true;
  e->Props.CondBackColor = 0x00FF00;
  e->Props.DisplayMask = u"0.00";
  e->Props.BusinessObjectCLSID = u"CLS";
  FGrid->Columns()->Items(1)->SetVisible(false);
  qvcl::TDBGridColumns* columns = manager.Grid->GetGridColumns();
  ASSERT_EQ(columns->Count(), 3);
  auto* name = dynamic_cast<businessui::IQvGridColumn*>(columns->Items(0));
  auto* amount = dynamic_cast<businessui::IQvGridColumn*>(columns->Items(1));
  auto* view = dynamic_cast<businessui::IQvGridColumn*>(columns->Items(2));
  ASSERT_TRUE(name && amount && view);
  EXPECT_EQ(U8(name->GetIdentificator()), "NAME");
  EXPECT_EQ(U8(name->CookFieldName()), "NAME");
  EXPECT_TRUE(name->GetVisible());
  EXPECT_FALSE(amount->GetVisible());
  EXPECT_FALSE(name->GetIsFixed());
  EXPECT_FALSE(name->GetExtenderValues().Active);
  EXPECT_EQ(U8(view->GetIdentificator()), "VAT");
  EXPECT_EQ(U8(view->CookFieldName()), "[AMOUNT]*2");
  EXPECT_EQ(U8(view->GetTitleCaption()), "S DPH");
  EXPECT_EQ(view->GetRealWidth(), 70);
  const businessui::TQvColExtenderProps& v = view->GetExtenderValues();
  EXPECT_TRUE(v.Active);
  EXPECT_TRUE(v.IsDesign) << "made active";
  EXPECT_EQ(v.ColumnType, businessui::udtExpression);
  EXPECT_EQ(v.DisplayType, businessui::uddtPercent);
  EXPECT_EQ(U8(v.Expression), "[AMOUNT]*2");
  EXPECT_TRUE(v.ConditionalFormat && v.IsCondBackColor);
  EXPECT_EQ(U8(v.Condition), "[AMOUNT]>2");
  EXPECT_EQ(v.CondBackColor, 0x00FF00);
  EXPECT_EQ(U8(v.DisplayMask), "0.00");
  EXPECT_EQ(U8(v.BusinessObjectCLSID), "CLS");
  FGrid->SetFixedCols(FGrid->IndicatorOffset() + 1);
  EXPECT_TRUE(name->GetIsFixed());
  EXPECT_FALSE(view->GetIsFixed());
  manager.Grid = nullptr;
}

TEST_F(QvDBGridTitleMenuTest, TheDummyManagerLeavesOnlyTheSortItems) {
  EXPECT_TRUE(FGrid->ColumnsMgr()->IsDummy());
  EXPECT_EQ(TitleMenuText(MenuOver(0)->Items()), "-\nTřídit vzestupně\nTřídit sestupně\n-\nNastavit třídění\n");
  // The indicator column, no column, or sorting switched off: no sort items.
  EXPECT_EQ(TitleMenuText(MenuOver(0, true)->Items()), "-\n");
  EXPECT_EQ(TitleMenuText(MenuOver(-1)->Items()), "-\n");
  FGrid->ShowMemorySortingMenu = false;
  EXPECT_EQ(TitleMenuText(MenuOver(0)->Items()), "-\nTřídit vzestupně\nTřídit sestupně\n");
  FGrid->SetOptions(FGrid->Options() | qvcl::dgDisableSorting);
  EXPECT_EQ(TitleMenuText(MenuOver(0)->Items()), "-\n");
}

TEST_F(QvDBGridTitleMenuTest, SortingFromTheMenuOrdersTheRowsByTheColumn) {
  Click(MenuOver(0), u"Třídit sestupně");
  EXPECT_EQ(Names(), "cba");
  Click(MenuOver(1), u"Třídit vzestupně");
  EXPECT_EQ(Names(), "cba") << "by AMOUNT: 1, 2, 3";
  Click(MenuOver(0), u"Třídit vzestupně");
  EXPECT_EQ(Names(), "abc");
}

/// The host's sort dialog for in-memory rows: notes what it was shown and answers as told.
class TMemorySortDialog : public vcl::TInterfacedObject, public businessui::IQvOrderByDialogService {
  VCL_CLASS(TMemorySortDialog, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, businessui::IQvOrderByDialogService)
 public:
  std::string ShownColumns, ShownFields;
  bool ShownDescending = false;
  String AnswerFields;
  bool AnswerDescending = false, Confirmed = true;
  bool Execute(const vcl::IPtr<dynsql::IQvDynamicSQL>&, vcl::TCustomForm*, vcl::TWinControl*, vcl::TStrings*,
               const String&) override {
    return false;
  }
  bool ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>&, String& AFields, bool& ADescending,
                           vcl::TStringList* AColumns, vcl::TWinControl*) override {
    ShownColumns.clear();
    for (Integer i = 0; i < AColumns->Count(); ++i) ShownColumns += (i ? "," : "") + U8(AColumns->Strings(i));
    ShownFields = U8(AFields);
    ShownDescending = ADescending;
    AFields = AnswerFields;
    ADescending = AnswerDescending;
    return Confirmed;
  }
};

class TMemorySortDialogFactory : public vcl::TInterfacedObject, public qcl::IQvClassIdFactory {
  VCL_CLASS(TMemorySortDialogFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvClassIdFactory)
 public:
  vcl::IPtr<TMemorySortDialog> Dialog = vcl::New<TMemorySortDialog>();
  vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID& AClsid) override {
    return AClsid == businessui::CLSID_OrderByDialog ? Dialog.As<vcl::IInterface>() : nullptr;
  }
};

// "Nastavit třídění" over in-memory rows shows the host's dialog the sortable columns as
// "field=title" and the current sort (fields joined by ";", the direction of the last); a confirmed
// answer sorts by its fields in its one direction, a cancelled one changes nothing.
TEST_F(QvDBGridTitleMenuTest, TheMemorySortDialogShowsTheSortAndAppliesTheAnswer) {
  auto factory = vcl::New<TMemorySortDialogFactory>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvClassIdFactory::IID, factory.As<vcl::IInterface>());
  FGrid->Columns()->Items(1)->Title()->SetCaption(u"Částka");
  Click(MenuOver(1), u"Třídit sestupně");
  ASSERT_EQ(Names(), "abc") << "by AMOUNT: 3, 2, 1";
  TMemorySortDialog& dialog = *factory->Dialog;
  dialog.AnswerFields = u"NAME; AMOUNT";
  dialog.AnswerDescending = true;
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(dialog.ShownColumns, "NAME=NAME,AMOUNT=Částka");
  EXPECT_EQ(dialog.ShownFields, "AMOUNT");
  EXPECT_TRUE(dialog.ShownDescending);
  EXPECT_EQ(Names(), "cba") << "by NAME descending";
  dialog.AnswerFields = u"NAME";
  dialog.AnswerDescending = false;
  dialog.Confirmed = false;
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(dialog.ShownFields, "NAME;AMOUNT");
  EXPECT_TRUE(dialog.ShownDescending);
  EXPECT_EQ(Names(), "cba") << "cancelled: nothing changes";
  dialog.Confirmed = true;
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(Names(), "abc") << "by NAME ascending";
  // An answer without fields asks for no sort: nothing changes and nothing is said.
  dialog.AnswerFields = u" ; ";
  dialog.AnswerDescending = true;
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(Names(), "abc");
  EXPECT_TRUE(FUi.MessageBoxes().empty());
}

// A sort the rows refuse (a field they lack, answered by the memory sort dialog or named by the
// dataset's mapping of a clicked title): the user is told so, the titles show the sort the rows
// really have (none: the refusal dropped it, no arrow stays behind), and the rows, the current row
// and the columns stay as they were.
TEST_F(QvDBGridTitleMenuTest, ARefusedSortTellsTheUserAndLeavesNoArrowBehind) {
  // The sort asked for: by the memory sort dialog's answer, else by the AMOUNT title, whose name the
  // rows map to a field they lack, with a left click or the menu's item chosen by the keys.
  enum TWay { wDialog, wTitleClick, wMenuItem };
  const struct {
    const char* What;
    TWay Way;
  } cases[] = {{"the memory sort dialog", wDialog}, {"a title click", wTitleClick}, {"the menu's sort item", wMenuItem}};
  auto factory = vcl::New<TMemorySortDialogFactory>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvClassIdFactory::IID, factory.As<vcl::IInterface>());
  factory->Dialog->AnswerFields = u"NAME;MISSING";
  for (Integer i = 0; i < 2; ++i) FGrid->Columns()->Items(i)->SetWidth(150);
  // The marker's pixels: 16 of an arrow, 24 of the square of a title the rows are not sorted by.
  const vcl::TColorRef ink = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_SortingColumnTitleFont"));
  ASSERT_EQ(ink, vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfHeaderSectionTextNormal)));
  const Integer name = FGrid->IndicatorOffset();
  const auto titleAt = [&](Integer ACol) {
    const vcl::TRect r = FGrid->CellRect(ACol, 0);
    return vcl::TPoint{r.Left + 5, r.Top + 5};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FMemory.Mappings().Clear();
    FWs.Click(FGrid->Handle(), titleAt(name));
    Pump();
    ASSERT_EQ(Names(), "abc");
    ASSERT_EQ(Inked(name, ink), 16) << "the arrow of the sort by NAME";
    FMemory.First();
    FMemory.Next();
    const size_t boxes = FUi.MessageBoxes().size();
    if (c.Way != wDialog) FMemory.Mappings().Add(u"AMOUNT=MISSING");
    if (c.Way == wTitleClick) {
      FWs.Click(FGrid->Handle(), titleAt(name + 1));
      Pump();
    } else {
      // The menu's loop waits: "Třídit vzestupně" or "Nastavit třídění" is chosen by the keys.
      const int downs = c.Way == wDialog ? 3 : 1;
      auto id = std::make_shared<vcl::Cardinal>(0);
      *id = vcl::SetTimerProc(1, [this, id, downs] {
        vcl::KillTimerProc(*id);
        for (int i = 0; i < downs; ++i) FWs.PressKey(vcl::VK_DOWN);
        FWs.PressKey(vcl::VK_RETURN);
      });
      FWs.MouseDown(FGrid->Handle(), titleAt(name + 1), vcl::mbRight);
      FWs.MouseUp(FGrid->Handle(), titleAt(name + 1), vcl::mbRight);
      Pump();
      vcl::KillTimerProc(*id);
      if (c.Way == wDialog) EXPECT_EQ(factory->Dialog->ShownFields, "NAME");
    }
    ASSERT_EQ(FUi.MessageBoxes().size(), boxes + 1);
    const std::string text = U8(FUi.MessageBoxes().back().Text);
    EXPECT_NE(text.find("nelze momentálně třídit"), std::string::npos) << text;
    EXPECT_NE(text.find("MISSING"), std::string::npos) << text;
    Pump();
    EXPECT_EQ(Inked(name, ink), 24) << "the rows are no longer sorted by NAME";
    EXPECT_EQ(Inked(name + 1, ink), 24);
    EXPECT_EQ(Names(), "abc") << "the rows stay";
    EXPECT_EQ(U8(FMemory.FieldByName(u"NAME").AsString()), "b") << "and the current row";
    ASSERT_EQ(FGrid->Columns()->Count(), 2);
    EXPECT_EQ(U8(FGrid->Columns()->Items(1)->FieldName()), "AMOUNT");
    EXPECT_EQ(FGrid->Columns()->Items(1)->Width(), 150);
  }
  FMemory.Mappings().Clear();
}

TEST_F(QvDBGridTitleMenuTest, LayoutsOfTheManagerAreOfferedAndChosenByTheirCaption) {
  auto factory = WithManager();
  TFakeManager& mgr = *factory->Manager;
  ASSERT_FALSE(FGrid->ColumnsMgr()->IsDummy()) << "the dummy is replaced once there is an object space";
  auto* menu = MenuOver(1);
  EXPECT_EQ(TitleMenuText(menu->Items()),
            "Skrýt tento sloupec\n"
            "Zobrazení sloupců\n"
            "  Můj (globální) (výchozí) ..\n"
            "  Druhý .. [x]\n"
            "  Při zavření ..\n"
            "  Neuložené .. (off)\n"
            "  Výrobní ..\n"
            "  -\n"
            "  Editor sloupců\n"
            "  -\n"
            "  Dočasný ..\n"
            "-\n"
            "Třídit vzestupně\n"
            "Třídit sestupně\n"
            "-\n"
            "Nastavit třídění\n");
  vcl::TMenuItem* layouts = menu->Items()->Find(u"Zobrazení sloupců");
  for (const char16_t* caption : {u"Můj (globální) (výchozí) ..", u"Druhý ..", u"Výrobní ..", u"Dočasný ..",
                                  u"Při zavření .."})
    layouts->Find(caption)->Click();
  EXPECT_EQ(mgr.Used, (std::vector<std::string>{"Můj global", "Druhý", "Výrobní", "Dočasný", "Při zavření"}));
  layouts->Find(u"Editor sloupců")->Click();
  EXPECT_EQ(mgr.Edits, 1);

  // The same items in another menu, working the same.
  vcl::TPopupMenu other(FOrm);
  FGrid->AddTitleMenuColumnItems(other.Items());
  ASSERT_EQ(other.Items()->Count(), 9);
  other.Items()->Items(0)->Click();
  EXPECT_EQ(mgr.Used.back(), "Můj global");

  // Hiding leaves one visible column, which cannot be hidden.
  Click(MenuOver(1), u"Skrýt tento sloupec");
  EXPECT_FALSE(FGrid->Columns()->Items(1)->Visible());
  EXPECT_EQ(MenuOver(0)->Items()->Find(u"Skrýt tento sloupec"), nullptr);
  // A manager that may not edit: only its close and factory layouts.
  FGrid->SetOptions(FGrid->Options() | qvcl::dgDisableColumnEditing | qvcl::dgDisableSorting);
  EXPECT_EQ(TitleMenuText(MenuOver(0)->Items()), "Při zavření ..\nVýrobní ..\n-\n");
}

// Layouts whose names hold "&" show the name as it is and are chosen by the user's keys in the menu
// that a right click on a title opens: a saved layout, the volatile one and the factory layout.
TEST_F(QvDBGridTitleMenuTest, ALayoutNamedWithAnAmpersandShowsAndIsChosenFromTheTitleMenu) {
  auto factory = WithManager();
  TFakeManager& mgr = *factory->Manager;
  mgr.Layouts->Items = {mgr.Layout(u"R&D", false, false, 2), mgr.Layout(u"Druhý", false, false, 2)};
  mgr.Volatile->Items = {mgr.Layout(u"A&B", false, false, 1)};
  mgr.Factory = mgr.Layout(u"Q&&A", false, false, 3);
  struct TCase {
    const char* What;
    std::vector<vcl::Word> InSubmenu;  // after the submenu opened with its first entry selected
    std::string Shown;                 // the item's text on the screen
    std::string Used;
  };
  const TCase cases[] = {
      {"saved layout", {}, "R&D", "R&D"},
      {"volatile layout", {vcl::VK_UP}, "A&B", "A&B"},
      {"factory layout", {vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_DOWN}, "Q&&A", "Q&&A"},
  };
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    mgr.Used.clear();
    FWs.ClearPaintLog();
    bool shown = false;
    // Once the submenu is open and painted (the menu's loop waits), what it shows is read and the
    // user goes on to the item.
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [&, id] {
      vcl::KillTimerProc(*id);
      for (const String& l : FWs.PaintLog())
        shown = shown || U8(l).find("\"" + c.Shown + "\"") != std::string::npos;
      for (vcl::Word k : c.InSubmenu) FWs.PressKey(k);
      FWs.PressKey(vcl::VK_RETURN);
    });
    FWs.MouseDown(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    FWs.MouseUp(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    for (vcl::Word k : {vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_RIGHT}) FWs.PressKey(k);
    Pump();
    vcl::KillTimerProc(*id);
    EXPECT_TRUE(shown) << "the item shows the layout's name";
    EXPECT_EQ(mgr.Used, (std::vector<std::string>{c.Used}));
  }
  // The same items copied into another menu are chosen the same way.
  vcl::TPopupMenu other(FOrm);
  FGrid->AddTitleMenuColumnItems(other.Items());
  mgr.Used.clear();
  other.Items()->Items(0)->Click();
  EXPECT_EQ(mgr.Used, (std::vector<std::string>{"R&D"}));
}

TEST_F(QvDBGridTitleMenuTest, ARightClickOnATitleOpensTheMenuForThatColumn) {
  qvcl::TColumn* shownFor = nullptr;
  std::string items;
  FGrid->AfterRebuildTitleMenu = [&](businessui::TQvPopupMenu* AMenu, qvcl::TColumn* AColumn) {
    shownFor = AColumn;
    items = TitleMenuText(AMenu->Items());
  };
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  const auto clickAt = [&](vcl::TPoint AClient, vcl::TMouseButton AButton, vcl::TShiftState AShift) {
    shownFor = nullptr;
    items.clear();
    // The menu runs a loop of its own: closed as soon as it waits.
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [this, id] {
      vcl::KillTimerProc(*id);
      FGrid->TitleMenu()->CloseMenu();
    });
    FWs.MouseDown(FGrid->Handle(), AClient, AButton, AShift);
    FWs.MouseUp(FGrid->Handle(), AClient, AButton, AShift);
    Pump();
    vcl::KillTimerProc(*id);
  };
  clickAt({title.Left + 5, title.Top + 5}, vcl::mbRight, 0);
  EXPECT_EQ(shownFor, FGrid->Columns()->Items(1));
  EXPECT_NE(items.find("Třídit sestupně"), std::string::npos);
  // A left click, a shifted right click or one on a data row opens nothing.
  clickAt({title.Left + 5, title.Top + 5}, vcl::mbLeft, 0);
  EXPECT_EQ(shownFor, nullptr);
  clickAt({title.Left + 5, title.Top + 5}, vcl::mbRight, vcl::ssShift);
  EXPECT_EQ(shownFor, nullptr);
  const vcl::TRect cell = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 1);
  clickAt({cell.Left + 5, cell.Top + 5}, vcl::mbRight, 0);
  EXPECT_EQ(shownFor, nullptr);
}

// The column a right click opened the title menu over may go (the columns laid out anew): the
// menu's items built afterwards for another menu forget it instead of reading the freed column.
TEST_F(QvDBGridTitleMenuTest, TheTitleMenuForgetsItsColumnWhenTheColumnGoes) {
  auto factory = WithManager();
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(1, [this, id] {
    vcl::KillTimerProc(*id);
    FGrid->TitleMenu()->CloseMenu();
  });
  FWs.MouseDown(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
  FWs.MouseUp(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
  Pump();
  vcl::KillTimerProc(*id);
  ASSERT_EQ(FGrid->TitleMenu()->CurrentCol(), FGrid->Columns()->Items(1));
  FGrid->Columns()->Delete(1);
  FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
  vcl::TPopupMenu other(FOrm);
  FGrid->AddTitleMenuColumnItems(other.Items());
  EXPECT_EQ(other.Items()->Count(), 9);
  EXPECT_EQ(FGrid->TitleMenu()->Items()->Find(u"Skrýt tento sloupec"), nullptr) << "no column to hide";
}

// The columns may be laid out anew while the title menu is open (a timer of the form's): the sort
// items then find the column they were offered for gone and sort nothing, where they read the freed
// column.
TEST_F(QvDBGridTitleMenuTest, TheSortItemsOfAnOpenMenuSortNothingOnceTheirColumnWent) {
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  for (const vcl::Word steps : {1, 2}) {  // "Třídit vzestupně", "Třídit sestupně"
    SCOPED_TRACE(steps);
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [&, id] {
      vcl::KillTimerProc(*id);
      FGrid->Columns()->Delete(1);
      FGrid->QvColumns()->AddColumn()->SetFieldName(u"AMOUNT");
      for (vcl::Word i = 0; i < steps; ++i) FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RETURN);
    });
    FWs.MouseDown(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    FWs.MouseUp(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    Pump();
    vcl::KillTimerProc(*id);
    EXPECT_EQ(Names(), "bac") << "unsorted";
    EXPECT_EQ(FGrid->TitleMenu()->CurrentCol(), nullptr);
  }
}

// A column's own popup menu answers a right click on its data cells; on its title, where the
// title menu answers, it is not shown as well.
TEST_F(QvDBGridTitleMenuTest, AColumnsPopupMenuIsNotShownOverTheTitleMenu) {
  auto* menu = new vcl::TPopupMenu(FOrm);  // owned by the form
  vcl::TPopupMenu& columnMenu = *menu;
  columnMenu.Items()->Add(new vcl::TMenuItem(&columnMenu));
  Integer columnMenuShown = 0;
  dynsql_test::THandler<void(vcl::TObject*)> onPopup{[&](vcl::TObject*) {
    ++columnMenuShown;
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [&columnMenu, id] {
      vcl::KillTimerProc(*id);
      columnMenu.CloseMenu();
    });
  }};
  columnMenu.OnPopup = onPopup.Method();
  FGrid->Columns()->Items(1)->SetPopupMenu(&columnMenu);
  Integer titleMenuShown = 0;
  FGrid->AfterRebuildTitleMenu = [&](businessui::TQvPopupMenu*, qvcl::TColumn*) { ++titleMenuShown; };
  const auto rightClick = [&](Integer ARow) {
    const vcl::TRect r = FGrid->CellRect(FGrid->IndicatorOffset() + 1, ARow);
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [this, id] {
      vcl::KillTimerProc(*id);
      FGrid->TitleMenu()->CloseMenu();
    });
    FWs.MouseDown(FGrid->Handle(), {r.Left + 5, r.Top + 5}, vcl::mbRight, 0);
    FWs.MouseUp(FGrid->Handle(), {r.Left + 5, r.Top + 5}, vcl::mbRight, 0);
    Pump();
    vcl::KillTimerProc(*id);
  };
  rightClick(0);
  EXPECT_EQ(titleMenuShown, 1);
  EXPECT_EQ(columnMenuShown, 0) << "the title menu alone";
  rightClick(1);
  EXPECT_EQ(titleMenuShown, 1);
  EXPECT_EQ(columnMenuShown, 1) << "a data cell shows the column's menu";
  FGrid->SetTitleButtons(false);
  rightClick(0);
  EXPECT_EQ(columnMenuShown, 2) << "titles that are no buttons have no menu of their own";
}

/// An object space that is also a company cache (it makes the contexts of its business layer).
class TSpaceWithCache : public business::test::TObjectSpaceDouble {
 public:
  vcl::IPtr<qorvatest::TCompanyCacheDouble> Cache = vcl::New<qorvatest::TCompanyCacheDouble>();
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == core::IQvCompanyCache::IID) return Cache->QueryInterface(AIid, AObj);
    return business::test::TObjectSpaceDouble::QueryInterface(AIid, AObj);
  }
};

// The title menu works in the business context of the grid's object space (the memory sort dialog
// gets it); a grid without an object space gives none, and one found later is taken up.
TEST_F(QvDBGridTitleMenuTest, TheTitleMenuTakesTheContextOfTheGridsObjectSpace) {
  EXPECT_EQ(FGrid->TitleMenu()->Context(), nullptr);
  auto space = vcl::New<TSpaceWithCache>();
  FGrid->OnGetObjectSpace = [space] { return space.As<business::IQvObjectSpace>(); };
  EXPECT_NE(FGrid->TitleMenu()->Context(), nullptr);
  EXPECT_EQ(space->Cache->FContextsMade, 1);
  FGrid->TitleMenu();
  EXPECT_EQ(space->Cache->FContextsMade, 1) << "made once";
}

/// The order-by dialog of the host: sets the order links it was told to and answers Confirmed.
class TOrderByDialog : public vcl::TInterfacedObject, public businessui::IQvOrderByDialogService {
  VCL_CLASS(TOrderByDialog, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, businessui::IQvOrderByDialogService)
 public:
  /// The links the user puts in order: ID, direction; the rest are not used.
  std::vector<std::pair<String, dynsql::TQvOrderKind>> Choice;
  bool Confirmed = true;
  std::vector<std::string> Calls;
  bool Execute(const vcl::IPtr<dynsql::IQvDynamicSQL>& ADynSQL, vcl::TCustomForm* AParentForm, vcl::TWinControl*,
               vcl::TStrings* AReportOrderParams, const String& ASortKeysSource) override {
    Calls.push_back(U8(ASortKeysSource) + (AParentForm ? " form" : " no form") +
                    (AReportOrderParams ? " params" : ""));
    for (Integer i = 0; i < ADynSQL->GetOrderCount(); ++i) {
      auto link = ADynSQL->GetOrders(i);
      link->SetUsedKind(dynsql::okNone);
      link->SetOrder(-1);
      for (size_t c = 0; c < Choice.size(); ++c)
        if (Choice[c].first == link->GetID()) {
          link->SetUsedKind(Choice[c].second);
          link->SetOrder(Integer(c));
        }
    }
    return Confirmed;
  }
  /// The memory dialog: the columns it offered ("field=caption" lines), the sort it was shown, and
  /// the user's choice (";"-joined fields, one direction).
  std::string MemoryColumns, MemoryShown;
  String MemoryFields;
  bool MemoryDescending = false;
  bool ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>&, String& ASortedColumns, bool& ADescending,
                           vcl::TStringList* AllColumns, vcl::TWinControl*) override {
    MemoryColumns = U8(AllColumns->Text());
    MemoryShown = U8(ASortedColumns) + (ADescending ? " desc" : " asc");
    if (!Confirmed) return false;
    ASortedColumns = MemoryFields;
    ADescending = MemoryDescending;
    return true;
  }
};

class TDialogFactory : public vcl::TInterfacedObject, public qcl::IQvClassIdFactory {
  VCL_CLASS(TDialogFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvClassIdFactory)
 public:
  vcl::IPtr<TOrderByDialog> Dialog = vcl::New<TOrderByDialog>();
  vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID& AClsid) override {
    return AClsid == businessui::CLSID_OrderByDialog ? Dialog.As<vcl::IInterface>() : nullptr;
  }
};

// The memory sort dialog offers the sortable data columns, not the image column; the fields it
// gives back sort the rows with its one direction, and it shows that sort the next time.
TEST_F(QvDBGridTitleMenuTest, TheMemorySortDialogOffersTheDataColumnsAndSortsWithOneDirection) {
  auto factory = vcl::New<TDialogFactory>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvClassIdFactory::IID, factory.As<vcl::IInterface>());
  auto* images = new vcl::TImageList(FOrm);
  images->SetSize(8, 8);
  FGrid->SetImageFieldName(u"AMOUNT");
  FGrid->SetImages(images);
  ASSERT_NE(FGrid->ImageColumn(), nullptr);
  FGrid->ImageColumn()->SetFieldName(u"AMOUNT");  // even a named image column is no sort column
  FMemory.Append();
  FMemory.FieldByName(u"NAME").SetAsString(u"a");
  FMemory.FieldByName(u"AMOUNT").SetAsFloat(5);
  FMemory.Post();
  TOrderByDialog& dialog = *factory->Dialog;
  dialog.MemoryFields = u"NAME;AMOUNT";
  dialog.MemoryDescending = true;
  Click(MenuOver(1), u"Nastavit třídění");
  EXPECT_EQ(dialog.MemoryColumns, "NAME=NAME\r\nAMOUNT=AMOUNT\r\n");
  EXPECT_EQ(dialog.MemoryShown, " asc");
  EXPECT_EQ(Names(), "cbaa") << "both fields descending";
  FMemory.First();
  EXPECT_EQ(FMemory.FieldByName(u"AMOUNT").AsFloat(), 1.0);
  FMemory.Last();
  EXPECT_EQ(FMemory.FieldByName(u"AMOUNT").AsFloat(), 3.0) << "a 3 before a 5 would be ascending";
  dialog.Confirmed = false;
  Click(MenuOver(1), u"Nastavit třídění");
  EXPECT_EQ(dialog.MemoryShown, "NAME;AMOUNT desc");
  EXPECT_EQ(Names(), "cbaa") << "cancelled: the order stays";
}

class TNoDataset : public dynsql::TQvDynamicSQLDataSetFactory {
 public:
  using dynsql::TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory;
  vcl::TDataSet* CreateDataset() override { return nullptr; }
};

/// The grid over a dataset of a dynamic SQL (links Code, FirmName, Amount; nothing sorted by object
/// key): every sort ends in the dataset's after-sort handler, where the host reads the rows again
/// with the statement's new ORDER BY (kept in FReopened).
class QvDBGridDynSQLSortTest : public GridFixture {
 protected:
  vcl::IPtr<dynsql_test::TEngine> FEngine = vcl::New<dynsql_test::TEngine>();
  TNoDataset FFactory{[this](vcl::TObject*) -> vcl::IPtr<dynsql::IQvDynamicSQL> { return FEngine; }};
  dynsql::TQvDynamicSQLDatasetDesc FMainDesc;
  dynsql::TQvCompactDataSet FMain;
  dynsql::TQvDynSQLCompactDataSet FDs{nullptr, &FFactory};
  std::vector<std::string> FReopened;

  void SetUp() override {
    GridFixture::SetUp();
    for (const char16_t* id : {u"Code", u"FirmName", u"Amount"}) FEngine->Orders.push_back(vcl::New<dynsql_test::TOrder>(id));
    for (auto& o : FEngine->Orders) o->Kind = dynsql::okNone;
    FEngine->SortedByKey = FEngine->PreferByKey = false;
    FMainDesc.Name = u"MAIN";
    FMain.SetDataPointer(&FMainDesc);
    FEngine->Main = &FMain;
    FDs.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(vcl::GuidOf("{11111111-2222-3333-4444-555555555555}")));
    FDs.OnAfterSort = vcl::TNotifyEvent(this, &QvDBGridDynSQLSortTest::AfterSort);
    FSource.SetDataSet(&FDs);
    ShowGrid();
    FGrid->SetTitleButtons(true);
    for (const char16_t* name : {u"Code", u"Amount"}) FGrid->QvColumns()->AddColumn()->SetFieldName(name);
    Pump();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FOrm = nullptr;
    Pump();
    GridFixture::TearDown();
  }
  void AfterSort(vcl::TObject*) { FReopened.push_back(U8(dynsql_test::OrderBy(*FEngine))); }
  businessui::TQvDBGrid::TQvTitleMenu* MenuOver(Integer AIndex) {
    auto* menu = FGrid->TitleMenu();
    menu->SetCurrentCol(FGrid->QvColumns()->QvItems(AIndex));
    menu->RebuildMenus(false);
    return menu;
  }
  void Click(businessui::TQvDBGrid::TQvTitleMenu* AMenu, const char16_t* ACaption) {
    vcl::TMenuItem* item = AMenu->Items()->Find(ACaption);
    ASSERT_NE(item, nullptr) << U8(ACaption);
    item->Click();
  }
  vcl::IPtr<TDialogFactory> WithDialog() {
    auto factory = vcl::New<TDialogFactory>();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qcl::IQvClassIdFactory::IID, factory.As<vcl::IInterface>());
    return factory;
  }
};

TEST_F(QvDBGridDynSQLSortTest, TheColumnsSortItemsRewriteTheOrderByAndReadTheRowsAgain) {
  EXPECT_EQ(TitleMenuText(MenuOver(1)->Items()), "-\nTřídit vzestupně\nTřídit sestupně\n-\nNastavit třídění\n");
  Click(MenuOver(1), u"Třídit sestupně");
  Click(MenuOver(0), u"Třídit vzestupně");
  EXPECT_EQ(FReopened, (std::vector<std::string>{"ORDER BY Amount DESC", "ORDER BY Code"}));
  EXPECT_FALSE(FEngine->SortedByKey);
}

TEST_F(QvDBGridDynSQLSortTest, TheOrderByDialogsChoiceIsAppliedAndACancelChangesNothing) {
  auto factory = WithDialog();
  factory->Dialog->Choice = {{u"FirmName", dynsql::okDescending}, {u"Code", dynsql::okAscending}};
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(factory->Dialog->Calls, (std::vector<std::string>{"MAIN form"}));
  EXPECT_EQ(FReopened, (std::vector<std::string>{"ORDER BY FirmName DESC, Code"}));
  // The grid's sort markers read the new order back.
  EXPECT_EQ(FDs.DynSQLSorter().GetSortingItemsCount(), 2);

  factory->Dialog->Confirmed = false;
  Click(MenuOver(0), u"Nastavit třídění");
  EXPECT_EQ(FReopened.size(), 1u) << "a cancelled dialog reads nothing again";
}

TEST_F(QvDBGridDynSQLSortTest, WithoutTheHostsDialogTheItemSaysSoAndKeepsTheOrder) {
  Click(MenuOver(1), u"Třídit vzestupně");
  EXPECT_THROW(Click(MenuOver(0), u"Nastavit třídění"), businessui::EQvDialogNotAvailable);
  EXPECT_EQ(FReopened, (std::vector<std::string>{"ORDER BY Amount"}));
}

TEST(DummyGridColumnsManager, HandsOutTheSameEmptyListsAndLayouts) {
  auto mgr = vcl::New<TQvDummyGridColumnsManager>().As<businessui::IQvGridManager>();
  EXPECT_TRUE(mgr->IsDummy());
  EXPECT_FALSE(mgr->GetSupportsEdit());
  EXPECT_EQ(mgr->GetLayouts(), mgr->GetLayouts());
  EXPECT_NE(mgr->GetLayouts(), mgr->GetVolatileLayouts());
  EXPECT_EQ(mgr->GetLayouts()->GetCount(), 0);
  EXPECT_EQ(mgr->GetLayouts()->Add(mgr->GetFactoryLayout()), -1);
  EXPECT_EQ(mgr->GetLayouts()->GetCount(), 0);
  EXPECT_EQ(mgr->GetFactoryLayout(), mgr->GetFactoryLayout());
  EXPECT_NE(mgr->GetFactoryLayout(), mgr->GetCloseLayout());
  EXPECT_TRUE(mgr->GetFactoryLayout()->GetName().empty());
  EXPECT_EQ(mgr->GetActiveLayout(), nullptr);
  EXPECT_EQ(mgr->IndexOfColumn(u"NAME"), -1);
}

/// The host's memory sort dialog that closes the form for good before it answers (its own loop ran a
/// handler that did), confirming the sort by NAME.
class TFormClosingSortDialog : public TMemorySortDialog {
  VCL_CLASS(TFormClosingSortDialog, TMemorySortDialog)
 public:
  mvtest::TFormCloser* Closer = nullptr;
  bool ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>& AContext, String& AFields, bool& ADescending,
                           vcl::TStringList* AColumns, vcl::TWinControl* AParent) override {
    AnswerFields = u"NAME";
    const bool confirmed = TMemorySortDialog::ExecuteMemoryDialog(AContext, AFields, ADescending, AColumns, AParent);
    if (Closer) Closer->Close();
    return confirmed;
  }
};

// A right click on a title whose title-menu handler closes the form, or a sort dialog chosen from the
// menu that closes it with the form's rows: nothing pops up or is sorted, and the freed grid, menu
// and rows are left alone.
TEST_F(QvDBGridTitleMenuTest, AHandlerOrDialogThatClosesTheFormLeavesTheFreedMenuAlone) {
  const struct {
    const char* What;
    bool FromHandler;  // else from the memory sort dialog
  } cases[] = {{"the handler after the menu was built", true}, {"the memory sort dialog", false}};
  auto factory = vcl::New<TMemorySortDialogFactory>();
  auto dialog = vcl::New<TFormClosingSortDialog>();
  factory->Dialog = dialog;
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvClassIdFactory::IID, factory.As<vcl::IInterface>());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) {
      ShowGrid();
      FGrid->SetTitleButtons(true);
      for (const char16_t* name : {u"NAME", u"AMOUNT"}) FGrid->QvColumns()->AddColumn()->SetFieldName(name);
    }
    // The form's own rows, which go with it.
    auto* rows = new cmpl::TQvMemoryDataset(FOrm);
    rows->FieldDefs().Add(u"NAME", vcl::ftWideString, 10);
    rows->FieldDefs().Add(u"AMOUNT", vcl::ftFloat);
    rows->Open();
    rows->AppendRecord({Variant(u"b"), Variant(1.0)});
    rows->AppendRecord({Variant(u"a"), Variant(2.0)});
    FSource.SetDataSet(rows);
    Pump();
    mvtest::TFormCloser closer(&FOrm);
    int shown = 0;
    FGrid->AfterRebuildTitleMenu = [&](businessui::TQvPopupMenu*, qvcl::TColumn*) {
      ++shown;
      if (c.FromHandler) closer.Close();
    };
    dialog->Closer = c.FromHandler ? nullptr : &closer;
    dialog->ShownColumns.clear();
    // The menu's loop waits: "Nastavit třídění" is chosen by the keys.
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [this, id] {
      vcl::KillTimerProc(*id);
      for (int i = 0; i < 3; ++i) FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RETURN);
    });
    const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
    FWs.MouseDown(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    FWs.MouseUp(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
    Pump();
    vcl::KillTimerProc(*id);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(dialog->ShownColumns.empty(), c.FromHandler) << "the dialog opens from the menu alone";
  }
  FSource.SetDataSet(&FMemory);
}

// The layout items copied into a menu of another form, which outlives the grid: chosen there by the
// keys they apply their layout while the grid lives and do nothing once its form is gone. The title
// menu's own items are no place for copies.
TEST_F(QvDBGridTitleMenuTest, CopiedLayoutItemsDoNothingOnceTheGridIsGone) {
  auto factory = WithManager();
  TFakeManager& mgr = *factory->Manager;
  vcl::TForm main(nullptr);
  main.SetBounds(600, 0, 200, 100);
  main.Show();
  auto& other = *new vcl::TPopupMenu(&main);
  FGrid->AddTitleMenuColumnItems(other.Items());
  ASSERT_EQ(U8(other.Items()->Items(0)->Caption()), "Můj (globální) (výchozí) ..");
  const auto chooseFirst = [&] {
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [this, id] {
      vcl::KillTimerProc(*id);
      FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RETURN);
    });
    other.Popup(10, 10);
    Pump();
    vcl::KillTimerProc(*id);
  };
  chooseFirst();
  EXPECT_EQ(mgr.Used, (std::vector<std::string>{"Můj global"}));
  // The title menu's own items, which its building frees, take no copies.
  auto* menu = MenuOver(1);
  const std::string items = TitleMenuText(menu->Items());
  FGrid->AddTitleMenuColumnItems(menu->Items()->Find(u"Zobrazení sloupců"));
  FGrid->AddTitleMenuColumnItems(menu->Items());
  EXPECT_EQ(TitleMenuText(menu->Items()), items);
  FOrm->Free();
  FOrm = nullptr;
  mvtest::FocusedEdit(&main, {0, 0, 80, 20});
  chooseFirst();
  EXPECT_EQ(mgr.Used.size(), 1u);
}

// "Skrýt tento sloupec" chosen by the keys lays the columns out anew; the handler told of the
// changed columns closes the form for good: the layout it interrupted leaves the freed grid alone.
TEST_F(QvDBGridTitleMenuTest, HidingAColumnWhoseChangeHandlerClosesTheFormLeavesTheFreedGridAlone) {
  auto factory = WithManager();
  mvtest::TFormCloser closer(&FOrm);
  dynsql_test::THandler<void(vcl::TObject*)> changed{[&](vcl::TObject*) { closer.Close(); }};
  FGrid->OnChangeColumnsDefinition = changed.Method();
  const vcl::TRect title = FGrid->CellRect(FGrid->IndicatorOffset() + 1, 0);
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(1, [this, id] {
    vcl::KillTimerProc(*id);
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  FWs.MouseDown(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
  FWs.MouseUp(FGrid->Handle(), {title.Left + 5, title.Top + 5}, vcl::mbRight);
  Pump();
  vcl::KillTimerProc(*id);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

}  // namespace
