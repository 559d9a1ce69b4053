// Tokenizing 10 MB of SQL text: the SQL tokenizer (its 62 rules tried in order at each position)
// against a plain hand-written scanner that cuts the same text into the same kinds of tokens with a
// switch on the first character and a keyword table. Both walk the whole text once per iteration;
// the set-up checks that both find the same number of tokens. Time per iteration is the time for
// the 10 MB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_set>

#include "dynsql/SqlTokenizer.h"

namespace {

using vcl::String;

// About 10 MB of dynamic SQL: selects with joins, replacement marks, parameters, strings, numbers,
// comments and dialect sections, in varying names.
const String& Text() {
  static const String text = [] {
    String t;
    t.reserve(10u * 1024u * 1024u + 4096u);
    for (unsigned i = 0; t.size() < 10u * 1024u * 1024u; ++i) {
      const std::u16string n(1, static_cast<char16_t>(u'A' + i % 26));
      std::string num = std::to_string(i);
      const String k(num.begin(), num.end());
      t += u"SELECT {LIMIT} A" + n + u".ID, A" + n + u".NAME AS NAME_" + k + u", F.CODE || '-' || F.NAME\r\n" +
           u"FROM DOCS A" + n + u" LEFT OUTER JOIN FIRMS F ON F.ID = A" + n + u".FIRM_ID {JOIN}\r\n" +
           u"WHERE A" + n + u".AMOUNT >= " + k + u".5 AND A" + n + u".NOTE <> 'it''s' {ANDWHERE} -- doc " + k +
           u"\r\n" + u"/* section */ #IB AND A" + n + u".KIND IN (1, 2, :KIND_" + k + u") %FIELD% {$MACRO}\r\n" +
           u"ORDER BY A" + n + u".NAME;\r\n";
    }
    return t;
  }();
  return text;
}

bool IsIdentStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'@' || c == u'#';
}
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The hand-written scanner: token kinds as the rule table gives them on this text; returns the count.
size_t Scan(const String& s) {
  static const std::unordered_set<std::u16string> keywords = {
      u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"FROM", u"WHERE", u"HAVING", u"UNION", u"AS", u"JOIN",
      u"LEFT", u"FULL", u"INNER", u"OUTER", u"ON", u"CASE", u"WHEN", u"THEN", u"ELSE", u"END", u"NULL",
      u"NOT", u"AND", u"OR", u"SET", u"ORDER", u"GROUP"};
  size_t count = 0, i = 0;
  const size_t n = s.size();
  std::u16string word;
  while (i < n) {
    const char16_t c = s[i];
    size_t j = i + 1;
    if (IsBlank(c)) {
      while (j < n && IsBlank(s[j])) ++j;
    } else if (c == u'/' && j < n && s[j] == u'*') {
      const size_t e = s.find(u"*/", j + 1);
      j = e == String::npos ? n : e + 2;
    } else if (c == u'-' && j < n && s[j] == u'-') {
      const size_t e = s.find(u'\n', j);
      j = e == String::npos ? n : e + 1;
    } else if (c == u'\'') {
      for (;;) {
        const size_t e = s.find(u'\'', j);
        if (e == String::npos) std::abort();
        j = e + 1;
        if (j < n && s[j] == u'\'') ++j; else break;
      }
    } else if (c == u'{' || c == u'%') {
      const size_t e = s.find(c == u'{' ? u'}' : u'%', j + 1);
      j = e == String::npos ? j : e + 1;
    } else if (c == u':' && j < n && IsIdentStart(s[j])) {
      while (j < n && IsIdentChar(s[j])) ++j;
    } else if (IsDigit(c)) {
      while (j < n && IsDigit(s[j])) ++j;
      if (j + 1 < n && s[j] == u'.' && IsDigit(s[j + 1])) {
        j += 2;
        while (j < n && IsDigit(s[j])) ++j;
      }
    } else if (c == u'#' && s.compare(i, 3, u"#IB") == 0) {
      j = i + 3;
    } else if (IsIdentStart(c)) {
      while (j < n && IsIdentChar(s[j])) ++j;
      word.assign(s, i, j - i);
      for (auto& ch : word)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
      if (keywords.count(word) && (word == u"ORDER" || word == u"GROUP")) {
        size_t k = j;
        while (k < n && IsBlank(s[k])) ++k;
        if (k + 1 < n && (s[k] == u'B' || s[k] == u'b') && (s[k + 1] == u'Y' || s[k + 1] == u'y')) j = k + 2;
      }
    } else if ((c == u'<' && j < n && s[j] == u'>') || (c == u'|' && j < n && s[j] == u'|')) {
      j = i + 2;
    }
    ++count;
    i = j;
  }
  return count;
}

size_t Tokenize(const String& s) {
  size_t count = 0;
  for (auto t = dynsql::TQvSqlTokenizer::New(s); !t->Eof(); t->Next()) ++count;
  return count;
}

void BM_Baseline_HandWrittenScanner(benchmark::State& state) {
  const String& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(Scan(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["tokens"] = static_cast<double>(Scan(text));
}

void BM_SqlTokenizer(benchmark::State& state) {
  const String& text = Text();
  const size_t expected = Scan(text);
  if (Tokenize(text) != expected) {
    state.SkipWithError("the tokenizer and the scanner disagree on the number of tokens");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Tokenize(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["tokens"] = static_cast<double>(expected);
}

// A short JOIN fragment as the descriptors read one: most of the time goes to making the rules.
void BM_SqlTokenizer_ShortFragment(benchmark::State& state) {
  const String fragment = u"LEFT JOIN FIRMS F ON F.ID = A.FIRM_ID";
  for (auto _ : state) benchmark::DoNotOptimize(Tokenize(fragment));
}

BENCHMARK(BM_Baseline_HandWrittenScanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlTokenizer_ShortFragment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlTokenizer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
