// Whether a display a user can see is there for real windows: the environment decides, and an
// invisible platform never counts unless a test asks for it. The headless system's logs stay
// bounded over a long run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Utf.h"
#include "ui/HeadlessWindows.h"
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
      {nullptr, nullptr, nullptr, nullptr, false, "Pro okna není k dispozici žádný displej"},
      {"", nullptr, nullptr, nullptr, false, "Pro okna není k dispozici žádný displej"},
      // A user's session that happens to carry the offscreen platform must not wait on a window
      // nobody sees, even with an X display at hand.
      {"offscreen", ":0", nullptr, nullptr, false, "QT_QPA_PLATFORM=offscreen ukazuje okna, která nikdo nevidí"},
      {"offscreen", nullptr, nullptr, "0", false, "MIRVANE_OFFSCREEN_WINDOWS=1 to dovolí"},
      {"minimal", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=minimal"},
      {"offscreen:fontengine=freetype", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=offscreen"},
      {"offscreen", nullptr, nullptr, "1", true, ""},
      // The toolkit would abort a process whose platform finds no server.
      {"xcb", nullptr, nullptr, nullptr, false, "QT_QPA_PLATFORM=xcb a DISPLAY není nastaven"},
      {"xcb", ":1", nullptr, nullptr, true, ""},
      {"wayland;xcb", nullptr, nullptr, nullptr, false, "WAYLAND_DISPLAY není nastaven"},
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
  EXPECT_NE(vcl::StringToUtf8(error).find("nikdo nevidí"), std::string::npos) << vcl::StringToUtf8(error);
}

TEST(HeadlessLogs, KeepTheirLatestEntriesOnlyOverALongRun) {
  vcl::THeadlessWindowSystem ws;
  vcl::TWindowSpec spec;
  spec.Bounds = {0, 0, 20, 20};
  spec.ClientRect = {0, 0, 20, 20};
  spec.Name = u"w";
  const vcl::HWND h = 0x4242;
  ws.CreateWindow(h, spec);
  const size_t limit = vcl::THeadlessWindowSystem::kLogLimit;
  const size_t steps = limit + limit / 4 + 3;
  for (size_t i = 0; i < steps; ++i) {
    ws.ShowWindow(h, i % 2 == 0);
    ws.ScrollWindow(h, static_cast<vcl::Integer>(i % 7), 0, {0, 0, 20, 20}, {0, 0, 20, 20});
  }
  const std::vector<vcl::String>& events = ws.WindowEvents();
  const std::vector<vcl::String>& paints = ws.PaintLog();
  EXPECT_LE(events.size(), limit);
  EXPECT_GE(events.size(), limit / 2);
  EXPECT_LE(paints.size(), limit);
  EXPECT_GE(paints.size(), limit / 2);
  // The latest entries are kept, in order; the first ones went.
  EXPECT_EQ(events.back(), (steps - 1) % 2 == 0 ? u"show w" : u"hide w");
  EXPECT_EQ(events[events.size() - 2], (steps - 2) % 2 == 0 ? u"show w" : u"hide w");
  EXPECT_NE(events.front(), u"create w");
  EXPECT_EQ(paints.back(), u"w: ScrollWindow " + vcl::String(1, static_cast<char16_t>(u'0' + (steps - 1) % 7)) + u",0");
  ws.DestroyWindow(h);
  EXPECT_EQ(ws.WindowEvents().back(), u"destroy w");
}

}  // namespace
