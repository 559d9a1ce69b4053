// The calendar that date edits open under themselves: a month calendar (week numbers, weeks from
// Monday, the neighbouring months' days greyed) in a popup window. A click on a day, greyed ones
// included, takes the date and closes the popup accepting it; while the popup is open its edit
// passes the keys on: T or F5 today, keypad plus and minus a day (Shift: a month, Shift+Ctrl: a
// year), the arrows and Page Up/Down move in the calendar. The date travels as IQvPopupValue<TDate>.
//
//   auto* popup = qcl::CreatePopupCalendar(edit);
//   popup->SetValue(vcl::New<qcl::TQvPopupValue<vcl::TDate>>(date));
//
// Main thread only.
#pragma once

#include "base/Events.h"
#include "components/QCLPopupWindow.h"

namespace qcl {

/// The value of a popup, of type T.
template <class T>
struct IQvPopupValue;

template <>
struct IQvPopupValue<vcl::TDate> : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DAC792AD-3B72-4BB2-9C9C-326C7CBA4D8B}");
  /// Sets the date carried.
  virtual void SetValue(vcl::TDate AValue) = 0;
  /// The date carried.
  virtual vcl::TDate GetValue() = 0;

 protected:
  ~IQvPopupValue() = default;
};

template <class T>
class TQvPopupValue : public vcl::TInterfacedObject, public IQvPopupValue<T> {
  VCL_CLASS(TQvPopupValue, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvPopupValue<T>)
 public:
  /// Holds AValue (T's zero by default).
  explicit TQvPopupValue(T AValue = T()) : FValue(AValue) {}
  /// Replaces the value held.
  void SetValue(T AValue) override { FValue = AValue; }
  /// The value held.
  T GetValue() override { return FValue; }

 private:
  T FValue;
};

/// A month of days to pick from.
class TQCLMonthCalendar : public vcl::TCustomControl {
  VCL_CLASS(TQCLMonthCalendar, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQCLMonthCalendar, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TQCLMonthCalendar::WMGetDlgCode})
 public:
  /// Today's month, today selected; sized to its month.
  explicit TQCLMonthCalendar(vcl::TComponent* AOwner = nullptr);

  /// The selected day (whole days); 0 selects none and shows today's month.
  vcl::TDate Date() const noexcept { return FDate; }
  /// Selects the day of AValue (the time of day is dropped) and shows its month.
  void SetDate(vcl::TDate AValue);
  /// The first day of the month shown.
  vcl::TDate MonthShown() const noexcept { return FMonth; }
  /// The day under the client point, greyed days of the neighbouring months included; 0 elsewhere.
  vcl::TDate DayAt(vcl::Integer X, vcl::Integer Y) const;
  /// The client rectangle of ADay's cell; empty when the day is not shown.
  vcl::TRect DayRect(vcl::TDate ADay) const;
  /// The arrows in the caption that show the month before and after.
  vcl::TRect PrevMonthRect() const;
  vcl::TRect NextMonthRect() const;

  /// A day was clicked (left button, no shift key).
  vcl::TNotifyEvent OnSelectDay;

 protected:
  void Paint() override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// Arrows a day or a week, Page Up/Down a month, Home and End the month's ends.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void WMGetDlgCode(vcl::TMessage& M);

 private:
  /// The Monday that starts the first row.
  vcl::TDate FirstShown() const;
  void ShowMonthOf(vcl::TDate ADay);
  vcl::TDate FDate = 0;
  vcl::TDate FMonth = 0;
};

class TQCLPopupCalendar : public TQCLPopupWindow {
  VCL_CLASS(TQCLPopupCalendar, TQCLPopupWindow)
 public:
  /// A popup holding a month calendar; a day picked closes it accepting.
  explicit TQCLPopupCalendar(vcl::TWinControl* AOwner);

  /// The month calendar inside; owned by the popup.
  TQCLMonthCalendar* Calendar() const noexcept { return FCalendar; }
  /// A new IQvPopupValue<TDate> with the calendar's date.
  vcl::IPtr<vcl::IInterface> GetValue() override;
  /// The calendar's date from AValue's IQvPopupValue<TDate>; anything else is ignored.
  void SetValue(const vcl::IPtr<vcl::IInterface>& AValue) override;
  void Show(vcl::TPoint Origin) override;
  /// The popup's size around its calendar.
  void AdjustPanelSize();
  /// The calendar keys; other keys go to the calendar.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;

 private:
  void SelectDay(vcl::TObject* Sender);
  TQCLMonthCalendar* FCalendar;
};

/// A calendar popup for AOwner.
TQCLPopupCalendar* CreatePopupCalendar(vcl::TWinControl* AOwner);

}  // namespace qcl
