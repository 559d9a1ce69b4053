// The drop-down list, the page control, the folder edit and the folder dialog on the headless
// window system, driven by scripted keys and clicks.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CheckingDataSet.h"
#include "QclTestSupport.h"
#include "TestTempFolder.h"
#include "components/FolderDialog.h"
#include "components/QvComboBox.h"
#include "components/QvEdit.h"
#include "components/QvPageControl.h"
#include "datasets/DBLinks.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;
namespace fs = std::filesystem;

/// A shown form with the controls under test; counts the changes the user makes.
class ControlsTest : public QclFixture {
 protected:
  // Created without an owner, so TearDown has to free it. The controls in the tests name this form
  // as their owner and go with it, which is why most tests free nothing themselves.
  vcl::TForm* FForm = nullptr;
  // Counts OnChange events in the list tests and picker runs in the folder button test, so each
  // case sets it back to 0 before sending its input.
  int FChanges = 0;
  void SetUp() override {
    QclFixture::SetUp();
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // The form goes before the base fixture is torn down, the reverse of the order in SetUp.
    FForm->Free();
    QclFixture::TearDown();
  }

 public:
  // The handlers are public because a TEST_F body belongs to a class derived from this one, and
  // &ControlsTest::Changed written there would not compile for a protected member.
  void Changed(vcl::TObject*) { ++FChanges; }
  void Clicked(vcl::TObject*) { ++clicks; }
  void BeforeDialog(vcl::TObject*, vcl::String&, bool& Action) {
    ++FChanges;
    // Action is passed by reference; clearing it keeps the picker from opening, so the script
    // needs no further keys to close one.
    Action = false;
  }
  int clicks = 0;

 protected:
  // Scripted keys name no target control, so the focus decides who gets them. The form is shown
  // first because a control on a hidden form cannot take the focus, and the messages this causes
  // are handled before a test sends its input.
  void ShowFocused(vcl::TWinControl* AControl) {
    FForm->Show();
    AControl->SetFocus();
    vcl::Application()->ProcessMessages();
  }
};

// Each case sets a start index, sends its keys and then its text to the closed list, and compares
// the final index and the number of OnChange events. On a closed list each step that moves the
// selection is a change of its own: from 1, Down, Down, Up goes 2, 3, 2, which makes three
// changes.
TEST_F(ControlsTest, TheDropDownListSelectsWithKeysWithinItsItemsAndTellsEachChange) {
  struct Case {
    const char* what;
    // An index into the four items, 0 to 3, or -1 for no selection.
    Integer start;
    std::vector<vcl::Word> keys;
    const char16_t* typed;
    Integer index;
    // Counts real moves, not keys: Down on the last item is one key and no change, while Page Down
    // from 0 to 3 is one change.
    int changes;
  };
  const Case cases[] = {
      {"Down from nothing selects the first", -1, {vcl::VK_DOWN}, u"", 0, 1},
      {"Down and Up step", 1, {vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_UP}, u"", 2, 3},
      {"Down stops at the last without a change", 3, {vcl::VK_DOWN}, u"", 3, 0},
      {"Up stops at the first", 0, {vcl::VK_UP, vcl::VK_LEFT}, u"", 0, 0},
      {"End and Home", 1, {vcl::VK_END, vcl::VK_HOME}, u"", 0, 2},
      {"Page Down stops at the last", 0, {vcl::VK_NEXT}, u"", 3, 1},
      {"a letter finds the next item starting with it, round the list", 2, {}, u"p", 0, 1},
      {"the same letter again goes on to the next", 0, {}, u"pp", 0, 2},
      {"a letter no item starts with changes nothing", 1, {}, u"x", 1, 0},
  };
  auto* box = new qcl::TQvComboBox(FForm);
  box->SetStyle(qcl::csDropDownList);
  box->SetParent(FForm);
  // The order fixes the indexes in the table. Two items start with P, at 0 and 1, so "p" typed at
  // 2 passes Archivovat and comes round to 0, and "pp" typed at 0 goes to 1 and back to 0. The
  // text is also given as the value, which lets the value checks below use the same words.
  for (const char16_t* t : {u"Ponechat", u"Přesunout", u"Smazat", u"Archivovat"}) box->AddItem(t, t);
  box->OnChange = vcl::TNotifyEvent(this, &ControlsTest::Changed);
  ShowFocused(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->SetItemIndex(c.start);
    FChanges = 0;
    for (vcl::Word key : c.keys) FWs.PressKey(key);
    FWs.TypeText(c.typed);
    // The input waits in the queue until here, so the keys and the text are handled in the order
    // they were sent.
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->ItemIndex(), c.index);
    EXPECT_EQ(FChanges, c.changes);
  }
  // Setting in code tells nothing; values map both ways; an index outside selects nothing.
  FChanges = 0;
  box->SetSelectedValue(u"Smazat");
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(U8(box->SelectedValue()), "Smazat");
  box->SetItemIndex(7);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(U8(box->SelectedText()), "");
  EXPECT_EQ(FChanges, 0);
  // With four items, 4 is the first index past the end. Reading an item there raises an error,
  // unlike setting the item index, which falls back to -1.
  EXPECT_THROW(box->Item(4), vcl::EListError);
}

