// The dataset factory of dynamic SQL.
#include "dynsql/DynamicSQLDataSetFactory.h"

#include "backend/Data.h"
#include "business/ObjectSpaces.h"
#include "datasets/DBFields.h"
#include "runtime/QRLFormatSettings.h"

namespace dynsql {

TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory(TQvOnGetDynamicSQLEvent AOnGetDynamicSQL)
    : FFS(qrl::QRLFormatSettings::New()), FOnGetDynamicSQL(std::move(AOnGetDynamicSQL)) {}

vcl::IPtr<IQvDynamicSQL> TQvDynamicSQLDataSetFactory::DynSQL() const {
  return FOnGetDynamicSQL ? FOnGetDynamicSQL(nullptr) : nullptr;
}

vcl::IPtr<business::IQvPersistAction> TQvDynamicSQLDataSetFactory::GetAction(const vcl::TDataSet* ADataSet) const {
  const auto first = DynSQL();
  const auto second = DynSQL();
  if (!first || !second) throw vcl::EInvalidOperation(u"The dataset factory has no dynamic SQL");
  return first->GetSQLAction(second->IndexOfDataSet(ADataSet));
}

void TQvDynamicSQLDataSetFactory::FieldDataToPsaInputParams(const vcl::TField& AField, const vcl::String& AFieldName,
                                                            backend::TQvInputRowBuffer& AInputParams) {
  switch (AField.DataType()) {
    case vcl::ftString:
    case vcl::ftWideString:
      AInputParams.NewStrData(AFieldName, AField.AsString());
      break;
    case vcl::ftInteger:
      AInputParams.NewIntData(AFieldName, AField.AsInteger());
      break;
    case vcl::ftFloat:
    case vcl::ftDate:
    case vcl::ftTime:
    case vcl::ftDateTime:
      AInputParams.NewFloatData(AFieldName, AField.AsFloat(), core::dtFloat);
      break;
    case vcl::ftLargeint:
      AInputParams.NewInt64Data(AFieldName, AField.AsLargeInt());
      break;
    default:
      VCL_ASSERT_MSG(false, u"Field type without an input parameter form");
  }
}

}  // namespace dynsql
