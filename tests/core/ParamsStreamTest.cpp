// The parameter tree in the object stream, the rows stream and the super stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "QvErrorCode.h"
#include "TestTempFolder.h"
#include "base/Exceptions.h"
#include "base/HexBytes.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "core/QvError.h"

namespace {

using namespace core;
using vcl::String;
using vcl::TBytes;

using vcltest::Hex;
using vcltest::ToHex;

using coretest::QvCode;

// Copies the whole stream from its start, whatever the current position, so it can be called right
// after a save without rewinding.
TBytes StreamBytes(vcl::TMemoryStream& AM) {
  const auto* p = static_cast<const uint8_t*>(AM.Memory());
  return TBytes(p, p + AM.Size());
}

class ParamsStream : public ::testing::Test {
 protected:
  // Runs once before the tests of each suite. ParamsFiles inherits it, so a full run calls
  // InitializeParamsUnit a second time in the same process, and that call has to tolerate it.
  static void SetUpTestSuite() { InitializeParamsUnit(); }
};

// The root list with four members of the properties-blob example.
void FillExample(TQvParameters& ARoot) {
  // The order, names and types here decide the bytes in kExample83; changing one of them means
  // changing both.
  ARoot.NewFromDataType(dtString, u"Folder")->SetAsString(u"C:\\Out");
  ARoot.NewFromDataType(dtInteger, u"Count")->SetAsInteger(300);
  ARoot.NewFromDataType(dtBoolean, u"Enabled")->SetAsBoolean(true);
  ARoot.NewFromDataType(dtString, u"Note")->SetAsString(u"Účet");
}

// The saved form of the tree FillExample builds. Multi-byte numbers stand low byte first: Count's
// 300 is 0x012C and is written 2C 01.
const char* const kExample83 =
    "02 01 12 00 00 00 00 00 02 04"
    "02 02 06 06 46 6F 6C 64 65 72 00 02 00 06 06 43 3A 5C 4F 75 74"
    "02 04 06 05 43 6F 75 6E 74 00 02 00 03 2C 01"
    "02 03 06 07 45 6E 61 62 6C 65 64 00 02 00 09"
    "02 02 06 04 4E 6F 74 65 00 02 00 14 06 00 00 00 C3 9A C4 8D 65 74";

TEST_F(ParamsStream, TheFourMemberExampleIsItsEightyThreeBytes) {
  TQvParameters root;
  FillExample(root);
  const TBytes saved = root.SaveToBytes();
  ASSERT_EQ(saved.size(), 83u);
  EXPECT_EQ(ToHex(saved), ToHex(Hex(kExample83)));

  TQvParameters back;
  // Loading has to drop this member: the count of four below would be five if the record were
  // added to what the list held.
  back.NewFromDataType(dtString, u"stale");
  back.LoadFromBytes(Hex(kExample83));
  EXPECT_TRUE(back.IsSame(&root, ckBasic));
  EXPECT_EQ(back.Count(), 4);
  EXPECT_EQ(back.ParamAsString(u"note", u""), u"Účet");
  EXPECT_EQ(back.GetParam(1)->ClassName(), u"TQvIntegerParameter");
  EXPECT_EQ(back.SaveToBytes(), saved);
  // The loading flag has to be off again on the root and on its members once the load returns.
  EXPECT_FALSE(back.IsLoading());
  EXPECT_FALSE(back.GetParam(0)->IsLoading());
}

// Each row builds a lone parameter, applies its setter and compares the saved bytes with the
// record, then loads those bytes into a second parameter of the same type. Rows with an empty
// setter pin the form of a value that was not set.
TEST_F(ParamsStream, EachClassWritesItsValueForm) {
  // The record of a lone parameter: class number, empty name, kind 0, no members, value.
  static const struct {
    TQvDataType type;
    std::function<void(TQvParameter&)> set;
    const char* record;
  } rows[] = {
      {dtList, [](TQvParameter&) {}, "02 01 12 00 00 00 00 00 02 00"},
      {dtString, [](TQvParameter& AP) { AP.SetAsString(u"abc"); }, "02 02 12 00 00 00 00 00 02 00 06 03 61 62 63"},
      {dtString, [](TQvParameter&) {}, "02 02 12 00 00 00 00 00 02 00 12 00 00 00 00"},
      {dtMemo, [](TQvParameter& AP) { AP.SetAsString(u"čř"); }, "02 1E 12 00 00 00 00 00 02 00 12 02 00 00 00 0D 01 59 01"},
      {dtFmtMemo, [](TQvParameter& AP) { AP.SetAsString(u"x"); }, "02 1F 12 00 00 00 00 00 02 00 06 01 78"},
      {dtInteger, [](TQvParameter& AP) { AP.SetAsInteger(-70000); }, "02 04 12 00 00 00 00 00 02 00 04 90 EE FE FF"},
      {dtWord, [](TQvParameter& AP) { AP.SetAsInteger(5); }, "02 42 12 00 00 00 00 00 02 00 02 05"},
      {dtSmallint, [](TQvParameter& AP) { AP.SetAsInteger(-2); }, "02 43 12 00 00 00 00 00 02 00 02 FE"},
      {dtInt64, [](TQvParameter& AP) { AP.SetAsInt64(INT64_C(5000000000)); },
       "04 1E F0 00 00 12 00 00 00 00 00 02 00 13 00 F2 05 2A 01 00 00 00"},
      {dtInt64, [](TQvParameter& AP) { AP.SetAsInt64(7); }, "04 1E F0 00 00 12 00 00 00 00 00 02 00 02 07"},
      {dtFloat, [](TQvParameter& AP) { AP.SetAsFloat(1.5); },
       "02 05 12 00 00 00 00 00 02 00 05 00 00 00 00 00 00 00 C0 FF 3F"},
      {dtDateTime, [](TQvParameter& AP) { AP.SetAsFloat(1.5); },
       "02 07 12 00 00 00 00 00 02 00 00 00 00 00 00 00 F8 3F"},
      {dtDate, [](TQvParameter& AP) { AP.SetAsFloat(2); }, "02 44 12 00 00 00 00 00 02 00 00 00 00 00 00 00 00 40"},
      {dtTime, [](TQvParameter& AP) { AP.SetAsFloat(0.5); }, "02 45 12 00 00 00 00 00 02 00 00 00 00 00 00 00 E0 3F"},
      {dtCurrency, [](TQvParameter& AP) { AP.SetAsFloat(12.5); },
       "02 06 12 00 00 00 00 00 02 00 48 E8 01 00 00 00 00 00"},
      {dtBoolean, [](TQvParameter& AP) { AP.SetAsBoolean(true); }, "02 03 12 00 00 00 00 00 02 00 09"},
      {dtBoolean, [](TQvParameter&) {}, "02 03 12 00 00 00 00 00 02 00 08"},
      {dtGuid, [](TQvParameter& AP) { AP.SetAsGuid(vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}")); },
       "02 1A 12 00 00 00 00 00 02 00 67 45 23 01 AB 89 EF CD 01 23 45 67 89 AB CD EF"},
      {dtBytes, [](TQvParameter& AP) { AP.SetAsBytes({1, 0xAB}); }, "02 1C 12 00 00 00 00 00 02 00 02 02 01 AB"},
      {dtVarBytes, [](TQvParameter&) {}, "02 1D 12 00 00 00 00 00 02 00 02 00"},
      {dtGraphic, [](TQvParameter& AP) { AP.SetAsBytes({7}); }, "02 20 12 00 00 00 00 00 02 00 02 01 07"},
      {dtTypedBinary, [](TQvParameter& AP) { AP.SetAsBytes({7}); }, "02 21 12 00 00 00 00 00 02 00 02 01 07"},
      {dtCursor, [](TQvParameter& AP) { AP.SetAsBytes({7}); }, "02 22 12 00 00 00 00 00 02 00 02 01 07"},
  };
  for (const auto& r : rows) {
    // The record is part of the trace because some types have more than one row.
    SCOPED_TRACE(vcl::StringToUtf8(QvDataTypeName(r.type)) + " " + r.record);
    std::unique_ptr<TQvParameter> p(TQvParameter::CreateFromDataType(r.type, u""));
    r.set(*p);
    const TBytes saved = p->SaveToBytes();
    EXPECT_EQ(ToHex(saved), ToHex(Hex(r.record)));
    // Starts with the name old so that the empty name checked below can only come from the record.
    std::unique_ptr<TQvParameter> back(TQvParameter::CreateFromDataType(r.type, u"old"));
    back->LoadFromBytes(saved);
    EXPECT_TRUE(back->IsSame(p.get(), ckBasic));
    EXPECT_EQ(back->Name(), u"");
  }
  // The bare node and the raw class have numbers of their own.
  TQvParameter bare;
  // A bare node has no value, so its record ends after the member count.
  EXPECT_EQ(ToHex(bare.SaveToBytes()), "04 1D F0 00 00 12 00 00 00 00 00 02 00");
  TQvRawParameter raw;
  raw.SetAsBytes({5});
  EXPECT_EQ(ToHex(raw.SaveToBytes()), "02 1B 12 00 00 00 00 00 02 00 02 01 05");
}

TEST_F(ParamsStream, ATreeOfEveryStoredClassLoadsAndSavesBack) {
  // A fixed record with twelve members. It is loaded, its values are read, and saving must give
  // the same bytes again, so the writer has to choose the same value forms the record uses.
  const TBytes blob = Hex(
      "02 01 12 00 00 00 00 00 02 0C"
      "02 02 06 01 73 01 02 00 12 02 00 00 00 0D 01 59 01"
      "02 04 06 01 69 02 02 00 04 90 EE FE FF"
      "04 1E F0 00 00 06 01 6C 00 02 00 13 00 F2 05 2A 01 00 00 00"
      "02 05 06 01 66 00 02 00 05 00 00 00 00 00 00 00 C0 FF 3F"
      "02 07 06 01 64 00 02 00 00 00 00 00 00 00 F8 3F"
      "02 06 06 01 63 00 02 00 48 E8 01 00 00 00 00 00"
      "02 03 06 01 62 00 02 00 08"
      "02 1A 06 01 67 00 02 00 67 45 23 01 AB 89 EF CD 01 23 45 67 89 AB CD EF"
      "02 1C 06 01 72 00 02 00 02 02 01 AB"
      "02 1E 06 01 6D 00 02 00 14 06 00 00 00 C3 9A C4 8D 65 74"
      "04 1D F0 00 00 06 01 6E 00 02 00"
      "02 01 06 01 4C 00 02 01 02 42 06 01 77 00 02 00 02 05");
  TQvParameters t;
  t.LoadFromBytes(blob);
  ASSERT_EQ(t.Count(), 12);
  String values;
  // Joins name and value of each member except the bare node, whose text would raise, and the
  // date-time, which is checked as a number further down. The list gives its Text, which here
  // already ends in a semicolon, so L shows as L=w=5;; with two.
  for (TQvParameter* p : t)
    if (p->DataType() != dtUnknown && p->DataType() != dtDateTime) values += p->Name() + u"=" + (p->DataType() == dtList ? p->Text() : p->AsString()) + u";";
  EXPECT_EQ(values, u"s=čř;i=-70000;l=5000000000;f=1,5;c=12,5;b=N;g=GX2MA0HFLBRWU0D3CPNSNEYHXW;r=\x01\xAB;m=Účet;L=w=5;;");
  EXPECT_EQ(t.GetParam(10)->ClassName(), u"TQvParameter");
  EXPECT_EQ(QvCode([&] { (void)t.Text(); }), 9);  // the bare node has no text
  EXPECT_EQ(t.GetParam(0)->Kind(), pkInput);
  EXPECT_EQ(t.GetParam(1)->Kind(), pkOutput);
  EXPECT_EQ(t.GetParam(8)->AsHex(), u"01AB");
  EXPECT_DOUBLE_EQ(t.GetParam(4)->AsFloat(), 1.5);  // the date-time
  EXPECT_EQ(t.SaveToBytes(), blob);
}

TEST_F(ParamsStream, MembersComeBeforeTheValueAndKindIsOneRawByte) {
  TQvStringParameter s(u"s");
  s.SetKind(pkResult);
  s.SetAsString(u"v");
  // The member takes a kind of its own. In the saved bytes its whole record stands between the
  // member count and the text v of its parent.
  s.NewFromDataType(dtBoolean, u"b")->SetKind(pkInput);
  EXPECT_EQ(ToHex(s.SaveToBytes()), ToHex(Hex("02 02 06 01 73 04 02 01"
                                                "02 03 06 01 62 01 02 00 08"
                                                "06 01 76")));
  TQvStringParameter back;
  back.LoadFromBytes(s.SaveToBytes());
  EXPECT_EQ(back.Kind(), pkResult);
  EXPECT_EQ(back.GetParam(0)->Kind(), pkInput);
}

TEST_F(ParamsStream, FullInt64ModeWritesTheLow32BitsAndReadingLeavesIt) {
  TQvIntegerParameter p;
  // 0x100000005 needs 33 bits; only its low half, 5, reaches the stream.
  p.SetAsFullInt64(INT64_C(0x100000005));
  TQvIntegerParameter back;
  // Puts the target in full mode first, so the load has to switch the mode off as well as store
  // the 5.
  back.SetAsFullInt64(-1);
  back.LoadFromBytes(p.SaveToBytes());
  EXPECT_FALSE(back.IsFullInt64());
  EXPECT_EQ(back.AsInteger(), 5);
}

TEST_F(ParamsStream, NestedTreesAndLaterBytesStayInPlace) {
  TQvParameters root(u"root");
  TQvParameter* sub = root.NewFromDataType(dtList, u"sub");
  sub->NewFromDataType(dtDateTime, u"when")->SetAsFloat(45000.75);
  sub->NewFromDataType(dtList, u"deeper")->NewFromDataType(dtCurrency, u"amount")->SetAsFloat(-0.0001);
  root.NewFromDataType(dtInt64, u"n")->SetAsInt64(INT64_MIN);
  vcl::TMemoryStream m;
  root.SaveToStream(m);
  const vcl::Int64 recordSize = m.Size();
  // Two bytes that are no part of the record follow it. After the load the position must be
  // exactly at recordSize, so that a caller can go on reading what comes next.
  m.WriteBuffer("\xAA\xBB", 2);
  m.SetPosition(0);
  TQvParameters back;
  back.LoadFromStream(m);
  EXPECT_EQ(m.Position(), recordSize);
  EXPECT_TRUE(back.IsSame(&root, ckBasic));
  EXPECT_EQ(back.Text(), root.Text());
}

// A record of another class than the object loading it raises 1751, and the message names both
// classes; an unregistered class number, or a class that has no number, raises 1750.
TEST_F(ParamsStream, WrongAndUnknownClasses) {
  TQvStringParameter s;
  const TBytes stringRecord = s.SaveToBytes();
  TQvParameters l;
  try {
    l.LoadFromBytes(stringRecord);
    ADD_FAILURE() << "no error";
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1751);
    EXPECT_NE(e.Message().find(u"TQvParameters"), String::npos);
    EXPECT_NE(e.Message().find(u"TQvStringParameter"), String::npos);
  }
  // A member of a class number nobody registered.
  EXPECT_EQ(QvCode([&] { l.LoadFromBytes(Hex("02 01 12 00 00 00 00 00 02 01 02 7F 12 00 00 00 00 00 02 00")); }), 1750);
  // Object and interface parameters have no class number: saving fails, nothing half-written counts.
  TQvParameters withObject;
  withObject.NewFromDataType(dtObject, u"o");
  EXPECT_EQ(QvCode([&] { (void)withObject.SaveToBytes(); }), 1750);
  TQvParameters withMemoBase;
  withMemoBase.New<TQvCustomMemoParameter>(u"m");
  EXPECT_EQ(QvCode([&] { (void)withMemoBase.SaveToBytes(); }), 1750);
}

// Hierarchical like a parameter but not derived from TQvParameter, so it can be created from a
// stream yet not join a parameter list.
class TOtherNode : public TQvHierarchicalPersistent {
  VCL_CLASS(TOtherNode, TQvHierarchicalPersistent)
};

// A plain parameter node (class 61469) carries members of its own in a stream; searching and
// indexing a tree read from such bytes reach them without treating the node as a list.
TEST_F(ParamsStream, APlainParameterNodeWithMembersIsSearchedAndIndexed) {
  TQvParameters root;
  TQvParameter* plain = root.New(TQvParameter::StaticClass(), u"plain");
  plain->Add(TQvParameter::CreateFromDataType(dtString, u"deep"));
  root.NewFromDataType(dtString, u"after");
  TQvParameters back;
  back.LoadFromBytes(root.SaveToBytes());
  ASSERT_EQ(back.Count(), 2);
  // Order 0 asks for the first match. The search has to go into the plain node to find it, as the
  // owner check confirms.
  TQvParameter* deep = back.FindParamRecursive(u"deep", 0);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Owner(), back.GetParam(0));
  EXPECT_EQ(back.FindParamRecursive(u"after", 0), back.GetParam(1));
  EXPECT_EQ(back.FindParamRecursive(u"none", 0), nullptr);
  TQvParameter* found = nullptr;
  ASSERT_TRUE(back.FastFind()->Find(u"PLAIN", found));
  EXPECT_EQ(found, back.GetParam(0));
}

