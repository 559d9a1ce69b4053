// The save dialog and the folder picker on the headless window system, driven by scripted keys.
#include "TestTempFolder.h"
#include "components/QCLFileDialogs.h"

#include <filesystem>
#include <memory>
#include <fstream>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/Bluring.h"
#include "components/ComponentsTexts.h"
#include "project/InteractiveACe.h"
#include "runtime/QvQorvaClientACe.h"

namespace {

using namespace qcltest;
using vcl::String;
namespace fs = std::filesystem;

// Each test starts with a new temporary folder holding a.xml, b.txt and an empty sub. Execute does
// not return until the dialog closes, so a test queues its keys in FWs first and the dialog's own
// message loop then consumes them. A script therefore has to end with the keys that close the
// dialog, and it has to include the keys for each message box raised on the way.
class SaveDialogTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    FTemp = std::make_unique<mirvanetest::TempFolder>("savedlg.");
    FDir = FTemp->Path();
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before a dialog lists the folder. Only the names matter to the tests, not the contents.
    std::ofstream(FDir / "a.xml") << "x";
    std::ofstream(FDir / "b.txt") << "x";
    fs::create_directory(FDir / "sub");
  }
  void TearDown() override {
    // Reverse order of SetUp: the temporary folder is released while the base fixture is still up.
    FTemp.reset();
    QclFixture::TearDown();
  }
  String Path(const std::string& ARelative) const { return vcl::Utf8ToString((FDir / ARelative).string()); }
  String Folder() const { return vcl::Utf8ToString(FDir.string()); }
  // Drains scripted input left over after a dialog has closed, so that a key from one case cannot
  // land in the dialog of the next. The loop ends only because ProcessMessages takes input off the
  // queue.
  void Settle() {
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  }
  std::unique_ptr<mirvanetest::TempFolder> FTemp;
  fs::path FDir;
};

TEST_F(SaveDialogTest, TheFormListsFoldersAndTheFilesOfTheChosenType) {
  qcl::TQvSaveDialogForm form(nullptr);
  // The filter index counts from 1, so 2 selects txt. That is why b.txt appears in the list below
  // and a.xml does not.
  form.SetFilter(qcl::GetFileDialogFilter(qcl::fdfRTFEditor), 2);  // rtf, then txt
  // The trailing slash must not survive: Folder() is compared with the plain path.
  form.SetFolder(Folder() + u"/");
  EXPECT_EQ(U8(form.Folder()), FDir.string());
  EXPECT_EQ(form.FilterIndex(), 2);
  std::vector<std::string> entries;
  for (vcl::Integer i = 0; i < form.lbEntries->Count(); ++i) entries.push_back(U8(form.lbEntries->Items()->Strings(i)));
  // The order is part of the check: the parent entry first, then folders marked with a slash, then
  // the matching files.
  EXPECT_EQ(entries, (std::vector<std::string>{"..", "sub/", "b.txt"}));

  form.SetFilter(qcl::GetFileDialogFilter(qcl::fdfAll), 7);  // outside the types: the first
  EXPECT_EQ(form.FilterIndex(), 1);
  EXPECT_EQ(form.lbEntries->Count(), 4);  // .., sub/, a.xml, b.txt
  // Neither "missing" nor "deeper" exists, so the form has to climb two levels to reach the test's
  // folder.
  form.SetFolder(Path("missing/deeper"));  // the nearest existing folder
  EXPECT_EQ(U8(form.Folder()), FDir.string());
}

// One scripted run of the save dialog: Script queues the keys before the dialog opens, and the
// other fields are what the call must return and leave in its in-out arguments.
struct TSaveCase {
  const char* What;
  std::function<void(vcl::THeadlessWindowSystem&)> Script;
  bool Result;
  std::string File;  // relative to the folder; "" = unchanged
  vcl::Integer FilterIndex;
};

