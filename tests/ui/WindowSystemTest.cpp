// Whether a display a user can see is there for real windows: the environment decides, and an
// invisible platform never counts unless a test asks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Utf.h"
#include "ui/WindowSystem.h"

namespace {

/// Sets the given variables (nullptr: unset) for the life of a scope and restores the old values.
class TScopedEnvironment {
 public:
  TScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> AValues) {
    for (const auto& [name, value] : AValues) {
      const char* old = std::getenv(name);
      FSaved.push_back({name, old != nullptr, old ? old : ""});
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
  }
  ~TScopedEnvironment() {
    for (const auto& s : FSaved) {
      if (s.Had) setenv(s.Name, s.Value.c_str(), 1);
      else unsetenv(s.Name);
    }
  }

 private:
  struct TSaved {
    const char* Name;
    bool Had;
    std::string Value;
  };
  std::vector<TSaved> FSaved;
};

TEST(DisplayAvailable, AnInvisiblePlatformIsNoDisplayUnlessATestAsksForIt) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    const char* offscreenSwitch;
    bool available;
    const char* reason;  // part of the reason when not available
  };
  const Case cases[] = {
      {nullptr, ":0", nullptr, nullptr, true, ""},
      {nullptr, nullptr, "wayland-0", nullptr, true, ""},
      {nullptr, nullptr, nullptr, nullptr, false, "No display is available"},
      {"", nullptr, nullptr, nullptr, false, "No display is available"},
      // A user's session that happens to carry the offscreen platform must not wait on a window
      // nobody sees, even with an X display at hand.
      {"offscreen", ":0", nullptr, nullptr, false, "QT_QPA_PLATFORM=offscreen shows windows nobody can see"},
      {"offscreen", nullptr, nullptr, "0", false, "MIRVANE_OFFSCREEN_WINDOWS=1 allows it"},
      {"minimal", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=minimal"},
      {"offscreen:fontengine=freetype", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=offscreen"},
      {"offscreen", nullptr, nullptr, "1", true, ""},
      // The toolkit would abort a process whose platform finds no server.
      {"xcb", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=xcb and DISPLAY is unset"},
      {"xcb", ":1", nullptr, nullptr, true, ""},
      {"wayland;xcb", nullptr, nullptr, nullptr, false, "WAYLAND_DISPLAY is unset"},
      {"wayland", nullptr, "wayland-0", nullptr, true, ""},
      {"vnc", nullptr, nullptr, nullptr, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform ? c.platform : "(unset)") + " DISPLAY=" + (c.display ? c.display : "") +
                 " switch=" + (c.offscreenSwitch ? c.offscreenSwitch : ""));
    TScopedEnvironment env{{"QT_QPA_PLATFORM", c.platform},
                           {"DISPLAY", c.display},
                           {"WAYLAND_DISPLAY", c.wayland},
                           {vcl::kOffscreenWindowsSwitch, c.offscreenSwitch}};
    vcl::String why = u"untouched";
    EXPECT_EQ(vcl::DisplayAvailable(&why), c.available);
    if (c.available) {
      EXPECT_EQ(why, u"untouched");
    } else {
      EXPECT_NE(vcl::StringToUtf8(why).find(c.reason), std::string::npos) << vcl::StringToUtf8(why);
    }
  }
}

TEST(DisplayAvailable, TheNativeSystemIsNotLoadedOnAnInvisiblePlatform) {
  TScopedEnvironment env{{"QT_QPA_PLATFORM", "offscreen"},
                         {"DISPLAY", nullptr},
                         {"WAYLAND_DISPLAY", nullptr},
                         {vcl::kOffscreenWindowsSwitch, nullptr},
                         {"MIRVANE_WINDOW_PLUGIN", "/nonexistent/plugin.so"}};
  vcl::String error;
  EXPECT_EQ(vcl::LoadNativeWindowSystem(error), nullptr);
  EXPECT_NE(vcl::StringToUtf8(error).find("nobody can see"), std::string::npos) << vcl::StringToUtf8(error);
}

}  // namespace
