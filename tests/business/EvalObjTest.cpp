// The object, field-list and parameter evaluators: variables through providers, parameter paths into
// objects, masked data-protected values, the typed evaluation family with its errors and defaults,
// filling fields of several objects, and link objects loaded once per class.
#include "business/EvalObj.h"

#include <gtest/gtest.h>

#include "base/Classes.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "business/EvalDoubles.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;
using business::test::TRecordObjectDouble;
using business::test::TReportHostDouble;
using vcl::IPtr;
using vcl::String;

// Rewraps the double's raw pointer as the interface pointer that the evaluator's overloads take,
// so the tests can keep the concrete type and still set fields on it.
IPtr<IQvBusinessObject> AsObject(const IPtr<TRecordObjectDouble>& AO) { return IPtr<IQvBusinessObject>(AO.get()); }

// GoogleTest builds a new fixture for each test, so a report channel, bound object or option set
// on FE in one test cannot reach the next.
class ObjectEvaluator : public ::testing::Test {
 protected:
  // The values are chosen so that results tell their source: PRICE times QUANTITY is 12.5 * 4 =
  // 50, and SECRET holds a real 1, so a protection that failed to act would give a plausible
  // answer instead of an error.
  void SetUp() override {
    FOrder->Set(u"PRICE", core::dtFloat)->SetAsFloat(12.5);
    FOrder->Set(u"QUANTITY", core::dtInteger)->SetAsInteger(4);
    FOrder->Set(u"SECRET", core::dtFloat)->SetAsFloat(1);
    FOrder->Set(u"DAY", core::dtDateTime)->SetAsDateTime(vcl::EncodeDate(2023, 12, 24));
    FOrder->Set(u"NAME", core::dtString)->SetAsString(u"Objednávka");
    // Protection is a set of names on the object, apart from the value: reading SECRET raises
    // although the field exists and is filled.
    FOrder->Protected.insert(u"SECRET");
  }
  IPtr<TRecordObjectDouble> FOrder = vcl::New<TRecordObjectDouble>();
  core::TQvParameters FParams;
  TQvObjectEvaluator FE;
};

TEST_F(ObjectEvaluator, FieldsParametersAndUnknownNames) {
  // The parameter's 99 gives 99 * 4 = 396, while the object's own 12.5 would give 50; the expected
  // text therefore shows which provider was asked first.
  FParams.NewFromDataType(core::dtFloat, u"PRICE")->SetAsFloat(99);
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), &FParams, u"[PRICE]*[QUANTITY]", u"").Data, u"396")
      << "a parameter hides the object field of the same name";
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"[PRICE]*[QUANTITY]", u"0.00").Data, u"50,00");
  // A display does not throw for an unknown name; the failure comes back in the result, with the
  // name as it was written in the brackets.
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"[NOPE]", u"").ExceptionError, u"Neznámá proměnná: NOPE");
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"[]", u"").ExceptionError, u"Chyba");
  // Without the date option a date is its day number, 45284 for 24 December 2023. The call below
  // switches the option on for itself only.
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"[DAY]", u"").Data, u"45284");
  EXPECT_EQ(FE.EvalDisplayWithDateTimeOption(AsObject(FOrder), nullptr, u"[DAY]", u"").Data, u"24.12.2023");
  EXPECT_FALSE(FE.DateAsString()) << "the option is restored";
  // The first call bound FParams with PRICE 99. Reading 12,5 here shows that the parameters were
  // released when that call ended.
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"[PRICE]", u"").Data, u"12,5") << "nothing stays bound";
  // With no object and no parameters there is no provider left to know PRICE, and this entry point
  // puts the error text in strResult.
  EXPECT_EQ(FE.EvalObject(nullptr, u"[PRICE]").strResult, u"Neznámá proměnná: PRICE");
}

