// Bookmark lists and object bookmarks.
#include "components/DataSetIntf.h"

#include <algorithm>
#include <cstring>

#include "components/ComponentsTexts.h"

namespace qcl {

// Orders bookmark lists by a caller's comparison and recovers the object pointer stored in an
// object bookmark. The comparison must be consistent, as the standard sort requires.
void TQvBookmarks::Sort(const TComparison& AComparison) {
  std::stable_sort(begin(), end(),
                   [&](const vcl::TBookmark& A, const vcl::TBookmark& B) { return AComparison(A, B) < 0; });
}

vcl::TObject* CFxBookmark::BookmarkToObject(const vcl::TBookmark& AInput) {
  if (AInput.size() != sizeof(vcl::TObject*)) throw EQvDataSetException(SBookmarkSizeMismatch);
  vcl::TObject* object = nullptr;
  // The length check above keeps this copy within the bookmark's bytes.
  std::memcpy(&object, AInput.data(), sizeof object);
  return object;
}

}  // namespace qcl
