// The backend service in the process: commands run against its session, a batch of commands, an
// action its caller runs again, the client's keys kept between commands, links to objects read before
// in one answer, and the end of a session.
#include "firebird/FbService.h"

#include <gtest/gtest.h>

#include "FbClassT.h"
#include "FbFixture.h"
#include "backend/BusinessModel.h"
#include "backend/DbAction.h"
#include "backend/DbCommands.h"
#include "backend/DbLoad.h"
#include "backend/DbOp.h"
#include "backend/EntityQuery.h"
#include "backend/Svc.h"
#include "base/ScopeGuard.h"
#include "base/Variant.h"
#include "runtime/QvDictionary.h"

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
    InitializeBackendDbActionUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDbActionUnit();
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

/// The application context of a runner that always finds AService.
class TRunnerContext {
 public:
  explicit TRunnerContext(const IPtr<IService>& AService) {
    InitializeBackendSvcUnit();
    FApp.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(BackendServiceCache::IID,
                                                                      vcl::New<TOneServiceCache>(AService));
  }
  ~TRunnerContext() {
    FinalizeBackendSvcUnit();
    FApp.As<qrl::IQvDisposable>()->Dispose();
  }
  const IPtr<qrl::IQvApplicationContext>& App() const { return FApp; }

 private:
  IPtr<qrl::IQvApplicationContext> FApp{vcl::New<qrl::TQvApplicationContext>()};
};

// A caller runs one object action for one object, then for another: the service runs the command it
// is given (no copy travels), and each run renames its own object, once.
TEST_F(FbService, AnObjectActionRunAgainForAnotherObjectChangesThatObject) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  Run(TInsertEntityCmd::New(kClass, Row(Id(2))));
  const TRunnerContext runner{IPtr<IService>(FService)};
  const TMaybe<TSessionConnectionItem> none;
  TActionItem rename = TActionItem::Create(kClass, 2, true);
  rename.Params->Get()->NewStrData(u"NAME", u"přejmenovaný");
  rename.CheckOneRowAffected = true;
  for (int id = 1; id <= 2; ++id) {
    rename.ObjId = TMaybe<vcl::String>::Create(false, Id(id));
    EXPECT_EQ(Run::Op(runner.App(), none, DbOp::ExecuteAction(rename)).RowsAffected, 1);
    EXPECT_EQ(rename.Params->Get()->Structure().FieldCount(), 1) << "the caller's parameters grew";
  }
  for (int id = 1; id <= 2; ++id) {
    const IPtr<ILoadEntityMsg> row = Run(TLoadEntityCmd::New(kClass, Id(id), false)).As<ILoadEntityMsg>();
    EXPECT_EQ(vcl::VarToStr(row->NewEnv()->Apply(u"NAME")), u"přejmenovaný") << id;
  }
}

TEST_F(FbService, RunsCommandsAndBatchesOnItsSession) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  const IPtr<IBatchMsg> batch =
      Run(TBatchCmd::New({TInsertEntityCmd::New(kClass, Row(Id(2))), TEntityCountCmd::New(kClass)})).As<IBatchMsg>();
  ASSERT_EQ(batch->Items().Count(), 2);
  EXPECT_EQ(batch->Items().Items(1).As<IValueMsg>()->Value().AsInteger(), 2);
}

// The keys of the rows the client holds are those of one request: the caller's cache of loaded values
// lives for one request too (a page of rows), so a later request, with a new cache, gets the row again.
TEST_F(FbService, ACachedLoadIsSentOnceInARequestAndAgainInTheNext) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  const IPtr<IBatchMsg> batch = Run(TBatchCmd::New({TLoadEntityCmd::New(kClass, Id(1), true),
                                                    TLoadEntityCmd::New(kClass, Id(1), true)}))
                                    .As<IBatchMsg>();
  ASSERT_EQ(batch->Items().Count(), 2);
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(batch->Items().Items(0)));
  EXPECT_TRUE(vcl::Supports<ICachedMsg>(batch->Items().Items(1)));
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(Run(TLoadEntityCmd::New(kClass, Id(1), true))));
  EXPECT_TRUE(vcl::Supports<ILoadEntityMsg>(Run(TLoadEntityCmd::New(kClass, Id(1), false))));
}

/// A template object of every class: an entity whose loads may follow links.
class TLinkedEntity : public vcl::TInterfacedObject, public IEntity {
  VCL_CLASS(TLinkedEntity, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEntity)
 public:
  bool SupportsEntityQuery() override { return true; }
};

