// The expression evaluator: the text preparation, the language's precedence, conversions and exact
// error texts, the typed reads, conditions and display results, the built-in and host functions,
// data-set fields of every kind, three-part references and the environment of named functions.
#include "business/QRExpr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sstream>

#include "base/Classes.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "business/EvalDoubles.h"
#include "business/EvalText.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvQorvaClientACe.h"

namespace {

using namespace business;
using business::test::TRecordObjectDouble;
using business::test::TReportHostDouble;
using vcl::String;

// Puts the result kind and its value into one string, so a single comparison catches both a wrong
// value and a wrong type: 7 as an integer gives "int:7", as a floating value "double:7". Doubles
// go through the stream's default six significant digits, which is why the tables below expect
// "1e+20" and "100000". A kind outside the four cases is printed as an error with its text from
// strResult.
std::string Show(const TQREvResult& AR) {
  std::ostringstream s;
  switch (AR.Kind) {
    case resInt: s << "int:" << AR.intResult; break;
    case resDouble: s << "double:" << AR.dblResult; break;
    case resString: s << "str:" << vcl::StringToUtf8(AR.strResult); break;
    case resBool: s << "bool:" << (AR.booResult ? "true" : "false"); break;
    default: s << "err:" << vcl::StringToUtf8(AR.strResult); break;
  }
  return s.str();
}

// ---- text preparation ----

TEST(EvalText, NormalizeConditionTakesTheFirstPartInOneForm) {
  // Columns are the input, the first part as returned, and what the call leaves in its argument.
  // Blanks outside quotes go, also inside brackets, while and, or and not are written in lower
  // case with a blank on both sides; "A AND not B" therefore gets two blanks, one from each word.
  // Letters inside a longer name (Order, band) or next to a dot are no operator. One literal is
  // split before its b because a hex escape would otherwise swallow that letter as a further
  // digit.
  struct Row {
    String text, part, rest;
  } rows[] = {
      {u"a = 1; b = 2", u"a=1", u" b = 2"},
      {u"x = 'a;b'", u"x='a;b'", u""},
      {u"A AND not B", u"A and  not B", u""},
      {u"Order = 1", u"Order=1", u""},
      {u"x.or.y", u"x.or.y", u""},
      {u"x=1 OR\r\ny=2", u"x=1 or y=2", u""},
      {u"a\t=\t'\tb'", u"a='\tb'", u""},
      {u"[Total Price] > 0", u"[TotalPrice]>0", u""},
      {u"'it''s'", u"'it''s'", u""},
      {u"not x", u" not x", u""},
      {u"(a)and(b)", u"(a) and (b)", u""},
      {u"band = 1", u"band=1", u""},
      {u"", u"", u""},
      {u"  ;", u"", u""},
      {u"x = '' ", u"x=''", u""},
      {u"a ''", u"a''", u""},
      {u"'' b = 1", u"''b=1", u""},
      {u"x='a''b' ;y", u"x='a''b'", u"y"},
      {u"a = ' b ' and c", u"a=' b ' and c", u""},
      {u"not not  x", u" not  not x", u""},
      {u"nOt(a)OR b", u" not (a) or b", u""},
      // Control characters of the text itself, those the words are marked with among them.
      {u"a\x01\x01\x01\x01 b", u"a not \x01" u"b", u""},
      {u"\x03\x03\x03 or x", u" or  or \x03x", u""},
  };
  // The two rows with control characters can be counted through. Four \x01 come out as one " not
  // ", which takes three of them, and a single leftover. Three \x03 followed by the word or,
  // marked with two more, make five: two pairs come out as " or " twice and one \x03 remains
  // before the x.
  for (auto& r : rows) {
    // Works on a copy because the call cuts the first part and its separator off the string it is
    // given; r.text stays whole for the failure message.
    String text = r.text;
    EXPECT_EQ(vcl::StringToUtf8(NormalizeCondition(text, u';')), vcl::StringToUtf8(r.part)) << vcl::StringToUtf8(r.text);
    EXPECT_EQ(vcl::StringToUtf8(text), vcl::StringToUtf8(r.rest)) << vcl::StringToUtf8(r.text);
  }
}

TEST(EvalText, BraceCommentsAndSecondDot) {
  struct Row {
    // Braces do not nest: in "{a{b}c}" the comment ends at the first closing brace and "c}" stays.
    // An unclosed brace takes the rest of the text, a lone closing brace is kept, a quoted brace
    // is plain text, and an apostrophe inside a comment does not open a literal.
    String text, expected;
  } rows[] = {{u"{note} a AND b", u" a AND b"}, {u"'{x}'", u"'{x}'"},       {u"{a{b}c}", u"c}"},
              {u"a {open", u"a "},           {u"a } b", u"a } b"},         {u"{it's} x", u" x"}};
  for (auto& r : rows) {
    String text = r.text;
    RemoveBraceComments(text);
    EXPECT_EQ(vcl::StringToUtf8(text), vcl::StringToUtf8(r.expected));
  }
  // The position counts from 1, as in Pascal strings: in "DS.Field.Sub" the dots stand at 3 and 9.
  // Zero means there is no second dot.
  EXPECT_EQ(GetSecondDotPos(u"DS.Field.Sub"), 9);
  EXPECT_EQ(GetSecondDotPos(u"DS.Field"), 0);
}

TEST(EvalResults, RecordsShowValuesMasksAndErrors) {
  TQvEvalDisplayResult ok;
  // 0.256 is taken as a fraction: times 100 it is 25.6, shown rounded as 26%.
  ok.DataExt = 0.256;
  TQvEvalDisplayResult shown;
  ok.ResultPercent(shown);
  EXPECT_EQ(shown.Data, u"26%");

  TQvEvalDisplayResult hidden;
  hidden.ExceptionType = QvEvETDataProtection;
  hidden.ExceptionError = u"chráněno";
  hidden.DataExt = 5;
  hidden.ResultPercent(shown);
  EXPECT_EQ(shown.Data, u"*****");
  // The target still held the 26% result from the call above, and the source holds 5. Zero shows
  // that the protected number does not travel along beside the masked text.
  EXPECT_EQ(shown.DataExt, 0);
  String text;
  hidden.ResultString(text);
  EXPECT_EQ(text, u"*****");
  // text holds the mask from the call before, so the empty string proves that this call writes its
  // argument and does not merely leave it alone when the error is data protection.
  hidden.ErrorMessagePassDataProtection(text);
  EXPECT_EQ(text, u"");
  // Starts as black so that the expected white can come from nowhere but the call.
  vcl::Integer color = 0;
  hidden.ResultBackColor(color);
  EXPECT_EQ(color, 0xFFFFFF);
  // Data protection counts as an error for RaiseError; the variant on the next line is for callers
  // that let a protected value pass as a masked one.
  EXPECT_THROW(hidden.RaiseError(), core::QvError);
  EXPECT_NO_THROW(hidden.RaiseErrorExceptDataProtection());

  TQvEvalConditionResult failed;
  failed.ExceptionType = QvEvETException;
  failed.ExceptionError = u"x";
  // Starts with the opposite of a failure, so the check below fails if Result leaves its argument
  // untouched. Result hands back the record, which lets ErrorMessage be chained to it.
  TQvEvaluationConditionResult state = QvECRTrue;
  failed.Result(state).ErrorMessage(text);
  EXPECT_EQ(state, QvECRError);
  EXPECT_EQ(text, u"x");
}

// ---- the language ----

struct ExprRow {
  // Plain pointers to literals, so a row is cheap to copy into the test parameters. The expected
  // text is in the form Show produces, in UTF-8.
  const char16_t* expr;
  const char* expected;
};

// Operators of one level run from left to right and a division gives a double, so 10/4*2 is 2.5*2
// = 5. Comparisons do not bind tighter than and: 1=1 and 2=2 fails, the same with parentheses
// works. On integers and and or work bit by bit (5 and 3 = 1, 5 or 3 = 7) and not changes the
// sign. Integer addition wraps at 64 bits, whereas a literal too long for them becomes a double.
// Adding a number to a boolean joins their texts, giving "Ano1".
const ExprRow kExpressions[] = {
    {u"1+2*3", "int:7"},
    {u"(1+2)*3", "int:9"},
    {u"10-2+3", "int:11"},
    {u"8/2*2", "double:8"},
    {u"10/4*2", "double:5"},
    {u"2*3/4", "double:1.5"},
    {u"7/2", "double:3.5"},
    {u"7/0", "err:Nelze dělit nulou"},
    {u"7.5/0.0", "err:Nelze dělit nulou"},
    {u"1.5+1", "double:2.5"},
    {u"1 + 2", "int:3"},
    {u"+5", "int:5"},
    {u"((2))", "int:2"},
    {u"-2*3", "int:-6"},
    {u"2*-3", "err:Nedovolený znak v numerické konstantě \"2*\""},
    {u"1E5", "double:100000"},
    {u"1E-5", "err:Nedovolený znak v numerické konstantě \"1E\""},
    {u"12abc", "err:Nedovolený znak v numerické konstantě \"12abc\""},
    {u"1+", "err:Nedovolený znak v numerické konstantě \"1+\""},
    {u"9223372036854775807+1", "int:-9223372036854775808"},
    {u"99999999999999999999", "double:1e+20"},
    {u"1=1.0", "bool:true"},
    {u"1='1'", "bool:true"},
    {u"2>'10'", "bool:true"},
    {u"2<=2", "bool:true"},
    {u"3>=4", "bool:false"},
    {u"'a'<>'A'", "bool:true"},
    {u"'B'<'a'", "bool:true"},
    {u"1<2<3", "err:Nedovolený znak v numerické konstantě \"2<3\""},
    {u"'a'+'b'", "str:ab"},
    {u"'a'-'b'", "err:Nelze odečíst znakový výraz"},
    {u"'a'*2", "err:Nelze násobit znakový výraz"},
    {u"'a'/'b'", "err:Nelze dělit znakový výraz"},
    {u"'it''s'", "str:it''s"},
    {u"''", "str:"},
    {u"'", "str:"},
    {u"(1=1)+1", "str:Ano1"},
    {u"(1=1) and (2=2)", "bool:true"},
    {u"(1=2) or (2=2)", "bool:true"},
    {u"1=1 and 2=2", "err:Nedovolený znak v numerické konstantě \"2=2\""},
    {u"5 and 3", "int:1"},
    {u"5 or 3", "int:7"},
    {u"1.5 or 2.5", "err:Operátor OR není kompatibilní s numerickým výrazem"},
    {u"'a' and 'b'", "err:Operátor AND není kompatibilní se znakovým výrazem"},
    {u"(1=1)<(2=2)", "err:Operátor < není kompatibilní s boolovským výrazem"},
    {u"(1=1)+(2=2)", "err:Nelze přičíst boolovský výraz"},
    {u"(1=1)-(1=1)", "err:Nelze odečíst boolovský výraz"},
    {u"(1=1)*(1=1)", "err:Nelze násobit boolovský výraz"},
    {u"(1=1)/(1=1)", "err:Nelze dělit boolovský výraz"},
    {u"not (1=2)", "bool:true"},
    {u"not 5", "int:-5"},
    {u"not 'x'", "err:x"},
    {u"'abc", "err:Chybějící '"},
    {u"(1+2", "err:Chybějící )"},
    {u"[A", "err:Chybějící ]"},
    {u"", "str: "},
    {u"#1", "err:Chyba ve výrazu: #1"},
    {u"1+#", "err:Chyba ve výrazu: #"},
    {u"[A-B]", "err:"},
    {u"X+1",
     "err:Neúplný příkaz. (Ve funkci nebo ve výrazu chybí nějaký parametr (položka) nebo jej nelze dohledat.)"},
};

class Expression : public ::testing::TestWithParam<ExprRow> {};

// A fresh evaluator for each row keeps one expression's state out of the next. Calculate prepares,
// runs and unprepares by itself, also when the result is an error, which the last check holds for
// the failing rows too.
TEST_P(Expression, EvaluatesToItsValueOrExactError) {
  TQREvaluator e;
  EXPECT_EQ(Show(e.Calculate(GetParam().expr)), GetParam().expected) << vcl::StringToUtf8(GetParam().expr);
  EXPECT_FALSE(e.Prepared());
}

INSTANTIATE_TEST_SUITE_P(Language, Expression, ::testing::ValuesIn(kExpressions));

TEST(Evaluator, PreparedQueueRunsAgainAndTypedReadsConvert) {
  TQREvaluator e;
  try {
    e.Value();
    // FAIL returns from the test function instead of throwing, so the handler below does not catch
    // it and the rest of the test is skipped.
    FAIL() << "an unprepared evaluator raises";
  } catch (const vcl::Exception& x) {
    EXPECT_EQ(x.Message(), u"Evaluátor není připraven");
  }
  // The two integer rows fix the rounding of halves to the even neighbour: 5/2 = 2.5 reads as 2,
  // 7/2 = 3.5 reads as 4. Reading as text uses the decimal comma and the Czech word for true.
  struct Row {
    const char16_t* expr;
    std::function<void(TQREvaluator&)> check;
  } rows[] = {
      {u"5/2", [](TQREvaluator& AV) { EXPECT_EQ(AV.AsInteger(), 2); }},
      {u"7/2", [](TQREvaluator& AV) { EXPECT_EQ(AV.AsInteger(), 4); }},
      {u"'true'", [](TQREvaluator& AV) { EXPECT_TRUE(AV.AsBoolean()); }},
      {u"7/2", [](TQREvaluator& AV) { EXPECT_EQ(AV.AsString(), u"3,5"); }},
      {u"1=1", [](TQREvaluator& AV) { EXPECT_EQ(AV.AsString(), u"Ano"); }},
      {u"3", [](TQREvaluator& AV) { EXPECT_EQ(AV.AsVariant(), vcl::Variant(vcl::Int64(3))); }},
  };
  for (auto& r : rows) {
    // Prepares over the previous row's expression without an UnPrepare in between, so a new
    // Prepare has to replace the old queue.
    e.Prepare(r.expr);
    r.check(e);
    r.check(e);  // the queue runs again
  }
  // Returns the message of the exception a typed read raises. Prepare stands outside the try
  // block, so an expression that already failed to compile would end the test instead of passing
  // as a failed read; 1/0 compiles and fails when it is read. The fixed text "no exception" makes
  // a read that succeeds visible in the comparison.
  auto message = [&](const char16_t* AExpr, auto ARead) -> std::string {
    e.Prepare(AExpr);
    try {
      ARead();
    } catch (const vcl::Exception& x) {
      return vcl::StringToUtf8(x.Message());
    }
    return "no exception";
  };
  EXPECT_EQ(message(u"'yes'", [&] { e.AsBoolean(); }), "Není boolovská hodnota");
  EXPECT_EQ(message(u"'1'", [&] { e.AsInteger(); }), "Není numerická hodnota");
  EXPECT_EQ(message(u"1=1", [&] { e.AsFloat(); }), "Není numerická hodnota");
  // The typed reads put a general prefix before the evaluator's own text, which Value and
  // EvalCondition return without it.
  EXPECT_EQ(message(u"1/0", [&] { e.AsString(); }), "Chyba ve výrazu: Nelze dělit nulou");
  EXPECT_EQ(message(u"1/0", [&] { e.AsVariant(); }), "Chyba ve výrazu: Nelze dělit nulou");
}

TEST(Evaluator, DeepNestingBecomesAnErrorInsteadOfExhaustingTheStack) {
  TQREvaluator e;
  const auto nested = [](int ADepth) {
    return String(size_t(ADepth), u'(') + u"1" + String(size_t(ADepth), u')');
  };
  EXPECT_EQ(Show(e.Calculate(nested(200))), "int:1");
  EXPECT_EQ(Show(e.Calculate(nested(100000))), "err:Výraz je příliš složitý");
  // The same string is used for both checks: 900 additions to 1 give 901, and 200 more appended
  // make 1100 operators, which is refused. The limit holds for a flat chain too, not just for
  // parentheses.
  String chain = u"1";
  for (int i = 0; i < 900; ++i) chain += u"+1";
  EXPECT_EQ(Show(e.Calculate(chain)), "int:901");
  for (int i = 0; i < 200; ++i) chain += u"+1";
  EXPECT_EQ(Show(e.Calculate(chain)), "err:Výraz je příliš složitý");
  String nots;
  for (int i = 0; i < 5000; ++i) nots += u"not ";
  EXPECT_EQ(Show(e.Calculate(nots + u"1")), "err:Výraz je příliš složitý");
}

// A condition of 100 000 nested "not" (400 000 characters), as a grid evaluates what a user typed:
// preparing its text, compiling and refusing it take time in proportion to its length (before, the
// preparation removed each blank and wrote each word by moving the rest of the text: seconds).
TEST(Evaluator, DeepNotChainOfAConditionIsRefusedInTimeLinearInItsLength) {
  String text;
  for (int i = 0; i < 100000; ++i) text += u"not ";
  text += u"1=1";
  TQREvaluator e;
  // Processor time, not wall time, so other processes on a busy machine count little against the
  // limit.
  const std::clock_t start = std::clock();
  const TQvEvalConditionResult r = e.EvalCondition(text);
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(r.ExceptionType, QvEvETException);
  EXPECT_EQ(vcl::StringToUtf8(r.ExceptionError), "Výraz je příliš složitý");
  EXPECT_LT(seconds, 1.5) << "processor time of one condition";
  // Within the depth compiling takes, the chain evaluates.
  String accepted;
  // Fixes the limit exactly: 996 words are accepted and one more, added below, is refused. A
  // change in how much depth one level costs while compiling shows up here. The number is even, so
  // the negations cancel out and the condition is true.
  for (int i = 0; i < 996; ++i) accepted += u"not ";
  const TQvEvalConditionResult deep = e.EvalCondition(accepted + u"1=1");
  EXPECT_EQ(deep.ExceptionType, QvEvETNone);
  EXPECT_TRUE(deep.Data);
  EXPECT_EQ(e.EvalCondition(u"not " + accepted + u"1=1").ExceptionError, u"Výraz je příliš složitý");
}

// ---- the most memory a piece of code holds at once ----
// Counted through the sanitizer's allocator hooks; without the sanitizer the count is not taken.

extern "C" {
// Weak declarations: in a build without the sanitizer the program still links and these addresses
// are null, which PeakHeapGrowth tests before it calls them.
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

// Switches the counting on for the measured stretch alone, since the hooks see the allocations of
// the whole program. The counters are atomic because allocations can come from more than one
// thread.
std::atomic<bool> gCounting{false};
// Relative to the start of the measurement, not an absolute total: freeing a block that was
// allocated before counting began lowers it, so it can go below zero.
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

// Runs inside the allocator, so it must not allocate, or it would call itself. fetch_add returns
// the value before the addition, hence the size is added again to get the new total.
void CountMalloc(const volatile void*, size_t ASize) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  const int64_t held = gHeld.fetch_add(static_cast<int64_t>(ASize)) + static_cast<int64_t>(ASize);
  int64_t peak = gPeak.load();
  // Raises the peak without a lock. When the exchange fails, peak is reloaded with the current
  // value, so the loop ends either with this total stored or with a higher one already there.
  while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
  }
}
void CountFree(const volatile void* APointer) {
  // The hook receives just the pointer, so the size has to be asked from the allocator. Freeing
  // null is legal and has no size.
  if (!gCounting.load(std::memory_order_relaxed) || !APointer) return;
  gHeld.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(APointer)));
}

