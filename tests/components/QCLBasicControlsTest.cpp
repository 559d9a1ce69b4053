// The component library's list box, group box, tree view, splitter, bevel and progress bar under
// the system style.
#include <gtest/gtest.h>

#include <climits>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/QCLBevel.h"
#include "components/QCLGroupBox.h"
#include "components/QCLListBox.h"
#include "components/QCLMessageBox.h"
#include "components/QCLMemo.h"
#include "components/QCLNamedColors.h"
#include "components/QCLSplitter.h"
#include "components/QCLStringGrid.h"
#include "components/QCLTreeView.h"

namespace {

using vcl::Integer;

class QCLBasicControlsTest : public qcltest::QclFormFixture {
 protected:
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// A shown list of three items on FForm that tracks the item under the mouse.
  qcl::TQCLListBox* HotTrackingList() {
    auto* list = new qcl::TQCLListBox(FForm);
    list->SetParent(FForm);
    list->SetBounds(10, 10, 150, 100);
    for (const char16_t* s : {u"jedna", u"dvě", u"tři"}) list->Items()->Add(s);
    list->SetHighLightRow(true);
    Pump();
    return list;
  }
};

TEST_F(QCLBasicControlsTest, TheHotTrackedRowShowsInTheInactiveSelectionColoursUntilTheMouseLeaves) {
  qcl::TQCLListBox* list = HotTrackingList();
  const vcl::TRect row = list->ItemRect(1);
  FWs.MouseMove(list->Handle(), {20, row.Top + 3});
  Pump();
  EXPECT_EQ(list->HighLightIndex(), 1);
  // Without a style manager: the highlight colours.
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {row.Right - 3, row.Top + 3}), vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {row.Right - 3, list->ItemRect(2).Top + 3}), vcl::ColorToRGB(vcl::clWindow));
  FWs.MouseLeave(list->Handle());
  Pump();
  EXPECT_EQ(list->HighLightIndex(), -1);
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {row.Right - 3, row.Top + 3}), vcl::ColorToRGB(vcl::clWindow));
  // Without HighLightRow nothing is tracked.
  list->SetHighLightRow(false);
  FWs.MouseMove(list->Handle(), {20, row.Top + 3});
  Pump();
  EXPECT_EQ(list->HighLightIndex(), -1);
  EXPECT_EQ(list->ItemHeight(), 16);
}

TEST_F(QCLBasicControlsTest, AGroupBoxLeavesAGapForItsCaptionAndLaysChildrenOutBelowIt) {
  auto* box = new qcl::TQCLGroupBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(10, 10, 200, 100);
  box->SetCaption(u"Adresa");
  auto* inner = new qcl::TQvPanel(FForm);
  inner->SetParent(box);
  inner->SetAlign(vcl::alClient);
  Pump();
  const vcl::TRect caption = box->CaptionRect();
  EXPECT_GT(caption.Width(), 0);
  EXPECT_GE(inner->Top(), caption.Height());
  const Integer line = caption.Height() / 2;
  const vcl::TColorRef shadow = vcl::ColorToRGB(vcl::clBtnShadow);
  EXPECT_EQ(FWs.PixelAt(box->Handle(), {0, line + 10}), shadow);
  EXPECT_EQ(FWs.PixelAt(box->Handle(), {caption.Right + 20, line}), shadow);
  EXPECT_NE(FWs.PixelAt(box->Handle(), {caption.Left + 1, line}), shadow);  // the gap
}

