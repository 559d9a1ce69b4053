// The script editor on real Qt windows (Qt's offscreen platform): typing with real key events,
// Ctrl+Space opening the completion list, Enter inserting the chosen name. A picture of the editor
// with its open list is kept as script_editor_completion.png in the screenshot folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <string>

#include "QtTestSupport.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "scripteditor/ScriptSynEdit.h"
#include "texteditor/SynEditHighlighter.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/WindowSystem.h"

namespace {

using qttest::ShotDir;
using vcl::String;

// Looks through the top-level windows first by their own object name, then by the first descendant
// of that name. Only visible widgets count, so a form must be shown before its controls can be
// found. The result is null when nothing matches, which is why callers assert on it.
QWidget* FindWidget(const char* AName) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == AName && top->isVisible()) return top;
    if (auto* w = top->findChild<QWidget*>(AName); w && w->isVisible()) return w;
  }
  return nullptr;
}

// sendEvent delivers each event before it returns and takes no ownership, so both events can live
// on the stack. Anything the handlers post for later still needs a Pump().
void Key(QWidget* AWidget, int AKey, const QString& AText = {}, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
  QCoreApplication::sendEvent(AWidget, &press);
  QCoreApplication::sendEvent(AWidget, &release);
}

void TypeText(QWidget* AWidget, const QString& AText) {
  for (QChar c : AText) {
    // The arithmetic holds for A to Z: 'o' becomes 'O', 14 places after 'A', giving Qt::Key_O.
    // Case travels only in the event's text, since no Shift is sent. Other characters, such as
    // '(', go out with key 0 and their text.
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c == '.' ? Qt::Key_Period : 0;
    Key(AWidget, key, QString(c));
  }
}

// Builds a fresh form and editor for each test, with a short Pascal script whose names share the
// prefix "Co".
class QtScriptEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    FSystem = vcl::LoadNativeWindowSystem(error);
    // A failed assertion leaves SetUp at once with FOrm still null, the case TearDown checks for.
    ASSERT_NE(FSystem, nullptr) << vcl::StringToUtf8(error);
    FInstalled = std::make_unique<vcl::TScopedWindowSystem>(FSystem);
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetName(u"ScriptForm");
    FOrm->SetCaption(u"Skript");
    FOrm->SetBounds(40, 40, 560, 320);
    FEditor = new scriptedit::TQvSynEdit(FOrm);
    FEditor->SetName(u"ScriptEditor");
    FEditor->SetParent(FOrm);
    FEditor->SetBounds(0, 0, 560, 320);
    FEditor->SetHighlighter(&FPascal);
    FEditor->SetCompletionEnabled(true);
    FEditor->SetCodeCompletion(true);
    FEditor->SetModuleName(u"-loc-");
    FEditor->OnFilliSense = scriptedit::TOnFilliSense(this, &QtScriptEditor::Fill);
    // Row 7 holds only two blanks, where the tests type. Caret rows count from 1 but Strings()
    // from 0, so caret {3, 7} stands behind the blanks of Strings(6).
    FEditor->Lines().SetText(
        u"var Counter, Count: Integer;\n"
        u"    Total: Double;\n"
        u"procedure Compute(AValue: Integer; const AName: String);\n"
        u"begin\n"
        u"end;\n"
        u"begin\n"
        u"  \n"
        u"end.");
    FOrm->Show();
    Pump();
  }
  // The form goes first, while the window system is still installed and FPascal, whose address the
  // editor was given, still exists.
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FInstalled.reset();
  }
  // Supplies the completion candidates through OnFilliSense: names parsed from the editor's
  // current lines first, then the reserved words, an order the expected list shows.
  void Fill(scriptedit::TQvCodeComplForm* AForm) {
    AForm->ParseSS(&FEditor->Lines(), false, FEditor->ModuleName(), true, true);
    AForm->AddReserved();
  }
  // Several passes, because handling one message can post another.
  void Pump() {
    for (int i = 0; i < 5; ++i) vcl::Application()->ProcessMessages();
  }

  vcl::IWindowSystem* FSystem = nullptr;
  std::unique_ptr<vcl::TScopedWindowSystem> FInstalled;
  // Held by value and destroyed only after TearDown, so it outlives the editor using it.
  synedit::TSynPasSyn FPascal;
  vcl::TForm* FOrm = nullptr;
  scriptedit::TQvSynEdit* FEditor = nullptr;
};

