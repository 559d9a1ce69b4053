// Business structures and the structure manager.
#include "business/BusinessStructure.h"

#include <algorithm>
#include <mutex>

#include "backend/BusinessModel.h"
#include "base/Contnrs.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "business/ObjectSpaces.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLRegEx.h"

namespace business {

namespace {

constexpr vcl::Integer kDuplicateKey = 1525;
constexpr vcl::Integer kDuplicateCode = 1526;
constexpr vcl::Integer kLinkWithoutClass = 1532;
constexpr vcl::Integer kUserPrefix = 1544;
constexpr vcl::Integer kDuplicateName = 1545;

bool IsExtraCode(vcl::Integer ACode) { return ACode >= 800000 && ACode <= 999999; }

vcl::String UpperName(vcl::StringView AName) { return core::CFxString::Upper(AName); }

[[noreturn]] void RaiseStructureError(vcl::Integer ACode, const vcl::String& AFormat, const vcl::String& AArg) {
  throw core::QvError(ACode, vcl::Format(AFormat, {AArg}), core::esFatal);
}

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

bool Passes(const TQvBusinessFieldDescRecord& ADesc, const TQvStructureCloneRecord& AFilter) {
  if (!AFilter.IncludedKinds.IsEmpty() && !ADesc.Kind.ContainsAll(AFilter.IncludedKinds)) return false;
  if (!AFilter.ExcludedKinds.IsEmpty() && ADesc.Kind.ContainsAll(AFilter.ExcludedKinds)) return false;
  if (AFilter.FldCodes.FromCode == 0 && AFilter.FldCodes.ToCode == 0) return true;
  return AFilter.FldCodes.FromCode <= ADesc.Code && ADesc.Code < AFilter.FldCodes.ToCode;
}

}  // namespace

// ---- the keys view ----

/// The keys of a structure, as a view that lives and counts with the structure.
class TQvStructure::TKeysView final : public IQvKeysStructure {
 public:
  explicit TKeysView(TQvStructure& AOwner) : fOwner(AOwner) {}

  vcl::HRESULT QueryInterface(const vcl::TGUID& iid, void** obj) noexcept override { return fOwner.QueryInterface(iid, obj); }
  int32_t AddRef() noexcept override { return fOwner.AddRef(); }
  int32_t Release() noexcept override { return fOwner.Release(); }

  bool GetCloned() override { return fOwner.GetCloned(); }
  vcl::String GetClsid() override { return fOwner.GetClsid(); }
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(fOwner.fKeyDescriptors.size()); }
  void FillNames(vcl::TStrings* AList, bool AAdditive) override {
    if (!AAdditive) AList->Clear();
    for (const TQvBusinessKeyDescRecord* key : fOwner.fKeyDescriptors) AList->Add(key->fName);
  }
  bool FindDesc(const vcl::String& AName, PQvBusinessKeyDescRecord& ADesc) override {
    vcl::Integer index = -1;
    if (!IndexOfName(AName, index)) return false;
    ADesc = fOwner.fKeyDescriptors[static_cast<size_t>(index)];
    return true;
  }
  vcl::IPtr<IQvKeysStructure> Clone() override {
    VCL_ASSERT_MSG(false, u"A keys structure cannot be cloned");
    return nullptr;
  }
  bool IndexOfName(const vcl::String& AName, vcl::Integer& AIndex) override {
    const auto it = fOwner.fKeyNames.find(UpperName(AName));
    if (it == fOwner.fKeyNames.end()) return false;
    AIndex = it->second;
    return true;
  }
  bool IsEmpty() override { return !fOwner.fKeyDescriptors.empty(); }
  PQvBusinessKeyDescRecord GetDesc(vcl::Integer Indx) override {
    if (Indx < 0 || Indx >= GetCount()) vcl::detail::ListIndexError(Indx);
    return fOwner.fKeyDescriptors[static_cast<size_t>(Indx)];
  }

 private:
  TQvStructure& fOwner;
};

// ---- the structure ----

TQvStructure::TQvStructure() : fSettings(qrl::QRLFormatSettings::New()), fKeysView(std::make_unique<TKeysView>(*this)) {}

