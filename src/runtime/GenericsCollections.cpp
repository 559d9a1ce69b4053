// Messages and errors of the platform's generic collections.
#include "runtime/GenericsCollections.h"

namespace qrl {

// Fills the first two "%s" from left to right, class name first: "%s of %s" with "A" and "B" gives
// "A of B". A third "%s" or a lone "%" is copied unchanged, and inserted names are not searched
// for placeholders.
vcl::String FormatCollectionsMessage(vcl::StringView ATemplate, const vcl::String& AClassName,
                                     const vcl::String& ATypeName) {
  vcl::String result;
  const vcl::String* args[] = {&AClassName, &ATypeName};
  size_t next = 0;
  for (size_t i = 0; i < ATemplate.size(); ++i) {
    if (ATemplate[i] == u'%' && i + 1 < ATemplate.size() && ATemplate[i + 1] == u's' && next < 2) {
      result += *args[next++];
      ++i;
    } else {
      result += ATemplate[i];
    }
  }
  return result;
}

void RaiseDuplicateItem() { throw vcl::EListError(u"Duplicates not allowed"); }

void RaiseItemNotFound() { throw vcl::EListError(u"Item not found"); }

void RaiseNotImplemented() { throw vcl::ENotImplemented(u"not implemented"); }

}  // namespace qrl