/// The most bytes ARun held at once beyond what was held before it; -1 without the hooks.
template <class F>
int64_t PeakHeapGrowth(F&& ARun) {
  // The order of the conditions matters: both weak functions are tested for null before the first
  // is called. The static makes later calls reuse the outcome, and as the hooks stay installed
  // afterwards, gCounting decides when they count.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
  if (!installed) {
    // Without the hooks the code still runs, so the caller's checks of its result hold in such a
    // build as well; -1 merely says that there is no measurement.
    ARun();
    return -1;
  }
  // Both counters are cleared before counting is switched on, and it is switched off before the
  // peak is read, so the work around ARun stays out of the figure.
  gHeld = 0;
  gPeak = 0;
  gCounting = true;
  ARun();
  gCounting = false;
  return gPeak.load();
}

TEST(Evaluator, HugeNestingStaysWithinAFewTimesItsTextAndIsRefused) {
  // 524288 units of two bytes each.
  const size_t units = size_t{1} << 19;  // 1 MB of UTF-16
  struct Row {
    const char* Title;
    String Text;
    std::string Result;
  } rows[] = {
      {"not", [&] {
         // The margin leaves room for the closing comparison: the loop stops at 131071 words or
         // 524284 units, and with "1=1" the text has 524287, just under the limit.
         String t;
         while (t.size() + 5 < units) t += u"not ";
         return t + u"1=1";
       }(), "err:Výraz je příliš složitý"},
      {"open parentheses", String(units, u'('), "err:Chybějící )"},
      {"parentheses", String(units / 2, u'(') + u"1" + String(units / 2, u')'), "err:Výraz je příliš složitý"},
      {"signs", String(units, u'-') + u"1", "err:Nedovolený znak v numerické konstantě \"0-\""},
      {"a few levels around a long chain", u"((((" + [&] {
         // About 262000 multiplications inside four pairs of parentheses. The nesting alone would
         // be harmless, so this row covers a long flat chain that is reached through several
         // levels, where copying the inner text at each level would show in the peak.
         String t = u"1";
         while (t.size() + 16 < units) t += u"*1";
         return t;
       }() + u"))))", "err:Výraz je příliš složitý"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Title);
    std::string result;
    // The evaluator is created inside the measured call so that its queue and working copies
    // count. The row's text exists beforehand and therefore does not.
    const int64_t peak = PeakHeapGrowth([&] {
      TQREvaluator e;
      result = Show(e.Calculate(r.Text));
    });
    EXPECT_EQ(result, r.Result);
    const int64_t bytes = static_cast<int64_t>(r.Text.size() * sizeof(char16_t));
#if defined(__SANITIZE_ADDRESS__)
    // A peak of -1 would skip the memory check below without a word, so in an address sanitizer
    // build missing hooks are a failure themselves.
    EXPECT_GE(peak, 0) << "the sanitizer's allocator counts";
#endif
    if (peak >= 0) {
      // Four times the text, so about 4 MB for 1 MB. Keeping a copy of the remaining text per
      // nesting level would exceed this by far.
      EXPECT_LE(peak, 4 * bytes) << "held " << peak << " bytes for a text of " << bytes;
    }
  }
}

