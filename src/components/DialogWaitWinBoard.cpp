#include "components/DialogWaitWinBoard.h"

namespace qcl {

void TQvDialogWaitWinBoard::Show(const core::TQvWaitItem& AItem) {
  if (!fForm) return;
  if (!fCaptionStored) {
    fCaption = fForm->Caption();
    fCaptionStored = true;
  }
  vcl::String caption = fCaption;
  if (!AItem.Caption.empty()) caption += u" - " + AItem.Caption;
  if (!AItem.Text.empty()) caption += u" - " + AItem.Text;
  fForm->SetCaption(caption);
}

void TQvDialogWaitWinBoard::Hide() {
  if (fForm && fCaptionStored) fForm->SetCaption(fCaption);
}

void TQvDialogWaitWinBoard::DoDispose() {
  fForm = nullptr;
  TQvWaitWinBoard::DoDispose();
}

}  // namespace qcl
