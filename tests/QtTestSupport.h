// Small helpers of the test programs that run on the Qt plugin: environment variables and widgets
// found by their object names.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdlib>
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

}  // namespace qttest