TEST_F(ParamsStream, AMemberThatIsNoParameterIsRefused) {
  // 700100 is 0x0AAEC4, which the record below holds low byte first as C4 AE 0A 00. The number is
  // registered for this test alone and taken back at the end.
  RegisterPersistentClass(700100, TOtherNode::StaticClass());
  TQvParameters l;
  // One member whose class number names a hierarchical object that is not a parameter.
  EXPECT_THROW(l.LoadFromBytes(Hex("02 01 12 00 00 00 00 00 02 01 04 C4 AE 0A 00 12 00 00 00 00 00 02 00")), vcl::EInvalidCast);
  // The refused member must not be left in the list.
  EXPECT_EQ(l.Count(), 0);
  UnRegisterPersistentClass(TOtherNode::StaticClass());
}

// Each row must end in EReadError with the given message, whether the bytes run out, a length is
// negative or a tag is wrong. Another exception type would leave the loop and fail the test.
TEST_F(ParamsStream, BadDataFailsCleanly) {
  static const struct {
    const char* what;
    const char* bytes;
    const char16_t* message;
  } rows[] = {
      {"member count beyond the data", "02 01 12 00 00 00 00 00 04 FF FF FF 7F", u"Stream read error"},
      {"negative member count", "02 01 12 00 00 00 00 00 02 FF", u"Stream read error"},
      {"byte-array length beyond the data", "02 1C 12 00 00 00 00 00 02 00 04 00 00 00 40 01 02",
       u"Stream read error"},
      {"negative byte-array length", "02 1C 12 00 00 00 00 00 02 00 02 FF", u"Stream read error"},
      {"string length beyond the data", "02 01 12 FF FF FF 7F", u"Stream read error"},
      {"name with a wrong tag", "02 01 02 00 00 02 00", u"Invalid property value"},
      {"Boolean with a wrong tag", "02 03 12 00 00 00 00 00 02 00 02 01", u"Invalid property value"},
      {"value cut short", "02 07 12 00 00 00 00 00 02 00 00 00 00", u"Stream read error"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    try {
      vcl::TBytesStream m(Hex(r.bytes));
      // A new object of the record's own class.
      TQvReader reader(m, QvObjectStreamBufSize);
      // ReadRootObject with null creates the object from the class number in the record, so one
      // loop can cover records of different classes.
      std::unique_ptr<TQvPersistent> obj(reader.ReadRootObject(nullptr));
      ADD_FAILURE() << "no error";
    } catch (const vcl::EReadError& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
}

// Cuts the 83-byte example at each length from 0 to 82. Under two bytes the load returns and the
// list keeps its member; from two bytes on the cut record raises.
TEST_F(ParamsStream, EveryPrefixOfTheExampleFailsOrChangesNothing) {
  const TBytes full = Hex(kExample83);
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    TQvParameters p;
    p.NewFromDataType(dtString, u"keep");
    const TBytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < 2) {
      p.LoadFromBytes(prefix);
      EXPECT_EQ(p.Text(), u"keep=;");
    } else {
      EXPECT_THROW(p.LoadFromBytes(prefix), vcl::EReadError);
    }
  }
}

TEST_F(ParamsStream, NestingIsBounded) {
  // A chain of lists, each the only member of the one before.
  auto chain = [](int ADepth) {
    // Each level takes ten bytes: eight for the head and two for the member count. The count is 1
    // except in the last list, where it is 0, so a depth of 3 gives three lists with the outermost
    // included.
    TBytes b;
    for (int i = 0; i < ADepth; ++i) {
      const TBytes head = Hex("02 01 12 00 00 00 00 00");
      b.insert(b.end(), head.begin(), head.end());
      b.push_back(0x02);
      b.push_back(static_cast<uint8_t>(i + 1 < ADepth ? 1 : 0));
    }
    return b;
  };
  TQvParameters ok;
  ok.LoadFromBytes(chain(TQvParameter::MaxLoadDepth));
  TQvParameter* p = &ok;
  // Starts at 1 because the root counts as a level of its own.
  int depth = 1;
  while (p->Count() > 0) {
    p = p->GetParam(0);
    ++depth;
  }
  EXPECT_EQ(depth, TQvParameter::MaxLoadDepth);
  TQvParameters tooDeep;
  EXPECT_THROW(tooDeep.LoadFromBytes(chain(TQvParameter::MaxLoadDepth + 1)), vcl::EReadError);
  // The depth count is back at zero after a failure.
  ok.LoadFromBytes(chain(3));
  EXPECT_EQ(ok.Count(), 1);
}

// ---- rows and super stream ----

TQvParameters* AddRow(TQvParameters& AL, std::initializer_list<std::pair<const char16_t*, const char16_t*>> AStrFields,
                      int ANumber) {
  // The row belongs to AL. The string fields come first and the integer b last, and the row is
  // returned so that a caller can add fields after b.
  auto* row = AL.NewFromDataType(dtList, u"row")->AsList();
  for (const auto& f : AStrFields) row->NewFromDataType(dtString, f.first)->SetAsString(f.second);
  row->NewFromDataType(dtInteger, u"b")->SetAsInteger(ANumber);
  return row;
}

TEST_F(ParamsStream, RowsStreamGroupsRowsOfOneStructure) {
  TQvParameters l;
  AddRow(l, {{u"a", u"x"}}, 1);
  AddRow(l, {{u"A", u"y"}}, 2);  // names compare ignoring case: same group
  // The extra field c gives this row another structure, which closes the first group and starts a
  // second.
  AddRow(l, {{u"a", u"z"}}, 3)->NewFromDataType(dtBoolean, u"c")->SetAsBoolean(true);
  vcl::TMemoryStream m;
  l.SaveRowsToStream(m);
  // The field names and types are written once for each group, and the rows under it hold values
  // only; in the first group two rows share one header.
  EXPECT_EQ(ToHex(StreamBytes(m)), ToHex(Hex("01"
                                              "02 02 02 02 06 01 61 00 02 04 06 01 62 00"
                                              "09 06 01 78 02 01"
                                              "09 06 01 79 02 02"
                                              "08"
                                              "02 03 02 02 06 01 61 00 02 04 06 01 62 00 02 03 06 01 63 00"
                                              "09 06 01 7A 02 03 09"
                                              "08"
                                              "00")));
  TQvParameters back(u"keep");
  // Loading drops this member but leaves the list's own name as it is.
  back.NewFromDataType(dtString, u"stale");
  m.SetPosition(0);
  back.LoadRowsFromStream(m);
  EXPECT_EQ(m.Position(), m.Size());
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Name(), u"keep");
  // The rows were named row, but a row's name is not part of this form and comes back empty.
  EXPECT_EQ(back.GetParam(0)->Name(), u"");
  EXPECT_EQ(back.GetParam(0)->DataType(), dtList);
  EXPECT_EQ(back.GetParam(1)->Text(), u"a=y;b=2;");  // the group's header names
  EXPECT_EQ(back.GetParam(2)->Text(), u"a=z;b=3;c=A;");
}

