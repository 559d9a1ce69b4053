// The marshal's table operations: datasets and SQLite tables moved into and out of data trees.
#include "data/MarshalTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "data/DataTree.h"
#include "data/Marshal.h"
#include "data/libsqlite3Wrapper.h"
#include "datasets/DB.h"
#include "runtime/QRLBase64.h"
#include "runtime/QRLZLib.h"

namespace {

using data::IQvDataTreeNodePtr;
using data::NewDataTree;
using vcl::String;
using W = data::CFxSQLite3Wrapper;

/// The stored type of a node's value, read from its binary form (name, then the type).
data::TQvBinaryDataType TypeOf(const IQvDataTreeNodePtr& ANode) {
  // The node is saved whole and then read from the start again. The position must go back to 0,
  // because saving leaves the stream at its end, and the name is read only to get past it to the
  // type.
  vcl::TMemoryStream s;
  ANode->SaveToStream(s);
  s.SetPosition(0);
  vcl::TReader r(s, 1024);
  r.ReadString();
  return static_cast<data::TQvBinaryDataType>(r.ReadInteger());
}

// The child nodes in sibling order. A null parent gives an empty list, so a test that asks for the
// children of an absent node sees a wrong count instead of a crash.
std::vector<IQvDataTreeNodePtr> Children(const IQvDataTreeNodePtr& ANode) {
  std::vector<IQvDataTreeNodePtr> r;
  if (!ANode) return r;
  for (auto c = ANode->GetFirstChild(); c; c = c->GetNext()) r.push_back(c);
  return r;
}

// A private in-memory SQLite database that lives as long as the object, so tests share no tables.
// The loader declares text columns with COLLATE ANSI, which SQLite does not have built in, so the
// collations are registered on this connection before any table is made.
class TDatabase {
 public:
  TDatabase() {
    // EXPECT rather than ASSERT: the fatal form returns from the enclosing function and cannot be
    // used in a constructor.
    EXPECT_EQ(W::sqlite3_open(":memory:", &FDb), SQLITE_OK);
    data::RegisterSQLite3Collations(FDb);
  }
  ~TDatabase() { W::sqlite3_close(FDb); }
  sqlite3* Handle() const { return FDb; }

