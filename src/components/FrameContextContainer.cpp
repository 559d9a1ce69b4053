// The frame context container.
#include "components/FrameContextContainer.h"

namespace qcl {

vcl::HRESULT TQvFrameContextContainer::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQvFrameContextContainer::IID) {
    *AObj = static_cast<IQvFrameContextContainer*>(this);
    AddRef();
    return vcl::S_OK;
  }
  // Whatever the base class answers never reaches the items.
  if (qrl::TQvInterfacedObject::QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
  *AObj = nullptr;
  // With A holding B and B holding A, a query on A asks B, which asks A again. This ends that
  // round, and B goes on to its next item.
  if (FAsking) return vcl::E_NOINTERFACE;  // asked again through an item that holds it
  FAsking = true;
  vcl::HRESULT result = vcl::E_NOINTERFACE;
  for (const vcl::IPtr<vcl::IInterface>& item : FItems)
    if (item && item->QueryInterface(AIid, AObj) == vcl::S_OK) {
      result = vcl::S_OK;
      break;
    }
  // Reached on a hit as well as a miss, since the loop only breaks. Otherwise later queries would
  // skip the items.
  FAsking = false;
  return result;
}

void TQvFrameContextContainer::Add(const std::vector<vcl::IPtr<vcl::IInterface>>& AArray) {
  for (const vcl::IPtr<vcl::IInterface>& item : AArray)
    if (!item || !vcl::SameObject(item.get(), static_cast<IQvFrameContextContainer*>(this))) FItems.push_back(item);
}

}  // namespace qcl
