// The component library's adapter over the virtual tree: columns shown and hidden by position, the
// system style's colours, the named colours under the platform's style, and the moving keys
// repainting at once.
#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "base/Utf.h"
#include "components/QALVirtualStringTree.h"
#include "components/QCLNamedColors.h"
#include "components/QCLTreeView.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace qcl::qaltreetest {
namespace {

// Positions count from zero, so with two columns 2 is the first one past the end and -1 the first
// one before the start.
TEST(QALVirtualStringTree, SetColumnVisibleHidesAColumnAndRefusesAPositionOutside) {
  TQALVirtualStringTree tree;
  tree.Header()->AddColumn(u"Název", 120);
  tree.Header()->AddColumn(u"Hodnota", 80);
  tree.SetColumnVisible(1, false);
  EXPECT_FALSE(tree.Header()->Column(1)->Visible());
  EXPECT_TRUE(tree.Header()->Column(0)->Visible());
  tree.SetColumnVisible(1, true);
  EXPECT_TRUE(tree.Header()->Column(1)->Visible());
  // The exception is caught by hand because its message is examined too; FAIL ends the test if the
  // call returns normally.
  try {
    tree.SetColumnVisible(2, false);
    FAIL() << "no assertion";
  } catch (const vcl::EAssertionFailed& E) {
    EXPECT_NE(vcl::StringToUtf8(E.Message()).find("QALVirtualStringTree"), std::string::npos) << "names the unit";
  }
  EXPECT_THROW(tree.SetColumnVisible(-1, false), vcl::EAssertionFailed);
}

TEST(QALVirtualStringTree, UnderTheSystemStyleTheColoursAndButtonsAreTheTreesOwn) {
  // The comparison below only holds without a custom style, so a style left active by another test
  // stops this one here.
  ASSERT_FALSE(QALCustomStyleActive());
  TQALVirtualStringTree tree;
  // A second colour set built for the same tree serves as the reference, so no colour values are
  // written into the test.
  qvcl::TVTColors plain(&tree);
  for (vcl::Integer i = 0; i < qvcl::TVTColors::ColorCount; ++i)
    EXPECT_EQ(tree.Colors()->GetColor(i), plain.GetColor(i)) << i;
  EXPECT_FALSE(tree.UsesOwnButtonBitmaps());
}

TEST(QALVirtualStringTree, UnderThePlatformsStyleSelectionFocusAndDropTakeTheNamedColours) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  // This call is paired with the finalizing one at the end. The inner block makes sure the tree
  // and the scoped style are destroyed before that one runs.
  qrl::InitializeAppContextUnit();
  {
    qcltest::TScopedPlatformStyle look;
    ASSERT_TRUE(QALCustomStyleActive());
    TQALVirtualStringTree tree;
    using C = qvcl::TVTColors;
    const std::pair<vcl::Integer, const char16_t*> named[] = {
        {C::DropMarkColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::DropTargetColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::FocusedSelectionColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::UnfocusedSelectionColor, u"acl_ActiveSelectedRecordWithoutFocusBack"},
        {C::FocusedSelectionBorderColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::UnfocusedSelectionBorderColor, u"acl_ActiveSelectedRecordWithoutFocusBack"},
        {C::SelectionRectangleBlendColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::SelectionRectangleBorderColor, u"acl_ActiveRecordHavingFocusBack"},
        {C::SelectionTextColor, u"acl_ActiveRecordHavingFocusFont"},
        {C::UnfocusedColor, u"acl_ActiveRecordWithoutFocusFont"},
    };
    // Both sides go through ColorToRGB, so a symbolic system colour and a plain RGB value compare
    // equal when they mean the same colour.
    for (const auto& [index, name] : named)
      EXPECT_EQ(vcl::ColorToRGB(tree.Colors()->GetColor(index)), vcl::ColorToRGB(look.Styles()->GetZEFAColor(name)))
          << index << " " << vcl::StringToUtf8(name);
    // The face-coloured parts take the style's face, not the system's.
    for (vcl::Integer index : {C::GridLineColor, C::BorderColor, C::DropTargetBorderColor})
      EXPECT_EQ(vcl::ColorToRGB(tree.Colors()->GetColor(index)), vcl::ColorToRGB(vcl::StyleServices()->GetSystemColor(vcl::clBtnFace)))
          << index;
    EXPECT_TRUE(tree.UsesOwnButtonBitmaps()) << "the platform's triangles";
  }
  qrl::FinalizeAppContextUnit();
}

