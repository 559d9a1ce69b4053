// The calendar popup on the headless window system: the keys its edit passes on, a click on a day
// and the date handed over as a popup value.
#include <cmath>
#include <vector>

#include "QclTestSupport.h"
#include "base/DateUtils.h"
#include "components/QCLPopupCalendar.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qcltest;
using vcl::TDate;
using vcl::EncodeDate;

class CalendarTest : public QclFixture {
 protected:
  vcl::TForm* form = nullptr;
  vcl::TEdit* edit = nullptr;
  qcl::TQCLPopupCalendar* popup = nullptr;
  std::vector<bool> closeUps;

  void SetUp() override {
    QclFixture::SetUp();
    form = new vcl::TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    edit = new vcl::TEdit(form);
    edit->SetParent(form);
    popup = qcl::CreatePopupCalendar(edit);
    popup->OnCloseUp = qcl::TCloseUpEvent(this, &CalendarTest::CloseUp);
    form->Show();
    edit->SetFocus();
  }
  void TearDown() override {
    form->Free();
    QclFixture::TearDown();
  }
  TDate Value() {
    auto v = popup->GetValue().As<qcl::IQvPopupValue<TDate>>();
    return v ? v->GetValue() : -1;
  }
  void SetValue(TDate ADate) { popup->SetValue(vcl::New<qcl::TQvPopupValue<TDate>>(ADate).As<vcl::IInterface>()); }

 public:
  void CloseUp(bool AAccept) { closeUps.push_back(AAccept); }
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
    popup->KeyDown(key, c.shift);
    EXPECT_EQ(Value(), c.expected);
  }
  EXPECT_TRUE(closeUps.empty()) << "keys never close the popup";
}

TEST_F(CalendarTest, AClickOnADayGreyedOnesIncludedTakesItAndClosesAccepting) {
  SetValue(EncodeDate(2025, 2, 10));
  popup->Show(edit->ClientToScreen({0, edit->Height()}));
  vcl::Application()->ProcessMessages();
  qcl::TQCLMonthCalendar* cal = popup->Calendar();
  EXPECT_EQ(popup->Width(), cal->Width() + 2);
  EXPECT_EQ(popup->Height(), cal->Height() + 2);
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
    closeUps.clear();
    const vcl::TRect r = cal->DayRect(c.day);
    ASSERT_FALSE(r.IsEmpty());
    ws.Click(cal->Handle(), {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(Value(), c.day);
    EXPECT_EQ(closeUps, std::vector<bool>{true});
    EXPECT_TRUE(edit->Focused());
  }
  // The caption's arrows page the month without choosing a day.
  closeUps.clear();
  SetValue(EncodeDate(2025, 2, 10));
  const vcl::TRect next = cal->NextMonthRect();
  ws.Click(cal->Handle(), {(next.Left + next.Right) / 2, (next.Top + next.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(cal->MonthShown(), EncodeDate(2025, 3, 1));
  EXPECT_EQ(Value(), EncodeDate(2025, 2, 10));
  // A click with Shift held chooses nothing.
  const vcl::TRect r = cal->DayRect(EncodeDate(2025, 3, 12));
  ws.MouseDown(cal->Handle(), {r.Left + 2, r.Top + 2}, vcl::mbLeft, vcl::ssShift);
  ws.MouseUp(cal->Handle(), {r.Left + 2, r.Top + 2}, vcl::mbLeft, vcl::ssShift);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Value(), EncodeDate(2025, 2, 10));
}

TEST_F(CalendarTest, AValueOfAnotherKindLeavesTheDateAndEveryValueIsANewObject) {
  SetValue(EncodeDate(2025, 6, 1));
  auto first = popup->GetValue();
  EXPECT_NE(first.get(), popup->GetValue().get());
  popup->SetValue(nullptr);
  EXPECT_EQ(Value(), EncodeDate(2025, 6, 1));
  SetValue(EncodeDate(2025, 6, 1) + 0.75);
  EXPECT_EQ(Value(), EncodeDate(2025, 6, 1)) << "the calendar keeps whole days";
}

}  // namespace
