// The XML tree: the document, its cursor, the loader over expat and the writer.
#include "data/XMLTree.h"

#include <utility>

#include "base/Format.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "data/XMLEscape.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

// Names and texts end at a NUL character, as zero-terminated texts do.
vcl::String ZStr(vcl::StringView s) {
  const size_t p = s.find(u'\0');
  return vcl::String(p == vcl::StringView::npos ? s : s.substr(0, p));
}

bool TreeSameName(vcl::StringView a, vcl::StringView b) noexcept { return vcl::SameText(a, b); }

bool IsBlankText(const vcl::String& s) noexcept {
  for (char16_t c : s)
    if (c > u' ') return false;
  return true;
}

void AppendAttribute(TQvXMLElement* e, TQvXMLAttribute* a) {
  a->Prev = e->AttribsTail;
  a->Next = nullptr;
  if (e->AttribsTail) e->AttribsTail->Next = a;
  else e->AttribsHead = a;
  e->AttribsTail = a;
}

// Texts and attribute values: & < > " ' escaped, and a character an XML document cannot carry
// written as a blank, so that the tree always reads back (values are data of the platform's
// objects, and a save must not fail for one stray control character in them).
void Escape(vcl::String& out, vcl::StringView s) {
  xmlwrite::TCharFilter filter(nullptr, xmlwrite::TNonXml::Replace);
  xmlwrite::AppendEscaped(out, s, xmlwrite::TEscape::Value, filter);
}

}  // namespace

EQvXMLTree::EQvXMLTree(const vcl::String& AMessage) : core::QvError(kXMLTreeErrorCode, AMessage, core::esSerious) {}

// ---- life cycle ----

TQvXMLTree::TQvXMLTree() : fExpatLib(std::make_unique<TQvExpatLibrary>()), fRoot(new TQvXMLTreeRoot) {
  fRoot->RefCount = 1;
}

TQvXMLTree::~TQvXMLTree() { Release(); }

void TQvXMLTree::Release() {
  if (!fRoot) return;
  if (--fRoot->RefCount == 0) {
    if (fRoot->Element) FreeSubtree(fRoot->Element);
    delete fRoot;  // the storage goes with it
  }
  fRoot = nullptr;
}

std::unique_ptr<TQvXMLTree> TQvXMLTree::Clone() const {
  auto c = std::make_unique<TQvXMLTree>();
  c->Release();
  c->fRoot = fRoot;
  ++fRoot->RefCount;
  c->fCurrentElement = fCurrentElement;
  c->fCurrentAttribute = fCurrentAttribute;
  c->fDocumentEncoding = fDocumentEncoding;
  c->fIndented = fIndented;
  c->fReadBufferSize = fReadBufferSize;
  return c;
}

void TQvXMLTree::Clear() {
  if (fRoot->Element) {
    TQvXMLElement* e = std::exchange(fRoot->Element, nullptr);
    FreeSubtree(e);
  }
  fCurrentElement = nullptr;
  fCurrentAttribute = nullptr;
  fDocumentEncoding = u"UTF-16";
}

void TQvXMLTree::FreeAttributes(TQvXMLElement* e) {
  TQvXMLAttribute* a = e->AttribsHead;
  while (a) {
    TQvXMLAttribute* next = a->Next;
    fRoot->Attributes.Delete(a);
    a = next;
  }
  e->AttribsHead = e->AttribsTail = nullptr;
}

// Frees an element already taken out of the tree, with its subtree, without recursion: always the
// deepest first child goes first.
void TQvXMLTree::FreeSubtree(TQvXMLElement* top) {
  TQvXMLElement* n = top;
  for (;;) {
    while (n->FirstChild) n = n->FirstChild;
    if (n == top) break;
    TQvXMLElement* parent = n->Parent;
    parent->FirstChild = n->NextSibling;
    if (!parent->FirstChild) parent->LastChild = nullptr;
    TQvXMLElement* next = n->NextSibling ? n->NextSibling : parent;
    FreeAttributes(n);
    fRoot->Elements.Delete(n);
    n = next;
  }
  FreeAttributes(top);
  fRoot->Elements.Delete(top);
}

