// The texts the persistence backend shows the user, in one table: the errors of rows and batches,
// of descriptors and the repository, and its log lines. Texts only; the code that raises them
// fills the %s and %d placeholders (vcl::Format).
//
//   throw TError(backend::SReposNoStorage);
#pragma once

namespace backend {

/// The row buffer's errors.
inline constexpr const char16_t* SRowMinusLength = u"Problem with data - minus length beeing returned.";
inline constexpr const char16_t* SRowNotStringLength = u"Cannot return character length for not string data.";
inline constexpr const char16_t* SRowBlobAsText = u"Data typu BLOB nelze vrátit jako text";
inline constexpr const char16_t* SRowDataVersion = u"Cannot load data because of data version.";
inline constexpr const char16_t* SRowStructureDiffers = u"Cannot load data because structure is different.";
/// A column read as a type its data cannot give: the method, the column, the type asked for and the type
/// read.
inline constexpr const char16_t* SRowConvert =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze číst jako typ \"%s\", data načtená z databáze jsou typu \"%s\".";
/// As SRowConvert, for a value larger than an Integer.
inline constexpr const char16_t* SRowConvertOverflow =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze číst jako typ \"%s\", data načtená z databáze jsou typu \"%s\" a "
    u"obsahují větší hodnotu, než se vejde do typu Integer.";
/// In place of a column without a name.
inline constexpr const char16_t* SUnknownFieldName = u"<neznámý název>";
/// A batch command that changed no row or more than one.
inline constexpr const char16_t* SBatchNotOnce =
    u"Příkaz v dávce se nevykonal, záznam byl změněn jiným uživatelem.";
inline constexpr const char16_t* SBatchMoreThanOnce = u"Příkaz v dávce se vykonal více něž jednou.";
inline constexpr const char16_t* SBatchNoHeld = u"Hold command for next read not found.";
/// A persistent class without a descriptor: the class.
inline constexpr const char16_t* SNoPersistDescriptor = u"Chybí popis perzistentní třídy %s";
/// A missing SQL statement: its name.
inline constexpr const char16_t* SNoSQLStatement = u"Chybí příkaz SQL %s";
/// Parameters of an entity operation that name another object: their object id, the operation's.
inline constexpr const char16_t* SObjIdTwice = u"Parametry patří objektu %s, operace objektu %s";
/// An object the database does not hold: its persistent class and identifier.
inline constexpr const char16_t* SObjectNotFound = u"Objekt nenalezen. PersistCLSID: %s, OID: %s";
inline constexpr const char16_t* SRowChangedByOther = u"Záznam byl změněn jiným uživatelem";
/// An extra field whose name is not valid: the name.
inline constexpr const char16_t* SInvalidExtraFieldName = u"Neplatný název doplňkového pole: \"%s\"";
/// A statement without its parameters: its name.
inline constexpr const char16_t* SNoSQLParams = u"Chybí parametry příkazu SQL %s";
inline constexpr const char16_t* SDescriptorNotRooted =
    u"Deskriptor, který podporuje cizojazyčné verze, musí mít nastaveno ROOT jako DefaultRootKey";
inline constexpr const char16_t* SDescriptorCrateNil = u"Přepravka je nil!";
/// The log line when a client ends: its key.
inline constexpr const char16_t* SLogClientEnded = u"Ukončen klient %s";
/// The log line when the repository is instrumented.
inline constexpr const char16_t* SLogReposInstrumented = u"Instrumentace repozitoře";
/// An action that a persistent class does not have: the class and the action's number.
inline constexpr const char16_t* SNoClassAction = u"Neexistující akce třídy %s (%d)";
/// An action that a persistent object does not have: the class and the action's number.
inline constexpr const char16_t* SNoObjectAction = u"Neexistující akce objektu %s (%d)";
inline constexpr const char16_t* SReposNoStorage = u"Relace nemá úložiště repozitáře.";
/// Before the path of a repository key that cannot be opened or deleted.
inline constexpr const char16_t* SReposKeyNotOpened = u"Nepodařilo se otevřít klíč v repozitoři: ";
inline constexpr const char16_t* SReposKeyNotDeleted = u"Nepodařilo se smazat klíč v repozitoři: ";
/// A repository key that cannot be opened: the key and the reason.
inline constexpr const char16_t* SCannotOpenKey = u"Nejde otevřít klíč %s.\r\n%s";
/// A descriptor written to by a client in another language: the descriptor's class.
inline constexpr const char16_t* SDescriptorNoNonNativeWrite =
    u"Descriptor %s nepodporuje zápis v režimu cizojazyčného klienta";
/// The properties a descriptor cannot store: the property (and the class of its object).
inline constexpr const char16_t* SDescriptorObjectPropertyNil = u"Objektová vlastnost %s je nil!";
inline constexpr const char16_t* SDescriptorObjectTypeUnsupported =
    u"Typ %s objektové vlastnosti %s není podporován!";
inline constexpr const char16_t* SDescriptorPropertyTypeUnsupported = u"Properta %s je nepodporovaného typu!";

}  // namespace backend
