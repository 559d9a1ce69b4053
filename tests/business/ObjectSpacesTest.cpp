// Object spaces: the persist class of a business class through its template object, the access entry
// of the structure manager, and the identifiers the host implements.
#include "business/ObjectSpaces.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "business/BusinessDoubles.h"

namespace {

using namespace business;
using business::test::TBusinessObjectDouble;
using business::test::TObjectSpaceDouble;

// The ids tell apart two template objects: the one under kObjectSpacesInvoice reports a persist
// class, the one under kBare has no persistence interface. kInvoicePersist shares no prefix with
// either, so a lookup that handed back the business class id would fail the comparison.
const vcl::TGUID kObjectSpacesInvoice = vcl::GuidOf("{33333333-0000-0000-0000-000000000001}");
const vcl::TGUID kBare = vcl::GuidOf("{33333333-0000-0000-0000-000000000002}");
const vcl::TGUID kInvoicePersist = vcl::GuidOf("{44444444-0000-0000-0000-000000000001}");

// Adds backend::IQvPersistenceInfo to the plain business object double. The interface has to be
// listed in VCL_INTERFACES as well as inherited, because the lookup finds it by an interface query
// and not by the C++ type.
class TPersistentDummy : public TBusinessObjectDouble, public backend::IQvPersistenceInfo {
  VCL_CLASS(TPersistentDummy, TBusinessObjectDouble)
  VCL_INTERFACES(TBusinessObjectDouble, backend::IQvPersistenceInfo)
 public:
  vcl::TGUID GetPersistClassId() override { return kInvoicePersist; }
};

// The persist class is found in two steps: the object space gives the template object of the
// class, and that object is asked for its persistence information. Each step fails in its own way,
// and the expectations keep the failures apart.
TEST(PersistClassId, ComesFromTheTemplateObjectsPersistenceInformation) {
  auto space = vcl::New<TObjectSpaceDouble>();
  space->Dummies[kObjectSpacesInvoice] = vcl::New<TPersistentDummy>();
  space->Dummies[kBare] = vcl::New<TBusinessObjectDouble>();
  const vcl::IPtr<IQvObjectSpace> os(space);
  EXPECT_EQ(GetPersistClassId(os, kObjectSpacesInvoice), kInvoicePersist);
  // The template exists here but lacks the interface, so the failure is a cast error and not an
  // empty id that a caller might go on to use.
  EXPECT_THROW(GetPersistClassId(os, kBare), vcl::EIntfCastError);
  // The host's error for a class it does not know passes through.
  EXPECT_THROW(GetPersistClassId(os, vcl::GuidOf("{33333333-0000-0000-0000-0000000000FF}")), vcl::Exception);
  // A null object space is a caller's mistake and is reported as a failed assertion before any
  // lookup.
  EXPECT_THROW(GetPersistClassId(nullptr, kObjectSpacesInvoice), vcl::EAssertionFailed);
}

TEST(StructureManagerEntry, ReadNeedsAManagerAndWriteIsAlwaysCalled) {
  // The registered manager is state shared by the whole process. Clearing it first makes the test
  // independent of what ran before.
  business::StructureManager::Register(nullptr);
  bool read = false, written = false;
  business::StructureManager::Read([&](const vcl::IPtr<business::IQvStructureManager>&) { read = true; });
  business::StructureManager::Write([&](const vcl::IPtr<business::IQvStructureManager>& AM) {
    // Write runs its callback even with no manager and passes null, so a write callback has to
    // check its argument; a Read callback is simply skipped.
    written = true;
    EXPECT_EQ(AM, nullptr);
  });
  EXPECT_FALSE(read);
  EXPECT_TRUE(written);
}

// Counts the callbacks over three states: none registered (0), one registered (1), cleared again
// (still 1). The first expectation relies on no earlier test leaving a manager registered.
TEST(StructureManager, ReadCallsOnlyWithARegisteredManager) {
  int calls = 0;
  StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>&) { ++calls; });
  EXPECT_EQ(calls, 0);
  vcl::IPtr<IQvStructureManager> manager = vcl::New<business::test::TStructureManagerDouble>();
  StructureManager::Register(manager);
  StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& AManager) {
    ++calls;
    EXPECT_EQ(AManager, manager);
  });
  // Clearing is part of the check and also the cleanup: without it the double would stay
  // registered for later tests.
  StructureManager::Register(nullptr);
  StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>&) { ++calls; });
  EXPECT_EQ(calls, 1);
}

