// The reference host end to end: its service keys (one service per key), a company cache whose
// layouts come back from the file at the next start, a popup roll chosen with the keyboard, and a
// docked roll whose answer reaches the component that asked as message 1690.
#include "refhost/RefContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "base/Classes.h"
#include "base/Utf.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/RollForms.h"
#include "businessui/SiteContainerForm.h"
#include "businessui/SiteFixture.h"
#include "businessui/SiteTestSupport.h"
#include "components/WindowedUI.h"
#include "driverui/HBPropertiesDialog.h"
#include "refhost/RefRoll.h"
#include "refhost/RefRollSite.h"
#include "runtime/QRLGuid.h"
#include "ui/ListView.h"
#include "ui/ObjectMessages.h"
#include "ui/WindowHandles.h"

namespace {

namespace fs = std::filesystem;
using refhost::TRefCompanyCache;
using refhost::TRefContext;
using refhost::TRefRollSite;
using vcl::String;

const vcl::TGUID kBanks = vcl::GuidOf("{4B414E4B-0000-4000-8000-000000000001}");
const vcl::TGUID kAsking = vcl::GuidOf("{A5C1D2E3-0000-4000-8000-000000000002}");

/// A folder of the test's own, removed afterwards.
struct TTempFolder {
  fs::path path;
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "refhost.XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TTempFolder() { fs::remove_all(path); }
  String File(const char* AName) const { return vcl::Utf8ToString((path / AName).string()); }
};

TEST(RefServices, OneKeyNamesOneService) {
  refhost::TRefServices services;
  auto first = vcl::New<refhost::TRefActiveSiteService>();
  auto second = vcl::New<refhost::TRefSiteContainerProvider>();
  services.Register(core::CQvSiteContainerProviderKey, first);
  services.Register(core::CQvSiteContainerProviderKey, first);  // the same again: nothing
  EXPECT_THROW(services.Register(core::CQvSiteContainerProviderKey, second), vcl::EInvalidOperation);
  EXPECT_EQ(services.Get(core::CQvSiteContainerProviderKey).get(), vcl::IPtr<vcl::IInterface>(first).get())
      << "the first service stays";
  services.Unregister(core::CQvSiteContainerProviderKey);
  services.Register(core::CQvSiteContainerProviderKey, second);
  EXPECT_EQ(services.Get(core::CQvActiveSiteServiceKey), nullptr);
}

TEST(RefCompanyCache, LayoutsComeBackAtTheNextStart) {
  core::InitializeParamsUnit();
  TTempFolder folder;
  const String file = folder.File("company.dat");
  {
    auto cache = vcl::New<TRefCompanyCache>(file);
    core::TQvParameters layout;
    layout.GetOrCreateParam(core::dtInteger, u"SmallWidth")->SetAsInteger(512);
    cache->SaveProperties(u"RollPopupContainers\\ABC", &layout);
    layout.ParamByName(u"SmallWidth")->SetAsInteger(600);
    cache->SaveProperties(u"RollPopupContainers\\ABC", &layout);  // replaces
    cache->SaveProperties(u"RollComboEdits\\Form1", &layout);
  }
  auto cache = vcl::New<TRefCompanyCache>(file);
  core::TQvParameters loaded;
  cache->LoadProperties(u"rollpopupcontainers\\abc", &loaded);
  EXPECT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.ParamAsInteger(u"SmallWidth", 0), 600);
  vcl::TStringList names;
  cache->GetPropertiesNames(u"RollPopupContainers", &names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), u"ABC");
  cache->DeleteProperties(u"RollPopupContainers\\ABC");
  core::TQvParameters gone;
  vcl::New<TRefCompanyCache>(file)->LoadProperties(u"RollPopupContainers\\ABC", &gone);
  EXPECT_EQ(gone.Count(), 0);
}

/// Takes message 1690 and keeps what the answer says.
class TAsker : public vcl::TComponent, public vcl::TMessageTarget {
  VCL_MESSAGE_HANDLERS(TAsker, vcl::TMessageTarget, {businessui::WM_QV_SITEREQUEST, &TAsker::WMAnswer})
 public:
  TAsker() : vcl::TComponent(nullptr) {}
  void WMAnswer(vcl::TMessage& M) {
    auto request = businessui::ValidateRequestOf(M);
    FAnswered = request && request->GetResult();
    FText = request ? request->GetParams()->ParamAsString(u"_Text", u"") : u"";
    ++FMessages;
    if (OnAnswer) OnAnswer();
  }
  std::function<void()> OnAnswer;  // run once an answer was taken
  bool FAnswered = false;
  String FText;
  int FMessages = 0;
};

