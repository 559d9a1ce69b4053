// The multi-grid's date, numeric-time and lookup columns over an in-memory dataset on the headless
// window system: the texts shown, typed texts stored or refused, the calendar and the date keys.
#include "businessui/QvMultiGridDateColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "FormCloser.h"
#include "MultiGridTestSupport.h"
#include "base/DateTestSupport.h"
#include "base/DateUtils.h"
#include "base/ScopeGuard.h"
#include "businessui/QvMultiGridEdit.h"
#include "components/ModuleBitmaps.h"
#include "components/QCLPopupCalendar.h"
#include "controls/LookupTables.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLFormatSettings.h"
#include "ui/Clipbrd.h"
#include "ui/HeadlessWindows.h"
#include "ui/Messages.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace multigrid_test {
namespace {

using vcltest::DT;
using vcltest::Iso;

std::string S8(const String& AS) { return StringToUtf8(AS); }

/// One record of a date, a date-time, seconds and an integer flag, shown in a grid on a form.
class DateColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FData.FieldDefs().Add(u"D", ftDate);
    FData.FieldDefs().Add(u"DT", ftDateTime);
    FData.FieldDefs().Add(u"Secs", ftFloat);
    FData.FieldDefs().Add(u"Flag", ftInteger);
    FData.Open();
    FData.Append();
    FData.Post();
    FSource.SetDataSet(&FData);
    MakeForm();
  }
  /// A shown form with the grid on it (again, after a handler freed the last one).
  void MakeForm() {
    FOrm = new TForm(nullptr);
    FOrm->SetBounds(100, 100, 520, 420);
    FGrid = new TQvMultiGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 300);
    FGrid->SetParent(FOrm);
    FOrm->Show();
  }
  void TearDown() override {
    FData.Cancel();
    if (FOrm) FOrm->Free();
    Application()->ProcessMessages();
  }
  template <class C>
  C* Add(const char16_t* AField, Integer AOrder) {
    auto* c = new C(FOrm);
    c->SetFieldName(AField);
    c->SetOrder(AOrder);
    c->SetParentComponent(FGrid);
    return c;
  }
  void Attach() {
    FGrid->SetDataSource(&FSource);
    Application()->ProcessMessages();
  }
  TField& F(const char16_t* AName) { return FData.FieldByName(AName); }
  /// ACloser closed the form once; a form left open is closed here, and the record's edit dropped.
  void ExpectClosedOnceBy(const mvtest::TFormCloser& ACloser) {
    EXPECT_EQ(ACloser.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FOrm) {
      FOrm->Free();
      FOrm = nullptr;
    }
    FData.Cancel();
  }
  /// Stores ADate in "D" and puts the focused grid into edit mode; its editor (null: none).
  TQvInplaceEdit* EditDate(TDateTime ADate) {
    FData.Edit();
    F(u"D").SetAsDateTime(ADate);
    FData.Post();
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    return FGrid->InplaceEdit();
  }

  vcltest::FixedNow FClock{DT(2026, 6, 15, 10, 20)};
  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  cmpl::TRxMemoryData FData;
  TDataSource FSource;
  TForm* FOrm = nullptr;
  TQvMultiGrid* FGrid = nullptr;
};

TEST_F(DateColumnsTest, DateTextsShownAndTyped) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  auto* dt = Add<TQvMultiGridDateColumn>(u"DT", 1);
  dt->SetShowTime(true);
  Attach();
  EXPECT_EQ(d->Kind(), ckUser);
  EXPECT_EQ(d->ButtonStyle(), cbsEllipsis);
  EXPECT_EQ(S8(d->GetText()), "  .  .    ");  // an empty date
  EXPECT_EQ(S8(dt->GetText()), "  .  .    ");

  struct Row {
    const char* what;
    bool showTime;
    const char16_t* text;
    const char* stored;  // Iso of the field after the text; nullptr: refused, the field kept
  };
  const Row rows[] = {
      {"blanks and digits", false, u"5 3 2021", "2021-03-05 00:00:00.000"},
      {"two-digit year in the window", false, u"5.3.21", "2021-03-05 00:00:00.000"},
      {"slashes", false, u"05/03/2021", "2021-03-05 00:00:00.000"},
      {"time typed into a date-only column is dropped", false, u"6.3.2021 8:30", "2021-03-06 00:00:00.000"},
      {"31 April", false, u"31.4.2021", nullptr},
      {"no year", false, u"31.4.", nullptr},
      {"no date at all", false, u"zítra", nullptr},
      {"the empty mask", false, u"  .  .    ", "1899-12-30 00:00:00.000"},
      {"the zero date", false, u"00.00.0000", "1899-12-30 00:00:00.000"},
      {"day 0 typed is no date (it is the empty date)", false, u"30.12.1899", nullptr},
      {"a day before day 0", false, u"1.1.1800", nullptr},
      {"the first day after day 0", false, u"31.12.1899", "1899-12-31 00:00:00.000"},
      {"date with time", true, u"5.3.2021 8:30", "2021-03-05 08:30:00.000"},
      {"date alone keeps the time of day", true, u"7 3 2021", "2021-03-07 08:30:00.000"},
      {"hour 25", true, u"7.3.2021 25:00", nullptr},
  };
  FData.Edit();
  F(u"D").SetAsDateTime(DT(2020, 1, 1));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TQvMultiGridDateColumn* c = row.showTime ? dt : d;
    TField& f = F(row.showTime ? u"DT" : u"D");
    const TDateTime before = f.AsDateTime();
    if (row.stored == nullptr) {
      EXPECT_THROW(c->SetText(row.text), EAbort);
      EXPECT_EQ(Iso(f.AsDateTime()), Iso(before));
    } else {
      c->SetText(row.text);
      EXPECT_EQ(Iso(f.AsDateTime()), row.stored);
    }
  }
  F(u"D").SetAsDateTime(DT(2021, 3, 5));
  F(u"DT").SetAsDateTime(DT(2021, 3, 5, 8, 30, 15));
  EXPECT_EQ(S8(d->GetText()), "05.03.2021");
  EXPECT_EQ(S8(dt->GetText()), "05.03.2021 08:30");
}

// A date column over a number field (a date kept as its count of days) shows the date the number
// stands for, in its cell as in its text: with the time of day when the column shows it; an empty
// field, day zero and a number no date stands for show the empty date.
TEST_F(DateColumnsTest, ADateColumnOverANumberFieldShowsTheDateTheNumberStandsFor) {
  auto* d = Add<TQvMultiGridDateColumn>(u"Secs", 0);
  auto* dt = Add<TQvMultiGridDateColumn>(u"Secs", 1);
  dt->SetShowTime(true);
  d->SetWidth(120);
  dt->SetWidth(160);
  Attach();
  struct Row {
    const char* what;
    double value;  // NaN: no value
    const char* date;
    const char* dateTime;
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"a date", DT(2026, 12, 17), "17.12.2026", "17.12.2026 00:00"},
      {"a date with its time of day", DT(2021, 3, 5, 8, 30), "05.03.2021", "05.03.2021 08:30"},
      {"the first day after day 0", 1, "31.12.1899", "31.12.1899 00:00"},
      {"no value", none, "  .  .    ", "  .  .    "},
      {"day 0", 0, "  .  .    ", "  .  .    "},
      {"a number no date stands for", 1e300, "  .  .    ", "  .  .    "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FData.Edit();
    if (std::isnan(row.value)) F(u"Secs").Clear();
    else F(u"Secs").SetAsFloat(row.value);
    FData.Post();
    EXPECT_EQ(S8(d->GetText()), row.date);
    EXPECT_EQ(S8(dt->GetText()), row.dateTime);
    FWs.ClearPaintLog();
    FGrid->Repaint();
    bool painted = false;
    for (const String& line : FWs.PaintLog())
      painted |= S8(line).find(std::string("\"") + row.dateTime + "\"") != std::string::npos;
    EXPECT_TRUE(painted) << "the cell shows " << row.dateTime;
  }
}

// A plain column reads the text of a date-time field in the default date format: blanks and
// separators alone clear the field; a text that gives no date is refused and leaves the field as it
// was (it never becomes day zero).
TEST_F(DateColumnsTest, APlainColumnReadsADateTimeFieldsTextAsADate) {
  auto* plain = Add<TQvMultiGridColumn>(u"DT", 0);
  Attach();
  struct Row {
    const char* what;
    const char16_t* text;
    const char* stored;  // Iso of the field; "" no value; nullptr refused, the field kept
  };
  const Row rows[] = {
      {"a date", u"24.12.2026", "2026-12-24 00:00:00.000"},
      {"the empty mask", u"  .  .    ", ""},
      {"nothing", u"", ""},
      {"31 February", u"31.02.2026", nullptr},
      {"no date at all", u"zítra", nullptr},
  };
  FData.Edit();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    F(u"DT").SetAsDateTime(DT(2020, 1, 1, 9, 15));
    if (row.stored == nullptr) {
      EXPECT_THROW(plain->SetText(row.text), EAbort);
      EXPECT_EQ(Iso(F(u"DT").AsDateTime()), "2020-01-01 09:15:00.000");
    } else {
      plain->SetText(row.text);
      EXPECT_EQ(F(u"DT").IsNull() ? std::string() : Iso(F(u"DT").AsDateTime()), row.stored);
    }
  }
}

