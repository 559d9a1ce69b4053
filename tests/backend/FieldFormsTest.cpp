// The wire and stream forms that the field lists of the backend's commands, messages, records and
// descriptors produce, pinned byte for byte: every class is written with known values and compared
// with the bytes it was written as before its fields were declared in one list. Reading the pinned
// bytes back and writing them again gives the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "backend/DbTypes.h"
#include "backend/ModuleDescriptor.h"
#include "backend/PersistDescriptor.h"
#include "backend/Repos.h"
#include "base/Rtti.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "runtime/QvApplicationContext.h"

namespace backend {
namespace {

using vcl::IPtr;
using vcl::String;

// Within each group of this GUID no two bytes are equal, so a change in the byte order of a group
// changes the pinned bytes.
const vcl::TGUID kFieldFormsClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// A second identity for rows that need a different one, such as the small bitmap beside the large
// one. Its groups repeat a single byte, so it says nothing about byte order; kFieldFormsClass
// covers that.
const vcl::TGUID kOther = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");

// Writes two lowercase digits for a byte, high half first, so 10 becomes 0a and 250 becomes fa.
// The pinned strings are compared as text and must keep this form: lowercase, no spaces. Empty
// input gives an empty string.
std::string Hex(const vcl::TBytes& ABytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : ABytes) {
    // The byte is unsigned, so the shift gives 0 to 15 and stays inside the digit table: 250 >> 4
    // is 15, which is f, and 250 & 15 is 10, which is a.
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Parameters for the insert and update rows, one text and one integer. A new buffer is built on
// each call, so no row can see changes made through another.
IPtr<qrl::IRc<TQvInputRowBuffer>> Params() {
  auto* p = new TQvInputRowBuffer();
  // The identifier is text, so its leading zeros are part of the value and must survive writing
  // and reading.
  p->NewStrData(u"ID", u"0000000042");
  p->NewIntData(u"N", 7);
  p->Structure().SetStructureCheckSum(u"PARAMS");  // a fixed identity instead of a random one
  return qrl::TRc<TQvInputRowBuffer>::New(p);
}

// The fields are added through TQvInputRowBuffer, but the result is typed by TQvRowBuffer, the row
// type that TLoadEntityMsg is created with here. The three fields cover text, a 64-bit integer and
// binary data.
IPtr<qrl::IRc<TQvRowBuffer>> Row() {
  auto* row = new TQvInputRowBuffer();
  row->NewStrData(u"NAME", u"Novák");
  // Too large for 32 bits, whose unsigned limit is 4294967295. A form that kept only the low 32
  // bits would read back 705032704.
  row->NewInt64Data(u"BIG", 5000000000LL);
  // 250 lies above 127, so handling the bytes as signed characters would show.
  row->NewBlobData(u"PHOTO", vcl::TBytes{1, 2, 250});
  // Fixed for the same reason as in Params, and set after the fields and values are in. Keep that
  // order when adding a field, because the pinned bytes were made with it.
  row->Structure().SetStructureCheckSum(u"ROW");
  return qrl::TRc<TQvRowBuffer>::New(row);
}

// A result set of one row with one integer field, Count = 41. The structure is finished first,
// then the row is added, and the checksum is fixed last.
IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> Rows() {
  auto rows = qrl::TRc<TQvParamMultiRowsBuffer>::New(new TQvParamMultiRowsBuffer());
  // A reference into the buffer that rows holds, so it may be used only while rows is alive.
  auto& s = rows->Get()->Structure();
  s.BeginUpdate();
  s.AddNewField()->Init(u"Count", core::dtInteger, 0);
  // Called once the field is in place and before NewRow, so the row is made over a finished
  // structure.
  s.CalculateRecordSize();
  s.EndUpdate();
  rows->Get()->NewRow();
  // Fields are addressed by position here, and 0 is Count, the only one.
  rows->Get()->SetIntData(0, 41);
  s.SetStructureCheckSum(u"ROWS");
  return rows;
}

// Builds the action that the execute and prepare commands carry. The values differ from one
// another where their types allow, so that two fields written in the wrong order would change the
// bytes. AWithBatch adds one batch row on top of the same action, which gives the form with batch
// rows and the form without.
TActionItem Action(bool AWithBatch) {
  TActionItem a = TActionItem::Create(kFieldFormsClass, 12, true);
  // The callback fills the parameter buffer in place. Params is dereferenced at the end of this
  // function, so it has to be set by then. The accented text makes the pinned bytes depend on how
  // letters outside ASCII are written.
  a.WithParams([](TQvInputRowBuffer& AP) { AP.NewStrData(u"NAME", u"Žluťoučký kůň"); });
  a.ObjId = TMaybe<String>::Create(false, u"0000000007");
  a.CheckOneRowAffected = true;
  a.SQL = u"update T set A = :A";
  a.DataSizeLimit = 77;
  a.UnstableInputParameters = true;
  if (AWithBatch) {
    // p ends with this block, while the action is written much later. AppendBatchRow therefore has
    // to take what it needs from p during the call.
    core::TQvParameters p;
    p.NewFromDataType(core::dtString, u"A")->SetAsString(u"x");
    a.AppendBatchRow(&p);
    // BatchRows is dereferenced only in this branch, after AppendBatchRow has added a row. The
    // batch has a structure of its own, so it needs its own fixed checksum besides the one for
    // Params.
    a.BatchRows->Get()->Structure().SetStructureCheckSum(u"BATCH");
  }
  // Without a fixed value the identity would be random, and the bytes would differ from run to
  // run.
  a.Params->Get()->Structure().SetStructureCheckSum(u"PARAMS");
  return a;
}

// TExecuteActionNextDataCmd, TExecuteActionMsg and TPrepareActionMsg all carry this result, so the
// same content is pinned under three classes.
TActionResult Result() { return TActionResult::Create(Rows(), 2, true, 1000, u"H1"); }

// A row sets one of cmd and msg and leaves the other as nullptr. The test looks at cmd first and
// calls msg otherwise, so a row with neither would throw std::bad_function_call. The functions
// delay creation: the table is filled during static initialization, before the fixture has
// initialized the backend units, and no command or message may be made that early.
struct WireRow {
  const char* title;
  std::function<IPtr<ICmd>()> cmd;  // a command, or
  std::function<IPtr<IMsg>()> msg;  // a message
  // The whole frame as Hex prints it. Neighbouring literals join into one string, so the line
  // breaks in the table carry no meaning.
  const char* hex;
};

// Holds no state of its own. It brackets the whole suite with the setup and teardown of the units,
// which therefore run once and not around each test.
class FieldForms : public ::testing::Test {
 protected:
  // The parameters unit of core comes first, then the backend units. A test that serializes a
  // class from another unit needs that unit's initialization added here.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
    InitializeBackendReposUnit();
    InitializeBackendDescriptorUnit();
    InitializeBackendPersistDescriptorUnit();
  }
  // Takes the backend units down in the reverse of the order they were set up, so a unit goes
  // before those that were initialized ahead of it. A unit added above needs its counterpart at
  // the mirrored place.
  static void TearDownTestSuite() {
    FinalizeBackendPersistDescriptorUnit();
    FinalizeBackendDescriptorUnit();
    FinalizeBackendReposUnit();
    FinalizeBackendDbUnit();
    FinalizeBackendTypesUnit();
  }
};

// Each row stands alone, so the order does not matter. Some classes appear more than once because
// their form depends on the content: TOptionalMsg with and without a message inside, TValueMsg for
// an Integer, a Double, a Null and an array, TExecuteActionCmd with and without batch rows. When a
// field list changes on purpose, the rows of the classes that use it have to change too, and peers
// that still speak the old form will not agree with the new one.
const WireRow kWireRows[] = {
    {"TEmptyCmd", [] { return IPtr<ICmd>(TEmptyCmd::New()); }, nullptr,
     "190000004d7309000000540045006d0070007400790043006d00640045"},
    {"TBatchCmd", [] { return IPtr<ICmd>(TBatchCmd::New({TEmptyCmd::New(), TNopeCmd::New()})); }, nullptr,
     "4a0000004d730900000054004200610074006300680043006d00640069020000007309000000540045006d0070007400"
     "790043006d006400730800000054004e006f007000650043006d00640045"},
    {"TNestedCmd", [] { return IPtr<ICmd>(TNestedCmd::New(u"P", TNopeCmd::New(), TReleaseSessionCmd::New())); },
     nullptr,
     "600000004d730a00000054004e006500730074006500640043006d00640073010000005000730800000054004e006f00"
     "7000650043006d00640073120000005400520065006c006500610073006500530065007300730069006f006e0043006d"
     "00640045"},
    {"TWithLockCmd", [] { return IPtr<ICmd>(TWithLockCmd::New(u"Zámek", TEmptyCmd::New())); }, nullptr,
     "450000004d730c000000540057006900740068004c006f0063006b0043006d00640073050000005a00e1006d0065006b"
     "007309000000540045006d0070007400790043006d00640045"},
    {"TNopeCmd", [] { return IPtr<ICmd>(TNopeCmd::New()); }, nullptr,
     "170000004d730800000054004e006f007000650043006d00640045"},
    {"TReleaseSessionCmd", [] { return IPtr<ICmd>(TReleaseSessionCmd::New()); }, nullptr,
     "2b0000004d73120000005400520065006c006500610073006500530065007300730069006f006e0043006d00640045"},
    {"TEmptyMsg", nullptr, [] { return IPtr<IMsg>(TEmptyMsg::New()); },
     "190000004d7309000000540045006d007000740079004d007300670045"},
    {"TBatchMsg", nullptr, [] { return IPtr<IMsg>(TBatchMsg::New({TValueMsg::New(1), TCachedMsg::New(u"k")})); },
     "5c0000004d73090000005400420061007400630068004d0073006700690200000073090000005400560061006c007500"
     "65004d007300670076030001000000730a00000054004300610063006800650064004d007300670073010000006b0045"},
    {"TNestedMsg", nullptr, [] { return IPtr<IMsg>(TNestedMsg::New(TEmptyMsg::New(), TValueMsg::New(u"x"))); },
     "520000004d730a00000054004e00650073007400650064004d00730067007309000000540045006d007000740079004d"
     "007300670073090000005400560061006c00750065004d007300670076020101000000780045"},
    {"TOptionalMsg none", nullptr, [] { return IPtr<IMsg>(TOptionalMsg::New(nullptr)); },
     "210000004d730c00000054004f007000740069006f006e0061006c004d0073006700620045"},
    {"TOptionalMsg some", nullptr, [] { return IPtr<IMsg>(TOptionalMsg::New(TEmptyMsg::New())); },
     "380000004d730c00000054004f007000740069006f006e0061006c004d007300670062017309000000540045006d0070"
     "00740079004d007300670045"},
    {"TCachedMsg", nullptr, [] { return IPtr<IMsg>(TCachedMsg::New(u"klíč")); },
     "280000004d730a00000054004300610063006800650064004d007300670073040000006b006c00ed000d0145"},
    {"TValueMsg Integer", nullptr, [] { return IPtr<IMsg>(TValueMsg::New(-5)); },
     "200000004d73090000005400560061006c00750065004d0073006700760300fbffffff45"},
    {"TValueMsg Double", nullptr, [] { return IPtr<IMsg>(TValueMsg::New(2.5)); },
     "240000004d73090000005400560061006c00750065004d0073006700760500000000000000044045"},
    {"TValueMsg Null", nullptr, [] { return IPtr<IMsg>(TValueMsg::New(vcl::Null())); },
     "1c0000004d73090000005400560061006c00750065004d007300670076010045"},
    {"TValueMsg array", nullptr,
     [] { return IPtr<IMsg>(TValueMsg::New(vcl::VarArrayOf({vcl::Variant(1), vcl::Variant(u"a")}))); },
     "360000004d73090000005400560061006c00750065004d0073006700760c200100000000000000010000000300010000"
     "00020101000000610045"},
    {"TStartTransactionCmd", [] { return IPtr<ICmd>(TStartTransactionCmd::New(TQvTransactionType::taBackup)); },
     nullptr,
     "340000004d73140000005400530074006100720074005400720061006e00730061006300740069006f006e0043006d00"
     "6400690500000045"},
    {"TCommitTransactionCmd", [] { return IPtr<ICmd>(TCommitTransactionCmd::New()); }, nullptr,
     "310000004d7315000000540043006f006d006d00690074005400720061006e00730061006300740069006f006e004300"
     "6d00640045"},
    {"TRollbackTransactionCmd", [] { return IPtr<ICmd>(TRollbackTransactionCmd::New()); }, nullptr,
     "350000004d7317000000540052006f006c006c006200610063006b005400720061006e00730061006300740069006f00"
     "6e0043006d00640045"},
    {"TLoadEntityCmd", [] { return IPtr<ICmd>(TLoadEntityCmd::New(kFieldFormsClass, u"0000000042", true)); }, nullptr,
     "4f0000004d730e00000054004c006f006100640045006e00740069007400790043006d0064006767452301ab89efcd01"
     "23456789abcdef730a0000003000300030003000300030003000300034003200620145"},
    {"TEntityExistsCmd", [] { return IPtr<ICmd>(TEntityExistsCmd::New(kFieldFormsClass, u"0000000042")); }, nullptr,
     "510000004d7310000000540045006e00740069007400790045007800690073007400730043006d0064006767452301ab"
     "89efcd0123456789abcdef730a000000300030003000300030003000300030003400320045"},
    {"TDeleteEntityCmd", [] { return IPtr<ICmd>(TDeleteEntityCmd::New(kFieldFormsClass, u"0000000042", 3)); }, nullptr,
     "560000004d73100000005400440065006c0065007400650045006e00740069007400790043006d0064006767452301ab"
     "89efcd0123456789abcdef730a0000003000300030003000300030003000300034003200690300000045"},
    {"TInsertEntityCmd", [] { return IPtr<ICmd>(TInsertEntityCmd::New(kFieldFormsClass, Params())); }, nullptr,
     "bc0000004d7310000000540049006e00730065007200740045006e00740069007400790043006d0064006767452301ab"
     "89efcd0123456789abcdef69000000006201690200000073020000004900440069010000006919000000690000000069"
     "0000000073010000004e006903000000690500000069190000006900000000691e000000730600000050004100520041"
     "004d005300691e000000781e0000001400000030003000300030003000300030003000340032004e070000004e620045"},
    {"TUpdateEntityCmd", [] { return IPtr<ICmd>(TUpdateEntityCmd::New(kOther, Params())); }, nullptr,
     "bc0000004d7310000000540055007000640061007400650045006e00740069007400790043006d006400671111111122"
     "223333444455555555555569000000006201690200000073020000004900440069010000006919000000690000000069"
     "0000000073010000004e006903000000690500000069190000006900000000691e000000730600000050004100520041"
     "004d005300691e000000781e0000001400000030003000300030003000300030003000340032004e070000004e620045"},
    {"TEntityCountCmd", [] { return IPtr<ICmd>(TEntityCountCmd::New(kFieldFormsClass)); }, nullptr,
     "360000004d730f000000540045006e00740069007400790043006f0075006e00740043006d0064006767452301ab89ef"
     "cd0123456789abcdef45"},
    {"TExecuteActionCmd", [] { return IPtr<ICmd>(TExecuteActionCmd::New(Action(false))); }, nullptr,
     "fe0000004d73110000005400450078006500630075007400650041006300740069006f006e0043006d00640067674523"
     "01ab89efcd0123456789abcdef690c00000069000000006201690100000073040000004e0041004d0045006901000000"
     "691f00000069000000006900000000691f000000730600000050004100520041004d005300691f000000781f0000001a"
     "0000007d016c00750065016f0075000d016b00fd0020006b006f0148014e62006201730a000000300030003000300030"
     "003000300030003000370062006201731300000075007000640061007400650020005400200073006500740020004100"
     "20003d0020003a004100694d000000620145"},
    {"TExecuteActionCmd with batch rows", [] { return IPtr<ICmd>(TExecuteActionCmd::New(Action(true))); }, nullptr,
     "5e0100004d73110000005400450078006500630075007400650041006300740069006f006e0043006d00640067674523"
     "01ab89efcd0123456789abcdef690c00000069000000006201690100000073040000004e0041004d0045006901000000"
     "691f00000069000000006900000000691f000000730600000050004100520041004d005300691f000000781f0000001a"
     "0000007d016c00750065016f0075000d016b00fd0020006b006f0148014e62006201730a000000300030003000300030"
     "00300030003000300037006201690200000062016901000000730100000041006901000000690d000000690000000069"
     "00000000690d0000007305000000420041005400430048006901000000780d0000000200000001000000000000004e62"
     "016902000000780200000078006201731300000075007000640061007400650020005400200073006500740020004100"
     "20003d0020003a004100694d000000620145"},
    {"TExecuteActionNextDataCmd", [] { return IPtr<ICmd>(TExecuteActionNextDataCmd::New(Result())); }, nullptr,
     "a00000004d73190000005400450078006500630075007400650041006300740069006f006e004e006500780074004400"
     "61007400610043006d006400690100000062016901000000730500000043006f0075006e007400690300000069050000"
     "00690000000069000000006905000000730400000052004f005700530069010000007805000000290000004e62006902"
     "000000620173020000004800310069e803000045"},
    {"TCreateOIDCmd", [] { return IPtr<ICmd>(TCreateOIDCmd::New(kFieldFormsClass)); }, nullptr,
     "320000004d730d00000054004300720065006100740065004f004900440043006d0064006767452301ab89efcd012345"
     "6789abcdef45"},
    {"TGetDBVersionCmd", [] { return IPtr<ICmd>(TGetDBVersionCmd::New()); }, nullptr,
     "270000004d7310000000540047006500740044004200560065007200730069006f006e0043006d00640045"},
    {"TSetClientIdentifierCmd", [] { return IPtr<ICmd>(TSetClientIdentifierCmd::New(u"klient")); }, nullptr,
     "460000004d7317000000540053006500740043006c00690065006e0074004900640065006e0074006900660069006500"
     "720043006d00640073060000006b006c00690065006e00740045"},
    {"TCreateDatabaseCmd", [] { return IPtr<ICmd>(TCreateDatabaseCmd::New(kFieldFormsClass)); }, nullptr,
     "3c0000004d731200000054004300720065006100740065004400610074006100620061007300650043006d0064006767"
     "452301ab89efcd0123456789abcdef45"},
    {"TDropDatabaseCmd", [] { return IPtr<ICmd>(TDropDatabaseCmd::New(kOther)); }, nullptr,
     "380000004d73100000005400440072006f0070004400610074006100620061007300650043006d006400671111111122"
     "223333444455555555555545"},
    {"TPrepareActionCmd", [] { return IPtr<ICmd>(TPrepareActionCmd::New(Action(false))); }, nullptr,
     "fe0000004d73110000005400500072006500700061007200650041006300740069006f006e0043006d00640067674523"
     "01ab89efcd0123456789abcdef690c00000069000000006201690100000073040000004e0041004d0045006901000000"
     "691f00000069000000006900000000691f000000730600000050004100520041004d005300691f000000781f0000001a"
     "0000007d016c00750065016f0075000d016b00fd0020006b006f0148014e62006201730a000000300030003000300030"
     "003000300030003000370062006201731300000075007000640061007400650020005400200073006500740020004100"
     "20003d0020003a004100694d000000620145"},
    {"TSetRunningTestsCmd", [] { return IPtr<ICmd>(TSetRunningTestsCmd::New(true)); }, nullptr,
     "2f0000004d73130000005400530065007400520075006e006e0069006e0067005400650073007400730043006d006400"
     "620145"},
    {"TTestConnectionCmd", [] { return IPtr<ICmd>(TTestConnectionCmd::New(u"db=x")); }, nullptr,
     "380000004d73120000005400540065007300740043006f006e006e0065006300740069006f006e0043006d0064007304"
     "000000640062003d00780045"},
    {"TLoadEntityMsg", nullptr, [] { return IPtr<IMsg>(TLoadEntityMsg::New(Row(), u"key")); },
     "eb0000004d730e00000054004c006f006100640045006e0074006900740079004d007300670069000000006201690300"
     "000073040000004e0041004d0045006901000000690f0000006900000000690000000073030000004200490047006919"
     "0000006909000000690f00000069000000007305000000500048004f0054004f00690d000000690d0000006918000000"
     "69000000006925000000730300000052004f005700692500000078250000000a0000004e006f007600e1006b004e00f2"
     "052a010000004e0300000001000000000000004e6201690300000078030000000102fa73030000006b006500790045"},
    {"TExecuteActionMsg", nullptr, [] { return IPtr<IMsg>(TExecuteActionMsg::New(Result())); },
     "900000004d73110000005400450078006500630075007400650041006300740069006f006e004d007300670069010000"
     "0062016901000000730500000043006f0075006e00740069030000006905000000690000000069000000006905000000"
     "730400000052004f005700530069010000007805000000290000004e62006902000000620173020000004800310069e8"
     "03000045"},
    {"TPrepareActionMsg", nullptr, [] { return IPtr<IMsg>(TPrepareActionMsg::New(Result())); },
     "900000004d73110000005400500072006500700061007200650041006300740069006f006e004d007300670069010000"
     "0062016901000000730500000043006f0075006e00740069030000006905000000690000000069000000006905000000"
     "730400000052004f005700530069010000007805000000290000004e62006902000000620173020000004800310069e8"
     "03000045"},
    {"TGetReposKeysCmd",
     [] { return IPtr<ICmd>(TGetReposKeysCmd::New(TQvRootKey::CLASSES_ROOT, {u"A", u"B"}, true, {u"X"})); },
     nullptr,
     "4d0000004d731000000054004700650074005200650070006f0073004b0065007900730043006d006400690300000069"
     "020000007301000000410073010000004200620169010000007301000000580045"},
    {"TDeleteReposKeyCmd", [] { return IPtr<ICmd>(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {u"A"}, u"K")); }, nullptr,
     "430000004d73120000005400440065006c006500740065005200650070006f0073004b006500790043006d0064006900"
     "00000069010000007301000000410073010000004b0045"},
    {"TReposValueExistsCmd", [] { return IPtr<ICmd>(TReposValueExistsCmd::New(TQvRootKey::ROOT, {}, u"V")); }, nullptr,
     "400000004d731400000054005200650070006f007300560061006c007500650045007800690073007400730043006d00"
     "6400690000000069000000007301000000560045"},
    {"TGetReposValueNamesCmd", [] { return IPtr<ICmd>(TGetReposValueNamesCmd::New(TQvRootKey::ROOT, {u"A"})); },
     nullptr,
     "440000004d731600000054004700650074005200650070006f007300560061006c00750065004e0061006d0065007300"
     "43006d006400690000000069010000007301000000410045"},
    {"TGetReposValuesCmd", [] { return IPtr<ICmd>(TGetReposValuesCmd::New(TQvRootKey::ROOT, {u"A", u"Č"})); }, nullptr,
     "430000004d731200000054004700650074005200650070006f007300560061006c0075006500730043006d0064006900"
     "00000069020000007301000000410073010000000c0145"},
    {"TReadReposValueCmd", [] { return IPtr<ICmd>(TReadReposValueCmd::New(TQvRootKey::ROOT, {u"A"}, u"V")); }, nullptr,
     "430000004d7312000000540052006500610064005200650070006f007300560061006c007500650043006d0064006900"
     "0000006901000000730100000041007301000000560045"},
    {"TWriteReposValueCmd",
     [] { return IPtr<ICmd>(TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"A"}, u"V", vcl::Variant(u"hodnota"))); },
     nullptr,
     "5a0000004d73130000005400570072006900740065005200650070006f007300560061006c007500650043006d006400"
     "6900000000690100000073010000004100730100000056007602010700000068006f0064006e006f007400610045"},
    {"TDeleteReposValueCmd", [] { return IPtr<ICmd>(TDeleteReposValueCmd::New(TQvRootKey::ROOT, {u"A"}, u"V")); },
     nullptr,
     "470000004d73140000005400440065006c006500740065005200650070006f007300560061006c007500650043006d00"
     "640069000000006901000000730100000041007301000000560045"},
    {"TUpdateReposTimestampCmd", [] { return IPtr<ICmd>(TUpdateReposTimestampCmd::New()); }, nullptr,
     "370000004d731800000054005500700064006100740065005200650070006f007300540069006d006500730074006100"
     "6d00700043006d00640045"},
    {"TVerifyPasswordCmd", [] { return IPtr<ICmd>(TVerifyPasswordCmd::New(u"heslo")); }, nullptr,
     "3a0000004d73120000005400560065007200690066007900500061007300730077006f007200640043006d0064007305"
     "0000006800650073006c006f0045"},
    {"TSetPasswordCmd", [] { return IPtr<ICmd>(TSetPasswordCmd::New(u"staré", u"nové")); }, nullptr,
     "410000004d730f0000005400530065007400500061007300730077006f007200640043006d0064007305000000730074"
     "0061007200e90073040000006e006f007600e90045"},
    {"TReposKeysMsg", nullptr, [] { return IPtr<IMsg>(TReposKeysMsg::New({u"A", u"B"})); },
     "340000004d730d00000054005200650070006f0073004b006500790073004d0073006700690200000073010000004100"
     "7301000000420045"},
    {"TReposKeysWithValuesMsg", nullptr,
     [] {
       // Two lists are nested in this message: a list of keys, and in each key a list of values.
       // One key K with one value V = 3 is the smallest content that fills both levels.
       const TReposValueItem value = TReposValueItem::Create(u"V", vcl::Variant(3));
       return IPtr<IMsg>(TReposKeysWithValuesMsg::New({TReposKeyItem::Create(u"K", {value})}));
     },
     "540000004d731700000054005200650070006f0073004b006500790073005700690074006800560061006c0075006500"
     "73004d0073006700690100000073010000004b006901000000730100000056007603000300000045"},
    {"TReposValuesMsg", nullptr,
     [] {
       // Two values of different kinds, text and Null, show that each value in the list carries
       // its own type.
       return IPtr<IMsg>(TReposValuesMsg::New(
           {TReposValueItem::Create(u"V", vcl::Variant(u"x")), TReposValueItem::Create(u"W", vcl::Null())}));
     },
     "440000004d730f00000054005200650070006f007300560061006c007500650073004d00730067006902000000730100"
     "000056007602010100000078007301000000570076010045"},
};

