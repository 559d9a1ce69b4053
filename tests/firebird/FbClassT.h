// The persistence class T of the database tests: its table, its descriptors with the statements
// of the entity commands and of two actions, and object ids by number.
#pragma once

#include <memory>

#include "backend/PersistDescriptor.h"
#include "base/SysUtils.h"
#include "firebird/FbConnection.h"
#include "firebird/FbSession.h"
#include "runtime/QvApplicationContext.h"

namespace fbdb::test {

using vcl::String;

/// Creates the table of T on AConnection.
inline void CreateTableT(TFbConnection& AConnection) {
  AConnection.ExecuteImmediate(
      u"CREATE TABLE T (ID VARCHAR(10) NOT NULL PRIMARY KEY, VER INTEGER NOT NULL, NAME VARCHAR(40), "
      u"X_A VARCHAR(20))");
}

inline const vcl::TGUID kClass = vcl::GuidOf("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

/// The object id of number AN: ten digits.
inline String Id(int AN) {
  String digits = vcl::IntToStr(AN);
  return String(10 - digits.size(), u'0') + digits;
}

/// The persistence descriptors of the class T (with the extra field X_A) and the statements of its
/// actions: class action 1 lists the rows, object action 2 renames one, class action 3 renames those of a
/// name, class action 4 lists the rows and fails at the 26th, class action 5 lists the rows its macro text
/// {SQL} picks.
class TClassT {
 public:
  TClassT() {
    FAppContext = vcl::New<qrl::TQvApplicationContext>();
    const backend::TQvCustomDescriptor::TAppContext ctx = vcl::IPtr<qrl::IQvApplicationContext>(FAppContext);
    FDescriptor = std::make_unique<backend::TQvPersistSQLClassDescriptor>(ctx);
    FFields = std::make_unique<backend::TQvBOExtraFieldsDescriptor>(ctx);
    auto& d = *FDescriptor;
    d.SetCmdSelect(u"SELECT ID, VER, NAME{FieldNames} FROM T WHERE ID=:ID");
    d.SetCmdInsert(u"INSERT INTO T (ID, VER, NAME{FieldNames}) VALUES (:ID, :VER, :NAME{FieldValues})");
    d.SetCmdUpdate(u"UPDATE T SET VER=VER+1, NAME=:NAME{FieldsAssignment} WHERE ID=:ID AND VER=:VER");
    d.SetCmdDelete(u"DELETE FROM T WHERE ID=:ID AND VER=:VER");
    d.SetCmdAllIDs(u"SELECT COUNT(*) FROM T");
    d.SetCmdClassAction(1, u"SELECT ID, NAME FROM T ORDER BY ID");
    d.SetCmdObjectAction(2, u"UPDATE T SET NAME=:NAME WHERE ID=:OBJID");
    d.SetCmdClassAction(3, u"UPDATE T SET NAME=:NAME WHERE NAME=:OLD");
    // Lists the rows like action 1 and fails (division by zero) at the row of object 25.
    d.SetCmdClassAction(4, u"SELECT ID, NAME, 1 / (CAST(ID AS INTEGER) - 25) FROM T ORDER BY ID");
    d.SetCmdClassAction(5, u"SELECT ID, NAME FROM T {SQL} ORDER BY ID");
    FFields->BOExtraFields().Add(core::TQvParameter::CreateFromDataType(core::dtString, u"X_A"));
  }
  ~TClassT() {
    FDescriptor.reset();
    FFields.reset();
    vcl::IPtr<qrl::IQvApplicationContext>(FAppContext).As<qrl::IQvDisposable>()->Dispose();
  }
  /// The descriptor of T's statements, for a test that needs other statements (before a session
  /// that uses it prepares them).
  backend::TQvPersistSQLClassDescriptor& Descriptor() { return *FDescriptor; }
  void AddTo(TFbDbSession& ASession) {
    ASession.AddPersistClass(
        kClass,
        qrl::TRc<backend::TQvPersistSQLClassDescriptor>::New(FDescriptor.get(), [](backend::TQvPersistSQLClassDescriptor*) {}),
        qrl::TRc<backend::TQvBOExtraFieldsDescriptor>::New(FFields.get(), [](backend::TQvBOExtraFieldsDescriptor*) {}));
  }

 private:
  vcl::IPtr<qrl::TQvApplicationContext> FAppContext;
  std::unique_ptr<backend::TQvPersistSQLClassDescriptor> FDescriptor;
  std::unique_ptr<backend::TQvBOExtraFieldsDescriptor> FFields;
};

}  // namespace fbdb::test
