// The data dataset over a data collection: opening with field definitions from the descriptions,
// reading and navigating, fake fields, posting, inserting and deleting through the items with their
// validation and messages, cached updates, searching, bookmark lists and the notify handlers.
#include "dynsql/QvDataDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "core/HeadlessUI.h"
#include "core/QvError.h"
#include "datasets/DBLinks.h"
#include "dynsql/DataRows.h"

namespace {

using namespace vcl;
using dynsql::EQvDatabaseError;
using dynsql_test::TDataRows;
using dynsql_test::THandler;
using dynsql_test::TRowItem;

struct TData : ::testing::Test {
  TDataRows ds;
  core::TQvHeadlessUIBackend ui;
  std::unique_ptr<core::TQvScopedUIBackend> installed;

  void SetUp() override {
    installed = std::make_unique<core::TQvScopedUIBackend>(&ui);
    ds.AddRow(u"0000000001", 10, u"Ann", 1.5);
    ds.AddRow(u"0000000002", 20, u"Bob", 2.5);
    ds.AddRow(u"0000000003", 30, u"Cyd", 3.5);
  }
  void TearDown() override {
    ds.Close();
    installed.reset();
  }
  std::vector<String> Names() {
    std::vector<String> names;
    for (Integer i = 0; i < ds.Collection()->GetCount(); ++i)
      names.push_back(ds.Row(i).Values.ParamByName(u"NAME")->AsString());
    return names;
  }
};

TEST_F(TData, OpensWithFieldsMadeFromTheDescriptions) {
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 4);
  TField& name = ds.FieldByName(u"NAME");
  EXPECT_EQ(name.DataType(), ftWideString);
  EXPECT_EQ(name.Size(), 20);
  EXPECT_EQ(name.DisplayLabel(), u"Název");
  EXPECT_EQ(ds.FieldByName(u"AMOUNT").DataType(), ftFloat);
  EXPECT_TRUE(ds.FieldByName(u"LOCKED").ReadOnly());  // not persistent
  EXPECT_FALSE(ds.FieldByName(u"ID").ReadOnly());
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(name.AsString(), u"Ann");
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(TData, WalksTheRowsBothWaysAndJumpsByRecordNumber) {
  ds.Open();
  std::vector<String> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.FieldByName(u"NAME").AsString());
  EXPECT_EQ(seen, (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 30);
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Prior();
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 20);
  ds.SetRecNo(1);
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 10);
  ds.SetRecNo(9);  // outside: nothing
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.CurrentItem(), &ds.Row(0));
  EXPECT_EQ(ds.ActiveItem(), &ds.Row(0));
  EXPECT_EQ(ds.DataBookmark(), &ds.Row(0));
}

TEST(TDataEmpty, AnEmptyCollectionReadsAsEofWithoutItems) {
  TDataRows ds;
  ds.Open();
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_EQ(ds.CurrentItem(), nullptr);
  EXPECT_EQ(ds.ActiveItem(), nullptr);
  EXPECT_EQ(ds.DataBookmark(), nullptr);
}

TEST_F(TData, OpenWithSeekStartsAtTheRowOfTheIDOrAtTheFirst) {
  ds.OpenWithSeek(u"0000000002", true);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  ds.Close();
  ds.OpenWithSeek(u"0000000099", true);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
}

TEST_F(TData, FakeFieldsComeFromTheirHandlerAndSeeTheRow) {
  auto* fake = new TWideStringField(&ds);
  fake->SetFieldName(u"fake_Label");
  fake->SetSize(30);
  fake->SetDataSet(&ds);
  for (auto n : {u"ID", u"NAME"}) {
    auto* f = n == String(u"ID") ? static_cast<TField*>(new TIntegerField(&ds)) : new TWideStringField(&ds);
    if (auto* w = dynamic_cast<TWideStringField*>(f)) w->SetSize(20);
    f->SetFieldName(n);
    f->SetDataSet(&ds);
  }
  THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> get{
      [&](dynsql::TQvDataDataSet* AD, core::TQvParameters* AP) {
        AP->ParamByName(u"fake_Label")->SetAsString(u"<" + AD->FieldByName(u"NAME").AsString() + u">");
      }};
  ds.OnGetFakeFields = get.Method();
  ds.Open();
  EXPECT_EQ(fake->AsString(), u"<Ann>");
  ds.Next();
  EXPECT_EQ(fake->AsString(), u"<Bob>");
  EXPECT_EQ(ds.Row(1).Values.ParamByName(u"fake_Label"), nullptr);
}

// A record buffer serves one row after another: each row's fake field shows what the handler gives
// for that row, never a value another row had or that was typed into the buffer, and a dataset that
// reads its fields straight from the items still reads its fake fields from the record.
TEST_F(TData, AFakeFieldShowsWhatItsHandlerGivesForItsOwnRow) {
  struct TCase {
    const char* Why;
    std::function<String(const String&)> Label;  // what the handler gives for a name; none: no handler
    bool Direct;
    std::vector<String> Shown;  // Ann's, Bob's and Cyd's after a value was typed and posted in Ann's
  } cases[] = {
      {"no handler", nullptr, false, {u"", u"", u""}},
      {"a handler giving Ann's only",
       [](const String& AName) { return AName == u"Ann" ? String(u"first") : String(); },
       false,
       {u"first", u"", u""}},
      {"read straight from the items", [](const String& AName) { return u"<" + AName + u">"; }, true,
       {u"<Ann>", u"<Bob>", u"<Cyd>"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TDataRows rows;
    for (const auto& plan : ds.Plans) rows.AddRow(plan.ID, plan.Value, plan.Name, plan.Amount);
    auto* name = new TWideStringField(&rows);
    name->SetFieldName(u"NAME");
    name->SetSize(20);
    name->SetDataSet(&rows);
    auto* fake = new TWideStringField(&rows);
    fake->SetFieldName(u"FAKE_NOTE");
    fake->SetSize(30);
    fake->SetDataSet(&rows);
    THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> get{
        [&](dynsql::TQvDataDataSet* AD, core::TQvParameters* AP) {
          const String label = c.Label(AD->FieldByName(u"NAME").AsString());
          if (!label.empty()) AP->ParamByName(u"FAKE_NOTE")->SetAsString(label);
        }};
    if (c.Label) rows.OnGetFakeFields = get.Method();
    rows.SetDirectFieldReading(c.Direct);
    rows.Open();
    rows.Edit();
    fake->SetAsString(u"typed");
    rows.Post();
    std::vector<String> shown;
    for (rows.First(); !rows.Eof(); rows.Next()) shown.push_back(fake->AsString());
    EXPECT_EQ(shown, c.Shown);
  }
}

// A fake-field handler that tries to move, change or close its dataset, while a read fills the
// record or a post hands the record's values over, is refused: the read writes into no freed buffer,
// the rows stay, and the dataset is usable afterwards.
TEST_F(TData, AFakeFieldHandlerCannotMoveChangeOrCloseItsDataset) {
  struct TCase {
    const char* what;
    std::function<void(TDataSet&)> change;
  };
  const TCase cases[] = {
      {"Close", [](TDataSet& D) { D.Close(); }},
      {"Refresh", [](TDataSet& D) { D.Refresh(); }},
      {"Delete", [](TDataSet& D) { D.Delete(); }},
      {"Next", [](TDataSet& D) { D.Next(); }},
      {"Append", [](TDataSet& D) { D.Append(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDataRows rows;
    for (const auto& plan : ds.Plans) rows.AddRow(plan.ID, plan.Value, plan.Name, plan.Amount);
    for (const char16_t* n : {u"NAME", u"FAKE_LABEL"}) {
      auto* f = new TWideStringField(&rows);
      f->SetFieldName(n);
      f->SetSize(20);
      f->SetDataSet(&rows);
    }
    int refused = 0;
    auto tryChange = [&](TDataSet& AD) {
      try {
        c.change(AD);
      } catch (const EDatabaseError&) {
        ++refused;
      }
    };
    THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> get{
        [&](dynsql::TQvDataDataSet* AD, core::TQvParameters* AP) {
          const String name = AD->FieldByName(u"NAME").AsString();
          if (name == u"Bob") tryChange(*AD);
          AP->ParamByName(u"FAKE_LABEL")->SetAsString(u"<" + name + u">");
        }};
    THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> set{
        [&](dynsql::TQvDataDataSet* AD, core::TQvParameters*) { tryChange(*AD); }};
    rows.OnGetFakeFields = get.Method();
    rows.Open();
    std::vector<String> shown;
    for (rows.First(); !rows.Eof(); rows.Next()) shown.push_back(rows.FieldByName(u"FAKE_LABEL").AsString());
    EXPECT_EQ(shown, (std::vector<String>{u"<Ann>", u"<Bob>", u"<Cyd>"}));
    EXPECT_GT(refused, 0);
    refused = 0;
    rows.OnSetFakeFields = set.Method();
    rows.First();
    rows.Edit();
    rows.FieldByName(u"FAKE_LABEL").SetAsString(u"x");
    rows.Post();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.State(), dsBrowse);
    rows.Last();
    EXPECT_EQ(rows.FieldByName(u"FAKE_LABEL").AsString(), u"<Cyd>") << "the dataset is usable afterwards";
  }
}

// A validation handler that closes or refreshes the dataset while it posts or deletes a record is
// refused: the post or delete fails with that refusal instead of saving or deleting an item the
// close freed (or posting again without end), and the dataset stays open and usable.
TEST_F(TData, AValidationHandlerCannotCloseTheDatasetItPostsOrDeletesFrom) {
  struct TCase {
    const char* Why;
    bool Delete;
    std::function<void(TDataSet&)> Change;
  } cases[] = {
      {"a post, closed", false, [](TDataSet& AD) { AD.Close(); }},
      {"a post, refreshed", false, [](TDataSet& AD) { AD.Refresh(); }},
      {"a post, moved", false, [](TDataSet& AD) { AD.First(); }},
      {"a delete, closed", true, [](TDataSet& AD) { AD.Close(); }},
  };
  ds.Plans[1].Prepare = [](TRowItem& AI) {
    AI.ValidateField = u"NAME";  // a warning the handler answers
    AI.ValidateMsg = u"Opravdu?";
    AI.DeleteOk = false;  // a deletion the handler answers
    AI.DeleteMsg = u"Opravdu?";
    std::shared_ptr<core::TQvParameters> stored(AI.Values.Clone());
    AI.OnRefresh = [&AI, stored] { AI.Values.Assign(stored.get()); };
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    bool change = true;
    THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> answer{
        [&](dynsql::TQvDataDataSet* AD, const String&, bool& APerform) {
          APerform = true;
          if (change) c.Change(*AD);
        }};
    ds.OnValidate = answer.Method();
    ds.OnValidateDelete = answer.Method();
    ds.Open();
    ds.Next();
    if (c.Delete) {
      EXPECT_THROW(ds.Delete(), EDatabaseError);
      EXPECT_EQ(ds.Row(1).Deletes, 0);
    } else {
      ds.Edit();
      ds.FieldByName(u"NAME").SetAsString(u"Bobby");
      EXPECT_THROW(ds.Post(), EDatabaseError);
      EXPECT_EQ(ds.State(), dsEdit);
      EXPECT_EQ(ds.Row(1).Saves, 0);
      ds.Cancel();
    }
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
    change = false;
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Bobby");
    ds.Post();
    EXPECT_EQ(ds.Row(1).Saves, 1) << "the dataset is usable afterwards";
    ds.Close();
  }
}

// Amounts with more digits than a double holds read as one double in a currency field. A post, with
// other rows read into the buffers after the edited one (a grid's window), writes back the amount the
// edited item holds, not that of the row read last.
TEST(TDataCurrency, APostKeepsTheItemsOwnAmountWhateverRowWasReadLast) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  TDataRows ds;
  ds.AmountType = core::dtCurrency;
  const Int64 amounts[] = {900000000000000001, 900000000000000002, 900000000000000003};
  for (int i = 0; i < 3; ++i)
    ds.AddRow(u"000000000" + IntToStr(i + 1), i, u"R", 0).Prepare = [&amounts, i](TRowItem& AI) {
      AI.Values.ParamByName(u"AMOUNT")->SetAsCurrency(Currency::FromScaled(amounts[i]));
    };
  TDataSource source;
  source.SetDataSet(&ds);
  TDataLink window;
  window.SetBufferCount(3);
  window.SetDataSource(&source);
  ds.Open();
  ASSERT_EQ(ds.FieldByName(u"AMOUNT").DataType(), ftCurrency);
  ds.First();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"X");
  ds.Post();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ds.Row(i).Values.ParamByName(u"AMOUNT")->AsCurrency().Scaled(), amounts[i]) << i;
  EXPECT_EQ(ds.Row(0).Values.ParamByName(u"NAME")->AsString(), u"X");
  window.SetDataSource(nullptr);
}

// A name longer than its field (the description allows 20 characters) shows cut; posting another
// field leaves the item's whole name, and a name typed into the field is saved as typed.
TEST_F(TData, ANameLongerThanItsFieldStaysWholeWhenAnotherFieldIsPosted) {
  const String longName = u"Anna Marie Nov\u00E1kov\u00E1-Dvo\u0159\u00E1kov\u00E1";
  ds.Plans[0].Name = longName;
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), longName.substr(0, 20));
  ds.Edit();
  ds.FieldByName(u"AMOUNT").SetAsFloat(9.5);
  ds.Post();
  EXPECT_EQ(ds.Row(0).Values.ParamByName(u"NAME")->AsString(), longName);
  EXPECT_EQ(ds.Row(0).Values.ParamByName(u"AMOUNT")->AsFloat(), 9.5);
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Anna");
  ds.Post();
  EXPECT_EQ(ds.Row(0).Values.ParamByName(u"NAME")->AsString(), u"Anna");
}

