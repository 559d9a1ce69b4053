// Facts and services of Windows that have no meaning on this system, answered in one place.
//
// Code above the seam that stands in for a Windows call without a counterpart here asks this
// class, so every such answer is documented once and can be found by name. Each answer is the
// one the original gives when the system cannot tell: False, 0 or the empty text. None raises.
#pragma once

#include <cstdint>

#include "base/Types.h"

namespace os {

class WindowsOnly {
 public:
  WindowsOnly() = delete;

  /// The text for messages about a service of this kind.
  static constexpr const char16_t* NotAvailableText = u"not available on this system";

  /// Windows services: there is no service control manager. Always False.
  static bool IsServiceRunning(const vcl::String& AServiceName) { return false; }
  /// Windows services: nothing is started. Always False.
  static bool StartService(const vcl::String& AServiceName) { return false; }

  /// COM self-registration of a library: there is no COM registry. Always False.
  static bool RegisterComServer(const vcl::String& ALibraryPath, bool AUnregister) { return false; }

  /// Performance figures through WMI: not available; Process::GetProcessFigures and
  /// Process::GetSystemProcessorTimes give the same figures from the system. Always False.
  static bool WmiAvailable() { return false; }

  /// Seconds since the user's last keyboard or mouse input: no desktop input is known. Always 0.
  static uint32_t SecondsSinceLastInput() { return 0; }

  /// The Windows version: always the unknown version, 0.
  static int32_t WindowsVersion() { return 0; }

  /// The command line of the default web browser from the registry: always empty.
  static vcl::String DefaultBrowserCommand() { return vcl::String(); }

  /// The Windows domain of the user's access token: there is none. Always False, outputs cleared.
  static bool GetDomainAndUser(vcl::String& AUser, vcl::String& ADomain, vcl::String& ADomainId) {
    AUser.clear();
    ADomain.clear();
    ADomainId.clear();
    return false;
  }

  /// The console's OEM code page from the registry: not available. Always 0.
  static uint32_t OemCodePage() { return 0; }

  /// Simulated keystrokes sent to the focused window: nothing is sent. Always False.
  static bool SendKeys(const vcl::String& AKeys) { return false; }

  /// Printers of the Windows print spooler: none are known. Always False.
  static bool PrintersAvailable() { return false; }
};

}  // namespace os
