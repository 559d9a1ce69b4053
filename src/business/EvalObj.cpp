// The object, field-list and parameter evaluators.
#include "business/EvalObj.h"

#include <cmath>

#include "backend/TCPComm.h"
#include "base/Classes.h"
#include "base/DateUtils.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/Math.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "business/BusinessData.h"
#include "business/BusinessTexts.h"
#include "business/DataProtection.h"
#include "business/EvalText.h"
#include "business/ReportChannels.h"
#include "core/MixFunc.h"
#include "core/QvError.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLGuid.h"

namespace business {

using vcl::IPtr;
using vcl::String;

namespace {

// Blank means no character above the space, so tabs, line breaks and an empty text count as blank
// too. The evaluation methods test the raw expression with it, before brace comments are removed:
// an expression holding only a comment is not blank and still goes to the calculation.
bool IsBlank(const String& AText) {
  for (vcl::Char c : AText)
    if (c > u' ') return false;
  return true;
}

// Works on a copy because the comment removal edits its argument in place. Comments go first, so
// that the normalisation with ';' as its separator never sees their contents.
String PreparedText(const String& AExpr) {
  String text = AExpr;
  RemoveBraceComments(text);
  return NormalizeCondition(text, u';');
}

String Quoted(const String& AName) { return u"\"" + AName + u"\""; }

// The object's business data; null when it has none.
IPtr<IQvBusinessData> BusinessDataOf(vcl::TObject* AObject) {
  // A dynamic_cast of null gives null, so a null object and an object without interface support
  // end alike, with null data; callers need only one test.
  auto* intf = dynamic_cast<vcl::TInterfacedObject*>(AObject);
  IPtr<IQvBusinessData> data;
  if (intf) vcl::Supports<IQvBusinessData>(static_cast<vcl::IInterface*>(intf), data);
  return data;
}

// Owns a parameter handed out with AOwned.
struct TOwnedParam {
  // Built in place and never copied: a copy would delete the same parameter a second time. With
  // owned false the parameter belongs to its list and is left alone.
  core::TQvParameter* p;
  bool owned;
  ~TOwnedParam() {
    if (owned) delete p;
  }
};

// ---- providers and adapters ----

class TQvCalculateVariable : public vcl::TInterfacedObject, public TQvQREvaluator::IQvCalculateVariable {
  // Shared base of the three providers below, giving them reference counting and the interface.
  // CalculateVariable stays open for each of them: it returns false when it does not know the
  // name, and the evaluator then asks its next provider.
  VCL_CLASS(TQvCalculateVariable, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, TQvQREvaluator::IQvCalculateVariable)
};

}  // namespace

// The object evaluator's view for its providers; refers back without owning.
class TQvObjectEvaluator::TQvObjectAdapter final : public vcl::TInterfacedObject,
                                                   public TQvObjectEvaluator::IQvObjectAdapter {
  VCL_CLASS(TQvObjectAdapter, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, TQvObjectEvaluator::IQvObjectAdapter)
 public:
  explicit TQvObjectAdapter(TQvObjectEvaluator* AEvaluator) : FEvaluator(AEvaluator) {}
  // The getters read the evaluator at the moment of the call and keep nothing themselves. That is
  // what lets one adapter, made in the constructor, see the object, data set and variables that
  // are bound anew for each evaluation.
  bool GetDateAsString() override { return FEvaluator->FDateAsString; }
  IPtr<IQvBusinessObject> GetBusinessObject() override { return FEvaluator->FBusinessObject; }
  IQvDataSetToEvaluator* GetDataSet() override { return FEvaluator->FDataSet; }

 private:
  // Not counted, since the evaluator holds the provider and the provider holds this adapter: a
  // counted pointer back would close a cycle and none of them would be freed. The adapter must
  // therefore not be used after its evaluator is gone.
  TQvObjectEvaluator* FEvaluator;
};

// The same kind of view as the object adapter, but for the parameter provider: it shows only the
// variables bound to the evaluator.
class TQvObjectEvaluator::TQvParametersAdapter final : public vcl::TInterfacedObject,
                                                       public TQvParametersEvaluator::IQvParametersAdapter {
  VCL_CLASS(TQvParametersAdapter, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, TQvParametersEvaluator::IQvParametersAdapter)
 public:
  explicit TQvParametersAdapter(TQvObjectEvaluator* AEvaluator) : FEvaluator(AEvaluator) {}
  bool GetDateAsString() override { return FEvaluator->FDateAsString; }
  core::TQvParameters* GetVariables() override { return FEvaluator->FVariables; }

 private:
  TQvObjectEvaluator* FEvaluator;
};

class TQvFieldListEvaluator::TQvFieldListAdapter final : public vcl::TInterfacedObject,
                                                         public TQvFieldListEvaluator::IQvFieldListAdapter {
  VCL_CLASS(TQvFieldListAdapter, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, TQvFieldListEvaluator::IQvFieldListAdapter)
 public:
  explicit TQvFieldListAdapter(TQvFieldListEvaluator* AEvaluator) : FEvaluator(AEvaluator) {}
  bool GetDateAsString() override { return FEvaluator->FDateAsString; }
  TQvFieldList* GetVariables() override { return FEvaluator->FVariables; }
  // Hands out the evaluator's own map, not a copy, so that an object the provider adds is found
  // again at the next lookup and is released with the evaluator.
  std::map<String, IPtr<IQvBusinessObject>>* GetObjects() override { return &FEvaluator->FObjects; }
  IPtr<IQvObjectSpace> ObjectSpace() override { return FEvaluator->ChannelObjectSpace(); }
  bool LoadCaching() override { return FEvaluator->FLoadCaching; }

 private:
  TQvFieldListEvaluator* FEvaluator;
};

namespace {

// Resolves a name or a dotted path among the bound parameters. Without parameters, or when the
// path leads nowhere, it returns false and leaves the name to the next provider.
class TQvParametersCalculateVariable final : public TQvCalculateVariable {
 public:
  explicit TQvParametersCalculateVariable(IPtr<TQvParametersEvaluator::IQvParametersAdapter> AAdapter)
      : FAdapter(std::move(AAdapter)) {}
  bool CalculateVariable(const String& AName, TQREvResult& AResult) override {
    core::TQvParameters* params = FAdapter->GetVariables();
    if (!params) return false;
    bool owned = false;
    // The order inside the braces matters: list initialisation runs from left to right, so
    // FindParamByPath has already set owned when it is copied into the second member. In plain
    // call arguments that order would not be guaranteed.
    TOwnedParam p{TQvParametersEvaluator::FindParamByPath(params, AName, owned), owned};
    if (!p.p) return false;
    // The value is converted while p still lives; a parameter made only for this lookup is deleted
    // when the method returns.
    AResult = ParameterToResult(p.p, FAdapter->GetDateAsString());
    return true;
  }

