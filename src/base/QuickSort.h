// The class library's quicksort over positions L..R of any indexed container: the caller says how
// two positions compare and how they are exchanged, the pivot position follows its element as it
// moves. Not stable; equal elements may change places.
//
//   vcl::QuickSortRange(0, list.Count() - 1,
//                       [&](Integer i, Integer j) { return Compare(list[i], list[j]); },
//                       [&](Integer i, Integer j) { list.Exchange(i, j); });
//
// MergeSortWithin sorts a vector stably and stays within it whatever its comparison answers.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Types.h"

namespace vcl {

/// Sorts positions L..R (nothing for an empty range). ACompare(i, j) gives <0, 0 or >0;
/// AExchange(i, j) swaps two positions. With AExchangeSelf the exchange is also called when both
/// positions are the same (callers that count or watch every exchange rely on it).
template <class Compare, class Exchange>
void QuickSortRange(Integer L, Integer R, const Compare& ACompare, const Exchange& AExchange,
                    bool AExchangeSelf = false) {
  if (R < L) return;
  Integer I;
  do {
    I = L;
    Integer J = R;
    Integer P = L + (R - L) / 2;
    do {
      while (ACompare(I, P) < 0) ++I;
      while (ACompare(J, P) > 0) --J;
      if (I <= J) {
        if (I != J || AExchangeSelf) AExchange(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortRange(L, J, ACompare, AExchange, AExchangeSelf);
    L = I;
  } while (I < R);
}

/// Sorts AItems stably by ALess (true when its first argument goes before its second) with a merge
/// sort that only chooses between two candidates at each step: whatever ALess answers, also when it
/// is not an order, the sort ends and keeps every element (the standard sorts may step outside the
/// range for such a comparison).
template <class T, class Less>
void MergeSortWithin(std::vector<T>& AItems, const Less& ALess) {
  const size_t n = AItems.size();
  if (n < 2) return;
  std::vector<T> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi)
        buffer[k++] = ALess(AItems[j], AItems[i]) ? std::move(AItems[j++]) : std::move(AItems[i++]);
      while (i < mid) buffer[k++] = std::move(AItems[i++]);
      while (j < hi) buffer[k++] = std::move(AItems[j++]);
    }
    AItems.swap(buffer);
  }
}

}  // namespace vcl
