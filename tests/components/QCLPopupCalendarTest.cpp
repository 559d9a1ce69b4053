// The calendar popup on the headless window system: the keys its edit passes on, a click on a day
// and the date handed over as a popup value.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "QclTestSupport.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "components/QCLEdit.h"
#include "components/QCLPopupCalendar.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qcltest;
using vcl::TDate;
using vcl::EncodeDate;

class CalendarTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  vcl::TEdit* FEdit = nullptr;
  qcl::TQCLPopupCalendar* FPopup = nullptr;
  std::vector<bool> FCloseUps;

  void SetUp() override {
    QclFixture::SetUp();
    MakeForm();
  }
  /// The form with the edit, focused, and the edit's calendar popup.
  void MakeForm() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(100, 100, 300, 200);
    FEdit = new vcl::TEdit(FForm);
    FEdit->SetParent(FForm);
    FPopup = qcl::CreatePopupCalendar(FEdit);
    FPopup->OnCloseUp = qcl::TCloseUpEvent(this, &CalendarTest::CloseUp);
    FForm->Show();
    FEdit->SetFocus();
  }
  void TearDown() override {
    if (FForm) FForm->Free();
    QclFixture::TearDown();
  }
  TDate Value() {
    auto v = FPopup->GetValue().As<qcl::IQvPopupValue<TDate>>();
    return v ? v->GetValue() : -1;
  }
  void SetValue(TDate ADate) { FPopup->SetValue(vcl::New<qcl::TQvPopupValue<TDate>>(ADate).As<vcl::IInterface>()); }

 public:
  void CloseUp(bool AAccept) { FCloseUps.push_back(AAccept); }
};

