// The XML document with one cursor.
#include "data/XML.h"

#include <algorithm>
#include <vector>

#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/CFxString.h"
#include "core/CoreFunc.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

// Only FindElement and SetAttributeValue compare through this. GetPath and HasDefaultNamespace
// compare names exactly, so "Row" and "ROW" are one name to a search but two names in a path.
bool XmlSameNameCI(vcl::StringView AA, vcl::StringView AB) noexcept { return vcl::SameText(AA, AB); }

/// Whether ANode stands in its document. A cursor whose element another cursor on the same tree
/// took out (ClearChildElements through a clone) stands outside it: what were added there would
/// never be saved, so additions there are refused.
bool InDocument(const TQvDOMNode* ANode) noexcept {
  // The climb starts at ANode itself, so the document node counts as standing in its document; a
  // null node gives false.
  for (; ANode; ANode = ANode->ParentNode())
    if (ANode->NodeType() == DOCUMENT_NODE) return true;
  return false;
}

// The copying methods need the other object's tree and cursor, which the interface does not give.
// A null reference or another implementation of the interface ends in the assertion. The pointer
// returned owns nothing: the caller's reference keeps the object alive.
TQvXMLDOMDocument* Impl(const vcl::IPtr<IQvXMLDOMDocument>& AD) {
  auto* p = dynamic_cast<TQvXMLDOMDocument*>(AD.get());
  VCL_ASSERT(p != nullptr);
  return p;
}

struct TEncodingRow {
  vcl::Integer CodePage;
  const char16_t* Name;
};
// Read in both directions: GetXMLEncodingName finds the name by page, GetXMLEncodingCodePage the
// page by name. A new 8-bit page must also be added to the test in GetElementData, or characters
// it cannot hold would not be written as references there.
constexpr TEncodingRow kEncodings[] = {
    {1200, u"UTF-16LE"}, {1250, u"windows-1250"}, {1252, u"windows-1252"}, {65001, u"UTF-8"}};

}  // namespace

vcl::IPtr<IQvXMLDOMDocument> NewXMLDOMDocument() { return vcl::New<TQvXMLDOMDocument>(); }

// The reference returned does not hold the tree. A method that runs a caller's code (a stream, a
// fill) takes its own IPtr first, because that code may replace FXMLDocument.
IQRLXMLDocument& TQvXMLDOMDocument::Doc() {
  VCL_ASSERT_MSG(FXMLDocument != nullptr, u"The XML document holds no tree.");
  return *FXMLDocument;
}

// Completes the texts the document holds back before answering, so whoever reads children or
// siblings of the result sees them all. A null FNode resolves to the document element here.
// Without a tree the result is null, which the reading methods test for.
TQvDOMNode* TQvXMLDOMDocument::CurrentNode() {
  if (!FXMLDocument) return FNode;
  FXMLDocument->CompleteTextNodes();
  return FNode ? FNode : FXMLDocument->DocumentElement();
}

// Gives the same node as CurrentNode but completes nothing. It suits appending and climbing; code
// that goes on to read the node's children needs CurrentNode.
TQvDOMNode* TQvXMLDOMDocument::AppendTarget() {
  if (FNode) return FNode;
  return FXMLDocument ? FXMLDocument->DocumentElement() : nullptr;
}

bool TQvXMLDOMDocument::IsDocumentElement(const TQvDOMNode* ANode) noexcept {
  // The first element among the document node's children; no other node is read, so elements that
  // still hold their text stay so.
  if (ANode->NodeType() != ELEMENT_NODE || !ANode->ParentNode() || ANode->ParentNode()->NodeType() != DOCUMENT_NODE)
    return false;
  // Only elements count on the way back: in a document of a comment followed by Root, Root has the
  // comment before it and is still the document element.
  for (const TQvDOMNode* p = ANode->PreviousSibling(); p; p = p->PreviousSibling())
    if (p->NodeType() == ELEMENT_NODE) return false;
  return true;
}

vcl::IPtr<IQvXMLDOMDocument> TQvXMLDOMDocument::Clone() {
  vcl::IPtr<TQvXMLDOMDocument> c = vcl::New<TQvXMLDOMDocument>();
  // The tree is shared and the cursor is copied, so later moves in one object do not show in the
  // other while changes to nodes do. A load into either one replaces only its own reference to the
  // tree.
  c->FXMLDocument = FXMLDocument;
  c->FNode = FNode;
  return c;
}

// ---- saving ----

void TQvXMLDOMDocument::SaveToStream(vcl::TStream& AStream, vcl::Integer AEncodingCodePage) {
  // The stream is the caller's: the tree lives to the end of the write whatever its writes do.
  const vcl::IPtr<IQRLXMLDocument> keep(&Doc());
  IQRLXMLDocument& doc = *keep;
  // Looked up before the document is touched: a code page outside the table raises here with the
  // encoding unchanged.
  const vcl::String name = GetXMLEncodingName(AEncodingCodePage);
  const vcl::String previous = doc.GetEncoding();
  doc.SetEncoding(name);
  // Declared after keep, so it is destroyed first and the tree is still alive when the name is put
  // back, also when the write throws.
  vcl::TScopeExit restoreEncoding([&] { doc.SetEncoding(previous); });
  doc.SaveToStream(AStream);
}

