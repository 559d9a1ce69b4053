// IQvDisposable: objects that release what they hold on an explicit Dispose, before their last
// reference goes (contexts, project extensions, event handlers). Breaks reference cycles.
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"

namespace qrl {

struct IQvDisposable : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{00DF0C74-5CEF-47C5-900F-D1905C1A6FC9}");
  /// Releases what the object holds; calling it again is harmless.
  virtual void Dispose() = 0;

 protected:
  ~IQvDisposable() = default;
};

}  // namespace qrl
