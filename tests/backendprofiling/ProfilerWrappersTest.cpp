// The "PA", "SRV" and TCP area wrappers over an in-memory repository: class and method names from
// the class descriptors, texts shown as recorded when nothing decodes or opens, and the detail of a
// call (action SQL with parameters, the SQL command of a server call, the hex dump of TCP data), the
// areas that show registered class names, and the registration of every area.
#include <gtest/gtest.h>

#include "backend/NonNativeClient.h"
#include "backend/PersistDescriptor.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "backendprofiling/ProfilerAreas.h"
#include "backendprofiling/ProfilerClassAreas.h"
#include "backendprofiling/ProfilerPSAWrapper.h"
#include "backendprofiling/ProfilerSRVWrapper.h"
#include "backendprofiling/ProfilerTCPWrapper.h"
#include "base/Utf.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerMethodCallData.h"
#include "project/ProfilerProject.h"
#include "runtime/QRLBytes.h"
#include "runtime/QRLGuid.h"

namespace profilerw {
namespace {

using backend::TQvTypeOpen;
using backend::test::TMemoryStore;
using backend::test::TStoragePoolDouble;
using backend::test::TSharedFactoryDouble;
using vcl::String;

// kClass and kRegistered are stored by the fixture; the GUID behind kUnknownPacked is not, which
// gives the rows without a descriptor.
const vcl::TGUID kClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
const vcl::TGUID kRegistered = vcl::GuidOf("{76543210-89AB-CDEF-0123-456789ABCDEF}");
const String kPacked = qrl::QRLGuid::Pack(kClass);
const String kRegisteredPacked = qrl::QRLGuid::Pack(kRegistered);
const String kUnknownPacked = qrl::QRLGuid::Pack(vcl::GuidOf("{99999999-89AB-CDEF-0123-456789ABCDEF}"));
// kRS is character 30, which separates the parameters of a recorded call; kLine stands between
// their blocks in the shown text.
const String kRS(1, vcl::Char(30));
const String kLine = u"\r\n" + String(80, u'-') + u"\r\n";

/// A repository with the persistence class "C" (class action 3 "Recount", object action 12
/// "Reload", the five statements) and the registered class "Registered" whose persistence class is
/// named "PersistName"; kClass is stored as a persistence class only.
class AreaWrappers : public backend::test::DescriptorUnitsTest {
 protected:
  // The storage and factory extensions go into the context before a descriptor opens, because the
  // descriptors get their repository through the context. EXPECT is used here since gtest's fatal
  // ASSERT macros return and cannot stand in a constructor.
  AreaWrappers() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    auto internals = vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>();
    internals->RegisterExtension(backend::LocalStorageSource::IID, FPool);
    internals->RegisterExtension(backend::BackendServiceFactory::IID, vcl::New<TSharedFactoryDouble>(FShared));
    {
      backend::TQvPersistSQLClassDescriptor w(Ctx());
      EXPECT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
      w.BeginUpdate();
      w.SetName(u"C");
      w.SetCmdSelect(u"SELECT * FROM C");
      w.SetCmdAllIDs(u"SELECT ID FROM C");
      w.SetCmdInsert(u"INSERT INTO C");
      w.SetCmdUpdate(u"UPDATE C");
      w.SetCmdDelete(u"DELETE FROM C");
      w.SetCmdClassAction(3, u"EXECUTE PROCEDURE RECOUNT");
      w.SetCmdClassActionName(3, u"Recount");
      // Action 12 has the text {SQL} as its command, the placeholder that the PA detail drops once
      // parameters follow. Action 13 has a command but no name, for the fallback to the recorded
      // method name.
      w.SetCmdObjectAction(12, u"{SQL}");
      w.SetCmdObjectActionName(12, u"Reload");
      w.SetCmdObjectAction(13, u"select 1");
      w.EndUpdate();
    }
    {
      backend::TQvPersistSQLClassDescriptor w(Ctx());
      EXPECT_TRUE(w.Open(kRegistered, TQvTypeOpen::toWriteOnly));
      w.BeginUpdate();
      w.SetName(u"PersistName");
      w.EndUpdate();
    }
  }
  ~AreaWrappers() override {
    backend::CFxNonNativeClient::DeleteClient();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose();
  }
  backend::TQvCustomDescriptor::TAppContext Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }

