/*
 * Builds, types and evaluates the expression trees of scripts. The caller feeds operands and
 * operators in source order, the tree is kept ordered by priority as it grows, and Finalize types
 * it from the leaves up and then compiles its 32-bit integer parts. Evaluation relies on the flags
 * that typing leaves on the nodes, so Finalize comes before it. Integer parts are tried first as
 * compiled steps or as a walk over the nodes; where that gives up it returns False and the value
 * is worked out again with Variants. Set operators work on 256-bit sets.
 */
#include "script/ScriptExpressions.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptDesignators.h"
#include "script/VariantOps.h"

namespace script {

// ---- nodes ----

void TfsExpressionNode::AttachChild(TfsExpressionNode* ANode) {
  // The left side is filled first, so the order of attaching decides which operand a node becomes.
  // With both sides taken the call does nothing, so a slot must be freed with DetachChild before a
  // node can be replaced.
  if (!FLeft)
    FLeft = ANode;
  else if (!FRight)
    FRight = ANode;
  else
    return;
  if (ANode) ANode->FParent = this;
}

// Frees the slot without deleting the node, whose ownership passes to the caller. Its parent
// pointer stays as it was until AttachChild or the caller sets it.
void TfsExpressionNode::DetachChild(TfsExpressionNode* ANode) {
  if (FLeft == ANode)
    FLeft = nullptr;
  else if (FRight == ANode)
    FRight = nullptr;
}

namespace {
// Value types not listed, Null among them, count as fvtInt.
TfsVarType TypeOfValue(const vcl::Variant& AV) {
  switch (AV.VarType()) {
    case vcl::varBoolean: return fvtBool;
    case vcl::varSingle: case vcl::varDouble: case vcl::varCurrency: return fvtFloat;
    case vcl::varInt64: return fvtInt64;
    case vcl::varOleStr: case vcl::varString: case vcl::varUString: return fvtString;
    default: return fvtInt;
  }
}
}  // namespace

// Only a 32-bit Integer goes on the integer road. An Int64 literal stays off it, because the
// road's operands and results are 32 bits wide.
TfsOperandNode::TfsOperandNode(const vcl::Variant& AValue) : TfsExpressionNode(TypeOfValue(AValue), 0) {
  FValue = AValue;
  FIsInt = AValue.VarType() == vcl::varInteger;
  if (FIsInt) FInt = AValue.AsInteger();
  FIntRoad = FIsInt ? irConst : irNone;
  FRoadInt = FInt;
  FIntConstant = VarOps::IsInteger(AValue);
}

namespace {
// Out of line, so that the code of the throw is not copied wherever IntStep is inlined.
[[noreturn]] [[gnu::noinline]] void RaiseDivByZero() { throw vcl::EDivByZero(u"Division by zero"); }

/// AX op AY for + - * div mod in 64 bits, so that no step overflows; division by zero raises.
inline vcl::Int64 IntStep(TfsOperatorType AOp, vcl::Integer AX, vcl::Integer AY) {
  const vcl::Int64 a = AX, b = AY;
  switch (AOp) {
    case opPlus: return a + b;
    case opMinus: return a - b;
    case opMul: return a * b;
    // In 32 bits (a quicker division) but for -1, whose quotient of INT32_MIN leaves 32 bits.
    case opDivInt:
      if (AY == 0) RaiseDivByZero();
      // -2147483648 div -1 gives 2147483648 here, which the callers then find to be beyond 32
      // bits.
      return AY == -1 ? -a : AX / AY;
    default:
      if (AY == 0) RaiseDivByZero();
      // A remainder by -1 is 0 for every dividend. Working it out with % would be undefined for
      // INT32_MIN, whose quotient does not fit.
      return AY == -1 ? 0 : AX % AY;
  }
}

/// |AValue| as an unsigned number (2^31 for the least Integer).
constexpr vcl::Cardinal Magnitude(vcl::Integer AValue) {
  // The subtraction is done unsigned, where it wraps: 0 - 0x80000000 is 2^31. Negating INT32_MIN
  // as a signed number would overflow.
  return AValue < 0 ? 0u - static_cast<vcl::Cardinal>(AValue) : static_cast<vcl::Cardinal>(AValue);
}

/// AX div AD or AX mod AD (AOp) for |AD| >= 2, by AMagic = 2^64 div |AD| + 1: |AX| div |AD| is the high
/// half of AMagic * |AX| for every 32-bit |AX|. The quotient truncates toward zero and the remainder
/// takes the dividend's sign, as div and mod do.
inline vcl::Integer MagicStep(TfsOperatorType AOp, vcl::Integer AX, vcl::Integer AD, vcl::UInt64 AMagic) {
  // For -7 and 2 the magic is 2^63 and ux is 7: 7 * 2^63 shifted right by 64 gives uq = 3. The
  // signs differ, so div returns -3; mod takes 7 - 3 * 2 = 1 and returns -1, with the dividend's
  // sign.
  const vcl::Cardinal ux = Magnitude(AX);
  const vcl::Cardinal uq = static_cast<vcl::Cardinal>((static_cast<unsigned __int128>(AMagic) * ux) >> 64);
  if (AOp == opMod) {
    const vcl::Cardinal ud = Magnitude(AD);
    const auto r = static_cast<vcl::Integer>(ux - uq * ud);  // below |AD| <= 2^31
    return AX < 0 ? -r : r;
  }
  const auto q = static_cast<vcl::Integer>(uq);  // at most 2^30
  return (AX < 0) != (AD < 0) ? -q : q;
}
}  // namespace

namespace {
/// The length of a text variable's text; False when it is read through an event or too long.
inline bool ReadTextLength(TfsCustomVariable* AText, vcl::Integer& AValue) {
  // A variable read through an event has its value made by that event, so the stored text must not
  // be measured. The cast below needs a TfsStringVariable, which the TfsDesignatorNode constructor
  // has checked.
  if (AText->OnGetVarValue()) return false;
  const size_t n = static_cast<TfsStringVariable*>(AText)->Str().size();
  if (n > static_cast<size_t>(INT32_MAX)) return false;
  AValue = static_cast<vcl::Integer>(n);
  return true;
}
}  // namespace

// ---- the integer road compiled ----
//
// The top node of a subtree of the integer road (and a value comparison of two sides on it) holds
// the subtree as steps in the order RoadInt's walk takes them: each step reads two operands (an
// Integer constant, a stored variable or the result of an earlier step) and works out one operator
// by a function made for that very combination of operands and operator, so a subtree costs one
// indirect call per operator and no test of node kinds. A step gives up where the walk does (a
// variable holding no Integer or read through an event, a result beyond 32 bits) and raises where
// it raises (division by zero): a variable on the left of a subtree that may raise is read by a
// step of its own before that subtree's steps, so the walk's order of giving up and raising holds.

enum TfsStepOperand : vcl::Byte { soConst, soVariable, soStep };
// The values are the indices into the inner arrays of kStepRuns, so spCount, which gives their
// size, must stay last.
enum TfsStepOp : vcl::Byte {
  spAdd, spSub, spMul, spDiv, spMod, spDivMagic, spModMagic, spGreat, spLess, spLessEq, spGreatEq, spNonEq, spEq,
  spInMask, spCount
};

struct TfsIntStep {
  TfsIntStepRun Run = nullptr;
  // Set for an operand that is a variable and null otherwise; the steps of AddSingle read their
  // text, path or variable through LeftVar.
  TfsCustomVariable* LeftVar = nullptr;
  TfsCustomVariable* RightVar = nullptr;
  // The multiplier of MagicStep for the two magic operators, the 64 bits of the set for spInMask,
  // and 0 for the others.
  vcl::UInt64 Magic = 0;
  vcl::Integer Left = 0, Right = 0;  // a constant, or the number of the step whose result is read
};

struct TfsIntCode {
  // Sets the size of the result array that RunSteps keeps on the stack. A subtree that needs a
  // 65th step does not compile, and CompileRoads then tries its smaller parts.
  static constexpr size_t kMaxSteps = 64;
  // Where a value will be found when the code runs: Word is the constant itself or the number of
  // an earlier step, and Var is used for a variable only.
  struct TOperand {
    TfsStepOperand Kind = soConst;
    vcl::Integer Word = 0;
    TfsCustomVariable* Var = nullptr;
  };
  std::vector<TfsIntStep> Steps;