TEST_F(ObjectEvaluator, DataProtectionIsMaskedOrPassedAsEachCallerWants) {
  // The protection must win over the arithmetic around it: a 2 here would disclose the value of
  // SECRET.
  const auto display = FE.EvalDisplay(AsObject(FOrder), nullptr, u"[SECRET]+1", u"");
  EXPECT_EQ(display.ExceptionType, QvEvETDataProtection);
  String text;
  // ResultString turns the protected outcome into a mask, so a caller that only shows the text
  // needs no check of ExceptionType.
  display.ResultString(text);
  EXPECT_EQ(text, u"*****");
  // SECRET is 1, so the comparison would be true if it were evaluated; the caller has to see the
  // protection and not a truth value.
  EXPECT_EQ(FE.EvalCondition(AsObject(FOrder), nullptr, u"[SECRET]=1").ExceptionType, QvEvETDataProtection);
  EXPECT_EQ(FE.EvalAmount(AsObject(FOrder), nullptr, u"[SECRET]").ExceptionType, QvEvETDataProtection);
  EXPECT_EQ(FE.EvalObject(AsObject(FOrder), u"[SECRET]").Kind, resError) << "Eval makes it an ordinary failure";
  // The Except form lets EDataProtection out under its own type, which a caller needs to tell it
  // from a wrong expression.
  EXPECT_THROW(FE.EvalObjectExcept(AsObject(FOrder), u"[SECRET]"), EDataProtection);

  TReportHostDouble host;  // the built-ins come from the channel's library
  FE.SetReportChannel(u"R");
  // The function answers its second argument only when the first one hits protection; the readable
  // PRICE in the next call comes through unchanged.
  EXPECT_EQ(FE.EvalObjectAsString(AsObject(FOrder), u"QvDataProtectionCatch([SECRET],'skryto')"), u"skryto");
  EXPECT_EQ(FE.EvalObjectAsString(AsObject(FOrder), u"QvDataProtectionCatch([PRICE],'skryto')"), u"12,5");
  EXPECT_EQ(FE.EvalObjectAsString(AsObject(FOrder), u"IF([QUANTITY]>3,[NAME],'-')"), u"Objednávka")
      << "the built-ins' clones see the bound object";

}

// FAIL(n) raises an error with code n. Which codes are caught depends on the entry point: a
// condition reports 4711 but lets 15000 and 15001 out, a display reports 15000 as well, and
// EvalObject reports 4711 but lets 10502 and a lost connection out.
TEST_F(ObjectEvaluator, WhichFailuresPassTheEntryPoints) {
  TReportHostDouble host;
  FE.SetReportChannel(u"R");
  const auto display = FE.EvalDisplay(AsObject(FOrder), nullptr, u"FAIL(4711)", u"");
  EXPECT_EQ(display.ExceptionType, QvEvETException);
  EXPECT_EQ(display.ExceptionCode, 4711);
  EXPECT_EQ(display.ExceptionError, u"selhalo");
  EXPECT_EQ(FE.EvalCondition(AsObject(FOrder), nullptr, u"FAIL(4711)").ExceptionType, QvEvETException);
  EXPECT_THROW(FE.EvalCondition(AsObject(FOrder), nullptr, u"FAIL(15000)"), core::QvError);
  EXPECT_THROW(FE.EvalCondition(AsObject(FOrder), nullptr, u"FAIL(15001)"), core::QvError);
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, u"FAIL(15000)", u"").ExceptionCode, 15000)
      << "a display reports every code";
  EXPECT_EQ(FE.EvalObject(AsObject(FOrder), u"FAIL(4711)").strResult, u"selhalo");
  EXPECT_THROW(FE.EvalObject(AsObject(FOrder), u"FAIL(10502)"), core::QvError);
  EXPECT_THROW(FE.EvalObject(AsObject(FOrder), u"DISCONNECT()"), backend::ETCPDisconnected);
  // A binding left behind by the raising calls above would still find PRICE and answer 12,5
  // instead of the error.
  EXPECT_EQ(FE.EvalObject(nullptr, u"[PRICE]").strResult, u"Neznámá proměnná: PRICE")
      << "the object was unbound although the call raised";
}