  // Writes the class descriptor, which is separate from the persistence descriptor of the same ID;
  // tests call it to give a class a second name. ASSERT_TRUE returns from this method alone, so
  // the calling test goes on after a failure.
  void RegisterClass(const vcl::TGUID& AID, const String& AName) {
    backend::TQvClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(AID, TQvTypeOpen::toWriteOnly));
    w.BeginUpdate();
    w.SetName(AName);
    w.EndUpdate();
  }


 public:
  static vcl::IPtr<profiler::IQvProfilerMathodCallData> Call(const String& AArea, const String& AClass,
                                                             const String& AMethod) {
    return vcl::New<profiler::TQvProfilerMathodCallData>(AArea, AClass, AMethod, 1u);
  }

 protected:

  // FPool is built from FStore, and members are initialised in the order of declaration, so FStore
  // has to stay above it.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  std::shared_ptr<TMemoryStore> FShared = std::make_shared<TMemoryStore>();
  vcl::IPtr<TStoragePoolDouble> FPool = vcl::New<TStoragePoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

struct NameRow {
  const char* name;
  String cls;
  String method;
  String shownClass;
  String shownMethod;
};
void PrintTo(const NameRow& ARow, std::ostream* AOs) { *AOs << ARow.name; }
// gtest builds the test name from this, so row names need to be unique within a suite and consist
// of letters, digits and underscores.
std::string RowName(const ::testing::TestParamInfo<NameRow>& AInfo) { return AInfo.param.name; }

// ---- PA ----

class PSANames : public AreaWrappers, public ::testing::WithParamInterface<NameRow> {};

TEST_P(PSANames, ShowsClassAndAction) {
  auto area = vcl::New<TQvProfilerAreaPSA>(Ctx());
  auto call = Call(u"PA", GetParam().cls, GetParam().method);
  EXPECT_EQ(area->GetClassName(call), GetParam().shownClass);
  EXPECT_EQ(area->GetMethodName(call), GetParam().shownMethod);
}

// A recorded method is a base name, a question mark, O or C for an object or class action, the
// number, and then the parameters with no separator: Load?O12a=1 gives Load, object action 12 and
// a=1, shown as Reload(Load). Without an action name the base stands alone. With no base, as in
// ?C4, the text is not decoded and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, PSANames,
    ::testing::Values(NameRow{"ObjectAction", kPacked, u"Load?O12a=1", u"C", u"Reload(Load)"},
                      NameRow{"ClassAction", kPacked, u"Run?C3", u"C", u"Recount(Run)"},
                      NameRow{"ActionWithoutName", kPacked, u"Load?O13", u"C", u"Load"},
                      NameRow{"MissingAction", kPacked, u"Load?O99", u"C", u"Load"},
                      NameRow{"NoDescriptor", kUnknownPacked, u"Load?O12a=1", kUnknownPacked, u"Load"},
                      NameRow{"NoPackedGuid", u"TQvThing", u"Load?O12", u"TQvThing", u"Load"},
                      NameRow{"NotDecoded", kPacked, u"Load", u"C", u"Load"},
                      NameRow{"EmptyBase", kPacked, u"?C4", u"C", u"?C4"}),
    RowName);

struct DetailRow {
  const char* name;
  String method;
  String text;
};
void PrintTo(const DetailRow& ARow, std::ostream* AOs) { *AOs << ARow.name; }
std::string DetailName(const ::testing::TestParamInfo<DetailRow>& AInfo) { return AInfo.param.name; }

class PSADetail : public AreaWrappers, public ::testing::WithParamInterface<DetailRow> {};

TEST_P(PSADetail, ShowsActionSqlAndParameters) {
  auto area = vcl::New<TQvProfilerAreaPSA>(Ctx());
  EXPECT_EQ(area->GetDetailText(Call(u"PA", kPacked, GetParam().method)), GetParam().text);
}