  /// The value of the compiled subtree (or 1 / 0 for a comparison); False where RoadInt gives up.
  [[gnu::always_inline]] bool Run(vcl::Integer& AValue) const {
    // A lone step has no earlier step to read from, so it gets no result array.
    if (Steps.size() == 1) return Steps[0].Run(Steps[0], nullptr, AValue);
    return RunSteps(AValue);
  }
  [[gnu::noinline]] bool RunSteps(vcl::Integer& AValue) const {
    vcl::Integer results[kMaxSteps];
    const size_t n = Steps.size();
    // One forward pass is enough: the steps of an operand are added before the step that reads
    // them, so a step refers to lower numbers only, and the last one holds the value of the whole
    // subtree.
    for (size_t i = 0; i < n; ++i)
      if (!Steps[i].Run(Steps[i], results, results[i])) return false;
    AValue = results[n - 1];
    return true;
  }
  /// The steps of ANode's subtree (ACompare: of its comparison); null when it does not compile.
  static std::unique_ptr<TfsIntCode, TfsIntCodeDelete> Compile(const TfsExpressionNode* ANode, bool ACompare);
  /// The steps of `ALeft in` a set of the elements 0..63 given by AMask; null when they do not compile.
  static std::unique_ptr<TfsIntCode, TfsIntCodeDelete> CompileIn(const TfsExpressionNode* ALeft, vcl::UInt64 AMask);

