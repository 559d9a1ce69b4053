// The platform's small DOM: nodes, parsing through the expat layer, the serializer.
#include "data/QRLXml.h"

#include <bit>
#include <cstring>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/QvError.h"
#include "data/QvExpat.h"
#include "qrl/QRLEncoding.h"
#include "vcl/CodePages.h"
#include "vcl/Format.h"
#include "vcl/Streams.h"
#include "vcl/SysUtils.h"

namespace data {

namespace {

bool SameNameCI(vcl::StringView a, vcl::StringView b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsXmlSpace(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsBlankText(const vcl::String& s) noexcept {
  for (char16_t c : s)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// Which characters of text and attribute values the output encoding can hold; the others are
// written as character references. Null encoding: everything (UTF-16 and UTF-8 output).
class TCharFilter {
 public:
  explicit TCharFilter(const vcl::TEncoding* AEncoding) : fEncoding(AEncoding) {}
  bool CanHold(char16_t c) {
    if (!fEncoding || c < 0x80) return true;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    uint8_t& k = fKnown[c];
    if (k == 0) {
      const char16_t one[1] = {c};
      const vcl::TBytes b = fEncoding->GetBytes(vcl::StringView(one, 1));
      const vcl::String back = fEncoding->GetString(b);
      k = (back.size() == 1 && back[0] == c) ? 1 : 2;
    }
    return k == 1;
  }
  bool Active() const noexcept { return fEncoding != nullptr; }

 private:
  const vcl::TEncoding* fEncoding;
  std::unordered_map<char16_t, uint8_t> fKnown;  // 1 held, 2 not held
};

void AppendCharRef(vcl::String& out, char32_t cp) {
  out += u"&#";
  out += vcl::IntToStr(static_cast<vcl::Integer>(cp));
  out += u';';
}

[[noreturn]] void RaiseUnwritableName(const vcl::String& name);

enum class TEscape { Text, Attribute };

// Escapes `s` into `out`. Text: & < > escaped, a line feed written as CR LF (a CR LF pair stays one
// line break). Attribute values: & < > " escaped, tab, CR and LF as references, so they read back.
void AppendEscaped(vcl::String& out, vcl::StringView s, TEscape mode, TCharFilter& filter) {
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    switch (c) {
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"':
        if (mode == TEscape::Attribute) out += u"&quot;";
        else out += c;
        continue;
      case u'\n':
        if (mode == TEscape::Attribute) out += u"&#10;";
        else if (i > 0 && s[i - 1] == u'\r') out += u'\n';
        else out += u"\r\n";
        continue;
      case u'\r':
        if (mode == TEscape::Attribute) out += u"&#13;";
        else out += c;
        continue;
      case u'\t':
        if (mode == TEscape::Attribute) out += u"&#9;";
        else out += c;
        continue;
      default:
        break;
    }
    if (c < 0x80 || !filter.Active() || filter.CanHold(c)) {
      out += c;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendCharRef(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendCharRef(out, c);
    }
  }
}

// Plain text whose line feeds become CR LF (comments, CDATA sections).
void AppendLines(vcl::String& out, vcl::StringView s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r')) out += u'\r';
    out += s[i];
  }
}

// A quoted literal of the document type: in double quotes unless it holds one.
void AppendLiteral(vcl::String& out, const vcl::String& s) {
  const char16_t q = s.find(u'"') == vcl::String::npos ? u'"' : u'\'';
  out += q;
  out += s;
  out += q;
}

// A name goes out as it is; one the output encoding cannot hold would make the document unreadable.
void AppendName(vcl::String& out, const vcl::String& name, TCharFilter& filter) {
  if (filter.Active())
    for (char16_t c : name)
      if (!filter.CanHold(c)) RaiseUnwritableName(name);
  out += name;
}

void AppendStartTag(vcl::String& out, const TQvDOMNode* e, TCharFilter& filter) {
  out += u'<';
  AppendName(out, e->NodeName, filter);
  for (const TQvDOMNode* a = e->FirstAttribute; a; a = a->NextSibling) {
    out += u' ';
    AppendName(out, a->NodeName, filter);
    out += u"=\"";
    AppendEscaped(out, a->NodeValue, TEscape::Attribute, filter);
    out += u'"';
  }
  out += e->FirstChild ? u">" : u"/>";
}

void AppendEndTag(vcl::String& out, const TQvDOMNode* e) {
  out += u"</";
  out += e->NodeName;
  out += u'>';
}

// Everything of a node that comes before its children (the whole node when it has none).
void AppendOpen(vcl::String& out, const TQvDOMNode* n, TCharFilter& filter) {
  switch (n->NodeType) {
    case ELEMENT_NODE:
      AppendStartTag(out, n, filter);
      break;
    case TEXT_NODE:
      AppendEscaped(out, n->NodeValue, TEscape::Text, filter);
      break;
    case CDATA_SECTION_NODE: {
      out += u"<![CDATA[";
      // "]]>" cannot stand inside a section: split it across two.
      vcl::String v = n->NodeValue;
      size_t p = 0;
      while ((p = v.find(u"]]>", p)) != vcl::String::npos) {
        v.replace(p, 3, u"]]]]><![CDATA[>");
        p += 15;
      }
      AppendLines(out, v);
      out += u"]]>";
      break;
    }
    case COMMENT_NODE: {
      // "--" cannot stand inside a comment, nor "-" at its end: a blank keeps the text readable.
      vcl::String v = n->NodeValue;
      for (size_t p = v.find(u"--"); p != vcl::String::npos; p = v.find(u"--", p + 1)) v.insert(p + 1, 1, u' ');
      if (!v.empty() && v.back() == u'-') v += u' ';
      out += u"<!--";
      AppendLines(out, v);
      out += u"-->";
      break;
    }
    case PROCESSING_INSTRUCTION_NODE:
      out += u"<?";
      AppendName(out, n->NodeName, filter);
      if (!n->NodeValue.empty()) {
        out += u' ';
        AppendLines(out, n->NodeValue);
      }
      out += u"?>";
      break;
    case ENTITY_REFERENCE_NODE:
      out += u'&';
      out += n->NodeName;
      out += u';';
      break;
    case DOCUMENT_TYPE_NODE:
      out += u"<!DOCTYPE ";
      out += n->NodeName;
      if (!n->NamespaceURI.empty()) {  // the public identifier
        out += u" PUBLIC ";
        AppendLiteral(out, n->NamespaceURI);
        out += u' ';
        AppendLiteral(out, n->NodeValue);
      } else if (!n->NodeValue.empty()) {
        out += u" SYSTEM ";
        AppendLiteral(out, n->NodeValue);
      }
      out += u'>';
      break;
    default:
      break;
  }
}

// A close estimate of the characters AppendSubtree writes for `top` (exact but for escapes and line
// breaks), so the output is reserved once instead of growing by doubling through a large document.
size_t EstimateSubtree(const TQvDOMNode* top) {
  size_t size = 0;
  const TQvDOMNode* n = top;
  for (;;) {
    size += n->NodeValue.size() + 2 * n->NodeName.size() + 5;
    for (const TQvDOMNode* a = n->FirstAttribute; a; a = a->NextSibling)
      size += a->NodeName.size() + a->NodeValue.size() + 4;
    if (n->NodeType == ELEMENT_NODE && n->FirstChild) {
      n = n->FirstChild;
      continue;
    }
    for (;;) {
      if (n == top) return size;
      if (n->NextSibling) {
        n = n->NextSibling;
        break;
      }
      n = n->ParentNode;
    }
  }
}

// Writes the subtree of `top` (its own node included) without recursion: a walk along the links.
void AppendSubtree(vcl::String& out, const TQvDOMNode* top, TCharFilter& filter) {
  const TQvDOMNode* n = top;
  for (;;) {
    AppendOpen(out, n, filter);
    if (n->NodeType == ELEMENT_NODE && n->FirstChild) {
      n = n->FirstChild;
      continue;
    }
    // Close the elements whose last child is done, then go on with the next sibling.
    for (;;) {
      if (n == top) return;
      if (n->NextSibling) {
        n = n->NextSibling;
        break;
      }
      n = n->ParentNode;
      AppendEndTag(out, n);
    }
  }
}

void RaiseUnwritableName(const vcl::String& name) {
  const vcl::String msg = vcl::Format(u"Název \"%s\" nelze zapsat v kódování dokumentu XML.", {name});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

[[noreturn]] void RaiseParseError(const TQvXMLParser& p) {
  throw core::QvError::CreateFmt(kXMLParseErrorCode, u"Chyba XML parseru: %s (řádek %d, sloupec %d)",
                                 core::esSerious,
                                 {p.ErrorText(), static_cast<vcl::Integer>(p.ErrorLine()),
                                  static_cast<vcl::Integer>(p.ErrorColumn() + 1)});
}

}  // namespace

namespace {

// A name as XML allows it: a letter, "_" or ":" first (or any character above U+007F), then also
// digits, "." and "-". Characters above U+007F are left to the reader's tables.
bool IsXmlName(vcl::StringView name) noexcept {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0x80) continue;
    const bool start = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
    const bool more = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    if (!start && !(i > 0 && more)) return false;
  }
  return true;
}

void CheckName(vcl::StringView name) {
  if (!IsXmlName(name))
    throw core::QvError::CreateFmt(kXMLNameErrorCode, u"Neplatný název v dokumentu XML: \"%s\"", core::esSerious,
                                   {vcl::String(name)});
}

}  // namespace

// ---- TQvDOMNode ----

TQvDOMNode* TQvDOMNode::ChildAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0 || AIndex >= ChildCount) return nullptr;
  TQvDOMNode* n = FirstChild;
  while (AIndex-- > 0 && n) n = n->NextSibling;
  return n;
}

