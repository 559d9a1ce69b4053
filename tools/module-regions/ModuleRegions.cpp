// Fills in the driver module's record of its huge-page regions after the link (see
// src/hbd/module/ModuleRegions.cpp, which places them at load time).
//
//   mirvane_module_regions MODULE.so
//
// The module's link (src/hbd/module/VelloncourtBank.ld) lays out two regions, each a segment that
// starts on a huge page with the rest of its huge pages left free behind it: the code (the segment
// of ".text") and the relocated read-only data: virtual tables, type information and the like (the
// segment of ".data.rel.ro.huge", last in the module). The tool records both, and takes the
// relocations of the data away from the loader:
// - the relative ones, the tail of the packed relocation table: DT_RELRSZ of the dynamic section is
//   shortened to the entries before them;
// - the symbolic ones (type information refers to the C++ run-time): each symbol gets a slot of
//   ".module.symbols", which the first of its relocations is turned to fill (the place it filled is
//   kept in the slot); the others become R_X86_64_NONE entries, which the loader skips, with the slot's
//   number plus one in their symbol field.
// The module reads both regions afresh from its file (which it recognises by its build identifier),
// so no relocation of the loader may write into either: the tool checks that none does.
//
// The file is rewritten whole under a temporary name and renamed over the original; a layout that
// does not match leaves it untouched and fails the build.
#include <elf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hbd/module/ModuleRegions.h"

namespace {

using hbd::module::kHugePage;
using hbd::module::kSymbolSlots;
using hbd::module::TModuleRegion;
using hbd::module::TModuleRegions;
using hbd::module::TSymbolSlot;

struct TFile {
  std::vector<unsigned char> Bytes;

  template <class T>
  T Read(uint64_t offset) const {
    if (offset > Bytes.size() || Bytes.size() - offset < sizeof(T)) throw std::runtime_error("truncated file");
    T value;
    std::memcpy(&value, Bytes.data() + offset, sizeof(T));
    return value;
  }
  template <class T>
  void Write(uint64_t offset, const T& value) {
    if (offset > Bytes.size() || Bytes.size() - offset < sizeof(T)) throw std::runtime_error("truncated file");
    std::memcpy(Bytes.data() + offset, &value, sizeof(T));
  }
};

class TElf {
 public:
  explicit TElf(const TFile& file) : fFile(file) {
    const auto header = file.Read<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_phentsize != sizeof(Elf64_Phdr))
      throw std::runtime_error("not a 64-bit little-endian ELF file");
    for (uint16_t i = 0; i < header.e_shnum; ++i)
      fSections.push_back(file.Read<Elf64_Shdr>(header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr)));
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
      const auto segment = file.Read<Elf64_Phdr>(header.e_phoff + uint64_t{i} * sizeof(Elf64_Phdr));
      if (segment.p_type == PT_LOAD) fLoads.push_back(segment);
    }
    if (header.e_shstrndx >= fSections.size()) throw std::runtime_error("no section names");
    fNames = fSections[header.e_shstrndx];
  }

  std::optional<Elf64_Shdr> Find(const char* name) const {
    for (const Elf64_Shdr& section : fSections) {
      const uint64_t offset = fNames.sh_offset + section.sh_name;
      if (offset >= fFile.Bytes.size()) continue;
      const char* text = reinterpret_cast<const char*>(fFile.Bytes.data() + offset);
      const size_t room = fFile.Bytes.size() - offset;
      if (::strnlen(text, room) < room && std::strcmp(text, name) == 0) return section;
    }
    return std::nullopt;
  }
  Elf64_Shdr Need(const char* name) const {
    if (auto section = Find(name)) return *section;
    throw std::runtime_error(std::string("no section ") + name);
  }

  /// The region of the loadable segment that holds `section`: the segment must start on a huge
  /// page, and the address space up to the next segment (or the segment's own size) must leave its
  /// huge pages to it.
  TModuleRegion Region(const Elf64_Shdr& section, const char* name, int protection) const {
    for (size_t i = 0; i < fLoads.size(); ++i) {
      const Elf64_Phdr& segment = fLoads[i];
      if (section.sh_addr < segment.p_vaddr || section.sh_addr >= segment.p_vaddr + segment.p_memsz) continue;
      const uint64_t reserved = (segment.p_memsz + kHugePage - 1) / kHugePage * kHugePage;
      const bool last = i + 1 == fLoads.size();
      if (segment.p_vaddr % kHugePage != 0 || segment.p_offset % 0x1000 != 0 || segment.p_filesz == 0 ||
          (last ? segment.p_memsz != reserved : fLoads[i + 1].p_vaddr < segment.p_vaddr + reserved))
        throw std::runtime_error(std::string("the segment of ") + name + " is not a huge-page region of its own");
      TModuleRegion region{};
      region.Start = segment.p_vaddr;
      region.Used = segment.p_filesz;
      region.Reserved = reserved;
      region.FileOffset = segment.p_offset;
      region.Protection = static_cast<uint64_t>(protection);
      return region;
    }
    throw std::runtime_error(std::string("no segment holds ") + name);
  }

 private:
  const TFile& fFile;
  std::vector<Elf64_Shdr> fSections;
  std::vector<Elf64_Phdr> fLoads;
  Elf64_Shdr fNames{};
};