class RefHost : public sitetest::SiteFixture {
 protected:
  // forms shown modally run their own message loop on the headless windows
  qcl::TQvWindowedUIBackend FWindowed;
  core::TQvScopedUIBackend FWindowedInstalled{&FWindowed};
  TTempFolder FFolder;
  sitetest::TCallLog FLog;
  vcl::IPtr<TRefCompanyCache> FCache = vcl::New<TRefCompanyCache>(FFolder.File("company.dat"));
  vcl::IPtr<TRefContext> FContext =
      vcl::New<TRefContext>(vcl::IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(FCache.get())));
  vcl::IPtr<sitetest::TScriptedRoll> FRoll = vcl::New<sitetest::TScriptedRoll>(FLog);
  TRefRollSite* FSite = nullptr;

  void SetUp() override {
    sitetest::SiteFixture::SetUp();
    core::InitializeParamsUnit();
    FRoll->FSiteClassID = refhost::CRefRollSiteCLSID;
    FContext->RegisterRoll(kBanks, [this](vcl::Integer) {
      return vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get()));
    });
    FContext->RegisterClass(refhost::CRefRollSiteCLSID, [this](const vcl::IPtr<core::IQvContext>& AContext) {
      auto made = vcl::New<TRefRollSite>(AContext, refhost::BankRows());
      FSite = made.get();
      return vcl::IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
    });
  }
  void TearDown() override {
    FRoll->FSite = nullptr;
    sitetest::SiteFixture::TearDown();
  }
  vcl::IPtr<core::IQvContext> Context() {
    return vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get()));
  }
  /// Rolls asked for a detail from now on are docked beside the asking site kAsking.
  refhost::TRefSiteContainerProvider* DockBeside() {
    auto active = vcl::New<refhost::TRefActiveSiteService>();
    active->SetActiveSiteID(kAsking);
    auto provider = vcl::New<refhost::TRefSiteContainerProvider>();
    FContext->Services().Register(core::CQvActiveSiteServiceKey, active);
    FContext->Services().Register(core::CQvSiteContainerProviderKey, provider);
    return provider.get();
  }
  /// A detailed pick of the banks for AAsker, docked: the answer comes later.
  void PickDocked(TAsker& AAsker) {
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
    params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(&AAsker);
    EXPECT_FALSE(businessui::ShowRollByCLSID(Context(), nullptr, kBanks, &params, 6, u""));
    EXPECT_TRUE(params.ParamAsBoolean(u"_AsyncRequest", false));
  }
};

TEST_F(RefHost, APopupRollIsChosenWithEnterAndRemembersItsSize) {
  core::TQvParameters params;
  params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"08");
  FWs.PressKey(vcl::VK_RETURN);  // the user confirms the row the typed text selected
  EXPECT_TRUE(businessui::ShowRollByCLSID(Context(), nullptr, kBanks, &params, 6, u""));
  EXPECT_EQ(params.ParamAsString(u"_ID", u""), u"0000000008") << "the record of the banks roll";
  EXPECT_EQ(params.ParamAsString(u"Name", u""), u"Česká spořitelna");
  Pump();
  core::TQvParameters layout;
  FCache->LoadProperties(u"RollPopupContainers\\" + qrl::QRLGuid::Pack(refhost::CRefRollSiteCLSID), &layout);
  EXPECT_EQ(layout.ParamAsInteger(u"SmallWidth", 0), 420) << "the popup's size was stored";
  EXPECT_TRUE(FRoll->FSite) << "the roll keeps its site for the next time";
}

TEST_F(RefHost, ADockedRollAnswersTheAskerWithAMessage) {
  refhost::TRefSiteContainerProvider* provider = DockBeside();
  TAsker asker;
  PickDocked(asker);
  businessui::TSiteContainerForm* docked = provider->SlotForm(0);
  ASSERT_NE(docked, nullptr);
  EXPECT_TRUE(docked->Visible());
  ASSERT_NE(FSite, nullptr);
  EXPECT_EQ(asker.FMessages, 0) << "nothing before the user chooses";
  const vcl::Integer row = refhost::BankRows()->FindCode(u"0300");
  FSite->Choose(row);
  EXPECT_EQ(asker.FMessages, 1);
  EXPECT_TRUE(asker.FAnswered);
  EXPECT_EQ(asker.FText, u"0300");
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAsking), 0);
  Pump();
  EXPECT_FALSE(docked->Visible()) << "the answered site closed its form";
  EXPECT_TRUE(FRoll->FSite) << "and went back to its roll";
}

