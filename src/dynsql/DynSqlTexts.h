// The texts the data sets and the SQL builders show the user, in one table: the questions and
// warnings of editing records, the errors of saving them, of the tokenizers and of the extended
// search. Texts only; the code that raises them fills the %s and %d placeholders (vcl::Format).
//
//   core::ShowMessageEx(dynsql::SWarningCaption, dynsql::SFieldChangeNotAllowed, ...);
#pragma once

namespace dynsql {

/// A symbol the grammar does not know: the symbol, the line, the column and the text around it.
inline constexpr const char16_t* STokenUnknown = u"Neznámý symbol \"%s\" - řádek %d, sloupec %d\r\n\r\n%s";
/// A symbol where none was expected: the symbol, its value, the line, the column and the text around it.
inline constexpr const char16_t* STokenUnexpected =
    u"Symbol \"%s\" s hodnotou \"%s\" nebyl očekáván - řádek %d, sloupec %d.\r\n\r\n%s";
/// Another symbol than the one expected: the expected symbol, the symbol found, its value, the line, the
/// column and the text around it.
inline constexpr const char16_t* STokenOtherExpected =
    u"Byl očekáván symbol \"%s\", ale byl vrácen symbol \"%s\" s hodnotou \"%s\" - řádek %d, sloupec %d.\r\n\r\n%s";
/// The extended search of a condition failed: the reason.
inline constexpr const char16_t* SFullTextCondition = u"Chyba v rozšířené syntaxi hledání (%s)";
/// The extended search's syntax errors: the words around the fault.
inline constexpr const char16_t* SFullTextIncomplete = u"Výraz je neúplný nebo nesouhlasí počet závorek";
inline constexpr const char16_t* SFullTextModifier =
    u"Chyba ve výrazu, za %s musí následovat slovo bez mezer.";
inline constexpr const char16_t* SFullTextOrder = u"Chyba ve výrazu, %s nemůže následovat za %s.";
inline constexpr const char16_t* SFieldToParamsFailed = u"Chyba při převodu pole do parametrů";
inline constexpr const char16_t* SRowBufferTooLarge =
    u"Byla překročena max. velikost alokované paměti pro řádek dat";
inline constexpr const char16_t* SUnknownDataSetState = u"Neznámý stav datasetu při volání GetFieldData";
/// After the reason a record cannot be saved.
inline constexpr const char16_t* SRecordCannotBeSaved = u"Záznam nelze uložit.";
inline constexpr const char16_t* SWarningCaption = u"Upozornění";
inline constexpr const char16_t* SFieldChangeNotAllowed = u"Změna hodnoty některých položek není povolena.";
/// A record refused without a reason.
inline constexpr const char16_t* SObjectCannotBeSaved =
    u"Objekt nesplňuje podmínky pro uložení. Konkrétní příčinu není možné v tuto chvíli specifikovat.";
/// After the warnings about deleting a record.
inline constexpr const char16_t* SDeleteAnyway = u"\r\nChcete záznam přesto smazat?";
/// After the reasons a record cannot be deleted.
inline constexpr const char16_t* SRecordCannotBeDeleted = u"\r\nZáznam nelze smazat.";
/// A data dataset asked for its rows' monikers holds a row that has none.
inline constexpr const char16_t* SNotAMonikerRow = u"Řádek datasetu není objekt s monikerem.";
/// After the warnings about saving a record.
inline constexpr const char16_t* SSaveAnyway = u"Chcete záznam přesto uložit?";
inline constexpr const char16_t* SSortByObjectKeyMultiField =
    u"Nelze třídit přes více položek pomocí klíče na business objektu";
/// A key the package's data set has no definition of: the key.
inline constexpr const char16_t* SSortKeyNotFound =
    u"Definice klíče %s nebyla nelezena, klíč nelze přidat do package datasetu.";
/// A field whose change the object refuses: the field, the field again and the reason.
inline constexpr const char16_t* SFieldChangeRefused =
    u"Změna hodnoty \"%s\" není povolena nebo není povolena změna jiné hodnoty, "
    u"která se změní po změně položky \"%s\".\r\n%s";
/// A failed save reloaded the record and lost the user's changes.
inline constexpr const char16_t* SChangesLostReloaded =
    u"\r\nPřípadné vámi provedené změny nebylo možno uložit. Záznam byl znovu načten (obnoven dle aktuálního "
    u"stavu v databázi), tudíž vámi provedené změny byly zapomenuty. Nyní můžete v editaci pokračovat, "
    u"požadované změny zadat znovu a pokusit se záznam znovu uložit anebo celou editaci zrušit.";
/// A record that cannot be read again after a failed save: the reason.
inline constexpr const char16_t* SRecordNotRefreshed =
    u"Data nebylo možné občerstvit. Záznam byl pravděpodobně smazán jiným "
    u"uživatelem. Doporučujeme vám ukončete editaci a občerstvit agendu.\r\n%s";
/// A failed save's message with what the saving reported: the message and the report.
inline constexpr const char16_t* SSaveMessages = u"%s\r\n\r\nHlášení získané během ukládání:\r\n%s";
inline constexpr const char16_t* SInformationCaption = u"Informační sdělení";
/// The record under edit was changed by another user and is read again.
inline constexpr const char16_t* SRecordChangedByOther =
    u"Editovaný záznam byl změněn jiným uživatelem a již není platný.\r\n\r\n"
    u"Záznam bude před editací občerstven.";
inline constexpr const char16_t* SErrorCaption = u"Chyba";
/// The record under edit is gone, probably deleted by another user.
inline constexpr const char16_t* SRecordNotFound =
    u"Záznam nenalezen. Je možné, že jej smazal jiný uživatel.\r\nDoporučujeme občerstvit agendu.";
/// A protected field the user may not read: the field, the class and the record.
inline constexpr const char16_t* SProtectedFieldDenied =
    u"Nemáte oprávnění k hodnotě chráněné položky \"%0:s\" z třídy \"%1:s\" záznamu \"%2:s\"!";
/// After the warnings about saving a row.
inline constexpr const char16_t* SContinueQuestion = u"Pokračovat?";
/// The tokenizer's errors; the first with the unrecognised data.
inline constexpr const char16_t* SNotMatched = u"Data nebyla rozpoznána žádným pravidlem. Část dat: %s";
inline constexpr const char16_t* SEmptyValue = u"Value nemůže být prázdný řetězec.";
inline constexpr const char16_t* SNilRule = u"Pravidlo nemůže být nil.";
inline constexpr const char16_t* SNilChain = u"Řetěz nemůže být nil.";
inline constexpr const char16_t* SNilCurrent = u"Aktuální pozice není definována";

}  // namespace dynsql
