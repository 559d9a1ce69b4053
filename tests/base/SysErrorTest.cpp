/*
 * Checks how an operating-system error code becomes a message and an EOSError that carries the
 * code. A table of codes runs through the call that is given the code, while the plain tests cover
 * code 0 and the calls that take it from errno.
 */
#include "base/SysError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

std::string SysErrorUtf8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

struct ErrorRow {
  int code;
  const char* text;
};

class SysErrorText : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(SysErrorText, MessageAndRaisedError) {
  const ErrorRow& row = GetParam();
  EXPECT_EQ(SysErrorUtf8(vcl::SysErrorMessage(row.code)), row.text);
  try {
    vcl::RaiseLastOSError(row.code);
    // FAIL leaves the test body, so a call that returns instead of throwing is reported and does
    // not pass silently.
    FAIL() << "no error";
  } catch (const vcl::EOSError& e) {
    EXPECT_EQ(SysErrorUtf8(e.ClassName()), "EOSError");
    EXPECT_EQ(e.ErrorCode, row.code);
    EXPECT_EQ(SysErrorUtf8(e.Message()), "System Error.  Code: " + std::to_string(row.code) + ".\n" + row.text);
  }
}

// The wording is that of glibc's strerror, so another C library would need other texts here.
INSTANTIATE_TEST_SUITE_P(Cases, SysErrorText,
                         ::testing::Values(ErrorRow{ENOENT, "No such file or directory"},
                                           ErrorRow{EACCES, "Permission denied"},
                                           ErrorRow{EBUSY, "Device or resource busy"},
                                           ErrorRow{99999, "Unknown error 99999"},
                                           ErrorRow{-5, "Unknown error -5"}));

TEST(SysError, NoRecordedErrorHasItsOwnMessage) {
  try {
    vcl::RaiseLastOSError(0);
    FAIL() << "no error";
  } catch (const vcl::EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 0);
    EXPECT_EQ(SysErrorUtf8(e.Message()), "A call to an OS function failed");
  }
}

TEST(SysError, LastErrorIsTheThreadsErrno) {
  errno = EACCES;
  EXPECT_EQ(vcl::GetLastError(), EACCES);
  EXPECT_TRUE(vcl::OSCheck(true));
  // Set right before the call that reads it, since library calls in between may change errno.
  errno = ENOENT;
  try {
    vcl::OSCheck(false);
    FAIL() << "no error";
  } catch (const vcl::EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
  errno = EBUSY;
  EXPECT_THROW(vcl::RaiseLastOSError(), vcl::EOSError);
}

}  // namespace
