// Roll parameters: building, copying, equality and hash.
#include "business/BusinessValidations.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Hash.h"
#include "base/SysUtils.h"

namespace business {

namespace {

using TSwitch = vcl::IPtr<qrl::IRc<core::TQvBooleanParameter>>;

// Boxes the flag in a reference-counted parameter, so that record copies holding the same box see
// each other's changes. The box takes ownership of the parameter allocated here.
TSwitch NewSwitch(bool AValue) {
  auto* parameter = new core::TQvBooleanParameter(u"");
  parameter->SetAsBoolean(AValue);
  return qrl::TRc<core::TQvBooleanParameter>::New(parameter);
}

// Turns the state of a moniker into a kind, leaving the question about changed fields to AChanged
// so that both KindOf overloads share one rule. The answer is pkRelated or pkUnrelated, not
// pkNonFilter, so a value added by this route turns ExistFilter on in either case.
TQvBOFieldRollParamKind MonikerKind(const vcl::IPtr<IQvBusinessMoniker>& AMoniker,
                                    const std::function<bool(IQvBusinessObject&)>& AChanged) {
  // The order matters: the pointer is tested before it is used, and the business object is
  // requested only once the moniker is known to be non-null and bound.
  if (!AMoniker || AMoniker->GetIsNull() || !AMoniker->GetBinded()) return pkUnrelated;
  const vcl::IPtr<IQvBusinessObject> object = AMoniker->GetBusinessObject();
  return object && AChanged(*object) ? pkRelated : pkUnrelated;
}


// Feeds AParam's tree into AHash as the basic comparison (IsSame with ckBasic) tells trees apart.
// That comparison finds members by name, whatever their order and the case of their names, so they
// go in here in the order of their upper-cased names, each with its data type and its value bytes
// (none for lists, objects and interfaces, whose values it does not compare byte by byte).
void UpdateHashByName(const core::TQvParameter& AParam, vcl::THashBobJenkins& AHash) {
  // The hash depends on the order of its updates, so each node goes in as name, type, value and
  // then members. Upper-casing makes "firm" and "FIRM" feed the same characters.
  AHash.Update(vcl::UpperCase(AParam.Name()));
  const auto type = static_cast<uint8_t>(AParam.DataType());
  AHash.Update(&type, 1);
  if (type != core::dtList && type != core::dtObject && type != core::dtInterface) {
    const vcl::Integer size = AParam.DataSize();
    // A value of size zero adds no bytes; its name and type still count.
    if (size > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      AParam.GetData(bytes.data(), size);
      AHash.Update(bytes.data(), bytes.size());
    }
  }
  // Pairs each upper-cased name with a borrowed pointer, so the sort need not convert names again
  // and the list itself keeps its order. Members "b" and "A" are visited as A, B, just as they
  // would be if stored the other way round.
  std::vector<std::pair<vcl::String, const core::TQvParameter*>> members;
  for (vcl::Integer i = 0; i < AParam.Count(); ++i) {
    const core::TQvParameter* member = AParam.GetParam(i);
    members.emplace_back(vcl::UpperCase(member->Name()), member);
  }
  // A name standing for values of two types: its members go in by type, whatever their order.
  std::stable_sort(members.begin(), members.end(), [](const auto& AA, const auto& AB) {
    return AA.first != AB.first ? AA.first < AB.first : AA.second->DataType() < AB.second->DataType();
  });
  // Recursion covers nested lists; it ends at a parameter whose Count is 0.
  for (const auto& member : members) UpdateHashByName(*member.second, AHash);
}

// Compares and hashes roll parameters without state of its own. The two methods must change
// together: anything hashed that Equals ignores could give equal records different hashes, and a
// hashed container would then miss them.
class TEC : public vcl::TInterfacedObject, public qrl::IEqualityComparer<TQvBOFieldRollParams> {
  VCL_CLASS(TEC, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IEqualityComparer<TQvBOFieldRollParams>)
 public:
  vcl::Boolean Equals(const TQvBOFieldRollParams& Left, const TQvBOFieldRollParams& Right) override {
    if (!Left.Params().IsSame(&Right.Params(), core::ckBasic)) return false;
    // With equal counts, checking one direction is enough, because a set holds no duplicates. For
    // {1, 2} against {1, 2, 3} the counts already differ; for {1, 2} against {1, 3} the lookup of
    // 2 fails.
    if (Left.InternalDependsOn->GetCount() != Right.InternalDependsOn->GetCount()) return false;
    for (vcl::Integer code : Left.InternalDependsOn->ToArray())
      if (!Right.InternalDependsOn->Contains(code)) return false;
    // Pointers are compared, not the Boolean values. A plain copy of a record shares its switches
    // and can be equal to it, while a copy from Create has new switches and is not.
    return Left.RelatedFilter->Get() == Right.RelatedFilter->Get() && Left.ExistFilter->Get() == Right.ExistFilter->Get();
  }

