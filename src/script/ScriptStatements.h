// Statements: a compiled script is a tree of statement objects. The main block of a script and the
// body of every routine are blocks; every control structure owns the blocks it runs.
//
// Every statement but break and continue first runs the per-statement step (EnterStatement): it
// moves the call stack's position, reports the line to the nearest OnRunLine and raises an exception
// the host requested. A failing statement reports its error once (ReportError: the innermost
// statement wins) and raises it again. Break, continue and exit are flags of the program that the
// blocks and loops consume; Terminated makes every statement that starts return at once.
#pragma once

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "script/ScriptItems.h"

namespace script {

class TfsCustomExpression;
class TfsDesignator;
class TfsExpressionNode;
class TfsOperatorNode;
class TfsPathDesignator;
class TfsSetExpression;

/// A block: runs its children in order.
class TfsStatement : public TfsItemList {
 public:
  TfsStatement(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos);
  /// Runs the children; stops before a child when Terminated, after one when break, continue or
  /// exit was called. Clears the thread's error-reported flag first.
  virtual void Execute();
  /// The child statement at AIndex.
  TfsStatement* GetStatement(vcl::Integer AIndex) const { return static_cast<TfsStatement*>(FItems[static_cast<size_t>(AIndex)]); }
  const vcl::String& SourcePos() const { return FSourcePos; }
  const vcl::String& UnitName() const { return FUnitName; }
  TfsScript* Program() const { return FProgram; }
  // A change of the children (a script cleared and compiled again) asks IntBlock anew.
  void Clear() override;
  void Add(TfsItemList* AItem) override;
  void Remove(TfsItemList* AItem) override;

 protected:
  /// The per-statement step; reports and re-raises a pending exception.
  void EnterStatement();
  /// The per-statement step when somebody observes or an exception is pending.
  [[gnu::noinline]] void EnterWatched();
  /// Calls OnError once per run with this statement's position.
  void ReportError(const vcl::String& AMessage);
  /// Runs AWork; an exception of the class library's family is reported and raised again.
  template <class F>
  void Guarded(F&& AWork);
  void RunBlock() { TfsStatement::Execute(); }
  /// Whether every child is an assignment with a small step (TfsAssignmentStmt::RunIntStep):
  /// none calls a routine or jumps. Decided at the first run, when the children are all made, and
  /// again after they change.
  bool IntBlock() {
    if (FIntBlock == kUndecided) DecideIntBlock();
    return FIntBlock != kNoIntBlock;
  }
  void DecideIntBlock();
  // IntBlock's answers: every child an Integer variable's step (RunIntPlain), or some an element's.
  enum : signed char { kUndecided = -1, kNoIntBlock, kIntVariables, kIntElements };

  TfsScript* FProgram;
  vcl::String FSourcePos;
  vcl::String FUnitName;
  // IntBlock's answer, kUndecided until it is asked.
  signed char FIntBlock = kUndecided;
};

/// x := expression (and the compound forms x += y, -=, *=, /=: AOp '+', '-', '*', '/').
///
/// A text variable given x := x + a (+ b ...), whose right side changes no variable
/// (TfsCustomExpression::MayWrite), has the parts added to its text in place when they are texts, so
/// building a text by appending takes time in proportion to its length. Other parts go through VarOps
/// as the operators would, with the same result.
class TfsAssignmentStmt : public TfsStatement {
 public:
  TfsAssignmentStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                    char AOp = ' ');
  ~TfsAssignmentStmt() override;
  void Execute() override;
  /// Takes over the target and the expression.
  void SetParts(TfsDesignator* ADesignator, TfsCustomExpression* AExpression);
  /// Points the statement at the target variable and the single operand directly when it can.
  void Optimize();
  TfsDesignator* Designator() const { return FDesignator; }
  TfsCustomExpression* Expression() const { return FExpression; }
  char Op() const { return FOp; }
  void SetOp(char AOp) { FOp = AOp; }
  /// Whether the statement has the small step of RunIntPlain: an Integer variable given (or
  /// added, subtracted, multiplied by) an expression of the integer road, which reads constants and
  /// variables and calls nothing.
  bool IntPlain() const { return FIntPlain; }
  /// The statement by its small step, without the statement's own step (the caller knows that
  /// nobody observes, that no exception is pending and that the run goes on); False when it gave up
  /// and changed nothing (then Execute does it). Errors are reported at this statement.
  bool RunIntPlain();
  /// Whether the statement has a small step that reads and calls nothing else: RunIntPlain's, or
  /// an Integer element (its indexes on the integer road) given a value of the road.
  bool IntStep() const { return FIntPlain || FIntPathPlain; }
  /// RunIntPlain for either small step.
  bool RunIntStep() { return FIntPlain ? RunIntPlain() : RunIntPath(); }