TEST_F(ObjectEvaluator, TypedFamilyRaisesOrFallsBack) {
  // The plain typed forms raise one code, 15600, for a failed evaluation; the message carries both
  // the cause and the expression text, so a caller can show it as it is.
  try {
    FE.EvalObjectAsInteger(AsObject(FOrder), u"1/0");
    FAIL() << "expected QvError 15600";
  } catch (const core::QvError& x) {
    EXPECT_EQ(x.ErrorCode(), 15600);
    EXPECT_EQ(x.Message(), u"Při vyhodnocování výrazu došlo k chybě:\r\nNelze dělit nulou\r\n\r\nVýraz:\r\n1/0");
  }
  // The Def form swallows the same failure and answers the caller's default.
  EXPECT_EQ(FE.EvalObjectAsIntegerDef(AsObject(FOrder), u"1/0", -1), -1);
  // The product 4 * 2.5 is computed in floating point and only the whole result 10 is converted;
  // cutting 2.5 first would give 8.
  EXPECT_EQ(FE.EvalObjectAsInteger(AsObject(FOrder), u"[QUANTITY]*2.5"), 10);
  EXPECT_EQ(FE.EvalObjectAsFloatDef(AsObject(FOrder), u"'x'", 7.5), 7.5);

  // Here ok is the return value and value is the output argument. They are checked apart because a
  // failure also writes its output: 1/0 answers false yet leaves value true.
  struct BoolRow {
    const char16_t* expr;
    bool ok, value;
  } bools[] = {{u"", true, true},          {u"0.0000001", true, false},   {u"'  '", true, false},
               {u"1/0", false, true},      // a number beyond the doubles, and none at all, are no zero
               {u"1E308*10", true, true},  {u"0-1E308*10", true, true},   {u"1E308*10-1E308*10", true, true}};
  // The loop starts value at false, so each row expecting true proves that the call wrote it. The
  // row 0.0000001 counts as zero here, unlike in the condition tested after the loop.
  for (auto& r : bools) {
    bool value = false;
    String error;
    EXPECT_EQ(FE.TryEvalAsBoolean(r.expr, value, error), r.ok) << vcl::StringToUtf8(r.expr);
    EXPECT_EQ(value, r.value) << vcl::StringToUtf8(r.expr);
  }
  EXPECT_TRUE(FE.EvalCondition(u"0.0000001").Data) << "a condition tests exactly";
  // The overflowing product is a successful evaluation to true, so the default false is not used.
  EXPECT_TRUE(FE.EvalAsBooleanDef(u"1E308*10", false));

  int64_t i = 0;
  String error;
  // The whole text has to be a number; the leading 12 is not taken on its own.
  EXPECT_FALSE(FE.TryEvalAsInteger(u"'12x'", i, error));
  EXPECT_EQ(error, u"'12x' is not a valid integer value");
  double f = 0;
  EXPECT_FALSE(FE.TryEvalAsFloat(u"'abc'", f, error));
  EXPECT_EQ(error, u"'abc' is not a valid floating point value");
  vcl::TDateTime d = 0;
  // A text result is read as day.month.year, and a text that is no date fails with a message
  // instead of giving a zero date.
  EXPECT_TRUE(FE.TryEvalAsDateTime(u"'24.12.2023'", d, error));
  EXPECT_EQ(d, vcl::EncodeDate(2023, 12, 24));
  EXPECT_FALSE(FE.TryEvalAsDateTime(u"'soon'", d, error));
  EXPECT_EQ(error, u"'soon' is not a valid date and time");
  String s;
  EXPECT_TRUE(FE.TryEvalObjectAsString(AsObject(FOrder), u"[DAY]", s, error));
  EXPECT_EQ(s, u"24.12.2023") << "the string form shows dates as text";
}

