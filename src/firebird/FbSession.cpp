#include "firebird/FbSession.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/QvError.h"

namespace fbdb {

namespace {

using TCommandPair = qrl::CoreTypes::TPair<bool, vcl::IPtr<backend::IQvSQLCommand>>;

const char16_t* const SUnknownConnection = u"Neznámé připojení k databázi %s";

/// AValue as ten base-36 digits (0-9, A-Z), the most significant first.
vcl::String Base36(vcl::Int64 AValue) {
  vcl::String digits(10, u'0');
  uint64_t v = static_cast<uint64_t>(AValue);
  for (size_t i = digits.size(); i-- > 0 && v > 0; v /= 36) {
    const auto d = static_cast<char16_t>(v % 36);
    digits[i] = d < 10 ? static_cast<char16_t>(u'0' + d) : static_cast<char16_t>(u'A' + d - 10);
  }
  return digits;
}

}  // namespace

TFbDbSession::TFbDbSession(vcl::IPtr<TFbConnection> AConnection) : fConnection(std::move(AConnection)) {
  VCL_ASSERT(fConnection);
}

TFbDbSession::~TFbDbSession() {
  fHolds.clear();
  fCommands.clear();
}

void TFbDbSession::AddPersistClass(const vcl::TGUID& AId, TDescriptor ADescriptor, TExtraFields AFields) {
  fClasses[AId] = {std::move(ADescriptor), std::move(AFields)};
  for (auto it = fCommands.begin(); it != fCommands.end();)
    it = IsHeld(it->second.get()) ? std::next(it) : fCommands.erase(it);
}

void TFbDbSession::AddDatabase(const vcl::TGUID& AId, const TFbConnectParams& AParams) { fDatabases[AId] = AParams; }

vcl::IPtr<vcl::IInterface> TFbDbSession::PersistConnection() {
  return vcl::IPtr<backend::IQvPersistConnection>(fConnection);
}

TFbDbSession::TDescriptor TFbDbSession::PersistClassDescriptor(const vcl::TGUID& APersistClassId) {
  const auto found = fClasses.find(APersistClassId);
  return found == fClasses.end() ? nullptr : found->second.first;
}

TFbDbSession::TExtraFields TFbDbSession::ExtraFieldsDescriptor(const vcl::TGUID& APersistClassId) {
  const auto found = fClasses.find(APersistClassId);
  return found == fClasses.end() ? nullptr : found->second.second;
}

bool TFbDbSession::IsHeld(const backend::IQvSQLCommand* ACommand) const {
  for (const auto& [id, hold] : fHolds)
    if (hold.SQLCommand.fSecond.get() == ACommand) return true;
  return false;
}

TCommandPair TFbDbSession::SQLCommand(const vcl::String& AKey, const TSQLProvider& AProvider) {
  const auto found = fCommands.find(AKey);
  if (found != fCommands.end() && !IsHeld(found->second.get()))
    return TCommandPair::Create(true, vcl::IPtr<backend::IQvSQLCommand>(found->second));
  bool macros = false;
  const vcl::String text = AProvider(macros);
  auto command = vcl::New<TFbSQLCommand>(fConnection, text, ++fNextCommandId);
  const bool keep = !macros && found == fCommands.end();
  if (keep) fCommands.emplace(AKey, command);
  return TCommandPair::Create(keep, vcl::IPtr<backend::IQvSQLCommand>(command));
}

vcl::String TFbDbSession::CreateOID(const vcl::TGUID&) {
  static const char16_t* const kKey = u"$CreateOID";
  TCommandPair pair = SQLCommand(kKey, [this](bool& AFlag) {
    AFlag = false;
    fConnection->ExecuteImmediate(
        u"EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'MV$OID')) "
        u"THEN EXECUTE STATEMENT 'CREATE SEQUENCE MV$OID'; END",
        true);  // the sequence stays, whatever becomes of an open transaction
    return vcl::String(u"EXECUTE BLOCK RETURNS (ID BIGINT) AS BEGIN ID = NEXT VALUE FOR MV$OID; SUSPEND; END");
  });
  backend::TQvRowBuffer none;
  backend::TQvMultiRowsBuffer rows;
  pair.fSecond->Execute(none, rows);
  rows.NewRow();
  pair.fSecond->Fetch(rows);
  pair.fSecond->Close();
  return Base36(rows.GetInt64Data(0));
}

const TFbConnectParams& TFbDbSession::DatabaseOf(const vcl::TGUID& AId) const {
  const auto found = fDatabases.find(AId);
  if (found == fDatabases.end())
    throw core::QvError::CreateFmt(qeFbUnknownConnection, SUnknownConnection, core::esSerious,
                                   {vcl::GUIDToString(AId)});
  return found->second;
}

void TFbDbSession::CreateDatabase(const vcl::TGUID& AConnectionId) { TFbConnection::Create(DatabaseOf(AConnectionId)); }

void TFbDbSession::DropDatabase(const vcl::TGUID& AConnectionId) {
  TFbConnection::Open(DatabaseOf(AConnectionId))->Drop();
}

vcl::String TFbDbSession::TestConnection(const vcl::String& AConnectionParams) {
  TFbConnectParams params = fConnection->Params();
  params.Database = AConnectionParams;
  try {
    TFbConnection::Open(params);
    return u"OK";
  } catch (const vcl::Exception& E) {
    return E.Message();
  }
}

vcl::String TFbDbSession::HoldSQLCommand(const vcl::String&, const vcl::TGUID& APersistClassId, vcl::Integer ACode,
                                         const backend::TMaybe<vcl::String>& AObjId, const TCommandPair& ACommand) {
  const vcl::String id = vcl::IntToStr(++fNextHoldId);
  fHolds[id] = backend::THoldSQLCommand::Create(APersistClassId, ACode, AObjId, ACommand);
  return id;
}

backend::THoldSQLCommand TFbDbSession::HeldSQLCommand(const vcl::String& AHoldId) {
  const auto found = fHolds.find(AHoldId);
  return found == fHolds.end() ? backend::THoldSQLCommand() : found->second;
}

void TFbDbSession::ReleaseSQLCommand(const vcl::String& AHoldId) {
  const auto found = fHolds.find(AHoldId);
  if (found == fHolds.end()) return;
  const vcl::IPtr<backend::IQvSQLCommand> command = found->second.SQLCommand.fSecond;
  fHolds.erase(found);
  if (command) command->Close();
}

}  // namespace fbdb
