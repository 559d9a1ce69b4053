/*
 * Draws a month grid, turns clicks and keys into a selected date, and wraps that grid in a popup
 * that hands the date to its editor. Date changes go through SetDate, which clamps the value,
 * drops the time and calls ShowMonthOf; the caption arrows call ShowMonthOf alone, so browsing
 * leaves the selection as it was. Painting and hit testing both count cells from FirstShown, which
 * keeps them in step. A clicked day travels from MouseUp through OnSelectDay to the popup's
 * CloseUp(true), while keys reach the popup first and go on to the calendar if still unhandled.
 */
#include "components/QCLPopupCalendar.h"

#include <algorithm>
#include <cmath>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/SysUtils.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Integer;
using vcl::TDate;
using vcl::TRect;

namespace {

// The calendar's design, in pixels.
constexpr Integer kCaption = 20, kDayNames = 16, kRow = 16, kWeekColumn = 24, kCell = 24, kRows = 6;
// Monday first, so the index is the grid column, as in MondayIndex.
constexpr const char16_t* kDayNamesText[] = {u"Po", u"Út", u"St", u"Čt", u"Pá", u"So", u"Ne"};
constexpr const char16_t* kMonthNames[] = {u"leden", u"únor",  u"březen", u"duben",  u"květen",   u"červen",
                                           u"červenec", u"srpen", u"září", u"říjen", u"listopad", u"prosinec"};
constexpr vcl::Word kKeyT = 84, kKeyF5 = 116, kKeyAdd = 107, kKeySubtract = 109;

TDate Day(TDate AValue) { return std::floor(AValue); }

/// Monday = 0 ... Sunday = 6.
Integer MondayIndex(TDate ADay) { return (vcl::DayOfWeek(ADay) + 5) % 7; }

}  // namespace

// ---- TQCLMonthCalendar ---------------------------------------------------------------------------

TQCLMonthCalendar::TQCLMonthCalendar(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  // With the sizes above this is 24 + 7 * 24 = 192 wide and 20 + 16 + 6 * 16 + 2 = 134 high; the
  // grid itself ends 2 pixels above the bottom.
  SetBounds(0, 0, kWeekColumn + 7 * kCell, kCaption + kDayNames + kRows * kRow + 2);
  SetColor(vcl::clWindow);
  SetTabStop(true);
  SetDate(vcl::Date());
}

namespace {

/// AMonths months from ADate by the run-time library's month arithmetic; a step that would leave the
/// years there are ends beyond the first or last day, which SetDate keeps on that day.
vcl::TDateTime StepMonths(vcl::TDateTime ADate, int AMonths) {
  vcl::Word y, m, d;
  vcl::DecodeDate(ADate, y, m, d);
  // Counts months from year 0: January of year 1 is 12 and December 9999 is 119999. One month back
  // from January of year 1 gives 11, which is caught here before IncMonth would have to build a
  // date in year 0.
  const int month = y * 12 + (m - 1) + AMonths;
  if (month < 12) return vcl::MinDateTime - 1;
  if (month > 9999 * 12 + 11) return vcl::MaxDateTime + 1;
  return vcl::IncMonth(ADate, AMonths);
}

}  // namespace

void TQCLMonthCalendar::SetDate(TDate AValue) {
  // A step past the first or the last day there is (a day, a week) stays on that day: a date
  // beyond them has no text and would be handed over as nonsense.
  AValue = std::clamp<TDate>(AValue, vcl::MinDateTime, std::floor(vcl::MaxDateTime));
  // 0 doubles as "no day selected", so the month shown then comes from today instead.
  FDate = AValue == 0 ? 0 : Day(AValue);
  ShowMonthOf(FDate == 0 ? vcl::Date() : FDate);
}

void TQCLMonthCalendar::ShowMonthOf(TDate ADay) {
  vcl::Word y, m, d;
  vcl::DecodeDate(ADay, y, m, d);
  // FMonth must stay the first of a month: FirstShown, the greying in Paint and the arrows' month
  // steps all start from it.
  FMonth = vcl::EncodeDate(y, m, 1);
  Invalidate();
}

