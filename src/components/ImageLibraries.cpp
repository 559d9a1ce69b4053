// The picture libraries' function tables.
#include "components/ImageLibraries.h"

#include "base/LazyLibrary.h"
#include "components/ComponentsTexts.h"

// The build passes the libraries' file names (their sonames) as it found them.
#if !defined(MIRVANE_PNG_LIBRARY) || !defined(MIRVANE_JPEG_LIBRARY) || !defined(MIRVANE_GIF_LIBRARY)
#error "MIRVANE_PNG_LIBRARY, MIRVANE_JPEG_LIBRARY and MIRVANE_GIF_LIBRARY (the picture libraries' file names) are not defined"
#endif

namespace qcl {

namespace {

// Fills a table with ALoad, turning a library that cannot be loaded into a picture that cannot be read.
template <class TLoad>
auto LoadOrRefuse(const char16_t* AFormat, TLoad ALoad) {
  try {
    return ALoad();
  } catch (const vcl::ELibraryNotLoaded& e) {
    throw EInvalidGraphic(vcl::String(AFormat) + SImageFormatUnreadable + e.Message());
  }
}

}  // namespace

TPngFunctions LoadPngFunctions(const char* AFileName) {
  return LoadOrRefuse(SPngImages,
                      [&] { return VCL_LOAD_LAZY_FUNCTIONS(TPngFunctions, QCL_PNG_FUNCTIONS, AFileName); });
}

TJpegFunctions LoadJpegFunctions(const char* AFileName) {
  return LoadOrRefuse(SJpegImages,
                      [&] { return VCL_LOAD_LAZY_FUNCTIONS(TJpegFunctions, QCL_JPEG_FUNCTIONS, AFileName); });
}

TGifFunctions LoadGifFunctions(const char* AFileName) {
  return LoadOrRefuse(SGifImages,
                      [&] { return VCL_LOAD_LAZY_FUNCTIONS(TGifFunctions, QCL_GIF_FUNCTIONS, AFileName); });
}

const TPngFunctions& PngFunctions() {
  static const TPngFunctions functions = LoadPngFunctions(MIRVANE_PNG_LIBRARY);
  return functions;
}

const TJpegFunctions& JpegFunctions() {
  static const TJpegFunctions functions = LoadJpegFunctions(MIRVANE_JPEG_LIBRARY);
  return functions;
}

const TGifFunctions& GifFunctions() {
  static const TGifFunctions functions = LoadGifFunctions(MIRVANE_GIF_LIBRARY);
  return functions;
}

}  // namespace qcl
