// The class library's quicksort over positions L..R of any indexed container: the caller says how
// two positions compare and how they are exchanged, the pivot position follows its element as it
// moves. Not stable; equal elements may change places.
//
//   vcl::QuickSortRange(0, list.Count() - 1,
//                       [&](Integer i, Integer j) { return Compare(list[i], list[j]); },
//                       [&](Integer i, Integer j) { list.Exchange(i, j); });
#pragma once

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

}  // namespace vcl
