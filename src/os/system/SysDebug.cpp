// What a debugging aid asks of the system.
#include "os/system/SysDebug.h"

#include <fstream>
#include <string>

namespace os::sys {

bool DebuggerAttached() noexcept {
  try {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  } catch (const std::exception&) {
    // An unreadable status tells of no tracer.
  }
  return false;
}

}  // namespace os::sys