TEST(Evaluator, ConditionsAndDisplays) {
  TQREvaluator e;
  // A condition with nothing in it, or nothing but a comment, holds. A text is true when it is not
  // empty and a number when it is not zero. Of "1=2; 1=1" the part before the semicolon decides,
  // so the result is false. A failed evaluation gives false together with its error type.
  struct Row {
    const char16_t* condition;
    TQvEvalErrorType type;
    bool data;
  } rows[] = {{u"", QvEvETNone, true},       {u" {only a note} ", QvEvETNone, true}, {u"'x'", QvEvETNone, true},
              {u"''", QvEvETNone, false},    {u"0.0", QvEvETNone, false},            {u"2", QvEvETNone, true},
              {u"1=2; 1=1", QvEvETNone, false}, {u"1/0", QvEvETException, false}};
  for (auto& r : rows) {
    const TQvEvalConditionResult c = e.EvalCondition(r.condition);
    EXPECT_EQ(c.ExceptionType, r.type) << vcl::StringToUtf8(r.condition);
    EXPECT_EQ(c.Data, r.data) << vcl::StringToUtf8(r.condition);
  }
  EXPECT_EQ(e.EvalCondition(u"1/0").ExceptionError, u"Nelze dělit nulou");

  // A text consisting of a comment shows a single blank, while the blank text further down shows
  // nothing; neither is an error.
  TQvEvalDisplayResult d = e.EvalDisplay(u"{note}", u"");
  EXPECT_EQ(d.Data, u" ");
  EXPECT_TRUE(d.DataIsString);
  // The mask shapes the shown text alone: Data becomes "3,50" while DataExt keeps the number 3.5.
  d = e.EvalDisplay(u"7/2", u"0.00");
  EXPECT_EQ(d.Data, u"3,50");
  EXPECT_EQ(d.DataExt, 3.5);
  d = e.EvalDisplay(u"1=1", u"");
  EXPECT_EQ(d.Data, u"Ano");
  EXPECT_TRUE(d.DataBool);
  d = e.EvalDisplay(u"   ", u"");
  EXPECT_EQ(d.Data, u"");
  EXPECT_FALSE(d.IsError());
}

