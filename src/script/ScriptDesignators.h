// Designators: the compiled form of a name chain (a variable; an object's property; a call with
// arguments; a string character; a class followed by its constructor; a path into a record or an
// array). Reading walks the steps left
// to right, handing each step's value to the next as its parent value and calling routines and
// members on the way; writing walks all steps but the last and assigns to the last. Arguments of
// var parameters are written back after the call. Any exception that leaves a step gets the
// scripting call stack appended to its message once.
//
// The set constructor of case labels and the in operator (TfsSetExpression) and the set/mask
// conversions of the set operations live here too.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/VariantInPlace.h"
#include "script/ScriptItems.h"

namespace script {

class TfsCustomExpression;
class TfsExpressionNode;

/// What a step's item is, decided when the designator is finalized (the steps run often).
enum class TfsStepKind : vcl::Byte { Plain, Designator, Routine, Member, Class };

/// One step: the item it refers to and its argument expressions (owned), one per parameter.
class TfsDesignatorItem : public TfsItemList {
 public:
  TfsDesignatorItem(TfsCustomVariable* ARef, const vcl::String& ASourcePos) : FRef(ARef), FSourcePos(ASourcePos) {}
  /// A step over an item that belongs to the step itself (a string's character accessor).
  TfsDesignatorItem(std::unique_ptr<TfsCustomVariable> AOwnedRef, const vcl::String& ASourcePos)
      : FRef(AOwnedRef.get()), FSourcePos(ASourcePos), FOwnedRef(std::move(AOwnedRef)) {}
  TfsCustomVariable* Ref() const { return FRef; }
  const vcl::String& SourcePos() const { return FSourcePos; }
  /// The text of the step's call-stack entry (the item's GetCallstackInfo at the step's position),
  /// kept by the step so that a call pushes it without a copy.
  const std::function<vcl::String()>& CallstackInfo() const { return FCallstackInfo; }
  TfsStepKind Kind() const { return FKind; }
  /// Decides Kind and the two facts below from the item and the arguments.
  void Classify();
  /// The item is an element accessor (it indexes the value of the step before it).
  bool ArrayAccessor() const { return FArrayAccessor; }
  /// An argument goes to a var parameter (its value is copied back after the call); true until
  /// Classify has looked.
  bool HasVarArgs() const { return FHasVarArgs; }
  /// The item is a host routine that may be called on its evaluated arguments directly
  /// (TfsMethodHelper::DirectCall): one argument per parameter, none a var parameter or read-only,
  /// no macro, no indexed property, at most kDirectArgs arguments.
  bool Direct() const { return FDirect; }
  /// The most arguments a call evaluates into its fixed buffer.
  static constexpr vcl::Integer kDirectArgs = 8;
  /// For a Direct step whose arguments only read constants and variables through operators (they
  /// call nothing, so nobody can look at the call stack while they are evaluated): the variables
  /// they read. Null otherwise.
  const std::vector<TfsCustomVariable*>* ArgVariables() const { return FPlainArgs ? &FArgVariables : nullptr; }
  /// The argument expression at AIndex.
  TfsCustomExpression* Arg(vcl::Integer AIndex) const;
  /// Appends an argument expression (taken over).
  void AddArg(TfsCustomExpression* AExpr);

