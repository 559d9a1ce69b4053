// The roll forms: their layouts (what each stores, under which key, the defaults without one), their
// minimum sizes, placement tracking that a resize during loading cannot spoil, and the wait board
// they take while active and give back when they close.
#include "businessui/RollForms.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "SiteFixture.h"
#include "SiteTestSupport.h"
#include "components/WaitWinBoards.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "runtime/QRLGuid.h"

namespace {

using businessui::TRollForm;
using businessui::TRollPopupForm;
using sitetest::TCallLog;
using sitetest::TScriptedSite;

class RollForms : public sitetest::SiteFixture {
 protected:
  TCallLog FLog;
  vcl::IPtr<sitetest::TMemoryCompanyCache> FCache = vcl::New<sitetest::TMemoryCompanyCache>();
  vcl::IPtr<qorvatest::TContextDouble> FContext = vcl::New<qorvatest::TContextDouble>();
  vcl::IPtr<TScriptedSite> FSite = vcl::New<TScriptedSite>(FLog);
  TRollForm* FForm = nullptr;

  void SetUp() override {
    sitetest::SiteFixture::SetUp();
    FContext->FCompany = vcl::IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(FCache.get()));
    FSite->FContext = vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get()));
  }
  void TearDown() override {
    if (FForm) FForm->Free();
    sitetest::SiteFixture::TearDown();
  }
  template <class F>
  F* Open() {
    auto* made = new F(nullptr);
    FForm = made;
    made->InitSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(FSite.get())), u"");
    return made;
  }
  vcl::String Key(const char16_t* AName) { return vcl::String(AName) + u"\\" + qrl::QRLGuid::Pack(FSite->FClassID); }
  /// Closes the form's site, which saves the layout.
  void CloseSite() {
    FForm->Container()->CloseSite();
    Pump();
  }
};

TEST_F(RollForms, WithoutALayoutTheDetailedFormIsCentredAtItsDefaultSize) {
  auto* f = Open<TRollForm>();
  EXPECT_EQ(FCache->FLoads.back(), Key(u"RollFormContainers"));
  EXPECT_EQ(f->PlacementWidth(), 600);
  EXPECT_EQ(f->PlacementHeight(), 400);
  EXPECT_EQ(f->PlacementLeft(), (vcl::Screen()->Width() - 600) / 2);
  EXPECT_EQ(f->PlacementTop(), (vcl::Screen()->Height() - 400) / 2);
  EXPECT_EQ(f->PlacementState(), 1);
  EXPECT_EQ(f->Constraints()->MinWidth(), 900);
  EXPECT_EQ(f->Constraints()->MinHeight(), 550);
}

TEST_F(RollForms, WithoutALayoutThePopupTakesTheSitesCompactSize) {
  auto* f = Open<TRollPopupForm>();
  EXPECT_EQ(FCache->FLoads.back(), Key(u"RollPopupContainers"));
  EXPECT_EQ(f->PlacementWidth(), 420);
  EXPECT_EQ(f->PlacementHeight(), 310);
  EXPECT_EQ(f->Constraints()->MinWidth(), 400);
  EXPECT_EQ(f->Constraints()->MinHeight(), 300);
  f->Show();
  EXPECT_EQ(FSite->FCompact->Parent(), f->pnPanel) << "only the compact panel is pinned";
  EXPECT_NE(FSite->FPanel->Parent(), f->pnPanel);
}

