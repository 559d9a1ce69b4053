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

// The class is a scope for static operations: what calls share is the table of cached addresses
// indexed by TEntry. Those addresses are plain void*, so the compiler cannot check a declaration
// against the library's real signature. A new operation needs its name in MV_SQLITE3_ENTRIES,
// which makes its table index, and a declaration that matches the C function exactly.
class CFxSQLite3Wrapper {
 public:
  // Every operation is static, so an instance would hold nothing.
  CFxSQLite3Wrapper() = delete;

  /// The library cannot be loaded: "Knihovnu <name> se nepodařilo nahrát.".
  class ESQLite3WrapperLoadLibrary : public vcl::Exception {
   public:
    using vcl::Exception::Exception;
    // Lets a handler that catches vcl::Exception tell this failure from a missing entry point
    // without a cast. The inherited constructors leave the message to the code that raises.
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

  static void* sqlite3_aggregate_context(sqlite3_context* ACtx, int ANBytes);
  // The registration is process-wide and affects connections opened later, so the function must
  // stay loaded until sqlite3_reset_auto_extension.
  static int sqlite3_auto_extension(void (*AXEntryPoint)(void));
  // AIndex counts from 1. AXDestroy settles who owns the bytes: SQLITE_STATIC obliges the caller
  // to keep them unchanged while bound, SQLITE_TRANSIENT has SQLite copy them before returning. A
  // null AA3 binds NULL.
  static int sqlite3_bind_blob(sqlite3_stmt* APStmt, int AIndex, const void* AA3, int AN, void (*AXDestroy)(void*));
  static int sqlite3_bind_double(sqlite3_stmt* APStmt, int AIndex, double AA3);
  static int sqlite3_bind_int(sqlite3_stmt* APStmt, int AIndex, int AA3);
  static int sqlite3_bind_int64(sqlite3_stmt* APStmt, int AIndex, sqlite3_int64 AA3);
  static int sqlite3_bind_null(sqlite3_stmt* APStmt, int AIndex);
  // Gives the largest parameter index, not how many are written: a statement whose sole parameter
  // is ?5 answers 5.
  static int sqlite3_bind_parameter_count(sqlite3_stmt* APStmt);
  // The name includes its prefix, as in ":id". An unknown name gives 0, which is not a valid index
  // for the bind operations.
  static int sqlite3_bind_parameter_index(sqlite3_stmt* APStmt, const char* AZName);
  static const char* sqlite3_bind_parameter_name(sqlite3_stmt* APStmt, int AIndex);
  // AA4 is a length in bytes, not characters; a negative one reads up to the terminator. Ownership
  // follows AXDestroy as in sqlite3_bind_blob.
  static int sqlite3_bind_text(sqlite3_stmt* APStmt, int AIndex, const char* AA3, int AA4, void (*AXDestroy)(void*));
  // The length is still in bytes: three UTF-16 units such as "abc" need 6, and passing 3 would cut
  // the text.
  static int sqlite3_bind_text16(sqlite3_stmt* APStmt, int AIndex, const void* AA3, int AA4, void (*AXDestroy)(void*));
  static int sqlite3_bind_value(sqlite3_stmt* APStmt, int AIndex, const sqlite3_value* AValue);
  // Reserves AN zero bytes to be filled later through sqlite3_blob_write, which cannot make a
  // value longer.
  static int sqlite3_bind_zeroblob(sqlite3_stmt* APStmt, int AIndex, int AN);
  static int sqlite3_blob_bytes(sqlite3_blob* ABlob);
  static int sqlite3_blob_close(sqlite3_blob* ABlob);
  // AIRow is the rowid, and a zero AFlags opens the value for reading only.
  static int sqlite3_blob_open(sqlite3* ADb, const char* AZDb, const char* AZTable, const char* AZColumn, sqlite3_int64 AIRow, int AFlags, sqlite3_blob** APpBlob);
  // The whole range must lie inside the value: with 10 bytes stored, N = 4 at offset 8 is refused
  // with an error, not shortened to 2.
  static int sqlite3_blob_read(sqlite3_blob* ABlob, void* Z, int N, int AIOffset);
  static int sqlite3_blob_write(sqlite3_blob* ABlob, const void* AZ, int AN, int AIOffset);
  // A nonzero callback result tries the lock again, zero gives up with SQLITE_BUSY. A connection
  // has one handler, so sqlite3_busy_timeout replaces this one and the reverse.
  static int sqlite3_busy_handler(sqlite3* ADb, int (*AXCallback)(void*,int), void* AA3);
  static int sqlite3_busy_timeout(sqlite3* ADb, int AMs);
  static int sqlite3_changes(sqlite3* ADb);
  // Needed besides sqlite3_reset, which keeps the bound values for the next run.
  static int sqlite3_clear_bindings(sqlite3_stmt* APStmt);
  // With statements not yet finalized this returns SQLITE_BUSY and the connection stays open, so
  // finalize them first. A null handle does nothing.
  static int sqlite3_close(sqlite3* ADb);
  static int sqlite3_collation_needed(sqlite3* ADb, void* AA2, void (*AXCallback)(void*,sqlite3*,int AETextRep,const char*));
  static int sqlite3_collation_needed16(sqlite3* ADb, void* AA2, void (*AXCallback)(void*,sqlite3*,int AETextRep,const void*));
  // AICol counts from 0, unlike the bind index. The memory belongs to the statement and lasts
  // until the next step, reset, finalize or type conversion of that column; an empty blob gives
  // null.
  static const void* sqlite3_column_blob(sqlite3_stmt* APStmt, int AICol);
  // Call it after sqlite3_column_text or sqlite3_column_blob: fetching may convert the value and
  // so change its length. The terminator is not counted.
  static int sqlite3_column_bytes(sqlite3_stmt* APStmt, int AICol);
  static int sqlite3_column_bytes16(sqlite3_stmt* APStmt, int AICol);
  static int sqlite3_column_count(sqlite3_stmt* APStmt);
  // The database, table and origin name operations exist in libraries built with column metadata;
  // with another build the lookup raises ESQLite3WrapperLoadProcedure.
  static const char* sqlite3_column_database_name(sqlite3_stmt* APStmt, int AIndex);
  static const void* sqlite3_column_database_name16(sqlite3_stmt* APStmt, int AIndex);
  static const char* sqlite3_column_decltype(sqlite3_stmt* APStmt, int AIndex);
  static const void* sqlite3_column_decltype16(sqlite3_stmt* APStmt, int AIndex);
  static double sqlite3_column_double(sqlite3_stmt* APStmt, int AICol);
  // Keeps the low 32 bits of a larger integer: 4294967297 comes back as 1. Use
  // sqlite3_column_int64 for rowids.
  static int sqlite3_column_int(sqlite3_stmt* APStmt, int AICol);
  static sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* APStmt, int AICol);
  static const char* sqlite3_column_name(sqlite3_stmt* APStmt, int N);
  static const void* sqlite3_column_name16(sqlite3_stmt* APStmt, int N);
  static const char* sqlite3_column_origin_name(sqlite3_stmt* APStmt, int AIndex);
  static const void* sqlite3_column_origin_name16(sqlite3_stmt* APStmt, int AIndex);
  static const char* sqlite3_column_table_name(sqlite3_stmt* APStmt, int AIndex);
  static const void* sqlite3_column_table_name16(sqlite3_stmt* APStmt, int AIndex);
  // SQL NULL gives a null pointer, so test it before building a string from the result.
  static const unsigned char* sqlite3_column_text(sqlite3_stmt* APStmt, int AICol);
  static const void* sqlite3_column_text16(sqlite3_stmt* APStmt, int AICol);
  // Ask before fetching the value in another type, because after a conversion the answer is
  // undefined.
  static int sqlite3_column_type(sqlite3_stmt* APStmt, int AICol);
  static sqlite3_value* sqlite3_column_value(sqlite3_stmt* APStmt, int AICol);
  // A nonzero callback result turns the commit into a rollback. The return value is the AA3 of the
  // hook replaced, not a result code.
  static void* sqlite3_commit_hook(sqlite3* ADb, int (*AXCallback)(void*), void* AA3);
  // Looks at tokens up to a closing semicolon and does not check the syntax, so a complete text
  // may still fail to prepare.
  static int sqlite3_complete(const char* ASql);
  static int sqlite3_complete16(const void* ASql);
  static sqlite3* sqlite3_context_db_handle(sqlite3_context* ACtx);
  // AXCompare gets each text as a length and a pointer without a terminator. It must order texts
  // consistently, since indexes built with it rely on that order.
  static int sqlite3_create_collation(sqlite3* ADb, const char* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*));
  static int sqlite3_create_collation16(sqlite3* ADb, const void* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*));
  // When this call fails AXDestroy is not run, so the caller must release APArg itself.
  static int sqlite3_create_collation_v2(sqlite3* ADb, const char* AZName, int AETextRep, void* APArg, int (*AXCompare)(void*,int,const void*,int,const void*), void (*AXDestroy)(void*));
  // A scalar function gives AXFunc and leaves AXStep and AXFinal null; an aggregate does the
  // reverse. Three nulls remove the function, and an ANArg of -1 accepts any number of arguments.
  static int sqlite3_create_function(sqlite3* ADb, const char* AZFunctionName, int ANArg, int AETextRep, void* APApp, void (*AXFunc)(sqlite3_context*,int,sqlite3_value**), void (*AXStep)(sqlite3_context*,int,sqlite3_value**), void (*AXFinal)(sqlite3_context*));
  static int sqlite3_create_function16(sqlite3* ADb, const void* AZFunctionName, int ANArg, int AETextRep, void* APApp, void (*AXFunc)(sqlite3_context*,int,sqlite3_value**), void (*AXStep)(sqlite3_context*,int,sqlite3_value**), void (*AXFinal)(sqlite3_context*));
  // Gives 0 when no row is current, while sqlite3_column_count answers from the prepared statement
  // alone.
  static int sqlite3_data_count(sqlite3_stmt* APStmt);
  static sqlite3* sqlite3_db_handle(sqlite3_stmt* APStmt);
  static sqlite3_mutex* sqlite3_db_mutex(sqlite3* ADb);
  static int sqlite3_enable_load_extension(sqlite3* ADb, int AOnoff);
  static int sqlite3_enable_shared_cache(int AA1);
  static int sqlite3_errcode(sqlite3* ADb);
  // The text belongs to the library and a later call on the connection may overwrite it: copy it
  // at once and do not free it.
  static const char* sqlite3_errmsg(sqlite3* ADb);
  static const void* sqlite3_errmsg16(sqlite3* ADb);
  // A nonzero callback result stops the run with SQLITE_ABORT. A message stored in AErrmsg must be
  // released with sqlite3_free.
  static int sqlite3_exec(sqlite3* ADb, const char* ASql, int (*ACallback)(void*,int,char**,char**), void* AA4, char** AErrmsg);
  static int sqlite3_extended_errcode(sqlite3* ADb);
  static int sqlite3_extended_result_codes(sqlite3* ADb, int AOnoff);
  static int sqlite3_file_control(sqlite3* ADb, const char* AZDbName, int AOp, void* AA4);
  // An error code here repeats the failure of the last step; the statement is gone all the same.
  // Null is accepted.
  static int sqlite3_finalize(sqlite3_stmt* APStmt);
  // Memory from sqlite3_malloc, sqlite3_mprintf or an error message must come back here, as the
  // library has its own allocator. Null does nothing.
  static void sqlite3_free(void* AA1);
  static void sqlite3_free_table(char** AResult);
  // Zero means a transaction is open. After an error it shows whether SQLite has already rolled
  // back by itself.
  static int sqlite3_get_autocommit(sqlite3* ADb);
  static void* sqlite3_get_auxdata(sqlite3_context* ACtx, int N);
  // The column names form the first row of the array: 2 records of 3 columns give (2 + 1) * 3 = 9
  // entries, with data from entry 3. Release it with sqlite3_free_table.
  static int sqlite3_get_table(sqlite3* ADb, const char* AZSql, char*** APazResult, int* APnRow, int* APnColumn, char** APzErrmsg);
  static int sqlite3_initialize();
  // May be called from another thread while the connection is open; the running statement then
  // ends with SQLITE_INTERRUPT.
  static void sqlite3_interrupt(sqlite3* ADb);
  static sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* ADb);
  static const char* sqlite3_libversion();
  static int sqlite3_libversion_number();
  // A negative ANewVal changes nothing, so it serves to read the limit; the previous value is
  // returned either way.
  static int sqlite3_limit(sqlite3* ADb, int AId, int ANewVal);
  static int sqlite3_load_extension(sqlite3* ADb, const char* AZFile, const char* AZProc, char** APzErrMsg);
  static void* sqlite3_malloc(int AA1);
  // Returns the peak from before the reset that a nonzero AResetFlag asks for.
  static sqlite3_int64 sqlite3_memory_highwater(int AResetFlag);
  static sqlite3_int64 sqlite3_memory_used();
  static sqlite3_mutex* sqlite3_mutex_alloc(int AA1);
  static void sqlite3_mutex_enter(sqlite3_mutex* AMutex);
  static void sqlite3_mutex_free(sqlite3_mutex* AMutex);
  static void sqlite3_mutex_leave(sqlite3_mutex* AMutex);
  static int sqlite3_mutex_try(sqlite3_mutex* AMutex);
  // A null APStmt gives the connection's first statement. In a loop, fetch the next one before
  // finalizing the current.
  static sqlite3_stmt* sqlite3_next_stmt(sqlite3* APDb, sqlite3_stmt* APStmt);
  // A handle is usually stored even when opening fails, so it can supply the error text, and it
  // must be closed then too.
  static int sqlite3_open(const char* AFilename, sqlite3** APpDb);
  static int sqlite3_open16(const void* AFilename, sqlite3** APpDb);
  // AFlags must name read-only or read-write access, the latter optionally with create. A null
  // AZVfs picks the default.
  static int sqlite3_open_v2(const char* AFilename, sqlite3** APpDb, int AFlags, const char* AZVfs);
  static int sqlite3_os_end();
  static int sqlite3_os_init();
  // A statement prepared this way reports a failed step as plain SQLITE_ERROR; the specific code
  // appears at sqlite3_reset or sqlite3_finalize.
  static int sqlite3_prepare(sqlite3* ADb, const char* AZSql, int ANByte, sqlite3_stmt** APpStmt, const char** APzTail);
  static int sqlite3_prepare16(sqlite3* ADb, const void* AZSql, int ANByte, sqlite3_stmt** APpStmt, const void** APzTail);
  static int sqlite3_prepare16_v2(sqlite3* ADb, const void* AZSql, int ANByte, sqlite3_stmt** APpStmt, const void** APzTail);
  // Compiles the first statement only and points APzTail behind it, so a script is run by
  // preparing again from there. Blank text or a comment succeeds with a null statement.
  static int sqlite3_prepare_v2(sqlite3* ADb, const char* AZSql, int ANByte, sqlite3_stmt** APpStmt, const char** APzTail);
  static void sqlite3_progress_handler(sqlite3* ADb, int AA2, int (*AXCallback)(void*), void* AA4);
  static void sqlite3_randomness(int N, void* P);
  // On failure the result is null and the old block stays valid, so do not overwrite the sole
  // pointer to it.
  static void* sqlite3_realloc(void* AA1, int AA2);
  static int sqlite3_release_memory(int AA1);
  // Returns the last step's error again, which does not mean that the reset failed.
  static int sqlite3_reset(sqlite3_stmt* APStmt);
  static void sqlite3_reset_auto_extension();
  static void sqlite3_result_blob(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*));
  static void sqlite3_result_double(sqlite3_context* ACtx, double AA2);
  static void sqlite3_result_error(sqlite3_context* ACtx, const char* AA2, int AA3);
  static void sqlite3_result_error16(sqlite3_context* ACtx, const void* AA2, int AA3);
  static void sqlite3_result_error_code(sqlite3_context* ACtx, int AA2);
  static void sqlite3_result_error_nomem(sqlite3_context* ACtx);
  static void sqlite3_result_error_toobig(sqlite3_context* ACtx);
  static void sqlite3_result_int(sqlite3_context* ACtx, int AA2);
  static void sqlite3_result_int64(sqlite3_context* ACtx, sqlite3_int64 AA2);
  static void sqlite3_result_null(sqlite3_context* ACtx);
  static void sqlite3_result_text(sqlite3_context* ACtx, const char* AA2, int AA3, void (*AXDestroy)(void*));
  static void sqlite3_result_text16(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*));
  static void sqlite3_result_text16be(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*));
  static void sqlite3_result_text16le(sqlite3_context* ACtx, const void* AA2, int AA3, void (*AXDestroy)(void*));
  static void sqlite3_result_value(sqlite3_context* ACtx, sqlite3_value* AValue);
  static void sqlite3_result_zeroblob(sqlite3_context* ACtx, int AN);
  // Despite its name, AXDestroy is the callback run at each rollback, and AA3 is its argument. The
  // previous hook's argument is returned.
  static void* sqlite3_rollback_hook(sqlite3* ADb, void (*AXDestroy)(void*), void* AA3);
  static int sqlite3_set_authorizer(sqlite3* ADb, int (*AXAuth)(void*,int,const char*,const char*,const char*,const char*), void* APUserData);
  static void sqlite3_set_auxdata(sqlite3_context* ACtx, int N, void* AA3, void (*AXDestroy)(void*));
  // Close every connection first, since the library gives up its resources here.
  static int sqlite3_shutdown();
  static int sqlite3_sleep(int AA1);
  static void sqlite3_soft_heap_limit(int N);
  static const char* sqlite3_sourceid();
  static const char* sqlite3_sql(sqlite3_stmt* APStmt);
  // SQLITE_ROW means a row is ready and more may follow; SQLITE_DONE ends the run. Neither equals
  // SQLITE_OK, so a test against that would treat success as failure.
  static int sqlite3_step(sqlite3_stmt* APStmt);
  static int sqlite3_table_column_metadata(sqlite3* ADb, const char* AZDbName, const char* AZTableName, const char* AZColumnName, const char** APzDataType, const char** APzCollSeq, int* APNotNull, int* APPrimaryKey, int* APAutoinc);
  static int sqlite3_threadsafe();
  static int sqlite3_total_changes(sqlite3* ADb);
  // The callback must not change the connection that called it, and preparing or stepping a
  // statement there counts as a change.
  static void* sqlite3_update_hook(sqlite3* ADb, void (*AXCallback)(void *, int, const char*,const char*,sqlite3_int64), void* AA3);
  static void* sqlite3_user_data(sqlite3_context* ACtx);
  static const void* sqlite3_value_blob(sqlite3_value* AValue);
  static int sqlite3_value_bytes(sqlite3_value* AValue);
  static int sqlite3_value_bytes16(sqlite3_value* AValue);
  static double sqlite3_value_double(sqlite3_value* AValue);
  static int sqlite3_value_int(sqlite3_value* AValue);
  static sqlite3_int64 sqlite3_value_int64(sqlite3_value* AValue);
  static int sqlite3_value_numeric_type(sqlite3_value* AValue);
  static const unsigned char* sqlite3_value_text(sqlite3_value* AValue);
  static const void* sqlite3_value_text16(sqlite3_value* AValue);
  static const void* sqlite3_value_text16be(sqlite3_value* AValue);
  static const void* sqlite3_value_text16le(sqlite3_value* AValue);
  static int sqlite3_value_type(sqlite3_value* AValue);
  static sqlite3_vfs* sqlite3_vfs_find(const char* AZVfsName);
  static int sqlite3_vfs_register(sqlite3_vfs* AVfs, int AMakeDflt);
  static int sqlite3_vfs_unregister(sqlite3_vfs* AVfs);
  // For callers that already hold a va_list, which must not be read again after the call. The
  // result is released with sqlite3_free.
  static char* sqlite3_vmprintf(const char* AA1, va_list AArgs);

  // The formatted-output functions forward their variable arguments as the library receives them.
  template <typename... TArgs>
  static char* sqlite3_mprintf(const char* AZFormat, TArgs... AArgs) {
    // The cast must keep the "..." because variadic functions can be called differently from
    // ordinary ones. Arguments take the usual C promotions (float to double, char to int), so pass
    // plain numbers and pointers matching the format, not string objects. Release the result with
    // sqlite3_free.
    return reinterpret_cast<char* (*)(const char*, ...)>(Entry(e_sqlite3_mprintf))(AZFormat, AArgs...);
  }
  template <typename... TArgs>
  static char* sqlite3_snprintf(int AN, char* AZBuf, const char* AZFormat, TArgs... AArgs) {
    // The size comes before the buffer, the reverse of C's snprintf, and counts the terminator: AN
    // = 5 with "abcdef" stores "abcd" and a zero. The result is AZBuf itself, not a length.
    return reinterpret_cast<char* (*)(int, char*, const char*, ...)>(Entry(e_sqlite3_snprintf))(
        AN, AZBuf, AZFormat, AArgs...);
  }
  template <typename... TArgs>
  static int sqlite3_test_control(int AOp, TArgs... AArgs) {
    // AOp decides how many arguments the library reads and of which types; nothing here checks
    // them.
    return reinterpret_cast<int (*)(int, ...)>(Entry(e_sqlite3_test_control))(AOp, AArgs...);
  }

 private:
  // The finalizer is a free function, so it needs this to use private names such as kEntryCount.
  friend void FinalizeSQLite3WrapperUnit() noexcept;

// The e_ prefix keeps each enumerator apart from the static operation of the same name, as both
// live in the class scope.
#define MV_SQLITE3_ENTRY_ENUM(name) e_##name,
  // Values follow the list from 0: e_sqlite3_aggregate_context is 0, e_sqlite3_auto_extension 1.
  // kEntryCount comes last and so equals the number of entries; it is not an entry itself and must
  // not be passed to Entry.
  enum TEntry : int { MV_SQLITE3_ENTRIES(MV_SQLITE3_ENTRY_ENUM) kEntryCount };
#undef MV_SQLITE3_ENTRY_ENUM

  /// The address of the entry AEntry: the cached one, or loaded and looked up now (and cached).
  static void* Entry(TEntry AEntry);
  static void* Resolve(TEntry AEntry);
};

}  // namespace data
