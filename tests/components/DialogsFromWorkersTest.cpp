// The component library's dialogs asked from a worker thread while the main thread serves: each is
// shown on the main thread, the worker waits, and the user's answer (or the cancel) reaches it.
#include "TestTempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/ChoiceDialog.h"
#include "components/FileSelectionDialog.h"
#include "components/QCLFileDialogs.h"

namespace {

using namespace qcltest;
using vcl::String;
namespace fs = std::filesystem;

class DialogsFromWorkersTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    FTemp = std::make_unique<mirvanetest::TempFolder>("mv-wdlg-");
    FDir = FTemp->Path();
    for (const char* name : {"a.txt", "b.txt", "c.xml"}) std::ofstream(FDir / name) << "x";
    fs::create_directory(FDir / "sub");
    vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(this, &DialogsFromWorkersTest::Activated);
  }
  void TearDown() override {
    vcl::Screen()->OnActiveFormChange = {};
    FTemp.reset();
    QclFixture::TearDown();
  }
  /// A dialog that becomes active notes its thread and gets the user's input once: the keys are
  /// typed only when it shows (a folder's listing lets waiting input through).
  void Activated(vcl::TObject*) {
    if (vcl::Screen()->ActiveCustomForm() == nullptr) return;
    FShownOnMainThread.push_back(vcl::IsMainThread());
    if (!FInput) return;
    const auto input = std::move(FInput);
    FInput = nullptr;
    input(FWs);
  }
  String Folder() const { return vcl::Utf8ToString(FDir.string()); }
  std::string PathOf(const char* AName) const { return (FDir / AName).string(); }

  std::unique_ptr<mirvanetest::TempFolder> FTemp;
  fs::path FDir;
  std::function<void(vcl::THeadlessWindowSystem&)> FInput;
  std::vector<bool> FShownOnMainThread;
};

using TInput = std::function<void(vcl::THeadlessWindowSystem&)>;

TInput Keys(std::vector<vcl::Word> AKeys) {
  return [AKeys](vcl::THeadlessWindowSystem& AWs) {
    for (vcl::Word key : AKeys) AWs.PressKey(key);
  };
}

TInput TypedAndEnter(const char16_t* AText) {
  return [AText](vcl::THeadlessWindowSystem& AWs) {
    AWs.TypeText(AText);
    AWs.PressKey(vcl::VK_RETURN);
  };
}

std::string Answer(bool AConfirmed, const String& AValue) {
  return (AConfirmed ? "OK " : "Storno ") + U8(AValue);
}

// Every kind of dialog the library opens for a caller, asked on a worker: the user's choice made
// with the keys reaches the worker, and Escape reaches it as a cancel with the caller's value kept.
TEST_F(DialogsFromWorkersTest, EachDialogShowsOnTheMainThreadAndTheAnswerReachesTheWorker) {
  const std::vector<String> choices{u"Seznam", u"Detail", u"Souhrn"};
  const std::vector<qcl::TQvFileSelectionRow> rows = {
      {u"c.TXT", u"Ze dne: 03.03.2024"}, {u"A.txt", u"Ze dne: 01.03.2024"}, {u"b.TXT", u"Ze dne: 02.03.2024"}};
  struct Kind {
    const char* name;
    TInput choose;
    std::function<std::string()> ask;  // run on the worker: the dialog's answer
    std::string chosen, cancelled;
  } kinds[] = {
      {"the choice dialog", Keys({vcl::VK_DOWN, vcl::VK_RETURN}),
       [&] { return std::to_string(qcl::ExecuteChoiceDialog(nullptr, u"Tisk", choices, 0, 0, u"")); }, "1", "-1"},
      {"the file selection from the caller's files", Keys({vcl::VK_DOWN, vcl::VK_RETURN}),
       [&] {
         return std::to_string(qcl::ExecuteFileSelection(nullptr, u"Vyberte prosím soubor výpisu", u"/in/", rows,
                                                         true, u""));
       },
       "2", "-1"},
      {"the file selection over a folder", Keys({vcl::VK_DOWN, vcl::VK_RETURN}),
       [&] { return U8(qcl::ExecuteFileSelectionDialog(nullptr, u"Výpis", Folder(), u"*.txt", nullptr, u"", nullptr)); },
       PathOf("b.txt"), ""},
      {"the folder dialog", Keys({vcl::VK_DOWN, vcl::VK_DOWN, vcl::VK_RETURN, vcl::VK_RETURN}),
       [&] {
         String folder = Folder();
         const bool confirmed = qcl::SelectDirectoryDialog(u"Složka", folder, nullptr);
         return Answer(confirmed, folder);
       },
       "OK " + PathOf("sub"), "Storno " + FDir.string()},
      {"the save dialog", TypedAndEnter(u"výpis"),
       [&] {
         qcl::TQCLSaveDialog dialog;
         dialog.Filter = qcl::GetFileDialogFilter(qcl::fdfXML);
         dialog.InitialDir = Folder();
         dialog.FileName = u"návrh";
         const bool confirmed = dialog.Execute();
         return Answer(confirmed, dialog.FileName);
       },
       "OK " + PathOf("výpis.xml"), "Storno návrh"},
      {"the open dialog", TypedAndEnter(u"c.xml"),
       [&] {
         qcl::TQCLOpenDialog dialog;
         dialog.Filter = qcl::GetFileDialogFilter(qcl::fdfXML);
         dialog.InitialDir = Folder();
         const bool confirmed = dialog.Execute();
         return Answer(confirmed, dialog.FileName);
       },
       "OK " + PathOf("c.xml"), "Storno "},
  };
  for (const Kind& k : kinds) {
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (cancel ? ", cancelled" : ", chosen"));
      FShownOnMainThread.clear();
      FInput = cancel ? Keys({vcl::VK_ESCAPE}) : k.choose;
      std::string answer = "(none)";
      EXPECT_EQ(RunOnServedWorker([&] { answer = k.ask(); }), "");
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(answer, cancel ? k.cancelled : k.chosen);
      EXPECT_FALSE(static_cast<bool>(FInput)) << "the dialog was shown";
      EXPECT_EQ(FShownOnMainThread, std::vector<bool>(FShownOnMainThread.size(), true)) << "shown on the main thread";
      EXPECT_EQ(vcl::Screen()->CustomFormCount(), 0) << "the dialog is freed";
      FInput = nullptr;
    }
  }
}

}  // namespace