 private:
  TfsDesignator* FDesignator = nullptr;
  TfsCustomExpression* FExpression = nullptr;
  TfsCustomVariable* FVar = nullptr;
  TfsCustomVariable* FExpr = nullptr;
  // An Integer variable or parameter given integer arithmetic, an integer variable or a constant:
  // the value is computed without a Variant.
  TfsExpressionNode* FIntRoot = nullptr;
  // FIntRoot set and RoadInt may read it (it reads no routine's result): RunIntPlain's small step.
  bool FIntPlain = false;
  // The target when it is an Integer element of an array or record variable and FIntRoot its value.
  TfsPathDesignator* FIntPath = nullptr;
  // FIntPath set and its indexes on the integer road too: the assignment calls no routine.
  bool FIntPathPlain = false;
  // A path read by FIntRoot that arrives at FIntPath's element (b[k] := b[k] + 1): the value's
  // reading located it already, and nothing changed since.
  TfsPathDesignator* FReadPath = nullptr;
  // A text variable appended to: the operands added to it, left to right.
  TfsStringVariable* FAppendTo = nullptr;
  std::vector<TfsExpressionNode*> FAppendParts;
  char FOp;

  void Append();
  /// Execute after the statement's own step, by every road.
  [[gnu::noinline]] void ExecuteFully();
  /// The assignment by the general road.
  void Assign();
  /// The assignment to an Integer variable by FIntRoot; False when the general road must do it
  /// (nothing was changed then).
  bool AssignInteger();
  /// The assignment to FIntPath by FIntRoot; False when the general road must do it (nothing was
  /// changed then).
  bool AssignPathInteger();
  /// RunIntPlain's contract for the assignment to FIntPath (FIntPathPlain): the value and the
  /// target's indexes read on the integer road alone.
  [[gnu::noinline]] bool RunIntPath();
};

/// A call of a routine or method for its effect ('+'/'-' modificator: increment, decrement).
class TfsCallStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsCallStmt() override;
  void Execute() override;
  void SetDesignator(TfsDesignator* ADesignator) { FDesignator = ADesignator; }
  void SetModificator(const vcl::String& AValue) { FModificator = AValue; }

 private:
  TfsDesignator* FDesignator = nullptr;
  vcl::String FModificator;
};

/// if: the then-part is the own child list.
class TfsIfStmt : public TfsStatement {
 public:
  TfsIfStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos);
  ~TfsIfStmt() override;
  void Execute() override;
  void SetCondition(TfsCustomExpression* AValue);
  TfsStatement* ElseStmt() const { return FElseStmt.get(); }

 private:
  TfsCustomExpression* FCondition = nullptr;
  // The condition's root when it compares two values: its result is taken without a Variant.
  TfsOperatorNode* FComparison = nullptr;
  std::unique_ptr<TfsStatement> FElseStmt;
};

