// Command-line switches and the start-up entries.
#include "runtime/QRLCommandLine.h"

#include <atomic>
#include <string>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/Process.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvLogs.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

// Borrowed, not owned. The atomic covers the exchange of the pointer, not the vector behind it,
// which must stay unchanged while it is set.
std::atomic<const std::vector<vcl::String>*> gParamsOverride{nullptr};

std::vector<vcl::String> ReadProcessParams() {
  std::string bytes;
  try {
    bytes = os::FileSys::ReadFile(u"/proc/self/cmdline");
  } catch (const std::exception&) {
    // No arguments can be read: the program has none for us.
  }
  std::vector<vcl::String> args;
  // The system ends each argument with a zero byte, so "host\0-a\0" gives "host" and "-a". An
  // empty argument is kept as an empty string.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    // A last argument without its zero byte runs to the end of the data.
    if (end == std::string::npos) end = bytes.size();
    args.push_back(vcl::Utf8ToString(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());  // the program itself
  return args;
}

// The text after the switch prefix, or false when the parameter is not a switch.
bool SwitchBody(const vcl::String& AParam, vcl::StringView& ABody) {
  if (AParam.size() < 2) return false;
  // Two dashes are tested before one; otherwise "--debug" would give the body "-debug".
  if (AParam[0] == u'-' && AParam[1] == u'-') {
    ABody = vcl::StringView(AParam).substr(2);
    return true;
  }
  if (AParam[0] == u'-' || AParam[0] == u'/') {
    ABody = vcl::StringView(AParam).substr(1);
    return true;
  }
  return false;
}

}  // namespace

std::vector<vcl::String> CmdLineParams() {
  if (const auto* params = gParamsOverride.load()) return *params;
  return ReadProcessParams();
}

void SetCmdLineParams(const std::vector<vcl::String>* AParams) { gParamsOverride.store(AParams); }

bool HasCmdLineSwitch(vcl::StringView ASwitch) {
  for (const vcl::String& param : CmdLineParams()) {
    vcl::StringView body;
    // The whole body must match, so "-conn:Demo" does not count as the switch "conn".
    if (SwitchBody(param, body) && vcl::SameText(body, ASwitch)) return true;
  }
  return false;
}

vcl::String CmdLineSwitchValue(vcl::StringView ASwitch) {
  for (const vcl::String& param : CmdLineParams()) {
    vcl::StringView body;
    // The length is tested first, so that the substr below yields a piece as long as ASwitch.
    if (!SwitchBody(param, body) || body.size() < ASwitch.size()) continue;
    if (!vcl::SameText(body.substr(0, ASwitch.size()), ASwitch)) continue;
    vcl::StringView rest = body.substr(ASwitch.size());
    // One separator is dropped and a second belongs to the value: "-conn:=x" gives "=x".
    if (!rest.empty() && (rest[0] == u':' || rest[0] == u'=')) rest.remove_prefix(1);
    // Copied into a string because the view points into the parameter list, which is gone after
    // the return.
    return vcl::String(rest);
  }
  return vcl::String();
}

vcl::String QRLPackagePath() {
  // The address of this very function identifies the module, so a shared library gets its own
  // folder and not that of the host program.
  const vcl::String module = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&QRLPackagePath));
  const size_t slash = module.rfind(u'/');
  // The slash is kept by the + 1: "/opt/x/lib.so" gives "/opt/x/".
  return slash == vcl::String::npos ? vcl::String(u"/") : module.substr(0, slash + 1);
}

void InitializeCommandLineUnit() {
  // Nothing is looked up for a system log that writes nothing.
  if (!SysLog || !SysLog->Active()) return;
  vcl::String joined;
  for (const vcl::String& param : CmdLineParams()) {
    if (!joined.empty()) joined += u' ';
    joined += param;
  }
  joined = vcl::Trim(joined);
  // Without parameters this entry is left out, while the one with the folders is still written.
  if (!joined.empty()) CFxLog::LogFmt(SysLog, llSystem, SLogCommandLine, {joined});
  CFxLog::LogFmt(SysLog, llSystem, u"%sQRLPackagePath: %sCurrent directory: %s",
                 {u"\r\n", QRLPackagePath() + u"\r\n", QRLSystem::GetCurrentDir() + u"\r\n"});
}

}  // namespace qrl
