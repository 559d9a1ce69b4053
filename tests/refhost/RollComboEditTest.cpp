// The code-list combo edit on the headless window system over the reference host's rolls: typing
// and validating codes, the suggestion drop-down and its timer, the button's pick, multi-choice
// values and completion, Ctrl+Delete, and the layout with its packed form and store.
#include "businessui/QvCustRollComboEdit.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "business/BusinessDataDoubles.h"

#include "businessui/MenuMerger.h"
#include "businessui/QvRollComboEditPopup.h"
#include "businessui/SiteRequests.h"
#include "components/ModalDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "FormCloser.h"
#include "components/QclTestSupport.h"
#include "core/QorvaDoubles.h"
#include "core/QvError.h"
#include "datasets/DBFields.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "memdata/RxMemDS.h"
#include "refhost/RefRoll.h"
#include "runtime/QRLGuid.h"
#include "ui/StdLabels.h"

namespace {

using namespace qcltest;
using businessui::TQvCustRollComboEdit;
using vcl::Integer;
using vcl::String;

constexpr char16_t kCS[] = u"0000000008";   // Česká spořitelna, 0800
constexpr char16_t kCSOB[] = u"0000000009";  // ČSOB (CZ), 0300
constexpr char16_t kKB[] = u"0000000015";    // Komerční banka (CZ), 0100

/// While it lives, the roll's window that the button opens chooses the record AID at once.
class TRollWindowChoosing {
 public:
  explicit TRollWindowChoosing(const char16_t* AID)
      : FPrevious(businessui::SetRollComboEditShowRoll(
            [AID](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters* AParams,
                  Integer, const String&) {
              AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
              return true;
            })) {}
  ~TRollWindowChoosing() { businessui::SetRollComboEditShowRoll(FPrevious); }
  TRollWindowChoosing(const TRollWindowChoosing&) = delete;
  TRollWindowChoosing& operator=(const TRollWindowChoosing&) = delete;

 private:
  businessui::TQvShowRollByCLSID FPrevious;
};

class RollComboEditTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  vcl::TLabel* FLabel = nullptr;
  vcl::IPtr<refhost::TRefRollContext> FHost = vcl::New<refhost::TRefRollContext>();
  vcl::IPtr<refhost::TRefRoll> FBanks = refhost::NewBanksRoll();
  std::vector<bool> FAdmits;

  void SetUp() override {
    QclFixture::SetUp();
    FHost->AddRoll(refhost::kBanksRollClassID, FBanks.As<dynsql::IQvRoll>());
    EnsureForm();
    FLabel = new vcl::TLabel(FForm);
    FLabel->SetParent(FForm);
    FLabel->SetBounds(220, 12, 200, 17);
  }
  void TearDown() override {
    FForm->Free();
    QclFixture::TearDown();
  }
  /// The form as SetUp makes it, again after a case freed it.
  void EnsureForm() {
    if (FForm) return;
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 500, 300);
  }

  TQvCustRollComboEdit* MakeEdit(Integer ATop = 8) {
    auto* edit = new TQvCustRollComboEdit(FForm);
    edit->SetName(u"edBank" + vcl::IntToStr(ATop));
    edit->SetParent(FForm);
    edit->SetBounds(8, ATop, 200, 21);
    edit->SetClassID(refhost::kBanksRollClassID);
    auto context = FHost.As<core::IQvContext>();
    edit->OnGetContext = [context](vcl::TObject*) { return context; };
    edit->OnAdmit = [this](vcl::TObject*, bool AValid) { FAdmits.push_back(AValid); };
    return edit;
  }
  void ShowFocused(vcl::TWinControl* AControl) {
    FForm->Show();
    AControl->SetFocus();
    Run();
  }
  void Run() { vcl::Application()->ProcessMessages(); }
  void Type(const String& AText) {
    FWs.TypeText(AText);
    Run();
  }
  void Press(vcl::Word AKey, vcl::TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    Run();
  }
  /// Backspace as the keyboard gives it: the key, then its character.
  void Backspace() {
    FWs.PressKey(vcl::VK_BACK);
    FWs.TypeText(u"\b");
    Run();
  }
  void Wait(vcl::Cardinal AMilliseconds) {
    FWs.Advance(AMilliseconds);
    Run();
  }
  /// The site ASite answers AEdit with the record AID chosen (the site's request messenger delivers
  /// it at once).
  static void AnswerOnSite(TQvCustRollComboEdit* AEdit, const vcl::TGUID& ASite, const String& AID) {
    auto request = vcl::New<businessui::TQvValidateRequest>();
    request->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
    request->SetResult(true);
    businessui::SiteRequestMessenger().Add(request->AsSiteRequest(), ASite, businessui::WM_QV_SITEREQUEST, AEdit);
    businessui::SiteRequestMessenger().Proceed(ASite);
  }
  /// An edit without suggestions bound through ASource to the field "Bank" of AData.
  TQvCustRollComboEdit* MakeBoundEdit(vcl::TDataSet& AData, vcl::TDataSource& ASource) {
    ASource.SetDataSet(&AData);
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetDataSource(&ASource);
    edit->SetDataField(u"Bank");
    return edit;
  }
  businessui::TQvRollComboEditPopup* Popup(TQvCustRollComboEdit* AEdit) {
    return dynamic_cast<businessui::TQvRollComboEditPopup*>(AEdit->GetPopup());
  }
};

TEST_F(RollComboEditTest, ACodeConfirmedWithEnterIsValidatedByTheRoll) {
  struct Case {
    const char* what;
    const char16_t* typed;
    const char16_t* text;
    const char16_t* dataText;
    const char16_t* label;
    bool admitted;
  };
  const Case cases[] = {
      {"a known code", u"0800", u"0800", kCS, u"Česká spořitelna", true},
      {"a known code in other letters and blanks", u" 0300 ", u"0300", kCSOB, u"ČSOB (CZ)", true},
      {"an unknown code clears the edit to the null identifier", u"0999", u"", u"0000000000", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FAdmits.clear();
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetConnectedControl(FLabel);
    edit->SetConnectedControlField(u"Name");
    ShowFocused(edit);
    Type(c.typed);
    Press(vcl::VK_RETURN);
    EXPECT_EQ(U8(edit->Text()), U8(c.text)) << "the roll's text, not the typed one";
    EXPECT_EQ(U8(edit->DataText()), U8(c.dataText));
    EXPECT_EQ(U8(FLabel->Caption()), U8(c.label));
    EXPECT_EQ(FAdmits, std::vector<bool>{c.admitted});
    edit->Free();
  }
}

TEST_F(RollComboEditTest, AssigningTheDataTextLooksTheRecordUpWithoutAdmitting) {
  auto* edit = MakeEdit();
  edit->SetConnectedControl(FLabel);
  edit->SetConnectedControlField(u"Name");
  const Integer searches = FBanks->SearchCount();
  edit->SetDataText(kKB);
  EXPECT_EQ(edit->Text(), u"0100");
  EXPECT_EQ(U8(FLabel->Caption()), "Komerční banka (CZ)");
  EXPECT_GT(FBanks->SearchCount(), searches);
  const Integer after = FBanks->SearchCount();
  edit->SetDataText(kKB);
  EXPECT_EQ(FBanks->SearchCount(), after) << "the same value again is not looked up";
  edit->SetDataText(u"0000000999");
  EXPECT_EQ(edit->Text(), u"") << "a failed look-up clears the text";
  EXPECT_TRUE(FAdmits.empty());
}

TEST_F(RollComboEditTest, AnEditWithoutAClassOrAConnectedControlWithoutCaptionIsRefused) {
  auto* edit = MakeEdit();
  edit->SetClassID(vcl::TGUID{});
  try {
    edit->SetDataText(kCS);
    FAIL() << "no class identifier";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 2500);
    EXPECT_NE(U8(E.Message()).find("Control=edBank8"), std::string::npos);
  }
  auto* other = new vcl::TEdit(FForm);
  other->SetName(u"edOther");
  edit->SetConnectedControl(FLabel);
  EXPECT_THROW(edit->SetConnectedControl(other), vcl::Exception);
  EXPECT_EQ(edit->ConnectedControl(), FLabel) << "the connected control stays as it was";
}

TEST_F(RollComboEditTest, SuggestionsShowSixHundredMillisecondsAfterTheLastKeyAndEnterTakesThem) {
  auto* edit = MakeEdit();
  ShowFocused(edit);
  Type(u"0");
  Wait(400);
  Type(u"8");
  Wait(599);
  ASSERT_NE(Popup(edit), nullptr);
  EXPECT_FALSE(edit->IsPopupVisible()) << "every key stroke restarts the delay";
  EXPECT_TRUE(edit->SuggestionPending());
  Wait(1);
  ASSERT_TRUE(edit->IsPopupVisible());
  EXPECT_EQ(Popup(edit)->ItemCount(), 1);
  EXPECT_EQ(Popup(edit)->List()->FilterText(), u"08");
  EXPECT_EQ(FBanks->WhispererTextField(), u"Code");
  Press(vcl::VK_RETURN);
  EXPECT_FALSE(edit->IsPopupVisible());
  EXPECT_EQ(edit->DataText(), kCS);
  EXPECT_EQ(edit->Text(), u"0800");
  EXPECT_EQ(FAdmits, std::vector<bool>{true});
}

TEST_F(RollComboEditTest, ErasingTheTextClosesTheSuggestionsAndAPendingOneIsTakenOnEnter) {
  auto* edit = MakeEdit();
  ShowFocused(edit);
  Type(u"spor");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  for (int i = 0; i < 4; ++i) Backspace();
  EXPECT_FALSE(edit->IsPopupVisible()) << "an empty text closes the list";
  EXPECT_FALSE(edit->SuggestionPending());
  Type(u"03");
  ASSERT_TRUE(edit->SuggestionPending());
  Press(vcl::VK_RETURN);
  EXPECT_FALSE(edit->SuggestionPending());
  EXPECT_EQ(edit->DataText(), kCSOB) << "the roll's first suggestion, without waiting for the list";
}

