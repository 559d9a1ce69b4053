// The expression evaluator: compiling, the elements, the built-in functions, data-set fields and the
// environment of named functions.
#include "business/QRExpr.h"

#include <cmath>

#include "base/Classes.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/Math.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "business/BusinessTexts.h"
#include "business/DataProtection.h"
#include "business/EvalText.h"
#include "business/ReportChannels.h"
#include "core/MixFunc.h"
#include "core/QvError.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace business {

using vcl::Char;
using vcl::String;

namespace {

// Compiling recurses with the nesting of the text, and calculating with the calls of built-ins and
// named functions inside one another. Beyond these depths (per thread, over every evaluator) the
// part becomes an error instead of exhausting the stack.
constexpr int kMaxParseDepth = 1000;
// At most this many calls run inside one another on a thread: the call made at depth 64 answers an
// error instead of running.
constexpr int kMaxCallDepth = 64;
thread_local int tParseDepth = 0;
// Raised and lowered by OneCallDeeper alone. Being per thread and not per evaluator, it also
// counts through the clones that calculate the arguments of IF and its like.
thread_local int tCallDepth = 0;

// AStep's result, calculated one call deeper; the error of too deep a nesting beyond the limit.
template <class TStep>
TQREvResult OneCallDeeper(TStep&& AStep) {
  if (tCallDepth >= kMaxCallDepth) return TQREvResult::Error(SExprTooDeep);
  ++tCallDepth;
  // Lowers the count on an exception too, such as an EDataProtection passing through. A count left
  // raised would bring later calculations on this thread to the limit too early.
  vcl::TScopeExit done([] { --tCallDepth; });
  return AStep();
}

// Each level of compiling scans the text it is given, and a level nested in another scans much of the
// same text again. The units the levels of one compiling take, together, stay within
// kParseWorkPerUnit times the expression plus kParseWorkFloor; beyond that the part becomes an error,
// so the time stays linear in the text however deep it nests. (The floor lets a short text nest as
// deep as the stack allows.) The levels hand the text on rather than copying it, so what they hold
// at once stays about the size of the expression.
constexpr size_t kParseWorkPerUnit = 16;
// 4 * 1024 * 1024 = 4194304 units. A text of 100 units may thus take 16 * 100 + 4194304 = 4195904
// units over all its levels.
constexpr size_t kParseWorkFloor = size_t{4} << 20;
// A running total: leaving a level does not lower it, unlike tParseDepth. It goes back when the
// TParseWork around the compiling ends.
thread_local size_t tParseWork = 0;
thread_local size_t tParseWorkLimit = 0;

// Counts one level of compiling, taking a text of AUnits units, for its scope.
class TParseLevel {
 public:
  explicit TParseLevel(size_t AUnits) {
    ++tParseDepth;
    tParseWork += AUnits;
  }
  // The depth goes back but the work stays spent, since the work limit is about the sum over all
  // levels and not about those open at once.
  ~TParseLevel() { --tParseDepth; }
  TParseLevel(const TParseLevel&) = delete;
  TParseLevel& operator=(const TParseLevel&) = delete;
  // Asked after the level has counted itself, so level 1000 still passes. A pair of parentheses
  // costs four levels (relation, sum, product, factor), so from depth 0 a number inside 249 pairs
  // uses 4 * 250 = 1000 levels and one more pair is refused.
  bool TooDeep() const { return tParseDepth > kMaxParseDepth || tParseWork > tParseWorkLimit; }
};

// Levels of compiling entered within one call (a chain of prefixes read in a loop), each counted as
// a TParseLevel of the text left after its prefix, all left when the call returns.
class TNestedLevels {
 public:
  TNestedLevels() = default;
  // Lowers the depth by everything Enter added, in one step. Until then the prefixes weigh on
  // whatever is compiled behind them, as nested calls would.
  ~TNestedLevels() { tParseDepth -= FCount; }
  TNestedLevels(const TNestedLevels&) = delete;
  TNestedLevels& operator=(const TNestedLevels&) = delete;
  /// Enters one more level taking a text of AUnits units; true when it is too deep.
  bool Enter(size_t AUnits) {
    // Counted before the limit is tested, so that a refused level is taken back by the destructor
    // as well.
    ++FCount;
    ++tParseDepth;
    tParseWork += AUnits;
    return tParseDepth > kMaxParseDepth || tParseWork > tParseWorkLimit;
  }

 private:
  int FCount = 0;
};

// The work allowance of compiling a text of AUnits units, for its scope (a compiling started inside
// another one gets its own on top of what is used so far).
class TParseWork {
 public:
  explicit TParseWork(size_t AUnits) : FSavedWork(tParseWork), FSavedLimit(tParseWorkLimit) {
    // The limit starts from the work already used: with 1000 units used, an inner text of 10 units
    // gets the limit 1000 + 160 + 4194304 = 4195464.
    tParseWorkLimit = tParseWork + kParseWorkPerUnit * AUnits + kParseWorkFloor;
  }
  ~TParseWork() {
    // Putting back the old total, too, means that an inner compiling costs the outer one nothing
    // of its allowance.
    tParseWork = FSavedWork;
    tParseWorkLimit = FSavedLimit;
  }
  TParseWork(const TParseWork&) = delete;
  TParseWork& operator=(const TParseWork&) = delete;

 private:
  size_t FSavedWork, FSavedLimit;
};

String Fmt(const char16_t* AFormat, const String& AArg) { return vcl::Format(AFormat, {AArg}); }

// Calculates the next operand. The element fetched takes its own operands from the same queue, so
// afterwards the queue stands behind the whole operand. A queue that ends too early, as when a
// name compiled to nothing, gives the error SExprIncomplete.
TQREvResult NextValue(TQRFiFo& AFiFo) {
  TQREvElement* e = AFiFo.Get();
  return e ? e->Value(AFiFo) : TQREvResult::Error(SExprIncomplete);
}

// Blank means empty or made up of characters up to the space, so tabs and line breaks count as
// blank.
bool IsBlank(const String& AText) {
  for (Char c : AText)
    if (c > u' ') return false;
  return true;
}

// ASCII letters only. ParseFactor uses it to tell the operator in "not 1" or "not1" from a name
// such as "nothing".
bool IsLetter(Char AC) { return (AC >= u'A' && AC <= u'Z') || (AC >= u'a' && AC <= u'z'); }

// Only the text is folded to lower case, so AWord must be given in lower case. A word that would
// run past the end of the text is no match.
bool StartsWithCI(const String& AText, size_t APos, std::u16string_view AWord) {
  if (APos + AWord.size() > AText.size()) return false;
  for (size_t k = 0; k < AWord.size(); ++k) {
    Char c = AText[APos + k];
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    if (c != AWord[k]) return false;
  }
  return true;
}

// The level of the operator scan.
enum class TLevel { Relation, Sum, Product };

// The leftmost operator of the level outside quotes, square brackets and parentheses, at the
// positions 1..n-2; false when there is none.
bool FindOperator(const String& AText, TLevel ALevel, size_t& APos, size_t& ALen, TQREvOperator& AOp) {
  // The text is scanned once from the left, and each character is judged by the quotes, brackets
  // and parentheses opened before it. The out parameters count only when the answer is true: APos
  // is also written on the way.
  bool inQuote = false, inBracket = false;
  int depth = 0;
  const size_t n = AText.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = AText[i];
    // The first and the last character are passed over, since an operator needs something on both
    // sides. A leading sign as in "-5" is therefore left to ParseFactor.
    if (i >= 1 && i + 1 < n && depth == 0 && !inQuote && !inBracket) {
      const Char next = AText[i + 1];
      APos = i;
      switch (ALevel) {
        case TLevel::Relation:
          // The two-character operators are tried before "<" alone; otherwise "a<>b" would split
          // at "<" and leave ">b" as the right side.
          if (c == u'<' && next == u'>') return ALen = 2, AOp = opUnequal, true;
          if (c == u'<' && next == u'=') return ALen = 2, AOp = opLessOrEqual, true;
          if (c == u'<') return ALen = 1, AOp = opLess, true;
          if (c == u'=') return ALen = 1, AOp = opEqual, true;
          if (c == u'>' && next == u'=') return ALen = 2, AOp = opGreaterOrEqual, true;
          if (c == u'>') return ALen = 1, AOp = opGreater, true;
          break;
        case TLevel::Sum:
          if (c == u'+') return ALen = 1, AOp = opPlus, true;
          if (c == u'-' || c == u'\u0096') return ALen = 1, AOp = opMinus, true;
          // The word needs a blank on both sides, so "order" is not split. The match is made at
          // the blank and APos is moved onto the word: "a or b" gives position 2 and length 2,
          // leaving "a " and " b", whose blanks ParseFactor trims.
          if (c == u' ' && StartsWithCI(AText, i + 1, u"or ")) return APos = i + 1, ALen = 2, AOp = opOr, true;
          break;
        case TLevel::Product:
          if (c == u'*') return ALen = 1, AOp = opMul, true;
          if (c == u'/') return ALen = 1, AOp = opDiv, true;
          if (c == u' ' && StartsWithCI(AText, i + 1, u"and ")) return APos = i + 1, ALen = 3, AOp = opAnd, true;
          break;
      }
    }
    // The state changes after the operator test. An apostrophe inside square brackets is part of
    // the name there, and a bracket inside quotes is part of the text.
    if (c == u'\'' && !inBracket) inQuote = !inQuote;
    if (c == u'[' && !inQuote && !inBracket) inBracket = true;
    else if (c == u']' && inBracket && !inQuote) inBracket = false;
    if (!inQuote && !inBracket) {
      if (c == u'(') ++depth;
      else if (c == u')') --depth;
    }
  }
  return false;
}