// While the list is shown, Down moves a mark in it and leaves ItemIndex alone until the item is
// taken. That is why Down twice and Enter count as one change here, where the closed list would
// report two.
TEST_F(ControlsTest, TheDroppedDownListTakesItsItemOnEnterOrAClickAndNothingOnEscapeOrLeaving) {
  auto* box = new qcl::TQvComboBox(FForm);
  box->SetStyle(qcl::csDropDownList);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  for (const char16_t* t : {u"Ponechat", u"Přesunout", u"Smazat", u"Archivovat"}) box->AddItem(t);
  box->OnChange = vcl::TNotifyEvent(this, &ControlsTest::Changed);
  // The button serves two checks: it gives Tab a place to move the focus to, and its click count
  // shows whether Enter got past the list.
  auto* other = new vcl::TButton(FForm);
  other->SetParent(FForm);
  other->SetBounds(8, 40, 75, 25);
  other->SetDefault(true);  // Enter in the list must not reach it
  other->OnClick = vcl::TNotifyEvent(this, &ControlsTest::Clicked);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything; the window system and the
    // box are handed in as arguments.
    void (*script)(vcl::THeadlessWindowSystem&, qcl::TQvComboBox*);
    Integer index;
    int changes;
    bool droppedDown;
  };
  const Case cases[] = {
      {"a click drops down, Down twice and Enter take the item",
       [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox* ABox) {
         // The point {20, 10} lies inside the 150 by 21 box.
         AWs.Click(ABox->Handle(), {20, 10});
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       2, 1, false},
      {"F4, End and Enter", [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox*) {
         AWs.PressKey(vcl::VK_F4);
         AWs.PressKey(vcl::VK_END);
         AWs.PressKey(vcl::VK_RETURN);
       }, 3, 1, false},
      {"Alt+Down, Down and Escape change nothing", [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox*) {
         AWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_ESCAPE);
       }, 0, 0, false},
      {"a letter takes its item at once, the list staying shown", [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox*) {
         AWs.PressKey(vcl::VK_F4);
         // Unlike Down, a letter changes the item even while the list is shown: from 0 the index
         // goes to 2 with one change, before any Enter.
         AWs.TypeText(u"s");
       }, 2, 1, true},
      {"a second click closes without a change", [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox* ABox) {
         AWs.Click(ABox->Handle(), {20, 10});
         AWs.PressKey(vcl::VK_DOWN);
         AWs.Click(ABox->Handle(), {20, 10});
       }, 0, 0, false},
      {"Tab away closes without a change", [](vcl::THeadlessWindowSystem& AWs, qcl::TQvComboBox*) {
         AWs.PressKey(vcl::VK_F4);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_TAB);
       }, 0, 0, false},
  };
  FForm->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The letter case ends with its list still shown, so the list is closed before the index is
    // set back to 0.
    box->CloseUp(false);
    box->SetItemIndex(0);
    // The Tab case leaves the focus elsewhere, and the F4 and Alt+Down scripts rely on the box
    // having it.
    box->SetFocus();
    vcl::Application()->ProcessMessages();
    FChanges = clicks = 0;
    c.script(FWs, box);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->ItemIndex(), c.index);
    EXPECT_EQ(FChanges, c.changes);
    EXPECT_EQ(box->DroppedDown(), c.droppedDown);
    EXPECT_EQ(clicks, 0) << "the form's default button stays out of it";
  }
  box->SetItemIndex(1);
  // True asks for the marked item to be taken, which has to have no effect when no list is shown.
  box->CloseUp(true);
  EXPECT_EQ(box->ItemIndex(), 1) << "closing a list that is not shown takes nothing";
}

