// Datasets that follow others: a detail dataset follows the record of its master through a
// TMasterDataLink, posts its pending edit before the master moves, and the master lists it among its
// details; a nested dataset is tied to a dataset field and hears each move of the field's dataset.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VectorDataSet.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcl::TDataSet;

std::string Narrow(const String& AValue) { return std::string(AValue.begin(), AValue.end()); }

/// A master of orders: "Id" and "Name", records 1 A, 2 B, 3 C.
void FillOrders(TDataSet& AOrders) {
  if (AOrders.FieldDefs().Count() == 0) {
    AOrders.FieldDefs().Add(u"Id", vcl::ftInteger);
    AOrders.FieldDefs().Add(u"Name", vcl::ftWideString, 10);
  }
  AOrders.Open();
  AOrders.AppendRecord({1, u"A"});
  AOrders.AppendRecord({2, u"B"});
  AOrders.AppendRecord({3, u"C"});
  AOrders.First();
}

/// A detail of order lines ("Order", "Line") that shows the lines of its master's current order: it
/// filters on the master fields and goes to its first line when the master changes.
class TOrderLines : public TDataSet {
 public:
  dbtest::TEventLog Log;
  vcl::TMasterDataLink MasterLink{this};

  explicit TOrderLines(vcl::TComponent* AOwner = nullptr) : TDataSet(AOwner) {
    FieldDefs().Add(u"Order", vcl::ftInteger);
    FieldDefs().Add(u"Line", vcl::ftWideString, 10);
    MasterLink.OnMasterChange = {this, &TOrderLines::MasterChanged};
    MasterLink.OnMasterDisable = {this, &TOrderLines::MasterDisabled};
    OnFilterRecord = {this, &TOrderLines::Filter};
    SetFiltered(true);
  }
  ~TOrderLines() override { Close(); }

  vcl::TDataSource* GetDataSource() const override { return MasterLink.DataSource(); }

  /// The lines shown, as "Line" texts joined.
  std::string Lines() {
    std::string s;
    for (First(); !Eof(); Next()) s += Narrow(FieldByName(u"Line").AsString());
    First();
    Log.Lines.clear();
    return s;
  }

 private:
  void MasterChanged(vcl::TObject*) {
    const auto& f = MasterLink.Fields();
    Log.Lines.push_back("MasterChange " + std::to_string(f[0]->AsInteger()));
    if (Active()) First();
  }
  void MasterDisabled(vcl::TObject*) { Log.Lines.push_back("MasterDisable"); }
  void Filter(TDataSet*, bool& Accept) {
    const auto& f = MasterLink.Fields();
    Accept = f.empty() || FieldByName(u"Order").AsInteger() == f[0]->AsInteger();
  }
};

class MasterDetail : public testing::Test {
 protected:
  TDataSet FOrders;
  vcl::TDataSource FOrdersSource;
  TOrderLines FLines;

  void SetUp() override {
    FillOrders(FOrders);
    FOrdersSource.SetDataSet(&FOrders);
    FLines.Open();
    for (auto [order, line] : {std::pair{1, u"a"}, {2, u"b"}, {1, u"c"}, {3, u"d"}, {2, u"e"}})
      FLines.AppendRecord({order, String(line)});
    FLines.MasterLink.SetFieldNames(u"Id");
    FLines.MasterLink.SetDataSource(&FOrdersSource);
    FLines.Log.Attach(FLines);
    FLines.Log.Lines.clear();
  }
};

TEST_F(MasterDetail, TheDetailFollowsTheMastersRecord) {
  EXPECT_EQ(FLines.Lines(), "ac");
  FOrders.Next();
  EXPECT_EQ(FLines.Log.Lines, (std::vector<std::string>{"MasterChange 2", "BeforeScroll:Browse", "AfterScroll:Browse"}));
  EXPECT_EQ(FLines.Lines(), "be");
  FOrders.Last();
  EXPECT_EQ(FLines.Lines(), "d");

  // Editing re-reads the master record; then a change of a field that is not a master field leaves
  // the detail alone, a master field's moves it.
  FOrders.Edit();
  EXPECT_EQ(FLines.Log.Lines.front(), "MasterChange 3");
  FLines.Log.Lines.clear();
  FOrders.FieldByName(u"Name").SetAsString(u"X");
  EXPECT_TRUE(FLines.Log.Lines.empty());
  FOrders.FieldByName(u"Id").SetAsInteger(1);
  EXPECT_EQ(FLines.Log.Lines.front(), "MasterChange 1");
  EXPECT_EQ(FLines.Lines(), "ac");
  FOrders.Cancel();
  EXPECT_EQ(FLines.Lines(), "d");
}

