// The multi-grid column's read-only state per record over an object dataset: the current business
// object decides whether its field may be changed, the column's own flag and the grid's event come
// after it, and a record whose cell may be changed puts the grid into edit mode.
#include "businessui/QvMultiGridColumns.h"

#include <gtest/gtest.h>

#include <set>

#include "base/Utf.h"
#include "business/BusinessDataDoubles.h"
#include "business/FieldAccess.h"
#include "business/MonikerFactoryDoubles.h"
#include "core/HeadlessUI.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace multigrid_columns_test {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TBusinessMonikerDouble;
using business::test::TFieldPlan;
using businessui::TQvMultiGrid;
using businessui::TQvMultiGridColumn;
using dynsql_test::THandler;

const TGUID kPersonClass = GuidOf("{7C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}");

std::vector<TFieldPlan> PersonFields() {
  return {{u"ID", core::dtInteger, 0, {business::fkPersistent}, u""},
          {u"NAME", core::dtString, 20, {business::fkPersistent}, u"Jméno"},
          {u"CITY", core::dtString, 20, {business::fkPersistent}, u"Město"}};
}

/// A person whose fields have codes (ID 1, NAME 2, CITY 3) and who refuses editing of the codes in
/// Locked.
class TPerson : public TBusinessDataDouble, public business::IQvBOFieldAccess {
  VCL_CLASS(TPerson, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, business::IQvBOFieldAccess)
 public:
  TPerson() : TBusinessDataDouble(PersonFields()) {}
  IPtr<IInterface> GetFieldHolder(const String&) override {
    return IPtr<IInterface>(static_cast<business::IQvBOFieldAccess*>(this));
  }
  Integer GetFieldCode(const String& AName) override {
    static const char16_t* const kNames[] = {u"ID", u"NAME", u"CITY"};
    for (Integer i = 0; i < 3; ++i)
      if (SameText(AName, kNames[i])) return i + 1;
    return 0;
  }
  bool CanEditField(Integer ACode) override { return !Locked.count(ACode); }
  std::set<Integer> Locked;
};

class MultiGridColumnReadOnly : public ::testing::Test {
 protected:
  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
  IPtr<business::test::TObjectSpaceDouble> FSpace = vcl::New<business::test::TObjectSpaceDouble>();
  IPtr<business::test::TMonikerFactoryDouble> FFactory = vcl::New<business::test::TMonikerFactoryDouble>();
  dynsql::TQvObjectDataSet FPeople;
  std::vector<IPtr<TPerson>> FObjects;
  TDataSource FSource;
  TForm* FForm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> FGetSpace{[this](TObject*) {
    return IPtr<business::IQvObjectSpace>(FSpace);
  }};
  THandler<void(TDataSet*)> FOnOpen{[this](TDataSet*) {
    for (auto& p : FObjects) FPeople.AddMoniker(TBusinessMonikerDouble::Of(p));
  }};

  void SetUp() override {
    qrl::InitializeAppContextUnit();
    FSpace->AppContext = business::test::ContextWithFactory(FFactory);
    FSpace->Dummies[kPersonClass] = vcl::New<TBusinessDataDouble>(PersonFields());
    for (auto [id, name] : {std::pair{1, u"Ann"}, std::pair{2, u"Bob"}, std::pair{3, u"Cid"}}) {
      IPtr<TPerson> p = vcl::New<TPerson>();
      p->OID = u"000000000" + IntToStr(id);
      p->Values.ParamByName(u"ID")->SetAsInteger(id);
      p->Values.ParamByName(u"NAME")->SetAsString(name);
      p->Values.ParamByName(u"CITY")->SetAsString(u"Brno");
      FObjects.push_back(p);
    }
    FObjects[1]->Locked = {2};  // Bob's name may not change
    FPeople.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kPersonClass));
    FPeople.OnGetObjectSpace = FGetSpace.Method();
    FPeople.OnOpen = FOnOpen.Method();
    FPeople.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    FPeople.Open();
    FSource.SetDataSet(&FPeople);
    FForm = new TForm(nullptr);
    FForm->SetBounds(100, 100, 420, 300);
    FGrid = new TQvMultiGrid(FForm);
    FGrid->SetBounds(0, 0, 400, 260);
    FGrid->SetParent(FForm);
    FForm->Show();
  }
  void TearDown() override {
    FForm->Free();
    Application()->ProcessMessages();
    FPeople.Close();
    qrl::FinalizeAppContextUnit();
  }
  TQvMultiGridColumn* Column(const char16_t* AField, Integer AOrder) {
    auto* c = new TQvMultiGridColumn(FForm);
    c->SetFieldName(AField);
    c->SetOrder(AOrder);
    c->SetWidth(120);
    c->SetParentComponent(FGrid);
    return c;
  }
  void Attach() {
    FGrid->SetDataSource(&FSource);
    Application()->ProcessMessages();
  }
  /// The read-only state of AColumn on each of the three records.
  std::vector<bool> ReadOnlyPerRecord(TQvMultiGridColumn* AColumn) {
    std::vector<bool> out;
    for (FPeople.First(); !FPeople.Eof(); FPeople.Next()) out.push_back(AColumn->ReadOnly());
    return out;
  }
};

