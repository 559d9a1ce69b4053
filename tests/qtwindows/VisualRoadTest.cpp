// The driver's visual road on real Qt windows (Qt's offscreen platform): a payment export whose two
// input queries are answered with real key events and whose success message box is confirmed with
// Enter, and a statement import whose file is picked in the file-selection dialog. Pictures of the
// input dialog, the message box and the file-selection dialog are kept as PNGs in the screenshot
// folder under the build folder. The driver's properties dialog is edited with real mouse and key
// events (its drop-down list included), and each of its pages is kept as a PNG too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "TestTempFolder.h"
#include "base/DateUtils.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "components/FileSelectionDialog.h"
#include "components/FolderDialog.h"
#include "components/InputDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "components/WindowedUI.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "driver/VelloncourtBank.h"
#include "driverui/DriverWindows.h"
#include "driverui/HBPropertiesDialog.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Forms.h"
#include "ui/Themes.h"
#include "ui/WindowSystem.h"

namespace {

namespace fs = std::filesystem;
using qttest::Key;
using qttest::ShotDir;
using vcl::String;

std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

QWidget* Widget(const String& AName) {
  const QString name = QString::fromUtf16(AName.data(), static_cast<qsizetype>(AName.size()));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name && top->isVisible()) return top;
    if (auto* w = top->findChild<QWidget*>(name); w && w->isVisible()) return w;
  }
  return nullptr;
}


/// A real left click on AWidget at APos (its client coordinates).
void Click(QWidget* AWidget, QPoint APos) {
  const QPointF local(APos), global(AWidget->mapToGlobal(APos));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &press);
  QCoreApplication::sendEvent(AWidget, &release);
}

/// A real left double click on AWidget at APos: press, release, the double-click press, release.
void DoubleClick(QWidget* AWidget, QPoint APos) {
  Click(AWidget, APos);
  const QPointF local(APos), global(AWidget->mapToGlobal(APos));
  QMouseEvent again(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &again);
  QCoreApplication::sendEvent(AWidget, &release);
}

/// The window of the control that has the focus; null when none.
QWidget* FocusedWidget() {
  vcl::TWinControl* focused = vcl::Screen()->ActiveControl();
  return focused ? Widget(focused->Name()) : nullptr;
}

void TypeText(QWidget* AWidget, const QString& AText) {
  for (QChar c : AText) {
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : 0;
    Key(AWidget, key, QString(c));
  }
}

/// Works through its steps while the driver waits in a modal loop: each step looks at the form the
/// user would see and acts on it when it is the one the step expects. A step that never comes ends
/// the test's dialogs with Escape after the deadline, so nothing hangs.
class TRobot {
 public:
  struct TStep {
    const char* What;
    std::function<bool()> Act;  ///< True when done
  };
  explicit TRobot(std::vector<TStep> ASteps) : FSteps(std::move(ASteps)) {
    // The robot's timer runs in the application's event loop, which the windows bring: start them
    // now, as the driver's first dialog would (a test run on its own finds none yet).
    String reason;
    if (!core::UserInterfaceAvailable(reason)) ADD_FAILURE() << "no windows: " << U8(reason);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start(20);
    FStart = std::chrono::steady_clock::now();
  }
  bool Done() const { return FNext == FSteps.size(); }
  std::string Stuck() const { return Done() ? std::string() : FSteps[FNext].What; }

 private:
  void Tick() {
    if (Done()) return;
    if (std::chrono::steady_clock::now() - FStart > std::chrono::seconds(30)) {
      if (vcl::TCustomForm* form = vcl::Screen()->ActiveCustomForm())
        if (QWidget* w = Widget(form->Name()) ? Widget(form->Name()) : FocusedWidget()) Key(w, Qt::Key_Escape, "\x1b");
      return;
    }
    if (FSteps[FNext].Act()) ++FNext;
  }
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  QTimer FTimer;
  std::chrono::steady_clock::time_point FStart;
};

/// The active form when it is of class T and shown; null otherwise.
template <class T>
T* Active() {
  auto* form = dynamic_cast<T*>(vcl::Screen()->ActiveCustomForm());
  return form && form->Showing() && Widget(form->Name()) ? form : nullptr;
}

bool Save(const String& AFormName, const char* AFile) {
  QWidget* top = Widget(AFormName);
  return top && top->grab().toImage().save(QString::fromStdString((ShotDir() / AFile).string()));
}

/// The robot's step AWhat for a message box: its text into AText (when given), its picture kept as
/// AShot (when given), then Enter on its first button.
TRobot::TStep AnswerMessageBox(const char* AWhat, std::string* AText, const char* AShot = nullptr) {
  return {AWhat, [AText, AShot] {
            auto* box = Active<qcl::TQCLMessageBoxForm>();
            if (!box) return false;
            if (AText) *AText = U8(box->MessageLabel()->Caption());
            if (AShot) {
              EXPECT_TRUE(Save(box->Name(), AShot));
            }
            Key(Widget(u"btn0"), Qt::Key_Return, "\r");
            return true;
          }};
}

