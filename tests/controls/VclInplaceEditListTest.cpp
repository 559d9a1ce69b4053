// The pick-list editor on the headless window system: the button's style per cell, dropping the
// list down (selection, height, above or below), accepting and cancelling, double-click cycling,
// type-ahead and the ellipsis button.
#include "controls/VclInplaceEditList.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace qvcl;
using vcl::Integer;
using vcl::String;

/// Column 1 has a pick list, column 2 an ellipsis button, the rest none.
class TListGrid : public TQVclDrawGrid {
 public:
  using TQVclDrawGrid::TQVclDrawGrid;
  std::vector<String> Items{u"A", u"B", u"abc", u"abd"};
  std::vector<std::string> Edits;
  int Fills = 0;
  String Text = u"B";
  /// Runs instead of giving the items when the list is filled (a handler that closes the form).
  std::function<void()> BeforeFill;
  /// Runs after a text is written back to a cell (a handler that closes the form).
  std::function<void()> AfterEdit;

 protected:
  TEditStyle CellEditorStyle(Integer ACol, Integer) override {
    return ACol == 1 ? esPickList : ACol == 2 ? esEllipsis : esSimple;
  }
  TQVclInplaceEdit* CreateEditor() override {
    auto* e = new TQVclInplaceEditList(this);
    e->OnGetPickListitems = {this, &TListGrid::Fill};
    return e;
  }
  String GetEditText(Integer, Integer) override { return Text; }
  void SetEditText(Integer ACol, Integer ARow, const String& V) override {
    Edits.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + vcl::StringToUtf8(V));
    if (AfterEdit) AfterEdit();
  }
  void Fill(Integer, Integer, vcl::TStrings* AItems) {
    ++Fills;
    if (BeforeFill) {
      BeforeFill();
      return;
    }
    AItems->Clear();
    for (const String& s : Items) AItems->Add(s);
  }
};

class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 416, 339);
    FGrid = new TListGrid(FOrm);
    FGrid->SetBounds(0, 0, 400, 200);
    FGrid->SetOptions(FGrid->Options() | goEditing);
    FGrid->SetParent(FOrm);
    FOrm->Show();
    FGrid->SetFocus();
    Pump();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    vcl::Application()->ProcessMessages();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  TQVclInplaceEditList* Open(Integer ACol) {
    FGrid->SetCol(ACol);
    FGrid->SetEditorMode(true);
    Pump();
    return static_cast<TQVclInplaceEditList*>(FGrid->InplaceEditor());
  }
  void Key(vcl::Word AK, vcl::TShiftState AS = 0) {
    FWs.PressKey(AK, AS);
    Pump();
  }
  /// Counts the clicks of the ellipsis button.
  struct TClickSink : vcl::TObject {
    int Clicks = 0;
    void Clicked(vcl::TObject*) { ++Clicks; }
  } FButton;
  /// The editor opened on the ellipsis cell, its button's clicks counted in FButton.
  TQVclInplaceEditList* OpenEllipsis() {
    TQVclInplaceEditList* e = Open(2);
    if (e) e->OnEditButtonClick = {&FButton, &TClickSink::Clicked};
    return e;
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TListGrid* FGrid = nullptr;
};

TEST_F(EditListTest, DropDownSelectsTheTextAndSizesToTheItems) {
  TQVclInplaceEditList* e = Open(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  e->SetDropDownRows(0);
  e->DropDown();
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->PickList()->ItemIndex(), 1) << "the text B";
  EXPECT_EQ(e->PickList()->Height(), 4 * e->PickList()->ItemHeight() + 4);
  const vcl::TPoint corner = e->ClientToScreen({0, 0});
  EXPECT_EQ(e->PickList()->Top(), corner.Y + e->Height()) << "below the cell";
  e->CloseUp(false);
  FGrid->Text = u"X";
  FGrid->SetCol(3);
  e = Open(1);
  e->DropDown();
  EXPECT_EQ(e->PickList()->ItemIndex(), -1) << "a text not in the list selects nothing";
  e->CloseUp(true);
  EXPECT_TRUE(FGrid->Edits.empty() || FGrid->Edits.back().find("=A") == std::string::npos);
}