TQvStructure::~TQvStructure() = default;

vcl::HRESULT TQvStructure::QueryInterface(const vcl::TGUID& iid, void** obj) noexcept {
  if (iid == IQvKeysStructure::IID) {
    *obj = static_cast<IQvKeysStructure*>(fKeysView.get());
    AddRef();
    return vcl::S_OK;
  }
  if (vcl::detail::QueryList<TQvStructure, IQvBOFieldsStructure, IQvFieldsStructure, IQvStructure,
                             IQvStructureDefinition, IQvFieldsStructureCloneServices, IQvKeysStructureCloneServices>(
          this, iid, obj)) {
    AddRef();
    return vcl::S_OK;
  }
  return vcl::TInterfacedObject::QueryInterface(iid, obj);
}

bool TQvStructure::FindCode(const vcl::String& AName, vcl::Integer& ACode) {
  PQvBusinessFieldDescRecord desc = nullptr;
  if (!FindDescByName(AName, desc)) return false;
  ACode = desc->Code;
  return true;
}

bool TQvStructure::FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) {
  const auto it = fFieldNames.find(UpperName(AName));
  if (it == fFieldNames.end()) return false;
  ADesc = fFieldDescriptors[static_cast<size_t>(it->second)];
  return true;
}

PQvBusinessFieldDescRecord TQvStructure::GetDesc(vcl::Integer Indx) {
  if (Indx < 0 || Indx >= GetCount()) vcl::detail::ListIndexError(Indx);
  return fFieldDescriptors[static_cast<size_t>(Indx)];
}

void TQvStructure::FillNames(vcl::TStrings* AList, bool AAdditive) {
  if (!AAdditive) AList->Clear();
  for (const TQvBusinessFieldDescRecord* field : fFieldDescriptors) AList->Add(field->Name);
}

TQvBusinessFieldDescArray TQvStructure::CreateArray() {
  TQvBusinessFieldDescArray result;
  result.reserve(fFieldDescriptors.size());
  for (const TQvBusinessFieldDescRecord* field : fFieldDescriptors) result.push_back(*field);
  return result;
}

bool TQvStructure::FindDesc(vcl::Integer ACode, PQvBusinessFieldDescRecord& ADesc) {
  if (!fHasUniqueCodes) return false;
  const auto it = fFieldCodes.find(ACode);
  if (it == fFieldCodes.end()) return false;
  ADesc = fFieldDescriptors[static_cast<size_t>(it->second)];
  return true;
}

bool TQvStructure::HasField(vcl::Integer ACode) {
  PQvBusinessFieldDescRecord desc = nullptr;
  return FindDesc(ACode, desc);
}

vcl::IPtr<IQvFieldsStructure> TQvStructure::Clone(const TQvStructureCloneRecord* AFilter) {
  const TQvStructureCloneRecord filter = AFilter ? *AFilter : TQvStructureCloneRecord();
  bool isNew = false;
  vcl::IPtr<TQvStructure> clone = CreateClone(filter, isNew);
  if (isNew) {
    auto* cloned = static_cast<TQvClonedStructure*>(clone.get());
    for (TQvBusinessFieldDescRecord* field : fFieldDescriptors)
      if (Passes(*field, filter)) cloned->AddShared(field);
  }
  AfterClone(clone, filter, isNew);
  return vcl::IPtr<IQvFieldsStructure>(static_cast<IQvFieldsStructure*>(clone.get()));
}

vcl::IPtr<TQvStructure> TQvStructure::CreateClone(const TQvStructureCloneRecord&, bool& AIsNew) {
  AIsNew = true;
  return vcl::IPtr<TQvStructure>(vcl::New<TQvClonedStructure>(vcl::IPtr<IQvStructure>(static_cast<IQvStructure*>(this))));
}

void TQvStructure::AfterClone(const vcl::IPtr<TQvStructure>&, const TQvStructureCloneRecord&, bool) {}