TEST_F(ControlsTest, ThePageControlShowsOnlyTheActivePageAndSkipsHiddenTabs) {
  auto* pages = new qcl::TQvPageControl(FForm);
  pages->SetParent(FForm);
  pages->SetAlign(vcl::alClient);
  qcl::TQvTabSheet* sheet[3];
  const char16_t* captions[] = {u"&První", u"&Druhá", u"&Třetí"};
  for (int i = 0; i < 3; ++i) {
    sheet[i] = new qcl::TQvTabSheet(FForm);
    // Joining the page control adds the sheet as its next page, so the loop order is the tab
    // order.
    sheet[i]->SetPageControl(pages);
    sheet[i]->SetCaption(captions[i]);
  }
  EXPECT_EQ(pages->ActivePage(), sheet[0]) << "the first page inserted is shown";
  // Hiding the middle tab puts a gap between pages 0 and 2 that the arrow keys have to step over
  // in both directions.
  sheet[1]->SetTabVisible(false);
  ShowFocused(pages);
  FWs.PressKey(vcl::VK_RIGHT);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->ActivePage(), sheet[2]) << "Right skips the hidden tab";
  EXPECT_FALSE(sheet[0]->Visible());
  EXPECT_TRUE(sheet[2]->Visible());
  FWs.PressKey(vcl::VK_LEFT);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->ActivePage(), sheet[0]) << "and Left back";
  // A hidden tab takes no room in the row, so it has no area a click could hit.
  EXPECT_TRUE(pages->TabRect(sheet[1]).IsEmpty());
  // A click on a tab activates its page; the page fills the area below the tabs, within its margins.
  const vcl::TRect tab = pages->TabRect(sheet[2]);
  // The middle of the tab is computed from its rectangle, so the click does not depend on the
  // caption widths.
  FWs.Click(pages->Handle(), vcl::TPoint{(tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->ActivePage(), sheet[2]);
  const vcl::TRect area = pages->DisplayRect();
  // The margin is 6 pixels at the left, right and bottom and none at the top, next to the tabs. An
  // area from 0 to 400 across would give a page from 6 to 394.
  EXPECT_EQ(sheet[2]->BoundsRect(), (vcl::TRect{area.Left + 6, area.Top, area.Right - 6, area.Bottom - 6}));
  // Comparing with Top + 1 lets the tab touch the page but not overlap it.
  EXPECT_LT(tab.Bottom, sheet[2]->Top() + 1);
  // Hiding the active page's tab shows the next that has one; freeing a page takes it out.
  sheet[2]->SetTabVisible(false);
  // Page 1 was hidden earlier and page 2 just now, so page 0 is the one left with a tab.
  EXPECT_EQ(pages->ActivePage(), sheet[0]);
  sheet[0]->Free();
  // Two pages still belong to the control, but both have hidden tabs, so the count stays above
  // zero while no page is active.
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), nullptr) << "no page with a visible tab is left";
}