// With the parameters a=1 and b=2, the {SQL} command of action 12 is dropped and the blocks of a
// and b remain; action 13 puts select 1 and a line break in front of the same blocks. With no
// parameters {SQL} itself is shown, so the detail is not empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, PSADetail,
    ::testing::Values(
        DetailRow{"PlaceholderSqlDropped", u"Load?O12a=1" + kRS + u"b=2", u"a:\r\n1" + kLine + u"b:\r\n2"},
        DetailRow{"PlaceholderKeptWithoutParams", u"Load?O12", u"{SQL}"},
        DetailRow{"SqlThenParams", u"Load?O13a=1" + kRS + u"b=2", u"select 1\r\na:\r\n1" + kLine + u"b:\r\n2"},
        DetailRow{"ClassActionSql", u"Run?C3", u"EXECUTE PROCEDURE RECOUNT"},
        DetailRow{"NotDecoded", u"Load", u""}),
    DetailName);

// With no descriptor there is no command to look up, but the parameters come from the method text
// itself and can still be shown.
TEST_F(AreaWrappers, PSADetailWithoutDescriptorShowsParametersOnly) {
  auto area = vcl::New<TQvProfilerAreaPSA>(Ctx());
  EXPECT_EQ(area->GetDetailText(Call(u"PA", kUnknownPacked, u"Load?O12a=1")), u"a:\r\n1");
}

// GetMethodName falls back to Load for the missing action 99, while the detail lets the error out,
// so a caller of GetDetailText has to expect an exception. C12 fails although O12 exists: class
// and object actions are numbered separately.
TEST_F(AreaWrappers, PSADetailOfAMissingActionRaisesTheDescriptorsError) {
  auto area = vcl::New<TQvProfilerAreaPSA>(Ctx());
  EXPECT_THROW(area->GetDetailText(Call(u"PA", kPacked, u"Load?O99")), vcl::Exception);
  EXPECT_THROW(area->GetDetailText(Call(u"PA", kPacked, u"Load?C12")), vcl::Exception);
}

TEST(PSAFormatParams, SplitsAtRecordSeparatorAndFirstEquals) {
  EXPECT_EQ(TQvProfilerAreaPSA::FormatParams(u"a=1"), u"a:\r\n1");
  // The first equals sign splits, so a gets x=y. Spaces are kept, both around the name b and
  // around the value 2.
  EXPECT_EQ(TQvProfilerAreaPSA::FormatParams(u"a=x=y" + kRS + u" b = 2 "), u"a:\r\nx=y" + kLine + u" b :\r\n 2 ");
  // An item without "=" is kept as a name; an empty item still gets its block.
  EXPECT_EQ(TQvProfilerAreaPSA::FormatParams(u"flag" + kRS), u"flag:\r\n" + kLine + u":\r\n");
  // Empty text yields no block at all, whereas the empty item after a separator above does.
  EXPECT_EQ(TQvProfilerAreaPSA::FormatParams(u""), u"");
}

// ---- SRV ----

class SRVNames : public AreaWrappers, public ::testing::WithParamInterface<NameRow> {};

TEST_P(SRVNames, ShowsClassAndCall) {
  auto area = vcl::New<TQvProfilerAreaAppServer>(Ctx());
  auto call = Call(u"SRV", GetParam().cls, GetParam().method);
  EXPECT_EQ(area->GetClassName(call), GetParam().shownClass);
  EXPECT_EQ(area->GetMethodName(call), GetParam().shownMethod);
}

// Execute, ReadNext and BatchExecute have their suffix decoded: Execute?C3 becomes class PA.C and
// method Recount(Execute). The match ignores case, and the text in parentheses keeps the recorded
// spelling. An action without a name leaves (BatchExecute), where PA would show the bare base.
// Load?C3 just loses its suffix, and with an unknown class Execute?C3 stays as recorded.
INSTANTIATE_TEST_SUITE_P(
    Rows, SRVNames,
    ::testing::Values(NameRow{"PlainCall", kPacked, u"Load", u"C", u"Load"},
                      NameRow{"Execute", kPacked, u"Execute?C3", u"PA.C", u"Recount(Execute)"},
                      NameRow{"ExecuteAnyCase", kPacked, u"execute?C3", u"PA.C", u"Recount(execute)"},
                      NameRow{"ReadNextObjectAction", kPacked, u"ReadNext?O12", u"PA.C", u"Reload(ReadNext)"},
                      NameRow{"BatchExecuteUnnamedAction", kPacked, u"BatchExecute?C7", u"PA.C", u"(BatchExecute)"},
                      NameRow{"PlainCallWithSuffix", kPacked, u"Load?C3", u"C", u"Load"},
                      NameRow{"ExecuteNoDescriptor", kUnknownPacked, u"Execute?C3", kUnknownPacked, u"Execute?C3"},
                      NameRow{"NoDescriptor", u"TQvThing", u"Insert", u"TQvThing", u"Insert"},
                      NameRow{"Empty", kPacked, u"", u"C", u""}),
    RowName);

