// Business structures and the structure manager.
#include "business/BusinessStructure.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "backend/BusinessModel.h"
#include "base/Contnrs.h"
#include "base/Format.h"
#include "base/ModuleInit.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessTexts.h"
#include "business/ObjectSpaces.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLRegEx.h"

namespace business {

namespace {

// Keeps the field and key descriptions of business classes and orders the access of threads to
// them. A structure holds its records in registration order, with maps from upper-case name and,
// while codes are unique, from field code to position; list and maps must change together. The
// manager finds or makes one structure per packed class identifier, and its structures cache their
// filtered clones, which share the field records. Callers reach the manager through
// StructureManager::Read and Write, which run their callback under the entry's lock. Until
// InitializeBusinessStructureUnit or another caller registers a manager, Read does nothing.
constexpr vcl::Integer kDuplicateKey = 1525;
constexpr vcl::Integer kDuplicateCode = 1526;
constexpr vcl::Integer kLinkWithoutClass = 1532;
constexpr vcl::Integer kUserPrefix = 1544;
constexpr vcl::Integer kDuplicateName = 1545;

// Both ends belong to the range: 800000 and 999999 are extra codes, 1000000 is not.
bool IsExtraCode(vcl::Integer ACode) { return ACode >= 800000 && ACode <= 999999; }

// Every name map is keyed by this form, so lookups ignore case and "Firm" collides with "FIRM". A
// name that reached a map without it could not be found again.
vcl::String UpperName(vcl::StringView AName) { return core::CFxString::Upper(AName); }

[[noreturn]] void RaiseStructureError(vcl::Integer ACode, const vcl::String& AFormat, const vcl::String& AArg) {
  throw core::QvError(ACode, vcl::Format(AFormat, {AArg}), core::esFatal);
}

// The result is a regular expression for a single character, used when a field brings none of its
// own. The last case also matches line breaks, which a plain dot normally does not.
vcl::String ValidCharsOf(core::TQvDataType AType) {
  switch (AType) {
    case core::dtString:
    case core::dtBoolean:
      return u".";
    case core::dtSmallint:
    case core::dtWord:
      return u"[0-9]";
    case core::dtInteger:
      return u"[0-9+-]";
    case core::dtFloat:
    case core::dtCurrency:
    case core::dtBCD:
      return u"[0-9+-.,]";
    case core::dtDate:
    case core::dtTime:
    case core::dtDateTime:
      return u"[0-9/.]";
    default:
      return u"[\\w\\W]";
  }
}

bool IsRightAligned(core::TQvDataType AType) {
  switch (AType) {
    case core::dtSmallint:
    case core::dtInteger:
    case core::dtWord:
    case core::dtFloat:
    case core::dtCurrency:
    case core::dtBCD:
      return true;
    default:
      return false;
  }
}

// An empty kind set puts no limit on the field. Otherwise a field needs all the included kinds,
// and is dropped when it has all the excluded ones.
bool Passes(const TQvBusinessFieldDescRecord& ADesc, const TQvStructureCloneRecord& AFilter) {
  if (!AFilter.IncludedKinds.IsEmpty() && !ADesc.Kind.ContainsAll(AFilter.IncludedKinds)) return false;
  if (!AFilter.ExcludedKinds.IsEmpty() && ADesc.Kind.ContainsAll(AFilter.ExcludedKinds)) return false;
  // Two zeros mean no code range. Otherwise the upper end is outside it: with 100 and 200, code
  // 100 passes, 199 passes and 200 does not.
  if (AFilter.FldCodes.FromCode == 0 && AFilter.FldCodes.ToCode == 0) return true;
  return AFilter.FldCodes.FromCode <= ADesc.Code && ADesc.Code < AFilter.FldCodes.ToCode;
}

}  // namespace

// ---- the keys view ----

/// The keys of a structure, as a view that lives and counts with the structure.
class TQvStructure::TKeysView final : public IQvKeysStructure {
 public:
  // The view keeps a plain reference, not a counted one: the structure owns the view, so a counted
  // reference would be a cycle that never ends.
  explicit TKeysView(TQvStructure& AOwner) : FOwner(AOwner) {}

  // Interface queries and counting go to the structure, so a caller that holds only the keys keeps
  // the whole structure alive, and can get from the keys back to its fields.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override { return FOwner.QueryInterface(AIid, AObj); }
  int32_t AddRef() noexcept override { return FOwner.AddRef(); }
  int32_t Release() noexcept override { return FOwner.Release(); }

