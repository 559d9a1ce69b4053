// Rows of a data dataset whose LOCKED field data protection hides from the user.
#pragma once

#include "dynsql/DataRows.h"
#include "memdata/DataSetIntf.h"

namespace protectedtest {

// The dataset answers for its own protection: callers obtain the interface through QueryInterface,
// then ask by field name or by field.
class TProtectedRows : public dynsql_test::TDataRows, public cmpl::IQvDatasetDataProtection {
 public:
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    if (AIID == cmpl::IQvDatasetDataProtection::IID) {
      *AObj = static_cast<cmpl::IQvDatasetDataProtection*>(this);
      return vcl::S_OK;
    }
    return vcl::E_NOINTERFACE;
  }
  // No references are counted, so an interface pointer handed out above must not outlive the
  // object.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  // The second argument plays no part; the name alone decides.
  bool Accessible(const vcl::String& AFieldName, const vcl::String&) override { return AFieldName != u"LOCKED"; }
  bool AccessibleByField(vcl::TField* AField) override { return AField->FieldName() != u"LOCKED"; }
};

}  // namespace protectedtest
