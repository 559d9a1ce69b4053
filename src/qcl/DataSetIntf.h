// The interfaces through which controls and frames reach a data set without knowing its class.
// IQvDatasetEvents lets them subscribe to the data set's notifications (after scroll and the like)
// with the platform's typed event handlers.
#pragma once

#include "business/DataNavigators.h"
#include "vcl/Interface.h"

namespace qcl {

/// A data set whose notifications can be subscribed to.
struct IQvDatasetEvents : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FB9A2F37-0965-4302-968D-9EDCE2C27496}");
  /// Subscribes AEvent: the data set calls it for every notification of its kind while it is active.
  /// Subscribing the same handler twice keeps one subscription.
  virtual void AddEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) = 0;
  /// Ends the subscription of AEvent; nothing when it was not subscribed.
  virtual void RemoveEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) = 0;

 protected:
  ~IQvDatasetEvents() = default;
};

}  // namespace qcl