void TQvStructure::ValidateFieldName(const TQvBusinessFieldDescRecord& ADesc) {
  if (ADesc.Code >= 800000) return;
  const vcl::String prefix = ADesc.Name.substr(0, 2);
  if (prefix == u"U_" || prefix == u"S_" || prefix == u"Y_" || prefix == u"X_")
    RaiseStructureError(kUserPrefix,
                        u"Název fixní položky nesmí začínat uživatelským prefixem. Chyba nastala u položky %s.",
                        u"Name=" + ADesc.Name);
}

void TQvStructure::ValidateAndComplete(TQvBusinessFieldDescRecord& ADesc) {
  ValidateFieldName(ADesc);
  if (fHasUniqueCodes && fFieldCodes.count(ADesc.Code) != 0)
    RaiseStructureError(kDuplicateCode, u"Duplicitní kód položky %s", u"Code=" + vcl::IntToStr(ADesc.Code));
  if (fFieldNames.count(UpperName(ADesc.Name)) != 0)
    RaiseStructureError(kDuplicateName, u"Duplicitní název položky %s", u"Name=" + ADesc.Name);
  if (ADesc.DataType != core::dtString && ADesc.Size == -1) ADesc.Size = 1;
  if (ADesc.Kind.Contains(fkObjectLink) || ADesc.Kind.Contains(fkObjectCollection)) {
    if (ADesc.CLSID == vcl::TGUID{})
      RaiseStructureError(kLinkWithoutClass, u"Pro položku typu odkaz chybí identifikace třídy %s",
                          u"Code=" + vcl::IntToStr(ADesc.Code));
    ADesc.DataType = core::dtString;
    ADesc.Size = 10;
    ADesc.DisplayWidth = 10;
  } else {
    ADesc.CLSID = vcl::TGUID{};
    switch (ADesc.DataType) {
      case core::dtBoolean:
        ADesc.Size = 1;
        ADesc.DisplayWidth = 1;
        break;
      case core::dtDate:
      case core::dtTime:
      case core::dtDateTime:
        ADesc.Size = static_cast<vcl::Integer>(fSettings.ShortDateFormat.size());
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
  if (ADesc.DisplayFormat() == u"<Default>") ADesc.InitDefaultDisplayFormat(fSettings);
  if (ADesc.Alignment == faDefault) ADesc.Alignment = IsRightAligned(ADesc.DataType) ? faRightJustify : faLeftJustify;
  if (ADesc.ValidChars.empty()) ADesc.ValidChars = ValidCharsOf(ADesc.DataType);
}

void TQvStructure::AddFieldRecord(TQvBusinessFieldDescRecord* ADesc) {
  const auto index = static_cast<vcl::Integer>(fFieldDescriptors.size());
  const vcl::String name = UpperName(ADesc->Name);
  if (fFieldNames.count(name) != 0) qrl::RaiseDuplicateItem();
  if (fHasUniqueCodes) {
    if (fFieldCodes.count(ADesc->Code) != 0) qrl::RaiseDuplicateItem();
    fFieldCodes.emplace(ADesc->Code, index);
  }
  fFieldNames.emplace(name, index);
  fFieldDescriptors.push_back(ADesc);
  if (ADesc->Kind.Contains(fkHistory)) fHasHistoryField = true;
  if (IsExtraCode(ADesc->Code)) ++fExtraFieldCount;
}

void TQvStructure::RegisterField(const TQvBusinessFieldDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  auto copy = std::make_unique<TQvBusinessFieldDescRecord>(*ADesc);
  ValidateAndComplete(*copy);
  AddFieldRecord(copy.get());
  fOwnedFieldDescriptors.push_back(std::move(copy));
}

void TQvStructure::RebuildFieldIndexes() {
  fFieldCodes.clear();
  fFieldNames.clear();
  for (size_t i = 0; i < fFieldDescriptors.size(); ++i) {
    if (fHasUniqueCodes) fFieldCodes.emplace(fFieldDescriptors[i]->Code, static_cast<vcl::Integer>(i));
    fFieldNames.emplace(UpperName(fFieldDescriptors[i]->Name), static_cast<vcl::Integer>(i));
  }
}

void TQvStructure::UnregisterField(vcl::Integer ACode) {
  const auto it = fFieldCodes.find(ACode);
  if (it == fFieldCodes.end()) return;
  TQvBusinessFieldDescRecord* field = fFieldDescriptors[static_cast<size_t>(it->second)];
  fFieldDescriptors.erase(fFieldDescriptors.begin() + it->second);
  if (IsExtraCode(field->Code)) --fExtraFieldCount;
  std::erase_if(fOwnedFieldDescriptors, [field](const auto& owned) { return owned.get() == field; });
  RebuildFieldIndexes();
}

void TQvStructure::CheckKeyName(const vcl::String& AName) {
  if (fKeyNames.count(UpperName(AName)) != 0)
    throw core::QvHiddenError(kDuplicateKey, vcl::Format(u"Duplicitní klíč %s", {u"Name=" + AName}), core::esFatal);
}

void TQvStructure::AddKeyCopy(const TQvBusinessKeyDescRecord& ADesc) {
  auto copy = std::make_unique<TQvBusinessKeyDescRecord>(ADesc);
  fKeyNames.emplace(UpperName(copy->fName), static_cast<vcl::Integer>(fKeyDescriptors.size()));
  fKeyDescriptors.push_back(copy.get());
  fOwnedKeyDescriptors.push_back(std::move(copy));
}

void TQvStructure::RegisterKey(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  CheckKeyName(ADesc->fName);
  if ((ADesc->Flags & KeyFlag(kfNoSQLFragment)) == 0) {
    if (!CFxStructure::ValidateNameForSQL(ADesc->fName))
      throw EQvInvalidKeyName(vcl::Format(u"Klíč %s nemá platný název. Název musí začínat písmenem nebo podtržítkem a "
                                          u"může obsahovat alfanumerické znaky bez diakritiky a podtržítko.",
                                          {ADesc->fName}));
  } else if (ADesc->Map != 0 || !ADesc->fSQL.empty()) {
    throw EQvInvalidKeyStructure(vcl::Format(u"Klíč %s je invalidní. Pokud neobsahuje flag kfNoSQLFragment, musí být SQL "
                                             u"a Map položky obě vyplněné, v opačném případě musí být obě prázdné.",
                                             {ADesc->fName}));
  }
  AddKeyCopy(*ADesc);
}

bool TQvStructure::TryRegisterKey(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  if (fKeyNames.count(UpperName(ADesc->fName)) != 0) return false;
  RegisterKey(ADesc);
  return true;
}

void TQvStructure::RebuildKeyIndex() {
  fKeyNames.clear();
  for (size_t i = 0; i < fKeyDescriptors.size(); ++i)
    fKeyNames.emplace(UpperName(fKeyDescriptors[i]->fName), static_cast<vcl::Integer>(i));
}

void TQvStructure::UnregisterKey(const vcl::String& AKeyName) {
  const auto it = fKeyNames.find(UpperName(AKeyName));
  if (it == fKeyNames.end()) return;
  TQvBusinessKeyDescRecord* key = fKeyDescriptors[static_cast<size_t>(it->second)];
  fKeyDescriptors.erase(fKeyDescriptors.begin() + it->second);
  std::erase_if(fOwnedKeyDescriptors, [key](const auto& owned) { return owned.get() == key; });
  RebuildKeyIndex();
}

void TQvStructure::AddFields(const vcl::IPtr<IQvFieldsStructure>& ASource) {
  for (vcl::Integer i = 0; i < ASource->GetCount(); ++i) AddFieldDesc(ASource->GetDesc(i), u"");
}

bool TQvStructure::AddField(const vcl::IPtr<IQvFieldsStructure>& ASource, const vcl::String& AName,
                            const vcl::String& ANewName) {
  PQvBusinessFieldDescRecord desc = nullptr;
  if (!ASource->FindDescByName(AName, desc)) return false;
  AddFieldDesc(desc, ANewName);
  return true;
}

void TQvStructure::AddFieldDesc(const TQvBusinessFieldDescRecord* ADesc, const vcl::String& ANewName) {
  VCL_ASSERT(ADesc != nullptr);
  if (fHasUniqueCodes) {
    fHasUniqueCodes = false;
    fFieldCodes.clear();
  }
  fCloned = true;
  auto copy = std::make_unique<TQvBusinessFieldDescRecord>(*ADesc);
  if (!ANewName.empty()) copy->Name = ANewName;
  ValidateAndComplete(*copy);
  AddFieldRecord(copy.get());
  fOwnedFieldDescriptors.push_back(std::move(copy));
}

void TQvStructure::AddFieldArray(const TQvBusinessFieldDescArray& AArray) {
  for (const TQvBusinessFieldDescRecord& field : AArray) AddFieldDesc(&field, u"");
}

void TQvStructure::AddKeys(const vcl::IPtr<IQvKeysStructure>& ASource) {
  for (vcl::Integer i = 0; i < ASource->GetCount(); ++i) {
    TQvBusinessKeyDescRecord* key = ASource->GetDesc(i);
    const vcl::String name = UpperName(key->fName);
    if (fKeyNames.count(name) != 0) qrl::RaiseDuplicateItem();
    fKeyNames.emplace(name, static_cast<vcl::Integer>(fKeyDescriptors.size()));
    fKeyDescriptors.push_back(key);
  }
}

bool TQvStructure::AddKey(const vcl::IPtr<IQvKeysStructure>& ASource, const vcl::String& AName) {
  PQvBusinessKeyDescRecord desc = nullptr;
  if (!ASource->FindDesc(AName, desc)) return false;
  AddKeyDesc(desc);
  return true;
}

void TQvStructure::AddKeyDesc(const TQvBusinessKeyDescRecord* ADesc) {
  VCL_ASSERT(ADesc != nullptr);
  if (fHasUniqueCodes) {
    fHasUniqueCodes = false;
    fFieldCodes.clear();
  }
  fCloned = true;
  CheckKeyName(ADesc->fName);
  AddKeyCopy(*ADesc);
}

void TQvStructure::Clear() {
  fFieldDescriptors.clear();
  fOwnedFieldDescriptors.clear();
  fExtraFieldCount = 0;
  fFieldCodes.clear();
  fFieldNames.clear();
  fKeyDescriptors.clear();
  fOwnedKeyDescriptors.clear();
  fKeyNames.clear();
  fCloned = false;
  fHasUniqueCodes = true;
  fHasHistoryField = false;
}

// ---- the manager's structure ----

TQvManagerStructure::~TQvManagerStructure() { fFldsClonedStructures.clear(); }

TQvManagerStructure::TFilterKey TQvManagerStructure::KeyOf(const TQvStructureCloneRecord& AFilter) {
  return {AFilter.IncludedKinds.Bits(), AFilter.ExcludedKinds.Bits(), AFilter.FldCodes.FromCode, AFilter.FldCodes.ToCode};
}

vcl::IPtr<TQvStructure> TQvManagerStructure::CreateClone(const TQvStructureCloneRecord& AFilter, bool& AIsNew) {
  const auto it = fFldsClonedStructures.find(KeyOf(AFilter));
  if (it != fFldsClonedStructures.end()) {
    AIsNew = false;
    return it->second;
  }
  return TQvStructure::CreateClone(AFilter, AIsNew);
}

void TQvManagerStructure::AfterClone(const vcl::IPtr<TQvStructure>& AClone, const TQvStructureCloneRecord& AFilter,
                                     bool AIsNew) {
  if (AIsNew) fFldsClonedStructures.emplace(KeyOf(AFilter), AClone);
}

void TQvManagerStructure::ReleaseClonedStructures() { fFldsClonedStructures.clear(); }

void TQvManagerStructure::Clear() {
  TQvStructure::Clear();
  ReleaseClonedStructures();
}

// ---- the manager ----

TQvStructureManager::~TQvStructureManager() {
  for (const auto& entry : fStructureList) Reset(entry.second);
}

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
    std::shared_lock lock(fMREW);
    const auto it = fStructureList.find(APackedClsid);
    if (it != fStructureList.end()) {
      it->second->QueryInterface(AIID, AObj);
      return;
    }
  }
  std::unique_lock lock(fMREW);
  const auto it = fStructureList.find(APackedClsid);
  if (it != fStructureList.end()) {
    it->second->QueryInterface(AIID, AObj);
    return;
  }
  vcl::IPtr<vcl::IInterface> structure = CreateStructure(APackedClsid);
  VCL_ASSERT(structure->QueryInterface(AIID, AObj) == vcl::S_OK);
  fStructureList.emplace(APackedClsid, std::move(structure));
}