 private:
  bool Emit(const TfsExpressionNode* ANode, TOperand& AOut);
  /// Whether a step of ANode's subtree may raise (a division by what is not a constant of 2 or more).
  static bool MayRaise(const TfsExpressionNode* ANode);
  bool EmitPair(const TfsExpressionNode* ALeft, const TfsExpressionNode* ARight, TOperand& AL, TOperand& AR);
  bool Add(TfsStepOp AOp, const TOperand& AL, const TOperand& AR, vcl::UInt64 AMagic, TOperand& AOut);
  bool AddSingle(bool (*ARun)(const TfsIntStep&, const vcl::Integer*, vcl::Integer&), TfsCustomVariable* AVar,
                 TOperand& AOut);
};

namespace {

// K is known at compile time, so the chosen branch alone remains in the step. AResults is touched
// for soStep only and may be null for the other kinds.
template <int K>
[[gnu::always_inline]] inline bool ReadStepOperand(vcl::Integer AWord, TfsCustomVariable* AVar,
                                                   const vcl::Integer* AResults, vcl::Integer& AValue) {
  if constexpr (K == soConst) {
    AValue = AWord;
    return true;
  } else if constexpr (K == soStep) {
    AValue = AResults[AWord];
    return true;
  } else {
    return ReadIntegerVariable(AVar, AValue);
  }
}

template <int L, int R, int Op>
bool RunStep(const TfsIntStep& AStep, const vcl::Integer* AResults, vcl::Integer& AValue) {
  vcl::Integer x = 0, y = 0;
  // The left operand is read first, and when it gives up the right one is not read, as in
  // RoadWalk.
  if (!ReadStepOperand<L>(AStep.Left, AStep.LeftVar, AResults, x) ||
      !ReadStepOperand<R>(AStep.Right, AStep.RightVar, AResults, y))
    return false;
  if constexpr (Op == spGreat) {
    AValue = x > y;
  } else if constexpr (Op == spLess) {
    AValue = x < y;
  } else if constexpr (Op == spLessEq) {
    AValue = x <= y;
  } else if constexpr (Op == spGreatEq) {
    AValue = x >= y;
  } else if constexpr (Op == spNonEq) {
    AValue = x != y;
  } else if constexpr (Op == spEq) {
    AValue = x == y;
  } else if constexpr (Op == spInMask) {
    // The range is tested before the shift, because shifting 64 bits by a negative count or by 64
    // and more is undefined. A number outside 0..63 is simply not in the set.
    AValue = x >= 0 && x <= 63 && ((AStep.Magic >> x) & 1) != 0;
  } else if constexpr (Op == spDivMagic || Op == spModMagic) {
    // Needs no range check: with a divisor of magnitude 2 or more the result fits 32 bits.
    AValue = MagicStep(Op == spDivMagic ? opDivInt : opMod, x, y, AStep.Magic);
  } else {
    vcl::Int64 r = 0;
    if constexpr (Op == spAdd)
      r = static_cast<vcl::Int64>(x) + y;
    else if constexpr (Op == spSub)
      r = static_cast<vcl::Int64>(x) - y;
    else if constexpr (Op == spMul)
      r = static_cast<vcl::Int64>(x) * y;
    else
      r = IntStep(Op == spDiv ? opDivInt : opMod, x, y);
    // False is no error but a request to work the value out another way: 2147483647 + 1 gives up
    // here and becomes an Int64 in TfsOperatorNode::GetInt.
    if (r < INT32_MIN || r > INT32_MAX) return false;
    AValue = static_cast<vcl::Integer>(r);
  }
  return true;
}

bool LoadVariableStep(const TfsIntStep& AStep, const vcl::Integer*, vcl::Integer& AValue) {
  return ReadIntegerVariable(AStep.LeftVar, AValue);
}

bool TextLengthStep(const TfsIntStep& AStep, const vcl::Integer*, vcl::Integer& AValue) {
  return ReadTextLength(AStep.LeftVar, AValue);
}

bool PathStep(const TfsIntStep& AStep, const vcl::Integer*, vcl::Integer& AValue) {
  // The cast holds because PathStep is added for irPath nodes only, whose FRoadVar is a
  // TfsPathDesignator.
  return static_cast<TfsPathDesignator*>(AStep.LeftVar)->ReadInt(AValue);
}

using TStepRun = bool (*)(const TfsIntStep&, const vcl::Integer*, vcl::Integer&);

template <int L, int R, size_t... I>
constexpr std::array<TStepRun, spCount> StepsOf(std::index_sequence<I...>) {
  // Makes one function per operator, placed so that the index in the array is the operator's
  // value.
  return {&RunStep<L, R, static_cast<int>(I)>...};
}

constexpr auto kStepOps = std::make_index_sequence<spCount>();
// By left operand kind * 3 + right operand kind, then by operator.
constexpr std::array<std::array<TStepRun, spCount>, 9> kStepRuns{
    StepsOf<soConst, soConst>(kStepOps),       StepsOf<soConst, soVariable>(kStepOps),
    StepsOf<soConst, soStep>(kStepOps),        StepsOf<soVariable, soConst>(kStepOps),
    StepsOf<soVariable, soVariable>(kStepOps), StepsOf<soVariable, soStep>(kStepOps),
    StepsOf<soStep, soConst>(kStepOps),        StepsOf<soStep, soVariable>(kStepOps),
    StepsOf<soStep, soStep>(kStepOps)};

// Whatever is not listed becomes equality, so this may be called only with the five arithmetic
// operators of the road or with a comparison.
TfsStepOp StepOpOf(TfsOperatorType AOp) {
  switch (AOp) {
    case opPlus: return spAdd;
    case opMinus: return spSub;
    case opMul: return spMul;
    case opDivInt: return spDiv;
    case opMod: return spMod;
    case opGreat: return spGreat;
    case opLess: return spLess;
    case opLessEq: return spLessEq;
    case opGreatEq: return spGreatEq;
    case opNonEq: return spNonEq;
    default: return spEq;
  }
}

}  // namespace

bool TfsIntCode::Add(TfsStepOp AOp, const TOperand& AL, const TOperand& AR, vcl::UInt64 AMagic, TOperand& AOut) {
  if (Steps.size() >= kMaxSteps) return false;
  TfsIntStep step;
  // A variable on the left (1) and an earlier step on the right (2) give 1 * 3 + 2 = 5, the entry
  // StepsOf<soVariable, soStep>.
  step.Run = kStepRuns[static_cast<size_t>(AL.Kind) * 3 + AR.Kind][AOp];
  step.Left = AL.Word;
  step.LeftVar = AL.Var;
  step.Right = AR.Word;
  step.RightVar = AR.Var;
  step.Magic = AMagic;
  Steps.push_back(step);
  // From here on the value is known by the number of the step just added.
  AOut = {soStep, static_cast<vcl::Integer>(Steps.size() - 1), nullptr};
  return true;
}

// Adds a step that loads one value and has no operator. Its run function reads LeftVar alone.
bool TfsIntCode::AddSingle(TStepRun ARun, TfsCustomVariable* AVar, TOperand& AOut) {
  if (Steps.size() >= kMaxSteps) return false;
  TfsIntStep step;
  step.Run = ARun;
  step.LeftVar = AVar;
  Steps.push_back(step);
  AOut = {soStep, static_cast<vcl::Integer>(Steps.size() - 1), nullptr};
  return true;
}

// In `a + b div c` the division has a step of its own, while a would be read only by the step of
// the addition. With c = 0 and a holding a text, the division would then raise although the walk
// gives up at a before it divides; the extra load step keeps that order.
bool TfsIntCode::EmitPair(const TfsExpressionNode* ALeft, const TfsExpressionNode* ARight, TOperand& AL,
                          TOperand& AR) {
  if (!Emit(ALeft, AL)) return false;
  // A variable on the left is read before a right side that may raise, as the walk reads it.
  if (AL.Kind == soVariable && MayRaise(ARight) && !AddSingle(&LoadVariableStep, AL.Var, AL)) return false;
  return Emit(ARight, AR);
}

bool TfsIntCode::MayRaise(const TfsExpressionNode* ANode) {
  qrl::CheckNesting();
  if (ANode->FIntRoad == TfsExpressionNode::irPath) return true;  // outside the bounds
  if (ANode->FIntRoad != TfsExpressionNode::irArith) return false;
  // A magic multiplier exists for a constant divisor of magnitude 2 or more, which cannot raise.
  // Divisors of 0, 1 and -1 have none and count as able to raise, which costs at most one extra
  // load step.
  return ((ANode->FRoadOp == opDivInt || ANode->FRoadOp == opMod) && !ANode->FRoadMagic) || MayRaise(ANode->FLeft) ||
         MayRaise(ANode->FRight);
}

// Tells in AOut where the value of ANode will be found. Constants and variables need no step,
// since the step that uses them reads them directly; lengths, paths and operators add one. `a * 2
// + b` becomes step 0 for a * 2 and step 1 for step 0 plus b.
bool TfsIntCode::Emit(const TfsExpressionNode* ANode, TOperand& AOut) {
  qrl::CheckNesting();
  switch (ANode->FIntRoad) {
    case TfsExpressionNode::irConst: AOut = {soConst, ANode->FRoadInt, nullptr}; return true;
    case TfsExpressionNode::irVariable: AOut = {soVariable, 0, ANode->FRoadVar}; return true;
    case TfsExpressionNode::irTextLength: return AddSingle(&TextLengthStep, ANode->FRoadVar, AOut);
    case TfsExpressionNode::irPath: return AddSingle(&PathStep, ANode->FRoadVar, AOut);
    case TfsExpressionNode::irArith: {
      TOperand l, r;
      if (!EmitPair(ANode->FLeft, ANode->FRight, l, r)) return false;
      const TfsStepOp op = !ANode->FRoadMagic ? StepOpOf(ANode->FRoadOp)
                         : ANode->FRoadOp == opDivInt ? spDivMagic
                                                      : spModMagic;
      return Add(op, l, r, ANode->FRoadMagic, AOut);
    }
    default: return false;
  }
}

std::unique_ptr<TfsIntCode, TfsIntCodeDelete> TfsIntCode::Compile(const TfsExpressionNode* ANode, bool ACompare) {
  std::unique_ptr<TfsIntCode, TfsIntCodeDelete> code(new TfsIntCode);
  TOperand out;
  // A comparison node is not irArith, so Emit would refuse it; its two sides are emitted here and
  // the comparison is added as the last step.
  if (ACompare) {
    TOperand l, r;
    if (!code->EmitPair(ANode->FLeft, ANode->FRight, l, r) ||
        !code->Add(StepOpOf(static_cast<const TfsOperatorNode*>(ANode)->Op()), l, r, 0, out))
      return nullptr;
  } else if (!code->Emit(ANode, out) || out.Kind != soStep) {
    // A bare constant or variable gives no step and so nothing to run. The half-built code is
    // freed by its pointer.
    return nullptr;
  }
  return code;
}

std::unique_ptr<TfsIntCode, TfsIntCodeDelete> TfsIntCode::CompileIn(const TfsExpressionNode* ALeft, vcl::UInt64 AMask) {
  std::unique_ptr<TfsIntCode, TfsIntCodeDelete> code(new TfsIntCode);
  TOperand l, out;
  // spInMask takes its set from the mask, so the right operand is just a constant 0 that fills the
  // place.
  if (!code->Emit(ALeft, l) || !code->Add(spInMask, l, TOperand{}, AMask, out)) return nullptr;
  return code;
}

TfsExpressionNode::~TfsExpressionNode() {
  // A tree as deep as a long expression is taken apart node by node, not by nested destructors.
  std::vector<TfsExpressionNode*> pending;
  auto take = [&pending](TfsExpressionNode*& ANode) {
    // The child pointers are cleared as they are taken, so each node deleted below has no children
    // left and its destructor does not recurse.
    if (ANode) pending.push_back(std::exchange(ANode, nullptr));
  };
  take(FLeft);
  take(FRight);
  while (!pending.empty()) {
    TfsExpressionNode* node = pending.back();
    pending.pop_back();
    take(node->FLeft);
    take(node->FRight);
    delete node;
  }
}

// ACovered tells that the code of a node above already includes this subtree, so compiling it
// again would bring nothing. Where a road node is not covered and does not compile, its children
// are tried on their own. Needs the flags that TypeOf sets.
void TfsExpressionNode::CompileRoads(bool ACovered) {
  // The walks of a closed tree go as deep as the tree (a long expression: a thousand levels).
  qrl::CheckNesting();
  auto* op = dynamic_cast<TfsOperatorNode*>(this);
  const bool compare = op && op->FIntCompare;
  const bool road = FIntRoad == irArith || compare;
  // The method may run again on a tree whose cover has changed, as Optimize does, so old code goes
  // first.
  FRoadCode.reset();
  if (road && !ACovered) FRoadCode = TfsIntCode::Compile(this, compare);
  // `in` a set constructor of Integer constants within 0..63, the left side on the road.
  vcl::UInt64 mask = 0;
  if (op && op->Op() == opIn && op->FRightSet && FLeft && FLeft->OnIntRoad() &&
      op->FRightSet->SetExpression()->IntegerMask(mask))
    FRoadCode = TfsIntCode::CompileIn(FLeft, mask);
  // Both point into or come from FRoadCode and are valid only as long as it is not replaced, which
  // is why they are set anew together with it.
  FRoadStep = FRoadCode && FRoadCode->Steps.size() == 1 ? &FRoadCode->Steps[0] : nullptr;
  FRoadStepRun = FRoadStep ? FRoadStep->Run : nullptr;
  // An `in` node does not cover its left side even when its mask code compiled, so that side gets
  // code of its own for the times when the set test falls back.
  const bool covers = road && (ACovered || FRoadCode);
  if (FLeft) FLeft->CompileRoads(covers);
  if (FRight) FRight->CompileRoads(covers);
}

// Compares structure, not algebra: `a + b` and `b + a` count as different, and a node off the road
// equals nothing, not even itself. True means that both subtrees read the same places with the
// same operators.
bool TfsExpressionNode::SameRoadValue(const TfsExpressionNode& AOther) const {
  qrl::CheckNesting();
  if (FIntRoad != AOther.FIntRoad) return false;
  switch (FIntRoad) {
    case irConst: return FRoadInt == AOther.FRoadInt;
    case irVariable:
    case irTextLength: return FRoadVar == AOther.FRoadVar;
    case irPath:
      return static_cast<const TfsPathDesignator*>(FRoadVar)->SamePlace(*static_cast<const TfsPathDesignator*>(AOther.FRoadVar));
    case irArith:
      return FRoadOp == AOther.FRoadOp && FRoadMagic == AOther.FRoadMagic && FLeft->SameRoadValue(*AOther.FLeft) &&
             FRight->SameRoadValue(*AOther.FRight);
    default: return false;
  }
}

// Searches the left side first and returns the first path that names the same place, or null. The
// designator still belongs to its node.
TfsPathDesignator* TfsExpressionNode::RoadPathLike(const TfsPathDesignator& APath) const {
  if (FIntRoad == irPath) {
    auto* path = static_cast<TfsPathDesignator*>(FRoadVar);
    return path->SamePlace(APath) ? path : nullptr;
  }
  if (FIntRoad != irArith) return nullptr;
  qrl::CheckNesting();
  if (TfsPathDesignator* path = FLeft->RoadPathLike(APath)) return path;
  return FRight->RoadPathLike(APath);
}

// Answers the two cheapest kinds without a further call. RoadWalk sends these kinds back here, and
// that ends at once because they do not reach RoadInt.
inline bool TfsExpressionNode::RoadOperand(vcl::Integer& AValue) const {
  if (FIntRoad == irConst) {
    AValue = FRoadInt;
    return true;
  }
  if (FIntRoad == irVariable) return ReadIntegerVariable(FRoadVar, AValue);
  return RoadInt(AValue);
}

bool TfsExpressionNode::RoadWalk(vcl::Integer& AValue) const {
  switch (FIntRoad) {
    case irConst:
    case irVariable:
      return RoadOperand(AValue);
    case irTextLength: return ReadTextLength(FRoadVar, AValue);
    case irPath: return static_cast<TfsPathDesignator*>(FRoadVar)->ReadInt(AValue);
    case irArith: {
      // Nodes covered by code higher up, and those that did not compile, have no code and are
      // walked.
      if (FRoadCode) return FRoadCode->Run(AValue);
      qrl::CheckNesting();
      vcl::Integer x = 0, y = 0;
      if (!FLeft->RoadOperand(x) || !FRight->RoadOperand(y)) return false;
      if (FRoadMagic) {
        AValue = MagicStep(FRoadOp, x, y, FRoadMagic);
        return true;
      }
      const vcl::Int64 r = IntStep(FRoadOp, x, y);
      // Beyond 32 bits the road gives up, and the caller repeats the work in a wider type.
      if (r < INT32_MIN || r > INT32_MAX) return false;
      AValue = static_cast<vcl::Integer>(r);
      return true;
    }
    default:
      return false;
  }
}

// The contract of the GetInt family: True with the number in AInt when the value is a 32-bit
// Integer, otherwise False with the value in AOther.
bool TfsExpressionNode::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  return IntOrOther(GetValue(), AInt, AOther);
}