  bool GetCloned() override { return FOwner.GetCloned(); }
  vcl::String GetClsid() override { return FOwner.GetClsid(); }
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(FOwner.FKeyDescriptors.size()); }
  void FillNames(vcl::TStrings* AList, bool AAdditive) override {
    if (!AAdditive) AList->Clear();
    for (const auto& key : FOwner.FKeyDescriptors) AList->Add(key->FName);
  }
  // On false ADesc is left as it was. On true it points into the record the structure holds; the
  // caller does not own it.
  bool FindDesc(const vcl::String& AName, PQvBusinessKeyDescRecord& ADesc) override {
    vcl::Integer index = -1;
    if (!IndexOfName(AName, index)) return false;
    ADesc = FOwner.FKeyDescriptors[static_cast<size_t>(index)].get();
    return true;
  }
  vcl::IPtr<IQvKeysStructure> Clone() override {
    VCL_ASSERT_MSG(false, u"A keys structure cannot be cloned");
    return nullptr;
  }
  // AIndex is written only when the name is found; it is the position in registration order that
  // GetDesc takes.
  bool IndexOfName(const vcl::String& AName, vcl::Integer& AIndex) override {
    const auto it = FOwner.FKeyNames.find(UpperName(AName));
    if (it == FOwner.FKeyNames.end()) return false;
    AIndex = it->second;
    return true;
  }
  bool IsEmpty() override { return !FOwner.FKeyDescriptors.empty(); }
  PQvBusinessKeyDescRecord GetDesc(vcl::Integer Indx) override {
    if (Indx < 0 || Indx >= GetCount()) vcl::detail::ListIndexError(Indx);
    return FOwner.FKeyDescriptors[static_cast<size_t>(Indx)].get();
  }
  /// The structure whose keys these are.
  TQvStructure& Owner() const { return FOwner; }

 private:
  TQvStructure& FOwner;
};

// ---- the structure ----

TQvStructure::TQvStructure() : FSettings(qrl::QRLFormatSettings::New()), FKeysView(std::make_unique<TKeysView>(*this)) {}

// Defaulted here, where TKeysView is a complete type, because the unique_ptr that owns the view
// must see the whole type to delete it.
TQvStructure::~TQvStructure() = default;

vcl::HRESULT TQvStructure::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  // The view is a separate object and not a base of the structure, so the general query below
  // could not find it. The reference is counted on the structure, which is where the view's
  // Release gives it back.
  if (AIid == IQvKeysStructure::IID) {
    *AObj = static_cast<IQvKeysStructure*>(FKeysView.get());
    AddRef();
    return vcl::S_OK;
  }
  if (vcl::detail::QueryList<TQvStructure, IQvBOFieldsStructure, IQvFieldsStructure, IQvStructure,
                             IQvStructureDefinition, IQvFieldsStructureCloneServices, IQvKeysStructureCloneServices>(
          this, AIid, AObj)) {
    AddRef();
    return vcl::S_OK;
  }
  return vcl::TInterfacedObject::QueryInterface(AIid, AObj);
}

bool TQvStructure::FindCode(const vcl::String& AName, vcl::Integer& ACode) {
  PQvBusinessFieldDescRecord desc = nullptr;
  if (!FindDescByName(AName, desc)) return false;
  ACode = desc->Code;
  return true;
}

// Answers a pointer to the structure's own record, not a copy, so a change made through it is seen
// by clones that share the record.
bool TQvStructure::FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) {
  const auto it = FFieldNames.find(UpperName(AName));
  if (it == FFieldNames.end()) return false;
  ADesc = FFieldDescriptors[static_cast<size_t>(it->second)].get();
  return true;
}

PQvBusinessFieldDescRecord TQvStructure::GetDesc(vcl::Integer Indx) {
  if (Indx < 0 || Indx >= GetCount()) vcl::detail::ListIndexError(Indx);
  return FFieldDescriptors[static_cast<size_t>(Indx)].get();
}

void TQvStructure::FillNames(vcl::TStrings* AList, bool AAdditive) {
  if (!AAdditive) AList->Clear();
  for (const auto& field : FFieldDescriptors) AList->Add(field->Name);
}

// The records are copied by value: changing the array does not touch the structure.
TQvBusinessFieldDescArray TQvStructure::CreateArray() {
  TQvBusinessFieldDescArray result;
  result.reserve(FFieldDescriptors.size());
  for (const auto& field : FFieldDescriptors) result.push_back(*field);
  return result;
}

bool TQvStructure::FindDesc(vcl::Integer ACode, PQvBusinessFieldDescRecord& ADesc) {
  // Without unique codes a code may stand for several fields, so no field is named at all rather
  // than an arbitrary one.
  if (!FHasUniqueCodes) return false;
  const auto it = FFieldCodes.find(ACode);
  if (it == FFieldCodes.end()) return false;
  ADesc = FFieldDescriptors[static_cast<size_t>(it->second)].get();
  return true;
}

