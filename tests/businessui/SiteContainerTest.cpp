// The site container, its pins and the site-container form: the site's menu merged into the form's
// main menu and unmerged through the menu pin, its panel and status bar moved in and back, a failed
// link that leaves no dead site behind, freezing, the posted close, and the pin list's two reset
// modes.
#include "businessui/SiteContainerForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "FormCloser.h"
#include "SiteFixture.h"
#include "SiteTestSupport.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "businessui/CtlFunc.h"
#include "components/QCLControls.h"
#include "components/QvMainMenu.h"
#include "core/QvError.h"
#include "ui/WindowHandles.h"

namespace {

using businessui::TQvContainerPinList;
using businessui::TQvControlContainerPin;
using businessui::TQvFormSiteContainer;
using businessui::TSiteContainerForm;
using sitetest::TCallLog;
using sitetest::TScriptedSite;

/// A site whose window events run a step of the test once (they hide or show its form, say).
class TReentrantSite : public TScriptedSite {
 public:
  using TScriptedSite::TScriptedSite;
  std::function<void()> OnActivate, OnDeactivate, OnShow, OnHide;
  void Activate() override { Run("Site.Activate", OnActivate); }
  void Deactivate() override { Run("Site.Deactivate", OnDeactivate); }
  void Show() override { Run("Site.Show", OnShow); }
  void Hide() override { Run("Site.Hide", OnHide); }

 private:
  void Run(const char* ACall, std::function<void()>& AStep) {
    FLog.Add(ACall);
    if (AStep) std::exchange(AStep, nullptr)();
  }
};

class SiteContainer : public sitetest::SiteFixture {
 protected:
  TCallLog FLog;
  TSiteContainerForm* FForm = nullptr;
  void TearDown() override {
    if (FForm) FForm->Free();
    sitetest::SiteFixture::TearDown();
  }
  /// The site linked into a new site-container form.
  vcl::IPtr<TScriptedSite> Linked(bool AWithStatusbar = true) {
    auto site = vcl::New<TScriptedSite>(FLog, AWithStatusbar);
    FForm = new TSiteContainerForm(nullptr);
    FForm->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())), u"open");
    return site;
  }
  bool HostMenuHas(const char16_t* AName) {
    return businessui::FindMenuItemByName(AName, FForm->mnuMenu->Items()) != nullptr;
  }
};

TEST_F(SiteContainer, ShowingPinsTheSiteInAndHidingPutsItBack) {
  auto site = Linked();
  ASSERT_NE(FForm->Container(), nullptr);
  EXPECT_EQ(FForm->Container()->GetStatus(), core::scActive);
  EXPECT_FALSE(HostMenuHas(u"miSiteAction"));
  EXPECT_NE(FForm->Container()->MenuItemByName(u"miSiteAction"), nullptr) << "hidden: the site's own menu";

  FForm->Show();
  EXPECT_TRUE(HostMenuHas(u"miSiteAction")) << "the menu pin merged the site's menu";
  EXPECT_EQ(site->FPanel->Parent(), FForm->pnPanel);
  EXPECT_EQ(site->FStatusbar->Parent(), FForm->pnStatusbar);
  EXPECT_EQ(FForm->pnStatusbar->Height(), 23);
  EXPECT_EQ(FForm->Container()->GetStatus(), core::scActive | core::scVisible | core::scFocused);
  vcl::TMenuItem* merged = FForm->Container()->MenuItemByName(u"miSiteAction");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetParentMenu(), FForm->mnuMenu) << "visible: found in the merged main menu";
  EXPECT_TRUE(FLog.Has("Site.ApplySiteCommand(open)"));
  EXPECT_TRUE(FLog.Has("Site.OpenDone"));
  EXPECT_TRUE(FLog.Has("Site.Activate"));

  FForm->Hide();
  EXPECT_FALSE(HostMenuHas(u"miSiteAction")) << "the menu pin unmerged it";
  EXPECT_EQ(site->FPanel->Parent(), site->FForm.get());
  EXPECT_EQ(site->FStatusbar->Parent(), site->FForm.get());
  EXPECT_EQ(FForm->pnStatusbar->Height(), 0);
  EXPECT_EQ(FForm->Container()->GetStatus(), core::scActive);
  EXPECT_TRUE(FLog.Has("Site.Deactivate"));
  EXPECT_TRUE(FLog.Has("Site.Hide"));

  FForm->Show();  // and once more: the pins work again
  EXPECT_TRUE(HostMenuHas(u"miSiteAction"));
  EXPECT_EQ(site->FPanel->Parent(), FForm->pnPanel);
}