// A month that starts on a Thursday (index 3) begins its grid three days earlier; one that starts
// on a Monday begins with its own first day. At most 6 leading days and 31 of the month make 37,
// so the 42 cells hold any month.
TDate TQCLMonthCalendar::FirstShown() const { return FMonth - MondayIndex(FMonth); }

TDate TQCLMonthCalendar::DayAt(Integer X, Integer Y) const {
  const Integer top = kCaption + kDayNames;
  if (X < kWeekColumn || X >= kWeekColumn + 7 * kCell || Y < top || Y >= top + kRows * kRow) return 0;
  // The row is divided out before it is multiplied by 7. At X = 80, Y = 60 the row is (60 - 36) /
  // 16 = 1 and the column (80 - 24) / 24 = 2, so the day is FirstShown() + 9.
  const TDate day = FirstShown() + (Y - top) / kRow * 7 + (X - kWeekColumn) / kCell;
  return day <= std::floor(vcl::MaxDateTime) ? day : 0;  // the empty cells after the last day there is
}

TRect TQCLMonthCalendar::DayRect(TDate ADay) const {
  // The inverse of DayAt: day 9 of the grid lies in column 2, row 1, so its cell starts at 72, 52.
  // Days before the first cell or after the last give the empty rectangle.
  const Integer n = static_cast<Integer>(Day(ADay) - FirstShown());
  if (n < 0 || n >= 7 * kRows) return {};
  const Integer left = kWeekColumn + n % 7 * kCell, top = kCaption + kDayNames + n / 7 * kRow;
  return {left, top, left + kCell, top + kRow};
}

TRect TQCLMonthCalendar::PrevMonthRect() const { return {2, 2, 2 + kCaption - 4, kCaption - 2}; }

TRect TQCLMonthCalendar::NextMonthRect() const {
  const Integer right = kWeekColumn + 7 * kCell - 2;
  return {right - (kCaption - 4), 2, right, kCaption - 2};
}

