#include "backend/DescriptorIterator.h"

#include "vcl/Exceptions.h"

namespace backend {

TQvCustomDescriptorIterator::TQvCustomDescriptorIterator(TAppContext AAppContext, vcl::TClass ADescriptorClass,
                                                         const vcl::String& AKey)
    : fAppContext(std::move(AAppContext)),
      fDescriptorClass(ADescriptorClass),
      fKey(AKey),
      fNames(std::make_unique<vcl::TStringList>()) {
  VCL_ASSERT(fAppContext);
}

TQvCustomDescriptorIterator::~TQvCustomDescriptorIterator() = default;

TQvRepository& TQvCustomDescriptorIterator::Repository() {
  if (!fRepository) {
    fRepository = std::make_unique<TQvRepository>(fAppContext, true);
    fRepository->SetRootKey(TQvRootKey::ROOT);
  }
  return *fRepository;
}

}  // namespace backend
