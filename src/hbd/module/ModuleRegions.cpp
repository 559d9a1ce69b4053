// The module places its code and its relocated read-only data in huge pages, before anything of it
// runs.
//
// Loading the module used to cost mostly page faults: one for every page of read-only data the
// dynamic loader relocated (virtual tables, type information and tables of pointers, some three
// hundred kilobytes, each page copied at its first write), and one for every page of code the load
// and unload first ran. The build lays both out as regions aligned to a huge page, each with the
// rest of its huge pages reserved behind it, and takes the data's relocations out of the loader's
// tables (tools/module-regions). Here, as the module's first initialization, each region is
// replaced by fresh huge pages, its bytes are read into them from the module's file, the data are
// relocated, and the region gets its final protection: a handful of faults for the whole module.
// The file is opened by the name the module was loaded under, and used only when its build
// identifier is the loaded module's.
//
// Where a region cannot be placed so (the system gives no huge pages, the file cannot be read, a step
// fails), the file's mapping stays or is put back: the code is then mapped in one call, and the data
// are relocated where they lie and made read-only all the same.
//
// All of this runs from a section of its own, outside the code region it replaces, and may use no
// virtual table, no sanitizer hook and no heap: nothing is relocated yet.
#include "hbd/module/ModuleRegions.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#define MIRVANE_LOAD_CODE __attribute__((section(".text.load"), no_sanitize("address", "undefined")))

