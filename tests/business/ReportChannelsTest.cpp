// The lookups from report expressions to business objects: the class map by exact name (ASCII case
// ignored) and by prefix, and the field of the loaded object by its data type, with empty results
// wherever no object can be read.
#include "business/ReportChannels.h"

#include <gtest/gtest.h>

#include "base/DateUtils.h"
#include "base/Utf.h"
#include "business/EvalDoubles.h"
#include "business/QRExpr.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;
using business::test::TRecordObjectDouble;
using business::test::TReportHostDouble;
using vcl::String;

// Serves both as the packed class in the map line and as half of the key under which the object
// space stores the customer. The two must stay the same or no read finds the object.
const vcl::TGUID kCustomer = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");

class ReportFields : public ::testing::Test {
 protected:
  // The map lines cover a real class, a null class and a line with no "=". Their order counts:
  // ORDERS.CUSTOMER must stand before ORDERS.NOBODY, because both start with ORD and the prefix
  // lookup takes the first match.
  void SetUp() override {
    // The context gets an interface pointer to the same space the fixture holds, so tests can
    // still fill Objects and inspect Loads afterwards.
    FHost.Context().Space = vcl::IPtr<IQvObjectSpace>(FSpace.get());
    FHost.Context().ClassMap.Add(u"ORDERS.CUSTOMER=" + qrl::QRLGuid::Pack(kCustomer));
    FHost.Context().ClassMap.Add(u"ORDERS.NOBODY=" + qrl::QRLGuid::NullPacked());
    FHost.Context().ClassMap.Add(u"LOOSE");
    FCustomer->Set(u"NAME", core::dtString)->SetAsString(u"Novák");
    // A word field is expected back as text ("str:3"), while the dtInteger and dtInt64 fields come
    // back as integers.
    FCustomer->Set(u"LEVEL", core::dtWord)->SetAsInteger(3);
    FCustomer->Set(u"AGE", core::dtInteger)->SetAsInteger(42);
    // 2 to the 40th is 1099511627776, which does not fit in 32 bits, so a result cut to 32 bits
    // would show.
    FCustomer->Set(u"BIG", core::dtInt64)->SetAsInt64(int64_t(1) << 40);
    FCustomer->Set(u"LIMIT", core::dtCurrency)->SetAsFloat(2.5);
    FCustomer->Set(u"VIP", core::dtBoolean)->SetAsBoolean(true);
    FCustomer->Set(u"SINCE", core::dtDate)->SetAsDateTime(vcl::EncodeDate(2020, 2, 29));
    // A date-time of 0 stands for no date and must read as empty text, not as a formatted day.
    FCustomer->Set(u"NEVER", core::dtDateTime)->SetAsDateTime(0);
    // Stays without a value: the row for this field expects an error because of its data type.
    FCustomer->Set(u"PHOTO", core::dtBytes);
    // The key pairs the class with the object identifier. The identifier is the default of AOID in
    // Read, so a plain Read(path) reaches this customer.
    FSpace->Objects[{kCustomer, u"1000000001"}] = vcl::IPtr<IQvBusinessObject>(FCustomer.get());
  }
  // Evaluates one path through the channel's data context and puts the result kind in front of the
  // value. One string comparison then checks both: the text 3 gives "str:3" and the integer 3
  // would give "int:3".
  std::string Read(const String& APath, const String& AOID = u"1000000001", const String& AFormat = {}) {
    TQREvResult r;
    EvalMultiPointField(FHost.Channels->Channel->GetDataContext(), r, AFormat, APath, AOID);
    switch (r.Kind) {
      case resInt: return "int:" + std::to_string(r.intResult);
      // std::to_string writes six decimals, so 2.5 becomes "double:2.500000".
      case resDouble: return "double:" + std::to_string(r.dblResult);
      case resString: return "str:" + vcl::StringToUtf8(r.strResult);
      case resBool: return r.booResult ? "bool:true" : "bool:false";
      // Any kind not handled above counts as an error and carries its message. An error without
      // text therefore gives exactly "err:".
      default: return "err:" + vcl::StringToUtf8(r.strResult);
    }
  }
  TReportHostDouble FHost;
  vcl::IPtr<business::test::TObjectSpaceDouble> FSpace = vcl::New<business::test::TObjectSpaceDouble>();
  vcl::IPtr<TRecordObjectDouble> FCustomer = vcl::New<TRecordObjectDouble>();
};

// One variable takes the result of every lookup, so a value left over from the call before would
// fail the next check that expects empty text.
TEST_F(ReportFields, ClassMapByNameThenByPrefix) {
  auto context = FHost.Channels->Channel->GetDataContext();
  String value;
  FindNameValue(context, value, u"orders.customer", false);
  EXPECT_EQ(value, qrl::QRLGuid::Pack(kCustomer));
  // Without the prefix flag a partial name is no match, and the GUID found just before must be
  // cleared from the result.
  FindNameValue(context, value, u"ORD", false);
  EXPECT_EQ(value, u"");
  FindNameValue(context, value, u"ORD", true);
  EXPECT_EQ(value, qrl::QRLGuid::Pack(kCustomer)) << "the first line starting with the name";
  FindNameValue(context, value, u"loo", true);
  EXPECT_EQ(value, u"LOOSE") << "a line without \"=\" gives itself";
  // A null context finds nothing even for a name that is in the map, and it clears the "LOOSE" of
  // the previous call.
  FindNameValue(nullptr, value, u"ORDERS.CUSTOMER", true);
  EXPECT_EQ(value, u"");
}