// A row passes three steps: write, read back, write again. The objects are not compared field by
// field; a value lost in reading shows as a difference in the second writing. A value lost in the
// first writing would pass that check, and the comparison with the pinned text is there to catch
// it.
TEST_F(FieldForms, WireBytesArePinned) {
  for (const WireRow& row : kWireRows) {
    // The expectations below do not stop the loop, so the title is needed to tell which row a
    // failure belongs to.
    SCOPED_TRACE(row.title);
    vcl::TBytes bytes;
    // A std::function built from nullptr tests false, and this is how a message row is told from a
    // command row.
    if (row.cmd) {
      const IPtr<ICmd> cmd = row.cmd();
      bytes = WriteFrame([&](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, cmd); });
      // Only the reader is passed in, so the concrete class has to be found from the bytes
      // themselves. The static type here is just ICmd.
      const IPtr<ICmd> back = ReadFrame(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); });
      // Compared with the bytes just written and not with the pinned text. A failure here alone
      // points at reading, and a failure of the last check alone points at a changed form.
      EXPECT_EQ(Hex(WriteFrame([&](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, back); })), Hex(bytes));
    } else {
      // The same steps as for a command, but through TMsg, which has its own pair of functions for
      // writing and reading.
      const IPtr<IMsg> msg = row.msg();
      bytes = WriteFrame([&](IQvTCPWriter& AW) { TMsg::SerializeTo(AW, msg); });
      const IPtr<IMsg> back = ReadFrame(bytes, [](IQvTCPReader& AR) { return TMsg::DeserializeFrom(AR); });
      EXPECT_EQ(Hex(WriteFrame([&](IQvTCPWriter& AW) { TMsg::SerializeTo(AW, back); })), Hex(bytes));
    }
    EXPECT_EQ(Hex(bytes), row.hex);
  }
}