// The editor types into the cell's edit mask: the field's for a plain column, the default date
// mask for a date column (followed by a time when the column shows it). A separator typed moves on
// to the next section of the date; typing over the selected text starts it again.
TEST_F(DateColumnsTest, TheEditorTypesADateIntoTheDefaultDateMask) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  auto* dt = Add<TQvMultiGridDateColumn>(u"DT", 1);
  dt->SetShowTime(true);
  auto* flag = Add<TQvMultiGridColumn>(u"Flag", 2);
  auto* secs = Add<TQvMultiGridNumericTimeColumn>(u"Secs", 3);
  EXPECT_EQ(S8(d->GetEditMask()), "") << "no field while the link is inactive";
  F(u"Flag").SetEditMask(u"999");
  Attach();
  EXPECT_EQ(S8(d->GetEditMask()), "!99\\.99\\.9999;1; ");
  EXPECT_EQ(S8(dt->GetEditMask()), "!99\\.99\\.9999 99\\:99;1; ");
  EXPECT_EQ(S8(flag->GetEditMask()), "999");
  EXPECT_EQ(S8(secs->GetEditMask()), "99\\:99\\:99\\,99;1;0");
  TQvInplaceEdit* edit = EditDate(DT(2025, 1, 31));
  ASSERT_EQ(FGrid->SelectedColumn(), d);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(S8(edit->EditMask()), S8(d->GetEditMask()));
  EXPECT_EQ(S8(edit->Text()), "31.01.2025");
  edit->SelectAll();
  FWs.TypeText(u"5.3.2021");
  Application()->ProcessMessages();
  EXPECT_EQ(S8(edit->Text()), "5 .3 .2021");
  FWs.PressKey(VK_RETURN, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2021-03-05 00:00:00.000");
}

TEST_F(DateColumnsTest, AnEmptyDateIsCopiedAsAnEmptyCellWhetherClearedOrDayZero) {
  auto* dt = Add<TQvMultiGridDateColumn>(u"DT", 0);
  dt->SetCaption(u"Kdy");
  auto* flag = Add<TQvMultiGridColumn>(u"Flag", 1);
  flag->SetCaption(u"Příznak");
  Attach();
  FData.Edit();
  F(u"Flag").SetAsInteger(7);
  std::vector<TQvMultiGridCustomColumn*> columns;
  ASSERT_EQ(S8(FGrid->GetTitleForClipboard(columns)), "Kdy\tPříznak");
  struct TCase {
    const char* What;
    bool Clear;
    TDateTime Value;
    const char* Row;
  };
  const TCase cases[] = {
      {"a cleared date", true, 0, "\t7"},
      {"day 0", false, 0, "\t7"},
      {"a date", false, DT(2021, 3, 5, 8, 30), "\"05.03.2021\"\t7"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.What);
    if (t.Clear)
      F(u"DT").Clear();
    else
      F(u"DT").SetAsDateTime(t.Value);
    EXPECT_EQ(S8(FGrid->GetRowForClipboard(columns)), t.Row);
  }
}

TEST_F(DateColumnsTest, TheDatePictureIsReadOnceForAllCells) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  FData.Edit();
  F(u"D").SetAsDateTime(DT(2021, 3, 5));
  const qrl::TQvDateTimeScanner* first = &d->TextScanner();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(S8(d->GetText()), "05.03.2021");
  EXPECT_EQ(&d->TextScanner(), first);
  // Switching the time on needs another picture.
  d->SetShowTime(true);
  EXPECT_EQ(S8(d->GetText()), "05.03.2021 00:00");
  EXPECT_NE(d->TextScanner().Format(), u"dd/MM/yyyy");
}

TEST_F(DateColumnsTest, CalendarFillsTodayAndAcceptsItsDate) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  d->DropDownCalendar();
  ASSERT_NE(d->PopupWindow(), nullptr);
  EXPECT_TRUE(d->PopupVisible());
  // Opening on an empty cell wrote today's date.
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-06-15 00:00:00.000");
  // The calendar's date, accepted.
  d->PopupWindow()->SetValue(New<qcl::TQvPopupValue<TDate>>(EncodeDate(2026, 7, 1)).As<IInterface>());
  d->CloseUpCalendar(true);
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-07-01 00:00:00.000");
  // Leaving the cell closes without storing; the button toggles.
  d->UserAction();
  EXPECT_TRUE(d->PopupVisible());
  d->PopupWindow()->SetValue(New<qcl::TQvPopupValue<TDate>>(EncodeDate(2026, 8, 2)).As<IInterface>());
  d->CloseUp();
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-07-01 00:00:00.000");
  d->SetReadOnly(true);
  d->DropDownCalendar();
  EXPECT_FALSE(d->PopupVisible());
}

