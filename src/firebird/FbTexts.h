// The messages the Firebird backend shows the user, in one table: what its commands, connections
// and sessions raise. Texts only; the code that raises them fills the %s and %d placeholders
// (vcl::Format).
//
//   throw core::QvError(fbdb::SNoTransaction);
#pragma once

namespace fbdb {

/// A parameter of an SQL command has no value: the parameter's name.
inline constexpr const char16_t* SMissingParam = u"Chybí hodnota parametru %s příkazu SQL";
/// A column was read while the command has no current row.
inline constexpr const char16_t* SNotOpened = u"Příkaz SQL nemá žádný aktuální řádek";
/// A column of a type the backend cannot read: the column's name and the engine's type number.
inline constexpr const char16_t* SUnsupportedType = u"Nepodporovaný typ sloupce %s (%d)";
/// A text parameter longer than its column: the parameter's name.
inline constexpr const char16_t* STextTooLong = u"Hodnota parametru %s je příliš dlouhá";
/// A date or time parameter outside the database's calendar (1 January 1 to 31 December 9999): the
/// parameter's name.
inline constexpr const char16_t* SDateOutOfRange = u"Hodnota parametru %s je mimo rozsah data a času databáze";
/// The object id sequence gave a value outside 1 … 36^10 − 1, which no ten-digit id stands for: the
/// value.
inline constexpr const char16_t* SOIDOutOfRange =
    u"Posloupnost identifikátorů objektů vydala hodnotu %s, pro kterou nelze vytvořit identifikátor";
/// A session was asked for a connection it does not know: the connection's name.
inline constexpr const char16_t* SUnknownConnection = u"Neznámé připojení k databázi %s";
/// A transaction was started while one runs.
inline constexpr const char16_t* STransactionActive = u"Transakce již probíhá";
/// A transaction was committed or rolled back while none runs.
inline constexpr const char16_t* SNoTransaction = u"Žádná transakce neprobíhá";
/// Rows of a select were asked for after the transaction it was run in had ended.
inline constexpr const char16_t* SCursorTransactionEnded =
    u"Transakce, ve které byl příkaz SQL spuštěn, skončila; další řádky z něj nelze načíst. Spusťte příkaz znovu.";
/// The database file went away under an open transaction: the file's path.
inline constexpr const char16_t* SDatabaseFileGone =
    u"Soubor databáze \"%s\" byl smazán nebo nahrazen; změny transakce nelze uložit.";

}  // namespace fbdb
