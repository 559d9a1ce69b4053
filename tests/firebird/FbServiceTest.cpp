// The backend service in the process: commands run against its session, a batch of commands, the
// client's keys kept between commands, and the end of a session.
#include "firebird/FbService.h"

#include <gtest/gtest.h>

#include "FbClassT.h"
#include "FbFixture.h"
#include "backend/DbCommands.h"
#include "backend/DbOp.h"
#include "backend/Svc.h"
#include "base/ScopeGuard.h"
#include "base/Variant.h"

namespace fbdb::test {
namespace {

using namespace backend;
using vcl::IPtr;

class FbService : public TFbDatabaseTest {
 protected:
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }
  void SetUp() override {
    TFbDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    CreateTableT(*FConnection);
    FSession = vcl::New<TFbDbSession>(FConnection);
    FClass.AddTo(*FSession);
    FService = vcl::New<TFbService>(FSession);
  }
  void TearDown() override {
    FService = nullptr;
    FSession = nullptr;
    TFbDatabaseTest::TearDown();
  }
  IPtr<IMsg> Run(const IPtr<ICmd>& ACmd) { return FService->Execute(ACmd, {}); }
  vcl::Integer Count() { return Run(TEntityCountCmd::New(kClass)).As<IValueMsg>()->Value().AsInteger(); }
  static IPtr<qrl::IRc<TQvInputRowBuffer>> Row(const vcl::String& AId) {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", AId);
    p->NewIntData(u"VER", 1);
    p->NewStrData(u"NAME", u"Nový");
    p->NewStrData(u"X_A", u"x");
    return qrl::TRc<TQvInputRowBuffer>::New(p);
  }

  TClassT FClass;
  IPtr<TFbDbSession> FSession;
  IPtr<TFbService> FService;
};

/// The application context's service cache as the runner finds it: it always hands out one service.
class TOneServiceCache : public vcl::TInterfacedObject, public IBackendServiceCache, public BackendServiceCache {
  VCL_CLASS(TOneServiceCache, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IBackendServiceCache, BackendServiceCache)
 public:
  explicit TOneServiceCache(IPtr<IService> AService) : FService(std::move(AService)) {}
  IPtr<IService> Get() override { return FService; }
  void Put(const IPtr<IService>&) override {}
  IPtr<IBackendServiceCache> GetThreadCache() override { return IPtr<IBackendServiceCache>(this); }

 private:
  IPtr<IService> FService;
};

TEST_F(FbService, TheRunnerReachesItThroughTheApplicationContext) {
  InitializeBackendSvcUnit();
  auto ctx = vcl::New<qrl::TQvApplicationContext>();
  const IPtr<qrl::IQvApplicationContext> app(ctx);
  vcl::TScopeExit end([&] {
    FinalizeBackendSvcUnit();
    app.As<qrl::IQvDisposable>()->Dispose();
  });
  app.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      BackendServiceCache::IID, vcl::New<TOneServiceCache>(IPtr<IService>(FService)));
  const TMaybe<TSessionConnectionItem> none;
  Run::OpVoid(app, none, DbOp::StartTransaction(TQvTransactionType::taReadCommited));
  Run::OpVoid(app, none, DbOp::InsertEntity(kClass, [](TQvInputRowBuffer& AParams) {
                AParams.NewStrData(u"ID", Id(1));
                AParams.NewIntData(u"VER", 1);
                AParams.NewStrData(u"NAME", u"Runner");
                AParams.NewStrData(u"X_A", u"x");
              }));
  Run::OpVoid(app, none, DbOp::CommitTransaction());
  const TVec<bool> exists =
      Run::Ops<bool>(app, none, {DbOp::EntityExists(kClass, Id(1)), DbOp::EntityExists(kClass, Id(2))});
  EXPECT_TRUE(exists.Items(0));
  EXPECT_FALSE(exists.Items(1));
  EXPECT_EQ(Run::Op(app, none, DbOp::EntityCount(kClass)), 1);
}

TEST_F(FbService, RunsCommandsAndBatchesOnItsSession) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  const IPtr<IBatchMsg> batch =
      Run(TBatchCmd::New({TInsertEntityCmd::New(kClass, Row(Id(2))), TEntityCountCmd::New(kClass)})).As<IBatchMsg>();
  ASSERT_EQ(batch->Items().Count(), 2);
  EXPECT_EQ(batch->Items().Items(1).As<IValueMsg>()->Value().AsInteger(), 2);
}

TEST_F(FbService, ACachedLoadIsSentOnceThenAnsweredAsHeld) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  IPtr<ILoadEntityMsg> loaded;
  EXPECT_TRUE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), true)), loaded));
  EXPECT_FALSE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), true)), loaded));
  EXPECT_TRUE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), false)), loaded));
}

TEST_F(FbService, EndingTheSessionRollsBackItsOpenTransaction) {
  Run(TStartTransactionCmd::New(TQvTransactionType::taReadCommited));
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  vcl::New<TFbContext>(FSession, nullptr, qrl::CFxHashSetFactory<vcl::String>::New(0))->ReleaseSession();
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(Count(), 0);
}

}  // namespace
}  // namespace fbdb::test
