// A business moniker collection of the host over a list of monikers, for the tests of the layers
// that show or change an object's rows: count, monikers and objects by position, adding a new object
// (made by NewObject) and removing one; every other operation raises ENotImplemented.
//
//   auto rows = vcl::New<business::test::TMonikerCollectionDouble>();
//   rows->Monikers.push_back(business::test::TBusinessMonikerDouble::Of(line));
#pragma once

#include <functional>
#include <vector>

#include "business/BusinessDoubles.h"
#include "business/BusinessMonikerCollections.h"

namespace business::test {

// Stands in for a business moniker collection by keeping its rows in a public vector that tests
// may fill directly or through AddMoniker and AddNewObject. A row's index is its position in that
// vector, and the reading methods fetch the moniker there and pass the question on to it. Objects
// are not stored separately: they are reached through their monikers. A test must set NewObject
// before anything calls AddNewObject, while the class identifier and object space are handed back
// just as the test set them.
class TMonikerCollectionDouble : public vcl::TInterfacedObject, public IQvBusinessMonikerCollection {
  VCL_CLASS(TMonikerCollectionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBusinessMonikerCollection)
 public:
  // Holds a counted reference to each row's moniker. Entries should not be null, since the methods
  // that read an OID or object call through them without a check.
  std::vector<vcl::IPtr<IQvBusinessMoniker>> Monikers;
  // All zeros until a test sets it; it is not compared with the class of the monikers added.
  vcl::TGUID CLSID{};
  // Null until a test sets it, and GetObjectSpace then returns null as well.
  vcl::IPtr<IQvObjectSpace> ObjectSpace;
  /// Makes the object of AddNewObject (which appends its moniker).
  std::function<vcl::IPtr<IQvBusinessObject>()> NewObject;

  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return ObjectSpace; }
  vcl::TGUID GetCLSID() override { return CLSID; }
  // Counts every moniker in the vector, whatever state its object is in, deleted or not.
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(Monikers.size()); }
  // Returns the position of the appended moniker: with two rows already held, the count becomes 3
  // and the result is 2. Adding the same moniker twice gives two rows.
  vcl::Integer AddMoniker(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) override {
    Monikers.push_back(AMoniker);
    return GetCount() - 1;
  }
  vcl::IPtr<IQvBusinessObject> AddNewObject() override {
    // Runs before the vector is touched, so if the callback throws, no row is left behind. An
    // empty NewObject throws std::bad_function_call here.
    vcl::IPtr<IQvBusinessObject> object = NewObject();
    // The same object goes into the moniker and back to the caller, so IndexOfObject can find the
    // new row by pointer.
    Monikers.push_back(TBusinessMonikerDouble::Of(object));
    return object;
  }
  // Compares interface pointers, not OIDs, so another object with an equal OID does not match. The
  // first matching row wins, and a null AObject matches the first moniker that has no object. Each
  // moniker is asked for its object until one matches.
  vcl::Integer IndexOfObject(const vcl::IPtr<IQvBusinessObject>& AObject) override {
    for (size_t i = 0; i < Monikers.size(); ++i)
      if (Monikers[i]->GetBusinessObject().get() == AObject.get()) return static_cast<vcl::Integer>(i);
    return -1;
  }
  // Index must lie between 0 and GetCount() - 1, because erase does not check it. Later rows move
  // down by one: after Remove(0), the former row 1 is row 0, so a loop that removes several rows
  // should run from the end. Only the vector's reference is dropped; a moniker held elsewhere
  // lives on.
  void Remove(vcl::Integer Index) override { Monikers.erase(Monikers.begin() + Index); }
  // at() throws std::out_of_range for a bad position. A negative Index is caught too, since the
  // cast turns -1 into the largest size_t value.
  vcl::String GetOID(vcl::Integer Index) override { return Monikers.at(static_cast<size_t>(Index))->GetOID(); }
  // Asks the moniker on each call and keeps no result, so a moniker bound to another object later
  // is reflected at once.
  vcl::IPtr<IQvBusinessObject> GetBusinessObject(vcl::Integer Index) override {
    return Monikers.at(static_cast<size_t>(Index))->GetBusinessObject();
  }
  vcl::IPtr<IQvBusinessMoniker> GetBusinessMoniker(vcl::Integer AIndex) override {
    return Monikers.at(static_cast<size_t>(AIndex));
  }

  // ---- the rest
  vcl::IPtr<IQvBusinessMonikerEnumerator> GetEnumerator(const TQvBusinessMonikerFilter& AFilter) override { qrl::QRLSystem::NotImplemented(); }
  // Functions with a result have no return statement here, so they depend on NotImplemented()
  // raising and not coming back.
  bool GetConnected() override { qrl::QRLSystem::NotImplemented(); }
  void ConnectToObjectSpace(const vcl::IPtr<vcl::IInterface>& AObjectSpace) override { qrl::QRLSystem::NotImplemented(); }
  void Unbind(vcl::Integer Index) override { qrl::QRLSystem::NotImplemented(); }
  void UnbindAll() override { qrl::QRLSystem::NotImplemented(); }
  void Save(vcl::Integer Index) override { qrl::QRLSystem::NotImplemented(); }
  void SaveAll() override { qrl::QRLSystem::NotImplemented(); }
  void DeleteAll() override { qrl::QRLSystem::NotImplemented(); }
  void MarkForDeleteAll() override { qrl::QRLSystem::NotImplemented(); }
  // Raises instead of falling back on GetCount, which makes no distinction for deleted rows.
  vcl::Integer GetCountOfNotDeleted() override { qrl::QRLSystem::NotImplemented(); }
  bool GetExistsNotDeleted() override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer AddOID(const vcl::String& AOID) override { qrl::QRLSystem::NotImplemented(); }
  // To add an existing object, a test wraps it in a moniker and uses AddMoniker or the vector.
  vcl::Integer AddObject(const vcl::IPtr<IQvBusinessObject>& AObject) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObject> AddNewObjectWithoutIdentity() override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer AddRecord(const backend::TQvCustomRowBuffer& ABuffer) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer AddEntityValues(const vcl::IPtr<backend::IEntityValues>& AValues) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer AddParams(const core::TQvParameters* AParams) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer AddInstance(qrl::TQvCOMObject* AInstance) override { qrl::QRLSystem::NotImplemented(); }
  // Lookup by OID or by moniker is not offered; IndexOfObject is the one search that works.
  vcl::Integer IndexOfOID(const vcl::String& AOID) override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer IndexOfMoniker(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) override { qrl::QRLSystem::NotImplemented(); }
  // Raises like Clear; a test that needs an empty collection clears Monikers itself.
  void RemoveAll() override { qrl::QRLSystem::NotImplemented(); }
  vcl::Integer GetLastSender() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObject> GetBusinessObjectByOID(const vcl::String& AOID) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMoniker> GetFirstBusinessMoniker() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessMoniker> GetLastBusinessMoniker() override { qrl::QRLSystem::NotImplemented(); }
  // Raises even when rows exist; GetBusinessObject(0) reaches the same row by position.
  vcl::IPtr<IQvBusinessObject> GetFirstBusinessObject() override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvBusinessObject> GetLastBusinessObject() override { qrl::QRLSystem::NotImplemented(); }
  // The raise comes before AErrorIndex, AErrors or AValidations is touched, so they keep the
  // caller's values.
  bool ValidateAll(bool AValidateAll, vcl::TStrings* AErrors, vcl::Integer& AErrorIndex, qrl::CoreTypes::TVec<TValidationRec>& AValidations) override { qrl::QRLSystem::NotImplemented(); }
  void Clear() override { qrl::QRLSystem::NotImplemented(); }
  // No keys definition is stored, so code under test that sets or reads one stops with an error
  // rather than going on without keys.
  void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& AKeysDefinition) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() override { qrl::QRLSystem::NotImplemented(); }
  bool GetHasAnyNotDeletedRow() override { qrl::QRLSystem::NotImplemented(); }
  void DisableUnique() override { qrl::QRLSystem::NotImplemented(); }
  void FillBusinesObjectList(const vcl::IPtr<data::IQvInterfaceList>& AList) override { qrl::QRLSystem::NotImplemented(); }
  void FillBusinesObjectListByPosition(vcl::TInterfaceList* AList, bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  void FillBusinesMonikerListByKey(const vcl::String& AKey, vcl::TInterfaceList* AList, bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  TMonikers GetBusinesMonikerList(bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  TObjects GetBusinesObjectList(bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  TObjects GetBusinesObjectList(const vcl::String& AKey, bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<qrl::IQvList<vcl::IPtr<IQvDataRow>>> GetBusinesObjectListByPosition(bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  TMonikers GetBusinessMonikerListByPosition(bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  vcl::IPtr<IQvDataRow> GetFirstPositionedRow(bool AWithDeleted) override { qrl::QRLSystem::NotImplemented(); }
  bool GetBinded(vcl::Integer Index) override { qrl::QRLSystem::NotImplemented(); }
  bool GetIsNull(vcl::Integer AIndex) override { qrl::QRLSystem::NotImplemented(); }
  vcl::String GetDisplayName(vcl::Integer Index) override { qrl::QRLSystem::NotImplemented(); }
  qrl::CoreTypes::TMaybe<vcl::IPtr<backend::IEntityQuery>> GetEntityQuery() override { qrl::QRLSystem::NotImplemented(); }
  void SetEntityQuery(const qrl::CoreTypes::TMaybe<vcl::IPtr<backend::IEntityQuery>>& AValue) override { qrl::QRLSystem::NotImplemented(); }
  bool IsChange() override { qrl::QRLSystem::NotImplemented(); }
  bool IsAnyBinded() override { qrl::QRLSystem::NotImplemented(); }
};

}  // namespace business::test