// Exchanges A and B outside quotes at parenthesis depth 0 (square brackets are not considered).
void SwapOperators(String& AText, Char A, Char B) {
  // Parenthesised parts keep their operators because they are values of their own: in 10-(3+2) the
  // plus must stay, while in 10-3+2 it must turn. ParseSum and ParseProduct call this on the right
  // part after a minus or a division.
  bool inQuote = false;
  int depth = 0;
  for (Char& c : AText) {
    if (c == u'\'') inQuote = !inQuote;
    if (inQuote) continue;
    if (c == u'(') ++depth;
    else if (c == u')') --depth;
    else if (depth == 0 && c == A) c = B;
    else if (depth == 0 && c == B) c = A;
  }
}

// The first "," outside quotes at depth 0 among all characters but the last; npos when none.
size_t ArgumentSeparator(std::u16string_view AText) {
  // For "f(x,y),z" the answer is 6, since the comma at 3 lies within parentheses. As the last
  // character is not looked at, a comma there stays part of the last argument.
  bool inQuote = false;
  int depth = 0;
  for (size_t i = 0; i + 1 < AText.size(); ++i) {
    const Char c = AText[i];
    if (c == u'\'') inQuote = !inQuote;
    if (inQuote) continue;
    if (c == u'(') ++depth;
    else if (c == u')') --depth;
    else if (c == u',' && depth == 0) return i;
  }
  return String::npos;
}

// The operands of different kinds made alike: int with double becomes double, other pairs texts.
void CoerceOperands(TQREvResult& L, TQREvResult& R) {
  // Equal kinds stay as they are, two booleans included. For 5 + 2.5 the 5 becomes 5.0 and the sum
  // is 7.5.
  if (L.Kind == R.Kind) return;
  if (L.Kind == resInt && R.Kind == resDouble) {
    L = TQREvResult::Double(static_cast<double>(L.intResult));
  } else if (L.Kind == resDouble && R.Kind == resInt) {
    R = TQREvResult::Double(static_cast<double>(R.intResult));
  } else {
    // Neither side may be an error here, because ResultToString throws for one;
    // TQREvElementOperator::Value returns errors before it comes to this. A number beside a text
    // is compared as text: 5 < '10' is false, since "5" sorts after "1".
    L = TQREvResult::Str(ResultToString(L));
    R = TQREvResult::Str(ResultToString(R));
  }
}

template <class T>
TQREvResult Compare(TQREvOperator AOp, const T& L, const T& R) {
  // The default stands for opUnequal. The callers must have dealt with the arithmetic and logical
  // operators before, or those would be answered as an inequality.
  switch (AOp) {
    case opLess: return TQREvResult::Bool(L < R);
    case opLessOrEqual: return TQREvResult::Bool(L <= R);
    case opGreater: return TQREvResult::Bool(L > R);
    case opGreaterOrEqual: return TQREvResult::Bool(L >= R);
    case opEqual: return TQREvResult::Bool(L == R);
    default: return TQREvResult::Bool(L != R);
  }
}

// Texts for the error messages of operators that a kind does not support. The arithmetic operators
// have messages of their own and need no text here.
const char16_t* OperatorText(TQREvOperator AOp) {
  switch (AOp) {
    case opLess: return u"<";
    case opLessOrEqual: return u"<=";
    case opGreater: return u">";
    case opGreaterOrEqual: return u">=";
    case opOr: return u"OR";
    case opAnd: return u"AND";
    default: return u"";
  }
}

TQREvResult ApplyInt(TQREvOperator AOp, int64_t L, int64_t R) {
  // Calculated unsigned so that an overflow wraps around; on signed numbers it would be undefined
  // behaviour. The largest int64 plus 1 gives the smallest one.
  const auto ul = static_cast<uint64_t>(L), ur = static_cast<uint64_t>(R);
  switch (AOp) {
    case opPlus: return TQREvResult::Int(static_cast<int64_t>(ul + ur));
    case opMinus: return TQREvResult::Int(static_cast<int64_t>(ul - ur));
    case opMul: return TQREvResult::Int(static_cast<int64_t>(ul * ur));
    case opDiv:
      if (R == 0) return TQREvResult::Error(SExprDivisionByZero);
      // Division answers a double even when it comes out even: 7/2 is 3.5 and 6/2 is 3.0. Working
      // in doubles also keeps the smallest int64 divided by -1 from overflowing.
      return TQREvResult::Double(static_cast<double>(L) / static_cast<double>(R));
    // On integers OR and AND work bit by bit: 6 OR 1 is 7, and 6 AND 3 is 2.
    case opOr: return TQREvResult::Int(L | R);
    case opAnd: return TQREvResult::Int(L & R);
    default: return Compare(AOp, L, R);
  }
}

TQREvResult ApplyDouble(TQREvOperator AOp, double L, double R) {
  switch (AOp) {
    case opPlus: return TQREvResult::Double(L + R);
    case opMinus: return TQREvResult::Double(L - R);
    case opMul: return TQREvResult::Double(L * R);
    case opDiv:
      // The test also holds for a negative zero, so no division here yields an infinity from a
      // zero divisor.
      if (R == 0) return TQREvResult::Error(SExprDivisionByZero);
      return TQREvResult::Double(L / R);
    case opOr:
    case opAnd: return TQREvResult::Error(Fmt(SExprOperatorNotNumeric, OperatorText(AOp)));
    default: return Compare(AOp, L, R);
  }
}

TQREvResult ApplyString(TQREvOperator AOp, const String& L, const String& R) {
  switch (AOp) {
    // Through CoerceOperands this also joins a text with another kind: 'a' + 1 gives "a1".
    case opPlus: return TQREvResult::Str(L + R);
    case opMinus: return TQREvResult::Error(SExprStringSubtract);
    case opMul: return TQREvResult::Error(SExprStringMultiply);
    case opDiv: return TQREvResult::Error(SExprStringDivide);
    case opOr:
    case opAnd: return TQREvResult::Error(Fmt(SExprOperatorNotString, OperatorText(AOp)));
    default: return Compare(AOp, L, R);  // ordinal: UTF-16 code units, case matters
  }
}

TQREvResult ApplyBool(TQREvOperator AOp, bool L, bool R) {
  switch (AOp) {
    case opEqual: return TQREvResult::Bool(L == R);
    case opUnequal: return TQREvResult::Bool(L != R);
    case opPlus: return TQREvResult::Error(SExprBooleanAdd);
    case opMinus: return TQREvResult::Error(SExprBooleanSubtract);
    case opMul: return TQREvResult::Error(SExprBooleanMultiply);
    case opDiv: return TQREvResult::Error(SExprBooleanDivide);
    // Both sides have been calculated by now, so OR and AND do not spare the right side; an error
    // there spoils the result even if the left side would decide.
    case opOr: return TQREvResult::Bool(L || R);
    case opAnd: return TQREvResult::Bool(L && R);
    default: return TQREvResult::Error(Fmt(SExprOperatorNotBoolean, OperatorText(AOp)));
  }
}