bool TQvStructureManager::FindStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) {
  return FindStructure(qrl::QRLGuid::Pack(ACLSID), AIID, AObj);
}

bool TQvStructureManager::FindStructure(const vcl::String& APackedClsid, const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  std::shared_lock lock(fMREW);
  const auto it = fStructureList.find(APackedClsid);
  if (it == fStructureList.end()) return false;
  it->second->QueryInterface(AIID, AObj);
  return true;
}

void TQvStructureManager::NewStructure(const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  vcl::IPtr<TQvNewStructure> structure = vcl::New<TQvNewStructure>();
  VCL_ASSERT(structure->QueryInterface(AIID, AObj) == vcl::S_OK);
}

void TQvStructureManager::NullStructure(const vcl::TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  std::unique_lock lock(fMREW);
  if (!fNullStructure) fNullStructure = CreateStructure(qrl::QRLGuid::NullPacked());
  VCL_ASSERT(fNullStructure->QueryInterface(AIID, AObj) == vcl::S_OK);
}

void TQvStructureManager::RemoveStructure(const vcl::TGUID& ACLSID) {
  vcl::IPtr<vcl::IInterface> removed;
  {
    std::unique_lock lock(fMREW);
    const auto it = fStructureList.find(qrl::QRLGuid::Pack(ACLSID));
    if (it == fStructureList.end()) return;
    Reset(it->second);
    removed = std::move(it->second);
    fStructureList.erase(it);
  }
}