const char kOrder[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<PaymentOrder>
  <BankAccount><BankAccount>35-1234567890/5940</BankAccount></BankAccount>
  <Rows>
    <Row>
      <Amount>1234.50</Amount>
      <TargetBankAccount>19-2000145399/0800</TargetBankAccount>
      <VarSymbol>2024001</VarSymbol>
      <SentDate>20240308</SentDate>
      <TargetCompany><Name>Žluťoučký kůň</Name></TargetCompany>
      <CurrencyCode>CZK</CurrencyCode>
    </Row>
  </Rows>
</PaymentOrder>)";

class QtVisualRoad : public ::testing::Test {
 protected:
  mirvanetest::TempFolder FTemp{"mirvane-visual-"};
  fs::path FFolder{FTemp.Path()};
  std::unique_ptr<hbd::TQvVelloncourtBankHBDriver> FDriver;

  void SetUp() override {
    fs::create_directories(FFolder / "exp");
    fs::create_directories(FFolder / "in");
    core::InitializeParamsUnit();
    vcl::SetNowProvider([] { return vcl::EncodeDate(2024, 3, 7) + 0.5; });
    driverui::InitializeQCLUnit();
    FDriver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>();
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(vcl::Utf8ToString((FFolder / "exp").string()));
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(vcl::Utf8ToString((FFolder / "in").string()));
    FDriver->SaveProperties(params);
    FDriver->SetExtraProperty(u"RunVisual", u"A");
  }
  void TearDown() override {
    FDriver.reset();
    driverui::FinalizeQCLUnit();
    vcl::SetWindowSystem(nullptr);
    vcl::SetNowProvider({});
  }
  /// The picture's file name: AFile, after the look's prefix.
  std::string ShotName(const char* AFile) const { return FShotPrefix + AFile; }
  void StatementImportPicksTheFileInTheDialog();
  void PropertiesDialogTakesTheTypedExportFolderAndTheChosenAction();

  std::string FShotPrefix;
  int FAnswered = 0;  ///< input queries answered by the robot so far
};

/// The same road in the platform's style: the style manager of the process-wide context applies
/// the style files that ship with the module.
class QtVisualRoadStyled : public QtVisualRoad {
 protected:
  vcl::IPtr<project::IQvZefaStyleManagerACe> FStyles;
  void SetUp() override {
    QtVisualRoad::SetUp();
    FShotPrefix = "zefa_";
    qrl::InitializeAppContextUnit();
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    const fs::path shipped = fs::path(__FILE__).parent_path() / ".." / ".." / "src" / "project" / "Styles";
    manager->SetStylesFolder(vcl::Utf8ToString(shipped.lexically_normal().string() + "/"));
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvZefaStyleManagerACe::IID, manager.As<vcl::IInterface>());
    FStyles = qrl::GetGlobalAppContext()->GetExtension<project::IQvZefaStyleManagerACe>();
    FStyles->SetZefaStyle();
    ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  }
  void TearDown() override {
    FStyles->SetSystemStyle(false);
    FStyles = nullptr;
    QtVisualRoad::TearDown();
    qrl::FinalizeAppContextUnit();
  }
};

TEST_F(QtVisualRoad, APaymentExportAsksWithRealKeysAndTellsInAMessageBox) {
  std::string secondPrompt, message, caption;
  TRobot robot({
      {"the prefix query",
       [] {
         auto* dialog = Active<qcl::TQvInputDialog>();
         if (!dialog || dialog->lblDescription->Caption() != u"Označení souboru:") return false;
         EXPECT_EQ(U8(dialog->Caption()), "Parametry výstupu");
         EXPECT_EQ(U8(dialog->edInput->Text()), "0000");
         EXPECT_TRUE(Save(dialog->Name(), "input_dialog.png"));
         QWidget* edit = Widget(u"edInput");
         TypeText(edit, "AB12");  // replaces the selected proposal
         Key(edit, Qt::Key_Return, "\r");
         return true;
       }},
      {"the domestic or foreign query",
       [&] {
         auto* dialog = Active<qcl::TQvInputDialog>();
         if (!dialog || dialog->lblDescription->Caption() == u"Označení souboru:") return false;
         secondPrompt = U8(dialog->lblDescription->Caption());
         QWidget* edit = Widget(u"edInput");
         TypeText(edit, "T");
         Key(edit, Qt::Key_Return, "\r");
         return true;
       }},
      {"the success message box",
       [&] {
         auto* box = Active<qcl::TQCLMessageBoxForm>();
         if (!box) return false;
         caption = U8(box->Caption());
         message = U8(box->MessageLabel()->Caption());
         EXPECT_TRUE(Save(box->Name(), "message_box.png"));
         Key(Widget(u"btn0"), Qt::Key_Return, "\r");
         return true;
       }},
  });
  EXPECT_EQ(FDriver->SendPaymentOrder(kOrder, static_cast<vcl::Integer>(sizeof kOrder - 1)), 1);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(secondPrompt, "Tuzemský(T)/Zahraniční(Z):");
  EXPECT_EQ(caption, "VelloncourtBank");
  const fs::path file = FFolder / "exp" / "AB12030701.EIB";
  EXPECT_TRUE(fs::exists(file)) << "the payment file is under the typed prefix";
  EXPECT_NE(message.find("Elektronický platební příkaz byl úspěšně vytvořen."), std::string::npos) << message;
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
}

