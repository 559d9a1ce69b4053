// Expression trees: the shape the one-pass builder gives, the static types of Finalize, the folding
// of x := x op y, the set operations and the short-circuit of Boolean and/or.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "base/SysUtils.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptExpressions.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

// Feeds "2 + 3 * 4"-style texts (tokens separated by blanks) to an expression.
void Feed(TfsCustomExpression& AE, const std::string& AText) {
  // Tokens must be separated by exactly one blank: a second blank would give an empty token, which
  // falls through to AddOperator. For the same reason a quoted text cannot contain a blank.
  size_t p = 0;
  int col = 1;
  while (p < AText.size()) {
    size_t q = AText.find(' ', p);
    if (q == std::string::npos) q = AText.size();
    std::string tok = AText.substr(p, q - p);
    // The position goes in before the token is added, so that a mismatch can be reported at its
    // column. In "'a' = T" the text takes columns 1 to 3 and "=" gets "1:5", the value kTypes
    // expects.
    AE.SetCurrentPos(u"1:" + vcl::IntToStr(col));
    // T and F are compared as whole tokens and come first, since a letter that matches no test
    // here ends up as operator text.
    if (tok == "T") AE.AddConst(true);
    else if (tok == "F") AE.AddConst(false);
    else if (tok[0] == '\'') AE.AddConst(vcl::Utf8ToString(tok.substr(1, tok.size() - 2)));
    else if (isdigit(static_cast<unsigned char>(tok[0])) && tok.find('.') != std::string::npos) AE.AddConst(std::stod(tok));
    else if (isdigit(static_cast<unsigned char>(tok[0]))) AE.AddConst(std::stoi(tok));
    else AE.AddOperator(vcl::Utf8ToString(tok));
    col += static_cast<int>(tok.size()) + 1;
    // For the last token q is the text's length, so p lands one past the end and the loop stops.
    p = q + 1;
  }
}

TEST(ExpressionTree, OperatorsClimbByPriorityAndBracketsVanish) {
  TfsScript s;
  TfsCustomExpression a(&s);
  // Multiplication binds tighter, so it must become the right child of the plus although it
  // arrives last.
  Feed(a, "2 + 3 * 4");
  a.Finalize();
  auto* root = dynamic_cast<TfsOperatorNode*>(a.Root());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Op(), opPlus);
  // The assertion stops the test here, because the next line casts the right child without a check
  // and dereferences it.
  ASSERT_NE(dynamic_cast<TfsOperatorNode*>(root->Right()), nullptr);
  EXPECT_EQ(static_cast<TfsOperatorNode*>(root->Right())->Op(), opMul);

  TfsCustomExpression b(&s);
  Feed(b, "2 * 3 + 4");
  b.Finalize();
  EXPECT_EQ(static_cast<TfsOperatorNode*>(b.Root())->Op(), opPlus);
  EXPECT_EQ(static_cast<TfsOperatorNode*>(b.Root()->Left())->Op(), opMul);

  TfsCustomExpression c(&s);
  // The brackets turn the tree round: the plus moves below the multiplication, and the value is 5
  // * 4 = 20 instead of the 14 that "2 + 3 * 4" gives.
  Feed(c, "( 2 + 3 ) * 4");
  c.Finalize();
  EXPECT_EQ(static_cast<TfsOperatorNode*>(c.Root())->Op(), opMul);
  EXPECT_EQ(static_cast<TfsOperatorNode*>(c.Root()->Left())->Op(), opPlus) << "no bracket node is left";
  EXPECT_EQ(c.GetValue().AsInteger(), 20);
}

struct ValueCase {
  const char* Text;
  const char* Expected;  // VarToStr of the value
};

