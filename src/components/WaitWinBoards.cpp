#include "components/WaitWinBoards.h"

#include "base/ThreadLocal.h"
#include "ui/StdButtons.h"

namespace qcl {

namespace {
vcl::TThreadLocal<vcl::IPtr<core::IQvWaitWinBoard>> tNullBoard;
}  // namespace

void TQvEmbeddedWaitWinBoard::Show(const core::TQvWaitItem& AItem) {
  // The text shows as it is, also in a label that takes "&" for an accelerator mark.
  if (FLabel) {
    const vcl::String caption = FLabel->ShowAccelChar() ? vcl::EscapeAccelChars(AItem.Text) : AItem.Text;
    if (FLabel->Caption() != caption) {
      // The label sizing itself to the text runs its OnResize, which may close the form for good:
      // the watched controls are then gone, and nothing more is written.
      FLabel->SetCaption(caption);
      if (!FLabel) return;
      FLabel->Update();
    }
  }
  if (FProgress && AItem.Max >= 0) {
    FProgress->SetMax(AItem.Max);
    FProgress->SetPosition(AItem.Position);
    FProgress->Update();
  }
}

void TQvEmbeddedWaitWinBoard::Hide() {
  if (FLabel) {
    FLabel->SetCaption(u"");  // as in Show: the label's OnResize may close the form
    if (!FLabel) return;
    FLabel->Update();
  }
  if (FProgress) {
    FProgress->SetPosition(0);
    FProgress->Update();
  }
}

void TQvEmbeddedWaitWinBoard::DoDispose() {
  FLabel.Set(nullptr);
  FProgress.Set(nullptr);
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
