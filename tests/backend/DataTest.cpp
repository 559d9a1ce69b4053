// Row buffers: field sizing, typed access, conversions, and the wire format in both directions.
#include "backend/Data.h"

#include <limits>

#include <gtest/gtest.h>

#include "BackendDoubles.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "core/QvError.h"

namespace backend {
namespace {

using test::Frame;
using test::TRecordingWriter;
using test::Unframe;

// One entry of a field list, holding what Init takes, in its order. The capacity counts characters
// and matters here for string fields; the fields of other types are given 0.
struct FieldDef {
  const char16_t* name;
  core::TQvDataType type;
  int capacity;
};

// Replaces the whole structure of ABuffer, so it works on a new buffer and on one already in use.
// The record size is computed after the last field is added, since it depends on all the slots. On
// a buffer that holds a row, the rebuild drops that row and gives the structure a new identifier.
void Define(TQvCustomRowBuffer& ABuffer, std::initializer_list<FieldDef> AFields) {
  auto& s = ABuffer.Structure();
  s.BeginUpdate();
  s.Clear();
  for (const auto& f : AFields) s.AddNewField()->Init(f.name, f.type, f.capacity);
  s.CalculateRecordSize();
  s.EndUpdate();
}

// Returns the framed message bytes of the buffer. NetSaveS puts the field list in front of the
// identifier; NetSave sends the identifier alone, so the receiver must already hold the same one.
template <class B>
vcl::TBytes Save(B& ABuffer, bool AWithStructure) {
  return Frame([&](IQvTCPWriter& AW) { AWithStructure ? ABuffer.NetSaveS(AW) : ABuffer.NetSave(AW); });
}

// Feeds a framed message to NetLoad. The returned 0 carries nothing: the outcome is what ABuffer
// holds afterwards, or the exception, which passes through to the caller.
template <class B>
void LoadWire(B& ABuffer, const vcl::TBytes& AWire) {
  Unframe(AWire, [&](IQvTCPReader& AR) {
    ABuffer.NetLoad(AR);
    return 0;
  });
}

// Turns a QvError into its code so that a test can compare it in one line. It answers -1 when
// AProc throws nothing, and exceptions that are not QvErrors are not caught here.
int CodeOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const core::QvError& e) {
    return e.ErrorCode();
  }
  return -1;
}

// --- structure -----------------------------------------------------------------------------------

TEST(RowBufferField, SizesSlotsByTypeAndName) {
  // A string slot takes two bytes for each character plus 5, so capacity 5 gives 15. A name ending
  // in _ID in either case, or objid, gets room for at least 10 characters: Partner_ID with 5 gives
  // 2 * 10 + 5 = 25, while 15 stays 15 and gives 35. Plain ID is not widened. Fixed types take
  // their value plus one byte: 4 + 1 or 8 + 1.
  struct Case {
    const char16_t* name;
    core::TQvDataType type;
    int capacity;
    int bufferSize;
  } cases[] = {
      {u"NAME", core::dtString, 5, 15},        {u"Partner_ID", core::dtString, 5, 25},
      {u"partner_id", core::dtString, 15, 35}, {u"objid", core::dtString, 0, 25},
      {u"_ID", core::dtString, 0, 25},         {u"ID", core::dtString, 0, 5},
      {u"N", core::dtInteger, 0, 5},           {u"F", core::dtFloat, 0, 9},
      {u"D", core::dtDateTime, 0, 9},          {u"L", core::dtInt64, 0, 9},
      {u"B", core::dtVarBytes, 0, 13},         {u"M", core::dtMemo, 0, 13},
  };
  for (const auto& c : cases) {
    TQvRowBufferField f;
    f.Init(c.name, c.type, c.capacity);
    EXPECT_EQ(f.FBufferSize, c.bufferSize) << c.bufferSize;
  }
  TQvRowBufferField f;
  // Not every data type can be a column: a boolean field is refused, and boolean values are kept
  // in string columns instead, as SetBoolData does further down.
  EXPECT_THROW(f.Init(u"X", core::dtBoolean, 0), vcl::EAssertionFailed);
  // The name has 34 characters and is cut to 30 without an error, so two long names that differ
  // only after the 30th character would become the same name.
  f.Init(u"A234567890123456789012345678901234", core::dtInteger, 0);
  EXPECT_EQ(f.FFieldName.size(), 30u);
  EXPECT_EQ(CodeOf([&] { f.GetCharLength(); }), qeRowNotString);
}

