#include "firebird/FbSQLCommand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "firebird/FbClient.h"
#include "firebird/FbTexts.h"

namespace fbdb {

namespace {

using backend::TMaybe;
using backend::TQvCustomRowBuffer;
using backend::TQvRowBufferStructure;
using vcl::String;


constexpr short kUtf8 = 4;
constexpr short kOctets = 1;
/// Days from the engine's day zero (17 November 1858) to the platform's (30 December 1899).
constexpr int kDayShift = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * 10000.0;

int BaseType(const XSQLVAR& AVar) { return AVar.sqltype & ~1; }
bool IsText(const XSQLVAR& AVar) { return BaseType(AVar) == SQL_TEXT || BaseType(AVar) == SQL_VARYING; }
/// A text column of the character set OCTETS: binary data.
bool IsOctets(const XSQLVAR& AVar) { return IsText(AVar) && (AVar.sqlsubtype & 0xFF) == kOctets; }

template <class T>
T Read(const char* AData) {
  T v;
  std::memcpy(&v, AData, sizeof v);
  return v;
}

/// The decimal AValue × 10^AScale as the double nearest to it: the digits are divided by the power of
/// ten, which is exact, rather than multiplied by its inexact inverse (0.35 would read 0.35000000000000003).
double Scaled(ISC_INT64 AValue, short AScale) {
  const double value = static_cast<double>(AValue);
  return AScale < 0 ? value / std::pow(10.0, -AScale) : value * std::pow(10.0, AScale);
}

/// The platform's value of the engine's day and time: the day number, and the time of day as its
/// fraction, counted away from zero (before 30 December 1899 the value is the day minus the time).
double DateTimeOf(ISC_DATE ADate, ISC_TIME ATime) {
  const double day = static_cast<double>(ADate - kDayShift);
  const double time = static_cast<double>(ATime) / kTimeUnitsPerDay;
  return day < 0 ? day - time : day + time;
}

/// The first and the last day the engine's dates hold (1 January 1 and 31 December 9999), as day
/// numbers of the platform.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

/// The engine's date and time of the platform's ADateTime, or nothing for a value outside the
/// engine's calendar (a time of day alone, with AOnlyTime, fits whatever its day).
std::optional<ISC_TIMESTAMP> StampOf(double ADateTime, bool AOnlyTime) {
  if (!std::isfinite(ADateTime)) return std::nullopt;
  double days = std::trunc(ADateTime);
  double units = std::round(std::fabs(ADateTime - days) * kTimeUnitsPerDay);
  if (units >= kTimeUnitsPerDay) {
    days += 1;
    units = 0;
  }
  if (AOnlyTime) days = 0;
  if (days < kFirstDay || days > kLastDay) return std::nullopt;
  ISC_TIMESTAMP stamp;
  stamp.timestamp_date = static_cast<ISC_DATE>(days) + kDayShift;
  stamp.timestamp_time = static_cast<ISC_TIME>(units);
  return stamp;
}

/// The bytes an output column's value takes.
short DataSize(const XSQLVAR& AVar) {
  switch (BaseType(AVar)) {
    case SQL_VARYING: return static_cast<short>(AVar.sqllen + 2);
    case SQL_BLOB: case SQL_QUAD: return sizeof(ISC_QUAD);
    default: return AVar.sqllen;
  }
}

String ColumnName(const XSQLVAR& AVar) {
  const bool alias = AVar.aliasname_length > 0;
  const char* name = alias ? AVar.aliasname : AVar.sqlname;
  const short length = alias ? AVar.aliasname_length : AVar.sqlname_length;
  return vcl::Utf8ToString(std::string_view(name, static_cast<size_t>(std::clamp<short>(length, 0, 31))));
}

/// The row-buffer type and string capacity of an output column.
core::TQvDataType ColumnType(const XSQLVAR& AVar, vcl::Integer& ACapacity) {
  ACapacity = 0;
  switch (BaseType(AVar)) {
    case SQL_TEXT: case SQL_VARYING:
      // Bytes of no character set are no text: they read as they are.
      if (IsOctets(AVar)) return core::dtVarBytes;
      // UTF-16 code units never outnumber UTF-8 bytes, and a UTF8 column of n characters holds at
      // most 2n units.
      ACapacity = std::max<vcl::Integer>(1, (AVar.sqlsubtype & 0xFF) == kUtf8 ? AVar.sqllen / 2 : AVar.sqllen);
      return core::dtString;
    case SQL_SHORT: case SQL_LONG:
      return AVar.sqlscale == 0 ? core::dtInteger : core::dtFloat;
    case SQL_INT64:
      return AVar.sqlscale == 0 ? core::dtInt64 : core::dtFloat;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: return core::dtFloat;
    case SQL_TIMESTAMP: return core::dtDateTime;
    case SQL_TYPE_DATE: return core::dtDate;
    case SQL_TYPE_TIME: return core::dtTime;
    case SQL_BOOLEAN: return core::dtInteger;
    case SQL_BLOB: return AVar.sqlsubtype == 1 ? core::dtMemo : core::dtVarBytes;
    default:
      throw core::QvError::CreateFmt(qeFbUnsupportedType, SUnsupportedType, core::esSerious,
                                     {ColumnName(AVar), static_cast<vcl::Integer>(BaseType(AVar))});
  }
}

/// The character that closes a literal in the alternative quotes opened with ADelimiter: the other
/// half of a bracket pair, or the same character.
char16_t ClosingDelimiter(char16_t ADelimiter) {
  switch (ADelimiter) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return ADelimiter;
  }
}

bool IsNameStart(char16_t AC) { return (AC >= u'A' && AC <= u'Z') || (AC >= u'a' && AC <= u'z') || AC == u'_'; }
bool IsNamePart(char16_t AC) { return IsNameStart(AC) || (AC >= u'0' && AC <= u'9') || AC == u'$'; }

}  // namespace

