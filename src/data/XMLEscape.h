// The escaping of text and attribute values that both XML writers of the data layer use (the DOM's
// serializer and the tree's writer): markup characters become entity references, characters the output
// encoding cannot hold become character references, and characters an XML 1.0 document cannot carry
// at all (see IsNonXmlUnit) are refused or replaced, as the writer chooses.
//
//   TCharFilter filter(nullptr, TNonXml::Refuse);      // every character held, non-XML refused
//   AppendEscaped(out, text, TEscape::Text, filter);    // out: a vcl::String or a writer's sink
//
// Internal to the data layer's writers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/CodePages.h"
#include "base/SysUtils.h"
#include "base/Types.h"
#include "data/XMLChars.h"

namespace data::xmlwrite {

/// What a writer does with a character an XML 1.0 document cannot carry.
enum class TNonXml {
  Refuse,   ///< raises QvError kXMLWriteErrorCode naming the character: nothing unreadable is written
  Replace,  ///< writes a blank in its place (as the statement import does before it builds a document)
};

/// Raises the writer's error for the non-XML unit AUnit.
[[noreturn]] void RaiseNonXmlCharacter(char16_t AUnit);
/// Raises the writer's error for a character of a comment or instruction the output encoding cannot
/// hold (those cannot carry a character reference).
[[noreturn]] void RaiseUnwritableChar(char32_t ACodePoint);
/// Raises the writer's error for an output encoding no reader would load a document from.
[[noreturn]] void RaiseUnwritableEncoding(const vcl::String& AName);
/// Raises the writer's error for a name the output encoding cannot hold.
[[noreturn]] void RaiseUnwritableName(const vcl::String& AName);

// Whether a document written in AEncoding reads back: UTF-8 and UTF-16 (either order), or a page
// that writes the markup's ASCII characters as themselves (the rest goes out as references where
// the page would need more than one byte). UTF-7 and UTF-32 are neither: no reader would load them.
inline bool MarkupReadsBackIn(const vcl::TEncoding& AEncoding) {
  const vcl::Cardinal cp = AEncoding.CodePage();
  if (cp == 65001 || cp == 1200 || cp == 1201) return true;
  vcl::String ascii = u"\t\n\r";
  for (char16_t c = 0x20; c < 0x7F; ++c) ascii += c;
  const vcl::TBytes b = AEncoding.GetBytes(ascii);
  return b.size() == ascii.size() && std::equal(b.begin(), b.end(), ascii.begin());
}

// Which characters of text and attribute values the output encoding can hold; the others are
// written as character references. Null encoding: everything (UTF-16 and UTF-8 output). It also
// carries what the writer does with characters XML cannot carry at all.
class TCharFilter {
 public:
  explicit TCharFilter(const vcl::TEncoding* AEncoding, TNonXml ANonXml = TNonXml::Refuse)
      : FEncoding(AEncoding), FNonXml(ANonXml) {}
  bool CanHold(char16_t AC) {
    if (!FEncoding || AC < 0x80) return true;
    if (AC >= 0xD800 && AC <= 0xDFFF) return false;
    uint8_t& k = FKnown[AC];
    if (k == 0) {
      const char16_t one[1] = {AC};
      const vcl::TBytes b = FEncoding->GetBytes(vcl::StringView(one, 1));
      const vcl::String back = FEncoding->GetString(b);
      // One byte: the reader decodes a page that expat does not know byte by byte.
      k = (b.size() == 1 && back.size() == 1 && back[0] == AC) ? 1 : 2;
    }
    return k == 1;
  }
  bool Active() const noexcept { return FEncoding != nullptr; }
  /// Raises RaiseUnwritableName when the output encoding cannot hold every unit of AName (a name
  /// goes out as it is: a reference would not be read back as a name).
  void CheckWritableName(const vcl::String& AName) {
    if (FEncoding)
      for (char16_t c : AName)
        if (!CanHold(c)) RaiseUnwritableName(AName);
  }
  TNonXml NonXml() const noexcept { return FNonXml; }