TEST(RowBufferStructure, OffsetsIdentifierAndHash) {
  TQvRowBuffer a, b;
  Define(a, {{u"A", core::dtInteger, 0}, {u"B", core::dtFloat, 0}});
  Define(b, {{u"A", core::dtInteger, 0}, {u"B", core::dtFloat, 0}});
  // Slots follow each other without padding: A takes 5 bytes, so B begins at 5, and its 9 bytes
  // bring the record to 14.
  EXPECT_EQ(a.Structure().GetField(1)->FFieldOffset, 5);
  EXPECT_EQ(a.Structure().RecordSize(), 14);
  EXPECT_EQ(a.Structure().Text(), u"A;B");
  // Field lookup ignores letter case and answers -1 for an unknown name, so the result has to be
  // checked before it is used as an index.
  EXPECT_EQ(a.Structure().FindField(u"b"), 1);
  EXPECT_EQ(a.Structure().FindField(u"C"), -1);
  // Built alike, yet each has its own identifier; the hash depends on names and types only.
  EXPECT_EQ(a.Structure().GetStructureCheckSum().size(), 26u);
  EXPECT_NE(a.Structure().GetStructureCheckSum(), b.Structure().GetStructureCheckSum());
  EXPECT_EQ(a.Structure().Hash(), b.Structure().Hash());
  // The CRC-32 of "A3B6" (names and type ordinals) in UTF-16LE is $BAFA69DA: its bytes, lowest first.
  EXPECT_EQ(a.Structure().Hash(), u"DA69FABA");
  TQvRowBuffer d;
  Define(d, {{u"ID", core::dtInteger, 0}, {u"NAME", core::dtString, 3}});
  // The first byte of this hash is zero, which shows that the text keeps its leading zeros and
  // stays eight digits long.
  EXPECT_EQ(d.Structure().Hash(), u"006C0998");
  TQvRowBuffer c;
  c.AssignFrom(&a);
  // Assigning copies the identifier along with the fields, unlike building the same fields again,
  // so c counts as having the same structure as a.
  EXPECT_EQ(c.Structure().GetStructureCheckSum(), a.Structure().GetStructureCheckSum());
  EXPECT_FALSE(a.Structure().HasReplacements());
  // The two leading spaces are deliberate: a replacement name is recognised even when blanks stand
  // before the @ sign.
  Define(b, {{u"  @{X}", core::dtInteger, 0}});
  EXPECT_TRUE(b.Structure().HasReplacements());
}

// --- typed access --------------------------------------------------------------------------------

