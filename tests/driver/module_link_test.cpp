// The driver module as the linker built it and the system's loader maps it: bound completely at
// load, its relocated read-only data (virtual tables, type information, the offset table) made
// read-only by the loader, its code a segment of nothing but code run from the module's file, and a
// debugger's breakpoint on an export stopping the host that calls it.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "module/Exports.h"
#include "os/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ModuleLinkModulePath() {
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
  return MIRVANE_DRIVER_MODULE;
}

#ifdef MIRVANE_HOST_PROGRAM
const char kHost[] = MIRVANE_HOST_PROGRAM;
#else
const char kHost[] = "mirvane";
#endif

std::string ReadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

struct TSection {
  std::string Name;
  Elf64_Shdr Header;
};

/// What the tests read of a 64-bit ELF file: its program headers, its sections and its dynamic
/// entries.
struct TElfFile {
  std::vector<Elf64_Phdr> Segments;
  std::vector<TSection> Sections;
  std::vector<Elf64_Dyn> Dynamic;

  const TSection* Section(const std::string& AName) const {
    for (const TSection& section : Sections)
      if (section.Name == AName) return &section;
    return nullptr;
  }
  const Elf64_Phdr* Segment(uint32_t AType) const {
    for (const Elf64_Phdr& segment : Segments)
      if (segment.p_type == AType) return &segment;
    return nullptr;
  }
  /// The value of the dynamic entry `tag`, 0 when the module has none.
  uint64_t DynamicValue(int64_t ATag) const {
    for (const Elf64_Dyn& entry : Dynamic)
      if (entry.d_tag == ATag) return entry.d_un.d_val;
    return 0;
  }
};

/// Copies `count` records of type T from `offset` of `file`; false when they do not lie within it.
template <typename T>
bool CopyRecords(const std::string& AFile, uint64_t AOffset, uint64_t ACount, std::vector<T>& AOut) {
  if (AOffset > AFile.size() || ACount > (AFile.size() - AOffset) / sizeof(T)) return false;
  AOut.resize(ACount);
  if (ACount > 0) std::memcpy(AOut.data(), AFile.data() + AOffset, ACount * sizeof(T));
  return true;
}

/// The module file at `path` read as a 64-bit little-endian shared object; nullopt when it is not
/// one or its tables lie outside the file.
std::optional<TElfFile> ReadElf(const std::string& APath) {
  const std::string file = ReadBytes(APath);
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN)
    return std::nullopt;
  TElfFile elf;
  std::vector<Elf64_Shdr> sections;
  if (!CopyRecords(file, header.e_phoff, header.e_phnum, elf.Segments) ||
      !CopyRecords(file, header.e_shoff, header.e_shnum, sections) || header.e_shstrndx >= sections.size())
    return std::nullopt;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_offset > file.size() || names.sh_size > file.size() - names.sh_offset) return std::nullopt;
  const std::string nameTable = file.substr(names.sh_offset, names.sh_size);
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= nameTable.size()) return std::nullopt;
    elf.Sections.push_back({nameTable.c_str() + section.sh_name, section});
  }
  if (const Elf64_Phdr* dynamic = elf.Segment(PT_DYNAMIC);
      dynamic == nullptr || !CopyRecords(file, dynamic->p_offset, dynamic->p_filesz / sizeof(Elf64_Dyn), elf.Dynamic))
    return std::nullopt;
  return elf;
}

bool Within(uint64_t AStart, uint64_t ASize, const Elf64_Phdr& ASegment) {
  return AStart >= ASegment.p_vaddr && AStart + ASize <= ASegment.p_vaddr + ASegment.p_memsz;
}

bool Overlaps(const Elf64_Shdr& ASection, const Elf64_Phdr& ASegment) {
  return ASection.sh_addr < ASegment.p_vaddr + ASegment.p_memsz && ASegment.p_vaddr < ASection.sh_addr + ASection.sh_size;
}

TEST(ModuleLink, TheLoaderBindsEverythingAtLoadAndThenMakesTheRelocatedDataReadOnly) {
  const std::optional<TElfFile> elf = ReadElf(ModuleLinkModulePath());
  ASSERT_TRUE(elf) << ModuleLinkModulePath();
  EXPECT_NE(elf->DynamicValue(DT_FLAGS) & DF_BIND_NOW, 0u);
  EXPECT_NE(elf->DynamicValue(DT_FLAGS_1) & DF_1_NOW, 0u);
  EXPECT_EQ(elf->DynamicValue(DT_FLAGS) & DF_TEXTREL, 0u) << "the loader never writes into the code";

  const Elf64_Phdr* relro = elf->Segment(PT_GNU_RELRO);
  ASSERT_NE(relro, nullptr);
  // The virtual tables and type information, and the offset table of the symbols bound at load.
  for (const char* name : {".data.rel.ro", ".got"}) {
    SCOPED_TRACE(name);
    const TSection* section = elf->Section(name);
    ASSERT_NE(section, nullptr);
    EXPECT_GT(section->Header.sh_size, 0u);
    EXPECT_TRUE(Within(section->Header.sh_addr, section->Header.sh_size, *relro));
  }
  // With everything bound at load no lazily bound part of the offset table stays writable.
  if (const TSection* lazy = elf->Section(".got.plt")) {
    EXPECT_TRUE(Within(lazy->Header.sh_addr, lazy->Header.sh_size, *relro));
  }
}