 private:
  const vcl::TEncoding* FEncoding;
  TNonXml FNonXml;
  std::unordered_map<char16_t, uint8_t> FKnown;  // 1 held, 2 not held
};

/// The forms of escaping.
enum class TEscape {
  Text,       ///< element text: & < > escaped, a line feed written as CR LF
  Attribute,  ///< attribute values: & < > " escaped, tab, CR and LF as references
  Value,      ///< text and attribute values alike: & < > " ' escaped, line breaks as they are
  ValueAttribute,  ///< attribute values of the Value form: as Value, tab, CR and LF as references
};

// The units that end a run written as it is: those of the form's markup, and every unit below
// U+0020 or from U+D800 on (controls, surrogates and the non-characters at the end lie there; the
// line breaks of the forms too). kLimited (an output encoding that holds only some characters):
// every unit from 0x80 on as well, to be looked up.
template <TEscape kMode, bool kLimited>
inline bool IsStop(char16_t AC) noexcept {
  // The stops below 64, one bit each: digits and most punctuation lie there too, so a text of
  // figures is tested without a comparison per stop.
  constexpr uint64_t kMarkup = (uint64_t{1} << u'&') | (uint64_t{1} << u'<') | (uint64_t{1} << u'>');
  constexpr uint64_t kStops = 0xFFFFFFFFu | kMarkup |
                              (kMode == TEscape::Attribute ? uint64_t{1} << u'"' : 0) |
                              (kMode == TEscape::Value || kMode == TEscape::ValueAttribute
                                   ? (uint64_t{1} << u'"') | (uint64_t{1} << u'\'')
                                   : 0);
  if (kLimited && AC >= 0x80) return true;
  if (AC >= 0xD800) return true;
  return AC < 64 && ((kStops >> AC) & 1) != 0;
}

#if defined(__SSE2__)
// The units among eight outside U+0020..U+D7FF (controls, surrogates and beyond), all bits set for
// each: v - 0x20 + 0x8000 (wrapping) compared signed maps that range onto the lowest values, so one
// addition and one comparison find all of them.
inline __m128i OutsidePlainRange(__m128i AV) noexcept {
  return _mm_cmpgt_epi16(_mm_add_epi16(AV, _mm_set1_epi16(0x7FE0)), _mm_set1_epi16(0x57DF));
}

// The stops among eight units, two bits per unit (in the order of the units).
template <TEscape kMode, bool kLimited>
inline unsigned StopMask(__m128i AV) noexcept {
  __m128i m = OutsidePlainRange(AV);
  m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(AV, _mm_set1_epi16('&')),
                                   _mm_or_si128(_mm_cmpeq_epi16(AV, _mm_set1_epi16('<')),
                                                _mm_cmpeq_epi16(AV, _mm_set1_epi16('>')))));
  if constexpr (kMode != TEscape::Text) m = _mm_or_si128(m, _mm_cmpeq_epi16(AV, _mm_set1_epi16('"')));
  if constexpr (kMode == TEscape::Value || kMode == TEscape::ValueAttribute)
    m = _mm_or_si128(m, _mm_cmpeq_epi16(AV, _mm_set1_epi16('\'')));
  if constexpr (kLimited) {
    // A unit below 0x80 has none of the bits 0xFF80.
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(AV, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                          _mm_setzero_si128());
    m = _mm_or_si128(m, _mm_andnot_si128(ascii, _mm_set1_epi16(-1)));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// The unit of the lowest stop bit of a mask.
inline size_t FirstStop(unsigned AMask) noexcept { return static_cast<size_t>(std::countr_zero(AMask)) / 2; }
#endif

// The index of the first stop in s[i, n), n when there is none. Eight units are tested at once where
// the machine can; nothing outside s[0, n) is read.
template <TEscape kMode, bool kLimited>
size_t FindStop(const char16_t* AS, size_t AI, size_t AN) noexcept {
#if defined(__SSE2__)
  for (; AI + 8 <= AN; AI += 8) {
    const unsigned m = StopMask<kMode, kLimited>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + AI)));
    if (m != 0) return AI + FirstStop(m);
  }
  if (AI < AN && AN >= 8) {
    // The last eight units, of which those before i are not looked at.
    const unsigned m = StopMask<kMode, kLimited>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + AN - 8))) >>
                       (2 * (8 - (AN - AI)));
    return m != 0 ? AI + FirstStop(m) : AN;
  }
#endif
  for (; AI < AN; ++AI)
    if (IsStop<kMode, kLimited>(AS[AI])) break;
  return AI;
}

// Copies s[0, n) to o up to its first stop and gives the stop's index (n when there is none): the
// units are copied while they are tested, eight at a time where the machine can. The caller holds
// room for n units at o; units from the stop on may be written too (they are garbage to overwrite).
// Nothing outside s[0, n) is read, nothing outside o[0, n) written.
template <TEscape kMode>
[[gnu::always_inline]] inline size_t CopyToStop(char16_t* AO, const char16_t* AS, size_t AN) noexcept {
#if defined(__SSE2__)
  size_t i = 0;
  for (; i + 8 <= AN; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + i), v);
    const unsigned m = StopMask<kMode, false>(v);
    if (m != 0) return i + FirstStop(m);
  }
  if (i == AN) return AN;
  if (AN >= 8) {
    // The last eight units: those before i were copied as they are already.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + AN - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + AN - 8), v);
    const unsigned m = StopMask<kMode, false>(v) >> (2 * (8 - (AN - i)));
    return m != 0 ? i + FirstStop(m) : AN;
  }
  if (AN >= 4) {
    // Four units from each end, the middle ones twice.
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AS));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AS + AN - 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO + AN - 4), high);
    const unsigned m = StopMask<kMode, false>(_mm_unpacklo_epi64(low, high));
    if (m == 0) return AN;
    const size_t k = FirstStop(m);
    return k < 4 ? k : AN - 8 + k;
  }
#endif
  for (size_t j = 0; j < AN; ++j) {
    const char16_t c = AS[j];
    AO[j] = c;
    if (IsStop<kMode, false>(c)) return j;
  }
  return AN;
}

