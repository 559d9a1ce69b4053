// Clipboard access with retries.
#include "components/ClipboardAccess.h"

#include <optional>
#include <utility>

#include "base/Format.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "os/Process.h"
#include "ui/Clipbrd.h"

namespace qcl {

using vcl::String;

namespace {

// Returned by reference so that SetSleeper can swap the stored function; while it is empty, Pause
// uses the thread's sleep.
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

// Failed is tested before Window: a failed question may leave Window at 0, which would otherwise
// read as a clipboard nobody blocks.
String BlockerInfo(const TQvClipboardWindow& W) {
  if (W.Failed) return vcl::Format(SClipboardBlockerUnknown, {W.ErrorText});
  if (!W.Window) return SClipboardNotBlocked;
  return vcl::Format(SClipboardBlockedBy, {W.ClassName, Hex(W.Window), W.ProcessImage});
}

String OwnerInfo(const TQvClipboardWindow& W) {
  if (W.Failed) return vcl::Format(SClipboardOwnerUnknown, {W.ErrorText});
  if (!W.Window) return SClipboardWithoutOwner;
  return vcl::Format(SClipboardOwner, {W.ProcessImage, Hex(W.Window)});
}

// The retry loop: no value on success, else the message of the last clipboard error.
std::optional<String> RetryClipboard(const std::function<void()>& AProc) {
  for (int tries = 0;;) {
    try {
      AProc();
      return std::nullopt;
    } catch (const vcl::EClipboardException& e) {
      // The first five failures each lead to a pause and another run; the sixth returns its
      // message without waiting, so the pauses requested add up to 500 ms at most.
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
    // Without an inspector both entries keep their defaults, Failed false and Window 0, which the
    // two lines report as not blocked and without owner.
    const TQvClipboardHolders holders = Inspector() ? Inspector()() : TQvClipboardHolders{};
    return u"\r\n" + BlockerInfo(holders.Blocker) + u"\r\n" + OwnerInfo(holders.Owner);
  } catch (...) {
    return String();  // the report itself never fails
  }
}

// AProc starts over on each run, so whatever it did before the exception must bear repeating.
void Utils::DoClipboard(const std::function<void()>& AProc) {
  if (const std::optional<String> failure = RetryClipboard(AProc))
    throw EClipboard(SClipboardFailed + *failure + ClipboardDiagnostics());
}

}  // namespace qcl
