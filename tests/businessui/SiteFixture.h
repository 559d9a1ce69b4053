// The fixture of the site tests: a headless window system and user interface, the application
// context, the menu merger, the request messenger and the ShowRoll registration.
#pragma once

#include <gtest/gtest.h>

#include "businessui/MenuMerger.h"
#include "businessui/QvShowRoll.h"
#include "businessui/SiteRequests.h"
#include "core/HeadlessUI.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace sitetest {

class SiteFixture : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalled{&FUi};

  void SetUp() override {
    qrl::InitializeAppContextUnit();
    businessui::InitializeMenuMergerUnit();
    businessui::InitializeSiteRequestMessangerUnit();
    businessui::InitializeQvShowRollUnit();
  }
  void TearDown() override {
    Pump();
    businessui::FinalizeQvShowRollUnit();
    businessui::FinalizeSiteRequestMessangerUnit();
    businessui::FinalizeMenuMergerUnit();
    qrl::FinalizeAppContextUnit();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
};

}  // namespace sitetest
