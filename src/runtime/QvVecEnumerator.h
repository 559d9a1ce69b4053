// The enumerator of the immutable vector: walks a shared item array from index 0 upward. The
// vector (which shares its array rather than copying it) hands it out from GetEnumerator.
#pragma once

#include <memory>
#include <vector>

#include "runtime/GenericsDefaults.h"

namespace qrl {

template <class T>
class TVecEnumerator {
 public:
  /// Keeps a reference to AItems; a null array enumerates nothing.
  explicit TVecEnumerator(std::shared_ptr<std::vector<T>> AItems) : FItems(std::move(AItems)) {}
  /// Advances when another item follows and returns True; otherwise False, staying put.
  Boolean MoveNext() {
    if (FItems && FIndex + 1 < static_cast<Integer>(FItems->size())) {
      ++FIndex;
      return true;
    }
    return false;
  }
  /// The item at the current index, after MoveNext returned True. Before that, or where the shared
  /// array no longer holds the item (emptied or shortened by its owner), "Argument out of range".
  const T& GetCurrent() const {
    if (!FItems || FIndex < 0 || static_cast<size_t>(FIndex) >= FItems->size()) RaiseArgumentOutOfRange();
    return (*FItems)[static_cast<size_t>(FIndex)];
  }

 private:
  std::shared_ptr<std::vector<T>> FItems;
  Integer FIndex = -1;
};

}  // namespace qrl