TEST_F(MasterDetail, APendingDetailEditIsPostedBeforeTheMasterMoves) {
  FLines.Edit();
  FLines.FieldByName(u"Line").SetAsString(u"z");
  FOrders.Next();
  EXPECT_EQ(FLines.Log.Lines, (std::vector<std::string>{"BeforeEdit:Browse", "AfterEdit:Edit", "BeforePost:Edit",
                                                        "AfterPost:Browse", "MasterChange 2", "BeforeScroll:Browse",
                                                        "AfterScroll:Browse"}));
  FOrders.First();
  EXPECT_EQ(FLines.Lines(), "zc");

  // An unmodified edit is cancelled instead.
  FLines.Edit();
  FOrders.Next();
  EXPECT_EQ(FLines.Log.Lines[2], "BeforeCancel:Edit");
  EXPECT_EQ(FLines.State(), vcl::dsBrowse);
}

TEST_F(MasterDetail, ClosingOrLeavingTheMasterDisablesTheLink) {
  FOrders.Close();
  EXPECT_EQ(FLines.Log.Lines, (std::vector<std::string>{"MasterDisable"}));
  EXPECT_TRUE(FLines.MasterLink.Fields().empty());
  EXPECT_EQ(FLines.Lines(), "abcde");  // without master values the detail filters nothing

  FillOrders(FOrders);
  EXPECT_EQ(FLines.MasterLink.Fields().size(), 1u);
  FLines.MasterLink.SetDataSource(nullptr);
  EXPECT_EQ(FLines.Log.Lines.back(), "MasterDisable");
  EXPECT_EQ(FLines.DataSource(), nullptr);
  std::vector<TDataSet*> details;
  FOrders.GetDetailDataSets(details);
  EXPECT_TRUE(details.empty());
}

TEST_F(MasterDetail, AMasterEnteringAKeyDoesNotMoveTheDetail) {
  FOrders.SetKey();
  FOrders.FieldByName(u"Id").SetAsInteger(3);
  EXPECT_TRUE(FLines.Log.Lines.empty());
  EXPECT_TRUE(FOrders.GotoKey());
  // Ending the key entry shows the master's record again, then the master moves.
  EXPECT_EQ(FLines.Log.Lines, (std::vector<std::string>{"MasterChange 1", "BeforeScroll:Browse", "AfterScroll:Browse",
                                                        "MasterChange 3", "BeforeScroll:Browse",
                                                        "AfterScroll:Browse"}));
  EXPECT_EQ(FLines.Lines(), "d");
}

TEST_F(MasterDetail, TheMasterListsItsDetailsAndLinksStayAcyclic) {
  EXPECT_EQ(FLines.DataSource(), &FOrdersSource);
  std::vector<TDataSet*> details;
  FOrders.GetDetailDataSets(details);
  EXPECT_EQ(details, (std::vector<TDataSet*>{&FLines}));
  EXPECT_TRUE(FOrders.IsLinkedTo(&FOrdersSource));

  // A second detail follows the first: the source of the first can no longer show the second.
  vcl::TDataSource linesSource;
  linesSource.SetDataSet(&FLines);
  TOrderLines sub;
  sub.MasterLink.SetDataSource(&linesSource);
  EXPECT_TRUE(FOrders.IsLinkedTo(sub.DataSource()));
  EXPECT_THROW(linesSource.SetDataSet(&sub), vcl::EDatabaseError);
  EXPECT_EQ(linesSource.DataSet(), &FLines);
}

TEST_F(MasterDetail, AMissingMasterFieldRaisesAndLeavesNoFields) {
  EXPECT_THROW(FLines.MasterLink.SetFieldNames(u"Id;Nope"), vcl::EDatabaseError);
  EXPECT_TRUE(FLines.MasterLink.Fields().empty());
  FLines.MasterLink.SetFieldNames(u"Id");
  EXPECT_EQ(FLines.MasterLink.Fields().size(), 1u);
  EXPECT_EQ(FLines.Lines(), "ac");
}

/// A nested dataset that records the parent moves it hears.
class TNested : public TDataSet {
 public:
  int ParentScrolls = 0;
  TNested() { FieldDefs().Add(u"X", vcl::ftInteger); }
  ~TNested() override { Close(); }
  void DataEvent(vcl::TDataEvent AEvent, vcl::NativeInt AInfo) override {
    if (AEvent == vcl::deParentScroll) ++ParentScrolls;
    TDataSet::DataEvent(AEvent, AInfo);
  }
};

