// The statements of a Firebird connection on a real embedded database: parameters by name, types
// both ways, cursors, transactions, and the engine's errors.
#include "firebird/FbSQLCommand.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "FbFixture.h"
#include "backend/BackendDoubles.h"
#include "base/DateUtils.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "firebird/FbClient.h"

namespace fbdb::test {
namespace {

using backend::TQvInputRowBuffer;
using backend::TQvMultiRowsBuffer;
using backend::TQvRowBuffer;
using vcl::String;

// Each test has its own embedded database, the base's default, with one empty table T. Command,
// Insert and Count work on that table, so a test can name its own IDs without clashing with
// another test.
class FbSQLCommandTest : public TFbDatabaseTest {
 protected:
  void SetUp() override {
    TFbDatabaseTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, not from this one.
    // Without this check the next line could use an FConnection that was never set.
    if (HasFatalFailure()) return;
    // Only ID and VER are required, so a test may insert just the columns it is about and the rest
    // stay null. The ten characters of ID matter too: the tests build keys of exactly that length,
    // and one of them overruns it on purpose.
    FConnection->ExecuteImmediate(
        u"CREATE TABLE T (ID VARCHAR(10) NOT NULL PRIMARY KEY, VER INTEGER NOT NULL, NAME VARCHAR(40), "
        u"AMOUNT NUMERIC(15,2), BIG BIGINT, F DOUBLE PRECISION, D DATE, TS TIMESTAMP, TM TIME, OK BOOLEAN, "
        u"NOTE BLOB SUB_TYPE TEXT, RAW BLOB SUB_TYPE BINARY)");
  }
  vcl::IPtr<TFbSQLCommand> Command(const String& ASQL) { return vcl::New<TFbSQLCommand>(FConnection, ASQL, 1); }
  // Writes through FConnection, so inside an explicit transaction the row belongs to that
  // transaction and goes with its rollback. Errors are not caught here: a refused insert throws to
  // the calling test.
  void Insert(const String& AId, vcl::Integer AVer, const String& AName) {
    TQvInputRowBuffer p;
    p.NewStrData(u"ID", AId);
    p.NewIntData(u"VER", AVer);
    p.NewStrData(u"NAME", AName);
    Command(u"INSERT INTO T (ID, VER, NAME) VALUES (:ID, :VER, :NAME)")->Insert(p);
  }
  // Takes the connection as an argument so that a test can count through a second attachment,
  // which sees only what has been committed.
  vcl::Integer Count(const vcl::IPtr<TFbConnection>& AConnection) {
    return vcl::New<TFbSQLCommand>(AConnection, u"SELECT COUNT(*) FROM T", 2)->GetObjectCount();
  }
};

// EngineSQL only turns text into text, so this test needs no database and does without the
// fixture.
TEST(FbSQLCommandText, NamedParametersBecomeMarksOutsideQuotesAndComments) {
  struct TRow {
    const char16_t* SQL;
    const char* Engine;
    std::vector<String> Names;
  };
  // Every mark has its name at the same position in Names, and a name used twice is listed twice,
  // as X is for "SET X=:X WHERE Y=:X". Text that is left unclosed runs to the end of the
  // statement, so nothing in it becomes a parameter. In xq'a :B' the q is the end of a longer word
  // and opens no alternative quoting; what follows is an ordinary quoted text, and :B stays as
  // written.
  const TRow rows[] = {
      {u"SELECT * FROM T WHERE ID=:ID AND VER = :VER", "SELECT * FROM T WHERE ID=? AND VER = ?", {u"ID", u"VER"}},
      {u"SELECT ':X', \":Y\" FROM T WHERE A=:A", "SELECT ':X', \":Y\" FROM T WHERE A=?", {u"A"}},
      {u"SELECT 'it''s :no' FROM T -- :C\nWHERE B=:B_1$", "SELECT 'it''s :no' FROM T -- :C\nWHERE B=?", {u"B_1$"}},
      {u"SELECT 1 /* :D */ FROM T WHERE E=:e", "SELECT 1 /* :D */ FROM T WHERE E=?", {u"e"}},
      // The engine ends a line comment at a carriage return as at a line feed.
      {u"SELECT 1 FROM T -- :C\rWHERE B=:B -- :D\r\nAND E=:E", "SELECT 1 FROM T -- :C\rWHERE B=? -- :D\r\nAND E=?",
       {u"B", u"E"}},
      {u"SELECT 'unclosed :F", "SELECT 'unclosed :F", {}},
      {u"SELECT Q'{it's :X}', q'(a)':Y FROM T WHERE A=:A", "SELECT Q'{it's :X}', q'(a)'? FROM T WHERE A=?", {u"Y", u"A"}},
      {u"SELECT Q'!don't :X!' FROM T WHERE Q=:Q", "SELECT Q'!don't :X!' FROM T WHERE Q=?", {u"Q"}},
      {u"SELECT xq'a :B' FROM T", "SELECT xq'a :B' FROM T", {}},
      {u"SELECT Q'{unclosed :C", "SELECT Q'{unclosed :C", {}},
      {u"UPDATE T SET X=:X WHERE Y=:X", "UPDATE T SET X=? WHERE Y=?", {u"X", u"X"}},
      {u"SELECT CAST(:A AS INTEGER) AS B FROM T WHERE C=:C", "SELECT CAST(? AS INTEGER) AS B FROM T WHERE C=?",
       {u"A", u"C"}},
      // The body of a block names the block's own variables.
      {u"execute block (X INTEGER = :X, S VARCHAR(5) = :S) RETURNS (Y INTEGER) AS DECLARE Z INTEGER; "
       u"BEGIN Z = :X * 2; SELECT :Z + 1 FROM RDB$DATABASE INTO :Y; SUSPEND; END",
       "execute block (X INTEGER = ?, S VARCHAR(5) = ?) RETURNS (Y INTEGER) AS DECLARE Z INTEGER; "
       "BEGIN Z = :X * 2; SELECT :Z + 1 FROM RDB$DATABASE INTO :Y; SUSPEND; END",
       {u"X", u"S"}},
  };
  for (const TRow& row : rows) {
    // Declared inside the loop so that each row starts with an empty list and no names carry over
    // from the row before.
    std::vector<String> names;
    EXPECT_EQ(TFbSQLCommand::EngineSQL(row.SQL, names), row.Engine);
    EXPECT_EQ(names, row.Names) << row.Engine;
  }
}

// Texts written in the engine's alternative quoting (Q'{...}', with any pair of brackets or any other
// character as its delimiter) may hold apostrophes: what stands between the delimiters is the text
// written, parameter-like words included, and the parameters around it are bound as named.
TEST_F(FbSQLCommandTest, TextsInAlternativeQuotesAreWrittenAsTheyStand) {
  struct TCase {
    const char16_t* Literal;
    const char16_t* Text;
  };
  // Most of the texts contain a word that looks like a parameter. :NAME is not supplied, so taking
  // it for one would fail the insert; :VER and :ID are supplied, so taking them for parameters
  // would change the text without a missing-parameter error. In Q'[a'']' both apostrophes belong
  // to the text, since doubling means nothing in this quoting.
  const TCase cases[] = {
      {u"Q'{it's :NAME}'", u"it's :NAME"},
      {u"q'(O'Brien :VER)'", u"O'Brien :VER"},
      {u"Q'[a'']'", u"a''"},
      {u"Q'<:ID's>'", u":ID's"},
      {u"Q'!don't :X!'", u"don't :X"},
      {u"Q'{}'", u""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Literal));
    // Nine zeros and one digit fill the ten characters of ID, as in 0000000001. This holds for up
    // to nine cases; a tenth would make a key of eleven characters, too long for the column.
    const String id = u"000000000" + vcl::IntToStr(++n);
    TQvInputRowBuffer p;
    p.NewStrData(u"ID", id);
    p.NewIntData(u"VER", n);
    try {
      Command(u"INSERT INTO T (ID, VER, NAME) VALUES (:ID, :VER, " + String(c.Literal) + u")")->Insert(p);
    } catch (const core::QvError& E) {
      // The engine's message is reported under the literal's trace, and the loop goes on, so one
      // refused literal does not hide the results of the others.
      ADD_FAILURE() << vcl::StringToUtf8(E.Message());
      continue;
    }
    TQvRowBuffer row;
    // Load takes a single key value, which fills the statement's one parameter. The assertion is
    // fatal because the row holds nothing to compare when no record was found.
    ASSERT_TRUE(Command(u"SELECT NAME, VER FROM T WHERE ID=:ID")->Load(id, row));
    EXPECT_EQ(vcl::StringToUtf8(row.GetStrData(0)), vcl::StringToUtf8(c.Text));
    EXPECT_EQ(row.GetIntData(1), n);
  }
}

// A block whose body uses its variables runs with the statement's parameters in its header.
TEST_F(FbSQLCommandTest, AnExecuteBlockReadsItsOwnVariablesInItsBody) {
  TQvInputRowBuffer p;
  // One value is enough: only the :X in the header is a parameter, while the :X, :Z and :Y of the
  // body are the block's variables. With 5 the block computes Z = 10 and returns Z + 1 = 11.
  p.NewIntData(u"X", 5);
  TQvMultiRowsBuffer rows;
  auto block = Command(
      u"EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS DECLARE Z INTEGER; "
      u"BEGIN Z = :X * 2; SELECT :Z + 1 FROM RDB$DATABASE INTO :Y; SUSPEND; END");
  block->Execute(p, rows);
  ASSERT_FALSE(block->GetEOF());
  // Fetch fills the buffer's current row, so a row has to be added first.
  rows.NewRow();
  block->Fetch(rows);
  EXPECT_EQ(rows.GetIntData(0), 11);
}

TEST_F(FbSQLCommandTest, ValuesTravelBothWaysWithTheirTypes) {
  TQvInputRowBuffer p;
  p.NewStrData(u"ID", u"0000000001");
  p.NewIntData(u"VER", 7);
  p.NewStrData(u"NAME", u"Žluťoučký kůň");
  // The amount goes in as a double although the column is an exact NUMERIC(15,2); the conversion
  // has to land on 1234.56 and not on a neighbouring cent.
  p.NewFloatData(u"AMOUNT", 1234.56);
  p.NewInt64Data(u"BIG", 9000000000LL);
  p.NewFloatData(u"F", 0.125);
  // The last argument tells what the double stands for. Day numbers count from 30 December 1899,
  // with the time of day as the fraction: 45000.75 is 15 March 2023 at 18:00, and 0.5 alone is
  // noon.
  p.NewFloatData(u"D", 45000.0, core::dtDate);
  p.NewFloatData(u"TS", 45000.75, core::dtDateTime);
  p.NewFloatData(u"TM", 0.5, core::dtTime);
  p.NewStrData(u"OK", u"TRUE");
  // 40,000 characters of two bytes each in UTF-8 make 80,000 bytes, more than the 65,535 that a
  // single blob segment can hold, so both writing and reading have to go on past the first
  // segment.
  p.NewMemoData(u"NOTE", String(40000, u'é'));
  // A zero would end a C string and 255 never occurs in UTF-8, so these bytes survive only if they
  // are handled as bytes with a length.
  p.NewBlobData(u"RAW", vcl::TBytes{0, 1, 2, 255});
  // There is no column list, so the parameters must stand in the order of the columns in SetUp's
  // CREATE TABLE. A column added there has to be added here and in the field count below.
  Command(u"INSERT INTO T VALUES (:ID, :VER, :NAME, :AMOUNT, :BIG, :F, :D, :TS, :TM, :OK, :NOTE, :RAW)")->Insert(p);

  TQvRowBuffer row;
  ASSERT_TRUE(Command(u"SELECT * FROM T WHERE ID=:ID")->Load(u"0000000001", row));
  const auto& s = row.Structure();
  ASSERT_EQ(s.FieldCount(), 12);
  EXPECT_EQ(row.GetStrData(s.FindField(u"ID")), u"0000000001");
  EXPECT_EQ(row.GetIntData(s.FindField(u"VER")), 7);
  EXPECT_EQ(row.GetStrData(s.FindField(u"NAME")), u"Žluťoučký kůň");
  EXPECT_DOUBLE_EQ(row.GetFloatData(s.FindField(u"AMOUNT")), 1234.56);
  EXPECT_EQ(row.GetInt64Data(s.FindField(u"BIG")), 9000000000LL);
  EXPECT_DOUBLE_EQ(row.GetFloatData(s.FindField(u"F")), 0.125);
  EXPECT_DOUBLE_EQ(row.GetFloatData(s.FindField(u"D")), 45000.0);
  EXPECT_DOUBLE_EQ(row.GetFloatData(s.FindField(u"TS")), 45000.75);
  EXPECT_DOUBLE_EQ(row.GetFloatData(s.FindField(u"TM")), 0.5);
  // Written as the text TRUE, the Boolean comes back as the Integer 1.
  EXPECT_EQ(row.GetIntData(s.FindField(u"OK")), 1);
  EXPECT_EQ(row.GetMemoData(s.FindField(u"NOTE")), String(40000, u'é'));
  EXPECT_EQ(row.GetBlobData(s.FindField(u"RAW")), (vcl::TBytes{0, 1, 2, 255}));
  EXPECT_EQ(s.GetField(s.FindField(u"BIG")).FDataType, core::dtInt64);
  EXPECT_EQ(s.GetField(s.FindField(u"D")).FDataType, core::dtDate);

  // A key that matches no row is an ordinary outcome: Load returns false and does not throw.
  EXPECT_FALSE(Command(u"SELECT * FROM T WHERE ID=:ID")->Load(u"0000000002", row));
}

TEST_F(FbSQLCommandTest, DatesAndTimesTravelAsTheDayAndTimeTheyStandForAtBothEndsOfTheCalendar) {
  // The engine's own text of each stamp shows the day and time it holds; read back, the value is the
  // one sent, also before 30 December 1899, where the time of day counts away from zero.
  const struct {
    // Before day zero the whole part is negative and the time is still counted as a distance from
    // it: 29 December 1899 at 06:00 is -1.25, that is day -1 and a quarter of a day. Rounding down
    // instead of cutting off the fraction would give day -2, a day too early.
    vcl::TDateTime Stamp;
    const char16_t* Text;
  } rows[] = {
      {vcl::EncodeDateTime(1, 1, 1, 0, 0, 0, 0), u"0001-01-01 00:00:00.0000"},
      {vcl::EncodeDateTime(1, 1, 1, 12, 30, 0, 0), u"0001-01-01 12:30:00.0000"},
      {vcl::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), u"1899-12-29 06:00:00.0000"},
      {vcl::EncodeDateTime(1899, 12, 30, 18, 0, 0, 0), u"1899-12-30 18:00:00.0000"},
      {vcl::EncodeDateTime(9999, 12, 31, 23, 59, 59, 0), u"9999-12-31 23:59:59.0000"},
  };
  int n = 0;
  for (const auto& row : rows) {
    const String id = u"000000000" + vcl::IntToStr(++n);
    TQvInputRowBuffer p;
    p.NewStrData(u"ID", id);
    p.NewIntData(u"VER", 1);
    p.NewFloatData(u"TS", row.Stamp, core::dtDateTime);
    p.NewFloatData(u"D", row.Stamp, core::dtDate);
    // The cast makes D a parameter of type DATE, while the value sent still carries a time of day,
    // which must be dropped without moving the day.
    Command(u"INSERT INTO T (ID, VER, TS, D) VALUES (:ID, :VER, :TS, CAST(:D AS DATE))")->Insert(p);
    TQvRowBuffer got;
    ASSERT_TRUE(Command(u"SELECT CAST(TS AS VARCHAR(30)), TS, D FROM T WHERE ID=:ID")->Load(id, got));
    EXPECT_EQ(got.GetStrData(0), row.Text);
    // The tolerance of 1e-9 day is about 0.09 milliseconds, less than the engine's own step of 0.1
    // milliseconds, so a stamp that is off by one step fails. The date below has no fraction and
    // is compared exactly.
    EXPECT_NEAR(got.GetFloatData(1), row.Stamp, 1e-9) << vcl::StringToUtf8(row.Text);
    EXPECT_EQ(got.GetFloatData(2), vcl::DateOf(row.Stamp)) << vcl::StringToUtf8(row.Text);
  }
}