// ---- functions of the report channel ----

class Functions : public ::testing::Test {
 protected:
  // Declared before FE, so the host exists before the evaluator is built and is destroyed after
  // it.
  TReportHostDouble FHost;
  TQREvaluator FE;
  void SetUp() override { FE.SetReportChannel(u"R"); }
};

TEST_F(Functions, BuiltInsAndLibraryFunctions) {
  // IF takes its first value for a boolean true and nothing else, so the number 1 leads to the
  // else value, and the branch not taken is not evaluated: 1/0 there does no harm. IfCase compares
  // its first argument with the candidates in turn, so IfCase(2,1,'a',2,'b','c') passes 1 and
  // stops at 2 with 'b'; the last argument is the default. The comparison respects type and case:
  // 1 does not match 1.0. 1E308*10 is infinity, and infinity minus infinity equals nothing.
  const ExprRow rows[] = {
      {u"IF(1=1,'a','b')", "str:a"},
      {u"if(1=1,'a','b')", "str:a"},
      {u"IF(1=1,'a')", "err:Špatné parametry pro IF"},
      {u"IF", "err:Špatné parametry pro IF"},
      {u"IF()", "err:Špatné parametry pro IF"},
      {u"IF(1/0=1,'a','b')", "err:Nelze dělit nulou"},
      {u"IF(1,'a','b')", "str:b"},
      {u"IF(1=1,'a,b','c')", "str:a,b"},
      {u"IF(1=1,IF(2=3,1,2),3)", "int:2"},
      {u"IF(1=1,'x',1/0)", "str:x"},
      {u"IfCase(2,1,'a',2,'b','c')", "str:b"},
      {u"IfCase(3,1,'a',2,'b','c')", "str:c"},
      {u"IfCase(1,1,'a')", "err:Špatné parametry pro IfCase"},
      {u"IfCase(1,1.0,'a','z')", "str:z"},
      {u"IfCase('A','a','x','y')", "str:y"},
      {u"IfCase(5,1,'a',5)", "int:5"},
      {u"IfCase(1/0,1,'a','b')", "err:Nelze dělit nulou"},
      // Numbers beyond the doubles and none at all: equal only to the same infinity.
      {u"IfCase(1E308*10,1.5,'a','b')", "str:b"},
      {u"IfCase(1E308*10,1E308*10,'a','b')", "str:a"},
      {u"IfCase(1.5,1E308*10-1E308*10,'a','b')", "str:b"},
      {u"UPPER('ab')+'!'", "str:AB!"},
      {u"UPPER(1)", "err:UPPER chce text"},
      {u"NOPE(1)", "err:Neznámá funkce NOPE"},
      {u"NOPE", "err:"},
      {u"X+1",
       "err:Neúplný příkaz. (Ve funkci nebo ve výrazu chybí nějaký parametr (položka) nebo jej nelze dohledat.)"},
  };
  for (auto& r : rows) EXPECT_EQ(Show(FE.Calculate(r.expr)), r.expected) << vcl::StringToUtf8(r.expr);

  TQREvaluator noChannel;
  EXPECT_EQ(Show(noChannel.Calculate(u"IF(1=1,'a','b')")), "err:") << "without a channel no call compiles";
}

