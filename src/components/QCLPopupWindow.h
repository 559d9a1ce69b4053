// The small windows that edits open under themselves (calendar, lists of entries): a bordered
// top-level window that never takes the focus or the activation, shows at a screen point, hands its
// value over as an interface and reports the end of its use through OnCloseUp (accept or not).
// CFxMonthCalendar steps dates and times for the calendar keys and the date columns.
//
//   popup->OnCloseUp = qcl::TCloseUpEvent(this, &TMyEdit::PopupCloseUp);
//   popup->Show(edit->ClientToScreen({0, edit->Height()}));
//
// Main thread only.
#pragma once

#include "base/Events.h"
#include "base/Interface.h"
#include "ui/Controls.h"
#include "ui/Messages.h"

namespace qcl {

/// The popup's use ended; Accept: its value is to be taken.
using TCloseUpEvent = vcl::TMethod<void(bool Accept)>;

class TQCLPopupWindow : public vcl::TCustomControl {
  VCL_CLASS(TQCLPopupWindow, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQCLPopupWindow, vcl::TCustomControl,
                       {vcl::WM_MOUSEACTIVATE, &TQCLPopupWindow::WMMouseActivate})
 public:
  /// Hidden, owned by and parented to AOwner (its editor); a release of the left button closes it,
  /// accepting when the point lies in the popup.
  explicit TQCLPopupWindow(vcl::TWinControl* AOwner);

  /// The edit that owns the popup.
  vcl::TWinControl* Editor() const noexcept { return FEditor; }
  /// Runs OnCloseUp with Accept when it is assigned.
  virtual void CloseUp(bool Accept);
  /// The popup's value as an interface of its own kind.
  virtual vcl::IPtr<vcl::IInterface> GetValue() = 0;
  virtual void SetValue(const vcl::IPtr<vcl::IInterface>& AValue) = 0;
  /// The text of the popup's value; empty here.
  virtual vcl::String GetPopupText() { return {}; }
  /// Shows the window at Origin (screen coordinates), on top, without activating it.
  virtual void Show(vcl::TPoint Origin);
  /// Hides the window.
  void Hide();

  TCloseUpEvent OnCloseUp;

 protected:
  /// A top-level popup with a thin border: WS_POPUP, WS_CLIPCHILDREN, WS_BORDER; saves the bits under it.
  void CreateParams(vcl::TCreateParams& Params) override;
  /// WM_SETFOCUS never reaches the popup.
  void WndProc(vcl::TMessage& Message) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// The popup is never activated by a click.
  void WMMouseActivate(vcl::TMessage& M);

 private:
  vcl::TWinControl* FEditor;
};

/// Date and time stepping of the calendar keys; values are days with the time of day as fraction.
class CFxMonthCalendar {
 public:
  CFxMonthCalendar() = delete;
  /// One month later or earlier; the day is cut to the last day of a shorter month.
  static vcl::TDateTime IncMonth(vcl::TDateTime ADate);
  static vcl::TDateTime DecMonth(vcl::TDateTime ADate);
  /// Twelve months later or earlier.
  static vcl::TDateTime IncYear(vcl::TDateTime ADate);
  static vcl::TDateTime DecYear(vcl::TDateTime ADate);
  /// ATime plus an hour, minute or second, without wrapping.
  static vcl::TDateTime IncHour(vcl::TDateTime ATime) noexcept { return ATime + 1.0 / 24; }
  static vcl::TDateTime IncMin(vcl::TDateTime ATime) noexcept { return ATime + 1.0 / 1440; }
  static vcl::TDateTime IncSec(vcl::TDateTime ATime) noexcept { return ATime + 1.0 / 86400; }
  /// ATime less an hour, minute or second; below 0 it wraps round midnight (ATime + 1 - step).
  static vcl::TDateTime DecHour(vcl::TDateTime ATime) noexcept { return Dec(ATime, 1.0 / 24); }
  static vcl::TDateTime DecMin(vcl::TDateTime ATime) noexcept { return Dec(ATime, 1.0 / 1440); }
  static vcl::TDateTime DecSec(vcl::TDateTime ATime) noexcept { return Dec(ATime, 1.0 / 86400); }
  /// ADefaultValue when ADateValue is exactly 0, else ADateValue.
  static vcl::TDateTime NvlDate(vcl::TDateTime ADateValue, vcl::TDateTime ADefaultValue) noexcept {
    return ADateValue == 0 ? ADefaultValue : ADateValue;
  }

 private:
  static vcl::TDateTime Dec(vcl::TDateTime ATime, double AStep) noexcept {
    const double r = ATime - AStep;
    return r < 0 ? ATime + 1 - AStep : r;
  }
};

}  // namespace qcl
