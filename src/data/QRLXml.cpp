// The platform's small DOM: nodes, parsing through the expat layer, the serializer.
#include "data/QRLXml.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Thread.h"
#include "base/ThreadLocal.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "data/DataTexts.h"
#include "data/QvExpat.h"
#include "data/XMLEscape.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

using xmlwrite::AppendEscape;
using xmlwrite::AppendEscaped;
using xmlwrite::CopyToStop;
using xmlwrite::TCharFilter;
using xmlwrite::TEscape;

bool SameNameCI(vcl::StringView AA, vcl::StringView AB) noexcept {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i) {
    char16_t x = AA[i], y = AB[i];
    if (x == y) continue;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsXmlSpace(char16_t AC) noexcept { return AC == u' ' || AC == u'\t' || AC == u'\r' || AC == u'\n'; }

bool IsBlankText(vcl::StringView AS) noexcept {
  for (char16_t c : AS)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// The serializer writes through `Out`: a vcl::String, or a TUnitSink that hands the units on in
// chunks. Either takes `out += c` for a unit, a text or a view, and out.append(count, unit).

// UTF-16 units gathered in a buffer of its own and handed to `Consumer` (called with the units and
// their count) whenever the buffer is full and at Flush.
template <class Consumer>
class TUnitSink {
 public:
  explicit TUnitSink(Consumer& AConsumer) : FConsumer(AConsumer), FBuffer(new char16_t[kSize]) {}
  TUnitSink(const TUnitSink&) = delete;
  TUnitSink& operator=(const TUnitSink&) = delete;

  void operator+=(char16_t AC) {
    if (FUsed == kSize) Flush();
    FBuffer[FUsed++] = AC;
  }
  void operator+=(vcl::StringView AS) { Put(AS.data(), AS.size()); }
  void operator+=(const char16_t* AS) { Put(AS, std::char_traits<char16_t>::length(AS)); }
  void append(size_t ACount, char16_t AC) {
    for (size_t i = 0; i < ACount; ++i) *this += AC;
  }
  void Put(const char16_t* AP, size_t AN) {
    while (AN > 0) {
      if (FUsed == kSize) Flush();
      const size_t k = std::min(AN, kSize - FUsed);
      std::memcpy(FBuffer.get() + FUsed, AP, k * sizeof(char16_t));
      FUsed += k;
      AP += k;
      AN -= k;
    }
  }
  void Flush() {
    if (FUsed) FConsumer(FBuffer.get(), FUsed);
    FUsed = 0;
  }

 private:
  static constexpr size_t kSize = 32 * 1024;
  Consumer& FConsumer;
  std::unique_ptr<char16_t[]> FBuffer;
  size_t FUsed = 0;
};

// The window of a document saved in pieces into a stream that is not in memory (256 KiB).
constexpr size_t kStreamWindowUnits = size_t(128) * 1024;

// The units written for a stop of a text (an escape, a pair, a line break), gathered to be encoded.
struct TEscapeUnits {
  char16_t Units[24];
  size_t Count = 0;
  void operator+=(char16_t AC) { Units[Count++] = AC; }
  void operator+=(vcl::StringView AS) {
    for (char16_t c : AS) Units[Count++] = c;
  }
  void operator+=(const char16_t* AS) { *this += vcl::StringView(AS); }
};

#if defined(__SSE2__)
// The units among eight that the road of ASCII and two-byte letters does not take, two bits per
// unit: the stops of text and every unit from U+0800 on.
inline unsigned Utf8Stops(__m128i AV) noexcept {
  const __m128i twoBytesAtMost =
      _mm_cmpeq_epi16(_mm_and_si128(AV, _mm_set1_epi16(static_cast<short>(0xF800))), _mm_setzero_si128());
  return xmlwrite::StopMask<TEscape::Text, false>(AV) | (~static_cast<unsigned>(_mm_movemask_epi8(twoBytesAtMost)) & 0xFFFFu);
}

// The units of AV's lanes [AFrom, ATo) in UTF-8 from AO on, where none of them is a stop or from
// U+0800 on: an ASCII unit a byte, any other two. Writes up to eight bytes from AO on, or two past
// the end; gives the end.
inline uint8_t* PutLanesUtf8(uint8_t* AO, __m128i AV, unsigned AFrom, unsigned ATo) noexcept {
  const unsigned lanes = (0xFFFFu << (2 * AFrom)) & ((1u << (2 * ATo)) - 1);
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(AV, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
  const unsigned beyond = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & lanes;
  if (beyond == 0) {  // all ASCII: the eight packed into bytes, those of the lanes first
    const uint64_t bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(AV, AV))) >> (8 * AFrom);
    std::memcpy(AO, &bytes, sizeof bytes);
    return AO + (ATo - AFrom);
  }
  // Each unit's bytes in a 16-bit word in the order they are written (110xxxxx, then 10xxxxxx;
  // an ASCII unit its own byte), stored in turn at the end of the bytes before it; a lane outside
  // the range adds no byte, so the next word is stored over its own.
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(AV, 6), _mm_set1_epi16(0xC0));
  const __m128i trail = _mm_slli_epi16(_mm_or_si128(_mm_and_si128(AV, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8);
  const __m128i words = _mm_or_si128(_mm_and_si128(ascii, AV), _mm_andnot_si128(ascii, _mm_or_si128(lead, trail)));
  uint16_t word[8];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(word), words);
  for (unsigned k = 0; k < 8; ++k) {
    std::memcpy(AO, &word[k], sizeof word[k]);
    AO += ((lanes >> (2 * k)) & 1) + ((beyond >> (2 * k)) & 1);
  }
  return AO;
}

// A bit for each of sixteen bytes that is not printable ASCII (0x20 to 0x7F) or is a stop of text.
// Made of units by _mm_packus_epi16, a unit beyond ASCII is not printable ASCII: those from 0x100
// to 0x7FFF become 0xFF, those from 0x8000 on 0.
inline unsigned NotPlainAscii(__m128i AB) noexcept {
  const __m128i printable = _mm_cmpgt_epi8(AB, _mm_set1_epi8(0x1F));  // signed: 0x80 to 0xFF lie below
  const __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(AB, _mm_set1_epi8('&')),
                                      _mm_or_si128(_mm_cmpeq_epi8(AB, _mm_set1_epi8('<')),
                                                   _mm_cmpeq_epi8(AB, _mm_set1_epi8('>'))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(markup, printable))) ^ 0xFFFFu;
}

// The units of a held text as bytes from AO on, sixteen at a time, as long as they are printable
// ASCII without a stop (most texts of a document: numbers, codes, dates); a text shorter than
// sixteen by two groups of eight that overlap, or one shorter than eight by the eight units that end
// it (the seven before AS may be read, as for PutTextUtf8). Gives how many units from the first
// were written so (AN when all were; the bytes after them are garbage to overwrite).
inline size_t PutPlainAscii(uint8_t* AO, const char16_t* AS, size_t AN) noexcept {
  const auto units = [AS](size_t AAt) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + AAt)); };
  if (AN >= 16) {
    size_t i = 0;
    for (; i + 16 <= AN; i += 16) {
      const __m128i bytes = _mm_packus_epi16(units(i), units(i + 8));
      if (NotPlainAscii(bytes) != 0) return i;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + i), bytes);
    }
    if (i < AN) {  // the last sixteen, those before i written already (the same bytes)
      const __m128i bytes = _mm_packus_epi16(units(AN - 16), units(AN - 8));
      if (NotPlainAscii(bytes) != 0) return i;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + AN - 16), bytes);
    }
    return AN;
  }
  if (AN >= 8) {
    const __m128i bytes = _mm_packus_epi16(units(0), units(AN - 8));
    if (NotPlainAscii(bytes) != 0) return 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO + AN - 8), _mm_srli_si128(bytes, 8));
    return AN;
  }
  if (AN == 0) return 0;
  const unsigned skip = static_cast<unsigned>(8 - AN);
  const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AS - skip)), _mm_setzero_si128());
  if ((NotPlainAscii(bytes) & (0xFFu << skip) & 0xFFu) != 0) return 0;
  const uint64_t text = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes)) >> (8 * skip);
  std::memcpy(AO, &text, sizeof text);
  return AN;
}
#endif

// The bytes of a held text in UTF-8 from AO on, escaped as in UTF-16: printable ASCII without a stop
// sixteen at a time (PutPlainAscii) as far as it goes, then ASCII units and letters of two bytes
// without a stop eight at a time (a text or its end shorter than eight by the eight units
// that end it, those before left out), every other unit as it comes: a letter of three bytes
// encoded, every stop as AppendEscape writes it. AO has room for five bytes a unit and sixteen
// more. Nothing outside AS[0, AN) is read but the seven units before AS (a held block's head and
// lengths, or the texts before, lie there). Gives the end.
[[gnu::always_inline]] inline uint8_t* PutTextUtf8(uint8_t* AO, const char16_t* AS, size_t AN) {
  size_t i = 0;
#if defined(__SSE2__)
  i = PutPlainAscii(AO, AS, AN);
  AO += i;
#endif
  for (;;) {
#if defined(__SSE2__)
    // The eight units from i on, or the last eight of the text with those before i left out.
    while (i < AN) {
      const unsigned skip = AN - i >= 8 ? 0 : static_cast<unsigned>(8 - (AN - i));
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AS + i - skip));
      const unsigned stops = Utf8Stops(v) & (0xFFFFu << (2 * skip));
      const unsigned to = stops == 0 ? 8 : static_cast<unsigned>(std::countr_zero(stops)) / 2;
      AO = PutLanesUtf8(AO, v, skip, to);
      i += to - skip;
      if (stops != 0) break;
    }
#else
    // A run of ASCII units without a stop and letters of two bytes, a unit at a time without a
    // branch between the two.
    for (; i < AN; ++i) {
      const unsigned c = AS[i];
      if (c >= 0x800 || xmlwrite::IsStop<TEscape::Text, false>(static_cast<char16_t>(c))) break;
      const unsigned two = c >= 0x80;
      AO[0] = static_cast<uint8_t>(two ? 0xC0 | (c >> 6) : c);
      AO[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      AO += 1 + two;
    }
#endif
    if (i == AN) return AO;
    const char16_t c = AS[i];
    if (c >= 0x800 && c < 0xD800) {
      *AO++ = static_cast<uint8_t>(0xE0 | (c >> 12));
      *AO++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      *AO++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
      ++i;
      continue;
    }
    TCharFilter none(nullptr);
    TEscapeUnits units;
    i += AppendEscape(units, vcl::StringView(AS, AN), i, TEscape::Text, none);
    AO = vcl::PutUtf8(vcl::StringView(units.Units, units.Count), AO);
  }
}

// A piece of tags in UTF-8: one of 32 bytes or fewer by a move of that size (the room and the tags
// reach that far), a longer one as it is.
inline void PutTagBytes(uint8_t* AO, const char* AP, size_t AN) noexcept {
  if (AN <= 32) std::memcpy(AO, AP, 32);
  else std::memcpy(AO, AP, AN);
}

// The tags of a held shape in UTF-8, with where each piece starts in them (as TQvHeldShape's),
// followed by 32 bytes of padding; made once for each shape a writer meets.
struct TUtf8Tags {
  const TQvHeldShape* Shape = nullptr;
  std::string Tags;
  std::vector<uint32_t> Pieces;
};
class TUtf8TagCache {
 public:
  const TUtf8Tags& Of(const TQvHeldShape& AShape) {
    if (FLast && FLast->Shape == &AShape) return *FLast;
    for (TUtf8Tags& tags : FTags)
      if (tags.Shape == &AShape) return *(FLast = &tags);
    TUtf8Tags& tags = FTags.emplace_back();
    tags.Shape = &AShape;
    const size_t pieces = AShape.Children.size() + 2;
    tags.Pieces.resize(pieces);
    std::string bytes(3 * AShape.Tags.size() + 8, '\0');
    auto* const start = reinterpret_cast<uint8_t*>(bytes.data());
    uint8_t* o = start;
    for (size_t k = 0; k < pieces; ++k) {
      if (k > 0)
        o = vcl::PutUtf8(vcl::StringView(AShape.Tags.data() + AShape.Pieces[k - 1], AShape.Pieces[k] - AShape.Pieces[k - 1]), o);
      tags.Pieces[k] = static_cast<uint32_t>(o - start);
    }
    bytes.resize(static_cast<size_t>(o - start) + 32);  // PutTagBytes reads up to 32 bytes past a piece
    tags.Tags = std::move(bytes);
    return *(FLast = &tags);
  }

 private:
  std::deque<TUtf8Tags> FTags;  // entries never move
  TUtf8Tags* FLast = nullptr;
};

