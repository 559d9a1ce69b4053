// Entity load operations: the commands built for a query and how their handlers turn answers
// (rows, cached keys, empty answers, nested answers) into loaded values, with and without a cache.
#include "backend/DbLoad.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/EntityQuery.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "business/BusinessDoubles.h"
#include "business/ObjectSpaces.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvDictionary.h"

namespace backend {
namespace {

using vcl::IPtr;
using vcl::String;
using TProcs = std::vector<std::string>;

const vcl::TGUID kInvoice = vcl::GuidOf("{20000000-0000-0000-0000-000000000001}");
const vcl::TGUID kFirm = vcl::GuidOf("{20000000-0000-0000-0000-000000000002}");
const vcl::TGUID kInvoiceP = vcl::GuidOf("{30000000-0000-0000-0000-000000000001}");
const vcl::TGUID kFirmP = vcl::GuidOf("{30000000-0000-0000-0000-000000000002}");

/// A template object; with extra names it has one extra load operation per name, whose procedure
/// notes the name in the log.
class TEntityDouble : public business::test::TBusinessObjectDouble, public IEntityLoadOps {
  VCL_CLASS(TEntityDouble, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, IEntityLoadOps)
 public:
  TEntityDouble(std::vector<std::string> AExtra, TProcs* ALog) : FExtra(std::move(AExtra)), FLog(ALog) {}
  bool SupportsEntityQuery() override { return true; }
  TVec<TOp<TProcRef<IPtr<IEntity>>>> GetLoadOps(const String& AObjId) override {
    FAskedIds.push_back(vcl::UTF8Encode(AObjId));
    std::vector<TOp<TProcRef<IPtr<IEntity>>>> ops;
    for (const std::string& name : FExtra) {
      TProcs* log = FLog;
      ops.push_back(TOp<TProcRef<IPtr<IEntity>>>::Create(TNopeCmd::New(), [log, name](IPtr<IMsg>) {
        return TProcRef<IPtr<IEntity>>([log, name](IPtr<IEntity>) { log->push_back(name); });
      }));
    }
    return TVec<TOp<TProcRef<IPtr<IEntity>>>>::FromArray(std::move(ops));
  }
  std::vector<std::string> FAskedIds;

 private:
  std::vector<std::string> FExtra;
  TProcs* FLog;
};

using TObjectSpaceDouble = business::test::TObjectSpaceDouble;

IPtr<qrl::IRc<TQvRowBuffer>> Row(const char16_t* AId) {
  auto* row = new TQvInputRowBuffer();
  row->NewStrData(u"ID", AId);
  return qrl::TRc<TQvRowBuffer>::New(row);
}

String KeyOf(const vcl::TGUID& APersist, const String& AId) { return qrl::QRLGuid::Pack(APersist) + AId; }

IPtr<IMsg> Loaded(const vcl::TGUID& APersist, const char16_t* AId) {
  return TLoadEntityMsg::New(Row(AId), KeyOf(APersist, AId));
}

IPtr<IMsg> Batch(std::vector<IPtr<IMsg>> AItems) { return TBatchMsg::New(std::move(AItems)); }

class DbLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FInvoice = vcl::New<TEntityDouble>(std::vector<std::string>{}, &FLog);
    FFirm = vcl::New<TEntityDouble>(std::vector<std::string>{}, &FLog);
    FSpace = vcl::New<TObjectSpaceDouble>();
    FSpace->Dummies[kInvoice] = FInvoice;
    FSpace->Dummies[kFirm] = FFirm;
    FCache = vcl::New<qrl::TQvDictionary<String, IPtr<IEntityValues>>>();
  }
  IPtr<core::IQvObjectSpace> Space() { return FSpace; }
  IPtr<IEntityQuery> FirmQuery() { return EntityQuery::New(kFirm, kFirmP, {}); }
  IPtr<IEntityQuery> InvoiceWithFirm() {
    return EntityQuery::New(kInvoice, kInvoiceP, {EntityQuery::NewField(u"Firm", FirmQuery())});
  }

  TQvScopedBusinessModel FModel{business::EntityModel()};
  TProcs FLog;
  IPtr<TEntityDouble> FInvoice, FFirm;
  IPtr<TObjectSpaceDouble> FSpace;
  TEntityValuesCache FCache;
};

