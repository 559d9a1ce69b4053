// The frame context container.
#include "components/FrameContextContainer.h"

namespace qcl {

vcl::HRESULT TQvFrameContextContainer::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQvFrameContextContainer::IID) {
    *AObj = static_cast<IQvFrameContextContainer*>(this);
    AddRef();
    return vcl::S_OK;
  }
  if (qrl::TQvInterfacedObject::QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
  for (const vcl::IPtr<vcl::IInterface>& item : FItems)
    if (item && item->QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

void TQvFrameContextContainer::Add(const std::vector<vcl::IPtr<vcl::IInterface>>& AArray) {
  FItems.insert(FItems.end(), AArray.begin(), AArray.end());
}

}  // namespace qcl
