// The memory dataset of the grids and dialogs (cmpl::TQvMemoryDataset over the in-memory table),
// against the dataset model: records live only while the table is open, bookmarks are record ids
// in the order records were made, Insert places the new record before the current one, sorting
// reorders the records (ties by the order they were made), MoveRecordUp/Down exchange the current
// record with its shown neighbour, EmptyTable drops every record. Printed steps name the dataset
// "ds", the window's data link "link".
#include <algorithm>
#include <climits>
#include <cstring>

#include "DataSetModel.h"
#include "memdata/DataSetSorterIntf.h"
#include "memdata/QvMemoryData.h"

namespace memdata_model {

using namespace modelcheck;
using namespace modelcheck::datasets;

/// The field lists sorts draw from ("MEMO" cannot be sorted, "NOPE" is no field).
const std::vector<std::u16string>& SortFields() {
  static const std::vector<std::u16string> fields{u"",         u"NUM",  u"NAME", u"NUM;NAME",
                                                  u"NAME;NUM", u"MEMO", u"NOPE"};
  return fields;
}

/// The names of a ";"-separated list.
std::vector<std::u16string> Names(const std::u16string& AList) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start < AList.size()) {
    size_t end = AList.find(u';', start);
    if (end == std::u16string::npos) end = AList.size();
    if (end > start) names.push_back(AList.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

/// The order of two texts under the table's string sort for the letters the values use: letters
/// in alphabetical order ignoring case, a prefix first; then (unless ACaseInsensitive) a lower-case
/// letter before its upper-case one at the first place they differ.
int CompareNames(const std::u16string& AA, const std::u16string& AB, bool ACaseInsensitive) {
  auto lower = [](char16_t AC) {
    return AC >= u'A' && AC <= u'Z' ? static_cast<char16_t>(AC - u'A' + u'a') : AC;
  };
  for (size_t i = 0; i < std::min(AA.size(), AB.size()); ++i)
    if (lower(AA[i]) != lower(AB[i])) return lower(AA[i]) < lower(AB[i]) ? -1 : 1;
  if (AA.size() != AB.size()) return AA.size() < AB.size() ? -1 : 1;
  if (ACaseInsensitive) return 0;
  for (size_t i = 0; i < AA.size(); ++i)
    if (AA[i] != AB[i]) return AA[i] > AB[i] ? -1 : 1;  // lower case (the greater code) first
  return 0;
}

class TMemorySubject : public TDataSetSubject {
 public:
  TMemorySubject() {
    Table.FieldDefs().Add(u"NUM", vcl::ftInteger);
    Table.FieldDefs().Add(u"NAME", vcl::ftWideString, static_cast<vcl::Integer>(kNameSize));
    Table.FieldDefs().Add(u"MEMO", vcl::ftBlob);
    Table.OnFilterRecord = {this, &TMemorySubject::Filter};
    Attach();
  }
  ~TMemorySubject() override { Detach(); }

  vcl::TDataSet& Ds() override { return Table; }
  cmpl::TQvMemoryDataset Table;

  // ---- what this table adds to the model
  std::u16string IndexFields;   // the last sort's fields, each followed by ";"
  std::u16string SortingItems;  // the sorter's record of the order: "NAME desc;..."

  std::string RealKey() override {
    const vcl::TBookmark b = Table.GetBookmark();
    if (b.size() != 4) return "none";
    int32_t id;
    std::memcpy(&id, b.data(), 4);
    return "#" + std::to_string(static_cast<long>(id) - INT32_MIN);
  }
  void ObserveMore(std::vector<std::string>& ALines) override {
    ALines.push_back("IndexFields: " + vcl::StringToUtf8(Table.IndexFields()));
    std::u16string items;
    for (vcl::Integer i = 0; i < Table.GetSortingItemsCount(); ++i) {
      const vcl::IPtr<cmpl::IQRLFldSortProps> item = Table.GetSortingItems(i);
      items += item->GetName() + (item->GetSortingType() == cmpl::dssDescending ? u" desc;" : u" asc;");
    }
    ALines.push_back("SortingItems: " + vcl::StringToUtf8(items));
  }
  void ExpectMore(std::vector<std::string>& ALines) override {
    ALines.push_back("IndexFields: " + vcl::StringToUtf8(IndexFields));
    ALines.push_back("SortingItems: " + vcl::StringToUtf8(SortingItems));
  }

  // ---- the table's model steps
  bool HiddenBookmarkRefused() const override { return false; }
  int EmptyBookmarkOrder() const override { return -1; }
  bool BookmarksOrdered() const override { return true; }
  void ModelOpen() override {
    Rows.clear();
    TDataSetSubject::ModelOpen();
    SortingItems.clear();  // the sorter follows the (empty) sort of the opened table
  }
  void ModelClose() override {
    TDataSetSubject::ModelClose();
    Rows.clear();
    IndexFields.clear();
  }

  /// SortOnFields on the model: the fields must exist and be sortable (else refused, and no sort
  /// fields are kept); an open table with records posts or cancels its pending record and sorts
  /// them, the cursor staying on its record.
  bool ModelSort(const std::u16string& AFields, bool ACaseInsensitive, bool ADescending) {
    const std::vector<std::u16string> names = Names(AFields);
    for (const std::u16string& n : names)
      if (!Active() || (n != u"NUM" && n != u"NAME")) {
        IndexFields.clear();
        return false;
      }
    IndexFields.clear();
    for (const std::u16string& n : names) IndexFields += n + u";";
    if (Active() && !Rows.empty()) {
      ModelCheckBrowseMode();
      const long key = Cur == -1 ? -1 : Rows[static_cast<size_t>(Cur)].Key;
      std::stable_sort(Rows.begin(), Rows.end(), [&](const TRow& AA, const TRow& AB) {
        int r = 0;
        for (const std::u16string& n : names) {
          const bool isNum = n == u"NUM";
          const bool hasA = isNum ? AA.Values.Num.has_value() : AA.Values.Name.has_value();
          const bool hasB = isNum ? AB.Values.Num.has_value() : AB.Values.Name.has_value();
          if (hasA && hasB) {
            r = isNum ? (*AA.Values.Num < *AB.Values.Num ? -1 : (*AA.Values.Num > *AB.Values.Num ? 1 : 0))
                      : CompareNames(*AA.Values.Name, *AB.Values.Name, ACaseInsensitive);
          } else {
            r = hasA ? 1 : (hasB ? -1 : 0);
          }
          if (r != 0) break;
        }
        if (r == 0) r = AA.Key < AB.Key ? -1 : 1;
        return ADescending ? r > 0 : r < 0;
      });
      ResyncAt(key == -1 ? -1 : IndexOfKey(key));
    }
    return true;
  }
  void SortItemsFromIndex(bool ADescending) {
    SortingItems.clear();
    for (const std::u16string& n : Names(IndexFields))
      SortingItems += n + (ADescending ? u" desc;" : u" asc;");
  }

 private:
  void Filter(vcl::TDataSet* ADataSet, bool& AAccept) {
    const vcl::TField& num = ADataSet->FieldByName(u"NUM");
    TValues v;
    if (!num.IsNull()) v.Num = num.AsInteger();
    AAccept = Accepts(v);
  }
};

using A = const TArgs&;

std::vector<TOperation<TMemorySubject>> Operations() {
  std::vector<TOperation<TMemorySubject>> ops = DataSetOperations<TMemorySubject>();
  const std::vector<TOperation<TMemorySubject>> own{
      {"SortOnFields",
       3,
       {static_cast<int>(SortFields().size()), 2, 2},
       [](TMemorySubject& S, A AArgs) {
         const std::u16string& fields = SortFields()[static_cast<size_t>(AArgs[0])];
         const bool caseInsensitive = AArgs[1] == 1;
         const bool descending = AArgs[2] == 1;
         if (!S.ModelSort(fields, caseInsensitive, descending)) {
           S.MustRefuseAfterModel([&] { S.Table.SortOnFields(fields, caseInsensitive, descending); });
           return;
         }
         S.MustDo([&] { S.Table.SortOnFields(fields, caseInsensitive, descending); });
         S.SortItemsFromIndex(descending);
       },
       [](A AArgs) {
         return "ds.SortOnFields(" + Literal(SortFields()[static_cast<size_t>(AArgs[0])]) + ", " +
                (AArgs[1] ? "true" : "false") + ", " + (AArgs[2] ? "true" : "false") + ");";
       }},
      {"SortByField",
       2,
       {3, 2},
       [](TMemorySubject& S, A AArgs) {
         const std::u16string field = SortFields()[static_cast<size_t>(AArgs[0]) + 1];  // NUM, NAME, NUM;NAME
         const bool descending = AArgs[1] == 1;
         // The interface sorts by the crate's one entry, ignoring case, and keeps the entry.
         if (!S.ModelSort(field + u";", true, descending)) {
           S.MustRefuseAfterModel(
               [&] { S.Table.SortByField(field, descending ? cmpl::dssDescending : cmpl::dssAscending); });
           return;
         }
         S.MustDo([&] { S.Table.SortByField(field, descending ? cmpl::dssDescending : cmpl::dssAscending); });
         S.SortingItems = field + (descending ? u" desc;" : u" asc;");
       },
       [](A AArgs) {
         return "ds.SortByField(" + Literal(SortFields()[static_cast<size_t>(AArgs[0]) + 1]) + ", " +
                (AArgs[1] ? "cmpl::dssDescending" : "cmpl::dssAscending") + ");";
       }},
      {"MoveRecord",
       2,
       {2},
       [](TMemorySubject& S, A AArgs) {
         const int direction = AArgs[0] == 1 ? 1 : -1;
         S.MustDo([&] {
           if (direction > 0)
             S.Table.MoveRecordDown();
           else
             S.Table.MoveRecordUp();
         });
         if (!S.Active() || S.Editing() || S.Cur == -1) return;
         // The neighbour shown: a filter may hide the records in between.
         const long target = direction > 0 ? S.NextShown(S.Cur) : S.PriorShown(S.Cur);
         if (target < 0) return;
         std::swap(S.Rows[static_cast<size_t>(S.Cur)], S.Rows[static_cast<size_t>(target)]);
         S.Cur = target;
         S.Bof = S.Eof = false;
       },
       [](A AArgs) { return std::string(AArgs[0] == 1 ? "ds.MoveRecordDown();" : "ds.MoveRecordUp();"); }},
      {"EmptyTable",
       1,
       {},
       [](TMemorySubject& S, A) {
         S.MustDo([&] { S.Table.EmptyTable(); });
         if (!S.Active()) return;
         S.ModelCheckBrowseMode();
         S.Rows.clear();
         S.Cur = -1;
         S.Bof = S.Eof = true;
       },
       [](A) { return std::string("ds.EmptyTable();"); }},
  };
  ops.insert(ops.end(), own.begin(), own.end());
  return ops;
}

const char* const kPreamble =
    "cmpl::TQvMemoryDataset ds;  // its OnFilterRecord hides the records whose NUM is 0 or 3\n"
    "ds.FieldDefs().Add(u\"NUM\", vcl::ftInteger);\n"
    "ds.FieldDefs().Add(u\"NAME\", vcl::ftWideString, 8);\n"
    "ds.FieldDefs().Add(u\"MEMO\", vcl::ftBlob);\n"
    "vcl::TDataSource source;\n"
    "source.SetDataSet(&ds);\n"
    "vcl::TDataLink link;\n"
    "link.SetDataSource(&source);\n"
    "vcl::TBookmark b0, b1, b2;";

const TRegistration kMemory{MakeCheck<TMemorySubject>("memdata", 1200, 60, kPreamble, Operations())};

}  // namespace memdata_model
