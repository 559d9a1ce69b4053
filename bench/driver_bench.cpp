// The driver's two main jobs: importing a statement file of 100 000 lines into the statement
// document, and exporting a payment order of N rows into the payment file.
//
// Baseline in the same run: a single pass of plain C++ that reads the same statement file and
// writes the same document bytes (checked equal before timing) without the platform's document.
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
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/Params.h"
#include "data/XML.h"
#include "hbd/VelloncourtBank.h"
#include "os/FileSys.h"
#include "vcl/CodePages.h"
#include "vcl/DateUtils.h"
#include "vcl/Utf.h"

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
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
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

constexpr int kStatementLines = 100000;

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

/// A statement file of kStatementLines transaction lines (and a header line), in code page 1250.
const std::string& StatementFile() {
  static const std::string name = [] {
    const std::string file = Folder().path + "/statement.TXT";
    std::u16string text = u"\"HEADER\";\"Velloncourt Bank\";\"07.03.2024\"\r\n";
    for (int i = 0; i < kStatementLines; ++i) {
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
  return name;
}

// ---- the single-pass baseline ----

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
}

void AppendElement(std::u16string& out, std::u16string_view name, std::u16string_view text) {
  out.push_back(u'<');
  out.append(name);
  out.push_back(u'>');
  AppendEscaped(out, text);
  out.append(u"</");
  out.append(name);
  out.push_back(u'>');
}

std::u16string_view Unquote(std::u16string_view p) { return p.size() < 2 ? std::u16string_view() : p.substr(1, p.size() - 2); }

/// Reads the statement file and writes the statement document's bytes in one pass.
std::string BaselineImport(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string text = vcl::TEncoding::Shared(1250).GetString(bytes);
  std::u16string out = u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><ZEFA-RQ-BankStatement><Rows>";
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  bool anyRow = false;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line(text.data() + start, end - start);
    start = end + ((end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);
    pieces.clear();
    bool quoted = false;
    size_t from = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == u'"')
        quoted = !quoted;
      else if (line[i] == u';' && !quoted) {
        pieces.push_back(line.substr(from, i - from));
        from = i + 1;
      }
    }
    if (from < line.size()) pieces.push_back(line.substr(from));
    if (pieces.size() != 35) continue;
    const std::u16string_view type = Unquote(pieces[18]);
    if (type.size() != 1 || type[0] < u'1' || type[0] > u'6') continue;
    anyRow = true;
    out += u"<Row>";
    AppendElement(out, u"DocDate", Unquote(pieces[11]));
    const std::u16string_view credit = Unquote(pieces[6]);
    AppendElement(out, u"Credit", credit == u"D" || credit == u"RD" ? u"N" : u"A");
    std::u16string_view amount = Unquote(pieces[7]);
    while (!amount.empty() && (amount[0] == u'+' || amount[0] == u'-' || amount[0] == u'0')) amount.remove_prefix(1);
    uint64_t value = 0;
    for (char16_t c : amount) value = value * 10 + (c - u'0');
    std::u16string number = vcl::Utf8ToString(std::to_string(value / 100));
    if (value % 100) {
      number.push_back(u'.');
      number.push_back(static_cast<char16_t>(u'0' + value % 100 / 10));
      if (value % 10) number.push_back(static_cast<char16_t>(u'0' + value % 10));
    }
    AppendElement(out, u"Amount", number);
    AppendElement(out, u"CurrencyCode", Unquote(pieces[23]));
    const std::u16string_view own = Unquote(pieces[1]);
    std::u16string padded = own.size() >= 20 ? std::u16string(own.substr(0, 20)) : std::u16string(20 - own.size(), u'0') + std::u16string(own);
    AppendElement(out, u"OwnBankAccount", padded);
    AppendElement(out, u"Description", Unquote(pieces[10]));
    AppendElement(out, u"ExternalNumber", Unquote(pieces[19]));
    AppendElement(out, u"VarSymbol", Unquote(pieces[8]));
    AppendElement(out, u"SpecSymbol", Unquote(pieces[12]));
    AppendElement(out, u"ConstSymbolCode", Unquote(pieces[9]));
    out += u"</Row>";
  }
  (void)anyRow;
  out += u"</Rows></ZEFA-RQ-BankStatement>\r\n";
  std::string result("\xFF\xFE", 2);
  result.resize(2 + out.size() * 2);
  for (size_t i = 0; i < out.size(); ++i) {
    result[2 + 2 * i] = static_cast<char>(out[i] & 0xFF);
    result[3 + 2 * i] = static_cast<char>(out[i] >> 8);
  }
  return result;
}

/// A driver set up to import the bench's statement file without dialogs.
struct TImportDriver {
  hbd::TQvVelloncourtBankHBDriver driver;
  TImportDriver() {
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(vcl::Utf8ToString(Folder().path));
    driver.SaveProperties(params);
    const vcl::String file = vcl::Utf8ToString(StatementFile());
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

void BM_StatementImport(benchmark::State& state) {
  TImportDriver d;
  const int64_t input = static_cast<int64_t>(std::filesystem::file_size(StatementFile()));
  if (d.driver.ReceiveBankStatement() == 0 || d.Document() != BaselineImport(StatementFile())) {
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
  SetMemoryCounters(state, peak, d.driver.ReceivedDataStream().Size());
}
BENCHMARK(BM_StatementImport)->Unit(benchmark::kMillisecond);

void BM_StatementImportBaseline(benchmark::State& state) {
  const int64_t input = static_cast<int64_t>(std::filesystem::file_size(StatementFile()));
  benchmark::DoNotOptimize(BaselineImport(StatementFile()));  // the run before the timed ones
  int64_t peak = 0, output = 0;
  for (auto _ : state) {
    const int64_t base = PeakStart();
    std::string doc = BaselineImport(StatementFile());
    peak = std::max(peak, gPeak.load() - base);
    output = static_cast<int64_t>(doc.size());
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * input);
  SetMemoryCounters(state, peak, output);
}
BENCHMARK(BM_StatementImportBaseline)->Unit(benchmark::kMillisecond);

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
