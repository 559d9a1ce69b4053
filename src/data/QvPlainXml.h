// A reader of plain XML documents without expat, for documents read often and in bulk (a payment
// order of a hundred thousand payments spends most of its time in expat).
//
// Plain means: UTF-8 (an optional byte-order mark, an optional declaration of version 1.0 with no
// encoding or UTF-8 and no standalone), elements with ASCII names of letters, digits, '_', '-' and
// '.' and no attributes, character data with the five predefined entities and character
// references, comments, white space around the document element. Whatever falls outside (a
// processing instruction, CDATA, a document type, an attribute, another encoding, a name with ':'
// or beyond ASCII) and whatever is not well-formed is not read: the reader answers False and the
// document is for expat, which reads it or reports its fault.
//
//   MyHandler h;
//   if (!data::ReadPlainXml(bytes, size, h)) {
//     MyHandler fresh;  // h may hold events of a part of the document
//     data::TQvXMLParser p(data::SharedExpatEntries(), fresh, u"", data::TQvXMLParser::kAllEvents);
//     ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/QvExpat.h"

namespace data {

/// Reads the ASize bytes at AData when they are a plain XML document, giving AHandler the events
/// TQvXMLParser gives with kAllEvents for the same bytes: the same declaration, elements, comments
/// and text (line ends made "\n" as expat makes them), the text possibly in other pieces (a long
/// text in pieces of about 32 Ki units, the reader holding no more of it than one piece; a text of
/// plain ASCII bytes between two tags as PlainCharacterData, in pieces of at most 32 KiB; every
/// start tag as StartPlainElement, its name a view of AData; an element of nothing but such a text
/// of at most 32 KiB, or of no text, closed by its end tag right after it, as PlainLeaf). Each
/// byte of a text is read from AData once: what the handler gets is the reader's copy of the bytes
/// it checked, also when another program changes them meanwhile (a file mapped at AData and
/// rewritten in place). False
/// when the bytes are no plain document (a fault included): AHandler may then have had the events
/// of a part of it, so a caller starts again with a fresh handler. A handler's exception passes
/// through.
bool ReadPlainXml(const uint8_t* AData, size_t ASize, TQvXMLParseHandler& AHandler);

/// What runs between the reader's check of a run of plain text and the handler's event for it:
/// where the run stands in the bytes read and how many bytes it has.
using TPlainTextHook = void (*)(const uint8_t* AAt, size_t ACount);
/// Sets what runs between the check of each run of plain text the reader hands over and its event
/// (null, the default: nothing). For tests that change the bytes read there meanwhile, as another
/// program may rewrite a mapped file in place. Set it while no reader runs.
void SetPlainTextHook(TPlainTextHook AHook) noexcept;

}  // namespace data