// Several rows separate one grouping from another. "8 - 3 - 2" is 3 grouped from the left but
// would be 7 from the right; "7 div 2 * 2" is 3 * 2 = 6, not 7 div 4 = 1; "1 shl 3 + 1" is 8 + 1 =
// 9, not 1 shl 4 = 16. The row with 2147483647 checks that a sum past 32 bits widens instead of
// wrapping.
const ValueCase kValues[] = {
    {"8 - 3 - 2", "3"},           {"2 + 3 * 4", "14"},          {"( ( 1 + 2 ) ) * ( 3 - 1 )", "6"},
    {"unminus 2 * 3", "-6"},      {"not T = F", "True"},        {"7 div 2 * 2", "6"},
    {"1 + 2 < 4", "True"},        {"'a' STRCAT 1", "a1"},       {"2147483647 + 1", "2147483648"},
    {"1 shl 3 + 1", "9"},         {"T or F and F", "True"},     {"( T or F ) and F", "False"},
};

class ExpressionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExpressionValues, Evaluate) {
  TfsScript s;
  TfsCustomExpression e(&s);
  Feed(e, GetParam().Text);
  e.Finalize();
  // The value is compared as text, so a row does not tell an integer 3 from a text "3"; the static
  // types have their own table, kTypes.
  EXPECT_EQ(vcl::StringToUtf8(vcl::VarToStr(e.GetValue())), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpressionValues, ::testing::ValuesIn(kValues));

struct TypeCase {
  const char* Text;
  TfsVarType Type;
  // Position of the operator whose operands do not fit, or an empty text when the types agree.
  const char* ErrorPos;
};

// The reported position is the operator's, not an operand's. In "1 + ( 'a' * 2 )" the outer plus
// stands at column 3 and the multiplication at column 11, and the inner one is reported.
const TypeCase kTypes[] = {
    {"1 + 2.5", fvtFloat, ""},    {"7 / 2", fvtFloat, ""},        {"1 < 2", fvtBool, ""},
    {"1 + 2", fvtInt, ""},        {"'a' + 'b'", fvtString, ""},   {"'a' = T", fvtString, "1:5"},
    {"T + T", fvtBool, "1:3"},    {"1 + ( 'a' * 2 )", fvtInt, "1:11"},
};

class ExpressionTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ExpressionTypes, FinalizeGivesTheTypeOrTheFirstMismatch) {
  TfsScript s;
  TfsCustomExpression e(&s);
  Feed(e, GetParam().Text);
  EXPECT_EQ(vcl::StringToUtf8(e.Finalize()), GetParam().ErrorPos);
  // Type is compared just for the rows without a mismatch; in the other rows its value has no
  // effect.
  if (!*GetParam().ErrorPos) {
    EXPECT_EQ(e.Typ(), GetParam().Type);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExpressionTypes, ::testing::ValuesIn(kTypes));

TEST(ExpressionTree, UnknownOperatorTextIsRefused) {
  TfsScript s;
  TfsCustomExpression e(&s);
  // The constant gives the operator a left operand, so the exception can be put down to the
  // unknown text. It is raised by AddOperator itself, before any Finalize.
  e.AddConst(1);
  EXPECT_THROW(e.AddOperator(u"**"), vcl::EArgumentException);
}

// x := <expression> with x a plain variable.
struct FoldCase {
  // Becomes part of the test's name, so it must be unique in the table and free of blanks and
  // punctuation.
  const char* Name;
  const char* Type;
  const char* Source;  // the right side, x standing for the variable
  // The operator of the compound assignment, or a single blank, not an empty text, when the
  // assignment stays as it is.
  const char* Fold;
};

// Folding needs x as the left operand, or an operation where the order does not matter. "1 + x"
// may become x += 1 for an Integer, but "2 - x" is not x -= 2, and 'a' + x on a string would put
// the 'a' at the wrong end.
const FoldCase kFolds[] = {
    {"LeftOperand", "Integer", "x + 1", "+"}, {"RightOperandOfPlus", "Integer", "1 + x", "+"},
    {"Minus", "Integer", "x - 2", "-"},       {"RightOperandOfMinusStays", "Integer", "2 - x", " "},
    {"TextOnTheRightStays", "string", "'a' + x", " "}, {"TextOnTheLeftFolds", "string", "x + 'a'", "+"},
    {"NotAnOperator", "Integer", "x", " "},   {"OtherVariable", "Integer", "y + 1", " "},
};

// ScriptFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Folding : public scripttest::ScriptFixture, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(Folding, OptimizeTurnsSelfUpdatesIntoCompoundAssignments) {
  FHost.AddVariable(u"x", vcl::Utf8ToString(GetParam().Type), vcl::Unassigned());
  FHost.AddVariable(u"y", u"Integer", 0);
  auto* d = new TfsVariableDesignator(&FProg);
  d->AddStep(new TfsDesignatorItem(FHost.Find(u"x"), u"1:1"));
  d->Finalize();
  // Frees the target designator when the test ends. It is declared before the expression, so the
  // expression is destroyed first.
  std::unique_ptr<TfsDesignator> owner(d);
  TfsCustomExpression e(&FProg);
  std::string src = GetParam().Source;
  // Splits at blanks as Feed does, but x and y must become designators here; Feed would pass them
  // on as operators.
  for (size_t p = 0; p < src.size();) {
    size_t q = src.find(' ', p);
    if (q == std::string::npos) q = src.size();
    std::string tok = src.substr(p, q - p);
    if (tok == "x" || tok == "y") {
      // Each occurrence gets a designator of its own, distinct from d, so a fold cannot rest on
      // both sides being the same designator object.
      auto* v = new TfsVariableDesignator(&FProg);
      v->AddStep(new TfsDesignatorItem(FHost.Find(vcl::Utf8ToString(tok)), u"1:1"));
      v->Finalize();
      e.AddDesignator(v);
    } else if (tok[0] == '\'') {
      e.AddConst(vcl::Utf8ToString(tok.substr(1, tok.size() - 2)));
    } else if (isdigit(static_cast<unsigned char>(tok[0]))) {
      e.AddConst(std::stoi(tok));
    } else {
      e.AddOperator(vcl::Utf8ToString(tok));
    }
    p = q + 1;
  }
  e.Finalize();
  EXPECT_EQ(vcl::StringToUtf8(e.Optimize(d)), GetParam().Fold);
}

