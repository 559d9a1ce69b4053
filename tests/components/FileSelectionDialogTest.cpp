// The file-selection dialog on the headless window system: its data grid over the in-memory dataset
// and the navigator below it.
#include "TestTempFolder.h"
#include "components/FileSelectionDialog.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>

#include "QclTestSupport.h"
#include "base/SysUtils.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class FileSelectionTest : public QclFixture {
 protected:
  // Deliberately out of order and in mixed case: the dialog sorts by name, case ignored.
  const std::vector<qcl::TQvFileSelectionRow> FItems = {
      {u"c.TXT", u"Ze dne: 03.03.2024"}, {u"A.txt", u"Ze dne: 01.03.2024"}, {u"b.TXT", u"Ze dne: 02.03.2024"}};


 public:
  /// The list of the dialog being shown.
  qcl::TQCLDBGrid* List() {
    auto* dialog = Shown<qcl::TQvFileSelectionDialog>();
    return dialog ? dialog->grdList : nullptr;
  }
};

TEST_F(FileSelectionTest, KeysAndClicksPickAFileAndTheIndexIsTheCallers) {
  struct Case {
    const char* what;
    const char16_t* defaultFile;
    void (*script)(vcl::THeadlessWindowSystem&);
    Integer result;  // index into items
  };
  const Case cases[] = {
      {"Enter takes the first in name order", u"",
       [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_RETURN); }, 1},
      {"Down and Enter take the second", u"",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       2},
      {"the default file is selected at first", u"c.TXT",
       [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_RETURN); }, 0},
      {"a default that matches only without case is not taken", u"C.TXT",
       [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_RETURN); }, 1},
      {"End goes to the last, Home back to the first", u"",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_END);
         AWs.PressKey(vcl::VK_HOME);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
       },
       2},
      {"Escape cancels even with a row selected", u"",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_ESCAPE);
       },
       -1},
  };
  // Both looks: the system look and the platform's style with its hooks.
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      c.script(FWs);
      EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Vyberte prosím soubor výpisu", u"/in/", FItems, true, c.defaultFile),
                c.result);
      vcl::Application()->ProcessMessages();
    }
  }
}

// A file's name may be as long as a file system takes one (255 bytes): the row chosen is the file
// listed, not a name cut short that matches no file.
TEST_F(FileSelectionTest, ALongNameIsChosenWhole) {
  const String longest = String(251, u'y') + u".TXT";
  const std::vector<qcl::TQvFileSelectionRow> items = {{u"a.TXT", u""}, {longest, u"Ze dne: 01.03.2024"}};
  FWs.PressKey(vcl::VK_DOWN);
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, u""), 1);
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", items, true, longest), 1)
      << "as the default file";
}

TEST_F(FileSelectionTest, ADoubleClickOnARowConfirmsIt) {
  struct TClicker : vcl::TObject {
    vcl::THeadlessWindowSystem* Ws = nullptr;
    FileSelectionTest* Test = nullptr;
    void Activated(vcl::TObject*) {
      qcl::TQCLDBGrid* list = Test->List();
      // The third row in name order (c.TXT), below the title row.
      const vcl::TRect cell = list->CellRect(1, 3);
      Ws->DoubleClick(list->Handle(), {cell.Left + 5, cell.Top + 5});
    }
  } clicker;
  clicker.Ws = &FWs;
  clicker.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&clicker, &TClicker::Activated);
  const Integer chosen = qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"");
  vcl::Screen()->OnActiveFormChange = nullptr;
  EXPECT_EQ(chosen, 0);
}