  vcl::Integer GetHashCode(const TQvBOFieldRollParams& Value) override {
    vcl::THashBobJenkins hash;
    UpdateHashByName(Value.Params(), hash);
    auto codes = Value.InternalDependsOn->ToArray();
    // Equal sets may list their codes in different orders, so sorting is needed for equal hashes:
    // 5, 3 and 3, 5 both go in as 3, 5.
    std::sort(codes.begin(), codes.end());
    for (vcl::Integer code : codes) {
      const auto u = static_cast<uint32_t>(code);
      // The code is split by shifts, lowest byte first, so the bytes do not depend on the
      // machine's byte order. Code 258 (0x102) gives 2, 1, 0, 0.
      const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                                static_cast<uint8_t>(u >> 24)};
      hash.Update(bytes, sizeof bytes);
    }
    for (const TSwitch* s : {&Value.RelatedFilter, &Value.ExistFilter}) {
      // Takes the lowest byte of the switch's address, matching the identity test in Equals. The
      // same switch gives the same byte; different switches may share one, which Equals then tells
      // apart.
      const auto identity = static_cast<uint8_t>(reinterpret_cast<uintptr_t>((*s)->Get()));
      hash.Update(&identity, 1);
    }
    return hash.HashValue();
  }
};

}  // namespace

// All four holders are filled here, so the other methods can dereference them without a null test.
TQvBOFieldRollParams::TQvBOFieldRollParams()
    : InternalParams(qrl::TRc<core::TQvParameters>::New(new core::TQvParameters(u""))),
      InternalDependsOn(qrl::CFxHashSetFactory<vcl::Integer>::New(0)),
      RelatedFilter(NewSwitch(false)),
      ExistFilter(NewSwitch(false)) {}

// Replaces what the default constructor made, because assigning the source's holders would share
// them. The cloned list is owned by the copy even when the source's list is foreign.
TQvBOFieldRollParams TQvBOFieldRollParams::Create(const TQvBOFieldRollParams& ASource) {
  TQvBOFieldRollParams copy;
  copy.InternalParams = qrl::TRc<core::TQvParameters>::New(ASource.Params().Clone());
  for (vcl::Integer code : ASource.InternalDependsOn->ToArray()) copy.InternalDependsOn->Add(code);
  // Only the value is carried over; with a shared switch, a later SetRelatedFilter on the copy
  // would also change the source.
  copy.RelatedFilter = NewSwitch(ASource.RelatedFilter->Get()->AsBoolean());
  copy.ExistFilter = NewSwitch(ASource.ExistFilter->Get()->AsBoolean());
  return copy;
}

vcl::IPtr<qrl::IEqualityComparer<TQvBOFieldRollParams>> TQvBOFieldRollParams::EqualityComparer() {
  return vcl::IPtr<qrl::IEqualityComparer<TQvBOFieldRollParams>>(vcl::New<TEC>());
}

void TQvBOFieldRollParams::SetRelatedFilter() { RelatedFilter->Get()->SetAsBoolean(true); }

void TQvBOFieldRollParams::SetExistFilter() { ExistFilter->Get()->SetAsBoolean(true); }

// The empty deleter keeps the holder from freeing the caller's list. Parameters added earlier are
// not moved across, and copies of the record made before this call keep the previous list.
void TQvBOFieldRollParams::SetForeignInternalParams(core::TQvParameters* AInternalParams) {
  InternalParams = qrl::TRc<core::TQvParameters>::New(AInternalParams, [](core::TQvParameters*) {});
}

// Switches are only turned on here, so kinds accumulate: after one pkRelated value, a later
// pkUnrelated or pkNonFilter value leaves both on.
void TQvBOFieldRollParams::ApplyKind(TQvBOFieldRollParamKind AKind) {
  if (AKind == pkRelated) SetRelatedFilter();
  if (AKind == pkRelated || AKind == pkUnrelated) SetExistFilter();
}

// The target is a set, so a code named by several values is kept once.
void TQvBOFieldRollParams::AddCodes(const std::vector<vcl::Integer>& ACodes) {
  for (vcl::Integer code : ACodes) InternalDependsOn->Add(code);
}

// The typed overloads that take a kind end here. Adding "Firm" twice with the same type reuses one
// parameter, and the second value replaces the first.
core::TQvParameter* TQvBOFieldRollParams::Add(core::TQvDataType ADataType, const vcl::String& AParamName,
                                              TQvBOFieldRollParamKind AKind) {
  ApplyKind(AKind);
  return Params().GetOrCreateParam(ADataType, AParamName);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::String& AValue, TQvBOFieldRollParamKind AKind) {
  Add(core::dtString, AParamName, AKind)->SetAsString(AValue);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::Integer AValue, TQvBOFieldRollParamKind AKind,
                               core::TQvDataType AParamType) {
  Add(AParamType, AParamName, AKind)->SetAsInteger(AValue);
}