// The date keys and the calendar write the date into the field; its OnChange may close the form for
// good then (the date chosen ends the dialog): nothing of the freed column, editor or calendar is
// touched afterwards.
TEST_F(DateColumnsTest, ADateKeyOrTheCalendarWhoseDateClosesTheFormTouchesNothingFreed) {
  struct TChangeCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    bool Armed = false;
    void Changed(TField*) {
      if (Armed) Close();
    }
  };
  const auto altDown = [this] {
    FWs.PressKey(VK_DOWN, ssAlt);
    FWs.KeyUp(VK_MENU, 0);
  };
  const struct {
    const char* What;
    bool Empty;       // the cell empty before
    bool Calendar;    // the calendar opened before
    std::function<void()> Act;
  } cases[] = {
      {"the calendar opened on an empty cell (today written)", true, false, altDown},
      {"the numeric plus key", false, false, [this] { FWs.PressKey(VK_ADD, 0); }},
      {"the key T", false, false, [this] { FWs.TypeText(u"T"); }},
      {"Enter in the open calendar", false, true, [this] { FWs.PressKey(VK_RETURN, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FData.Edit();
    if (c.Empty) F(u"D").Clear();
    else F(u"D").SetAsDateTime(DT(2020, 1, 1));
    FData.Post();
    Add<TQvMultiGridDateColumn>(u"D", 0);
    Attach();
    TChangeCloser closer(&FOrm);
    F(u"D").OnChange = {&closer, &TChangeCloser::Changed};
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    ASSERT_NE(FGrid->InplaceEdit(), nullptr);
    if (c.Calendar) {
      altDown();
      Application()->ProcessMessages();
    }
    closer.Armed = true;
    c.Act();
    Application()->ProcessMessages();
    F(u"D").OnChange = {};
    ExpectClosedOnceBy(closer);
  }
}

TEST_F(DateColumnsTest, NumericKeysStepTheDate) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  struct Row {
    const char* what;
    Word key;
    TShiftState shift;
    const char* expected;  // nullptr: the key is not the column's
  };
  const Row rows[] = {
      {"plus a day", VK_ADD, 0, "2025-02-01 00:00:00.000"},
      {"minus a day", VK_SUBTRACT, 0, "2025-01-30 00:00:00.000"},
      {"Shift: a month, cut to February", VK_ADD, ssShift, "2025-02-28 00:00:00.000"},
      {"Shift+Ctrl: a year", VK_SUBTRACT, ssShift | ssCtrl, "2024-01-31 00:00:00.000"},
      {"Ctrl alone: nothing", VK_ADD, ssCtrl, nullptr},
      {"another key", VK_RIGHT, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FData.Edit();
    F(u"D").SetAsDateTime(DT(2025, 1, 31));
    String text;
    EXPECT_EQ(d->StepDate(row.key, row.shift, text), row.expected != nullptr);
    EXPECT_EQ(Iso(F(u"D").AsDateTime()), row.expected ? row.expected : "2025-01-31 00:00:00.000");
    if (row.expected) {
      EXPECT_FALSE(text.empty());
    }
  }
  // An empty cell steps from today.
  F(u"D").Clear();
  String text;
  ASSERT_TRUE(d->StepDate(VK_ADD, 0, text));
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-06-16 00:00:00.000");
}

// The numeric keys at the ends of the calendar: a step past the first or the last day keeps the date,
// in the field and in the editor; a step that stays inside it is taken.
TEST_F(DateColumnsTest, TheDateKeysStopAtTheFirstAndTheLastDayOfTheCalendar) {
  Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  struct TCase {
    const char* What;
    TDateTime Date;
    Word Key;
    TShiftState Shift;
    const char* Stored;
    const char* Shown;
  };
  const TCase cases[] = {
      {"a day after the last", DT(9999, 12, 31), VK_ADD, 0, "9999-12-31 00:00:00.000", "31.12.9999"},
      {"a year after the last", DT(9999, 12, 31), VK_ADD, ssShift | ssCtrl, "9999-12-31 00:00:00.000", "31.12.9999"},
      {"a day before the first", DT(1, 1, 1), VK_SUBTRACT, 0, "0001-01-01 00:00:00.000", "01.01.0001"},
      {"a year before the first", DT(1, 1, 1), VK_SUBTRACT, ssShift | ssCtrl, "0001-01-01 00:00:00.000", "01.01.0001"},
      {"the last day, from the day before", DT(9999, 12, 30), VK_ADD, 0, "9999-12-31 00:00:00.000", "31.12.9999"},
      {"the first day, from the day after", DT(1, 1, 2), VK_SUBTRACT, 0, "0001-01-01 00:00:00.000", "01.01.0001"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQvInplaceEdit* edit = EditDate(c.Date);
    ASSERT_NE(edit, nullptr);
    FWs.PressKey(c.Key, c.Shift);
    Application()->ProcessMessages();
    EXPECT_EQ(Iso(F(u"D").AsDateTime()), c.Stored);
    EXPECT_EQ(S8(edit->Text()), c.Shown);
    FData.Cancel();
    FGrid->SetEditMode(false);
  }
}

TEST_F(DateColumnsTest, TheEditorsDateKeysStepTypeAndDriveTheCalendar) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  TQvInplaceEdit* edit = EditDate(DT(2025, 1, 31));
  ASSERT_EQ(FGrid->SelectedColumn(), d);
  ASSERT_NE(edit, nullptr);
  auto press = [&](Word AKey, TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    Application()->ProcessMessages();
  };
  auto type = [&](const char16_t* AText) {
    FWs.TypeText(AText);
    Application()->ProcessMessages();
  };
  press(VK_ADD);
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2025-02-01 00:00:00.000");
  EXPECT_EQ(S8(edit->Text()), "01.02.2025");
  press(VK_ADD, ssShift);
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2025-03-01 00:00:00.000");
  type(u"t");
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-06-15 00:00:00.000");
  EXPECT_EQ(S8(edit->Text()), "15.06.2026");
  EXPECT_EQ(edit->SelLength(), 10) << "the new date is selected";
  // Separators: whatever is typed becomes the date separator, which moves on past the day; a fully
  // selected text is kept.
  type(u",");
  EXPECT_EQ(S8(edit->Text()), "15.06.2026");
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 0);
  edit->SelectAll();
  type(u"1,2/2024+");
  EXPECT_EQ(S8(edit->Text()), "1 .2 .2024");

  // The calendar: the arrows move its day, Enter accepts it.
  edit->InitValue(u"04.12.2026");
  FGrid->EditButtonClick();
  Application()->ProcessMessages();
  ASSERT_TRUE(d->PopupVisible());
  EXPECT_EQ(Iso(d->PopupWindow()->Calendar()->Date()), "2026-12-04 00:00:00.000");
  press(VK_RIGHT);
  press(VK_DOWN);
  EXPECT_EQ(Iso(d->PopupWindow()->Calendar()->Date()), "2026-12-12 00:00:00.000");
  type(u".");  // dropped while the calendar is open
  press(VK_RETURN);
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2026-12-12 00:00:00.000");
  EXPECT_EQ(S8(edit->Text()), "12.12.2026");
}

TEST_F(DateColumnsTest, NumericTimeTextsShownAndTyped) {
  auto* t = Add<TQvMultiGridNumericTimeColumn>(u"Secs", 0);
  Attach();
  EXPECT_EQ(S8(t->GetEditMask()), "99\\:99\\:99\\,99;1;0");
  FData.Edit();
  F(u"Secs").SetAsFloat(0);
  EXPECT_EQ(S8(t->GetText()), "00:00:00,00");
  t->SetEditMask(String(TQvMultiGridNumericTimeColumn::SecondsEditMask));
  EXPECT_EQ(S8(t->GetText()), "00:00:00");
  F(u"Secs").SetAsFloat(3723.5);
  EXPECT_EQ(S8(t->GetText()), "01:02:04");  // whole seconds, halves to even
  t->SetEditMask(u"999\\:99\\:99\\,99;1;0");
  EXPECT_EQ(S8(t->GetText()), "001:02:03,50");
  t->SetEditMask(u"");
  EXPECT_EQ(S8(t->GetText()), "01:02:03,50");

  struct Row {
    const char16_t* text;
    double stored;  // -1: refused with EAbort, -2: EConvertError; the field kept either way
  };
  const Row rows[] = {
      {u"01:02:03,50", 3723.5}, {u" 1:02:03,00", 3723}, {u"10:00:00,00", 36000}, {u"00:59:59,99", 3599.99},
      {u"00:60:00,00", -1},     {u"00:00:60,00", -1},   {u"01:75:00,00", -1},    {u"0a:00:00,00", -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(S8(row.text));
    F(u"Secs").SetAsFloat(42);
    if (row.stored == -1) {
      EXPECT_THROW(t->SetText(row.text), EAbort);
    } else if (row.stored == -2) {
      EXPECT_THROW(t->SetText(row.text), EConvertError);
    } else {
      t->SetText(row.text);
    }
    EXPECT_NEAR(F(u"Secs").AsFloat(), row.stored < 0 ? 42 : row.stored, 1e-9);
  }
}

// A text handler (the date field's own, or a lookup column's events) may close the form for good
// while the grid paints the cell: the paint ends there and touches no freed column.
TEST_F(DateColumnsTest, ATextHandlerThatClosesTheFormWhileACellPaintsTouchesNothingFreed) {
  struct THandlers : TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void FieldText(TField*, String& AText, bool) {
      AText = u"15.06.2026";
      Closer->Close();
    }
    void ColumnText(TQvMultiGridCustomColumn*, String&) { Closer->Close(); }
    void Values(TQvMultiGridLookupColumn*) { Closer->Close(); }
  };
  const struct {
    const char* What;
    bool Lookup;
    void (*Install)(TField&, TQvMultiGridCustomColumn*, THandlers*);
  } cases[] = {
      {"the date field's text", false,
       [](TField& AField, TQvMultiGridCustomColumn*, THandlers* AH) {
         AField.OnGetText = {AH, &THandlers::FieldText};
       }},
      {"the lookup column's lines", true,
       [](TField&, TQvMultiGridCustomColumn* AColumn, THandlers* AH) {
         auto* lookup = static_cast<TQvMultiGridLookupColumn*>(AColumn);
         lookup->SetRefreshValuesInGetText(true);
         lookup->OnGetValues = {AH, &THandlers::Values};
       }},
      {"the lookup column's text", true,
       [](TField&, TQvMultiGridCustomColumn* AColumn, THandlers* AH) {
         AColumn->OnGetTextEvent = {AH, &THandlers::ColumnText};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    TQvMultiGridCustomColumn* column =
        c.Lookup ? static_cast<TQvMultiGridCustomColumn*>(Add<TQvMultiGridLookupColumn>(u"Flag", 0))
                 : Add<TQvMultiGridDateColumn>(u"D", 0);
    Attach();
    mvtest::TFormCloser closer(&FOrm);
    THandlers handlers;
    handlers.Closer = &closer;
    c.Install(F(u"D"), column, &handlers);
    FGrid->Repaint();
    Application()->ProcessMessages();
    F(u"D").OnGetText = {};
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The column's text handler may close the form for good as a typed or chosen text is written: the
// column goes with the form, and nothing of it is touched afterwards.
TEST_F(DateColumnsTest, ASetTextHandlerThatClosesTheFormWhileATypedTextIsWrittenTouchesNothingFreed) {
  struct THandler : TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Run(TQvMultiGridCustomColumn*, String&) { Closer->Close(); }
  };
  const auto typed = [this](const char16_t* AText) {
    return [this, AText](TQvInplaceEdit* AEdit) {
      AEdit->SelectAll();
      FWs.TypeText(AText);
      Application()->ProcessMessages();
      FWs.PressKey(VK_RETURN, 0);
    };
  };
  const auto chosen = [this](TQvInplaceEdit*) {
    FWs.PressKey(VK_DOWN, ssAlt);
    FWs.KeyUp(VK_MENU, 0);
    Application()->ProcessMessages();
    FWs.PressKey(VK_DOWN, 0);
    Application()->ProcessMessages();
    FWs.PressKey(VK_RETURN, 0);
  };
  const struct {
    const char* What;
    int Kind;  // 0 plain, 1 date, 2 numeric time, 3 lookup, 4 yes or no
    const char16_t* Field;
    std::function<void(TQvInplaceEdit*)> Act;
  } cases[] = {
      {"a plain column", 0, u"Flag", typed(u"7")},
      {"a date column", 1, u"D", typed(u"5.3.2021")},
      {"a numeric-time column", 2, u"Secs",
       [this](TQvInplaceEdit* AEdit) {
         AEdit->SetSelStart(static_cast<Integer>(AEdit->Text().find(u':')) + 1);
         AEdit->SetSelLength(0);
         FWs.TypeText(u"3");
         Application()->ProcessMessages();
         FWs.PressKey(VK_RETURN, 0);
       }},
      {"a lookup column", 3, u"Flag", chosen},
      {"a yes-or-no column", 4, u"Flag", chosen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    FData.Edit();
    F(u"D").SetAsDateTime(DT(2020, 1, 1));
    F(u"Secs").SetAsFloat(7200);
    F(u"Flag").SetAsInteger(0);
    FData.Post();
    TQvMultiGridCustomColumn* column = nullptr;
    switch (c.Kind) {
      case 0: column = Add<TQvMultiGridColumn>(c.Field, 0); break;
      case 1: column = Add<TQvMultiGridDateColumn>(c.Field, 0); break;
      case 2: column = Add<TQvMultiGridNumericTimeColumn>(c.Field, 0); break;
      case 4: column = Add<TQvMultiGridBooleanColumn>(c.Field, 0); break;
      default: {
        auto* lookup = Add<TQvMultiGridLookupColumn>(c.Field, 0);
        lookup->Values()->SetText(u"Ano=1\nNe=0\nSnad=2");
        column = lookup;
      }
    }
    Attach();
    mvtest::TFormCloser closer(&FOrm);
    THandler handler;
    handler.Closer = &closer;
    column->OnSetTextEvent = {&handler, &THandler::Run};
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    TQvInplaceEdit* edit = FGrid->InplaceEdit();
    ASSERT_NE(edit, nullptr);
    c.Act(edit);
    Application()->ProcessMessages();
    ExpectClosedOnceBy(closer);
  }
}

// The editor comes onto a lookup cell (F2) and asks the column for its lines; OnGetValues may close
// the form for good (the lines cannot be had): the editor is not placed over the freed grid.
TEST_F(DateColumnsTest, ALookupCellWhoseLinesHandlerClosesTheFormAsTheEditorComesTouchesNothingFreed) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  l->Values()->SetText(u"Ano=1\nNe=0");
  Attach();
  struct TLinesCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Lines(TQvMultiGridLookupColumn*) { Close(); }
  } closer(&FOrm);
  FGrid->SetFocus();
  FGrid->SetEditMode(false);
  Application()->ProcessMessages();
  l->OnGetValues = {&closer, &TLinesCloser::Lines};
  FWs.PressKey(VK_F2, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

TEST_F(DateColumnsTest, LookupTextsShownAndTyped) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  Attach();
  EXPECT_EQ(l->Kind(), ckLookup);
  l->Values()->SetText(u"Ano=1\nNe=0");
  ASSERT_EQ(l->PickList()->Count(), 2);
  EXPECT_EQ(S8(l->PickList()->Strings(0)), "Ano");
  EXPECT_EQ(S8(l->PickList()->Strings(1)), "Ne");
  EXPECT_EQ(l->DropDownRows(), 2u);
  // Typing completes from the lines' texts.
  String typed = u"a";
  EXPECT_TRUE(l->Complete(typed));
  EXPECT_EQ(S8(typed), "Ano");

  // An empty integer field of an existing record shows the line of "0".
  EXPECT_EQ(S8(l->GetText()), "Ne");
  FData.Edit();
  l->SetText(u"Ano");
  EXPECT_EQ(F(u"Flag").AsInteger(), 1);
  EXPECT_EQ(S8(l->GetText()), "Ano");
  l->SetText(u"Ne");
  EXPECT_EQ(F(u"Flag").AsInteger(), 0);
  EXPECT_EQ(S8(l->GetText()), "Ne");
  // A text that names no line is refused, the value kept.
  EXPECT_THROW(l->SetText(u"Možná"), EAbort);
  EXPECT_EQ(F(u"Flag").AsInteger(), 0);
  l->SetText(u"");
  EXPECT_TRUE(F(u"Flag").IsNull());
  // The text event may change the lines for one call only.
  struct LinesChanger : TObject {
    void Change(TQvMultiGridCustomColumn* AC, String&) { static_cast<TQvMultiGridLookupColumn*>(AC)->Values()->SetText(u"Jiné=5"); }
  } changer;
  l->OnGetTextEvent = {&changer, &LinesChanger::Change};
  l->GetText();
  ASSERT_EQ(l->Values()->Count(), 2);
  EXPECT_EQ(S8(l->Values()->Strings(0)), "Ano=1");
  EXPECT_EQ(S8(l->Values()->Strings(1)), "Ne=0");
  l->OnGetTextEvent = {};
  // With the field's own text.
  F(u"Flag").SetAsInteger(1);
  l->SetTextFromField(true);
  EXPECT_EQ(S8(l->GetText()), "1");

  // More than seven lines drop down seven rows; no lines, no list.
  l->Values()->SetText(u"a=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\nh=8\ni=9");
  EXPECT_EQ(l->DropDownRows(), 7u);
  EXPECT_EQ(l->PickList()->Count(), 9);
  l->SetValues(nullptr);
  EXPECT_EQ(l->DropDownRows(), 0u);
}

// Typing into a lookup cell: a character is taken only while the text before the caret stays the
// beginning of a line's text (letter case ignored); over the whole text selected any character is.
TEST_F(DateColumnsTest, ALookupCellTakesOnlyCharactersThatKeepTheTextTheBeginningOfALine) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  l->Values()->SetText(u"Ano=1\nNe=0\nNevím=2");
  Attach();
  FGrid->SetFocus();
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  TQvInplaceEdit* editor = FGrid->InplaceEdit();
  ASSERT_NE(editor, nullptr);
  struct Case {
    const char* what;
    const char16_t* text;
    Integer selStart, selLength;
    const char16_t* typed;
    const char* before;  // the text before the caret afterwards
    const char* after;
  };
  const Case cases[] = {
      {"the whole text selected takes anything", u"Ne", 0, 2, u"x", "x", "x"},
      {"a line's beginning is taken (and completed)", u"", 0, 0, u"n", "N", "Ne"},
      {"a character no line goes on with is refused", u"Ne", 2, 0, u"x", "Ne", "Ne"},
      {"the text behind the caret is not asked", u"Axyz", 1, 0, u"n", "An", "Anxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->SetText(c.text);
    editor->SetSelStart(c.selStart);
    editor->SetSelLength(c.selLength);
    FWs.TypeText(c.typed);
    Application()->ProcessMessages();
    EXPECT_EQ(S8(editor->Text().substr(0, static_cast<size_t>(editor->SelStart()))), c.before);
    EXPECT_EQ(S8(editor->Text()), c.after);
  }
}

TEST_F(DateColumnsTest, TheLookupLinesComeFromTheirEventForTheEditedCellAndWhenAskedForEveryText) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  struct TLines : TObject {
    int Calls = 0;
    bool Refreshing = false;
    void Give(TQvMultiGridLookupColumn* AColumn) {
      ++Calls;
      AColumn->Values()->SetText(Refreshing ? u"Ano=1\nNe=0\nNevím=2" : u"Ano=1\nNe=0");
    }
  } lines;
  l->OnGetValues = {&lines, &TLines::Give};
  Attach();
  FData.Edit();
  F(u"Flag").SetAsInteger(2);
  FGrid->SetFocus();
  FGrid->SetEditMode(false);
  Application()->ProcessMessages();
  const int first = lines.Calls;
  EXPECT_EQ(S8(l->GetText()), "");
  EXPECT_EQ(lines.Calls, first) << "a text does not ask for the lines unless told to";
  // The editor placed over the cell asks once.
  FGrid->SetEditMode(true);
  Application()->ProcessMessages();
  EXPECT_EQ(lines.Calls, first + 1);
  EXPECT_GE(l->PickList()->Count(), 2);
  // Asked before every text: the new lines name the value, and they stay after the call.
  l->SetRefreshValuesInGetText(true);
  lines.Refreshing = true;
  const int before = lines.Calls;
  EXPECT_EQ(S8(l->GetText()), "Nevím");
  EXPECT_EQ(lines.Calls, before + 1);
  EXPECT_EQ(l->Values()->Count(), 3);
  EXPECT_EQ(l->PickList()->Count(), 3);
  FGrid->SetEditMode(false);
  l->OnGetValues = {};  // the lines go before the grid, which may still ask for them
}

/// The grid focused with its editor over the only column; keys through the window system.
class InplaceEditorTest : public DateColumnsTest {
 protected:
  TQvInplaceEdit* OpenEditor() {
    FGrid->SetFocus();
    FGrid->SetEditMode(true);
    Application()->ProcessMessages();
    return FGrid->InplaceEdit();
  }
  /// The key with AShift held, then the held keys released.
  void Press(Word AKey, TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    if (AShift & ssAlt) FWs.KeyUp(VK_MENU, 0);
    Application()->ProcessMessages();
  }
  void Type(const char16_t* AText) {
    FWs.TypeText(AText);
    Application()->ProcessMessages();
  }
  /// ATables' orders shown with their looked-up "Code" column; the editor opened over it (null: none).
  TQvInplaceEdit* EditLookupCode(lookuptest::TLookupTables& ATables) {
    Add<TQvMultiGridColumn>(u"Code", 0);
    FGrid->SetDataSource(&ATables.Source);
    Application()->ProcessMessages();
    return OpenEditor();
  }
};

TEST_F(InplaceEditorTest, AltDownDropsThePickListEnterTakesAndEscapeKeepsTheValue) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  FData.Edit();
  F(u"Flag").SetAsInteger(0);
  FData.Post();
  l->Values()->SetText(u"Ano=1\nNe=0\nSnad=2");
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->EditStyle(), esPickList);
  EXPECT_EQ(S8(edit->Text()), "Ne");

  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  TQvPopupListbox* list = edit->PickListBox();
  ASSERT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->ItemIndex(), 1) << "the cell's text is selected";
  EXPECT_EQ(list->Height(), 3 * list->ItemHeight() + 4) << "three items with seven rows allowed are three rows high";
  EXPECT_GE(list->ClientHeight(), 3 * list->ItemHeight()) << "all three show, the last one whole";
  EXPECT_GE(list->ItemHeight(), list->Canvas()->TextHeight(u"Čg")) << "a row holds a line of the font";
  EXPECT_EQ(GetFocus(), edit->Handle()) << "the editor keeps the focus";
  Press(VK_UP);
  EXPECT_EQ(list->ItemIndex(), 0) << "the arrows move in the list, not the record";
  Press(VK_ESCAPE);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(F(u"Flag").AsInteger(), 0);
  EXPECT_EQ(S8(edit->Text()), "Ne");

  Press(VK_DOWN, ssAlt);
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(F(u"Flag").AsInteger(), 2);
  EXPECT_EQ(S8(edit->Text()), "Snad");

  // Typing in the dropped list selects by the typed prefix; after a pause a new prefix starts.
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  Type(u"n");
  EXPECT_EQ(list->ItemIndex(), 1);
  FWs.Wait(2100);
  Type(u"a");
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(S8(list->SearchText()), "a");
  Press(VK_DOWN, ssAlt);  // Alt+Down again closes it, accepting
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(F(u"Flag").AsInteger(), 1);
}

