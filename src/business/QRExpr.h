// The expression evaluator of conditions and display expressions (report fields, grid column texts,
// colours, label captions): an expression text is compiled once into a queue of elements in prefix
// order and evaluated as often as wanted. Names are function calls of the report channel's function
// library, the built-ins IF, IfCase and QvDataProtectionCatch, data-set fields, three-part references
// into business objects, or named functions of an environment.
//
//   TQREvaluator e;
//   e.Prepare(u"Price*Quantity");    // once
//   for (...) total += e.AsFloat();  // per row, the fields read afresh
//
//   e.Calculate(u"8/2*2");           // resDouble 8 (a/b*c is a/(b/c), the language's rule)
//
// Faults in the text never raise while compiling; they become error elements whose message the
// evaluation returns (exact Czech texts). An evaluator, its queue and an environment serve one thread
// at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "business/EvalObjResultTypes.h"

namespace vcl {
class TDataSet;
class TField;
class TStrings;
}  // namespace vcl

namespace business {

/// The kind of an expression result (one byte).
enum TQREvResultType : uint8_t { resInt = 0, resDouble = 1, resString = 2, resBool = 3, resError = 4 };

/// An expression result; an error carries its message (possibly empty) in strResult.
struct TQREvResult {
  TQREvResultType Kind = resError;
  int64_t intResult = 0;
  double dblResult = 0;
  vcl::String strResult;
  bool booResult = false;

  static TQREvResult Int(int64_t AValue);
  static TQREvResult Double(double AValue);
  static TQREvResult Str(vcl::String AValue);
  static TQREvResult Bool(bool AValue);
  static TQREvResult Error(vcl::String AMessage = {});
};

/// The operators of the language.
enum TQREvOperator : uint8_t {
  opLess, opLessOrEqual, opGreater, opGreaterOrEqual, opEqual, opUnequal, opPlus, opMinus, opOr, opMul, opDiv,
  opAnd, opErr
};

class TQRFiFo;
class TQREvaluator;
class TQREvEnvironment;

/// An element of a compiled queue. Value consumes the element's operands from the queue.
class TQREvElement {
 public:
  TQREvElement() = default;
  TQREvElement(const TQREvElement&) = delete;
  TQREvElement& operator=(const TQREvElement&) = delete;
  virtual ~TQREvElement() = default;
  /// The element's value; the base gives an error without message.
  virtual TQREvResult Value(TQRFiFo& AFiFo);
  /// Starts an aggregate again; the base does nothing.
  virtual void Reset() {}

  vcl::String ReportChannel;
  bool IsAggreg = false;
};

/// The compiled queue; it owns its elements.
class TQRFiFo {
 public:
  void Put(std::unique_ptr<TQREvElement> AValue) { FItems.push_back(std::move(AValue)); }
  void Start() { FNextItem = 0; }
  /// The element at the read position, advancing; null at the end.
  TQREvElement* Get() { return FNextItem < FItems.size() ? FItems[FNextItem++].get() : nullptr; }
  /// Removes the first element and hands it over; null when empty.
  std::unique_ptr<TQREvElement> GetAndFree();
  size_t Count() const { return FItems.size(); }
  TQREvElement* Item(size_t AIndex) const { return FItems[AIndex].get(); }
  bool Aggreg = false;