// Suggestions switched off while the list shows or one is pending: the list closes, nothing is
// pending, and typing on shows no list any more.
TEST_F(RollComboEditTest, SuggestionsSwitchedOffShowNoMoreList) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "the list shown" : "a suggestion pending");
    EnsureForm();
    auto* edit = MakeEdit();
    ShowFocused(edit);
    Type(u"spor");
    if (shown) Wait(600);
    ASSERT_EQ(edit->IsPopupVisible(), shown);
    edit->SetWhisperer(false);
    Run();
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_FALSE(edit->SuggestionPending());
    Type(u"i");
    Wait(600);
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_EQ(edit->Text(), u"spori");
    edit->Free();
  }
}

TEST_F(RollComboEditTest, AnEmptySelectionInTheListAppliesNothing) {
  auto* edit = MakeEdit();
  ShowFocused(edit);
  Type(u"08");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  Popup(edit)->List()->SetItemIndex(-1);
  vcl::IPtr<dynsql::IQvWhispererItem> value;
  ASSERT_TRUE(vcl::Supports(Popup(edit)->GetValue().get(), value));
  EXPECT_EQ(value->GetID(), u"0000000000");
  Press(vcl::VK_RETURN);
  EXPECT_EQ(edit->DataText(), u"");
}

TEST_F(RollComboEditTest, KeysOfTheEditMoveTheSuggestionListsChoiceAndEndTakesItsCaption) {
  auto* edit = MakeEdit();
  ShowFocused(edit);
  Type(u"spor");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  ASSERT_EQ(Popup(edit)->ItemCount(), 2);
  auto* list = Popup(edit)->List();
  EXPECT_EQ(list->ItemIndex(), 0) << "the first entry is chosen when the list shows";
  struct Step {
    const char* what;
    vcl::Word key;
    vcl::TShiftState shift;
    Integer index;
  };
  const Step steps[] = {
      {"Down", vcl::VK_DOWN, 0, 1},
      {"Ctrl+Home: the first entry", vcl::VK_HOME, vcl::ssCtrl, 0},
      {"Ctrl+End: the last entry", vcl::VK_END, vcl::ssCtrl, 1},
      {"Up", vcl::VK_UP, 0, 0},
      {"Right stays with the edit", vcl::VK_RIGHT, 0, 0},
      {"Home stays with the edit", vcl::VK_HOME, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Press(step.key, step.shift);
    EXPECT_TRUE(edit->IsPopupVisible());
    EXPECT_EQ(list->ItemIndex(), step.index);
    EXPECT_EQ(edit->Text(), u"spor");
  }
  Press(vcl::VK_END);
  EXPECT_EQ(U8(edit->Text()), "0800  Česká spořitelna") << "End puts the chosen entry's caption in the edit";
  EXPECT_EQ(edit->SelStart(), static_cast<Integer>(edit->Text().size()));
  EXPECT_EQ(edit->DataText(), u"") << "without choosing it";
  edit->SetText(u"");
  Run();
  Type(u"spor");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  Press(vcl::VK_DOWN);
  Press(vcl::VK_RETURN);
  EXPECT_EQ(edit->DataText(), u"0000000028") << "Enter takes the entry chosen with the keys";
  EXPECT_EQ(edit->Text(), u"0900");
}

// A roll may end its suggestions with an error entry (the null identifier, no caption): End on it
// puts nothing into the edit and Enter applies nothing, so the text typed so far stays.
TEST_F(RollComboEditTest, AnErrorSuggestionKeepsTheTypedTextAndTheValue) {
  struct TRollWithError : refhost::TRefRoll {
    TRollWithError() : refhost::TRefRoll(refhost::kBanksRollClassID, u"Banky", refhost::BankRollRows()) {}
    vcl::IPtr<dynsql::IQvWhispererItems> GetWhispererItems(
        const String& AValue, bool AOnlyFirstItem, const vcl::IPtr<business::IQvBusinessObject>& AData) override {
      auto items = refhost::TRefRoll::GetWhispererItems(AValue, AOnlyFirstItem, AData);
      items->Add(dynsql::TQvWhispererItemAutoComplete::CreateError(u"Hledání nedoběhlo").As<dynsql::IQvWhispererItem>());
      return items;
    }
  };
  FHost->AddRoll(refhost::kBanksRollClassID, vcl::New<TRollWithError>().As<dynsql::IQvRoll>());
  for (const vcl::Word key : {vcl::VK_END, vcl::VK_RETURN}) {
    SCOPED_TRACE(key == vcl::VK_END ? "End" : "Enter");
    EnsureForm();
    auto* edit = MakeEdit();
    ShowFocused(edit);
    Type(u"spor");
    Wait(600);
    ASSERT_TRUE(edit->IsPopupVisible());
    ASSERT_EQ(Popup(edit)->ItemCount(), 3);
    Press(vcl::VK_DOWN);
    Press(vcl::VK_DOWN);
    ASSERT_EQ(Popup(edit)->List()->ItemIndex(), 2);
    Press(key);
    EXPECT_EQ(edit->Text(), u"spor");
    EXPECT_EQ(edit->DataText(), u"");
    edit->Free();
  }
}

TEST_F(RollComboEditTest, TheButtonPicksThroughTheRollsWindowAndACancelChangesNothing) {
  std::vector<String> commands;
  bool choose = true;
  auto previous = businessui::SetRollComboEditShowRoll(
      [&](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID& AClassID,
          core::TQvParameters* AParams, Integer, const String& ASiteCommand) {
        EXPECT_EQ(AClassID, refhost::kBanksRollClassID);
        commands.push_back(ASiteCommand);
        if (AParams->ParamAsBoolean(u"_Detailed", false)) {
          EXPECT_TRUE(AParams->ParamAsBoolean(u"_WithoutDecision", false));
          EXPECT_EQ(AParams->ParamAsString(u"_ID", u""), kKB);
          return true;
        }
        EXPECT_EQ(AParams->ParamAsString(u"_TextField", u""), u"Code");
        const core::TQvParameter* rect = AParams->ParamByName(u"_Rect");
        EXPECT_EQ(rect ? rect->AsBytes().size() : 0u, 16u) << "the edit's rectangle on the screen";
        if (!choose) return false;
        AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(kKB);
        return true;
      });
  vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
  auto* edit = MakeEdit();
  ShowFocused(edit);
  edit->DoButtonClick();
  EXPECT_EQ(edit->DataText(), kKB);
  EXPECT_EQ(edit->Text(), u"0100");
  choose = false;
  EXPECT_THROW(edit->DoButtonClick(), vcl::EAbort) << "a cancelled pick passes silently to the caller";
  EXPECT_EQ(edit->DataText(), kKB);
  edit->SetReadOnly(true);
  edit->DoButtonClick();
  EXPECT_EQ(commands, (std::vector<String>{u"", u"", String(u"DoShow;") + kKB}))
      << "a read-only edit opens the roll for the record's details";
}

/// While it lives the roll's window is docked beside the form: a pick waits for the site's answer,
/// which the site request messenger delivers.
class TDockedRoll {
 public:
  TDockedRoll() {
    businessui::InitializeSiteRequestMessangerUnit();
    FPrevious = businessui::SetRollComboEditShowRoll(
        [](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters* AParams,
           Integer, const String&) {
          AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
          return false;
        });
  }
  ~TDockedRoll() {
    businessui::SetRollComboEditShowRoll(FPrevious);
    businessui::FinalizeSiteRequestMessangerUnit();
  }
  TDockedRoll(const TDockedRoll&) = delete;
  TDockedRoll& operator=(const TDockedRoll&) = delete;

 private:
  businessui::TQvShowRollByCLSID FPrevious;
};

TEST_F(RollComboEditTest, APickWaitingForItsAnswerRefusesASecondOneAndTakesTheAnswerWhenItComes) {
  const TDockedRoll docked;
  auto* edit = MakeEdit();
  ShowFocused(edit);
  edit->DoButtonClick();
  EXPECT_TRUE(FAdmits.empty()) << "nothing is admitted before the answer";
  String caption, shown;
  Later([&] {
    auto* box = Shown<qcl::TQCLMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    caption = box->Caption();
    shown = box->MessageLabel()->Caption();
    box->SetModalResult(vcl::mrOk);
  });
  edit->DoButtonClick();
  EXPECT_EQ(U8(caption), "Chyba") << "a second pick while the first waits is refused";
  EXPECT_NE(U8(shown).find("async"), std::string::npos) << U8(shown);

  const vcl::TGUID site = vcl::GuidOf("{5A1E0B7C-0000-4000-8000-000000000054}");
  AnswerOnSite(edit, site, kKB);
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(site), 0) << "the edit took the answer";
  EXPECT_EQ(edit->DataText(), kKB);
  EXPECT_EQ(edit->Text(), u"0100");
  EXPECT_EQ(FAdmits, std::vector<bool>{true});
}

// The answer of a pick in the roll docked beside the form is validated when it comes; an
// OnAfterValidate that closes the form for good then leaves the freed edit untouched (nothing is
// admitted).
TEST_F(RollComboEditTest, AnAnswerWhoseValidationFreesTheFormLeavesTheFreedEditUntouched) {
  const TDockedRoll docked;
  auto* edit = MakeEdit();
  ShowFocused(edit);
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  mvtest::TFormCloser closer(&FForm);
  edit->OnAfterValidate = [&closer](vcl::TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Close(); };
  const vcl::TGUID site = vcl::GuidOf("{5A1E0B7C-0000-4000-8000-000000000056}");
  AnswerOnSite(edit, site, kKB);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  EXPECT_TRUE(FAdmits.empty());
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(site), 0);
  FForm = new vcl::TForm(nullptr);  // for TearDown
}