TEST_F(TData, PostingWritesTheEditableFieldsAndSavesTheItem) {
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Bobby");
  ds.Post();
  TRowItem& bob = ds.Row(1);
  EXPECT_EQ(bob.Saves, 1);
  EXPECT_EQ(bob.Values.ParamByName(u"NAME")->AsString(), u"Bobby");
  EXPECT_EQ(bob.LastWritten, (std::vector<String>{u"ID", u"NAME", u"AMOUNT"}));  // LOCKED is read-only
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bobby");
}

TEST_F(TData, AppendingStoresANewItemAtTheEnd) {
  ds.Open();
  ds.Append();
  ds.FieldByName(u"ID").SetAsInteger(40);
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  ds.Post();
  ASSERT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.Row(3).Values.ParamByName(u"NAME")->AsString(), u"Dee");
  EXPECT_EQ(ds.Row(3).Saves, 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Dee");
}

// A record stored by InsertRecord or AppendRecord is the current one afterwards, so that an Edit
// and Post that follow (as a list filled record by record does) change it and no other.
TEST_F(TData, AnInsertedOrAppendedRecordIsCurrentAfterwards) {
  struct TCase {
    const char* Why;
    bool Append;
    std::vector<String> Expected;
  } cases[] = {
      {"InsertRecord before Bob", false, {u"Ann", u"Ava", u"Bob", u"Cyd"}},
      {"AppendRecord", true, {u"Ann", u"Bob", u"Cyd", u"Ava"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    ds.Open();
    ds.Next();
    if (c.Append)
      ds.AppendRecord({Variant(11), Variant(u"Ada")});
    else
      ds.InsertRecord({Variant(11), Variant(u"Ada")});
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ada");
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Ava");
    ds.Post();
    EXPECT_EQ(Names(), c.Expected);
    ds.Close();
  }
}

// InsertRecord puts the record before the current one, or first when no record is shown, wherever
// the cursor last read (a control's window reads ahead, a filter reads past hidden rows).
TEST_F(TData, InsertRecordPlacesTheRecordWhereTheCurrentOneStands) {
  struct TCase {
    const char* Why;
    Integer Window;
    bool HideAll;
    std::vector<String> Expected;
  } cases[] = {
      {"a window of five, on Bob", 5, false, {u"Ann", u"Ada", u"Bob", u"Cyd"}},
      {"every row hidden", 1, true, {u"Ada", u"Ann", u"Bob", u"Cyd"}},
  };
  THandler<void(TDataSet*, bool&)> hideAll{[](TDataSet*, bool& AAccept) { AAccept = false; }};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TDataSource source;
    source.SetDataSet(&ds);
    TDataLink grid;
    grid.SetDataSource(&source);
    grid.SetBufferCount(c.Window);
    ds.OnFilterRecord = hideAll.Method();
    ds.SetFiltered(c.HideAll);
    ds.Open();
    ds.Next();
    ds.InsertRecord({Variant(11), Variant(u"Ada")});
    EXPECT_EQ(Names(), c.Expected);
    ds.Close();
    grid.SetDataSource(nullptr);
  }
}

TEST_F(TData, RecordsWithoutDataAreStoredAsTheirItemsComeAndAnEmptyDatasetAppends) {
  ds.Open();
  ds.Next();
  ds.InsertRecordWithoutData();
  ASSERT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.Row(1).Saves, 1);  // inserted before Bob
  EXPECT_TRUE(ds.Row(1).LastWritten.empty());
  ds.AppendRecordWithoutData();
  ASSERT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.Row(4).Saves, 1);
  EXPECT_TRUE(ds.Row(4).LastWritten.empty());
  // Later records are written again.
  ds.AppendRecord({Variant(50), Variant(u"Eve")});
  EXPECT_EQ(ds.Row(5).Values.ParamByName(u"NAME")->AsString(), u"Eve");

  TDataRows empty;
  empty.Open();
  empty.InsertRecordWithoutData();
  EXPECT_EQ(empty.RecordCount(), 1);
  empty.Close();
}

// An item's number that its field's type cannot hold (a small integer or a word beyond its range)
// is never shown as another number: its row fails to load, as a row whose values cannot be read
// does, and going to it says why.
TEST(TDataRanges, ANumberBeyondItsFieldsRangeIsRefusedNotShownWrapped) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  struct TCase {
    core::TQvDataType Type;
    Integer Value;
    bool Fits;
  };
  const TCase cases[] = {
      {core::dtSmallint, -32768, true}, {core::dtSmallint, 32767, true}, {core::dtSmallint, 32768, false},
      {core::dtSmallint, -32769, false}, {core::dtSmallint, 70000, false}, {core::dtWord, 0, true},
      {core::dtWord, 65535, true},       {core::dtWord, 65536, false},   {core::dtWord, -1, false},
      {core::dtWord, -65535, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Value));
    TDataRows ds;
    ds.Describe = [&](business::TQvBusinessFieldDescRecord& AD) {
      if (AD.Name == u"ID") AD.DataType = c.Type;
    };
    ds.AddRow(u"0000000001", 5, u"Ann");
    ds.AddRow(u"0000000002", c.Value, u"Bob");
    ds.Open();
    std::vector<Integer> shown;
    for (ds.First(); !ds.Eof(); ds.Next()) shown.push_back(ds.FieldByName(u"ID").AsInteger());
    if (c.Fits) {
      EXPECT_EQ(shown, (std::vector<Integer>{5, c.Value}));
      EXPECT_TRUE(ds.SeekID(u"0000000002"));
      EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), c.Value);
      continue;
    }
    EXPECT_EQ(shown, std::vector<Integer>{5});
    try {
      ds.SeekID(u"0000000002");
      ADD_FAILURE() << "shown as " << ds.FieldByName(u"ID").AsInteger();
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(IntToStr(c.Value) + u" is not a valid value"), String::npos)
          << StringToUtf8(e.Message());
    }
    ds.First();
    EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 5);
  }
}

