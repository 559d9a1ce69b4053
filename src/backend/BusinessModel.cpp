// The business-object model's seam: the installed model and what entity queries ask of it.
#include "backend/BusinessModel.h"

#include <mutex>
#include <shared_mutex>

#include "base/Exceptions.h"
#include "base/ModuleInit.h"

namespace backend {

namespace {

struct TBusinessModelEntry {
  std::shared_mutex Lock;
  TQvBusinessModel Model;
};

// Not destroyed as a static (a model installed at load may be asked after the static objects of
// other units are gone); the module's release frees it.
TBusinessModelEntry& Entry() { return vcl::ModuleLifetime<TBusinessModelEntry>(); }

TQvBusinessModel Installed() {
  TBusinessModelEntry& e = Entry();
  std::shared_lock lock(e.Lock);
  return e.Model;
}

}  // namespace

TQvBusinessModel SetBusinessModel(const TQvBusinessModel& AModel) {
  TBusinessModelEntry& e = Entry();
  std::unique_lock lock(e.Lock);
  TQvBusinessModel previous = e.Model;
  e.Model = AModel;
  return previous;
}

vcl::IPtr<IEntity> GetDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClsid) {
  VCL_ASSERT(AObjectSpace);
  const TQvBusinessModel model = Installed();
  if (!model.DummyObject) vcl::RaiseIntfCastError();
  return model.DummyObject(AObjectSpace, AClsid);
}

vcl::TGUID PersistClassOf(const vcl::IPtr<vcl::IInterface>& ADummy) {
  if (!ADummy) vcl::RaiseIntfCastError();
  return ADummy.As<IQvPersistenceInfo>()->GetPersistClassId();
}

vcl::TGUID GetPersistClassId(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClassId) {
  return PersistClassOf(vcl::IPtr<vcl::IInterface>(GetDummyObject(AObjectSpace, AClassId)));
}

TQvFieldLink FindFieldLink(const vcl::TGUID& AClassId, const vcl::String& AName, vcl::TGUID& ALinked) {
  const TQvBusinessModel model = Installed();
  if (!model.FieldLink) return TQvFieldLink::NoFields;
  return model.FieldLink(AClassId, AName, ALinked);
}

}  // namespace backend
