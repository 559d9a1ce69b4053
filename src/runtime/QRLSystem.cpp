// System and process queries over the operating-system seam.
#include "runtime/QRLSystem.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/FormatSettings.h"
#include "base/Math.h"
#include "base/Streams.h"
#include "base/ThreadLocal.h"
#include "base/Utf.h"
#include "os/Clock.h"
#include "os/Environment.h"
#include "os/Exec.h"
#include "os/Library.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "os/WindowsOnly.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLThreadCleanup.h"
#include "os/system/SysDebug.h"
#include "os/system/SysProcess.h"
#include "os/system/SysThread.h"

namespace qrl {

namespace {

using vcl::String;

// Per thread (kept behind thread keys, so that they never hold the module in memory).
vcl::TThreadLocal<String> gUserName;
vcl::TThreadLocal<String> gMachineName;

std::atomic<vcl::UInt64> gAppIdleStart{0};

std::mutex& ProviderLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
TGetCallstack& Provider() {
  static TGetCallstack* provider = new TGetCallstack;
  return *provider;
}

String Ascii(const std::string& s) { return String(s.begin(), s.end()); }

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

bool InRemoteSession(bool requireNonEmpty) {
  vcl::String session;
  if (!os::Environment::Get(u"SESSIONNAME", session)) return false;
  if (requireNonEmpty && session.empty()) return false;
  return !SameTextAscii(session, u"Console");
}

// The text is the decimal separator alone, or "-" and the decimal separator.
bool IsBareSeparator(const vcl::Char* buffer, vcl::Char separator) {
  if (!buffer) return false;
  if (buffer[0] == u'-') ++buffer;
  return buffer[0] == separator && buffer[1] == 0;
}

void FreeThreadNames() {
  gUserName.Reset();
  gMachineName.Reset();
}

}  // namespace

// ---- identity, names and environment ----

vcl::NativeUInt QRLSystem::GetCurrentProcessId() { return os::Process::GetCurrentProcessId(); }

vcl::Cardinal QRLSystem::GetCurrentThreadId() { return os::Process::GetCurrentThreadId(); }

bool QRLSystem::IsMainThread() { return os::Process::IsMainThread(); }

String QRLSystem::ThreadIDToHex(vcl::UInt64 threadId, vcl::Integer size) {
  if (size != 4 && size != 8) throw vcl::EArgumentOutOfRangeException(u"ASize must be 4 or 8");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  String r(static_cast<size_t>(size) * 2, u'0');
  vcl::UInt64 v = threadId;
  for (size_t i = r.size(); i-- > 0;) {
    r[i] = static_cast<vcl::Char>(kDigits[v & 0xF]);
    v >>= 4;
  }
  return r;
}

String QRLSystem::GetDLLName(const void* address) { return os::Process::GetModuleFileName(address); }

String QRLSystem::GetUserName() {
  String& userName = gUserName.Get();
  if (userName.empty()) userName = os::Process::GetUserName();
  return userName;
}

String QRLSystem::GetHostComputerName() { return os::Process::GetHostName(); }

String QRLSystem::GetMachineName() {
  String& machineName = gMachineName.Get();
  if (!machineName.empty()) return machineName;
  const String computer = GetHostComputerName();
  const String net = Variable(u"ZEFA_NET");
  if (!net.empty()) {
    machineName = net;
  } else {
    const String client = Variable(u"CLIENTNAME");
    machineName = InRemoteSession(true) && !client.empty() ? computer + u"." + client : computer;
  }
  return machineName;
}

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
  return Ascii(std::to_string(major) + "." + std::to_string(minor) + " Build: " + std::to_string(patch) +
               ", SP: 0.0");
}

// ---- timing, memory and debug output ----

vcl::Cardinal QRLSystem::GetTickCount() { return os::Clock::GetTickCount(); }

vcl::UInt64 QRLSystem::GetTickCount64() { return os::Clock::GetTickCount64(); }

vcl::Cardinal QRLSystem::GetIdleTime() { return os::WindowsOnly::SecondsSinceLastInput(); }

void QRLSystem::ResetAppIdleTime() { gAppIdleStart = GetTickCount64(); }