  // Runs statements that return no rows to the test. The message is copied before sqlite3_free
  // releases it, and freeing a null message does nothing. A failed ASSERT leaves only this method,
  // so the calling test still goes on.
  void Exec(const std::string& ASQL) {
    char* err = nullptr;
    const int rc = W::sqlite3_exec(FDb, ASQL.c_str(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    W::sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << msg << "\n" << ASQL;
  }
  /// Each row of the query as its column texts joined by "|" (NULL as "<null>").
  std::vector<std::string> Query(const std::string& ASQL) {
    // When the statement cannot be prepared, st stays null: the loop is skipped, the finalize does
    // nothing, and the caller gets an empty list beside the reported failure.
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(W::sqlite3_prepare_v2(FDb, ASQL.c_str(), -1, &st, nullptr), SQLITE_OK) << W::sqlite3_errmsg(FDb);
    while (st && W::sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < W::sqlite3_column_count(st); ++i) {
        if (i) row += "|";
        // NULL is tested first because the text of a NULL column is a null pointer, which cannot
        // be appended to a string.
        if (W::sqlite3_column_type(st, i) == SQLITE_NULL) {
          row += "<null>";
        } else if (W::sqlite3_column_type(st, i) == SQLITE_BLOB) {
          // Blob bytes are put between x' and ' as they are, not as hex digits: a blob holding the
          // single letter x shows as x'x'. The pointer is taken before the length, the order
          // SQLite advises. An empty blob gives a null pointer with length 0, which makes an empty
          // text.
          const auto* p = static_cast<const char*>(W::sqlite3_column_blob(st, i));
          row += "x'" + std::string(p, p + W::sqlite3_column_bytes(st, i)) + "'";
        } else {
          row += reinterpret_cast<const char*>(W::sqlite3_column_text(st, i));
        }
      }
      rows.push_back(row);
    }
    W::sqlite3_finalize(st);
    return rows;
  }
  bool TableExists(const std::string& AName) {
    // The comparison is by exact case, so the name must be spelled as it was when the table was
    // created.
    return !Query("SELECT name FROM sqlite_master WHERE type='table' AND name='" + AName + "'").empty();
  }

 private:
  sqlite3* FDb = nullptr;
};

// Compresses a text into a zlib stream, for blob values that a load may or may not have to
// inflate. The result is cut to the stream's Size, counted from the start of its memory.
vcl::TBytes Zip(const std::string& AText) {
  vcl::TBytesStream src(vcl::TBytes(AText.begin(), AText.end()));
  vcl::TBytesStream packed;
  qrl::QRLZLibFunc::Compress(&src, &packed, 0, 6);
  const auto* p = static_cast<const uint8_t*>(packed.Memory());
  return vcl::TBytes(p, p + packed.Size());
}

// ---- classification -----------------------------------------------------------------------------

TEST(SQLite3Types, DeclaredTypesMapToFieldTypes) {
  // The numbers are VCL field types: 1 ftString, 3 ftInteger, 6 ftFloat, 15 ftBlob, 16 ftMemo, 25
  // ftLargeint. Case does not matter and a length such as "(20)" is accepted. A column with no
  // declared type, or declared NULL, counts as text.
  const struct {
    const char16_t* Decl;
    vcl::Integer Type;
  } cases[] = {
      {u"INTEGER", 3}, {u"int", 3},        {u"INT64", 25},    {u"bigint", 25}, {u"DOUBLE PRECISION", 6},
      {u"double", 6},  {u"Float", 6},      {u"TEXT", 1},      {u"varchar(20)", 1}, {u"NCHAR", 1},
      {u"BLOB", 15},   {u"clob", 16},      {u"", 1},          {nullptr, 1},    {u"NULL", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(data::SQLite3DeclaredFieldType(c.Decl), c.Type) << vcl::StringToUtf8(c.Decl ? c.Decl : u"<none>");
}

// "INTEGER PRIMARY" is in the list to show that a known first word is not enough for a match. The
// message is searched rather than compared whole, so other text around the expected part does no
// harm.
TEST(SQLite3Types, UnknownDeclaredTypeFailsWithUpperCasedName) {
  for (const char16_t* decl : {u"numeric", u"DATE", u"INTEGER PRIMARY"}) {
    try {
      data::SQLite3DeclaredFieldType(decl);
      ADD_FAILURE() << "no failure for " << vcl::StringToUtf8(decl);
    } catch (const vcl::EAssertionFailed& e) {
      const std::string msg = vcl::StringToUtf8(e.Message());
      EXPECT_NE(msg.find("Unknown declared type: " + vcl::StringToUtf8(vcl::UpperCase(decl))), std::string::npos) << msg;
    }
  }
}

TEST(SQLite3Types, ColumnTypesByFieldType) {
  const struct {
    vcl::Integer Type;
    const char16_t* Column;
  } cases[] = {{1, u"TEXT COLLATE ANSI"}, {24, u"TEXT COLLATE ANSI"}, {2, u"INTEGER"}, {3, u"INTEGER"},
               {4, u"INTEGER"},           {5, u"INTEGER"},           {6, u"DOUBLE"},  {7, u"DOUBLE"},
               {9, u"DOUBLE"},            {10, u"DOUBLE"},           {11, u"DOUBLE"}, {12, u"BLOB"},
               {13, u"BLOB"},             {15, u"BLOB"},             {16, u"CLOB"},   {25, u"BIGINT"}};
  // Small integers and booleans (2 to 5) share INTEGER, while currency and the date and time types
  // (7, 9 to 11) go to DOUBLE, as the dataset save writes currency and date-time values as floats.
  for (const auto& c : cases) EXPECT_EQ(data::SQLite3ColumnType(c.Type), c.Column) << c.Type;
  // Among the refused types are 8 (ftBCD), 14 (ftAutoInc) and 39 (ftWideMemo). A dataset with a
  // wide memo can therefore be saved to a tree, but that tree cannot be loaded into an SQLite
  // table.
  for (vcl::Integer bad : {0, 8, 14, 35, 39, 100}) EXPECT_THROW(data::SQLite3ColumnType(bad), vcl::EAssertionFailed) << bad;
}

// ---- saving tables ------------------------------------------------------------------------------

TEST(SaveSQLite3Table, WritesDefinitionsAndValuesByStorageClass) {
  TDatabase db;
  // Column n has no declared type, so SQLite converts nothing stored in it. The other columns
  // convert by their affinity, which is why the inserted literal and the stored class can differ
  // in the rows below.
  db.Exec("CREATE TABLE t (i INTEGER, s TEXT, d DOUBLE, b BLOB, c CLOB, n, w INT64)");
  db.Exec("INSERT INTO t VALUES (7, 'žluť', 2.5, x'00ff', NULL, 'free', 1099511627776)");
  db.Exec("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  // Values that strain the declared types: 2^40 in a column declared INTEGER, a number in the TEXT
  // column, an integer in the DOUBLE column, where it becomes -1.0, and a number in the column
  // without a type. The -5 fits in 32 bits although its column is INT64.
  db.Exec("INSERT INTO t VALUES (1099511627776, 42, -1, x'', x'41004200', 3, -5)");
  // A CLOB column holds text as UTF-16LE bytes: "AB" above.
  auto tree = NewDataTree();
  data::TQvMarshal m;
  m.SaveSQLite3Table(tree, u"Tab", db.Handle(), u"t");

  auto tab = tree->GetChild(u"Tab");
  ASSERT_TRUE(tab);
  auto defs = Children(tab->GetChild(u"FieldDefs"));
  // The definitions follow the declared types alone. The untyped n is saved as text (1) although
  // one of its rows holds a number, and i stays 3 although one of its rows needs 64 bits.
  const std::vector<std::pair<String, vcl::Integer>> want = {{u"i", 3}, {u"s", 1}, {u"d", 6}, {u"b", 15},
                                                            {u"c", 16}, {u"n", 1}, {u"w", 25}};
  ASSERT_EQ(defs.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(defs[k]->GetName(), u"FieldDef");
    EXPECT_EQ(defs[k]->ReadString(u"Name", u"?"), want[k].first);
    EXPECT_EQ(defs[k]->ReadInteger(u"DataType", -1), want[k].second);
    // "DataType" comes before "Name".
    EXPECT_EQ(defs[k]->GetFirstChild()->GetName(), u"DataType");
  }

  auto rows = Children(tab->GetChild(u"Rows"));
  ASSERT_EQ(rows.size(), 3u);
  for (auto& r : rows) {
    EXPECT_EQ(r->GetName(), u"R");
    // Each row has one value node per column, NULLs included, and all of them are named alike.
    // Values belong to their definitions by position only, so a skipped value would shift those
    // after it.
    ASSERT_EQ(Children(r).size(), 7u);
    for (auto& f : Children(r)) EXPECT_EQ(f->GetName(), u"F");
  }
  auto r0 = Children(rows[0]);
  EXPECT_EQ(TypeOf(r0[0]), data::bdtInteger);
  EXPECT_EQ(r0[0]->GetAsInteger(), 7);
  EXPECT_EQ(TypeOf(r0[1]), data::bdtString);
  EXPECT_EQ(r0[1]->GetAsString(), u"žluť");
  EXPECT_EQ(TypeOf(r0[2]), data::bdtFloat);
  EXPECT_EQ(r0[2]->GetAsFloat(), 2.5);
  EXPECT_EQ(TypeOf(r0[3]), data::bdtData);
  EXPECT_EQ(r0[3]->GetAsData(), (vcl::TBytes{0x00, 0xff}));
  EXPECT_EQ(TypeOf(r0[4]), data::bdtString);  // NULL in a CLOB column
  EXPECT_EQ(r0[4]->GetAsString(), u"");
  EXPECT_EQ(TypeOf(r0[5]), data::bdtString);
  EXPECT_EQ(TypeOf(r0[6]), data::bdtInt64);  // 2^40 kept whole
  EXPECT_EQ(r0[6]->GetAsInt64(), int64_t(1) << 40);

  // NULLs by the column's class.
  const data::TQvBinaryDataType nullTypes[] = {data::bdtInteger, data::bdtString, data::bdtFloat, data::bdtData,
                                               data::bdtString,  data::bdtString, data::bdtInt64};
  // The tree has no mark for NULL. The column's declared type picks the node's type and the value
  // is 0 or empty, so a NULL integer and a stored 0 look the same afterwards.
  auto r1 = Children(rows[1]);
  for (size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(TypeOf(r1[k]), nullTypes[k]) << k;
    EXPECT_EQ(r1[k]->GetAsString(), nullTypes[k] == data::bdtFloat || nullTypes[k] == data::bdtInteger ||
                                            nullTypes[k] == data::bdtInt64
                                        ? u"0"
                                        : u"")
        << k;
  }

  // The storage class decides: a number in a text-class column stays a number (the TEXT column's
  // affinity stored 42 as text); an empty blob is a value.
  auto r2 = Children(rows[2]);
  // The definition of this column says 3, yet the value does not fit in 32 bits, so the node is
  // written as 64-bit rather than cut.
  EXPECT_EQ(TypeOf(r2[0]), data::bdtInt64);
  EXPECT_EQ(r2[0]->GetAsInt64(), int64_t(1) << 40);
  EXPECT_EQ(TypeOf(r2[1]), data::bdtString);
  EXPECT_EQ(r2[1]->GetAsString(), u"42");
  EXPECT_EQ(TypeOf(r2[2]), data::bdtFloat);
  EXPECT_EQ(r2[2]->GetAsFloat(), -1);
  EXPECT_EQ(TypeOf(r2[5]), data::bdtInteger);
  EXPECT_EQ(r2[5]->GetAsInteger(), 3);
  EXPECT_EQ(TypeOf(r2[3]), data::bdtData);
  EXPECT_TRUE(r2[3]->GetAsData().empty());
  // The blob bytes 41 00 42 00 are read in pairs, low byte first: 0x0041 is A and 0x0042 is B.
  EXPECT_EQ(r2[4]->GetAsString(), u"AB");
  // The width follows the value and not the column: -5 fits in 32 bits and is written as a plain
  // integer, while a NULL in this same column was written as 64-bit.
  EXPECT_EQ(TypeOf(r2[6]), data::bdtInteger);
}

TEST(SaveSQLite3Table, RowsComeInRowidOrder) {
  TDatabase db;
  db.Exec("CREATE TABLE t (v INTEGER)");
  // The rows go in out of order, and each v is its rowid divided by 10, so the expected 1, 2, 3
  // can come only from reading by rowid and not by order of insertion.
  db.Exec("INSERT INTO t (rowid, v) VALUES (30, 3), (10, 1), (20, 2)");
  auto tree = NewDataTree();
  data::TQvMarshal m;
  m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t");
  std::vector<int> got;
  for (auto& r : Children(tree->GetChild(u"T")->GetChild(u"Rows"))) got.push_back(r->GetFirstChild()->GetAsInteger());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

// With no rows not even the definitions are written, so the column layout of an empty table does
// not travel through a tree. The load then finds no node of that name and returns without an
// error.
TEST(SaveSQLite3Table, EmptyTableWritesNothingAndLoadsToNoTable) {
  TDatabase db;
  db.Exec("CREATE TABLE t (v INTEGER)");
  auto tree = NewDataTree();
  data::TQvMarshal m;
  m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t");
  EXPECT_FALSE(tree->GetFirstChild());
  m.LoadSQLite3Table(tree, u"T", db.Handle(), u"copy");
  EXPECT_FALSE(db.TableExists("copy"));
}

TEST(SaveSQLite3Table, FailuresCarrySQLiteMessages) {
  TDatabase db;
  data::TQvMarshal m;
  auto tree = NewDataTree();
  try {
    m.SaveSQLite3Table(tree, u"T", db.Handle(), u"missing");
    ADD_FAILURE() << "no failure";
  } catch (const data::EQvSQLite3& e) {
    EXPECT_NE(vcl::StringToUtf8(e.Message()).find("no such table: missing"), std::string::npos);
  }
  db.Exec("CREATE TABLE u (v NUMERIC)");
  // The row keeps the empty-table case, where nothing is written, out of this check: the failure
  // has to come from the declared type NUMERIC.
  db.Exec("INSERT INTO u VALUES (1)");
  EXPECT_THROW(m.SaveSQLite3Table(tree, u"U", db.Handle(), u"u"), vcl::EAssertionFailed);
  // One check covers both failures above, the missing table and the unknown type: neither has left
  // a node in the tree.
  EXPECT_FALSE(tree->GetFirstChild());
  EXPECT_THROW(m.SaveSQLite3Table(nullptr, u"U", db.Handle(), u"u"), vcl::EAssertionFailed);
  EXPECT_THROW(m.SaveSQLite3Table(tree, u"U", nullptr, u"u"), vcl::EAssertionFailed);
}

// The SQL function checked(a): a, or a failure for the row whose a is gUnreadable.
int gUnreadable = 0;
constexpr int kDeterministic = 0x800;  // the function flag a generated column asks for
// Raises an SQL error for one chosen argument and passes the others through. This lets a table
// fail in the middle of being read, which plain data cannot bring about.
void Checked(sqlite3_context* AContext, int, sqlite3_value** AArgs) {
  const int a = W::sqlite3_value_int(AArgs[0]);
  if (a == gUnreadable) W::sqlite3_result_error(AContext, "row cannot be read", -1);
  else W::sqlite3_result_int(AContext, a);
}

TEST(SaveSQLite3Table, AFailureOnTheWayLeavesNoPartialNode) {
  TDatabase db;
  ASSERT_EQ(W::sqlite3_create_function(db.Handle(), "checked", 1, SQLITE_UTF8 | kDeterministic, nullptr,
                                       &Checked, nullptr, nullptr),
            SQLITE_OK);
  // A VIRTUAL column is computed when it is read and is not stored, so the function runs while the
  // save steps through the rows. During the inserts gUnreadable is still 0, a value no row has.
  db.Exec("CREATE TABLE t (a INTEGER, x INTEGER GENERATED ALWAYS AS (checked(a)) VIRTUAL)");
  db.Exec("INSERT INTO t (a) VALUES (1), (2), (3)");
  gUnreadable = 2;  // the second row fails while it is stepped to
  auto tree = NewDataTree();
  data::TQvMarshal m;
  // Row 1 is read without trouble before row 2 fails, so the save is already under way when the
  // error comes. The tree must still end up empty.
  EXPECT_THROW(m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t"), data::EQvSQLite3);
  // The variable is shared by the whole program, so it goes back to a value that matches no row.
  gUnreadable = 0;
  EXPECT_FALSE(tree->GetFirstChild());
}

// ---- loading tables -----------------------------------------------------------------------------

TEST(LoadSQLite3Table, RoundTripKeepsEveryValue) {
  TDatabase db;
  db.Exec("CREATE TABLE t (i INTEGER, s TEXT, d DOUBLE, b BLOB, c CLOB, w INT64)");
  db.Exec("INSERT INTO t VALUES (-7, 'Šárka', 0.125, x'0102', x'61006200', 1099511627776)");
  // Limit values: the largest 32-bit integer, the smallest 64-bit one, an empty text that must not
  // turn into NULL, and NULL in both kinds of blob column.
  db.Exec("INSERT INTO t VALUES (2147483647, '', 1e300, NULL, NULL, -9223372036854775808)");
  db.Exec("INSERT INTO t VALUES (1099511627776, 'x', -0.5, x'', x'', 0)");
  data::TQvMarshal m;
  auto tree = NewDataTree();
  m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t");
  m.LoadSQLite3Table(tree, u"T", db.Handle(), u"copy");

  // INT64 comes back as BIGINT: both spellings map to field type 25, and that type has the one
  // column type BIGINT. The table info gives TEXT without its collation.
  EXPECT_EQ(db.Query("SELECT type FROM pragma_table_info('copy') ORDER BY cid"),
            (std::vector<std::string>{"INTEGER", "TEXT", "DOUBLE", "BLOB", "CLOB", "BIGINT"}));
  // In SQLite hex() of NULL is an empty text, the same as for an empty blob. The typeof columns
  // are there to tell the two apart.
  const char* cols = "SELECT i, s, d, hex(b), hex(c), w, typeof(b), typeof(c) FROM ";
  EXPECT_EQ(db.Query(std::string(cols) + "copy ORDER BY rowid"),
            (std::vector<std::string>{"-7|Šárka|0.125|0102|61006200|1099511627776|blob|blob",
                                      "2147483647||1.0e+300|||-9223372036854775808|null|null",
                                      // an empty blob comes back as NULL
                                      "1099511627776|x|-0.5|||0|null|null"}));
  // A table made from a tree saves again to the same tree, BIGINT column included.
  auto again = NewDataTree();
  // The copy holds NULL where the source had an empty blob, yet the trees can still be equal,
  // since both are saved as an empty value of the column's type.
  m.SaveSQLite3Table(again, u"T", db.Handle(), u"copy");
  vcl::TMemoryStream a, b;
  tree->SaveToStream(a);
  again->SaveToStream(b);
  // The sizes must be equal before the bytes are compared, as memcmp would otherwise read past the
  // end of the shorter stream.
  ASSERT_EQ(a.Size(), b.Size());
  EXPECT_EQ(0, std::memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())));
}

TEST(LoadSQLite3Table, TextColumnsSortByTheLocaleCollation) {
  TDatabase db;
  auto tree = NewDataTree();
  auto t = tree->AddChild(u"T");
  // The name is written before the data type here, the reverse of what a save does. The load finds
  // both by name, so their order within a definition is free.
  t->AddChild(u"FieldDefs")->AddChild(u"FieldDef")->WriteString(u"Name", u"s", u"");
  t->GetChild(u"FieldDefs")->GetFirstChild()->WriteInteger(u"DataType", 1, 0);
  auto rows = t->AddChild(u"Rows");
  for (const char16_t* s : {u"d", u"č", u"c", u"Ch", u"h"}) rows->AddChild(u"R")->AddChild(u"F")->SetAsString(s);
  data::TQvMarshal m;
  m.LoadSQLite3Table(tree, u"T", db.Handle(), u"x");
  // Czech order: c < č < d < h < ch; a plain code-unit order would put "č" last.
  EXPECT_EQ(db.Query("SELECT s FROM x ORDER BY s"), (std::vector<std::string>{"c", "č", "d", "h", "Ch"}));
}

/// A tree with one column of type AType and the given row values (each a bdtData node).
IQvDataTreeNodePtr OneColumnTree(vcl::Integer AType, const std::vector<vcl::TBytes>& AValues) {
  // Builds by hand the layout a table load reads: a "FieldDefs" node, then a "Rows" node with one
  // node per row and one value in each. With no values the "Rows" node is still there, but empty.
  auto tree = NewDataTree();
  auto t = tree->AddChild(u"T");
  auto def = t->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  def->WriteInteger(u"DataType", AType, 0);
  def->WriteString(u"Name", u"v", u"");
  auto rows = t->AddChild(u"Rows");
  for (const auto& v : AValues) rows->AddChild(u"R")->AddChild(u"F")->SetAsData(v);
  return tree;
}

TEST(LoadSQLite3Table, BlobsAreInflatedOnlyWhenZlibData) {
  TDatabase db;
  data::TQvMarshal m;
  const std::string raw = "not zlib";
  // Four cases: a zlib stream that inflates to "x", bytes that are no zlib data and are stored as
  // they are, an empty value that becomes NULL, and 3000 equal letters, whose packed form is tiny,
  // so the size of the input says little about the size of the result.
  m.LoadSQLite3Table(OneColumnTree(15, {Zip("x"), vcl::TBytes(raw.begin(), raw.end()), {}, Zip(std::string(3000, 'q'))}),
                     u"T", db.Handle(), u"b");
  EXPECT_EQ(db.Query("SELECT v, length(v) FROM b ORDER BY rowid"),
            (std::vector<std::string>{"x'x'|1", "x'not zlib'|8", "<null>|<null>", "x'" + std::string(3000, 'q') + "'|3000"}));
}

TEST(LoadSQLite3Table, ShortRowLeavesMissingValuesNull) {
  TDatabase db;
  auto tree = NewDataTree();
  auto t = tree->AddChild(u"T");
  auto defs = t->AddChild(u"FieldDefs");
  for (const char16_t* n : {u"a", u"b"}) {
    auto d = defs->AddChild(u"FieldDef");
    d->WriteInteger(u"DataType", 3, 0);
    d->WriteString(u"Name", n, u"");
  }
  auto rows = t->AddChild(u"Rows");
  auto r1 = rows->AddChild(u"R");
  r1->AddChild(u"F")->SetAsInteger(1);
  r1->AddChild(u"F")->SetAsInteger(2);
  // A single value for two columns. Values are taken by position, so 3 goes to a, and b is left
  // without a value and becomes NULL.
  rows->AddChild(u"Row")->AddChild(u"X")->SetAsInteger(3);  // any names will do
  data::TQvMarshal m;
  m.LoadSQLite3Table(tree, u"T", db.Handle(), u"s");
  EXPECT_EQ(db.Query("SELECT a, b FROM s ORDER BY rowid"), (std::vector<std::string>{"1|2", "3|<null>"}));

  // A row longer than the table is refused.
  rows->GetFirstChild()->AddChild(u"F")->SetAsInteger(9);
  EXPECT_THROW(m.LoadSQLite3Table(tree, u"T", db.Handle(), u"s2"), vcl::EAssertionFailed);
}

TEST(LoadSQLite3Table, ColumnNamesAreTakenLiterally) {
  TDatabase db;
  auto tree = NewDataTree();
  auto t = tree->AddChild(u"T");
  auto d = t->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  d->WriteInteger(u"DataType", 1, 0);
  // The name holds a quotation mark and then text that would close the statement and drop another
  // table. It stays a name only if the mark inside it is doubled when the column is quoted;
  // otherwise the rest would run as SQL.
  d->WriteString(u"Name", u"full \"name\"); DROP TABLE keep; --", u"");
  t->AddChild(u"Rows")->AddChild(u"R")->AddChild(u"F")->SetAsString(u"v");
  db.Exec("CREATE TABLE keep (x)");
  data::TQvMarshal m;
  m.LoadSQLite3Table(tree, u"T", db.Handle(), u"q");
  EXPECT_TRUE(db.TableExists("keep"));
  // The column must carry exactly the given name, so escaping by leaving characters out or
  // replacing them would fail here.
  EXPECT_EQ(db.Query("SELECT name FROM pragma_table_info('q')"),
            (std::vector<std::string>{"full \"name\"); DROP TABLE keep; --"}));
  EXPECT_EQ(db.Query("SELECT * FROM q"), (std::vector<std::string>{"v"}));
}

TEST(LoadSQLite3Table, MissingNodesCreateNoTable) {
  TDatabase db;
  data::TQvMarshal m;
  auto noName = NewDataTree();
  auto noDefs = NewDataTree();
  noDefs->AddChild(u"T");
  auto emptyDefs = NewDataTree();
  emptyDefs->AddChild(u"T")->AddChild(u"FieldDefs");
  // The trees stop one level deeper each time: no "T" node, "T" without definitions, and an empty
  // list of definitions. In none of them are there columns to create, and the load returns
  // quietly.
  for (auto& tree : {noName, noDefs, emptyDefs}) {
    m.LoadSQLite3Table(tree, u"T", db.Handle(), u"z");
    EXPECT_FALSE(db.TableExists("z"));
  }
  // Definitions without rows: the table is made, empty.
  auto noRows = OneColumnTree(3, {});
  noRows->GetChild(u"T")->DeleteChild(u"Rows");
  m.LoadSQLite3Table(noRows, u"T", db.Handle(), u"z");
  EXPECT_TRUE(db.TableExists("z"));
  EXPECT_TRUE(db.Query("SELECT * FROM z").empty());
}

TEST(LoadSQLite3Table, BadDefinitionsAndSQLiteFailuresRaise) {
  TDatabase db;
  data::TQvMarshal m;
  // Field type 8 has no column type, and the next case has a definition without a name. Both are
  // refused before the CREATE statement has run, so no table "a" is found afterwards.
  EXPECT_THROW(m.LoadSQLite3Table(OneColumnTree(8, {}), u"T", db.Handle(), u"a"), vcl::EAssertionFailed);
  auto nameless = OneColumnTree(3, {});
  nameless->GetChild(u"T")->GetChild(u"FieldDefs")->GetFirstChild()->DeleteChild(u"Name");
  EXPECT_THROW(m.LoadSQLite3Table(nameless, u"T", db.Handle(), u"a"), vcl::EAssertionFailed);
  EXPECT_FALSE(db.TableExists("a"));

  db.Exec("CREATE TABLE dup (v)");
  try {
    m.LoadSQLite3Table(OneColumnTree(3, {}), u"T", db.Handle(), u"dup");
    ADD_FAILURE() << "no failure";
  } catch (const data::EQvSQLite3& e) {
    // The message is SQLite's own text, a line break and then the statement that failed. It also
    // shows the form of that statement: one column per line, with the column name in quotation
    // marks and the table name without.
    EXPECT_EQ(e.Message(), u"table dup already exists\r\nCREATE TABLE dup (\r\n\"v\" INTEGER\r\n)");
  }
}

// ---- datasets -----------------------------------------------------------------------------------

/// A dataset with one field of each kind and two records (the second all null).
void FillDataSet(vcl::TDataSet& ADataSet) {
  // The order of these definitions matters, since the tests reach fields and saved values by
  // index: 0 is Name, 6 is Raw, 8 is Memo. No field is required, which lets the second record be
  // posted with nothing set.
  auto& defs = ADataSet.FieldDefs();
  defs.Add(u"Name", vcl::ftString, 30, false);
  defs.Add(u"Count", vcl::ftInteger, 0, false);
  defs.Add(u"Small", vcl::ftSmallint, 0, false);
  defs.Add(u"Flag", vcl::ftBoolean, 0, false);
  defs.Add(u"Amount", vcl::ftCurrency, 0, false);
  defs.Add(u"When", vcl::ftDateTime, 0, false);
  defs.Add(u"Raw", vcl::ftBlob, 0, false);
  defs.Add(u"Big", vcl::ftLargeint, 0, false);
  defs.Add(u"Memo", vcl::ftWideMemo, 0, false);
  ADataSet.Open();
  ADataSet.Append();
  ADataSet.Fields(0).SetAsString(u"Čeněk");
  ADataSet.Fields(1).SetAsInteger(-12);
  ADataSet.Fields(2).SetAsInteger(7);
  ADataSet.Fields(3).SetAsBoolean(true);
  ADataSet.Fields(4).SetAsFloat(12.34);
  // A date-time is a count of days with the time as a fraction, so .75 is 18:00. A value with a
  // fraction shows whether the time part survives.
  ADataSet.Fields(5).SetAsFloat(46000.75);
  ADataSet.Fields(6).SetAsBytes({0, 1, 2, 255});
  ADataSet.Fields(7).SetAsLargeInt(int64_t(1) << 50);
  ADataSet.Fields(8).SetAsString(u"line\r\nline");
  ADataSet.Post();
  ADataSet.Append();
  ADataSet.Post();
}

TEST(SaveDataSet, WritesDefinitionsAndRowsByFieldType) {
  vcl::TDataSet ds;
  FillDataSet(ds);
  // The save has to walk through all the records, so it starts here from the second one to show
  // that the walk also covers the first and that the position is put back.
  ds.SetRecNo(2);
  auto tree = NewDataTree();
  data::TQvMarshal m;
  m.SaveDataSet(tree, u"DS", &ds);
  EXPECT_EQ(ds.RecNo(), 2);  // the current record is kept
  EXPECT_TRUE(ds.Active());

  auto node = tree->GetChild(u"DS");
  ASSERT_TRUE(node);
  auto defs = Children(node->GetChild(u"FieldDefs"));
  ASSERT_EQ(defs.size(), 9u);
  EXPECT_EQ(defs[0]->ReadString(u"Name", u""), u"Name");
  EXPECT_EQ(defs[0]->ReadInteger(u"DataType", 0), 1);
  EXPECT_EQ(defs[0]->ReadInteger(u"Size", 0), 30);
  EXPECT_FALSE(defs[1]->GetChild(u"Size"));  // size 0 is left out
  EXPECT_EQ(defs[7]->ReadInteger(u"DataType", 0), 25);

  auto rows = Children(node->GetChild(u"Rows"));
  ASSERT_EQ(rows.size(), 2u);
  auto r0 = Children(rows[0]);
  // Currency and date-time are both written as floats, and the blob as text. The second record is
  // checked against the same list, so a null has the same type as a value of its field.
  const data::TQvBinaryDataType types[] = {data::bdtString, data::bdtInteger, data::bdtInteger,
                                           data::bdtBoolean, data::bdtFloat,  data::bdtFloat,
                                           data::bdtString, data::bdtInt64,   data::bdtString};
  ASSERT_EQ(r0.size(), 9u);
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(r0[k]->GetName(), u"Field");
    EXPECT_EQ(TypeOf(r0[k]), types[k]) << k;
    EXPECT_EQ(TypeOf(Children(rows[1])[k]), types[k]) << k;
  }
  // Blobs are saved as Base64. The bytes 0, 1, 2 make the group AAEC, and the single byte 255 left
  // over makes /w with two padding signs.
  EXPECT_EQ(r0[6]->GetAsString(), u"AAEC/w==");
  EXPECT_EQ(r0[7]->GetAsInt64(), int64_t(1) << 50);
  // Nulls are stored as empty text, 0 or false.
  auto r1 = Children(rows[1]);
  EXPECT_EQ(r1[0]->GetAsString(), u"");
  EXPECT_EQ(r1[1]->GetAsInteger(), 0);
  EXPECT_FALSE(r1[3]->GetAsBoolean());
  EXPECT_EQ(r1[6]->GetAsString(), u"");
}

TEST(SaveDataSet, OpensAClosedDataSetAndIgnoresNone) {
  data::TQvMarshal m;
  auto tree = NewDataTree();
  // A missing dataset is simply nothing to save, while a missing tree, checked at the end, is an
  // error.
  m.SaveDataSet(tree, u"DS", nullptr);
  EXPECT_FALSE(tree->GetFirstChild());
  vcl::TDataSet ds;
  ds.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  m.SaveDataSet(tree, u"DS", &ds);
  EXPECT_TRUE(ds.Active());
  // Unlike an empty SQLite table, a dataset without records still gets its node in the tree.
  EXPECT_EQ(Children(tree->GetChild(u"DS")->GetChild(u"Rows")).size(), 0u);
  EXPECT_THROW(m.SaveDataSet(nullptr, u"DS", &ds), vcl::EAssertionFailed);
}

TEST(SaveDataSet, UnsupportedFieldTypeFailsAndKeepsPosition) {
  vcl::TDataSet ds;
  ds.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  // A BCD field has no stored form, so the save must fail. The dataset stands on its last record
  // beforehand, and the failure must not leave it on another one.
  ds.FieldDefs().Add(u"B", vcl::ftBCD, 0, false);
  ds.Open();
  for (int i = 0; i < 3; ++i) {
    ds.Append();
    ds.Fields(0).SetAsInteger(i);
    ds.Post();
  }
  ds.SetRecNo(3);
  data::TQvMarshal m;
  EXPECT_THROW(m.SaveDataSet(NewDataTree(), u"DS", &ds), vcl::EAssertionFailed);
  EXPECT_EQ(ds.RecNo(), 3);
}

// A dataset whose second record cannot be fetched.
struct TFailingFetch {
  // The handler runs after each move to another record. Raising on record 2 lets the save write
  // the first record before it fails.
  void Run(vcl::TDataSet* ADataSet) {
    if (ADataSet->RecNo() == 2) throw vcl::EDatabaseError(u"fetch failed");
  }
};

TEST(SaveDataSet, AFailureOnTheWayLeavesNoPartialNode) {
  vcl::TDataSet ds;
  FillDataSet(ds);
  ds.SetRecNo(1);
  TFailingFetch failing;
  ds.AfterScroll = {&failing, &TFailingFetch::Run};
  auto tree = NewDataTree();
  data::TQvMarshal m;
  EXPECT_THROW(m.SaveDataSet(tree, u"DS", &ds), vcl::EDatabaseError);
  EXPECT_FALSE(tree->GetFirstChild());
  // The handler object is declared after the dataset and so is destroyed before it. Taking the
  // handler off keeps the dataset from calling an object that is gone.
  ds.AfterScroll = {};
}

// A handler that frees its dataset (the dialog owning it ends): Run when it runs at record At, Any
// the first time it runs.
struct TDataSetFreer {
  // The address of the test's own pointer. It is set to null before the dataset is freed, so a
  // further event during the freeing does nothing, and the test can see that the handler has run.
  vcl::TDataSet** DataSet = nullptr;
  int At = 2;
  void Run(vcl::TDataSet* ADataSet) {
    if (*DataSet && ADataSet->RecNo() == At) std::exchange(*DataSet, nullptr)->Free();
  }
  void Any(vcl::TDataSet*) {
    if (*DataSet) std::exchange(*DataSet, nullptr)->Free();
  }
};

TEST(SaveDataSet, ADataSetFreedByItsOwnScrollIsLeftAloneAndNothingIsWritten) {
  for (int at : {1, 2}) {  // on the move to the first record, or to the next one
    SCOPED_TRACE(at);
    // Created with new because the handler frees it. The move to record 2 comes before the handler
    // is attached, so that only moves made by the save can set it off.
    auto* ds = new vcl::TDataSet();
    FillDataSet(*ds);
    ds->SetRecNo(2);
    TDataSetFreer freer{&ds, at};
    ds->AfterScroll = {&freer, &TDataSetFreer::Run};
    auto tree = NewDataTree();
    data::TQvMarshal m;
    // Once the dataset is gone, the save may not touch it again, not even to put its position
    // back. It ends with EAbort, the VCL's silent exception, and takes its unfinished node out of
    // the tree.
    EXPECT_THROW(m.SaveDataSet(tree, u"DS", ds), vcl::EAbort);
    EXPECT_EQ(ds, nullptr);
    EXPECT_FALSE(tree->GetFirstChild());
    // Frees the dataset only when the handler did not run and the checks above have already
    // failed.
    if (ds) ds->Free();
  }
}

TEST(LoadDataSet, RoundTripRebuildsDefinitionsAndRecords) {
  vcl::TDataSet source;
  FillDataSet(source);
  data::TQvMarshal m;
  auto tree = NewDataTree();
  m.SaveDataSet(tree, u"DS", &source);

  vcl::TDataSet target;  // open, with other fields and records, to be replaced
  target.FieldDefs().Add(u"Old", vcl::ftString, 5, true);
  target.Open();
  target.Append();
  target.Fields(0).SetAsString(u"gone");
  target.Post();
  m.LoadDataSet(tree, u"DS", &target);

  ASSERT_TRUE(target.Active());
  ASSERT_EQ(target.FieldDefs().Count(), 9);
  EXPECT_EQ(target.FieldDefs().Items(0).Size, 30);
  EXPECT_FALSE(target.FieldDefs().Items(0).Required);
  EXPECT_EQ(target.FieldDefs().Items(5).DataType, vcl::ftDateTime);
  ASSERT_EQ(target.RecordCount(), 2);
  // The rows are appended one after another, yet the dataset ends on the first record, where the
  // reads below begin.
  EXPECT_EQ(target.RecNo(), 1);
  EXPECT_EQ(target.FieldByName(u"Name").AsString(), u"Čeněk");
  EXPECT_EQ(target.FieldByName(u"Count").AsInteger(), -12);
  EXPECT_EQ(target.FieldByName(u"Small").AsInteger(), 7);
  EXPECT_TRUE(target.FieldByName(u"Flag").AsBoolean());
  EXPECT_DOUBLE_EQ(target.FieldByName(u"Amount").AsFloat(), 12.34);
  EXPECT_DOUBLE_EQ(target.FieldByName(u"When").AsFloat(), 46000.75);
  // The tree holds this value as Base64 text. The field type in the definition tells the load to
  // turn it back into bytes.
  EXPECT_EQ(target.FieldByName(u"Raw").AsBytes(), (vcl::TBytes{0, 1, 2, 255}));
  EXPECT_EQ(target.FieldByName(u"Big").AsLargeInt(), int64_t(1) << 50);
  EXPECT_EQ(target.FieldByName(u"Memo").AsString(), u"line\r\nline");
  target.Next();
  // A null integer comes back as 0, no longer null.
  EXPECT_FALSE(target.FieldByName(u"Count").IsNull());
  EXPECT_EQ(target.FieldByName(u"Count").AsInteger(), 0);
  EXPECT_EQ(target.FieldByName(u"Name").AsString(), u"");
}

TEST(LoadDataSet, ADataSetFreedByItsOwnHandlerIsLeftAlone) {
  auto tree = NewDataTree();
  {
    vcl::TDataSet source;
    source.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
    source.Open();
    for (int v : {7, 8}) {
      source.Append();
      source.Fields(0).SetAsInteger(v);
      source.Post();
    }
    data::TQvMarshal().SaveDataSet(tree, u"DS", &source);
  }
  const struct {
    const char* Name;
    // Points to the event member to be set, so one loop can free the dataset at three different
    // stages of the load.
    vcl::TDataSetNotifyEvent vcl::TDataSet::*Event;
  } cases[] = {{"AfterClose", &vcl::TDataSet::AfterClose},  // the old content goes
               {"AfterOpen", &vcl::TDataSet::AfterOpen},    // the new definitions come
               {"AfterPost", &vcl::TDataSet::AfterPost}};   // the first record is in
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* ds = new vcl::TDataSet();
    FillDataSet(*ds);  // open, with records
    TDataSetFreer freer{&ds};
    ds->*c.Event = {&freer, &TDataSetFreer::Any};
    // Each of these events is raised from inside the load itself. After each one the load has to
    // notice that the dataset is gone and stop with EAbort instead of carrying on with the next
    // step.
    EXPECT_THROW(data::TQvMarshal().LoadDataSet(tree, u"DS", ds), vcl::EAbort);
    EXPECT_EQ(ds, nullptr);
    if (ds) ds->Free();
  }
}

TEST(LoadDataSet, StopsWhereNodesAreMissing) {
  data::TQvMarshal m;
  vcl::TDataSet ds;
  ds.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  ds.Open();
  // Without a node of that name the load still closes the dataset and clears its definitions, so
  // loading an absent table empties the dataset rather than leaving it alone.
  m.LoadDataSet(NewDataTree(), u"DS", &ds);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldDefs().Count(), 0);

  auto tree = NewDataTree();
  // The name of a definition node does not matter, only its values do. There is no "Size" here,
  // which reads as 0, and no "Rows", so the dataset opens without records.
  auto def = tree->AddChild(u"DS")->AddChild(u"FieldDefs")->AddChild(u"Anything");
  def->WriteString(u"Name", u"A", u"");
  def->WriteInteger(u"DataType", 3, 0);
  m.LoadDataSet(tree, u"DS", &ds);
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 1);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldDefs().Items(0).Size, 0);