TFbSQLCommand::TFbSQLCommand(vcl::IPtr<TFbConnection> AConnection, String ASQL, vcl::Integer AId)
    : FConnection(std::move(AConnection)), FSQL(std::move(ASQL)), FId(AId) {}

TFbSQLCommand::~TFbSQLCommand() { Unprepare(); }

std::string TFbSQLCommand::EngineSQL(const String& ASQL, std::vector<String>& ANames) {
  String out;
  out.reserve(ASQL.size());
  const size_t n = ASQL.size();
  size_t i = 0;
  // In the body of an EXECUTE BLOCK (after the AS that ends its header) ":name" is one of the
  // block's own variables, not a parameter of the statement.
  int words = 0;
  bool block = false, body = false;
  int depth = 0;
  while (i < n) {
    const char16_t c = ASQL[i];
    if ((c == u'q' || c == u'Q') && i + 2 < n && ASQL[i + 1] == u'\'' && (i == 0 || !IsNamePart(ASQL[i - 1]))) {
      // A literal in the alternative quotes, Q'{...}': it ends at its closing delimiter followed by
      // a quote, and everything before that, apostrophes included, is its text.
      const size_t close = ASQL.find(String{ClosingDelimiter(ASQL[i + 2]), u'\''}, i + 3);
      const size_t j = close == String::npos ? n : close + 2;
      out.append(ASQL, i, j - i);
      i = j;
    } else if (c == u'\'' || c == u'"') {  // a literal or a quoted name, doubled quotes inside
      size_t j = i + 1;
      while (j < n && !(ASQL[j] == c && (j + 1 >= n || ASQL[j + 1] != c))) j += ASQL[j] == c ? 2 : 1;
      j = std::min(j + 1, n);
      out.append(ASQL, i, j - i);
      i = j;
    } else if (c == u'-' && i + 1 < n && ASQL[i + 1] == u'-') {
      // The engine ends a line comment at a carriage return as at a line feed.
      size_t j = ASQL.find_first_of(u"\r\n", i);
      j = j == String::npos ? n : j;
      out.append(ASQL, i, j - i);
      i = j;
    } else if (c == u'/' && i + 1 < n && ASQL[i + 1] == u'*') {
      size_t j = ASQL.find(u"*/", i + 2);
      j = j == String::npos ? n : j + 2;
      out.append(ASQL, i, j - i);
      i = j;
    } else if (c == u':' && !body && i + 1 < n && IsNameStart(ASQL[i + 1])) {
      size_t j = i + 1;
      while (j < n && IsNamePart(ASQL[j])) ++j;
      ANames.push_back(ASQL.substr(i + 1, j - i - 1));
      out += u'?';
      i = j;
    } else if (IsNameStart(c) && (i == 0 || !IsNamePart(ASQL[i - 1]))) {
      size_t j = i;
      while (j < n && IsNamePart(ASQL[j])) ++j;
      const String word = ASQL.substr(i, j - i);
      ++words;
      if (words == 1) block = vcl::SameText(word, u"EXECUTE");
      else if (words == 2) block = block && vcl::SameText(word, u"BLOCK");
      else if (block && depth == 0 && vcl::SameText(word, u"AS")) body = true;
      out += word;
      i = j;
    } else {
      if (c == u'(') ++depth;
      if (c == u')') --depth;
      out += c;
      ++i;
    }
  }
  return vcl::StringToUtf8(out);
}