// A docked roll whose window the user closes with nothing chosen: whether the roll keeps its site
// for the next time or not, the asker hears its request cancelled and nothing stays queued for it.
// An asker that opens the roll again as it hears so gets it docked anew in that window, which stays
// open with it instead of hiding the new pick. Either way the next pick is answered.
TEST_F(RefHost, ADockedRollClosedByItsWindowTellsTheAskerItWasCancelled) {
  refhost::TRefSiteContainerProvider* provider = DockBeside();
  for (const bool caching : {true, false})
    for (const bool again : {false, true}) {
      SCOPED_TRACE(std::string(caching ? "the roll keeps its site" : "the roll keeps no site") +
                   (again ? ", opened again as the asker hears" : ""));
      FRoll->FCaching = caching;
      FRoll->FSite = nullptr;
      TAsker asker;
      PickDocked(asker);
      businessui::TSiteContainerForm* docked = provider->SlotForm(0);
      ASSERT_NE(docked, nullptr);
      if (again)
        asker.OnAnswer = [&] {
          if (asker.FMessages == 1) PickDocked(asker);
        };
      vcl::SendMessage(docked->Handle(), vcl::WM_CLOSE, 0, 0);
      Pump();
      asker.OnAnswer = nullptr;
      EXPECT_EQ(asker.FMessages, 1) << "the asker heard of its pick";
      EXPECT_FALSE(asker.FAnswered) << "as cancelled";
      EXPECT_EQ(docked->Visible(), again) << "only a pick opened again is shown";
      EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAsking), again ? 1 : 0) << "only a new pick waits";

      if (!again) PickDocked(asker);
      ASSERT_NE(FSite, nullptr);
      FSite->Choose(refhost::BankRows()->FindCode(u"0300"));
      EXPECT_EQ(asker.FMessages, 2);
      EXPECT_TRUE(asker.FAnswered);
      EXPECT_EQ(asker.FText, u"0300");
      Pump();
      EXPECT_FALSE(docked->Visible()) << "the answered pick closed the window";
    }
}

// The driver's properties dialog with a code-list edit on its page: the layout the user gave the
// edit goes into the driver's properties ("RollComboEdits"), which the host keeps in its company
// cache, and is there again when the dialog is next opened after a restart.
TEST_F(RefHost, TheDriverPropertiesDialogKeepsItsCodeListLayoutsAcrossARestart) {
  businessui::InitializeQvCustRollComboEditUnit();
  vcl::TScopeExit finalize([] { businessui::FinalizeQvCustRollComboEditUnit(); });
  const String key = u"HomeBanking\\VelloncourtBank";
  auto open = [&](const vcl::IPtr<TRefCompanyCache>& ACache, core::TQvParameters& AProperties) {
    ACache->LoadProperties(key, &AProperties);
    auto dialog = driverui::CreateHBPropertiesDialog(u"VelloncourtBank");
    auto* form = dynamic_cast<driverui::TQvVelloncourtBankPropertiesDialog*>(dialog->Form());
    auto* edit = new businessui::TQvCustRollComboEdit(form);
    edit->SetName(u"edBank");
    edit->SetParent(form->tabExport);
    edit->SetBounds(8, 180, 120, 21);
    edit->SetClassID(refhost::kBanksRollClassID);
    dialog->LoadingProperties(AProperties);
    return std::make_pair(std::move(dialog), edit);
  };
  {
    core::TQvParameters properties;
    auto [dialog, edit] = open(FCache, properties);
    EXPECT_EQ(vcl::StringToUtf8(edit->GetPackedExtraProperties()), "Code;;120;0;0") << "nothing stored yet";
    edit->SetPackedExtraProperties(u"Name;;160;0;0");
    dynamic_cast<driverui::TQvVelloncourtBankPropertiesDialog*>(dialog->Form())->edRunAfterExport->SetText(u"after.cmd");
    dialog->SavingProperties(properties);
    FCache->SaveProperties(key, &properties);
  }
  const core::TQvParameter* stored = nullptr;
  core::TQvParameters properties;
  auto restarted = vcl::New<TRefCompanyCache>(FCache->FileName());
  auto [dialog, edit] = open(restarted, properties);
  stored = properties.ParamByName(u"RollComboEdits");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->AsList()->Count(), 1);
  EXPECT_EQ(vcl::StringToUtf8(static_cast<core::TQvParameter*>(stored->AsList()->Member(0))->Name()),
            "\\QvVelloncourtBankPropertiesDialog\\pnClient\\pgcMain\\tabExport\\edBank");
  EXPECT_EQ(vcl::StringToUtf8(edit->GetPackedExtraProperties()), "Name;;160;0;0") << "the layout came back";
  EXPECT_EQ(dynamic_cast<driverui::TQvVelloncourtBankPropertiesDialog*>(dialog->Form())->edRunAfterExport->Text(),
            u"after.cmd")
      << "beside the driver's own entries";
}

/// A company cache whose saving fails (a full disk).
class TFailingCache : public TRefCompanyCache {
 public:
  using TRefCompanyCache::TRefCompanyCache;
  void SaveProperties(const String&, core::TQvParameters*) override { throw vcl::Exception(u"Disk je plný"); }
};

