#include "components/DialogWaitWinBoard.h"

namespace qcl {

TQvDialogWaitWinBoard::TQvDialogWaitWinBoard(vcl::TCustomForm* AForm) : FForm(AForm) {}

TQvDialogWaitWinBoard::~TQvDialogWaitWinBoard() = default;

void TQvDialogWaitWinBoard::Show(const core::TQvWaitItem& AItem) {
  if (!FForm) return;
  if (!FCaptionStored) {
    FCaption = FForm->Caption();
    FCaptionStored = true;
  }
  vcl::String caption = FCaption;
  if (!AItem.Caption.empty()) caption += u" - " + AItem.Caption;
  if (!AItem.Text.empty()) caption += u" - " + AItem.Text;
  FForm->SetCaption(caption);
}

void TQvDialogWaitWinBoard::Hide() {
  if (FForm && FCaptionStored) FForm->SetCaption(FCaption);
}

void TQvDialogWaitWinBoard::DoDispose() {
  FForm.Set(nullptr);
  TQvWaitWinBoard::DoDispose();
}

}  // namespace qcl