void TFbSQLCommand::SetSQL(const String& AValue) {
  Unprepare();
  FSQL = AValue;
}

void TFbSQLCommand::Unprepare() noexcept {
  if (FStatement) {
    ISC_STATUS_ARRAY status{};
    FbClient().isc_dsql_free_statement(status, &FStatement, DSQL_drop);
  }
  FStatement = 0;
  FPrepared = false;
  FCursorOpen = false;
  FEOF = true;
  FParamNames.clear();
  FParamFields.clear();
}

void TFbSQLCommand::Prepare() {
  if (FPrepared) return;
  const TFbClient& fb = FbClient();
  ISC_STATUS_ARRAY status{};
  std::vector<String> names;
  const std::string sql = EngineSQL(FSQL, names);
  if (!FStatement) {
    fb.isc_dsql_allocate_statement(status, FConnection->Handle(), &FStatement);
    FbCheck(status);
  }
  const auto allocate = [](std::vector<char>& AStorage, short ACount) {
    AStorage.assign(XSQLDA_LENGTH(std::max<short>(ACount, 1)), 0);
    XSQLDA* da = reinterpret_cast<XSQLDA*>(AStorage.data());
    da->version = SQLDA_VERSION1;
    da->sqln = std::max<short>(ACount, 1);
    return da;
  };
  XSQLDA* out = allocate(FOutDa, 8);
  fb.isc_dsql_prepare(status, FConnection->WorkTransaction(false), &FStatement, 0, sql.c_str(), SQL_DIALECT_V6, out);
  FbCheck(status);
  if (out->sqld > out->sqln) {
    out = allocate(FOutDa, out->sqld);
    fb.isc_dsql_describe(status, &FStatement, SQLDA_VERSION1, out);
    FbCheck(status);
  }
  XSQLDA* in = allocate(FInDa, 8);
  fb.isc_dsql_describe_bind(status, &FStatement, SQLDA_VERSION1, in);
  FbCheck(status);
  if (in->sqld > in->sqln) {
    in = allocate(FInDa, in->sqld);
    fb.isc_dsql_describe_bind(status, &FStatement, SQLDA_VERSION1, in);
    FbCheck(status);
  }
  // The statement's kind decides its transaction and how its rows come.
  const char items[] = {isc_info_sql_stmt_type, isc_info_end};
  char answer[16]{};
  fb.isc_dsql_sql_info(status, &FStatement, sizeof items, items, sizeof answer, answer);
  FbCheck(status);
  const short length = static_cast<short>(fb.isc_vax_integer(answer + 1, 2));
  FStatementType = static_cast<int>(fb.isc_vax_integer(answer + 3, std::clamp<short>(length, 0, 4)));

  FOutData.assign(static_cast<size_t>(out->sqld), {});
  FOutNull.assign(static_cast<size_t>(out->sqld), 0);
  for (short i = 0; i < out->sqld; ++i) {
    XSQLVAR& v = out->sqlvar[i];
    FOutData[i].assign(static_cast<size_t>(std::max<short>(DataSize(v), 1)), 0);
    v.sqldata = FOutData[i].data();
    v.sqlind = &FOutNull[i];
    v.sqltype = static_cast<short>(v.sqltype | 1);
  }
  FInDescribed.assign(in->sqlvar, in->sqlvar + in->sqld);
  FInValues.assign(static_cast<size_t>(in->sqld), {});
  // A statement written with "?" has no names; its parameters are bound by position only.
  names.resize(static_cast<size_t>(in->sqld));
  FParamNames = std::move(names);
  FParamFields.clear();
  FPrepared = true;
}

bool TFbSQLCommand::GetIsSelectSQL() {
  Prepare();
  return FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd;
}