/// The pixels of AColour in the top-left AArea of AWindow, relative to the first one found.
std::vector<vcl::TPoint> GlyphPixels(vcl::THeadlessWindowSystem& AWs, vcl::HWND AWindow, vcl::TColorRef AColour,
                                     const vcl::TRect& AArea) {
  // Pixels are gathered row by row, with the right and bottom edges excluded. The fixed order lets
  // two glyphs of the same shape be compared with a plain vector comparison.
  std::vector<vcl::TPoint> found;
  for (vcl::Integer y = AArea.Top; y < AArea.Bottom; ++y)
    for (vcl::Integer x = AArea.Left; x < AArea.Right; ++x)
      if (AWs.PixelAt(AWindow, {x, y}) == AColour) found.push_back({x, y});
  // The minimum search below reads the first element, so an empty result has to leave here.
  if (found.empty()) return found;
  // The origin is the corner of the bounding box, which need not be a found pixel: (5,2) and (3,4)
  // give left 3 and top 2, and become (2,0) and (0,2). This makes the result independent of where
  // each control places its glyph.
  vcl::Integer left = found[0].X, top = found[0].Y;
  for (const vcl::TPoint& p : found) left = std::min(left, p.X), top = std::min(top, p.Y);
  for (vcl::TPoint& p : found) p = {p.X - left, p.Y - top};
  return found;
}

// Under the platform's style the virtual tree's expand buttons are the tree view's glyphs, collapsed
// and expanded.
TEST(QALVirtualStringTree, TheExpandButtonsAreTheTreeViewsGlyphs) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  qrl::InitializeAppContextUnit();
  {
    qcltest::TScopedPlatformStyle look;
    auto* form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* tree = new TQALVirtualStringTree(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 180, 200);
    tree->SetRootNodeCount(1);
    // Each control gets one root with one child, because the expand button belongs to a node that
    // has children.
    tree->SetChildCount(tree->GetFirst(), 1);
    auto* view = new TQCLTreeView(form);
    view->SetParent(form);
    view->SetBounds(200, 0, 180, 200);
    vcl::TTreeNode* node = view->Items()->Add(nullptr, u"Doklady");
    view->Items()->AddChild(node, u"Faktury");
    form->Show();
    const vcl::TColorRef glyph = vcl::ColorToRGB(QCLNamedColors::Get(u"acl_GlyphFaceEnabled"));
    // The area is measured from each window's own corner and must contain the whole glyph; any
    // other pixel of the glyph colour inside it would join the shape.
    const vcl::TRect area{0, 0, 40, 30};
    for (bool expanded : {false, true}) {
      SCOPED_TRACE(expanded ? "expanded" : "collapsed");
      tree->SetExpanded(tree->GetFirst(), expanded);
      node->SetExpanded(expanded);
      // Both controls are in the same state by now, and pending paints have to run before the
      // pixels are read.
      vcl::Application()->ProcessMessages();
      const std::vector<vcl::TPoint> own = GlyphPixels(ws, view->Handle(), glyph, area);
      // Two empty pixel lists would compare equal, so the test first insists that the tree view
      // really drew something.
      ASSERT_GT(own.size(), 10u);
      EXPECT_EQ(GlyphPixels(ws, tree->Handle(), glyph, area), own);
    }
    // The form owns both controls, so this destroys them while the style and the application
    // context still exist.
    form->Free();
  }
  qrl::FinalizeAppContextUnit();
}

/// A tree filling AForm (300 pixels wide, AHeight high) with ANodes root nodes.
TQALVirtualStringTree* TreeFilling(vcl::TForm* AForm, vcl::Integer AHeight, vcl::Cardinal ANodes) {
  // The bounds are set on the form alone; the tree follows them through its client alignment.
  AForm->SetBounds(0, 0, 300, AHeight);
  auto* tree = new TQALVirtualStringTree(AForm);
  tree->SetParent(AForm);
  tree->SetAlign(vcl::alClient);
  tree->SetRootNodeCount(ANodes);
  return tree;
}

