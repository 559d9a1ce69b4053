#include "backend/DescriptorIterator.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace backend {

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
  FNamesLoaded = true;
  LoadNames();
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
  TQvRepository* repos = OpenFolder();
  if (!repos || !repos->KeyExists(AName)) return nullptr;
  std::unique_ptr<TQvCustomDescriptor> made(NewDescriptor());
  FCached = std::move(made);  // the former descriptor goes
  FCachedName = AName;
  FCachedKeyDeleted = false;
  return FCached.get();
}

std::unique_ptr<TQvCustomDescriptor> TQvCustomDescriptorIterator::GetUncachedDescriptor(const vcl::String& AName) {
  TQvRepository* repos = OpenFolder();
  if (!repos || !repos->KeyExists(AName)) return nullptr;
  return std::unique_ptr<TQvCustomDescriptor>(NewDescriptor());
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::NewItem(const vcl::String& AIdent) {
  EnsureNames();
  TQvRepository* repos = OpenFolder();
  if (!repos) return nullptr;
  if (repos->CreateKey(AIdent) && FNames->IndexOf(AIdent) < 0) FNames->Add(AIdent);
  return GetDescriptor(AIdent);
}

bool TQvCustomDescriptorIterator::DeleteItem(const vcl::String& AIdent) {
  EnsureNames();
  vcl::Integer index = FNames->IndexOf(AIdent);
  if (index < 0) return false;
  RootRepository().CloseKey();
  TQvRepository* repos = OpenFolder();
  if (!repos) return false;
  FNames->Delete(index);
  if (vcl::AnsiSameText(FCachedName, AIdent)) FCachedKeyDeleted = true;
  return repos->DeleteKey(AIdent);
}

bool TQvCustomDescriptorIterator::DeleteAllKey() {
  FNames->Clear();
  FNamesLoaded = true;
  FCachedKeyDeleted = true;
  TQvRepository& repos = RootRepository();
  repos.CloseKey();
  return repos.DeleteKey(FKey);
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
  FNames->Clear();
  FNamesLoaded = true;
  LoadNames();
}

void TQvCustomDescriptorIterator::CreateRepository(std::unique_ptr<TQvRepository>& ARepository) {
  if (ARepository) throw ERepositoryAlreadyAssigned(u"RepositoryAlreadyAssigned");
  ARepository = std::make_unique<TQvRepository>(FAppContext, true);
}

}  // namespace backend