void TFbSQLCommand::Close() {
  if (FCursorOpen) {
    ISC_STATUS_ARRAY status{};
    FbClient().isc_dsql_free_statement(status, &FStatement, DSQL_close);
  }
  FCursorOpen = false;
  FEOF = true;
}

template <class TBind>
void TFbSQLCommand::Run(TBind&& ABind) {
  Prepare();
  Close();
  const bool select = GetIsSelectSQL();
  const bool procedure = FStatementType == isc_info_sql_stmt_exec_procedure && Out()->sqld > 0;
  FRowsAffected = 0;
  FChangesPending = false;
  FTransaction = FConnection->WorkTransaction(!select);
  ISC_STATUS_ARRAY status{};
  {
    // A failure of binding or of the engine undoes an own writing transaction.
    vcl::TScopeExit undo([&] { FConnection->EndAutoTransaction(FTransaction, false); });
    ABind();
    FbClient().isc_dsql_execute2(status, FTransaction, &FStatement, SQLDA_VERSION1, In(), procedure ? Out() : nullptr);
    FbCheck(status);
    // The engine counts the changed rows only while the statement is still there to ask.
    FChangesPending = !select;
    undo.Dismiss();
  }
  if (select) {
    FCursorOpen = true;
    FCursorTransaction = FConnection->IsExplicit(FTransaction) ? FConnection->TransactionEnds() : -1;
    FetchRow();
  } else {
    FEOF = !procedure;
    FConnection->EndAutoTransaction(FTransaction, true);
  }
}

void TFbSQLCommand::FetchRow() {
  ISC_STATUS_ARRAY status{};
  const ISC_STATUS result = FbClient().isc_dsql_fetch(status, &FStatement, SQLDA_VERSION1, Out());
  if (result == 100) {
    FEOF = true;
    return;
  }
  FbCheck(status);
  FEOF = false;
  ++FRowsAffected;
}

vcl::Integer TFbSQLCommand::CountChanges() {
  const char items[] = {isc_info_sql_records, isc_info_end};
  char answer[128]{};
  ISC_STATUS_ARRAY status{};
  const TFbClient& fb = FbClient();
  fb.isc_dsql_sql_info(status, &FStatement, sizeof items, items, sizeof answer, answer);
  FbCheck(status);
  if (answer[0] != isc_info_sql_records) return 0;
  const int length = static_cast<int>(fb.isc_vax_integer(answer + 1, 2));
  vcl::Int64 total = 0;
  for (int p = 3; p + 3 <= 3 + length && p + 3 <= static_cast<int>(sizeof answer);) {
    const char item = answer[p];
    if (item == isc_info_end) break;
    const short size = static_cast<short>(fb.isc_vax_integer(answer + p + 1, 2));
    if (size < 0 || p + 3 + size > static_cast<int>(sizeof answer)) break;
    const vcl::Int64 count = fb.isc_vax_integer(answer + p + 3, size);
    if (item == isc_info_req_insert_count || item == isc_info_req_update_count || item == isc_info_req_delete_count)
      total += count;
    p += 3 + size;
  }
  return static_cast<vcl::Integer>(total);
}

void TFbSQLCommand::BindText(int AParam, const TMaybe<std::string>& AValue, bool AOctets) {
  XSQLVAR& v = In()->sqlvar[AParam];
  TInValue& value = FInValues[static_cast<size_t>(AParam)];
  const XSQLVAR& described = FInDescribed[static_cast<size_t>(AParam)];
  value.Null = AValue.IsJust() ? 0 : -1;
  value.Bytes = AValue.FValue;
  if (BaseType(described) == SQL_BLOB) {
    value.Blob = {};
    if (AValue.IsJust()) WriteBlob(value.Blob, value.Bytes);
    v.sqltype = SQL_BLOB | 1;
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(&value.Blob);
    v.sqllen = sizeof(ISC_QUAD);
  } else {
    if (value.Bytes.size() > 32765)
      throw core::QvError::CreateFmt(qeFbUnsupportedType, STextTooLong, core::esSerious,
                                     {FParamNames[static_cast<size_t>(AParam)]});
    v.sqltype = SQL_TEXT | 1;
    v.sqlsubtype = AOctets ? kOctets : IsText(described) ? described.sqlsubtype : kUtf8;
    v.sqldata = value.Bytes.data();
    v.sqllen = static_cast<short>(value.Bytes.size());
  }
  v.sqlscale = 0;
  v.sqlind = &value.Null;
}