// The room PutHeldUtf8 takes for a held element: three bytes a unit of its tags, five a unit of its
// texts (an escape), and the slack of the moves.
inline size_t HeldUtf8Room(const TQvHeldChildren& AHeld) noexcept {
  return 3 * size_t(AHeld.Shape->Pieces[AHeld.Shape->Children.size() + 1]) + 5 * size_t(AHeld.TextUnits) + 32;
}

// A held element (not compact) in UTF-8 from AO on, with room for HeldUtf8Room(AHeld) bytes: its
// tags and its texts escaped, as its units would be encoded (the block's head and lengths stand
// before its texts, so PutTextUtf8 may read the seven units before each). Gives the end.
inline uint8_t* PutHeldUtf8(uint8_t* AO, const TQvHeldChildren& AHeld, TUtf8TagCache& ATags) {
  const size_t count = AHeld.Shape->Children.size();
  const TUtf8Tags& tags = ATags.Of(*AHeld.Shape);
  const char* const tagBytes = tags.Tags.data();
  const uint32_t* const pieces = tags.Pieces.data();
  const uint32_t* const lengths = AHeld.Lengths();
  const char16_t* text = AHeld.Units();
  PutTagBytes(AO, tagBytes, pieces[1]);
  AO += pieces[1];
  for (size_t i = 0; i < count; ++i) {
    AO = PutTextUtf8(AO, text, lengths[i]);
    text += lengths[i];
    const size_t piece = pieces[i + 2] - pieces[i + 1];
    PutTagBytes(AO, tagBytes + pieces[i + 1], piece);
    AO += piece;
  }
  return AO;
}

// Whether a held element's texts hold a unit XML may refuse (a control, a surrogate, U+FFFE...):
// such an element is written where it is appended, so that the refusal comes there.
inline bool MayRefuse(const TQvHeldChildren& AHeld) noexcept {
  const char16_t* const p = AHeld.Units();
  const size_t n = AHeld.TextUnits;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(xmlwrite::OutsidePlainRange(v)) != 0) return true;
  }
#endif
  for (; i < n; ++i)
    if (p[i] < 0x20 || p[i] >= 0xD800) return true;
  return false;
}

// CopyUnits, telling whether a unit copied may be refused (MayRefuse's test), from the units as
// they are copied: a test of the units just written would wait for the stores of the copy.
[[gnu::always_inline]] inline bool CopyUnitsMayRefuse(char16_t* AO, const char16_t* AP, size_t AN) noexcept {
#if defined(__SSE2__)
  if (AN >= 8) {
    __m128i outside = _mm_setzero_si128();
    for (size_t i = 0; i + 8 < AN; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AP + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + i), v);
      outside = _mm_or_si128(outside, xmlwrite::OutsidePlainRange(v));
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AP + AN - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AO + AN - 8), v);
    return _mm_movemask_epi8(_mm_or_si128(outside, xmlwrite::OutsidePlainRange(v))) != 0;
  }
  if (AN >= 4) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AP));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AP + AN - 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AO + AN - 4), last);
    return _mm_movemask_epi8(xmlwrite::OutsidePlainRange(_mm_unpacklo_epi64(first, last))) != 0;
  }
#endif
  bool outside = false;
  for (size_t i = 0; i < AN; ++i) {
    AO[i] = AP[i];
    outside |= AP[i] < 0x20 || AP[i] >= 0xD800;
  }
  return outside;
}

// A window of a document written in pieces: its room (in units, so that UTF-16 lies aligned in it)
// and how many bytes of it are written.
struct TWindow {
  std::unique_ptr<char16_t[]> Room;
  size_t Size = 0;  // units of room
  size_t Used = 0;  // bytes written
  uint8_t* Bytes() const noexcept { return reinterpret_cast<uint8_t*>(Room.get()); }
};

// Records of UTF-8 in pieces written by a thread of their own: the caller hands over units and held
// elements as they come, that thread encodes them. A record is a word of its kind and size, then
// its units (their count) or the held element's block (its bytes), up to a whole word.
enum : uint32_t { kUnitsRecord = 1, kHeldRecord = 2 };
constexpr size_t kRecordHead = 8;
inline size_t RecordSize(size_t ABytes) noexcept { return kRecordHead + ((ABytes + 7) & ~size_t(7)); }

// Encodes windows of records into UTF-8 and writes the bytes to a stream, a window at a time.
class TRecordEncoder {
 public:
  void Write(vcl::TStream& AStream, const TWindow& AWindow) {
    const uint8_t* p = AWindow.Bytes();
    const uint8_t* const end = p + AWindow.Used;
    while (p < end) {
      uint32_t head[2];
      std::memcpy(head, p, sizeof head);
      p += kRecordHead;
      if (head[0] == kUnitsRecord) {
        const auto* units = reinterpret_cast<const char16_t*>(p);
        Need(AStream, 3 * size_t(head[1]));
        FUsed = static_cast<size_t>(vcl::PutUtf8(vcl::StringView(units, head[1]), FBytes.get() + FUsed) - FBytes.get());
        p += RecordSize(size_t(head[1]) * sizeof(char16_t)) - kRecordHead;
      } else {
        const auto& held = *reinterpret_cast<const TQvHeldChildren*>(p);
        Need(AStream, HeldUtf8Room(held));
        FUsed = static_cast<size_t>(PutHeldUtf8(FBytes.get() + FUsed, held, FTags) - FBytes.get());
        p += RecordSize(head[1]) - kRecordHead;
      }
    }
    Flush(AStream);
  }

 private:
  // Room for ABytes more bytes, the bytes so far written first where they would not fit.
  void Need(vcl::TStream& AStream, size_t ABytes) {
    if (FSize - FUsed >= ABytes) return;
    Flush(AStream);
    if (FSize < ABytes) {
      FSize = std::max(ABytes, size_t(1) << 20);  // a window of records, encoded, as a rule
      FBytes.reset(new uint8_t[FSize]);  // not value-initialised: the encoder fills it
    }
  }
  void Flush(vcl::TStream& AStream) {
    if (FUsed > 0) AStream.WriteBuffer(FBytes.get(), static_cast<vcl::Int64>(FUsed));
    FUsed = 0;
  }

  TUtf8TagCache FTags;
  std::unique_ptr<uint8_t[]> FBytes;
  size_t FSize = 0;
  size_t FUsed = 0;
};

// A thread of its own that writes the windows handed over to it to a stream, in their order, while
// the caller fills the next: the document's making and its writing overlap. While the thread runs,
// only it writes the stream. At most kWindows windows are about (the caller's among them), so the
// memory stays the same however long the document. A failure of a write is kept, nothing more is
// written, and it is raised on the caller's thread at its next hand-over or at Close. Destroyed
// without Close (the caller failed), the windows not yet written are dropped.
class TWindowWriter {
 public:
  /// With ARecords the windows hold records (TRecordEncoder), otherwise the bytes to write.
  TWindowWriter(vcl::TStream& AStream, bool ARecords) : FStream(AStream) {
    if (ARecords) FRecords = std::make_unique<TRecordEncoder>();
    FThread = std::thread([this] { Run(); });
  }
  TWindowWriter(const TWindowWriter&) = delete;
  TWindowWriter& operator=(const TWindowWriter&) = delete;
  ~TWindowWriter() {
    {
      std::lock_guard lock(FLock);
      FClosing = FDropping = true;
    }
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
  }

  /// Queues AFull's bytes for writing and gives an empty window of at least AUnits units of room
  /// (one written already, once the writer is done with it). Raises the writer's failure.
  TWindow HandOver(TWindow AFull, size_t AUnits) {
    std::unique_lock lock(FLock);
    if (FFailure) std::rethrow_exception(FFailure);
    FFull.push_back(std::move(AFull));
    const auto ready = [&] { return FFailure || !FFree.empty() || FMade < kWindows; };
    if (!ready()) {
      FChanged.notify_all();
      FChanged.wait(lock, ready);
      if (FFailure) std::rethrow_exception(FFailure);
    }
    TWindow next;
    if (!FFree.empty()) {
      next = std::move(FFree.back());
      FFree.pop_back();
    } else {
      ++FMade;
    }
    lock.unlock();
    // Told once the lock is free, so that the writer does not wake only to wait for it.
    FChanged.notify_all();
    if (next.Size < AUnits) next = TWindow{std::unique_ptr<char16_t[]>(new char16_t[AUnits]), AUnits, 0};
    next.Used = 0;
    return next;
  }
  /// Queues ALast's bytes, the last, and waits until every window handed over is written; raises
  /// the writer's failure.
  void Close(TWindow ALast) {
    {
      std::lock_guard lock(FLock);
      if (!FFailure) FFull.push_back(std::move(ALast));
      FClosing = true;
    }
    FChanged.notify_all();
    FThread.join();
    if (FFailure) std::rethrow_exception(FFailure);
  }

 private:
  static constexpr size_t kWindows = 4;

  void Run() {
    for (;;) {
      TWindow window;
      {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FClosing || !FFull.empty(); });
        if (FDropping || FFull.empty()) break;
        window = std::move(FFull.front());
        FFull.pop_front();
      }
      try {
        if (FRecords) FRecords->Write(FStream, window);
        else if (window.Used > 0) FStream.WriteBuffer(window.Bytes(), static_cast<vcl::Int64>(window.Used));
      } catch (...) {
        std::lock_guard lock(FLock);
        FFailure = std::current_exception();
        FChanged.notify_all();
        break;
      }
      {
        std::lock_guard lock(FLock);
        FFree.push_back(std::move(window));
      }
      FChanged.notify_all();
    }
    vcl::RunThreadEndHooks();
  }

  vcl::TStream& FStream;
  std::unique_ptr<TRecordEncoder> FRecords;  // used by the thread only
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TWindow> FFull;   // handed over, not yet written
  std::vector<TWindow> FFree;  // written, for the caller again
  size_t FMade = 1;            // the windows made: the caller's first and those given since
  bool FClosing = false;       // nothing more comes: the thread ends once FFull is written
  bool FDropping = false;      // the thread ends without writing what is left
  std::exception_ptr FFailure;
  std::thread FThread;
};

// UTF-16 units written in place, in the byte order of the machine, by the writer that knows held
// rows. Into a memory stream from its position on: the room is taken ahead
// (TMemoryStream::WriteRoom), for the whole document at once when the count given is right, so
// nothing is copied after it was written. Finish leaves the stream as WriteBuffer of the units
// would; a stream left unfinished (a failure) keeps the units written so far, followed by zero
// bytes up to the end of the room. Into any other stream in pieces: the room is a window of its
// own, handed to WriteBuffer whenever it is full and at Finish, so the document is never held
// whole; a failure leaves what was handed on so far. In UTF-8 the units go into a window of bytes
// of their own, encoded whenever their window is full and before a held element, which is written
// into the bytes straight away (PutHeldElementUtf8). In pieces with AThreaded, a document longer
// than a window is written by a TWindowWriter from its first full window on; in UTF-8 its windows
// then hold records of the units and of the held elements (their blocks as they are), which that
// thread encodes (TRecordEncoder): the caller only copies them.
class TMemoryUnits {
 public:
  TMemoryUnits(vcl::TMemoryStream& AStream, size_t AUnits)
      : FStream(AStream), FMemory(&AStream), FOldSize(AStream.Size()) {
    Room(std::max<size_t>(AUnits, 1));
  }
  /// In pieces of at most AWindow units (more only for a single piece that needs more room), as
  /// UTF-16 in the machine's byte order or, with AUtf8, as UTF-8 (vcl::PutUtf8); with AThreaded
  /// written by a thread of their own once the first window is full (the stream must then take
  /// writes from another thread, one at a time).
  TMemoryUnits(vcl::TStream& AStream, size_t AWindow, bool AUtf8, bool AThreaded)
      : FStream(AStream), FWindowUnits(std::max<size_t>(AWindow, 1)), FUtf8(AUtf8), FThreaded(AThreaded) {
    Window(FWindowUnits);
    if (FUtf8) {
      // Room for a full window of units encoded, three bytes each (see HandOnBytes for the windows
      // that follow).
      const size_t units = 3 * FWindowUnits / 2 + 8;
      FBytes = TWindow{std::unique_ptr<char16_t[]>(new char16_t[units]), units, 0};
      FByteOut = FBytes.Bytes();
    }
  }
  TMemoryUnits(const TMemoryUnits&) = delete;
  TMemoryUnits& operator=(const TMemoryUnits&) = delete;
  ~TMemoryUnits() {
    if (FMemory && FOut != FEnd) std::memset(FOut, 0, static_cast<size_t>(FEnd - FOut) * sizeof(char16_t));
  }
  /// Whether the stream's position lets units be written in place (an even address).
  static bool Fits(vcl::TMemoryStream& AStream) {
    return AStream.Position() >= 0 && AStream.Position() % 2 == 0 && alignof(char16_t) <= 2;
  }