void TQvXMLDOMDocument::SaveToStream(vcl::TStream& AStream) {
  const vcl::IPtr<IQRLXMLDocument> keep(&Doc());
  keep->SaveToStream(AStream);
}

void TQvXMLDOMDocument::SaveToStreamFilling(vcl::TStream& AStream, vcl::Integer AEncodingCodePage,
                                            const std::function<void()>& AFill) {
  // The fill may load another tree into this object, or let go of the object: the tree being
  // written lives to the end of the write all the same.
  const vcl::IPtr<IQRLXMLDocument> keep(&Doc());
  IQRLXMLDocument& doc = *keep;
  // The parent is fixed before AFill runs, so moving the cursor inside the fill does not change
  // where the document expects the new elements.
  TQvDOMNode* const parent = AppendTarget();
  VCL_ASSERT(parent != nullptr && InDocument(parent));
  const vcl::String name = GetXMLEncodingName(AEncodingCodePage);
  const vcl::String previous = doc.GetEncoding();
  doc.SetEncoding(name);
  // The guard uses the locals doc and previous and no member, so it still works when the fill has
  // let go of this object. For the same reason nothing after the write may touch a member.
  vcl::TScopeExit restoreEncoding([&] { doc.SetEncoding(previous); });
  doc.SaveToStreamFilling(AStream, parent, AFill);
}

void TQvXMLDOMDocument::SaveToFile(const vcl::String& AFileName, vcl::Integer AEncodingCodePage) {
  // Written in memory first and renamed into place, so no half-written file is ever seen.
  vcl::TMemoryStream m;
  // A failure while the document is written out raises here, before the target file is touched.
  SaveToStream(m, AEncodingCodePage);
  m.SaveToFile(AFileName);
}

void TQvXMLDOMDocument::SaveToFile(const vcl::String& AFileName) {
  vcl::TMemoryStream m;
  SaveToStream(m);
  m.SaveToFile(AFileName);
}

void TQvXMLDOMDocument::SaveToBytes(vcl::TBytes& ABytes, vcl::Integer AEncodingCodePage) {
  IQRLXMLDocument& doc = Doc();
  // Unlike in the stream forms, no guard puts the old name back: a later SaveToBytes without a
  // code page, or GetElementData, works in this encoding.
  doc.SetEncoding(GetXMLEncodingName(AEncodingCodePage));
  ABytes = doc.SaveToBytes();
}

void TQvXMLDOMDocument::SaveToBytes(vcl::TBytes& ABytes) { ABytes = Doc().SaveToBytes(); }

vcl::String TQvXMLDOMDocument::GetPreviewString() { return Doc().GetXMLText(); }

// ---- loading ----

template <class Parse>
bool TQvXMLDOMDocument::Load(bool ASkipWhiteSpace, Parse&& AParse) {
  // The caller's stream may let go of this object while it is read.
  const vcl::IPtr<vcl::IInterface> keep = KeepAlive();
  FLastErrors.clear();
  vcl::IPtr<IQRLXMLDocument> doc = QRLXmlFunc::NewXmlDocument(u"1.0");
  // The document's flag is the opposite of the parameter, and it is set before AParse runs so that
  // it applies to the whole parse.
  doc->SetPreserveWhiteSpace(!ASkipWhiteSpace);
  // Parsed aside first: input that fails to parse leaves the document and its cursor as they were.
  AParse(*doc);
  // The cursor cannot outlive the tree it stood in: a load leaves it on the new document element.
  FXMLDocument = doc;
  // Null stands for the new document element, which CurrentNode and AppendTarget look up when
  // asked. The old pointer belonged to the tree just released.
  FNode = nullptr;
  // Failure leaves by exception, so True is the only answer.
  return true;
}

bool TQvXMLDOMDocument::LoadFromStream(vcl::TStream& AStream, bool ASkipWhiteSpace) {
  return Load(ASkipWhiteSpace, [&](IQRLXMLDocument& AD) { AD.LoadFromStream(AStream); });
}

