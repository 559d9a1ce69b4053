// The backend service in the process: commands run against its session, a batch of commands, the
// client's keys kept between commands, and the end of a session.
#include "fbdb/FbService.h"

#include <gtest/gtest.h>

#include "FbClassT.h"
#include "FbFixture.h"
#include "backend/DbCommands.h"
#include "vcl/Variant.h"

namespace fbdb::test {
namespace {

using namespace backend;
using vcl::IPtr;

// Each test gets a new database, table, session and service, while the backend units are set up
// once for the whole suite.
class FbService : public TFbDatabaseTest {
 protected:
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
  }
  // Finalizes in the reverse order of the initialization.
  static void TearDownTestSuite() {
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }
  void SetUp() override {
    TFbDatabaseTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would dereference a null Connection.
    if (HasFatalFailure()) return;
    CreateTableT(*Connection);
    fSession = vcl::New<TFbDbSession>(Connection);
    fClass.AddTo(*fSession);
    fService = vcl::New<TFbService>(fSession);
  }
  // Lets go of the service, then its session, before the base drops the connection and deletes the
  // database folder.
  void TearDown() override {
    fService = nullptr;
    fSession = nullptr;
    TFbDatabaseTest::TearDown();
  }
  IPtr<IMsg> Run(const IPtr<ICmd>& ACmd) { return fService->Execute(ACmd, {}); }
  vcl::Integer Count() { return Run(TEntityCountCmd::New(kClass)).As<IValueMsg>()->Value().AsInteger(); }
  static IPtr<qrl::IRc<TQvInputRowBuffer>> Row(const vcl::String& AId) {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", AId);
    p->NewIntData(u"VER", 1);
    p->NewStrData(u"NAME", u"Nový");
    p->NewStrData(u"X_A", u"x");
    return qrl::TRc<TQvInputRowBuffer>::New(p);
  }

  // The session gets pointers to this object's descriptors with deleters that do nothing, so it
  // must outlive fSession.
  TClassT fClass;
  IPtr<TFbDbSession> fSession;
  IPtr<TFbService> fService;
};

TEST_F(FbService, RunsCommandsAndBatchesOnItsSession) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  const IPtr<IBatchMsg> batch =
      Run(TBatchCmd::New({TInsertEntityCmd::New(kClass, Row(Id(2))), TEntityCountCmd::New(kClass)})).As<IBatchMsg>();
  ASSERT_EQ(batch->Items().Count(), 2);
  // Two is the row inserted before the batch plus the one from the batch's first command, so the
  // count ran after that insert.
  EXPECT_EQ(batch->Items().Items(1).As<IValueMsg>()->Value().AsInteger(), 2);
}

TEST_F(FbService, ACachedLoadIsSentOnceThenAnsweredAsHeld) {
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  IPtr<ILoadEntityMsg> loaded;
  EXPECT_TRUE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), true)), loaded));
  // The same cached load again is answered with a message that is not an ILoadEntityMsg; passing
  // false below brings the entity back in full.
  EXPECT_FALSE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), true)), loaded));
  EXPECT_TRUE(vcl::Supports(Run(TLoadEntityCmd::New(kClass, Id(1), false)), loaded));
}

TEST_F(FbService, EndingTheSessionRollsBackItsOpenTransaction) {
  Run(TStartTransactionCmd::New(TQvTransactionType::taReadCommited));
  Run(TInsertEntityCmd::New(kClass, Row(Id(1))));
  // A second context over the same session releases it, with the insert still uncommitted.
  vcl::New<TFbContext>(fSession, nullptr, qrl::CFxHashSetFactory<vcl::String>::New(0))->ReleaseSession();
  EXPECT_FALSE(Connection->InTransaction());
  EXPECT_EQ(Count(), 0);
}

}  // namespace
}  // namespace fbdb::test
