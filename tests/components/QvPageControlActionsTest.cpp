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
  qcl::TQvPageControl* FPages = nullptr;
  qcl::TQvTabSheet* FSheets[3] = {};
  int FChanging = 0;
  bool FVeto = false;

  void SetUp() override {
    QclFormFixture::SetUp();
    FPages = new qcl::TQvPageControl(FForm);
    FPages->SetParent(FForm);
    FPages->SetBounds(0, 0, 400, 300);
    const char16_t* names[] = {u"Orders", u"Items", u"Notes"};
    for (int i = 0; i < 3; ++i) {
      FSheets[i] = new qcl::TQvTabSheet(FForm);
      FSheets[i]->SetName(names[i]);
      FSheets[i]->SetPageControl(FPages);
      FSheets[i]->SetCaption(names[i]);
    }
    FPages->OnChanging = qvcl::TTabChangingEvent(this, &QvPageControlPagesTest::Changing);
    FPages->OnSetPageVisible = qcl::TQvSetPageVisibleEvent(this, &QvPageControlPagesTest::PageVisible);
  }
 public:
  void Changing(vcl::TObject*, bool&) { ++FChanging; }
  void PageVisible(vcl::TObject*, qcl::TQvTabSheet*, bool& ACanVisible) { ACanVisible = !FVeto; }
};

TEST_F(QvPageControlPagesTest, ShowPageOfTheCurrentPageAnswersTrueWithoutEvents) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  const int before = FChanging;
  EXPECT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FChanging, before);
  EXPECT_TRUE(FPages->ShowsCategory(u"Items;Notes"));
  EXPECT_FALSE(FPages->ShowsCategory(u"Orders"));
}

TEST_F(QvPageControlPagesTest, AVisiblePageWithAHiddenTabIsCurrentWhenNoneIsActive) {
  FPages->SetActivePage(static_cast<qvcl::TQvclTabSheet*>(nullptr));
  FSheets[0]->SetTabVisible(false);
  FSheets[0]->SetVisible(true);
  EXPECT_EQ(FPages->CurrentPage(), FSheets[0]);
  EXPECT_TRUE(FPages->ShowsCategory(u"orders"));
  FSheets[2]->SetTabVisible(false);
  FSheets[2]->SetVisible(true);
  EXPECT_EQ(FPages->CurrentPage(), nullptr);  // two such pages: none is current
}

TEST_F(QvPageControlPagesTest, SetPageVisibleWithAVetoAnswersFalseAndChangesNothing) {
  FVeto = true;
  EXPECT_FALSE(FPages->SetPageVisible(FSheets[2], false));
  EXPECT_TRUE(FSheets[2]->TabVisible());
  FVeto = false;
  EXPECT_FALSE(FPages->SetPageVisible(FSheets[2], true));  // already so
  EXPECT_TRUE(FPages->SetPageVisible(FSheets[2], false));
  EXPECT_FALSE(FSheets[2]->TabVisible());
}

TEST_F(QvPageControlPagesTest, HidingTheActivePageMovesToThePreviousOne) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_TRUE(FPages->SetPageVisible(FSheets[1], false));
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  EXPECT_FALSE(FSheets[1]->TabVisible());
}

}  // namespace
