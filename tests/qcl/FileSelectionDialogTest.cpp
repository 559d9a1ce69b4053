// The file-selection dialog on the headless window system.
#include "qcl/FileSelectionDialog.h"

#include "QclTestSupport.h"
#include "vcl/SysUtils.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class FileSelectionTest : public QclFixture {
 protected:
  // Deliberately out of order and in mixed case: the dialog sorts by name, case ignored.
  const std::vector<qcl::TQvFileSelectionRow> items = {
      {u"c.TXT", u"Ze dne: 03.03.2024"}, {u"A.txt", u"Ze dne: 01.03.2024"}, {u"b.TXT", u"Ze dne: 02.03.2024"}};


 public:
  /// The list of the dialog being shown.
  qcl::TQvFileList* List() {
    auto* dialog = Shown<qcl::TQvFileSelectionDialog>();
    return dialog ? dialog->grdList : nullptr;
  }
};

// The result is an index into items, not a row of the sorted list. In name order the rows are
// A.txt, b.TXT, c.TXT, which are indexes 1, 2 and 0, so Enter on the first row gives 1.
TEST_F(FileSelectionTest, KeysAndClicksPickAFileAndTheIndexIsTheCallers) {
  struct Case {
    const char* what;
    const char16_t* defaultFile;
    // A plain function pointer: the lambdas capture nothing and get the window system as a
    // parameter.
    void (*script)(vcl::THeadlessWindowSystem&);
    Integer result;  // index into items
  };
  const Case cases[] = {
      {"Enter takes the first in name order", u"",
       [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_RETURN); }, 1},
      {"Down and Enter take the second", u"",
       [](vcl::THeadlessWindowSystem& ws) {
         ws.PressKey(vcl::VK_DOWN);
         ws.PressKey(vcl::VK_RETURN);
       },
       2},
      {"the default file is selected at first", u"c.TXT",
       [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_RETURN); }, 0},
      {"a default that matches only without case is not taken", u"C.TXT",
       [](vcl::THeadlessWindowSystem& ws) { ws.PressKey(vcl::VK_RETURN); }, 1},
      {"End goes to the last, Home back to the first", u"",
       [](vcl::THeadlessWindowSystem& ws) {
         // End selects c.TXT, Home goes back to A.txt and Down moves to b.TXT, index 2. Were Home
         // ignored, Down from the last row could not lead to b.TXT.
         ws.PressKey(vcl::VK_END);
         ws.PressKey(vcl::VK_HOME);
         ws.PressKey(vcl::VK_DOWN);
         ws.PressKey(vcl::VK_RETURN);
       },
       2},
      {"Escape cancels even with a row selected", u"",
       [](vcl::THeadlessWindowSystem& ws) {
         ws.PressKey(vcl::VK_DOWN);
         ws.PressKey(vcl::VK_ESCAPE);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are sent before the dialog exists, because ExecuteFileSelection hands control back
    // only with its result. They wait in the window system until the dialog reads them.
    c.script(ws);
    EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Vyberte prosím soubor výpisu", u"/in/", items, true, c.defaultFile),
              c.result);
    // Handles messages still pending after the dialog has closed, so that they don't reach the
    // next case.
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(FileSelectionTest, ADoubleClickOnARowConfirmsIt) {
  // Derives from TObject because a TNotifyEvent binds an object and one of its methods.
  struct TClicker : vcl::TObject {
    vcl::THeadlessWindowSystem* Ws = nullptr;
    FileSelectionTest* Test = nullptr;
    // A double click needs the handle of the list, so it can't be sent ahead like a key; it is
    // sent once the dialog becomes the active form.
    void Activated(vcl::TObject*) {
      qcl::TQvFileList* list = Test->List();
      // The third row in name order (c.TXT), below the title row.
      Ws->DoubleClick(list->Handle(), {20, qcl::TQvFileList::kTitleHeight + 2 * qcl::TQvFileList::kRowHeight + 5});
    }
  } clicker;
  clicker.Ws = &ws;
  clicker.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&clicker, &TClicker::Activated);
  const Integer chosen = qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, u"");
  // The event points at a local object, so it is cleared before clicker goes out of scope.
  vcl::Screen()->OnActiveFormChange = nullptr;
  EXPECT_EQ(chosen, 0);
}