 private:
  std::vector<std::unique_ptr<TQREvElement>> FItems;
  size_t FNextItem = 0;
};

/// A constant value (numbers, and named constants of an environment).
class TQREvElementConstant : public TQREvElement {
 public:
  explicit TQREvElementConstant(TQREvResult AValue) : FValue(std::move(AValue)) {}
  TQREvResult Value(TQRFiFo&) override { return FValue; }
  TQREvResult FValue;
};

/// A text constant.
class TQREvElementString : public TQREvElement {
 public:
  explicit TQREvElementString(vcl::String AValue) : FValue(std::move(AValue)) {}
  TQREvResult Value(TQRFiFo&) override { return TQREvResult::Str(FValue); }
  vcl::String FValue;
};

/// A binary operator; its two operands follow it in the queue.
class TQREvElementOperator : public TQREvElement {
 public:
  explicit TQREvElementOperator(TQREvOperator AOpCode) : FOpCode(AOpCode) {}
  TQREvResult Value(TQRFiFo& AFiFo) override;
  TQREvOperator FOpCode;
};

/// "not" and the sign: negates a number, inverts a Boolean; a text becomes an error with its text.
class TQREvElementNegate : public TQREvElement {
 public:
  TQREvResult Value(TQRFiFo& AFiFo) override;
};

/// A fault found while compiling.
class TQREvElementError : public TQREvElement {
 public:
  explicit TQREvElementError(vcl::String AErrorMessage) : FErrorMessage(std::move(AErrorMessage)) {}
  TQREvResult Value(TQRFiFo&) override { return TQREvResult::Error(FErrorMessage); }
  vcl::String FErrorMessage;
};

/// Marks the end of a function's argument elements.
class TQREvElementArgumentEnd : public TQREvElement {};

/// A function of the library: its arguments are evaluated from the queue into ArgList, then
/// Calculate gives the result. Aggregate functions set IsAggreg and implement Aggregate and Reset.
class TQREvElementFunction : public TQREvElement {
 public:
  TQREvResult Value(TQRFiFo& AFiFo) override;
  /// Takes the argument elements up to the argument end and evaluates them into ArgList.
  virtual void GetArguments(TQRFiFo& AFiFo);
  /// Called in aggregate mode before Calculate; the base does nothing.
  virtual void Aggregate() {}
  /// The base gives an error without message.
  virtual TQREvResult Calculate() { return TQREvResult::Error(); }

  std::vector<TQREvResult> ArgList;
};

/// The built-ins whose arguments are kept as texts and calculated only when needed, each through a
/// clone of the evaluator that compiled the call.
class TQREvTextArgsFunction : public TQREvElementFunction {
 public:
  void GetArguments(TQRFiFo&) override {}
  std::vector<vcl::String> FParameters;
  TQREvaluator* FEvaluator = nullptr;

 protected:
  /// The argument text calculated by a clone of fEvaluator.
  TQREvResult CalcArg(TQREvaluator& AClone, size_t AIndex);
  std::unique_ptr<TQREvaluator> NewClone();
};

/// IF(condition, then, else): only the chosen branch is calculated.
class TQREvIfFunction : public TQREvTextArgsFunction {
 public:
  TQREvResult Calculate() override;
};
/// IfCase(selector, value1, result1, ..., default): values must match in kind and value.
class TQREvIfCaseFunction : public TQREvTextArgsFunction {
 public:
  TQREvResult Calculate() override;
};
/// QvDataProtectionCatch(expression, fallback): the fallback when data protection forbids the first.
class TQREvQvDataProtectionCatchFunction : public TQREvTextArgsFunction {
 public:
  TQREvResult Calculate() override;
};

/// The built-in element for the upper-case names "IF", "IFCASE" and "QVDATAPROTECTIONCATCH"; null for
/// any other name. Function libraries answer these names with it.
std::unique_ptr<TQREvElement> NewBuiltInFunction(const vcl::String& AUpperName);

/// The host's functions of a report channel, answered by its data context.
struct IQvReportFunctionLibrary : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{120AC491-D462-4414-A2E2-CE5C1FBEC010}");
  /// A new element for the upper-case name, owned by the caller; a TQREvElementError for a name the
  /// library does not know.
  virtual std::unique_ptr<TQREvElement> CreateFunction(const vcl::String& AName) = 0;

 protected:
  ~IQvReportFunctionLibrary() = default;
};

