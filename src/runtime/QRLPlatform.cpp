// Runtime-library folder, edition identity, run-time library loading and yes/no texts.
#include "runtime/QRLPlatform.h"

#include <mutex>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "os/FileSys.h"
#include "os/Library.h"
#include "os/Process.h"
#include "runtime/QRLEncoding.h"

namespace qrl {

using vcl::Byte;
using vcl::String;

// ---- QRLQorvaEnv ----

namespace {

// The folder part of a path up to and including its last "/"; empty when it has none.
String FolderOf(const String& APath) {
  // The slash itself stays in the result: "/opt/app/libx.so" gives "/opt/app/". A bare "libx.so"
  // gives an empty text, which QRLPackagePath takes as "folder unknown".
  const size_t slash = APath.rfind(u'/');
  return slash == String::npos ? String() : APath.substr(0, slash + 1);
}

}  // namespace

// Nothing is cached: each call asks for the module name again and probes the disk up to twice, so
// a marker file that appears or goes away later changes the result.
String QRLQorvaEnv::QRLPackagePath() {
  static const int anchor = 0;  // any address inside this module
  String folder = FolderOf(os::Process::GetModuleFileName(&anchor));
  if (folder.empty()) folder = FolderOf(os::Process::GetExeName());
  // The parent is tried only when the module's own folder is known and lacks the marker file.
  if (!folder.empty() && !os::FileSys::FileExists(folder + PackageFileName)) {
    // The parent: up to the "/" before the last folder name.
    const size_t slash = folder.size() >= 2 ? folder.rfind(u'/', folder.size() - 2) : String::npos;
    // For "/opt/app/bin/" (13 units) the search starts at index 11, skips the closing slash and
    // finds the one at 8, so the parent is "/opt/app/". The size test keeps size() - 2 from
    // wrapping around for "/".
    if (slash != String::npos) {
      const String parent = folder.substr(0, slash + 1);
      // When the parent lacks the marker too, the module's own folder stays the answer and no
      // error is raised.
      if (os::FileSys::FileExists(parent + PackageFileName)) folder = parent;
    }
  }
  // The empty test must come first, since back() on an empty string is undefined. A folder from
  // FolderOf already ends in "/", so only an empty one is changed here, to "/".
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  return folder;
}

// A relative path that begins with "/" would give a doubled slash.
String QRLQorvaEnv::GetFilePath(const String& ARelativePath) { return QRLPackagePath() + ARelativePath; }

// ---- QRLZefaSystem ----

namespace {

struct TEdition {
  Byte id;
  const char16_t* fileNameCode;
  const char16_t* internalCode;
  const char16_t* rawCode;
  const char16_t* outCode;
  const char16_t* identification;
  vcl::Integer linkColor;
};

// The ids have gaps, so rows are found by search and not by index. Keep them unique: FindEdition
// returns the first match.
constexpr TEdition kEditions[] = {
    {0, u"Lux", u"R5", u"R5", u"R5", u"ZEFALux", 0xFF0000},
    {2, u"Lux", u"R6", u"R6", u"R6", u"ZEFALux", 0xFF0000},
    {3, u"Lux", u"R2", u"R2", u"R5", u"ZEFALux", 0xFF0000},
    {4, u"Lux", u"R6", u"T6", u"R6", u"ZEFALux", 0xFF0000},
    {10, u"Lux", u"R6", u"R6", u"R6", u"NEMARA", 0xFF0000},
};

const TEdition* FindEdition(Byte AId) {
  for (const TEdition& e : kEditions)
    if (e.id == AId) return &e;
  return nullptr;
}

// The strict lookup, for callers that cannot go on without an entry. It relies on AssertFailed
// raising, because the next statement dereferences the pointer.
const TEdition& EditionOrAssert(Byte AId) {
  const TEdition* e = FindEdition(AId);
  if (e == nullptr) vcl::AssertFailed(u"Unknown system " + vcl::IntToStr(static_cast<vcl::Integer>(AId)), __FILE__, __LINE__);
  return *e;
}

}  // namespace

String QRLZefaSystem::FileNameCode() { return FileNameCode(SystemID()); }

String QRLZefaSystem::FileNameCode(Byte ASystemID) { return EditionOrAssert(ASystemID).fileNameCode; }

String QRLZefaSystem::InternalSystemCode() {
  // Uses the lenient lookup: an edition without a row yields an empty text here, where
  // FileNameCode raises.
  const TEdition* e = FindEdition(SystemID());
  return e ? e->internalCode : String();
}

String QRLZefaSystem::RawSystemCode() {
  const TEdition* e = FindEdition(SystemID());
  return e ? e->rawCode : String();
}

String QRLZefaSystem::SystemOutCode() { return SystemOutCode(SystemID()); }

String QRLZefaSystem::SystemOutCode(Byte ASystemID) {
  const TEdition* e = FindEdition(ASystemID);
  return e ? e->outCode : String();
}

String QRLZefaSystem::SystemIdentification() { return SystemIdentification(SystemID()); }

String QRLZefaSystem::SystemIdentification(Byte ASystemID) { return EditionOrAssert(ASystemID).identification; }

vcl::Integer QRLZefaSystem::SystemLinkColor() { return EditionOrAssert(SystemID()).linkColor; }

namespace {

String ContactFor(CFxLocalization::TKind AKind, bool AWeb) {
  switch (AKind) {
    case CFxLocalization::lkCzech:
      return AWeb ? u"https://www.zefa-software.cz.example" : u"podpora@zefa-software.cz.example";
    case CFxLocalization::lkSlovak:
      return AWeb ? u"https://www.zefa-software.sk.example" : u"podpora@zefa-software.cz.example";
    case CFxLocalization::lkSwitzer:
      return AWeb ? u"https://www.zefa-software.ch.example" : u"support@zefa-software.ch.example";
  }
  // Reached only by a localization without a case above. No value is returned after it, so
  // AssertFailed must not come back.
  vcl::AssertFailed(CFxLocalization::UnknownLocalizationText(), __FILE__, __LINE__);
}

}  // namespace

String QRLZefaSystem::ZefaEmail() { return ContactFor(CFxLocalization::Localization, false); }

String QRLZefaSystem::ZefaWWWAddress() { return ContactFor(CFxLocalization::Localization, true); }

String QRLZefaSystem::SystemEmailAddress() { return ZefaEmail(); }

String QRLZefaSystem::SystemWWWAddress() { return ZefaWWWAddress(); }

// ---- QRLDllFunc ----

namespace {

// Guards gLoadError for readers and writers alike, as loads may fail on several threads at once.
std::mutex gLoadErrorLock;
String gLoadError;

void SetLoadError(String AText) {
  std::lock_guard<std::mutex> lock(gLoadErrorLock);
  gLoadError = std::move(AText);
}

bool Contains(const String& AText, const char16_t* APart) { return AText.find(APart) != String::npos; }

// The Windows error code that callers of the original expect for a loader's text.
vcl::Integer LoadErrorCode(const String& AText) {
  // The first phrase found decides. Matching depends on this exact English wording; any other
  // text, an empty one included, ends as 193.
  if (Contains(AText, u"undefined symbol")) return 127;  // ERROR_PROC_NOT_FOUND
  if (Contains(AText, u"No such file or directory")) return 126;  // ERROR_MOD_NOT_FOUND
  if (Contains(AText, u"Permission denied")) return 5;  // ERROR_ACCESS_DENIED
  return 193;  // ERROR_BAD_EXE_FORMAT
}

}  // namespace

vcl::NativeUInt QRLDllFunc::LoadLibrary(const String& ALibFileName) {
  // Cleared before the attempt, so a successful load leaves no text from an earlier failure.
  SetLoadError(String());
  os::Library::THandle handle = os::Library::LoadLibrary(ALibFileName);
  if (handle != nullptr) return reinterpret_cast<vcl::NativeUInt>(handle);
  String text = os::Library::LastError();
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  const vcl::Integer code = LoadErrorCode(text);
  // The code is appended without a blank: "...No such file or directory" becomes "...No such file
  // or directory(err.code 126)".
  SetLoadError(text + u"(err.code " + vcl::IntToStr(code) + u")");
  return 0;
}

String QRLDllFunc::GetLoadErrorString() {
  std::lock_guard<std::mutex> lock(gLoadErrorLock);
  // The copy is made while the lock is still held, so another thread's failed load cannot change
  // the text during copying.
  return gLoadError;
}

void* QRLDllFunc::GetProcAddress(vcl::NativeUInt ALib, const String& AProcName) {
  // Stops the 0 of a failed load before it is used as a null handle, which glibc's dlsym takes as
  // a search through the default scope. A failed lookup leaves the load error text untouched.
  if (ALib == 0) return nullptr;
  return os::Library::GetProcAddress(reinterpret_cast<os::Library::THandle>(ALib), AProcName);
}

bool QRLDllFunc::FreeLibrary(vcl::NativeUInt ALib) {
  // Unlike in GetProcAddress, 0 is not tested here but passed on, so the result for it comes from
  // os::Library::FreeLibrary.
  return os::Library::FreeLibrary(reinterpret_cast<os::Library::THandle>(ALib));
}

}  // namespace qrl