// Equality of IfCase: the same kind on both sides, doubles at 6 places, texts case-sensitive.
bool SameResult(const TQREvResult& A, const TQREvResult& B) {
  // Nothing is coerced here, in contrast to the operator "=": the selector 1 does not match the
  // value 1.0 in IfCase, although 1 = 1.0 is true.
  if (A.Kind != B.Kind) return false;
  switch (A.Kind) {
    case resInt: return A.intResult == B.intResult;
    case resDouble:
      // An infinity (or no number at all) cannot be rounded to 6 places: it equals only itself.
      if (!std::isfinite(A.dblResult) || !std::isfinite(B.dblResult)) return A.dblResult == B.dblResult;
      return qrl::QRLFloat::Compare(A.dblResult, B.dblResult, 6) == 0;
    case resString: return A.strResult == B.strResult;
    case resBool: return A.booResult == B.booResult;
    default: return false;
  }
}

bool IfErrorAsFalse() {
  auto ctx = qrl::GetGlobalAppContext();
  // Without an application context, or without the client extension in it, the setting counts as
  // off and an IF with a failed condition answers the error.
  if (!ctx) return false;
  auto client = ctx->TryGetExtension<qrl::IQvQorvaClientACe>();
  return client && client->GetQRFuncIfErrorAsFalse();
}

// Environment preparations running on this thread: an Unprepare reached again from within one does
// nothing.
thread_local bool tEnvironmentUnpreparing = false;

// AUpperName must come in upper case, for only the data set's own name is converted. Closed data
// sets are passed over, and of several open ones with the same name the first in the list wins.
vcl::TDataSet* FindDataSet(const TQREvDataSets& ADataSets, const String& AUpperName) {
  for (vcl::TDataSet* ds : ADataSets.Items())
    if (ds->Active() && vcl::AnsiUpperCase(ds->Name()) == AUpperName) return ds;
  return nullptr;
}

}  // namespace

// ---- results ----

TQREvResult TQREvResult::Int(int64_t AValue) {
  // Each of these makers sets Kind and the one member that belongs to it. Readers must look at
  // Kind first, as the other members say nothing about the value.
  TQREvResult r;
  r.Kind = resInt;
  r.intResult = AValue;
  return r;
}
TQREvResult TQREvResult::Double(double AValue) {
  TQREvResult r;
  r.Kind = resDouble;
  r.dblResult = AValue;
  return r;
}
TQREvResult TQREvResult::Str(String AValue) {
  TQREvResult r;
  r.Kind = resString;
  r.strResult = std::move(AValue);
  return r;
}
TQREvResult TQREvResult::Bool(bool AValue) {
  TQREvResult r;
  r.Kind = resBool;
  r.booResult = AValue;
  return r;
}
// The message shares strResult with the text kind, which is why callers test Kind before they use
// strResult as a value.
TQREvResult TQREvResult::Error(String AMessage) {
  TQREvResult r;
  r.Kind = resError;
  r.strResult = std::move(AMessage);
  return r;
}

// An error has no text form: it becomes an exception that carries its message. AsString and
// CoerceOperands rely on this conversion.
String ResultToString(const TQREvResult& AResult) {
  switch (AResult.Kind) {
    case resInt: return vcl::IntToStr(static_cast<vcl::Int64>(AResult.intResult));
    case resDouble: return vcl::FloatToStr(AResult.dblResult);
    case resString: return AResult.strResult;
    case resBool: return core::BooleanToYesNo(AResult.booResult);
    default: throw vcl::Exception(Fmt(SExprError, AResult.strResult));
  }
}

// ---- the queue and the elements ----

std::unique_ptr<TQREvElement> TQRFiFo::GetAndFree() {
  // Hands the front element over to the caller and closes the gap behind it; null when the queue
  // is empty.
  if (FItems.empty()) return nullptr;
  auto e = std::move(FItems.front());
  FItems.erase(FItems.begin());
  return e;
}

// What an element class without a Value of its own answers when it is calculated.
TQREvResult TQREvElement::Value(TQRFiFo&) { return TQREvResult::Error(); }

TQREvResult TQREvElementOperator::Value(TQRFiFo& AFiFo) {
  // Operators stand before their operands in the queue: 1+2*3 is held as +, 1, *, 2, 3. The left
  // operand must be read first, and reading it moves the queue on to the right one.
  TQREvResult L = NextValue(AFiFo);
  // Calculated even when the left side is an error, because the elements of the right side must be
  // taken from the queue before whatever follows the operator can be read.
  TQREvResult R = NextValue(AFiFo);
  if (L.Kind == resError) return L;
  if (R.Kind == resError) return R;
  CoerceOperands(L, R);
  switch (L.Kind) {
    case resInt: return ApplyInt(FOpCode, L.intResult, R.intResult);
    case resDouble: return ApplyDouble(FOpCode, L.dblResult, R.dblResult);
    case resString: return ApplyString(FOpCode, L.strResult, R.strResult);
    // Errors have returned and the kinds are equal by now, so booleans are all that is left.
    default: return ApplyBool(FOpCode, L.booResult, R.booResult);
  }
}

TQREvResult TQREvElementNegate::Value(TQRFiFo& AFiFo) {
  TQREvElement* e = AFiFo.Get();
  if (!e) return TQREvResult::Error();
  TQREvResult r = e->Value(AFiFo);
  switch (r.Kind) {
    // Negated through unsigned arithmetic: the smallest int64 has no positive counterpart and
    // stays itself instead of overflowing. On numbers "not" changes the sign, on booleans the
    // truth.
    case resInt: return TQREvResult::Int(static_cast<int64_t>(0 - static_cast<uint64_t>(r.intResult)));
    case resDouble: return TQREvResult::Double(-r.dblResult);
    case resBool: return TQREvResult::Bool(!r.booResult);
    case resString: return TQREvResult::Error(r.strResult);
    default: return r;
  }
}

TQREvResult TQREvElementFunction::Value(TQRFiFo& AFiFo) {
  // The list serves one calculation. It is emptied after an exception as well, or the next run
  // would find old arguments before its own.
  vcl::TScopeExit freeArguments([&] { ArgList.clear(); });
  GetArguments(AFiFo);
  // The row is added to the totals before the result is calculated, so the result already includes
  // it. The mode is set on the whole queue by DoAggregate.
  if (AFiFo.Aggreg) Aggregate();
  return Calculate();
}

void TQREvElementFunction::GetArguments(TQRFiFo& AFiFo) {
  // A nested function takes its own end marker while its value is read, so the first marker seen
  // here is this function's. F(G(1),2) is queued as F, G, 1, end, 2, end. Argument errors are
  // collected like other values, for Calculate to judge.
  for (TQREvElement* e = AFiFo.Get(); e && !dynamic_cast<TQREvElementArgumentEnd*>(e); e = AFiFo.Get())
    ArgList.push_back(e->Value(AFiFo));
}

std::unique_ptr<TQREvaluator> TQREvTextArgsFunction::NewClone() {
  // FEvaluator is set by ParseFunctionCall. The arguments need a clone because that evaluator is
  // just running the queue this function stands in, and preparing it anew would free that queue.
  VCL_ASSERT(FEvaluator);
  return FEvaluator->Clone();
}

TQREvResult TQREvTextArgsFunction::CalcArg(TQREvaluator& AClone, size_t AIndex) {
  // The argument is compiled and calculated here, on demand. Calculate prepares the clone afresh
  // each time, so one clone can serve several arguments in turn.
  return OneCallDeeper([&] { return AClone.Calculate(FParameters[AIndex]); });
}

TQREvResult TQREvIfFunction::Calculate() {
  // The arguments are kept as texts so that the branch not chosen is neither compiled nor
  // calculated: IF(x=0, 0, 10/x) does not divide when x is 0.
  if (FParameters.size() != 3) return TQREvResult::Error(Fmt(SExprBadParams, u"IF"));
  auto clone = NewClone();
  TQREvResult condition = CalcArg(*clone, 0);
  if (condition.Kind == resError) {
    // With the setting on, a condition that ends in an error counts as not met and the third
    // argument is answered.
    if (IfErrorAsFalse()) return CalcArg(*clone, 2);
    return TQREvResult::Error(condition.strResult);
  }
  // Nothing but a boolean true selects the second argument. A condition that yields the number 1
  // or a text selects the third.
  return CalcArg(*clone, condition.Kind == resBool && condition.booResult ? 1 : 2);
}

