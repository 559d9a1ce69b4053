// Multi-grid columns that change how a field's value becomes text and back:
//
// - TQvMultiGridDateColumn: a date (optionally with the time of day); typed text is read leniently
//   ("5 3 2021", "5.3.21"), the calendar popup picks a date, the numeric "+" and "-" keys step it;
// - TQvMultiGridNumericTimeColumn: a duration kept in seconds, shown and typed as
//   hours:minutes:seconds,hundredths ("01:02:03,50" is 3723.5 s);
// - TQvMultiGridLookupColumn: a fixed list of "text=value" lines; the cell shows the text of the
//   stored value and stores the value of the chosen text.
//
//   auto* due = new businessui::TQvMultiGridDateColumn(form);
//   due->SetFieldName(u"DueDate");
//   due->SetParentComponent(grid);
//   auto* urgent = new businessui::TQvMultiGridLookupColumn(form);
//   urgent->Values()->SetText(u"Ano=1\nNe=0");
//
// Main thread only.
#pragma once

#include <memory>

#include "businessui/QvMultiGridColumns.h"
#include "runtime/QvDateTimeScanner.h"

namespace qcl {
class TQCLPopupCalendar;
}

namespace businessui {

/// The text a date column shows for an empty date.
inline constexpr vcl::StringView SMgEmptyDate = u"  .  .    ";

class TQvMultiGridDateColumn : public TQvMultiGridCustomColumn {
  VCL_CLASS(TQvMultiGridDateColumn, TQvMultiGridCustomColumn)
 public:
  /// Kind ckUser, ButtonStyle cbsEllipsis (the button opens the calendar).
  explicit TQvMultiGridDateColumn(vcl::TComponent* AOwner = nullptr);
  /// Leaves the calendar (which the grid owns) without its close-up handler.
  ~TQvMultiGridDateColumn() override;

  bool ShowTime() const noexcept { return FShowTime; }
  /// With the time: the text shows hours and minutes after the date, and typed times are kept.
  void SetShowTime(bool AValue) noexcept { FShowTime = AValue; }
  /// Whether the calendar is open.
  bool PopupVisible() const noexcept { return FPopupVisible; }
  /// The calendar popup, made on first use with the grid as owner; null before.
  qcl::TQCLPopupCalendar* PopupWindow() const noexcept { return FPopup; }

  /// "*****" for a field that data protection hides; "  .  .    " for an empty date; else the date
  /// in the platform's default date format ("dd.mm.yyyy" by the user's date order), with ShowTime
  /// followed by " hh:nn". The field's text is read with a scanner kept by the column (the format
  /// picture is read once, not once per cell).
  String GetText() override;
  /// Stores a typed date: "  .  .    ", "00.00.0000" or blanks store the null date; other text is
  /// read in the order mode against the default date format (with ShowTime also " hh:nn"), so
  /// "5 3 2021", "5.3.21" and "05/03/2021" are 5 March 2021. Without ShowTime the whole days are
  /// stored; with it the typed time, or the field's time of day when none was typed. Text that
  /// gives no valid date is refused: "Chybně zadané datum." in an error box captioned with the
  /// field's display name, then EAbort; the field keeps its value.
  void SetText(const String& AText) override;
  /// The platform's default date mask (CFxDateTime::DefDateMask, blanks shown as " ", the
  /// platform's date separator as the literal), with ShowTime followed by " 99:99" so that a time
  /// can be typed too; none while the link is inactive or has no field.
  String GetEditMask() override;

