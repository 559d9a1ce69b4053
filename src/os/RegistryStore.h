// The registry store: a small per-user store of keys and typed values in an INI-form file,
// standing in for the current user's branch of the Windows registry.
//
// Keys are backslash paths ("\Software\Zefa Software\Qorva"; leading, trailing and doubled
// backslashes do not count) and become the file's sections. Values are strings, 32-bit integers
// (DWORD) or bytes; the name "" is the key's default value. Key and value names are compared
// without regard to case, and keep the case they were first written with. A key exists when it
// has a section or any key below it has one.
//
// The file, UTF-8:
//
//   [Software\Zefa Software\Qorva]
//   "Development"="A"
//   "SelectedStyleIndex"=dword:00000003
//   "Blob"=hex:01,02,ff
//   @="the default value"
//
// Strings escape "\" "\"" and control characters ("\n", "\r", "\t", "\xHH"). Lines the store does
// not understand (comments starting with ";" or "#", anything malformed) are kept as they are when
// the file is written again; of two values of one name in one key the later counts.
//
// Every read loads the file afresh, so a change made by another process is seen at once. Every
// change reads, changes and writes the whole file under an exclusive lock on "<file>.lock" (so
// writers in several processes and threads do not lose each other's changes) and puts the new
// file in place by renaming a completed temporary file: a reader sees the old file or the new one,
// never a part.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"

namespace os {

/// The type of a stored value.
enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

class RegistryStore {
 public:
  /// A store kept in the file `fileName`. Nothing is read or created until it is used.
  explicit RegistryStore(vcl::String AFileName);

  /// The file of the user's store: $QORVA_REGISTRY when set and not empty, otherwise
  /// Paths::ConfigHome() + "/qorva/registry.ini"; empty when neither is known.
  static vcl::String DefaultPath();

  /// The store's file.
  const vcl::String& FileName() const { return FFileName; }

  // --- reading: a missing file is an empty store; an unreadable one, or a name that is no plain
  //     file (a folder, a pipe), raises vcl::EOSError -----------------------------------------

  /// True when the key exists (the root key "" always does).
  bool KeyExists(const vcl::String& AKey) const;
  /// True when the key holds a value of that name.
  bool ValueExists(const vcl::String& AKey, const vcl::String& AName) const;
  /// The type of the value, rdUnknown when it does not exist.
  TRegDataType GetDataType(const vcl::String& AKey, const vcl::String& AName) const;
  /// True, with the text in `value`, when the value exists and is a string; otherwise False and
  /// `value` cleared.
  bool ReadString(const vcl::String& AKey, const vcl::String& AName, vcl::String& AValue) const;
  /// True, with the number in `value`, when the value exists and is an integer; otherwise False
  /// and `value` 0.
  bool ReadInteger(const vcl::String& AKey, const vcl::String& AName, uint32_t& AValue) const;
  /// True, with the bytes in `value`, when the value exists and is binary; otherwise False and
  /// `value` cleared.
  bool ReadBinary(const vcl::String& AKey, const vcl::String& AName, vcl::TBytes& AValue) const;
  /// The names of the keys directly below `key`, in the order of the file.
  std::vector<vcl::String> GetKeyNames(const vcl::String& AKey) const;
  /// The names of the values of `key`, in the order of the file.
  std::vector<vcl::String> GetValueNames(const vcl::String& AKey) const;

  // --- changing: each raises vcl::EOSError when the file cannot be written (nothing changed
  // then), vcl::EArgumentException for the root key or a name holding a line break or a null ----

  /// Creates the key (and so its parents) when it does not exist.
  void CreateKey(const vcl::String& AKey);
  /// Stores a string value, replacing any value of that name.
  void WriteString(const vcl::String& AKey, const vcl::String& AName, const vcl::String& AValue);
  /// Stores an integer value, replacing any value of that name.
  void WriteInteger(const vcl::String& AKey, const vcl::String& AName, uint32_t AValue);
  /// Stores a binary value, replacing any value of that name.
  void WriteBinary(const vcl::String& AKey, const vcl::String& AName, const vcl::TBytes& AValue);
  /// Deletes the value; True when it existed.
  bool DeleteValue(const vcl::String& AKey, const vcl::String& AName);
  /// Deletes the key with all its values and every key below it; True when it existed.
  bool DeleteKey(const vcl::String& AKey);

 private:
  vcl::String FFileName;
};

}  // namespace os
