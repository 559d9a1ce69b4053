// The small jobs every form of the system needs, in one place: switching controls to read-only
// or hiding them, measuring text in pixels, storing a form's place and state in a parameter tree
// and bringing it back within the screen, finding a control or a menu item by name, filling a
// combo box, fitting a grid column. The class operations sit on the static class CFxCtrls, the
// rest are free functions. The unit's initialization installs what the lower layers ask of it: the
// object datasets' read-only switch.
//
//   businessui::SetControlsReadOnly({edName, edCity}, true);
//   businessui::SaveFormPlacement(*form, params);   // "Top", "Left", "Width", "Height", "State"
//   businessui::LoadFormPlacement(*form, params);   // back at its place, kept on the screen
//
// Main thread only.
#pragma once

#include <initializer_list>
#include <span>

#include "base/Types.h"
#include "components/DataLinkControl.h"
#include "components/QCLComboBox.h"
#include "ui/Controls.h"

namespace vcl {
class TCanvas;
class TCustomLabel;
class TCustomForm;
class TMenuItem;
class TStrings;
}  // namespace vcl
namespace core {
class TQvParameters;
}
namespace qvcl {
class TQVclCustomDBGrid;
}
namespace qcl {
class TQCLCustComboBox;
class TQvPanel;
class TQvToolBar;
}

namespace businessui {

/// How CFxCtrls::CharsToPixels turns a count of characters into pixels.
enum TQvAverageSize { dtMin, dtAverage, dtMax };

/// The message a windowed control answers (non-zero) when it switches itself to read-only
/// (wParam 1) or editable (wParam 0).
using qcl::WM_QVSETREADONLY;

class CFxCtrls {
 public:
  CFxCtrls() = delete;

  /// Makes AControl read-only or editable by its kind: edits (memos and the text editor too), lists,
  /// grids and trees through their ReadOnly (a data-aware edit's own, which keeps a protected field
  /// read-only; Enabled when they have none) with TabStop and the editable colour (clWindow /
  /// cl3DLight); buttons, group boxes (radio groups too) and up-downs through Enabled (plain group boxes stay enabled
  /// so their children stay reachable); other windowed controls through WM_QVSETREADONLY; anything
  /// else through a published ReadOnly. Returns whether the control took the state through a
  /// read-only switch of its own; a control that offers none is left unchanged and gives False.
  static bool SetReadOnly(vcl::TControl* AControl, bool AReadOnly);
  /// True when AWinControl and every parent up to (not including) its form is visible and enabled
  /// and no sheet on the way is an inactive page; False without a form.
  static bool IsDisplayed(const vcl::TWinControl* AWinControl);
  /// The width the tool bar needs for its visible controls: the largest Left + Width among them, 0
  /// when none is visible. AToolbar must be given (asserted).
  static vcl::Integer GetToolbarMinWidth(const qcl::TQvToolBar* AToolbar);
  /// The width of AText in AControl's font plus 1; 0 without a control.
  static vcl::Integer TextToPixels(const vcl::TControl* AControl, vcl::StringView AText);
  /// The width of ACountChars characters of AControl's font: dtMin the average character width
  /// times the count, dtAverage plus a maximum width per ten characters, dtMax the count times the
  /// width of "W". 0 without a control; a width beyond the integer's range gives its limit.
  static vcl::Integer CharsToPixels(const vcl::TControl* AControl, vcl::Integer ACountChars, TQvAverageSize AAverageSize);

  /// A panel owned by AOwner on AParent, at ALabel's Left and Top, that takes ALabel: it paints its
  /// parent's background, has no bevels and fits the label (AutoSize), so the label keeps its place
  /// on the screen. Asserts that all three are given.
  static qcl::TQvPanel* CreateLabelPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::TCustomLabel* ALabel);
  /// Under visual styles, every label directly on AControl gets a panel of its own (CreateLabelPanel
  /// with AControl as owner and parent, in the order of AControl's controls); each label's bounds
  /// are first taken back from the screen's pixels per inch to 96. Nothing without visual styles.
  /// Asserts AControl.
  static void PassPanelUnderAllLabels(vcl::TWinControl* AControl);
  /// A panel owned by AOwner on AParent (which may be null), named AName, aligned AAlign, without
  /// bevels, with a border of ABorderWidth pixels and no caption. Asserts AOwner.
  static qcl::TQvPanel* CreateBorderedPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::StringView AName,
                                            vcl::Integer ABorderWidth, vcl::TAlign AAlign);
};

