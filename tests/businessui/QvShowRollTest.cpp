// The ShowRoll command over a scripted site: which forms the passes open (compact, detailed, or the
// site docked), how a waiting request leads to the next pass, what comes back into the caller's
// parameters, when a cached site is reused, and a failed docking that closes the site and takes its
// request back out of the messenger.
#include "businessui/QvShowRoll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "SiteFixture.h"
#include "SiteTestSupport.h"
#include "businessui/RollForms.h"
#include "businessui/SiteRequests.h"
#include "core/Params.h"
#include "ui/ObjectMessages.h"

namespace {

using businessui::TRollForm;
using businessui::TRollPopupForm;
using sitetest::TCallLog;
using sitetest::TScriptedRoll;
using sitetest::TScriptedSite;
using sitetest::TSiteContext;

const vcl::TGUID kAskingSite = vcl::GuidOf("{3C7D1E55-9A0B-4C2D-8E1F-5A6B7C8D9E0F}");

/// Answers a fixed active site.
class TActiveSite : public vcl::TInterfacedObject, public core::IQvActiveSiteService {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvActiveSiteService)
 public:
  vcl::TGUID GetActiveSiteID() override { return kAskingSite; }
};

/// Docks a site into a site-container form of its own.
class TProvider : public vcl::TInterfacedObject, public core::IQvSiteContainerProvider {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSiteContainerProvider)
 public:
  explicit TProvider(TCallLog& ALog) : FLog(ALog) {}
  ~TProvider() override { delete FForm; }
  void PushSite(const vcl::IPtr<core::IQvSite>& ASite) override { Dock("Provider.PushSite", ASite); }
  void PinSite(const vcl::IPtr<core::IQvSite>& ASite) override { Dock("Provider.PinSite", ASite); }
  void Dock(const char* ACall, const vcl::IPtr<core::IQvSite>& ASite) {
    FLog.Add(ACall);
    delete FForm;
    FForm = new businessui::TSiteContainerForm(nullptr);
    FForm->InitSite(ASite, u"");
  }
  TCallLog& FLog;
  businessui::TSiteContainerForm* FForm = nullptr;
};

/// Something else kept under the provider's key (a context's modeless marker, say).
class TNotAProvider : public vcl::TInterfacedObject {};

/// What the site does in one modal pass: a answer, k cancel, w leave waiting, c switch to compact and
/// wait, d switch to detailed and wait, x ask for the site command "next" and wait.
class TScriptedShowRoll : public businessui::TQvShowRoll {
 public:
  TScriptedShowRoll(TScriptedSite* const& ASite, std::string AScript, std::string& AForms)
      : FSite(ASite), FScript(std::move(AScript)), FForms(AForms) {}

 protected:
  void ShowFormModal(TRollForm* AForm, vcl::TCustomForm*, const vcl::IPtr<core::IQvValidateRequest>& ARequest) override {
    FForms += dynamic_cast<TRollPopupForm*>(AForm) ? 'P' : 'D';
    AForm->Show();
    const char step = FPass < FScript.size() ? FScript[FPass] : 'a';
    ++FPass;
    switch (step) {
      case 'a': FSite->AnswerWith(u"0800", u"Česká spořitelna"); break;
      case 'k': ARequest->Cancel(); break;
      case 'c': FSite->FDetailed = false; break;
      case 'd': FSite->FDetailed = true; break;
      case 'x': ARequest->GetParams()->GetOrCreateParam(core::dtString, u"_ExtendSiteCommand")->SetAsString(u"next"); break;
      default: break;
    }
    AForm->Hide();
  }
  TScriptedSite* const& FSite;
  std::string FScript;
  std::string& FForms;
  std::size_t FPass = 0;
};

