// The Firebird client library, loaded at run time by its Linux name ("libfbclient.so.2") the way the
// platform loads its other optional libraries, and the check of the status vector its calls fill.
// The same library runs the engine inside the process (a database named by its file path) and talks
// to a server (a database named "host/port:path"):
//
//   const TFbClient& fb = FbClient();                 // raises vcl::ELibraryNotLoaded when missing
//   ISC_STATUS_ARRAY status{};
//   fb.isc_detach_database(status, &db);
//   FbCheck(status);                                  // core::QvError with the engine's code and text
#pragma once

#include <ibase.h>

#include "base/Types.h"

namespace fbdb {

/// The name the client library is loaded by.
inline constexpr const char* kFbClientLibraryName = "libfbclient.so.2";

// Every entry point the database layer calls.
#define MV_FBCLIENT_ENTRIES(X)   \
  X(isc_attach_database)         \
  X(isc_create_database)         \
  X(isc_detach_database)         \
  X(isc_drop_database)           \
  X(isc_database_info)           \
  X(isc_start_multiple)          \
  X(isc_commit_transaction)      \
  X(isc_rollback_transaction)    \
  X(isc_dsql_allocate_statement) \
  X(isc_dsql_prepare)            \
  X(isc_dsql_describe)           \
  X(isc_dsql_describe_bind)      \
  X(isc_dsql_execute)            \
  X(isc_dsql_execute2)           \
  X(isc_dsql_execute_immediate)  \
  X(isc_dsql_fetch)              \
  X(isc_dsql_free_statement)     \
  X(isc_dsql_sql_info)           \
  X(isc_create_blob2)            \
  X(isc_open_blob2)              \
  X(isc_get_segment)             \
  X(isc_put_segment)             \
  X(isc_close_blob)              \
  X(isc_cancel_blob)             \
  X(isc_vax_integer)             \
  X(isc_sqlcode)                 \
  X(fb_interpret)                \
  X(fb_shutdown)

#define MV_FBCLIENT_MEMBER_(name) decltype(&::name) name;
/// The client library's entry points.
struct TFbClient {
  MV_FBCLIENT_ENTRIES(MV_FBCLIENT_MEMBER_)
};
#undef MV_FBCLIENT_MEMBER_

/// The entry points, the library loaded on the first call (once per process; a failed load raises
/// vcl::ELibraryNotLoaded with the library's name and is tried again by the next call).
const TFbClient& FbClient();

/// The unit's finalization: when the library is loaded, ends every attachment still open and stops
/// the engine's threads (waiting at most ten seconds), so that nothing of the engine runs on while the
/// process ends. Never raises; the library stays loaded and is usable again afterwards.
void FinalizeFbClientUnit() noexcept;

/// Raises core::QvError when AStatus holds an error: its code is the engine's first error code, its
/// message the engine's text of every entry of the vector (lines joined by CR LF), its severity
/// esSerious, and its ExtendedText "SQLCODE <n>". Nothing when the call succeeded.
void FbCheck(const ISC_STATUS* AStatus);

/// The engine's first error code in AStatus (0 when the call succeeded).
vcl::Integer FbErrorCode(const ISC_STATUS* AStatus) noexcept;

}  // namespace fbdb
