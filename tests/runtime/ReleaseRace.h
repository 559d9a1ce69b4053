// A race of releases for the tests of the reference-counted bases: two threads drop the two
// references of each object at the same moment, so that the last two releases run together.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/Interface.h"

namespace releaserace {

/// Makes ARounds objects with AMake, takes a second reference to each, then lets two threads drop
/// the first and the second references, meeting before each object so that both drops of one
/// object run at once.
template <class I, class Make>
void DropLastTwoReferencesAtOnce(int ARounds, Make AMake) {
  std::vector<vcl::IPtr<I>> first(ARounds), second(ARounds);
  for (int i = 0; i < ARounds; ++i) {
    first[i] = AMake();
    second[i] = first[i];
  }
  std::atomic<int> ready{0};
  auto drop = [&ready, ARounds](std::vector<vcl::IPtr<I>>& AMine) {
    for (int i = 0; i < ARounds; ++i) {
      ready.fetch_add(1);
      while (ready.load() < 2 * (i + 1)) {
      }
      AMine[i] = nullptr;
    }
  };
  std::thread a(drop, std::ref(first)), b(drop, std::ref(second));
  a.join();
  b.join();
}

}  // namespace releaserace
