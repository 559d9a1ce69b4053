// Size constraints of controls.
#include "vcl/Controls.h"

#include "vcl/Exceptions.h"

namespace vcl {

namespace {

void CheckSize(Integer value) {
  if (value < 0) throw ERangeError(u"Range check error");
}

// Sets a minimum; a set maximum below it follows it up.
void SetMin(Integer value, Integer& min, Integer& max) {
  CheckSize(value);
  min = value;
  if (max > 0 && min > max) max = min;
}

// Sets a maximum; a minimum above it follows it down (0 lifts the maximum and leaves the minimum).
void SetMax(Integer value, Integer& min, Integer& max) {
  CheckSize(value);
  max = value;
  if (max > 0 && min > max) min = max;
}

}  // namespace

void TSizeConstraints::SetMinWidth(Integer Value) { SetMin(Value, FMinWidth, FMaxWidth); }
void TSizeConstraints::SetMinHeight(Integer Value) { SetMin(Value, FMinHeight, FMaxHeight); }
void TSizeConstraints::SetMaxWidth(Integer Value) { SetMax(Value, FMinWidth, FMaxWidth); }
void TSizeConstraints::SetMaxHeight(Integer Value) { SetMax(Value, FMinHeight, FMaxHeight); }

}  // namespace vcl