// The edit takes only the answer it waits for. A record chosen in the details window that a
// read-only edit opened comes back through the same site, but changes neither the edit nor its
// field; the answer to the edit's own pick is taken and written into the field.
TEST_F(RollComboEditTest, OnlyTheAnswerOfAWaitingPickIsTakenNotADetailsWindowsChoice) {
  businessui::InitializeSiteRequestMessangerUnit();
  vcl::TScopeExit finalize([] { businessui::FinalizeSiteRequestMessangerUnit(); });
  auto previous = businessui::SetRollComboEditShowRoll(
      [](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters* AParams,
         Integer, const String&) {
        if (AParams->ParamAsBoolean(u"_Detailed", false)) return true;  // the details window opened
        AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);  // docked beside the form
        return false;
      });
  vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Bank", vcl::ftString, 10);
  data.Open();
  data.AppendRecord({vcl::Variant(kKB)});
  data.First();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  auto* edit = MakeEdit();
  edit->SetDataSource(&source);
  edit->SetDataField(u"Bank");
  edit->SetReadOnly(true);
  ShowFocused(edit);
  data.Edit();  // the user edits the record's other fields
  const vcl::TGUID site = vcl::GuidOf("{5A1E0B7C-0000-4000-8000-000000000055}");
  const auto answer = [&](const char16_t* AID) { AnswerOnSite(edit, site, AID); };

  edit->DoButtonClick();  // read-only: the record's details
  answer(kCSOB);          // a record chosen there
  EXPECT_EQ(edit->DataText(), kKB);
  EXPECT_EQ(edit->Text(), u"0100");
  EXPECT_EQ(data.FieldByName(u"Bank").AsString(), kKB);
  EXPECT_TRUE(FAdmits.empty());

  edit->SetReadOnly(false);
  edit->DoButtonClick();  // a pick that waits for its answer
  answer(kCS);
  EXPECT_EQ(edit->DataText(), kCS);
  EXPECT_EQ(data.FieldByName(u"Bank").AsString(), kCS);
  EXPECT_EQ(FAdmits, std::vector<bool>{true});
  answer(kCSOB);  // nothing waits any more
  EXPECT_EQ(edit->DataText(), kCS);
  EXPECT_EQ(data.FieldByName(u"Bank").AsString(), kCS);
  data.Cancel();
}

// A pick waits in the roll docked beside the form while the user goes on with the record, or is made
// in the roll's modal window while a timer of the host posts the record or moves to another one: the
// choice that comes back is stored in the record the edit shows, back in editing as the button put
// it, so that the edit never shows a choice its field does not hold; a record that refuses editing
// keeps its value, shown by the edit.
TEST_F(RollComboEditTest, AnAnswerAfterTheRecordWasPostedOrLeftIsStoredInTheRecordTheEditShows) {
  struct TCase {
    const char* Name;
    std::function<void(vcl::TDataSet&)> WhilePending;
    bool Refuse;           // the data set refuses to edit when the answer comes
    const char16_t* Kept;  // the field's value at the end
  };
  const std::vector<TCase> cases = {
      {"posted", [](vcl::TDataSet& AData) { AData.Post(); }, false, kKB},
      {"moved to the next record", [](vcl::TDataSet& AData) { AData.Next(); }, false, kKB},
      {"posted, editing refused", [](vcl::TDataSet& AData) { AData.Post(); }, true, kCS},
  };
  struct TRefuser {
    void Refuse(vcl::TDataSet*) { vcl::Abort(); }
  } refuser;
  for (const bool modal : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(modal ? "modal, a timer: " : "docked: ") + c.Name);
      cmpl::TRxMemoryData data;
      data.FieldDefs().Add(u"Bank", vcl::ftString, 10);
      data.Open();
      data.AppendRecord({vcl::Variant(kCS)});
      data.AppendRecord({vcl::Variant(kCS)});
      data.First();
      vcl::TDataSource source;
      auto* edit = MakeBoundEdit(data, source);
      ShowFocused(edit);
      FAdmits.clear();
      if (modal) {
        vcl::Cardinal timer = 0;
        auto previous = businessui::SetRollComboEditShowRoll(
            [&](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&,
                core::TQvParameters* AParams, Integer, const String&) {
              EXPECT_EQ(data.State(), vcl::dsEdit) << "the button put the record into editing";
              timer = vcl::SetTimerProc(50, [&] {
                vcl::KillTimerProc(timer);
                c.WhilePending(data);
              });
              Wait(100);  // the window is open a while: the host's timer runs
              if (c.Refuse) data.BeforeEdit = {&refuser, &TRefuser::Refuse};
              AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(kKB);
              return true;
            });
        vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
        FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
        Run();
      } else {
        const TDockedRoll docked;
        FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});  // the record goes into editing
        Run();
        ASSERT_EQ(data.State(), vcl::dsEdit);
        c.WhilePending(data);
        if (c.Refuse) data.BeforeEdit = {&refuser, &TRefuser::Refuse};
        AnswerOnSite(edit, vcl::GuidOf("{5A1E0B7C-0000-4000-8000-000000000057}"), kKB);
      }
      EXPECT_EQ(U8(data.FieldByName(u"Bank").AsString()), U8(c.Kept));
      EXPECT_EQ(U8(edit->DataText()), U8(data.FieldByName(u"Bank").AsString())) << "the edit shows what the record holds";
      EXPECT_EQ(U8(edit->Text()), c.Refuse ? "0800" : "0100");
      if (data.State() == vcl::dsEdit) data.Cancel();
      data.BeforeEdit = {};
      delete edit;
    }
  }
}

// The bound table closes: the edit shows nothing, and holds no identifier of a record the user no
// longer sees, nor does its label show the record's text.
TEST_F(RollComboEditTest, ABoundEditWhoseTableClosesHoldsNoIdentifierOfItsRecord) {
  struct TCase {
    const char* Why;
    std::function<void(cmpl::TRxMemoryData&, vcl::TDataSource&)> LetGo;
  };
  const TCase cases[] = {
      {"the table closes", [](cmpl::TRxMemoryData& AData, vcl::TDataSource&) { AData.Close(); }},
      {"the source is given no table", [](cmpl::TRxMemoryData&, vcl::TDataSource& ASource) { ASource.SetDataSet(nullptr); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"Bank", vcl::ftString, 10);
    data.Open();
    data.AppendRecord({vcl::Variant(kKB)});
    data.First();
    vcl::TDataSource source;
    auto* edit = MakeBoundEdit(data, source);
    edit->SetConnectedControlField(u"Name");
    edit->SetConnectedControl(FLabel);
    edit->SetDataText(kCS);  // the label follows the record
    data.Edit();
    data.FieldByName(u"Bank").SetAsString(kKB);
    data.Post();
    ShowFocused(edit);
    ASSERT_EQ(U8(edit->Text()), "0100");
    ASSERT_EQ(U8(edit->DataText()), U8(kKB));
    ASSERT_FALSE(FLabel->Caption().empty());
    c.LetGo(data, source);
    Run();
    EXPECT_EQ(U8(edit->Text()), "");
    EXPECT_TRUE(edit->IsEmpty()) << U8(edit->DataText());
    EXPECT_EQ(U8(FLabel->Caption()), "");
    delete edit;
  }
}

// An edit freed while a docked roll still holds its request (here the details window a read-only
// edit opened): the site's later answer reaches no one.
TEST_F(RollComboEditTest, AnEditFreedBeforeTheDockedRollAnswersIsNotReached) {
  businessui::InitializeSiteRequestMessangerUnit();
  vcl::TScopeExit finalize([] { businessui::FinalizeSiteRequestMessangerUnit(); });
  const vcl::TGUID site = vcl::GuidOf("{5A1E0B7C-0000-4000-8000-000000000056}");
  // What the command does when it docks the site: the request is queued for the asking object.
  auto previous = businessui::SetRollComboEditShowRoll(
      [site](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters* AParams,
             Integer, const String&) {
        auto request = vcl::New<businessui::TQvValidateRequest>();
        request->SetParams(AParams);
        auto* asking = AParams->ParamByName(u"_AsyncRequestObject");
        businessui::SiteRequestMessenger().Add(request->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST,
                                               asking ? asking->AsObject() : nullptr);
        AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
        return false;
      });
  vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
  auto* edit = MakeEdit();
  edit->SetReadOnly(true);
  ShowFocused(edit);
  edit->DoButtonClick();
  ASSERT_EQ(businessui::SiteRequestMessenger().Count(site), 1);
  delete edit;
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(site), 0) << "the freed edit's request is withdrawn";
  businessui::SiteRequestMessenger().Proceed(site);
}

// ---- multi-choice ----------------------------------------------------------------------------------

class MultiChoiceTest : public RollComboEditTest {
 protected:
  cmpl::TRxMemoryData FData;
  vcl::TDataSource FSource;

  void SetUp() override {
    RollComboEditTest::SetUp();
    FData.FieldDefs().Add(u"Banks", vcl::ftString, 25);
    FData.Open();
    FData.AppendRecord({vcl::Variant(u"")});
    FData.First();
    FSource.SetDataSet(&FData);
  }
  void TearDown() override {
    RollComboEditTest::TearDown();
    FData.Close();
  }
  /// Three identifiers chosen in AEdit: two whole ones fit in the field's 25 characters, the third
  /// is dropped and the message says how many were.
  void ExpectThreeBanksCutToTwo(TQvCustRollComboEdit* AEdit) {
    String shown;
    Later([&] {
      auto* box = Shown<qcl::TQCLMessageBoxForm>();
      ASSERT_NE(box, nullptr);
      shown = box->MessageLabel()->Caption();
      box->SetModalResult(vcl::mrOk);
    });
    FData.Edit();
    AEdit->SetDataText(String(kCS) + u";" + kCSOB + u";" + kKB);
    EXPECT_EQ(U8(FData.FieldByName(u"Banks").AsString()), U8(String(kCS) + u";" + kCSOB));
    EXPECT_NE(U8(shown).find("(1)"), std::string::npos) << "the message says how many were dropped: " << U8(shown);
  }
};

TEST_F(MultiChoiceTest, ChosenIdentifiersThatDoNotFitTheFieldAreCutAtAWholeIdentifier) {
  auto* edit = MakeEdit();
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Banks");
  edit->SetMultiChoice(true);  // after binding: a plain data set's field makes the edit single-choice
  ExpectThreeBanksCutToTwo(edit);
}

