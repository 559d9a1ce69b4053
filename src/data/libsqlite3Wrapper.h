// The platform's access to the SQLite 3 library, which is loaded at run time by name instead of being
// linked.
//
// CFxSQLite3Wrapper has one class operation for each SQLite C function the platform offers, named
// like that function and taking the same arguments. The first call of any operation loads the
// library ("libsqlite3.so.0", once per process); the first call of each operation looks its entry
// point up by name; every later call goes straight to the cached address. SQLite's own result codes
// pass through unchanged. A missing library or entry point raises one of the two nested exceptions
// with the platform's Czech message naming it:
//
//   sqlite3* db = nullptr;
//   if (data::CFxSQLite3Wrapper::sqlite3_open(":memory:", &db) != SQLITE_OK) ...   // may raise
//   data::CFxSQLite3Wrapper::sqlite3_close(db);
//
// Thread safety: the calls are as safe as the library's own. Loading and looking up are serialised,
// so two threads making their first calls at once load the library once and cache one address.
// FinalizeSQLite3WrapperUnit (the unit's finalization at unload) frees the library and clears every
// cached address; it must not race with calls still running.
#pragma once

#include <cstdarg>

#include "base/Exceptions.h"
#include "base/Types.h"
#include "data/libsqlite3.h"

namespace data {

/// The name the library is loaded by on this system.
inline constexpr const char16_t* kSQLite3LibraryName = u"libsqlite3.so.0";

/// The name the next load uses; an empty name restores kSQLite3LibraryName. Takes effect at the next
/// load, that is, after FinalizeSQLite3WrapperUnit when the library is already loaded. Meant for tests
/// that simulate a missing library or a library without the entry points.
void SetSQLite3LibraryName(const vcl::String& AName);
/// The name the next load uses.
vcl::String SQLite3LibraryName();

/// The unit's finalization: frees the library (when loaded) and clears every cached entry address,
/// so that the next call loads it again. Never raises.
void FinalizeSQLite3WrapperUnit() noexcept;

// Every operation of CFxSQLite3Wrapper, in the order of its table of cached entry addresses.
#define MV_SQLITE3_ENTRIES(X) \
  X(sqlite3_aggregate_context) \
  X(sqlite3_auto_extension) \
  X(sqlite3_bind_blob) \
  X(sqlite3_bind_double) \
  X(sqlite3_bind_int) \
  X(sqlite3_bind_int64) \
  X(sqlite3_bind_null) \
  X(sqlite3_bind_parameter_count) \
  X(sqlite3_bind_parameter_index) \
  X(sqlite3_bind_parameter_name) \
  X(sqlite3_bind_text) \
  X(sqlite3_bind_text16) \
  X(sqlite3_bind_value) \
  X(sqlite3_bind_zeroblob) \
  X(sqlite3_blob_bytes) \
  X(sqlite3_blob_close) \
  X(sqlite3_blob_open) \
  X(sqlite3_blob_read) \
  X(sqlite3_blob_write) \
  X(sqlite3_busy_handler) \
  X(sqlite3_busy_timeout) \
  X(sqlite3_changes) \
  X(sqlite3_clear_bindings) \
  X(sqlite3_close) \
  X(sqlite3_collation_needed) \
  X(sqlite3_collation_needed16) \
  X(sqlite3_column_blob) \
  X(sqlite3_column_bytes) \
  X(sqlite3_column_bytes16) \
  X(sqlite3_column_count) \
  X(sqlite3_column_database_name) \
  X(sqlite3_column_database_name16) \
  X(sqlite3_column_decltype) \
  X(sqlite3_column_decltype16) \
  X(sqlite3_column_double) \
  X(sqlite3_column_int) \
  X(sqlite3_column_int64) \
  X(sqlite3_column_name) \
  X(sqlite3_column_name16) \
  X(sqlite3_column_origin_name) \
  X(sqlite3_column_origin_name16) \
  X(sqlite3_column_table_name) \
  X(sqlite3_column_table_name16) \
  X(sqlite3_column_text) \
  X(sqlite3_column_text16) \
  X(sqlite3_column_type) \
  X(sqlite3_column_value) \
  X(sqlite3_commit_hook) \
  X(sqlite3_complete) \
  X(sqlite3_complete16) \
  X(sqlite3_context_db_handle) \
  X(sqlite3_create_collation) \
  X(sqlite3_create_collation16) \
  X(sqlite3_create_collation_v2) \
  X(sqlite3_create_function) \
  X(sqlite3_create_function16) \
  X(sqlite3_data_count) \
  X(sqlite3_db_handle) \
  X(sqlite3_db_mutex) \
  X(sqlite3_enable_load_extension) \
  X(sqlite3_enable_shared_cache) \
  X(sqlite3_errcode) \
  X(sqlite3_errmsg) \
  X(sqlite3_errmsg16) \
  X(sqlite3_exec) \
  X(sqlite3_extended_errcode) \
  X(sqlite3_extended_result_codes) \
  X(sqlite3_file_control) \
  X(sqlite3_finalize) \
  X(sqlite3_free) \
  X(sqlite3_free_table) \
  X(sqlite3_get_autocommit) \
  X(sqlite3_get_auxdata) \
  X(sqlite3_get_table) \
  X(sqlite3_initialize) \
  X(sqlite3_interrupt) \
  X(sqlite3_last_insert_rowid) \
  X(sqlite3_libversion) \
  X(sqlite3_libversion_number) \
  X(sqlite3_limit) \
  X(sqlite3_load_extension) \
  X(sqlite3_malloc) \
  X(sqlite3_memory_highwater) \
  X(sqlite3_memory_used) \
  X(sqlite3_mprintf) \
  X(sqlite3_mutex_alloc) \
  X(sqlite3_mutex_enter) \
  X(sqlite3_mutex_free) \
  X(sqlite3_mutex_leave) \
  X(sqlite3_mutex_try) \
  X(sqlite3_next_stmt) \
  X(sqlite3_open) \
  X(sqlite3_open16) \
  X(sqlite3_open_v2) \
  X(sqlite3_os_end) \
  X(sqlite3_os_init) \
  X(sqlite3_prepare) \
  X(sqlite3_prepare16) \
  X(sqlite3_prepare16_v2) \
  X(sqlite3_prepare_v2) \
  X(sqlite3_progress_handler) \
  X(sqlite3_randomness) \
  X(sqlite3_realloc) \
  X(sqlite3_release_memory) \
  X(sqlite3_reset) \
  X(sqlite3_reset_auto_extension) \
  X(sqlite3_result_blob) \
  X(sqlite3_result_double) \
  X(sqlite3_result_error) \
  X(sqlite3_result_error16) \
  X(sqlite3_result_error_code) \
  X(sqlite3_result_error_nomem) \
  X(sqlite3_result_error_toobig) \
  X(sqlite3_result_int) \
  X(sqlite3_result_int64) \
  X(sqlite3_result_null) \
  X(sqlite3_result_text) \
  X(sqlite3_result_text16) \
  X(sqlite3_result_text16be) \
  X(sqlite3_result_text16le) \
  X(sqlite3_result_value) \
  X(sqlite3_result_zeroblob) \
  X(sqlite3_rollback_hook) \
  X(sqlite3_set_authorizer) \
  X(sqlite3_set_auxdata) \
  X(sqlite3_shutdown) \
  X(sqlite3_sleep) \
  X(sqlite3_snprintf) \
  X(sqlite3_soft_heap_limit) \
  X(sqlite3_sourceid) \
  X(sqlite3_sql) \
  X(sqlite3_step) \
  X(sqlite3_table_column_metadata) \
  X(sqlite3_test_control) \
  X(sqlite3_threadsafe) \
  X(sqlite3_total_changes) \
  X(sqlite3_update_hook) \
  X(sqlite3_user_data) \
  X(sqlite3_value_blob) \
  X(sqlite3_value_bytes) \
  X(sqlite3_value_bytes16) \
  X(sqlite3_value_double) \
  X(sqlite3_value_int) \
  X(sqlite3_value_int64) \
  X(sqlite3_value_numeric_type) \
  X(sqlite3_value_text) \
  X(sqlite3_value_text16) \
  X(sqlite3_value_text16be) \
  X(sqlite3_value_text16le) \
  X(sqlite3_value_type) \
  X(sqlite3_vfs_find) \
  X(sqlite3_vfs_register) \
  X(sqlite3_vfs_unregister) \
  X(sqlite3_vmprintf)

class CFxSQLite3Wrapper {
 public:
  CFxSQLite3Wrapper() = delete;

