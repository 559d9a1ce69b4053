// Entity queries: building them from parts and preparing them from dotted field paths of a business
// class over a small model of classes and links.
#include "backend/EntityQuery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "business/BusinessDoubles.h"
#include "business/ObjectSpaces.h"

namespace backend {
namespace {

// The model: an invoice links to a firm (Firm), to another invoice (Parent), to a person (Owner,
// whose class loads no linked objects) and holds plain fields; a firm links to an address.
const vcl::TGUID kEntityQueryInvoice = vcl::GuidOf("{10000000-0000-0000-0000-000000000001}");
const vcl::TGUID kEntityQueryFirm = vcl::GuidOf("{10000000-0000-0000-0000-000000000002}");
const vcl::TGUID kAddress = vcl::GuidOf("{10000000-0000-0000-0000-000000000003}");
const vcl::TGUID kPerson = vcl::GuidOf("{10000000-0000-0000-0000-000000000004}");
const vcl::TGUID kBare = vcl::GuidOf("{10000000-0000-0000-0000-000000000005}");  // no persistence info
const vcl::TGUID kUnknown = vcl::GuidOf("{10000000-0000-0000-0000-0000000000FF}");

/// The persistence class of a business class in the model: its id with the first byte set.
vcl::TGUID PersistOf(vcl::TGUID AClassId) {
  AClassId.D1 |= 0x20000000u;
  return AClassId;
}

// The model is the object layer's own (business::EntityModel), over its test doubles.
using business::IQvBusinessObject;
using business::IQvStructureManager;
using business::StructureManager;
using business::TQvBusinessFieldDescRecord;
using business::TQvBusinessFieldKinds;
using enum business::TQvBusinessFieldKind;
using TStructureManagerDouble = business::test::TStructureManagerDouble;

/// A template object with persistence information.
class TDummyDouble : public business::test::TBusinessObjectDouble, public IQvPersistenceInfo {
  VCL_CLASS(TDummyDouble, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, IQvPersistenceInfo)
 public:
  TDummyDouble(const vcl::TGUID& APersist, bool ASupportsQuery) : FPersist(APersist), FSupports(ASupportsQuery) {}
  bool SupportsEntityQuery() override { return FSupports; }
  vcl::TGUID GetPersistClassId() override { return FPersist; }

