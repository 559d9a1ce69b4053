#include "firebird/FbService.h"

#include "base/Exceptions.h"

namespace fbdb {

vcl::IPtr<backend::IContext> TFbContext::WithEnv(const vcl::IPtr<backend::IEnv>& AEnv) {
  return vcl::New<TFbContext>(fSession, AEnv, fCache);
}

vcl::IPtr<backend::ISession> TFbContext::Session() { return vcl::IPtr<backend::ISession>(fSession); }

void TFbContext::ReleaseSession() {
  fCache->Clear();
  fSession->Connection()->Rollback();
}

TFbService::TFbService(vcl::IPtr<TFbDbSession> ASession)
    : fSession(std::move(ASession)), fCache(qrl::CFxHashSetFactory<vcl::String>::New(0)) {
  VCL_ASSERT(fSession);
}

vcl::IPtr<backend::IMsg> TFbService::Execute(const vcl::IPtr<backend::ICmd>& ACmd,
                                             const backend::TMaybe<backend::TSessionConnectionItem>&) {
  return ACmd->Run(vcl::New<TFbContext>(fSession, nullptr, fCache));
}

}  // namespace fbdb
