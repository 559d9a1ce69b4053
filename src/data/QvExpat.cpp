// The parser layer over expat.
#include "data/QvExpat.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/Streams.h"
#include "base/Utf.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

std::mutex gNameLock;
vcl::String gLibraryName = kExpatLibraryName;

template <class F>
void ResolveOne(const TQvDynamicLibrary& lib, F& slot, const char16_t* name) {
  slot = reinterpret_cast<F>(lib.GetProcedure(name));
}

// Blocks fed to expat when parsing bytes in memory.
constexpr size_t kByteBlock = 1 << 20;

}  // namespace

void SetExpatLibraryName(const vcl::String& AName) {
  std::lock_guard<std::mutex> g(gNameLock);
  gLibraryName = AName.empty() ? vcl::String(kExpatLibraryName) : AName;
}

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

TQvExpatLibrary::TQvExpatLibrary() : fLibrary(ExpatLibraryName()) { fEntries.Resolve(fLibrary); }

const TQvExpatEntries& SharedExpatEntries() {
  static std::mutex lock;
  static TQvExpatLibrary* shared = nullptr;  // kept to the end of the process
  std::lock_guard<std::mutex> g(lock);
  if (!shared) shared = new TQvExpatLibrary();
  return shared->Entries();
}

void AppendUtf8AsUtf16(vcl::String& out, const char* data, size_t size) {
  const auto* s = reinterpret_cast<const uint8_t*>(data);
  const size_t start = out.size();
  out.resize(start + size);  // never more code units than bytes
  char16_t* d = out.data() + start;
  size_t i = 0;
  while (i < size) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      *d++ = b;
      ++i;
      continue;
    }
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if ((b & 0xE0) == 0xC0 && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
      cp = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < size && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < size && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
               (s[i + 3] & 0xC0) == 0x80) {
      cp = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
           (s[i + 3] & 0x3F);
      len = 4;
      if (cp > 0x10FFFF || cp < 0x10000) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *d++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
}

// The static callbacks expat calls; each hands the event on and never lets an exception into expat.
struct TQvXMLParser::Callbacks {
  static TQvXMLParser& Self(void* ud) { return *static_cast<TQvXMLParser*>(ud); }

  template <class F>
  static void Guard(TQvXMLParser& p, F&& f) {
    if (p.fHandlerError) return;
    try {
      f();
    } catch (...) {
      p.fHandlerError = std::current_exception();
      p.fApi.StopParser(p.fParser, 0);
    }
  }

  static void Convert(vcl::String& out, const char* s) {
    out.clear();
    AppendUtf8AsUtf16(out, s, std::strlen(s));
  }

  static void XMLCALL Start(void* ud, const XML_Char* name, const XML_Char** atts) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      Convert(p.fName, name);
      size_t n = 0;
      for (const XML_Char** a = atts; a[0]; a += 2) {
        if (p.fAttrs.size() <= n) p.fAttrs.emplace_back();
        Convert(p.fAttrs[n].Name, a[0]);
        Convert(p.fAttrs[n].Value, a[1]);
        ++n;
      }
      p.fHandler.StartElement(p.fName, p.fAttrs.data(), n);
    });
  }

  static void XMLCALL End(void* ud, const XML_Char*) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] { p.fHandler.EndElement(); });
  }

  static void XMLCALL Chars(void* ud, const XML_Char* s, int len) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      p.fText.clear();
      AppendUtf8AsUtf16(p.fText, s, static_cast<size_t>(len));
      p.fHandler.CharacterData(p.fText.data(), p.fText.size());
    });
  }

  static void XMLCALL Decl(void* ud, const XML_Char* version, const XML_Char* encoding, int standalone) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      vcl::String v, e;
      if (version) Convert(v, version);
      if (encoding) Convert(e, encoding);
      p.fHandler.XmlDecl(version ? &v : nullptr, encoding ? &e : nullptr, standalone);
    });
  }

  static void XMLCALL Comment(void* ud, const XML_Char* data) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      Convert(p.fText, data);
      p.fHandler.Comment(p.fText);
    });
  }

  static void XMLCALL PI(void* ud, const XML_Char* target, const XML_Char* data) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      Convert(p.fName, target);
      Convert(p.fText, data);
      p.fHandler.ProcessingInstruction(p.fName, p.fText);
    });
  }

  static void XMLCALL CDataStart(void* ud) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] { p.fHandler.StartCData(); });
  }

  static void XMLCALL CDataEnd(void* ud) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] { p.fHandler.EndCData(); });
  }

  static void XMLCALL Doctype(void* ud, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid, int) {
    TQvXMLParser& p = Self(ud);
    Guard(p, [&] {
      vcl::String s, u;
      if (sysid) Convert(s, sysid);
      if (pubid) Convert(u, pubid);
      Convert(p.fName, name);
      p.fHandler.StartDoctype(p.fName, sysid ? &s : nullptr, pubid ? &u : nullptr);
    });
  }

  // An encoding expat does not know: a single-byte page of the platform, each byte 128-255 decoded
  // alone. Answers 0 (not handled) when the platform does not know the name either.
  static int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    try {
      vcl::String n;
      Convert(n, name);
      auto enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(n));
      for (int i = 0; i < 128; ++i) info->map[i] = i;
      for (int i = 128; i < 256; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        const vcl::String s = enc->GetString(&b, 1);
        int c = -1;
        if (s.size() == 1) {
          const char16_t u = s[0];
          if (u != 0xFFFD && u != 0xFFFE && u != 0xFFFF && (u < 0xD800 || u > 0xDFFF)) c = u;
        }
        info->map[i] = c;
      }
      info->data = nullptr;
      info->convert = nullptr;
      info->release = nullptr;
      return XML_STATUS_OK;
    } catch (...) {
      return XML_STATUS_ERROR;
    }
  }
};