TEST_F(SaveDialogTest, TheUserNamesConfirmsOrCancels) {
  const TSaveCase cases[] = {
      {"a name without extension gets the type's", [](auto& AWs) {
         // The typed text replaces the prefilled "návrh" instead of extending it, hence
         // "výpis.xml" as the result.
         AWs.TypeText(u"výpis");
         AWs.PressKey(vcl::VK_RETURN);
       }, true, "výpis.xml", 1},
      {"a name with its own extension keeps it", [](auto& AWs) {
         AWs.TypeText(u"data.dat");
         AWs.PressKey(vcl::VK_RETURN);
       }, true, "data.dat", 1},
      {"a folder name opens the folder; the next name goes there", [](auto& AWs) {
         // Return on a folder name navigates and leaves the dialog open, so the second name is
         // resolved against sub.
         AWs.TypeText(u"sub");
         AWs.PressKey(vcl::VK_RETURN);
         AWs.TypeText(u"x");
         AWs.PressKey(vcl::VK_RETURN);
       }, true, "sub/x.xml", 1},
      {"an existing file needs a confirmation: No keeps the dialog, Escape cancels", [](auto& AWs) {
         // "a" becomes a.xml through the type's extension, and that file exists. The overwrite
         // check thus has to look at the completed name, not at the typed one.
         AWs.TypeText(u"a");
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);  // the box's default button: Ne
         AWs.PressKey(vcl::VK_ESCAPE);
       }, false, "", 1},
      {"an existing file replaced on Ano", [](auto& AWs) {
         AWs.TypeText(u"a.xml");
         AWs.PressKey(vcl::VK_RETURN);
         // Tab moves the focus from the default Ne to Ano, and Space presses it.
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_SPACE);
       }, true, "a.xml", 1},
      {"a missing folder is refused with a message", [](auto& AWs) {
         AWs.TypeText(u"nic/x");
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);  // OK of the message
         AWs.PressKey(vcl::VK_ESCAPE);
       }, false, "", 1},
  };
  for (const TSaveCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Keeps the overwrite question out of the sub/x.xml case, whose script has no key to answer
    // it. Removing a file that is not there is not an error.
    fs::remove(FDir / "sub" / "x.xml");
    c.Script(FWs);
    // Serves both as the suggested name and as the marker for cancelled runs, which must hand it
    // back untouched and without a folder in front.
    String file = u"návrh";
    vcl::Integer index = 1;
    const bool result = qcl::TQCLSaveDialog::ExecuteDialog(qcl::GetFileDialogFilter(qcl::fdfXML), u"xml", Folder(),
                                                           u"Uložit výpis", qcl::ofOverwritePrompt, index, file, nullptr);
    Settle();
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(U8(file), c.File.empty() ? "návrh" : (FDir / c.File).string());
    EXPECT_EQ(index, c.FilterIndex);
  }
}

TEST_F(SaveDialogTest, TheOpenDialogTakesOnlyAFileThatExists) {
  struct TOpenCase {
    const char* What;
    std::function<void(vcl::THeadlessWindowSystem&)> Script;
    bool Result;
    std::string File;
  };
  const TOpenCase cases[] = {
      {"an existing file is opened", [](auto& AWs) {
         // The existence check applies to the completed name: "a" is accepted because a.xml is in
         // the folder.
         AWs.TypeText(u"a");
         AWs.PressKey(vcl::VK_RETURN);
       }, true, "a.xml"},
      {"a missing file is refused with a message; Escape then cancels", [](auto& AWs) {
         AWs.TypeText(u"chybí");
         AWs.PressKey(vcl::VK_RETURN);
         AWs.PressKey(vcl::VK_RETURN);  // OK of the message
         AWs.PressKey(vcl::VK_ESCAPE);
       }, false, ""},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Script(FWs);
    String file;
    vcl::Integer index = 1;
    const bool result = qcl::TQCLOpenDialog::ExecuteDialog(qcl::GetFileDialogFilter(qcl::fdfXML), u"xml", Folder(), u"",
                                                           qcl::ofFileMustExist | qcl::ofPathMustExist, index, file, nullptr);
    Settle();
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(U8(file), c.File.empty() ? "" : (FDir / c.File).string());
  }
  qcl::TQCLOpenDialog dialog(nullptr);
  dialog.InitialDir = Folder();
  String caption, button;
  // The texts are copied while the form is on screen and compared only after Execute has returned.
  // No title is set on this dialog, so the caption seen is the default one.
  dialog.OnShowForm = [&](qcl::TQvSaveDialogForm& AF) {
    caption = AF.Caption();
    button = AF.btnOK->Caption();
  };
  FWs.PressKey(vcl::VK_ESCAPE);
  EXPECT_FALSE(dialog.Execute(vcl::HWND{0}));
  Settle();
  EXPECT_EQ(U8(caption), "Otevřít");
  EXPECT_EQ(U8(button), "&Otevřít");
  // The test never sets this option, so the flag has to come from the open dialog's own defaults.
  EXPECT_NE(dialog.Options & qcl::ofFileMustExist, 0u);
}