// A prefix no payment file's name can start with is refused at once, with the rule, and asked for
// again before the second question; the file is written under the prefix typed then.
TEST_F(QtVisualRoad, APrefixNoFileNameCanStartWithIsAskedForAgainAtOnce) {
  std::vector<std::string> prompts, shown;
  std::string refusal;
  const auto answer = [&](const char* AText) {
    return [&, AText] {
      auto* dialog = Active<qcl::TQvInputDialog>();
      if (!dialog || static_cast<int>(prompts.size()) != FAnswered) return false;
      prompts.push_back(U8(dialog->lblDescription->Caption()));
      shown.push_back(U8(dialog->edInput->Text()));
      QWidget* edit = Widget(u"edInput");
      // Qt's key codes of the printable ASCII characters are their upper-case codes.
      for (QChar c : QString(AText)) Key(edit, c.toUpper().unicode(), QString(c));  // replaces the selection
      Key(edit, Qt::Key_Return, "\r");
      ++FAnswered;
      return true;
    };
  };
  TRobot robot({
      {"the prefix query", answer("a/b")},
      AnswerMessageBox("the refusal", &refusal, "prefix_refused.png"),
      {"the prefix query again", answer("AB12")},
      {"the domestic or foreign query", answer("T")},
      AnswerMessageBox("the success message box", nullptr),
  });
  EXPECT_EQ(FDriver->SendPaymentOrder(kOrder, static_cast<vcl::Integer>(sizeof kOrder - 1)), 1);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(prompts, (std::vector<std::string>{
                         "Označení souboru:", "Označení souboru:", "Tuzemský(T)/Zahraniční(Z):"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"0000", "a/b", ""})) << "asked again with what was typed";
  EXPECT_NE(refusal.find("Označení souboru \"a/b\" nelze použít."), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("jen písmena A-Z a a-z, číslice, \"-\" a \"_\""), std::string::npos) << refusal;
  EXPECT_TRUE(fs::exists(FFolder / "exp" / "AB12030701.EIB"));
}

TEST_F(QtVisualRoad, AStatementImportPicksTheFileInTheDialog) { StatementImportPicksTheFileInTheDialog(); }

TEST_F(QtVisualRoadStyled, AStatementImportPicksTheFileInTheDialog) { StatementImportPicksTheFileInTheDialog(); }

TEST_F(QtVisualRoad, AnImportFromAMissingFolderSaysSoInAnErrorBox) {
  fs::remove_all(FFolder / "in");
  std::string caption, message;
  core::TMsgDlgType kind = core::mdInformation;
  TRobot robot({
      {"the error box",
       [&] {
         auto* box = Active<qcl::TQCLMessageBoxForm>();
         if (!box) return false;
         caption = U8(box->Caption());
         message = U8(box->MessageLabel()->Caption());
         kind = box->Icon()->Kind();
         EXPECT_TRUE(Save(box->Name(), "error_message_box.png"));
         Key(Widget(u"btn0"), Qt::Key_Escape, "\x1b");
         return true;
       }},
  });
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(caption, "CHYBA");
  EXPECT_EQ(kind, core::mdError);
  EXPECT_NE(message.find("neexistuje, proto nelze v operaci pokračovat."), std::string::npos) << message;
}

/// The properties dialog when it is the active form and shown, with its window (which the form
/// made before it was named, so it is found through its page control).
driverui::TQvVelloncourtBankPropertiesDialog* ActivePropertiesDialog(QWidget*& AWindow) {
  auto* form = dynamic_cast<driverui::TQvVelloncourtBankPropertiesDialog*>(vcl::Screen()->ActiveCustomForm());
  QWidget* pages = form && form->Showing() ? Widget(u"pgcMain") : nullptr;
  AWindow = pages ? pages->window() : nullptr;
  return AWindow ? form : nullptr;
}

