// Small helpers of the test programs that run on the Qt plugin: environment variables, widgets
// found by their object names, and the folder the pictures of windows go to.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qttest {

/// The environment variable AName; empty when it is not set.
inline std::string Env(const char* AName) {
  const char* v = std::getenv(AName);
  return v ? v : "";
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

}  // namespace qttest
