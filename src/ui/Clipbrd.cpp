/*
 * Passes clipboard text to and from the installed window system; reading and writing raise an
 * error without one.
 */
#include "ui/Clipbrd.h"

#include "ui/WindowSystem.h"

namespace vcl {

namespace {
IWindowSystem& RequireSystem() {
  IWindowSystem* ws = WindowSystem();
  if (!ws) throw EClipboardException(u"Cannot open clipboard");
  return *ws;
}
}  // namespace

String TClipboard::AsText() const { return RequireSystem().ClipboardText(); }

void TClipboard::SetAsText(StringView AValue) { RequireSystem().SetClipboardText(AValue); }

// Without a window system this answers False instead of raising, and empty text counts as no text.
bool TClipboard::HasFormat(Word AFormat) const {
  IWindowSystem* ws = WindowSystem();
  return ws && (AFormat == CF_TEXT || AFormat == CF_UNICODETEXT) && ws->HasClipboardText() && !ws->ClipboardText().empty();
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace vcl
