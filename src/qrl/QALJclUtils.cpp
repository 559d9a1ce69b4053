// Adapter over the general utility routines.
#include "qrl/QALJclUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "os/Environment.h"
#include "os/Process.h"
#include "vcl/SysUtils.h"
#include "vcl/Utf.h"

namespace qrl {

using vcl::String;
using vcl::StringView;

// Wraps the process environment, the system's name lookup and a few text routines as static
// functions without state. The environment and name routines hand over to the os layer, and
// GetIPAddress goes to the resolver, using the machine's own name when given none. Failures come
// back as false or an empty string.
bool QALJclUtils::GetEnvironmentVar(const String& Name, String& Value, bool Expand) {
  Value.clear();
  if (!os::Environment::Get(Name, Value)) return false;
  if (Expand) Value = os::Environment::Expand(Value);
  return true;
}

String QALJclUtils::GetLocalUserName() { return os::Process::GetUserName(); }

String QALJclUtils::GetLocalComputerName() { return os::Process::GetHostName(); }

String QALJclUtils::GetIPAddress(const String& HostName) {
  const String host = HostName.empty() ? os::Process::GetHostName() : HostName;
  // An embedded null would end the C string early and look up a shorter name.
  if (host.empty() || host.find(u'\0') != String::npos) return String();
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(vcl::StringToUtf8(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return String();
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  ::freeaddrinfo(found);
  return ok ? vcl::Utf8ToString(text) : String();
}

String QALJclUtils::PathExtractFileDirFixed(const String& S) {
  const size_t slash = S.rfind(u'/');
  return slash == String::npos ? String() : S.substr(0, slash + 1);
}

String QALJclUtils::StrBefore(StringView SubStr, StringView S) {
  if (SubStr.empty() || SubStr.size() > S.size()) return String(S);
  const String hay = vcl::AnsiLowerCase(S);
  const size_t at = hay.find(vcl::AnsiLowerCase(SubStr));
  // The position comes from the lower-cased copy but cuts S, which relies on lower-casing to keep
  // the length.
  return at == String::npos ? String(S) : String(S.substr(0, at));
}

vcl::Integer QALJclUtils::StrCompare(StringView S1, StringView S2, bool CaseSensitive) {
  // Length decides before content, so this is not alphabetical order: "zz" against "abc" gives -1.
  if (S1.size() != S2.size()) return static_cast<vcl::Integer>(S1.size()) - static_cast<vcl::Integer>(S2.size());
  const String a = CaseSensitive ? String(S1) : vcl::AnsiLowerCase(S1);
  const String b = CaseSensitive ? String(S2) : vcl::AnsiLowerCase(S2);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<vcl::Integer>(a[i]) - static_cast<vcl::Integer>(b[i]);
  return 0;
}

String QALJclUtils::StrUpper(StringView S) { return vcl::AnsiUpperCase(S); }

}  // namespace qrl
