#include "script/ScriptStatements.h"

#include <exception>
#include <limits>
#include <optional>
#include <typeinfo>
#include <utility>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptDesignators.h"
#include "script/ScriptExceptions.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptTypes.h"
#include "script/VariantOps.h"

namespace script {

bool& ErrorReported() {
  thread_local bool reported = false;
  return reported;
}

// ---- TfsStatement ----

TfsStatement::TfsStatement(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : FProgram(AProgram), FSourcePos(ASourcePos), FUnitName(AUnitName) {}

void TfsStatement::Execute() {
  ErrorReported() = false;
  TfsScript* p = FProgram;
  for (TfsItemList* item : FItems) {
    if (p->Terminated) return;
    static_cast<TfsStatement*>(item)->Execute();
    if (p->BreakCalled || p->ContinueCalled || p->ExitCalled) return;
  }
}

void TfsStatement::EnterStatement() {
  // One walk up the chain tells whether anybody follows the lines or the call stack; mostly nobody.
  for (const TfsScript* s = FProgram; s; s = s->Parent())
    if (s->OnRunLine || s->OnCallStackChange) {
      FProgram->CallStackSetPosition(FSourcePos);
      FProgram->DoRunLine(FUnitName, FSourcePos);
      break;
    }
  try {
    FProgram->CheckPendingException();
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

void TfsStatement::ReportError(const vcl::String& AMessage) {
  if (ErrorReported()) return;
  ErrorReported() = true;
  FProgram->DoError(FUnitName, FSourcePos, AMessage);
}

template <class F>
void TfsStatement::Guarded(F&& AWork) {
  try {
    AWork();
  } catch (const vcl::Exception& e) {
    ReportError(e.Message());
    throw;
  }
}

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
  if (FOp == ' ' && typeid(*FVar) == typeid(TfsVariable) && FVar->Typ() == fvtInt)
    if (auto* root = dynamic_cast<TfsOperatorNode*>(FExpression->Root()); root && root->IntArith()) FIntRoot = root;
}

void TfsAssignmentStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([this] {
    if (FIntRoot && !FVar->IsReadOnly()) {
      vcl::Integer value = 0;
      std::optional<vcl::Variant> other;
      if (FIntRoot->GetInt(value, other))
        FVar->Value() = vcl::Variant(value);
      else
        FVar->SetValue(*other);
      return;
    }
    switch (FOp) {
      case '+': FVar->SetValue(VarOps::Add(FVar->GetValue(), FExpr->GetValue())); break;
      case '-': FVar->SetValue(VarOps::Sub(FVar->GetValue(), FExpr->GetValue())); break;
      case '*': FVar->SetValue(VarOps::Mul(FVar->GetValue(), FExpr->GetValue())); break;
      case '/': FVar->SetValue(VarOps::DivFloat(FVar->GetValue(), FExpr->GetValue())); break;
      default: FVar->SetValue(FExpr->GetValue()); break;
    }
  });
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
  auto* root = AValue ? dynamic_cast<TfsOperatorNode*>(AValue->Root()) : nullptr;
  FComparison = root && root->ValueComparison() ? root : nullptr;
}

void TfsIfStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  Guarded([this] {
    bool holds;
    if (FComparison) {
      holds = FComparison->Compare();
    } else {
      vcl::Variant condition = FCondition->GetValue();
      holds = condition.VarType() == vcl::varBoolean ? condition.AsBoolean() : VarOps::ToBool(condition);
    }
    if (holds)
      RunBlock();
    else
      FElseStmt->Execute();
  });
}

// ---- case ----

TfsCaseSelector::TfsCaseSelector(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                                 TfsSetExpression* ASet)
    : TfsStatement(AProgram, AUnitName, ASourcePos), FSetExpression(ASet) {}

TfsCaseSelector::~TfsCaseSelector() { delete FSetExpression; }

bool TfsCaseSelector::Check(const vcl::Variant& AValue) { return FSetExpression->Check(AValue); }

TfsCaseStmt::TfsCaseStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos)
    : TfsStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(std::make_unique<TfsStatement>(AProgram, AUnitName, ASourcePos)) {}

TfsCaseStmt::~TfsCaseStmt() { delete FCondition; }

void TfsCaseStmt::Execute() {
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

void TfsRepeatStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  Guarded([&] {
    for (;;) {
      RunBlock();
      if (p->BreakCalled || p->ExitCalled || p->Terminated) break;
      p->ContinueCalled = false;
      if (VarOps::ToBool(FCondition->GetValue()) != FInverseCondition) break;
    }
  });
  p->BreakCalled = false;
}

TfsWhileStmt::~TfsWhileStmt() { delete FCondition; }

void TfsWhileStmt::Execute() {
  EnterStatement();
  if (FProgram->Terminated) return;
  TfsScript* p = FProgram;
  for (;;) {
    bool go = false;
    Guarded([&] { go = VarOps::ToBool(FCondition->GetValue()); });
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
  const bool chars = FVariable->Typ() == fvtChar;
  auto ordinal = [chars](const vcl::Variant& AValue) {
    if (chars && vcl::VarIsStr(AValue)) {
      vcl::String s = AValue.AsString();
      if (s.size() == 1) return static_cast<vcl::Integer>(s[0]);
    }
    return AValue.AsInteger();
  };
  vcl::Integer from = 0, to = 0;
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
    vcl::Int64 passes = FDown ? static_cast<vcl::Int64>(from) - to + 1 : static_cast<vcl::Int64>(to) - from + 1;
    vcl::Int64 i = from;
    vcl::Variant& value = FVariable->Value();
    for (vcl::Int64 n = 0; n < passes; ++n) {
      value = chars ? vcl::Variant(vcl::String(1, static_cast<char16_t>(i))) : vcl::Variant(static_cast<vcl::Integer>(i));
      RunBlock();
      if (p->BreakCalled || p->ExitCalled || p->Terminated) break;
      p->ContinueCalled = false;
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
      ErrorReported() = false;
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