void TQvStructureManager::ResetStructure(const vcl::TGUID& ACLSID) {
  std::unique_lock lock(fMREW);
  const auto it = fStructureList.find(qrl::QRLGuid::Pack(ACLSID));
  if (it != fStructureList.end()) Reset(it->second);
}

// ---- the structure manager's entry ----

namespace {

struct TStructureManagerEntry {
  std::shared_mutex Lock;
  vcl::IPtr<IQvStructureManager> Manager;
};

// Never destroyed: a manager registered at load may outlive the static objects of other units.
TStructureManagerEntry& Entry() {
  static TStructureManagerEntry* entry = new TStructureManagerEntry;
  return *entry;
}

}  // namespace

void StructureManager::Read(const TProc& AProc) {
  TStructureManagerEntry& e = Entry();
  std::shared_lock lock(e.Lock);
  if (e.Manager) AProc(e.Manager);
}

void StructureManager::Write(const TProc& AProc) {
  TStructureManagerEntry& e = Entry();
  std::unique_lock lock(e.Lock);
  AProc(e.Manager);
}

void StructureManager::Register(vcl::IPtr<IQvStructureManager> AManager) {
  TStructureManagerEntry& e = Entry();
  vcl::IPtr<IQvStructureManager> previous;
  {
    std::unique_lock lock(e.Lock);
    previous = std::move(e.Manager);
    e.Manager = std::move(AManager);
  }
  // The previous manager is released outside the lock, so that its destruction may read the entry.
}

void InitializeBusinessStructureUnit() {
  StructureManager::Register(vcl::IPtr<IQvStructureManager>(vcl::New<TQvStructureManager>()));
  backend::SetBusinessModel(EntityModel());
}

void FinalizeBusinessStructureUnit() {
  backend::SetBusinessModel({});
  StructureManager::Register(nullptr);
}

// ---- the toolkit ----

bool CFxStructure::ValidateNameForSQL(const vcl::String& AName) {
  return qrl::QRLRegEx::Match(AName, u"(?m)^[a-zA-Z_][0-9a-zA-Z_$]*$");
}

}  // namespace business
