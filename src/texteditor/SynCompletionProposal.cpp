#include "texteditor/SynCompletionProposal.h"

#include "texteditor/SynEdit.h"

namespace synedit {

TSynCompletionProposal::TSynCompletionProposal(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), fItems(std::make_unique<vcl::TStringList>()) {}

TSynCompletionProposal::~TSynCompletionProposal() { SetEditor(nullptr); }

void TSynCompletionProposal::SetEditor(TCustomSynEdit* AValue) {
  if (fEditor == AValue) return;
  if (fEditor) fEditor->RemoveFreeNotification(this);
  fEditor = AValue;
  if (fEditor) fEditor->FreeNotification(this);
}

void TSynCompletionProposal::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == fEditor) {
    fEditor = nullptr;
    fActive = false;
  }
}

void TSynCompletionProposal::ActivateCompletion() {
  fActive = false;
  if (!fEditor) return;
  String input = fEditor->WordAtCursor();
  const vcl::TPoint at = fEditor->RowColumnToPixels(fEditor->CaretXY());
  Integer x = at.X, y = at.Y + fEditor->LineHeight();
  bool canExecute = true;
  if (OnExecute) OnExecute(DefaultType, this, input, x, y, canExecute);
  fActive = canExecute && fItems->Count() > 0;
}

}  // namespace synedit
