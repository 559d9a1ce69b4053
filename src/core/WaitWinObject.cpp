#include "core/WaitWinObject.h"

namespace core {

void TQvWaitWinObject::Start(const vcl::String& ACaption, const vcl::String& AText, vcl::Integer AMax,
                             vcl::Integer ATimeOut) {
  if (fWaitWinManager) fWaitWinManager->Start(ACaption, AText, AMax, ATimeOut);
}

void TQvWaitWinObject::Stop(vcl::Integer ATimeOut) {
  if (fWaitWinManager) fWaitWinManager->Stop(ATimeOut);
}

void TQvWaitWinObject::StopAll() {
  if (fWaitWinManager) fWaitWinManager->StopAll();
}

void TQvWaitWinObject::Break() {
  if (fWaitWinManager) fWaitWinManager->Break();
}

void TQvWaitWinObject::UnBreak() {
  if (fWaitWinManager) fWaitWinManager->UnBreak();
}

void TQvWaitWinObject::SetText(const vcl::String& AText) {
  if (fWaitWinManager) fWaitWinManager->SetText(AText);
}

void TQvWaitWinObject::SetMax(vcl::Integer AMax) {
  if (fWaitWinManager) fWaitWinManager->SetMax(AMax);
}

void TQvWaitWinObject::Reset() {
  if (fWaitWinManager) fWaitWinManager->Reset();
}

bool TQvWaitWinObject::StepIt() { return fWaitWinManager && fWaitWinManager->StepIt(); }

vcl::IPtr<IQvWaitWinObject> CFxWaitWinObjectFactory::New(TQvWaitWinManager* AWaitWinManager) {
  return vcl::New<TQvWaitWinObject>(AWaitWinManager);
}

}  // namespace core
