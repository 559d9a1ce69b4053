/*
 * Attaches to a Firebird database, or creates one, through the client library's C API and decides
 * which transaction each statement runs in. WorkTransaction hands out the address of a transaction
 * handle, and EndAutoTransaction later recognises by that address whether the transaction is its
 * to end. Engine calls report into a status array, which FbCheck turns into an exception, so
 * handles and counters that must be right after a failure are set before that check. For a
 * database in a local file, the constructor records the file's device and inode, and commits
 * compare them again.
 */
#include "firebird/FbConnection.h"

#include <cstdint>
#include <string>

#include "base/Format.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "firebird/FbClient.h"
#include "firebird/FbTexts.h"
#include "os/system/SysFile.h"

namespace fbdb {

namespace {

using backend::TQvTransactionType;


/// Whether the database name is a path of a file (the embedded engine) rather than a server's
/// "host:path" or "host/port:path".
bool IsFilePath(const std::string& AName) {
  // The leading slash is tested first, so "/data/a:b.fdb" is a file although it has a colon;
  // "bank.fdb" is one too, while "host:/data/bank.fdb" is a server's.
  return !AName.empty() && (AName[0] == '/' || AName.find(':') == std::string::npos);
}

/// The database parameter block: user, password, UTF8 as the connection's character set.
std::string Dpb(const TFbConnectParams& AParams, bool ACreate) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  // Each item is a tag, one length byte and the value. Length and value are both cut at 255, so
  // the next tag stays where the engine looks for it.
  const auto add = [&](char ATag, const std::string& AValue) {
    dpb += ATag;
    dpb += static_cast<char>(AValue.size() > 255 ? 255 : AValue.size());
    dpb.append(AValue, 0, 255);
  };
  add(isc_dpb_user_name, vcl::StringToUtf8(AParams.User));
  if (!AParams.Password.empty()) add(isc_dpb_password, vcl::StringToUtf8(AParams.Password));
  add(isc_dpb_lc_ctype, "UTF8");
  if (ACreate) {
    add(isc_dpb_set_db_charset, "UTF8");
    // Dialect 3 as a four-byte little-endian number. The explicit length 4 is needed because a
    // string built from the bare literal would end at its first zero byte.
    add(isc_dpb_sql_dialect, std::string("\x03\x00\x00\x00", 4));
  }
  return dpb;
}

/// The transaction parameter block of each transaction type. Writers wait for a lock at most
/// ALockTimeout seconds, so that two sessions of one thread cannot block each other for ever.
std::string Tpb(TQvTransactionType AType, vcl::Integer ALockTimeout) {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  const auto add = [&](std::initializer_list<int> ATags) {
    for (int t : ATags) tpb += static_cast<char>(t);
  };
  // With rec_version a read-committed reader takes the latest committed version of a row instead
  // of stopping at an uncommitted one. Concurrency is the engine's snapshot isolation; consistency
  // locks whole tables.
  switch (AType) {
    case TQvTransactionType::taReadCommited:
      add({isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version});
      break;
    case TQvTransactionType::taReadCommitedReadonly:
      add({isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version});
      break;
    case TQvTransactionType::taRepeatableRead:
      add({isc_tpb_write, isc_tpb_concurrency});
      break;
    case TQvTransactionType::taRepeatableReadReadOnly:
    case TQvTransactionType::taBackup:
      add({isc_tpb_read, isc_tpb_concurrency});
      break;
    case TQvTransactionType::taSerializable:
      add({isc_tpb_write, isc_tpb_consistency});
      break;
  }
  // Clamped before it is used as unsigned: -1 would otherwise become a wait of 4294967295 seconds.
  const auto timeout = static_cast<uint32_t>(ALockTimeout < 1 ? 1 : ALockTimeout);
  add({isc_tpb_wait, isc_tpb_lock_timeout, 4});
  // The four bytes announced above, lowest first: 300 seconds gives 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) tpb += static_cast<char>((timeout >> shift) & 0xFF);
  return tpb;
}

}  // namespace

vcl::IPtr<TFbConnection> TFbConnection::Open(const TFbConnectParams& AParams) {
  const TFbClient& fb = FbClient();
  const std::string name = vcl::StringToUtf8(AParams.Database);
  const std::string dpb = Dpb(AParams, false);
  ISC_STATUS_ARRAY status{};
  // The engine expects a zero handle on entry and refuses one already in use.
  isc_db_handle db = 0;
  fb.isc_attach_database(status, static_cast<short>(name.size()), name.c_str(), &db, static_cast<short>(dpb.size()),
                         dpb.data());
  FbCheck(status);
  return vcl::New<TFbConnection>(db, AParams);
}

vcl::IPtr<TFbConnection> TFbConnection::Create(const TFbConnectParams& AParams) {
  const TFbClient& fb = FbClient();
  const std::string name = vcl::StringToUtf8(AParams.Database);
  const std::string dpb = Dpb(AParams, true);
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  fb.isc_create_database(status, static_cast<unsigned short>(name.size()), name.c_str(), &db,
                         static_cast<unsigned short>(dpb.size()), dpb.data(), 3);
  FbCheck(status);
  return vcl::New<TFbConnection>(db, AParams);
}