 private:
  vcl::TGUID FPersist;
  bool FSupports;
};

/// A template object the object layer gave no persistence information.
class TBareDummyDouble : public business::test::TBusinessObjectDouble {
  VCL_CLASS(TBareDummyDouble, business::test::TBusinessObjectDouble)
 public:
  bool SupportsEntityQuery() override { return true; }
};

/// The object layer's object space with the template objects of the model's classes.
class TEntityObjectSpaceDouble : public business::test::TObjectSpaceDouble {
  VCL_CLASS(TEntityObjectSpaceDouble, business::test::TObjectSpaceDouble)
 public:
  void Add(const vcl::TGUID& AClsid, vcl::IPtr<IQvBusinessObject> ADummy) { Dummies[AClsid] = std::move(ADummy); }
};

/// An object space of some other kind.
class TForeignObjectSpace : public vcl::TInterfacedObject, public core::IQvObjectSpace {
  VCL_CLASS(TForeignObjectSpace, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvObjectSpace)
};

TQvBusinessFieldDescRecord Field(const char16_t* AName, TQvBusinessFieldKinds AKind, vcl::TGUID ACLSID = {}) {
  TQvBusinessFieldDescRecord field;
  field.Name = AName;
  field.Kind = AKind;
  field.CLSID = ACLSID;
  return field;
}

const TQvBusinessFieldKinds kLink{fkPersistent, fkObjectLink};
const TQvBusinessFieldKinds kPlain{fkPersistent};

/// The fields of a query as text: each field's name and, in parentheses, its nested query's fields.
std::string Shape(const vcl::IPtr<IEntityQuery>& AQuery) {
  std::string out;
  for (const TEntityQueryField& f : AQuery->GetFields()) {
    if (!out.empty()) out += ",";
    out += vcl::UTF8Encode(f.FName) + "(" + Shape(f.FQuery) + ")";
  }
  return out;
}

class EntityQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FManager = vcl::New<TStructureManagerDouble>();
    FManager->Add(kEntityQueryInvoice, {Field(u"Firm", kLink, kEntityQueryFirm), Field(u"Parent", kLink, kEntityQueryInvoice),
                             Field(u"Owner", kLink, kPerson), Field(u"Bare", kLink, kBare),
                             Field(u"Amount", kPlain), Field(u"Items", {fkPersistent, fkObjectCollection}, kEntityQueryFirm),
                             Field(u"Draft", {fkObjectLink}, kEntityQueryFirm), Field(u"Ghost", kLink, kUnknown)});
    FManager->Add(kEntityQueryFirm, {Field(u"Name", kPlain), Field(u"Address", kLink, kAddress)});
    FManager->Add(kAddress, {Field(u"City", kPlain)});
    FManager->Add(kPerson, {Field(u"Name", kPlain), Field(u"Firm", kLink, kEntityQueryFirm)});
    StructureManager::Register(FManager);
    FSpace = vcl::New<TEntityObjectSpaceDouble>();
    for (const vcl::TGUID& c : {kEntityQueryInvoice, kEntityQueryFirm, kAddress}) FSpace->Add(c, vcl::New<TDummyDouble>(PersistOf(c), true));
    FSpace->Add(kPerson, vcl::New<TDummyDouble>(PersistOf(kPerson), false));
    FSpace->Add(kBare, vcl::New<TBareDummyDouble>());
  }
  void TearDown() override { StructureManager::Register(nullptr); }

  vcl::IPtr<IEntityQuery> Prepare(const std::vector<vcl::String>& APaths) {
    return EntityQuery::Prepare(FSpace, kEntityQueryInvoice, APaths);
  }

  TQvScopedBusinessModel FModel{business::EntityModel()};
  vcl::IPtr<TStructureManagerDouble> FManager;
  vcl::IPtr<TEntityObjectSpaceDouble> FSpace;
};

TEST_F(EntityQueryTest, FollowsPersistentLinksOfThePaths) {
  vcl::IPtr<IEntityQuery> q = Prepare({u"Firm.Name", u"Firm.Address.City", u"Amount"});
  EXPECT_EQ(q->GetClassId(), kEntityQueryInvoice);
  EXPECT_EQ(q->GetPersistClassId(), PersistOf(kEntityQueryInvoice));
  ASSERT_EQ(q->GetFields().Count(), 1);
  const TEntityQueryField& firm = q->GetFields().Items(0);
  EXPECT_EQ(firm.FName, u"Firm");
  EXPECT_EQ(firm.FQuery->GetClassId(), kEntityQueryFirm);
  EXPECT_EQ(firm.FQuery->GetPersistClassId(), PersistOf(kEntityQueryFirm));
  ASSERT_EQ(firm.FQuery->GetFields().Count(), 1);
  const TEntityQueryField& address = firm.FQuery->GetFields().Items(0);
  EXPECT_EQ(address.FName, u"Address");
  EXPECT_EQ(address.FQuery->GetClassId(), kAddress);
  EXPECT_EQ(address.FQuery->GetPersistClassId(), PersistOf(kAddress));
  EXPECT_EQ(address.FQuery->GetFields().Count(), 0);
}

