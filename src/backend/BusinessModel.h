// The business-object model as entity queries see it: the template object of a business class (as
// an entity), its persistence class, and the classes its persistent object-link fields link to.
//
// The model lives above the backend, in the object layer (src/business): the object layer installs
// its answers when it loads (SetBusinessModel) and takes them back when it unloads; tests install
// their own. The backend knows no more of business objects than what is declared here.
//
//   vcl::TGUID persist = GetPersistClassId(objectSpace, clsid);   // through the template object
//   vcl::TGUID linked;
//   if (FindFieldLink(clsid, u"Firm", linked) == TQvFieldLink::Link) ...
#pragma once

#include "backend/DbTypes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/Qorva.h"

namespace backend {

/// The persistence information of a business object.
struct IQvPersistenceInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26E1-ACF9-11D1-950D-0000E8D78F59}");
  /// The persistence class of the object's business class.
  virtual vcl::TGUID GetPersistClassId() = 0;

 protected:
  ~IQvPersistenceInfo() = default;
};

/// What a field of a business class is to entity queries.
enum class TQvFieldLink {
  NoFields,  // the class has no fields structure (or no model is installed)
  NoLink,    // the class has no field of that name, or the field is not a persistent object link
  Link,      // the field is a persistent object link
};

/// The object layer's answers to entity queries: two plain functions, which may be called from any
/// thread.
struct TQvBusinessModel {
  /// The template object of the business class AClsid in AObjectSpace (assigned), as an entity; null
  /// when the object space has none. Raises EIntfCastError when the object space is not one of the
  /// object layer's.
  vcl::IPtr<IEntity> (*DummyObject)(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                    const vcl::TGUID& AClsid) = nullptr;
  /// What the field AName (letter case ignored) of the business class AClassId is; with Link,
  /// ALinked is the class it links to.
  TQvFieldLink (*FieldLink)(const vcl::TGUID& AClassId, const vcl::String& AName, vcl::TGUID& ALinked) = nullptr;
};

/// Installs AModel as the process's business-object model (an empty record removes it) and returns
/// the one installed before.
TQvBusinessModel SetBusinessModel(const TQvBusinessModel& AModel);

/// Installs a model for the life of the object and puts the previous one back when it ends.
class TQvScopedBusinessModel {
 public:
  explicit TQvScopedBusinessModel(const TQvBusinessModel& AModel) : FPrevious(SetBusinessModel(AModel)) {}
  ~TQvScopedBusinessModel() { SetBusinessModel(FPrevious); }
  TQvScopedBusinessModel(const TQvScopedBusinessModel&) = delete;
  TQvScopedBusinessModel& operator=(const TQvScopedBusinessModel&) = delete;

 private:
  TQvBusinessModel FPrevious;
};

/// The template object of AClsid in AObjectSpace, as an entity. An unassigned object space fails an
/// assertion; with no model installed, or an object space that is not one of the object layer's,
/// raises EIntfCastError.
vcl::IPtr<IEntity> GetDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClsid);

/// The persistence class of the business class AClassId: asks the class's template object for its
/// persistence information. Fails as GetDummyObject does; a template object without persistence
/// information (or none at all) raises EIntfCastError.
vcl::TGUID GetPersistClassId(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClassId);

/// The persistence class that the template object ADummy's information names; raises EIntfCastError
/// when ADummy is null or has no persistence information.
vcl::TGUID PersistClassOf(const vcl::IPtr<vcl::IInterface>& ADummy);

/// What the field AName of the business class AClassId is to entity queries (the installed model's
/// answer; NoFields when none is installed).
TQvFieldLink FindFieldLink(const vcl::TGUID& AClassId, const vcl::String& AName, vcl::TGUID& ALinked);

}  // namespace backend