TEST_F(ObjectEvaluator, AmountAndOutputParameter) {
  // The message quotes the expression itself, which is why the apostrophes of the literal stand
  // inside the double quotes.
  const auto amount = FE.EvalAmount(u"'abc'");
  EXPECT_EQ(amount.ExceptionType, QvEvETException);
  EXPECT_EQ(amount.ExceptionError, u"Výsledek výrazu \"'abc'\" není číslo.");
  EXPECT_EQ(FE.EvalAmount(AsObject(FOrder), nullptr, u"[PRICE]*2").Data, 25);
  EXPECT_EQ(FE.EvalAmount(u"  ").Status(), QvECRTrue);

  // The value used below is 2^32 + 1. The 64-bit parameter keeps it whole, while the 32-bit one
  // drops the high part and keeps 1, without raising.
  std::unique_ptr<core::TQvParameter> wide(core::TQvParameter::CreateFromDataType(core::dtInt64, u"OUT"));
  std::unique_ptr<core::TQvParameter> narrow(core::TQvParameter::CreateFromDataType(core::dtInteger, u"OUT"));
  EXPECT_EQ(FE.EvalQRAExecutive(u"4294967297", wide.get()).Status(), QvECRTrue);
  EXPECT_EQ(wide->AsInt64(), 4294967297);
  FE.EvalQRAExecutive(u"4294967297", narrow.get());
  EXPECT_EQ(narrow->AsInteger(), 1) << "the low 32 bits";
}

TEST_F(ObjectEvaluator, FieldsMultiChangeStoresByTheFieldsType) {
  // In stored, the words "stored", "zero" and "nothing" mean that no error is expected; any other
  // text is the exact message that must be appended.
  struct Row {
    core::TQvDataType type;
    const char16_t* expr;
    const char* stored;  // the parameter's text afterwards, or the error appended
  } rows[] = {
      {core::dtDateTime, u"'24.12.2023'", "stored"},
      {core::dtDateTime, u"'xx'", "zero"},
      {core::dtInteger, u"2.5", "Chyba ve výrazu položky \"QUANTITY\""},
      {core::dtInteger, u"1/0", "Chyba ve výrazu položky \"QUANTITY\""},
      {core::dtFloat, u"3", "stored"},
      {core::dtGuid, u"'x'", "nothing"},
      {core::dtFloat, u"[SECRET]",
       "Výraz pro naplnění položky \"QUANTITY\" se nepovedlo vyhodnotit z důvodu ochrany dat \"Položka SECRET je "
       "chráněna.\""},
  };
  // The target's type decides what an unusable result does: a text that is no date stores zero
  // silently, while 2.5 for an integer is an error and is not rounded.
  for (auto& r : rows) {
    TQvBusinessFieldDescRecord field;
    field.Name = u"QUANTITY";
    field.DataType = r.type;
    std::unique_ptr<core::TQvParameter> par(core::TQvParameter::CreateFromDataType(r.type, u"QUANTITY"));
    vcl::TStringList errors;
    // Failures are appended to errors and do not stop the caller, so several fields can be filled
    // in one pass and reported together.
    FE.FieldsMultiChange(AsObject(FOrder), nullptr, r.expr, &field, par.get(), &errors);
    const std::string expected = r.stored;
    SCOPED_TRACE(vcl::StringToUtf8(r.expr));
    if (expected == "stored" || expected == "zero" || expected == "nothing") {
      EXPECT_EQ(errors.Count(), 0);
      if (r.type == core::dtDateTime) {
        EXPECT_EQ(par->AsDateTime(), expected == "zero" ? 0 : vcl::EncodeDate(2023, 12, 24));
      }
      if (r.type == core::dtFloat) {
        EXPECT_EQ(par->AsFloat(), 3);
      }
    } else {
      // ASSERT ends the test when the count is wrong, so Strings(0) is not read from an empty
      // list.
      ASSERT_EQ(errors.Count(), 1);
      EXPECT_EQ(vcl::StringToUtf8(errors.Strings(0)), expected);
    }
  }
}