// Dates and times given as typed parameters (as the entity and action requests take them) reach the
// row buffer as plain day numbers; written to date, timestamp and time columns they stand for their
// day and time of day.
TEST_F(FbSQLCommandTest, DatesGivenAsParametersAreWrittenAsTheDayAndTimeTheyStandFor) {
  const struct {
    double Value;
    const char16_t* Text;  // TS, then D and TM, as the engine writes them
  } rows[] = {
      {45000.75, u"2023-03-15 18:00:00.0000 2023-03-15 18:00:00.0000"},
      {vcl::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), u"1899-12-29 06:00:00.0000 1899-12-29 06:00:00.0000"},
  };
  int n = 0;
  for (const auto& row : rows) {
    const String id = u"000000000" + vcl::IntToStr(++n);
    SCOPED_TRACE(vcl::StringToUtf8(id));
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ID")->SetAsString(id);
    params.NewFromDataType(core::dtInteger, u"VER")->SetAsInteger(1);
    // The same value goes into all three parameters; the timestamp column keeps all of it, the
    // date column only the day and the time column only the time of day.
    params.NewFromDataType(core::dtDateTime, u"TS")->SetAsDateTime(row.Value);
    params.NewFromDataType(core::dtDate, u"D")->SetAsDateTime(row.Value);
    params.NewFromDataType(core::dtTime, u"TM")->SetAsDateTime(row.Value);
    TQvInputRowBuffer p;
    p.NewFromParams(&params);
    Command(u"INSERT INTO T (ID, VER, TS, D, TM) VALUES (:ID, :VER, :TS, :D, :TM)")->Insert(p);
    TQvRowBuffer got;
    // The first column joins the engine's text of the three values, so one comparison shows what
    // is stored; the columns after it show what is read back.
    ASSERT_TRUE(Command(u"SELECT CAST(TS AS VARCHAR(30)) || ' ' || CAST(D AS VARCHAR(10)) || ' ' || CAST(TM AS VARCHAR(13)), "
                        u"TS, D, TM FROM T WHERE ID=:ID")
                    ->Load(id, got));
    EXPECT_EQ(got.GetStrData(0), row.Text);
    EXPECT_NEAR(got.GetFloatData(1), row.Value, 1e-9);
    EXPECT_EQ(got.GetFloatData(2), vcl::DateOf(row.Value));
    // DateOf cuts the fraction off towards zero, so the difference is negative before day zero.
    // For -1.25 it is -1.25 - (-1) = -0.25, and fabs makes it 0.25, which is 06:00.
    EXPECT_NEAR(got.GetFloatData(3), std::fabs(row.Value - vcl::DateOf(row.Value)), 1e-9);
  }
}

