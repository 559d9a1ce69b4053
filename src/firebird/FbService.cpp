#include "firebird/FbService.h"

#include "base/Exceptions.h"

namespace fbdb {

vcl::IPtr<backend::IContext> TFbContext::WithEnv(const vcl::IPtr<backend::IEnv>& AEnv) {
  return vcl::New<TFbContext>(FSession, AEnv, FCache);
}

vcl::IPtr<backend::ISession> TFbContext::Session() { return vcl::IPtr<backend::ISession>(FSession); }

void TFbContext::ReleaseSession() {
  FCache->Clear();
  FSession->Connection()->Rollback();
}

TFbService::TFbService(vcl::IPtr<TFbDbSession> ASession)
    : FSession(std::move(ASession)), FCache(qrl::CFxHashSetFactory<vcl::String>::New(0)) {
  VCL_ASSERT(FSession);
}

vcl::IPtr<backend::IMsg> TFbService::Execute(const vcl::IPtr<backend::ICmd>& ACmd,
                                             const backend::TMaybe<backend::TSessionConnectionItem>&) {
  return ACmd->Run(vcl::New<TFbContext>(FSession, nullptr, FCache));
}

}  // namespace fbdb
