// The business-object model's seams: the structure-manager entry and the persistence class of a
// business class.
#include "backend/BusinessModel.h"

#include <mutex>
#include <shared_mutex>

#include "business/ObjectSpaces.h"
#include "vcl/Exceptions.h"

namespace backend {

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

vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                            const vcl::TGUID& AClsid) {
  VCL_ASSERT(AObjectSpace);
  return AObjectSpace.As<business::IQvObjectSpace>()->GetDummyObject(AClsid);
}

vcl::TGUID GetPersistClassId(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClassId) {
  vcl::IPtr<IQvBusinessObject> dummy = GetDummyObject(AObjectSpace, AClassId);
  if (!dummy) vcl::RaiseIntfCastError();
  return dummy.As<IQvPersistenceInfo>()->GetPersistClassId();
}

}  // namespace backend