TEST_F(FileSelectionTest, TheLayoutIsKeptInTheCallersListFromOneCallToTheNext) {
  struct TUser : vcl::TObject {
    FileSelectionTest* Test = nullptr;
    bool Resize = false;
    vcl::TRect Seen;
    Integer SeenNameWidth = 0;
    Integer SeenDescriptionWidth = 0;
    bool SeenFilled = false;
    vcl::TWindowState SeenState = vcl::wsMinimized;
    void Activated(vcl::TObject*) {
      auto* dialog = Test->Shown<qcl::TQvFileSelectionDialog>();
      if (!dialog) return;
      SeenState = dialog->WindowState();
      Seen = dialog->BoundsRect();
      SeenNameWidth = dialog->grdList->Columns()->Items(0)->Width();
      SeenDescriptionWidth = dialog->grdList->Columns()->Items(1)->Width();
      // Indicator, both columns and their lines fill the list between its 5-pixel edges.
      SeenFilled = 17 + SeenNameWidth + SeenDescriptionWidth + 3 == dialog->grdList->ClientWidth() - 10;
      if (Resize) {
        dialog->SetBounds(100, 80, 600, 400);
        dialog->grdList->Columns()->Items(0)->SetWidth(250);
        dialog->grdList->Columns()->Items(1)->SetWidth(310);
      }
    }
  } user;
  user.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&user, &TUser::Activated);
  core::TQvParameters params;
  user.Resize = true;
  FWs.PressKey(vcl::VK_ESCAPE);  // a cancelled dialog keeps its layout too
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params), -1);
  EXPECT_TRUE(user.SeenFilled) << "with no widths kept yet the columns fill the list";
  core::TQvParameter* layout = params.ParamByName(u"FileSelDialogForm");
  ASSERT_NE(layout, nullptr);
  const core::TQvParameters* list = layout->AsList();
  EXPECT_EQ(list->ParamAsInteger(u"Left", -1), 100);
  EXPECT_EQ(list->ParamAsInteger(u"Top", -1), 80);
  EXPECT_EQ(list->ParamAsInteger(u"Width", -1), 600);
  EXPECT_EQ(list->ParamAsInteger(u"Height", -1), 400);
  EXPECT_EQ(list->ParamAsInteger(u"State", -1), 1) << "shown normally";
  EXPECT_EQ(U8(list->ParamAsString(u"GridColumns", u"")), "250;310;");

  user.Resize = false;
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params), 1);
  EXPECT_EQ(user.Seen, vcl::Bounds(100, 80, 600, 400)) << "the second call opens where the first closed";
  EXPECT_EQ(user.SeenNameWidth, 250);
  EXPECT_EQ(user.SeenDescriptionWidth, 310);

  // A layout that puts the dialog off the screen is brought back onto the work area.
  layout->AsList()->ParamByName(u"Left")->SetAsInteger(5000);
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params);
  EXPECT_EQ(user.Seen.Right, FWs.WorkArea().Right);
  EXPECT_EQ(user.SeenState, vcl::wsNormal);

  // A kept maximised state opens the dialog maximised, and it is kept again.
  layout->AsList()->ParamByName(u"State")->SetAsInteger(3);
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params);
  EXPECT_EQ(user.SeenState, vcl::wsMaximized);
  EXPECT_EQ(layout->AsList()->ParamAsInteger(u"State", -1), 3);
  vcl::Screen()->OnActiveFormChange = nullptr;
}

// A kept layout of no pixels (a damaged entry) opens the dialog at its own size, as without a kept
// layout: it never opens as nothing over the application it blocks.
TEST_F(FileSelectionTest, AKeptLayoutOfNoPixelsOpensTheDialogAtItsOwnSize) {
  struct TUser : vcl::TObject {
    FileSelectionTest* Test = nullptr;
    vcl::TRect Seen;
    void Activated(vcl::TObject*) {
      if (auto* dialog = Test->Shown<qcl::TQvFileSelectionDialog>()) Seen = dialog->BoundsRect();
    }
  } user;
  user.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&user, &TUser::Activated);
  FWs.PressKey(vcl::VK_ESCAPE);
  qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", nullptr);
  const vcl::TSize own{user.Seen.Width(), user.Seen.Height()};
  for (const Integer kept : {0, -50}) {
    SCOPED_TRACE(kept);
    core::TQvParameters params;
    core::TQvParameters* layout = params.GetOrCreateParam(core::dtList, u"FileSelDialogForm")->AsList();
    layout->GetOrCreateParam(core::dtInteger, u"Left")->SetAsInteger(10);
    layout->GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(10);
    layout->GetOrCreateParam(core::dtInteger, u"Width")->SetAsInteger(kept);
    layout->GetOrCreateParam(core::dtInteger, u"Height")->SetAsInteger(kept);
    layout->GetOrCreateParam(core::dtInteger, u"State")->SetAsInteger(1);
    vcl::Application()->ProcessMessages();
    FWs.PressKey(vcl::VK_ESCAPE);
    qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params);
    EXPECT_EQ(user.Seen.Width(), own.cx);
    EXPECT_EQ(user.Seen.Height(), own.cy);
  }
  vcl::Screen()->OnActiveFormChange = nullptr;
}