// Uses the row's Name as the test's suffix in place of its index.
INSTANTIATE_TEST_SUITE_P(Table, Folding, ::testing::ValuesIn(kFolds),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ScriptFixture, FoldedAssignmentsKeepTheirMeaning) {
  // The integer goes 10, 7, 14 and the string 'b', 'ab', 'abc'. Treating s := 'a' + s as an append
  // would give "bac".
  EXPECT_EQ(RunText("var i: Integer; s: string;\nbegin i := 10; i := i - 3; i := 2 * i; s := 'b'; s := 'a' + s; s := s + 'c';"
                    " WriteLn(i, ' ', s) end."),
            "14 abc\n");
}

TEST_F(ScriptFixture, BooleanAndOrShortCircuit) {
  // The routine raises as soon as it is called, which makes an evaluated right operand visible in
  // the output.
  FHost.AddMethod(u"function Boom: Boolean", [](auto, auto, auto&, auto*) -> vcl::Variant {
    throw vcl::Exception(u"evaluated");
  });
  EXPECT_EQ(RunText("begin if True or Boom then WriteLn('or'); if not (False and Boom) then WriteLn('and') end."),
            "or\nand\n");
  // The counter-check: with False on the left the right operand decides, so Boom must run and its
  // exception surfaces.
  EXPECT_EQ(RunText("begin if False or Boom then WriteLn('x') end."), "RAISED: evaluated");
}

