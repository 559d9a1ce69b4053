// The multi-grid's date, numeric-time and lookup columns.
#include "businessui/QvMultiGridDateColumns.h"

#include <algorithm>
#include <cmath>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/QvMultiGridEdit.h"
#include "components/QCLFunc.h"
#include "components/QCLPopupCalendar.h"
#include "core/CoreFunc.h"
#include "datasets/DBFields.h"
#include "memdata/ProtectedField.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFloat.h"
#include "ui/Messages.h"
#include "ui/WindowSystem.h"

namespace businessui {

using namespace vcl;

namespace {

constexpr const char16_t* SMgZeroDate = u"00.00.0000";

// The picture the date column writes and reads typed text by: the default date format (by the
// user's date order), with the time " hh:nn".
String DateTextFormat(bool AShowTime) {
  String format = qrl::CFxDateTime::DefDateFormat();
  if (AShowTime) format += u" hh:nn";
  return format;
}

bool IsEmptyDateText(const String& AText) {
  return AText == SMgEmptyDate || AText == SMgZeroDate || Trim(AText).empty();
}

}  // namespace

// ---- TQvMultiGridDateColumn ---------------------------------------------------------------------------

TQvMultiGridDateColumn::TQvMultiGridDateColumn(TComponent* AOwner) : TQvMultiGridCustomColumn(AOwner) {
  SetKind(ckUser);
  SetButtonStyle(cbsEllipsis);
}

TQvMultiGridDateColumn::~TQvMultiGridDateColumn() {
  if (FPopup != nullptr) {
    FPopup->RemoveFreeNotification(this);
    FPopup->OnCloseUp = {};
  }
  FPopup = nullptr;
}

const qrl::TQvDateTimeScanner& TQvMultiGridDateColumn::TextScanner() {
  const TFormatSettings& fs = qrl::CFxDateTime::Settings();
  const bool stale = !FScanner || FScannerShowsTime != FShowTime || FScannerDateFormat != fs.ShortDateFormat ||
                     (FShowTime && FScannerTimeFormat != fs.ShortTimeFormat);
  if (stale) {
    FScanner = std::make_unique<qrl::TQvDateTimeScanner>(
        FShowTime ? qrl::TQvDateTimeScanner::DateTimePicture() : fs.ShortDateFormat, qrl::dtsoOrder);
    FScannerShowsTime = FShowTime;
    FScannerDateFormat = fs.ShortDateFormat;
    FScannerTimeFormat = fs.ShortTimeFormat;
  }
  return *FScanner;
}

String TQvMultiGridDateColumn::GetText() {
  TField* f = Field();
  if (f != nullptr && MgProtected(this, f)) return String(cmpl::ProtectedFieldText);
  // The text's handlers may close the form for good, with this column.
  const TComponentWatch<TQvMultiGridDateColumn> self(this);
  const String text = TQvMultiGridCustomColumn::GetText();
  if (!self) return text;
  TDateTime date = core::CFxDate::NullDate();
  if (auto* number = dynamic_cast<TFloatField*>(f); number != nullptr && !OnGetTextEvent) {
    // A number field keeps a date as its count of days: its text is the number, the date its value.
    if (!number->IsNull() && qrl::CFxDateTime::ValidDate(number->AsFloat())) date = number->AsFloat();
  } else if (!text.empty() && !TextScanner().Scan(text, date)) {
    date = core::CFxDate::NullDate();
  }
  if (date == core::CFxDate::NullDate()) return String(SMgEmptyDate);
  return qrl::CFxDateTime::FormatDateTime(DateTextFormat(FShowTime), date);
}

void TQvMultiGridDateColumn::SetText(const String& AText) {
  TField* f = Field();
  if (f == nullptr || MgProtected(this, f)) return TQvMultiGridCustomColumn::SetText(AText);
  if (IsEmptyDateText(AText)) {
    String text = AText;
    if (!SetTextEventKept(text)) return;
    f->Clear();
    return;
  }
  // The typed text, read leniently in the order of the default date format.
  const qrl::TQvDateTimeScanner scanner(DateTextFormat(FShowTime), qrl::dtsoOrder);
  TDateTime value = -1;
  if (!scanner.Scan(AText, value) || value < 1 || !qrl::CFxDateTime::ValidDate(value)) MgRefuse(this, f, SMgWrongDate);
  String text = AText;
  if (!SetTextEventKept(text)) return;
  if (text != AText) {
    // The event rewrote the text: the field reads it by its own rules.
    TQvMultiGridCustomColumn::SetText(text);
    return;
  }
  const double days = std::trunc(value);
  if (!FShowTime)
    f->SetAsDateTime(days);
  else if (value != days)
    f->SetAsDateTime(value);
  else
    SetDate(days);  // no time typed: the field's time of day stays
}

String TQvMultiGridDateColumn::GetEditMask() {
  if (Field() == nullptr) return {};
  const String mask = qrl::CFxDateTime::DefDateMask(u' ');
  const size_t end = mask.find(u';');
  const Char separator = qrl::CFxDateTime::Settings().DateSeparator;
  String picture;
  for (const Char c : mask.substr(0, end)) {
    if (c == u'/') picture += String(u"\\") + separator;
    else picture += c;
  }
  // A column that shows the time takes a typed time as well (the date mask alone would refuse it).
  if (FShowTime) picture += String(u" 99\\") + qrl::CFxDateTime::Settings().TimeSeparator + u"99";
  return picture + mask.substr(end);
}

bool TQvMultiGridDateColumn::CanChange() {
  TField* f = Field();
  if (f == nullptr || ReadOnly() || MgProtected(this, f)) return false;
  if (FGrid != nullptr && FGrid->ReadOnly()) return false;
  return ColumnLink()->Editing() || ColumnLink()->Edit();
}

void TQvMultiGridDateColumn::SetDate(TDateTime AValue) {
  TField* f = Field();
  if (f == nullptr || MgProtected(this, f) || !qrl::CFxDateTime::ValidDate(AValue)) return;
  const double days = std::trunc(AValue);
  if (FShowTime && !f->IsNull()) {
    const double old = f->AsDateTime();
    f->SetAsDateTime(days + std::fabs(old - std::trunc(old)));
  } else {
    f->SetAsDateTime(days);
  }
}

void TQvMultiGridDateColumn::ApplyDate(TDateTime AValue) {
  if (CanChange()) SetDate(AValue);
}

bool TQvMultiGridDateColumn::ApplyDateKept(TDateTime AValue) {
  const TComponentWatch<TQvMultiGridDateColumn> self(this);
  ApplyDate(AValue);
  return static_cast<bool>(self);
}

void TQvMultiGridDateColumn::DropDownCalendar() {
  if (FGrid == nullptr || ReadOnly() || FPopupVisible) return;
  if (FPopup == nullptr) {
    FPopup = qcl::CreatePopupCalendar(FGrid);
    FPopup->FreeNotification(this);
  }
  FPopup->OnCloseUp = {this, &TQvMultiGridDateColumn::CalendarClosed};
  // Below the editor or the current row's cell, or wherever there is room.
  TRect cell{};
  if (TQvInplaceEdit* edit = FGrid->InplaceEdit(); edit != nullptr && edit->EditorVisible()) {
    cell = qcl::QCLRect::AbsoluteBoundsRect(edit);
  } else if (FGrid->HandleAllocated()) {
    TRect r = GetBoundsRect();
    const TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
    r.Left += area.Left;
    r.Right += area.Left;
    r.Top += area.Top;
    r.Bottom += area.Top;
    const TPoint tl = FGrid->ClientToScreen({r.Left, r.Top});
    cell = TRect{tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height()};
  }
  FPopup->AdjustPanelSize();
  const TPoint at = qcl::QCLRect::GetHappyPosition(cell, FPopup->Width(), FPopup->Height(), false);
  // Opening the calendar on an empty cell fills in today. The text's and the field's handlers may
  // close the form for good, with this column: no calendar is opened then.
  const TComponentWatch<TQvMultiGridDateColumn> self(this);
  const String text = GetText();
  if (!self || (IsEmptyDateText(text) && !ApplyDateKept(Date()))) return;
  TDateTime shown = Date();
  if (TField* f = Field(); f != nullptr && !f->IsNull() && qrl::CFxDateTime::ValidDate(f->AsDateTime()))
    shown = std::trunc(f->AsDateTime());
  FPopup->SetValue(New<qcl::TQvPopupValue<TDate>>(shown).As<IInterface>());
  FPopup->Show(at);
  FPopupVisible = true;
  EditorFollowsCalendar(true);
}

void TQvMultiGridDateColumn::EditorFollowsCalendar(bool AOpen) {
  TQvInplaceEdit* edit = FGrid != nullptr ? FGrid->InplaceEdit() : nullptr;
  if (edit == nullptr) return;
  edit->SetDatePopupVisible(AOpen);
  if (AOpen) {
    edit->SetHideCaret();
    return;
  }
  try {
    if (edit->EditorVisible() && edit->CanFocus()) {
      edit->SetFocus();
      edit->SetShowCaret();
    }
  } catch (const Exception&) {
    // The editor could not take the focus back; the calendar is closed all the same.
  }
}

TDateTime TQvMultiGridDateColumn::CalendarDate() {
  auto box = FPopup->GetValue().As<qcl::IQvPopupValue<TDate>>();
  return box ? box->GetValue() : 0;
}

void TQvMultiGridDateColumn::Notification(TComponent* AComponent, TOperation Operation) {
  TQvMultiGridCustomColumn::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopup) {
    // The grid that owns the calendar is going: its editor may be gone already.
    FPopup = nullptr;
    FPopupVisible = false;
  }
}

