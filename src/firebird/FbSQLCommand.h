// One SQL statement of a Firebird connection, as the database commands use it: prepared once, its
// ":NAME" parameters bound by name from a row buffer (or, for load, test and delete, by position:
// the object id, then the version), run, and its rows read one by one into row buffers.
//
//   auto c = vcl::New<TFbSQLCommand>(connection, u"SELECT ID, NAME FROM T WHERE ID=:ID", 1);
//   TQvRowBuffer row;
//   if (c->Load(u"0000000042", row)) ... row.GetStrData(1) ...;
//
// A statement outside an explicit transaction runs in one of the connection's own (see
// TFbConnection); a select keeps its cursor open until Close or the next run. Column types become
// row-buffer types: character types dtString, SMALLINT and INTEGER dtInteger, BIGINT dtInt64,
// scaled numbers and floating types dtFloat, DATE dtDate, TIME dtTime, TIMESTAMP dtDateTime (days
// since 30 December 1899), BOOLEAN dtInteger (0, 1), text blobs dtMemo and other blobs dtVarBytes.
#pragma once

#include <string>
#include <vector>

#include <ibase.h>

#include "backend/Data.h"
#include "backend/iPstCon.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "firebird/FbConnection.h"

namespace fbdb {

class TFbSQLCommand : public vcl::TInterfacedObject, public backend::IQvSQLCommand {
  VCL_CLASS(TFbSQLCommand, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IQvSQLCommand)
 public:
  /// A statement of AConnection with the text ASQL, known by AId; prepared on its first run.
  TFbSQLCommand(vcl::IPtr<TFbConnection> AConnection, vcl::String ASQL, vcl::Integer AId);
  /// Closes the cursor and frees the statement; failures are dropped.
  ~TFbSQLCommand() override;

  /// The text the engine runs: every ":NAME" outside quotes (the alternative Q'{...}' ones included)
  /// and comments becomes "?" and its NAME is appended to ANames, in order; in the body of an EXECUTE
  /// BLOCK ":NAME" stays (a variable of the block).
  static std::string EngineSQL(const vcl::String& ASQL, std::vector<vcl::String>& ANames);

  /// True when no current row is left to read.
  bool GetEOF() override { return FEOF; }
  /// True while a cursor is open or a row is waiting to be read.
  bool GetOpened() override { return FCursorOpen || !FEOF; }
  vcl::String GetSQL() override { return FSQL; }
  /// Replaces the text; the statement is prepared again on its next run.
  void SetSQL(const vcl::String& AValue) override;
  /// Closes the cursor (nothing when none is open; a cursor the engine already closed, for example
  /// by the end of its transaction, is closed without complaint).
  void Close() override;
  /// Runs the select with AOID as its first parameter; true and the first row (with its structure)
  /// in AResult when there is one. The cursor is closed again.
  bool Load(const vcl::String& AOID, backend::TQvRowBuffer& AResult) override;
  /// Runs the statement with its parameters from AParams by name (QvError 12402 for a missing one).
  /// A select leaves its cursor open on the first row (see GetEOF) and gives AResultRows the column
  /// structure (a buffer that has those columns already keeps its rows, so that the runs of a batch
  /// gather theirs in one); a procedure's output is that one row. A failure of the engine raises its error; a
  /// write outside an explicit transaction is then rolled back, otherwise committed at once.
  void Execute(backend::TQvRowBuffer& AParams, backend::TQvMultiRowsBuffer& AResultRows) override;
  /// AStructure := the columns of the statement, without running it; RowsAffected answers 0 after it.
  void PrepareStructure(backend::TQvRowBufferStructure& AStructure, backend::TQvRowBuffer& AParams) override;
  bool GetIsSelectSQL() override;
  /// Copies the current row into the current row of ARowsBuffer (whose structure is the columns').
  /// QvError 12403 when there is no current row. A select run in an explicit transaction that has
  /// ended since (committed or rolled back) reads nothing more: QvError 12406, the cursor closed.
  void Fetch(backend::TQvMultiRowsBuffer& ARowsBuffer) override;
  /// Moves to the next row; false at the end. QvError 12406 as for Fetch.
  bool Next() override;
  /// Prepares the statement. The values themselves are looked up by name at each run, so AParams
  /// may lack fields that a later run's buffer brings (the rows of a batch).
  void BindServerInputParams(backend::TQvInputRowBuffer& AParams) override;
  vcl::Integer GetSQLCommandID() override { return FId; }
  /// Whether the select with AOID as its first parameter finds a row.
  bool Test(const vcl::String& AOID) override;
  /// Runs the statement with AOID and AVersion as its first two parameters; true when it changed rows.
  bool Delete(const vcl::String& AOID, vcl::Integer AVersion) override;
  /// Runs the statement with its parameters by name.
  void Insert(backend::TQvRowBuffer& AParams) override;
  /// Runs the statement with its parameters by name; true when it changed rows.
  bool Save(backend::TQvRowBuffer& AParams) override;
  /// The first column of the first row of the select, as a number (0 when there is no row).
  vcl::Integer GetObjectCount() override;
  /// Rows inserted, updated and deleted by the last run; for a select, the rows read so far.
  vcl::Integer RowsAffected() override;
  /// Forgets which field of a row buffer each parameter was found in.
  void ClearInputParametersIndexCache() override { FParamFields.clear(); }

