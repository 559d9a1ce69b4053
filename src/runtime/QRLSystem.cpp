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
#include "base/ModuleInit.h"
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
#include "os/system/SysDebug.h"
#include "os/system/SysProcess.h"
#include "os/system/SysThread.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFile.h"
#include "runtime/QRLThreadCleanup.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

using vcl::String;

// Per thread (kept behind thread keys, so that they never hold the module in memory).
vcl::TThreadLocal<String> gUserName;
vcl::TThreadLocal<String> gMachineName;

// The tick count of the last ResetAppIdleTime. 0 means that no reset has been made yet, and
// GetAppIdleTime then answers 0.
std::atomic<vcl::UInt64> gAppIdleStart{0};

// The call-stack provider and its lock, kept until the module's release.
struct TCallstackProvider {
  std::mutex Lock;
  TGetCallstack Provider;
};
std::mutex& ProviderLock() { return vcl::ModuleLifetime<TCallstackProvider>().Lock; }
// Returns a reference to shared state, so a caller must hold ProviderLock() for as long as it
// reads or assigns through it.
TGetCallstack& Provider() { return vcl::ModuleLifetime<TCallstackProvider>().Provider; }

// Widens byte by byte without decoding, so it is right only for 7-bit text such as the digits of
// std::to_string.
String Ascii(const std::string& AS) { return String(AS.begin(), AS.end()); }

// Folds only A to Z, independent of any locale; other characters must match exactly.
bool SameTextAscii(const String& AA, const String& AB) {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i) {
    auto lower = [](vcl::Char AC) { return AC >= u'A' && AC <= u'Z' ? static_cast<vcl::Char>(AC + 32) : AC; };
    if (lower(AA[i]) != lower(AB[i])) return false;
  }
  return true;
}

// A variable's value as it stands (no expansion); empty when not set.
String Variable(const char16_t* AName) { return os::Environment::Get(String(AName)); }

// True when SESSIONNAME is set to something other than "Console", in whatever letter case. An
// empty value counts as remote unless ARequireNonEmpty is set.
bool InRemoteSession(bool ARequireNonEmpty) {
  vcl::String session;
  if (!os::Environment::Get(u"SESSIONNAME", session)) return false;
  if (ARequireNonEmpty && session.empty()) return false;
  return !SameTextAscii(session, u"Console");
}