bool TQvStructure::HasField(vcl::Integer ACode) {
  PQvBusinessFieldDescRecord desc = nullptr;
  return FindDesc(ACode, desc);
}

// CreateClone supplies the object, this method fills it if it is new, and AfterClone may then keep
// it. An object that CreateClone reused is returned as it is, without being filled again. No
// filter means the default filter record.
vcl::IPtr<IQvFieldsStructure> TQvStructure::Clone(const TQvStructureCloneRecord* AFilter) {
  const TQvStructureCloneRecord filter = AFilter ? *AFilter : TQvStructureCloneRecord();
  bool isNew = false;
  vcl::IPtr<TQvStructure> clone = CreateClone(filter, isNew);
  if (isNew) {
    // The clone lists some of these records: codes that are not unique here need not be there.
    if (!FHasUniqueCodes) clone->GiveUpUniqueCodes();
    // The cast relies on a rule for overrides of CreateClone: whatever they report as new must be
    // a TQvClonedStructure.
    auto* cloned = static_cast<TQvClonedStructure*>(clone.get());
    for (const auto& field : FFieldDescriptors)
      if (Passes(*field, filter)) cloned->AddShared(field);
  }
  AfterClone(clone, filter, isNew);
  return vcl::IPtr<IQvFieldsStructure>(static_cast<IQvFieldsStructure*>(clone.get()));
}

// This form makes a new clone on each call; TQvManagerStructure overrides it to look in its cache
// first.
vcl::IPtr<TQvStructure> TQvStructure::CreateClone(const TQvStructureCloneRecord&, bool& AIsNew) {
  AIsNew = true;
  return vcl::IPtr<TQvStructure>(vcl::New<TQvClonedStructure>(vcl::IPtr<IQvStructure>(static_cast<IQvStructure*>(this))));
}

// Called after the clone is filled, so an override that stores it keeps a finished structure.
void TQvStructure::AfterClone(const vcl::IPtr<TQvStructure>&, const TQvStructureCloneRecord&, bool) {}

// The four prefixes are reserved for codes from 800000 up: "U_Note" is refused with code 120 and
// accepted with code 800120.
void TQvStructure::ValidateFieldName(const TQvBusinessFieldDescRecord& ADesc) {
  if (ADesc.Code >= 800000) return;
  const vcl::String prefix = ADesc.Name.substr(0, 2);
  if (prefix == u"U_" || prefix == u"S_" || prefix == u"Y_" || prefix == u"X_")
    RaiseStructureError(kUserPrefix, SFixedFieldUserPrefix, u"Name=" + ADesc.Name);
}

// First refuses what would break the structure, then fills in what the caller left open. It
// changes its argument, so callers pass a copy. It adds nothing to the structure, and
// AddFieldCopies relies on that to check a whole batch beforehand.
void TQvStructure::ValidateAndComplete(TQvBusinessFieldDescRecord& ADesc) {
  ValidateFieldName(ADesc);
  if (FHasUniqueCodes && FFieldCodes.count(ADesc.Code) != 0)
    RaiseStructureError(kDuplicateCode, SDuplicateFieldCode, u"Code=" + vcl::IntToStr(ADesc.Code));
  if (FFieldNames.count(UpperName(ADesc.Name)) != 0)
    RaiseStructureError(kDuplicateName, SDuplicateFieldName, u"Name=" + ADesc.Name);
  // Strings keep a size of -1; for other types it becomes 1, which the cases below may still
  // replace.
  if (ADesc.DataType != core::dtString && ADesc.Size == -1) ADesc.Size = 1;
  if (ADesc.Kind.Contains(fkObjectLink) || ADesc.Kind.Contains(fkObjectCollection)) {
    if (ADesc.CLSID == vcl::TGUID{})
      RaiseStructureError(kLinkWithoutClass, SLinkFieldWithoutClass, u"Code=" + vcl::IntToStr(ADesc.Code));
    // A link is held as a string of fixed size, whatever type, size and width the caller gave.
    ADesc.DataType = core::dtString;
    ADesc.Size = 10;
    ADesc.DisplayWidth = 10;
  } else {
    // Only link and collection fields carry a class, so an identifier given with another field is
    // dropped.
    ADesc.CLSID = vcl::TGUID{};
    switch (ADesc.DataType) {
      case core::dtBoolean:
        ADesc.Size = 1;
        ADesc.DisplayWidth = 1;
        break;
      case core::dtDate:
      case core::dtTime:
      case core::dtDateTime:
        // The size is the length of the date pattern, so "dd.mm.yyyy" gives 10.
        ADesc.Size = static_cast<vcl::Integer>(FSettings.ShortDateFormat.size());
        ADesc.DisplayWidth = ADesc.Size;
        break;
      case core::dtBlob:
      case core::dtMemo:
        ADesc.Size = 0;
        ADesc.DisplayWidth = 0;
        break;
      default:
        break;
    }
  }
  // These defaults come after the type is settled. A link registered as an integer is a string by
  // now, so by default it is aligned left and accepts any character.
  if (ADesc.DisplayFormat() == u"<Default>") ADesc.InitDefaultDisplayFormat(FSettings);
  if (ADesc.Alignment == faDefault) ADesc.Alignment = IsRightAligned(ADesc.DataType) ? faRightJustify : faLeftJustify;
  if (ADesc.ValidChars.empty()) ADesc.ValidChars = ValidCharsOf(ADesc.DataType);
}

