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
/// A character the XML document cannot hold: its code in four hexadecimal digits.
inline constexpr const char16_t* SXMLCharNotWritable = u"Znak U+%s nelze zapsat do dokumentu XML.";
/// The XML tree's parser failed: its message.
inline constexpr const char16_t* SXMLTreeParseError = u"Chyba XML parseru: %s";
/// A name that is not a valid XML name: the name.
inline constexpr const char16_t* SXMLInvalidName = u"Neplatný název v dokumentu XML: \"%s\"";
/// A document with more distinct names than the name table holds.
inline constexpr const char16_t* SXMLTooManyNames = u"Dokument XML má příliš mnoho různých názvů.";
/// An element asked for by name has no such child: the child's name.
inline constexpr const char16_t* SNestedElementNotFound = u"Vnořený element \"%s\" nebyl nalezen";
/// The marshal has no class for an identifier: the identifier.
inline constexpr const char16_t* SMarshalCannotCreate = u"Nepodařilo se vytvořit objekt třídy \"%s\".";
/// An insert at a position into a sorted list.
inline constexpr const char16_t* SQvSortedInsert = u"Nelze vkládat do setříděného seznamu.";
/// A duplicate into a list that refuses them: the value.
inline constexpr const char16_t* SQvDuplicateValue = u"Seznam již obsahuje hodnotu %s";
/// The SQLite library cannot be loaded: its name.
inline constexpr const char16_t* SSQLiteNotLoaded = u"Knihovnu %s se nepodařilo nahrát.";
/// A procedure missing from the SQLite library: the procedure and the library.
inline constexpr const char16_t* SSQLiteProcedureNotFound = u"Proceduru %s se nepodařilo dohledat v knihovně %s.";

}  // namespace data
