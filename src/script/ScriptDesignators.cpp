#include "script/ScriptDesignators.h"

#include <algorithm>
#include <new>
#include <optional>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/VariantInPlace.h"
#include "runtime/QvScriptingContext.h"
#include "runtime/VariantARC.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptTypes.h"
#include "script/VariantOps.h"

namespace script {

// ---- steps ----

TfsCustomExpression* TfsDesignatorItem::Arg(vcl::Integer AIndex) const {
  return static_cast<TfsCustomExpression*>(FItems[static_cast<size_t>(AIndex)]);
}

void TfsDesignatorItem::AddArg(TfsCustomExpression* AExpr) { FItems.push_back(AExpr); }

void TfsDesignatorItem::Classify() {
  if (dynamic_cast<TfsDesignator*>(FRef)) FKind = TfsStepKind::Designator;
  else if (dynamic_cast<TfsProcVariable*>(FRef)) FKind = TfsStepKind::Routine;
  else if (dynamic_cast<TfsCustomHelper*>(FRef)) FKind = TfsStepKind::Member;
  else if (dynamic_cast<TfsClassVariable*>(FRef)) FKind = TfsStepKind::Class;
  else FKind = TfsStepKind::Plain;
  FArrayAccessor = dynamic_cast<TfsArrayHelper*>(FRef) != nullptr;
  FHasVarArgs = false;
  FDirect = false;
  if (FKind == TfsStepKind::Designator) return;  // its items are steps, not parameters
  const vcl::Integer n = std::min(FRef->Count(), Count());
  bool readOnly = false;
  for (vcl::Integer k = 0; k < n; ++k) {
    if (FRef->GetParam(k)->IsVarParam()) FHasVarArgs = true;
    if (FRef->GetParam(k)->IsReadOnly()) readOnly = true;
  }
  auto* method = FKind == TfsStepKind::Member ? dynamic_cast<TfsMethodHelper*>(FRef) : nullptr;
  FDirect = method && method->DirectCall && !method->IndexMethod() && !method->IsMacro() && !FHasVarArgs &&
            !readOnly && Count() == FRef->Count() && Count() <= kDirectArgs;
  FArgVariables.clear();
  FPlainArgs = FDirect;
  for (vcl::Integer k = 0; k < Count() && FPlainArgs; ++k) FPlainArgs = ReadsOnly(Arg(k)->Root(), FArgVariables);
}

bool TfsDesignatorItem::ReadsOnly(TfsExpressionNode* ANode, std::vector<TfsCustomVariable*>& AVariables) {
  if (!ANode) return false;
  const std::type_info& type = typeid(*ANode);
  if (type == typeid(TfsOperandNode)) return true;
  if (type == typeid(TfsOperatorNode))
    return (!ANode->Left() || ReadsOnly(ANode->Left(), AVariables)) &&
           (!ANode->Right() || ReadsOnly(ANode->Right(), AVariables));
  if (type != typeid(TfsDesignatorNode)) return false;
  TfsDesignator* d = static_cast<TfsDesignatorNode*>(ANode)->Designator();
  if (typeid(*d) == typeid(TfsVariableDesignator)) {
    AVariables.push_back(d->RefItem());
    return true;
  }
  // A character of a text variable: the text is read in place, the index is an expression.
  if (typeid(*d) == typeid(TfsStringDesignator) && d->Count() == 2 && d->Step(1)->Count() == 1)
    return ReadsOnly(d->Step(1)->Arg(0)->Root(), AVariables);
  return false;
}

// ---- TfsDesignator ----

TfsDesignator::TfsDesignator(TfsScript* AProgram)
    : TfsCustomVariable(vcl::String(), fvtInt64, vcl::String()), FProgram(AProgram), FMainProg(AProgram) {
  for (TfsScript* s = AProgram; s; s = s->Parent())
    if (s->MainProg) {
      FMainProg = s;
      break;
    }
}

void TfsDesignator::Finalize() {
  if (FItems.empty()) return;
  for (vcl::Integer i = 0; i < Count(); ++i) Step(i)->Classify();
  FRoutineCall = Count() == 1 && Step(0)->Kind() == TfsStepKind::Routine;
  TfsCustomVariable* last = Step(Count() - 1)->Ref();
  FTyp = last->Typ();
  FTypeName = last->TypeName();
  FIsReadOnly = last->IsReadOnly();
  if (FTyp == fvtConstructor && Count() > 1) {
    FTyp = fvtClass;
    FTypeName = Step(Count() - 2)->Ref()->TypeName();
  }
  TfsCustomVariable* first = Step(0)->Ref();
  if (Count() == 1 && (dynamic_cast<TfsVariable*>(first) || dynamic_cast<TfsParamItem*>(first))) {
    FKind = dkVariable;
    FRefItem = first;
  } else if (Count() == 2 && dynamic_cast<TfsVariable*>(first) && first->Typ() == fvtArray &&
             dynamic_cast<TfsArrayHelper*>(Step(1)->Ref()) && Step(1)->Count() == 1) {
    FKind = dkArray;
    FRefItem = first;
    FRef1 = Step(1)->Arg(0);
  } else if (Count() == 2 && dynamic_cast<TfsStringVariable*>(first) && Step(1)->Count() == 1) {
    FKind = dkStringArray;
    FRefItem = first;
    FRef1 = Step(1)->Arg(0);
  } else {
    FKind = dkOther;
  }
}

bool TfsDesignator::MayWrite() const {
  for (vcl::Integer i = 0; i < Count(); ++i) {
    const TfsDesignatorItem* step = Step(i);
    if (step->Kind() == TfsStepKind::Routine || step->Kind() == TfsStepKind::Designator || step->HasVarArgs())
      return true;
    for (vcl::Integer k = 0; k < step->Count(); ++k)
      if (step->Arg(k)->MayWrite()) return true;
  }
  return false;
}

namespace {

const char16_t kCallstackMark[] = u"scripting callstack:";

// The values of a call's arguments, evaluated into a fixed buffer (no allocation), left to right.
// An Integer may be kept as itself (EvaluateInts), any other value as a Variant.
class TArgValues {
 public:
  TArgValues() = default;
  TArgValues(const TArgValues&) = delete;
  TArgValues& operator=(const TArgValues&) = delete;
  ~TArgValues() {
    for (vcl::Integer k = 0; k < FCount; ++k)
      if (!FIsInt[k]) Slot(k)->~Variant();
  }
  /// Evaluates the first ACount arguments of AStep into Variants.
  void Evaluate(TfsDesignatorItem* AStep, vcl::Integer ACount) {
    for (vcl::Integer k = 0; k < ACount; ++k) {
      new (Slot(k)) vcl::Variant(AStep->Arg(k)->GetValue());
      FIsInt[k] = false;
      ++FCount;
    }
  }
  /// Evaluates the first ACount arguments of AStep, an Integer on the integer road (GetInt).
  void EvaluateInts(TfsDesignatorItem* AStep, vcl::Integer ACount) {
    for (vcl::Integer k = 0; k < ACount; ++k) {
      TfsCustomExpression* arg = AStep->Arg(k);
      TfsExpressionNode* root = arg->Root();
      std::optional<vcl::Variant> other;
      if (root && root->GetInt(FInts[k], other)) {
        FIsInt[k] = true;
      } else {
        new (Slot(k)) vcl::Variant(root ? std::move(*other) : arg->GetValue());
        FIsInt[k] = false;
      }
      ++FCount;
    }
  }
  /// Whether an argument is a reference-counted value (it must pass through the parameters, which
  /// clear it after the call and log that).
  bool HoldARC() const {
    const vcl::Word arc = qrl::VarARCType();
    if (arc == 0) return false;
    for (vcl::Integer k = 0; k < FCount; ++k)
      if (!FIsInt[k] && Data()[k].VarType() == arc) return true;
    return false;
  }
  /// Moves the values into AItem's parameters, but for read-only ones (which keep theirs).
  void MoveInto(TfsCustomVariable* AItem) {
    for (vcl::Integer k = 0; k < FCount; ++k) {
      TfsParamItem* p = AItem->GetParam(k);
      if (p->IsReadOnly()) continue;
      if (FIsInt[k])
        vcl::VarSetInteger(p->Value(), FInts[k]);
      else
        p->Value() = std::move(*Slot(k));
    }
  }
  /// The values; only after Evaluate (every one a Variant).
  const vcl::Variant* Data() const { return reinterpret_cast<const vcl::Variant*>(FRaw); }

