// An in-memory data set whose data protection hides the field named Hidden, for the tests of the
// controls and cells that show "*****" for a hidden value and never write it.
#pragma once

#include <utility>

#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"

namespace memdatatest {

/// Its field named Hidden is inaccessible (Accessible and AccessibleByField false); every other
/// field, and every field while Hidden is empty, is accessible. It answers IQvDatasetDataProtection;
/// its lifetime is its owner's.
class TProtectedMemoryData : public cmpl::TRxMemoryData, public cmpl::IQvDatasetDataProtection {
 public:
  explicit TProtectedMemoryData(vcl::String AHidden = {}) : Hidden(std::move(AHidden)) {}

  vcl::String Hidden;

  bool Accessible(const vcl::String& AFieldName, const vcl::String&) override {
    return Hidden.empty() || AFieldName != Hidden;
  }
  bool AccessibleByField(vcl::TField* AField) override { return Accessible(AField->FieldName(), vcl::String()); }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    if (AIID == cmpl::IQvDatasetDataProtection::IID) {
      *AObj = static_cast<cmpl::IQvDatasetDataProtection*>(this);
      return vcl::S_OK;
    }
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

}  // namespace memdatatest
