// The wait-window boards: the dialog's caption, the embedded label and progress bar, the null board.
#include "components/DialogWaitWinBoard.h"
#include "components/WaitWinBoards.h"

#include <thread>
#include <utility>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"

namespace {

using namespace qcltest;
using vcl::String;

core::TQvWaitItem Item(const char16_t* ACaption, const char16_t* AText, vcl::Integer AMax = -1, vcl::Integer APos = 0) {
  core::TQvWaitItem item;
  item.Caption = ACaption;
  item.Text = AText;
  item.Max = AMax;
  item.Position = APos;
  return item;
}

TEST(DialogWaitWinBoard, WritesTheItemIntoTheCaptionAndGivesTheCaptionBack) {
  struct TRow {
    const char16_t* Caption;
    const char16_t* Text;
    const char* Expected;
  };
  const TRow rows[] = {{u"A", u"T", "C - A - T"}, {u"", u"T", "C - T"}, {u"A", u"", "C - A"}, {u"", u"", "C"}};
  vcl::TForm form(nullptr);
  form.SetCaption(u"C");
  auto board = vcl::New<qcl::TQvDialogWaitWinBoard>(&form);
  board->Hide();  // nothing kept yet: nothing to give back
  EXPECT_EQ(U8(form.Caption()), "C");
  for (const TRow& row : rows) {
    board->Show(Item(row.Caption, row.Text));
    EXPECT_EQ(U8(form.Caption()), row.Expected);
  }
  board->Hide();
  EXPECT_EQ(U8(form.Caption()), "C");
  board->Dispose();  // the form is forgotten
  board->Show(Item(u"A", u"T"));
  EXPECT_EQ(U8(form.Caption()), "C");
}

TEST(DialogWaitWinBoard, ShowsTheManagersItemsWhileSet) {
  vcl::TForm form(nullptr);
  form.SetCaption(u"Import výpisů");
  core::TQvWaitWinManager manager;
  manager.SetBoard(vcl::New<qcl::TQvDialogWaitWinBoard>(&form).As<core::IQvWaitWinBoard>());
  manager.Start(u"Načítání", u"Soubor 1", -1, 0);
  manager.Start(u"Kontrola", u"Řádek 3", -1, 0);
  EXPECT_EQ(U8(form.Caption()), "Import výpisů - Kontrola - Řádek 3");
  manager.Stop(0);  // the outer item's texts come back
  EXPECT_EQ(U8(form.Caption()), "Import výpisů - Načítání - Soubor 1");
  manager.Stop(0);
  EXPECT_EQ(U8(form.Caption()), "Import výpisů");
  // A caption the form takes between two waits is the one the next wait starts from and gives back.
  form.SetCaption(u"Import výpisů 2");
  manager.Start(u"Načítání", u"Soubor 2", -1, 0);
  EXPECT_EQ(U8(form.Caption()), "Import výpisů 2 - Načítání - Soubor 2");
  manager.Stop(0);
  EXPECT_EQ(U8(form.Caption()), "Import výpisů 2");
}

TEST(DialogWaitWinBoard, AFormFreedWhileTheBoardIsSetIsForgotten) {
  auto* form = new vcl::TForm(nullptr);
  form->SetCaption(u"Import výpisů");
  auto board = vcl::New<qcl::TQvDialogWaitWinBoard>(form);
  core::TQvWaitWinManager manager;
  manager.SetBoard(board.As<core::IQvWaitWinBoard>());
  manager.Start(u"Načítání", u"Soubor 1", -1, 0);
  EXPECT_EQ(U8(form->Caption()), "Import výpisů - Načítání - Soubor 1");
  form->Free();
  EXPECT_EQ(board->Form(), nullptr);
  manager.Start(u"Kontrola", u"Řádek 3", -1, 0);  // shows and hides on no form
  manager.Stop(0);
  manager.Stop(0);
}

// A label that counts its paints.
class TCountingLabel : public vcl::TLabel {
 public:
  using vcl::TLabel::TLabel;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    vcl::TLabel::Paint();
  }
};

class EmbeddedBoardTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    MakeForm();
  }
  void MakeForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 300, 120);
    FLabel = new TCountingLabel(FOrm);
    FLabel->SetParent(FOrm);
    FLabel->SetBounds(8, 8, 200, 16);
    FBar = new vcl::TProgressBar(FOrm);
    FBar->SetParent(FOrm);
    FBar->SetBounds(8, 30, 200, 16);
    FOrm->Show();
    vcl::Application()->ProcessMessages();
  }
  void TearDown() override {
    vcl::TComponent::Free(FOrm);
    QclFixture::TearDown();
  }
  vcl::TForm* FOrm = nullptr;
  TCountingLabel* FLabel = nullptr;
  vcl::TProgressBar* FBar = nullptr;
};

