#include "core/Qorva.h"

#include "base/Exceptions.h"

namespace core {

vcl::IPtr<IQvContext> CloneContextWithClass(const vcl::IPtr<IQvContext>& AContext) {
  VCL_ASSERT_MSG(AContext, u"CloneContextWithClass needs a context");
  vcl::IPtr<IQvContext> clone = AContext->Clone(clCompany);
  // A context that gives no clone would leave the dialog without one: refuse it here, clearly.
  VCL_ASSERT_MSG(clone, u"The context gave no clone");
  clone.As<IQvContextInternal>()->SetClassId(CQvDialogContextClassId);
  return clone;
}

vcl::IPtr<IQvContext> CreateContextFromCache(const vcl::IPtr<vcl::IInterface>& ACache) {
  vcl::IPtr<IQvCompanyCache> company;
  if (vcl::Supports(ACache, company)) return company->CreateContext();
  vcl::IPtr<IQvCentralCache> central;
  if (vcl::Supports(ACache, central)) return central->CreateContext();
  return nullptr;
}

}  // namespace core
