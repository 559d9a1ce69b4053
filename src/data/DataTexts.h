// The messages of the data layer shown to the user, in one table: XML documents and trees, the
// marshal, the pointer lists and the libraries loaded by name. Texts only; the code that raises
// them fills the %s and %d placeholders (vcl::Format).
//
//   throw data::EQvXMLTree(vcl::Format(data::SNestedElementNotFound, {AName}));
#pragma once

namespace data {

/// A name the document's encoding cannot hold: the name.
inline constexpr const char16_t* SXMLNameNotEncodable = u"Název \"%s\" nelze zapsat v kódování dokumentu XML.";
/// The XML parser's failure: its message, line and column.
inline constexpr const char16_t* SXMLParseError = u"Chyba XML parseru: %s (řádek %d, sloupec %d)";
/// What the XML parser found wrong, indexed by its error code (1 to 43; 0 is no error).
inline constexpr const char16_t* SXMLParserErrors[] = {
    u"bez chyby",
    u"nedostatek paměti",
    u"chyba syntaxe",
    u"nenalezen žádný element",
    u"dokument není správně utvořen (neplatný token)",
    u"neuzavřený token",
    u"neúplný znak",
    u"neodpovídající koncová značka",
    u"opakovaný atribut",
    u"obsah za koncem kořenového elementu",
    u"nepovolený odkaz na parametrickou entitu",
    u"nedefinovaná entita",
    u"rekurzivní odkaz na entitu",
    u"asynchronní entita",
    u"odkaz na neplatné číslo znaku",
    u"odkaz na binární entitu",
    u"odkaz na externí entitu v atributu",
    u"deklarace XML nebo textu není na začátku entity",
    u"neznámé kódování",
    u"kódování uvedené v deklaraci XML neodpovídá obsahu",
    u"neuzavřená sekce CDATA",
    u"chyba při zpracování odkazu na externí entitu",
    u"dokument není samostatný",
    u"neočekávaný stav parseru",
    u"entita deklarovaná v parametrické entitě",
    u"požadovaná funkce vyžaduje podporu DTD",
    u"nastavení nelze po zahájení zpracování změnit",
    u"nesvázaný prefix jmenného prostoru",
    u"prefix jmenného prostoru nelze zrušit",
    u"neúplná značka v parametrické entitě",
    u"deklarace XML není správně utvořena",
    u"deklarace textu není správně utvořena",
    u"neplatný znak ve veřejném identifikátoru",
    u"zpracování je pozastaveno",
    u"zpracování není pozastaveno",
    u"zpracování bylo přerušeno",
    u"zpracování již skončilo",
    u"v parametrické entitě nelze zpracování pozastavit",
    u"prefix xml nelze zrušit ani svázat s jiným jmenným prostorem",
    u"prefix xmlns nelze deklarovat ani zrušit",
    u"prefix nelze svázat s vyhrazeným jmenným prostorem",
    u"neplatný argument",
    u"chybí vyrovnávací paměť",
    u"překročen limit zesílení vstupu (DTD a entity)",
};
/// An error code of the XML parser without a text of its own: the code.
inline constexpr const char16_t* SXMLParserErrorCode = u"chyba č. %d";
/// A character of a comment or instruction the document's encoding cannot hold: its code in hexadecimal.
inline constexpr const char16_t* SXMLCharNotEncodable = u"Znak U+%s nelze zapsat v kódování dokumentu XML.";
/// An output encoding in which the markup of an XML document is not written as ASCII: its name.
inline constexpr const char16_t* SXMLEncodingNotWritable = u"V kódování \"%s\" nelze dokument XML zapsat.";
/// A character the XML document cannot hold: its code in four hexadecimal digits.
inline constexpr const char16_t* SXMLCharNotWritable = u"Znak U+%s nelze zapsat do dokumentu XML.";
/// The XML tree's parser failed: its message.
inline constexpr const char16_t* SXMLTreeParseError = u"Chyba XML parseru: %s";
/// An attribute name held twice by one element: the attribute's and the element's names.
inline constexpr const char16_t* SXMLAttributeTwice = u"Atribut \"%s\" je v elementu XML \"%s\" dvakrát.";
/// A name that is not a valid XML name: the name.
inline constexpr const char16_t* SXMLInvalidName = u"Neplatný název v dokumentu XML: \"%s\"";
/// A document with more distinct names than the name table holds.
inline constexpr const char16_t* SXMLTooManyNames = u"Dokument XML má příliš mnoho různých názvů.";
/// An element asked for by name has no such child: the child's name.
inline constexpr const char16_t* SNestedElementNotFound = u"Vnořený element \"%s\" nebyl nalezen";
/// The marshal has no class for an identifier: the identifier.
inline constexpr const char16_t* SMarshalCannotCreate = u"Nepodařilo se vytvořit objekt třídy \"%s\".";
/// Objects nested deeper than the marshal saves or loads: the deepest level it takes.
inline constexpr const char16_t* SMarshalTooDeep = u"Objekty jsou vnořené hlouběji než %d úrovní.";
/// An insert at a position into a sorted list.
inline constexpr const char16_t* SQvSortedInsert = u"Nelze vkládat do setříděného seznamu.";
/// A duplicate into a list that refuses them: the value.
inline constexpr const char16_t* SQvDuplicateValue = u"Seznam již obsahuje hodnotu %s";
/// A list changed by its own comparison while it sorts or searches.
inline constexpr const char16_t* SQvChangedWhileCompared = u"Seznam nelze měnit, dokud se porovnávají jeho hodnoty.";
/// A map or interface list given itself, or something that holds it, as a value.
inline constexpr const char16_t* SQvHoldsItself = u"Seznam nemůže obsahovat sám sebe.";
/// The SQLite library cannot be loaded: its name.
inline constexpr const char16_t* SSQLiteNotLoaded = u"Knihovnu %s se nepodařilo nahrát.";
/// A procedure missing from the SQLite library: the procedure and the library.
inline constexpr const char16_t* SSQLiteProcedureNotFound = u"Proceduru %s se nepodařilo dohledat v knihovně %s.";

}  // namespace data