void TFbSQLCommand::BindField(int AParam, TQvCustomRowBuffer& ABuffer, vcl::Integer AField) {
  XSQLVAR& v = In()->sqlvar[AParam];
  TInValue& value = FInValues[static_cast<size_t>(AParam)];
  const auto number = [&](short AType, short ALength, bool ANull, void* AData) {
    v.sqltype = static_cast<short>(AType | 1);
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    v.sqllen = ALength;
    v.sqldata = static_cast<ISC_SCHAR*>(AData);
    value.Null = ANull ? -1 : 0;
    v.sqlind = &value.Null;
  };
  const auto utf8 = [](const TMaybe<String>& AValue) {
    return TMaybe<std::string>::Create(AValue.IsNothing(), vcl::StringToUtf8(AValue.FValue));
  };
  const core::TQvDataType type = ABuffer.Structure().GetField(AField)->FDataType;
  const int described = BaseType(FInDescribed[static_cast<size_t>(AParam)]);
  // The day number (and time of day as its fraction) of a date or time in the form the engine takes
  // for its date and time columns; AOnlyTime keeps the time of day alone.
  const auto stamp = [&](bool AOnlyTime) {
    const TMaybe<double> f = ABuffer.GetFloatDataN(AField);
    const std::optional<ISC_TIMESTAMP> at = f.IsNothing() ? ISC_TIMESTAMP{} : StampOf(f.FValue, AOnlyTime);
    if (!at)
      throw core::QvError::CreateFmt(qeFbUnsupportedType, SDateOutOfRange, core::esSerious,
                                     {FParamNames[static_cast<size_t>(AParam)]});
    value.Stamp = *at;
    if (AOnlyTime) number(SQL_TYPE_TIME, 4, f.IsNothing(), &value.Stamp.timestamp_time);
    else number(SQL_TIMESTAMP, 8, f.IsNothing(), &value.Stamp);
  };
  if (described == SQL_BOOLEAN) {
    // A BOOLEAN column reads as the Integer 1 or 0, and the row buffers keep Booleans as "A" and "N":
    // both go to the engine as its own TRUE and FALSE (any other text as it is).
    const auto word = [&](bool AValue) { return std::string(AValue ? "TRUE" : "FALSE"); };
    if (type == core::dtInteger || type == core::dtInt64) {
      const TMaybe<vcl::Int64> n = ABuffer.GetInt64DataN(AField);
      return BindText(AParam, TMaybe<std::string>::Create(n.IsNothing(), word(n.FValue != 0)), false);
    }
    if (type == core::dtString) {
      const TMaybe<String> text = ABuffer.GetStrDataN(AField);
      const bool yes = vcl::SameText(text.FValue, u"A"), no = vcl::SameText(text.FValue, u"N");
      return BindText(AParam, yes || no ? TMaybe<std::string>::Create(text.IsNothing(), word(yes)) : utf8(text), false);
    }
  }
  switch (type) {
    case core::dtString:
      BindText(AParam, utf8(ABuffer.GetStrDataN(AField)), false);
      break;
    case core::dtMemo:
      BindText(AParam, utf8(ABuffer.GetMemoDataN(AField)), false);
      break;
    case core::dtVarBytes: {
      const TMaybe<vcl::TBytes> bytes = ABuffer.GetBlobDataN(AField);
      BindText(AParam, TMaybe<std::string>::Create(bytes.IsNothing(), std::string(bytes.FValue.begin(), bytes.FValue.end())),
               true);
      break;
    }
    case core::dtInteger: {
      const TMaybe<vcl::Integer> n = ABuffer.GetIntDataN(AField);
      value.Number = n.FValue;
      number(SQL_INT64, 8, n.IsNothing(), &value.Number);
      break;
    }
    case core::dtInt64: {
      const TMaybe<vcl::Int64> n = ABuffer.GetInt64DataN(AField);
      value.Number = n.FValue;
      number(SQL_INT64, 8, n.IsNothing(), &value.Number);
      break;
    }
    case core::dtFloat: {
      // Dates and times given as parameters travel as plain day numbers: for a date or time column
      // the number is the day and time it stands for (the engine takes no number there).
      if (described == SQL_TIMESTAMP || described == SQL_TYPE_DATE || described == SQL_TYPE_TIME)
        return stamp(described == SQL_TYPE_TIME);
      const TMaybe<double> f = ABuffer.GetFloatDataN(AField);
      value.Float = f.FValue;
      number(SQL_DOUBLE, 8, f.IsNothing(), &value.Float);
      break;
    }
    case core::dtDate: case core::dtDateTime: case core::dtTime:
      stamp(type == core::dtTime);
      break;
    default:
      throw core::QvError::CreateFmt(
          qeFbUnsupportedType, SUnsupportedType, core::esSerious,
          {FParamNames[static_cast<size_t>(AParam)],
           static_cast<vcl::Integer>(ABuffer.Structure().GetField(AField)->FDataType)});
  }
}