 private:
  IPtr<TQvParametersEvaluator::IQvParametersAdapter> FAdapter;
};

// Resolves a name as a field of the bound business object or, when no object is bound, of the
// bound data set. The two are not combined: a field the object lacks is not looked up in the data
// set.
class TQvObjectCalculateVariable final : public TQvCalculateVariable {
 public:
  explicit TQvObjectCalculateVariable(IPtr<TQvObjectEvaluator::IQvObjectAdapter> AAdapter)
      : FAdapter(std::move(AAdapter)) {}
  bool CalculateVariable(const String& AName, TQREvResult& AResult) override {
    if (auto object = FAdapter->GetBusinessObject()) {
      auto data = object.As<IQvBusinessData>();
      // No parameter means that the object has no such field. That is answered with false, so the
      // evaluator reports an unknown variable and not a failed read.
      std::unique_ptr<core::TQvParameter> p(data->CreateFieldParamRec(AName));
      if (!p) return false;
      data->GetFieldValueRec(p.get(), {}, false);
      AResult = ParameterToResult(p.get(), FAdapter->GetDateAsString());
      return true;
    }
    if (IQvDataSetToEvaluator* ds = FAdapter->GetDataSet()) {
      const TFieldToEvaluatorData d = ds->GetFieldToEvaluatorData(AName);
      // An unknown type stands both for a missing field and for a field type the snapshot does not
      // carry. Both end as an unknown variable.
      if (d.DataType == vcl::ftUnknown) return false;
      AResult = FieldDataToResult(d, FAdapter->GetDateAsString());
      return true;
    }
    return false;
  }

 private:
  IPtr<TQvObjectEvaluator::IQvObjectAdapter> FAdapter;
};

// Resolves a plain name to a value of the field list, and a dotted name to a field of the object
// that a link item points to. The item's value is the OID of that object and its class identifier
// tells what to create.
class TQvFieldListCalculateVariable final : public TQvCalculateVariable {
 public:
  explicit TQvFieldListCalculateVariable(IPtr<TQvFieldListEvaluator::IQvFieldListAdapter> AAdapter)
      : FAdapter(std::move(AAdapter)) {}
  bool CalculateVariable(const String& AName, TQREvResult& AResult) override {
    TQvFieldList* list = FAdapter->GetVariables();
    if (!list) return false;
    // The search starts at the second character, so a leading dot stays part of the name. For
    // "FIRM.NAME" the dot is found at 4, which gives the item "FIRM" and the field "NAME"; for
    // ".X" there is no path and the whole text is looked up.
    const size_t dot = AName.size() > 1 ? AName.find(u'.', 1) : String::npos;
    if (dot == String::npos) {
      const vcl::Integer i = list->IndexOfName(AName);
      if (i < 0) return false;
      AResult = ParameterToResult(list->Items(i)->Value(), FAdapter->GetDateAsString());
      return true;
    }
    const vcl::Integer i = list->IndexOfName(AName.substr(0, dot));
    const String tail = AName.substr(dot + 1);
    // A name ending in its dot, such as "FIRM.", has no field to read. Further dots are left in
    // the tail: "FIRM.CITY.NAME" asks the linked object for "CITY.NAME".
    if (i < 0 || tail.empty()) return false;
    TQvFieldListItem* item = list->Items(i);
    // Only a link leads to an object: a plain value names no class to load.
    if (!item->ObjectLink()) return false;
    IPtr<IQvBusinessObject> object = LinkedBusinessObject(item->ClassID(), item->Value()->AsString());
    if (!object) return false;
    auto data = object.As<IQvBusinessData>();
    std::unique_ptr<core::TQvParameter> p(data->CreateFieldParamRec(tail));
    if (!p) return false;
    data->GetFieldValueRec(p.get(), {}, false);
    AResult = ParameterToResult(p.get(), FAdapter->GetDateAsString());
    return true;
  }

 private:
  // One object per class serves every link of that class, loaded with the link's OID.
  IPtr<IQvBusinessObject> LinkedBusinessObject(const vcl::TGUID& AClassID, const String& AOID) {
    // The key is the class alone, without the OID. Two links of one class therefore share one
    // object, and a value must be read from it before the other link is resolved;
    // CalculateVariable does so at once.
    const String key = qrl::QRLGuid::Pack(AClassID);
    auto& objects = *FAdapter->GetObjects();
    IPtr<IQvBusinessObject> object;
    if (auto it = objects.find(key); it != objects.end()) {
      object = it->second;
    } else {
      auto space = FAdapter->ObjectSpace();
      object = space->CreateObject(AClassID);
      // A class that cannot be created is not remembered, so the next lookup tries again.
      if (!object) return nullptr;
      objects.emplace(key, object);
    }
    // With load caching on, the object is loaded only when its OID differs from the link's.
    // Reading links with OIDs 1, 1, 2 loads at the first and the third; with caching off it loads
    // three times, which picks up changes made in between.
    if (!FAdapter->LoadCaching() || object->GetOID() != AOID) object->Load(AOID, nullptr);
    return object;
  }

