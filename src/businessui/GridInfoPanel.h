// What a grid tells the status panel under it: whether it marks rows, and the number of records,
// the current one and the number marked. The multi-grid talks to its panel through this view; the
// platform's info panel (QvInfoGridPanel.h) implements it.
#pragma once

#include "base/Types.h"

namespace businessui {

/// The status panel a grid keeps current: record N of M and the number of marks.
class IQvGridInfoPanel {
 public:
  virtual ~IQvGridInfoPanel() = default;
  virtual void SetMultiSelect(bool AValue) = 0;
  /// AAllCount records, the current one AActual (its RecNo), ASelectedCount marked.
  virtual void SetCounts(vcl::Integer AAllCount, vcl::Integer AActual, vcl::Integer ASelectedCount) = 0;
};

}  // namespace businessui
