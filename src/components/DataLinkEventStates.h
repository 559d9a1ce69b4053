// The small state set with which a data-aware control knows that it runs inside its own handling
// of a data-link event (so that a state change made there is not written back to the field).
#pragma once

#include "base/Object.h"
#include "base/Types.h"

namespace qcl {

class TQvDataLinkEventStates : public vcl::TObject {
  VCL_CLASS(TQvDataLinkEventStates, vcl::TObject)
 public:
  enum TQvDataEvent : vcl::Byte { desDataChange = 0 };

  /// An empty set.
  TQvDataLinkEventStates() = default;
  /// Includes AState.
  void Add(TQvDataEvent AState) noexcept { FState |= Bit(AState); }
  /// Excludes AState.
  void Remove(TQvDataEvent AState) noexcept { FState &= static_cast<vcl::Byte>(~Bit(AState)); }
  bool Contains(TQvDataEvent AState) const noexcept { return (FState & Bit(AState)) != 0; }

 private:
  static constexpr vcl::Byte Bit(TQvDataEvent AState) noexcept { return static_cast<vcl::Byte>(1u << AState); }
  vcl::Byte FState = 0;
};

}  // namespace qcl