TEST_F(SiteContainer, ASiteWithoutStatusbarLeavesTheHostAtHeightZero) {
  auto site = Linked(false);
  FForm->Show();
  EXPECT_EQ(FForm->pnStatusbar->Height(), 0);
  EXPECT_EQ(site->FPanel->Parent(), FForm->pnPanel);
}

TEST_F(SiteContainer, AFailedLinkDestroysTheSitesFormAndKeepsNoDeadSite) {
  auto site = vcl::New<TScriptedSite>(FLog);
  site->FFailEnum = true;
  FForm = new TSiteContainerForm(nullptr);
  {
    auto container = vcl::New<TQvFormSiteContainer>(FForm);
    EXPECT_THROW(container->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get()))),
                 vcl::Exception);
    EXPECT_TRUE(FLog.Has("Site.DestroyForm"));
    EXPECT_EQ(site->FContainer, nullptr) << "the site was told to let the container go";
    EXPECT_EQ(container->GetSite(), nullptr);
    EXPECT_EQ(container->GetStatus(), 0);
    EXPECT_EQ(container->GetCaption(), u"Prázdný");
    FLog.FCalls.clear();
  }  // the container ends: nothing more reaches the dead site
  EXPECT_TRUE(FLog.FCalls.empty()) << FLog.FCalls.front();
}

TEST_F(SiteContainer, LinkingTheLinkedSiteOrUnlinkingAnEmptyContainerDoesNothing) {
  auto site = Linked();
  FLog.FCalls.clear();
  FForm->Container()->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())));
  EXPECT_TRUE(FLog.FCalls.empty());
  auto empty = vcl::New<TQvFormSiteContainer>(FForm);
  empty->SetSite(nullptr);
  EXPECT_TRUE(FLog.FCalls.empty());
}

TEST_F(SiteContainer, FreezeTwiceFailsAndUnfreezeGivesBackTheStatesFound) {
  auto site = Linked();
  FForm->Show();
  FForm->pnStatusbar->SetEnabled(false);  // disabled before the freeze: stays so
  TQvFormSiteContainer* container = FForm->Container();
  container->Freeze(u"", nullptr);
  EXPECT_FALSE(FForm->pnPanel->Enabled());
  try {
    container->Freeze(u"", nullptr);
    FAIL() << "a second freeze";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 4700);
    EXPECT_EQ(e.Message(), u"SiteContainerAlreadyFrozen");
  }
  FForm->Hide();  // frozen: the container stays visible
  EXPECT_EQ(container->GetStatus() & core::scVisible, core::scVisible);
  FForm->Show();
  FLog.FCalls.clear();
  vcl::Word key = 13;
  FForm->OnKeyDown(FForm, key, 0);
  EXPECT_FALSE(FLog.Has("Site.KeyDown")) << "keys do not reach a frozen site";
  container->UnFreeze();
  EXPECT_TRUE(FForm->pnPanel->Enabled());
  EXPECT_FALSE(FForm->pnStatusbar->Enabled());
  FForm->OnKeyDown(FForm, key, 0);
  EXPECT_TRUE(FLog.Has("Site.KeyDown"));
}