void TQvMultiGridDateColumn::HideCalendar() {
  if (FPopup != nullptr) FPopup->Hide();
}

void TQvMultiGridDateColumn::CloseUpCalendar(bool AAccept) {
  if (FPopup == nullptr || !FPopupVisible) return;
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  const TDateTime date = CalendarDate();
  // The popup reports its own close-up too: the flag first, so that it is not handled twice.
  FPopupVisible = false;
  FPopup->OnCloseUp = {};
  HideCalendar();
  FPopup->OnCloseUp = {this, &TQvMultiGridDateColumn::CalendarClosed};
  EditorFollowsCalendar(false);
  if (AAccept) AcceptCalendarDate(date);
}

TQvInplaceEdit* TQvMultiGridDateColumn::VisibleEditor() const {
  TQvInplaceEdit* edit = FGrid != nullptr ? FGrid->InplaceEdit() : nullptr;
  return edit != nullptr && edit->EditorVisible() ? edit : nullptr;
}

void TQvMultiGridDateColumn::ShowInEditor(const String& AText) {
  if (TQvInplaceEdit* edit = VisibleEditor()) {
    edit->InitValue(AText);
    edit->SelectAll();
  }
}

void TQvMultiGridDateColumn::AcceptCalendarDate(TDateTime ADate) {
  if (!ApplyDateKept(ADate) || FGrid == nullptr) return;
  ShowInEditor(GetText());
  FGrid->RepaintCurrentRow();
}