struct PassCase {
  const char* name;
  bool detailed;       // "_Detailed"
  bool asyncObject;    // "_AsyncRequestObject" given
  bool activeSite;     // the context knows the asking site
  bool provider;       // the context offers a site-container provider
  const char* script;  // per modal pass
  const char* forms;   // P compact, D detailed, per pass; empty when docked
  bool result;
  const char* dockCall;  // the provider's call, when docked
};

class ShowRollPasses : public sitetest::SiteFixture, public ::testing::WithParamInterface<PassCase> {
 protected:
  TCallLog FLog;
  vcl::IPtr<TSiteContext> FContext = vcl::New<TSiteContext>();
  vcl::IPtr<TScriptedRoll> FRoll = vcl::New<TScriptedRoll>(FLog);
  TScriptedSite* FSite = nullptr;
  vcl::IPtr<TProvider> FProvider = vcl::New<TProvider>(FLog);
  std::string FForms;
  vcl::TComponent FAsker{nullptr};

  void Arrange(const std::string& AScript) {
    FContext->FMakeSite = [this] {
      auto made = vcl::New<TScriptedSite>(FLog);
      made->FContext = vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get()));
      FSite = made.get();
      return vcl::IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
    };
    businessui::ModuleIOC().Exchange(u"ShowRoll", [this, AScript] {
      return vcl::IPtr<vcl::IInterface>(
          static_cast<businessui::IQvShowRoll*>(vcl::New<TScriptedShowRoll>(FSite, AScript, FForms).get()));
    });
  }
  bool Run(core::TQvParameters& AParams) {
    return businessui::ShowRoll(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get())), nullptr,
                                vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get())), &AParams, u"");
  }
  void TearDown() override {
    FContext->FServices.clear();  // the provider's form lets its site go (back to the roll)
    FContext->FRoll = nullptr;
    FProvider = nullptr;
    FRoll->FSite = nullptr;
    sitetest::SiteFixture::TearDown();
  }
};

