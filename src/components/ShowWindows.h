// Window-level services that the platform's forms and dialogs share: the active form, the hooks a
// form calls from its CreateParams to be shown without popup parent, top-most or as a window of
// its own, and the wait-window hooks around modal windows. Static operations without state.
//
//   void TMyBox::CreateParams(vcl::TCreateParams& Params) {
//     vcl::TForm::CreateParams(Params);
//     qcl::CFxShowWindows::CreateModalFormTopMostForm(this, Params);
//   }
//
// The taskbar and the application window of other desktops have no counterpart here: a form's
// window is top-level with no owner window ("the desktop" is WndParent 0), and every top-level
// window is the window manager's to list.
#pragma once

#include "ui/Forms.h"

namespace qcl {

/// A form told, each time it is shown, whether it was asked to show without popup parent (with a
/// window of its own).
class IQvShowWithoutPopupForm {
 public:
  virtual bool GetShowWithoutPopupForm() = 0;
  virtual void SetShowWithoutPopupForm(bool AValue) = 0;

 protected:
  ~IQvShowWithoutPopupForm() = default;
};

/// A form told, each time it is shown, whether it was asked to show top-most.
class IQvShowTopMostForm {
 public:
  virtual bool GetShowTopMostForm() = 0;
  virtual void SetShowTopMostForm(bool AValue) = 0;

 protected:
  ~IQvShowTopMostForm() = default;
};

/// Marks a form shown over the splash screen (the message box).
class IQvOverSplashForm {
 protected:
  virtual ~IQvOverSplashForm() = default;
};

/// Marks a tool form (the profiler's).
class IQvToolForm {
 protected:
  virtual ~IQvToolForm() = default;
};

class CFxShowWindows {
 public:
  CFxShowWindows() = delete;

  /// The window of the form the user works in: the screen's active form when its window is
  /// visible, else the most recently active form whose window is visible; 0 when none. Logged in
  /// "WindowsInfo": enter and leave, and at llDebug each answer found.
  static vcl::HWND ActiveFormHandle();
  /// The form owning ActiveFormHandle; null when none.
  static vcl::TCustomForm* ActiveForm();
  /// The first visible window from the active one on, in the order forms were last active; 0
  /// when none.
  static vcl::HWND ActiveWindowHandle();

  /// The plain modal case: leaves AParams unchanged.
  static void CreateModalFormParams(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);
  /// A form asked to show without popup parent gets no owner window.
  static void CreateModalFormParamsWithoutPopupForm(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);
  /// A form asked to show top-most gets no owner window and WS_EX_TOPMOST.
  static void CreateModalFormTopMostForm(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);
  /// A window of its own: WS_EX_APPWINDOW on, WS_EX_TOOLWINDOW off, no owner window.
  static void CreatePopupFormParams(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);
  /// A window of its own made at run time: CreatePopupFormParams. (No form here keeps a list of
  /// popup children that it would hide or disable with itself, so there is nothing to leave.)
  static void CreateRuntimePopupFormParams(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);
  /// Gives the window AWnd the text AText (the title the window system shows); nothing for a
  /// handle that names no window.
  static void SetWindowText(vcl::HWND AWnd, vcl::StringView AText);
  /// A window that is shown without being activated: WS_EX_APPWINDOW off, WS_EX_NOACTIVATE on.
  static void CreateTestingPopupFormParams(vcl::TCustomForm* AForm, vcl::TCreateParams& AParams);

  /// ABefore: the calling thread's wait window breaks (Break); otherwise it resumes (UnBreak).
  /// APopupWnd is not used.
  static void ModalDialogHandler(vcl::HWND APopupWnd, bool ABefore);
  /// The same as ModalDialogHandler, around message boxes.
  static void MessageBoxHandler(vcl::HWND APopupWnd, bool ABefore);
};

}  // namespace qcl
