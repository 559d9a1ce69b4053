// Style services of the visual layer: whether visual styles are on, whether the system style or a
// custom one is active, and the colours a style gives to the parts the controls paint; and the
// style manager that makes a style active and attaches the style hooks registered for control
// classes to the windowed controls while a custom style is in force.
//
//   if (vcl::StyleServices()->Enabled() && (grid->StyleElements() & vcl::seClient)) ...
//   color = vcl::StyleServices()->GetSystemColor(vcl::clBtnFace);
//   vcl::TStyleManager::RegisterStyleHook(TQCLEdit::StaticClass(), &vcl::MakeStyleHook<TQCLCustEditStyleHook>);
//   vcl::TStyleManager::SetStyle(&platformStyle);   // hooks attached, every window repainted
//   vcl::TStyleManager::SetStyle(nullptr);          // the system style again, hooks detached
//
// Main thread only.
#pragma once

#include <memory>

#include "ui/Graphics.h"

namespace vcl {

class TCustomStyle;
class TWinControl;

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
  sfToolItemTextNormal, sfToolItemTextSelected, sfComboBoxItemNormal, sfComboBoxItemDisabled };

/// Sizes of style elements, in pixels: the width of a vertical and the height of a horizontal
/// scroll bar (and of their arrow buttons), the frames that push buttons and edits (combo boxes
/// too) keep around their content, and the frame the style paints around a form: the height of its
/// caption (of a tool window's small caption) at 96 pixels per inch and the width of its borders.
enum TStyleMetric { smScrollBarWidth, smScrollBarHeight, smButtonFrame, smEditFrame, smCaptionHeight,
  smSmallCaptionHeight, smWindowFrame };

constexpr Integer kStyleColorCount = scWindow + 1;
constexpr Integer kStyleFontCount = sfComboBoxItemDisabled + 1;
constexpr Integer kStyleMetricCount = smWindowFrame + 1;

/// The name of a style colour without its "sc" prefix ("panel" for scPanel), in lower case.
const char16_t* StyleColorName(TStyleColor AColor) noexcept;
/// The style colour whose name without the "sc" prefix equals AName, case ignored ("Panel" gives
/// scPanel, "ListBox" scListBox); scEdit for any other text (also for "scPanel").
TStyleColor StyleColorFromName(StringView AName) noexcept;
/// The name of a style font colour without its "sf" prefix ("edittextnormal"... as declared, lower case).
const char16_t* StyleFontName(TStyleFont AFont) noexcept;
/// The style font colour whose name without the "sf" prefix equals AName (case ignored); False
/// when none does.
bool StyleFontFromName(StringView AName, TStyleFont& AFont) noexcept;

/// The name of a style metric without its "sm" prefix ("scrollbarwidth"...), in lower case.
const char16_t* StyleMetricName(TStyleMetric AMetric) noexcept;
/// The style metric whose name without the "sm" prefix equals AName (case ignored); False when none
/// does.
bool StyleMetricFromName(StringView AName, TStyleMetric& AMetric) noexcept;

class TCustomStyleServices : public TObject {
  VCL_CLASS(TCustomStyleServices, TObject)
 public:
  /// Styles are on (True unless switched off with SetEnabled).
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue) noexcept { FEnabled = AValue; }
  bool Available() const noexcept { return true; }
  /// The style in use is the system's own (no custom style made active by TStyleManager).
  bool IsSystemStyle() const noexcept;
  /// The active style's name ("Windows" for the system style).
  String Name() const;
  /// The colour the style shows for AColor: a system colour as the active style shows it, others
  /// as they are.
  TColor GetSystemColor(TColor AColor) const noexcept {
    return AColor < 0 ? static_cast<TColor>(ColorToRGB(AColor)) : AColor;
  }
  /// The colour of a style element in the active style; clNone for one it does not colour.
  TColor GetStyleColor(TStyleColor AColor) const;
  TColor GetStyleFontColor(TStyleFont AFont) const;
  /// The size the active style gives AMetric (the system look's while no custom style is active).
  Integer GetStyleMetric(TStyleMetric AMetric) const;

 private:
  bool FEnabled = true;
};

/// The process's style services.
TCustomStyleServices* StyleServices();

/// Makes a style hook of class THook for AControl (the hook's constructor takes the control).
template <class THook>
std::unique_ptr<TObject> MakeStyleHook(TWinControl* AControl) {
  return std::make_unique<THook>(AControl);
}

/// The style manager: the active style and the style hooks by control class.
///
/// A hook is an object that takes over its control's window procedure while it lives. While a
/// custom style is active (and the style services are enabled) every windowed control that has a
/// window gets the hook registered for its class or, failing that, for its nearest ancestor class
/// (the most derived registration wins); a control whose window is made later gets it then. When
/// the style goes back to the system style, when the services are switched off (SetStyle again),
/// or when the registration goes, the hooks are freed and the controls paint in the system look.
/// A hook whose control is handling a message then (a handler of the message changed the look) is
/// freed, and the hook that applies now attached, once that message is over. A control's hook is
/// freed at the latest when the control starts to be destroyed.
class TStyleManager {
 public:
  TStyleManager() = delete;
  using THookFactory = std::unique_ptr<TObject> (*)(TWinControl* AControl);

  /// A custom (not the system) style is active and the style services are enabled.
  static bool IsCustomStyleActive() noexcept;
  /// The active style: the system style object unless a custom style was set.
  static TCustomStyle* ActiveStyle() noexcept;
  /// The style object of the system look (owned by the manager).
  static TCustomStyle* SystemStyle();
  /// Makes AStyle the active style (null or SystemStyle(): the system look). The caller keeps
  /// ownership and must set another style before it frees AStyle. The system colours follow the
  /// style, hooks are attached or detached, every window is repainted; a window whose client area
  /// the style's scroll-bar sizes change is told its new size (WM_SIZE).
  static void SetStyle(TCustomStyle* AStyle);

  /// Registers AFactory as the hook of AControlClass (a later registration of the same class
  /// replaces the earlier one) and attaches it where it now applies.
  static void RegisterStyleHook(TClass AControlClass, THookFactory AFactory);
  /// Removes the registration of AControlClass when it is AFactory's; the hooks it made go.
  static void UnRegisterStyleHook(TClass AControlClass, THookFactory AFactory);
  /// The hook registered for AClass or its nearest registered ancestor; null when none.
  static THookFactory FindStyleHook(TClass AClass) noexcept;
  /// The hook attached to AControl now; null when none.
  static TObject* HookOf(const TWinControl* AControl) noexcept;
  /// The hook attached to AControl when it is a THook.
  template <class THook>
  static THook* HookOf(const TWinControl* AControl) noexcept {
    return dynamic_cast<THook*>(HookOf(AControl));
  }

  /// Called by the visual layer when AControl's window was made (attaches its hook under a custom
  /// style) and when AControl starts to be destroyed (frees its hook).
  static void ControlCreated(TWinControl* AControl);
  static void ControlDestroying(TWinControl* AControl) noexcept;
};

}  // namespace vcl
