// The built driver module loaded and unloaded as a host does it, in a child process: the project's
// log shows the attach and the detach in their order.
#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/TempFolder.h"

namespace {

// The libraries a load of the module must not bring in: the Unicode, the crypto and the compression
// libraries are loaded only when a text, a digest or compressed data first needs them. Bit 1: a
// Unicode library, bit 2: the crypto library, bit 4: the compression library.
int LoadedLazyLibraries() {
  int found = 0;
  ::dl_iterate_phdr(
      [](dl_phdr_info* AInfo, size_t, void* AData) {
        const std::string name = AInfo->dlpi_name != nullptr ? AInfo->dlpi_name : "";
        const std::string file = name.substr(name.find_last_of('/') + 1);
        if (file.rfind("libicu", 0) == 0) *static_cast<int*>(AData) |= 1;
        if (file.rfind("libcrypto.", 0) == 0) *static_cast<int*>(AData) |= 2;
        if (file.rfind("libz.", 0) == 0) *static_cast<int*>(AData) |= 4;
        return 0;
      },
      &found);
  return found;
}

// A test program started with MIRVANE_LOAD_PROBE=<module> runs none of its tests: it loads the
// module, calls one export, unloads it, and ends with the libraries found loaded meanwhile as its
// exit status (see LoadedLazyLibraries; 8 when they were loaded before the module, 10 when the
// module did not load).
const int kLoadProbe = [] {
  const char* module = std::getenv("MIRVANE_LOAD_PROBE");
  if (module == nullptr || *module == '\0') return 0;
  if (LoadedLazyLibraries() != 0) ::_exit(8);
  void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) ::_exit(10);
  using TGetDriverName = int32_t (*)(char16_t*, int32_t);
  if (auto getName = reinterpret_cast<TGetDriverName>(::dlsym(handle, "GetDriverName"))) {
    char16_t buffer[128];
    getName(buffer, sizeof buffer);
  }
  const int loaded = LoadedLazyLibraries();
  ::dlclose(handle);
  ::_exit(loaded);
}();

std::string ModulePath() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
#ifdef MIRVANE_DRIVER_MODULE
  return MIRVANE_DRIVER_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