namespace hbd::module {

namespace {

/// The record the build fills in (all zero when the module was linked without it).
__attribute__((used, section(".module.regions"))) const TModuleRegions mirvane_module_regions = {};

/// The symbols the regions refer to, filled in by the build and resolved by the loader.
__attribute__((used, section(".module.symbols"))) TSymbolSlot mirvane_module_symbols[kSymbolSlots] = {};

constexpr uint64_t kPage = 0x1000;

MIRVANE_LOAD_CODE __attribute__((always_inline)) inline uint64_t PageUp(uint64_t value) {
  return (value + kPage - 1) & ~(kPage - 1);
}

MIRVANE_LOAD_CODE bool ReadWhole(int file, unsigned char* into, uint64_t size, uint64_t offset) noexcept {
  while (size > 0) {
    const ssize_t read = ::pread(file, into, size, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    into += read;
    size -= static_cast<uint64_t>(read);
    offset += static_cast<uint64_t>(read);
  }
  return true;
}

MIRVANE_LOAD_CODE bool Valid(const TModuleRegion& region, uintptr_t start) noexcept {
  return start % kHugePage == 0 && region.Reserved % kHugePage == 0 && region.FileOffset % kPage == 0 &&
         region.Used > 0 && region.Used <= region.Reserved;
}

MIRVANE_LOAD_CODE __attribute__((always_inline)) inline bool Store(uint64_t address, uint64_t value,
                                                                   const TModuleRegion& region,
                                                                   unsigned char* bytes) noexcept {
  if (address < region.Start || address - region.Start > region.Used || region.Used - (address - region.Start) < 8)
    return false;
  std::memcpy(bytes + (address - region.Start), &value, 8);
  return true;
}

/// Fills in the places of the region that refer to symbols, from the slots the loader resolved.
MIRVANE_LOAD_CODE bool ApplySymbols(const TModuleRegions& record, const TModuleRegion& region, uintptr_t bias,
                                    unsigned char* bytes) noexcept {
  const auto* slots = reinterpret_cast<const TSymbolSlot*>(bias + record.Slots);
  for (uint64_t i = 0; i < kSymbolSlots; ++i)
    if (slots[i].FirstAt != 0 &&
        !Store(slots[i].FirstAt, slots[i].Value + static_cast<uint64_t>(slots[i].FirstAddend), region, bytes))
      return false;
  const auto* rela = reinterpret_cast<const Elf64_Rela*>(bias + record.Rela);
  for (uint64_t i = 0; i < record.RelaCount; ++i) {
    const uint64_t slot = ELF64_R_SYM(rela[i].r_info);
    if (ELF64_R_TYPE(rela[i].r_info) != R_X86_64_NONE || slot == 0) continue;
    if (slot > kSymbolSlots ||
        !Store(rela[i].r_offset, slots[slot - 1].Value + static_cast<uint64_t>(rela[i].r_addend), region, bytes))
      return false;
  }
  return true;
}

/// The module's file, opened by the name it was loaded under; -1 when that file is not the one
/// loaded (its build identifier differs) or cannot be read.
MIRVANE_LOAD_CODE int OpenModuleFile(const TModuleRegions& record, uintptr_t bias) noexcept {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(bias + record.Self), &info) == 0 || info.dli_fname == nullptr ||
      record.BuildIdSize == 0 || record.BuildIdSize > 256)
    return -1;
  const int file = ::open(info.dli_fname, O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  unsigned char buildId[256];
  if (!ReadWhole(file, buildId, record.BuildIdSize, record.BuildIdFileOffset) ||
      std::memcmp(buildId, reinterpret_cast<const void*>(bias + record.BuildId), record.BuildIdSize) != 0) {
    ::close(file);
    return -1;
  }
  return file;
}

MIRVANE_LOAD_CODE bool PlaceInHugePages(const TModuleRegions& record, const TModuleRegion& region, uintptr_t bias,
                                        int file) noexcept {
  const uintptr_t start = bias + region.Start;
  if (file < 0 || !Valid(region, start)) return false;
  const uint64_t mapped = PageUp(region.Used);
  auto* bytes = reinterpret_cast<unsigned char*>(start);
  const bool replaced = ::mmap(bytes, region.Reserved, PROT_READ | PROT_WRITE,
                               MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) != MAP_FAILED;
  bool placed = replaced;
  if (placed) {
    ::madvise(bytes, region.Reserved, MADV_HUGEPAGE);
    placed = ReadWhole(file, bytes, region.Used, region.FileOffset);
  }
  if (placed && region.PackedCount != 0)
    placed = ApplyPackedRelocations(reinterpret_cast<const uint64_t*>(bias + region.Packed), region.PackedCount,
                                    region.Start, region.Used, bytes, bias) &&
             ApplySymbols(record, region, bias, bytes);
  if (placed) placed = ::mprotect(bytes, region.Reserved, static_cast<int>(region.Protection)) == 0;
  if (!placed && replaced) {
    // The file's mapping is put back as the loader had made it: writable while relocations are due,
    // the rest of the reserve inaccessible.
    const int protection = static_cast<int>(region.Protection) | (region.PackedCount != 0 ? PROT_WRITE : 0);
    ::mmap(bytes, mapped, protection, MAP_FIXED | MAP_PRIVATE, file, static_cast<off_t>(region.FileOffset));
    if (region.Reserved > mapped)
      ::mprotect(bytes + mapped, region.Reserved - mapped, region.PackedCount != 0 ? PROT_READ | PROT_WRITE : PROT_NONE);
  }
  return placed;
}

/// The code stays mapped from the file: all of it at once rather than a fault for each page run.
MIRVANE_LOAD_CODE void MapWhole(const TModuleRegion& region, uintptr_t bias) noexcept {
#ifdef MADV_POPULATE_READ
  ::madvise(reinterpret_cast<void*>(bias + region.Start), PageUp(region.Used), MADV_POPULATE_READ);
#endif
}

/// The data stay mapped from the file: relocated where they lie, then made read-only.
MIRVANE_LOAD_CODE void RelocateInPlace(const TModuleRegions& record, const TModuleRegion& region,
                                       uintptr_t bias) noexcept {
  auto* bytes = reinterpret_cast<unsigned char*>(bias + region.Start);
#ifdef MADV_POPULATE_WRITE
  // Every page is written: copied in one call rather than at one fault each.
  ::madvise(bytes, PageUp(region.Used), MADV_POPULATE_WRITE);
#endif
  if (ApplyPackedRelocations(reinterpret_cast<const uint64_t*>(bias + region.Packed), region.PackedCount,
                             region.Start, region.Used, bytes, bias))
    ApplySymbols(record, region, bias, bytes);
  ::mprotect(bytes, region.Reserved, static_cast<int>(region.Protection));
}

/// Whether the system gives huge pages to a region that asks for them. Without them the copies would
/// be made page by page, dearer than the file's own mappings.
MIRVANE_LOAD_CODE bool HugePagesAvailable() noexcept {
  const int file = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[128];
  const ssize_t read = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (read <= 0) return false;
  text[read] = '\0';
  return std::strstr(text, "[always]") != nullptr || std::strstr(text, "[madvise]") != nullptr;
}

MIRVANE_LOAD_CODE void PlaceModuleRegions() noexcept {
  // Read through a pointer the compiler cannot see through: it must not fold the zeros the record
  // was compiled with.
  const TModuleRegions* record = &mirvane_module_regions;
  asm volatile("" : "+r"(record));
  if (record->Magic != TModuleRegions::kMagic) return;
  const uintptr_t bias = reinterpret_cast<uintptr_t>(record) - record->Self;
  const TModuleRegion code = record->Code;
  const TModuleRegion tables = record->Tables;
  const int file = HugePagesAvailable() ? OpenModuleFile(*record, bias) : -1;
  if (code.Reserved != 0 && !PlaceInHugePages(*record, code, bias, file)) MapWhole(code, bias);
  if (tables.Reserved != 0 && !PlaceInHugePages(*record, tables, bias, file)) RelocateInPlace(*record, tables, bias);
  if (file >= 0) ::close(file);
#ifdef MADV_POPULATE_WRITE
  // The zero-filled data are nearly all written while the module starts: mapped in one call rather
  // than at a fault each.
  if (record->BssSize != 0) {
    const uintptr_t first = (bias + record->Bss) & ~(kPage - 1);
    const uintptr_t last = PageUp(bias + record->Bss + record->BssSize);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
#endif
}

// First of all the module's initializations, ahead of the sanitizers' own (priority 1).
__attribute__((used, section(".init_array.00000"))) void (*gPlaceModuleRegions)() = &PlaceModuleRegions;

MIRVANE_LOAD_CODE __attribute__((always_inline)) inline bool Relocate(uint64_t address, uint64_t start, uint64_t used,
                                                                      unsigned char* copy, uint64_t bias) noexcept {
  if (address < start || address - start > used || used - (address - start) < 8) return false;
  uint64_t value;
  std::memcpy(&value, copy + (address - start), 8);
  value += bias;
  std::memcpy(copy + (address - start), &value, 8);
  return true;
}

}  // namespace

MIRVANE_LOAD_CODE bool ApplyPackedRelocations(const uint64_t* packed, uint64_t count, uint64_t start, uint64_t used,
                                              unsigned char* copy, uint64_t bias) noexcept {
  uint64_t where = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = packed[i];
    if ((entry & 1) == 0) {
      if (!Relocate(entry, start, used, copy, bias)) return false;
      where = entry + 8;
    } else {
      for (uint64_t bits = entry >> 1; bits != 0; bits &= bits - 1)
        if (!Relocate(where + 8 * static_cast<uint64_t>(__builtin_ctzll(bits)), start, used, copy, bias)) return false;
      where += 63 * 8;
    }
  }
  return true;
}

}  // namespace hbd::module
