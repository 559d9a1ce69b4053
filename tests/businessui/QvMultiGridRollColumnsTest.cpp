// The multi-grid's roll columns over an in-memory dataset on the headless window system, with a roll
// of three banks: the texts shown and looked up, typed codes validated, the pick through the roll's
// window answered at once or later through the request messenger (message 1690).
#include "businessui/QvMultiGridRollColumns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "SiteTestSupport.h"
#include "business/BusinessClasses.h"
#include "business/BusinessDataDoubles.h"
#include "business/DataProtection.h"
#include "business/FieldAccess.h"
#include "business/MonikerFactoryDoubles.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "ui/Themes.h"
#include "components/QCLScrollingStyleHook.h"
#include "components/CmplQorva.h"
#include "core/HeadlessUI.h"
#include "core/QvError.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "base/ScopeGuard.h"
#include "profiler/ProfilerACe.h"
#include "profiler/AreaRecordingProfiler.h"
#include "runtime/QvApplicationContext.h"
#include "memdata/RxMemDS.h"
#include "runtime/QRLGuid.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"

namespace {

using namespace vcl;
using namespace businessui;

std::string S8(const String& AS) { return StringToUtf8(AS); }

const TGUID kBanks = GuidOf("{3F2B8C11-5A0D-4E7B-9C21-7D4E6A1B2C30}");
constexpr char16_t kNull[] = u"0000000000";

/// A roll that answers every operation with the empty value of its type.
class TStubRoll : public TInterfacedObject, public dynsql::IQvRoll {
  VCL_INTERFACES(TInterfacedObject, dynsql::IQvRoll)
 public:
  using TParams = core::TQvParameters;
  IPtr<core::IQvSite> GetRollSite() override { return {}; }
  void SetRollSite(const IPtr<core::IQvSite>&) override {}
  TGUID SiteClassID() override { return {}; }
  bool HasSiteCaching() override { return false; }
  Integer GetMask() override { return 0; }
#define ROLL_STUB_BODY
#include "RollStub.inc"
#undef ROLL_STUB_BODY
};

/// Three banks by identifier, code and name; counts what it is asked.
class TBankRoll : public TStubRoll {
 public:
  struct TBank {
    const char16_t* ID;
    const char16_t* Code;
    const char16_t* Name;
  };
  static constexpr TBank kRows[] = {{u"0000000008", u"0800", u"Česká spořitelna"},
                                    {u"0000000009", u"0300", u"ČSOB"},
                                    {u"0000000015", u"0100", u"Komerční banka"}};

  String GetNullID() override { return kNull; }
  String GetDefaultTextKey() override { return FDefaultTextKey; }
  void InitParams(TParams* AParams) override {
    ++FInitParams;
    AParams->GetOrCreateParam(core::dtString, u"_RollOwn")->SetAsString(u"1");
  }
  bool DeprecatedValidate(dynsql::TQvValidate AType, TParams* AParams, dynsql::TQvPrefillingMethod) override {
    ++FValidates;
    FLastParams.Assign(AParams);
    if (FProtectedSearch) throw business::EDataProtection_CannotRead(u"Položka je chráněna.");
    return FindBy(AParams, u"Code", AParams->ParamAsString(u"_Text", u""), false);
  }
  bool FindExact(const TParams* AParams) override {
    ++FFindExacts;
    return FindBy(const_cast<TParams*>(AParams), u"Code", AParams->ParamAsString(u"_Text", u""), false);
  }
  bool FindPart(const TParams* AParams) override {
    if (FProtectedSearch) throw business::EDataProtection_CannotRead(u"Položka je chráněna.");
    return FindBy(const_cast<TParams*>(AParams), u"Code", AParams->ParamAsString(u"_Text", u""), true);
  }
  bool LookUp(const TParams* AParams) override {
    ++FLookUps;
    if (FProtected) throw business::EDataProtection_CannotRead(u"Položka je chráněna.");
    auto* params = const_cast<TParams*>(AParams);
    const String id = AParams->ParamAsString(u"_ID", u"");
    for (const TBank& b : kRows)
      if (id == b.ID) {
        params->GetOrCreateParam(core::dtString, u"_Text")
            ->SetAsString(AParams->ParamAsString(u"_TextField", u"Code") == u"Name" ? b.Name : b.Code);
        return true;
      }
    params->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"");
    return false;
  }

  int FValidates = 0;
  int FFindExacts = 0;
  int FLookUps = 0;
  int FInitParams = 0;
  bool FProtected = false;
  /// Validating and searching by a part of the code raise the data-protection error.
  bool FProtectedSearch = false;
  String FDefaultTextKey;
  core::TQvParameters FLastParams;

 private:
  bool FindBy(TParams* AParams, const char16_t*, const String& AText, bool APrefix) {
    for (const TBank& b : kRows) {
      const String code = b.Code;
      if (APrefix ? !AText.empty() && code.starts_with(AText) : code == AText) {
        AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(b.ID);
        AParams->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(code);
        return true;
      }
    }
    return false;
  }
};

/// The banks with suggestions: every bank whose code begins with the typed text.
class TWhisperingBankRoll : public TBankRoll {
 public:
  bool HasWhisperer() override { return true; }
  IPtr<dynsql::IQvWhispererItems> GetWhispererItems(const String& AValue, bool AOnlyFirstItem,
                                                     const IPtr<business::IQvBusinessObject>&) override {
    ++FSuggestionSearches;
    auto items = New<dynsql::TQvWhispererItems>();
    for (const TBank& b : kRows)
      if (String(b.Code).starts_with(AValue)) {
        items->Add(New<dynsql::TQvWhispererItemAutoComplete>(b.ID, String(b.Code) + u" " + b.Name, u"").As<dynsql::IQvWhispererItem>());
        if (AOnlyFirstItem) break;
      }
    return items.As<dynsql::IQvWhispererItems>();
  }
  void ConfigWhisperer(const String& ATextField, const TParams*) override { FConfiguredField = ATextField; }
  int FSuggestionSearches = 0;
  String FConfiguredField;
};

/// The ShowRoll command as a script: every call goes to the window function given.
class TShowRollWindowScript : public qrl::TQvInterfacedObject, public IQvShowRoll {
  VCL_CLASS(TShowRollWindowScript, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvShowRoll)
 public:
  using TWindow = std::function<bool(TCustomForm*, const IPtr<dynsql::IQvRoll>&, core::TQvParameters*)>;
  explicit TShowRollWindowScript(TWindow AWindow) : FWindow(std::move(AWindow)) {}
  bool Execute(const IPtr<core::IQvContext>&, TCustomForm* AParentForm, const IPtr<dynsql::IQvRoll>& ARoll,
               core::TQvParameters* AParams, const String&) override {
    return FWindow(AParentForm, ARoll, AParams);
  }

 private:
  TWindow FWindow;
};