  /// The library cannot be loaded: "Knihovnu <name> se nepodařilo nahrát.".
  class ESQLite3WrapperLoadLibrary : public vcl::Exception {
   public:
    using vcl::Exception::Exception;
    vcl::String ClassName() const override { return u"ESQLite3WrapperLoadLibrary"; }
  };
  /// The loaded library lacks the entry point: "Proceduru <function> se nepodařilo dohledat v
  /// knihovně <name>.".
  class ESQLite3WrapperLoadProcedure : public vcl::Exception {
   public:
    using vcl::Exception::Exception;
    vcl::String ClassName() const override { return u"ESQLite3WrapperLoadProcedure"; }
  };

  // Each operation below calls the library's function of the same name with its own arguments and
  // returns that function's result unchanged; each raises ESQLite3WrapperLoadLibrary or
  // ESQLite3WrapperLoadProcedure as described above, and nothing else.

  static void* sqlite3_aggregate_context(sqlite3_context* ctx, int nBytes);
  static int sqlite3_auto_extension(void (*xEntryPoint)(void));
  static int sqlite3_bind_blob(sqlite3_stmt* pStmt, int index, const void* a3, int n, void (*xDestroy)(void*));
  static int sqlite3_bind_double(sqlite3_stmt* pStmt, int index, double a3);
  static int sqlite3_bind_int(sqlite3_stmt* pStmt, int index, int a3);
  static int sqlite3_bind_int64(sqlite3_stmt* pStmt, int index, sqlite3_int64 a3);
  static int sqlite3_bind_null(sqlite3_stmt* pStmt, int index);
  static int sqlite3_bind_parameter_count(sqlite3_stmt* pStmt);
  static int sqlite3_bind_parameter_index(sqlite3_stmt* pStmt, const char* zName);
  static const char* sqlite3_bind_parameter_name(sqlite3_stmt* pStmt, int index);
  static int sqlite3_bind_text(sqlite3_stmt* pStmt, int index, const char* a3, int a4, void (*xDestroy)(void*));
  static int sqlite3_bind_text16(sqlite3_stmt* pStmt, int index, const void* a3, int a4, void (*xDestroy)(void*));
  static int sqlite3_bind_value(sqlite3_stmt* pStmt, int index, const sqlite3_value* value);
  static int sqlite3_bind_zeroblob(sqlite3_stmt* pStmt, int index, int n);
  static int sqlite3_blob_bytes(sqlite3_blob* blob);
  static int sqlite3_blob_close(sqlite3_blob* blob);
  static int sqlite3_blob_open(sqlite3* db, const char* zDb, const char* zTable, const char* zColumn, sqlite3_int64 iRow, int flags, sqlite3_blob** ppBlob);
  static int sqlite3_blob_read(sqlite3_blob* blob, void* Z, int N, int iOffset);
  static int sqlite3_blob_write(sqlite3_blob* blob, const void* z, int n, int iOffset);
  static int sqlite3_busy_handler(sqlite3* db, int (*xCallback)(void*,int), void* a3);
  static int sqlite3_busy_timeout(sqlite3* db, int ms);
  static int sqlite3_changes(sqlite3* db);
  static int sqlite3_clear_bindings(sqlite3_stmt* pStmt);
  static int sqlite3_close(sqlite3* db);
  static int sqlite3_collation_needed(sqlite3* db, void* a2, void (*xCallback)(void*,sqlite3*,int eTextRep,const char*));
  static int sqlite3_collation_needed16(sqlite3* db, void* a2, void (*xCallback)(void*,sqlite3*,int eTextRep,const void*));
  static const void* sqlite3_column_blob(sqlite3_stmt* pStmt, int iCol);
  static int sqlite3_column_bytes(sqlite3_stmt* pStmt, int iCol);
  static int sqlite3_column_bytes16(sqlite3_stmt* pStmt, int iCol);
  static int sqlite3_column_count(sqlite3_stmt* pStmt);
  static const char* sqlite3_column_database_name(sqlite3_stmt* pStmt, int index);
  static const void* sqlite3_column_database_name16(sqlite3_stmt* pStmt, int index);
  static const char* sqlite3_column_decltype(sqlite3_stmt* pStmt, int index);
  static const void* sqlite3_column_decltype16(sqlite3_stmt* pStmt, int index);
  static double sqlite3_column_double(sqlite3_stmt* pStmt, int iCol);
  static int sqlite3_column_int(sqlite3_stmt* pStmt, int iCol);
  static sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* pStmt, int iCol);
  static const char* sqlite3_column_name(sqlite3_stmt* pStmt, int N);
  static const void* sqlite3_column_name16(sqlite3_stmt* pStmt, int N);
  static const char* sqlite3_column_origin_name(sqlite3_stmt* pStmt, int index);
  static const void* sqlite3_column_origin_name16(sqlite3_stmt* pStmt, int index);
  static const char* sqlite3_column_table_name(sqlite3_stmt* pStmt, int index);
  static const void* sqlite3_column_table_name16(sqlite3_stmt* pStmt, int index);
  static const unsigned char* sqlite3_column_text(sqlite3_stmt* pStmt, int iCol);
  static const void* sqlite3_column_text16(sqlite3_stmt* pStmt, int iCol);
  static int sqlite3_column_type(sqlite3_stmt* pStmt, int iCol);
  static sqlite3_value* sqlite3_column_value(sqlite3_stmt* pStmt, int iCol);
  static void* sqlite3_commit_hook(sqlite3* db, int (*xCallback)(void*), void* a3);
  static int sqlite3_complete(const char* sql);
  static int sqlite3_complete16(const void* sql);
  static sqlite3* sqlite3_context_db_handle(sqlite3_context* ctx);
  static int sqlite3_create_collation(sqlite3* db, const char* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*));
  static int sqlite3_create_collation16(sqlite3* db, const void* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*));
  static int sqlite3_create_collation_v2(sqlite3* db, const char* zName, int eTextRep, void* pArg, int (*xCompare)(void*,int,const void*,int,const void*), void (*xDestroy)(void*));
  static int sqlite3_create_function(sqlite3* db, const char* zFunctionName, int nArg, int eTextRep, void* pApp, void (*xFunc)(sqlite3_context*,int,sqlite3_value**), void (*xStep)(sqlite3_context*,int,sqlite3_value**), void (*xFinal)(sqlite3_context*));
  static int sqlite3_create_function16(sqlite3* db, const void* zFunctionName, int nArg, int eTextRep, void* pApp, void (*xFunc)(sqlite3_context*,int,sqlite3_value**), void (*xStep)(sqlite3_context*,int,sqlite3_value**), void (*xFinal)(sqlite3_context*));
  static int sqlite3_data_count(sqlite3_stmt* pStmt);
  static sqlite3* sqlite3_db_handle(sqlite3_stmt* pStmt);
  static sqlite3_mutex* sqlite3_db_mutex(sqlite3* db);
  static int sqlite3_enable_load_extension(sqlite3* db, int onoff);
  static int sqlite3_enable_shared_cache(int a1);
  static int sqlite3_errcode(sqlite3* db);
  static const char* sqlite3_errmsg(sqlite3* db);
  static const void* sqlite3_errmsg16(sqlite3* db);
  static int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*,int,char**,char**), void* a4, char** errmsg);
  static int sqlite3_extended_errcode(sqlite3* db);
  static int sqlite3_extended_result_codes(sqlite3* db, int onoff);
  static int sqlite3_file_control(sqlite3* db, const char* zDbName, int op, void* a4);
  static int sqlite3_finalize(sqlite3_stmt* pStmt);
  static void sqlite3_free(void* a1);
  static void sqlite3_free_table(char** result);
  static int sqlite3_get_autocommit(sqlite3* db);
  static void* sqlite3_get_auxdata(sqlite3_context* ctx, int N);
  static int sqlite3_get_table(sqlite3* db, const char* zSql, char*** pazResult, int* pnRow, int* pnColumn, char** pzErrmsg);
  static int sqlite3_initialize();
  static void sqlite3_interrupt(sqlite3* db);
  static sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db);
  static const char* sqlite3_libversion();
  static int sqlite3_libversion_number();
  static int sqlite3_limit(sqlite3* db, int id, int newVal);
  static int sqlite3_load_extension(sqlite3* db, const char* zFile, const char* zProc, char** pzErrMsg);
  static void* sqlite3_malloc(int a1);
  static sqlite3_int64 sqlite3_memory_highwater(int resetFlag);
  static sqlite3_int64 sqlite3_memory_used();
  static sqlite3_mutex* sqlite3_mutex_alloc(int a1);
  static void sqlite3_mutex_enter(sqlite3_mutex* mutex);
  static void sqlite3_mutex_free(sqlite3_mutex* mutex);
  static void sqlite3_mutex_leave(sqlite3_mutex* mutex);
  static int sqlite3_mutex_try(sqlite3_mutex* mutex);
  static sqlite3_stmt* sqlite3_next_stmt(sqlite3* pDb, sqlite3_stmt* pStmt);
  static int sqlite3_open(const char* filename, sqlite3** ppDb);
  static int sqlite3_open16(const void* filename, sqlite3** ppDb);
  static int sqlite3_open_v2(const char* filename, sqlite3** ppDb, int flags, const char* zVfs);
  static int sqlite3_os_end();
  static int sqlite3_os_init();
  static int sqlite3_prepare(sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail);
  static int sqlite3_prepare16(sqlite3* db, const void* zSql, int nByte, sqlite3_stmt** ppStmt, const void** pzTail);
  static int sqlite3_prepare16_v2(sqlite3* db, const void* zSql, int nByte, sqlite3_stmt** ppStmt, const void** pzTail);
  static int sqlite3_prepare_v2(sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail);
  static void sqlite3_progress_handler(sqlite3* db, int a2, int (*xCallback)(void*), void* a4);
  static void sqlite3_randomness(int N, void* P);
  static void* sqlite3_realloc(void* a1, int a2);
  static int sqlite3_release_memory(int a1);
  static int sqlite3_reset(sqlite3_stmt* pStmt);
  static void sqlite3_reset_auto_extension();
  static void sqlite3_result_blob(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*));
  static void sqlite3_result_double(sqlite3_context* ctx, double a2);
  static void sqlite3_result_error(sqlite3_context* ctx, const char* a2, int a3);
  static void sqlite3_result_error16(sqlite3_context* ctx, const void* a2, int a3);
  static void sqlite3_result_error_code(sqlite3_context* ctx, int a2);
  static void sqlite3_result_error_nomem(sqlite3_context* ctx);
  static void sqlite3_result_error_toobig(sqlite3_context* ctx);
  static void sqlite3_result_int(sqlite3_context* ctx, int a2);
  static void sqlite3_result_int64(sqlite3_context* ctx, sqlite3_int64 a2);
  static void sqlite3_result_null(sqlite3_context* ctx);
  static void sqlite3_result_text(sqlite3_context* ctx, const char* a2, int a3, void (*xDestroy)(void*));
  static void sqlite3_result_text16(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*));
  static void sqlite3_result_text16be(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*));
  static void sqlite3_result_text16le(sqlite3_context* ctx, const void* a2, int a3, void (*xDestroy)(void*));
  static void sqlite3_result_value(sqlite3_context* ctx, sqlite3_value* value);
  static void sqlite3_result_zeroblob(sqlite3_context* ctx, int n);
  static void* sqlite3_rollback_hook(sqlite3* db, void (*xDestroy)(void*), void* a3);
  static int sqlite3_set_authorizer(sqlite3* db, int (*xAuth)(void*,int,const char*,const char*,const char*,const char*), void* pUserData);
  static void sqlite3_set_auxdata(sqlite3_context* ctx, int N, void* a3, void (*xDestroy)(void*));
  static int sqlite3_shutdown();
  static int sqlite3_sleep(int a1);
  static void sqlite3_soft_heap_limit(int N);
  static const char* sqlite3_sourceid();
  static const char* sqlite3_sql(sqlite3_stmt* pStmt);
  static int sqlite3_step(sqlite3_stmt* pStmt);
  static int sqlite3_table_column_metadata(sqlite3* db, const char* zDbName, const char* zTableName, const char* zColumnName, const char** pzDataType, const char** pzCollSeq, int* pNotNull, int* pPrimaryKey, int* pAutoinc);
  static int sqlite3_threadsafe();
  static int sqlite3_total_changes(sqlite3* db);
  static void* sqlite3_update_hook(sqlite3* db, void (*xCallback)(void *, int, const char*,const char*,sqlite3_int64), void* a3);
  static void* sqlite3_user_data(sqlite3_context* ctx);
  static const void* sqlite3_value_blob(sqlite3_value* value);
  static int sqlite3_value_bytes(sqlite3_value* value);
  static int sqlite3_value_bytes16(sqlite3_value* value);
  static double sqlite3_value_double(sqlite3_value* value);
  static int sqlite3_value_int(sqlite3_value* value);
  static sqlite3_int64 sqlite3_value_int64(sqlite3_value* value);
  static int sqlite3_value_numeric_type(sqlite3_value* value);
  static const unsigned char* sqlite3_value_text(sqlite3_value* value);
  static const void* sqlite3_value_text16(sqlite3_value* value);
  static const void* sqlite3_value_text16be(sqlite3_value* value);
  static const void* sqlite3_value_text16le(sqlite3_value* value);
  static int sqlite3_value_type(sqlite3_value* value);
  static sqlite3_vfs* sqlite3_vfs_find(const char* zVfsName);
  static int sqlite3_vfs_register(sqlite3_vfs* vfs, int makeDflt);
  static int sqlite3_vfs_unregister(sqlite3_vfs* vfs);
  static char* sqlite3_vmprintf(const char* a1, va_list args);

  // The formatted-output functions forward their variable arguments as the library receives them.
  template <typename... TArgs>
  static char* sqlite3_mprintf(const char* zFormat, TArgs... args) {
    return reinterpret_cast<char* (*)(const char*, ...)>(Entry(e_sqlite3_mprintf))(zFormat, args...);
  }
  template <typename... TArgs>
  static char* sqlite3_snprintf(int n, char* zBuf, const char* zFormat, TArgs... args) {
    return reinterpret_cast<char* (*)(int, char*, const char*, ...)>(Entry(e_sqlite3_snprintf))(
        n, zBuf, zFormat, args...);
  }
  template <typename... TArgs>
  static int sqlite3_test_control(int op, TArgs... args) {
    return reinterpret_cast<int (*)(int, ...)>(Entry(e_sqlite3_test_control))(op, args...);
  }

 private:
  friend void FinalizeSQLite3WrapperUnit() noexcept;

#define MV_SQLITE3_ENTRY_ENUM(name) e_##name,
  enum TEntry : int { MV_SQLITE3_ENTRIES(MV_SQLITE3_ENTRY_ENUM) kEntryCount };
#undef MV_SQLITE3_ENTRY_ENUM

  /// The address of the entry AEntry: the cached one, or loaded and looked up now (and cached).
  static void* Entry(TEntry AEntry);
  static void* Resolve(TEntry AEntry);
};

}  // namespace data