TEST(ModuleLink, TheCodeIsASegmentOfNothingButCode) {
  const std::optional<TElfFile> elf = ReadElf(ModuleLinkModulePath());
  ASSERT_TRUE(elf) << ModuleLinkModulePath();
  int executable = 0;
  for (const Elf64_Phdr& segment : elf->Segments) {
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    ++executable;
    EXPECT_EQ(segment.p_flags & PF_W, 0u);
    EXPECT_NE(segment.p_offset, 0u) << "the file's headers lie in the code segment";
    for (const TSection& section : elf->Sections) {
      if ((section.Header.sh_flags & SHF_ALLOC) == 0 || section.Header.sh_size == 0) continue;
      if (Overlaps(section.Header, segment)) {
        EXPECT_NE(section.Header.sh_flags & SHF_EXECINSTR, 0u) << section.Name << " lies in the code segment";
      }
    }
  }
  EXPECT_GE(executable, 1);
}

struct TMapping {
  uintptr_t Start = 0, End = 0;
  std::string Protection, Path;
};

/// The mapping of this process that holds `address`.
std::optional<TMapping> MappingOf(uintptr_t AAddress) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    TMapping mapping;
    char dash;
    std::string offset, device, inode;
    fields >> std::hex >> mapping.Start >> dash >> mapping.End >> mapping.Protection >> offset >> device >> inode;
    std::getline(fields >> std::ws, mapping.Path);
    if (AAddress >= mapping.Start && AAddress < mapping.End) return mapping;
  }
  return std::nullopt;
}

TEST(ModuleLink, ALoadedModuleRunsItsCodeFromItsFileAndKeepsItsVirtualTablesReadOnly) {
  const ostest::TempFolder tmp;
  const std::string module = tmp.Native("libVelloncourtBank.so");
  fs::copy_file(ModuleLinkModulePath(), module);
  const std::optional<TElfFile> elf = ReadElf(module);
  ASSERT_TRUE(elf);
  const TSection* tables = elf->Section(".data.rel.ro");
  ASSERT_NE(tables, nullptr);
  // The copy stays loaded, as in the other tests of the module: its platform keeps objects for the
  // life of the process.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  auto getBankInfo = reinterpret_cast<MvGetBankInfoFn>(::dlsym(handle, "GetBankInfo"));
  ASSERT_NE(getBankInfo, nullptr);
  EXPECT_GT(getBankInfo(), 0);  // a call through the driver object's virtual table
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(getBankInfo), &info), 0);
  const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);

  const std::optional<TMapping> code = MappingOf(reinterpret_cast<uintptr_t>(getBankInfo));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->Protection, "r-xp");
  EXPECT_EQ(code->Path, module) << "the code runs from the module's file";
  for (uint64_t at : {tables->Header.sh_addr, tables->Header.sh_addr + tables->Header.sh_size - 1}) {
    const std::optional<TMapping> data = MappingOf(base + at);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Protection, "r--p") << std::hex << at;
    EXPECT_EQ(data->Path, module) << std::hex << at;
  }
}

/// The debugger on the search path, empty when there is none.
std::string FindDebugger() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / "gdb";
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::string ModuleLinkQuote(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(ModuleLink, ADebuggerStopsAtAnExportTheHostCalls) {
  const std::string gdb = FindDebugger();
  if (gdb.empty()) GTEST_SKIP() << "gdb is not installed (scripts/setup.sh installs it)";
  const ostest::TempFolder tmp;
  const std::string module = tmp.Native("libVelloncourtBank.so");
  fs::copy_file(ModuleLinkModulePath(), module);
  // The host shows the driver's information, calling GetBankInfo; the debugger starts it without a
  // shell, stops it at the breakpoint, names the function it stopped in and ends it. The leak check
  // of a sanitized host cannot run under a debugger; the host is ended at the breakpoint anyway.
  const std::string output = tmp.Native("gdb.txt");
  const std::string command =
      "cd " + ModuleLinkQuote(tmp.Path()) + " && ASAN_OPTIONS=detect_leaks=0 timeout 300 " + ModuleLinkQuote(gdb) +
      " -nx -batch -ex 'set startup-with-shell off' -ex 'set debuginfod enabled off'"
      " -ex 'set breakpoint pending on' -ex 'break GetBankInfo' -ex run -ex 'info symbol $pc' --args " +
      ModuleLinkQuote(kHost) + " --module " + ModuleLinkQuote(module) + " --props " + ModuleLinkQuote(tmp.Native("host.props")) + " info >" +
      ModuleLinkQuote(output) + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string shown = ReadBytes(output);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << shown;
  EXPECT_NE(shown.find("\nBreakpoint 1"), std::string::npos) << shown;
  // "info symbol" names the function, with the offset past its prologue where the debugger put
  // the breakpoint ("GetBankInfo + 9 in section ...") when the line tables allow it.
  const size_t in = shown.find(" in section .text of " + module);
  ASSERT_NE(in, std::string::npos) << shown;
  const size_t lineStart = shown.rfind('\n', in) + 1;
  EXPECT_EQ(shown.compare(lineStart, 11, "GetBankInfo"), 0) << shown;
  EXPECT_TRUE(in == lineStart + 11 || shown.compare(lineStart + 11, 3, " + ") == 0) << shown;
  EXPECT_EQ(shown.find("exited normally"), std::string::npos) << "the host ran past the breakpoint\n" << shown;
}

}  // namespace
