// Scrolling a 100 000-row data collection through a data dataset and a data link of 30 visible rows
// (as a grid shows it), against reading the same collection directly: each row's three values
// (an integer, a 20-character text and a float) fetched from its item into a parameter row and read.
// Both walk every row once per iteration; the ratio of the two times is the dataset's overhead.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/SysUtils.h"
#include "business/BusinessStructure.h"
#include "business/DataCollections.h"
#include "datasets/DBLinks.h"
#include "dynsql/QvDataDataSet.h"

namespace {

// Both benchmarks read the same kRows items made by Fill, one through a dataset, the other through
// the collection itself. TBenchDataSet hooks in by overriding what its base asks for: field
// descriptions, the layout of a parameter row, the collection and its filling. Either way the
// values come out of TBenchItem::GetFieldValues, and each loop adds up the ID, the name's length
// and the truncated amount, so the reading work is equal. The names ID, NAME and AMOUNT tie these
// parts together and must stay the same in all of them.
constexpr vcl::Integer kRows = 100000;

class TBenchItem : public business::TQvDataItem {
 public:
  TBenchItem(vcl::Integer AID, vcl::String AName, double AAmount)
      : fID(AID), fName(std::move(AName)), fAmount(AAmount) {}
  vcl::String GetKey() override { return vcl::IntToStr(fID); }
  // Matches by name, not by position, so the caller may ask for the fields in any order or for
  // some of them only; a parameter of another name is left as it was.
  void GetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      const vcl::String& n = p->Name();
      if (n == u"ID") p->SetAsInteger(fID);
      else if (n == u"NAME") p->SetAsString(fName);
      else if (n == u"AMOUNT") p->SetAsFloat(fAmount);
    }
  }

 private:
  vcl::Integer fID;
  vcl::String fName;
  double fAmount;
};

// Item 3, for example, is "Položka 3" with the amount 1.5, and adds 3 + 9 + 1 to a benchmark's
// sum. The longest name, "Položka 99999", has 13 characters and fits the declared size of 20.
void Fill(business::IQvCustomDataCollection& ACollection) {
  ACollection.BeginGroupUpdate();
  for (vcl::Integer i = 0; i < kRows; ++i)
    ACollection.AddItem(new TBenchItem(i, u"Položka " + vcl::IntToStr(i), i * 0.5));
  ACollection.EndGroupUpdate();
}

class TBenchDataSet : public dynsql::TQvDataDataSet {
 public:
  TBenchDataSet() { Initialize(); }
  // Closed here rather than left to the base destructor, where virtual calls no longer reach this
  // class's overrides.
  ~TBenchDataSet() override { Close(); }

 protected:
  vcl::IPtr<business::IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings*) override {
    auto s = vcl::New<business::TQvNewStructure>();
    struct {
      const char16_t* Name;
      core::TQvDataType Type;
      vcl::Integer Size;
    } fields[] = {{u"ID", core::dtInteger, 0}, {u"NAME", core::dtString, 20}, {u"AMOUNT", core::dtFloat, 12}};
    vcl::Integer code = 0;
    for (auto& f : fields) {
      business::TQvBusinessFieldDescRecord d;
      d.Name = f.Name;
      // Codes start at 1: ID gets 1, NAME 2, AMOUNT 3.
      d.Code = ++code;
      d.DataType = f.Type;
      d.Size = f.Size;
      d.Kind = business::TQvBusinessFieldKinds{business::fkPersistent};
      s->AddFieldDesc(&d, f.Name);
    }
    return s;
  }
  void GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) override {
    for (vcl::Integer i = 0; i < AFieldNames->Count(); ++i) {
      const vcl::String n = AFieldNames->Strings(i);
      // Any name other than NAME and AMOUNT becomes an integer parameter.
      ARow.NewFromDataType(n == u"NAME" ? core::dtString : n == u"AMOUNT" ? core::dtFloat : core::dtInteger, n);
    }
  }
  void FillCollection() override { Fill(*Collection()); }
  business::TQvDataItem* CreateNewDataItem() override { return nullptr; }
  void InsertNewItem(business::TQvDataItem*, bool) override {}
  vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() override {
    return vcl::New<business::TQvDataCollection>(this);
  }
};

class TGridLink : public vcl::TDataLink {};

void BM_ScrollDataDataSet(benchmark::State& state) {
  TBenchDataSet ds;
  vcl::TDataSource source;
  TGridLink link;
  link.SetBufferCount(30);
  source.SetDataSet(&ds);
  link.SetDataSource(&source);
  ds.Open();
  // Fields are looked up once, so the search by name stays out of the timed loop.
  vcl::TField& id = ds.FieldByName(u"ID");
  vcl::TField& name = ds.FieldByName(u"NAME");
  vcl::TField& amount = ds.FieldByName(u"AMOUNT");
  for (auto _ : state) {
    // 64 bits are needed: the IDs alone add up to 4,999,950,000.
    int64_t sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      sum += id.AsInteger();
      sum += static_cast<int64_t>(name.AsString().size());
      sum += static_cast<int64_t>(amount.AsFloat());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  // Detaches the link while the source and the dataset still exist.
  link.SetDataSource(nullptr);
}
BENCHMARK(BM_ScrollDataDataSet)->Unit(benchmark::kMillisecond);

void BM_ReadCollectionDirectly(benchmark::State& state) {
  auto collection = vcl::New<business::TQvDataCollection>(nullptr);
  Fill(*collection);
  core::TQvParameters row;
  // The order of these three calls fixes the indexes 0, 1 and 2 read in the loop.
  row.NewFromDataType(core::dtInteger, u"ID");
  row.NewFromDataType(core::dtString, u"NAME");
  row.NewFromDataType(core::dtFloat, u"AMOUNT");
  for (auto _ : state) {
    int64_t sum = 0;
    const vcl::Integer n = collection->GetCount();
    for (vcl::Integer i = 0; i < n; ++i) {
      // One row serves all items, each overwriting the values of the one before.
      collection->GetItem(i)->GetFieldValues(&row);
      sum += row.GetParam(0)->AsInteger();
      sum += static_cast<int64_t>(row.GetParam(1)->AsString().size());
      sum += static_cast<int64_t>(row.GetParam(2)->AsFloat());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadCollectionDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