TEST(RowBuffer, FreshRowReadsPresentZeroAndNullsRoundTrip) {
  TQvRowBuffer b;
  Define(b, {{u"I", core::dtInteger, 0}, {u"S", core::dtString, 4}, {u"F", core::dtFloat, 0},
             {u"L", core::dtInt64, 0}, {u"M", core::dtMemo, 0}, {u"V", core::dtVarBytes, 0}});
  // Defining the fields allocates no row. Reading from such a buffer still answers present zero
  // values, not nulls.
  EXPECT_TRUE(b.IsRowBufferNil());
  auto i = b.GetIntDataN(0);
  EXPECT_TRUE(i.IsJust());
  EXPECT_EQ(i.FValue, 0);
  EXPECT_TRUE(b.GetStrDataN(1).IsJust());
  EXPECT_EQ(b.GetStrData(1), u"");
  // The first argument of Create is the null flag, so this stores a null and the 0 beside it is
  // ignored.
  b.SetIntDataN(0, TMaybe<vcl::Integer>::Create(true, 0));
  EXPECT_TRUE(b.GetIntDataN(0).IsNothing());
  b.SetStrData(1, u"abcd");
  EXPECT_EQ(b.GetStrData(1), u"abcd");
  EXPECT_THROW(b.SetStrData(1, u"abcde"), vcl::EAssertionFailed);  // never past the slot
  // The refused value of five characters must not have been written in part: the slot still holds
  // the earlier four.
  EXPECT_EQ(b.GetStrData(1), u"abcd");
  // The truth value goes into the string column as a letter, which is why the Text check below
  // expects S=A.
  b.SetBoolData(1, true);
  EXPECT_TRUE(b.GetBoolData(1));
  b.SetFloatData(2, 2.0);
  EXPECT_EQ(b.GetFloatData(2), 2.0);
  // The value 2^40 does not fit 32 bits, so reading it back whole proves that all eight bytes are
  // stored. The overload follows the argument's type, and the 32-bit one refuses this column
  // below.
  b.SetIntData(3, vcl::Int64(1) << 40);
  EXPECT_EQ(b.GetInt64Data(3), vcl::Int64(1) << 40);
  EXPECT_THROW(b.SetIntData(3, vcl::Integer(1)), vcl::EAssertionFailed);  // width mismatch
  b.SetMemoData(4, u"memo ✓");
  EXPECT_EQ(b.GetMemoData(4), u"memo ✓");
  EXPECT_EQ(b.GetStrData(4), u"memo ✓");
  // The zero byte in the middle shows that blobs are handled by length and not as text ending at a
  // zero.
  const uint8_t bytes[] = {0xDE, 0xAD, 0x00, 0x01};
  b.SetBlobData(5, bytes, 4);
  EXPECT_EQ(b.GetBlobData(5), vcl::TBytes(bytes, bytes + 4));
  EXPECT_EQ(b.Text(false), u"I=0;S=A;F=2;L=1099511627776;M=memo ✓;V=DEAD0001;");
  // Blob and memo contents lie outside the record and are added to its size. The record takes 5 +
  // 13 + 9 + 9 + 13 + 13 = 62 bytes, the blob 4 and the six memo characters 12, which makes 78.
  EXPECT_EQ(b.GetDataSize(), b.Structure().RecordSize() + 4 + 12);
  EXPECT_EQ(CodeOf([&] { b.GetDataAsString(5); }), qeRowBlobAsText);
  vcl::TBytesStream out;
  b.GetBlobData(5, out);
  EXPECT_EQ(out.Bytes(), vcl::TBytes(bytes, bytes + 4));
  b.SetBlobData(5, nullptr, 0);
  // Starts at -1 so that the 0 checked below must have been written by the call. An empty blob
  // answers a null pointer together with length 0.
  vcl::Integer n = -1;
  EXPECT_EQ(b.GetBlobDataPtr(5, n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(RowBuffer, NumericConversions) {
  TQvRowBuffer b;
  Define(b, {{u"L", core::dtInt64, 0}, {u"F", core::dtFloat, 0}, {u"S", core::dtString, 3}, {u"", core::dtInteger, 0}});
  // The largest 32-bit value can still be read as an Integer from a 64-bit column; one more, set
  // next, is an error that names the column instead of a wrapped number.
  b.SetIntData(0, vcl::Int64(2147483647));
  EXPECT_EQ(b.GetIntData(0), 2147483647);
  b.SetIntData(0, vcl::Int64(2147483648));
  try {
    b.GetIntData(0);
    FAIL();
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 12200);
    EXPECT_NE(e.Message().find(u"větší hodnotu"), vcl::String::npos);
    EXPECT_NE(e.Message().find(u"\"L\""), vcl::String::npos);
  }
  // Reading a float as an integer cuts towards zero, so -3.9 gives -3 and not the -4 that rounding
  // down would give.
  b.SetFloatData(1, -3.9);
  EXPECT_EQ(b.GetIntData(1), -3);
  EXPECT_EQ(b.GetInt64Data(1), -3);
  b.SetFloatData(1, 1e300);  // out of every integer range: an error, not undefined behaviour
  EXPECT_EQ(CodeOf([&] { b.GetIntData(1); }), 12200);
  EXPECT_EQ(CodeOf([&] { b.GetInt64Data(1); }), 12200);
  // Nullness is decided before the conversion: the same 1e300 that fails above causes no range
  // error when it is stored as null.
  b.SetFloatDataN(1, TMaybe<double>::Create(true, 1e300));
  EXPECT_TRUE(b.GetIntDataN(1).IsNothing());
  try {
    b.GetFloatData(2);
    FAIL();
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.Message(), u"Metoda TQvCustomRowBuffer.GetFloatData:\r\nData sloupce \"S\" nelze číst jako typ "
                           u"\"dtFloat\", data načtená z databáze jsou typu \"dtString\".");
  }
  // Column 3 is the one with the empty name; fields are reached by index, so a missing name does
  // not hinder access. An integer widens to a float without loss.
  b.SetIntData(3, 7);
  EXPECT_EQ(b.GetFloatData(3), 7.0);
  try {  // a field without a name is named so in the message
    TQvRowBuffer nameless;
    Define(nameless, {{u"", core::dtString, 3}});
    nameless.GetIntData(0);
    FAIL();
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.Message(), u"Metoda TQvCustomRowBuffer.GetIntData:\r\nData sloupce \"<neznámý název>\" nelze číst jako "
                           u"typ \"dtInteger\", data načtená z databáze jsou typu \"dtString\".");
  }
  try {
    b.GetIntData(2);
  } catch (const core::QvError& e) {
    EXPECT_NE(e.Message().find(u"\"S\""), vcl::String::npos);
  }
}