void TQvXMLTree::DeleteSubtree(TQvXMLElement* e) {
  if (e == fRoot->Element) fRoot->Element = nullptr;
  else Unlink(e);
  FreeSubtree(e);
}

// ---- links ----

void TQvXMLTree::MoveTo(TQvXMLElement* e) {
  fCurrentElement = e;
  fCurrentAttribute = e ? e->AttribsHead : nullptr;
}

TQvXMLElement* TQvXMLTree::NewElement(const vcl::String& AName) {
  TQvXMLElement* e = fRoot->Elements.New();
  if (!AName.empty()) e->Name = ZStr(AName);
  return e;
}

TQvXMLElement* TQvXMLTree::FindChild(const TQvXMLElement* p, vcl::StringView AName) {
  if (!p) return nullptr;
  for (TQvXMLElement* c = p->FirstChild; c; c = c->NextSibling)
    if (TreeSameName(c->Name, AName)) return c;
  return nullptr;
}

TQvXMLAttribute* TQvXMLTree::FindAttribute(const TQvXMLElement* e, vcl::StringView AName) {
  if (!e) return nullptr;
  for (TQvXMLAttribute* a = e->AttribsHead; a; a = a->Next)
    if (TreeSameName(a->Name, AName)) return a;
  return nullptr;
}

void TQvXMLTree::Unlink(TQvXMLElement* e) {
  TQvXMLElement* p = e->Parent;
  if (e->PrevSibling) e->PrevSibling->NextSibling = e->NextSibling;
  else if (p) p->FirstChild = e->NextSibling;
  if (e->NextSibling) e->NextSibling->PrevSibling = e->PrevSibling;
  else if (p) p->LastChild = e->PrevSibling;
  e->PrevSibling = e->NextSibling = nullptr;
}

// Inserts AElement as a child of AParent before ABefore (nullptr: as the last child).
void TQvXMLTree::InsertBefore(TQvXMLElement* p, TQvXMLElement* e, TQvXMLElement* before) {
  e->Parent = p;
  e->NextSibling = before;
  e->PrevSibling = before ? before->PrevSibling : p->LastChild;
  if (e->PrevSibling) e->PrevSibling->NextSibling = e;
  else p->FirstChild = e;
  if (before) before->PrevSibling = e;
  else p->LastChild = e;
}

// ---- movement ----

bool TQvXMLTree::GoToRootElement() {
  if (!fRoot->Element) return false;
  MoveTo(fRoot->Element);
  return true;
}

bool TQvXMLTree::GoToParentElement(vcl::Integer ALevel) {
  if (!fCurrentElement) return false;
  TQvXMLElement* e = fCurrentElement;
  for (vcl::Integer i = 0; i < ALevel; ++i) {
    e = e->Parent;
    if (!e) return false;
  }
  if (e != fCurrentElement) MoveTo(e);
  return true;
}

bool TQvXMLTree::GoToFirstChildElement() {
  if (!fCurrentElement || !fCurrentElement->FirstChild) return false;
  MoveTo(fCurrentElement->FirstChild);
  return true;
}

bool TQvXMLTree::GoToLastChildElement() {
  if (!fCurrentElement || !fCurrentElement->LastChild) return false;
  MoveTo(fCurrentElement->LastChild);
  return true;
}

bool TQvXMLTree::GoToNextSiblingElement() {
  if (!fCurrentElement || !fCurrentElement->NextSibling) return false;
  MoveTo(fCurrentElement->NextSibling);
  return true;
}

bool TQvXMLTree::GoToPreviousSiblingElement() {
  if (!fCurrentElement || !fCurrentElement->PrevSibling) return false;
  MoveTo(fCurrentElement->PrevSibling);
  return true;
}

bool TQvXMLTree::GoToChildElement(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(fCurrentElement, AName);
  if (!c) return false;
  MoveTo(c);
  return true;
}

bool TQvXMLTree::GoToSiblingElement(const vcl::String& AName) {
  if (!fCurrentElement) return false;
  VCL_ASSERT(fCurrentElement->Parent != nullptr);
  TQvXMLElement* c = FindChild(fCurrentElement->Parent, AName);
  if (!c) return false;
  MoveTo(c);
  return true;
}

// ---- creation ----

