// The parser layer over expat.
#include "data/QvExpat.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "base/Format.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "data/DataTexts.h"
#include "runtime/QRLEncoding.h"

namespace data {

// Feeds XML to expat, whose functions are looked up by name at run time, and turns its C callbacks
// into TQvXMLParseHandler events in UTF-16. The TQvXMLParser constructor registers the static
// Callbacks with itself as user data; ParseStream or ParseBytes then pushes blocks into expat,
// which calls back during each push. A handler's exception is held in FHandlerError and thrown
// again once expat has returned. Strings passed to a handler last only for that call, so it copies
// what it keeps.
void TQvXMLParseHandler::StartPlainElement(const uint8_t* AName, size_t ALength) {
  const vcl::String name(AName, AName + ALength);
  StartElement(name, nullptr, 0);
}

// Widens through a fixed stack buffer, so the length is unbounded without a heap allocation: 2500
// bytes arrive as pieces of 1024, 1024 and 452. A count of zero gives no event.
void TQvXMLParseHandler::PlainCharacterData(const uint8_t* AChars, size_t ACount) {
  vcl::Char units[1024];
  while (ACount > 0) {
    const size_t n = ACount < std::size(units) ? ACount : std::size(units);
    vcl::WidenAscii(AChars, n, units);
    CharacterData(units, n);
    AChars += n;
    ACount -= n;
  }
}

void TQvXMLParseHandler::PlainLeaf(const uint8_t* AName, size_t ALength, const uint8_t* AChars, size_t ACount) {
  StartPlainElement(AName, ALength);
  if (ACount > 0) PlainCharacterData(AChars, ACount);
  EndElement();
}

namespace {

// Guards gLibraryName, which is read and written only under this lock.
std::mutex gNameLock;
vcl::String gLibraryName = kExpatLibraryName;

// The slot's own type F decides the cast, and nothing checks it against the export: each pointer
// type in TQvExpatEntries has to match expat's real signature.
template <class F>
void ResolveOne(const TQvDynamicLibrary& ALib, F& ASlot, const char16_t* AName) {
  ASlot = reinterpret_cast<F>(ALib.GetProcedure(AName));
}

// Blocks fed to expat when parsing bytes in memory. Each block is copied into expat's own buffer
// before it is read (ParseBytes): a block of this size keeps that buffer small and in the
// processor's cache, where blocks of a megabyte made it a fresh megabyte or two of memory that
// every byte went through once more.
constexpr size_t kByteBlock = 64 * 1024;

}  // namespace

void SetExpatLibraryName(const vcl::String& AName) {
  std::lock_guard<std::mutex> g(gNameLock);
  gLibraryName = AName.empty() ? vcl::String(kExpatLibraryName) : AName;
}

// Returns a copy made under the lock, so the caller's string is unaffected by a later
// SetExpatLibraryName.
vcl::String ExpatLibraryName() {
  std::lock_guard<std::mutex> g(gNameLock);
  return gLibraryName;
}

void TQvExpatEntries::Resolve(const TQvDynamicLibrary& L) {
  ResolveOne(L, ParserCreate, u"XML_ParserCreate");
  ResolveOne(L, ParserFree, u"XML_ParserFree");
  ResolveOne(L, ParserReset, u"XML_ParserReset");
  ResolveOne(L, SetElementHandler, u"XML_SetElementHandler");
  ResolveOne(L, SetCharacterDataHandler, u"XML_SetCharacterDataHandler");
  ResolveOne(L, SetUnknownEncodingHandler, u"XML_SetUnknownEncodingHandler");
  ResolveOne(L, ParseBuffer, u"XML_ParseBuffer");
  ResolveOne(L, GetBuffer, u"XML_GetBuffer");
  ResolveOne(L, SetUserData, u"XML_SetUserData");
  ResolveOne(L, GetErrorCode, u"XML_GetErrorCode");
  ResolveOne(L, ErrorString, u"XML_ErrorString");
  ResolveOne(L, SetXmlDeclHandler, u"XML_SetXmlDeclHandler");
  ResolveOne(L, Parse, u"XML_Parse");
  ResolveOne(L, StopParser, u"XML_StopParser");
  ResolveOne(L, SetCommentHandler, u"XML_SetCommentHandler");
  ResolveOne(L, SetProcessingInstructionHandler, u"XML_SetProcessingInstructionHandler");
  ResolveOne(L, SetCdataSectionHandler, u"XML_SetCdataSectionHandler");
  ResolveOne(L, SetStartDoctypeDeclHandler, u"XML_SetStartDoctypeDeclHandler");
  ResolveOne(L, GetCurrentLineNumber, u"XML_GetCurrentLineNumber");
  ResolveOne(L, GetCurrentColumnNumber, u"XML_GetCurrentColumnNumber");
}

// FLibrary is declared before FEntries, so it is loaded before Resolve needs it. If Resolve
// throws, the already built FLibrary is destroyed and the load released.
TQvExpatLibrary::TQvExpatLibrary() : FLibrary(ExpatLibraryName()) { FEntries.Resolve(FLibrary); }

const TQvExpatEntries& SharedExpatEntries() {
  static std::mutex lock;
  static TQvExpatLibrary* shared = nullptr;  // kept to the end of the process
  std::lock_guard<std::mutex> g(lock);
  // The pointer is set only after the constructor succeeds; a throw leaves it null, which is what
  // lets the next call retry. Once set, a changed library name no longer has an effect here.
  if (!shared) shared = new TQvExpatLibrary();
  return shared->Entries();
}

void AppendUtf8AsUtf16(vcl::String& AOut, const char* AData, size_t ASize) {
  const auto* s = reinterpret_cast<const uint8_t*>(AData);
  const size_t start = AOut.size();
  // Sizes for the worst case, ASCII, where one byte gives one unit; two or three bytes give one
  // unit and four give two. The final resize cuts off the surplus.
  AOut.resize(start + ASize);  // never more code units than bytes
  char16_t* d = AOut.data() + start;
  size_t i = 0;
  while (i < ASize) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      *d++ = b;
      ++i;
      continue;
    }
    // The fallback when no branch below matches: a stray or truncated byte gives one U+FFFD and
    // decoding resumes at the very next byte. The length tests in the branches keep a sequence cut
    // off at the end from being read past ASize.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if ((b & 0xE0) == 0xC0 && i + 1 < ASize && (s[i + 1] & 0xC0) == 0x80) {
      // For example C5 99 gives (0x05 << 6) | 0x19 = U+0159.
      cp = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < ASize && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < ASize && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
               (s[i + 3] & 0xC0) == 0x80) {
      cp = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      len = 4;
      // Four bytes can encode values above Unicode's range or ones that fit a shorter form; either
      // way the whole sequence becomes a single U+FFFD, as len is already 4.
      if (cp > 0x10FFFF || cp < 0x10000) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
      // lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *d++ = static_cast<char16_t>(cp);
    }
  }
  AOut.resize(static_cast<size_t>(d - AOut.data()));
}

