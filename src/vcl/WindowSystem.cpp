/*
 * Keeps the process's current window system as a plain pointer and loads the native one from a
 * plugin library. Loading only returns the object; it becomes current when a caller passes it to
 * SetWindowSystem. The outcome of a load attempt, object or error text, is kept in statics and
 * repeated by later calls.
 */
#include "vcl/WindowSystem.h"

#include <cstdlib>
#include <string>

#include "os/sys/SysLibrary.h"
#include "vcl/Utf.h"

namespace vcl {

namespace {
IWindowSystem* GWindowSystem = nullptr;

bool EnvSet(const char* AName) {
  const char* v = std::getenv(AName);
  return v != nullptr && *v != '\0';
}
}  // namespace

IWindowSystem* WindowSystem() noexcept { return GWindowSystem; }

// Hands back the replaced pointer so a caller can restore it; nothing is freed here.
IWindowSystem* SetWindowSystem(IWindowSystem* AValue) noexcept {
  IWindowSystem* previous = GWindowSystem;
  GWindowSystem = AValue;
  return previous;
}

bool DisplayAvailable() {
  // One non-empty variable is enough: QT_QPA_PLATFORM=offscreen passes with no display server.
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM");
}

IWindowSystem* LoadNativeWindowSystem(String& AError) {
  // Loaded once and kept: the toolkit's application object lives to the end of the process.
  static IWindowSystem* loaded = nullptr;
  static std::string failure;
  AError.clear();
  if (loaded) return loaded;
  // Not stored in failure, so a later call can still load once a variable is set.
  if (!DisplayAvailable()) {
    AError = u"No display is available for windows (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset)";
    return nullptr;
  }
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
    // Zeroed so message reads as empty text when the plugin writes nothing.
    char message[512] = {};
    loaded = create(message, sizeof message);
    if (loaded == nullptr) failure = "The window plugin " + file + " cannot start: " + message;
  }
  if (loaded) return loaded;
  AError = Utf8ToString(failure);
  return nullptr;
}

}  // namespace vcl