TEST(TDataFloatFormats, FloatFieldsShowThousandGroups) {
  struct TCase {
    const char* Why;
    const char16_t* Format;
    const char16_t* Shown;  // 1234.5 as the field shows it
  } cases[] = {
      {"a format without groups gets them", u"0.00", u"1\u00A0234,50"},
      {"an empty format becomes the number format of the description", u"", u"1\u00A0234,50"},
      {"a format with groups stays", u"#,##0.0", u"1\u00A0234,5"},
  };
  for (const TCase& c : cases) {
    TDataRows ds;
    ds.AddRow(u"0000000001", 10, u"Ann", 1234.5);
    auto* amount = new TFloatField(&ds);
    amount->SetFieldName(u"AMOUNT");
    amount->SetDisplayFormat(c.Format);
    amount->SetDataSet(&ds);
    auto* rate = new TFloatField(&ds);  // a field no description tells of
    rate->SetFieldName(u"RATE");
    rate->SetFieldKind(fkCalculated);
    rate->SetDataSet(&ds);
    ds.Open();
    EXPECT_EQ(amount->DisplayText(), c.Shown) << c.Why;
    if (c.Format == String(u"0.00")) {
      EXPECT_EQ(amount->DisplayFormat(), u"0.00,");
    }
    EXPECT_NE(rate->DisplayFormat().find(u','), String::npos) << c.Why;
    ds.Close();
  }
}

// What a description says of a field's look reaches the field: its alignment (a description without
// one leaves the field's own: numbers right, others left) and its display format, for numbers of
// every kind and for dates and times alike.
TEST(TDataDescribedLook, TheDescriptionsAlignmentAndDisplayFormatReachTheFields) {
  struct TCase {
    const char* Why;
    const char16_t* Field;
    business::TQvFieldAlignment Align;
    const char16_t* Format;
    TAlignment Aligned;
    const char16_t* Shown;
  } cases[] = {
      {"a centred text", u"NAME", business::faCenter, u"<Default>", taCenter, u"Ann"},
      {"a text without alignment stays left", u"NAME", business::faDefault, u"<Default>", taLeftJustify, u"Ann"},
      {"an integer without alignment stays right", u"ID", business::faDefault, u"000", taRightJustify, u"010"},
      {"a float aligned left", u"AMOUNT", business::faLeftJustify, u"0.000", taLeftJustify, u"1,500"},
      {"a date and time", u"WHEN", business::faCenter, u"yyyy", taCenter, u"2024"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TDataRows ds;
    ds.AddRow(u"0000000001", 10, u"Ann", 1.5).Prepare = [](TRowItem& AItem) {
      AItem.Values.NewFromDataType(core::dtDateTime, u"WHEN")->SetAsDateTime(EncodeDate(2024, 3, 5));
    };
    ds.Describe = [&](business::TQvBusinessFieldDescRecord& D) {
      if (D.Name != c.Field) return;
      D.Alignment = c.Align;
      D.FDisplayFormat = c.Format;
    };
    const std::pair<const char16_t*, TField*> fields[] = {{u"ID", new TIntegerField(&ds)},
                                                          {u"NAME", new TWideStringField(&ds)},
                                                          {u"AMOUNT", new TFloatField(&ds)},
                                                          {u"WHEN", new TDateTimeField(&ds)}};
    for (auto [name, field] : fields) {
      field->SetFieldName(name);
      field->SetDataSet(&ds);
    }
    ds.Open();
    TField& f = ds.FieldByName(c.Field);
    EXPECT_EQ(f.Alignment(), c.Aligned);
    EXPECT_EQ(f.DisplayText(), c.Shown);
    ds.Close();
  }
}

// The dataset hands the collection's key title, sort check and soft sorting through, fills a
// parameter with every row's ID, and marks the row of a key selected.
TEST_F(TData, TheCollectionsKeyTitleSortingIDsAndSelectionAreReachedThroughTheDataset) {
  ds.Open();
  ds.SetKeyTitle(u"Jméno");
  EXPECT_EQ(ds.Collection()->GetKeyTitle(), u"Jméno");
  EXPECT_EQ(ds.KeyTitle(), u"Jméno");
  ds.SetCheckBeforeSort(true);
  EXPECT_TRUE(ds.Collection()->GetCheckBeforeSort());
  EXPECT_TRUE(ds.CheckBeforeSort());
  ds.SetCheckBeforeSort(false);

  core::TQvParameters params;
  core::TQvParameter* ids = params.NewFromDataType(core::dtList, u"IDS");
  ds.FillAllIDToParam(ids);
  ASSERT_EQ(ids->AsList()->Count(), 3);
  EXPECT_EQ(ids->AsList()->GetParam(0)->AsString(), u"0000000001");
  EXPECT_EQ(ids->AsList()->GetParam(2)->AsString(), u"0000000003");

  ds.SetChanged(u"0000000002");
  EXPECT_TRUE(ds.Row(1).GetSelected());
  EXPECT_FALSE(ds.Row(0).GetSelected());

  EXPECT_FALSE(ds.Collection()->GetSorted());
  ds.SortedSoftly();
  EXPECT_TRUE(ds.Collection()->GetSorted());
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"})) << "declared sorted, not sorted";
  EXPECT_THROW(ds.FindInSort(u"Bob"), Exception) << "the stock navigator has no sort search";
}

// Every row of a data dataset must be a moniker item for its monikers to be listed.
TEST_F(TData, RowsWithoutMonikersCannotListTheirMonikers) {
  ds.Open();
  EXPECT_THROW(ds.GetAllMonikers(), EInvalidCast);
}

struct TRefusal {
  const char* Name;
  std::function<void(TRowItem&)> Prepare;
  bool Aborts;            // a silent EAbort (else EQvDatabaseError)
  String ErrorText;       // the error's message
  size_t MessageBoxes;    // shown to the user
};

class TPostRefused : public TData, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(TPostRefused, AFailedInsertLeavesTheCollectionAsItWas) {
  const TRefusal& c = GetParam();
  ds.PrepareNew = c.Prepare;
  ds.Open();
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  ui.AnswerNext(core::mrNo);  // a warning's question is declined
  if (c.Aborts) {
    EXPECT_THROW(ds.Post(), EAbort);
  } else {
    try {
      ds.Post();
      FAIL() << "no error";
    } catch (const EQvDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.ErrorText);
    }
  }
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
  EXPECT_EQ(ui.MessageBoxes().size(), c.MessageBoxes);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
}

// An edit whose post was refused stays pending; cancelling it shows the record as it is stored, not
// the values the refused post had written into its item.
TEST_P(TPostRefused, ACancelledEditShowsTheStoredRecord) {
  const TRefusal& c = GetParam();
  ds.Plans[1].Prepare = [&c](TRowItem& AI) {
    c.Prepare(AI);
    std::shared_ptr<core::TQvParameters> stored(AI.Values.Clone());
    AI.OnRefresh = [&AI, stored] { AI.Values.Assign(stored.get()); };
  };
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Bobby");
  ui.AnswerNext(core::mrNo);
  EXPECT_ANY_THROW(ds.Post());
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
}

// A delete of an edit whose post was refused is judged by the record as it is stored: a record that
// may not be deleted stays, whatever the refused values would allow.
TEST_P(TPostRefused, ADeleteOfARefusedEditIsJudgedByTheStoredRecord) {
  const TRefusal& c = GetParam();
  ds.Plans[1].Prepare = [&c](TRowItem& AI) {
    c.Prepare(AI);
    std::shared_ptr<core::TQvParameters> stored(AI.Values.Clone());
    AI.OnRefresh = [&AI, stored] { AI.Values.Assign(stored.get()); };
    AI.DeletableWith = [](const TRowItem& AR) {
      return AR.Values.ParamByName(u"NAME")->AsString() != u"Bob";
    };
  };
  ds.Open();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Bobby");
  ui.AnswerNext(core::mrNo);
  EXPECT_ANY_THROW(ds.Post());
  EXPECT_THROW(ds.Delete(), EAbort);
  ds.Cancel();
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TPostRefused,
    ::testing::Values(
        TRefusal{"HardRefusal", [](TRowItem& AI) { AI.CanSave = false; AI.ValidateMsg = u"Chybí název"; }, true, {}, 1},
        TRefusal{"SaveFails", [](TRowItem& AI) { AI.FailSave = [] { throw Exception(u"disk full"); }; }, false,
                 u"disk full\r\nZáznam nelze uložit.", 0},
        TRefusal{"UserDeclinesWarning",
                 [](TRowItem& AI) { AI.ValidateField = u"NAME"; AI.ValidateMsg = u"Krátký název"; }, true, {}, 1}),
    [](const auto& AI) { return std::string(AI.param.Name); });

TEST_F(TData, AKnownErrorOfTheSavePassesUnchanged) {
  ds.PrepareNew = [](TRowItem& AI) {
    AI.FailSave = [] {
      core::QvError e(1520, u"Neplatný objekt", core::esSerious);
      e.SetKnown(true);
      throw e;
    };
  };
  ds.SetInteractiveErrorMessages(false);
  ds.Open();
  ds.Append();
  try {
    ds.Post();
    FAIL() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1520);
    EXPECT_EQ(e.Message(), u"Neplatný objekt");
  }
  EXPECT_EQ(ds.Collection()->GetCount(), 3);
  ds.Cancel();
}