bool TfsOperandNode::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  if (FIsInt) {
    AInt = FInt;
    return true;
  }
  AOther.emplace(FValue);
  return false;
}

vcl::Variant TfsDesignatorNode::GetValue() {
  vcl::Integer length = 0;
  // When the length cannot be read in place, the ordinary call below gives the value.
  if (FIntRoad == irTextLength && RoadInt(length)) return vcl::Variant(length);
  return FVar->GetValue();
}

bool TfsDesignatorNode::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  // A routine call goes straight to the designator, which can hand back an Integer without a
  // Variant around it. The other ways are tried from the cheapest to the full read.
  if (FVar == FDesignator && FDesignator->RoutineCall()) return FDesignator->GetInt(AInt, AOther);
  if ((FIntRoad == irTextLength || FIntRoad == irPath) && RoadInt(AInt)) return true;
  if (FStored && ReadIntegerVariable(FVar, AInt)) return true;
  return IntOrOther(FVar->GetValue(), AInt, AOther);
}

TfsDesignatorNode::TfsDesignatorNode(TfsDesignator* ADesignator)
    : TfsOperandNode(vcl::Variant(0)), FDesignator(ADesignator) {
  FVar = ADesignator;
  // For a plain variable the node reads the variable itself and not the designator around it.
  if (dynamic_cast<TfsVariableDesignator*>(ADesignator)) FVar = ADesignator->RefItem();
  // The exact class is compared, since a descendant may override how its value is read, and the
  // quick read would pass that by.
  FStored = typeid(*FVar) == typeid(TfsVariable) || typeid(*FVar) == typeid(TfsParamItem);
  FIntRoad = FStored ? irVariable : irNone;
  FRoadVar = FVar;
  // A constant of the program or of the host (a read-only variable) is as constant as a literal.
  FIntConstant = typeid(*FVar) == typeid(TfsVariable) && FVar->IsReadOnly() &&
                 (FVar->Typ() == fvtInt || FVar->Typ() == fvtInt64);
  // The standard Length of a text variable reads the length in place: the call would copy the
  // text into its parameter only to measure it.
  if (ADesignator->Count() == 1 && ADesignator->Step(0)->Count() == 1)
    if (auto* m = dynamic_cast<TfsMethodHelper*>(ADesignator->Step(0)->Ref()); m && m->TextLength)
      if (auto* text = dynamic_cast<TfsStringVariable*>(ADesignator->Step(0)->Arg(0)->SingleItem())) {
        // FVar is left as it was, so GetValue and GetInt can still make the call when the text
        // cannot be measured in place.
        FIntRoad = irTextLength;
        FRoadVar = text;
      }
  if (typeid(*ADesignator) == typeid(TfsPathDesignator) && static_cast<TfsPathDesignator*>(ADesignator)->IntRoad()) {
    FIntRoad = irPath;
    FRoadVar = ADesignator;
  }
  // The base was built from a placeholder 0, so the real type must be taken from the designator.
  FTyp = ADesignator->Typ();
  FTypeName = ADesignator->TypeName();
}

// The node owns the designator it was given, as TfsSetNode owns its set expression.
TfsDesignatorNode::~TfsDesignatorNode() { delete FDesignator; }

// The base constructor was given 0 and marked the node as an Integer constant. The flags must be
// reset, otherwise the compiler of the road would treat the set as the number 0.
TfsSetNode::TfsSetNode(TfsSetExpression* ASet) : TfsOperandNode(vcl::Variant(0)), FSetExpression(ASet) {
  FTyp = fvtVariant;
  FIntRoad = irNone;
  FIntConstant = false;
}

TfsSetNode::~TfsSetNode() { delete FSetExpression; }

vcl::Variant TfsSetNode::GetValue() { return FSetExpression->GetValue(); }

// ---- the operand-type rule ----

namespace {
// Enumerations count as numbers, so an enumeration may meet an Integer or a float.
bool IsNumeric(TfsVarType AT) { return AT == fvtInt || AT == fvtInt64 || AT == fvtFloat || AT == fvtEnum; }
bool IsText(TfsVarType AT) { return AT == fvtString || AT == fvtChar; }
}  // namespace

bool TypesCompatible(TfsVarType L, TfsVarType R, TfsOperatorType AOp) {
  // The type of a Variant or unknown operand is settled only when the expression runs, so the pair
  // is let through here.
  if (L == fvtVariant || R == fvtVariant || L == fvtUnknown || R == fvtUnknown) return true;
  if (AOp == opIn) return true;
  if (AOp == opNot || AOp == opUnMinus) return L != fvtString && L != fvtChar && L != fvtClass && L != fvtArray;
  if (IsNumeric(L) && IsNumeric(R)) return true;
  if (IsText(L) && IsText(R)) return true;
  if (L == fvtBool && R == fvtBool) return true;
  if (L == fvtClass && R == fvtClass) return true;
  if (L == fvtArray && R == fvtArray) return true;
  return false;
}

// ---- operators ----

