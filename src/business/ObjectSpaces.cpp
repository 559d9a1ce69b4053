// The persist class of a business class and the object version through dynamic SQL.
#include "business/ObjectSpaces.h"

#include "backend/PersistDescriptor.h"
#include "qrl/QvApplicationContext.h"
#include "vcl/Exceptions.h"

namespace business {

vcl::TGUID GetPersistClassId(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& ACLSID) {
  VCL_ASSERT(AObjectSpace != nullptr);
  return backend::GetPersistClassId(vcl::IPtr<core::IQvObjectSpace>(AObjectSpace.get()), ACLSID);
}

bool CFxDynammicSqlClass::GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::String& ATableName,
                                           const vcl::String& AId, vcl::Integer& AObjVersion) {
  VCL_ASSERT(AObjectSpace != nullptr);
  const vcl::IPtr<IQvPersistClassObject> persistClass =
      AObjectSpace.As<IQvPersistenceService>()->GetPersistClassObject(PersistClsid);
  if (!persistClass) vcl::RaiseIntfCastError();
  const vcl::IPtr<IQvPersistAction> action =
      persistClass->GetPersistAction(VersionAction, true).As<IQvPersistAction>();
  if (!action) vcl::RaiseIntfCastError();
  backend::TQvInputRowBuffer* input = action->GetInputParams();
  input->NewStrData(u"@{TableName}", ATableName);
  input->NewStrData(u"ID", AId);
  action->Execute(true);
  if (!action->ReadLine()) return false;
  AObjVersion = action->GetReadBuffer()->GetIntData(0);
  return true;
}

bool CFxDynammicSqlClass::GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& APersistClsid,
                                           const vcl::String& AId, vcl::Integer& AObjVersion) {
  VCL_ASSERT(AObjectSpace != nullptr);
  const vcl::String table =
      backend::TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(qrl::GetGlobalAppContext(), APersistClsid);
  if (table.empty()) return false;
  return GetObjectVersion(AObjectSpace, table, AId, AObjVersion);
}

}  // namespace business