// A list of more items than it shows rows scrolls; its widest item still shows whole beside the
// scroll bar, also when the cell lies near the screen's right edge (the list keeps on the screen).
TEST_F(InplaceEditorTest, TheWidestItemOfAScrollingListShowsWhole) {
  auto* l = Add<TQvMultiGridLookupColumn>(u"Flag", 0);
  String values;
  for (Integer i = 0; i < 9; ++i)
    values += (i == 4 ? String(u"Záloha na energie za čtvrté čtvrtletí roku 2026") : u"Položka " + IntToStr(i)) + u"=" +
              IntToStr(i) + u"\n";
  l->Values()->SetText(values);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  TQvPopupListbox* list = edit->PickListBox();
  ASSERT_EQ(list->Items()->Count(), 9);
  ASSERT_LT(list->ClientHeight(), 9 * list->ItemHeight()) << "the list scrolls";
  EXPECT_GE(list->ClientWidth(), list->Canvas()->TextWidth(list->Items()->Strings(4)) + 2);
  Press(VK_ESCAPE);
  // The form dragged until the cell is a little way from the screen's right edge.
  FOrm->SetLeft(Screen()->Width() - 200);
  Application()->ProcessMessages();
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  EXPECT_LE(list->Left() + list->Width(), Screen()->Width()) << "the list ends on the screen";
  EXPECT_GE(list->Left(), 0);
  EXPECT_GE(list->ClientWidth(), list->Canvas()->TextWidth(list->Items()->Strings(4)) + 2);
  Press(VK_ESCAPE);
}