 private:
  TfsCustomVariable* FRef;
  vcl::String FSourcePos;
  std::unique_ptr<TfsCustomVariable> FOwnedRef;
  std::function<vcl::String()> FCallstackInfo{[this] { return FRef->GetCallstackInfo(FSourcePos); }};
  /// Whether ANode only reads constants and variables through operators; the variables go to
  /// AVariables.
  static bool ReadsOnly(TfsExpressionNode* ANode, std::vector<TfsCustomVariable*>& AVariables);
  TfsStepKind FKind = TfsStepKind::Plain;
  bool FArrayAccessor = false;
  bool FHasVarArgs = true;
  bool FDirect = false;
  bool FPlainArgs = false;
  std::vector<TfsCustomVariable*> FArgVariables;
};

enum TfsDesignatorKind : vcl::Byte { dkOther, dkVariable, dkStringArray, dkArray };


class TfsDesignator : public TfsCustomVariable {
 public:
  explicit TfsDesignator(TfsScript* AProgram);
  /// Appends a step (taken over).
  void AddStep(TfsDesignatorItem* AStep) { Add(AStep); }
  TfsDesignatorItem* Step(vcl::Integer AIndex) const { return static_cast<TfsDesignatorItem*>(FItems[static_cast<size_t>(AIndex)]); }
  /// Type, type name and read-only from the last step; the shape (Kind).
  virtual void Finalize();
  vcl::Variant GetValue() override { return DoCalc(nullptr); }
  /// Whether the designator is one call of a script routine (decided by Finalize): GetInt hands
  /// its Integer result over without a Variant.
  bool RoutineCall() const { return FRoutineCall; }
  /// GetValue with an Integer in AInt (True), any other value in AOther (False).
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther);
  void SetValue(const vcl::Variant& AValue) override { DoCalc(&AValue); }
  TfsDesignatorKind Kind() const { return FKind; }
  /// Walks the steps; with AValue, assigns it to the last one.
  vcl::Variant DoCalc(const vcl::Variant* AValue);
  /// Whether reading may change a variable of the script: a step runs a routine of the script or
  /// hands an argument to a var parameter (also inside an argument or index). Reading variables,
  /// fields, elements and characters and calling the host's routines without var parameters does not.
  virtual bool MayWrite() const;

 protected:
  /// Runs the step at AIndex: arguments, the call (or the assignment of AValue), var parameters
  /// back. AParent is the value of the step before (null: none, Null to a member), ALastItem its
  /// item.
  /// With AIntRead, the step (a call of a script function) leaves its result there (IntRead) and
  /// gives an empty Variant.
  struct TIntRead {
    vcl::Integer& Int;
    std::optional<vcl::Variant>& Other;
    bool IsInt = false;
  };
  vcl::Variant RunStep(vcl::Integer AIndex, TfsCustomVariable* ALastItem, const vcl::Variant* AParent,
                       const vcl::Variant* AValue, TIntRead* AIntRead = nullptr);

  TfsDesignatorKind FKind = dkOther;
  bool FRoutineCall = false;
  TfsScript* FProgram;
  TfsScript* FMainProg;
  TfsCustomExpression* FRef1 = nullptr;
};

/// A plain variable: reads and writes go to it directly.
class TfsVariableDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  vcl::Variant GetValue() override { return FRefItem->GetValue(); }
  void SetValue(const vcl::Variant& AValue) override { FRefItem->SetValue(AValue); }
};

/// A character of a string variable, 1-based. Reading outside the text raises ERangeError.
class TfsStringDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  /// The one-character text of CharAt.
  vcl::Variant GetValue() override;
  /// The character itself, without a Variant: the index evaluated, then the text read.
  char16_t CharAt();
  /// Replaces the character by the first character of the value's text.
  void SetValue(const vcl::Variant& AValue) override;
};

/// The character designator ANode reads (a designator operand over a character of a text
/// variable), or null.
TfsStringDesignator* CharDesignatorOf(TfsExpressionNode* ANode);

class TfsStructType;

