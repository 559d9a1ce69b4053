// Roll parameters: the parameters with which a field's selection list (a roll of the host's records)
// is filtered when the user picks a value - named parameter values, the codes of the fields the filter
// depends on, and two switches: whether the filter is related to the current object and whether an
// existence filter applies. Copies of a record share its objects; Clone makes an independent copy.
//
//   TQvBOFieldRollParams p = QvBOFieldRollParams::New();
//   p.Add(u"Firm", firmOid, pkRelated);             // both switches on
//   p.Add(u"Date", u"2024-01-31", std::vector<vcl::Integer>{5});   // depends on field 5, unrelated
//   auto ec = TQvBOFieldRollParams::EqualityComparer();
//   ec->GetHashCode(p);                               // lookup3 over names, types, codes, switches
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "business/BusinessObjects.h"
#include "core/Params.h"
#include "runtime/GenericsDefaults.h"
#include "runtime/QvHashSet.h"
#include "runtime/QvRc.h"

namespace business {

enum TQvBOFieldRollParamKind : uint8_t { pkRelated, pkUnrelated, pkNonFilter };

struct TQvBOFieldRollParams {
  using TFill = std::function<void(TQvBOFieldRollParams&)>;
  using TKindFunc = std::function<TQvBOFieldRollParamKind()>;

  vcl::IPtr<qrl::IRc<core::TQvParameters>> InternalParams;
  vcl::IPtr<qrl::IQvHashSet<vcl::Integer>> InternalDependsOn;
  vcl::IPtr<qrl::IRc<core::TQvBooleanParameter>> RelatedFilter;
  vcl::IPtr<qrl::IRc<core::TQvBooleanParameter>> ExistFilter;

  /// A fresh record: an empty parameter list, no codes, both switches False.
  TQvBOFieldRollParams();
  /// An independent deep copy of ASource: a cloned list, a new code set, new switches with its values.
  static TQvBOFieldRollParams Create(const TQvBOFieldRollParams& ASource);
  /// Create(*this).
  TQvBOFieldRollParams Clone() const { return Create(*this); }

  /// Equality and hash of roll parameters: equal when the lists are the same by the basic comparison,
  /// the code sets hold the same codes and both records refer to the very same switch objects. The
  /// hash takes the parameters in the order of their names, so records equal so hash alike.
  static vcl::IPtr<qrl::IEqualityComparer<TQvBOFieldRollParams>> EqualityComparer();

  void SetRelatedFilter();
  void SetExistFilter();
  /// The parameters become AInternalParams, which the record does not own: the caller keeps it alive.
  void SetForeignInternalParams(core::TQvParameters* AInternalParams);

  // A value with a kind: the kind's switches (pkRelated both, pkUnrelated ExistFilter, pkNonFilter
  // none), then the parameter of that name and the value's data type, created when absent, takes it.
  void Add(const vcl::String& AParamName, const vcl::String& AValue, TQvBOFieldRollParamKind AKind);
  void Add(const vcl::String& AParamName, vcl::Integer AValue, TQvBOFieldRollParamKind AKind,
           core::TQvDataType AParamType);
  /// A date and time (a TDateTime is a double, so this overload has its own name).
  void AddDateTime(const vcl::String& AParamName, vcl::TDateTime AValue, TQvBOFieldRollParamKind AKind);
  void Add(const vcl::String& AParamName, double AValue, TQvBOFieldRollParamKind AKind);
  /// A Boolean value (only a bool binds here: a text literal goes to the text overload).
  template <std::same_as<bool> B>
  void Add(const vcl::String& AParamName, B AValue, TQvBOFieldRollParamKind AKind, core::TQvDataType AParamType) {
    AddBoolean(AParamName, AValue, AKind, AParamType);
  }
  void Add(const vcl::String& AParamName, vcl::TObject* AValue, TQvBOFieldRollParamKind AKind);
  void Add(const vcl::String& AParamName, const vcl::TGUID& AValue, TQvBOFieldRollParamKind AKind);
  /// The parameter of that data type and name (created when absent) after the kind's switches; the
  /// caller fills it. Owned by the parameter list.
  core::TQvParameter* Add(core::TQvDataType ADataType, const vcl::String& AParamName, TQvBOFieldRollParamKind AKind);