/// One branch of a case: its statements are its child list.
class TfsCaseSelector : public TfsStatement {
 public:
  TfsCaseSelector(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
                  TfsSetExpression* ASet);
  ~TfsCaseSelector() override;
  /// True when the branch's labels hold AValue.
  bool Check(const vcl::Variant& AValue);
  /// The labels' ranges when they are all integer constants; null otherwise.
  const std::vector<std::pair<vcl::Int64, vcl::Int64>>* IntegerRanges();

 private:
  TfsSetExpression* FSetExpression;
};

/// case: the children are the selectors, tried in order.
class TfsCaseStmt : public TfsStatement {
 public:
  TfsCaseStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos);
  ~TfsCaseStmt() override;
  void Execute() override;
  void SetCondition(TfsCustomExpression* AValue) { FCondition = AValue; }
  TfsStatement* ElseStmt() const { return FElseStmt.get(); }

 private:
  TfsCustomExpression* FCondition = nullptr;
  std::unique_ptr<TfsStatement> FElseStmt;
  // For an Integer condition when every branch's labels are integer constants (read at the first
  // such run): the branch taken for each value from FTableLow on (-1 the else part), or, when the
  // labels spread too far for a table, their ranges with the branch, in the branches' order.
  enum class TLabels : vcl::Byte { Unknown, Other, Table, Ranges };
  TLabels FLabels = TLabels::Unknown;
  vcl::Int64 FTableLow = 0;
  std::vector<vcl::Integer> FTable;
  struct TLabelRange {
    vcl::Int64 Low, High;
    vcl::Integer Branch;
  };
  std::vector<TLabelRange> FLabelRanges;
  void ReadLabels();
  /// The branch (an index of the children) of AKey, -1 for the else part; FLabels is Table or Ranges.
  vcl::Integer BranchOf(vcl::Int64 AKey) const;
};

/// repeat-until (AInverse False) and do-while (True).
class TfsRepeatStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsRepeatStmt() override;
  void Execute() override;
  void SetCondition(TfsCustomExpression* AValue, bool AInverse);

 private:
  TfsCustomExpression* FCondition = nullptr;
  TfsOperatorNode* FComparison = nullptr;  // as TfsIfStmt's
  bool FInverseCondition = false;
};

class TfsWhileStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWhileStmt() override;
  void Execute() override;
  void SetCondition(TfsCustomExpression* AValue);

 private:
  TfsCustomExpression* FCondition = nullptr;
  TfsOperatorNode* FComparison = nullptr;  // as TfsIfStmt's
};

/// for v := a to/downto b over an integer, enumeration or Char variable (a Char counts through the
/// character codes of its bounds): the pass count is fixed before the first pass; the counter is
/// written straight into the variable's stored value.
class TfsForStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsForStmt() override;
  void Execute() override;
  void SetParts(TfsCustomVariable* AVariable, TfsCustomExpression* ABegin, TfsCustomExpression* AEnd, bool ADown) {
    FVariable = AVariable;
    FBeginValue = ABegin;
    FEndValue = AEnd;
    FDown = ADown;
  }

 private:
  TfsCustomExpression* FBeginValue = nullptr;
  TfsCustomExpression* FEndValue = nullptr;
  bool FDown = false;
  TfsCustomVariable* FVariable = nullptr;
};

/// One handler of an except part, "on E: EClass do statement": the statement is its child list; the
/// name E (optional) is a variable the handler owns, holding the exception object while it runs.
class TfsOnHandler : public TfsStatement {
 public:
  TfsOnHandler(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos,
               const vcl::String& AClassName, TfsCustomVariable* AVariable);
  ~TfsOnHandler() override;
  const vcl::String& ClassName() const { return FClassName; }
  TfsCustomVariable* Variable() const { return FVariable; }

 private:
  vcl::String FClassName;
  TfsCustomVariable* FVariable;
};

