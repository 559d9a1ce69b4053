#include "backend/DescriptorIterator.h"

#include "base/Exceptions.h"

namespace backend {

TQvCustomDescriptorIterator::TQvCustomDescriptorIterator(TAppContext AAppContext, vcl::TClass ADescriptorClass,
                                                         TQvDescriptorFactory AFactory, const vcl::String& AKey,
                                                         TQvCustomDescriptor* AOwner)
    : fAppContext(std::move(AAppContext)),
      fDescriptorClass(ADescriptorClass),
      fFactory(AFactory),
      fKey(AKey),
      fOwner(AOwner),
      fNames(std::make_unique<vcl::TStringList>()) {
  VCL_ASSERT(fAppContext);
}

TQvCustomDescriptorIterator::~TQvCustomDescriptorIterator() = default;

void TQvCustomDescriptorIterator::EnsureNames() {
  if (fNamesLoaded) return;
  fNamesLoaded = true;
  LoadNames();
}

const vcl::TStrings& TQvCustomDescriptorIterator::Names() {
  EnsureNames();
  return *fNames;
}

vcl::Integer TQvCustomDescriptorIterator::Count() { return Names().Count(); }

TQvCustomDescriptor* TQvCustomDescriptorIterator::Items(vcl::Integer AIndex) {
  return GetDescriptor(Names().Strings(AIndex));
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::NewDescriptor() {
  return fFactory ? fFactory(fAppContext) : CreateDefaultDescriptor();
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::GetDescriptor(const vcl::String& AName) {
  if (fCached && fCachedName == AName) return fCached.get();
  if (!Repository().KeyExists(AName)) return nullptr;
  std::unique_ptr<TQvCustomDescriptor> made(NewDescriptor());
  fCached = std::move(made);  // the former descriptor goes
  fCachedName = AName;
  return fCached.get();
}

std::unique_ptr<TQvCustomDescriptor> TQvCustomDescriptorIterator::GetUncachedDescriptor(const vcl::String& AName) {
  if (!Repository().KeyExists(AName)) return nullptr;
  return std::unique_ptr<TQvCustomDescriptor>(NewDescriptor());
}

TQvCustomDescriptor* TQvCustomDescriptorIterator::NewItem(const vcl::String& AIdent) {
  EnsureNames();
  if (Repository().CreateKey(AIdent) && fNames->IndexOf(AIdent) < 0) fNames->Add(AIdent);
  return GetDescriptor(AIdent);
}

bool TQvCustomDescriptorIterator::DeleteItem(const vcl::String& AIdent) {
  EnsureNames();
  vcl::Integer index = fNames->IndexOf(AIdent);
  if (index < 0) return false;
  fNames->Delete(index);
  TQvRepository& repos = RootRepository();
  repos.CloseKey();
  return Repository().DeleteKey(AIdent);
}

bool TQvCustomDescriptorIterator::DeleteAllKey() {
  fNames->Clear();
  fNamesLoaded = true;
  TQvRepository& repos = RootRepository();
  repos.CloseKey();
  return repos.DeleteKey(fKey);
}

TQvRepository& TQvCustomDescriptorIterator::RootRepository() {
  if (!fRepository) {
    CreateRepository(fRepository);
    fRepository->SetRootKey(TQvRootKey::ROOT);
  }
  return *fRepository;
}

TQvRepository& TQvCustomDescriptorIterator::Repository() {
  TQvRepository& repos = RootRepository();
  repos.SetRootKey(TQvRootKey::ROOT);
  repos.OpenKey(fKey, true);
  return repos;
}

void TQvCustomDescriptorIterator::Refresh() {
  fCached.reset();
  fCachedName.clear();
  fNames->Clear();
  fNamesLoaded = true;
  LoadNames();
}

void TQvCustomDescriptorIterator::CreateRepository(std::unique_ptr<TQvRepository>& ARepository) {
  if (ARepository) throw ERepositoryAlreadyAssigned(u"RepositoryAlreadyAssigned");
  ARepository = std::make_unique<TQvRepository>(fAppContext, true);
}

}  // namespace backend
