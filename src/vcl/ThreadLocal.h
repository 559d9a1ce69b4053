// Per-thread values that do not pin the module in memory.
//
// A C++ thread_local with a destructor registers that destructor with the C library on first use,
// and the library then refuses to unload the module for as long as the thread lives: dlclose
// quietly leaves it loaded, and its load and unload work never runs again. TThreadLocal keeps its
// value behind a POSIX thread key instead; the value of a thread is destroyed when the thread ends,
// and the key goes when the TThreadLocal object goes (at the module's unload), taking the calling
// thread's value with it.
//
//   vcl::TThreadLocal<vcl::String> tName;          // namespace scope
//   vcl::String& name = tName.Get();               // made on first use in this thread
//   tName.Reset();                                 // this thread's value freed
#pragma once

#include <pthread.h>

#include <new>

namespace vcl {

template <class T>
class TThreadLocal {
 public:
  TThreadLocal() noexcept { FValid = ::pthread_key_create(&FKey, &Destroy) == 0; }
  ~TThreadLocal() {
    if (!FValid) return;
    Reset();
    ::pthread_key_delete(FKey);
    FValid = false;
  }
  TThreadLocal(const TThreadLocal&) = delete;
  TThreadLocal& operator=(const TThreadLocal&) = delete;

  /// This thread's value, or null when it has none.
  T* Find() const noexcept { return FValid ? static_cast<T*>(::pthread_getspecific(FKey)) : nullptr; }
  /// This thread's value, value-initialised on first use. Raises std::bad_alloc when the key could
  /// not be made.
  T& Get() {
    if (T* value = Find()) return *value;
    T* value = new T();
    if (!FValid || ::pthread_setspecific(FKey, value) != 0) {
      delete value;
      throw std::bad_alloc();
    }
    return *value;
  }
  /// Frees this thread's value; nothing when it has none.
  void Reset() noexcept {
    if (T* value = Find()) {
      ::pthread_setspecific(FKey, nullptr);
      delete value;
    }
  }

 private:
  static void Destroy(void* AValue) { delete static_cast<T*>(AValue); }

  pthread_key_t FKey{};
  bool FValid = false;
};

}  // namespace vcl
