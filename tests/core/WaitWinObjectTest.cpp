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
  Ev Events() {
    Ev out;
    for (const vcl::String& e : ui.WaitEvents()) out.push_back(vcl::StringToUtf8(e));
    ui.ClearWaitEvents();
    return out;
  }

  TQvHeadlessUIBackend ui;
  TQvScopedUIBackend installed{&ui};
  TQvWaitWinManager manager;
};

TEST_F(WaitWinObject, ForwardsEveryCallToItsManager) {
  vcl::IPtr<IQvWaitWinObject> wait = CFxWaitWinObjectFactory::New(&manager);
  wait->Start(u"Import", u"Řádek 1", 2, 0);
  ASSERT_EQ(manager.Items().size(), 1u);
  EXPECT_EQ(Events(), (Ev{"show | Import | Řádek 1"}));

  EXPECT_TRUE(wait->StepIt());
  EXPECT_TRUE(wait->StepIt());
  EXPECT_FALSE(wait->StepIt()) << "at the maximum";
  EXPECT_EQ(manager.Top()->Position, 2);
  wait->Reset();
  EXPECT_EQ(manager.Top()->Position, 0);
  wait->SetMax(5);
  EXPECT_EQ(manager.Top()->Max, 5);
  wait->SetText(u"Řádek 2");
  EXPECT_EQ(manager.Top()->Text, u"Řádek 2");

  Events();
  wait->Break();
  EXPECT_FALSE(manager.Shown());
  EXPECT_EQ(manager.Top()->BreakCount, 1);
  wait->UnBreak();
  EXPECT_TRUE(manager.Shown());
  EXPECT_EQ(manager.Top()->BreakCount, 0);

  wait->Start(u"Vnořené", u"", -1, 0);
  wait->Stop(0);
  EXPECT_EQ(manager.Items().size(), 1u);
  wait->StopAll();
  EXPECT_TRUE(manager.Items().empty());
  EXPECT_FALSE(manager.Shown());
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
  EXPECT_TRUE(ui.WaitEvents().empty());
}

TEST_F(WaitWinObject, TheObjectDoesNotOwnTheManager) {
  {
    vcl::IPtr<IQvWaitWinObject> wait = CFxWaitWinObjectFactory::New(&manager);
    wait->Start(u"A", u"", 0, 0);
  }
  // The object is gone; the manager and its item stay.
  ASSERT_EQ(manager.Items().size(), 1u);
  EXPECT_EQ(manager.Top()->Caption, u"A");
}

}  // namespace