  void operator+=(char16_t AC) {
    if (FOut == FEnd) Room(1);
    *FOut++ = AC;
  }
  void operator+=(vcl::StringView AS) { Put(AS.data(), AS.size()); }
  void operator+=(const char16_t* AS) { Put(AS, std::char_traits<char16_t>::length(AS)); }
  void append(size_t ACount, char16_t AC) {
    if (static_cast<size_t>(FEnd - FOut) < ACount) Room(ACount);
    std::fill_n(FOut, ACount, AC);
    FOut += ACount;
  }
  void Put(const char16_t* AP, size_t AN) {
    if (static_cast<size_t>(FEnd - FOut) < AN) Room(AN);
    CopyUnits(FOut, AP, AN);
    FOut += AN;
  }
  /// Room for at least AUnits units from the returned place on, for a writer that fills them
  /// itself; they count as written once Advance is given their end.
  char16_t* Reserve(size_t AUnits) {
    if (static_cast<size_t>(FEnd - FOut) < AUnits) Room(AUnits);
    return FOut;
  }
  /// The units up to AEnd (inside the room of the last Reserve) are written.
  void Advance(char16_t* AEnd) noexcept { FOut = AEnd; }

  /// UTF-8 in pieces (not Records): room for ABytes bytes from the returned place on, after
  /// everything written before (the units written are encoded first); null where a window of bytes
  /// cannot hold them or the output is not UTF-8 in pieces. They count as written once AdvanceBytes is given their end.
  uint8_t* ReserveBytes(size_t ABytes) {
    if (!FUtf8 || ABytes > 2 * FBytes.Size) return nullptr;
    return RoomAfterUnits(ABytes);
  }
  void AdvanceBytes(uint8_t* AEnd) noexcept { FByteOut = AEnd; }
  /// The tags of held shapes in UTF-8, for PutHeldUtf8.
  TUtf8TagCache& Utf8Tags() noexcept { return FUtf8Tags; }
  /// Whether held elements go to the writer thread as records (PutHeldRecord): UTF-8 in pieces,
  /// written by a thread of its own.
  bool Records() const noexcept { return FUtf8 && FThreaded; }
  /// A held element (not compact) as a record, after everything written before; false (nothing
  /// written) where its texts may be refused (it is then written where it is appended) or it is
  /// longer than a window.
  bool PutHeldRecord(const TQvHeldChildren& AHeld) {
    const size_t block = TQvHeldChildren::BlockSize(AHeld.Shape->Children.size(), AHeld.TextBytes);
    if (MayRefuse(AHeld)) return false;
    uint8_t* const at = HeldRecordRoom(block);
    if (!at) return false;
    std::memcpy(at, &AHeld, block);
    PutHeldRecordMade(block);
    return true;
  }

  /// Records: room for the record of a held element whose block takes ABlock bytes, after
  /// everything written before; the place for the block, or null where it is longer than a window.
  /// The record counts as written once PutHeldRecordMade is given the block made there.
  uint8_t* HeldRecordRoom(size_t ABlock) {
    const size_t size = RecordSize(ABlock);
    if (!Records() || size > 2 * FBytes.Size) return nullptr;
    uint8_t* const o = RoomAfterUnits(size);
    const uint32_t head[2] = {kHeldRecord, static_cast<uint32_t>(ABlock)};
    std::memcpy(o, head, sizeof head);
    return o + kRecordHead;
  }
  /// The record of the block of ABlock bytes made at the place HeldRecordRoom gave is written.
  void PutHeldRecordMade(size_t ABlock) noexcept { FByteOut += RecordSize(ABlock); }

  /// The stream ends after the units written (or where it ended before, when that is further) and
  /// its position is after them; in pieces, the last piece is handed on (and every piece written).
  void Finish() {
    if (!FMemory) {
      HandOn(true, 0);
      return;
    }
    Commit();
    const vcl::Int64 written = FStream.Position();
    FBegin = FOut = FEnd = nullptr;
    FMemory->SetSize(std::max(FOldSize, written));
    FMemory->Seek(written, vcl::soBeginning);
  }

 private:
  // Moves the position past the units written and takes room for at least AUnits more.
  void Room(size_t AUnits) {
    if (!FMemory) {
      HandOn(false, AUnits);
      if (static_cast<size_t>(FEnd - FOut) < AUnits) Window(static_cast<size_t>(FOut - FBegin) + AUnits);
      return;
    }
    Commit();
    const size_t more = FTaken == 0 ? AUnits : std::max(AUnits, FTaken / 4 + 4096);
    FBegin = FOut = reinterpret_cast<char16_t*>(FMemory->WriteRoom(static_cast<vcl::Int64>(more * sizeof(char16_t))));
    FEnd = FBegin + more;
    FTaken += more;
  }
  void Commit() {
    if (FOut != FBegin) FStream.Seek(static_cast<vcl::Int64>(FOut - FBegin) * 2, vcl::soCurrent);
    FBegin = FOut;
  }
  // In pieces: the units of the window go on and the window is empty again (with room for at least
  // AUnits units). UTF-16: the window goes to the stream (or to the writer thread, which gives an
  // empty one back). UTF-8: its units are encoded into the window of bytes, but the first unit of a
  // pair that ends the window stays in it for its partner (unless ALast); with ALast, the bytes go
  // on too.
  void HandOn(bool ALast, size_t AUnits) {
    if (FUtf8) {
      const bool waits = !ALast && FOut != FBegin && FOut[-1] >= 0xD800 && FOut[-1] <= 0xDBFF;
      const size_t units = static_cast<size_t>(FOut - FBegin) - waits;
      Encode(FBegin, units);
      if (waits) FBegin[0] = FBegin[units];
      FOut = FBegin + waits;
      if (ALast) HandOnBytes(true);
      return;
    }
    if (FOut == FBegin && !ALast) return;
    FWindow.Used = static_cast<size_t>(FOut - FBegin) * sizeof(char16_t);
    if (!Pass(FWindow, ALast, std::max(FWindowUnits, AUnits))) return;
    FBegin = FOut = FWindow.Room.get();
    FEnd = FBegin + FWindow.Size;
  }
  // UTF-8 in pieces: the bytes left in the window of bytes.
  size_t BytesLeft() const noexcept { return static_cast<size_t>(FBytes.Bytes() + 2 * FBytes.Size - FByteOut); }
  // UTF-8 in pieces: the units written so far go into the window of bytes (encoded, or as records),
  // then room there for ABytes more bytes (at most a window's): their place.
  uint8_t* RoomAfterUnits(size_t ABytes) {
    Encode(FBegin, static_cast<size_t>(FOut - FBegin));
    FOut = FBegin;
    if (BytesLeft() < ABytes) HandOnBytes(false);
    return FByteOut;
  }
  // UTF-8 in pieces: the window of bytes goes on and is empty again.
  void HandOnBytes(bool ALast) {
    FBytes.Used = static_cast<size_t>(FByteOut - FBytes.Bytes());
    // Where the windows go to the writer thread as records, those after the first are of 1 MiB, so
    // that it is handed a window (and woken, taking a processor the rows' thread may want) once for
    // some 4 000 rows; the first is smaller, so that the thread begins early in a short document.
    const size_t next = Records() ? std::max(FBytes.Size, 4 * FWindowUnits) : FBytes.Size;
    if (Pass(FBytes, ALast, next)) FByteOut = FBytes.Bytes();
  }
  // The bytes of AWindow go to the stream, or to the writer thread (begun at the first full window
  // where it is asked for), which gives an empty window of at least AUnits units in its place; with
  // ALast the writer is closed. Answers whether AWindow is usable again.
  bool Pass(TWindow& AWindow, bool ALast, size_t AUnits) {
    if (FThreaded && !ALast && !FWriter) FWriter = std::make_unique<TWindowWriter>(FStream, Records());
    if (!FWriter) {
      if (Records()) TRecordEncoder().Write(FStream, AWindow);  // a document of one window
      else if (AWindow.Used > 0) FStream.WriteBuffer(AWindow.Bytes(), static_cast<vcl::Int64>(AWindow.Used));
      AWindow.Used = 0;
      return true;
    }
    if (ALast) {
      FWriter->Close(std::move(AWindow));
      FWriter.reset();
      return false;
    }
    AWindow = FWriter->HandOver(std::move(AWindow), AUnits);
    return true;
  }
  // UTF-8: AN units from AP encoded into the window of bytes, handed on as it fills (a pair is
  // never parted).
  void Encode(const char16_t* AP, size_t AN) {
    if (Records()) {
      PutUnitsRecords(AP, AN);
      return;
    }
    while (AN > 0) {
      const size_t room = BytesLeft() / 3;
      size_t k = std::min(AN, room);
      if (k < AN && k > 0 && AP[k - 1] >= 0xD800 && AP[k - 1] <= 0xDBFF) --k;
      if (k == 0) {
        HandOnBytes(false);
        continue;
      }
      FByteOut = vcl::PutUtf8(vcl::StringView(AP, k), FByteOut);
      AP += k;
      AN -= k;
    }
  }
  // UTF-8 written by the thread: AN units from AP as records of units, the window handed on as it
  // fills (a pair is never parted).
  void PutUnitsRecords(const char16_t* AP, size_t AN) {
    while (AN > 0) {
      const size_t left = BytesLeft();
      size_t k = left < kRecordHead + 16 ? 0 : std::min(AN, (left - kRecordHead - 8) / sizeof(char16_t));
      if (k < AN && k > 0 && AP[k - 1] >= 0xD800 && AP[k - 1] <= 0xDBFF) --k;
      if (k == 0) {
        HandOnBytes(false);
        continue;
      }
      const uint32_t head[2] = {kUnitsRecord, static_cast<uint32_t>(k)};
      std::memcpy(FByteOut, head, sizeof head);
      std::memcpy(FByteOut + kRecordHead, AP, k * sizeof(char16_t));
      FByteOut += RecordSize(k * sizeof(char16_t));
      AP += k;
      AN -= k;
    }
  }
  // In pieces: a window of AUnits, holding the units the last one held.
  void Window(size_t AUnits) {
    const size_t kept = static_cast<size_t>(FOut - FBegin);
    TWindow window{std::unique_ptr<char16_t[]>(new char16_t[AUnits]), AUnits, 0};  // the writer fills it
    std::copy(FBegin, FOut, window.Room.get());
    FWindow = std::move(window);
    FBegin = FWindow.Room.get();
    FOut = FBegin + kept;
    FEnd = FBegin + AUnits;
  }

  vcl::TStream& FStream;
  vcl::TMemoryStream* const FMemory = nullptr;  // null: in pieces through FWindow
  const vcl::Int64 FOldSize = 0;
  char16_t* FBegin = nullptr;  // the room: written up to fOut, the position at fBegin
  char16_t* FOut = nullptr;
  char16_t* FEnd = nullptr;
  size_t FTaken = 0;  // the units of room taken so far
  TWindow FWindow;
  const size_t FWindowUnits = 0;  // in pieces: the units of a window
  const bool FUtf8 = false;
  const bool FThreaded = false;
  TWindow FBytes;                // UTF-8 in pieces: the window of bytes, written up to FByteOut
  uint8_t* FByteOut = nullptr;
  TUtf8TagCache FUtf8Tags;
  std::unique_ptr<TWindowWriter> FWriter;  // last: it ends (dropping what it holds) before the windows go
};

void Put(TMemoryUnits& AOut, const char16_t* AP, size_t AN) { AOut.Put(AP, AN); }
template <class Consumer>
void Put(TUnitSink<Consumer>& AOut, const char16_t* AP, size_t AN) {
  AOut.Put(AP, AN);
}

// Plain text whose line feeds become CR LF (comments, CDATA sections, processing instructions); a
// character XML cannot carry is refused as in text. A character the output encoding lacks (it would
// go out as "?"): inside a CDATA section (ASection) a character reference between two sections;
// comments and instructions have no way to carry it, so it is refused.
template <class Out>
void AppendLines(Out& AOut, vcl::StringView AS, TCharFilter& AFilter, bool ASection = false) {
  for (size_t i = 0; i < AS.size(); ++i) {
    if (IsNonXmlUnit(AS, i)) xmlwrite::RaiseNonXmlCharacter(AS[i]);
    if (AS[i] == u'\n' && (i == 0 || AS[i - 1] != u'\r')) AOut += u'\r';
    const char16_t c = AS[i];
    if (c < 0x80 || !AFilter.Active() || ((c < 0xD800 || c > 0xDFFF) && AFilter.CanHold(c))) {
      AOut += c;
      continue;
    }
    // Not held; a surrogate here is the first of a pair (a lone one is non-XML).
    const bool pair = c >= 0xD800 && c <= 0xDBFF;
    const char32_t cp = pair ? 0x10000 + ((char32_t(c) - 0xD800) << 10) + (AS[i + 1] - 0xDC00) : char32_t(c);
    if (!ASection) xmlwrite::RaiseUnwritableChar(cp);
    AOut += u"]]>";
    xmlwrite::AppendCharRef(AOut, cp);
    AOut += u"<![CDATA[";
    if (pair) ++i;
  }
}