void TQvXMLTree::NewRootElement(const vcl::String& AName) {
  VCL_ASSERT_MSG(fRoot->Element == nullptr, u"Root element exists");
  fRoot->Element = NewElement(AName);
  MoveTo(fRoot->Element);
}

void TQvXMLTree::NewChildElement(const vcl::String& AName) {
  VCL_ASSERT_MSG(fCurrentElement != nullptr, u"No element exists");
  TQvXMLElement* e = NewElement(AName);
  InsertBefore(fCurrentElement, e, nullptr);
  MoveTo(e);
}

void TQvXMLTree::NewSiblingElement(const vcl::String& AName) {
  VCL_ASSERT_MSG(fCurrentElement != nullptr, u"No element exists");
  VCL_ASSERT_MSG(fCurrentElement->Parent != nullptr, u"Cannot create sibling for root element");
  TQvXMLElement* e = NewElement(AName);
  InsertBefore(fCurrentElement->Parent, e, fCurrentElement->NextSibling);
  MoveTo(e);
}

void TQvXMLTree::NewChildElementBefore(const vcl::String& ABeforeElement, const vcl::String& AName) {
  VCL_ASSERT_MSG(fCurrentElement != nullptr, u"No element exists");
  TQvXMLElement* before = FindChild(fCurrentElement, ABeforeElement);
  TQvXMLElement* e = NewElement(AName);
  InsertBefore(fCurrentElement, e, before);
  MoveTo(e);
}

void TQvXMLTree::IncludeElement(const vcl::String& AName, const vcl::String& AText) {
  TQvXMLElement* start = fCurrentElement;
  NewChildElement(AName);
  if (!AText.empty()) fCurrentElement->Text = ZStr(AText);
  MoveTo(start);
}

void TQvXMLTree::EnsureChildElementExists(const vcl::String& AName, const vcl::String& AText) {
  VCL_ASSERT(fCurrentElement != nullptr);
  if (!FindChild(fCurrentElement, AName)) IncludeElement(AName, AText);
}

// ---- deletion ----

void TQvXMLTree::DeleteElement() {
  VCL_ASSERT(fCurrentElement != nullptr);
  TQvXMLElement* e = fCurrentElement;
  TQvXMLElement* parent = e->Parent;
  DeleteSubtree(e);
  MoveTo(parent);
}

bool TQvXMLTree::DeleteFirstChild() {
  if (!fCurrentElement || !fCurrentElement->FirstChild) return false;
  DeleteSubtree(fCurrentElement->FirstChild);
  return true;
}

bool TQvXMLTree::DeleteLastChild() {
  if (!fCurrentElement || !fCurrentElement->LastChild) return false;
  DeleteSubtree(fCurrentElement->LastChild);
  return true;
}

bool TQvXMLTree::DeleteNextSibling() {
  if (!fCurrentElement || !fCurrentElement->NextSibling) return false;
  DeleteSubtree(fCurrentElement->NextSibling);
  return true;
}

bool TQvXMLTree::DeletePreviousSibling() {
  if (!fCurrentElement || !fCurrentElement->PrevSibling) return false;
  DeleteSubtree(fCurrentElement->PrevSibling);
  return true;
}

bool TQvXMLTree::DeleteChildElement(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(fCurrentElement, AName);
  if (!c) return false;
  DeleteSubtree(c);
  return true;
}

// ---- reordering ----

bool TQvXMLTree::MoveForth(TQvXMLElement* e) {
  if (!e || !e->PrevSibling || !e->Parent) return false;
  TQvXMLElement* before = e->PrevSibling;
  Unlink(e);
  InsertBefore(e->Parent, e, before);
  return true;
}

bool TQvXMLTree::MoveBack(TQvXMLElement* e) {
  if (!e || !e->NextSibling || !e->Parent) return false;
  TQvXMLElement* after = e->NextSibling;
  Unlink(e);
  InsertBefore(e->Parent, e, after->NextSibling);
  return true;
}

bool TQvXMLTree::MoveToBeginning(TQvXMLElement* e) {
  if (!e || !e->Parent || !e->PrevSibling) return false;
  Unlink(e);
  InsertBefore(e->Parent, e, e->Parent->FirstChild);
  return true;
}

