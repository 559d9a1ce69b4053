// QRLSystem: the runtime library's gateway to the operating system for queries: process and
// thread identity, user, machine and client names, the system's version, ticks and idle time,
// environment variables, memory figures, debug output, the default browser and call stacks.
//
// On this system several Windows facts have no meaning; each such query gives a fixed, documented
// answer (noted on the operation): the Windows version is wvUnknown, there is no domain, no access
// token, no foreground window, no user-input idle time, and another thread's call stack is empty.
// Queries that need the system return an empty text, 0 or False when it cannot answer; none raises
// except where stated.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Currency.h"
#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/Types.h"

namespace vcl {
class TStream;
}

namespace qrl {

enum TWindowsVersion {
  wvUnknown, wvWin95, wvWin95OSR2, wvWin98, wvWin98SE, wvWinME, wvWinNT31, wvWinNT35, wvWinNT351,
  wvWinNT4, wvWin2000, wvWinXP, wvWin2003, wvWinXP64, wvWin2003R2, wvWinVista, wvWinServer2008,
  wvWin7, wvWinServer2008R2, wvWin8, wvWin81, wvWin10
};

/// The action of RegisterAxLib: register or unregister the library's COM server.
enum TRegAction { raReg, raUnreg };

/// Performance figures of one process (GetProcInfo).
struct TProcInfo {
  vcl::Int64 CPU = 0;             ///< per cent of one processor used by the process in the sampling window
  vcl::Int64 CPUTotal = 0;        ///< load of the whole machine in per cent, times the number of processors
  vcl::Int64 WorkingSet = 0;      ///< KiB
  vcl::Int64 WorkingSetPeak = 0;  ///< KiB
  vcl::Int64 ThreadCount = 0;
  vcl::Int64 ProcessorTime = 0;   ///< milliseconds of processor time used by the process so far
};

/// What ExecFile tells of a started program. There are no handles to close: a program nobody waits
/// for is collected by the system seam when it ends.
struct PROCESS_INFORMATION {
  vcl::Cardinal dwProcessId = 0;  ///< the program's process id; 0 when nothing was started
};

/// The per-thread helper of the management-instrumentation queries. There is no such service on
/// this system: the object holds nothing, and every query raises.
class TQvWMIHelper {
 public:
  TQvWMIHelper() = default;
  /// Raises vcl::ENotSupportedException "WMI not available on this system": there is no
  /// management-instrumentation service to ask. GetProcInfo reads its figures from the system.
  std::vector<vcl::Int64> WMISelectProperties(const vcl::String& AWQL, const std::vector<vcl::String>& AProperties);
};

/// The call-stack provider: the text of the call stack of the thread with the given handle.
using TGetCallstack = std::function<vcl::String(vcl::NativeUInt AThreadHandle)>;

class QRLSystem {
 public:
  QRLSystem() = delete;

  // ---- identity, names and environment ----

  static vcl::NativeUInt GetCurrentProcessId();
  /// The calling thread's system-wide identifier.
  static vcl::Cardinal GetCurrentThreadId();
  /// True on the process's main thread.
  static bool IsMainThread();
  /// The identifier in upper-case hexadecimal, exactly 2 * `size` digits, zero-padded.
  /// Raises vcl::EArgumentOutOfRangeException "ASize must be 4 or 8" for another size.
  static vcl::String ThreadIDToHex(vcl::UInt64 AThreadId, vcl::Integer ASize);
  /// The full file name of the loaded module (program or library) that holds `address` (pass the
  /// address of a function or variable of the module); empty when none does.
  static vcl::String GetDLLName(const void* AAddress);
  /// The name of the user the process runs as, fetched once per thread (again while it is empty);
  /// empty when it cannot be had.
  static vcl::String GetUserName();
  /// The machine's host name; empty on failure.
  static vcl::String GetHostComputerName();
  /// The platform's machine name, computed once per thread (again while it is empty): $ZEFA_NET
  /// when set and not empty; else, in a remote session ($SESSIONNAME set, not empty and not
  /// "Console" in any case, and $CLIENTNAME not empty), host name + "." + $CLIENTNAME; else the
  /// host name. Variables are read without expanding references.
  static vcl::String GetMachineName();
  /// The client computer's name: $ZEFA_NET when set and not empty; else $CLIENTNAME when
  /// $SESSIONNAME is set and not "Console" (in any case); else empty. Not cached.
  static vcl::String GetSessionClientName();
  /// This system has no domain accounts: False, with all three outputs empty.
  static bool GetDomainAndUser(vcl::String& AUser, vcl::String& ADomain, vcl::String& ADomainId);
  /// False: there are no domain accounts here.
  static bool IsLoggedInDomain();
  /// 0: there are no access tokens here (the caller has nothing to close).
  static vcl::NativeUInt GetAccessToken();
  /// The variable's value with %NAME% references expanded; empty when missing or empty.
  static vcl::String GetEnvironmentVariable(const vcl::String& AName);
  /// Sets the variable in the process environment; False for an invalid name or value.
  static bool SetEnvironmentVar(const vcl::String& AName, const vcl::String& AValue);
  /// The temporary folder with its trailing path delimiter.
  static vcl::String GetTempDir();
  /// The current folder.
  static vcl::String GetCurrentDir();
  /// The user's roaming application-data folder: the shell folder CSIDL_APPDATA of
  /// QRLFile::GetSpecialFolderLocation (the configuration folder, $XDG_CONFIG_HOME or ~/.config);
  /// empty when unknown.
  static vcl::String GetUserAppDataPath();
  /// GetUserAppDataPath + "/Zefa Software".
  static vcl::String GetUserZefaAppDataPath();
  /// The command line of the default browser from the registry: there is no such entry on this
  /// system, so always empty.
  static vcl::String GetDefaultBrowser();

