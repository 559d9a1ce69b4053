// Names against the rule in definitions and lambdas.
#include "runtime/Breaks.h"

#include <algorithm>
#include <vector>

void TCounter::Add(int32_t count) {  // found
  total += count;
}

int32_t Largest(const std::vector<int32_t>& AValues) {
  return *std::max_element(AValues.begin(), AValues.end(),
                           [](int32_t a, int32_t B) { return a < B; });  // found
}

void Visit(std::vector<TCounter*>& AList, void (*AVisit)(TCounter& item)) {  // found
  for (TCounter* counter : AList) AVisit(*counter);
}
