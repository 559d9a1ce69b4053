// The picture libraries the decoders read PNG, JPEG and GIF through (libpng, libjpeg-turbo and
// giflib), reached through tables filled on first use: a library is loaded when the first picture
// of its format is decoded, never merely by loading the platform.
//
//   const qcl::TPngFunctions& png = qcl::PngFunctions();   // raises qcl::EInvalidGraphic
//   png_structp p = png.png_create_read_struct(PNG_LIBPNG_VER_STRING, ...);
//
// The members carry the libraries' own function names. A library that cannot be loaded, or lacks a
// function, raises EInvalidGraphic naming the library and the loader's reason: to a caller it is a
// picture that cannot be read here, with no picture made.
#pragma once

#include <cstddef>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "components/ImageDecoders.h"

namespace qcl {

#define QCL_PNG_FUNCTIONS(X)        \
  X(png_create_read_struct)         \
  X(png_create_info_struct)         \
  X(png_destroy_read_struct)        \
  X(png_set_read_fn)                \
  X(png_get_io_ptr)                 \
  X(png_get_error_ptr)              \
  X(png_error)                      \
  X(png_set_user_limits)            \
  X(png_set_chunk_malloc_max)       \
  X(png_set_chunk_cache_max)        \
  X(png_set_keep_unknown_chunks)    \
  X(png_read_info)                  \
  X(png_get_IHDR)                   \
  X(png_get_valid)                  \
  X(png_set_expand)                 \
  X(png_set_strip_16)               \
  X(png_set_gray_to_rgb)            \
  X(png_set_filler)                 \
  X(png_set_interlace_handling)     \
  X(png_read_update_info)           \
  X(png_get_rowbytes)               \
  X(png_read_image)

#define QCL_JPEG_FUNCTIONS(X) \
  X(jpeg_std_error)           \
  X(jpeg_CreateDecompress)    \
  X(jpeg_destroy_decompress)  \
  X(jpeg_mem_src)             \
  X(jpeg_read_header)         \
  X(jpeg_start_decompress)    \
  X(jpeg_read_scanlines)      \
  X(jpeg_finish_decompress)

#define QCL_GIF_FUNCTIONS(X) \
  X(DGifOpen)                \
  X(DGifCloseFile)           \
  X(DGifGetRecordType)       \
  X(DGifGetImageDesc)        \
  X(DGifGetLine)             \
  X(DGifGetExtension)        \
  X(DGifGetExtensionNext)    \
  X(GifErrorString)

#define QCL_IMAGE_LIBRARY_MEMBER(name) decltype(&::name) name;
struct TPngFunctions {
  QCL_PNG_FUNCTIONS(QCL_IMAGE_LIBRARY_MEMBER)
};
struct TJpegFunctions {
  QCL_JPEG_FUNCTIONS(QCL_IMAGE_LIBRARY_MEMBER)
};
struct TGifFunctions {
  QCL_GIF_FUNCTIONS(QCL_IMAGE_LIBRARY_MEMBER)
};
#undef QCL_IMAGE_LIBRARY_MEMBER

/// The table of the library found at build time (its soname), loaded on the first call. Raises
/// EInvalidGraphic "<format> nelze číst: <loader's text>" when it cannot be loaded or lacks a
/// function; the next call tries again.
const TPngFunctions& PngFunctions();
const TJpegFunctions& JpegFunctions();
const TGifFunctions& GifFunctions();

/// A table filled from the library AFileName (a bare file name, searched the system's usual way);
/// raises as above. The tables above are these of the build's library names.
TPngFunctions LoadPngFunctions(const char* AFileName);
TJpegFunctions LoadJpegFunctions(const char* AFileName);
TGifFunctions LoadGifFunctions(const char* AFileName);

}  // namespace qcl
