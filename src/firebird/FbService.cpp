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

TFbService::TFbService(vcl::IPtr<TFbDbSession> ASession) : FSession(std::move(ASession)) { VCL_ASSERT(FSession); }

vcl::IPtr<backend::IMsg> TFbService::Execute(const vcl::IPtr<backend::ICmd>& ACmd,
                                             const backend::TMaybe<backend::TSessionConnectionItem>&) {
  // The client's cache of loaded values is one request's (a page of rows): what was sent in an
  // earlier request is not in it, so the keys of the rows the client holds start empty each time.
  return ACmd->Run(vcl::New<TFbContext>(FSession, nullptr, qrl::CFxHashSetFactory<vcl::String>::New(0)));
}

}  // namespace fbdb