TQvDOMNode* TQvDOMNode::AttributeAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0 || AIndex >= AttributeCount) return nullptr;
  TQvDOMNode* n = FirstAttribute;
  while (AIndex-- > 0 && n) n = n->NextSibling;
  return n;
}

TQvDOMNode* TQvDOMNode::FindAttribute(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* a = FirstAttribute; a; a = a->NextSibling)
    if (SameNameCI(a->NodeName, AName)) return a;
  return nullptr;
}

TQvDOMNode* TQvDOMNode::FindChild(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* c = FirstChild; c; c = c->NextSibling)
    if (SameNameCI(c->NodeName, AName)) return c;
  return nullptr;
}

// ---- the loader: parse events into nodes ----

class TQRLXmlDocument::TLoader : public TQvXMLParseHandler {
 public:
  TLoader(TQRLXmlDocument& ADoc) : fDoc(ADoc), fCurrent(ADoc.fDocument) {}

  void XmlDecl(const vcl::String* version, const vcl::String* encoding, int standalone) override {
    fDoc.fVersion = version ? *version : vcl::String();
    fDoc.fEncoding = encoding ? *encoding : vcl::String();
    fDoc.fStandalone = standalone == 1 ? u"yes" : standalone == 0 ? u"no" : u"";
  }

  void StartElement(const vcl::String& name, const TQvXMLParsedAttribute* attrs, size_t count) override {
    Flush();
    TQvDOMNode* e = fDoc.NewNode(ELEMENT_NODE);
    e->NodeName = name;
    for (size_t i = 0; i < count; ++i) {
      TQvDOMNode* a = fDoc.NewNode(ATTRIBUTE_NODE);
      a->NodeName = attrs[i].Name;
      a->NodeValue = attrs[i].Value;
      Link::Attribute(e, a);
    }
    Link::Child(fCurrent, e);
    fCurrent = e;
  }