// Stores the record itself without copying or completing it. Both duplicate checks run before the
// first change, so a refused record leaves list and maps in step.
void TQvStructure::AddFieldRecord(std::shared_ptr<TQvBusinessFieldDescRecord> ADesc) {
  // The position is taken before the record is appended: with three fields in the list, the new
  // one gets 3.
  const auto index = static_cast<vcl::Integer>(FFieldDescriptors.size());
  const vcl::String name = UpperName(ADesc->Name);
  if (FFieldNames.count(name) != 0) qrl::RaiseDuplicateItem();
  if (FHasUniqueCodes) {
    if (FFieldCodes.count(ADesc->Code) != 0) qrl::RaiseDuplicateItem();
    FFieldCodes.emplace(ADesc->Code, index);
  }
  FFieldNames.emplace(name, index);
  if (ADesc->Kind.Contains(fkHistory)) FHasHistoryField = true;
  if (IsExtraCode(ADesc->Code)) ++FExtraFieldCount;
  FFieldDescriptors.push_back(std::move(ADesc));
  FieldsChanged();
}

void TQvStructure::RegisterField(const TQvBusinessFieldDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  // The copy keeps the caller's record unchanged and lets the structure own what it stores.
  auto copy = std::make_shared<TQvBusinessFieldDescRecord>(*ADesc);
  ValidateAndComplete(*copy);
  AddFieldRecord(std::move(copy));
}

// Needed after a removal, which moves every later record down by one. The code map is filled only
// while codes are unique, and otherwise stays empty.
void TQvStructure::RebuildFieldIndexes() {
  FFieldCodes.clear();
  FFieldNames.clear();
  for (size_t i = 0; i < FFieldDescriptors.size(); ++i) {
    if (FHasUniqueCodes) FFieldCodes.emplace(FFieldDescriptors[i]->Code, static_cast<vcl::Integer>(i));
    FFieldNames.emplace(UpperName(FFieldDescriptors[i]->Name), static_cast<vcl::Integer>(i));
  }
}

// The field is found through the code map; a code that is not there is ignored without an error.
void TQvStructure::UnregisterField(vcl::Integer ACode) {
  const auto it = FFieldCodes.find(ACode);
  if (it == FFieldCodes.end()) return;
  // Counted before the erase, while the position still leads to the record being removed.
  if (IsExtraCode(FFieldDescriptors[static_cast<size_t>(it->second)]->Code)) --FExtraFieldCount;
  FFieldDescriptors.erase(FFieldDescriptors.begin() + it->second);
  // With codes 10, 20 and 30, removing 20 moves 30 from position 2 to 1, while the map still says
  // 2 until it is rebuilt.
  RebuildFieldIndexes();
  FieldsChanged();
}

void TQvStructure::CheckKeyName(const vcl::String& AName) {
  if (FKeyNames.count(UpperName(AName)) != 0)
    throw core::QvHiddenError(kDuplicateKey, vcl::Format(SDuplicateKey, {u"Name=" + AName}), core::esFatal);
}

// Does not check for a duplicate: emplace would keep the old position while the list still grew,
// so callers run CheckKeyName first.
void TQvStructure::AddKeyCopy(const TQvBusinessKeyDescRecord& ADesc) {
  auto copy = std::make_shared<TQvBusinessKeyDescRecord>(ADesc);
  FKeyNames.emplace(UpperName(copy->FName), static_cast<vcl::Integer>(FKeyDescriptors.size()));
  FKeyDescriptors.push_back(std::move(copy));
}