// However many rows the column asks for, its pick list stays on the work area of the monitor that
// holds the cell, cut to the room (it scrolls then), with the cell left in sight.
TEST_F(InplaceEditorTest, APickListOfManyRowsStaysOnTheScreen) {
  auto* l = Add<TQvMultiGridColumn>(u"Flag", 0);
  l->SetKind(ckCombo);
  for (Integer i = 0; i < 300; ++i) l->PickList()->Add(IntToStr(i));
  l->SetDropDownRows(1000);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  for (const Integer formTop : {100, Screen()->Height() - 300}) {
    SCOPED_TRACE(formTop);
    FOrm->SetTop(formTop);
    Application()->ProcessMessages();
    Press(VK_DOWN, ssAlt);
    ASSERT_TRUE(edit->ListVisible());
    TQvPopupListbox* list = edit->PickListBox();
    const TRect work = Screen()->WorkAreaRect(), at = list->BoundsRect();
    const TPoint cell = edit->ClientToScreen({0, 0});
    EXPECT_GE(at.Top, work.Top);
    EXPECT_LE(at.Bottom, work.Bottom);
    EXPECT_TRUE(at.Top >= cell.Y + edit->Height() || at.Bottom <= cell.Y) << "the cell stays in sight";
    EXPECT_GT(list->ClientHeight(), 10 * list->ItemHeight()) << "as high as the room allows";
    Press(VK_ESCAPE);
  }
}

TEST_F(InplaceEditorTest, ALookupCellDropsTheLookupRecordsAndWritesTheChosenKey) {
  lookuptest::TLookupTables t;
  TQvInplaceEdit* edit = EditLookupCode(t);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->EditStyle(), esDataList);
  EXPECT_TRUE(edit->Button()->Visible());
  EXPECT_EQ(S8(edit->Text()), "dee");

  t.Codes.SetRecNo(3);
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  TQvPopupDataList* list = edit->DataListBox();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(S8(list->Items()->Strings(2)), "eff");
  EXPECT_EQ(list->ItemIndex(), 1) << "the record of the current key";
  EXPECT_EQ(t.Codes.RecNo(), 3) << "filling the list left the lookup table where it was";
  EXPECT_EQ(GetFocus(), edit->Handle()) << "the editor keeps the focus";
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(t.Orders.State(), dsEdit);
  EXPECT_EQ(S8(t.Key->AsString()), "F");
  EXPECT_EQ(S8(edit->Text()), "eff") << "the editor shows the new lookup value";

  Press(VK_DOWN, ssAlt);
  Press(VK_UP);
  Press(VK_ESCAPE);
  EXPECT_EQ(S8(t.Key->AsString()), "F") << "a list closed without accepting writes nothing";
  t.Orders.Cancel();

  // A key that cannot change leaves the cell a plain text cell.
  t.Key->SetReadOnly(true);
  FGrid->SetEditMode(false);
  edit = OpenEditor();
  EXPECT_EQ(edit->EditStyle(), esSimple);
  FGrid->SetDataSource(nullptr);
}

// The lookup table of a lookup field may live elsewhere and be freed first (a data module closed
// before the form): the cell then drops an empty list, writes no key, and the grid goes on moving and
// painting the records.
TEST_F(InplaceEditorTest, ALookupCellWhoseLookupTableWasFreedDropsAnEmptyListAndWritesNoKey) {
  lookuptest::TLookupTables t;
  auto* codes = new TDataSet;
  codes->FieldDefs().Add(u"Key", ftWideString, 5);
  codes->FieldDefs().Add(u"Code", ftWideString, 10);
  codes->Open();
  codes->AppendRecord({u"B", u"bee"});
  codes->AppendRecord({u"D", u"dee"});
  t.Code->SetLookupDataSet(codes);
  TQvInplaceEdit* edit = EditLookupCode(t);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->EditStyle(), esDataList);
  delete codes;
  EXPECT_EQ(t.Code->LookupDataSet(), nullptr);
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  EXPECT_EQ(edit->DataListBox()->Items()->Count(), 0);
  Press(VK_RETURN);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(S8(t.Key->AsString()), "D");
  Press(VK_DOWN);
  EXPECT_EQ(t.Orders.RecNo(), 2);
  FGrid->Repaint();
  EXPECT_EQ(S8(t.Key->AsString()), "B");
  FGrid->SetEditMode(false);
  FGrid->SetDataSource(nullptr);
}

// The mouse alone: a click on the cell's button drops the list, a click on an item takes it into the
// cell and closes the list, and a click on the button of a dropped list closes it; the editor keeps
// the focus throughout. Both lists: the pick list of a lookup column and the records of a lookup
// field.
TEST_F(InplaceEditorTest, AClickOnAnItemOfTheDroppedListTakesItIntoTheCell) {
  lookuptest::TLookupTables t;
  struct TCase {
    const char* What;
    std::function<void()> Show;
    const char* Chosen;
    std::function<std::string()> Stored;
    const char* StoredChosen;
  };
  const TCase cases[] = {
      {"a pick list",
       [&] {
         Add<TQvMultiGridLookupColumn>(u"Flag", 0)->Values()->SetText(u"Ano=1\nNe=0\nSnad=2");
         Attach();
       },
       "Snad", [&] { return std::to_string(F(u"Flag").AsInteger()); }, "2"},
      {"the records of a lookup field",
       [&] {
         Add<TQvMultiGridColumn>(u"Code", 0);
         FGrid->SetDataSource(&t.Source);
         Application()->ProcessMessages();
       },
       "eff", [&] { return S8(t.Key->AsString()); }, "F"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Show();
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->EditStyle(), esSimple);
    const HWND button = edit->Button()->Glyph()->Handle();
    FWs.Wait(1000);  // no double click with the case before
    FWs.Click(button, {4, 4});
    Application()->ProcessMessages();
    ASSERT_TRUE(edit->ListVisible());
    TQvPopupListbox* list = edit->EditStyle() == esPickList ? edit->PickListBox() : edit->DataListBox();
    const TRect item = list->ItemRect(2);
    FWs.Click(list->Handle(), {item.Left + 4, item.Top + 3});
    Application()->ProcessMessages();
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_FALSE(FWs.IsShown(list->Handle()));
    EXPECT_EQ(S8(edit->Text()), c.Chosen);
    EXPECT_EQ(c.Stored(), c.StoredChosen);
    EXPECT_EQ(GetFocus(), edit->Handle()) << "the editor keeps the focus";
    FWs.Wait(1000);
    FWs.Click(button, {4, 4});
    Application()->ProcessMessages();
    ASSERT_TRUE(edit->ListVisible());
    FWs.Wait(1000);
    FWs.Click(button, {4, 4});
    Application()->ProcessMessages();
    EXPECT_FALSE(edit->ListVisible()) << "the button closes what it dropped";
    EXPECT_EQ(S8(edit->Text()), c.Chosen);
    FGrid->SetEditMode(false);
    FGrid->SetDataSource(nullptr);
    while (FGrid->ColumnCount() > 0) delete FGrid->Columns(0);
  }
}

