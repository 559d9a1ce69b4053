// Site requests and the request messenger. A control that wants a value from a site (a code-list
// edit, a roll column of the multi-grid) gets a validate request: the parameter tree it sends, the
// status the site moves (waiting, answered, cancelled) and the site's verdict. When the site is
// docked and answers later, the request waits in the process's messenger, queued under the site's
// identifier together with the message number and the object that asked; Proceed delivers the
// site's queue as messages by number to those objects (vcl::DispatchObjectMessage).
//
//   auto request = vcl::New<businessui::TQvValidateRequest>();
//   request->SetParams(&params);                               // a copy
//   businessui::SiteRequestMessenger().Add(request->AsSiteRequest(), siteID, businessui::WM_QV_SITEREQUEST, edit);
//   ... the site answers ...
//   businessui::SiteRequestMessenger().Proceed(siteID);       // edit gets message 1690
//
// A receiver reads the request with ValidateRequestOf(Message) and leaves Result at 0, so that the
// item is done; a receiver that sets Result non-zero (or fails) keeps its item queued for the next
// Proceed. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/Component.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "core/Params.h"
#include "core/Qorva.h"
#include "runtime/QRLObjects.h"
#include "ui/Messages.h"

namespace businessui {

/// The message that delivers an answered site request (WM_USER + 666); WParam is the request
/// (core::IQvSiteRequest*, not counted: it lives as long as the call).
inline constexpr vcl::Cardinal WM_QV_SITEREQUEST = 1690;

/// A request's status, srsWaiting after creation.
class TQvCustomSiteRequest : public qrl::TQvInterfacedObject, public core::IQvSiteRequest {
  VCL_CLASS(TQvCustomSiteRequest, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, core::IQvSiteRequest)
 public:
  TQvCustomSiteRequest() = default;

  core::TQvSiteRequestStatus GetStatus() override { return FStatus; }
  /// srsWaiting becomes srsAnswered; answered and cancelled requests stay as they are.
  void Answer() override;
  /// srsCanceled from any status.
  void Cancel() override { FStatus = core::srsCanceled; }

 private:
  core::TQvSiteRequestStatus FStatus = core::srsWaiting;
};

/// A request with a parameter tree of its own and the site's verdict (False after creation).
class TQvValidateRequest : public TQvCustomSiteRequest, public core::IQvValidateRequest {
  VCL_CLASS(TQvValidateRequest, TQvCustomSiteRequest)
  VCL_INTERFACES(TQvCustomSiteRequest, core::IQvValidateRequest)
 public:
  TQvValidateRequest() = default;

  core::TQvSiteRequestStatus GetStatus() override { return TQvCustomSiteRequest::GetStatus(); }
  void Answer() override { TQvCustomSiteRequest::Answer(); }
  void Cancel() override { TQvCustomSiteRequest::Cancel(); }

  /// The request's own tree; owned by the request.
  core::TQvParameters* GetParams() override { return &FParams; }
  /// Replaces the tree by a copy of AParams (nil empties it); later changes of AParams do not reach
  /// the request.
  void SetParams(const core::TQvParameters* AParams) override;
  bool GetResult() override { return FResult; }
  void SetResult(bool AValue) override { FResult = AValue; }

  /// The request as a site request (the interface the messenger and the sites take).
  vcl::IPtr<core::IQvSiteRequest> AsSiteRequest() {
    return vcl::IPtr<core::IQvSiteRequest>(static_cast<core::IQvSiteRequest*>(static_cast<TQvCustomSiteRequest*>(this)));
  }

 private:
  core::TQvParameters FParams;
  bool FResult = false;
};

/// The request a message of the messenger carries, as a validate request; nil when the message
/// carries none or the request is not a validate request.
vcl::IPtr<core::IQvValidateRequest> ValidateRequestOf(const vcl::TMessage& AMessage);

/// One queued delivery: the request, the message number and the object that receives it (not owned).
class TQvSiteRequestItem : public vcl::TObject {
  VCL_CLASS(TQvSiteRequestItem, vcl::TObject)
 public:
  TQvSiteRequestItem(const vcl::IPtr<core::IQvSiteRequest>& ARequest, vcl::Cardinal AMsg,
                     vcl::TObject* AObject, vcl::UInt64 ASerial = 0)
      : FRequest(ARequest), FMsg(AMsg), FObject(AObject), FSerial(ASerial) {}