TEST_F(FbSQLCommandTest, DatesBeyondTheCalendarAreRefusedBeforeAnythingRuns) {
  // The two calendar values lie one day outside the range on either side: 2958466 after 31
  // December 9999 and -693594 before 1 January 0001. The huge values and infinity would overflow a
  // conversion to a whole day number. NaN compares false with every bound, so a check that only
  // asks whether a value is too small or too large lets it pass.
  const double dates[] = {1e12, -1e12, vcl::EncodeDate(9999, 12, 31) + 1, vcl::EncodeDate(1, 1, 1) - 1,
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double date : dates) {
    TQvInputRowBuffer p;
    p.NewStrData(u"ID", u"0000000001");
    p.NewIntData(u"VER", 1);
    p.NewFloatData(u"TS", date, core::dtDateTime);
    try {
      Command(u"INSERT INTO T (ID, VER, TS) VALUES (:ID, :VER, :TS)")->Insert(p);
      ADD_FAILURE() << date << " was taken";
    } catch (const core::QvError& E) {
      // The message has to name the parameter, so that the caller can tell which of several values
      // was refused.
      EXPECT_NE(E.Message().find(u"TS"), String::npos) << vcl::StringToUtf8(E.Message());
    }
  }
  EXPECT_EQ(Count(FConnection), 0);
}

