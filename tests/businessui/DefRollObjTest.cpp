// The roll descriptor: streams of every stored version read into the right values and written back
// byte for byte in the current form; storing creates the dynamic SQL, the program point and their
// relation (and no relation without a program point); an SQL that has its parts keeps them; deleting
// removes the companions.
#include "businessui/DefRollObj.h"

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "dynsql/DynamicSQLIterators.h"
#include "dynsql/RepositoryFixture.h"
#include "runtime/QRLGuid.h"

namespace {

using backend::TQvTypeOpen;
using businessui::TQvDefRollDescriptor;
using vcl::String;

// The identifiers all differ, so a value read into or written from the wrong field shows up as a
// mismatch.
const vcl::TGUID kRoll = vcl::GuidOf("{5A5B5C5D-1111-2222-3333-444455556666}");
const vcl::TGUID kBO = vcl::GuidOf("{B0B0B0B0-1234-5678-9ABC-DEF012345678}");
const vcl::TGUID kRollSite = vcl::GuidOf("{C1C1C1C1-1234-5678-9ABC-DEF012345678}");
const vcl::TGUID kRollSQL = vcl::GuidOf("{D2D2D2D2-1234-5678-9ABC-DEF012345678}");
const vcl::TGUID kRollPoint = vcl::GuidOf("{E3E3E3E3-1234-5678-9ABC-DEF012345678}");
const vcl::TGUID kBitmap = vcl::GuidOf("{F4F4F4F4-1234-5678-9ABC-DEF012345678}");

/// A stream of the descriptor in AVersion's form with the values that version holds; with AAsCurrent
/// the same values in the current form (version 4, the values AVersion lacks at their defaults).
void WriteRoll(core::TQvWriter& AW, vcl::Integer AVersion, bool AAsCurrent = false) {
  // The stream carries no field names: a value is known by its place alone, so the order of these
  // writes is the format. The identifier and the version come first, then up to twenty values.
  AW.WriteInteger(businessui::kDefRollDescriptorID);
  AW.WriteInteger(AAsCurrent ? 4 : AVersion);
  AW.WriteString(u"Banks");
  AW.WriteString(u"Banky");
  AW.WriteString(u"Bank");
  AW.WriteString(u"Banka");
  AW.WriteString(qrl::QRLGuid::Pack(kBO));
  AW.WriteString(u"BankSite");
  AW.WriteString(u"Seznam bank");
  AW.WriteString(u"Banky a spořitelny");
  AW.WriteString(u"Číselníky");
  AW.WriteInteger(3);
  AW.WriteString(qrl::QRLGuid::Pack(kRollSite));
  AW.WriteString(u"BankSQL");
  AW.WriteString(qrl::QRLGuid::Pack(kRollSQL));
  AW.WriteString(u"BankPoint");
  AW.WriteString(qrl::QRLGuid::Pack(kRollPoint));
  AW.WriteBoolean(true);
  AW.WriteString(qrl::QRLGuid::Pack(kBitmap));
  // The last three values depend on the version. For version 1, AAsCurrent off writes none of
  // them, while AAsCurrent on writes false and two empty strings. For version 2 in the current
  // form they are true and two empty strings, so a value the old stream held is kept and a missing
  // one gets its default.
  if (AVersion >= 2 || AAsCurrent) AW.WriteBoolean(AVersion >= 2);
  if (AVersion >= 3 || AAsCurrent) AW.WriteString(AVersion >= 3 ? u"Číselníky/Banky" : u"");
  if (AVersion >= 4 || AAsCurrent) AW.WriteString(AVersion >= 4 ? u"banks" : u"");
}

// Seeds a stored definition under a fixed key and hands out descriptors over the context of the
// repository fixture it derives from.
class DefRoll : public dynsql::test::TRepositoryTest {
 protected:
  // This hides the base's static function of the same name, so the base must be called explicitly.
  // The repository is set up before the unit is initialized, and TearDownTestSuite undoes the two
  // in reverse.
  static void SetUpTestSuite() {
    dynsql::test::TRepositoryTest::SetUpTestSuite();
    businessui::InitializeDefRollObjUnit();
  }
  static void TearDownTestSuite() {
    businessui::FinalizeDefRollObjUnit();
    dynsql::test::TRepositoryTest::TearDownTestSuite();
  }
  // GoogleTest builds a new fixture for each test, so this runs after every one of them, before
  // the base's own destructor.
  ~DefRoll() override { dynsql::CFxDynSql::FreeProgPoints(); }
  String Key() { return u"\\DEFROLLS\\" + qrl::QRLGuid::Pack(kRoll); }
  /// A definition opened for writing, with the identifiers given.
  std::unique_ptr<TQvDefRollDescriptor> Writable(const vcl::TGUID& ASQL, const vcl::TGUID& APoint) {
    // The seeded stream already names kRollSQL and kRollPoint. Reading it first fills the
    // descriptor, so names such as BankSQL stay in place when the setters below replace the
    // identifiers, with GUID_NULL for a companion that is to be absent.
    Seed(Key(), [](core::TQvWriter& AW) { WriteRoll(AW, 4); });
    auto d = std::make_unique<TQvDefRollDescriptor>(Ctx());
    // EXPECT is used here because the ASSERT macros return without a value and so don't compile in
    // a function that returns a pointer.
    EXPECT_TRUE(d->Open(kRoll, TQvTypeOpen::toReadOnly));
    EXPECT_TRUE(d->Open(kRoll, TQvTypeOpen::toWriteOnly));
    d->SetDynSQLID(ASQL);
    d->SetProgPointID(APoint);
    return d;
  }
};

TEST_F(DefRoll, EveryStoredVersionReadsAndIsWrittenBackInTheCurrentForm) {
  for (vcl::Integer version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    // Each pass overwrites the same key and reads it with a new descriptor, so no value of the
    // previous version can linger.
    Seed(Key(), [version](core::TQvWriter& AW) { WriteRoll(AW, version); });
    TQvDefRollDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(kRoll, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.ReadVersion(), version);
    EXPECT_EQ(d.RollName(), u"Banks");
    EXPECT_EQ(d.BOCLSID(), kBO);
    EXPECT_EQ(d.SiteDefaultPosition(), 3);
    EXPECT_EQ(d.SiteCLSID(), kRollSite);
    EXPECT_EQ(d.ProgPointID(), kRollPoint);
    EXPECT_TRUE(d.System());
    EXPECT_EQ(d.BitmapID(), kBitmap);
    // Below the version that introduced it, a field must read as its default: version 2 gives true
    // here, but empty strings for the two checks that follow.
    EXPECT_EQ(d.HideSystemFields(), version >= 2);
    EXPECT_EQ(d.SiteDefaultPath(), version >= 3 ? u"Číselníky/Banky" : u"");
    EXPECT_EQ(d.BOWebAPICollectionName(), version >= 4 ? u"banks" : u"");

    // written back: all twenty values in the current form, byte for byte
    ASSERT_TRUE(d.Open(kRoll, TQvTypeOpen::toWriteOnly));
    d.Flush();
    EXPECT_EQ(Stored(Key()), dynsql::test::StreamBytes([version](core::TQvWriter& AW) { WriteRoll(AW, version, true); }));
  }
}

TEST_F(DefRoll, ClearingKeepsTheDefaultPageAndPosition) {
  Seed(Key(), [](core::TQvWriter& AW) { WriteRoll(AW, 4); });
  TQvDefRollDescriptor d(Ctx());
  ASSERT_TRUE(d.Open(kRoll, TQvTypeOpen::toReadOnly));
  // The root is chosen before the key is opened on the store.
  FStore->SetRoot(backend::TQvRootKey::ROOT);
  ASSERT_TRUE(FStore->Open(Key(), false));
  FStore->Remove(u"Data");  // a key without data clears the descriptor
  // The same descriptor is opened again, so it still holds the values of the first read, and the
  // checks show which of them are dropped.
  ASSERT_TRUE(d.Open(kRoll, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.RollName(), u"");
  EXPECT_EQ(d.BOCLSID(), vcl::GUID_NULL);
  EXPECT_FALSE(d.System());
  // Both values come from the first read: an emptied descriptor keeps them, unlike the name and
  // the identifiers.
  EXPECT_EQ(d.SiteDefaultPage(), u"Číselníky");
  EXPECT_EQ(d.SiteDefaultPosition(), 3);
  // A null identifier still packs to 26 characters, not to an empty string.
  EXPECT_EQ(d.BOCLSIDPacked().size(), 26u);
  EXPECT_EQ(d.BitmapIDPacked().size(), 26u);
}

TEST_F(DefRoll, StoringMakesTheSQLTheProgramPointAndTheirRelation) {
  auto d = Writable(kRollSQL, kRollPoint);
  d->Flush();
  dynsql::TQvDynamicSQLDescriptor sql(Ctx());
  // A separate descriptor reads the result back, so the checks rest on what Flush stored and not
  // on the state of d.
  ASSERT_TRUE(sql.Open(kRollSQL, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(sql.Name(), u"BankSQL");
  EXPECT_TRUE(sql.System());
  ASSERT_NE(sql.DataSetByName(u"MAIN"), nullptr);
  EXPECT_EQ(sql.DataSetByName(u"MAIN")->Aliases(0)->CLSID, qrl::QRLGuid::Pack(kBO));
  for (const char16_t* id : {u"ID", u"Code", u"Name", u"Hidden", u"CLSID"}) EXPECT_NE(sql.GetCondition(id), nullptr) << vcl::StringToUtf8(id);
  // A parameter is one "name=value" string, here tying the condition to the same class as the
  // alias of MAIN.
  EXPECT_EQ(sql.GetCondition(u"ID")->Params.Strings(0), u"CLASSID=" + qrl::QRLGuid::Pack(kBO));
  ASSERT_NE(sql.GetKey(u"Code", 0), nullptr);
  EXPECT_EQ(sql.GetKey(u"Name", 0)->SQL, u"A.Name");
  dynsql::TQvProgPointDescriptor point(Ctx());
  ASSERT_TRUE(point.Open(kRollPoint, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(point.Name, u"BankPoint");
  EXPECT_EQ(dynsql::TQvProgPointRelationsIterator(Ctx(), kRollPoint).Count(), 1);

  // stored again over an SQL that has its parts: nothing is added twice
  d->SetDynSQLName(u"Renamed");
  d->Flush();
  dynsql::TQvDynamicSQLDescriptor again(Ctx());
  ASSERT_TRUE(again.Open(kRollSQL, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(again.Name(), u"Renamed");
  EXPECT_EQ(again.DataSetCount(), 1);
  // These are the five conditions looked up above, and the two keys are Code and Name. Only the
  // name of the SQL has changed.
  EXPECT_EQ(again.ConditionCount(), 5);
  EXPECT_EQ(again.KeyCount(), 2);

  ASSERT_TRUE(d->Delete());
  EXPECT_FALSE(dynsql::TQvDynamicSQLDescriptor(Ctx()).Open(kRollSQL, TQvTypeOpen::toReadOnly));
  EXPECT_FALSE(dynsql::TQvProgPointDescriptor(Ctx()).Open(kRollPoint, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(dynsql::TQvProgPointRelationsIterator(Ctx(), kRollPoint).Count(), 0);
  EXPECT_FALSE(TQvDefRollDescriptor(Ctx()).Open(kRoll, TQvTypeOpen::toReadOnly)) << "the definition itself";
}

TEST_F(DefRoll, WithoutAProgramPointNoRelationIsMade) {
  auto d = Writable(kRollSQL, vcl::GUID_NULL);
  d->Flush();
  EXPECT_TRUE(dynsql::TQvDynamicSQLDescriptor(Ctx()).Open(kRollSQL, TQvTypeOpen::toReadOnly));
  // The iterator is asked for the null identifier itself, since a relation made by mistake would
  // be filed under it.
  EXPECT_EQ(dynsql::TQvProgPointRelationsIterator(Ctx(), vcl::GUID_NULL).Count(), 0)
      << "a relation to the null program point";
}

TEST_F(DefRoll, WithoutAnSQLNothingButTheProgramPointIsStored) {
  auto d = Writable(vcl::GUID_NULL, kRollPoint);
  d->Flush();
  // This counts every SQL in the repository, so one stored under any identifier, null included,
  // would fail the test.
  EXPECT_EQ(dynsql::TQvDynamicSQLIterator(Ctx()).Count(), 0);
  EXPECT_TRUE(dynsql::TQvProgPointDescriptor(Ctx()).Open(kRollPoint, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(dynsql::TQvProgPointRelationsIterator(Ctx(), kRollPoint).Count(), 0);
}

}  // namespace