  // ---- the system's version ----

  /// wvUnknown: this is not Windows.
  static TWindowsVersion GetWindowsVersion();
  /// The name of a version ("Windows 10"), empty for wvUnknown.
  static vcl::String GetWindowsVersionStr();
  /// True exactly for wvWinVista, wvWinServer2008, wvWin7 and wvWinServer2008R2.
  static bool WindowsVersionHigherThanVista();
  /// False: not the NT platform.
  static bool RunningOnNT();
  /// True: the module is 64-bit.
  static bool IsWindows64bit() { return true; }
  /// "Linux".
  static vcl::String PlatformName();
  /// The system's name and release ("Linux 6.1.0-18-amd64").
  static vcl::String OperationSystemVersionName();
  /// "%d.%d Build: %d, SP: %d.%d": major, minor, patch of the release, service pack 0.0.
  static vcl::String OperationSystemVersion();

  // ---- timing, memory and debug output ----

  /// Milliseconds since system start, 32 bits, wrapping.
  static vcl::Cardinal GetTickCount();
  static vcl::UInt64 GetTickCount64();
  /// 0: a process here does not see the user's keyboard and mouse input.
  static vcl::Cardinal GetIdleTime();
  /// Marks now as the start of the application's idle period.
  static void ResetAppIdleTime();
  /// Whole seconds since ResetAppIdleTime; 0 when it was never called.
  static vcl::Cardinal GetAppIdleTime();
  static bool QueryPerformanceCounter(vcl::Int64& ACount);
  static bool QueryPerformanceFrequency(vcl::Int64& AFrequency);
  static void Sleep(vcl::Cardinal AMilliseconds);
  /// The process's resident memory in bytes, cut to 32 bits; 0 when it cannot be read.
  static vcl::Cardinal WorkingSetSize();
  /// The process's private data memory in bytes, cut to 32 bits; 0 when it cannot be read.
  static vcl::Cardinal PageFileUsage();
  /// `WorkingSetSizeHuman(WorkingSetSize())`.
  static vcl::String WorkingSetSizeHuman();
  /// "1023 bytes", "1,00 KB", "1,00 MB", "1,00 GB": below 1024 in bytes, then two decimals with
  /// the process-wide decimal separator.
  static vcl::String WorkingSetSizeHuman(vcl::Cardinal ABytes);
  /// Writes the text and a line break to the standard error when a debugger is attached (the
  /// debugger output); otherwise nothing. Returns True.
  static bool ODS(const vcl::String& AText);
  static bool ODS(vcl::Integer ANumber);
  /// `Format(format, args)` written as above; a bad format raises Format's EConvertError.
  static bool ODS(const vcl::String& AFormat, std::initializer_list<vcl::TVarRec> AArgs);
  /// Debug-only output, switched off: writes nothing, returns True.
  static bool ODSD(const vcl::String& AText) { return true; }
  static bool ODSD(vcl::Integer ANumber) { return true; }
  /// Formats the text all the same (a bad format raises), then writes nothing; returns True.
  static bool ODSD(const vcl::String& AFormat, std::initializer_list<vcl::TVarRec> AArgs);

  /// The class library's TextToFloat, except that the text made only of the decimal separator, or
  /// of "-" and the decimal separator, reads as 0 (True).
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Extended& AValue, const vcl::TFormatSettings& AFormatSettings);
  static bool TextToFloat(const vcl::Char* ABuffer, vcl::Currency& AValue, const vcl::TFormatSettings& AFormatSettings);

  // ---- processes, threads and call stacks ----

  /// Ends the process at once with the code (no clean-up of any kind).
  [[noreturn]] static void ExitProcess(vcl::Cardinal AExitCode);
  /// Ends the calling thread at once.
  [[noreturn]] static void ExitThread(vcl::Integer AExitCode);
  /// Nothing to do: a process here is not attached to a console window.
  static void FreeConsole() {}
  /// False: there are no windows to bring forward here.
  static bool ForceForegroundWindow(vcl::NativeUInt AWindow);
  /// Sets the process-wide call-stack provider (an empty one removes it).
  static void SetRetrieveCallstack(TGetCallstack AProvider);
  /// The provider's text for the calling thread's own handle (pthread_self); empty for another
  /// thread (it cannot be stopped here while its stack is read) or when no provider is set.
  static vcl::String GetCallstack(vcl::NativeUInt AThreadHandle);
  // ---- running programs, services, COM registration and performance figures ----

