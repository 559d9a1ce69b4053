/*
 * Attaches to one editor at a time and decides whether the proposal opens. SetEditor registers for
 * free notification, so an editor that dies clears the pointer and closes the proposal.
 * ActivateCompletion takes the word and caret from the editor, runs OnExecute and opens when that
 * allows it and items exist.
 */
#include "texteditor/SynCompletionProposal.h"

#include "base/ComponentWatch.h"
#include "texteditor/SynEdit.h"

namespace synedit {

TSynCompletionProposal::TSynCompletionProposal(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FItems(std::make_unique<vcl::TStringList>()) {}

TSynCompletionProposal::~TSynCompletionProposal() { SetEditor(nullptr); }

void TSynCompletionProposal::SetEditor(TCustomSynEdit* AValue) {
  if (FEditor == AValue) return;
  if (FEditor) FEditor->RemoveFreeNotification(this);
  FEditor = AValue;
  if (FEditor) FEditor->FreeNotification(this);
}

void TSynCompletionProposal::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FEditor) {
    FEditor = nullptr;
    FActive = false;
  }
}

void TSynCompletionProposal::ActivateCompletion() {
  // Closed first, so each early return below leaves the proposal closed.
  FActive = false;
  if (!FEditor) return;
  String input = FEditor->WordAtCursor();
  const vcl::TPoint at = FEditor->RowColumnToPixels(FEditor->CaretXY());
  Integer x = at.X, y = at.Y + FEditor->LineHeight();
  bool canExecute = true;
  // The handler may close the form, and the editor with its proposal goes with it.
  if (OnExecute && !vcl::Survives(this, [&] { OnExecute(DefaultType, this, input, x, y, canExecute); })) return;
  FActive = canExecute && FItems->Count() > 0;
}

}  // namespace synedit
