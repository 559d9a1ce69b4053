// The one parser layer over expat, shared by the XML tree and the XML document.
//
// expat is loaded at run time by name ("libexpat.so.1", overridable for tests); a missing library or
// entry point raises EQvDynamicLibrary. The build on this system reports names, attribute values and
// character data as UTF-8; this layer hands them on as UTF-16. Encodings expat does not know itself
// (windows-1250, windows-1252 and the other single-byte pages of the platform) are read through its
// unknown-encoding handler with the platform's encodings.
//
// expat's protections stay as the library sets them: entity expansion is limited (billion laughs),
// external entities and external parameter entities are never loaded. Element nesting is kept on
// expat's own heap stack, so deep documents need no deep recursion here.
//
//   data::TQvExpatLibrary lib;                   // loads the library, resolves its entries
//   MyHandler h;                                 // a TQvXMLParseHandler
//   data::TQvXMLParser p(lib.Entries(), h, u"", data::TQvXMLParser::kAllEvents);
//   if (!p.ParseBytes(bytes.data(), bytes.size())) Raise(p.ErrorText());
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "data/QvDynamicLibrary.h"

namespace vcl {
class TStream;
}

namespace data {

/// The name the parser library is loaded by on this system.
inline constexpr const char16_t* kExpatLibraryName = u"libexpat.so.1";

/// The name used by later loads; an empty name restores kExpatLibraryName. Meant for tests that
/// simulate a missing library. Not thread-safe against concurrent loads.
void SetExpatLibraryName(const vcl::String& AName);
/// The name later loads use.
vcl::String ExpatLibraryName();

/// expat's finished state, the one error a parser without a buffer may report harmlessly.
inline constexpr int kExpatErrorFinished = 36;

/// The entry points of the library, resolved by name.
struct TQvExpatEntries {
  using XMLParser = void*;
  XMLParser (*ParserCreate)(const char* AEncoding) = nullptr;
  void (*ParserFree)(XMLParser) = nullptr;
  int (*ParserReset)(XMLParser, const char*) = nullptr;
  void (*SetElementHandler)(XMLParser, void*, void*) = nullptr;
  void (*SetCharacterDataHandler)(XMLParser, void*) = nullptr;
  void (*SetUnknownEncodingHandler)(XMLParser, void*, void*) = nullptr;
  int (*ParseBuffer)(XMLParser, int ALen, int AIsFinal) = nullptr;
  void* (*GetBuffer)(XMLParser, int ALen) = nullptr;
  void (*SetUserData)(XMLParser, void*) = nullptr;
  int (*GetErrorCode)(XMLParser) = nullptr;
  const char* (*ErrorString)(int ACode) = nullptr;
  void (*SetXmlDeclHandler)(XMLParser, void*) = nullptr;
  // Used by the document layer and for error positions.
  int (*Parse)(XMLParser, const char* AS, int ALen, int AIsFinal) = nullptr;
  int (*StopParser)(XMLParser, unsigned char AResumable) = nullptr;
  void (*SetCommentHandler)(XMLParser, void*) = nullptr;
  void (*SetProcessingInstructionHandler)(XMLParser, void*) = nullptr;
  void (*SetCdataSectionHandler)(XMLParser, void*, void*) = nullptr;
  void (*SetStartDoctypeDeclHandler)(XMLParser, void*) = nullptr;
  unsigned long (*GetCurrentLineNumber)(XMLParser) = nullptr;
  unsigned long (*GetCurrentColumnNumber)(XMLParser) = nullptr;

  /// Resolves every entry from `ALibrary` (the parser's twelve first, in their fixed order); raises
  /// EQvDynamicLibrary for the first one missing.
  void Resolve(const TQvDynamicLibrary& ALibrary);
};

/// One load of the parser library with its resolved entries.
class TQvExpatLibrary {
 public:
  /// Loads ExpatLibraryName() and resolves the entries; raises EQvDynamicLibrary.
  TQvExpatLibrary();
  const TQvExpatEntries& Entries() const noexcept { return FEntries; }

