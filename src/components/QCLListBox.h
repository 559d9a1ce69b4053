// The component library's list box: the visual layer's list box with the platform's item
// colours and an optional hot-tracked row (HighLightRow) that follows the mouse. Under a custom
// visual style the items take the named style colours; under the system style only the
// hot-tracked row changes colour.
//
//   auto* list = new qcl::TQCLListBox(form);
//   list->SetParent(form);
//   list->SetHighLightRow(true);   // the row under the mouse shows in the inactive-selection colours
//
// Main thread only.
#pragma once

#include "ui/StdCtrls.h"

namespace qcl {

/// Whether a custom visual style (not the system style) paints the controls now.
bool CustomStyleActive() noexcept;
/// Whether the process-wide application context has a style manager to answer named colours.
bool StyleManagerReachable();

class TQCLCustListBox : public vcl::TCustomListBox {
  VCL_CLASS(TQCLCustListBox, vcl::TCustomListBox)
  VCL_MESSAGE_HANDLERS(TQCLCustListBox, vcl::TCustomListBox, {vcl::CM_MOUSELEAVE, &TQCLCustListBox::CMMouseLeave})
 public:
  /// Item height 16, no hot-tracked row.
  explicit TQCLCustListBox(vcl::TComponent* AOwner = nullptr);

  /// The row under the mouse is shown hot (only while this is on).
  bool HighLightRow() const noexcept { return FHighLightRow; }
  void SetHighLightRow(bool AValue);
  /// The hot-tracked row; -1: none.
  vcl::Integer HighLightIndex() const noexcept { return FHighLightIndex; }

 protected:
  /// SetItemColors, then the inherited drawing.
  void DrawItem(vcl::Integer AIndex, const vcl::TRect& ARect, bool ASelected) override;
  void MouseMove(vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// The canvas's brush and font colours of row AIndex: the hot-tracked row in the colours of an
  /// inactive selection having the focus ("acl_InactiveSelectedRecordHavingFocusBack"/"...Font",
  /// the highlight colours without a style manager); under a custom style also a selected row (the
  /// active-record colours when the list has the focus or AFocused, else those of a selection
  /// without focus) and every other row (the style's list colours).
  void SetItemColors(vcl::Integer AIndex, bool ASelected, bool AFocused);

 private:
  void CMMouseLeave(vcl::TMessage& M);
  bool FHighLightRow = false;
  vcl::Integer FHighLightIndex = -1;
};

class TQCLListBox : public TQCLCustListBox {
  VCL_CLASS(TQCLListBox, TQCLCustListBox)
 public:
  using TQCLCustListBox::TQCLCustListBox;
};

}  // namespace qcl
