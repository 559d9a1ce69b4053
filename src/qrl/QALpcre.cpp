// Binding to the 16-bit regular-expression library, loaded with dlopen by name.
#include "qrl/QALpcre.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace qrl {

namespace {

// Loads the regular-expression library on first use and hands out a table of its functions.
// LoadPCRELibrary fills the table and then publishes it through gLoaded; PCREEntries,
// SetPCRECallout and PCREErrorMessage each call it first and then check the entries they need. The
// lock serialises loading, unloading and changes of the library name.
std::mutex gLoadLock;
void* gHandle = nullptr;
// Read only when the library is opened, so a new name has no effect on a library already loaded.
std::string gLibraryName = kPCRELibraryName;
TPCREEntries gEntries{};
std::atomic<bool> gLoaded{false};
// Kept apart from the table, so it survives unloading.
std::atomic<TPCRECallout> gCallout{nullptr};

template <class F>
void Resolve(void* handle, F& entry, const char* name) {
  // A missing symbol leaves the entry null; users of the table test for that.
  entry = reinterpret_cast<F>(dlsym(handle, name));
}

void ResolveAll(void* h, TPCREEntries& e) {
  Resolve(h, e.compile, "pcre2_compile_16");
  Resolve(h, e.code_free, "pcre2_code_free_16");
  Resolve(h, e.compile_context_create, "pcre2_compile_context_create_16");
  Resolve(h, e.compile_context_free, "pcre2_compile_context_free_16");
  Resolve(h, e.set_newline, "pcre2_set_newline_16");
  Resolve(h, e.match, "pcre2_match_16");
  Resolve(h, e.match_data_create_from_pattern, "pcre2_match_data_create_from_pattern_16");
  Resolve(h, e.match_data_free, "pcre2_match_data_free_16");
  Resolve(h, e.get_ovector_pointer, "pcre2_get_ovector_pointer_16");
  Resolve(h, e.get_ovector_count, "pcre2_get_ovector_count_16");
  Resolve(h, e.match_context_create, "pcre2_match_context_create_16");
  Resolve(h, e.match_context_free, "pcre2_match_context_free_16");
  Resolve(h, e.set_match_limit, "pcre2_set_match_limit_16");
  Resolve(h, e.set_depth_limit, "pcre2_set_depth_limit_16");
  Resolve(h, e.set_callout, "pcre2_set_callout_16");
  Resolve(h, e.pattern_info, "pcre2_pattern_info_16");
  Resolve(h, e.substring_number_from_name, "pcre2_substring_number_from_name_16");
  Resolve(h, e.get_error_message, "pcre2_get_error_message_16");
}

// The entries without which nothing can be compiled or matched.
bool Complete(const TPCREEntries& e) {
  // set_callout is not among these: a library without it still compiles and matches, and
  // SetPCRECallout tests for it itself.
  return e.compile && e.code_free && e.compile_context_create && e.compile_context_free && e.set_newline &&
         e.match && e.match_data_create_from_pattern && e.match_data_free && e.get_ovector_pointer &&
         e.get_ovector_count && e.match_context_create && e.match_context_free && e.set_match_limit &&
         e.set_depth_limit && e.pattern_info && e.substring_number_from_name && e.get_error_message;
}

[[noreturn]] void RaiseNotLoaded() { throw EPCREError(u"PCRE library not loaded"); }

}  // namespace

bool LoadPCRELibrary() {
  // The acquire pairs with the release store below, so a thread that sees true also sees the
  // filled table without taking the lock.
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(gLoadLock);
  // Another thread may have finished loading while this one waited for the lock.
  if (gHandle) return true;
  void* h = dlopen(gLibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  TPCREEntries e{};
  ResolveAll(h, e);
  gEntries = e;
  gHandle = h;
  // Set last, after the table and the handle are in place.
  gLoaded.store(true, std::memory_order_release);
  return true;
}

void UnloadPCRELibrary() {
  std::lock_guard<std::mutex> lock(gLoadLock);
  if (!gHandle) return;
  gLoaded.store(false, std::memory_order_release);
  // Empties the table that PCREEntries returned by reference. Function pointers copied from it
  // must not be called once dlclose has run.
  gEntries = TPCREEntries{};
  dlclose(gHandle);
  gHandle = nullptr;
}

void SetPCRELibraryName(const char* AFileName) {
  std::lock_guard<std::mutex> lock(gLoadLock);
  gLibraryName = AFileName ? AFileName : kPCRELibraryName;
}

bool PCRELibraryLoaded() { return gLoaded.load(std::memory_order_acquire); }

const TPCREEntries& PCREEntries() {
  // A library that opens but lacks a required entry counts as loaded, yet raises here.
  if (!LoadPCRELibrary() || !Complete(gEntries)) RaiseNotLoaded();
  return gEntries;
}

void SetPCRECallout(TPCRECallout ACallout) {
  if (!LoadPCRELibrary() || !gEntries.set_callout) RaiseNotLoaded();
  gCallout.store(ACallout);
}

TPCRECallout PCRECallout() { return gCallout.load(); }

vcl::String PCREErrorMessage(int AErrorCode) {
  if (!LoadPCRELibrary() || !gEntries.get_error_message) return vcl::String();
  uint16_t buffer[256];
  // The size is given in 16-bit units, 256, not in bytes.
  const int n = gEntries.get_error_message(AErrorCode, buffer, sizeof buffer / sizeof buffer[0]);
  // A negative result means no message could be delivered.
  if (n < 0) return vcl::String();
  return vcl::String(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

}  // namespace qrl