  IPtr<TQvFieldListEvaluator::IQvFieldListAdapter> FAdapter;
};

}  // namespace

// ---- conversions ----

void RaiseEvaluationError(const String& AExpr, const String& AError) {
  // Always throws. EvalOrRaise and FindParamByPath count on that and have no path of their own for
  // going on after it.
  throw core::QvError(15600, vcl::Format(SEvaluationFailed, {AError, AExpr}), core::esFatal);
}

// Maps a parameter to the evaluator's few result kinds by the parameter's data type. A type that
// is no plain value, such as an object, gives an error result and not an exception.
TQREvResult ParameterToResult(const core::TQvParameter* AParam, bool ADateAsString) {
  switch (AParam->DataType()) {
    case core::dtString: case core::dtVarBytes: case core::dtMemo: case core::dtGuid:
      return TQREvResult::Str(AParam->AsString());
    case core::dtSmallint: case core::dtInteger: case core::dtWord:
      return TQREvResult::Int(AParam->AsInteger());
    // Kept apart from the smaller integers so that a value past 32 bits is read whole.
    case core::dtInt64: return TQREvResult::Int(AParam->AsInt64());
    case core::dtBoolean: return TQREvResult::Bool(AParam->AsBoolean());
    case core::dtFloat: case core::dtCurrency: case core::dtBCD: return TQREvResult::Double(AParam->AsFloat());
    case core::dtDate: case core::dtTime: case core::dtDateTime:
      // As a number a date is its day count with the time as the fraction, so expressions can add
      // and compare: 1.5 is one day and twelve hours after the zero date. As text it suits display
      // and joining with other texts.
      return ADateAsString ? TQREvResult::Str(AParam->AsString()) : TQREvResult::Double(AParam->AsDateTime());
    default:
      return TQREvResult::Error(vcl::Format(SUnknownDataType, {core::QvDataTypeCaption(AParam->DataType())}));
  }
}

// The data-set counterpart of ParameterToResult; both must treat matching types alike, or one
// expression would behave differently over an object and over a data set. The object provider
// filters out the unknown type before it calls this.
TQREvResult FieldDataToResult(const TFieldToEvaluatorData& AData, bool ADateAsString) {
  switch (AData.DataType) {
    case vcl::ftString: case vcl::ftVarBytes: case vcl::ftMemo: case vcl::ftWideString: case vcl::ftGuid:
    case vcl::ftFixedChar: case vcl::ftFixedWideChar: case vcl::ftWideMemo:
      return TQREvResult::Str(AData.DataString);
    case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftAutoInc: case vcl::ftLargeint:
      return TQREvResult::Int(AData.DataInt);
    case vcl::ftBoolean: return TQREvResult::Bool(AData.DataBoolean);
    case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftBCD: case vcl::ftFMTBcd:
      return TQREvResult::Double(AData.DataDouble);
    case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime: case vcl::ftTimeStamp:
      return ADateAsString ? TQREvResult::Str(AData.DataString) : TQREvResult::Double(AData.DataDouble);
    default:
      return TQREvResult::Error(vcl::Format(SUnknownDataType, {core::QvDataTypeCaption(core::dtUnknown)}));
  }
}

// Reads day.month.year and answers 0 for whatever is not such a date; it never reports an error,
// so a caller cannot tell a blank date from a wrong one.
vcl::TDateTime DottedDateToDateTime(const String& AText) {
  const String text = vcl::Trim(AText);
  // A date whose day, month and year are all left as spaces trims down to this text and counts as
  // no date.
  if (text == u".  .") return 0;
  const size_t d1 = text.find(u'.');
  if (d1 == String::npos) return 0;
  // In "24.12.2024" the dots stand at 2 and 5, giving the parts "24", "12" and "2024". All that
  // follows the second dot must be the year: in "24.12.2024 10:00" it is no integer, so the result
  // is 0.
  const size_t d2 = text.find(u'.', d1 + 1);
  if (d2 == String::npos) return 0;
  vcl::Integer day = 0, month = 0, year = 0;
  if (!vcl::TryStrToInt(text.substr(0, d1), day) || !vcl::TryStrToInt(text.substr(d1 + 1, d2 - d1 - 1), month) ||
      !vcl::TryStrToInt(text.substr(d2 + 1), year))
    return 0;
  // The ranges are tested before the casts to Word, which would otherwise cut a large number down
  // to 16 bits: 65537 would become 1. Days that a month does not have, such as 31.2., pass here
  // and are refused by TryEncodeDate. A two-digit year is taken literally, 24 being the year 24.
  if (day < 1 || month < 1 || year < 1 || day > 31 || month > 12 || year > 9999) return 0;
  vcl::TDateTime result = 0;
  return vcl::TryEncodeDate(vcl::Word(year), vcl::Word(month), vcl::Word(day), result) ? result : 0;
}

// ---- the provider evaluator ----

void TQvQREvaluator::Assign(const TQREvaluator& ASource) {
  // Only the date option is copied at this level. The providers are not, because each reads
  // through an adapter that points at the evaluator it was made for; the constructors of the
  // descendants give every evaluator its own.
  TQREvaluator::Assign(ASource);
  const auto* source = dynamic_cast<const TQvQREvaluator*>(&ASource);
  VCL_ASSERT(source);
  FDateAsString = source->FDateAsString;
}

// Parsing only records the name. The element asks the providers each time its value is needed, so
// an unknown name shows up during the calculation. It keeps a plain pointer to the evaluator, so a
// parsed expression must not outlive it.
void TQvQREvaluator::ParseVariable(const String& AName) {
  class TVariable final : public TQREvElement {
   public:
    TVariable(TQvQREvaluator* AEvaluator, String AName) : FEvaluator(AEvaluator), FName(std::move(AName)) {}
    TQREvResult Value(TQRFiFo&) override { return FEvaluator->ResolveVariable(FName); }

   private:
    TQvQREvaluator* FEvaluator;
    String FName;
  };
  if (AName.empty()) return PutError(SEvalError);
  Put(std::make_unique<TVariable>(this, AName));
}

// Providers are asked in the order they were added and the first that knows the name wins. In the
// object evaluator the parameters come first, so a parameter hides an object field of the same
// name.
TQREvResult TQvQREvaluator::ResolveVariable(const String& AName) {
  TQREvResult result;
  for (auto& provider : FVariableEvaluators)
    if (provider->CalculateVariable(AName, result)) return result;
  return TQREvResult::Error(vcl::Format(SUnknownVariable, {AName}));
}

// Differs from EvalExcept only in data protection, which becomes an error result here. A lost
// connection and QvError 10502 still leave as exceptions, also through the Try methods built on
// this one.
TQREvResult TQvQREvaluator::Eval(const String& AExpr) {
  try {
    return EvalExcept(AExpr);
  } catch (const EDataProtection& e) {
    return TQREvResult::Error(e.Message());
  }
}

// Turns failures of the calculation into error results, except those the caller must see as
// exceptions. The order of the handlers matters: EDataProtection descends from vcl::Exception, so
// it has to be caught and rethrown before the general handler can take it for an ordinary error.
TQREvResult TQvQREvaluator::EvalExcept(const String& AExpr) {
  try {
    return Calculate(PreparedText(AExpr));
  } catch (const EDataProtection&) {
    throw;
  } catch (const backend::ETCPDisconnected&) {
    // A lost connection says nothing about the expression, so it is not turned into an evaluation
    // error.
    throw;
  } catch (const core::QvError& e) {
    // This one code passes on to the caller; other QvErrors that reach this handler are reduced to
    // their message.
    if (e.ErrorCode() == 10502) throw;
    return TQREvResult::Error(e.Message());
  } catch (const vcl::Exception& e) {
    return TQREvResult::Error(e.Message());
  } catch (const std::exception& e) {
    return TQREvResult::Error(vcl::Utf8ToString(e.what()));
  }
}

// Stores the result in AOutParams with the setter that matches the kind of the result. Failures
// are returned in the record: an error result with its text, an exception through SetEvalFailure.
// A blank expression leaves the parameter untouched and returns the record as constructed.
TQvEvalQRAExecutiveResult TQvQREvaluator::EvalQRAExecutive(const String& AExpression, core::TQvParameter* AOutParams) {
  TQvEvalQRAExecutiveResult result;
  if (IsBlank(AExpression)) return result;
  try {
    const TQREvResult r = Calculate(PreparedText(AExpression));
    switch (r.Kind) {
      case resInt:
        // Only a 64-bit parameter takes the whole number. For others the value is cut to the width
        // of Integer, the step through uint64_t making the cut plain modular arithmetic:
        // 4294967297 becomes 1.
        if (AOutParams->DataType() == core::dtInt64)
          AOutParams->SetAsInt64(r.intResult);
        else
          AOutParams->SetAsInteger(static_cast<vcl::Integer>(static_cast<uint64_t>(r.intResult)));
        break;
      case resDouble: AOutParams->SetAsFloat(r.dblResult); break;
      case resString: AOutParams->SetAsString(r.strResult); break;
      case resBool: AOutParams->SetAsBoolean(r.booResult); break;
      default:
        result.ExceptionType = QvEvETException;
        result.ExceptionError = r.strResult;
        break;
    }
  } catch (...) {
    // Must stay inside the handler: SetEvalFailure is not given the exception, which is current
    // only here.
    SetEvalFailure(result);
  }
  return result;
}

// Evaluates to an amount, with failures returned in the record as in EvalQRAExecutive. Only
// numeric kinds are accepted: the text '12' is reported as not a number here, while TryEvalAsFloat
// would convert it.
TQvEvalAmountResult TQvQREvaluator::EvalAmount(const String& AExpression) {
  TQvEvalAmountResult result;
  if (IsBlank(AExpression)) return result;
  try {
    const TQREvResult r = Calculate(PreparedText(AExpression));
    switch (r.Kind) {
      case resInt: result.Data = static_cast<double>(r.intResult); break;
      case resDouble: result.Data = r.dblResult; break;
      case resString:
      case resBool:
        result.ExceptionType = QvEvETException;
        result.ExceptionError = vcl::Format(SResultNotNumber, {AExpression});
        break;
      default:
        result.ExceptionType = QvEvETException;
        result.ExceptionError = r.strResult;
        break;
    }
  } catch (...) {
    SetEvalFailure(result);
  }
  return result;
}

// Computes a new value for one field and stores it in APar. A failure becomes a line in AErrList
// that names the field, and APar then keeps its old value, so a caller can go on with other fields
// and show the list at the end.
void TQvQREvaluator::FieldsMultiChange(const String& AExpression, const TQvBusinessFieldDescRecord* AFieldDef,
                                       core::TQvParameter* APar, vcl::TStrings* AErrList) {
  if (IsBlank(AExpression)) return;
  VCL_ASSERT(AFieldDef && APar && AErrList);
  const String fieldError = vcl::Format(SFieldExpressionError, {Quoted(AFieldDef->Name)});
  TQREvResult r;
  try {
    // Calculates directly and not through Eval, which would turn data protection into an ordinary
    // error result and lose the separate message for it. Exceptions of other classes leave the
    // method.
    r = Calculate(PreparedText(AExpression));
  } catch (const EDataProtection& e) {
    AErrList->Add(vcl::Format(SFieldExpressionProtected, {Quoted(AFieldDef->Name), e.Message()}));
    return;
  }
  if (r.Kind == resError) {
    AErrList->Add(fieldError);
    return;
  }
  bool accepted = true;
  // The field's type decides which result kinds are accepted, with no conversion between texts and
  // numbers: an integer field refuses 2.0 and a text field refuses 5. The one widening is an
  // integer result for a float field.
  switch (AFieldDef->DataType) {
    case core::dtString: case core::dtMemo:
      // The single = is intended: it keeps the outcome of the comparison in accepted and tests it
      // at once. The same form is used in the cases below.
      if ((accepted = r.Kind == resString)) APar->SetAsString(r.strResult);
      break;
    case core::dtInteger:
      if ((accepted = r.Kind == resInt)) APar->SetAsInteger(static_cast<vcl::Integer>(static_cast<uint64_t>(r.intResult)));
      break;
    case core::dtBoolean:
      if ((accepted = r.Kind == resBool)) APar->SetAsBoolean(r.booResult);
      break;
    case core::dtFloat:
      if ((accepted = r.Kind == resInt || r.Kind == resDouble))
        APar->SetAsFloat(r.Kind == resInt ? static_cast<double>(r.intResult) : r.dblResult);
      break;
    // A double is taken as the day count, a text as day.month.year. A text that is no such date
    // stores 0 and counts as accepted, since DottedDateToDateTime reports no errors; an integer
    // result is refused.
    case core::dtDateTime:
      if (r.Kind == resDouble)
        APar->SetAsDateTime(r.dblResult);
      else if (r.Kind == resString)
        APar->SetAsDateTime(DottedDateToDateTime(r.strResult));
      else
        accepted = false;
      break;
    default:
      break;  // nothing is stored and nothing is reported
  }
  if (!accepted) AErrList->Add(fieldError);
}

// Runs with the date option on, so that a date field gives its text and not its day count;
// WithDateOption holds the option for the length of the call. A blank expression succeeds with an
// empty text.
bool TQvQREvaluator::TryEvalAsString(const String& AExpr, String& AResult, String& AError, const String& AFloatMask) {
  return WithDateOption(true, [&] {
    AError.clear();
    AResult.clear();
    if (IsBlank(AExpr)) return true;
    const TQREvResult r = Eval(AExpr);
    const String sep(1, vcl::FormatSettings().DecimalSeparator);
    switch (r.Kind) {
      case resInt:
        // A mask formats integers by way of double, which holds whole numbers exactly only up to
        // 2^53; without a mask all 64 bits are printed.
        AResult = AFloatMask.empty() ? vcl::IntToStr(static_cast<vcl::Int64>(r.intResult))
                                     : qrl::QRLFloat::FormatFloat(AFloatMask, static_cast<double>(r.intResult), sep);
        return true;
      case resDouble:
        AResult = AFloatMask.empty() ? vcl::FloatToStr(r.dblResult) : qrl::QRLFloat::FormatFloat(AFloatMask, r.dblResult, sep);
        return true;
      case resString: AResult = r.strResult; return true;
      // A truth value comes out as the words for yes and no, not as a number, unlike in the
      // integer and float forms.
      case resBool: AResult = core::BooleanToYesNo(r.booResult); return true;
      default: AError = r.strResult; return false;
    }
  });
}

// Converts the result to an integer where it can. A double is rounded, but a text must itself be a
// whole number: 12.5 gives an integer, the text '12.5' gives an error. True counts as 1 and a
// blank expression as 0.
bool TQvQREvaluator::TryEvalAsInteger(const String& AExpr, int64_t& AResult, String& AError) {
  AError.clear();
  AResult = 0;
  if (IsBlank(AExpr)) return true;
  const TQREvResult r = Eval(AExpr);
  switch (r.Kind) {
    case resInt: AResult = r.intResult; return true;
    case resDouble:
      // A number no 64-bit integer holds is not a valid integer value, as a text of one is not.
      if (vcl::TryRound(r.dblResult, AResult)) return true;
      AError = vcl::Format(u"'%s' is not a valid integer value", {vcl::FloatToStr(r.dblResult)});
      return false;
    case resString: {
      vcl::Int64 v = 0;
      if (!vcl::TryStrToInt64(r.strResult, v)) {
        AError = vcl::Format(u"'%s' is not a valid integer value", {r.strResult});
        return false;
      }
      AResult = v;
      return true;
    }
    case resBool: AResult = r.booResult ? 1 : 0; return true;
    default: AError = r.strResult; return false;
  }
}

// Integers widen, a text must read as a number and a truth value becomes 1 or 0. On failure
// AResult stays 0, so only the return value tells a failed evaluation from a real zero.
bool TQvQREvaluator::TryEvalAsFloat(const String& AExpr, double& AResult, String& AError) {
  AError.clear();
  AResult = 0;
  if (IsBlank(AExpr)) return true;
  const TQREvResult r = Eval(AExpr);
  switch (r.Kind) {
    case resInt: AResult = static_cast<double>(r.intResult); return true;
    case resDouble: AResult = r.dblResult; return true;
    case resString: {
      vcl::Extended v = 0;
      if (!vcl::TryStrToFloat(r.strResult, v)) {
        AError = vcl::Format(u"'%s' is not a valid floating point value", {r.strResult});
        return false;
      }
      AResult = v;
      return true;
    }
    case resBool: AResult = r.booResult ? 1 : 0; return true;
    default: AError = r.strResult; return false;
  }
}

// A blank expression is true here, so that an empty condition lets everything pass. AResult is
// also true after a failure, which makes it necessary to test the return value first.
bool TQvQREvaluator::TryEvalAsBoolean(const String& AExpr, bool& AResult, String& AError) {
  AError.clear();
  AResult = true;
  if (IsBlank(AExpr)) return true;
  const TQREvResult r = Eval(AExpr);
  switch (r.Kind) {
    case resInt: AResult = r.intResult != 0; return true;
    // Doubles are compared with zero to 6 decimal places, so the remains of a calculation such as
    // 0.00000001 count as false while 0.5 is true.
    case resDouble:
      // A number beyond the doubles (or none at all) is no zero; it cannot be rounded to 6 places.
      AResult = !std::isfinite(r.dblResult) || qrl::QRLFloat::Compare(r.dblResult, 0, 6) != 0;
      return true;
    // Tests only whether there is text: '0' and 'False' are true, a text of spaces is false.
    case resString: AResult = !IsBlank(r.strResult); return true;
    case resBool: AResult = r.booResult; return true;
    default: AError = r.strResult; return false;
  }
}

// Numbers are taken as day counts, so the integer 45000 is 15 March 2023. Date fields arrive as
// such numbers while the date option is off; with it on they arrive as text and are parsed back.
bool TQvQREvaluator::TryEvalAsDateTime(const String& AExpr, vcl::TDateTime& AResult, String& AError) {
  AError.clear();
  AResult = 0;
  if (IsBlank(AExpr)) return true;
  const TQREvResult r = Eval(AExpr);
  switch (r.Kind) {
    case resInt: AResult = static_cast<double>(r.intResult); return true;
    case resDouble: AResult = r.dblResult; return true;
    case resString: {
      vcl::TDateTime v = 0;
      if (!qrl::CFxDateTime::TryStrToDateTime(r.strResult, v)) {
        AError = vcl::Format(u"'%s' is not a valid date and time", {r.strResult});
        return false;
      }
      AResult = v;
      return true;
    }
    case resBool: AResult = r.booResult ? 1 : 0; return true;
    default: AError = r.strResult; return false;
  }
}

namespace {
// Turns a Try method into its raising form. T has to be named by the caller, as it cannot be
// deduced from a lambda. The message carries the expression as the caller wrote it, before
// comments are removed.
template <class T, class Try>
T EvalOrRaise(const String& AExpr, Try&& ATry) {
  T value{};
  String error;
  if (!ATry(value, error)) RaiseEvaluationError(AExpr, error);
  return value;
}
// Returns the default only when the evaluation fails, and drops the error text. A blank expression
// is no failure: with a default of 5 it still gives 0 as an integer, and with a default of false
// it gives true as a boolean.
template <class T, class Try>
T EvalOrDefault(T ADefault, Try&& ATry) {
  T value{};
  String error;
  return ATry(value, error) ? value : ADefault;
}
}  // namespace

// The raising forms differ from the Try methods only in how failure is told, as QvError 15600. A
// hidden value is reported the same way, since Eval has already turned data protection into an
// error.
String TQvQREvaluator::EvalAsString(const String& AExpr, const String& AFloatMask) {
  return EvalOrRaise<String>(AExpr, [&](String& AV, String& AE) { return TryEvalAsString(AExpr, AV, AE, AFloatMask); });
}
int64_t TQvQREvaluator::EvalAsInteger(const String& AExpr) {
  return EvalOrRaise<int64_t>(AExpr, [&](int64_t& AV, String& AE) { return TryEvalAsInteger(AExpr, AV, AE); });
}
double TQvQREvaluator::EvalAsFloat(const String& AExpr) {
  return EvalOrRaise<double>(AExpr, [&](double& AV, String& AE) { return TryEvalAsFloat(AExpr, AV, AE); });
}
bool TQvQREvaluator::EvalAsBoolean(const String& AExpr) {
  return EvalOrRaise<bool>(AExpr, [&](bool& AV, String& AE) { return TryEvalAsBoolean(AExpr, AV, AE); });
}
vcl::TDateTime TQvQREvaluator::EvalAsDateTime(const String& AExpr) {
  return EvalOrRaise<vcl::TDateTime>(AExpr, [&](vcl::TDateTime& AV, String& AE) { return TryEvalAsDateTime(AExpr, AV, AE); });
}
// In the forms with a default a data-protection error also yields the default, so the caller does
// not learn that a value was hidden.
String TQvQREvaluator::EvalAsStringDef(const String& AExpr, const String& ADefault, const String& AFloatMask) {
  return EvalOrDefault<String>(ADefault, [&](String& AV, String& AE) { return TryEvalAsString(AExpr, AV, AE, AFloatMask); });
}
int64_t TQvQREvaluator::EvalAsIntegerDef(const String& AExpr, int64_t ADefault) {
  return EvalOrDefault<int64_t>(ADefault, [&](int64_t& AV, String& AE) { return TryEvalAsInteger(AExpr, AV, AE); });
}
double TQvQREvaluator::EvalAsFloatDef(const String& AExpr, double ADefault) {
  return EvalOrDefault<double>(ADefault, [&](double& AV, String& AE) { return TryEvalAsFloat(AExpr, AV, AE); });
}
bool TQvQREvaluator::EvalAsBooleanDef(const String& AExpr, bool ADefault) {
  return EvalOrDefault<bool>(ADefault, [&](bool& AV, String& AE) { return TryEvalAsBoolean(AExpr, AV, AE); });
}
vcl::TDateTime TQvQREvaluator::EvalAsDateTimeDef(const String& AExpr, vcl::TDateTime ADefault) {
  return EvalOrDefault<vcl::TDateTime>(ADefault, [&](vcl::TDateTime& AV, String& AE) { return TryEvalAsDateTime(AExpr, AV, AE); });
}

// ---- parameters ----

core::TQvParameter* TQvParametersEvaluator::FindParamByPath(const core::TQvParameters* AParams, const String& APath,
                                                            bool& AOwned) {
  // Cleared first, so that every early return leaves the caller with nothing to delete. Only
  // ObjectFieldParam sets it, for a parameter made for this lookup.
  AOwned = false;
  if (!AParams) return nullptr;
  // The whole path is tried as one name first, so a parameter actually named "A.B" wins over the
  // child B of A.
  if (core::TQvParameter* p = AParams->ParamByName(APath)) return p;
  const size_t dot = APath.size() > 1 ? APath.find(u'.', 1) : String::npos;
  if (dot == String::npos) return nullptr;
  // Splits off one step and leaves the rest to the next call: "ORDER.FIRM.NAME" looks up "ORDER"
  // here and hands on "FIRM.NAME".
  const String head = APath.substr(0, dot), tail = APath.substr(dot + 1);
  core::TQvParameter* child = AParams->ParamByName(head);
  if (!child) return nullptr;
  switch (child->DataType()) {
    case core::dtObject: return ObjectFieldParam(child->AsObject(), tail, AOwned);
    // An integer parameter in the middle of a path is taken to hold the address of an object. The
    // object must still be alive, as nothing here can check the address.
    case core::dtInteger: {
      auto* integer = dynamic_cast<core::TQvIntegerParameter*>(child);
      // The raise ends the method, so the pointer is not used below when the parameter is of
      // another class or does not hold a full 64-bit value.
      if (!integer || !integer->IsFullInt64()) RaiseEvaluationError(APath, u"Try evaluate object as integer on 64b. platform");
      // The whole 64 bits: AsInt64 gives only the low 32 of an integer parameter.
      return ObjectFieldParam(reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(integer->AsFullInt64())), tail, AOwned);
    }
    // Other types are searched as lists. A null list ends the recursion at the check on entry.
    default: return FindParamByPath(child->AsList(), tail, AOwned);
  }
}