/// The template object of a business class: the codes of its fields and their edit-method lines.
class TDescribedClass : public business::test::TBusinessDataDouble {
  VCL_CLASS(TDescribedClass, business::test::TBusinessDataDouble)
 public:
  TDescribedClass() : business::test::TBusinessDataDouble({}) {}
  std::map<String, Integer> Codes;
  std::map<Integer, String> EditMethodLines;
  Integer GetFieldCode(const String& AName) override { return Codes.at(AName); }
  business::TQvEditMethod GetFieldEditMethod(Integer ACode, vcl::TStrings* AEnumeration) override {
    if (auto it = EditMethodLines.find(ACode); it != EditMethodLines.end()) AEnumeration->SetText(it->second);
    return business::emRoll;
  }
};

// Bound to a field of a business-object data set, the edit is multi-choice exactly when the field is
// a user-defined one marked so; the mark then cuts what does not fit with the message.
TEST_F(MultiChoiceTest, AUserFieldMarkedMultiChoiceMakesTheEditMultiChoice) {
  const vcl::TGUID kClass = vcl::GuidOf("{7D1C2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F}");
  auto described = vcl::New<TDescribedClass>();
  described->Codes = {{u"Links", 800001}, {u"Plain", 800002}, {u"Single", 800003}, {u"Fixed", 12}};
  described->EditMethodLines = {{800001, u"Mode=1\r\n_MultiChoice=a"}, {800003, u"_MultiChoice=N"}, {12, u"_MultiChoice=A"}};
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  space->Dummies[kClass] = described;
  dynsql::TQvObjectDataSet objects;
  objects.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
  dynsql_test::THandler<vcl::IPtr<business::IQvObjectSpace>(vcl::TObject*)> getSpace{
      [&](vcl::TObject*) { return vcl::IPtr<business::IQvObjectSpace>(space); }};
  objects.OnGetObjectSpace = getSpace.Method();
  vcl::TDataSource objectSource;
  objectSource.SetDataSet(&objects);

  struct Case {
    const char16_t* field;
    vcl::TDataSource* source;
    bool before, after;
  };
  const Case cases[] = {
      {u"Links", &objectSource, false, true},   // "_MultiChoice=A" in either case
      {u"Plain", &objectSource, true, false},   // a user field without the line
      {u"Single", &objectSource, true, false},  // or with another value
      {u"Fixed", &objectSource, false, false},  // a fixed field leaves the edit as it is
      {u"Fixed", &objectSource, true, true},
      {u"Banks", &FSource, true, false},  // a data set of another class: single-choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.field) + (c.before ? " multi before" : " single before"));
    auto* edit = MakeEdit();
    edit->SetMultiChoice(c.before);
    edit->SetDataSource(c.source);
    edit->SetDataField(c.field);
    EXPECT_EQ(edit->MultiChoice(), c.after);
    edit->Free();
  }

  // Marked multi-choice, the edit keeps whole identifiers of a list that does not fit its field.
  described->Codes[u"Banks"] = 800004;
  described->EditMethodLines[800004] = u"_MultiChoice=A";
  auto* edit = MakeEdit();
  edit->SetDataSource(&objectSource);
  edit->SetDataField(u"Banks");
  edit->SetDataSource(&FSource);
  ExpectThreeBanksCutToTwo(edit);
  FData.Cancel();
}

// Text put over the selection (as a paste or a program does) is the user's change: the bound
// record goes into editing.
TEST_F(MultiChoiceTest, ReplacingTheSelectionPutsTheRecordIntoEditing) {
  auto* edit = MakeEdit();
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Banks");
  ShowFocused(edit);
  ASSERT_EQ(FData.State(), vcl::dsBrowse);
  edit->SelectAll();
  edit->SetSelText(u"0800");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_TRUE(edit->ChangedByUser());
  EXPECT_EQ(U8(edit->Text()), "0800");
  FData.Cancel();
}

TEST_F(MultiChoiceTest, CtrlDeleteClearsAWritableEditAndLeavesAReadOnlyOneAlone) {
  FData.Edit();
  FData.FieldByName(u"Banks").SetAsString(kCS);
  FData.Post();
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    auto* edit = MakeEdit();
    edit->SetDataSource(&FSource);
    edit->SetDataField(u"Banks");
    edit->SetReadOnly(readOnly);
    ShowFocused(edit);
    FData.Edit();  // the record is being edited elsewhere on the form
    Press(vcl::VK_DELETE, vcl::ssCtrl);
    EXPECT_EQ(U8(FData.FieldByName(u"Banks").AsString()), readOnly ? U8(kCS) : "0000000000");
    FData.Cancel();
    edit->Free();
  }
}

TEST_F(RollComboEditTest, AMultiChoiceEditCompletesTheItemBeingTyped) {
  auto* edit = MakeEdit();
  edit->SetMultiChoice(true);
  ShowFocused(edit);
  Type(u"08");
  EXPECT_EQ(edit->Text(), u"0800") << "completed in place";
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 2) << "the completed tail is selected";
  Type(u",");
  EXPECT_EQ(edit->Text(), u"0800,") << "a comma accepts the completion";
  Type(u"03");
  Press(vcl::VK_RIGHT, vcl::ssCtrl);
  EXPECT_EQ(edit->Text(), u"0800,0300,") << "Ctrl+Right takes the whole completion and adds a comma";
  Press(vcl::VK_RETURN);
  EXPECT_EQ(edit->DataText(), String(kCS) + u";" + kCSOB);
}

// Taking a completion piece by piece: Right takes one more selected character into the item being
// typed, and a comma typed behind an item that equals the completion writes it as the roll has it.
TEST_F(RollComboEditTest, AMultiChoiceEditTakesTheCompletionByRightAndByAComma) {
  auto* edit = MakeEdit();
  edit->SetMultiChoice(true);
  ShowFocused(edit);
  Type(u"0");
  ASSERT_EQ(edit->Text(), u"0100");
  Press(vcl::VK_RIGHT);
  EXPECT_EQ(edit->SelStart(), 2) << "one more character is taken";
  EXPECT_EQ(edit->SelLength(), 2);
  Type(u"0");
  EXPECT_EQ(edit->Text(), u"0100") << "the next character searches on from what was taken";
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 1);
  Press(vcl::VK_END);
  Type(u",");
  EXPECT_EQ(edit->Text(), u"0100,");
  Type(u"0300");
  EXPECT_EQ(edit->Text(), u"0100,0300");
  Type(u",");
  EXPECT_EQ(edit->Text(), u"0100,0300,") << "a comma behind a whole item";
  Press(vcl::VK_RETURN);
  EXPECT_EQ(edit->DataText(), String(kKB) + u";" + kCSOB);
}

// The completion is written at the end of the text, where the item being typed usually stands.
// Typing into the chosen items (before them, or inside the last one) completes nothing: the items
// stay as they were, with the typed characters where the caret put them.
TEST_F(RollComboEditTest, AMultiChoiceEditKeepsItsItemsWhenTypedIntoBeforeTheEnd) {
  struct TCase {
    const char* What;
    int Rights;  // from Home
    const char16_t* Typed;
    const char16_t* Text;
    const char16_t* DataText;  // after Enter
  };
  const TCase cases[] = {
      {"a new item typed before the chosen ones", 0, u"0300,", u"0300,0800,0100", u"0000000009;0000000008;0000000015"},
      {"a character typed inside the last item", 6, u"3", u"0800,03100", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* edit = MakeEdit();
    edit->SetMultiChoice(true);
    ShowFocused(edit);
    Type(u"08,01");
    Press(vcl::VK_END);
    ASSERT_EQ(edit->Text(), u"0800,0100");
    Press(vcl::VK_HOME);
    for (int i = 0; i < c.Rights; ++i) Press(vcl::VK_RIGHT);
    Type(c.Typed);
    EXPECT_EQ(U8(edit->Text()), U8(c.Text));
    if (c.DataText) {
      Press(vcl::VK_RETURN);
      EXPECT_EQ(U8(edit->DataText()), U8(c.DataText)) << "every item typed is chosen";
    }
    edit->Free();
  }
}

// A comma or Right takes the completion only while it is what stands selected at the end of the
// text. Over a selection the user made elsewhere (inside a chosen item, the whole text) the comma
// replaces the selection as in any edit, and Right leaves the selection; Ctrl+Right away from the
// end moves the caret and adds no comma.
TEST_F(RollComboEditTest, AMultiChoiceEditTakesNoCompletionOverASelectionTheUserMade) {
  struct TCase {
    const char* What;
    int Rights;       // from Home, then
    int ShiftRights;  // characters selected; -1: Shift+End
    vcl::Word Key;    // pressed; 0: a comma typed
    vcl::TShiftState Shift;
    const char16_t* Text;
    Integer SelStart;  // -1: wherever the edit moves the caret
    Integer SelLength;
  };
  const TCase cases[] = {
      {"a comma over two characters of the first item", 2, 2, 0, 0, u"08,,0100", 3, 0},
      {"a comma over the whole text", 0, -1, 0, 0, u",", 1, 0},
      {"Right over two characters of the first item", 2, 2, vcl::VK_RIGHT, 0, u"0800,0100", 4, 0},
      {"Ctrl+Right from the start", 0, 0, vcl::VK_RIGHT, vcl::ssCtrl, u"0800,0100", -1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetMultiChoice(true);
    ShowFocused(edit);
    Type(u"08,01");
    ASSERT_EQ(edit->Text(), u"0800,0100");
    ASSERT_EQ(edit->SelLength(), 2) << "the completion of the last item is selected";
    Press(vcl::VK_END);
    Press(vcl::VK_HOME);
    for (int i = 0; i < c.Rights; ++i) Press(vcl::VK_RIGHT);
    if (c.ShiftRights < 0) Press(vcl::VK_END, vcl::ssShift);
    for (int i = 0; i < c.ShiftRights; ++i) Press(vcl::VK_RIGHT, vcl::ssShift);
    if (c.Key)
      Press(c.Key, c.Shift);
    else
      Type(u",");
    EXPECT_EQ(U8(edit->Text()), U8(c.Text));
    if (c.SelStart >= 0) EXPECT_EQ(edit->SelStart(), c.SelStart);
    EXPECT_EQ(edit->SelLength(), c.SelLength);
    edit->Free();
  }
}

// What was typed of an item is remembered between the keys; a text the program puts in meanwhile
// (a cleared value, another record's empty field) leaves it behind: the next key completes from
// the text.
TEST_F(RollComboEditTest, AMultiChoiceEditCompletesFromTheTextThatTheProgramPutIn) {
  auto* edit = MakeEdit();
  edit->SetMultiChoice(true);
  ShowFocused(edit);
  Type(u"03");
  ASSERT_EQ(edit->Text(), u"0300");
  edit->SetText(u"");
  Run();
  Type(u"0");
  EXPECT_EQ(U8(edit->Text()), "0100") << "the first code beginning with 0, not with 03";
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 3);
}

// A right click on the edit opens its menu where the mouse is; "Vyčistit" shows only on an edit the
// user may change.
TEST_F(RollComboEditTest, ARightClickOpensTheEditsMenuWithClearingOnlyOnAWritableEdit) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    auto* edit = MakeEdit();
    edit->SetReadOnly(readOnly);
    ShowFocused(edit);
    const vcl::TPoint at{20, 10};
    FWs.Click(edit->Handle(), at, vcl::mbRight);
    FWs.PressKey(vcl::VK_ESCAPE);
    Run();
    businessui::TQvPopupMenu* menu = edit->RollMenu();
    ASSERT_NE(menu, nullptr) << "the banks roll has editable fields";
    EXPECT_EQ(menu->PopupPoint(), edit->ClientToScreen(at)) << "the menu opened at the click";
    std::vector<std::string> shown;
    for (Integer i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Visible()) shown.push_back(U8(menu->Items()->Items(i)->Caption()));
    std::vector<std::string> expected{"Kopírovat do schránky", "Vybrat vše", "-", "Nastavit zobrazení",
                                      "Výchozí nastavení zobrazení", "Otevřít agendu pro dohledání detailů", "-"};
    if (!readOnly) expected.push_back("Vyčistit");
    EXPECT_EQ(shown, expected);
    edit->Free();
  }
}