TEST_F(TData, AHardRefusalWithoutMessageShowsTheGeneralText) {
  ds.PrepareNew = [](TRowItem& AI) { AI.CanSave = false; };
  ds.Open();
  ds.Append();
  EXPECT_THROW(ds.Post(), EAbort);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Caption, u"Row N1");
  EXPECT_EQ(ui.MessageBoxes()[0].Text,
            u"Objekt nesplňuje podmínky pro uložení. Konkrétní příčinu není možné v tuto chvíli specifikovat.");
  ds.Cancel();
}

TEST_F(TData, AWarningAsksTheUserUnlessSoftValidationIsOff) {
  ds.Plans[0].Prepare = [](TRowItem& AI) {
    AI.ValidateField = u"NAME";
    AI.ValidateMsg = u"Název je krátký";
  };
  ds.Open();
  ds.Edit();
  ui.AnswerNext(core::mrNo);
  int softAborts = 0;
  THandler<void(TDataSet*)> onSoft{[&](TDataSet*) { ++softAborts; }};
  ds.OnSoftValidateAbort = onSoft.Method();
  EXPECT_THROW(ds.Post(), EAbort);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Text, u"Název je krátký\r\nChcete záznam přesto uložit?");
  EXPECT_EQ(softAborts, 1);
  EXPECT_EQ(ds.Row(0).Saves, 0);
  ui.AnswerNext(core::mrYes);
  ds.Post();
  EXPECT_EQ(ds.Row(0).Saves, 1);
  ds.Edit();
  dynsql::PostDataSetIfInEditModes(&ds, nullptr, true);  // no question
  EXPECT_EQ(ds.Row(0).Saves, 2);
  EXPECT_EQ(ui.MessageBoxes().size(), 2u);
  EXPECT_FALSE(ds.HasOption(dynsql::doNoSoftValidate));
}

TEST_F(TData, DeletingRemovesAndDeletesTheItem) {
  ds.Open();
  ds.Next();
  int deletes = 0;
  THandler<void(TDataSet*)> counter{[&](TDataSet*) { ++deletes; }};
  ds.AfterDelete = counter.Method();
  ds.Delete();
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Cyd"}));
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
}

// A BeforeDelete handler that moves to another record or reads the records again (a search, a
// refresh, cancelling the cached updates) leaves the record it was asked about without deleting it:
// no other record goes in its place.
TEST_F(TData, ABeforeDeleteHandlerThatMovesOrReReadsTheRowsDeletesNoOtherRecord) {
  struct TCase {
    const char* What;
    bool Cached;
    std::function<void(TDataRows&)> Handler;
    bool OnANewRecord;         // the record to delete is one appended (else "Bob")
    std::vector<String> Left;  // the records afterwards (the handler's own change included)
  };
  const TCase cases[] = {
      {"a search", false, [](TDataRows& AD) { AD.Locate(u"NAME", Variant(String(u"Cyd")), 0); },
       false, {u"Ann", u"Bob", u"Cyd"}},
      {"a step", false, [](TDataRows& AD) { AD.First(); }, false, {u"Ann", u"Bob", u"Cyd"}},
      {"a refresh", false, [](TDataRows& AD) { AD.Refresh(); }, false, {u"Ann", u"Bob", u"Cyd"}},
      {"a refresh of cached updates", true, [](TDataRows& AD) { AD.Refresh(); }, false, {u"Ann", u"Bob", u"Cyd"}},
      // The record to delete was an insert the handler cancels: the others stay.
      {"cancelling the updates", true, [](TDataRows& AD) { AD.CancelUpdates(); }, true, {u"Ann", u"Bob", u"Cyd"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.Close();
    ds.SetCachedUpdates(c.Cached);
    ds.Open();
    if (c.OnANewRecord) {
      ds.Last();
      ds.Append();
      ds.FieldByName(u"NAME").SetAsString(u"Dee");
      ds.Post();
    } else {
      ds.Next();  // "Bob"
    }
    THandler<void(TDataSet*)> before{[&](TDataSet*) { c.Handler(ds); }};
    ds.BeforeDelete = before.Method();
    ds.Delete();
    ds.BeforeDelete = {};
    std::vector<String> left;
    for (ds.First(); !ds.Eof(); ds.Next()) left.push_back(ds.FieldByName(u"NAME").AsString());
    EXPECT_EQ(left, c.Left);
    EXPECT_EQ(ds.Deleted()->GetCount(), 0);
  }
}

TEST_F(TData, ARefusedDeletionIsShownUnlessTheHandlerSaysNot) {
  ds.Plans[0].Prepare = [](TRowItem& AI) {
    AI.DeleteOk = false;
    AI.CanDelete = false;
    AI.DeleteMsg = u"Má doklady";
  };
  ds.Open();
  EXPECT_THROW(ds.Delete(), EAbort);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Text, u"Má doklady\r\nZáznam nelze smazat.");
  THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> quiet{
      [](dynsql::TQvDataDataSet*, const String&, bool& AShow) { AShow = false; }};
  ds.OnItemValidateCannotDeleteMessage = quiet.Method();
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ds.RecordCount(), 3);
  // The deletion handler is asked about warnings only: its consent does not delete a refused row.
  int asked = 0;
  THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> consent{
      [&asked](dynsql::TQvDataDataSet*, const String&, bool& APerform) {
        ++asked;
        APerform = true;
      }};
  ds.OnValidateDelete = consent.Method();
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.SetOptions(dynsql::DataSetOption(dynsql::doNoSoftDelete));
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(TData, ValidateNowOnAnInsertLeavesNoItemWhateverTheOutcome) {
  ds.Open();
  for (bool refuse : {false, true}) {
    ds.PrepareNew = [refuse](TRowItem& AI) { AI.CanSave = !refuse; };
    ds.Append();
    EXPECT_EQ(ds.ValidateNow(), !refuse);
    EXPECT_EQ(ds.Collection()->GetCount(), 3);
    ds.Cancel();
  }
}

// ValidateNow writes the record into its item to validate it: an edit cancelled afterwards, whatever
// the validation said, shows the record as it is stored, not the values that were only validated.
TEST_F(TData, AnEditValidatedThenCancelledShowsTheStoredRecord) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "valid");
    ds.Plans[0].Prepare = [refuse](TRowItem& AI) {
      AI.CanSave = !refuse;
      std::shared_ptr<core::TQvParameters> stored(AI.Values.Clone());
      AI.OnRefresh = [&AI, stored] { AI.Values.Assign(stored.get()); };
    };
    ds.Open();
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Zed");
    EXPECT_EQ(ds.ValidateNow(), !refuse);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
    EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
    ds.Close();
  }
}

// ---- cached updates

struct TCached : TData {
  void SetUp() override {
    TData::SetUp();
    ds.SetCachedUpdates(true);
    ds.Open();
  }
};

