// Names of hosts on the network.
#include "os/system/SysNet.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace os::sys {

std::string ResolveIPv4(const char* AName) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(AName, nullptr, &hints, &found) != 0 || found == nullptr) return std::string();
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  // Must run before freeaddrinfo, because address points into the list it releases.
  const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  ::freeaddrinfo(found);
  return ok ? std::string(text) : std::string();
}

}  // namespace os::sys