TQREvResult TQREvIfCaseFunction::Calculate() {
  // The arguments are a selector, pairs of value and answer, and a default, hence an even number
  // of at least 4.
  const size_t n = FParameters.size();
  if (n % 2 != 0 || n < 4) return TQREvResult::Error(Fmt(SExprBadParams, u"IfCase"));
  auto clone = NewClone();
  TQREvResult selector = CalcArg(*clone, 0);
  if (selector.Kind == resError) return TQREvResult::Error(selector.strResult);
  // The default is the last argument, answered when no value matches.
  size_t answer = n - 1;
  // With 6 arguments the values stand at 1 and 3, their answers at 2 and 4, and the default at 5.
  // As n is at least 4, n - 3 cannot wrap below zero.
  for (size_t i = 1; i <= n - 3; i += 2) {
    TQREvResult value = CalcArg(*clone, i);
    if (value.Kind == resError) return TQREvResult::Error(value.strResult);
    // The first match wins, and the values after it are not calculated, so an error in them goes
    // unnoticed.
    if (SameResult(value, selector)) {
      answer = i + 1;
      break;
    }
  }
  return CalcArg(*clone, answer);
}

TQREvResult TQREvQvDataProtectionCatchFunction::Calculate() {
  if (FParameters.size() != 2) return TQREvResult::Error(Fmt(SExprBadParams, u"QvDataProtectionCatch"));
  auto clone = NewClone();
  try {
    // An error result is answered as it is, and so does any exception but EDataProtection pass on.
    // The fallback serves protected data alone.
    return CalcArg(*clone, 0);
  } catch (const EDataProtection&) {
    // The clone may have been left prepared by the failing run; a fresh one calculates the fallback.
  }
  auto fallback = NewClone();
  return CalcArg(*fallback, 1);
}

// AUpperName must be in upper case. Each call answers a new element that belongs to the caller,
// and null stands for a name that is not built in.
std::unique_ptr<TQREvElement> NewBuiltInFunction(const String& AUpperName) {
  if (AUpperName == u"IF") return std::make_unique<TQREvIfFunction>();
  if (AUpperName == u"IFCASE") return std::make_unique<TQREvIfCaseFunction>();
  if (AUpperName == u"QVDATAPROTECTIONCATCH") return std::make_unique<TQREvQvDataProtectionCatchFunction>();
  return nullptr;
}

// ---- data-set fields ----

// ---- data-set lists ----

TQREvDataSets::~TQREvDataSets() {
  // The data sets may outlive the list and must not notify it once it is gone.
  for (vcl::TDataSet* ds : FItems) RemoveFreeNotification(ds);
}

void TQREvDataSets::Append(const std::vector<vcl::TDataSet*>& AList) {
  const std::vector<vcl::TDataSet*> add = AList;  // AList may be this very list
  for (vcl::TDataSet* ds : add) {
    // Null entries are dropped. A data set that is already listed is added again, so appending the
    // same list twice doubles it.
    if (!ds) continue;
    FreeNotification(ds);
    FItems.push_back(ds);
  }
}

void TQREvDataSets::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A data set that is being destroyed leaves the list here, with all its entries if it was added
  // more than once, so no freed data set stays behind for the evaluators sharing the list.
  if (Operation == vcl::opRemove) std::erase_if(FItems, [&](vcl::TDataSet* ADs) { return ADs == AComponent; });
}

// AField must not be null. Its place and name are noted besides the field itself, because Value
// needs them to find the field again after the data set has been reopened.
TQREvElementDataField::TQREvElementDataField(vcl::TField* AField)
    : FDataSet(AField->DataSet()),
      FFieldNo(AField->Index()),
      FField(AField),
      FFieldName(AField->FieldName()) {}

TQREvResult TQREvElementDataField::Value(TQRFiFo&) {
  // A freed data set took its fields along.
  if (!FDataSet) return TQREvResult::Error(Fmt(SExprUnknownFieldType, FFieldName));
  vcl::TField* f = FField.Get();
  // Default fields are made again when the data set reopens, perhaps in another order or without
  // this one: looked up by the place, and by the name when the place holds another field.
  if (FDataSet->DefaultFields()) {
    auto& fields = FDataSet->FieldList();
    // The reopened data set may have fewer fields than before, so the noted place is checked
    // against the count.
    f = FFieldNo >= 0 && FFieldNo < fields.Count() ? fields[FFieldNo] : nullptr;
    if (!f || !vcl::SameText(f->FieldName(), FFieldName)) f = FDataSet->FindField(FFieldName);
  }
  if (!f) return TQREvResult::Error(Fmt(SExprUnknownFieldType, FFieldName));
  // The class decides how the field reads; it is looked up once per field object.
  if (f != FKindField) {
    // Remembers the field object that FKind was worked out for. While the same object comes back
    // row after row, the chain of casts is skipped.
    FKindField = f;
    if (dynamic_cast<vcl::TWideStringField*>(f)) FKind = TKind::Text;
    else if (dynamic_cast<vcl::TIntegerField*>(f)) FKind = TKind::Int;  // large integers included
    else if (dynamic_cast<vcl::TFloatField*>(f) || dynamic_cast<vcl::TBCDField*>(f)) FKind = TKind::Float;
    else if (dynamic_cast<vcl::TBooleanField*>(f)) FKind = TKind::Bool;
    else if (dynamic_cast<vcl::TDateTimeField*>(f)) FKind = TKind::DateTime;
    else if (dynamic_cast<vcl::TBlobField*>(f)) FKind = TKind::Text;
    else FKind = TKind::Unknown;
  }
  switch (FKind) {
    case TKind::Text: return TQREvResult::Str(f->AsString());
    case TKind::Int: return TQREvResult::Int(f->AsLargeInt());
    case TKind::Float: return TQREvResult::Double(f->AsFloat());
    case TKind::Bool: return TQREvResult::Bool(f->AsBoolean());
    case TKind::DateTime: {
      const double v = f->AsFloat();
      // A date that is zero to 6 places counts as no date and reads as an empty text. Other dates
      // come out as formatted text, so comparing them in an expression compares their characters.
      if (qrl::QRLFloat::Compare(v, 0, 6) == 0) return TQREvResult::Str(String());
      return TQREvResult::Str(qrl::CFxDateTime::FormatDateTime(u"", v));
    }
    case TKind::Unknown: break;
  }
  return TQREvResult::Error(Fmt(SExprUnknownFieldType, f->FieldName()));
}

TQREvElementMultiPointField::TQREvElementMultiPointField(String AExpression, String ADataSetName, String AFieldName,
                                                         std::shared_ptr<TQREvDataSets> ADataSets,
                                                         String AReportChannel)
    : FDataSets(std::move(ADataSets)),
      FDataSetName(std::move(ADataSetName)),
      FFieldName(std::move(AFieldName)),
      FExpression(std::move(AExpression)) {
  // Belongs to the base class and so cannot stand in the initialiser list.
  ReportChannel = std::move(AReportChannel);
}

TQREvResult TQREvElementMultiPointField::Value(TQRFiFo&) {
  // Looked up by name at each calculation, so a data set closed or freed since the compiling is
  // simply not found and ends in the missing-expression error below.
  vcl::TDataSet* ds = FDataSets ? FindDataSet(*FDataSets, FDataSetName) : nullptr;
  auto context = FindReportDataContext(ReportChannel);
  if (!context) return TQREvResult::Error(Fmt(SExprReportChannelNotFound, ReportChannel));
  const vcl::Integer second = GetSecondDotPos(FExpression);
  // The position counts from 1. For "ORD.CUST.NAME" it is 9, so the map name is the first 8
  // characters, "ORD.CUST"; with no second dot the whole expression is the map name.
  const String mapName = second > 0 ? FExpression.substr(0, static_cast<size_t>(second - 1)) : FExpression;
  String cls;
  FindNameValue(context, cls, mapName, true);
  // A link to this class is followed through the data set's identifier field.
  static const vcl::TGUID kIdLinkClass = vcl::GuidOf("{E2C77501-1802-11D3-A0FC-006008ABDC8E}");
  // The length is tested first, so that only a text as long as a packed GUID is unpacked.
  if (cls.size() == 26 && qrl::QRLGuid::Unpack(cls) == kIdLinkClass) {
    const size_t at = vcl::AnsiUpperCase(FExpression).find(vcl::AnsiUpperCase(mapName));
    // With data set ORD and field CUST, "ORD.CUST.NAME" becomes "ORD.ID.CUST.NAME". The search
    // ignores case because the data set and field names were put in upper case when compiled. Both
    // changes stay in the element for later calculations.
    if (at != String::npos) FExpression.replace(at, mapName.size(), FDataSetName + u".ID." + FFieldName);
    FFieldName = u"ID";
  }
  vcl::TField* f = ds ? ds->FindField(FFieldName) : nullptr;
  // Covers both a data set that was not found and one without the field.
  if (!f) return TQREvResult::Error(vcl::Format(SExprReportExpressionMissing, {FDataSetName, FFieldName}));
  TQREvResult r;
  EvalMultiPointField(context, r, String(), FExpression, f->AsString());
  return r;
}