vcl::Integer TFbSQLCommand::ParamField(int AParam, TQvCustomRowBuffer& AParams) {
  const String& name = FParamNames[static_cast<size_t>(AParam)];
  const TQvRowBufferStructure& s = AParams.Structure();
  if (FParamFields.size() != FParamNames.size()) FParamFields.assign(FParamNames.size(), -1);
  vcl::Integer& cached = FParamFields[static_cast<size_t>(AParam)];
  // The cache is only a hint: a buffer of another shape is looked up again.
  if (cached < 0 || cached >= s.FieldCount() || !vcl::SameText(s.GetField(cached).FFieldName, name))
    cached = name.empty() ? -1 : s.FindField(name);
  if (cached < 0)
    throw core::QvError::CreateFmt(qeFbMissingParam, SMissingParam, core::esSerious,
                                   {name.empty() ? u"?" + vcl::IntToStr(AParam + 1) : name});
  return cached;
}

void TFbSQLCommand::BindByName(TQvCustomRowBuffer& AParams) {
  for (int i = 0; i < In()->sqld; ++i) BindField(i, AParams, ParamField(i, AParams));
}

void TFbSQLCommand::BindByPosition(const String& AOID, const vcl::Integer* AVersion) {
  const int needed = AVersion ? 2 : 1;
  if (In()->sqld < needed)
    throw core::QvError::CreateFmt(qeFbMissingParam, SMissingParam, core::esSerious, {vcl::IntToStr(needed)});
  if (In()->sqld > needed)
    throw core::QvError::CreateFmt(qeFbMissingParam, SMissingParam, core::esSerious,
                                   {FParamNames[static_cast<size_t>(needed)]});
  BindText(0, TMaybe<std::string>::Create(false, vcl::StringToUtf8(AOID)), false);
  if (AVersion) {
    TInValue& value = FInValues[1];
    XSQLVAR& v = In()->sqlvar[1];
    value.Number = *AVersion;
    value.Null = 0;
    v.sqltype = SQL_INT64 | 1;
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    v.sqllen = 8;
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(&value.Number);
    v.sqlind = &value.Null;
  }
}

void TFbSQLCommand::DescribeInto(TQvRowBufferStructure& AStructure) {
  AStructure.BeginUpdate();
  AStructure.Clear();
  for (short i = 0; i < Out()->sqld; ++i) {
    vcl::Integer capacity = 0;
    const XSQLVAR& v = Out()->sqlvar[i];
    const core::TQvDataType type = ColumnType(v, capacity);
    AStructure.AddNewField()->Init(ColumnName(v), type, capacity);
  }
  AStructure.EndUpdate();
  AStructure.CalculateRecordSize();
}

