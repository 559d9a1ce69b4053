// The system's texts for error numbers.
#include "os/system/SysErrorText.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(SysErrorText, GivesTheCLibrarysText) {
  EXPECT_EQ(os::sys::ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(os::sys::ErrorText(EACCES), "Permission denied");
  EXPECT_EQ(os::sys::ErrorText(123456), "Unknown error 123456");
}

}  // namespace
