// The persist class of a business class.
#include "business/ObjectSpaces.h"

#include "vcl/Exceptions.h"

namespace business {

vcl::TGUID GetPersistClassId(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& ACLSID) {
  VCL_ASSERT(AObjectSpace != nullptr);
  return backend::GetPersistClassId(vcl::IPtr<core::IQvObjectSpace>(AObjectSpace.get()), ACLSID);
}

}  // namespace business