TEST_P(ShowRollPasses, Table) {
  const PassCase& c = GetParam();
  Arrange(c.script);
  if (c.activeSite) FContext->SetService(core::CQvActiveSiteServiceKey, vcl::New<TActiveSite>());
  if (c.provider) FContext->SetService(core::CQvSiteContainerProviderKey, FProvider);
  core::TQvParameters params;
  params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(c.detailed);
  if (c.asyncObject) params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(&FAsker);
  const bool result = Run(params);
  EXPECT_EQ(FForms, c.forms);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(params.ParamAsInteger(u"_RollMask", 0), 6);
  const bool docked = *c.dockCall != 0;
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAskingSite), docked ? 1 : 0);
  EXPECT_EQ(params.ParamAsBoolean(u"_AsyncRequest", false), docked);
  if (docked) {
    EXPECT_TRUE(FLog.Has(c.dockCall));
    EXPECT_TRUE(FLog.Has("Site.BeginDocking"));
    EXPECT_TRUE(FLog.Has("Site.EndDocking"));
    ASSERT_TRUE(FSite->FContainer);
    vcl::IPtr<dynsql::IQvRollKeeper> keeper;
    ASSERT_TRUE(vcl::Supports(FSite->FContainer.get(), keeper));
    EXPECT_EQ(keeper->GetRoll().get(), static_cast<dynsql::IQvRoll*>(FRoll.get())) << "the container keeps the roll";
  } else {
    EXPECT_FALSE(FLog.Has("Provider.PushSite"));
    EXPECT_FALSE(FLog.Has("Provider.PinSite"));
  }
  EXPECT_EQ(FContext->FSitesMade, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ShowRollPasses,
    ::testing::Values(
        PassCase{"CompactAnswered", false, false, false, false, "a", "P", true, ""},
        PassCase{"CompactCancelled", false, false, false, false, "k", "P", false, ""},
        PassCase{"DetailedWithoutAsyncObjectStaysModal", true, false, true, true, "a", "D", true, ""},
        PassCase{"NoActiveSiteNoDocking", true, true, false, true, "a", "D", true, ""},
        PassCase{"NoProviderNoDocking", true, true, true, false, "a", "D", true, ""},
        PassCase{"DetailOnlyInTheFirstPass", true, false, false, false, "ca", "DP", true, ""},
        PassCase{"WaitingOpensTheNextPass", false, false, false, false, "wdwk", "PPDD", false, ""},
        PassCase{"Docked", true, true, true, true, "", "", false, "Provider.PushSite"}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

class ShowRollCommand : public ShowRollPasses {};

TEST_F(ShowRollCommand, DockingInTheOtherSlotOrWithoutDecision) {
  struct Row {
    bool otherSlot, withoutDecision;
    const char* dockCall;
    const char* modeCall;
  } rows[] = {{false, false, "Provider.PushSite", "Site.StartAsyncMode"},
              {true, false, "Provider.PinSite", "Site.StartAsyncMode"},
              {false, true, "Provider.PushSite", "Site.SetRolled(0)"}};
  FContext->SetService(core::CQvActiveSiteServiceKey, vcl::New<TActiveSite>());
  FContext->SetService(core::CQvSiteContainerProviderKey, FProvider);
  Arrange("");
  for (const Row& row : rows) {
    FLog.FCalls.clear();
    FRoll->FSite = nullptr;
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
    params.GetOrCreateParam(core::dtBoolean, u"_InOtherSlot")->SetAsBoolean(row.otherSlot);
    params.GetOrCreateParam(core::dtBoolean, u"_WithoutDecision")->SetAsBoolean(row.withoutDecision);
    params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(&FAsker);
    EXPECT_FALSE(Run(params));
    EXPECT_TRUE(FLog.Has(row.dockCall)) << row.dockCall;
    EXPECT_TRUE(FLog.Has(row.modeCall)) << row.modeCall;
    businessui::SiteRequestMessenger().Cancel(kAskingSite);
  }
}

TEST_F(ShowRollCommand, TheExtendedSiteCommandServesOnlyTheFollowingPasses) {
  Arrange("xwa");
  core::TQvParameters params;
  businessui::ShowRoll(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get())), nullptr,
                       vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get())), &params, u"first");
  EXPECT_EQ(FForms, "PPP");
  std::vector<std::string> applied;
  for (const auto& c : FLog.FCalls)
    if (c.rfind("Site.ApplySiteCommand", 0) == 0) applied.push_back(c);
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_EQ(applied[0], "Site.ApplySiteCommand(first)");
  EXPECT_EQ(applied[1], "Site.ApplySiteCommand(next)");
  EXPECT_EQ(applied[2], "Site.ApplySiteCommand(next)");
}

TEST_F(ShowRollCommand, TheCallersParametersComeBackAsTheRequestHasThem) {
  Arrange("a");
  core::TQvParameters params;
  params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"08");
  params.GetOrCreateParam(core::dtString, u"Mine")->SetAsString(u"kept");
  EXPECT_TRUE(Run(params));
  EXPECT_EQ(params.ParamAsString(u"_ID", u""), u"0800");
  EXPECT_EQ(params.ParamAsString(u"_Text", u""), u"Česká spořitelna");
  EXPECT_EQ(params.ParamAsString(u"Mine", u""), u"kept");
  EXPECT_EQ(params.ParamAsInteger(u"_RollMask", 0), 6);
  EXPECT_TRUE(FSite->FRequest->GetParams()->IsSame(&params, core::ckBasic));
}

TEST_F(ShowRollCommand, ACachedSiteIsReusedUnlessDetailIsAskedOfAnAsynchronousOne) {
  struct Row {
    bool async, detailed;
    int sitesMade;
  } rows[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
  Arrange("");
  for (const Row& row : rows) {
    auto cached = vcl::New<TScriptedSite>(FLog);
    cached->FAsync = row.async;
    FSite = cached.get();
    FRoll->FSite = vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(cached.get()));
    FContext->FSitesMade = 0;
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(row.detailed);
    Run(params);
    EXPECT_EQ(FContext->FSitesMade, row.sitesMade) << row.async << row.detailed;
    Pump();
  }
}

