// The frame context container: the context objects a frame's creator passed, handed to the frame
// form as one object. Asked for an interface it does not implement itself, the container answers
// with the first of its objects, in the order they were added, that implements it:
//
//   container->Add({customer, period});
//   vcl::IPtr<IQvCustomer> c;
//   vcl::Supports<IQvCustomer>(container, c);   // c is customer's own interface
#pragma once

#include <vector>

#include "components/FrameIntf.h"
#include "runtime/QRLObjects.h"

namespace qcl {

class TQvFrameContextContainer : public qrl::TQvInterfacedObject, public IQvFrameContextContainer {
  VCL_CLASS(TQvFrameContextContainer, qrl::TQvInterfacedObject)
  VCL_IINTERFACE_FORWARD(qrl::TQvInterfacedObject)
 public:
  TQvFrameContextContainer() = default;

  /// The container's own interfaces first; otherwise the first item that supports iid answers
  /// with its own interface. Null items are skipped, and so is a container that is already being
  /// asked (containers holding each other).
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  /// Appends the items in order; the container itself is not one of its own contexts and is left
  /// out.
  void Add(const std::vector<vcl::IPtr<vcl::IInterface>>& AArray) override;

  /// The items in the order they were added, nulls included.
  const std::vector<vcl::IPtr<vcl::IInterface>>& Items() const noexcept { return FItems; }

 private:
  std::vector<vcl::IPtr<vcl::IInterface>> FItems;
  bool FAsking = false;  // its items are being asked
};

}  // namespace qcl