  EXPECT_THROW(m.LoadDataSet(nullptr, u"DS", &ds), vcl::EAssertionFailed);
  EXPECT_THROW(m.LoadDataSet(tree, u"DS", nullptr), vcl::EAssertionFailed);
}

TEST(LoadDataSet, BadValueCancelsThePendingRecord) {
  auto tree = NewDataTree();
  auto node = tree->AddChild(u"DS");
  auto def = node->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  def->WriteString(u"Name", u"A", u"");
  def->WriteInteger(u"DataType", 3, 0);
  auto rows = node->AddChild(u"Rows");
  rows->AddChild(u"Row")->AddChild(u"Field")->SetAsInteger(1);
  auto bad = rows->AddChild(u"Row");
  bad->AddChild(u"Field")->SetAsInteger(2);
  // The second row has two values for a dataset with one field. Its record is already begun when
  // the extra value is met, so it must be cancelled, or the dataset would be left in the middle of
  // an insert. The first row is already posted and stays.
  bad->AddChild(u"Field")->SetAsInteger(3);  // no second field
  vcl::TDataSet ds;
  data::TQvMarshal m;
  EXPECT_ANY_THROW(m.LoadDataSet(tree, u"DS", &ds));
  EXPECT_EQ(ds.State(), vcl::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 1);
}