// Changes a single answer of the client and takes the rest from the defaults.
class IfErrorAsFalseClient : public qrl::TQvQorvaClientDefaultsACe {
 public:
  bool GetQRFuncIfErrorAsFalse() override { return true; }
};

TEST_F(Functions, IfTakesTheElseBranchOnAnErrorWhenTheClientSaysSo) {
  EXPECT_EQ(Show(FE.Calculate(u"IF(1/0=1,'a','b')")), "err:Nelze dělit nulou");
  // Registered in the global application context, not with the evaluator: FE itself is unchanged
  // and takes the new behaviour at its next Calculate. The temporary from New lives until the end
  // of this statement, so the raw pointer is valid while the interface pointer is made from it.
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qrl::IQvQorvaClientACe::IID,
      vcl::IPtr<vcl::IInterface>(static_cast<qrl::IQvQorvaClientACe*>(vcl::New<IfErrorAsFalseClient>().get())));
  EXPECT_EQ(Show(FE.Calculate(u"IF(1/0=1,'a','b')")), "str:b");
  EXPECT_EQ(Show(FE.Calculate(u"IF(1=1,'a','b')")), "str:a");
}

TEST_F(Functions, NamedFunctionWorksAgainAfterDataProtectionStoppedIt) {
  TQREvEnvironment env;
  env.AddFunction(u"BAD", u"PROTECTED()");
  // An environment function compiles with its own evaluator. That one needs the channel too,
  // because without a channel a call such as PROTECTED() does not compile.
  env.Function(u"BAD")->Evaluator->SetReportChannel(u"R");
  FE.SetEnvironment(&env);
  FE.Prepare(u"[BAD]");
  EXPECT_THROW(FE.Value(), EDataProtection);
  EXPECT_THROW(FE.Value(), EDataProtection) << "the guard was released, so no recursion error";
  // The raising runs left FE prepared and with it the environment, so this is needed to balance
  // the Prepare above.
  FE.UnPrepare();
  EXPECT_EQ(Show(FE.Calculate(u"QvDataProtectionCatch(PROTECTED(),'skryto')")), "str:skryto");
  EXPECT_EQ(Show(FE.Calculate(u"QvDataProtectionCatch([BAD],'skryto')")), "err:")
      << "the built-ins' clones do not take the environment";
  // EvalCondition turns the exception into an error type instead of letting it through, yet it
  // leaves the evaluator prepared, so the caller still owes the UnPrepare that follows.
  EXPECT_EQ(FE.EvalCondition(u"[BAD]").ExceptionType, QvEvETDataProtection);
  EXPECT_TRUE(FE.Prepared()) << "a raising run leaves the evaluator prepared";
  FE.UnPrepare();
  EXPECT_FALSE(env.Prepared()) << "every run that prepared the environment unprepared it";
}

TEST_F(Functions, DeeplyNestedBuiltInsEndInAnError) {
  String text = u"1";
  // Wraps the text of the previous pass, so the innermost 1 is handed out through every level when
  // the depth is accepted.
  for (int i = 0; i < 200; ++i) text = u"IF(1=1," + text + u",0)";
  EXPECT_EQ(Show(FE.Calculate(text)), "err:Výraz je příliš složitý");
  text = u"1";
  for (int i = 0; i < 20; ++i) text = u"IF(1=1," + text + u",0)";
  EXPECT_EQ(Show(FE.Calculate(text)), "int:1");
}

TEST_F(Functions, AMegabyteOfArgumentsCompilesWithoutCopyingTheRestForEachOne) {
  String args;
  while (args.size() < (size_t{1} << 19)) args += u"'a',";
  // Every argument is compiled; UPPER then wants exactly one.
  EXPECT_EQ(Show(FE.Calculate(u"UPPER(" + args + u"'b')")), "err:UPPER chce text");
  // The loop above makes 131072 arguments, an even number, so they form whole pairs of candidate
  // 'a' and result 'a', none equal to 1. The pair 1,'b' follows and matches, and 'c' is the
  // default. An odd number would shift the pairs.
  EXPECT_EQ(Show(FE.Calculate(u"IfCase(1," + args + u"1,'b','c')")), "str:b");
}

TEST_F(Functions, AggregateRunsAccumulateUntilReset) {
  FE.Prepare(u"SUM(3)");
  EXPECT_TRUE(FE.IsAggreg());
  // Each aggregate run adds the row's 3 and ends the mode again, so two runs give 6. The plain
  // Value afterwards shows the total without adding to it, and Reset brings it back to 0.
  FE.DoAggregate();
  FE.DoAggregate();
  EXPECT_FALSE(FE.Aggregate());
  EXPECT_EQ(Show(FE.Value()), "int:6");
  FE.Reset();
  EXPECT_EQ(Show(FE.Value()), "int:0");
}

// A run in aggregate mode that fails (a function raising, the connection lost) ends the mode all
// the same: a plain run afterwards shows the totals instead of adding its row to them once more.
TEST_F(Functions, AFailedAggregateRunEndsTheAggregateMode) {
  for (const char16_t* failing : {u"FAIL(7)", u"DISCONNECT()"}) {
    SCOPED_TRACE(vcl::StringToUtf8(failing));
    // Prepare stands outside the expected throw, so the failure has to come from the aggregate run
    // and not from compiling.
    FE.Prepare(String(u"SUM(3)+") + failing);
    EXPECT_ANY_THROW(FE.DoAggregate());
    EXPECT_FALSE(FE.Aggregate());
  }
}

// ---- the environment ----

TEST(Environment, NamedFunctionsConstantsAndTheRecursionGuard) {
  TQREvEnvironment env;
  env.AddFunction(u"rate", u"21");
  env.AddFunction(u"SELF", u"[SELF]+1");
  env.AddFunction(u"PING", u"[PONG]");
  env.AddFunction(u"PONG", u"[PING]");
  env.AddFunction(u"RATE", u"99");  // a name already present changes nothing
  EXPECT_EQ(env.Count(), 4);

  TQREvaluator e;
  e.SetEnvironment(&env);
  // Preparing an expression prepares its environment as well, and names are matched without regard
  // to case: [Rate] finds the function added as "rate".
  e.Prepare(u"[Rate]*2");
  EXPECT_TRUE(env.Prepared());
  EXPECT_EQ(Show(e.Value()), "int:42");
  // Changes the compiled constant in place, so the queue that is already prepared gives 22*2 = 44.
  // The pointer is available while the environment is prepared; after UnPrepare GetConstant
  // returns null.
  TQREvEnvironment::SetIntegerConstant(env.GetConstant(u"RATE"), 22);
  EXPECT_EQ(Show(e.Value()), "int:44") << "the constant changes without recompiling";
  e.UnPrepare();
  EXPECT_FALSE(env.Prepared());
  EXPECT_EQ(env.GetConstant(u"RATE"), nullptr);

  EXPECT_EQ(Show(e.Calculate(u"[SELF]")), "err:Rekurzivní volání není dovoleno");
  EXPECT_EQ(Show(e.Calculate(u"[PING]")), "err:Rekurzivní volání není dovoleno");
  // 42 is 21+21: the 22 set above was lost with the preparation, and the function was compiled
  // anew from its text.
  EXPECT_EQ(Show(e.Calculate(u"[RATE]+[RATE]")), "int:42") << "a function used twice is no recursion";
  EXPECT_EQ(Show(e.Calculate(u"[UNKNOWN]")), "err:");

  // Asking for an unknown name still gives an element; the error, with the name spelled as it was
  // asked for, comes when its value is read.
  auto missing = env.Element(u"Nope");
  EXPECT_EQ(Show(missing->Value(*std::make_unique<TQRFiFo>())), "err:Neznámá funkce: Nope");
  // Deleting ignores case as well, and deleting a name that is not there changes nothing, so four
  // functions become three.
  env.DeleteFunction(u"self");
  env.DeleteFunction(u"absent");
  EXPECT_EQ(env.Count(), 3);
}