// Each row of the list is as tall as a line of its font: a capital's accent ("Č", "Ž") and a
// descender ("g") show whole, and the list is as tall as its rows.
TEST_F(EditListTest, TheRowsOfTheListAreAsTallAsALineOfItsFont) {
  FGrid->Items = {u"Čtvrtletí", u"Žádost", u"Úhrada gjpq"};
  FGrid->Font()->SetSize(12);
  TQVclInplaceEditList* e = Open(1);
  e->SetDropDownRows(0);
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  FWs.KeyUp(vcl::VK_MENU);
  Pump();
  ASSERT_TRUE(e->ListVisible());
  const Integer line = e->PickList()->Canvas()->TextHeight(u"Čg");
  EXPECT_GE(e->PickList()->ItemHeight(), line);
  EXPECT_EQ(e->PickList()->Height(), 3 * e->PickList()->ItemHeight() + 4);
}

TEST_F(EditListTest, AListWithoutRoomBelowTheCellOpensAboveIt) {
  const vcl::TRect screen = FWs.ScreenRect();
  FOrm->SetBounds(100, screen.Bottom - 110, 416, 220);  // the grid reaches past the screen's bottom
  Pump();
  TQVclInplaceEditList* e = Open(1);
  FGrid->SetRow(4);
  Pump();
  e->SetDropDownRows(0);
  e->DropDown();
  ASSERT_TRUE(e->ListVisible());
  const vcl::TPoint corner = e->ClientToScreen({0, 0});
  ASSERT_GT(corner.Y + e->Height() + e->PickList()->Height(), screen.Bottom);
  EXPECT_EQ(e->PickList()->Top() + e->PickList()->Height(), corner.Y) << "ends where the cell begins";
}

// A cell near either side of the screen opens its list wholly on the screen: moved sideways as far as
// needed, and no further (a cell with room keeps the list at its own left edge).
TEST_F(EditListTest, AListByTheScreensSideIsMovedSidewaysOntoIt) {
  const vcl::TRect screen = FWs.ScreenRect();
  FGrid->Items = {u"A somewhat longer choice than the cell is wide", u"B"};
  struct TCase {
    const char* Name;
    Integer FormLeft;
  };
  const TCase cases[] = {{"by the right side", screen.Right - 120},
                         {"by the left side", screen.Left - 110},
                         {"with room", screen.Left + 300}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FOrm->SetBounds(c.FormLeft, 100, 416, 339);
    Pump();
    TQVclInplaceEditList* e = Open(1);
    ASSERT_NE(e, nullptr);
    Key(vcl::VK_DOWN, vcl::ssAlt);
    FWs.KeyUp(vcl::VK_MENU);
    Pump();
    ASSERT_TRUE(e->ListVisible());
    TPopupListbox* list = e->PickList();
    ASSERT_GT(list->Width(), e->Width()) << "the long item widens the list";
    const vcl::TPoint corner = e->ClientToScreen({0, 0});
    EXPECT_GE(list->Left(), screen.Left);
    EXPECT_LE(list->Left() + list->Width(), screen.Right);
    if (corner.X >= screen.Left && corner.X + list->Width() <= screen.Right)
      EXPECT_EQ(list->Left(), corner.X) << "the list starts where the cell does";
    EXPECT_EQ(list->Top(), corner.Y + e->Height()) << "below the cell";
    Key(vcl::VK_ESCAPE);
    EXPECT_FALSE(e->ListVisible());
    FGrid->SetEditorMode(false);
    FGrid->SetCol(3);
  }
}