bool TQvMultiGridDateColumn::EditorKeyDown(Word& Key, TShiftState Shift) {
  if (FPopupVisible && FPopup != nullptr) {
    switch (Key) {
      case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_ADD:
      case VK_SUBTRACT:
        FPopup->KeyDown(Key, Shift);
        return true;
      case VK_RETURN:
        CloseUpCalendar(true);
        return true;
      default: return false;
    }
  }
  if ((Key != VK_ADD && Key != VK_SUBTRACT) || FGrid == nullptr || !FGrid->CanEditModify()) return false;
  String text;
  const TComponentWatch<TQvMultiGridDateColumn> self(this);  // the field's handlers may close the form
  if (!StepDate(Key, Shift, text)) return false;
  if (self) ShowInEditor(text);
  return true;
}

bool TQvMultiGridDateColumn::EditorKeyPress(Char& Key) {
  const bool separator = Key == u',' || Key == u'.' || Key == u'/';
  if (FPopupVisible && FPopup != nullptr) {
    if (separator) return true;
    Word code = 0;
    if (Key == u'+') code = VK_ADD;
    if (Key == u'-') code = VK_SUBTRACT;
    if (Key == u'T' || Key == u't') code = u'T';
    if (code == 0) return false;
    FPopup->KeyDown(code, 0);
    return true;
  }
  if (separator) {
    Key = qrl::CFxDateTime::Settings().DateSeparator;
    if (TQvInplaceEdit* edit = VisibleEditor(); edit != nullptr && edit->SelLength() > 0 &&
                                               edit->SelLength() == static_cast<Integer>(edit->Text().size())) {
      edit->SetSelLength(0);
      edit->SetSelStart(0);
    }
    return false;
  }
  if (Key == u'+' || Key == u'-') return true;
  if (Key != u'T' && Key != u't') return false;
  if (FGrid != nullptr && FGrid->CanEditModify() && CanChange() && ApplyDateKept(std::trunc(Now())))
    ShowInEditor(GetText());
  return true;
}