void TQvBOFieldRollParams::AddDateTime(const vcl::String& AParamName, vcl::TDateTime AValue,
                                       TQvBOFieldRollParamKind AKind) {
  Add(core::dtDateTime, AParamName, AKind)->SetAsDateTime(AValue);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, double AValue, TQvBOFieldRollParamKind AKind) {
  Add(core::dtFloat, AParamName, AKind)->SetAsFloat(AValue);
}

// The kind is worked out at the moment of the call; if the object's fields change later, the
// switches already set do not follow.
TQvBOFieldRollParamKind TQvBOFieldRollParams::KindOf(const vcl::IPtr<IQvBusinessMoniker>& AMoniker,
                                                     const std::vector<vcl::String>& AFields) {
  return MonikerKind(AMoniker, [&](IQvBusinessObject& AO) { return AO.IsFieldChange(AFields); });
}

TQvBOFieldRollParamKind TQvBOFieldRollParams::KindOf(const vcl::IPtr<IQvBusinessMoniker>& AMoniker,
                                                     const std::vector<vcl::Integer>& AFields) {
  return MonikerKind(AMoniker, [&](IQvBusinessObject& AO) { return AO.IsFieldChange(AFields); });
}

void TQvBOFieldRollParams::AddBoolean(const vcl::String& AParamName, bool AValue, TQvBOFieldRollParamKind AKind,
                                      core::TQvDataType AParamType) {
  Add(AParamType, AParamName, AKind)->SetAsBoolean(AValue);
}

// The hash covers the name and type of an object parameter but not the object, so replacing the
// object leaves the hash code unchanged.
void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::TObject* AValue, TQvBOFieldRollParamKind AKind) {
  Add(core::dtObject, AParamName, AKind)->SetAsObject(AValue);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::TGUID& AValue, TQvBOFieldRollParamKind AKind) {
  Add(core::dtGuid, AParamName, AKind)->SetAsGuid(AValue);
}

// Adding "Date" with codes {5} puts 5 in the set, turns ExistFilter on through pkUnrelated and
// stores the text. RelatedFilter keeps its earlier state.
void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::String& AValue,
                               const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::TObject* AValue,
                               const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}

void TQvBOFieldRollParams::AddDateTime(const vcl::String& AParamName, vcl::TDateTime AValue,
                                       const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  AddDateTime(AParamName, AValue, pkUnrelated);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::Integer AValue,
                               const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated, core::dtInteger);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, double AValue,
                               const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::TGUID& AValue,
                               const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  Add(AParamName, AValue, pkUnrelated);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::String& AValue,
                               const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::Integer>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, const vcl::String& AValue,
                               const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::String>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::Integer AValue,
                               const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::String>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields), core::dtInteger);
}

void TQvBOFieldRollParams::Add(const vcl::String& AParamName, vcl::TObject* AValue,
                               const vcl::IPtr<IQvBusinessMoniker>& ADependOn, const std::vector<vcl::String>& AFields) {
  Add(AParamName, AValue, KindOf(ADependOn, AFields));
}

// AParams receives this very record, not a copy, and may call Add with kinds of its own, which can
// turn on further switches.
void TQvBOFieldRollParams::Add(const TFill& AParams, TQvBOFieldRollParamKind AKind) {
  ApplyKind(AKind);
  AParams(*this);
}

// Unlike the single-value overloads with codes, this one applies no kind, so ExistFilter changes
// only if AParams does it.
void TQvBOFieldRollParams::Add(const TFill& AParams, const std::vector<vcl::Integer>& ADependsOn) {
  AddCodes(ADependsOn);
  AParams(*this);
}

// AFuncKind runs once, before any switch is set or parameter filled, so it sees the record's state
// before this addition.
void TQvBOFieldRollParams::Add(const TFill& AParams, const TKindFunc& AFuncKind) { Add(AParams, AFuncKind()); }

void TQvBOFieldRollParams::Add(const TFill& AParams, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
                               const std::vector<vcl::String>& AFields) {
  Add(AParams, KindOf(ADependOn, AFields));
}

void TQvBOFieldRollParams::Add(const TFill& AParams, const vcl::IPtr<IQvBusinessMoniker>& ADependOn,
                               const std::vector<vcl::Integer>& AFields) {
  Add(AParams, KindOf(ADependOn, AFields));
}

// The list made by the constructor is dropped in favour of the caller's, so values added to the
// record go straight into AInternalParams. That list must outlive the record and its plain copies.
TQvBOFieldRollParams QvBOFieldRollParams::New(core::TQvParameters* AInternalParams) {
  TQvBOFieldRollParams params;
  params.SetForeignInternalParams(AInternalParams);
  return params;
}

}  // namespace business