TEST_F(FbSQLCommandTest, ScaledNumbersReadAsTheDecimalsTheyHold) {
  // Each value read equals the double nearest to the decimal the column holds, as the same decimal
  // written in the source does, so that amounts compare as the numbers they are.
  FConnection->ExecuteImmediate(u"CREATE TABLE N (ID INTEGER NOT NULL, A NUMERIC(15,2), B NUMERIC(18,4), C DECIMAL(4,1))");
  // Exact comparison is the point here. 35 multiplied by the double 0.01 gives
  // 0.35000000000000003, while 35 divided by 100 gives the same double as the literal 0.35; a
  // reader that scales by multiplying fails the first row.
  const struct {
    const char16_t* Literals;
    double A, B, C;
  } rows[] = {
      {u"0.35, 0.0003, 0.7", 0.35, 0.0003, 0.7},
      {u"-0.41, -1.0013, -0.3", -0.41, -1.0013, -0.3},
      {u"9876543210.57, 12345678.9069, 999.9", 9876543210.57, 12345678.9069, 999.9},
  };
  int n = 0;
  for (const auto& row : rows) {
    // The literals are pasted into the statement, so the engine itself parses the decimals and no
    // double is involved until the values are read.
    FConnection->ExecuteImmediate(u"INSERT INTO N VALUES (" + vcl::IntToStr(++n) + u", " + row.Literals + u")");
    TQvRowBuffer got;
    ASSERT_TRUE(Command(u"SELECT A, B, C FROM N WHERE ID=:ID")->Load(vcl::IntToStr(n), got));
    EXPECT_EQ(got.GetFloatData(0), row.A) << vcl::StringToUtf8(row.Literals);
    EXPECT_EQ(got.GetFloatData(1), row.B) << vcl::StringToUtf8(row.Literals);
    EXPECT_EQ(got.GetFloatData(2), row.C) << vcl::StringToUtf8(row.Literals);
  }
}

