// The driver's two main jobs: importing a statement file of 10 000 to 1 000 000 lines into the statement
// document, and exporting a payment order of N rows into the payment file.
//
// Baseline in the same run: a tuned single pass of plain C++ that reads the same statement file and
// writes the same document bytes (checked equal before timing) without the platform's document:
// lines and fields found 64 bytes at a time, the fields decoded by table, amounts formatted by hand,
// room taken once per row.
// Peak memory is counted by replacing the C allocator and the global operator new: the counters
// "peak_MB" and "output_MB" give the largest number of bytes held at once during one run and the
// size of what it produced.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <cerrno>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ByteMasks.h"
#include "base/CodePages.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "data/XML.h"
#include "driver/VelloncourtBank.h"
#include "os/FileSys.h"

// ---- counting allocator ----
//
// The C allocator itself is replaced (malloc and its family, forwarding to the C library's own
// entries), and every form of operator new and delete goes through it: memory streams (realloc),
// the documents' node arenas (aligned new) and plain new are all counted. A block counts with the
// size the C library gives it (malloc_usable_size), at allocation and at release alike.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void Count(int64_t delta) {
  const int64_t now = gHeld.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

int64_t Usable(void* p) noexcept { return p ? static_cast<int64_t>(::malloc_usable_size(p)) : 0; }

void* Counted(void* p) noexcept {
  Count(Usable(p));
  return p;
}

void* AlignedBlock(size_t align, size_t size) noexcept {
  return Counted(__libc_memalign(align < sizeof(void*) ? sizeof(void*) : align, size));
}

/// Starts a measurement of the peak: the peak is reset to what is held now.
int64_t PeakStart() {
  gPeak.store(gHeld.load());
  return gHeld.load();
}
}  // namespace