/// A form the grid counts as a site form: picks through the roll's window answer later.
class TSiteForm : public TForm, public qcl::IQvSiteForm {
  VCL_CLASS(TSiteForm, TForm)
 public:
  using TForm::TForm;
  HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override {
    if (AIid == qcl::IQvSiteForm::IID || AIid == IInterface::IID) {
      *AObj = static_cast<qcl::IQvSiteForm*>(this);
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

/// One payment with a bank reference in a grid with one roll column; the roll's window is a script:
/// fPick is the answer ("" closes it without a choice), fAsync makes the answer come later.
class RollColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeSiteRequestMessangerUnit();
    FData.FieldDefs().Add(u"BankID", ftString, 10);
    FData.FieldDefs().Add(u"Note", ftString, 20);
    FData.Open();
    FData.AppendRecord({Variant(String(u"0000000009")), Variant(String(u"a"))});
    FSource.SetDataSet(&FData);
    FContext->FRoll = FRoll.As<dynsql::IQvRoll>();
    InitializeQvShowRollUnit();
    ModuleIOC().Exchange(u"ShowRoll", [this] {
      return IPtr<IInterface>(static_cast<IQvShowRoll*>(New<TShowRollWindowScript>(
          [this](TCustomForm* AForm, const IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams) {
            return FWindow(AForm, ARoll, AParams);
          }).get()));
    });
    FWindow = [this](TCustomForm* AForm, const IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams) {
      ++FWindows;
      FWindowParams.Assign(AParams);
      FWindowForm = AForm;
      FWindowRoll = ARoll;
      if (FAsync) {
        AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
        return false;
      }
      if (FPick.empty()) return false;
      AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(FPick);
      AParams->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"picked");
      return true;
    };
  }
  void TearDown() override {
    FinalizeQvShowRollUnit();
    if (FData.State() != dsBrowse) FData.Cancel();
    if (FOrm) FOrm->Free();
    Application()->ProcessMessages();
    FinalizeSiteRequestMessangerUnit();
  }
  /// The grid on a form (a site form with AOnSite) with the bank column.
  TQvMultiGridRollColumn* MakeGrid(bool AOnSite = false) {
    FOrm = AOnSite ? new TSiteForm(nullptr) : new TForm(nullptr);
    FOrm->SetBounds(100, 100, 520, 300);
    FGrid = new TQvMultiGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 200);
    FGrid->SetParent(FOrm);
    auto context = FContext.As<core::IQvContext>();
    FGrid->OnGetContext = [context](TObject*) { return context; };
    auto* c = new TQvMultiGridRollColumn(FOrm);
    c->SetFieldName(u"BankID");
    c->SetClassID(qrl::QRLGuid::Pack(kBanks));
    c->SetParentComponent(FGrid);
    FGrid->SetDataSource(&FSource);
    FOrm->Show();
    Application()->ProcessMessages();
    return c;
  }
  String Stored() { return FData.FieldByName(u"BankID").AsString(); }
  /// A second column, on the payment's note, beside the bank.
  TQvMultiGridColumn* AddNoteColumn() {
    auto* note = new TQvMultiGridColumn(FOrm);
    note->SetFieldName(u"Note");
    note->SetOrder(1);
    note->SetParentComponent(FGrid);
    return note;
  }
  /// The site's later answer to the pick AColumn awaits: the record AID chosen, delivered now.
  void Answer(TQvMultiGridCustomRollColumn* AColumn, const char16_t* AID) {
    const TGUID site = GuidOf("{0B7E5D2A-8C41-4F3A-9E6B-1D2C3B4A5F63}");
    auto request = New<TQvValidateRequest>();
    request->SetParams(&FWindowParams);
    request->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
    request->SetResult(true);
    SiteRequestMessenger().Add(request->AsSiteRequest(), site, WM_QV_SITEREQUEST, AColumn);
    SiteRequestMessenger().Proceed(site);
    Application()->ProcessMessages();
    EXPECT_EQ(SiteRequestMessenger().Count(site), 0) << "the delivery is done";
  }

  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  cmpl::TRxMemoryData FData;
  TDataSource FSource;
  TForm* FOrm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
  IPtr<TBankRoll> FRoll = New<TBankRoll>();
  IPtr<sitetest::TSiteContext> FContext = New<sitetest::TSiteContext>();
  TShowRollWindowScript::TWindow FWindow;
  IPtr<dynsql::IQvRoll> FWindowRoll;
  String FPick;
  bool FAsync = false;
  int FWindows = 0;
  core::TQvParameters FWindowParams;
  TCustomForm* FWindowForm = nullptr;
};

TEST_F(RollColumnTest, CellsShowTheLookedUpTextWithoutAskingForEmptyIdentifiers) {
  auto* c = MakeGrid();
  EXPECT_EQ(c->Kind(), ckUser);
  EXPECT_TRUE(c->CompleteEnabled());
  EXPECT_EQ(c->GetEditLimit(), 0);
  struct Row {
    const char16_t* stored;
    const char16_t* textField;
    const char* shown;
    bool asks;
  };
  const Row rows[] = {
      {u"0000000009", u"Code", "0300", true},
      {u"0000000008", u"Name", "Česká spořitelna", true},
      {u"0000000000", u"Code", "", false},  // the empty identifier
      {u"          ", u"Code", "", false},
      {u"", u"Code", "", false},
      {u"0000000077", u"Code", "", true},   // a record the roll does not know
  };
  FData.Edit();
  for (const Row& row : rows) {
    SCOPED_TRACE(S8(row.stored));
    FData.FieldByName(u"BankID").SetAsString(row.stored);
    c->SetTextField(row.textField);
    const int asked = FRoll->FLookUps;
    EXPECT_EQ(S8(c->GetDisplayText()), row.shown);
    EXPECT_EQ(FRoll->FLookUps - asked, row.asks ? 1 : 0);
  }
  // Data protection hides the text instead of failing the paint.
  FData.FieldByName(u"BankID").SetAsString(u"0000000009");
  FRoll->FProtected = true;
  EXPECT_EQ(S8(c->GetDisplayText()), "*****");
  FRoll->FProtected = false;
  // The editor's text: the value read again from the field and its text looked up.
  c->SetTextField(u"Code");
  c->RefreshText();
  EXPECT_EQ(S8(c->DataText()), "0000000009");
  EXPECT_EQ(S8(c->GetText()), "0300");
}

TEST_F(RollColumnTest, TheTextEventFiltersThePaintedTextOnlyWhenAskedAndAHiddenColumnValidatesNothing) {
  auto* c = MakeGrid();
  struct TFilter : TObject {
    void Filter(TQvMultiGridCustomColumn*, String& AText) { AText = u"[" + AText + u"]"; }
  } filter;
  c->OnGetTextEvent = {&filter, &TFilter::Filter};
  FData.Edit();
  FData.FieldByName(u"BankID").SetAsString(u"0000000009");
  EXPECT_EQ(S8(c->GetDisplayText()), "0300");
  c->SetCallGetTextEvent(true);
  EXPECT_EQ(S8(c->GetDisplayText()), "[0300]");
  c->OnGetTextEvent = {};
  // A hidden column answers every validation without asking its roll.
  c->SetVisible(false);
  const int asked = FRoll->FValidates;
  EXPECT_TRUE(c->Validate(dynsql::vkFindExact));
  EXPECT_EQ(FRoll->FValidates, asked);
}

TEST_F(RollColumnTest, TheRollFollowsClassAndMaskAndTheTextFieldItsDefault) {
  auto* c = MakeGrid();
  const IPtr<dynsql::IQvRoll> first = c->Roll();
  ASSERT_TRUE(first);
  std::vector<std::string> loaded;
  c->OnAfterLoadRoll = [&](TObject*, const IPtr<dynsql::IQvRoll>&) { loaded.push_back("load"); };
  c->SetClassID(qrl::QRLGuid::Pack(kBanks));  // the same class keeps the roll
  c->Roll();
  EXPECT_TRUE(loaded.empty());
  c->SetSecurityMask(4);
  c->Roll();
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(FContext->FMaskAsked, 4);
  c->SetClassID(u"");
  EXPECT_FALSE(c->Roll()) << "no class, no roll";
  EXPECT_FALSE(c->Validate(dynsql::vkFindExact));

  c->SetClassID(qrl::QRLGuid::Pack(kBanks));
  c->SetTextField(u"");
  FRoll->FDefaultTextKey = u"Name";
  c->Roll();
  EXPECT_EQ(S8(c->TextField()), "Name");
  c->SetTextField(u"");
  FRoll->FDefaultTextKey = u"";
  EXPECT_EQ(S8(c->TextField()), "Code");
}