TEST_F(RollForms, EachFormStoresItsOwnValues) {
  struct Row {
    bool popup;
    const char16_t* name;
    std::vector<const char16_t*> stored;
  } rows[] = {
      {false, u"RollFormContainers", {u"LargeWidth", u"LargeHeight", u"LargeLeft", u"LargeTop", u"LargeState"}},
      {true, u"RollPopupContainers", {u"SmallWidth", u"SmallHeight"}},
  };
  for (const Row& row : rows) {
    auto* f = row.popup ? static_cast<TRollForm*>(Open<TRollPopupForm>()) : Open<TRollForm>();
    f->Show();
    f->SetBounds(f->Left(), f->Top(), 950, 640);
    CloseSite();
    auto stored = FCache->FStored.find(Key(row.name));
    ASSERT_NE(stored, FCache->FStored.end());
    EXPECT_EQ(stored->second->Count(), static_cast<vcl::Integer>(row.stored.size()));
    for (const char16_t* name : row.stored) EXPECT_NE(stored->second->ParamByName(name), nullptr);
    EXPECT_EQ(stored->second->ParamAsInteger(row.popup ? u"SmallWidth" : u"LargeWidth", 0), 950);
    FForm->Free();
    FForm = nullptr;
    FSite = vcl::New<TScriptedSite>(FLog);
    FSite->FContext = vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get()));
  }
}

TEST_F(RollForms, AResizeWhileLoadingKeepsTheLoadedPlacement) {
  auto stored = std::make_unique<core::TQvParameters>();
  stored->GetOrCreateParam(core::dtInteger, u"LargeWidth")->SetAsInteger(1000);
  stored->GetOrCreateParam(core::dtInteger, u"LargeHeight")->SetAsInteger(700);
  FCache->FStored[Key(u"RollFormContainers")] = std::move(stored);
  auto* f = Open<TRollForm>();
  EXPECT_TRUE(f->Loading());
  f->SetBounds(0, 0, 920, 560);  // before the form shows
  EXPECT_EQ(f->PlacementWidth(), 1000);
  f->Show();
  EXPECT_FALSE(f->Loading());
  EXPECT_EQ(f->Width(), 1000);
  f->SetBounds(f->Left(), f->Top(), 980, 600);
  EXPECT_EQ(f->PlacementWidth(), 980) << "once shown, the placement follows the user";
}

TEST_F(RollForms, ClosingGivesTheWaitBoardBack) {
  vcl::IPtr<core::IQvWaitWinBoard> before = qcl::WaitWinNullBoard();
  core::WaitWinManager().SetBoard(before, true);
  auto* f = Open<TRollForm>();
  f->Show();
  f->SetWaitWinBoard();
  Pump();
  EXPECT_EQ(core::WaitWinManager().Board(), f->WaitWinBoard());
  f->Close();
  EXPECT_EQ(core::WaitWinManager().Board(), before);
  core::WaitWinManager().SetBoard(nullptr, true);
}

}  // namespace