void TQvStructure::RegisterKey(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  CheckKeyName(ADesc->FName);
  // A key that takes part in SQL needs a name fit for it: "Firm_ID" passes, "2Firm" does not. A
  // key flagged as having no SQL fragment may have another name, but must then bring neither a map
  // nor SQL text.
  if ((ADesc->Flags & KeyFlag(kfNoSQLFragment)) == 0) {
    if (!CFxStructure::ValidateNameForSQL(ADesc->FName))
      throw EQvInvalidKeyName(vcl::Format(SInvalidKeyName, {ADesc->FName}));
  } else if (ADesc->Map != 0 || !ADesc->FSQL.empty()) {
    throw EQvInvalidKeyStructure(vcl::Format(SInvalidKeyStructure, {ADesc->FName}));
  }
  AddKeyCopy(*ADesc);
}

// Only a name already taken gives false. An unfit name or a contradictory key still throws, as in
// RegisterKey.
bool TQvStructure::TryRegisterKey(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  if (FKeyNames.count(UpperName(ADesc->FName)) != 0) return false;
  RegisterKey(ADesc);
  return true;
}

void TQvStructure::RebuildKeyIndex() {
  FKeyNames.clear();
  for (size_t i = 0; i < FKeyDescriptors.size(); ++i)
    FKeyNames.emplace(UpperName(FKeyDescriptors[i]->FName), static_cast<vcl::Integer>(i));
}

void TQvStructure::UnregisterKey(const vcl::String& AKeyName) {
  const auto it = FKeyNames.find(UpperName(AKeyName));
  if (it == FKeyNames.end()) return;
  FKeyDescriptors.erase(FKeyDescriptors.begin() + it->second);
  // Keys behind the removed one have moved down, so their stored positions are out of date until
  // this runs.
  RebuildKeyIndex();
}

void TQvStructure::AddFields(const vcl::IPtr<IQvFieldsStructure>& ASource) {
  std::vector<std::pair<const TQvBusinessFieldDescRecord*, vcl::String>> descs;
  for (vcl::Integer i = 0; i < ASource->GetCount(); ++i) descs.emplace_back(ASource->GetDesc(i), vcl::String());
  AddFieldCopies(descs);
}

// False means that the source has no such field. A field that is found but refused, for instance
// because its name is taken here, throws instead. An empty ANewName keeps the name.
bool TQvStructure::AddField(const vcl::IPtr<IQvFieldsStructure>& ASource, const vcl::String& AName,
                            const vcl::String& ANewName) {
  PQvBusinessFieldDescRecord desc = nullptr;
  if (!ASource->FindDescByName(AName, desc)) return false;
  AddFieldDesc(desc, ANewName);
  return true;
}

// From here on FindDesc and HasField answer false for any code, and duplicate codes are accepted.
// Clear sets the flag again.
void TQvStructure::GiveUpUniqueCodes() {
  if (!FHasUniqueCodes) return;
  FHasUniqueCodes = false;
  FFieldCodes.clear();
}

void TQvStructure::AddFieldDesc(const TQvBusinessFieldDescRecord* ADesc, const vcl::String& ANewName) {
  AddFieldCopies({{ADesc, ANewName}});
}

void TQvStructure::AddFieldArray(const TQvBusinessFieldDescArray& AArray) {
  std::vector<std::pair<const TQvBusinessFieldDescRecord*, vcl::String>> descs;
  for (const TQvBusinessFieldDescRecord& field : AArray) descs.emplace_back(&field, vcl::String());
  AddFieldCopies(descs);
}

// Works in two passes: every copy is made, renamed and checked first, and only then are they
// added. One refused field therefore adds none of the batch.
void TQvStructure::AddFieldCopies(
    const std::vector<std::pair<const TQvBusinessFieldDescRecord*, vcl::String>>& ADescs) {
  std::vector<std::shared_ptr<TQvBusinessFieldDescRecord>> copies;
  {
    // A copy's code need not be unique; copies that are refused leave the codes unique as they were.
    const bool unique = std::exchange(FHasUniqueCodes, false);
    // Restored on every way out, also when a check throws, since ValidateAndComplete must skip the
    // code check only for this pass.
    vcl::TScopeExit restore([&] { FHasUniqueCodes = unique; });
    // ValidateAndComplete knows only the names already in the structure; this set catches two
    // equal names within the batch.
    std::set<vcl::String> names;
    for (const auto& [desc, newName] : ADescs) {
      VCL_ASSERT(desc != nullptr);
      auto copy = std::make_shared<TQvBusinessFieldDescRecord>(*desc);
      if (!newName.empty()) copy->Name = newName;
      ValidateAndComplete(*copy);
      if (!names.insert(UpperName(copy->Name)).second)
        RaiseStructureError(kDuplicateName, SDuplicateFieldName, u"Name=" + copy->Name);
      copies.push_back(std::move(copy));
    }
  }
  // An empty batch must not mark the structure as cloned or cost it its unique codes.
  if (copies.empty()) return;
  GiveUpUniqueCodes();
  FCloned = true;
  for (auto& copy : copies) AddFieldRecord(std::move(copy));
}

