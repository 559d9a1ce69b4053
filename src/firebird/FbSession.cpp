/*
 * Keeps a store of prepared statements for one Firebird connection and lends them out by key.
 * SQLCommand builds or reuses a statement, HoldSQLCommand pins one under a hold id between
 * requests, and ReleaseSQLCommand closes it and makes it reusable. The cache and the holds can
 * share one command object, so IsHeld is consulted before a cached statement is reused, replaced
 * or dropped. CreateOID draws new ids through the same cache, while the class and database tables
 * must be filled by AddPersistClass and AddDatabase before lookups succeed.
 */
#include "firebird/FbSession.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "firebird/FbTexts.h"

namespace fbdb {

namespace {

using TCommandPair = qrl::CoreTypes::TPair<bool, vcl::IPtr<backend::IQvSQLCommand>>;

/// AValue as ten base-36 digits (0-9, A-Z), the most significant first.
vcl::String Base36(vcl::Int64 AValue) {
  // Filled from the last digit backwards, so unused places stay 0: 42 gives 6 in the last place,
  // then 1 before it, hence 0000000016.
  vcl::String digits(10, u'0');
  uint64_t v = static_cast<uint64_t>(AValue);
  for (size_t i = digits.size(); i-- > 0 && v > 0; v /= 36) {
    const auto d = static_cast<char16_t>(v % 36);
    digits[i] = d < 10 ? static_cast<char16_t>(u'0' + d) : static_cast<char16_t>(u'A' + d - 10);
  }
  return digits;
}

}  // namespace

TFbDbSession::TFbDbSession(vcl::IPtr<TFbConnection> AConnection) : FConnection(std::move(AConnection)) {
  VCL_ASSERT(FConnection);
}

TFbDbSession::~TFbDbSession() {
  FHolds.clear();
  FCommands.clear();
}

void TFbDbSession::AddPersistClass(const vcl::TGUID& AId, TDescriptor ADescriptor, TExtraFields AFields) {
  FClasses[AId] = {std::move(ADescriptor), std::move(AFields)};
  // Cached texts may stem from the replaced descriptor, so idle statements go. A held one stays
  // because its cursor may still be read; SQLCommand's text comparison catches it later if it is
  // outdated.
  for (auto it = FCommands.begin(); it != FCommands.end();)
    it = IsHeld(it->second.get()) ? std::next(it) : FCommands.erase(it);
}

void TFbDbSession::AddDatabase(const vcl::TGUID& AId, const TFbConnectParams& AParams) { FDatabases[AId] = AParams; }

vcl::IPtr<vcl::IInterface> TFbDbSession::PersistConnection() {
  return vcl::IPtr<backend::IQvPersistConnection>(FConnection);
}

TFbDbSession::TDescriptor TFbDbSession::PersistClassDescriptor(const vcl::TGUID& APersistClassId) {
  const auto found = FClasses.find(APersistClassId);
  return found == FClasses.end() ? nullptr : found->second.first;
}

TFbDbSession::TExtraFields TFbDbSession::ExtraFieldsDescriptor(const vcl::TGUID& APersistClassId) {
  const auto found = FClasses.find(APersistClassId);
  return found == FClasses.end() ? nullptr : found->second.second;
}

bool TFbDbSession::IsHeld(const backend::IQvSQLCommand* ACommand) const {
  for (const auto& [id, hold] : FHolds)
    if (hold.SQLCommand.FSecond.get() == ACommand) return true;
  return false;
}

TCommandPair TFbDbSession::SQLCommand(const vcl::String& AKey, const TSQLProvider& AProvider) {
  // The text is asked for on every request: one made from this request's macro values is not the
  // text of the statement kept under the key (made by a request without them).
  bool macros = false;
  const vcl::String text = AProvider(macros);
  const auto found = FCommands.find(AKey);
  const bool idle = found != FCommands.end() && !IsHeld(found->second.get());
  if (!macros && idle && found->second->GetSQL() == text)
    return TCommandPair::Create(true, vcl::IPtr<backend::IQvSQLCommand>(found->second));
  auto command = vcl::New<TFbSQLCommand>(FConnection, text, ++FNextCommandId);
  // A statement made while the cached one is held is not stored, so the holder's entry survives;
  // an idle entry with a different text is replaced. The flag returned first tells the caller
  // whether the cache has the command.
  const bool keep = !macros && (found == FCommands.end() || idle);
  if (keep) FCommands.insert_or_assign(AKey, command);
  return TCommandPair::Create(keep, vcl::IPtr<backend::IQvSQLCommand>(command));
}

// The class id is ignored: one sequence serves every class, so ids are unique across classes. The
// existence check is skipped while the statement is cached, and repeating it after AddPersistClass
// empties the cache is harmless.
vcl::String TFbDbSession::CreateOID(const vcl::TGUID&) {
  static const char16_t* const kKey = u"$CreateOID";
  if (FCommands.find(kKey) == FCommands.end())
    FConnection->ExecuteImmediate(
        u"EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'MV$OID')) "
        u"THEN EXECUTE STATEMENT 'CREATE SEQUENCE MV$OID'; END",
        true);  // the sequence stays, whatever becomes of an open transaction
  TCommandPair pair = SQLCommand(kKey, [](bool& AFlag) {
    AFlag = false;
    return vcl::String(u"EXECUTE BLOCK RETURNS (ID BIGINT) AS BEGIN ID = NEXT VALUE FOR MV$OID; SUSPEND; END");
  });
  backend::TQvRowBuffer none;
  backend::TQvMultiRowsBuffer rows;
  pair.FSecond->Execute(none, rows);
  // Fetch writes into the buffer's current row, so one must be added after Execute has set the
  // columns.
  rows.NewRow();
  pair.FSecond->Fetch(rows);
  pair.FSecond->Close();
  // Ten base-36 digits hold 1 … 36^10 - 1; 0 is the empty id, and a value past the end would lose
  // its high digits and repeat an id given before.
  constexpr vcl::Int64 kLastOID = 3656158440062975;
  const vcl::Int64 value = rows.GetInt64Data(0);
  if (value < 1 || value > kLastOID)
    throw core::QvError::CreateFmt(qeFbOIDOutOfRange, SOIDOutOfRange, core::esSerious, {vcl::IntToStr(value)});
  return Base36(value);
}

const TFbConnectParams& TFbDbSession::DatabaseOf(const vcl::TGUID& AId) const {
  const auto found = FDatabases.find(AId);
  // Raises, unlike the class lookups, which answer an unknown id with nullptr.
  if (found == FDatabases.end())
    throw core::QvError::CreateFmt(qeFbUnknownConnection, SUnknownConnection, core::esSerious,
                                   {vcl::GUIDToString(AId)});
  return found->second;
}

void TFbDbSession::CreateDatabase(const vcl::TGUID& AConnectionId) { TFbConnection::Create(DatabaseOf(AConnectionId)); }

void TFbDbSession::DropDatabase(const vcl::TGUID& AConnectionId) {
  TFbConnection::Open(DatabaseOf(AConnectionId))->Drop();
}

vcl::String TFbDbSession::TestConnection(const vcl::String& AConnectionParams) {
  // User and other settings come from the session's connection; just the database differs. A
  // vcl::Exception becomes the returned text instead of passing on.
  TFbConnectParams params = FConnection->Params();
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
  const vcl::String id = vcl::IntToStr(++FNextHoldId);
  FHolds[id] = backend::THoldSQLCommand::Create(APersistClassId, ACode, AObjId, ACommand);
  return id;
}

backend::THoldSQLCommand TFbDbSession::HeldSQLCommand(const vcl::String& AHoldId) {
  const auto found = FHolds.find(AHoldId);
  // An unknown or already released id yields a default-constructed hold, not an error.
  return found == FHolds.end() ? backend::THoldSQLCommand() : found->second;
}

void TFbDbSession::ReleaseSQLCommand(const vcl::String& AHoldId) {
  const auto found = FHolds.find(AHoldId);
  if (found == FHolds.end()) return;
  // This reference keeps the command alive past the erase, which may drop the last other one.
  // Erasing first also ends the hold even if Close raises.
  const vcl::IPtr<backend::IQvSQLCommand> command = found->second.SQLCommand.FSecond;
  FHolds.erase(found);
  if (command) command->Close();
}

}  // namespace fbdb
