// The component library's adapter over the virtual tree: columns shown and hidden by position, the
// system style's colours, and the moving keys repainting at once.
#include <gtest/gtest.h>

#include "base/Utf.h"
#include "components/QALVirtualStringTree.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace qcl::qaltreetest {
namespace {

TEST(QALVirtualStringTree, SetColumnVisibleHidesAColumnAndRefusesAPositionOutside) {
  TQALVirtualStringTree tree;
  tree.Header()->AddColumn(u"Název", 120);
  tree.Header()->AddColumn(u"Hodnota", 80);
  tree.SetColumnVisible(1, false);
  EXPECT_FALSE(tree.Header()->Column(1)->Visible());
  EXPECT_TRUE(tree.Header()->Column(0)->Visible());
  tree.SetColumnVisible(1, true);
  EXPECT_TRUE(tree.Header()->Column(1)->Visible());
  try {
    tree.SetColumnVisible(2, false);
    FAIL() << "no assertion";
  } catch (const vcl::EAssertionFailed& E) {
    EXPECT_NE(vcl::StringToUtf8(E.Message()).find("QALVirtualStringTree"), std::string::npos) << "names the unit";
  }
  EXPECT_THROW(tree.SetColumnVisible(-1, false), vcl::EAssertionFailed);
}

TEST(QALVirtualStringTree, UnderTheSystemStyleTheColoursAndButtonsAreTheTreesOwn) {
  ASSERT_FALSE(QALCustomStyleActive());
  TQALVirtualStringTree tree;
  qvcl::TVTColors plain(&tree);
  for (vcl::Integer i = 0; i < qvcl::TVTColors::ColorCount; ++i)
    EXPECT_EQ(tree.Colors()->GetColor(i), plain.GetColor(i)) << i;
  EXPECT_FALSE(tree.UsesOwnButtonBitmaps());
}

TEST(QALVirtualStringTree, DownInALongTreeRepaintsAtOnce) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 300, 300);
  auto* tree = new TQALVirtualStringTree(form);
  tree->SetParent(form);
  tree->SetAlign(vcl::alClient);
  tree->SetRootNodeCount(1000);
  form->Show();
  vcl::Application()->ProcessMessages();
  tree->SetFocus();
  tree->SetFocusedNode(tree->GetFirst());
  vcl::Application()->ProcessMessages();
  ws.ClearPaintLog();
  vcl::Word key = vcl::VK_DOWN;
  tree->Perform(vcl::WM_KEYDOWN, key, 0);
  EXPECT_FALSE(ws.PaintLog().empty()) << "painted before any message loop ran";
  EXPECT_EQ(tree->FocusedNode(), tree->GetNextSibling(tree->GetFirst()));
  form->Free();
}

}  // namespace
}  // namespace qcl::qaltreetest