TEST_F(ShowRollCommand, AFailedDockingClosesTheSiteAndWithdrawsItsRequest) {
  FContext->SetService(core::CQvActiveSiteServiceKey, vcl::New<TActiveSite>());
  FContext->SetService(core::CQvSiteContainerProviderKey, FProvider);
  Arrange("");
  FContext->FMakeSite = [this] {
    auto made = vcl::New<TScriptedSite>(FLog);
    made->FFailApply = true;
    FSite = made.get();
    return vcl::IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
  };
  core::TQvParameters params;
  params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(&FAsker);
  EXPECT_THROW(Run(params), vcl::Exception);
  EXPECT_FALSE(params.ParamAsBoolean(u"_AsyncRequest", true));
  EXPECT_TRUE(FLog.Has("Site.Close"));
  EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAskingSite), 0) << "nobody will answer it";
}

TEST_F(ShowRollCommand, AnEntryUnderTheProvidersKeyThatIsNoProviderShowsTheRollModally) {
  FContext->SetService(core::CQvActiveSiteServiceKey, vcl::New<TActiveSite>());
  FContext->SetService(core::CQvSiteContainerProviderKey, vcl::New<TNotAProvider>());
  Arrange("a");
  core::TQvParameters params;
  params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(&FAsker);
  EXPECT_TRUE(Run(params));
  EXPECT_EQ(FForms, "D");
}

// The caller's rectangle out at the integer's edges: no place next to it lies on a screen, and the
// roll opens centred instead of reckoning places beyond the integer's range.
TEST_F(ShowRollCommand, ACallersRectangleAtTheIntegersEdgesStillOpensTheRoll) {
  constexpr vcl::Integer kMax = std::numeric_limits<vcl::Integer>::max(), kMin = std::numeric_limits<vcl::Integer>::min();
  for (const vcl::Integer edge : {kMax, kMin}) {
    Arrange("a");
    FForms.clear();
    core::TQvParameters params;
    const vcl::Integer rect[4] = {edge, edge, edge, edge};
    vcl::TBytes bytes(sizeof rect);
    std::memcpy(bytes.data(), rect, sizeof rect);
    params.GetOrCreateParam(core::dtBytes, u"_Rect")->SetAsBytes(bytes);
    EXPECT_TRUE(Run(params));
    EXPECT_EQ(FForms, "P");
  }
}

// A site that asks for a form as wide as an integer holds, or for very many pixels: the form takes
// the widest size the window system can place, and the roll opens and answers.
TEST_F(ShowRollCommand, ASiteAskingForTheWidestFormStillOpensTheRoll) {
  for (const vcl::Integer width : {std::numeric_limits<vcl::Integer>::max(), 100000000}) {
    SCOPED_TRACE(width);
    Arrange("a");
    const auto make = FContext->FMakeSite;
    FContext->FMakeSite = [this, make, width] {
      auto made = make();
      FSite->FMinWidth = width;
      return made;
    };
    FForms.clear();
    core::TQvParameters params;
    EXPECT_TRUE(Run(params));
    EXPECT_EQ(FForms, "P");
  }
}

TEST_F(ShowRollCommand, ByClassIdentifierAsksTheContextsRollFactory) {
  Arrange("a");
  FContext->FRoll = vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get()));
  const vcl::TGUID banks = vcl::GuidOf("{11112222-3333-4444-5555-666677778888}");
  core::TQvParameters params;
  EXPECT_TRUE(businessui::ShowRollByCLSID(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get())),
                                          nullptr, banks, &params, 6, u""));
  EXPECT_EQ(FContext->FRollAsked, banks);
  EXPECT_EQ(FContext->FMaskAsked, 6);
}

