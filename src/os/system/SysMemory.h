// Hints to the system's memory manager about memory the process already holds.
//
// Inline: the hints are given where blocks are made, on the paths that load large documents.
#pragma once

#include <sys/mman.h>

#include <cstddef>

namespace os::sys {

/// Asks for huge pages for the memory [`start`, `start` + `size`), which must start on a page
/// boundary. Only a hint: nothing changes where the system offers no huge pages.
inline void AdviseHugePages(void* AStart, size_t ASize) noexcept { ::madvise(AStart, ASize, MADV_HUGEPAGE); }

}  // namespace os::sys