TEST_F(ScriptFixture, AValueHookIsAskedBeforeAnElementOnItsRightIsFoundOutsideTheBounds) {
  // Integer arithmetic over elements reads them without Variants; a variable on the left is still
  // read, its hook asked, before an element on the right raises.
  TfsCustomVariable* amount = FHost.AddVariable(u"Amount", u"Integer", 5);
  std::vector<std::string> asked;
  // Records the question and answers Null, which leaves the variable's stored 5 in force.
  amount->SetOnGetVarValue([&](const vcl::String& AName, TfsVarType, vcl::Variant&) {
    asked.push_back(vcl::StringToUtf8(AName));
    return vcl::Variant(vcl::Null());
  });
  // The array has the indexes 0 and 1, so k = 2 is the first one outside. The targets differ: a
  // plain variable, a valid element, and an element that is itself outside. Even in the last case
  // Amount must be read before the error is raised.
  const char* kSources[] = {
      "var b: array of Integer; t, k: Integer;\nbegin SetLength(b, 2); k := 2; t := Amount + b[k] end.",
      "var b: array of Integer; k: Integer;\nbegin SetLength(b, 2); k := 2; b[0] := Amount * 2 + b[k] end.",
      "var b: array of Integer; k: Integer;\nbegin SetLength(b, 2); k := 2; b[k] := Amount + b[k] end.",
  };
  for (const char* source : kSources) {
    asked.clear();
    EXPECT_EQ(RunText(source), "RAISED: Variant or safe array index out of bounds") << source;
    // Exactly one entry: the hook ran before the error and was not asked twice.
    EXPECT_EQ(asked, std::vector<std::string>{"Amount"}) << source;
  }
  asked.clear();
  // With a valid index, b[1] goes from 0 to 5 and then to 10, with Amount once on the right and
  // once on the left. That makes one question per assignment, two in all.
  EXPECT_EQ(RunText("var b: array of Integer; k: Integer;\n"
                    "begin SetLength(b, 2); k := 1; b[k] := b[k] + Amount; b[k] := Amount + b[k]; WriteLn(b[1]) end."),
            "10\n");
  EXPECT_EQ(asked.size(), 2u);
}

// ---- sets ----

std::string Elements(const vcl::Variant& AA) {
  std::string out;
  // An empty set has the high bound -1, so the loop does not run and the result is an empty text.
  for (vcl::Integer i = 0; i <= vcl::VarArrayHighBound(AA, 1); ++i) {
    vcl::Variant e = vcl::VarArrayGet(AA, {i});
    out += (out.empty() ? "" : ",") + (vcl::VarIsNull(e) ? std::string("null") : vcl::StringToUtf8(vcl::VarToStr(e)));
  }
  return out;
}

TEST(SetOperations, UnionDifferenceIntersectionSame) {
  auto set = [](std::initializer_list<vcl::Variant> AV) { return vcl::VarArrayOf(AV); };
  // Comparing the joined text also fixes the order of the elements and that the shared 2 appears
  // once.
  EXPECT_EQ(Elements(CFxSetOperations::Union(set({1, 2}), set({2, 3}))), "1,2,3");
  EXPECT_EQ(Elements(CFxSetOperations::Difference(set({1, 2, 3}), set({2}))), "1,3");
  EXPECT_EQ(Elements(CFxSetOperations::Intersection(set({1, 2}), set({2, 3}))), "2");
  EXPECT_TRUE(CFxSetOperations::Same(set({1, 2}), set({2, 1})).AsBoolean());
  EXPECT_FALSE(CFxSetOperations::Same(set({1}), vcl::Variant(3)).AsBoolean()) << "mask 3 is {0, 1}";
  // Element n is bit n of the mask: 0 and 3 give 1 + 8 = 9, and MaskToSet turns 9 back into the
  // same elements.
  EXPECT_EQ(SetToMask(set({0, 3})), 9);
  EXPECT_EQ(Elements(MaskToSet(9)), "0,3");
  EXPECT_EQ(vcl::VarArrayHighBound(MaskToSet(0), 1), -1);
  EXPECT_EQ(SetToMask(set({40})), 0) << "elements past 31 do not fit the mask";
}

TEST_F(ScriptFixture, SetExpressionChecksElementsAndRanges) {
  // Both ends of 3..6 belong to the set, so 2, 7 and 8 are left out. The empty brackets must
  // compile as a set that contains nothing.
  EXPECT_EQ(RunText("var i: Integer;\nbegin for i := 0 to 8 do if i in [1, 3..6] then Write(i); WriteLn;"
                    " if not (1 in []) then WriteLn('empty') end."),
            "13456\nempty\n");
}

}  // namespace