// A context that gives no roll for the class, no context at all, or a roll whose site class makes
// nothing (or no context to make it in): the command says so with an error instead of reaching for what is not there.
TEST_F(ShowRollCommand, WithoutARollOrItsSiteTheCommandFailsWithAnError) {
  Arrange("a");
  const vcl::TGUID banks = vcl::GuidOf("{11112222-3333-4444-5555-666677778888}");
  const vcl::IPtr<core::IQvContext> context(static_cast<core::IQvContext*>(FContext.get()));
  core::TQvParameters params;
  FContext->FRoll = nullptr;
  EXPECT_THROW(businessui::ShowRollByCLSID(context, nullptr, banks, &params, 0, u""), vcl::Exception)
      << "the factory has no roll of the class";
  EXPECT_THROW(businessui::ShowRollByCLSID(nullptr, nullptr, banks, &params, 0, u""), vcl::Exception)
      << "no context";
  FContext->FMakeSite = nullptr;
  EXPECT_THROW(Run(params), vcl::Exception) << "the site class makes nothing";
  Arrange("a");
  const int made = FContext->FSitesMade;
  EXPECT_THROW(businessui::ShowRoll(nullptr, nullptr, vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get())),
                                    &params, u""),
               vcl::Exception)
      << "no context to make the site in";
  EXPECT_EQ(FContext->FSitesMade, made);
  EXPECT_EQ(FForms, "");
}

/// Counts the answers it receives as message 1690.
class TAnswerReceiver : public vcl::TComponent, public vcl::TMessageTarget {
  VCL_MESSAGE_HANDLERS(TAnswerReceiver, vcl::TMessageTarget,
                       {businessui::WM_QV_SITEREQUEST, &TAnswerReceiver::WMAnswer})
 public:
  TAnswerReceiver(vcl::TComponent* AOwner, int& AAnswers) : vcl::TComponent(AOwner), FAnswers(AAnswers) {}
  void WMAnswer(vcl::TMessage&) { ++FAnswers; }
  int& FAnswers;
};

// The object that asked for a docked roll goes away before the site answers (its form is closed,
// or it is freed by itself): the answer reaches nobody, and a second asker of the same site still
// gets its own.
TEST_F(ShowRollCommand, AnAskerFreedBeforeTheDockedSiteAnswersHearsNothing) {
  FContext->SetService(core::CQvActiveSiteServiceKey, vcl::New<TActiveSite>());
  FContext->SetService(core::CQvSiteContainerProviderKey, FProvider);
  Arrange("");
  for (const bool withItsForm : {true, false}) {
    SCOPED_TRACE(withItsForm ? "freed with its form" : "freed by itself");
    int gone = 0, staying = 0;
    auto* form = new vcl::TComponent(nullptr);
    auto* asker = new TAnswerReceiver(form, gone);
    TAnswerReceiver other(nullptr, staying);
    for (TAnswerReceiver* receiver : {asker, &other}) {
      FRoll->FSite = nullptr;
      core::TQvParameters params;
      params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
      params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(receiver);
      EXPECT_FALSE(Run(params));
      FSite->AnswerWith(u"0800", u"Česká spořitelna");
    }
    ASSERT_EQ(businessui::SiteRequestMessenger().Count(kAskingSite), 2);
    if (withItsForm)
      form->Free();
    else
      asker->Free();
    EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAskingSite), 1)
        << "the freed asker's answer left the queue";
    businessui::SiteRequestMessenger().Proceed(kAskingSite);
    EXPECT_EQ(staying, 1);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(businessui::SiteRequestMessenger().Count(kAskingSite), 0);
    if (!withItsForm) form->Free();
  }
}

}  // namespace

namespace {

/// Frees the caller's form in the first pass and switches the site to detailed, so that a second
/// pass follows; records the parent form each pass is given.
class TParentFreeingShowRoll : public businessui::TQvShowRoll {
 public:
  TParentFreeingShowRoll(TScriptedSite* const& ASite, vcl::TForm*& AParent, std::vector<vcl::TCustomForm*>& AParents)
      : FSite(ASite), FParent(AParent), FParents(AParents) {}