bool TQvXMLDOMDocument::LoadFromFile(const vcl::String& AFile, bool ASkipWhiteSpace) {
  // Other writers are shut out while the file is parsed. A file that cannot be opened raises here,
  // before Load has changed anything.
  vcl::TFileStream f(AFile, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  return LoadFromStream(f, ASkipWhiteSpace);
}

bool TQvXMLDOMDocument::LoadFromBytes(const vcl::TBytes& ABytes, bool ASkipWhiteSpace) {
  return Load(ASkipWhiteSpace, [&](IQRLXMLDocument& AD) { AD.LoadFromBytes(ABytes.data(), ABytes.size()); });
}

void TQvXMLDOMDocument::CreateEmpty(const vcl::String& ADocumentElementName, const vcl::String& ANamespaceURI) {
  FLastErrors.clear();
  // Built in a local document and put in place only when complete: an exception while making the
  // element leaves the old tree and cursor as they were. Clones on the old tree keep it.
  vcl::IPtr<IQRLXMLDocument> doc = QRLXmlFunc::NewXmlDocument(u"1.0");
  doc->SetEncoding(GetXMLEncodingName(65001));
  doc->SetVersion(u"1.0");
  doc->SetDocumentElement(doc->CreateElement(ADocumentElementName, ANamespaceURI));
  FXMLDocument = doc;
  FNode = nullptr;
  OpenRoot();
}

// ---- copies between documents ----

TQvDOMNode* TQvXMLDOMDocument::CopyNode(const TQvDOMNode* ASource, TQvDOMNode* ATarget) {
  // The copies are made by this object's document, whichever tree ASource belongs to; nodes are
  // not moved between trees.
  IQRLXMLDocument& doc = Doc();
  // The source subtree is listed first, so that a copy into the source's own subtree never sees
  // itself; then the copies are made in document order, without recursion.
  struct TItem {
    const TQvDOMNode* Source;
    size_t Parent;  // index of the parent's item; npos: ATarget
  };
  constexpr size_t npos = static_cast<size_t>(-1);
  // Holds the subtree in document order, so a parent's index is lower than its children's and its
  // copy exists when they need it. For <a><b/><c/></a> the items are a (npos), b (0) and c (0).
  std::vector<TItem> items;
  {
    const TQvDOMNode* n = ASource;
    // The indexes of the open ancestors, innermost last. One is pushed on each step down and
    // popped on each step up, so back() is the parent of the node being listed.
    std::vector<size_t> parents{npos};
    for (;;) {
      items.push_back({n, parents.back()});
      // Children of an attribute are not listed, because its value is copied whole through
      // NodeValue.
      if (n->FirstChild() && n->NodeType() != ATTRIBUTE_NODE) {
        parents.push_back(items.size() - 1);
        n = n->FirstChild();
        continue;
      }
      // Climbs to the nearest ancestor with a next sibling but stops at ASource, so siblings of
      // ASource itself are not listed. When ASource has no children the loop does not run and the
      // walk ends at once.
      while (n != ASource && !n->NextSibling()) {
        n = n->ParentNode();
        parents.pop_back();
      }
      if (n == ASource) break;
      n = n->NextSibling();
    }
  }
  if (ATarget->NodeType() == DOCUMENT_NODE) {
    // What the top of the document refuses (a second element, a text) is refused before anything is
    // copied: a copy of a whole document must not leave its comments there and stop at its element.
    const size_t top = ASource->NodeType() == DOCUMENT_NODE ? 0 : npos;
    // Counts by type what would arrive directly under the document node. A source document with
    // two comments and one element gives two for comments and one for elements, and MayTake is
    // asked about each total rather than node by node.
    std::vector<std::pair<TQvDOMNodeType, size_t>> counts;
    for (const TItem& item : items) {
      // The children of a source document carry Parent 0, its own item being the first. Any other
      // source arrives itself and is the one item with npos. Deeper nodes land under copies and
      // need no check.
      if (item.Parent != top || item.Source->NodeType() == DOCUMENT_NODE) continue;
      const TQvDOMNodeType type = item.Source->NodeType();
      const auto c =
          std::find_if(counts.begin(), counts.end(), [type](const auto& AC) { return AC.first == type; });
      if (c == counts.end())
        counts.emplace_back(type, 1);
      else
        ++c->second;
    }
    for (const auto& c : counts) VCL_ASSERT(TQRLXmlDocument::MayTake(ATarget, c.first, c.second));
  }
  std::vector<TQvDOMNode*> copies(items.size(), nullptr);
  for (size_t i = 0; i < items.size(); ++i) {
    const TQvDOMNode* s = items[i].Source;
    TQvDOMNode* parent = items[i].Parent == npos ? ATarget : copies[items[i].Parent];
    TQvDOMNode* c = nullptr;
    switch (s->NodeType()) {
      case ELEMENT_NODE:
        // Attributes are not among the items, since the walk follows FirstChild; each element
        // brings its own along here, namespace declarations included.
        c = doc.AppendChild(parent, doc.CreateNode(ELEMENT_NODE, s->NodeName(), {}));
        for (const TQvDOMNode* a = s->FirstAttribute(); a; a = a->NextSibling())
          doc.AddAttributeNode(c, doc.CreateNode(ATTRIBUTE_NODE, a->NodeName(), a->NodeValue()));
        break;
      // Reached only when ASource itself is an attribute; it is then added to ATarget.
      case ATTRIBUTE_NODE:
        c = doc.CreateNode(ATTRIBUTE_NODE, s->NodeName(), s->NodeValue());
        doc.AddAttributeNode(parent, c);
        break;
      case TEXT_NODE:
      case COMMENT_NODE:
      case CDATA_SECTION_NODE:
      case ENTITY_REFERENCE_NODE:
      case PROCESSING_INSTRUCTION_NODE:
        c = doc.AppendChild(parent, doc.CreateNode(s->NodeType(), s->NodeName(), s->NodeValue()));
        break;
      // The target takes the place of the document node's copy, so children with Parent 0 find
      // ATarget in copies[0]. The method then answers ATarget.
      case DOCUMENT_NODE:
        c = parent;  // its children go straight under the target
        break;
      default:
        vcl::AssertFailed(u"Not supported node type.", __FILE__, __LINE__);
    }
    copies[i] = c;
  }
  return copies.front();
}

void TQvXMLDOMDocument::AppendDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument) {
  TQvXMLDOMDocument* other = Impl(ADocument);
  vcl::IPtr<IQRLXMLDocument> keep = other->FXMLDocument;  // alive while copying
  VCL_ASSERT(keep != nullptr);
  // The document element is taken wherever the other object's cursor stands; LoadFromDocument
  // takes the cursor node instead.
  TQvDOMNode* source = keep->DocumentElement();
  TQvDOMNode* target = CurrentNode();
  VCL_ASSERT(source != nullptr && target != nullptr && InDocument(target));
  // The copy becomes the cursor node, so elements created next go into it. Appending a document to
  // itself ends as well, because CopyNode lists the source before it adds anything.
  FNode = CopyNode(source, target);
}