/// An object space the model's template objects are asked of.
class TAnySpace : public vcl::TInterfacedObject, public core::IQvObjectSpace {
  VCL_CLASS(TAnySpace, vcl::TInterfacedObject)
  VCL_IINTERFACE_FORWARD(vcl::TInterfacedObject)
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    return vcl::TInterfacedObject::QueryInterface(AIID, AObj);
  }
};

IPtr<IEntity> AnyTemplate(const IPtr<core::IQvObjectSpace>&, const vcl::TGUID&) {
  return IPtr<IEntity>(vcl::New<TLinkedEntity>());
}

// An object loaded with its link (X_A names another object of T) through one cache, then again
// through a new cache, as the next page of a data set loads: found both times, and the second time
// with what changed in between.
TEST_F(FbService, AnObjectLoadedBeforeIsFoundThroughANewCacheWithItsChanges) {
  const TQvBusinessModel previous = SetBusinessModel({&AnyTemplate, nullptr});
  vcl::TScopeExit restore([&] { SetBusinessModel(previous); });
  const auto row = [](const vcl::String& AId, const vcl::String& AName, const vcl::String& ALink) {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", AId);
    p->NewIntData(u"VER", 1);
    p->NewStrData(u"NAME", AName);
    p->NewStrData(u"X_A", ALink);
    return qrl::TRc<TQvInputRowBuffer>::New(p);
  };
  Run(TInsertEntityCmd::New(kClass, row(Id(2), u"Nový", u"")));
  Run(TInsertEntityCmd::New(kClass, row(Id(1), u"Odkazující", Id(2))));
  const vcl::TGUID kBusinessClass = vcl::GuidOf("{5A0C1E22-7B3D-4F60-9E1A-2C4D6B8F0A13}");
  const IPtr<IEntityQuery> query = EntityQuery::New(
      kBusinessClass, kClass, {EntityQuery::NewField(u"X_A", EntityQuery::New(kBusinessClass, kClass, {}))});
  const IPtr<core::IQvObjectSpace> space(static_cast<core::IQvObjectSpace*>(vcl::New<TAnySpace>().get()));
  const auto load = [&](const vcl::String& AId) {
    TEntityValuesCache cache = vcl::New<qrl::TQvDictionary<vcl::String, IPtr<IEntityValues>>>();
    TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(space, query, AId, cache);
    return op.FHandle(FService->Execute(op.FCmd, {}));
  };
  const auto nameOf = [](const IPtr<IEntityValues>& AValues) {
    TQvRowBuffer& b = *AValues->GetBuffer()->Get();
    return b.GetDataAsString(b.Structure().FindField(u"NAME"));
  };
  const auto linkedName = [&](const IPtr<IEntityValues>& AValues) -> vcl::String {
    const TVec<TEntityValuesField> fields = AValues->GetFields();
    if (fields.Count() != 1 || fields.Items(0).FValues.IsNothing()) return u"-";
    return nameOf(fields.Items(0).FValues.FValue);
  };
  EXPECT_EQ(linkedName(load(Id(1))), u"Nový");
  Run(TUpdateEntityCmd::New(kClass, row(Id(2), u"Změněný", u"")));
  const IPtr<IEntityValues> again = load(Id(1));
  EXPECT_EQ(again->GetObjId(), Id(1));
  EXPECT_EQ(linkedName(again), u"Změněný");
  EXPECT_EQ(nameOf(load(Id(2))), u"Změněný");
}