// ---- the evaluator ----

TQREvaluator::TQREvaluator() = default;

TQREvaluator::~TQREvaluator() {
  // An evaluator freed while prepared must still give back its hold on the environment, or the
  // environment's count would not come down to zero.
  if (FPrepared) UnPrepare();
}

std::unique_ptr<TQREvaluator> TQREvaluator::Clone() const {
  // NewInstance makes the object and Assign brings over its settings. The compiled queue and the
  // prepared state stay behind, so the clone has to be prepared for itself.
  auto e = NewInstance();
  e->Assign(*this);
  return e;
}

void TQREvaluator::Assign(const TQREvaluator& ASource) {
  FReportChannel = ASource.FReportChannel;
  // The data sets are appended: a target that has a list keeps its entries, and a source without a
  // list leaves the target's alone.
  if (ASource.FDataSets) SetDataSetsList(&ASource.FDataSets->Items());
}

void TQREvaluator::Prepare(const String& AStrExpr) {
  // Taking down the earlier preparation first keeps each Prepare of the environment matched by one
  // Unprepare.
  if (FPrepared) UnPrepare();
  FIFo.reset();
  BeforePrepare(AStrExpr);
  FIFo = std::make_unique<TQRFiFo>();
  // A compile that fails part-way leaves nothing prepared, the environment neither.
  vcl::TScopeExit undo([this] { UnPrepare(); });
  // The evaluator of a named function leaves this out: it is prepared by the environment itself,
  // and counting once more from in there would keep the count from coming back to zero.
  if (FEnvironment && !FInEnvironment) {
    FEnvironment->Prepare();
    // The pointer shares the life of FAlive while pointing at the environment, and it is held
    // weakly. If the environment is gone by the time of UnPrepare, the lock yields null and
    // nothing is touched.
    FPreparedEnvironment = std::shared_ptr<TQREvEnvironment>(FEnvironment->FAlive, FEnvironment);
  }
  {
    const TParseWork work(AStrExpr.size());
    // An empty expression is compiled as the text literal of one blank, so it has a value instead
    // of ending in an error.
    ParseRelation(AStrExpr.empty() ? String(u"' '") : AStrExpr);
  }
  // From here on the preparation stands. Up to this line an exception makes the guard drop the
  // queue and release the environment.
  undo.Dismiss();
  FPrepared = true;
}

void TQREvaluator::UnPrepare() {
  // Can be called again without harm: the queue is already gone then, and the exchange below has
  // emptied the environment pointer, so the environment is not released twice.
  FIFo.reset();
  FPrepared = false;
  // The environment Prepare prepared, also when another one was set since.
  if (const std::shared_ptr<TQREvEnvironment> prepared = std::exchange(FPreparedEnvironment, {}).lock())
    prepared->Unprepare();
}

void TQREvaluator::Reset() {
  // Lets each element start over while the expression stays compiled; does nothing when there is
  // no queue.
  if (!FIFo) return;
  for (size_t i = 0; i < FIFo->Count(); ++i) FIFo->Item(i)->Reset();
}

TQREvResult TQREvaluator::Value() {
  if (!FPrepared) throw vcl::Exception(SExprNotPrepared);
  BeforeEvaluate();
  // Back to the front of the queue, so one Prepare serves any number of calculations, such as one
  // for each row.
  FIFo->Start();
  TQREvElement* first = FIFo->Get();
  // The first element draws the rest of its expression from the queue by itself. An empty queue,
  // left by a name that compiled to nothing, answers an error.
  return first ? first->Value(*FIFo) : TQREvResult::Error();
}

TQREvResult TQREvaluator::Calculate(const String& AStrExpr) {
  // When Value throws, the evaluator stays prepared; the next Prepare or the destructor takes that
  // down.
  Prepare(AStrExpr);
  TQREvResult r = Value();
  UnPrepare();
  return r;
}

String TQREvaluator::AsString() { return ResultToString(Value()); }

vcl::Integer TQREvaluator::AsInteger() {
  const TQREvResult r = Value();
  // A number too wide for Integer keeps its low bits, without an error.
  if (r.Kind == resInt) return static_cast<vcl::Integer>(static_cast<uint64_t>(r.intResult));
  // Doubles are rounded to a whole number first, not cut off. A text is refused even if it looks
  // like a number.
  if (r.Kind == resDouble) return static_cast<vcl::Integer>(static_cast<uint64_t>(vcl::Round(r.dblResult)));
  throw vcl::Exception(SExprNotNumeric);
}

double TQREvaluator::AsFloat() {
  const TQREvResult r = Value();
  if (r.Kind == resInt) return static_cast<double>(r.intResult);
  if (r.Kind == resDouble) return r.dblResult;
  throw vcl::Exception(SExprNotNumeric);
}

bool TQREvaluator::AsBoolean() {
  const TQREvResult r = Value();
  if (r.Kind == resBool) return r.booResult;
  // Besides a boolean, the texts TRUE and FALSE are taken in any case. Numbers and all other texts
  // throw.
  if (r.Kind == resString) {
    if (vcl::SameText(r.strResult, u"TRUE")) return true;
    if (vcl::SameText(r.strResult, u"FALSE")) return false;
  }
  throw vcl::Exception(SExprNotBoolean);
}

vcl::Variant TQREvaluator::AsVariant() {
  const TQREvResult r = Value();
  switch (r.Kind) {
    case resInt: return vcl::Variant(static_cast<vcl::Int64>(r.intResult));
    case resDouble: return vcl::Variant(r.dblResult);
    case resString: return vcl::Variant(r.strResult);
    case resBool: return vcl::Variant(r.booResult);
    // An error has no variant form; it is thrown with its message.
    default: throw vcl::Exception(Fmt(SExprError, r.strResult));
  }
}

TQvEvalConditionResult TQREvaluator::EvalCondition(const String& ACondition) {
  TQvEvalConditionResult result;
  try {
    String text = ACondition;
    RemoveBraceComments(text);
    const String part = NormalizeCondition(text, u';');
    // Tested after the comments are removed, so a condition made up of nothing but comments counts
    // as met, like an empty one.
    if (IsBlank(part)) {
      result.Data = true;
      return result;
    }
    const TQREvResult r = Calculate(part);
    switch (r.Kind) {
      case resInt: result.Data = r.intResult != 0; break;
      case resDouble: result.Data = r.dblResult != 0; break;
      // A text is true when it holds anything but blanks, so even the text 'FALSE' counts as met
      // here, unlike in AsBoolean.
      case resString: result.Data = !IsBlank(r.strResult); break;
      case resBool: result.Data = r.booResult; break;
      default:
        result.ExceptionType = QvEvETException;
        result.ExceptionError = r.strResult;
        break;
    }
  } catch (const core::QvError& e) {
    // These two codes go on to the caller. Any other failure is turned into the result's exception
    // fields, so callers have to look at those besides Data.
    if (e.ErrorCode() == 15000 || e.ErrorCode() == 15001) throw;
    SetEvalFailure(result);
  } catch (...) {
    SetEvalFailure(result);
  }
  return result;
}

