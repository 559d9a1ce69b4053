#include "backend/DbOp.h"

#include <utility>

#include "backend/BackendTexts.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Variant.h"
#include "core/Qorva.h"

namespace backend {

using vcl::IPtr;
using vcl::String;

namespace {

/// The answer as the interface I; EIntfCastError when it is not one (or there is no answer): the
/// handlers never read through nothing.
template <class I>
IPtr<I> AnswerAs(const IPtr<IMsg>& AMsg) {
  IPtr<I> answer;
  if (!vcl::Supports<I>(AMsg, answer)) vcl::RaiseIntfCastError();
  return answer;
}

/// The operation of ACmd whose result is the answer's value converted by AConvert.
template <class T, class F>
TOp<T> ValueOp(IPtr<ICmd> ACmd, F AConvert) {
  return TOp<T>::Create(std::move(ACmd),
                        [AConvert](IPtr<IMsg> AMsg) -> T { return AConvert(AnswerAs<IValueMsg>(AMsg)->Value()); });
}

/// The operation of ACmd whose result is the Result of the answer's message I.
template <class I>
TOp<TActionResult> ResultOp(IPtr<ICmd> ACmd) {
  return TOp<TActionResult>::Create(std::move(ACmd),
                                    [](IPtr<IMsg> AMsg) { return AnswerAs<I>(AMsg)->Result(); });
}

/// A new input buffer filled by ASetParams. The buffer is owned by its holder before ASetParams
/// runs, so a failure frees it.
DbOp::TInputParams NewParams(const DbOp::TSetParams& ASetParams) {
  VCL_ASSERT(ASetParams);
  DbOp::TInputParams params = qrl::TRc<TQvInputRowBuffer>::New(new TQvInputRowBuffer());
  ASetParams(*params->Get());
  return params;
}

/// The procedure that appends AParams' children and then the object id as "OBJID". A statement binds
/// the first field of a name (letter case ignored): an "OBJID" of AParams' own is taken when it holds
/// AObjId, and refused (EArgumentException, before anything is sent) when it names another object.
DbOp::TSetParams ParamsWithObjId(const String& AObjId, const core::TQvParameters* AParams) {
  return [AObjId, AParams](TQvInputRowBuffer& ABuffer) {
    ABuffer.NewFromParams(AParams);
    const vcl::Integer own = ABuffer.Structure().FindField(u"OBJID");
    if (own < 0) {
      ABuffer.NewStrData(u"OBJID", AObjId);
      return;
    }
    const String named = ABuffer.GetDataAsString(own);
    if (named != AObjId)
      throw vcl::EArgumentException(vcl::Format(SObjIdTwice, {named, AObjId}));
  };
}

bool AsBoolean(const vcl::Variant& AValue) { return AValue.AsBoolean(); }
vcl::Integer AsInteger(const vcl::Variant& AValue) { return AValue.AsInteger(); }
String AsString(const vcl::Variant& AValue) { return AValue.AsString(); }

}  // namespace

// ---- transactions ----

TOp<TVoid> DbOp::StartTransaction(TQvTransactionType ATransactionType) {
  return FromCmd(TStartTransactionCmd::New(ATransactionType));
}

TOp<TVoid> DbOp::CommitTransaction() { return FromCmd(TCommitTransactionCmd::New()); }

TOp<TVoid> DbOp::RollbackTransaction() { return FromCmd(TRollbackTransactionCmd::New()); }

// ---- entities ----

TOp<bool> DbOp::EntityExists(const vcl::TGUID& APersistClassId, const String& AObjId) {
  return ValueOp<bool>(TEntityExistsCmd::New(APersistClassId, AObjId), AsBoolean);
}

TOp<TVoid> DbOp::DeleteEntity(const vcl::TGUID& APersistClassId, const String& AObjId, vcl::Integer AObjVer) {
  return FromCmd(TDeleteEntityCmd::New(APersistClassId, AObjId, AObjVer));
}

TOp<TVoid> DbOp::InsertEntity(const vcl::TGUID& APersistClassId, TInputParams AParams) {
  return FromCmd(TInsertEntityCmd::New(APersistClassId, std::move(AParams)));
}

TOp<TVoid> DbOp::InsertEntity(const vcl::TGUID& APersistClassId, const TSetParams& ASetParams) {
  return InsertEntity(APersistClassId, NewParams(ASetParams));
}

TOp<TVoid> DbOp::InsertEntity(const vcl::TGUID& APersistClassId, const String& AObjId,
                              const core::TQvParameters* AParams) {
  return InsertEntity(APersistClassId, ParamsWithObjId(AObjId, AParams));
}

TOp<TVoid> DbOp::UpdateEntity(const vcl::TGUID& APersistClassId, TInputParams AParams) {
  return FromCmd(TUpdateEntityCmd::New(APersistClassId, std::move(AParams)));
}

TOp<TVoid> DbOp::UpdateEntity(const vcl::TGUID& APersistClassId, const TSetParams& ASetParams) {
  return UpdateEntity(APersistClassId, NewParams(ASetParams));
}

TOp<TVoid> DbOp::UpdateEntity(const vcl::TGUID& APersistClassId, const String& AObjId,
                              const core::TQvParameters* AParams) {
  return UpdateEntity(APersistClassId, ParamsWithObjId(AObjId, AParams));
}

TOp<vcl::Integer> DbOp::EntityCount(const vcl::TGUID& APersistClassId) {
  return ValueOp<vcl::Integer>(TEntityCountCmd::New(APersistClassId), AsInteger);
}

// ---- actions ----

TOp<TActionResult> DbOp::ExecuteAction(const TActionItem& AnAction) {
  return ResultOp<IExecuteActionMsg>(TExecuteActionCmd::New(AnAction));
}

TOp<TVoid> DbOp::ExecuteVoidAction(const TActionItem& AnAction) { return Void(ExecuteAction(AnAction)); }

TOp<TActionResult> DbOp::ExecuteActionNextData(const TActionResult& AAction) {
  return ResultOp<IExecuteActionMsg>(TExecuteActionNextDataCmd::New(AAction));
}

TOp<TActionResult> DbOp::PrepareAction(const TActionItem& AnAction) {
  return ResultOp<IPrepareActionMsg>(TPrepareActionCmd::New(AnAction));
}

// ---- database service ----

TOp<String> DbOp::CreateOID(const vcl::TGUID& AClassId) {
  return ValueOp<String>(TCreateOIDCmd::New(AClassId), AsString);
}

TOp<String> DbOp::GetDBVersion() { return ValueOp<String>(TGetDBVersionCmd::New(), AsString); }

TOp<TVoid> DbOp::SetClientIdentifier(const String& AValue) { return FromCmd(TSetClientIdentifierCmd::New(AValue)); }

TOp<TVoid> DbOp::CreateDatabase(const vcl::TGUID& AConnectionId) {
  return FromCmd(TCreateDatabaseCmd::New(AConnectionId));
}

TOp<TVoid> DbOp::DropDatabase(const vcl::TGUID& AConnectionId) { return FromCmd(TDropDatabaseCmd::New(AConnectionId)); }

TOp<TVoid> DbOp::SetRunningTests(bool AIsRunning) { return FromCmd(TSetRunningTestsCmd::New(AIsRunning)); }

TOp<String> DbOp::TestConnection(const String& AConnectionParams) {
  return ValueOp<String>(TTestConnectionCmd::New(AConnectionParams), AsString);
}

// ---- current user ----

String GetCurrentUserID(const IPtr<vcl::IInterface>& AObject) {
  VCL_ASSERT(AObject);
  IPtr<core::IQvCompanyCache> company;
  if (vcl::Supports<core::IQvCompanyCache>(AObject, company)) return company->GetUserID();
  return u"SUPER00000";
}

}  // namespace backend
