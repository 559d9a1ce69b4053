// Controls of the class library, as far as the platform's non-visual code needs them: the size
// constraints a form or control keeps (its minimum and maximum width and height).
//
//   vcl::TSizeConstraints c;
//   c.SetMinWidth(900);   // 0 means no constraint
#pragma once

#include "vcl/Object.h"
#include "vcl/Types.h"

namespace vcl {

/// Minimum and maximum width and height of a control, in pixels; 0 means unconstrained. Raising a
/// minimum above a set maximum raises the maximum with it; lowering a maximum below a set minimum
/// lowers the minimum with it.
class TSizeConstraints : public TObject {
  VCL_CLASS(TSizeConstraints, TObject)
 public:
  TSizeConstraints() = default;

  Integer MinWidth() const noexcept { return FMinWidth; }
  Integer MinHeight() const noexcept { return FMinHeight; }
  Integer MaxWidth() const noexcept { return FMaxWidth; }
  Integer MaxHeight() const noexcept { return FMaxHeight; }

  /// Each setter raises ERangeError "Range check error" for a negative value and changes nothing.
  void SetMinWidth(Integer Value);
  void SetMinHeight(Integer Value);
  void SetMaxWidth(Integer Value);
  void SetMaxHeight(Integer Value);

 private:
  Integer FMinWidth = 0;
  Integer FMinHeight = 0;
  Integer FMaxWidth = 0;
  Integer FMaxHeight = 0;
};

}  // namespace vcl