// ---- the stream forms of the descriptors ----

using TAppContext = TQvCustomDescriptor::TAppContext;

// make is called with AFill both true and false, so one row serves the filled and the empty
// descriptor. The application context comes from the test, because none exists yet when the table
// is initialized.
struct StreamRow {
  const char* title;
  /// Makes a descriptor of the class, filled with known values when AFill.
  std::function<std::unique_ptr<core::TQvPersistent>(const TAppContext&, bool AFill)> make;
  // Pins the filled form only. The empty form is checked by the round trip but has no expected
  // text.
  const char* hex;
};

// Callers have to name D explicitly: a lambda is not a std::function, so the compiler cannot
// deduce D from it, but once D is given the lambda converts. The result is owned through the base
// class, which needs a virtual destructor for the descriptor to be destroyed properly.
template <class D>
std::unique_ptr<core::TQvPersistent> Make(const TAppContext& ACtx, bool AFill, const std::function<void(D&)>& AFiller) {
  auto d = std::make_unique<D>(ACtx);
  // Without AFill the filler is not called, and the descriptor stays as its constructor left it.
  if (AFill) AFiller(*d);
  return d;
}

// The fillers use values that differ within a descriptor where the types allow it, so two fields
// of one type that changed places would show in the bytes.
const StreamRow kStreamRows[] = {
    {"TQvClassDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvClassDescriptor>(AC, AF, [](TQvClassDescriptor& AD) {
         AD.SetRemote(TQvComObjectRemote::corRemoteSingle);
         AD.SetDescription(u"Faktura");
         AD.SetName(u"TFaktura");
         // The backslashes are doubled because a single one would start an escape: \b is a
         // backspace and \x begins a hexadecimal code. The value itself is ..\bin\x.dll.
         AD.SetRelativePathValue(u"..\\bin\\x.dll");
       });
     },
     "025002010201060746616b7475726106085446616b74757261060c2e2e5c62696e5c782e646c6c"},
    {"TQvPersistSQLClassDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvPersistSQLClassDescriptor>(AC, AF, [](TQvPersistSQLClassDescriptor& AD) {
         AD.SetCmdUpdate(u"update");
         AD.SetCmdSelect(u"select");
         AD.SetCmdInsert(u"insert");
         AD.SetCmdDelete(u"delete");
         AD.SetCmdAllIDs(u"ids");
         // Actions are kept under a number. Class action 3 gets both a command and a name, while
         // object action 5 gets a command only, and the different numbers keep the two sets apart
         // in the bytes.
         AD.SetCmdClassAction(3, u"akce 3");
         AD.SetCmdClassActionName(3, u"Tři");
         AD.SetCmdObjectAction(5, u"akce 5");
         AD.SetName(u"Jméno");
         AD.SetTableName(u"TABULKA");
         AD.SetTableConstraint(u"A = 1");
       });
     },
     "024d02030606757064617465060673656c6563740606696e73657274060664656c657465060369647302011200000000"
     "0002010202060133000201020206044e616d65000200140400000054c599690606616b63652033020112000000000002"
     "0102020601350002000606616b6365203514060000004a6dc3a96e6f0607544142554c4b41060541203d2031"},
    {"TQvPersistModuleDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvPersistModuleDescriptor>(AC, AF, [](TQvPersistModuleDescriptor& AD) {
         AD.SetCode(42);
         AD.SetName(u"Modul");
       });
     },
     "02540201022a06054d6f64756c"},
    {"TQvBOExtraFieldsDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvBOExtraFieldsDescriptor>(AC, AF, [](TQvBOExtraFieldsDescriptor& AD) {
         // NewFromDataType returns the new parameter, so its value is set in the same statement. A
         // text and an integer field show that the stored form follows the type of each field.
         AD.BOExtraFields().NewFromDataType(core::dtString, u"POZN")->SetAsString(u"x");
         AD.BOExtraFields().NewFromDataType(core::dtInteger, u"POCET")->SetAsInteger(3);
       });
     },
     "025102010201120000000000020202020604504f5a4e00020006017802040605504f4345540002000203"},
    {"TQvAppModulDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvAppModulDescriptor>(AC, AF, [](TQvAppModulDescriptor& AD) {
         // The two bitmap kinds get different identities, so a large and a small one that changed
         // places would be noticed. TQvSiteDescriptor below sets the small one only.
         AD.SetBitmap(bkLarge, kFieldFormsClass);
         AD.SetBitmap(bkSmall, kOther);
         AD.SetCaption(u"Faktury");
         AD.SetDescription(u"Vydané faktury");
         AD.SetHint(u"Nápověda");
         AD.SetClassID(kFieldFormsClass);
         AD.SetAutor(u"Autor");
         AD.SetServiceType(TQvServiceType::stUnloadAfterExecute);
         AD.SetVisibleModule(true);
         AD.SetPreRequisite(u"Sklad");
         AD.SetHasSetup(true);
         AD.SetDefaultPage(u"Seznam");
         // A negative position checks that the sign survives. The site descriptor uses 1000
         // instead, which does not fit into one byte.
         AD.SetDefaultPosition(-7);
         AD.SetDefaultPath(u"Účetnictví\\Faktury");
       });
     },
     "0218020101061a4758324d413048464c4252575530443343504e534e4559485857061a3234434c323444323443544e41"
     "4c32344550455045504550454f00060746616b74757279140f000000567964616ec3a92066616b74757279140a000000"
     "4ec3a1706f76c49b646167452301ab89efcd0123456789abcdef06054175746f7209020605536b6c616409060653657a"
     "6e616d02f91415000000c39ac48d65746e69637476c3ad5c46616b74757279"},
    {"TQvSiteDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvSiteDescriptor>(AC, AF, [](TQvSiteDescriptor& AD) {
         AD.SetBitmap(bkSmall, kOther);
         AD.SetCaption(u"Místo");
         AD.SetDefaultPage(u"Strana");
         AD.SetVisible(true);
         AD.SetPrivileges(u"RW");
         AD.SetDefaultPosition(1000);
         AD.SetDefaultPath(u"Cesta");
       });
     },
     "023d020101061a3030303030303030303030303030303030303030303030303030061a3234434c323444323443544e41"
     "4c32344550455045504550454f0014060000004dc3ad73746f12000000001200000000090606537472616e6106025257"
     "03e80306054365737461"},
    {"TQvBitmapDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvBitmapDescriptor>(AC, AF, [](TQvBitmapDescriptor& AD) {
         // The data starts with a zero and has another inside, so code that took it for
         // zero-terminated text would lose it. sizeof gives 7 because bytes is an array of single
         // bytes here; for a pointer it would give the size of the pointer.
         const uint8_t bytes[] = {0, 0, 1, 0, 9, 8, 7};
         AD.Data().WriteBuffer(bytes, sizeof bytes);
       });
     },
     "02530202020700000100090807"},
    {"TQvAboutRqDescriptor",
     [](const TAppContext& AC, bool AF) {
       return Make<TQvAboutRqDescriptor>(AC, AF, [](TQvAboutRqDescriptor& AD) {
         AD.SetVersion(u"2026.1");
         AD.SetSystem(u"Systém");
         AD.SetLocalization(u"CZ");
         AD.SetUserLang(u"cs");
         AD.SetDB(u"Firebird");
         AD.SetSystemID(17);
         AD.SetLine(3);
         // The fraction .5 is exact in binary floating point, so the stored number has no rounding
         // that could vary.
         AD.SetDateOfRelease(46000.5);
       });
     },
     "025602060606323032362e31140700000053797374c3a96d0602435a0602637306084669726562697264021102031100"
     "0000001076e640"},
};

