// The picture libraries' tables: a library that cannot be loaded is a picture that cannot be read,
// with a message naming the format and the library.
#include "components/ImageLibraries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Utf.h"
#include "runtime/QRLZLibLibrary.h"

namespace {

TEST(ImageLibraries, AMissingLibraryRaisesEInvalidGraphicNamingIt) {
  struct {
    const char* format;
    std::function<void(const char*)> load;
  } rows[] = {
      {"PNG", [](const char* AName) { qcl::LoadPngFunctions(AName); }},
      {"JPEG", [](const char* AName) { qcl::LoadJpegFunctions(AName); }},
      {"GIF", [](const char* AName) { qcl::LoadGifFunctions(AName); }},
  };
  for (const auto& r : rows) {
    try {
      r.load("libmirvane-no-such-picture-library.so.1");
      ADD_FAILURE() << r.format << ": loaded";
    } catch (const qcl::EInvalidGraphic& e) {
      const std::string message = vcl::StringToUtf8(e.Message());
      EXPECT_NE(message.find(std::string("Obrázky ") + r.format + " nelze číst"), std::string::npos) << message;
      EXPECT_NE(message.find("libmirvane-no-such-picture-library.so.1"), std::string::npos) << message;
    }
  }
}

// A library that loads but lacks a function the decoder calls (zlib has none of them).
TEST(ImageLibraries, ALibraryWithoutTheFunctionsRaisesEInvalidGraphic) {
  EXPECT_THROW(qcl::LoadPngFunctions(qrl::ZLibLibraryName()), qcl::EInvalidGraphic);
  EXPECT_THROW(qcl::LoadJpegFunctions(qrl::ZLibLibraryName()), qcl::EInvalidGraphic);
}

}  // namespace