  void EndElement() override {
    Flush();
    fCurrent = fCurrent->ParentNode;
  }

  void CharacterData(const vcl::Char* chars, size_t count) override {
    (fInCData ? fCData : fText).append(chars, count);
  }

  void Comment(const vcl::String& text) override { Add(COMMENT_NODE, u"#comment", text); }

  void ProcessingInstruction(const vcl::String& target, const vcl::String& data) override {
    Add(PROCESSING_INSTRUCTION_NODE, target, data);
  }

  void StartCData() override {
    Flush();
    fInCData = true;
    fCData.clear();
  }

  void EndCData() override {
    fInCData = false;
    Add(CDATA_SECTION_NODE, u"#cdata-section", std::move(fCData));
    fCData.clear();
  }

  void StartDoctype(const vcl::String& name, const vcl::String* systemId, const vcl::String* publicId) override {
    Flush();
    TQvDOMNode* d = fDoc.NewNode(DOCUMENT_TYPE_NODE);
    d->NodeName = name;
    if (systemId) d->NodeValue = *systemId;
    if (publicId) d->NamespaceURI = *publicId;
    Link::Child(fCurrent, d);
  }

  struct Link {
    static void Child(TQvDOMNode* parent, TQvDOMNode* c) {
      c->ParentNode = parent;
      c->PreviousSibling = parent->LastChild;
      c->NextSibling = nullptr;
      if (parent->LastChild) parent->LastChild->NextSibling = c;
      else parent->FirstChild = c;
      parent->LastChild = c;
      ++parent->ChildCount;
    }
    static void Attribute(TQvDOMNode* e, TQvDOMNode* a) {
      a->ParentNode = e;
      a->PreviousSibling = e->LastAttribute;
      a->NextSibling = nullptr;
      if (e->LastAttribute) e->LastAttribute->NextSibling = a;
      else e->FirstAttribute = a;
      e->LastAttribute = a;
      ++e->AttributeCount;
    }
  };