bool TQvXMLTree::MoveToEnd(TQvXMLElement* e) {
  if (!e || !e->Parent || !e->NextSibling) return false;
  Unlink(e);
  InsertBefore(e->Parent, e, nullptr);
  return true;
}

bool TQvXMLTree::MoveElementForth() { return MoveForth(fCurrentElement); }
bool TQvXMLTree::MoveElementBack() { return MoveBack(fCurrentElement); }
bool TQvXMLTree::MoveElementToBeginning() { return MoveToBeginning(fCurrentElement); }
bool TQvXMLTree::MoveElementToEnd() { return MoveToEnd(fCurrentElement); }
bool TQvXMLTree::MoveChildElementForth(const vcl::String& AName) {
  return MoveForth(FindChild(fCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementBack(const vcl::String& AName) {
  return MoveBack(FindChild(fCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementToBeginning(const vcl::String& AName) {
  return MoveToBeginning(FindChild(fCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementToEnd(const vcl::String& AName) {
  return MoveToEnd(FindChild(fCurrentElement, AName));
}

// ---- attributes ----

bool TQvXMLTree::GoToFirstAttribute() {
  if (!fCurrentElement || !fCurrentElement->AttribsHead) return false;
  fCurrentAttribute = fCurrentElement->AttribsHead;
  return true;
}

bool TQvXMLTree::GoToLastAttribute() {
  if (!fCurrentElement || !fCurrentElement->AttribsTail) return false;
  fCurrentAttribute = fCurrentElement->AttribsTail;
  return true;
}

bool TQvXMLTree::GoToNextAttribute() {
  if (!fCurrentAttribute || !fCurrentAttribute->Next) return false;
  fCurrentAttribute = fCurrentAttribute->Next;
  return true;
}

bool TQvXMLTree::GoToPreviousAttribute() {
  if (!fCurrentAttribute || !fCurrentAttribute->Prev) return false;
  fCurrentAttribute = fCurrentAttribute->Prev;
  return true;
}

bool TQvXMLTree::GoToAttribute(const vcl::String& AName) {
  TQvXMLAttribute* a = FindAttribute(fCurrentElement, AName);
  if (!a) return false;
  fCurrentAttribute = a;
  return true;
}

void TQvXMLTree::AddAttribute(const vcl::String& AName, const vcl::String& AValue) {
  VCL_ASSERT_MSG(fCurrentElement != nullptr, u"No element exists");
  TQvXMLAttribute* a = fRoot->Attributes.New();
  a->Name = ZStr(AName);
  a->Value = ZStr(AValue);
  AppendAttribute(fCurrentElement, a);
  fCurrentAttribute = a;
}

void TQvXMLTree::SetAttribute(const vcl::String& AName, const vcl::String& AValue) {
  if (!fCurrentElement) return;
  if (TQvXMLAttribute* a = FindAttribute(fCurrentElement, AName)) {
    a->Value = ZStr(AValue);
    return;
  }
  TQvXMLAttribute* a = fRoot->Attributes.New();
  a->Name = ZStr(AName);
  a->Value = ZStr(AValue);
  AppendAttribute(fCurrentElement, a);
}

vcl::String TQvXMLTree::GetAttribute(const vcl::String& AName) const {
  TQvXMLAttribute* a = FindAttribute(fCurrentElement, AName);
  return a ? a->Value : vcl::String();
}

bool TQvXMLTree::HasAttribute(const vcl::String& AName) const { return FindAttribute(fCurrentElement, AName); }

bool TQvXMLTree::DeleteAttribute() {
  TQvXMLAttribute* a = fCurrentAttribute;
  if (!a || !fCurrentElement) return false;
  if (a->Prev) a->Prev->Next = a->Next;
  else fCurrentElement->AttribsHead = a->Next;
  if (a->Next) a->Next->Prev = a->Prev;
  else fCurrentElement->AttribsTail = a->Prev;
  fCurrentAttribute = a->Prev;
  fRoot->Attributes.Delete(a);
  return true;
}

bool TQvXMLTree::DeleteAttribute(const vcl::String& AName) {
  TQvXMLAttribute* a = FindAttribute(fCurrentElement, AName);
  if (!a) return false;
  if (a->Prev) a->Prev->Next = a->Next;
  else fCurrentElement->AttribsHead = a->Next;
  if (a->Next) a->Next->Prev = a->Prev;
  else fCurrentElement->AttribsTail = a->Prev;
  if (fCurrentAttribute == a) fCurrentAttribute = nullptr;
  fRoot->Attributes.Delete(a);
  return true;
}

// ---- texts of children ----

vcl::String TQvXMLTree::GetChildElementText(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(fCurrentElement, AName);
  if (!c) throw EQvXMLTree(vcl::Format(u"Vnořený element \"%s\" nebyl nalezen", {AName}));
  return c->Text;
}

void TQvXMLTree::SetChildElementText(const vcl::String& AName, const vcl::String& AText) {
  TQvXMLElement* c = FindChild(fCurrentElement, AName);
  if (!c) throw EQvXMLTree(vcl::Format(u"Vnořený element \"%s\" nebyl nalezen", {AName}));
  c->Text = ZStr(AText);
}

vcl::String TQvXMLTree::GetChildElementTextDef(const vcl::String& AName, const vcl::String& ADefault) {
  TQvXMLElement* c = FindChild(fCurrentElement, AName);
  return c ? c->Text : ADefault;
}

// ---- bookmarks and paths ----

void TQvXMLTree::SetBookmark(const TQvXMLTreeBookmark& ABookmark) {
  if (fRoot->Element) VCL_ASSERT(ABookmark.Element != nullptr);
  MoveTo(ABookmark.Element);
  fCurrentAttribute = ABookmark.Attribute;
}

void TQvXMLTree::PushBookmark() { fBookmarkStack.push_back(GetBookmark()); }

void TQvXMLTree::PopBookmark() {
  VCL_ASSERT_MSG(!fBookmarkStack.empty(), u"Bookmark stack is empty");
  const TQvXMLTreeBookmark b = fBookmarkStack.back();
  fBookmarkStack.pop_back();
  SetBookmark(b);
}

vcl::String TQvXMLTree::GetElementPath(const vcl::String& ASeparator) {
  if (!fCurrentElement) return {};
  std::vector<const TQvXMLElement*> chain;
  for (const TQvXMLElement* e = fCurrentElement; e; e = e->Parent) chain.push_back(e);
  vcl::String path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += ASeparator;
    path += (*it)->Name;
  }
  return path;
}

namespace {

// Cuts the next token off `rest`: leading separators skipped, the text up to the next separator
// taken, that separator run removed.
vcl::String NextToken(vcl::String& rest, vcl::StringView separators) {
  size_t b = 0;
  while (b < rest.size() && separators.find(rest[b]) != vcl::StringView::npos) ++b;
  size_t e = b;
  while (e < rest.size() && separators.find(rest[e]) == vcl::StringView::npos) ++e;
  vcl::String token = rest.substr(b, e - b);
  while (e < rest.size() && separators.find(rest[e]) != vcl::StringView::npos) ++e;
  rest.erase(0, e);
  return token;
}

bool IsBlankToken(const vcl::String& s) { return IsBlankText(s); }

}  // namespace

bool TQvXMLTree::GoToElementPath(const vcl::String& APath, const vcl::String& ASeparator) {
  const TQvXMLTreeBookmark start = GetBookmark();
  if (!fRoot->Element) return false;
  TQvXMLElement* e = fRoot->Element;
  vcl::String rest = APath;
  for (;;) {
    const vcl::String token = NextToken(rest, ASeparator);
    if (IsBlankToken(token)) break;
    e = FindChild(e, token);
    if (!e) {
      SetBookmark(start);
      return false;
    }
  }
  MoveTo(e);
  return true;
}

void TQvXMLTree::GoToElementPathEnsureExists(const vcl::String& APath, const vcl::String& ASeparator) {
  if (!fRoot->Element) return;
  TQvXMLElement* e = fRoot->Element;
  vcl::String rest = APath;
  for (;;) {
    const vcl::String token = NextToken(rest, ASeparator);
    if (IsBlankToken(token)) break;
    TQvXMLElement* c = FindChild(e, token);
    if (!c) {
      c = NewElement(token);
      InsertBefore(e, c, nullptr);
    }
    e = c;
  }
  MoveTo(e);
}

// ---- element properties ----

vcl::String TQvXMLTree::GetElementName() const { return fCurrentElement ? fCurrentElement->Name : vcl::String(); }

void TQvXMLTree::SetElementName(const vcl::String& AValue) {
  if (fCurrentElement) fCurrentElement->Name = ZStr(AValue);
}

vcl::String TQvXMLTree::GetElementText() const { return fCurrentElement ? fCurrentElement->Text : vcl::String(); }

void TQvXMLTree::SetElementText(const vcl::String& AValue) {
  if (fCurrentElement) fCurrentElement->Text = ZStr(AValue);
}

vcl::String TQvXMLTree::GetAttributeName() const {
  return fCurrentAttribute ? fCurrentAttribute->Name : vcl::String();
}

void TQvXMLTree::SetAttributeName(const vcl::String& AValue) {
  VCL_ASSERT(fCurrentAttribute != nullptr);
  fCurrentAttribute->Name = ZStr(AValue);
}

vcl::String TQvXMLTree::GetAttributeValue() const {
  return fCurrentAttribute ? fCurrentAttribute->Value : vcl::String();
}

void TQvXMLTree::SetAttributeValue(const vcl::String& AValue) {
  VCL_ASSERT(fCurrentAttribute != nullptr);
  fCurrentAttribute->Value = ZStr(AValue);
}

// ---- loading ----

class TQvXMLTree::TLoader : public TQvXMLParseHandler {
 public:
  explicit TLoader(TQvXMLTree& ATree) : fTree(ATree) {}

  void XmlDecl(const vcl::String* version, const vcl::String* encoding, int) override {
    if (version && encoding) fTree.fDocumentEncoding = *encoding;
  }

  void StartElement(const vcl::String& name, const TQvXMLParsedAttribute* attrs, size_t count) override {
    TQvXMLElement* e;
    if (fTree.fRoot->Element) {
      TQvXMLElement* cur = fTree.fCurrentElement;
      VCL_ASSERT(cur != nullptr);
      if (!cur->Text.empty() && IsBlankText(cur->Text)) cur->Text.clear();
      e = fTree.fRoot->Elements.New();
      InsertBefore(cur, e, nullptr);
    } else {
      e = fTree.fRoot->Elements.New();
      fTree.fRoot->Element = e;
    }
    e->Name = name;
    for (size_t i = 0; i < count; ++i) {
      TQvXMLAttribute* a = fTree.fRoot->Attributes.New();
      a->Name = ZStr(attrs[i].Name);
      a->Value = ZStr(attrs[i].Value);
      AppendAttribute(e, a);
    }
    fTree.MoveTo(e);
    fTree.fCanProcessText = true;
  }

  void EndElement() override {
    if (!fTree.IsRootElement()) VCL_ASSERT(fTree.GoToParentElement(1));
    fTree.fCanProcessText = false;
  }

  void CharacterData(const vcl::Char* chars, size_t count) override {
    if (!fTree.fCanProcessText) return;
    VCL_ASSERT(fTree.fCurrentElement != nullptr);
    vcl::String& text = fTree.fCurrentElement->Text;
    size_t from = 0;
    for (size_t i = 0; i < count; ++i) {
      if (chars[i] == u'\n' && (i == 0 || chars[i - 1] != u'\r')) {
        text.append(chars + from, i - from);
        text += u'\r';
        from = i;
      }
    }
    text.append(chars + from, count - from);
  }

 private:
  TQvXMLTree& fTree;
};

void TQvXMLTree::LoadFromStream(vcl::TStream* AStream, const vcl::String& AEncoding) {
  VCL_ASSERT(AStream != nullptr);
  Clear();
  fCanProcessText = false;
  if (!AEncoding.empty()) fDocumentEncoding = AEncoding;
  TLoader loader(*this);
  TQvXMLParser parser(fExpatLib->Entries(), loader, AEncoding, TQvXMLParser::kDeclaration);
  if (!parser.ParseStream(*AStream, fReadBufferSize))
    throw EQvXMLTree(vcl::Format(u"Chyba XML parseru: %s", {parser.ErrorText()}));
  GoToRootElement();
}

void TQvXMLTree::LoadFromFile(const vcl::String& AFileName, const vcl::String& AEncoding) {
  vcl::TFileStream f(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(&f, AEncoding);
}

// ---- writing ----

class TQvXMLTree::TWriter {
 public:
  TWriter(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) : fStream(AStream), fEncoding(AEncoding) {}
  ~TWriter() = default;

  // One piece: each CR LF pair becomes a single LF, then the text is encoded and written.
  void Piece(const vcl::String& s) {
    fUtf16.reserve(fUtf16.size() + s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') continue;
      fUtf16 += s[i];
    }
    if (fUtf16.size() >= 32768) Flush();
  }

  void Flush() {
    if (fUtf16.empty()) return;
    if (!fEncoding) {
      fStream.WriteBuffer(fUtf16.data(), static_cast<vcl::Int64>(fUtf16.size() * 2));
    } else {
      fBytes.clear();
      fEncoding->GetBytes(fUtf16, fBytes);
      fStream.WriteBuffer(fBytes.data(), static_cast<vcl::Int64>(fBytes.size()));
    }
    fUtf16.clear();
  }

  // The subtree of `top` at depth 0, without recursion.
  void Element(const TQvXMLElement* top, bool indented) {
    const TQvXMLElement* e = top;
    int depth = 0;
    vcl::String p;
    for (;;) {
      p.clear();
      if (indented) p.append(static_cast<size_t>(depth), u'\t');
      p += u'<';
      p += e->Name;
      if (e->AttribsHead) {
        for (const TQvXMLAttribute* a = e->AttribsHead; a; a = a->Next) {
          p += u' ';
          p += a->Name;
          p += u"=\"";
          Escape(p, a->Value);
          p += u'"';
        }
      }
      if (!e->Text.empty() || e->FirstChild) {
        p += u'>';
        Escape(p, e->Text);
        Piece(p);
        if (e->FirstChild) {
          if (indented) Piece(u"\n");
          e = e->FirstChild;
          ++depth;
          continue;
        }
        EndTag(e, depth, indented);
      } else {
        p += u"/>";
        if (indented) p += u'\n';
        Piece(p);
      }
      // Climb while the element done was a last child, closing its parents.
      for (;;) {
        if (e == top) return;
        if (e->NextSibling) {
          e = e->NextSibling;
          break;
        }
        e = e->Parent;
        --depth;
        EndTag(e, depth, indented);
      }
    }
  }

 private:
  void EndTag(const TQvXMLElement* e, int depth, bool indented) {
    vcl::String p;
    if (indented && e->FirstChild) p.append(static_cast<size_t>(depth), u'\t');
    p += u"</";
    p += e->Name;
    p += u'>';
    if (indented) p += u'\n';
    Piece(p);
  }

  vcl::TStream& fStream;
  const vcl::TEncoding* fEncoding;
  vcl::String fUtf16;
  std::string fBytes;
};

void TQvXMLTree::SaveToStream(vcl::TStream* AStream, const vcl::String& AEncoding) {
  VCL_ASSERT(AStream != nullptr);
  vcl::String name = !AEncoding.empty() ? AEncoding : !fDocumentEncoding.empty() ? fDocumentEncoding : u"UTF-8";
  std::unique_ptr<vcl::TEncoding> enc;
  if (!vcl::SameText(name, u"UTF-16")) enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  TWriter w(*AStream, enc.get());
  w.Piece(vcl::Format(u"<?xml version=\"1.0\" encoding=\"%s\"?>", {name}) + u"\n");
  if (fRoot->Element) w.Element(fRoot->Element, fIndented);
  w.Flush();
  MoveTo(fCurrentElement);
}

void TQvXMLTree::SaveToFile(const vcl::String& AFileName, const vcl::String& AEncoding) {
  vcl::TMemoryStream m;
  SaveToStream(&m, AEncoding);
  m.SaveToFile(AFileName);
}

vcl::String TQvXMLTree::GetPreviewString() {
  if (!fRoot->Element) return {};
  const vcl::String name = fDocumentEncoding.empty() ? vcl::String(u"UTF-8") : fDocumentEncoding;
  std::unique_ptr<vcl::TEncoding> enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  vcl::TBytesStream m;
  {
    TWriter w(m, enc.get());
    w.Element(fRoot->Element, fIndented);
    w.Flush();
  }
  MoveTo(fCurrentElement);
  return enc->GetString(m.Bytes());
}

}  // namespace data