namespace {
// A lower Priority binds tighter: `*` (2) goes below `+` (3) in the tree. StrCat marks the plus
// that turns its right side into text.
struct TOperatorText {
  const char16_t* Text;
  TfsOperatorType Op;
  vcl::Integer Priority;
  bool StrCat;
};
// The texts are in upper case because AddOperator looks them up by the upper-cased name.
const TOperatorText kOperators[] = {
    {u" ", opNone, 7, false},          {u">", opGreat, 4, false},        {u"<", opLess, 4, false},
    {u"<=", opLessEq, 4, false},       {u">=", opGreatEq, 4, false},     {u"<>", opNonEq, 4, false},
    {u"=", opEq, 4, false},            {u"+", opPlus, 3, false},         {u"STRCAT", opPlus, 3, true},
    {u"-", opMinus, 3, false},         {u"OR", opOr, 3, false},          {u"XOR", opXor, 3, false},
    {u"*", opMul, 2, false},           {u"/", opDivFloat, 2, false},     {u"DIV", opDivInt, 2, false},
    {u"MOD", opMod, 2, false},         {u"AND", opAnd, 2, false},        {u"SHL", opShl, 2, false},
    {u"SHR", opShr, 2, false},         {u"(", opLeftBracket, 6, false},  {u")", opRightBracket, 5, false},
    {u"NOT", opNot, 1, false},         {u"UNMINUS", opUnMinus, 1, false}, {u"IN", opIn, 4, false},
    {u"IS", opIs, 4, false}};

bool InArray(const vcl::Variant& L, const vcl::Variant& R) {
  // A set held as its bits (a published set property, a mask): element L is bit L.
  if (!vcl::VarIsArray(R)) {
    if (vcl::VarIsNull(R) || vcl::VarIsEmpty(R) || vcl::VarIsStr(R) || vcl::VarIsNull(L) || vcl::VarIsEmpty(L)) return false;
    // Bits outside 0..31 are refused before the shift, since such a mask has 32 of them.
    vcl::Int64 bit = L.AsInt64();
    return bit >= 0 && bit < 32 && ((static_cast<vcl::UInt64>(static_cast<vcl::Cardinal>(SetToMask(R))) >> bit) & 1u) != 0;
  }
  vcl::Integer hi = vcl::VarArrayHighBound(R, 1);
  for (vcl::Integer i = vcl::VarArrayLowBound(R, 1); i <= hi; ++i) {
    vcl::Variant e = vcl::VarArrayGet(R, {i});
    if (vcl::VarIsNull(e)) continue;
    // A range holds its bounds and what lies between; an empty one (5..4) holds nothing.
    if (i < hi - 1 && vcl::VarIsNull(vcl::VarArrayGet(R, {i + 1}))) {
      // The array 1, Null, 3, 7 stands for [1..3, 7]. For L = 2 the test at i = 0 sees 1 <= 2 <= 3
      // and returns True; for L = 7 the range is skipped, i goes on to 3, and 7 is compared as a
      // single element.
      if (e <= L && L <= vcl::VarArrayGet(R, {i + 2})) return true;
      i += 2;
    } else if (L == e) {
      return true;
    }
  }
  return false;
}

bool IsBinaryFloat(const vcl::Variant& AV) { return AV.VarType() == vcl::varDouble || AV.VarType() == vcl::varSingle; }

// Whether one side is an integer and the other a single or double.
bool IntAgainstFloat(const vcl::Variant& AL, const vcl::Variant& AR) {
  return (VarOps::IsInteger(AL) && IsBinaryFloat(AR)) || (IsBinaryFloat(AL) && VarOps::IsInteger(AR));
}

// Climbs two chains: the native parents of the object's class and, for each one the script knows,
// the ancestors of the script class. An object of an unregistered class is thus judged by its
// registered bases. No object or no script gives False.
bool IsClassOf(TfsScript* AScript, const vcl::Variant& AObject, const vcl::String& ATypeName) {
  vcl::TObject* obj = ObjectOf(AObject);
  if (!obj || !AScript) return false;
  for (vcl::TClass c = obj->ClassType(); c; c = c->Parent) {
    TfsClassVariable* cls = AScript->FindAliasClass(c->ClassName());
    while (cls) {
      if (vcl::SameText(cls->TypeName(), ATypeName) || vcl::SameText(cls->Name(), ATypeName)) return true;
      if (cls->Ancestor().empty()) break;
      cls = AScript->FindClass(cls->Ancestor());
    }
  }
  return false;
}
}  // namespace

bool TfsOperatorNode::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  qrl::CheckNesting();
  if (!FIntArith) return TfsExpressionNode::GetInt(AInt, AOther);
  // The road comes first. If it gives up, the operands are read anew below, where each side may
  // turn out to be any Variant.
  if (FIntRoad == irArith && RoadInt(AInt)) return true;
  vcl::Integer x = 0, y = 0;
  std::optional<vcl::Variant> l, r;
  // Both sides are evaluated, left before right, even when the left is no Integer, because the
  // Variant operators below need both.
  bool li = FLeft->GetInt(x, l);
  bool ri = FRight->GetInt(y, r);
  if (li && ri) {
    const vcl::Int64 result = IntStep(FOp, x, y);
    if (result >= INT32_MIN && result <= INT32_MAX) {
      AInt = static_cast<vcl::Integer>(result);
      return true;
    }
    AOther.emplace(result);  // beyond 32 bits the result is an Int64, as VarOps gives it
    return false;
  }
  // One side may have come as a bare number; it is wrapped so that both optionals are filled
  // before they are read.
  if (li) l.emplace(x);
  if (ri) r.emplace(y);
  switch (FOp) {
    case opPlus: AOther.emplace(VarOps::Add(*l, *r)); break;
    case opMinus: AOther.emplace(VarOps::Sub(*l, *r)); break;
    case opMul: AOther.emplace(VarOps::Mul(*l, *r)); break;
    case opDivInt: AOther.emplace(VarOps::IntDiv(*l, *r)); break;
    default: AOther.emplace(VarOps::Mod(*l, *r)); break;
  }
  // An Integer worked out through Variants still goes back as a bare number, so the operator above
  // can stay in integer arithmetic.
  if (AOther->VarType() != vcl::varInteger) return false;
  AInt = AOther->AsInteger();
  return true;
}

namespace {
// Whether the comparison AOp (opGreat to opEq) holds between AX and AY.
template <class T>
bool Holds(TfsOperatorType AOp, const T& AX, const T& AY) {
  // Serves numbers directly and texts through their three-way result compared with 0.
  switch (AOp) {
    case opGreat: return AX > AY;
    case opLess: return AX < AY;
    case opLessEq: return AX <= AY;
    case opGreatEq: return AX >= AY;
    case opNonEq: return AX != AY;
    default: return AX == AY;
  }
}
}  // namespace

bool RunIntCode(const TfsIntCode& ACode, vcl::Integer& AValue) { return ACode.Run(AValue); }

// The type is complete only in this source, so the deletion lives here and the smart pointers to
// it can be declared where it is merely named.
void TfsIntCodeDelete::operator()(TfsIntCode* ACode) const { delete ACode; }

// Evaluates a node marked FTestable to a plain bool, without a Variant for the result. FRightSet
// and the casts to operator nodes rely on that mark, which TypeOf gives only when the children
// fit.
bool TfsOperatorNode::TestOther() {
  qrl::CheckNesting();
  switch (FOp) {
    case opIn: {
      TfsSetExpression* set = FRightSet->SetExpression();
      vcl::Integer x = 0;
      bool holds = false;
      // The Integer way counts only if both the left side and the set can answer by it; otherwise
      // the left side is evaluated in full.
      if (FLeft->OnIntRoad() && FLeft->RoadInt(x) && set->CheckInteger(x, holds)) return holds;
      return set->Check(FLeft->GetValue());
    }
    // The right side is not evaluated when the left decides the result, so a call standing there
    // does not run.
    case opAnd: return static_cast<TfsOperatorNode*>(FLeft)->Test() && static_cast<TfsOperatorNode*>(FRight)->Test();
    case opOr: return static_cast<TfsOperatorNode*>(FLeft)->Test() || static_cast<TfsOperatorNode*>(FRight)->Test();
    case opNot: return !static_cast<TfsOperatorNode*>(FLeft)->Test();
    default: return CompareValues();
  }
}

bool TfsOperatorNode::CompareValues() {
  vcl::Integer x = 0, y = 0;
  // The walk is for a comparison without compiled code. Where code exists, going over the same
  // operands again would give up in the same way.
  if (FIntCompare && !FRoadCode && FLeft->RoadOperand(x) && FRight->RoadOperand(y)) return Holds(FOp, x, y);
  std::optional<vcl::Variant> lo, ro;
  if (FCharCompare != TCharCompare::No && CharCompare(x, y)) return Holds(FOp, x, y);
  bool li = FLeft->GetInt(x, lo);
  bool ri = FRight->GetInt(y, ro);
  if (li && ri) return Holds(FOp, x, y);
  // After these two lines both optionals are filled, since GetInt has already filled the one of a
  // side that gave no Integer.
  if (li) lo.emplace(x);
  if (ri) ro.emplace(y);
  const vcl::Variant& l = *lo;
  const vcl::Variant& r = *ro;
  if (l.VarType() == vcl::varUString && r.VarType() == vcl::varUString) {
    // Two texts compare by code unit, as the Variant operators compare them.
    const int c = l.AsString().compare(r.AsString());
    return Holds(FOp, c, 0);
  }
  if (IntAgainstFloat(l, r)) {
    // An integer meets a float as a float, as in "+": 9007199254740993 = 9007199254740992.0 holds,
    // as 9007199254740993 - 9007199254740992.0 is 0 (NaN is unordered: only <> holds).
    return Holds(FOp, l.AsDouble(), r.AsDouble());
  }
  switch (FOp) {
    case opGreat: return l > r;
    case opLess: return l < r;
    case opLessEq: return l <= r;
    case opGreatEq: return l >= r;
    case opNonEq: return !(l == r);
    default: return l == r;
  }
}