/// try-except (AIsExcept True) and try-finally; the protected part is the own child list.
/// An except part is either statements (ExceptStmt) or handlers (Handlers: the first whose class
/// the error is of runs) with ExceptStmt as their else part; an error no handler takes and no else
/// part handles is raised again, as it was.
class TfsTryStmt : public TfsStatement {
 public:
  TfsTryStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos);
  void Execute() override;
  void SetIsExcept(bool AValue) { FIsExcept = AValue; }
  TfsStatement* ExceptStmt() const { return FExceptStmt.get(); }
  /// The handlers (TfsOnHandler) of the except part, as children; none for a plain except part.
  TfsStatement* Handlers() const { return FHandlers.get(); }
  /// Whether the handlers have an else part.
  void SetHasElse(bool AValue) { FHasElse = AValue; }
  /// The error the except part is handling while it runs; null otherwise.
  std::exception_ptr Caught() const { return FCaught; }

 private:
  void Handle(const vcl::String& AClassName, const vcl::String& AMessage);
  bool FIsExcept = false;
  bool FHasElse = false;
  std::unique_ptr<TfsStatement> FExceptStmt;
  std::unique_ptr<TfsStatement> FHandlers;
  std::exception_ptr FCaught;
};

/// raise <object>: raises the error of an exception object (ScriptExceptions.h).
class TfsRaiseObjectStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsRaiseObjectStmt() override;
  void Execute() override;
  void SetObject(TfsCustomExpression* AValue) { FObject = AValue; }

 private:
  TfsCustomExpression* FObject = nullptr;
};

class TfsStructType;

/// The first statement of a routine with structured locals, a structured result or open array
/// parameters: gives the locals and the result the zero of their type and the open arrays bounds
/// from 0 on every call. It has no line of its own (no statement step).
class TfsInitStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void AddZero(TfsCustomVariable* AVariable, TfsStructType* AType) { FZero.push_back({AVariable, AType}); }
  void AddZeroBased(TfsCustomVariable* AParam) { FZeroBased.push_back(AParam); }
  bool Empty() const { return FZero.empty() && FZeroBased.empty(); }
  void Execute() override;

 private:
  std::vector<std::pair<TfsCustomVariable*, TfsStructType*>> FZero;
  std::vector<TfsCustomVariable*> FZeroBased;
};

/// SetLength(a, n1, n2, ...) of a dynamic array (ScriptTypes.h SetArrayLength), or SetLength(s, n)
/// of a text (kept up to n characters, new ones #0).
class TfsSetLengthStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsSetLengthStmt() override;
  void Execute() override;
  /// Takes over the target and the lengths; AType is the target's type, null for a text.
  void SetParts(TfsDesignator* ATarget, std::vector<TfsCustomExpression*> ALengths, TfsStructType* AType) {
    FTarget = ATarget;
    FLengths = std::move(ALengths);
    FType = AType;
  }

 private:
  TfsDesignator* FTarget = nullptr;
  std::vector<TfsCustomExpression*> FLengths;
  TfsStructType* FType = nullptr;
};

/// raise without an operand, inside an except part: raises again the error that part handles.
class TfsRaiseStmt : public TfsStatement {
 public:
  TfsRaiseStmt(TfsScript* AProgram, const vcl::String& AUnitName, const vcl::String& ASourcePos, TfsTryStmt* ATry)
      : TfsStatement(AProgram, AUnitName, ASourcePos), FTry(ATry) {}
  void Execute() override;

 private:
  TfsTryStmt* FTry;  // the try statement whose except part holds this statement
};

class TfsBreakStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};

class TfsContinueStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};

class TfsExitStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};

/// with: stores the designator's value in its variable; the body that follows resolves names
/// through that variable.
class TfsWithStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWithStmt() override;
  void Execute() override;
  void SetParts(TfsDesignator* ADesignator, TfsCustomVariable* AVariable) {
    FDesignator = ADesignator;
    FVariable = AVariable;
  }

 private:
  TfsDesignator* FDesignator = nullptr;
  TfsCustomVariable* FVariable = nullptr;
};

/// The thread's "error already reported" flag of the current run.
bool& ErrorReported();

}  // namespace script