void TQvMultiGridDateColumn::CalendarClosed(bool AAccept) {
  // The calendar closed itself (a day picked, Escape): treat it as ours.
  if (!FPopupVisible) return;
  FPopupVisible = false;
  EditorFollowsCalendar(false);
  if (AAccept) AcceptCalendarDate(CalendarDate());
}

void TQvMultiGridDateColumn::AfterSetInplaceEdit(TQvInplaceEdit* AEdit) {
  TQvMultiGridCustomColumn::AfterSetInplaceEdit(AEdit);
  qcl::TQCLEditButton* button = AEdit->Button();
  button->SetImageIndex(26);
  button->SetDisabledImageIndex(24);
  button->SetHotImageIndex(28);
  button->SetPressedImageIndex(28);
  AEdit->ResetColors(true);
}

void TQvMultiGridDateColumn::CancelMode(TControl* ASender) {
  if (!FPopupVisible || FPopup == nullptr) return;
  if (ASender != nullptr && (ASender == FPopup || FPopup->ContainsControl(ASender))) return;
  CloseUpCalendar(false);
}

void TQvMultiGridDateColumn::UserAction() {
  const TComponentWatch<TQvMultiGridDateColumn> self(this);  // the handler may close the form
  TQvMultiGridCustomColumn::UserAction();
  if (!self || FGrid == nullptr) return;
  if (FPopupVisible)
    CloseUpCalendar(true);
  else
    DropDownCalendar();
}

bool TQvMultiGridDateColumn::StepDate(Word AKey, TShiftState AShift, String& AText) {
  if (AKey != VK_ADD && AKey != VK_SUBTRACT) return false;
  if (!CanChange()) return false;
  const Integer step = AKey == VK_ADD ? 1 : -1;
  TDateTime date = 0;
  if (TField* f = Field(); f != nullptr && !f->IsNull()) date = std::trunc(f->AsDateTime());
  if (date == 0) date = Now();
  const TDateTime before = date;
  const TShiftState shift = AShift & (ssShift | ssCtrl | ssAlt);
  if (shift == 0)
    date = IncDay(date, step);
  else if (shift == ssShift)
    date = qrl::CFxDateTime::IncMonth(date, step);
  else if (shift == (ssShift | ssCtrl))
    date = IncYear(date, step);
  else
    return false;
  // A step past the first or the last day of the calendar keeps the date (and shows it).
  if (!qrl::CFxDateTime::ValidDate(date)) date = before;
  else ApplyDate(date);
  AText = core::CFxDate::DateToStr(date);
  return true;
}

// ---- TQvMultiGridNumericTimeColumn ----------------------------------------------------------------------