TQvEvalDisplayResult TQREvaluator::EvalDisplay(const String& AExpression, const String& AFloatMask) {
  TQvEvalDisplayResult result;
  if (IsBlank(AExpression)) return result;
  try {
    String text = AExpression;
    RemoveBraceComments(text);
    const TQREvResult r = Calculate(NormalizeCondition(text, u';'));
    const String sep(1, vcl::FormatSettings().DecimalSeparator);
    switch (r.Kind) {
      case resInt:
        // The number is kept beside its display text. With a mask the integer is formatted by way
        // of this double.
        result.DataExt = static_cast<double>(r.intResult);
        result.Data = AFloatMask.empty() ? vcl::IntToStr(static_cast<vcl::Int64>(r.intResult))
                                         : qrl::QRLFloat::FormatFloat(AFloatMask, result.DataExt, sep);
        break;
      case resDouble:
        result.DataExt = r.dblResult;
        result.Data = AFloatMask.empty() ? vcl::FloatToStr(r.dblResult)
                                         : qrl::QRLFloat::FormatFloat(AFloatMask, r.dblResult, sep);
        break;
      case resString:
        result.Data = r.strResult;
        result.DataIsString = true;
        break;
      case resBool:
        result.DataBool = r.booResult;
        result.Data = core::BooleanToYesNo(r.booResult);
        break;
      default:
        result.ExceptionType = QvEvETException;
        result.ExceptionError = r.strResult;
        break;
    }
  } catch (...) {
    // Every exception ends up in the result; none is passed on by code, as EvalCondition does for
    // two of them.
    SetEvalFailure(result);
  }
  return result;
}

void TQREvaluator::DoAggregate() {
  // Needs a compiled expression: without a queue the assertion in SetAggregate fails.
  SetAggregate(true);
  // Whatever the run ends with: left on, the mode would add the row to the totals again at the
  // next plain run.
  vcl::TScopeExit plain([this] {
    // The run may have dropped the queue; there is no mode left to switch off then.
    if (FIFo) SetAggregate(false);
  });
  try {
    // The value itself is thrown away, since the run is made for the totals the functions gather.
    // Protected data in a row is passed over, while other exceptions reach the caller.
    Value();
  } catch (const EDataProtection&) {
  }
}

void TQREvaluator::FillDataSetsList(std::vector<vcl::TDataSet*>* ADataSets) const {
  VCL_ASSERT(ADataSets);
  // Appends to what the caller's list already holds.
  if (FDataSets) ADataSets->insert(ADataSets->end(), FDataSets->Items().begin(), FDataSets->Items().end());
}

void TQREvaluator::SetDataSetsList(const std::vector<vcl::TDataSet*>* ADataSets) {
  if (!ADataSets) {
    // Lets go of the evaluator's share only. Compiled multi-point fields hold the same list and
    // keep it alive for themselves.
    FDataSets.reset();
    return;
  }
  if (!FDataSets) FDataSets = std::make_shared<TQREvDataSets>();
  // Adds to the present list and does not replace it. A caller that wants a fresh list passes null
  // first, as PrepareFunction does.
  FDataSets->Append(*ADataSets);
}

bool TQREvaluator::IsAggreg() const {
  // Tells whether the compiled expression holds an aggregating element, whereas Aggregate below
  // tells whether the queue is now in the mode that adds rows to totals.
  VCL_ASSERT(FIFo);
  for (size_t i = 0; i < FIFo->Count(); ++i)
    if (FIFo->Item(i)->IsAggreg) return true;
  return false;
}
bool TQREvaluator::Aggregate() const {
  VCL_ASSERT(FIFo);
  return FIFo->Aggreg;
}
void TQREvaluator::SetAggregate(bool AValue) {
  VCL_ASSERT(FIFo);
  FIFo->Aggreg = AValue;
}

void TQREvaluator::Put(std::unique_ptr<TQREvElement> AElement) { FIFo->Put(std::move(AElement)); }
// An error found while compiling is queued like an operand. Compiling goes on, and the message
// comes out as the result when the element is calculated.
void TQREvaluator::PutError(const String& AMessage) { Put(std::make_unique<TQREvElementError>(AMessage)); }

// The levels below take their parts of the text over (the left part in the text's own buffer, the
// right part copied once), so that no level keeps a copy of what a deeper one works on.

void TQREvaluator::ParseRelation(String AText) {
  const TParseLevel level(AText.size());
  if (level.TooDeep()) return PutError(SExprTooDeep);
  size_t pos = 0, len = 0;
  TQREvOperator op = opErr;
  if (!FindOperator(AText, TLevel::Relation, pos, len, op)) return ParseSum(std::move(AText));
  // The operator is queued before its operands, as its Value expects: "a+1<b" becomes <, +, a, 1,
  // b.
  Put(std::make_unique<TQREvElementOperator>(op));
  // The right part has to be copied before AText is cut down to the left part.
  String right = AText.substr(pos + len);
  AText.resize(pos);
  ParseSum(std::move(AText));
  ParseSum(std::move(right));
}

void TQREvaluator::ParseSum(String AText) {
  const TParseLevel level(AText.size());
  if (level.TooDeep()) return PutError(SExprTooDeep);
  size_t pos = 0, len = 0;
  TQREvOperator op = opErr;
  if (!FindOperator(AText, TLevel::Sum, pos, len, op)) return ParseProduct(std::move(AText));
  Put(std::make_unique<TQREvElementOperator>(op));
  String right = AText.substr(pos + len);
  AText.resize(pos);
  ParseProduct(std::move(AText));
  // The right part is compiled as one operand, so its signs must turn to keep the reckoning from
  // left to right: 10-3+2 becomes 10-(3-2) = 9, and 10-3-2 becomes 10-(3+2) = 5.
  if (op == opMinus) SwapOperators(right, u'+', u'-');
  ParseSum(std::move(right));
}

void TQREvaluator::ParseProduct(String AText) {
  const TParseLevel level(AText.size());
  if (level.TooDeep()) return PutError(SExprTooDeep);
  size_t pos = 0, len = 0;
  TQREvOperator op = opErr;
  if (!FindOperator(AText, TLevel::Product, pos, len, op)) return ParseFactor(std::move(AText));
  Put(std::make_unique<TQREvElementOperator>(op));
  String right = AText.substr(pos + len);
  AText.resize(pos);
  ParseFactor(std::move(AText));
  // As with the minus: 100/5*2 becomes 100/(5/2) = 40, and 100/5/2 becomes 100/(5*2) = 10.
  if (op == opDiv) SwapOperators(right, u'*', u'/');
  ParseProduct(std::move(right));
}

void TQREvaluator::ParseFactor(String AText) {
  const TParseLevel level(AText.size());
  if (level.TooDeep()) return PutError(SExprTooDeep);
  // A leading "not" or "+" makes the rest a factor of its own: a level nested in this one, counted as
  // such, but read here from a position in the same text instead of by a call on a copy of it, so that
  // a chain of them costs its length, not its length times its nesting.
  TNestedLevels nested;
  // The trimmed text is tracked as the range from..end, and AText itself is not changed until all
  // prefixes are read.
  size_t from = 0, end = AText.size();
  while (end > from && AText[end - 1] == u' ') --end;
  for (;;) {
    while (from < end && AText[from] == u' ') ++from;
    // "not" is the operator when something follows that is neither a letter nor "$", as in
    // "not(a)" or "not 1". Otherwise it begins a name.
    if (end - from > 3 && StartsWithCI(AText, from, u"not") && AText[from + 3] != u'$' && !IsLetter(AText[from + 3])) {
      // Queued before the operand it turns round. Each "not" of a chain adds one, while a "+" adds
      // nothing.
      Put(std::make_unique<TQREvElementNegate>());
      from += 3;
    } else if (end > from && AText[from] == u'+') {
      from += 1;
    } else {
      break;
    }
    if (nested.Enter(end - from)) return PutError(SExprTooDeep);
  }
  // The end is cut first, as erasing the front would shift the position it refers to.
  AText.resize(end);
  AText.erase(0, from);
  const size_t n = AText.size();
  // An empty text yields character 0, which fits none of the branches and ends in the error at the
  // bottom.
  const Char c = n ? AText[0] : Char(0);
  if (c == u'!' || (c >= u'@' && c <= u'Z') || (c >= u'a' && c <= u'z')) return ParseIdentifier(AText);
  if (c == u'\'') {
    if (AText.back() != u'\'') return PutError(Fmt(SExprMissing, u"'"));
    // What lies between the outer quotes is taken as it stands; a text of a single quote gives an
    // empty string.
    return Put(std::make_unique<TQREvElementString>(n >= 2 ? AText.substr(1, n - 2) : String()));
  }
  if (c == u'(') {
    if (AText.back() != u')' || n < 2) return PutError(Fmt(SExprMissing, u")"));
    AText.pop_back();
    AText.erase(0, 1);
    // The inside is an expression of its own and starts again at the lowest-binding level, so it
    // may hold relations as well.
    return ParseRelation(std::move(AText));
  }
  if (c == u'-') {
    // For "-5" this compiles 0-5, giving -5, so no element for a sign is needed.
    AText.insert(0, 1, u'0');  // "-x" is read as "0-x"
    return ParseSum(std::move(AText));
  }
  if (c >= u'0' && c <= u'9') return ParseNumber(AText);
  if (c == u'[') {
    if (AText.back() != u']' || n < 2) return PutError(Fmt(SExprMissing, u"]"));
    // A bracketed name skips the function lookup and goes straight to the data fields and the
    // environment. FindOperator does not split inside brackets, so such a name may contain blanks
    // and operator characters.
    return ParseVariable(AText.substr(1, n - 2));
  }
  PutError(Fmt(SExprError, AText));
}