// ---- layout ----------------------------------------------------------------------------------------

TEST_F(RollComboEditTest, PackedExtraPropertiesComeBackAndBadPiecesTakeTheirDefaults) {
  struct Case {
    const char16_t* packed;
    const char16_t* repacked;
  };
  const Case cases[] = {
      {u"Name;Detail;150;230;180", u"Name;Detail;150;230;180"},
      {u";;abc;-5;", u";;30;0;0"},
      {u"Code;Name;0;0;0", u"Code;Name;30;0;0"},
      {u"Name", u"Name;;30;0;0"},
      {u"", u";;30;0;0"},
      // A damaged stored layout: numbers beyond any screen take their defaults too.
      {u"Code;Name;2147483647;2147483647;2147483647", u"Code;Name;30;0;0"},
      {u"Code;Name;99999999999;32768;32767", u"Code;Name;30;0;32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.packed));
    auto* edit = MakeEdit();
    edit->SetConnectedControl(FLabel);
    edit->SetPackedExtraProperties(c.packed);
    EXPECT_EQ(U8(edit->GetPackedExtraProperties()), U8(c.repacked));
    EXPECT_TRUE(edit->IsExtraPropertiesSet());
    edit->RevertToDefaultExtraProperties();
    EXPECT_EQ(U8(edit->GetPackedExtraProperties()), "Code;;200;220;200");
    EXPECT_FALSE(edit->IsExtraPropertiesSet());
    edit->Free();
  }
}

TEST_F(RollComboEditTest, AFormStoresOnlyChangedLayoutsAndRestoresThemByName) {
  FForm->SetName(u"fmBanks");
  auto* panel = new qcl::TQCLCustPanel(FForm);
  panel->SetName(u"pnTop");
  panel->SetParent(FForm);
  panel->SetBounds(0, 60, 480, 60);
  auto* edit = MakeEdit();
  auto* inner = MakeEdit(70);
  inner->SetParent(panel);
  core::TQvParameters store;
  core::TQvParameter* list = store.NewFromDataType(core::dtList, u"RollComboEdits");
  businessui::SaveRollComboEditsProperties(list, FForm, u"");
  EXPECT_EQ(list->AsList()->Count(), 0) << "edits at their defaults store nothing";
  inner->SetPackedExtraProperties(u"Name;;120;0;0");
  businessui::SaveRollComboEditsProperties(list, FForm, u"");
  ASSERT_EQ(list->AsList()->Count(), 1);
  EXPECT_EQ(U8(static_cast<core::TQvParameter*>(list->AsList()->Member(0))->Name()), "\\fmBanks\\pnTop\\edBank70");
  inner->RevertToDefaultExtraProperties();
  businessui::LoadRollComboEditsProperties(list, FForm, u"");
  EXPECT_EQ(U8(inner->GetPackedExtraProperties()), "Name;;120;0;0");
  EXPECT_EQ(U8(edit->GetPackedExtraProperties()), "Code;;200;0;0") << "an edit not stored keeps its layout";
  inner->SetName(u"edRenamed");
  inner->RevertToDefaultExtraProperties();
  businessui::LoadRollComboEditsProperties(list, FForm, u"");
  EXPECT_FALSE(inner->IsExtraPropertiesSet()) << "a renamed edit keeps its defaults";
}

TEST_F(RollComboEditTest, AModalDialogKeepsItsEditsLayoutsUnderRollComboEditsForTheNextStart) {
  businessui::InitializeQvCustRollComboEditUnit();
  vcl::TScopeExit finalize([] { businessui::FinalizeQvCustRollComboEditUnit(); });
  auto makeDialog = [&] {
    auto* dialog = new qcl::TModalDialog(nullptr);
    auto* edit = new TQvCustRollComboEdit(dialog);
    edit->SetName(u"edBank");
    edit->SetParent(dialog->pnClient);
    edit->SetBounds(8, 8, 120, 21);
    edit->SetClassID(refhost::kBanksRollClassID);
    auto context = FHost.As<core::IQvContext>();
    edit->OnGetContext = [context](vcl::TObject*) { return context; };
    return std::make_pair(dialog, edit);
  };
  core::TQvParameters stored;
  {
    auto [dialog, edit] = makeDialog();
    edit->SetPackedExtraProperties(u"Name;;160;0;0");
    dialog->SavingProperties(stored);
    dialog->Free();
  }
  core::TQvParameter* list = stored.ParamByName(u"RollComboEdits");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->AsList()->Count(), 1);
  EXPECT_EQ(U8(static_cast<core::TQvParameter*>(list->AsList()->Member(0))->Name()), "\\ModalDialog\\pnClient\\edBank");
  auto [dialog, edit] = makeDialog();
  EXPECT_EQ(U8(edit->GetPackedExtraProperties()), "Code;;120;0;0");
  dialog->LoadingProperties(stored);
  EXPECT_EQ(U8(edit->GetPackedExtraProperties()), "Name;;160;0;0") << "the layout came back";
  dialog->Free();
}

// A dialog gives its edits their stored layouts as it shows, modal or not. An edit's OnChange (the
// text shown follows the layout's text field) may close the dialog for good: the loading ends there,
// and nothing of the freed dialog or its other edits is touched afterwards.
TEST_F(RollComboEditTest, AnOnChangeThatFreesTheDialogAsItsLayoutComesBackEndsTheLoading) {
  businessui::InitializeQvCustRollComboEditUnit();
  vcl::TScopeExit finalize([] { businessui::FinalizeQvCustRollComboEditUnit(); });
  struct TStore : qorvatest::TCompanyCacheDouble {
    core::TQvParameters Stored;
    void LoadProperties(const String&, core::TQvParameters* AParams) override { AParams->Assign(&Stored); }
  };
  struct TStoreContext : qorvatest::TContextDouble {
    vcl::IPtr<core::IQvContext> Clone(core::TQvContextLevel) override {
      auto clone = vcl::New<TStoreContext>();
      clone->FCompany = FCompany;
      return clone;
    }
  };
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "shown modal" : "shown");
    auto store = vcl::New<TStore>();
    core::TQvParameters* layouts = store->Stored.NewFromDataType(core::dtList, u"RollComboEdits")->AsList();
    auto context = vcl::New<TStoreContext>();
    context->FCompany = store;
    auto* dialog = new qcl::TModalDialog(nullptr);
    vcl::TForm* shown = dialog;
    mvtest::TFormCloser closer(&shown);
    const auto roll = FHost.As<core::IQvContext>();
    for (const char16_t* name : {u"edFirst", u"edSecond"}) {
      auto* edit = new TQvCustRollComboEdit(dialog);
      edit->SetName(name);
      edit->SetParent(dialog->pnClient);
      edit->SetBounds(8, name[2] == u'F' ? 8 : 40, 200, 21);
      edit->SetClassID(refhost::kBanksRollClassID);
      edit->OnGetContext = [roll](vcl::TObject*) { return roll; };
      edit->SetDataText(kKB);
      edit->OnChange = {&closer, &mvtest::TFormCloser::Close};
      layouts->NewFromDataType(core::dtString, u"\\ModalDialog\\pnClient\\" + String(name))->SetAsString(u"Name;;160;0;0");
    }
    dialog->InitContext(context);
    if (modal)
      dialog->ShowModal();
    else
      dialog->Show();
    Run();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(shown, nullptr);
  }
}

// ---- the drop-down's drawing rule ------------------------------------------------------------------

TEST(WhispererRowPiecesTest, TypedWordsAreBoldWhereverTheyOccurIgnoringCaseAndDiacritics) {
  using Pieces = std::vector<std::pair<Integer, bool>>;
  struct Case {
    const char16_t* row;
    const char16_t* filter;
    Pieces pieces;
  };
  const Case cases[] = {
      {u"0800  Česká spořitelna", u"08", {{2, true}, {20, false}}},
      {u"0800  Česká spořitelna", u"ceska SPOR", {{6, false}, {5, true}, {1, false}, {4, true}, {6, false}}},
      {u"abab", u"ab", {{2, true}, {2, true}}},
      {u"abc", u"", {{3, false}}},
      {u"abc", u"x", {{3, false}}},
      {u"abcd", u"ab abc", {{3, true}, {1, false}}},
      {u"", u"a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.row) + " / " + U8(c.filter));
    EXPECT_EQ(businessui::WhispererRowPieces(c.row, businessui::WhispererFilterWords(c.filter)), c.pieces);
  }
}

}  // namespace

