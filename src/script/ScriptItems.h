// Script items: every name a script can use (variable, parameter, constant, routine, class, member)
// is an object of the family rooted in TfsItemList. This unit holds the root, the typed item
// TfsCustomVariable with its value, parameters and attributes, and the kinds that hold data or run
// code: variables, string variables, parameters, script routines with their own local program, and
// pointer items. Classes and their members (ScriptClasses.h), designators (ScriptDesignators.h) and
// expression nodes (ScriptExpressions.h) are further members of the family.
//
// A routine's arguments are written into its parameter items by the caller (the designator); reading
// the routine's value runs it. A routine entered again while it runs has its locals saved and
// restored around the inner call by the caller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Types.h"
#include "base/Variant.h"
#include "script/ScriptAttributes.h"

namespace script {

class TfsScript;
class TfsParamItem;

/// The value types of script items.
enum TfsVarType : vcl::Byte {
  fvtInt, fvtBool, fvtFloat, fvtChar, fvtString, fvtClass, fvtArray, fvtVariant, fvtEnum, fvtConstructor,
  fvtInt64, fvtUnknown
};

/// A type and its name as written.
struct TfsTypeRec {
  TfsVarType Typ = fvtVariant;
  vcl::String TypeName;
};

/// The value hook of a variable: (name, type, stored value) to the value read; Null keeps the
/// stored value.
using TfsGetVariableValueEvent = std::function<vcl::Variant(const vcl::String&, TfsVarType, vcl::Variant&)>;

/// The answer of a GetInt (a read that hands an Integer over without a Variant) for AValue: an
/// Integer in AInt (True), any other value in AOther (False).
inline bool IntOrOther(vcl::Variant AValue, vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  AOther.emplace(std::move(AValue));
  if (AOther->VarType() != vcl::varInteger) return false;
  AInt = AOther->AsInteger();
  return true;
}

/// The root of the item family: a list of owned items (a routine's parameters, a designator's steps,
/// a statement's children).
class TfsItemList {
 public:
  TfsItemList() = default;
  TfsItemList(const TfsItemList&) = delete;
  TfsItemList& operator=(const TfsItemList&) = delete;
  /// Frees the owned items.
  virtual ~TfsItemList();

  /// Frees every owned item, first to last.
  virtual void Clear();
  /// The text of this item in a script call stack at ASourcePos; empty here.
  virtual vcl::String GetCallstackInfo(const vcl::String& ASourcePos);
  /// Appends AItem and takes it over.
  virtual void Add(TfsItemList* AItem);
  /// The number of owned items.
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FItems.size()); }
  /// The owned item at AIndex (no range check beyond the vector's).
  TfsItemList* GetItem(vcl::Integer AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  /// Takes the first occurrence of AItem out without freeing it; nothing when absent.
  virtual void Remove(TfsItemList* AItem);

 protected:
  std::vector<TfsItemList*> FItems;
};

/// A typed, named item with a value.
class TfsCustomVariable : public TfsItemList {
 public:
  /// Name, type and type name; the value starts Null and NeedResult True.
  TfsCustomVariable(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName);

  /// The value (a copy of the stored one here).
  virtual vcl::Variant GetValue();
  /// Stores AValue unless read-only.
  virtual void SetValue(const vcl::Variant& AValue);
  /// The address of the stored value as an Int64 Variant.
  virtual vcl::Variant GetValuePointer();
  /// Drops reference-counted values that the item holds when a call ends; nothing here.
  virtual void ClearARCVariables(const vcl::String& ASourcePos) {}

  /// The parameter at AIndex (an owned item).
  TfsParamItem* GetParam(vcl::Integer AIndex) const;
  /// The number of parameters that are not optional.
  vcl::Integer GetNumberOfRequiredParams() const;
  /// "Integer", "Boolean", "Extended", "Char", "String", the type name (classes and enumerations),
  /// "Array", "Int64", else "Variant".
  vcl::String GetFullTypeName() const;
  /// For a class item holding an object: the script type name registered for the object's class;
  /// otherwise TypeName.
  vcl::String GetAliasName(TfsScript* AScript);

  /// Appends the attributes (taking them over).
  void AddAttributes(std::vector<std::unique_ptr<TScriptingAttribute>> AAttributes);
  /// The attribute at AIndex; EArgumentOutOfRangeException outside 0..AttributeCount-1.
  TScriptingAttribute* GetAttribute(vcl::Integer AIndex) const;
  vcl::Integer AttributeCount() const { return static_cast<vcl::Integer>(FAttributeList.size()); }