// A kept layout whose column widths are partly unreadable (not a whole number, too large for one, a
// width below 0, an empty part): the dialog opens all the same and the user picks a file; each
// column whose width reads takes it, the name column keeps its own width otherwise and the last
// column fills the list as without a kept width, and closing keeps the widths the columns then have.
TEST_F(FileSelectionTest, UnreadableKeptColumnWidthsLeaveTheirColumnsAsTheyWere) {
  struct Case {
    const char16_t* kept;
    Integer name;         // the first column's width as shown; -1: its own
    Integer description;  // the second's; -1: the rest of the list
  };
  const Case cases[] = {
      {u"abc;250;", -1, 250},
      {u"180;2,5;", 180, -1},
      {u"99999999999;250;", -1, 250},
      {u"-50;250;", -1, 250},
      {u";;", -1, -1},
      {u"2147483647;250;", -1, 250},  // beyond any screen: a damaged width
      {u"180;32768;", 180, -1},
  };
  struct TUser : vcl::TObject {
    FileSelectionTest* Test = nullptr;
    Integer Name = 0, Description = 0;
    bool Filled = false;
    void Activated(vcl::TObject*) {
      if (auto* dialog = Test->Shown<qcl::TQvFileSelectionDialog>()) {
        Name = dialog->grdList->Columns()->Items(0)->Width();
        Description = dialog->grdList->Columns()->Items(1)->Width();
        // Indicator, both columns and their lines fill the list between its 5-pixel edges.
        Filled = 17 + Name + Description + 3 == dialog->grdList->ClientWidth() - 10;
      }
    }
  } user;
  user.Test = this;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&user, &TUser::Activated);
  // The name column's own width.
  core::TQvParameters fresh;
  FWs.PressKey(vcl::VK_RETURN);
  ASSERT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &fresh), 1);
  const Integer ownName = user.Name;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.kept));
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtList, u"FileSelDialogForm")
        ->AsList()
        ->GetOrCreateParam(core::dtString, u"GridColumns")
        ->SetAsString(c.kept);
    vcl::Application()->ProcessMessages();
    user.Name = user.Description = 0;
    FWs.PressKey(vcl::VK_RETURN);
    Integer chosen = -2;
    EXPECT_NO_THROW(chosen = qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", FItems, true, u"", &params));
    EXPECT_EQ(chosen, 1) << "the user picked the first file in name order";
    EXPECT_EQ(user.Name, c.name < 0 ? ownName : c.name);
    if (c.description < 0) {
      EXPECT_TRUE(user.Filled) << "the description column is " << user.Description << " wide";
    } else {
      EXPECT_EQ(user.Description, c.description);
    }
    EXPECT_EQ(U8(params.ParamByName(u"FileSelDialogForm")->AsList()->ParamAsString(u"GridColumns", u"")),
              U8(vcl::IntToStr(user.Name) + u";" + vcl::IntToStr(user.Description) + u";"));
  }
  vcl::Screen()->OnActiveFormChange = nullptr;
}

TEST_F(FileSelectionTest, AnEmptyListIsNotShownAndTheDescriptionColumnIsOptional) {
  EXPECT_EQ(qcl::ExecuteFileSelection(nullptr, u"Výpis", u"/in/", {}, true, u""), -1);
  EXPECT_TRUE(FWs.WindowEvents().empty()) << "no window for an empty list";

  auto painted = [&](const char16_t* AText) {
    bool found = false;
    for (const String& op : FWs.PaintLog()) found = found || op.find(AText) != String::npos;
    return found;
  };
  for (bool described : {false, true}) {
    SCOPED_TRACE(described ? "with descriptions" : "without descriptions");
    FWs.ClearPaintLog();
    qcl::TQvFileSelectionDialog dialog(nullptr);
    dialog.SetRows(FItems);
    dialog.SetShowDescription(described);
    dialog.Show();
    vcl::Application()->ProcessMessages();
    // Without descriptions the title row has one column: no "Popis" is painted.
    EXPECT_TRUE(painted(u"Název souboru"));
    EXPECT_EQ(painted(u"Popis"), described);
    EXPECT_EQ(painted(u"Ze dne: 01.03.2024"), described);
    dialog.Hide();
  }
}