TEST_F(TCached, InsertingThenDeletingLeavesNeitherBucketNorItem) {
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  ds.Post();
  EXPECT_EQ(ds.Updates().Count(), 1);
  ds.Delete();
  EXPECT_EQ(ds.Updates().Count(), 0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
}

TEST_F(TCached, AnUpdateThenADeleteIsAppliedAsADeleteOnly) {
  TRowItem* ann = &ds.Row(0);
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Anna");
  ds.Post();
  ds.Delete();
  ASSERT_EQ(ds.Updates().Count(), 1);
  EXPECT_TRUE(ds.Updates().Items(0).Has(dynsql::uoUpdate));
  EXPECT_TRUE(ds.Updates().Items(0).Has(dynsql::uoDelete));
  EXPECT_EQ(ds.Deleted()->GetCount(), 1);
  EXPECT_EQ(ann->Saves, 0);
  int deletes = ann->Deletes;
  EXPECT_EQ(deletes, 0);
  ds.ApplyUpdates();  // frees the deleted item
  EXPECT_EQ(ds.Updates().Count(), 0);
  EXPECT_EQ(ds.Deleted()->GetCount(), 0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Bob", u"Cyd"}));
}

TEST_F(TCached, CancellingPutsDeletedItemsBackAndRefreshesUpdatedOnes) {
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Anna");
  ds.Post();
  ds.Next();
  ds.Delete();  // Bob
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Cyril");
  ds.Post();
  ds.Delete();  // Cyd, changed before: its change goes as well
  ds.CancelUpdates();
  EXPECT_EQ(ds.Updates().Count(), 0);
  EXPECT_EQ(ds.Collection()->GetCount(), 3);
  EXPECT_EQ(ds.Row(0).Refreshes, 1);
  Integer cyd = 0;
  while (ds.Row(cyd).GetID() != u"0000000003") ++cyd;
  EXPECT_EQ(ds.Row(cyd).Refreshes, 1);
}

// An item that cannot be read again fails its cancel: its change stays pending for another try, and
// the records shown are those left after the cancels before it.
// The record being typed is a change not stored either: cancelling the updates drops it first. Left
// pending over a cancelled insert, its post went into the row that took the insert's place.
TEST_F(TCached, CancellingTheUpdatesDropsTheRecordBeingTyped) {
  const struct {
    const char* What;
    std::function<void(TDataRows&)> Type;
  } cases[] = {{"an edit of an inserted row",
                [](TDataRows& AD) {
                  AD.Append();
                  AD.FieldByName(u"NAME").SetAsString(u"Dee");
                  AD.Post();
                  AD.Edit();
                }},
               {"an insert", [](TDataRows& AD) { AD.Insert(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    c.Type(ds);
    ds.FieldByName(u"NAME").SetAsString(u"Deb");
    ds.CancelUpdates();
    EXPECT_EQ(ds.State(), dsBrowse);
    if (ds.State() != dsBrowse) ds.Post();
    EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
    EXPECT_EQ(ds.Updates().Count(), 0);
  }
}

TEST_F(TCached, ACancelThatFailsKeepsItsChangePendingAndShowsTheRecordsLeft) {
  ds.Close();
  bool unreadable = true;
  ds.Plans[1].Prepare = [&](TRowItem& AI) {
    AI.OnRefresh = [&AI, &unreadable] {
      if (unreadable) throw Exception(u"Záznam nelze načíst.");
      AI.Values.ParamByName(u"NAME")->SetAsString(u"Bob");
    };
  };
  ds.Open();
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  ds.Post();
  ds.First();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Bobby");
  ds.Post();
  ds.Last();
  ASSERT_EQ(ds.FieldByName(u"NAME").AsString(), u"Dee");
  EXPECT_THROW(ds.CancelUpdates(), Exception);
  EXPECT_EQ(ds.Updates().Count(), 1) << "Bob's change is still pending";
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_NE(ds.FieldByName(u"NAME").AsString(), u"Dee") << "the dropped insert is not shown";
  unreadable = false;
  ds.CancelUpdates();
  EXPECT_EQ(ds.Updates().Count(), 0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Ann", u"Bob", u"Cyd"}));
}

// The values of an edit whose post was refused, or that was only validated, are no update: applying
// the updates (or closing, which applies them) stores the item's accepted change, not those values.
TEST_F(TCached, AnEditRefusedOrOnlyValidatedIsNotStoredWithTheUpdates) {
  const struct {
    const char* What;
    std::function<void(TDataRows&)> Leave;  // the edit "Bad" left pending
    std::function<void(TDataRows&)> Store;
  } cases[] = {
      {"refused, applied", [](TDataRows& AD) { EXPECT_THROW(AD.Post(), EAbort); },
       [](TDataRows& AD) { AD.ApplyUpdates(); }},
      {"refused, closed", [](TDataRows& AD) { EXPECT_THROW(AD.Post(), EAbort); },
       [](TDataRows& AD) { AD.Close(); }},
      {"validated, applied", [](TDataRows& AD) { EXPECT_FALSE(AD.ValidateNow()); },
       [](TDataRows& AD) { AD.ApplyUpdates(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!ds.Active()) ds.Open();
    TRowItem& ann = ds.Row(0);
    String saved;
    ann.OnSave = [&saved, &ann] { saved = ann.Values.ParamByName(u"NAME")->AsString(); };
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Anna");
    ds.Post();
    ann.CanSave = false;
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Bad");
    c.Leave(ds);
    ann.CanSave = true;
    c.Store(ds);
    EXPECT_EQ(saved, u"Anna");
    if (ds.Active()) ds.Cancel();
  }
}

TEST_F(TCached, ClosingAppliesPendingUpdates) {
  ds.Close();
  int saves = 0;
  ds.Plans[0].Prepare = [&](TRowItem& AI) { AI.OnSave = [&] { ++saves; }; };
  ds.Open();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Anna");
  ds.Post();
  EXPECT_EQ(saves, 0);
  ds.Close();
  EXPECT_EQ(saves, 1);
}

TEST_F(TCached, AFailedStoreOnCloseStillStoresTheOthersAndLeavesNoRowsForTheNextOpen) {
  ds.Close();
  static bool failing;
  static int saves;
  failing = true;
  saves = 0;
  ds.Plans[0].Prepare = [](TRowItem& AI) {
    AI.FailSave = [] {
      if (failing) throw Exception(u"disk full");
    };
  };
  ds.Plans[1].Prepare = [](TRowItem& AI) { AI.OnSave = [] { ++saves; }; };
  ds.Open();
  for (const char16_t* name : {u"Anna", u"Bobby"}) {
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(name);
    ds.Post();
    ds.Next();
  }
  try {
    ds.Close();
    FAIL() << "the failed store was not reported";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"disk full"), String::npos);
  }
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(saves, 1);  // Bob's change is stored all the same
  EXPECT_EQ(ds.Updates().Count(), 0);
  EXPECT_EQ(ds.Collection()->GetCount(), 0);
  failing = false;
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.Updates().Count(), 0);
  ds.Close();
  EXPECT_EQ(saves, 1);  // nothing stored twice
}

// ---- searching and bookmarks

TEST_F(TData, LocateTriesTheCurrentRecordFirstAndStaysWhenNothingMatches) {
  ds.Open();
  ds.Next();
  int scrolls = 0;
  THandler<void(TDataSet*)> counter{[&](TDataSet*) { ++scrolls; }};
  ds.AfterScroll = counter.Method();
  EXPECT_TRUE(ds.Locate(u"NAME", Variant(String(u"bob")), loCaseInsensitive));
  EXPECT_EQ(scrolls, 0);
  EXPECT_TRUE(ds.Locate(u"NAME", Variant(String(u"Cy")), loPartialKey));
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 30);
  EXPECT_FALSE(ds.Locate(u"NAME", Variant(String(u"Zed")), 0));
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 30);
  EXPECT_TRUE(ds.Locate(u"ID;AMOUNT", VarArrayOf({Variant(10), Variant(1.5)}), 0));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
}

// A scroll handler that refuses a step of a walk over the rows (a search, the sorting of a bookmark
// list) or the way back fails the walk with its refusal: the row shown before is shown again and
// the controls show the dataset again.
TEST_F(TData, ARefusedStepOfAWalkOverTheRowsLeavesTheRowShownAndTheControlsOn) {
  ds.Open();
  const std::vector<TBookmark> marks{ds.GetBookmark()};
  THandler<void(TDataSet*)> atCyd{[this](TDataSet*) {
    if (ds.FieldByName(u"NAME").AsString() == u"Cyd") throw EDatabaseError(u"refused");
  }};
  THandler<void(TDataSet*)> always{[](TDataSet*) { throw EDatabaseError(u"refused"); }};
  THandler<void(TDataSet*)> atTheEnd{[this](TDataSet*) {
    if (ds.Eof()) throw EDatabaseError(u"refused");
  }};
  struct TCase {
    const char* What;
    TDataSetNotifyEvent TDataSet::*Event;
    THandler<void(TDataSet*)>* Handler;
    bool Search;  // else the bookmark list is sorted
    const char16_t* Shown;
  };
  const TCase cases[] = {
      {"a search refused on its way", &TDataSet::AfterScroll, &atCyd, true, u"Bob"},
      {"a sort refused on its way", &TDataSet::AfterScroll, &atCyd, false, u"Bob"},
      {"a sort refused on its way and back", &TDataSet::AfterScroll, &always, false, nullptr},
      {"a sort refused on its way back", &TDataSet::BeforeScroll, &atTheEnd, false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.First();
    ds.Next();  // Bob
    ds.*c.Event = c.Handler->Method();
    if (c.Search) EXPECT_THROW(ds.Locate(u"NAME", Variant(String(u"Zed")), 0), EDatabaseError);
    else EXPECT_THROW(ds.SortBookmarkList(marks), EDatabaseError);
    ds.*c.Event = {};
    if (c.Shown) EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), c.Shown);
    EXPECT_FALSE(ds.ControlsDisabled());
    while (ds.ControlsDisabled()) ds.EnableControls();
  }
}

TEST_F(TData, SeekIDFindsARowByItsIdentifierAndRefusesAnEmptyOne) {
  ds.Open();
  EXPECT_TRUE(ds.SeekID(u"0000000003"));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
  for (const char16_t* empty : {u"0000000000", u"", u"123"}) EXPECT_FALSE(ds.SeekID(empty)) << String(empty).size();
  EXPECT_FALSE(ds.SeekID(u"0000000009"));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
}

// A row the filter hides is not there to be found: a search by its identifier answers no and stays on
// the record it stood on, as a search by values does.
TEST_F(TData, ASearchByIdentifierDoesNotFindARowTheFilterHides) {
  THandler<void(TDataSet*, bool&)> noBob{
      [](TDataSet* ADataSet, bool& AAccept) { AAccept = ADataSet->FieldByName(u"NAME").AsString() != u"Bob"; }};
  ds.OnFilterRecord = noBob.Method();
  ds.SetFiltered(true);
  ds.Open();
  const struct {
    const char* How;
    std::function<bool()> Search;
  } cases[] = {{"SeekID", [&] { return ds.SeekID(u"0000000002"); }},
               {"Locate by ID", [&] { return ds.Locate(u"ID", Variant(String(u"0000000002")), 0); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    ds.Last();
    EXPECT_FALSE(c.Search());
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
    ds.Prior();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
  }
  EXPECT_TRUE(ds.SeekID(u"0000000003"));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Cyd");
}

TEST_F(TData, BookmarkListsKeepOnlyLivingRowsInDatasetOrder) {
  ds.Open();
  std::vector<TBookmark> marks;
  for (ds.First(); !ds.Eof(); ds.Next()) marks.push_back(ds.GetBookmark());
  ds.First();
  ds.Next();
  ds.Delete();  // Bob
  const std::vector<TBookmark> listed{marks[2], marks[1], marks[0]};
  EXPECT_EQ(ds.GetInvalidBookmarks(listed), (std::vector<TBookmark>{marks[1]}));
  EXPECT_EQ(ds.SortBookmarkList(listed), (std::vector<TBookmark>{marks[0], marks[2]}));
  EXPECT_EQ(ds.CompareBookmarks(marks[0], {}), -1);
  EXPECT_EQ(ds.CompareBookmarks({}, marks[0]), 1);
  EXPECT_EQ(ds.CompareBookmarks({}, {}), 0);
  EXPECT_FALSE(ds.BookmarkValid(marks[1]));
  EXPECT_TRUE(ds.BookmarkValid(marks[2]));
}

TEST_F(TData, RegisteredHandlersRunBeforeTheBeforeEventsAndAfterTheAfterEvents) {
  std::vector<String> calls;
  THandler<void(TDataSet*)> ownBefore{[&](TDataSet*) { calls.push_back(u"own before"); }};
  THandler<void(TDataSet*)> ownAfter{[&](TDataSet*) { calls.push_back(u"own after"); }};
  THandler<void(TDataSet*)> regBefore{[&](TDataSet*) { calls.push_back(u"handler before"); }};
  THandler<void(TDataSet*)> regAfter{[&](TDataSet*) { calls.push_back(u"handler after"); }};
  ds.BeforeScroll = ownBefore.Method();
  ds.AfterScroll = ownAfter.Method();
  auto before = vcl::New<business::TQvDataSetNotifyEventHandler>(business::neBeforeScroll, true, regBefore.Method());
  auto after = vcl::New<business::TQvDataSetNotifyEventHandler>(business::neAfterScroll, true, regAfter.Method());
  ds.AddEvent(before.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>());
  ds.AddEvent(after.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>());
  ds.Open();
  calls.clear();
  ds.Next();
  EXPECT_EQ(calls, (std::vector<String>{u"handler before", u"own before", u"own after", u"handler after"}));
}

/// A dataset of two rows (Ann, Bob) owned by AOwner, as a form owns it.
TDataRows* TwoRowsOwnedBy(TComponent* AOwner) {
  auto* ds = new TDataRows(AOwner);
  ds->AddRow(u"0000000001", 10, u"Ann");
  ds->AddRow(u"0000000002", 20, u"Bob");
  return ds;
}

// The form that owns the dataset may be closed for good from an After handler of the dataset or
// from a registered handler: the dataset goes with the form, and neither the registered handlers
// left nor the dataset's own steps run on it afterwards.
TEST(TDataFreed, AnAfterHandlerThatFreesTheDatasetsOwnerEndsTheStepThere) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  enum TBy { Own, Registered };
  struct TCase {
    const char* What;
    TBy By;
    TDataSetNotifyEvent TDataSet::*Event;
    business::TQvDataSetNotifyEventType Type;
    std::function<void(TDataSet&)> Act;
  };
  const auto post = [](TDataSet& D) {
    D.Edit();
    D.FieldByName(u"NAME").SetAsString(u"Bobby");
    D.Post();
  };
  const TCase cases[] = {
      {"Post, AfterPost", Own, &TDataSet::AfterPost, business::neAfterPost, post},
      {"Post, a registered after-post handler", Registered, nullptr, business::neAfterPost, post},
      {"Delete, AfterDelete", Own, &TDataSet::AfterDelete, business::neAfterDelete,
       [](TDataSet& D) { D.Delete(); }},
      {"Delete, a registered after-delete handler", Registered, nullptr, business::neAfterDelete,
       [](TDataSet& D) { D.Delete(); }},
      {"Append, AfterInsert", Own, &TDataSet::AfterInsert, business::neAfterInsert,
       [](TDataSet& D) { D.Append(); }},
      {"Next, AfterScroll", Own, &TDataSet::AfterScroll, business::neAfterScroll,
       [](TDataSet& D) { D.Next(); }},
      {"OpenWithSeek, AfterOpen", Own, &TDataSet::AfterOpen, business::neAfterOpen,
       [](TDataSet& AData) {
         AData.Close();
         static_cast<TDataRows&>(AData).OpenWithSeek(u"0000000002", true);
       }},
      {"a post without soft validation, AfterPost", Own, &TDataSet::AfterPost, business::neAfterPost,
       [](TDataSet& D) {
         D.Edit();
         dynsql::PostDataSetIfInEditModes(&D, nullptr, true);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* owner = new TComponent(nullptr);
    auto* ds = TwoRowsOwnedBy(owner);
    ds->Open();
    int freed = 0, later = 0;
    THandler<void(TDataSet*)> freeOwner{[&](TDataSet*) {
      ++freed;
      delete owner;
      owner = nullptr;
    }};
    THandler<void(TDataSet*)> after{[&](TDataSet*) { ++later; }};
    if (c.By == Own) ds->*c.Event = freeOwner.Method();
    const auto freeing = vcl::New<business::TQvDataSetNotifyEventHandler>(c.Type, true, freeOwner.Method());
    if (c.By == Registered) ds->AddEvent(freeing.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>());
    const auto next = vcl::New<business::TQvDataSetNotifyEventHandler>(c.Type, true, after.Method());
    ds->AddEvent(next.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>());
    c.Act(*ds);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0) << "no handler is given the freed dataset";
  }
}

// A Before handler of the dataset, or a registered one run ahead of it, may close the form that owns
// the dataset for good: the step is given up with EAbort, the dataset's own handler is not given the
// freed dataset, nor is any After handler.
TEST(TDataFreed, ABeforeHandlerThatFreesTheDatasetsOwnerGivesUpTheStep) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  enum TBy { Own, Registered };
  struct TCase {
    const char* What;
    TDataSetNotifyEvent TDataSet::*Event;
    business::TQvDataSetNotifyEventType Type;
    std::function<void(TDataSet&)> Prepare;
    std::function<void(TDataSet&)> Act;
  };
  const auto none = [](TDataSet&) {};
  const auto edited = [](TDataSet& AData) {
    AData.Edit();
    AData.FieldByName(u"NAME").SetAsString(u"Bobby");
  };
  const TCase cases[] = {
      {"Next", &TDataSet::BeforeScroll, business::neBeforeScroll, none,
       [](TDataSet& AData) { AData.Next(); }},
      {"SetRecNo", &TDataSet::BeforeScroll, business::neBeforeScroll, none,
       [](TDataSet& AData) { AData.SetRecNo(2); }},
      {"Post", &TDataSet::BeforePost, business::neBeforePost, edited, [](TDataSet& AData) { AData.Post(); }},
      {"Cancel", &TDataSet::BeforeCancel, business::neBeforeCancel, edited,
       [](TDataSet& AData) { AData.Cancel(); }},
      {"Edit", &TDataSet::BeforeEdit, business::neBeforeEdit, none, [](TDataSet& AData) { AData.Edit(); }},
      {"Append", &TDataSet::BeforeInsert, business::neBeforeInsert, none,
       [](TDataSet& AData) { AData.Append(); }},
      {"AppendRecordWithoutData", &TDataSet::BeforeInsert, business::neBeforeInsert, none,
       [](TDataSet& AData) { static_cast<TDataRows&>(AData).AppendRecordWithoutData(); }},
      {"InsertRecordWithoutData", &TDataSet::BeforeInsert, business::neBeforeInsert, none,
       [](TDataSet& AData) { static_cast<TDataRows&>(AData).InsertRecordWithoutData(); }},
      {"Delete", &TDataSet::BeforeDelete, business::neBeforeDelete, none,
       [](TDataSet& AData) { AData.Delete(); }},
      {"Close", &TDataSet::BeforeClose, business::neBeforeClose, none,
       [](TDataSet& AData) { AData.Close(); }},
      {"Open", &TDataSet::BeforeOpen, business::neBeforeOpen, [](TDataSet& AData) { AData.Close(); },
       [](TDataSet& AData) { AData.Open(); }},
  };
  for (const TCase& c : cases) {
    for (const TBy by : {Own, Registered}) {
      SCOPED_TRACE(std::string(c.What) + (by == Own ? ", its own handler" : ", a registered handler"));
      TComponent* owner = new TComponent(nullptr);
      auto* ds = TwoRowsOwnedBy(owner);
      ds->Open();
      c.Prepare(*ds);
      int freed = 0, later = 0;
      THandler<void(TDataSet*)> freeOwner{[&](TDataSet*) {
        ++freed;
        delete owner;
        owner = nullptr;
      }};
      THandler<void(TDataSet*)> after{[&](TDataSet*) { later += freed; }};
      for (TDataSetNotifyEvent TDataSet::*e :
           {&TDataSet::AfterScroll, &TDataSet::AfterPost, &TDataSet::AfterCancel, &TDataSet::AfterEdit,
            &TDataSet::AfterInsert, &TDataSet::AfterDelete, &TDataSet::AfterClose, &TDataSet::AfterOpen})
        ds->*e = after.Method();
      const auto freeing = vcl::New<business::TQvDataSetNotifyEventHandler>(c.Type, true, freeOwner.Method());
      if (by == Own) {
        ds->*c.Event = freeOwner.Method();
      } else {
        ds->AddEvent(freeing.As<qrl::IQvEventHandler<business::TQvDataSetNotifyEventType>>());
        ds->*c.Event = after.Method();
      }
      EXPECT_THROW(c.Act(*ds), EAbort);
      EXPECT_EQ(freed, 1);
      EXPECT_EQ(owner, nullptr);
      EXPECT_EQ(later, 0) << "no handler is given the freed dataset";
    }
  }
}

// The handlers a post, a delete or a validation asks (the item's warning or refusal, the focus sent
// to the field concerned, the fake fields written) may close the form that owns the dataset for good:
// the step is given up with EAbort and nothing of the freed dataset is touched afterwards.
TEST(TDataFreed, AValidationFocusOrFakeFieldHandlerThatFreesTheDatasetsOwnerGivesUpTheStep) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  using TValidate = THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)>;
  using TFocus = THandler<void(TObject*, const String&, bool&)>;
  struct TCase {
    const char* What;
    std::function<void(TDataRows&, const std::function<void()>& AFree)> Prepare;
    std::function<void(TDataRows&)> Act;
  };
  const auto warns = [](TRowItem& AI) {
    AI.ValidateField = u"NAME";
    AI.ValidateMsg = u"Název je krátký.";
  };
  const auto refuses = [](TRowItem& AI) {
    AI.ValidateField = u"NOSUCHFIELD";
    AI.CanSave = false;
  };
  const auto editPost = [](TDataRows& AData) {
    AData.Edit();
    AData.FieldByName(u"NAME").SetAsString(u"Bo");
    AData.Post();
  };
  const auto appendPost = [](TDataRows& AData) {
    AData.Append();
    AData.FieldByName(u"NAME").SetAsString(u"Bo");
    AData.Post();
  };
  // Each case keeps its handler alive in the list below for the whole run.
  std::vector<std::shared_ptr<void>> kept;
  const auto validate = [&kept](bool AAnswer, const std::function<void()>& AFree) {
    auto h = std::make_shared<TValidate>(TValidate{[AAnswer, AFree](auto*, const String&, bool& AP) {
      AP = AAnswer;
      AFree();
    }});
    kept.push_back(h);
    return h->Method();
  };
  const auto focus = [&kept](const std::function<void()>& AFree) {
    auto h = std::make_shared<TFocus>(TFocus{[AFree](TObject*, const String&, bool&) { AFree(); }});
    kept.push_back(h);
    return h->Method();
  };
  const TCase cases[] = {
      {"an edit's post, OnValidate lets it go on",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = warns;
         AData.OnValidate = validate(true, AFree);
       },
       editPost},
      {"an append's post, OnValidate stops it",
       [&](TDataRows& AData, const auto& AFree) {
         AData.PrepareNew = warns;
         AData.OnValidate = validate(false, AFree);
       },
       appendPost},
      {"ValidateNow of an append, OnValidate",
       [&](TDataRows& AData, const auto& AFree) {
         AData.PrepareNew = warns;
         AData.OnValidate = validate(true, AFree);
       },
       [](TDataRows& AData) {
         AData.Append();
         AData.ValidateNow();
       }},
      {"an edit's post, OnSoftValidateAbort",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = warns;
         AData.OnValidate = validate(false, [] {});
         auto h = std::make_shared<THandler<void(TDataSet*)>>(
             THandler<void(TDataSet*)>{[AFree](TDataSet*) { AFree(); }});
         kept.push_back(h);
         AData.OnSoftValidateAbort = h->Method();
       },
       editPost},
      {"a refused post, OnBeforeFocusControl",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = refuses;
         AData.OnBeforeFocusControl = focus(AFree);
       },
       editPost},
      {"a refused post, OnFocusControl",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = refuses;
         AData.OnFocusControl = focus(AFree);
       },
       editPost},
      {"a delete, OnValidateDelete",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = [](TRowItem& AI) { AI.DeleteOk = false; };
         AData.OnValidateDelete = validate(true, AFree);
       },
       [](TDataRows& AData) { AData.Delete(); }},
      {"a refused delete, OnItemValidateCannotDeleteMessage",
       [&](TDataRows& AData, const auto& AFree) {
         AData.Plans[0].Prepare = [](TRowItem& AI) {
           AI.DeleteOk = false;
           AI.CanDelete = false;
         };
         AData.OnItemValidateCannotDeleteMessage = validate(false, AFree);
       },
       [](TDataRows& AData) { AData.Delete(); }},
      {"an edit's post, OnSetFakeFields",
       [&](TDataRows& AData, const auto& AFree) {
         for (const char16_t* n : {u"NAME", u"FAKE_LABEL"}) {
           auto* f = new TWideStringField(&AData);
           f->SetFieldName(n);
           f->SetSize(20);
           f->SetDataSet(&AData);
         }
         using TFake = THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)>;
         auto h = std::make_shared<TFake>(TFake{[AFree](auto*, core::TQvParameters*) { AFree(); }});
         kept.push_back(h);
         AData.OnSetFakeFields = h->Method();
       },
       editPost},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* owner = new TComponent(nullptr);
    auto* ds = TwoRowsOwnedBy(owner);
    int freed = 0;
    c.Prepare(*ds, [&] {
      ++freed;
      delete std::exchange(owner, nullptr);
    });
    ds->Open();
    EXPECT_THROW(c.Act(*ds), EAbort);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
    delete owner;
  }
}