void TQCLMonthCalendar::Paint() {
  vcl::TCanvas& c = *Canvas();
  const TRect client = ClientRect();
  c.Font()->Assign(*Font());
  c.Brush()->SetColor(Color());
  c.FillRect(client);
  // The caption: month and year between the arrows.
  c.Brush()->SetColor(vcl::clBtnFace);
  c.FillRect({0, 0, client.Right, kCaption});
  vcl::Word y, m, d;
  vcl::DecodeDate(FMonth, y, m, d);
  // A clear brush lets the text keep the caption's fill behind it.
  c.Brush()->SetStyle(vcl::bsClear);
  TRect caption{0, 0, client.Right, kCaption};
  c.TextRect(caption, vcl::String(kMonthNames[m - 1]) + u" " + vcl::IntToStr(y),
             vcl::tfSingleLine | vcl::tfCenter | vcl::tfVerticalCenter);
  c.Pen()->SetColor(vcl::clBtnText);
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(vcl::clBtnText);
  for (const TRect& r : {PrevMonthRect(), NextMonthRect()}) {
    const Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // The arrow in the left half gets -1, which puts its tip 2 pixels left of the centre and its
    // base 2 pixels right; the other is its mirror image.
    const Integer dir = r.Left < client.Right / 2 ? -1 : 1;
    c.Polygon({{cx - 2 * dir, cy - 4}, {cx - 2 * dir, cy + 4}, {cx + 2 * dir, cy}});
  }
  c.Brush()->SetStyle(vcl::bsClear);
  for (Integer i = 0; i < 7; ++i) {
    TRect r{kWeekColumn + i * kCell, kCaption, kWeekColumn + (i + 1) * kCell, kCaption + kDayNames};
    c.TextRect(r, kDayNamesText[i], vcl::tfSingleLine | vcl::tfCenter | vcl::tfVerticalCenter);
  }
  c.Pen()->SetColor(vcl::clGrayText);
  c.MoveTo(kWeekColumn, kCaption + kDayNames - 1);
  c.LineTo(kWeekColumn + 7 * kCell, kCaption + kDayNames - 1);
  c.MoveTo(kWeekColumn - 1, kCaption + kDayNames);
  c.LineTo(kWeekColumn - 1, kCaption + kDayNames + kRows * kRow);
  // In the last month there is, the rows after its last day show no days.
  const TDate first = FirstShown(), today = vcl::Date(), nextMonth = StepMonths(FMonth, 1);
  const TDate lastDay = std::floor(vcl::MaxDateTime);
  for (Integer row = 0; row < kRows && first + row * 7 <= lastDay; ++row) {
    const Integer top = kCaption + kDayNames + row * kRow;
    TRect week{0, top, kWeekColumn - 2, top + kRow};
    c.Font()->SetColor(vcl::clGrayText);
    // Rows start on Monday, so the week number of the first day holds for the whole row.
    c.TextRect(week, vcl::IntToStr(vcl::WeekOfTheYear(first + row * 7)),
               vcl::tfSingleLine | vcl::tfCenter | vcl::tfVerticalCenter);
    for (Integer col = 0; col < 7 && first + row * 7 + col <= lastDay; ++col) {
      const TDate day = first + row * 7 + col;
      TRect r = DayRect(day);
      vcl::DecodeDate(day, y, m, d);
      // In the last month StepMonths answers a value past MaxDateTime, so the month's days still
      // count as inside it.
      const bool inMonth = day >= FMonth && day < nextMonth;
      if (day == FDate) {
        c.Brush()->SetStyle(vcl::bsSolid);
        c.Brush()->SetColor(Focused() ? vcl::clHighlight : vcl::clBtnFace);
        c.FillRect(r);
        // Back to a clear brush, or the day number would be drawn on a filled background.
        c.Brush()->SetStyle(vcl::bsClear);
      }
      c.Font()->SetColor(day == FDate && Focused() ? vcl::clHighlightText : inMonth ? Font()->Color() : vcl::clGrayText);
      c.TextRect(r, vcl::IntToStr(d), vcl::tfSingleLine | vcl::tfCenter | vcl::tfVerticalCenter);
      if (day == today) {
        c.Pen()->SetColor(vcl::clRed);
        c.FrameRect(r);
      }
    }
  }
  c.Brush()->SetStyle(vcl::bsSolid);
}

void TQCLMonthCalendar::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  vcl::TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != vcl::mbLeft || Shift != 0) return;
  if (PrevMonthRect().Contains({X, Y})) {
    // A step before the first month is raised to the first day there is, so the arrow stays on
    // that month.
    ShowMonthOf(std::max<TDate>(StepMonths(FMonth, -1), vcl::MinDateTime));
    return;
  }
  if (NextMonthRect().Contains({X, Y})) {
    ShowMonthOf(std::min<TDate>(StepMonths(FMonth, 1), vcl::MaxDateTime));
    return;
  }
  const TDate day = DayAt(X, Y);
  if (day == 0) return;
  SetDate(day);
  // Comes last because the handler may close the popup; no member is touched after it.
  if (OnSelectDay) OnSelectDay(this);
}

void TQCLMonthCalendar::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // OnKeyDown may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::KeyDown(Key, Shift); })) return;
  // Without a selection the keys step from today.
  const TDate base = FDate == 0 ? vcl::Date() : FDate;
  vcl::Word y, m, d;
  vcl::DecodeDate(base, y, m, d);
  switch (Key) {
    case vcl::VK_LEFT: SetDate(base - 1); break;
    case vcl::VK_RIGHT: SetDate(base + 1); break;
    case vcl::VK_UP: SetDate(base - 7); break;
    case vcl::VK_DOWN: SetDate(base + 7); break;
    // StepMonths keeps the day of the month where it can: 31 March goes to the last day of
    // February. Steps beyond the calendar's ends are clamped by SetDate.
    case vcl::VK_PRIOR: SetDate(StepMonths(base, -1)); break;
    case vcl::VK_NEXT: SetDate(StepMonths(base, 1)); break;
    case vcl::VK_HOME: SetDate(vcl::EncodeDate(y, m, 1)); break;
    case vcl::VK_END: SetDate(vcl::EncodeDate(y, m, vcl::DaysInAMonth(y, m))); break;
    default: return;
  }
  // Marks the key as used; keys the switch doesn't know return earlier and keep their value.
  Key = 0;
}

