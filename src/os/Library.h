// Dynamic libraries loaded at run time: open by name, look up entry points, close.
//
// Libraries the platform loads by name (the XML parser, the SQL engine, the regular-expression
// engine) come through here under their names on this system. A failed load or look-up leaves the
// loader's text in LastError() of the calling thread, for the caller's message:
//
//   os::Library::THandle lib = os::Library::LoadLibrary(u"libexpat.so.1");
//   if (!lib) Log(os::Library::LastError());
#pragma once

#include "base/Types.h"

namespace os {

class Library {
 public:
  Library() = delete;

  /// A loaded library; nullptr stands for none.
  using THandle = void*;

  /// Loads the library `name` (a bare name is searched the system's usual way; a name with "/" is
  /// taken as a path, and one that is no regular file, such as a pipe, is refused without being
  /// opened) with its symbols resolved at once and kept local to it. Returns the handle,
  /// which the caller releases with FreeLibrary, or nullptr on failure; then LastError() gives the
  /// loader's text. Never raises. Loading an already loaded library returns it again, counted.
  static THandle LoadLibrary(const vcl::String& AName);

  /// The address of the exported symbol `name` in `library`, or nullptr when it is missing (then
  /// LastError() tells why) or `library` is nullptr.
  static void* GetProcAddress(THandle ALibrary, const vcl::String& AName);

  /// Releases one load of `library`; True on success, False for nullptr or when the loader fails
  /// (LastError() then tells why).
  static bool FreeLibrary(THandle ALibrary);

  /// The loader's text for the last failure of LoadLibrary, GetProcAddress or FreeLibrary on the
  /// calling thread; empty after a successful LoadLibrary.
  static vcl::String LastError();
};

}  // namespace os
