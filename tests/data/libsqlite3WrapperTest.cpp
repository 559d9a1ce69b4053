/*
 * Checks the SQLite wrapper class twice over: at compile time, by comparing the type of its
 * functions with the library's own declarations, and at run time, by calling them against the
 * shared library that gets loaded. The loaded library, its cached entry addresses and the
 * configured library name are process-wide state, so the fixture resets them around each test.
 * Within a test the first wrapper call triggers the load, and later calls reuse it until the unit
 * is finalized. Tests that need a database open a private in-memory one and finalize their
 * statements before it closes at the end of the scope.
 */
#include "data/libsqlite3Wrapper.h"

#include <unistd.h>

#include <gtest/gtest.h>

// The library's own header, after ours: its constants must agree with ours (a differing macro
// would not compile) and its declarations give the signatures to compare against. Nothing here
// links against the library.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "PipeWaiters.h"
#include "base/Utf.h"

namespace {

using data::CFxSQLite3Wrapper;
using W = data::CFxSQLite3Wrapper;

// Every operation has exactly the parameters and result of the library's function of its name.
#define MV_SAME_SIGNATURE(name)                                                        \
  static_assert(std::is_same_v<decltype(&CFxSQLite3Wrapper::name), decltype(&::name)>, \
                #name " differs from the library's declaration")
// The comparison holds only for static members: the address of a non-static one has a
// pointer-to-member type and would never equal a plain function pointer. The operands of decltype
// are not evaluated, so naming the library's function creates no link dependency. An operation
// added to the wrapper is checked only once it has a line here.
MV_SAME_SIGNATURE(sqlite3_aggregate_context);
MV_SAME_SIGNATURE(sqlite3_auto_extension);
MV_SAME_SIGNATURE(sqlite3_bind_blob);
MV_SAME_SIGNATURE(sqlite3_bind_double);
MV_SAME_SIGNATURE(sqlite3_bind_int);
MV_SAME_SIGNATURE(sqlite3_bind_int64);
MV_SAME_SIGNATURE(sqlite3_bind_null);
MV_SAME_SIGNATURE(sqlite3_bind_parameter_count);
MV_SAME_SIGNATURE(sqlite3_bind_parameter_index);
MV_SAME_SIGNATURE(sqlite3_bind_parameter_name);
MV_SAME_SIGNATURE(sqlite3_bind_text);
MV_SAME_SIGNATURE(sqlite3_bind_text16);
MV_SAME_SIGNATURE(sqlite3_bind_value);
MV_SAME_SIGNATURE(sqlite3_bind_zeroblob);
MV_SAME_SIGNATURE(sqlite3_blob_bytes);
MV_SAME_SIGNATURE(sqlite3_blob_close);
MV_SAME_SIGNATURE(sqlite3_blob_open);
MV_SAME_SIGNATURE(sqlite3_blob_read);
MV_SAME_SIGNATURE(sqlite3_blob_write);
MV_SAME_SIGNATURE(sqlite3_busy_handler);
MV_SAME_SIGNATURE(sqlite3_busy_timeout);
MV_SAME_SIGNATURE(sqlite3_changes);
MV_SAME_SIGNATURE(sqlite3_clear_bindings);
MV_SAME_SIGNATURE(sqlite3_close);
MV_SAME_SIGNATURE(sqlite3_collation_needed);
MV_SAME_SIGNATURE(sqlite3_collation_needed16);
MV_SAME_SIGNATURE(sqlite3_column_blob);
MV_SAME_SIGNATURE(sqlite3_column_bytes);
MV_SAME_SIGNATURE(sqlite3_column_bytes16);
MV_SAME_SIGNATURE(sqlite3_column_count);
MV_SAME_SIGNATURE(sqlite3_column_database_name);
MV_SAME_SIGNATURE(sqlite3_column_database_name16);
MV_SAME_SIGNATURE(sqlite3_column_decltype);
MV_SAME_SIGNATURE(sqlite3_column_decltype16);
MV_SAME_SIGNATURE(sqlite3_column_double);
MV_SAME_SIGNATURE(sqlite3_column_int);
MV_SAME_SIGNATURE(sqlite3_column_int64);
MV_SAME_SIGNATURE(sqlite3_column_name);
MV_SAME_SIGNATURE(sqlite3_column_name16);
MV_SAME_SIGNATURE(sqlite3_column_origin_name);
MV_SAME_SIGNATURE(sqlite3_column_origin_name16);
MV_SAME_SIGNATURE(sqlite3_column_table_name);
MV_SAME_SIGNATURE(sqlite3_column_table_name16);
MV_SAME_SIGNATURE(sqlite3_column_text);
MV_SAME_SIGNATURE(sqlite3_column_text16);
MV_SAME_SIGNATURE(sqlite3_column_type);
MV_SAME_SIGNATURE(sqlite3_column_value);
MV_SAME_SIGNATURE(sqlite3_commit_hook);
MV_SAME_SIGNATURE(sqlite3_complete);
MV_SAME_SIGNATURE(sqlite3_complete16);
MV_SAME_SIGNATURE(sqlite3_context_db_handle);
MV_SAME_SIGNATURE(sqlite3_create_collation);
MV_SAME_SIGNATURE(sqlite3_create_collation16);
MV_SAME_SIGNATURE(sqlite3_create_collation_v2);
MV_SAME_SIGNATURE(sqlite3_create_function);
MV_SAME_SIGNATURE(sqlite3_create_function16);
MV_SAME_SIGNATURE(sqlite3_data_count);
MV_SAME_SIGNATURE(sqlite3_db_handle);
MV_SAME_SIGNATURE(sqlite3_db_mutex);
MV_SAME_SIGNATURE(sqlite3_enable_load_extension);
MV_SAME_SIGNATURE(sqlite3_enable_shared_cache);
MV_SAME_SIGNATURE(sqlite3_errcode);
MV_SAME_SIGNATURE(sqlite3_errmsg);
MV_SAME_SIGNATURE(sqlite3_errmsg16);
MV_SAME_SIGNATURE(sqlite3_exec);
MV_SAME_SIGNATURE(sqlite3_extended_errcode);
MV_SAME_SIGNATURE(sqlite3_extended_result_codes);
MV_SAME_SIGNATURE(sqlite3_file_control);
MV_SAME_SIGNATURE(sqlite3_finalize);
MV_SAME_SIGNATURE(sqlite3_free);
MV_SAME_SIGNATURE(sqlite3_free_table);
MV_SAME_SIGNATURE(sqlite3_get_autocommit);
MV_SAME_SIGNATURE(sqlite3_get_auxdata);
MV_SAME_SIGNATURE(sqlite3_get_table);
MV_SAME_SIGNATURE(sqlite3_initialize);
MV_SAME_SIGNATURE(sqlite3_interrupt);
MV_SAME_SIGNATURE(sqlite3_last_insert_rowid);
MV_SAME_SIGNATURE(sqlite3_libversion);
MV_SAME_SIGNATURE(sqlite3_libversion_number);
MV_SAME_SIGNATURE(sqlite3_limit);
MV_SAME_SIGNATURE(sqlite3_load_extension);
MV_SAME_SIGNATURE(sqlite3_malloc);
MV_SAME_SIGNATURE(sqlite3_memory_highwater);
MV_SAME_SIGNATURE(sqlite3_memory_used);
MV_SAME_SIGNATURE(sqlite3_mutex_alloc);
MV_SAME_SIGNATURE(sqlite3_mutex_enter);
MV_SAME_SIGNATURE(sqlite3_mutex_free);
MV_SAME_SIGNATURE(sqlite3_mutex_leave);
MV_SAME_SIGNATURE(sqlite3_mutex_try);
MV_SAME_SIGNATURE(sqlite3_next_stmt);
MV_SAME_SIGNATURE(sqlite3_open);
MV_SAME_SIGNATURE(sqlite3_open16);
MV_SAME_SIGNATURE(sqlite3_open_v2);
MV_SAME_SIGNATURE(sqlite3_os_end);
MV_SAME_SIGNATURE(sqlite3_os_init);
MV_SAME_SIGNATURE(sqlite3_prepare);
MV_SAME_SIGNATURE(sqlite3_prepare16);
MV_SAME_SIGNATURE(sqlite3_prepare16_v2);
MV_SAME_SIGNATURE(sqlite3_prepare_v2);
MV_SAME_SIGNATURE(sqlite3_progress_handler);
MV_SAME_SIGNATURE(sqlite3_randomness);
MV_SAME_SIGNATURE(sqlite3_realloc);
MV_SAME_SIGNATURE(sqlite3_release_memory);
MV_SAME_SIGNATURE(sqlite3_reset);
MV_SAME_SIGNATURE(sqlite3_reset_auto_extension);
MV_SAME_SIGNATURE(sqlite3_result_blob);
MV_SAME_SIGNATURE(sqlite3_result_double);
MV_SAME_SIGNATURE(sqlite3_result_error);
MV_SAME_SIGNATURE(sqlite3_result_error16);
MV_SAME_SIGNATURE(sqlite3_result_error_code);
MV_SAME_SIGNATURE(sqlite3_result_error_nomem);
MV_SAME_SIGNATURE(sqlite3_result_error_toobig);
MV_SAME_SIGNATURE(sqlite3_result_int);
MV_SAME_SIGNATURE(sqlite3_result_int64);
MV_SAME_SIGNATURE(sqlite3_result_null);
MV_SAME_SIGNATURE(sqlite3_result_text);
MV_SAME_SIGNATURE(sqlite3_result_text16);
MV_SAME_SIGNATURE(sqlite3_result_text16be);
MV_SAME_SIGNATURE(sqlite3_result_text16le);
MV_SAME_SIGNATURE(sqlite3_result_value);
MV_SAME_SIGNATURE(sqlite3_result_zeroblob);
MV_SAME_SIGNATURE(sqlite3_rollback_hook);
MV_SAME_SIGNATURE(sqlite3_set_authorizer);
MV_SAME_SIGNATURE(sqlite3_set_auxdata);
MV_SAME_SIGNATURE(sqlite3_shutdown);
MV_SAME_SIGNATURE(sqlite3_sleep);
MV_SAME_SIGNATURE(sqlite3_soft_heap_limit);
MV_SAME_SIGNATURE(sqlite3_sourceid);
MV_SAME_SIGNATURE(sqlite3_sql);
MV_SAME_SIGNATURE(sqlite3_step);
MV_SAME_SIGNATURE(sqlite3_table_column_metadata);
MV_SAME_SIGNATURE(sqlite3_threadsafe);
MV_SAME_SIGNATURE(sqlite3_total_changes);
MV_SAME_SIGNATURE(sqlite3_update_hook);
MV_SAME_SIGNATURE(sqlite3_user_data);
MV_SAME_SIGNATURE(sqlite3_value_blob);
MV_SAME_SIGNATURE(sqlite3_value_bytes);
MV_SAME_SIGNATURE(sqlite3_value_bytes16);
MV_SAME_SIGNATURE(sqlite3_value_double);
MV_SAME_SIGNATURE(sqlite3_value_int);
MV_SAME_SIGNATURE(sqlite3_value_int64);
MV_SAME_SIGNATURE(sqlite3_value_numeric_type);
MV_SAME_SIGNATURE(sqlite3_value_text);
MV_SAME_SIGNATURE(sqlite3_value_text16);
MV_SAME_SIGNATURE(sqlite3_value_text16be);
MV_SAME_SIGNATURE(sqlite3_value_text16le);
MV_SAME_SIGNATURE(sqlite3_value_type);
MV_SAME_SIGNATURE(sqlite3_vfs_find);
MV_SAME_SIGNATURE(sqlite3_vfs_register);
MV_SAME_SIGNATURE(sqlite3_vfs_unregister);
MV_SAME_SIGNATURE(sqlite3_vmprintf);
#undef MV_SAME_SIGNATURE

// Each test starts and ends with the library unloaded under its usual name.
class SQLite3Wrapper : public ::testing::Test {
 protected:
  // Resetting on both sides means a test neither inherits a loaded library from an earlier one nor
  // leaves its own name setting behind. Databases are locals of the test body, so they are closed
  // before TearDown unloads the library they belong to.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    data::SetSQLite3LibraryName(u"");
    // Changing the name alone would not be enough, because a library that is already loaded stays
    // in use whatever the name says.
    data::FinalizeSQLite3WrapperUnit();
  }
};

// An open in-memory database, closed at the end of the scope.
struct MemoryDb {
  sqlite3* db = nullptr;
  // A constructor cannot use the fatal ASSERT macros, so a failed open is recorded and the test
  // body still runs.
  MemoryDb() { EXPECT_EQ(W::sqlite3_open(":memory:", &db), SQLITE_OK); }
  // SQLite refuses to close a connection that still has unfinalized statements, and the result is
  // not looked at here, so each test must finalize its statements first. The struct owns the
  // handle and must not be copied, or the handle would be closed twice.
  ~MemoryDb() { W::sqlite3_close(db); }
  // Runs one or more statements whose rows are not needed. The ASSERT returns from this helper
  // only, so after a failure the calling test continues with its next line.
  void Exec(const char* ASql) {
    char* error = nullptr;
    ASSERT_EQ(W::sqlite3_exec(db, ASql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
};

// Turns the untyped pointer of the library's UTF-16 functions into a string, reading up to the
// zero terminator. A null pointer becomes an empty string, so SQL NULL and empty text look alike
// here; tests that care check the column type as well.
vcl::String Text16(const void* AText) {
  return AText ? vcl::String(static_cast<const char16_t*>(AText)) : vcl::String();
}

// Writes one row with a value of each storage class and one with a single value, then reads both
// back through the matching column functions.
TEST_F(SQLite3Wrapper, StatementsBindAndReadEveryStorageClass) {
  MemoryDb m;
  m.Exec("CREATE TABLE T (I INTEGER, D DOUBLE, S TEXT, B BLOB, N TEXT)");

  sqlite3_stmt* insert = nullptr;
  // A named parameter takes the number after the highest one used so far, so :s is 3. The
  // parameter count is the highest number, here 5.
  const vcl::String sql = u"INSERT INTO T VALUES (?1, ?2, :s, ?4, ?5)";
  ASSERT_EQ(W::sqlite3_prepare16_v2(m.db, sql.c_str(), -1, &insert, nullptr), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_parameter_count(insert), 5);
  EXPECT_EQ(W::sqlite3_bind_parameter_index(insert, ":s"), 3);
  EXPECT_STREQ(W::sqlite3_bind_parameter_name(insert, 3), ":s");
  // The letters outside ASCII show up any loss in the conversions: the text goes in as UTF-16, is
  // stored as UTF-8, the default for a database opened with sqlite3_open, and is read back as
  // UTF-16.
  const vcl::String text = u"Příliš žluťoučký kůň";
  // Zeros at both ends prove that the length is passed on; code that stopped at a terminator would
  // store nothing.
  const unsigned char bytes[] = {0, 1, 0xFF, 0};
  // 2^40 does not fit in 32 bits, so an argument narrowed to int on the way would be noticed.
  EXPECT_EQ(W::sqlite3_bind_int64(insert, 1, int64_t{1} << 40), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_double(insert, 2, -2.5), SQLITE_OK);
  // SQLITE_TRANSIENT makes the library take its own copy before the bind returns, so the caller's
  // buffer need not outlive the call.
  EXPECT_EQ(W::sqlite3_bind_text16(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_blob(insert, 4, bytes, sizeof bytes, SQLITE_TRANSIENT), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_null(insert, 5), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_int(insert, 6, 1), SQLITE_RANGE);  // the library's code passes through
  EXPECT_EQ(W::sqlite3_step(insert), SQLITE_DONE);
  EXPECT_EQ(W::sqlite3_changes(m.db), 1);
  EXPECT_EQ(W::sqlite3_last_insert_rowid(m.db), 1);
  // A statement that has been stepped must be reset before it accepts new bindings. Reset keeps
  // the old values, which is why clearing them is a separate step; without it the second row would
  // repeat the text and blob of the first.
  EXPECT_EQ(W::sqlite3_reset(insert), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_clear_bindings(insert), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_bind_int(insert, 1, 7), SQLITE_OK);
  EXPECT_EQ(W::sqlite3_step(insert), SQLITE_DONE);
  EXPECT_EQ(W::sqlite3_finalize(insert), SQLITE_OK);

  sqlite3_stmt* select = nullptr;
  // The order by ROWID fixes which row comes first; the checks below depend on it.
  ASSERT_EQ(W::sqlite3_prepare_v2(m.db, "SELECT I, D, S, B, N FROM T ORDER BY ROWID", -1, &select, nullptr),
            SQLITE_OK);
  ASSERT_EQ(W::sqlite3_column_count(select), 5);
  EXPECT_EQ(Text16(W::sqlite3_column_name16(select, 2)), u"S");
  // This is the type as written in CREATE TABLE, not the storage class of a value, so it can be
  // read before the first step.
  EXPECT_EQ(Text16(W::sqlite3_column_decltype16(select, 1)), u"DOUBLE");
  EXPECT_STREQ(W::sqlite3_column_table_name(select, 0), "T");

  ASSERT_EQ(W::sqlite3_step(select), SQLITE_ROW);
  EXPECT_EQ(W::sqlite3_column_type(select, 0), SQLITE_INTEGER);
  EXPECT_EQ(W::sqlite3_column_int64(select, 0), int64_t{1} << 40);
  // 2^40 is 1 followed by forty zero bits, so its low half is 0.
  EXPECT_EQ(W::sqlite3_column_int(select, 0), 0);  // the low 32 bits
  EXPECT_EQ(W::sqlite3_column_type(select, 1), SQLITE_FLOAT);
  // -2.5 has an exact binary representation, so comparing with plain equality is sound.
  EXPECT_EQ(W::sqlite3_column_double(select, 1), -2.5);
  EXPECT_EQ(W::sqlite3_column_type(select, 2), SQLITE3_TEXT);
  EXPECT_EQ(Text16(W::sqlite3_column_text16(select, 2)), text);
  EXPECT_EQ(W::sqlite3_column_type(select, 3), SQLITE_BLOB);
  // The length is asserted first because the memcmp below reads four bytes from the returned
  // pointer.
  ASSERT_EQ(W::sqlite3_column_bytes(select, 3), 4);
  EXPECT_EQ(std::memcmp(W::sqlite3_column_blob(select, 3), bytes, sizeof bytes), 0);
  EXPECT_EQ(W::sqlite3_column_type(select, 4), SQLITE_NULL);

  ASSERT_EQ(W::sqlite3_step(select), SQLITE_ROW);  // the second row: bindings were cleared
  EXPECT_EQ(W::sqlite3_column_int(select, 0), 7);
  EXPECT_EQ(W::sqlite3_column_type(select, 2), SQLITE_NULL);
  EXPECT_EQ(W::sqlite3_step(select), SQLITE_DONE);
  EXPECT_EQ(W::sqlite3_finalize(select), SQLITE_OK);
}

TEST_F(SQLite3Wrapper, ErrorsAndMetadataComeFromTheLibrary) {
  MemoryDb m;
  m.Exec("CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL)");

  sqlite3_stmt* stmt = nullptr;
  // A failed prepare sets the statement to null, so there is nothing to finalize.
  EXPECT_EQ(W::sqlite3_prepare_v2(m.db, "SELEC 1", -1, &stmt, nullptr), SQLITE_ERROR);
  EXPECT_EQ(stmt, nullptr);
  // The error state belongs to the connection and the next call on it may replace it, so the code
  // and both messages are read straight after the failure.
  EXPECT_EQ(W::sqlite3_errcode(m.db), SQLITE_ERROR);
  EXPECT_NE(Text16(W::sqlite3_errmsg16(m.db)).find(u"syntax error"), vcl::String::npos);
  EXPECT_NE(std::string(W::sqlite3_errmsg(m.db)).find("syntax error"), std::string::npos);

  // Column metadata is an optional part of the library's build, so its absence ends the test here,
  // before the call that needs it.
  ASSERT_TRUE(data::SQLite3HasColumnMetadata());
  const char* type = nullptr;
  const char* collation = nullptr;
  int notNull = 0, primaryKey = 0, autoIncrement = 0;
  // A null database name searches all attached databases. The returned type and collation strings
  // belong to the library and last only until the next SQLite call, so they are compared before
  // the second lookup.
  ASSERT_EQ(W::sqlite3_table_column_metadata(m.db, nullptr, "P", "NAME", &type, &collation, &notNull,
                                             &primaryKey, &autoIncrement),
            SQLITE_OK);
  EXPECT_STREQ(type, "VARCHAR(20)");
  // NAME declares no collation, so the library reports its default, BINARY.
  EXPECT_STREQ(collation, "BINARY");
  EXPECT_EQ(notNull, 1);
  EXPECT_EQ(primaryKey, 0);
  EXPECT_EQ(W::sqlite3_table_column_metadata(m.db, nullptr, "P", "MISSING", nullptr, nullptr, nullptr,
                                             nullptr, nullptr),
            SQLITE_ERROR);
  EXPECT_EQ(W::sqlite3_busy_timeout(m.db, 100), SQLITE_OK);
  // Only looks for a finished statement, meaning a closing semicolon; it neither checks the syntax
  // nor needs a connection.
  EXPECT_EQ(W::sqlite3_complete("SELECT 1;"), 1);
  EXPECT_EQ(W::sqlite3_complete("SELECT 1"), 0);
}

// A collation and a function registered through the wrapper are called back by the library.
TEST_F(SQLite3Wrapper, CallbacksReachTheLibrary) {
  MemoryDb m;
  // Captures nothing, so it converts to the plain function pointer the library takes. The texts
  // come with lengths and need not be zero-terminated, hence the comparison over the shorter
  // length. Swapping the operands reverses the order, and on a common prefix the longer text sorts
  // first: for "a" and "ab" the result is 2 - 1 = 1, placing "a" after "ab".
  auto reverse = [](void*, int AN1, const void* AS1, int AN2, const void* AS2) -> int {
    const int n = std::min(AN1, AN2);
    const int c = std::memcmp(AS2, AS1, n);
    return c != 0 ? c : AN2 - AN1;
  };
  const vcl::String name = u"REVERSE";
  // The 16 in the function's name concerns the collation's name only; SQLITE_UTF8 decides that the
  // compared texts arrive as UTF-8 bytes.
  ASSERT_EQ(W::sqlite3_create_collation16(m.db, name.c_str(), SQLITE_UTF8, nullptr, reverse), SQLITE_OK);
  // Runs inside sqlite3_step, so the wrapper is entered again on the same thread while an outer
  // call through it is still in progress. Both operations used here are first needed at that
  // moment.
  auto twice = [](sqlite3_context* ACtx, int, sqlite3_value** AArgv) {
    W::sqlite3_result_int64(ACtx, 2 * W::sqlite3_value_int64(AArgv[0]));
  };
  // The count of 1 makes the library reject calls with any other number of arguments, so AArgv[0]
  // exists in the callback.
  ASSERT_EQ(W::sqlite3_create_function(m.db, "TWICE", 1, SQLITE_UTF8, nullptr, twice, nullptr, nullptr),
            SQLITE_OK);
  // The rows get ROWIDs a = 1, c = 2, b = 3. In reverse order that reads c, b, a, and the doubled
  // ROWIDs are 4, 6, 2.
  m.Exec("CREATE TABLE L (V TEXT); INSERT INTO L VALUES ('a'), ('c'), ('b')");

  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(W::sqlite3_prepare_v2(m.db, "SELECT V, TWICE(ROWID) FROM L ORDER BY V COLLATE REVERSE", -1, &stmt,
                                  nullptr),
            SQLITE_OK);
  std::string order;
  std::vector<int64_t> doubled;
  while (W::sqlite3_step(stmt) == SQLITE_ROW) {
    // The text pointer is valid only until the next step, so its characters are appended to the
    // string at once.
    order += reinterpret_cast<const char*>(W::sqlite3_column_text(stmt, 0));
    doubled.push_back(W::sqlite3_column_int64(stmt, 1));
  }
  EXPECT_EQ(W::sqlite3_finalize(stmt), SQLITE_OK);
  EXPECT_EQ(order, "cba");
  EXPECT_EQ(doubled, (std::vector<int64_t>{4, 6, 2}));
}

TEST_F(SQLite3Wrapper, FormattedOutputForwardsItsArguments) {
  // Mixes int, pointer, 64-bit and floating-point arguments, because a variadic call forwarded
  // wrongly would shift or garble the later ones. %q is SQLite's own format, which doubles single
  // quotes for use inside an SQL literal.
  char* text = W::sqlite3_mprintf("%d|%s|%q|%lld|%.2f", 42, "ab", "it's", (long long)1 << 40, 1.5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "42|ab|it''s|1099511627776|1.50");
  // The string comes from SQLite's allocator and must go back through sqlite3_free, not the C
  // library's free.
  W::sqlite3_free(text);

  char buffer[8];
  // Unlike the C library's snprintf, the size comes before the buffer and the result is the
  // buffer, not a length. The full text "abcdef-123" has 10 characters; the 8 bytes hold 7 of them
  // and the terminator.
  EXPECT_EQ(W::sqlite3_snprintf(sizeof buffer, buffer, "%s-%d", "abcdef", 123), buffer);
  EXPECT_STREQ(buffer, "abcdef-");  // cut to the buffer, terminated
}

// Covers the two ways a first call can fail: the library cannot be loaded, or it loads but lacks
// the entry, as with libz, a real library without SQLite's functions.
TEST_F(SQLite3Wrapper, MissingLibraryOrEntryPointRaisesTheCzechMessage) {
  struct Row {
    const char16_t* library;
    const char16_t* className;
    const char16_t* message;
  };
  static const Row rows[] = {
      {u"libmirvane-no-sqlite.so.0", u"ESQLite3WrapperLoadLibrary",
       u"Knihovnu libmirvane-no-sqlite.so.0 se nepodařilo nahrát."},
      {u"libz.so.1", u"ESQLite3WrapperLoadProcedure",
       u"Proceduru sqlite3_libversion_number se nepodařilo dohledat v knihovně libz.so.1."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.library));
    // Unloads before the name changes, so that the next call really tries the library of this row.
    data::FinalizeSQLite3WrapperUnit();
    data::SetSQLite3LibraryName(row.library);
    for (int attempt = 0; attempt < 2; ++attempt) {  // nothing is remembered from a failure
      try {
        W::sqlite3_libversion_number();
        ADD_FAILURE() << "no exception";
      } catch (const vcl::Exception& e) {
        // The handler catches the common base class, so the class name tells the two kinds of
        // failure apart.
        EXPECT_EQ(e.ClassName(), row.className);
        EXPECT_EQ(e.Message(), row.message);
      }
    }
  }
  // The name is still that of the last row, libz. This checks the C++ type of the exception, which
  // the loop compared only by name.
  EXPECT_THROW(W::sqlite3_libversion_number(), CFxSQLite3Wrapper::ESQLite3WrapperLoadProcedure);

  // Once the library is found, the same calls succeed.
  data::FinalizeSQLite3WrapperUnit();
  data::SetSQLite3LibraryName(u"");
  EXPECT_EQ(data::SQLite3LibraryName(), u"libsqlite3.so.0");
  // Requires the loaded library to be of the same version as the header the test was compiled
  // with.
  EXPECT_EQ(W::sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
}

// A library named by a path that is a pipe is refused at once, as a library that cannot be loaded,
// instead of the loader waiting for a writer.
TEST_F(SQLite3Wrapper, ALibraryPathThatIsAPipeIsRefusedWithoutWaiting) {
  // The path is cleared of any leftover from an interrupted run before the pipe is created there.
  const std::string path = testing::TempDir() + "libsqlite3-pipe.so";
  ::unlink(path.c_str());
  mvtest::TPipeWaiters pipe(path);
  ASSERT_TRUE(pipe.Made());
  data::SetSQLite3LibraryName(vcl::Utf8ToString(path));
  try {
    W::sqlite3_libversion_number();
    ADD_FAILURE() << "no exception";
  } catch (const CFxSQLite3Wrapper::ESQLite3WrapperLoadLibrary& e) {
    EXPECT_EQ(e.Message(), u"Knihovnu " + vcl::Utf8ToString(path) + u" se nepodařilo nahrát.");
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  // The waiters are stopped before their count is read. Zero readers means the refusal came
  // without an open that blocked on the pipe.
  pipe.Stop();
  EXPECT_EQ(pipe.ReadersWaited(), 0);
  ::unlink(path.c_str());
}

TEST_F(SQLite3Wrapper, LoadedOncePerProcessUntilFinalized) {
  EXPECT_STREQ(W::sqlite3_libversion(), SQLITE_VERSION);
  EXPECT_STREQ(W::sqlite3_sourceid(), SQLITE_SOURCE_ID);

  // A loaded library and its cached addresses stay in use whatever the configured name says...
  data::SetSQLite3LibraryName(u"libmirvane-no-sqlite.so.0");
  // The name now points to a library that does not exist, so success here shows that the name is
  // not consulted again.
  EXPECT_STREQ(W::sqlite3_libversion(), SQLITE_VERSION);
  EXPECT_NE(W::sqlite3_threadsafe(), 0);  // a further entry, looked up from the loaded library

  // ...until the unit's finalization frees it and clears them.
  data::FinalizeSQLite3WrapperUnit();
  // The same call worked a moment ago; that it now tries to load again proves its cached address
  // was dropped. A kept address would lead into unloaded code.
  EXPECT_THROW(W::sqlite3_libversion(), CFxSQLite3Wrapper::ESQLite3WrapperLoadLibrary);
  data::FinalizeSQLite3WrapperUnit();  // twice, and with nothing loaded: harmless
}

// The fixture leaves the library unloaded, so the threads compete to load it and to look up the
// same entries.
TEST_F(SQLite3Wrapper, FirstCallsFromManyThreadsAgree) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  // The elements start at 0, so a thread whose open fails leaves a value that the final check
  // rejects. Each thread writes only its own element, and they are read after all joins, so no
  // lock is needed.
  std::vector<int> versions(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Each thread reports in and then spins until all 8 have arrived, so that the first calls
      // overlap instead of running one after another.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      sqlite3* db = nullptr;
      if (W::sqlite3_open(":memory:", &db) == SQLITE_OK) versions[i] = W::sqlite3_libversion_number();
      // Closed whatever the open returned, because SQLite usually hands back a handle even on
      // failure, and closing a null one does nothing.
      W::sqlite3_close(db);
    });
  for (auto& t : threads) t.join();
  for (int v : versions) EXPECT_EQ(v, SQLITE_VERSION_NUMBER);
}

}  // namespace
