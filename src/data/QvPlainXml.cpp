// The plain XML reader (see the header for the form it reads).
#include "data/QvPlainXml.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/Utf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace data {

namespace {

std::atomic<TPlainTextHook> gPlainTextHook{nullptr};

/// Runs the hook, when one is set, for the run of ACount bytes at AAt.
inline void PlainTextChecked(const uint8_t* AAt, size_t ACount) {
  if (const TPlainTextHook hook = gPlainTextHook.load(std::memory_order_relaxed)) hook(AAt, ACount);
}

bool IsSpace(uint8_t AC) noexcept { return AC == ' ' || AC == '\t' || AC == '\r' || AC == '\n'; }

constexpr bool IsNameStart(uint8_t AC) noexcept {
  return (AC >= 'a' && AC <= 'z') || (AC >= 'A' && AC <= 'Z') || AC == '_';
}

/// The bytes a name may hold after its first.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = IsNameStart(static_cast<uint8_t>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  return table;
}();

bool IsNameChar(uint8_t AC) noexcept { return kNameBytes[AC]; }

/// Whether the ACount bytes at A and AB are the same. Names are short: compared here, eight bytes
/// at a time, rather than by a call.
inline bool SameBytes(const uint8_t* A, const uint8_t* AB, size_t ACount) noexcept {
  for (; ACount >= 8; A += 8, AB += 8, ACount -= 8) {
    uint64_t a, b;
    std::memcpy(&a, A, sizeof a);
    std::memcpy(&b, AB, sizeof b);
    if (a != b) return false;
  }
  for (size_t i = 0; i < ACount; ++i)
    if (A[i] != AB[i]) return false;
  return true;
}

/// A character an XML document may hold.
bool IsXmlChar(char32_t ACp) noexcept {
  return ACp == 0x9 || ACp == 0xA || ACp == 0xD || (ACp >= 0x20 && ACp <= 0xD7FF) || (ACp >= 0xE000 && ACp <= 0xFFFD) ||
         (ACp >= 0x10000 && ACp <= 0x10FFFF);
}

void AppendCodePoint(vcl::String& AOut, char32_t ACp) {
  if (ACp < 0x10000) {
    AOut.push_back(static_cast<char16_t>(ACp));
  } else {
    ACp -= 0x10000;
    AOut.push_back(static_cast<char16_t>(0xD800 + (ACp >> 10)));
    AOut.push_back(static_cast<char16_t>(0xDC00 + (ACp & 0x3FF)));
  }
}

/// The bytes of character data taken as they are: ASCII from the space to 0x7F but '<', '&' and
/// ']', tab and line feed.
constexpr std::array<bool, 256> kPlainTextBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '<' && c != '&' && c != ']';
  table['\t'] = table['\n'] = true;
  return table;
}();

/// The end of the run of bytes from AAt on (before AEnd) that ATable passes. Where the processor
/// has 16-byte vectors, AStops(v) marks (high bit) a superset of the bytes of v that ATable stops
/// at: sixteen bytes are passed in one step, and a marked byte is decided by the table.
template <class TStops>
[[gnu::always_inline]] inline const uint8_t* SkipBytes(const uint8_t* AAt, const uint8_t* AEnd,
                                                       const std::array<bool, 256>& ATable,
                                                       [[maybe_unused]] TStops AStops) noexcept {
  while (AAt < AEnd) {
#if defined(__SSE2__)
    if (AEnd - AAt >= 16) {
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(AStops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt)))));
      if (mask == 0) {
        AAt += 16;
        continue;
      }
      AAt += std::countr_zero(mask);
    }
#endif
    if (!ATable[*AAt]) break;
    ++AAt;
  }
  return AAt;
}

/// Copies the run of bytes from AAt on (before AEnd) that ATable passes to AOut, at most ARoom of
/// them, reading each byte of the run once: what ATable decides is the byte copied, so the copy
/// holds the bytes checked whatever the bytes at AAt become meanwhile. Returns the end of the run
/// copied, ACount its length. Vector steps as SkipBytes'; AOut may receive bytes beyond ACount
/// (up to ARoom).
template <class TStops>
[[gnu::always_inline]] inline const uint8_t* CopyBytes(const uint8_t* AAt, const uint8_t* AEnd, uint8_t* AOut,
                                                       size_t ARoom, const std::array<bool, 256>& ATable,
                                                       [[maybe_unused]] TStops AStops,
                                                       size_t& ACount) noexcept {
  const size_t most = std::min(static_cast<size_t>(AEnd - AAt), ARoom);
  size_t i = 0;
  while (i < most) {
#if defined(__SSE2__)
    if (most - i >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), bytes);
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(AStops(bytes)));
      if (mask == 0) {
        i += 16;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(mask));
      if (!ATable[AOut[i]]) break;  // the marked byte as copied
      ++i;
      continue;
    }