// The text is the decimal separator alone, or "-" and the decimal separator.
bool IsBareSeparator(const vcl::Char* ABuffer, vcl::Char ASeparator) {
  if (!ABuffer) return false;
  if (ABuffer[0] == u'-') ++ABuffer;
  // The second character is read only after the first has matched, so an empty text or a lone "-"
  // is not read past its terminator. With '.' as separator, "." and "-." match, but ".5" does not.
  return ABuffer[0] == ASeparator && ABuffer[1] == 0;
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

// ASize counts bytes, each giving two digits, so the result has 8 or 16 digits with leading zeros.
// With 4, the upper half of the id is dropped: 0x1000000AB gives "000000AB".
String QRLSystem::ThreadIDToHex(vcl::UInt64 AThreadId, vcl::Integer ASize) {
  if (ASize != 4 && ASize != 8) throw vcl::EArgumentOutOfRangeException(u"ASize must be 4 or 8");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  String r(static_cast<size_t>(ASize) * 2, u'0');
  vcl::UInt64 v = AThreadId;
  // Fills from the right, lowest digit first. The index is unsigned, so it is tested before it is
  // decremented; a test for i >= 0 would never end.
  for (size_t i = r.size(); i-- > 0;) {
    r[i] = static_cast<vcl::Char>(kDigits[v & 0xF]);
    v >>= 4;
  }
  return r;
}

String QRLSystem::GetDLLName(const void* AAddress) { return os::Process::GetModuleFileName(AAddress); }

String QRLSystem::GetUserName() {
  String& userName = gUserName.Get();
  // An empty answer does not count as cached, so the next call asks the system again.
  if (userName.empty()) userName = os::Process::GetUserName();
  return userName;
}

String QRLSystem::GetHostComputerName() { return os::Process::GetHostName(); }

// Works the name out once per thread: ZEFA_NET wins, then computer and client name joined by a dot
// in a remote session, then the computer name alone. Later changes to these variables are not seen
// by a thread that already holds a name.
String QRLSystem::GetMachineName() {
  String& machineName = gMachineName.Get();
  if (!machineName.empty()) return machineName;
  const String computer = GetHostComputerName();
  const String net = Variable(u"ZEFA_NET");
  if (!net.empty()) {
    machineName = net;
  } else {
    const String client = Variable(u"CLIENTNAME");
    // Both conditions must hold for the joined form: computer "HOST" and client "PC7" give
    // "HOST.PC7", while an empty CLIENTNAME leaves "HOST".
    machineName = InRemoteSession(true) && !client.empty() ? computer + u"." + client : computer;
  }
  return machineName;
}

String QRLSystem::GetSessionClientName() {
  const String net = Variable(u"ZEFA_NET");
  if (!net.empty()) return net;
  // Unlike in GetMachineName, a SESSIONNAME that is set but empty counts as remote here. Nothing
  // is cached either, so each call reads the environment afresh.
  if (InRemoteSession(false)) return Variable(u"CLIENTNAME");
  return String();
}

bool QRLSystem::GetDomainAndUser(String& AUser, String& ADomain, String& ADomainId) {
  return os::WindowsOnly::GetDomainAndUser(AUser, ADomain, ADomainId);
}

bool QRLSystem::IsLoggedInDomain() { return false; }

vcl::NativeUInt QRLSystem::GetAccessToken() { return 0; }

// A variable that is not set and one that is empty both give an empty string. A value is expanded
// before it is returned, which Variable() leaves out.
String QRLSystem::GetEnvironmentVariable(const String& AName) {
  String value;
  if (!os::Environment::Get(AName, value) || value.empty()) return String();
  return os::Environment::Expand(value);
}

bool QRLSystem::SetEnvironmentVar(const String& AName, const String& AValue) {
  return os::Environment::Set(AName, AValue);
}

String QRLSystem::GetTempDir() { return os::Paths::TempDir(); }

String QRLSystem::GetCurrentDir() { return os::Paths::CurrentDir(); }

String QRLSystem::GetUserAppDataPath() {
  try {
    return QRLFile::GetSpecialFolderLocation(QRLFile::CSIDL_APPDATA);
  } catch (const EQRLFile&) {
    return String();  // the folder is unknown: empty, as the other system queries answer
  }
}

String QRLSystem::GetUserZefaAppDataPath() { return GetUserAppDataPath() + os::Paths::PathDelim + u"Zefa Software"; }

String QRLSystem::GetDefaultBrowser() { return os::WindowsOnly::DefaultBrowserCommand(); }

// ---- the system's version ----

TWindowsVersion QRLSystem::GetWindowsVersion() {
  // The number is taken over unchecked, so the numbering of the operating-system seam must stay in
  // step with TWindowsVersion.
  return static_cast<TWindowsVersion>(os::WindowsOnly::WindowsVersion());
}

String QRLSystem::GetWindowsVersionStr() { return String(); }

// True for exactly the four versions listed, Vista itself included; every other value gives false.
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
  // The zeros stand if the call leaves a part unset. Parts 5, 15 and 3 give "5.15 Build: 3, SP:
  // 0.0".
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
  // Read once, so that the test for 0 and the subtraction use the same value even if another
  // thread resets the time in between. The result is in whole seconds: start 5000 and now 7900
  // give 2.
  const vcl::UInt64 start = gAppIdleStart;
  if (start == 0) return 0;
  return static_cast<vcl::Cardinal>((GetTickCount64() - start) / 1000);
}

bool QRLSystem::QueryPerformanceCounter(vcl::Int64& ACount) {
  ACount = os::Clock::QueryPerformanceCounter();
  return true;
}

bool QRLSystem::QueryPerformanceFrequency(vcl::Int64& AFrequency) {
  AFrequency = os::Clock::QueryPerformanceFrequency();
  return true;
}

void QRLSystem::Sleep(vcl::Cardinal AMilliseconds) { os::Process::Sleep(AMilliseconds); }

vcl::Cardinal QRLSystem::WorkingSetSize() { return static_cast<vcl::Cardinal>(os::Process::WorkingSetSize()); }

vcl::Cardinal QRLSystem::PageFileUsage() { return static_cast<vcl::Cardinal>(os::Process::PrivateBytes()); }

String QRLSystem::WorkingSetSizeHuman() { return WorkingSetSizeHuman(WorkingSetSize()); }

String QRLSystem::WorkingSetSizeHuman(vcl::Cardinal AN) {
  if (AN < 1024) return Ascii(std::to_string(AN) + " bytes");
  if (AN <= 1048575) return vcl::Format(u"%f KB", {AN / 1024.0});
  if (AN <= 1073741823) return vcl::Format(u"%f MB", {AN / 1048576.0});
  return vcl::Format(u"%f GB", {AN / 1073741824.0});
}

// Writes only while a debugger is attached, but returns true either way, so the result does not
// tell whether the text was written.
bool QRLSystem::ODS(const String& AText) {
  if (os::sys::DebuggerAttached()) {
    const std::string line = vcl::StringToUtf8(AText) + "\n";
    os::sys::WriteStandardError(line.data(), line.size());
  }
  return true;
}