TEST(RowBuffer, StructureChangeFreesRowAndRenewsIdentifier) {
  TQvRowBuffer b;
  Define(b, {{u"I", core::dtInteger, 0}});
  b.SetIntData(0, 5);
  vcl::String id = b.Structure().GetStructureCheckSum();
  // The field list is the same as before, yet the row goes and the identifier changes: rebuilding
  // counts as a change whatever the new fields are.
  Define(b, {{u"I", core::dtInteger, 0}});
  EXPECT_TRUE(b.IsRowBufferNil());
  EXPECT_NE(b.Structure().GetStructureCheckSum(), id);
}

// --- wire format ---------------------------------------------------------------------------------

TEST(RowBufferWire, SingleRowWithStructureRoundTrips) {
  TQvRowBuffer a;
  Define(a, {{u"ID", core::dtInteger, 0}, {u"NAME", core::dtString, 10}, {u"DATA", core::dtVarBytes, 0},
             {u"NOTE", core::dtMemo, 0}});
  a.SetIntData(0, 42);
  a.SetStrDataN(1, TMaybe<vcl::String>::Create(true, u""));
  const uint8_t bytes[] = {1, 2, 3};
  a.SetBlobData(2, bytes, 3);
  a.SetMemoData(3, u"");
  auto rec = vcl::New<TRecordingWriter>();
  a.NetSaveS(*rec);
  // The message in order: version 0, the structure flag, 4 fields, the record size 56, the
  // identifier, the row's length and bytes, then the blob part. Each field is name, type, slot
  // size, offset and a 0; the sizes 5 + 25 + 13 + 13 add up to 56. The blob part is a flag
  // followed by a length and bytes for each blob column, and the empty memo sends only its length
  // 0.
  EXPECT_EQ(rec->Joined(), u"I:0 | B:1 | I:4 | S:ID | I:3 | I:5 | I:0 | I:0 | S:NAME | I:1 | I:25 | I:5 | I:0 | "
                           u"S:DATA | I:13 | I:13 | I:30 | I:0 | S:NOTE | I:16 | I:13 | I:43 | I:0 | I:56 | S:" +
                               a.Structure().GetStructureCheckSum() + u" | I:56 | X:56 | B:1 | I:3 | X:3 | I:0");

  TQvRowBuffer b;
  // b starts without any fields: everything it knows about the layout comes from the message,
  // including the identifier.
  LoadWire(b, Save(a, true));
  EXPECT_EQ(b.Structure().GetStructureCheckSum(), a.Structure().GetStructureCheckSum());
  EXPECT_EQ(b.GetIntData(0), 42);
  EXPECT_TRUE(b.GetStrDataN(1).IsNothing());
  EXPECT_EQ(b.GetBlobData(2), vcl::TBytes(bytes, bytes + 3));
  EXPECT_EQ(b.GetMemoData(3), u"");
  // Now that b took the identifier over, a row without structure loads as well.
  a.SetIntData(0, 43);
  LoadWire(b, Save(a, false));
  EXPECT_EQ(b.GetIntData(0), 43);
  EXPECT_EQ(b.GetBlobData(2), vcl::TBytes(bytes, bytes + 3));
}

