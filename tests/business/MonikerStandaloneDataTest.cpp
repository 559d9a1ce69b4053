// Standalone moniker rows: keys from the moniker's own key values, and the notifications of a new
// moniker.
#include "business/MonikerStandaloneData.h"

#include <gtest/gtest.h>

#include <functional>

#include "business/BusinessDataDoubles.h"
#include "business/CollectionDoubles.h"
#include "business/DataCollections.h"

namespace {

using namespace business;
using business::test::TPackageMonikerDouble;

class TEventCollection : public TQvDataCollection {
 public:
  using TQvDataCollection::TQvDataCollection;
  std::vector<TQvDataItemEventType> Events;
  void DataItemEvent(TQvDataItem* Item, TQvDataItemEventType Event) override {
    if (Event == deChangeKey || Event == deChangeGroupKey) Events.push_back(Event);
    TQvDataCollection::DataItemEvent(Item, Event);
  }
};

vcl::IPtr<TPackageMonikerDouble> Moniker(const vcl::String& AOID, std::vector<vcl::String> AKeys) {
  auto m = vcl::New<TPackageMonikerDouble>();
  m->OID = AOID;
  m->KeyValues = std::move(AKeys);
  m->KeysDefinition = business::test::KeysOf({{u"Code", u"A.Code", ktString, 0}, {u"Group", u"A.Grp", ktString, 0}});
  return m;
}

TEST(MonikerStandaloneData, KeysComeFromTheMonikerByOrderNameAndExpression) {
  auto col = vcl::New<TEventCollection>(nullptr);
  auto* row = new TQvMonikerStandaloneData(Moniker(u"7", {u"B", u"G1"}));
  EXPECT_EQ(row->GetKey(), u"");  // no collection yet
  EXPECT_EQ(row->GetGroupKey(), u"");
  col->AddItem(row);
  EXPECT_EQ(row->GetKey(), u"7");
  col->SetOrder(1);
  EXPECT_EQ(row->GetKey(), u"B");
  col->SetOrder(0);  // no ordering key: the OID, as with the collection's first Order (-1)
  EXPECT_EQ(row->GetKey(), u"7");
  col->SetGroupKeyName(u"group");
  col->SetGrouped(true);
  EXPECT_EQ(row->GetGroupKey(), u"G1");
  EXPECT_EQ(row->GetAdditionalKeyByExpression(u"a.grp"), u"G1");
  EXPECT_EQ(row->GetAdditionalKeyByExpression(u"A.None"), u"");
  EXPECT_EQ(row->GetID(), u"7");
}

// Rows added to a sorted collection take the places of the keys they have there (from its order),
// not of the empty key a row without a collection has.
TEST(MonikerStandaloneData, RowsAddedToASortedCollectionTakeThePlacesOfTheirKeys) {
  auto col = vcl::New<TEventCollection>(nullptr);
  col->SetOrder(1);
  col->SetSorted(true);
  for (auto [id, code] : {std::pair{u"1", u"C"}, std::pair{u"2", u"A"}, std::pair{u"3", u"B"}})
    col->AddItem(new TQvMonikerStandaloneData(Moniker(id, {code, u"G"})));
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"A", u"B", u"C"}));
  EXPECT_EQ(col->IndexOfKey(u"C", false, false), 2);
}

TEST(MonikerStandaloneData, AMonikerWithoutKeyValuesGivesNoKeyByExpressionAndRaisesOtherwise) {
  auto plain = business::test::TBusinessMonikerDouble::Of(nullptr);
  TQvMonikerStandaloneData row(plain);
  EXPECT_EQ(row.GetAdditionalKeyByExpression(u"A.Code"), u"");
  EXPECT_THROW(row.GetAdditionalKey(0), vcl::EIntfCastError);
  EXPECT_THROW(row.GetAdditionalKeyByName(u"Code"), vcl::EIntfCastError);
}

TEST(MonikerStandaloneData, AnotherMonikerSendsKeyThenGroupKeyChangesTheSameOneNothing) {
  auto col = vcl::New<TEventCollection>(nullptr);
  col->SetOrder(1);
  col->SetSorted(true);
  auto first = Moniker(u"1", {u"A", u"G"});
  auto* row = new TQvMonikerStandaloneData(first);
  col->AddItem(row);
  col->AddItem(new TQvMonikerStandaloneData(Moniker(u"2", {u"M", u"G"})));
  col->Events.clear();
  row->SetMoniker(first);
  EXPECT_TRUE(col->Events.empty());
  row->SetMoniker(Moniker(u"3", {u"Z", u"G"}));
  EXPECT_EQ(col->Events, (std::vector<TQvDataItemEventType>{deChangeKey, deChangeGroupKey}));
  EXPECT_EQ(col->GetItem(1), row);  // moved to its new key position
}

// A handler of the change a row reports (here the data set's OnDataChange) may delete that very row:
// the row's step ends there, touching nothing of the freed row.
TEST(MonikerStandaloneData, ARowDeletedByAHandlerOfItsChangeEndsItsStep) {
  struct {
    const char* step;
    std::function<void(TQvMonikerStandaloneData&)> run;
  } rows[] = {
      {"another moniker", [](TQvMonikerStandaloneData& AR) { AR.SetMoniker(Moniker(u"3", {u"Z", u"G"})); }},
      {"fields written",
       [](TQvMonikerStandaloneData& AR) {
         core::TQvParameters params;
         params.NewFromDataType(core::dtString, u"Name")->SetAsString(u"Nový");
         AR.SetFieldValues(&params);
       }},
      {"saved", [](TQvMonikerStandaloneData& AR) { AR.Save(); }},
  };
  for (const auto& row : rows) {
    auto col = vcl::New<TEventCollection>(nullptr);
    col->SetOrder(1);
    col->SetSorted(true);
    auto moniker = Moniker(u"1", {u"A", u"G"});
    business::test::TFieldPlan name;
    name.Name = u"Name";
    moniker->Object = vcl::New<business::test::TBusinessDataDouble>(std::vector<business::test::TFieldPlan>{name});
    auto* item = new TQvMonikerStandaloneData(moniker);
    col->AddItem(item);
    col->AddItem(new TQvMonikerStandaloneData(Moniker(u"2", {u"M", u"G"})));
    business::test::TRowDeleter deleter(*col, item);
    row.run(*item);
    EXPECT_EQ(deleter.Row, nullptr) << row.step;
    EXPECT_EQ(business::test::IDs(*col), std::vector<vcl::String>{u"2"}) << row.step;
  }
}

}  // namespace