class SRVDetail : public AreaWrappers, public ::testing::WithParamInterface<DetailRow> {};

TEST_P(SRVDetail, ShowsTheCommandOfTheCall) {
  auto area = vcl::New<TQvProfilerAreaAppServer>(Ctx());
  EXPECT_EQ(area->GetDetailText(Call(u"SRV", kPacked, GetParam().method)), GetParam().text);
}

// The call name selects one of the five statements: Load and Test show the select, ObjectCount the
// statement for all IDs, Save the update. Action takes its SQL from the suffix, so C3 gives the
// command of class action 3. Execute is decoded for the name but has no detail.
INSTANTIATE_TEST_SUITE_P(Rows, SRVDetail,
                         ::testing::Values(DetailRow{"Load", u"Load", u"SELECT * FROM C"},
                                           DetailRow{"TestAnyCase", u"tEST", u"SELECT * FROM C"},
                                           DetailRow{"ObjectCount", u"ObjectCount", u"SELECT ID FROM C"},
                                           DetailRow{"Insert", u"Insert", u"INSERT INTO C"},
                                           DetailRow{"Save", u"Save", u"UPDATE C"},
                                           DetailRow{"Delete", u"Delete", u"DELETE FROM C"},
                                           DetailRow{"Action", u"Action?C3", u"EXECUTE PROCEDURE RECOUNT"},
                                           DetailRow{"Other", u"Execute?C3", u""}),
                         DetailName);

TEST_F(AreaWrappers, SRVDetailWithoutDescriptorIsEmptyAndAMissingActionRaises) {
  auto area = vcl::New<TQvProfilerAreaAppServer>(Ctx());
  EXPECT_EQ(area->GetDetailText(Call(u"SRV", kUnknownPacked, u"Load")), u"");
  EXPECT_THROW(area->GetDetailText(Call(u"SRV", kPacked, u"Action?O99")), vcl::Exception);
}

// ---- TCP ----

class TCPNames : public AreaWrappers, public ::testing::WithParamInterface<NameRow> {};

TEST_P(TCPNames, ShowsClassAndCommand) {
  // kRegistered has both names, Registered in the class descriptor and PersistName in the
  // persistence one; the expected row shows that the registered name wins. Both registrations are
  // written before the area is created.
  RegisterClass(kRegistered, u"Registered");
  RegisterClass(kClass, u"");  // a registration without a name gives way to the persistence name
  auto area = vcl::New<TQvProfilerAreaTCP>(Ctx());
  auto call = Call(u"TCP", GetParam().cls, GetParam().method);
  EXPECT_EQ(area->GetClassName(call), GetParam().shownClass);
  EXPECT_EQ(area->GetMethodName(call), GetParam().shownMethod);
}

// The method text is object, call, command number and hex data, parted by question marks. In
// Obj?Call?3?00414243 the number 3 becomes CallMethod and the data is left out of the name. A
// number with no known command, even 99999999999, which exceeds 32 bits, shows Unknown and does
// not raise. Text without a number is shown unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, TCPNames,
    ::testing::Values(
        NameRow{"RegisteredClass", kRegisteredPacked, u"Obj?Call?3?00414243", u"Registered", u"Obj.Call.CallMethod"},
        NameRow{"PersistenceName", kPacked, u"Obj?Ping?5?", u"C", u"Obj.Ping.Ping"},
        NameRow{"UnknownClass", kUnknownPacked, u"Obj?Call?9?00", kUnknownPacked, u"Obj.Call.Unknown"},
        NameRow{"LowerCaseIsNoPackedGuid", vcl::LowerCase(kRegisteredPacked), u"Obj?Call?99999999999?",
                vcl::LowerCase(kRegisteredPacked), u"Obj.Call.Unknown"},
        NameRow{"NoCommand", u"Server", u"Obj?Call", u"Server", u"Obj?Call"}),
    RowName);