TEST_F(EntityQueryTest, ShapeOfPreparedQueries) {
  struct Case {
    const char* name;
    std::vector<vcl::String> paths;
    std::string shape;
  } cases[] = {
      {"no paths", {}, ""},
      {"plain fields only", {u"Amount", u"Firm", u"Note"}, ""},
      {"one link", {u"Firm.Name"}, "Firm()"},
      {"two levels", {u"Firm.Name", u"Firm.Address.City", u"Amount"}, "Firm(Address())"},
      {"same link in another case, adjacent", {u"firm.Code", u"Firm.Name"}, "Firm()"},
      {"named as the first path in ordinal order", {u"firm.Address.City", u"FIRM.Name"}, "FIRM(Address())"},
      {"same link in another case, not adjacent", {u"Firm.Name", u"Parent.Amount", u"firm.Address.City"},
       "Firm(Address()),Parent()"},
      {"fields in ordinal order", {u"Parent.Amount", u"Firm.Name"}, "Firm(),Parent()"},
      {"a link back to the class", {u"Parent.Parent.Firm.Name"}, "Parent(Parent(Firm()))"},
      {"a plain field is no link", {u"Amount.Value"}, ""},
      {"a collection is no link", {u"Items.Name"}, ""},
      {"a link that is not persistent", {u"Draft.Name"}, ""},
      {"no such field", {u"Nothing.Name", u"Firm.Name"}, "Firm()"},
      {"linked class loads no links", {u"Owner.Name", u"Owner.Firm.Name"}, ""},
      {"doubled dots", {u"Firm..Address.City"}, "Firm(Address())"},
      {"nothing after the dot", {u"Firm."}, "Firm()"},
      {"empty first name", {u".Firm.Name", u""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(Prepare(c.paths)), c.shape) << c.name;
}

TEST_F(EntityQueryTest, VectorAndArrayFormsAgree) {
  const std::vector<vcl::String> paths{u"Parent.Firm.Name", u"Firm.Address.City"};
  vcl::IPtr<IEntityQuery> fromArray = EntityQuery::Prepare(FSpace, kEntityQueryInvoice, paths);
  vcl::IPtr<IEntityQuery> fromVec = EntityQuery::Prepare(FSpace, kEntityQueryInvoice, TVec<vcl::String>::FromArray(paths));
  EXPECT_EQ(Shape(fromArray), "Firm(Address()),Parent(Firm())");
  EXPECT_EQ(Shape(fromVec), Shape(fromArray));
}

TEST_F(EntityQueryTest, FailuresOfTheModelPassThrough) {
  // A class the object space does not know: its own error, for the class and for a linked class.
  EXPECT_THROW(EntityQuery::Prepare(FSpace, kUnknown, std::vector<vcl::String>{}), vcl::Exception);
  EXPECT_THROW(Prepare({u"Ghost.Name"}), vcl::Exception);
  // A template object without persistence information.
  EXPECT_THROW(EntityQuery::Prepare(FSpace, kBare, std::vector<vcl::String>{}), vcl::EIntfCastError);
  // An object space of another kind, and none.
  EXPECT_THROW(EntityQuery::Prepare(vcl::New<TForeignObjectSpace>(), kEntityQueryInvoice, std::vector<vcl::String>{u"Firm.Name"}),
               vcl::EIntfCastError);
  EXPECT_THROW(EntityQuery::Prepare(nullptr, kEntityQueryInvoice, std::vector<vcl::String>{}), vcl::EAssertionFailed);
}

TEST_F(EntityQueryTest, WithoutStructuresOnlyLinksFail) {
  StructureManager::Register(nullptr);
  EXPECT_EQ(Shape(Prepare({u"Amount", u"Note"})), "");
  EXPECT_THROW(Prepare({u"Firm.Name"}), vcl::EIntfCastError);
  // A manager that does not know the class.
  StructureManager::Register(vcl::New<TStructureManagerDouble>());
  EXPECT_EQ(Prepare({u"Amount"})->GetFields().Count(), 0);
  EXPECT_THROW(Prepare({u"Firm.Name"}), vcl::EIntfCastError);
}

// Without the object layer's model nothing is known of business classes: no template object, no
// fields; the queries that need them fail, and none is made up.
TEST_F(EntityQueryTest, WithoutTheModelNothingIsPrepared) {
  TQvScopedBusinessModel none{TQvBusinessModel{}};
  EXPECT_THROW(Prepare({}), vcl::EIntfCastError);
  EXPECT_THROW(backend::GetDummyObject(FSpace, kEntityQueryInvoice), vcl::EIntfCastError);
  EXPECT_THROW(backend::GetPersistClassId(FSpace, kEntityQueryInvoice), vcl::EIntfCastError);
  vcl::TGUID linked{};
  EXPECT_EQ(FindFieldLink(kEntityQueryInvoice, u"Firm", linked), TQvFieldLink::NoFields);
  EXPECT_EQ(linked, vcl::TGUID{});
}

// The model's answers for the fields of a class: links only for persistent object links, letter case
// ignored in the name.
TEST_F(EntityQueryTest, FieldLinksAreThePersistentObjectLinks) {
  struct TCase {
    const char16_t* Name;
    TQvFieldLink Expected;
    vcl::TGUID Linked;
  };
  const TCase cases[] = {{u"Firm", TQvFieldLink::Link, kEntityQueryFirm},     {u"fIRM", TQvFieldLink::Link, kEntityQueryFirm},
                         {u"Amount", TQvFieldLink::NoLink, {}},    {u"Items", TQvFieldLink::NoLink, {}},
                         {u"Draft", TQvFieldLink::NoLink, {}},     {u"Nothing", TQvFieldLink::NoLink, {}}};
  for (const TCase& c : cases) {
    vcl::TGUID linked{};
    EXPECT_EQ(FindFieldLink(kEntityQueryInvoice, c.Name, linked), c.Expected) << vcl::UTF8Encode(c.Name);
    EXPECT_EQ(linked, c.Linked) << vcl::UTF8Encode(c.Name);
  }
}

// A path that follows a link back to its own class is as deep as it is long: one deeper than a
// command may nest is refused with an error instead of exhausting the stack, and preparing goes on
// working afterwards.
TEST_F(EntityQueryTest, APathDeeperThanACommandMayNestIsRefused) {
  const auto parents = [](int AN) {
    vcl::String path;
    for (int i = 0; i < AN; ++i) path += u"Parent.";
    return path + u"Firm.Name";
  };
  EXPECT_THROW(Prepare({u"Amount", parents(10000)}), vcl::EArgumentException);
  vcl::IPtr<IEntityQuery> q = Prepare({parents(200)});
  int depth = 0;
  for (; q->GetFields().Count() == 1; q = q->GetFields().Items(0).FQuery) ++depth;
  EXPECT_EQ(depth, 201);
  EXPECT_EQ(q->GetClassId(), kEntityQueryFirm);
}

TEST(EntityQuery, NewKeepsItsPartsInOrder) {
  vcl::IPtr<IEntityQuery> address = EntityQuery::New(kAddress, PersistOf(kAddress), {});
  vcl::IPtr<IEntityQuery> firm = EntityQuery::New(kEntityQueryFirm, PersistOf(kEntityQueryFirm), {});
  std::vector<TEntityQueryField> fields{EntityQuery::NewField(u"Firm", firm), EntityQuery::NewField(u"Home", address)};
  vcl::IPtr<IEntityQuery> q = EntityQuery::New(kEntityQueryInvoice, PersistOf(kEntityQueryInvoice), fields);
  fields.clear();  // the query holds its own copy
  EXPECT_EQ(q->GetClassId(), kEntityQueryInvoice);
  EXPECT_EQ(q->GetPersistClassId(), PersistOf(kEntityQueryInvoice));
  ASSERT_EQ(q->GetFields().Count(), 2);
  EXPECT_EQ(q->GetFields().Items(0).FName, u"Firm");
  EXPECT_EQ(q->GetFields().Items(0).FQuery, firm);
  EXPECT_EQ(q->GetFields().Items(1).FName, u"Home");
  EXPECT_EQ(q->GetFields().Items(1).FQuery, address);
}
}  // namespace
}  // namespace backend
