// The custom and memory selection dialogs on the headless window system: the layout of grid and
// navigator, the read-only list over the dialog's own dataset, the chosen row, and the double click
// that confirms only while OK is enabled.
#include "components/MemorySelectionDialog.h"

#include "QclTestSupport.h"
#include "components/QCLDialog.h"

namespace {

using namespace qcltest;
using vcl::Integer;

/// A memory selection dialog over three towns.
class MemorySelectionTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    Dialog = new qcl::TQvMemorySelectionDialog(nullptr);
    Dialog->SetCaption(u"Vyberte město");
    Dialog->dtMain->FieldDefs().Add(u"Name", vcl::ftWideString, 30);
    Dialog->dtMain->Open();
    for (const char16_t* town : {u"Brno", u"Olomouc", u"Praha"}) Dialog->dtMain->AppendRecord({vcl::Variant(town)});
    Dialog->dtMain->First();
  }
  void TearDown() override {
    Dialog->Free();
    QclFixture::TearDown();
  }
  /// Double-clicks grid row ARow once the dialog is shown.
  struct TDoubleClicker : vcl::TObject {
    vcl::THeadlessWindowSystem* Ws = nullptr;
    qcl::TQvMemorySelectionDialog* Dialog = nullptr;
    Integer Row = 2;
    bool DisableOK = false;
    void Activated(vcl::TObject*) {
      if (vcl::Screen()->ActiveCustomForm() != Dialog) return;
      if (DisableOK) Dialog->btnOK->SetEnabled(false);
      const vcl::TRect cell = Dialog->grdList->CellRect(1, Row);
      Ws->DoubleClick(Dialog->grdList->Handle(), {cell.Left + 5, cell.Top + 5});
      if (DisableOK) Ws->PressKey(vcl::VK_ESCAPE);
    }
  };
  Integer Show() { return qcl::QCLDialog::ShowModal(Dialog, static_cast<vcl::TCustomForm*>(nullptr)); }
  vcl::String Chosen() { return Dialog->dtMain->FieldByName(u"Name").AsString(); }

  qcl::TQvMemorySelectionDialog* Dialog = nullptr;
};

TEST_F(MemorySelectionTest, TheGridFillsTheClientAboveTheNavigatorWhichServesIt) {
  EXPECT_EQ(Dialog->ClientWidth(), 440);
  EXPECT_EQ(Dialog->ClientHeight(), 255);
  const vcl::TRect grid = Dialog->grdList->BoundsRect(), nav = Dialog->dbNavigator->BoundsRect();
  EXPECT_EQ(grid.Left, 5);
  EXPECT_EQ(grid.Top, 5);
  EXPECT_EQ(grid.Bottom, nav.Top);
  EXPECT_EQ(nav.Height(), 28);
  EXPECT_EQ(Dialog->dbNavigator->QvDBGrid(), Dialog->grdList);
  EXPECT_EQ(Dialog->dbNavigator->DataSource(), Dialog->dsMain);
  EXPECT_EQ(Dialog->dbNavigator->VisibleButtons(),
            qcl::NavButtons({qcl::qvnbFirst, qcl::qvnbPrior, qcl::qvnbNext, qcl::qvnbLast, qcl::qvnbFind}));
  EXPECT_TRUE(Dialog->grdList->ReadOnly());
  EXPECT_EQ(Dialog->grdList->Options() & qcl::TQvCustomSelectionDialog::kListOptions,
            qcl::TQvCustomSelectionDialog::kListOptions);
  EXPECT_TRUE(Dialog->dbNavigator->GetButton(qcl::qvnbFind)->Enabled());
  EXPECT_FALSE(Dialog->dbNavigator->GetButton(qcl::qvnbPrior)->Enabled()) << "on the first town";
}

TEST_F(MemorySelectionTest, KeysOrADoubleClickPickARowAndCancelKeepsNoChoice) {
  struct Case {
    const char* what;
    void (*script)(vcl::THeadlessWindowSystem&);
    Integer result;
    const char* chosen;
  };
  const Case cases[] = {
      {"Down and Enter", [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_DOWN); ws.PressKey(vcl::VK_RETURN); },
       vcl::mrOk, "Olomouc"},
      {"End and Enter", [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_END); ws.PressKey(vcl::VK_RETURN); },
       vcl::mrOk, "Praha"},
      {"Escape", [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_ESCAPE); }, vcl::mrCancel, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog->dtMain->First();
    Dialog->SetActiveControl(Dialog->grdList);  // OK took the focus when the last case closed
    c.script(ws);
    EXPECT_EQ(Show(), c.result);
    if (c.chosen) {
      EXPECT_EQ(U8(Chosen()), c.chosen);
    }
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(MemorySelectionTest, ADoubleClickConfirmsOnlyWhileOKIsEnabled) {
  TDoubleClicker clicker;
  clicker.Ws = &ws;
  clicker.Dialog = Dialog;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&clicker, &TDoubleClicker::Activated);
  EXPECT_EQ(Show(), vcl::mrOk);
  EXPECT_EQ(U8(Chosen()), "Olomouc");
  vcl::Application()->ProcessMessages();

  clicker.DisableOK = true;
  clicker.Row = 3;
  EXPECT_EQ(Show(), vcl::mrCancel) << "the double click did not close it";
  vcl::Screen()->OnActiveFormChange = nullptr;
}

}  // namespace
