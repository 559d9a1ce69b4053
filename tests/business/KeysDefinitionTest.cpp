// Keys definitions: filled from the class's key source through the object space, copied, listed.
#include "business/KeysDefinition.h"

#include <gtest/gtest.h>

#include "business/BusinessDoubles.h"

namespace {

using namespace business;
using business::test::TKeySourceDouble;
using business::test::TObjectSpaceDouble;

// Checks how a keys definition is filled, copied and emptied. The fixture registers a key source
// double in an object space double under one class GUID; the factory's New reaches the source
// through that space, and the tests read the outcome back through GetKeyDescriptions and
// FillKeyNames. The last test works without the fixture and fills a description list straight from
// a structure.
const vcl::TGUID kKeysInvoice = vcl::GuidOf("{88888888-0000-0000-0000-000000000001}");

TQvBusinessKeyDescRecord Key(const char16_t* AName, TQvKeyDataType AType) {
  TQvBusinessKeyDescRecord k;
  k.SetName(AName);
  k.DataType = AType;
  return k;
}

class KeysDefinitions : public ::testing::Test {
 protected:
  vcl::IPtr<TKeySourceDouble> FSource = vcl::New<TKeySourceDouble>();
  vcl::IPtr<TObjectSpaceDouble> FSpace = vcl::New<TObjectSpaceDouble>();
  KeysDefinitions() {
    // The tests rely on these three names and on Date being the one key that is not a string,
    // which tells it apart by type alone.
    FSource->Keys = {Key(u"Code", ktString), Key(u"Name", ktString), Key(u"Date", ktDateTime)};
    FSpace->Dummies[kKeysInvoice] = vcl::IPtr<IQvBusinessObject>(FSource);
  }
  vcl::IPtr<IQvObjectSpace> Space() { return vcl::IPtr<IQvObjectSpace>(FSpace); }
};

TEST_F(KeysDefinitions, NamesTextDropsEmptyPiecesAndKeepsTheSourcesOrder) {
  vcl::IPtr<IQvKeysDefinition> def = CfxKeysDefinitionFactory::New(kKeysInvoice, vcl::String(u"Date;;Code"), Space());
  ASSERT_EQ(FSource->Asked.size(), 1u);
  // "Date;;Code" has three pieces; the empty middle one must not reach the source, so a single
  // request with two names is expected.
  EXPECT_EQ(FSource->Asked[0], (std::vector<vcl::String>{u"Date", u"Code"}));
  TQvKeyDescriptions* keys = def->GetKeyDescriptions();
  ASSERT_EQ(keys->Count(), 2);
  EXPECT_EQ(keys->GetItem(0).DataType, ktDateTime);
  vcl::TStringList names;
  // The stale entry shows that FillKeyNames replaces the list: appending would give a count of 3
  // instead of 2.
  names.Add(u"stale");
  def->FillKeyNames(&names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(1), u"Code");
}

TEST_F(KeysDefinitions, ErrorsOfTheObjectSpaceAndTheKeySourcePassThrough) {
  // The class is known here and only the key name is not, so the error comes from the key source;
  // the next case uses a GUID with no entry in Dummies, so it fails earlier, in the object space.
  EXPECT_THROW(CfxKeysDefinitionFactory::New(kKeysInvoice, vcl::String(u"Missing"), Space()), vcl::Exception);
  EXPECT_THROW(CfxKeysDefinitionFactory::New(vcl::GuidOf("{88888888-0000-0000-0000-0000000000FF}"), vcl::String(u"Code"),
                                             Space()),
               vcl::Exception);
  // A template object that is no key source is a cast error.
  FSpace->Dummies[kKeysInvoice] = vcl::New<business::test::TBusinessObjectDouble>();
  EXPECT_THROW(CfxKeysDefinitionFactory::New(kKeysInvoice, vcl::String(u"Code"), Space()), vcl::EIntfCastError);
}

TEST_F(KeysDefinitions, NoNamesGiveAnEmptyDefinition) {
  // The cast selects the overload that takes a name list, here with a null list.
  vcl::IPtr<IQvKeysDefinition> def = CfxKeysDefinitionFactory::New(kKeysInvoice, static_cast<const vcl::TStrings*>(nullptr), Space());
  EXPECT_EQ(def->GetKeyDescriptions()->Count(), 0);
  vcl::TStringList names;
  names.Add(u"stale");
  CfxKeysDefinitionFactory::New()->FillKeyNames(&names);
  EXPECT_EQ(names.Count(), 0);
}

TEST_F(KeysDefinitions, AssignMakesAnIndependentCopy) {
  vcl::IPtr<IQvKeysDefinition> source3 = CfxKeysDefinitionFactory::New(kKeysInvoice, vcl::String(u"Code;Name;Date"), Space());
  vcl::IPtr<IQvKeysDefinition> copy = CfxKeysDefinitionFactory::New();
  copy->Assign(source3);
  // Emptying the source after the copy tells the two apart: a shared list would now count 0, not
  // 3.
  source3->GetKeyDescriptions()->Clear();
  ASSERT_EQ(copy->GetKeyDescriptions()->Count(), 3);
  // The lookup ignores case: "name" finds Name, second in "Code;Name;Date", hence 1.
  EXPECT_EQ(copy->GetKeyDescriptions()->IndexOfName(u"name"), 1);
  copy->Assign(nullptr);
  EXPECT_EQ(copy->GetKeyDescriptions()->Count(), 0);
}

TEST(KeyDescriptionsFromStructure, CopiesTheKeysInOrder) {
  vcl::IPtr<TQvStructure> structure = vcl::New<TQvNewStructure>();
  // k lives for one pass of the loop, so the address handed to RegisterKey is good only during
  // that call.
  for (auto k : {Key(u"B", ktInteger), Key(u"A", ktString)}) structure->RegisterKey(&k);
  vcl::IPtr<IQvKeysStructure> keys;
  ASSERT_TRUE(vcl::Supports<IQvKeysStructure>(static_cast<IQvStructure*>(structure.get()), keys));
  TQvKeyDescriptions list;
  // Old must be gone after Assign, which leaves 2 entries rather than 3; B staying ahead of A
  // shows that nothing sorts them.
  list.Add(Key(u"Old", ktString));
  list.Assign(keys);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0).FName, u"B");
  structure->Clear();
  EXPECT_EQ(list.GetItem(1).FName, u"A") << "copies, not the structure's records";
  // A null structure is accepted and empties the list.
  list.Assign(vcl::IPtr<IQvKeysStructure>());
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
