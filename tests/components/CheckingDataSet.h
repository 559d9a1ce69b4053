// An in-memory data set that checks typed characters per field, for the tests of the edits bound to
// it: one string field, digits refused there, every field asked remembered.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Utf.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"

namespace qcltest {

/// One open string field AFieldName with an appended record; IsValidChar refuses digits in it.
class TCheckingData : public cmpl::TRxMemoryData, public cmpl::IQvValidationCharObject {
 public:
  explicit TCheckingData(vcl::String AFieldName) : FFieldName(std::move(AFieldName)) {
    FieldDefs().Add(FFieldName, vcl::ftString, 20);
    Open();
    Append();
  }
  /// The field names asked about, in order.
  std::vector<std::string> Asked;
  bool IsValidChar(const vcl::String& AFieldName, vcl::Char AKey) override {
    Asked.push_back(vcl::StringToUtf8(AFieldName));
    return !(AFieldName == FFieldName && AKey >= u'0' && AKey <= u'9');
  }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 private:
  vcl::String FFieldName;
};

}  // namespace qcltest
