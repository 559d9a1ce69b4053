// Pictures of the styled page control and the calendar popup on real Qt windows (Qt's offscreen
// platform), kept as PNGs in the screenshot folder under the build folder; the calendar takes a
// real click on a day.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/DateUtils.h"
#include "base/Utf.h"
#include "components/QCLPopupCalendar.h"
#include "components/QvPageControl.h"
#include "components/WindowedUI.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"

namespace {

using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::ShotDir;
using qtpictures::TopWidget;

class QtEditPictures : public qtpictures::TQtPicturesTest {};

TEST_F(QtEditPictures, ThePageControlAndTheCalendarPopupPaintAndADayIsClicked) {
  vcl::TForm form(nullptr);
  form.SetName(u"EditPictures");
  form.SetCaption(u"Záložky a kalendář");
  form.SetBounds(100, 100, 420, 300);
  auto* pages = new qcl::TQvPageControl(&form);
  pages->SetParent(&form);
  pages->SetBounds(8, 8, 400, 150);
  const char16_t* captions[] = {u"&Obecné", u"&Platby", u"&Výpisy"};
  qcl::TQvTabSheet* first = nullptr;
  for (const char16_t* caption : captions) {
    auto* sheet = new qcl::TQvTabSheet(&form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    auto* label = new vcl::TLabel(&form);
    label->SetParent(sheet);
    label->SetBounds(8, 8, 300, 16);
    label->SetCaption(vcl::String(u"Obsah záložky ") + caption);
    if (!first) first = sheet;
  }
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 170, 120, 21);
  auto* popup = qcl::CreatePopupCalendar(edit);
  popup->SetValue(vcl::New<qcl::TQvPopupValue<vcl::TDate>>(vcl::EncodeDate(2025, 2, 10)).As<vcl::IInterface>());
  bool accepted = false;
  struct TSink {
    bool* accepted;
    void CloseUp(bool AAccept) { *accepted = AAccept; }
  } sink{&accepted};
  popup->OnCloseUp = qcl::TCloseUpEvent(&sink, &TSink::CloseUp);
  form.Show();
  edit->SetFocus();
  Settle();
  EXPECT_EQ(pages->ActivePage(), first);
  ASSERT_NE(TopWidget(u"EditPictures"), nullptr);
  EXPECT_TRUE(TopWidget(u"EditPictures")->grab().toImage().save(
      QString::fromStdString((ShotDir() / "page_control.png").string())));

  popup->Show(edit->ClientToScreen({0, edit->Height()}));
  Settle();
  // The popup is the other top-level window shown (its window exists before it gets a name).
  QWidget* shown = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top != TopWidget(u"EditPictures")) shown = top;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->grab().toImage().save(QString::fromStdString((ShotDir() / "calendar_popup.png").string())));

  // A real click on 14 February takes it and closes accepting; the edit keeps the focus.
  const vcl::TRect day = popup->Calendar()->DayRect(vcl::EncodeDate(2025, 2, 14));
  QWidget* target = shown->childAt(QPoint(1 + (day.Left + day.Right) / 2, 1 + (day.Top + day.Bottom) / 2));
  if (!target) target = shown;
  const QPoint at = target->mapFrom(shown, QPoint(1 + (day.Left + day.Right) / 2, 1 + (day.Top + day.Bottom) / 2));
  const QPoint global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  Settle();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(popup->GetValue().As<qcl::IQvPopupValue<vcl::TDate>>()->GetValue(), vcl::EncodeDate(2025, 2, 14));
  EXPECT_TRUE(edit->Focused());
}

}  // namespace
