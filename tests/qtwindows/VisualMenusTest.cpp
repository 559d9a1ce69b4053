// A picture of the data navigator's "Více" menu open on a real Qt window (Qt's offscreen platform),
// kept as a PNG in the screenshot folder: the action buttons that did not fit, the edit buttons
// greyed while the navigator is read-only. A real click on an entry chooses it.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "components/QvDBNavigator.h"
#include "memdata/QvMemoryData.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace {

using qtpictures::Shot;
using qtpictures::TopWidget;

class QtMenus : public qtpictures::TQtPicturesTest {
 public:
  std::vector<qcl::TQvNavigateBtn> clicked;
  void NavClick(vcl::TObject*, qcl::TQvNavigateBtn B) { clicked.push_back(B); }
};

TEST_F(QtMenus, TheNavigatorsMoreMenuShowsItsEntriesAndTakesARealClick) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.Open();
  data.AppendRecord({vcl::Variant(1)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  vcl::TForm form(nullptr);
  form.SetName(u"MenusPicture");
  form.SetCaption(u"Navigátor");
  form.SetBounds(100, 100, 320, 200);
  auto* nav = new qcl::TQvDBNavigator(&form);
  nav->SetParent(&form);
  nav->SetBounds(8, 8, 290, 25);
  nav->SetDataSource(&source);
  nav->SetButtonCaption(qcl::qvnbUser1, u"&Tisk");
  nav->SetButtonCaption(qcl::qvnbUser2, u"&Export");
  nav->SetAllwaysEnabledUser(qcl::qvnbUser1, true);
  nav->SetAllwaysEnabledUser(qcl::qvnbUser2, true);
  nav->SetVisibleButtons(qcl::kDefaultNavButtons | qcl::NavButton(qcl::qvnbUser1) | qcl::NavButton(qcl::qvnbUser2));
  nav->SetReadOnly(true);
  nav->OnClick = {this, &QtMenus::NavClick};
  form.Show();
  qtpictures::Settle();
  ASSERT_TRUE(nav->DropDownButton()->Visible());

  bool shot = false;
  vcl::Integer entries = 0;
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(50, [&, id] {
    vcl::KillTimerProc(*id);
    qcl::TQCLPopupMenu* menu = nav->DropDownPopup();
    while (menu->EntryItem(0, entries)) ++entries;
    QWidget* popup = TopWidget(u"PopupMenuLevel0");
    ASSERT_NE(popup, nullptr);
    shot = Shot(popup, "navigator_more_menu.png");
    // A real click on the last entry (the second user button).
    const vcl::TRect r = menu->EntryRect(0, entries - 1);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QApplication::sendEvent(popup, &release);
  });
  nav->DropDownButton()->Click();
  EXPECT_TRUE(shot);
  EXPECT_GE(entries, 2);
  EXPECT_FALSE(nav->DropDownPopup()->MenuActive());
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], qcl::qvnbUser2);
  qtpictures::Settle();
}

}  // namespace