 protected:
  void ShowFormModal(TRollForm* AForm, vcl::TCustomForm* AParentForm,
                     const vcl::IPtr<core::IQvValidateRequest>&) override {
    FParents.push_back(AParentForm);
    AForm->Show();
    if (FParent) {
      std::exchange(FParent, nullptr)->Free();
      FSite->FDetailed = true;
    } else {
      FSite->AnswerWith(u"0800", u"Česká spořitelna");
    }
    AForm->Hide();
  }
  TScriptedSite* const& FSite;
  vcl::TForm*& FParent;
  std::vector<vcl::TCustomForm*>& FParents;
};

// The caller's form freed while a pass shows the roll: the next pass is not shown over it.
TEST_F(ShowRollCommand, ACallersFormFreedDuringAPassIsNotTheNextPassesParent) {
  Arrange("");
  auto* parent = new vcl::TForm(nullptr);
  vcl::TForm* alive = parent;
  std::vector<vcl::TCustomForm*> parents;
  businessui::ModuleIOC().Exchange(u"ShowRoll", [&] {
    return vcl::IPtr<vcl::IInterface>(
        static_cast<businessui::IQvShowRoll*>(vcl::New<TParentFreeingShowRoll>(FSite, alive, parents).get()));
  });
  core::TQvParameters params;
  EXPECT_TRUE(businessui::ShowRoll(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get())),
                                   parent, vcl::IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get())),
                                   &params, u""));
  EXPECT_EQ(parents, (std::vector<vcl::TCustomForm*>{parent, nullptr}));
}

}  // namespace

namespace {

/// A roll site that closes its roll form for good at the call named When: as the form asks it for
/// its size or for its caption.
class TFormFreeingRollSite : public TScriptedSite {
 public:
  using TScriptedSite::TScriptedSite;
  std::string When;
  int Freed = 0;
  void GetConstraints(vcl::Integer& AMinWidth, vcl::Integer& AMinHeight, vcl::Integer& AMaxWidth,
                      vcl::Integer& AMaxHeight) override {
    TScriptedSite::GetConstraints(AMinWidth, AMinHeight, AMaxWidth, AMaxHeight);
    Run("GetConstraints");
  }
  String GetCaption() override {
    Run("GetCaption");
    return TScriptedSite::GetCaption();
  }

 private:
  void Run(const char* AWhen) {
    auto* container = dynamic_cast<businessui::TQvFormSiteContainer*>(FContainer.get());
    if (When == AWhen && Freed == 0 && container && container->Form()) {
      ++Freed;
      container->Form()->Free();
    }
  }
};

// The roll site's own code may close the roll form for good before the form is shown: as the
// form asks it for its size limits or for its caption. The command ends there,
// unanswered, as for a form the user closed, and touches nothing of the freed form.
TEST_F(ShowRollCommand, ASiteThatFreesItsRollFormBeforeItShowsEndsTheCallUnanswered) {
  for (const char* when : {"GetConstraints", "GetCaption"}) {
    SCOPED_TRACE(when);
    Arrange("");
    vcl::IPtr<TFormFreeingRollSite> made;
    FContext->FMakeSite = [this, &made, when] {
      auto site = vcl::New<TFormFreeingRollSite>(FLog);
      site->FContext = vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get()));
      site->When = when;
      FSite = site.get();
      made = site;
      return vcl::IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(site.get()));
    };
    FForms.clear();
    FRoll->FCaching = false;  // a new site for each case
    core::TQvParameters params;
    EXPECT_FALSE(Run(params));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Freed, 1);
    EXPECT_EQ(FForms, "") << "no form was shown";
    EXPECT_EQ(params.ParamAsInteger(u"_RollMask", 0), 6) << "the request's parameters came back";
    Pump();
  }
}

}  // namespace