/// Calls visit(address) for every address the packed entries [first, last) relocate; `where` is
/// the next address a bitmap entry starts from.
template <class Visit>
void Decode(const TFile& file, uint64_t offset, size_t first, size_t last, uint64_t& where, Visit visit) {
  for (size_t i = first; i < last; ++i) {
    const uint64_t entry = file.Read<uint64_t>(offset + i * 8);
    if ((entry & 1) == 0) {
      visit(entry);
      where = entry + 8;
    } else {
      for (unsigned bit = 1; bit < 64; ++bit)
        if ((entry >> bit) & 1) visit(where + (bit - 1) * 8);
      where += 63 * 8;
    }
  }
}

bool Within(uint64_t address, const TModuleRegion& region) {
  return address + 8 > region.Start && address < region.Start + region.Used;
}

void Fill(TFile& file) {
  const TElf elf(file);
  const Elf64_Shdr record = elf.Need(".module.regions");
  if (record.sh_size < sizeof(TModuleRegions)) throw std::runtime_error(".module.regions is too small");
  if (file.Read<TModuleRegions>(record.sh_offset).Magic == TModuleRegions::kMagic)
    throw std::runtime_error("the record of the module's regions is filled in already");

  TModuleRegions regions{};
  regions.Magic = TModuleRegions::kMagic;
  regions.Self = record.sh_addr;
  regions.Code = elf.Region(elf.Need(".text"), ".text", PROT_READ | PROT_EXEC);
  regions.Tables = elf.Region(elf.Need(".data.rel.ro.huge"), ".data.rel.ro.huge", PROT_READ);
  TModuleRegion& tables = regions.Tables;
  const Elf64_Shdr buildId = elf.Need(".note.gnu.build-id");
  if (buildId.sh_size == 0 || buildId.sh_size > 256) throw std::runtime_error("the build identifier's note is malformed");
  regions.BuildId = buildId.sh_addr;
  regions.BuildIdFileOffset = buildId.sh_offset;
  regions.BuildIdSize = buildId.sh_size;
  if (const std::optional<Elf64_Shdr> bss = elf.Find(".bss")) {
    if (Within(bss->sh_addr, regions.Code) || Within(bss->sh_addr, tables))
      throw std::runtime_error(".bss lies in a huge-page region");
    regions.Bss = bss->sh_addr;
    regions.BssSize = bss->sh_size;
  }
  const Elf64_Shdr slots = elf.Need(".module.symbols");
  if (slots.sh_size < kSymbolSlots * sizeof(TSymbolSlot) || slots.sh_type != SHT_PROGBITS)
    throw std::runtime_error(".module.symbols is too small");
  if (Within(slots.sh_addr, regions.Code) || Within(slots.sh_addr, tables))
    throw std::runtime_error(".module.symbols lies in a huge-page region");
  regions.Slots = slots.sh_addr;

  if (const std::optional<Elf64_Shdr> plt = elf.Find(".rela.plt")) {
    for (uint64_t at = plt->sh_offset; at + sizeof(Elf64_Rela) <= plt->sh_offset + plt->sh_size; at += sizeof(Elf64_Rela)) {
      const auto relocation = file.Read<Elf64_Rela>(at);
      if (Within(relocation.r_offset, regions.Code) || Within(relocation.r_offset, tables))
        throw std::runtime_error("a relocation of .rela.plt writes into a huge-page region");
    }
  }
  if (const std::optional<Elf64_Shdr> dyn = elf.Find(".rela.dyn")) {
    regions.Rela = dyn->sh_addr;
    regions.RelaCount = dyn->sh_size / sizeof(Elf64_Rela);
    std::vector<uint64_t> symbols;  // the symbol of each slot in use
    for (uint64_t at = dyn->sh_offset; at + sizeof(Elf64_Rela) <= dyn->sh_offset + dyn->sh_size; at += sizeof(Elf64_Rela)) {
      auto relocation = file.Read<Elf64_Rela>(at);
      if (Within(relocation.r_offset, regions.Code))
        throw std::runtime_error("a relocation of .rela.dyn writes into the code");
      if (!Within(relocation.r_offset, tables)) continue;
      const uint64_t symbol = ELF64_R_SYM(relocation.r_info);
      if (ELF64_R_TYPE(relocation.r_info) != R_X86_64_64 || symbol == 0)
        throw std::runtime_error("a relocation of .rela.dyn other than a symbolic one writes into the tables");
      if (relocation.r_offset % 8 != 0 || relocation.r_offset + 8 > tables.Start + tables.Used)
        throw std::runtime_error("a symbolic relocation of the tables is misplaced");
      uint64_t slot = 0;
      while (slot < symbols.size() && symbols[slot] != symbol) ++slot;
      if (slot == symbols.size()) {
        if (slot == kSymbolSlots) throw std::runtime_error("the tables refer to more symbols than .module.symbols holds");
        symbols.push_back(symbol);
        TSymbolSlot filled{};
        filled.FirstAt = relocation.r_offset;
        filled.FirstAddend = relocation.r_addend;
        file.Write(slots.sh_offset + slot * sizeof(TSymbolSlot), filled);
        relocation.r_offset = slots.sh_addr + slot * sizeof(TSymbolSlot);  // its Value
        relocation.r_addend = 0;
      } else {
        relocation.r_info = ELF64_R_INFO(slot + 1, R_X86_64_NONE);
      }
      file.Write(at, relocation);
    }
  }

  // The tables' relocations: the packed entries from the first address entry within them on.
  if (const std::optional<Elf64_Shdr> packed = elf.Find(".relr.dyn")) {
    const size_t count = packed->sh_size / 8;
    size_t split = count;
    for (size_t i = 0; i < count; ++i) {
      const uint64_t entry = file.Read<uint64_t>(packed->sh_offset + i * 8);
      if ((entry & 1) == 0 && entry >= tables.Start) {
        split = i;
        break;
      }
    }
    uint64_t where = 0;
    Decode(file, packed->sh_offset, 0, split, where, [&](uint64_t address) {
      if (Within(address, regions.Code) || address + 8 > tables.Start)
        throw std::runtime_error("a relocation left to the loader writes into a huge-page region");
    });
    Decode(file, packed->sh_offset, split, count, where, [&](uint64_t address) {
      if (address < tables.Start || address + 8 > tables.Start + tables.Used)
        throw std::runtime_error("a relocation after the tables' start lies outside them");
    });
    tables.Packed = packed->sh_addr + split * 8;
    tables.PackedCount = count - split;

    const Elf64_Shdr dynamic = elf.Need(".dynamic");
    bool shortened = false;
    for (uint64_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry = file.Read<Elf64_Dyn>(at);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_RELRSZ) {
        entry.d_un.d_val = split * 8;
        file.Write(at, entry);
        shortened = true;
      }
    }
    if (!shortened) throw std::runtime_error("the dynamic section has no DT_RELRSZ");
  }
  file.Write(record.sh_offset, regions);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODULE.so\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::string temporary = path + ".regions";
  try {
    TFile file;
    {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read the file");
      file.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Fill(file);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat the file");
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.Bytes.data()), static_cast<std::streamsize>(file.Bytes.size()));
      out.close();
      if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    if (::chmod(temporary.c_str(), info.st_mode & 07777) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
      throw std::runtime_error("cannot replace the file");
  } catch (const std::exception& error) {
    ::unlink(temporary.c_str());
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], path.c_str(), error.what());
    return 1;
  }
  return 0;
}