// Reads one field of an object into a new parameter, which the caller must delete when AOwned is
// true. Null, with AOwned false, means that the object has no business data or no such field.
core::TQvParameter* TQvParametersEvaluator::ObjectFieldParam(vcl::TObject* AObject, const String& AFieldName,
                                                             bool& AOwned) {
  AOwned = false;
  auto data = BusinessDataOf(AObject);
  if (!data) return nullptr;
  std::unique_ptr<core::TQvParameter> p(data->CreateFieldParamRec(AFieldName));
  if (!p) return nullptr;
  data->GetFieldValueRec(p.get(), {}, false);
  // Set only after the value has been read: if the read throws, the unique_ptr frees the parameter
  // and AOwned stays false.
  AOwned = true;
  return p.release();
}

// ---- the object evaluator ----

TQvObjectEvaluator::TQvObjectEvaluator() {
  // The order of the two additions is the order of lookup: parameters first, then the fields of
  // the object or data set.
  AddVariableEvaluator(IPtr<IQvCalculateVariable>(
      vcl::New<TQvParametersCalculateVariable>(IPtr<TQvParametersEvaluator::IQvParametersAdapter>(vcl::New<TQvParametersAdapter>(this).get())).get()));
  AddVariableEvaluator(IPtr<IQvCalculateVariable>(
      vcl::New<TQvObjectCalculateVariable>(IPtr<IQvObjectAdapter>(vcl::New<TQvObjectAdapter>(this).get())).get()));
}