bool SaveWindow(QWidget* AWindow, const char* AFile) {
  return AWindow->grab().toImage().save(QString::fromStdString((ShotDir() / AFile).string()));
}

/// Whether AImage shows, with its top-left corner inside ARect, the grid's 7 x 7 sort marker: the
/// hollow square (ASquare) or the arrow pointing up, a pixel of one colour wherever the marker
/// inks and none of that colour elsewhere in its 7 x 7 pixels.
bool ShowsSortMarker(const QImage& AImage, const QRect& ARect, bool ASquare) {
  const auto inked = [ASquare](int AX, int AY) {
    return ASquare ? AY == 0 || AY == 6 || AX == 0 || AX == 6
                   : AY >= 1 && AY <= 4 && std::abs(AX - 3) <= AY - 1;
  };
  for (int y = ARect.top(); y <= ARect.bottom() && y + 6 < AImage.height(); ++y)
    for (int x = ARect.left(); x <= ARect.right() && x + 6 < AImage.width(); ++x) {
      const QRgb ink = AImage.pixel(ASquare ? x : x + 3, ASquare ? y : y + 1);
      bool match = true;
      for (int dy = 0; dy < 7 && match; ++dy)
        for (int dx = 0; dx < 7 && match; ++dx)
          match = (AImage.pixel(x + dx, y + dy) == ink) == inked(dx, dy);
      if (match) return true;
    }
  return false;
}

void QtVisualRoad::StatementImportPicksTheFileInTheDialog() {
  // Each file holds one payment: an empty one would be refused with a message box of its own.
  std::string payment;
  for (int field = 0; field < 35; ++field)
    payment += std::string(field ? ";" : "") + (field == 18 ? "\"1\"" : field == 7 ? "\"+0000100\"" : "\"\"");
  for (const char* name : {"vypis_03.TXT", "Vypis_01.txt", "vypis_02.TXT", "poznamky.doc"})
    std::ofstream(FFolder / "in" / name) << payment << "\r\n";
  std::vector<std::string> listed;
  TRobot robot({
      {"the file-selection dialog",
       [&] {
         auto* dialog = Active<qcl::TQvFileSelectionDialog>();
         if (!dialog) return false;
         EXPECT_EQ(U8(dialog->Caption()), "Vyberte prosím soubor výpisu");
         EXPECT_NE(dynamic_cast<businessui::TQvDBGrid*>(dialog->grdList), nullptr) << "the platform data grid";
         for (dialog->dtMain->First(); !dialog->dtMain->Eof(); dialog->dtMain->Next())
           listed.push_back(U8(dialog->dtMainFileName->AsString()));
         dialog->dtMain->First();
         EXPECT_TRUE(Save(dialog->Name(), ShotName("file_selection_dialog.png").c_str()));
         // The titles: the arrow of the sorted file names, nothing after the description, which is
         // not sorted (a hollow square there read as a character the font lacks).
         QApplication::processEvents();
         const QImage grid = Widget(u"grdList")->grab().toImage();
         const vcl::TRect client = vcl::GetClientInWindow(dialog->grdList->Handle());
         const auto title = [&](vcl::Integer AColumn) {
           const vcl::TRect cell = dialog->grdList->CellRect(dialog->grdList->IndicatorOffset() + AColumn, 0);
           return QRect(client.Left + cell.Left, client.Top + cell.Top, cell.Width(), cell.Height());
         };
         EXPECT_TRUE(ShowsSortMarker(grid, title(0), false)) << "the sorted column's arrow";
         EXPECT_FALSE(ShowsSortMarker(grid, title(0), true));
         EXPECT_FALSE(ShowsSortMarker(grid, title(1), true)) << "a square after the unsorted title";
         EXPECT_FALSE(ShowsSortMarker(grid, title(1), false));
         QWidget* list = Widget(u"grdList");
         Key(list, Qt::Key_Down);
         Key(list, Qt::Key_Return, "\r");
         return true;
       }},
  });
  FDriver->ReceiveBankStatement();
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(listed, (std::vector<std::string>{"Vypis_01.txt", "vypis_02.TXT", "vypis_03.TXT"}));
  core::TQvParameters params;
  FDriver->LoadProperties(params);
  EXPECT_EQ(U8(params.ParamAsString(u"StatementFileName", u"")), (FFolder / "in" / "vypis_02.TXT").string());
  EXPECT_TRUE(params.ParamExist(u"FileSelDialogForm")) << "the dialog's layout is kept in the driver's properties";
}