bool QRLSystem::ODS(vcl::Integer ANumber) { return ODS(Ascii(std::to_string(ANumber))); }

bool QRLSystem::ODS(const String& AFormat, std::initializer_list<vcl::TVarRec> AArgs) {
  return ODS(vcl::Format(AFormat, AArgs));
}

// Writes nothing. The arguments still go through Format, so an exception raised there reaches the
// caller just as with ODS.
bool QRLSystem::ODSD(const String& AFormat, std::initializer_list<vcl::TVarRec> AArgs) {
  (void)vcl::Format(AFormat, AArgs);
  return true;
}

// Accepts what the class library accepts, and also a separator with no digits, which counts as 0.
// With ',' as separator, "," and "-," both give 0. The library goes first, so the extra rule
// applies only to text it has refused.
bool QRLSystem::TextToFloat(const vcl::Char* ABuffer, vcl::Extended& AValue, const vcl::TFormatSettings& AFs) {
  if (vcl::TextToFloat(ABuffer, AValue, AFs)) return true;
  if (!IsBareSeparator(ABuffer, AFs.DecimalSeparator)) return false;
  AValue = 0;
  return true;
}

// Same rule as the Extended overload, with a default Currency as the zero.
bool QRLSystem::TextToFloat(const vcl::Char* ABuffer, vcl::Currency& AValue, const vcl::TFormatSettings& AFs) {
  if (vcl::TextToFloat(ABuffer, AValue, AFs)) return true;
  if (!IsBareSeparator(ABuffer, AFs.DecimalSeparator)) return false;
  AValue = vcl::Currency();
  return true;
}

// ---- processes, threads and call stacks ----

void QRLSystem::ExitProcess(vcl::Cardinal AExitCode) { os::sys::ExitProcessNow(static_cast<int>(AExitCode)); }

void QRLSystem::ExitThread(vcl::Integer AExitCode) {
  // Going through intptr_t brings the code to pointer width with its sign kept before it becomes a
  // pointer.
  os::sys::ExitCurrentThread(reinterpret_cast<void*>(static_cast<intptr_t>(AExitCode)));
}

bool QRLSystem::ForceForegroundWindow(vcl::NativeUInt) { return false; }

void QRLSystem::SetRetrieveCallstack(TGetCallstack AProvider) {
  std::lock_guard<std::mutex> guard(ProviderLock());
  Provider() = std::move(AProvider);
}

String QRLSystem::GetCallstack(vcl::NativeUInt AThreadHandle) {
  TGetCallstack provider;
  {
    std::lock_guard<std::mutex> guard(ProviderLock());
    // Copied under the lock and called after its release. The provider may therefore take its time
    // or call SetRetrieveCallstack itself; with the lock held, that second locking of a std::mutex
    // would be undefined.
    provider = Provider();
  }
  // Only the calling thread's own stack can be asked for; another thread's handle gives an empty
  // string, as does a missing provider.
  if (!provider || AThreadHandle != static_cast<vcl::NativeUInt>(os::sys::CurrentThreadHandle())) return String();
  return provider(AThreadHandle);
}

void QRLSystem::NotImplemented() { throw vcl::ENotImplemented(u"not implemented"); }

// ---- running programs ----

namespace {

// Set by the first TerminateAppByZefaGuard call and not cleared again.
std::atomic<bool> gGuardStarted{false};

// Anything in this module: its address tells the loader which file holds the module.
void ModuleAnchor() {}

String Decimal(long long AValue) { return Ascii(std::to_string(AValue)); }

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

// The other overloads end here. True means that the program was started; it says nothing about its
// exit code, even after waiting.
bool QRLSystem::ExecFile(const std::vector<String>& AArgs, bool AHide, bool AWait,
                         PROCESS_INFORMATION& AProcessInfo, bool ACloseOnTerminate) {
  // Cleared before anything can fail, so a false result does not leave the data of an earlier
  // start in the caller's structure.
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
  // The process id is the only field filled in; the others keep their defaults.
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

// Collects the output in memory first and then hands it to AOutput in one write. With a null
// AOutput the program still runs and its output is dropped.
void QRLSystem::RunConsoleApp(const String& ACommandLine, vcl::TStream* AOutput, bool AShowWindow) {
  std::string bytes;
  try {
    os::Exec::RunCaptured(os::Exec::SplitCommandLine(ACommandLine), bytes);
  } catch (const vcl::Exception&) {
    // Replaces whatever exception came from splitting or running with one message that names the
    // command line.
    throw vcl::Exception(u"Create process \"" + ACommandLine + u"\" failed.");
  }
  // Stands outside the try block, so an error of the caller's stream is not reported as a failed
  // start.
  if (AOutput != nullptr && !bytes.empty()) AOutput->WriteBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
}

void QRLSystem::RunConsoleApp(const String& ACommandLine, String& AOutput, bool AShowWindow) {
  // The raw bytes are gathered completely before decoding, so a character of several bytes cannot
  // be cut in two.
  vcl::TMemoryStream buffer;
  RunConsoleApp(ACommandLine, &buffer, AShowWindow);
  const auto* data = static_cast<const uint8_t*>(buffer.Memory());
  const size_t size = static_cast<size_t>(buffer.Size());
  const vcl::Integer codePage = QRLEncoding::ConsoleCodePage();
  // Without a positive console code page the bytes are read as UTF-8.
  if (codePage <= 0)
    AOutput = vcl::TEncoding::UTF8().GetString(data, size);
  else
    AOutput = QRLEncoding::NewEncoding(codePage)->GetString(data, size);
}

String QRLSystem::ZefaGuardFileName() {
  // Asks for the file holding this code, which may be a shared library rather than the main
  // program, so the guard is looked for beside that file.
  const String module = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&ModuleAnchor));
  const size_t slash = module.rfind(u'/');
  // The slash is kept: "/opt/app/lib.so" gives "/opt/app/". Without a slash the folder is empty
  // and the bare file name remains.
  const String folder = slash == String::npos ? String() : module.substr(0, slash + 1);
  return folder + u"ZefaGuard.exe";
}