TEST(NestedDataSet, IsTiedToItsFieldAndHearsTheParentMove) {
  TDataSet parent;
  parent.FieldDefs().Add(u"Id", vcl::ftInteger);
  parent.FieldDefs().Add(u"Items", vcl::ftDataSet);
  parent.Open();
  parent.AppendRecord({1});
  parent.AppendRecord({2});
  auto* items = dynamic_cast<vcl::TDataSetField*>(&parent.FieldByName(u"Items"));
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->IsNull());
  EXPECT_EQ(items->DisplayText(), u"(DATASET)");

  TNested nested;
  nested.SetDataSetField(items);
  EXPECT_EQ(items->NestedDataSet(), &nested);
  EXPECT_EQ(nested.DataSetField(), items);
  parent.First();
  EXPECT_EQ(nested.ParentScrolls, 0);  // a closed nested dataset hears nothing
  nested.Open();
  parent.Next();
  parent.Next();  // finds the end: the window is told once more
  parent.Next();  // past the end already: nothing moves, nothing is told
  parent.First();
  EXPECT_EQ(nested.ParentScrolls, 3);

  // One nested dataset per field, never a field of its own, and only while closed.
  TNested other;
  EXPECT_THROW(other.SetDataSetField(items), vcl::EDatabaseError);
  EXPECT_THROW(nested.SetDataSetField(nullptr), vcl::EDatabaseError);
  nested.Close();
  TNested self;
  auto* own = new vcl::TDataSetField(&self);  // a field of its own, owned and freed by the dataset
  own->SetFieldName(u"Own");
  own->SetDataSet(&self);
  EXPECT_THROW(self.SetDataSetField(own), vcl::EDatabaseError);
  EXPECT_EQ(own->NestedDataSet(), nullptr);

  // Closing the parent frees its default fields: the nested dataset is untied.
  parent.Close();
  EXPECT_EQ(nested.DataSetField(), nullptr);
  nested.SetDataSetField(nullptr);
}

}  // namespace

namespace {

// A detail posts its pending edit as its master moves: the detail's BeforePost may close the form
// that owns the master for good. The master's move is given up with EAbort, touching nothing of the
// freed master.
TEST(MasterDetailFreed, ADetailsBeforePostThatFreesTheMasterGivesUpTheMastersMove) {
  struct TFreer : vcl::TObject {
    vcl::TComponent* Owner = nullptr;
    int Freed = 0;
    void Free(TDataSet*) {
      ++Freed;
      delete std::exchange(Owner, nullptr);
    }
  } freer;
  freer.Owner = new vcl::TComponent(nullptr);
  auto* orders = new TDataSet(freer.Owner);
  FillOrders(*orders);
  auto* source = new vcl::TDataSource(freer.Owner);
  source->SetDataSet(orders);
  TOrderLines lines;
  lines.Open();
  lines.AppendRecord({1, String(u"a")});
  lines.MasterLink.SetFieldNames(u"Id");
  lines.MasterLink.SetDataSource(source);
  lines.Edit();
  lines.FieldByName(u"Line").SetAsString(u"z");
  lines.BeforePost = {&freer, &TFreer::Free};
  EXPECT_THROW(orders->Next(), vcl::EAbort);
  EXPECT_EQ(freer.Freed, 1);
  EXPECT_EQ(lines.State(), vcl::dsBrowse) << "the detail's own post went through";
  EXPECT_EQ(lines.DataSource(), nullptr) << "the master's source went with it";
}

}  // namespace

namespace {

// A detail goes to its first line as its master moves, while the master tells its links of the move:
// a scroll handler of the detail may close the form that owns master, source and detail for good.
// The master's move is given up with EAbort, touching nothing of the freed datasets.
TEST(MasterDetailFreed, ADetailsScrollHandlerThatFreesTheWholeFormGivesUpTheMastersMove) {
  const std::pair<const char*, vcl::TDataSetNotifyEvent TDataSet::*> events[] = {
      {"BeforeScroll", &TDataSet::BeforeScroll}, {"AfterScroll", &TDataSet::AfterScroll}};
  const std::pair<const char*, void (*)(TDataSet&)> moves[] = {
      {"Next", [](TDataSet& AM) { AM.Next(); }},
      {"Last", [](TDataSet& AM) { AM.Last(); }},
      {"Locate", [](TDataSet& AM) { AM.Locate(u"Id", 3, {}); }},
  };
  for (const auto& [eventName, event] : events)
    for (const auto& [moveName, move] : moves) {
      SCOPED_TRACE(std::string(eventName) + ", " + moveName);
      struct TFreer : vcl::TObject {
        vcl::TComponent* Owner = new vcl::TComponent(nullptr);
        int Freed = 0;
        void Free(TDataSet*) {
          ++Freed;
          delete std::exchange(Owner, nullptr);
        }
      } freer;
      auto* orders = new TDataSet(freer.Owner);
      FillOrders(*orders);
      auto* source = new vcl::TDataSource(freer.Owner);
      source->SetDataSet(orders);
      auto* lines = new TOrderLines(freer.Owner);
      lines->Open();
      lines->AppendRecord({2, String(u"b")});
      lines->MasterLink.SetFieldNames(u"Id");
      lines->MasterLink.SetDataSource(source);
      lines->*event = {&freer, &TFreer::Free};
      EXPECT_THROW(move(*orders), vcl::EAbort);
      EXPECT_EQ(freer.Freed, 1);
    }
}

}  // namespace