void TQvXMLDOMDocument::LoadFromDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument, bool AIntoRoot) {
  TQvXMLDOMDocument* other = Impl(ADocument);
  vcl::IPtr<IQRLXMLDocument> keep = other->FXMLDocument;  // alive even when ADocument is this object
  // Taken before CreateEmpty below replaces the tree and the cursor, which matters when ADocument
  // is this object.
  TQvDOMNode* source = other->CurrentNode();
  VCL_ASSERT(keep != nullptr && source != nullptr);
  if (AIntoRoot) {
    // CopyNode needs a node to append to, so the copy is first made under a placeholder element
    // and then put in its place as the document element.
    CreateEmpty(u"Dummy", u"");
    TQvDOMNode* copy = CopyNode(source, CurrentNode());
    Doc().ReplaceDocumentElement(copy);
    // The cursor still points at the placeholder that was just replaced.
    OpenRoot();
  } else {
    TQvDOMNode* target = CurrentNode();
    VCL_ASSERT(target != nullptr && InDocument(target));
    // The returned copy is dropped, so the cursor stays on the target, unlike in AppendDocument.
    CopyNode(source, target);
  }
}

// ---- reading ----

vcl::String TQvXMLDOMDocument::GetElement(vcl::Integer AIndex) {
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* c = cur ? cur->ChildAt(AIndex) : nullptr;
  if (!c) return {};
  return c->NodeType() == TEXT_NODE ? vcl::String(c->NodeValue()) : c->NodeName();
}

TQvXMLElementType TQvXMLDOMDocument::GetElementType() {
  TQvDOMNode* cur = CurrentNode();
  if (!cur) return xeUnknown;
  // Tested first because the document element is an element too and would otherwise be reported as
  // a sub-element. Comments and CDATA nodes fall through to xeUnknown.
  if (FXMLDocument && cur == FXMLDocument->DocumentElement()) return xeRootElement;
  if (cur->NodeType() == ELEMENT_NODE) return xeSubElement;
  if (cur->NodeType() == TEXT_NODE) return xeText;
  return xeUnknown;
}

// Raises when there is no tree, where GetElementName and GetElementCount answer empty and 0.
vcl::String TQvXMLDOMDocument::GetElementText() { return Doc().GetText(CurrentNode()); }

vcl::String TQvXMLDOMDocument::GetElementName() {
  TQvDOMNode* cur = CurrentNode();
  return cur ? cur->NodeName() : vcl::String();
}

vcl::Integer TQvXMLDOMDocument::GetElementCount() {
  TQvDOMNode* cur = CurrentNode();
  return cur ? cur->ChildCount() : 0;
}

vcl::TBytes TQvXMLDOMDocument::GetElementData() {
  IQRLXMLDocument& doc = Doc();
  // Raises for a document whose encoding name is not in the table, so such a document cannot give
  // its element data.
  const vcl::Integer cp = GetXMLEncodingCodePage(doc.GetEncoding());
  // The 8-bit pages hold only some characters: the others go out as references, never as "?".
  const bool limited = cp == 1250 || cp == 1252;
  const vcl::String xml = doc.GetNodeXML(CurrentNode(), limited ? &vcl::TEncoding::Shared(cp) : nullptr);
  vcl::TBytes b = qrl::QRLEncoding::Convert(vcl::StringView(xml), cp);
  if (b.size() > 1 && b[b.size() - 2] == 13 && b[b.size() - 1] == 10) b.resize(b.size() - 2);
  return b;
}

vcl::String TQvXMLDOMDocument::GetAttribute(vcl::Integer AIndex) {
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* a = cur ? cur->AttributeAt(AIndex) : nullptr;
  return a ? a->NodeName() : vcl::String();
}

vcl::Integer TQvXMLDOMDocument::GetAttributeCount() {
  TQvDOMNode* cur = CurrentNode();
  return cur ? cur->AttributeCount() : 0;
}

vcl::String TQvXMLDOMDocument::GetAttributeValue(const vcl::String& AName) {
  TQvDOMNode* cur = CurrentNode();
  if (!cur || cur->NodeType() != ELEMENT_NODE) return {};
  TQvDOMNode* a = cur->FindAttribute(AName);
  return a ? vcl::String(a->NodeValue()) : vcl::String();
}

vcl::String TQvXMLDOMDocument::GetComment() {
  TQvDOMNode* cur = CurrentNode();
  vcl::String s;
  if (!cur) return s;
  // Looks at direct children only: <a><!--x--><b><!--y--></b><!--z--></a> with the cursor on a
  // gives "xz".
  for (TQvDOMNode* c = cur->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == COMMENT_NODE) s += c->NodeValue();
  return s;
}

// ---- moving ----

void TQvXMLDOMDocument::OpenRoot() { FNode = Doc().DocumentElement(); }

