// The link-manager registry: which class of object links a pair of business classes. The registry is
// read from the repository (CLASSES_ROOT, key "\BOLinkManagers": one sub-key per link manager, named
// with its packed class identifier, holding the packed "SourceCLSID" and "TargetCLSID") on first use
// and kept for the process; the host creates the link manager itself.
//
//   vcl::IPtr<IQvBOLinkManager> m = CQvBOLinkManager::New(invoiceClsid, paymentClsid);
//
// Thread-safe: the registry is built and dropped under one lock; a lookup works on the registry as
// it was when the lookup began.
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace business {

/// A link manager; its operations belong to the hosting application.
struct IQvBOLinkManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4D0379F1-FD9A-42DB-8441-7E09BF83D3D9}");

 protected:
  ~IQvBOLinkManager() = default;
};

/// One entry of the registry.
struct TQvBOLinkManagerRecord {
  vcl::TGUID CLSID;
  vcl::TGUID SourceCLSID;
  vcl::TGUID TargetCLSID;
};

class CQvBOLinkManager {
 public:
  CQvBOLinkManager() = delete;

  /// The link manager of the pair (ASourceCLSID, ATargetCLSID): reads the registry from the
  /// repository of the process-wide application context when it is not read yet, looks the pair up
  /// and has the context's object creation make an object of the manager's class. Raises QvError
  /// 19402 for a pair without a manager; the context's errors, and EIntfCastError when the context
  /// cannot create objects or the object is no IQvBOLinkManager, pass to the caller. A sub-key that
  /// cannot be opened fails an assertion.
  static vcl::IPtr<IQvBOLinkManager> New(const vcl::TGUID& ASourceCLSID, const vcl::TGUID& ATargetCLSID);
  /// Drops the registry; the next New reads it again.
  static void FreeCache();
  /// How many times the registry was read from the repository (for diagnostics and tests).
  static vcl::Integer ReadCount();
};

/// The unit's end: drops the registry.
void FinalizeBOLinksUnit();

}  // namespace business