// Pages of objects of T loaded as a data set loads them: one load per row with one cache, run as
// one batch through the runner. A link (X_A names an object of T) to an object read before in the
// same answer comes back as the values already loaded for it, with the links its own load asks for;
// values that hold each other are freed with the cache and the rows (the leak checker of the run).
TEST_F(FbService, ALinkToAnObjectReadBeforeInTheAnswerResolvesToItsValues) {
  const TQvBusinessModel previous = SetBusinessModel({&AnyTemplate, nullptr});
  vcl::TScopeExit restore([&] { SetBusinessModel(previous); });
  const vcl::TGUID kBusinessClass = vcl::GuidOf("{5A0C1E22-7B3D-4F60-9E1A-2C4D6B8F0A13}");
  const auto leaf = [&] { return EntityQuery::New(kBusinessClass, kClass, {}); };
  const auto linkTo = [&](const IPtr<IEntityQuery>& ALinked) {
    return EntityQuery::New(kBusinessClass, kClass, {EntityQuery::NewField(u"X_A", ALinked)});
  };
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Links;  // object and the object it links (0: none)
    int Depth;                               // links the load follows
    std::vector<int> Page;
    // Per page row: the objects its links reach in turn (0: the link is empty).
    std::vector<std::vector<int>> Chains;
    // Two places (page row, step along its links) that hold the very same values; -1: none.
    int SameRow, SameStep, AsRow, AsStep;
  } cases[] = {
      {"an object linking itself", {{1, 1}}, 1, {1}, {{1, 1}}, 0, 1, 0, 0},
      {"two objects linking each other", {{1, 2}, {2, 1}}, 2, {1}, {{1, 2, 1}}, 0, 2, 0, 0},
      {"a page row read before as another row's link",
       {{1, 2}, {2, 3}, {3, 0}},
       1,
       {1, 2},
       {{1, 2}, {2, 3}},
       -1,
       -1,
       -1,
       -1},
      {"a link to a page row read before", {{1, 2}, {2, 0}}, 1, {2, 1}, {{2, 0}, {1, 2}}, 1, 1, 0, 0},
  };
  const IPtr<core::IQvObjectSpace> space(static_cast<core::IQvObjectSpace*>(vcl::New<TAnySpace>().get()));
  const TRunnerContext runner{IPtr<IService>(FService)};
  const auto nameOf = [](const IPtr<IEntityValues>& AValues) {
    TQvRowBuffer& b = *AValues->GetBuffer()->Get();
    return b.GetDataAsString(b.Structure().FindField(u"NAME"));
  };
  const auto check = [&](const TCase& ACase) {
    Run(TStartTransactionCmd::New(TQvTransactionType::taReadCommited));
    vcl::TScopeExit rollback([&] { Run(TRollbackTransactionCmd::New()); });
    for (const auto& [id, link] : ACase.Links) {
      auto* p = new TQvInputRowBuffer();
      p->NewStrData(u"ID", Id(id));
      p->NewIntData(u"VER", 1);
      p->NewStrData(u"NAME", u"Objekt " + vcl::IntToStr(id));
      p->NewStrData(u"X_A", link ? Id(link) : vcl::String());
      Run(TInsertEntityCmd::New(kClass, qrl::TRc<TQvInputRowBuffer>::New(p)));
    }
    IPtr<IEntityQuery> query = leaf();
    for (int d = 0; d < ACase.Depth; ++d) query = linkTo(query);
    TEntityValuesCache cache = vcl::New<qrl::TQvDictionary<vcl::String, IPtr<IEntityValues>>>();
    std::vector<TOp<IPtr<IEntityValues>>> ops;
    for (const int id : ACase.Page) ops.push_back(LoadOp::LoadEntity(space, query, Id(id), cache));
    const TVec<IPtr<IEntityValues>> rows =
        Run::Ops<IPtr<IEntityValues>>(runner.App(), TMaybe<TSessionConnectionItem>{}, ops);
    ASSERT_EQ(rows.Count(), static_cast<vcl::Integer>(ACase.Page.size()));
    std::vector<std::vector<IPtr<IEntityValues>>> chains;
    for (size_t r = 0; r < ACase.Page.size(); ++r) {
      SCOPED_TRACE(r);
      std::vector<IPtr<IEntityValues>>& chain = chains.emplace_back();
      chain.push_back(rows.Items(static_cast<vcl::Integer>(r)));
      for (size_t step = 1; step < ACase.Chains[r].size(); ++step) {
        const TVec<TEntityValuesField> fields = chain.back()->GetFields();
        ASSERT_EQ(fields.Count(), 1) << "the links the load asks for are missing";
        EXPECT_EQ(fields.Items(0).FName, u"X_A");
        if (ACase.Chains[r][step] == 0) {
          EXPECT_TRUE(fields.Items(0).FValues.IsNothing());
          break;
        }
        ASSERT_TRUE(fields.Items(0).FValues.IsJust()) << "the link came back absent";
        chain.push_back(fields.Items(0).FValues.FValue);
      }
      for (size_t step = 0; step < chain.size(); ++step)
        EXPECT_EQ(nameOf(chain[step]), u"Objekt " + vcl::IntToStr(ACase.Chains[r][step])) << step;
    }
    if (ACase.SameRow >= 0) {
      EXPECT_EQ(chains[static_cast<size_t>(ACase.SameRow)][static_cast<size_t>(ACase.SameStep)].get(),
                chains[static_cast<size_t>(ACase.AsRow)][static_cast<size_t>(ACase.AsStep)].get());
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    check(c);
  }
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