 private:
  vcl::Variant* Slot(vcl::Integer AIndex) { return reinterpret_cast<vcl::Variant*>(FRaw) + AIndex; }
  alignas(vcl::Variant) unsigned char FRaw[sizeof(vcl::Variant) * TfsDesignatorItem::kDirectArgs];
  vcl::Integer FInts[TfsDesignatorItem::kDirectArgs];
  bool FIsInt[TfsDesignatorItem::kDirectArgs];
  vcl::Integer FCount = 0;
};

// Writes the arguments of AStep into AItem's parameters. Every argument is evaluated before the
// first parameter is written: an argument may read a parameter of the very routine it is given to
// (Fib(n - 1) inside Fib). An Integer travels without a Variant (the integer road); a parameter
// stores what it is given.
void PassArguments(TfsCustomVariable* AItem, TfsDesignatorItem* AStep) {
  const vcl::Integer n = std::min(AItem->Count(), AStep->Count());
  if (n == 0) return;
  if (AItem->IsMacro() || n > TfsDesignatorItem::kDirectArgs) {
    std::vector<vcl::Variant> values(static_cast<size_t>(n));
    for (vcl::Integer k = 0; k < n; ++k) {
      TfsCustomExpression* arg = AStep->Arg(k);
      values[static_cast<size_t>(k)] = AItem->IsMacro() ? vcl::Variant(arg->Source()) : arg->GetValue();
    }
    for (vcl::Integer k = 0; k < n; ++k) {
      TfsParamItem* p = AItem->GetParam(k);
      if (!p->IsReadOnly()) p->Value() = std::move(values[static_cast<size_t>(k)]);
    }
    return;
  }
  // A read-only parameter of a one-parameter routine keeps its value and its argument is not read.
  if (n == 1 && AItem->GetParam(0)->IsReadOnly()) return;
  TArgValues args;
  args.EvaluateInts(AStep, n);
  args.MoveInto(AItem);
}

// The values of AItem's var parameters after its call, in parameter order.
std::vector<vcl::Variant> TakeVarParams(TfsCustomVariable* AItem, TfsDesignatorItem* AStep) {
  std::vector<vcl::Variant> values;
  vcl::Integer n = std::min(AItem->Count(), AStep->Count());
  for (vcl::Integer k = 0; k < n; ++k) {
    TfsParamItem* p = AItem->GetParam(k);
    if (p->IsVarParam()) values.push_back(p->GetValue());
  }
  return values;
}

// Writes the values TakeVarParams took into the argument expressions of the var parameters.
void CopyBackVarParams(TfsCustomVariable* AItem, TfsDesignatorItem* AStep, std::vector<vcl::Variant>& AValues) {
  vcl::Integer n = std::min(AItem->Count(), AStep->Count());
  size_t next = 0;
  for (vcl::Integer k = 0; k < n; ++k)
    if (AItem->GetParam(k)->IsVarParam()) AStep->Arg(k)->SetValue(AValues[next++]);
}

}  // namespace

namespace {

// Whether the object is of the script class ATarget: its registered class (or the nearest
// registered ancestor's) is ATarget or reaches it through the script ancestors.
bool ScriptClassFits(TfsScript* AProgram, vcl::TObject* AObject, const vcl::String& ATarget) {
  for (vcl::TClass c = AObject->ClassType(); c; c = c->Parent) {
    TfsClassVariable* cls = AProgram->FindAliasClass(c->ClassName());
    if (!cls) continue;
    for (int guard = 0; cls && guard < 1000; ++guard) {
      if (vcl::SameText(cls->TypeName(), ATarget)) return true;
      if (cls->Ancestor().empty()) break;
      cls = AProgram->FindClass(cls->Ancestor());
    }
    return false;
  }
  return false;
}

// A class used as a type cast accepts only objects of that script class.
void CheckClassCast(TfsScript* AProgram, TfsCustomVariable* AClass, TfsDesignatorItem* AStep) {
  if (AStep->Count() == 0) return;
  TfsCustomExpression* arg = AStep->Arg(0);
  if (arg->Typ() != fvtClass || AClass->Typ() != fvtClass || AClass->RefItem()) return;
  vcl::Variant v = arg->GetValue();
  vcl::TObject* obj = IsObjectReference(v) ? ObjectOf(v) : nullptr;
  if (!obj || ScriptClassFits(AProgram, obj, AClass->TypeName())) return;
  vcl::String alias = obj->ClassName();
  if (TfsClassVariable* cls = AProgram->FindAliasClass(alias)) alias = cls->TypeName();
  throw vcl::EInvalidCast(u"Invalid scripting classes type cast " + alias + u" to " +
                          (AClass->TypeName().empty() ? AClass->Name() : AClass->TypeName()) + u".");
}

}  // namespace

namespace {
// Appends the scripting call stack to the message of an error leaving a step, once.
void AddCallstack(vcl::Exception& AError, qrl::TScriptingContext* AContext) {
  if (AError.Message().find(kCallstackMark) == vcl::String::npos)
    AError.SetMessage(AError.Message() + u"\r\n\r\n" + kCallstackMark + u"\r\n" + AContext->Callstack());
}

// Whether the arguments of the Direct step AStep call nothing and read no variable through a hook.
bool Unobserved(const TfsDesignatorItem* AStep) {
  const std::vector<TfsCustomVariable*>* variables = AStep->ArgVariables();
  if (!variables) return false;
  for (const TfsCustomVariable* v : *variables)
    if (v->OnGetVarValue()) return false;
  return true;
}
}  // namespace

vcl::Variant TfsDesignator::DoCalc(const vcl::Variant* AValue) {
  const vcl::Integer count = Count();
  if (count == 1) return RunStep(0, nullptr, nullptr, AValue);
  vcl::Variant val = vcl::Null();
  TfsCustomVariable* lastItem = nullptr;
  // The instance a class step made for the constructor after it (no cast: the class read alone).
  vcl::TObject* made = nullptr;
  for (vcl::Integer i = 0; i < count; ++i) {
    TfsDesignatorItem* step = Step(i);
    try {
      val = RunStep(i, lastItem, &val, i == count - 1 ? AValue : nullptr);
    } catch (...) {
      // A constructor that raised: its instance goes, as a failed constructor's is destroyed.
      delete made;
      throw;
    }
    made = nullptr;
    if (step->Kind() == TfsStepKind::Class && step->Count() == 0 &&
        static_cast<TfsClassVariable*>(step->Ref())->DoNewInstance && IsObjectReference(val))
      made = ObjectOf(val);
    lastItem = step->Ref();
  }
  return val;
}

bool TfsDesignator::GetInt(vcl::Integer& AInt, std::optional<vcl::Variant>& AOther) {
  if (FRoutineCall) {
    TIntRead read{AInt, AOther};
    RunStep(0, nullptr, nullptr, nullptr, &read);
    return read.IsInt;
  }
  return IntOrOther(GetValue(), AInt, AOther);
}

vcl::Variant TfsDesignator::RunStep(vcl::Integer AIndex, TfsCustomVariable* ALastItem, const vcl::Variant* AParent,
                                    const vcl::Variant* AValue, TIntRead* AIntRead) {
  // Calls nested in each other's arguments push no frame until a script routine runs.
  qrl::CheckNesting();
  TfsDesignatorItem* step = Step(AIndex);
  TfsCustomVariable* item = step->Ref();
  const TfsStepKind kind = step->Kind();
  if (kind == TfsStepKind::Designator) return item->GetValue();
  const bool last = AIndex == Count() - 1;
  const bool direct = step->Direct() && !AValue && !ALastItem;
  auto* method = direct ? static_cast<TfsMethodHelper*>(item) : nullptr;
  if (direct && method->DirectCall && !method->OnCall && !method->OnCallNew && Unobserved(step)) {
    // A host routine's own work on arguments that call nothing and read no variable through a
    // hook: nobody can look at the call stack meanwhile, so the step's entry is made only for an
    // error. A reference-counted argument takes the road below (reading the arguments again reads
    // the same, as they change nothing).
    TArgValues args;
    try {
      args.Evaluate(step, step->Count());
      if (!args.HoldARC()) {
        method->SetParentRef(nullptr);
        return method->CallDirect(args.Data());
      }
    } catch (vcl::Exception& e) {
      if (e.Message().find(kCallstackMark) == vcl::String::npos) {
        qrl::TScriptingContext* sc = FProgram->ScriptingContext();
        sc->PushCallstackRef(step->CallstackInfo());
        AddCallstack(e, sc);
        sc->PopCallstack();
      }
      throw;
    }
  }
  qrl::TScriptingContext* sc = FProgram->ScriptingContext();
  sc->PushCallstackRef(step->CallstackInfo());
  auto* proc = kind == TfsStepKind::Routine ? static_cast<TfsProcVariable*>(item) : nullptr;
  // A routine entered again while it runs: the caller's locals are saved here and put back when
  // the inner call ends, before its var parameters are copied back, so that what the inner call
  // gave a var parameter reaches the caller's variable (which may be one of those locals).
  const bool reentered = proc && proc->Executing();
  size_t saved = 0;
  // A member called again while its callback runs: the running call's arguments come back after.
  std::vector<vcl::Variant> savedParams;
  const bool memberReentered = kind == TfsStepKind::Member && static_cast<TfsCustomHelper*>(item)->Calling();
  bool callEnded = false;
  // The item was called: its var parameters hold what the call gave them, also when it raised.
  bool called = false;
  auto endCall = [&] {
    callEnded = true;
    if (qrl::ARCVariantsEnabled) item->ClearARCVariables(step->SourcePos());
    if (reentered) proc->RestoreLocals(saved);
    for (size_t k = 0; k < savedParams.size(); ++k)
      item->GetParam(static_cast<vcl::Integer>(k))->Value() = std::move(savedParams[k]);
  };
  // Scope guards would ask for the exceptions in flight on every step; both ends are written out.
  try {
    try {
      if (reentered) saved = proc->SaveLocals();
      if (memberReentered)
        for (vcl::Integer k = 0; k < item->Count(); ++k) savedParams.push_back(item->GetParam(k)->Value());
      if (kind == TfsStepKind::Class) CheckClassCast(FProgram, item, step);
      if (direct) {
        // A host routine with its own work on evaluated arguments: no parameter items, no callback.
        TArgValues args;
        args.Evaluate(step, step->Count());
        if (method->DirectCall && !method->OnCall && !method->OnCallNew && !args.HoldARC()) {
          method->SetParentRef(nullptr);
          vcl::Variant result = method->CallDirect(args.Data());
          sc->PopCallstack();
          return result;
        }
        args.MoveInto(item);
      } else {
        PassArguments(item, step);
      }
      if (kind == TfsStepKind::Member) {
        auto* helper = static_cast<TfsCustomHelper*>(item);
        helper->SetParentRef(ALastItem);
        // An element accessor indexes the array in the item before it, in place.
        if (ALastItem && step->ArrayAccessor()) ALastItem->Value() = *AParent;
        if (AParent || !vcl::VarIsNull(helper->ParentValue())) helper->SetParentValue(AParent ? *AParent : vcl::Null());
        helper->SetProg(FProgram);
      }
      auto finish = [&] {
        if (step->HasVarArgs()) {
          std::vector<vcl::Variant> varValues = TakeVarParams(item, step);
          endCall();
          CopyBackVarParams(item, step, varValues);
        } else {
          endCall();
        }
        sc->PopCallstack();
      };
      called = true;
      if (AValue) {
        item->SetValue(*AValue);
        finish();
        // An assignment's step gives the value of the step before it, as the walk had it.
        return AParent ? *AParent : vcl::Null();
      }
      item->SetNeedResult(last ? FNeedResult : true);
      if (kind == TfsStepKind::Class) {
        auto* cls = static_cast<TfsClassVariable*>(item);
        cls->DoNewInstance = false;
        if (!last && Step(AIndex + 1)->Ref()->Typ() == fvtConstructor && cls->NewInstanceBeforeConstructor)
          cls->DoNewInstance = true;
      }
      if (AIntRead && proc) {
        AIntRead->IsInt = proc->GetInt(AIntRead->Int, AIntRead->Other);
        finish();
        return vcl::Variant();
      }
      vcl::Variant val = item->GetValue();
      finish();
      return val;
    } catch (vcl::Exception& e) {
      AddCallstack(e, sc);
      throw;
    }
  } catch (...) {
    // A var parameter stands for the caller's variable: what a call that raised gave it reaches the
    // argument, as after a call that returned. The step's failure goes on; the clean-up's own is
    // dropped.
    std::vector<vcl::Variant> varValues;
    if (called && !callEnded && step->HasVarArgs()) {
      try {
        varValues = TakeVarParams(item, step);
      } catch (...) {
      }
    }
    try {
      if (!callEnded) endCall();
    } catch (...) {
    }
    if (!varValues.empty()) {
      try {
        CopyBackVarParams(item, step, varValues);
      } catch (...) {
      }
    }
    sc->PopCallstack();
    throw;
  }
}

// ---- the character of a string variable ----

char16_t TfsStringDesignator::CharAt() {
  // The index first (it may run script code), then the text; an Integer index on the integer road.
  vcl::Integer k = 0;
  std::optional<vcl::Variant> other;
  const vcl::Int64 i = FRef1->Root()->GetInt(k, other) ? k : other->AsInt64();
  const vcl::String& s = static_cast<TfsStringVariable*>(FRefItem)->Str();
  if (i < 1 || i > static_cast<vcl::Int64>(s.size())) throw vcl::ERangeError(u"Range check error");
  return s[static_cast<size_t>(i - 1)];
}

vcl::Variant TfsStringDesignator::GetValue() { return vcl::Variant(vcl::String(1, CharAt())); }

bool TfsOperatorNode::CharCompare(vcl::Integer& AX, vcl::Integer& AY) {
  if (FCharCompare == TCharCompare::Unknown) {
    // The character on the left, a constant one-character text on the right: two texts of one code
    // unit each, which compare as the code units do.
    FCharCompare = TCharCompare::No;
    FCharOf = CharDesignatorOf(FLeft);
    if (FCharOf && FRight && typeid(*FRight) == typeid(TfsOperandNode)) {
      const vcl::Variant v = FRight->GetValue();
      if (v.VarType() == vcl::varUString && v.AsString().size() == 1) {
        FCharConstant = v.AsString()[0];
        FCharCompare = TCharCompare::Yes;
      }
    }
  }
  if (FCharCompare == TCharCompare::No) return false;
  AX = FCharOf->CharAt();
  AY = FCharConstant;
  return true;
}

TfsStringDesignator* CharDesignatorOf(TfsExpressionNode* ANode) {
  if (!ANode || typeid(*ANode) != typeid(TfsDesignatorNode)) return nullptr;
  TfsDesignator* d = static_cast<TfsDesignatorNode*>(ANode)->Designator();
  return typeid(*d) == typeid(TfsStringDesignator) ? static_cast<TfsStringDesignator*>(d) : nullptr;
}

void TfsStringDesignator::SetValue(const vcl::Variant& AValue) {
  vcl::String& s = static_cast<TfsStringVariable*>(FRefItem)->Str();
  vcl::Int64 i = FRef1->GetValue().AsInt64();
  vcl::String v = vcl::VarToStr(AValue);
  if (i < 1 || i > static_cast<vcl::Int64>(s.size()) || v.empty()) throw vcl::ERangeError(u"Range check error");
  s[static_cast<size_t>(i - 1)] = v[0];
}

// ---- a path into a structured value ----

TfsPathDesignator::TfsPathDesignator(TfsScript* AProgram, TfsCustomVariable* ARoot, const vcl::String& ASourcePos)
    : TfsDesignator(AProgram), FRoot(ARoot) {
  AddStep(new TfsDesignatorItem(ARoot, ASourcePos));
  FTyp = ARoot->Typ();
  FTypeName = ARoot->TypeName();
  FIsReadOnly = ARoot->IsReadOnly();
  FStruct = StructOf(ARoot);
}

TfsPathDesignator::TfsPathDesignator(TfsScript* AProgram, std::unique_ptr<TfsDesignator> APrefix,
                                     const vcl::String& ASourcePos)
    : TfsDesignator(AProgram), FPrefix(APrefix.get()) {
  FTyp = APrefix->Typ();
  FTypeName = APrefix->TypeName();
  FIsReadOnly = true;
  AddStep(new TfsDesignatorItem(std::move(APrefix), ASourcePos));
}

TfsPathDesignator::TfsPathDesignator(TfsScript* AProgram, const TfsPathDesignator& ABase, const vcl::String& ASourcePos)
    : TfsDesignator(AProgram), FRoot(ABase.FRoot), FStruct(ABase.FStruct) {
  AddStep(new TfsDesignatorItem(FRoot, ASourcePos));
  FTyp = ABase.FTyp;
  FTypeName = ABase.FTypeName;
  FIsReadOnly = ABase.FIsReadOnly;
  for (const TStep& s : ABase.FPath) FPath.push_back({s.Kind, s.Field, s.Index, false});
  FHasChar = ABase.FHasChar;
}

TfsPathDesignator::~TfsPathDesignator() {
  for (TStep& s : FPath)
    if (s.Owned) delete s.Index;
}

void TfsPathDesignator::AddIndex(TfsCustomExpression* AIndex) { FPath.push_back({psIndex, 0, AIndex, true}); }

std::vector<TfsCustomExpression*> TfsPathDesignator::ReplaceIndexes(
    const std::function<TfsCustomExpression*()>& AReplace) {
  std::vector<TfsCustomExpression*> taken;
  for (TStep& s : FPath)
    if (s.Owned && s.Kind != psField) {
      taken.push_back(s.Index);
      s.Index = AReplace();
    }
  return taken;
}

void TfsPathDesignator::AddField(vcl::Integer AField) { FPath.push_back({psField, AField, nullptr, true}); }

void TfsPathDesignator::AddChar(TfsCustomExpression* AIndex) {
  FPath.push_back({psChar, 0, AIndex, true});
  FHasChar = true;
}

void TfsPathDesignator::SetResult(const TfsTypeRec& AType, TfsStructType* AStruct) {
  FTyp = AType.Typ;
  FTypeName = AType.TypeName;
  FStruct = AStruct;
}

void TfsPathDesignator::Finalize() { Step(0)->Classify(); }

bool TfsPathDesignator::MayWrite() const {
  if (FPrefix && FPrefix->MayWrite()) return true;
  return std::any_of(FPath.begin(), FPath.end(), [](const TStep& AStep) { return AStep.Index && AStep.Index->MayWrite(); });
}

namespace {
// The steps of a path whose indexes are held on the stack; a longer path keeps them on the heap
// (Locate) or leaves the integer road (IntRoad).
constexpr size_t kStackSteps = 16;
}  // namespace

template <class AWalk>
auto TfsPathDesignator::Walk(vcl::Int64& ACharIndex, AWalk AWalker) {
  // Indexes first: evaluating them may run script code, which must not find the value half reached.
  vcl::Int64 indexes[kStackSteps];
  std::vector<vcl::Int64> more;
  vcl::Int64* idx = indexes;
  if (FPath.size() > kStackSteps) {
    more.resize(FPath.size());
    idx = more.data();
  }
  for (size_t i = 0; i < FPath.size(); ++i) {
    if (FPath[i].Kind == psField) {
      idx[i] = FPath[i].Field;
      continue;
    }
    TfsExpressionNode* root = FPath[i].Index->Root();
    // An Integer index is read without a Variant where it can be (the integer road, which also
    // reads an Integer element of another path in place).
    vcl::Integer k = 0;
    if (root->OnIntRoad() && root->RoadInt(k)) {
      idx[i] = k;
      continue;
    }
    // An index that is itself a path into a variable (b[a[i].Key]) is read where it is, as its
    // GetValue would read it, without a copy. The classes are told by the address of their type
    // information (one object within this program; a mismatch only takes the general road), as
    // comparing type_info compares the names.
    if (&typeid(*root) == &typeid(TfsDesignatorNode)) {
      TfsDesignator* inner = static_cast<TfsDesignatorNode*>(root)->Designator();
      if (&typeid(*inner) == &typeid(TfsPathDesignator)) {
        auto* path = static_cast<TfsPathDesignator*>(inner);
        if (path->FRoot && !path->FHasChar) {
          vcl::Int64 ch = 0;
          idx[i] = path->ValueAt(path->FRoot->Value(), ch).AsInt64();
          continue;
        }
      }
    }
    std::optional<vcl::Variant> other;
    idx[i] = root->GetInt(k, other) ? k : other->AsInt64();
  }
  // The indexes and fields up to a final character step are walked in place, in one call.
  size_t walk = FPath.size();
  if (FHasChar) {
    walk = 0;
    while (FPath[walk].Kind != psChar) ++walk;
    ACharIndex = idx[walk];
  }
  return AWalker(std::span<const vcl::Int64>(idx, walk));
}

vcl::Variant* TfsPathDesignator::Locate(vcl::Variant& ABase, vcl::Int64& ACharIndex) {
  return Walk(ACharIndex, [&](std::span<const vcl::Int64> AIndexes) { return vcl::VarArrayVariantPath(ABase, AIndexes); });
}

vcl::Variant TfsPathDesignator::ValueAt(vcl::Variant& ABase, vcl::Int64& ACharIndex) {
  return Walk(ACharIndex, [&](std::span<const vcl::Int64> AIndexes) { return vcl::VarArrayPathValue(ABase, AIndexes); });
}

vcl::TVarPlace TfsPathDesignator::LocatePlace(vcl::Variant& ABase, vcl::Int64& ACharIndex) {
  return Walk(ACharIndex, [&](std::span<const vcl::Int64> AIndexes) { return vcl::VarArrayPlacePath(ABase, AIndexes); });
}

vcl::Variant TfsPathDesignator::GetValue() {
  vcl::Int64 ch = 0;
  vcl::Variant base;
  vcl::Variant& from = FRoot ? FRoot->Value() : (base = FPrefix->GetValue());
  if (!FHasChar) return ValueAt(from, ch);
  // A character of a text, which is read where it is (no packed array holds a text).
  vcl::String s = vcl::VarToStr(*Locate(from, ch));
  if (ch < 1 || ch > static_cast<vcl::Int64>(s.size())) throw vcl::ERangeError(u"Range check error");
  return vcl::Variant(vcl::String(1, s[static_cast<size_t>(ch - 1)]));
}

vcl::Variant* TfsPathDesignator::StoredPlace() {
  if (!FRoot || FHasChar) return nullptr;
  vcl::Int64 ch = 0;
  return Locate(FRoot->Value(), ch);
}

bool TfsPathDesignator::IntRoad() const {
  if (!FRoot || FHasChar || FStruct || FTyp != fvtInt || FPath.empty() || FPath.size() > kStackSteps) return false;
  return std::all_of(FPath.begin(), FPath.end(),
                     [](const TStep& AStep) { return AStep.Kind == psField || AStep.Index->Root()->OnIntRoad(); });
}

[[gnu::always_inline]] inline bool TfsPathDesignator::RoadIndexes(vcl::Int64* AIndexes) const {
  // Left to right, as Locate takes them; the road changes nothing when it gives up.
  const size_t n = FPath.size();
  for (size_t i = 0; i < n; ++i) {
    const TStep& step = FPath[i];
    if (step.Kind == psField) {
      AIndexes[i] = step.Field;
      continue;
    }
    // An index that is itself an element (b[a[i].Key]) is read by its path straight away.
    vcl::Integer k = 0;
    const TfsExpressionNode* root = step.Index->Root();
    if (TfsCustomVariable* inner = root->RoadPath()) {
      if (!static_cast<TfsPathDesignator*>(inner)->ReadInt(k)) return false;
    } else if (!root->RoadInt(k)) {
      return false;
    }
    AIndexes[i] = k;
  }
  return true;
}

bool TfsPathDesignator::ReadInt(vcl::Integer& AValue) {
  vcl::Int64 idx[kStackSteps];
  if (!RoadIndexes(idx)) return false;
  FReadPlace = vcl::VarArrayPlacePath(FRoot->Value(), std::span<const vcl::Int64>(idx, FPath.size()));
  return FReadPlace.ReadInteger(AValue);
}

bool TfsPathDesignator::SamePlace(const TfsPathDesignator& AOther) const {
  if (!FRoot || FRoot != AOther.FRoot || FHasChar || AOther.FHasChar || FPath.size() != AOther.FPath.size()) return false;
  for (size_t i = 0; i < FPath.size(); ++i) {
    const TStep& a = FPath[i];
    const TStep& b = AOther.FPath[i];
    if (a.Kind != b.Kind || (a.Kind == psField ? a.Field != b.Field : !a.Index->Root()->SameRoadValue(*b.Index->Root())))
      return false;
  }
  return true;
}

bool TfsPathDesignator::SetIntegerOnRoad(vcl::Integer AValue) {
  vcl::Int64 idx[kStackSteps];
  if (!RoadIndexes(idx)) return false;
  vcl::VarSetInteger(vcl::VarArrayPlacePath(FRoot->Value(), std::span<const vcl::Int64>(idx, FPath.size())), AValue);
  return true;
}

void TfsPathDesignator::SetInteger(vcl::Integer AValue) {
  if (!FRoot) throw vcl::Exception(u"Cannot assign to a read-only item");
  // Written where it is, with no coerced copy: the coercion of an Integer is the Integer itself.
  vcl::Int64 ch = 0;
  vcl::VarSetInteger(LocatePlace(FRoot->Value(), ch), AValue);
}

void TfsPathDesignator::SetValue(const vcl::Variant& AValue) {
  if (IntTarget() && AValue.VarType() == vcl::varInteger) {
    SetInteger(AValue.AsInteger());
    return;
  }
  if (!FRoot) throw vcl::Exception(u"Cannot assign to a read-only item");
  vcl::Int64 ch = 0;
  vcl::Variant value = FStruct ? AValue : CoerceToType(FTyp, AValue);
  if (!FHasChar && (!FStruct || FStruct->Kind() != TfsStructType::skStaticArray)) {
    // An Integer or a record of Integers written into a packed array keeps it packed.
    vcl::Variant& root = FRoot->Value();
    Walk(ch, [&](std::span<const vcl::Int64> AIndexes) { vcl::VarArrayPathPut(root, AIndexes, std::move(value)); });
    return;
  }
  vcl::Variant* p = Locate(FRoot->Value(), ch);
  if (FHasChar) {
    vcl::String s = vcl::VarToStr(*p);
    vcl::String v = vcl::VarToStr(value);
    if (ch < 1 || ch > static_cast<vcl::Int64>(s.size()) || v.empty()) throw vcl::ERangeError(u"Range check error");
    s[static_cast<size_t>(ch - 1)] = v[0];
    *p = vcl::Variant(s);
    return;
  }
  if (FStruct && FStruct->Kind() == TfsStructType::skStaticArray && vcl::VarIsArray(value) &&
      vcl::VarArrayDimCount(value) == 1 && vcl::VarArrayLowBound(value, 1) != FStruct->Low()) {
    // A static array keeps its bounds: an array given back by an open array parameter starts at 0.
    vcl::Variant copy = ZeroBased(value);
    vcl::Integer n = vcl::VarArrayHighBound(copy, 1) + 1;
    if (n != FStruct->High() - FStruct->Low() + 1) throw vcl::ERangeError(u"Range check error");
    vcl::Variant shaped = vcl::VarArrayCreate({FStruct->Low(), FStruct->High()}, vcl::varVariant);
    for (vcl::Integer i = 0; i < n; ++i) *ElementAt(shaped, FStruct->Low() + i) = std::move(*ElementAt(copy, i));
    *p = std::move(shaped);
    return;
  }
  *p = std::move(value);
}

// ---- sets ----

void TfsSetExpression::AddItem(TfsCustomExpression* AExpr) { FItems.push_back(AExpr); }

void TfsSetExpression::ReadConstants() {
  FConstants = TConstants::Other;
  std::vector<vcl::Int64> values;
  TConstants kind = TConstants::Unknown;
  for (TfsItemList* item : FItems) {
    if (!item) {
      values.push_back(0);  // a range's mark: the two around it are its bounds
      continue;
    }
    TfsExpressionNode* root = static_cast<TfsCustomExpression*>(item)->Root();
    if (!root || typeid(*root) != typeid(TfsOperandNode)) return;
    const vcl::Variant v = root->GetValue();
    TConstants k = VarOps::IsInteger(v) && v.VarType() != vcl::varUInt64 ? TConstants::Integers
                   : vcl::VarIsStr(v) && v.AsString().size() == 1  ? TConstants::Chars
                                                                    : TConstants::Other;
    if (k == TConstants::Other || (kind != TConstants::Unknown && k != kind)) return;
    kind = k;
    values.push_back(k == TConstants::Integers ? v.AsInt64() : v.AsString()[0]);
  }
  const size_t n = FItems.size();
  for (size_t i = 0; i < n; ++i) {
    if (!FItems[i]) continue;
    if (i + 2 < n && !FItems[i + 1]) {
      FRanges.emplace_back(values[i], values[i + 2]);
      i += 2;
    } else {
      FRanges.emplace_back(values[i], values[i]);
    }
  }
  FConstants = kind == TConstants::Unknown ? TConstants::Other : kind;
  FSmall = std::all_of(FRanges.begin(), FRanges.end(), [](const auto& ARange) {
    return ARange.first >= 0 && ARange.second <= 63;
  });
  if (FSmall)
    for (const auto& [low, high] : FRanges)
      for (vcl::Int64 k = low; k <= high; ++k) FMask |= vcl::UInt64(1) << k;
}

bool TfsSetExpression::Check(const vcl::Variant& AValue) {
  if (FConstants == TConstants::Unknown) ReadConstants();
  std::optional<vcl::Int64> key;
  if (FConstants == TConstants::Integers && VarOps::IsInteger(AValue) && AValue.VarType() != vcl::varUInt64)
    key = AValue.AsInt64();
  else if (FConstants == TConstants::Chars && vcl::VarIsStr(AValue) && AValue.VarType() != vcl::varString) {
    const vcl::String s = AValue.AsString();
    if (s.size() == 1) key = s[0];
  }
  if (key) return InRanges(*key);
  size_t n = FItems.size();
  for (size_t i = 0; i < n; ++i) {
    auto* e = static_cast<TfsCustomExpression*>(FItems[i]);
    if (!e) continue;
    if (i + 1 < n && FItems[i + 1] == nullptr && i + 2 < n) {
      auto* hi = static_cast<TfsCustomExpression*>(FItems[i + 2]);
      if (AValue >= e->GetValue() && AValue <= hi->GetValue()) return true;
      i += 2;
    } else if (AValue == e->GetValue()) {
      return true;
    }
  }
  return false;
}

bool TfsSetExpression::MayWrite() const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [](TfsItemList* AItem) { return AItem && static_cast<TfsCustomExpression*>(AItem)->MayWrite(); });
}

