// The marshal's table operations: datasets and SQLite tables in data trees.
#include "data/MarshalTables.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "base/Classes.h"
#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "data/Marshal.h"
#include "data/libsqlite3Wrapper.h"
#include "datasets/DB.h"
#include "runtime/QRLBase64.h"
#include "runtime/QRLZLib.h"

namespace data {

using vcl::Integer;
using vcl::String;
using W = CFxSQLite3Wrapper;

namespace {

// ---- collations

int CompareUtf16(void* AIgnoreCase, int ALen1, const void* AStr1, int ALen2, const void* AStr2) {
  const String s1(static_cast<const char16_t*>(AStr1), static_cast<size_t>(ALen1) / 2);
  const String s2(static_cast<const char16_t*>(AStr2), static_cast<size_t>(ALen2) / 2);
  try {
    return AIgnoreCase ? vcl::AnsiCompareText(s1, s2) : vcl::AnsiCompareStr(s1, s2);
  } catch (...) {
    return s1.compare(s2);  // SQLite must never see an exception
  }
}

int CompareUtf8(void* AIgnoreCase, int ALen1, const void* AStr1, int ALen2, const void* AStr2) {
  const String s1 = vcl::Utf8ToString(std::string_view(static_cast<const char*>(AStr1), static_cast<size_t>(ALen1)));
  const String s2 = vcl::Utf8ToString(std::string_view(static_cast<const char*>(AStr2), static_cast<size_t>(ALen2)));
  try {
    return AIgnoreCase ? vcl::AnsiCompareText(s1, s2) : vcl::AnsiCompareStr(s1, s2);
  } catch (...) {
    return s1.compare(s2);
  }
}

// ---- SQLite helpers

String ErrorMessage(sqlite3* ADatabase) {
  const void* msg = W::sqlite3_errmsg16(ADatabase);
  return msg ? String(static_cast<const char16_t*>(msg)) : String(u"SQLite error");
}

[[noreturn]] void RaiseSQLite(sqlite3* ADatabase) { throw EQvSQLite3(ErrorMessage(ADatabase)); }

void CheckBind(sqlite3* ADatabase, int AResult) {
  if (AResult != SQLITE_OK) RaiseSQLite(ADatabase);
}

/// Finalises the statement when it goes out of scope.
class TStatement {
 public:
  TStatement(sqlite3* ADatabase, const String& ASQL) : FDatabase(ADatabase) {
    if (W::sqlite3_prepare16_v2(ADatabase, ASQL.c_str(), static_cast<int>(ASQL.size() * 2), &FStmt,
                                nullptr) != SQLITE_OK) {
      const String msg = ErrorMessage(ADatabase);
      if (FStmt) W::sqlite3_finalize(FStmt);
      throw EQvSQLite3(msg);
    }
    if (!FStmt) throw EQvSQLite3(u"Statement is empty: " + ASQL);
  }
  ~TStatement() { W::sqlite3_finalize(FStmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  sqlite3_stmt* Handle() const { return FStmt; }
  /// True for a row, False at completion; raises for anything else.
  bool Step() {
    const int rc = W::sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseSQLite(FDatabase);
  }

 private:
  sqlite3* FDatabase;
  sqlite3_stmt* FStmt = nullptr;
};

/// An identifier quoted for SQL, so that any name read from a tree stays a name.
String QuoteName(const String& AName) {
  String r = u"\"";
  for (char16_t c : AName) {
    if (c == u'"') r += u'"';
    r += c;
  }
  return r + u"\"";
}

/// The UTF-16LE bytes of a text.
vcl::TBytes Utf16Bytes(const String& AText) {
  vcl::TBytes b;
  b.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

/// The text of UTF-16LE bytes; an odd last byte is dropped.
String TextOfUtf16Bytes(const uint8_t* AData, size_t ASize) {
  String s;
  s.reserve(ASize / 2);
  for (size_t i = 0; i + 1 < ASize; i += 2) s.push_back(static_cast<char16_t>(AData[i] | (AData[i + 1] << 8)));
  return s;
}

/// A blob as stored: zlib data are inflated, anything else is kept as it is.
vcl::TBytes InflateBlob(const vcl::TBytes& AData) {
  if (AData.empty()) return {};
  vcl::TBytesStream source(AData);
  vcl::TBytesStream target;
  try {
    qrl::QRLZLibFunc::Decompress(&source, &target, 0);
  } catch (const qrl::EZDecompressionError&) {
    return AData;
  }
  const auto* p = static_cast<const uint8_t*>(target.Memory());
  return vcl::TBytes(p, p + target.Size());
}

/// The bytes a byte field's value node holds. A dataset's tree holds them as Base64 text, an SQLite
/// table's as the bytes themselves; a table passes between the two, so each form is read as it is.
vcl::TBytes BytesOfDataSetValue(const IQvDataTreeNodePtr& AValue) {
  if (AValue->GetDataType() == bdtData) return AValue->GetAsData();
  return qrl::QRLBase64::DecodeBase64(AValue->GetAsString());
}

/// The bytes a blob column gets from a value node: Base64 text (a dataset's tree) decoded, as the
/// dataset held them; anything else through blob inflation.
vcl::TBytes BytesOfTableValue(const IQvDataTreeNodePtr& AValue) {
  if (AValue->GetDataType() == bdtString) return qrl::QRLBase64::DecodeBase64(AValue->GetAsString());
  return InflateBlob(AValue->GetAsData());
}

enum class TColumnClass { Integer, Int64, Float, Text, Blob, Clob, Null };

TColumnClass ClassOfFieldType(Integer AType) {
  switch (AType) {
    case vcl::ftInteger: return TColumnClass::Integer;
    case vcl::ftLargeint: return TColumnClass::Int64;
    case vcl::ftFloat: return TColumnClass::Float;
    case vcl::ftBlob: return TColumnClass::Blob;
    case vcl::ftMemo: return TColumnClass::Clob;
    default: return TColumnClass::Text;
  }
}

[[noreturn]] void UnknownFieldType(Integer AType) {
  vcl::AssertFailed(u"Unknown field type: " + vcl::IntToStr(AType), __FILE__, __LINE__);
}

/// Appends a child AName to AData and lets AFill write the table into it. When AFill raises, the
/// child is taken out again: a table that failed half-way leaves nothing that a later load would take
/// for the whole table.
template <class F>
void AddChildWhole(const IQvDataTreeNodePtr& AData, const String& AName, F&& AFill) {
  IQvDataTreeNodePtr child = AData->AddChild(AName);
  vcl::TScopeExit dropOnFailure([&] { child->Delete(); });
  AFill(child);
  dropOnFailure.Dismiss();
}

}  // namespace

void RegisterSQLite3Collations(sqlite3* ADatabase) {
  VCL_ASSERT(ADatabase != nullptr);
  static int kIgnoreCase = 1;
  struct TReg {
    const char* Name;
    int Rep;
    void* Arg;
    int (*Compare)(void*, int, const void*, int, const void*);
  };
  const TReg regs[] = {{"ansi", SQLITE_UTF16, nullptr, &CompareUtf16},
                       {"ansi", SQLITE_UTF8, nullptr, &CompareUtf8},
                       {"ansi_ic", SQLITE_UTF16, &kIgnoreCase, &CompareUtf16},
                       {"ansi_ic", SQLITE_UTF8, &kIgnoreCase, &CompareUtf8}};
  for (const TReg& r : regs)
    if (W::sqlite3_create_collation(ADatabase, r.Name, r.Rep, r.Arg, r.Compare) != SQLITE_OK)
      RaiseSQLite(ADatabase);
}

String SQLite3ColumnType(Integer ADataType) {
  switch (ADataType) {
    case vcl::ftString: case vcl::ftWideString: return u"TEXT COLLATE ANSI";
    case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftBoolean: return u"INTEGER";
    case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime:
      return u"DOUBLE";
    case vcl::ftBytes: case vcl::ftVarBytes: case vcl::ftBlob: return u"BLOB";
    case vcl::ftMemo: return u"CLOB";
    case vcl::ftLargeint: return u"BIGINT";
    default: UnknownFieldType(ADataType);
  }
}

Integer SQLite3DeclaredFieldType(const char16_t* ADeclType) {
  const String t = vcl::UpperCase(ADeclType ? String(ADeclType) : String());
  if (t == u"INTEGER" || t == u"INT") return vcl::ftInteger;
  // BIGINT is what a table made from a tree gets for 64-bit fields, so it must read back.
  if (t == u"INT64" || t == u"BIGINT") return vcl::ftLargeint;
  if (t == u"DOUBLE PRECISION" || t == u"DOUBLE" || t == u"FLOAT") return vcl::ftFloat;
  if (t == u"TEXT" || t.find(u"CHAR") != String::npos) return vcl::ftString;
  if (t == u"BLOB") return vcl::ftBlob;
  if (t == u"CLOB") return vcl::ftMemo;
  if (t.empty() || t == u"NULL") return vcl::ftString;
  vcl::AssertFailed(vcl::Format(u"Unknown declared type: %s", {t}), __FILE__, __LINE__);
}

// ---- datasets

namespace {

/// Raises EAbort when the dataset is gone: a handler of its own (a scroll ending the dialog that owns
/// it) may free it while it is saved, and then nothing of it may be touched any more.
void CheckStillThere(const vcl::TComponentWatch<vcl::TDataSet>& ADataSet) {
  if (!ADataSet) vcl::Abort();
}

/// The definitions and the records of ADataSet, from its first record on, into ANode.
void WriteDataSet(const IQvDataTreeNodePtr& ANode, const vcl::TComponentWatch<vcl::TDataSet>& ADataSet) {
  IQvDataTreeNodePtr defs = ANode->AddChild(u"FieldDefs");
  for (Integer i = 0; i < ADataSet->FieldDefs().Count(); ++i) {
    const vcl::TFieldDef& d = ADataSet->FieldDefs().Items(i);
    IQvDataTreeNodePtr def = defs->AddChild(u"FieldDef");
    def->WriteString(u"Name", d.Name, u"");
    def->WriteInteger(u"DataType", static_cast<Integer>(d.DataType), 0);
    def->WriteInteger(u"Size", d.Size, 0);
  }
  IQvDataTreeNodePtr rows = ANode->AddChild(u"Rows");
  for (; !ADataSet->Eof(); ADataSet->Next(), CheckStillThere(ADataSet)) {
    IQvDataTreeNodePtr row = rows->AddChild(u"Row");
    for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
      vcl::TField& f = ADataSet->Fields(i);
      IQvDataTreeNodePtr value = row->AddChild(u"Field");
      switch (f.DataType()) {
        case vcl::ftString: case vcl::ftMemo: case vcl::ftWideString: case vcl::ftGuid: case vcl::ftWideMemo:
          value->SetAsString(f.AsString());
          break;
        case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord:
          value->SetAsInteger(f.AsInteger());
          break;
        case vcl::ftBoolean:
          value->SetAsBoolean(f.AsBoolean());
          break;
        case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime:
        case vcl::ftTimeStamp:
          value->SetAsFloat(f.AsFloat());
          break;
        case vcl::ftBytes: case vcl::ftVarBytes: case vcl::ftBlob:
          value->SetAsString(qrl::QRLBase64::EncodeBase64(f.AsBytes()));
          break;
        case vcl::ftLargeint:
          value->SetAsInt64(f.AsLargeInt());
          break;
        default:
          UnknownFieldType(f.DataType());
      }
    }
  }
}

/// True for the field types whose values the rows carry.
bool IsMarshalledFieldType(vcl::TFieldType AType) {
  switch (AType) {
    case vcl::ftString: case vcl::ftMemo: case vcl::ftWideString: case vcl::ftGuid: case vcl::ftWideMemo:
    case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftBoolean: case vcl::ftFloat:
    case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime: case vcl::ftTimeStamp:
    case vcl::ftBytes: case vcl::ftVarBytes: case vcl::ftBlob: case vcl::ftLargeint:
      return true;
    default:
      return false;
  }
}

/// The definitions under ADefs, not required. A text column of a table that keeps no sizes (an
/// SQLite table's) comes without one; it takes the length of its longest text in ARows, so that no
/// text is cut to a field's default size.
void ReadFieldDefs(const IQvDataTreeNodePtr& ADefs, const IQvDataTreeNodePtr& ARows, vcl::TFieldDefs& AOut) {
  std::vector<Integer> sizes;
  std::vector<bool> unsized;
  for (IQvDataTreeNodePtr def = ADefs->GetFirstChild(); def; def = def->GetNext()) {
    const Integer type = def->ReadInteger(u"DataType", 0);
    sizes.push_back(def->ReadInteger(u"Size", 0));
    unsized.push_back(sizes.back() == 0 && (type == vcl::ftString || type == vcl::ftWideString));
  }
  if (ARows && std::find(unsized.begin(), unsized.end(), true) != unsized.end())
    for (IQvDataTreeNodePtr row = ARows->GetFirstChild(); row; row = row->GetNext()) {
      size_t k = 0;
      for (IQvDataTreeNodePtr value = row->GetFirstChild(); value && k < sizes.size(); value = value->GetNext(), ++k)
        if (unsized[k]) sizes[k] = std::max(sizes[k], static_cast<Integer>(std::min<size_t>(value->GetAsString().size(), INT32_MAX)));
    }
  size_t k = 0;
  for (IQvDataTreeNodePtr def = ADefs->GetFirstChild(); def; def = def->GetNext(), ++k)
    AOut.Add(def->ReadString(u"Name", u""), static_cast<vcl::TFieldType>(def->ReadInteger(u"DataType", 0)), sizes[k],
             false);
}

}  // namespace

void TQvMarshal::SaveDataSet(const IQvDataTreeNodePtr& AData, const String& AName, vcl::TDataSet* ADataSet) {
  VCL_ASSERT(AData);
  if (!ADataSet) return;
  const vcl::TComponentWatch<vcl::TDataSet> watch(ADataSet);
  if (!ADataSet->Active()) ADataSet->Open();
  CheckStillThere(watch);
  const Integer recNo = ADataSet->RecNo();
  struct TRestore {
    const vcl::TComponentWatch<vcl::TDataSet>& DataSet;
    Integer RecNo;
    ~TRestore() {
      try {
        if (DataSet && RecNo > 0 && RecNo <= DataSet->RecordCount()) DataSet->SetRecNo(RecNo);
      } catch (...) {
      }
    }
  } restore{watch, recNo};

  ADataSet->First();
  CheckStillThere(watch);
  AddChildWhole(AData, AName, [&](const IQvDataTreeNodePtr& ANode) { WriteDataSet(ANode, watch); });
}

void TQvMarshal::LoadDataSet(const IQvDataTreeNodePtr& AData, const String& AName, vcl::TDataSet* ADataSet) {
  VCL_ASSERT(AData);
  VCL_ASSERT(ADataSet != nullptr);
  // Its own handlers may free the dataset (the dialog owning it ends): after each step that runs
  // them, nothing of it is touched when it is gone.
  const vcl::TComponentWatch<vcl::TDataSet> watch(ADataSet);
  IQvDataTreeNodePtr node = AData->GetChild(AName);
  IQvDataTreeNodePtr defsNode = node ? node->GetChild(u"FieldDefs") : nullptr;
  IQvDataTreeNodePtr rows = defsNode ? node->GetChild(u"Rows") : nullptr;
  // The definitions are read and the dataset asked whether it takes them before anything of it is
  // touched: a stored form it refuses leaves the records it holds as they were.
  vcl::TFieldDefs defs;
  if (defsNode) {
    ReadFieldDefs(defsNode, rows, defs);
    if (rows && rows->GetFirstChild())
      for (Integer i = 0; i < defs.Count(); ++i)
        if (!IsMarshalledFieldType(defs.Items(i).DataType)) UnknownFieldType(defs.Items(i).DataType);
    ADataSet->CheckFieldDefs(defs);
  }
  if (ADataSet->Active()) {
    if (!ADataSet->IsEmpty()) {
      ADataSet->First();
      CheckStillThere(watch);
      ADataSet->Edit();
      CheckStillThere(watch);
      vcl::TScopeExit cancel([&] {
        if (watch) ADataSet->Cancel();
      });
      while (!ADataSet->IsEmpty()) {
        ADataSet->Delete();
        CheckStillThere(watch);
      }
      // Deleting the record being edited ends the edit; what is left pending is posted.
      if (ADataSet->State() == vcl::dsEdit || ADataSet->State() == vcl::dsInsert) ADataSet->Post();
      CheckStillThere(watch);
      cancel.Dismiss();
    }
    ADataSet->Close();
    CheckStillThere(watch);
  }
  ADataSet->FieldDefs() = defs;
  if (!defsNode) return;
  ADataSet->Open();
  CheckStillThere(watch);
  if (!rows) return;

  ADataSet->Edit();
  CheckStillThere(watch);
  vcl::TScopeExit cancel([&] {
    if (watch) ADataSet->Cancel();
  });
  for (IQvDataTreeNodePtr row = rows->GetFirstChild(); row; row = row->GetNext()) {
    ADataSet->Append();
    CheckStillThere(watch);
    Integer k = 0;
    for (IQvDataTreeNodePtr value = row->GetFirstChild(); value; value = value->GetNext(), ++k) {
      vcl::TField& f = ADataSet->Fields(k);
      switch (f.DataType()) {
        case vcl::ftString: case vcl::ftMemo: case vcl::ftWideString: case vcl::ftGuid: case vcl::ftWideMemo:
          f.SetAsString(value->GetAsString());
          break;
        case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord:
          f.SetAsInteger(value->GetAsInteger());
          break;
        case vcl::ftBoolean:
          f.SetAsBoolean(value->GetAsBoolean());
          break;
        case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime:
        case vcl::ftTimeStamp:
          f.SetAsFloat(value->GetAsFloat());
          break;
        case vcl::ftBytes: case vcl::ftVarBytes: case vcl::ftBlob:
          f.SetAsBytes(BytesOfDataSetValue(value));
          break;
        case vcl::ftLargeint:
          f.SetAsLargeInt(value->GetAsInt64());
          break;
        default:
          UnknownFieldType(f.DataType());
      }
    }
  }
  cancel.Dismiss();
  ADataSet->Post();
  CheckStillThere(watch);
  ADataSet->First();
}

// ---- SQLite tables

void TQvMarshal::SaveSQLite3Table(const IQvDataTreeNodePtr& AData, const String& AName, sqlite3* ADatabase,
                                  const String& ATableName) {
  VCL_ASSERT(AData);
  VCL_ASSERT(ADatabase != nullptr);
  TStatement stmt(ADatabase, u"SELECT * FROM " + ATableName + u" ORDER BY ROWID");
  if (!stmt.Step()) return;
  sqlite3_stmt* h = stmt.Handle();

  const int count = W::sqlite3_column_count(h);
  std::vector<TColumnClass> classes;
  std::vector<std::pair<String, Integer>> columns;
  for (int i = 0; i < count; ++i) {
    const auto* name = static_cast<const char16_t*>(W::sqlite3_column_name16(h, i));
    const auto* decl = static_cast<const char16_t*>(W::sqlite3_column_decltype16(h, i));
    const Integer type = SQLite3DeclaredFieldType(decl);
    TColumnClass cls = ClassOfFieldType(type);
    if (cls == TColumnClass::Text && (!decl || !*decl || vcl::SameText(decl, u"NULL"))) cls = TColumnClass::Null;
    classes.push_back(cls);
    columns.emplace_back(name ? String(name) : String(), type);
  }

  // The bytes of column AColumn's value as SQLite gives them for a blob (a text in its encoding),
  // where SQLite keeps them until the next step.
  const auto blobBytes = [&](int AColumn) {
    const auto* data = static_cast<const uint8_t*>(W::sqlite3_column_blob(h, AColumn));
    const int bytes = W::sqlite3_column_bytes(h, AColumn);
    // An empty blob has no data pointer; that is a value, not a failure.
    if (!data && bytes > 0) RaiseSQLite(ADatabase);
    return std::span<const uint8_t>(data, data ? static_cast<size_t>(bytes) : 0);
  };
  const auto asData = [](std::span<const uint8_t> ABytes) { return vcl::TBytes(ABytes.begin(), ABytes.end()); };
  AddChildWhole(AData, AName, [&](const IQvDataTreeNodePtr& ANode) {
    IQvDataTreeNodePtr defs = ANode->AddChild(u"FieldDefs");
    for (const auto& [name, type] : columns) {
      IQvDataTreeNodePtr def = defs->AddChild(u"FieldDef");
      def->WriteInteger(u"DataType", type, 0);
      def->WriteString(u"Name", name, u"");
    }
    IQvDataTreeNodePtr rows = ANode->AddChild(u"Rows");
    do {
      IQvDataTreeNodePtr row = rows->AddChild(u"R");
      for (int i = 0; i < count; ++i) {
        IQvDataTreeNodePtr value = row->AddChild(u"F");
        const int storage = W::sqlite3_column_type(h, i);
        // A blob column holds bytes whatever a value was stored as (a text put in by hand): the
        // dataset it is loaded into takes them as its blob's bytes.
        if (classes[static_cast<size_t>(i)] == TColumnClass::Blob && storage != SQLITE_NULL) {
          value->SetAsData(asData(blobBytes(i)));
          continue;
        }
        switch (storage) {
          case SQLITE_INTEGER: {
            // Values beyond 32 bits are kept whole as 64-bit integers.
            const vcl::Int64 v = W::sqlite3_column_int64(h, i);
            if (v >= INT32_MIN && v <= INT32_MAX) value->SetAsInteger(static_cast<Integer>(v));
            else value->SetAsInt64(v);
            break;
          }
          case SQLITE_FLOAT:
            value->SetAsFloat(W::sqlite3_column_double(h, i));
            break;
          case SQLITE3_TEXT: {
            const auto* text = static_cast<const char16_t*>(W::sqlite3_column_text16(h, i));
            if (!text) RaiseSQLite(ADatabase);
            const int bytes = W::sqlite3_column_bytes16(h, i);
            value->SetAsString(vcl::StringView(text, static_cast<size_t>(bytes) / 2));
            break;
          }
          case SQLITE_BLOB: {
            const std::span<const uint8_t> bytes = blobBytes(i);
            if (classes[static_cast<size_t>(i)] == TColumnClass::Clob)
              value->SetAsString(TextOfUtf16Bytes(bytes.data(), bytes.size()));
            else
              value->SetAsData(asData(bytes));
            break;
          }
          default:  // NULL
            switch (classes[static_cast<size_t>(i)]) {
              case TColumnClass::Integer: value->SetAsInteger(0); break;
              case TColumnClass::Int64: value->SetAsInt64(0); break;
              case TColumnClass::Float: value->SetAsFloat(0); break;
              case TColumnClass::Blob: value->SetAsData({}); break;
              default: value->SetAsString(u""); break;
            }
        }
      }
    } while (stmt.Step());
  });
}

void TQvMarshal::LoadSQLite3Table(const IQvDataTreeNodePtr& AData, const String& AName, sqlite3* ADatabase,
                                  const String& ATableName) {
  VCL_ASSERT(AData);
  VCL_ASSERT(ADatabase != nullptr);
  IQvDataTreeNodePtr node = AData->GetChild(AName);
  if (!node) return;
  IQvDataTreeNodePtr defs = node->GetChild(u"FieldDefs");
  if (!defs || !defs->GetFirstChild()) return;

  std::vector<Integer> types;
  String columnDefs, names, params;
  for (IQvDataTreeNodePtr def = defs->GetFirstChild(); def; def = def->GetNext()) {
    const Integer type = def->ReadInteger(u"DataType", 0);
    const String name = def->ReadString(u"Name", u"");
    // A nameless column would shift every later value into the wrong column.
    VCL_ASSERT_MSG(!name.empty(), u"Field definition without a name");
    const String columnType = SQLite3ColumnType(type);
    types.push_back(type);
    if (!columnDefs.empty()) columnDefs += u",\r\n";
    columnDefs += QuoteName(name) + u" " + columnType;
    if (!names.empty()) names += u", ";
    names += QuoteName(name);
    if (!params.empty()) params += u", ";
    params += u"?";
  }

  const String create = u"CREATE TABLE " + ATableName + u" (\r\n" + columnDefs + u"\r\n)";
  {
    sqlite3_stmt* stmt = nullptr;
    if (W::sqlite3_prepare16_v2(ADatabase, create.c_str(), static_cast<int>(create.size() * 2), &stmt,
                                nullptr) != SQLITE_OK) {
      const String msg = ErrorMessage(ADatabase);
      if (stmt) W::sqlite3_finalize(stmt);
      throw EQvSQLite3(msg + String(vcl::sLineBreak) + create);
    }
    const int rc = W::sqlite3_step(stmt);
    const String msg = rc == SQLITE_DONE ? String() : ErrorMessage(ADatabase);
    W::sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw EQvSQLite3(msg + String(vcl::sLineBreak) + create);
  }

  IQvDataTreeNodePtr rows = node->GetChild(u"Rows");
  if (!rows || !rows->GetFirstChild()) return;
  TStatement insert(ADatabase, u"INSERT INTO " + ATableName + u" (" + names + u") VALUES (" + params + u")");
  sqlite3_stmt* h = insert.Handle();
  for (IQvDataTreeNodePtr row = rows->GetFirstChild(); row; row = row->GetNext()) {
    // Every row starts from NULLs: a short row must not inherit the previous row's values.
    W::sqlite3_clear_bindings(h);
    int k = 1;
    for (IQvDataTreeNodePtr value = row->GetFirstChild(); value; value = value->GetNext(), ++k) {
      VCL_ASSERT_MSG(static_cast<size_t>(k) <= types.size(), u"Row has more values than the table has columns");
      const Integer type = types[static_cast<size_t>(k - 1)];
      switch (type) {
        case vcl::ftString: case vcl::ftWideString: {
          const String s = value->GetAsString();
          CheckBind(ADatabase, W::sqlite3_bind_text16(h, k, s.c_str(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT));
          break;
        }
        case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftBoolean:
          if (value->GetAsInt64() != static_cast<vcl::Int64>(value->GetAsInteger()))
            CheckBind(ADatabase, W::sqlite3_bind_int64(h, k, value->GetAsInt64()));
          else
            CheckBind(ADatabase, W::sqlite3_bind_int(h, k, value->GetAsInteger()));
          break;
        case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime:
          CheckBind(ADatabase, W::sqlite3_bind_double(h, k, value->GetAsFloat()));
          break;
        case vcl::ftBytes: case vcl::ftVarBytes: case vcl::ftBlob: {
          const vcl::TBytes b = BytesOfTableValue(value);
          if (b.empty())
            CheckBind(ADatabase, W::sqlite3_bind_null(h, k));
          else
            CheckBind(ADatabase, W::sqlite3_bind_blob(h, k, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT));
          break;
        }
        case vcl::ftMemo: {
          const vcl::TBytes b = Utf16Bytes(value->GetAsString());
          if (b.empty())
            CheckBind(ADatabase, W::sqlite3_bind_null(h, k));
          else
            CheckBind(ADatabase, W::sqlite3_bind_blob(h, k, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT));
          break;
        }
        case vcl::ftLargeint:
          CheckBind(ADatabase, W::sqlite3_bind_int64(h, k, value->GetAsInt64()));
          break;
        default:
          UnknownFieldType(type);
      }
    }
    insert.Step();
    W::sqlite3_reset(h);
  }
}

}  // namespace data