void TFbSQLCommand::CopyRow(TQvCustomRowBuffer& ABuffer) {
  for (short i = 0; i < Out()->sqld; ++i) {
    const XSQLVAR& v = Out()->sqlvar[i];
    const bool null = FOutNull[static_cast<size_t>(i)] < 0;
    const char* d = v.sqldata;
    const vcl::Integer f = i;
    switch (BaseType(v)) {
      case SQL_TEXT: case SQL_VARYING: {
        std::string_view bytes = BaseType(v) == SQL_VARYING
                                     ? std::string_view(d + 2, std::min<size_t>(Read<uint16_t>(d), size_t(v.sqllen)))
                                     : std::string_view(d, size_t(v.sqllen));
        if (IsOctets(v)) {
          ABuffer.SetBlobDataN(f, TMaybe<vcl::TBytes>::Create(null, vcl::TBytes(bytes.begin(), bytes.end())));
          break;
        }
        if (BaseType(v) == SQL_TEXT)
          while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
        String text = vcl::Utf8ToString(bytes);
        const vcl::Integer capacity = ABuffer.Structure().GetField(f)->GetCharLength();
        if (static_cast<vcl::Integer>(text.size()) > capacity) text.resize(static_cast<size_t>(capacity));
        ABuffer.SetStrDataN(f, TMaybe<String>::Create(null, std::move(text)));
        break;
      }
      case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
        const ISC_INT64 n = BaseType(v) == SQL_SHORT ? Read<ISC_SHORT>(d)
                            : BaseType(v) == SQL_LONG ? Read<ISC_LONG>(d)
                                                      : Read<ISC_INT64>(d);
        if (v.sqlscale != 0) ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, Scaled(n, v.sqlscale)));
        else if (BaseType(v) == SQL_INT64) ABuffer.SetIntDataN(f, TMaybe<vcl::Int64>::Create(null, n));
        else ABuffer.SetIntDataN(f, TMaybe<vcl::Integer>::Create(null, static_cast<vcl::Integer>(n)));
        break;
      }
      case SQL_FLOAT:
        ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, Read<float>(d)));
        break;
      case SQL_DOUBLE: case SQL_D_FLOAT:
        ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, Read<double>(d)));
        break;
      case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP t = Read<ISC_TIMESTAMP>(d);
        ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, DateTimeOf(t.timestamp_date, t.timestamp_time)));
        break;
      }
      case SQL_TYPE_DATE:
        ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, DateTimeOf(Read<ISC_DATE>(d), 0)));
        break;
      case SQL_TYPE_TIME:
        ABuffer.SetFloatDataN(f, TMaybe<double>::Create(null, DateTimeOf(kDayShift, Read<ISC_TIME>(d))));
        break;
      case SQL_BOOLEAN:
        ABuffer.SetIntDataN(f, TMaybe<vcl::Integer>::Create(null, d[0] ? 1 : 0));
        break;
      case SQL_BLOB: {
        const std::string bytes = null ? std::string() : ReadBlob(Read<ISC_QUAD>(d));
        if (v.sqlsubtype == 1)
          ABuffer.SetMemoDataN(f, TMaybe<String>::Create(null, vcl::Utf8ToString(bytes)));
        else
          ABuffer.SetBlobDataN(f, TMaybe<vcl::TBytes>::Create(null, vcl::TBytes(bytes.begin(), bytes.end())));
        break;
      }
      default:
        break;  // refused by DescribeInto
    }
  }
}

std::string TFbSQLCommand::ReadBlob(const ISC_QUAD& AId) {
  const TFbClient& fb = FbClient();
  ISC_STATUS_ARRAY status{};
  isc_blob_handle blob = 0;
  ISC_QUAD id = AId;
  fb.isc_open_blob2(status, FConnection->Handle(), FTransaction, &blob, &id, 0, nullptr);
  FbCheck(status);
  std::string bytes;
  char segment[32768];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS r = fb.isc_get_segment(status, &blob, &got, sizeof segment, segment);
    if (r != 0 && r != isc_segment) break;
    bytes.append(segment, got);
  }
  const bool ended = FbErrorCode(status) == isc_segstr_eof;
  ISC_STATUS_ARRAY closeStatus{};
  fb.isc_close_blob(closeStatus, &blob);
  if (!ended) FbCheck(status);
  return bytes;
}

void TFbSQLCommand::WriteBlob(ISC_QUAD& AId, const std::string& ABytes) {
  const TFbClient& fb = FbClient();
  ISC_STATUS_ARRAY status{};
  isc_blob_handle blob = 0;
  fb.isc_create_blob2(status, FConnection->Handle(), FTransaction, &blob, &AId, 0, nullptr);
  FbCheck(status);
  for (size_t at = 0; at < ABytes.size() && FbErrorCode(status) == 0; at += 32768) {
    const size_t n = std::min<size_t>(32768, ABytes.size() - at);
    fb.isc_put_segment(status, &blob, static_cast<unsigned short>(n), ABytes.data() + at);
  }
  if (FbErrorCode(status) != 0) {
    ISC_STATUS_ARRAY ignored{};
    fb.isc_cancel_blob(ignored, &blob);
    FbCheck(status);
  }
  fb.isc_close_blob(status, &blob);
  FbCheck(status);
}