TEST_F(RollColumnTest, TheParameterSetCarriesValueEditorAndExtraLines) {
  auto* c = MakeGrid();
  c->Parameters()->SetText(u"=ignored\nA=1\nA=2\nOwner=Novák");
  FData.Edit();
  c->SetText(u"0800");
  const core::TQvParameters& p = FRoll->FLastParams;
  EXPECT_EQ(S8(p.ParamAsString(u"_Text", u"?")), "0800");
  EXPECT_EQ(S8(p.ParamAsString(u"_TextField", u"?")), "Code");
  ASSERT_TRUE(p.ParamExist(u"_ForcedField"));
  EXPECT_FALSE(p.ParamAsBoolean(u"_ForcedField", true));
  EXPECT_EQ(S8(p.ParamAsString(u"A", u"?")), "1") << "the first line of a name counts";
  EXPECT_EQ(S8(p.ParamAsString(u"Owner", u"?")), "Novák");
  EXPECT_FALSE(p.ParamExist(u"")) << "a line without a name is left out";
  EXPECT_EQ(S8(p.ParamAsString(u"_RollOwn", u"?")), "1") << "the roll adds its own inside a validation";
  ASSERT_TRUE(p.ParamExist(u"_Rect"));
  EXPECT_EQ(p.ParamByName(u"_Rect")->AsBytes().size(), 16u);
  EXPECT_FALSE(p.ParamExist(u"_AsyncRequestObject")) << "not on a site form";
  c->SetForcedField(true);
  core::TQvParameters forced;
  c->FillParams(&forced, dynsql::vkLookUp);
  EXPECT_FALSE(forced.ParamExist(u"_ForcedField"));
  EXPECT_FALSE(forced.ParamExist(u"_RollOwn")) << "outside a validation the roll adds nothing";
}

TEST_F(RollColumnTest, TypedCodesAreValidatedAndUnknownOnesEmptyTheValue) {
  auto* c = MakeGrid();
  struct Row {
    const char16_t* typed;
    const char* stored;
  };
  const Row rows[] = {{u"0800", "0000000008"}, {u"0100", "0000000015"}, {u"9999", "0000000000"}, {u"", "0000000000"}};
  FData.Edit();
  for (const Row& row : rows) {
    SCOPED_TRACE(S8(row.typed));
    FData.FieldByName(u"BankID").SetAsString(u"0000000009");
    c->SetText(row.typed);
    EXPECT_EQ(S8(Stored()), row.stored);
    EXPECT_EQ(S8(c->DataText()), row.stored);
  }
  // A read-only column keeps the value and asks nobody.
  FData.FieldByName(u"BankID").SetAsString(u"0000000009");
  c->SetReadOnly(true);
  const int asked = FRoll->FValidates;
  c->SetText(u"0800");
  EXPECT_EQ(FRoll->FValidates, asked);
  EXPECT_EQ(S8(Stored()), "0000000009");
}

TEST_F(RollColumnTest, AProtectedRollKeepsTheValueAndCompletesNothingWithoutAnError) {
  auto* c = MakeGrid();
  FData.Edit();
  FData.FieldByName(u"BankID").SetAsString(u"0000000009");
  FRoll->FProtectedSearch = true;
  c->SetText(u"0800");  // no error reaches the user
  EXPECT_EQ(S8(Stored()), "0000000009") << "the protected answer names no other record";
  EXPECT_EQ(S8(c->GetText()), "0300") << "the kept record's own code is shown again";
  String typed = u"08";
  EXPECT_FALSE(c->Complete(typed));
  EXPECT_EQ(S8(typed), "08");
  FRoll->FProtectedSearch = false;
  c->SetText(u"0800");
  EXPECT_EQ(S8(Stored()), "0000000008");
}

TEST_F(RollColumnTest, ThroughTheGridsEditorACodeIsWrittenAndShown) {
  auto* c = MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  ASSERT_EQ(FGrid->SelectedColumn(), c);
  TQvInplaceEdit* edit = FGrid->InplaceEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(S8(edit->Text()), "0300");
  EXPECT_EQ(edit->EditStyle(), esEllipsis);
  edit->SelectAll();
  FWs.TypeText(u"0100");
  FWs.PressKey(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(c->GetDisplayText()), "0100");
}

TEST_F(RollColumnTest, APickIsWrittenAtOnceAndACancelledOneChangesNothing) {
  auto* c = MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FPick = u"0000000008";
  FGrid->EditButtonClick();
  EXPECT_EQ(FWindows, 1);
  EXPECT_EQ(FWindowForm, FOrm);
  EXPECT_EQ(FRoll->FValidates, 0) << "the pick is taken without asking the roll again";
  EXPECT_EQ(S8(Stored()), "0000000008");
  EXPECT_EQ(S8(c->GetDisplayText()), "0800");
  EXPECT_EQ(S8(FGrid->InplaceEdit()->Text()), "0800");
  EXPECT_FALSE(c->IDSelectedFromRoll()) << "written";
  EXPECT_FALSE(c->InAsyncRequest());

  FPick = u"";
  EXPECT_THROW(c->UserAction(), EAbort);
  EXPECT_EQ(S8(Stored()), "0000000008");
  // A read-only column opens no window.
  c->SetReadOnly(true);
  c->UserAction();
  EXPECT_EQ(FWindows, 2);
}

TEST_F(RollColumnTest, APickTheRecordRefusesIsReportedAndNotStored) {
  MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  struct TRefusal : TObject {
    void Validate(TField*) { throw Exception(u"Banka je zablokována."); }
  } refusal;
  FData.FieldByName(u"BankID").OnValidate = {&refusal, &TRefusal::Validate};
  TScopeExit release([&] { FData.FieldByName(u"BankID").OnValidate = {}; });
  FPick = u"0000000008";
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi(&ui);
  FGrid->EditButtonClick();  // the grid reports the refusal
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(Stored(), u"0000000008");
  EXPECT_TRUE(FGrid->EditMode()) << "the cell stays open for another try";
}

// After a pick the record refused, the code the user types instead is the value: it is validated
// and written, not the refused pick again under the typed code.
TEST_F(RollColumnTest, ACodeTypedAfterARefusedPickIsTheValueWritten) {
  auto* c = MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  struct TRefusal : TObject {
    void Validate(TField* AField) {
      if (AField->AsString() == u"0000000008") throw Exception(u"Banka je zablokována.");
    }
  } refusal;
  FData.FieldByName(u"BankID").OnValidate = {&refusal, &TRefusal::Validate};
  TScopeExit release([&] { FData.FieldByName(u"BankID").OnValidate = {}; });
  FPick = u"0000000008";
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi(&ui);
  FWs.PressKey(VK_RETURN, ssCtrl);  // the pick is refused and reported
  Application()->ProcessMessages();
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  FGrid->InplaceEdit()->SelectAll();
  FWs.TypeText(u"0100");
  FWs.PressKey(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "the typed bank is not refused";
  EXPECT_EQ(S8(c->DataText()), "0000000015");
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(FGrid->InplaceEdit()->Text()), "0100");
}

TEST_F(RollColumnTest, TheRollsWindowShowsTheColumnsOwnRoll) {
  auto* c = MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  const IPtr<dynsql::IQvRoll> own = c->Roll();
  ASSERT_TRUE(own);
  // The factory would hand out another roll now: the window still shows the one the column holds.
  IPtr<TBankRoll> other = New<TBankRoll>();
  FContext->FRoll = other.As<dynsql::IQvRoll>();
  FPick = u"0000000008";
  FGrid->EditButtonClick();
  ASSERT_EQ(FWindows, 1);
  EXPECT_EQ(FWindowRoll.get(), own.get());
  EXPECT_EQ(S8(Stored()), "0000000008");
  EXPECT_GT(FRoll->FInitParams, 0) << "the column's roll added its parameters";
  EXPECT_EQ(other->FInitParams, 0);
}

using profilertest::TAreaRecordingProfilerACe;

