// The dataset factory of dynamic SQL.
#include "dynsql/DynamicSQLDataSetFactory.h"

#include "backend/Data.h"
#include "business/ObjectSpaces.h"
#include "datasets/DBFields.h"
#include "runtime/QRLFormatSettings.h"

namespace dynsql {

// Ties a dataset factory to a dynamic SQL it does not hold itself: the event is asked at each use,
// and its answer lives only as long as the caller's pointer. GetAction builds on DynSQL and throws
// when that yields nothing. FieldDataToPsaInputParams uses no factory state and carries one field
// value into a row buffer.
TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory(TQvOnGetDynamicSQLEvent AOnGetDynamicSQL)
    : FFS(qrl::QRLFormatSettings::New()), FOnGetDynamicSQL(std::move(AOnGetDynamicSQL)) {}

vcl::IPtr<IQvDynamicSQL> TQvDynamicSQLDataSetFactory::DynSQL() const {
  return FOnGetDynamicSQL ? FOnGetDynamicSQL(nullptr) : nullptr;
}

vcl::IPtr<business::IQvPersistAction> TQvDynamicSQLDataSetFactory::GetAction(const vcl::TDataSet* ADataSet) const {
  const auto first = DynSQL();
  // The event is asked twice: the index comes from the second answer and is used on the first, so
  // both must number their datasets alike.
  const auto second = DynSQL();
  if (!first || !second) throw vcl::EInvalidOperation(u"The dataset factory has no dynamic SQL");
  return first->GetSQLAction(second->IndexOfDataSet(ADataSet));
}

void TQvDynamicSQLDataSetFactory::FieldDataToPsaInputParams(const vcl::TField& AField, const vcl::String& AFieldName,
                                                            backend::TQvInputRowBuffer& AInputParams) {
  // An empty field gives an empty parameter, never a 0, an empty text or day zero in its place.
  const bool isNull = AField.IsNull();
  switch (AField.DataType()) {
    case vcl::ftString:
    case vcl::ftWideString:
      AInputParams.NewStrDataN(AFieldName, backend::TMaybe<vcl::String>::Create(isNull, AField.AsString()));
      break;
    case vcl::ftInteger:
      AInputParams.NewIntDataN(AFieldName, backend::TMaybe<vcl::Integer>::Create(isNull, AField.AsInteger()));
      break;
    case vcl::ftFloat:
    case vcl::ftDate:
    case vcl::ftTime:
    case vcl::ftDateTime:
      // A date with time is a floating-point day count, so noon adds 0.5 and one case serves all
      // four types.
      AInputParams.NewFloatDataN(AFieldName, backend::TMaybe<double>::Create(isNull, AField.AsFloat()), core::dtFloat);
      break;
    case vcl::ftLargeint:
      AInputParams.NewInt64DataN(AFieldName, backend::TMaybe<vcl::Int64>::Create(isNull, AField.AsLargeInt()));
      break;
    default:
      VCL_ASSERT_MSG(false, u"Field type without an input parameter form");
  }
}

}  // namespace dynsql
