// The texts the base library shows the user, in one table: the errors of loading shared libraries.
// Texts only; the code that raises them fills the %s placeholders (vcl::Format).
//
//   throw vcl::ELibraryNotLoaded(vcl::Format(vcl::SLibraryNotOpened, {name, reason}));
#pragma once

namespace vcl {

/// A shared library that cannot be loaded: its name and the system's reason.
inline constexpr const char16_t* SLibraryNotOpened = u"Nepodařilo se otevřít sdílenou knihovnu \"%s\":\r\n%s";
/// A procedure missing from a loaded library: the procedure, the library and the system's reason.
inline constexpr const char16_t* SLibraryProcedureNotFound =
    u"Nepodařilo se nalézt proceduru \"%s\" v knihovně \"%s\":\r\n%s";
/// The reasons when the system gives none: no library named, the library or the procedure missing.
inline constexpr const char16_t* SLibraryNameMissing = u"chybí název knihovny";
inline constexpr const char16_t* SLibraryCannotLoad = u"knihovnu nelze načíst";
inline constexpr const char16_t* SLibraryProcedureMissing = u"procedura chybí";

}  // namespace vcl