TEST_F(RollColumnTest, TheEllipsisActionIsBracketedByTheComponentProfilerAlsoWhenItFails) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi(&ui);
  qrl::InitializeAppContextUnit();
  auto service = New<TAreaRecordingProfilerACe>();
  auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  internals->RegisterExtension(profiler::IQvProfilerACe::IID, service.As<IInterface>());
  TScopeExit unregister([&] { internals->UnregisterExtension(profiler::IQvProfilerACe::IID, true); });
  MakeGrid();
  FGrid->SetName(u"gPayments");
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FPick = u"0000000008";
  FWindow = [&, inner = FWindow](TCustomForm* AForm, const IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams) {
    service->Events.push_back("window");
    return inner(AForm, ARoll, AParams);
  };
  FGrid->EditButtonClick();
  const std::vector<std::string> picked = {"CPNT enter gPayments.EditButtonClick", "window",
                                           "CPNT exit gPayments.EditButtonClick"};
  EXPECT_EQ(service->Events, picked);
  service->Events.clear();
  FPick = u"";  // closed without a choice: the silent end passes on, the bracket is closed
  EXPECT_THROW(FGrid->EditButtonClick(), EAbort);
  EXPECT_EQ(service->Events, picked);
  service->Events.clear();
  FWindow = [](TCustomForm*, const IPtr<dynsql::IQvRoll>&, core::TQvParameters*) -> bool {
    throw core::QvError(77, u"Roletka není dostupná", core::esSerious);
  };
  FGrid->EditButtonClick();
  const std::vector<std::string> failed = {"CPNT enter gPayments.EditButtonClick", "CPNT exit gPayments.EditButtonClick"};
  EXPECT_EQ(service->Events, failed);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

TEST_F(RollColumnTest, AFailingRollWindowIsReportedInTheGridsErrorBoxAndChangesNothing) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi(&ui);
  MakeGrid();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FWindow = [](TCustomForm*, const IPtr<dynsql::IQvRoll>&, core::TQvParameters*) -> bool {
    throw core::QvError(77, u"Roletka není dostupná", core::esSerious);
  };
  FGrid->EditButtonClick();  // the error does not leave the grid
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(S8(ui.MessageBoxes()[0].Caption), "Chyba");
  EXPECT_EQ(S8(ui.MessageBoxes()[0].Text), "Roletka není dostupná");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdExclamation);
  EXPECT_EQ(S8(Stored()), "0000000009");
  EXPECT_TRUE(FGrid->EditMode());
}

TEST_F(RollColumnTest, OnASiteFormThePickWaitsForItsAnswer) {
  auto* c = MakeGrid(true);
  FData.Edit();
  FAsync = true;
  c->UserAction();
  EXPECT_TRUE(c->InAsyncRequest());
  EXPECT_EQ(FWindowParams.ParamByName(u"_AsyncRequestObject")->AsObject(), static_cast<TObject*>(c));
  EXPECT_EQ(S8(Stored()), "0000000009") << "nothing written before the answer";
  try {
    c->Validate(dynsql::vkFindExact);
    ADD_FAILURE() << "a validation while the answer is awaited";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 2501);
  }

  const TGUID site = GuidOf("{0B7E5D2A-8C41-4F3A-9E6B-1D2C3B4A5F60}");
  auto answer = [&](const char16_t* AID, bool AResult) {
    auto request = New<TQvValidateRequest>();
    request->SetParams(&FWindowParams);
    request->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
    request->GetParams()->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"x");
    request->SetResult(AResult);
    SiteRequestMessenger().Add(request->AsSiteRequest(), site, WM_QV_SITEREQUEST, c);
    SiteRequestMessenger().Proceed(site);
    EXPECT_EQ(SiteRequestMessenger().Count(site), 0) << "the delivery is done";
  };
  // The user closed the docked roll without a choice: nothing changes, nothing is written.
  answer(u"0000000015", false);
  EXPECT_FALSE(c->InAsyncRequest());
  EXPECT_EQ(S8(Stored()), "0000000009");

  c->UserAction();
  ASSERT_TRUE(c->InAsyncRequest());
  // The site's answer text ("x") is not the column's text field: the chosen record counts.
  answer(u"0000000015", true);
  EXPECT_FALSE(c->InAsyncRequest());
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(c->GetDisplayText()), "0100");
  EXPECT_EQ(FRoll->FValidates, 0) << "the pick is not looked up again";
  EXPECT_FALSE(c->IDSelectedFromRoll());
  // An answer nobody waits for any more changes nothing.
  answer(u"0000000008", true);
  EXPECT_EQ(S8(Stored()), "0000000015");
}

TEST_F(RollColumnTest, AColumnFreedWhileItsAnswerIsAwaitedIsNotReached) {
  auto* c = MakeGrid(true);
  FData.Edit();
  FAsync = true;
  c->UserAction();
  const TGUID site = GuidOf("{0B7E5D2A-8C41-4F3A-9E6B-1D2C3B4A5F61}");
  auto request = New<TQvValidateRequest>();
  request->SetResult(true);
  SiteRequestMessenger().Add(request->AsSiteRequest(), site, WM_QV_SITEREQUEST, c);
  delete c;
  EXPECT_EQ(SiteRequestMessenger().Count(site), 0);
  SiteRequestMessenger().Proceed(site);
}

TEST_F(RollColumnTest, CopiedRowsHoldEachTextFieldOfARollOnceAndLookupTextsAsTextsWithoutField) {
  auto* code = MakeGrid();
  code->SetCaption(u"Kód");
  auto add = [&](TQvMultiGridCustomColumn* AColumn, const char16_t* AField, const char16_t* ACaption, Integer AOrder) {
    AColumn->SetFieldName(AField);
    AColumn->SetCaption(ACaption);
    AColumn->SetOrder(AOrder);
    AColumn->SetParentComponent(FGrid);
  };
  auto* name = new TQvMultiGridRollColumn(FOrm);
  name->SetClassID(qrl::QRLGuid::Pack(kBanks));
  name->SetTextField(u"Name");
  add(name, u"BankID", u"Banka", 1);
  auto* again = new TQvMultiGridRollColumn(FOrm);  // the code once more: exported once
  again->SetClassID(qrl::QRLGuid::Pack(kBanks));
  add(again, u"BankID", u"Kód 2", 2);
  auto* note = new TQvMultiGridLookupColumn(FOrm);
  note->Values()->SetText(u"Ano \"1\"=a");
  add(note, u"Note", u"Poznámka", 3);
  FData.Edit();
  FData.FieldByName(u"BankID").SetAsString(u"0000000008");
  FData.Post();
  std::vector<TQvMultiGridCustomColumn*> columns;
  EXPECT_EQ(S8(FGrid->GetTitleForClipboard(columns)), "Kód\tBanka\tPoznámka");
  EXPECT_EQ(S8(FGrid->GetRowForClipboard(columns)), "\"0800\"\t\"Česká spořitelna\"\t\"Ano \"1\"\"");
}

TEST_F(RollColumnTest, CompletionTakesThePartsRecord) {
  auto* c = MakeGrid();
  String text = u"08";
  EXPECT_TRUE(c->Complete(text));
  EXPECT_EQ(S8(text), "0800");
  EXPECT_EQ(S8(c->DataText()), "0000000008");
  text = u"7";
  EXPECT_FALSE(c->Complete(text));
  EXPECT_EQ(S8(text), "7");
}

/// The grid's editor over a roll whose banks are suggested while typing.
class RollSuggestionTest : public RollColumnTest {
 protected:
  void SetUp() override {
    RollColumnTest::SetUp();
    FContext->FRoll = FWhispering.As<dynsql::IQvRoll>();
  }
  TQvInplaceEdit* OpenEditor() {
    MakeGrid();
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    return FGrid->InplaceEdit();
  }
  void Type(const char16_t* AText) {
    FWs.TypeText(AText);
    Application()->ProcessMessages();
  }
  void Press(Word AKey, TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    Application()->ProcessMessages();
  }
  void Wait(Cardinal AMs) {
    FWs.Wait(AMs);
    Application()->ProcessMessages();
  }
  IPtr<TWhisperingBankRoll> FWhispering = New<TWhisperingBankRoll>();
};

