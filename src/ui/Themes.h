// Style services of the visual layer: whether visual styles are on, whether the system style or a
// custom one is active, and the colours a style gives to the parts the controls paint. The port
// runs the system style: controls paint with the system colours of Graphics.h.
//
//   if (vcl::StyleServices()->Enabled() && (grid->StyleElements() & vcl::seClient)) ...
//   color = vcl::StyleServices()->GetSystemColor(vcl::clBtnFace);
#pragma once

#include "ui/Graphics.h"

namespace vcl {

/// Colours of style elements.
enum TStyleColor { scBorder, scButtonDisabled, scButtonFocused, scButtonHot, scButtonNormal, scButtonPressed,
  scCategoryButtons, scCategoryButtonsGradientBase, scCategoryButtonsGradientEnd, scCategoryPanelGroup,
  scComboBox, scComboBoxDisabled, scEdit, scEditDisabled, scGrid, scGenericBackground, scGenericGradientBase,
  scGenericGradientEnd, scHintGradientBase, scHintGradientEnd, scListBox, scListBoxDisabled, scListView,
  scPanel, scPanelDisabled, scSplitter, scToolBarGradientBase, scToolBarGradientEnd, scTreeView, scWindow };
/// Font colours of style elements.
enum TStyleFont { sfButtonTextDisabled, sfButtonTextFocused, sfButtonTextHot, sfButtonTextNormal,
  sfButtonTextPressed, sfEditBoxTextNormal, sfEditBoxTextDisabled, sfGridItemNormal, sfGridItemSelected,
  sfPanelTextNormal, sfPanelTextDisabled, sfWindowTextNormal, sfWindowTextDisabled, sfHeaderSectionTextNormal,
  sfToolItemTextNormal, sfToolItemTextSelected };

class TCustomStyleServices : public TObject {
  VCL_CLASS(TCustomStyleServices, TObject)
 public:
  /// Styles are on (True unless switched off with SetEnabled).
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue) noexcept { FEnabled = AValue; }
  bool Available() const noexcept { return true; }
  /// The style in use is the system's own (always here).
  bool IsSystemStyle() const noexcept { return true; }
  const String& Name() const noexcept { return FName; }
  /// The colour the style shows for AColor: a system colour as the system shows it, others as they are.
  TColor GetSystemColor(TColor AColor) const noexcept { return AColor < 0 ? static_cast<TColor>(ColorToRGB(AColor)) : AColor; }
  /// The colour of a style element; clNone for one the system style does not colour.
  TColor GetStyleColor(TStyleColor AColor) const noexcept;
  TColor GetStyleFontColor(TStyleFont AFont) const noexcept;

 private:
  bool FEnabled = true;
  String FName = u"Windows";
};

/// The process's style services.
TCustomStyleServices* StyleServices();

/// The style manager's question whether a custom (not the system) style is active: never here.
class TStyleManager {
 public:
  TStyleManager() = delete;
  static bool IsCustomStyleActive() noexcept { return false; }
};

}  // namespace vcl
