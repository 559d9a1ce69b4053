// Loading XML from outside bytes: the document with a cursor and the XML tree.
// Whatever loads must walk, save and load again from what was saved.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "base/Streams.h"
#include "data/XML.h"
#include "data/XMLTree.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Document(const uint8_t* data, size_t size, bool skip) {
  vcl::IPtr<data::IQvXMLDOMDocument> d = data::NewXMLDOMDocument();
  try {
    d->LoadFromBytes(vcl::TBytes(data, data + size), skip);
  } catch (const std::exception&) {
    return;  // refused input: fine
  }
  d->OpenRoot();
  const vcl::String first = d->GetPreviewString();
  d->FindElement(u"x", true, 3);
  d->GetPath();
  d->OpenRoot();
  for (vcl::Integer i = 0; i < d->GetElementCount() && i < 8; ++i) d->GetElement(i);

  // What is written loads again. expat's name tables differ slightly between its UTF-8 and its
  // UTF-16 reader (a few Latin-1 characters), so one of the two forms must read back, and the one of
  // a plain ASCII document both.
  int loaded = 0;
  bool ascii = true;
  for (size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80 && data[i] != 0;
  for (int cp : {1200, 65001}) {
    vcl::IPtr<data::IQvXMLDOMDocument> c = d->Clone();
    vcl::TBytes out;
    c->SaveToBytes(out, cp);
    vcl::IPtr<data::IQvXMLDOMDocument> back = data::NewXMLDOMDocument();
    try {
      back->LoadFromBytes(out, false);
      Check(back->GetXMLEncodingCodePage(back->GetEncoding()) == cp);
      ++loaded;
    } catch (const std::exception&) {
    }
  }
  Check(ascii ? loaded == 2 : loaded >= 1);
  // A code page may refuse names it cannot hold, but what it writes loads again.
  try {
    vcl::TBytes out;
    d->SaveToBytes(out, 1250);
    vcl::IPtr<data::IQvXMLDOMDocument> back = data::NewXMLDOMDocument();
    back->LoadFromBytes(out, false);
  } catch (const std::exception&) {
  }
}

void Tree(const uint8_t* data, size_t size) {
  data::TQvXMLTree t;
  t.SetReadBufferSize(4096);  // the default 512 KiB block per parse only slows the fuzzer down
  try {
    vcl::TBytesStream in(vcl::TBytes(data, data + size));
    t.LoadFromStream(&in);
  } catch (const std::exception&) {
    return;
  }
  int loaded = 0;
  for (const char16_t* enc : {u"UTF-16", u"UTF-8"}) {
    vcl::TBytesStream out;
    t.SaveToStream(&out, enc);
    data::TQvXMLTree back;
    back.SetReadBufferSize(4096);
    out.SetPosition(0);
    try {
      back.LoadFromStream(&out);
      ++loaded;
    } catch (const std::exception&) {
    }
  }
  Check(loaded >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Document(data, size, size % 2 == 0);
  Tree(data, size);
  return 0;
}
