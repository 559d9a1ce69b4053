#include "core/QCLServices.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "runtime/QvDisposable.h"

using namespace vcl;
using namespace core;

namespace {

std::string U8(const String& AS) { return StringToUtf8(AS); }

// A wait-window manager over a freshly installed headless backend.
class WaitWin : public ::testing::Test {
 protected:
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const String& e : FUi.WaitEvents()) out.push_back(U8(e));
    FUi.ClearWaitEvents();
    return out;
  }
  using Ev = std::vector<std::string>;

  TQvHeadlessUIBackend FUi;
  TQvScopedUIBackend FInstalled{&FUi};
  TQvWaitWinManager FManager;
};

TEST_F(WaitWin, StartWithoutDelayShowsAtOnceAndStopHides) {
  FManager.Start(u"Tisk", u"Strana 1", 10, 0);
  EXPECT_TRUE(FManager.Shown());
  EXPECT_EQ(Events(), (Ev{"show | Tisk | Strana 1"}));
  FManager.Start(u"Export", u"Řádek", -1, 500);  // shown already: shows the new item at once
  EXPECT_EQ(Events(), (Ev{"show | Export | Řádek"}));
  FManager.Stop(0);
  EXPECT_EQ(Events(), (Ev{"update | Tisk | Strana 1"}));
  FManager.Stop(0);
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(Events(), (Ev{"cursor", "hide"})) << "the pointer comes back as the window goes";
  FManager.Stop(0);  // nothing left: only the cursor
  EXPECT_EQ(Events(), (Ev{"cursor"}));
}

TEST_F(WaitWin, DelayedStartShowsWhenTheTimerFires) {
  FManager.Start(u"Tisk", u"", 0, 300);
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(FUi.ArmedTimer(FManager), 300);
  FManager.Start(u"Vnořené", u"", 0, 800);  // a delayed start is pending: the timer stays
  EXPECT_EQ(FUi.ArmedTimer(FManager), 300);
  EXPECT_EQ(Events(), (Ev{"arm 300"}));
  EXPECT_TRUE(FUi.FireTimer(FManager));
  EXPECT_TRUE(FManager.Shown());
  EXPECT_EQ(Events(), (Ev{"show | Vnořené | "}));
  EXPECT_FALSE(FUi.FireTimer(FManager));
}

TEST_F(WaitWin, QuickOperationNeverShowsTheWindow) {
  FManager.Start(u"Tisk", u"", 0, 300);
  FManager.Stop(200);
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(FUi.ArmedTimer(FManager), -1);
  EXPECT_EQ(Events(), (Ev{"arm 300", "disarm"}));
}

TEST_F(WaitWin, DelayedStopHidesWhenTheTimerFiresUnlessANewItemCame) {
  FManager.Start(u"A", u"", 0, 0);
  FManager.Stop(200);
  EXPECT_TRUE(FManager.Shown());
  EXPECT_EQ(FUi.ArmedTimer(FManager), 200);
  FManager.Start(u"B", u"", 0, 100);  // still shown: shown at once, the hide is called off
  EXPECT_EQ(FUi.ArmedTimer(FManager), -1);
  EXPECT_TRUE(FManager.Shown());
  FManager.Stop(200);
  Events();
  FUi.FireTimer(FManager);
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(Events(), (Ev{"cursor", "hide"}));
}

TEST_F(WaitWin, ProgressSteps) {
  FManager.Start(u"Import", u"", 2, 0);
  Events();
  EXPECT_TRUE(FManager.StepIt());
  EXPECT_TRUE(FManager.StepIt());
  EXPECT_FALSE(FManager.StepIt());  // at the maximum
  EXPECT_EQ(FManager.Top()->Position, 2);
  EXPECT_EQ(Events(), (Ev{"update debounced | Import | ", "update debounced | Import | ",
                          "update debounced | Import | "}));
  FManager.SetMax(1);  // the position comes down with the maximum
  EXPECT_EQ(FManager.Top()->Position, 1);
  FManager.Reset();
  EXPECT_EQ(FManager.Top()->Position, 0);
  FManager.SetText(u"Soubor 2");
  EXPECT_EQ(U8(FManager.Top()->Text), "Soubor 2");
  FManager.SetMax(-1);
  EXPECT_FALSE(FManager.StepIt());  // no progress at a negative maximum
  FManager.Reset();                 // nor a reset
  EXPECT_EQ(FManager.Top()->Position, -1);
}

