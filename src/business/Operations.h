// The captions of the operations the platform guards, keyed by the operation's GUID, and the base
// security check that combines a security point, an operation, the current login and the scripted
// system-event hook that may overrule it.
//
//   if (!business::CanBasePerformOperation(ctx, pointId, kOperationCopyList)) return;
//   business::OperationCaption(op);          // "Tisknout", or "Nedefinováno" for an unknown one
//
// The caption table is filled by the unit's start-up and read without a lock afterwards.
#pragma once

#include <cstdint>

#include "base/Guid.h"
#include "base/Variant.h"
#include "business/BusinessTexts.h"
#include "core/Qorva.h"

namespace business {

/// The name of the system-event hook that sees every base security check.
inline constexpr vcl::StringView SCanBasePerformOperationHook = u"_CanBasePerformOperation_Hook";
/// The service script that holds the system-event hooks.
inline constexpr vcl::TGUID SysEventHookScriptID = vcl::GuidOf("{8B2397C0-C192-4934-B8EC-FED1CF7AABF4}");
/// The error code of a security point that cannot be found.
inline constexpr vcl::Integer qeSecurityPointNotFound = 3105;

/// The caption registered for the operation; "Nedefinováno" when there is none (or no table).
vcl::String OperationCaption(const vcl::TGUID& AOperation);
/// Registers (or replaces) the caption of an operation.
void RegisterOperationCaption(const vcl::TGUID& AOperation, const vcl::String& ACaption);
/// The number of captions registered.
vcl::Integer OperationCaptionCount();

/// The operation's position in the security point APointID (packed or braced GUID text); negative
/// when the point does not list it. Raises QvError 3105 "SecurityPointNotFound" when the point
/// cannot be read or does not exist.
vcl::Integer SecurityPointOperationIndex(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                                         const vcl::TGUID& AOperation);
/// "group->point->operation caption" of the point's operation; empty when the point cannot be read.
vcl::String SecurityPointOperationCaption(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                                          const vcl::TGUID& AOperation);
/// Whether the current login may perform the operation on the point:
/// - an operation the point does not list, or a point that does not exist, is not guarded (allowed);
/// - otherwise the security manager decides for the login's mask bit of the operation (1 shifted
///   left by its position); an operation at a position above 31 has no bit and is denied;
/// - a security layer that cannot be reached or fails denies (never allows by accident);
/// - a lost backend connection (backend::ETCPDisconnected) passes to the caller;
/// - finally the hook "_CanBasePerformOperation_Hook" sees [operation, allowed, caption] and may
///   change the allowed flag; an exception of the hook passes to the caller.
bool CanBasePerformOperation(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                             const vcl::TGUID& AOperation);
bool CanBasePerformOperation(const vcl::IPtr<core::IQvContext>& AContext, const vcl::TGUID& APointID,
                             const vcl::TGUID& AOperation);

/// Runs the scripted system-event hook AHookName over the array AParams when scripting is on and the
/// service script is available. The hook sees the context's object (ObjectToInt64) as element 0,
/// followed by AParams' elements, and may change them; AParams gets the changed elements back.
/// An unassigned context is a programming error (EAssertionFailed).
void FireSysEventHook(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& AHookName, vcl::Variant& AParams);

/// An object reference as a 64-bit number, for passing objects to scripts inside variant arrays.
inline std::int64_t ObjectToInt64(const void* AObject) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(AObject));
}

/// The unit's start-up: fills the caption table for the platform's localisation. Its end frees it.
void InitializeOperationsUnit();
void FinalizeOperationsUnit();

}  // namespace business
