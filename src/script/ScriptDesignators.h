// Designators: the compiled form of a name chain (a variable; an object's property; a call with
// arguments; a string character; a class followed by its constructor). Reading walks the steps left
// to right, handing each step's value to the next as its parent value and calling routines and
// members on the way; writing walks all steps but the last and assigns to the last. Arguments of
// var parameters are written back after the call. Any exception that leaves a step gets the
// scripting call stack appended to its message once.
//
// The set constructor of case labels and the in operator (TfsSetExpression) and the set/mask
// conversions of the set operations live here too.
#pragma once

#include <memory>

#include "script/ScriptItems.h"

namespace script {

class TfsCustomExpression;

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
  TfsStepKind Kind() const { return FKind; }
  /// Decides Kind from the item.
  void Classify();
  /// The argument expression at AIndex.
  TfsCustomExpression* Arg(vcl::Integer AIndex) const;
  /// Appends an argument expression (taken over).
  void AddArg(TfsCustomExpression* AExpr);

 private:
  TfsCustomVariable* FRef;
  vcl::String FSourcePos;
  std::unique_ptr<TfsCustomVariable> FOwnedRef;
  TfsStepKind FKind = TfsStepKind::Plain;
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
  vcl::Variant GetValue() override { return DoCalc(vcl::Variant(), false); }
  void SetValue(const vcl::Variant& AValue) override { DoCalc(AValue, true); }
  TfsDesignatorKind Kind() const { return FKind; }
  /// Walks the steps; with AFlag, assigns AValue to the last one.
  vcl::Variant DoCalc(const vcl::Variant& AValue, bool AFlag);

 protected:
  TfsDesignatorKind FKind = dkOther;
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
  vcl::Variant GetValue() override;
  /// Replaces the character by the first character of the value's text.
  void SetValue(const vcl::Variant& AValue) override;
};

/// An element of an array variable: the index is evaluated and the element read or written in the
/// variable's stored array, without copying the array.
class TfsArrayDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  vcl::Variant GetValue() override;
  void SetValue(const vcl::Variant& AValue) override;
};

/// A set constructor: element expressions, a null item between two marks a range.
class TfsSetExpression : public TfsCustomVariable {
 public:
  TfsSetExpression() : TfsCustomVariable(vcl::String(), fvtVariant, vcl::String()) {}
  /// Appends an element expression, or a range marker for null (takes the expression over).
  void AddItem(TfsCustomExpression* AExpr);
  /// True when AValue equals an element or lies within a range.
  bool Check(const vcl::Variant& AValue);
  /// The array of element values, Null for each range marker.
  vcl::Variant GetValue() override;
};

/// The set as a 32-bit mask: the sum of 2^e over an array's elements; a number as itself; else 0.
vcl::Integer SetToMask(const vcl::Variant& AValue);
/// The ascending array of the numbers of the set bits; empty for 0.
vcl::Variant MaskToSet(vcl::Integer AMask);

/// True for a non-zero Int64 or UInt64 value (an object reference).
bool IsObjectReference(const vcl::Variant& AValue);

}  // namespace script
