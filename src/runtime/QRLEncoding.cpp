// Code pages and encodings of the platform.
#include "runtime/QRLEncoding.h"

#include <unicode/utf16.h>

#include <string>

#include "base/Format.h"
#include "base/IcuLibrary.h"
#include "base/Streams.h"
#include "os/WindowsOnly.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

// Creates encodings by code page number or by name and converts text and bytes through them,
// handling code page 895 with its own character table and passing the other requests to the
// platform's encoding classes. A custom encoding supplies only the characters of bytes 80-FF; its
// codec is built from them on first use, and encoding, decoding and fallback share that codec.
// Creation failures surface as EQRLEncoding carrying the original message. A second group of
// functions normalizes text with ICU, either to fit it to the default ANSI code page or to strip
// diacritics. InitializeEncodingUnit sets the process-wide conversion code page and the default
// import page.
vcl::Integer DefaultImportCodePage = CFxLocalization::DefaultAnsiCodePage;

namespace {

using vcl::String;

// Kamenický, bytes 80-FF. 80-AF are the Czech and Slovak letters; B0-FF follow the PC code page
// 437 except at E1 (β), E6 (μ), ED (∅), F8 (∘), F9 (·) and FA (∙).
constexpr TQvCustomEncoding::TCharTable kCp895High = {{

    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,  // 80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,  // 88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,  // 90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,  // A0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x03BC, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x2205, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x2218, 0x00B7, 0x2219, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
}};

String IntText(long AV) {
  const std::string s = std::to_string(AV);
  return String(s.begin(), s.end());
}

// The text normalized by ANormalizer; the status tells a failure.
String Normalized(const vcl::TIcuFunctions& AIcu, const UNormalizer2* ANormalizer, vcl::StringView AText,
                  UErrorCode& AStatus) {
  // The first guess is one and a half times the input plus 8, so 10 characters get room for 23;
  // most texts then need a single pass.
  String out(AText.size() + AText.size() / 2 + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU functions return at once when handed a failed status, so the overflow of the first pass
    // must be cleared before the second.
    AStatus = U_ZERO_ERROR;
    const int32_t length = AIcu.unorm2_normalize(ANormalizer, AText.data(), static_cast<int32_t>(AText.size()),
                                                out.data(), static_cast<int32_t>(out.size()), &AStatus);
    // On overflow ICU still returns the full length needed, so the second pass gets a buffer of
    // exactly that size. A failure there ends in the empty result below.
    if (AStatus == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(AStatus)) return String();
    out.resize(static_cast<size_t>(length));
    break;
  }
  return out;
}

String ExceptionText(const std::exception& AE) {
  if (auto* ve = dynamic_cast<const vcl::Exception*>(&AE)) return ve->Message();
  const std::string w = AE.what();
  return String(w.begin(), w.end());
}

}  // namespace

// ---- CFxLocalization ----

String CFxLocalization::CountryCodeOf(TKind AKind) {
  switch (AKind) {
    case lkCzech: return u"CZ";
    case lkSlovak: return u"SK";
    case lkSwitzer: return u"CH";
  }
  // Reached for a value outside the three cases, which gives an empty code.
  return String();
}

String CFxLocalization::UnknownLocalizationText() {
  return u"Unknown national localization " + CountryCode();
}

TQvAnsiString TQvAnsiString::FromString(vcl::StringView AText) {
  TQvAnsiString r;
  QRLEncoding::GetAnsiEncoding().GetBytes(AText, r.bytes);
  return r;
}

// ---- TQvCustomEncoding ----

const vcl::TSingleByteCodec& TQvCustomEncoding::Codec() const {
  // The table comes from the derived class through GetCharTable, so it is fetched on first use and
  // not during construction of the base. call_once lets concurrent first callers build one codec,
  // and if building throws, the next call tries again.
  std::call_once(FOnce, [this] {
    TCharTable high{};
    GetCharTable(high);
    FCodec = std::make_unique<vcl::TSingleByteCodec>(vcl::AsciiCodePageTable(high));
  });
  return *FCodec;
}

vcl::Byte TQvCustomEncoding::FallbackByte(char32_t ACodePoint) const { return Codec().BestFitByte(ACodePoint); }

void TQvCustomEncoding::Encode(const vcl::Char* AChars, size_t ACount, std::string& AOut) const {
  // Codec() has returned before Encode runs, so the nested Codec() call inside FallbackByte finds
  // the once-flag already set and does not re-enter the building step.
  Codec().Encode(AChars, ACount, AOut, [this](char32_t ACp) { return FallbackByte(ACp); });
}

void TQvCustomEncoding::Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const {
  Codec().Decode(ABytes, ACount, AOut);
}

void TQvEncodingCP895::GetCharTable(TCharTable& ATable) const { ATable = kCp895High; }

// ---- QRLEncoding ----

std::unique_ptr<vcl::TEncoding> QRLEncoding::NewEncoding(vcl::Integer ACodePage) {
  try {
    // 895 is answered here, before the platform lookup, with the Kamenický table above.
    if (ACodePage == 895) return std::make_unique<TQvEncodingCP895>();
    return vcl::TEncoding::GetEncoding(ACodePage);
  } catch (const std::exception& e) {
    throw EQRLEncoding(vcl::Format(SEncodingCodePageNotCreated, {IntText(ACodePage), ExceptionText(e)}));
  }
}

std::unique_ptr<vcl::TEncoding> QRLEncoding::NewEncoding(vcl::StringView AEncodingName) {
  // The match is exact, including the three blanks after 895; another spelling goes to the
  // platform lookup. The call stands outside the try block, so an EQRLEncoding from it is not
  // wrapped a second time.
  if (AEncodingName == u"895   (Kamenicky)") return NewEncoding(895);
  try {
    return vcl::TEncoding::GetEncoding(AEncodingName);
  } catch (const std::exception& e) {
    throw EQRLEncoding(vcl::Format(SEncodingNameNotCreated, {String(AEncodingName), ExceptionText(e)}));
  }
}