TEST_F(SaveDialogTest, TheChosenTypeIsReturnedAndGivesItsExtension) {
  qcl::TQCLSaveDialog dialog(nullptr);
  dialog.Filter = qcl::GetFileDialogFilter(qcl::fdfCFGandTXT);
  dialog.InitialDir = Folder();
  dialog.FilterIndex = 2;
  // There is no extension here and none is set on the dialog. Return alone accepts the name, and
  // the second type supplies .txt.
  dialog.FileName = u"nastaveni";
  String caption;
  dialog.OnShowForm = [&](qcl::TQvSaveDialogForm& AF) { caption = AF.Caption(); };
  FWs.PressKey(vcl::VK_RETURN);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(U8(dialog.FileName), (FDir / "nastaveni.txt").string());
  EXPECT_EQ(dialog.FilterIndex, 2);
  EXPECT_EQ(U8(caption), "Uložit jako");
}

// The veil over a form: a child control named "_blurer".
bool Veiled(vcl::TWinControl* AForm) {
  // Looks at direct children only; a control nested deeper would not be found.
  for (vcl::Integer i = 0; i < AForm->ControlCount(); ++i)
    if (AForm->Controls(i)->Name() == u"_blurer") return true;
  return false;
}

// Derives from TObject so that its method can be bound as a notify event. Parent is borrowed and
// has to be set before the event is hooked up.
struct TVeilSpy : vcl::TObject {
  vcl::TForm* Parent = nullptr;
  std::vector<bool> Seen;  // whether the parent was veiled whenever a save dialog became active
  void ActiveFormChanged(vcl::TObject*) {
    // Activations of other forms add nothing, and neither does having no active form, since the
    // cast then yields null. Seen therefore gets entries for save dialogs only.
    if (dynamic_cast<qcl::TQvSaveDialogForm*>(vcl::Screen()->ActiveCustomForm())) Seen.push_back(Veiled(Parent));
  }
};

TEST_F(SaveDialogTest, OwnerVeilAndReservedParent) {
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qrl::IQvQorvaClientACe::IID, vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
  vcl::TForm parent(nullptr);
  parent.SetBounds(50, 50, 400, 300);
  parent.Show();
  vcl::Application()->ProcessMessages();
  TVeilSpy spy;
  spy.Parent = &parent;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&spy, &TVeilSpy::ActiveFormChanged);
  // Declared after spy, so it runs before spy is destroyed; otherwise Screen would keep a handler
  // bound to a dead object.
  vcl::TScopeExit unhook([] { vcl::Screen()->OnActiveFormChange = {}; });

  // Execute owned by the parent's window lays no veil of its own.
  qcl::TQCLSaveDialog dialog(nullptr);
  dialog.InitialDir = Folder();
  FWs.PressKey(vcl::VK_ESCAPE);
  EXPECT_FALSE(dialog.Execute(&parent));
  EXPECT_EQ(dialog.ParentWnd(), parent.Handle());
  // Seen is not cleared between the three parts, so each expected list repeats the earlier entries
  // and adds one.
  EXPECT_EQ(spy.Seen, (std::vector<bool>{false}));

  // ExecuteDialog veils the parent while the dialog is open and takes the veil away afterwards.
  String file;
  vcl::Integer index = 1;
  FWs.PressKey(vcl::VK_ESCAPE);
  EXPECT_FALSE(qcl::TQCLSaveDialog::ExecuteDialog(u"", u"", Folder(), u"", 0, index, file, &parent));
  EXPECT_EQ(spy.Seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(Veiled(&parent));

  // The reserved parent counts as none: no owner, no veil.
  FWs.PressKey(vcl::VK_ESCAPE);
  EXPECT_FALSE(qcl::TQCLSaveDialog::ExecuteDialog(u"", u"", Folder(), u"", 0, index, file, qcl::ShowTopMostFormParent));
  EXPECT_EQ(spy.Seen, (std::vector<bool>{false, true, false}));
}

