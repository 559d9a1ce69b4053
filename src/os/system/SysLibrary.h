// The system's loader: shared libraries loaded by name, their symbols, and the symbols that come
// after the calling object in the loader's search order.
//
// A failure leaves the loader's text for the calling thread, read once by LoaderError.
//
//   void* lib = os::sys::OpenLibrary("libz.so.1");
//   if (!lib) Report(os::sys::LoaderError());
#pragma once

#include <string>

namespace os::sys {

/// Loads the library `name` (a bare name is searched the system's usual way, a name with "/" is a
/// path) with its symbols bound at once and kept local to it; null on failure. Loading a loaded
/// library returns it again, counted.
void* OpenLibrary(const char* AName) noexcept;

/// The address of the symbol `name` in `library`; null when it is missing.
void* LibrarySymbol(void* ALibrary, const char* AName) noexcept;

/// Releases one load of `library`; False when the loader fails.
bool CloseLibrary(void* ALibrary) noexcept;

/// The definition of `name` that follows the calling program or library in the loader's search
/// order (for an entry that wraps the same entry of another library); null when there is none.
/// The seam is linked statically, so the calling object is the program or library that holds the
/// caller.
void* NextSymbol(const char* AName) noexcept;

/// The first definition of `name` in the loader's global search order; null when there is none.
void* GlobalSymbol(const char* AName) noexcept;

/// The loader's text for the calling thread's last failure of this unit's operations, cleared by
/// the reading; empty when there is none.
std::string LoaderError();

/// What the loader knows of an address: the file of the loaded object holding it and the nearest
/// exported symbol below it.
struct AddressInfo {
  const char* FileName = nullptr;    ///< the object's file, as the loader holds it; may be empty
  const void* FileBase = nullptr;    ///< the address the object is loaded at
  const char* SymbolName = nullptr;  ///< the symbol's (mangled) name; null when none is known
  const void* SymbolAddress = nullptr;
};

/// Fills `info` for `address`; False when no loaded object holds it. The texts live as long as
/// the object stays loaded.
bool DescribeAddress(const void* AAddress, AddressInfo& AInfo) noexcept;

}  // namespace os::sys
