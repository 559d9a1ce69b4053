// The site container, its pins and the site-container form: the site's menu merged into the form's
// main menu and unmerged through the menu pin, its panel and status bar moved in and back, a failed
// link that leaves no dead site behind, freezing, the posted close, and the pin list's two reset
// modes.
#include "businessui/SiteContainerForm.h"

#include <gtest/gtest.h>

#include "SiteFixture.h"
#include "SiteTestSupport.h"
#include "base/Exceptions.h"
#include "businessui/CtlFunc.h"
#include "components/QCLControls.h"
#include "components/QvMainMenu.h"
#include "core/QvError.h"

namespace {

using businessui::TQvContainerPinList;
using businessui::TQvControlContainerPin;
using businessui::TQvFormSiteContainer;
using businessui::TSiteContainerForm;
using sitetest::TCallLog;
using sitetest::TScriptedSite;

class SiteContainer : public sitetest::SiteFixture {
 protected:
  TCallLog log;
  TSiteContainerForm* form = nullptr;
  void TearDown() override {
    if (form) form->Free();
    sitetest::SiteFixture::TearDown();
  }
  /// The site linked into a new site-container form.
  vcl::IPtr<TScriptedSite> Linked(bool AWithStatusbar = true) {
    auto site = vcl::New<TScriptedSite>(log, AWithStatusbar);
    form = new TSiteContainerForm(nullptr);
    form->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())), u"open");
    return site;
  }
  bool HostMenuHas(const char16_t* AName) {
    return businessui::FindMenuItemByName(AName, form->mnuMenu->Items()) != nullptr;
  }
};

TEST_F(SiteContainer, ShowingPinsTheSiteInAndHidingPutsItBack) {
  auto site = Linked();
  ASSERT_NE(form->Container(), nullptr);
  EXPECT_EQ(form->Container()->GetStatus(), core::scActive);
  EXPECT_FALSE(HostMenuHas(u"miSiteAction"));
  EXPECT_NE(form->Container()->MenuItemByName(u"miSiteAction"), nullptr) << "hidden: the site's own menu";

  form->Show();
  EXPECT_TRUE(HostMenuHas(u"miSiteAction")) << "the menu pin merged the site's menu";
  EXPECT_EQ(site->fPanel->Parent(), form->pnPanel);
  EXPECT_EQ(site->fStatusbar->Parent(), form->pnStatusbar);
  EXPECT_EQ(form->pnStatusbar->Height(), 23);
  EXPECT_EQ(form->Container()->GetStatus(), core::scActive | core::scVisible | core::scFocused);
  vcl::TMenuItem* merged = form->Container()->MenuItemByName(u"miSiteAction");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetParentMenu(), form->mnuMenu) << "visible: found in the merged main menu";
  EXPECT_TRUE(log.Has("Site.ApplySiteCommand(open)"));
  EXPECT_TRUE(log.Has("Site.OpenDone"));
  EXPECT_TRUE(log.Has("Site.Activate"));

  form->Hide();
  EXPECT_FALSE(HostMenuHas(u"miSiteAction")) << "the menu pin unmerged it";
  EXPECT_EQ(site->fPanel->Parent(), site->fForm.get());
  EXPECT_EQ(site->fStatusbar->Parent(), site->fForm.get());
  EXPECT_EQ(form->pnStatusbar->Height(), 0);
  EXPECT_EQ(form->Container()->GetStatus(), core::scActive);
  EXPECT_TRUE(log.Has("Site.Deactivate"));
  EXPECT_TRUE(log.Has("Site.Hide"));

  form->Show();  // and once more: the pins work again
  EXPECT_TRUE(HostMenuHas(u"miSiteAction"));
  EXPECT_EQ(site->fPanel->Parent(), form->pnPanel);
}

TEST_F(SiteContainer, ASiteWithoutStatusbarLeavesTheHostAtHeightZero) {
  auto site = Linked(false);
  form->Show();
  EXPECT_EQ(form->pnStatusbar->Height(), 0);
  EXPECT_EQ(site->fPanel->Parent(), form->pnPanel);
}

TEST_F(SiteContainer, AFailedLinkDestroysTheSitesFormAndKeepsNoDeadSite) {
  auto site = vcl::New<TScriptedSite>(log);
  site->fFailEnum = true;
  form = new TSiteContainerForm(nullptr);
  {
    auto container = vcl::New<TQvFormSiteContainer>(form);
    EXPECT_THROW(container->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get()))),
                 vcl::Exception);
    EXPECT_TRUE(log.Has("Site.DestroyForm"));
    EXPECT_EQ(site->fContainer, nullptr) << "the site was told to let the container go";
    EXPECT_EQ(container->GetSite(), nullptr);
    EXPECT_EQ(container->GetStatus(), 0);
    EXPECT_EQ(container->GetCaption(), u"Prázdný");
    log.fCalls.clear();
  }  // the container ends: nothing more reaches the dead site
  EXPECT_TRUE(log.fCalls.empty()) << log.fCalls.front();
}

TEST_F(SiteContainer, LinkingTheLinkedSiteOrUnlinkingAnEmptyContainerDoesNothing) {
  auto site = Linked();
  log.fCalls.clear();
  form->Container()->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(site.get())));
  EXPECT_TRUE(log.fCalls.empty());
  auto empty = vcl::New<TQvFormSiteContainer>(form);
  empty->SetSite(nullptr);
  EXPECT_TRUE(log.fCalls.empty());
}

TEST_F(SiteContainer, FreezeTwiceFailsAndUnfreezeGivesBackTheStatesFound) {
  auto site = Linked();
  form->Show();
  form->pnStatusbar->SetEnabled(false);  // disabled before the freeze: stays so
  TQvFormSiteContainer* container = form->Container();
  container->Freeze(u"", nullptr);
  EXPECT_FALSE(form->pnPanel->Enabled());
  try {
    container->Freeze(u"", nullptr);
    FAIL() << "a second freeze";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 4700);
    EXPECT_EQ(e.Message(), u"SiteContainerAlreadyFrozen");
  }
  form->Hide();  // frozen: the container stays visible
  EXPECT_EQ(container->GetStatus() & core::scVisible, core::scVisible);
  form->Show();
  log.fCalls.clear();
  vcl::Word key = 13;
  form->OnKeyDown(form, key, 0);
  EXPECT_FALSE(log.Has("Site.KeyDown")) << "keys do not reach a frozen site";
  container->UnFreeze();
  EXPECT_TRUE(form->pnPanel->Enabled());
  EXPECT_FALSE(form->pnStatusbar->Enabled());
  form->OnKeyDown(form, key, 0);
  EXPECT_TRUE(log.Has("Site.KeyDown"));
}

TEST_F(SiteContainer, ACloseRequestIsPostedAndOtherNotificationsAreIgnored) {
  auto site = Linked();
  form->Show();
  form->Container()->PostNotify(2);
  Pump();
  EXPECT_TRUE(form->Visible());
  form->Container()->PostCloseSiteMessage();
  EXPECT_TRUE(form->Visible()) << "not before the message is handled";
  Pump();
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(log.Has("Site.CloseQuery"));
  EXPECT_TRUE(log.Has("Site.Close"));
}

TEST_F(SiteContainer, UpdateContainerTakesTheSitesHelpContext) {
  auto site = Linked();
  form->Container()->UpdateContainer();
  EXPECT_EQ(form->HelpContext(), 77);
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

}  // namespace
