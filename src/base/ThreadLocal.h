// Per-thread values that do not pin the module in memory.
//
// A C++ thread_local with a destructor registers that destructor with the C library on first use,
// and the library then refuses to unload the module for as long as the thread lives: dlclose
// quietly leaves it loaded, and its load and unload work never runs again. TThreadLocal keeps its
// value behind a system thread key instead (the seam's inline key operations, system/SysThread.h);
// the value of a thread is destroyed when the thread ends, and the key goes when the TThreadLocal
// object goes (at the module's unload), taking the calling thread's value with it.
//
//   vcl::TThreadLocal<vcl::String> tName;          // namespace scope
//   vcl::String& name = tName.Get();               // made on first use in this thread
//   tName.Reset();                                 // this thread's value freed
#pragma once

#include <new>

#include "os/system/SysThread.h"

namespace vcl {

template <class T>
class TThreadLocal {
 public:
  TThreadLocal() noexcept { FValid = os::sys::CreateThreadKey(FKey, &Destroy); }
  ~TThreadLocal() {
    if (!FValid) return;
    Reset();
    os::sys::DeleteThreadKey(FKey);
    FValid = false;
  }
  TThreadLocal(const TThreadLocal&) = delete;
  TThreadLocal& operator=(const TThreadLocal&) = delete;

  /// This thread's value, or null when it has none.
  T* Find() const noexcept { return FValid ? static_cast<T*>(os::sys::GetThreadValue(FKey)) : nullptr; }
  /// This thread's value, value-initialised on first use. Raises std::bad_alloc when the key could
  /// not be made.
  T& Get() {
    if (T* value = Find()) return *value;
    T* value = new T();
    if (!FValid || !os::sys::SetThreadValue(FKey, value)) {
      delete value;
      throw std::bad_alloc();
    }
    return *value;
  }
  /// Frees this thread's value; nothing when it has none.
  void Reset() noexcept {
    if (T* value = Find()) {
      os::sys::SetThreadValue(FKey, nullptr);
      delete value;
    }
  }

 private:
  static void Destroy(void* AValue) { delete static_cast<T*>(AValue); }

  os::sys::TThreadKey FKey{};
  bool FValid = false;
};

}  // namespace vcl