TEST_F(ParamsStream, RowsStreamEdges) {
  TQvParameters empty;
  vcl::TMemoryStream m;
  empty.SaveRowsToStream(m);
  EXPECT_EQ(ToHex(StreamBytes(m)), "01 00");

  static const struct {
    const char* what;
    const char* bytes;
  } bad[] = {
      {"no list begin", "02 00 00"},
      {"no end", "01 02 00 09"},
      {"field count beyond the data", "01 04 FF FF FF 7F 09 08 00"},
      {"cut inside a row", "01 02 01 02 02 06 01 61 00 09 06 05 61"},
  };
  for (const auto& r : bad) {
    SCOPED_TRACE(r.what);
    vcl::TBytesStream s(Hex(r.bytes));
    TQvParameters l;
    EXPECT_THROW(l.LoadRowsFromStream(s), vcl::EReadError);
  }
  // An unregistered class number in a group header raises the library's 1750 and not a read error.
  vcl::TBytesStream unknown(Hex("01 02 01 02 7F 06 01 61 00 08 00"));
  TQvParameters l;
  EXPECT_EQ(QvCode([&] { l.LoadRowsFromStream(unknown); }), 1750);

  // Rows read before a failure stay.
  vcl::TBytesStream partial(Hex("01 02 01 02 02 06 01 61 00 09 06 01 78 09 06"));
  EXPECT_THROW(l.LoadRowsFromStream(partial), vcl::EReadError);
  EXPECT_EQ(l.Count(), 1);

  // A header of many value-less fields followed by many one-byte rows would copy the header for
  // every byte: refused once the fields made outgrow the stream.
  TBytes amplify = Hex("01 04 C8 00 00 00");  // 200 fields ...
  for (int f = 0; f < 200; ++f) {
    const TBytes field = Hex("02 01 06 00 00");  // ... each a list with an empty name
    amplify.insert(amplify.end(), field.begin(), field.end());
  }
  // Read in full, 2000 rows of 200 fields would make 400000 parameters out of 3008 bytes.
  amplify.insert(amplify.end(), 2000, 0x09);  // 2000 rows of no bytes each
  amplify.push_back(0x08);
  amplify.push_back(0x00);
  vcl::TBytesStream a(amplify);
  EXPECT_THROW(l.LoadRowsFromStream(a), vcl::EReadError);
  // The same with a few rows is read.
  TBytes few(amplify.begin(), amplify.begin() + 6 + 200 * 5);
  few.reserve(few.size() + 4);
  few.insert(few.end(), {0x09, 0x09, 0x08, 0x00});
  vcl::TBytesStream f(few);
  l.LoadRowsFromStream(f);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetParam(1)->Count(), 200);

  TQvParameters withObject;
  // The object parameter is a field of a row here; it has no class number, so the row's structure
  // cannot be written.
  withObject.NewFromDataType(dtList, u"r")->NewFromDataType(dtObject, u"o");
  vcl::TMemoryStream o;
  EXPECT_EQ(QvCode([&] { withObject.SaveRowsToStream(o); }), 1750);
}