TEST(RowBufferWire, LoadFailures) {
  TQvRowBuffer a, alike, empty;
  Define(a, {{u"ID", core::dtInteger, 0}});
  Define(alike, {{u"ID", core::dtInteger, 0}});
  a.SetIntData(0, 1);
  // The fields match but the identifiers differ, and a row sent without its structure is accepted
  // by identifier alone.
  EXPECT_EQ(CodeOf([&] { LoadWire(alike, Save(a, false)); }), qeRowStructure);
  TQvMultiRowsBuffer multi;
  // The leading number tells single rows (0) from multiple rows (1), so a multi-row buffer refuses
  // the message on it.
  EXPECT_EQ(CodeOf([&] { LoadWire(multi, Save(a, true)); }), qeRowDataVersion);
  // A buffer without fields writes version, flag and identifier only; loading it cannot size a row.
  auto rec = vcl::New<TRecordingWriter>();
  empty.NetSave(*rec);
  EXPECT_EQ(rec->Joined(), u"I:0 | B:0 | S:");
  TQvRowBuffer fresh;
  EXPECT_THROW(LoadWire(fresh, Save(empty, false)), vcl::EAssertionFailed);
}

/// Hand-built wire data for a single-row buffer with structure.
vcl::TBytes Handmade(const std::function<void(IQvTCPWriter&)>& AStructure, const std::function<void(IQvTCPWriter&)>& ARow) {
  return Frame([&](IQvTCPWriter& AW) {
    AW.WriteInteger(0);
    AW.WriteBoolean(true);
    AStructure(AW);
    // With a structure in the message the identifier is taken over and not compared, so an
    // arbitrary text will do.
    AW.WriteString(u"X");
    ARow(AW);
  });
}