void QRLSystem::TerminateAppByZefaGuard(vcl::Cardinal AProcessID, vcl::Integer ATimeout, vcl::Integer AExitCode) {
  // exchange sets the flag and returns its old value in one step, so when several threads call at
  // once only one goes on.
  if (gGuardStarted.exchange(true)) return;
  // Each switch and its value are separate arguments, so a folder name with spaces needs no
  // quoting.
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
    throw vcl::Exception(vcl::Format(SLibraryNotLoaded, {ALibraryPath, os::Library::LastError()}));
  }
  const String entry = ARegAction == raReg ? u"DllRegisterServer" : u"DllUnregisterServer";
  // Only whether the entry exists is kept, not its address, so the library can be released before
  // the exceptions below. An entry that is found is not called but reported by an exception, even
  // with ASilent.
  const bool found = os::Library::GetProcAddress(library, entry) != nullptr;
  os::Library::FreeLibrary(library);
  if (found)
    throw vcl::Exception(vcl::Format(u"Call to %s failed in \"%s\"\r\n\r\n%s",
                                     {entry, ALibraryPath, String(os::WindowsOnly::NotAvailableText)}));
  if (!ASilent) throw vcl::Exception(vcl::Format(SLibraryProcNotFound, {entry, ALibraryPath}));
  return vcl::Format(SLibraryProcCalled, {entry});
}

// Takes two samples 750 ms apart and derives the loads from their difference, so each call blocks
// its thread for at least that long, even with an invalid id. Figures that could not be read keep
// the defaults of TProcInfo.
TProcInfo QRLSystem::GetProcInfo(vcl::Int64 APID) {
  TProcInfo result;
  // Checked before the id is narrowed to 32 bits; otherwise 4294967297 would turn into process 1.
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
    // Converted to double before subtracting, since a smaller second figure would wrap around in
    // unsigned arithmetic.
    const double usedMs = static_cast<double>(second.ProcessorTimeMs) - static_cast<double>(first.ProcessorTimeMs);
    // 100 stands for one processor fully used: 375 ms of processor time in the 750 ms give 50, and
    // 1500 ms spread over several threads give 200.
    result.CPU = vcl::Round(usedMs * 100.0 / 750.0);
  }
  if (haveSecond) result.ProcessorTime = static_cast<vcl::Int64>(second.ProcessorTimeMs);
  // Requiring total2 to be larger rules out a division by zero when the counters have not moved.
  if (haveMachine1 && haveMachine2 && total2 > total1) {
    const double load = static_cast<double>(busy2 - busy1) * 100.0 / static_cast<double>(total2 - total1);
    // Scaled by the processor count to match CPU, where one full processor is 100: a machine load
    // of 25 percent on 8 processors gives 200.
    result.CPUTotal = vcl::Round(load * os::Process::ProcessorCount());
  }
  return result;
}

std::vector<vcl::Int64> TQvWMIHelper::WMISelectProperties(const String& AWQL, const std::vector<String>& AProperties) {
  throw vcl::ENotSupportedException(u"WMI " + String(os::WindowsOnly::NotAvailableText));
}

// Registers the release of the cached names; FinalizeSystemUnit must pass the same function to
// take it back.
void InitializeSystemUnit() { RegisterFinalizeProc(FreeThreadNames); }

void FinalizeSystemUnit() { UnregisterFinalizeProc(FreeThreadNames); }

}  // namespace qrl
