// Binding to the 16-bit regular-expression library, loaded by name through the library seam.
#include "runtime/QALpcre.h"

#include <atomic>
#include <mutex>
#include <string>

#include "base/Format.h"
#include "os/Library.h"

namespace qrl {

namespace {

// Loads the regular-expression library at run time, keeps its entry pointers in one process-wide
// table and wraps compiling, matching and releasing around them. LoadPCRELibrary fills the table
// under gLoadLock and then publishes it through gLoaded; PCREEntries checks that the required
// entries exist before handing it out. TPCREPattern goes through PCREEntries to compile and match,
// while its later queries read the table directly and so rely on an earlier Compile. The lock
// covers loading, unloading and the library name, but not reads of the table.
std::mutex gLoadLock;
void* gHandle = nullptr;
vcl::String gLibraryName = kPCRELibraryName;
TPCREEntries gEntries{};
std::atomic<bool> gLoaded{false};
std::atomic<TPCRECallout> gCallout{nullptr};

template <class F>
void Resolve(void* AHandle, F& AEntry, const char16_t* AName) {
  AEntry = reinterpret_cast<F>(os::Library::GetProcAddress(AHandle, AName));
}

void ResolveAll(void* AH, TPCREEntries& AE) {
  Resolve(AH, AE.compile, u"pcre2_compile_16");
  Resolve(AH, AE.code_free, u"pcre2_code_free_16");
  Resolve(AH, AE.compile_context_create, u"pcre2_compile_context_create_16");
  Resolve(AH, AE.compile_context_free, u"pcre2_compile_context_free_16");
  Resolve(AH, AE.set_newline, u"pcre2_set_newline_16");
  Resolve(AH, AE.match, u"pcre2_match_16");
  Resolve(AH, AE.match_data_create_from_pattern, u"pcre2_match_data_create_from_pattern_16");
  Resolve(AH, AE.match_data_free, u"pcre2_match_data_free_16");
  Resolve(AH, AE.get_ovector_pointer, u"pcre2_get_ovector_pointer_16");
  Resolve(AH, AE.get_ovector_count, u"pcre2_get_ovector_count_16");
  Resolve(AH, AE.match_context_create, u"pcre2_match_context_create_16");
  Resolve(AH, AE.match_context_free, u"pcre2_match_context_free_16");
  Resolve(AH, AE.set_match_limit, u"pcre2_set_match_limit_16");
  Resolve(AH, AE.set_depth_limit, u"pcre2_set_depth_limit_16");
  Resolve(AH, AE.set_callout, u"pcre2_set_callout_16");
  Resolve(AH, AE.pattern_info, u"pcre2_pattern_info_16");
  Resolve(AH, AE.substring_number_from_name, u"pcre2_substring_number_from_name_16");
  Resolve(AH, AE.get_error_message, u"pcre2_get_error_message_16");
}

// The entries without which nothing can be compiled or matched.
bool Complete(const TPCREEntries& AE) {
  // set_callout is left out on purpose: matching works without it, and its users test it
  // themselves.
  return AE.compile && AE.code_free && AE.compile_context_create && AE.compile_context_free && AE.set_newline &&
         AE.match && AE.match_data_create_from_pattern && AE.match_data_free && AE.get_ovector_pointer &&
         AE.get_ovector_count && AE.match_context_create && AE.match_context_free && AE.set_match_limit &&
         AE.set_depth_limit && AE.pattern_info && AE.substring_number_from_name && AE.get_error_message;
}

[[noreturn]] void RaiseNotLoaded() { throw EPCREError(u"PCRE library not loaded"); }

}  // namespace

bool LoadPCRELibrary() {
  // This acquire pairs with the release store below, so a thread that sees true also sees the
  // filled table, without taking the lock.
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(gLoadLock);
  // Another thread may have finished loading while this one waited for the lock.
  if (gHandle) return true;
  void* h = os::Library::LoadLibrary(gLibraryName);
  // Nothing has changed at this point, so a later call tries again, with a new name if one was
  // set.
  if (!h) return false;
  TPCREEntries e{};
  ResolveAll(h, e);
  gEntries = e;
  gHandle = h;
  gLoaded.store(true, std::memory_order_release);
  return true;
}

void UnloadPCRELibrary() {
  std::lock_guard<std::mutex> lock(gLoadLock);
  if (!gHandle) return;
  // The flag falls first, and the pointers are cleared before the library goes, so the table never
  // keeps addresses into unloaded code.
  gLoaded.store(false, std::memory_order_release);
  gEntries = TPCREEntries{};
  os::Library::FreeLibrary(gHandle);
  gHandle = nullptr;
}

void SetPCRELibraryName(const vcl::String& AFileName) {
  std::lock_guard<std::mutex> lock(gLoadLock);
  gLibraryName = AFileName.empty() ? vcl::String(kPCRELibraryName) : AFileName;
}

bool PCRELibraryLoaded() { return gLoaded.load(std::memory_order_acquire); }

const TPCREEntries& PCREEntries() {
  // A library that loads but lacks a required entry stays loaded, and each call here raises.
  if (!LoadPCRELibrary() || !Complete(gEntries)) RaiseNotLoaded();
  return gEntries;
}

void SetPCRECallout(TPCRECallout ACallout) {
  // Removing the callout with null needs the library as well, and raises without it.
  if (!LoadPCRELibrary() || !gEntries.set_callout) RaiseNotLoaded();
  gCallout.store(ACallout);
}

TPCRECallout PCRECallout() { return gCallout.load(); }

vcl::String PCREErrorMessage(int AErrorCode) {
  if (!LoadPCRELibrary() || !gEntries.get_error_message) return vcl::String();
  uint16_t buffer[256];
  // The size is given in code units, 256, not in bytes. The result is the text's length, or
  // negative for an unknown code.
  const int n = gEntries.get_error_message(AErrorCode, buffer, sizeof buffer / sizeof buffer[0]);
  if (n < 0) return vcl::String();
  return vcl::String(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

namespace {
const uint16_t* Units(const vcl::String& AS) { return reinterpret_cast<const uint16_t*>(AS.c_str()); }
}  // namespace

void TPCREPattern::Compile(const vcl::String& APattern, uint32_t AOptions, bool ANewLineAny) {
  const TPCREEntries& api = PCREEntries();
  // The table is fetched before this, so a missing library raises while the old pattern is still
  // intact.
  Free();
  pcre2_compile_context_16* cc = api.compile_context_create(nullptr);
  if (!cc) throw vcl::EOutOfMemory(u"Out of memory");
  if (ANewLineAny) api.set_newline(cc, pcre2::PCRE2_NEWLINE_ANY);
  int error = 0;
  size_t offset = 0;
  // The length is passed explicitly, so a pattern may contain null characters.
  FCode = api.compile(Units(APattern), APattern.size(), AOptions, &error, &offset, cc);
  // The context serves compilation alone; freeing it before the check covers success and failure
  // alike.
  api.compile_context_free(cc);
  if (!FCode)
    throw EPCREError(vcl::Format(u"Error in regular expression at offset %d: %s",
                                 {static_cast<vcl::Int64>(offset), PCREErrorMessage(error)}));
  FData = api.match_data_create_from_pattern(FCode, nullptr);
  FContext = api.match_context_create(nullptr);
  if (!FData || !FContext) {
    // Either object may exist without the other, and Free releases whichever was made, along with
    // the code.
    Free();
    throw vcl::EOutOfMemory(u"Out of memory");
  }
  // The limits live in the match context, so setting them once bounds every later match of this
  // pattern.
  api.set_match_limit(FContext, kMatchLimit);
  api.set_depth_limit(FContext, kDepthLimit);
}

int TPCREPattern::Match(const vcl::String& AText, size_t AOffset, uint32_t AOptions, bool ACallout) {
  return Match(AText.c_str(), AText.size(), AOffset, AOptions, ACallout);
}

int TPCREPattern::Match(const vcl::Char* AText, size_t ALength, size_t AOffset, uint32_t AOptions, bool ACallout) {
  const TPCREEntries& api = PCREEntries();
  // The callout is read at match time, so a pattern compiled before SetPCRECallout still gets the
  // newest one.
  if (ACallout && api.set_callout) api.set_callout(FContext, PCRECallout(), nullptr);
  return api.match(FCode, reinterpret_cast<const uint16_t*>(AText), ALength, AOffset, AOptions, FData, FContext);
}

uint32_t TPCREPattern::MaxLookBehind() const {
  uint32_t r = 0;
  // When the query fails, the largest value stands for an unknown reach, so callers must not take
  // it as a real distance.
  if (gEntries.pattern_info(FCode, pcre2::PCRE2_INFO_MAXLOOKBEHIND, &r) != 0) r = UINT32_MAX;
  return r;
}

// The pointer belongs to FData: the next match overwrites its contents, and Free or a new Compile
// ends its life.
const size_t* TPCREPattern::OVector() const { return gEntries.get_ovector_pointer(FData); }

// The count comes from the pattern, not from the last match: "(a)(b)" has 3 pairs, the whole match
// and two groups.
size_t TPCREPattern::OVectorCount() const { return gEntries.get_ovector_count(FData); }

void TPCREPattern::Free() noexcept {
  if (FCode || FData || FContext) {
    // A library unloaded under a live expression leaves its memory behind: it can only be dropped.
    if (PCRELibraryLoaded()) {
      const TPCREEntries& api = gEntries;  // complete: something was compiled with it
      if (FContext) api.match_context_free(FContext);
      if (FData) api.match_data_free(FData);
      if (FCode) api.code_free(FCode);
    }
  }
  // Clearing the pointers makes a repeated Free harmless, as when the destructor follows a failed
  // Compile.
  FCode = nullptr;
  FData = nullptr;
  FContext = nullptr;
}

}  // namespace qrl