vcl::Cardinal QRLSystem::GetAppIdleTime() {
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

String QRLSystem::WorkingSetSizeHuman(vcl::Cardinal n) {
  if (n < 1024) return Ascii(std::to_string(n) + " bytes");
  if (n <= 1048575) return vcl::Format(u"%f KB", {n / 1024.0});
  if (n <= 1073741823) return vcl::Format(u"%f MB", {n / 1048576.0});
  return vcl::Format(u"%f GB", {n / 1073741824.0});
}

bool QRLSystem::ODS(const String& text) {
  if (os::sys::DebuggerAttached()) {
    const std::string line = vcl::StringToUtf8(text) + "\n";
    os::sys::WriteStandardError(line.data(), line.size());
  }
  return true;
}

bool QRLSystem::ODS(vcl::Integer number) { return ODS(Ascii(std::to_string(number))); }

bool QRLSystem::ODS(const String& format, std::initializer_list<vcl::TVarRec> args) {
  return ODS(vcl::Format(format, args));
}

bool QRLSystem::ODSD(const String& format, std::initializer_list<vcl::TVarRec> args) {
  (void)vcl::Format(format, args);
  return true;
}

bool QRLSystem::TextToFloat(const vcl::Char* buffer, vcl::Extended& value, const vcl::TFormatSettings& fs) {
  if (vcl::TextToFloat(buffer, value, fs)) return true;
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

void QRLSystem::ExitProcess(vcl::Cardinal exitCode) { os::sys::ExitProcessNow(static_cast<int>(exitCode)); }

void QRLSystem::ExitThread(vcl::Integer exitCode) {
  os::sys::ExitCurrentThread(reinterpret_cast<void*>(static_cast<intptr_t>(exitCode)));
}

bool QRLSystem::ForceForegroundWindow(vcl::NativeUInt) { return false; }

void QRLSystem::SetRetrieveCallstack(TGetCallstack provider) {
  std::lock_guard<std::mutex> guard(ProviderLock());
  Provider() = std::move(provider);
}

String QRLSystem::GetCallstack(vcl::NativeUInt threadHandle) {
  TGetCallstack provider;
  {
    std::lock_guard<std::mutex> guard(ProviderLock());
    provider = Provider();
  }
  if (!provider || threadHandle != static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle())) return String();
  return provider(threadHandle);
}

void QRLSystem::NotImplemented() { throw vcl::ENotImplemented(u"not implemented"); }

// ---- running programs ----

namespace {

std::atomic<bool> gGuardStarted{false};

// Anything in this module: its address tells the loader which file holds the module.
void ModuleAnchor() {}

String Decimal(long long value) { return Ascii(std::to_string(value)); }

}  // namespace

bool QRLSystem::ExecFile(const String& ACmdLine, bool AHide, bool AWait) {
  PROCESS_INFORMATION info;
  return ExecFile(os::Exec::SplitCommandLine(ACmdLine), AHide, AWait, info, false);
}

bool QRLSystem::ExecFile(const String& ACmdLine, bool AHide, bool AWait, PROCESS_INFORMATION& AProcessInfo,
                         bool ACloseOnTerminate) {
  return ExecFile(os::Exec::SplitCommandLine(ACmdLine), AHide, AWait, AProcessInfo, ACloseOnTerminate);
}

bool QRLSystem::ExecFile(const std::vector<String>& AArgs, bool AHide, bool AWait) {
  PROCESS_INFORMATION info;
  return ExecFile(AArgs, AHide, AWait, info, false);
}

bool QRLSystem::ExecFile(const std::vector<String>& AArgs, bool AHide, bool AWait,
                         PROCESS_INFORMATION& AProcessInfo, bool ACloseOnTerminate) {
  AProcessInfo = PROCESS_INFORMATION();
  if (AArgs.empty()) return false;
  os::Exec::TStartOptions options;
  options.Detached = !AWait;
  options.EndWithCaller = ACloseOnTerminate;
  int32_t pid = 0;
  try {
    pid = os::Exec::StartWith(AArgs, options);
  } catch (const vcl::Exception&) {
    return false;
  }
  AProcessInfo.dwProcessId = static_cast<vcl::Cardinal>(pid);
  if (AWait) {
    try {
      os::Exec::Wait(pid);
    } catch (const vcl::Exception&) {
      // Started all the same; the program is gone.
    }
  }
  return true;
}

void QRLSystem::RunConsoleApp(const String& ACommandLine, vcl::TStream* AOutput, bool AShowWindow) {
  std::string bytes;
  try {
    os::Exec::RunCaptured(os::Exec::SplitCommandLine(ACommandLine), bytes);
  } catch (const vcl::Exception&) {
    throw vcl::Exception(u"Create process \"" + ACommandLine + u"\" failed.");
  }
  if (AOutput != nullptr && !bytes.empty()) AOutput->WriteBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
}

void QRLSystem::RunConsoleApp(const String& ACommandLine, String& AOutput, bool AShowWindow) {
  vcl::TMemoryStream buffer;
  RunConsoleApp(ACommandLine, &buffer, AShowWindow);
  const auto* data = static_cast<const uint8_t*>(buffer.Memory());
  const size_t size = static_cast<size_t>(buffer.Size());
  const vcl::Integer codePage = QRLEncoding::ConsoleCodePage();
  if (codePage <= 0)
    AOutput = vcl::TEncoding::UTF8().GetString(data, size);
  else
    AOutput = QRLEncoding::NewEncoding(codePage)->GetString(data, size);
}

String QRLSystem::ZefaGuardFileName() {
  const String module = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&ModuleAnchor));
  const size_t slash = module.rfind(u'/');
  const String folder = slash == String::npos ? String() : module.substr(0, slash + 1);
  return folder + u"ZefaGuard.exe";
}