// The handlers a row's read runs (its calculated fields, the filter) may close the form that owns the
// dataset for good: the move is given up with EAbort and the row is not taken for one that failed
// (which would be noted on the freed dataset). An abort of such a handler that frees nothing gives up
// the move all the same, leaving the dataset on its row and usable.
// The handlers that compute a record's fake fields, or the calculated fields of a new record, may
// close the form that owns the dataset for good: the step is given up and the freed dataset is not
// touched afterwards.
TEST(TDataFreed, AFakeFieldOrNewRecordHandlerThatClosesTheFormGivesUpTheStep) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  struct TCase {
    const char* What;
    bool Fake;  // else OnCalcFields
    void (*Act)(TDataSet&);
  } cases[] = {{"OnGetFakeFields, Next", true, [](TDataSet& AD) { AD.Next(); }},
               {"OnGetFakeFields, Append", true, [](TDataSet& AD) { AD.Append(); }},
               {"OnCalcFields, Append", false, [](TDataSet& AD) { AD.Append(); }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* form = new TForm(nullptr);
    mvtest::TFormCloser closer(&form);
    auto* ds = TwoRowsOwnedBy(form);
    auto* name = new TWideStringField(ds);
    name->SetFieldName(u"NAME");
    name->SetSize(20);
    name->SetDataSet(ds);
    auto* fake = new TWideStringField(ds);
    fake->SetFieldName(u"FAKE_LABEL");
    fake->SetSize(20);
    fake->SetDataSet(ds);
    auto* twice = new TIntegerField(ds);
    twice->SetFieldName(u"TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds);
    bool armed = false;
    THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> get{
        [&](dynsql::TQvDataDataSet*, core::TQvParameters*) {
          if (armed && c.Fake) closer.Close();
        }};
    THandler<void(TDataSet*)> calc{[&](TDataSet*) {
      if (armed && !c.Fake) closer.Close();
    }};
    ds->OnGetFakeFields = get.Method();
    ds->OnCalcFields = calc.Method();
    ds->Open();
    armed = true;
    EXPECT_THROW(c.Act(*ds), EAbort);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
  }
}

TEST(TDataFreed, AReadHandlerThatClosesTheFormGivesUpTheMoveInsteadOfFailingTheRow) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  struct THook {
    const char* What;
    bool Frees;  // else the handler aborts
    void (*Set)(TDataRows&, THandler<void(TDataSet*)>&, THandler<void(TDataSet*, bool&)>&);
  };
  const auto calc = [](TDataRows& AD, THandler<void(TDataSet*)>& ARead, auto&) { AD.OnCalcFields = ARead.Method(); };
  const THook hooks[] = {
      {"OnCalcFields frees the form", true, calc},
      {"OnFilterRecord frees the form", true,
       [](TDataRows& AD, auto&, auto& AFilter) {
         AD.OnFilterRecord = AFilter.Method();
         AD.SetFiltered(true);
       }},
      {"OnCalcFields aborts", false, calc},
  };
  const std::pair<const char*, void (*)(TDataSet&)> moves[] = {
      {"Next", [](TDataSet& AD) { AD.Next(); }},
      {"Last", [](TDataSet& AD) { AD.Last(); }},
      {"Refresh", [](TDataSet& AD) { AD.Refresh(); }},
      {"SetRecNo", [](TDataSet& AD) { AD.SetRecNo(2); }},
  };
  for (const THook& h : hooks)
    for (const auto& [move, act] : moves)
      {
        SCOPED_TRACE(std::string(h.What) + ", " + move);
        const bool frees = h.Frees;
        auto* form = new TForm(nullptr);
        mvtest::TFormCloser closer(&form);
        auto* ds = TwoRowsOwnedBy(form);
        auto* id = new TIntegerField(ds);
        id->SetFieldName(u"ID");
        id->SetDataSet(ds);
        auto* twice = new TIntegerField(ds);
        twice->SetFieldName(u"TWICE");
        twice->SetFieldKind(fkCalculated);
        twice->SetDataSet(ds);
        ds->Open();
        bool armed = false;  // not while the hook is set (turning the filter on reads again)
        const auto read = [&] {
          if (!armed) return;
          if (frees) closer.Close();
          else throw EAbort(u"Operation aborted");
        };
        THandler<void(TDataSet*)> calc{[&](TDataSet*) { read(); }};
        THandler<void(TDataSet*, bool&)> filter{[&](TDataSet*, bool&) { read(); }};
        h.Set(*ds, calc, filter);
        armed = true;
        EXPECT_THROW(act(*ds), EAbort);
        if (frees) {
          EXPECT_EQ(closer.Count, 1);
          EXPECT_EQ(form, nullptr);
          continue;
        }
        armed = false;
        ds->First();
        ds->Next();
        EXPECT_EQ(ds->FieldByName(u"ID").AsInteger(), 20);
        delete form;
      }
}

