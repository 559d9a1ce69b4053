// Repository descriptors: the base classes.
#include "backend/Descriptor.h"

#include "backend/BackendTexts.h"
#include "backend/NonNativeClient.h"
#include "base/Classes.h"
#include "base/Format.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"

namespace backend {

namespace {

vcl::String WithTrailingBackslash(const vcl::String& APath) {
  if (!APath.empty() && APath.back() == u'\\') return APath;
  return APath + u"\\";
}

constexpr vcl::Integer kErrDescriptorUntouched = 1711;
constexpr vcl::Integer kErrTypeOpenInBeginUpdate = 1801;
constexpr vcl::Integer kErrTypeOpenInEndUpdate = 1802;
constexpr vcl::Integer kErrCannotOpenKey = 1805;

vcl::String CannotOpenKeyText(const vcl::String& AKey, const vcl::String& AMessage) {
  return vcl::Format(SCannotOpenKey, {AKey, AMessage});
}

}  // namespace

// ---- TQvCustomDescriptor ----

TQvCustomDescriptor::TQvCustomDescriptor(TAppContext AAppContext)
    : FParams(std::make_unique<core::TQvParameters>()), FAppContext(std::move(AAppContext)) {
  VCL_ASSERT(FAppContext);
}

TQvCustomDescriptor::~TQvCustomDescriptor() = default;

TQvRepository& TQvCustomDescriptor::GetRepository() {
  if (!FRepository) {
    FRepository = std::make_unique<TQvRepository>(FAppContext, UseLocalStorage());
    ++FRepositoryCount;
  }
  FRepository->SetRootKey(FDefaultRoot);
  return *FRepository;
}

bool TQvCustomDescriptor::UseLocalStorage() { return true; }
bool TQvCustomDescriptor::SupportsNonNativeClient() { return false; }
void TQvCustomDescriptor::DoRefresh() {}

bool TQvCustomDescriptor::BeginRepository() {
  if (FRepository)
    ++FRepositoryCount;
  else
    GetRepository();
  return true;
}

void TQvCustomDescriptor::EndRepository() {
  if (FRepositoryCount <= 0) return;
  if (--FRepositoryCount == 0) FRepository.reset();
}

bool TQvCustomDescriptor::OpenParams(TQvTypeOpen ATypeOpen, TQvRootKey ADefaultRoot, const vcl::String& ADefaultKey) {
  FDefaultRoot = ADefaultRoot;
  FDefaultKey = ADefaultKey;
  try {
    // An open that fails leaves the descriptor closed: a write refused to a foreign-language client
    // would otherwise still reach the key at the next EndUpdate, and a read that broke off would
    // stay open over half-read data.
    vcl::TScopeExit closeOnFailure([&] { Close(); });
    const bool opened = DoOpen(ATypeOpen);
    closeOnFailure.Dismiss();
    return opened;
  } catch (const core::QvError& e) {
    if (e.ErrorCode() == kErrDescriptorUntouched) throw;
    throw core::QvError(kErrCannotOpenKey, CannotOpenKeyText(ADefaultKey, e.Message()), core::esFatal);
  } catch (const vcl::Exception& e) {
    throw core::QvError::ConvertTo(e, kErrCannotOpenKey, CannotOpenKeyText(ADefaultKey, e.Message()),
                                   core::esFatal);
  }
}

bool TQvCustomDescriptor::DoOpen(TQvTypeOpen ATypeOpen) {
  FTypeOpen = ATypeOpen;
  if (ATypeOpen == TQvTypeOpen::toWriteOnly && SupportsNonNativeClient() && CFxNonNativeClient::IsNonNativeClient())
    throw vcl::Exception(vcl::Format(SDescriptorNoNonNativeWrite, {ClassName()}));
  FIsOpen = !FDefaultKey.empty();
  if (FIsOpen && ATypeOpen == TQvTypeOpen::toReadOnly) Refresh();
  return FIsOpen;
}

void TQvCustomDescriptor::Refresh() {
  if (!SupportsNonNativeClient() || !CFxNonNativeClient::IsNonNativeClient()) {
    DoRefresh();
    return;
  }
  VCL_ASSERT_MSG(FDefaultRoot == TQvRootKey::ROOT, SDescriptorNotRooted);
  if (!FDefaultKey.empty() && FDefaultKey.front() == u'\\') {
    const vcl::String languageKey = u"\\LANG\\" + CFxNonNativeClient::ClientLanguage() + FDefaultKey;
    bool exists = false;
    {
      TQvDescriptorRepositoryUse use(*this);
      exists = Repository().KeyExists(languageKey);
    }
    if (exists) FDefaultKey = languageKey;
  }
  DoRefresh();
}

void TQvCustomDescriptor::BeginUpdate() {
  if (FTypeOpen == TQvTypeOpen::toReadOnly)
    throw core::QvError(kErrTypeOpenInBeginUpdate, u"TypeOpenInBeginUpdate", core::esFatal);
  if (FUpdateCount == 0) {
    BeginRepository();
    EndRepository();
  }
  ++FUpdateCount;
}

void TQvCustomDescriptor::EndUpdate() {
  if (FTypeOpen == TQvTypeOpen::toReadOnly)
    throw core::QvError(kErrTypeOpenInEndUpdate, u"TypeOpenInEndUpdate", core::esFatal);
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) {
    TQvDescriptorRepositoryUse use(*this);
    Flush();
  }
}

