// Loading and unloading the driver module (the loader's mapping and relocating, the unit
// initializations, the project's attach with its extensions and add-ins, the detach and the
// finalizations), reported beside loading and unloading an empty shared library in the same run:
// the empty library is the floor, what any load and unload costs on the machine. There is no
// target ratio between the two.
//
// The module is copied into a private folder without QORVA.CFG, as a host installs it; the logs
// are then off, as they are by default.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

[[maybe_unused]] std::string BesideThisProgram(const char* AName) {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return (exe.parent_path() / AName).string();
}

std::string DriverModule() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
#ifdef MIRVANE_DRIVER_MODULE
  return MIRVANE_DRIVER_MODULE;
#else
  return BesideThisProgram("libVelloncourtBank.so");
#endif
}

std::string EmptyModule() {
#ifdef MIRVANE_EMPTY_MODULE
  return MIRVANE_EMPTY_MODULE;
#else
  return BesideThisProgram("libmirvane_empty_module.so");
#endif
}

/// A private copy of `source`, removed at the end of the run.
class TPrivateCopy {
 public:
  explicit TPrivateCopy(const std::string& source) {
    std::string pattern = "/tmp/mv-module-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) fFolder = pattern;
    fPath = fFolder + "/" + std::filesystem::path(source).filename().string();
    std::error_code error;
    std::filesystem::copy_file(source, fPath, error);
  }
  ~TPrivateCopy() {
    std::error_code error;
    std::filesystem::remove_all(fFolder, error);
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fFolder, fPath;
};

void LoadAndUnload(benchmark::State& state, const std::string& source) {
  const TPrivateCopy copy(source);
  for (auto _ : state) {
    void* handle = ::dlopen(copy.Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      state.SkipWithError(::dlerror());
      return;
    }
    ::dlclose(handle);
  }
}

void BM_LoadUnload_EmptyLibrary(benchmark::State& state) { LoadAndUnload(state, EmptyModule()); }
void BM_LoadUnload_DriverModule(benchmark::State& state) { LoadAndUnload(state, DriverModule()); }

BENCHMARK(BM_LoadUnload_EmptyLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadUnload_DriverModule)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
