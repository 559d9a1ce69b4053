// The backend service in the process: it runs the commands it is given against one Firebird
// session, in a context holding the session, no names and the keys of the rows the client holds
// within that request (a cached load is answered as held the second time in one command or batch;
// the next request, whose caller has a cache of its own, gets the row again):
//
//   auto service = vcl::New<TFbService>(session);
//   vcl::IPtr<backend::IMsg> msg = service->Execute(backend::TEntityCountCmd::New(classId), {});
#pragma once

#include "backend/CommandTypes.h"
#include "backend/Context.h"
#include "backend/Svc.h"
#include "base/Interface.h"
#include "firebird/FbSession.h"
#include "runtime/QvHashSet.h"

namespace fbdb {

/// The context of a command run by TFbService.
class TFbContext : public vcl::TInterfacedObject, public backend::IContext {
  VCL_CLASS(TFbContext, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IContext)
 public:
  TFbContext(vcl::IPtr<TFbDbSession> ASession, vcl::IPtr<backend::IEnv> AEnv,
             vcl::IPtr<qrl::IQvHashSet<vcl::String>> ACache)
      : FSession(std::move(ASession)), FEnv(std::move(AEnv)), FCache(std::move(ACache)) {}
  vcl::IPtr<backend::IEnv> Env() override { return FEnv; }
  /// The same session and client keys with the names AEnv.
  vcl::IPtr<backend::IContext> WithEnv(const vcl::IPtr<backend::IEnv>& AEnv) override;
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> Cache() override { return FCache; }
  vcl::IPtr<backend::ISession> Session() override;
  /// Rolls back the session's open transaction (its work is not to be kept once the session ends)
  /// and forgets the keys the client holds.
  void ReleaseSession() override;

 private:
  vcl::IPtr<TFbDbSession> FSession;
  vcl::IPtr<backend::IEnv> FEnv;
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> FCache;
};

class TFbService : public vcl::TInterfacedObject, public backend::IService {
  VCL_CLASS(TFbService, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IService)
 public:
  /// A service running commands on ASession (not none).
  explicit TFbService(vcl::IPtr<TFbDbSession> ASession);
  /// ACmd's answer, run here; ACmd's failure passes on unchanged. The connection item is not
  /// looked at: the service has one session.
  vcl::IPtr<backend::IMsg> Execute(const vcl::IPtr<backend::ICmd>& ACmd,
                                   const backend::TMaybe<backend::TSessionConnectionItem>& AConnection) override;

 private:
  vcl::IPtr<TFbDbSession> FSession;
};

}  // namespace fbdb