void TQvStructure::AddKeys(const vcl::IPtr<IQvKeysStructure>& ASource) {
  // A source that is one of these views lends its records, which both structures then share. From
  // any other implementation only a plain pointer is available, so the record is copied.
  const auto* view = dynamic_cast<const TKeysView*>(ASource.get());
  // Every name is checked before any key is added: a key refused adds none of them.
  std::vector<std::shared_ptr<TQvBusinessKeyDescRecord>> keys;
  std::set<vcl::String> names;
  for (vcl::Integer i = 0; i < ASource->GetCount(); ++i) {
    std::shared_ptr<TQvBusinessKeyDescRecord> key =
        view ? view->Owner().FKeyDescriptors[static_cast<size_t>(i)]
             : std::make_shared<TQvBusinessKeyDescRecord>(*ASource->GetDesc(i));
    const vcl::String name = UpperName(key->FName);
    // Checks both against the keys held here and against those already gathered from the source.
    if (FKeyNames.count(name) != 0 || !names.insert(name).second) qrl::RaiseDuplicateItem();
    keys.push_back(std::move(key));
  }
  for (auto& key : keys) {
    FKeyNames.emplace(UpperName(key->FName), static_cast<vcl::Integer>(FKeyDescriptors.size()));
    FKeyDescriptors.push_back(std::move(key));
  }
}

// False means that the source lacks the key; a name already taken here throws from AddKeyDesc.
bool TQvStructure::AddKey(const vcl::IPtr<IQvKeysStructure>& ASource, const vcl::String& AName) {
  PQvBusinessKeyDescRecord desc = nullptr;
  if (!ASource->FindDesc(AName, desc)) return false;
  AddKeyDesc(desc);
  return true;
}

void TQvStructure::AddKeyDesc(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  CheckKeyName(ADesc->FName);  // a refused copy leaves the structure as it was
  GiveUpUniqueCodes();
  FCloned = true;
  AddKeyCopy(*ADesc);
}

// Brings back the state in which codes are unique and nothing is cloned. Records that a clone
// shares live on there, and the keys view stays in place and shows an empty list.
void TQvStructure::Clear() {
  FFieldDescriptors.clear();
  FExtraFieldCount = 0;
  FFieldCodes.clear();
  FFieldNames.clear();
  FKeyDescriptors.clear();
  FKeyNames.clear();
  FCloned = false;
  FHasUniqueCodes = true;
  FHasHistoryField = false;
}

// ---- the manager's structure ----

TQvManagerStructure::~TQvManagerStructure() { FFldsClonedStructures.clear(); }

// Filters with the same kinds and the same code range are one key, so they get the same clone.
TQvManagerStructure::TFilterKey TQvManagerStructure::KeyOf(const TQvStructureCloneRecord& AFilter) {
  return {AFilter.IncludedKinds.Bits(), AFilter.ExcludedKinds.Bits(), AFilter.FldCodes.FromCode, AFilter.FldCodes.ToCode};
}

// Takes no lock itself: it runs inside Clone, which already holds FClonesLock, and a std::mutex
// must not be locked twice by one thread.
vcl::IPtr<TQvStructure> TQvManagerStructure::CreateClone(const TQvStructureCloneRecord& AFilter, bool& AIsNew) {
  const auto it = FFldsClonedStructures.find(KeyOf(AFilter));
  if (it != FFldsClonedStructures.end()) {
    AIsNew = false;
    return it->second;
  }
  return TQvStructure::CreateClone(AFilter, AIsNew);
}

void TQvManagerStructure::AfterClone(const vcl::IPtr<TQvStructure>& AClone, const TQvStructureCloneRecord& AFilter,
                                     bool AIsNew) {
  // A clone that came from the cache is already stored, so only new ones are kept.
  if (AIsNew) FFldsClonedStructures.emplace(KeyOf(AFilter), AClone);
}

vcl::IPtr<IQvFieldsStructure> TQvManagerStructure::Clone(const TQvStructureCloneRecord* AFilter) {
  // Looking the clone up, making it and keeping it is one step: a thread that misses the cache
  // while another one fills it would otherwise change the cache under that one.
  const std::lock_guard<std::mutex> guard(FClonesLock);
  return TQvStructure::Clone(AFilter);
}

size_t TQvManagerStructure::ClonedCount() const {
  const std::lock_guard<std::mutex> guard(FClonesLock);
  return FFldsClonedStructures.size();
}

void TQvManagerStructure::ReleaseClonedStructures() {
  // Declared outside the inner block so that the clones are let go after the lock is free;
  // destroying the last reference to one does not then run under FClonesLock.
  std::map<TFilterKey, vcl::IPtr<TQvStructure>> released;
  {
    const std::lock_guard<std::mutex> guard(FClonesLock);
    released.swap(FFldsClonedStructures);
  }
}

