// Reads a backend command or message from untrusted bytes, the way the backend service reads what a
// client sends. The first byte picks a command (even) or a message (odd); the rest is a stream of
// frames. A command or message that reads is written again, and reading that must give the same
// bytes once more.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>

#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "base/Streams.h"

namespace {

bool Init() {
  backend::InitializeBackendTypesUnit();
  backend::InitializeBackendDbUnit();  // the database commands and messages
  return true;
}

template <class T>
vcl::TBytes Write(const T& AValue) {
  return backend::WriteFrame([&](backend::IQvTCPWriter& w) {
    if constexpr (std::is_same_v<T, vcl::IPtr<backend::ICmd>>)
      backend::TCmd::SerializeTo(w, AValue);
    else
      backend::TMsg::SerializeTo(w, AValue);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialized = Init();
  (void)initialized;
  if (size == 0) return 0;
  const bool command = (data[0] & 1) == 0;
  const vcl::TBytes bytes(data + 1, data + size);
  try {
    if (command) {
      auto cmd = backend::ReadFrame(bytes, [](backend::IQvTCPReader& r) { return backend::TCmd::DeserializeFrom(r); });
      const vcl::TBytes once = Write(cmd);
      auto again = backend::ReadFrame(once, [](backend::IQvTCPReader& r) { return backend::TCmd::DeserializeFrom(r); });
      if (Write(again) != once) __builtin_trap();
    } else {
      auto msg = backend::ReadFrame(bytes, [](backend::IQvTCPReader& r) { return backend::TMsg::DeserializeFrom(r); });
      const vcl::TBytes once = Write(msg);
      auto again = backend::ReadFrame(once, [](backend::IQvTCPReader& r) { return backend::TMsg::DeserializeFrom(r); });
      if (Write(again) != once) __builtin_trap();
    }
  } catch (const std::exception&) {
    return 0;  // refused input: the error is the expected outcome
  }
  return 0;
}
