// The folders the system lives in: the temporary folder, the user's home and the per-user
// configuration, data and cache folders, and the current folder.
//
// Every answer is read afresh from the environment (and, for the home folder, the user database),
// so a test that overrides HOME, TMPDIR or the XDG variables sees its own folders. Paths use "/".
// The temporary folder comes with its trailing "/" (as the system's temporary-path call it stands
// in for); every other folder comes without one.
#pragma once

#include "base/Types.h"

namespace os {

class Paths {
 public:
  Paths() = delete;

  /// The path delimiter of this system.
  static constexpr vcl::Char PathDelim = u'/';

  /// The temporary folder with one trailing "/": $TMPDIR when it is set to an absolute path,
  /// otherwise "/tmp/". The folder is not checked or created.
  static vcl::String TempDir();

  /// The user's home folder without a trailing "/": $HOME when it is an absolute path, otherwise
  /// the home folder of the user database's entry for the real user; empty when neither is known.
  static vcl::String HomeDir();

  /// The user's configuration folder without a trailing "/": $XDG_CONFIG_HOME when it is an
  /// absolute path (a relative one is ignored), otherwise HomeDir() + "/.config"; empty when the
  /// home folder is not known. Not created.
  static vcl::String ConfigHome();

  /// The user's data folder: $XDG_DATA_HOME, otherwise HomeDir() + "/.local/share"; rules as
  /// ConfigHome.
  static vcl::String DataHome();

  /// The user's cache folder: $XDG_CACHE_HOME, otherwise HomeDir() + "/.cache"; rules as
  /// ConfigHome.
  static vcl::String CacheHome();

  /// The current folder without a trailing "/" (except the root itself, "/"); empty when it
  /// cannot be read (for example when it has been removed).
  static vcl::String CurrentDir();
};

}  // namespace os