void TQvManagerStructure::Clear() {
  TQvStructure::Clear();
  ReleaseClonedStructures();
}

// ---- the manager ----

TQvStructureManager::~TQvStructureManager() {
  // Others may still hold these structures. They keep valid objects, but the objects are empty
  // from now on.
  for (const auto& entry : FStructureList) Reset(entry.second);
  if (FNullStructure) Reset(FNullStructure);
}

// Only structures that offer IQvManagerStructure are emptied; others stay as they are.
void TQvStructureManager::Reset(const vcl::IPtr<vcl::IInterface>& AStructure) {
  vcl::IPtr<IQvManagerStructure> managed;
  if (!vcl::Supports<IQvManagerStructure>(AStructure, managed)) return;
  managed->ReleaseClonedStructures();
  managed->Clear();
}

vcl::IPtr<vcl::IInterface> TQvStructureManager::CreateStructure(const vcl::String& AClsid) {
  return vcl::IPtr<vcl::IInterface>(static_cast<IQvStructure*>(vcl::New<TQvManagerStructure>(AClsid).get()));
}

void TQvStructureManager::GetStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) {
  GetStructure(qrl::QRLGuid::Pack(ACLSID), AIID, AObj);
}

void TQvStructureManager::GetStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  {
    // The usual case, a class already known, needs only the shared lock, so readers do not hold
    // each other up.
    std::shared_lock lock(FMREW);
    const auto it = FStructureList.find(APackedClsid);
    if (it != FStructureList.end()) {
      // The caller's reference is taken under the lock, so RemoveStructure on another thread
      // cannot free the structure in between.
      it->second->QueryInterface(AIID, AObj);
      return;
    }
  }
  std::unique_lock lock(FMREW);
  // Looked up again because no lock was held for a moment: another thread may have made the
  // structure, and a second one would split the class's fields between two objects.
  const auto it = FStructureList.find(APackedClsid);
  if (it != FStructureList.end()) {
    it->second->QueryInterface(AIID, AObj);
    return;
  }
  vcl::IPtr<vcl::IInterface> structure = CreateStructure(APackedClsid);
  VCL_ASSERT(structure->QueryInterface(AIID, AObj) == vcl::S_OK);
  FStructureList.emplace(APackedClsid, std::move(structure));
}

bool TQvStructureManager::FindStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) {
  return FindStructure(qrl::QRLGuid::Pack(ACLSID), AIID, AObj);
}

// Unlike GetStructure, it never makes a structure: for an unknown class it answers false and a
// null pointer.
bool TQvStructureManager::FindStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  std::shared_lock lock(FMREW);
  const auto it = FStructureList.find(APackedClsid);
  if (it == FStructureList.end()) return false;
  it->second->QueryInterface(AIID, AObj);
  return true;
}

void TQvStructureManager::NewStructure(const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  // The structure is not entered in the manager's list, so after the return only the caller's
  // reference keeps it alive.
  vcl::IPtr<TQvNewStructure> structure = vcl::New<TQvNewStructure>();
  VCL_ASSERT(structure->QueryInterface(AIID, AObj) == vcl::S_OK);
}

void TQvStructureManager::NullStructure(const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  std::unique_lock lock(FMREW);
  // Made at the first request and held apart from the list, so FindStructure does not meet it. The
  // exclusive lock keeps two threads from both making it.
  if (!FNullStructure) FNullStructure = CreateStructure(qrl::QRLGuid::NullPacked());
  VCL_ASSERT(FNullStructure->QueryInterface(AIID, AObj) == vcl::S_OK);
}

void TQvStructureManager::RemoveStructure(const vcl::TGUID& ACLSID) {
  // Outlives the block below, so the manager's last reference is dropped after the lock is free.
  vcl::IPtr<vcl::IInterface> removed;
  {
    std::unique_lock lock(FMREW);
    const auto it = FStructureList.find(qrl::QRLGuid::Pack(ACLSID));
    if (it == FStructureList.end()) return;
    // Emptied before it leaves the list, so holders of an old reference do not go on with the
    // fields of a removed class.
    Reset(it->second);
    removed = std::move(it->second);
    FStructureList.erase(it);
  }
}

// The object stays in the list: references handed out earlier remain the class's structure and see
// what is registered next.
void TQvStructureManager::ResetStructure(const vcl::TGUID& ACLSID) {
  std::unique_lock lock(FMREW);
  const auto it = FStructureList.find(qrl::QRLGuid::Pack(ACLSID));
  if (it != FStructureList.end()) Reset(it->second);
}