TEST_F(FileSelectionTest, TheRowsAreTheDatasetsInNameOrderAndTheCurrentOneStaysInView) {
  std::vector<qcl::TQvFileSelectionRow> many;
  for (int i = 39; i >= 0; --i) many.push_back({u"f" + vcl::IntToStr(100 + i) + u".TXT", u""});
  qcl::TQvFileSelectionDialog dialog(nullptr);
  dialog.SetRows(many);
  dialog.Show();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(dialog.dtMainFileName->AsString()), "f100.TXT") << "sorted, the first current";
  const Integer visible = dialog.grdList->VisibleRowCount();
  ASSERT_LT(visible, 40);
  auto painted = [&](const char16_t* AText) {
    bool found = false;
    for (const String& op : FWs.PaintLog()) found = found || op.find(AText) != String::npos;
    return found;
  };
  EXPECT_TRUE(painted(u"f100.TXT"));
  EXPECT_FALSE(painted(u"f139.TXT")) << "only the rows in view are drawn";
  FWs.ClearPaintLog();
  dialog.dtMain->Last();
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(painted(u"f139.TXT"));
  EXPECT_EQ(dialog.grdList->Row(), visible) << "the last record in the last visible row";
  dialog.Hide();
}

/// A folder of files for the folder listing: a.TXT, b.txt, c.txt.bak, d.csv, README and a
/// sub-folder with e.TXT.
class FolderSelectionTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    FTemp = std::make_unique<mirvanetest::TempFolder>("mv-fsel-");
    FRoot = FTemp->Path();
    std::filesystem::create_directories(FRoot / "sub");
    for (const char* name : {"a.TXT", "b.txt", "c.txt.bak", "d.csv", "README", "sub/e.TXT"})
      std::ofstream(FRoot / name) << "x";
    vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(this, &FolderSelectionTest::Activated);
  }
  void TearDown() override {
    vcl::Screen()->OnActiveFormChange = nullptr;
    FTemp.reset();
    QclFixture::TearDown();
  }
  /// Notes the listed names and whether the description column shows.
  void Activated(vcl::TObject*) {
    auto* dialog = Shown<qcl::TQvFileSelectionDialog>();
    if (!dialog || vcl::Screen()->ActiveCustomForm() != dialog) return;
    FListed.clear();
    const bool empty = dialog->dtMain->IsEmpty();
    const vcl::TBookmark current = empty ? vcl::TBookmark() : dialog->dtMain->GetBookmark();
    for (dialog->dtMain->First(); !dialog->dtMain->Eof(); dialog->dtMain->Next()) {
      FListed += U8(dialog->dtMainFileName->AsString()) + " ";
      FDescribed = U8(dialog->dtMainDescription->AsString());
    }
    if (!empty) dialog->dtMain->GotoBookmark(current);
    FDescriptionShown = dialog->grdList->Columns()->Items(1)->Visible();
    for (vcl::Word key : FKeys) FWs.PressKey(key);
  }
  String Folder() const { return vcl::Utf8ToString(FRoot.string()); }

  std::unique_ptr<mirvanetest::TempFolder> FTemp;
  std::filesystem::path FRoot;
  std::string FListed, FDescribed;
  bool FDescriptionShown = false;
  /// Typed once the dialog shows (the listing itself lets waiting input through).
  std::vector<vcl::Word> FKeys = {vcl::VK_ESCAPE};
};