// A quoted literal of the document type: in double quotes unless it holds one.
template <class Out>
void AppendLiteral(Out& AOut, vcl::StringView AS) {
  const char16_t q = AS.find(u'"') == vcl::StringView::npos ? u'"' : u'\'';
  AOut += q;
  AOut += AS;
  AOut += q;
}

template <class Out>
void AppendName(Out& AOut, const vcl::String& AName, TCharFilter& AFilter) {
  AFilter.CheckWritableName(AName);
  AOut += vcl::StringView(AName);
}

template <class Out>
void AppendStartTag(Out& AOut, const TQvDOMNode* AE, TCharFilter& AFilter) {
  const TQvDOMName& name = AE->Name();
  if (!AE->FirstAttribute() && (AE->FirstChild() || AE->InlineText())) {
    // Most elements of a document: the start tag copied whole.
    AFilter.CheckWritableName(name.Name);
    AOut += name.StartTag();
    return;
  }
  AOut += u'<';
  AppendName(AOut, name.Name, AFilter);
  for (const TQvDOMNode* a = AE->FirstAttribute(); a; a = a->NextSibling()) {
    AOut += u' ';
    AppendName(AOut, a->NodeName(), AFilter);
    AOut += u"=\"";
    AppendEscaped(AOut, a->NodeValue(), TEscape::Attribute, AFilter);
    AOut += u'"';
  }
  AOut += AE->FirstChild() || AE->InlineText() ? u">" : u"/>";
}

template <class Out>
void AppendEndTag(Out& AOut, const TQvDOMNode* AE) {
  AOut += AE->Name().EndTag();
}

// Everything of a node that comes before its children (the whole node when it has none).
template <class Out>
void AppendOpen(Out& AOut, const TQvDOMNode* AN, TCharFilter& AFilter) {
  switch (AN->NodeType()) {
    case ELEMENT_NODE:
      AppendStartTag(AOut, AN, AFilter);
      break;
    case TEXT_NODE:
      AppendEscaped(AOut, AN->NodeValue(), TEscape::Text, AFilter);
      break;
    case CDATA_SECTION_NODE: {
      AOut += u"<![CDATA[";
      // "]]>" cannot stand inside a section: split it across two.
      vcl::String v(AN->NodeValue());
      size_t p = 0;
      while ((p = v.find(u"]]>", p)) != vcl::String::npos) {
        v.replace(p, 3, u"]]]]><![CDATA[>");
        p += 15;
      }
      AppendLines(AOut, v, AFilter, true);
      AOut += u"]]>";
      break;
    }
    case COMMENT_NODE: {
      // "--" cannot stand inside a comment, nor "-" at its end: a blank keeps the text readable.
      vcl::String v(AN->NodeValue());
      for (size_t p = v.find(u"--"); p != vcl::String::npos; p = v.find(u"--", p + 1)) v.insert(p + 1, 1, u' ');
      if (!v.empty() && v.back() == u'-') v += u' ';
      AOut += u"<!--";
      AppendLines(AOut, v, AFilter);
      AOut += u"-->";
      break;
    }
    case PROCESSING_INSTRUCTION_NODE:
      AOut += u"<?";
      AppendName(AOut, AN->NodeName(), AFilter);
      if (!AN->NodeValue().empty()) {
        AOut += u' ';
        AppendLines(AOut, AN->NodeValue(), AFilter);
      }
      AOut += u"?>";
      break;
    case ENTITY_REFERENCE_NODE:
      AOut += u'&';
      AOut += vcl::StringView(AN->NodeName());
      AOut += u';';
      break;
    case DOCUMENT_TYPE_NODE:
      AOut += u"<!DOCTYPE ";
      AOut += vcl::StringView(AN->NodeName());
      if (!AN->NamespaceURI().empty()) {  // the public identifier
        AOut += u" PUBLIC ";
        AppendLiteral(AOut, AN->NamespaceURI());
        AOut += u' ';
        AppendLiteral(AOut, AN->NodeValue());
      } else if (!AN->NodeValue().empty()) {
        AOut += u" SYSTEM ";
        AppendLiteral(AOut, AN->NodeValue());
      }
      AOut += u'>';
      break;
    default:
      break;
  }
}

// Writes the subtree of `top` (its own node included) without recursion: a walk along the links.
template <class Out>
void AppendSubtree(Out& AOut, const TQvDOMNode* ATop, TCharFilter& AFilter) {
  const TQvDOMNode* n = ATop;
  for (;;) {
    AppendOpen(AOut, n, AFilter);
    if (n->NodeType() == ELEMENT_NODE) {
      if (n->FirstChild()) {
        n = n->FirstChild();
        continue;
      }
      if (n->InlineText()) {  // the text child it will have
        AppendEscaped(AOut, n->NodeValue(), TEscape::Text, AFilter);
        AppendEndTag(AOut, n);
      }
    }
    // Close the elements whose last child is done, then go on with the next sibling.
    for (;;) {
      if (n == ATop) return;
      if (n->NextSibling()) {
        n = n->NextSibling();
        break;
      }
      n = n->ParentNode();
      AppendEndTag(AOut, n);
    }
  }
}

// ---- writing in place (a memory stream, UTF-16, every character held) ----

// Copies a tag (or any text without stops) into the room.
inline void PutTag(TMemoryUnits& AOut, vcl::StringView ATag) {
  char16_t* o = AOut.Reserve(ATag.size());
  CopyUnits(o, ATag.data(), ATag.size());
  AOut.Advance(o + ATag.size());
}

// The rest of a text from its stop at s[i] on, with room for the `after` units that follow it;
// o is where s[i] goes. Gives where the text ends in the room.
[[gnu::noinline]] char16_t* PutTextFromStop(TMemoryUnits& AOut, char16_t* AO, vcl::StringView AS, size_t AI,
                                            size_t AAfter) {
  TCharFilter none(nullptr);
  const size_t n = AS.size();
  for (;;) {
    AOut.Advance(AO);
    AI += AppendEscape(AOut, AS, AI, TEscape::Text, none);
    AO = AOut.Reserve(n - AI + AAfter);
    if (AI == n) return AO;
    const size_t k = CopyToStop<TEscape::Text>(AO, AS.data() + AI, n - AI);
    AO += k;
    AI += k;
    if (AI == n) return AO;
  }
}

// An element without attributes and children whose text is held: "<Name>text</Name>", the tags
// copied from the name's pair and the text copied while it is tested for stops, in one room.
inline void PutTextElement(TMemoryUnits& AOut, const TQvDOMName& AName, vcl::StringView AText) {
  const vcl::String& tags = AName.Tags;
  const size_t all = tags.size();
  const size_t start = AName.Name.size() + 2;
  char16_t* o = AOut.Reserve(all + AText.size());
  if (AText.empty()) {
    CopyUnits(o, tags.data(), all);
    AOut.Advance(o + all);
    return;
  }
  CopyUnits(o, tags.data(), start);
  o += start;
  const size_t k = CopyToStop<TEscape::Text>(o, AText.data(), AText.size());
  o = k == AText.size() ? o + k : PutTextFromStop(AOut, o + k, AText, k, all - start);
  CopyUnits(o, tags.data() + start, all - start);
  AOut.Advance(o + (all - start));
}

// A piece of a held shape: one of kPieceSlack units or fewer by a move of that size (the room and the
// shape's tags reach that far), a longer one as it is.
inline void PutPiece(char16_t* AO, const char16_t* AP, size_t AN) noexcept {
  if (AN <= TQvHeldShape::kPieceSlack) std::memcpy(AO, AP, TQvHeldShape::kPieceSlack * sizeof(char16_t));
  else CopyUnits(AO, AP, AN);
}

// A block of held children at AAt (TQvHeldChildren::BlockSize(ACount, ABytes) bytes) holding the
// texts, of AUnits units in all, wide or compact. With AMayRefuse, a wide block tells there whether
// a text holds a unit XML may refuse (MayRefuse).
TQvHeldChildren* MakeHeldBlock(void* AAt, const TQvHeldShape& AShape, const vcl::StringView* ATexts, size_t ACount,
                               size_t AUnits, size_t ABytes, bool ACompact, bool* AMayRefuse = nullptr) noexcept {
  auto* held = ::new (AAt) TQvHeldChildren{&AShape, static_cast<uint32_t>(AUnits),
                                           static_cast<uint32_t>(ABytes) | (ACompact ? TQvHeldChildren::kCompact : 0)};
  auto* lengths = const_cast<uint32_t*>(held->Lengths());
  auto* out = const_cast<uint8_t*>(held->Bytes());
  bool mayRefuse = false;
  for (size_t i = 0; i < ACount; ++i) {
    const size_t n = ATexts[i].size();
    if (ACompact) {
      uint8_t* const end = TQvHeldChildren::PutHeldUnits(out, ATexts[i].data(), n);
      lengths[i] = static_cast<uint32_t>(end - out);
      out = end;
    } else {
      lengths[i] = static_cast<uint32_t>(n);
      mayRefuse |= CopyUnitsMayRefuse(reinterpret_cast<char16_t*>(out), ATexts[i].data(), n);
      out += n * sizeof(char16_t);
    }
  }
  if (AMayRefuse) *AMayRefuse = mayRefuse;
  return held;
}

// PutHeldElement straight into the window of bytes of UTF-8 in pieces (or, where a thread writes
// them, as a record of the element for it to write so): the bytes the element's units would be
// encoded to. False (nothing written) where the output is not UTF-8 in pieces, the texts are kept
// compact, or the element is longer than a window of bytes holds.
bool PutHeldElementUtf8(TMemoryUnits& AOut, const TQvHeldChildren& AHeld) {
  if (AHeld.Compact()) return false;
  if (AOut.Records()) return AOut.PutHeldRecord(AHeld);
  uint8_t* const o = AOut.ReserveBytes(HeldUtf8Room(AHeld));
  if (!o) return false;
  AOut.AdvanceBytes(PutHeldUtf8(o, AHeld, AOut.Utf8Tags()));
  return true;
}

// The texts of a held element as units again, for a few hundred units at a time in a buffer the
// cache holds: one per thread, kept behind a thread key (a thread_local string would keep the module
// loaded once a statement was written).
vcl::TThreadLocal<std::u16string> tHeldUnits;

// An element whose children are held, with them: the shape's pieces of tags and the texts copied
// in turn, each text tested for stops while it is copied, in one room.
inline void PutHeldElement(TMemoryUnits& AOut, const TQvHeldChildren& AHeld) {
  if (PutHeldElementUtf8(AOut, AHeld)) return;
  const TQvHeldShape& shape = *AHeld.Shape;
  constexpr size_t kSlack = TQvHeldShape::kPieceSlack;
  const char16_t* const tags = shape.Tags.data();
  const uint32_t* const pieces = shape.Pieces.data();
  const uint32_t* const lengths = AHeld.Lengths();
  const size_t count = shape.Children.size();
  const size_t tagUnits = pieces[count + 1];
  const bool compact = AHeld.Compact();
  char16_t* units = nullptr;
  if (compact) {
    std::u16string& buffer = tHeldUnits.Get();
    if (buffer.size() < AHeld.TextUnits) buffer.resize(AHeld.TextUnits);
    units = buffer.data();
  }
  const uint8_t* bytes = AHeld.Bytes();
  const char16_t* wide = AHeld.Units();
  size_t textsLeft = AHeld.TextUnits;
  char16_t* o = AOut.Reserve(tagUnits + textsLeft + kSlack);
  PutPiece(o, tags, pieces[1]);
  o += pieces[1];
  for (size_t i = 0; i < count; ++i) {
    const char16_t* s = wide;
    size_t n = lengths[i];
    if (compact) {
      s = units;
      n = static_cast<size_t>(TQvHeldChildren::TakeHeldUnits(units, bytes, lengths[i]) - s);
      bytes += lengths[i];
    } else {
      wide += n;
    }
    textsLeft -= n;
    const size_t k = CopyToStop<TEscape::Text>(o, s, n);
    o = k == n ? o + n
               : PutTextFromStop(AOut, o + k, vcl::StringView(s, n), k, tagUnits - pieces[i + 1] + textsLeft + kSlack);
    const size_t piece = pieces[i + 2] - pieces[i + 1];
    PutPiece(o, tags + pieces[i + 1], piece);
    o += piece;
  }
  AOut.Advance(o);
}