void TQvObjectEvaluator::Assign(const TQREvaluator& ASource) {
  TQvQREvaluator::Assign(ASource);
  // The source may be an evaluator of another kind; then only the state of the base class is taken
  // over. The data set and the variables are copied as plain pointers and stay the property of
  // their owners.
  if (const auto* source = dynamic_cast<const TQvObjectEvaluator*>(&ASource)) {
    FBusinessObject = source->FBusinessObject;
    FDataSet = source->FDataSet;
    FVariables = source->FVariables;
  }
}

// Sets the sources for one evaluation and clears them when it ends, also by an exception, so that
// no pointer to a caller's data set or parameters is left behind. They are cleared, not restored:
// another bound evaluation must not be started on the same evaluator while one is running, or the
// outer one would lose its sources.
template <class F>
auto TQvObjectEvaluator::Bound(const IPtr<IQvBusinessObject>& AObject, IQvDataSetToEvaluator* ADataSet,
                               core::TQvParameters* AParams, F&& AFunc) {
  FBusinessObject = AObject;
  FDataSet = ADataSet;
  FVariables = AParams;
  vcl::TScopeExit unbind([&] {
    FBusinessObject = nullptr;
    FDataSet = nullptr;
    FVariables = nullptr;
  });
  return AFunc();
}

