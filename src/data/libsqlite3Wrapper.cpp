// The SQLite 3 library loaded by name; see libsqlite3Wrapper.h.
#include "data/libsqlite3Wrapper.h"

#include <atomic>
#include <mutex>

#include "base/Format.h"
#include "os/Library.h"

namespace data {

namespace {

#define MV_SQLITE3_ENTRY_NAME(name) u"" #name,
const char16_t* const kEntryNames[] = {MV_SQLITE3_ENTRIES(MV_SQLITE3_ENTRY_NAME)};
#undef MV_SQLITE3_ENTRY_NAME

constexpr int kEntries = static_cast<int>(sizeof(kEntryNames) / sizeof(kEntryNames[0]));

// The load and the look-ups run under this lock; calls read the cached addresses without it.
std::mutex& LoadLock() {
  static std::mutex lock;
  return lock;
}

// All three are guarded by LoadLock; the addresses are also read without it (acquire).
os::Library::THandle gLibrary = nullptr;
vcl::String gLoadedName;
vcl::String gConfiguredName;
std::atomic<void*> gEntries[kEntries];

}  // namespace

void SetSQLite3LibraryName(const vcl::String& AName) {
  std::lock_guard<std::mutex> guard(LoadLock());
  gConfiguredName = AName;
}

vcl::String SQLite3LibraryName() {
  std::lock_guard<std::mutex> guard(LoadLock());
  return gConfiguredName.empty() ? vcl::String(kSQLite3LibraryName) : gConfiguredName;
}

void FinalizeSQLite3WrapperUnit() noexcept {
  std::lock_guard<std::mutex> guard(LoadLock());
  for (auto& entry : gEntries) entry.store(nullptr, std::memory_order_release);
  if (gLibrary) os::Library::FreeLibrary(gLibrary);
  gLibrary = nullptr;
  gLoadedName.clear();
}

void* CFxSQLite3Wrapper::Entry(TEntry AEntry) {
  void* address = gEntries[AEntry].load(std::memory_order_acquire);
  return address ? address : Resolve(AEntry);
}

void* CFxSQLite3Wrapper::Resolve(TEntry AEntry) {
  static_assert(kEntries == kEntryCount);
  std::lock_guard<std::mutex> guard(LoadLock());
  void* address = gEntries[AEntry].load(std::memory_order_acquire);
  if (address) return address;
  if (!gLibrary) {
    // A failed load leaves no handle, so the next call tries again.
    vcl::String name = gConfiguredName.empty() ? vcl::String(kSQLite3LibraryName) : gConfiguredName;
    os::Library::THandle library = os::Library::LoadLibrary(name);
    if (!library) throw ESQLite3WrapperLoadLibrary(vcl::Format(u"Knihovnu %s se nepodařilo nahrát.", {name}));
    gLibrary = library;
    gLoadedName = std::move(name);
  }
  address = os::Library::GetProcAddress(gLibrary, kEntryNames[AEntry]);
  if (!address)
    throw ESQLite3WrapperLoadProcedure(vcl::Format(u"Proceduru %s se nepodařilo dohledat v knihovně %s.",
                                                   {vcl::String(kEntryNames[AEntry]), gLoadedName}));
  gEntries[AEntry].store(address, std::memory_order_release);
  return address;
}

// Calls the library's function `name` through its cached address, with the operation's own type.
#define MV_SQLITE3_CALL(name, ...) \
  reinterpret_cast<decltype(&CFxSQLite3Wrapper::name)>(Entry(e_##name))(__VA_ARGS__)

void* CFxSQLite3Wrapper::sqlite3_aggregate_context(sqlite3_context* ctx, int nBytes) {
  return MV_SQLITE3_CALL(sqlite3_aggregate_context, ctx, nBytes);
}
int CFxSQLite3Wrapper::sqlite3_auto_extension(void (*xEntryPoint)(void)) {
  return MV_SQLITE3_CALL(sqlite3_auto_extension, xEntryPoint);
}
int CFxSQLite3Wrapper::sqlite3_bind_blob(sqlite3_stmt* pStmt, int index, const void* a3, int n, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_blob, pStmt, index, a3, n, xDestroy);
}
int CFxSQLite3Wrapper::sqlite3_bind_double(sqlite3_stmt* pStmt, int index, double a3) {
  return MV_SQLITE3_CALL(sqlite3_bind_double, pStmt, index, a3);
}
int CFxSQLite3Wrapper::sqlite3_bind_int(sqlite3_stmt* pStmt, int index, int a3) {
  return MV_SQLITE3_CALL(sqlite3_bind_int, pStmt, index, a3);
}
int CFxSQLite3Wrapper::sqlite3_bind_int64(sqlite3_stmt* pStmt, int index, sqlite3_int64 a3) {
  return MV_SQLITE3_CALL(sqlite3_bind_int64, pStmt, index, a3);
}
int CFxSQLite3Wrapper::sqlite3_bind_null(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_bind_null, pStmt, index);
}
int CFxSQLite3Wrapper::sqlite3_bind_parameter_count(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_count, pStmt);
}
int CFxSQLite3Wrapper::sqlite3_bind_parameter_index(sqlite3_stmt* pStmt, const char* zName) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_index, pStmt, zName);
}
const char* CFxSQLite3Wrapper::sqlite3_bind_parameter_name(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_bind_parameter_name, pStmt, index);
}
int CFxSQLite3Wrapper::sqlite3_bind_text(sqlite3_stmt* pStmt, int index, const char* a3, int a4, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_text, pStmt, index, a3, a4, xDestroy);
}
int CFxSQLite3Wrapper::sqlite3_bind_text16(sqlite3_stmt* pStmt, int index, const void* a3, int a4, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_bind_text16, pStmt, index, a3, a4, xDestroy);
}
int CFxSQLite3Wrapper::sqlite3_bind_value(sqlite3_stmt* pStmt, int index, const sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_bind_value, pStmt, index, value);
}
int CFxSQLite3Wrapper::sqlite3_bind_zeroblob(sqlite3_stmt* pStmt, int index, int n) {
  return MV_SQLITE3_CALL(sqlite3_bind_zeroblob, pStmt, index, n);
}
int CFxSQLite3Wrapper::sqlite3_blob_bytes(sqlite3_blob* blob) {
  return MV_SQLITE3_CALL(sqlite3_blob_bytes, blob);
}
int CFxSQLite3Wrapper::sqlite3_blob_close(sqlite3_blob* blob) {
  return MV_SQLITE3_CALL(sqlite3_blob_close, blob);
}
int CFxSQLite3Wrapper::sqlite3_blob_open(sqlite3* db, const char* zDb, const char* zTable, const char* zColumn, sqlite3_int64 iRow, int flags, sqlite3_blob** ppBlob) {
  return MV_SQLITE3_CALL(sqlite3_blob_open, db, zDb, zTable, zColumn, iRow, flags, ppBlob);
}
int CFxSQLite3Wrapper::sqlite3_blob_read(sqlite3_blob* blob, void* Z, int N, int iOffset) {
  return MV_SQLITE3_CALL(sqlite3_blob_read, blob, Z, N, iOffset);
}
int CFxSQLite3Wrapper::sqlite3_blob_write(sqlite3_blob* blob, const void* z, int n, int iOffset) {
  return MV_SQLITE3_CALL(sqlite3_blob_write, blob, z, n, iOffset);
}
int CFxSQLite3Wrapper::sqlite3_busy_handler(sqlite3* db, int (*xCallback)(void*,int), void* a3) {
  return MV_SQLITE3_CALL(sqlite3_busy_handler, db, xCallback, a3);
}
int CFxSQLite3Wrapper::sqlite3_busy_timeout(sqlite3* db, int ms) {
  return MV_SQLITE3_CALL(sqlite3_busy_timeout, db, ms);
}
int CFxSQLite3Wrapper::sqlite3_changes(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_changes, db);
}
int CFxSQLite3Wrapper::sqlite3_clear_bindings(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_clear_bindings, pStmt);
}
int CFxSQLite3Wrapper::sqlite3_close(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_close, db);
}
int CFxSQLite3Wrapper::sqlite3_collation_needed(sqlite3* db, void* a2, void (*xCallback)(void*,sqlite3*,int eTextRep,const char*)) {
  return MV_SQLITE3_CALL(sqlite3_collation_needed, db, a2, xCallback);
}
int CFxSQLite3Wrapper::sqlite3_collation_needed16(sqlite3* db, void* a2, void (*xCallback)(void*,sqlite3*,int eTextRep,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_collation_needed16, db, a2, xCallback);
}
const void* CFxSQLite3Wrapper::sqlite3_column_blob(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_blob, pStmt, iCol);
}
int CFxSQLite3Wrapper::sqlite3_column_bytes(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_bytes, pStmt, iCol);
}
int CFxSQLite3Wrapper::sqlite3_column_bytes16(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_bytes16, pStmt, iCol);
}
int CFxSQLite3Wrapper::sqlite3_column_count(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_column_count, pStmt);
}
const char* CFxSQLite3Wrapper::sqlite3_column_database_name(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_database_name, pStmt, index);
}
const void* CFxSQLite3Wrapper::sqlite3_column_database_name16(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_database_name16, pStmt, index);
}
const char* CFxSQLite3Wrapper::sqlite3_column_decltype(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_decltype, pStmt, index);
}
const void* CFxSQLite3Wrapper::sqlite3_column_decltype16(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_decltype16, pStmt, index);
}
double CFxSQLite3Wrapper::sqlite3_column_double(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_double, pStmt, iCol);
}
int CFxSQLite3Wrapper::sqlite3_column_int(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_int, pStmt, iCol);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_column_int64(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_int64, pStmt, iCol);
}
const char* CFxSQLite3Wrapper::sqlite3_column_name(sqlite3_stmt* pStmt, int N) {
  return MV_SQLITE3_CALL(sqlite3_column_name, pStmt, N);
}
const void* CFxSQLite3Wrapper::sqlite3_column_name16(sqlite3_stmt* pStmt, int N) {
  return MV_SQLITE3_CALL(sqlite3_column_name16, pStmt, N);
}
const char* CFxSQLite3Wrapper::sqlite3_column_origin_name(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_origin_name, pStmt, index);
}
const void* CFxSQLite3Wrapper::sqlite3_column_origin_name16(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_origin_name16, pStmt, index);
}
const char* CFxSQLite3Wrapper::sqlite3_column_table_name(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_table_name, pStmt, index);
}
const void* CFxSQLite3Wrapper::sqlite3_column_table_name16(sqlite3_stmt* pStmt, int index) {
  return MV_SQLITE3_CALL(sqlite3_column_table_name16, pStmt, index);
}
const unsigned char* CFxSQLite3Wrapper::sqlite3_column_text(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_text, pStmt, iCol);
}
const void* CFxSQLite3Wrapper::sqlite3_column_text16(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_text16, pStmt, iCol);
}
int CFxSQLite3Wrapper::sqlite3_column_type(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_type, pStmt, iCol);
}
sqlite3_value* CFxSQLite3Wrapper::sqlite3_column_value(sqlite3_stmt* pStmt, int iCol) {
  return MV_SQLITE3_CALL(sqlite3_column_value, pStmt, iCol);
}
void* CFxSQLite3Wrapper::sqlite3_commit_hook(sqlite3* db, int (*xCallback)(void*), void* a3) {
  return MV_SQLITE3_CALL(sqlite3_commit_hook, db, xCallback, a3);
}
int CFxSQLite3Wrapper::sqlite3_complete(const char* sql) {
  return MV_SQLITE3_CALL(sqlite3_complete, sql);
}
int CFxSQLite3Wrapper::sqlite3_complete16(const void* sql) {
  return MV_SQLITE3_CALL(sqlite3_complete16, sql);
}
sqlite3* CFxSQLite3Wrapper::sqlite3_context_db_handle(sqlite3_context* ctx) {
  return MV_SQLITE3_CALL(sqlite3_context_db_handle, ctx);
}
int CFxSQLite3Wrapper::sqlite3_create_collation(sqlite3* db, const char* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation, db, zName, eTextRep, pArg, xCompare);
}
int CFxSQLite3Wrapper::sqlite3_create_collation16(sqlite3* db, const void* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation16, db, zName, eTextRep, pArg, xCompare);
}
int CFxSQLite3Wrapper::sqlite3_create_collation_v2(sqlite3* db, const char* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*), void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_create_collation_v2, db, zName, eTextRep, pArg, xCompare, xDestroy);
}
int CFxSQLite3Wrapper::sqlite3_create_function(sqlite3* db, const char* zFunctionName, int nArg, int eTextRep, void* pApp, void (*xFunc)(sqlite3_context*,int,sqlite3_value**), void (*xStep)(sqlite3_context*,int,sqlite3_value**), void (*xFinal)(sqlite3_context*)) {
  return MV_SQLITE3_CALL(sqlite3_create_function, db, zFunctionName, nArg, eTextRep, pApp, xFunc, xStep, xFinal);
}
int CFxSQLite3Wrapper::sqlite3_create_function16(sqlite3* db, const void* zFunctionName, int nArg, int eTextRep, void* pApp, void (*xFunc)(sqlite3_context*,int,sqlite3_value**), void (*xStep)(sqlite3_context*,int,sqlite3_value**), void (*xFinal)(sqlite3_context*)) {
  return MV_SQLITE3_CALL(sqlite3_create_function16, db, zFunctionName, nArg, eTextRep, pApp, xFunc, xStep, xFinal);
}
int CFxSQLite3Wrapper::sqlite3_data_count(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_data_count, pStmt);
}
sqlite3* CFxSQLite3Wrapper::sqlite3_db_handle(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_db_handle, pStmt);
}
sqlite3_mutex* CFxSQLite3Wrapper::sqlite3_db_mutex(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_db_mutex, db);
}
int CFxSQLite3Wrapper::sqlite3_enable_load_extension(sqlite3* db, int onoff) {
  return MV_SQLITE3_CALL(sqlite3_enable_load_extension, db, onoff);
}
int CFxSQLite3Wrapper::sqlite3_enable_shared_cache(int a1) {
  return MV_SQLITE3_CALL(sqlite3_enable_shared_cache, a1);
}
int CFxSQLite3Wrapper::sqlite3_errcode(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_errcode, db);
}
const char* CFxSQLite3Wrapper::sqlite3_errmsg(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_errmsg, db);
}
const void* CFxSQLite3Wrapper::sqlite3_errmsg16(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_errmsg16, db);
}
int CFxSQLite3Wrapper::sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*,int,char**,char**), void* a4, char** errmsg) {
  return MV_SQLITE3_CALL(sqlite3_exec, db, sql, callback, a4, errmsg);
}
int CFxSQLite3Wrapper::sqlite3_extended_errcode(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_extended_errcode, db);
}
int CFxSQLite3Wrapper::sqlite3_extended_result_codes(sqlite3* db, int onoff) {
  return MV_SQLITE3_CALL(sqlite3_extended_result_codes, db, onoff);
}
int CFxSQLite3Wrapper::sqlite3_file_control(sqlite3* db, const char* zDbName, int op, void* a4) {
  return MV_SQLITE3_CALL(sqlite3_file_control, db, zDbName, op, a4);
}
int CFxSQLite3Wrapper::sqlite3_finalize(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_finalize, pStmt);
}
void CFxSQLite3Wrapper::sqlite3_free(void* a1) {
  return MV_SQLITE3_CALL(sqlite3_free, a1);
}
void CFxSQLite3Wrapper::sqlite3_free_table(char** result) {
  return MV_SQLITE3_CALL(sqlite3_free_table, result);
}
int CFxSQLite3Wrapper::sqlite3_get_autocommit(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_get_autocommit, db);
}
void* CFxSQLite3Wrapper::sqlite3_get_auxdata(sqlite3_context* ctx, int N) {
  return MV_SQLITE3_CALL(sqlite3_get_auxdata, ctx, N);
}
int CFxSQLite3Wrapper::sqlite3_get_table(sqlite3* db, const char* zSql, char*** pazResult, int* pnRow, int* pnColumn, char** pzErrmsg) {
  return MV_SQLITE3_CALL(sqlite3_get_table, db, zSql, pazResult, pnRow, pnColumn, pzErrmsg);
}
int CFxSQLite3Wrapper::sqlite3_initialize() {
  return MV_SQLITE3_CALL(sqlite3_initialize);
}
void CFxSQLite3Wrapper::sqlite3_interrupt(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_interrupt, db);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_last_insert_rowid(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_last_insert_rowid, db);
}
const char* CFxSQLite3Wrapper::sqlite3_libversion() {
  return MV_SQLITE3_CALL(sqlite3_libversion);
}
int CFxSQLite3Wrapper::sqlite3_libversion_number() {
  return MV_SQLITE3_CALL(sqlite3_libversion_number);
}
int CFxSQLite3Wrapper::sqlite3_limit(sqlite3* db, int id, int newVal) {
  return MV_SQLITE3_CALL(sqlite3_limit, db, id, newVal);
}
int CFxSQLite3Wrapper::sqlite3_load_extension(sqlite3* db, const char* zFile, const char* zProc, char** pzErrMsg) {
  return MV_SQLITE3_CALL(sqlite3_load_extension, db, zFile, zProc, pzErrMsg);
}
void* CFxSQLite3Wrapper::sqlite3_malloc(int a1) {
  return MV_SQLITE3_CALL(sqlite3_malloc, a1);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_memory_highwater(int resetFlag) {
  return MV_SQLITE3_CALL(sqlite3_memory_highwater, resetFlag);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_memory_used() {
  return MV_SQLITE3_CALL(sqlite3_memory_used);
}
sqlite3_mutex* CFxSQLite3Wrapper::sqlite3_mutex_alloc(int a1) {
  return MV_SQLITE3_CALL(sqlite3_mutex_alloc, a1);
}
void CFxSQLite3Wrapper::sqlite3_mutex_enter(sqlite3_mutex* mutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_enter, mutex);
}
void CFxSQLite3Wrapper::sqlite3_mutex_free(sqlite3_mutex* mutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_free, mutex);
}
void CFxSQLite3Wrapper::sqlite3_mutex_leave(sqlite3_mutex* mutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_leave, mutex);
}
int CFxSQLite3Wrapper::sqlite3_mutex_try(sqlite3_mutex* mutex) {
  return MV_SQLITE3_CALL(sqlite3_mutex_try, mutex);
}
sqlite3_stmt* CFxSQLite3Wrapper::sqlite3_next_stmt(sqlite3* pDb, sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_next_stmt, pDb, pStmt);
}
int CFxSQLite3Wrapper::sqlite3_open(const char* filename, sqlite3** ppDb) {
  return MV_SQLITE3_CALL(sqlite3_open, filename, ppDb);
}
int CFxSQLite3Wrapper::sqlite3_open16(const void* filename, sqlite3** ppDb) {
  return MV_SQLITE3_CALL(sqlite3_open16, filename, ppDb);
}
int CFxSQLite3Wrapper::sqlite3_open_v2(const char* filename, sqlite3** ppDb, int flags, const char* zVfs) {
  return MV_SQLITE3_CALL(sqlite3_open_v2, filename, ppDb, flags, zVfs);
}
int CFxSQLite3Wrapper::sqlite3_os_end() {
  return MV_SQLITE3_CALL(sqlite3_os_end);
}
int CFxSQLite3Wrapper::sqlite3_os_init() {
  return MV_SQLITE3_CALL(sqlite3_os_init);
}
int CFxSQLite3Wrapper::sqlite3_prepare(sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare, db, zSql, nByte, ppStmt, pzTail);
}
int CFxSQLite3Wrapper::sqlite3_prepare16(sqlite3* db, const void* zSql, int nByte, sqlite3_stmt** ppStmt, const void** pzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare16, db, zSql, nByte, ppStmt, pzTail);
}
int CFxSQLite3Wrapper::sqlite3_prepare16_v2(sqlite3* db, const void* zSql, int nByte, sqlite3_stmt** ppStmt, const void** pzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare16_v2, db, zSql, nByte, ppStmt, pzTail);
}
int CFxSQLite3Wrapper::sqlite3_prepare_v2(sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail) {
  return MV_SQLITE3_CALL(sqlite3_prepare_v2, db, zSql, nByte, ppStmt, pzTail);
}
void CFxSQLite3Wrapper::sqlite3_progress_handler(sqlite3* db, int a2, int (*xCallback)(void*), void* a4) {
  return MV_SQLITE3_CALL(sqlite3_progress_handler, db, a2, xCallback, a4);
}
void CFxSQLite3Wrapper::sqlite3_randomness(int N, void* P) {
  return MV_SQLITE3_CALL(sqlite3_randomness, N, P);
}
void* CFxSQLite3Wrapper::sqlite3_realloc(void* a1, int a2) {
  return MV_SQLITE3_CALL(sqlite3_realloc, a1, a2);
}
int CFxSQLite3Wrapper::sqlite3_release_memory(int a1) {
  return MV_SQLITE3_CALL(sqlite3_release_memory, a1);
}
int CFxSQLite3Wrapper::sqlite3_reset(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_reset, pStmt);
}
void CFxSQLite3Wrapper::sqlite3_reset_auto_extension() {
  return MV_SQLITE3_CALL(sqlite3_reset_auto_extension);
}
void CFxSQLite3Wrapper::sqlite3_result_blob(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_blob, ctx, a2, a3, xDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_double(sqlite3_context* ctx, double a2) {
  return MV_SQLITE3_CALL(sqlite3_result_double, ctx, a2);
}
void CFxSQLite3Wrapper::sqlite3_result_error(sqlite3_context* ctx, const char* a2, int a3) {
  return MV_SQLITE3_CALL(sqlite3_result_error, ctx, a2, a3);
}
void CFxSQLite3Wrapper::sqlite3_result_error16(sqlite3_context* ctx, const void* a2, int a3) {
  return MV_SQLITE3_CALL(sqlite3_result_error16, ctx, a2, a3);
}
void CFxSQLite3Wrapper::sqlite3_result_error_code(sqlite3_context* ctx, int a2) {
  return MV_SQLITE3_CALL(sqlite3_result_error_code, ctx, a2);
}
void CFxSQLite3Wrapper::sqlite3_result_error_nomem(sqlite3_context* ctx) {
  return MV_SQLITE3_CALL(sqlite3_result_error_nomem, ctx);
}
void CFxSQLite3Wrapper::sqlite3_result_error_toobig(sqlite3_context* ctx) {
  return MV_SQLITE3_CALL(sqlite3_result_error_toobig, ctx);
}
void CFxSQLite3Wrapper::sqlite3_result_int(sqlite3_context* ctx, int a2) {
  return MV_SQLITE3_CALL(sqlite3_result_int, ctx, a2);
}
void CFxSQLite3Wrapper::sqlite3_result_int64(sqlite3_context* ctx, sqlite3_int64 a2) {
  return MV_SQLITE3_CALL(sqlite3_result_int64, ctx, a2);
}
void CFxSQLite3Wrapper::sqlite3_result_null(sqlite3_context* ctx) {
  return MV_SQLITE3_CALL(sqlite3_result_null, ctx);
}
void CFxSQLite3Wrapper::sqlite3_result_text(sqlite3_context* ctx, const char* a2, int a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text, ctx, a2, a3, xDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16, ctx, a2, a3, xDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16be(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16be, ctx, a2, a3, xDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_text16le(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_result_text16le, ctx, a2, a3, xDestroy);
}
void CFxSQLite3Wrapper::sqlite3_result_value(sqlite3_context* ctx, sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_result_value, ctx, value);
}
void CFxSQLite3Wrapper::sqlite3_result_zeroblob(sqlite3_context* ctx, int n) {
  return MV_SQLITE3_CALL(sqlite3_result_zeroblob, ctx, n);
}
void* CFxSQLite3Wrapper::sqlite3_rollback_hook(sqlite3* db, void (*xDestroy)(void*), void* a3) {
  return MV_SQLITE3_CALL(sqlite3_rollback_hook, db, xDestroy, a3);
}
int CFxSQLite3Wrapper::sqlite3_set_authorizer(sqlite3* db, int (*xAuth)(void*,int,const char*,const char*,const char*,const char*), void* pUserData) {
  return MV_SQLITE3_CALL(sqlite3_set_authorizer, db, xAuth, pUserData);
}
void CFxSQLite3Wrapper::sqlite3_set_auxdata(sqlite3_context* ctx, int N, void* a3, void (*xDestroy)(void*)) {
  return MV_SQLITE3_CALL(sqlite3_set_auxdata, ctx, N, a3, xDestroy);
}
int CFxSQLite3Wrapper::sqlite3_shutdown() {
  return MV_SQLITE3_CALL(sqlite3_shutdown);
}
int CFxSQLite3Wrapper::sqlite3_sleep(int a1) {
  return MV_SQLITE3_CALL(sqlite3_sleep, a1);
}
void CFxSQLite3Wrapper::sqlite3_soft_heap_limit(int N) {
  return MV_SQLITE3_CALL(sqlite3_soft_heap_limit, N);
}
const char* CFxSQLite3Wrapper::sqlite3_sourceid() {
  return MV_SQLITE3_CALL(sqlite3_sourceid);
}
const char* CFxSQLite3Wrapper::sqlite3_sql(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_sql, pStmt);
}
int CFxSQLite3Wrapper::sqlite3_step(sqlite3_stmt* pStmt) {
  return MV_SQLITE3_CALL(sqlite3_step, pStmt);
}
int CFxSQLite3Wrapper::sqlite3_table_column_metadata(sqlite3* db, const char* zDbName, const char* zTableName, const char* zColumnName, const char** pzDataType, const char** pzCollSeq, int* pNotNull, int* pPrimaryKey, int* pAutoinc) {
  return MV_SQLITE3_CALL(sqlite3_table_column_metadata, db, zDbName, zTableName, zColumnName, pzDataType, pzCollSeq, pNotNull, pPrimaryKey, pAutoinc);
}
int CFxSQLite3Wrapper::sqlite3_threadsafe() {
  return MV_SQLITE3_CALL(sqlite3_threadsafe);
}
int CFxSQLite3Wrapper::sqlite3_total_changes(sqlite3* db) {
  return MV_SQLITE3_CALL(sqlite3_total_changes, db);
}
void* CFxSQLite3Wrapper::sqlite3_update_hook(sqlite3* db, void (*xCallback)(void *, int, const char*,const char*,sqlite3_int64), void* a3) {
  return MV_SQLITE3_CALL(sqlite3_update_hook, db, xCallback, a3);
}
void* CFxSQLite3Wrapper::sqlite3_user_data(sqlite3_context* ctx) {
  return MV_SQLITE3_CALL(sqlite3_user_data, ctx);
}
const void* CFxSQLite3Wrapper::sqlite3_value_blob(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_blob, value);
}
int CFxSQLite3Wrapper::sqlite3_value_bytes(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_bytes, value);
}
int CFxSQLite3Wrapper::sqlite3_value_bytes16(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_bytes16, value);
}
double CFxSQLite3Wrapper::sqlite3_value_double(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_double, value);
}
int CFxSQLite3Wrapper::sqlite3_value_int(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_int, value);
}
sqlite3_int64 CFxSQLite3Wrapper::sqlite3_value_int64(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_int64, value);
}
int CFxSQLite3Wrapper::sqlite3_value_numeric_type(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_numeric_type, value);
}
const unsigned char* CFxSQLite3Wrapper::sqlite3_value_text(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_text, value);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_text16, value);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16be(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_text16be, value);
}
const void* CFxSQLite3Wrapper::sqlite3_value_text16le(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_text16le, value);
}
int CFxSQLite3Wrapper::sqlite3_value_type(sqlite3_value* value) {
  return MV_SQLITE3_CALL(sqlite3_value_type, value);
}
sqlite3_vfs* CFxSQLite3Wrapper::sqlite3_vfs_find(const char* zVfsName) {
  return MV_SQLITE3_CALL(sqlite3_vfs_find, zVfsName);
}
int CFxSQLite3Wrapper::sqlite3_vfs_register(sqlite3_vfs* vfs, int makeDflt) {
  return MV_SQLITE3_CALL(sqlite3_vfs_register, vfs, makeDflt);
}
int CFxSQLite3Wrapper::sqlite3_vfs_unregister(sqlite3_vfs* vfs) {
  return MV_SQLITE3_CALL(sqlite3_vfs_unregister, vfs);
}
char* CFxSQLite3Wrapper::sqlite3_vmprintf(const char* a1, va_list args) {
  return MV_SQLITE3_CALL(sqlite3_vmprintf, a1, args);
}

}  // namespace data
