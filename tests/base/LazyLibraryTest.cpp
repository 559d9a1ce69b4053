/*
 * Checks that a failed library load or symbol look-up raises ELibraryNotLoaded naming what was
 * missing, and that the ICU function table is filled from versioned shared libraries. The first
 * test also needs a loadable ICU common library, because it looks for an absent function inside
 * it.
 */
#include "base/LazyLibrary.h"

#include <gtest/gtest.h>

#include "base/IcuLibrary.h"

namespace {

TEST(LazyLibrary, AMissingLibraryOrFunctionRaisesNamingIt) {
  try {
    vcl::LoadLazyLibrary("libmirvane-absent.so.7");
    FAIL() << "no exception";
  } catch (const vcl::ELibraryNotLoaded& e) {
    EXPECT_EQ(e.ClassName(), u"ELibraryNotLoaded");
    // Just the head is compared, since the text after the line break comes from the system loader.
    const vcl::String head = u"Nepodařilo se otevřít sdílenou knihovnu \"libmirvane-absent.so.7\":\r\n";
    EXPECT_EQ(e.Message().substr(0, head.size()), head);
    EXPECT_GT(e.Message().size(), head.size()) << "the loader's own text follows";
  }
  EXPECT_THROW(vcl::LoadLazyLibrary(""), vcl::ELibraryNotLoaded);

  void* library = vcl::LoadLazyLibrary(vcl::IcuCommonLibraryName());
  ASSERT_NE(library, nullptr);
  try {
    vcl::LazyLibrarySymbol(library, "libicuuc", "mirvane_no_such_function");
    FAIL() << "no exception";
  } catch (const vcl::ELibraryNotLoaded& e) {
    const vcl::String head = u"Nepodařilo se nalézt proceduru \"mirvane_no_such_function\" v knihovně \"libicuuc\":\r\n";
    EXPECT_EQ(e.Message().substr(0, head.size()), head);
  }
}

TEST(LazyLibrary, TheUnicodeFunctionsComeFromTheLibrariesTheBuildFound) {
  // rfind from index 0 can match at index 0 alone, so this tests a prefix and leaves the version
  // suffix free.
  EXPECT_EQ(std::string(vcl::IcuCommonLibraryName()).rfind("libicuuc.so.", 0), 0u) << vcl::IcuCommonLibraryName();
  EXPECT_EQ(std::string(vcl::IcuI18nLibraryName()).rfind("libicui18n.so.", 0), 0u) << vcl::IcuI18nLibraryName();
  const vcl::TIcuFunctions* icu = vcl::IcuOrNull();
  ASSERT_NE(icu, nullptr);
  EXPECT_EQ(&vcl::Icu(), icu) << "one table, filled once";
  EXPECT_EQ(icu->u_toupper(U'ř'), U'Ř');
}

}  // namespace