TEST_F(EditListTest, KeysOpenAcceptAndCancel) {
  TQVclInplaceEditList* e = Open(1);
  Key(vcl::VK_DOWN, vcl::ssAlt);
  ASSERT_TRUE(e->ListVisible());
  Key(vcl::VK_DOWN);  // forwarded to the list: the next item
  EXPECT_EQ(e->PickList()->ItemIndex(), 2);
  FWs.TypeText(u"\r");
  Pump();
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), u"abc");
  ASSERT_FALSE(FGrid->Edits.empty());
  EXPECT_EQ(FGrid->Edits.back(), "1,1=abc");
  const size_t edits = FGrid->Edits.size();
  Key(vcl::VK_DOWN, vcl::ssAlt);
  Key(vcl::VK_DOWN, vcl::ssAlt);  // closes accepting the same text: nothing written
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(FGrid->Edits.size(), edits);
  Key(vcl::VK_DOWN, vcl::ssAlt);
  Key(vcl::VK_UP);
  FWs.TypeText(u"\x1b");
  Pump();
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), u"abc") << "Escape cancels";
}

TEST_F(EditListTest, TypeAheadSearchesWithinTwoSeconds) {
  TQVclInplaceEditList* e = Open(1);
  e->DropDown();
  FWs.TypeText(u"ab");
  Pump();
  EXPECT_EQ(e->PickList()->ItemIndex(), 2);
  FWs.Advance(2500);
  FWs.TypeText(u"b");
  Pump();
  EXPECT_EQ(e->PickList()->SearchText(), u"b");
  EXPECT_EQ(e->PickList()->ItemIndex(), 1);
}

TEST_F(EditListTest, DoubleClicksCycleThroughTheItems) {
  TQVclInplaceEditList* e = Open(1);
  FGrid->Items = {u"x", u"y"};
  e->SetPickListLoaded(false);
  e->SetText(u"y");
  e->Perform(vcl::WM_LBUTTONDBLCLK, 0, vcl::MakeLParam(3, 3));
  EXPECT_EQ(e->Text(), u"x") << "after the last item, the first";
  e->Perform(vcl::WM_LBUTTONDBLCLK, 0, vcl::MakeLParam(3, 3));
  EXPECT_EQ(e->Text(), u"y");
}

TEST_F(EditListTest, EmptyFillIsAskedAgain) {
  FGrid->Items.clear();
  TQVclInplaceEditList* e = Open(1);
  e->DropDown();
  e->CloseUp(false);
  e->DropDown();
  EXPECT_EQ(FGrid->Fills, 2);
}

TEST_F(EditListTest, EllipsisButtonFiresOnReleaseOverItAndFromTheKeyboard) {
  TQVclInplaceEditList* e = OpenEllipsis();
  ASSERT_EQ(e->EditStyle(), esEllipsis);
  const int& clicks = FButton.Clicks;
  const vcl::TRect b = e->ButtonRect();
  FWs.MouseDown(e->Handle(), {b.Left + 3, 5});
  Pump();
  EXPECT_TRUE(e->Pressed());
  FWs.MouseMove(e->Handle(), {2, 5}, vcl::ssLeft);
  FWs.MouseUp(e->Handle(), {2, 5});
  Pump();
  EXPECT_EQ(clicks, 0) << "released off the button";
  FWs.Advance(1000);  // not a double click
  FWs.Click(e->Handle(), {b.Left + 3, 5});
  Pump();
  EXPECT_EQ(clicks, 1);
  Key(vcl::VK_RETURN, vcl::ssCtrl);
  EXPECT_EQ(clicks, 2);
  Key(vcl::VK_DOWN, vcl::ssAlt);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(Open(3)->EditStyle(), esSimple);
}

// Ctrl+Enter on an ellipsis cell, as a keyboard delivers it (the key and its Enter character queued
// together), opens the button's dialog only: the character does not reach the editor, which would
// close it (the grid takes Enter as the end of editing).
TEST_F(EditListTest, CtrlEnterOnAnEllipsisCellFiresTheButtonAndKeepsTheEditorOpen) {
  TQVclInplaceEditList* e = OpenEllipsis();
  ASSERT_EQ(e->EditStyle(), esEllipsis);
  FWs.KeyDown(vcl::VK_CONTROL, vcl::ssCtrl);
  Pump();
  vcl::PostMessage(e->Handle(), vcl::WM_KEYDOWN, vcl::VK_RETURN, 1);
  vcl::PostMessage(e->Handle(), vcl::WM_CHAR, u'\r', 1);
  Pump();
  FWs.KeyUp(vcl::VK_CONTROL);
  Pump();
  EXPECT_EQ(FButton.Clicks, 1);
  EXPECT_TRUE(FGrid->EditorMode()) << "the editor stays open";
  EXPECT_TRUE(e->EditorVisible());
  EXPECT_EQ(vcl::StringToUtf8(e->Text()), "B");
}

