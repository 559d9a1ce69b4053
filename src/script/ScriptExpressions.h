// Expression trees. The parser feeds an expression its operands and operator texts in source order;
// the tree is built in that one pass by climbing past every node that binds at least as tightly (so
// equal priorities associate to the left), brackets stop the climb until the closing bracket removes
// both. Finalize closes the tree, computes the static type of every node and gives the position of
// the first operator whose operand types do not fit.
//
// Priorities (lower binds tighter): not, unary minus 1; * / div mod and shl shr 2; + - or xor 3;
// comparisons, in, is 4. Boolean and/or between two Boolean operands short-circuit. Sets are Variant
// arrays of element ordinals (a range a..b is the three entries a, Null, b); + - * = <> on two sets
// (or a set and an enumeration-typed operand) are union, difference, intersection and equality.
#pragma once

#include <memory>
#include <optional>

#include "script/ScriptItems.h"

namespace script {

class TfsStringDesignator;
class TfsDesignator;
class TfsPathDesignator;
class TfsSetExpression;
struct TfsIntCode;
struct TfsIntStep;
/// How a step of the integer road runs (the function made for its operands and operator).
using TfsIntStepRun = bool (*)(const TfsIntStep& AStep, const vcl::Integer* AResults, vcl::Integer& AValue);
/// Runs the steps of a subtree of the integer road (TfsExpressionNode::CompileRoads); False where
/// RoadInt gives up.
bool RunIntCode(const TfsIntCode& ACode, vcl::Integer& AValue);
struct TfsIntCodeDelete {
  void operator()(TfsIntCode* ACode) const;
};

enum TfsOperatorType : vcl::Byte {
  opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul, opDivFloat,
  opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus, opIn, opIs
};

/// A node of an expression tree.
class TfsExpressionNode : public TfsCustomVariable {
 public:
  TfsExpressionNode(TfsVarType ATyp, vcl::Integer APriority) : TfsCustomVariable(vcl::String(), ATyp, vcl::String()), FPriority(APriority) {}
  ~TfsExpressionNode() override;
  /// Takes ANode as left child when there is none, else as right child when there is none.
  void AttachChild(TfsExpressionNode* ANode);
  /// Lets go of ANode (left first, then right) without freeing it.
  void DetachChild(TfsExpressionNode* ANode);
  /// The node's value as a 32-bit integer in AInt (True), or any other value in AOther (False); the
  /// node is evaluated once either way. Integer arithmetic takes this road without making a Variant
  /// for every intermediate result.
  virtual bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther);
  vcl::Integer Priority() const { return FPriority; }
  TfsExpressionNode* Left() const { return FLeft; }
  TfsExpressionNode* Right() const { return FRight; }
  TfsExpressionNode* Parent() const { return FParent; }
  /// Whether RoadInt can read the node.
  bool OnIntRoad() const { return FIntRoad != irNone; }
  /// The node's value on the integer road; False when a variable holds no Integer (or is read
  /// through an event) or a step leaves 32 bits. Division by zero raises as GetInt does.
  [[gnu::always_inline]] bool RoadInt(vcl::Integer& AValue) const {
    if (FIntRoad == irConst) {
      AValue = FRoadInt;
      return true;
    }
    if (FIntRoad == irVariable) return ReadIntegerVariable(FRoadVar, AValue);
    if (FIntRoad == irArith && FRoadCode) return RunRoadCode(AValue);
    return RoadWalk(AValue);
  }
  /// Whether RoadInt of AOther gives the node's value when both are read with nothing changed in
  /// between: the same constants, variables and Integer elements (TfsPathDesignator::SamePlace)
  /// under the same operators. False when unsure.
  bool SameRoadValue(const TfsExpressionNode& AOther) const;
  /// A path whose element RoadInt of the node reads whenever it gives a value, and which arrives at
  /// the same element as APath (TfsPathDesignator::SamePlace); null when there is none.
  TfsPathDesignator* RoadPathLike(const TfsPathDesignator& APath) const;
  /// The path (a TfsPathDesignator) whose Integer element RoadInt of the node reads
  /// (TfsPathDesignator::ReadInt); null when the road reads the node another way.
  TfsCustomVariable* RoadPath() const { return FIntRoad == irPath ? FRoadVar : nullptr; }
  /// RoadInt with constants and stored variables read in place (inline where the road is walked).
  bool RoadOperand(vcl::Integer& AValue) const;
  /// Whether the node is an integer known when the program is compiled: an integer literal, an
  /// integer constant (a read-only variable of the program or the host), or an operator over such
  /// nodes only (decided when the tree is closed).
  bool IntConstant() const { return FIntConstant; }

 protected:
  friend class TfsCustomExpression;
  friend struct TfsIntCode;
  /// How the integer road reads the node: not at all, as an Integer constant, as a stored variable,
  /// or as + - * div mod over nodes of the road (decided when the tree is closed). The road calls no
  /// routine and changes nothing, so a node may be read again another way when it gives up.
  /// irPath: an Integer element of an array or record variable reached through indexes on the
  /// road (TfsPathDesignator::ReadInt), which raises where reading the path raises.
  enum TIntRoad : vcl::Byte { irNone, irConst, irVariable, irArith, irTextLength, irPath };

