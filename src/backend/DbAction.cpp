#include "backend/DbAction.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "backend/BackendTexts.h"
#include "backend/DbCommands.h"
#include "backend/DbStatements.h"
#include "backend/Env.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "core/Placeholders.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLString.h"
#include "runtime/QRLTimers.h"

namespace backend {

namespace {

using vcl::IPtr;
using vcl::String;
using TCommandPair = qrl::CoreTypes::TPair<bool, IPtr<IQvSQLCommand>>;

std::atomic<qrl::TQvErrorLog*> gErrorLog{nullptr};

void LogFailure(const std::exception& E) {
  if (qrl::TQvErrorLog* log = gErrorLog.load()) log->LogException(&E);
}

/// Runs AWork; a failure of class Exception is written to the error log and raised again.
template <class F>
auto Logged(F&& AWork) -> decltype(AWork()) {
  try {
    return AWork();
  } catch (const vcl::Exception& E) {
    LogFailure(E);
    throw;
  }
}

bool IsMacroParam(const String& AName) { return AName.size() > 1 && AName[0] == u'@'; }

/// Placeholder=text of each macro parameter of AParams; false when there is none.
bool CollectMacroParams(TQvInputRowBuffer* AParams, vcl::TStringList& AValues) {
  if (!AParams) return false;
  bool found = false;
  TQvRowBufferStructure& s = AParams->Structure();
  for (vcl::Integer i = 0; i < s.FieldCount(); ++i) {
    const TQvRowBufferField& field = *s.GetField(i);
    if (!IsMacroParam(field.FFieldName)) continue;
    VCL_ASSERT_MSG(field.FDataType == core::dtString, u"Macro parameter " + field.FFieldName + u" is no string");
    String value = AParams->GetStrData(i);
    if (value.empty()) value = u" ";
    AValues.Add(qrl::QRLString::Trim(field.FFieldName, u"@") + u"=" + value);
    found = true;
  }
  return found;
}

String ActionMethod(const char16_t* AVerb, bool AObject, vcl::Integer ACode) {
  return String(AVerb) + (AObject ? u"O" : u"C") + vcl::IntToStr(ACode);
}

/// Opens the profiler bracket on construction and closes it on destruction (when still enabled).
class TProfilerBracket {
 public:
  TProfilerBracket(IPtr<profiler::IQvProfiler> AProfiler, String AClass, String AMethod)
      : FProfiler(std::move(AProfiler)), FClass(std::move(AClass)), FMethod(std::move(AMethod)) {
    if (FProfiler && FProfiler->GetEnabled()) FProfiler->EnterProc(FClass, FMethod, nullptr);
  }
  ~TProfilerBracket() {
    try {
      if (FProfiler && FProfiler->GetEnabled()) FProfiler->ExitProc(FClass, FMethod, nullptr);
    } catch (...) {
    }
  }
  TProfilerBracket(const TProfilerBracket&) = delete;
  TProfilerBracket& operator=(const TProfilerBracket&) = delete;