// The escapers write through `Out`: a vcl::String, or a writer's sink. Either takes `out += c` for a
// unit, a text or a view, and Put(out, units, count) (overloads beside the sink).
inline void Put(vcl::String& AOut, const char16_t* AP, size_t AN) { AOut.append(AP, AN); }

template <class Out>
void AppendCharRef(Out& AOut, char32_t ACp) {
  AOut += u"&#";
  AOut += vcl::StringView(vcl::IntToStr(static_cast<vcl::Integer>(ACp)));
  AOut += u';';
}

// What stands for a unit an XML document cannot carry: the filter's choice.
template <class Out>
void AppendNonXml(Out& AOut, char16_t AC, const TCharFilter& AFilter) {
  if (AFilter.NonXml() == TNonXml::Refuse) RaiseNonXmlCharacter(AC);
  AOut += u' ';
}

// Writes what stands for s[i], a stop (FindStop), and gives the number of units it stood for (two
// for a surrogate pair).
template <class Out>
size_t AppendEscape(Out& AOut, vcl::StringView AS, size_t AI, TEscape AMode, TCharFilter& AFilter) {
  const char16_t c = AS[AI];
  switch (c) {
    case u'&': AOut += u"&amp;"; return 1;
    case u'<': AOut += u"&lt;"; return 1;
    case u'>': AOut += u"&gt;"; return 1;
    case u'"':
      if (AMode != TEscape::Text) {
        AOut += u"&quot;";
        return 1;
      }
      break;
    case u'\'':
      if (AMode == TEscape::Value || AMode == TEscape::ValueAttribute) {
        AOut += u"&apos;";
        return 1;
      }
      break;
    case u'\n':
      if (AMode == TEscape::Attribute || AMode == TEscape::ValueAttribute) AOut += u"&#10;";
      else if (AMode == TEscape::Value || (AI > 0 && AS[AI - 1] == u'\r')) AOut += u'\n';
      else AOut += u"\r\n";
      return 1;
    case u'\r':
      if (AMode == TEscape::Attribute || AMode == TEscape::ValueAttribute) {
        AOut += u"&#13;";
        return 1;
      }
      break;
    case u'\t':
      if (AMode == TEscape::Attribute || AMode == TEscape::ValueAttribute) {
        AOut += u"&#9;";
        return 1;
      }
      break;
    default:
      break;
  }
  if (IsNonXmlUnit(AS, AI)) {
    AppendNonXml(AOut, c, AFilter);
    return 1;
  }
  if (c >= 0xD800 && c <= 0xDBFF) {  // the first of a pair (a lone one is non-XML)
    if (AFilter.Active()) {
      AppendCharRef(AOut, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (AS[AI + 1] - 0xDC00));
    } else {
      AOut += c;
      AOut += AS[AI + 1];
    }
    return 2;
  }
  if (c < 0x80 || AFilter.CanHold(c)) {
    AOut += c;
    return 1;
  }
  AppendCharRef(AOut, c);
  return 1;
}

template <TEscape kMode, bool kLimited, class Out>
void AppendEscapedAs(Out& AOut, vcl::StringView AS, TCharFilter& AFilter) {
  const size_t n = AS.size();
  size_t i = 0;
  while (i < n) {
    // The run of units written as they are.
    const size_t stop = FindStop<kMode, kLimited>(AS.data(), i, n);
    if (stop > i) Put(AOut, AS.data() + i, stop - i);
    if (stop == n) break;
    i = stop + AppendEscape(AOut, AS, stop, kMode, AFilter);
  }
}

// Escapes `s` into `out` in the form `mode`. Characters the output encoding cannot hold (filter) are
// written as character references; those XML cannot carry as the filter says.
template <class Out>
void AppendEscaped(Out& AOut, vcl::StringView AS, TEscape AMode, TCharFilter& AFilter) {
  switch (AMode) {
    case TEscape::Text:
      if (AFilter.Active()) AppendEscapedAs<TEscape::Text, true>(AOut, AS, AFilter);
      else AppendEscapedAs<TEscape::Text, false>(AOut, AS, AFilter);
      break;
    case TEscape::Attribute:
      if (AFilter.Active()) AppendEscapedAs<TEscape::Attribute, true>(AOut, AS, AFilter);
      else AppendEscapedAs<TEscape::Attribute, false>(AOut, AS, AFilter);
      break;
    case TEscape::Value:
      if (AFilter.Active()) AppendEscapedAs<TEscape::Value, true>(AOut, AS, AFilter);
      else AppendEscapedAs<TEscape::Value, false>(AOut, AS, AFilter);
      break;
    case TEscape::ValueAttribute:
      if (AFilter.Active()) AppendEscapedAs<TEscape::ValueAttribute, true>(AOut, AS, AFilter);
      else AppendEscapedAs<TEscape::ValueAttribute, false>(AOut, AS, AFilter);
      break;
  }
}

}  // namespace data::xmlwrite
