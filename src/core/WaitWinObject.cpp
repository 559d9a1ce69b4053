/*
 * Passes each wait-window call on to the bound manager, testing the pointer first, so code that
 * reports progress needs no test of its own. The object keeps no captions, texts or progress
 * itself, so objects bound to one manager act on the same items.
 */
#include "core/WaitWinObject.h"

namespace core {

void TQvWaitWinObject::Start(const vcl::String& ACaption, const vcl::String& AText, vcl::Integer AMax,
                             vcl::Integer ATimeOut) {
  if (FWaitWinManager) FWaitWinManager->Start(ACaption, AText, AMax, ATimeOut);
}

void TQvWaitWinObject::Stop(vcl::Integer ATimeOut) {
  if (FWaitWinManager) FWaitWinManager->Stop(ATimeOut);
}

void TQvWaitWinObject::StopAll() {
  if (FWaitWinManager) FWaitWinManager->StopAll();
}

void TQvWaitWinObject::Break() {
  if (FWaitWinManager) FWaitWinManager->Break();
}

void TQvWaitWinObject::UnBreak() {
  if (FWaitWinManager) FWaitWinManager->UnBreak();
}

void TQvWaitWinObject::SetText(const vcl::String& AText) {
  if (FWaitWinManager) FWaitWinManager->SetText(AText);
}

void TQvWaitWinObject::SetMax(vcl::Integer AMax) {
  if (FWaitWinManager) FWaitWinManager->SetMax(AMax);
}

void TQvWaitWinObject::Reset() {
  if (FWaitWinManager) FWaitWinManager->Reset();
}

// False means either no advance or no manager, so a loop driven by StepIt alone never runs its
// body without a manager.
bool TQvWaitWinObject::StepIt() { return FWaitWinManager && FWaitWinManager->StepIt(); }

vcl::IPtr<IQvWaitWinObject> CFxWaitWinObjectFactory::New(TQvWaitWinManager* AWaitWinManager) {
  return vcl::New<TQvWaitWinObject>(AWaitWinManager);
}

}  // namespace core