void QtVisualRoad::PropertiesDialogTakesTheTypedExportFolderAndTheChosenAction() {
  const std::string newFolder = (FFolder / "orders").string();
  // Input goes to the control that has the focus when it is posted, so each step waits for the
  // focus its keys need.
  driverui::TQvVelloncourtBankPropertiesDialog* dialog = nullptr;
  QWidget* window = nullptr;
  TRobot robot({
      {"the statements page",
       [&] {
         dialog = ActivePropertiesDialog(window);
         if (!dialog) return false;
         EXPECT_EQ(U8(dialog->Caption()), "VelloncourtBank - nastavení parametrů");
         EXPECT_EQ(dialog->pgcMain->ActivePage(), dialog->tabImport);
         EXPECT_TRUE(SaveWindow(window, ShotName("properties_statements.png").c_str()));
         Click(Widget(u"cbStatementFileAfterProcess"), QPoint(10, 10));
         return true;
       }},
      {"the action list dropped down",
       [&] {
         auto* box = dialog->cbStatementFileAfterProcess;
         if (!box->Focused() || !box->DroppedDown()) return false;
         QWidget* widget = Widget(u"cbStatementFileAfterProcess");
         Key(widget, Qt::Key_End);  // "Smazat", the last action
         Key(widget, Qt::Key_Return, "\r");
         return true;
       }},
      {"the action chosen",
       [&] {
         if (dialog->cbStatementFileAfterProcess->ItemIndex() != 2) return false;
         const vcl::TRect tab = dialog->pgcMain->TabRect(dialog->tabExport);
         Click(Widget(u"pgcMain"), QPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
         return true;
       }},
      {"the payment-orders page",
       [&] {
         if (dialog->pgcMain->ActivePage() != dialog->tabExport) return false;
         EXPECT_EQ(vcl::Screen()->ActiveControl(), dialog->edExportPath) << "the page's first field, not its tab";
         QApplication::processEvents();
         EXPECT_TRUE(SaveWindow(window, ShotName("properties_payment_orders.png").c_str()));
         Click(Widget(u"edExportPath"), QPoint(10, 10));
         return true;
       }},
      {"the export folder focused",
       [&] {
         if (!dialog->edExportPath->Focused()) return false;
         QWidget* edit = Widget(u"edExportPath");
         // End and Backspace over the old folder, as a user clears it.
         Key(edit, Qt::Key_End);
         for (size_t i = 0; i < dialog->edExportPath->Text().size(); ++i) Key(edit, Qt::Key_Backspace, "\b");
         // Qt's key codes of the printable ASCII characters are their upper-case codes.
         for (QChar c : QString::fromStdString(newFolder)) Key(edit, c.toUpper().unicode(), QString(c));
         Key(edit, Qt::Key_Return, "\r");
         return true;
       }},
  });
  EXPECT_EQ(FDriver->EditProperties(0), 1);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  core::TQvParameters params;
  FDriver->LoadProperties(params);
  EXPECT_EQ(U8(params.ParamAsString(u"ExportPath", u"")), newFolder);
  EXPECT_EQ(params.ParamAsInteger(u"StatementFileAfterProcess", -1), 2);
  EXPECT_EQ(U8(params.ParamAsString(u"ImportPath", u"")), (FFolder / "in").string()) << "what was not touched stays";
  EXPECT_EQ(U8(params.ParamAsString(u"FileNaming", u"")), "0000");
  EXPECT_FALSE(params.ParamAsBoolean(u"SupportEncoding", true));}


TEST_F(QtVisualRoad, ThePropertiesDialogTakesTheTypedExportFolderAndTheChosenActionOnOK) {
  PropertiesDialogTakesTheTypedExportFolderAndTheChosenAction();
}

TEST_F(QtVisualRoadStyled, ThePropertiesDialogTakesTheTypedExportFolderAndTheChosenActionOnOK) {
  PropertiesDialogTakesTheTypedExportFolderAndTheChosenAction();
}

// The dialog opens on its first field, not on the tabs; Alt with a tab's letter switches pages and
// types nothing; the statements page has no blank band where its hidden rows stand and its combo
// box ends where the edits end.
TEST_F(QtVisualRoad, ThePropertiesDialogStartsOnTheFirstFieldAndAltSwitchesPages) {
  driverui::TQvVelloncourtBankPropertiesDialog* dialog = nullptr;
  QWidget* window = nullptr;
  String importPath;
  TRobot robot({
      {"the statements page",
       [&] {
         dialog = ActivePropertiesDialog(window);
         if (!dialog) return false;
         EXPECT_EQ(vcl::Screen()->ActiveControl(), dialog->edImportPath) << "the first field has the focus";
         importPath = dialog->edImportPath->Text();
         const auto right = [](vcl::TControl* AC) { return AC->Left() + AC->Width(); };
         EXPECT_LE(right(dialog->cbStatementFileAfterProcess), right(dialog->edImportPath) + 1);
         EXPECT_LE(dialog->lblFileAfterProcess->Top() - (dialog->edRunBeforeImport->Top() + dialog->edRunBeforeImport->Height()),
                   16)
             << "no blank band where the hidden rows stand";
         Key(FocusedWidget(), Qt::Key_P, "p", Qt::AltModifier);
         return true;
       }},
      {"the payment-orders page by Alt+P",
       [&] {
         if (dialog->pgcMain->ActivePage() != dialog->tabExport) return false;
         EXPECT_EQ(dialog->edImportPath->Text(), importPath) << "Alt+P typed nothing";
         EXPECT_EQ(vcl::Screen()->ActiveControl(), dialog->edExportPath) << "the page's first field has the focus";
         QWidget* focused = FocusedWidget();
         Key(focused ? focused : window, Qt::Key_B, "b", Qt::AltModifier);
         return true;
       }},
      {"back on the statements page by Alt+B",
       [&] {
         if (dialog->pgcMain->ActivePage() != dialog->tabImport) return false;
         EXPECT_EQ(dialog->edImportPath->Text(), importPath);
         EXPECT_EQ(vcl::Screen()->ActiveControl(), dialog->edImportPath) << "the page's first field has the focus";
         QWidget* focused = FocusedWidget();
         Key(focused ? focused : window, Qt::Key_Escape, "\x1b");
         return true;
       }},
  });
  FDriver->EditProperties(0);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
}

/// The share of pixels of AImage inside ARect that differ from its top-left pixel.
double ShareNotLikeTheCorner(const QImage& AImage, const QRect& ARect) {
  const QRgb corner = AImage.pixel(ARect.topLeft());
  long differing = 0;
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x) differing += AImage.pixel(x, y) != corner;
  return static_cast<double>(differing) / (static_cast<double>(ARect.width()) * ARect.height());
}

