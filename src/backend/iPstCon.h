// The SQL command of a persistence connection, the transaction isolation levels, and the record that
// pairs a statement kept open by a session with the key it was kept under. The persistence connection
// itself belongs to the backend service; this program only calls through these declarations.
#pragma once

#include <cstdint>

#include "backend/Data.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QRLFunctional.h"

namespace backend {

/// Transaction isolation levels (one byte on every interface that carries them).
enum class TQvTransactionType : uint8_t {
  taReadCommited = 0,
  taReadCommitedReadonly = 1,
  taRepeatableRead = 2,
  taRepeatableReadReadOnly = 3,
  taSerializable = 4,
  taBackup = 5,
};

/// One SQL statement of a persistence connection.
struct IQvSQLCommand : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5829E961-D05E-11D1-950D-0000E8D78F59}");
  virtual bool GetEOF() = 0;
  virtual bool GetOpened() = 0;
  virtual vcl::String GetSQL() = 0;
  virtual void SetSQL(const vcl::String& AValue) = 0;
  virtual void Close() = 0;
  virtual bool Load(const vcl::String& AOID, TQvRowBuffer& AResult) = 0;
  virtual void Execute(TQvRowBuffer& AParams, TQvMultiRowsBuffer& AResultRows) = 0;
  virtual void PrepareStructure(TQvRowBufferStructure& AStructure, TQvRowBuffer& AParams) = 0;
  virtual bool GetIsSelectSQL() = 0;
  virtual void Fetch(TQvMultiRowsBuffer& ARowsBuffer) = 0;
  virtual bool Next() = 0;
  virtual void BindServerInputParams(TQvInputRowBuffer& AParams) = 0;
  virtual vcl::Integer GetSQLCommandID() = 0;
  virtual bool Test(const vcl::String& AOID) = 0;
  virtual bool Delete(const vcl::String& AOID, vcl::Integer AVersion) = 0;
  virtual void Insert(TQvRowBuffer& AParams) = 0;
  virtual bool Save(TQvRowBuffer& AParams) = 0;
  virtual vcl::Integer GetObjectCount() = 0;
  virtual vcl::Integer RowsAffected() = 0;
  virtual void ClearInputParametersIndexCache() = 0;
};

/// A statement a session keeps open for further reading, with the action it belongs to.
struct THoldSQLCommand {
  vcl::TGUID PersistClassId{};
  vcl::Integer Code = 0;
  qrl::CoreTypes::TMaybe<vcl::String> ObjId;
  qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> SQLCommand;

  static THoldSQLCommand Create(const vcl::TGUID& APersistClassId, vcl::Integer ACode,
                                qrl::CoreTypes::TMaybe<vcl::String> AObjId,
                                qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> ASQLCommand) {
    THoldSQLCommand r;
    r.PersistClassId = APersistClassId;
    r.Code = ACode;
    r.ObjId = std::move(AObjId);
    r.SQLCommand = std::move(ASQLCommand);
    return r;
  }
};

}  // namespace backend