// Functions that call one another in a long chain (no recursion) end in an error, as deeply nested
// built-ins do, instead of exhausting the stack; a chain of usual length is calculated.
TEST(Environment, ALongChainOfFunctionsEndsInAnError) {
  // Builds F0 = [F1]+1, F1 = [F2]+1 and so on down to a last function of 1. A chain of 20
  // therefore adds 1 nineteen times to 1 and gives 20.
  const auto chain = [](TQREvEnvironment& AEnv, int ALength) {
    for (int i = 0; i < ALength; ++i)
      AEnv.AddFunction(u"F" + vcl::IntToStr(i), i + 1 < ALength ? u"[F" + vcl::IntToStr(i + 1) + u"]+1" : String(u"1"));
  };
  TQREvEnvironment longChain, shortChain;
  chain(longChain, 5000);
  chain(shortChain, 20);
  TQREvaluator e;
  e.SetEnvironment(&longChain);
  EXPECT_EQ(Show(e.Calculate(u"[F0]")), "err:Výraz je příliš složitý");
  e.SetEnvironment(&shortChain);
  EXPECT_EQ(Show(e.Calculate(u"[F0]")), "int:20");
}

// Prepared expressions keep the environment's functions they name. A function that goes while
// they are prepared (deleted, the environment cleared or filled anew, the environment destroyed)
// makes them an error naming it, also through another function that uses it, and they are
// unprepared and freed without touching what went.
TEST(Environment, AFunctionThatGoesWhileAPreparedExpressionUsesItMakesItAnError) {
  struct Row {
    const char* Name;
    // Takes the owning pointer itself by reference so that one row can destroy the environment;
    // the others just change what it holds.
    void (*Drop)(std::unique_ptr<TQREvEnvironment>& AEnv);
    // Differs by what is left: after DeleteFunction TWICE still exists and fails at the RATE it
    // uses, in the other rows TWICE itself is gone.
    const char* Through;  // the expression using the function through another one, afterwards
  };
  const Row rows[] = {
      {"DeleteFunction", [](auto& AEnv) { AEnv->DeleteFunction(u"rate"); }, "err:Neznámá funkce: RATE"},
      {"Clear", [](auto& AEnv) { AEnv->Clear(); }, "err:Neznámá funkce: TWICE"},
      {"SetData",
       [](auto& AEnv) {
         vcl::TStringList names, data;
         names.Add(u"OTHER");
         data.Add(u"1");
         AEnv->SetData(&names, &data);
       },
       "err:Neznámá funkce: TWICE"},
      {"Destroyed", [](auto& AEnv) { AEnv.reset(); }, "err:Neznámá funkce: TWICE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    auto env = std::make_unique<TQREvEnvironment>();
    env->AddFunction(u"RATE", u"21");
    env->AddFunction(u"TWICE", u"[RATE]*2");
    TQREvaluator direct, through;
    direct.SetEnvironment(env.get());
    through.SetEnvironment(env.get());
    direct.Prepare(u"[Rate]+1");
    through.Prepare(u"[TWICE]");
    EXPECT_EQ(Show(direct.Value()), "int:22");
    EXPECT_EQ(Show(through.Value()), "int:42");
    r.Drop(env);
    // The name is spelled as this expression wrote it, "Rate", although the function was added as
    // "RATE".
    EXPECT_EQ(Show(direct.Value()), "err:Neznámá funkce: Rate");
    EXPECT_EQ(Show(through.Value()), r.Through);
    direct.UnPrepare();
    if (env) {
      // The environment counts its users, and that count survives Clear and SetData: two
      // expressions prepared it, so the first UnPrepare must not end the preparation.
      EXPECT_TRUE(env->Prepared()) << "the other expression still holds it";
    }
    through.UnPrepare();
    if (env) {
      EXPECT_FALSE(env->Prepared());
    }
  }
}

// An evaluator given another environment while it is prepared unprepares the one it prepared: the
// other keeps the preparation another evaluator holds, and the first is prepared no more.
TEST(Environment, AnEvaluatorUnpreparesTheEnvironmentItPrepared) {
  TQREvEnvironment first, second;
  first.AddFunction(u"RATE", u"21");
  second.AddFunction(u"RATE", u"20");
  TQREvaluator switched, other;
  switched.SetEnvironment(&first);
  switched.Prepare(u"[RATE]");
  other.SetEnvironment(&second);
  other.Prepare(u"[RATE]+1");
  // The evaluator is still prepared against first here. The UnPrepare that follows must go to
  // first; sent to second, it would take away the preparation that other relies on.
  switched.SetEnvironment(&second);
  switched.UnPrepare();
  EXPECT_FALSE(first.Prepared());
  EXPECT_TRUE(second.Prepared());
  EXPECT_EQ(Show(other.Value()), "int:21");
}

// A compile that fails part-way (the library raises for a name), in the expression or in one of
// the environment's functions, leaves the environment as it found it: prepared by nobody, so the
// next run prepares its functions anew, with the data sets given since.
TEST(Environment, APrepareThatFailsLeavesTheEnvironmentUnprepared) {
  struct Row {
    const char* Name;
    const char16_t* Expression;
    const char16_t* Broken;  // an environment function that does not compile; null for none
  };
  const Row rows[] = {
      {"InTheExpression", u"[NEXT]+REFUSED()", nullptr},
      {"InAFunction", u"[NEXT]", u"REFUSED()"},
  };
  TReportHostDouble host;
  vcl::TDataSet ds;
  ds.SetName(u"Orders");
  // One row with QTY 5, so NEXT gives 6 once the environment knows the data set.
  ds.FieldDefs().Add(u"QTY", vcl::ftInteger, 0, false);
  ds.Open();
  ds.Append();
  ds.FieldByName(u"QTY").SetAsInteger(5);
  ds.Post();
  const std::vector<vcl::TDataSet*> list{&ds};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TQREvEnvironment env;
    env.AddFunction(u"NEXT", u"[QTY]+1");
    if (r.Broken) {
      env.AddFunction(u"BROKEN", r.Broken);
      // The call in the broken function must get as far as the library to be refused there, and
      // that takes a channel.
      env.Function(u"BROKEN")->Evaluator->SetReportChannel(u"R");
    }
    {
      // The block destroys the failing evaluator before the second half, so its destruction is
      // covered too and must not disturb the environment.
      TQREvaluator failing;
      failing.SetReportChannel(u"R");
      failing.SetEnvironment(&env);
      EXPECT_THROW(failing.Prepare(r.Expression), vcl::Exception);
      EXPECT_FALSE(failing.Prepared());
      EXPECT_FALSE(env.Prepared());
    }
    env.DeleteFunction(u"BROKEN");
    // The list is given after the failed attempt, when NEXT was compiled with no data sets. The
    // result 6 is possible if the functions really are compiled again; an environment still
    // counted as prepared would keep the old, unresolved field.
    env.SetDataSetsList(&list);
    TQREvaluator e;
    e.SetEnvironment(&env);
    e.Prepare(u"[NEXT]");
    EXPECT_EQ(Show(e.Value()), "int:6");
    e.UnPrepare();
    EXPECT_FALSE(env.Prepared());
  }
}