// Under the platform's style the caption is condensed (a lighter copy one pixel to the right of the
// text) and its accelerator is underlined, the "&" itself not shown.
TEST_F(QCLBasicControlsTest, AStyledGroupBoxCondensesItsCaptionAndUnderlinesItsAccelerator) {
  qcltest::TScopedPlatformStyle style;
  auto* box = new qcl::TQCLGroupBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(10, 10, 200, 100);
  box->SetCaption(u"&Wy");
  Pump();
  const vcl::TRect caption = box->CaptionRect();
  vcl::TCanvas measure;
  measure.Font()->Assign(*box->Font());
  ASSERT_EQ(caption.Width(), measure.TextWidth(u"Wy")) << "the \"&\" takes no room";
  const vcl::TColorRef ink = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_StyleFontColor"));
  const vcl::TColorRef back = FWs.PixelAt(box->Handle(), {caption.Left - 2, caption.Top + 1});
  const Integer w = measure.TextWidth(u"W");
  // The underline: a row under the "W" in the ink, which does not go on under the "y".
  Integer underline = -1;
  for (Integer y = caption.Bottom - 1; y > caption.Top && underline < 0; --y) {
    bool whole = true;
    for (Integer x = caption.Left; x < caption.Left + w; ++x) whole = whole && FWs.PixelAt(box->Handle(), {x, y}) == ink;
    if (whole) underline = y;
  }
  ASSERT_GE(underline, 0) << "the accelerator is underlined";
  box->SetCaption(u"Wy");  // without an accelerator that row is not inked under the "W"
  Pump();
  bool whole = true;
  for (Integer x = caption.Left; x < caption.Left + w; ++x) whole = whole && FWs.PixelAt(box->Handle(), {x, underline}) == ink;
  EXPECT_FALSE(whole);
  box->SetCaption(u"&Wy");
  Pump();
  // The condensed copy: pixels neither ink nor background right of the letters' strokes.
  int copy = 0;
  for (Integer y = caption.Top; y < caption.Bottom; ++y)
    for (Integer x = caption.Left; x <= caption.Right; ++x) {
      const vcl::TColorRef p = FWs.PixelAt(box->Handle(), {x, y});
      if (p != ink && p != back && FWs.PixelAt(box->Handle(), {x - 1, y}) == ink) ++copy;
    }
  EXPECT_GT(copy, 0) << "the caption is condensed";
}

TEST_F(QCLBasicControlsTest, ASplitterDrawsItsLineInTheMiddleThickerUnderTheMouse) {
  auto* left = new qcl::TQvPanel(FForm);
  left->SetParent(FForm);
  left->SetAlign(vcl::alLeft);
  left->SetWidth(100);
  auto* splitter = new qcl::TQCLSplitter(FForm);
  splitter->SetParent(FForm);
  splitter->SetAlign(vcl::alLeft);
  splitter->SetLeft(200);
  splitter->SetColor(vcl::clRed);
  splitter->SetSplitterColor(qcl::scColor);
  Pump();
  ASSERT_EQ(splitter->Width(), 5);
  EXPECT_EQ(splitter->LineColor(), vcl::clRed);
  EXPECT_EQ(splitter->BackgroundColor(), vcl::clRed);
  splitter->SetSplitterColor(qcl::scDivider);  // without a style manager still the colour
  EXPECT_EQ(splitter->LineColorOver(), vcl::clRed);
  EXPECT_FALSE(splitter->MouseOn());
  FWs.MouseMove(FForm->Handle(), {splitter->Left() + 2, 50});
  Pump();
  EXPECT_TRUE(splitter->MouseOn());
  FWs.MouseMove(FForm->Handle(), {300, 50});
  Pump();
  EXPECT_FALSE(splitter->MouseOn());
}

/// Closes the form for good from a splitter's mouse and resize handlers.
struct TSplitterFormCloser : mvtest::TFormCloser {
  using mvtest::TFormCloser::TFormCloser;
  void Button(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) { Close(); }
  void Moved(vcl::TObject*, vcl::TShiftState, Integer, Integer) { Close(); }
  void Resizing(vcl::TObject*, Integer&, bool&) { Close(); }
};