TEST_F(DbLoadTest, AQueryWithoutFieldsOrExtrasSendsOnePlainLoad) {
  TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(Space(), FirmQuery(), u"42", FCache);
  IPtr<ILoadEntityCmd> cmd;
  ASSERT_TRUE(vcl::Supports<ILoadEntityCmd>(op.FCmd, cmd));
  EXPECT_EQ(cmd->PersistClassId(), kFirmP);
  EXPECT_EQ(cmd->ObjId(), u"42");
  EXPECT_TRUE(cmd->Cached());
  EXPECT_FALSE(vcl::Supports<ILoadEntityCmd>(LoadOp::LoadEntity(Space(), FirmQuery(), u"42").FCmd, cmd) &&
               cmd->Cached());

  // First answer is a row (kept in the cache), the second a cached key answered from the cache.
  IPtr<IEntityValues> first = op.FHandle(Loaded(kFirmP, u"42"));
  EXPECT_EQ(first->GetObjId(), u"42");
  EXPECT_EQ(FCache->GetCount(), 1);
  IPtr<IEntityValues> second = op.FHandle(TCachedMsg::New(KeyOf(kFirmP, u"42")));
  EXPECT_EQ(second.get(), first.get());
  // The same row again (two links to one object in one answer) is the object already loaded.
  EXPECT_EQ(op.FHandle(Loaded(kFirmP, u"42")).get(), first.get());
  EXPECT_EQ(FCache->GetCount(), 1);
}

TEST_F(DbLoadTest, AMissingObjectOrForgottenKeyRaisesNotFound) {
  TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(Space(), FirmQuery(), u"77", FCache);
  const String expected = u"Objekt nenalezen. PersistCLSID: " + qrl::QRLGuid::Pack(kFirmP) + u", OID: 77";
  for (IPtr<IMsg> msg : {IPtr<IMsg>(TEmptyMsg::New()), IPtr<IMsg>(TCachedMsg::New(KeyOf(kFirmP, u"77")))}) {
    try {
      op.FHandle(msg);
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), 1107);
      EXPECT_EQ(e.Severity(), core::esInformational);
      EXPECT_EQ(e.Message(), expected);
    }
  }
}

TEST_F(DbLoadTest, ALinkFieldNestsTheChildLoadUnderTheObjectId) {
  TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(Space(), InvoiceWithFirm(), u"42", FCache);
  IPtr<INestedCmd> nested;
  ASSERT_TRUE(vcl::Supports<INestedCmd>(op.FCmd, nested));
  EXPECT_EQ(nested->Variable(), u"42");
  IPtr<ILoadEntityCmd> parent = nested->Parent().As<ILoadEntityCmd>();
  EXPECT_EQ(parent->ObjId(), u"42");
  EXPECT_EQ(parent->PersistClassId(), kInvoiceP);
  // The row the client holds may come from a load that followed no links: an object whose links
  // are followed is read again, only a plain load may be answered as held.
  EXPECT_FALSE(parent->Cached());
  TVec<IPtr<ICmd>> child = nested->Child().As<IBatchCmd>()->Items();
  ASSERT_EQ(child.Count(), 2);  // the fields' loads and the extra loads
  TVec<IPtr<ICmd>> fieldLoads = child.Items(0).As<IBatchCmd>()->Items();
  ASSERT_EQ(fieldLoads.Count(), 1);
  EXPECT_EQ(fieldLoads.Items(0).As<ILoadEntityCmd>()->ObjId(), u"42.Firm");
  EXPECT_TRUE(fieldLoads.Items(0).As<ILoadEntityCmd>()->Cached());
  EXPECT_EQ(child.Items(1).As<IBatchCmd>()->Items().Count(), 0);
  EXPECT_EQ(FFirm->FAskedIds, std::vector<std::string>{"42.Firm"});

  // The firm is there: the field holds its values; the link is empty: the field is absent.
  struct Case {
    IPtr<IMsg> firmAnswer;
    bool present;
  };
  for (const Case& c : {Case{Loaded(kFirmP, u"7"), true}, Case{TEmptyMsg::New(), false}}) {
    FCache->Clear();
    IPtr<IEntityValues> v =
        op.FHandle(TNestedMsg::New(Loaded(kInvoiceP, u"42"), Batch({Batch({c.firmAnswer}), Batch({})})));
    EXPECT_EQ(v->GetObjId(), u"42");
    TVec<TEntityValuesField> fields = v->GetFields();
    ASSERT_EQ(fields.Count(), 1);
    EXPECT_EQ(fields.Items(0).FName, u"Firm");
    EXPECT_EQ(fields.Items(0).FValues.IsJust(), c.present);
    if (c.present) {
      EXPECT_EQ(fields.Items(0).FValues.FValue->GetObjId(), u"7");
    }
    EXPECT_TRUE(FCache->ContainsKey(KeyOf(kInvoiceP, u"42")));
  }
  // A second load answered by a cached key gives the values already in the cache.
  IPtr<IEntityValues> kept = FCache->GetItem(KeyOf(kInvoiceP, u"42"));
  EXPECT_EQ(op.FHandle(TCachedMsg::New(KeyOf(kInvoiceP, u"42"))).get(), kept.get());
  // A nested answer of the wrong shape is an assertion failure, not a crash, and leaves the cache as
  // it was: no values that never got their links.
  FCache->Clear();
  EXPECT_THROW(op.FHandle(TNestedMsg::New(Loaded(kInvoiceP, u"42"), Batch({Batch({})}))), vcl::EAssertionFailed);
  EXPECT_THROW(op.FHandle(Loaded(kInvoiceP, u"42")), vcl::EAssertionFailed);
  EXPECT_EQ(FCache->GetCount(), 0);
}

