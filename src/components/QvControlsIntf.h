// The control interfaces of the component library and the window-control operations built on them.
//
// Containers (panels, page controls, tab sheets) implement IQvWinControl and its descendants, so
// that frames, edits and data links reach them without knowing their classes. TWinControlHelper
// answers, for any windowed control, whether it lies on visible pages, the dotted path of pages
// above it, and brings a control into view and focuses it:
//
//   if (!qcl::TWinControlHelper::IsOnVisiblePage(edit)) qcl::TWinControlHelper::ShowAndFocus(edit);
//
// It also opens a few protected operations of the visual layer to the platform's units (the key
// press handling) and makes a control's window anew.
//
// A control implements these interfaces with the component's own reference counting: the interface
// never owns the control. Interfaces are found on a control by a cross cast (QueryControl).
#pragma once

#include "base/Interface.h"
#include "ui/Controls.h"

namespace qcl {

/// A windowed container of the platform as its users see it.
struct IQvWinControl : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{862EFB89-FCB8-415C-AA17-52B744FC7C35}");
  /// The control's parent (null when none).
  virtual vcl::TWinControl* GetParent() = 0;
  /// Moves the control under AParent (null takes it off).
  virtual void SetParent(vcl::TWinControl* AParent) = 0;
  /// The implementing control itself.
  virtual vcl::TWinControl* GetControl() = 0;
  /// The dotted path of page controls and tab sheets above and including the control
  /// (TWinControlHelper::TabbedParentPath).
  virtual vcl::String TabbedParentPath() = 0;
  /// Whether the control and every container above it can be seen
  /// (TWinControlHelper::IsOnVisiblePage).
  virtual bool IsOnVisiblePage() = 0;

 protected:
  ~IQvWinControl() = default;
};

struct IQCLTabSheet;

/// A page control: one of its tab sheets is the active page.
struct IQCLPageControl : IQvWinControl {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F217E5FE-77CA-4D16-8DD8-4E2DAAF06533}");
  /// Makes APage the active page when the page control lets it; whether it is now.
  virtual bool QvSetActivePage(IQCLTabSheet* APage) = 0;
  virtual IQCLTabSheet* GetActivePage() = 0;
  virtual void SetActivePage(IQCLTabSheet* APage) = 0;

 protected:
  ~IQCLPageControl() = default;
};

/// A tab sheet of a page control.
struct IQCLTabSheet : IQvWinControl {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{09E563F5-C024-482B-96B3-FA47733459FD}");
  /// The page control the sheet belongs to (null when none).
  virtual IQCLPageControl* GetPageControl() = 0;

 protected:
  ~IQCLTabSheet() = default;
};

/// Sent to controls when the visual styles were switched: the multi-grid makes its window again,
/// the navigator takes the panel colour that fits (17423).
inline constexpr vcl::Cardinal WM_QV_STYLESWITCHED = 0x440F;
/// Tells a control that the platform's style changed: it reads its style colours again.
inline constexpr vcl::Cardinal WM_QVSTYLECHANGED = 0x4424;
/// The owning form's activation state (WParam 1: active).
inline constexpr vcl::Cardinal WM_QVFORMACTIVE = 0x4428;
/// Asks a modal dialog to paint itself and all its windows again at once, frames included.
inline constexpr vcl::Cardinal WM_QVREDRAW = 0x4429;

/// Marks the roll popup form.
struct IQCLRollPopupForm : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{399AEC3C-85A9-4393-A0D4-AFB918607D4C}");

 protected:
  ~IQCLRollPopupForm() = default;
};

/// Marks the owner of a site form's controls: paths of pages start at "TSiteForm" there.
struct IQvSiteFormMarker : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{04CFBAA0-357B-4136-9C54-8843FD67869E}");

 protected:
  ~IQvSiteFormMarker() = default;
};

/// A control that can make itself visible when a caller wants to reach it.
struct IQvHiddenControlReveal : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{961F76E5-B64C-4950-88DD-3F83187BD1F1}");
  /// Makes the control visible.
  virtual void RevealHiddenControl() = 0;

 protected:
  ~IQvHiddenControlReveal() = default;
};

/// The interface I of AComponent when its class implements it; null otherwise (also for null).
template <class I>
I* QueryControl(vcl::TComponent* AComponent) noexcept {
  return dynamic_cast<I*>(AComponent);
}

/// Operations on any windowed control, through the control interfaces.
class TWinControlHelper {
 public:
  TWinControlHelper() = delete;

  /// False when AControl is not Visible; a tab sheet with a parent must be its page control's
  /// active page; then the same is asked of the parent, up to the top. Null gives False.
  static bool IsOnVisiblePage(vcl::TWinControl* AControl);
  /// The parent's TabbedParentPath when the parent implements IQvWinControl, else empty; when that
  /// is empty and the owner is a site form, "TSiteForm"; when the result is not empty and AControl
  /// is itself a page control or tab sheet, "." and its Name are appended.
  static vcl::String TabbedParentPath(vcl::TWinControl* AControl);
  /// Makes AControl reachable: a tab sheet makes its page control reachable and then becomes its
  /// active page (the page control's answer is returned); another control reveals itself when it
  /// is hidden and implements IQvHiddenControlReveal, then asks the same of its parent. A control
  /// without parent answers its Enabled flag when it is a form, else False.
  static bool ShowControlPages(vcl::TWinControl* AControl);
  /// ShowControlPages, then TrySetFocus when it answered True; whether it did.
  static bool ShowAndFocus(vcl::TWinControl* AControl);
  /// CanFocus, and the control's top form is Visible and Enabled.
  static bool CanSetFocus(vcl::TWinControl* AControl);
  /// SetFocus when CanSetFocus; whether it was called.
  static bool TrySetFocus(vcl::TWinControl* AControl);
  /// Whether AChild is among the children of AControl or, recursively, of its windowed children;
  /// False for null and for AControl itself.
  static bool ContainsControl(vcl::TWinControl* AControl, vcl::TControl* AChild);
  /// Whether the window of AControl or of one of its parents is the active window
  /// (CFxShowWindows::ActiveWindowHandle); the windows are made on the way when missing. False for
  /// null.
  static bool IsInActiveWindow(vcl::TWinControl* AControl);
  /// Shows scroll bar ABar of AHandle when ARedraw is set and hides it otherwise, then sets its
  /// range, page and position with ARedraw as the redraw flag; under a custom style the frame is
  /// repainted (WM_NCPAINT) so that the style's scroll bars follow. The window system's answer (the
  /// new position).
  static vcl::Integer SetScrollInfo(vcl::HWND AHandle, vcl::Integer ABar, const vcl::TScrollInfo& AInfo, bool ARedraw);
  /// Destroys the window of AControl (and its children's) so that it is made again when next needed;
  /// while it is destroyed the control is marked csRecreating, unless a recreation is already in
  /// progress. Nothing without a window.
  static void RecreateWindow(vcl::TWinControl* AControl);
  /// AControl's SelectNext: the focus to the next (or previous) control in tab order after
  /// ACurControl.
  static void SelectNext(vcl::TWinControl* AControl, vcl::TWinControl* ACurControl, bool AGoForward,
                         bool ACheckTabStop);
  /// AControl's handling of a WM_CHAR message (the form's key preview, then the control's
  /// KeyPress); True when the character was consumed.
  static bool DoKeyPress(vcl::TWinControl* AControl, vcl::TMessage& AMessage);
};

}  // namespace qcl