namespace {

// A validation (Enter, a suggestion taken, Ctrl+Delete's look-up of the cleared value) runs
// OnAfterValidate, and the form's own check of a required code (its OK button asking
// ValidateWithAlert) warns about an unknown code and then shows the edit. A form closed for
// good by that handler, or while the warning waits, takes the edit with it: nothing of the freed
// edit is touched afterwards, and no warning is shown over the freed form.
TEST_F(RollComboEditTest, AFormFreedWhileACodeIsValidatedLeavesTheFreedEditUntouched) {
  enum TWay { kEnter, kSuggestion, kCheck, kClear };
  struct TCase {
    const char* What;
    TWay Way;
    const char16_t* Typed;
    bool ByHandler;  // OnAfterValidate frees the form; else the form goes while the warning waits
  };
  const TCase cases[] = {
      {"Enter on an unknown code, OnAfterValidate", kEnter, u"0999", true},
      {"Enter on a known code, OnAfterValidate", kEnter, u"0800", true},
      {"Enter taking a suggestion, OnAfterValidate", kSuggestion, u"08", true},
      {"the form's check, OnAfterValidate", kCheck, u"0999", true},
      {"the form's check, the form freed while the warning waits", kCheck, u"0999", false},
      {"Ctrl+Delete clearing a chosen code, OnAfterValidate", kClear, u"0800", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EnsureForm();
    auto* edit = MakeEdit();
    edit->SetWhisperer(c.Way == kSuggestion);
    auto* ok = new vcl::TButton(FForm);
    ok->SetParent(FForm);
    ok->SetBounds(8, 100, 75, 25);
    struct TOk : vcl::TObject {
      TQvCustRollComboEdit* Edit = nullptr;
      int Count = 0;
      void Click(vcl::TObject*) {
        ++Count;
        EXPECT_FALSE(Edit->ValidateWithAlert(u"Banka", u""));
      }
    } check;
    check.Edit = edit;
    ok->OnClick = {&check, &TOk::Click};
    ShowFocused(edit);
    Type(c.Typed);
    if (c.Way == kSuggestion) {
      Wait(600);
      ASSERT_TRUE(edit->IsPopupVisible());
    }
    if (c.Way == kClear) Press(vcl::VK_RETURN);  // a chosen code to clear
    mvtest::TFormCloser closer(&FForm);
    if (c.ByHandler)
      edit->OnAfterValidate = [&closer](vcl::TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Close(); };
    int boxes = 0;
    Later([&] {
      if (auto* box = Shown<qcl::TQCLMessageBoxForm>()) {
        ++boxes;
        closer.Close();
        box->SetModalResult(vcl::mrOk);
      }
    });
    if (c.Way == kCheck)
      FWs.Click(ok->Handle(), {5, 5});
    else if (c.Way == kClear)
      FWs.PressKey(vcl::VK_DELETE, vcl::ssCtrl);
    else
      FWs.PressKey(vcl::VK_RETURN);
    Run();
    Wait(10);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(boxes, c.ByHandler ? 0 : 1) << "no warning over a freed form";
  }
  FForm = new vcl::TForm(nullptr);  // for TearDown
}

// A bound edit looks up the code of each record shown and validates the typed code when the record
// is written; both run OnAfterValidate. A handler that closes the form for good, run as the form's
// own button moves to the next record or writes the record, leaves the freed edit untouched.
TEST_F(RollComboEditTest, ABoundEditWhoseValidationFreesTheFormLeavesTheFreedEditUntouched) {
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "the typed code written with the record" : "the next record's code looked up");
    EnsureForm();
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"Bank", vcl::ftString, 10);
    data.Open();
    data.AppendRecord({vcl::Variant(kKB)});
    data.AppendRecord({vcl::Variant(kCS)});
    data.First();
    vcl::TDataSource source;
    auto* edit = MakeBoundEdit(data, source);
    auto* button = new vcl::TButton(FForm);
    button->SetParent(FForm);
    button->SetBounds(8, 100, 75, 25);
    struct TStep : vcl::TObject {
      vcl::TDataSet* Data = nullptr;
      bool Post = false;
      void Click(vcl::TObject*) {
        if (Post)
          Data->Post();
        else
          Data->Next();
      }
    } step;
    step.Data = &data;
    step.Post = post;
    button->OnClick = {&step, &TStep::Click};
    ShowFocused(edit);
    if (post) Type(u"0800");
    mvtest::TFormCloser closer(&FForm);
    edit->OnAfterValidate = [&closer](vcl::TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Close(); };
    FWs.Click(button->Handle(), {5, 5});
    Run();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for TearDown
}

// The edit puts texts in itself: a completion while typing, the roll's text of a confirmed code, an
// item taken with Ctrl+Right, an item written as the roll has it behind a comma. Each runs OnChange,
// and one that closes the form for good leaves the freed edit untouched.
TEST_F(RollComboEditTest, AnOnChangeThatFreesTheFormAsTheEditSetsItsTextLeavesTheFreedEditUntouched) {
  struct TCase {
    const char* What;
    bool MultiChoice;
    const char16_t* Typed;
    vcl::Word Key;  // pressed after typing (0: none)
    vcl::TShiftState Shift;
    const char16_t* Freeing;  // the text whose change frees the form
  };
  const TCase cases[] = {
      {"a completion while typing", true, u"08", 0, 0, u"0800"},
      {"the roll's text of a code confirmed with Enter", false, u" 0300 ", vcl::VK_RETURN, 0, u"0300"},
      {"an item taken with Ctrl+Right", true, u"08,03", vcl::VK_RIGHT, vcl::ssCtrl, u"0800,0300,"},
      {"an item written as the roll has it behind a comma", true, u"0100,0300,", 0, 0, u"0100,0300,"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EnsureForm();
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetMultiChoice(c.MultiChoice);
    ShowFocused(edit);
    struct TChange : vcl::TObject {
      mvtest::TFormCloser* Closer = nullptr;
      TQvCustRollComboEdit* Edit = nullptr;
      String Freeing;
      void Run(vcl::TObject*) {
        if (Closer->Count == 0 && Edit->Text() == Freeing) Closer->Close();
      }
    };
    mvtest::TFormCloser closer(&FForm);
    TChange change;
    change.Closer = &closer;
    change.Edit = edit;
    change.Freeing = c.Freeing;
    edit->OnChange = {&change, &TChange::Run};
    FWs.TypeText(c.Typed);
    Run();
    if (c.Key && FForm) Press(c.Key, c.Shift);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for TearDown
}

// The edit's form freed while the roll's window is open for the pick Alt+Down asked for: whether
// the user chose, cancelled, the roll failed or a read-only edit showed the record's details, the
// freed edit is touched no more, and nothing is admitted or reported.
TEST_F(RollComboEditTest, AFormFreedWhileTheRollsWindowIsOpenLeavesTheFreedEditUntouched) {
  enum TEnd { kChosen, kCancelled, kFailed, kDetails };
  int reported = 0;
  vcl::TScopeExit releaseAlt([&] {  // Alt goes up as a key of its own
    FWs.KeyUp(vcl::VK_MENU, 0);
    Run();
  });
  for (const TEnd end : {kChosen, kCancelled, kFailed, kDetails}) {
    SCOPED_TRACE(static_cast<int>(end));
    vcl::TForm* form = FForm;
    auto previous = businessui::SetRollComboEditShowRoll(
        [&](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters* AParams,
            Integer, const String&) {
          form->Free();  // while the window is open
          if (end == kChosen) AParams->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(kKB);
          if (end == kFailed) throw vcl::Exception(u"the roll failed");
          return end == kChosen;
        });
    vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
    auto* edit = MakeEdit();
    if (end == kDetails) edit->SetReadOnly(true);
    ShowFocused(edit);
    FForm = new vcl::TForm(nullptr);  // the form of the next case and of TearDown
    FLabel = new vcl::TLabel(FForm);
    Later([&] {
      if (auto* box = Shown<qcl::TQCLMessageBoxForm>()) {
        ++reported;
        box->SetModalResult(vcl::mrOk);
      }
    });
    EXPECT_NO_THROW(Press(vcl::VK_DOWN, vcl::ssAlt));
    EXPECT_TRUE(FAdmits.empty());
  }
  Wait(10);
  EXPECT_EQ(reported, 0) << "no error reported over a freed form";
}

}  // namespace


namespace {

// The suggestions below the chosen one are painted in the list's colours, not in the chosen one's.
TEST_F(RollComboEditTest, OnlyTheChosenSuggestionIsPaintedChosen) {
  auto* edit = MakeEdit();
  ShowFocused(edit);
  Type(u"0");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  auto* list = Popup(edit)->List();
  ASSERT_GE(list->Count(), 3);
  ASSERT_EQ(list->ItemIndex(), 0);
  const vcl::HWND window = list->Handle();
  const vcl::TColorRef chosen = FWs.PixelAt(window, {2, list->EntryHeight(0) - 2});
  Integer top = list->EntryHeight(0);
  for (Integer i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FWs.PixelAt(window, {2, top + list->EntryHeight(i) - 2}), vcl::ColorToRGB(list->Color()));
    EXPECT_NE(FWs.PixelAt(window, {2, top + list->EntryHeight(i) - 2}), chosen);
    top += list->EntryHeight(i);
  }
}

}  // namespace

