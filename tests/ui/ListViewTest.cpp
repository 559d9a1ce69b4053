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
  std::set<Integer> asked;
  Integer clicked = -1;
  std::vector<std::pair<Integer, bool>> selections;
  void Data(TObject*, TListItem* AItem) {
    asked.insert(AItem->Index());
    AItem->SetCaption(u"row " + IntToStr(AItem->Index()));
    AItem->SubItems()->Add(IntToStr(AItem->Index() * 10));
  }
  void Draw(TObject* Sender, TListItem* AItem, TCustomDrawState, bool&) {
    if (AItem->Index() == 2) static_cast<TListView*>(Sender)->Canvas()->Brush()->SetColor(RGB(211, 186, 149));
  }
  void Column(TObject*, TListColumn* AColumn) { clicked = AColumn->Index(); }
  void Select(TObject*, TListItem* AItem, bool ASelected) { selections.emplace_back(AItem->Index(), ASelected); }
};

class ListView : public ::testing::Test {
 protected:
  ListView() {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    view = new TListView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 300, 20 + 10 * 17 + 4);
    view->AddColumn(u"name", 150);
    view->AddColumn(u"value", 80, taRightJustify);
    view->OnData = TLVOwnerDataEvent(&rows, &TRows::Data);
    view->OnCustomDrawItem = TLVCustomDrawItemEvent(&rows, &TRows::Draw);
    view->OnColumnClick = TLVColumnClickEvent(&rows, &TRows::Column);
    view->OnSelectItem = TLVSelectItemEvent(&rows, &TRows::Select);
    form->Show();
    Application()->ProcessMessages();
  }
  ~ListView() override { form->Free(); }

  THeadlessWindowSystem ws;
  TScopedWindowSystem installed{&ws};
  TRows rows;
  TForm* form;
  TListView* view;
};

TEST_F(ListView, AMillionRowsAskOnlyForTheRowsOnScreen) {
  view->SetItemCount(1000000);
  rows.asked.clear();
  view->Repaint();
  ASSERT_FALSE(rows.asked.empty());
  EXPECT_LE(*rows.asked.rbegin(), view->VisibleRowCount()) << "the rows on screen and one cut row at most";
  view->SetTopIndex(500000);
  rows.asked.clear();
  view->Repaint();
  EXPECT_EQ(*rows.asked.begin(), 500000);
  EXPECT_LE(rows.asked.size(), static_cast<size_t>(view->VisibleRowCount() + 1));
  EXPECT_EQ(view->Item(7)->ColumnText(1), u"70");
  EXPECT_EQ(view->Item(1000000), nullptr);
}

TEST_F(ListView, ARowIsDrawnInTheColoursItsHandlerGives) {
  view->SetItemCount(5);
  view->Repaint();
  const TRect r = view->RowRect(2);
  EXPECT_EQ(ws.PixelAt(view->Handle(), {200, r.Top + 2}), ColorToRGB(RGB(211, 186, 149)));
  EXPECT_EQ(ws.PixelAt(view->Handle(), {200, view->RowRect(1).Top + 2}), ColorToRGB(clWindow));
}

TEST_F(ListView, AClickOnAHeaderSectionReportsItsColumnAndAClickOnARowSelectsIt) {
  view->SetItemCount(5);
  ws.Click(view->Handle(), {170, 8});
  Application()->ProcessMessages();
  EXPECT_EQ(rows.clicked, 1);
  ws.Click(view->Handle(), {20, view->RowRect(3).Top + 4});
  Application()->ProcessMessages();
  EXPECT_EQ(view->ItemIndex(), 3);
  EXPECT_EQ(rows.selections.back(), (std::pair<Integer, bool>{3, true}));
  // Dragging a section's right border sizes the column instead of clicking it.
  rows.clicked = -1;
  ws.MouseDown(view->Handle(), {149, 8});
  ws.MouseMove(view->Handle(), {189, 8}, ssLeft);
  ws.MouseUp(view->Handle(), {189, 8});
  Application()->ProcessMessages();
  EXPECT_EQ(view->Column(0)->Width(), 190);
  EXPECT_EQ(rows.clicked, -1);
}

TEST_F(ListView, TheKeysMoveTheSelectionAndScrollItIntoView) {
  view->SetItemCount(100);
  view->SetFocus();
  ws.PressKey(VK_DOWN);
  Application()->ProcessMessages();
  EXPECT_EQ(view->ItemIndex(), 0);
  ws.PressKey(VK_END);
  Application()->ProcessMessages();
  EXPECT_EQ(view->ItemIndex(), 99);
  EXPECT_EQ(view->TopIndex(), 100 - view->VisibleRowCount());
  ws.PressKey(VK_HOME);
  Application()->ProcessMessages();
  EXPECT_EQ(view->TopIndex(), 0);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(view->Handle(), SB_VERT, si));
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(static_cast<Integer>(si.nPage), view->VisibleRowCount());
}

TEST_F(ListView, FewerRowsDropASelectionBeyondThemAndKeepTheTopInside) {
  view->SetItemCount(100);
  view->SetItemIndex(80);
  view->SetTopIndex(70);
  view->SetItemCount(50);
  EXPECT_EQ(view->ItemIndex(), -1);
  EXPECT_EQ(view->TopIndex(), 50 - view->VisibleRowCount());
  view->SetItemIndex(10);
  view->SetItemCount(60);
  EXPECT_EQ(view->ItemIndex(), 10);
}

}  // namespace
}  // namespace vcl::listviewtest
