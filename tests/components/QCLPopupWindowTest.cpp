// The popup window of the edits on the headless window system, and the calendar's date stepping.
#include <cmath>
#include <vector>

#include "QclTestSupport.h"
#include "base/DateUtils.h"
#include "components/QCLPopupWindow.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qcltest;
using qcl::CFxMonthCalendar;
using vcl::TDateTime;

/// A popup holding nothing; the value tests are its descendants'.
class TPlainPopup : public qcl::TQCLPopupWindow {
  VCL_CLASS(TPlainPopup, qcl::TQCLPopupWindow)
 public:
  using qcl::TQCLPopupWindow::TQCLPopupWindow;
  vcl::IPtr<vcl::IInterface> GetValue() override { return {}; }
  void SetValue(const vcl::IPtr<vcl::IInterface>&) override {}
};

// Every test gets a fresh form, edit and popup, with the edit focused before the test body runs,
// so a later loss of focus can only come from what the test does.
class PopupTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  vcl::TEdit* FEdit = nullptr;
  TPlainPopup* FPopup = nullptr;
  // One entry for each close-up event, in order, holding its accept flag. An empty list means that
  // the event never fired.
  std::vector<bool> FCloseUps;

  void SetUp() override {
    QclFixture::SetUp();
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(100, 100, 300, 200);
    FEdit = new vcl::TEdit(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBounds(10, 10, 120, 21);
    // The edit owns the popup and the form owns the edit, so freeing the form in TearDown releases
    // all three.
    FPopup = new TPlainPopup(FEdit);
    FPopup->SetBounds(0, 0, 80, 60);
    FPopup->OnCloseUp = qcl::TCloseUpEvent(this, &PopupTest::CloseUp);
    FForm->Show();
    // The focus is set only after the form is shown, since a control on a hidden form cannot take
    // it.
    FEdit->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  void TearDown() override {
    FForm->Free();
    QclFixture::TearDown();
  }

 public:
  void CloseUp(bool AAccept) { FCloseUps.push_back(AAccept); }
};

TEST_F(PopupTest, TheReleaseOfTheLeftButtonClosesItAcceptingOnlyInsideAndTheEditKeepsTheFocus) {
  struct Case {
    const char* what;
    vcl::TPoint down, up;
    vcl::TMouseButton button;
    std::vector<bool> closeUps;
  };
  // Points are relative to the popup, which SetUp makes 80 by 60: x = 200 lies past its right edge
  // and x = -5 before its left one. Each press starts inside, so only the place of the release and
  // the button differ.
  const Case cases[] = {
      {"a click inside accepts", {20, 20}, {20, 20}, vcl::mbLeft, {true}},
      {"released outside", {20, 20}, {200, 20}, vcl::mbLeft, {false}},
      {"released left of it", {20, 20}, {-5, 20}, vcl::mbLeft, {false}},
      {"the right button", {20, 20}, {20, 20}, vcl::mbRight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one popup and one list, so events of the previous case must go first.
    FCloseUps.clear();
    // The edit is 21 high, so its client point (0, 21) puts the popup directly under its lower
    // left corner.
    FPopup->Show(FEdit->ClientToScreen({0, FEdit->Height()}));
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(FPopup->Visible());
    EXPECT_EQ((vcl::TPoint{FPopup->Left(), FPopup->Top()}), FEdit->ClientToScreen({0, FEdit->Height()}));
    FWs.MouseDown(FPopup->Handle(), c.down, c.button);
    FWs.MouseUp(FPopup->Handle(), c.up, c.button);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FCloseUps, c.closeUps);
    EXPECT_TRUE(FEdit->Focused()) << "the popup never takes the focus";
    // The right button raises no close-up, so the popup is hidden explicitly and the next case
    // begins with it hidden.
    FPopup->Hide();
    EXPECT_FALSE(FPopup->Visible());
  }
}

TEST_F(PopupTest, ItIsNeverActivatedAndDropsTheFocus) {
  EXPECT_EQ(FPopup->Perform(vcl::WM_MOUSEACTIVATE, 0, 0), 3);
  FPopup->Show({0, 0});
  FPopup->Perform(vcl::WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(FEdit->Focused());
  EXPECT_EQ(FPopup->GetPopupText(), u"");
}

TEST(MonthCalendarSteps, MonthsAndYearsKeepTheDayWhereTheMonthAllows) {
  struct Case {
    const char* what;
    TDateTime (*step)(TDateTime);
    TDateTime from, to;
  };
  const TDateTime jan31 = vcl::EncodeDate(2025, 1, 31);
  // A day missing from the target month becomes that month's last day: 31 January 2025 gives 28
  // February, while 31 March 2024 gives 29 February in a leap year. The 0.25 is a quarter of a
  // day, 06:00, and must survive the step.
  const Case cases[] = {
      {"31 January + month", &CFxMonthCalendar::IncMonth, jan31, vcl::EncodeDate(2025, 2, 28)},
      {"31 March - month", &CFxMonthCalendar::DecMonth, vcl::EncodeDate(2024, 3, 31), vcl::EncodeDate(2024, 2, 29)},
      {"29 February + year", &CFxMonthCalendar::IncYear, vcl::EncodeDate(2024, 2, 29), vcl::EncodeDate(2025, 2, 28)},
      {"15 June - year", &CFxMonthCalendar::DecYear, vcl::EncodeDate(2024, 6, 15), vcl::EncodeDate(2023, 6, 15)},
      {"the time of day stays", &CFxMonthCalendar::IncMonth, jan31 + 0.25, vcl::EncodeDate(2025, 2, 28) + 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(c.step(c.from), c.to);
  }
}

// Stepping back from 30 s by a minute gives -30 s, which wraps to 86370 s of the same day.
// Stepping on from 86370 s gives 86430 s, 30 s into the next day.
TEST(MonthCalendarSteps, TimeStepsWrapRoundMidnightOnlyDownwards) {
  struct Case {
    const char* what;
    TDateTime (*step)(TDateTime);
    double fromSeconds, toSeconds;
  };
  const Case cases[] = {
      {"minute back from 00:00:30", &CFxMonthCalendar::DecMin, 30, 86400 - 30},
      {"minute on from 23:59:30 passes the day", &CFxMonthCalendar::IncMin, 86400 - 30, 86400 + 30},
      {"hour back from 00:30", &CFxMonthCalendar::DecHour, 1800, 86400 - 1800},
      {"hour back from 10:00", &CFxMonthCalendar::DecHour, 36000, 32400},
      {"second back from 0", &CFxMonthCalendar::DecSec, 0, 86399},
      {"second on", &CFxMonthCalendar::IncSec, 59, 60},
      {"hour on", &CFxMonthCalendar::IncHour, 0, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seconds become a fraction of a day and back, which binary doubles cannot hold exactly, hence
    // the tolerance.
    EXPECT_NEAR(c.step(c.fromSeconds / 86400) * 86400, c.toSeconds, 1e-6);
  }
  EXPECT_EQ(CFxMonthCalendar::NvlDate(0, 45000), 45000);
  EXPECT_EQ(CFxMonthCalendar::NvlDate(-1, 45000), -1);
  EXPECT_EQ(CFxMonthCalendar::NvlDate(0.5, 45000), 0.5) << "only an exact 0 is empty";
}

}  // namespace
