// The one rule that both grids of this library follow before rows leave them, by the clipboard or
// by an export: the user must hold the operation "Kopírovat seznam do schránky / exportovat
// seznam" of the lists' security point. A user without it is told so and nothing leaves the grid.
//
//   if (!businessui::CheckGridCopyRight(context, parentForm)) return;   // told already
//
// Main thread only (it may show a message box).
#pragma once

#include "base/Guid.h"
#include "businessui/BusinessUITexts.h"
#include "core/Qorva.h"

namespace vcl {
class TCustomForm;
}

namespace businessui {

/// The security point that guards copying and exporting lists.
inline constexpr vcl::TGUID GridCopySecurityPoint = vcl::GuidOf("{D0305A86-0353-4D63-ADC5-B7A639142C04}");
/// The operation "Kopírovat seznam do schránky / exportovat seznam".
inline constexpr vcl::TGUID GridCopyOperation = vcl::GuidOf("{C514B726-C989-444B-92BF-7F56C291AE8F}");

/// Whether the rows of a grid may be copied or exported.
/// - Without a context (a grid over local data, outside any business layer) there is nobody to ask:
///   True.
/// - Otherwise the base security check decides (business::CanBasePerformOperation of
///   GridCopySecurityPoint and GridCopyOperation). A refusal shows a message box (caption
///   "Neoprávněný přístup", exclamation, the right named by SecurityPointOperationCaption, or by
///   the operation's caption when the point cannot be read) over AParentForm and answers False.
/// A lost backend connection passes to the caller; so does EQvNoUserInterface when the refusal
/// cannot be shown.
bool CheckGridCopyRight(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm);

}  // namespace businessui
