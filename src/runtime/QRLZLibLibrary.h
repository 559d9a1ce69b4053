// The compression library's functions the platform uses (the zlib streams and the CRC-32), reached
// through a table filled on first use: the library is loaded when data is first compressed,
// decompressed or checksummed, never merely by loading the platform.
//
//   const qrl::TZLibFunctions& z = qrl::ZLib();       // raises vcl::ELibraryNotLoaded
//   uLong crc = z.crc32_z(0, bytes, count);
//
// The members carry the library's own function names; the initialisations are the underscored
// entries behind zlib's macros (deflateInit2_ with ZLIB_VERSION and sizeof(z_stream)).
#pragma once

#include <zlib.h>

namespace qrl {

#define QRL_ZLIB_FUNCTIONS(X) \
  X(crc32_z)                  \
  X(deflate)                  \
  X(deflateEnd)               \
  X(deflateInit2_)            \
  X(inflate)                  \
  X(inflateEnd)               \
  X(inflateInit2_)            \
  X(inflateReset)

struct TZLibFunctions {
#define QRL_ZLIB_MEMBER(name) decltype(&::name) name;
  QRL_ZLIB_FUNCTIONS(QRL_ZLIB_MEMBER)
#undef QRL_ZLIB_MEMBER
};

/// The table, the library loaded on the first call. Raises vcl::ELibraryNotLoaded when it cannot be
/// loaded or lacks a function; the next call tries again.
const TZLibFunctions& ZLib();

/// The library's file name, as the build found it ("libz.so.1").
const char* ZLibLibraryName() noexcept;

}  // namespace qrl