vcl::Variant TfsOperatorNode::GetValue() {
  // An operator's operands nest as deep as the expression: a tree deeper than the thread's stack
  // holds stops here (so do RoadWalk and TestOther).
  qrl::CheckNesting();
  // Handles + - * div mod in general; the cases for them in the switch below serve sets and
  // STRCAT, which TypeOf leaves out of FIntArith.
  if (FIntArith) {
    vcl::Integer i = 0;
    std::optional<vcl::Variant> other;
    if (GetInt(i, other)) return vcl::Variant(i);
    return std::move(*other);
  }
  if (FTestable) return vcl::Variant(Test());
  switch (FOp) {
    case opNone: return FLeft->GetValue();
    case opGreat: return vcl::Variant(FLeft->GetValue() > FRight->GetValue());
    case opLess: return vcl::Variant(FLeft->GetValue() < FRight->GetValue());
    case opLessEq: return vcl::Variant(FLeft->GetValue() <= FRight->GetValue());
    case opGreatEq: return vcl::Variant(FLeft->GetValue() >= FRight->GetValue());
    case opEq:
      if (FSetCase)
        return CFxSetOperations::Same(FLeft->GetValue(), FRight->GetValue());
      return vcl::Variant(FLeft->GetValue() == FRight->GetValue());
    case opNonEq:
      if (FSetCase)
        return vcl::Variant(!CFxSetOperations::Same(FLeft->GetValue(), FRight->GetValue()).AsBoolean());
      return vcl::Variant(!(FLeft->GetValue() == FRight->GetValue()));
    case opPlus:
      if (FStrCat) {
        // The left side decides: if it is a text, the right side is converted, so 'n=' and 5 give
        // 'n=5'. If it is not, the two are added as Variants.
        vcl::Variant l = FLeft->GetValue();
        if (vcl::VarIsStr(l)) return vcl::Variant(vcl::VarToStr(l) + vcl::VarToStr(FRight->GetValue()));
        return VarOps::Add(l, FRight->GetValue());
      }
      if (FSetCase)
        return CFxSetOperations::Union(FLeft->GetValue(), FRight->GetValue());
      return VarOps::Add(FLeft->GetValue(), FRight->GetValue());
    case opMinus:
      if (FSetCase)
        return CFxSetOperations::Difference(FLeft->GetValue(), FRight->GetValue());
      return VarOps::Sub(FLeft->GetValue(), FRight->GetValue());
    case opMul:
      if (FSetCase)
        return CFxSetOperations::Intersection(FLeft->GetValue(), FRight->GetValue());
      return VarOps::Mul(FLeft->GetValue(), FRight->GetValue());
    case opDivFloat: return VarOps::DivFloat(FLeft->GetValue(), FRight->GetValue());
    case opDivInt: return VarOps::IntDiv(FLeft->GetValue(), FRight->GetValue());
    case opMod: return VarOps::Mod(FLeft->GetValue(), FRight->GetValue());
    // FIntConstant selects the 64-bit shift for an expression of constants; see TypeOf for the
    // numbers.
    case opShl: return VarOps::Shl(FLeft->GetValue(), FRight->GetValue(), FIntConstant);
    case opShr: return VarOps::Shr(FLeft->GetValue(), FRight->GetValue(), FIntConstant);
    case opXor: return VarOps::Xor(FLeft->GetValue(), FRight->GetValue());
    case opNot: return VarOps::Not(FLeft->GetValue());
    case opUnMinus: return VarOps::Neg(FLeft->GetValue());
    case opOr:
      if (FOptimizeBool) {
        vcl::Variant l = FLeft->GetValue();
        // FOptimizeBool is set only for two Boolean sides. The result is then one of the operands,
        // and the right one is evaluated only when the left is False; `and` below does the
        // reverse.
        if (!l.AsBoolean()) return FRight->GetValue();
        return l;
      }
      return VarOps::Or(FLeft->GetValue(), FRight->GetValue());
    case opAnd:
      if (FOptimizeBool) {
        vcl::Variant l = FLeft->GetValue();
        if (l.AsBoolean()) return FRight->GetValue();
        return l;
      }
      return VarOps::And(FLeft->GetValue(), FRight->GetValue());
    case opIn: {
      vcl::Variant l = FLeft->GetValue();
      if (FRightSet) return vcl::Variant(FRightSet->SetExpression()->Check(l));
      return vcl::Variant(InArray(l, FRight->GetValue()));
    }
    case opIs: {
      // Judged by the static type of the left side, so a Variant that holds an object is refused
      // too. The name in the message stays blank unless the left side is a designator with a step.
      if (FLeft->Typ() != fvtClass) {
        vcl::String name;
        if (auto* d = dynamic_cast<TfsDesignatorNode*>(FLeft))
          if (d->Designator()->Count() > 0) name = d->Designator()->Step(0)->Ref()->Name();
        throw vcl::Exception(u"Cannot use the \"is\" operator for variable named \"" + name +
                             u"\", which is not a class-type.");
      }
      // Answered without evaluating the left side.
      if (FRight->Typ() == fvtVariant) return vcl::Variant(true);
      TfsScript* script = nullptr;
      // The script whose classes are searched is the one that owns the class named on the right.
      // If that is no class variable, script stays null and the test gives False.
      if (auto* d = dynamic_cast<TfsDesignatorNode*>(FRight))
        if (auto* cls = d->Designator()->Count() > 0 ? dynamic_cast<TfsClassVariable*>(d->Designator()->Step(0)->Ref()) : nullptr)
          script = cls->Prog();
      return vcl::Variant(IsClassOf(script, FLeft->GetValue(), FRight->TypeName()));
    }
    default:
      return vcl::Null();
  }
}

// ---- the expression ----

TfsCustomExpression::TfsCustomExpression(TfsScript* AScript)
    : TfsCustomVariable(vcl::String(), fvtVariant, vcl::String()), FScript(AScript) {
  FRoot = new TfsOperatorNode(opNone, 7);
  FCurrent = FRoot;
}

TfsCustomExpression::~TfsCustomExpression() { delete FRoot; }

// The new node becomes the last child and the current node, from which the next operator starts to
// climb.
void TfsCustomExpression::AppendNode(TfsExpressionNode* ANode) {
  FCurrent->AttachChild(ANode);
  FCurrent = ANode;
}

void TfsCustomExpression::AddConst(const vcl::Variant& AValue) {
  auto* n = new TfsOperandNode(AValue);
  // The source position is kept because TypeOf reports the first type error by its node's
  // position.
  n->SetSourcePos(FCurrentPos);
  AppendNode(n);
}

void TfsCustomExpression::AddDesignator(TfsDesignator* ADesignator) {
  auto* n = new TfsDesignatorNode(ADesignator);
  n->SetSourcePos(FCurrentPos);
  AppendNode(n);
}

void TfsCustomExpression::AddSet(TfsSetExpression* ASet) {
  auto* n = new TfsSetNode(ASet);
  n->SetSourcePos(FCurrentPos);
  AppendNode(n);
}