// A row has 26 columns: the offset in 0, the bytes in 1 to 24 and their characters in 25.
TEST(TCPHexDump, OneRowOfFourBytes) {
  const auto rows = TQvProfilerAreaTCP::HexDump(u"00414243");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], u"00000000:");
  EXPECT_EQ(rows[0][1], u"00");
  EXPECT_EQ(rows[0][2], u"41");
  EXPECT_EQ(rows[0][4], u"43");
  // Columns past the last byte are present but empty, so a short row keeps the layout of a full
  // one. Byte 00 appears as a dot in the text column.
  for (size_t j = 5; j <= 24; ++j) EXPECT_EQ(rows[0][j], u"") << j;
  EXPECT_EQ(rows[0][25], u".ABC");
}

TEST(TCPHexDump, RowsOf24Bytes) {
  const String full = qrl::QRLBuffer::BinToHex(vcl::TBytes(24, 0xFF));
  auto rows = TQvProfilerAreaTCP::HexDump(full);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][24], u"FF");
  EXPECT_EQ(rows[0][25], String(24, vcl::Char(0xFF)));

  // The 25th byte starts a row at offset 24, which is 18 in hex. Lower-case digits are accepted
  // and shown in upper case.
  rows = TQvProfilerAreaTCP::HexDump(full + u"0a");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], u"00000018:");
  EXPECT_EQ(rows[1][1], u"0A");
  EXPECT_EQ(rows[1][2], u"");
  // Unlike byte 00, a line feed is passed through as it is, so the text column can contain line
  // breaks.
  EXPECT_EQ(rows[1][25], u"\n");
}

TEST(TCPHexDump, NoDataNoRowsAndBadDigitsRaise) {
  EXPECT_TRUE(TQvProfilerAreaTCP::HexDump(u"").empty());
  EXPECT_TRUE(TQvProfilerAreaTCP::HexDump(u"4").empty());  // a lone digit is no byte
  EXPECT_THROW(TQvProfilerAreaTCP::HexDump(u"41zz"), qrl::QRLBuffer::EHexadecimalConversion);
}

TEST_F(AreaWrappers, TCPDetailRowsComeFromTheMethodText) {
  auto area = vcl::New<TQvProfilerAreaTCP>(Ctx());
  const auto rows = area->GetDetailRows(Call(u"TCP", u"x", u"Obj?Call?3?00414243"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][25], u".ABC");
  EXPECT_TRUE(area->GetDetailRows(Call(u"TCP", u"x", u"Obj?Call")).empty());
}

// A call that carried megabytes shows its command and its data like any other.
TEST_F(AreaWrappers, TCPCallsWithMegabytesOfDataShowTheirCommandAndData) {
  auto area = vcl::New<TQvProfilerAreaTCP>(Ctx());
  // About six million digits, 3 MB of bytes, follow the command number; a matcher that recursed
  // for each character could run out of stack here.
  EXPECT_EQ(area->GetMethodName(Call(u"TCP", u"x", u"Obj?Call?3?" + String(6 * 1024 * 1024, u'4'))),
            u"Obj.Call.CallMethod");
  // 2 * 24 * 40000 digits are 960000 bytes, hence 40000 rows of 24. The last row starts at 39999 *
  // 24 = 959976, in hex EA5E8, and its bytes 44 are the letter D.
  const auto rows = area->GetDetailRows(Call(u"TCP", u"x", u"Obj?Call?3?" + String(2 * 24 * 40000, u'4')));
  ASSERT_EQ(rows.size(), 40000u);
  EXPECT_EQ(rows.back()[0], u"000EA5E8:");
  EXPECT_EQ(rows.back()[25], String(24, u'D'));
}

