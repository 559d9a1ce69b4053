// Support of the tests that keep pictures of component-library windows on Qt's offscreen platform:
// the screenshot folder, finding a shown top-level window by its form's name, saving its picture,
// real key events, letting both event loops settle, and a fixture with the process-wide context and
// the windowed UI.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "core/QCLServices.h"
#include "driverui/DriverWindows.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"
#include "ui/WindowSystem.h"

namespace qtpictures {

using qttest::Key;
using qttest::ShotDir;

/// The visible top-level window of the form named AName; null when there is none.
inline QWidget* TopWidget(const vcl::String& AName) {
  const QString name = QString::fromUtf16(AName.data(), static_cast<qsizetype>(AName.size()));
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == name && top->isVisible()) return top;
  return nullptr;
}

/// Where the picture of a top-level window starts on the screen: its window's corner (the widget
/// shows the whole window when the controls paint its frame, else its client area, which is then the
/// whole window on Qt).
inline vcl::TPoint WindowOrigin(vcl::TWinControl& AForm) { return vcl::GetWindowBounds(AForm.Handle()).TopLeft(); }
/// Saves the picture of AWidget as AFile in the screenshot folder.
inline bool Shot(QWidget* AWidget, const char* AFile) {
  return AWidget && AWidget->grab().toImage().save(QString::fromStdString((ShotDir() / AFile).string()));
}

/// Saves the picture of the form named AFormName as AFile in the screenshot folder.
inline bool Shot(const vcl::String& AFormName, const char* AFile) { return Shot(TopWidget(AFormName), AFile); }


/// Real key events typing AText (letters and digits) on AWidget.
inline void TypeText(QWidget* AWidget, const QString& AText) {
  for (QChar c : AText) {
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                    : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                  : 0;
    Key(AWidget, key, QString(c));
  }
}

/// Lets Qt's and the platform's event loops run a few rounds.
inline void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    vcl::Application()->ProcessMessages();
  }
}

/// A fresh process-wide context with the client defaults and the windowed UI started.
class TQtPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrl::InitializeAppContextUnit();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qrl::IQvQorvaClientACe::IID, vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
    driverui::InitializeQCLUnit();
    vcl::String reason;
    ASSERT_TRUE(core::UserInterfaceAvailable(reason)) << vcl::StringToUtf8(reason);
  }
  void TearDown() override {
    driverui::FinalizeQCLUnit();
    vcl::SetWindowSystem(nullptr);
    qrl::FinalizeAppContextUnit();
  }
};

}  // namespace qtpictures