// The folder picker opens at the edit's folder, lists no hidden folders, shows the path and opens a
// folder on a double click; a warning over the dialog leaves its fields in sight under the veil.
// The pictures of the picker, the warning and the veiled dialog are kept.
TEST_F(QtVisualRoad, TheFolderPickerAndAWarningOverThePropertiesDialog) {
  qrl::InitializeAppContextUnit();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qrl::IQvQorvaClientACe::IID, vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
  fs::create_directories(FFolder / "in" / "2024");
  fs::create_directories(FFolder / "in" / ".cache");
  driverui::TQvVelloncourtBankPropertiesDialog* dialog = nullptr;
  QWidget* window = nullptr;
  std::vector<std::string> listed;
  std::string warning;
  TRobot robot({
      {"the statements page",
       [&] {
         dialog = ActivePropertiesDialog(window);
         if (!dialog || vcl::Screen()->ActiveControl() != dialog->edImportPath) return false;
         Key(Widget(u"edImportPath"), Qt::Key_Down, "", Qt::AltModifier);
         return true;
       }},
      {"the folder picker",
       [&] {
         auto* picker = Active<qcl::TQvFolderDialog>();
         if (!picker) return false;
         EXPECT_EQ(U8(picker->Folder()), (FFolder / "in").string()) << "starts at the edit's folder";
         EXPECT_EQ(U8(picker->edFolder->Text()), (FFolder / "in").string()) << "the path is shown";
         for (vcl::Integer i = 0; i < picker->lbFolders->Count(); ++i)
           listed.push_back(U8(picker->lbFolders->Items()->Strings(i)));
         QApplication::processEvents();
         EXPECT_TRUE(Save(picker->Name(), "folder_picker.png"));
         EXPECT_TRUE(SaveWindow(window, "properties_under_folder_picker.png"));
         const vcl::TRect row = picker->lbFolders->ItemRect(1);
         const vcl::TRect client = vcl::GetClientInWindow(picker->lbFolders->Handle());
         DoubleClick(Widget(u"lbFolders"), QPoint(client.Left + row.Left + 10, client.Top + row.Top + 4));
         return true;
       }},
      {"the sub-folder opened by the double click",
       [&] {
         auto* picker = Active<qcl::TQvFolderDialog>();
         if (!picker || picker->Folder() != vcl::Utf8ToString((FFolder / "in" / "2024").string())) return false;
         Key(Widget(u"lbFolders"), Qt::Key_Return, "\r");  // nothing selected: OK
         return true;
       }},
      {"the folder taken, the move chosen without a folder, OK",
       [&] {
         if (!ActivePropertiesDialog(window)) return false;
         EXPECT_EQ(U8(dialog->edImportPath->Text()), (FFolder / "in" / "2024").string());
         dialog->cbStatementFileAfterProcess->SetItemIndex(1);
         dialog->UpdateMoveToDirectory();
         Key(FocusedWidget(), Qt::Key_Return, "\r");
         return true;
       }},
      {"the warning over the dialog",
       [&] {
         auto* box = Active<qcl::TQCLMessageBoxForm>();
         if (!box) return false;
         warning = U8(box->MessageLabel()->Caption());
         EXPECT_EQ(Widget(box->Name())->windowHandle()->transientParent(), window->windowHandle())
             << "the box belongs to the dialog";
         QApplication::processEvents();
         EXPECT_TRUE(Save(box->Name(), "properties_warning.png"));
         EXPECT_TRUE(SaveWindow(window, "properties_under_warning.png"));
         // The veil shows the dialog's fields, dimmed: the edits' frames and texts are there.
         const QImage veiled = window->grab().toImage();
         const QWidget* pages = Widget(u"pgcMain");
         EXPECT_GT(ShareNotLikeTheCorner(veiled, QRect(pages->mapTo(window, QPoint(0, 0)), pages->size())), 0.02);
         Key(Widget(u"btn0"), Qt::Key_Return, "\r");
         return true;
       }},
      {"the dialog again, cancelled",
       [&] {
         if (!ActivePropertiesDialog(window)) return false;
         EXPECT_TRUE(dialog->edStatementFileMoveToDirectory->Focused()) << "the field the warning is about";
         Key(FocusedWidget(), Qt::Key_Escape, "\x1b");
         return true;
       }},
  });
  FDriver->EditProperties(0);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(listed, (std::vector<std::string>{"..", "2024"})) << "hidden folders are left out";
  EXPECT_NE(warning.find("Není vyplněna složka"), std::string::npos) << warning;
  qrl::FinalizeAppContextUnit();
}