// Sorting a bookmark list walks the rows, and a scroll handler met on the way may close the form
// that owns the dataset for good: the sort is given up with EAbort, leaving the freed dataset alone.
TEST(TDataFreed, AScrollHandlerThatClosesTheFormGivesUpSortingBookmarks) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  for (TDataSetNotifyEvent TDataSet::*event : {&TDataSet::BeforeScroll, &TDataSet::AfterScroll}) {
    auto* form = new TForm(nullptr);
    mvtest::TFormCloser closer(&form);
    auto* ds = TwoRowsOwnedBy(form);
    ds->Open();
    const std::vector<TBookmark> marks{ds->GetBookmark()};
    THandler<void(TDataSet*)> close{[&](TDataSet*) { closer.Close(); }};
    ds->*event = close.Method();
    EXPECT_THROW(ds->SortBookmarkList(marks), EAbort);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
  }
}

TEST_F(TData, TheGroupAndSelectionFieldsShowTheItemsGroupAndSelection) {
  ds.SetSelectFieldName(u"SEL");
  ds.Plans[1].Prepare = [](TRowItem& AI) { AI.SetSelected(true); };
  ds.Open();
  TField& sel = ds.FieldByName(u"SEL");
  EXPECT_EQ(sel.FieldKind(), fkCalculated);
  EXPECT_FALSE(sel.AsBoolean());
  ds.Next();
  EXPECT_TRUE(sel.AsBoolean());
}

