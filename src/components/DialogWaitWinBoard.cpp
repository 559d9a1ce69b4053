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
  if (!FCaptionStored) return;
  // The caption is given back, and the next wait window starts from the one the form has then: a
  // caption the form takes between two waits is not lost.
  FCaptionStored = false;
  if (FForm) FForm->SetCaption(FCaption);
}

void TQvDialogWaitWinBoard::DoDispose() {
  FForm.Set(nullptr);
  TQvWaitWinBoard::DoDispose();
}

}  // namespace qcl