  TfsExpressionNode* FLeft = nullptr;
  TfsExpressionNode* FRight = nullptr;
  TfsExpressionNode* FParent = nullptr;
  vcl::Integer FPriority;
  TIntRoad FIntRoad = irNone;
  TfsOperatorType FRoadOp = opNone;        // irArith
  vcl::Integer FRoadInt = 0;               // irConst
  TfsCustomVariable* FRoadVar = nullptr;   // irVariable; the text variable of irTextLength; the path of irPath
  bool FIntConstant = false;
  // The subtree compiled into steps (irArith, and value comparisons on the road): set by
  // CompileRoads for the top node of each such subtree; the walk of the tree when null.
  std::unique_ptr<TfsIntCode, TfsIntCodeDelete> FRoadCode;
  // FRoadCode's step when it has only one, run without RunIntCode.
  const TfsIntStep* FRoadStep = nullptr;
  TfsIntStepRun FRoadStepRun = nullptr;
  /// FRoadCode run (it is set).
  [[gnu::always_inline]] bool RunRoadCode(vcl::Integer& AValue) const {
    return FRoadStepRun ? FRoadStepRun(*FRoadStep, nullptr, AValue) : RunIntCode(*FRoadCode, AValue);
  }
  /// RoadInt by a walk of the nodes.
  bool RoadWalk(vcl::Integer& AValue) const;
  /// Gives the top nodes of the subtrees of the integer road under (and at) this node their steps;
  /// ACovered when this node's parent's steps hold it already.
  void CompileRoads(bool ACovered);
  // irArith div and mod by an Integer constant d with |d| >= 2: |x| div |d| is the high half of
  // FRoadMagic * |x| (FRoadMagic = 2^64 div |d| + 1, exact for every 32-bit |x|), as compilers divide by
  // constants; 0 otherwise.
  vcl::UInt64 FRoadMagic = 0;

};

/// A constant operand; its type follows the Variant's.
class TfsOperandNode : public TfsExpressionNode {
 public:
  explicit TfsOperandNode(const vcl::Variant& AValue);
  vcl::Variant GetValue() override { return FValue; }
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) override;

 private:
  bool FIsInt = false;
  vcl::Integer FInt = 0;
};

/// A designator operand (owned); reads the variable directly when it is a plain variable.
class TfsDesignatorNode : public TfsOperandNode {
 public:
  explicit TfsDesignatorNode(TfsDesignator* ADesignator);
  ~TfsDesignatorNode() override;
  vcl::Variant GetValue() override;
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) override;
  TfsDesignator* Designator() const { return FDesignator; }
  TfsCustomVariable* Var() const { return FVar; }

 private:
  TfsDesignator* FDesignator;
  TfsCustomVariable* FVar;
  // FVar keeps its value in its stored Variant (a plain variable or a parameter).
  bool FStored = false;
};

/// A set constructor operand (owned); its value is the array of elements.
class TfsSetNode : public TfsOperandNode {
 public:
  explicit TfsSetNode(TfsSetExpression* ASet);
  ~TfsSetNode() override;
  vcl::Variant GetValue() override;
  /// A set is no integer: its value goes to AOther.
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) override {
    return TfsExpressionNode::GetInt(AInt, AOther);
  }
  TfsSetExpression* SetExpression() const { return FSetExpression; }

 private:
  TfsSetExpression* FSetExpression;
};

/// An operator.
class TfsOperatorNode : public TfsExpressionNode {
 public:
  TfsOperatorNode(TfsOperatorType AOp, vcl::Integer APriority, bool AStrCat = false)
      : TfsExpressionNode(fvtVariant, APriority), FOp(AOp), FStrCat(AStrCat) {}
  vcl::Variant GetValue() override;
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) override;
  TfsOperatorType Op() const { return FOp; }
  /// Whether the node is +, -, *, div or mod on numbers (its GetInt computes without Variants).
  bool IntArith() const { return FIntArith; }
  /// Whether the node is a comparison of values (not of sets): Test gives its result.
  bool ValueComparison() const { return FOp >= opGreat && FOp <= opEq && !FSetCase; }
  /// Whether Test answers for the node: a value comparison, `in` a set constructor, or and, or, not
  /// of Boolean operands that Test answers for.
  bool Testable() const { return FTestable; }
  /// The Boolean result of a Testable node as GetValue gives it, without the Variant; `and` and
  /// `or` evaluate their right side only when GetValue does.
  bool Test() {
    vcl::Integer r = 0;
    if (FRoadCode && RunRoadCode(r)) return r != 0;
    return TestOther();
  }
  /// Whether the node is the + of VarOps::Add (not a set union, not the text join of other syntaxes).
  bool PlainAdd() const { return FOp == opPlus && !FStrCat && !FSetCase; }
  /// Whether the node is a union, difference or intersection of sets: its value is a set.
  bool SetResult() const { return FSetCase && (FOp == opPlus || FOp == opMinus || FOp == opMul); }

 private:
  friend class TfsCustomExpression;
  friend class TfsExpressionNode;
  TfsOperatorType FOp;
  // A comparison of a text variable's character with a one-character text constant compares the
  // two code units (decided at the first CompareValues).
  enum class TCharCompare : vcl::Byte { Unknown, No, Yes };
  TCharCompare FCharCompare = TCharCompare::Unknown;
  char16_t FCharConstant = 0;
  TfsStringDesignator* FCharOf = nullptr;
  /// For such a comparison: the character in AX and the constant in AY (ScriptDesignators.cpp, with
  /// the character designator); False for any other comparison.
  bool CharCompare(vcl::Integer& AX, vcl::Integer& AY);
  bool FStrCat;
  bool FOptimizeBool = false;
  // Decided once by Finalize: both sides take part as sets; the set node on the right of "in".
  bool FSetCase = false;
  TfsSetNode* FRightSet = nullptr;
  // +, -, *, div, mod on numbers: the integer road applies.
  bool FIntArith = false;
  // A value comparison whose two sides are on the integer road.
  bool FIntCompare = false;
  bool FTestable = false;
  bool CompareValues();
  bool TestOther();
};