class ModuleLoad : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  std::string FModule;

  void SetUp() override {
    // A copy of the module in a folder of its own, so that its QORVA.CFG and its ServicePack.ver
    // are the test's.
    std::filesystem::create_directory(FTmp.Native("lib"));
    std::filesystem::create_directory(FTmp.Native("logs"));
    FModule = FTmp.Native("lib/libVelloncourtBank.so");
    std::filesystem::copy_file(ModulePath(), FModule);
  }

  /// QORVA.CFG beside the module: the log folder, the project's log with every level and only its
  /// name and text on each line, and `extra`.
  void Config(const std::string& AExtra = "") {
    std::ofstream out(FTmp.Native("lib/QORVA.CFG"), std::ios::binary);
    out << "[Client]\n[Server]\n[Logs]\nLogsDirectory=" << FTmp.Native("logs") << "\n"
        << "[Log.Mirvane Driver]\nEnabled=1\nLevel=6\nLineFormat=%3:s|%1:s|\n" << AExtra;
  }

  /// Loads and unloads the module `times` times in a child process; the child's exit status (0
  /// when every load succeeded and the export GetDriverName answered). `ACall`, when given, runs
  /// with the module's handle after GetDriverName, before the unload.
  int LoadInChild(int ATimes = 1, void (*ACall)(void* AHandle) = nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QORVA_REGISTRY", FTmp.Native("registry.ini").c_str(), 1);
      int status = 0;
      for (int i = 0; i < ATimes; ++i) {
        void* handle = ::dlopen(FModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) ::_exit(10);
        using TGetDriverName = int32_t (*)(char16_t*, int32_t);
        auto getName = reinterpret_cast<TGetDriverName>(::dlsym(handle, "GetDriverName"));
        char16_t buffer[128];
        if (getName == nullptr || getName(buffer, sizeof buffer) < 0) status = 11;
        if (ACall) ACall(handle);
        if (::dlclose(handle) != 0) ::_exit(12);
      }
      ::_exit(status);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  /// Loads and unloads the module once in a new run of this program (see kLoadProbe), with the
  /// command-line switch `aSwitch` when given and `tmpDir` as its temporary folder; its exit status.
  int ProbeInNewProcess(const char* AASwitch = nullptr, const std::string& ATmpDir = "") {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QORVA_REGISTRY", FTmp.Native("registry.ini").c_str(), 1);
      ::setenv("MIRVANE_LOAD_PROBE", FModule.c_str(), 1);
      if (!ATmpDir.empty()) ::setenv("TMPDIR", ATmpDir.c_str(), 1);
      ::execl("/proc/self/exe", "load-probe", AASwitch, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  /// The whole text of every log file written.
  std::string LogText() {
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(FTmp.Native("logs"))) {
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  /// The entries of the project's log, as "<level>|<text>", in the order written.
  std::vector<std::string> ProjectEntries() {
    std::vector<std::string> entries;
    for (const auto& file : std::filesystem::directory_iterator(FTmp.Native("logs"))) {
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string all = text.str();
      const std::string tag = "Mirvane Driver|";
      size_t start = 0;
      for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = all.substr(start, end - start);
        if (line.compare(0, tag.size(), tag) != 0) continue;
        // "<level>| <text>": the log puts one blank between the prefix and the text.
        std::string entry = line.substr(tag.size());
        if (const size_t bar = entry.find("| "); bar != std::string::npos) entry.erase(bar + 1, 1);
        entries.push_back(entry);
      }
    }
    return entries;
  }

  static size_t IndexOf(const std::vector<std::string>& AEntries, const std::string& AEntry, size_t AFrom = 0) {
    for (size_t i = AFrom; i < AEntries.size(); ++i)
      if (AEntries[i] == AEntry) return i;
    return std::string::npos;
  }
};

TEST_F(ModuleLoad, AttachAndDetachAreLoggedInTheirOrder) {
  Config();
  ASSERT_EQ(LoadInChild(), 0);
  const std::vector<std::string> entries = ProjectEntries();
  ASSERT_FALSE(entries.empty()) << "the project's log was not written";
  // Level 4 is the notice level of the serious text, enter and leave lines.
  EXPECT_EQ(entries.front(), "4|PROCESS_ATTACH");
  EXPECT_EQ(entries.back(), "4|PROCESS_DETACH");
  const size_t enter = IndexOf(entries, "4|ProcessAttach()");
  const size_t leave = IndexOf(entries, "4|<-- (ProcessAttach)");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_EQ(entries[enter + 1], "4|-->");
  EXPECT_LT(enter, leave);
  // The extensions write between the two: the registration, then the initialization of each of
  // the five extensions in their order.
  size_t at = IndexOf(entries, "4|RegisterAplicationContextExtensions()", enter);
  EXPECT_LT(at, leave);
  at = IndexOf(entries, "4|InitializeAplicationContextExtensions()", enter);
  EXPECT_LT(at, leave);
  for (const char* name : {"TQvWindowsProject", "TQvQorvaProject", "TQvGUIProject", "TQvMessageBoxWhenErrorProject",
                           "TQvProfilerProject"}) {
    at = IndexOf(entries, std::string("4|") + name + ".InitializeAplicationContextExtensions()", at);
    EXPECT_LT(at, leave) << name;
  }
  EXPECT_EQ(IndexOf(entries, "2|Nastala chyba", 0), std::string::npos);
  EXPECT_EQ(IndexOf(entries, "4|PROCESS_DETACH"), entries.size() - 1) << "one detach, after everything else";
}

TEST_F(ModuleLoad, ReadsTheBusinessLayersKeysWithoutFailingOnBadValues) {
  // The business layer reads its sections at load: values out of range, values that do not convert
  // and a scrambled proxy password that cannot be unscrambled fall back to the defaults, and the
  // load goes on to the project's attach.
  Config("[Client]\nRestoreTransactionRecordCount=5\nRestoreTransactionByteCount=-1\nPOSMaxWaitTime=-7\n"
         "ServerName=\nRecvBufferSize=big\n[Server]\nStorageDLL=\nStorageFile= \nPort=x\n"
         "[HttpProxy]\nProxyPasswordType=1\nProxyPassword=not-hex\n[Scheduler]\nMaxSlaveCount=2\n");
  ASSERT_EQ(LoadInChild(2), 0);
  const std::vector<std::string> entries = ProjectEntries();
  EXPECT_NE(IndexOf(entries, "4|PROCESS_ATTACH"), std::string::npos);
  EXPECT_NE(IndexOf(entries, "4|ProcessAttach()"), std::string::npos);
  EXPECT_EQ(IndexOf(entries, "2|Nastala chyba", 0), std::string::npos);
  // And the load still leaves the Unicode, crypto and compression libraries alone.
  EXPECT_EQ(ProbeInNewProcess(), 0);
}

// The profiler's extension gives the profiler service its data store; started by the switch, the
// store's event stream lives in a temporary file that the unload deletes.
TEST_F(ModuleLoad, TheProfilerStartsOnItsSwitchAndLeavesNoTemporaryFile) {
  Config();
  const std::string temp = FTmp.Native("temp");
  std::filesystem::create_directory(temp);
  for (const char* aSwitch : {static_cast<const char*>(nullptr), "--ProfilingAutoStart", "/profilingautostart"}) {
    SCOPED_TRACE(aSwitch ? aSwitch : "no switch");
    ASSERT_EQ(ProbeInNewProcess(aSwitch, temp), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
  const std::vector<std::string> entries = ProjectEntries();
  size_t at = IndexOf(entries, "4|TQvProfilerProject.InitializeAplicationContextExtensions()");
  ASSERT_NE(at, std::string::npos);
  at = IndexOf(entries, "4|DoInitializeAplicationContextExtensions_DataStore()", at);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(entries[at + 1], "4|-->");
  EXPECT_NE(IndexOf(entries, "4|InitStore()", at), std::string::npos);
  EXPECT_EQ(IndexOf(entries, "2|Nastala chyba", 0), std::string::npos);
}

TEST_F(ModuleLoad, EveryLoadAttachesAndEveryUnloadDetaches) {
  Config();
  ASSERT_EQ(LoadInChild(3), 0);
  const std::vector<std::string> entries = ProjectEntries();
  size_t attaches = 0, detaches = 0;
  for (const std::string& entry : entries) {
    if (entry == "4|PROCESS_ATTACH") {
      EXPECT_EQ(attaches, detaches) << "an attach before the last detach";
      ++attaches;
    }
    if (entry == "4|PROCESS_DETACH") ++detaches;
  }
  EXPECT_EQ(attaches, 3u);
  EXPECT_EQ(detaches, 3u);
}

TEST_F(ModuleLoad, LoadingLeavesTheUnicodeCryptoAndCompressionLibrariesUnloaded) {
  // As a host installs it (no QORVA.CFG, the logs off), and with the project's log on.
  EXPECT_EQ(ProbeInNewProcess(), 0);
  Config();
  EXPECT_EQ(ProbeInNewProcess(), 0);
  EXPECT_FALSE(ProjectEntries().empty()) << "the probe's attach was logged";
}

TEST_F(ModuleLoad, LoadsWithoutConfigurationAndLogsNothing) {
  // Without QORVA.CFG the logs are off; the module loads, answers and unloads all the same.
  ASSERT_EQ(LoadInChild(), 0);
  EXPECT_TRUE(ProjectEntries().empty());
}

// While the module is loaded, an exception raised and caught inside an export is written to the
// log "ExceptionHook" with the call stack of its raise; the export itself answers its failure.
TEST_F(ModuleLoad, AnExceptionInsideAnExportIsLoggedWithItsCallStack) {
  Config("[Log.ExceptionHook]\nEnabled=1\nLevel=6\nLineFormat=%3:s|\n");
  ASSERT_EQ(LoadInChild(1, [](void* AHandle) {
              using TSend = int32_t (*)(const void*, int32_t);
              auto send = reinterpret_cast<TSend>(::dlsym(AHandle, "SendPaymentOrder"));
              if (send == nullptr || send("<not xml", 8) != 0) ::_exit(13);
            }),
            0);
  const std::string text = LogText();
  const size_t entry = text.find("ExceptionHook|");
  ASSERT_NE(entry, std::string::npos) << text;
  const size_t stack = text.find("CallStack:", entry);
  ASSERT_NE(stack, std::string::npos) << text.substr(entry);
  EXPECT_NE(text.find("SendPaymentOrder", stack), std::string::npos) << "the raise's frames: " << text.substr(stack, 2000);
}

}  // namespace