// The site decides which key presses of the form are its short cuts: one it takes reaches no
// control; a frozen site is not asked.
TEST_F(SiteContainer, TheSiteIsAskedForTheFormsShortCuts) {
  constexpr vcl::Word kF5 = 0x74, kF6 = 0x75;
  auto site = Linked();
  site->FShortCutKey = kF5;
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(site->FPanel);
  FForm->Show();
  edit->SetFocus();
  Pump();
  int edited = 0;
  struct TCounter : vcl::TObject {
    int* Count;
    void KeyDown(vcl::TObject*, vcl::Word&, vcl::TShiftState) { ++*Count; }
  } counter;
  counter.Count = &edited;
  edit->OnKeyDown = vcl::TKeyEvent(&counter, &TCounter::KeyDown);
  FLog.FCalls.clear();
  FWs.PressKey(kF5);
  Pump();
  EXPECT_TRUE(FLog.Has("Site.IsShortCut 116"));
  EXPECT_EQ(edited, 0) << "the site's short cut reaches no control";
  FWs.PressKey(kF6);
  Pump();
  EXPECT_TRUE(FLog.Has("Site.IsShortCut 117"));
  EXPECT_EQ(edited, 1) << "a key the site leaves goes on to the control";

  FForm->Container()->Freeze(u"", nullptr);
  FLog.FCalls.clear();
  FWs.PressKey(kF5);
  Pump();
  EXPECT_FALSE(FLog.Has("Site.IsShortCut 116")) << "a frozen site is not asked";
  FForm->Container()->UnFreeze();
}

TEST_F(SiteContainer, ACloseRequestIsPostedAndOtherNotificationsAreIgnored) {
  auto site = Linked();
  FForm->Show();
  FForm->Container()->PostNotify(2);
  Pump();
  EXPECT_TRUE(FForm->Visible());
  FForm->Container()->PostCloseSiteMessage();
  EXPECT_TRUE(FForm->Visible()) << "not before the message is handled";
  Pump();
  EXPECT_FALSE(FForm->Visible());
  EXPECT_TRUE(FLog.Has("Site.CloseQuery"));
  EXPECT_TRUE(FLog.Has("Site.Close"));
}

// The keys the user types in the form reach the site, a released key after the main form heard
// it; while the container is frozen neither of them hears a key.
TEST_F(SiteContainer, TypedKeysReachTheSiteAfterTheMainFormUnlessFrozen) {
  auto site = Linked();
  struct TMainForm : vcl::TObject {
    TCallLog* Log;
    void KeyUp(vcl::TObject*, vcl::Word&, vcl::TShiftState) { Log->Add("Main.KeyUp"); }
  } mainKeys;
  mainKeys.Log = &FLog;
  vcl::TForm main(nullptr);
  main.OnKeyUp = vcl::TKeyEvent(&mainKeys, &TMainForm::KeyUp);
  vcl::TCustomForm* const oldMain = vcl::Application()->MainForm();
  vcl::Application()->SetMainForm(&main);
  vcl::TScopeExit restore([&] { vcl::Application()->SetMainForm(oldMain); });
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(site->FPanel);
  FForm->Show();
  edit->SetFocus();
  Pump();
  const auto typed = [&] {
    FLog.FCalls.clear();
    FWs.KeyDown(0x41);
    FWs.TypeText(u"a");
    FWs.KeyUp(0x41);
    Pump();
    return FLog.FCalls;
  };
  EXPECT_EQ(typed(), (std::vector<std::string>{"Site.IsShortCut 65", "Site.KeyDown", "Site.KeyPress", "Main.KeyUp",
                                               "Site.KeyUp"}));
  FForm->Container()->Freeze(u"", nullptr);
  EXPECT_EQ(typed(), std::vector<std::string>{});
  FForm->Container()->UnFreeze();
}

// The redraw message leaves the whole form to be painted again: its own window and every window
// inside it, the site's panel among them, up to the frames.
TEST_F(SiteContainer, TheRedrawMessageInvalidatesTheFormAndEveryWindowInside) {
  auto site = Linked();
  FForm->Show();
  Pump();
  for (vcl::TWinControl* window : {static_cast<vcl::TWinControl*>(FForm), static_cast<vcl::TWinControl*>(FForm->pnPanel),
                                   static_cast<vcl::TWinControl*>(site->FPanel)})
    ASSERT_TRUE(vcl::GetUpdateRect(window->Handle()).IsEmpty()) << "painted before the message";
  FForm->Perform(businessui::WM_QVREDRAWALL);
  for (vcl::TWinControl* window : {static_cast<vcl::TWinControl*>(FForm), static_cast<vcl::TWinControl*>(FForm->pnPanel),
                                   static_cast<vcl::TWinControl*>(site->FPanel)})
    EXPECT_EQ(vcl::GetUpdateRect(window->Handle()), window->ClientRect()) << vcl::StringToUtf8(window->ClassName());
}

