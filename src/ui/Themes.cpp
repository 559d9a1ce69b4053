#include "ui/Themes.h"

namespace vcl {

TColor TCustomStyleServices::GetStyleColor(TStyleColor AColor) const noexcept {
  switch (AColor) {
    case scBorder: return static_cast<TColor>(ColorToRGB(clWindowFrame));
    case scButtonNormal:
    case scButtonHot:
    case scButtonPressed:
    case scButtonFocused:
    case scButtonDisabled:
    case scPanel:
    case scPanelDisabled:
    case scGenericBackground:
    case scSplitter:
    case scCategoryPanelGroup: return static_cast<TColor>(ColorToRGB(clBtnFace));
    case scEdit:
    case scComboBox:
    case scListBox:
    case scListView:
    case scTreeView:
    case scGrid:
    case scWindow: return static_cast<TColor>(ColorToRGB(clWindow));
    case scEditDisabled:
    case scComboBoxDisabled:
    case scListBoxDisabled: return static_cast<TColor>(ColorToRGB(clBtnFace));
    default: return clNone;
  }
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont AFont) const noexcept {
  switch (AFont) {
    case sfButtonTextDisabled:
    case sfEditBoxTextDisabled:
    case sfPanelTextDisabled:
    case sfWindowTextDisabled: return static_cast<TColor>(ColorToRGB(clGrayText));
    case sfGridItemSelected:
    case sfToolItemTextSelected: return static_cast<TColor>(ColorToRGB(clHighlightText));
    case sfButtonTextNormal:
    case sfButtonTextHot:
    case sfButtonTextPressed:
    case sfButtonTextFocused:
    case sfHeaderSectionTextNormal:
    case sfToolItemTextNormal: return static_cast<TColor>(ColorToRGB(clBtnText));
    default: return static_cast<TColor>(ColorToRGB(clWindowText));
  }
}

TCustomStyleServices* StyleServices() {
  static TCustomStyleServices services;
  return &services;
}

}  // namespace vcl
