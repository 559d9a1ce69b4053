// Saving and loading a parameter tree of 10 000 mixed parameters through the object stream, against
// a plain emitter and parser of the very same bytes over a std::vector<uint8_t> and a flat array of
// records. The target: the tree takes at most twice the baseline's time each way.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "core/Params.h"

using vcl::String;

namespace {

// The lists count too: kParams / 10 = 1000 lists with 9 values each give 1000 + 9000 = 10 000
// parameters below the root.
constexpr int kParams = 10000;

// Widens each char to one UTF-16 unit, which is right for ASCII only; accented text has to come
// from a u"" literal, as in case 1 of BuildTree.
String Text(const std::string& ascii) { return String(ascii.begin(), ascii.end()); }

/// The tree: 1000 lists of 10 members each, the members cycling through the value classes.
void BuildTree(core::TQvParameters& root) {
  for (int g = 0; g < kParams / 10; ++g) {
    core::TQvParameter* list = root.NewFromDataType(core::dtList, Text("group" + std::to_string(g)));
    for (int k = 0; k < 9; ++k) {
      // Numbers ending in 9 are skipped, as k stops at 8: group 3 holds param30 to param38.
      const int i = g * 10 + k;
      const String name = Text("param" + std::to_string(i));
      switch (k % 9) {
        case 0: list->NewFromDataType(core::dtString, name)->SetAsString(Text("value " + std::to_string(i))); break;
        case 1: list->NewFromDataType(core::dtString, name)->SetAsString(u"Účet č. " + Text(std::to_string(i))); break;
        case 2: list->NewFromDataType(core::dtInteger, name)->SetAsInteger(i * 37); break;
        case 3: list->NewFromDataType(core::dtBoolean, name)->SetAsBoolean(i % 2 == 0); break;
        case 4: list->NewFromDataType(core::dtFloat, name)->SetAsFloat(i * 0.25); break;
        case 5: list->NewFromDataType(core::dtCurrency, name)->SetAsFloat(i * 1.5); break;
        case 6: list->NewFromDataType(core::dtDateTime, name)->SetAsFloat(45000 + i / 1440.0); break;
        // The shift takes every value past 32 bits: the smallest, i = 7, gives 7 * 2^33 =
        // 60129542144, so the 8-byte integer form is used.
        case 7: list->NewFromDataType(core::dtInt64, name)->SetAsInt64(int64_t(i) << 33); break;
        default: list->NewFromDataType(core::dtGuid, name)->SetAsGuid(vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}")); break;
      }
    }
  }
}

// ---- the baseline: a flat array of records and a hand-written emitter and parser

struct Rec {
  // Chooses which of s, i, f and raw holds the value; the switches in Emit and Parse must agree on
  // it.
  int32_t cls = 0;
  String name;
  uint8_t kind = 0;
  int32_t members = 0;  // the records of the members follow this one
  String s;
  int64_t i = 0;
  double f = 0;
  uint8_t raw[16] = {};
};

struct Out {
  std::vector<uint8_t> b;
  void Byte(uint8_t v) { b.push_back(v); }
  void Raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  }
  // Takes the narrowest form that holds v, since the bytes are compared with the tree's: 127 takes
  // 2 bytes with its tag, 128 takes 3, 40000 takes 5.
  void Int(int64_t v) {
    if (v >= -128 && v <= 127) {
      Byte(0x02);
      Byte(static_cast<uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      Byte(0x03);
      const int16_t x = static_cast<int16_t>(v);
      Raw(&x, 2);
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      Byte(0x04);
      const int32_t x = static_cast<int32_t>(v);
      Raw(&x, 4);
    } else {
      Byte(0x13);
      Raw(&v, 8);
    }
  }
  // Encodes to UTF-8 first, because the choice of form depends on the encoded length and on
  // whether a non-ASCII character occurred.
  void Str(const String& s) {
    std::string u8;
    bool high = false;
    for (char16_t c : s) {  // the benchmark's texts are in the BMP
      if (c < 0x80) {
        u8 += static_cast<char>(c);
      } else if (c < 0x800) {
        u8 += static_cast<char>(0xC0 | (c >> 6));
        u8 += static_cast<char>(0x80 | (c & 0x3F));
        high = true;
      } else {
        u8 += static_cast<char>(0xE0 | (c >> 12));
        u8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u8 += static_cast<char>(0x80 | (c & 0x3F));
        high = true;
      }
    }
    // UTF-16 is written when UTF-8 would be no shorter; an empty string also lands here (0 >= 0).
    // "Účet č. 1" has 9 units and 12 UTF-8 bytes, and 12 < 18 sends it to the next branch. The
    // length counts UTF-16 units here, bytes in the other forms.
    if (u8.size() >= 2 * s.size()) {
      Byte(0x12);
      const int32_t n = static_cast<int32_t>(s.size());
      Raw(&n, 4);
      Raw(s.data(), s.size() * 2);
    } else if (high) {
      Byte(0x14);
      const int32_t n = static_cast<int32_t>(u8.size());
      Raw(&n, 4);
      Raw(u8.data(), u8.size());
    } else if (u8.size() <= 255) {
      Byte(0x06);
      Byte(static_cast<uint8_t>(u8.size()));
      Raw(u8.data(), u8.size());
    } else {
      Byte(0x0C);
      const int32_t n = static_cast<int32_t>(u8.size());
      Raw(&n, 4);
      Raw(u8.data(), u8.size());
    }
  }
  void Float(double v) {
    Byte(0x05);
    uint8_t e[10];
    vcl::DoubleToExtended80(v, e);
    Raw(e, 10);
  }
};

// Writes one record and its whole subtree. The cursor at is shared by reference through the
// recursion, so on return it stands just past the last descendant, where the next sibling begins.
void Emit(const std::vector<Rec>& recs, size_t& at, Out& o) {
  const Rec& r = recs[at++];
  o.Int(r.cls);
  o.Str(r.name);
  o.Byte(r.kind);
  o.Int(r.members);
  for (int32_t m = 0; m < r.members; ++m) Emit(recs, at, o);
  // The record's own value comes after its members, so Parse must read in the same order. A class
  // not listed writes no value.
  switch (r.cls) {
    case 2: o.Str(r.s); break;
    case 4: o.Int(static_cast<int32_t>(r.i)); break;
    case 61470: o.Int(r.i); break;
    // A boolean is its tag alone, with no payload byte.
    case 3: o.Byte(r.i ? 0x09 : 0x08); break;
    case 5: o.Float(r.f); break;
    case 6: o.Raw(&r.i, 8); break;
    case 7: o.Raw(&r.f, 8); break;
    case 26: o.Raw(r.raw, 16); break;
    default: break;
  }
}

// A forward-only reader over borrowed memory: the bytes must outlive it.
struct In {
  const uint8_t* p;
  const uint8_t* end;
  // Compares n with what is left instead of forming p + n, which could point beyond the buffer for
  // a large length.
  void Need(size_t n) const {
    if (static_cast<size_t>(end - p) < n) throw std::runtime_error("Stream read error");
  }
  uint8_t Byte() {
    Need(1);
    return *p++;
  }
  void Raw(void* d, size_t n) {
    Need(n);
    std::memcpy(d, p, n);
    p += n;
  }
  int64_t Int() {
    switch (Byte()) {
      // The cast to int8_t restores the sign: byte 0xFF reads as -1, not 255.
      case 0x02: return static_cast<int8_t>(Byte());
      case 0x03: { int16_t v; Raw(&v, 2); return v; }
      case 0x04: { int32_t v; Raw(&v, 4); return v; }
      case 0x13: { int64_t v; Raw(&v, 8); return v; }
      default: throw std::runtime_error("Invalid property value");
    }
  }
  String Str() {
    const uint8_t tag = Byte();
    int32_t n = 0;
    if (tag == 0x06) {
      n = Byte();
    } else {
      Raw(&n, 4);
      // A negative length must stop here, as the casts to size_t below would turn it into a huge
      // one.
      if (n < 0) throw std::runtime_error("Stream read error");
    }
    String s;
    if (tag == 0x12) {
      Need(size_t(n) * 2);
      s.resize(static_cast<size_t>(n));
      Raw(s.data(), size_t(n) * 2);
    } else if (tag == 0x06 || tag == 0x0C) {
      Need(size_t(n));
      s.assign(p, p + n);  // the benchmark's short texts are ASCII
      p += n;
    } else if (tag == 0x14) {
      Need(size_t(n));
      const uint8_t* e = p + n;
      // n bytes are enough room: no UTF-8 sequence yields more UTF-16 units than it has bytes.
      s.reserve(static_cast<size_t>(n));
      // Two bytes C4 8D give (0x04 << 6) | 0x0D = 0x10D, the letter č. A lead byte whose
      // continuation would run past e is dropped, so p stays within the string.
      while (p < e) {
        const uint8_t c = *p++;
        if (c < 0x80) s += char16_t(c);
        else if (c < 0xE0 && p < e) s += char16_t(((c & 0x1F) << 6) | (*p++ & 0x3F));
        else if (p + 1 < e) {
          s += char16_t(((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F));
          p += 2;
        }
      }
    } else {
      throw std::runtime_error("Invalid property value");
    }
    return s;
  }
  double Float() {
    if (Byte() != 0x05) throw std::runtime_error("Invalid property value");
    uint8_t e[10];
    Raw(e, 10);
    return vcl::Extended80ToDouble(e);
  }
};

void Parse(In& in, std::vector<Rec>& recs) {
  Rec r;
  r.cls = static_cast<int32_t>(in.Int());
  r.name = in.Str();
  r.kind = in.Byte();
  r.members = static_cast<int32_t>(in.Int());
  // Keeps an index, not a reference: the recursive calls push to recs and may move its storage.
  // The reference me is taken only after the last of them.
  const size_t at = recs.size();
  recs.push_back(std::move(r));
  for (int32_t m = 0; m < recs[at].members; ++m) Parse(in, recs);
  Rec& me = recs[at];
  switch (me.cls) {
    case 2: me.s = in.Str(); break;
    case 4: case 61470: me.i = in.Int(); break;
    case 3: me.i = in.Byte() == 0x09; break;
    case 5: me.f = in.Float(); break;
    case 6: in.Raw(&me.i, 8); break;
    case 7: in.Raw(&me.f, 8); break;
    case 26: in.Raw(me.raw, 16); break;
    default: break;
  }
}

// Built once, on the first call, which also initializes the parameters unit; the save benchmarks
// therefore call it before making their own tree.
const vcl::TBytes& Blob() {
  static const vcl::TBytes blob = [] {
    core::InitializeParamsUnit();
    core::TQvParameters root;
    BuildTree(root);
    return root.SaveToBytes();
  }();
  return blob;
}

// The baseline's records are parsed from the tree's own bytes, so both sides work on the same
// data.
std::vector<Rec> Records() {
  const vcl::TBytes& b = Blob();
  In in{b.data(), b.data() + b.size()};
  std::vector<Rec> recs;
  Parse(in, recs);
  return recs;
}

// ---- benchmarks

void BM_Params_Save(benchmark::State& state) {
  (void)Blob();
  core::TQvParameters root;
  BuildTree(root);
  for (auto _ : state) {
    vcl::TBytes b = root.SaveToBytes();
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Blob().size()));
}
BENCHMARK(BM_Params_Save)->Unit(benchmark::kMicrosecond);

// The same into a stream that keeps its memory between saves, as the baseline below keeps its vector.
void BM_Params_SaveToStream(benchmark::State& state) {
  (void)Blob();
  core::TQvParameters root;
  BuildTree(root);
  vcl::TMemoryStream m;
  for (auto _ : state) {
    // Rewinds so that each save overwrites the last one instead of being appended to it.
    m.SetPosition(0);
    root.SaveToStream(m);
    benchmark::DoNotOptimize(m.Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Blob().size()));
}
BENCHMARK(BM_Params_SaveToStream)->Unit(benchmark::kMicrosecond);

void BM_Baseline_Emit(benchmark::State& state) {
  const std::vector<Rec> recs = Records();
  {
    // An untimed check that the baseline is comparable: if one byte differs, the benchmark is
    // reported as an error and its loop does not run.
    Out o;
    size_t at = 0;
    Emit(recs, at, o);
    if (o.b != Blob()) state.SkipWithError("the baseline emits other bytes");
  }
  for (auto _ : state) {
    // A new buffer each time, so the vector's growth is timed, as SaveToBytes also returns a new
    // array.
    Out o;
    size_t at = 0;
    Emit(recs, at, o);
    benchmark::DoNotOptimize(o.b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Blob().size()));
}
BENCHMARK(BM_Baseline_Emit)->Unit(benchmark::kMicrosecond);

void BM_Baseline_EmitReused(benchmark::State& state) {
  const std::vector<Rec> recs = Records();
  Out o;
  for (auto _ : state) {
    // clear() keeps the capacity, so after the first pass the vector no longer has to grow.
    o.b.clear();
    size_t at = 0;
    Emit(recs, at, o);
    benchmark::DoNotOptimize(o.b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Blob().size()));
}
BENCHMARK(BM_Baseline_EmitReused)->Unit(benchmark::kMicrosecond);

void BM_Params_Load(benchmark::State& state) {
  const vcl::TBytes& b = Blob();
  for (auto _ : state) {
    // Made inside the loop: the time covers building the tree and destroying it, as the baseline's
    // covers its vector of records.
    core::TQvParameters root;
    root.LoadFromBytes(b);
    benchmark::DoNotOptimize(root.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_Params_Load)->Unit(benchmark::kMicrosecond);

void BM_Baseline_Parse(benchmark::State& state) {
  const vcl::TBytes& b = Blob();
  for (auto _ : state) {
    In in{b.data(), b.data() + b.size()};
    std::vector<Rec> recs;
    Parse(in, recs);
    benchmark::DoNotOptimize(recs.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_Baseline_Parse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