// ---- the structure manager's entry ----

namespace {

struct TStructureManagerEntry {
  std::shared_mutex Lock;
  vcl::IPtr<IQvStructureManager> Manager;
};

// Not destroyed as a static (a manager registered at load may outlive the static objects of other
// units); the module's release frees it.
TStructureManagerEntry& Entry() { return vcl::ModuleLifetime<TStructureManagerEntry>(); }

}  // namespace

namespace {

// What this thread holds of the entry's lock while it runs a Read or Write callback. A class that
// fills its structure may need another class's structure meanwhile (a linked class, a field
// extension registering its field): a nested call must not take the lock its thread holds again,
// which would wait for ever on the thread itself.
enum class THeld { None, Shared, Exclusive };
// Kept per thread, so it says nothing about what other threads hold.
thread_local THeld tHeld = THeld::None;
// The read lock this thread holds while tHeld is Shared.
thread_local std::shared_lock<std::shared_mutex>* tReadLock = nullptr;

// Runs AStep with the entry's lock held exclusively. Inside a Write callback it runs at once. Inside
// a Read callback the thread's read lock gives way for the step (other readers may still be
// running, and a change must not run beside them) and is taken again after it.
void Exclusively(const std::function<void()>& AStep) {
  TStructureManagerEntry& e = Entry();
  if (tHeld == THeld::Exclusive) return AStep();
  std::shared_lock<std::shared_mutex>* const readLock = tHeld == THeld::Shared ? tReadLock : nullptr;
  // Asking for the exclusive lock while still holding the shared one would block this thread on
  // itself. Another writer may get in first, so what the outer callback read earlier may be out of
  // date afterwards.
  if (readLock) readLock->unlock();
  // The order of these locals matters, as they are destroyed in reverse: tHeld goes back, the
  // exclusive lock is freed, and only then is the read lock taken again. Declared after the lock,
  // this guard would wait for ever.
  vcl::TScopeExit relock([readLock] {
    if (readLock) readLock->lock();
  });
  std::unique_lock lock(e.Lock);
  const THeld outer = std::exchange(tHeld, THeld::Exclusive);
  vcl::TScopeExit leave([outer] { tHeld = outer; });
  AStep();
}

}  // namespace

// Without a manager the callback is not run at all, and the caller is not told.
void StructureManager::Read(const TProc& AProc) {
  TStructureManagerEntry& e = Entry();
  // The callback gets its own reference: a write nested in it may register another manager.
  if (tHeld != THeld::None) {
    // This thread already holds the lock in one form or the other, so the entry is read without
    // taking it again.
    const vcl::IPtr<IQvStructureManager> manager = e.Manager;
    if (manager) AProc(manager);
    return;
  }
  std::shared_lock lock(e.Lock);
  const vcl::IPtr<IQvStructureManager> manager = e.Manager;
  if (!manager) return;
  tHeld = THeld::Shared;
  tReadLock = &lock;
  // Declared after the lock, so the thread's marks are cleared before the lock is released and
  // never claim a lock that is gone.
  vcl::TScopeExit leave([] {
    tHeld = THeld::None;
    tReadLock = nullptr;
  });
  AProc(manager);
}

// Unlike Read, this runs the callback even when no manager is registered, so the callback must be
// ready for null.
void StructureManager::Write(const TProc& AProc) {
  Exclusively([&] {
    const vcl::IPtr<IQvStructureManager> manager = Entry().Manager;
    AProc(manager);
  });
}

// Null is allowed and leaves the entry without a manager. It may be called from inside a Read
// callback, which goes on with the reference it was given.
void StructureManager::Register(vcl::IPtr<IQvStructureManager> AManager) {
  vcl::IPtr<IQvStructureManager> previous;
  Exclusively([&] {
    previous = std::move(Entry().Manager);
    Entry().Manager = std::move(AManager);
  });
  // The previous manager is released outside the lock, so that its destruction may read the entry.
}

void InitializeBusinessStructureUnit() {
  StructureManager::Register(vcl::IPtr<IQvStructureManager>(vcl::New<TQvStructureManager>()));
  backend::SetBusinessModel(EntityModel());
}

// Undoes the setup in reverse order: the business model is withdrawn before the manager goes.
void FinalizeBusinessStructureUnit() {
  backend::SetBusinessModel({});
  StructureManager::Register(nullptr);
}

// ---- the toolkit ----

bool CFxStructure::ValidateNameForSQL(const vcl::String& AName) {
  // The whole text from its start (\A) to its very end (\z, which no line break satisfies).
  return qrl::QRLRegEx::Match(AName, u"\\A[a-zA-Z_][0-9a-zA-Z_$]*\\z");
}

}  // namespace business