TEST_F(ParamsStream, SuperStreamChoosesTheForm) {
  TQvParameters one;
  one.NewFromDataType(dtString, u"s")->SetAsString(u"v");
  vcl::TMemoryStream m1;
  one.SaveToSuperStream(m1);
  // One byte of value 0 in front of the ordinary record marks the record form.
  TBytes expected{0};
  const TBytes record = one.SaveToBytes();
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(StreamBytes(m1), expected);

  TQvParameters rows;
  // A list whose members are rows takes the other form: a leading byte 01, then the rows stream,
  // which begins with a 01 of its own.
  AddRow(rows, {}, 1);
  AddRow(rows, {}, 2);
  vcl::TMemoryStream m2;
  rows.SaveToSuperStream(m2);
  EXPECT_EQ(ToHex(StreamBytes(m2)), "01 01 02 01 02 04 06 01 62 00 09 02 01 09 02 02 08 00");

  for (vcl::TMemoryStream* m : {&m1, &m2}) {
    TQvParameters back;
    // Reading starts at the current position, so the stream is rewound first. The leading byte
    // tells the same method which form follows.
    m->SetPosition(0);
    back.LoadFromSuperStream(*m);
    EXPECT_EQ(back.Count(), m == &m1 ? 1 : 2);
  }
  TQvParameters untouched;
  untouched.NewFromDataType(dtString, u"keep");
  // An empty stream is no error and leaves the list as it was.
  vcl::TMemoryStream none;
  untouched.LoadFromSuperStream(none);
  EXPECT_EQ(untouched.Count(), 1);
}

