/*
 * Drives the library wrapper through a real round trip with the system's math library, then
 * through failing loads, lookups and frees. Failure shows as null or false, with the reason read
 * from LastError, whose text is separate for each thread.
 */
#include "os/Library.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/Utf.h"

namespace {

TEST(Library, LoadLookUpCallAndFree) {
  os::Library::THandle lib = os::Library::LoadLibrary(u"libm.so.6");
  ASSERT_NE(lib, nullptr) << vcl::StringToUtf8(os::Library::LastError());
  EXPECT_TRUE(os::Library::LastError().empty());
  auto* cosine = reinterpret_cast<double (*)(double)>(os::Library::GetProcAddress(lib, u"cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  // A failed lookup must name the missing symbol in the error text and leave the handle usable,
  // since it is freed below.
  EXPECT_EQ(os::Library::GetProcAddress(lib, u"no_such_entry_point"), nullptr);
  EXPECT_NE(os::Library::LastError().find(u"no_such_entry_point"), vcl::String::npos);
  EXPECT_TRUE(os::Library::FreeLibrary(lib));
}

TEST(Library, FailuresLeaveTheLoadersText) {
  static const struct {
    const char16_t* name;
    const char16_t* inError;
  } rows[] = {
      {u"libmirvane-missing.so", u"libmirvane-missing.so"},
      {u"/nonexistent/folder/libx.so", u"/nonexistent/folder/libx.so"},
      {u"", u"invalid"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.name));
    EXPECT_EQ(os::Library::LoadLibrary(row.name), nullptr);
    EXPECT_NE(os::Library::LastError().find(row.inError), vcl::String::npos)
        << vcl::StringToUtf8(os::Library::LastError());
  }
  // The length 11 counts nine characters of the name, the embedded NUL and the x. Cut at the NUL,
  // the name would load successfully.
  EXPECT_EQ(os::Library::LoadLibrary(vcl::String(u"libm.so.6\0x", 11)), nullptr);
  EXPECT_EQ(os::Library::GetProcAddress(nullptr, u"cos"), nullptr);
  EXPECT_FALSE(os::Library::FreeLibrary(nullptr));
}

TEST(Library, TheErrorTextBelongsToTheThread) {
  EXPECT_EQ(os::Library::LoadLibrary(u"libmirvane-missing.so"), nullptr);
  vcl::String other = u"unset";
  // The join comes before other is read. Its successful load must leave that thread's text empty
  // without clearing this thread's earlier failure.
  std::thread([&other] {
    os::Library::THandle lib = os::Library::LoadLibrary(u"libm.so.6");
    other = os::Library::LastError();
    os::Library::FreeLibrary(lib);
  }).join();
  EXPECT_TRUE(other.empty());
  EXPECT_FALSE(os::Library::LastError().empty());
}

}  // namespace