TEST_F(AreaWrappers, AreasAndColours) {
  const vcl::IPtr<profiler::IQvProfilerArea> areas[] = {vcl::New<TQvProfilerAreaPSA>(Ctx()),
                                                        vcl::New<TQvProfilerAreaAppServer>(Ctx()),
                                                        vcl::New<TQvProfilerAreaTCP>(Ctx())};
  const char16_t* const codes[] = {u"PA", u"SRV", u"TCP"};
  const char16_t* const names[] = {u"PersistAction", u"ApplicationServer", u"TCP/IP"};
  const uint32_t colours[] = {0xFFFFFF, 0x7DC1FF, 0xC8C8FF};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(areas[i]->GetArea(), codes[i]);
    EXPECT_EQ(areas[i]->GetFullAreaName(), names[i]);
    EXPECT_EQ(areas[i]->GetBackgroundColor(), colours[i]);
    EXPECT_EQ(areas[i]->GetFontColor(), profiler::clWindowText);
  }
}

// ---- BO, ROL, DT, SCR ----

struct ClassRow {
  const char* name;
  String cls;
  String bo;      // shown by "BO"
  String packed;  // shown by "ROL" and "DT"
  String scr;     // shown by "SCR"
};
void PrintTo(const ClassRow& ARow, std::ostream* AOs) { *AOs << ARow.name; }

class ClassNames : public AreaWrappers, public ::testing::WithParamInterface<ClassRow> {};

TEST_P(ClassNames, ShowTheRegisteredName) {
  RegisterClass(kRegistered, u"Registered");
  RegisterClass(kClass, u"");
  const ClassRow& row = GetParam();
  // One call serves all four areas although it is recorded as BO, since the class text alone
  // decides the name.
  auto call = Call(u"BO", row.cls, u"m");
  EXPECT_EQ(vcl::New<TQvProfilerAreaBO>(Ctx())->GetClassName(call), row.bo);
  EXPECT_EQ(vcl::New<TQvProfilerAreaRoll>(Ctx())->GetClassName(call), row.packed);
  EXPECT_EQ(vcl::New<TQvProfilerAreaDataSet>(Ctx())->GetClassName(call), row.packed);
  EXPECT_EQ(vcl::New<TQvProfilerAreaSCR>(Ctx())->GetClassName(call), row.scr);
}

const String kLower = vcl::LowerCase(kRegisteredPacked);
const String kNullPacked = String(26, u'0');

// A class registered with an empty name is shown as empty here, whereas TCP turns to the
// persistence name. 25 characters are one short of a packed GUID, and 26 zeros stand for the null
// GUID; both are shown as recorded.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassNames,
    ::testing::Values(ClassRow{"Registered", kRegisteredPacked, u"Registered", u"Registered", u"Registered"},
                      ClassRow{"EmptyName", kPacked, u"", u"", u""},
                      ClassRow{"NotRegistered", kUnknownPacked, kUnknownPacked, kUnknownPacked, kUnknownPacked},
                      ClassRow{"Short", kRegisteredPacked.substr(0, 25), kRegisteredPacked.substr(0, 25),
                               kRegisteredPacked.substr(0, 25), kRegisteredPacked.substr(0, 25)},
                      // Lower case unpacks like upper case, but is no valid packed GUID.
                      ClassRow{"LowerCase", kLower, u"Registered", kLower, u"Registered"},
                      ClassRow{"NullGuid", kNullPacked, kNullPacked, kNullPacked, kNullPacked}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

class SCRMethods : public AreaWrappers, public ::testing::WithParamInterface<std::pair<String, String>> {};

TEST_P(SCRMethods, SpellOutNameMethodAndKind) {
  auto area = vcl::New<TQvProfilerAreaSCR>(Ctx());
  EXPECT_EQ(area->GetMethodName(Call(u"SCR", u"x", GetParam().first)), GetParam().second);
}

// The text is matched as name, method and kind number. The name takes as much as it can, so
// a?b?c?1 gives a?b, c and 1, and the match may lie inside longer text, as in x doc?Run?2 y. Kind
// -1 adds nothing after the method, while 7 and -2 show unknown. The literal with -1 is split
// because two question marks and a minus in a row would form a trigraph in older C++.
INSTANTIATE_TEST_SUITE_P(Rows, SCRMethods,
                         ::testing::Values(std::pair<String, String>{u"doc?Run?1", u"doc.Run.businessObject"},
                                           std::pair<String, String>{u"doc?" u"?-1", u"doc."},
                                           std::pair<String, String>{u"doc?Run?7", u"doc.Run.unknown"},
                                           std::pair<String, String>{u"doc?Run?256", u"doc.Run.lib"},
                                           std::pair<String, String>{u"doc?Run?-2", u"doc.Run.unknown"},
                                           std::pair<String, String>{u"x doc?Run?2 y", u"doc.Run.site"},
                                           std::pair<String, String>{u"a?b?c?1", u"a?b.c.businessObject"},
                                           std::pair<String, String>{u"s?m?5", u"s.m.service"}));

TEST_F(AreaWrappers, SCRMethodWithoutTheShapeOrWithAKindOutOfRangeRaises) {
  auto area = vcl::New<TQvProfilerAreaSCR>(Ctx());
  // A try block stands in for EXPECT_THROW because the message is checked too, and it has to quote
  // both the text and the pattern.
  try {
    area->GetMethodName(vcl::New<profiler::TQvProfilerMathodCallData>(u"SCR", u"x", u"doc?Run", 1u));
    FAIL() << "no error";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"RegEx: doc?Run doesnt match (\\S+)"), String::npos) << vcl::StringToUtf8(e.Message());
  }
  // The shape fits here, but the kind does not fit an integer of 32 bits, which is a conversion
  // error; TCP shows Unknown for the same number.
  EXPECT_THROW(area->GetMethodName(vcl::New<profiler::TQvProfilerMathodCallData>(u"SCR", u"x", u"a?b?99999999999", 1u)),
               vcl::EConvertError);
  // The area stays usable.
  EXPECT_EQ(area->GetMethodName(vcl::New<profiler::TQvProfilerMathodCallData>(u"SCR", u"x", u"a?b?3", 1u)), u"a.b.roll");
}