  // A value depending on fields: the codes join InternalDependsOn, then the value is added as
  // pkUnrelated (Integer values as dtInteger, Boolean values as dtBoolean).
  void Add(const vcl::String& AParamName, const vcl::String& AValue, const std::vector<vcl::Integer>& ADependsOn);
  template <std::same_as<bool> B>
  void Add(const vcl::String& AParamName, B AValue, core::TQvDataType AParamType,
           const std::vector<vcl::Integer>& ADependsOn) {
    AddCodes(ADependsOn);
    AddBoolean(AParamName, AValue, pkUnrelated, AParamType);
  }
  void Add(const vcl::String& AParamName, vcl::TObject* AValue, const std::vector<vcl::Integer>& ADependsOn);
  void AddDateTime(const vcl::String& AParamName, vcl::TDateTime AValue, const std::vector<vcl::Integer>& ADependsOn);
  void Add(const vcl::String& AParamName, vcl::Integer AValue, const std::vector<vcl::Integer>& ADependsOn);
  void Add(const vcl::String& AParamName, double AValue, const std::vector<vcl::Integer>& ADependsOn);
  void Add(const vcl::String& AParamName, const vcl::TGUID& AValue, const std::vector<vcl::Integer>& ADependsOn);

  // A value related to a moniker: pkRelated when the moniker refers to an object that is bound and
  // reports the fields as changed, else pkUnrelated (the object is not asked for a null moniker).
  void Add(const vcl::String& AParamName, const vcl::String& AValue, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
           const std::vector<vcl::Integer>& AFields);
  void Add(const vcl::String& AParamName, const vcl::String& AValue, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
           const std::vector<vcl::String>& AFields);
  template <std::same_as<bool> B>
  void Add(const vcl::String& AParamName, B AValue, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
           const std::vector<vcl::String>& AFields) {
    AddBoolean(AParamName, AValue, KindOf(ADependOn, AFields), core::dtBoolean);
  }
  void Add(const vcl::String& AParamName, vcl::Integer AValue, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
           const std::vector<vcl::String>& AFields);
  void Add(const vcl::String& AParamName, vcl::TObject* AValue, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
           const std::vector<vcl::String>& AFields);

  // Parameters added by a procedure.
  /// The kind's switches, then AParams with this record.
  void Add(const TFill& AParams, TQvBOFieldRollParamKind AKind);
  /// The codes join InternalDependsOn, then AParams with this record; the switches stay.
  void Add(const TFill& AParams, const std::vector<vcl::Integer>& ADependsOn);
  /// The kind AFuncKind answers, then as with a kind.
  void Add(const TFill& AParams, const TKindFunc& AFuncKind);
  /// The kind of the moniker's rule, then as with a kind.
  void Add(const TFill& AParams, const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::String>& AFields);
  void Add(const TFill& AParams, const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::Integer>& AFields);

  /// The parameter list (owned by the record unless it was given by SetForeignInternalParams).
  core::TQvParameters& Params() const { return *InternalParams->Get(); }

 private:
  void AddBoolean(const vcl::String& AParamName, bool AValue, TQvBOFieldRollParamKind AKind,
                  core::TQvDataType AParamType);
  /// pkRelated when AMoniker refers to an object that is bound and reports AFields as changed.
  static TQvBOFieldRollParamKind KindOf(const vcl::IPtr<IQvBusinessMoniker>& AMoniker,
                                        const std::vector<vcl::String>& AFields);
  static TQvBOFieldRollParamKind KindOf(const vcl::IPtr<IQvBusinessMoniker>& AMoniker,
                                        const std::vector<vcl::Integer>& AFields);
  void ApplyKind(TQvBOFieldRollParamKind AKind);
  void AddCodes(const std::vector<vcl::Integer>& ACodes);
};

class QvBOFieldRollParams {
 public:
  QvBOFieldRollParams() = delete;
  /// A fresh record.
  static TQvBOFieldRollParams New() { return TQvBOFieldRollParams(); }
  /// A fresh record over the caller's parameter list (SetForeignInternalParams).
  static TQvBOFieldRollParams New(core::TQvParameters* AInternalParams);
};

}  // namespace business
