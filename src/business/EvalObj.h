// The evaluators the platform's controls use: every name that is not a function becomes a variable
// looked up when the expression runs, through a chain of providers, and the evaluation operations
// return typed values, defaults or result records. The object evaluator reads a business object's
// fields (or the current row of a data set) and a parameter list whose entries may be addressed by
// dotted paths into linked objects; the field-list evaluator reads a list of named, typed values
// where "Name.Field" reads a field of the business object the value Name links to.
//
//   TQvObjectEvaluator e;
//   TQvEvalDisplayResult r = e.EvalDisplay(order, params, u"PRICE*QUANTITY", u"0.00");
//   vcl::String text;
//   r.ResultString(text);           // the value, "*****" when data protection hides a field
//
// Bindings exist only inside one call: between calls an evaluator holds no object, data set or
// parameter list. One evaluator serves one call at a time.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/Interface.h"
#include "base/ScopeGuard.h"
#include "business/BusinessFields.h"
#include "business/BusinessObjects.h"
#include "business/DataSetToEvaluator.h"
#include "business/ObjectSpaces.h"
#include "business/QRExpr.h"
#include "core/Params.h"

namespace vcl {
class TStrings;
}

namespace business {

/// An evaluator whose names are variables resolved by providers (see the unit comment).
class TQvQREvaluator : public TQREvaluator {
 public:
  /// What a provider asks of the evaluator it serves.
  struct IQvAdapter : vcl::IInterface {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{49C7FDAE-55B8-4E6F-83F5-96A81AFBCA3D}");
    /// True when date-time values reach expressions as their display texts.
    virtual bool GetDateAsString() = 0;

   protected:
    ~IQvAdapter() = default;
  };
  /// A source of variables.
  struct IQvCalculateVariable : vcl::IInterface {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{CD14C44F-6B34-415C-B372-A99C6A0044A7}");
    /// True with AResult set when the provider knows AName.
    virtual bool CalculateVariable(const vcl::String& AName, TQREvResult& AResult) = 0;

   protected:
    ~IQvCalculateVariable() = default;
  };

  std::unique_ptr<TQREvaluator> NewInstance() const override { return std::make_unique<TQvQREvaluator>(); }
  /// Inherited, then the date option of ASource (which must be a TQvQREvaluator).
  void Assign(const TQREvaluator& ASource) override;
  /// The result of the first provider (in registration order) that knows AName; else the error
  /// "Neznámá proměnná: %s".
  virtual TQREvResult ResolveVariable(const vcl::String& AName);
  /// Appends a provider; the evaluator keeps it.
  void AddVariableEvaluator(const vcl::IPtr<IQvCalculateVariable>& AProvider) { FVariableEvaluators.push_back(AProvider); }

  /// Prepares and calculates AExpr; exceptions become error results carrying their message, except a
  /// lost server connection (ETCPDisconnected) and QvError 10502, which propagate.
  TQREvResult Eval(const vcl::String& AExpr);
  /// As Eval, but data protection propagates as well.
  TQREvResult EvalExcept(const vcl::String& AExpr);
  /// Evaluates into AOutParams (64-bit integers only into a dtInt64 parameter, else the low 32 bits).
  TQvEvalQRAExecutiveResult EvalQRAExecutive(const vcl::String& AExpression, core::TQvParameter* AOutParams);
  /// A number; a text or Boolean result is the failure "Výsledek výrazu "%s" není číslo.".
  TQvEvalAmountResult EvalAmount(const vcl::String& AExpression);
  /// Stores the value of AExpression into APar as AFieldDef's data type requires, or appends a
  /// message to AErrList; other exceptions than data protection propagate.
  void FieldsMultiChange(const vcl::String& AExpression, const TQvBusinessFieldDescRecord* AFieldDef,
                         core::TQvParameter* APar, vcl::TStrings* AErrList);

