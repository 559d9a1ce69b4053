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
    FDialog = new qcl::TQvMemorySelectionDialog(nullptr);
    FDialog->SetCaption(u"Vyberte město");
    FDialog->dtMain->FieldDefs().Add(u"Name", vcl::ftWideString, 30);
    FDialog->dtMain->Open();
    // Appending leaves the cursor on the last town, so First() below puts it back on Brno, the row
    // the tests start from.
    for (const char16_t* town : {u"Brno", u"Olomouc", u"Praha"}) FDialog->dtMain->AppendRecord({vcl::Variant(town)});
    FDialog->dtMain->First();
  }
  void TearDown() override {
    // The dialog has no owner, so it is freed here, while the window system of the base fixture
    // still stands.
    FDialog->Free();
    QclFixture::TearDown();
  }
  /// Double-clicks grid row ARow once the dialog is shown.
  struct TDoubleClicker : vcl::TObject {
    vcl::THeadlessWindowSystem* Ws = nullptr;
    qcl::TQvMemorySelectionDialog* Dialog = nullptr;
    // Grid rows count the title row as 0, so with the cursor's three towns in view 1 is Brno, 2 is
    // Olomouc and 3 is Praha.
    Integer Row = 2;
    bool DisableOK = false;
    void Activated(vcl::TObject*) {
      // The event also fires when another form, or none, becomes active; only the dialog's own
      // activation may send the click.
      if (vcl::Screen()->ActiveCustomForm() != Dialog) return;
      if (DisableOK) Dialog->btnOK->SetEnabled(false);
      const vcl::TRect cell = Dialog->grdList->CellRect(1, Row);
      Ws->DoubleClick(Dialog->grdList->Handle(), {cell.Left + 5, cell.Top + 5});
      // With OK disabled the double click leaves the modal loop running, so Escape has to end it
      // or Show() would not return.
      if (DisableOK) Ws->PressKey(vcl::VK_ESCAPE);
    }
  };
  Integer Show() { return qcl::QCLDialog::ShowModal(FDialog, static_cast<vcl::TCustomForm*>(nullptr)); }
  // The choice is simply the record the dataset's cursor stands on after the dialog closes.
  vcl::String Chosen() { return FDialog->dtMain->FieldByName(u"Name").AsString(); }

  qcl::TQvMemorySelectionDialog* FDialog = nullptr;
};

TEST_F(MemorySelectionTest, TheGridFillsTheClientAboveTheNavigatorWhichServesIt) {
  EXPECT_EQ(FDialog->ClientWidth(), 440);
  EXPECT_EQ(FDialog->ClientHeight(), 255);
  const vcl::TRect grid = FDialog->grdList->BoundsRect(), nav = FDialog->dbNavigator->BoundsRect();
  EXPECT_EQ(grid.Left, 5);
  EXPECT_EQ(grid.Top, 5);
  EXPECT_EQ(grid.Bottom, nav.Top);
  EXPECT_EQ(nav.Height(), 28);
  EXPECT_EQ(FDialog->dbNavigator->QvDBGrid(), FDialog->grdList);
  EXPECT_EQ(FDialog->dbNavigator->DataSource(), FDialog->dsMain);
  EXPECT_EQ(FDialog->dbNavigator->VisibleButtons(),
            qcl::NavButtons({qcl::qvnbFirst, qcl::qvnbPrior, qcl::qvnbNext, qcl::qvnbLast, qcl::qvnbFind}));
  EXPECT_TRUE(FDialog->grdList->ReadOnly());
  // Masking checks that every list option is set while letting the grid have others besides.
  EXPECT_EQ(FDialog->grdList->Options() & qcl::TQvCustomSelectionDialog::kListOptions,
            qcl::TQvCustomSelectionDialog::kListOptions);
  EXPECT_TRUE(FDialog->dbNavigator->GetButton(qcl::qvnbFind)->Enabled());
  EXPECT_FALSE(FDialog->dbNavigator->GetButton(qcl::qvnbPrior)->Enabled()) << "on the first town";
}

TEST_F(MemorySelectionTest, KeysOrADoubleClickPickARowAndCancelKeepsNoChoice) {
  struct Case {
    const char* what;
    void (*script)(vcl::THeadlessWindowSystem&);
    Integer result;
    // Null skips the check of the chosen row, as for Escape, where only the modal result counts.
    const char* chosen;
  };
  const Case cases[] = {
      {"Down and Enter", [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_DOWN); AWs.PressKey(vcl::VK_RETURN); },
       vcl::mrOk, "Olomouc"},
      {"End and Enter", [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_END); AWs.PressKey(vcl::VK_RETURN); },
       vcl::mrOk, "Praha"},
      {"Escape", [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_ESCAPE); }, vcl::mrCancel, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one dialog and dataset, so each starts again from Brno: Down then gives
    // Olomouc, End gives Praha.
    FDialog->dtMain->First();
    FDialog->SetActiveControl(FDialog->grdList);  // OK took the focus when the last case closed
    // The keys are queued before Show() because it blocks until the dialog closes.
    c.script(FWs);
    EXPECT_EQ(Show(), c.result);
    if (c.chosen) {
      EXPECT_EQ(U8(Chosen()), c.chosen);
    }
    // Handles input left over after the dialog closed, so that it cannot leak into the next case.
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(MemorySelectionTest, ADoubleClickConfirmsOnlyWhileOKIsEnabled) {
  TDoubleClicker clicker;
  clicker.Ws = &FWs;
  clicker.Dialog = FDialog;
  // The click needs a visible grid, so it is sent from the activation event inside the modal loop.
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&clicker, &TDoubleClicker::Activated);
  EXPECT_EQ(Show(), vcl::mrOk);
  EXPECT_EQ(U8(Chosen()), "Olomouc");
  vcl::Application()->ProcessMessages();

  clicker.DisableOK = true;
  clicker.Row = 3;
  // Had the double click on Praha confirmed, the result would be mrOk; mrCancel shows that Escape
  // closed the dialog.
  EXPECT_EQ(Show(), vcl::mrCancel) << "the double click did not close it";
  // The handler points at the local clicker, so it is removed before that object goes out of
  // scope.
  vcl::Screen()->OnActiveFormChange = nullptr;
}

}  // namespace
