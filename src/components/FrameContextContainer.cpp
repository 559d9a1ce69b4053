// The frame context container.
#include "components/FrameContextContainer.h"

namespace qcl {

vcl::HRESULT TQvFrameContextContainer::QueryInterface(const vcl::TGUID& iid, void** obj) noexcept {
  if (iid == IQvFrameContextContainer::IID) {
    *obj = static_cast<IQvFrameContextContainer*>(this);
    AddRef();
    return vcl::S_OK;
  }
  if (qrl::TQvInterfacedObject::QueryInterface(iid, obj) == vcl::S_OK) return vcl::S_OK;
  for (const vcl::IPtr<vcl::IInterface>& item : fItems)
    if (item && item->QueryInterface(iid, obj) == vcl::S_OK) return vcl::S_OK;
  *obj = nullptr;
  return vcl::E_NOINTERFACE;
}

void TQvFrameContextContainer::Add(const std::vector<vcl::IPtr<vcl::IInterface>>& AArray) {
  fItems.insert(fItems.end(), AArray.begin(), AArray.end());
}

}  // namespace qcl