TEST(RowBufferWire, MalformedInputIsRefused) {
  // Writes one field entry in wire order. The types used below are the ordinals 3 for integer, 6
  // for float and 13 for var bytes.
  auto field = [](IQvTCPWriter& AW, const char16_t* AName, int AType, int ASize, int AOffset) {
    AW.WriteString(AName);
    AW.WriteInteger(AType);
    AW.WriteInteger(ASize);
    AW.WriteInteger(AOffset);
    AW.WriteInteger(0);
  };
  // Each case breaks one rule of the layout or of the lengths. Examples: a slot at offset 3 with 5
  // bytes ends at 8 in a record of 5; a float needs 9 bytes and gets 5; A covers bytes 0 to 12
  // while B begins at 8; with a gap, B begins at 10 although A ends at 5. Counts and lengths are
  // checked against what the message still holds, so a huge one fails before it is trusted for an
  // allocation.
  struct Case {
    const char* what;
    std::function<void(IQvTCPWriter&)> structure;
    std::function<void(IQvTCPWriter&)> row;
  } cases[] = {
      {"huge field count", [](IQvTCPWriter& AW) { AW.WriteInteger(0x7FFFFFFF); }, [](IQvTCPWriter&) {}},
      {"negative field count", [](IQvTCPWriter& AW) { AW.WriteInteger(-1); }, [](IQvTCPWriter&) {}},
      {"unknown type", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 5, 5, 0); AW.WriteInteger(5); },
       [](IQvTCPWriter&) {}},
      {"slot past the record", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 3, 5, 3); AW.WriteInteger(5); },
       [](IQvTCPWriter&) {}},
      {"slot too small", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 6, 5, 0); AW.WriteInteger(5); },
       [](IQvTCPWriter&) {}},
      {"overlapping slots", [&](IQvTCPWriter& AW) { AW.WriteInteger(2); field(AW, u"A", 13, 13, 0); field(AW, u"B", 3, 5, 8); AW.WriteInteger(18); },
       [](IQvTCPWriter&) {}},
      // A field appended to such a row would overwrite A; a copy of it would lose B.
      {"slots out of field order", [&](IQvTCPWriter& AW) { AW.WriteInteger(2); field(AW, u"A", 3, 5, 5); field(AW, u"B", 3, 5, 0); AW.WriteInteger(10); },
       [](IQvTCPWriter& AW) { uint8_t b[10] = {}; AW.WriteInteger(10); AW.WriteBinary(b, 10); AW.WriteBoolean(false); }},
      {"gap between slots", [&](IQvTCPWriter& AW) { AW.WriteInteger(2); field(AW, u"A", 3, 5, 0); field(AW, u"B", 3, 5, 10); AW.WriteInteger(15); },
       [](IQvTCPWriter& AW) { uint8_t b[15] = {}; AW.WriteInteger(15); AW.WriteBinary(b, 15); AW.WriteBoolean(false); }},
      {"huge record", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 3, 5, 0); AW.WriteInteger(0x7FFFFFF0); },
       [](IQvTCPWriter&) {}},
      {"short record", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 3, 5, 0); AW.WriteInteger(5); },
       [](IQvTCPWriter& AW) { uint8_t b[2] = {}; AW.WriteInteger(2); AW.WriteBinary(b, 2); }},
      {"record longer than sent", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 3, 5, 0); AW.WriteInteger(5); },
       [](IQvTCPWriter& AW) { uint8_t b[5] = {}; AW.WriteInteger(100000); AW.WriteBinary(b, 5); }},
      {"huge blob", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 13, 13, 0); AW.WriteInteger(13); },
       [](IQvTCPWriter& AW) { uint8_t b[13] = {}; AW.WriteInteger(13); AW.WriteBinary(b, 13); AW.WriteBoolean(true); AW.WriteInteger(0x7FFFFFFF); }},
      {"negative blob", [&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 13, 13, 0); AW.WriteInteger(13); },
       [](IQvTCPWriter& AW) { uint8_t b[13] = {}; AW.WriteInteger(13); AW.WriteBinary(b, 13); AW.WriteBoolean(true); AW.WriteInteger(-5); }},
  };
  // Bad input has to surface as ETCPError, and each case gets a new buffer so that nothing carries
  // over from the one before.
  for (const auto& c : cases) {
    TQvRowBuffer b;
    EXPECT_THROW(LoadWire(b, Handmade(c.structure, c.row)), ETCPError) << c.what;
  }
  // A blob flag that disagrees with the structure is refused too.
  TQvRowBuffer b;
  EXPECT_THROW(LoadWire(b, Handmade([&](IQvTCPWriter& AW) { AW.WriteInteger(1); field(AW, u"A", 13, 13, 0); AW.WriteInteger(13); },
                                [](IQvTCPWriter& AW) { uint8_t r[13] = {}; AW.WriteInteger(13); AW.WriteBinary(r, 13); AW.WriteBoolean(false); })),
               vcl::EAssertionFailed);
}

TEST(RowBufferWire, StaleReferencesFromTheWireAreIgnored) {
  // The 8 reference bytes inside a record mean nothing on the wire: garbage there must not be used.
  TQvRowBuffer b;
  // One var bytes slot filled with 0xAB apart from its last byte, so its reference would point
  // nowhere valid if it were followed. The real content comes after the row, here with length 0.
  uint8_t rec[13];
  std::memset(rec, 0xAB, sizeof rec);
  rec[12] = 'N';
  LoadWire(b, Handmade([](IQvTCPWriter& AW) {
         AW.WriteInteger(1);
         AW.WriteString(u"B");
         AW.WriteInteger(13);
         AW.WriteInteger(13);
         AW.WriteInteger(0);
         AW.WriteInteger(0);
         AW.WriteInteger(13);
       },
       [&](IQvTCPWriter& AW) { AW.WriteInteger(13); AW.WriteBinary(rec, 13); AW.WriteBoolean(true); AW.WriteInteger(0); }));
  EXPECT_EQ(b.GetBlobData(0), vcl::TBytes{});
}