/// A path into a structured value (ScriptTypes.h): array indexes, record fields and at most one
/// final character of a text, over the stored value of a variable or parameter (read and written in
/// place, nothing else copied), or over the value of another designator (a function's result, a
/// property: read only). The index expressions are evaluated, left to right, before the value is
/// reached, so a routine they call cannot move it.
class TfsPathDesignator : public TfsDesignator {
 public:
  /// A path over the stored value of the variable or parameter ARoot (its one step).
  TfsPathDesignator(TfsScript* AProgram, TfsCustomVariable* ARoot, const vcl::String& ASourcePos);
  /// A path over the value of APrefix (taken over); read-only.
  TfsPathDesignator(TfsScript* AProgram, std::unique_ptr<TfsDesignator> APrefix, const vcl::String& ASourcePos);
  /// A path that continues ABase (a path over a variable, which must outlive this one): the same
  /// variable, steps and index expressions (shared, evaluated anew on every use).
  TfsPathDesignator(TfsScript* AProgram, const TfsPathDesignator& ABase, const vcl::String& ASourcePos);
  ~TfsPathDesignator() override;
  /// Appends an array index (the expression is taken over).
  void AddIndex(TfsCustomExpression* AIndex);
  /// Puts the expression AReplace gives (taken over) in place of each index expression of the
  /// path's own steps; the expressions taken out go to the caller.
  std::vector<TfsCustomExpression*> ReplaceIndexes(const std::function<TfsCustomExpression*()>& AReplace);
  /// Appends a record field by its position.
  void AddField(vcl::Integer AField);
  /// Appends the 1-based character index of a text (taken over); it ends the path.
  void AddChar(TfsCustomExpression* AIndex);
  /// The type the path arrives at, with its structure for a record or an array.
  void SetResult(const TfsTypeRec& AType, TfsStructType* AStruct);
  TfsStructType* ResultStruct() const { return FStruct; }
  /// The variable navigated in place; null for a path over another designator's value.
  TfsCustomVariable* Root() const { return FRoot; }
  vcl::Integer PathLength() const { return static_cast<vcl::Integer>(FPath.size()); }
  /// Keeps the type given by SetResult.
  void Finalize() override;
  bool MayWrite() const override;
  vcl::Variant GetValue() override;
  /// Writes the value in place, converted to the element type; a text's character takes the first
  /// character of the value's text. Raises EVariantBadIndexError or ERangeError outside the bounds.
  void SetValue(const vcl::Variant& AValue) override;
  /// The value the path arrives at, inside its variable (the indexes evaluated and checked as for
  /// GetValue); null for a path over another designator's value or one that ends at a character.
  vcl::Variant* StoredPlace();
  /// Whether ReadInt can read the path: over a variable, at an Integer element (no record, no
  /// character), at most 16 steps, every index on the integer road (decided when asked).
  bool IntRoad() const;
  /// GetValue of an IntRoad path without a Variant: the Integer element in AValue, the indexes read
  /// on the integer road; False, having changed and called nothing, when an index or the element
  /// holds no Integer (GetValue must answer). Raises where GetValue raises, in the same order.
  bool ReadInt(vcl::Integer& AValue);
  /// Whether AOther, read with nothing changed since this path was read, arrives at the same element:
  /// the same variable, fields and index expressions of the same value on the integer road.
  bool SamePlace(const TfsPathDesignator& AOther) const;
  /// The element the last ReadInt arrived at (undefined before one did); it stays there until a
  /// variable of the script changes.
  const vcl::TVarPlace& ReadPlace() const { return FReadPlace; }
  /// Whether the path is over a variable and arrives at an Integer element (no record, no character):
  /// SetInteger writes it.
  bool IntTarget() const { return FRoot && FTyp == fvtInt && !FStruct && !FHasChar; }
  /// SetValue of the Integer AValue to a path at an Integer element (no record, no character):
  /// written where it is.
  void SetInteger(vcl::Integer AValue);
  /// SetInteger of an IntRoad path with its indexes read on the integer road only; False, having
  /// changed and called nothing, when the road gives up. Raises where SetInteger raises.
  bool SetIntegerOnRoad(vcl::Integer AValue);