// An element of AShape with its ACount texts (AUnits units in all), appended while the document is
// written: where a thread writes UTF-8 from records, its block is made in its record; otherwise (or
// where a text may be refused) in ABlock, then written as PutHeldElement writes it.
void PutHeldTexts(TMemoryUnits& AOut, std::vector<uint64_t>& ABlock, const TQvHeldShape& AShape,
                  const vcl::StringView* ATexts, size_t ACount, size_t AUnits) {
  const size_t bytes = AUnits * sizeof(char16_t);
  const size_t size = TQvHeldChildren::BlockSize(ACount, bytes);
  if (ABlock.size() * sizeof(uint64_t) < size) ABlock.resize(size / sizeof(uint64_t) + size / 16);
  if (uint8_t* const at = AOut.HeldRecordRoom(size)) {
    bool mayRefuse = false;
    MakeHeldBlock(at, AShape, ATexts, ACount, AUnits, bytes, false, &mayRefuse);
    if (!mayRefuse) {
      AOut.PutHeldRecordMade(size);
      return;
    }
    // Written where it is appended: its units go into the window, which may hand on the bytes
    // where the block lies.
    std::memcpy(ABlock.data(), at, size);
  } else {
    MakeHeldBlock(ABlock.data(), AShape, ATexts, ACount, AUnits, bytes, false);
  }
  PutHeldElement(AOut, *reinterpret_cast<const TQvHeldChildren*>(ABlock.data()));
}

// AppendSubtree for the room of a memory stream and no filter: the elements of a statement (with
// children and no attributes, or with their text held) by the tight sequences above, every other
// node as AppendSubtree writes it. `links` turns a node's links into nodes (FirstChild(n),
// NextSibling(n), ParentNode(n)) the way its document can: from the store it already holds. The
// element AFillAt (without attributes or children) is written by AFill, given its name.
template <class Links, class Fill>
void PutSubtree(TMemoryUnits& AOut, const TQvDOMNode* ATop, const Links& ALinks, const TQvDOMNode* AFillAt,
                Fill&& AFill) {
  TCharFilter none(nullptr);
  const TQvDOMNode* n = ATop;
  for (;;) {
    const TQvDOMNode* child = ALinks.FirstChild(n);
    if (n->NodeType() == ELEMENT_NODE && !ALinks.HasAttributes(n)) {
      const TQvDOMName& name = ALinks.Name(n);
      if (child) {
        PutTag(AOut, name.StartTag());
        n = child;
        continue;
      }
      if (n->InlineText()) {
        PutTextElement(AOut, name, n->NodeValue());
      } else if (const TQvHeldChildren* held = n->HeldChildren()) {
        PutHeldElement(AOut, *held);
      } else if (n == AFillAt) {
        AFill(name);
      } else {
        AppendOpen(AOut, n, none);
      }
    } else {
      AppendOpen(AOut, n, none);
      if (child && n->NodeType() == ELEMENT_NODE) {
        n = child;
        continue;
      }
    }
    // Close the elements whose last child is done, then go on with the next sibling.
    for (;;) {
      if (n == ATop) return;
      if (const TQvDOMNode* next = ALinks.NextSibling(n)) {
        n = next;
        break;
      }
      n = ALinks.ParentNode(n);
      PutTag(AOut, ALinks.Name(n).EndTag());
    }
  }
}

}  // namespace

void xmlwrite::RaiseNonXmlCharacter(char16_t AUnit) {
  const vcl::String msg =
      vcl::Format(SXMLCharNotWritable, {vcl::IntToHex(static_cast<vcl::Integer>(AUnit), 4)});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

void xmlwrite::RaiseUnwritableChar(char32_t ACodePoint) {
  const vcl::String msg = vcl::Format(SXMLCharNotEncodable, {vcl::IntToHex(static_cast<vcl::Integer>(ACodePoint), 4)});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

void xmlwrite::RaiseUnwritableEncoding(const vcl::String& AName) {
  throw core::QvError(kXMLWriteErrorCode, vcl::Format(SXMLEncodingNotWritable, {AName}), core::esSerious);
}

void xmlwrite::RaiseUnwritableName(const vcl::String& AName) {
  const vcl::String msg = vcl::Format(SXMLNameNotEncodable, {AName});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

namespace {

void CheckName(vcl::StringView AName) {
  if (!IsXmlName(AName))
    throw core::QvError::CreateFmt(kXMLNameErrorCode, SXMLInvalidName, core::esSerious,
                                   {vcl::String(AName)});
}

}  // namespace

// ---- TQvDOMNode ----

// A statement document has millions of nodes: their size is most of the document's memory.
static_assert(sizeof(TQvDOMNode) == 32, "a DOM node grew");

vcl::Integer TQvDOMNode::ChildCount() const noexcept {
  vcl::Integer count = 0;
  for (const TQvDOMNode* c = FirstChild(); c; c = c->NextSibling()) ++count;
  return count;
}

TQvDOMNode* TQvDOMNode::ChildAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0) return nullptr;
  TQvDOMNode* n = FirstChild();
  while (AIndex-- > 0 && n) n = n->NextSibling();
  return n;
}

vcl::Integer TQvDOMNode::AttributeCount() const noexcept {
  vcl::Integer count = 0;
  for (const TQvDOMNode* a = FirstAttribute(); a; a = a->NextSibling()) ++count;
  return count;
}

TQvDOMNode* TQvDOMNode::AttributeAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0) return nullptr;
  TQvDOMNode* n = FirstAttribute();
  while (AIndex-- > 0 && n) n = n->NextSibling();
  return n;
}

TQvDOMNode* TQvDOMNode::FindAttribute(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* a = FirstAttribute(); a; a = a->NextSibling())
    if (SameNameCI(a->NodeName(), AName)) return a;
  return nullptr;
}

TQvDOMNode* TQvDOMNode::FindChild(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* c = FirstChild(); c; c = c->NextSibling())
    if (SameNameCI(c->NodeName(), AName)) return c;
  return nullptr;
}

// ---- TQvDOMNodeStore ----

void TQvDOMNodeStore::Clear() noexcept {
  FChunks.Clear();
  FPages.clear();
  FNames.clear();
  FNext = FEnd = nullptr;
}

void TQvDOMNodeStore::NewPage() {
  // Page numbers take the bits above the slot: 2^21 pages of 2047 nodes.
  if (FPages.size() >= (size_t(1) << (32 - kSlotBits))) throw std::bad_alloc();
  // The room for its number first, so that a page taken is always numbered.
  if (FPages.size() == FPages.capacity()) FPages.reserve(2 * FPages.size() + 16);
  char* page = FChunks.New(kPageBytes);
  ::new (static_cast<void*>(page)) THeader{this, static_cast<uint32_t>(FPages.size())};
  FPages.push_back(page);
  FNext = page + sizeof(TQvDOMNode);  // slot 0 is the header's
  FEnd = page + kPageBytes;
}

uint32_t TQvDOMNodeStore::AddName(const TQvDOMName* AName) {
  if (FNames.size() >= (size_t(1) << 25))
    throw core::QvError(kXMLNameErrorCode, SXMLTooManyNames, core::esSerious);
  FNames.push_back(AName);
  return static_cast<uint32_t>(FNames.size() - 1);
}

// ---- linking ----

void TQRLXmlDocument::LinkChild(TQvDOMNode* AParent, TQvDOMNode* AChild) noexcept {
  const uint32_t child = TQvDOMNodeStore::IndexOf(AChild);
  AChild->FParent = TQvDOMNodeStore::IndexOf(AParent);
  AChild->FPrevious = AParent->FLastChild;
  AChild->FNext = 0;
  if (TQvDOMNode* last = AParent->LastChild()) last->FNext = child;
  else AParent->FFirstChild = child;
  AParent->FLastChild = child;
}

void TQRLXmlDocument::LinkAttribute(TQvDOMNode* AElement, TQvDOMNode* AAttribute, TQvDOMNode* ALast) noexcept {
  const uint32_t attribute = TQvDOMNodeStore::IndexOf(AAttribute);
  AAttribute->FParent = TQvDOMNodeStore::IndexOf(AElement);
  AAttribute->FPrevious = TQvDOMNodeStore::IndexOf(ALast);
  AAttribute->FNext = 0;
  if (ALast) ALast->FNext = attribute;
  else AElement->FAttributes = attribute;
}

// ---- the loader: parse events into nodes ----

class TQRLXmlDocument::TLoader : public TQvXMLParseHandler {
 public:
  TLoader(TQRLXmlDocument& ADoc) : FDoc(ADoc), FCurrent(ADoc.FDocument) {}

  void XmlDecl(const vcl::String* AVersion, const vcl::String* AEncoding, int AStandalone) override {
    FDoc.FVersion = AVersion ? *AVersion : vcl::String();
    FDoc.FEncoding = AEncoding ? *AEncoding : vcl::String();
    FDoc.FStandalone = AStandalone == 1 ? u"yes" : AStandalone == 0 ? u"no" : u"";
  }

  void StartElement(const vcl::String& AName, const TQvXMLParsedAttribute* AAttrs, size_t ACount) override {
    Flush();
    TQvDOMNode* e = FDoc.NewNode(ELEMENT_NODE, FDoc.Intern(AName));
    TQvDOMNode* last = nullptr;
    for (size_t i = 0; i < ACount; ++i) {
      TQvDOMNode* a = FDoc.NewNode(ATTRIBUTE_NODE, FDoc.Intern(AAttrs[i].Name));
      FDoc.SetValue(a, AAttrs[i].Value);
      LinkAttribute(e, a, last);
      last = a;
    }
    LinkChild(FCurrent, e);
    FCurrent = e;
  }

  void EndElement() override {
    Flush();
    FCurrent = FCurrent->ParentNode();
  }

  // The text of a text node is built where it stays (the document's text store), so a huge text
  // is never held twice.
  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    if (FInCData) FCData.append(AChars, ACount);
    else FDoc.FTexts.Append(AChars, ACount);
  }

  void Comment(const vcl::String& AText) override { Add(COMMENT_NODE, u"#comment", AText); }

  void ProcessingInstruction(const vcl::String& ATarget, const vcl::String& AData) override {
    Add(PROCESSING_INSTRUCTION_NODE, ATarget, AData);
  }

  void StartCData() override {
    Flush();
    FInCData = true;
    FCData.clear();
  }

  void EndCData() override {
    FInCData = false;
    Add(CDATA_SECTION_NODE, u"#cdata-section", FCData);
    FCData.clear();
  }

  void StartDoctype(const vcl::String& AName, const vcl::String* ASystemId, const vcl::String* APublicId) override {
    Flush();
    // The public identifier is kept in the name table's namespace of the document type's name.
    TQvDOMNode* d = FDoc.NewNode(DOCUMENT_TYPE_NODE, FDoc.Intern(AName, APublicId ? vcl::StringView(*APublicId) : vcl::StringView()));
    if (ASystemId) FDoc.SetValue(d, *ASystemId);
    LinkChild(FCurrent, d);
  }

 private:
  void Add(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) {
    Flush();
    TQvDOMNode* n = FDoc.NewNode(AType, FDoc.Intern(AName));
    FDoc.SetValue(n, AValue);
    LinkChild(FCurrent, n);
  }

  void Flush() {
    const vcl::StringView text = FDoc.FTexts.Pending();
    if (text.empty()) return;
    if (!FDoc.FPreserveWhiteSpace && IsBlankText(text)) {
      FDoc.FTexts.DropPending();
      return;
    }
    TQvDOMNode* n = FDoc.NewNode(TEXT_NODE, FDoc.FTextName);
    FDoc.FUnitsEstimate += text.size();
    HoldValue(n, FDoc.FTexts.TakePending());
    LinkChild(FCurrent, n);
  }

  TQRLXmlDocument& FDoc;
  TQvDOMNode* FCurrent;
  vcl::String FCData;
  bool FInCData = false;
};

// ---- TQRLXmlDocument ----

TQRLXmlDocument::TQRLXmlDocument() { Reset(); }

TQRLXmlDocument::~TQRLXmlDocument() = default;

void TQRLXmlDocument::Reset() {
  FNodes.Clear();
  FTexts.Clear();
  FNameIndex.clear();
  FNames.clear();
  std::fill(std::begin(FNameCache), std::end(FNameCache), nullptr);
  FLastAttribute = nullptr;
  FInlineParents.clear();
  FHeld.Clear();
  FHeldUnits = 0;
  FShapes.clear();
  FLastShape = nullptr;
  FHeldElements.clear();
  FUnitsEstimate = 0;
  FNamespaceDeclarations = false;
  FTextName = Intern(u"#text");
  FDocument = NewNode(DOCUMENT_NODE, Intern(u"#document"));
}

size_t TQRLXmlDocument::TNameHash::operator()(const TNameKey& AKey) const noexcept {
  const size_t h = std::hash<vcl::StringView>()(AKey.Name);
  return AKey.NamespaceURI.empty() ? h : h ^ (std::hash<vcl::StringView>()(AKey.NamespaceURI) * 31);
}

