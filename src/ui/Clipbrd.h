// The clipboard of the visual layer: text in and out through the installed window system (the
// system's clipboard under Qt, a private one when headless).
//
//   vcl::Clipboard()->SetAsText(u"Příliš žluťoučký kůň");
//   if (vcl::Clipboard()->HasFormat(vcl::CF_UNICODETEXT)) text = vcl::Clipboard()->AsText();
#pragma once

#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

/// Clipboard formats the platform asks about.
constexpr Word CF_TEXT = 1, CF_UNICODETEXT = 13;

class TClipboard : public TObject {
  VCL_CLASS(TClipboard, TObject)
 public:
  /// The text on the clipboard; empty when there is none. Raises EClipboardException "Cannot open
  /// clipboard" without a window system.
  String AsText() const;
  /// Puts AValue on the clipboard; the same error without a window system.
  void SetAsText(StringView AValue);
  /// True when the clipboard holds data of AFormat (text formats only here).
  bool HasFormat(Word AFormat) const;
  /// Empties the clipboard.
  void Clear() { SetAsText(u""); }
  /// Opening and closing bracket several operations; they nest and do nothing else here.
  void Open() noexcept { ++FOpenCount; }
  void Close() noexcept {
    if (FOpenCount > 0) --FOpenCount;
  }

 private:
  Integer FOpenCount = 0;
};

VCL_DECLARE_EXCEPTION(EClipboardException, Exception);

/// The process's clipboard object.
TClipboard* Clipboard();

}  // namespace vcl