TEST_F(SiteContainer, UpdateContainerTakesTheSitesHelpContext) {
  auto site = Linked();
  FForm->Container()->UpdateContainer();
  EXPECT_EQ(FForm->HelpContext(), 77);
}

TEST(ContainerPinList, ResetKeepsOrFreesThePins) {
  struct Row {
    bool autoDelete;
    vcl::Integer countAfterReset;
  } rows[] = {{false, 2}, {true, 0}};
  for (const Row& row : rows) {
    vcl::TPanel home(nullptr), host(nullptr), child(nullptr);
    child.SetParent(&home);
    TQvContainerPinList list(row.autoDelete);
    auto* pin = new TQvControlContainerPin(&host);
    pin->SetControl(&child);
    list.Add(pin);
    list.Add(new TQvControlContainerPin(&host));
    list.SetActive(true);
    EXPECT_EQ(child.Parent(), &host);
    EXPECT_TRUE(list.ContainsControl(&child));
    list.Reset();
    EXPECT_EQ(child.Parent(), &home) << "reset puts the control back";
    EXPECT_EQ(list.Count(), row.countAfterReset);
    if (!row.autoDelete) {
      EXPECT_EQ(pin->Control(), nullptr) << "a kept pin is reset";
    }
  }
}

// The site's form freed while the container shows it: its menu leaves the host menu (no item with
// the freed form's handler stays to be clicked), its panel and status bar are gone from the hosts,
// and hiding and freeing the container's form touch nothing of it.
TEST_F(SiteContainer, ASiteFormFreedWhileShownLeavesNothingOfItBehind) {
  auto site = Linked();
  FForm->Show();
  ASSERT_TRUE(HostMenuHas(u"miSiteAction"));
  site->FForm.reset();
  EXPECT_FALSE(HostMenuHas(u"miSiteAction"));
  EXPECT_EQ(FForm->pnPanel->ControlCount(), 0);
  EXPECT_EQ(FForm->pnStatusbar->ControlCount(), 0);
  EXPECT_EQ(FForm->Container()->MenuItemByName(u"miSiteAction"), nullptr);
  FForm->Hide();
  FForm->Show();
  EXPECT_EQ(FForm->Container()->GetStatus(), core::scActive | core::scVisible | core::scFocused);
}

// A form showing a site is given another one: the first goes home and the second is linked.
TEST_F(SiteContainer, InitSiteOnAFormShowingASiteLinksTheNewOne) {
  auto site = Linked();
  FForm->Show();
  auto second = vcl::New<TScriptedSite>(FLog);
  FForm->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(second.get())), u"again");
  EXPECT_EQ(site->FPanel->Parent(), site->FForm.get());
  EXPECT_EQ(site->FContainer, nullptr);
  ASSERT_NE(FForm->Container(), nullptr);
  EXPECT_EQ(FForm->Container()->GetSite().get(), static_cast<core::IQvSite*>(second.get()));
  FForm->Show();
  EXPECT_EQ(second->FPanel->Parent(), FForm->pnPanel);
}

// No site at all is refused before anything changes: the site shown stays linked and shown.
TEST_F(SiteContainer, InitSiteWithoutASiteIsRefusedAndTheShownSiteStays) {
  auto site = Linked();
  FForm->Show();
  EXPECT_THROW(FForm->InitSite(nullptr, u"again"), vcl::EArgumentNilException);
  ASSERT_NE(FForm->Container(), nullptr);
  EXPECT_EQ(FForm->Container()->GetSite().get(), static_cast<core::IQvSite*>(site.get()));
  EXPECT_EQ(site->FPanel->Parent(), FForm->pnPanel);
}

}  // namespace