const TQvDOMName* TQRLXmlDocument::Intern(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  // A document uses few names many times: most are found in the small cache without hashing.
  const size_t n = AName.size();
  const size_t slot =
      (n ? n * 7 + AName[0] * 3 + AName[n / 2] * 5 + AName[n - 1] + ANamespaceURI.size() : ANamespaceURI.size()) %
      std::size(FNameCache);
  // Two ways: names that meet in a slot (such as two names used in turn) both stay.
  const auto same = [&](const TQvDOMName* AC) {
    return AC && AC->Name.size() == n && AC->NamespaceURI == ANamespaceURI &&
           std::memcmp(AC->Name.data(), AName.data(), n * sizeof(char16_t)) == 0;
  };
  if (same(FNameCache[slot])) return FNameCache[slot];
  if (same(FNameCache[slot ^ 1])) {
    std::swap(FNameCache[slot], FNameCache[slot ^ 1]);
    return FNameCache[slot];
  }
  const TQvDOMName* result;
  const auto found = FNameIndex.find(TNameKey{AName, ANamespaceURI});
  if (found != FNameIndex.end()) {
    result = found->second;
  } else {
    vcl::String tags;
    tags.reserve(2 * n + 5);
    tags.append(1, u'<').append(AName).append(u"></").append(AName).append(1, u'>');
    TQvDOMName& entry =
        FNames.emplace_back(TQvDOMName{vcl::String(AName), vcl::String(ANamespaceURI), false, 0, std::move(tags),
                                       AName.find(u':') != vcl::StringView::npos});
    vcl::TScopeExit dropName([&] { FNames.pop_back(); });
    entry.Number = FNodes.AddName(&entry);
    FNameIndex.emplace(TNameKey{entry.Name, entry.NamespaceURI}, &entry);
    dropName.Dismiss();
    result = &entry;
  }
  FNameCache[slot ^ 1] = FNameCache[slot];
  FNameCache[slot] = result;
  return result;
}

const TQvDOMName* TQRLXmlDocument::InternChecked(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  const TQvDOMName* entry = Intern(AName, ANamespaceURI);
  if (!entry->Allowed) {
    // A name refused stays in the table unused; a node never gets it.
    CheckName(AName);
    const_cast<TQvDOMName*>(entry)->Allowed = true;  // the entries are the document's own
  }
  return entry;
}

TQvDOMNode* TQRLXmlDocument::NewNode(TQvDOMNodeType AType, const TQvDOMName* AName) {
  if (AType == ELEMENT_NODE) return NewElementNode(AName);
  TQvDOMNode* n = FNodes.New();
  n->FType = AType;
  n->FName = AName->Number;
  // What the writer gives for the node besides its value: exact for elements (NewElementNode) and
  // attributes, generous for the rarer types.
  switch (AType) {
    case ATTRIBUTE_NODE:
      FUnitsEstimate += AName->Name.size() + 4;
      if (vcl::StringView(AName->Name).substr(0, 5) == u"xmlns" &&
          (AName->Name.size() == 5 || AName->Name[5] == u':'))
        FNamespaceDeclarations = true;
      break;
    case TEXT_NODE: break;
    default: FUnitsEstimate += AName->Name.size() + AName->NamespaceURI.size() + 24; break;
  }
  return n;
}

void TQRLXmlDocument::SetValue(TQvDOMNode* ANode, vcl::StringView AValue) {
  // The new text first: AValue may view the old one.
  const char16_t* value = FTexts.Add(AValue);
  FUnitsEstimate += AValue.size();
  FUnitsEstimate -= std::min(FUnitsEstimate, TQvTextStore::Length(ANode->FValue));
  FTexts.Release(ANode->FValue);
  ANode->FValue = value;
}

TQvDOMNode* TQRLXmlDocument::DocumentElement() {
  CompleteTextNodes();
  for (TQvDOMNode* c = FDocument->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == ELEMENT_NODE) return c;
  return nullptr;
}

void TQRLXmlDocument::SetDocumentElement(TQvDOMNode* ANode) {
  RefuseWhileFilling();
  VCL_ASSERT(ANode != nullptr && ANode->NodeType() == ELEMENT_NODE);
  TQvDOMNode* old = DocumentElement();
  if (old == ANode) return;
  Detach(ANode);
  DeclareNamespace(FDocument, ANode);
  if (!old) {
    LinkChild(FDocument, ANode);
    return;
  }
  // Put ANode where the old element stood.
  const uint32_t node = TQvDOMNodeStore::IndexOf(ANode);
  ANode->FParent = old->FParent;
  ANode->FPrevious = old->FPrevious;
  ANode->FNext = old->FNext;
  if (TQvDOMNode* p = old->PreviousSibling()) p->FNext = node;
  else FDocument->FFirstChild = node;
  if (TQvDOMNode* n = old->NextSibling()) n->FPrevious = node;
  else FDocument->FLastChild = node;
  old->FParent = old->FPrevious = old->FNext = 0;
}

void TQRLXmlDocument::Detach(TQvDOMNode* ANode) {
  TQvDOMNode* p = ANode->ParentNode();
  if (!p) return;
  TQvDOMNode* previous = ANode->PreviousSibling();
  TQvDOMNode* next = ANode->NextSibling();
  if (previous) previous->FNext = ANode->FNext;
  else if (ANode->NodeType() == ATTRIBUTE_NODE) p->FAttributes = ANode->FNext;
  else p->FFirstChild = ANode->FNext;
  if (next) next->FPrevious = ANode->FPrevious;
  else if (ANode->NodeType() != ATTRIBUTE_NODE) p->FLastChild = ANode->FPrevious;
  ANode->FParent = ANode->FPrevious = ANode->FNext = 0;
}

TQvDOMNode* TQRLXmlDocument::CreateNode(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) {
  const TQvDOMName* name;
  switch (AType) {
    case TEXT_NODE: name = FTextName; break;
    case CDATA_SECTION_NODE: name = Intern(u"#cdata-section"); break;
    case COMMENT_NODE: name = Intern(u"#comment"); break;
    case DOCUMENT_NODE: name = Intern(u"#document"); break;
    case ELEMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case ENTITY_REFERENCE_NODE:
      name = InternChecked(AName);
      break;
    default: name = Intern(AName); break;
  }
  // An element has no value of its own (its room holds its attributes).
  if (AType == ELEMENT_NODE) return NewNode(AType, name);
  const char16_t* value = FTexts.Add(AValue);
  TQvDOMNode* n = NewNode(AType, name);
  n->FValue = value;
  FUnitsEstimate += AValue.size();
  return n;
}

TQvDOMNode* TQRLXmlDocument::CreateElement(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  TQvDOMNode* n = NewNode(ELEMENT_NODE, InternChecked(AName, ANamespaceURI));
  n->FPendingNamespace = 1;
  return n;
}

void TQRLXmlDocument::DeclareNamespace(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  if (!AChild->FPendingNamespace) return;
  AChild->FPendingNamespace = 0;
  // Declare the element's namespace where the one in scope for its prefix differs.
  const vcl::String prefix = QRLCustomXmlFunc::ExtractPrefix(AChild->NodeName());
  if (!prefix.empty() && AChild->NamespaceURI().empty()) return;
  vcl::String inScope;
  LookupNamespaceURI(AParent, prefix, inScope);
  if (inScope == AChild->NamespaceURI()) return;
  const vcl::String attrName = prefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + prefix;
  if (!AChild->FindAttribute(attrName))
    AddAttributeNode(AChild, CreateNode(ATTRIBUTE_NODE, attrName, AChild->NamespaceURI()));
}

TQvDOMNode* TQRLXmlDocument::AppendChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  RefuseWhileFilling();
  VCL_ASSERT(MayHoldChildren(AParent) && AChild != nullptr);
  VCL_ASSERT(MayTake(AParent, AChild->NodeType(), 1, AChild));
  VCL_ASSERT(AChild->NodeType() != ATTRIBUTE_NODE && AChild->NodeType() != DOCUMENT_NODE);
  VCL_ASSERT(AParent != AChild);
  if (AChild->FirstChild())  // only a node with children can be an ancestor of AParent
    for (const TQvDOMNode* p = AParent; p; p = p->ParentNode()) VCL_ASSERT(p != AChild);
  if (AParent->FHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);  // its text comes before the new child
  if (AChild->InlineText()) FInlineParents.push_back(AParent);
  Detach(AChild);
  LinkChild(AParent, AChild);
  DeclareNamespace(AParent, AChild);
  return AChild;
}

void TQRLXmlDocument::RemoveChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  RefuseWhileFilling();
  if (!AParent || !AChild || AChild->ParentNode() != AParent || AChild->NodeType() == ATTRIBUTE_NODE) return;
  Detach(AChild);
}

void TQRLXmlDocument::AddAttributeNode(TQvDOMNode* AElement, TQvDOMNode* AAttribute) {
  RefuseWhileFilling();
  VCL_ASSERT(AElement && AElement->NodeType() == ELEMENT_NODE && AAttribute &&
             AAttribute->NodeType() == ATTRIBUTE_NODE);
  if (AElement->FHeldChildren) CompleteHeldElement(AElement);  // frees the room of the attributes
  if (AElement->InlineText()) CompleteTextNode(AElement);
  Detach(AAttribute);
  // The attribute added last, when it still ends AElement's chain, saves the walk: attributes added
  // one after the other to an element (a copy of one with many) cost no more than their number.
  TQvDOMNode* last = FLastAttribute;
  if (!last || last->ParentNode() != AElement || last->NextSibling()) {
    last = AElement->FirstAttribute();
    while (last && last->NextSibling()) last = last->NextSibling();
  }
  LinkAttribute(AElement, AAttribute, last);
  FLastAttribute = AAttribute;
}

bool TQRLXmlDocument::LookupNamespaceURI(const TQvDOMNode* ANode, vcl::StringView APrefix, vcl::String& AURI) {
  if (APrefix == u"xml") {
    AURI = u"http://www.w3.org/XML/1998/namespace";
    return true;
  }
  const vcl::String attr = APrefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + vcl::String(APrefix);
  for (const TQvDOMNode* n = ANode; n; n = n->ParentNode()) {
    if (n->NodeType() != ELEMENT_NODE) continue;
    for (const TQvDOMNode* a = n->FirstAttribute(); a; a = a->NextSibling())
      if (a->NodeName() == attr) {
        AURI = a->NodeValue();
        return true;
      }
  }
  AURI.clear();
  return false;
}

vcl::String TQRLXmlDocument::GetText(const TQvDOMNode* ANode) {
  if (!ANode) return {};
  switch (ANode->NodeType()) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
      return vcl::String(ANode->NodeValue());
    default:
      if (ANode->InlineText()) return vcl::String(ANode->NodeValue());
      break;
  }
  vcl::String s;
  for (const TQvDOMNode* c = ANode->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == TEXT_NODE || c->NodeType() == CDATA_SECTION_NODE) s += c->NodeValue();
  return s;
}

void TQRLXmlDocument::SetText(TQvDOMNode* ANode, vcl::StringView AText) {
  RefuseWhileFilling();
  if (!ANode) return;
  if (ANode->NodeType() != ELEMENT_NODE && ANode->NodeType() != DOCUMENT_NODE) {
    SetValue(ANode, AText);
    return;
  }
  if (ANode->InlineText()) {
    SetValue(ANode, AText);
    return;
  }
  if (ANode->FHeldChildren) CompleteHeldElement(ANode);
  while (ANode->FirstChild()) Detach(ANode->FirstChild());
  LinkChild(ANode, CreateNode(TEXT_NODE, {}, AText));
}

void TQRLXmlDocument::AppendElementWithText(TQvDOMNode* AParent, vcl::StringView AName, vcl::StringView AText) {
  VCL_ASSERT(MayTake(AParent, ELEMENT_NODE));
  const TQvDOMName* name = InternChecked(AName);
  AppendElementsWithText(AParent, &name, &AText, 1);
}

