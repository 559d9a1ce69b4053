// Test support of the platform data grid over an object dataset: numbered objects of one class (field
// ID 1..n, identifiers "000000000n") shown through their monikers, in an object space double.
#pragma once

#include <vector>

#include "business/BusinessDataDoubles.h"
#include "business/BusinessDoubles.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "runtime/QRLGuid.h"

namespace gridtest {

/// An object dataset of TObject objects (a business-data double made from a field plan) in Space.
template <class TObject>
struct TObjectRows {
  const vcl::TGUID Class = vcl::GuidOf("{5E0A7C31-2B4D-4F6E-8A19-3C7D2E4B6F81}");
  const std::vector<business::test::TFieldPlan> Fields{{u"ID", core::dtInteger, 0, {business::fkPersistent}, u""}};
  vcl::IPtr<business::test::TObjectSpaceDouble> Space = vcl::New<business::test::TObjectSpaceDouble>();
  std::vector<vcl::IPtr<TObject>> Objects;
  dynsql::TQvObjectDataSet People;

  /// ACount objects in a space of AContext; the dataset open on the first.
  void Open(vcl::Integer ACount, const vcl::IPtr<qrl::IQvApplicationContext>& AContext) {
    Space->AppContext = AContext;
    Space->Dummies[Class] = vcl::New<business::test::TBusinessDataDouble>(Fields);
    for (vcl::Integer id = 1; id <= ACount; ++id) {
      Objects.push_back(vcl::New<TObject>(Fields));
      Objects.back()->OID = u"000000000" + vcl::IntToStr(id);
      Objects.back()->Values.ParamByName(u"ID")->SetAsInteger(id);
    }
    People.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(Class));
    People.OnGetObjectSpace = FGetSpace.Method();
    People.OnOpen = FOnOpen.Method();
    People.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    People.Open();
  }

 private:
  dynsql_test::THandler<vcl::IPtr<business::IQvObjectSpace>(vcl::TObject*)> FGetSpace{
      [this](vcl::TObject*) { return vcl::IPtr<business::IQvObjectSpace>(Space); }};
  dynsql_test::THandler<void(vcl::TDataSet*)> FOnOpen{[this](vcl::TDataSet*) {
    for (auto& o : Objects) People.AddMoniker(business::test::TBusinessMonikerDouble::Of(o));
  }};
};

}  // namespace gridtest