namespace {

// The container's form freed while its site does not let go (its CloseQuery refuses, or the
// container is frozen): what the form showed goes home to the site's form before the form goes,
// and the site letting go later touches nothing of the freed form.
TEST_F(SiteContainer, AFormFreedWhileItsSiteHoldsOnGivesTheSiteItsPiecesBack) {
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "the site refuses to close");
    auto site = Linked();
    FForm->Show();
    ASSERT_TRUE(HostMenuHas(u"miSiteAction"));
    vcl::IPtr<core::IQvSiteContainer> container = site->FContainer;
    if (frozen)
      container->Freeze(u"", {});
    else
      site->FCanClose = false;
    std::exchange(FForm, nullptr)->Free();
    ASSERT_EQ(site->FContainer, container) << "the site still holds its container";
    EXPECT_EQ(site->FPanel->Parent(), site->FForm.get());
    EXPECT_EQ(site->FStatusbar->Parent(), site->FForm.get());
    EXPECT_NE(businessui::FindMenuItemByName(u"miSiteAction", site->FMenu->Items()), nullptr);
    container->MakeVisible();  // shown again: there is no form to show it in
    EXPECT_EQ(site->FPanel->Parent(), site->FForm.get());
    if (frozen) container->UnFreeze();
    site->FCanClose = true;
    site->SetContainer(nullptr);
    EXPECT_EQ(site->FPanel->Parent(), site->FForm.get());
  }
}

// The site lets go of the container when the form is freed, but something else still holds the
// container (a site's code that keeps it to ask for its close later): the container asks nothing of
// the freed form any more, and a close it had posted before finds no form either.
TEST_F(SiteContainer, AContainerThatOutlivesItsFormTouchesNothingOfIt) {
  auto site = Linked();
  FForm->Show();
  Pump();
  vcl::IPtr<core::IQvSiteContainer> held = site->FContainer;
  held->PostCloseSiteMessage();
  FForm->Free();
  FForm = nullptr;
  EXPECT_FALSE(site->FContainer) << "the site let go";
  auto* container = dynamic_cast<TQvFormSiteContainer*>(held.get());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->Form(), nullptr);
  held->PostCloseSiteMessage();
  held->PostNotify(7);
  EXPECT_EQ(held->MenuItemByName(u"miSiteAction"), nullptr);
  held->Freeze(u"", nullptr);
  held->UnFreeze();
  held->UpdateContainer();
  held->SetActiveControl(site->FPanel);
  EXPECT_EQ(held->GetActiveControl(), nullptr);
  Pump();
}

// The site's window events hide or show its form again while the container switches: afterwards
// the container is shown exactly while the form is, and the site's panel is in the form's host
// exactly then (a site whose Hide or Deactivate shows the form again left it shown and empty; one
// whose Show hides it left the hidden form focused with the panel in it).
TEST_F(SiteContainer, AWindowEventThatHidesOrShowsTheFormAgainLeavesContainerAndFormAlike) {
  const struct {
    const char* Name;
    const char* Event;  ///< the site's window event that runs the step
    bool ShowsForm;     ///< the step shows the form (else hides it)
    bool Visible;       ///< the form afterwards
  } cases[] = {
      {"Activate hides the form", "Activate", false, false},
      {"Show hides the form", "Show", false, false},
      {"Hide shows the form again", "Hide", true, true},
      {"Deactivate shows the form again", "Deactivate", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto site = vcl::New<TReentrantSite>(FLog);
    FForm = new TSiteContainerForm(nullptr);
    FForm->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())), u"open");
    const std::function<void()> step = [this, &c] { c.ShowsForm ? FForm->Show() : FForm->Hide(); };
    const std::string event = c.Event;
    (event == "Activate"     ? site->OnActivate
     : event == "Deactivate" ? site->OnDeactivate
     : event == "Show"       ? site->OnShow
                             : site->OnHide) = step;
    FForm->Show();
    Pump();
    if (event == "Hide" || event == "Deactivate") {
      FForm->Hide();
      Pump();
    }
    EXPECT_EQ(FForm->Visible(), c.Visible);
    const core::TQvSiteContainerStatus shown = core::scActive | core::scVisible | core::scFocused;
    EXPECT_EQ(FForm->Container()->GetStatus(), c.Visible ? shown : core::scActive);
    EXPECT_EQ(site->FPanel->Parent(), c.Visible ? static_cast<vcl::TWinControl*>(FForm->pnPanel) : site->FForm.get());
    EXPECT_EQ(HostMenuHas(u"miSiteAction"), c.Visible);
    FForm->Free();
    FForm = nullptr;
    Pump();
  }
}