TEST_F(RollSuggestionTest, TypedTextShowsSuggestionsAfterThePauseAndEnterTakesOne) {
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  Type(u"0");
  EXPECT_TRUE(edit->SuggestionPending());
  EXPECT_EQ(FWhispering->FSuggestionSearches, 0) << "nothing is looked for before the pause";
  EXPECT_EQ(S8(FWhispering->FConfiguredField), "Code");
  EXPECT_EQ(S8(edit->Text()), "0") << "a roll column does not complete in place";
  Wait(700);
  ASSERT_NE(edit->SuggestionPopup(), nullptr);
  EXPECT_TRUE(edit->SuggestionPopup()->Visible());
  EXPECT_EQ(edit->SuggestionPopup()->ItemCount(), 3);
  Press(VK_DOWN);  // moves in the suggestions, not to another record
  EXPECT_TRUE(edit->SuggestionPopup()->Visible());
  Press(VK_RETURN);
  EXPECT_FALSE(edit->SuggestionPopup()->Visible());
  EXPECT_EQ(S8(Stored()), "0000000009") << "the second suggestion, 0300";
  EXPECT_EQ(S8(edit->Text()), "0300");
}

TEST_F(RollSuggestionTest, EnterBeforeThePauseTakesTheFirstSuggestionAndBlankTextClosesTheList) {
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  Type(u"01");
  ASSERT_TRUE(edit->SuggestionPending());
  Press(VK_RETURN);
  EXPECT_FALSE(edit->SuggestionPending());
  EXPECT_EQ(S8(Stored()), "0000000015");

  edit->SelectAll();
  Type(u"0");
  Wait(700);
  ASSERT_TRUE(edit->SuggestionPopup()->Visible());
  Press(VK_BACK);  // Backspace as the keyboard gives it: the key, then its character
  Type(u"\b");
  EXPECT_EQ(S8(edit->Text()), "");
  EXPECT_FALSE(edit->SuggestionPopup()->Visible()) << "an empty text closes the suggestions";
  EXPECT_FALSE(edit->SuggestionPending());
}

TEST_F(RollSuggestionTest, UpBeforeThePauseTakesALoneSuggestionWithoutShowingTheList) {
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  Type(u"01");  // one bank's code begins so: 0100
  ASSERT_TRUE(edit->SuggestionPending());
  Press(VK_UP);
  EXPECT_FALSE(edit->SuggestionPending());
  EXPECT_FALSE(edit->SuggestionPopup()->Visible());
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(edit->Text()), "0100");
}

TEST_F(RollSuggestionTest, ClosingTheRollDropDownTakesTheSuggestionForTheTypedText) {
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  Type(u"01");
  ASSERT_TRUE(edit->SuggestionPending());
  FGrid->CloseRollDropDown();
  EXPECT_FALSE(edit->SuggestionPending());
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(edit->Text()), "0100");
  edit->SelectAll();
  Type(u"0");
  Wait(700);
  ASSERT_TRUE(edit->SuggestionPopup()->Visible());
  FGrid->CloseRollDropDown();
  EXPECT_FALSE(edit->SuggestionPopup()->Visible());
  EXPECT_EQ(S8(Stored()), "0000000008") << "the selected (first) suggestion, 0800";
}

// Tab out of the grid's only cell with the suggestions open takes the selected suggestion before
// the focus leaves.
TEST_F(RollSuggestionTest, TabLeavingTheGridTakesTheOpenSuggestionFirst) {
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  auto* other = new TEdit(FOrm);
  other->SetBounds(0, 220, 100, 20);
  other->SetParent(FOrm);
  edit->SelectAll();
  Type(u"0");
  Wait(700);
  ASSERT_TRUE(edit->SuggestionPopup()->Visible());
  Press(VK_TAB, ssShift);  // back from the first cell of the first record: the focus leaves the grid
  EXPECT_FALSE(edit->SuggestionPopup()->Visible());
  EXPECT_EQ(S8(Stored()), "0000000008") << "the selected (first) suggestion, 0800";
}

// The wheel moves records only while the roll column's suggestions are closed.
TEST_F(RollSuggestionTest, TheWheelLeavesTheRecordWhileTheSuggestionsAreOpen) {
  FData.AppendRecord({Variant(String(u"0000000008")), Variant(String(u"b"))});
  FData.First();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  Type(u"0");
  Wait(700);
  ASSERT_TRUE(edit->SuggestionPopup()->Visible());
  FWs.Wheel(FGrid->Handle(), {30, FGrid->RowHeight() + 5}, -1);
  Application()->ProcessMessages();
  EXPECT_EQ(FData.RecNo(), 1);
  Press(VK_ESCAPE);
  ASSERT_FALSE(edit->SuggestionPopup()->Visible());
  FWs.Wheel(FGrid->Handle(), {30, FGrid->RowHeight() + 5}, -1);
  Application()->ProcessMessages();
  EXPECT_EQ(FData.RecNo(), 2) << "closed: the wheel moves on";
}

// ---- the object roll column ----

constexpr Integer kBankCode = 7;
const TGUID kPaymentClass = GuidOf("{6B1E2D40-8C3F-4A57-9E12-5D0A7B3C9F41}");

std::vector<business::test::TFieldPlan> PaymentFields() {
  return {{u"ID", core::dtInteger, 0, {business::fkPersistent}, u""},
          {u"BankID", core::dtString, 10, {business::fkPersistent}, u"Banka"},
          {u"Note", core::dtString, 20, {business::fkPersistent}, u"Pozn."}};
}

/// A payment that holds its bank field itself: it says whether the field is forced and editable,
/// adds a parameter of its own to every pick, hears the validations and hides what it is told to.
class TPayment : public business::test::TBusinessDataDouble,
                 public business::IQvBOFieldAccess,
                 public dynsql::IQvBusinessObjectDataProtection {
  VCL_CLASS(TPayment, business::test::TBusinessDataDouble)
  VCL_INTERFACES(business::test::TBusinessDataDouble, business::IQvBOFieldAccess,
                 dynsql::IQvBusinessObjectDataProtection)
 public:
  TPayment() : business::test::TBusinessDataDouble(PaymentFields()) {}
  IPtr<IInterface> GetFieldHolder(const String& APath) override {
    return APath == u"BankID" || APath == u"Note" ? IPtr<IInterface>(static_cast<business::IQvBOFieldAccess*>(this))
                                                   : nullptr;
  }
  Integer GetFieldCode(const String& AName) override { return AName == u"BankID" ? kBankCode : AName == u"Note" ? 8 : 0; }
  bool IsFieldForced(Integer ACode) override { return ACode == kBankCode && FForced; }
  bool FillFieldRollParams(Integer ACode, business::TQvBOFieldRollParams& AParams) override {
    if (ACode != kBankCode) return false;
    AParams.Add(u"Firm", String(u"F1"), business::pkRelated);
    return true;
  }
  void FieldRollValidating(Integer ACode, business::TQvBOFieldRollParams& AParams, business::TQvValidate AKind) override {
    FHeard.push_back("before " + std::to_string(ACode) + " kind " + std::to_string(AKind) + " firm " +
                     S8(AParams.Params().ParamAsString(u"Firm", u"")));
  }
  void FieldRollValidated(Integer ACode, business::TQvValidate AKind, business::TQvBOFieldRollParams& AParams,
                          bool AResult) override {
    FHeard.push_back("after " + std::to_string(ACode) + " kind " + std::to_string(AKind) + " result " +
                     std::to_string(AResult) + " id " + S8(AParams.Params().ParamAsString(u"_ID", u"")));
  }
  bool CanEditField(Integer ACode) override { return !(ACode == kBankCode && FLocked); }
  bool IsFieldAccessible(const String& APath) override {
    FAskedPaths.push_back(S8(APath));
    return !FHidden;
  }
  void LinkFieldChanged() override {}

  bool FForced = false;
  bool FLocked = false;
  bool FHidden = false;
  std::vector<std::string> FHeard;
  std::vector<std::string> FAskedPaths;
};

