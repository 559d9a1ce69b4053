// The system's character-set converter.
#include "os/system/SysCharset.h"

#include <iconv.h>

#include <cerrno>

namespace os::sys {

namespace {

// iconv_open reports failure with this value, not with null, so a null test would miss it.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// Runs the converter, growing `out` while it reports a full output; in == nullptr resets.
CharsetConverter::TStop Run(iconv_t ACd, char** AIn, size_t* AInLeft, std::string& AOut) {
  for (;;) {
    const size_t old = AOut.size();
    // Ten bytes of input get 52 bytes of room. The fixed 32 keep the buffer from being empty on a
    // reset, which has no input, or near the end.
    const size_t room = (AInLeft ? *AInLeft : 0) * 2 + 32;
    AOut.resize(old + room);
    char* o = AOut.data() + old;
    size_t oLeft = room;
    const size_t r = ::iconv(ACd, AIn, AInLeft, &o, &oLeft);
    // Cuts the unused room before any return or repeat, so the next round appends directly after
    // the last converted byte; iconv has already advanced the input.
    AOut.resize(old + (room - oLeft));
    if (r != static_cast<size_t>(-1)) return CharsetConverter::TStop::Done;
    if (errno == E2BIG) continue;
    return errno == EINVAL ? CharsetConverter::TStop::Incomplete : CharsetConverter::TStop::Unconvertible;
  }
}

}  // namespace

CharsetConverter::CharsetConverter(const char* ATo, const char* AFrom) noexcept
    : FHandle(reinterpret_cast<void*>(::iconv_open(ATo, AFrom))) {}

CharsetConverter::~CharsetConverter() {
  if (IsOpen()) ::iconv_close(reinterpret_cast<iconv_t>(FHandle));
}

bool CharsetConverter::IsOpen() const noexcept { return reinterpret_cast<iconv_t>(FHandle) != kNone; }

CharsetConverter::TStop CharsetConverter::Convert(const char*& AIn, size_t& AInLeft, std::string& AOut) {
  char* at = const_cast<char*>(AIn);
  const TStop stop = Run(reinterpret_cast<iconv_t>(FHandle), &at, &AInLeft, AOut);
  // After a stop this is the first byte not converted, so the caller can skip or complete it and
  // call again.
  AIn = at;
  return stop;
}

void CharsetConverter::Reset(std::string& AOut) { Run(reinterpret_cast<iconv_t>(FHandle), nullptr, nullptr, AOut); }

}  // namespace os::sys