// The static callbacks expat calls; each hands the event on and never lets an exception into expat.
struct TQvXMLParser::Callbacks {
  static TQvXMLParser& Self(void* AUd) { return *static_cast<TQvXMLParser*>(AUd); }

  template <class F>
  static void Guard(TQvXMLParser& AP, F&& AF) {
    // expat may still deliver some callbacks after StopParser; they are dropped so that the
    // handler sees nothing after its exception and the first exception is kept.
    if (AP.FHandlerError) return;
    try {
      AF();
    } catch (...) {
      AP.FHandlerError = std::current_exception();
      // Zero means not resumable: the running parse call ends with an error, which leads to Fail
      // and there to the rethrow.
      AP.FApi.StopParser(AP.FParser, 0);
    }
  }

  static void Convert(vcl::String& AOut, const char* AS) {
    // Replaces the old content, so members such as FName and FText can serve one event after
    // another.
    AOut.clear();
    AppendUtf8AsUtf16(AOut, AS, std::strlen(AS));
  }

  static void XMLCALL Start(void* AUd, const XML_Char* AName, const XML_Char** AAtts) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      Convert(p.FName, AName);
      size_t n = 0;
      // expat passes names and values alternately in one array ended by a null name, hence the
      // step of two.
      for (const XML_Char** a = AAtts; a[0]; a += 2) {
        // FAttrs grows but never shrinks, so its strings are reused. After a tag with three
        // attributes, one with a single attribute leaves two stale entries behind; only the count
        // n passed on tells which are valid.
        if (p.FAttrs.size() <= n) p.FAttrs.emplace_back();
        Convert(p.FAttrs[n].Name, a[0]);
        Convert(p.FAttrs[n].Value, a[1]);
        ++n;
      }
      p.FHandler.StartElement(p.FName, p.FAttrs.data(), n);
    });
  }

  static void XMLCALL End(void* AUd, const XML_Char*) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] { p.FHandler.EndElement(); });
  }

  static void XMLCALL Chars(void* AUd, const XML_Char* AS, int ALen) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      p.FText.clear();
      // Character data is not zero-terminated, so the length from expat is used instead of
      // Convert.
      AppendUtf8AsUtf16(p.FText, AS, static_cast<size_t>(ALen));
      p.FHandler.CharacterData(p.FText.data(), p.FText.size());
    });
  }

  static void XMLCALL Decl(void* AUd, const XML_Char* AVersion, const XML_Char* AEncoding, int AStandalone) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      // Local strings, with a null pointer passed for an absent part, let the handler tell a
      // missing value from an empty one.
      vcl::String v, e;
      if (AVersion) Convert(v, AVersion);
      if (AEncoding) Convert(e, AEncoding);
      p.FHandler.XmlDecl(AVersion ? &v : nullptr, AEncoding ? &e : nullptr, AStandalone);
    });
  }

  static void XMLCALL Comment(void* AUd, const XML_Char* AData) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      Convert(p.FText, AData);
      p.FHandler.Comment(p.FText);
    });
  }

  static void XMLCALL PI(void* AUd, const XML_Char* ATarget, const XML_Char* AData) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      Convert(p.FName, ATarget);
      Convert(p.FText, AData);
      p.FHandler.ProcessingInstruction(p.FName, p.FText);
    });
  }

  static void XMLCALL CDataStart(void* AUd) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] { p.FHandler.StartCData(); });
  }

  static void XMLCALL CDataEnd(void* AUd) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] { p.FHandler.EndCData(); });
  }

  static void XMLCALL Doctype(void* AUd, const XML_Char* AName, const XML_Char* ASysid, const XML_Char* APubid, int) {
    TQvXMLParser& p = Self(AUd);
    Guard(p, [&] {
      vcl::String s, u;
      if (ASysid) Convert(s, ASysid);
      if (APubid) Convert(u, APubid);
      Convert(p.FName, AName);
      p.FHandler.StartDoctype(p.FName, ASysid ? &s : nullptr, APubid ? &u : nullptr);
    });
  }

  // An encoding expat does not know: a single-byte page of the platform, each byte 128-255 decoded
  // alone. Answers 0 (not handled) when the platform does not know the name either.
  static int XMLCALL UnknownEncoding(void*, const XML_Char* AName, XML_Encoding* AInfo) {
    // Does not go through Guard: this callback is registered with null user data, so there is no
    // parser to store an exception in. A failure becomes a status, and expat then reports the
    // encoding as unknown.
    try {
      vcl::String n;
      Convert(n, AName);
      auto enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(n));
      for (int i = 0; i < 128; ++i) AInfo->map[i] = i;
      for (int i = 128; i < 256; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        const vcl::String s = enc->GetString(&b, 1);
        // In expat's map -1 marks a byte that is invalid in this encoding. It stays so unless the
        // byte decodes to exactly one unit that is neither U+FFFD, a noncharacter tested below nor
        // half a surrogate pair. In windows-1250, for example, 0xF8 maps to U+0159.
        int c = -1;
        if (s.size() == 1) {
          const char16_t u = s[0];
          if (u != 0xFFFD && u != 0xFFFE && u != 0xFFFF && (u < 0xD800 || u > 0xDFFF)) c = u;
        }
        AInfo->map[i] = c;
      }
      AInfo->data = nullptr;
      // No converter is needed, since the map holds no entry below -1, the values that announce
      // multi-byte sequences.
      AInfo->convert = nullptr;
      AInfo->release = nullptr;
      return XML_STATUS_OK;
    } catch (...) {
      return XML_STATUS_ERROR;
    }
  }
};