  /// Stores AValue as SetDate does, putting the data set into edit mode first when it can be
  /// modified; nothing on a read-only column or data set.
  void ApplyDate(vcl::TDateTime AValue);
  /// Opens the calendar under the current row's cell: an empty cell gets today's date first; the
  /// calendar shows the cell's date. Nothing without a grid, on a read-only column or when open.
  void DropDownCalendar();
  /// Closes an open calendar; with AAccept its date is stored (ApplyDate) and the row repainted.
  void CloseUpCalendar(bool AAccept);
  /// Hides the calendar (nothing else).
  void HideCalendar();
  /// The grid leaves the cell: an open calendar closes without storing.
  void CloseUp() override { CloseUpCalendar(false); }
  /// An open calendar closes without storing unless ASender is the calendar or lies inside it.
  void CancelMode(vcl::TControl* ASender) override;
  /// The button or a double click: fires OnUserActionEvent, then closes an open calendar
  /// accepting, or opens a closed one.
  void UserAction() override;
  /// The base preparation, then the editor's button shows the calendar images (26 normal, 24
  /// disabled, 28 hot and pressed) on the transparent key colour.
  void AfterSetInplaceEdit(TQvInplaceEdit* AEdit) override;
  /// The numeric "+"/"-" keys while the calendar is closed: one day up or down, with Shift one
  /// month, with Shift+Ctrl one year (other shift states nothing). The date stepped is the cell's
  /// (now for an empty or unreadable cell). True when the key was one of them and the column may
  /// change (it is then consumed); AText gets the new date's text. A step past the calendar's first
  /// or last day keeps the date.
  bool StepDate(vcl::Word AKey, vcl::TShiftState AShift, String& AText);

  /// The date keys of the editor. While the calendar is open: Page Up/Down, the arrows and the
  /// numeric "+"/"-" go to the calendar, Enter closes it accepting its date. While it is closed:
  /// the numeric "+"/"-" step the date (StepDate) and the editor shows it selected.
  bool EditorKeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// The date characters of the editor. While the calendar is open: "+", "-", "T" and "t" go to
  /// the calendar; ",", "." and "/" are dropped. While it is closed: ",", "." and "/" become the
  /// date separator (a fully selected text is deselected first, the caret at its start); "+" and
  /// "-" are dropped; "T" and "t" put today's date into the cell when it may change.
  bool EditorKeyPress(vcl::Char& Key) override;

  /// The scanner that reads the field's text, made again only when the format settings' pictures
  /// change.
  const qrl::TQvDateTimeScanner& TextScanner();


 protected:
  /// The calendar going away (with its owner, the grid) is forgotten.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  vcl::TDateTime CalendarDate();
  /// Stores ADate and shows it in the editor, selected.
  void AcceptCalendarDate(vcl::TDateTime ADate);
  /// ApplyDate; False when the field's handlers closed the form for good, with this column.
  bool ApplyDateKept(vcl::TDateTime AValue);
  /// The grid's editor while it shows; null otherwise.
  TQvInplaceEdit* VisibleEditor() const;
  /// The editor shows AText, selected.
  void ShowInEditor(const String& AText);
  /// Stores a valid date: whole days, with ShowTime plus the time of day the field held.
  void SetDate(vcl::TDateTime AValue);
  bool CanChange();
  void CalendarClosed(bool AAccept);
  /// The editor follows the calendar: its caret hidden and DatePopupVisible set while it is open;
  /// closed, the editor takes the focus again and shows its caret.
  void EditorFollowsCalendar(bool AOpen);

  bool FShowTime = false;
  bool FPopupVisible = false;
  qcl::TQCLPopupCalendar* FPopup = nullptr;
  std::unique_ptr<qrl::TQvDateTimeScanner> FScanner;
  bool FScannerShowsTime = false;
  String FScannerDateFormat, FScannerTimeFormat;
};

class TQvMultiGridNumericTimeColumn : public TQvMultiGridCustomColumn {
  VCL_CLASS(TQvMultiGridNumericTimeColumn, TQvMultiGridCustomColumn)
 public:
  using TQvMultiGridCustomColumn::TQvMultiGridCustomColumn;

  /// The default edit mask: hours, minutes, seconds and hundredths, blanks shown as "0".
  static constexpr vcl::StringView DefaultEditMask = u"99\\:99\\:99\\,99;1;0";
  /// The mask without hundredths.
  static constexpr vcl::StringView SecondsEditMask = u"99\\:99\\:99;1;0";