// Asks for the arrow keys, which dialog navigation would otherwise use to move between controls.
void TQCLMonthCalendar::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTARROWS; }

// ---- TQCLPopupCalendar ---------------------------------------------------------------------------

TQCLPopupCalendar::TQCLPopupCalendar(vcl::TWinControl* AOwner) : TQCLPopupWindow(AOwner) {
  FCalendar = new TQCLMonthCalendar(this);
  FCalendar->SetParent(this);
  FCalendar->SetBounds(0, 0, FCalendar->Width(), FCalendar->Height());
  FCalendar->OnSelectDay = vcl::TNotifyEvent(this, &TQCLPopupCalendar::SelectDay);
  AdjustPanelSize();
}

void TQCLPopupCalendar::SelectDay(vcl::TObject*) { CloseUp(true); }

// The 2 extra pixels each way leave room for the border that the popup's window style asks for,
// one on each side: 194 by 136 around a calendar of 192 by 134.
void TQCLPopupCalendar::AdjustPanelSize() { SetBounds(Left(), Top(), FCalendar->Width() + 2, FCalendar->Height() + 2); }

void TQCLPopupCalendar::Show(vcl::TPoint Origin) {
  TQCLPopupWindow::Show(Origin);
  // The base Show moves the window with the size it had; this fits it to the calendar again and
  // keeps the new origin.
  AdjustPanelSize();
}

vcl::IPtr<vcl::IInterface> TQCLPopupCalendar::GetValue() {
  return vcl::New<TQvPopupValue<TDate>>(FCalendar->Date()).As<vcl::IInterface>();
}

void TQCLPopupCalendar::SetValue(const vcl::IPtr<vcl::IInterface>& AValue) {
  if (auto v = AValue.As<IQvPopupValue<TDate>>()) FCalendar->SetDate(v->GetValue());
}

void TQCLPopupCalendar::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // OnKeyDown may close the form, with this popup.
  if (!vcl::Survives(this, [&] { TQCLPopupWindow::KeyDown(Key, Shift); }) || !FCalendar) return;
  // Masks out everything but the three modifier keys, so a mouse button held down doesn't spoil
  // the comparisons below.
  const vcl::TShiftState mods = Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt);
  if (Key == kKeyT || Key == kKeyF5) {
    FCalendar->SetDate(vcl::Now());
    Key = 0;
  } else if (Key == kKeyAdd || Key == kKeySubtract) {
    const int sign = Key == kKeyAdd ? 1 : -1;
    const TDate base = CFxMonthCalendar::NvlDate(FCalendar->Date(), vcl::Now());
    if (mods == 0) {
      FCalendar->SetDate(base + sign);
      Key = 0;
    } else if (mods == vcl::ssShift) {
      FCalendar->SetDate(StepMonths(base, sign));
      Key = 0;
    } else if (mods == (vcl::ssShift | vcl::ssCtrl)) {
      // A year is twelve month steps, so 29 February 2024 plus a year gives 28 February 2025.
      FCalendar->SetDate(StepMonths(base, 12 * sign));
      Key = 0;
    }
  }
  // Plus or minus with another modifier, such as Ctrl alone, also gets here. The calendar receives
  // a copy of the key, so Key stays set for the caller even when the calendar used it.
  if (Key != 0) {
    vcl::WPARAM flags = 0;
    if (Shift & vcl::ssShift) flags |= vcl::MK_SHIFT;
    if (Shift & vcl::ssCtrl) flags |= vcl::MK_CONTROL;
    FCalendar->Perform(vcl::WM_KEYDOWN, Key, static_cast<vcl::LPARAM>(flags));
  }
}

TQCLPopupCalendar* CreatePopupCalendar(vcl::TWinControl* AOwner) { return new TQCLPopupCalendar(AOwner); }

}  // namespace qcl