 private:
  void Add(TQvDOMNodeType type, vcl::StringView name, vcl::String value) {
    Flush();
    TQvDOMNode* n = fDoc.NewNode(type);
    n->NodeName = name;
    n->NodeValue = std::move(value);
    Link::Child(fCurrent, n);
  }

  void Flush() {
    if (fText.empty()) return;
    if (fDoc.fPreserveWhiteSpace || !IsBlankText(fText)) Add2();
    fText.clear();  // also after a move: the buffer is empty again
  }
  void Add2() {
    TQvDOMNode* n = fDoc.NewNode(TEXT_NODE);
    n->NodeName = u"#text";
    n->NodeValue = std::move(fText);
    Link::Child(fCurrent, n);
  }

  TQRLXmlDocument& fDoc;
  TQvDOMNode* fCurrent;
  vcl::String fText;
  vcl::String fCData;
  bool fInCData = false;
};

// ---- TQRLXmlDocument ----

TQRLXmlDocument::TQRLXmlDocument() { Reset(); }

TQRLXmlDocument::~TQRLXmlDocument() = default;

void TQRLXmlDocument::Reset() {
  fNodes.Clear();
  fDocument = NewNode(DOCUMENT_NODE);
  fDocument->NodeName = u"#document";
}

TQvDOMNode* TQRLXmlDocument::NewNode(TQvDOMNodeType AType) {
  TQvDOMNode* n = fNodes.New();
  n->NodeType = AType;
  return n;
}

TQvDOMNode* TQRLXmlDocument::DocumentElement() {
  for (TQvDOMNode* c = fDocument->FirstChild; c; c = c->NextSibling)
    if (c->NodeType == ELEMENT_NODE) return c;
  return nullptr;
}

void TQRLXmlDocument::SetDocumentElement(TQvDOMNode* ANode) {
  VCL_ASSERT(ANode != nullptr && ANode->NodeType == ELEMENT_NODE);
  TQvDOMNode* old = DocumentElement();
  if (old == ANode) return;
  Detach(ANode);
  DeclareNamespace(fDocument, ANode);
  if (!old) {
    TLoader::Link::Child(fDocument, ANode);
    return;
  }
  // Put ANode where the old element stood.
  ANode->ParentNode = fDocument;
  ANode->PreviousSibling = old->PreviousSibling;
  ANode->NextSibling = old->NextSibling;
  if (old->PreviousSibling) old->PreviousSibling->NextSibling = ANode;
  else fDocument->FirstChild = ANode;
  if (old->NextSibling) old->NextSibling->PreviousSibling = ANode;
  else fDocument->LastChild = ANode;
  old->ParentNode = old->PreviousSibling = old->NextSibling = nullptr;
}

void TQRLXmlDocument::Detach(TQvDOMNode* ANode) {
  TQvDOMNode* p = ANode->ParentNode;
  if (!p) return;
  if (ANode->NodeType == ATTRIBUTE_NODE) {
    if (ANode->PreviousSibling) ANode->PreviousSibling->NextSibling = ANode->NextSibling;
    else p->FirstAttribute = ANode->NextSibling;
    if (ANode->NextSibling) ANode->NextSibling->PreviousSibling = ANode->PreviousSibling;
    else p->LastAttribute = ANode->PreviousSibling;
    --p->AttributeCount;
  } else {
    if (ANode->PreviousSibling) ANode->PreviousSibling->NextSibling = ANode->NextSibling;
    else p->FirstChild = ANode->NextSibling;
    if (ANode->NextSibling) ANode->NextSibling->PreviousSibling = ANode->PreviousSibling;
    else p->LastChild = ANode->PreviousSibling;
    --p->ChildCount;
  }
  ANode->ParentNode = ANode->PreviousSibling = ANode->NextSibling = nullptr;
}