  const String& EditMask() const noexcept { return FMask; }
  void SetEditMask(const String& AValue) { FMask = AValue; }
  /// EditMask, or DefaultEditMask while it is empty; with as many more hour digits as the current
  /// duration shows beyond the mask's (100 hours and more in a mask of two hour digits).
  String GetEditMask() override;

  /// The field's seconds as "hh:mm:ss,ff" ("hh:mm:ss" with SecondsEditMask); a zero duration is
  /// "00:00:00,00" or "00:00:00". An edit mask of a writable column with more than two hour digits
  /// pads the hours to three. Empty without an active link or field.
  String GetText() override;
  /// Reads "h:m:s": blanks count as "0"; each part a number with the platform's decimal separator
  /// (EConvertError for one that is not). Stores hours * 3600 + minutes * 60 + seconds. Minutes
  /// outside 0..59 or seconds outside 0..59.99 are refused: "Tato hodnota není povolena: %s" in an
  /// error box captioned with the field's display name, then EAbort; the field keeps its value.
  void SetText(const String& AText) override;

 private:
  /// EditMask, or DefaultEditMask while it is empty.
  String BaseEditMask() const { return FMask.empty() ? String(DefaultEditMask) : FMask; }
  String FMask;
};

using TQvMultiGridLookupColumnEvent = vcl::TMethod<void(class TQvMultiGridLookupColumn* Sender)>;

class TQvMultiGridLookupColumn : public TQvMultiGridCustomColumn {
  VCL_CLASS(TQvMultiGridLookupColumn, TQvMultiGridCustomColumn)
 public:
  /// Kind ckLookup.
  explicit TQvMultiGridLookupColumn(vcl::TComponent* AOwner = nullptr);
  ~TQvMultiGridLookupColumn() override;

  /// The "text=value" lines, made empty on first read; a change rebuilds the pick list.
  vcl::TStrings* Values();
  /// Copies AValue's lines (null drops the list); the pick list follows.
  void SetValues(vcl::TStrings* AValue);
  bool TextFromField() const noexcept { return FTextFromField; }
  /// The cell shows the field's own text instead of looking the value up.
  void SetTextFromField(bool AValue) noexcept { FTextFromField = AValue; }
  bool RefreshValuesInGetText() const noexcept { return FRefreshValuesInGetText; }
  /// OnGetValues fires before every GetText.
  void SetRefreshValuesInGetText(bool AValue) noexcept { FRefreshValuesInGetText = AValue; }

  /// The text of the stored value: OnGetTextEvent may give it; else the field's text with
  /// TextFromField, or the text of the first line whose value equals the stored one (exactly); an
  /// empty integer field of an existing record shows the line of "0". Changes that the text event
  /// makes to Values do not outlast the call; the pick list is rebuilt from the lines.
  String GetText() override;
  /// Stores the value of the line named AText (OnSetTextEvent may change the text first). An empty
  /// text stores an empty value; a text that names no line is refused ("Tato hodnota není povolena:
  /// %s", then EAbort) instead of clearing the field.
  void SetText(const String& AText) override;
  /// After loading: the pick list is rebuilt.
  void Loaded() override;
  /// Only IsValidCharEvent decides (True when unassigned); the field is not asked.
  bool IsValidChar(vcl::Char AKey) override;
  /// The base preparation, then OnGetValues.
  void AfterSetInplaceEdit(TQvInplaceEdit* AEdit) override;
  /// The pick list becomes the lines' texts in order (DropDownRows their count, at most 7), or is
  /// dropped (DropDownRows 0) without lines; only while the grid's link shows the current row.
  void RebuildPickList();

  TQvMultiGridLookupColumnEvent OnGetValues;

 private:
  void ValuesChanged(vcl::TObject* Sender);

  std::unique_ptr<vcl::TStringList> FValues;
  bool FTextFromField = false;
  bool FRefreshValuesInGetText = false;
};

}  // namespace businessui