// Each case tries both ways to start the picker, Alt+Down and a click on the button's glyph, so a
// writable edit gives 2 runs and the others 0.
TEST_F(ControlsTest, TheFolderButtonRunsOnlyForAWritableEdit) {
  struct Case {
    const char* what;
    bool readOnly, enabled;
    int runs;
  };
  const Case cases[] = {
      {"writable", false, true, 2},
      {"read-only", true, true, 0},
      {"disabled", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = new qcl::TQvDirectoryEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(8, 8, 200, 21);
    edit->SetText(u"/tmp");
    // Each run of the folder picker is counted and vetoed before it opens.
    edit->OnBeforeDialog = qcl::TQCLFileEditDialogEvent(this, &ControlsTest::BeforeDialog);
    edit->SetReadOnly(c.readOnly);
    edit->SetEnabled(c.enabled);
    if (c.enabled) {
      ShowFocused(edit);
    } else {
      // A disabled control cannot take the focus, so here the form is shown without setting it.
      FForm->Show();
    }
    FChanges = 0;
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    // The glyph has a window handle of its own, and the click goes to that window rather than to
    // the edit.
    FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FChanges, c.runs);
    EXPECT_EQ(edit->Button()->Glyph()->Left() + edit->Button()->Glyph()->Width(), edit->ClientWidth())
        << "the button stands at the right edge of the client area";
    // This looks at read-only alone. In the disabled case the button still reports itself enabled,
    // and yet the run count has to be 0.
    EXPECT_EQ(edit->Button()->Enabled(), !c.readOnly) << "the button follows the read-only state";
    // The next case puts its edit at the same place, so this one is removed first.
    edit->Free();
  }
}