using ObjectPtr = IPtr<IQvBusinessObject>;

// The base class is named because the overloads of this class hide the inherited method. With
// neither object nor data set bound, only the parameters can resolve a name.
TQvEvalConditionResult TQvObjectEvaluator::EvalCondition(core::TQvParameters* AParams, const String& ACondition) {
  return Bound(nullptr, nullptr, AParams, [&] { return TQREvaluator::EvalCondition(ACondition); });
}
TQvEvalConditionResult TQvObjectEvaluator::EvalCondition(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                                         const String& ACondition) {
  return Bound(AObject, nullptr, AParams, [&] { return TQREvaluator::EvalCondition(ACondition); });
}
// Object and data set are alternatives, each overload passing null for the other. The provider
// looks at the object first, so the data set is reached only while the object is null.
TQvEvalConditionResult TQvObjectEvaluator::EvalCondition(IQvDataSetToEvaluator* ADataSet, core::TQvParameters* AParams,
                                                         const String& ACondition) {
  return Bound(nullptr, ADataSet, AParams, [&] { return TQREvaluator::EvalCondition(ACondition); });
}
TQvEvalDisplayResult TQvObjectEvaluator::EvalDisplay(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                                     const String& AExpression, const String& AFloatMask) {
  return Bound(AObject, nullptr, AParams, [&] { return TQREvaluator::EvalDisplay(AExpression, AFloatMask); });
}
TQvEvalDisplayResult TQvObjectEvaluator::EvalDisplay(IQvDataSetToEvaluator* ADataSet, core::TQvParameters* AParams,
                                                     const String& AExpression, const String& AFloatMask) {
  return Bound(nullptr, ADataSet, AParams, [&] { return TQREvaluator::EvalDisplay(AExpression, AFloatMask); });
}
// The date option is switched on around the binding, so it holds for the whole evaluation and goes
// back to its former state afterwards.
TQvEvalDisplayResult TQvObjectEvaluator::EvalDisplayWithDateTimeOption(const ObjectPtr& AObject,
                                                                       core::TQvParameters* AParams,
                                                                       const String& AExpression,
                                                                       const String& AFloatMask) {
  return WithDateOption(true, [&] { return EvalDisplay(AObject, AParams, AExpression, AFloatMask); });
}
TQvEvalDisplayResult TQvObjectEvaluator::EvalDisplayWithDateTimeOption(IQvDataSetToEvaluator* ADataSet,
                                                                       core::TQvParameters* AParams,
                                                                       const String& AExpression,
                                                                       const String& AFloatMask) {
  return WithDateOption(true, [&] { return EvalDisplay(ADataSet, AParams, AExpression, AFloatMask); });
}
TQvEvalQRAExecutiveResult TQvObjectEvaluator::EvalQRAExecutive(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                                               const String& AExpression, core::TQvParameter* AOutParams) {
  return Bound(AObject, nullptr, AParams, [&] { return TQvQREvaluator::EvalQRAExecutive(AExpression, AOutParams); });
}
TQvEvalAmountResult TQvObjectEvaluator::EvalAmount(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                                   const String& AExpression) {
  return Bound(AObject, nullptr, AParams, [&] { return TQvQREvaluator::EvalAmount(AExpression); });
}
void TQvObjectEvaluator::FieldsMultiChange(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                           const String& AExpression, const TQvBusinessFieldDescRecord* AFieldDef,
                                           core::TQvParameter* APar, vcl::TStrings* AErrList) {
  // FieldsMultiChange returns nothing; Bound passes that on as well, because its return type is
  // deduced from the function it runs.
  Bound(AObject, nullptr, AParams,
        [&] { return TQvQREvaluator::FieldsMultiChange(AExpression, AFieldDef, APar, AErrList); });
}
// Binds no parameters, so only fields of the object can be named. The overloads that take AParams
// let a parameter hide a field of the same name.
TQREvResult TQvObjectEvaluator::EvalObject(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return Eval(AExpr); });
}
// For callers that handle data protection themselves: it arrives as an exception, where EvalObject
// returns it as an error result.
TQREvResult TQvObjectEvaluator::EvalObjectExcept(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalExcept(AExpr); });
}
String TQvObjectEvaluator::EvalObjectAsString(const ObjectPtr& AObject, const String& AExpr, const String& AFloatMask) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsString(AExpr, AFloatMask); });
}
String TQvObjectEvaluator::EvalObjectAsString(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                              const String& AExpr, const String& AFloatMask) {
  return Bound(AObject, nullptr, AParams, [&] { return EvalAsString(AExpr, AFloatMask); });
}
String TQvObjectEvaluator::EvalObjectAsStringDef(const ObjectPtr& AObject, const String& AExpr, const String& ADefault,
                                                 const String& AFloatMask) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsStringDef(AExpr, ADefault, AFloatMask); });
}
int64_t TQvObjectEvaluator::EvalObjectAsInteger(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsInteger(AExpr); });
}
double TQvObjectEvaluator::EvalObjectAsFloat(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsFloat(AExpr); });
}
vcl::TDateTime TQvObjectEvaluator::EvalObjectAsDateTime(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsDateTime(AExpr); });
}
int64_t TQvObjectEvaluator::EvalObjectAsIntegerDef(const ObjectPtr& AObject, const String& AExpr, int64_t ADefault) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsIntegerDef(AExpr, ADefault); });
}
double TQvObjectEvaluator::EvalObjectAsFloatDef(const ObjectPtr& AObject, const String& AExpr, double ADefault) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsFloatDef(AExpr, ADefault); });
}
vcl::TDateTime TQvObjectEvaluator::EvalObjectAsDateTimeDef(const ObjectPtr& AObject, const String& AExpr,
                                                           vcl::TDateTime ADefault) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsDateTimeDef(AExpr, ADefault); });
}
bool TQvObjectEvaluator::EvalObjectAsBoolean(const ObjectPtr& AObject, const String& AExpr) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsBoolean(AExpr); });
}
bool TQvObjectEvaluator::EvalObjectAsBoolean(const ObjectPtr& AObject, core::TQvParameters* AParams, const String& AExpr) {
  return Bound(AObject, nullptr, AParams, [&] { return EvalAsBoolean(AExpr); });
}
// ADefault is for failures only; a blank expression gives true whatever the default is.
bool TQvObjectEvaluator::EvalObjectAsBooleanDef(const ObjectPtr& AObject, const String& AExpr, bool ADefault) {
  return Bound(AObject, nullptr, nullptr, [&] { return EvalAsBooleanDef(AExpr, ADefault); });
}
bool TQvObjectEvaluator::TryEvalObjectAsString(const ObjectPtr& AObject, const String& AExpr, String& AResult,
                                               String& AError, const String& AFloatMask) {
  return Bound(AObject, nullptr, nullptr, [&] { return TryEvalAsString(AExpr, AResult, AError, AFloatMask); });
}
// AResult and AError are written while the sources are still bound, and both are plain copies, so
// they stay valid after the binding is cleared.
bool TQvObjectEvaluator::TryEvalObjectAsString(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                               const String& AExpr, String& AResult, String& AError,
                                               const String& AFloatMask) {
  return Bound(AObject, nullptr, AParams, [&] { return TryEvalAsString(AExpr, AResult, AError, AFloatMask); });
}
bool TQvObjectEvaluator::TryEvalObjectAsInteger(const ObjectPtr& AObject, const String& AExpr, int64_t& AResult,
                                                String& AError) {
  return Bound(AObject, nullptr, nullptr, [&] { return TryEvalAsInteger(AExpr, AResult, AError); });
}
bool TQvObjectEvaluator::TryEvalObjectAsFloat(const ObjectPtr& AObject, const String& AExpr, double& AResult,
                                              String& AError) {
  return Bound(AObject, nullptr, nullptr, [&] { return TryEvalAsFloat(AExpr, AResult, AError); });
}
bool TQvObjectEvaluator::TryEvalObjectAsFloat(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                              const String& AExpr, double& AResult, String& AError) {
  return Bound(AObject, nullptr, AParams, [&] { return TryEvalAsFloat(AExpr, AResult, AError); });
}
bool TQvObjectEvaluator::TryEvalObjectAsBoolean(const ObjectPtr& AObject, const String& AExpr, bool& AResult,
                                                String& AError) {
  return Bound(AObject, nullptr, nullptr, [&] { return TryEvalAsBoolean(AExpr, AResult, AError); });
}
bool TQvObjectEvaluator::TryEvalObjectAsBoolean(const ObjectPtr& AObject, core::TQvParameters* AParams,
                                                const String& AExpr, bool& AResult, String& AError) {
  return Bound(AObject, nullptr, AParams, [&] { return TryEvalAsBoolean(AExpr, AResult, AError); });
}
bool TQvObjectEvaluator::TryEvalObjectAsDateTime(const ObjectPtr& AObject, const String& AExpr,
                                                 vcl::TDateTime& AResult, String& AError) {
  return Bound(AObject, nullptr, nullptr, [&] { return TryEvalAsDateTime(AExpr, AResult, AError); });
}