extern "C" {
void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void* realloc(void* p, size_t size) {
  const int64_t before = Usable(p);
  void* q = __libc_realloc(p, size);
  if (q != nullptr) Count(Usable(q) - before);
  else if (p != nullptr && size == 0) Count(-before);  // realloc(p, 0) frees p
  return q;
}
void free(void* p) {
  Count(-Usable(p));
  __libc_free(p);
}
void* memalign(size_t align, size_t size) { return AlignedBlock(align, size); }
void* aligned_alloc(size_t align, size_t size) { return AlignedBlock(align, size); }
int posix_memalign(void** out, size_t align, size_t size) {
  if (align % sizeof(void*) != 0 || (align & (align - 1)) != 0) return EINVAL;
  void* p = AlignedBlock(align, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) { return AlignedBlock(4096, size); }
void* pvalloc(size_t size) { return AlignedBlock(4096, (size + 4095) & ~size_t(4095)); }
}

namespace {
// The C library adapts its thresholds for mapping and trimming to what a process frees, so a run
// would find more or less of its memory already in the process depending on the benchmarks before
// it, and a page touched for the first time costs far more than the work done on it. Every block
// comes from the heap and freed memory stays there instead: each benchmark runs once before it is
// timed, and every timed run finds the memory of the runs before it, whatever ran first.
// DRIVER_BENCH_FRESH_MEMORY=1 keeps the C library's own behaviour (fresh pages, first-run costs).
const bool gAllocatorFixed = [] {
  const char* fresh = std::getenv("DRIVER_BENCH_FRESH_MEMORY");
  if (fresh && *fresh && *fresh != '0') return false;
  ::mallopt(M_MMAP_MAX, 0);
  // Never trimmed: a threshold of 1 GiB let a million-line import (a heap of 3 GiB after its setup)
  // give its pages back and fault them in again on every run.
  ::mallopt(M_TRIM_THRESHOLD, -1);
  return true;
}();

void* NewBlock(size_t size, size_t align = 0) {
  void* p = align ? AlignedBlock(align, size ? size : 1) : std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(size_t size, std::align_val_t align) { return NewBlock(size, static_cast<size_t>(align)); }
void* operator new[](size_t size, std::align_val_t align) { return NewBlock(size, static_cast<size_t>(align)); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AlignedBlock(static_cast<size_t>(align), size ? size : 1);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AlignedBlock(static_cast<size_t>(align), size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {


struct TBenchFolder {
  std::string path;
  TBenchFolder() {
    core::InitializeParamsUnit();  // the properties blob is a parameter stream
    char pattern[] = "/tmp/mv-driver-bench-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

TBenchFolder& Folder() {
  static TBenchFolder folder;
  return folder;
}

/// A statement file of ALines transaction lines (and a header line), in code page 1250, made on first
/// use for each count.
const std::string& StatementFile(int ALines) {
  static std::map<int, std::string> files;
  if (const auto found = files.find(ALines); found != files.end()) return found->second;
  const std::string name = [ALines] {
    const std::string file = Folder().path + "/statement" + std::to_string(ALines) + ".TXT";
    std::u16string text = u"\"HEADER\";\"Velloncourt Bank\";\"07.03.2024\"\r\n";
    for (int i = 0; i < ALines; ++i) {
      std::u16string fields[35];
      for (auto& f : fields) f = u"\"\"";
      const std::u16string n = vcl::Utf8ToString(std::to_string(i));
      fields[0] = u"\"" + n + u"\"";
      fields[1] = u"\"" + vcl::Utf8ToString(std::to_string(1234567890 + i % 7)) + u"\"";
      fields[6] = i % 3 ? u"\"C\"" : u"\"D\"";
      fields[7] = u"\"+" + vcl::Utf8ToString(std::to_string(100000 + i * 37)) + u"\"";
      fields[8] = u"\"" + vcl::Utf8ToString(std::to_string(20240000 + i)) + u"\"";
      fields[9] = u"\"0308\"";
      fields[10] = u"\"Platba č. " + n + u"; nájem kanceláře\"";
      fields[11] = u"\"07.03.2024\"";
      fields[12] = u"\"\"";
      fields[18] = u"\"" + std::u16string(1, static_cast<char16_t>(u'1' + i % 6)) + u"\"";
      fields[19] = u"\"EXT" + n + u"\"";
      fields[23] = u"\"CZK\"";
      for (int f = 0; f < 35; ++f) {
        if (f) text.push_back(u';');
        text += fields[f];
      }
      text += u"\r\n";
    }
    std::string bytes;
    vcl::TEncoding::Shared(1250).GetBytes(text, bytes);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }();
  return files.emplace(ALines, name).first->second;
}

// ---- the single-pass baseline ----
//
// What the import does, written as one tuned pass of plain C++: the file is read once, split in
// place (lines and fields are byte offsets into it), each field decoded by a table of the code page
// while it is written, and the document written as UTF-16LE straight into one buffer sized once
// from the input. No text is held twice and nothing is copied after it was written.

/// The document's bytes: a block of the C allocator (given back as a whole) and its length.
struct TDocumentBytes {
  struct TFree {
    void operator()(void* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<char16_t, TFree> Units;
  size_t Count = 0;  // in UTF-16 units
  size_t Bytes() const noexcept { return Count * sizeof(char16_t); }
  bool Equals(const std::string& AOther) const {
    return AOther.size() == Bytes() && std::memcmp(AOther.data(), Units.get(), Bytes()) == 0;
  }
};

/// Code page 1250 as UTF-16, with the control characters XML cannot carry as blanks (the import
/// replaces them so).
struct TDecodeTable {
  char16_t Unit[256];
  TDecodeTable() {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    const std::u16string text = vcl::TEncoding::Shared(1250).GetString(all);
    for (int b = 0; b < 256; ++b) Unit[b] = text.size() == 256 ? text[b] : static_cast<char16_t>(b);
    for (int b = 0; b < 0x20; ++b)
      if (b != '\t' && b != '\n' && b != '\r') Unit[b] = u' ';
  }
};


class TBaselineWriter {
 public:
  explicit TBaselineWriter(size_t AInputBytes) {
    // A statement's rows come out at about two units per input byte (the tags cost about twice the
    // text, the quotes and separators of the skipped fields are dropped); a file beyond that (many
    // escapes, few skipped fields) grows the buffer.
    Grow(AInputBytes * 2 + 4096);
  }
  /// Room for AUnits more units (plus the slack); the writes after it check nothing.
  void Room(size_t AUnits) {
    if (static_cast<size_t>(fEnd - fOut) < AUnits) Grow((fEnd - fBegin) + (fEnd - fBegin) / 2 + AUnits);
  }
  template <size_t N>
  void Literal(const char16_t (&AText)[N]) {
    std::memcpy(fOut, AText, (N - 1) * sizeof(char16_t));
    fOut += N - 1;
  }
  void Unit(char16_t AUnit) { *fOut++ = AUnit; }
  /// The bytes decoded by the table and escaped (room for five units per byte taken before).
  void Text(const unsigned char* AFrom, const unsigned char* ATo, const TDecodeTable& ATable) {
    char16_t* o = fOut;
    const unsigned char* p = AFrom;
    for (; p < ATo; ++p) {
      const unsigned char c = *p;
      if (c == '&' || c == '<' || c == '>') {
        static constexpr char16_t kAmp[] = u"&amp;", kLt[] = u"&lt;", kGt[] = u"&gt;";
        const char16_t* e = c == '&' ? kAmp : c == '<' ? kLt : kGt;
        const size_t n = c == '&' ? 5 : 4;
        std::memcpy(o, e, n * sizeof(char16_t));
        o += n;
      } else {
        *o++ = ATable.Unit[c];
      }
    }
    fOut = o;
  }
  template <size_t N>
  void Element(const char16_t (&AOpen)[N], const unsigned char* AFrom, const unsigned char* ATo,
               const TDecodeTable& ATable) {
    Literal(AOpen);
    Text(AFrom, ATo, ATable);
    *fOut++ = u'<';
    *fOut++ = u'/';
    std::memcpy(fOut, AOpen + 1, (N - 2) * sizeof(char16_t));
    fOut += N - 2;
  }
  TDocumentBytes Finish() {
    TDocumentBytes d;
    d.Count = static_cast<size_t>(fOut - fBegin);
    d.Units.reset(static_cast<char16_t*>(std::realloc(fBegin, d.Count * sizeof(char16_t))));
    fBegin = fOut = fEnd = nullptr;
    return d;
  }
  ~TBaselineWriter() { std::free(fBegin); }

 private:
  void Grow(size_t AUnits) {
    const size_t used = static_cast<size_t>(fOut - fBegin);
    auto* p = static_cast<char16_t*>(std::realloc(fBegin, AUnits * sizeof(char16_t)));
    if (p == nullptr) throw std::bad_alloc();
    fBegin = p;
    fOut = p + used;
    fEnd = p + AUnits;
  }
  char16_t* fBegin = nullptr;
  char16_t* fOut = nullptr;
  char16_t* fEnd = nullptr;
};

/// Reads the statement file and writes the statement document's bytes in one pass.
TDocumentBytes BaselineImport(const std::string& file) {
  static const TDecodeTable table;
  const std::string bytes = os::FileSys::ReadRegularFile(vcl::Utf8ToString(file));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  TBaselineWriter out(bytes.size());
  out.Room(100);
  out.Unit(0xFEFF);  // written little-endian: FF FE
  out.Literal(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><ZEFA-RQ-BankStatement><Rows>");
  constexpr int kFields = 35;
  const unsigned char* from[kFields + 1];
  const unsigned char* to[kFields + 1];
  while (p < end) {
    // One line: the fields' bounds, quotes included, found in the same scan as its end; 64 bytes
    // at a time, the quotes' running exclusive or telling which separators stand inside quotes.
    int count = 0;
    bool quoted = false;
    const unsigned char* field = p;
    const unsigned char* q = p;
    const auto separator = [&](const unsigned char* at) {
      if (count <= kFields) {
        from[count] = field;
        to[count] = at;
      }
      ++count;
      field = at + 1;
    };
#if defined(__SSE2__)
    while (end - q >= 64) {
      const vcl::TFieldMasks masks = vcl::FieldMasks(q, '"', ';');
      unsigned endAt = 64;  // the first CR or LF among the bytes below the blank
      for (uint64_t below = masks.BelowBlank; below != 0; below &= below - 1) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(below));
        if (q[at] == '\r' || q[at] == '\n') {
          endAt = at;
          break;
        }
      }
      const uint64_t line = endAt == 64 ? ~uint64_t(0) : (uint64_t(1) << endAt) - 1;
      const uint64_t quotes = masks.Quotes & line;
      uint64_t inside = vcl::InsideQuotes(quotes);
      if (quoted) inside = ~inside;
      quoted ^= (__builtin_popcountll(quotes) & 1) != 0;
      for (uint64_t s = masks.Separators & line & ~inside; s; s &= s - 1) separator(q + __builtin_ctzll(s));
      q += endAt;
      if (endAt < 64) break;
    }
#endif
    for (; q < end && *q != '\r' && *q != '\n'; ++q) {
      if (*q == '"') quoted = !quoted;
      else if (*q == ';' && !quoted) separator(q);
    }
    if (field < q) separator(q);
    const unsigned char* next = q < end && *q == '\r' && q + 1 < end && q[1] == '\n' ? q + 2 : q + 1;
    const size_t lineBytes = static_cast<size_t>(q - p);
    p = next;
    if (count != kFields) continue;
    // The quotes go: every field is read without its first and last character.
    for (int f = 0; f < kFields; ++f) {
      if (to[f] - from[f] < 2) {
        to[f] = from[f];
      } else {
        ++from[f];
        --to[f];
      }
    }
    if (to[18] - from[18] != 1 || *from[18] < '1' || *from[18] > '6') continue;
    out.Room(lineBytes * 5 + 256);  // every byte escaped, the tags, the padding of the account
    out.Literal(u"<Row>");
    out.Element(u"<DocDate>", from[11], to[11], table);
    const size_t creditSize = static_cast<size_t>(to[6] - from[6]);
    const bool debit = (creditSize == 1 && from[6][0] == 'D') || (creditSize == 2 && from[6][0] == 'R' && from[6][1] == 'D');
    out.Literal(debit ? u"<Credit>N</Credit>" : u"<Credit>A</Credit>");
    const unsigned char* a = from[7];
    while (a < to[7] && (*a == '+' || *a == '-' || *a == '0')) ++a;
    uint64_t value = 0;
    for (; a < to[7]; ++a) value = value * 10 + (*a - '0');
    out.Literal(u"<Amount>");
    char16_t digits[24];
    char16_t* d = std::end(digits);
    uint64_t whole = value / 100;
    do {
      *--d = static_cast<char16_t>(u'0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    while (d < std::end(digits)) out.Unit(*d++);
    if (value % 100) {
      out.Unit(u'.');
      out.Unit(static_cast<char16_t>(u'0' + value % 100 / 10));
      if (value % 10) out.Unit(static_cast<char16_t>(u'0' + value % 10));
    }
    out.Literal(u"</Amount>");
    out.Element(u"<CurrencyCode>", from[23], to[23], table);
    out.Literal(u"<OwnBankAccount>");
    const size_t own = static_cast<size_t>(to[1] - from[1]);
    for (size_t i = own; i < 20; ++i) out.Unit(u'0');
    out.Text(from[1], own > 20 ? from[1] + 20 : to[1], table);
    out.Literal(u"</OwnBankAccount>");
    out.Element(u"<Description>", from[10], to[10], table);
    out.Element(u"<ExternalNumber>", from[19], to[19], table);
    out.Element(u"<VarSymbol>", from[8], to[8], table);
    out.Element(u"<SpecSymbol>", from[12], to[12], table);
    out.Element(u"<ConstSymbolCode>", from[9], to[9], table);
    out.Literal(u"</Row>");
  }
  out.Room(40);
  out.Literal(u"</Rows></ZEFA-RQ-BankStatement>\r\n");
  return out.Finish();
}

/// A driver set up to import the bench's statement file without dialogs.
struct TImportDriver {
  hbd::TQvVelloncourtBankHBDriver driver;
  explicit TImportDriver(const std::string& AFile) {
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(vcl::Utf8ToString(Folder().path));
    driver.SaveProperties(params);
    const vcl::String file = vcl::Utf8ToString(AFile);
    driver.SetExtraProperty(u"ImportFile", file.c_str());
  }
  std::string Document() {
    vcl::TMemoryStream& s = driver.ReceivedDataStream();
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
};

void SetMemoryCounters(benchmark::State& state, int64_t peak, int64_t output) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
  state.counters["peak/output"] = output ? static_cast<double>(peak) / static_cast<double>(output) : 0;
}

// Both import benchmarks take the statement's line count as their argument.
void StatementSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_StatementImport(benchmark::State& state) {
  const std::string& file = StatementFile(static_cast<int>(state.range(0)));
  TImportDriver d(file);
  const int64_t input = static_cast<int64_t>(std::filesystem::file_size(file));
  if (d.driver.ReceiveBankStatement() == 0 || !BaselineImport(file).Equals(d.Document())) {
    state.SkipWithError("the driver's document differs from the baseline's");
    return;
  }
  int64_t peak = 0;
  for (auto _ : state) {
    d.driver.ReceivedDataStream().Clear();
    const int64_t base = PeakStart();
    benchmark::DoNotOptimize(d.driver.ReceiveBankStatement());
    peak = std::max(peak, gPeak.load() - base);
  }
  state.SetBytesProcessed(state.iterations() * input);
  state.SetComplexityN(state.range(0));
  SetMemoryCounters(state, peak, d.driver.ReceivedDataStream().Size());
}
BENCHMARK(BM_StatementImport)->Apply(StatementSizes);

void BM_StatementImportBaseline(benchmark::State& state) {
  const std::string& file = StatementFile(static_cast<int>(state.range(0)));
  const int64_t input = static_cast<int64_t>(std::filesystem::file_size(file));
  benchmark::DoNotOptimize(BaselineImport(file));  // the run before the timed ones
  int64_t peak = 0, output = 0;
  for (auto _ : state) {
    const int64_t base = PeakStart();
    TDocumentBytes doc = BaselineImport(file);
    peak = std::max(peak, gPeak.load() - base);
    output = static_cast<int64_t>(doc.Bytes());
    benchmark::DoNotOptimize(doc.Units.get());
  }
  state.SetBytesProcessed(state.iterations() * input);
  state.SetComplexityN(state.range(0));
  SetMemoryCounters(state, peak, output);
}
BENCHMARK(BM_StatementImportBaseline)->Apply(StatementSizes);

// ---- export ----

/// The driver with its export reachable for a document parsed beforehand.
struct TBenchDriver : hbd::TQvVelloncourtBankHBDriver {
  using hbd::TQvVelloncourtBankHBDriver::DoSendPaymentOrder;
};

std::string PaymentOrder(int rows) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PaymentOrder><BankAccount><BankAccount>35-1234567890/5940"
                    "</BankAccount></BankAccount><Rows>";
  for (int i = 0; i < rows; ++i) {
    xml += "<Row><Amount>" + std::to_string(i) + ".25</Amount><TargetBankAccount>19-" + std::to_string(2000145399 + i) +
           "/0800</TargetBankAccount><TargetBankName>Česká spořitelna</TargetBankName><ConstSymbolCode>0308"
           "</ConstSymbolCode><VarSymbol>" +
           std::to_string(20240000 + i) +
           "</VarSymbol><SentDate>20240308</SentDate><TargetCompany><Name>Dodavatel s.r.o.</Name><Street>Dlouhá 1"
           "</Street><City>Praha</City><Country>CZ</Country></TargetCompany><CurrencyCode>CZK</CurrencyCode></Row>";
  }
  xml += "</Rows></PaymentOrder>";
  return xml;
}

void BM_PaymentExport(benchmark::State& state) {
  (void)Folder();
  const int rows = static_cast<int>(state.range(0));
  const std::string order = PaymentOrder(rows);
  const std::string folder = Folder().path + "/exp" + std::to_string(rows);
  std::filesystem::create_directories(folder);
  vcl::SetNowProvider([] { return vcl::EncodeDate(2024, 3, 7) + 0.5; });
  int64_t peak = 0, output = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TBenchDriver driver;
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(vcl::Utf8ToString(folder));
    driver.SaveProperties(params);
    vcl::IPtr<data::IQvXMLDOMDocument> document = data::NewXMLDOMDocument();
    document->LoadFromBytes(vcl::TBytes(order.begin(), order.end()), true);
    state.ResumeTiming();
    const int64_t base = PeakStart();
    if (driver.DoSendPaymentOrder(document) != 1) {
      state.SkipWithError("export failed");
      break;
    }
    peak = std::max(peak, gPeak.load() - base);
    output = static_cast<int64_t>(std::filesystem::file_size(folder + "/0000030701.EIB"));
  }
  vcl::SetNowProvider({});
  state.SetComplexityN(rows);
  state.SetItemsProcessed(state.iterations() * rows);
  // The parsed payment order is the caller's; the peak is what the export holds beyond it.
  SetMemoryCounters(state, peak, output);
  state.counters["input_MB"] = static_cast<double>(order.size()) / 1e6;
}
BENCHMARK(BM_PaymentExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
