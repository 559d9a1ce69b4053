// The process environment: reading, changing and expanding environment variables.
//
// Names are matched exactly (the environment of this system is case-sensitive). Every operation
// takes one process-wide lock, so threads that go through this class never see the environment
// half-changed (the lock is the one of os::sys); code that calls the C library's getenv/setenv
// directly is not covered by it.
//
//   os::Environment::Set(u"ZEFA_NET", u"PC7");
//   os::Environment::Expand(u"%ZEFA_NET%\\data")   // "PC7\data"
#pragma once

#include <vector>

#include "base/Types.h"

namespace os {

class Environment {
 public:
  Environment() = delete;

  /// True when the variable `name` is set (its value may be empty) and stores its value in
  /// `value`; False, with `value` cleared, when it is not set or `name` is not a valid name
  /// (empty, or containing "=" or a null character).
  static bool Get(const vcl::String& AName, vcl::String& AValue);

  /// The value of `name`; empty when it is not set (or set to the empty text).
  static vcl::String Get(const vcl::String& AName);

  /// True when `name` is set, even to the empty text.
  static bool IsSet(const vcl::String& AName);

  /// Sets `name` to `value`, replacing an earlier value. False (and nothing changed) when the name
  /// is not valid (see Get) or the value contains a null character.
  static bool Set(const vcl::String& AName, const vcl::String& AValue);

  /// Removes `name`; True when it is gone afterwards (also when it was never set), False for an
  /// invalid name.
  static bool Unset(const vcl::String& AName);

  /// The whole environment block, one "NAME=VALUE" entry per variable, in the order the process
  /// holds them.
  static std::vector<vcl::String> Block();

  /// `text` with every "%NAME%" replaced by the value of NAME, by the rules of the Windows
  /// expansion: the name runs from a "%" to the next "%"; a name that is not set stays as written,
  /// both "%" included, and the scan goes on after it; a "%" without a closing one stays as it is;
  /// "%%" names nothing and stays "%%". Values are inserted as they are, never expanded again.
  static vcl::String Expand(const vcl::String& AText);
};

}  // namespace os
