// The frame-hosting page control's page rules: which page an action's category names, the current
// page when no page is active, ShowPage of the page that is current already, and SetPageVisible
// with a veto (it answers False and changes nothing) or on the active page (the previous page
// takes over first).
#include "components/QvPageControl.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"

namespace {

using vcl::Integer;

struct CategoryCase {
  const char16_t* category;
  const char16_t* page;
  bool names;
};

TEST(QvPageControlCategory, WhichPagesACategoryNames) {
  const CategoryCase cases[] = {
      {u"Orders;Items", u"orders", true},
      {u"Orders;Items", u"ITEMS", true},
      {u"*", u"anything", true},
      {u"Orders,*", u"Orders", true},
      {u"Orders,*", u"Items", false},  // the asterisk separates there
      {u"", u"Orders", false},
      {u" ;Orders; ", u"Orders", true},
      {u"Orders Items", u"Items", true},
      {u"Ord", u"Orders", false},
      {u"a(b)c[d]{e}", u"e", true},
      {u"Orders\u00A7Items", u"Items", true},
      {u"Orders\r\nItems", u"Items", true},
  };
  for (const CategoryCase& c : cases) {
    SCOPED_TRACE(qcltest::U8(c.category) + " / " + qcltest::U8(c.page));
    EXPECT_EQ(qcl::TQvPageControl::CategoryNamesPage(c.category, c.page), c.names);
  }
}

class QvPageControlPagesTest : public qcltest::QclFormFixture {
 protected:
  qcl::TQvPageControl* pages = nullptr;
  qcl::TQvTabSheet* sheets[3] = {};
  int changing = 0;
  bool veto = false;

  void SetUp() override {
    QclFormFixture::SetUp();
    pages = new qcl::TQvPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(0, 0, 400, 300);
    const char16_t* names[] = {u"Orders", u"Items", u"Notes"};
    for (int i = 0; i < 3; ++i) {
      sheets[i] = new qcl::TQvTabSheet(form);
      sheets[i]->SetName(names[i]);
      sheets[i]->SetPageControl(pages);
      sheets[i]->SetCaption(names[i]);
    }
    pages->OnChanging = qvcl::TTabChangingEvent(this, &QvPageControlPagesTest::Changing);
    pages->OnSetPageVisible = qcl::TQvSetPageVisibleEvent(this, &QvPageControlPagesTest::PageVisible);
  }
 public:
  void Changing(vcl::TObject*, bool&) { ++changing; }
  void PageVisible(vcl::TObject*, qcl::TQvTabSheet*, bool& ACanVisible) { ACanVisible = !veto; }
};

TEST_F(QvPageControlPagesTest, ShowPageOfTheCurrentPageAnswersTrueWithoutEvents) {
  ASSERT_TRUE(pages->ShowPage(sheets[1]));
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  const int before = changing;
  EXPECT_TRUE(pages->ShowPage(sheets[1]));
  EXPECT_EQ(changing, before);
  EXPECT_TRUE(pages->ShowsCategory(u"Items;Notes"));
  EXPECT_FALSE(pages->ShowsCategory(u"Orders"));
}

TEST_F(QvPageControlPagesTest, AVisiblePageWithAHiddenTabIsCurrentWhenNoneIsActive) {
  pages->SetActivePage(static_cast<qvcl::TQvclTabSheet*>(nullptr));
  sheets[0]->SetTabVisible(false);
  sheets[0]->SetVisible(true);
  EXPECT_EQ(pages->CurrentPage(), sheets[0]);
  EXPECT_TRUE(pages->ShowsCategory(u"orders"));
  sheets[2]->SetTabVisible(false);
  sheets[2]->SetVisible(true);
  EXPECT_EQ(pages->CurrentPage(), nullptr);  // two such pages: none is current
}

TEST_F(QvPageControlPagesTest, SetPageVisibleWithAVetoAnswersFalseAndChangesNothing) {
  veto = true;
  EXPECT_FALSE(pages->SetPageVisible(sheets[2], false));
  EXPECT_TRUE(sheets[2]->TabVisible());
  veto = false;
  EXPECT_FALSE(pages->SetPageVisible(sheets[2], true));  // already so
  EXPECT_TRUE(pages->SetPageVisible(sheets[2], false));
  EXPECT_FALSE(sheets[2]->TabVisible());
}

TEST_F(QvPageControlPagesTest, HidingTheActivePageMovesToThePreviousOne) {
  ASSERT_TRUE(pages->ShowPage(sheets[1]));
  EXPECT_TRUE(pages->SetPageVisible(sheets[1], false));
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_FALSE(sheets[1]->TabVisible());
}

}  // namespace
