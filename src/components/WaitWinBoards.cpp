#include "components/WaitWinBoards.h"

#include "base/ThreadLocal.h"

namespace qcl {

namespace {
vcl::TThreadLocal<vcl::IPtr<core::IQvWaitWinBoard>> tNullBoard;
}  // namespace

void TQvEmbeddedWaitWinBoard::Show(const core::TQvWaitItem& AItem) {
  if (fLabel && fLabel->Caption() != AItem.Text) {
    fLabel->SetCaption(AItem.Text);
    fLabel->Update();
  }
  if (fProgress && AItem.Max >= 0) {
    fProgress->SetMax(AItem.Max);
    fProgress->SetPosition(AItem.Position);
    fProgress->Update();
  }
}

void TQvEmbeddedWaitWinBoard::Hide() {
  if (fLabel) {
    fLabel->SetCaption(u"");
    fLabel->Update();
  }
  if (fProgress) {
    fProgress->SetPosition(0);
    fProgress->Update();
  }
}

void TQvEmbeddedWaitWinBoard::DoDispose() {
  fLabel = nullptr;
  fProgress = nullptr;
  TQvWaitWinBoard::DoDispose();
}

vcl::IPtr<core::IQvWaitWinBoard> WaitWinNullBoard() {
  vcl::IPtr<core::IQvWaitWinBoard>& board = tNullBoard.Get();
  if (!board) board = vcl::New<TQvNullWaitWinBoard>().As<core::IQvWaitWinBoard>();
  return board;
}

std::unique_ptr<core::TQvWaitWinManager> NewEmbeddedWaitWinManager(
    const core::TQvWaitWinManager& AFrom, vcl::TCustomLabel* ALabel, vcl::TProgressBar* AProgress,
    const vcl::IPtr<core::IQvWaitWinBoard>& ADefaultBoard) {
  auto manager = std::make_unique<core::TQvWaitWinManager>();
  manager->FProcessFormsMessages = AFrom.FProcessFormsMessages;
  manager->FWinTaskBarACe = AFrom.FWinTaskBarACe;
  manager->SetDefaultWaitWinBoard(ADefaultBoard);
  manager->SetEmbeddedBoard(vcl::New<TQvEmbeddedWaitWinBoard>(ALabel, AProgress).As<core::IQvWaitWinBoard>());
  return manager;
}

}  // namespace qcl
