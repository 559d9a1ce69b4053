// The system's character-set converter.
#include "os/system/SysCharset.h"

#include <iconv.h>

#include <cerrno>

namespace os::sys {

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// Runs the converter, growing `out` while it reports a full output; in == nullptr resets.
CharsetConverter::TStop Run(iconv_t cd, char** in, size_t* inLeft, std::string& out) {
  for (;;) {
    const size_t old = out.size();
    const size_t room = (inLeft ? *inLeft : 0) * 2 + 32;
    out.resize(old + room);
    char* o = out.data() + old;
    size_t oLeft = room;
    const size_t r = ::iconv(cd, in, inLeft, &o, &oLeft);
    out.resize(old + (room - oLeft));
    if (r != static_cast<size_t>(-1)) return CharsetConverter::TStop::Done;
    if (errno == E2BIG) continue;
    return errno == EINVAL ? CharsetConverter::TStop::Incomplete : CharsetConverter::TStop::Unconvertible;
  }
}

}  // namespace

CharsetConverter::CharsetConverter(const char* to, const char* from) noexcept
    : FHandle(reinterpret_cast<void*>(::iconv_open(to, from))) {}

CharsetConverter::~CharsetConverter() {
  if (IsOpen()) ::iconv_close(reinterpret_cast<iconv_t>(FHandle));
}

bool CharsetConverter::IsOpen() const noexcept { return reinterpret_cast<iconv_t>(FHandle) != kNone; }

CharsetConverter::TStop CharsetConverter::Convert(const char*& in, size_t& inLeft, std::string& out) {
  char* at = const_cast<char*>(in);
  const TStop stop = Run(reinterpret_cast<iconv_t>(FHandle), &at, &inLeft, out);
  in = at;
  return stop;
}

void CharsetConverter::Reset(std::string& out) { Run(reinterpret_cast<iconv_t>(FHandle), nullptr, nullptr, out); }

}  // namespace os::sys