/// The operand-type rule: whether operator AOp may join values of types ALeft and ARight.
bool TypesCompatible(TfsVarType ALeft, TfsVarType ARight, TfsOperatorType AOp);

/// An expression: a tree of nodes built in one pass.
class TfsCustomExpression : public TfsCustomVariable {
 public:
  explicit TfsCustomExpression(TfsScript* AScript);
  ~TfsCustomExpression() override;

  /// A constant operand at the current source position.
  void AddConst(const vcl::Variant& AValue);
  /// A designator operand (taken over).
  void AddDesignator(TfsDesignator* ADesignator);
  /// A set operand (taken over).
  void AddSet(TfsSetExpression* ASet);
  /// An operator by its text (" ", ">", "<", "<=", ">=", "<>", "=", "+", "STRCAT", "-", "OR", "XOR",
  /// "*", "/", "DIV", "MOD", "AND", "SHL", "SHR", "(", ")", "NOT", "UNMINUS", "IN", "IS"; case
  /// ignored). Raises vcl::EArgumentException for any other text.
  void AddOperator(const vcl::String& AOp);
  /// Closes the tree and computes the types; the position of the first operator whose operand
  /// types do not fit, or empty.
  vcl::String Finalize();
  /// What is wrong at the position Finalize gave: "Incompatible types", or for = and <> between two
  /// records or arrays "Records and arrays cannot be compared" (they have no comparison operator).
  const vcl::String& ErrorMessage() const { return FErrorMessage; }
  /// For x := x op y (or y op x for + and * on a non-text x) with ADesignator the plain variable x:
  /// drops x and the operator from the tree and gives "+", "-", "*" or "/"; otherwise " ".
  vcl::String Optimize(TfsDesignator* ADesignator);
  /// The item the whole expression stands for when its root is an operand; null for an operator.
  TfsCustomVariable* SingleItem() const;
  /// Whether evaluating may change a variable of the script (TfsDesignator::MayWrite of an operand).
  bool MayWrite() const;

  vcl::Variant GetValue() override { return FRoot->GetValue(); }
  /// Writes through the root designator; ignored for a read-only expression.
  void SetValue(const vcl::Variant& AValue) override;
  /// The position recorded for the next node ("line:column").
  void SetCurrentPos(const vcl::String& APos) { FCurrentPos = APos; }
  /// The source text of the expression (for macro arguments).
  const vcl::String& Source() const { return FSource; }
  void SetSource(const vcl::String& AValue) { FSource = AValue; }
  TfsExpressionNode* Root() const { return FRoot; }

 private:
  void AppendNode(TfsExpressionNode* ANode);
  TfsVarType TypeOf(TfsExpressionNode* ANode);

  TfsScript* FScript;
  TfsExpressionNode* FRoot;
  TfsExpressionNode* FCurrent;
  vcl::String FCurrentPos;
  vcl::String FErrorPos;
  vcl::String FErrorMessage = u"Incompatible types";
  vcl::String FSource;
};

/// Set operations on the two set forms (element arrays and bit masks).
class CFxSetOperations {
 public:
  /// True when both nodes are sets, one is a set and the other enumeration-typed, or both are of
  /// the same enumeration type. The union, difference or intersection of sets counts as a set, so
  /// ([a] + [b]) * [b] and [a] + [b] = [a, b] work on sets too.
  static bool CanProcess(TfsExpressionNode* ALeft, TfsExpressionNode* ARight);
  /// Union, intersection and difference give the ascending element array of the result; they and
  /// Same take element arrays of 0..255 (ERangeError beyond) or numbers (their 32 bits).
  static vcl::Variant Union(const vcl::Variant& ALeft, const vcl::Variant& ARight);
  static vcl::Variant Intersection(const vcl::Variant& ALeft, const vcl::Variant& ARight);
  static vcl::Variant Difference(const vcl::Variant& ALeft, const vcl::Variant& ARight);
  static vcl::Variant Same(const vcl::Variant& ALeft, const vcl::Variant& ARight);
};

}  // namespace script