TEST(MultiRowsBuffer, RowsGrowWalkAndTravel) {
  TQvMultiRowsBuffer a;
  Define(a, {{u"N", core::dtInteger, 0}, {u"M", core::dtMemo, 0}});
  for (int i = 0; i < 250; ++i) {
    a.NewRow();
    a.SetIntData(0, i);
    a.SetMemoData(1, vcl::IntToStr(i));
  }
  EXPECT_EQ(a.RowCount(), 250);
  // The capacity grows in steps ahead of the row count: it is 100 rows after the first NewRow, as
  // the next test shows, and 400 once 250 rows are in.
  EXPECT_EQ(a.AvailableRows(), 400);
  TQvMultiRowsBuffer b;
  LoadWire(b, Save(a, true));
  ASSERT_EQ(b.RowCount(), 250);
  int sum = 0;
  // Each makes the rows current one after another and passes the index from 0, so the getters
  // inside read row AI.
  b.Each([&](TQvMultiRowsBuffer& AR, vcl::Integer AI) {
    EXPECT_EQ(AR.GetIntData(0), AI);
    EXPECT_EQ(AR.GetMemoData(1), vcl::IntToStr(AI));
    sum += AR.GetIntData(0);
  });
  EXPECT_EQ(sum, 250 * 249 / 2);
  TQvMultiRowsBuffer c;
  c.AssignFrom(&b);
  EXPECT_EQ(c.RowCount(), 250);
  c.FirstRow();
  c.NextRow();
  EXPECT_EQ(c.GetMemoData(1), u"1");

  // Zero rows: after the identifier only the count; loading leaves no rows, and rows can follow.
  TQvMultiRowsBuffer none;
  Define(none, {{u"N", core::dtInteger, 0}});
  auto rec = vcl::New<TRecordingWriter>();
  none.NetSave(*rec);
  EXPECT_EQ(rec->Joined(), u"I:1 | B:0 | S:" + none.Structure().GetStructureCheckSum() + u" | I:0");
  // b still holds 250 rows of two columns here; the load replaces both the structure and the rows.
  LoadWire(b, Save(none, true));
  EXPECT_EQ(b.RowCount(), 0);
  b.NewRow();
  b.SetIntData(0, 9);
  EXPECT_EQ(b.GetIntData(0), 9);

  // A single row goes into the current row when the structures agree.
  TQvRowBuffer single;
  // Copying from a multi-row buffer without rows gives single the structure and identifier of
  // none, which is what lets the row be copied back below.
  single.AssignFrom(&none);
  single.SetIntData(0, 77);
  // There must be a current row to receive the copy, so it is added before AssignFrom.
  none.NewRow();
  none.AssignFrom(&single);
  EXPECT_EQ(none.GetIntData(0), 77);
}

// A row count whose block would not fit is refused before the capacity changes: rows added
// afterwards go into the block the buffer has (they were written past its end).
TEST(MultiRowsBuffer, ARefusedRowCountLeavesTheBufferAsItWas) {
  TQvMultiRowsBuffer b;
  Define(b, {{u"N", core::dtInteger, 0}});
  // Adding and clearing a row leaves a block for 100 rows with none in use, so the refused call
  // has an existing capacity to spoil.
  b.NewRow();
  b.ClearRowsData();
  // A record takes 5 bytes and 2147483647 / 5 is 429496729; one row more needs 2147483650 bytes,
  // just past the largest Integer.
  EXPECT_THROW(b.GuessRowsCount(std::numeric_limits<vcl::Integer>::max() / 5 + 1), vcl::EAssertionFailed);
  EXPECT_EQ(b.AvailableRows(), 100);
  // With 250 rows the block has to grow beyond 100, and the sum below would be wrong if a row had
  // been lost or overwritten.
  for (int i = 0; i < 250; ++i) {
    b.NewRow();
    b.SetIntData(0, i);
  }
  int sum = 0;
  b.Each([&](TQvMultiRowsBuffer& AB) { sum += AB.GetIntData(0); });
  EXPECT_EQ(sum, 249 * 250 / 2);
}

