// Names against the rule, each on a line the check must report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TCounter {
 public:
  void Add(int32_t count);  // found
  void Rename(const std::u16string& AName, bool* changed);  // found
  TCounter* Next() const { return fNext; }  // found

 protected:
  int32_t total = 0;  // found
  std::function<void(int32_t)> onChange;  // found

 private:
  TCounter* fNext = nullptr;  // found
  mutable int32_t FReads = 0, FWrites = 0;
};

struct TRecord {
  int32_t Count = 0;
  int32_t fOld = 0;  // found

 private:
  bool dirty = false;  // found
};
