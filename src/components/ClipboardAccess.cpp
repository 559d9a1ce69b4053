// Clipboard access with retries.
#include "components/ClipboardAccess.h"

#include <optional>
#include <utility>

#include "base/SysUtils.h"
#include "ui/Clipbrd.h"
#include "os/Process.h"

namespace qcl {

using vcl::String;

namespace {

Utils::TSleeper& Sleeper() {
  static Utils::TSleeper sleeper;
  return sleeper;
}

Utils::TInspector& Inspector() {
  static Utils::TInspector inspector;
  return inspector;
}

void Pause(vcl::Cardinal AMilliseconds) {
  if (Sleeper()) Sleeper()(AMilliseconds);
  else os::Process::Sleep(AMilliseconds);
}

String Hex(vcl::NativeUInt AValue) { return vcl::IntToHex(static_cast<vcl::Int64>(AValue), 1); }

String BlockerInfo(const TQvClipboardWindow& W) {
  if (W.Failed) return u"Nepodařilo se získat handle blokující schránku (" + W.ErrorText + u")";
  if (!W.Window) return u"Schránka není blokována";
  return u"Schránku blokuje okno: " + W.ClassName + u" (hwnd $" + Hex(W.Window) + u", proces " + W.ProcessImage + u")";
}

String OwnerInfo(const TQvClipboardWindow& W) {
  if (W.Failed) return u"Nepodařilo se získat vlastníka schránky (" + W.ErrorText + u")";
  if (!W.Window) return u"Schránka nemá vlastníka";
  return u"Vlastník schránky: " + W.ProcessImage + u" (hwnd $" + Hex(W.Window) + u")";
}

// The retry loop: no value on success, else the message of the last clipboard error.
std::optional<String> RetryClipboard(const std::function<void()>& AProc) {
  for (int tries = 0;;) {
    try {
      AProc();
      return std::nullopt;
    } catch (const vcl::EClipboardException& e) {
      if (++tries > 5) return e.Message();
    }
    Pause(100);
  }
}

}  // namespace

Utils::TSleeper Utils::SetSleeper(TSleeper ASleeper) { return std::exchange(Sleeper(), std::move(ASleeper)); }

Utils::TInspector Utils::SetInspector(TInspector AInspector) { return std::exchange(Inspector(), std::move(AInspector)); }

String Utils::ClipboardDiagnostics() {
  try {
    const TQvClipboardHolders holders = Inspector() ? Inspector()() : TQvClipboardHolders{};
    return u"\r\n" + BlockerInfo(holders.Blocker) + u"\r\n" + OwnerInfo(holders.Owner);
  } catch (...) {
    return String();  // the report itself never fails
  }
}

void Utils::DoClipboard(const std::function<void()>& AProc) {
  if (const std::optional<String> failure = RetryClipboard(AProc))
    throw EClipboard(u"Chyba při přístupu ke schránce: \r\n" + *failure + ClipboardDiagnostics());
}

}  // namespace qcl