// The site's code runs inside the form's showing, its keys and its closing, and may free the form
// for good: the form, its key handling and the container's unlink touch nothing of it afterwards
// (the form showed through the freed form; a key went on to the freed edit after the form's key
// preview, or to the freed form's menu after its short cut; the close asked the freed form and
// switched the pins back through its freed menu).
TEST_F(SiteContainer, ASiteThatFreesItsFormLeavesTheFreedFormUntouched) {
  enum TWay { kShow, kKey, kClose };
  const struct {
    const char* Name;
    const char* When;  ///< the site's call that frees the form
    TWay Way;
  } cases[] = {
      {"the site command applied as the form shows", "ApplySiteCommand", kShow},
      {"the site's OpenDone", "OpenDone", kShow},
      {"the site's Show as the container shows", "Show", kShow},
      {"a key pressed in an edit, the site's KeyDown", "KeyDown", kKey},
      {"a key typed in an edit, the site's KeyPress", "KeyPress", kKey},
      {"a key released in an edit, the site's KeyUp", "KeyUp", kKey},
      {"a key the site is asked for as its short cut", "IsShortCut", kKey},
      {"the window closed by the user, the site's CloseQuery", "CloseQuery", kClose},
      {"the window closed by the user, the site's Deactivate", "Deactivate", kClose},
      {"the window closed by the user, the site's Hide", "Hide", kClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto site = vcl::New<sitetest::TFormFreeingSite>(FLog);
    FForm = new TSiteContainerForm(nullptr);
    FForm->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())), u"open");
    auto* edit = new vcl::TEdit(FForm);
    edit->SetParent(site->FPanel);
    int freed = 0;
    site->When = c.When;
    site->FreeForm = [this, &freed] {
      ++freed;
      std::exchange(FForm, nullptr)->Free();
    };
    FForm->Show();
    Pump();
    if (c.Way != kShow) {
      ASSERT_NE(FForm, nullptr);
      edit->SetFocus();
      Pump();
    }
    if (c.Way == kKey) {
      FWs.KeyDown(0x41);
      FWs.TypeText(u"a");
      FWs.KeyUp(0x41);
      Pump();
    } else if (c.Way == kClose) {
      FWs.RequestClose(FForm->Handle());
      Pump();
    }
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(site->FPanel->Parent(), site->FForm.get()) << "the site's panel is back in the site's form";
    Pump();
  }
}

// The site's panel fills the form's client area: it takes the host's size as the container shows
// and its own form's as it hides, and its OnResize may close the container's form for good there.
// The switch ends with the freed form: the site gets its pieces back, and nothing of the freed form
// or its hosts is touched afterwards.
TEST_F(SiteContainer, APinnedPanelWhoseOnResizeFreesTheFormLeavesTheFreedFormUntouched) {
  for (const bool hiding : {false, true}) {
    SCOPED_TRACE(hiding ? "the container hides" : "the container shows");
    auto site = Linked();
    site->FForm->SetBounds(0, 0, 300, 200);
    site->FPanel->SetAlign(vcl::alClient);
    FForm->SetBounds(0, 0, 640, 480);
    if (hiding) FForm->Show();
    Pump();
    vcl::TForm* form = FForm;
    mvtest::TFormCloser closer(&form);
    // Once: the panel resizes again as it goes home to the site's form.
    struct TOnce : vcl::TObject {
      mvtest::TFormCloser* Closer = nullptr;
      void Resize(vcl::TObject*) {
        if (Closer->Count == 0) Closer->Close();
      }
    } once;
    once.Closer = &closer;
    site->FPanel->OnResize = {&once, &TOnce::Resize};
    if (hiding)
      FForm->Hide();
    else
      FForm->Show();
    FForm = nullptr;
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    site->FPanel->OnResize = {};
    if (form) form->Free();
    EXPECT_EQ(site->FPanel->Parent(), site->FForm.get()) << "the site's panel is back in the site's form";
    EXPECT_EQ(site->FStatusbar->Parent(), site->FForm.get());
  }
}

}  // namespace