void TQREvaluator::ParseIdentifier(const String& AText) {
  const size_t p = AText.find(u'(');
  // A bare name is tried as a function without arguments first; ParseFunctionCall turns to the
  // variables when the library knows no such function.
  if (p == String::npos) return ParseFunctionCall(AText, String());
  // For "F(a,b)" p is 1, the name is "F" and the arguments are the 6 - 1 - 2 = 3 characters from
  // position 2, "a,b".
  if (AText.back() == u')') return ParseFunctionCall(AText.substr(0, p), AText.substr(p + 1, AText.size() - p - 2));
  ParseFunctionCall(String(), String());
}

void TQREvaluator::ParseNumber(const String& AText) {
  size_t i = 0;
  while (i < AText.size() && AText[i] >= u'0' && AText[i] <= u'9') ++i;
  bool isDouble = false;
  while (i < AText.size()) {
    const Char c = AText[i];
    // A loose check that merely keeps foreign characters out. Whether signs, points and exponent
    // make up a number is decided by TryStrToFloat below.
    if (!(c == u'+' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == u'E' || c == u'e')) break;
    isDouble = true;
    ++i;
  }
  if (i < AText.size()) return PutError(Fmt(SExprBadNumber, AText));
  if (!isDouble) {
    vcl::Int64 v = 0;
    // Digits that do not fit into 64 bits fall through and are read as a double.
    if (vcl::TryStrToInt64(AText, v)) return Put(std::make_unique<TQREvElementConstant>(TQREvResult::Int(v)));
  }
  String text = AText;
  const Char sep = vcl::FormatSettings().DecimalSeparator;
  // Expressions are written with a point, while the conversion reads the separator of the format
  // settings: with a comma there, "1.5" is passed on as "1,5".
  if (sep != u'.')
    for (Char& ch : text)
      if (ch == u'.') ch = sep;
  vcl::Extended v = 0;
  if (!vcl::TryStrToFloat(text, v)) return PutError(Fmt(SExprBadNumber, AText));
  Put(std::make_unique<TQREvElementConstant>(TQREvResult::Double(v)));
}

void TQREvaluator::ParseFunctionCall(const String& AName, const String& AArgs) {
  const String name = vcl::UpperCase(AName);
  auto context = FindReportDataContext(FReportChannel);
  if (!context) return;  // no channel: nothing compiles for this call or name
  vcl::IPtr<IQvReportFunctionLibrary> library;
  if (!vcl::Supports<IQvReportFunctionLibrary>(context, library)) return;
  std::unique_ptr<TQREvElement> element = library->CreateFunction(name);
  if (!element) return;
  // Functions of this kind get their arguments as plain texts, to compile them later on a clone of
  // this evaluator. The element lives in this evaluator's queue, so a bare pointer back to it is
  // enough.
  auto* textArgs = dynamic_cast<TQREvTextArgsFunction*>(element.get());
  if (textArgs) {
    textArgs->FParameters.clear();
    textArgs->FEvaluator = this;
  }
  element->ReportChannel = FReportChannel;
  // An error element means that the library has no such function. With arguments the error is
  // queued; without them the name may still be a data field or a named function.
  if (dynamic_cast<TQREvElementError*>(element.get())) {
    if (!AArgs.empty()) return Put(std::move(element));
    return ParseVariable(name);
  }
  // Queued before its arguments, which its Value then reads from the places behind it.
  Put(std::move(element));
  // The arguments are taken in turn from the front of AArgs; the rest is never copied.
  const std::u16string_view args(AArgs);
  size_t from = 0;
  const auto nextSeparator = [&] { return ArgumentSeparator(args.substr(from)); };
  if (textArgs) {
    // The separator is counted from the front of the rest. In "a,b,c" the rest starts at 0, 2 and
    // 4 in turn, and the loop ends when only "c" is left.
    for (size_t p; (p = nextSeparator()) != String::npos; from += p + 1)
      textArgs->FParameters.push_back(String(args.substr(from, p)));
    // The last argument is added even when empty, so a call with empty parentheses has one empty
    // parameter. An ordinary function compiles nothing in that case.
    textArgs->FParameters.push_back(String(args.substr(from)));
    return;
  }
  for (size_t p; (p = nextSeparator()) != String::npos; from += p + 1) ParseRelation(String(args.substr(from, p)));
  if (from < args.size()) ParseRelation(String(args.substr(from)));
  // Tells GetArguments where this function's arguments stop; without it the function would swallow
  // what follows in the expression.
  Put(std::make_unique<TQREvElementArgumentEnd>());
}

void TQREvaluator::ParseVariable(const String& AName) {
  // Data fields come before the environment, so an open data set's field hides a named function of
  // the same name.
  if (FDataSets) {
    const size_t d = AName.find(u'.');
    const vcl::Integer second = GetSecondDotPos(AName);
    String dataSetPart, fieldPart;
    if (d == String::npos) {
      fieldPart = vcl::AnsiUpperCase(AName);
    } else {
      dataSetPart = vcl::AnsiUpperCase(AName.substr(0, d));
      // For "ORD.CUST.NAME" the first dot is at index 3 and the second at position 9, so the field
      // is the 9 - 1 - 3 - 1 = 4 characters from index 4, "CUST".
      fieldPart = vcl::AnsiUpperCase(second > 0 ? AName.substr(d + 1, static_cast<size_t>(second - 1) - d - 1)
                                                : AName.substr(d + 1));
    }
    vcl::TField* field = nullptr;
    for (vcl::TDataSet* ds : FDataSets->Items()) {
      if (!ds->Active()) continue;
      if (!dataSetPart.empty() && vcl::AnsiUpperCase(ds->Name()) != dataSetPart) continue;
      field = ds->FindField(fieldPart);
      // With a data set named, the first open one of that name decides, field or no field. Without
      // one, the search goes on through the list until a field turns up.
      if (field || !dataSetPart.empty()) break;
    }
    if (field) {
      if (second > 0)
        return Put(std::make_unique<TQREvElementMultiPointField>(AName, dataSetPart, fieldPart, FDataSets, FReportChannel));
      return Put(std::make_unique<TQREvElementDataField>(field));
    }
  }
  ParseEnvironmentName(AName);
}

void TQREvaluator::ParseEnvironmentName(const String& AName) {
  // A name unknown here too queues nothing. The operator that needed it then finds the queue short
  // and answers SExprIncomplete, unless elements of a later part take its place.
  if (FEnvironment && FEnvironment->Function(AName)) Put(FEnvironment->Element(AName));
}

// ---- the environment ----

TQREvEmbeddedFunction::TQREvEmbeddedFunction(String AExpression)
    : Evaluator(std::make_unique<TQREvaluator>()), FExpression(std::move(AExpression)) {
  // Keeps the evaluator's Prepare from preparing the environment that is about to prepare it.
  Evaluator->FInEnvironment = true;
}

TQREvResult TQREvElementWrapper::Value(TQRFiFo& AFiFo) {
  // Held while it runs: whatever the function calls cannot free it under it.
  const std::shared_ptr<TQREvEmbeddedFunction> function = FEmbeddedFunction.lock();
  // The link is weak, so a function can be deleted while compiled expressions still refer to it;
  // they answer this error from then on.
  if (!function) return TQREvResult::Error(Fmt(SExprUnknownFunction, FName));
  return function->Value(AFiFo);
}

