// The texts the business objects show the user, in one table: the errors of the field and key
// structure, of data packages and identifiers, the report expressions' errors, the captions of the
// audit fields and the wait texts. Texts only; the code that raises them fills the %s and %d
// placeholders (vcl::Format).
//
//   throw core::QvError(kNotFound, business::SItemNotFound);
#pragma once

namespace business {

/// No link manager joins the two classes: the source's and the target's class identifier.
inline constexpr const char16_t* SLinkManagerNotFound =
    u"Nepodařilo se nalézt manažeru vazeb pro zdrojové CLSID %s a cílové CLSID %s.";
inline constexpr const char16_t* SBadItemIndex = u"Chybný index pro určení položky";
inline constexpr const char16_t* SItemInsertedTwice = u"Položku není možné opakovaně vložit";
inline constexpr const char16_t* SItemNotFound = u"Položka nebyla nalezena";
/// The captions and descriptions of the audit fields (created and corrected: when and by whom, the hash).
inline constexpr const char16_t* SCreatedAtCaption = u"Vytvořeno";
inline constexpr const char16_t* SCreatedAtDescription = u"Datum a čas vytvoření";
inline constexpr const char16_t* SCorrectedAtCaption = u"Opraveno";
inline constexpr const char16_t* SCorrectedAtDescription = u"Datum a čas poslední opravy";
inline constexpr const char16_t* SCreatedByCaption = u"Vytvořil";
inline constexpr const char16_t* SCreatedByDescription = u"Uživatel, který záznam vytvořil";
inline constexpr const char16_t* SCorrectedByCaption = u"Opravil";
inline constexpr const char16_t* SCorrectedByDescription = u"Uživatel, který záznam naposledy opravil";
inline constexpr const char16_t* SHashDescription = u"Hash (otisk) vypočítaný z dat objektu";
/// The display name of the ID key.
inline constexpr const char16_t* SIDKeyDisplayName = u"Interní identifikátor";
/// A fixed field whose name starts with a user prefix: the field.
inline constexpr const char16_t* SFixedFieldUserPrefix =
    u"Název fixní položky nesmí začínat uživatelským prefixem. Chyba nastala u položky %s.";
/// The field structure's errors: the field named by its code or name.
inline constexpr const char16_t* SDuplicateFieldCode = u"Duplicitní kód položky %s";
inline constexpr const char16_t* SDuplicateFieldName = u"Duplicitní název položky %s";
inline constexpr const char16_t* SLinkFieldWithoutClass =
    u"Pro položku typu odkaz chybí identifikace třídy %s";
/// A key defined twice: its name.
inline constexpr const char16_t* SDuplicateKey = u"Duplicitní klíč %s";
/// A key whose name is not an identifier: its name.
inline constexpr const char16_t* SInvalidKeyName =
    u"Klíč %s nemá platný název. Název musí začínat písmenem nebo podtržítkem a "
    u"může obsahovat alfanumerické znaky bez diakritiky a podtržítko.";
/// A table name that is no name where a statement needs one: the text given.
inline constexpr const char16_t* SInvalidTableName =
    u"Název tabulky \"%s\" není platný. Název musí začínat písmenem nebo podtržítkem a "
    u"může obsahovat alfanumerické znaky bez diakritiky, podtržítko a znak $.";
/// A key whose SQL and Map parts do not match its flags: its name.
inline constexpr const char16_t* SInvalidKeyStructure =
    u"Klíč %s je invalidní. Pokud neobsahuje flag kfNoSQLFragment, musí být SQL "
    u"a Map položky obě vyplněné, v opačném případě musí být obě prázdné.";
/// The wait text while a collection is sorted, and before the key's title when it has one.
inline constexpr const char16_t* SSortingCollection = u"Řazení kolekce...";
inline constexpr const char16_t* SSortingByKey = u"podle klíče: ";
/// An expression that raised: the reason and the expression.
inline constexpr const char16_t* SEvaluationFailed =
    u"Při vyhodnocování výrazu došlo k chybě:\r\n%s\r\n\r\nVýraz:\r\n%s";
/// A value of a data type the evaluator does not know: the type.
inline constexpr const char16_t* SUnknownDataType = u"Neznámý datový typ: %s";
/// A variable without a name in an expression.
inline constexpr const char16_t* SEvalError = u"Chyba";
/// An expression names a variable nobody defines: the name.
inline constexpr const char16_t* SUnknownVariable = u"Neznámá proměnná: %s";
/// An expression whose result is not a number: the expression.
inline constexpr const char16_t* SResultNotNumber = u"Výsledek výrazu \"%s\" není číslo.";
/// The expression of a field failed: the field.
inline constexpr const char16_t* SFieldExpressionError = u"Chyba ve výrazu položky %s";
/// A field's expression was refused by data protection: the field and the reason.
inline constexpr const char16_t* SFieldExpressionProtected =
    u"Výraz pro naplnění položky %0:s se nepovedlo vyhodnotit z důvodu ochrany dat \"%1:s\"";
/// A store card's indivisible quantity below a millionth at the unit's rate: the quantity and the rate.
inline constexpr const char16_t* SIndivisibleStepTooSmall =
    u"Nedělitelné množství %s při koeficientu jednotky %s je menší než jedna miliontina.";
/// The default message of the indivisible-quantity validation: the quantity, the unit and the store card.
inline constexpr const char16_t* SIndivisibleQuantityMessage =
    u"Zadané množství musí respektovat nedělitelné množství %0:s pro jednotku %1:s na skladové kartě %2:s.";
/// The message of the total-price validation: the total, the unit price, the quantity and the unit.
inline constexpr const char16_t* STotalPriceMessage =
    u"Nesouhlasí celková cena %0:s vůči jednotkové ceně %1:s a množství %2:s %3:s";
/// A data package's key cannot give its value: the key's index and the reason.
inline constexpr const char16_t* SPackageKeyValueNotReturned = u"Není možné vrátit hodnotu klíče %d.\r\n%s";
inline constexpr const char16_t* SPrimaryKeyCaption = u"Primární klíč";
/// The wait texts while a key's data load: the key, then the rows so far.
inline constexpr const char16_t* SLoadingKeyData = u"Načítání dat klíče - %s...";
inline constexpr const char16_t* SLoadingKeyDataCount = u"Načítání dat klíče - %s - %d";
/// A value cannot be added to a key: the key and the reason.
inline constexpr const char16_t* SPackageKeyValueNotAdded = u"Do klíče %s není možné přidat hodnotu.\r\n%s";
/// The wait text while a key is sorted: the key.
inline constexpr const char16_t* SSortingKey = u"Třídím klíč - %s";
/// A package without the key asked for: the key and its kind.
inline constexpr const char16_t* SPackageHasNoKey = u"V package není klíč %s (%s)";
/// A filter on a key the package holds no data for: the key.
inline constexpr const char16_t* SPackageFilterNotPossible =
    u"Není možné filtrovat za \"%s\". Pokuď se jedná o filtrování za def. položku, je možné, že nemáte pro "
    u"tento klíč aktivované načítání dat. To je možné zapnout v agendě Definovatelné položky tlačítkem "
    u"\"Načítat data\".\r\n\r\n%s";
/// The wait text of a package: its name.
inline constexpr const char16_t* SPackageWait = u"Balíček - %s";
/// The identifier range is used up: in an infix range, in the marker range, with the old scheme.
inline constexpr const char16_t* SOIDOverflowInfix =
    u"Byla dosažena maximální velikost OID v daném rozsahu.\r\nPoužíjte nový rozsah pomocí změny OID infix pro "
    u"generování ID v nastavení spojení v aplikaci Tabrilo.";
inline constexpr const char16_t* SOIDOverflowMarker =
    u"Byla dosažena maximální velikost OID.\r\nKontaktujte výrobce systému.";
inline constexpr const char16_t* SOIDOverflowPlain =
    u"Byla dosažena maximální velikost OID.\r\nZapněte používání nového schématu pro generování identifikátorů v "
    u"nastavení spojení v aplikaci Tabrilo.";
/// The captions of the export formats that are not names.
inline constexpr const char16_t* SExportFormatCsv = u"Textový soubor s oddělovači (CSV)";
inline constexpr const char16_t* SExportFormatText = u"Textový soubor (TXT)";
inline constexpr const char16_t* SExportFormatExcelTemplate = u"Excel 95 z grafické předlohy (XLS)";
/// The caption of an operation without one.
inline constexpr const char16_t* SOperationUndefined = u"Nedefinováno";
/// The report expressions' errors.
inline constexpr const char16_t* SExprIncomplete =
    u"Neúplný příkaz. (Ve funkci nebo ve výrazu chybí nějaký parametr (položka) nebo jej nelze dohledat.)";
/// An expression's error: the message.
inline constexpr const char16_t* SExprError = u"Chyba ve výrazu: %s";
/// Something the expression lacks: what.
inline constexpr const char16_t* SExprMissing = u"Chybějící %s";
/// A numeric constant with a bad character: the constant.
inline constexpr const char16_t* SExprBadNumber = u"Nedovolený znak v numerické konstantě \"%s\"";
inline constexpr const char16_t* SExprNotNumeric = u"Není numerická hodnota";
inline constexpr const char16_t* SExprNotBoolean = u"Není boolovská hodnota";
/// A function with wrong parameters: the function.
inline constexpr const char16_t* SExprBadParams = u"Špatné parametry pro %s";
inline constexpr const char16_t* SExprTooDeep = u"Výraz je příliš složitý";
inline constexpr const char16_t* SExprDivisionByZero = u"Nelze dělit nulou";
/// An operator that does not apply to the operand's type: the operator.
inline constexpr const char16_t* SExprOperatorNotNumeric =
    u"Operátor %s není kompatibilní s numerickým výrazem";
inline constexpr const char16_t* SExprStringSubtract = u"Nelze odečíst znakový výraz";
inline constexpr const char16_t* SExprStringMultiply = u"Nelze násobit znakový výraz";
inline constexpr const char16_t* SExprStringDivide = u"Nelze dělit znakový výraz";
inline constexpr const char16_t* SExprOperatorNotString =
    u"Operátor %s není kompatibilní se znakovým výrazem";
inline constexpr const char16_t* SExprBooleanAdd = u"Nelze přičíst boolovský výraz";
inline constexpr const char16_t* SExprBooleanSubtract = u"Nelze odečíst boolovský výraz";
inline constexpr const char16_t* SExprBooleanMultiply = u"Nelze násobit boolovský výraz";
inline constexpr const char16_t* SExprBooleanDivide = u"Nelze dělit boolovský výraz";
inline constexpr const char16_t* SExprOperatorNotBoolean =
    u"Operátor %s není kompatibilní s boolovským výrazem";
/// A field whose type the expression cannot read: the field.
inline constexpr const char16_t* SExprUnknownFieldType = u"Neznámý typ položky: %s";
/// A report channel the expression names that the report lacks: the channel.
inline constexpr const char16_t* SExprReportChannelNotFound = u"Kanál sestavy \"%s\" nebyl nalezen.";
/// The expression needs another on the report: the channel and the field.
inline constexpr const char16_t* SExprReportExpressionMissing =
    u"Pro vyhodnocení výrazu musí být na tiskové sestavě použit výraz \"%s.%s\".";
inline constexpr const char16_t* SExprNotPrepared = u"Evaluátor není připraven";
inline constexpr const char16_t* SExprRecursiveCall = u"Rekurzivní volání není dovoleno";
/// A function the evaluator does not know: the name.
inline constexpr const char16_t* SExprUnknownFunction = u"Neznámá funkce: %s";
/// A value list that holds a value twice: the value.
inline constexpr const char16_t* SDuplicateListValue = u"Duplicitní hodnota \"%s\" v seznamu";
/// A value list that would come to hold itself (through a list value).
inline constexpr const char16_t* SValueListHoldsItself = u"Seznam hodnot nemůže obsahovat sám sebe";
/// A stored list whose list values nest deeper than a list may be read.
inline constexpr const char16_t* SValueListNestedTooDeep = u"Seznamy hodnot jsou vnořeny příliš hluboko";

}  // namespace business
