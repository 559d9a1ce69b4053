// The object evaluator over the current row of a memory dataset: fields read by the dataset's
// snapshot, dates as day numbers or as their display texts, and names the dataset lacks.
#include <gtest/gtest.h>

#include "base/DateUtils.h"
#include "base/Utf.h"
#include "base/Variant.h"
#include "business/EvalObj.h"
#include "memdata/QvMemoryData.h"

namespace {

using namespace vcl;

// One evaluator serves all the expressions. The result follows the dataset's current row at the
// time of each call, so moving the cursor changes what the same names mean.
TEST(DataSetEvaluator, ReadsTheCurrentRowThroughTheSnapshot) {
  cmpl::TQvMemoryDataset md;
  md.FieldDefs().Add(u"NAME", ftWideString, 20);
  md.FieldDefs().Add(u"PRICE", ftFloat);
  md.FieldDefs().Add(u"COUNT", ftInteger);
  md.FieldDefs().Add(u"PAID", ftBoolean);
  md.FieldDefs().Add(u"DAY", ftDate);
  md.Open();
  md.AppendRecord({Variant(u"první"), Variant(2.5), Variant(4), Variant(true), Variant(EncodeDate(2023, 12, 24))});
  md.AppendRecord({Variant(u"druhý"), Variant(1.0), Variant(3), Variant(false), Variant(EncodeDate(2024, 1, 2))});
  auto* dataset = static_cast<business::IQvDataSetToEvaluator*>(&md);

  business::TQvObjectEvaluator e;
  core::TQvParameters params;
  // Named like a field on purpose: the first row holds 4 in COUNT, so the product tells which of
  // the two was read.
  params.NewFromDataType(core::dtInteger, u"COUNT")->SetAsInteger(100);
  struct Row {
    const char16_t* expr;
    const char16_t* text;
  } rows[] = {
      {u"[PRICE]*[COUNT]", u"10"},
      {u"[NAME]+'!'", u"první!"},
      {u"[PAID]", u"Ano"},
      {u"[DAY]", u"45284"},
      {u"[NOPE]", u"Neznámá proměnná: NOPE"},
  };
  // Appending leaves the cursor on the last row; the expected texts belong to the first, where 2.5
  // * 4 is 10.
  md.First();
  for (auto& r : rows) {
    String text;
    // A name the dataset lacks does not throw: the message about it comes back as the result text.
    // A date comes back as its day number, 45284 for 24 December 2023, counted from 30 December
    // 1899.
    e.EvalDisplay(dataset, nullptr, r.expr, u"").ResultString(text);
    EXPECT_EQ(text, r.text) << StringToUtf8(r.expr);
  }
  String text;
  e.EvalDisplayWithDateTimeOption(dataset, nullptr, u"[DAY]", u"").ResultString(text);
  EXPECT_EQ(text, u"24.12.2023");
  // 2.5 from the row times 100 from the parameter.
  e.EvalDisplay(dataset, &params, u"[PRICE]*[COUNT]", u"").ResultString(text);
  EXPECT_EQ(text, u"250") << "a parameter hides the field of the same name";
  md.Next();
  // In the second row COUNT is 3 and PAID is false; 1=2 is false as well, so the comparison of the
  // two truth values holds.
  EXPECT_TRUE(e.EvalCondition(dataset, nullptr, u"([COUNT]=3) and ([PAID]=(1=2))").Data);
}

// Every field kind the memory dataset holds reaches an expression with its whole value: integers of
// every width (a large integer and an auto-increment number past 32 bits too), decimals, texts,
// truth values; a null integer reads as 0.
TEST(DataSetEvaluator, EveryFieldKindReachesTheExpressionWhole) {
  cmpl::TQvMemoryDataset md;
  struct Kind {
    const char16_t* name;
    TFieldType type;
    Variant value;
    const char* shown;
  } kinds[] = {
      {u"SMALL", ftSmallint, Variant(-12), "-12"},
      {u"INT", ftInteger, Variant(2000000000), "2000000000"},
      {u"WORD", ftWord, Variant(65000), "65000"},
      {u"LARGE", ftLargeint, Variant(Int64(5000000000)), "5000000000"},
      {u"NEGLARGE", ftLargeint, Variant(Int64(-4294967296)), "-4294967296"},
      {u"AUTO", ftAutoInc, Variant(), "1"},
      {u"FLOAT", ftFloat, Variant(2.5), "2,5"},
      {u"MONEY", ftCurrency, Variant(3.25), "3,25"},
      {u"DEC", ftBCD, Variant(1.5), "1,5"},
      {u"TEXT", ftWideString, Variant(u"žluť"), "žluť"},
      {u"FIXED", ftFixedChar, Variant(u"AB"), "AB"},
      {u"NOTE", ftWideMemo, Variant(u"dlouhý text"), "dlouhý text"},
      {u"FLAG", ftBoolean, Variant(true), "Ano"},
      {u"NULLINT", ftLargeint, Variant(), "0"},
  };
  // Only the two text kinds with a fixed limit get a size; the others, the memo included, are
  // defined with 0.
  for (const Kind& k : kinds) md.FieldDefs().Add(k.name, k.type, k.type == ftWideString || k.type == ftFixedChar ? 20 : 0);
  md.Open();
  md.Append();
  // AUTO and NULLINT have no value to set: the dataset numbers the first by itself, giving 1 for
  // the first row, and the second stays null.
  for (const Kind& k : kinds)
    if (!VarIsEmpty(k.value)) md.FieldByName(k.name).SetAsVariant(k.value);
  md.Post();
  auto* dataset = static_cast<business::IQvDataSetToEvaluator*>(&md);
  business::TQvObjectEvaluator e;
  // Large values show any loss of the upper half: the lower 32 bits of -4294967296 are all zero,
  // so a cut value would read 0.
  for (const Kind& k : kinds) {
    String text;
    e.EvalDisplay(dataset, nullptr, String(u"[") + k.name + u"]", u"").ResultString(text);
    EXPECT_EQ(StringToUtf8(text), k.shown) << StringToUtf8(k.name);
  }
  String text;
  // Cut to 32 bits, 5000000000 would become 705032704 and the sum 705032705.
  e.EvalDisplay(dataset, nullptr, u"[LARGE]+1", u"").ResultString(text);
  EXPECT_EQ(StringToUtf8(text), "5000000001") << "computed with all 64 bits";
}

}  // namespace