// ---- data-set fields ----

class DataFields : public ::testing::Test {
 protected:
  void SetUp() override {
    FDs.SetName(u"Orders");
    struct Def {
      const char16_t* name;
      vcl::TFieldType type;
      int size;
    } defs[] = {{u"WIDE", vcl::ftWideString, 10}, {u"NARROW", vcl::ftString, 10}, {u"INT", vcl::ftInteger, 0},
                {u"SMALL", vcl::ftSmallint, 0},   {u"BIG", vcl::ftLargeint, 0},   {u"FLT", vcl::ftFloat, 0},
                {u"CUR", vcl::ftCurrency, 0},     {u"BCD", vcl::ftBCD, 0},        {u"FLAG", vcl::ftBoolean, 0},
                {u"DAY", vcl::ftDate, 0},         {u"STAMP", vcl::ftDateTime, 0}, {u"NOTE", vcl::ftMemo, 0},
                {u"CUST", vcl::ftWideString, 10}, {u"ID", vcl::ftWideString, 10}, {u"LINK", vcl::ftWideString, 10}};
    for (auto& d : defs) FDs.FieldDefs().Add(d.name, d.type, d.size, false);
    FDs.Open();
    FDs.Append();
    FDs.FieldByName(u"WIDE").SetAsString(u"Žluť");
    FDs.FieldByName(u"NARROW").SetAsString(u"n");
    FDs.FieldByName(u"INT").SetAsInteger(-7);
    FDs.FieldByName(u"SMALL").SetAsInteger(12);
    // The cast comes before the shift, which would overflow a 32-bit integer; the value
    // 1099511627776 checks that the field is read at full width.
    FDs.FieldByName(u"BIG").SetAsLargeInt(int64_t(1) << 40);
    FDs.FieldByName(u"FLT").SetAsFloat(2.5);
    FDs.FieldByName(u"CUR").SetAsFloat(10.25);
    FDs.FieldByName(u"BCD").SetAsFloat(1.5);
    FDs.FieldByName(u"FLAG").SetAsBoolean(true);
    // Midnight, so the expected text shows the date without a time. DAY and LINK are not filled in
    // and stay null.
    FDs.FieldByName(u"STAMP").SetAsDateTime(vcl::EncodeDate(2023, 12, 24));
    FDs.FieldByName(u"NOTE").SetAsString(u"memo");
    FDs.FieldByName(u"CUST").SetAsString(u"1000000001");
    FDs.FieldByName(u"ID").SetAsString(u"1000000007");
    FDs.Post();
    // This vector ends with SetUp while the tests go on using FE, so the evaluator has to take
    // over the entries and not keep a pointer to the vector.
    std::vector<vcl::TDataSet*> list{&FDs};
    FE.SetDataSetsList(&list);
  }
  // Declared before FE and so destroyed after it.
  vcl::TDataSet FDs;
  TQREvaluator FE;
};

TEST_F(DataFields, EveryFieldKindReadsByItsClass) {
  // Narrow string fields are refused with the field's name, unlike wide ones. A null date reads as
  // empty text. The data set's name is matched without regard to case, and an unknown data set or
  // field gives an error without text.
  const ExprRow rows[] = {
      {u"[WIDE]", "str:Žluť"},
      {u"[NARROW]", "err:Neznámý typ položky: NARROW"},
      {u"[INT]*2", "int:-14"},
      {u"[SMALL]", "int:12"},
      {u"[BIG]", "int:1099511627776"},
      {u"[FLT]", "double:2.5"},
      {u"[CUR]", "double:10.25"},
      {u"[BCD]", "double:1.5"},
      {u"[FLAG]", "bool:true"},
      {u"[DAY]", "str:"},
      {u"[STAMP]", "str:24.12.2023"},
      {u"[NOTE]", "str:memo"},
      {u"[orders.INT]", "int:-7"},
      {u"[OTHER.INT]", "err:"},
      {u"[MISSING]", "err:"},
  };
  for (auto& r : rows) EXPECT_EQ(Show(FE.Calculate(r.expr)), r.expected) << vcl::StringToUtf8(r.expr);

  FE.Prepare(u"[INT]+1");
  FDs.Edit();
  FDs.FieldByName(u"INT").SetAsInteger(41);
  FDs.Post();
  EXPECT_EQ(Show(FE.Value()), "int:42") << "a prepared field reads the current value";
}

// A data set with default fields makes them again when it reopens, perhaps in another order or
// without the field: a prepared expression reads the field of its name, not whatever stands at the
// field's old place.
TEST(DataFieldsReopened, AreReadByTheirNameNotByTheirOldPlace) {
  vcl::TDataSet ds;
  ds.SetName(u"Orders");
  // Closes the data set, replaces its field definitions and fills one row. The FindField tests let
  // the same helper serve the last call, where QTY no longer exists.
  auto open = [&](std::initializer_list<std::pair<const char16_t*, vcl::TFieldType>> AFields) {
    ds.Close();
    ds.FieldDefs().Clear();
    for (const auto& [name, type] : AFields)
      ds.FieldDefs().Add(name, type, type == vcl::ftWideString ? 10 : 0, false);
    ds.Open();
    ds.Append();
    if (ds.FindField(u"QTY")) ds.FieldByName(u"QTY").SetAsInteger(7);
    if (ds.FindField(u"NOTE")) ds.FieldByName(u"NOTE").SetAsString(u"x");
    ds.Post();
  };
  open({{u"QTY", vcl::ftInteger}, {u"NOTE", vcl::ftWideString}});
  // The test means something only if the fields are rebuilt at each opening; persistent fields
  // would stay the same objects.
  ASSERT_TRUE(ds.DefaultFields());
  const std::vector<vcl::TDataSet*> list{&ds};
  TQREvaluator e;
  e.SetDataSetsList(&list);
  e.Prepare(u"[QTY]+1");
  EXPECT_EQ(Show(e.Value()), "int:8");
  // NOTE now stands where QTY was, so a field remembered by its position would read the text "x"
  // instead of 7.
  open({{u"NOTE", vcl::ftWideString}, {u"QTY", vcl::ftInteger}});
  EXPECT_EQ(Show(e.Value()), "int:8");
  open({{u"NOTE", vcl::ftWideString}});
  EXPECT_EQ(Show(e.Value()), "err:Neznámý typ položky: QTY");
}

