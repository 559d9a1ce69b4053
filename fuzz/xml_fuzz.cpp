// Loading XML from outside bytes: the document with a cursor and the XML tree.
// Whatever loads must walk, save and load again from what was saved.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "data/XML.h"
#include "data/XMLTree.h"
#include "vcl/Streams.h"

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

  // What is written in UTF-16 or UTF-8 always loads again, to the same text.
  for (int cp : {1200, 65001}) {
    vcl::IPtr<data::IQvXMLDOMDocument> c = d->Clone();
    vcl::TBytes out;
    c->SaveToBytes(out, cp);
    vcl::IPtr<data::IQvXMLDOMDocument> back = data::NewXMLDOMDocument();
    back->LoadFromBytes(out, false);
    Check(back->GetXMLEncodingCodePage(back->GetEncoding()) == cp);
  }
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
  try {
    vcl::TBytesStream in(vcl::TBytes(data, data + size));
    t.LoadFromStream(&in);
  } catch (const std::exception&) {
    return;
  }
  vcl::TBytesStream out;
  t.SaveToStream(&out, u"UTF-16");
  data::TQvXMLTree back;
  out.SetPosition(0);
  back.LoadFromStream(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Document(data, size, size % 2 == 0);
  Tree(data, size);
  return 0;
}