// ---- registration ----

class AreaRegistration : public AreaWrappers {
 protected:
  // The base constructor has already created FCtx, so the profiler service can be added to it here
  // and fetched back through the interface the areas are registered with.
  AreaRegistration() {
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        profiler::IQvProfilerACe::IID, vcl::New<profiler::TQvProfilerACe>());
    FAce = vcl::IPtr<qrl::IQvApplicationContext>(FCtx)->GetExtension<profiler::IQvProfilerACe>();
  }
  vcl::IPtr<profiler::IQvProfilerACe> FAce;
};

struct AreaRow {
  const char16_t* code;
  const char16_t* fullName;
  uint32_t colour;
};

// The code identifies an area; colours repeat, for instance 0x95BAD3 for SG, CPNT, DT and DP. A
// newly registered area needs a row here to be checked, as the test looks up just the codes
// listed.
const AreaRow kAreas[] = {
    {u"BO", u"BusinessObject", 0x7EFF98},   {u"PA", u"PersistAction", 0xFFFFFF},
    {u"SCR", u"Skripting", 0xFFD8D8},       {u"TCP", u"TCP/IP", 0xC8C8FF},
    {u"ROL", u"Rolls", 0x8CFFFF},           {u"PCH", u"PersistChannel", 0xC1FFFF},
    {u"SRV", u"ApplicationServer", 0x7DC1FF}, {u"ALA", u"ActionListAction", 0xF0F0F0},
    {u"SITE", u"Site", 0xC9C994},           {u"SG", u"ShowGrid", 0x95BAD3},
    {u"UF", u"UserForm", 0xE8DCE3},         {u"E", u"Exception", 0xAED5DA},
    {u"RC", u"RestoreConnection", 0xD7FFFF}, {u"UC", u"UpdateConnection", 0xB7FFC5},
    {u"FR", u"Frame", 0xF2FF79},            {u"SH", u"Shell", 0x9696FF},
    {u"CRP", u"CRPlanning", 0xFFF095},      {u"SCM", u"SCM", 0xFFDD7D},
    {u"UI", u"UserInteraction", 0xCDB0C2},  {u"AST", u"AutoServerTask", 0xD7D7D7},
    {u"SM", u"ServiceManager", 0xABFF7E},   {u"CPNT", u"Component", 0x95BAD3},
    {u"DT", u"DataSet", 0x95BAD3},          {u"DP", u"DataProtection", 0x95BAD3},
    {u"DSQL", u"Dynamic SQL", 0x88A9BF},    {u"CH", u"Cache", 0xC0A689},
    {u"WA", u"WebAPI", 0xCDB0C2},           {u"BND", u"Backend", 0xC6D6FF},
};