TEST_F(InplaceEditorTest, ALookupCellWithATwoFieldKeyWritesBothKeyFields) {
  // Banks by country and code; a payment looks its bank's name up by both.
  TDataSet banks, payments;
  banks.FieldDefs().Add(u"Country", ftWideString, 2);
  banks.FieldDefs().Add(u"Code", ftWideString, 4);
  banks.FieldDefs().Add(u"Name", ftWideString, 20);
  banks.Open();
  banks.AppendRecord({u"CZ", u"0800", u"Spořitelna"});
  banks.AppendRecord({u"SK", u"0800", u"Slovenská"});
  banks.AppendRecord({u"CZ", u"0100", u"Komerční"});
  payments.FieldDefs().Add(u"Country", ftWideString, 2);
  payments.FieldDefs().Add(u"BankCode", ftWideString, 4);
  auto field = [&](TField* AField, const char16_t* AName, Integer ASize) {
    AField->SetFieldName(AName);
    AField->SetSize(ASize);
    AField->SetDataSet(&payments);
    return AField;
  };
  TField* country = field(new TWideStringField(&payments), u"Country", 2);
  TField* code = field(new TWideStringField(&payments), u"BankCode", 4);
  TField* name = new TWideStringField(&payments);
  name->SetFieldKind(fkLookup);
  name->SetLookupDataSet(&banks);
  name->SetKeyFields(u"Country;BankCode");
  name->SetLookupKeyFields(u"Country;Code");
  name->SetLookupResultField(u"Name");
  field(name, u"BankName", 20);
  payments.Open();
  payments.AppendRecord({u"CZ", u"0800"});
  payments.First();
  TDataSource source;
  source.SetDataSet(&payments);
  Add<TQvMultiGridColumn>(u"BankName", 0);
  FGrid->SetDataSource(&source);
  Application()->ProcessMessages();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->EditStyle(), esDataList);
  EXPECT_EQ(S8(edit->Text()), "Spořitelna");
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  EXPECT_EQ(edit->DataListBox()->ItemIndex(), 0) << "the record of both current key values";
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(S8(country->AsString()), "SK");
  EXPECT_EQ(S8(code->AsString()), "0800");
  EXPECT_EQ(S8(edit->Text()), "Slovenská");
  payments.Cancel();
  // One key field that may not change leaves a plain text cell.
  code->SetReadOnly(true);
  FGrid->SetEditMode(false);
  edit = OpenEditor();
  EXPECT_EQ(edit->EditStyle(), esSimple);
  FGrid->SetEditMode(false);
  FGrid->SetDataSource(nullptr);
}

TEST_F(InplaceEditorTest, APasteIntoABrowsedRecordIsWrittenAndARefusedOneChangesNothing) {
  auto* t = Add<TQvMultiGridColumn>(u"Flag", 0);
  FData.Edit();
  F(u"Flag").SetAsInteger(5);
  FData.Post();
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(FData.State(), dsBrowse);
  Clipboard()->SetAsText(u"42");
  edit->SelectAll();
  edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(FData.State(), dsEdit) << "the record is edited by the paste";
  EXPECT_EQ(S8(edit->Text()), "42");
  Press(VK_RETURN);
  EXPECT_EQ(F(u"Flag").AsInteger(), 42);

  FData.Post();
  t->SetReadOnly(true);
  FGrid->UpdateEdit();
  edit->SelectAll();
  edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(S8(edit->Text()), "42");
  EXPECT_EQ(FData.State(), dsBrowse);
}

TEST_F(InplaceEditorTest, DigitsTypedIntoAFloatCellAreGroupedByThousandsWithTheCaretKeptFromTheEnd) {
  Add<TQvMultiGridColumn>(u"Secs", 0);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  const String ts(1, qrl::QRLFormatSettings::New().ThousandSeparator);
  edit->SelectAll();
  Type(u"1234567");
  EXPECT_EQ(S8(edit->Text()), S8(u"1" + ts + u"234" + ts + u"567"));
  EXPECT_EQ(edit->SelStart(), static_cast<Integer>(edit->Text().size())) << "the caret stays at the end";
  // Digits typed in front: the groups move, the caret stays before the same digits.
  edit->SetSelStart(0);
  edit->SetSelLength(0);
  Type(u"999");
  EXPECT_EQ(S8(edit->Text()), S8(u"9" + ts + u"991" + ts + u"234" + ts + u"567"));
  EXPECT_EQ(edit->SelStart(), 4) << "before the 1";
  // Deleting back below a thousand drops the separators.
  edit->SelectAll();
  Type(u"12");
  EXPECT_EQ(S8(edit->Text()), "12");
}

TEST_F(InplaceEditorTest, TheEditorKeepsItsSelectionFromTheDialogAndPassesDoubleClicksToTheGrid) {
  Add<TQvMultiGridColumn>(u"Secs", 0);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, 0) << "a dialog does not select the text on entry";
  struct TClicks : TObject {
    int Count = 0;
    void Double(TObject*) { ++Count; }
  } clicks;
  FGrid->OnDblClick = {&clicks, &TClicks::Double};
  FWs.DoubleClick(edit->Handle(), {5, 5});
  Application()->ProcessMessages();
  EXPECT_EQ(clicks.Count, 1);
  FGrid->OnDblClick = {};
}

TEST_F(InplaceEditorTest, TypedNumbersKeepTheBoundsAndDurationsAreNoNumbers) {
  auto* amount = Add<TQvMultiGridColumn>(u"Secs", 0);
  auto* duration = Add<TQvMultiGridNumericTimeColumn>(u"Secs", 1);
  struct TRules : TObject {
    void Places(TObject*, TQvMultiGridCustomColumn*, Integer& APlaces) { APlaces = 2; }
    void Bounds(TObject*, TQvMultiGridCustomColumn*&, Extended& AMin, Extended& AMax) {
      AMin = 0;
      AMax = 100;
    }
  } rules;
  FGrid->OnGetCellDecimalPlaces = {&rules, &TRules::Places};
  FGrid->OnGetBoundaryValues = {&rules, &TRules::Bounds};
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(FGrid->SelectedColumn(), amount);
  EXPECT_EQ(edit->DecimalPlaces(), 2);
  edit->SelectAll();
  Type(u"150");  // 150 lies above the bound: the last digit is refused
  EXPECT_EQ(S8(edit->Text()), "15");

  FGrid->SetSelectedColumn(duration);
  Application()->ProcessMessages();
  ASSERT_EQ(FGrid->SelectedColumn(), duration);
  EXPECT_EQ(edit->DecimalPlaces(), 0) << "a duration is not checked as a number";
  const std::string before = S8(edit->Text());
  edit->SetSelStart(0);
  edit->SetSelLength(0);
  Type(u"1");
  EXPECT_NE(S8(edit->Text()), before) << "a typed digit is taken";
  EXPECT_EQ(S8(edit->Text()).substr(0, 1), "1");
  // Digit after digit the text keeps its picture: no thousand separators are put into it.
  Type(u"2345");
  const std::string typed = S8(edit->Text());
  EXPECT_EQ(typed.size(), before.size()) << typed;
  EXPECT_EQ(std::count(typed.begin(), typed.end(), ':'), std::count(before.begin(), before.end(), ':')) << typed;
}

// A duration of a hundred hours and more does not fit the two hour digits of the default mask: the
// editor's mask takes the digits the hours show, so minutes typed after them stay minutes (cut to
// the mask, 100 hours with 3 typed into the minutes were 300 hours). The next row's mask fits its own.
// A negative duration keeps its sign in the first hour place (the digits laid into the mask without
// it stored -1 hour as +31 hours).
TEST_F(InplaceEditorTest, ADurationKeepsItsHoursAndItsSignAsItsMinutesAreTyped) {
  auto* column = Add<TQvMultiGridNumericTimeColumn>(u"Secs", 0);
  Attach();
  struct TCase {
    double Seconds;
    const char* Shown;
    double Stored;  // after a 3 typed as the minutes' first digit
    const char16_t* Mask = u"";
  };
  const TCase cases[] = {
      {100 * 3600.0, "100:00:00,00", 100 * 3600.0 + 30 * 60},
      {3599999.99, "999:59:59,99", 3599999.99 - 20 * 60},
      {1000 * 3600.0, "1000:00:00,00", 1000 * 3600.0 + 30 * 60},
      {2 * 3600.0, "02:00:00,00", 2 * 3600.0 + 30 * 60},
      // A negative duration keeps its sign: the typed minutes add to its length.
      {-3600.0, "-1:00:00,00", -(3600.0 + 30 * 60)},
      {-12 * 3600.0 - 0.5, "-12:00:00,50", -(12 * 3600.0 + 30 * 60 + 0.5)},
      {-100 * 3600.0, "-100:00:00,00", -(100 * 3600.0 + 30 * 60)},
      // A mask of three hour digits pads the hours after the sign.
      {2 * 3600.0, "002:00:00,00", 2 * 3600.0 + 30 * 60, u"999\\:99\\:99\\,99;1;0"},
      {-3600.0, "-01:00:00,00", -(3600.0 + 30 * 60), u"999\\:99\\:99\\,99;1;0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    column->SetEditMask(c.Mask);
    FData.Edit();
    F(u"Secs").SetAsFloat(c.Seconds);
    FData.Post();
    FGrid->SetEditMode(false);
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(S8(edit->Text()), c.Shown);
    edit->SetSelStart(static_cast<Integer>(edit->Text().find(u':')) + 1);
    edit->SetSelLength(0);
    Type(u"3");
    Press(VK_RETURN);
    EXPECT_NEAR(F(u"Secs").AsFloat(), c.Stored, 1e-6);
    if (FData.State() != dsBrowse) FData.Post();
  }
}

// An integer cell keeps the bounds of OnGetBoundaryValues as a float cell does: a digit that would
// take the typed number out of them is refused, so leaving the cell writes a number within them.
TEST_F(InplaceEditorTest, AnIntegerCellKeepsTheBoundsTypedAndLeft) {
  struct Case {
    const char16_t* typed;
    Integer stored;
  };
  const Case cases[] = {{u"150", 15}, {u"100", 100}, {u"77", 77}};
  auto* flag = Add<TQvMultiGridColumn>(u"Flag", 0);
  Add<TQvMultiGridColumn>(u"Secs", 1);
  struct TRules : TObject {
    void Bounds(TObject*, TQvMultiGridCustomColumn*&, Extended& AMin, Extended& AMax) {
      AMin = 0;
      AMax = 100;
    }
  } rules;
  FGrid->OnGetBoundaryValues = {&rules, &TRules::Bounds};
  Attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(S8(c.typed));
    FGrid->SetSelectedColumn(flag);
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(FGrid->SelectedColumn(), flag);
    EXPECT_EQ(edit->DecimalPlaces(), 0);
    edit->SelectAll();
    Type(c.typed);
    Press(VK_TAB);  // leaves the cell: its text is written
    EXPECT_NE(FGrid->SelectedColumn(), flag);
    EXPECT_EQ(F(u"Flag").AsInteger(), c.stored);
  }
  FGrid->OnGetBoundaryValues = {};
}

