// The reference-counted load cache of business objects.
#include "business/BusinessObjectLoadCache.h"

namespace business {

vcl::IPtr<IQvBusinessObjectLoadCache> TQvBusinessObjectLoadCache::New() {
  return vcl::IPtr<IQvBusinessObjectLoadCache>(vcl::New<TQvBusinessObjectLoadCache>());
}

}  // namespace business