vcl::TBytes QRLEncoding::Convert(const vcl::TBytes& ABytes, const vcl::TEncoding& ASource,
                                 const vcl::TEncoding& ADestination) {
  return vcl::TEncoding::Convert(ASource, ADestination, ABytes);
}

vcl::TBytes QRLEncoding::Convert(const vcl::TBytes& ABytes, vcl::Integer ASourceCodePage,
                                 vcl::Integer ADestinationCodePage) {
  // Both encodings are created before any byte is converted, so an unknown destination page raises
  // with no work done. They are released on return.
  const auto source = NewEncoding(ASourceCodePage);
  const auto destination = NewEncoding(ADestinationCodePage);
  return Convert(ABytes, *source, *destination);
}

vcl::TBytes QRLEncoding::Convert(vcl::StringView AText, vcl::Integer ADestinationCodePage) {
  VCL_ASSERT(ADestinationCodePage != -1);
  // 1200 is UTF-16 little-endian, the layout of the platform's Unicode encoding, so that instance
  // is used without creating one.
  if (ADestinationCodePage == 1200) return vcl::TEncoding::Unicode().GetBytes(AText);
  return NewEncoding(ADestinationCodePage)->GetBytes(AText);
}

vcl::TBytes QRLEncoding::Convert(vcl::StringView AText, const vcl::TEncoding& AEncoding) {
  return AEncoding.GetBytes(AText);
}

void QRLEncoding::WritePreamble(vcl::TStream* AStream, vcl::Integer ACodePage) {
  if (!AStream) throw EQRLEncoding(SPreambleNoStream);
  if (AStream->Position() != 0) throw EQRLEncoding(SPreambleNotAtStart);
  // The encoding is created before anything is written, so a failing code page leaves the stream
  // unchanged. An encoding without a preamble writes nothing.
  const vcl::TBytes preamble = NewEncoding(ACodePage)->GetPreamble();
  if (!preamble.empty()) AStream->WriteBuffer(preamble.data(), static_cast<vcl::Int64>(preamble.size()));
}

vcl::Integer QRLEncoding::ConsoleCodePage() {
  const uint32_t cp = os::WindowsOnly::OemCodePage();
  // Code page numbers fit 16 bits; 0 or anything larger gives -1, the value that Convert's
  // assertion rejects.
  return cp == 0 || cp > 65535 ? -1 : static_cast<vcl::Integer>(cp);
}

String QRLEncoding::CorrectToAnsiCharacters(vcl::StringView AText) {
  // An empty text must leave here, because an empty normalization result counts as a failure
  // below.
  if (AText.empty()) return String();
  const vcl::TIcuFunctions& icu = vcl::Icu();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = icu.unorm2_getNFCInstance(&status);
  String composed;
  // Composing first turns a letter plus a combining mark into one character where Unicode has one:
  // "e" with U+030C becomes U+011B. The ANSI encoding then meets a single character and not a
  // loose mark.
  if (U_SUCCESS(status)) composed = Normalized(icu, nfc, AText, status);
  if (U_FAILURE(status) || composed.empty())
    throw vcl::Exception(SNormalizationFailed + IntText(U_FAILURE(status) ? static_cast<long>(status) : 0));
  const vcl::TEncoding& ansi = GetAnsiEncoding();
  std::string bytes;
  // The trip to bytes and back reduces the text to what the ANSI code page can represent.
  ansi.GetBytes(composed, bytes);
  return ansi.GetString(bytes);
}

String QRLEncoding::RemoveDiacritics(vcl::StringView AText) {
  if (AText.empty()) return String();
  const vcl::TIcuFunctions& icu = vcl::Icu();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu.unorm2_getNFDInstance(&status);
  String decomposed;
  // Decomposition splits U+010D into "c" and U+030C, and the loop drops the mark. A letter without
  // a decomposition, such as U+0142, stays as it is.
  if (U_SUCCESS(status)) decomposed = Normalized(icu, nfd, AText, status);
  if (U_FAILURE(status)) {
    const char* name = icu.u_errorName(status);
    throw vcl::EOSError(String(name, name + std::char_traits<char>::length(name)), status);
  }
  String out;
  out.reserve(decomposed.size());
  const int32_t length = static_cast<int32_t>(decomposed.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    // U16_NEXT moves i by one unit, or by two for a surrogate pair, so the loop header has no
    // increment and start marks where the character began.
    U16_NEXT(decomposed.data(), i, length, c);
    // Only non-spacing marks are dropped; spacing and enclosing marks stay. The kept text is not
    // recomposed, so a Hangul syllable comes out as its separate jamo.
    if (icu.u_charType(c) != U_NON_SPACING_MARK) out.append(decomposed.data() + start, decomposed.data() + i);
  }
  return out;
}

const vcl::TEncoding& QRLEncoding::GetAnsiEncoding() {
  return vcl::TEncoding::Shared(CFxLocalization::DefaultAnsiCodePage);
}

const vcl::TEncoding& QRLEncoding::GetASCIIEncoding() { return vcl::TEncoding::ASCII(); }

void InitializeEncodingUnit() {
  vcl::SetMultiByteConversionCodePage(CFxLocalization::DefaultAnsiCodePage);
  (void)QRLEncoding::GetAnsiEncoding();
  // Puts the variable back to the default if it was changed before this call.
  DefaultImportCodePage = CFxLocalization::DefaultAnsiCodePage;
}

// Nothing is undone here: the conversion code page set at initialization stays in force.
void FinalizeEncodingUnit() {}

}  // namespace qrl