// The folder picker of an empty folder edit starts in the current folder, in which the driver takes
// a relative folder, not in the user's home.
TEST_F(QtVisualRoad, TheFolderPickerOfAnEmptyEditStartsInTheCurrentFolder) {
  core::TQvParameters params;
  FDriver->LoadProperties(params);
  params.GetOrCreateParam(core::dtString, u"ImportPath")->SetAsString(u"");
  FDriver->SaveProperties(params);
  fs::create_directories(FFolder / "work" / "in");
  const fs::path before = fs::current_path();
  fs::current_path(FFolder / "work");
  vcl::TScopeExit back([&] { fs::current_path(before); });
  std::string started;
  TRobot robot({
      {"the statements page",
       [&] {
         QWidget* window = nullptr;
         auto* dialog = ActivePropertiesDialog(window);
         if (!dialog || vcl::Screen()->ActiveControl() != dialog->edImportPath) return false;
         EXPECT_EQ(U8(dialog->edImportPath->Text()), "");
         Key(Widget(u"edImportPath"), Qt::Key_Down, "", Qt::AltModifier);
         return true;
       }},
      {"the folder picker",
       [&] {
         auto* picker = Active<qcl::TQvFolderDialog>();
         if (!picker) return false;
         started = U8(picker->Folder());
         Key(Widget(u"lbFolders"), Qt::Key_Escape, "\x1b");
         return true;
       }},
      {"the dialog again, cancelled",
       [&] {
         QWidget* window = nullptr;
         if (!ActivePropertiesDialog(window)) return false;
         Key(FocusedWidget(), Qt::Key_Escape, "\x1b");
         return true;
       }},
  });
  FDriver->EditProperties(0);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_EQ(started, fs::canonical(FFolder / "work").string());
}

