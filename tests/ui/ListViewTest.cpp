// The virtual report list view on the headless window system: rows are asked for only when they
// are drawn, a row's own colours, the header's column click and sizing, the keys and the scroll
// bar.
#include <gtest/gtest.h>

#include <set>

#include "base/SysUtils.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/ListView.h"

namespace vcl::listviewtest {
namespace {

/// Fills rows as "row <n>" with one sub-item, remembers which rows were asked for, and colours
/// row 2.
struct TRows {
  // Ordered, so the first element is the lowest row asked for and the last the highest.
  std::set<Integer> asked;
  Integer clicked = -1;
  std::vector<std::pair<Integer, bool>> selections;
  void Data(TObject*, TListItem* AItem) {
    asked.insert(AItem->Index());
    AItem->SetCaption(u"row " + IntToStr(AItem->Index()));
    AItem->SubItems()->Add(IntToStr(AItem->Index() * 10));
  }
  // The brush set here becomes the row's background; the other rows keep the view's own colour.
  void Draw(TObject* Sender, TListItem* AItem, TCustomDrawState, bool&) {
    if (AItem->Index() == 2) static_cast<TListView*>(Sender)->Canvas()->Brush()->SetColor(RGB(211, 186, 149));
  }
  void Column(TObject*, TListColumn* AColumn) { clicked = AColumn->Index(); }
  void Select(TObject*, TListItem* AItem, bool ASelected) { selections.emplace_back(AItem->Index(), ASelected); }
};

class ListView : public ::testing::Test {
 protected:
  ListView() {
    FForm = new TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FView = new TListView(FForm);
    FView->SetParent(FForm);
    FView->SetBounds(0, 0, 300, 20 + 10 * 17 + 4);
    FView->AddColumn(u"name", 150);
    FView->AddColumn(u"value", 80, taRightJustify);
    FView->OnData = TLVOwnerDataEvent(&FRows, &TRows::Data);
    FView->OnCustomDrawItem = TLVCustomDrawItemEvent(&FRows, &TRows::Draw);
    FView->OnColumnClick = TLVColumnClickEvent(&FRows, &TRows::Column);
    FView->OnSelectItem = TLVSelectItemEvent(&FRows, &TRows::Select);
    FForm->Show();
    Application()->ProcessMessages();
  }
  // The view's events point to FRows and its window lives in FWs, so the form is freed here, in
  // the body, before the members are destroyed.
  ~ListView() override { FForm->Free(); }