// Puts an operator into the growing tree. A prefix operator or an open bracket goes below the
// current node and waits for its operand; a binary operator climbs to its place by priority and
// takes what it passed as its left side; a closing bracket dissolves the matching open one.
void TfsCustomExpression::AddOperator(const vcl::String& AOp) {
  vcl::String upper = vcl::UpperCase(AOp);
  const TOperatorText* def = nullptr;
  for (const auto& o : kOperators)
    if (upper == o.Text) def = &o;
  if (!def) throw vcl::EArgumentException(u"Unknown operator: " + AOp);
  auto* node = new TfsOperatorNode(def->Op, def->Priority, def->StrCat);
  node->SetSourcePos(FCurrentPos);

  // Compares the spelling as passed, not the upper-cased one, so the caller must give `unminus`
  // and `not` in lower case.
  if (AOp == u"(" || AOp == u"unminus" || AOp == u"not") {
    AppendNode(node);
    return;
  }
  if (AOp == u")") {
    // Climbs to the nearest open bracket, whose priority 6 is above the 5 of the closing one.
    // Inner brackets are already dissolved, so the first one met is the match.
    TfsExpressionNode* n = FCurrent;
    while (n->Priority() <= node->Priority()) {
      auto* op = dynamic_cast<TfsOperatorNode*>(n);
      if (op && op->Op() == opLeftBracket) break;
      if (!n->Parent()) break;
      n = n->Parent();
    }
    delete node;
    auto* bracket = dynamic_cast<TfsOperatorNode*>(n);
    // A bracket needs a parent, because its content is moved there.
    if (!bracket || bracket->Op() != opLeftBracket || !bracket->Parent())
      throw vcl::EArgumentException(u"Unbalanced bracket");
    TfsExpressionNode* parent = bracket->Parent();
    TfsExpressionNode* content = bracket->Left();
    // Cut loose before the delete below, or the bracket's destructor would free the content with
    // it.
    bracket->FLeft = nullptr;
    // The content takes the bracket's place as the same child of the parent.
    if (parent->FLeft == bracket)
      parent->FLeft = content;
    else
      parent->FRight = content;
    if (content) content->FParent = parent;
    delete bracket;
    // The whole content becomes the current node. The next operator starts above it, so in `(a +
    // b) * c` the product takes the sum as one operand although `+` binds less tightly.
    FCurrent = content ? content : parent;
    return;
  }
  if (FCurrent == FRoot) {
    FRoot->AttachChild(node);
  } else {
    TfsExpressionNode* p = nullptr;
    TfsExpressionNode* n = FCurrent;
    auto* open = dynamic_cast<TfsOperatorNode*>(n);
    // The current node is passed without looking at its priority, as it is a complete operand. An
    // open bracket is not passed, so the operator stays inside it.
    if (!(open && open->Op() == opLeftBracket)) {
      p = n;
      n = n->Parent();
    }
    // For `a - b * c - d` the second minus (3) climbs past `*` (2) and, by the equal sign, past
    // the first minus (3), and stops at the root (7). The result is (a - b * c) - d; with > alone,
    // equal operators would group from the right.
    while (n && node->Priority() >= n->Priority()) {
      p = n;
      n = n->Parent();
    }
    if (!n) {
      delete node;
      throw vcl::EArgumentException(u"Malformed expression");
    }
    // The order counts: freeing p's slot first lets the new node land on that same side, and p
    // then becomes its left child. Attached before the detach, the new node could find both slots
    // taken and be dropped.
    n->DetachChild(p);
    n->AttachChild(node);
    node->AttachChild(p);
  }
  FCurrent = node;
}

// Works out the static type of a subtree and sets the flags that evaluation and CompileRoads
// depend on. The children come first, because a node's flags are derived from theirs. A missing
// operand, as the right one of `not`, counts as Variant.
TfsVarType TfsCustomExpression::TypeOf(TfsExpressionNode* ANode) {
  qrl::CheckNesting();
  if (!ANode) return fvtVariant;
  auto* op = dynamic_cast<TfsOperatorNode*>(ANode);
  if (!op) return ANode->Typ();
  TfsVarType L = TypeOf(ANode->Left());
  TfsVarType R = TypeOf(ANode->Right());
  // Only two Boolean sides may use short-circuit evaluation; other operands of `and` and `or` are
  // combined by VarOps, which needs both values.
  if (L == fvtBool && R == fvtBool) op->FOptimizeBool = true;
  op->FSetCase = CFxSetOperations::CanProcess(ANode->Left(), ANode->Right());
  op->FIntArith = !op->FSetCase && !op->FStrCat && ANode->Left() && ANode->Right() &&
                  (op->Op() == opPlus || op->Op() == opMinus || op->Op() == opMul || op->Op() == opDivInt ||
                   op->Op() == opMod);
  op->FRoadOp = op->Op();
  op->FIntRoad = op->FIntArith && ANode->Left()->OnIntRoad() && ANode->Right()->OnIntRoad()
                     ? TfsExpressionNode::irArith
                     : TfsExpressionNode::irNone;
  op->FRightSet = dynamic_cast<TfsSetNode*>(ANode->Right());
  TfsOperatorType o = op->Op();
  op->FRoadMagic = 0;
  if (op->FIntRoad == TfsExpressionNode::irArith && (o == opDivInt || o == opMod) &&
      ANode->Right()->FIntRoad == TfsExpressionNode::irConst) {
    const vcl::Integer d = ANode->Right()->FRoadInt;
    const vcl::Cardinal ud = Magnitude(d);
    // For 10 this is 18446744073709551615 div 10 + 1 = 1844674407370955162. With 0, 1 and -1 the
    // magic stays 0 and IntStep does the work, raising for 0.
    if (ud >= 2) op->FRoadMagic = UINT64_MAX / ud + 1;
  }
  // Both sides on the road let the comparison be compiled and run on plain Integers.
  op->FIntCompare = op->ValueComparison() && ANode->Left() && ANode->Right() && ANode->Left()->OnIntRoad() &&
                    ANode->Right()->OnIntRoad();
  auto testable = [](TfsExpressionNode* AN) {
    auto* t = dynamic_cast<TfsOperatorNode*>(AN);
    return t && t->FTestable;
  };
  // Marks what TestOther can evaluate: value comparisons, `in` with a set constructor, and
  // and/or/not built from such nodes. A Boolean variable is not testable, so `flag and (a > b)`
  // goes through GetValue.
  op->FTestable = (op->ValueComparison() && ANode->Left() && ANode->Right()) ||
                  (o == opIn && op->FRightSet && ANode->Left()) ||
                  ((o == opAnd || o == opOr) && op->FOptimizeBool && testable(ANode->Left()) &&
                   testable(ANode->Right())) ||
                  (o == opNot && testable(ANode->Left()) && !ANode->Right());
  // Integer arithmetic of literals and constants only is worked out in 64 bits, as a compiler folds it:
  // `1 shl 31` is 2147483648 and `-8 shr 1` shifts all 64 bits, while shifting an Integer
  // variable stays within 32 bits.
  op->FIntConstant = ANode->Left() && ANode->Left()->IntConstant() &&
                     (o == opNot || o == opUnMinus ? !ANode->Right() : ANode->Right() && ANode->Right()->IntConstant()) &&
                     (o == opPlus || o == opMinus || o == opMul || o == opDivInt || o == opMod || o == opAnd ||
                      o == opOr || o == opXor || o == opShl || o == opShr || o == opNot || o == opUnMinus) &&
                     !op->FSetCase && !op->FStrCat;
  bool ok;
  if (o == opIs && L == fvtClass && R == fvtClass) {
    ok = true;
  } else {
    // First the pair of types is checked, then whether the left type has this operator at all:
    // texts can be compared, added and tested with `in`, objects only for equality.
    ok = TypesCompatible(L, R, o);
    if (ok && L == fvtBool) ok = o == opNonEq || o == opEq || o == opOr || o == opXor || o == opAnd || o == opNot;
    if (ok && (L == fvtChar || L == fvtString))
      ok = o == opGreat || o == opLess || o == opLessEq || o == opGreatEq || o == opNonEq || o == opEq ||
           o == opPlus || o == opIn;
    if (ok && (L == fvtClass || L == fvtArray)) ok = o == opNonEq || o == opEq;
    if (ok && L == fvtArray && R == fvtArray && FErrorPos.empty()) {
      // Records and arrays are values without a comparison operator; comparing Variant arrays
      // would only fail when it runs.
      ok = false;
      FErrorMessage = u"Records and arrays cannot be compared";
    }
  }
  // The left type is the starting point. An integer with a float gives a float, and so does `/`
  // between integers; Char plus anything gives a String. The comparison test needs opGreat to opEq
  // to be contiguous in the enumeration.
  TfsVarType result = L;
  if (ok) {
    op->SetTypeName(ANode->Left() ? ANode->Left()->TypeName() : vcl::String());
    if ((L == fvtInt && R == fvtFloat) || (L == fvtFloat && R == fvtInt)) result = fvtFloat;
    if (o == opDivFloat && (L == fvtInt || L == fvtInt64) && (R == fvtInt || R == fvtInt64)) result = fvtFloat;
    if ((L == fvtFloat && R == fvtInt64) || (L == fvtInt64 && R == fvtFloat)) result = fvtFloat;
    if ((o >= opGreat && o <= opEq) || o == opIn || o == opIs) result = fvtBool;
    if (L == fvtChar && o == opPlus) result = fvtString;
  } else if (FErrorPos.empty()) {
    // Only the first error is kept. As children are typed before their parent, it is the innermost
    // one on the left.
    FErrorPos = ANode->SourcePos();
  }
  op->SetTyp(result);
  return result;
}