 private:
  IPtr<profiler::IQvProfiler> FProfiler;
  String FClass;
  String FMethod;
};

/// The tick count when the profiling log is active.
struct TTiming {
  bool Active = false;
  vcl::Cardinal Start = 0;
  TTiming() {
    if (qrl::ProfilingSQL && qrl::ProfilingSQL->Active()) {
      Active = true;
      Start = qrl::CFxPerformance::GetTickCount();
    }
  }
  void Write(IQvSQLCommand& ACommand, const TActionItem& AItem) const {
    if (!Active || !qrl::ProfilingSQL) return;
    const vcl::Cardinal elapsed = qrl::CFxPerformance::GetTickCount() - Start;
    if (elapsed >= qrl::ProfilingSQL->Threshold())
      qrl::ProfilingSQL->WriteProfileEvent(qrl::logDebug, ACommand.GetSQL(), elapsed, AItem.PersistClassId, AItem.Code,
                                           AItem.ObjId.IsJust());
  }
};

IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> NewRows() {
  return qrl::TRc<TQvParamMultiRowsBuffer>::New(new TQvParamMultiRowsBuffer());
}

/// The action's parameters; an item without them gets new, empty ones.
TQvInputRowBuffer& ParamsOf(TActionItem& AItem) {
  if (!AItem.Params || !AItem.Params->Get())
    AItem.Params = qrl::TRc<TQvInputRowBuffer>::New(new TQvInputRowBuffer());
  return *AItem.Params->Get();
}

IPtr<IQvSQLCommand> CommandOf(const TCommandPair& APair, const String& AKey) {
  if (!APair.FSecond)
    throw core::QvError::CreateFmt(qeDbNoStatement, SNoSQLStatement, core::esSerious, {AKey});
  return APair.FSecond;
}

/// The object id AObjId stands for: the value of the variable of that name when the context's names
/// know it, otherwise AObjId itself.
String ResolveObjId(const IPtr<IContext>& AContext, const String& AObjId) {
  const IPtr<IEnv> env = AContext->Env();
  if (!env) return AObjId;
  const vcl::Variant v = env->Apply(AObjId);
  return vcl::VarIsEmpty(v) ? AObjId : vcl::VarToStrDef(v, String());
}

/// True when AItem is run once per batch row and its batch rows carry an "OBJID" of their own.
bool BatchRowsNameTheirObjects(const TActionItem& AItem) {
  return AItem.BatchRows && AItem.BatchRows->Get() &&
         AItem.BatchRows->Get()->Structure().FindField(u"OBJID") >= 0;
}

/// The action to run: AItem with parameters of its own, a copy of AItem's followed by the object id
/// (resolved by the context's names) and the free SQL text. The caller's parameters stay as they
/// were: a command run in the process shares them with the caller, who may run the action again
/// (for another object, whose id would otherwise come after the first one's).
/// When AObjIdFromRows, each batch row names its object: the action's object id is left out, as a
/// second "OBJID" before the rows' one would be the one the statement binds for every row.
TActionItem WithPreparedParams(const IPtr<IContext>& AContext, const TActionItem& AItem,
                               bool AObjIdFromRows = false) {
  TActionItem item = AItem;
  item.Params = qrl::TRc<TQvInputRowBuffer>::New(new TQvInputRowBuffer());
  TQvInputRowBuffer& params = *item.Params->Get();
  if (AItem.Params && AItem.Params->Get()) params.AssignFrom(AItem.Params->Get());
  if (!AObjIdFromRows && item.ObjId.IsJust() && !item.ObjId.FValue.empty())
    params.NewStrData(u"OBJID", ResolveObjId(AContext, item.ObjId.FValue));
  if (!item.SQL.empty()) params.NewStrData(u"@{SQL}", item.SQL);
  return item;
}

}  // namespace

TCommandPair GetCommandForAction(const IPtr<IDbSession>& ASession, const TActionItem& AItem, const String& AKey) {
  const IPtr<qrl::IRc<TQvPersistSQLClassDescriptor>> d = ASession->PersistClassDescriptor(AItem.PersistClassId);
  if (!d || !d->Get())
    throw core::QvError::CreateFmt(qeDbNoStatement, SNoPersistDescriptor, core::esSerious,
                                   {qrl::QRLGuid::Pack(AItem.PersistClassId)});
  TCommandPair pair = ASession->SQLCommand(AKey, [&](bool& AFlag) {
    String text = AItem.ObjId.IsJust() ? d->Get()->GetCmdObjectAction(AItem.Code)
                                       : d->Get()->GetCmdClassAction(AItem.Code);
    vcl::TStringList values;
    AFlag = CollectMacroParams(AItem.Params ? AItem.Params->Get() : nullptr, values);
    if (AFlag) text = core::ReplaceNamedPlaceholders(text, &values, false);
    return text;
  });
  if (AItem.UnstableInputParameters && pair.FSecond) pair.FSecond->ClearInputParametersIndexCache();
  return pair;
}

bool FetchRows(IQvSQLCommand& ACommand, TQvParamMultiRowsBuffer& ARows, vcl::Integer ALimit) {
  bool result = false;
  vcl::Int64 total = 0;
  while (!ACommand.GetEOF()) {
    ARows.NewRow();
    ACommand.Fetch(ARows);
    total += ARows.GetDataSize();
    result = ACommand.Next();
    if (ALimit > 0 && total > ALimit) break;
  }
  return result;
}

void CheckRowsAffected(bool ACheck, vcl::Integer ARowsAffected, TQvParamRowBuffer* AParams) {
  if (!ACheck || ARowsAffected == 1) return;
  core::QvError error(qeDbActionRowsAffected, ARowsAffected == 0 ? SBatchNotOnce : SBatchMoreThanOnce,
                      core::esSerious);
  if (AParams) {
    const vcl::Integer i = AParams->Structure().FindField(u"OBJID");
    if (i >= 0) error.SetExtendedText(AParams->GetStrData(i));
  }
  throw error;
}

/// Runs ABody, then closes the statement when AShouldClose answers true: after a failure too, where
/// a failing close is dropped so that the body's exception passes on.
template <class TBody, class TShouldClose>
TActionResult RunThenClose(IQvSQLCommand& ACommand, TBody&& ABody, TShouldClose&& AShouldClose) {
  vcl::TScopeExit close([&] {
    if (AShouldClose()) ACommand.Close();
  });
  return ABody();
}

template <class TBody>
TActionResult RunThenClose(IQvSQLCommand& ACommand, TBody&& ABody) {
  return RunThenClose(ACommand, std::forward<TBody>(ABody), [] { return true; });
}

TActionResult ExecuteActionSQL(const IPtr<IContext>& AContext, const TActionItem& AItem) {
  TActionItem item = AItem;
  TQvInputRowBuffer& params = ParamsOf(item);
  const TTiming timing;
  const IPtr<IDbSession> session = AContext->Session().As<IDbSession>();
  const TProfilerBracket bracket(session->Profiler(), qrl::QRLGuid::Pack(item.PersistClassId),
                                 ActionMethod(u"Execute?", item.ObjId.IsJust(), item.Code));
  const String key = u"Action" + item.Key(false);
  const TCommandPair pair = GetCommandForAction(session, item, key);
  const IPtr<IQvSQLCommand> c = CommandOf(pair, key);
  String hold;
  // A statement held for the next data stays open.
  const TActionResult result = RunThenClose(
      *c,
      [&] {
        // A failure after the hold was handed out (the commit of the transaction the statement opened
        // for itself) keeps its id from the caller: the hold ends here, and the statement is closed
        // with those that were never held.
        vcl::TScopeExit releaseOnFailure([&] {
          if (hold.empty()) return;
          const String held = std::exchange(hold, String());
          session.As<IDbHoldSession>()->ReleaseSQLCommand(held);
        });
        TActionResult r = Logged([&] {
          IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> rows = NewRows();
          c->BindServerInputParams(params);
          // The rows affected are checked inside the transaction: a statement that changed other than
          // the one row it had to is undone with the transaction it opened, and holds nothing.
          return Transaction::Run<TActionResult>(
              AContext,
              [&] {
                c->Execute(params, *rows->Get());
                const bool more = FetchRows(*c, *rows->Get(), item.DataSizeLimit);
                CheckRowsAffected(item.CheckOneRowAffected, c->RowsAffected(), &params);
                if (more)
                  hold = session.As<IDbHoldSession>()->HoldSQLCommand(key, item.PersistClassId, item.Code, item.ObjId,
                                                                      pair);
                rows->Get()->FirstRow();
                return TActionResult::Create(rows, c->RowsAffected(), c->GetIsSelectSQL(), item.DataSizeLimit, hold);
              },
              c->GetIsSelectSQL());
        });
        releaseOnFailure.Dismiss();
        return r;
      },
      [&] { return qrl::QRLString::IsBlank(hold); });
  timing.Write(*c, item);
  return result;
}

TActionResult PrepareActionSQL(const IPtr<IContext>& AContext, const TActionItem& AItem) {
  TActionItem item = AItem;
  TQvInputRowBuffer& params = ParamsOf(item);
  const TTiming timing;
  const IPtr<IDbSession> session = AContext->Session().As<IDbSession>();
  const String key = u"Action" + item.Key(false);
  const IPtr<IQvSQLCommand> c = CommandOf(GetCommandForAction(session, item, key), key);
  IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> rows = NewRows();
  // The statement is closed after a failure too: nothing holds it.
  const TActionResult result = RunThenClose(*c, [&] {
    return Logged([&] {
      c->BindServerInputParams(params);
      TActionResult r = Transaction::Run<TActionResult>(
          AContext,
          [&] {
            TQvRowBufferStructure temporary;
            c->PrepareStructure(temporary, params);
            TQvRowBufferStructure& s = rows->Get()->Structure();
            s.BeginUpdate();
            s.Clear();
            s.EndUpdate();
            s.AssignFrom(&temporary);
            return TActionResult::Create(rows, c->RowsAffected(), c->GetIsSelectSQL(), item.DataSizeLimit, String());
          },
          c->GetIsSelectSQL());
      CheckRowsAffected(item.CheckOneRowAffected, r.RowsAffected, &params);
      return r;
    });
  });
  timing.Write(*c, item);
  return result;
}

TActionResult RunActionNextData(const IPtr<IContext>& AContext, const TActionResult& AAction) {
  const IPtr<IDbSession> session = AContext->Session().As<IDbSession>();
  const IPtr<IDbHoldSession> holds = session.As<IDbHoldSession>();
  const THoldSQLCommand held = holds->HeldSQLCommand(AAction.HoldSQLCommandID);
  const IPtr<IQvSQLCommand> c = held.SQLCommand.FSecond;
  return Logged([&] {
    const TProfilerBracket bracket(session->Profiler(), qrl::QRLGuid::Pack(held.PersistClassId),
                                   ActionMethod(u"ReadNext?", held.ObjId.IsJust(), held.Code));
    if (!c) vcl::AssertFailed(SBatchNoHeld, __FILE__, __LINE__);
    IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> rows = NewRows();
    if (AAction.Rows && AAction.Rows->Get()) rows->Get()->Structure().AssignFrom(&AAction.Rows->Get()->Structure());
    // A read that fails releases the statement (closed): nothing can be read on from a failed cursor,
    // and a hold kept would stay, its statement open and its key not handed out again, until the
    // session ends. The hold id is answered no more.
    vcl::TScopeExit releaseOnFailure([&] { holds->ReleaseSQLCommand(AAction.HoldSQLCommandID); });
    TActionResult result = Transaction::Run<TActionResult>(
        AContext,
        [&] {
          bool more = false;
          if (AAction.DataSizeLimit >= 0) more = FetchRows(*c, *rows->Get(), AAction.DataSizeLimit);
          String hold = AAction.HoldSQLCommandID;
          if (!more) {
            holds->ReleaseSQLCommand(AAction.HoldSQLCommandID);
            hold.clear();
          }
          rows->Get()->FirstRow();
          return TActionResult::Create(rows, c->RowsAffected(), c->GetIsSelectSQL(), AAction.DataSizeLimit, hold);
        },
        c->GetIsSelectSQL());
    releaseOnFailure.Dismiss();
    return result;
  });
}

vcl::Integer BuildBatchParams(TQvInputRowBuffer& AParams, TQvBatchRowsBuffer& ABatch, TQvInputRowBuffer& ABase) {
  ABatch.UpdateMaxStrSize();
  AParams.Clear();
  TQvRowBufferStructure& s = AParams.Structure();
  s.SetUpdateHack(true);
  struct TEndHack {
    TQvRowBufferStructure& S;
    ~TEndHack() { S.SetUpdateHack(false); }
  } endHack{s};
  AParams.AssignFrom(&ABase);
  const vcl::Integer offset = s.FieldCount();
  const TQvRowBufferStructure& batch = ABatch.Structure();
  for (vcl::Integer i = 0; i < batch.FieldCount(); ++i) {
    const TQvRowBufferField& f = batch.GetField(i);
    // A statement binds the first field of a name: the action's value would stand for every row's.
    VCL_ASSERT_MSG(ABase.Structure().FindField(f.FFieldName) < 0,
                   u"Batch field " + f.FFieldName + u" is also a parameter of the action");
    switch (f.FDataType) {
      case core::dtString:
        AParams.NewStrData(f.FFieldName, String(static_cast<size_t>(std::max<vcl::Integer>(f.MaxStrSize, 0)), u' '));
        break;
      case core::dtInteger:
        AParams.NewIntData(f.FFieldName, 0);
        break;
      case core::dtFloat:
      case core::dtDate:
      case core::dtTime:
      case core::dtDateTime:
        AParams.NewFloatData(f.FFieldName, 0, f.FDataType);
        break;
      case core::dtVarBytes:
        AParams.NewBlobData(f.FFieldName, vcl::TBytes{});
        break;
      case core::dtMemo:
        AParams.NewMemoData(f.FFieldName, String());
        break;
      case core::dtInt64:
        AParams.NewInt64Data(f.FFieldName, 0);
        break;
      default:
        VCL_ASSERT_MSG(false, u"Batch field " + f.FFieldName + u" of an unsupported type");
    }
  }
  return offset;
}

void CopyBatchRow(TQvBatchRowsBuffer& ARow, vcl::Integer AOffset, TQvInputRowBuffer& AParams) {
  const TQvRowBufferStructure& s = ARow.Structure();
  for (vcl::Integer i = 0; i < s.FieldCount(); ++i) {
    const vcl::Integer p = AOffset + i;
    switch (s.GetField(i).FDataType) {
      case core::dtString:
        AParams.SetStrDataN(p, ARow.GetStrDataN(i));
        break;
      case core::dtInteger:
        AParams.SetIntDataN(p, ARow.GetIntDataN(i));
        break;
      case core::dtFloat:
      case core::dtDate:
      case core::dtTime:
      case core::dtDateTime:
        AParams.SetFloatDataN(p, ARow.GetFloatDataN(i));
        break;
      case core::dtVarBytes:
        AParams.SetBlobDataN(p, ARow.GetBlobDataN(i));
        break;
      case core::dtMemo:
        AParams.SetMemoDataN(p, ARow.GetMemoDataN(i));
        break;
      case core::dtInt64:
        AParams.SetIntDataN(p, ARow.GetInt64DataN(i));
        break;
      default:
        VCL_ASSERT_MSG(false, u"Batch field " + s.GetField(i).FFieldName + u" of an unsupported type");
    }
  }
}

TActionResult ExecuteBatchActionSQL(const IPtr<IContext>& AContext, const TActionItem& AItem) {
  TActionItem item = AItem;
  TQvInputRowBuffer& base = ParamsOf(item);
  return Transaction::Run<TActionResult>(
      AContext,
      [&] {
        VCL_ASSERT_MSG(item.HasAnyBatchRow(), u"Batch action without batch rows");
        TQvBatchRowsBuffer& batch = *item.BatchRows->Get();
        const TTiming timing;
        const IPtr<IDbSession> session = AContext->Session().As<IDbSession>();
        const TProfilerBracket bracket(session->Profiler(), qrl::QRLGuid::Pack(item.PersistClassId),
                                       ActionMethod(u"BatchExecute?", item.ObjId.IsJust(), item.Code));
        const String key = u"BatchAction" + item.Key(false);
        const IPtr<IQvSQLCommand> c = CommandOf(GetCommandForAction(session, item, key), key);
        const TActionResult result = RunThenClose(*c, [&] {
          return Logged([&] {
            TQvInputRowBuffer params;
            const vcl::Integer offset = BuildBatchParams(params, batch, base);
            IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> rows = NewRows();
            c->BindServerInputParams(base);
            batch.FirstRow();
            for (vcl::Integer i = 0; i < batch.RowCount(); ++i) {
              CopyBatchRow(batch, offset, params);
              c->Execute(params, *rows->Get());
              while (!c->GetEOF()) {
                rows->Get()->NewRow();
                c->Fetch(*rows->Get());
                c->Next();
              }
              rows->Get()->FirstRow();
              CheckRowsAffected(item.CheckOneRowAffected, c->RowsAffected(), &params);
              c->Close();
              batch.NextRow();
            }
            return TActionResult::Create(rows, c->RowsAffected(), c->GetIsSelectSQL(), item.DataSizeLimit, String());
          });
        });
        timing.Write(*c, item);
        return result;
      },
      false);
}

void SetActionErrorLog(qrl::TQvErrorLog* ALog) { gErrorLog.store(ALog); }

void InitializeBackendDbActionUnit() {
  TDbActionHandlers handlers;
  handlers.Execute = [](const IPtr<IContext>& AContext, const TActionItem& AItem) {
    const TActionItem item = WithPreparedParams(AContext, AItem, BatchRowsNameTheirObjects(AItem));
    if (item.BatchRows && item.BatchRows->Get()) return ExecuteBatchActionSQL(AContext, item);
    return ExecuteActionSQL(AContext, item);
  };
  handlers.Prepare = [](const IPtr<IContext>& AContext, const TActionItem& AItem) {
    return PrepareActionSQL(AContext, WithPreparedParams(AContext, AItem));
  };
  handlers.NextData = &RunActionNextData;
  SetDbActionHandlers(std::move(handlers));
}

void FinalizeBackendDbActionUnit() { SetDbActionHandlers(TDbActionHandlers{}); }

}  // namespace backend