void TQvCustomDescriptor::Flush() {
  const vcl::Integer count = FParams->Count();
  if (count == 0 || FDefaultKey.empty()) return;  // a closed descriptor has no key to write to
  TQvDescriptorRepositoryUse use(*this);
  vcl::String names;
  vcl::Variant values = vcl::VarArrayCreate({0, count - 1}, vcl::varVariant);
  for (vcl::Integer i = 0; i < count; ++i) {
    const core::TQvParameter* param = FParams->GetParam(i);
    names += param->Name() + u";";
    vcl::Variant value;
    switch (param->DataType()) {
      case core::dtString: value = vcl::Variant(param->AsString()); break;
      case core::dtInteger: value = vcl::Variant(param->AsInteger()); break;
      case core::dtBoolean: value = vcl::Variant(param->AsBoolean()); break;
      case core::dtFloat: value = vcl::Variant(param->AsFloat()); break;
      case core::dtCurrency: value = vcl::Variant::FromCurrency(param->AsCurrency().Scaled()); break;
      case core::dtDateTime: value = vcl::Variant::FromDateTime(param->AsDateTime()); break;
      default: value = param->AsVariant(); break;
    }
    vcl::VarArrayPut(values, value, {i});
  }
  TQvRepository& repos = Repository();
  repos.SetRootKey(FDefaultRoot);
  repos.WriteValuesEx(FDefaultKey, true, true, names, values);
}

void TQvCustomDescriptor::Close() {
  FDefaultRoot = TQvRootKey::ROOT;
  FDefaultKey.clear();
  FIsOpen = false;
  FParams->ClearMembers();
}

void TQvCustomDescriptor::ExportProperties(core::TQvParameters* ACrate) {
  if (!ACrate) throw EDescriptorParamIsNil(SDescriptorCrateNil);
  for (vcl::PPropInfo prop : vcl::GetPropList(ClassType())) {
    const vcl::PTypeInfo type = prop->PropType;
    switch (type ? type->Kind : vcl::tkUnknown) {
      case vcl::tkInteger:
        ACrate->NewFromDataType(core::dtInteger, prop->Name)
            ->SetAsInteger(static_cast<vcl::Integer>(vcl::GetOrdProp(*this, prop)));
        break;
      case vcl::tkEnumeration:
        if (type == vcl::TypeInfoBoolean())
          ACrate->NewFromDataType(core::dtBoolean, prop->Name)->SetAsBoolean(vcl::GetOrdProp(*this, prop) != 0);
        else
          ACrate->NewFromDataType(core::dtString, prop->Name)->SetAsString(vcl::GetEnumProp(*this, prop));
        break;
      case vcl::tkFloat:
        ACrate->NewFromDataType(core::dtFloat, prop->Name)->SetAsFloat(vcl::GetFloatProp(*this, prop));
        break;
      case vcl::tkChar:
      case vcl::tkWChar:
        ACrate->NewFromDataType(core::dtString, prop->Name)
            ->SetAsString(vcl::String(1, static_cast<char16_t>(vcl::GetOrdProp(*this, prop))));
        break;
      case vcl::tkString:
      case vcl::tkLString:
      case vcl::tkWString:
      case vcl::tkUString:
        ACrate->NewFromDataType(core::dtString, prop->Name)->SetAsString(vcl::GetStrProp(*this, prop));
        break;
      case vcl::tkClass: {
        vcl::TObject* obj = vcl::GetObjectProp(*this, prop);
        if (!obj)
          throw EDescriptorObjectDataTypeIsNil(vcl::Format(SDescriptorObjectPropertyNil, {prop->Name}));
        if (auto* strings = dynamic_cast<vcl::TStrings*>(obj)) {
          ACrate->NewFromDataType(core::dtString, prop->Name)->SetAsString(strings->Text());
        } else if (auto* param = dynamic_cast<core::TQvParameter*>(obj)) {
          ACrate->NewFromDataType(core::dtVarBytes, prop->Name)->SetAsBytes(param->SaveToBytes());
        } else {
          throw EDescriptorUnsupportedObjectDataType(
              vcl::Format(SDescriptorObjectTypeUnsupported, {obj->ClassName(), prop->Name}));
        }
        break;
      }
      default:
        throw EDescriptorUnsuportedDataType(vcl::Format(SDescriptorPropertyTypeUnsupported, {prop->Name}));
    }
  }
}

// ---- TQvVersionStreamedDescriptor ----