  const vcl::String& Name() const { return FName; }
  const vcl::String& UppercaseName() const { return FUppercaseName; }
  TfsVarType Typ() const { return FTyp; }
  void SetTyp(TfsVarType AValue) { FTyp = AValue; }
  const vcl::String& TypeName() const { return FTypeName; }
  void SetTypeName(const vcl::String& AValue) { FTypeName = AValue; }
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool AValue) { FIsReadOnly = AValue; }
  bool IsMacro() const { return FIsMacro; }
  void SetIsMacro(bool AValue) { FIsMacro = AValue; }
  bool NeedResult() const { return FNeedResult; }
  void SetNeedResult(bool AValue) { FNeedResult = AValue; }
  TfsCustomVariable* RefItem() const { return FRefItem; }
  void SetRefItem(TfsCustomVariable* AValue) { FRefItem = AValue; }
  const vcl::String& SourcePos() const { return FSourcePos; }
  void SetSourcePos(const vcl::String& AValue) {
    FSourcePos = AValue;
    FFrameKey = 0;
  }
  const vcl::String& SourceUnit() const { return FSourceUnit; }
  void SetSourceUnit(const vcl::String& AValue) {
    FSourceUnit = AValue;
    FFrameKey = 0;
  }
  const void* AddedBy() const { return FAddedBy; }
  void SetAddedBy(const void* AValue) { FAddedBy = AValue; }
  const vcl::String& Description() const { return FDescription; }
  void SetDescription(const vcl::String& AValue) { FDescription = AValue; }
  const vcl::Variant& InitValue() const { return FInitValue; }
  void SetInitValue(const vcl::Variant& AValue) { FInitValue = AValue; }
  const TfsGetVariableValueEvent& OnGetVarValue() const { return FOnGetVarValue; }
  void SetOnGetVarValue(TfsGetVariableValueEvent AValue) { FOnGetVarValue = std::move(AValue); }
  /// The stored value itself (what the counting loop writes directly).
  vcl::Variant& Value() { return FValue; }

 protected:
  const void* FAddedBy = nullptr;
  bool FIsMacro = false;
  bool FIsReadOnly = false;
  vcl::String FName;
  bool FNeedResult = true;
  TfsCustomVariable* FRefItem = nullptr;
  vcl::String FSourcePos;
  vcl::String FSourceUnit;
  // The scripting context's key of the frame texts (unit, position, name); 0 until a routine's
  // call makes it and again whenever the unit or the position changes.
  vcl::UInt64 FFrameKey = 0;
  TfsVarType FTyp;
  vcl::String FTypeName;
  vcl::String FUppercaseName;
  vcl::Variant FValue;
  vcl::Variant FInitValue;
  TfsGetVariableValueEvent FOnGetVarValue;
  vcl::String FDescription;
  TScriptingAttributeList FAttributeList;
};

/// The Integer a stored variable (TfsVariable, TfsParamItem) holds in AValue; False when it holds
/// another value or is read through an event.
inline bool ReadIntegerVariable(TfsCustomVariable* AVar, vcl::Integer& AValue) {
  if (AVar->OnGetVarValue()) return false;
  const vcl::Variant& v = AVar->Value();
  if (v.VarType() != vcl::varInteger) return false;
  AValue = v.AsInteger();
  return true;
}

/// A variable or constant; stores by its type (see SetValue).
class TfsVariable : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
  /// The stored value, or the hook's answer when the hook is set and answers other than Null.
  vcl::Variant GetValue() override;
  /// Ignored when read-only. Integer: Int64 stays Int64, else converted to a 32-bit Integer;
  /// Boolean, Float (Double), String and Int64 converted; other types copied unchanged. Integer and
  /// Int64 keep an object's reference-counted value unchanged.
  void SetValue(const vcl::Variant& AValue) override;
};

/// A string variable holding its text directly.
class TfsStringVariable : public TfsVariable {
 public:
  using TfsVariable::TfsVariable;
  /// The text (through the hook as TfsVariable does).
  vcl::Variant GetValue() override;
  /// The value converted to a string; taken even when marked read-only.
  void SetValue(const vcl::Variant& AValue) override;
  vcl::Variant GetValuePointer() override;
  /// The text itself, for the character designator.
  vcl::String& Str() { return FStr; }

 private:
  vcl::String FStr;
};

