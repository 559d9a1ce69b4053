#include "components/DialogWaitWinBoard.h"

namespace qcl {

TQvDialogWaitWinBoard::TQvDialogWaitWinBoard(vcl::TCustomForm* AForm)
    : FForm(AForm), FWatch(std::make_unique<TFormWatch>(*this)) {
  if (FForm) FWatch->FreeNotification(FForm);
}

TQvDialogWaitWinBoard::~TQvDialogWaitWinBoard() { ForgetForm(); }

void TQvDialogWaitWinBoard::TFormWatch::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FBoard.FForm) FBoard.FForm = nullptr;
}

void TQvDialogWaitWinBoard::ForgetForm() {
  if (FForm) FWatch->RemoveFreeNotification(FForm);
  FForm = nullptr;
}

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
  ForgetForm();
  TQvWaitWinBoard::DoDispose();
}

}  // namespace qcl