// OnGetPickListitems may close the form for good (no values: the dialog ends): the Alt+Down, the
// double click and the click on the button that asked for the items touch nothing of the freed
// editor afterwards.
// ButtonWidth takes any Integer: below zero there is no button, and a width past any screen's keeps
// the button on the editor's right edge; the editor lays out, paints and opens its list.
TEST_F(EditListTest, AButtonWidthAtEitherEndOfTheIntegerKeepsTheEditorWorking) {
  for (const Integer width : {std::numeric_limits<Integer>::min(), -1, 0, std::numeric_limits<Integer>::max()}) {
    SCOPED_TRACE(width);
    TQVclInplaceEditList* e = Open(1);
    ASSERT_NE(e, nullptr);
    e->SetButtonWidth(width);
    EXPECT_GE(e->ButtonWidth(), 0);
    e->AdjustFormattingRect();
    e->Repaint();
    EXPECT_EQ(e->ButtonRect().Right, e->Width());
    EXPECT_LE(e->ButtonRect().Left, e->Width());
    Key(vcl::VK_DOWN, vcl::ssAlt);
    EXPECT_TRUE(e->ListVisible());
    Key(vcl::VK_ESCAPE);
    EXPECT_FALSE(e->ListVisible());
    FGrid->SetEditorMode(false);
    FGrid->SetCol(0);
    Pump();
  }
}

TEST_F(EditListTest, APickListFillThatFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCase {
    const char* What;
    std::function<void(TQVclInplaceEditList*)> Act;
  };
  const TCase cases[] = {
      {"Alt+Down", [&](TQVclInplaceEditList*) { Key(vcl::VK_DOWN, vcl::ssAlt); }},
      {"a double click", [&](TQVclInplaceEditList* AE) { FWs.DoubleClick(AE->Handle(), {5, 5}); }},
      {"a click on the button", [&](TQVclInplaceEditList* AE) { FWs.Click(AE->Handle(), {AE->Width() - 3, 5}); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    TQVclInplaceEditList* e = Open(1);
    int fills = 0;
    FGrid->BeforeFill = [&] {
      ++fills;
      std::exchange(FOrm, nullptr)->Free();
    };
    c.Act(e);
    Pump();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// The text a choice puts into the editor goes back to the cell at once, and that write may close
// the form for good (a value that ends the dialog): the choice touches nothing of the freed editor
// afterwards.
TEST_F(EditListTest, AChoiceWhoseWriteBackFreesTheFormLeavesTheFreedEditorUntouched) {
  struct TCase {
    const char* What;
    std::function<void(TQVclInplaceEditList*)> Act;
  };
  const TCase cases[] = {
      {"a double click (the next item)", [&](TQVclInplaceEditList* AE) { FWs.DoubleClick(AE->Handle(), {5, 5}); }},
      {"Alt+Down, Down, Enter",
       [&](TQVclInplaceEditList*) {
         Key(vcl::VK_DOWN, vcl::ssAlt);
         Key(vcl::VK_DOWN);
         Key(vcl::VK_RETURN);
       }},
      {"an item clicked",
       [&](TQVclInplaceEditList* AE) {
         Key(vcl::VK_DOWN, vcl::ssAlt);
         FWs.Click(AE->PickList()->Handle(), {5, 3});
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    TQVclInplaceEditList* e = Open(1);
    int edits = 0;
    FGrid->AfterEdit = [&] {
      ++edits;
      if (FOrm) std::exchange(FOrm, nullptr)->Free();
    };
    c.Act(e);
    Pump();
    EXPECT_GE(edits, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

}  // namespace