TEST_F(EmbeddedBoardTest, WritesTextAndProgressAndRepaintsAtOnce) {
  auto board = vcl::New<qcl::TQvEmbeddedWaitWinBoard>(FLabel, FBar);
  board->Show(Item(u"Nezobrazí se", u"Načítám", 200, 50));
  EXPECT_EQ(U8(FLabel->Caption()), "Načítám");
  EXPECT_EQ(FBar->Max(), 200);
  EXPECT_EQ(FBar->Position(), 50);
  EXPECT_EQ(FBar->FilledWidth(), 49);  // a quarter of the 196 pixels inside the frame
  const int paints = FLabel->Paints;
  EXPECT_GT(paints, 0);  // painted at once, without a message loop

  board->Show(Item(u"", u"Načítám", -1, 0));  // same text, no progress: nothing repainted or moved
  EXPECT_EQ(FLabel->Paints, paints);
  EXPECT_EQ(FBar->Position(), 50);
  EXPECT_EQ(FBar->Max(), 200);

  board->Hide();
  EXPECT_EQ(U8(FLabel->Caption()), "");
  EXPECT_EQ(FBar->Position(), 0);
  board->Dispose();
  EXPECT_EQ(board->Label(), nullptr);
  EXPECT_EQ(board->Progress(), nullptr);
}

// A wait text is shown as it is: an ampersand in it stays on the screen rather than underlining the
// next letter, whether the label hides accelerator marks or shows them.
TEST_F(EmbeddedBoardTest, AnAmpersandOfTheTextIsShownAsItIs) {
  auto board = vcl::New<qcl::TQvEmbeddedWaitWinBoard>(FLabel, FBar);
  for (const bool accel : {true, false}) {
    SCOPED_TRACE(accel ? "accelerator marks hidden" : "shown");
    FLabel->SetShowAccelChar(accel);
    FWs.ClearPaintLog();
    board->Show(Item(u"", accel ? u"Novák & syn" : u"Dvořák & dcera", 10, 1));
    const std::string text = accel ? "Novák & syn" : "Dvořák & dcera";
    bool shown = false;
    for (const String& line : FWs.PaintLog())
      shown = shown || U8(line).find("\"" + text + "\"") != std::string::npos;
    EXPECT_TRUE(shown) << "painted as it is";
    EXPECT_EQ(U8(FLabel->DisplayText()), text);
    const int paints = FLabel->Paints;
    board->Show(Item(u"", accel ? u"Novák & syn" : u"Dvořák & dcera", 10, 2));
    EXPECT_EQ(FLabel->Paints, paints) << "the same text again repaints nothing";
  }
}

TEST_F(EmbeddedBoardTest, AManagerOfItsOwnShowsOnTheFormAndTheNullBoardSilences) {
  core::WaitWinManager().FProcessFormsMessages = true;
  auto manager = qcl::NewEmbeddedWaitWinManager(core::WaitWinManager(), FLabel, FBar);
  EXPECT_TRUE(manager->FProcessFormsMessages);
  manager->Start(u"", u"Řádek 1", 10, 0);
  manager->StepIt();
  manager->SetText(u"Řádek 2");
  EXPECT_EQ(U8(FLabel->Caption()), "Řádek 2");
  EXPECT_EQ(FBar->Position(), 1);
  manager->SetBoard(qcl::WaitWinNullBoard());  // the label is cleared, the null board shows nothing
  EXPECT_EQ(U8(FLabel->Caption()), "");
  manager->SetText(u"Řádek 3");
  EXPECT_EQ(U8(FLabel->Caption()), "");
  manager.reset();
  core::WaitWinManager().FProcessFormsMessages = false;

  // One null board per thread.
  EXPECT_EQ(qcl::WaitWinNullBoard(), qcl::WaitWinNullBoard());
  vcl::IPtr<core::IQvWaitWinBoard> other;
  std::thread([&] { other = qcl::WaitWinNullBoard(); }).join();
  EXPECT_FALSE(other == qcl::WaitWinNullBoard());
}

// A manager of its own that ends while its wait is shown (the operation of a form ended early) takes
// the wait down as its last items' Stop would: the pointer is no hourglass any more, the taskbar
// shows no progress, the dialog has its own caption back and the label and bar are cleared.
class TCountingTaskBar : public vcl::TInterfacedObject, public core::IQvWaitWinTaskBar {
  VCL_CLASS(TCountingTaskBar, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvWaitWinTaskBar)
 public:
  int Shown = 0;
  void ShowWaitProgress(vcl::Integer, vcl::Integer) override { Shown = 1; }
  void HideWaitProgress() override { Shown = 0; }
};