TQvDOMNode* TQRLXmlDocument::AppendElement(TQvDOMNode* AParent, const TQvDOMName* AName) {
  RefuseWhileFilling();
  VCL_ASSERT(MayTake(AParent, ELEMENT_NODE) && Owns(AName) && AName->Allowed);
  TQvDOMNode* e = NewNode(ELEMENT_NODE, AName);
  e->FPendingNamespace = 1;
  if (FNamespaceDeclarations) return AppendChild(AParent, e);
  // No namespace is in scope anywhere: AppendChild would declare none.
  if (AParent->FHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  e->FPendingNamespace = 0;
  LinkChild(AParent, e);
  return e;
}

void TQRLXmlDocument::AppendElementsWithText(TQvDOMNode* AParent, const TQvDOMName* const* ANames,
                                             const vcl::StringView* ATexts, size_t ACount) {
  RefuseWhileFilling();
  VCL_ASSERT(MayTake(AParent, ELEMENT_NODE, ACount));
  if (ACount == 0) return;
  for (size_t i = 0; i < ACount; ++i) VCL_ASSERT(Owns(ANames[i]) && ANames[i]->Allowed);
  if (AParent->FHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  if (FInlineParents.empty() || FInlineParents.back() != AParent) FInlineParents.push_back(AParent);
  // The elements are chained here rather than by LinkChild: they follow each other.
  const uint32_t parent = TQvDOMNodeStore::IndexOf(AParent);
  TQvDOMNode* last = AParent->LastChild();
  uint32_t previous = AParent->FLastChild;
  for (size_t i = 0; i < ACount; ++i) {
    const char16_t* text = FTexts.Add(ATexts[i]);
    TQvDOMNode* e = NewElementNode(ANames[i]);
    e->FValue = text;
    e->FInlineText = 1;
    FUnitsEstimate += ATexts[i].size();
    const uint32_t index = TQvDOMNodeStore::IndexOf(e);
    e->FParent = parent;
    e->FPrevious = previous;
    if (last) last->FNext = index;
    else AParent->FFirstChild = index;
    AParent->FLastChild = index;
    last = e;
    previous = index;
  }
}


/// SaveToStreamFilling's state while its AFill runs: where the elements appended under Parent go,
/// and the room a block of one of them is made in (used again for each).
struct TQRLXmlDocument::TFill {
  TQvDOMNode* const Parent;
  const std::function<void()>& Produce;
  // writes an element of the shape with its texts (their count, their units) where the writer stands
  std::function<void(const TQvHeldShape&, const vcl::StringView*, size_t, size_t)> PutTexts;
  std::function<void(const TQvDOMName&)> PutEmpty;   // writes "<Name/>" where the writer stands
  std::vector<uint64_t> Block;
};

void TQRLXmlDocument::RaiseFilling() {
  throw vcl::EInvalidOperation(u"The document is being written: only its rows may be appended now");
}

void TQRLXmlDocument::AppendElementWithTexts(TQvDOMNode* AParent, const TQvDOMName* AName,
                                             const TQvDOMName* const* ANames, const vcl::StringView* ATexts,
                                             size_t ACount) {
  VCL_ASSERT(MayTake(AParent, ELEMENT_NODE));
  size_t units = 0;
  for (size_t i = 0; i < ACount; ++i) units += ATexts[i].size();
  if (FFill && ACount == 0 && AParent == FFill->Parent) {
    FFill->PutEmpty(*AName);  // as the writer writes an element without children
    return;
  }
  if (FFill && ACount > 0 && AParent == FFill->Parent) {
    // Written at once, as the writer writes a held element (its block made in the writer's record
    // where it can be); nothing is kept.
    const TQvHeldShape& shape =
        FLastShape && FLastShape->Matches(AName, ANames, ACount) ? *FLastShape : HeldShape(AName, ANames, ACount);
    if (units * sizeof(char16_t) >= TQvHeldChildren::kCompact)  // a block counts its bytes in 31 bits
      throw vcl::EInvalidOperation(u"The texts of an element are too long to be written");
    FFill->PutTexts(shape, ATexts, ACount, units);
    return;
  }
  RefuseWhileFilling();
  // Long texts are held as AppendElementsWithText holds them: a block of held children stays small.
  constexpr size_t kMaxHeldUnits = 32768;
  if (FNamespaceDeclarations || ACount == 0 || units > kMaxHeldUnits) {
    AppendElementsWithText(AppendElement(AParent, AName), ANames, ATexts, ACount);
    return;
  }
  const TQvHeldShape& shape =
      FLastShape && FLastShape->Matches(AName, ANames, ACount) ? *FLastShape : HeldShape(AName, ANames, ACount);
  // Compact blocks once the texts held reach 16 Mi units (32 MiB as UTF-16).
  constexpr size_t kCompactFromUnits = size_t(16) << 20;
  const bool compact = FHeldUnits >= kCompactFromUnits;
  FHeldUnits += units;
  size_t bytes = units * sizeof(char16_t);
  if (compact) {
    bytes = 0;
    for (size_t i = 0; i < ACount; ++i) bytes += TQvHeldChildren::HeldBytes(ATexts[i].data(), ATexts[i].size());
  }
  TQvHeldChildren* const held =
      MakeHeldBlock(FHeld.New(TQvHeldChildren::BlockSize(ACount, bytes)), shape, ATexts, ACount, units, bytes, compact);
  // AppendElement where no namespace is in scope; the shape's names were checked when it was made.
  if (AParent->FHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  FHeldElements.push_back(nullptr);  // its place, taken before the element is made
  TQvDOMNode* e = NewElementNode(AName);
  LinkChild(AParent, e);
  e->FHeld = held;
  e->FHeldChildren = 1;
  FHeldElements.back() = e;
  FUnitsEstimate += units + shape.ChildTagUnits;
}

const TQvHeldShape& TQRLXmlDocument::HeldShape(const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                               size_t ACount) {
  if (FLastShape && FLastShape->Matches(AName, ANames, ACount)) return *FLastShape;
  for (const TQvHeldShape& shape : FShapes)
    if (shape.Matches(AName, ANames, ACount)) return *(FLastShape = &shape);
  VCL_ASSERT(Owns(AName) && AName->Allowed);
  for (size_t i = 0; i < ACount; ++i) VCL_ASSERT(Owns(ANames[i]) && ANames[i]->Allowed);
  TQvHeldShape shape;
  shape.Name = AName;
  shape.Children.assign(ANames, ANames + ACount);
  const auto piece = [&shape](vcl::StringView AEnd, vcl::StringView AStart) {
    shape.Pieces.push_back(static_cast<uint32_t>(shape.Tags.size()));
    shape.Tags += AEnd;
    shape.Tags += AStart;
  };
  piece(AName->StartTag(), ANames[0]->StartTag());
  for (size_t i = 1; i < ACount; ++i) piece(ANames[i - 1]->EndTag(), ANames[i]->StartTag());
  piece(ANames[ACount - 1]->EndTag(), AName->EndTag());
  shape.Pieces.push_back(static_cast<uint32_t>(shape.Tags.size()));
  shape.ChildTagUnits = shape.Tags.size() - AName->Tags.size();
  shape.Tags.append(TQvHeldShape::kPieceSlack, u'\0');
  FShapes.push_back(std::move(shape));
  return *(FLastShape = &FShapes.back());
}

void TQRLXmlDocument::CompleteHeldElement(TQvDOMNode* AElement) {
  const TQvHeldChildren& held = *AElement->FHeld;
  const TQvHeldShape& shape = *held.Shape;
  const size_t count = shape.Children.size();
  vcl::StringView few[16];
  std::vector<vcl::StringView> many(count > std::size(few) ? count : 0);
  vcl::StringView* const texts = many.empty() ? few : many.data();
  std::u16string units(held.Compact() ? held.TextUnits : 0, u'\0');
  const uint8_t* bytes = held.Bytes();
  const char16_t* wide = held.Units();
  char16_t* at = units.data();
  for (size_t i = 0; i < count; ++i) {
    if (held.Compact()) {
      char16_t* const end = TQvHeldChildren::TakeHeldUnits(at, bytes, held.Lengths()[i]);
      texts[i] = vcl::StringView(at, static_cast<size_t>(end - at));
      bytes += held.Lengths()[i];
      at = end;
    } else {
      texts[i] = vcl::StringView(wide, held.Lengths()[i]);
      wide += texts[i].size();
    }
  }
  // Making the nodes changes no text of the document: it may happen while it is filled.
  TFill* const filling = std::exchange(FFill, nullptr);
  vcl::TScopeExit restore([&] { FFill = filling; });
  // The element holds its block until its children are all made: a failure leaves it as it was.
  AElement->FHeldChildren = 0;
  AElement->FValue = nullptr;
  try {
    AppendElementsWithText(AElement, shape.Children.data(), texts, count);
  } catch (...) {
    AElement->FFirstChild = AElement->FLastChild = 0;  // the children made so far stay unlinked
    AElement->FHeld = &held;
    AElement->FHeldChildren = 1;
    throw;
  }
  // AppendElementsWithText counted the children again.
  FUnitsEstimate -= held.TextUnits + shape.ChildTagUnits;
}

void TQRLXmlDocument::CompleteHeldElements() {
  // An element completed already (by a change to it) is passed over; after a failure the list
  // stays, and the elements completed before it are passed over the next time.
  for (TQvDOMNode* e : FHeldElements)
    if (e && e->FHeldChildren) CompleteHeldElement(e);
  FHeldElements.clear();
}

void TQRLXmlDocument::CompleteTextNode(TQvDOMNode* AElement) {
  TQvDOMNode* t = NewNode(TEXT_NODE, FTextName);
  t->FValue = AElement->FValue;
  AElement->FValue = nullptr;
  AElement->FInlineText = 0;
  LinkChild(AElement, t);
}

void TQRLXmlDocument::CompleteAllTextNodes() {
  // A parent listed twice costs a second walk of its children, which are complete by then.
  for (TQvDOMNode* p : FInlineParents)
    for (TQvDOMNode* c = p->FirstChild(); c; c = c->NextSibling())
      if (c->InlineText()) CompleteTextNode(c);
  FInlineParents.clear();
}

template <class Feed>
void TQRLXmlDocument::Load(Feed&& AFeed, const vcl::String& AEncoding) {
  RefuseWhileFilling();
  Reset();
  FVersion.clear();
  FEncoding.clear();
  FStandalone.clear();
  const TQvExpatEntries& api = SharedExpatEntries();
  TLoader loader(*this);
  TQvXMLParser parser(api, loader, AEncoding, TQvXMLParser::kAllEvents);
  // A document that fails to load is left empty.
  vcl::TScopeExit reset([&] { Reset(); });
  if (!AFeed(parser)) QRLCustomXmlFunc::RaiseParseError(parser);
  reset.Dismiss();
}

void TQRLXmlDocument::LoadFromStream(vcl::TStream& AStream) {
  Load([&](TQvXMLParser& AP) { return AP.ParseStream(AStream, 524288); });
}

void TQRLXmlDocument::LoadFromBytes(const uint8_t* AData, size_t ASize) {
  Load([&](TQvXMLParser& AP) { return AP.ParseBytes(AData, ASize); });
}

vcl::String TQRLXmlDocument::GetDocTypeSystemId() {
  for (TQvDOMNode* c = FDocument->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == DOCUMENT_TYPE_NODE) return vcl::String(c->NodeValue());
  return {};
}

size_t TQRLXmlDocument::EstimateUnits() const noexcept {
  // The running count covers every node made, detached ones too, so it errs on the large side;
  // the top-level nodes' line breaks are in the constant.
  return 80 + FVersion.size() + FEncoding.size() + FStandalone.size() + FUnitsEstimate;
}

template <class Out>
void TQRLXmlDocument::Write(Out& AOut, const vcl::TEncoding* AOutput, TFill* AFill) {
  // Held children are written from their blocks only by the writer into a memory stream.
  if (!FHeldElements.empty() && (!std::is_same_v<Out, TMemoryUnits> || AOutput != nullptr)) CompleteHeldElements();
  TCharFilter filter(AOutput);
  AOut += u"<?xml version=\"";
  AOut += FVersion.empty() ? vcl::StringView(u"1.0") : vcl::StringView(FVersion);
  AOut += u'"';
  if (!FEncoding.empty()) {
    AOut += u" encoding=\"";
    AOut += vcl::StringView(FEncoding);
    AOut += u'"';
  }
  if (!FStandalone.empty()) {
    AOut += u" standalone=\"";
    AOut += vcl::StringView(FStandalone);
    AOut += u'"';
  }
  AOut += u"?>";
  for (const TQvDOMNode* c = FDocument->FirstChild(); c; c = c->NextSibling()) {
    if constexpr (std::is_same_v<Out, TMemoryUnits>) {
      // The links read straight from the document's store, not through each node's page header.
      struct TLinks {
        const TQvDOMNodeStore& Nodes;
        const TQvDOMNode* FirstChild(const TQvDOMNode* AN) const noexcept { return Nodes.At(AN->FFirstChild); }
        const TQvDOMNode* NextSibling(const TQvDOMNode* AN) const noexcept { return Nodes.At(AN->FNext); }
        const TQvDOMNode* ParentNode(const TQvDOMNode* AN) const noexcept { return Nodes.At(AN->FParent); }
        bool HasAttributes(const TQvDOMNode* AN) const noexcept { return AN->HoldsAttributes() && AN->FAttributes != 0; }
        const TQvDOMName& Name(const TQvDOMNode* AN) const noexcept { return Nodes.Name(AN->FName); }
      };
      if (AFill) {
        // The writer stands at the parent's place while the rows are appended and written.
        // The parent's start tag is written with its first row; a parent that gets none is written
        // empty ("<Rows/>"), as the writer writes an element without children.
        PutSubtree(AOut, c, TLinks{FNodes}, AFill->Parent, [&](const TQvDOMName& AParentName) {
          bool opened = false;
          const auto open = [&] {
            if (!opened) PutTag(AOut, AParentName.StartTag());
            opened = true;
          };
          FFill = AFill;
          AFill->PutTexts = [&](const TQvHeldShape& AShape, const vcl::StringView* ATexts, size_t ACount, size_t AUnits) {
            open();
            PutHeldTexts(AOut, AFill->Block, AShape, ATexts, ACount, AUnits);
          };
          AFill->PutEmpty = [&](const TQvDOMName& AName) {
            open();
            AOut += u'<';
            AOut += vcl::StringView(AName.Name);
            AOut += u"/>";
          };
          {
            vcl::TScopeExit done([&] { FFill = nullptr; });
            AFill->Produce();
          }
          if (opened) {
            PutTag(AOut, AParentName.EndTag());
          } else {
            AOut += u'<';
            AOut += vcl::StringView(AParentName.Name);
            AOut += u"/>";
          }
        });
      } else if (!filter.Active()) {
        PutSubtree(AOut, c, TLinks{FNodes}, nullptr, [](const TQvDOMName&) {});
      } else {
        AppendSubtree(AOut, c, filter);
      }
    } else {
      AppendSubtree(AOut, c, filter);
    }
    if (c->NodeType() == ELEMENT_NODE) AOut += u"\r\n";
  }
}

vcl::String TQRLXmlDocument::Serialize(const vcl::TEncoding* AOutput) {
  vcl::String out;
  const size_t estimate = EstimateUnits();
  out.reserve(estimate + estimate / 16);
  Write(out, AOutput);
  return out;
}

namespace {

// The units as UTF-16 bytes in the byte order asked for, handed to `Emit` (bytes, count) in pieces.
template <class Emit>
void EmitUtf16(const char16_t* AUnits, size_t ACount, bool ALittle, Emit&& AEmit) {
  if (ALittle == (std::endian::native == std::endian::little)) {
    AEmit(reinterpret_cast<const uint8_t*>(AUnits), ACount * sizeof(char16_t));
    return;
  }
  uint8_t swapped[4096];
  while (ACount > 0) {
    const size_t k = std::min(ACount, sizeof swapped / 2);
    for (size_t i = 0; i < k; ++i) {
      swapped[2 * i] = static_cast<uint8_t>(AUnits[i] >> 8);
      swapped[2 * i + 1] = static_cast<uint8_t>(AUnits[i] & 0xFF);
    }
    AEmit(swapped, k * 2);
    AUnits += k;
    ACount -= k;
  }
}

}  // namespace

vcl::TBytes TQRLXmlDocument::SaveToBytes() {
  const vcl::String name = FEncoding.empty() ? vcl::String(u"UTF-8") : FEncoding;
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(name);
  if (cp == 1200 || cp == 1201) {
    // The text is UTF-16 already: byte-order mark, then the units written straight into a buffer
    // reserved for the whole document.
    const bool little = cp == 1200;
    const size_t estimate = EstimateUnits();
    vcl::TBytes out;
    out.reserve(2 + 2 * (estimate + estimate / 64));
    out.push_back(little ? 0xFF : 0xFE);
    out.push_back(little ? 0xFE : 0xFF);
    auto consume = [&](const char16_t* AP, size_t AN) {
      EmitUtf16(AP, AN, little, [&](const uint8_t* AB, size_t AK) { out.insert(out.end(), AB, AB + AK); });
    };
    TUnitSink sink(consume);
    Write(sink, nullptr);
    sink.Flush();
    // The count errs on the large side for a document that was edited much: the bytes handed out
    // do not keep room they will never use.
    if (out.capacity() - out.size() > out.size() / 8 + 65536) out.shrink_to_fit();
    return out;
  }
  if (cp == 65001) return vcl::TEncoding::UTF8().GetBytes(Serialize(nullptr));
  std::unique_ptr<vcl::TEncoding> enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  if (!xmlwrite::MarkupReadsBackIn(*enc)) xmlwrite::RaiseUnwritableEncoding(name);
  return enc->GetBytes(Serialize(enc.get()));
}

void TQRLXmlDocument::SaveToStream(vcl::TStream& AStream) {
  const vcl::String name = FEncoding.empty() ? vcl::String(u"UTF-8") : FEncoding;
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(name);
  if (cp == 65001 && dynamic_cast<vcl::TMemoryStream*>(&AStream) == nullptr) {
    SaveInPieces(AStream, nullptr, true);
    return;
  }
  if (cp != 1200 && cp != 1201) {
    const vcl::TBytes b = SaveToBytes();
    AStream.WriteBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    return;
  }
  const bool little = cp == 1200;
  auto* memory = dynamic_cast<vcl::TMemoryStream*>(&AStream);
  if (memory && little == (std::endian::native == std::endian::little) && TMemoryUnits::Fits(*memory)) {
    // Straight into the stream's memory, in room for the whole document taken at once.
    const size_t estimate = EstimateUnits();
    TMemoryUnits out(*memory, 1 + estimate + estimate / 256);
    TQvLargeBlocks::AdviseHugePages(memory->Memory(), static_cast<size_t>(memory->Size()));
    out += char16_t(0xFEFF);
    Write(out, nullptr);
    out.Finish();
    return;
  }
  if (!memory && little == (std::endian::native == std::endian::little)) {
    SaveInPieces(AStream, nullptr, false);
    return;
  }
  // UTF-16 goes to the stream in pieces, without the whole text or its bytes in between; a memory
  // stream is given the room for the whole document first, and what is left over afterwards.
  bool reserved = false;
  if (memory) {
    const size_t estimate = EstimateUnits();
    const vcl::Int64 room = memory->Position() + 2 + 2 * static_cast<vcl::Int64>(estimate + estimate / 256);
    if (room > memory->Capacity() && room <= vcl::TMemoryStream::MaxSize) {
      memory->SetCapacity(room);
      reserved = true;
      TQvLargeBlocks::AdviseHugePages(memory->Memory(), static_cast<size_t>(memory->Capacity()));
    }
  }
  const uint8_t bom[2] = {static_cast<uint8_t>(little ? 0xFF : 0xFE), static_cast<uint8_t>(little ? 0xFE : 0xFF)};
  AStream.WriteBuffer(bom, 2);
  auto consume = [&](const char16_t* AP, size_t AN) {
    EmitUtf16(AP, AN, little, [&](const uint8_t* AB, size_t AK) { AStream.WriteBuffer(AB, static_cast<vcl::Int64>(AK)); });
  };
  TUnitSink sink(consume);
  Write(sink, nullptr);
  sink.Flush();
  if (reserved && memory->Capacity() - memory->Size() > 65536) memory->SetCapacity(memory->Size());
}

void TQRLXmlDocument::SaveInPieces(vcl::TStream& AStream, TFill* AFill, bool AUtf8) {
  // Any stream not in memory gets the document in pieces of a window that is used again and again:
  // the same writer as into memory (held rows stay held), never the whole document in between.
  TMemoryUnits out(AStream, kStreamWindowUnits, AUtf8, AFill != nullptr);
  if (!AUtf8) out += char16_t(0xFEFF);
  Write(out, nullptr, AFill);
  out.Finish();
}

void TQRLXmlDocument::SaveToStreamFilling(vcl::TStream& AStream, TQvDOMNode* AParent,
                                          const std::function<void()>& AFill) {
  VCL_ASSERT(AParent != nullptr && !FFill);
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(FEncoding.empty() ? vcl::String(u"UTF-8") : FEncoding);
  // The parent must be where the writer comes: an element of the document, reached through its links.
  bool inDocument = false;
  for (const TQvDOMNode* p = AParent; p && !inDocument; p = p->ParentNode()) inDocument = p == FDocument;
  const bool streamed = (cp == (std::endian::native == std::endian::little ? 1200 : 1201) || cp == 65001) &&
                        dynamic_cast<vcl::TMemoryStream*>(&AStream) == nullptr && !FNamespaceDeclarations &&
                        inDocument && AParent->NodeType() == ELEMENT_NODE && !AParent->FirstChild() &&
                        !AParent->InlineText() && !AParent->FHeldChildren && !AParent->FirstAttribute();
  if (!streamed) {
    AFill();
    SaveToStream(AStream);
    return;
  }
  TFill fill{AParent, AFill, {}, {}, {}};
  SaveInPieces(AStream, &fill, cp == 65001);
}

vcl::String TQRLXmlDocument::GetXMLText() { return vcl::Trim(Serialize(nullptr)); }

vcl::String TQRLXmlDocument::GetNodeXML(const TQvDOMNode* ANode, const vcl::TEncoding* AOutput) {
  if (!ANode) return {};
  if (!FHeldElements.empty()) CompleteHeldElements();
  TCharFilter filter(AOutput);
  vcl::String out;
  if (ANode->NodeType() == DOCUMENT_NODE) {
    for (const TQvDOMNode* c = ANode->FirstChild(); c; c = c->NextSibling()) AppendSubtree(out, c, filter);
  } else if (ANode->NodeType() == ATTRIBUTE_NODE) {
    out += ANode->NodeName();
    out += u"=\"";
    AppendEscaped(out, ANode->NodeValue(), TEscape::Attribute, filter);
    out += u'"';
  } else {
    AppendSubtree(out, ANode, filter);
  }
  return out;
}

// ---- helpers ----

void QRLCustomXmlFunc::RaiseParseError(const TQvXMLParser& AParser) {
  throw core::QvError::CreateFmt(kXMLParseErrorCode, SXMLParseError, core::esSerious,
                                 {AParser.ErrorText(), static_cast<vcl::Integer>(AParser.ErrorLine()),
                                  static_cast<vcl::Integer>(AParser.ErrorColumn() + 1)});
}

vcl::String QRLCustomXmlFunc::FormatXMLData(vcl::StringView XMLData) {
  // The text is parsed as the UTF-16 it is, whatever its declaration names.
  TQRLXmlDocument doc;
  doc.Load([&](TQvXMLParser& AP) {
    return AP.ParseBytes(reinterpret_cast<const uint8_t*>(XMLData.data()), XMLData.size() * sizeof(char16_t));
  }, u"UTF-16LE");
  TCharFilter filter(nullptr);
  vcl::String out;
  if (!doc.FVersion.empty()) {
    out += u"<?xml version=\"";
    out += doc.FVersion;
    out += u'"';
    if (!doc.FEncoding.empty()) {
      out += u" encoding=\"";
      out += doc.FEncoding;
      out += u'"';
    }
    if (!doc.FStandalone.empty()) {
      out += u" standalone=\"";
      out += doc.FStandalone;
      out += u'"';
    }
    out += u"?>\r\n";
  }
  const auto onlyText = [](const TQvDOMNode* AE) {
    for (const TQvDOMNode* c = AE->FirstChild(); c; c = c->NextSibling())
      if (c->NodeType() != TEXT_NODE && c->NodeType() != CDATA_SECTION_NODE && c->NodeType() != ENTITY_REFERENCE_NODE)
        return false;
    return true;
  };
  const auto blankText = [](const TQvDOMNode* AN) {
    if (AN->NodeType() != TEXT_NODE) return false;
    for (char16_t ch : AN->NodeValue())
      if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n') return false;
    return true;
  };
  // Iterative walk: a node opens on its own line; an element with element children closes on a line
  // of its own after them. White-space text between elements is layout and goes.
  const TQvDOMNode* top = doc.FDocument;
  const TQvDOMNode* n = top->FirstChild();
  size_t depth = 0;
  while (n) {
    if (!blankText(n)) {
      out.append(depth * 2, u' ');
      if (n->NodeType() == ELEMENT_NODE && n->FirstChild() && onlyText(n)) {
        AppendSubtree(out, n, filter);
      } else {
        AppendOpen(out, n, filter);
        if (n->NodeType() == ELEMENT_NODE && n->FirstChild()) {
          out += u"\r\n";
          n = n->FirstChild();
          ++depth;
          continue;
        }
      }
      out += u"\r\n";
    }
    while (n && !n->NextSibling()) {
      n = n->ParentNode();
      if (n == top || !n) {
        n = nullptr;
        break;
      }
      --depth;
      out.append(depth * 2, u' ');
      AppendEndTag(out, n);
      out += u"\r\n";
    }
    if (n) n = n->NextSibling();
  }
  return out;
}

vcl::String QRLCustomXmlFunc::ExtractLocalName(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return vcl::String(p == vcl::StringView::npos ? AName : AName.substr(p + 1));
}

vcl::String QRLCustomXmlFunc::ExtractPrefix(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return p == vcl::StringView::npos ? vcl::String() : vcl::String(AName.substr(0, p));
}

bool QRLCustomXmlFunc::IsPrefixed(vcl::StringView AName) { return AName.find(u':') != vcl::StringView::npos; }

vcl::IPtr<IQRLXMLDocument> QRLXmlFunc::NewXmlDocument(vcl::StringView AVersion) {
  vcl::IPtr<IQRLXMLDocument> doc = vcl::New<TQRLXmlDocument>();
  if (!AVersion.empty()) doc->SetVersion(AVersion);
  return doc;
}

}  // namespace data