TEST_F(TData, ARecordBeingInsertedShowsNoSelectionOfTheRowItStandsBefore) {
  ds.SetSelectFieldName(u"SEL");
  ds.Plans[1].Prepare = [](TRowItem& AI) { AI.SetSelected(true); };
  ds.Open();
  ds.Next();
  TField& sel = ds.FieldByName(u"SEL");
  ASSERT_TRUE(sel.AsBoolean());
  ds.Insert();
  EXPECT_FALSE(sel.AsBoolean());
  ds.FieldByName(u"NAME").SetAsString(u"Dee");  // computed again
  EXPECT_FALSE(sel.AsBoolean());
  ds.Cancel();
  EXPECT_TRUE(sel.AsBoolean());
}

TEST_F(TData, TypedCharactersAreCheckedAgainstTheFieldsValidCharacters) {
  ds.SetSelectFieldName(u"SEL");
  ds.Open();
  struct TCase {
    const char16_t* Field;
    char16_t Key;
    bool Valid;
  } cases[] = {{u"ID", u'7', true}, {u"ID", u'x', false}, {u"NAME", u'x', true},  // NAME has no rule
               {u"", u'x', true}, {u"FAKE_Anything", u'x', true}, {u"SEL", u'x', true}};
  for (const TCase& c : cases) EXPECT_EQ(ds.IsValidChar(c.Field, c.Key), c.Valid) << String(c.Field).size();
  EXPECT_THROW(ds.IsValidChar(u"NOPE", u'x'), EDatabaseError);
}

TEST_F(TData, ReadOnlyDatasetsRefuseChanges) {
  ds.SetReadOnly(true);
  ds.Open();
  EXPECT_FALSE(ds.CanModify());
  EXPECT_THROW(ds.SetReadOnly(false), EDatabaseError);
}

}  // namespace

namespace {

/// A profiler that notes every enter and exit as "+Class.Method" and "-Class.Method".
class TNotingProfiler : public vcl::TInterfacedObject, public profiler::IQvProfiler {
  VCL_CLASS(TNotingProfiler, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, profiler::IQvProfiler)
 public:
  std::vector<vcl::String> Calls;
  void EnterProc(const vcl::String& C, const vcl::String& M, const vcl::IPtr<profiler::IQvMethodData>& AMD) override {
    EXPECT_EQ(AMD, nullptr);
    Calls.push_back(u"+" + C + u"." + M);
  }
  void EnterProc(const vcl::String&, int32_t, const vcl::IPtr<profiler::IQvMethodData>&) override {}
  void ExitProc(const vcl::String& C, const vcl::String& M, const vcl::IPtr<profiler::IQvMethodData>&) override {
    Calls.push_back(u"-" + C + u"." + M);
  }
  void ExitProc(const vcl::String&, int32_t, const vcl::IPtr<profiler::IQvMethodData>&) override {}
  bool GetEnabled() override { return true; }
  vcl::String GetArea() override { return u"DT"; }
  vcl::IPtr<profiler::IQvMethodData> NewMethodData(std::span<const vcl::String>, std::span<const vcl::TVarRec>) override {
    return nullptr;
  }
  vcl::IPtr<profiler::IQvProfilerOwner> GetOwner() override { return nullptr; }
};

TEST_F(TData, ProfiledMethodsEnterAndLeaveInPairs) {
  auto profiler = vcl::New<TNotingProfiler>();
  ds.SetProfiler(profiler);
  ds.Open();
  ds.Close();
  const String cls = ds.ClassName();
  auto count = [&](const String& ACall) { return std::count(profiler->Calls.begin(), profiler->Calls.end(), ACall); };
  for (const char16_t* m : {u"InternalOpen", u"InternalInitFieldDefs", u"GetRecord", u"InternalClose"}) {
    EXPECT_GE(count(u"+" + cls + u"." + m), 1) << String(m).size();
    EXPECT_EQ(count(u"+" + cls + u"." + m), count(u"-" + cls + u"." + m));
  }
  // Every exit closes the latest open entry.
  std::vector<String> open;
  for (const String& c : profiler->Calls) {
    if (c[0] == u'+') {
      open.push_back(c.substr(1));
    } else {
      ASSERT_FALSE(open.empty());
      EXPECT_EQ(open.back(), c.substr(1));
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty());
}

// The profiler's event file may fail to take an exit (a full disk): the dataset's work is done by
// then, so it stands, also when the work itself failed and its own error is on its way out.
TEST_F(TData, AProfilerThatFailsToRecordAnExitLeavesTheDatasetsWorkStanding) {
  class TFailingExits : public TNotingProfiler {
   public:
    void ExitProc(const vcl::String& C, const vcl::String& M, const vcl::IPtr<profiler::IQvMethodData>& AMD) override {
      TNotingProfiler::ExitProc(C, M, AMD);
      throw vcl::EWriteError(u"Stream write error");
    }
  };
  auto profiler = vcl::New<TFailingExits>();
  ds.SetProfiler(profiler);
  ds.Open();
  EXPECT_TRUE(ds.Active());
  EXPECT_FALSE(profiler->Calls.empty());
  ds.Close();
  EXPECT_FALSE(ds.Active());
}

// A field's OnValidate runs before the value is written into the record: a handler that closes,
// cancels, deletes or leaves the record meanwhile would have the value written into a freed record
// (the close frees the field too) or into another row. The dataset refuses, the value is not
// written, and the edit stays as it was and can be posted.
TEST_F(TData, AFieldValidationThatMovesChangesOrClosesTheDatasetIsRefused) {
  struct TCase {
    const char* What;
    std::function<void(TDataRows&)> Act;
  };
  const TCase cases[] = {
      {"Close", [](TDataRows& AData) { AData.Close(); }},   {"Cancel", [](TDataRows& AData) { AData.Cancel(); }},
      {"Delete", [](TDataRows& AData) { AData.Delete(); }}, {"Next", [](TDataRows& AData) { AData.Next(); }},
      {"Refresh", [](TDataRows& AData) { AData.Refresh(); }}, {"Post", [](TDataRows& AData) { AData.Post(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.Open();
    THandler<void(vcl::TField*)> validate;
    validate.F = [&](vcl::TField*) { c.Act(ds); };
    TField& name = ds.FieldByName(u"NAME");
    name.OnValidate = validate.Method();
    ds.Edit();
    EXPECT_THROW(name.SetAsString(u"Zed"), EDatabaseError);
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(name.AsString(), u"Ann");
    name.OnValidate = {};
    name.SetAsString(u"Ada");
    ds.Post();
    EXPECT_EQ(Names(), (std::vector<String>{u"Ada", u"Bob", u"Cyd"}));
    EXPECT_EQ(ds.Row(0).Saves, 1);
    EXPECT_EQ(ds.Row(1).Deletes, 0);
    ds.Close();
  }
}

}  // namespace

// A collection whose pages of rows are loaded as the cursor reaches them; the load fails while
// Fail is set (the connection to the database lost).
class TPagedCollection : public business::TQvDataCollection {
 public:
  using business::TQvDataCollection::TQvDataCollection;
  bool Fail = false;
  bool NeedPrefetch(Integer, business::TQvPrefetchDirection) override { return true; }
  void DoPrefetch(const std::vector<business::TQvDataItem*>&) override {
    if (Fail) throw core::QvError(5, u"Connection lost", core::esSerious);
  }
};

// A move to the first or the last row whose page cannot be loaded leaves the dataset on the row
// it showed: it does not look empty, and an edit there changes that row instead of adding one.
TEST(TDataPages, AMoveToAnEndWhosePageFailsStaysOnTheRowItShowed) {
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  struct TCase {
    const char* What;
    Integer From;
    std::function<void(TDataSet&)> Move;
  };
  const TCase cases[] = {
      {"Last", 1, [](TDataSet& D) { D.Last(); }},
      {"First", 3, [](TDataSet& D) { D.First(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPagedCollection* pages = nullptr;
    TDataRows ds(nullptr, [&](TDataSet* D) {
      auto made = vcl::New<TPagedCollection>(D);
      pages = made.get();
      return IPtr<business::IQvCustomDataCollection>(made);
    });
    ds.AddRow(u"0000000001", 10, u"Ann");
    ds.AddRow(u"0000000002", 20, u"Bob");
    ds.AddRow(u"0000000003", 30, u"Cyd");
    ds.AddRow(u"0000000004", 40, u"Dee");
    ds.Open();
    ds.SetRecNo(c.From);
    const String shown = ds.FieldByName(u"NAME").AsString();
    pages->Fail = true;
    EXPECT_THROW(c.Move(ds), core::QvError);
    pages->Fail = false;
    EXPECT_FALSE(ds.Bof() && ds.Eof()) << "the dataset does not look empty";
    EXPECT_EQ(ds.RecNo(), c.From);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), shown);
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"changed");
    ds.Post();
    EXPECT_EQ(ds.Collection()->GetCount(), 4) << "no row is added";
    EXPECT_EQ(ds.Row(c.From - 1).Values.ParamByName(u"NAME")->AsString(), u"changed");
  }
}
