/*
 * Drives a wait window object through its interface and checks the effect on the manager behind
 * it. A headless backend stands in for the screen and logs what would be shown, so each step can
 * be checked both in the manager's items and in the event log. The further tests cover an object
 * without a manager and one that is released before its manager.
 */
#include "core/WaitWinObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "core/HeadlessUI.h"

using namespace core;

namespace {

using Ev = std::vector<std::string>;

class WaitWinObject : public ::testing::Test {
 protected:
  // Empties the backend's log after copying it, so each call returns just the events since the
  // previous one.
  Ev Events() {
    Ev out;
    for (const vcl::String& e : FUi.WaitEvents()) out.push_back(vcl::StringToUtf8(e));
    FUi.ClearWaitEvents();
    return out;
  }

  // The order of these members matters: the backend exists before it is installed, and destruction
  // in reverse order removes the manager first, while the backend is still installed.
  TQvHeadlessUIBackend FUi;
  TQvScopedUIBackend FInstalled{&FUi};
  TQvWaitWinManager FManager;
};

TEST_F(WaitWinObject, ForwardsEveryCallToItsManager) {
  vcl::IPtr<IQvWaitWinObject> wait = CFxWaitWinObjectFactory::New(&FManager);
  wait->Start(u"Import", u"Řádek 1", 2, 0);
  ASSERT_EQ(FManager.Items().size(), 1u);
  EXPECT_EQ(Events(), (Ev{"show | Import | Řádek 1"}));

  // With a maximum of 2 the position goes 0, 1, 2; the third step is refused and leaves it at 2.
  EXPECT_TRUE(wait->StepIt());
  EXPECT_TRUE(wait->StepIt());
  EXPECT_FALSE(wait->StepIt()) << "at the maximum";
  EXPECT_EQ(FManager.Top()->Position, 2);
  wait->Reset();
  EXPECT_EQ(FManager.Top()->Position, 0);
  wait->SetMax(5);
  EXPECT_EQ(FManager.Top()->Max, 5);
  wait->SetText(u"Řádek 2");
  EXPECT_EQ(FManager.Top()->Text, u"Řádek 2");

  Events();
  wait->Break();
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(FManager.Top()->BreakCount, 1);
  wait->UnBreak();
  EXPECT_TRUE(FManager.Shown());
  EXPECT_EQ(FManager.Top()->BreakCount, 0);

  wait->Start(u"Vnořené", u"", -1, 0);
  wait->Stop(0);
  // Stop removed the nested item, so the first one is on top again.
  EXPECT_EQ(FManager.Items().size(), 1u);
  wait->StopAll();
  EXPECT_TRUE(FManager.Items().empty());
  EXPECT_FALSE(FManager.Shown());
}

TEST_F(WaitWinObject, WithoutAManagerEveryCallIsSilent) {
  vcl::IPtr<IQvWaitWinObject> wait = CFxWaitWinObjectFactory::New(nullptr);
  wait->Start(u"Import", u"", 10, 0);
  wait->SetText(u"x");
  wait->SetMax(3);
  wait->Reset();
  EXPECT_FALSE(wait->StepIt());
  wait->Break();
  wait->UnBreak();
  wait->Stop(0);
  wait->StopAll();
  EXPECT_TRUE(FUi.WaitEvents().empty());
}

TEST_F(WaitWinObject, TheObjectDoesNotOwnTheManager) {
  {
    vcl::IPtr<IQvWaitWinObject> wait = CFxWaitWinObjectFactory::New(&FManager);
    wait->Start(u"A", u"", 0, 0);
  }
  // The object is gone; the manager and its item stay.
  ASSERT_EQ(FManager.Items().size(), 1u);
  EXPECT_EQ(FManager.Top()->Caption, u"A");
}

}  // namespace