// SelectFolder does not return until the dialog closes, so each script queues its keys beforehand
// and the dialog consumes them once it runs. A script therefore has to end with a key that closes
// the dialog.
TEST_F(ControlsTest, TheFolderDialogOpensSubFoldersAndChoosesTheSelectedOne) {
  const mirvanetest::TempFolder folders("mv-folders-");
  const fs::path root = folders.Path();
  fs::create_directories(root / "bank" / "in");
  fs::create_directories(root / "bank" / "out");
  fs::create_directories(root / "other");
  fs::create_directories(root / "bank" / ".git");  // hidden: never listed
  // "ČESKE" in code page 1250, listed last.
  fs::create_directories(root / "bank" / (std::string(1, '\xC8') + "ESKE"));
  // A plain file beside the folders, there to show that files are not listed.
  std::ofstream(root / "bank" / "note.txt") << "";
  const String start = vcl::Utf8ToString((root / "bank").string());
  struct Case {
    const char* what;
    void (*script)(vcl::THeadlessWindowSystem&);
    bool result;
    // Empty stands for root itself. For the cancelled cases it is "bank", because the folder
    // passed in has to come back unchanged.
    std::string chosen;  // relative to root
  };
  const Case cases[] = {
      {"Down past \"..\" to the first sub-folder, Enter opens it, Enter with nothing selected chooses it",
       [](vcl::THeadlessWindowSystem& AWs) {
         // The dialog starts in bank with nothing selected, and its list reads "..", "in", "out"
         // and the oddly named folder, at 0 to 3. The first Down lands on "..", the second on
         // "in".
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, "bank/in"},
      {"Enter on \"..\" goes up",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, ""},
      {"a double click opens the folder under the mouse",
       [](vcl::THeadlessWindowSystem& AWs) {
         // The list does not exist until SelectFolder has opened the dialog, so looking it up and
         // clicking are put off until then. Capturing AWs by reference is fine because it refers
         // to the fixture's window system, which outlives the script.
         Later([&AWs] {
           auto* list = dynamic_cast<qcl::TQvFolderDialog*>(vcl::Screen()->ActiveCustomForm())->lbFolders;
           AWs.DoubleClick(list->Handle(), {5, list->ItemRect(2).Top + 3});  // "out"
           AWs.PressKey(vcl::VK_RETURN);
         });
       },
       true, "bank/out"},
      {"a relative path typed into the path field opens with Enter",
       [](vcl::THeadlessWindowSystem& AWs) {
         // Shift+Tab goes back from the list to the path field. The typed path is taken from the
         // folder shown, so "../other" in bank leads to root/other; the first Enter opens it and
         // the second chooses it.
         AWs.PressKey(vcl::VK_TAB, vcl::ssShift);
         AWs.TypeText(u"../other");
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, "other"},
      {"\"..\" opened with Right goes up; nothing selected chooses the folder shown",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RIGHT);
         AWs.PressKey(vcl::VK_RETURN);
       },
       true, ""},
      {"Escape cancels", [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_ESCAPE); }, false,
       "bank"},
      // A folder named in another code page is listed with U+FFFD for its bytes, a name that leads
      // nowhere: opening or choosing it says why (Enter closes the message) and the dialog stays.
      {"a folder whose name is not UTF-8 text, opened with Enter, is refused for its name",
       [](vcl::THeadlessWindowSystem& AWs) {
         // Four Downs from no selection reach index 3, the folder with the unreadable name.
         for (int i = 0; i < 4; ++i) AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
         // This Enter closes the message, and the Escape after it cancels the dialog, which is
         // still open on bank.
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_ESCAPE);
       },
       false, "bank"},
      {"a folder whose name is not UTF-8 text, chosen with OK, is refused for its name",
       [](vcl::THeadlessWindowSystem& AWs) {
         for (int i = 0; i < 4; ++i) AWs.PressKey(vcl::VK_DOWN);
         // Tab leaves the list for the OK button, so the next Enter chooses the selected folder
         // instead of opening it.
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_ESCAPE);
       },
       false, "bank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script(FWs);
    // A fresh copy for each case, since SelectFolder writes its result into the variable.
    String folder = start;
    EXPECT_EQ(qcl::SelectFolder(nullptr, u"Vyberte složku", folder), c.result);
    EXPECT_EQ(U8(folder), c.chosen.empty() ? root.string() : (root / c.chosen).string());
    vcl::Application()->ProcessMessages();
  }
  qcl::TQvFolderDialog dialog(nullptr);
  // Neither "gone" nor "deeper" exists, so the dialog has to climb two levels to reach bank.
  dialog.SetFolder(vcl::Utf8ToString((root / "bank" / "gone" / "deeper").string()));
  EXPECT_EQ(U8(dialog.Folder()), (root / "bank").string()) << "a missing folder shows its nearest parent";
  std::vector<std::string> listed;
  for (Integer i = 0; i < dialog.lbFolders->Items()->Count(); ++i) listed.push_back(U8(dialog.lbFolders->Items()->Strings(i)));
  EXPECT_EQ(listed, (std::vector<std::string>{"..", "in", "out", "\uFFFDESKE"}))
      << "folders only, hidden ones left out";
  EXPECT_EQ(U8(dialog.edFolder->Text()), (root / "bank").string()) << "the path field shows the folder";
  // A typed path that exists is chosen as it is; one that does not keeps the dialog open on its
  // nearest existing parent.
  dialog.edFolder->SetText(vcl::Utf8ToString((root / "other").string() + "/"));
  EXPECT_EQ(U8(dialog.ChosenFolder()), (root / "other").string());
  // Taken from bank, "in" exists and "missing" does not, so the nearest existing parent is
  // bank/in.
  dialog.edFolder->SetText(u"in/missing");
  // Sets the result that OK would give, so CloseQuery checks the path without the dialog being
  // run.
  dialog.SetModalResult(vcl::mrOk);
  EXPECT_FALSE(dialog.CloseQuery());
  EXPECT_EQ(U8(dialog.Folder()), (root / "bank" / "in").string());
  EXPECT_EQ(U8(dialog.edFolder->Text()), (root / "bank" / "in").string());
  // The refusal above replaced the typed path with bank/in, so the same question now succeeds.
  EXPECT_TRUE(dialog.CloseQuery()) << "the path shown is a folder";
}