namespace {

// An OnAdmit handler may close the form for good (a choice that ends the dialog): whatever way the
// user confirmed the value, nothing of the freed edit is touched after it.
TEST_F(RollComboEditTest, AnOnAdmitThatFreesTheFormLeavesTheFreedEditUntouched) {
  enum TWay { kEnter, kTab, kSuggestionEnter, kSuggestionClick, kPendingEnter, kButton, kCtrlDelete };
  struct TCase {
    const char* What;
    TWay Way;
  };
  const TCase cases[] = {
      {"Enter", kEnter},
      {"Tab", kTab},
      {"Enter in the suggestions", kSuggestionEnter},
      {"a click on a suggestion", kSuggestionClick},
      {"Enter with a suggestion pending", kPendingEnter},
      {"the button's pick", kButton},
      {"Ctrl+Delete", kCtrlDelete},
  };
  const TRollWindowChoosing choosing(kKB);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    int admitted = 0;
    auto* edit = MakeEdit();
    auto* other = new vcl::TEdit(FForm);
    other->SetParent(FForm);
    other->SetBounds(8, 60, 100, 21);
    edit->SetWhisperer(c.Way == kSuggestionEnter || c.Way == kSuggestionClick || c.Way == kPendingEnter);
    edit->OnAdmit = [&](vcl::TObject*, bool) {
      ++admitted;
      if (FForm) std::exchange(FForm, nullptr)->Free();
    };
    ShowFocused(edit);
    switch (c.Way) {
      case kEnter: Type(u"0800"); Press(vcl::VK_RETURN); break;
      case kTab:
        for (const vcl::Char c : String(u"0800")) {  // keys as the keyboard gives them: down, character, up
          FWs.KeyDown(c);
          FWs.TypeText(String(1, c));
          FWs.KeyUp(c);
        }
        Press(vcl::VK_TAB);
        break;
      case kSuggestionEnter: Type(u"08"); Wait(600); Press(vcl::VK_RETURN); break;
      case kSuggestionClick: {
        Type(u"08");
        Wait(600);
        auto* list = Popup(edit)->List();
        const vcl::TRect r = list->ItemRect(0);
        FWs.Click(list->Handle(), {r.Left + 5, r.Top + 5});
        Run();
        break;
      }
      case kPendingEnter: Type(u"08"); Press(vcl::VK_RETURN); break;
      case kButton: Press(vcl::VK_DOWN, vcl::ssAlt); FWs.KeyUp(vcl::VK_MENU, 0); Run(); break;
      case kCtrlDelete: edit->SetDataText(kKB); Press(vcl::VK_DELETE, vcl::ssCtrl); break;
    }
    EXPECT_EQ(admitted, 1);
    EXPECT_EQ(FForm, nullptr);
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);  // the form of the next case and of TearDown
      FLabel = new vcl::TLabel(FForm);
    }
  }
}


// A comma typed over the selected completion of a multi-choice edit takes the completion; the
// edit's OnKeyPress runs first and may close the form for good: the freed edit is left untouched.
TEST_F(RollComboEditTest, AnOnKeyPressThatFreesTheFormAsACommaTakesTheCompletionLeavesTheFreedEditUntouched) {
  auto* edit = MakeEdit();
  edit->SetWhisperer(false);
  edit->SetMultiChoice(true);
  ShowFocused(edit);
  Type(u"08");
  ASSERT_EQ(edit->Text(), u"0800");
  ASSERT_EQ(edit->SelLength(), 2) << "the completed tail is selected";
  mvtest::TFormCloser closer(&FForm);
  struct TPress : vcl::TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Run(vcl::TObject*, vcl::Char&) { Closer->Close(); }
  } press;
  press.Closer = &closer;
  edit->OnKeyPress = {&press, &TPress::Run};
  Type(u",");
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  EnsureForm();  // for TearDown
}


// A multi-choice edit looks up the item being typed as each character comes, which runs
// OnBeforeValidate and OnAfterValidate. A handler that closes the form for good there leaves the
// freed edit untouched.
TEST_F(RollComboEditTest, AnItemLookUpWhoseHandlerFreesTheFormAsACharacterIsTypedLeavesTheFreedEditUntouched) {
  struct TCase {
    const char* What;
    bool Before;  // OnBeforeValidate frees; else OnAfterValidate
    const char16_t* Typed;  // the last character frees
  };
  const TCase cases[] = {
      {"behind a chosen item, OnAfterValidate", false, u"08,0"},
      {"the first character, OnBeforeValidate", true, u"0"},
      {"a character that completes nothing, OnAfterValidate", false, u"9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EnsureForm();
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetMultiChoice(true);
    ShowFocused(edit);
    const String typed = c.Typed;
    Type(typed.substr(0, typed.size() - 1));
    mvtest::TFormCloser closer(&FForm);
    const auto close = [&closer](vcl::TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Close(); };
    if (c.Before)
      edit->OnBeforeValidate = close;
    else
      edit->OnAfterValidate = close;
    Type(typed.substr(typed.size() - 1));
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  EnsureForm();  // for TearDown
}


// The button's key of a multi-choice edit looks each typed item up before the roll's window opens;
// a handler of those look-ups that closes the form for good ends the pick there: no further item
// is looked up on the freed edit, and no window opens for it.
TEST_F(RollComboEditTest, AButtonPickWhoseItemLookUpFreesTheFormLeavesTheFreedEditUntouched) {
  int shown = 0;
  auto previous = businessui::SetRollComboEditShowRoll(
      [&](const vcl::IPtr<core::IQvContext>&, vcl::TCustomForm*, const vcl::TGUID&, core::TQvParameters*, Integer,
          const String&) {
        ++shown;
        return false;
      });
  vcl::TScopeExit restore([&] { businessui::SetRollComboEditShowRoll(previous); });
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "OnBeforeValidate" : "OnAfterValidate");
    EnsureForm();
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetMultiChoice(true);
    ShowFocused(edit);
    edit->SetDataText(kCS);
    Press(vcl::VK_END);
    Type(u",03");
    mvtest::TFormCloser closer(&FForm);
    const auto close = [&closer](vcl::TObject*, bool, core::TQvParameters*, dynsql::TQvValidate) { closer.Close(); };
    if (before)
      edit->OnBeforeValidate = close;
    else
      edit->OnAfterValidate = close;
    Press(vcl::VK_DOWN, vcl::ssAlt);
    FWs.KeyUp(vcl::VK_MENU, 0);
    Run();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  EXPECT_EQ(shown, 0);
  EnsureForm();  // for TearDown
}

// "Výchozí nastavení zobrazení" in the edit's menu shows the chosen record again with the default
// layout; each text it sets runs OnChange, and one that closes the form for good leaves the freed
// edit (and the control whose right click opened the menu) untouched.
TEST_F(RollComboEditTest, AnOnChangeThatFreesTheFormAsTheMenuRestoresTheDefaultLayoutLeavesTheFreedEditUntouched) {
  auto* edit = MakeEdit();
  edit->SetConnectedControl(FLabel);
  edit->SetDataText(kKB);
  edit->SetPackedExtraProperties(u"Name;Code;150;230;180");
  ShowFocused(edit);
  mvtest::TFormCloser closer(&FForm);
  struct TChange : vcl::TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Run(vcl::TObject*) { Closer->Close(); }
  } change;
  change.Closer = &closer;
  edit->OnChange = {&change, &TChange::Run};
  FWs.Click(edit->Handle(), {20, 10}, vcl::mbRight);
  for (int i = 0; i < 4; ++i) FWs.PressKey(vcl::VK_DOWN);  // the fifth entry, behind a separator
  FWs.PressKey(vcl::VK_RETURN);
  Run();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  EnsureForm();  // for TearDown
}

}  // namespace

namespace {

// Suggestions of different heights (only some have a second row, the first a header): the list
// scrolls by each entry's own height, so that the user reaches every suggestion whole, by the keys
// and by the scroll bar alike.
TEST_F(RollComboEditTest, EverySuggestionOfAListOfMixedHeightsCanBeScrolledIntoViewWhole) {
  std::vector<refhost::TRefRollRow> rows;
  for (Integer i = 1; i <= 14; ++i) {
    String code = vcl::IntToStr(i);
    code.insert(0, 3 - code.size(), u'0');  // all begin with the typed "0"
    // every third suggestion with a second row
    rows.push_back({u"0000001" + code, code, u"Položka " + code, i % 3 == 0 ? u"Podrobnost " + code : String()});
  }
  const vcl::TGUID classID = vcl::StringToGUID(u"{5D0A7C1E-2B39-4A57-9E1F-6C3B8D2E4A10}");
  FHost->AddRoll(classID, vcl::New<refhost::TRefRoll>(classID, u"Položky", rows).As<dynsql::IQvRoll>());
  auto* edit = MakeEdit();
  edit->SetClassID(classID);
  ShowFocused(edit);
  Type(u"0");
  Wait(600);
  ASSERT_TRUE(edit->IsPopupVisible());
  auto* list = Popup(edit)->List();
  ASSERT_EQ(list->Count(), 14);
  // The entries from the top one down to the last fit the list's client area.
  const auto lastShownWhole = [list] {
    Integer bottom = 0;
    for (Integer i = list->TopIndex(); i < list->Count(); ++i) bottom += list->EntryHeight(i);
    return bottom <= list->ClientHeight();
  };
  const auto chosenShownWhole = [list] {
    Integer top = 0;
    for (Integer i = list->TopIndex(); i < list->ItemIndex(); ++i) top += list->EntryHeight(i);
    return list->ItemIndex() >= list->TopIndex() && top + list->EntryHeight(list->ItemIndex()) <= list->ClientHeight();
  };
  Press(vcl::VK_END, vcl::ssCtrl);
  EXPECT_EQ(list->ItemIndex(), 13);
  EXPECT_TRUE(chosenShownWhole()) << "Ctrl+End: the last suggestion, chosen, shows whole";
  Press(vcl::VK_HOME, vcl::ssCtrl);
  for (Integer i = 0; i < 13; ++i) Press(vcl::VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 13);
  EXPECT_TRUE(chosenShownWhole()) << "Down to the last suggestion";
  Press(vcl::VK_HOME, vcl::ssCtrl);
  EXPECT_EQ(list->TopIndex(), 0);
  list->Perform(vcl::WM_VSCROLL, vcl::SB_BOTTOM, 0);
  EXPECT_TRUE(lastShownWhole()) << "the scroll bar at its end";
  // The bar's range is the entries' own heights: its thumb at the end shows the last one whole.
  vcl::TScrollInfo si;
  si.FMask = vcl::SIF_ALL;
  ASSERT_TRUE(vcl::GetScrollInfo(list->Handle(), vcl::SB_VERT, si));
  Integer total = 0;
  for (Integer i = 0; i < list->Count(); ++i) total += list->EntryHeight(i);
  EXPECT_EQ(si.nMax + 1, total);
}

}  // namespace