TEST(MultiRowsBuffer, RowCountBeyondTheMessageIsRefused) {
  TQvMultiRowsBuffer a;
  Define(a, {{u"N", core::dtInteger, 0}});
  vcl::TBytes wire = Frame([&](IQvTCPWriter& AW) {
    AW.WriteInteger(1);
    AW.WriteBoolean(true);
    a.Structure().SaveStructure(AW);
    AW.WriteString(u"X");
    // The message ends here: a hundred million rows are announced and no row bytes follow, so the
    // count has to be held against the remaining length.
    AW.WriteInteger(100000000);
  });
  TQvMultiRowsBuffer b;
  EXPECT_THROW(LoadWire(b, wire), ETCPError);
}

// A load refused after the sender's structure was read leaves the buffer with its own structure and
// rows: a wider structure over the old block let the next row be written past the block's end.
TEST(MultiRowsBuffer, ARefusedLoadKeepsTheStructureAndRows) {
  TQvMultiRowsBuffer wide;
  // A record of 2 * 1000 + 5 = 2005 bytes against the 5 of the receiving buffer, so mixing up the
  // two structures would be far out of bounds.
  Define(wide, {{u"NAME", core::dtString, 1000}});
  struct Case {
    const char* what;
    std::function<void(IQvTCPWriter&)> rows;
  } cases[] = {
      {"message ends after the identifier", [](IQvTCPWriter&) {}},
      {"row count beyond the message", [](IQvTCPWriter& AW) { AW.WriteInteger(100000000); }},
      {"negative row count", [](IQvTCPWriter& AW) { AW.WriteInteger(-1); }},
  };
  for (const auto& c : cases) {
    TQvMultiRowsBuffer b;
    Define(b, {{u"N", core::dtInteger, 0}});
    b.NewRow();
    b.SetIntData(0, 7);
    const vcl::String id = b.Structure().GetStructureCheckSum();
    vcl::TBytes wire = Frame([&](IQvTCPWriter& AW) {
      AW.WriteInteger(1);
      AW.WriteBoolean(true);
      wide.Structure().SaveStructure(AW);
      AW.WriteString(u"X");
      c.rows(AW);
    });
    // The cases fail at different points of the load, so the kind of exception is left open; what
    // counts is the state of b afterwards.
    EXPECT_ANY_THROW(LoadWire(b, wire)) << c.what;
    EXPECT_EQ(b.Structure().Text(), u"N") << c.what;
    EXPECT_EQ(b.Structure().GetStructureCheckSum(), id) << c.what;
    // Enough rows to pass the first 100, so the block is filled and then enlarged under the
    // structure that b kept.
    for (int i = 0; i < 150; ++i) {
      b.NewRow();
      b.SetIntData(0, i);
    }
    int sum = 0;
    b.Each([&](TQvMultiRowsBuffer& AB) { sum += AB.GetIntData(0); });
    EXPECT_EQ(sum, 149 * 150 / 2) << c.what;
  }
  // A single row whose message ends before the identifier keeps its structure and its value.
  TQvRowBuffer single;
  Define(single, {{u"N", core::dtInteger, 0}});
  single.SetIntData(0, 7);
  // The frame stops right after the sender's structure, so the failure comes when the identifier
  // is read.
  EXPECT_ANY_THROW(LoadWire(single, Frame([&](IQvTCPWriter& AW) {
    AW.WriteInteger(0);
    AW.WriteBoolean(true);
    wide.Structure().SaveStructure(AW);
  })));
  EXPECT_EQ(single.Structure().Text(), u"N");
  EXPECT_EQ(single.GetIntData(0), 7);
}

}  // namespace
}  // namespace backend