// The folder edit's button opens the picker at the folder the edit names, blanks around it or not
// (it opened the working folder for " /srv/bank"), or at its nearest existing parent; a path typed
// into the picker's path field lists its folder as soon as it names one, before Enter.
TEST_F(ControlsTest, TheFolderPickerStartsAtTheEditsFolderAndItsListFollowsATypedPath) {
  const mirvanetest::TempFolder folders("mv-picker-");
  const fs::path root = folders.Path();
  fs::create_directories(root / "bank" / "in");
  fs::create_directories(root / "other" / "2024");
  fs::create_directories(root / "other" / "2025");
  const struct {
    const char* What;
    std::string Text;
    fs::path Starts;
  } starts[] = {
      {"the folder", (root / "bank").string(), root / "bank"},
      {"blanks around it", "  " + (root / "bank" / "in").string() + " ", root / "bank" / "in"},
      {"a missing folder", " " + (root / "bank" / "gone" / "deeper").string(), root / "bank"},
  };
  auto* edit = new qcl::TQvDirectoryEdit(FForm);
  edit->SetParent(FForm);
  edit->SetBounds(8, 8, 300, 21);
  for (const auto& c : starts) {
    SCOPED_TRACE(c.What);
    edit->SetText(vcl::Utf8ToString(c.Text));
    ShowFocused(edit);
    // Stays empty if no picker appears, so the comparison below fails with a clear message instead
    // of the test crashing on a null pointer.
    std::string opened;
    // Queued before Alt+Down because the picker holds up the test until it closes: this step has
    // to read its folder and send the Escape from inside.
    Later([&] {
      auto* picker = dynamic_cast<qcl::TQvFolderDialog*>(vcl::Screen()->ActiveCustomForm());
      if (picker) opened = U8(picker->Folder());
      FWs.PressKey(vcl::VK_ESCAPE);
    });
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(opened, c.Starts.string());
  }

  // Shown with Show rather than run as a modal dialog, so the test can look at the list between
  // pieces of typed text.
  qcl::TQvFolderDialog dialog(nullptr);
  dialog.SetFolder(vcl::Utf8ToString((root / "bank").string()));
  dialog.Show();
  dialog.edFolder->SetFocus();
  vcl::Application()->ProcessMessages();
  // Reads the list anew on each call, as its content changes while the path is typed.
  const auto listed = [&] {
    std::vector<std::string> names;
    for (Integer i = 0; i < dialog.lbFolders->Items()->Count(); ++i)
      names.push_back(U8(dialog.lbFolders->Items()->Strings(i)));
    return names;
  };
  FWs.TypeText(u"../other");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(dialog.edFolder->Text()), "../other") << "the field stays as typed";
  EXPECT_EQ(U8(dialog.Folder()), (root / "other").string());
  EXPECT_EQ(listed(), (std::vector<std::string>{"..", "2024", "2025"}));
  FWs.TypeText(u"/20");  // no folder of that name: the list stays
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(listed(), (std::vector<std::string>{"..", "2024", "2025"}));
  // Completes the text to "../other/2024", which exists and has no sub-folders, leaving just "..".
  FWs.TypeText(u"24");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(listed(), (std::vector<std::string>{".."}));
  // Enter opens the typed folder: its path is shown whole and the dialog stays.
  FWs.PressKey(vcl::VK_RETURN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(dialog.edFolder->Text()), (root / "other" / "2024").string());
  EXPECT_TRUE(dialog.Showing());
  dialog.Hide();
}

}  // namespace

namespace {

using qcltest::TCheckingData;

// The same typing is tried on a plain edit without a data source and then on both kinds of edit
// bound to the field. The data set here refuses the digit, and it records each character it is
// asked about.
TEST_F(ControlsTest, ABoundEditTakesOnlyTheCharactersTheDataSetAccepts) {
  TCheckingData data(u"Name");
  vcl::TDataSource source;
  source.SetDataSet(&data);
  auto* edit = new qcl::TQvEdit(FForm);
  edit->SetParent(FForm);
  auto* folder = new qcl::TQvDirectoryEdit(FForm);
  folder->SetParent(FForm);
  folder->SetTop(40);
  FForm->Show();
  // Unbound: every character.
  edit->SetFocus();
  FWs.TypeText(u"a1");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(edit->Text()), "a1");
  // Without a data source the edit does not consult the data set at all.
  EXPECT_TRUE(data.Asked.empty());
  // Both controls are handled through their common base class, so the check covers the shared
  // behaviour.
  for (qcl::TQCLCustEdit* e : std::initializer_list<qcl::TQCLCustEdit*>{edit, folder}) {
    e->SetText(u"");
    e->SetDataSource(&source);
    e->SetDataField(u"Name");
    e->SetFocus();
    // Cleared after the binding and the focus change, so that just the typed characters are
    // counted.
    data.Asked.clear();
    FWs.TypeText(u"b2c");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(U8(e->Text()), "bc");
    // The refused "2" was asked about as well: three questions, two characters kept.
    EXPECT_EQ(data.Asked.size(), 3u);
  }
}

}  // namespace