TEST_F(RefHost, AFailedLayoutSaveReachesTheCallerAndTheFormForgetsItsContainer) {
  auto failing = vcl::New<TFailingCache>(FFolder.File("failing.dat"));
  auto failingContext =
      vcl::New<TRefContext>(vcl::IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(failing.get())));
  auto made = vcl::New<TRefRollSite>(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(failingContext.get())),
                                     refhost::BankRows());
  auto* form = new businessui::TRollPopupForm(nullptr);
  form->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(made.get())), u"");
  form->Show();
  Pump();
  EXPECT_THROW(made->Close(), vcl::Exception) << "the save's failure reaches the caller";
  EXPECT_EQ(form->Container(), nullptr) << "the form keeps no pointer to the container that went";
  form->Hide();  // the form's handlers must not reach the freed container
  form->Show();
  Pump();
  form->Free();
}

TEST(RefRollRows, TheRowsASiteShowsAreTheRecordsItsRollValidates) {
  struct Case {
    const char* what;
    std::shared_ptr<refhost::TRefRollRows> rows;
    vcl::IPtr<refhost::TRefRoll> roll;
  };
  const Case cases[] = {
      {"banks", refhost::BankRows(), refhost::NewBanksRoll()},
      {"generated", refhost::GeneratedRows(300), refhost::NewGeneratedRoll(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.rows->Count(), c.roll->RowCount());
    for (vcl::Integer i = 0; i < c.rows->Count(); ++i) {
      const refhost::TRefRollRow row = c.rows->Row(i);
      const vcl::Integer record = c.roll->IndexOfID(row.ID);
      ASSERT_GE(record, 0) << "a chosen row's identifier must be a record of the roll: " << vcl::StringToUtf8(row.ID);
      EXPECT_EQ(c.roll->FieldOf(record, u"Code"), row.Code);
      EXPECT_EQ(c.roll->FieldOf(record, u"Name"), row.Name);
    }
  }
}

TEST(RefRollRows, GeneratedRowsFindTheirCodeWithoutWalking) {
  auto rows = refhost::GeneratedRows(100000);
  EXPECT_EQ(rows->Count(), 100000);
  EXPECT_EQ(rows->Row(41).Code, u"000042");
  EXPECT_EQ(rows->FindCode(u"0420"), 41999);
  EXPECT_EQ(rows->FindCode(u"2"), -1) << "200000 is beyond the rows";
  EXPECT_EQ(rows->FindCode(u"x"), -1);
  auto banks = refhost::BankRows();
  EXPECT_EQ(banks->Row(banks->FindCode(u"08")).Name, u"Česká spořitelna");
}

// The ways a shown roll form ends without a choice: by its close button, by Escape, or freed by
// whatever holds it. Each ends the command once, unanswered, with the roll keeping its site; none
// opens the roll again and again.
enum class TRollEnd { CloseButton, Escape, FormFreed };
struct TRollEndRow {
  const char* Name;
  TRollEnd End;
};

class RefHostRollEnds : public RefHost, public ::testing::WithParamInterface<TRollEndRow> {
 protected:
  int FShown = 0;
  /// Ends each roll form shown the row's way; after a few passes gives in with Escape so that a
  /// command that keeps opening the roll comes back at all.
  void EndNextForm() {
    const auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(1, [this, id] {
      vcl::KillTimerProc(*id);
      businessui::TRollForm* form = nullptr;
      for (vcl::Integer i = 0; i < vcl::Screen()->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<businessui::TRollForm*>(vcl::Screen()->CustomForms(i)); f && f->Visible())
          form = f;
      if (!form) return EndNextForm();
      ++FShown;
      EndNextForm();
      if (FShown > 3)
        FWs.PressKey(vcl::VK_ESCAPE);
      else if (GetParam().End == TRollEnd::CloseButton)
        FWs.RequestClose(form->Handle());
      else if (GetParam().End == TRollEnd::Escape)
        FWs.PressKey(vcl::VK_ESCAPE);
      else
        form->Free();
    });
    FTimer = *id;
  }
  vcl::Cardinal FTimer = 0;
};

TEST_P(RefHostRollEnds, ARollEndedWithoutAChoiceIsShownOnce) {
  core::TQvParameters params;
  EndNextForm();
  EXPECT_FALSE(businessui::ShowRollByCLSID(Context(), nullptr, kBanks, &params, 6, u""));
  vcl::KillTimerProc(FTimer);
  EXPECT_EQ(FShown, 1);
  Pump();
  EXPECT_TRUE(FRoll->FSite) << "the roll keeps its site for the next time";
}

INSTANTIATE_TEST_SUITE_P(Rows, RefHostRollEnds,
                         ::testing::Values(TRollEndRow{"CloseButton", TRollEnd::CloseButton},
                                           TRollEndRow{"Escape", TRollEnd::Escape},
                                           TRollEndRow{"FormFreed", TRollEnd::FormFreed}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