// The listed data sets are the caller's: one freed while an evaluator, its clone, an environment or a
// prepared expression still lists it is forgotten by all of them, never read.
TEST(DataSetsList, ForgetsADataSetFreedWhileListed) {
  const auto open = [](vcl::TDataSet& ADs, const char16_t* AName, int AQty) {
    ADs.SetName(AName);
    ADs.FieldDefs().Add(u"QTY", vcl::ftInteger, 0, false);
    ADs.Open();
    ADs.Append();
    ADs.FieldByName(u"QTY").SetAsInteger(AQty);
    ADs.Post();
  };
  // Allocated by hand so that it can be freed in the middle of the test while the lists still name
  // it.
  auto* gone = new vcl::TDataSet;
  vcl::TDataSet kept;
  open(*gone, u"Gone", 5);
  open(kept, u"Kept", 9);
  // The first listed data set with the field wins: [QTY] reads 5 from Gone as long as it exists,
  // and 9 from Kept after that.
  const std::vector<vcl::TDataSet*> list{gone, &kept};
  TQREvaluator e;
  e.SetDataSetsList(&list);
  const std::unique_ptr<TQREvaluator> clone = e.Clone();
  TQREvEnvironment env;
  env.SetDataSetsList(&list);
  env.AddFunction(u"F", u"[QTY]");
  TQREvaluator withEnv;
  withEnv.SetEnvironment(&env);
  TQREvaluator threePart;
  threePart.SetDataSetsList(&list);

  e.Prepare(u"[QTY]+1");
  withEnv.Prepare(u"[F]");
  threePart.Prepare(u"[Gone.QTY.X]");
  EXPECT_EQ(Show(e.Value()), "int:6");
  EXPECT_EQ(Show(withEnv.Value()), "int:5");
  delete gone;

  EXPECT_EQ(Show(e.Value()), "err:Neznámý typ položky: QTY") << "a prepared field of the freed data set";
  EXPECT_EQ(Show(withEnv.Value()), "err:Neznámý typ položky: QTY");
  // rfind with start position 0 tests for the prefix; the text of this error is left open.
  EXPECT_EQ(Show(threePart.Value()).rfind("err:", 0), 0u);
  EXPECT_EQ(Show(e.Calculate(u"[QTY]+1")), "int:10") << "compiled again, the name finds the remaining data set";
  EXPECT_EQ(Show(clone->Calculate(u"[QTY]")), "int:9");
  // The three calls append to the same vector, so the freed data set must be missing from each of
  // the three lists.
  std::vector<vcl::TDataSet*> filled;
  e.FillDataSetsList(&filled);
  clone->FillDataSetsList(&filled);
  env.FillDataSetsList(&filled);
  EXPECT_EQ(filled, (std::vector<vcl::TDataSet*>{&kept, &kept, &kept}));
}

// A persistent field freed on its own while a prepared expression reads it.
TEST(DataSetsList, APreparedFieldFreedOnItsOwnIsNotRead) {
  vcl::TDataSet ds;
  ds.SetName(u"Orders");
  ds.FieldDefs().Add(u"QTY", vcl::ftInteger, 0, false);
  // A field made before the opening is persistent: the data set uses this object instead of
  // building its own, which the assertion on DefaultFields confirms. So it can be freed on its
  // own.
  auto* qty = new vcl::TIntegerField(&ds);
  qty->SetFieldName(u"QTY");
  qty->SetDataSet(&ds);
  ds.Open();
  ds.Append();
  qty->SetAsInteger(3);
  ds.Post();
  ASSERT_FALSE(ds.DefaultFields());
  const std::vector<vcl::TDataSet*> list{&ds};
  TQREvaluator e;
  e.SetDataSetsList(&list);
  e.Prepare(u"[QTY]");
  EXPECT_EQ(Show(e.Value()), "int:3");
  ds.Close();
  qty->Free();
  EXPECT_EQ(Show(e.Value()), "err:Neznámý typ položky: QTY");
}

TEST_F(DataFields, ThreePartReferenceReadsTheLinkedObject) {
  TReportHostDouble host;
  const vcl::TGUID customer = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  auto space = vcl::New<business::test::TObjectSpaceDouble>();
  auto object = vcl::New<TRecordObjectDouble>();
  object->Set(u"NAME", core::dtString)->SetAsString(u"Novák");
  object->Set(u"LEVEL", core::dtWord)->SetAsInteger(3);
  // Objects are found by class and identifier together. The class comes from the map entry for
  // ORDERS.CUST, the identifier from the CUST field of the current row.
  space->Objects[{customer, u"1000000001"}] = vcl::IPtr<IQvBusinessObject>(object.get());
  host.Context().Space = vcl::IPtr<IQvObjectSpace>(space.get());
  host.Context().ClassMap.Add(u"ORDERS.CUST=" + qrl::QRLGuid::Pack(customer));
  FE.SetReportChannel(u"R");

  // A link to the identifier class goes through the data set's own ID: "ORDERS.LINK.X" is read as
  // "ORDERS.ID.LINK.X" with the ID field's value.
  host.Context().ClassMap.Add(u"ORDERS.LINK=" + qrl::QRLGuid::Pack(vcl::GuidOf("{E2C77501-1802-11D3-A0FC-006008ABDC8E}")));
  host.Context().ClassMap.Add(u"ORDERS.ID=" + qrl::QRLGuid::Pack(customer));
  auto self = vcl::New<TRecordObjectDouble>();
  // The LINK field of the row is empty, so "through ID" can be reached just by way of the row's
  // own identifier 1000000007, whose object answers to the longer path LINK.X.
  self->Set(u"LINK.X", core::dtString)->SetAsString(u"through ID");
  space->Objects[{customer, u"1000000007"}] = vcl::IPtr<IQvBusinessObject>(self.get());
  EXPECT_EQ(Show(FE.Calculate(u"[Orders.Link.X]")), "str:through ID");
  EXPECT_EQ(Show(FE.Calculate(u"[Orders.Nothing.X]")), "err:") << "a data set without the field compiles nothing";

  EXPECT_EQ(Show(FE.Calculate(u"[Orders.Cust.Name]")), "str:Novák");
  EXPECT_EQ(Show(FE.Calculate(u"[Orders.Cust.Level]")), "str:3") << "a word field reads as text";
  FDs.Edit();
  // An identifier of ten zeros stands for no link. The result is an empty text, not an error, and
  // the count of loads taken below must not grow.
  FDs.FieldByName(u"CUST").SetAsString(u"0000000000");
  FDs.Post();
  const size_t loads = space->Loads.size();
  EXPECT_EQ(Show(FE.Calculate(u"[Orders.Cust.Name]")), "str:");
  EXPECT_EQ(space->Loads.size(), loads) << "an empty identifier loads nothing";
}

}  // namespace