TQvXMLParser::TQvXMLParser(const TQvExpatEntries& AEntries, TQvXMLParseHandler& AHandler,
                           const vcl::String& AEncoding, unsigned AEvents)
    : FApi(AEntries), FHandler(AHandler) {
  // A null name leaves expat to find the encoding from the document itself.
  if (AEncoding.empty()) {
    FParser = FApi.ParserCreate(nullptr);
  } else {
    const std::string enc = vcl::StringToUtf8(AEncoding);
    FParser = FApi.ParserCreate(enc.c_str());
  }
  if (!FParser) throw vcl::EOutOfMemory(u"Out of memory");
  // Callbacks::Self casts this pointer back, so the parser must stay at its address; copying is
  // deleted. AEntries and AHandler are held by reference and must outlive it.
  FApi.SetUserData(FParser, this);
  if (AEvents & kDeclaration) FApi.SetXmlDeclHandler(FParser, reinterpret_cast<void*>(&Callbacks::Decl));
  // Elements and character data are registered whatever AEvents says; the other document events
  // need their bit.
  FApi.SetElementHandler(FParser, reinterpret_cast<void*>(&Callbacks::Start),
                         reinterpret_cast<void*>(&Callbacks::End));
  FApi.SetCharacterDataHandler(FParser, reinterpret_cast<void*>(&Callbacks::Chars));
  if (AEvents & kComments) FApi.SetCommentHandler(FParser, reinterpret_cast<void*>(&Callbacks::Comment));
  if (AEvents & kProcessingInstructions)
    FApi.SetProcessingInstructionHandler(FParser, reinterpret_cast<void*>(&Callbacks::PI));
  if (AEvents & kCData)
    FApi.SetCdataSectionHandler(FParser, reinterpret_cast<void*>(&Callbacks::CDataStart),
                                reinterpret_cast<void*>(&Callbacks::CDataEnd));
  if (AEvents & kDoctype) FApi.SetStartDoctypeDeclHandler(FParser, reinterpret_cast<void*>(&Callbacks::Doctype));
  FApi.SetUnknownEncodingHandler(FParser, reinterpret_cast<void*>(&Callbacks::UnknownEncoding), nullptr);
}