bool TFbSQLCommand::Load(const String& AOID, backend::TQvRowBuffer& AResult) {
  Run([&] { BindByPosition(AOID, nullptr); });
  const bool found = !FEOF;
  if (found) {
    DescribeInto(AResult.Structure());
    CopyRow(AResult);
  }
  Close();
  return found;
}

bool TFbSQLCommand::Test(const String& AOID) {
  Run([&] { BindByPosition(AOID, nullptr); });
  const bool found = !FEOF;
  Close();
  return found;
}

namespace {

/// Whether AA and AB have the same fields: names, types and slots.
bool SameFields(const TQvRowBufferStructure& AA, const TQvRowBufferStructure& AB) {
  if (AA.GetFieldCount() != AB.GetFieldCount()) return false;
  for (vcl::Integer i = 0; i < AA.GetFieldCount(); ++i) {
    const auto& a = AA.GetField(i);
    const auto& b = AB.GetField(i);
    if (a.FFieldName != b.FFieldName || a.FDataType != b.FDataType || a.FBufferSize != b.FBufferSize ||
        a.FFieldOffset != b.FFieldOffset)
      return false;
  }
  return true;
}

}  // namespace

void TFbSQLCommand::Execute(backend::TQvRowBuffer& AParams, backend::TQvMultiRowsBuffer& AResultRows) {
  Run([&] { BindByName(AParams); });
  if (Out()->sqld == 0) return;
  // Rows already read into a buffer of these columns stay: a statement run once per row of a batch
  // gathers the rows of all its runs in one buffer.
  TQvRowBufferStructure columns;
  DescribeInto(columns);
  if (!SameFields(columns, std::as_const(AResultRows.Structure()))) DescribeInto(AResultRows.Structure());
}

void TFbSQLCommand::PrepareStructure(TQvRowBufferStructure& AStructure, backend::TQvRowBuffer&) {
  Prepare();
  DescribeInto(AStructure);
  // Nothing runs here: the rows counted for an earlier run of this (kept) statement are not this
  // use's, and a prepared action would answer them, or fail the one-row check over them.
  FRowsAffected = 0;
  FChangesPending = false;
}

void TFbSQLCommand::CheckCursorTransaction() {
  // The engine closes a cursor with its transaction, and a row already fetched would read its blobs
  // in whatever transaction runs now: the rest is refused rather than read half or from elsewhere.
  if (FCursorTransaction < 0 || FCursorTransaction == FConnection->TransactionEnds()) return;
  if (!FCursorOpen && FEOF) return;
  Close();
  throw core::QvError(qeFbCursorTransactionEnded, SCursorTransactionEnded, core::esSerious);
}

void TFbSQLCommand::Fetch(backend::TQvMultiRowsBuffer& ARowsBuffer) {
  CheckCursorTransaction();
  if (FEOF) throw core::QvError(qeFbNotOpened, SNotOpened, core::esSerious);
  CopyRow(ARowsBuffer);
}

bool TFbSQLCommand::Next() {
  if (!FCursorOpen) {
    FEOF = true;
    return false;
  }
  CheckCursorTransaction();
  FetchRow();
  return !FEOF;
}

void TFbSQLCommand::BindServerInputParams(backend::TQvInputRowBuffer&) { Prepare(); }

vcl::Integer TFbSQLCommand::RowsAffected() {
  if (FChangesPending) {
    FRowsAffected = CountChanges();
    FChangesPending = false;
  }
  return FRowsAffected;
}

bool TFbSQLCommand::Delete(const String& AOID, vcl::Integer AVersion) {
  Run([&] { BindByPosition(AOID, &AVersion); });
  return RowsAffected() > 0;
}

void TFbSQLCommand::Insert(backend::TQvRowBuffer& AParams) {
  Run([&] { BindByName(AParams); });
}

bool TFbSQLCommand::Save(backend::TQvRowBuffer& AParams) {
  Run([&] { BindByName(AParams); });
  return RowsAffected() > 0;
}

vcl::Integer TFbSQLCommand::GetObjectCount() {
  backend::TQvRowBuffer none;
  Run([&] { BindByName(none); });
  vcl::Integer result = 0;
  if (!FEOF && Out()->sqld > 0) {
    backend::TQvRowBuffer row;
    DescribeInto(row.Structure());
    CopyRow(row);
    // A BIGINT count outside the Integer's range is refused by the conversion, never wrapped round.
    result = row.GetIntData(0);
  }
  Close();
  return result;
}

}  // namespace fbdb
