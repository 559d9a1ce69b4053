// The texts the runtime library shows the user, in one table: the errors of encodings, regular
// expressions, hexadecimal conversions, libraries, the application context and the type registry,
// the assertions of the collections, and its log lines. Texts only; the code that raises them
// fills the %s and %d placeholders (vcl::Format).
//
//   throw qrl::EQvRegex(qrl::SRegexMissing);
#pragma once

namespace qrl {

/// The collections' assertions: the collection's class name and the element type.
inline constexpr const char16_t* SQvCollectionsDuplicateItem =
    u"Pokus o přidání duplicitní položky do %s<%s> seznamu.";
/// "Attempt to free a locked list": arguments the collection's class name and the element type.
inline constexpr const char16_t* SQvCollectionsFreeLocked = u"Pokus o uvolnění zamknutého %s<%s> seznamu.";
inline constexpr const char16_t* SInvalidHexChars = u"Řetězec obsahuje neplatné hexadecimální znaky.";
/// A hash algorithm the unit does not know: its number.
inline constexpr const char16_t* SUnsupportedHashAlgorithm = u"Nepodporovaný algoritmus(%d)";
/// An output buffer of the wrong size: the size expected and the size given.
inline constexpr const char16_t* SOutputBufferIncompatible =
    u"Výstupní buffer není kompatibilní. Očekává se %d bajtů, ale je %d.";
inline constexpr const char16_t* SHexNumberTooLarge = u"Zakódované číslo má větší rozsah než cardinal.";
/// The log line of the program's start: its parameters.
inline constexpr const char16_t* SLogCommandLine =
    u"Aplikace byla spuštěna z příkazové řádky s těmito parametry: %s";
inline constexpr const char16_t* SPreambleNoStream = u"Nelze zapsat preamble do nevytvořeného streamu.";
inline constexpr const char16_t* SPreambleNotAtStart =
    u"Pro zápis preamble musí být stream nastaven na pozici 0.";
inline constexpr const char16_t* SSpecialFolderError =
    u"Chyba při volání winapi funkce SHGetSpecialFolderLocation";
inline constexpr const char16_t* SRegexMissing = u"Není zadaný regulární výraz";
/// A regular expression that failed to run: the library's reason.
inline constexpr const char16_t* SRegexFailed = u"Chyba při provádění regulárního výrazu (%s)";
/// The regular expression's calls that need a match found before.
inline constexpr const char16_t* SRegexStartNeedsMatch =
    u"Aktualizace nového počátku vyhledávání je možná jen po předchozím nalezení shody";
inline constexpr const char16_t* SRegexGroupsNeedMatch =
    u"Zjištění počtu nalezených skupin je možné po předchozím nalezení shody";
inline constexpr const char16_t* SRegexReplaceNeedsMatch =
    u"Pro nahrazení je vyžadováno předchozí nalezení shody";
/// A library that cannot be loaded: its name and the system's reason.
inline constexpr const char16_t* SLibraryNotLoaded = u"Nelze načíst \"%s\" - %s";
/// A procedure missing from a library: the procedure and the library.
inline constexpr const char16_t* SLibraryProcNotFound = u"%s procedura nenalezena v \"%s\"";
/// A procedure of a library called: the procedure.
inline constexpr const char16_t* SLibraryProcCalled = u"Vyvolání %s bylo úspěšné!";
/// The application context's refusals: the add-in named.
inline constexpr const char16_t* SContextDisposed =
    u"Operace není proveditelná, protože instance již uvolnila své zdroje!";
inline constexpr const char16_t* SAddInIsContext = u"Doplněk %s je aplikační kontext.";
inline constexpr const char16_t* SAddInNotRegistered = u"Doplněk %s není zaregistrovaný.";
inline constexpr const char16_t* SAddInAlreadyRegistered = u"Doplněk %s je již zaregistrovaný.";
inline constexpr const char16_t* SAddInInParent = u"Doplněk %s obsahuje rodičovský kontext.";
inline constexpr const char16_t* SAddInDependence = u"Inicializace vyžaduje doplněk %s.";
/// A log put under a group that is the log itself or belongs to it.
inline constexpr const char16_t* SLogSuperiorCycle = u"Log %s nelze zařadit pod log %s, který patří pod něj.";
inline constexpr const char16_t* SAddInCycle =
    u"Inicializace doplňku %s vyžaduje jej samotný (kruhová závislost).";
/// The message of a change refused during an enumeration.
inline constexpr const char16_t* SQvHashSetChangedWhileIterating =
    u"Nelze měnit položky v průběhu iterace.\r\nBylo nalezeno problematické místo v programu.\r\n\r\n"
    u"Prosím zavolejte na zákaznickou podporu a sdělte jí, při jaké operaci došlo k této chybě.\r\n\r\n"
    u"Zobrazení této chyby souvisí s úpravou provedenou v Bug (id=69133), která zabezpečuje "
    u"konzistenci dat průběhu iterace.";
/// The type registry's refusals: the type named.
inline constexpr const char16_t* SIOCEmptyTypeName = u"Název musí být vyplněn!";
inline constexpr const char16_t* SIOCNilProc = u"Proc pro typ %s musí být předána!";
inline constexpr const char16_t* SIOCAlreadyRegistered = u"Druhá registrace třídy %s!";
inline constexpr const char16_t* SIOCNotRegistered = u"Třída %s nebyla registrována!";
/// An object used after its release, by the script's Free or otherwise.
inline constexpr const char16_t* SARCUseAfterScriptingFree =
    u"Objekt je použit poté, co se na něm ve skriptingu zavolala metoda Free";
inline constexpr const char16_t* SARCUseAfterRelease = u"Objekt je použit po svém uvolnění";
/// A conversion to a variant type it cannot give: the type's number.
inline constexpr const char16_t* SARCUnsupportedCastTo =
    u"Konverze z variant ARC typu do variant typu %0:d není podporovaná";
/// An encoding that cannot be made: its code page or name, and the reason.
inline constexpr const char16_t* SEncodingCodePageNotCreated =
    u"Není možné vytvořit třídu pro kódovou stránku %s. [%s]";
inline constexpr const char16_t* SEncodingNameNotCreated =
    u"Není možné vytvořit třídu pro kódování \"%s\". [%s]";
/// Before the library's code when a text cannot be normalized.
inline constexpr const char16_t* SNormalizationFailed = u"Chyba při normalizaci řetězce, kód: ";

/// The log line of a printer index outside the list: the count of printers and a line break.
inline constexpr const char16_t* SLogPrinterIndexOutOfRange =
    u"PrinterIndex je mimo rozsah, Printers.Count = %d%s";
}  // namespace qrl