TEST_F(MultiGridColumnReadOnly, TheCurrentObjectDecidesWhetherItsFieldMayChange) {
  TQvMultiGridColumn* name = Column(u"NAME", 0);
  TQvMultiGridColumn* city = Column(u"CITY", 1);
  Attach();
  EXPECT_EQ(ReadOnlyPerRecord(name), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(ReadOnlyPerRecord(city), (std::vector<bool>{false, false, false}));
  // Coming back to a record that allows the change makes the cell writable again.
  FPeople.First();
  EXPECT_FALSE(name->ReadOnly());
}

TEST_F(MultiGridColumnReadOnly, TheColumnsOwnFlagAndTheGridsEventComeAfterTheObject) {
  TQvMultiGridColumn* name = Column(u"NAME", 0);
  TQvMultiGridColumn* city = Column(u"CITY", 1);
  city->SetReadOnly(true);
  std::vector<String> asked;
  THandler<void(businessui::TQvMultiGridCustomColumn*, bool&)> byEvent{
      [&](businessui::TQvMultiGridCustomColumn* AColumn, bool& AReadOnly) {
        asked.push_back(AColumn->FieldName() + u"@" + FPeople.FieldByName(u"NAME").AsString());
        AReadOnly = FPeople.FieldByName(u"ID").AsInteger() == 3;
      }};
  FGrid->OnGetColumnReadOnly = byEvent.Method();
  Attach();
  EXPECT_EQ(ReadOnlyPerRecord(name), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(ReadOnlyPerRecord(city), (std::vector<bool>{true, true, true}));
  // The event is not asked for a cell that the object or the column's own flag already locks.
  for (const String& a : asked) {
    EXPECT_NE(a, u"NAME@Bob");
    EXPECT_NE(a.substr(0, 4), u"CITY");
  }
}

TEST_F(MultiGridColumnReadOnly, TheReadOnlyBackupIsTheStateEachRecordComesBackTo) {
  TQvMultiGridColumn* city = Column(u"CITY", 1);
  Attach();
  city->SetReadOnlyBackup();
  EXPECT_EQ(ReadOnlyPerRecord(city), (std::vector<bool>{true, true, true}));
  city->SetNoReadOnlyBackup();
  EXPECT_EQ(ReadOnlyPerRecord(city), (std::vector<bool>{false, false, false}));
}

// A record whose cell may change puts the grid into edit mode on its first editable cell, whether
// the grid always shows its editor or not; a grid that may not edit stays out of it.
TEST_F(MultiGridColumnReadOnly, AWritableRecordPutsTheGridIntoEditMode) {
  struct TCase {
    const char* what;
    businessui::TQvMultiGridOptions options;
    bool editing;
  };
  const TCase cases[] = {
      {"editor on demand", businessui::goAllowEdit, true},
      {"always shows the editor", businessui::goAllowEdit | businessui::goAlwaysShowEditor, true},
      {"editing not allowed", 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TQvMultiGridColumn* name = Column(u"NAME", 0);
    Column(u"CITY", 1);
    FGrid->SetOptions((FGrid->Options() & ~(businessui::goAllowEdit | businessui::goAlwaysShowEditor)) | c.options);
    Attach();
    FPeople.First();
    FGrid->SetEditMode(false);
    FPeople.Next();  // Bob: his name is locked, the city may change
    EXPECT_EQ(FGrid->EditMode(), c.editing);
    if (c.editing) {
      ASSERT_NE(FGrid->SelectedColumn(), nullptr);
      EXPECT_EQ(FGrid->SelectedColumn()->FieldName(), u"CITY");
      EXPECT_TRUE(name->ReadOnly());
    }
    FGrid->SetDataSource(nullptr);
    FGrid->ClearColums();
  }
}

}  // namespace multigrid_columns_test
