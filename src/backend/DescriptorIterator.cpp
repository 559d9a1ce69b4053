#include "backend/DescriptorIterator.h"

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"

namespace backend {

namespace {

/// Whether AName can name one sub-key of the folder: an empty name would be the folder itself and a
/// path another key (above the folder or below another item).
bool IsItemName(const vcl::String& AName) { return !AName.empty() && AName.find(u'\\') == vcl::String::npos; }

}  // namespace

TQvCustomDescriptorIterator::TQvCustomDescriptorIterator(TAppContext AAppContext, vcl::TClass ADescriptorClass,
                                                         TQvDescriptorFactory AFactory, const vcl::String& AKey,
                                                         TQvCustomDescriptor* AOwner)
    : FAppContext(std::move(AAppContext)),
      FDescriptorClass(ADescriptorClass),
      FFactory(AFactory),
      FKey(AKey),
      FOwner(AOwner),
      FNames(std::make_unique<vcl::TStringList>()) {
  VCL_ASSERT(FAppContext);
}

TQvCustomDescriptorIterator::~TQvCustomDescriptorIterator() = default;

void TQvCustomDescriptorIterator::EnsureNames() {
  if (FNamesLoaded) return;
  ReadNames();
}

void TQvCustomDescriptorIterator::ReadNames() {
  FNames->Clear();
  FNamesLoaded = true;
  // A read that fails (the repository's connection lost) is tried again at the next use: the
  // iterator does not go on with none or some of the names.
  vcl::TScopeExit failed([this] {
    FNames->Clear();
    FNamesLoaded = false;
  });
  LoadNames();
  failed.Dismiss();
}

const vcl::TStrings& TQvCustomDescriptorIterator::Names() {
  EnsureNames();
  return *FNames;
}

vcl::Integer TQvCustomDescriptorIterator::Count() { return Names().Count(); }

TQvCustomDescriptor* TQvCustomDescriptorIterator::Items(vcl::Integer AIndex) {
  return GetDescriptor(Names().Strings(AIndex));
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::NewDescriptor() {
  return FFactory ? FFactory(FAppContext) : CreateDefaultDescriptor();
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::GetDescriptor(const vcl::String& AName) {
  if (FCached && !FCachedKeyDeleted && FCachedName == AName) return FCached.get();
  if (!IsItemName(AName)) return nullptr;
  TQvRepository* repos = OpenFolder();
  if (!repos || !repos->KeyExists(AName)) return nullptr;
  std::unique_ptr<TQvCustomDescriptor> made(NewDescriptor());
  FCached = std::move(made);  // the former descriptor goes
  FCachedName = AName;
  FCachedKeyDeleted = false;
  return FCached.get();
}

std::unique_ptr<TQvCustomDescriptor> TQvCustomDescriptorIterator::GetUncachedDescriptor(const vcl::String& AName) {
  if (!IsItemName(AName)) return nullptr;
  TQvRepository* repos = OpenFolder();
  if (!repos || !repos->KeyExists(AName)) return nullptr;
  return std::unique_ptr<TQvCustomDescriptor>(NewDescriptor());
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::NewItem(const vcl::String& AIdent) {
  if (!IsItemName(AIdent)) return nullptr;
  EnsureNames();
  TQvRepository* repos = OpenFolder();
  if (!repos) return nullptr;
  if (repos->CreateKey(AIdent) && FNames->IndexOf(AIdent) < 0) FNames->Add(AIdent);
  return GetDescriptor(AIdent);
}

bool TQvCustomDescriptorIterator::DeleteItem(const vcl::String& AIdent) {
  if (!IsItemName(AIdent)) return false;
  EnsureNames();
  vcl::Integer index = FNames->IndexOf(AIdent);
  if (index < 0) return false;
  RootRepository().CloseKey();
  TQvRepository* repos = OpenFolder();
  // A delete the repository refuses (or fails on) leaves the name listed and its descriptor handed out.
  if (!repos || !repos->DeleteKey(AIdent)) return false;
  FNames->Delete(index);
  if (vcl::AnsiSameText(FCachedName, AIdent)) FCachedKeyDeleted = true;
  return true;
}

bool TQvCustomDescriptorIterator::DeleteAllKey() {
  TQvRepository& repos = RootRepository();
  repos.CloseKey();
  if (!repos.DeleteKey(FKey)) return false;
  FNames->Clear();
  FNamesLoaded = true;
  FCachedKeyDeleted = true;
  return true;
}

TQvRepository& TQvCustomDescriptorIterator::RootRepository() {
  if (!FRepository) {
    CreateRepository(FRepository);
    FRepository->SetRootKey(TQvRootKey::ROOT);
  }
  return *FRepository;
}

TQvRepository& TQvCustomDescriptorIterator::Repository() {
  OpenFolder();
  return RootRepository();
}

TQvRepository* TQvCustomDescriptorIterator::OpenFolder() {
  TQvRepository& repos = RootRepository();
  repos.SetRootKey(TQvRootKey::ROOT);
  // Where the folder cannot be opened the repository stands at its top, whose keys are no items.
  return repos.OpenKey(FKey, true) ? &repos : nullptr;
}

void TQvCustomDescriptorIterator::Refresh() {
  FCached.reset();
  FCachedName.clear();
  ReadNames();
}

void TQvCustomDescriptorIterator::CreateRepository(std::unique_ptr<TQvRepository>& ARepository) {
  if (ARepository) throw ERepositoryAlreadyAssigned(u"RepositoryAlreadyAssigned");
  ARepository = std::make_unique<TQvRepository>(FAppContext, true);
}

}  // namespace backend
