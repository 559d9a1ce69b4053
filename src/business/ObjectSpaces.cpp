// The persist class of a business class and the object version through dynamic SQL.
#include "business/ObjectSpaces.h"

#include "backend/PersistDescriptor.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "business/BusinessStructure.h"
#include "business/BusinessTexts.h"
#include "core/QvError.h"
#include "runtime/QvApplicationContext.h"

namespace business {

namespace {

// Links business classes to the persistence layer and reads object versions from it. EntityModel
// hands the backend two callbacks, one that fetches a class's template object and one that tells
// whether a named field links to another class. GetPersistClassId has the backend derive the
// persist class from such a template object. A version can be asked for by table name or by
// persist class; the second way looks up the table name and then joins the first, which fills,
// executes and reads a persistence action.
vcl::IPtr<backend::IEntity> ModelDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                             const vcl::TGUID& AClsid) {
  return vcl::IPtr<backend::IEntity>(AObjectSpace.As<IQvObjectSpace>()->GetDummyObject(AClsid));
}

backend::TQvFieldLink ModelFieldLink(const vcl::TGUID& AClassId, const vcl::String& AName, vcl::TGUID& ALinked) {
  vcl::IPtr<IQvBOFieldsStructure> structure;
  StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& AManager) {
    void* p = nullptr;
    AManager->GetStructure(AClassId, IQvBOFieldsStructure::IID, &p);
    // The cast from the untyped pointer holds only because the IID requested above names this same
    // interface; the two must be changed together.
    if (p) structure = vcl::IPtr<IQvBOFieldsStructure>::Adopt(static_cast<IQvBOFieldsStructure*>(p));
  });
  // NoFields means the class has no fields structure at all; an unknown field, or one that is no
  // link, gives NoLink instead.
  if (!structure) return backend::TQvFieldLink::NoFields;
  PQvBusinessFieldDescRecord desc = nullptr;
  if (!structure->FindDescByName(AName, desc) || !desc) return backend::TQvFieldLink::NoLink;
  // Both kinds are required, so an object link that is not persistent is reported as no link.
  if (!desc->Kind.Contains(fkPersistent) || !desc->Kind.Contains(fkObjectLink)) return backend::TQvFieldLink::NoLink;
  // Written for a real link only; with the other results the caller's value stays as it was.
  ALinked = desc->CLSID;
  return backend::TQvFieldLink::Link;
}

}  // namespace

vcl::TGUID GetPersistClassId(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& ACLSID) {
  VCL_ASSERT(AObjectSpace != nullptr);
  return backend::PersistClassOf(vcl::IPtr<vcl::IInterface>(AObjectSpace->GetDummyObject(ACLSID)));
}

backend::TQvBusinessModel EntityModel() { return {&ModelDummyObject, &ModelFieldLink}; }

bool CFxDynammicSqlClass::GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::String& ATableName,
                                           const vcl::String& AId, vcl::Integer& AObjVersion) {
  VCL_ASSERT(AObjectSpace != nullptr);
  // The table name fills a macro of the statement's text: it must be a name, not SQL.
  if (!CFxStructure::ValidateNameForSQL(ATableName))
    throw core::QvError(qeInvalidTableName, vcl::Format(SInvalidTableName, {ATableName}), core::esSerious);
  const vcl::IPtr<IQvPersistClassObject> persistClass =
      AObjectSpace.As<IQvPersistenceService>()->GetPersistClassObject(PersistClsid);
  if (!persistClass) vcl::RaiseIntfCastError();
  const vcl::IPtr<IQvPersistAction> action =
      persistClass->GetPersistAction(VersionAction, true).As<IQvPersistAction>();
  if (!action) vcl::RaiseIntfCastError();
  // The row buffer is obtained from the action and not released here. Both values must be in it
  // before Execute runs.
  backend::TQvInputRowBuffer* input = action->GetInputParams();
  input->NewStrData(u"@{TableName}", ATableName);
  input->NewStrData(u"ID", AId);
  action->Execute(true);
  // Moves to the first result row, so it has to succeed before the read buffer is used.
  if (!action->ReadLine()) return false;
  AObjVersion = action->GetReadBuffer()->GetIntData(0);
  return true;
}

bool CFxDynammicSqlClass::GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& APersistClsid,
                                           const vcl::String& AId, vcl::Integer& AObjVersion) {
  // Checked here as well, since the early return for a class without a table would otherwise let
  // an unassigned object space pass unnoticed.
  VCL_ASSERT(AObjectSpace != nullptr);
  const vcl::String table =
      backend::TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(qrl::GetGlobalAppContext(), APersistClsid);
  if (table.empty()) return false;
  // A table name taken from a descriptor goes through the same name check as one given by a
  // caller, and can raise the same error.
  return GetObjectVersion(AObjectSpace, table, AId, AObjVersion);
}

}  // namespace business