bool TQvXMLDOMDocument::OpenParent() {
  // Climbing reads no children: the document may keep holding texts in their elements.
  TQvDOMNode* cur = AppendTarget();
  // The document node and a node taken out of the tree have no parent and also answer False. A
  // comment beside the document element is not stopped here: its parent is the document node, and
  // the cursor goes there.
  if (!cur || IsDocumentElement(cur) || !cur->ParentNode()) return false;
  FNode = cur->ParentNode();
  return true;
}

bool TQvXMLDOMDocument::OpenElement(vcl::Integer AIndex) {
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* c = cur ? cur->ChildAt(AIndex) : nullptr;
  if (!c) return false;
  FNode = c;
  return true;
}

bool TQvXMLDOMDocument::OpenElement(const vcl::String& AName) {
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* c = cur ? cur->FindChild(AName) : nullptr;
  if (!c) return false;
  FNode = c;
  return true;
}

// Says nothing when there is no child and leaves the cursor where it was; a caller who must know
// asks HasSubElements first.
void TQvXMLDOMDocument::OpenFirstChild() {
  TQvDOMNode* cur = CurrentNode();
  if (cur && cur->FirstChild()) FNode = cur->FirstChild();
}

void TQvXMLDOMDocument::OpenLastChild() {
  TQvDOMNode* cur = CurrentNode();
  if (cur && cur->LastChild()) FNode = cur->LastChild();
}

bool TQvXMLDOMDocument::ReadElement(const vcl::String& AName, vcl::String& AText) {
  // Cleared before the search, so a miss does not leave the text of an earlier read behind.
  AText.clear();
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* c = cur ? cur->FindChild(AName) : nullptr;
  if (!c) return false;
  AText = Doc().GetText(c);
  return true;
}

bool TQvXMLDOMDocument::ReadElementView(const vcl::String& AName, vcl::StringView& AText) {
  AText = {};
  TQvDOMNode* cur = CurrentNode();
  const TQvDOMNode* c = cur ? cur->FindChild(AName) : nullptr;
  if (!c) return false;
  const auto isText = [](const TQvDOMNode* AN) { return AN->NodeType() == TEXT_NODE || AN->NodeType() == CDATA_SECTION_NODE; };
  switch (c->NodeType()) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case PROCESSING_INSTRUCTION_NODE:
      AText = c->NodeValue();  // a node that is its own text, as ReadElement reads it
      return true;
    default:
      break;
  }
  // Comments and elements between the texts are passed over: <a>x<!--c--></a> gives a view of "x",
  // while <a>x<!--c-->y</a> has two pieces and answers False. AText is assigned only after the
  // loop, so it is still empty in that case.
  const TQvDOMNode* only = nullptr;
  for (const TQvDOMNode* n = c->FirstChild(); n; n = n->NextSibling()) {
    if (!isText(n)) continue;
    if (only) return false;
    only = n;
  }
  // A child without text leaves AText empty and still answers True, which tells it apart from a
  // missing child.
  if (only) AText = only->NodeValue();
  return true;
}

bool TQvXMLDOMDocument::HasSubElements() {
  TQvDOMNode* cur = CurrentNode();
  // Any child node counts, so an element holding nothing but text answers True.
  return cur && cur->FirstChild();
}

bool TQvXMLDOMDocument::HasDefaultNamespace(TQvDOMNode* ANode) {
  // The climb ends at the document node, which is no element, or at the top of a subtree that was
  // taken out.
  for (TQvDOMNode* n = ANode ? ANode : CurrentNode(); n && n->NodeType() == ELEMENT_NODE; n = n->ParentNode()) {
    if (QRLCustomXmlFunc::IsPrefixed(n->NodeName())) return false;
    for (TQvDOMNode* a = n->FirstAttribute(); a; a = a->NextSibling())
      if (a->NodeName() == u"xmlns") return true;
  }
  return false;
}

bool TQvXMLDOMDocument::FindElement(const vcl::String& AElementName, bool ARecursive, vcl::Integer APosition) {
  TQvDOMNode* top = CurrentNode();
  if (!top || !top->FirstChild()) return false;
  // Matches still to pass, counted from 1. For <a><x/><b><x/></b></a> with the cursor on a,
  // ARecursive and position 2, the first x brings it to 1 and the x inside b to 0, where the
  // cursor goes. Without ARecursive the same search answers False.
  vcl::Integer count = APosition;
  TQvDOMNode* n = top->FirstChild();
  while (n) {
    if (XmlSameNameCI(n->NodeName(), AElementName)) --count;
    if (count == 0) {
      FNode = n;
      return true;
    }
    // A match that was counted but not taken is entered as well, so equal names nested in each
    // other are all counted.
    if (ARecursive && n->NodeType() != TEXT_NODE && n->FirstChild()) {
      n = n->FirstChild();
      continue;
    }
    while (n != top && !n->NextSibling()) n = n->ParentNode();
    // Back at the start node everything has been visited. The cursor is written only on success,
    // so a failed search leaves it in place.
    if (n == top) break;
    n = n->NextSibling();
  }
  return false;
}

bool TQvXMLDOMDocument::NextElement() {
  TQvDOMNode* cur = CurrentNode();
  // Siblings of every type count, so the cursor may come to stand on a text or a comment.
  if (!cur || !cur->NextSibling()) return false;
  FNode = cur->NextSibling();
  return true;
}