  /// The Try forms: true with the value; false with AError the failure (AResult keeps its initial
  /// value). A blank text succeeds with the initial value (empty, 0, true for Boolean).
  bool TryEvalAsString(const vcl::String& AExpr, vcl::String& AResult, vcl::String& AError,
                       const vcl::String& AFloatMask = {});
  bool TryEvalAsInteger(const vcl::String& AExpr, int64_t& AResult, vcl::String& AError);
  bool TryEvalAsFloat(const vcl::String& AExpr, double& AResult, vcl::String& AError);
  bool TryEvalAsBoolean(const vcl::String& AExpr, bool& AResult, vcl::String& AError);
  bool TryEvalAsDateTime(const vcl::String& AExpr, vcl::TDateTime& AResult, vcl::String& AError);
  /// The value; a failure raises QvError 15600 "Při vyhodnocování výrazu došlo k chybě: ...".
  vcl::String EvalAsString(const vcl::String& AExpr, const vcl::String& AFloatMask = {});
  int64_t EvalAsInteger(const vcl::String& AExpr);
  double EvalAsFloat(const vcl::String& AExpr);
  bool EvalAsBoolean(const vcl::String& AExpr);
  vcl::TDateTime EvalAsDateTime(const vcl::String& AExpr);
  /// The value, ADefault on failure.
  vcl::String EvalAsStringDef(const vcl::String& AExpr, const vcl::String& ADefault, const vcl::String& AFloatMask = {});
  int64_t EvalAsIntegerDef(const vcl::String& AExpr, int64_t ADefault);
  double EvalAsFloatDef(const vcl::String& AExpr, double ADefault);
  bool EvalAsBooleanDef(const vcl::String& AExpr, bool ADefault);
  vcl::TDateTime EvalAsDateTimeDef(const vcl::String& AExpr, vcl::TDateTime ADefault);

  bool DateAsString() const { return FDateAsString; }
  void SetDateAsString(bool AValue) { FDateAsString = AValue; }

 protected:
  /// A non-empty name becomes a variable resolved when evaluated; an empty one the error "Chyba".
  void ParseVariable(const vcl::String& AName) override;
  /// Sets the date option for the scope of the call, restoring it afterwards.
  template <class F>
  auto WithDateOption(bool AValue, F&& AFunc) {
    const bool saved = FDateAsString;
    FDateAsString = AValue;
    vcl::TScopeExit restore([this, saved] { FDateAsString = saved; });
    return AFunc();
  }

  std::vector<vcl::IPtr<IQvCalculateVariable>> FVariableEvaluators;
  bool FDateAsString = false;
};

/// Raises core::QvError 15600 naming the error text and the expression.
[[noreturn]] void RaiseEvaluationError(const vcl::String& AExpr, const vcl::String& AError);
/// The result for a parameter by its data type (date-times as text with ADateAsString).
TQREvResult ParameterToResult(const core::TQvParameter* AParam, bool ADateAsString);
/// The result for a field snapshot by its field type.
TQREvResult FieldDataToResult(const TFieldToEvaluatorData& AData, bool ADateAsString);
/// "dd.mm.yyyy" read part by part; ".  ." and anything unreadable give 0.
vcl::TDateTime DottedDateToDateTime(const vcl::String& AText);

/// Reads the parameters of a bound list, by name or by a dotted path into linked objects.
class TQvParametersEvaluator {
 public:
  struct IQvParametersAdapter : TQvQREvaluator::IQvAdapter {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{0DF27880-E282-4051-B835-02EAF330D80F}");
    virtual core::TQvParameters* GetVariables() = 0;

   protected:
    ~IQvParametersAdapter() = default;
  };
  /// The parameter AParams' child APath names, or the field it reaches through objects: "A.B.F"
  /// walks the child A, its child B, and when that holds an object reads its field F. AOwned tells
  /// when the caller must free the result. Null when nothing matches.
  static core::TQvParameter* FindParamByPath(const core::TQvParameters* AParams, const vcl::String& APath, bool& AOwned);
  /// A new parameter holding AObject's field AFieldName (data protection respected); null when the
  /// object has no such field.
  static core::TQvParameter* ObjectFieldParam(vcl::TObject* AObject, const vcl::String& AFieldName, bool& AOwned);
};

/// Evaluates over one business object or data set row and a parameter list; a parameter hides an
/// object field of the same name.
class TQvObjectEvaluator : public TQvQREvaluator {
 public:
  struct IQvObjectAdapter : TQvQREvaluator::IQvAdapter {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{A99328C4-3910-4056-A99A-E42C997BE750}");
    virtual vcl::IPtr<IQvBusinessObject> GetBusinessObject() = 0;
    virtual IQvDataSetToEvaluator* GetDataSet() = 0;

