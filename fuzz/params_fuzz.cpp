// Loads a parameter tree from untrusted bytes, the way the driver loads the properties blob the host
// hands back. The first byte picks the road: the object stream (even), or the super stream (odd),
// which may lead to the rows stream. A tree that loads is saved again, and saving what that gives
// back must give the same bytes (a load never produces a tree that saves differently twice).
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/Streams.h"
#include "core/Params.h"

namespace {

bool Init() {
  core::InitializeParamsUnit();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = Init();
  (void)initialized;
  if (size == 0) return 0;
  const bool super = (data[0] & 1) != 0;
  vcl::TBytes bytes(data + 1, data + size);
  core::TQvParameters tree;
  try {
    vcl::TBytesStream in(bytes);
    if (super)
      tree.LoadFromSuperStream(in);
    else
      tree.LoadFromStream(in);
  } catch (const std::exception&) {
    return 0;  // refused input: the error is the expected outcome
  }
  // What loaded must save, and a second round must be byte-identical.
  const vcl::TBytes once = tree.SaveToBytes();
  core::TQvParameters again;
  again.LoadFromBytes(once);
  if (again.SaveToBytes() != once) __builtin_trap();
  // (The trees themselves may differ: a lone surrogate in a text written as UTF-8 reads back as
  // U+FFFD, so only the saved bytes are compared.)
  try {
    (void)tree.Text();  // may refuse a node without a text (QvError 9)
    (void)tree.ShowValues();
  } catch (const std::exception&) {
  }
  return 0;
}