bool TQvXMLDOMDocument::PreviousElement() {
  TQvDOMNode* cur = CurrentNode();
  if (!cur || !cur->PreviousSibling()) return false;
  FNode = cur->PreviousSibling();
  return true;
}

vcl::String TQvXMLDOMDocument::GetPath() {
  TQvDOMNode* root = FXMLDocument ? FXMLDocument->DocumentElement() : nullptr;
  // Gathered from the cursor upwards and joined in reverse. For <R><Row/><Row><Id/></Row></R> with
  // the cursor on Id the pieces are "\Id[1]" and "\Row[2]", giving "\Row[2]\Id[1]". On the
  // document element the path is empty.
  std::vector<vcl::String> pieces;
  for (TQvDOMNode* n = CurrentNode(); n && n != root && n->NodeType() != DOCUMENT_NODE; n = n->ParentNode()) {
    vcl::Integer index = 1;
    for (TQvDOMNode* p = n->PreviousSibling(); p; p = p->PreviousSibling())
      if (p->NodeType() == ELEMENT_NODE && p->NodeName() == n->NodeName()) ++index;
    pieces.push_back(u"\\" + n->NodeName() + u"[" + vcl::IntToStr(index) + u"]");
  }
  vcl::String path;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) path += *it;
  return path;
}

vcl::String TQvXMLDOMDocument::GetFileName() {
  vcl::String s = Doc().GetDocTypeSystemId();
  const size_t p = s.find_first_of(u":/");
  if (p != vcl::String::npos) {
    size_t e = p;
    while (e < s.size() && (s[e] == u':' || s[e] == u'/')) ++e;
    s.erase(0, e);
  }
  for (char16_t& c : s)
    if (c == u'/') c = u'\\';
  return s;
}

// ---- building ----

void TQvXMLDOMDocument::CreateChildElement(const vcl::String& AName) {
  IQRLXMLDocument& doc = Doc();
  TQvDOMNode* cur = AppendTarget();
  VCL_ASSERT(cur != nullptr && InDocument(cur));
  TQvDOMNode* child = nullptr;
  if (QRLCustomXmlFunc::IsPrefixed(AName)) {
    const vcl::String prefix = QRLCustomXmlFunc::ExtractPrefix(AName);
    vcl::String uri;
    // The prefix is looked up from the parent before the child exists, so an undeclared one raises
    // with the tree and the cursor unchanged.
    if (!doc.LookupNamespaceURI(cur, prefix, uri))
      vcl::AssertFailed(vcl::Format(u"Undeclared namespace prefix \"%s\" while creating child element by "
                                    u"TQvXMLDOMDocument.",
                                    {prefix}),
                        __FILE__, __LINE__);
    child = doc.AppendChild(cur, doc.CreateElement(AName, uri));
  } else if (HasDefaultNamespace(cur)) {
    child = doc.AppendChild(cur, doc.CreateNode(ELEMENT_NODE, AName, {}));
  } else {
    child = doc.AppendChild(cur, doc.CreateElement(AName, {}));
  }
  // The cursor goes down with each call, so calls in a row nest; OpenParent in between makes
  // siblings.
  FNode = child;
}

void TQvXMLDOMDocument::CreateChildTextNode(const vcl::String& AText) {
  IQRLXMLDocument& doc = Doc();
  // CurrentNode and not AppendTarget, because the element's children are read below.
  TQvDOMNode* cur = CurrentNode();
  if (!cur || cur->NodeType() != ELEMENT_NODE || !InDocument(cur))
    vcl::AssertFailed(u"Assertion failure", __FILE__, __LINE__);
  doc.SetText(cur, AText);
  if (!cur->FirstChild() || cur->FirstChild()->NodeType() != TEXT_NODE)
    vcl::AssertFailed(u"Assertion failure", __FILE__, __LINE__);
  // The cursor now stands on the text, not on the element; call OpenParent before adding anything
  // beside it.
  FNode = cur->FirstChild();
}

void TQvXMLDOMDocument::AddChildElementWithText(const vcl::String& AName, vcl::StringView AText) {
  IQRLXMLDocument& doc = Doc();
  // AppendTarget completes no held-back texts, so adding many such children in a row does not
  // force a pass over them.
  TQvDOMNode* cur = AppendTarget();
  VCL_ASSERT(cur != nullptr && InDocument(cur));
  doc.AppendElementWithText(cur, AName, AText);
}

const TQvDOMName* TQvXMLDOMDocument::ElementName(const vcl::String& AName) { return Doc().ElementName(AName); }

void TQvXMLDOMDocument::AddChildElementWithTexts(const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                                 const vcl::StringView* ATexts, size_t ACount) {
  IQRLXMLDocument& doc = Doc();
  TQvDOMNode* cur = AppendTarget();
  VCL_ASSERT(cur != nullptr && AName != nullptr && InDocument(cur));
  // The short way skips the climb through the ancestors that CreateChildElement makes for each
  // element. A prefixed name goes the long way, where its prefix is looked up and refused if
  // undeclared.
  if (!doc.MayDeclareNamespaces() && !AName->Prefixed) {
    // No namespace is in scope anywhere: CreateChildElement would make a plain element.
    doc.AppendElementWithTexts(cur, AName, ANames, ATexts, ACount);
    // Turns a null cursor into the explicit node, as the long way below does, so both leave the
    // same state.
    FNode = cur;
    return;
  }
  CreateChildElement(AName->Name);
  // CreateChildElement has just moved the cursor to the new element, and this is how it is handed
  // back.
  TQvDOMNode* const element = FNode;
  // Put back before the texts are added, so the cursor is on its node again even when adding one
  // raises.
  FNode = cur;  // where OpenParent takes the cursor back to
  doc.AppendElementsWithText(element, ANames, ATexts, ACount);
}

