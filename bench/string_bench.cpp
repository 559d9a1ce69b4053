// Benchmarks of the string toolkit against plain baselines in the same run.
//
//   TrapStrToStrings  100 000 statement-like lines of 35 ";"-separated fields, each split into a
//                     string list; baseline: a std::u16string_view splitter filling a vector of
//                     strings with the same fields.
//   SearchReplace     a 1 MB text with 10 000 hits; baseline: a find/append loop over the same text.
//   TokenToStringsX   a list of 10 000 or 100 000 identifiers split at two separators; baseline: the
//                     view splitter over the same text.
// Each is also run at two sizes so that linearity shows in the per-byte rate.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/Classes.h"
#include "runtime/QRLString.h"
#include "runtime/QRLToken.h"

namespace {

using vcl::String;

// A line shaped like a bank statement line: 35 fields of mixed widths, some empty.
String StatementLine(int seed, int widthScale) {
  static const char16_t* samples[] = {u"1", u"20240131", u"", u"123456789/0800", u"CZK", u"1250,00",
                                      u"Platba za služby", u"0", u"VS12345", u"Novák Jan"};
  String line;
  for (int f = 0; f < 35; ++f) {
    if (f) line.push_back(u';');
    for (int w = 0; w < widthScale; ++w) line += samples[(seed + f) % 10];
  }
  return line;
}

std::vector<String> Lines(int count, int widthScale) {
  std::vector<String> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) lines.push_back(StatementLine(i, widthScale));
  return lines;
}

void BM_TrapStrToStrings(benchmark::State& state) {
  const auto lines = Lines(100000, static_cast<int>(state.range(0)));
  vcl::TStringList fields;
  size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size() * 2;
  for (auto _ : state) {
    for (const auto& l : lines) {
      qrl::QRLString::TrapStrToStrings(l, u';', fields);
      benchmark::DoNotOptimize(fields.Count());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_TrapStrToStrings)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Baseline: the plainest splitter producing the same fields.
void BM_ViewSplitterBaseline(benchmark::State& state) {
  const auto lines = Lines(100000, static_cast<int>(state.range(0)));
  std::vector<std::u16string> fields;
  size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size() * 2;
  for (auto _ : state) {
    for (const auto& l : lines) {
      fields.clear();
      std::u16string_view rest(l);
      while (!rest.empty()) {
        const size_t p = rest.find(u';');
        fields.emplace_back(rest.substr(0, p));
        rest = p == std::u16string_view::npos ? std::u16string_view() : rest.substr(p + 1);
      }
      benchmark::DoNotOptimize(fields.size());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ViewSplitterBaseline)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A text of `megabytes` MB (UTF-16 code units x 2) with 10 000 hits per MB of the word "hit".
String ReplaceText(int megabytes) {
  const size_t units = static_cast<size_t>(megabytes) * 512 * 1024;
  const size_t hits = static_cast<size_t>(megabytes) * 10000;
  const size_t gap = units / hits;
  String text;
  text.reserve(units + 16);
  while (text.size() + gap <= units) {
    text.append(gap - 5, u'x');
    text += u" hit ";
  }
  return text;
}

void BM_SearchReplace(benchmark::State& state) {
  const String text = ReplaceText(static_cast<int>(state.range(0)));
  vcl::Integer count = 0;
  for (auto _ : state) {
    String r = qrl::QRLString::SearchReplace(text, u"HIT", u"replaced", {qrl::srAll, qrl::srWord}, count);
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["hits"] = count;
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * 2) * state.iterations());
}
BENCHMARK(BM_SearchReplace)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SearchReplaceCaseSensitive(benchmark::State& state) {
  const String text = ReplaceText(static_cast<int>(state.range(0)));
  vcl::Integer count = 0;
  for (auto _ : state) {
    String r = qrl::QRLString::SearchReplace(text, u"hit", u"replaced", {qrl::srAll, qrl::srCase}, count);
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["hits"] = count;
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * 2) * state.iterations());
}
BENCHMARK(BM_SearchReplaceCaseSensitive)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Baseline: a plain case-sensitive find/append loop.
void BM_FindAppendBaseline(benchmark::State& state) {
  const String text = ReplaceText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    String r;
    r.reserve(text.size());
    size_t from = 0;
    for (size_t p = text.find(u"hit"); p != String::npos; p = text.find(u"hit", from)) {
      r.append(text, from, p - from);
      r += u"replaced";
      from = p + 3;  // same hits as the toolkit: every "hit" stands between spaces
    }
    r.append(text, from);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * 2) * state.iterations());
}
BENCHMARK(BM_FindAppendBaseline)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

String IdentifierList(int ACount) {
  String text;
  for (int i = 0; i < ACount; ++i) text += (i % 2 ? u"ab;" : u"cd,");
  return text;
}

void BM_TokenToStringsX(benchmark::State& state) {
  const String text = IdentifierList(static_cast<int>(state.range(0)));
  vcl::TStringList list;
  for (auto _ : state) {
    qrl::QRLToken::TokenToStringsX(text, u";,", list);
    benchmark::DoNotOptimize(&list);
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_TokenToStringsX)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TokenSplitterBaseline(benchmark::State& state) {
  const String text = IdentifierList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<String> tokens;
    size_t from = 0;
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == u';' || text[i] == u',') {
        if (i > from) tokens.emplace_back(text, from, i - from);
        from = i + 1;
      }
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_TokenSplitterBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