/// The data sets whose fields names may refer to. They are the caller's: one freed while listed
/// leaves the list (free notification), so nobody sharing the list reads a freed data set.
class TQREvDataSets final : public vcl::TComponent {
 public:
  TQREvDataSets() : TComponent(nullptr) {}
  /// Drops the links, so the listed data sets hear nothing of the list's end.
  ~TQREvDataSets() override;
  /// Appends the data sets of AList (null entries skipped; AList may be this list's own items).
  void Append(const std::vector<vcl::TDataSet*>& AList);
  const std::vector<vcl::TDataSet*>& Items() const noexcept { return FItems; }

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  std::vector<vcl::TDataSet*> FItems;
};

/// A field of a data set, read by its class when evaluated. The data set or the field may be freed
/// while the expression is prepared; the value is then the error of an unknown field.
class TQREvElementDataField : public TQREvElement {
 public:
  explicit TQREvElementDataField(vcl::TField* AField);
  TQREvResult Value(TQRFiFo&) override;
  vcl::TComponentWatch<vcl::TDataSet> FDataSet;
  vcl::Integer FFieldNo;
  vcl::TComponentWatch<vcl::TField> FField;
  // Default fields are found again by their place, and by this name when the place holds another.
  vcl::String FFieldName;

 private:
  enum class TKind : uint8_t { Text, Int, Float, Bool, DateTime, Unknown };
  vcl::TField* FKindField = nullptr;
  TKind FKind = TKind::Unknown;
};

/// "DATASET.FIELD.SUBFIELD": a field of the business object whose identifier the data set's field
/// holds, read through the report channel.
class TQREvElementMultiPointField : public TQREvElement {
 public:
  TQREvElementMultiPointField(vcl::String AExpression, vcl::String ADataSetName, vcl::String AFieldName,
                              std::shared_ptr<TQREvDataSets> ADataSets, vcl::String AReportChannel);
  TQREvResult Value(TQRFiFo&) override;
  std::shared_ptr<TQREvDataSets> FDataSets;
  vcl::String FDataSetName, FFieldName, FExpression;
};

/// The evaluator. See the unit comment.
class TQREvaluator {
 public:
  TQREvaluator();
  TQREvaluator(const TQREvaluator&) = delete;
  TQREvaluator& operator=(const TQREvaluator&) = delete;
  virtual ~TQREvaluator();

  /// A new evaluator of the same class (the virtual constructor).
  virtual std::unique_ptr<TQREvaluator> NewInstance() const { return std::make_unique<TQREvaluator>(); }
  /// NewInstance, then Assign(*this).
  std::unique_ptr<TQREvaluator> Clone() const;
  /// Copies ReportChannel and appends the source's data sets; the environment is not copied.
  virtual void Assign(const TQREvaluator& ASource);

  /// Compiles AStrExpr (empty: the text of one blank), replacing any queue; never raises for a
  /// fault in the text.
  void Prepare(const vcl::String& AStrExpr);
  /// Frees the queue.
  void UnPrepare();
  /// Resets every element (aggregates start again).
  void Reset();
  /// Runs the queue once. Raises Exception "Evaluátor není připraven" when not prepared.
  TQREvResult Value();
  /// Prepare, Value, UnPrepare (a raising Value leaves the evaluator prepared).
  TQREvResult Calculate(const vcl::String& AStrExpr);
  /// Value as text; an error result raises Exception "Chyba ve výrazu: %s".
  vcl::String AsString();
  /// Value as a 32-bit integer (doubles rounded half to even); texts, Booleans and errors raise
  /// Exception "Není numerická hodnota".
  vcl::Integer AsInteger();
  /// Value as a float; others raise "Není numerická hodnota".
  double AsFloat();
  /// Value as a Boolean ("TRUE"/"FALSE" texts too); others raise "Není boolovská hodnota".
  bool AsBoolean();
  /// Value as a Variant; an error raises "Chyba ve výrazu: %s".
  vcl::Variant AsVariant();
  /// A condition: blank holds; never raises for ordinary errors (QvError 15000 and 15001 pass).
  TQvEvalConditionResult EvalCondition(const vcl::String& ACondition);
  /// A display text and value; AFloatMask formats numbers when not empty. Never raises.
  TQvEvalDisplayResult EvalDisplay(const vcl::String& AExpression, const vcl::String& AFloatMask);
  /// Runs the queue once in aggregate mode, which ends however the run ends; data protection
  /// meanwhile is swallowed.
  void DoAggregate();
  /// Appends this evaluator's data sets to ADataSets (which must be assigned).
  void FillDataSetsList(std::vector<vcl::TDataSet*>* ADataSets) const;
  /// Null forgets the data-set list; otherwise appends ADataSets' entries to it.
  void SetDataSetsList(const std::vector<vcl::TDataSet*>* ADataSets);