// OK refuses a file naming no payment file's name can start with, naming the rule, and gives the
// field the focus; "Výchozí" asks before the defaults empty the folders: Enter ("Ne") keeps every
// field, "Ano" puts the defaults in. The pictures of both boxes are kept.
TEST_F(QtVisualRoad, ThePropertiesDialogRefusesABadFileNamingAndAsksBeforeItsDefaults) {
  const std::string exportPath = (FFolder / "exp").string();
  driverui::TQvVelloncourtBankPropertiesDialog* dialog = nullptr;
  QWidget* window = nullptr;
  std::string refusal, question;
  // The dialog in front again, not under a box, with AControl focused.
  const auto dialogAgain = [&](vcl::TWinControl* AControl) {
    return ActivePropertiesDialog(window) && AControl->Focused();
  };
  TRobot robot({
      {"the statements page",
       [&] {
         dialog = ActivePropertiesDialog(window);
         if (!dialog || vcl::Screen()->ActiveControl() != dialog->edImportPath) return false;
         Key(FocusedWidget(), Qt::Key_P, "p", Qt::AltModifier);
         return true;
       }},
      {"the payment-orders page",
       [&] {
         if (vcl::Screen()->ActiveControl() != dialog->edExportPath) return false;
         Click(Widget(u"edFileNaming"), QPoint(10, 10));
         return true;
       }},
      {"the file naming focused: \"-x/y\" typed over it, OK",
       [&] {
         if (!dialog->edFileNaming->Focused()) return false;
         QWidget* edit = Widget(u"edFileNaming");
         Key(edit, Qt::Key_End);
         for (size_t i = 0; i < dialog->edFileNaming->Text().size(); ++i) Key(edit, Qt::Key_Backspace, "\b");
         // Qt's key codes of the printable ASCII characters are their upper-case codes.
         for (QChar c : QString("-x/y")) Key(edit, c.toUpper().unicode(), QString(c));
         Key(edit, Qt::Key_Return, "\r");
         return true;
       }},
      AnswerMessageBox("the refusal", &refusal, "properties_file_naming_refused.png"),
      {"the dialog again, the file naming focused: Alt+V",
       [&] {
         if (!dialogAgain(dialog->edFileNaming)) return false;
         EXPECT_EQ(U8(dialog->edFileNaming->Text()), "-x/y");
         Key(FocusedWidget(), Qt::Key_V, "v", Qt::AltModifier);
         return true;
       }},
      {"the question: Enter",
       [&] {
         auto* box = Active<qcl::TQCLMessageBoxForm>();
         if (!box) return false;
         question = U8(box->MessageLabel()->Caption());
         QApplication::processEvents();
         EXPECT_TRUE(Save(box->Name(), "properties_defaults_question.png"));
         Key(FocusedWidget(), Qt::Key_Return, "\r");
         return true;
       }},
      {"the dialog again, every field as it was: Alt+V",
       [&] {
         if (!ActivePropertiesDialog(window) || Active<qcl::TQCLMessageBoxForm>()) return false;
         EXPECT_EQ(U8(dialog->edFileNaming->Text()), "-x/y");
         EXPECT_EQ(U8(dialog->edExportPath->Text()), exportPath);
         Key(FocusedWidget(), Qt::Key_V, "v", Qt::AltModifier);
         return true;
       }},
      {"the question again: Alt+A",
       [&] {
         if (!Active<qcl::TQCLMessageBoxForm>()) return false;
         Key(FocusedWidget(), Qt::Key_A, "a", Qt::AltModifier);  // "&Ano"
         return true;
       }},
      {"the defaults: OK",
       [&] {
         if (!ActivePropertiesDialog(window) || U8(dialog->edFileNaming->Text()) != "0000") return false;
         EXPECT_EQ(U8(dialog->edExportPath->Text()), "");
         EXPECT_EQ(U8(dialog->edImportPath->Text()), "");
         Key(FocusedWidget(), Qt::Key_Return, "\r");
         return true;
       }},
  });
  EXPECT_EQ(FDriver->EditProperties(0), 1);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_NE(refusal.find("Označení souboru \"-x/y\" nelze použít."), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("musí začínat písmenem A-Z nebo a-z nebo číslicí"), std::string::npos) << refusal;
  EXPECT_NE(question.find("Nahradit všechna nastavení výchozími hodnotami?"), std::string::npos) << question;
  core::TQvParameters params;
  FDriver->LoadProperties(params);
  EXPECT_EQ(U8(params.ParamAsString(u"FileNaming", u"")), "0000");
  EXPECT_EQ(U8(params.ParamAsString(u"ExportPath", u"<missing>")), "");
}

// Nothing to choose from is no choice: the statement file of an earlier import is not kept as the
// chosen one.
TEST_F(QtVisualRoad, AnImportFromAFolderWithoutStatementFilesSaysSoInAMessageBox) {
  std::ofstream(FFolder / "in" / "notes.doc") << "";
  {
    core::TQvParameters params;
    FDriver->LoadProperties(params);
    params.GetOrCreateParam(core::dtString, u"StatementFileName")->SetAsString(u"/earlier/VYPIS.TXT");
    FDriver->SaveProperties(params);
  }
  std::string message;
  TRobot robot({AnswerMessageBox("the message box", &message, "no_statement_files.png")});
  EXPECT_EQ(FDriver->ReceiveBankStatement(), 0);
  EXPECT_TRUE(robot.Done()) << "stuck at " << robot.Stuck();
  EXPECT_NE(message.find("není žádný soubor výpisu (*.TXT)"), std::string::npos) << message;
  EXPECT_NE(message.find((FFolder / "in").string()), std::string::npos) << message;
  core::TQvParameters params;
  FDriver->LoadProperties(params);
  ASSERT_NE(params.ParamByName(u"StatementFileName"), nullptr);
  EXPECT_EQ(U8(params.ParamByName(u"StatementFileName")->AsString()), "");
}

}  // namespace