// The paths are in mixed case while the map lines are in capitals, so each row that reads a value
// also relies on the case-blind class lookup. The last row names the class without a field and
// expects empty text, not an error.
TEST_F(ReportFields, FieldsReadByTheirDataType) {
  struct Row {
    const char16_t* path;
    const char* expected;
  } rows[] = {
      {u"Orders.Customer.NAME", "str:Novák"},
      {u"Orders.Customer.LEVEL", "str:3"},
      {u"Orders.Customer.AGE", "int:42"},
      {u"Orders.Customer.BIG", "int:1099511627776"},
      {u"Orders.Customer.LIMIT", "double:2.500000"},
      {u"Orders.Customer.VIP", "bool:true"},
      {u"Orders.Customer.SINCE", "str:29.02.2020"},
      {u"Orders.Customer.NEVER", "str:"},
      {u"Orders.Customer.PHOTO", "err:"},
      {u"Orders.Customer", "str:"},
  };
  for (auto& r : rows) EXPECT_EQ(Read(r.path), r.expected) << vcl::StringToUtf8(r.path);
  // A given format replaces the default day.month.year form: 29 February 2020 gives "29.02.2020"
  // without one and "2020" with "yyyy".
  EXPECT_EQ(Read(u"Orders.Customer.SINCE", u"1000000001", u"yyyy"), "str:2020");
  EXPECT_THROW(Read(u"Orders.Customer.MISSING"), vcl::Exception) << "a field the object lacks raises";
}

// An object space whose loads note the caching asked for and fail for the identifier Bad.
class TFailingSpace : public business::test::TObjectSpaceDouble {
 public:
  std::vector<TQvSupportsBOCaching> Caching;
  vcl::IPtr<IQvBusinessObject> Load(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ACallTest,
                                    TQvSupportsBOCaching ASupportsBOCaching) override {
    // Noted before the throw, so that a failed load is counted too.
    Caching.push_back(ASupportsBOCaching);
    if (AOID == u"Bad0000001") throw vcl::Exception(u"Objekt nelze načíst");
    return TObjectSpaceDouble::Load(ACLSID, AOID, ACallTest, ASupportsBOCaching);
  }
};

// An object that answers its field values by filling the list anew, from a row of its own: the
// parameter asked for is replaced by the one that carries the value.
class TRowCopyingObject : public TRecordObjectDouble {
 public:
  void GetFieldValues(core::TQvParameters* AParams, bool) override {
    core::TQvParameters row;
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      const core::TQvParameter* asked = AParams->GetParam(i);
      // The copy is created with the type and name that were asked for and then takes its value
      // from the stored field of that name.
      row.NewFromDataType(asked->DataType(), asked->Name())->Assign(Fields.ParamByName(asked->Name()));
    }
    // Done after the loop, which still reads the requested names from AParams. From here on the
    // list holds new parameters, so a caller has to look its parameter up in the list again.
    AParams->Assign(&row);
  }
};

TEST_F(ReportFields, AnObjectThatFillsTheListAnewIsReadFromTheListItFilled) {
  auto firm = vcl::New<TRowCopyingObject>();
  firm->Set(u"NAME", core::dtString)->SetAsString(u"Novák");
  firm->Set(u"AGE", core::dtInteger)->SetAsInteger(42);
  // Takes the place of the fixture's customer under the same key.
  FSpace->Objects[{kCustomer, u"1000000001"}] = vcl::IPtr<IQvBusinessObject>(firm.get());
  EXPECT_EQ(Read(u"Orders.Customer.NAME"), "str:Novák");
  EXPECT_EQ(Read(u"Orders.Customer.AGE"), "int:42");
}

TEST_F(ReportFields, AFailedLoadReadsAsNoObjectAndLoadsAreCached) {
  auto space = vcl::New<TFailingSpace>();
  // Copies the objects, so the good identifier is still found once this space replaces the
  // fixture's own.
  space->Objects = FSpace->Objects;
  FHost.Context().Space = vcl::IPtr<IQvObjectSpace>(space.get());
  EXPECT_EQ(Read(u"Orders.Customer.NAME", u"Bad0000001"), "str:");
  EXPECT_EQ(Read(u"Orders.Customer.NAME"), "str:Novák");
  // Two entries, one for the load that raised and one for the load that worked: both asked for
  // caching, and the failure was not tried again.
  EXPECT_EQ(space->Caching, (std::vector<TQvSupportsBOCaching>{sbocEnable, sbocEnable}));
}

// The first four reads must stop before the object space is asked: an all-zero identifier, an
// empty one, a class mapped to the null GUID and a path missing from the map.
TEST_F(ReportFields, NothingIsLoadedWithoutAnIdentifierOrClass) {
  EXPECT_EQ(Read(u"Orders.Customer.NAME", u"0000000000"), "str:");
  EXPECT_EQ(Read(u"Orders.Customer.NAME", u""), "str:");
  EXPECT_EQ(Read(u"Orders.Nobody.NAME"), "str:");
  EXPECT_EQ(Read(u"Unknown.Path.NAME"), "str:");
  // Has to be checked before the reads below, which do reach the space.
  EXPECT_TRUE(FSpace->Loads.empty());

  EXPECT_EQ(Read(u"Orders.Customer.NAME", u"1000000002"), "str:") << "no such object";
  FCustomer->State = ObjectState(osInvalid);
  EXPECT_EQ(Read(u"Orders.Customer.NAME"), "str:") << "an invalid object is not read";
  // The unknown identifier and the invalid object account for one load each: the state can be
  // judged after loading, the missing object by trying.
  EXPECT_EQ(FSpace->Loads.size(), 2u);
  EXPECT_TRUE(FSpace->Loads[0].CLSID == kCustomer);
}

}  // namespace