TEST(QALVirtualStringTree, DownInALongTreeRepaintsAtOnce) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  auto* form = new vcl::TForm(nullptr);
  auto* tree = TreeFilling(form, 300, 1000);
  form->Show();
  vcl::Application()->ProcessMessages();
  tree->SetFocus();
  tree->SetFocusedNode(tree->GetFirst());
  vcl::Application()->ProcessMessages();
  // Showing the form and moving the focus may paint as well, so those messages are processed first
  // and the log is emptied just before the key.
  ws.ClearPaintLog();
  vcl::Word key = vcl::VK_DOWN;
  // Perform calls the window procedure directly, and no messages are processed before the checks,
  // so whatever the log holds was painted while the key was being handled.
  tree->Perform(vcl::WM_KEYDOWN, key, 0);
  EXPECT_FALSE(ws.PaintLog().empty()) << "painted before any message loop ran";
  EXPECT_EQ(tree->FocusedNode(), tree->GetNextSibling(tree->GetFirst()));
  form->Free();
}


/// A text handler that reloads the tree's data while the tree paints: at its third call it clears
/// the tree, deletes the node it is asked about, or cuts the tree to one node.
struct TReloadingText : vcl::TObject {
  enum TReload { Clear, DeleteThis, CutToOne } Reload = Clear;
  int Calls = 0;
  void GetText(qvcl::TBaseVirtualTree* Sender, qvcl::PVirtualNode Node, qvcl::TColumnIndex, vcl::String& Text) {
    Text = u"Platba";
    // The counter equals 3 only once, so the reload happens a single time and the repaint that
    // follows gets plain text.
    if (++Calls != 3) return;
    switch (Reload) {
      case Clear: Sender->Clear(); break;
      case DeleteThis: Sender->DeleteNode(Node); break;
      case CutToOne: Sender->SetRootNodeCount(1); break;
    }
  }
};

// The data goes while the rows are painted: the paint stops at the gone rows and the tree then shows
// what is left.
TEST(QALVirtualStringTree, ATextHandlerThatReloadsTheDataWhileTheTreePaintsLeavesTheRowsLeft) {
  const struct {
    const char* Name;
    TReloadingText::TReload Reload;
    vcl::Cardinal Left;
  } rows[] = {{"cleared", TReloadingText::Clear, 0}, {"the painted node deleted", TReloadingText::DeleteThis, 19},
              {"cut to one node", TReloadingText::CutToOne, 1}};
  // Every case builds its own window system, form and handler, so the call counter starts from
  // zero again.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    vcl::THeadlessWindowSystem ws;
    vcl::TScopedWindowSystem installed(&ws);
    auto* form = new vcl::TForm(nullptr);
    auto* tree = TreeFilling(form, 200, 20);
    tree->Header()->AddColumn(u"Název", 120);
    tree->Header()->AddColumn(u"Hodnota", 80);
    TReloadingText text;
    text.Reload = row.Reload;
    // The event refers to the local handler, which therefore has to outlive the tree; freeing the
    // form at the end of the loop body keeps that order.
    tree->OnGetText = qvcl::TVSTGetTextEvent(&text, &TReloadingText::GetText);
    form->Show();
    vcl::Application()->ProcessMessages();
    // Fewer than three calls would mean that the reload never took place and the checks below
    // proved nothing.
    ASSERT_GE(text.Calls, 3);
    EXPECT_EQ(tree->RootNodeCount(), row.Left);
    // The division rounds up so that a partly visible last row counts: 185 pixels below the header
    // with rows of 18 give (185 + 17) / 18 = 11, while exactly 180 pixels give 10.
    const vcl::Integer fit = (tree->ClientHeight() - tree->Header()->ShownHeight() + tree->DefaultNodeHeight() - 1) / tree->DefaultNodeHeight();
    // The smaller number wins: a cleared tree expects 0 and a cut one at most 1, while with 19
    // nodes left the window height may be the limit.
    EXPECT_EQ(tree->PaintedNodes(), std::min<vcl::Integer>(fit, row.Left)) << "the rows left, painted afresh";
    form->Free();
  }
}

}  // namespace
}  // namespace qcl::qaltreetest
