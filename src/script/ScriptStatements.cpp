#include "script/ScriptStatements.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <typeinfo>
#include <utility>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/VariantInPlace.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptExceptions.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptTypes.h"
#include "script/VariantOps.h"

namespace script {

namespace {
thread_local bool tErrorReported = false;
}  // namespace

bool& ErrorReported() { return tErrorReported; }

// ---- TfsStatement ----

TfsStatement::TfsStatement(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : FProgram(AProgram), FSourcePos(ASourcePos), FUnitName(AUnitName) {}

void TfsStatement::Execute() {
  // Blocks nested in each other push no frame.
  qrl::CheckNesting();
  tErrorReported = false;
  TfsScript* p = FProgram;
  if (p->Terminated) return;
  const size_t n = FItems.size();
  size_t i = 0;
  if (IntBlock() && !p->StatementWatched()) {
    // Statements that run no routine and jump nowhere, nobody observing: whether anybody observes
    // cannot change while they run, so it is asked once. A statement whose step gives up, and
    // every one after it, take the general road below.
    // Blocks of Integer variables alone take RunIntPlain without asking each statement its kind.
    if (FIntBlock == kIntVariables) {
      for (; i < n; ++i) {
        if (!static_cast<TfsAssignmentStmt*>(FItems[i])->RunIntPlain()) break;
        if (p->Terminated) return;
      }
    } else {
      for (; i < n; ++i) {
        if (!static_cast<TfsAssignmentStmt*>(FItems[i])->RunIntStep()) break;
        if (p->Terminated) return;
      }
    }
  }
  // Terminated is tested with the jumps after each child: set by a child, it stops the block before
  // the next one, as a test before each child would.
  for (; i < n; ++i) {
    static_cast<TfsStatement*>(FItems[i])->Execute();
    if (p->BreakCalled | p->ContinueCalled | p->ExitCalled | p->Terminated) return;
  }
}

void TfsStatement::Clear() {
  FIntBlock = kUndecided;
  TfsItemList::Clear();
}

void TfsStatement::Add(TfsItemList* AItem) {
  FIntBlock = kUndecided;
  TfsItemList::Add(AItem);
}

void TfsStatement::Remove(TfsItemList* AItem) {
  FIntBlock = kUndecided;
  TfsItemList::Remove(AItem);
}

void TfsStatement::DecideIntBlock() {
  FIntBlock = FItems.empty() ? kNoIntBlock : kIntVariables;
  for (TfsItemList* item : FItems) {
    auto* s = static_cast<TfsStatement*>(item);
    if (typeid(*s) != typeid(TfsAssignmentStmt) || !static_cast<TfsAssignmentStmt*>(s)->IntStep()) {
      FIntBlock = kNoIntBlock;
      return;
    }
    if (!static_cast<TfsAssignmentStmt*>(s)->IntPlain()) FIntBlock = kIntElements;
  }
}

inline void TfsStatement::EnterStatement() {
  // Mostly nobody follows the lines or the call stack and no exception was requested: one compare.
  if (FProgram->StatementWatched()) [[unlikely]]
    EnterWatched();
}

void TfsStatement::EnterWatched() {
  if (FProgram->Observed()) {
    FProgram->CallStackSetPosition(FSourcePos);
    FProgram->DoRunLine(FUnitName, FSourcePos);
  }
  try {
    FProgram->CheckPendingException();
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

void TfsStatement::ReportError(const vcl::String& AMessage) {
  if (tErrorReported) return;
  tErrorReported = true;
  // The handler may run script code (Evaluate, Modify, a routine), whose blocks start afresh; the
  // error on its way out stays reported, so the statements it passes do not report it again.
  vcl::TScopeExit stillReported([] { tErrorReported = true; });
  FProgram->DoError(FUnitName, FSourcePos, AMessage);
}

template <class F>
[[gnu::always_inline]] inline void TfsStatement::Guarded(F&& AWork) {
  try {
    AWork();
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

namespace {

// The root of ACondition when TfsOperatorNode::Test answers for it, or null.
TfsOperatorNode* ComparisonOf(TfsCustomExpression* ACondition) {
  auto* root = ACondition ? dynamic_cast<TfsOperatorNode*>(ACondition->Root()) : nullptr;
  return root && root->Testable() ? root : nullptr;
}

// Whether the condition holds; AComparison is ComparisonOf(ACondition).
bool Holds(TfsCustomExpression* ACondition, TfsOperatorNode* AComparison) {
  if (AComparison) return AComparison->Test();
  vcl::Variant condition = ACondition->GetValue();
  return condition.VarType() == vcl::varBoolean ? condition.AsBoolean() : VarOps::ToBool(condition);
}

}  // namespace

// ---- assignment ----

TfsAssignmentStmt::TfsAssignmentStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                                     char AOp)
    : TfsStatement(AProgram, AUnitName, ASourcePos), FOp(AOp) {}

TfsAssignmentStmt::~TfsAssignmentStmt() {
  delete FDesignator;
  delete FExpression;
}

void TfsAssignmentStmt::SetParts(TfsDesignator* ADesignator, TfsCustomExpression* AExpression) {
  FDesignator = ADesignator;
  FExpression = AExpression;
}

void TfsAssignmentStmt::Optimize() {
  FVar = FDesignator;
  if (dynamic_cast<TfsVariableDesignator*>(FDesignator)) FVar = FDesignator->RefItem();
  FExpr = FExpression;
  if (TfsCustomVariable* single = FExpression->SingleItem()) FExpr = single;
  // An Integer variable or parameter given integer arithmetic, another one or a constant; or
  // x += y, x -= y, x *= y with y on the integer road.
  if ((typeid(*FVar) == typeid(TfsVariable) || typeid(*FVar) == typeid(TfsParamItem)) && FVar->Typ() == fvtInt) {
    TfsExpressionNode* root = FExpression->Root();
    auto* op = dynamic_cast<TfsOperatorNode*>(root);
    if (FOp == ' ' && ((op && op->IntArith()) || (!op && root->OnIntRoad()))) {
      FIntRoot = root;
      FIntPlain = root->OnIntRoad();
    }
    if ((FOp == '+' || FOp == '-' || FOp == '*') && root->OnIntRoad()) {
      FIntRoot = root;
      FIntPlain = true;
    }
  }
  // An Integer element given a value on the integer road.
  if (typeid(*FDesignator) == typeid(TfsPathDesignator) && FOp == ' ' && FExpression->Root()->OnIntRoad())
    if (auto* path = static_cast<TfsPathDesignator*>(FDesignator); path->IntTarget()) {
      FIntPath = path;
      FIntRoot = FExpression->Root();
      FReadPath = FIntRoot->RoadPathLike(*path);
      FIntPathPlain = path->IntRoad();
    }
  auto* text = dynamic_cast<TfsStringVariable*>(FVar);
  if (!text || !dynamic_cast<TfsVariableDesignator*>(FDesignator) || FExpression->MayWrite()) return;
  if (FOp == '+') {
    // x := x + e was folded to x += e: e is the one part.
    FAppendParts = {FExpression->Root()};
  } else if (FOp == ' ') {
    // x := x + a + b is ((x + a) + b): the right operands up the left spine, which must end at x.
    std::vector<TfsExpressionNode*> parts;
    TfsExpressionNode* node = FExpression->Root();
    for (auto* op = dynamic_cast<TfsOperatorNode*>(node); op && op->PlainAdd(); op = dynamic_cast<TfsOperatorNode*>(node)) {
      parts.insert(parts.begin(), op->Right());
      node = op->Left();
    }
    auto* start = dynamic_cast<TfsDesignatorNode*>(node);
    if (parts.empty() || !start || !dynamic_cast<TfsVariableDesignator*>(start->Designator()) || start->Var() != text)
      return;
    FAppendParts = std::move(parts);
  } else {
    return;
  }
  FAppendTo = text;
}

void TfsAssignmentStmt::Append() {
  // The parts are evaluated first; reading the text first would give the same, as they change nothing.
  vcl::Variant single;
  std::vector<vcl::Variant> values;
  bool texts = true;
  if (FAppendParts.size() == 1) {
    single = FAppendParts[0]->GetValue();
    texts = vcl::VarIsStr(single);
  } else {
    values.reserve(FAppendParts.size());
    for (TfsExpressionNode* part : FAppendParts) {
      values.push_back(part->GetValue());
      texts = texts && vcl::VarIsStr(values.back());
    }
  }
  if (texts) {
    vcl::String& s = FAppendTo->Str();
    if (values.empty())
      s += single.AsString();
    else
      for (const vcl::Variant& v : values) s += v.AsString();
    return;
  }
  // A number, Null, Empty...: the operators' own rules.
  vcl::Variant r = FAppendTo->GetValue();
  if (values.empty())
    r = VarOps::Add(r, single);
  else
    for (const vcl::Variant& v : values) r = VarOps::Add(r, v);
  FAppendTo->SetValue(r);
}

[[gnu::always_inline]] inline bool TfsAssignmentStmt::RunIntPlain() {
  // An x op= y whose x holds no Integer, or reads through a hook, leaves it to the operators.
  if (FVar->IsReadOnly()) return false;
  vcl::Variant& target = FVar->Value();
  if (FOp != ' ' && (FVar->OnGetVarValue() || target.VarType() != vcl::varInteger)) return false;
  vcl::Integer value = 0;
  try {
    if (!FIntRoot->RoadInt(value)) return false;
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
  if (FOp != ' ') {
    const vcl::Int64 x = target.AsInteger();
    const vcl::Int64 r = FOp == '+' ? x + value : FOp == '-' ? x - value : x * value;
    if (r < INT32_MIN || r > INT32_MAX) return false;
    value = static_cast<vcl::Integer>(r);
  }
  vcl::VarSetInteger(target, value);
  return true;
}

inline bool TfsAssignmentStmt::AssignInteger() {
  // The small step first; when it gives up, x := y takes its node's GetInt, x op= y the operators'
  // own road.
  if (FIntPlain && RunIntPlain()) return true;
  if (FOp != ' ' || FVar->IsReadOnly()) return false;
  vcl::Integer value = 0;
  std::optional<vcl::Variant> other;
  if (FIntRoot->GetInt(value, other))
    vcl::VarSetInteger(FVar->Value(), value);
  else
    FVar->SetValue(*other);
  return true;
}

inline bool TfsAssignmentStmt::AssignPathInteger() {
  // The value first, then the element located and written, as SetValue does after GetValue. When
  // the value read the target's element, the road changed nothing since: the element is where
  // that reading found it, and locating it again would raise nothing.
  vcl::Integer value = 0;
  if (!FIntRoot->RoadInt(value)) return false;
  if (FReadPath)
    vcl::VarSetInteger(FReadPath->ReadPlace(), value);
  else
    FIntPath->SetInteger(value);
  return true;
}

bool TfsAssignmentStmt::RunIntPath() {
  // As AssignPathInteger, the target's indexes read on the road too: a step of an IntBlock calls
  // nothing (no variable's hook either), so whether anybody observes cannot change meanwhile.
  try {
    vcl::Integer value = 0;
    if (!FIntRoot->RoadInt(value)) return false;
    if (!FReadPath) return FIntPath->SetIntegerOnRoad(value);
    vcl::VarSetInteger(FReadPath->ReadPlace(), value);
    return true;
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

void TfsAssignmentStmt::Execute() {
  // The most frequent statement: an Integer variable given an Integer by the integer road, nobody
  // observing. A small body, the rest (the road giving up included) in ExecuteFully.
  TfsScript* p = FProgram;
  if (FIntPlain && !(p->StatementWatched() | p->Terminated) && RunIntPlain()) return;
  ExecuteFully();
}

void TfsAssignmentStmt::ExecuteFully() {
  EnterStatement();
  if (FProgram->Terminated) return;
  // As Guarded, with the integer road inline.
  try {
    if (FIntRoot && (FIntPath ? AssignPathInteger() : AssignInteger())) return;
    Assign();
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

void TfsAssignmentStmt::Assign() {
  if (FAppendTo && !FAppendTo->OnGetVarValue()) {
    Append();
    return;
  }
  switch (FOp) {
    case '+': FVar->SetValue(VarOps::Add(FVar->GetValue(), FExpr->GetValue())); break;
    case '-': FVar->SetValue(VarOps::Sub(FVar->GetValue(), FExpr->GetValue())); break;
    case '*': FVar->SetValue(VarOps::Mul(FVar->GetValue(), FExpr->GetValue())); break;
    case '/': FVar->SetValue(VarOps::DivFloat(FVar->GetValue(), FExpr->GetValue())); break;
    default: FVar->SetValue(FExpr->GetValue()); break;
  }
}

// ---- call ----

TfsCallStmt::~TfsCallStmt() { delete FDesignator; }

void TfsCallStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([this] {
    if (FModificator.empty()) {
      FDesignator->SetNeedResult(false);
      FDesignator->GetValue();
    } else if (FModificator == u"+") {
      FDesignator->SetValue(VarOps::Add(FDesignator->GetValue(), vcl::Variant(1)));
    } else if (FModificator == u"-") {
      FDesignator->SetValue(VarOps::Sub(FDesignator->GetValue(), vcl::Variant(1)));
    }
  });
}

// ---- if ----

TfsIfStmt::TfsIfStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : TfsStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(std::make_unique<TfsStatement>(AProgram, AUnitName, ASourcePos)) {}

TfsIfStmt::~TfsIfStmt() { delete FCondition; }

void TfsIfStmt::SetCondition(TfsCustomExpression* AValue) {
  FCondition = AValue;
  FComparison = ComparisonOf(AValue);
}

void TfsIfStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([this] {
    if (Holds(FCondition, FComparison))
      RunBlock();
    else if (FElseStmt->Count() > 0)
      FElseStmt->Execute();
    else
      tErrorReported = false;  // what running the empty else part does
  });
}

// ---- case ----

TfsCaseSelector::TfsCaseSelector(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                                 TfsSetExpression* ASet)
    : TfsStatement(AProgram, AUnitName, ASourcePos), FSetExpression(ASet) {}

TfsCaseSelector::~TfsCaseSelector() { delete FSetExpression; }

bool TfsCaseSelector::Check(const vcl::Variant& AValue) { return FSetExpression->Check(AValue); }

const std::vector<std::pair<vcl::Int64, vcl::Int64>>* TfsCaseSelector::IntegerRanges() {
  return FSetExpression->IntegerRanges();
}

TfsCaseStmt::TfsCaseStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : TfsStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(std::make_unique<TfsStatement>(AProgram, AUnitName, ASourcePos)) {}

TfsCaseStmt::~TfsCaseStmt() { delete FCondition; }

void TfsCaseStmt::ReadLabels() {
  FLabels = TLabels::Other;
  std::vector<TLabelRange> ranges;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const auto* labels = static_cast<TfsCaseSelector*>(FItems[i])->IntegerRanges();
    if (!labels) return;
    for (const auto& [low, high] : *labels)
      if (low <= high) ranges.push_back({low, high, static_cast<vcl::Integer>(i)});
  }
  if (ranges.empty()) {
    FLabels = TLabels::Ranges;
    return;
  }
  vcl::Int64 low = ranges[0].Low, high = ranges[0].High;
  for (const TLabelRange& r : ranges) {
    low = std::min(low, r.Low);
    high = std::max(high, r.High);
  }
  // Labels may lie at both ends of Int64: distances are taken without sign, so they cannot overflow.
  const auto distance = [](vcl::Int64 AFrom, vcl::Int64 ATo) {
    return static_cast<vcl::UInt64>(ATo) - static_cast<vcl::UInt64>(AFrom);
  };
  constexpr vcl::UInt64 kMaxTable = 1024;
  if (distance(low, high) >= kMaxTable) {
    FLabelRanges = std::move(ranges);
    FLabels = TLabels::Ranges;
    return;
  }
  // The first branch whose labels hold a value takes it, as the branches are tried in order.
  FTableLow = low;
  FTable.assign(static_cast<size_t>(distance(low, high) + 1), -1);
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
    for (vcl::UInt64 k = distance(low, r->Low); k <= distance(low, r->High); ++k) FTable[static_cast<size_t>(k)] = r->Branch;
  FLabels = TLabels::Table;
}

vcl::Integer TfsCaseStmt::BranchOf(vcl::Int64 AKey) const {
  if (FLabels == TLabels::Table) {
    // A key below the table's start wraps round to a distance beyond its end.
    const vcl::UInt64 at = static_cast<vcl::UInt64>(AKey) - static_cast<vcl::UInt64>(FTableLow);
    return at < FTable.size() ? FTable[static_cast<size_t>(at)] : -1;
  }
  for (const TLabelRange& r : FLabelRanges)
    if (AKey >= r.Low && AKey <= r.High) return r.Branch;
  return -1;
}

void TfsCaseStmt::Execute() {
  // An Integer condition finds its branch among integer constant labels without a Variant.
  TfsExpressionNode* root = FCondition->Root();
  vcl::Integer key = 0;
  if (root->OnIntRoad() && root->RoadInt(key)) {
    if (FLabels == TLabels::Unknown) ReadLabels();
    if (FLabels != TLabels::Other) {
      EnterStatement();
      if (FProgram->Terminated) return;
      Guarded([&] {
        const vcl::Integer branch = BranchOf(key);
        if (branch >= 0)
          GetStatement(branch)->Execute();
        else
          FElseStmt->Execute();
      });
      return;
    }
  }
  vcl::Variant value = FCondition->GetValue();
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([&] {
    for (TfsItemList* item : FItems) {
      auto* selector = static_cast<TfsCaseSelector*>(item);
      if (selector->Check(value)) {
        selector->Execute();
        return;
      }
    }
    FElseStmt->Execute();
  });
}

// ---- loops ----

TfsRepeatStmt::~TfsRepeatStmt() { delete FCondition; }

void TfsRepeatStmt::SetCondition(TfsCustomExpression* AValue, bool AInverse) {
  FCondition = AValue;
  FComparison = ComparisonOf(AValue);
  FInverseCondition = AInverse;
}

void TfsRepeatStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  Guarded([&] {
    for (;;) {
      RunBlock();
      if (p->BreakCalled || p->ExitCalled || p->Terminated) break;
      p->ContinueCalled = false;
      if (Holds(FCondition, FComparison) != FInverseCondition) break;
    }
  });
  p->BreakCalled = false;
}

TfsWhileStmt::~TfsWhileStmt() { delete FCondition; }

void TfsWhileStmt::SetCondition(TfsCustomExpression* AValue) {
  FCondition = AValue;
  FComparison = ComparisonOf(AValue);
}

void TfsWhileStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  for (;;) {
    bool go = false;
    Guarded([&] { go = Holds(FCondition, FComparison); });
    if (!go) break;
    RunBlock();
    if (p->BreakCalled || p->Terminated) break;
    if (p->ExitCalled) break;
    p->ContinueCalled = false;
  }
  p->BreakCalled = false;
}

TfsForStmt::~TfsForStmt() {
  delete FBeginValue;
  delete FEndValue;
}

void TfsForStmt::Execute() {
  // The bounds are read before the statement's own step; a failure there is raised after the step.
  // A Char variable counts through the codes of its bounds, which are one-character texts.
  // An Int64 variable counts through the whole range of Int64.
  const bool chars = FVariable->Typ() == fvtChar;
  const bool wide = FVariable->Typ() == fvtInt64;
  auto ordinal = [chars, wide](const vcl::Variant& AValue) -> vcl::Int64 {
    if (chars && vcl::VarIsStr(AValue)) {
      vcl::String s = AValue.AsString();
      if (s.size() == 1) return static_cast<vcl::Integer>(s[0]);
    }
    return wide ? AValue.AsInt64() : AValue.AsInteger();
  };
  vcl::Int64 from = 0, to = 0;
  std::exception_ptr failure;
  try {
    from = ordinal(FBeginValue->GetValue());
    to = ordinal(FEndValue->GetValue());
  } catch (const vcl::Exception&) {
    failure = std::current_exception();
  }
  EnterStatement();
  if (failure) std::rethrow_exception(failure);
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  Guarded([&] {
    if (FDown ? from < to : from > to) return;
    // The passes after the first, counted without overflow even from one end of Int64 to the other.
    const vcl::UInt64 steps = FDown ? static_cast<vcl::UInt64>(from) - static_cast<vcl::UInt64>(to)
                                    : static_cast<vcl::UInt64>(to) - static_cast<vcl::UInt64>(from);
    vcl::Int64 i = from;
    vcl::Variant& value = FVariable->Value();
    for (vcl::UInt64 n = 0;; ++n) {
      if (chars)
        value = vcl::Variant(vcl::String(1, static_cast<char16_t>(i)));
      else if (wide)
        value = vcl::Variant(i);
      else
        vcl::VarSetInteger(value, static_cast<vcl::Integer>(i));
      RunBlock();
      if (p->BreakCalled || p->ExitCalled || p->Terminated) break;
      p->ContinueCalled = false;
      if (n == steps) break;
      i += FDown ? -1 : 1;
    }
  });
  p->BreakCalled = false;
}

// ---- try ----

TfsOnHandler::TfsOnHandler(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                           const vcl::String& AClassName, TfsCustomVariable* AVariable)
    : TfsStatement(AProgram, AUnitName, ASourcePos), FClassName(AClassName), FVariable(AVariable) {}

TfsOnHandler::~TfsOnHandler() {
  TfsStatement::Clear();
  delete FVariable;
}

TfsTryStmt::TfsTryStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : TfsStatement(AProgram, AUnitName, ASourcePos),
      FExceptStmt(std::make_unique<TfsStatement>(AProgram, AUnitName, ASourcePos)),
      FHandlers(std::make_unique<TfsStatement>(AProgram, AUnitName, ASourcePos)) {}

void TfsTryStmt::Handle(const vcl::String& AClassName, const vcl::String& AMessage) {
  if (FHandlers->Count() == 0) {
    FExceptStmt->Execute();
    return;
  }
  for (vcl::Integer i = 0; i < FHandlers->Count(); ++i) {
    auto* h = static_cast<TfsOnHandler*>(FHandlers->GetStatement(i));
    if (!ExceptionClassMatches(FProgram, AClassName, h->ClassName())) continue;
    std::unique_ptr<TfsExceptionObject> object;
    // A routine that recurses from its handler binds the name anew; the outer call's object returns after.
    vcl::Variant outer = vcl::Null();
    if (TfsCustomVariable* v = h->Variable()) {
      object = NewExceptionObject(FProgram, AClassName, PlainMessage(AMessage));
      outer = std::exchange(v->Value(), ObjectRef(object.get()));
    }
    vcl::TScopeExit unbind([&] {
      if (h->Variable()) h->Variable()->Value() = outer;
    });
    h->Execute();
    return;
  }
  if (FHasElse) {
    FExceptStmt->Execute();
    return;
  }
  std::rethrow_exception(FCaught);
}

void TfsTryStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  if (FIsExcept) {
    Guarded([&] {
      vcl::String className, message;
      std::exception_ptr caught;
      try {
        RunBlock();
      } catch (const vcl::Exception& e) {
        caught = std::current_exception();
        className = e.ClassName();
        message = e.Message();
      }
      if (!caught) return;
      tErrorReported = false;
      p->SetVariables(u"ExceptionClassName", vcl::Variant(className));
      p->SetVariables(u"ExceptionMessage", vcl::Variant(message));
      // A routine entered again from its own except part handles an error of its own.
      std::exception_ptr outer = std::exchange(FCaught, caught);
      vcl::TScopeExit restore([&] { FCaught = outer; });
      Handle(className, message);
    });
  } else {
    Guarded([&] {
      // The finally part runs whole, whatever left the protected part: a Break, Continue or Exit
      // waits until it ends and then takes effect; one of its own is undone there. An error the
      // finally part raises replaces the pending jump, as it replaces a pending error.
      auto runFinally = [&] {
        const bool savedBreak = std::exchange(p->BreakCalled, false);
        const bool savedContinue = std::exchange(p->ContinueCalled, false);
        const bool savedExit = std::exchange(p->ExitCalled, false);
        FExceptStmt->Execute();
        p->BreakCalled = savedBreak;
        p->ContinueCalled = savedContinue;
        p->ExitCalled = savedExit;
      };
      // The finally part is script code, not clean-up: an error it raises replaces the one that
      // left the protected part, as the language defines.
      std::exception_ptr failure;
      try {
        RunBlock();
      } catch (const vcl::Exception&) {
        failure = std::current_exception();
      }
      runFinally();
      if (failure) std::rethrow_exception(failure);
    });
  }
}

TfsRaiseObjectStmt::~TfsRaiseObjectStmt() { delete FObject; }

void TfsRaiseObjectStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([&] { RaiseExceptionObject(ObjectOf(FObject->GetValue())); });
}

// ---- routine start, SetLength ----

void TfsInitStmt::Execute() {
  for (auto& [v, type] : FZero) v->Value() = type->Zero();
  for (TfsCustomVariable* p : FZeroBased) p->Value() = ZeroBased(p->Value());
}

TfsSetLengthStmt::~TfsSetLengthStmt() {
  delete FTarget;
  for (TfsCustomExpression* e : FLengths) delete e;
}

void TfsSetLengthStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([&] {
    std::vector<vcl::Int64> lengths;
    for (TfsCustomExpression* e : FLengths) lengths.push_back(e->GetValue().AsInt64());
    // An array in a variable is resized where it is: a copy would hold it twice meanwhile. Every
    // length is checked first, so that a refused one leaves the array as it was.
    auto* path = dynamic_cast<TfsPathDesignator*>(FTarget);
    if (FType && path && std::none_of(lengths.begin(), lengths.end(), [](vcl::Int64 ALength) { return ALength < 0; }))
      if (vcl::Variant* place = path->StoredPlace()) {
        SetArrayLength(*place, FType, lengths);
        return;
      }
    vcl::Variant value = FTarget->GetValue();
    if (FType) {
      SetArrayLength(value, FType, lengths);
    } else {
      vcl::String s = vcl::VarToStr(value);
      if (lengths[0] < 0) throw vcl::ERangeError(u"Range check error");
      if (lengths[0] > (1 << 24)) throw vcl::EOutOfMemory(u"Out of memory");
      s.resize(static_cast<size_t>(lengths[0]), u'\0');
      value = vcl::Variant(s);
    }
    FTarget->SetValue(value);
  });
}

// ---- jumps ----

void TfsBreakStmt::Execute() { FProgram->BreakCalled = true; }
void TfsContinueStmt::Execute() { FProgram->ContinueCalled = true; }
void TfsRaiseStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  std::exception_ptr caught = FTry->Caught();
  // Raised again, the error is reported anew, at this statement.
  Guarded([&] {
    if (caught) std::rethrow_exception(caught);
  });
}

void TfsExitStmt::Execute() {
  EnterStatement();
  FProgram->ExitCalled = true;
}

// ---- with ----

TfsWithStmt::~TfsWithStmt() { delete FDesignator; }

void TfsWithStmt::Execute() {
  RunBlock();
  FVariable->Value() = FDesignator->GetValue();
}

}  // namespace script
