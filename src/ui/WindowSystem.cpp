#include "ui/WindowSystem.h"

#include <cerrno>
#include <mutex>

#include <string>

#include "base/Utf.h"
#include "os/system/SysFile.h"
#include "os/system/SysLibrary.h"
#include "os/system/SysProcess.h"
#include "ui/Printers.h"

namespace vcl {

namespace {
IWindowSystem* GWindowSystem = nullptr;

/// The value of the environment variable AName; empty when it is not set.
std::string Env(const char* AName) {
  std::string value;
  os::sys::EnvironmentValue(AName, value);
  return value;
}

bool EnvSet(const char* AName) { return !Env(AName).empty(); }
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
  std::string platform = Env("QT_QPA_PLATFORM");
  // "xcb:option=value" names xcb; "wayland;xcb" tries wayland first.
  platform = platform.substr(0, platform.find_first_of(":;"));
  if (platform.empty()) {
    if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) return true;
    return refuse("Pro okna není k dispozici žádný displej (DISPLAY, WAYLAND_DISPLAY ani QT_QPA_PLATFORM nejsou nastaveny)");
  }
  if (platform == "offscreen" || platform == "minimal") {
    if (Env(kOffscreenWindowsSwitch) == "1") return true;
    return refuse("QT_QPA_PLATFORM=" + platform + " ukazuje okna, která nikdo nevidí, proto se žádné neotevře (" +
                  kOffscreenWindowsSwitch + "=1 to dovolí testům)");
  }
  if (platform == "xcb" && !EnvSet("DISPLAY"))
    return refuse("Pro okna není k dispozici žádný displej (QT_QPA_PLATFORM=xcb a DISPLAY není nastaven)");
  if (platform == "wayland" && !EnvSet("WAYLAND_DISPLAY"))
    return refuse("Pro okna není k dispozici žádný displej (QT_QPA_PLATFORM=wayland a WAYLAND_DISPLAY není nastaven)");
  return true;
}

namespace {

// The window plugin's file and, once loaded, its library.
std::string PluginFile() {
  const std::string plugin = Env("MIRVANE_WINDOW_PLUGIN");
  return !plugin.empty() ? plugin : "libMirvaneQtWindows.so";
}
void* gPlugin = nullptr;

// Calls the plugin's entry point ASymbol, of type F: the object it makes, or null with AFailure
// telling why (AWhat names what could not start).
template <class T, class F>
T* CreateFromPlugin(void* ALibrary, const char* ASymbol, const char* AWhat, std::string& AFailure) {
  auto create = reinterpret_cast<F>(os::sys::LibrarySymbol(ALibrary, ASymbol));
  if (create == nullptr) {
    AFailure = "Okenní modul " + PluginFile() + " nemá vstupní bod " + ASymbol;
    return nullptr;
  }
  char message[512] = {};
  T* made = create(message, sizeof message);
  if (made == nullptr) AFailure = AWhat + PluginFile() + " nelze spustit: " + message;
  return made;
}

/// Why the loader did not load the plugin AFile, in the words of the driver's messages that carry it:
/// a plugin the loader did not find is said so in them; a file it refuses keeps the loader's own
/// reason (ALoaderText), in brackets.
std::string WhyNotLoaded(const std::string& AFile, const std::string& ALoaderText) {
  if (ALoaderText.find(": cannot open shared object file") != std::string::npos) {
    // A bare name is looked for in the system's library folders, a path is opened as it is.
    if (AFile.find('/') == std::string::npos)
      return "není v žádné ze složek, ve kterých systém hledá knihovny (jeho cestu určí MIRVANE_WINDOW_PLUGIN)";
    os::sys::FileStat facts;
    if (os::sys::StatPath(AFile.c_str(), facts) == ENOENT) return "soubor neexistuje";
  }
  if (ALoaderText.empty()) return "neznámá chyba";
  return "zavaděč knihoven jej odmítl (" + ALoaderText + ")";
}

}  // namespace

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
  const std::string file = PluginFile();
  void* library = os::sys::OpenLibrary(file.c_str());
  gPlugin = library;
  if (library == nullptr) {
    failure = "Okenní modul " + file + " nelze načíst: " + WhyNotLoaded(file, os::sys::LoaderError());
  } else {
    loaded = CreateFromPlugin<IWindowSystem, TCreateWindowSystemFunc>(library, "MirvaneCreateWindowSystem",
                                                                     "Okenní modul ", failure);
  }
  if (loaded) return loaded;
  AError = Utf8ToString(failure);
  return nullptr;
}

IPrintSystem* LoadNativePrintSystem(String& AError) {
  // Started once and kept, as the window system it belongs to; threads may ask at once.
  static std::mutex lock;
  static IPrintSystem* loaded = nullptr;
  static std::string failure;
  std::lock_guard<std::mutex> guard(lock);
  AError.clear();
  if (loaded) return loaded;
  if (!failure.empty()) {
    AError = Utf8ToString(failure);
    return nullptr;
  }
  if (!LoadNativeWindowSystem(AError)) return nullptr;
  loaded = CreateFromPlugin<IPrintSystem, TCreatePrintSystemFunc>(gPlugin, "MirvaneCreatePrintSystem",
                                                                  "Tisk okenního modulu ", failure);
  if (loaded) return loaded;
  AError = Utf8ToString(failure);
  return nullptr;
}

}  // namespace vcl
