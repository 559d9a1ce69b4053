// The base of the factories that create the dataset of a dynamic SQL. A factory gets its dynamic
// SQL on demand through an event (the hosting application's engine answers it), gives the
// persistence action that belongs to a dataset, and copies field values into the input parameters of
// a row buffer.
//
//   class TMyFactory : public TQvDynamicSQLDataSetFactory {
//     using TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory;
//     vcl::TDataSet* CreateDataset() override { return new TMyDataSet(DynSQL()); }
//   };
//   TMyFactory f([&](vcl::TObject*) { return engine; });
#pragma once

#include "base/Format.h"
#include "base/Interface.h"
#include "dynsql/DynamicSQLIntf.h"

namespace vcl {
class TField;
}
namespace backend {
class TQvInputRowBuffer;
}

namespace dynsql {

class TQvDynamicSQLDataSetFactory {
 public:
  /// Without an event or format settings.
  TQvDynamicSQLDataSetFactory() = default;
  /// With the event that hands out the dynamic SQL and a copy of the platform's format settings.
  explicit TQvDynamicSQLDataSetFactory(TQvOnGetDynamicSQLEvent AOnGetDynamicSQL);
  virtual ~TQvDynamicSQLDataSetFactory() = default;

  /// The event's answer for a null Sender, asked again on every call; nullptr without an event.
  vcl::IPtr<IQvDynamicSQL> DynSQL() const;
  /// Creates the dataset of the factory's dynamic SQL; the caller owns it.
  virtual vcl::TDataSet* CreateDataset() = 0;
  /// The persistence action of ADataSet's index in the dynamic SQL. Raises vcl::EInvalidOperation
  /// "The dataset factory has no dynamic SQL" when the event is missing or answers nothing.
  vcl::IPtr<business::IQvPersistAction> GetAction(const vcl::TDataSet* ADataSet) const;
  /// Appends AField's value to AInputParams as the input parameter AFieldName: texts as strings,
  /// integers as integers, floats, dates and times as floats (dtFloat), large integers as 64-bit
  /// integers; an empty field gives an empty (null) parameter of that type. Any other field type is
  /// an assertion failure.
  static void FieldDataToPsaInputParams(const vcl::TField& AField, const vcl::String& AFieldName,
                                        backend::TQvInputRowBuffer& AInputParams);

 protected:
  /// The platform's format settings taken at construction, for descendants.
  vcl::TFormatSettings FFS;

 private:
  TQvOnGetDynamicSQLEvent FOnGetDynamicSQL;
};

}  // namespace dynsql