TEST_F(EmbeddedBoardTest, AManagerEndingWhileItsWaitIsShownTakesTheWaitDown) {
  auto taskBar = vcl::New<TCountingTaskBar>();
  core::WaitWinManager().FWinTaskBarACe = taskBar.As<core::IQvWaitWinTaskBar>();
  vcl::TScopeExit detach([] { core::WaitWinManager().FWinTaskBarACe = nullptr; });
  FOrm->SetCaption(u"Import výpisů");
  for (const bool dialogBoard : {false, true}) {
    SCOPED_TRACE(dialogBoard ? "the dialog's caption" : "the embedded label and bar");
    auto manager = qcl::NewEmbeddedWaitWinManager(core::WaitWinManager(), FLabel, FBar);
    if (dialogBoard) manager->SetBoard(vcl::New<qcl::TQvDialogWaitWinBoard>(FOrm).As<core::IQvWaitWinBoard>());
    manager->Start(u"Načítání", u"Soubor 1", 10, 0);
    manager->StepIt();
    ASSERT_EQ(vcl::Screen()->Cursor(), vcl::crHourGlass);
    ASSERT_EQ(taskBar->Shown, 1);
    manager.reset();
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
    EXPECT_EQ(taskBar->Shown, 0);
    EXPECT_EQ(U8(FOrm->Caption()), "Import výpisů");
    EXPECT_EQ(U8(FLabel->Caption()), "");
    EXPECT_EQ(FBar->Position(), 0);
  }
}

// The user closes the form of an embedded board while its manager goes on with the next items: the
// board forgets the freed label and progress bar (each also when freed alone) and writes nowhere.
struct TFreedRow {
  const char* Name;
  bool Label, Bar, Form;
};

class EmbeddedBoardFreed : public EmbeddedBoardTest, public ::testing::WithParamInterface<TFreedRow> {
 public:
  void FreeOnClose(vcl::TObject*, vcl::TCloseAction& Action) { Action = vcl::caFree; }
};

TEST_P(EmbeddedBoardFreed, AFreedControlIsForgottenAndTheNextItemsGoNowhere) {
  const TFreedRow& row = GetParam();
  auto manager = qcl::NewEmbeddedWaitWinManager(core::WaitWinManager(), FLabel, FBar);
  const auto board = manager->ActiveBoard();
  auto* embedded = dynamic_cast<qcl::TQvEmbeddedWaitWinBoard*>(board.get());
  ASSERT_NE(embedded, nullptr);
  manager->Start(u"", u"Řádek 1", 10, 0);
  vcl::TComponentWatch<vcl::TForm> form(FOrm);
  if (row.Form) {
    FOrm->OnClose = vcl::TCloseEvent(this, &EmbeddedBoardFreed::FreeOnClose);
    FWs.RequestClose(FOrm->Handle());
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    vcl::Application()->ProcessMessages();
    ASSERT_FALSE(form) << "the form freed itself";
    FOrm = nullptr;
    FLabel = nullptr;  // gone with it
    FBar = nullptr;
  }
  if (row.Label) vcl::TComponent::Free(std::exchange(FLabel, nullptr));
  if (row.Bar) vcl::TComponent::Free(std::exchange(FBar, nullptr));
  manager->SetText(u"Řádek 2");
  manager->Start(u"", u"Kontrola", 20, 5);
  manager->Stop(0);
  EXPECT_EQ(embedded->Label(), FLabel);
  EXPECT_EQ(embedded->Progress(), FBar);
  if (FLabel) {
    EXPECT_EQ(U8(FLabel->Caption()), "Řádek 2");
  }
  if (FBar) {
    EXPECT_EQ(FBar->Max(), 10);
  }
  manager.reset();
}

// The label sizes itself to the text the board writes, and its OnResize (or the progress bar's, as
// the form lays out anew) may close the form for good: the board ends that show or hide there and
// writes nothing more into the freed controls; the manager goes on with no board to write to.
TEST_F(EmbeddedBoardTest, AResizeHandlerThatClosesTheFormAsTheTextIsWrittenEndsTheShow) {
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "the text cleared" : "a longer text written");
    if (!FOrm) MakeForm();
    auto manager = qcl::NewEmbeddedWaitWinManager(core::WaitWinManager(), FLabel, FBar);
    mvtest::TFormCloser closer(&FOrm);
    if (hide) manager->Start(u"", u"Načítám soubory výpisů", 10, 0);
    FLabel->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    if (hide)
      manager->Stop(0);
    else
      manager->Start(u"", u"Načítám soubory výpisů z banky", 10, 0);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    FLabel = nullptr;
    FBar = nullptr;
    manager->Start(u"", u"Kontrola", 20, 5);
    manager.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, EmbeddedBoardFreed,
                         ::testing::Values(TFreedRow{"TheFormClosedByTheUser", false, false, true},
                                           TFreedRow{"TheLabelAlone", true, false, false},
                                           TFreedRow{"TheProgressBarAlone", false, true, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