  const vcl::String& GetReportChannel() const { return FReportChannel; }
  void SetReportChannel(const vcl::String& AValue) { FReportChannel = AValue; }
  bool Prepared() const { return FPrepared; }
  TQREvEnvironment* Environment() const { return FEnvironment; }
  /// The environment whose named functions names may refer to; not owned. Prepare prepares it
  /// and UnPrepare unprepares it again (that one, also when another was set since), unless it was
  /// destroyed meanwhile.
  void SetEnvironment(TQREvEnvironment* AValue) { FEnvironment = AValue; }
  /// True when an element of the queue aggregates; needs a prepared evaluator.
  bool IsAggreg() const;
  bool Aggregate() const;
  void SetAggregate(bool AValue);
  TQRFiFo* GetFifo() const { return FIFo.get(); }

 protected:
  /// Compiles a call "Name(Args)" (AArgs empty: none) or a bare name through the channel's library.
  virtual void ParseFunctionCall(const vcl::String& AName, const vcl::String& AArgs);
  /// Compiles a name that is no function: a data-set field, a three-part reference or a named
  /// function of the environment; nothing when none matches.
  virtual void ParseVariable(const vcl::String& AName);
  virtual void BeforeEvaluate() {}
  virtual void BeforePrepare(const vcl::String&) {}

  void Put(std::unique_ptr<TQREvElement> AElement);
  void PutError(const vcl::String& AMessage);
  /// The environment's wrapper for the name, when there is one.
  void ParseEnvironmentName(const vcl::String& AName);
  void ParseRelation(vcl::String AText);
  void ParseSum(vcl::String AText);
  void ParseProduct(vcl::String AText);
  void ParseFactor(vcl::String AText);
  void ParseIdentifier(const vcl::String& AText);
  void ParseNumber(const vcl::String& AText);

  vcl::String FReportChannel;
  std::shared_ptr<TQREvDataSets> FDataSets;
  std::unique_ptr<TQRFiFo> FIFo;
  bool FPrepared = false;
  TQREvEnvironment* FEnvironment = nullptr;

 private:
  friend class TQREvEnvironment;
  friend class TQREvEmbeddedFunction;
  // The evaluator of an environment's function leaves the environment's preparation to it.
  bool FInEnvironment = false;
  // The environment this evaluator holds a preparation of, while it lives (its liveness token's count).
  std::weak_ptr<TQREvEnvironment> FPreparedEnvironment;
};

/// The text of a result: integers in decimal, doubles in the shortest form of the process format
/// settings, Booleans "Ano"/"Ne"; an error raises Exception "Chyba ve výrazu: %s".
vcl::String ResultToString(const TQREvResult& AResult);

/// A named function of an environment, defined by an expression text.
class TQREvEmbeddedFunction : public TQREvElement {
 public:
  explicit TQREvEmbeddedFunction(vcl::String AExpression);
  /// The function's value; "Rekurzivní volání není dovoleno" while it is already being evaluated.
  TQREvResult Value(TQRFiFo&) override;
  void Reset() override { Evaluator->Reset(); }
  /// Element AIndex of the compiled queue; null when not prepared or out of range.
  TQREvElement* Peek(size_t AIndex) const;
  const vcl::String& Expression() const { return FExpression; }

  std::unique_ptr<TQREvaluator> Evaluator;