TQvDOMNode* TQRLXmlDocument::CreateNode(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) {
  TQvDOMNode* n = NewNode(AType);
  switch (AType) {
    case TEXT_NODE: n->NodeName = u"#text"; break;
    case CDATA_SECTION_NODE: n->NodeName = u"#cdata-section"; break;
    case COMMENT_NODE: n->NodeName = u"#comment"; break;
    case DOCUMENT_NODE: n->NodeName = u"#document"; break;
    case ELEMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case ENTITY_REFERENCE_NODE:
      CheckName(AName);
      n->NodeName = AName;
      break;
    default: n->NodeName = AName; break;
  }
  n->NodeValue = AValue;
  return n;
}

TQvDOMNode* TQRLXmlDocument::CreateElement(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  CheckName(AName);
  TQvDOMNode* n = NewNode(ELEMENT_NODE);
  n->NodeName = AName;
  n->NamespaceURI = ANamespaceURI;
  n->PendingNamespace = true;
  return n;
}

void TQRLXmlDocument::DeclareNamespace(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  if (!AChild->PendingNamespace) return;
  AChild->PendingNamespace = false;
  // Declare the element's namespace where the one in scope for its prefix differs.
  const vcl::String prefix = QRLCustomXmlFunc::ExtractPrefix(AChild->NodeName);
  if (!prefix.empty() && AChild->NamespaceURI.empty()) return;
  vcl::String inScope;
  LookupNamespaceURI(AParent, prefix, inScope);
  if (inScope == AChild->NamespaceURI) return;
  const vcl::String attrName = prefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + prefix;
  if (!AChild->FindAttribute(attrName)) AddAttributeNode(AChild, CreateNode(ATTRIBUTE_NODE, attrName, AChild->NamespaceURI));
}

TQvDOMNode* TQRLXmlDocument::AppendChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  VCL_ASSERT(AParent != nullptr && AChild != nullptr);
  VCL_ASSERT(AChild->NodeType != ATTRIBUTE_NODE && AChild->NodeType != DOCUMENT_NODE);
  VCL_ASSERT(AParent != AChild);
  if (AChild->FirstChild)  // only a node with children can be an ancestor of AParent
    for (const TQvDOMNode* p = AParent; p; p = p->ParentNode) VCL_ASSERT(p != AChild);
  Detach(AChild);
  TLoader::Link::Child(AParent, AChild);
  DeclareNamespace(AParent, AChild);
  return AChild;
}

void TQRLXmlDocument::RemoveChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  if (!AParent || !AChild || AChild->ParentNode != AParent || AChild->NodeType == ATTRIBUTE_NODE) return;
  Detach(AChild);
}

void TQRLXmlDocument::AddAttributeNode(TQvDOMNode* AElement, TQvDOMNode* AAttribute) {
  VCL_ASSERT(AElement && AElement->NodeType == ELEMENT_NODE && AAttribute &&
             AAttribute->NodeType == ATTRIBUTE_NODE);
  Detach(AAttribute);
  TLoader::Link::Attribute(AElement, AAttribute);
}

bool TQRLXmlDocument::LookupNamespaceURI(const TQvDOMNode* ANode, vcl::StringView APrefix, vcl::String& AURI) {
  if (APrefix == u"xml") {
    AURI = u"http://www.w3.org/XML/1998/namespace";
    return true;
  }
  const vcl::String attr = APrefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + vcl::String(APrefix);
  for (const TQvDOMNode* n = ANode; n; n = n->ParentNode) {
    if (n->NodeType != ELEMENT_NODE) continue;
    for (const TQvDOMNode* a = n->FirstAttribute; a; a = a->NextSibling)
      if (a->NodeName == attr) {
        AURI = a->NodeValue;
        return true;
      }
  }
  AURI.clear();
  return false;
}

vcl::String TQRLXmlDocument::GetText(const TQvDOMNode* ANode) {
  if (!ANode) return {};
  switch (ANode->NodeType) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
      return ANode->NodeValue;
    default:
      break;
  }
  vcl::String s;
  for (const TQvDOMNode* c = ANode->FirstChild; c; c = c->NextSibling)
    if (c->NodeType == TEXT_NODE || c->NodeType == CDATA_SECTION_NODE) s += c->NodeValue;
  return s;
}

