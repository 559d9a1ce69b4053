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



std::string AsciiLower(StringView AS) {
  std::string r;
  r.reserve(AS.size());
  for (Char c : AS) {
    if (c > 0x7F) return std::string();  // names are ASCII; anything else matches nothing
    r.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return r;
}

std::string NarrowIntToStr(long AV) { return std::to_string(AV); }

String AsciiToString(std::string_view AS) { return String(AS.begin(), AS.end()); }

// The first character of the canonical decomposition ("à" -> "a"), or 0 when there is none (also
// when the Unicode library cannot be loaded: the caller then writes its replacement character).
char32_t DecompositionBase(char32_t ACp) {
  if (ACp > 0x10FFFF) return 0;
  const TIcuFunctions* icu = IcuOrNull();
  if (!icu) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu->unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return 0;
  UChar decomposition[32];
  const int32_t length =
      icu->unorm2_getDecomposition(nfd, static_cast<UChar32>(ACp), decomposition, 32, &status);
  if (U_FAILURE(status) || length <= 0) return 0;
  UChar32 first;
  int32_t at = 0;
  U16_NEXT(decomposition, at, length, first);
  return static_cast<char32_t>(first);
}

// ---- iconv bridge ----

using TConverter = os::sys::CharsetConverter;

constexpr const char* kUtf16 = "UTF-16LE";  // char16_t in memory on this (little-endian) machine

// The bytes 80 to 9F a Windows single-byte page leaves undefined, one bit each (bit 0 = 80): Windows
// reads each as the C1 control of the same number and writes that control back as the byte, so
// text passes through such a page unchanged.
using THoles = uint32_t;

bool HoleAt(THoles AHoles, char32_t ACp) { return ACp >= 0x80 && ACp <= 0x9F && (AHoles >> (ACp - 0x80)) & 1; }

void IconvEncode(const std::string& AName, const Char* AChars, size_t ACount, std::string& AOut,
                 THoles AHoles = 0) {
  TConverter h(AName.c_str(), kUtf16);
  if (!h.IsOpen()) throw EEncodingError(u"No mapping for the code page " + AsciiToString(AName));
  const char* in = reinterpret_cast<const char*>(AChars);
  size_t inLeft = ACount * 2;
  while (inLeft > 0) {
    if (h.Convert(in, inLeft, AOut) == TConverter::TStop::Done) break;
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
    if (HoleAt(AHoles, cp)) {
      AOut.push_back(static_cast<char>(cp));
      continue;
    }
    const char32_t base = DecompositionBase(cp);
    bool done = false;
    if (base != 0 && base <= 0xFFFF) {
      const Char b = static_cast<Char>(base);
      const char* bin = reinterpret_cast<const char*>(&b);
      size_t bLeft = 2;
      done = h.Convert(bin, bLeft, AOut) == TConverter::TStop::Done;
    }
    if (!done) {
      const Char q = u'?';
      const char* qin = reinterpret_cast<const char*>(&q);
      size_t qLeft = 2;
      h.Convert(qin, qLeft, AOut);
    }
  }
  h.Reset(AOut);  // return a stateful page to its initial state
}

// AWindowsPage: a Windows single-byte page, whose only state is a letter held back for a combining
// mark that may follow (1255, 1258).
void IconvDecode(const std::string& AName, const uint8_t* ABytes, size_t ACount, String& AOut,
                 THoles AHoles = 0, bool AWindowsPage = false) {
  TConverter h(kUtf16, AName.c_str());
  if (!h.IsOpen()) throw EEncodingError(u"No mapping for the code page " + AsciiToString(AName));
  std::string buf;
  const char* in = reinterpret_cast<const char*>(ABytes);
  size_t inLeft = ACount;
  const Char kFffd = 0xFFFD;
  while (inLeft > 0) {
    const TConverter::TStop stop = h.Convert(in, inLeft, buf);
    if (stop == TConverter::TStop::Done) break;
    const bool incomplete = stop == TConverter::TStop::Incomplete;
    // A letter held back comes before the byte that could not be read, not after it.
    if (AWindowsPage) h.Reset(buf);
    const Char hole = static_cast<uint8_t>(*in);
    buf.append(reinterpret_cast<const char*>(!incomplete && HoleAt(AHoles, hole) ? &hole : &kFffd), 2);
    if (incomplete) break;  // the input ends inside a character
    ++in;
    --inLeft;
  }
  h.Reset(buf);  // the letter a page (1255, 1258) held back for a combining mark that never came
  const size_t start = AOut.size();
  AOut.resize(start + buf.size() / 2);
  std::memcpy(AOut.data() + start, buf.data(), (buf.size() / 2) * 2);
}

// The iconv name of a Windows code page.
std::string IconvNameOf(Integer ACodePage) {
  if (ACodePage >= 28591 && ACodePage <= 28599) return "ISO-8859-" + NarrowIntToStr(ACodePage - 28590);
  switch (ACodePage) {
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
    default: return "CP" + NarrowIntToStr(ACodePage);
  }
}

// The holes of a Windows single-byte page that goes through iconv (874, 1251 to 1258): the bytes 80
// to 9F iconv rejects. Other pages have none.
THoles RejectedC1Bytes(const std::string& AName) {
  THoles holes = 0;
  for (int b = 0x80; b <= 0x9F; ++b) {
    TConverter h(kUtf16, AName.c_str());  // a fresh one each: 1255 and 1258 hold a letter back
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    size_t inLeft = 1;
    std::string out;
    if (h.Convert(in, inLeft, out) == TConverter::TStop::Unconvertible) holes |= THoles(1) << (b - 0x80);
  }
  return holes;
}

// The Windows single-byte pages that go through iconv.
bool IsWindowsPage(Integer ACodePage) { return ACodePage == 874 || (ACodePage >= 1251 && ACodePage <= 1258); }

THoles WindowsHolesOf(Integer ACodePage) {
  if (!IsWindowsPage(ACodePage)) return 0;
  static const std::array<THoles, 9> holes = [] {  // [0] for 874, [n] for 1250 + n
    std::array<THoles, 9> made{};
    made[0] = RejectedC1Bytes(IconvNameOf(874));
    for (int cp = 1251; cp <= 1258; ++cp) made[cp - 1250] = RejectedC1Bytes(IconvNameOf(cp));
    return made;
  }();
  return holes[ACodePage == 874 ? 0 : ACodePage - 1250];
}

bool IconvKnows(const std::string& AName) {
  const TConverter a(AName.c_str(), kUtf16);
  const TConverter b(kUtf16, AName.c_str());
  return a.IsOpen() && b.IsOpen();
}

const TSingleByteCodec* BuiltInCodec(Integer ACodePage) {
  static const TSingleByteCodec c1250(kCp1250), c852(kCp852), c28592(kCp28592), c20127(kCp20127);
  switch (ACodePage) {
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

TSingleByteCodec::TSingleByteCodec(const std::array<Char, 256>& ATable) : FForward(ATable) {
  FReversePages.reserve(8);
  FReversePages.emplace_back();  // the empty page
  for (int b = 255; b >= 0; --b) {  // downwards, so the lowest byte of a repeated character wins
    const Char c = ATable[b];
    if (c == kUndefined) continue;
    uint16_t& page = FReversePageOf[c >> 8];
    if (page == 0) {
      page = static_cast<uint16_t>(FReversePages.size());
      FReversePages.emplace_back();
    }
    FReversePages[page][c & 0xFF] = static_cast<uint8_t>(b);
  }
  for (int b = 0; b < 0x80; ++b)
    if (ATable[b] != b) FAsciiCompatible = false;
}

int TSingleByteCodec::ByteOf(char32_t ACp) const {
  if (ACp > 0xFFFF || ACp == kUndefined) return -1;
  if (ACp == 0) return FForward[0] == 0 ? 0 : -1;
  const uint8_t b = Reverse(FReversePageOf, FReversePages.data(), static_cast<Char>(ACp));
  return b != 0 ? b : -1;
}

uint8_t TSingleByteCodec::BestFitByte(char32_t ACp) const {
  const char32_t base = DecompositionBase(ACp);
  const int b = base != 0 ? ByteOf(base) : -1;
  return b >= 0 ? static_cast<uint8_t>(b) : static_cast<uint8_t>(kReplacementByte);
}

void TSingleByteCodec::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  const size_t start = AOut.size();
  AOut.resize(start + ACount);
  Char* dst = AOut.data() + start;
  const Char* table = FForward.data();
  for (size_t i = 0; i < ACount; ++i) dst[i] = table[ABytes[i]];
}

const std::array<Char, 256>* BuiltInCodePageTable(Integer ACodePage) {
  switch (ACodePage) {
    case 1250: return &kCp1250;
    case 852: return &kCp852;
    case 28592: return &kCp28592;
    case 20127: return &kCp20127;
    default: return nullptr;
  }
}

// ---- TEncoding ----

TEncoding::~TEncoding() = default;

TBytes TEncoding::GetBytes(StringView AText) const {
  std::string out;
  Encode(AText.data(), AText.size(), out);
  return TBytes(out.begin(), out.end());
}

void TEncoding::GetBytes(StringView AText, std::string& AOut) const { Encode(AText.data(), AText.size(), AOut); }

String TEncoding::GetString(const uint8_t* AData, size_t ASize) const {
  String out;
  if (ASize > 0) Decode(AData, ASize, out);
  return out;
}

Integer TEncoding::GetByteCount(StringView AText) const {
  std::string out;
  Encode(AText.data(), AText.size(), out);
  return static_cast<Integer>(out.size());
}

Integer TEncoding::GetCharCount(const TBytes& ABytes) const {
  return static_cast<Integer>(GetString(ABytes).size());
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(Integer ACodePage) {
  switch (ACodePage) {
    case 1200: return std::make_unique<TUnicodeEncoding>();
    case 1201: return std::make_unique<TBigEndianUnicodeEncoding>();
    case 65000: return std::make_unique<TUTF7Encoding>();
    case 65001: return std::make_unique<TUTF8Encoding>();
    default: return std::make_unique<TMBCSEncoding>(ACodePage);
  }
}

Integer TEncoding::CodePageOfName(StringView AEncodingName) {
  const std::string key = AsciiLower(AEncodingName);
  if (key.empty()) return 0;
  for (const NameRow& row : kNames)
    if (key == row.name) return row.codePage;
  return 0;
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(StringView AEncodingName) {
  const Integer cp = CodePageOfName(AEncodingName);
  if (cp == 0) throw EEncodingError(u"Unknown encoding name: " + String(AEncodingName));
  return GetEncoding(cp);
}

const TEncoding& TEncoding::ASCII() { return Shared(20127); }
const TEncoding& TEncoding::UTF7() { return Shared(65000); }
const TEncoding& TEncoding::UTF8() { return Shared(65001); }
const TEncoding& TEncoding::Unicode() { return Shared(1200); }
const TEncoding& TEncoding::BigEndianUnicode() { return Shared(1201); }

const TEncoding& TEncoding::Shared(Integer ACodePage) {
  if (ACodePage == 0) ACodePage = kSystemAnsiCodePage;
  // Kept for the life of the process: callers hold plain references from any thread.
  // (A module that is unloaded frees the cache with its other process-lifetime objects.)
  struct TCache : TKeptValues<std::unordered_map<Integer, std::unique_ptr<TEncoding>>> {};
  TCache& cache = ModuleLifetime<TCache>();
  if (const TEncoding* found = cache.Find(ACodePage)) return *found;
  return cache.Keep(ACodePage, GetEncoding(ACodePage));
}

TBytes TEncoding::Convert(const TEncoding& ASource, const TEncoding& ADestination, const TBytes& ABytes) {
  return ADestination.GetBytes(ASource.GetString(ABytes));
}

// ---- TMBCSEncoding ----

TMBCSEncoding::TMBCSEncoding(Integer ACodePage)
    : FCodePage(static_cast<Cardinal>(ACodePage == 0 ? kSystemAnsiCodePage : ACodePage)) {
  FCodec = BuiltInCodec(static_cast<Integer>(FCodePage));
  if (FCodec) return;
  if (ACodePage > 0 && ACodePage <= 65535) {
    FIconvName = IconvNameOf(ACodePage);
    if (IconvKnows(FIconvName)) {
      FHoles = WindowsHolesOf(ACodePage);
      FWindowsPage = IsWindowsPage(ACodePage);
      return;
    }
  }
  throw EEncodingError(u"No mapping for the Unicode character exists in the target multi-byte code page " +
                       AsciiToString(NarrowIntToStr(ACodePage)));
}

TMBCSEncoding::~TMBCSEncoding() = default;

Integer TMBCSEncoding::GetMaxByteCount(Integer ACharCount) const {
  return FCodec ? ACharCount : (ACharCount + 1) * 4;
}

Integer TMBCSEncoding::GetMaxCharCount(Integer AByteCount) const { return FCodec ? AByteCount : AByteCount + 1; }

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

void TMBCSEncoding::Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
  if (FCodec)
    FCodec->Encode(AChars, ACount, AOut);
  else
    IconvEncode(FIconvName, AChars, ACount, AOut, FHoles);
}

void TMBCSEncoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  if (FCodec)
    FCodec->Decode(ABytes, ACount, AOut);
  else
    IconvDecode(FIconvName, ABytes, ACount, AOut, FHoles, FWindowsPage);
}

// ---- Unicode encodings ----

void TUTF8Encoding::Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
  AOut += StringToUtf8(StringView(AChars, ACount));
}

void TUTF8Encoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  AOut += Utf8ToString(std::string_view(reinterpret_cast<const char*>(ABytes), ACount));
}