TEST_F(FolderSelectionTest, TheMasksChooseTheFilesOfTheFolderItself) {
  struct Case {
    const char16_t* mask;
    const char* listed;
  };
  const Case cases[] = {
      {u"*.TXT", "a.TXT b.txt "},
      {u"*.txt; *.CSV", "a.TXT b.txt d.csv "},
      {u"*.*", "a.TXT b.txt c.txt.bak d.csv README "},
      {u"*.csv;;*.txt", "d.csv "},  // a blank mask ends the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.mask));
    EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", Folder(), c.mask, nullptr, u"", nullptr)), "");
    EXPECT_EQ(FListed, c.listed);
    vcl::Application()->ProcessMessages();
  }
}

// A file without an extension is listed under "*.*" whether or not the folder's own name has a
// dot: a statement folder such as "import.2026" lists its VYPIS as a folder without one does.
TEST_F(FolderSelectionTest, AFileWithoutExtensionIsListedUnderAnyExtensionWhateverItsFolderIsCalled) {
  for (const char* folder : {"import2026", "import.2026"}) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(FRoot / folder);
    for (const char* name : {"VYPIS", "x.txt"}) std::ofstream(FRoot / folder / name) << "x";
    const String path = vcl::Utf8ToString((FRoot / folder).string());
    EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", path, u"*.*", nullptr, u"", nullptr)), "");
    EXPECT_EQ(FListed, "VYPIS x.txt ");
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(FolderSelectionTest, TheChosenFileComesBackWithItsFolderAndTheRoutineDescribesEachFile) {
  std::string waitShown;  // the wait window while the folder is listed
  qcl::TQvGetFileDescriptionRoutine describe = [&](const String& AName, const qcl::TQCLFileInfo& AInfo) -> String {
    if (const core::TQvWaitItem* top = core::WaitWinManager().Top()) waitShown = U8(top->Caption + u": " + top->Text);
    return u"Ze dne " + vcl::IntToStr(AInfo.Size) + u" " + AName.substr(AName.rfind(u'/') + 1);
  };
  FKeys = {vcl::VK_DOWN, vcl::VK_RETURN};
  EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", Folder(), u"*.TXT", describe, u"", nullptr)),
            (FRoot / "b.txt").string());
  EXPECT_TRUE(FDescriptionShown);
  EXPECT_EQ(FDescribed, "Ze dne 1 b.txt");
  EXPECT_EQ(waitShown, "Načítání dat: Probíhá načítání dat.");
  EXPECT_EQ(core::WaitWinManager().Top(), nullptr) << "the wait window ends with the listing";
  vcl::Application()->ProcessMessages();

  FKeys = {vcl::VK_RETURN};
  EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", Folder() + u"/", u"*.TXT", nullptr, u"b.txt", nullptr)),
            (FRoot / "b.txt").string())
      << "the default file is current; the folder keeps one delimiter";
  EXPECT_FALSE(FDescriptionShown);
  vcl::Application()->ProcessMessages();

  EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", Folder() + u"/none", u"*.TXT", nullptr, u"", nullptr)),
            "")
      << "a missing folder lists nothing, and OK on nothing chooses nothing";
  EXPECT_EQ(FListed, "");
}

}  // namespace

namespace {

// The listing lets waiting input through, so the user may close the caller's form for good while
// the folder is being listed: the dialog then shows without it and the choice still comes back.
TEST_F(FolderSelectionTest, ACallersFormClosedWhileTheFolderIsListedIsNotTheDialogsParent) {
  struct TFreeOnClose : vcl::TObject {
    void Close(vcl::TObject*, vcl::TCloseAction& Action) { Action = vcl::caFree; }
  } closer;
  auto* parent = new vcl::TForm(nullptr);
  parent->SetBounds(0, 0, 300, 200);
  parent->OnClose = {&closer, &TFreeOnClose::Close};
  parent->Show();
  vcl::Application()->ProcessMessages();
  const vcl::TComponentWatch<vcl::TForm> alive(parent);
  FWs.RequestClose(parent->Handle());  // the user closes it as the listing starts
  FKeys = {vcl::VK_RETURN};
  EXPECT_EQ(U8(qcl::ExecuteFileSelectionDialog(parent, u"Výpis", Folder(), u"*.TXT", nullptr, u"", nullptr)),
            (FRoot / "a.TXT").string());
  EXPECT_FALSE(alive) << "closed for good while listed";
  EXPECT_EQ(FListed, "a.TXT b.txt ");
  if (alive) alive->Free();
}

}  // namespace