#endif
    const uint8_t c = AAt[i];
    if (!ATable[c]) break;
    AOut[i++] = c;
  }
  ACount = i;
  return AAt + i;
}

/// Copies the plain text bytes from AAt on (kPlainTextBytes) to AOut, at most ARoom of them
/// (CopyBytes).
[[gnu::always_inline]] inline const uint8_t* CopyPlainText(const uint8_t* AAt, const uint8_t* AEnd,
                                                           uint8_t* AOut, size_t ARoom,
                                                           size_t& ACount) noexcept {
#if defined(__SSE2__)
  // Stops at bytes below a space (tab and line feed too: the table passes them) or from 0x80
  // (negative as signed bytes), and at '<', '&' and ']'.
  const auto stops = [](__m128i AV) {
    __m128i stop = _mm_cmplt_epi8(AV, _mm_set1_epi8(0x20));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(AV, _mm_set1_epi8('<')));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(AV, _mm_set1_epi8('&')));
    return _mm_or_si128(stop, _mm_cmpeq_epi8(AV, _mm_set1_epi8(']')));
  };
#else
  const auto stops = nullptr;
#endif
  return CopyBytes(AAt, AEnd, AOut, ARoom, kPlainTextBytes, stops, ACount);
}

/// The end of the name bytes from AAt on (kNameBytes).
const uint8_t* SkipNameBytes(const uint8_t* AAt, const uint8_t* AEnd) noexcept {
#if defined(__SSE2__)
  // Passes letters (either case: with bit 0x20 set they are 'a'..'z'), digits, '_', '-' and '.';
  // bytes from 0x80 are negative as signed bytes and in none of the ranges.
  const auto stops = [](__m128i AV) {
    const auto within = [](__m128i AX, char ALow, char AHigh) {
      return _mm_and_si128(_mm_cmpgt_epi8(AX, _mm_set1_epi8(static_cast<char>(ALow - 1))),
                           _mm_cmplt_epi8(AX, _mm_set1_epi8(static_cast<char>(AHigh + 1))));
    };
    __m128i pass = within(_mm_or_si128(AV, _mm_set1_epi8(0x20)), 'a', 'z');
    pass = _mm_or_si128(pass, within(AV, '0', '9'));
    pass = _mm_or_si128(pass, _mm_cmpeq_epi8(AV, _mm_set1_epi8('_')));
    pass = _mm_or_si128(pass, _mm_cmpeq_epi8(AV, _mm_set1_epi8('-')));
    pass = _mm_or_si128(pass, _mm_cmpeq_epi8(AV, _mm_set1_epi8('.')));
    return _mm_andnot_si128(pass, _mm_set1_epi8(static_cast<char>(0xFF)));
  };
#else
  const auto stops = nullptr;
#endif
  return SkipBytes(AAt, AEnd, kNameBytes, stops);
}

/// The most units of text the reader holds before they go to the handler: a huge text goes in
/// pieces of about this size, so the reader never holds a second copy of it beside the handler's.
/// A run of plain bytes is copied in pieces of this many bytes at most.
constexpr size_t kTextPiece = 32 * 1024;

class TPlainReader {
 public:
  TPlainReader(const uint8_t* AData, size_t ASize, TQvXMLParseHandler& AHandler)
      : FAt(AData),
        FEnd(AData + ASize),
        FHandler(AHandler),
        FRun(std::make_unique_for_overwrite<uint8_t[]>(kTextPiece)) {}

  bool Read() {
    if (FEnd - FAt >= 3 && FAt[0] == 0xEF && FAt[1] == 0xBB && FAt[2] == 0xBF) FAt += 3;
    if (Starts("<?xml") && FEnd - FAt > 5 && IsSpace(FAt[5]) && !Declaration()) return false;
    if (!Misc()) return false;
    if (FAt == FEnd || *FAt != '<' || !Element()) return false;
    return Misc() && FAt == FEnd;
  }

 private:
  bool Starts(const char* AText) const noexcept {
    const size_t n = std::strlen(AText);
    return static_cast<size_t>(FEnd - FAt) >= n && std::memcmp(FAt, AText, n) == 0;
  }

  /// The end of the name characters from AAt on.
  const uint8_t* SkipName(const uint8_t* AAt) const noexcept {
    return SkipNameBytes(AAt, FEnd);
  }

  void SkipSpace() noexcept {
    while (FAt < FEnd && IsSpace(*FAt)) ++FAt;
  }