TEST_F(FbSQLCommandTest, ABooleanColumnTakesBackTheValuesItGivesAndTheBooleanTexts) {
  // A BOOLEAN column reads as the Integer 1 or 0; that value, written back as it was read, and the
  // Boolean texts "A" and "N" of the row buffers are what the column takes.
  Insert(u"0000000001", 1, u"A");
  // The lambda returns a value, and the fatal assertions of the test library work only in
  // functions returning void, so the check inside is an EXPECT.
  const auto read = [&] {
    TQvRowBuffer row;
    EXPECT_TRUE(Command(u"SELECT OK FROM T WHERE ID=:ID")->Load(u"0000000001", row));
    return row.GetIntDataN(0);
  };
  const auto update = [&](TQvInputRowBuffer& AParams) {
    AParams.NewStrData(u"ID", u"0000000001");
    Command(u"UPDATE T SET OK=:OK WHERE ID=:ID")->Save(AParams);
  };
  // The column starts as null, and the values written here and in the next loop alternate: 1, 0,
  // then A, N, a. Each write therefore changes the column, and one that did nothing would show at
  // once.
  for (vcl::Int64 value : {1, 0}) {
    TQvInputRowBuffer p;
    p.NewInt64Data(u"OK", value);
    update(p);
    EXPECT_EQ(read().FValue, value);
  }
  for (const char16_t* text : {u"A", u"N", u"a"}) {
    TQvInputRowBuffer p;
    p.NewStrData(u"OK", text);
    update(p);
    EXPECT_EQ(read().FValue, text[0] == u'N' ? 0 : 1) << vcl::StringToUtf8(text);
  }
  TQvRowBuffer row;
  // ID is selected along with OK because the row itself serves as the parameters of the update
  // below, which needs both names.
  ASSERT_TRUE(Command(u"SELECT OK, ID FROM T WHERE ID=:ID")->Load(u"0000000001", row));
  Command(u"UPDATE T SET OK=:OK WHERE ID=:ID")->Save(row);
  EXPECT_EQ(read().FValue, 1);
}

// A column of the character set OCTETS holds bytes, not text: they read as those bytes (a byte that
// is no UTF-8, a zero, trailing blanks included) and, given back as a parameter, find their row.
TEST_F(FbSQLCommandTest, BinaryTextColumnsReadAsTheirBytes) {
  FConnection->ExecuteImmediate(
      u"CREATE TABLE B (ID VARCHAR(10) NOT NULL PRIMARY KEY, K CHAR(4) CHARACTER SET OCTETS, "
      u"V VARCHAR(4) CHARACTER SET OCTETS)");
  // 0xFF is never valid in UTF-8, 0x00 would end a C string, and the trailing 0x20 would be lost
  // if blanks were trimmed as for text.
  FConnection->ExecuteImmediate(u"INSERT INTO B VALUES ('0000000001', x'41FF0020', x'00E82020')");
  TQvRowBuffer got;
  ASSERT_TRUE(Command(u"SELECT K, V FROM B WHERE ID=:ID")->Load(u"0000000001", got));
  EXPECT_EQ(got.GetBlobData(0), (vcl::TBytes{0x41, 0xFF, 0x00, 0x20}));
  EXPECT_EQ(got.GetBlobData(1), (vcl::TBytes{0x00, 0xE8, 0x20, 0x20}));

  TQvInputRowBuffer p;
  p.NewBlobData(u"K", got.GetBlobData(0));
  p.NewBlobData(u"V", got.GetBlobData(1));
  TQvMultiRowsBuffer rows;
  auto find = Command(u"SELECT ID FROM B WHERE K=:K AND V=:V");
  // Comparing with the bytes just read closes the circle: a byte changed in either direction would
  // leave the cursor without a row.
  find->Execute(p, rows);
  ASSERT_FALSE(find->GetEOF());
  rows.NewRow();
  find->Fetch(rows);
  EXPECT_EQ(rows.GetStrData(0), u"0000000001");
}

