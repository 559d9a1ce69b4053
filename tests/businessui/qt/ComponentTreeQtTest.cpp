// The component tree view on the Qt window plugin (Qt's offscreen platform): a tree of report
// sections edited with the keyboard and by dragging a node with real mouse events, rendered to a
// PNG under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <string>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "businessui/ComponentTreeView.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;
using business::TQvHierarchicalComponent;

// A section that answers GetDisplayName from its plain Caption field, so the test can build a tree
// without a real report. Two relations tie the sections together: the owner passed to the
// constructor frees them, while Add gives them the place in the hierarchy that the test
// rearranges.
class TSection : public TQvHierarchicalComponent {
  VCL_CLASS(TSection, TQvHierarchicalComponent)
 public:
  explicit TSection(TComponent* AOwner = nullptr) : TQvHierarchicalComponent(AOwner) {}
  String GetDisplayName() override { return Caption; }
  String Caption;
};

class QtComponentTree : public qttest::NativeWindowsHeadlessUI {};

TEST_F(QtComponentTree, SectionsMovedByKeyboardAndMouse) {
  auto* root = new TSection();
  root->Caption = u"Výpis z účtu";
  // Root owns the new section whatever its parent is, so freeing root at the end also releases the
  // nested ones.
  const auto add = [&](TQvHierarchicalComponent* AParent, const char16_t* ACaption) {
    auto* s = new TSection(root);
    s->Caption = ACaption;
    AParent->Add(s);
    return s;
  };
  auto* header = add(root, u"Hlavička");
  add(header, u"Banka");
  add(header, u"Číslo účtu");
  auto* rows = add(root, u"Pohyby");
  add(rows, u"Datum");
  add(rows, u"Částka");
  auto* text = add(rows, u"Zpráva pro příjemce");
  auto* footer = add(root, u"Souhrn");
  {
    auto* form = new TForm(nullptr);
    form->SetName(u"ComponentTreeForm");
    form->SetCaption(u"Sekce výpisu");
    form->SetBounds(40, 40, 360, 320);
    auto* tree = new businessui::TQvComponentTreeView(form);
    tree->SetName(u"ComponentTree");
    tree->SetParent(form);
    tree->SetAlign(alClient);
    form->Show();
    tree->Load(root);
    tree->FullExpand();
    // The rows must be laid out before their nodes are focused and measured.
    for (int i = 0; i < 3; ++i) Application()->ProcessMessages();
    // The keyboard: the message text moves up before the amount.
    qvcl::PVirtualNode node = nullptr;
    for (qvcl::PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->NodeComponent(n) == text) node = n;
    tree->SetFocusedNode(node);
    // The children of rows go from date, amount, message to date, message, amount, which is why
    // index 1 is checked after the drag.
    EXPECT_TRUE(tree->MoveFocusedNode(businessui::mdUp));
    // The mouse: the summary is dragged above the header.
    qvcl::PVirtualNode summary = nullptr, head = nullptr;
    for (qvcl::PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n)) {
      if (tree->NodeComponent(n) == footer) summary = n;
      if (tree->NodeComponent(n) == header) head = n;
    }
    QWidget* widget = qttest::FindWidget("ComponentTree");
    ASSERT_NE(widget, nullptr);
    // Both rectangles are measured before the press, so the drag uses positions from the layout
    // after the keyboard move.
    const TRect from = tree->GetDisplayRect(summary), to = tree->GetDisplayRect(head);
    const auto mouse = [&](QEvent::Type AType, QPoint AAt, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
      // Qt wants the button that caused the event and the buttons still held: a move has no
      // causing button but the left one held, a release the reverse.
      QMouseEvent e(AType, AAt, widget->mapToGlobal(AAt), AButton, AButtons, Qt::NoModifier);
      QCoreApplication::sendEvent(widget, &e);
      Application()->ProcessMessages();
    };
    mouse(QEvent::MouseButtonPress, QPoint(80, from.Top + 8), Qt::LeftButton, Qt::LeftButton);
    // A first step 18 pixels above the press, still far from the target, so the drag is under way
    // before it reaches the header.
    mouse(QEvent::MouseMove, QPoint(80, from.Top - 10), Qt::NoButton, Qt::LeftButton);
    // Two pixels below the header's top edge, where a drop means before the row and not into it.
    mouse(QEvent::MouseMove, QPoint(80, to.Top + 2), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(80, to.Top + 2), Qt::LeftButton, Qt::NoButton);
    for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    // The summary was child 2 of root, after the header and the rows; the drop makes it child 0.
    EXPECT_EQ(root->GetItem(0), footer) << "dropped above the header";
    EXPECT_EQ(rows->GetItem(1), text);
    QWidget* top = qttest::FindWidget("ComponentTreeForm");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->grab().toImage().save(QString::fromStdString((qttest::ShotDir() / "qt_component_tree.png").string())));
    // The form goes first, because its tree still refers to the sections that root owns.
    form->Free();
  }
  root->Free();
}

}  // namespace