// Works as the wire test does, but on descriptors that load into an object the caller has already
// made. The class is therefore chosen by the row and not by the reader.
TEST_F(FieldForms, StreamBytesArePinned) {
  // One context serves all the descriptors, so it has to outlive them.
  const TAppContext ctx(vcl::New<qrl::TQvApplicationContext>());
  for (const StreamRow& row : kStreamRows) {
    // The empty pass covers what the filled one cannot: default values must also load and save
    // without a change.
    for (bool fill : {false, true}) {
      SCOPED_TRACE(std::string(row.title) + (fill ? " filled" : " empty"));
      // The descriptor is a temporary and is gone after this statement. Only its bytes go on, so
      // the loading below cannot lean on the object that wrote them.
      const vcl::TBytes bytes = row.make(ctx, fill)->SaveToBytes();
      if (fill) {
        EXPECT_EQ(Hex(bytes), row.hex);
      }
      // Made without filling on purpose. If it were filled, a value that loading skipped would
      // already be there, and the comparison would pass.
      const std::unique_ptr<core::TQvPersistent> back = row.make(ctx, false);
      back->LoadFromBytes(bytes);
      EXPECT_EQ(Hex(back->SaveToBytes()), Hex(bytes));
    }
  }
  // Runs after failed expectations too, since EXPECT does not leave the test. The descriptors were
  // local to the loop and are destroyed by now.
  ctx.As<qrl::IQvDisposable>()->Dispose();
}