String TQvMultiGridNumericTimeColumn::GetEditMask() {
  String mask = BaseEditMask();
  // A duration of more hours than the mask has digits for would be cut to the mask's width as it is
  // edited, and its hours would take the minutes typed after them: the hours get the digits shown.
  const std::size_t hourDigits = mask.find(u"\\:");
  const String text = GetText();
  const std::size_t shown = text.find(u':');
  if (hourDigits != String::npos && shown != String::npos && shown > hourDigits)
    mask.insert(0, shown - hourDigits, u'9');
  // A negative duration shows its sign in the first hour place: that place takes any character, so
  // the sign stays as the rest is edited (and may be typed over).
  const std::size_t hoursEnd = mask.find(u"\\:");
  if (hoursEnd != String::npos && shown != String::npos && text.starts_with(u'-')) {
    const std::size_t place = mask.find_first_of(u"09");
    if (place < hoursEnd) mask[place] = u'c';
  }
  return mask;
}

String TQvMultiGridNumericTimeColumn::GetText() {
  TField* f = Field();
  if (f == nullptr) return {};
  if (MgProtected(this, f)) return String(cmpl::ProtectedFieldText);
  const bool seconds = Trim(BaseEditMask()) == SecondsEditMask;
  const double value = f->AsFloat();
  String text = qrl::QRLFloat::IsZero(value, 2) ? String(seconds ? u"00:00:00" : u"00:00:00,00")
                                                 : qrl::CFxDateTime::FormatDurationInS(value, seconds ? 0 : 2, true);
  if (!ReadOnly() && !FMask.empty()) {
    // A mask with more than two hour digits: hours shown with three.
    const std::size_t hourDigits = FMask.find(u"\\:");
    const std::size_t colon = text.find(u':');
    if (hourDigits != String::npos && hourDigits > 2 && colon != String::npos && colon < 3)
      text.insert(text.starts_with(u'-') ? 1 : 0, 3 - colon, u'0');
  }
  return text;
}

void TQvMultiGridNumericTimeColumn::SetText(const String& AText) {
  String text = AText;
  std::replace(text.begin(), text.end(), u' ', u'0');
  if (!SetTextEventKept(text)) return;
  TField* f = Field();
  if (f == nullptr || MgProtected(this, f)) return;
  // A leading minus is the sign of the whole duration.
  const bool negative = text.starts_with(u'-');
  if (negative) text.erase(0, 1);
  const std::size_t first = text.find(u':');
  const std::size_t second = first == String::npos ? String::npos : text.find(u':', first + 1);
  const String hoursText = text.substr(0, first);
  const String minutesText = first == String::npos ? String() : text.substr(first + 1, second - first - 1);
  const String secondsText = second == String::npos ? String() : text.substr(second + 1);
  const Extended hours = qrl::QRLFloat::StrToFloat(hoursText);
  const Extended minutes = qrl::QRLFloat::StrToFloat(minutesText);
  const Extended seconds = qrl::QRLFloat::StrToFloat(secondsText);
  // Minutes and seconds beyond a full minute or hour are no duration anyone meant: refused, the
  // field keeps what it held.
  if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59.99 || hours < 0)
    MgRefuse(this, f, Format(SMgValueNotAllowed, {negative ? u"-" + text : text}));
  const Extended length = hours * 3600 + minutes * 60 + seconds;
  f->SetAsFloat(negative ? -length : length);
}

// ---- TQvMultiGridLookupColumn ---------------------------------------------------------------------------

TQvMultiGridLookupColumn::TQvMultiGridLookupColumn(TComponent* AOwner) : TQvMultiGridCustomColumn(AOwner) {
  SetKind(ckLookup);
}

TQvMultiGridLookupColumn::~TQvMultiGridLookupColumn() {
  if (FValues) FValues->OnChange = {};
}

TStrings* TQvMultiGridLookupColumn::Values() {
  if (!FValues) {
    FValues = std::make_unique<TStringList>();
    FValues->OnChange = {this, &TQvMultiGridLookupColumn::ValuesChanged};
  }
  return FValues.get();
}