/// The payments' class definition: its bank field picks from the banks' roll with mask 3.
class TPaymentClass : public TInterfacedObject, public business::IQvBusinessClass, public business::IQvBOFieldAccess {
  VCL_INTERFACES(TInterfacedObject, business::IQvBusinessClass, business::IQvBOFieldAccess)
 public:
  Integer ObjectCount() override { return 0; }
  String GetObjectDisplayName(const String&) override { return {}; }
  TGUID GetSecurityID() override { return {}; }
  void AllOIDs(TStrings*) override {}
  String GetDisplayTypeName() override { return u"Platba"; }
  IPtr<IInterface> GetFieldHolder(const String& APath) override {
    return APath == u"BankID" || APath == u"Note" ? IPtr<IInterface>(static_cast<business::IQvBOFieldAccess*>(this))
                                                   : nullptr;
  }
  Integer GetFieldCode(const String& AName) override { return AName == u"BankID" ? kBankCode : AName == u"Note" ? 8 : 0; }
  bool GetFieldRoll(Integer ACode, TGUID& ARollClassID, Integer& ARollMask) override {
    if (ACode != kBankCode) return false;
    ARollClassID = kBanks;
    ARollMask = 3;
    return true;
  }
};

class TPaymentSpace : public business::test::TObjectSpaceDouble {
 public:
  IPtr<business::IQvBusinessClass> GetBusinessClass(const TGUID& ACLSID) override {
    return ACLSID == kPaymentClass ? New<TPaymentClass>().As<business::IQvBusinessClass>() : nullptr;
  }
};

/// Two payments in a business-object dataset shown by a grid with one object roll column.
class ObjectRollColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSpace->AppContext = business::test::ContextWithFactory(FFactory);
    FSpace->Dummies[kPaymentClass] = New<business::test::TBusinessDataDouble>(PaymentFields());
    for (int id : {1, 2}) {
      IPtr<TPayment> p = New<TPayment>();
      p->OID = u"000000000" + IntToStr(id);
      p->Values.ParamByName(u"ID")->SetAsInteger(id);
      p->Values.ParamByName(u"BankID")->SetAsString(u"0000000009");
      FPayments.push_back(p);
    }
    FData.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kPaymentClass));
    FData.OnGetObjectSpace = FGetSpace.Method();
    FData.OnOpen = FOnOpen.Method();
    FData.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    FData.Open();
    FSource.SetDataSet(&FData);
    FContext->FRoll = FRoll.As<dynsql::IQvRoll>();
    FOrm = new TForm(nullptr);
    FGrid = new TQvMultiGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 200);
    FGrid->SetParent(FOrm);
    auto context = FContext.As<core::IQvContext>();
    FGrid->OnGetContext = [context](TObject*) { return context; };
    FGrid->SetDataSource(&FSource);
  }
  void TearDown() override {
    FOrm->Free();
    FData.Close();
  }
  TQvMultiGridObjectRollColumn* AddColumn(const char16_t* AField) {
    auto* c = new TQvMultiGridObjectRollColumn(FOrm);
    c->SetParentComponent(FGrid);
    c->SetFieldName(AField);
    return c;
  }
  TPayment& Current() { return *FPayments[FData.RecNo() - 1]; }

  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FUiInstalled{&FUi};
  IPtr<TPaymentSpace> FSpace = New<TPaymentSpace>();
  IPtr<business::test::TMonikerFactoryDouble> FFactory = New<business::test::TMonikerFactoryDouble>();
  std::vector<IPtr<TPayment>> FPayments;
  dynsql::TQvObjectDataSet FData;
  TDataSource FSource;
  dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> FGetSpace{
      [this](TObject*) { return IPtr<business::IQvObjectSpace>(FSpace); }};
  dynsql_test::THandler<void(TDataSet*)> FOnOpen{[this](TDataSet*) {
    for (auto& p : FPayments) FData.AddMoniker(business::test::TBusinessMonikerDouble::Of(p));
  }};
  IPtr<TBankRoll> FRoll = New<TBankRoll>();
  IPtr<sitetest::TSiteContext> FContext = New<sitetest::TSiteContext>();
  TForm* FOrm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
};

TEST_F(ObjectRollColumnTest, TheRollComesFromTheClassDefinitionOfTheBoundField) {
  auto* bank = AddColumn(u"BankID");
  EXPECT_EQ(S8(bank->ClassID()), S8(qrl::QRLGuid::Pack(kBanks)));
  EXPECT_EQ(bank->SecurityMask(), 3);
  ASSERT_TRUE(bank->Roll());
  EXPECT_EQ(FContext->FRollAsked, kBanks);
  EXPECT_EQ(FContext->FMaskAsked, 3);
  EXPECT_EQ(S8(bank->GetDisplayText()), "0300");
  // A field without a roll and a grid without a business-object dataset: the null class, no roll.
  const std::string none = S8(qrl::QRLGuid::Pack(TGUID{}));
  bank->SetFieldName(u"Note");
  EXPECT_EQ(S8(bank->ClassID()), none);
  EXPECT_EQ(bank->SecurityMask(), 0);
  EXPECT_FALSE(bank->Roll());
  bank->SetFieldName(u"BankID");
  EXPECT_EQ(bank->SecurityMask(), 3);
  FGrid->SetDataSource(nullptr);
  bank->ResolveObjectRoll();
  EXPECT_EQ(S8(bank->ClassID()), none);
  EXPECT_EQ(bank->SecurityMask(), 0);
}

TEST_F(ObjectRollColumnTest, ALoadedGridResolvesTheRollOfEachObjectRollColumnAgain) {
  auto* bank = AddColumn(u"BankID");
  // Something set another class before the form was completely read.
  bank->SetClassID(qrl::QRLGuid::Pack(GuidOf("{6A1C2B3D-4E5F-4071-8293-A4B5C6D7E8F9}")));
  bank->SetSecurityMask(0);
  FGrid->Loaded();
  EXPECT_EQ(S8(bank->ClassID()), S8(qrl::QRLGuid::Pack(kBanks)));
  EXPECT_EQ(bank->SecurityMask(), 3);
}

TEST_F(ObjectRollColumnTest, TheCurrentObjectForcesFillsAndHearsTheValidations) {
  auto* bank = AddColumn(u"BankID");
  core::TQvParameters params;
  bank->FillParams(&params, dynsql::vkFindExact);
  EXPECT_FALSE(params.ParamAsBoolean(u"_ForcedField", true));  // not forced: "_ForcedField" False
  EXPECT_EQ(S8(params.ParamAsString(u"Firm", u"")), "F1");      // the object's own parameter
  EXPECT_EQ(FRoll->FInitParams, 1);                              // the roll took the object's record
  ASSERT_EQ(Current().FHeard.size(), 1u);
  EXPECT_EQ(Current().FHeard[0], "before 7 kind 0 firm F1");
  Current().FForced = true;
  bank->FillParams(&params, dynsql::vkLookUp);
  EXPECT_FALSE(params.ParamByName(u"_ForcedField"));  // a forced field leaves the switch out

  // A typed code validated: the object hears the kind before and the result after.
  Current().FHeard.clear();
  FData.Edit();
  bank->SetText(u"0100");
  EXPECT_EQ(S8(FData.FieldByName(u"BankID").AsString()), "0000000015");
  const std::vector<std::string>& heard = Current().FHeard;
  EXPECT_NE(std::find(heard.begin(), heard.end(), "after 7 kind 0 result 1 id 0000000015"), heard.end());
  // The field's change then refreshes the edited row's text: the new code's name is looked up.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "before 7 kind 2 firm F1");
  FData.Cancel();
}

