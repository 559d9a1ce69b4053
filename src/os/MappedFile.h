// A regular file's content mapped read-only into memory: the bytes are read where the system
// caches them, without a copy into fresh pages of the process. (Made beside the other reads of
// files, in FileSys.cpp.)
//
//   os::TMappedFile order(u"/tmp/order.xml");         // raises vcl::EOSError as ReadRegularFile
//   Parse(order.Data(), order.Size());
//   if (order.Cut()) ...                               // the file was cut shorter meanwhile
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Types.h"

namespace os {

/// One regular file mapped for reading, its pages read in at once. Not copyable; the mapping goes
/// with the object.
///
/// A file cut shorter while it is mapped does not bring the process down (the system would stop it
/// at the first byte read beyond the new end): the pages from the first one that is gone to the
/// end of the mapping then read as zero bytes, and Cut tells so. A file changed in place shows its
/// new bytes, as a read in pieces would.
class TMappedFile {
 public:
  /// Maps `path`, refused and failing as FileSys::ReadRegularFile (vcl::EOSError; a FIFO, a device,
  /// a socket or a folder: EINVAL). An empty file maps nothing: Data() is null, Size() 0.
  explicit TMappedFile(const vcl::String& APath);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const uint8_t* Data() const noexcept { return FData; }
  /// The size the file had when it was mapped.
  size_t Size() const noexcept { return FSize; }
  /// True when the file was found cut shorter than Size() while it was mapped.
  bool Cut() const noexcept;

 private:
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
  int FSlot = -1;  // its entry in the table the handler of the system's bus error reads
};

}  // namespace os
