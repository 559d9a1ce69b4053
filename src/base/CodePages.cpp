// Code pages: the built-in single-byte tables, the Unicode encodings and the bridge to the system's
// converter (iconv) for the other pages.
#include "base/CodePages.h"

#include "base/ModuleInit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <unicode/utf16.h>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/Utf.h"
#include "os/system/SysCharset.h"

namespace vcl {

namespace {

// A table entry of U+FFFD marks a byte the page leaves undefined; no character encodes to it.
constexpr Char kUndefined = 0xFFFD;

// The upper halves (bytes 80 to FF) of the built-in pages; their lower halves are US-ASCII.
// Generated once from iconv (CP1250, CP852, ISO-8859-2); the bytes iconv rejects are filled as
// Windows reads them: the five holes of 1250 as the C1 control of the same number.
constexpr std::array<Char, 128> kCp1250High = {{
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
}};

constexpr std::array<Char, 128> kCp852High = {{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
}};

constexpr std::array<Char, 128> kCp28592High = {{
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,  // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,  // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,  // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
}};

constexpr std::array<Char, 256> kCp1250 = AsciiCodePageTable(kCp1250High);
constexpr std::array<Char, 256> kCp852 = AsciiCodePageTable(kCp852High);
constexpr std::array<Char, 256> kCp28592 = AsciiCodePageTable(kCp28592High);
// US-ASCII leaves its whole upper half undefined.
constexpr std::array<Char, 256> kCp20127 = AsciiCodePageTable([] {
  std::array<Char, 128> upper{};
  upper.fill(kUndefined);
  return upper;
}());



std::string AsciiLower(StringView s) {
  std::string r;
  r.reserve(s.size());
  for (Char c : s) {
    if (c > 0x7F) return std::string();  // names are ASCII; anything else matches nothing
    r.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return r;
}

std::string NarrowIntToStr(long v) { return std::to_string(v); }

String AsciiToString(std::string_view s) { return String(s.begin(), s.end()); }

// The first character of the canonical decomposition ("à" -> "a"), or 0 when there is none (also
// when the Unicode library cannot be loaded: the caller then writes its replacement character).
char32_t DecompositionBase(char32_t cp) {
  if (cp > 0x10FFFF) return 0;
  const TIcuFunctions* icu = IcuOrNull();
  if (!icu) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu->unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return 0;
  UChar decomposition[32];
  const int32_t length =
      icu->unorm2_getDecomposition(nfd, static_cast<UChar32>(cp), decomposition, 32, &status);
  if (U_FAILURE(status) || length <= 0) return 0;
  UChar32 first;
  int32_t at = 0;
  U16_NEXT(decomposition, at, length, first);
  return static_cast<char32_t>(first);
}

// ---- iconv bridge ----

using TConverter = os::sys::CharsetConverter;

constexpr const char* kUtf16 = "UTF-16LE";  // char16_t in memory on this (little-endian) machine

void IconvEncode(const std::string& name, const Char* chars, size_t count, std::string& out) {
  TConverter h(name.c_str(), kUtf16);
  if (!h.IsOpen()) throw EEncodingError(u"No mapping for the code page " + AsciiToString(name));
  const char* in = reinterpret_cast<const char*>(chars);
  size_t inLeft = count * 2;
  while (inLeft > 0) {
    if (h.Convert(in, inLeft, out) == TConverter::TStop::Done) break;
    // A character the page lacks (or a lone surrogate): its best fit, else one "?" for the whole
    // code point.
    const Char* at = reinterpret_cast<const Char*>(in);
    size_t units = 1;
    char32_t cp = at[0];
    if (inLeft >= 4 && at[0] >= 0xD800 && at[0] <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF) {
      units = 2;
      cp = 0x10000 + ((char32_t(at[0]) - 0xD800) << 10) + (at[1] - 0xDC00);
    }
    in += units * 2;
    inLeft -= std::min(inLeft, units * 2);
    const char32_t base = DecompositionBase(cp);
    bool done = false;
    if (base != 0 && base <= 0xFFFF) {
      const Char b = static_cast<Char>(base);
      const char* bin = reinterpret_cast<const char*>(&b);
      size_t bLeft = 2;
      done = h.Convert(bin, bLeft, out) == TConverter::TStop::Done;
    }
    if (!done) {
      const Char q = u'?';
      const char* qin = reinterpret_cast<const char*>(&q);
      size_t qLeft = 2;
      h.Convert(qin, qLeft, out);
    }
  }
  h.Reset(out);  // return a stateful page to its initial state
}

void IconvDecode(const std::string& name, const uint8_t* bytes, size_t count, String& out) {
  TConverter h(kUtf16, name.c_str());
  if (!h.IsOpen()) throw EEncodingError(u"No mapping for the code page " + AsciiToString(name));
  std::string buf;
  const char* in = reinterpret_cast<const char*>(bytes);
  size_t inLeft = count;
  const Char kFffd = 0xFFFD;
  while (inLeft > 0) {
    const TConverter::TStop stop = h.Convert(in, inLeft, buf);
    if (stop == TConverter::TStop::Done) break;
    const bool incomplete = stop == TConverter::TStop::Incomplete;
    buf.append(reinterpret_cast<const char*>(&kFffd), 2);
    if (incomplete) break;  // the input ends inside a character
    ++in;
    --inLeft;
  }
  const size_t start = out.size();
  out.resize(start + buf.size() / 2);
  std::memcpy(out.data() + start, buf.data(), (buf.size() / 2) * 2);
}

// The iconv name of a Windows code page.
std::string IconvNameOf(Integer codePage) {
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + NarrowIntToStr(codePage - 28590);
  switch (codePage) {
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20127: return "ASCII";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20932:
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 50220: return "ISO-2022-JP";
    case 950: return "BIG5";
    case 936: return "GBK";
    case 10000: return "MACINTOSH";
    default: return "CP" + NarrowIntToStr(codePage);
  }
}

bool IconvKnows(const std::string& name) {
  const TConverter a(name.c_str(), kUtf16);
  const TConverter b(kUtf16, name.c_str());
  return a.IsOpen() && b.IsOpen();
}

const TSingleByteCodec* BuiltInCodec(Integer codePage) {
  static const TSingleByteCodec c1250(kCp1250), c852(kCp852), c28592(kCp28592), c20127(kCp20127);
  switch (codePage) {
    case 1250: return &c1250;
    case 852: return &c852;
    case 28592: return &c28592;
    case 20127: return &c20127;
    default: return nullptr;
  }
}

struct NameRow {
  const char* name;
  Integer codePage;
};

// Encoding names the system knows, lower case.
constexpr NameRow kNames[] = {
    {"utf-16", 1200}, {"utf-16le", 1200}, {"unicode", 1200}, {"unicodefffe", 1201},
    {"utf-16be", 1201}, {"utf-7", 65000}, {"utf-8", 65001}, {"us-ascii", 20127},
    {"ascii", 20127}, {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252},
    {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258}, {"ibm437", 437}, {"ibm850", 850},
    {"ibm852", 852}, {"cp852", 852}, {"cp866", 866}, {"iso-8859-1", 28591}, {"iso-8859-2", 28592},
    {"iso-8859-3", 28593}, {"iso-8859-4", 28594}, {"iso-8859-5", 28595}, {"iso-8859-6", 28596},
    {"iso-8859-7", 28597}, {"iso-8859-8", 28598}, {"iso-8859-9", 28599}, {"iso-8859-13", 28603},
    {"iso-8859-15", 28605}, {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932},
    {"gb2312", 936}, {"ks_c_5601-1987", 949}, {"big5", 950}, {"utf-32", 12000},
    {"utf-32be", 12001}, {"euc-jp", 51932}, {"gb18030", 54936}, {"iso-2022-jp", 50220},
    {"macintosh", 10000},
};

}  // namespace

// ---- TSingleByteCodec ----

TSingleByteCodec::TSingleByteCodec(const std::array<Char, 256>& table) : FForward(table) {
  FReversePages.reserve(8);
  FReversePages.emplace_back();  // the empty page
  for (int b = 255; b >= 0; --b) {  // downwards, so the lowest byte of a repeated character wins
    const Char c = table[b];
    if (c == kUndefined) continue;
    uint16_t& page = FReversePageOf[c >> 8];
    if (page == 0) {
      page = static_cast<uint16_t>(FReversePages.size());
      FReversePages.emplace_back();
    }
    FReversePages[page][c & 0xFF] = static_cast<uint8_t>(b);
  }
  for (int b = 0; b < 0x80; ++b)
    if (table[b] != b) FAsciiCompatible = false;
}

int TSingleByteCodec::ByteOf(char32_t cp) const {
  if (cp > 0xFFFF || cp == kUndefined) return -1;
  if (cp == 0) return FForward[0] == 0 ? 0 : -1;
  const uint8_t b = Reverse(FReversePageOf, FReversePages.data(), static_cast<Char>(cp));
  return b != 0 ? b : -1;
}

uint8_t TSingleByteCodec::BestFitByte(char32_t cp) const {
  const char32_t base = DecompositionBase(cp);
  const int b = base != 0 ? ByteOf(base) : -1;
  return b >= 0 ? static_cast<uint8_t>(b) : static_cast<uint8_t>(kReplacementByte);
}

void TSingleByteCodec::Decode(const uint8_t* bytes, size_t count, String& out) const {
  const size_t start = out.size();
  out.resize(start + count);
  Char* dst = out.data() + start;
  const Char* table = FForward.data();
  for (size_t i = 0; i < count; ++i) dst[i] = table[bytes[i]];
}

const std::array<Char, 256>* BuiltInCodePageTable(Integer codePage) {
  switch (codePage) {
    case 1250: return &kCp1250;
    case 852: return &kCp852;
    case 28592: return &kCp28592;
    case 20127: return &kCp20127;
    default: return nullptr;
  }
}

// ---- TEncoding ----

TEncoding::~TEncoding() = default;

TBytes TEncoding::GetBytes(StringView text) const {
  std::string out;
  Encode(text.data(), text.size(), out);
  return TBytes(out.begin(), out.end());
}

void TEncoding::GetBytes(StringView text, std::string& out) const { Encode(text.data(), text.size(), out); }

String TEncoding::GetString(const uint8_t* data, size_t size) const {
  String out;
  if (size > 0) Decode(data, size, out);
  return out;
}

Integer TEncoding::GetByteCount(StringView text) const {
  std::string out;
  Encode(text.data(), text.size(), out);
  return static_cast<Integer>(out.size());
}

Integer TEncoding::GetCharCount(const TBytes& bytes) const {
  return static_cast<Integer>(GetString(bytes).size());
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(Integer codePage) {
  switch (codePage) {
    case 1200: return std::make_unique<TUnicodeEncoding>();
    case 1201: return std::make_unique<TBigEndianUnicodeEncoding>();
    case 65000: return std::make_unique<TUTF7Encoding>();
    case 65001: return std::make_unique<TUTF8Encoding>();
    default: return std::make_unique<TMBCSEncoding>(codePage);
  }
}

Integer TEncoding::CodePageOfName(StringView encodingName) {
  const std::string key = AsciiLower(encodingName);
  if (key.empty()) return 0;
  for (const NameRow& row : kNames)
    if (key == row.name) return row.codePage;
  return 0;
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(StringView encodingName) {
  const Integer cp = CodePageOfName(encodingName);
  if (cp == 0) throw EEncodingError(u"Unknown encoding name: " + String(encodingName));
  return GetEncoding(cp);
}

const TEncoding& TEncoding::ASCII() { return Shared(20127); }
const TEncoding& TEncoding::UTF7() { return Shared(65000); }
const TEncoding& TEncoding::UTF8() { return Shared(65001); }
const TEncoding& TEncoding::Unicode() { return Shared(1200); }
const TEncoding& TEncoding::BigEndianUnicode() { return Shared(1201); }

const TEncoding& TEncoding::Shared(Integer codePage) {
  if (codePage == 0) codePage = kSystemAnsiCodePage;
  // Kept for the life of the process: callers hold plain references from any thread.
  // (A module that is unloaded frees the cache with its other process-lifetime objects.)
  using TCache = std::unordered_map<Integer, std::unique_ptr<TEncoding>>;
  static std::mutex* lock = new std::mutex;
  static TCache* cache = [] {
    static TCache* made = new TCache;
    AtModuleRelease([] {
      delete made;
      delete lock;
    });
    return made;
  }();
  std::lock_guard<std::mutex> guard(*lock);
  auto it = cache->find(codePage);
  if (it != cache->end()) return *it->second;
  auto enc = GetEncoding(codePage);
  const TEncoding& ref = *enc;
  cache->emplace(codePage, std::move(enc));
  return ref;
}

TBytes TEncoding::Convert(const TEncoding& source, const TEncoding& destination, const TBytes& bytes) {
  return destination.GetBytes(source.GetString(bytes));
}

// ---- TMBCSEncoding ----

TMBCSEncoding::TMBCSEncoding(Integer codePage)
    : FCodePage(static_cast<Cardinal>(codePage == 0 ? kSystemAnsiCodePage : codePage)) {
  FCodec = BuiltInCodec(static_cast<Integer>(FCodePage));
  if (FCodec) return;
  if (codePage > 0 && codePage <= 65535) {
    FIconvName = IconvNameOf(codePage);
    if (IconvKnows(FIconvName)) return;
  }
  throw EEncodingError(u"No mapping for the Unicode character exists in the target multi-byte code page " +
                       AsciiToString(NarrowIntToStr(codePage)));
}

TMBCSEncoding::~TMBCSEncoding() = default;

Integer TMBCSEncoding::GetMaxByteCount(Integer charCount) const {
  return FCodec ? charCount : (charCount + 1) * 4;
}

Integer TMBCSEncoding::GetMaxCharCount(Integer byteCount) const { return FCodec ? byteCount : byteCount + 1; }

String TMBCSEncoding::EncodingName() const {
  switch (FCodePage) {
    case 1250: return u"1250  (ANSI - Central Europe)";
    case 852: return u"852   (OEM - Latin II)";
    case 28592: return u"28592 (ISO 8859-2 Central Europe)";
    case 20127: return u"20127 (US-ASCII)";
    default: return AsciiToString(NarrowIntToStr(FCodePage) + "  (" + FIconvName + ")");
  }
}

std::unique_ptr<TEncoding> TMBCSEncoding::Clone() const {
  return std::make_unique<TMBCSEncoding>(static_cast<Integer>(FCodePage));
}

void TMBCSEncoding::Encode(const Char* chars, size_t count, std::string& out) const {
  if (FCodec)
    FCodec->Encode(chars, count, out);
  else
    IconvEncode(FIconvName, chars, count, out);
}

void TMBCSEncoding::Decode(const uint8_t* bytes, size_t count, String& out) const {
  if (FCodec)
    FCodec->Decode(bytes, count, out);
  else
    IconvDecode(FIconvName, bytes, count, out);
}

// ---- Unicode encodings ----

void TUTF8Encoding::Encode(const Char* chars, size_t count, std::string& out) const {
  out += StringToUtf8(StringView(chars, count));
}

void TUTF8Encoding::Decode(const uint8_t* bytes, size_t count, String& out) const {
  out += Utf8ToString(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

void TUTF7Encoding::Encode(const Char* chars, size_t count, std::string& out) const {
  IconvEncode("UTF-7", chars, count, out);
}

void TUTF7Encoding::Decode(const uint8_t* bytes, size_t count, String& out) const {
  IconvDecode("UTF-7", bytes, count, out);
}

void TUnicodeEncoding::Encode(const Char* chars, size_t count, std::string& out) const {
  const size_t start = out.size();
  out.resize(start + count * 2);
  for (size_t i = 0; i < count; ++i) {
    out[start + 2 * i] = static_cast<char>(chars[i] & 0xFF);
    out[start + 2 * i + 1] = static_cast<char>(chars[i] >> 8);
  }
}

void TUnicodeEncoding::Decode(const uint8_t* bytes, size_t count, String& out) const {
  const size_t start = out.size();
  const size_t units = count / 2;
  out.resize(start + units);
  for (size_t i = 0; i < units; ++i) out[start + i] = static_cast<Char>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (count % 2) out.push_back(0xFFFD);
}

void TBigEndianUnicodeEncoding::Encode(const Char* chars, size_t count, std::string& out) const {
  const size_t start = out.size();
  out.resize(start + count * 2);
  for (size_t i = 0; i < count; ++i) {
    out[start + 2 * i] = static_cast<char>(chars[i] >> 8);
    out[start + 2 * i + 1] = static_cast<char>(chars[i] & 0xFF);
  }
}

void TBigEndianUnicodeEncoding::Decode(const uint8_t* bytes, size_t count, String& out) const {
  const size_t start = out.size();
  const size_t units = count / 2;
  out.resize(start + units);
  for (size_t i = 0; i < units; ++i) out[start + i] = static_cast<Char>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  if (count % 2) out.push_back(0xFFFD);
}

}  // namespace vcl