TEST_F(WaitWin, BreakHidesAndUnBreakShowsAgain) {
  FManager.Start(u"A", u"", 0, 0);
  FManager.Break();
  FManager.Break();
  EXPECT_FALSE(FManager.Shown());
  FManager.UnBreak();
  EXPECT_FALSE(FManager.Shown());
  FManager.UnBreak();
  EXPECT_TRUE(FManager.Shown());
  EXPECT_EQ(FManager.Items().size(), 1u);
}

TEST_F(WaitWin, BreakOnAnIdleManagerLeavesTheNextStartAlone) {
  FManager.Start(u"A", u"", 0, 300);
  FManager.Stop(0);
  FManager.Break();  // no item, nothing pending: nothing happens
  FManager.Start(u"B", u"", 0, 300);
  FManager.StopAll();
  EXPECT_TRUE(FManager.Items().empty());
  EXPECT_EQ(FUi.ArmedTimer(FManager), -1);
}

// A board that writes what it is asked into a log; disposing of it is logged too.
class TLogBoard : public vcl::TInterfacedObject, public IQvWaitWinBoard, public qrl::IQvDisposable {
  VCL_CLASS(TLogBoard, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvWaitWinBoard, qrl::IQvDisposable)
 public:
  TLogBoard(std::vector<std::string>& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  void Show(const TQvWaitItem& AItem) override {
    FLog.push_back(FName + " show " + U8(AItem.Text) + " " + std::to_string(AItem.Position));
  }
  void Hide() override { FLog.push_back(FName + " hide"); }
  void Dispose() override { FLog.push_back(FName + " dispose"); }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
};

TEST_F(WaitWin, ABoardTakesTheDisplayOverFromTheBackend) {
  std::vector<std::string> log;
  auto first = vcl::New<TLogBoard>(log, "first").As<IQvWaitWinBoard>();
  auto second = vcl::New<TLogBoard>(log, "second").As<IQvWaitWinBoard>();
  FManager.SetBoard(first);
  EXPECT_EQ(FManager.ActiveBoard(), first);
  FManager.Start(u"Import", u"Řádky", 5, 0);
  FManager.StepIt();  // within a second of the show: the board waits
  FManager.SetText(u"Soubor");
  EXPECT_EQ(log, (Ev{"first show Řádky 0", "first show Soubor 1"}));
  EXPECT_TRUE(Events().empty());  // the backend's wait window stays away

  // Switching boards hides the old one and shows the item on the new one; ADontHide keeps it.
  log.clear();
  FManager.SetBoard(second);
  FManager.SetBoard(first, true);
  EXPECT_EQ(log, (Ev{"first hide", "second show Soubor 1", "first show Soubor 1"}));

  // Without a set board the default board serves; without any, the backend again.
  log.clear();
  FManager.SetDefaultWaitWinBoard(second);
  FManager.SetBoard(nullptr);
  FManager.Stop(0);
  EXPECT_EQ(log, (Ev{"first hide", "second show Soubor 1", "second hide"}));
  FManager.SetDefaultWaitWinBoard(nullptr);
  FManager.Start(u"Tisk", u"", -1, 0);
  EXPECT_EQ(Events(), (Ev{"cursor", "show | Tisk | "})) << "the pointer came back when the board hid";
}

TEST(WaitWinBoards, AnEmbeddedBoardIsDisposedOfWithItsManager) {
  std::vector<std::string> log;
  {
    TQvWaitWinManager manager;
    manager.SetDefaultWaitWinBoard(vcl::New<TLogBoard>(log, "default").As<IQvWaitWinBoard>());
    manager.SetEmbeddedBoard(vcl::New<TLogBoard>(log, "old").As<IQvWaitWinBoard>());
    manager.SetEmbeddedBoard(vcl::New<TLogBoard>(log, "embedded").As<IQvWaitWinBoard>());
    manager.Start(u"", u"x", -1, 0);
    manager.Stop(0);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"old dispose", "embedded show x 0", "embedded hide", "embedded dispose"}));
}

