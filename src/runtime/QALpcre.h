// Binding to the Perl-compatible regular-expression library in its 16-bit code-unit build, loaded at
// run time by name. The library is optional for the process: nothing fails until a regular
// expression is first compiled, and then the missing library is reported as "PCRE library not
// loaded" (EPCREError).
//
// The binding keeps one process-wide library handle and one entry pointer per library function it
// uses; the table is written when the library is loaded and read afterwards without locks, so a load
// or unload must not race with the use of regular expressions (the module loads it at start-up).
//
//   if (!qrl::LoadPCRELibrary()) ...                 // False: not on this machine
//   const qrl::TPCREEntries& api = qrl::PCREEntries(); // raises EPCREError when not loaded
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Exceptions.h"
#include "base/Types.h"

namespace qrl {

/// The regular-expression engine's own errors: the missing library and the faults of a pattern.
class EPCREError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EPCREError"; }
};

/// The file name the library is loaded by (searched on the system's library path).
inline constexpr const char16_t* kPCRELibraryName = u"libpcre2-16.so.0";

/// Values of the library's interface that its callers pass (its own header is not included: the
/// library is loaded by name).
namespace pcre2 {
constexpr uint32_t PCRE2_NOTEMPTY = 0x00000004u;
constexpr uint32_t PCRE2_CASELESS = 0x00000008u;
constexpr uint32_t PCRE2_DOTALL = 0x00000020u;
constexpr uint32_t PCRE2_EXTENDED = 0x00000080u;
constexpr uint32_t PCRE2_MULTILINE = 0x00000400u;
constexpr uint32_t PCRE2_NO_AUTO_CAPTURE = 0x00002000u;
constexpr uint32_t PCRE2_NO_START_OPTIMIZE = 0x00010000u;
constexpr uint32_t PCRE2_UCP = 0x00020000u;
constexpr uint32_t PCRE2_UNGREEDY = 0x00040000u;
constexpr uint32_t PCRE2_UTF = 0x00080000u;
constexpr uint32_t PCRE2_MATCH_INVALID_UTF = 0x04000000u;
constexpr uint32_t PCRE2_NO_UTF_CHECK = 0x40000000u;
constexpr uint32_t PCRE2_ANCHORED = 0x80000000u;
constexpr uint32_t PCRE2_NEWLINE_ANY = 4;
constexpr int PCRE2_ERROR_NOMATCH = -1;
constexpr size_t PCRE2_UNSET = ~static_cast<size_t>(0);
constexpr uint32_t PCRE2_INFO_MAXLOOKBEHIND = 15;
}  // namespace pcre2

/// The library's opaque objects.
struct pcre2_code_16;
struct pcre2_match_data_16;
struct pcre2_match_context_16;
struct pcre2_compile_context_16;
struct pcre2_general_context_16;
struct pcre2_callout_block_16;

/// The signature of a callout procedure (called from inside a match; return 0 to go on).
using TPCRECallout = int (*)(pcre2_callout_block_16*, void*);

/// The entries of the library this binding resolves by name; an entry the library lacks stays null.
struct TPCREEntries {
  pcre2_code_16* (*compile)(const uint16_t*, size_t, uint32_t, int*, size_t*, pcre2_compile_context_16*);
  void (*code_free)(pcre2_code_16*);
  pcre2_compile_context_16* (*compile_context_create)(pcre2_general_context_16*);
  void (*compile_context_free)(pcre2_compile_context_16*);
  int (*set_newline)(pcre2_compile_context_16*, uint32_t);
  int (*match)(const pcre2_code_16*, const uint16_t*, size_t, size_t, uint32_t, pcre2_match_data_16*,
               pcre2_match_context_16*);
  pcre2_match_data_16* (*match_data_create_from_pattern)(const pcre2_code_16*, pcre2_general_context_16*);
  void (*match_data_free)(pcre2_match_data_16*);
  size_t* (*get_ovector_pointer)(pcre2_match_data_16*);
  uint32_t (*get_ovector_count)(pcre2_match_data_16*);
  pcre2_match_context_16* (*match_context_create)(pcre2_general_context_16*);
  void (*match_context_free)(pcre2_match_context_16*);
  int (*set_match_limit)(pcre2_match_context_16*, uint32_t);
  int (*set_depth_limit)(pcre2_match_context_16*, uint32_t);
  int (*set_callout)(pcre2_match_context_16*, TPCRECallout, void*);
  int (*pattern_info)(const pcre2_code_16*, uint32_t, void*);
  int (*substring_number_from_name)(const pcre2_code_16*, const uint16_t*);
  int (*get_error_message)(int, uint16_t*, size_t);
};