// A stored form with sizes no field or record can take: the load is refused with the dataset
// closed, and the next good form loads into it.
TEST(LoadDataSet, RefusesFieldSizesNoRecordCanHold) {
  // Wide text takes two bytes a character: 0x40000000 characters need 0x80000000 bytes, one more
  // than a signed 32-bit size can hold. A field of 0x10000000 characters needs 0x20000000 bytes
  // and fits alone, but five of them need 0xA0000000. The size 0x7FFFFFF0 leaves only 15 bytes
  // below that limit.
  const struct {
    const char* Name;
    vcl::TFieldType Type;
    int Size;
    int Count;  // definitions of that size
  } cases[] = {
      {"text of the largest size", vcl::ftString, INT32_MAX, 1},
      {"bytes filling the record", vcl::ftBytes, 0x7FFFFFF0, 1},
      {"wide text past twice its size", vcl::ftWideString, 0x40000000, 1},
      {"fields each within bounds, too many together", vcl::ftWideString, 0x10000000, 5},
  };
  auto good = NewDataTree();
  auto goodDef = good->AddChild(u"DS")->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  goodDef->WriteString(u"Name", u"B", u"");
  goodDef->WriteInteger(u"DataType", vcl::ftString, 0);
  goodDef->WriteInteger(u"Size", 10, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tree = NewDataTree();
    auto defs = tree->AddChild(u"DS")->AddChild(u"FieldDefs");
    for (int i = 0; i < c.Count; ++i) {
      auto def = defs->AddChild(u"FieldDef");
      def->WriteString(u"Name", u"A" + vcl::IntToStr(i), u"");
      def->WriteInteger(u"DataType", c.Type, 0);
      def->WriteInteger(u"Size", c.Size, 0);
    }
    vcl::TDataSet ds;
    data::TQvMarshal m;
    EXPECT_THROW(m.LoadDataSet(tree, u"DS", &ds), vcl::EDatabaseError);
    EXPECT_FALSE(ds.Active());
    // The same dataset object is used again on purpose: a refused load must leave nothing behind
    // that would spoil the next one.
    m.LoadDataSet(good, u"DS", &ds);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.FieldCount(), 1);
    ds.Append();
    ds.Fields(0).SetAsString(u"ano");
    ds.Post();
    EXPECT_EQ(ds.Fields(0).AsString(), u"ano");
  }
}