void TQvXMLDOMDocument::AddComment(const vcl::String& AComment) {
  IQRLXMLDocument& doc = Doc();
  TQvDOMNode* cur = CurrentNode();
  VCL_ASSERT(cur != nullptr && InDocument(cur));
  doc.AppendChild(cur, doc.CreateNode(COMMENT_NODE, {}, AComment));
}

void TQvXMLDOMDocument::AddCData(const vcl::String& ACData) {
  IQRLXMLDocument& doc = Doc();
  TQvDOMNode* cur = CurrentNode();
  VCL_ASSERT(cur != nullptr && InDocument(cur));
  doc.AppendChild(cur, doc.CreateNode(CDATA_SECTION_NODE, {}, ACData));
}

void TQvXMLDOMDocument::ClearChildElements() {
  IQRLXMLDocument& doc = Doc();
  // Only children go; the attributes of the element stay.
  TQvDOMNode* cur = CurrentNode();
  while (cur && cur->FirstChild()) doc.RemoveChild(cur, cur->FirstChild());
}

void TQvXMLDOMDocument::SetAttributeValue(const vcl::String& AName, const vcl::String& AValue) {
  IQRLXMLDocument& doc = Doc();
  TQvDOMNode* cur = CurrentNode();
  // On a node that is no element the call does nothing, whereas the methods that add children
  // raise.
  if (!cur || cur->NodeType() != ELEMENT_NODE) return;
  VCL_ASSERT(InDocument(cur));
  // The loop runs on past a match so that the last one wins. Only its value changes: setting "ID"
  // on an element with "Id" keeps the spelling "Id".
  TQvDOMNode* last = nullptr;
  for (TQvDOMNode* a = cur->FirstAttribute(); a; a = a->NextSibling())
    if (XmlSameNameCI(a->NodeName(), AName)) last = a;
  // The value is kept as given; the writer escapes it (once).
  if (last) doc.SetText(last, AValue);
  else doc.AddAttributeNode(cur, doc.CreateNode(ATTRIBUTE_NODE, AName, AValue));
}

// ---- declaration ----

vcl::String TQvXMLDOMDocument::GetEncoding() { return Doc().GetEncoding(); }

void TQvXMLDOMDocument::SetEncoding(const vcl::String& AValue) { Doc().SetEncoding(AValue); }

vcl::String TQvXMLDOMDocument::GetXMLEncodingName(vcl::Integer AEncodingCodePage) {
  for (const TEncodingRow& r : kEncodings)
    if (r.CodePage == AEncodingCodePage) return r.Name;
  // Raises, so no value has to be returned after it.
  vcl::AssertFailed(u"Not supported encoding code page by TQvXMLDOMDocument.", __FILE__, __LINE__);
}

vcl::Integer TQvXMLDOMDocument::GetXMLEncodingCodePage(const vcl::String& AEncodingName) {
  for (const TEncodingRow& r : kEncodings)
    if (vcl::SameText(r.Name, AEncodingName)) return r.CodePage;
  vcl::AssertFailed(u"Not supported encoding encoding name by TQvXMLDOMDocument.", __FILE__, __LINE__);
}

vcl::Integer TQvXMLDOMDocument::GetStandalone() {
  const vcl::String s = vcl::LowerCase(Doc().GetStandalone());
  if (s == u"yes") return 0;
  if (s == u"no") return 1;
  return 2;
}

void TQvXMLDOMDocument::SetStandalone(vcl::Integer AValue) {
  // The reverse of GetStandalone: any value but 0 and 1 stores the empty text, which reads back as
  // 2.
  Doc().SetStandalone(AValue == 0 ? u"yes" : AValue == 1 ? u"no" : u"");
}

// ---- typed values of child elements ----

bool TQvXMLDOMDocument::WriteElement(const vcl::String& AName, const vcl::String& AText) {
  TQvDOMNode* cur = CurrentNode();
  TQvDOMNode* c = cur ? cur->FindChild(AName) : nullptr;
  if (!c) return false;
  // Checked only once the child is found: a missing child answers False without raising, even
  // outside the document.
  VCL_ASSERT(InDocument(cur));
  IQRLXMLDocument& doc = Doc();
  if (c->NodeType() == TEXT_NODE) {
    doc.SetText(c, AText);
  } else if (c->NodeType() == ELEMENT_NODE && !c->FirstChild()) {
    // An element that holds nothing (an empty value, as it loads back) takes the text as its own.
    doc.SetText(c, AText);
  } else {
    // Elements between the texts are kept: writing "z" into <a>x<b/>y</a> gives <a>z<b/>z</a>.
    for (TQvDOMNode* t = c->FirstChild(); t; t = t->NextSibling())
      if (t->NodeType() == TEXT_NODE) doc.SetText(t, AText);
  }
  return true;
}