// Bounds that leave out 0 (10 to 100, or -100 to -10) let a number be typed digit after digit on its
// way into them; the number left short of them (or pasted beyond them: no key checks a paste) is
// refused when the cell is left, keeping the cell and the field as they were.
TEST_F(InplaceEditorTest, ANumberIsTypedIntoBoundsThatLeaveOutZeroAndRefusedWhenLeftOutsideThem) {
  struct TRules : TObject {
    Extended Low = 0, High = 0;
    void Places(TObject*, TQvMultiGridCustomColumn*, Integer& APlaces) { APlaces = 2; }
    void Bounds(TObject*, TQvMultiGridCustomColumn*&, Extended& AMin, Extended& AMax) {
      AMin = Low;
      AMax = High;
    }
  } rules;
  const std::u16string kLongPasted = u"50," + std::u16string(130, u'0') + u"E3";
  const std::string kLongPastedU8 = "50," + std::string(130, '0') + "E3";
  struct TCase {
    const char16_t* Field;
    Extended Low, High;
    const char16_t* Typed;
    const char* Shown;
    double Stored;  // 33, the value before, when the number is refused
    bool Pasted = false;
  };
  const TCase cases[] = {
      {u"Secs", 10, 100, u"50", "50", 50},      {u"Secs", 10, 100, u"150", "15", 15},
      {u"Secs", 10, 100, u"5", "5", 33},        {u"Secs", -100, -10, u"-50", "-50", -50},
      {u"Secs", -100, -10, u"-5", "-5", 33},    {u"Secs", 0.5, 1, u"0,75", "0,75", 0.75},
      {u"Flag", 10, 100, u"77", "77", 77},      {u"Flag", 10, 100, u"7", "7", 33},
      {u"Secs", 10, 100, u"500", "500", 33, true},
      // A long text is read whole: its exponent, far behind, takes it out of the bounds.
      {u"Secs", 10, 100, kLongPasted.c_str(), kLongPastedU8.c_str(), 33, true},
  };
  auto* secs = Add<TQvMultiGridColumn>(u"Secs", 0);
  auto* flag = Add<TQvMultiGridColumn>(u"Flag", 1);
  Add<TQvMultiGridColumn>(u"D", 2);
  FGrid->OnGetCellDecimalPlaces = {&rules, &TRules::Places};
  FGrid->OnGetBoundaryValues = {&rules, &TRules::Bounds};
  Attach();
  for (const TCase& c : cases) {
    SCOPED_TRACE(S8(c.Field) + " " + S8(c.Typed));
    FData.Edit();
    F(u"Secs").SetAsFloat(33);
    F(u"Flag").SetAsInteger(33);
    FData.Post();
    rules.Low = c.Low;
    rules.High = c.High;
    TQvMultiGridCustomColumn* column = String(c.Field) == u"Secs" ? secs : flag;
    FGrid->SetSelectedColumn(column);
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(FGrid->SelectedColumn(), column);
    edit->SelectAll();
    if (c.Pasted) {
      Clipboard()->SetAsText(c.Typed);
      edit->Perform(WM_PASTE, 0, 0);
    } else {
      Type(c.Typed);
    }
    EXPECT_EQ(S8(edit->Text()), c.Shown);
    Press(VK_TAB);
    EXPECT_DOUBLE_EQ(F(c.Field).AsFloat(), c.Stored);
    EXPECT_EQ(FGrid->SelectedColumn() == column, c.Stored == 33) << "a refused number keeps the cursor in its cell";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    if (FData.State() != dsBrowse) FData.Cancel();
    FGrid->SetEditMode(false);
  }
  FGrid->OnGetBoundaryValues = {};
  FGrid->OnGetCellDecimalPlaces = {};
}

TEST_F(InplaceEditorTest, TheEditorHidesItsCaretWhileTheCalendarIsOpen) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  edit->SetShowCaret();
  EXPECT_TRUE(CaretVisible());
  Press(VK_DOWN, ssAlt);  // the ellipsis action: the calendar
  ASSERT_TRUE(d->PopupVisible());
  EXPECT_TRUE(edit->DatePopupVisible());
  EXPECT_FALSE(CaretVisible());
  EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 1) << "Enter is the calendar's";
  Press(VK_RETURN);
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_FALSE(edit->DatePopupVisible());
  EXPECT_TRUE(CaretVisible());
  EXPECT_EQ(GetFocus(), edit->Handle());
}

/// A style of the system's own colours: enough to have a custom style in force.
class TPlainStyle : public TCustomStyle {
 public:
  TPlainStyle() {
    for (Integer i = 0; i < kSysColorCount; ++i) Table[i] = GetDefaultSysColor(i);
  }
  String Name() const override { return u"Plain"; }
  const TColorRef* SystemColorTable() const noexcept override { return Table; }
  TColorRef Table[kSysColorCount];
};

TEST_F(InplaceEditorTest, ADateCellsButtonStandsOnTheTransparentColourOtherCellsOnTheStyles) {
  TPlainStyle style;
  TStyleManager::SetStyle(&style);
  TScopeExit back([] { TStyleManager::SetStyle(nullptr); });
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  auto* flag = Add<TQvMultiGridLookupColumn>(u"Flag", 1);
  flag->Values()->SetText(u"Ano=1\nNe=0");
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  struct Cell {
    const char* what;
    TColor normal, disabled, hot;
  };
  const Cell date{"the date cell: the calendar images' key colour", clFuchsia, clFuchsia, clFuchsia};
  const Cell other{"a lookup cell after it: the style's colours", clWindow, clBtnFace, clWindow};
  for (const Cell& cell : {date, other, date}) {
    SCOPED_TRACE(cell.what);
    ASSERT_EQ(FGrid->SelectedColumn(), cell.normal == clFuchsia ? static_cast<TQvMultiGridCustomColumn*>(d) : flag);
    EXPECT_EQ(edit->EditButtonNormalColor(), cell.normal);
    EXPECT_EQ(edit->EditButtonDisabledColor(), cell.disabled);
    EXPECT_EQ(edit->EditButtonHotColor(), cell.hot);
    Press(VK_TAB, FGrid->SelectedColumn() == d ? 0 : ssShift);
  }
}

// The editor's text stands 2 pixels in from the left, clear of the button (or 2 pixels in from the
// right without one), its line centred; its window clips the button, and it repaints the grid's area
// beneath it without erasing.
TEST_F(InplaceEditorTest, TheTextRectangleLeavesRoomForTheButtonAndIsCentred) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Add<TQvMultiGridColumn>(u"Flag", 1);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(GetStyle(edit->Handle()) & WS_CLIPCHILDREN, 0u);
  // The system look too draws the button from "ComponentImages": the date cell's calendar glyphs.
  ASSERT_FALSE(TQvMultiGridColors::CustomStyleActive());
  ASSERT_NE(edit->GetImages(), nullptr);
  EXPECT_EQ(edit->GetImages()->Count(), 36);
  EXPECT_EQ(edit->Button()->ImageIndex(), qcl::kComponentCalendarGlyphs + 2);
  EXPECT_EQ(edit->Button()->DisabledImageIndex(), qcl::kComponentCalendarGlyphs);
  EXPECT_EQ(edit->Button()->HotImageIndex(), qcl::kComponentCalendarGlyphs + 4);
  for (bool withButton : {true, false}) {
    SCOPED_TRACE(withButton ? "the date cell, with its button" : "a plain cell");
    ASSERT_EQ(FGrid->SelectedColumn() == d, withButton);
    ASSERT_EQ(edit->Button()->Visible(), withButton);
    TRect r{};
    edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    const TRect client = edit->ClientRect();
    edit->Canvas()->Font()->Assign(*edit->Font());
    const Integer textHeight = edit->Canvas()->TextHeight(u"Wg");
    EXPECT_EQ(r.Left, 2);
    EXPECT_EQ(r.Right, client.Right - (withButton ? edit->Button()->Width() + 1 : 2));
    EXPECT_EQ(r.Top, (client.Height() - textHeight) / 2);
    EXPECT_EQ(r.Bottom - r.Top, textHeight);
    Press(VK_TAB, 0);
  }
}

TEST_F(InplaceEditorTest, TheFirstClickAfterTheFocusCameSelectsTheWholeText) {
  Add<TQvMultiGridColumn>(u"Flag", 0);
  FData.Edit();
  F(u"Flag").SetAsInteger(12345);
  FData.Post();
  Attach();
  FOrm->SetActiveControl(nullptr);
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(GetFocus(), edit->Handle());
  EXPECT_TRUE(edit->IsFocusing());
  edit->SetSelStart(2);
  edit->SetSelLength(0);
  FWs.Click(edit->Handle(), {6, 4});
  Application()->ProcessMessages();
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 5) << "the first release selects all";
  EXPECT_FALSE(edit->IsFocusing());
  FWs.Wait(1000);  // not a double click
  edit->SetSelStart(2);
  edit->SetSelLength(0);
  FWs.Click(edit->Handle(), {6, 4});
  Application()->ProcessMessages();
  EXPECT_NE(edit->SelLength(), 5) << "a later click only places the caret";
}

