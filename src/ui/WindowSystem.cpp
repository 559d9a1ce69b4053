#include "ui/WindowSystem.h"

#include <cstdlib>
#include <string>

#include "base/Utf.h"
#include "os/system/SysLibrary.h"

namespace vcl {

namespace {
IWindowSystem* GWindowSystem = nullptr;

bool EnvSet(const char* AName) {
  const char* v = std::getenv(AName);
  return v != nullptr && *v != '\0';
}
}  // namespace

IWindowSystem* WindowSystem() noexcept { return GWindowSystem; }

IWindowSystem* SetWindowSystem(IWindowSystem* AValue) noexcept {
  IWindowSystem* previous = GWindowSystem;
  GWindowSystem = AValue;
  return previous;
}

bool DisplayAvailable(String* AWhyNot) {
  const auto refuse = [AWhyNot](const std::string& AReason) {
    if (AWhyNot) *AWhyNot = Utf8ToString(AReason);
    return false;
  };
  const char* platformValue = std::getenv("QT_QPA_PLATFORM");
  std::string platform = platformValue ? platformValue : "";
  // "xcb:option=value" names xcb; "wayland;xcb" tries wayland first.
  platform = platform.substr(0, platform.find_first_of(":;"));
  if (platform.empty()) {
    if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) return true;
    return refuse("No display is available for windows (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset)");
  }
  if (platform == "offscreen" || platform == "minimal") {
    const char* allowed = std::getenv(kOffscreenWindowsSwitch);
    if (allowed != nullptr && std::string(allowed) == "1") return true;
    return refuse("QT_QPA_PLATFORM=" + platform + " shows windows nobody can see, so none is opened (" +
                  kOffscreenWindowsSwitch + "=1 allows it for tests)");
  }
  if (platform == "xcb" && !EnvSet("DISPLAY"))
    return refuse("No display is available for windows (QT_QPA_PLATFORM=xcb and DISPLAY is unset)");
  if (platform == "wayland" && !EnvSet("WAYLAND_DISPLAY"))
    return refuse("No display is available for windows (QT_QPA_PLATFORM=wayland and WAYLAND_DISPLAY is unset)");
  return true;
}

IWindowSystem* LoadNativeWindowSystem(String& AError) {
  // Loaded once and kept: the toolkit's application object lives to the end of the process.
  static IWindowSystem* loaded = nullptr;
  static std::string failure;
  AError.clear();
  if (loaded) return loaded;
  if (!DisplayAvailable(&AError)) return nullptr;
  if (!failure.empty()) {
    AError = Utf8ToString(failure);
    return nullptr;
  }
  const char* env = std::getenv("MIRVANE_WINDOW_PLUGIN");
  const std::string file = env != nullptr && *env != '\0' ? env : "libMirvaneQtWindows.so";
  void* library = os::sys::OpenLibrary(file.c_str());
  if (library == nullptr) {
    const std::string why = os::sys::LoaderError();
    failure = "The window plugin " + file + " cannot be loaded: " + (why.empty() ? "unknown error" : why);
  } else if (auto create = reinterpret_cast<TCreateWindowSystemFunc>(
                 os::sys::LibrarySymbol(library, "MirvaneCreateWindowSystem"));
             create == nullptr) {
    failure = "The window plugin " + file + " has no entry point MirvaneCreateWindowSystem";
  } else {
    char message[512] = {};
    loaded = create(message, sizeof message);
    if (loaded == nullptr) failure = "The window plugin " + file + " cannot start: " + message;
  }
  if (loaded) return loaded;
  AError = Utf8ToString(failure);
  return nullptr;
}

}  // namespace vcl