 private:
  vcl::String FExpression;
  bool FInEvaluate = false;
};

/// Stands for an environment's function in a queue. The function may go while the queue is
/// prepared (deleted, the environment cleared or destroyed): the value is then the error
/// "Neznámá funkce: %s" with the name as the expression wrote it.
class TQREvElementWrapper : public TQREvElement {
 public:
  TQREvElementWrapper(std::weak_ptr<TQREvEmbeddedFunction> AFunction, vcl::String AName)
      : FEmbeddedFunction(std::move(AFunction)), FName(std::move(AName)) {}
  TQREvResult Value(TQRFiFo& AFiFo) override;

 private:
  std::weak_ptr<TQREvEmbeddedFunction> FEmbeddedFunction;
  vcl::String FName;
};

/// Named functions defined by expression texts, used as further names and as named constants whose
/// values change without recompiling the expressions that use them. Names ignore case. Prepared by
/// every evaluator run that uses it and unprepared as often; its functions are compiled from the
/// first Prepare to the matching last Unprepare.
class TQREvEnvironment {
 public:
  TQREvEnvironment() = default;
  TQREvEnvironment(const TQREvEnvironment&) = delete;
  TQREvEnvironment& operator=(const TQREvEnvironment&) = delete;
  ~TQREvEnvironment();

  /// Adds the function unless the name exists; prepared at once when the environment is prepared.
  void AddFunction(const vcl::String& AName, const vcl::String& AExpression);
  /// Frees the function; an unknown name is ignored.
  void DeleteFunction(const vcl::String& AName);
  void Clear();
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FFunctions.size()); }
  /// The upper-case name of function AIndex.
  const vcl::String& Names(vcl::Integer AIndex) const { return FFunctions[static_cast<size_t>(AIndex)].first; }
  TQREvEmbeddedFunction* Function(const vcl::String& AName) const;

  void Prepare();
  void Unprepare();
  bool Prepared() const { return PrepareCount > 0; }
  /// The named function's value; an unknown name gives an error without message.
  TQREvResult Value(const vcl::String& AName);
  /// A new wrapper for the function; an unknown name gives an error element "Neznámá funkce: %s".
  std::unique_ptr<TQREvElement> Element(const vcl::String& AName);
  /// The first element of the function's queue; null for an unknown name or an unprepared one.
  TQREvElement* GetConstant(const vcl::String& AName) const;
  void UpdateConstant(const vcl::String& AName, const TQREvResult& AValue);
  /// A constant element takes AValue; a text element takes a resString's text; others stay.
  static void SetConstant(TQREvElement* AConstant, const TQREvResult& AValue);
  static void SetStringConstant(TQREvElement* AConstant, const vcl::String& AValue);
  static void SetIntegerConstant(TQREvElement* AConstant, int64_t AValue);
  static void SetFloatConstant(TQREvElement* AConstant, double AValue);
  static void SetBooleanConstant(TQREvElement* AConstant, bool AValue);
  void FillDataSetsList(std::vector<vcl::TDataSet*>* ADataSets);
  void SetDataSetsList(const std::vector<vcl::TDataSet*>* ADataSets);
  void Update() {}
  /// The streamed form: the expression texts, one per function in name order.
  void GetData(vcl::TStrings* AData) const;
  /// Replaces the functions by ANames[i] = AData[i].
  void SetData(const vcl::TStrings* ANames, const vcl::TStrings* AData);

  vcl::Integer PrepareCount = 0;

 private:
  friend class TQREvaluator;
  void PrepareFunction(TQREvEmbeddedFunction& AFunction);
  // Shared with the wrappers of prepared queues, which hold them weakly.
  std::vector<std::pair<vcl::String, std::shared_ptr<TQREvEmbeddedFunction>>> FFunctions;
  std::shared_ptr<TQREvDataSets> FDatasets;
  // Lives as long as the environment: an evaluator that prepared it unprepares it only while it lives.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
};

}  // namespace business
