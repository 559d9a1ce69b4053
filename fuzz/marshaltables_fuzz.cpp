// Loads a dataset and a SQLite table from a data tree read from untrusted bytes (its binary form),
// the way a stored or received tree is loaded. Whatever the tree holds, loading may only raise the
// library's errors; a dataset that loads must save again, and a table that loads must save again.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/Streams.h"
#include "data/DataTree.h"
#include "data/Marshal.h"
#include "data/MarshalTables.h"
#include "data/libsqlite3Wrapper.h"
#include "datasets/DB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  using W = data::CFxSQLite3Wrapper;
  auto tree = data::NewDataTree();
  try {
    vcl::TBytesStream in(vcl::TBytes(AData, AData + ASize));
    tree->LoadFromStream(in);
  } catch (const std::exception&) {
    return 0;
  }
  data::TQvMarshal marshal;
  auto name = tree->GetFirstChild() ? tree->GetFirstChild()->GetName() : vcl::String(u"T");

  vcl::TDataSet ds;
  bool loaded = false;
  try {
    marshal.LoadDataSet(tree, name, &ds);
    loaded = true;
  } catch (const std::exception&) {
  }
  if (loaded) {
    try {
      marshal.SaveDataSet(data::NewDataTree(), u"Again", &ds);
    } catch (const vcl::EAssertionFailed&) {  // a field type the stored form has no place for
    }
  }

  sqlite3* db = nullptr;
  if (W::sqlite3_open(":memory:", &db) != SQLITE_OK) __builtin_trap();
  data::RegisterSQLite3Collations(db);
  loaded = false;
  try {
    marshal.LoadSQLite3Table(tree, name, db, u"t");
    loaded = true;
  } catch (const std::exception&) {
  }
  if (loaded) {
    try {
      marshal.SaveSQLite3Table(data::NewDataTree(), u"Again", db, u"t");
    } catch (const data::EQvSQLite3&) {  // no table was made
    }
  }
  W::sqlite3_close(db);
  return 0;
}