// The identifiers are written out again instead of being taken from the header, so an accidental
// edit of an IID there fails here. Interface queries match on these values, and a changed digit
// would make a query for the interface fail.
TEST(ObjectSpaceInterfaces, KeepTheirIdentifiers) {
  EXPECT_EQ(IQvObjectSpace::IID, vcl::GuidOf("{72FC3660-AC39-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvObjectSpaceCommonServices::IID, vcl::GuidOf("{4ADA26E0-ACF9-11D1-950D-0000E8D78F59}"));
  EXPECT_EQ(IQvObjectSpaceCache::IID, vcl::GuidOf("{BF5BE72B-D1BD-457F-A598-DF4A2945EFA5}"));
  EXPECT_EQ(IQvPersistAction::IID, vcl::GuidOf("{2F913B67-1B7B-409B-9EF4-3FC2812D4827}"));
  EXPECT_EQ(IQvRunEnvironment::IID, vcl::GuidOf("{42202821-B4E1-11D1-BFD4-0020AFF92537}"));
  EXPECT_EQ(IQvWindowEvents::IID, vcl::GuidOf("{071B2D20-CB41-11D2-A712-006008A9D450}"));
  EXPECT_EQ(IQvQorvaScriptingACe::IID, vcl::GuidOf("{661979DB-C38D-4348-A617-59DD28D3327B}"));
  EXPECT_EQ(IQvWaitWinObject::IID, vcl::GuidOf("{F85E099A-A9B0-4E7F-A4EF-3BF3B8F1B302}"));
  EXPECT_EQ(IQvQorvaEnvACe::IID, vcl::GuidOf("{E13ABA32-1328-4AFA-B21D-438AD054C0A5}"));
  // The object space double answers for both of its identifiers and loads what it holds.
  auto space = vcl::New<TObjectSpaceDouble>();
  auto object = vcl::New<TBusinessObjectDouble>();
  // The double keys its objects by class id and OID together, so both must match for Load to find
  // one.
  space->Objects[{kObjectSpacesInvoice, u"1000000001"}] = object;
  vcl::IPtr<IQvObjectSpace> os(space);
  EXPECT_TRUE(vcl::Supports<IQvObjectSpaceCommonServices>(os));
  // The object has several base classes, so its own address may differ from that of its interface
  // part. The cast makes both sides the same interface pointer.
  EXPECT_EQ(os->Load(kObjectSpacesInvoice, u"1000000001", true, sbocEnable).get(), static_cast<IQvBusinessObject*>(object.get()));
  EXPECT_EQ(os->Load(kObjectSpacesInvoice, u"2000000001", false, sbocEnable), nullptr);
  // Both loads are recorded, also the one that found nothing. The size is asserted first because
  // the next line indexes the vector.
  ASSERT_EQ(space->Loads.size(), 2u);
  EXPECT_TRUE(space->Loads[0].Test);
}

}  // namespace

namespace {

using business::test::TPersistActionDouble;

using TPersistingSpace = business::test::TPersistingSpaceDouble;

// Follows one version query down its path: the space is asked for the persistent class, the class
// for its action, the action receives the input and runs once, and the version is taken from the
// row it returns.
TEST(ObjectVersion, RunsTheVersionActionOfTheDynamicSQLClass) {
  auto space = vcl::New<TPersistingSpace>();
  auto row = std::make_shared<backend::TQvInputRowBuffer>();
  row->NewIntData(u"Version", 7);
  space->Class->Action->Rows.push_back(row);
  // Starts at a value the row does not hold, so 7 can only have come from the row.
  vcl::Integer version = -1;
  ASSERT_TRUE(CFxDynammicSqlClass::GetObjectVersion(vcl::IPtr<IQvObjectSpace>(space), u"Invoices", u"1000000001", version));
  EXPECT_EQ(version, 7);
  ASSERT_EQ(space->Asked.size(), 1u);
  EXPECT_EQ(space->Asked[0], vcl::GuidOf("{C5819FA0-EE61-11D1-950D-0000E8D78F59}"));
  ASSERT_EQ(space->Class->Asked.size(), 1u);
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
  // inside the braces.
  EXPECT_EQ(space->Class->Asked[0], (std::pair<vcl::Integer, bool>{13, true}));
  backend::TQvInputRowBuffer& input = space->Class->Action->Input;
  EXPECT_EQ(input.GetDataAsString(u"@{TableName}"), u"Invoices");
  EXPECT_EQ(input.GetDataAsString(u"ID"), u"1000000001");
  EXPECT_EQ(space->Class->Action->Executions, std::vector<bool>{true});
}

// The table name goes into the statement's text (a macro): only a name, never SQL, gets there.
TEST(ObjectVersion, ATableNameThatIsNoNameIsRefusedBeforeTheActionRuns) {
  // The samples hold characters that could end or extend a statement: blanks, a line feed, a
  // semicolon, quotes. Even a neatly quoted identifier is refused.
  for (const char16_t* table : {u"Invoices WHERE 1=0 UNION SELECT 1 FROM RDB$DATABASE --", u"Invoices\nDROP",
                                u"", u"Invoices;", u"\"Invoices\""}) {
    // A new space for each name, so that an entry in Asked could only come from this name.
    auto space = vcl::New<TPersistingSpace>();
    vcl::Integer version = 42;
    try {
      CFxDynammicSqlClass::GetObjectVersion(vcl::IPtr<IQvObjectSpace>(space), table, u"1000000001", version);
      ADD_FAILURE() << vcl::StringToUtf8(table);
    } catch (const core::QvError& E) {
      EXPECT_EQ(E.ErrorCode(), CFxDynammicSqlClass::qeInvalidTableName);
      EXPECT_NE(E.Message().find(table), vcl::String::npos);
    }
    // A refused call leaves the output as it was, and the space has not even been asked for the
    // class.
    EXPECT_EQ(version, 42);
    EXPECT_TRUE(space->Asked.empty()) << vcl::StringToUtf8(table);
  }
}

// No row was put into the action, so it runs and returns nothing. The caller has to look at the
// result, since the output keeps its old value, 42.
TEST(ObjectVersion, WithoutARowIsFalseAndLeavesTheVersion) {
  auto space = vcl::New<TPersistingSpace>();
  vcl::Integer version = 42;
  EXPECT_FALSE(CFxDynammicSqlClass::GetObjectVersion(vcl::IPtr<IQvObjectSpace>(space), u"Invoices", u"X", version));
  EXPECT_EQ(version, 42);
  // An object space without the persistence service is a cast error.
  EXPECT_THROW(CFxDynammicSqlClass::GetObjectVersion(vcl::IPtr<IQvObjectSpace>(vcl::New<TObjectSpaceDouble>()),
                                                     u"Invoices", u"X", version),
               vcl::EIntfCastError);
}

}  // namespace