 private:
  enum TStepKind : vcl::Byte { psIndex, psField, psChar };
  struct TStep {
    TStepKind Kind;
    vcl::Integer Field;
    TfsCustomExpression* Index;
    bool Owned;
  };
  /// The indexes evaluated, AWalker given those up to a final character step (the character index
  /// in ACharIndex); its answer.
  template <class AWalk>
  auto Walk(vcl::Int64& ACharIndex, AWalk AWalker);
  /// The value the path arrives at, within ABase, as a Variant in place (a packed array of Integers
  /// on the way turns into Variants); the character index for a final character step.
  vcl::Variant* Locate(vcl::Variant& ABase, vcl::Int64& ACharIndex);
  /// A copy of the value the path arrives at, within ABase, as *Locate gives it but leaving packed
  /// arrays packed.
  vcl::Variant ValueAt(vcl::Variant& ABase, vcl::Int64& ACharIndex);
  /// The indexes (and fields) of an IntRoad path read on the integer road into AIndexes, left to
  /// right; False, having changed and called nothing, when the road gives up.
  bool RoadIndexes(vcl::Int64* AIndexes) const;
  /// Locate for reading or writing a scalar: a packed array's Integer stays packed.
  vcl::TVarPlace LocatePlace(vcl::Variant& ABase, vcl::Int64& ACharIndex);
  std::vector<TStep> FPath;
  TfsCustomVariable* FRoot = nullptr;
  TfsDesignator* FPrefix = nullptr;
  TfsStructType* FStruct = nullptr;
  bool FHasChar = false;
  vcl::TVarPlace FReadPlace{};
};

/// A set constructor: element expressions, a null item between two marks a range.
class TfsSetExpression : public TfsCustomVariable {
 public:
  TfsSetExpression() : TfsCustomVariable(vcl::String(), fvtVariant, vcl::String()) {}
  /// Appends an element expression, or a range marker for null (takes the expression over).
  void AddItem(TfsCustomExpression* AExpr);
  /// True when AValue equals an element or lies within a range.
  bool Check(const vcl::Variant& AValue);
  /// The ranges (low, high) of the elements when they are all integer constants (an element is a
  /// range of one); null otherwise.
  const std::vector<std::pair<vcl::Int64, vcl::Int64>>* IntegerRanges() {
    if (FConstants == TConstants::Unknown) ReadConstants();
    return FConstants == TConstants::Integers ? &FRanges : nullptr;
  }
  /// The elements as the bits of AMask when they are all integer constants within 0..63 (True);
  /// False otherwise.
  bool IntegerMask(vcl::UInt64& AMask) {
    if (!IntegerRanges() || !FSmall) return false;
    AMask = FMask;
    return true;
  }
  /// Check for the Integer AValue without a Variant: False when the elements are not all integer
  /// constants (Check must answer); else AHolds is Check's answer.
  bool CheckInteger(vcl::Int64 AValue, bool& AHolds) {
    if (FConstants == TConstants::Unknown) ReadConstants();
    if (FConstants != TConstants::Integers) return false;
    AHolds = InRanges(AValue);
    return true;
  }
  /// The array of element values, Null for each range marker.
  vcl::Variant GetValue() override;
  /// Whether an element expression may change a variable (TfsDesignator::MayWrite).
  bool MayWrite() const;

 private:
  // Decided at the first Check: the elements are all integer constants, or all one-character text
  // constants; their ranges (an element is a range of one) then answer for a value of that kind.
  enum class TConstants : vcl::Byte { Unknown, Other, Integers, Chars };
  TConstants FConstants = TConstants::Unknown;
  std::vector<std::pair<vcl::Int64, vcl::Int64>> FRanges;
  // The ranges as the bits 0..63 when every one lies there (FSmall).
  vcl::UInt64 FMask = 0;
  bool FSmall = false;
  void ReadConstants();
  bool InRanges(vcl::Int64 AKey) const {
    if (FSmall) return AKey >= 0 && AKey <= 63 && ((FMask >> AKey) & 1) != 0;
    for (const auto& [low, high] : FRanges)
      if (AKey >= low && AKey <= high) return true;
    return false;
  }
};

/// The set as a 32-bit mask: for an array (as a set constructor gives it), the bits of its elements
/// and of its ranges (lo, Null, hi) OR-ed together, so that a repeated element counts once and an
/// empty range adds nothing; elements outside 0..31 are left out. A number as itself; else 0.
vcl::Integer SetToMask(const vcl::Variant& AValue);
/// The ascending array of the numbers of the set bits; empty for 0.
vcl::Variant MaskToSet(vcl::Integer AMask);

/// True for a non-zero Int64 or UInt64 value, or an ARC value holding an instance (an object
/// reference).
bool IsObjectReference(const vcl::Variant& AValue);

}  // namespace script
