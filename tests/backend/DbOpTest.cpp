// The database operation factory: each operation sends the command its arguments make, and its
// handler turns the answer into the result (or refuses an answer of the wrong kind); who the
// current user is.
#include "backend/DbOp.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BackendDoubles.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/Variant.h"
#include "core/Params.h"
#include "core/Qorva.h"
#include "core/QorvaDoubles.h"

namespace backend {
namespace {

using vcl::IPtr;
using vcl::String;
using core::IQvCompanyCache;
using core::TQvParameters;

// No database stands behind these ids: the tests build commands and pass answers to the handlers
// by hand.
const vcl::TGUID kDbOpFirmP = vcl::GuidOf("{30000000-0000-0000-0000-000000000002}");
const vcl::TGUID kConnection = vcl::GuidOf("{40000000-0000-0000-0000-000000000007}");

/// A company cache whose only meaningful answer is the user id.
class TUserCompanyCache : public qorvatest::TCompanyCacheDouble {
 public:
  explicit TUserCompanyCache(String AUserID) : FUserID(std::move(AUserID)) {}
  String GetUserID() override { return FUserID; }

 private:
  String FUserID;
};

/// Some other object.
class TPlainObject : public vcl::TInterfacedObject {
  VCL_CLASS(TPlainObject, vcl::TInterfacedObject)
};

/// The command's wire form, its class name first.
String Wire(const IPtr<ICmd>& ACmd) {
  // Two commands built separately are different objects, so they are compared by what they write.
  // An argument that serialization left out would go unnoticed here.
  auto writer = vcl::New<test::TRecordingWriter>();
  TCmd::SerializeTo(*writer, ACmd);
  return writer->Joined();
}

IPtr<qrl::IRc<TQvInputRowBuffer>> InputParams() {
  auto* row = new TQvInputRowBuffer();
  row->NewStrData(u"NAME", u"Alfa");
  return qrl::TRc<TQvInputRowBuffer>::New(row);
}

// Makes a new action at each call, with one parameter of its own, LIMIT = 10.
TActionItem Action() {
  TActionItem action = TActionItem::Create(kDbOpFirmP, 3, true);
  action.WithParams([](TQvInputRowBuffer& AParams) { AParams.NewIntData(u"LIMIT", 10); });
  return action;
}

// Each call makes a new rows buffer, so comparing the Rows pointers tells which result came back.
// Only the number of affected rows varies; the held command id is "H1" in each result.
TActionResult ActionResult(vcl::Integer ARowsAffected) {
  auto* rows = new TQvParamMultiRowsBuffer();
  return TActionResult::Create(qrl::TRc<TQvParamMultiRowsBuffer>::New(rows), ARowsAffected, false, 0, u"H1");
}

/// The field names of a buffer in order, joined by ",".
std::string FieldNames(TQvInputRowBuffer& ABuffer) {
  // The comma goes in front of each name but the first, so a buffer without fields gives an empty
  // string and three fields give text such as "NAME,COUNT,OBJID".
  std::string names;
  for (vcl::Integer i = 0; i < ABuffer.Structure().FieldCount(); ++i) {
    if (i > 0) names += ',';
    names += vcl::UTF8Encode(ABuffer.Structure().GetField(i)->FFieldName);
  }
  return names;
}

class DbOpTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not for each test. The parameters unit is set up before the two
  // backend units, and the teardown finalizes those two in reverse order.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }
};

// Builds each command twice from the same arguments, once through the factory and once directly
// from the command class, and compares the wire forms. No handler is called here.
TEST_F(DbOpTest, EachOperationSendsTheCommandOfItsArguments) {
  // The buffer, the action and the held result are made once and used on both sides of the table,
  // so a difference in wire form can come only from the factory.
  IPtr<qrl::IRc<TQvInputRowBuffer>> params = InputParams();
  const TActionItem action = Action();
  const TActionResult held = ActionResult(0);
  struct Case {
    const char* name;
    IPtr<ICmd> sent;
    IPtr<ICmd> expected;
  };
  // ExecuteAction and ExecuteVoidAction expect the same command; what sets them apart is the
  // handler. A new operation of the factory needs a row of its own here.
  const Case cases[] = {
      {"StartTransaction", DbOp::StartTransaction(TQvTransactionType::taRepeatableRead).FCmd,
       TStartTransactionCmd::New(TQvTransactionType::taRepeatableRead)},
      {"CommitTransaction", DbOp::CommitTransaction().FCmd, TCommitTransactionCmd::New()},
      {"RollbackTransaction", DbOp::RollbackTransaction().FCmd, TRollbackTransactionCmd::New()},
      {"EntityExists", DbOp::EntityExists(kDbOpFirmP, u"42").FCmd, TEntityExistsCmd::New(kDbOpFirmP, u"42")},
      {"DeleteEntity", DbOp::DeleteEntity(kDbOpFirmP, u"42", 7).FCmd, TDeleteEntityCmd::New(kDbOpFirmP, u"42", 7)},
      {"InsertEntity", DbOp::InsertEntity(kDbOpFirmP, params).FCmd, TInsertEntityCmd::New(kDbOpFirmP, params)},
      {"UpdateEntity", DbOp::UpdateEntity(kDbOpFirmP, params).FCmd, TUpdateEntityCmd::New(kDbOpFirmP, params)},
      {"EntityCount", DbOp::EntityCount(kDbOpFirmP).FCmd, TEntityCountCmd::New(kDbOpFirmP)},
      {"ExecuteAction", DbOp::ExecuteAction(action).FCmd, TExecuteActionCmd::New(action)},
      {"ExecuteVoidAction", DbOp::ExecuteVoidAction(action).FCmd, TExecuteActionCmd::New(action)},
      {"ExecuteActionNextData", DbOp::ExecuteActionNextData(held).FCmd, TExecuteActionNextDataCmd::New(held)},
      {"PrepareAction", DbOp::PrepareAction(action).FCmd, TPrepareActionCmd::New(action)},
      {"CreateOID", DbOp::CreateOID(kDbOpFirmP).FCmd, TCreateOIDCmd::New(kDbOpFirmP)},
      {"GetDBVersion", DbOp::GetDBVersion().FCmd, TGetDBVersionCmd::New()},
      {"SetClientIdentifier", DbOp::SetClientIdentifier(u"klient 1").FCmd, TSetClientIdentifierCmd::New(u"klient 1")},
      {"CreateDatabase", DbOp::CreateDatabase(kConnection).FCmd, TCreateDatabaseCmd::New(kConnection)},
      {"DropDatabase", DbOp::DropDatabase(kConnection).FCmd, TDropDatabaseCmd::New(kConnection)},
      {"SetRunningTests", DbOp::SetRunningTests(true).FCmd, TSetRunningTestsCmd::New(true)},
      {"TestConnection", DbOp::TestConnection(u"server=db1").FCmd, TTestConnectionCmd::New(u"server=db1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops at a missing command before Wire would serialize a null pointer.
    ASSERT_TRUE(c.sent);
    EXPECT_EQ(Wire(c.sent), Wire(c.expected));
  }
  // The fields go with the command as they are: the caller's buffer is shared, not copied.
  EXPECT_EQ(DbOp::InsertEntity(kDbOpFirmP, params).FCmd.As<IInsertEntityCmd>()->Params().get(), params.get());
  EXPECT_EQ(DbOp::UpdateEntity(kDbOpFirmP, params).FCmd.As<IUpdateEntityCmd>()->Params().get(), params.get());
}

// The answer arrives as a variant inside a value message, and each handler converts it to the
// result type of its operation.
TEST_F(DbOpTest, ValueHandlersConvertTheAnsweredVariant) {
  EXPECT_TRUE(DbOp::EntityExists(kDbOpFirmP, u"1").FHandle(TValueMsg::New(true)));
  EXPECT_FALSE(DbOp::EntityExists(kDbOpFirmP, u"1").FHandle(TValueMsg::New(false)));
  // A count may arrive as a 32-bit or a 64-bit number; both come out as an Integer.
  EXPECT_EQ(DbOp::EntityCount(kDbOpFirmP).FHandle(TValueMsg::New(vcl::Integer{1234})), 1234);
  EXPECT_EQ(DbOp::EntityCount(kDbOpFirmP).FHandle(TValueMsg::New(vcl::Int64{0})), 0);
  EXPECT_EQ(DbOp::CreateOID(kDbOpFirmP).FHandle(TValueMsg::New(String(u"0000000042"))), u"0000000042");
  EXPECT_EQ(DbOp::GetDBVersion().FHandle(TValueMsg::New(String(u"4.12.1"))), u"4.12.1");
  EXPECT_EQ(DbOp::TestConnection(u"x").FHandle(TValueMsg::New(String())), u"");
  // A Null value is no Boolean and no number: the class library's conversion error.
  EXPECT_THROW(DbOp::EntityExists(kDbOpFirmP, u"1").FHandle(TValueMsg::New(vcl::Null())), vcl::EVariantTypeCastError);
  EXPECT_THROW(DbOp::EntityCount(kDbOpFirmP).FHandle(TValueMsg::New(vcl::Null())), vcl::EVariantTypeCastError);
}

TEST_F(DbOpTest, AnAnswerOfTheWrongKindIsAnInterfaceCastError) {
  // The operations have different result types, so each is wrapped in a procedure that drops the
  // result; that lets one loop drive them all. The operation is built inside the procedure, so
  // each call uses a fresh one.
  const std::vector<std::pair<const char*, std::function<void(IPtr<IMsg>)>>> handlers = {
      {"EntityExists", [](IPtr<IMsg> AM) { DbOp::EntityExists(kDbOpFirmP, u"1").FHandle(AM); }},
      {"EntityCount", [](IPtr<IMsg> AM) { DbOp::EntityCount(kDbOpFirmP).FHandle(AM); }},
      {"CreateOID", [](IPtr<IMsg> AM) { DbOp::CreateOID(kDbOpFirmP).FHandle(AM); }},
      {"GetDBVersion", [](IPtr<IMsg> AM) { DbOp::GetDBVersion().FHandle(AM); }},
      {"TestConnection", [](IPtr<IMsg> AM) { DbOp::TestConnection(u"x").FHandle(AM); }},
      {"ExecuteAction", [](IPtr<IMsg> AM) { DbOp::ExecuteAction(Action()).FHandle(AM); }},
      {"ExecuteVoidAction", [](IPtr<IMsg> AM) { DbOp::ExecuteVoidAction(Action()).FHandle(AM); }},
      {"ExecuteActionNextData", [](IPtr<IMsg> AM) { DbOp::ExecuteActionNextData(ActionResult(0)).FHandle(AM); }},
      {"PrepareAction", [](IPtr<IMsg> AM) { DbOp::PrepareAction(Action()).FHandle(AM); }},
  };
  for (const auto& [name, handle] : handlers) {
    SCOPED_TRACE(name);
    EXPECT_THROW(handle(TEmptyMsg::New()), vcl::EIntfCastError);
    // A null answer is refused with the same error as a message of another kind, so a caller has
    // one exception type to expect for both.
    EXPECT_THROW(handle(nullptr), vcl::EIntfCastError);
  }
  // The two action messages are not interchangeable.
  EXPECT_THROW(DbOp::PrepareAction(Action()).FHandle(TExecuteActionMsg::New(ActionResult(1))), vcl::EIntfCastError);
  // The result inside is made alike for both messages, so it is the kind of message alone that
  // decides.
  EXPECT_THROW(DbOp::ExecuteAction(Action()).FHandle(TPrepareActionMsg::New(ActionResult(1))), vcl::EIntfCastError);
  // The message carries a number of rows, 1, but that is not accepted as a count.
  EXPECT_THROW(DbOp::EntityCount(kDbOpFirmP).FHandle(TExecuteActionMsg::New(ActionResult(1))), vcl::EIntfCastError);
  // Operations without a result take whatever comes back.
  EXPECT_NO_THROW(DbOp::CommitTransaction().FHandle(TEmptyMsg::New()));
  EXPECT_NO_THROW(DbOp::DeleteEntity(kDbOpFirmP, u"1", 1).FHandle(TValueMsg::New(true)));
}

TEST_F(DbOpTest, ActionHandlersAnswerTheMessagesResult) {
  // The number 5 marks the answer: ExecuteActionNextData below is built with a result of 0 rows,
  // so the 5 it returns can come only from the message.
  const TActionResult answered = ActionResult(5);
  TActionResult r = DbOp::ExecuteAction(Action()).FHandle(TExecuteActionMsg::New(answered));
  // The same pointer means that the rows are handed on and not copied.
  EXPECT_EQ(r.Rows.get(), answered.Rows.get());
  EXPECT_EQ(r.RowsAffected, 5);
  EXPECT_EQ(r.HoldSQLCommandID, u"H1");
  EXPECT_EQ(DbOp::ExecuteActionNextData(ActionResult(0)).FHandle(TExecuteActionMsg::New(answered)).RowsAffected, 5);
  EXPECT_EQ(DbOp::PrepareAction(Action()).FHandle(TPrepareActionMsg::New(answered)).Rows.get(), answered.Rows.get());
  // The void form reads the same answer and gives nothing back.
  TOp<TVoid> v = DbOp::ExecuteVoidAction(Action());
  EXPECT_NO_THROW(v.FHandle(TExecuteActionMsg::New(answered)));
}

// Covers the overloads that take an object id and a parameter list. They add the id as a string
// field named OBJID behind the parameters, so the positions of the parameters stay as the caller
// gave them.
TEST_F(DbOpTest, ObjectIdIsAppendedAfterTheParameters) {
  TQvParameters params;
  params.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Alfa");
  params.NewFromDataType(core::dtInteger, u"COUNT")->SetAsInteger(3);
  struct Case {
    const char* name;
    // The list is passed by pointer because null is a valid argument meaning no parameters.
    std::function<TOp<TVoid>(const TQvParameters*)> build;
    // Insert and update commands have separate interfaces, so each case brings its own way to
    // reach the fields.
    std::function<IPtr<qrl::IRc<TQvInputRowBuffer>>(const IPtr<ICmd>&)> fields;
  };
  const Case cases[] = {
      {"Update", [](const TQvParameters* AP) { return DbOp::UpdateEntity(kDbOpFirmP, u"0000000042", AP); },
       [](const IPtr<ICmd>& AC) { return AC.As<IUpdateEntityCmd>()->Params(); }},
      {"Insert", [](const TQvParameters* AP) { return DbOp::InsertEntity(kDbOpFirmP, u"0000000042", AP); },
       [](const IPtr<ICmd>& AC) { return AC.As<IInsertEntityCmd>()->Params(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The operation is kept in a variable because the buffer below is only a reference into what
    // its command holds; with a temporary operation the reference could dangle.
    const TOp<TVoid> op = c.build(&params);
    TQvInputRowBuffer& buffer = *c.fields(op.FCmd)->Get();
    // Two parameters and the object id make three fields. The test stops here on any other number,
    // since the checks below read index 2.
    ASSERT_EQ(buffer.Structure().FieldCount(), 3);
    EXPECT_EQ(FieldNames(buffer), "NAME,COUNT,OBJID");
    EXPECT_EQ(buffer.Structure().GetField(2)->FDataType, core::dtString);
    EXPECT_EQ(buffer.GetStrData(2), u"0000000042");
    EXPECT_EQ(buffer.GetStrData(0), u"Alfa");
    // No parameters: the object id alone.
    const TOp<TVoid> bareOp = c.build(nullptr);
    // As above, bareOp has to outlive this reference.
    TQvInputRowBuffer& bare = *c.fields(bareOp.FCmd)->Get();
    EXPECT_EQ(FieldNames(bare), "OBJID");
  }
}

// The procedure is called by the factory itself, once for each operation, so whatever it captures
// by reference needs to live only until the factory returns.
TEST_F(DbOpTest, TheParameterProcedureRunsWhileTheOperationIsBuilt) {
  int calls = 0;
  auto fill = [&calls](TQvInputRowBuffer& AParams) {
    ++calls;
    AParams.NewStrData(u"CODE", u"A1");
  };
  TOp<TVoid> insert = DbOp::InsertEntity(kDbOpFirmP, fill);
  EXPECT_EQ(calls, 1);
  TOp<TVoid> update = DbOp::UpdateEntity(kDbOpFirmP, fill);
  EXPECT_EQ(calls, 2);
  // Each operation has the field from its own run of the procedure.
  EXPECT_EQ(FieldNames(*insert.FCmd.As<IInsertEntityCmd>()->Params()->Get()), "CODE");
  EXPECT_EQ(FieldNames(*update.FCmd.As<IUpdateEntityCmd>()->Params()->Get()), "CODE");
  insert.FHandle(TEmptyMsg::New());
  // Still 2 after the handler of the insert has run: handling an answer does not fill the
  // parameters again.
  EXPECT_EQ(calls, 2);

  // A failing procedure builds nothing (and leaks nothing); a missing one is the caller's fault.
  auto failing = [](TQvInputRowBuffer& AParams) {
    // The field is added before the throw, so the exception leaves a buffer that is already partly
    // filled.
    AParams.NewStrData(u"CODE", u"A1");
    throw std::runtime_error("no");
  };
  // The procedure's own exception reaches the caller unchanged.
  EXPECT_THROW(DbOp::InsertEntity(kDbOpFirmP, failing), std::runtime_error);
  // A default-made TSetParams holds no procedure. It is reported as an assertion failure while the
  // operation is being built, before there is a command to send.
  EXPECT_THROW(DbOp::UpdateEntity(kDbOpFirmP, DbOp::TSetParams{}), vcl::EAssertionFailed);
}

TEST_F(DbOpTest, TheFactoryOffersTheCombinatorsAndLoadsToo) {
  TOp<TVoid> bare = DbOp::FromCmd(TNopeCmd::New());
  // An operation made from a bare command keeps that command's kind, here one that does nothing.
  EXPECT_TRUE(vcl::Supports<INopeCmd>(bare.FCmd));
  // Join makes one operation of two counts. Its handler gives each the answer at its own position
  // in the batch, so the answers 1 and 2 come back in that order and Items(1) is 2.
  TOp<TVec<vcl::Integer>> counts = DbOp::Join(TVec<TOp<vcl::Integer>>::FromArray(
      std::vector<TOp<vcl::Integer>>{DbOp::EntityCount(kDbOpFirmP), DbOp::EntityCount(kDbOpFirmP)}));
  TVec<vcl::Integer> answered =
      counts.FHandle(TBatchMsg::New({TValueMsg::New(vcl::Integer{1}), TValueMsg::New(vcl::Integer{2})}));
  ASSERT_EQ(answered.Count(), 2);
  EXPECT_EQ(answered.Items(1), 2);
  // This overload takes the persistent class id directly, without an object space or a query.
  EXPECT_TRUE(vcl::Supports<ILoadEntityCmd>(DbOp::LoadEntity(kDbOpFirmP, u"1", false).FCmd));
}

// The function receives a plain interface and finds out for itself whether the object is a company
// cache.
TEST(GetCurrentUserID, TheCompanyCacheNamesTheUserOtherwiseTheSupervisor) {
  EXPECT_EQ(GetCurrentUserID(IPtr<IQvCompanyCache>(vcl::New<TUserCompanyCache>(u"USR0000012"))), u"USR0000012");
  // An object that is no company cache is not an error: the fixed supervisor id is the answer.
  EXPECT_EQ(GetCurrentUserID(IPtr<vcl::IInterface>(vcl::New<TPlainObject>())), u"SUPER00000");
  // Null is not treated like an object without a company cache: it fails the assertion instead of
  // giving the supervisor id.
  EXPECT_THROW(GetCurrentUserID(nullptr), vcl::EAssertionFailed);
}

}  // namespace
}  // namespace backend