TFbConnection::TFbConnection(isc_db_handle ADb, TFbConnectParams AParams) : FDb(ADb), FParams(std::move(AParams)) {
  const std::string name = vcl::StringToUtf8(FParams.Database);
  os::sys::FileStat file;
  // Runs once the attachment exists, so a database just created has its file by now. If the file
  // cannot be examined, FOwnFile stays false and CheckDatabaseFile does nothing.
  if (IsFilePath(name) && os::sys::StatPath(name.c_str(), file) == 0) {
    FOwnFile = true;
    const std::string folder = name[0] == '/' ? std::string() : os::sys::CurrentDirectory();
    FFilePath = folder.empty() ? name : folder + "/" + name;
    FFileDevice = file.Device;
    FFileInode = file.Inode;
  }
}

void TFbConnection::CheckDatabaseFile() const {
  if (!FOwnFile) return;
  os::sys::FileStat file;
  // An inode number is unique only within its device, so both are compared. A deleted file stays
  // writable through an open descriptor, so the engine itself may notice nothing.
  if (os::sys::StatPath(FFilePath.c_str(), file) == 0 && file.Device == FFileDevice && file.Inode == FFileInode) return;
  throw core::QvError(qeFbDatabaseFileGone, vcl::Format(SDatabaseFileGone, {FParams.Database}), core::esSerious);
}

TFbConnection::~TFbConnection() {
  const TFbClient& fb = FbClient();
  ISC_STATUS_ARRAY status{};
  // Transactions end before the detach, which the engine refuses while one is active.
  if (FTransaction) fb.isc_rollback_transaction(status, &FTransaction);
  if (FReadTransaction) fb.isc_commit_transaction(status, &FReadTransaction);
  if (FDb) fb.isc_detach_database(status, &FDb);
}

isc_tr_handle TFbConnection::Start(const char* ATpb, short ALength) {
  // The layout isc_start_multiple reads for each database: handle address, parameter length,
  // parameters. The order and types of the fields must stay as they are.
  struct {
    isc_db_handle* Db;
    long Length;
    const char* Tpb;
  } teb{&FDb, ALength, ATpb};
  ISC_STATUS_ARRAY status{};
  isc_tr_handle handle = 0;
  FbClient().isc_start_multiple(status, &handle, 1, &teb);
  FbCheck(status);
  return handle;
}

void TFbConnection::StartTransaction(TQvTransactionType ATransactionType) {
  if (FTransaction) throw core::QvError(qeFbTransactionActive, STransactionActive, core::esSerious);
  const std::string tpb = Tpb(ATransactionType, FParams.LockTimeout);
  FTransaction = Start(tpb.data(), static_cast<short>(tpb.size()));
}

void TFbConnection::Commit() {
  if (!FTransaction) throw core::QvError(qeFbNoTransaction, SNoTransaction, core::esSerious);
  CheckDatabaseFile();
  ISC_STATUS_ARRAY status{};
  FbClient().isc_commit_transaction(status, &FTransaction);
  // The engine zeroes the handle when the commit succeeds. After a failure it is still set, so the
  // transaction is not counted as ended.
  if (!FTransaction) ++FTransactionEnds;
  FbCheck(status);
  CheckDatabaseFile();  // deleted while the commit ran
}

void TFbConnection::Rollback() {
  if (!FTransaction) return;
  ISC_STATUS_ARRAY status{};
  FbClient().isc_rollback_transaction(status, &FTransaction);
  // Cleared and counted before FbCheck can throw; otherwise a failed rollback would block the next
  // StartTransaction.
  FTransaction = 0;
  ++FTransactionEnds;
  FbCheck(status);
}

isc_tr_handle* TFbConnection::WorkTransaction(bool AForWrite) {
  if (FTransaction) return &FTransaction;
  if (!AForWrite) {
    if (!FReadTransaction) {
      const std::string tpb = Tpb(TQvTransactionType::taReadCommitedReadonly, FParams.LockTimeout);
      FReadTransaction = Start(tpb.data(), static_cast<short>(tpb.size()));
    }
    return &FReadTransaction;
  }
  if (!FAutoTransaction) {
    const std::string tpb = Tpb(TQvTransactionType::taReadCommited, FParams.LockTimeout);
    FAutoTransaction = Start(tpb.data(), static_cast<short>(tpb.size()));
  }
  return &FAutoTransaction;
}

