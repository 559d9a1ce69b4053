// Exchanging the calling thread's wait-window board.
#include "businessui/ExchangeWaitWinBoard.h"

#include "base/Exceptions.h"
#include "components/WaitWinBoards.h"

namespace businessui {

bool TQvExchangeWaitWinBoard::Allowed() const {
  switch (FForModalStatus) {
    case fmsNone: return false;
    case fmsAny: return true;
    case fmsModal:
    case fmsModeless: {
      // A context whose sites are docked has an entry under the site-container key.
      vcl::IPtr<core::IQvContextServices> services;
      const bool docked = FContext && vcl::Supports(FContext.get(), services) &&
                          services->GetService(core::CQvSiteContainerProviderKey) != nullptr;
      return FForModalStatus == fmsModal ? !docked : docked;
    }
  }
  return false;
}

void TQvExchangeWaitWinBoard::OverrideBoard(const vcl::IPtr<core::IQvWaitWinBoard>& ANewBoard) {
  if (FForModalStatus == fmsNone) return;
  VCL_ASSERT_MSG(FContext != nullptr, u"Wait-window board exchange without a context");
  if (!Allowed()) return;
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  // The board set now (null: none), not the board shown: restoring it leaves the embedded and the
  // default board where they were.
  FPreviousBoards.push_back(manager.Board());
  manager.SetBoard(ANewBoard, true);
}

void TQvExchangeWaitWinBoard::OverrideWithNullBoard() { OverrideBoard(qcl::WaitWinNullBoard()); }

void TQvExchangeWaitWinBoard::RestoreBoard() {
  if (FPreviousBoards.empty()) return;
  vcl::IPtr<core::IQvWaitWinBoard> board = std::move(FPreviousBoards.back());
  FPreviousBoards.pop_back();
  core::WaitWinManager().SetBoard(board, true);
}

}  // namespace businessui