TQvXMLParser::TQvXMLParser(const TQvExpatEntries& AEntries, TQvXMLParseHandler& AHandler,
                           const vcl::String& AEncoding, unsigned AEvents)
    : fApi(AEntries), fHandler(AHandler) {
  if (AEncoding.empty()) {
    fParser = fApi.ParserCreate(nullptr);
  } else {
    const std::string enc = vcl::StringToUtf8(AEncoding);
    fParser = fApi.ParserCreate(enc.c_str());
  }
  if (!fParser) throw vcl::EOutOfMemory(u"Out of memory");
  fApi.SetUserData(fParser, this);
  if (AEvents & kDeclaration) fApi.SetXmlDeclHandler(fParser, reinterpret_cast<void*>(&Callbacks::Decl));
  fApi.SetElementHandler(fParser, reinterpret_cast<void*>(&Callbacks::Start),
                         reinterpret_cast<void*>(&Callbacks::End));
  fApi.SetCharacterDataHandler(fParser, reinterpret_cast<void*>(&Callbacks::Chars));
  if (AEvents & kComments) fApi.SetCommentHandler(fParser, reinterpret_cast<void*>(&Callbacks::Comment));
  if (AEvents & kProcessingInstructions)
    fApi.SetProcessingInstructionHandler(fParser, reinterpret_cast<void*>(&Callbacks::PI));
  if (AEvents & kCData)
    fApi.SetCdataSectionHandler(fParser, reinterpret_cast<void*>(&Callbacks::CDataStart),
                                reinterpret_cast<void*>(&Callbacks::CDataEnd));
  if (AEvents & kDoctype) fApi.SetStartDoctypeDeclHandler(fParser, reinterpret_cast<void*>(&Callbacks::Doctype));
  fApi.SetUnknownEncodingHandler(fParser, reinterpret_cast<void*>(&Callbacks::UnknownEncoding), nullptr);
}

TQvXMLParser::~TQvXMLParser() {
  if (fParser) fApi.ParserFree(fParser);
}

void TQvXMLParser::RethrowHandlerError() {
  if (fHandlerError) std::rethrow_exception(std::exchange(fHandlerError, nullptr));
}

bool TQvXMLParser::Fail() {
  RethrowHandlerError();
  fErrorCode = fApi.GetErrorCode(fParser);
  const char* text = fApi.ErrorString(fErrorCode);
  fErrorText = text ? vcl::Utf8ToString(text) : vcl::String();
  fErrorLine = fApi.GetCurrentLineNumber(fParser);
  fErrorColumn = fApi.GetCurrentColumnNumber(fParser);
  return false;
}

bool TQvXMLParser::ParseStream(vcl::TStream& AStream, vcl::Integer ABufferSize) {
  if (ABufferSize <= 0) ABufferSize = 524288;
  for (;;) {
    void* buf = fApi.GetBuffer(fParser, ABufferSize);
    if (!buf) {
      if (fApi.GetErrorCode(fParser) != kExpatErrorFinished) return Fail();
      return true;
    }
    const vcl::Integer got = AStream.Read(buf, ABufferSize);
    const bool last = got <= 0;
    if (fApi.ParseBuffer(fParser, last ? 0 : got, last ? 1 : 0) != XML_STATUS_OK) return Fail();
    RethrowHandlerError();
    if (last) return true;
  }
}

bool TQvXMLParser::ParseBytes(const uint8_t* AData, size_t ASize) {
  size_t pos = 0;
  do {
    const size_t n = std::min(kByteBlock, ASize - pos);
    const bool last = pos + n == ASize;
    if (fApi.Parse(fParser, reinterpret_cast<const char*>(AData) + pos, static_cast<int>(n), last ? 1 : 0) !=
        XML_STATUS_OK)
      return Fail();
    RethrowHandlerError();
    pos += n;
  } while (pos < ASize);
  return true;
}

}  // namespace data
