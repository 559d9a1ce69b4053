// Loading a 10 MB XML document: into the XML tree and into the document with a cursor, against
// expat parsing the same bytes with empty handlers (the baseline) in the same run; writing the
// loaded document.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "base/Streams.h"
#include "data/QvExpat.h"
#include "data/XML.h"
#include "data/XMLTree.h"

namespace {

// Every block from the heap, and freed memory kept there: each run finds the pages of the runs
// before it instead of paying for fresh ones in a measure that depends on what ran first.
const bool gAllocatorSettled = [] {
  ::mallopt(M_MMAP_MAX, 0);
  // Never trimmed: a threshold of 1 GiB let a million-line import (a heap of 3 GiB after its setup)
  // give its pages back and fault them in again on every run.
  ::mallopt(M_TRIM_THRESHOLD, -1);
  return true;
}();

// A statement-like document of about 10 MB: rows of short elements with attributes and Czech text.
const std::string& Document() {
  static const std::string doc = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEFA-RQ-BankStatement><Rows>\n";
    for (int i = 0; s.size() < 10 * 1024 * 1024; ++i) {
      const std::string n = std::to_string(i);
      s += "  <Row id=\"" + n + "\" kind=\"1\">\n    <Account>19-123457/0800</Account>\n    <Amount>" + n +
           ".50</Amount>\n    <Date>20240229</Date>\n    <Text>Platba za služby č. " + n +
           " &amp; poplatky</Text>\n    <Symbol>" + n + "</Symbol>\n  </Row>\n";
    }
    s += "</Rows></ZEFA-RQ-BankStatement>\n";
    return s;
  }();
  return doc;
}

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoChars(void*, const XML_Char*, int) {}

void BM_RawExpatEmptyHandlers(benchmark::State& state) {
  const std::string& doc = Document();
  data::TQvExpatLibrary lib;
  const data::TQvExpatEntries& api = lib.Entries();
  for (auto _ : state) {
    void* p = api.ParserCreate(nullptr);
    api.SetElementHandler(p, reinterpret_cast<void*>(&NoStart), reinterpret_cast<void*>(&NoEnd));
    api.SetCharacterDataHandler(p, reinterpret_cast<void*>(&NoChars));
    // Fed in the same 512 KiB blocks the tree reads.
    size_t pos = 0;
    bool ok = true;
    while (ok) {
      const size_t n = std::min<size_t>(524288, doc.size() - pos);
      void* buf = api.GetBuffer(p, static_cast<int>(n));
      std::memcpy(buf, doc.data() + pos, n);
      pos += n;
      ok = api.ParseBuffer(p, static_cast<int>(n), n == 0) == XML_STATUS_OK && n != 0;
    }
    api.ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RawExpatEmptyHandlers)->Unit(benchmark::kMillisecond);

void BM_XMLTreeLoad(benchmark::State& state) {
  const std::string& doc = Document();
  vcl::TBytesStream in(vcl::TBytes(doc.begin(), doc.end()));
  data::TQvXMLTree t;
  for (auto _ : state) {
    in.SetPosition(0);
    t.LoadFromStream(&in);
    benchmark::DoNotOptimize(t.IsEmpty());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XMLTreeLoad)->Unit(benchmark::kMillisecond);

void BM_XMLDOMDocumentLoad(benchmark::State& state) {
  const std::string& doc = Document();
  const vcl::TBytes bytes(doc.begin(), doc.end());
  for (auto _ : state) {
    vcl::IPtr<data::IQvXMLDOMDocument> d = data::NewXMLDOMDocument();
    d->LoadFromBytes(bytes, true);
    benchmark::DoNotOptimize(d.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XMLDOMDocumentLoad)->Unit(benchmark::kMillisecond);

// Writing the loaded document into a memory stream, in the code page of the argument (UTF-16LE,
// UTF-8, windows-1250).
void BM_XMLDOMDocumentSave(benchmark::State& state) {
  const std::string& doc = Document();
  vcl::IPtr<data::IQvXMLDOMDocument> d = data::NewXMLDOMDocument();
  d->LoadFromBytes(vcl::TBytes(doc.begin(), doc.end()), true);
  const vcl::Integer codePage = static_cast<vcl::Integer>(state.range(0));
  int64_t written = 0;
  for (auto _ : state) {
    vcl::TMemoryStream out;
    d->SaveToStream(out, codePage);
    written = out.Size();
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}
BENCHMARK(BM_XMLDOMDocumentSave)->Arg(1200)->Arg(65001)->Arg(1250)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
