#include "business/DataProtectionClassDescriptors.h"

#include "base/Format.h"
#include "core/Persistent.h"
#include "runtime/QRLGuid.h"

namespace business {

namespace {
vcl::String ClassKey(const vcl::TGUID& AClassID, const vcl::String& AKey) {
  return vcl::Format(AKey, {qrl::QRLGuid::Pack(AClassID)});
}
}  // namespace

bool TQvDataProtectionClassDescriptor::Open(const vcl::TGUID& AClassID, backend::TQvTypeOpen TypeOpen,
                                            const vcl::String& AKey) {
  // The identifier is the packed class: a descriptor read back knows which class it stores (and is
  // read at all, as descriptors without an identifier read nothing).
  SetID(qrl::QRLGuid::Pack(AClassID));
  const bool opened = OpenParams(TypeOpen, backend::TQvRootKey::ROOT, ClassKey(AClassID, AKey));
  if (!opened) SetID({});
  return opened;
}

bool TQvDataProtectionClassDescriptor::Delete(const vcl::TGUID& AClassID, const vcl::String& AKey) {
  backend::TQvDescriptorRepositoryUse use(*this);
  backend::TQvRepository& repos = Repository();
  repos.SetRootKey(backend::TQvRootKey::ROOT);
  return repos.DeleteKey(ClassKey(AClassID, AKey));
}

void InitializeDataProtectionClassDescriptorsUnit() {
  core::RegisterPersistentClass(kDataProtectionClassDescriptorID, TQvDataProtectionClassDescriptor::StaticClass());
}

void FinalizeDataProtectionClassDescriptorsUnit() {
  core::UnRegisterPersistentClass(TQvDataProtectionClassDescriptor::StaticClass());
}

}  // namespace business
