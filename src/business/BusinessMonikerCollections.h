// A collection of monikers of the host: the rows of a business object's collection field, added by
// identifier, object, moniker, row buffer or parameters, and handed out in several forms.
#pragma once

#include <functional>

#include "backend/Data.h"
#include "backend/DbTypes.h"
#include "base/Classes.h"
#include "base/Contnrs.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "business/BusinessObjects.h"
#include "core/Params.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QRLFunctional.h"

namespace data {
// A declaration is enough here, because the type is named only inside a counted pointer parameter;
// code that calls through that pointer needs the full definition.
struct IQvInterfaceList;
}

namespace business {

struct IQvKeysDefinition;
struct IQvObjectSpace;

/// Selects monikers for an enumerator: true keeps the moniker.
using TQvBusinessMonikerFilter = std::function<bool(const vcl::IPtr<IQvBusinessMoniker>&)>;

/// An enumerator over the monikers of a collection; its operations belong to the host.
struct IQvBusinessMonikerEnumerator : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ACA79AB1-DC02-4EC8-8506-2D189FABC0B6}");

 protected:
  // Protected and not virtual, so a holder cannot delete the enumerator through this interface;
  // its lifetime goes by the counted references.
  ~IQvBusinessMonikerEnumerator() = default;
};

// Every operation is pure virtual, so a method added here must also be implemented in each
// concrete collection before it can be created. Operations on one row take an integer index, and
// many have a counterpart for the whole collection, such as Unbind and UnbindAll or Save and
// SaveAll.
struct IQvBusinessMonikerCollection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A4CB9D40-2883-11D2-950D-0000E8D78F59}");
  using TMonikers = vcl::IPtr<qrl::IQvList<vcl::IPtr<IQvBusinessMoniker>>>;
  using TObjects = vcl::IPtr<qrl::IQvList<vcl::IPtr<IQvBusinessObject>>>;

  // The filter is a std::function and may be empty; calling an empty one throws
  // std::bad_function_call, so an implementation has to test it before use.
  virtual vcl::IPtr<IQvBusinessMonikerEnumerator> GetEnumerator(const TQvBusinessMonikerFilter& AFilter) = 0;
  virtual bool GetConnected() = 0;
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace() = 0;
  // Takes a plain IInterface although GetObjectSpace returns IQvObjectSpace, so the compiler
  // accepts an interface of another kind here and the implementation has to obtain the type it
  // needs.
  virtual void ConnectToObjectSpace(const vcl::IPtr<vcl::IInterface>& AObjectSpace) = 0;
  virtual vcl::TGUID GetCLSID() = 0;
  virtual void Unbind(vcl::Integer Index) = 0;
  virtual void UnbindAll() = 0;
  virtual void Save(vcl::Integer Index) = 0;
  virtual void SaveAll() = 0;
  virtual void DeleteAll() = 0;
  virtual void MarkForDeleteAll() = 0;
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::Integer GetCountOfNotDeleted() = 0;
  virtual bool GetExistsNotDeleted() = 0;
  // The Add methods that take an existing identifier, object, moniker or set of values return an
  // integer, while the two AddNewObject forms return the object itself.
  virtual vcl::Integer AddOID(const vcl::String& AOID) = 0;
  virtual vcl::Integer AddObject(const vcl::IPtr<IQvBusinessObject>& AObject) = 0;
  virtual vcl::Integer AddMoniker(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) = 0;
  virtual vcl::IPtr<IQvBusinessObject> AddNewObject() = 0;
  virtual vcl::IPtr<IQvBusinessObject> AddNewObjectWithoutIdentity() = 0;
  virtual vcl::Integer AddRecord(const backend::TQvCustomRowBuffer& ABuffer) = 0;
  virtual vcl::Integer AddEntityValues(const vcl::IPtr<backend::IEntityValues>& AValues) = 0;
  virtual vcl::Integer AddParams(const core::TQvParameters* AParams) = 0;
  // Passed as a raw pointer, without the counted reference that AddObject receives; the signature
  // alone does not keep the instance alive.
  virtual vcl::Integer AddInstance(qrl::TQvCOMObject* AInstance) = 0;
  virtual vcl::Integer IndexOfOID(const vcl::String& AOID) = 0;
  virtual vcl::Integer IndexOfObject(const vcl::IPtr<IQvBusinessObject>& AObject) = 0;
  virtual vcl::Integer IndexOfMoniker(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) = 0;
  virtual void Remove(vcl::Integer Index) = 0;
  virtual void RemoveAll() = 0;
  virtual vcl::Integer GetLastSender() = 0;
  virtual vcl::IPtr<IQvBusinessObject> GetBusinessObjectByOID(const vcl::String& AOID) = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> GetFirstBusinessMoniker() = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> GetLastBusinessMoniker() = 0;
  virtual vcl::IPtr<IQvBusinessObject> GetFirstBusinessObject() = 0;
  virtual vcl::IPtr<IQvBusinessObject> GetLastBusinessObject() = 0;
  // Reports through its arguments besides the result: AErrorIndex and AValidations are references,
  // so the caller must supply variables for both, and AErrors is a list the caller provides.
  virtual bool ValidateAll(bool AValidateAll, vcl::TStrings* AErrors, vcl::Integer& AErrorIndex,
                           qrl::CoreTypes::TVec<TValidationRec>& AValidations) = 0;
  virtual void Clear() = 0;
  virtual void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& AKeysDefinition) = 0;
  virtual vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() = 0;
  virtual bool GetHasAnyNotDeletedRow() = 0;
  virtual void DisableUnique() = 0;
  virtual void FillBusinesObjectList(const vcl::IPtr<data::IQvInterfaceList>& AList) = 0;
  // The list is a raw pointer supplied by the caller, whereas FillBusinesObjectList takes a
  // counted interface list, so the two kinds of list cannot be interchanged.
  virtual void FillBusinesObjectListByPosition(vcl::TInterfaceList* AList, bool AWithDeleted) = 0;
  virtual void FillBusinesMonikerListByKey(const vcl::String& AKey, vcl::TInterfaceList* AList, bool AWithDeleted) = 0;
  // AWithDeleted has no default value in this or the following list methods, so each caller has to
  // choose.
  virtual TMonikers GetBusinesMonikerList(bool AWithDeleted) = 0;
  virtual TObjects GetBusinesObjectList(bool AWithDeleted) = 0;
  virtual TObjects GetBusinesObjectList(const vcl::String& AKey, bool AWithDeleted) = 0;
  // Despite its name this hands out IQvDataRow references, not IQvBusinessObject ones as the
  // GetBusinesObjectList overloads do; GetFirstPositionedRow uses the same row type.
  virtual vcl::IPtr<qrl::IQvList<vcl::IPtr<IQvDataRow>>> GetBusinesObjectListByPosition(bool AWithDeleted) = 0;
  virtual TMonikers GetBusinessMonikerListByPosition(bool AWithDeleted) = 0;
  virtual vcl::IPtr<IQvDataRow> GetFirstPositionedRow(bool AWithDeleted) = 0;
  virtual vcl::String GetOID(vcl::Integer Index) = 0;
  virtual bool GetBinded(vcl::Integer Index) = 0;
  virtual vcl::IPtr<IQvBusinessObject> GetBusinessObject(vcl::Integer Index) = 0;
  virtual bool GetIsNull(vcl::Integer AIndex) = 0;
  virtual vcl::String GetDisplayName(vcl::Integer Index) = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> GetBusinessMoniker(vcl::Integer AIndex) = 0;
  // Absence has two levels here: the TMaybe may hold no value, or hold a counted pointer that is
  // null. Test both before using the query.
  virtual qrl::CoreTypes::TMaybe<vcl::IPtr<backend::IEntityQuery>> GetEntityQuery() = 0;
  // Takes the same wrapped type that GetEntityQuery returns, so a result can be handed on
  // unchanged, also when it holds no value.
  virtual void SetEntityQuery(const qrl::CoreTypes::TMaybe<vcl::IPtr<backend::IEntityQuery>>& AValue) = 0;
  virtual bool IsChange() = 0;
  virtual bool IsAnyBinded() = 0;

 protected:
  ~IQvBusinessMonikerCollection() = default;
};

}  // namespace business