// ---- field lists ----

TQvFieldListItem::TQvFieldListItem(const String& AName, const String& ADescription, core::TQvDataType ADataType,
                                   bool AObjectLink, const vcl::TGUID& AClassID)
    : FDataType(ADataType),
      FObjectLink(AObjectLink),
      FClassID(AClassID),
      FDescription(ADescription),
      FName(AName),
      FValue(core::TQvParameter::CreateFromDataType(ADataType, AName)) {}

// Compares without regard to case and returns -1 when the name is missing. It searches one by one,
// though the list is sorted, so its cost grows with the number of items.
vcl::Integer TQvFieldList::IndexOfName(const String& AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (vcl::AnsiCompareText(FItems[i]->Name(), AName) == 0) return static_cast<vcl::Integer>(i);
  return -1;
}

// Keeps the items sorted by name whatever the order of adding: B, A, C are stored as A, B, C.
// Names differing only in case are duplicates, and the refused item is freed with the argument. An
// insertion shifts the indexes behind it, so an index from IndexOfName must not be kept across
// one.
TQvFieldListItem* TQvFieldList::Insert(std::unique_ptr<TQvFieldListItem> AItem) {
  if (IndexOfName(AItem->Name()) >= 0) throw vcl::EStringListError(u"Duplicates not allowed");
  auto at = FItems.begin();
  while (at != FItems.end() && vcl::AnsiCompareText((*at)->Name(), AItem->Name()) < 0) ++at;
  return FItems.insert(at, std::move(AItem))->get();
}

// The returned parameter is where the caller puts the value; it belongs to the list and must not
// be deleted.
core::TQvParameter* TQvFieldList::Add(const String& AName, const String& ADescription, core::TQvDataType ADataType) {
  return Insert(std::make_unique<TQvFieldListItem>(AName, ADescription, ADataType, false, vcl::TGUID{}))->Value();
}

// The value of a link is a string, to be filled with the OID of the object. The class identifier
// is what later lets the evaluator create that object.
core::TQvParameter* TQvFieldList::AddObjectLink(const String& AName, const String& ADescription,
                                                const vcl::TGUID& AClassID) {
  return Insert(std::make_unique<TQvFieldListItem>(AName, ADescription, core::dtString, true, AClassID))->Value();
}

void TQvFieldList::Assign(const TQvFieldList& AList) {
  // Needed because Clear would empty the source as well if the list were assigned to itself.
  if (&AList == this) return;
  Clear();
  for (auto& item : AList.FItems) {
    auto copy = std::make_unique<TQvFieldListItem>(item->Name(), item->Description(), item->DataType(),
                                                   item->ObjectLink(), item->ClassID());
    // The value is copied into a parameter of the new item, so later changes to either list do not
    // show in the other.
    copy->Value()->Assign(item->Value());
    Insert(std::move(copy));
  }
}

TQvFieldListEvaluator::TQvFieldListEvaluator() {
  AddVariableEvaluator(IPtr<IQvCalculateVariable>(
      vcl::New<TQvFieldListCalculateVariable>(IPtr<IQvFieldListAdapter>(vcl::New<TQvFieldListAdapter>(this).get())).get()));
}

TQvFieldListEvaluator::~TQvFieldListEvaluator() {
  FObjects.clear();
  // The list is deleted only when it is this evaluator's own copy, as made by Assign; otherwise it
  // belongs to the caller.
  if (FOwnsVariables) delete FVariables;
}

void TQvFieldListEvaluator::SetVariables(TQvFieldList* AValue) {
  // Setting the same list again must do nothing: an owned list would be deleted just before being
  // stored. The ownership flag is not changed here and goes on to apply to the new list, which is
  // why Assign sets it after each call.
  if (AValue == FVariables) return;
  if (FOwnsVariables) delete FVariables;
  FVariables = AValue;
}

