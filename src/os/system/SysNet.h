// Names of hosts on the network, as the system's resolver answers for them.
#pragma once

#include <string>

namespace os::sys {

/// The first IPv4 address of the host `name` in dotted form ("192.168.1.10"); empty when the
/// resolver knows none.
std::string ResolveIPv4(const char* AName);

}  // namespace os::sys