 private:
  TQvDynamicLibrary FLibrary;
  TQvExpatEntries FEntries;
};

/// The process-wide load used by the XML document layer: loaded on first need; a failed load is
/// not remembered, so the next call tries again. Raises EQvDynamicLibrary.
const TQvExpatEntries& SharedExpatEntries();

/// One attribute of a start tag.
struct TQvXMLParsedAttribute {
  vcl::String Name;
  vcl::String Value;
};

/// Receives the events of a parse, in document order, as UTF-16. An exception raised by a handler
/// stops the parse and leaves the parser's Parse... call.
class TQvXMLParseHandler {
 public:
  virtual ~TQvXMLParseHandler() = default;
  /// The XML declaration; `standalone` is -1 when absent, 0 for "no", 1 for "yes". A missing
  /// version or encoding comes as null.
  virtual void XmlDecl(const vcl::String* AVersion, const vcl::String* AEncoding, int AStandalone) {}
  virtual void StartElement(const vcl::String& AName, const TQvXMLParsedAttribute* AAttrs, size_t ACount) = 0;
  /// The start of an element without attributes whose name stands in the document as ALength
  /// bytes of ASCII at AName (a view of the bytes handed to the reader). Only ReadPlainXml gives
  /// it. By default it is StartElement of the same name.
  virtual void StartPlainElement(const uint8_t* AName, size_t ALength);
  virtual void EndElement() = 0;
  /// A piece of character data; the text of one element may come in several pieces.
  virtual void CharacterData(const vcl::Char* AChars, size_t ACount) = 0;
  /// A piece of character data that stands in the document as it is read: ACount ASCII bytes from
  /// the space to 0x7F, tabs and line feeds at AChars, the reader's copy of the bytes it checked,
  /// valid during the call. Only ReadPlainXml gives it. By default it is CharacterData of the same
  /// characters (in pieces).
  virtual void PlainCharacterData(const uint8_t* AChars, size_t ACount);
  /// An element without attributes that holds nothing but ACount plain bytes of text at AChars
  /// (none when ACount is 0), its name and its text as StartPlainElement's and
  /// PlainCharacterData's. Only ReadPlainXml gives it. By default it is StartPlainElement, then
  /// PlainCharacterData when there is text, then EndElement.
  virtual void PlainLeaf(const uint8_t* AName, size_t ALength, const uint8_t* AChars, size_t ACount);
  virtual void Comment(const vcl::String& AText) {}
  virtual void ProcessingInstruction(const vcl::String& ATarget, const vcl::String& AData) {}
  virtual void StartCData() {}
  virtual void EndCData() {}
  /// The document type declaration; a missing identifier comes as null.
  virtual void StartDoctype(const vcl::String& AName, const vcl::String* ASystemId, const vcl::String* APublicId) {}
};

/// One parse run over expat. Not reusable: make a new one per document.
class TQvXMLParser {
 public:
  /// Which optional events are registered.
  enum : unsigned {
    kDeclaration = 1,
    kComments = 2,
    kProcessingInstructions = 4,
    kCData = 8,
    kDoctype = 16,
    kAllEvents = 31,
  };

  /// Creates the parser; `AEncoding`, when not empty, overrides the document's own declaration.
  TQvXMLParser(const TQvExpatEntries& AEntries, TQvXMLParseHandler& AHandler, const vcl::String& AEncoding,
               unsigned AEvents);
  ~TQvXMLParser();
  TQvXMLParser(const TQvXMLParser&) = delete;
  TQvXMLParser& operator=(const TQvXMLParser&) = delete;

  /// Feeds the whole stream from its position, in blocks of `ABufferSize` bytes read straight into
  /// the parser's own buffer, the last call marked final. False on a parse error (see ErrorText);
  /// a handler's exception and a read error of the stream pass through.
  bool ParseStream(vcl::TStream& AStream, vcl::Integer ABufferSize);
  /// Feeds the bytes in blocks, the last marked final. As ParseStream otherwise.
  bool ParseBytes(const uint8_t* AData, size_t ASize);

  /// expat's error code of the failed parse (0 when none).
  int ErrorCode() const noexcept { return FErrorCode; }
  /// What the parser found wrong, in Czech (SXMLParserErrors; the code's number for one without a
  /// text), as the platform's messages are.
  const vcl::String& ErrorText() const noexcept { return FErrorText; }
  /// The position of the error (1-based line, 0-based column as expat counts).
  unsigned long ErrorLine() const noexcept { return FErrorLine; }
  unsigned long ErrorColumn() const noexcept { return FErrorColumn; }

 private:
  struct Callbacks;
  friend struct Callbacks;
  bool Fail();
  void RethrowHandlerError();

  const TQvExpatEntries& FApi;
  TQvXMLParseHandler& FHandler;
  void* FParser = nullptr;
  std::exception_ptr FHandlerError;
  vcl::String FName;
  vcl::String FText;
  std::vector<TQvXMLParsedAttribute> FAttrs;
  int FErrorCode = 0;
  vcl::String FErrorText;
  unsigned long FErrorLine = 0;
  unsigned long FErrorColumn = 0;
};

/// Appends the UTF-16 form of `ASize` bytes of well-formed UTF-8 to `AOut` (what expat reports is
/// always well-formed); a malformed byte becomes U+FFFD.
void AppendUtf8AsUtf16(vcl::String& AOut, const char* AData, size_t ASize);

}  // namespace data