// A stored form the dataset cannot take is refused before the dataset is touched: the records it
// held, its definitions and its fields stay, and it is still open for editing.
TEST(LoadDataSet, ARefusedFormLeavesTheDataSetAsItWas) {
  // Each form has a fault in its definitions, in most cases only in the last, so checking the
  // first definition is not enough. The name "a0" clashes with "A0" because field names are
  // compared without regard to case.
  const struct {
    const char* Name;
    std::vector<std::pair<vcl::TFieldType, int>> Defs;  // type and size of A0, A1, ...
    const char* DuplicateName;                          // given to the last definition when set
  } cases[] = {
      {"a size no field takes", {{vcl::ftInteger, 0}, {vcl::ftString, INT32_MAX}}, nullptr},
      {"a record no dataset holds", {{vcl::ftWideString, 0x10000000}, {vcl::ftWideString, 0x10000000},
                                     {vcl::ftWideString, 0x10000000}, {vcl::ftWideString, 0x10000000},
                                     {vcl::ftWideString, 0x10000000}}, nullptr},
      {"a name used twice", {{vcl::ftInteger, 0}, {vcl::ftString, 10}}, "a0"},
      {"a type whose values no row carries", {{vcl::ftInteger, 0}, {vcl::ftVariant, 0}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tree = NewDataTree();
    auto node = tree->AddChild(u"DS");
    auto defs = node->AddChild(u"FieldDefs");
    for (size_t i = 0; i < c.Defs.size(); ++i) {
      auto def = defs->AddChild(u"FieldDef");
      const bool last = i + 1 == c.Defs.size();
      def->WriteString(u"Name", last && c.DuplicateName ? vcl::String(u"a0") : u"A" + vcl::IntToStr(static_cast<vcl::Integer>(i)), u"");
      def->WriteInteger(u"DataType", c.Defs[i].first, 0);
      def->WriteInteger(u"Size", c.Defs[i].second, 0);
    }
    node->AddChild(u"Rows")->AddChild(u"Row")->AddChild(u"Field")->SetAsInteger(5);

    vcl::TDataSet ds;
    FillDataSet(ds);
    ds.Next();
    // The definitions have to be checked as a whole before the dataset is closed. This differs
    // from a bad value in a row, which is met only after the old content has been replaced.
    EXPECT_ANY_THROW(data::TQvMarshal().LoadDataSet(tree, u"DS", &ds));
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.State(), vcl::dsBrowse);
    ASSERT_EQ(ds.FieldDefs().Count(), 9);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"Čeněk");
    // Editing and posting a record shows that the fields are still tied to their data, which the
    // counts above could not tell.
    ds.Edit();
    ds.FieldByName(u"Count").SetAsInteger(3);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(u"Count").AsInteger(), 3);
  }
}

