// The module's code and relocated read-only data, placed in huge pages by the module itself when it
// is loaded: the relocation routine, the record the build fills in, the regions as a loaded module
// has them, and a module whose file cannot be read again, which relocates its data where they lie.
#include <dlfcn.h>
#include <elf.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hbd/module/ModuleRegions.h"
#include "os/TempFolder.h"

namespace fs = std::filesystem;
using hbd::module::kHugePage;
using hbd::module::TModuleRegion;
using hbd::module::TModuleRegions;

namespace {

std::string ModulePath() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
  return MIRVANE_DRIVER_MODULE;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The record of the regions in a module file, as the build filled it in.
std::optional<TModuleRegions> RecordOf(const std::vector<unsigned char>& file) {
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  const char* names = reinterpret_cast<const char*>(file.data() + sections[header.e_shstrndx].sh_offset);
  for (const Elf64_Shdr& section : sections) {
    if (std::strcmp(names + section.sh_name, ".module.regions") != 0) continue;
    TModuleRegions record;
    std::memcpy(&record, file.data() + section.sh_offset, sizeof record);
    return record;
  }
  return std::nullopt;
}

struct TMapping {
  uintptr_t Start = 0, End = 0;
  std::string Protection;
  unsigned long Inode = 0;
};

/// The mapping of this process that holds `address`.
std::optional<TMapping> MappingOf(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    TMapping mapping;
    char dash;
    std::string offset, device;
    fields >> std::hex >> mapping.Start >> dash >> mapping.End >> mapping.Protection >> offset >> device >>
        std::dec >> mapping.Inode;
    if (address >= mapping.Start && address < mapping.End) return mapping;
  }
  return std::nullopt;
}

/// What a loaded copy of the module shows of its two regions: 0 when the code lies in an anonymous,
/// readable and executable mapping of its reserved size and the data in an anonymous read-only one
/// (`placed`), or both in the file's mappings, the code executable and the data read-only (not
/// placed); otherwise a number telling what differed.
int CheckRegions(void* handle, const TModuleRegions& record, bool placed) {
  using TGetDriverName = int32_t (*)(char16_t*, int32_t);
  auto getName = reinterpret_cast<TGetDriverName>(::dlsym(handle, "GetDriverName"));
  if (getName == nullptr) return 20;
  char16_t name[128] = {};
  if (getName(name, 128) <= 0 || name[0] == 0) return 21;  // the relocated code and data work
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(getName), &info) == 0) return 22;
  const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  const std::optional<TMapping> code = MappingOf(base + record.Code.Start);
  const std::optional<TMapping> data = MappingOf(base + record.Tables.Start);
  if (!code || !data) return 23;
  if (code->Protection != "r-xp") return 24;
  if (data->Protection != "r--p") return 25;
  if (placed) {
    if (code->Inode != 0 || data->Inode != 0) return 26;
    if (code->Start != base + record.Code.Start || code->End - code->Start != record.Code.Reserved) return 27;
    if (data->Start != base + record.Tables.Start || data->End - data->Start != record.Tables.Reserved) return 28;
  } else if (code->Inode == 0 || data->Inode == 0) {
    return 29;
  }
  return 0;
}

// A test program started with MIRVANE_REGIONS_PROBE=<module> runs none of its tests: it forbids
// itself every pread (as a system where the module's file cannot be read again would), loads the
// module and ends with CheckRegions' answer for regions left in the file's mappings (10: the module
// did not load; 11: the filter could not be installed).
const int kRegionsProbe = [] {
  const char* module = std::getenv("MIRVANE_REGIONS_PROBE");
  if (module == nullptr || *module == '\0') return 0;
  const std::vector<unsigned char> file = ReadBytes(module);
  const std::optional<TModuleRegions> record = RecordOf(file);
  if (!record) ::_exit(12);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pread64, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(11);
  void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) ::_exit(10);
  ::_exit(CheckRegions(handle, *record, false));
}();

struct TPackedCase {
  const char* Name;
  std::vector<uint64_t> Packed;  // link-time addresses from 0x1000 on
  std::vector<size_t> Relocated;  // the words of the region expected to move
  bool Valid;
};