// A mouse step whose handler closes the form for good: a selection dragged over a list whose
// OnClick closes it, the mouse leaving a hot-tracking list, the mouse entering or leaving a
// splitter, and a splitter dragged whose press, move, resize question or release closes it. The
// step ends there and nothing of the freed control is touched.
TEST_F(QCLBasicControlsTest, AMouseHandlerThatClosesTheFormEndsTheStepThatRanIt) {
  enum TStep { DragOverList, LeaveList, EnterSplitter, LeaveSplitter, PressSplitter, DragSplitter, AskSplitter,
               ReleaseSplitter };
  for (const TStep step : {DragOverList, LeaveList, EnterSplitter, LeaveSplitter, PressSplitter, DragSplitter,
                           AskSplitter, ReleaseSplitter}) {
    SCOPED_TRACE(step);
    TSplitterFormCloser closer(&FForm);
    const vcl::TNotifyEvent close(&closer, &mvtest::TFormCloser::Close);
    vcl::HWND control = 0;
    if (step == DragOverList || step == LeaveList) {
      qcl::TQCLListBox* list = HotTrackingList();
      control = list->Handle();
      FWs.MouseMove(control, {20, 3});
      if (step == DragOverList) {
        FWs.MouseDown(control, {20, 3});
        Pump();
        list->OnClick = close;
        FWs.MouseMove(control, {20, list->ItemRect(1).Top + 3}, vcl::ssLeft);
      } else {
        list->OnMouseLeave = close;
        Pump();
        FWs.MouseMove(FForm->Handle(), {300, 300});
      }
    } else {
      auto* left = new qcl::TQvPanel(FForm);
      left->SetParent(FForm);
      left->SetAlign(vcl::alLeft);
      left->SetWidth(100);
      auto* splitter = new qcl::TQCLSplitter(FForm);
      splitter->SetParent(FForm);
      splitter->SetAlign(vcl::alLeft);
      splitter->SetLeft(200);
      switch (step) {
        case EnterSplitter: splitter->OnMouseEnter = close; break;
        case LeaveSplitter: splitter->OnMouseLeave = close; break;
        case PressSplitter: splitter->OnMouseDown = {&closer, &TSplitterFormCloser::Button}; break;
        case DragSplitter: splitter->OnMouseMove = {&closer, &TSplitterFormCloser::Moved}; break;
        case AskSplitter: splitter->OnCanResize = {&closer, &TSplitterFormCloser::Resizing}; break;
        default: splitter->OnMouseUp = {&closer, &TSplitterFormCloser::Button}; break;
      }
      Pump();
      const vcl::HWND form = FForm->Handle();
      const Integer x = splitter->Left() + 2;
      FWs.MouseMove(form, {x, 50});
      if (step == LeaveSplitter) {
        Pump();
        FWs.MouseMove(form, {300, 50});
      } else if (step != EnterSplitter) {
        // Pressed and dragged 30 pixels right; the steps stop where the form went.
        FWs.MouseDown(form, {x, 50});
        Pump();
        if (FForm) FWs.MouseMove(form, {x + 30, 50}, vcl::ssLeft);
        Pump();
        if (FForm) FWs.MouseUp(form, {x + 30, 50});
      }
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    if (!FForm) NewForm();
  }
}

// The control a splitter resizes goes while the splitter is being dragged: the drag ends with it,
// the splitter is left whole and a new drag resizes the control now beside it.
TEST_F(QCLBasicControlsTest, ASplitterWhoseControlGoesWhileDraggedEndsTheDrag) {
  const auto panel = [this](Integer AWidth) {
    auto* p = new qcl::TQvPanel(FForm);
    p->SetParent(FForm);
    p->SetAlign(vcl::alLeft);
    p->SetLeft(0);
    p->SetWidth(AWidth);
    return p;
  };
  auto* first = panel(60);
  auto* second = panel(100);
  auto* splitter = new qcl::TQCLSplitter(FForm);
  splitter->SetParent(FForm);
  splitter->SetAlign(vcl::alLeft);
  splitter->SetLeft(300);
  Pump();
  ASSERT_EQ(splitter->ResizeControl(), second);
  const vcl::HWND form = FForm->Handle();
  Integer x = splitter->Left() + 2;
  FWs.MouseDown(form, {x, 50});
  Pump();
  ASSERT_TRUE(splitter->Dragging());
  second->Free();
  Pump();
  EXPECT_FALSE(splitter->Dragging());
  FWs.MouseMove(form, {x + 30, 50}, vcl::ssLeft);
  FWs.MouseUp(form, {x + 30, 50});
  Pump();
  EXPECT_EQ(first->Width(), 60) << "the control beside it now was not dragged";
  x = splitter->Left() + 2;
  FWs.MouseDown(form, {x, 50});
  FWs.MouseMove(form, {x + 30, 50}, vcl::ssLeft);
  FWs.MouseUp(form, {x + 30, 50});
  Pump();
  EXPECT_EQ(first->Width(), 90);
}

// A splitter's OnCanResize that asks the user in a message box: the button is let go while the box
// is open, and the splitter never hears it. The drag ends with the button up: the mouse moving over
// the splitter afterwards resizes nothing.
TEST_F(QCLBasicControlsTest, ASplitterDragInterruptedByAMessageBoxEndsWithTheButtonUp) {
  auto* panel = new qcl::TQvPanel(FForm);
  panel->SetParent(FForm);
  panel->SetAlign(vcl::alLeft);
  panel->SetWidth(100);
  auto* splitter = new qcl::TQCLSplitter(FForm);
  splitter->SetParent(FForm);
  splitter->SetAlign(vcl::alLeft);
  splitter->SetLeft(200);
  Pump();
  const vcl::HWND form = FForm->Handle();
  const Integer x = splitter->Left() + 2;
  struct TAsk : vcl::TObject {
    vcl::THeadlessWindowSystem* Ws;
    vcl::HWND Form;
    Integer X;
    int Asked = 0;
    void Resizing(vcl::TObject*, Integer&, bool& AAccept) {
      AAccept = true;
      if (Asked++) return;
      Later([this] {
        Ws->MouseUp(Form, {X + 30, 50});
        Ws->PressKey(vcl::VK_RETURN);
      });
      qcl::QCLMessageBox::ShowMessage(u"Rozdělovač", u"Opravdu?", core::mdInformation, false, nullptr, 0);
    }
  } ask;
  ask.Ws = &FWs;
  ask.Form = form;
  ask.X = x;
  splitter->OnCanResize = {&ask, &TAsk::Resizing};
  FWs.MouseDown(form, {x, 50});
  Pump();
  FWs.MouseMove(form, {x + 30, 50}, vcl::ssLeft);
  Pump();
  ASSERT_EQ(ask.Asked, 1);
  const Integer width = panel->Width();
  for (int i = 0; i < 3; ++i) {
    FWs.MouseMove(form, {splitter->Left() + 4, 50});  // across the splitter, no button down
    Pump();
  }
  EXPECT_EQ(panel->Width(), width) << "the mouse without its button dragged the splitter on";
  EXPECT_FALSE(splitter->Dragging());
}

TEST_F(QCLBasicControlsTest, ABevelIsAOnePixelOutlineInOneColour) {
  auto* bevel = new qcl::TQvBevel(FForm);
  bevel->SetParent(FForm);
  bevel->SetBounds(20, 20, 40, 30);
  bevel->SetStyle(vcl::bsRaised);
  Pump();
  const auto at = [&](Integer AX, Integer AY) { return FWs.PixelAt(FForm->Handle(), {20 + AX, 20 + AY}); };
  const vcl::TColorRef shadow = vcl::ColorToRGB(vcl::clBtnShadow), face = vcl::ColorToRGB(FForm->Color());
  for (vcl::TPoint p : {vcl::TPoint{0, 0}, vcl::TPoint{39, 0}, vcl::TPoint{0, 29}, vcl::TPoint{39, 29}, vcl::TPoint{20, 29}})
    EXPECT_EQ(at(p.X, p.Y), shadow) << p.X << "," << p.Y;
  EXPECT_EQ(at(1, 1), face);
  bevel->SetStyle(vcl::bsLowered);
  Pump();
  EXPECT_EQ(at(39, 29), vcl::ColorToRGB(vcl::clBtnHighlight));
  EXPECT_EQ(at(0, 0), vcl::ColorToRGB(vcl::clBtnHighlight));
  // The visual style shows at the next repaint only.
  bevel->SetVisualStyle(qcl::bvsVisibleInAllStyles);
  EXPECT_EQ(at(0, 0), vcl::ColorToRGB(vcl::clBtnHighlight));
  bevel->SetShape(vcl::bsTopLine);
  Pump();
  EXPECT_EQ(at(20, 1), vcl::ColorToRGB(bevel->LineColor()));
  EXPECT_EQ(at(20, 2), face);
  bevel->SetShape(vcl::bsSpacer);
  Pump();
  EXPECT_EQ(at(0, 0), face);
}

TEST_F(QCLBasicControlsTest, UnderTheSystemStyleTheTreeKeepsItsLinesAndButtons) {
  auto* tree = new qcl::TQCLTreeView(FForm);
  tree->SetParent(FForm);
  tree->SetBounds(10, 10, 200, 150);
  tree->Items()->Add(nullptr, u"A")->SetHasChildren(true);
  Pump();
  EXPECT_NE(vcl::GetStyle(tree->Handle()) & vcl::TVS_HASLINES, 0u);
  EXPECT_FALSE(tree->UseDragImages());
}

// Under the platform's style the tree has no lines and paints its selected node in the record
// colours: those of the focused record while the tree has the focus, those of a selection without
// focus once the focus is elsewhere.
TEST_F(QCLBasicControlsTest, UnderThePlatformsStyleTheTreeHasNoLinesAndItsSelectionTakesTheRecordColours) {
  qcltest::TScopedPlatformStyle look;
  auto* tree = new qcl::TQCLTreeView(FForm);
  tree->SetParent(FForm);
  tree->SetBounds(10, 10, 200, 150);
  vcl::TTreeNode* node = tree->Items()->Add(nullptr, u"Doklady");
  tree->Items()->Add(nullptr, u"Výpisy");
  auto* other = new vcl::TEdit(FForm);
  other->SetParent(FForm);
  other->SetBounds(250, 10, 100, 21);
  Pump();
  EXPECT_EQ(vcl::GetStyle(tree->Handle()) & vcl::TVS_HASLINES, 0u);
  tree->SetSelected(node);
  const vcl::TRect text = node->DisplayRect(true);
  const auto back = [&] { return FWs.PixelAt(tree->Handle(), {text.Right - 2, text.Top + 1}); };
  tree->SetFocus();
  Pump();
  EXPECT_EQ(back(), vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_ActiveRecordHavingFocusBack")));
  other->SetFocus();
  Pump();
  EXPECT_EQ(back(), vcl::ColorToRGB(look.Styles()->GetZEFAColor(u"acl_ActiveSelectedRecordWithoutFocusBack")));
  tree->Free();
}

// The tree's pointer shows over its nodes and its empty client area, not over its scroll bars:
// there the arrow, whichever bar.
TEST_F(QCLBasicControlsTest, TheTreesPointerShowsOverItsClientAreaButNotOverItsScrollBars) {
  auto* tree = new qcl::TQCLTreeView(FForm);
  tree->SetParent(FForm);
  tree->SetBounds(10, 10, 160, 150);
  tree->SetCursor(vcl::crHandPoint);
  for (Integer i = 1; i <= 40; ++i)
    tree->Items()->Add(nullptr, u"Výpis z účtu číslo " + vcl::IntToStr(i) + u" za prosinec 2026");
  Pump();
  const vcl::HWND h = tree->Handle();
  ASSERT_EQ(vcl::GetStyle(h) & (vcl::WS_VSCROLL | vcl::WS_HSCROLL), vcl::WS_VSCROLL | vcl::WS_HSCROLL)
      << "the long tree shows both bars";
  const Integer w = tree->ClientWidth(), ht = tree->ClientHeight();
  struct TRow {
    vcl::TPoint At;  // client coordinates of the tree
    vcl::TCursor Pointer;
    const char* Where;
  };
  const TRow rows[] = {{{20, 5}, vcl::crHandPoint, "a node"},
                       {{w + 3, ht / 2}, vcl::crDefault, "the vertical bar's track"},
                       {{w + 3, 2}, vcl::crDefault, "the vertical bar's arrow"},
                       {{w / 2, ht + 3}, vcl::crDefault, "the horizontal bar"},
                       {{w - 2, ht - 2}, vcl::crHandPoint, "the client area's corner"}};
  for (const TRow& row : rows) {
    FWs.MouseMove(h, row.At);
    Pump();
    EXPECT_EQ(FWs.WindowCursor(h), row.Pointer) << row.Where;
  }
}

TEST_F(QCLBasicControlsTest, ADragShowsTheNodesPictureOnlyWithUseDragImages) {
  auto* tree = new qcl::TQCLTreeView(FForm);
  tree->SetParent(FForm);
  tree->SetBounds(10, 10, 200, 150);
  tree->SetDragMode(vcl::dmAutomatic);
  for (const char16_t* name : {u"Doklady", u"Faktury"}) tree->Items()->Add(nullptr, name);
  Pump();
  const vcl::TRect from = tree->Items()->Item(0)->DisplayRect(true), to = tree->Items()->Item(1)->DisplayRect(true);
  for (bool images : {false, true}) {
    SCOPED_TRACE(images);
    tree->SetUseDragImages(images);
    FWs.Advance(1000);  // no double click with the press before
    FWs.MouseDown(tree->Handle(), {from.Left + 2, from.Top + 3});
    FWs.MouseMove(tree->Handle(), {to.Left + 40, to.Top + 3}, vcl::ssLeft);
    Pump();
    ASSERT_TRUE(tree->Dragging()) << "the drag itself does not depend on the pictures";
    vcl::TCustomImageList* pictures = tree->GetDragImages();
    EXPECT_EQ(pictures != nullptr, images);
    EXPECT_EQ(tree->DragImageRect().IsEmpty(), !images);
    if (pictures) {
      EXPECT_EQ(pictures->Count(), 1);
      EXPECT_EQ(pictures->Height(), tree->ItemHeight());
      EXPECT_EQ(pictures->Width(), from.Width()) << "the node's text with its margins";
    }
    FWs.MouseUp(tree->Handle(), {to.Left + 40, to.Top + 3});
    Pump();
    EXPECT_FALSE(tree->Dragging());
  }
}

TEST_F(QCLBasicControlsTest, TheExpandGlyphIsATriangle) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(19, 17);
  // Selected: drawn in the active record's colours, which differ in the system look too.
  qcl::DrawTreeExpandGlyph(bitmap, false, true, false);
  const vcl::TColorRef pen = vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusFont"));
  ASSERT_NE(pen, vcl::ColorToRGB(qcl::QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusBack")));
  // Collapsed: a triangle pointing right, its tip at column x0 + 8 - 0 = (17 - 9) / 2 - 1 + 8.
  const Integer x0 = (17 - 9) / 2 - 1, y0 = (19 - 9) / 2;
  EXPECT_EQ(vcl::ColorToRGB(bitmap.Canvas()->Pixel(x0 + 8, y0 + 4)), pen);
  EXPECT_EQ(vcl::ColorToRGB(bitmap.Canvas()->Pixel(x0 + 4, y0)), pen);
  EXPECT_EQ(vcl::ColorToRGB(bitmap.Canvas()->Pixel(x0 + 4, y0 + 8)), pen);
  EXPECT_NE(vcl::ColorToRGB(bitmap.Canvas()->Pixel(x0 + 4, y0 + 9)), pen);
  EXPECT_NE(vcl::ColorToRGB(bitmap.Canvas()->Pixel(x0 + 8, y0)), pen);
}

TEST_F(QCLBasicControlsTest, AProgressBarIs17PixelsHigh) {
  qcl::TQCLProgressBar bar(FForm);
  EXPECT_EQ(bar.Height(), 17);
}

// A range at the ends of its type fills the bar by the position's share of it, as any range does.
TEST_F(QCLBasicControlsTest, AProgressBarFillsByThePositionsShareOfARangeAtTheEndsOfItsType) {
  struct Case {
    const char* what;
    Integer min, max, position, filled;  // filled: highlighted columns of the 100 inside the frame
  };
  const Case cases[] = {
      {"the whole type, at its start", INT_MIN, INT_MAX, INT_MIN, 0},
      {"the whole type, in its middle", INT_MIN, INT_MAX, 0, 50},
      {"the whole type, at its end", INT_MIN, INT_MAX, INT_MAX, 100},
      {"from the least, a quarter on", INT_MIN, 0, INT_MIN / 4 * 3, 25},
      {"a small range, in its middle", -10, 10, 0, 50},
  };
  auto* bar = new qcl::TQCLProgressBar(FForm);
  bar->SetParent(FForm);
  bar->SetBounds(10, 10, 104, 17);
  FForm->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPosition(c.position);
    bar->Invalidate();
    Pump();
    const vcl::TColorRef fill = vcl::ColorToRGB(vcl::clHighlight);
    Integer filled = 0;
    for (Integer x = 2; x < 102; ++x)
      if (FWs.PixelAt(bar->Handle(), {x, 8}) == fill) ++filled;
    EXPECT_NEAR(filled, c.filled, 1);
  }
}

// The item that has the focus is marked by a dotted frame, every other pixel of its edge inverted,
// so that the selection's colour stays readable under it; a solid black frame hid the text's first
// column and looked like a cell border.
TEST_F(QCLBasicControlsTest, TheFocusedItemOfAListATreeAndAGridIsMarkedByADottedFrame) {
  enum TKind { List, Tree, GridCell, GridRow };
  for (const TKind kind : {List, Tree, GridCell, GridRow}) {
    SCOPED_TRACE(kind);
    vcl::TWinControl* control = nullptr;
    vcl::TRect frame;
    if (kind == List) {
      auto* list = new qcl::TQCLListBox(FForm);
      list->SetParent(FForm);
      list->SetBounds(10, 10, 150, 100);
      for (const char16_t* s : {u"jedna", u"dvě", u"tři"}) list->Items()->Add(s);
      list->SetItemIndex(1);
      frame = list->ItemRect(1);
      control = list;
    } else if (kind == Tree) {
      auto* tree = new qcl::TQCLTreeView(FForm);
      tree->SetParent(FForm);
      tree->SetBounds(10, 10, 150, 100);
      vcl::TTreeNode* node = tree->Items()->Add(nullptr, u"Doklady");
      tree->Items()->Add(nullptr, u"Adresář");
      tree->SetSelected(node);
      frame = node->DisplayRect(true);
      control = tree;
    } else {
      auto* grid = new qcl::TQCLStringGrid(FForm);
      grid->SetParent(FForm);
      grid->SetBounds(10, 10, 300, 150);
      grid->SetColCount(3);
      grid->SetRowCount(5);
      if (kind == GridRow) grid->SetOptions(grid->Options() | qvcl::goRowSelect);
      frame = grid->CellRect(1, 1);
      if (kind == GridRow) frame.Right = grid->CellRect(2, 1).Right;
      control = grid;
    }
    control->SetFocus();
    Pump();
    ASSERT_EQ(vcl::GetFocus(), control->Handle());
    // Along the top edge (inside the item's first lines: a themed grid draws it one pixel in),
    // away from the corners: two colours taking turns, pixel by pixel.
    Integer dotted = 0;
    for (Integer y = frame.Top; y < frame.Top + 3; ++y) {
      Integer turns = 0;
      for (Integer x = frame.Left + 4; x < frame.Left + 24; ++x) {
        const vcl::TColorRef here = FWs.PixelAt(control->Handle(), {x, y});
        if (here != FWs.PixelAt(control->Handle(), {x + 1, y}) && here == FWs.PixelAt(control->Handle(), {x + 2, y}))
          ++turns;
      }
      if (turns == 20) ++dotted;
    }
    EXPECT_EQ(dotted, 1);
    control->Free();
  }
}

}  // namespace

namespace {

/// Closes the form from the tree's node events.
struct TTreeFormCloser : mvtest::TFormCloser {
  using TFormCloser::TFormCloser;
  void Node(vcl::TObject*, vcl::TTreeNode*) { Close(); }
  void Ask(vcl::TObject*, vcl::TTreeNode*, bool&) { Close(); }
};

// A handler of the tree asked as the user moves the selection, opens or closes a node (by the
// keys, by the mouse on a node or its button) closes the form: the step that ran it ends there and
// touches neither the freed tree nor its nodes.
TEST_F(QCLBasicControlsTest, ATreeHandlerThatClosesTheFormEndsTheStepThatRanIt) {
  enum TEvent { Changing, Change, Expanding, Expanded, Collapsing, Collapsed };
  struct TCase {
    const char* Name;
    TEvent Event;
    vcl::Word Key;  // 0: the mouse
    bool OnButton;  // the mouse on the node's button
    bool FirstOpen, ChildSelected;
  };
  const TCase cases[] = {
      {"Down asks to change", Changing, vcl::VK_DOWN, false, false, false},
      {"a click asks to change", Changing, 0, false, false, false},
      {"Right asks to expand", Expanding, vcl::VK_RIGHT, false, false, false},
      {"+ tells it expanded", Expanded, vcl::VK_ADD, false, false, false},
      {"* tells it expanded, deep", Expanded, vcl::VK_MULTIPLY, false, false, false},
      {"the button asks to expand", Expanding, 0, true, false, false},
      {"Left asks to collapse", Collapsing, vcl::VK_LEFT, false, true, false},
      {"the button asks to collapse", Collapsing, 0, true, true, false},
      {"the button over a selected child asks to change", Changing, 0, true, true, true},
      {"the button over a selected child tells the change", Change, 0, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTreeFormCloser closer(&FForm);
    auto* tree = new qcl::TQCLTreeView(FForm);
    tree->SetParent(FForm);
    tree->SetBounds(10, 10, 200, 150);
    vcl::TTreeNode* a = tree->Items()->Add(nullptr, u"Doklady");
    vcl::TTreeNode* child = tree->Items()->AddChild(a, u"Faktury");
    tree->Items()->AddChild(child, u"Přijaté");
    tree->Items()->Add(nullptr, u"Výpisy");
    if (c.FirstOpen) a->Expand(false);
    tree->SetSelected(c.ChildSelected ? child : a);
    tree->SetFocus();
    Pump();
    const vcl::TRect text = a->DisplayRect(true);
    switch (c.Event) {
      case Changing: tree->OnChanging = {&closer, &TTreeFormCloser::Ask}; break;
      case Change: tree->OnChange = {&closer, &TTreeFormCloser::Node}; break;
      case Expanding: tree->OnExpanding = {&closer, &TTreeFormCloser::Ask}; break;
      case Expanded: tree->OnExpanded = {&closer, &TTreeFormCloser::Node}; break;
      case Collapsing: tree->OnCollapsing = {&closer, &TTreeFormCloser::Ask}; break;
      case Collapsed: tree->OnCollapsed = {&closer, &TTreeFormCloser::Node}; break;
    }
    if (c.Key != 0) {
      FWs.PressKey(c.Key);
    } else if (c.OnButton) {
      FWs.Click(tree->Handle(), {text.Left - tree->Indent() / 2 - 2, (text.Top + text.Bottom) / 2});
    } else {
      const vcl::TRect other = tree->Items()->Item(tree->Items()->Count() - 1)->DisplayRect(true);
      FWs.Click(tree->Handle(), {other.Left + 3, other.Top + 3});
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
    if (!FForm) NewForm();
  }
}

}  // namespace
