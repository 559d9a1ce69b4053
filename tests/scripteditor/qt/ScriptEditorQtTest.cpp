// The script editor on real Qt windows (Qt's offscreen platform): typing with real key events,
// Ctrl+Space opening the completion list, Enter inserting the chosen name. A picture of the editor
// with its open list is kept as script_editor_completion.png in the screenshot folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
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
#include "ui/WindowSystem.h"

namespace {

using qttest::ShotDir;
using vcl::String;

QWidget* FindWidget(const char* AName) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == AName && top->isVisible()) return top;
    if (auto* w = top->findChild<QWidget*>(AName); w && w->isVisible()) return w;
  }
  return nullptr;
}

void Key(QWidget* AWidget, int AKey, const QString& AText = {}, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
  QCoreApplication::sendEvent(AWidget, &press);
  QCoreApplication::sendEvent(AWidget, &release);
}

void TypeText(QWidget* AWidget, const QString& AText) {
  for (QChar c : AText) {
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c == '.' ? Qt::Key_Period : 0;
    Key(AWidget, key, QString(c));
  }
}

class QtScriptEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    System = vcl::LoadNativeWindowSystem(error);
    ASSERT_NE(System, nullptr) << vcl::StringToUtf8(error);
    Installed = std::make_unique<vcl::TScopedWindowSystem>(System);
    Form = new vcl::TForm(nullptr);
    Form->SetName(u"ScriptForm");
    Form->SetCaption(u"Skript");
    Form->SetBounds(40, 40, 560, 320);
    Editor = new scriptedit::TQvSynEdit(Form);
    Editor->SetName(u"ScriptEditor");
    Editor->SetParent(Form);
    Editor->SetBounds(0, 0, 560, 320);
    Editor->SetHighlighter(&Pascal);
    Editor->SetCompletionEnabled(true);
    Editor->SetCodeCompletion(true);
    Editor->SetModuleName(u"-loc-");
    Editor->OnFilliSense = scriptedit::TOnFilliSense(this, &QtScriptEditor::Fill);
    Editor->Lines().SetText(
        u"var Counter, Count: Integer;\n"
        u"    Total: Double;\n"
        u"procedure Compute(AValue: Integer; const AName: String);\n"
        u"begin\n"
        u"end;\n"
        u"begin\n"
        u"  \n"
        u"end.");
    Form->Show();
    Pump();
  }
  void TearDown() override {
    if (Form) Form->Free();
    Installed.reset();
  }
  void Fill(scriptedit::TQvCodeComplForm* AForm) {
    AForm->ParseSS(&Editor->Lines(), false, Editor->ModuleName(), true, true);
    AForm->AddReserved();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i) vcl::Application()->ProcessMessages();
  }

  vcl::IWindowSystem* System = nullptr;
  std::unique_ptr<vcl::TScopedWindowSystem> Installed;
  synedit::TSynPasSyn Pascal;
  vcl::TForm* Form = nullptr;
  scriptedit::TQvSynEdit* Editor = nullptr;
};

TEST_F(QtScriptEditor, CtrlSpaceOpensTheListAndEnterInsertsTheChosenName) {
  QWidget* edit = FindWidget("ScriptEditor");
  ASSERT_NE(edit, nullptr);
  Editor->SetFocus();
  Editor->SetCaretXY({3, 7});
  Pump();
  TypeText(edit, "Co");
  Pump();
  Key(edit, Qt::Key_Space, " ", Qt::ControlModifier);
  Pump();
  ASSERT_TRUE(Editor->CodeCompletionForm()->Visible());
  auto* items = Editor->CodeCompletionForm()->ListBox()->Items();
  ASSERT_EQ(items->Count(), 5);
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(0)), "Counter");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(1)), "Count");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(2)), "Compute");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(3)), "const");
  EXPECT_EQ(vcl::StringToUtf8(items->Strings(4)), "continue");
  EXPECT_EQ(vcl::StringToUtf8(Editor->Lines().Strings(6)), "  Co");  // Ctrl+Space typed no blank
  EXPECT_TRUE(Editor->Focused());

  // The picture: the editor's form with the list drawn where it stands on the screen.
  QWidget* top = FindWidget("ScriptForm");
  QWidget* list = FindWidget("QvCodeComplForm");
  ASSERT_TRUE(top && list);
  QImage shot = top->grab().toImage();
  {
    QPainter painter(&shot);
    painter.drawImage(list->mapToGlobal(QPoint(0, 0)) - top->mapToGlobal(QPoint(0, 0)), list->grab().toImage());
  }
  EXPECT_TRUE(shot.save(QString::fromStdString((ShotDir() / "script_editor_completion.png").string())));

  Key(edit, Qt::Key_Down);
  Key(edit, Qt::Key_Down);
  Pump();
  Key(edit, Qt::Key_Return, "\r");
  Pump();
  EXPECT_FALSE(Editor->CodeCompletionForm()->Visible());
  EXPECT_EQ(vcl::StringToUtf8(Editor->Lines().Strings(6)), "  Compute");
  TypeText(edit, "(");
  Pump();
  EXPECT_EQ(vcl::StringToUtf8(Editor->Lines().Strings(6)), "  Compute(");
}

}  // namespace
