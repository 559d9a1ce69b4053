// The system's loader: libraries and symbols, the loader's texts, the next definition of a symbol
// and what the loader knows of an address.
#include "os/system/SysLibrary.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace os::sys;

TEST(SysLibrary, LoadsALibraryAndFindsItsSymbols) {
  void* lib = OpenLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr) << LoaderError();
  using TCbrt = double (*)(double);
  auto cubeRoot = reinterpret_cast<TCbrt>(LibrarySymbol(lib, "cbrt"));
  ASSERT_NE(cubeRoot, nullptr);
  EXPECT_DOUBLE_EQ(cubeRoot(8.0), 2.0);
  EXPECT_EQ(LoaderError(), "") << "nothing failed";

  EXPECT_EQ(LibrarySymbol(lib, "no_such_symbol_here"), nullptr);
  const std::string text = LoaderError();
  EXPECT_NE(text.find("no_such_symbol_here"), std::string::npos) << text;
  EXPECT_EQ(LoaderError(), "") << "the text is read once";
  EXPECT_TRUE(CloseLibrary(lib));
}

TEST(SysLibrary, AMissingLibraryLeavesTheLoadersText) {
  EXPECT_EQ(OpenLibrary("libmirvane-no-such-library.so"), nullptr);
  const std::string text = LoaderError();
  EXPECT_NE(text.find("libmirvane-no-such-library.so"), std::string::npos) << text;
}

TEST(SysLibrary, FindsTheGlobalAndTheNextDefinition) {
  EXPECT_EQ(GlobalSymbol("malloc"), reinterpret_cast<void*>(&::malloc));
  // This program does not define getpid (a sanitizer's run-time linked into it may define strlen,
  // say), so the next definition is the C library's.
  EXPECT_EQ(NextSymbol("getpid"), GlobalSymbol("getpid"));
  EXPECT_NE(NextSymbol("getpid"), nullptr);
  EXPECT_EQ(GlobalSymbol("mirvane_no_such_symbol"), nullptr);
}

TEST(SysLibrary, DescribesAnAddressInALoadedLibrary) {
  void* lib = OpenLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr);
  const auto* cubeRoot = static_cast<const char*>(LibrarySymbol(lib, "cbrt"));
  AddressInfo info;
  ASSERT_TRUE(DescribeAddress(cubeRoot + 1, info));
  ASSERT_NE(info.FileName, nullptr);
  EXPECT_NE(std::strstr(info.FileName, "libm"), nullptr) << info.FileName;
  ASSERT_NE(info.SymbolName, nullptr);
  EXPECT_EQ(info.SymbolAddress, cubeRoot);
  EXPECT_NE(info.FileBase, nullptr);
  EXPECT_LT(info.FileBase, static_cast<const void*>(cubeRoot));
  CloseLibrary(lib);

  int onTheStack = 0;
  EXPECT_FALSE(DescribeAddress(&onTheStack, info)) << "no loaded object holds the stack";
  EXPECT_EQ(info.FileName, nullptr);
}

}  // namespace
