// System and process queries over the operating-system seam.
#include "qrl/QRLSystem.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "os/Clock.h"
#include "os/Environment.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "os/WindowsOnly.h"
#include "qrl/QRLThreadCleanup.h"
#include "vcl/Exceptions.h"
#include "vcl/FloatFormat.h"
#include "vcl/FormatSettings.h"
#include "vcl/Utf.h"

namespace qrl {

namespace {

using vcl::String;

// Answers questions about the process, its thread, user, machine, clock and memory, mostly by
// forwarding to the os layer, with fixed answers such as false, 0 or an empty string for some
// Windows notions. User and machine names are cached per thread, so repeated queries on a thread
// skip the lookup; FreeThreadNames drops that cache and is hooked up through InitializeSystemUnit
// and FinalizeSystemUnit. The idle clock and the call-stack provider are shared by all threads,
// the first as an atomic, the second behind a mutex.
thread_local String tUserName;
thread_local String tMachineName;

// Tick count of the last ResetAppIdleTime; 0 means it was never called, which GetAppIdleTime
// reports as no idle time.
std::atomic<vcl::UInt64> gAppIdleStart{0};

// The mutex and the provider are allocated once and never deleted, so they stay usable by code
// that runs during static destruction.
std::mutex& ProviderLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
TGetCallstack& Provider() {
  static TGetCallstack* provider = new TGetCallstack;
  return *provider;
}

// Widens byte by byte, so it is right only for ASCII input; the callers here pass digits and fixed
// English text.
String Ascii(const std::string& s) { return String(s.begin(), s.end()); }

// Folds only A to Z, independent of locale: "CONSOLE" equals "Console", while accented letters
// must match exactly.
bool SameTextAscii(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](vcl::Char c) { return c >= u'A' && c <= u'Z' ? static_cast<vcl::Char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A variable's value as it stands (no expansion); empty when not set.
String Variable(const char16_t* name) { return os::Environment::Get(String(name)); }

// An unset SESSIONNAME means a local session. A variable that is set but empty counts as remote
// unless requireNonEmpty is true; GetMachineName and GetSessionClientName differ on this point.
bool InRemoteSession(bool requireNonEmpty) {
  vcl::String session;
  if (!os::Environment::Get(u"SESSIONNAME", session)) return false;
  if (requireNonEmpty && session.empty()) return false;
  return !SameTextAscii(session, u"Console");
}

// The kernel reports the tracing process in a line such as "TracerPid:\t0"; the prefix is 10
// characters long and stol skips the tab. If the file cannot be read, the loop never runs and the
// answer is false.
bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  return false;
}

// The text is the decimal separator alone, or "-" and the decimal separator.
bool IsBareSeparator(const vcl::Char* buffer, vcl::Char separator) {
  if (!buffer) return false;
  // With ',' as separator, "," and "-," match; "-" alone does not, because the character after the
  // sign is then the terminator. The second character is read only after the first has matched, so
  // the test never runs past the end.
  if (buffer[0] == u'-') ++buffer;
  return buffer[0] == separator && buffer[1] == 0;
}

// Clears only the calling thread's copies. clear() alone may keep the buffer, hence shrink_to_fit.
// A later query simply finds the names empty and fetches them again.
void FreeThreadNames() {
  tUserName.clear();
  tUserName.shrink_to_fit();
  tMachineName.clear();
  tMachineName.shrink_to_fit();
}

}  // namespace

// ---- identity, names and environment ----

vcl::NativeUInt QRLSystem::GetCurrentProcessId() { return os::Process::GetCurrentProcessId(); }

vcl::Cardinal QRLSystem::GetCurrentThreadId() { return os::Process::GetCurrentThreadId(); }

bool QRLSystem::IsMainThread() { return os::Process::IsMainThread(); }

// Size counts bytes, giving 8 or 16 digits. With size 4 the upper half of the id is dropped:
// 0x100001A2B becomes "00001A2B".
String QRLSystem::ThreadIDToHex(vcl::UInt64 threadId, vcl::Integer size) {
  if (size != 4 && size != 8) throw vcl::EArgumentOutOfRangeException(u"ASize must be 4 or 8");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  String r(static_cast<size_t>(size) * 2, u'0');
  vcl::UInt64 v = threadId;
  // Fills from the last digit backwards, taking the low four bits each time; positions beyond the
  // value's digits receive '0'.
  for (size_t i = r.size(); i-- > 0;) {
    r[i] = static_cast<vcl::Char>(kDigits[v & 0xF]);
    v >>= 4;
  }
  return r;
}

String QRLSystem::GetDLLName(const void* address) { return os::Process::GetModuleFileName(address); }

String QRLSystem::GetUserName() {
  // An empty result is not remembered as such, so the next call asks the system again.
  if (tUserName.empty()) tUserName = os::Process::GetUserName();
  return tUserName;
}

String QRLSystem::GetHostComputerName() { return os::Process::GetHostName(); }

// ZEFA_NET overrides everything. Otherwise a remote session with a known client gives
// "computer.client", for example "PC1.LAP", and any other case the plain computer name. Once
// cached, later changes to these variables go unnoticed by this thread.
String QRLSystem::GetMachineName() {
  if (!tMachineName.empty()) return tMachineName;
  const String computer = GetHostComputerName();
  const String net = Variable(u"ZEFA_NET");
  if (!net.empty()) {
    tMachineName = net;
  } else {
    const String client = Variable(u"CLIENTNAME");
    tMachineName = InRemoteSession(true) && !client.empty() ? computer + u"." + client : computer;
  }
  return tMachineName;
}

// Unlike GetMachineName this is not cached, so each call sees the current variables.
String QRLSystem::GetSessionClientName() {
  const String net = Variable(u"ZEFA_NET");
  if (!net.empty()) return net;
  if (InRemoteSession(false)) return Variable(u"CLIENTNAME");
  return String();
}

bool QRLSystem::GetDomainAndUser(String& user, String& domain, String& domainId) {
  return os::WindowsOnly::GetDomainAndUser(user, domain, domainId);
}

bool QRLSystem::IsLoggedInDomain() { return false; }

vcl::NativeUInt QRLSystem::GetAccessToken() { return 0; }

String QRLSystem::GetEnvironmentVariable(const String& name) {
  String value;
  // Unset and empty variables both give an empty string; only a non-empty value has its references
  // expanded, which Variable never does.
  if (!os::Environment::Get(name, value) || value.empty()) return String();
  return os::Environment::Expand(value);
}

bool QRLSystem::SetEnvironmentVar(const String& name, const String& value) {
  return os::Environment::Set(name, value);
}

String QRLSystem::GetTempDir() { return os::Paths::TempDir(); }

String QRLSystem::GetCurrentDir() { return os::Paths::CurrentDir(); }

String QRLSystem::GetUserAppDataPath() { return os::Paths::DataHome(); }

String QRLSystem::GetUserZefaAppDataPath() { return GetUserAppDataPath() + os::Paths::PathDelim + u"Zefa Software"; }

String QRLSystem::GetDefaultBrowser() { return os::WindowsOnly::DefaultBrowserCommand(); }

// ---- the system's version ----

TWindowsVersion QRLSystem::GetWindowsVersion() {
  return static_cast<TWindowsVersion>(os::WindowsOnly::WindowsVersion());
}

String QRLSystem::GetWindowsVersionStr() { return String(); }

bool QRLSystem::WindowsVersionHigherThanVista() {
  switch (GetWindowsVersion()) {
    case wvWinVista: case wvWinServer2008: case wvWin7: case wvWinServer2008R2:
      return true;
    default:
      return false;
  }
}

bool QRLSystem::RunningOnNT() { return false; }

String QRLSystem::PlatformName() { return u"Linux"; }

String QRLSystem::OperationSystemVersionName() {
  return os::Process::SystemName() + u" " + os::Process::SystemRelease();
}

String QRLSystem::OperationSystemVersion() {
  int32_t major = 0, minor = 0, patch = 0;
  os::Process::SystemVersion(major, minor, patch);
  // Version 6.1.55 reads "6.1 Build: 55, SP: 0.0"; the service pack part is constant.
  return Ascii(std::to_string(major) + "." + std::to_string(minor) + " Build: " + std::to_string(patch) +
               ", SP: 0.0");
}

// ---- timing, memory and debug output ----

vcl::Cardinal QRLSystem::GetTickCount() { return os::Clock::GetTickCount(); }

vcl::UInt64 QRLSystem::GetTickCount64() { return os::Clock::GetTickCount64(); }

vcl::Cardinal QRLSystem::GetIdleTime() { return os::WindowsOnly::SecondsSinceLastInput(); }

void QRLSystem::ResetAppIdleTime() { gAppIdleStart = GetTickCount64(); }

vcl::Cardinal QRLSystem::GetAppIdleTime() {
  // The start is read once, before the clock, so the zero test and the subtraction use the same
  // value even if another thread resets it meanwhile. A start of 10000 and a clock of 13500 give
  // 3, as the division drops the fraction.
  const vcl::UInt64 start = gAppIdleStart;
  if (start == 0) return 0;
  return static_cast<vcl::Cardinal>((GetTickCount64() - start) / 1000);
}

bool QRLSystem::QueryPerformanceCounter(vcl::Int64& count) {
  count = os::Clock::QueryPerformanceCounter();
  return true;
}

bool QRLSystem::QueryPerformanceFrequency(vcl::Int64& frequency) {
  frequency = os::Clock::QueryPerformanceFrequency();
  return true;
}

void QRLSystem::Sleep(vcl::Cardinal milliseconds) { os::Process::Sleep(milliseconds); }

vcl::Cardinal QRLSystem::WorkingSetSize() { return static_cast<vcl::Cardinal>(os::Process::WorkingSetSize()); }

vcl::Cardinal QRLSystem::PageFileUsage() { return static_cast<vcl::Cardinal>(os::Process::PrivateBytes()); }

String QRLSystem::WorkingSetSizeHuman() { return WorkingSetSizeHuman(WorkingSetSize()); }

// Units change at powers of 1024: 1023 stays in bytes, while 1536 is formatted from 1.5 as KB. The
// divisors are floating-point so that the fraction survives.
String QRLSystem::WorkingSetSizeHuman(vcl::Cardinal n) {
  if (n < 1024) return Ascii(std::to_string(n) + " bytes");
  if (n <= 1048575) return vcl::Format(u"%f KB", {n / 1024.0});
  if (n <= 1073741823) return vcl::Format(u"%f MB", {n / 1048576.0});
  return vcl::Format(u"%f GB", {n / 1073741824.0});
}

bool QRLSystem::ODS(const String& text) {
  if (DebuggerAttached()) {
    // Text and newline go out in one write call, bypassing stdio buffering. The result is ignored
    // on purpose: debug output must not affect the caller, who gets true either way.
    const std::string line = vcl::StringToUtf8(text) + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
  }
  return true;
}

bool QRLSystem::ODS(vcl::Integer number) { return ODS(Ascii(std::to_string(number))); }

// The text is formatted even when no debugger is attached, so an exception from Format reaches the
// caller regardless.
bool QRLSystem::ODS(const String& format, std::initializer_list<vcl::TVarRec> args) {
  return ODS(vcl::Format(format, args));
}

// Prints nothing but still runs Format, so a bad format string can raise here just as in ODS.
bool QRLSystem::ODSD(const String& format, std::initializer_list<vcl::TVarRec> args) {
  (void)vcl::Format(format, args);
  return true;
}

bool QRLSystem::TextToFloat(const vcl::Char* buffer, vcl::Extended& value, const vcl::TFormatSettings& fs) {
  if (vcl::TextToFloat(buffer, value, fs)) return true;
  // Reached only after the ordinary parser has refused the text; a lone separator, with or without
  // a minus sign, then counts as zero.
  if (!IsBareSeparator(buffer, fs.DecimalSeparator)) return false;
  value = 0;
  return true;
}

bool QRLSystem::TextToFloat(const vcl::Char* buffer, vcl::Currency& value, const vcl::TFormatSettings& fs) {
  if (vcl::TextToFloat(buffer, value, fs)) return true;
  if (!IsBareSeparator(buffer, fs.DecimalSeparator)) return false;
  value = vcl::Currency();
  return true;
}

// ---- processes, threads and call stacks ----

void QRLSystem::ExitProcess(vcl::Cardinal exitCode) { _exit(static_cast<int>(exitCode)); }

void QRLSystem::ExitThread(vcl::Integer exitCode) {
  // The code is widened to pointer size first, so it travels as the thread's result value; a
  // joiner must convert it back and never dereference it.
  pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(exitCode)));
}

bool QRLSystem::ForceForegroundWindow(vcl::NativeUInt) { return false; }

void QRLSystem::SetRetrieveCallstack(TGetCallstack provider) {
  std::lock_guard<std::mutex> guard(ProviderLock());
  Provider() = std::move(provider);
}

String QRLSystem::GetCallstack(vcl::NativeUInt threadHandle) {
  TGetCallstack provider;
  {
    // Only the copy is made under the lock. Calling the provider outside it lets the provider use
    // SetRetrieveCallstack itself without deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> guard(ProviderLock());
    provider = Provider();
  }
  // Only the calling thread's own pthread handle is served; another thread's handle, or no
  // provider, gives an empty string.
  if (!provider || threadHandle != static_cast<vcl::NativeUInt>(pthread_self())) return String();
  return provider(threadHandle);
}

void QRLSystem::NotImplemented() { throw vcl::ENotImplemented(u"not implemented"); }

void InitializeSystemUnit() { RegisterFinalizeProc(FreeThreadNames); }

// Must name the same function that InitializeSystemUnit registered.
void FinalizeSystemUnit() { UnregisterFinalizeProc(FreeThreadNames); }

}  // namespace qrl
