// Evaluates untrusted expression text the way grids and reports evaluate what users typed: the bytes
// are read as UTF-8 and go through the condition, display and plain evaluation entry points. Any
// text must end in a value or an error result, never a crash, a hang or an exception of another
// kind than the class library's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "business/QRExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vcl::String text = vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  business::TQREvaluator e;
  (void)e.EvalCondition(text);
  (void)e.EvalDisplay(text, u"0.00");
  e.Prepare(text);
  (void)e.Value();
  (void)e.Value();  // a prepared queue runs again
  try {
    (void)e.AsString();
  } catch (const vcl::Exception&) {
    // an error result read as text raises by contract
  }
  return 0;
}