vcl::String TfsCustomExpression::Finalize() {
  TfsExpressionNode* root = FRoot->Left();
  FRoot->FLeft = nullptr;
  delete FRoot;
  FRoot = root;
  if (!FRoot) {
    // An empty expression becomes a Null operand, so later code has a root to work with, and is
    // reported at the current position.
    FRoot = new TfsOperandNode(vcl::Null());
    FErrorPos = FCurrentPos;
  }
  FRoot->FParent = nullptr;
  FCurrent = FRoot;
  FTyp = TypeOf(FRoot);
  // Must follow TypeOf, which sets the road flags that compiling reads.
  FRoot->CompileRoads(false);
  FTypeName = FRoot->TypeName();
  FIsReadOnly = true;
  // Only an expression that is nothing but a designator can be assigned to.
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(FRoot)) FIsReadOnly = d->Designator()->IsReadOnly();
  return FErrorPos;
}

// Reduces an assignment of a variable's own value with one operator to a compound one. For `n := n
// + 5` it returns "+" and leaves just 5 as the expression; a single space means that nothing was
// changed.
vcl::String TfsCustomExpression::Optimize(TfsDesignator* ADesignator) {
  auto* op = dynamic_cast<TfsOperatorNode*>(FRoot);
  if (!dynamic_cast<TfsVariableDesignator*>(ADesignator) || !op) return u" ";
  // A set variable keeps its operators: the compound forms know numbers and texts only.
  if (ADesignator->RefItem()->Typ() == fvtEnum) return u" ";
  const char16_t* text = op->Op() == opPlus && !op->FStrCat ? u"+"
                         : op->Op() == opMinus                ? u"-"
                         : op->Op() == opMul                  ? u"*"
                         : op->Op() == opDivFloat             ? u"/"
                                                              : nullptr;
  if (!text) return u" ";
  auto sameVar = [&](TfsExpressionNode* AN) {
    auto* d = dynamic_cast<TfsDesignatorNode*>(AN);
    return d && dynamic_cast<TfsVariableDesignator*>(d->Designator()) &&
           d->Designator()->RefItem() == ADesignator->RefItem();
  };
  auto reroot = [&](TfsExpressionNode* AKeep) {
    // The kept side is detached before the operator is deleted, as the operator would free it too.
    op->DetachChild(AKeep);
    delete op;
    FRoot = AKeep;
    AKeep->FParent = nullptr;
    // The code of the deleted operator may have covered this part, which then has none of its own.
    AKeep->CompileRoads(false);
    FCurrent = FRoot;
  };
  if (sameVar(op->Left())) {
    reroot(op->Right());
    return text;
  }
  TfsVarType t = ADesignator->RefItem()->Typ();
  // With the variable on the right the sides must be exchangeable: `5 - n` is not `n - 5`, and 'a'
  // + s is not s + 'a'. Variants are left out because they may hold texts.
  if ((op->Op() == opPlus || op->Op() == opMul) && sameVar(op->Right()) && t != fvtString && t != fvtVariant &&
      t != fvtChar) {
    reroot(op->Left());
    return text;
  }
  return u" ";
}

namespace {

// Answers whether evaluating the subtree may change something: designators and sets are asked,
// operators pass the question to both sides, and constants and missing operands answer False.
bool NodeMayWrite(const TfsExpressionNode* ANode) {
  qrl::CheckNesting();
  if (!ANode) return false;
  if (auto* d = dynamic_cast<const TfsDesignatorNode*>(ANode)) return d->Designator()->MayWrite();
  if (auto* s = dynamic_cast<const TfsSetNode*>(ANode)) return s->SetExpression()->MayWrite();
  return NodeMayWrite(ANode->Left()) || NodeMayWrite(ANode->Right());
}

}  // namespace

bool TfsCustomExpression::MayWrite() const { return NodeMayWrite(FRoot); }

// The variable or designator behind a bare operand, the node itself for a constant, and null for
// an operator. The result still belongs to the expression.
TfsCustomVariable* TfsCustomExpression::SingleItem() const {
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(FRoot)) return d->Var();
  if (dynamic_cast<TfsOperatorNode*>(FRoot)) return nullptr;
  return FRoot;
}

void TfsCustomExpression::SetValue(const vcl::Variant& AValue) {
  // Assigning to an expression that is not a writable designator does nothing and raises nothing.
  if (FIsReadOnly) return;
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(FRoot)) d->Designator()->SetValue(AValue);
}

// ---- set operations ----

bool CFxSetOperations::CanProcess(TfsExpressionNode* ALeft, TfsExpressionNode* ARight) {
  if (!ALeft || !ARight) return false;
  auto isSet = [](TfsExpressionNode* AN) {
    if (dynamic_cast<TfsSetNode*>(AN)) return true;
    auto* op = dynamic_cast<TfsOperatorNode*>(AN);
    return op && op->SetResult();
  };
  const bool ls = isSet(ALeft), rs = isSet(ARight);
  if (ls && rs) return true;
  if ((ls && ARight->Typ() == fvtEnum) || (rs && ALeft->Typ() == fvtEnum)) return true;
  return ALeft->Typ() == fvtEnum && ARight->Typ() == fvtEnum && ALeft->TypeName() == ARight->TypeName();
}

namespace {
// The elements of a set value as bits: an element array (ranges lo, Null, hi included) up to 255, as
// a set of Byte holds, or a number's 32 bits (a published set property). An element or range bound
// outside 0..255 fits no set and raises, instead of dropping out of the result unseen.
using TSetBits = std::bitset<256>;

// The array 1, Null, 3, 7 sets the bits 1, 2, 3 and 7. Order and duplicates leave no trace.
TSetBits SetBits(const vcl::Variant& AValue) {
  TSetBits bits;
  if (!vcl::VarIsArray(AValue)) {
    const vcl::Cardinal mask = static_cast<vcl::Cardinal>(SetToMask(AValue));
    for (int b = 0; b < 32; ++b)
      if (mask & (vcl::Cardinal(1) << b)) bits.set(static_cast<size_t>(b));
    return bits;
  }
  auto add = [&bits](vcl::Int64 ALow, vcl::Int64 AHigh) {
    // An empty range holds nothing, so its bounds are not checked: 300..5 raises no error.
    if (ALow > AHigh) return;
    // Both bounds are tested before the loop, so a huge range raises at once and no bit outside
    // the bitset is set.
    for (vcl::Int64 e : {ALow, AHigh})
      if (e < 0 || e > 255) throw vcl::ERangeError(u"Set element out of range 0..255: " + vcl::IntToStr(e));
    for (vcl::Int64 e = ALow; e <= AHigh; ++e) bits.set(static_cast<size_t>(e));
  };
  const vcl::Integer lo = vcl::VarArrayLowBound(AValue, 1), hi = vcl::VarArrayHighBound(AValue, 1);
  for (vcl::Integer i = lo; i <= hi; ++i) {
    vcl::Variant e = vcl::VarArrayGet(AValue, {i});
    if (vcl::VarIsNull(e)) continue;
    const vcl::Int64 first = e.AsInt64();
    // A Null between two elements makes them the bounds of a range.
    if (i + 2 <= hi && vcl::VarIsNull(vcl::VarArrayGet(AValue, {i + 1}))) {
      add(first, vcl::VarArrayGet(AValue, {i + 2}).AsInt64());
      i += 2;
    } else {
      add(first, first);
    }
  }
  return bits;
}

// The ascending element array of ABits.
vcl::Variant BitsToSet(const TSetBits& ABits) {
  // Ranges come out element by element, [1..3] as 1, 2, 3, and the result is an array even when
  // both operands were masks.
  std::vector<vcl::Variant> elements;
  for (size_t b = 0; b < ABits.size(); ++b)
    if (ABits.test(b)) elements.emplace_back(static_cast<vcl::Integer>(b));
  return vcl::VarArrayOf(std::span<const vcl::Variant>(elements));
}
}  // namespace

vcl::Variant CFxSetOperations::Union(const vcl::Variant& L, const vcl::Variant& R) {
  return BitsToSet(SetBits(L) | SetBits(R));
}
vcl::Variant CFxSetOperations::Intersection(const vcl::Variant& L, const vcl::Variant& R) {
  return BitsToSet(SetBits(L) & SetBits(R));
}
vcl::Variant CFxSetOperations::Difference(const vcl::Variant& L, const vcl::Variant& R) {
  return BitsToSet(SetBits(L) & ~SetBits(R));
}
// Compares the contents and not the arrays, so [1..3] equals [3, 2, 1], and an array can equal a
// mask.
vcl::Variant CFxSetOperations::Same(const vcl::Variant& L, const vcl::Variant& R) {
  return vcl::Variant(SetBits(L) == SetBits(R));
}

}  // namespace script