TEST_F(QtScriptEditor, CtrlSpaceOpensTheListAndEnterInsertsTheChosenName) {
  QWidget* edit = FindWidget("ScriptEditor");
  ASSERT_NE(edit, nullptr);
  FEditor->SetFocus();
  FEditor->SetCaretXY({3, 7});
  Pump();
  TypeText(edit, "Co");
  Pump();
  Key(edit, Qt::Key_Space, " ", Qt::ControlModifier);
  Pump();
  ASSERT_TRUE(FEditor->CodeCompletionForm()->Visible());
  auto* items = FEditor->CodeCompletionForm()->ListBox()->Items();
  // "Co" matches regardless of case: three names from the script, then two reserved words. Total,
  // AValue and AName drop out.
  ASSERT_EQ(items->Count(), 5);
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(0)), "Counter");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(1)), "Count");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(2)), "Compute");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(3)), "const");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(4)), "continue");
  EXPECT_EQ(vcl::StringToUtf8(FEditor->Lines().Strings(6)), "  Co");  // Ctrl+Space typed no blank
  EXPECT_TRUE(FEditor->Focused());

  // The picture: the editor's form with the list drawn where it stands on the screen.
  QWidget* top = FindWidget("ScriptForm");
  QWidget* list = FindWidget("QvCodeComplForm");
  ASSERT_TRUE(top && list);
  QImage shot = top->grab().toImage();
  {
    // The difference of the two global origins is the list's position inside the form's picture.
    // The inner block ends the painter before the image is saved.
    QPainter painter(&shot);
    painter.drawImage(list->mapToGlobal(QPoint(0, 0)) - top->mapToGlobal(QPoint(0, 0)), list->grab().toImage());
  }
  EXPECT_TRUE(shot.save(QString::fromStdString((ShotDir() / "script_editor_completion.png").string())));

  // Two steps down lead from Counter past Count to Compute. Return then replaces the typed "Co"
  // instead of appending to it.
  Key(edit, Qt::Key_Down);
  Key(edit, Qt::Key_Down);
  Pump();
  Key(edit, Qt::Key_Return, "\r");
  Pump();
  EXPECT_FALSE(FEditor->CodeCompletionForm()->Visible());
  EXPECT_EQ(vcl::StringToUtf8(FEditor->Lines().Strings(6)), "  Compute");
  // Shows that the keyboard and caret are back behind the inserted name.
  TypeText(edit, "(");
  Pump();
  EXPECT_EQ(vcl::StringToUtf8(FEditor->Lines().Strings(6)), "  Compute(");
}

// On the real window system: a click in the open list keeps it, with the keyboard in the editor; the
// list goes when another window takes the keyboard, and when the editor's form is hidden.
TEST_F(QtScriptEditor, TheListGoesWithTheKeyboardAndWithTheEditorsForm) {
  QWidget* edit = FindWidget("ScriptEditor");
  ASSERT_NE(edit, nullptr);
  // Column 5 is just behind the typed "Co". The lambda can run twice because this test never
  // accepts an entry, so the line stays the same.
  const auto open = [&] {
    FEditor->SetFocus();
    FEditor->SetCaretXY({5, 7});
    Pump();
    Key(edit, Qt::Key_Space, " ", Qt::ControlModifier);
    Pump();
  };
  FEditor->SetFocus();
  FEditor->SetCaretXY({3, 7});
  Pump();
  TypeText(edit, "Co");
  open();
  ASSERT_TRUE(FEditor->CodeCompletionForm()->Visible());
  QWidget* list = FindWidget("lbCompletion");
  ASSERT_NE(list, nullptr);
  const QPoint at(20, 5);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The buttons argument gives the state after the event, so a release reports no button held.
    QMouseEvent e(type, at, list->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &e);
  }
  Pump();
  EXPECT_TRUE(FEditor->CodeCompletionForm()->Visible()) << "a click in the list keeps it";
  EXPECT_TRUE(FEditor->Focused());

  // Being local, this form is destroyed when the test body ends, before TearDown removes the
  // window system.
  vcl::TForm other(nullptr);
  other.SetName(u"OtherForm");
  other.SetBounds(640, 40, 200, 100);
  auto* otherEdit = new vcl::TEdit(&other);
  otherEdit->SetParent(&other);
  otherEdit->SetBounds(0, 0, 100, 20);
  other.Show();
  otherEdit->SetFocus();
  Pump();
  EXPECT_FALSE(FEditor->CodeCompletionForm()->Visible()) << "another window took the keyboard";

  other.Hide();
  // Takes the focus back from the other form and reopens the list, so that hiding the editor's
  // form is tested on its own.
  open();
  ASSERT_TRUE(FEditor->CodeCompletionForm()->Visible());
  FOrm->Hide();
  Pump();
  EXPECT_FALSE(FEditor->CodeCompletionForm()->Visible()) << "the editor's form was hidden";
}

}  // namespace