// Every entry point evaluates the text without its brace comments and up to its first ";" only, the
// logical words written in any case and the text spread over lines.
TEST_F(ObjectEvaluator, EveryEntryPointEvaluatesThePreparedFirstPart) {
  // The part after the semicolon has an unclosed bracket and an unknown name, so an entry point
  // that parsed past the first part would fail. The first part alone is 12.5 * 2 = 25, with a line
  // break and a tab between its tokens.
  const String text = u"{twice the price} [PRICE]\r\n*\t2 ; NOPE(";
  // Both sides hold, 4 > 3 and 12.5 < 20, with the line break falling right after the logical
  // word.
  const String condition = u"{both} ([QUANTITY] > 3) AND\r\n([PRICE] < 20); NOPE(";
  EXPECT_EQ(FE.EvalDisplay(AsObject(FOrder), nullptr, text, u"").Data, u"25");
  EXPECT_TRUE(FE.EvalCondition(AsObject(FOrder), nullptr, condition).Data);
  EXPECT_EQ(FE.EvalAmount(AsObject(FOrder), nullptr, text).Data, 25);
  EXPECT_EQ(FE.EvalObjectAsString(AsObject(FOrder), text), u"25");
  std::unique_ptr<core::TQvParameter> out(core::TQvParameter::CreateFromDataType(core::dtFloat, u"OUT"));
  EXPECT_EQ(FE.EvalQRAExecutive(AsObject(FOrder), nullptr, text, out.get()).Status(), QvECRTrue);
  EXPECT_EQ(out->AsFloat(), 25);
  TQvBusinessFieldDescRecord field;
  // FOrder has no field TOTAL: the result goes to the parameter passed in, and the descriptor
  // gives only the name and type.
  field.Name = u"TOTAL";
  field.DataType = core::dtFloat;
  std::unique_ptr<core::TQvParameter> total(core::TQvParameter::CreateFromDataType(core::dtFloat, u"TOTAL"));
  vcl::TStringList errors;
  FE.FieldsMultiChange(AsObject(FOrder), nullptr, text, &field, total.get(), &errors);
  EXPECT_EQ(errors.Count(), 0);
  EXPECT_EQ(total->AsFloat(), 25);
}

TEST(ParameterPaths, WalkChildListsAndObjects) {
  // Declared before params, so it is destroyed after them, and the object reference and the raw
  // address stored below stay valid throughout.
  auto customer = vcl::New<TRecordObjectDouble>();
  customer->Set(u"Name", core::dtString)->SetAsString(u"Novák");
  core::TQvParameters params;
  auto* orderList = params.NewFromDataType(core::dtList, u"Order")->AsList();
  auto* customerParam = orderList->NewFromDataType(core::dtObject, u"Customer");
  customerParam->SetAsObject(customer.get());
  orderList->NewFromDataType(core::dtInteger, u"Number")->SetAsInteger(17);
  // An object's reference held as a full 64-bit integer is followed as the object itself.
  vcl::TObject* customerObject = customer.get();
  // The integer must hold the address of the TObject part, hence the conversion to TObject*
  // beforehand; another base of the same object may lie at a different address. SetAsFullInt64 is
  // needed because a 32-bit integer would cut a 64-bit pointer.
  static_cast<core::TQvIntegerParameter*>(orderList->NewFromDataType(core::dtInteger, u"CustomerRef"))
      ->SetAsFullInt64(static_cast<vcl::Int64>(reinterpret_cast<intptr_t>(customerObject)));

  TQvObjectEvaluator e;
  // The path is walked step by step: Order gives a child list, Customer in it an object, and Name
  // a field of that object.
  EXPECT_EQ(e.EvalObjectAsString(nullptr, &params, u"[Order.Customer.Name]", u""), u"Novák");
  EXPECT_EQ(e.EvalObjectAsString(nullptr, &params, u"[Order.CustomerRef.Name]", u""), u"Novák");
  EXPECT_EQ(e.EvalObjectAsString(nullptr, &params, u"[Order.Number]+1", u""), u"18");
  // No parameters are passed here, so the path fails at its first step and the default is
  // answered.
  EXPECT_EQ(e.EvalObjectAsStringDef(nullptr, u"[Order.Customer.Missing]", u"-"), u"-");
  // The error names the whole path, not just the step that failed.
  EXPECT_EQ(e.EvalDisplay(IPtr<IQvBusinessObject>(), &params, u"[Order.Customer.Missing]", u"").ExceptionError,
            u"Neznámá proměnná: Order.Customer.Missing");
  try {
    // Number was set as an ordinary integer, so going on to Field must raise; following 17 as an
    // address would read foreign memory.
    e.EvalObjectAsString(nullptr, &params, u"[Order.Number.Field]", u"");
    FAIL();
  } catch (const core::QvError& x) {
    EXPECT_EQ(x.ErrorCode(), 15600);
    // Only a part of the message is compared, because the cause is wrapped in the general text of
    // error 15600.
    EXPECT_NE(x.Message().find(u"Try evaluate object as integer on 64b. platform"), String::npos);
  }
}

