// Starting the driver's windows on demand: where none can start, the reason says why and nothing
// is left installed.
#include "driverui/DriverWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "components/QclTestSupport.h"

namespace {

using namespace qcltest;

// Without a display the windows cannot start: the reason says so and nothing is installed.
TEST(WindowedUserInterface, WithoutADisplayTheReasonSaysWhyAndNothingIsInstalled) {
  const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  std::string saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
    unsetenv(names[i]);
  }
  core::TQvScopedUIBackend none(nullptr);
  vcl::TScopedWindowSystem noSystem(nullptr);
  driverui::InitializeQCLUnit();
  vcl::String reason;
  EXPECT_FALSE(core::UserInterfaceAvailable(reason));
  EXPECT_NE(U8(reason).find("Okna nelze zobrazit: Pro okna není k dispozici žádný displej"), std::string::npos) << U8(reason);
  EXPECT_EQ(core::UIBackend(), nullptr);
  EXPECT_EQ(hbd::DriverDialogProvider(), nullptr);
  driverui::FinalizeQCLUnit();
  reason.clear();
  EXPECT_FALSE(core::UserInterfaceAvailable(reason)) << "without the unit there is no starter";
  EXPECT_EQ(U8(reason), "Uživatelské rozhraní není k dispozici: dialogy nelze zobrazit.");
  for (int i = 0; i < 3; ++i)
    if (!saved[i].empty()) setenv(names[i], saved[i].c_str(), 1);
}

}  // namespace