void QRLSystem::TerminateAppByZefaGuard(vcl::Cardinal AProcessID, vcl::Integer ATimeout, vcl::Integer AExitCode) {
  if (gGuardStarted.exchange(true)) return;
  const std::vector<String> args{ZefaGuardFileName(), u"-KillProcess", Decimal(AProcessID),
                                 u"-ExitCode", Decimal(AExitCode), u"-Timeout", Decimal(ATimeout)};
  PROCESS_INFORMATION info;
  ExecFile(args, true, false, info, true);
}

void QRLSystem::TerminateAppByZefaGuard(vcl::Integer ATimeout, vcl::Integer AExitCode) {
  TerminateAppByZefaGuard(os::Process::GetCurrentProcessId(), ATimeout, AExitCode);
}

bool QRLSystem::IsNTServiceRunning(const String& AServiceName) { return os::WindowsOnly::IsServiceRunning(AServiceName); }

bool QRLSystem::StartNTService(const String& AServiceName) { return os::WindowsOnly::StartService(AServiceName); }

String QRLSystem::RegisterAxLib(const String& ALibraryPath, TRegAction ARegAction, bool ASilent) {
  os::Library::THandle library = os::Library::LoadLibrary(ALibraryPath);
  if (library == nullptr) {
    if (ASilent) return String();
    throw vcl::Exception(vcl::Format(u"Nelze načíst \"%s\" - %s", {ALibraryPath, os::Library::LastError()}));
  }
  const String entry = ARegAction == raReg ? u"DllRegisterServer" : u"DllUnregisterServer";
  const bool found = os::Library::GetProcAddress(library, entry) != nullptr;
  os::Library::FreeLibrary(library);
  if (found)
    throw vcl::Exception(vcl::Format(u"Call to %s failed in \"%s\"\r\n\r\n%s",
                                     {entry, ALibraryPath, String(os::WindowsOnly::NotAvailableText)}));
  if (!ASilent) throw vcl::Exception(vcl::Format(u"%s procedura nenalezena v \"%s\"", {entry, ALibraryPath}));
  return vcl::Format(u"Vyvolání %s bylo úspěšné!", {entry});
}

TProcInfo QRLSystem::GetProcInfo(vcl::Int64 APID) {
  TProcInfo result;
  const bool validPid = APID > 0 && APID <= static_cast<vcl::Int64>(UINT32_MAX);
  const uint32_t pid = validPid ? static_cast<uint32_t>(APID) : 0;
  os::ProcessFigures first, second;
  const bool haveFirst = validPid && os::Process::GetProcessFigures(pid, first);
  uint64_t busy1 = 0, total1 = 0, busy2 = 0, total2 = 0;
  const bool haveMachine1 = os::Process::GetSystemProcessorTimes(busy1, total1);
  os::Process::Sleep(750);
  const bool haveSecond = validPid && os::Process::GetProcessFigures(pid, second);
  const bool haveMachine2 = os::Process::GetSystemProcessorTimes(busy2, total2);

  if (haveFirst) {
    result.WorkingSet = static_cast<vcl::Int64>(first.WorkingSetKiB);
    result.WorkingSetPeak = static_cast<vcl::Int64>(first.PeakWorkingSetKiB);
    result.ThreadCount = first.ThreadCount;
  }
  if (haveFirst && haveSecond) {
    const double usedMs = static_cast<double>(second.ProcessorTimeMs) - static_cast<double>(first.ProcessorTimeMs);
    result.CPU = vcl::Round(usedMs * 100.0 / 750.0);
  }
  if (haveSecond) result.ProcessorTime = static_cast<vcl::Int64>(second.ProcessorTimeMs);
  if (haveMachine1 && haveMachine2 && total2 > total1) {
    const double load = static_cast<double>(busy2 - busy1) * 100.0 / static_cast<double>(total2 - total1);
    result.CPUTotal = vcl::Round(load * os::Process::ProcessorCount());
  }
  return result;
}

std::vector<vcl::Int64> TQvWMIHelper::WMISelectProperties(const String& AWQL, const std::vector<String>& AProperties) {
  throw vcl::ENotSupportedException(u"WMI " + String(os::WindowsOnly::NotAvailableText));
}

void InitializeSystemUnit() { RegisterFinalizeProc(FreeThreadNames); }

void FinalizeSystemUnit() { UnregisterFinalizeProc(FreeThreadNames); }

}  // namespace qrl
