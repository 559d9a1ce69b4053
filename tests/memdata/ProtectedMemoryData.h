// An in-memory data set whose data protection hides the fields named in Hidden, for the tests of the
// controls and cells that show "*****" for a hidden value and never write it.
#pragma once

#include <algorithm>
#include <vector>

#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"

namespace memdatatest {

class TProtectedMemoryData : public cmpl::TRxMemoryData, public cmpl::IQvDatasetDataProtection {
 public:
  std::vector<vcl::String> Hidden;
  bool Accessible(const vcl::String& AFieldName, const vcl::String&) override {
    return std::find(Hidden.begin(), Hidden.end(), AFieldName) == Hidden.end();
  }
  bool AccessibleByField(vcl::TField* AField) override { return Accessible(AField->FieldName(), vcl::String()); }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

}  // namespace memdatatest