// Each column type at both ends of its range, full-length texts of characters outside the basic
// plane, empty texts and blobs beside nulls: read back as written, and the rows read travel in their
// wire form and come out byte for byte as they went in.
TEST_F(FbSQLCommandTest, EveryColumnTypeAtTheEndsOfItsRangeReadsBackAndTravelsByteForByte) {
  FConnection->ExecuteImmediate(
      u"CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, DB DOUBLE PRECISION, "
      u"FL FLOAT, C5 CHAR(5), V5 VARCHAR(5), VL VARCHAR(8191), M BLOB SUB_TYPE TEXT, RAW BLOB SUB_TYPE BINARY, "
      u"O3 CHAR(3) CHARACTER SET OCTETS, W5 VARCHAR(5) CHARACTER SET WIN1250, TM TIME, D DATE, TS TIMESTAMP)");
  const String faces = u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604";  // five characters, ten units
  String memo;
  // 20,000 times five characters make 100,000 characters, each a surrogate pair in memory and four
  // bytes in UTF-8.
  for (int i = 0; i < 20000; ++i) memo += faces;
  vcl::TBytes raw(300000);
  // As 7 is odd, its multiples modulo 256 run through all byte values before they repeat, so the
  // blob contains each of them many times.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7);
  struct TRow {
    vcl::Integer S, I;
    vcl::Int64 B;
    double DB, FL;
    String Text, Long, Memo;
    vcl::TBytes Raw, Octets;
    String Win;
    double TM, D, TS;
  };
  // The first row has the low ends and the empty values, the second the high ends and full
  // lengths. -693593 is 1 January 0001, and -693593.5 is noon of that same day, the half counting
  // away from zero; 2958465 is 31 December 9999. The time 0.99999999884259261 is one step of 0.1
  // milliseconds before midnight, where rounding up would leave the day.
  const TRow rows[] = {
      {-32768, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min(),
       -std::numeric_limits<double>::max(), -3.4e38, String(), String(), String(), vcl::TBytes(), vcl::TBytes{0, 0, 0},
       String(), 0.0, -693593.0, -693593.5},
      {32767, std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max(),
       std::numeric_limits<double>::denorm_min(), 1.17549435e-38, faces, String(8191, u'\u0160'), memo, raw,
       vcl::TBytes{255, 0, 32}, u"ŽĎŤňá", 0.99999999884259261, 2958465.0, 2958465.99999},
  };
  auto insert = Command(u"INSERT INTO R VALUES (:ID, :S, :I, :B, :DB, :FL, :C5, :V5, :VL, :M, :RAW, :O3, :W5, :TM, :D, :TS)");
  vcl::Integer id = 0;
  for (const TRow& r : rows) {
    TQvInputRowBuffer p;
    p.NewIntData(u"ID", ++id);
    p.NewIntData(u"S", r.S);
    p.NewIntData(u"I", r.I);
    p.NewInt64Data(u"B", r.B);
    p.NewFloatData(u"DB", r.DB);
    p.NewFloatData(u"FL", r.FL);
    p.NewStrData(u"C5", r.Text);
    p.NewStrData(u"V5", r.Text);
    p.NewStrData(u"VL", r.Long);
    p.NewMemoData(u"M", r.Memo);
    p.NewBlobData(u"RAW", r.Raw);
    p.NewBlobData(u"O3", r.Octets);
    p.NewStrData(u"W5", r.Win);
    p.NewFloatData(u"TM", r.TM, core::dtTime);
    p.NewFloatData(u"D", r.D, core::dtDate);
    p.NewFloatData(u"TS", r.TS, core::dtDateTime);
    insert->Insert(p);
  }
  // The third row gets only its ID, so every other column is null. The loop after the comparisons
  // depends on this row being the last.
  TQvInputRowBuffer nulls;
  nulls.NewIntData(u"ID", ++id);
  Command(u"INSERT INTO R (ID) VALUES (:ID)")->Insert(nulls);

  auto select = Command(u"SELECT * FROM R ORDER BY ID");
  TQvMultiRowsBuffer read;
  // The statement has no parameters, so the ID still in this buffer goes unused.
  select->Execute(nulls, read);
  while (!select->GetEOF()) {
    read.NewRow();
    select->Fetch(read);
    select->Next();
  }
  select->Close();
  ASSERT_EQ(read.RowCount(), 3);
  // Saving, loading and saving again must give identical bytes. The comparisons further down read
  // the loaded copy, so they cover the database and the wire form together.
  const vcl::TBytes wire = backend::test::Frame([&](backend::IQvTCPWriter& AW) { read.NetSaveS(AW); });
  TQvMultiRowsBuffer back;
  backend::test::Unframe(wire, [&](backend::IQvTCPReader& AR) {
    back.NetLoad(AR);
    return 0;
  });
  EXPECT_TRUE(backend::test::Frame([&](backend::IQvTCPWriter& AW) { back.NetSaveS(AW); }) == wire)
      << "the rows changed on their way";

  const auto& s = back.Structure();
  const auto at = [&](const char16_t* AName) { return s.FindField(AName); };
  // The null check has to use the getter that fits the field's type. It looks at the current row
  // of the loaded copy, so its answer depends on where FirstRow and NextRow have left it.
  const auto isNull = [&](vcl::Integer AField) {
    switch (s.GetField(AField).FDataType) {
      case core::dtString: return back.GetStrDataN(AField).IsNothing();
      case core::dtMemo: return back.GetMemoDataN(AField).IsNothing();
      case core::dtVarBytes: return back.GetBlobDataN(AField).IsNothing();
      case core::dtInt64: return back.GetInt64DataN(AField).IsNothing();
      case core::dtInteger: return back.GetIntDataN(AField).IsNothing();
      default: return back.GetFloatDataN(AField).IsNothing();
    }
  };
  back.FirstRow();
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.S);
    EXPECT_EQ(back.GetIntData(at(u"S")), r.S);
    EXPECT_EQ(back.GetIntData(at(u"I")), r.I);
    EXPECT_EQ(back.GetInt64Data(at(u"B")), r.B);
    EXPECT_EQ(back.GetFloatData(at(u"DB")), r.DB);
    // The column keeps single precision, so the expected value is rounded to a float first; the
    // double written would not compare equal.
    EXPECT_EQ(back.GetFloatData(at(u"FL")), static_cast<double>(static_cast<float>(r.FL)));
    // CHAR(5) is stored padded with blanks, yet the empty text must come back empty. The OCTETS
    // column below is the opposite case: its final byte 32 has to stay.
    EXPECT_EQ(back.GetStrData(at(u"C5")), r.Text);
    EXPECT_EQ(back.GetStrData(at(u"V5")), r.Text);
    EXPECT_EQ(back.GetStrData(at(u"VL")), r.Long);
    EXPECT_EQ(back.GetMemoData(at(u"M")), r.Memo);
    EXPECT_EQ(back.GetBlobData(at(u"RAW")), r.Raw);
    EXPECT_EQ(back.GetBlobData(at(u"O3")), r.Octets);
    EXPECT_EQ(back.GetStrData(at(u"W5")), r.Win);
    EXPECT_NEAR(back.GetFloatData(at(u"TM")), r.TM, 1e-8);
    EXPECT_EQ(back.GetFloatData(at(u"D")), r.D);
    EXPECT_NEAR(back.GetFloatData(at(u"TS")), r.TS, 1e-8);
    for (vcl::Integer f = 0; f < s.FieldCount(); ++f)
      EXPECT_FALSE(isNull(f)) << vcl::StringToUtf8(s.GetField(f).FFieldName) << ": empty is no null";
    back.NextRow();
  }
  // The last NextRow above has moved to the third row. Field 0 is the ID, the only one with a
  // value, so the check starts at 1.
  for (vcl::Integer f = 1; f < s.FieldCount(); ++f)
    EXPECT_TRUE(isNull(f)) << vcl::StringToUtf8(s.GetField(f).FFieldName);
}