TEST_F(CalendarTest, TheKeysStepTheDateFromItOrFromToday) {
  const TDate today = vcl::Date();
  struct Case {
    const char* what;
    TDate start;
    vcl::Word key;
    vcl::TShiftState shift;
    TDate expected;
  };
  const Case cases[] = {
      {"T sets today", EncodeDate(2020, 5, 5), 84, 0, today},
      {"F5 sets today", EncodeDate(2020, 5, 5), 116, 0, today},
      {"keypad plus a day", EncodeDate(2025, 1, 31), 107, 0, EncodeDate(2025, 2, 1)},
      {"Shift+plus a month, to February's end", EncodeDate(2025, 1, 31), 107, vcl::ssShift, EncodeDate(2025, 2, 28)},
      {"Shift+Ctrl+plus a year", EncodeDate(2024, 2, 29), 107, vcl::ssShift | vcl::ssCtrl, EncodeDate(2025, 2, 28)},
      {"keypad minus without a date gives yesterday", 0, 109, 0, today - 1},
      {"Shift+minus a month", EncodeDate(2025, 3, 31), 109, vcl::ssShift, EncodeDate(2025, 2, 28)},
      {"Ctrl+plus alone goes to the calendar, which ignores it", EncodeDate(2025, 3, 3), 107, vcl::ssCtrl,
       EncodeDate(2025, 3, 3)},
      {"Right goes on to the calendar: a day on", EncodeDate(2025, 3, 3), vcl::VK_RIGHT, 0, EncodeDate(2025, 3, 4)},
      {"Page Down a month on", EncodeDate(2025, 1, 31), vcl::VK_NEXT, 0, EncodeDate(2025, 2, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetValue(c.start);
    EXPECT_EQ(Value(), c.start);
    vcl::Word key = c.key;
    FPopup->KeyDown(key, c.shift);
    EXPECT_EQ(Value(), c.expected);
  }
  EXPECT_TRUE(FCloseUps.empty()) << "keys never close the popup";
}

TEST_F(CalendarTest, AClickOnADayGreyedOnesIncludedTakesItAndClosesAccepting) {
  SetValue(EncodeDate(2025, 2, 10));
  FPopup->Show(FEdit->ClientToScreen({0, FEdit->Height()}));
  vcl::Application()->ProcessMessages();
  qcl::TQCLMonthCalendar* cal = FPopup->Calendar();
  EXPECT_EQ(FPopup->Width(), cal->Width() + 2);
  EXPECT_EQ(FPopup->Height(), cal->Height() + 2);
  EXPECT_EQ(cal->MonthShown(), EncodeDate(2025, 2, 1));
  // February 2025 starts on a Saturday: the first row begins with Monday 27 January.
  EXPECT_FALSE(cal->DayRect(EncodeDate(2025, 1, 27)).IsEmpty());
  EXPECT_TRUE(cal->DayRect(EncodeDate(2025, 1, 26)).IsEmpty());
  struct Case {
    const char* what;
    TDate day;
  };
  const Case cases[] = {{"a day of the month", EncodeDate(2025, 2, 14)},
                        {"a greyed day of the month before", EncodeDate(2025, 1, 28)},
                        {"a greyed day of the month after", EncodeDate(2025, 3, 2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetValue(EncodeDate(2025, 2, 10));
    FCloseUps.clear();
    const vcl::TRect r = cal->DayRect(c.day);
    ASSERT_FALSE(r.IsEmpty());
    FWs.Click(cal->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(Value(), c.day);
    EXPECT_EQ(FCloseUps, std::vector<bool>{true});
    EXPECT_TRUE(FEdit->Focused());
  }
  // The caption's arrows page the month without choosing a day.
  FCloseUps.clear();
  SetValue(EncodeDate(2025, 2, 10));
  const vcl::TRect next = cal->NextMonthRect();
  FWs.Click(cal->Handle(), {(next.Left + next.Right) / 2, (next.Top + next.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(cal->MonthShown(), EncodeDate(2025, 3, 1));
  EXPECT_EQ(Value(), EncodeDate(2025, 2, 10));
  // A click with Shift held chooses nothing.
  const vcl::TRect r = cal->DayRect(EncodeDate(2025, 3, 12));
  FWs.MouseDown(cal->Handle(), {r.Left + 2, r.Top + 2}, vcl::mbLeft, vcl::ssShift);
  FWs.MouseUp(cal->Handle(), {r.Left + 2, r.Top + 2}, vcl::mbLeft, vcl::ssShift);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Value(), EncodeDate(2025, 2, 10));
}

TEST_F(CalendarTest, AValueOfAnotherKindLeavesTheDateAndEveryValueIsANewObject) {
  SetValue(EncodeDate(2025, 6, 1));
  auto first = FPopup->GetValue();
  EXPECT_NE(first.get(), FPopup->GetValue().get());
  FPopup->SetValue(nullptr);
  EXPECT_EQ(Value(), EncodeDate(2025, 6, 1));
  SetValue(EncodeDate(2025, 6, 1) + 0.75);
  EXPECT_EQ(Value(), EncodeDate(2025, 6, 1)) << "the calendar keeps whole days";
}

/// A date edit: its button drops the calendar down, and an accepted date becomes its text.
class TDateEdit : public qcl::TQCLEdit {
 public:
  using qcl::TQCLEdit::TQCLEdit;
  qcl::TQCLPopupCalendar* calendar() { return static_cast<qcl::TQCLPopupCalendar*>(GetPopup()); }

 protected:
  qcl::TQCLPopupWindow* CreatePopup() override { return qcl::CreatePopupCalendar(this); }
  bool PopupHasValue() override { return calendar()->Calendar()->Date() != 0; }
  void ApplyPopupValue() override { SetText(vcl::DateToStr(calendar()->Calendar()->Date())); }
};

// The keys typed into the edit while its calendar is open step the calendar's date, modifiers
// included; Enter then takes the date into the edit.
TEST_F(CalendarTest, TheKeysTypedIntoTheEditWhileTheCalendarIsOpenStepItsDate) {
  struct Case {
    const char* what;
    vcl::Word key;
    vcl::TShiftState shift;
    TDate expected;
  };
  const Case cases[] = {
      {"keypad plus a day", 107, 0, EncodeDate(2025, 2, 1)},
      {"Shift+plus a month", 107, vcl::ssShift, EncodeDate(2025, 2, 28)},
      {"Shift+Ctrl+plus a year", 107, vcl::ssShift | vcl::ssCtrl, EncodeDate(2026, 1, 31)},
      {"Shift+minus a month", 109, vcl::ssShift, EncodeDate(2024, 12, 31)},
      {"Right a day", vcl::VK_RIGHT, 0, EncodeDate(2025, 2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = new TDateEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(8, 40, 150, 21);
    edit->SetFocus();
    vcl::Application()->ProcessMessages();
    edit->calendar()->Calendar()->SetDate(EncodeDate(2025, 1, 31));
    edit->PopupDropDown(true);
    ASSERT_TRUE(edit->IsPopupVisible());
    FWs.PressKey(c.key, c.shift);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(edit->calendar()->Calendar()->Date(), c.expected);
    FWs.PressKey(vcl::VK_RETURN);
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_EQ(edit->Text(), vcl::DateToStr(c.expected));
    edit->Free();
  }
}

// A step past the last or before the first day there is (a day, a week, a month, a year) stays on
// that day, the calendar paints its month, and Enter hands that day over to the edit (a day beyond
// them had no text and came over as "00.00.0000"; a month or year beyond them was an error).
TEST_F(CalendarTest, AStepPastTheFirstOrLastDayStaysOnIt) {
  const TDate first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
  struct Case {
    const char* what;
    TDate start;
    vcl::Word key;
    vcl::TShiftState shift;
  };
  const Case cases[] = {
      {"keypad plus on the last day", last, 107, 0},
      {"Right on the last day", last, vcl::VK_RIGHT, 0},
      {"Down on the last day", last - 3, vcl::VK_DOWN, 0},
      {"Shift+plus in the last month", last - 3, 107, vcl::ssShift},
      {"Shift+Ctrl+plus in the last year", last - 3, 107, vcl::ssShift | vcl::ssCtrl},
      {"Page Down in the last month", last - 3, vcl::VK_NEXT, 0},
      {"keypad minus on the first day", first, 109, 0},
      {"Left on the first day", first, vcl::VK_LEFT, 0},
      {"Up on the first day", first + 3, vcl::VK_UP, 0},
      {"Shift+minus in the first month", first + 3, 109, vcl::ssShift},
      {"Shift+Ctrl+minus in the first year", first + 3, 109, vcl::ssShift | vcl::ssCtrl},
      {"Page Up in the first month", first + 3, vcl::VK_PRIOR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TDate expected = c.start >= last - 3 ? last : first;
    auto* edit = new TDateEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(8, 40, 150, 21);
    edit->SetFocus();
    vcl::Application()->ProcessMessages();
    edit->calendar()->Calendar()->SetDate(c.start);
    edit->PopupDropDown(true);
    ASSERT_TRUE(edit->IsPopupVisible());
    FWs.PressKey(c.key, c.shift);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(edit->calendar()->Calendar()->Date(), expected);
    EXPECT_NO_THROW(edit->calendar()->Calendar()->Repaint());
    FWs.PressKey(vcl::VK_RETURN);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(edit->Text(), vcl::DateToStr(expected));
    edit->Free();
  }
}

// The first and the last month there are paint every day of theirs (the last month stopped after its
// first cell), and a click on an empty cell after the last day selects nothing.
TEST_F(CalendarTest, TheFirstAndLastMonthsPaintEveryDayOfTheirs) {
  struct Case {
    const char* what;
    TDate day;
    int days;  // the cells painted with a day: the month's and the greyed ones before it
  };
  const Case cases[] = {{"December 9999", EncodeDate(9999, 12, 31), 2 + 31},
                        {"January 1", EncodeDate(1, 1, 1), 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* calendar = new qcl::TQCLMonthCalendar(FForm);
    calendar->SetParent(FForm);
    calendar->SetDate(c.day);
    vcl::Application()->ProcessMessages();
    FWs.ClearPaintLog();
    calendar->Repaint();
    int days = 0;
    for (const vcl::String& line : FWs.PaintLog()) {
      int x = 0, y = 0;
      if (std::sscanf(vcl::StringToUtf8(line).c_str(), "window: Text %d,%d", &x, &y) == 2 && x >= 24 && y >= 36) ++days;
    }
    EXPECT_EQ(days, c.days);
    struct TSelected {
      int Count = 0;
      void Select(vcl::TObject*) { ++Count; }
    } selected;
    calendar->OnSelectDay = vcl::TNotifyEvent(&selected, &TSelected::Select);
    FWs.Click(calendar->Handle(), {calendar->ClientWidth() - 5, calendar->ClientHeight() - 5});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(selected.Count, c.days < 42 ? 0 : 1);
    EXPECT_EQ(calendar->Date(), c.days < 42 ? c.day : c.day + 41);
    calendar->Free();
  }
}

// OnKeyDown may close the form for good: the key touches nothing of the freed calendar afterwards,
// whether the calendar stands on the form or drops down under a date edit.
TEST_F(CalendarTest, AKeyHandlerThatFreesTheFormLeavesTheFreedCalendarUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*, vcl::Word&, vcl::TShiftState) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "the popup of a date edit" : "a month calendar on the form");
    if (!FForm) MakeForm();
    TCloser closer;
    closer.Form = &FForm;
    if (dropped) {
      auto* edit = new TDateEdit(FForm);
      edit->SetParent(FForm);
      edit->SetFocus();
      vcl::Application()->ProcessMessages();
      edit->PopupDropDown(true);
      ASSERT_TRUE(edit->IsPopupVisible());
      edit->calendar()->OnKeyDown = {&closer, &TCloser::Run};
    } else {
      auto* calendar = new qcl::TQCLMonthCalendar(FForm);
      calendar->SetParent(FForm);
      calendar->SetFocus();
      calendar->OnKeyDown = {&closer, &TCloser::Run};
    }
    vcl::Application()->ProcessMessages();
    FWs.PressKey(vcl::VK_RIGHT);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

}  // namespace