  /// Starts the program of the command line and returns at once, or with `AWait` when it has
  /// ended. The line is split into the program and its arguments by the Windows rules
  /// (os::Exec::SplitCommandLine) and the program started directly, never through a shell, with
  /// the caller's environment and folder. `AHide` has no effect: programs here have no window to
  /// show. True when the program was started (its exit code is not looked at); False for a blank
  /// line or a program that cannot be started. Never raises.
  static bool ExecFile(const vcl::String& ACmdLine, bool AHide, bool AWait);
  /// As above, telling the program's id in `AProcessInfo` (0 when nothing started). With
  /// `ACloseOnTerminate` the program, and whatever it starts in turn, is killed when this process
  /// ends; the program itself also when this process is killed outright (see
  /// os::Exec::TStartOptions::EndWithCaller).
  static bool ExecFile(const vcl::String& ACmdLine, bool AHide, bool AWait, PROCESS_INFORMATION& AProcessInfo,
                       bool ACloseOnTerminate);
  /// As the command-line forms, with the program and its arguments already apart (`AArgs[0]` is the
  /// program): the form for command lines whose arguments were filled from file names.
  static bool ExecFile(const std::vector<vcl::String>& AArgs, bool AHide, bool AWait);
  static bool ExecFile(const std::vector<vcl::String>& AArgs, bool AHide, bool AWait,
                       PROCESS_INFORMATION& AProcessInfo, bool ACloseOnTerminate);

  /// Runs the console program of the command line (split as ExecFile splits it) with an empty
  /// standard input and copies everything it writes to its standard output and standard error into
  /// `AOutput` (when not null; otherwise the output is read and dropped) once it has ended; waits
  /// without using the processor. `AShowWindow` has no effect. Raises vcl::Exception
  /// "Create process "<command line>" failed." when the program cannot be started (or no pipe
  /// can be made for it).
  static void RunConsoleApp(const vcl::String& ACommandLine, vcl::TStream* AOutput, bool AShowWindow);
  /// As above into a text: the bytes are decoded from QRLEncoding::ConsoleCodePage, or as UTF-8
  /// (the console text of this system) when the console has no code page of its own.
  static void RunConsoleApp(const vcl::String& ACommandLine, vcl::String& AOutput, bool AShowWindow);

  /// Asks the guard program to end the process `AProcessID` with `AExitCode` after `ATimeout`:
  /// starts "ZefaGuard.exe" from the folder of this module (never from the search path) with the
  /// arguments -KillProcess <id> -ExitCode <code> -Timeout <time-out>, not waiting, killed when this
  /// process ends first. Only the first call of the process starts a guard; later calls do nothing.
  /// A guard that cannot be started is not reported.
  static void TerminateAppByZefaGuard(vcl::Cardinal AProcessID, vcl::Integer ATimeout, vcl::Integer AExitCode);
  /// The same for the current process.
  static void TerminateAppByZefaGuard(vcl::Integer ATimeout, vcl::Integer AExitCode);
  /// The folder-qualified file name of the guard program: "ZefaGuard.exe" beside this module.
  static vcl::String ZefaGuardFileName();

  /// False: there is no service control manager on this system.
  static bool IsNTServiceRunning(const vcl::String& AServiceName);
  /// False: there is no service control manager on this system; nothing is started.
  static bool StartNTService(const vcl::String& AServiceName);

  /// COM self-registration. The library is loaded: when that fails, raises vcl::Exception
  /// "Nelze načíst "<path>" - <loader's text>", or returns the empty text with `ASilent`. Then the
  /// entry "DllRegisterServer" (raReg) or "DllUnregisterServer" (raUnreg) is looked up: missing,
  /// raises "<entry> procedura nenalezena v "<path>"" unless `ASilent`. There is no COM registry
  /// on this system, so a present entry is never called: raises (also with `ASilent`)
  /// "Call to <entry> failed in "<path>"\r\n\r\nnot available on this system". Otherwise returns
  /// "Vyvolání <entry> bylo úspěšné!". The library is released again in every case.
  static vcl::String RegisterAxLib(const vcl::String& ALibraryPath, TRegAction ARegAction, bool ASilent);

  /// Performance figures of the process `APID`, read from the system twice, 750 ms apart (the
  /// call blocks that long): CPU is the per cent of one processor the process used between the
  /// readings, WorkingSet, WorkingSetPeak and ThreadCount come from the first reading,
  /// ProcessorTime from the second; CPUTotal is the machine's load over the window times the
  /// number of processors. Values are rounded half to even. A process that does not exist leaves
  /// the per-process fields 0; CPUTotal is filled all the same. Never raises.
  static TProcInfo GetProcInfo(vcl::Int64 APID);

  /// Raises vcl::ENotImplemented "not implemented".
  [[noreturn]] static void NotImplemented();
};

/// Load-time work of this unit: registers the clean-up of the per-thread cached names.
void InitializeSystemUnit();
/// Unload-time work: unregisters it (running it for the finalising thread).
void FinalizeSystemUnit();

}  // namespace qrl