  THeadlessWindowSystem FWs;
  // Declared after FWs, so it is destroyed first and does not outlive the window system it points
  // to.
  TScopedWindowSystem FInstalled{&FWs};
  TRows FRows;
  TForm* FForm;
  TListView* FView;
};

TEST_F(ListView, AMillionRowsAskOnlyForTheRowsOnScreen) {
  FView->SetItemCount(1000000);
  // Showing the form and setting the count may already have asked for rows; only the repaint is to
  // be measured.
  FRows.asked.clear();
  FView->Repaint();
  ASSERT_FALSE(FRows.asked.empty());
  // With the top at row 0 the whole rows are 0 to VisibleRowCount() - 1, so the highest index
  // allowed is that of the cut row below them.
  EXPECT_LE(*FRows.asked.rbegin(), FView->VisibleRowCount()) << "the rows on screen and one cut row at most";
  FView->SetTopIndex(500000);
  FRows.asked.clear();
  FView->Repaint();
  EXPECT_EQ(*FRows.asked.begin(), 500000);
  EXPECT_LE(FRows.asked.size(), static_cast<size_t>(FView->VisibleRowCount() + 1));
  // Row 7 is scrolled far off the screen and still gives its text: column 1 is the first sub-item,
  // 7 * 10.
  EXPECT_EQ(FView->Item(7)->ColumnText(1), u"70");
  EXPECT_EQ(FView->Item(1000000), nullptr);
}

TEST_F(ListView, ARowIsDrawnInTheColoursItsHandlerGives) {
  FView->SetItemCount(5);
  FView->Repaint();
  const TRect r = FView->RowRect(2);
  // x = 200 lies in the second column (150 to 229), so the colour has to reach beyond the
  // caption's column.
  EXPECT_EQ(FWs.PixelAt(FView->Handle(), {200, r.Top + 2}), ColorToRGB(RGB(211, 186, 149)));
  EXPECT_EQ(FWs.PixelAt(FView->Handle(), {200, FView->RowRect(1).Top + 2}), ColorToRGB(clWindow));
}

TEST_F(ListView, AClickOnAHeaderSectionReportsItsColumnAndAClickOnARowSelectsIt) {
  FView->SetItemCount(5);
  FWs.Click(FView->Handle(), {170, 8});
  Application()->ProcessMessages();
  EXPECT_EQ(FRows.clicked, 1);
  FWs.Click(FView->Handle(), {20, FView->RowRect(3).Top + 4});
  Application()->ProcessMessages();
  EXPECT_EQ(FView->ItemIndex(), 3);
  EXPECT_EQ(FRows.selections.back(), (std::pair<Integer, bool>{3, true}));
  // Dragging a section's right border sizes the column instead of clicking it.
  FRows.clicked = -1;
  // 149 is the last pixel of the 150 wide first section; dragging it 40 to the right gives a width
  // of 190.
  FWs.MouseDown(FView->Handle(), {149, 8});
  FWs.MouseMove(FView->Handle(), {189, 8}, ssLeft);
  FWs.MouseUp(FView->Handle(), {189, 8});
  Application()->ProcessMessages();
  EXPECT_EQ(FView->Column(0)->Width(), 190);
  EXPECT_EQ(FRows.clicked, -1);
}

// The focused row is marked by a dotted frame (every other pixel of its edge inverted), not a solid
// black one that would read as a border.
TEST_F(ListView, TheFocusedRowIsMarkedByADottedFrame) {
  FView->SetItemCount(5);
  FView->SetFocus();
  FWs.Click(FView->Handle(), {20, FView->RowRect(2).Top + 4});
  Application()->ProcessMessages();
  ASSERT_EQ(FView->ItemIndex(), 2);
  const TRect r = FView->RowRect(2);
  Integer turns = 0;
  // A pixel counts when it differs from its right neighbour and equals the one after that. All 20
  // count only if the edge alternates pixel by pixel; a solid edge would give 0.
  for (Integer x = r.Left + 4; x < r.Left + 24; ++x) {
    const TColorRef here = FWs.PixelAt(FView->Handle(), {x, r.Top});
    if (here != FWs.PixelAt(FView->Handle(), {x + 1, r.Top}) && here == FWs.PixelAt(FView->Handle(), {x + 2, r.Top}))
      ++turns;
  }
  EXPECT_EQ(turns, 20);
}

TEST_F(ListView, TheKeysMoveTheSelectionAndScrollItIntoView) {
  FView->SetItemCount(100);
  FView->SetFocus();
  // Nothing is selected yet, so Down goes to the first row, not the second.
  FWs.PressKey(VK_DOWN);
  Application()->ProcessMessages();
  EXPECT_EQ(FView->ItemIndex(), 0);
  FWs.PressKey(VK_END);
  Application()->ProcessMessages();
  EXPECT_EQ(FView->ItemIndex(), 99);
  EXPECT_EQ(FView->TopIndex(), 100 - FView->VisibleRowCount());
  FWs.PressKey(VK_HOME);
  Application()->ProcessMessages();
  EXPECT_EQ(FView->TopIndex(), 0);
  TScrollInfo si;
  si.FMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(FView->Handle(), SB_VERT, si));
  // The range covers the row indices 0 to 99 and a page is the rows shown, so the furthest scroll
  // position, nMax - nPage + 1, equals the top index that End gave.
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(static_cast<Integer>(si.nPage), FView->VisibleRowCount());
}

TEST_F(ListView, FewerRowsDropASelectionBeyondThemAndKeepTheTopInside) {
  FView->SetItemCount(100);
  FView->SetItemIndex(80);
  FView->SetTopIndex(70);
  // Row 80 is gone, so the selection is dropped, not moved to the last row; top 70 is pulled back
  // to where the last page is still full.
  FView->SetItemCount(50);
  EXPECT_EQ(FView->ItemIndex(), -1);
  EXPECT_EQ(FView->TopIndex(), 50 - FView->VisibleRowCount());
  FView->SetItemIndex(10);
  FView->SetItemCount(60);
  EXPECT_EQ(FView->ItemIndex(), 10);
}

}  // namespace
}  // namespace vcl::listviewtest
