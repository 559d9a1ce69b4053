// The core library's everyday text helpers: CFxString, the global routines for texts, folders,
// Booleans, integers and conditionals, and the text form of object identifiers (OIDs).
//
// Folder routines add and expect this system's path delimiter "/": AddBackslash("/data") is
// "/data/", JoinPath({"/base", "", "dir/", "file"}) is "/base/dir/file".
//
// An OID is ten characters over "0-9A-Z": a base-36 counter written least significant digit first
// and padded with "0" to eight characters, then a two-character site code ("01000000AB" is counter
// 36 of site "AB"). The reserved sites "~~" and "##" write "~" or "#" and nine digits most
// significant first ("~000000011" is 37). The empty OID is "0000000000".
//
// Nothing here keeps state; every routine may be called from any thread.
#pragma once

#include <initializer_list>
#include <span>

#include "vcl/Types.h"

namespace core {

// ---- Folders -----------------------------------------------------------------------------------

/// `APath` with "/" appended unless it already ends with one; an empty path becomes "/".
vcl::String AddBackslash(vcl::StringView APath);
/// The same as AddBackslash.
vcl::String IncludeBackslash(vcl::StringView APath);
/// `APath` without its last character when that is "/".
vcl::String ExcludeBackslash(vcl::StringView APath);
/// `AFolder` trimmed of blanks and control characters; when not empty, with AddBackslash.
vcl::String NormalizeFolder(vcl::StringView AFolder);
/// The non-blank parts in order, with AddBackslash applied to the text so far before each part
/// after the first written one. Blank parts (empty or only blanks) are skipped.
vcl::String JoinPath(std::span<const vcl::String> AParts);
vcl::String JoinPath(std::initializer_list<vcl::String> AParts);

/// Creates a new empty file of unique name in the system's temporary folder; True with
/// `AFileName` set to its full name, False when it cannot be created.
bool CreateTempFile(vcl::String& AFileName);

}  // namespace core