// A table that keeps no sizes (an SQLite table) gives its text columns none: loaded into a dataset,
// each takes the length of its longest text, and no text is cut short.
TEST(LoadDataSet, ATextColumnOfASizelessTableKeepsItsLongestText) {
  TDatabase db;
  db.Exec("CREATE TABLE t (a TEXT, b TEXT, n INTEGER)");
  // The longest text of a is in this row, 30 characters, and that of b in the next one, 38
  // characters. Sizing the columns by the first row alone would cut b down to a single character.
  db.Exec("INSERT INTO t VALUES ('abcdefghijklmnopqrstuvwxyz0123', 'x', 1)");
  db.Exec("INSERT INTO t VALUES ('ž', 'Příliš žluťoučký kůň úpěl ďábelské ódy', 2)");
  data::TQvMarshal m;
  auto tree = NewDataTree();
  m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t");
  vcl::TDataSet ds;
  m.LoadDataSet(tree, u"T", &ds);
  ASSERT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.Fields(0).AsString(), u"abcdefghijklmnopqrstuvwxyz0123");
  ds.Next();
  EXPECT_EQ(ds.Fields(1).AsString(), u"Příliš žluťoučký kůň úpěl ďábelské ódy");
  EXPECT_EQ(ds.Fields(2).AsInteger(), 2);
}