void TQvMultiGridLookupColumn::SetValues(TStrings* AValue) {
  if (AValue == nullptr) {
    FValues.reset();
    RebuildPickList();
  } else {
    Values()->Assign(*AValue);  // the change handler rebuilds
  }
}

void TQvMultiGridLookupColumn::ValuesChanged(TObject*) { RebuildPickList(); }

void TQvMultiGridLookupColumn::Loaded() {
  TQvMultiGridCustomColumn::Loaded();
  RebuildPickList();
}

bool TQvMultiGridLookupColumn::IsValidChar(Char AKey) { return !IsValidCharEvent || IsValidCharEvent(this, AKey); }

void TQvMultiGridLookupColumn::AfterSetInplaceEdit(TQvInplaceEdit* AEdit) {
  TQvMultiGridCustomColumn::AfterSetInplaceEdit(AEdit);
  if (OnGetValues) OnGetValues(this);
}

void TQvMultiGridLookupColumn::RebuildPickList() {
  if (FGrid == nullptr || FGrid->DataLink()->DataSet() == nullptr) return;
  if (FGrid->DataLink()->Active() && FGrid->DataLink()->ActiveRecord() != FGrid->RowIndex()) return;
  if (FValues) {
    TStrings* pick = PickList();
    pick->BeginUpdate();
    pick->Clear();
    for (Integer i = 0; i < FValues->Count(); ++i) pick->Add(FValues->Names(i));
    pick->EndUpdate();
    SetDropDownRows(static_cast<Cardinal>(std::min<Integer>(FValues->Count(), 7)));
  } else {
    FPickList.reset();
    SetDropDownRows(0);
  }
}

String TQvMultiGridLookupColumn::GetText() {
  // The column's handlers may close the form for good, with this column.
  const TComponentWatch<TQvMultiGridLookupColumn> self(this);
  if (FRefreshValuesInGetText && OnGetValues) OnGetValues(this);
  if (!self) return {};
  const String saved = FValues ? FValues->Text() : String();
  String text;
  if (OnGetTextEvent) OnGetTextEvent(this, text);
  if (!self) return text;
  TField* f = Field();
  if (text.empty() && f != nullptr) {
    const String stored = cmpl::GetProtectedAsString(*f);
    if (FTextFromField || stored == cmpl::ProtectedFieldText) {
      text = stored;
    } else if (FValues) {
      Integer found = -1;
      for (Integer i = 0; i < FValues->Count() && found < 0; ++i)
        if (FValues->ValueFromIndex(i) == stored) found = i;
      if (found < 0 && stored.empty() && dynamic_cast<TIntegerField*>(f) != nullptr &&
          f->DataSet()->RecNo() >= 1 && f->DataSet()->RecNo() <= f->DataSet()->RecordCount())
        for (Integer i = 0; i < FValues->Count() && found < 0; ++i)
          if (FValues->ValueFromIndex(i) == u"0") found = i;
      if (found >= 0) text = FValues->Names(found);
    }
  }
  // What the text event did to the lines does not outlast the call; putting them back counts as a
  // change, so the current row's pick list follows the lines even when they were set before the
  // column had a grid or a dataset.
  if (FValues) {
    if (FValues->Text() != saved) FValues->SetText(saved);
    else RebuildPickList();
  }
  return text;
}

void TQvMultiGridLookupColumn::SetText(const String& AText) {
  String text = AText;
  if (!SetTextEventKept(text)) return;
  TField* f = Field();
  if (f == nullptr) return;
  String value;
  if (!text.empty()) {
    const Integer index = FValues ? FValues->IndexOfName(text) : -1;
    if (index < 0) MgRefuse(this, f, Format(SMgValueNotAllowed, {text}));
    value = FValues->ValueFromIndex(index);
  }
  cmpl::SetProtectedText(*f, value);
}

}  // namespace businessui