void TQRLXmlDocument::SetText(TQvDOMNode* ANode, vcl::StringView AText) {
  if (!ANode) return;
  if (ANode->NodeType != ELEMENT_NODE && ANode->NodeType != DOCUMENT_NODE) {
    ANode->NodeValue = AText;
    return;
  }
  while (ANode->FirstChild) Detach(ANode->FirstChild);
  TLoader::Link::Child(ANode, CreateNode(TEXT_NODE, {}, AText));
}

template <class Feed>
void TQRLXmlDocument::Load(Feed&& feed, const vcl::String& AEncoding) {
  Reset();
  fVersion.clear();
  fEncoding.clear();
  fStandalone.clear();
  const TQvExpatEntries& api = SharedExpatEntries();
  TLoader loader(*this);
  TQvXMLParser parser(api, loader, AEncoding, TQvXMLParser::kAllEvents);
  bool ok = false;
  try {
    ok = feed(parser);
  } catch (...) {
    Reset();
    throw;
  }
  if (!ok) {
    Reset();
    RaiseParseError(parser);
  }
}

void TQRLXmlDocument::LoadFromStream(vcl::TStream& AStream) {
  Load([&](TQvXMLParser& p) { return p.ParseStream(AStream, 524288); });
}

void TQRLXmlDocument::LoadFromBytes(const uint8_t* AData, size_t ASize) {
  Load([&](TQvXMLParser& p) { return p.ParseBytes(AData, ASize); });
}

vcl::String TQRLXmlDocument::GetDocTypeSystemId() {
  for (TQvDOMNode* c = fDocument->FirstChild; c; c = c->NextSibling)
    if (c->NodeType == DOCUMENT_TYPE_NODE) return c->NodeValue;
  return {};
}

vcl::String TQRLXmlDocument::Serialize(const vcl::TEncoding* AOutput) {
  TCharFilter filter(AOutput);
  vcl::String out;
  out += u"<?xml version=\"";
  out += fVersion.empty() ? vcl::String(u"1.0") : fVersion;
  out += u'"';
  if (!fEncoding.empty()) {
    out += u" encoding=\"";
    out += fEncoding;
    out += u'"';
  }
  if (!fStandalone.empty()) {
    out += u" standalone=\"";
    out += fStandalone;
    out += u'"';
  }
  out += u"?>";
  size_t estimate = out.size();
  for (const TQvDOMNode* c = fDocument->FirstChild; c; c = c->NextSibling) estimate += EstimateSubtree(c) + 2;
  out.reserve(estimate + estimate / 16);
  for (const TQvDOMNode* c = fDocument->FirstChild; c; c = c->NextSibling) {
    AppendSubtree(out, c, filter);
    if (c->NodeType == ELEMENT_NODE) out += u"\r\n";
  }
  return out;
}

vcl::TBytes TQRLXmlDocument::SaveToBytes() {
  const vcl::String name = fEncoding.empty() ? vcl::String(u"UTF-8") : fEncoding;
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(name);
  if (cp == 1200 || cp == 1201) {
    // The text is UTF-16 already: byte-order mark, then the code units copied (or swapped) in one
    // pass into a buffer of the final size.
    const vcl::String text = Serialize(nullptr);
    vcl::TBytes out(2 + text.size() * 2);
    uint8_t* p = out.data();
    const bool little = cp == 1200;
    *p++ = little ? 0xFF : 0xFE;
    *p++ = little ? 0xFE : 0xFF;
    if (little && std::endian::native == std::endian::little) {
      std::memcpy(p, text.data(), text.size() * 2);
    } else {
      for (const char16_t c : text) {
        const uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
        *p++ = little ? lo : hi;
        *p++ = little ? hi : lo;
      }
    }
    return out;
  }
  if (cp == 65001) return vcl::TEncoding::UTF8().GetBytes(Serialize(nullptr));
  std::unique_ptr<vcl::TEncoding> enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  return enc->GetBytes(Serialize(enc.get()));
}

void TQRLXmlDocument::SaveToStream(vcl::TStream& AStream) {
  const vcl::TBytes b = SaveToBytes();
  AStream.WriteBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
}