   protected:
    ~IQvObjectAdapter() = default;
  };

  TQvObjectEvaluator();
  std::unique_ptr<TQREvaluator> NewInstance() const override { return std::make_unique<TQvObjectEvaluator>(); }
  /// Inherited; from another object evaluator also its bound object, data set and parameters (so the
  /// built-in functions' clones see the same variables).
  void Assign(const TQREvaluator& ASource) override;

  using TQREvaluator::EvalCondition;
  using TQREvaluator::EvalDisplay;
  TQvEvalConditionResult EvalCondition(core::TQvParameters* AParams, const vcl::String& ACondition);
  TQvEvalConditionResult EvalCondition(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                                       const vcl::String& ACondition);
  TQvEvalConditionResult EvalCondition(IQvDataSetToEvaluator* ADataSet, core::TQvParameters* AParams,
                                       const vcl::String& ACondition);
  TQvEvalDisplayResult EvalDisplay(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                                   const vcl::String& AExpression, const vcl::String& AFloatMask);
  TQvEvalDisplayResult EvalDisplay(IQvDataSetToEvaluator* ADataSet, core::TQvParameters* AParams,
                                   const vcl::String& AExpression, const vcl::String& AFloatMask);
  /// As EvalDisplay with date-times shown as their display texts.
  TQvEvalDisplayResult EvalDisplayWithDateTimeOption(const vcl::IPtr<IQvBusinessObject>& AObject,
                                                     core::TQvParameters* AParams, const vcl::String& AExpression,
                                                     const vcl::String& AFloatMask);
  TQvEvalDisplayResult EvalDisplayWithDateTimeOption(IQvDataSetToEvaluator* ADataSet, core::TQvParameters* AParams,
                                                     const vcl::String& AExpression, const vcl::String& AFloatMask);
  using TQvQREvaluator::EvalAmount;
  using TQvQREvaluator::EvalQRAExecutive;
  using TQvQREvaluator::FieldsMultiChange;
  TQvEvalQRAExecutiveResult EvalQRAExecutive(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                                             const vcl::String& AExpression, core::TQvParameter* AOutParams);
  TQvEvalAmountResult EvalAmount(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                                 const vcl::String& AExpression);
  void FieldsMultiChange(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                         const vcl::String& AExpression, const TQvBusinessFieldDescRecord* AFieldDef,
                         core::TQvParameter* APar, vcl::TStrings* AErrList);
  TQREvResult EvalObject(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  TQREvResult EvalObjectExcept(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  vcl::String EvalObjectAsString(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr,
                                 const vcl::String& AFloatMask = {});
  vcl::String EvalObjectAsString(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                                 const vcl::String& AExpr, const vcl::String& AFloatMask);
  vcl::String EvalObjectAsStringDef(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr,
                                    const vcl::String& ADefault, const vcl::String& AFloatMask = {});
  int64_t EvalObjectAsInteger(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  double EvalObjectAsFloat(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  vcl::TDateTime EvalObjectAsDateTime(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  int64_t EvalObjectAsIntegerDef(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, int64_t ADefault);
  double EvalObjectAsFloatDef(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, double ADefault);
  vcl::TDateTime EvalObjectAsDateTimeDef(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr,
                                         vcl::TDateTime ADefault);
  bool EvalObjectAsBoolean(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr);
  bool EvalObjectAsBoolean(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                           const vcl::String& AExpr);
  bool EvalObjectAsBooleanDef(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, bool ADefault);
  bool TryEvalObjectAsString(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr,
                             vcl::String& AResult, vcl::String& AError, const vcl::String& AFloatMask = {});
  bool TryEvalObjectAsString(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                             const vcl::String& AExpr, vcl::String& AResult, vcl::String& AError,
                             const vcl::String& AFloatMask = {});
  bool TryEvalObjectAsInteger(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, int64_t& AResult,
                              vcl::String& AError);
  bool TryEvalObjectAsFloat(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, double& AResult,
                            vcl::String& AError);
  bool TryEvalObjectAsFloat(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                            const vcl::String& AExpr, double& AResult, vcl::String& AError);
  bool TryEvalObjectAsBoolean(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr, bool& AResult,
                              vcl::String& AError);
  bool TryEvalObjectAsBoolean(const vcl::IPtr<IQvBusinessObject>& AObject, core::TQvParameters* AParams,
                              const vcl::String& AExpr, bool& AResult, vcl::String& AError);
  bool TryEvalObjectAsDateTime(const vcl::IPtr<IQvBusinessObject>& AObject, const vcl::String& AExpr,
                               vcl::TDateTime& AResult, vcl::String& AError);

 private:
  // The providers' views of the evaluator (back references, not owning).
  class TQvObjectAdapter;
  class TQvParametersAdapter;
  // Binds the sources for the call and empties them afterwards, whatever happens.
  template <class F>
  auto Bound(const vcl::IPtr<IQvBusinessObject>& AObject, IQvDataSetToEvaluator* ADataSet,
             core::TQvParameters* AParams, F&& AFunc);

  vcl::IPtr<IQvBusinessObject> FBusinessObject;
  IQvDataSetToEvaluator* FDataSet = nullptr;
  core::TQvParameters* FVariables = nullptr;
};

/// One named value of a field list; a link holds the OID text of an object of ClassID.
class TQvFieldListItem {
 public:
  TQvFieldListItem(const vcl::String& AName, const vcl::String& ADescription, core::TQvDataType ADataType,
                   bool AObjectLink, const vcl::TGUID& AClassID);
  core::TQvDataType DataType() const { return FDataType; }
  bool ObjectLink() const { return FObjectLink; }
  const vcl::TGUID& ClassID() const { return FClassID; }
  const vcl::String& Description() const { return FDescription; }
  const vcl::String& Name() const { return FName; }
  core::TQvParameter* Value() const { return FValue.get(); }

 private:
  core::TQvDataType FDataType;
  bool FObjectLink;
  vcl::TGUID FClassID;
  vcl::String FDescription, FName;
  std::unique_ptr<core::TQvParameter> FValue;
};

/// Named, typed values, sorted by name ignoring case; a repeated name raises EStringListError.
class TQvFieldList {
 public:
  TQvFieldList() = default;
  TQvFieldList(const TQvFieldList&) = delete;
  TQvFieldList& operator=(const TQvFieldList&) = delete;
  /// Adds a plain value and returns its parameter for filling.
  core::TQvParameter* Add(const vcl::String& AName, const vcl::String& ADescription, core::TQvDataType ADataType);
  /// Adds a link (dtString, the OID text) to an object of AClassID.
  core::TQvParameter* AddObjectLink(const vcl::String& AName, const vcl::String& ADescription, const vcl::TGUID& AClassID);
  void Clear() { FItems.clear(); }
  vcl::Integer IndexOfName(const vcl::String& AName) const;
  /// Clears, then copies every item of AList with its value.
  void Assign(const TQvFieldList& AList);
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FItems.size()); }
  TQvFieldListItem* Items(vcl::Integer AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }

 private:
  TQvFieldListItem* Insert(std::unique_ptr<TQvFieldListItem> AItem);
  std::vector<std::unique_ptr<TQvFieldListItem>> FItems;
};

/// Evaluates over a field list; "Name.Field" reads Field of the object Name links to, one object per
/// class serving every link of that class (reloaded as the OIDs change, or only then with
/// LoadCaching). The link objects come from the object space of the report channel.
class TQvFieldListEvaluator : public TQvQREvaluator {
 public:
  struct IQvFieldListAdapter : TQvQREvaluator::IQvAdapter {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{1C157821-3AEE-4D3F-94E4-1EB030B47F29}");
    virtual TQvFieldList* GetVariables() = 0;
    virtual std::map<vcl::String, vcl::IPtr<IQvBusinessObject>>* GetObjects() = 0;
    virtual vcl::IPtr<IQvObjectSpace> ObjectSpace() = 0;
    virtual bool LoadCaching() = 0;

   protected:
    ~IQvFieldListAdapter() = default;
  };

  TQvFieldListEvaluator();
  ~TQvFieldListEvaluator() override;
  std::unique_ptr<TQREvaluator> NewInstance() const override { return std::make_unique<TQvFieldListEvaluator>(); }
  /// Inherited; from another field-list evaluator: LoadCaching, a copy of an owned list (else the
  /// same list, not owned) and its link objects.
  void Assign(const TQREvaluator& ASource) override;

  TQvFieldList* Variables() const { return FVariables; }
  /// Replaces the list; an owned list is freed first.
  void SetVariables(TQvFieldList* AValue);
  bool OwnsVariables() const { return FOwnsVariables; }
  void SetOwnsVariables(bool AValue) { FOwnsVariables = AValue; }
  /// The link objects, keyed by packed class identifier.
  std::map<vcl::String, vcl::IPtr<IQvBusinessObject>>& Objects() { return FObjects; }
  bool LoadCaching() const { return FLoadCaching; }
  void SetLoadCaching(bool AValue) { FLoadCaching = AValue; }
  /// The object space of the report channel; the channel and its object space must exist
  /// (assertions).
  vcl::IPtr<IQvObjectSpace> ChannelObjectSpace();

  using TQREvaluator::EvalCondition;
  using TQREvaluator::EvalDisplay;
  TQvEvalConditionResult EvalCondition(TQvFieldList* AFields, const vcl::String& ACondition);
  TQvEvalDisplayResult EvalDisplay(TQvFieldList* AFields, const vcl::String& AExpression, const vcl::String& AFloatMask);
  TQvEvalDisplayResult EvalDisplayWithDateTimeOption(TQvFieldList* AFields, const vcl::String& AExpression,
                                                     const vcl::String& AFloatMask);
  TQREvResult EvalFields(TQvFieldList* AFields, const vcl::String& AExpr);
  TQREvResult EvalFieldsExcept(TQvFieldList* AFields, const vcl::String& AExpr);
  vcl::String EvalFieldsAsString(TQvFieldList* AFields, const vcl::String& AExpr, const vcl::String& AFloatMask = {});
  vcl::String EvalFieldsAsStringDef(TQvFieldList* AFields, const vcl::String& AExpr, const vcl::String& ADefault,
                                    const vcl::String& AFloatMask = {});
  int64_t EvalFieldsAsInteger(TQvFieldList* AFields, const vcl::String& AExpr);
  int64_t EvalFieldsAsIntegerDef(TQvFieldList* AFields, const vcl::String& AExpr, int64_t ADefault);
  double EvalFieldsAsFloat(TQvFieldList* AFields, const vcl::String& AExpr);
  double EvalFieldsAsFloatDef(TQvFieldList* AFields, const vcl::String& AExpr, double ADefault);
  bool EvalFieldsAsBoolean(TQvFieldList* AFields, const vcl::String& AExpr);
  bool EvalFieldsAsBooleanDef(TQvFieldList* AFields, const vcl::String& AExpr, bool ADefault);
  vcl::TDateTime EvalFieldsAsDateTime(TQvFieldList* AFields, const vcl::String& AExpr);
  vcl::TDateTime EvalFieldsAsDateTimeDef(TQvFieldList* AFields, const vcl::String& AExpr, vcl::TDateTime ADefault);
  bool TryEvalFieldsAsString(TQvFieldList* AFields, const vcl::String& AExpr, vcl::String& AResult,
                             vcl::String& AError, const vcl::String& AFloatMask = {});
  bool TryEvalFieldsAsInteger(TQvFieldList* AFields, const vcl::String& AExpr, int64_t& AResult, vcl::String& AError);
  bool TryEvalFieldsAsFloat(TQvFieldList* AFields, const vcl::String& AExpr, double& AResult, vcl::String& AError);
  bool TryEvalFieldsAsBoolean(TQvFieldList* AFields, const vcl::String& AExpr, bool& AResult, vcl::String& AError);
  bool TryEvalFieldsAsDateTime(TQvFieldList* AFields, const vcl::String& AExpr, vcl::TDateTime& AResult,
                               vcl::String& AError);

 private:
  class TQvFieldListAdapter;
  // Binds AFields for the call. An owned list is set aside meanwhile and never freed by the binding;
  // the caller's list is never freed by the evaluator.
  template <class F>
  auto Bound(TQvFieldList* AFields, F&& AFunc);

  TQvFieldList* FVariables = nullptr;
  bool FOwnsVariables = false;
  std::map<vcl::String, vcl::IPtr<IQvBusinessObject>> FObjects;
  bool FLoadCaching = false;
};

}  // namespace business