void TUTF7Encoding::Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
  IconvEncode("UTF-7", AChars, ACount, AOut);
}

void TUTF7Encoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  IconvDecode("UTF-7", ABytes, ACount, AOut);
}

void TUnicodeEncoding::Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
  const size_t start = AOut.size();
  AOut.resize(start + ACount * 2);
  for (size_t i = 0; i < ACount; ++i) {
    AOut[start + 2 * i] = static_cast<char>(AChars[i] & 0xFF);
    AOut[start + 2 * i + 1] = static_cast<char>(AChars[i] >> 8);
  }
}

void TUnicodeEncoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  const size_t start = AOut.size();
  const size_t units = ACount / 2;
  AOut.resize(start + units);
  for (size_t i = 0; i < units; ++i) AOut[start + i] = static_cast<Char>(ABytes[2 * i] | (ABytes[2 * i + 1] << 8));
  if (ACount % 2) AOut.push_back(0xFFFD);
}

void TBigEndianUnicodeEncoding::Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
  const size_t start = AOut.size();
  AOut.resize(start + ACount * 2);
  for (size_t i = 0; i < ACount; ++i) {
    AOut[start + 2 * i] = static_cast<char>(AChars[i] >> 8);
    AOut[start + 2 * i + 1] = static_cast<char>(AChars[i] & 0xFF);
  }
}

void TBigEndianUnicodeEncoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  const size_t start = AOut.size();
  const size_t units = ACount / 2;
  AOut.resize(start + units);
  for (size_t i = 0; i < units; ++i) AOut[start + i] = static_cast<Char>((ABytes[2 * i] << 8) | ABytes[2 * i + 1]);
  if (ACount % 2) AOut.push_back(0xFFFD);
}

}  // namespace vcl