/// Loads the library when it is not loaded yet and resolves its entries. Returns whether the library
/// is loaded; never raises. Thread-safe against itself.
bool LoadPCRELibrary();

/// Unloads the library (the module's unload, and tests). Compiled expressions still alive must not be
/// used afterwards. Does nothing when it is not loaded.
void UnloadPCRELibrary();

/// Sets the file name the next LoadPCRELibrary uses; "" restores kPCRELibraryName. Takes effect only
/// while the library is not loaded (for tests of a missing library).
void SetPCRELibraryName(const vcl::String& AFileName);

/// True while the library is loaded.
bool PCRELibraryLoaded();

/// The entry table, loading the library first when needed. Raises EPCREError "PCRE library not
/// loaded" when the library cannot be loaded or lacks one of the entries a match needs.
const TPCREEntries& PCREEntries();

/// Installs ACallout as the callout of every match started afterwards (null removes it). Loads the
/// library when needed; raises EPCREError "PCRE library not loaded" when it is not there.
void SetPCRECallout(TPCRECallout ACallout);

/// The callout installed by SetPCRECallout, null when none.
TPCRECallout PCRECallout();

/// The library's text for one of its error codes (compile or match), "" for an unknown code.
vcl::String PCREErrorMessage(int AErrorCode);

/// A compiled pattern with its match data and its match context: the one owner of the engine's
/// objects for the platform's regular-expression classes. Every match is bounded in backtracking
/// steps and depth, so a pattern that backtracks without end ("^(a+)+$" over forty a's and a blank)
/// stops with "match limit exceeded" in about a tenth of a second, while one that backtracks once per
/// character ("^(a|b)*$") still takes texts of a million characters. Not copyable; one thread at a
/// time.
///
///   qrl::TPCREPattern p;
///   p.Compile(u"a+", pcre2::PCRE2_UTF, false);
///   if (p.Match(text, 0, 0) > 0) end = p.OVector()[1];
class TPCREPattern {
 public:
  static constexpr uint32_t kMatchLimit = 10000000;
  static constexpr uint32_t kDepthLimit = 10000000;

  TPCREPattern() = default;
  TPCREPattern(const TPCREPattern&) = delete;
  TPCREPattern& operator=(const TPCREPattern&) = delete;
  ~TPCREPattern() { Free(); }

  /// Compiles APattern with the engine's compile options AOptions (pcre2::...); with ANewLineAny any
  /// line break ends a line. What was compiled before is freed first. Raises EPCREError "Error in
  /// regular expression at offset N: <the engine's text>" for a pattern the engine refuses, or "PCRE
  /// library not loaded"; vcl::EOutOfMemory when the engine cannot make its objects.
  void Compile(const vcl::String& APattern, uint32_t AOptions, bool ANewLineAny);

  /// Matches the compiled pattern against AText from the code unit AOffset with the match options
  /// AOptions; with ACallout the callout installed by SetPCRECallout (if any) runs inside the match.
  /// Returns the engine's answer: the number of groups set, PCRE2_ERROR_NOMATCH, or another negative
  /// error code. Needs a compiled pattern.
  int Match(const vcl::String& AText, size_t AOffset, uint32_t AOptions, bool ACallout = false);
  /// As Match, over the ALength code units at AText.
  int Match(const vcl::Char* AText, size_t ALength, size_t AOffset, uint32_t AOptions, bool ACallout = false);
  /// The longest look behind the match's start the pattern can make, in characters (its lookbehind
  /// assertions; \b and \B count one); UINT32_MAX when the library cannot tell. Needs a compiled
  /// pattern.
  uint32_t MaxLookBehind() const;

  /// The pairs of code-unit offsets of the last match (start and end of each group) and their count.
  const size_t* OVector() const;
  size_t OVectorCount() const;

  /// The compiled pattern; null before Compile.
  pcre2_code_16* Code() const { return FCode; }

  /// Frees the engine's objects. Under a library unloaded meanwhile they can only be left behind.
  void Free() noexcept;

 private:
  pcre2_code_16* FCode = nullptr;
  pcre2_match_data_16* FData = nullptr;
  pcre2_match_context_16* FContext = nullptr;
};

}  // namespace qrl
