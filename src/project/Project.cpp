// The host program's name as the project keeps it.
#include "project/Project.h"

#include <mutex>

#include "base/SysUtils.h"
#include "os/Process.h"

namespace project {

namespace {
std::mutex gNamesLock;
vcl::String gExeName;
vcl::String gExeNameUpper;
}  // namespace

vcl::String ProjectExeName() {
  std::lock_guard guard(gNamesLock);
  return gExeName;
}

vcl::String ProjectExeNameUpper() {
  std::lock_guard guard(gNamesLock);
  return gExeNameUpper;
}

void AppendProjectExeNameUpper(vcl::StringView ASuffix) {
  std::lock_guard guard(gNamesLock);
  gExeNameUpper.append(ASuffix);
}

void InitializeProjectUnit() {
  // The program's own file (the first item of its command line, resolved by the system).
  const vcl::String exe = os::Process::GetExeName();
  const size_t slash = exe.find_last_of(u'/');
  const vcl::String name = slash == vcl::String::npos ? exe : exe.substr(slash + 1);
  std::lock_guard guard(gNamesLock);
  gExeName = name;
  gExeNameUpper = vcl::AnsiUpperCase(name);
}

void FinalizeProjectUnit() {
  std::lock_guard guard(gNamesLock);
  gExeName.clear();
  gExeNameUpper.clear();
}

}  // namespace project