// An invoice whose Parent link names the invoice itself: the link is the invoice's own values,
// whether the backend sends its row again or answers it as held; the values that hold each other
// go with the last reference to them (the leak checker of the test run).
TEST_F(DbLoadTest, ALinkBackToTheObjectBeingLoadedIsItsOwnValues) {
  const IPtr<IEntityQuery> withParent = EntityQuery::New(
      kInvoice, kInvoiceP, {EntityQuery::NewField(u"Parent", EntityQuery::New(kInvoice, kInvoiceP, {}))});
  struct TRow {
    const char* Name;
    IPtr<IMsg> ParentAnswer;
  } rows[] = {{"the row again", Loaded(kInvoiceP, u"42")},
              {"a held key", TCachedMsg::New(KeyOf(kInvoiceP, u"42"))}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FCache->Clear();
    TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(Space(), withParent, u"42", FCache);
    IPtr<IEntityValues> v =
        op.FHandle(TNestedMsg::New(Loaded(kInvoiceP, u"42"), Batch({Batch({row.ParentAnswer}), Batch({})})));
    TVec<TEntityValuesField> fields = v->GetFields();
    ASSERT_EQ(fields.Count(), 1);
    ASSERT_TRUE(fields.Items(0).FValues.IsJust());
    EXPECT_EQ(fields.Items(0).FValues.FValue.get(), v.get());
    EXPECT_EQ(FCache->GetItem(KeyOf(kInvoiceP, u"42")).get(), v.get());
  }
}

TEST_F(DbLoadTest, ExtraLoadOperationsRunAfterLoadInOrder) {
  FFirm = vcl::New<TEntityDouble>(std::vector<std::string>{"a", "b"}, &FLog);
  FSpace->Dummies[kFirm] = FFirm;
  TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(Space(), FirmQuery(), u"5");
  ASSERT_TRUE(vcl::Supports<INestedCmd>(op.FCmd));
  EXPECT_EQ(op.FCmd.As<INestedCmd>()->Child().As<IBatchCmd>()->Items().Items(1).As<IBatchCmd>()->Items().Count(), 2);
  IPtr<IEntityValues> v =
      op.FHandle(TNestedMsg::New(Loaded(kFirmP, u"5"), Batch({Batch({}), Batch({TEmptyMsg::New(), TEmptyMsg::New()})})));
  EXPECT_TRUE(FLog.empty());
  v->GetAfterLoad()(IPtr<IEntity>(FFirm));
  EXPECT_EQ(FLog, (TProcs{"a", "b"}));
}

TEST_F(DbLoadTest, APlainLoadAcceptsOnlyARow) {
  TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(kFirmP, u"9", false);
  EXPECT_EQ(op.FCmd.As<ILoadEntityCmd>()->ObjId(), u"9");
  IPtr<IEntityValues> v = op.FHandle(Loaded(kFirmP, u"9"));
  EXPECT_EQ(v->GetObjId(), u"9");
  EXPECT_NO_THROW(v->GetAfterLoad()(nullptr));
  EXPECT_THROW(op.FHandle(TEmptyMsg::New()), core::QvError);
  EXPECT_THROW(op.FHandle(TCachedMsg::New(KeyOf(kFirmP, u"9"))), vcl::EAssertionFailed);
}

TEST_F(DbLoadTest, AMissingQueryIsAnAssertionFailure) {
  EXPECT_THROW(LoadOp::LoadEntity(Space(), nullptr, u"1"), vcl::EAssertionFailed);
  IPtr<IEntityQuery> broken = EntityQuery::New(kInvoice, kInvoiceP, {EntityQuery::NewField(u"Firm", nullptr)});
  EXPECT_THROW(LoadOp::LoadEntity(Space(), broken, u"1"), vcl::EAssertionFailed);
}

TEST(JoinEntityProcs, CallsEachInOrderAndSkipsUnassigned) {
  TProcs log;
  TProcRef<IPtr<IEntity>> joined = JoinEntityProcs(TVec<TProcRef<IPtr<IEntity>>>::FromArray(
      {[&log](IPtr<IEntity>) { log.push_back("1"); }, nullptr, [&log](IPtr<IEntity>) { log.push_back("2"); }}));
  joined(nullptr);
  EXPECT_EQ(log, (TProcs{"1", "2"}));
}

}  // namespace
}  // namespace backend