vcl::Variant TfsSetExpression::GetValue() {
  vcl::Integer n = static_cast<vcl::Integer>(FItems.size());
  vcl::Variant a = vcl::VarArrayCreate({0, n - 1}, vcl::varVariant);
  for (vcl::Integer i = 0; i < n; ++i) {
    auto* e = static_cast<TfsCustomExpression*>(FItems[static_cast<size_t>(i)]);
    vcl::VarArrayPut(a, e ? e->GetValue() : vcl::Null(), {i});
  }
  return a;
}

vcl::Integer SetToMask(const vcl::Variant& AValue) {
  if (vcl::VarIsArray(AValue)) {
    // Elements outside 0..31 do not fit the mask and are left out; an element given twice, or
    // covered by a range too, is in the set once.
    auto bits = [](vcl::Int64 ALow, vcl::Int64 AHigh) -> vcl::Cardinal {
      ALow = std::max<vcl::Int64>(ALow, 0);
      AHigh = std::min<vcl::Int64>(AHigh, 31);
      if (ALow > AHigh) return 0;
      vcl::UInt64 upTo = (vcl::UInt64(1) << (AHigh + 1)) - 1;
      return static_cast<vcl::Cardinal>(upTo & ~((vcl::UInt64(1) << ALow) - 1));
    };
    vcl::Cardinal mask = 0;
    vcl::Integer lo = vcl::VarArrayLowBound(AValue, 1), hi = vcl::VarArrayHighBound(AValue, 1);
    for (vcl::Integer i = lo; i <= hi; ++i) {
      vcl::Variant e = vcl::VarArrayGet(AValue, {i});
      if (vcl::VarIsNull(e)) continue;
      vcl::Int64 first = e.AsInt64();
      // A Null between two elements makes them the bounds of a range.
      if (i + 2 <= hi && vcl::VarIsNull(vcl::VarArrayGet(AValue, {i + 1}))) {
        mask |= bits(first, vcl::VarArrayGet(AValue, {i + 2}).AsInt64());
        i += 2;
      } else {
        mask |= bits(first, first);
      }
    }
    return static_cast<vcl::Integer>(mask);
  }
  if (vcl::VarIsNull(AValue) || vcl::VarIsEmpty(AValue) || vcl::VarIsStr(AValue)) return 0;
  try {
    return static_cast<vcl::Integer>(static_cast<vcl::Cardinal>(AValue.AsInt64()));
  } catch (const vcl::EVariantError&) {
    return 0;
  }
}

vcl::Variant MaskToSet(vcl::Integer AMask) {
  std::vector<vcl::Variant> bits;
  for (vcl::Integer b = 0; b < 32; ++b)
    if (static_cast<vcl::Cardinal>(AMask) & (vcl::Cardinal(1) << b)) bits.emplace_back(b);
  return vcl::VarArrayOf(std::span<const vcl::Variant>(bits));
}

bool IsObjectReference(const vcl::Variant& AValue) {
  if (qrl::VarIsARC(AValue)) return AValue.CustomData().VPointer != nullptr;
  return (AValue.VarType() == vcl::varInt64 || AValue.VarType() == vcl::varUInt64) && AValue.AsInt64() != 0;
}

}  // namespace script