 private:
  struct TInValue {
    std::string Bytes;
    ISC_QUAD Blob{};
    ISC_INT64 Number = 0;
    double Float = 0;
    ISC_TIMESTAMP Stamp{};
    short Null = 0;
  };
  XSQLDA* In() { return reinterpret_cast<XSQLDA*>(FInDa.data()); }
  XSQLDA* Out() { return reinterpret_cast<XSQLDA*>(FOutDa.data()); }
  void Prepare();
  void Unprepare() noexcept;
  /// Runs the prepared statement after ABind has set every input parameter.
  template <class TBind>
  void Run(TBind&& ABind);
  void BindField(int AParam, backend::TQvCustomRowBuffer& ABuffer, vcl::Integer AField);
  void BindText(int AParam, const backend::TMaybe<std::string>& AValue, bool AOctets);
  void BindByName(backend::TQvCustomRowBuffer& AParams);
  void BindByPosition(const vcl::String& AOID, const vcl::Integer* AVersion);
  vcl::Integer ParamField(int AParam, backend::TQvCustomRowBuffer& AParams);
  void FetchRow();
  /// QvError 12406 (the cursor closed) when the cursor's explicit transaction has ended.
  void CheckCursorTransaction();
  void DescribeInto(backend::TQvRowBufferStructure& AStructure);
  void CopyRow(backend::TQvCustomRowBuffer& ABuffer);
  std::string ReadBlob(const ISC_QUAD& AId);
  void WriteBlob(ISC_QUAD& AId, const std::string& ABytes);
  vcl::Integer CountChanges();

  vcl::IPtr<TFbConnection> FConnection;
  vcl::String FSQL;
  vcl::Integer FId = 0;
  isc_stmt_handle FStatement = 0;
  bool FPrepared = false;
  int FStatementType = 0;
  std::vector<vcl::String> FParamNames;
  std::vector<vcl::Integer> FParamFields;
  std::vector<char> FInDa, FOutDa;
  std::vector<XSQLVAR> FInDescribed;
  std::vector<TInValue> FInValues;
  std::vector<std::vector<char>> FOutData;
  std::vector<short> FOutNull;
  isc_tr_handle* FTransaction = nullptr;
  /// The connection's TransactionEnds when the cursor was opened in the explicit transaction; -1
  /// for a cursor of the connection's own reading transaction, which lasts as long as the connection.
  vcl::Integer FCursorTransaction = -1;
  bool FCursorOpen = false;
  bool FEOF = true;
  vcl::Integer FRowsAffected = 0;
  bool FChangesPending = false;  ///< a write ran whose count is not asked yet
};

}  // namespace fbdb