/// CFxCtrls::SetReadOnly for each control in order (null entries skipped); the answers are dropped.
void SetControlsReadOnly(std::span<vcl::TControl* const> AControls, bool AReadOnly);
void SetControlsReadOnly(std::initializer_list<vcl::TControl*> AControls, bool AReadOnly);
/// Sets Visible of each control in order (null entries skipped).
void SetControlsVisible(std::initializer_list<vcl::TControl*> AControls, bool AVisible);

/// A form's placement: its normal (restored) bounds in screen pixels and its show state (1 normal,
/// 2 minimized, 3 maximized).
struct TQvFormPlacement {
  vcl::Integer Top = 0;
  vcl::Integer Left = 0;
  vcl::Integer Width = 0;
  vcl::Integer Height = 0;
  vcl::Integer State = 0;
};

/// AForm's normal bounds (also while it is maximized) and its show state.
TQvFormPlacement GetFormPlacement(const vcl::TCustomForm& AForm);
/// Applies the placement within the work area of the active form's monitor (the primary one without
/// an active form): a form larger than it is maximized, one beyond an edge is moved inside (a size
/// still too large is cut to the area). The form's Position decides what is used: poDesigned all,
/// poDefaultPosOnly the size, poDefaultSizeOnly the place, poScreenCenter the size centred on the
/// work area; other positions keep the form's own bounds. A hidden form stays hidden.
void ApplyFormPlacement(vcl::TCustomForm& AForm, vcl::Integer ATop, vcl::Integer ALeft, vcl::Integer AWidth,
                        vcl::Integer AHeight, vcl::Integer AState);
/// ApplyFormPlacement with "Top", "Left", "Width", "Height" (defaults: the form's bounds) and
/// "State" (default 0) of AParams.
void LoadFormPlacement(vcl::TCustomForm& AForm, const core::TQvParameters& AParams);
/// Writes GetFormPlacement as the integer parameters "Top", "Left", "Width", "Height", "State".
void SaveFormPlacement(const vcl::TCustomForm& AForm, core::TQvParameters& AParams);

/// The first control below AParent (depth-first, a windowed control searched before its next
/// sibling) whose Name equals AName without regard to case and, when AClass is given, whose class is
/// exactly AClass; null when none.
vcl::TControl* FindControlByName(const vcl::TWinControl* AParent, vcl::StringView AName, vcl::TClass AClass = nullptr);
/// The first item below AItem (AItem itself not compared; depth-first) whose Name equals AName
/// without regard to case; null when none or without AItem.
vcl::TMenuItem* FindMenuItemByName(vcl::StringView AName, const vcl::TMenuItem* AItem);

/// The component library's filling of a combo box's items (and values when bound or forced).
using qcl::FillComboBoxItems;

/// Widens or sets one column so that the columns fill AGrid's client width: AIndex out of range
/// means the last column, a negative AWidth the column's default width.
void FitGridColumnToClientWidth(qvcl::TQVclCustomDBGrid& AGrid, vcl::Integer AIndex, vcl::Integer AWidth);

/// CFxCtrls::TextToPixels: the width of AText in AControl's font plus 1; 0 without a control.
vcl::Integer ControlTextToPixels(const vcl::TControl* AControl, vcl::StringView AText);

/// The flash-on-focus switch of the user interface: False for the life of the process (nothing
/// turns it on), so focusing a field's control never flashes it.
bool GetFlashOnFocusControl();
/// FlashControl on the screen's active control, when there is one.
void FlashActiveControl();
/// Draws the eye to AControl: an edit, a combo box or a calendar shows the validation and the
/// highlight colour in turn (validation, highlight, validation, highlight, validation, 50 ms each,
/// the pending messages processed after each change), then gets its own colour back, also when
/// something fails; True. A control freed meanwhile by the messages processed (its form closed)
/// ends the flash; it is not touched again. A custom control flashes its windowed children in order up to the first that answers True, and answers
/// False itself (so that an enclosing container goes on with its next child). Anything else: False.
bool FlashControl(vcl::TObject* AControl);

/// The unit's initialization: installs SetControlsReadOnly as the object datasets' read-only switch
/// and LoadFormPlacement and SaveFormPlacement as the component library's form-placement hooks.
void InitializeCtlFuncUnit();
/// The unit's finalization: takes the switch and the hooks back.
void FinalizeCtlFuncUnit();

}  // namespace businessui