TEST_F(ObjectRollColumnTest, TheObjectDecidesWhetherTheCellMayBeEdited) {
  auto* bank = AddColumn(u"BankID");
  auto* note = new TQvMultiGridColumn(FOrm);
  note->SetParentComponent(FGrid);
  note->SetFieldName(u"Note");
  struct Case {
    bool locked, hidden;
    bool bankReadOnly, noteReadOnly;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, true, false},   // the payment denies editing the bank's code
      {false, true, true, false},   // the bank's text is hidden from the user: the roll column only
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.locked) + std::to_string(k.hidden));
    Current().FLocked = k.locked;
    Current().FHidden = k.hidden;
    bank->UpdateReadOnly();
    note->UpdateReadOnly();
    EXPECT_EQ(bank->ReadOnly(), k.bankReadOnly);
    EXPECT_EQ(note->ReadOnly(), k.noteReadOnly);
  }
  ASSERT_FALSE(Current().FAskedPaths.empty());
  EXPECT_EQ(Current().FAskedPaths.back(), "BankID.Code");
  // The column's own flag still holds when the object allows editing.
  Current().FLocked = Current().FHidden = false;
  note->SetReadOnly(true);
  note->UpdateReadOnly();
  EXPECT_TRUE(note->ReadOnly());
}

TEST(MultiGridUnit, RegistersItsClassesByNameOnceAndTakesThemBackAtTheLastEnd) {
  ASSERT_EQ(GetClass(u"TQvMultiGridObjectRollColumn"), nullptr);
  InitializeQvMultiGridUnit();
  InitializeQvMultiGridUnit();
  EXPECT_EQ(GetClass(u"TQvMultiGridObjectRollColumn"), TQvMultiGridObjectRollColumn::StaticClass());
  EXPECT_EQ(GetClass(u"TQvMultiGridNumericTimeColumn"), TQvMultiGridNumericTimeColumn::StaticClass());
  EXPECT_EQ(vcl::TStyleManager::FindStyleHook(TQvMultiGrid::StaticClass()), &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>)
      << "the grid scrolls under a custom style like the other grids";
  FinalizeQvMultiGridUnit();
  EXPECT_NE(GetClass(u"TQvMultiGrid"), nullptr) << "one start is still open";
  FinalizeQvMultiGridUnit();
  EXPECT_EQ(GetClass(u"TQvMultiGrid"), nullptr);
  EXPECT_NE(vcl::TStyleManager::FindStyleHook(TQvMultiGrid::StaticClass()), &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>);
  FinalizeQvMultiGridUnit();  // an end without a start does nothing
  EXPECT_EQ(GetClass(u"TQvMultiGrid"), nullptr);
}

// The suggestion taken is written into the field, whose OnChange may close the form for good (the
// record chosen ends the dialog): the key that took it touches nothing of the freed editor afterwards.
TEST_F(RollSuggestionTest, ATakenSuggestionWhoseFieldHandlerFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCloser : TObject {
    TForm** Form = nullptr;
    int Count = 0;
    void Run(TField*) {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
  } closer;
  closer.Form = &FOrm;
  struct TCase {
    const char* What;
    bool Shown;  // the list shown after the pause
    Word Key;
  };
  const TCase cases[] = {{"Enter before the pause", false, VK_RETURN},
                         {"Up before the pause (a lone suggestion)", false, VK_UP},
                         {"Enter on the shown list", true, VK_RETURN}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    edit->SelectAll();
    Type(u"01");
    if (c.Shown) {
      edit->SelectAll();
      Type(u"0");
      Wait(700);
      ASSERT_TRUE(edit->SuggestionPopup()->Visible());
    }
    closer.Count = 0;
    FData.FieldByName(u"BankID").OnChange = {&closer, &TCloser::Run};
    Press(c.Key);
    FData.FieldByName(u"BankID").OnChange = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
  }
}

}  // namespace