TEST(ModuleRegions, PackedRelocationsMoveExactlyTheWordsTheirEntriesName) {
  constexpr uint64_t kStart = 0x1000;
  constexpr size_t kWords = 200;
  const std::vector<TPackedCase> cases = {
      {"one address", {kStart + 8 * 3}, {3}, true},
      {"address then bitmap: bit n names the nth word after it",
       {kStart, (uint64_t{1} << 1 | uint64_t{1} << 3 | uint64_t{1} << 63) | 1},
       {0, 1, 3, 63},
       true},
      {"two bitmaps continue 63 words apart", {kStart, 0x3, 0x3}, {0, 1, 64}, true},
      {"an empty bitmap only advances", {kStart + 8 * 10, 0x1, 0x5}, {10, 75}, true},
      {"the last word fits", {kStart + 8 * (kWords - 1)}, {kWords - 1}, true},
      {"an address past the end is refused", {kStart + 8 * kWords}, {}, false},
      {"an address before the start is refused", {kStart - 8}, {}, false},
      {"a bitmap reaching past the end is refused", {kStart + 8 * (kWords - 2), uint64_t{1} << 5 | 1}, {kWords - 2},
       false},
  };
  for (const TPackedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint64_t> words(kWords);
    for (size_t i = 0; i < kWords; ++i) words[i] = i;
    const uint64_t bias = 0x7f0000000000;
    EXPECT_EQ(hbd::module::ApplyPackedRelocations(c.Packed.data(), c.Packed.size(), kStart, kWords * 8,
                                                  reinterpret_cast<unsigned char*>(words.data()), bias),
              c.Valid);
    for (size_t i = 0; i < kWords; ++i) {
      const bool moved = std::find(c.Relocated.begin(), c.Relocated.end(), i) != c.Relocated.end();
      EXPECT_EQ(words[i], moved ? i + bias : i) << "word " << i;
    }
  }
}

TEST(ModuleRegions, TheBuildRecordsHugePageRegionsAndTakesTheDataRelocationsFromTheLoader) {
  const std::vector<unsigned char> file = ReadBytes(ModulePath());
  const std::optional<TModuleRegions> record = RecordOf(file);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->Magic, TModuleRegions::kMagic);
  for (const TModuleRegion* region : {&record->Code, &record->Tables}) {
    EXPECT_EQ(region->Start % kHugePage, 0u);
    EXPECT_EQ(region->Reserved % kHugePage, 0u);
    EXPECT_GT(region->Used, 0u);
    EXPECT_LE(region->Used, region->Reserved);
    EXPECT_LE(region->FileOffset + region->Used, file.size());
  }
  EXPECT_EQ(record->Code.PackedCount, 0u);
  EXPECT_GT(record->Tables.PackedCount, 0u);
  EXPECT_LE(record->Code.Start + record->Code.Reserved, record->Tables.Start);
}

TEST(ModuleRegions, ALoadedModuleHasItsRegionsInHugePagesAndProtected) {
  const ostest::TempFolder tmp;
  const std::string module = tmp.Native("libVelloncourtBank.so");
  fs::copy_file(ModulePath(), module);
  const std::optional<TModuleRegions> record = RecordOf(ReadBytes(module));
  ASSERT_TRUE(record);
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  // The copy stays loaded, as in the other tests of the module: its platform keeps objects for the
  // life of the process.
  EXPECT_EQ(CheckRegions(handle, *record, true), 0);
}

TEST(ModuleRegions, AModuleThatCannotReadItsFileAgainRelocatesItsDataWhereTheyLie) {
  const ostest::TempFolder tmp;
  const std::string module = tmp.Native("libVelloncourtBank.so");
  fs::copy_file(ModulePath(), module);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("MIRVANE_REGIONS_PROBE", module.c_str(), 1);
    ::execl("/proc/self/exe", "regions-probe", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ModuleRegions, TheBuildToolLeavesAFileItCannotProcessUntouched) {
  const ostest::TempFolder tmp;
  struct TCase {
    const char* Name;
    std::string Source;
  };
  // A library without the layout, and a module whose record is filled in already.
  for (const TCase& c : {TCase{"no regions", MIRVANE_EMPTY_MODULE}, TCase{"processed already", ModulePath()}}) {
    SCOPED_TRACE(c.Name);
    const std::string copy = tmp.Native("copy.so");
    fs::copy_file(c.Source, copy, fs::copy_options::overwrite_existing);
    const std::vector<unsigned char> before = ReadBytes(copy);
    const std::string command = std::string(MIRVANE_MODULE_REGIONS_TOOL) + " '" + copy + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadBytes(copy), before);
    EXPECT_FALSE(fs::exists(copy + ".regions"));
  }
}

}  // namespace