TEST_F(FbSQLCommandTest, NullsTravelBothWays) {
  TQvInputRowBuffer p;
  p.NewStrData(u"ID", u"0000000001");
  p.NewIntData(u"VER", 1);
  p.NewStrDataN(u"NAME", {});
  p.NewFloatDataN(u"AMOUNT", {});
  p.NewMemoDataN(u"NOTE", {});
  Command(u"INSERT INTO T (ID, VER, NAME, AMOUNT, NOTE) VALUES (:ID, :VER, :NAME, :AMOUNT, :NOTE)")->Insert(p);
  TQvRowBuffer row;
  ASSERT_TRUE(Command(u"SELECT NAME, AMOUNT, NOTE, BIG FROM T WHERE ID=:ID")->Load(u"0000000001", row));
  EXPECT_TRUE(row.GetStrDataN(0).IsNothing());
  EXPECT_TRUE(row.GetFloatDataN(1).IsNothing());
  EXPECT_TRUE(row.GetMemoDataN(2).IsNothing());
  // BIG was not in the insert at all: a column left out reads as null just like one given a null.
  EXPECT_TRUE(row.GetInt64DataN(3).IsNothing());
}

TEST_F(FbSQLCommandTest, SelectReadsRowByRowAndCountsThem) {
  for (int i = 1; i <= 5; ++i) Insert(u"000000000" + vcl::IntToStr(i), i, u"N" + vcl::IntToStr(i));
  auto c = Command(u"SELECT ID, VER FROM T WHERE VER >= :LOW ORDER BY ID");
  EXPECT_TRUE(c->GetIsSelectSQL());
  TQvInputRowBuffer p;
  p.NewIntData(u"low", 2);  // names are matched ignoring case
  TQvMultiRowsBuffer rows;
  c->BindServerInputParams(p);
  // Execute places the cursor on the first row, and the structure is known before anything is
  // fetched.
  c->Execute(p, rows);
  ASSERT_EQ(rows.Structure().FieldCount(), 2);
  std::vector<vcl::Integer> seen;
  // The end is tested before each fetch, so an empty result would skip the loop. Fetch copies the
  // current row without moving on; only Next advances, and without it the loop would never end.
  while (!c->GetEOF()) {
    rows.NewRow();
    c->Fetch(rows);
    seen.push_back(rows.GetIntData(1));
    c->Next();
  }
  EXPECT_EQ(seen, (std::vector<vcl::Integer>{2, 3, 4, 5}));
  // For a select this is the number of rows read: VER 2 to 5 makes four. Fetching once more after
  // the end is an error and does not repeat the last row.
  EXPECT_EQ(c->RowsAffected(), 4);
  EXPECT_THROW(c->Fetch(rows), core::QvError);
  c->Close();
  EXPECT_FALSE(c->GetOpened());
}

TEST_F(FbSQLCommandTest, SaveAndDeleteTellWhetherTheyChangedARow) {
  Insert(u"0000000001", 1, u"A");
  TQvInputRowBuffer p;
  p.NewStrData(u"NAME", u"B");
  p.NewStrData(u"ID", u"0000000001");
  p.NewIntData(u"VER", 1);
  // The version in the condition guards against overwriting a newer row. The first save finds
  // version 1 and makes it 2; the second still asks for 1, matches nothing and returns false
  // without an error. For the same reason the delete below fails with 1 and succeeds with 2.
  auto save = Command(u"UPDATE T SET NAME=:NAME, VER=VER+1 WHERE ID=:ID AND VER=:VER");
  EXPECT_TRUE(save->Save(p));
  EXPECT_EQ(save->RowsAffected(), 1);
  EXPECT_FALSE(save->Save(p));  // the version moved on
  auto del = Command(u"DELETE FROM T WHERE ID=:ID AND VER=:VER");
  EXPECT_FALSE(del->Delete(u"0000000001", 1));
  EXPECT_TRUE(del->Delete(u"0000000001", 2));
  EXPECT_EQ(Count(FConnection), 0);
}

TEST_F(FbSQLCommandTest, MissingParameterIsRefusedBeforeAnythingRuns) {
  TQvInputRowBuffer p;
  p.NewStrData(u"ID", u"0000000001");
  // The statement names VER but the buffer holds only ID. The error must be the connection's own
  // code and name the missing parameter, and the count afterwards shows that no row was written.
  auto c = Command(u"INSERT INTO T (ID, VER) VALUES (:ID, :VER)");
  try {
    c->Insert(p);
    FAIL() << "no error";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), qeFbMissingParam);
    EXPECT_NE(E.Message().find(u"VER"), String::npos);
  }
  EXPECT_EQ(Count(FConnection), 0);
}