vcl::Integer TQvVersionStreamedDescriptor::GetVersion() const { return 1; }
TQvRootKey TQvVersionStreamedDescriptor::GetRootKey() const { return TQvRootKey::ROOT; }
void TQvVersionStreamedDescriptor::ClearData() {}
void TQvVersionStreamedDescriptor::ReadFields(core::TQvReader&) {}
void TQvVersionStreamedDescriptor::WriteFields(core::TQvWriter&) const {}

bool TQvVersionStreamedDescriptor::Open(const vcl::String& AID, TQvTypeOpen ATypeOpen) {
  // An open that fails (no such key, or data that cannot be read) leaves a closed descriptor closed
  // without identifier, and an open one as it was: open on its key, with the data read there.
  const vcl::String id = FID;
  const TQvRootKey root = FDefaultRoot;
  const vcl::String key = FDefaultKey;
  const bool wasOpen = FIsOpen;
  const TQvTypeOpen typeOpen = FTypeOpen;
  vcl::TScopeExit restoreOnFailure([&] {
    if (!wasOpen) {
      FID.clear();
      return;
    }
    FID = id;
    FDefaultRoot = root;
    FDefaultKey = key;
    FIsOpen = true;
    FTypeOpen = typeOpen;
  });
  FID = AID;
  const bool opened = OpenParams(ATypeOpen, GetRootKey(), WithTrailingBackslash(DescriptorKey()) + AID);
  if (opened) restoreOnFailure.Dismiss();
  return opened;
}

bool TQvVersionStreamedDescriptor::Delete(const vcl::String& AID) {
  // An identifier that is no key name would delete the key holding every descriptor of the kind (an
  // empty one) or a key elsewhere: it names no descriptor.
  if (!IsReposKeyName(AID)) return false;
  return DeleteKey(WithTrailingBackslash(DescriptorKey()) + AID);
}

bool TQvVersionStreamedDescriptor::DeleteKey(const vcl::String& AKey) {
  TQvDescriptorRepositoryUse use(*this);
  TQvRepository& repos = Repository();
  repos.SetRootKey(GetRootKey());
  return repos.DeleteKey(AKey);
}

void TQvVersionStreamedDescriptor::ReadData(core::TQvReader& Reader) {
  TQvCustomDescriptor::ReadData(Reader);
  FReadVersion = Reader.ReadInteger();
  ReadFields(Reader);
}

void TQvVersionStreamedDescriptor::WriteData(core::TQvWriter& Writer) const {
  TQvCustomDescriptor::WriteData(Writer);
  Writer.WriteInteger(Version());
  WriteFields(Writer);
}

void TQvVersionStreamedDescriptor::DoRefresh() {
  vcl::Variant values;
  bool found = false;
  {
    TQvDescriptorRepositoryUse use(*this);
    found = Repository().ReadValuesEx(FDefaultKey, false, false, u"Data", values);
  }
  if (!found) {
    Close();
    return;
  }
  const vcl::Variant data = vcl::VarIsArray(values) ? vcl::VarArrayGet(values, {vcl::VarArrayLowBound(values, 1)})
                                                    : vcl::Variant();
  if (!vcl::VarIsArray(data)) {
    ClearData();
    return;
  }
  // Data that break off or hold a wrong value fail part-way through: the descriptor keeps what it
  // held before, not the fields read up to the damage beside the older ones.
  // (A class without a stream number reads nothing and so changes nothing.)
  vcl::Integer classID = 0;
  if (!core::TryGetPersistentClassID(ClassType(), classID)) {
    LoadFromVariant(data);
    return;
  }
  // A class that reads its whole form before it changes anything is left alone, with the very
  // items a caller may hold.
  const vcl::TBytes before = SaveToBytes();
  const vcl::Integer readVersion = FReadVersion;
  try {
    LoadFromVariant(data);
  } catch (...) {
    if (SaveToBytes() != before) LoadFromBytes(before);
    FReadVersion = readVersion;
    throw;
  }
}

void TQvVersionStreamedDescriptor::Flush() {
  // A closed descriptor (never opened, or closed by a refused write or a read that found no key) has
  // no key: the storage would take the empty key for its current one and get the data there.
  if (FDefaultKey.empty()) return;
  const vcl::Variant bytes = SaveToVariant();
  bool written = false;
  {
    TQvDescriptorRepositoryUse use(*this);
    written = Repository().WriteValuesEx(FDefaultKey, true, false, u"Data", vcl::VarArrayOf({bytes}));
  }
  if (!written) Close();
}

// ---- unit ----

void InitializeBackendDescriptorUnit() {
  vcl::PublishFields<TQvVersionStreamedDescriptor>(TQvVersionStreamedDescriptor::Fields);
}

void FinalizeBackendDescriptorUnit() { vcl::UnregisterPublished(TQvVersionStreamedDescriptor::StaticClass()); }

}  // namespace backend