TQvXMLParser::~TQvXMLParser() {
  if (FParser) FApi.ParserFree(FParser);
}

void TQvXMLParser::RethrowHandlerError() {
  // The exchange empties FHandlerError before throwing, so the same exception is not raised twice.
  if (FHandlerError) std::rethrow_exception(std::exchange(FHandlerError, nullptr));
}

bool TQvXMLParser::Fail() {
  // Comes first because a stopped parse also reports an error: the handler's own exception must
  // win over expat's abort code. In that case the error fields stay unchanged.
  RethrowHandlerError();
  FErrorCode = FApi.GetErrorCode(FParser);
  // In the user's language, as the messages the text goes into.
  FErrorText = FErrorCode >= 0 && static_cast<size_t>(FErrorCode) < std::size(SXMLParserErrors)
                   ? vcl::String(SXMLParserErrors[FErrorCode])
                   : vcl::Format(SXMLParserErrorCode, {static_cast<vcl::Integer>(FErrorCode)});
  FErrorLine = FApi.GetCurrentLineNumber(FParser);
  FErrorColumn = FApi.GetCurrentColumnNumber(FParser);
  return false;
}

bool TQvXMLParser::ParseStream(vcl::TStream& AStream, vcl::Integer ABufferSize) {
  if (ABufferSize <= 0) ABufferSize = 524288;
  for (;;) {
    void* buf = FApi.GetBuffer(FParser, ABufferSize);
    if (!buf) {
      // No buffer is given once parsing has finished, which counts as success; any other reason is
      // an error.
      if (FApi.GetErrorCode(FParser) != kExpatErrorFinished) return Fail();
      return true;
    }
    const vcl::Integer got = AStream.Read(buf, ABufferSize);
    // A short read is fed as it is; only a read of zero or less ends the input, with an empty
    // final block.
    const bool last = got <= 0;
    if (FApi.ParseBuffer(FParser, last ? 0 : got, last ? 1 : 0) != XML_STATUS_OK) return Fail();
    // Checked even after a good status, so that a stored exception cannot be hidden behind a
    // result of true.
    RethrowHandlerError();
    if (last) return true;
  }
}

bool TQvXMLParser::ParseBytes(const uint8_t* AData, size_t ASize) {
  // expat reads a token's bytes more than once (to find the token, then to convert it): it reads
  // them from its own copy, whatever the bytes at AData become meanwhile (a mapped file rewritten
  // in place), and whether or not the library's XML_Parse would copy them.
  size_t pos = 0;
  // Runs at least once, so empty input still gets its final call. 150000 bytes go in as 65536,
  // 65536 and 18928, the third marked last; an exact multiple of the block size needs no extra
  // empty call.
  do {
    const size_t n = std::min(kByteBlock, ASize - pos);
    const bool last = pos + n == ASize;
    if (n > 0) {
      void* buffer = FApi.GetBuffer(FParser, static_cast<int>(n));
      if (buffer == nullptr) return Fail();
      std::memcpy(buffer, AData + pos, n);
    }
    if (FApi.ParseBuffer(FParser, static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) return Fail();
    RethrowHandlerError();
    pos += n;
  } while (pos < ASize);
  return true;
}

}  // namespace data
