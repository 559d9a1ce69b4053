// The record of the module's huge-page regions (ModuleRegions.cpp), which the build fills in after
// the link (tools/module-regions).
#pragma once

#include <cstdint>

namespace hbd::module {

inline constexpr uint64_t kHugePage = 0x200000;

/// A region of the module placed in huge pages at load time. Addresses are link-time addresses.
struct TModuleRegion {
  uint64_t Start;        // huge-page aligned
  uint64_t Used;         // the bytes that come from the file
  uint64_t Reserved;     // the bytes the module keeps free for it, a multiple of kHugePage
  uint64_t FileOffset;   // where the bytes lie in the module's file, page aligned
  uint64_t Protection;   // PROT_* the region ends with
  uint64_t Packed;       // packed relative relocations of the region, left to the module
  uint64_t PackedCount;  // their number of entries (0: none)
};

/// A symbol that data of a region refers to. The loader resolves it once, into Value (an ordinary
/// symbolic relocation of Value); the module copies it into every place of the region that refers to
/// it. The first such place is kept here, the others in the loader's relocation table as entries of
/// type R_X86_64_NONE, which the loader skips, whose symbol field holds the slot's number plus one.
struct TSymbolSlot {
  uint64_t Value;
  uint64_t FirstAt;      // link-time address of the first place (0: slot unused)
  int64_t FirstAddend;
};

inline constexpr uint64_t kSymbolSlots = 64;

struct TModuleRegions {
  static constexpr uint64_t kMagic = 0x534E4F4947455234ull;  // "4REGIONS"

  uint64_t Magic;  // kMagic once the build has filled the record in
  uint64_t Self;   // where this record lies
  TModuleRegion Code;
  TModuleRegion Tables;  // the virtual tables, type information and other relocated read-only data
  uint64_t BuildId;      // the module's build identifier (its note), which tells its file
  uint64_t BuildIdFileOffset;
  uint64_t BuildIdSize;
  uint64_t Bss;          // the zero-filled data, which the module maps in one go
  uint64_t BssSize;
  uint64_t Slots;        // the TSymbolSlot[kSymbolSlots] array (writable data)
  uint64_t Rela;         // the loader's relocation table with addends (.rela.dyn)
  uint64_t RelaCount;    // its number of entries
};

/// Applies the packed relative relocations `packed[0..count)`, whose link-time addresses lie within
/// [start, start + used), to a copy of that range at `copy`, adding `bias` to each pointer.
/// Answers false at the first entry that points outside.
bool ApplyPackedRelocations(const uint64_t* packed, uint64_t count, uint64_t start, uint64_t used,
                            unsigned char* copy, uint64_t bias) noexcept;

}  // namespace hbd::module
