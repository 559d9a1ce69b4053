// Doubles for the tests of data-aware controls: an in-memory dataset that hides one field from the
// user (data protection), and a counter of the notifications an event hears.
#pragma once

#include <utility>

#include "cmpl/DataSetIntf.h"
#include "cmpl/RxMemDS.h"
#include "vcl/Classes.h"
#include "vcl/DBFields.h"

namespace qcltest {

/// An in-memory dataset whose field named Hidden is inaccessible (Accessible and AccessibleByField
/// false); every other field, and every field while Hidden is empty, is accessible. It answers
/// IQvDatasetDataProtection; its lifetime is its owner's.
class TProtectedDataDouble : public cmpl::TRxMemoryData, public cmpl::IQvDatasetDataProtection {
 public:
  explicit TProtectedDataDouble(vcl::String AHidden = {}) : Hidden(std::move(AHidden)) {}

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

/// Counts the notifications it hears: Event() is a TNotifyEvent that adds one to Count.
struct TNotifyCounter : vcl::TObject {
  int Count = 0;
  void Heard(vcl::TObject*) { ++Count; }
  vcl::TNotifyEvent Event() { return vcl::TNotifyEvent(this, &TNotifyCounter::Heard); }
};

}  // namespace qcltest
