// What a data-aware control offers the outside: whether its data link is active, and switching the
// link's notifications off and on (IQvDataSetDataLink) without taking the control off its source.
// Controls implement it by forwarding to TComponentHelper with their own link:
//
//   bool IsDataLinkActive() override { return qcl::TComponentHelper::IsDataLinkActive(this, FDataLink); }
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/Interface.h"
#include "base/Rtti.h"
#include "components/CorrectDataProtectionAccessible.h"

namespace qcl {

/// The message a windowed control answers (non-zero) when it switches itself to read-only
/// (wParam 1) or editable (wParam 0): a form's controls are switched read-only by it when they
/// publish no ReadOnly of their own.
inline constexpr vcl::Cardinal WM_QVSETREADONLY = 0x0400 + 9998;

/// Publishes the data binding of the data-aware control class C once: its "DataField" (read by
/// AGetField, written by ASetField) and, when AGetReadOnly is given, its own "ReadOnly" (default
/// False). The platform's utilities find a bound control's field and switch it read-only by these
/// names (an object dataset's UpdateReadOnlyControlsState); controls call it from their constructor.
template <class C, class GF, class SF, class GR = std::nullptr_t, class SR = std::nullptr_t>
void PublishDataBinding(GF AGetField, SF ASetField, GR AGetReadOnly = nullptr, SR ASetReadOnly = nullptr) {
  static const bool published = [&] {
    vcl::TPublished<C> p;
    p.Property(u"DataField", AGetField, ASetField);
    if constexpr (!std::is_null_pointer_v<GR>) p.Property(u"ReadOnly", AGetReadOnly, ASetReadOnly).Default(0);
    p.Register();
    return true;
  }();
  (void)published;
}

/// A data-aware control.
struct IQvDataLinkControl : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F4306147-77D5-41D2-B10D-37B0CC5C1368}");
  /// Whether the control's link is connected (TComponentHelper::IsDataLinkActive).
  virtual bool IsDataLinkActive() = 0;
  /// Whether the control hears its link (False for a link that is not active).
  virtual bool GetDataLinkEnabled() = 0;
  /// Switches the link's notifications; nothing for a link that is not active.
  virtual void SetDataLinkEnabled(bool Value) = 0;

 protected:
  ~IQvDataLinkControl() = default;
};

/// QueryInterface of a data-aware control that lives as long as its owner: IQvDataLinkControl (also
/// for IInterface), IQvCorrectDataProtectionAccessible when the control implements it, nothing else.
template <class TControl>
vcl::HRESULT QueryDataLinkControl(TControl* AControl, const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == IQvDataLinkControl::IID || AIID == vcl::IInterface::IID) {
    *AObj = static_cast<IQvDataLinkControl*>(AControl);
    return vcl::S_OK;
  }
  if constexpr (std::is_base_of_v<IQvCorrectDataProtectionAccessible, TControl>) {
    if (AIID == IQvCorrectDataProtectionAccessible::IID) {
      *AObj = static_cast<IQvCorrectDataProtectionAccessible*>(AControl);
      return vcl::S_OK;
    }
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

}  // namespace qcl