  /// White space and comments, outside the document element.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (!Starts("<!--")) return true;
      if (!Comment()) return false;
    }
  }

  /// `<?xml version="1.0" [encoding="UTF-8"] ?>` (either quote, the encoding's name in any case).
  bool Declaration() {
    FAt += 5;
    SkipSpace();
    if (!Starts("version")) return false;
    FAt += 7;
    vcl::String version;
    if (!Value(version) || version != u"1.0") return false;
    vcl::String encoding;
    bool hasEncoding = false;
    const uint8_t* beforeSpace = FAt;
    SkipSpace();
    if (FAt != beforeSpace && Starts("encoding")) {
      FAt += 8;
      if (!Value(encoding)) return false;
      vcl::String folded = encoding;
      for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (folded != u"UTF-8") return false;
      hasEncoding = true;
      SkipSpace();
    }
    if (!Starts("?>")) return false;
    FAt += 2;
    FHandler.XmlDecl(&version, hasEncoding ? &encoding : nullptr, -1);
    return true;
  }

  /// `= "value"` of the declaration: a quoted run of name characters.
  bool Value(vcl::String& AValue) {
    SkipSpace();
    if (FAt == FEnd || *FAt != '=') return false;
    ++FAt;
    SkipSpace();
    if (FAt == FEnd || (*FAt != '"' && *FAt != '\'')) return false;
    const uint8_t quote = *FAt++;
    for (uint8_t c; FAt < FEnd && (c = *FAt) != quote; ++FAt) {
      if (!IsNameChar(c)) return false;
      AValue.push_back(c);
    }
    if (FAt == FEnd) return false;
    ++FAt;
    return true;
  }

  /// One character of UTF-8 at FAt (a byte from 0x80), strictly formed, appended to AOut. Each
  /// byte is read once: the character is made of the bytes checked.
  bool Utf8(vcl::String& AOut) {
    const uint8_t b = *FAt;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<size_t>(FEnd - FAt) < length) return false;
    char32_t cp = b & (0xFFu >> (length + 1));
    for (size_t i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
      const uint8_t c = FAt[i];
      if (c < low || c > high) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!IsXmlChar(cp)) return false;
    AppendCodePoint(AOut, cp);
    FAt += length;
    return true;
  }

  /// `<!-- ... -->`: its text to the handler, line ends as "\n".
  bool Comment() {
    FAt += 4;
    FComment.clear();
    for (;;) {
      if (FAt == FEnd) return false;
      const uint8_t c = *FAt;
      if (c == '-' && FEnd - FAt > 1 && FAt[1] == '-') {
        if (FEnd - FAt < 3 || FAt[2] != '>') return false;
        FAt += 3;
        FHandler.Comment(FComment);
        return true;
      }
      if (c >= 0x80) {
        if (!Utf8(FComment)) return false;
      } else if (c == '\r') {
        FComment.push_back(u'\n');
        if (++FAt < FEnd && *FAt == '\n') ++FAt;
      } else if (c >= 0x20 || c == '\t' || c == '\n') {
        FComment.push_back(c);
        ++FAt;
      } else {
        return false;
      }
    }
  }

  /// A reference at '&': one of the five predefined entities or a character reference.
  bool Reference() {
    static constexpr std::pair<const char*, char16_t> kEntities[] = {
        {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
    for (const auto& [text, c] : kEntities) {
      if (Starts(text)) {
        FText.push_back(c);
        FAt += std::strlen(text);
        return true;
      }
    }
    if (!Starts("&#")) return false;
    FAt += 2;
    const bool hex = FAt < FEnd && *FAt == 'x';
    if (hex) ++FAt;
    char32_t cp = 0;
    size_t digits = 0;
    for (; FAt < FEnd && *FAt != ';'; ++FAt, ++digits) {
      const uint8_t c = *FAt;
      int value;
      if (c >= '0' && c <= '9')
        value = c - '0';
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        value = (c | 0x20) - 'a' + 10;
      else
        return false;
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(value);
      if (cp > 0x10FFFF) return false;
    }
    if (FAt == FEnd || digits == 0 || !IsXmlChar(cp)) return false;
    ++FAt;
    AppendCodePoint(FText, cp);
    return true;
  }

  /// Holds the ACount (at most kTextPiece) plain bytes at ARun as text, handing what is held over
  /// first where it would pass kTextPiece.
  void HoldPlain(const uint8_t* ARun, size_t ACount) {
    if (FText.size() + ACount > kTextPiece) FlushText();
    Widen(ARun, ACount);
  }

  void Widen(const uint8_t* ARun, size_t ACount) {
    const size_t at = FText.size();
    FText.resize(at + ACount);
    vcl::WidenAscii(ARun, ACount, FText.data() + at);
  }

  void FlushText() {
    if (FText.empty()) return;
    FHandler.CharacterData(FText.data(), FText.size());
    FText.clear();
  }

  /// A start tag at '<' (no attributes): the element opens, or opens and closes when empty.
  bool StartTag() {
    const uint8_t* name = ++FAt;
    if (FAt == FEnd || !IsNameStart(*FAt)) return false;
    FAt = SkipName(FAt);
    const size_t length = static_cast<size_t>(FAt - name);
    SkipSpace();
    if (FAt == FEnd) return false;
    const bool empty = *FAt == '/';
    if (empty) ++FAt;
    if (FAt == FEnd || *FAt != '>') return false;
    ++FAt;
    FlushText();
    if (!empty) {
      // An element of plain text (or none) closed right after it goes over as one event, its text
      // the bytes copied as they were checked.
      size_t count;
      const uint8_t* end = CopyPlainText(FAt, FEnd, FRun.get(), kTextPiece, count);
      if (static_cast<size_t>(FEnd - end) >= length + 3 && end[0] == '<' && end[1] == '/' &&
          SameBytes(end + 2, name, length) && end[2 + length] == '>') {
        PlainTextChecked(FAt, count);
        FHandler.PlainLeaf(name, length, FRun.get(), count);
        FAt = end + length + 3;
        return true;
      }
    }
    FHandler.StartPlainElement(name, length);
    if (empty)
      FHandler.EndElement();
    else
      FOpen.emplace_back(name, length);
    return true;
  }

  /// An end tag at "</": it must close the innermost open element.
  bool EndTag() {
    FAt += 2;
    const auto [name, length] = FOpen.back();
    if (static_cast<size_t>(FEnd - FAt) < length) return false;
    if (!SameBytes(FAt, name, length)) return false;
    FAt += length;
    if (FAt < FEnd && IsNameChar(*FAt)) return false;
    SkipSpace();
    if (FAt == FEnd || *FAt != '>') return false;
    ++FAt;
    FlushText();
    FHandler.EndElement();
    FOpen.pop_back();
    return true;
  }

  /// The document element at its '<', with everything in it.
  bool Element() {
    if (!StartTag()) return false;
    while (!FOpen.empty()) {
      if (FAt == FEnd) return false;
      const uint8_t c = *FAt;
      if (kPlainTextBytes[c]) {
        // The run is copied as it is checked (a piece of it at most); only the copy is used.
        const uint8_t* run = FAt;
        FRun[0] = c;
        size_t count;
        FAt = CopyPlainText(FAt + 1, FEnd, FRun.get() + 1, kTextPiece - 1, count);
        ++count;
        PlainTextChecked(run, count);
        // A run (or a piece of one) with nothing held before it and a tag or more of the run after
        // it goes over as bytes.
        if (FText.empty() && FAt < FEnd && (*FAt == '<' || count == kTextPiece))
          FHandler.PlainCharacterData(FRun.get(), count);
        else
          HoldPlain(FRun.get(), count);
      } else if (c == '<') {
        if (FEnd - FAt < 2) return false;
        const uint8_t next = FAt[1];
        bool ok;
        if (next == '/') {
          ok = EndTag();
        } else if (next == '!') {
          ok = Starts("<!--");
          if (ok) {
            FlushText();
            ok = Comment();
          }
        } else {
          ok = StartTag();
        }
        if (!ok) return false;
      } else {
        // A character of text beyond plain bytes (one or two units).
        if (FText.size() >= kTextPiece) FlushText();
        if (c == '&') {
          if (!Reference()) return false;
        } else if (c == '\r') {
          FText.push_back(u'\n');
          if (++FAt < FEnd && *FAt == '\n') ++FAt;
        } else if (c == ']') {
          if (Starts("]]>")) return false;
          FText.push_back(u']');
          ++FAt;
        } else if (c >= 0x80) {
          if (!Utf8(FText)) return false;
        } else {
          return false;
        }
      }
    }
    return true;
  }

  const uint8_t* FAt;
  const uint8_t* const FEnd;
  TQvXMLParseHandler& FHandler;
  vcl::String FText, FComment;
  std::vector<std::pair<const uint8_t*, size_t>> FOpen;  // the names of the open elements
  std::unique_ptr<uint8_t[]> FRun;  // the copy of the run of plain text being handed over
};

}  // namespace

bool ReadPlainXml(const uint8_t* AData, size_t ASize, TQvXMLParseHandler& AHandler) {
  if (AData == nullptr || ASize == 0) return false;
  return TPlainReader(AData, ASize, AHandler).Read();
}

void SetPlainTextHook(TPlainTextHook AHook) noexcept {
  gPlainTextHook.store(AHook, std::memory_order_relaxed);
}

}  // namespace data
