#include "backend/DbStatements.h"

#include <exception>
#include <functional>

#include "backend/BackendTexts.h"
#include "backend/DbSession.h"
#include "base/Classes.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "core/Placeholders.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {

namespace {

using vcl::IPtr;
using vcl::String;

/// Placeholders a statement's text is filled with.
enum class TPlaceholders { None, FieldNames, FieldNamesAndValues, FieldsAssignment };

struct TStatementKind {
  const char16_t* Key;          ///< word before the packed id in the session's key
  const char16_t* Method;       ///< method name of the profiler bracket
  TPlaceholders Placeholders;
  const String& (TQvPersistSQLClassDescriptor::*Text)() const noexcept;
};

const TStatementKind kLoad{u"Load", u"Load", TPlaceholders::FieldNames, &TQvPersistSQLClassDescriptor::CmdSelect};
const TStatementKind kInsert{u"Insert", u"Insert", TPlaceholders::FieldNamesAndValues,
                             &TQvPersistSQLClassDescriptor::CmdInsert};
const TStatementKind kUpdate{u"Update", u"Save", TPlaceholders::FieldsAssignment,
                             &TQvPersistSQLClassDescriptor::CmdUpdate};
const TStatementKind kDelete{u"Delete", u"Delete", TPlaceholders::None, &TQvPersistSQLClassDescriptor::CmdDelete};
const TStatementKind kCount{u"Count", u"ObjectCount", TPlaceholders::None, &TQvPersistSQLClassDescriptor::CmdAllIDs};

bool IsAsciiLetter(char16_t AC) { return (AC >= u'A' && AC <= u'Z') || (AC >= u'a' && AC <= u'z'); }
bool IsAsciiDigit(char16_t AC) { return AC >= u'0' && AC <= u'9'; }

/// A name that can stand in SQL as it is: a letter or "_" first, then letters, digits, "_", "$", "#".
/// The extra fields' names come from stored descriptors and go into the statement text unquoted, so
/// anything else (a space, a quote, a bracket, a comment) is refused rather than run.
bool IsPlainSQLName(const String& AName) {
  if (AName.empty()) return false;
  if (!IsAsciiLetter(AName[0]) && AName[0] != u'_') return false;
  for (char16_t c : AName)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'_' && c != u'$' && c != u'#') return false;
  return true;
}

void CheckExtraFieldNames(const TQvBOExtraFieldsDescriptor& AFields) {
  const core::TQvParameters& list = AFields.BOExtraFields();
  for (vcl::Integer i = 0; i < list.Count(); ++i) {
    const String& name = list.GetParam(i)->Name();
    if (!IsPlainSQLName(name))
      throw core::QvError::CreateFmt(qeDbExtraFieldName, SInvalidExtraFieldName, core::esSerious, {name});
  }
}

/// The statement text of AKind with its placeholders filled from the extra fields AFields (none: no
/// extra fields).
String StatementText(const TStatementKind& AKind, const TQvPersistSQLClassDescriptor& ADescriptor,
                     const TQvBOExtraFieldsDescriptor* AFields) {
  const String& text = (ADescriptor.*AKind.Text)();
  if (AKind.Placeholders == TPlaceholders::None) return text;
  if (AFields) CheckExtraFieldNames(*AFields);
  const auto by = [&](const String& ADelimiter) { return AFields ? AFields->FieldsAssociatedBy(ADelimiter) : String(); };
  vcl::TStringList values;
  switch (AKind.Placeholders) {
    case TPlaceholders::FieldNames:
      values.Add(u"{FieldNames}=" + by(u","));
      break;
    case TPlaceholders::FieldNamesAndValues:
      values.Add(u"{FieldNames}=" + by(u","));
      values.Add(u"{FieldValues}=" + by(u",:"));
      break;
    case TPlaceholders::FieldsAssignment:
      values.Add(u"{FieldsAssignment}=" + (AFields ? AFields->FieldsForUpdate() : String()));
      break;
    case TPlaceholders::None:
      break;
  }
  return core::ReplaceNamedPlaceholders(text, &values, false);
}