// ---- what else follows from the tables ----

TEST_F(FieldForms, CommandFieldsAreReachedByName) {
  // cmd keeps the object alive, and obj below is only a plain pointer to the same object. Both are
  // used, to show that access by name and access through the interface meet in one field.
  const IPtr<ILoadEntityCmd> cmd = TLoadEntityCmd::New(kFieldFormsClass, u"0000000042", true);
  auto* obj = dynamic_cast<TLoadEntityCmd*>(cmd.get());
  // Fatal, because obj is dereferenced right after it.
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(vcl::GetPropValue(*obj, u"ObjId").AsString(), u"0000000042");
  // The name is written in lowercase although the field is ObjId, so this also checks that lookup
  // ignores letter case. The next line reads the new value through the interface.
  vcl::SetPropValue(*obj, u"objid", vcl::Variant(u"7"));
  EXPECT_EQ(cmd->ObjId(), u"7");
  EXPECT_EQ(vcl::GetPropInfo(obj, u"PersistClassId"), nullptr);  // a GUID has no published form
  const IPtr<IMsg> msg = TValueMsg::New(vcl::Variant(5));
  // The field holds the Integer 5, and AsString turns it into text for the comparison.
  EXPECT_EQ(vcl::GetPropValue(*dynamic_cast<TValueMsg*>(msg.get()), u"Value").AsString(), u"5");
}