vcl::String TQRLXmlDocument::GetXMLText() { return vcl::Trim(Serialize(nullptr)); }

vcl::String TQRLXmlDocument::GetNodeXML(const TQvDOMNode* ANode) {
  if (!ANode) return {};
  TCharFilter filter(nullptr);
  vcl::String out;
  if (ANode->NodeType == DOCUMENT_NODE) {
    for (const TQvDOMNode* c = ANode->FirstChild; c; c = c->NextSibling) AppendSubtree(out, c, filter);
  } else if (ANode->NodeType == ATTRIBUTE_NODE) {
    out += ANode->NodeName;
    out += u"=\"";
    AppendEscaped(out, ANode->NodeValue, TEscape::Attribute, filter);
    out += u'"';
  } else {
    AppendSubtree(out, ANode, filter);
  }
  return out;
}

// ---- helpers ----

vcl::String QRLCustomXmlFunc::FormatXMLData(vcl::StringView XMLData) {
  // The text is parsed as the UTF-16 it is, whatever its declaration names.
  TQRLXmlDocument doc;
  doc.Load([&](TQvXMLParser& p) {
    return p.ParseBytes(reinterpret_cast<const uint8_t*>(XMLData.data()), XMLData.size() * sizeof(char16_t));
  }, u"UTF-16LE");
  TCharFilter filter(nullptr);
  vcl::String out;
  if (!doc.fVersion.empty()) {
    out += u"<?xml version=\"";
    out += doc.fVersion;
    out += u'"';
    if (!doc.fEncoding.empty()) {
      out += u" encoding=\"";
      out += doc.fEncoding;
      out += u'"';
    }
    if (!doc.fStandalone.empty()) {
      out += u" standalone=\"";
      out += doc.fStandalone;
      out += u'"';
    }
    out += u"?>\r\n";
  }
  const auto onlyText = [](const TQvDOMNode* e) {
    for (const TQvDOMNode* c = e->FirstChild; c; c = c->NextSibling)
      if (c->NodeType != TEXT_NODE && c->NodeType != CDATA_SECTION_NODE && c->NodeType != ENTITY_REFERENCE_NODE)
        return false;
    return true;
  };
  const auto blankText = [](const TQvDOMNode* n) {
    if (n->NodeType != TEXT_NODE) return false;
    for (char16_t ch : n->NodeValue)
      if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n') return false;
    return true;
  };
  // Iterative walk: a node opens on its own line; an element with element children closes on a line
  // of its own after them. White-space text between elements is layout and goes.
  const TQvDOMNode* top = doc.fDocument;
  const TQvDOMNode* n = top->FirstChild;
  size_t depth = 0;
  while (n) {
    if (!blankText(n)) {
      out.append(depth * 2, u' ');
      if (n->NodeType == ELEMENT_NODE && n->FirstChild && onlyText(n)) {
        AppendSubtree(out, n, filter);
      } else {
        AppendOpen(out, n, filter);
        if (n->NodeType == ELEMENT_NODE && n->FirstChild) {
          out += u"\r\n";
          n = n->FirstChild;
          ++depth;
          continue;
        }
      }
      out += u"\r\n";
    }
    while (n && !n->NextSibling) {
      n = n->ParentNode;
      if (n == top || !n) {
        n = nullptr;
        break;
      }
      --depth;
      out.append(depth * 2, u' ');
      AppendEndTag(out, n);
      out += u"\r\n";
    }
    if (n) n = n->NextSibling;
  }
  return out;
}

vcl::String QRLCustomXmlFunc::ExtractLocalName(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return vcl::String(p == vcl::StringView::npos ? AName : AName.substr(p + 1));
}

vcl::String QRLCustomXmlFunc::ExtractPrefix(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return p == vcl::StringView::npos ? vcl::String() : vcl::String(AName.substr(0, p));
}

bool QRLCustomXmlFunc::IsPrefixed(vcl::StringView AName) { return AName.find(u':') != vcl::StringView::npos; }

vcl::IPtr<IQRLXMLDocument> QRLXmlFunc::NewXmlDocument(vcl::StringView AVersion) {
  vcl::IPtr<IQRLXMLDocument> doc = vcl::New<TQRLXmlDocument>();
  if (!AVersion.empty()) doc->SetVersion(AVersion);
  return doc;
}

}  // namespace data