namespace {

// A field that cannot hold an identifier as the edit writes it (a number, a string too short)
// keeps what it can: the edit takes back what the field holds, once, instead of writing and
// reading the two values in turn for ever. A field that holds the identifier keeps it.
TEST_F(RollComboEditTest, AFieldThatChangesTheWrittenIdentifierIsReadBackOnceAndTheEditGoesOn) {
  struct Case {
    vcl::TFieldType type;
    Integer size;
    const char* stored;  // the field's text after the code is confirmed
  };
  const Case cases[] = {
      {vcl::ftString, 10, "0000000008"}, {vcl::ftWideString, 10, "0000000008"}, {vcl::ftFixedChar, 10, "0000000008"},
      {vcl::ftString, 5, "00000"},        {vcl::ftInteger, 0, "8"},              {vcl::ftSmallint, 0, "8"},
      {vcl::ftLargeint, 0, "8"},          {vcl::ftFloat, 0, "8"},                {vcl::ftMemo, 0, "0000000008"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " of size " + std::to_string(c.size));
    EnsureForm();
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"Bank", c.type, c.size);
    data.Open();
    data.Append();
    data.Post();
    vcl::TDataSource source;
    auto* edit = MakeBoundEdit(data, source);
    ShowFocused(edit);
    Type(u"0800");
    Press(vcl::VK_RETURN);
    EXPECT_EQ(U8(data.FieldByName(u"Bank").AsString()), c.stored);
    const bool kept = std::string(c.stored) == "0000000008";
    EXPECT_EQ(U8(edit->DataText()), "00000000" + std::string(kept ? "08" : "00"))
        << "the edit holds the record the field names, none for a value the roll does not know";
    EXPECT_EQ(U8(edit->Text()), kept ? "0800" : "") << "a value the roll does not know shows no code";
    data.Post();
    EXPECT_EQ(U8(data.FieldByName(u"Bank").AsString()), c.stored);
    // The edit goes on: another code typed over it.
    edit->SelectAll();
    Type(u"0300");
    Press(vcl::VK_RETURN);
    if (kept) EXPECT_EQ(U8(data.FieldByName(u"Bank").AsString()), "0000000009");
    // Ctrl+Delete writes the null identifier, as the field holds it.
    Press(vcl::VK_DELETE, vcl::ssCtrl);
    EXPECT_EQ(U8(edit->Text()), "");
    EXPECT_EQ(U8(edit->DataText()), "0000000000");
    FForm->Free();
    FForm = nullptr;
  }
  EnsureForm();
}

}  // namespace

namespace {

// The connected label sizes itself to the record's text, and the edit's width and the label's place
// follow a layout: the OnResize of either may close the form for good. Whether the label takes the
// record of a code confirmed with Enter, the edit's menu restores the default layout, or a dialog
// gives the edit its stored layout as it shows, nothing of the freed edit is touched afterwards.
TEST_F(RollComboEditTest, AnOnResizeThatFreesTheFormAsTheLabelOrTheLayoutChangesLeavesTheFreedEditUntouched) {
  const TRollWindowChoosing choosing(kKB);
  enum TStep { kEnter, kSuggestionClick, kButton, kCtrlDelete, kNextRecord, kMenuDefault, kProgramLayout, kOtherLabel };
  struct TCase {
    const char* What;
    TStep Step;
    bool EditResizes;  // the edit's OnResize closes the form; else the label's
  };
  const TCase cases[] = {
      {"Enter on a code shown as typed, the label", kEnter, false},
      {"a click on a suggestion, the label", kSuggestionClick, false},
      {"the button's pick, the label", kButton, false},
      {"Ctrl+Delete, the label", kCtrlDelete, false},
      {"the next record of a bound edit, the label", kNextRecord, false},
      {"the menu's default layout, the edit", kMenuDefault, true},
      {"the menu's default layout, the label", kMenuDefault, false},
      {"a packed layout given by the program, the edit", kProgramLayout, true},
      {"a packed layout given by the program, the label", kProgramLayout, false},
      {"another label connected, the one left", kOtherLabel, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EnsureForm();
    if (!FLabel || FLabel->Owner() != FForm) {
      FLabel = new vcl::TLabel(FForm);
      FLabel->SetParent(FForm);
      FLabel->SetBounds(220, 12, 200, 17);
    }
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"Bank", vcl::ftString, 10);
    data.Open();
    data.AppendRecord({vcl::Variant(kKB)});
    data.AppendRecord({vcl::Variant(kCS)});
    data.First();
    vcl::TDataSource source;
    auto* edit = c.Step == kNextRecord ? MakeBoundEdit(data, source) : MakeEdit();
    edit->SetWhisperer(c.Step == kSuggestionClick);
    edit->SetConnectedControl(FLabel);
    edit->SetConnectedControlField(u"Name");
    if (c.Step == kMenuDefault || c.Step == kOtherLabel || c.Step == kCtrlDelete) edit->SetDataText(kKB);
    if (c.Step == kMenuDefault) edit->SetPackedExtraProperties(u"Name;Code;150;230;180");
    ShowFocused(edit);
    if (c.Step == kEnter) Type(u"0800");
    if (c.Step == kSuggestionClick) {
      Type(u"08");
      Wait(600);
      ASSERT_TRUE(edit->IsPopupVisible());
    }
    mvtest::TFormCloser closer(&FForm);
    if (c.EditResizes)
      edit->OnResize = {&closer, &mvtest::TFormCloser::Close};
    else
      FLabel->OnResize = {&closer, &mvtest::TFormCloser::Close};
    switch (c.Step) {
      case kEnter: Press(vcl::VK_RETURN); break;
      case kSuggestionClick: {
        auto* list = Popup(edit)->List();
        const vcl::TRect r = list->ItemRect(0);
        FWs.Click(list->Handle(), {r.Left + 5, r.Top + 5});
        Run();
        break;
      }
      case kButton: Press(vcl::VK_DOWN, vcl::ssAlt); FWs.KeyUp(vcl::VK_MENU, 0); Run(); break;
      case kCtrlDelete: Press(vcl::VK_DELETE, vcl::ssCtrl); break;
      case kNextRecord: data.Next(); break;
      case kMenuDefault:
        FWs.Click(edit->Handle(), {20, 10}, vcl::mbRight);
        for (int i = 0; i < 4; ++i) FWs.PressKey(vcl::VK_DOWN);  // the fifth entry, behind a separator
        FWs.PressKey(vcl::VK_RETURN);
        Run();
        break;
      case kProgramLayout: edit->SetPackedExtraProperties(u"Name;Code;150;230;180"); break;
      case kOtherLabel: {
        auto* other = new vcl::TLabel(FForm);
        other->SetParent(FForm);
        edit->SetConnectedControl(other);
        break;
      }
    }
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
    FLabel = nullptr;
  }
  EnsureForm();  // for TearDown
}

}  // namespace

namespace {

// Codes confirmed with Enter that do not all fit the field: the user is told how many were left
// out, and the form may be closed for good while that message waits. Nothing of the freed edit is
// touched afterwards, and the record is left as it was.
TEST_F(MultiChoiceTest, AFormFreedWhileTheCutIdentifiersAreReportedLeavesTheFreedEditUntouched) {
  auto* edit = MakeEdit();
  edit->SetWhisperer(false);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Banks");
  edit->SetMultiChoice(true);
  ShowFocused(edit);
  FData.Edit();
  Type(u"0800,0300,0100");
  mvtest::TFormCloser closer(&FForm);
  int boxes = 0;
  Later([&] {
    if (auto* box = Shown<qcl::TQCLMessageBoxForm>()) {
      ++boxes;
      closer.Close();
      box->SetModalResult(vcl::mrOk);
    }
  });
  Press(vcl::VK_RETURN);
  Wait(10);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  EXPECT_EQ(U8(FData.FieldByName(u"Banks").AsString()), "");
  EnsureForm();  // for TearDown
}

}  // namespace

namespace {

// The roll is made when the edit first needs it, and OnAfterLoadRoll hears of it: a handler that
// closes the form for good (the roll found unfit for the dialog, say) takes the edit with it, as the
// user confirms a code, opens the edit's menu or asks for the pick, or as the program gives the edit
// its value. Nothing of the freed edit is touched afterwards.
TEST_F(RollComboEditTest, AnOnAfterLoadRollThatFreesTheFormLeavesTheFreedEditUntouched) {
  enum TWay { kEnter, kMenu, kButton, kDataText };
  const struct {
    const char* What;
    TWay Way;
  } cases[] = {
      {"Enter on a typed code", kEnter},
      {"a right click opening the edit's menu", kMenu},
      {"the button's pick", kButton},
      {"a value given by the program", kDataText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EnsureForm();
    auto* edit = MakeEdit();
    edit->SetWhisperer(false);
    edit->SetComplete(false);
    mvtest::TFormCloser closer(&FForm);
    edit->OnAfterLoadRoll = [&closer](vcl::TObject*, const vcl::IPtr<dynsql::IQvRoll>&) { closer.Close(); };
    ShowFocused(edit);
    switch (c.Way) {
      case kEnter: Type(u"0800"); Press(vcl::VK_RETURN); break;
      case kMenu: FWs.Click(edit->Handle(), {20, 10}, vcl::mbRight); Run(); break;
      case kButton: Press(vcl::VK_DOWN, vcl::ssAlt); FWs.KeyUp(vcl::VK_MENU, 0); Run(); break;
      case kDataText: edit->SetDataText(kKB); break;
    }
    Wait(10);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  EnsureForm();  // for TearDown
}

}  // namespace
