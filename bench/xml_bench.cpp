// Loading a 10 MB XML document: into the XML tree and into the document with a cursor, against
// expat parsing the same bytes with empty handlers (the baseline) in the same run.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstring>
#include <string>

#include "data/QvExpat.h"
#include "data/XML.h"
#include "data/XMLTree.h"
#include "vcl/Streams.h"

namespace {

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

}  // namespace

BENCHMARK_MAIN();