TEST(WaitWinThreads, AThreadsManagerGoesWithItsThread) {
  TQvScopedUIBackend none(nullptr);
  std::vector<std::string> log;
  // The first thread leaves an item on its stack and ends.
  std::thread([&log] {
    WaitWinManager().SetEmbeddedBoard(vcl::New<TLogBoard>(log, "ended").As<IQvWaitWinBoard>());
    WaitWinManager().Start(u"", u"left over", -1, 0);
  }).join();
  EXPECT_EQ(log, (std::vector<std::string>{"ended show left over 0", "ended hide", "ended dispose"}))
      << "the manager went with its thread, taking its wait down";
  // Later threads (their ids may be the ended one's) start with nothing.
  for (int i = 0; i < 5; ++i) {
    size_t items = 99;
    std::thread([&items] { items = WaitWinManager().Items().size(); }).join();
    EXPECT_EQ(items, 0u);
  }
}

TEST_F(WaitWin, BreakWithADelayedHidePendingHidesAtOnce) {
  FManager.Start(u"A", u"", 0, 0);
  FManager.Stop(200);
  ASSERT_TRUE(FManager.Shown());
  Events();
  FManager.Break();  // a message box comes up while the window waits to hide
  EXPECT_FALSE(FManager.Shown());
  EXPECT_EQ(FUi.ArmedTimer(FManager), -1);
  EXPECT_EQ(Events(), (Ev{"disarm", "cursor", "hide"}));
}

TEST(WaitWinWithoutBackend, KeepsCountsAndShowsNothing) {
  TQvScopedUIBackend none(nullptr);
  TQvWaitWinManager manager;
  manager.Start(u"A", u"", 3, 500);
  EXPECT_TRUE(manager.StepIt());
  manager.SetText(u"x");
  manager.Break();
  manager.UnBreak();
  manager.Stop(0);
  manager.Stop(0);
  EXPECT_TRUE(manager.Items().empty());
  // Calls without any item are harmless.
  EXPECT_FALSE(manager.StepIt());
  manager.SetMax(5);
  manager.Reset();
  manager.UnBreak();
}

TEST(QCLMessageBoxTest, ShowMessageUsesOkAndNoParameters) {
  TQvHeadlessUIBackend ui;
  TQvScopedUIBackend installed(&ui);
  QCLMessageBox::ShowMessage(u"C", u"T", mdWarning, true, nullptr, 3);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Buttons, mdbOk);
  EXPECT_EQ(ui.MessageBoxes()[0].Default, 0);
  EXPECT_EQ(ui.MessageBoxes()[0].Params, 0);
  EXPECT_TRUE(ui.MessageBoxes()[0].WithBeep);
}

TEST(QCLMessageBoxTest, NoBackendRaisesNamingTheMessage) {
  TQvScopedUIBackend none(nullptr);
  try {
    QCLMessageBox::Show(u"Dotaz", u"Přepsat soubor?", mdConfirm, mdbYesNo, 0, 0, false, nullptr, 0);
    FAIL() << "no exception";
  } catch (const EQvNoUserInterface& e) {
    EXPECT_EQ(U8(e.Message()),
              "No user interface is available to show the message \"Dotaz\": Přepsat soubor?.");
    EXPECT_EQ(U8(e.ClassName()), "EQvNoUserInterface");
  }
  EXPECT_EQ(UIBackend(), nullptr);
}

}  // namespace
