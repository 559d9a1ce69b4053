// The wait-window board exchange: when its status lets it replace the thread's board (never,
// always, in a modal context, in a docked one), that the replaced board comes back, and that a
// restore without a replacement changes nothing.
#include "businessui/ExchangeWaitWinBoard.h"

#include <gtest/gtest.h>

#include "SiteTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/WaitWinBoards.h"

namespace sitetest {
namespace {

using businessui::TQvExchangeWaitWinBoard;

class ExchangeWaitWinBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FBefore = core::WaitWinManager().Board();
    core::WaitWinManager().SetBoard(FMine, true);
  }
  void TearDown() override { core::WaitWinManager().SetBoard(FBefore, true); }
  /// The context of a modal form, or of docked sites (an entry under the site-container key).
  vcl::IPtr<core::IQvContext> Context(bool ADocked) {
    auto context = vcl::New<TSiteContext>();
    if (ADocked) context->SetService(core::CQvSiteContainerProviderKey, vcl::New<qcl::TQvWaitWinBoard>().As<vcl::IInterface>());
    return context.As<core::IQvContext>();
  }
  static vcl::IPtr<core::IQvWaitWinBoard> Board() { return core::WaitWinManager().Board(); }

  vcl::IPtr<core::IQvWaitWinBoard> FBefore;
  vcl::IPtr<core::IQvWaitWinBoard> FMine = vcl::New<qcl::TQvWaitWinBoard>().As<core::IQvWaitWinBoard>();
};

TEST_F(ExchangeWaitWinBoardTest, TheStatusAndTheContextDecideWhetherTheNullBoardTakesOverUntilRestored) {
  struct TCase {
    TQvExchangeWaitWinBoard::TQvForModalStatus Status;
    bool Docked;
    bool Replaced;
  };
  static const TCase kCases[] = {
      {TQvExchangeWaitWinBoard::fmsNone, false, false},    {TQvExchangeWaitWinBoard::fmsAny, false, true},
      {TQvExchangeWaitWinBoard::fmsAny, true, true},       {TQvExchangeWaitWinBoard::fmsModal, false, true},
      {TQvExchangeWaitWinBoard::fmsModal, true, false},    {TQvExchangeWaitWinBoard::fmsModeless, false, false},
      {TQvExchangeWaitWinBoard::fmsModeless, true, true},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "status " << c.Status << (c.Docked ? " docked" : " modal"));
    TQvExchangeWaitWinBoard exchange;
    exchange.Init(Context(c.Docked), c.Status);
    exchange.OverrideWithNullBoard();
    EXPECT_EQ(Board() == qcl::WaitWinNullBoard(), c.Replaced);
    EXPECT_EQ(exchange.Depth(), c.Replaced ? 1 : 0);
    exchange.RestoreBoard();
    EXPECT_EQ(Board(), FMine) << "the board set before";
  }
}

TEST_F(ExchangeWaitWinBoardTest, NestedExchangesComeBackInReverseAndARestoreWithoutOneDoesNothing) {
  TQvExchangeWaitWinBoard exchange;
  exchange.RestoreBoard();
  EXPECT_EQ(Board(), FMine);
  exchange.Init(Context(false), TQvExchangeWaitWinBoard::fmsAny);
  auto other = vcl::New<qcl::TQvWaitWinBoard>().As<core::IQvWaitWinBoard>();
  exchange.OverrideBoard(other);
  exchange.OverrideWithNullBoard();
  EXPECT_EQ(Board(), qcl::WaitWinNullBoard());
  exchange.RestoreBoard();
  EXPECT_EQ(Board(), other);
  exchange.RestoreBoard();
  EXPECT_EQ(Board(), FMine);
  exchange.RestoreBoard();
  EXPECT_EQ(Board(), FMine);
  // Without a board set, a restore goes back to none (the embedded or default board shows again).
  core::WaitWinManager().SetBoard(nullptr, true);
  exchange.OverrideWithNullBoard();
  exchange.RestoreBoard();
  EXPECT_EQ(Board(), nullptr);
}

TEST_F(ExchangeWaitWinBoardTest, AStatusThatAsksTheContextNeedsOne) {
  TQvExchangeWaitWinBoard exchange;
  exchange.Init(nullptr, TQvExchangeWaitWinBoard::fmsNone);
  EXPECT_NO_THROW(exchange.OverrideWithNullBoard()) << "never replacing needs no context";
  exchange.SetForModalStatus(TQvExchangeWaitWinBoard::fmsModal);
  EXPECT_THROW(exchange.OverrideWithNullBoard(), vcl::EAssertionFailed);
  EXPECT_EQ(Board(), FMine);
}

}  // namespace
}  // namespace sitetest