// ---- files and value streams ----

class ParamsFiles : public ParamsStream {
 protected:
  String Path(const char* AName) const { return vcl::Utf8ToString(FFolder.Native(AName)); }
  // The test framework makes a new fixture object for each test, so each test gets a folder of its
  // own and file names cannot clash.
  mirvanetest::TempFolder FFolder{"params-test-"};
};

TEST_F(ParamsFiles, SaveToFileAndLoadFromFile) {
  TQvParameters root;
  FillExample(root);
  root.SaveToFile(Path("props.bin"));
  TQvParameters back;
  back.LoadFromFile(Path("props.bin"));
  EXPECT_TRUE(back.IsSame(&root, ckBasic));

  // A file under two bytes changes nothing; a missing file raises the file stream's error.
  vcl::TMemoryStream one;
  one.WriteBuffer("\x02", 1);
  one.SaveToFile(Path("short.bin"));
  back.LoadFromFile(Path("short.bin"));
  EXPECT_EQ(back.Count(), 4);
  EXPECT_THROW(back.LoadFromFile(Path("missing.bin")), vcl::EFOpenError);
}

TEST_F(ParamsFiles, MemoAndByteArrayValuesThroughStreamsAndFiles) {
  TQvMemoParameter memo;
  memo.SetAsString(u"řádek");
  vcl::TMemoryStream m;
  m.WriteBuffer("0123456789012345678901234567890", 31);  // longer than the text: cut
  memo.SaveDataToStream(m);
  // Five characters of two bytes each; the 31 bytes put in before must not leave a tail.
  EXPECT_EQ(m.Size(), 10);
  TQvMemoParameter memo2;
  // The stream is not rewound after the save, and the load still gives the whole text.
  memo2.LoadDataFromStream(m);
  EXPECT_EQ(memo2.AsString(), u"řádek");
  memo.SaveDataToFile(Path("memo.txt"));
  // Emptied so that the text can only come back from the file.
  memo2.SetAsString(u"");
  memo2.LoadDataFromFile(Path("memo.txt"));
  EXPECT_EQ(memo2.AsString(), u"řádek");

  TQvBytesParameter bytes;
  bytes.SetAsBytes({1, 2, 3});
  bytes.SaveDataToFile(Path("bytes.bin"));
  // Another byte-array class reads what TQvBytesParameter wrote, so the value file is not tied to
  // one class.
  TQvVarBytesParameter bytes2;
  bytes2.LoadDataFromFile(Path("bytes.bin"));
  EXPECT_EQ(bytes2.AsBytes(), (TBytes{1, 2, 3}));
  EXPECT_THROW(bytes2.LoadDataFromFile(Path("missing.bin")), vcl::EFOpenError);
}

}  // namespace
