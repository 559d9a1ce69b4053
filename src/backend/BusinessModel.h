// The business-object model as entity queries see it: template objects of an object space, the
// persistence information of a business object, the fields structure of a business class and the
// global structure manager that hands it out.
//
// The object layer (src/business) owns the declarations, which are header-only; this unit names them
// for the backend and adds the few routines entity queries need:
//
//   vcl::TGUID persist = GetPersistClassId(objectSpace, clsid);   // through the template object
//   StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& m) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "backend/DbTypes.h"
#include "business/BusinessObjects.h"
#include "business/BusinessStructure.h"
#include "core/Qorva.h"
#include "vcl/Guid.h"
#include "vcl/Interface.h"
#include "vcl/Types.h"

namespace backend {

/// The kinds of a business field, their set and the field's record: the object layer's declarations.
using business::PQvBusinessFieldDescRecord;
using business::TQvBusinessFieldDescRecord;
using business::TQvBusinessFieldKind;
using business::TQvBusinessFieldKinds;
using enum business::TQvBusinessFieldKind;

/// A business object (the template object of a class is one): the object layer's declaration.
using business::IQvBusinessObject;

/// The persistence information of a business object.
struct IQvPersistenceInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26E1-ACF9-11D1-950D-0000E8D78F59}");
  /// The persistence class of the object's business class.
  virtual vcl::TGUID GetPersistClassId() = 0;

 protected:
  ~IQvPersistenceInfo() = default;
};

/// The fields structure of a business class and the global structure manager that hands it out:
/// the object layer's declarations.
using business::IQvBOFieldsStructure;
using business::IQvStructureManager;

/// The access entry to the global structure manager.
class StructureManager {
 public:
  StructureManager() = delete;
  using TProc = std::function<void(const vcl::IPtr<IQvStructureManager>&)>;
  /// Calls AProc with the global structure manager when one is registered; does nothing otherwise.
  /// Readers may run at the same time; Register waits for them.
  static void Read(const TProc& AProc);
  /// Calls AProc with the global structure manager, also when none is registered (AProc then gets
  /// null); no reader runs meanwhile.
  static void Write(const TProc& AProc);
  /// Makes AManager the global structure manager (none removes it). The structure-manager unit
  /// registers its manager at load and removes it at unload.
  static void Register(vcl::IPtr<IQvStructureManager> AManager);
};

/// The template object of AClsid in AObjectSpace. Raises EIntfCastError when the object space is not
/// one of the object layer's (it lacks business::IQvObjectSpace); an unassigned object space fails
/// an assertion.
vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                            const vcl::TGUID& AClsid);

/// The persistence class of the business class AClassId: asks the class's template object for its
/// persistence information. An unassigned object space fails an assertion; a template object
/// without persistence information (or none at all) raises EIntfCastError.
vcl::TGUID GetPersistClassId(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClassId);

}  // namespace backend