TEST_F(InplaceEditorTest, ACancelModeFromElsewhereClosesTheCalendarWithoutStoring) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  FData.Edit();
  F(u"D").SetAsDateTime(DT(2021, 3, 5));
  FData.Post();
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(d->PopupVisible());
  Press(VK_RIGHT);  // the calendar moves to the next day; nothing is stored yet
  auto cancelFrom = [&](TControl* ASender) {
    edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(ASender));
    Application()->ProcessMessages();
  };
  cancelFrom(d->PopupWindow());
  EXPECT_TRUE(d->PopupVisible()) << "the calendar's own cancel keeps it open";
  cancelFrom(FOrm);
  EXPECT_FALSE(d->PopupVisible());
  EXPECT_FALSE(edit->DatePopupVisible());
  EXPECT_EQ(Iso(F(u"D").AsDateTime()), "2021-03-05 00:00:00.000") << "closed without a choice";
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(d->PopupVisible());
  cancelFrom(nullptr);
  EXPECT_FALSE(d->PopupVisible()) << "a cancel that names no control closes it too";
}

TEST_F(InplaceEditorTest, LookupLinesGivenBeforeTheColumnHadAGridStillMakeItsPickList) {
  auto* l = new TQvMultiGridLookupColumn(FOrm);
  l->Values()->SetText(u"Ano=1\nNe=0");  // no grid, no dataset yet
  l->SetFieldName(u"Flag");
  l->SetParentComponent(FGrid);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(l->PickList()->Count(), 2);
  EXPECT_EQ(S8(l->PickList()->Strings(0)), "Ano");
  EXPECT_EQ(l->DropDownRows(), 2u);
  edit->SelectAll();
  Type(u"a");
  EXPECT_EQ(S8(edit->Text()), "Ano") << "completed from the pick list";
  Press(VK_DOWN, ssAlt);
  ASSERT_TRUE(edit->ListVisible());
  EXPECT_EQ(edit->PickListBox()->Items()->Count(), 2);
  Press(VK_ESCAPE);
}

TEST_F(InplaceEditorTest, AClearedDateCellStoresNoDate) {
  auto* d = Add<TQvMultiGridDateColumn>(u"D", 0);
  Add<TQvMultiGridColumn>(u"Flag", 1);
  FData.Edit();
  F(u"D").SetAsDateTime(DT(2021, 3, 5));
  FData.Post();
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(S8(edit->Text()), "05.03.2021");
  edit->SelectAll();
  Press(VK_BACK);
  Type(u"\b");
  EXPECT_EQ(S8(edit->Text()), "  .  .    ") << "the date mask, blank";
  Press(VK_TAB);
  EXPECT_TRUE(F(u"D").IsNull()) << "not day 0 (30.12.1899)";
  EXPECT_EQ(S8(d->GetText()), "  .  .    ");
}

// The editor shows the text of the cell it opens on. The focus goes elsewhere while the editor is
// open (the grid keeps its text for its return) and the user resizes the form: the cell's text is
// not carried into the cell the user then double-clicks, of another record and another column.
TEST_F(InplaceEditorTest, AfterTheFocusWentAwayAndTheFormWasResizedTheEditorShowsTheClickedCellsText) {
  FData.Edit();
  F(u"Flag").SetAsInteger(1);
  F(u"D").SetAsDateTime(DT(2026, 12, 3));
  FData.Post();
  FData.AppendRecord({Variant(DT(2026, 12, 5)), Variant(), Variant(), Variant(7)});
  FData.First();
  Add<TQvMultiGridColumn>(u"Flag", 0)->SetWidth(60);
  Add<TQvMultiGridDateColumn>(u"D", 1)->SetWidth(90);
  auto* other = new TEdit(FOrm);
  other->SetParent(FOrm);
  other->SetBounds(410, 0, 100, 24);
  FGrid->SetAnchors(akLeft | akTop | akRight | akBottom);
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(S8(edit->Text()), "1");
  FWs.Click(other->Handle(), {2, 2});
  Application()->ProcessMessages();
  FWs.ResizeByUser(FOrm->Handle(), {545, 335});
  Application()->ProcessMessages();
  const TRect second = FGrid->CellAreaRect(FGrid->VisualRow(1));
  FWs.DoubleClick(FGrid->Handle(), {second.Left + 60 + 20, second.Top + 5});
  Application()->ProcessMessages();
  ASSERT_EQ(FGrid->RowIndex(), 1);
  ASSERT_EQ(FGrid->InplaceCol(), 1);
  EXPECT_EQ(S8(edit->Text()), "05.12.2026");
  EXPECT_EQ(F(u"Flag").AsInteger(), 7);
  EXPECT_EQ(FData.State(), dsBrowse) << "nothing was typed";
}

TEST_F(InplaceEditorTest, DecimalPlacesComeFromTheGridsEventElseTheMemoryDatasetsPrecisionEvent) {
  cmpl::TQvMemoryDataset amounts;
  amounts.FieldDefs().Add(u"Amount", ftFloat);
  amounts.Open();
  amounts.AppendRecord({Variant(1.5)});
  amounts.First();
  TDataSource source;
  source.SetDataSet(&amounts);
  Add<TQvMultiGridColumn>(u"Amount", 0);
  struct TPlaces : TObject {
    bool answers = true;
    int asked = 0;
    bool Precision(TObject* Sender, TField* AField, Byte& APrecision) {
      ++asked;
      EXPECT_EQ(AField->FieldName(), u"Amount");
      APrecision = 3;
      return answers;
    }
    void GridPlaces(TObject*, TQvMultiGridCustomColumn*, Integer& APlaces) { APlaces = 1; }
  } places;
  amounts.OnGetFieldPrecision = {&places, &TPlaces::Precision};
  FGrid->SetDataSource(&source);
  Application()->ProcessMessages();
  struct Case {
    const char* what;
    bool eventAnswers, gridEvent;
    int expected;
  };
  const Case cases[] = {
      {"the dataset's event answers", true, false, 3},
      {"the dataset's event declines: the field's precision", false, false, 15},
      {"the grid's event decides before the dataset is asked", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    places.answers = c.eventAnswers;
    places.asked = 0;
    FGrid->OnGetCellDecimalPlaces = c.gridEvent ? TQvGetCellDecimalPlacesEvent{&places, &TPlaces::GridPlaces}
                                                : TQvGetCellDecimalPlacesEvent{};
    FGrid->SetEditMode(false);
    TQvInplaceEdit* edit = OpenEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->DecimalPlaces(), c.expected);
    EXPECT_EQ(places.asked > 0, !c.gridEvent);
  }
  FGrid->OnGetCellDecimalPlaces = {};
  places.answers = true;
  FGrid->SetEditMode(false);
  TQvInplaceEdit* edit = OpenEditor();
  const Char dec = qrl::QRLFormatSettings::New().DecimalSeparator;
  edit->SelectAll();
  Type(u"2.3456");  // the fourth decimal is refused
  EXPECT_EQ(S8(edit->Text()), S8(String(u"2") + dec + u"345"));
  FGrid->SetEditMode(false);
  amounts.Cancel();
  FGrid->SetDataSource(nullptr);
}

TEST_F(InplaceEditorTest, TheEditedCellShowsWhatItsFieldGetsMeanwhileButKeepsTypedText) {
  Add<TQvMultiGridColumn>(u"Flag", 0);
  FData.Edit();
  F(u"Flag").SetAsInteger(5);
  FData.Post();
  Attach();
  TQvInplaceEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(S8(edit->Text()), "5");
  FData.Edit();
  F(u"Flag").SetAsInteger(7);  // set by code, not typed
  EXPECT_EQ(S8(edit->Text()), "7");
  edit->SelectAll();
  Type(u"9");
  F(u"Flag").SetAsInteger(8);
  EXPECT_EQ(S8(edit->Text()), "9") << "typed text not yet written is kept";
  FGrid->SetEditMode(false);  // the cell is left: the typed text is written
  EXPECT_EQ(F(u"Flag").AsInteger(), 9);
  FData.Cancel();
  EXPECT_THROW(FGrid->GetColumnReadOnlyByEvent(nullptr), EMultiGridNilColumn);
}

}  // namespace
// The lookup list's choice puts the record into edit mode and writes the chosen key: the dataset's
// BeforeEdit or the key field's OnChange may close the form for good, and Enter touches nothing of the
// freed editor afterwards.
TEST_F(InplaceEditorTest, ALookupChoiceWhoseHandlerFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCase {
    const char* What;
    std::function<void(lookuptest::TLookupTables&, TFormFreer&)> Arm;
  };
  const TCase cases[] = {
      {"the dataset's BeforeEdit", [](auto& AT, auto& ACloser) { AT.Orders.BeforeEdit = ACloser.Event(); }},
      {"the key field's OnChange", [](auto& AT, auto& ACloser) { AT.Key->OnChange = ACloser.FieldEvent(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    lookuptest::TLookupTables t;
    TQvInplaceEdit* edit = EditLookupCode(t);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->EditStyle(), esDataList);
    TFormFreer closer(&FOrm);
    c.Arm(t, closer);
    Press(VK_DOWN, ssAlt);
    ASSERT_TRUE(edit->ListVisible());
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    t.Orders.BeforeEdit = {};
    t.Key->OnChange = {};
    t.Orders.Cancel();
    if (FOrm) FGrid->SetDataSource(nullptr);  // the tables go at the end of the case
  }
}
}  // namespace multigrid_test
