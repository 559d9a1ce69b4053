// Small helpers of the test programs that run on the Qt plugin: the fixtures that install the
// plugin's window system (and the headless UI backend), real key presses, environment variables,
// widgets found by their object names, and the folder the pictures of windows go to.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "ui/WindowSystem.h"

namespace qttest {

/// A test run on the native window system: SetUp loads and installs it (a test fails there when
/// it cannot be loaded), the fixture's end puts the previous one back.
class NativeWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::String error;
    vcl::IWindowSystem* system = vcl::LoadNativeWindowSystem(error);
    ASSERT_NE(system, nullptr) << vcl::StringToUtf8(error);
    FInstalled.emplace(system);
  }

 private:
  std::optional<vcl::TScopedWindowSystem> FInstalled;
};

/// NativeWindows with the headless UI backend installed to answer the messages and questions.
class NativeWindowsHeadlessUI : public NativeWindows {
 private:
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
};

/// The environment variable AName; empty when it is not set.
inline std::string Env(const char* AName) {
  const char* v = std::getenv(AName);
  return v ? v : "";
}

/// A real key press and release on AWidget, with the text the key types.
inline void Key(QWidget* AWidget, int AKey, const QString& AText = {},
                Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
  QCoreApplication::sendEvent(AWidget, &press);
  QCoreApplication::sendEvent(AWidget, &release);
}

/// Any widget of the application whose object name is AName; null when there is none.
inline QWidget* FindWidget(const char* AName) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QString::fromUtf8(AName)) return w;
  return nullptr;
}

/// The folder the pictures go to (MIRVANE_SCREENSHOT_DIR, or the current folder), created.
inline std::filesystem::path ShotDir() {
  const std::string dir = Env("MIRVANE_SCREENSHOT_DIR");
  std::filesystem::path path = dir.empty() ? "." : dir;
  std::filesystem::create_directories(path);
  return path;
}

/// The form and, over it at their places, the visible top-level popups among APopups: what the
/// screen shows, on a desktop-blue background where they do not cover each other.
inline QImage Screen(QWidget* AForm, std::initializer_list<QWidget*> APopups) {
  QImage image = AForm->grab().toImage();
  QRect all(AForm->mapToGlobal(QPoint(0, 0)), image.size());
  for (QWidget* p : APopups)
    if (p && p->isVisible()) all = all.united(QRect(p->mapToGlobal(QPoint(0, 0)), p->size()));
  QImage shot(all.size(), QImage::Format_ARGB32);
  shot.fill(QColor(0x3a, 0x6e, 0xa5));
  QPainter painter(&shot);
  painter.drawImage(AForm->mapToGlobal(QPoint(0, 0)) - all.topLeft(), image);
  for (QWidget* p : APopups)
    if (p && p->isVisible()) painter.drawImage(p->mapToGlobal(QPoint(0, 0)) - all.topLeft(), p->grab().toImage());
  return shot;
}

}  // namespace qttest