TEST_F(SaveDialogTest, ANonInteractiveProcessIsRefusedBeforeAnyWindow) {
  FInteractive->SetToNonInteractive();
  // Taken before the call so that a form created and left behind ahead of the exception would show
  // up as a higher count.
  const vcl::Integer forms = vcl::Screen()->CustomFormCount();
  String file = u"f";
  EXPECT_THROW(qcl::TQCLSaveDialog::ExecuteSimpleDialog(qcl::fdfXML, Folder(), u"xml", u"T", file, nullptr),
               project::ECannotShowWindow);
  EXPECT_EQ(vcl::Screen()->CustomFormCount(), forms);
  EXPECT_EQ(U8(file), "f");
}

TEST_F(SaveDialogTest, AWorkersDialogRunsOnTheMainThreadAndTheChoiceReachesTheWorker) {
  struct Case {
    const char* what;
    bool cancel;
    bool result;
    std::string file;
  } cases[] = {{"confirmed", false, true, (FDir / "výpis.xml").string()}, {"cancelled", true, false, "návrh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cancel) {
      FWs.PressKey(vcl::VK_ESCAPE);
    } else {
      FWs.TypeText(u"výpis");
      FWs.PressKey(vcl::VK_RETURN);
    }
    String file = u"návrh";
    vcl::Integer index = 1;
    // Starts as the opposite of the expected value, so a worker that never assigns it fails the
    // test.
    bool result = !c.result;
    // The worker writes result, index and file by reference, so they are read only after this call
    // has returned.
    EXPECT_EQ(RunOnServedWorker([&] {
                result = qcl::TQCLSaveDialog::ExecuteSimpleDialog(qcl::fdfXML, Folder(), u"xml", u"Uložit", index,
                                                                  file, nullptr);
              }),
              "");
    Settle();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(U8(file), c.file);
  }
}

// A typed folder path with "." or ".." in it opens the folder it names, shown by its plain path:
// ".." then goes up from there, and the next name lands in the folder the user sees.
TEST_F(SaveDialogTest, ATypedPathWithDotsOpensTheFolderItNames) {
  struct TDotsCase {
    const char* What;
    const char16_t* Typed;
    fs::path Folder;  // the folder the user sees after "..", relative to the test's folder
  };
  const TDotsCase cases[] = {
      {"sub/.. is this folder: .. goes to its parent", u"sub/..", ".."},
      {". is this folder", u".", ".."},
      {"sub/./ is sub", u"sub/./", "."},
      {"sub//../sub is sub", u"sub//../sub", "."},
  };
  for (const TDotsCase& c : cases) {
    SCOPED_TRACE(c.What);
    qcl::TQvSaveDialogForm* form = nullptr;
    String shown;  // the folder the dialog shows as it closes
    // The form does not exist until OnShowForm runs, so the watch holds a pointer to the form
    // pointer and follows it only on closing, when the label still can be read.
    struct TCloseWatch : vcl::TObject {
      qcl::TQvSaveDialogForm** Form;
      String* Shown;
      void Closing(vcl::TObject*, vcl::TCloseAction&) { *Shown = (*Form)->lblFolder->Caption(); }
    } watch;
    watch.Form = &form;
    watch.Shown = &shown;
    qcl::TQCLSaveDialog dialog(nullptr);
    dialog.InitialDir = Folder();
    dialog.Filter = qcl::GetFileDialogFilter(qcl::fdfXML);
    dialog.OnShowForm = [&](qcl::TQvSaveDialogForm& AF) {
      form = &AF;
      AF.OnClose = {&watch, &TCloseWatch::Closing};
    };
    // Three steps in each case: open the typed folder, go up one level, then name the file. For
    // "sub/./" the dialog enters sub, ".." returns to the test's folder, and x.xml lands there.
    FWs.TypeText(c.Typed);
    FWs.PressKey(vcl::VK_RETURN);
    FWs.TypeText(u"..");
    FWs.PressKey(vcl::VK_RETURN);
    FWs.TypeText(u"x");
    FWs.PressKey(vcl::VK_RETURN);
    ASSERT_TRUE(dialog.Execute(vcl::HWND{0}));
    Settle();
    // Folds the dots out of the expected path: ".." gives the parent of the test's folder and "."
    // the folder itself.
    const fs::path expected = fs::weakly_canonical(FDir / c.Folder);
    EXPECT_EQ(U8(shown), U8(String(qcl::SSaveIntoLabel)) + expected.string());
    EXPECT_EQ(U8(dialog.FileName), (expected / "x.xml").string());
  }
}