void TQvFieldListEvaluator::Assign(const TQREvaluator& ASource) {
  TQvQREvaluator::Assign(ASource);
  const auto* source = dynamic_cast<const TQvFieldListEvaluator*>(&ASource);
  if (!source) return;
  FLoadCaching = source->FLoadCaching;
  // An owned list is copied, since two evaluators deleting one list would free it twice. A list
  // the source does not own is shared by pointer, and its owner must keep it alive for both.
  if (source->FOwnsVariables && source->FVariables) {
    auto copy = std::make_unique<TQvFieldList>();
    copy->Assign(*source->FVariables);
    SetVariables(copy.release());
    FOwnsVariables = true;
  } else {
    SetVariables(source->FVariables);
    FOwnsVariables = false;
  }
  // The business objects are shared, not copied, so a load through one evaluator changes what the
  // other sees. A class already present here keeps its own object, as emplace does not overwrite.
  for (auto& [key, object] : source->FObjects) FObjects.emplace(key, object);
}

// Reached only when a link needs an object of a class not yet cached, so a list without links can
// be evaluated with no report channel set.
IPtr<IQvObjectSpace> TQvFieldListEvaluator::ChannelObjectSpace() {
  auto channels = FindReportChannels();
  auto entry = channels ? channels->FindChannel(FReportChannel) : nullptr;
  VCL_ASSERT_MSG(entry, u"Report channel not found");
  auto space = ReportChannelObjectSpace(entry);
  VCL_ASSERT_MSG(space, u"Report channel has no object space");
  return space;
}

// Puts AFields in place of the evaluator's own list for one evaluation and restores the old list
// afterwards, also after an exception. Calls may therefore be nested. The cached objects are not
// touched and serve the next evaluation too.
template <class F>
auto TQvFieldListEvaluator::Bound(TQvFieldList* AFields, F&& AFunc) {
  TQvFieldList* saved = FVariables;
  const bool savedOwns = FOwnsVariables;
  FVariables = AFields;
  // The caller's list is never owned. The flag belongs to the list and is saved and restored with
  // it, so the evaluator's own copy is still deleted in the end.
  FOwnsVariables = false;
  vcl::TScopeExit unbind([&] {
    FVariables = saved;
    FOwnsVariables = savedOwns;
  });
  return AFunc();
}

TQvEvalConditionResult TQvFieldListEvaluator::EvalCondition(TQvFieldList* AFields, const String& ACondition) {
  return Bound(AFields, [&] { return TQREvaluator::EvalCondition(ACondition); });
}
TQvEvalDisplayResult TQvFieldListEvaluator::EvalDisplay(TQvFieldList* AFields, const String& AExpression,
                                                        const String& AFloatMask) {
  return Bound(AFields, [&] { return TQREvaluator::EvalDisplay(AExpression, AFloatMask); });
}
TQvEvalDisplayResult TQvFieldListEvaluator::EvalDisplayWithDateTimeOption(TQvFieldList* AFields,
                                                                          const String& AExpression,
                                                                          const String& AFloatMask) {
  // The inner call is this class's own overload, which binds the fields; the option stays on until
  // it has returned.
  return WithDateOption(true, [&] { return EvalDisplay(AFields, AExpression, AFloatMask); });
}
TQREvResult TQvFieldListEvaluator::EvalFields(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return Eval(AExpr); });
}
// Lets data protection through as an exception, while EvalFields returns it as an error result.
TQREvResult TQvFieldListEvaluator::EvalFieldsExcept(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return EvalExcept(AExpr); });
}
String TQvFieldListEvaluator::EvalFieldsAsString(TQvFieldList* AFields, const String& AExpr, const String& AFloatMask) {
  return Bound(AFields, [&] { return EvalAsString(AExpr, AFloatMask); });
}
String TQvFieldListEvaluator::EvalFieldsAsStringDef(TQvFieldList* AFields, const String& AExpr, const String& ADefault,
                                                    const String& AFloatMask) {
  return Bound(AFields, [&] { return EvalAsStringDef(AExpr, ADefault, AFloatMask); });
}
int64_t TQvFieldListEvaluator::EvalFieldsAsInteger(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return EvalAsInteger(AExpr); });
}
int64_t TQvFieldListEvaluator::EvalFieldsAsIntegerDef(TQvFieldList* AFields, const String& AExpr, int64_t ADefault) {
  return Bound(AFields, [&] { return EvalAsIntegerDef(AExpr, ADefault); });
}
double TQvFieldListEvaluator::EvalFieldsAsFloat(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return EvalAsFloat(AExpr); });
}
double TQvFieldListEvaluator::EvalFieldsAsFloatDef(TQvFieldList* AFields, const String& AExpr, double ADefault) {
  return Bound(AFields, [&] { return EvalAsFloatDef(AExpr, ADefault); });
}
bool TQvFieldListEvaluator::EvalFieldsAsBoolean(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return EvalAsBoolean(AExpr); });
}
// As with the other default forms, ADefault covers failure alone: a blank expression gives true
// even when it is false.
bool TQvFieldListEvaluator::EvalFieldsAsBooleanDef(TQvFieldList* AFields, const String& AExpr, bool ADefault) {
  return Bound(AFields, [&] { return EvalAsBooleanDef(AExpr, ADefault); });
}
vcl::TDateTime TQvFieldListEvaluator::EvalFieldsAsDateTime(TQvFieldList* AFields, const String& AExpr) {
  return Bound(AFields, [&] { return EvalAsDateTime(AExpr); });
}
vcl::TDateTime TQvFieldListEvaluator::EvalFieldsAsDateTimeDef(TQvFieldList* AFields, const String& AExpr,
                                                              vcl::TDateTime ADefault) {
  return Bound(AFields, [&] { return EvalAsDateTimeDef(AExpr, ADefault); });
}
bool TQvFieldListEvaluator::TryEvalFieldsAsString(TQvFieldList* AFields, const String& AExpr, String& AResult,
                                                  String& AError, const String& AFloatMask) {
  return Bound(AFields, [&] { return TryEvalAsString(AExpr, AResult, AError, AFloatMask); });
}
bool TQvFieldListEvaluator::TryEvalFieldsAsInteger(TQvFieldList* AFields, const String& AExpr, int64_t& AResult,
                                                   String& AError) {
  return Bound(AFields, [&] { return TryEvalAsInteger(AExpr, AResult, AError); });
}
bool TQvFieldListEvaluator::TryEvalFieldsAsFloat(TQvFieldList* AFields, const String& AExpr, double& AResult,
                                                 String& AError) {
  return Bound(AFields, [&] { return TryEvalAsFloat(AExpr, AResult, AError); });
}
bool TQvFieldListEvaluator::TryEvalFieldsAsBoolean(TQvFieldList* AFields, const String& AExpr, bool& AResult,
                                                   String& AError) {
  return Bound(AFields, [&] { return TryEvalAsBoolean(AExpr, AResult, AError); });
}
// With the date option off, a date field comes through as its day count without passing through
// text, so no date format can spoil it.
bool TQvFieldListEvaluator::TryEvalFieldsAsDateTime(TQvFieldList* AFields, const String& AExpr,
                                                    vcl::TDateTime& AResult, String& AError) {
  return Bound(AFields, [&] { return TryEvalAsDateTime(AExpr, AResult, AError); });
}

}  // namespace business
