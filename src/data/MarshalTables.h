// What the marshal's table operations (TQvMarshal::SaveDataSet, LoadDataSet, SaveSQLite3Table,
// LoadSQLite3Table in Marshal.h) need besides the marshal: the error they raise for SQLite failures
// and the text collations that tables they create name.
//
//   sqlite3* db = ...;                          // opened through CFxSQLite3Wrapper
//   data::RegisterSQLite3Collations(db);        // "ansi" and "ansi_ic", once per connection
//   data::Marshal()->LoadSQLite3Table(tree, u"Accounts", db, u"accounts");
#pragma once

#include "base/Exceptions.h"
#include "base/Types.h"
#include "data/libsqlite3.h"

namespace data {

/// A SQLite call failed; the message is SQLite's own (sqlite3_errmsg16).
class EQvSQLite3 : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvSQLite3"; }
};

/// Registers on ADatabase the collations "ansi" (texts compared by the user locale, letter case
/// respected) and "ansi_ic" (the same ignoring case), each for UTF-16 and UTF-8 texts. Raises
/// EQvSQLite3 when SQLite refuses.
void RegisterSQLite3Collations(sqlite3* ADatabase);

/// The SQL column type a table made from a data tree gets for the field type of ordinal
/// ADataType; an internal check fails for a type that has none.
vcl::String SQLite3ColumnType(vcl::Integer ADataType);

/// The field type ordinal written for a column declared with ADeclType (null or empty for none);
/// an internal check "Unknown declared type: <TYPE>" fails for a type outside the known ones.
vcl::Integer SQLite3DeclaredFieldType(const char16_t* ADeclType);

}  // namespace data