namespace {

// A damaged stored layout (sizes and places near the integer's limits, below zero, an unknown
// state) opens the detailed form next to its caller's rectangle or centred, always on the work
// area, and no sum on the way leaves the integer's range.
TEST_F(RollForms, ADamagedStoredLayoutOpensTheFormOnTheWorkArea) {
  constexpr vcl::Integer kMax = std::numeric_limits<vcl::Integer>::max(), kMin = std::numeric_limits<vcl::Integer>::min();
  struct TCase {
    const char* What;
    vcl::Integer Width, Height, Left, Top, State;
  };
  const TCase cases[] = {
      {"sizes below zero", -5, -5, -5, -5, 2},
      {"the largest values", kMax, kMax, kMax, kMax, 3},
      {"the smallest values", kMin, kMin, kMin, kMin, 7},
      {"a fitting size far away", 1000, 700, kMin, kMax, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto stored = std::make_unique<core::TQvParameters>();
    stored->GetOrCreateParam(core::dtInteger, u"LargeWidth")->SetAsInteger(c.Width);
    stored->GetOrCreateParam(core::dtInteger, u"LargeHeight")->SetAsInteger(c.Height);
    stored->GetOrCreateParam(core::dtInteger, u"LargeLeft")->SetAsInteger(c.Left);
    stored->GetOrCreateParam(core::dtInteger, u"LargeTop")->SetAsInteger(c.Top);
    stored->GetOrCreateParam(core::dtInteger, u"LargeState")->SetAsInteger(c.State);
    FCache->FStored[Key(u"RollFormContainers")] = std::move(stored);
    auto* f = Open<TRollForm>();
    f->NormalizePosition(vcl::TRect{100, 100, 200, 120});
    f->Show();
    Pump();
    const vcl::TRect work = vcl::Screen()->WorkAreaRect(), at = f->BoundsRect();
    EXPECT_TRUE(at.Left >= work.Left && at.Top >= work.Top && at.Right <= work.Right && at.Bottom <= work.Bottom)
        << at.Left << "," << at.Top << " " << at.Width() << "x" << at.Height();
    CloseSite();
    f->Free();
    FForm = nullptr;
  }
}

}  // namespace

namespace {

// A stored size below the detailed form's minimum (900 x 550) near the work area's corner: the place
// is found for the size the form takes, so the grown form stays on the work area.
TEST_F(RollForms, AStoredSizeBelowTheMinimumNearTheCornerKeepsTheGrownFormOnTheWorkArea) {
  auto stored = std::make_unique<core::TQvParameters>();
  stored->GetOrCreateParam(core::dtInteger, u"LargeWidth")->SetAsInteger(600);
  stored->GetOrCreateParam(core::dtInteger, u"LargeHeight")->SetAsInteger(400);
  stored->GetOrCreateParam(core::dtInteger, u"LargeLeft")->SetAsInteger(1300);
  stored->GetOrCreateParam(core::dtInteger, u"LargeTop")->SetAsInteger(600);
  stored->GetOrCreateParam(core::dtInteger, u"LargeState")->SetAsInteger(1);
  FCache->FStored[Key(u"RollFormContainers")] = std::move(stored);
  auto* f = Open<TRollForm>();
  f->Show();
  Pump();
  const vcl::TRect work = vcl::Screen()->WorkAreaRect(), at = f->BoundsRect();
  EXPECT_EQ(at.Width(), 900);
  EXPECT_EQ(at.Height(), 550);
  EXPECT_LE(at.Right, work.Right);
  EXPECT_LE(at.Bottom, work.Bottom);
}

}  // namespace

namespace {

// The site's code run as a roll form shows may free the form for good: the form's own steps after
// the showing (its placement, its wait board) touch nothing of the freed form.
TEST_F(RollForms, ASiteThatFreesTheFormAsItShowsLeavesTheFreedFormUntouched) {
  for (const bool popup : {false, true})
    for (const char* when : {"ApplySiteCommand", "OpenDone"}) {
      SCOPED_TRACE(std::string(popup ? "popup, " : "detailed, ") + when);
      auto site = vcl::New<sitetest::TFormFreeingSite>(FLog);
      site->When = when;
      FSite = site;
      int freed = 0;
      site->FreeForm = [this, &freed] {
        ++freed;
        std::exchange(FForm, nullptr)->Free();
      };
      if (popup)
        Open<TRollPopupForm>()->Show();
      else
        Open<TRollForm>()->Show();
      Pump();
      EXPECT_EQ(freed, 1);
      EXPECT_EQ(FForm, nullptr);
    }
}

}  // namespace
namespace {

// A damaged stored size of the popup (below zero) leaves the popup its own compact size, not the
// detailed form's minimum.
TEST_F(RollForms, ADamagedStoredSizeLeavesThePopupCompact) {
  for (const vcl::Integer size : {-5, std::numeric_limits<vcl::Integer>::min()}) {
    SCOPED_TRACE(size);
    auto stored = std::make_unique<core::TQvParameters>();
    stored->GetOrCreateParam(core::dtInteger, u"SmallWidth")->SetAsInteger(size);
    stored->GetOrCreateParam(core::dtInteger, u"SmallHeight")->SetAsInteger(size);
    FCache->FStored[Key(u"RollPopupContainers")] = std::move(stored);
    auto* f = Open<TRollPopupForm>();
    f->NormalizePosition(vcl::TRect{100, 100, 200, 120});
    f->Show();
    Pump();
    EXPECT_EQ(f->Width(), 400) << "the popup's minimum width";
    EXPECT_EQ(f->ClientHeight(), 294);
    CloseSite();
    f->Free();
    FForm = nullptr;
  }
}

}  // namespace