// ---- field lists ----

class LinkSpace : public business::test::TObjectSpaceDouble {
 public:
  // Keeps a second reference to each object it hands out, so the tests can count the creations and
  // look at the OIDs loaded into each object afterwards.
  IPtr<IQvBusinessObject> CreateObject(const vcl::TGUID& ACLSID) override {
    Created.push_back(ACLSID);
    auto o = vcl::New<TRecordObjectDouble>();
    Made.push_back(o);
    return IPtr<IQvBusinessObject>(o.get());
  }
  std::vector<vcl::TGUID> Created;
  std::vector<IPtr<TRecordObjectDouble>> Made;
};

TEST(FieldListEvaluator, PlainValuesAndLinksLoadedOncePerClass) {
  TReportHostDouble host;
  auto space = vcl::New<LinkSpace>();
  // Linked objects are created through the space in the host's context, so this must be set before
  // the first link is evaluated.
  host.Context().Space = IPtr<IQvObjectSpace>(space.get());
  const vcl::TGUID customer = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");

  TQvFieldList fields;
  fields.Add(u"a", u"plain", core::dtInteger)->SetAsInteger(5);
  // A link field's value is the OID of the linked object, and the GUID is its class; [B.Name]
  // needs both, the class to create the object and the OID to load it.
  fields.AddObjectLink(u"B", u"link", customer)->SetAsString(u"1000000001");
  // Names are compared without regard to case, so "A" collides with "a"; for the same reason [A]
  // finds the field below.
  EXPECT_THROW(fields.Add(u"A", u"again", core::dtString), vcl::EStringListError);

  TQvFieldListEvaluator e;
  e.SetReportChannel(u"R");
  // Needed for the single load asserted below, where [B.Name] is evaluated twice with the same
  // OID.
  e.SetLoadCaching(true);
  EXPECT_EQ(e.EvalFieldsAsInteger(&fields, u"[A]*2"), 10);
  EXPECT_EQ(e.EvalFieldsAsString(&fields, u"[B.Name]"), u"Name of 1000000001");
  EXPECT_EQ(e.EvalFieldsAsString(&fields, u"[B.Name]"), u"Name of 1000000001");
  ASSERT_EQ(space->Made.size(), 1u);
  EXPECT_EQ(space->Made[0]->LoadedOIDs.size(), 1u) << "the same OID with load caching loads once";
  // A new OID of the same class has to reload the object already made: the name changes while the
  // number of created objects stays at one.
  fields.Items(fields.IndexOfName(u"b"))->Value()->SetAsString(u"1000000002");
  EXPECT_EQ(e.EvalFieldsAsString(&fields, u"[B.Name]"), u"Name of 1000000002");
  EXPECT_EQ(space->Made.size(), 1u) << "one object per class";
  EXPECT_EQ(e.Variables(), nullptr) << "the caller's list is bound only for the call";
  // Two different misses give the default: a field the linked object lacks, and in the next call a
  // name that is not in the list at all.
  EXPECT_EQ(e.EvalFieldsAsStringDef(&fields, u"[B.Nope]", u"-"), u"-");
  EXPECT_EQ(e.EvalFieldsAsStringDef(&fields, u"[C.Name]", u"-"), u"-");

  // An owned list survives a call that binds another list, and its copy goes to the clones.
  auto* owned = new TQvFieldList;
  owned->Add(u"X", u"", core::dtInteger)->SetAsInteger(3);
  e.SetVariables(owned);
  // From here the evaluator is responsible for the heap list, which is why the test has no delete
  // for it.
  e.SetOwnsVariables(true);
  // [A] exists only in the caller's list, so 5 proves that it replaced the owned one for this
  // call; the owned pointer is back afterwards.
  EXPECT_EQ(e.EvalFieldsAsInteger(&fields, u"[A]"), 5);
  EXPECT_EQ(e.Variables(), owned);
  auto clone = e.Clone();
  auto* copy = dynamic_cast<TQvFieldListEvaluator*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // The clone needs a list of its own: with one shared between two owners, both would free it.
  EXPECT_NE(copy->Variables(), owned);
  EXPECT_EQ(copy->Variables()->Items(0)->Value()->AsInteger(), 3);
  // The object made for the customer class is known to the clone too, so the clone starts with it
  // in its collection.
  EXPECT_EQ(copy->Objects().size(), 1u);
}

}  // namespace
namespace {

// A number that no 64-bit integer holds: the integer forms fail (the Def forms give the default)
// instead of raising, and as a background colour it is white, as a failed colour expression is.
TEST_F(ObjectEvaluator, ANumberBeyondTheIntegersIsNoIntegerAndNoColour) {
  // The value is about 1.25E28, far above the largest 64-bit integer, about 9.22E18. The error
  // text below shows it rounded to 15 digits.
  const String huge = u"[PRICE]*1000000000000.5*1000000000000000";
  // Starts at 5 so that the 0 expected below proves the failing call reset it.
  int64_t i = 5;
  String error;
  EXPECT_FALSE(FE.TryEvalObjectAsInteger(AsObject(FOrder), huge, i, error));
  EXPECT_EQ(i, 0) << "the initial value";
  EXPECT_EQ(error, u"'1,25000000000063E28' is not a valid integer value");
  EXPECT_EQ(FE.EvalObjectAsIntegerDef(AsObject(FOrder), huge, -1), -1);
  EXPECT_EQ(FE.EvalObjectAsInteger(AsObject(FOrder), u"[PRICE]*2"), 25) << "in range as before";
  struct TColour {
    const char16_t* Expression;
    vcl::Integer Colour;
  } colours[] = {{u"[PRICE]*1000000000000.5*1000000000000000", 0xFFFFFF}, {u"[PRICE]*2.1", 26}, {u"[NOPE]", 0xFFFFFF}};
  // In the middle row 12.5 * 2.1 = 26.25 becomes colour 26, so a fraction is no failure; the
  // out-of-range number and the unknown name both end as white.
  for (const TColour& c : colours) {
    // Starts at -1, which no row expects, so a call that left the colour untouched would be
    // noticed.
    vcl::Integer colour = -1;
    FE.EvalDisplay(AsObject(FOrder), nullptr, c.Expression, u"").ResultBackColor(colour);
    EXPECT_EQ(colour, c.Colour) << vcl::StringToUtf8(c.Expression);
  }
}

}  // namespace