TQREvResult TQREvEmbeddedFunction::Value(TQRFiFo&) {
  // A function that reaches itself again, directly or through others, answers an error at the
  // second entry instead of calling on without end.
  if (FInEvaluate) return TQREvResult::Error(SExprRecursiveCall);
  FInEvaluate = true;
  vcl::TScopeExit done([&] { FInEvaluate = false; });
  // Functions calling one another in a chain nest as deep as the chain is long.
  return OneCallDeeper([&] { return Evaluator->Value(); });
}

TQREvElement* TQREvEmbeddedFunction::Peek(size_t AIndex) const {
  // The element stays the property of the queue, so the pointer is good until the function is
  // prepared or unprepared again.
  if (!Evaluator->Prepared() || AIndex >= Evaluator->GetFifo()->Count()) return nullptr;
  return Evaluator->GetFifo()->Item(AIndex);
}

TQREvEnvironment::~TQREvEnvironment() { Clear(); }

// Names match in any case. The pointer is not owned and lasts as long as the function stays
// registered.
TQREvEmbeddedFunction* TQREvEnvironment::Function(const String& AName) const {
  for (auto& [name, function] : FFunctions)
    if (vcl::SameText(name, AName)) return function.get();
  return nullptr;
}

void TQREvEnvironment::PrepareFunction(TQREvEmbeddedFunction& AFunction) {
  TQREvaluator& e = *AFunction.Evaluator;
  // Emptied first because SetDataSetsList appends; otherwise each preparation would add the same
  // data sets again.
  e.SetDataSetsList(nullptr);
  std::vector<vcl::TDataSet*> list;
  FillDataSetsList(&list);
  e.SetDataSetsList(&list);
  // Lets the function's expression refer to the other functions of the environment by name.
  e.SetEnvironment(this);
  e.Prepare(AFunction.Expression());
}

void TQREvEnvironment::AddFunction(const String& AName, const String& AExpression) {
  const String name = vcl::AnsiUpperCase(AName);
  // The first registration stands: to change an expression, the function has to be deleted before
  // it is added again.
  if (Function(name)) return;
  FFunctions.emplace_back(name, std::make_shared<TQREvEmbeddedFunction>(AExpression));
  // In a prepared environment a newcomer is compiled at once, since the next Prepare would merely
  // raise the count and not compile it.
  if (Prepared()) PrepareFunction(*FFunctions.back().second);
}

void TQREvEnvironment::DeleteFunction(const String& AName) {
  for (auto it = FFunctions.begin(); it != FFunctions.end(); ++it)
    if (vcl::SameText(it->first, AName)) {
      FFunctions.erase(it);
      // Names are unique, so the work is done, and the iterator is no longer valid after the
      // erase.
      return;
    }
}

void TQREvEnvironment::Clear() { FFunctions.clear(); }

void TQREvEnvironment::Prepare() {
  // Each prepared evaluator counts once, and the functions are compiled for the first of them
  // alone.
  if (PrepareCount++ > 0) return;
  // A function that fails to compile leaves the environment unprepared, as it was.
  vcl::TScopeExit undo([this] {
    // Back to zero, so that the next Prepare compiles again and does not take the failed attempt
    // for a finished one.
    PrepareCount = 0;
    for (auto& f : FFunctions) f.second->Evaluator->UnPrepare();
  });
  for (auto& f : FFunctions) PrepareFunction(*f.second);
  undo.Dismiss();
}

void TQREvEnvironment::Unprepare() {
  // The mark is kept per thread, so it holds for every environment on it, not just for this one.
  if (tEnvironmentUnpreparing) return;
  tEnvironmentUnpreparing = true;
  vcl::TScopeExit done([] { tEnvironmentUnpreparing = false; });
  if (PrepareCount <= 0) return;
  // With two evaluators prepared the count is 2: the first Unprepare lowers it to 1 and leaves the
  // functions compiled, the second takes them down.
  if (PrepareCount-- == 1)
    for (auto& f : FFunctions) f.second->Evaluator->UnPrepare();
}

TQREvResult TQREvEnvironment::Value(const String& AName) {
  TQREvEmbeddedFunction* f = Function(AName);
  if (!f) return TQREvResult::Error();
  // A named function runs the queue of its own evaluator and does not read the one it is given, so
  // an empty one will do.
  TQRFiFo none;
  return f->Value(none);
}

std::unique_ptr<TQREvElement> TQREvEnvironment::Element(const String& AName) {
  for (auto& [name, function] : FFunctions)
    if (vcl::SameText(name, AName)) return std::make_unique<TQREvElementWrapper>(function, AName);
  // Answers an error element and not null, so that the caller can queue the result without a test.
  return std::make_unique<TQREvElementError>(Fmt(SExprUnknownFunction, AName));
}

TQREvElement* TQREvEnvironment::GetConstant(const String& AName) const {
  TQREvEmbeddedFunction* f = Function(AName);
  // A function whose expression is a plain literal compiles to a single element, and that one is
  // the constant. Null for an unknown name or an unprepared function.
  return f ? f->Peek(0) : nullptr;
}

void TQREvEnvironment::UpdateConstant(const String& AName, const TQREvResult& AValue) {
  // Changes the compiled element but not the function's expression, so the next compiling brings
  // back the value written there.
  SetConstant(GetConstant(AName), AValue);
}

void TQREvEnvironment::SetConstant(TQREvElement* AConstant, const TQREvResult& AValue) {
  // A constant element takes a result of any kind, a text element takes texts alone. A null
  // pointer, as GetConstant may answer, fails both casts and nothing happens.
  if (auto* c = dynamic_cast<TQREvElementConstant*>(AConstant)) c->FValue = AValue;
  else if (auto* s = dynamic_cast<TQREvElementString*>(AConstant); s && AValue.Kind == resString) s->FValue = AValue.strResult;
}
void TQREvEnvironment::SetStringConstant(TQREvElement* AConstant, const String& AValue) {
  if (auto* s = dynamic_cast<TQREvElementString*>(AConstant)) s->FValue = AValue;
}
void TQREvEnvironment::SetIntegerConstant(TQREvElement* AConstant, int64_t AValue) {
  if (auto* c = dynamic_cast<TQREvElementConstant*>(AConstant)) c->FValue = TQREvResult::Int(AValue);
}
void TQREvEnvironment::SetFloatConstant(TQREvElement* AConstant, double AValue) {
  if (auto* c = dynamic_cast<TQREvElementConstant*>(AConstant)) c->FValue = TQREvResult::Double(AValue);
}
void TQREvEnvironment::SetBooleanConstant(TQREvElement* AConstant, bool AValue) {
  if (auto* c = dynamic_cast<TQREvElementConstant*>(AConstant)) c->FValue = TQREvResult::Bool(AValue);
}

void TQREvEnvironment::FillDataSetsList(std::vector<vcl::TDataSet*>* ADataSets) {
  VCL_ASSERT(ADataSets);
  // The list is made on first use, so that an environment without data sets adds nothing instead
  // of reaching through null.
  if (!FDatasets) FDatasets = std::make_shared<TQREvDataSets>();
  ADataSets->insert(ADataSets->end(), FDatasets->Items().begin(), FDatasets->Items().end());
}

void TQREvEnvironment::SetDataSetsList(const std::vector<vcl::TDataSet*>* ADataSets) {
  if (!ADataSets) {
    FDatasets.reset();
    return;
  }
  if (!FDatasets) FDatasets = std::make_shared<TQREvDataSets>();
  // Appends as the evaluator's does. Functions already prepared keep the data sets they were given
  // and see the new ones when they are prepared again.
  FDatasets->Append(*ADataSets);
}

void TQREvEnvironment::GetData(vcl::TStrings* AData) const {
  VCL_ASSERT(AData);
  // Gives the expressions without their names, in the order of registration; SetData needs the
  // names in the same order.
  for (auto& f : FFunctions) AData->Add(f.second->Expression());
}

void TQREvEnvironment::SetData(const vcl::TStrings* ANames, const vcl::TStrings* AData) {
  VCL_ASSERT(ANames && AData);
  // Needed because AddFunction leaves a name that exists as it is, so old expressions would
  // survive.
  Clear();
  // Names and expressions are paired by position and the shorter list sets the end. Of a name
  // given twice, the first expression counts.
  for (vcl::Integer i = 0; i < ANames->Count() && i < AData->Count(); ++i) AddFunction(ANames->Strings(i), AData->Strings(i));
}

}  // namespace business
