// Clipboard access with retries. The clipboard can be held open by one window at a time, and other
// programs (clipboard managers, remote-desktop clients) often hold it for a moment. Utils::DoClipboard
// runs a clipboard operation and, while the clipboard cannot be opened (the clipboard's
// EClipboardException), tries again up to 6 times in all, 100 ms apart; when it still fails it
// raises EClipboard with a Czech message naming the window and process that hold the clipboard and
// the process that owns its content, so that a support case can be solved from the message alone.
//
//   qcl::Utils::DoClipboard([&] { vcl::Clipboard()->SetAsText(text); });
//
// The pause and the question who holds the clipboard are injectable (SetSleeper, SetInspector):
// the window systems here cannot tell who holds the clipboard, so by default it counts as neither
// blocked nor owned. Meant for the main thread; keeps no state between calls.
#pragma once

#include <functional>

#include "base/Exceptions.h"
#include "base/Types.h"

namespace qcl {

/// The failure of Utils::DoClipboard.
class EClipboard : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EClipboard"; }
};

/// A window that holds the clipboard open or owns its content, as the inspector reports it.
struct TQvClipboardWindow {
  /// The question failed: ErrorText is the system's text for it.
  bool Failed = false;
  vcl::String ErrorText;
  /// The window (0: none), its class name and the executable of its process (each may be empty).
  vcl::NativeUInt Window = 0;
  vcl::String ClassName;
  vcl::String ProcessImage;
};

struct TQvClipboardHolders {
  TQvClipboardWindow Blocker;  ///< the window that holds the clipboard open
  TQvClipboardWindow Owner;    ///< the window that owns the clipboard's content
};

class Utils {
 public:
  Utils() = delete;
  using TSleeper = std::function<void(vcl::Cardinal AMilliseconds)>;
  using TInspector = std::function<TQvClipboardHolders()>;

  /// Runs AProc; while it raises EClipboardException it runs again after a pause of 100 ms, at
  /// most 6 runs in all. Raises EClipboard "Chyba při přístupu ke schránce: " CR LF <the last
  /// error's message> CR LF <who blocks> CR LF <who owns> when every run failed so; any other
  /// exception of AProc passes at once, unchanged.
  static void DoClipboard(const std::function<void()>& AProc);
  /// Replaces the pause between runs (the thread's sleep at first); null restores it. Returns the
  /// one before.
  static TSleeper SetSleeper(TSleeper ASleeper);
  /// Replaces the question who holds the clipboard (nobody at first); null restores it. Returns
  /// the one before.
  static TInspector SetInspector(TInspector AInspector);
  /// The two diagnostic lines after a line break, as DoClipboard reports them; empty when the
  /// inspector raises.
  static vcl::String ClipboardDiagnostics();
};

}  // namespace qcl