/// A parameter of a routine or member.
class TfsParamItem : public TfsCustomVariable {
 public:
  /// DefValue starts Null.
  TfsParamItem(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName, bool AIsOptional,
               bool AIsVarParam);
  bool IsOptional() const { return FIsOptional; }
  bool IsVarParam() const { return FIsVarParam; }
  const vcl::Variant& DefValue() const { return FDefValue; }
  void SetDefValue(const vcl::Variant& AValue) { FDefValue = AValue; }

 private:
  vcl::Variant FDefValue;
  bool FIsOptional;
  bool FIsVarParam;
};

/// A routine declared in a script, with its own local program (parameters, locals, Result, body).
class TfsProcVariable : public TfsCustomVariable {
 public:
  /// Read-only; the local program's parent is AParent. A function gets a local "Result" variable
  /// of its type (kept in RefItem).
  TfsProcVariable(const vcl::String& AName, TfsVarType ATyp, const vcl::String& ATypeName, TfsScript* AParent,
                  bool AIsFunc);
  /// Takes the parameters out of the local program's list, then frees the program.
  ~TfsProcVariable() override;

  /// Runs the routine with the arguments already in its parameters; the value of Result for a
  /// function, Null for a procedure. Raises EScriptingStackOverflow past the thread's frame limit;
  /// errors of the body pass on after the frame, the call-stack line and the flags are unwound.
  vcl::Variant GetValue() override;
  /// GetValue with an Integer result in AInt (True), without a Variant; any other in AOther (False).
  bool GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther);
  /// The routine's name.
  vcl::Variant GetValuePointer() override;
  /// "<Name> (<ASourcePos>)".
  vcl::String GetCallstackInfo(const vcl::String& ASourcePos) override;
  void ClearARCVariables(const vcl::String& ASourcePos) override;
  /// Appends a parameter, owned by the routine and listed in the local program.
  void AddParam(TfsParamItem* AParam);

  bool Executing() const { return FExecuting; }
  bool IsFunc() const { return FIsFunc; }
  TfsScript* Prog() const { return FProgram.get(); }
  /// An item of the local program that keeps a value of a call, with what it is.
  struct TLocal {
    TfsCustomVariable* Item;
    bool Param;     // a parameter (else a variable or Result)
    bool VarParam;  // a var parameter
    bool Text;      // a text variable (TfsStringVariable)
  };
  /// The variables, Result and parameters of the local program in list order; listed once and again
  /// when the program's items changed in number.
  const std::vector<TLocal>& Locals();
  /// Saves the values of the locals (Locals, read as GetValue reads them) on the routine's own stack,
  /// for a call that enters the routine while it runs; gives the mark RestoreLocals takes. Calls end
  /// in the reverse order they began, so the saved values are taken back last in, first out.
  size_t SaveLocals();
  /// Gives each local the value saved at AMark again and drops the values saved from AMark on.
  void RestoreLocals(size_t AMark);

 private:
  /// Runs the body under the routine's frame; Result keeps what it gave.
  void Run();
  bool FExecuting = false;
  bool FIsFunc;
  std::unique_ptr<TfsScript> FProgram;
  std::vector<TLocal> FLocals;
  vcl::Integer FLocalsOf = -1;  // the local program's item count when FLocals was listed
  std::vector<vcl::Variant> FSaved;  // SaveLocals' stack; keeps its room, so a re-entry allocates nothing
};

/// An item whose value names another item of Prog; reading it gives that item's value pointer.
class TfsPointerVariable : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
  /// The value pointer of the item named by the stored value; Null when none or without Prog.
  vcl::Variant GetValue() override;
  TfsScript* Prog() const { return FProg; }
  void SetProg(TfsScript* AValue) { FProg = AValue; }

 private:
  TfsScript* FProg = nullptr;
};

/// AValue as an item of type ATyp stores it: Integer keeps an Int64 and converts the rest to a
/// 32-bit Integer; Boolean, Float (Double), String and Int64 convert; other types take it unchanged.
/// Integer and Int64 keep an object's reference-counted value (qrl::VarIsARC) as it is. Raises the
/// Variant's conversion errors.
vcl::Variant CoerceToType(TfsVarType ATyp, const vcl::Variant& AValue);

/// The value type of a type name: the built-in names (Integer, Byte, Word, Cardinal, LongInt,
/// ShortInt, SmallInt; Int64; Boolean; Real, Double, Extended, Single, Currency, TDateTime; Char,
/// WideChar; String, AnsiString, WideString, UnicodeString; Variant; Constructor), ASCII case
/// ignored; fvtUnknown for any other name.
TfsVarType BuiltinType(const vcl::String& ATypeName);

}  // namespace script
