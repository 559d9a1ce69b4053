// Code page 1250 <-> UTF-16 on 10 MB of Czech text: our table-driven encoding against glibc iconv
// on the same bytes in the same run.
#include <iconv.h>

#include <string>

#include <benchmark/benchmark.h>

#include "base/CodePages.h"

namespace {

// Used both as a byte count and as a count of UTF-16 units: code page 1250 has one byte per
// character and its characters each fit one UTF-16 unit, so 10 485 760 bytes become 10 485 760
// units.
constexpr size_t kSize = 10 * 1024 * 1024;

// 10 MB of Czech text in code page 1250.
const std::string& CzechBytes() {
  // Built once, on the first call; later calls return the same string, so all benchmarks read
  // identical input.
  static const std::string bytes = [] {
    const std::u16string sentence =
        u"Příliš žluťoučký kůň úpěl ďábelské ódy. Účet č. 123456789/0800, částka 1 250,50 Kč; "
        u"Šťastný nový rok přeje Česká spořitelna.\r\n";
    std::string one;
    vcl::TEncoding::Shared(1250).GetBytes(sentence, one);
    std::string all;
    // The loop below overshoots kSize by less than one sentence, so this reserve spares it
    // reallocation.
    all.reserve(kSize + one.size());
    while (all.size() < kSize) all += one;
    // Cuts the last sentence short to reach exactly kSize; with one byte per character no cut can
    // split a character.
    all.resize(kSize);
    return all;
  }();
  return bytes;
}

const std::u16string& CzechText() {
  static const std::u16string text = vcl::TEncoding::Shared(1250).GetString(CzechBytes());
  return text;
}

// Both strings are made anew in each pass, so their allocation is part of the time; the iconv
// counterpart writes into buffers set up before its loop.
void BM_Table_1250_RoundTrip(benchmark::State& state) {
  const vcl::TEncoding& enc = vcl::TEncoding::Shared(1250);
  const std::string& bytes = CzechBytes();
  for (auto _ : state) {
    std::u16string text = enc.GetString(bytes);
    std::string back;
    enc.GetBytes(text, back);
    benchmark::DoNotOptimize(back.data());
  }
  // A pass counts the 1250 bytes once, although it converts them in both directions.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Iconv_1250_RoundTrip(benchmark::State& state) {
  const std::string& bytes = CzechBytes();
  // iconv_open takes the target encoding first, then the source. Naming the byte order explicitly
  // keeps a byte order mark out of the output, which would take a unit of the buffer.
  iconv_t in = iconv_open("UTF-16LE", "CP1250");
  iconv_t out = iconv_open("CP1250", "UTF-16LE");
  std::u16string text(kSize, u'\0');
  std::string back(kSize, '\0');
  for (auto _ : state) {
    // iconv advances the pointers and lowers the counts it is given, so all four are set again in
    // each pass. The cast only satisfies its signature; the input is not written.
    char* ip = const_cast<char*>(bytes.data());
    size_t il = bytes.size();
    char* op = reinterpret_cast<char*>(text.data());
    size_t ol = text.size() * 2;
    iconv(in, &ip, &il, &op, &ol);
    char* ip2 = reinterpret_cast<char*>(text.data());
    size_t il2 = text.size() * 2;
    char* op2 = back.data();
    size_t ol2 = back.size();
    iconv(out, &ip2, &il2, &op2, &ol2);
    benchmark::DoNotOptimize(back.data());
  }
  iconv_close(in);
  iconv_close(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Table_1250_Decode(benchmark::State& state) {
  const vcl::TEncoding& enc = vcl::TEncoding::Shared(1250);
  // The temporary string lives until the end of the full expression, so its data pointer is still
  // valid inside DoNotOptimize.
  for (auto _ : state) benchmark::DoNotOptimize(enc.GetString(CzechBytes()).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Iconv_1250_Decode(benchmark::State& state) {
  const std::string& bytes = CzechBytes();
  iconv_t in = iconv_open("UTF-16LE", "CP1250");
  std::u16string text(kSize, u'\0');
  for (auto _ : state) {
    char* ip = const_cast<char*>(bytes.data());
    size_t il = bytes.size();
    char* op = reinterpret_cast<char*>(text.data());
    size_t ol = text.size() * 2;
    iconv(in, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(text.data());
  }
  iconv_close(in);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Table_1250_Encode(benchmark::State& state) {
  const vcl::TEncoding& enc = vcl::TEncoding::Shared(1250);
  // Fetched before the loop, so decoding the text stays out of the measured time.
  const std::u16string& text = CzechText();
  for (auto _ : state) {
    std::string back;
    enc.GetBytes(text, back);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Iconv_1250_Encode(benchmark::State& state) {
  const std::u16string& text = CzechText();
  iconv_t out = iconv_open("CP1250", "UTF-16LE");
  std::string back(kSize, '\0');
  for (auto _ : state) {
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    // iconv counts bytes, not characters: two for each UTF-16 unit.
    size_t il = text.size() * 2;
    char* op = back.data();
    size_t ol = back.size();
    iconv(out, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(back.data());
  }
  iconv_close(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

BENCHMARK(BM_Table_1250_RoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv_1250_RoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_1250_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv_1250_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_1250_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv_1250_Encode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
