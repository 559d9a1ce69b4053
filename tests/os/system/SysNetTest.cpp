// Host names through the system's resolver (without the network: numeric names and the local host).
#include "os/system/SysNet.h"

#include <gtest/gtest.h>

namespace {

TEST(SysNet, ResolvesToTheDottedIPv4Form) {
  EXPECT_EQ(os::sys::ResolveIPv4("10.1.2.3"), "10.1.2.3");
  EXPECT_EQ(os::sys::ResolveIPv4("127.1"), "127.0.0.1") << "short numeric forms are read as the resolver reads them";
  EXPECT_EQ(os::sys::ResolveIPv4(""), "");
  EXPECT_EQ(os::sys::ResolveIPv4("::1"), "") << "an IPv6 address has no IPv4 form";
}

}  // namespace