// Three calls share params. The first resizes the dialog and is cancelled, the second only records
// how it opens, and the third starts from a Left that was changed by hand.
TEST_F(FileSelectionTest, TheLayoutIsKeptInTheCallersListFromOneCallToTheNext) {
  struct TUser : vcl::TObject {
    FileSelectionTest* Test = nullptr;
    bool Resize = false;
    vcl::TRect Seen;
    Integer SeenNameWidth = 0;
    void Activated(vcl::TObject*) {
      auto* dialog = Test->Shown<qcl::TQvFileSelectionDialog>();
      // Without a dialog among the screen's forms there is nothing to record, and Seen keeps the
      // values of the last one.
      if (!dialog) return;
      // Read before the resize below, so Seen holds the bounds the dialog opened with.
      Seen = dialog->BoundsRect();
      SeenNameWidth = dialog->grdList->NameColumnWidth();
      if (Resize) {
        dialog->SetBounds(100, 80, 600, 400);
        dialog->grdList->SetNameColumnWidth(250);
      }
    }
  } user;
  user.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&user, &TUser::Activated);
  core::TQvParameters params;
  user.Resize = true;
  ws.PressKey(vcl::VK_ESCAPE);  // a cancelled dialog keeps its layout too
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, u"", &params), -1);
  core::TQvParameter* layout = params.ParamByName(u"FileSelDialogForm");
  // Fatal, because layout is dereferenced from here on.
  ASSERT_NE(layout, nullptr);
  const core::TQvParameters* list = layout->AsList();
  // The default of -1 differs from each expected value, so a missing entry fails the check too.
  EXPECT_EQ(list->ParamAsInteger(u"Left", -1), 100);
  EXPECT_EQ(list->ParamAsInteger(u"Top", -1), 80);
  EXPECT_EQ(list->ParamAsInteger(u"Width", -1), 600);
  EXPECT_EQ(list->ParamAsInteger(u"Height", -1), 400);
  EXPECT_EQ(list->ParamAsInteger(u"State", -1), 0);
  // GridColumns is a text that begins with the width of the name column and a semicolon; only that
  // first part is compared.
  EXPECT_EQ(U8(list->ParamAsString(u"GridColumns", u"")).substr(0, 4), "250;");

  // From now on the handler only observes, so the bounds and the width it sees must come from
  // params.
  user.Resize = false;
  vcl::Application()->ProcessMessages();
  ws.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, u"", &params), 1);
  EXPECT_EQ(user.Seen, vcl::Bounds(100, 80, 600, 400)) << "the second call opens where the first closed";
  EXPECT_EQ(user.SeenNameWidth, 250);

  // A layout that puts the dialog off the screen is brought back onto the work area.
  layout->AsList()->ParamByName(u"Left")->SetAsInteger(5000);
  vcl::Application()->ProcessMessages();
  ws.PressKey(vcl::VK_RETURN);
  qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, u"", &params);
  // With a Left of 5000 and a width of 600 the right edge would lie at 5600; the dialog is
  // expected to end exactly at the right edge of the work area.
  EXPECT_EQ(user.Seen.Right, ws.WorkArea().Right);
  vcl::Screen()->OnActiveFormChange = nullptr;
}

TEST_F(FileSelectionTest, AnEmptyListIsNotShownAndTheDescriptionColumnIsOptional) {
  // An empty list gives the same -1 as a cancelled dialog.
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", {}, true, u""), -1);
  EXPECT_TRUE(ws.WindowEvents().empty()) << "no window for an empty list";

  // Shown directly, not through ExecuteFileSelection, so that the test can change the list and
  // read the paint log while the dialog is open.
  qcl::TQvFileSelectionDialog dialog(nullptr);
  dialog.grdList->SetRows(items);
  dialog.grdList->SetShowDescription(false);
  dialog.Show();
  vcl::Application()->ProcessMessages();
  // Without descriptions the title row has one column: no "Popis" is painted.
  bool popis = false;
  for (const String& op : ws.PaintLog()) popis = popis || op.find(u"Popis") != String::npos;
  EXPECT_FALSE(popis);
  dialog.grdList->SetShowDescription(true);
  vcl::Application()->ProcessMessages();
  // popis is still false if the check above held, so a match now can only come from painting done
  // after the column was switched on.
  for (const String& op : ws.PaintLog()) popis = popis || op.find(u"Popis") != String::npos;
  EXPECT_TRUE(popis);
  dialog.Hide();
}

TEST_F(FileSelectionTest, TheSelectionStaysInViewInALongList) {
  std::vector<qcl::TQvFileSelectionRow> many;
  // Numbering from 100 gives names of equal length, f100 to f139, so name order equals the order
  // of creation and row i is item i.
  for (int i = 0; i < 40; ++i) many.push_back({u"f" + vcl::IntToStr(100 + i) + u".TXT", u""});
  qcl::TQvFileSelectionDialog dialog(nullptr);
  dialog.grdList->SetRows(many);
  dialog.Show();
  vcl::Application()->ProcessMessages();
  const Integer visible = dialog.grdList->VisibleRows();
  // If all rows fitted, nothing would scroll and the checks below would mean nothing.
  ASSERT_LT(visible, 40);
  dialog.grdList->SetRow(39);
  // Scrolling down stops as soon as the row is the last visible one: 39 - visible + 1. With 10
  // visible rows the top row would be 30.
  EXPECT_EQ(dialog.grdList->TopRow(), 40 - visible);
  dialog.grdList->SetRow(3);
  // Scrolling up puts the selected row at the top.
  EXPECT_EQ(dialog.grdList->TopRow(), 3);
  // RowAt takes a height in pixels and counts from the scrolled top row, so the first row under
  // the title is 3, not 0.
  EXPECT_EQ(dialog.grdList->RowAt(qcl::TQvFileList::kTitleHeight + 1), 3);
  EXPECT_EQ(dialog.grdList->RowAt(1), -1) << "the title row is no row";
  dialog.Hide();
}

}  // namespace