// ---- tables passed between SQLite and datasets -------------------------------------------------

std::string Hex(const vcl::TBytes& ABytes) {
  // Two digits for each byte, high half first and in capitals, so that the result can be compared
  // directly with what SQLite's hex() returns.
  static const char* kDigits = "0123456789ABCDEF";
  std::string r;
  for (uint8_t b : ABytes) r += {kDigits[b >> 4], kDigits[b & 15]};
  return r;
}

/// The tree after a trip through its binary form, as a file would give it back.
IQvDataTreeNodePtr Reloaded(const IQvDataTreeNodePtr& ATree) {
  // The position goes back to 0 before reading, as saving leaves it at the end. The trip shows
  // whether the values keep their types in the stored form too, not just in the nodes in memory.
  vcl::TMemoryStream s;
  ATree->SaveToStream(s);
  s.SetPosition(0);
  auto r = NewDataTree();
  r->LoadFromStream(s);
  return r;
}

// A blob keeps its bytes whichever way the table travels: an SQLite table saved to a tree and loaded
// into a dataset, and a dataset saved to a tree and loaded into an SQLite table; and a character
// blob keeps its text.
TEST(TablesBetweenSQLiteAndDataSets, BlobsKeepTheirBytesBothWays) {
  // Written as byte escapes so that the UTF-8 bytes do not depend on the encoding of the source.
  // These are the bytes the blob must hold.
  const std::string utf8 = "\xC5\xBElu\xC5\xA5";  // "žluť"
  const struct {
    const char* Name;
    std::string Literal;  // the value as SQLite is given it
    vcl::TBytes Bytes;    // what the blob holds
  } cases[] = {
      {"binary", "x'00FF0080'", {0x00, 0xFF, 0x00, 0x80}},
      {"invalid UTF-8", "x'C328A0A1FE'", {0xC3, 0x28, 0xA0, 0xA1, 0xFE}},
      {"one byte", "x'41'", {0x41}},
      {"text bytes", "x'68656C6C6F'", {'h', 'e', 'l', 'l', 'o'}},
      {"zlib stream", "x'" + Hex(Zip("x")) + "'", Zip("x")},
      {"text value", "'hello'", {'h', 'e', 'l', 'l', 'o'}},
      {"non-ASCII text value", "'" + utf8 + "'", vcl::TBytes(utf8.begin(), utf8.end())},
  };
  // The memo mixes accented letters, a line break, a Chinese character and an emoji. The emoji
  // lies beyond 16 bits and takes two code units, which both have to survive.
  const String memo = u"P\u0159\u00EDli\u0161 \U0001F600\r\n\u6F22";
  std::string memoHex;
  // Each code unit is written low byte first, as a CLOB column stores it: U+0159 becomes 5901.
  for (char16_t c : memo) memoHex += Hex({static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
  data::TQvMarshal m;

  // SQLite -> tree -> dataset
  {
    TDatabase db;
    db.Exec("CREATE TABLE t (b BLOB, c CLOB)");
    // A BLOB column converts nothing, so the two text cases stay text in SQLite, and the dataset
    // must receive their UTF-8 bytes.
    for (const auto& c : cases) db.Exec("INSERT INTO t VALUES (" + c.Literal + ", x'" + memoHex + "')");
    auto tree = NewDataTree();
    m.SaveSQLite3Table(tree, u"T", db.Handle(), u"t");
    vcl::TDataSet ds;
    m.LoadDataSet(Reloaded(tree), u"T", &ds);
    ASSERT_EQ(ds.RecordCount(), static_cast<vcl::Integer>(std::size(cases)));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      EXPECT_EQ(Hex(ds.Fields(0).AsBytes()), Hex(c.Bytes));
      EXPECT_EQ(ds.Fields(1).AsString(), memo);
      ds.Next();
    }
  }
  // dataset -> tree -> SQLite
  {
    vcl::TDataSet ds;
    ds.FieldDefs().Add(u"b", vcl::ftBlob, 0, false);
    // A plain memo (16) maps to CLOB, while a wide memo has no SQLite column type and would make
    // the load fail.
    ds.FieldDefs().Add(u"c", vcl::ftMemo, 0, false);
    ds.Open();
    for (const auto& c : cases) {
      ds.Append();
      ds.Fields(0).SetAsBytes(c.Bytes);
      ds.Fields(1).SetAsString(memo);
      ds.Post();
    }
    auto tree = NewDataTree();
    m.SaveDataSet(tree, u"T", &ds);
    TDatabase db;
    m.LoadSQLite3Table(Reloaded(tree), u"T", db.Handle(), u"t");
    // With typeof the check also covers the storage class: even the bytes of "hello" must arrive
    // as a blob and not as text.
    const auto rows = db.Query("SELECT hex(b), typeof(b), hex(c) FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(cases[i].Name);
      // The zlib case must arrive still packed. Blobs of a dataset travel as Base64 text and keep
      // their bytes, unlike the binary values in BlobsAreInflatedOnlyWhenZlibData, which are
      // inflated.
      EXPECT_EQ(rows[i], Hex(cases[i].Bytes) + "|blob|" + memoHex);
    }
  }
}

}  // namespace