TEST_F(SaveDialogTest, TheFolderPickerChoosesASubFolder) {
  // Passed as the starting folder and overwritten with the choice.
  String folder = Folder();
  FWs.PressKey(vcl::VK_DOWN);  // ".."
  FWs.PressKey(vcl::VK_DOWN);  // "sub"
  FWs.PressKey(vcl::VK_RETURN);  // opens "sub"
  FWs.PressKey(vcl::VK_RETURN);  // nothing selected there: chooses the folder shown
  ASSERT_TRUE(qcl::SelectDirectoryDialog(u"Složka", folder, nullptr));
  EXPECT_EQ(U8(folder), (FDir / "sub").string());
}

// A zero window leaves the owner already stored, here 7, while a nonzero one replaces it, here
// with 9.
TEST(SystemDialogs, TheOwnerIsSetOnlyForAWindow) {
  qcl::TQvDialogData data;
  data.OwnerWnd = 7;
  qcl::QCLSystemDialogs::SetDialogDataParentWnd(0, data);
  EXPECT_EQ(data.OwnerWnd, 7u);
  qcl::QCLSystemDialogs::SetDialogDataParentWnd(9, data);
  EXPECT_EQ(data.OwnerWnd, 9u);
}

// The parent form is closed for good while the dialog is open (a timer, a queued message), then the
// user names a file: ExecuteDialog hands the choice over; a dialog placed on that form went with it,
// and its Execute answers False.
TEST_F(SaveDialogTest, AParentClosedWhileTheDialogIsOpen) {
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "a dialog placed on the form" : "ExecuteDialog");
    auto* parent = new vcl::TForm(nullptr);
    parent->SetBounds(50, 50, 400, 300);
    parent->Show();
    vcl::Application()->ProcessMessages();
    // Queued before the dialog opens and run from its message loop. The keys are queued from a
    // second, nested call, so they arrive only after the parent has been freed. That Free is also
    // the one release of the parent created above.
    Later([&] {
      parent->Free();
      Later([&] {
        FWs.TypeText(u"x");
        FWs.PressKey(vcl::VK_RETURN);
      });
    });
    String file;
    vcl::Integer index = 1;
    if (placed) {
      // The parent owns this dialog and destroys it when freed, in the middle of Execute. The
      // pointer must not be used after that call, so only the returned value is checked.
      auto* dialog = new qcl::TQCLSaveDialog(parent);
      dialog->InitialDir = Folder();
      EXPECT_FALSE(dialog->Execute(parent));
    } else {
      EXPECT_TRUE(qcl::TQCLSaveDialog::ExecuteDialog(u"", u"", Folder(), u"", 0, index, file, parent));
      // With an empty filter and no default extension the typed name stays as it is: "x", not
      // "x.xml".
      EXPECT_EQ(U8(file), (FDir / "x").string());
    }
    Settle();
  }
}

}  // namespace