void TFbConnection::EndAutoTransaction(isc_tr_handle* AHandle, bool ACommit) {
  // Compares addresses, not handle values, so callers may pass whatever WorkTransaction returned.
  if (AHandle != &FAutoTransaction || !FAutoTransaction) return;
  ISC_STATUS_ARRAY status{};
  if (ACommit) {
    try {
      CheckDatabaseFile();
    } catch (...) {
      // A separate status array, here and below, keeps the rollback's outcome from replacing the
      // error to be raised.
      ISC_STATUS_ARRAY ignored{};
      FbClient().isc_rollback_transaction(ignored, &FAutoTransaction);
      FAutoTransaction = 0;
      throw;
    }
    FbClient().isc_commit_transaction(status, &FAutoTransaction);
    if (FbErrorCode(status) == 0) return CheckDatabaseFile();
    ISC_STATUS_ARRAY ignored{};
    FbClient().isc_rollback_transaction(ignored, &FAutoTransaction);
  } else {
    FbClient().isc_rollback_transaction(status, &FAutoTransaction);
  }
  FAutoTransaction = 0;
  FbCheck(status);
}

void TFbConnection::ExecuteImmediate(const vcl::String& ASQL, bool AOwnTransaction) {
  const std::string sql = vcl::StringToUtf8(ASQL);
  isc_tr_handle own = 0;
  // Without an explicit transaction, WorkTransaction(true) already gives one that is committed at
  // once, so no separate one is started.
  if (AOwnTransaction && FTransaction) {
    const std::string tpb = Tpb(TQvTransactionType::taReadCommited, FParams.LockTimeout);
    own = Start(tpb.data(), static_cast<short>(tpb.size()));
  }
  isc_tr_handle* tx = own ? &own : WorkTransaction(true);
  ISC_STATUS_ARRAY status{};
  // The length parameter holds 16 bits: 70000 would wrap to 4464. Zero makes the engine read up to
  // the terminating null instead.
  FbClient().isc_dsql_execute_immediate(status, &FDb, tx, static_cast<unsigned short>(sql.size() > 65535 ? 0 : sql.size()),
                                        sql.c_str(), SQL_DIALECT_V6, nullptr);
  const bool ok = FbErrorCode(status) == 0;
  if (own) {
    ISC_STATUS_ARRAY endStatus{};
    // The failure is only noted here so that the rollback below still runs; the last
    // CheckDatabaseFile raises it.
    bool fileGone = false;
    if (ok) {
      try {
        CheckDatabaseFile();
      } catch (const core::QvError&) {
        fileGone = true;
      }
    }
    if (ok && !fileGone) FbClient().isc_commit_transaction(endStatus, &own);
    if (!ok || fileGone || FbErrorCode(endStatus) != 0) {
      ISC_STATUS_ARRAY ignored{};
      FbClient().isc_rollback_transaction(ignored, &own);
    }
    FbCheck(status);
    FbCheck(endStatus);
    CheckDatabaseFile();
    return;
  }
  // Does nothing for the explicit transaction, which stays open after a failed statement.
  EndAutoTransaction(tx, ok);
  FbCheck(status);
}

void TFbConnection::SetClientIdentifier(const vcl::String& AValue) {
  vcl::String quoted;
  for (char16_t c : AValue) {
    quoted += c;
    // Doubling the quote keeps it inside the SQL literal: O'Neil becomes O''Neil.
    if (c == u'\'') quoted += c;
  }
  // Context variables belong to the attachment; the transaction only carries the statement.
  ExecuteImmediate(u"EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN I = RDB$SET_CONTEXT('USER_SESSION', "
                   u"'CLIENT_IDENTIFIER', '" + quoted + u"'); END");
}

vcl::String TFbConnection::GetDBVersion() {
  const char items[] = {isc_info_firebird_version, isc_info_end};
  char answer[512]{};
  ISC_STATUS_ARRAY status{};
  FbClient().isc_database_info(status, &FDb, sizeof items, items, sizeof answer, answer);
  FbCheck(status);
  // isc_info_firebird_version, length (2 bytes), count of strings, then length-prefixed strings.
  if (static_cast<unsigned char>(answer[0]) != isc_info_firebird_version) return vcl::String();
  const int length = static_cast<int>(FbClient().isc_vax_integer(answer + 1, 2));
  if (length < 2 || length + 3 > static_cast<int>(sizeof answer)) return vcl::String();
  const int first = static_cast<unsigned char>(answer[4]);
  // The length covers the count byte, the string's length byte and its text, so a text of 29 bytes
  // needs at least 31.
  if (first + 2 > length) return vcl::String();
  return vcl::Utf8ToString(std::string_view(answer + 5, static_cast<size_t>(first)));
}

void TFbConnection::Drop() {
  ISC_STATUS_ARRAY status{};
  const TFbClient& fb = FbClient();
  if (FTransaction) {
    fb.isc_rollback_transaction(status, &FTransaction);
    ++FTransactionEnds;
  }
  if (FReadTransaction) fb.isc_commit_transaction(status, &FReadTransaction);
  FTransaction = FReadTransaction = 0;
  ISC_STATUS_ARRAY dropStatus{};
  fb.isc_drop_database(dropStatus, &FDb);
  FbCheck(dropStatus);
  // Reached only after a successful drop; when it fails, the destructor can still detach.
  FDb = 0;
}

}  // namespace fbdb