/// Runs AWork on the statement of AKind for the persistence class APersistClassId: the descriptor,
/// the opening of the profiler bracket, the extra fields, the prepared statement, the work, and then,
/// also after a failure, the statement's Close and the closing of the bracket. When the work has
/// failed, a failure of Close or of the profiler does not hide it.
void RunStatement(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId, const TStatementKind& AKind,
                  const std::function<void(IQvSQLCommand&)>& AWork) {
  const IPtr<IDbSession> session = AContext->Session().As<IDbSession>();
  const String packedId = qrl::QRLGuid::Pack(APersistClassId);

  const IPtr<qrl::IRc<TQvPersistSQLClassDescriptor>> descriptor = session->PersistClassDescriptor(APersistClassId);
  if (!descriptor || !descriptor->Get())
    throw core::QvError::CreateFmt(qeDbNoStatement, SNoPersistDescriptor, core::esSerious, {packedId});

  const IPtr<profiler::IQvProfiler> profiler = session->Profiler();
  if (profiler && profiler->GetEnabled()) profiler->EnterProc(packedId, AKind.Method, nullptr);
  const auto exitProfiler = [&] {
    if (profiler && profiler->GetEnabled()) profiler->ExitProc(packedId, AKind.Method, nullptr);
  };

  vcl::TScopeExit exitProfile(exitProfiler);
  {
    IPtr<qrl::IRc<TQvBOExtraFieldsDescriptor>> fields;
    if (AKind.Placeholders != TPlaceholders::None) fields = session->ExtraFieldsDescriptor(APersistClassId);
    const String key = String(AKind.Key) + packedId;
    const IPtr<IQvSQLCommand> command =
        session
            ->SQLCommand(key,
                         [&](bool& AFlag) {
                           AFlag = false;
                           return StatementText(AKind, *descriptor->Get(), fields ? fields->Get() : nullptr);
                         })
            .FSecond;
    if (!command) throw core::QvError::CreateFmt(qeDbNoStatement, SNoSQLStatement, core::esSerious, {key});
    vcl::TScopeExit close([&] { command->Close(); });
    AWork(*command);
  }
}

/// Whether ASQL is a statement of the kind AWord (its first word, upper-cased; leading blanks and
/// comments skipped: a stored text may begin with a note, and the statement is still an update).
bool StartsWithWord(const String& ASQL, const char16_t* AWord) {
  size_t at = 0;
  for (;;) {
    while (at < ASQL.size() && ASQL[at] <= u' ') ++at;
    if (ASQL.compare(at, 2, u"--") == 0) {
      // A line comment ends at a carriage return as at a line feed (as the engine reads it).
      const size_t end = ASQL.find_first_of(u"\r\n", at);
      at = end == String::npos ? ASQL.size() : end + 1;
    } else if (ASQL.compare(at, 2, u"/*") == 0) {
      const size_t end = ASQL.find(u"*/", at + 2);
      at = end == String::npos ? ASQL.size() : end + 2;
    } else {
      break;
    }
  }
  return vcl::AnsiUpperCase(ASQL.substr(at, 6)) == AWord;
}

TQvInputRowBuffer& ParamsOf(const IPtr<qrl::IRc<TQvInputRowBuffer>>& AParams, const TStatementKind& AKind,
                            const vcl::TGUID& APersistClassId) {
  if (!AParams || !AParams->Get())
    throw core::QvError::CreateFmt(qeDbNoStatement, SNoSQLParams, core::esSerious,
                                   {String(AKind.Key) + qrl::QRLGuid::Pack(APersistClassId)});
  return *AParams->Get();
}

}  // namespace

IPtr<qrl::IRc<TQvRowBuffer>> ExecuteLoadSQL(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                                            const String& AObjId) {
  IPtr<qrl::IRc<TQvRowBuffer>> result;
  RunStatement(AContext, APersistClassId, kLoad, [&](IQvSQLCommand& ACommand) {
    IPtr<qrl::IRc<TQvRowBuffer>> row = qrl::TRc<TQvRowBuffer>::New(new TQvRowBuffer());
    if (ACommand.Load(AObjId, *row->Get())) result = std::move(row);
  });
  return result;
}

void ExecuteInsertSQL(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                      const IPtr<qrl::IRc<TQvInputRowBuffer>>& AParams) {
  TQvInputRowBuffer& params = ParamsOf(AParams, kInsert, APersistClassId);
  RunStatement(AContext, APersistClassId, kInsert, [&](IQvSQLCommand& ACommand) {
    ACommand.BindServerInputParams(params);
    ACommand.Insert(params);
  });
}

void ExecuteUpdateSQL(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                      const IPtr<qrl::IRc<TQvInputRowBuffer>>& AParams) {
  TQvInputRowBuffer& params = ParamsOf(AParams, kUpdate, APersistClassId);
  RunStatement(AContext, APersistClassId, kUpdate, [&](IQvSQLCommand& ACommand) {
    ACommand.BindServerInputParams(params);
    if (!ACommand.Save(params) && StartsWithWord(ACommand.GetSQL(), u"UPDATE"))
      throw core::QvError(qeDbRowChanged, SRowChangedByOther, core::esInformational);
  });
}

void ExecuteDeleteSQL(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId, const String& AObjId,
                      vcl::Integer AObjVer) {
  RunStatement(AContext, APersistClassId, kDelete, [&](IQvSQLCommand& ACommand) {
    if (!ACommand.Delete(AObjId, AObjVer) && StartsWithWord(ACommand.GetSQL(), u"DELETE"))
      throw core::QvError(qeDbRowChanged, SRowChangedByOther, core::esInformational);
  });
}

vcl::Integer ExecuteCountSQL(const IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId) {
  vcl::Integer result = 0;
  RunStatement(AContext, APersistClassId, kCount,
               [&](IQvSQLCommand& ACommand) { result = ACommand.GetObjectCount(); });
  return result;
}

}  // namespace backend