TEST_F(AreaRegistration, RegistersEveryAreaWithItsNameAndColour) {
  RegisterProfilerAreas(FAce, Ctx());
  for (const AreaRow& row : kAreas) {
    auto area = FAce.As<profiler::IQvProfilerACeController>()->FindArea(row.code);
    EXPECT_EQ(area->GetArea(), row.code);
    EXPECT_EQ(area->GetFullAreaName(), row.fullName) << vcl::StringToUtf8(row.code);
    EXPECT_EQ(area->GetBackgroundColor(), row.colour) << vcl::StringToUtf8(row.code);
    EXPECT_EQ(area->GetFontColor(), profiler::clWindowText);
  }
  // The registered areas read the repository of the context given.
  auto pa = FAce.As<profiler::IQvProfilerACeController>()->FindArea(u"PA");
  EXPECT_EQ(pa->GetClassName(Call(u"PA", kPacked, u"Load")), u"C");
}

TEST_F(AreaRegistration, RefusesANullServiceAndASecondRegistration) {
  EXPECT_THROW(RegisterProfilerAreas(nullptr, Ctx()), vcl::EAssertionFailed);
  auto controller = FAce.As<profiler::IQvProfilerACeController>();
  // SRV is taken before the run, so registration stops with an error when it gets there. Nothing
  // is rolled back: PCH, registered earlier, stays, SRV keeps the first entry, and ALA is not
  // reached.
  controller->RegisterArea(vcl::New<TQvProfilerAreaPlain>(u"SRV", u"Mine", 0u));
  EXPECT_THROW(RegisterProfilerAreas(FAce, Ctx()), vcl::EAssertionFailed);
  EXPECT_EQ(controller->FindArea(u"PCH")->GetFullAreaName(), u"PersistChannel");  // before SRV
  EXPECT_EQ(controller->FindArea(u"SRV")->GetFullAreaName(), u"Mine");
  // FindArea still returns an area for a code that is not registered, so the name is compared and
  // not the pointer.
  EXPECT_NE(controller->FindArea(u"ALA")->GetFullAreaName(), u"ActionListAction");  // after SRV
}

/// Exposes the profiler project's registration of its service.
class TProfilerProjectProbe : public project::TQvProfilerProject {
 public:
  using project::TQvProfilerProject::DoRegisterAplicationContextExtensions;
};

TEST_F(AreaWrappers, TheProfilerProjectRegistersTheAreasThroughTheUnitsHook) {
  // The hook is shared state outside the fixture. The scope guard removes it when the test ends,
  // even on an early exit, so the test without the hook does not depend on the order of tests.
  InitializeProfilerAreasUnit();
  vcl::TScopeExit clear([] { FinalizeProfilerAreasUnit(); });
  auto extension = vcl::New<TProfilerProjectProbe>();
  extension->DoRegisterAplicationContextExtensions(nullptr, Ctx());
  auto ace = vcl::IPtr<qrl::IQvApplicationContext>(FCtx)->GetExtension<profiler::IQvProfilerACe>();
  EXPECT_EQ(ace.As<profiler::IQvProfilerACeController>()->FindArea(u"BND")->GetFullAreaName(), u"Backend");
}

TEST_F(AreaWrappers, WithoutTheHookTheProfilerProjectRegistersNoAreas) {
  auto extension = vcl::New<TProfilerProjectProbe>();
  extension->DoRegisterAplicationContextExtensions(nullptr, Ctx());
  auto ace = vcl::IPtr<qrl::IQvApplicationContext>(FCtx)->GetExtension<profiler::IQvProfilerACe>();
  EXPECT_NE(ace.As<profiler::IQvProfilerACeController>()->FindArea(u"BND")->GetFullAreaName(), u"Backend");
}

}  // namespace
}  // namespace profilerw