TEST_F(FbSQLCommandTest, EngineErrorsCarryItsCodeAndTextAndUndoTheWrite) {
  // This row makes the duplicate key case possible, and it is the one row that must remain at the
  // end.
  Insert(u"0000000001", 1, u"A");
  struct TRow {
    const char* Name;
    const char16_t* SQL;
    vcl::Integer Code;
  };
  // The code expected is the general one the engine reports first, so a syntax error and an
  // unknown table share isc_dsql_error. The too long case appends one character to a ten-character
  // key, and eleven do not fit the column.
  const TRow rows[] = {
      {"syntax", u"INSERT INTO T VALUS (1)", isc_dsql_error},
      {"unknown table", u"INSERT INTO NOWHERE (ID) VALUES (:ID)", isc_dsql_error},
      {"duplicate key", u"INSERT INTO T (ID, VER) VALUES (:ID, 1)", isc_unique_key_violation},
      {"not null", u"INSERT INTO T (ID, VER) VALUES ('000000000N', NULL)", isc_not_valid},
      {"too long", u"INSERT INTO T (ID, VER) VALUES (:ID || 'x', 1)", isc_arith_except},
  };
  for (const TRow& row : rows) {
    TQvInputRowBuffer p;
    p.NewStrData(u"ID", u"0000000001");
    try {
      Command(row.SQL)->Insert(p);
      ADD_FAILURE() << row.Name << ": no error";
    } catch (const core::QvError& E) {
      EXPECT_EQ(E.ErrorCode(), row.Code) << row.Name << ": " << vcl::StringToUtf8(E.Message());
      EXPECT_FALSE(E.Message().empty());
    }
  }
  EXPECT_EQ(Count(FConnection), 1);
  // Each failed insert ran in a transaction of its own, which must be closed after the error; one
  // left open would get in the way of the next StartTransaction.
  EXPECT_FALSE(FConnection->InTransaction());
}

TEST_F(FbSQLCommandTest, ExplicitTransactionKeepsWritesUntilCommitAndDropsThemOnRollback) {
  auto other = Attach();
  FConnection->StartTransaction(backend::TQvTransactionType::taReadCommited);
  Insert(u"0000000001", 1, u"A");
  EXPECT_EQ(Count(FConnection), 1);
  EXPECT_EQ(Count(other), 0);  // not yet committed
  FConnection->Rollback();
  EXPECT_EQ(Count(FConnection), 0);

  FConnection->StartTransaction(backend::TQvTransactionType::taSerializable);
  // The refused second start must leave the first transaction usable: the insert and the commit
  // that follow still belong to it.
  EXPECT_THROW(FConnection->StartTransaction(backend::TQvTransactionType::taReadCommited), core::QvError);
  Insert(u"0000000002", 1, u"B");
  FConnection->Commit();
  EXPECT_FALSE(FConnection->InTransaction());
  EXPECT_EQ(Count(other), 1);
  // The commit above ended the transaction, so there is nothing left to commit and the call is an
  // error.
  EXPECT_THROW(FConnection->Commit(), core::QvError);
}

TEST_F(FbSQLCommandTest, EveryTransactionTypeStartsAndReadOnlyOnesRefuseWrites) {
  using backend::TQvTransactionType;
  const struct {
    TQvTransactionType Type;
    bool Writes;
  } rows[] = {{TQvTransactionType::taReadCommited, true},       {TQvTransactionType::taReadCommitedReadonly, false},
              {TQvTransactionType::taRepeatableRead, true},     {TQvTransactionType::taRepeatableReadReadOnly, false},
              {TQvTransactionType::taSerializable, true},       {TQvTransactionType::taBackup, false}};
  int n = 0;
  for (const auto& row : rows) {
    FConnection->StartTransaction(row.Type);
    if (row.Writes) {
      Insert(u"000000000" + vcl::IntToStr(++n), 1, u"A");
    } else {
      // The refused insert leaves the transaction open, so the commit below ends it in both
      // branches and the next type can start.
      EXPECT_THROW(Insert(u"0000000099", 1, u"A"), core::QvError) << static_cast<int>(row.Type);
    }
    FConnection->Commit();
  }
  // One row for each of the three types that allow writes; the key 0000000099 never gets in.
  EXPECT_EQ(Count(FConnection), 3);
}

TEST_F(FbSQLCommandTest, VersionAndClientIdentifier) {
  EXPECT_NE(FConnection->GetDBVersion().find(u"Firebird"), String::npos);
  // The apostrophes check that the identifier arrives as given, without ending a quoted text early
  // or coming back doubled.
  FConnection->SetClientIdentifier(u"kasa 'A'");
  TQvRowBuffer row;
  // Load always passes a key, so the statement needs a parameter to receive it. The condition on
  // :X serves only that purpose and is true for the value x.
  ASSERT_TRUE(Command(u"SELECT RDB$GET_CONTEXT('USER_SESSION', 'CLIENT_IDENTIFIER') FROM RDB$DATABASE "
                      u"WHERE :X IS NOT NULL")
                  ->Load(u"x", row));
  EXPECT_EQ(row.GetStrData(0), u"kasa 'A'");
}

TEST(FbConnectionErrors, OpeningAMissingFileRaisesTheEngineError) {
  TFbConnectParams params;
  params.Database = u"/nonexistent/folder/none.fdb";
  try {
    TFbConnection::Open(params);
    FAIL() << "no error";
  } catch (const core::QvError& E) {
    // Opening must fail with the engine's I/O error and not create the file, and the message has
    // to name the database that could not be opened.
    EXPECT_EQ(E.ErrorCode(), isc_io_error);
    EXPECT_NE(E.Message().find(u"none.fdb"), String::npos);
  }
}

}  // namespace
}  // namespace fbdb::test
