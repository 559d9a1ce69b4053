// The platform's string list.
#include "runtime/QRLStringList.h"

#include "base/Exceptions.h"

namespace qrl {

bool TQRLStringList::FindComparer(vcl::StringView S, vcl::Integer& Index, IComparerString* AComparer) const {
  VCL_ASSERT(AComparer != nullptr);
  bool found = false;
  vcl::Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const vcl::Integer mid = lo + (hi - lo) / 2;
    const vcl::Integer c = AComparer->Compare(Get(mid), S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo to mid, one above the new hi, ends the loop at this match. With dupAccept the
        // search goes on to the left, and lo stops at the first equal line.
        if (Duplicates() != vcl::dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

}  // namespace qrl
