// The SQLite 3 library loaded by name; see libsqlite3Wrapper.h.
#include "data/libsqlite3Wrapper.h"

#include <atomic>
#include <mutex>

#include "base/Format.h"
#include "data/DataTexts.h"
#include "os/Library.h"

namespace data {

namespace {

// A bare #name would give a narrow literal. Joining it to the empty u"" makes it UTF-16, so the
// entry sqlite3_open becomes u"sqlite3_open". The trailing comma turns the expanded list into an
// array initialiser.
#define MV_SQLITE3_ENTRY_NAME(name) u"" #name,
// Resolve picks a name from this table by the TEntry value, so position n must hold the name of
// the enumerator with value n. A swapped pair would still compile, and each of the two operations
// would then call the other's function through the wrong type.
const char16_t* const kEntryNames[] = {MV_SQLITE3_ENTRIES(MV_SQLITE3_ENTRY_NAME)};
#undef MV_SQLITE3_ENTRY_NAME

// Taken from the table itself, so it follows the entry list. It sizes gEntries and is compared
// with kEntryCount in Resolve.
constexpr int kEntries = static_cast<int>(sizeof(kEntryNames) / sizeof(kEntryNames[0]));

// The load and the look-ups run under this lock; calls read the cached addresses without it.
std::mutex& LoadLock() {
  // A local static is built on the first call, and the language makes that thread-safe. The mutex
  // is not recursive: code that holds it must not call another function that takes it. Resolve,
  // for one, cannot ask SQLite3LibraryName for the name while it holds the lock.
  static std::mutex lock;
  return lock;
}

// All three are guarded by LoadLock; the addresses are also read without it (acquire).
os::Library::THandle gLibrary = nullptr;
// The name gLibrary was loaded under, used in the message about a missing function. It is separate
// from gConfiguredName because that one may be changed after the load.
vcl::String gLoadedName;
// Empty means that no name was chosen and kSQLite3LibraryName applies.
vcl::String gConfiguredName;
// One slot for each entry, null until that function is first used and null again after
// FinalizeSQLite3WrapperUnit. Static storage makes them start out null.
std::atomic<void*> gEntries[kEntries];

}  // namespace

// Only stores the name; a library that is already loaded stays in use. If "a" is loaded and "b" is
// set, calls go on into "a" until FinalizeSQLite3WrapperUnit runs, and the next call after that
// loads "b". An empty name brings back the default.
void SetSQLite3LibraryName(const vcl::String& AName) {
  std::lock_guard<std::mutex> guard(LoadLock());
  gConfiguredName = AName;
}

// Answers the name the next load would use, which is not the loaded library's name if
// SetSQLite3LibraryName was called after the load. The result is built while the lock is held, so
// a concurrent change cannot be seen half done.
vcl::String SQLite3LibraryName() {
  std::lock_guard<std::mutex> guard(LoadLock());
  return gConfiguredName.empty() ? vcl::String(kSQLite3LibraryName) : gConfiguredName;
}

// Returns the wrapper to its unloaded state but keeps the configured name, so a later call loads
// the library again. The lock does not hold back calls that have already fetched an address. The
// caller must therefore see to it that no thread is still using the library, and that connections
// and statements are closed first.
void FinalizeSQLite3WrapperUnit() noexcept {
  std::lock_guard<std::mutex> guard(LoadLock());
  // The addresses point into the library's code, so they are cleared before it is unloaded. A call
  // that starts afterwards finds null, goes to Resolve and waits there for the lock.
  for (auto& entry : gEntries) entry.store(nullptr, std::memory_order_release);
  // The handle is null if nothing was loaded or if this has already run, so a repeated call frees
  // nothing.
  if (gLibrary) os::Library::FreeLibrary(gLibrary);
  // The null handle is what makes Resolve load the library again.
  gLibrary = nullptr;
  gLoadedName.clear();
}

// The path of every wrapped call. Once a function is resolved this costs one atomic read and no
// lock. AEntry is used as an index without a range check, so it must be one of the real entries,
// not kEntryCount.
void* CFxSQLite3Wrapper::Entry(TEntry AEntry) {
  // Acquire pairs with the release store in Resolve: a thread that sees the address also sees the
  // work done before it was published.
  void* address = gEntries[AEntry].load(std::memory_order_acquire);
  // Resolve throws if the library or the function cannot be had. An operation that normally
  // reports through a SQLite result code can therefore also raise an exception, typically on its
  // first use.
  return address ? address : Resolve(AEntry);
}

// The slow path of Entry: it loads the library if needed, looks up one function and caches its
// address. It never returns null; failures leave as exceptions, with the slot still empty.
void* CFxSQLite3Wrapper::Resolve(TEntry AEntry) {
  // Stops the build if the name table and the enumeration differ in length. It compares only the
  // counts, so it would not notice a different order.
  static_assert(kEntries == kEntryCount);
  // Held through both the load and the look-up, so that two threads cannot load the library at
  // once. The guard also releases the lock when one of the exceptions below is thrown.
  std::lock_guard<std::mutex> guard(LoadLock());
  // Looks again, because another thread may have filled the slot during the wait for the lock. If
  // threads A and B both find sqlite3_step empty and A gets the lock first, B finds A's address
  // here and does no look-up of its own.
  void* address = gEntries[AEntry].load(std::memory_order_acquire);
  if (address) return address;
  // The first function needed loads the library; the others reuse the handle and only look up
  // their own address.
  if (!gLibrary) {
    // A failed load leaves no handle, so the next call tries again.
    vcl::String name = gConfiguredName.empty() ? vcl::String(kSQLite3LibraryName) : gConfiguredName;
    os::Library::THandle library = os::Library::LoadLibrary(name);
    // Thrown before gLibrary and gLoadedName are touched. The name is moved away only after this
    // point, so the message can still show it.
    if (!library) throw ESQLite3WrapperLoadLibrary(vcl::Format(SSQLiteNotLoaded, {name}));
    gLibrary = library;
    gLoadedName = std::move(name);
  }
  // Functions are looked up one at a time, on demand. A library that lacks some of them is still
  // usable for the rest.
  address = os::Library::GetProcAddress(gLibrary, kEntryNames[AEntry]);
  // The library stays loaded and the slot stays null. Other operations go on working, while each
  // further call of this one repeats the look-up and throws again if the name is still not found.
  if (!address)
    throw ESQLite3WrapperLoadProcedure(vcl::Format(SSQLiteProcedureNotFound,
                                                   {vcl::String(kEntryNames[AEntry]), gLoadedName}));
  // Publishes the address to the readers in Entry that take no lock. It comes last, so a slot that
  // is not null can be called at once.
  gEntries[AEntry].store(address, std::memory_order_release);
  return address;
}

// Calls the library's function `name` through its cached address, with the operation's own type.
#define MV_SQLITE3_CALL(name, ...) \
  reinterpret_cast<decltype(&CFxSQLite3Wrapper::name)>(Entry(e_##name))(__VA_ARGS__)

// As in all the forwarders below, the macro turns the name into the index
// e_sqlite3_aggregate_context and casts the address to the type of this very member. The declared
// signature must therefore match the C function exactly: the compiler cannot check the cast, and a
// wrong parameter type would show only at run time.
void* CFxSQLite3Wrapper::sqlite3_aggregate_context(sqlite3_context* ACtx, int ANBytes) {
  return MV_SQLITE3_CALL(sqlite3_aggregate_context, ACtx, ANBytes);
}
// Registers for the whole process, not for one connection: the entry point runs for connections
// opened later.
int CFxSQLite3Wrapper::sqlite3_auto_extension(void (*AXEntryPoint)(void)) {
  return MV_SQLITE3_CALL(sqlite3_auto_extension, AXEntryPoint);
}
// Parameters count from 1, while result columns count from 0. With SQLITE_STATIC the memory must
// stay unchanged until the parameter is bound again or the statement is finalized;
// SQLITE_TRANSIENT has the library take a copy before this returns.
int CFxSQLite3Wrapper::sqlite3_bind_blob(sqlite3_stmt* APStmt, int AIndex, const void* AA3, int AN, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_blob, APStmt, AIndex, AA3, AN, AXDestroy);
}
int CFxSQLite3Wrapper::sqlite3_bind_double(sqlite3_stmt* APStmt, int AIndex, double AA3) {
  return MV_SQLITE3_CALL(sqlite3_bind_double, APStmt, AIndex, AA3);
}
int CFxSQLite3Wrapper::sqlite3_bind_int(sqlite3_stmt* APStmt, int AIndex, int AA3) {
  return MV_SQLITE3_CALL(sqlite3_bind_int, APStmt, AIndex, AA3);
}
int CFxSQLite3Wrapper::sqlite3_bind_int64(sqlite3_stmt* APStmt, int AIndex, sqlite3_int64 AA3) {
  return MV_SQLITE3_CALL(sqlite3_bind_int64, APStmt, AIndex, AA3);
}
int CFxSQLite3Wrapper::sqlite3_bind_null(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_bind_null, APStmt, AIndex);
}
int CFxSQLite3Wrapper::sqlite3_bind_parameter_count(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_count, APStmt);
}
// The name includes its prefix, as in ":id". The answer is 0 when there is no such parameter,
// which is never a valid index.
int CFxSQLite3Wrapper::sqlite3_bind_parameter_index(sqlite3_stmt* APStmt, const char* AZName) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_index, APStmt, AZName);
}
const char* CFxSQLite3Wrapper::sqlite3_bind_parameter_name(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_name, APStmt, AIndex);
}
// AA4 counts bytes, not characters; a negative value means up to the terminating zero.
int CFxSQLite3Wrapper::sqlite3_bind_text(sqlite3_stmt* APStmt, int AIndex, const char* AA3, int AA4, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_text, APStmt, AIndex, AA3, AA4, AXDestroy);
}
// The length is in bytes here too: three UTF-16 units such as "abc" are 6, not 3.
int CFxSQLite3Wrapper::sqlite3_bind_text16(sqlite3_stmt* APStmt, int AIndex, const void* AA3, int AA4, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_text16, APStmt, AIndex, AA3, AA4, AXDestroy);
}
int CFxSQLite3Wrapper::sqlite3_bind_value(sqlite3_stmt* APStmt, int AIndex, const sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_bind_value, APStmt, AIndex, AValue);
}
// Reserves AN zero bytes without a buffer, to be filled later through sqlite3_blob_open and
// sqlite3_blob_write.
int CFxSQLite3Wrapper::sqlite3_bind_zeroblob(sqlite3_stmt* APStmt, int AIndex, int AN) {
  return MV_SQLITE3_CALL(sqlite3_bind_zeroblob, APStmt, AIndex, AN);
}
int CFxSQLite3Wrapper::sqlite3_blob_bytes(sqlite3_blob* ABlob) {
  return MV_SQLITE3_CALL(sqlite3_blob_bytes, ABlob);
}
int CFxSQLite3Wrapper::sqlite3_blob_close(sqlite3_blob* ABlob) {
  return MV_SQLITE3_CALL(sqlite3_blob_close, ABlob);
}
int CFxSQLite3Wrapper::sqlite3_blob_open(sqlite3* ADb, const char* AZDb, const char* AZTable, const char* AZColumn, sqlite3_int64 AIRow, int AFlags, sqlite3_blob** APpBlob) {
  return MV_SQLITE3_CALL(sqlite3_blob_open, ADb, AZDb, AZTable, AZColumn, AIRow, AFlags, APpBlob);
}
int CFxSQLite3Wrapper::sqlite3_blob_read(sqlite3_blob* ABlob, void* Z, int N, int AIOffset) {
  return MV_SQLITE3_CALL(sqlite3_blob_read, ABlob, Z, N, AIOffset);
}
// Overwrites in place and cannot make the blob longer. With 10 bytes, writing 4 at offset 8 fails
// and changes nothing.
int CFxSQLite3Wrapper::sqlite3_blob_write(sqlite3_blob* ABlob, const void* AZ, int AN, int AIOffset) {
  return MV_SQLITE3_CALL(sqlite3_blob_write, ABlob, AZ, AN, AIOffset);
}
// A connection has one busy handler. Setting it replaces what sqlite3_busy_timeout installed, and
// the other way round.
int CFxSQLite3Wrapper::sqlite3_busy_handler(sqlite3* ADb, int (*AXCallback)(void*,int), void* AA3) {
  return MV_SQLITE3_CALL(sqlite3_busy_handler, ADb, AXCallback, AA3);
}
int CFxSQLite3Wrapper::sqlite3_busy_timeout(sqlite3* ADb, int AMs) {
  return MV_SQLITE3_CALL(sqlite3_busy_timeout, ADb, AMs);
}
int CFxSQLite3Wrapper::sqlite3_changes(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_changes, ADb);
}
// sqlite3_reset keeps the bound values, so a statement that is to be run again with empty
// parameters needs this call as well.
int CFxSQLite3Wrapper::sqlite3_clear_bindings(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_clear_bindings, APStmt);
}
// Answers SQLITE_BUSY and leaves the connection open while statements or blob handles on it are
// still open.
int CFxSQLite3Wrapper::sqlite3_close(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_close, ADb);
}
int CFxSQLite3Wrapper::sqlite3_collation_needed(sqlite3* ADb, void* AA2, void (*AXCallback)(void*,sqlite3*,int AETextRep,const char*)) {
  return MV_SQLITE3_CALL(sqlite3_collation_needed, ADb, AA2, AXCallback);
}
int CFxSQLite3Wrapper::sqlite3_collation_needed16(sqlite3* ADb, void* AA2, void (*AXCallback)(void*,sqlite3*,int AETextRep,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_collation_needed16, ADb, AA2, AXCallback);
}
// The memory belongs to the statement. It is lost at the next step, reset or finalize, or when the
// same column is read in another form, so copy what must last.
const void* CFxSQLite3Wrapper::sqlite3_column_blob(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_blob, APStmt, AICol);
}
// Ask for the length after sqlite3_column_blob or sqlite3_column_text, since the conversion done
// there can change it. For UTF-16 text, pair sqlite3_column_text16 with sqlite3_column_bytes16.
int CFxSQLite3Wrapper::sqlite3_column_bytes(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_bytes, APStmt, AICol);
}
int CFxSQLite3Wrapper::sqlite3_column_bytes16(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_bytes16, APStmt, AICol);
}
int CFxSQLite3Wrapper::sqlite3_column_count(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_column_count, APStmt);
}
// Exported only by a library built with column metadata. With another build the first call throws
// ESQLite3WrapperLoadProcedure.
const char* CFxSQLite3Wrapper::sqlite3_column_database_name(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_database_name, APStmt, AIndex);
}
const void* CFxSQLite3Wrapper::sqlite3_column_database_name16(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_database_name16, APStmt, AIndex);
}
const char* CFxSQLite3Wrapper::sqlite3_column_decltype(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_decltype, APStmt, AIndex);
}
const void* CFxSQLite3Wrapper::sqlite3_column_decltype16(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_decltype16, APStmt, AIndex);
}
double CFxSQLite3Wrapper::sqlite3_column_double(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_double, APStmt, AICol);
}
// Keeps only the low 32 bits: a stored 4294967297 (2^32 + 1) comes back as 1. Use
// sqlite3_column_int64 for row ids.
int CFxSQLite3Wrapper::sqlite3_column_int(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_int, APStmt, AICol);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_column_int64(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_int64, APStmt, AICol);
}
const char* CFxSQLite3Wrapper::sqlite3_column_name(sqlite3_stmt* APStmt, int N) {
  return MV_SQLITE3_CALL(sqlite3_column_name, APStmt, N);
}
const void* CFxSQLite3Wrapper::sqlite3_column_name16(sqlite3_stmt* APStmt, int N) {
  return MV_SQLITE3_CALL(sqlite3_column_name16, APStmt, N);
}
const char* CFxSQLite3Wrapper::sqlite3_column_origin_name(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_origin_name, APStmt, AIndex);
}
const void* CFxSQLite3Wrapper::sqlite3_column_origin_name16(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_origin_name16, APStmt, AIndex);
}
const char* CFxSQLite3Wrapper::sqlite3_column_table_name(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_table_name, APStmt, AIndex);
}
const void* CFxSQLite3Wrapper::sqlite3_column_table_name16(sqlite3_stmt* APStmt, int AIndex) {
  return MV_SQLITE3_CALL(sqlite3_column_table_name16, APStmt, AIndex);
}
const unsigned char* CFxSQLite3Wrapper::sqlite3_column_text(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_text, APStmt, AICol);
}
const void* CFxSQLite3Wrapper::sqlite3_column_text16(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_text16, APStmt, AICol);
}
// Ask before reading the value in another form; after a conversion the answer is no longer
// reliable.
int CFxSQLite3Wrapper::sqlite3_column_type(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_type, APStmt, AICol);
}
sqlite3_value* CFxSQLite3Wrapper::sqlite3_column_value(sqlite3_stmt* APStmt, int AICol) {
  return MV_SQLITE3_CALL(sqlite3_column_value, APStmt, AICol);
}
// A nonzero answer from the callback turns the commit into a rollback. The returned pointer is the
// argument of the hook that was replaced.
void* CFxSQLite3Wrapper::sqlite3_commit_hook(sqlite3* ADb, int (*AXCallback)(void*), void* AA3) {
  return MV_SQLITE3_CALL(sqlite3_commit_hook, ADb, AXCallback, AA3);
}
int CFxSQLite3Wrapper::sqlite3_complete(const char* ASql) {
  return MV_SQLITE3_CALL(sqlite3_complete, ASql);
}
int CFxSQLite3Wrapper::sqlite3_complete16(const void* ASql) {
  return MV_SQLITE3_CALL(sqlite3_complete16, ASql);
}
sqlite3* CFxSQLite3Wrapper::sqlite3_context_db_handle(sqlite3_context* ACtx) {
  return MV_SQLITE3_CALL(sqlite3_context_db_handle, ACtx);
}
int CFxSQLite3Wrapper::sqlite3_create_collation(sqlite3* ADb, const char* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation, ADb, AZName, AETextRep, APArg, AXCompare);
}
int CFxSQLite3Wrapper::sqlite3_create_collation16(sqlite3* ADb, const void* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation16, ADb, AZName, AETextRep, APArg, AXCompare);
}
// If this fails, the library does not call AXDestroy, and the caller has to release APArg itself.
int CFxSQLite3Wrapper::sqlite3_create_collation_v2(sqlite3* ADb, const char* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*), void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation_v2, ADb, AZName, AETextRep, APArg, AXCompare, AXDestroy);
}
// A scalar function passes AXFunc and leaves the other two null; an aggregate passes AXStep and
// AXFinal and leaves AXFunc null. An ANArg of -1 accepts any number of arguments.
int CFxSQLite3Wrapper::sqlite3_create_function(sqlite3* ADb, const char* AZFunctionName, int ANArg, int AETextRep, void* APApp, void (*AXFunc)(sqlite3_context*,int,sqlite3_value**), void (*AXStep)(sqlite3_context*,int,sqlite3_value**), void (*AXFinal)(sqlite3_context*)) {
  return MV_SQLITE3_CALL(sqlite3_create_function, ADb, AZFunctionName, ANArg, AETextRep, APApp, AXFunc, AXStep, AXFinal);
}
int CFxSQLite3Wrapper::sqlite3_create_function16(sqlite3* ADb, const void* AZFunctionName, int ANArg, int AETextRep, void* APApp, void (*AXFunc)(sqlite3_context*,int,sqlite3_value**), void (*AXStep)(sqlite3_context*,int,sqlite3_value**), void (*AXFinal)(sqlite3_context*)) {
  return MV_SQLITE3_CALL(sqlite3_create_function16, ADb, AZFunctionName, ANArg, AETextRep, APApp, AXFunc, AXStep, AXFinal);
}
int CFxSQLite3Wrapper::sqlite3_data_count(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_data_count, APStmt);
}
sqlite3* CFxSQLite3Wrapper::sqlite3_db_handle(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_db_handle, APStmt);
}
sqlite3_mutex* CFxSQLite3Wrapper::sqlite3_db_mutex(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_db_mutex, ADb);
}
int CFxSQLite3Wrapper::sqlite3_enable_load_extension(sqlite3* ADb, int AOnoff) {
  return MV_SQLITE3_CALL(sqlite3_enable_load_extension, ADb, AOnoff);
}
int CFxSQLite3Wrapper::sqlite3_enable_shared_cache(int AA1) {
  return MV_SQLITE3_CALL(sqlite3_enable_shared_cache, AA1);
}
int CFxSQLite3Wrapper::sqlite3_errcode(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_errcode, ADb);
}
// The text belongs to the library and may be overwritten by the next call on the connection, so
// copy it before cleaning up.
const char* CFxSQLite3Wrapper::sqlite3_errmsg(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_errmsg, ADb);
}
const void* CFxSQLite3Wrapper::sqlite3_errmsg16(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_errmsg16, ADb);
}
// A message returned through AErrmsg must be released with sqlite3_free. A nonzero answer from the
// callback ends the run with SQLITE_ABORT.
int CFxSQLite3Wrapper::sqlite3_exec(sqlite3* ADb, const char* ASql, int (*ACallback)(void*,int,char**,char**), void* AA4, char** AErrmsg) {
  return MV_SQLITE3_CALL(sqlite3_exec, ADb, ASql, ACallback, AA4, AErrmsg);
}
int CFxSQLite3Wrapper::sqlite3_extended_errcode(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_extended_errcode, ADb);
}
int CFxSQLite3Wrapper::sqlite3_extended_result_codes(sqlite3* ADb, int AOnoff) {
  return MV_SQLITE3_CALL(sqlite3_extended_result_codes, ADb, AOnoff);
}
int CFxSQLite3Wrapper::sqlite3_file_control(sqlite3* ADb, const char* AZDbName, int AOp, void* AA4) {
  return MV_SQLITE3_CALL(sqlite3_file_control, ADb, AZDbName, AOp, AA4);
}
// Reports the error of the last failed run, if there was one; the statement is gone either way. A
// null statement does nothing.
int CFxSQLite3Wrapper::sqlite3_finalize(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_finalize, APStmt);
}
// C++ allows returning a void expression, so the same macro form serves here. Memory the library
// allocated must come back through this call, not through free or delete.
void CFxSQLite3Wrapper::sqlite3_free(void* AA1) {
  return MV_SQLITE3_CALL(sqlite3_free, AA1);
}
void CFxSQLite3Wrapper::sqlite3_free_table(char** AResult) {
  return MV_SQLITE3_CALL(sqlite3_free_table, AResult);
}
int CFxSQLite3Wrapper::sqlite3_get_autocommit(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_get_autocommit, ADb);
}
void* CFxSQLite3Wrapper::sqlite3_get_auxdata(sqlite3_context* ACtx, int N) {
  return MV_SQLITE3_CALL(sqlite3_get_auxdata, ACtx, N);
}
// The row count leaves out the headings: 2 rows of 3 columns give 9 strings, the first 3 being
// column names. Release the table with sqlite3_free_table, not sqlite3_free.
int CFxSQLite3Wrapper::sqlite3_get_table(sqlite3* ADb, const char* AZSql, char*** APazResult, int* APnRow, int* APnColumn, char** APzErrmsg) {
  return MV_SQLITE3_CALL(sqlite3_get_table, ADb, AZSql, APazResult, APnRow, APnColumn, APzErrmsg);
}
// With no further arguments __VA_ARGS__ is empty and the macro ends in a plain "()".
int CFxSQLite3Wrapper::sqlite3_initialize() {
  return MV_SQLITE3_CALL(sqlite3_initialize);
}
// May be called from another thread than the one running the statement, but the connection must
// not be closed meanwhile.
void CFxSQLite3Wrapper::sqlite3_interrupt(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_interrupt, ADb);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_last_insert_rowid(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_last_insert_rowid, ADb);
}
const char* CFxSQLite3Wrapper::sqlite3_libversion() {
  return MV_SQLITE3_CALL(sqlite3_libversion);
}
int CFxSQLite3Wrapper::sqlite3_libversion_number() {
  return MV_SQLITE3_CALL(sqlite3_libversion_number);
}
int CFxSQLite3Wrapper::sqlite3_limit(sqlite3* ADb, int AId, int ANewVal) {
  return MV_SQLITE3_CALL(sqlite3_limit, ADb, AId, ANewVal);
}
int CFxSQLite3Wrapper::sqlite3_load_extension(sqlite3* ADb, const char* AZFile, const char* AZProc, char** APzErrMsg) {
  return MV_SQLITE3_CALL(sqlite3_load_extension, ADb, AZFile, AZProc, APzErrMsg);
}
void* CFxSQLite3Wrapper::sqlite3_malloc(int AA1) {
  return MV_SQLITE3_CALL(sqlite3_malloc, AA1);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_memory_highwater(int AResetFlag) {
  return MV_SQLITE3_CALL(sqlite3_memory_highwater, AResetFlag);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_memory_used() {
  return MV_SQLITE3_CALL(sqlite3_memory_used);
}
sqlite3_mutex* CFxSQLite3Wrapper::sqlite3_mutex_alloc(int AA1) {
  return MV_SQLITE3_CALL(sqlite3_mutex_alloc, AA1);
}
void CFxSQLite3Wrapper::sqlite3_mutex_enter(sqlite3_mutex* AMutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_enter, AMutex);
}
void CFxSQLite3Wrapper::sqlite3_mutex_free(sqlite3_mutex* AMutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_free, AMutex);
}
void CFxSQLite3Wrapper::sqlite3_mutex_leave(sqlite3_mutex* AMutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_leave, AMutex);
}
int CFxSQLite3Wrapper::sqlite3_mutex_try(sqlite3_mutex* AMutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_try, AMutex);
}
// A null APStmt asks for the first statement of the connection, which allows a loop that finalizes
// what is left before sqlite3_close.
sqlite3_stmt* CFxSQLite3Wrapper::sqlite3_next_stmt(sqlite3* APDb, sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_next_stmt, APDb, APStmt);
}
// A failed open usually still hands out a connection. Read its error message, then close it, or it
// leaks.
int CFxSQLite3Wrapper::sqlite3_open(const char* AFilename, sqlite3** APpDb) {
  return MV_SQLITE3_CALL(sqlite3_open, AFilename, APpDb);
}
int CFxSQLite3Wrapper::sqlite3_open16(const void* AFilename, sqlite3** APpDb) {
  return MV_SQLITE3_CALL(sqlite3_open16, AFilename, APpDb);
}
// AFlags needs SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE; to create a missing file, combine
// the latter with SQLITE_OPEN_CREATE (0x2 | 0x4 = 0x6). A null AZVfs picks the default one.
int CFxSQLite3Wrapper::sqlite3_open_v2(const char* AFilename, sqlite3** APpDb, int AFlags, const char* AZVfs) {
  return MV_SQLITE3_CALL(sqlite3_open_v2, AFilename, APpDb, AFlags, AZVfs);
}
int CFxSQLite3Wrapper::sqlite3_os_end() {
  return MV_SQLITE3_CALL(sqlite3_os_end);
}
int CFxSQLite3Wrapper::sqlite3_os_init() {
  return MV_SQLITE3_CALL(sqlite3_os_init);
}
int CFxSQLite3Wrapper::sqlite3_prepare(sqlite3* ADb, const char* AZSql, int ANByte, sqlite3_stmt** APpStmt, const char** APzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare, ADb, AZSql, ANByte, APpStmt, APzTail);
}
int CFxSQLite3Wrapper::sqlite3_prepare16(sqlite3* ADb, const void* AZSql, int ANByte, sqlite3_stmt** APpStmt, const void** APzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare16, ADb, AZSql, ANByte, APpStmt, APzTail);
}
int CFxSQLite3Wrapper::sqlite3_prepare16_v2(sqlite3* ADb, const void* AZSql, int ANByte, sqlite3_stmt** APpStmt, const void** APzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare16_v2, ADb, AZSql, ANByte, APpStmt, APzTail);
}
// Compiles only the first statement and points APzTail behind it, so a script is run by preparing
// again from there. Blank or comment-only text gives SQLITE_OK with a null statement.
int CFxSQLite3Wrapper::sqlite3_prepare_v2(sqlite3* ADb, const char* AZSql, int ANByte, sqlite3_stmt** APpStmt, const char** APzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare_v2, ADb, AZSql, ANByte, APpStmt, APzTail);
}
void CFxSQLite3Wrapper::sqlite3_progress_handler(sqlite3* ADb, int AA2, int (*AXCallback)(void*), void* AA4) {
  return MV_SQLITE3_CALL(sqlite3_progress_handler, ADb, AA2, AXCallback, AA4);
}
void CFxSQLite3Wrapper::sqlite3_randomness(int N, void* P) {
  return MV_SQLITE3_CALL(sqlite3_randomness, N, P);
}
// On failure it returns null and the old block stays valid, so keep the old pointer until the
// result is checked.
void* CFxSQLite3Wrapper::sqlite3_realloc(void* AA1, int AA2) {
  return MV_SQLITE3_CALL(sqlite3_realloc, AA1, AA2);
}
int CFxSQLite3Wrapper::sqlite3_release_memory(int AA1) {
  return MV_SQLITE3_CALL(sqlite3_release_memory, AA1);
}
// An error code here repeats the failure of the last step; the statement has been reset all the
// same.
int CFxSQLite3Wrapper::sqlite3_reset(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_reset, APStmt);
}
void CFxSQLite3Wrapper::sqlite3_reset_auto_extension() {
  return MV_SQLITE3_CALL(sqlite3_reset_auto_extension);
}
void CFxSQLite3Wrapper::sqlite3_result_blob(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_blob, ACtx, AA2, AA3, AXDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_double(sqlite3_context* ACtx, double AA2) {
  return MV_SQLITE3_CALL(sqlite3_result_double, ACtx, AA2);
}
void CFxSQLite3Wrapper::sqlite3_result_error(sqlite3_context* ACtx, const char* AA2, int AA3) {
  return MV_SQLITE3_CALL(sqlite3_result_error, ACtx, AA2, AA3);
}
void CFxSQLite3Wrapper::sqlite3_result_error16(sqlite3_context* ACtx, const void* AA2, int AA3) {
  return MV_SQLITE3_CALL(sqlite3_result_error16, ACtx, AA2, AA3);
}
// Call this after sqlite3_result_error, which sets the code back to SQLITE_ERROR.
void CFxSQLite3Wrapper::sqlite3_result_error_code(sqlite3_context* ACtx, int AA2) {
  return MV_SQLITE3_CALL(sqlite3_result_error_code, ACtx, AA2);
}
void CFxSQLite3Wrapper::sqlite3_result_error_nomem(sqlite3_context* ACtx) {
  return MV_SQLITE3_CALL(sqlite3_result_error_nomem, ACtx);
}
void CFxSQLite3Wrapper::sqlite3_result_error_toobig(sqlite3_context* ACtx) {
  return MV_SQLITE3_CALL(sqlite3_result_error_toobig, ACtx);
}
void CFxSQLite3Wrapper::sqlite3_result_int(sqlite3_context* ACtx, int AA2) {
  return MV_SQLITE3_CALL(sqlite3_result_int, ACtx, AA2);
}
void CFxSQLite3Wrapper::sqlite3_result_int64(sqlite3_context* ACtx, sqlite3_int64 AA2) {
  return MV_SQLITE3_CALL(sqlite3_result_int64, ACtx, AA2);
}
void CFxSQLite3Wrapper::sqlite3_result_null(sqlite3_context* ACtx) {
  return MV_SQLITE3_CALL(sqlite3_result_null, ACtx);
}
void CFxSQLite3Wrapper::sqlite3_result_text(sqlite3_context* ACtx, const char* AA2, int AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text, ACtx, AA2, AA3, AXDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16, ACtx, AA2, AA3, AXDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16be(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16be, ACtx, AA2, AA3, AXDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16le(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16le, ACtx, AA2, AA3, AXDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_value(sqlite3_context* ACtx, sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_result_value, ACtx, AValue);
}
void CFxSQLite3Wrapper::sqlite3_result_zeroblob(sqlite3_context* ACtx, int AN) {
  return MV_SQLITE3_CALL(sqlite3_result_zeroblob, ACtx, AN);
}
// Despite its name, AXDestroy is the hook itself: the library calls it with AA3 when a transaction
// rolls back.
void* CFxSQLite3Wrapper::sqlite3_rollback_hook(sqlite3* ADb, void (*AXDestroy)(void*), void* AA3) {
  return MV_SQLITE3_CALL(sqlite3_rollback_hook, ADb, AXDestroy, AA3);
}
int CFxSQLite3Wrapper::sqlite3_set_authorizer(sqlite3* ADb, int (*AXAuth)(void*,int,const char*,const char*,const char*,const char*), void* APUserData) {
  return MV_SQLITE3_CALL(sqlite3_set_authorizer, ADb, AXAuth, APUserData);
}
// The library may drop the data at any time, even before this returns. Do not use AA3 afterwards,
// and be ready for null from sqlite3_get_auxdata.
void CFxSQLite3Wrapper::sqlite3_set_auxdata(sqlite3_context* ACtx, int N, void* AA3, void (*AXDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_set_auxdata, ACtx, N, AA3, AXDestroy);
}
// Belongs before FinalizeSQLite3WrapperUnit; called after it, this would load the library again
// just to shut it down.
int CFxSQLite3Wrapper::sqlite3_shutdown() {
  return MV_SQLITE3_CALL(sqlite3_shutdown);
}
int CFxSQLite3Wrapper::sqlite3_sleep(int AA1) {
  return MV_SQLITE3_CALL(sqlite3_sleep, AA1);
}
void CFxSQLite3Wrapper::sqlite3_soft_heap_limit(int N) {
  return MV_SQLITE3_CALL(sqlite3_soft_heap_limit, N);
}
const char* CFxSQLite3Wrapper::sqlite3_sourceid() {
  return MV_SQLITE3_CALL(sqlite3_sourceid);
}
const char* CFxSQLite3Wrapper::sqlite3_sql(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_sql, APStmt);
}
// SQLITE_ROW means a row can be read, SQLITE_DONE that the run has ended; neither is SQLITE_OK, so
// a test for that alone takes success for failure.
int CFxSQLite3Wrapper::sqlite3_step(sqlite3_stmt* APStmt) {
  return MV_SQLITE3_CALL(sqlite3_step, APStmt);
}
int CFxSQLite3Wrapper::sqlite3_table_column_metadata(sqlite3* ADb, const char* AZDbName, const char* AZTableName, const char* AZColumnName, const char** APzDataType, const char** APzCollSeq, int* APNotNull, int* APPrimaryKey, int* APAutoinc) {
  return MV_SQLITE3_CALL(sqlite3_table_column_metadata, ADb, AZDbName, AZTableName, AZColumnName, APzDataType, APzCollSeq, APNotNull, APPrimaryKey, APAutoinc);
}
int CFxSQLite3Wrapper::sqlite3_threadsafe() {
  return MV_SQLITE3_CALL(sqlite3_threadsafe);
}
int CFxSQLite3Wrapper::sqlite3_total_changes(sqlite3* ADb) {
  return MV_SQLITE3_CALL(sqlite3_total_changes, ADb);
}
// The callback must not change the connection that called it, nor prepare or step statements on
// it.
void* CFxSQLite3Wrapper::sqlite3_update_hook(sqlite3* ADb, void (*AXCallback)(void *, int, const char*,const char*,sqlite3_int64), void* AA3) {
  return MV_SQLITE3_CALL(sqlite3_update_hook, ADb, AXCallback, AA3);
}
void* CFxSQLite3Wrapper::sqlite3_user_data(sqlite3_context* ACtx) {
  return MV_SQLITE3_CALL(sqlite3_user_data, ACtx);
}
const void* CFxSQLite3Wrapper::sqlite3_value_blob(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_blob, AValue);
}
int CFxSQLite3Wrapper::sqlite3_value_bytes(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_bytes, AValue);
}
int CFxSQLite3Wrapper::sqlite3_value_bytes16(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_bytes16, AValue);
}
double CFxSQLite3Wrapper::sqlite3_value_double(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_double, AValue);
}
int CFxSQLite3Wrapper::sqlite3_value_int(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_int, AValue);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_value_int64(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_int64, AValue);
}
// Tries to read text as a number first: "12" answers SQLITE_INTEGER, while "abc" stays
// SQLITE3_TEXT.
int CFxSQLite3Wrapper::sqlite3_value_numeric_type(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_numeric_type, AValue);
}
const unsigned char* CFxSQLite3Wrapper::sqlite3_value_text(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_text, AValue);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_text16, AValue);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16be(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_text16be, AValue);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16le(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_text16le, AValue);
}
int CFxSQLite3Wrapper::sqlite3_value_type(sqlite3_value* AValue) {
  return MV_SQLITE3_CALL(sqlite3_value_type, AValue);
}
sqlite3_vfs* CFxSQLite3Wrapper::sqlite3_vfs_find(const char* AZVfsName) {
  return MV_SQLITE3_CALL(sqlite3_vfs_find, AZVfsName);
}
int CFxSQLite3Wrapper::sqlite3_vfs_register(sqlite3_vfs* AVfs, int AMakeDflt) {
  return MV_SQLITE3_CALL(sqlite3_vfs_register, AVfs, AMakeDflt);
}
int CFxSQLite3Wrapper::sqlite3_vfs_unregister(sqlite3_vfs* AVfs) {
  return MV_SQLITE3_CALL(sqlite3_vfs_unregister, AVfs);
}
// The result is allocated by the library and must be released with sqlite3_free. AArgs is used up
// by the call, so the caller can only va_end it afterwards.
char* CFxSQLite3Wrapper::sqlite3_vmprintf(const char* AA1, va_list AArgs) {
  return MV_SQLITE3_CALL(sqlite3_vmprintf, AA1, AArgs);
}

}  // namespace data