void TQvXMLDOMDocument::WriteAsFloat(const vcl::String& AElementName, vcl::Extended AValue) {
  // The answer of WriteElement is dropped here and in the three writers below: they change a child
  // that is there and do nothing when it is missing, so create it first.
  WriteElement(AElementName, vcl::FloatToStr(AValue));
}

void TQvXMLDOMDocument::WriteAsString(const vcl::String& AElementName, const vcl::String& AValue) {
  WriteElement(AElementName, AValue);
}

void TQvXMLDOMDocument::WriteAsInteger(const vcl::String& AElementName, vcl::Integer AValue) {
  WriteElement(AElementName, vcl::IntToStr(AValue));
}

void TQvXMLDOMDocument::WriteAsDate(const vcl::String& AElementName, vcl::TDateTime AValue) {
  WriteElement(AElementName, core::DateToYYYYMMDD(AValue));
}

vcl::Extended TQvXMLDOMDocument::ReadAsFloat(const vcl::String& AElementName, vcl::Extended ADefaultValue) {
  vcl::String t;
  // The default stands for a missing child only. One that is there but empty goes to the
  // conversion, here and in the other typed readers.
  return ReadElement(AElementName, t) ? core::StrToFloatDot(t) : ADefaultValue;
}

vcl::String TQvXMLDOMDocument::ReadAsString(const vcl::String& AElementName, const vcl::String& ADefaultValue) {
  vcl::String t;
  return ReadElement(AElementName, t) ? t : ADefaultValue;
}

vcl::Integer TQvXMLDOMDocument::ReadAsInteger(const vcl::String& AElementName, vcl::Integer ADefaultValue) {
  vcl::String t;
  // Text that is no integer gives 0, not the default: with a default of 5, <N>abc</N> reads as 0
  // and a missing N as 5.
  return ReadElement(AElementName, t) ? vcl::StrToIntDef(t, 0) : ADefaultValue;
}

vcl::TDateTime TQvXMLDOMDocument::ReadAsDateTime(const vcl::String& AElementName, vcl::TDateTime ADefaultValue) {
  vcl::String t;
  return ReadElement(AElementName, t) ? core::YYYYMMDDToDate(t) : ADefaultValue;
}

bool TQvXMLDOMDocument::ReadAsBoolean(const vcl::String& AElementName, bool ADefaultValue) {
  vcl::String t;
  return ReadElement(AElementName, t) ? core::StrToBoolAN(t) : ADefaultValue;
}

// ---- CFxXML ----

vcl::String CFxXML::EscapeDelimiters(const vcl::String& AText) {
  if (AText.find_first_of(u"<>&\"'") == vcl::String::npos) return AText;
  vcl::String s;
  s.reserve(AText.size() + 16);
  // One pass over the input, so the '&' of an inserted reference is not escaped again: a<b&c
  // becomes a&lt;b&amp;c. Text that is already escaped is escaped once more, so do not pass the
  // result to SetAttributeValue, whose value the writer escapes itself.
  for (char16_t c : AText) {
    switch (c) {
      case u'<': s += u"&lt;"; break;
      case u'>': s += u"&gt;"; break;
      case u'&': s += u"&amp;"; break;
      case u'"': s += u"&quot;"; break;
      case u'\'': s += u"&apos;"; break;
      default: s += c; break;
    }
  }
  return s;
}

vcl::IPtr<IQvXMLDOMDocument> CFxXML::GetXMLFromPath(const vcl::IPtr<IQvXMLDOMDocument>& ADocument,
                                                    const vcl::String& APath) {
  if (!ADocument) return nullptr;
  // The walk moves the clone's cursor, so ADocument stays where it stands. It starts at that
  // cursor and not at the document element.
  vcl::IPtr<IQvXMLDOMDocument> d = ADocument->Clone();
  bool any = false;
  size_t start = 0;
  // With "a/b" the pieces end at 1 and 3, and start becomes 4, past the size of 3, which ends the
  // loop. Empty pieces are skipped, so "/a//b/" leads to the same node as "a/b".
  while (start <= APath.size()) {
    size_t end = APath.find(u'/', start);
    if (end == vcl::String::npos) end = APath.size();
    const vcl::String name = APath.substr(start, end - start);
    if (!name.empty()) {
      if (!d->OpenElement(name)) return nullptr;
      any = true;
    }
    start = end + 1;
  }
  // A path such as "" or "/" has no name to follow and gives null rather than a clone on the
  // starting node.
  return any ? d : nullptr;
}

vcl::String CFxXML::GetStringFromPath(const vcl::IPtr<IQvXMLDOMDocument>& ADocument, const vcl::String& APath,
                                      const vcl::String& ADefault, bool ADefaultWhenEmpty, bool AGetAttribute,
                                      const vcl::String& AAttributeName) {
  vcl::IPtr<IQvXMLDOMDocument> d = GetXMLFromPath(ADocument, APath);
  // Covers a null ADocument as well as a path that leads nowhere.
  if (!d) return ADefault;
  // A missing attribute reads as empty, the same as an empty one; only ADefaultWhenEmpty turns
  // either into ADefault.
  const vcl::String s = AGetAttribute ? d->GetAttributeValue(AAttributeName) : d->GetElementText();
  if (ADefaultWhenEmpty && core::CFxString::IsBlank(s)) return ADefault;
  return s;
}

}  // namespace data