// Covers a null parameter buffer, a default action item, a null row and an empty result. Each must
// end in an error and not in a frame with a hole in it. The message names the class being written,
// even where the missing value sits deeper: Params belongs to the action item, yet the text names
// TExecuteActionCmd.
TEST_F(FieldForms, AMissingRequiredValueNamesItsClassAndField) {
  const struct {
    // Creation and writing both happen inside the function, so an error from either is raised
    // within the try block below and not while the rows are being set up.
    std::function<vcl::TBytes()> write;
    const char16_t* message;
  } rows[] = {
      {[] { return WriteFrame([](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, TInsertEntityCmd::New(kFieldFormsClass, nullptr)); }); },
       u"TInsertEntityCmd is written without its Params"},
      {[] { return WriteFrame([](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, TExecuteActionCmd::New(TActionItem{})); }); },
       u"TExecuteActionCmd is written without its Params"},
      {[] { return WriteFrame([](IQvTCPWriter& AW) { TMsg::SerializeTo(AW, TLoadEntityMsg::New(nullptr, u"K")); }); },
       u"TLoadEntityMsg is written without its Row"},
      {[] {
         return WriteFrame(
             [](IQvTCPWriter& AW) { TMsg::SerializeTo(AW, TPrepareActionMsg::New(TActionResult::Empty())); });
       },
       u"TPrepareActionMsg is written without its Rows"},
  };
  for (const auto& row : rows) {
    try {
      row.write();
      // Reached only when no exception came. It records a failure and lets the loop go on to the
      // other rows. The message is converted because the failure stream takes narrow text.
      ADD_FAILURE() << "written: " << vcl::StringToUtf8(row.message);
    } catch (const TError& e) {
      // The whole text is compared, so renaming a class or a field changes the expected message.
      // An exception of another type is not caught here and makes the test fail.
      EXPECT_EQ(e.Message(), row.message);
    }
  }
}

}  // namespace
}  // namespace backend