  /// Sends the message (Msg, WParam = the request, Result 0) to the object's handler for its
  /// number (an object without one gets the default handling, which leaves Result 0).
  /// ADispatched := Result = 0 once the handler returned, also when it raised vcl::EAbort (which
  /// passes on); any other exception leaves ADispatched False and passes on.
  void DispatchMessage(bool& ADispatched);

  const vcl::IPtr<core::IQvSiteRequest>& Request() const noexcept { return FRequest; }
  vcl::Cardinal Msg() const noexcept { return FMsg; }
  vcl::TObject* Object() const noexcept { return FObject; }
  /// The item's place in the order of the messenger's additions (1 for its first item); never
  /// given twice, so an item is known by it even after others were freed.
  vcl::UInt64 Serial() const noexcept { return FSerial; }

 private:
  vcl::IPtr<core::IQvSiteRequest> FRequest;
  vcl::Cardinal FMsg = 0;
  vcl::TObject* FObject = nullptr;
  vcl::UInt64 FSerial = 0;
};

/// Per site, the queue of requests whose answers are still to be delivered, in the order added.
/// The messenger owns the items. A component that receives answers is taken out of every queue as
/// it is freed; any other object must outlive its items or be taken out with Forget or Cancel.
class TQvSiteRequestMessenger : public vcl::TObject {
  VCL_CLASS(TQvSiteRequestMessenger, vcl::TObject)
 public:
  TQvSiteRequestMessenger();
  ~TQvSiteRequestMessenger() override;

  /// Appends a delivery of ARequest as message AMsg to AObject to the queue of ASiteID (a new queue
  /// when the site has none).
  void Add(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID, vcl::Cardinal AMsg,
           vcl::TObject* AObject);
  /// Delivers the site's queue from the front: an item whose receiver leaves Result 0 is freed, one
  /// that answers non-zero stays at its place and the next is still delivered. A vcl::EAbort of a
  /// receiver is remembered, the rest of the queue is delivered and then EAbort is raised; any other
  /// exception keeps its item and leaves at once. An emptied queue is removed. Nothing for a site
  /// without a queue.
  /// Receivers may change the queues while they run: an item taken out meanwhile (its receiver
  /// freed, its request withdrawn) is neither delivered nor freed again, the items behind it are
  /// still delivered, and an item added meanwhile waits for the next Proceed (nothing has answered
  /// its request yet). A Proceed that a receiver starts passes over the items being delivered.
  void Proceed(const vcl::TGUID& ASiteID);
  /// Frees the site's queued items (the requests are released, not told) and removes its queue.
  void Cancel(const vcl::TGUID& ASiteID);

  /// Takes the items of ARequest out of the site's queue without delivering them (an emptied queue
  /// is removed): for a request nobody will answer any more.
  void Withdraw(const vcl::IPtr<core::IQvSiteRequest>& ARequest, const vcl::TGUID& ASiteID);

  /// Takes every item addressed to AObject out of all queues (emptied queues are removed): for a
  /// receiver that is being freed while an answer is still awaited.
  void Forget(const vcl::TObject* AObject);

  /// The number of queued items of the site (0 without a queue).
  vcl::Integer Count(const vcl::TGUID& ASiteID) const;
  /// The queued item at AIndex of the site's queue; nil when out of range.
  TQvSiteRequestItem* Item(const vcl::TGUID& ASiteID, vcl::Integer AIndex) const;
  /// The number of sites with a queue.
  vcl::Integer SiteCount() const noexcept { return static_cast<vcl::Integer>(FSites.size()); }

 private:
  using TQueue = std::vector<std::unique_ptr<TQvSiteRequestItem>>;
  /// Removes the site's queue when it is empty.
  void DropEmpty(const vcl::String& AKey);
  // keyed by the site identifier's packed text, sorted
  std::map<vcl::String, TQueue> FSites;
  vcl::UInt64 FLastSerial = 0;
  std::set<vcl::UInt64> FDelivering;  // the serials of the items whose receivers run now
  std::unique_ptr<vcl::TComponent> FWatch;  // hears of receivers being freed
};

/// The process's messenger; exists between InitializeSiteRequestMessangerUnit and
/// FinalizeSiteRequestMessangerUnit (raises EAssertionFailed outside).
TQvSiteRequestMessenger& SiteRequestMessenger();
/// Forget of the process's messenger for a receiver that is being freed; nothing while there is no
/// messenger.
void ForgetSiteRequestsOf(const vcl::TObject* AObject);
/// Load-time work: creates the process's messenger.
void InitializeSiteRequestMessangerUnit();
/// Unload-time work: frees it with every queue still held.
void FinalizeSiteRequestMessangerUnit();

}  // namespace businessui