namespace {

/// Closes the form for good from whichever handler it is hung on.
struct TRollFormCloser : TObject {
  TForm** Form = nullptr;
  int Count = 0;
  void Field(TField*) { Run(); }
  void Text(TField* AField, String& AText, bool) {
    AText = AField->AsString();
    Run();
  }
  void Run() {
    ++Count;
    if (*Form) std::exchange(*Form, nullptr)->Free();
  }
};

// The roll's window, the validation hooks and the field's handlers of the value written may close
// the form for good (the record picked ends the dialog): the pick or the typed code then touches
// nothing of the freed column, grid or roll.
TEST_F(RollColumnTest, APickOrCodeWhoseHandlerFreesTheFormLeavesTheFreedColumnUntouched) {
  TRollFormCloser closer;
  closer.Form = &FOrm;
  enum TWhere { wField, wAfterValidate, wWindow };
  struct TCase {
    const char* What;
    TWhere Where;
    bool Typed;  // a code typed and Enter, else Ctrl+Enter picks through the roll's window
  };
  const TCase cases[] = {{"the field's OnChange on a pick", wField, false},
                         {"OnAfterValidate of a pick", wAfterValidate, false},
                         {"the roll's window", wWindow, false},
                         {"the field's OnChange on a typed code", wField, true},
                         {"OnAfterValidate of a typed code", wAfterValidate, true}};
  const TShowRollWindowScript::TWindow window = FWindow;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    auto* c = MakeGrid();
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    FPick = u"0000000008";
    closer.Count = 0;
    FWindow = window;
    if (k.Where == wField) FData.FieldByName(u"BankID").OnChange = {&closer, &TRollFormCloser::Field};
    if (k.Where == wAfterValidate)
      c->OnAfterValidate = [&closer](TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Run(); };
    if (k.Where == wWindow)
      FWindow = [&closer, window](TCustomForm* AForm, const IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams) {
        closer.Run();  // the user closed the form while the window was open
        return window(AForm, ARoll, AParams);
      };
    if (k.Typed) {
      FGrid->InplaceEdit()->SelectAll();
      FWs.TypeText(u"0100");
      FWs.PressKey(VK_RETURN);
    } else {
      FWs.PressKey(VK_RETURN, ssCtrl);
    }
    Application()->ProcessMessages();
    FData.FieldByName(u"BankID").OnChange = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
  FWindow = window;
}

// The column reads its identifier through the field's text handler for the text painted, for the
// editor's text and before the value typed is written. A handler that closes the form for good ends
// that step: nothing of the freed column, grid or roll is touched.
TEST_F(RollColumnTest, AFieldTextHandlerThatFreesTheFormLeavesTheFreedColumnUntouched) {
  TRollFormCloser closer;
  closer.Form = &FOrm;
  struct TCase {
    const char* What;
    bool EditMode;
    std::function<void()> Prepare;  // before the handler is set
    std::function<void()> Step;
  };
  const TCase cases[] = {
      {"the grid painted", false, [] {}, [&] { FGrid->Invalidate(); }},
      {"F2 opens the editor on the cell", false, [] {}, [&] { FWs.PressKey(VK_F2); }},
      {"a code typed and Enter", true,
       [&] {
         FGrid->InplaceEdit()->SelectAll();
         FWs.TypeText(u"0100");
       },
       [&] { FWs.PressKey(VK_RETURN); }},
  };
  TField& bank = FData.FieldByName(u"BankID");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    MakeGrid();
    FGrid->SetFocus();
    FGrid->SetEditMode(c.EditMode);
    Application()->ProcessMessages();
    c.Prepare();
    Application()->ProcessMessages();
    closer.Count = 0;
    bank.OnGetText = {&closer, &TRollFormCloser::Text};
    c.Step();
    Application()->ProcessMessages();
    bank.OnGetText = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
}

// The site's later answer to a pick: its hooks and the value written may close the form too.
TEST_F(RollColumnTest, AnAnswerWhoseHandlerFreesTheFormLeavesTheFreedColumnUntouched) {
  TRollFormCloser closer;
  closer.Form = &FOrm;
  for (const bool inField : {true, false}) {
    SCOPED_TRACE(inField ? "the field's OnChange" : "OnAfterValidate");
    auto* c = MakeGrid(true);
    FData.Edit();
    FAsync = true;
    c->UserAction();
    ASSERT_TRUE(c->InAsyncRequest());
    closer.Count = 0;
    if (inField) FData.FieldByName(u"BankID").OnChange = {&closer, &TRollFormCloser::Field};
    else c->OnAfterValidate = [&closer](TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Run(); };
    const TGUID site = GuidOf("{0B7E5D2A-8C41-4F3A-9E6B-1D2C3B4A5F62}");
    auto request = New<TQvValidateRequest>();
    request->SetParams(&FWindowParams);
    request->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(u"0000000015");
    request->SetResult(true);
    SiteRequestMessenger().Add(request->AsSiteRequest(), site, WM_QV_SITEREQUEST, c);
    SiteRequestMessenger().Proceed(site);
    FData.FieldByName(u"BankID").OnChange = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(SiteRequestMessenger().Count(site), 0);
    if (FData.State() != dsBrowse) FData.Cancel();
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
}

}  // namespace

namespace {

// The site answers a pick later; meanwhile the user may cancel the record's edit, move on and edit
// another record. The answer belongs to the record it was asked for and must not land elsewhere.
TEST_F(RollColumnTest, AnAnswerThatComesAfterTheUserLeftTheRecordIsDropped) {
  FData.AppendRecord({Variant(String(u"0000000009")), Variant(String(u"b"))});
  FData.First();
  auto* c = MakeGrid(true);
  AddNoteColumn();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  ASSERT_EQ(FGrid->SelectedColumn(), c);
  FAsync = true;
  FWs.PressKey(VK_RETURN, ssCtrl);  // the bank's roll docks and waits for the user's choice
  Application()->ProcessMessages();
  ASSERT_TRUE(c->InAsyncRequest());
  FWs.PressKey(VK_ESCAPE);  // the first payment's edit is cancelled
  FWs.PressKey(VK_DOWN);
  FWs.PressKey(VK_TAB);
  FWs.TypeText(u"zz");  // the second payment is being edited
  Application()->ProcessMessages();
  ASSERT_EQ(FData.RecNo(), 2);
  ASSERT_EQ(FData.State(), dsEdit);

  Answer(c, u"0000000015");
  EXPECT_FALSE(c->InAsyncRequest());
  EXPECT_EQ(S8(Stored()), "0000000009") << "the second payment keeps its bank";
  FData.Post();
  EXPECT_EQ(S8(FData.FieldByName(u"Note").AsString()), "zz");
  FData.First();
  EXPECT_EQ(S8(Stored()), "0000000009") << "the cancelled edit of the first payment stays cancelled";
}

// The grid is given another open table while the pick waits for its answer, and the user edits its
// record: the answer belongs to the record of the first table, and is dropped. Neither table's
// record takes it, whatever their bookmarks.
TEST_F(RollColumnTest, AnAnswerThatComesAfterTheGridWasGivenAnotherTableIsDropped) {
  cmpl::TRxMemoryData other;
  other.FieldDefs().Add(u"BankID", ftString, 10);
  other.FieldDefs().Add(u"Note", ftString, 20);
  other.Open();
  other.AppendRecord({Variant(String(u"0000000008")), Variant(String(u"o"))});
  auto* c = MakeGrid(true);
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FAsync = true;
  FWs.PressKey(VK_RETURN, ssCtrl);  // the bank's roll docks and waits for the user's choice
  Application()->ProcessMessages();
  ASSERT_TRUE(c->InAsyncRequest());
  FWs.PressKey(VK_ESCAPE);  // the payment's edit is cancelled
  Application()->ProcessMessages();
  FSource.SetDataSet(&other);
  other.Edit();
  Answer(c, u"0000000015");
  EXPECT_FALSE(c->InAsyncRequest());
  EXPECT_EQ(S8(other.FieldByName(u"BankID").AsString()), "0000000008") << "the other table's record keeps its bank";
  other.Cancel();
  FSource.SetDataSet(&FData);
  EXPECT_EQ(S8(Stored()), "0000000009");
}

// The site answers while the user types into another cell of the record: the pick is written and
// the typed text stays in its cell, to be written in turn.
TEST_F(RollColumnTest, AnAnswerKeepsTheTextTypedIntoAnotherCell) {
  auto* c = MakeGrid(true);
  TQvMultiGridColumn* note = AddNoteColumn();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FAsync = true;
  FWs.PressKey(VK_RETURN, ssCtrl);
  FWs.PressKey(VK_TAB);
  Application()->ProcessMessages();
  ASSERT_TRUE(c->InAsyncRequest());
  ASSERT_EQ(FGrid->SelectedColumn(), note);
  FGrid->InplaceEdit()->SelectAll();
  FWs.TypeText(u"zz");
  Application()->ProcessMessages();

  Answer(c, u"0000000015");
  EXPECT_EQ(S8(Stored()), "0000000015");
  EXPECT_EQ(S8(FGrid->InplaceEdit()->Text()), "zz");
  FWs.PressKey(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(S8(FData.FieldByName(u"Note").AsString()), "zz");
  EXPECT_EQ(S8(Stored()), "0000000015");
}

// What was typed into the roll's own cell while its answer was awaited gives way to the pick.
TEST_F(RollColumnTest, AnAnswerReplacesTheTextTypedIntoItsOwnCell) {
  auto* c = MakeGrid(true);
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  FAsync = true;
  FWs.PressKey(VK_RETURN, ssCtrl);
  Application()->ProcessMessages();
  ASSERT_TRUE(c->InAsyncRequest());
  FGrid->InplaceEdit()->SelectAll();
  FWs.TypeText(u"01");
  Application()->ProcessMessages();
  Answer(c, u"0000000008");
  EXPECT_EQ(S8(FGrid->InplaceEdit()->Text()), "0800");
  FWs.PressKey(VK_RETURN);
  Application()->ProcessMessages();
  EXPECT_EQ(S8(Stored()), "0000000008");
}

}  // namespace

namespace {

// The column's other hooks may close the form for good as well: the validation hooks of a code
// completed while it is typed (a column without its button), the roll's OnAfterLoadRoll and
// OnCheckClassID as the editor takes the cell's text. The column, the editor and the roll of the
// freed form are left untouched.
TEST_F(RollColumnTest, ACompletionOrRollHookThatFreesTheFormLeavesTheFreedColumnUntouched) {
  TRollFormCloser closer;
  closer.Form = &FOrm;
  struct TOnCheck : TObject {
    TRollFormCloser* Closer = nullptr;
    void Run(TObject*) { Closer->Run(); }
  } onCheck;
  onCheck.Closer = &closer;
  enum TWhere { wBeforeCompletion, wAfterCompletion, wLoadRoll, wCheckClassID };
  const struct {
    const char* What;
    TWhere Where;
  } cases[] = {{"OnBeforeValidate of a completion", wBeforeCompletion},
               {"OnAfterValidate of a completion", wAfterCompletion},
               {"OnAfterLoadRoll as the editor shows the cell", wLoadRoll},
               {"OnCheckClassID as the editor shows the cell", wCheckClassID}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.What);
    auto* c = MakeGrid();
    closer.Count = 0;
    const auto completing = [&closer](TObject*, bool, core::TQvParameters*, dynsql::TQvValidate AType) {
      if (AType == dynsql::vkFindPart) closer.Run();
    };
    switch (k.Where) {
      case wBeforeCompletion: c->OnBeforeValidate = completing; break;
      case wAfterCompletion: c->OnAfterValidate = completing; break;
      case wLoadRoll:
        c->OnAfterLoadRoll = [&closer](TObject*, const IPtr<dynsql::IQvRoll>&) { closer.Run(); };
        c->SetSecurityMask(3);  // the roll is made again at its next use
        break;
      case wCheckClassID: c->OnCheckClassID = {&onCheck, &TOnCheck::Run}; break;
    }
    // Typing completes the code in a column without its button.
    c->SetButtonStyle(cbsNone);
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    if (FOrm) {
      FGrid->InplaceEdit()->SelectAll();
      FWs.TypeText(u"08");
      Application()->ProcessMessages();
    }
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != dsBrowse) FData.Cancel();
    if (FOrm) std::exchange(FOrm, nullptr)->Free();
  }
}

}  // namespace
