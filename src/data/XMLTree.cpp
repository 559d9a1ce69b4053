// The XML tree: the document, its cursor, the loader over expat and the writer.
#include "data/XMLTree.h"

#include <unordered_set>
#include <utility>

#include "base/Format.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "data/DataTexts.h"
#include "data/XMLEscape.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

// Names and texts end at a NUL character, as zero-terminated texts do.
vcl::String ZStr(vcl::StringView AS) {
  // The text is cut at the first NUL: "ab", NUL, "cd" gives "ab", and a leading NUL gives an empty
  // string.
  const size_t p = AS.find(u'\0');
  return vcl::String(p == vcl::StringView::npos ? AS : AS.substr(0, p));
}

// Shared by the element and attribute lookups, so "Item" finds "item". The writer's check for
// repeated attributes compares exactly instead.
bool TreeSameName(vcl::StringView AA, vcl::StringView AB) noexcept { return vcl::SameText(AA, AB); }

// Blank means that no character lies above the space, so control characters count as blank too. An
// empty text is blank as well, which is how the path walks notice that no token is left.
bool IsBlankText(const vcl::String& AS) noexcept {
  for (char16_t c : AS)
    if (c > u' ') return false;
  return true;
}

// Links a new attribute in at the tail, which keeps the attributes in document order. The
// attribute must not be in a list yet, because both its links are overwritten.
void AppendAttribute(TQvXMLElement* AE, TQvXMLAttribute* AA) {
  AA->Prev = AE->AttribsTail;
  AA->Next = nullptr;
  if (AE->AttribsTail) AE->AttribsTail->Next = AA;
  else AE->AttribsHead = AA;
  AE->AttribsTail = AA;
}

// The writer's filter for an output encoding (none: UTF-16): a character an XML document cannot
// carry is written as a blank, so that the tree always reads back (values are data of the platform's
// objects, and a save must not fail for one stray control character in them); a character an 8-bit
// output encoding lacks is written as a character reference, so that nothing is lost.
xmlwrite::TCharFilter WriterFilter(const vcl::TEncoding* AEncoding) {
  // Code pages 65001, 1200 and 1201 are UTF-8 and the two byte orders of UTF-16. They can hold
  // every character, so the filter gets no encoding to test against.
  const bool unicode = !AEncoding || AEncoding->CodePage() == 65001 || AEncoding->CodePage() == 1200 ||
                       AEncoding->CodePage() == 1201;
  return xmlwrite::TCharFilter(unicode ? nullptr : AEncoding, xmlwrite::TNonXml::Replace);
}

// Texts and attribute values: & < > " ' escaped, the rest as the filter says. In attribute values
// tab, CR and LF are references too: a reader turns them into blanks where they stand as they are.
void Escape(vcl::String& AOut, vcl::StringView AS, xmlwrite::TCharFilter& AFilter, bool AAttribute = false) {
  xmlwrite::AppendEscaped(AOut, AS, AAttribute ? xmlwrite::TEscape::ValueAttribute : xmlwrite::TEscape::Value,
                          AFilter);
}

}  // namespace

EQvXMLTree::EQvXMLTree(const vcl::String& AMessage) : core::QvError(kXMLTreeErrorCode, AMessage, core::esSerious) {}

// ---- life cycle ----

TQvXMLTree::TQvXMLTree() : FExpatLib(std::make_unique<TQvExpatLibrary>()), FRoot(new TQvXMLTreeRoot) {
  // The new tree is the first sharer. It is listed in Trees like any clone, so the loops over
  // Trees that repair cursors reach the calling tree as well.
  FRoot->RefCount = 1;
  FRoot->Trees.push_back(this);
}

TQvXMLTree::~TQvXMLTree() { Release(); }

// Undoes one registration: the tree leaves Trees, the count drops, and the last sharer frees the
// elements and then the root. FRoot becomes null, so a second call does nothing.
void TQvXMLTree::Release() {
  if (!FRoot) return;
  std::erase(FRoot->Trees, this);
  if (--FRoot->RefCount == 0) {
    // The nodes go back to pools that live inside the root, so this has to come before the root is
    // deleted.
    if (FRoot->Element) FreeSubtree(FRoot->Element);
    delete FRoot;  // the storage goes with it
  }
  FRoot = nullptr;
}

std::unique_ptr<TQvXMLTree> TQvXMLTree::Clone() const {
  auto c = std::make_unique<TQvXMLTree>();
  // The constructor has given the clone an empty document of its own. It must be released before
  // FRoot is overwritten, or that root would leak.
  c->Release();
  c->FRoot = FRoot;
  // The count and the entry in Trees belong together: Release takes back both, and a clone missing
  // from Trees would keep a dangling cursor after a deletion.
  ++FRoot->RefCount;
  FRoot->Trees.push_back(c.get());
  c->FCurrentElement = FCurrentElement;
  c->FCurrentAttribute = FCurrentAttribute;
  c->FDocumentEncoding = FDocumentEncoding;
  c->FIndented = FIndented;
  c->FReadBufferSize = FReadBufferSize;
  return c;
}

void TQvXMLTree::Clear() {
  if (FRoot->Element) {
    // The root pointer is emptied before the nodes are freed, so the shared document does not
    // point at elements already given back.
    TQvXMLElement* e = std::exchange(FRoot->Element, nullptr);
    FreeSubtree(e);
  }
  // The old cursors point at freed nodes here, which is fine because MoveTo(nullptr) overwrites
  // them without reading them. Bookmarks stay on their stacks and are refused later by their
  // generation.
  for (TQvXMLTree* t : FRoot->Trees) t->MoveTo(nullptr);
  // Only this tree's encoding is reset; the trees sharing the document keep theirs.
  FDocumentEncoding = u"UTF-16";
}

void TQvXMLTree::FreeAttributes(TQvXMLElement* AE) {
  TQvXMLAttribute* a = AE->AttribsHead;
  while (a) {
    // The link is read first, since the node must not be touched once the pool has it back.
    TQvXMLAttribute* next = a->Next;
    FRoot->Attributes.Delete(a);
    a = next;
  }
  AE->AttribsHead = AE->AttribsTail = nullptr;
}

// Frees an element already taken out of the tree, with its subtree, without recursion: always the
// deepest first child goes first.
void TQvXMLTree::FreeSubtree(TQvXMLElement* ATop) {
  // For a top R with children A and B, where A holds A1, the order is A1, A, B, and R after the
  // loop. Deep documents therefore cannot exhaust the call stack.
  TQvXMLElement* n = ATop;
  for (;;) {
    while (n->FirstChild) n = n->FirstChild;
    if (n == ATop) break;
    TQvXMLElement* parent = n->Parent;
    // Taking the freed child off the front of the parent's list lets the parent look childless
    // once its last child has gone. Without this the descent would run into freed nodes.
    parent->FirstChild = n->NextSibling;
    if (!parent->FirstChild) parent->LastChild = nullptr;
    // Both links are read before the node is deleted. With no sibling left the walk returns to the
    // parent, which is by then a leaf itself.
    TQvXMLElement* next = n->NextSibling ? n->NextSibling : parent;
    FreeAttributes(n);
    FRoot->Elements.Delete(n);
    n = next;
  }
  FreeAttributes(ATop);
  FRoot->Elements.Delete(ATop);
}

// Every tree sharing the document whose cursor stands in the subtree goes to the subtree's parent
// (none for the root), as the tree deleting it would with DeleteElement.
void TQvXMLTree::DeleteSubtree(TQvXMLElement* AE) {
  // Cursors are moved before anything is unlinked or freed, because the test climbs the Parent
  // links from each cursor. A cursor deep inside the subtree is found the same way as one standing
  // on its top.
  for (TQvXMLTree* t : FRoot->Trees)
    for (const TQvXMLElement* e = t->FCurrentElement; e; e = e->Parent)
      if (e == AE) {
        t->MoveTo(AE->Parent);
        break;
      }
  // The root has no parent or siblings to unlink from, so the document's own pointer is cleared
  // instead.
  if (AE == FRoot->Element) FRoot->Element = nullptr;
  else Unlink(AE);
  FreeSubtree(AE);
}

// ---- links ----

void TQvXMLTree::MoveTo(TQvXMLElement* AE) {
  FCurrentElement = AE;
  // Arriving at an element makes its first attribute current, or none if it has none. This also
  // happens when AE is already the current element, so a caller that wants another attribute must
  // set it after this call.
  FCurrentAttribute = AE ? AE->AttribsHead : nullptr;
}

// The element comes from the shared pool but is not linked anywhere yet. The caller must make it
// the root or pass it to InsertBefore.
TQvXMLElement* TQvXMLTree::NewElement(const vcl::String& AName) {
  TQvXMLElement* e = FRoot->Elements.New();
  if (!AName.empty()) e->Name = ZStr(AName);
  return e;
}

TQvXMLElement* TQvXMLTree::FindChild(const TQvXMLElement* AP, vcl::StringView AName) {
  // A null parent counts as having no children, which lets callers pass FCurrentElement without
  // testing it first.
  if (!AP) return nullptr;
  for (TQvXMLElement* c = AP->FirstChild; c; c = c->NextSibling)
    if (TreeSameName(c->Name, AName)) return c;
  return nullptr;
}

TQvXMLAttribute* TQvXMLTree::FindAttribute(const TQvXMLElement* AE, vcl::StringView AName) {
  if (!AE) return nullptr;
  for (TQvXMLAttribute* a = AE->AttribsHead; a; a = a->Next)
    if (TreeSameName(a->Name, AName)) return a;
  return nullptr;
}

// Closes the gap between the neighbours, or moves the parent's FirstChild or LastChild when the
// element stood at an end. Parent is left set on purpose: the reordering methods read it
// afterwards to insert the element again.
void TQvXMLTree::Unlink(TQvXMLElement* AE) {
  TQvXMLElement* p = AE->Parent;
  if (AE->PrevSibling) AE->PrevSibling->NextSibling = AE->NextSibling;
  else if (p) p->FirstChild = AE->NextSibling;
  if (AE->NextSibling) AE->NextSibling->PrevSibling = AE->PrevSibling;
  else if (p) p->LastChild = AE->PrevSibling;
  AE->PrevSibling = AE->NextSibling = nullptr;
}

// Inserts AElement as a child of AParent before ABefore (nullptr: as the last child).
void TQvXMLTree::InsertBefore(TQvXMLElement* AP, TQvXMLElement* AE, TQvXMLElement* ABefore) {
  // The element must be unlinked, and ABefore must be a child of AP. Inserting X before B in A, B
  // sets X's neighbours to A and B, then A's next and B's previous link to X.
  AE->Parent = AP;
  AE->NextSibling = ABefore;
  AE->PrevSibling = ABefore ? ABefore->PrevSibling : AP->LastChild;
  if (AE->PrevSibling) AE->PrevSibling->NextSibling = AE;
  else AP->FirstChild = AE;
  if (ABefore) ABefore->PrevSibling = AE;
  else AP->LastChild = AE;
}

// ---- movement ----

bool TQvXMLTree::GoToRootElement() {
  if (!FRoot->Element) return false;
  MoveTo(FRoot->Element);
  return true;
}

// Climbs on a local pointer, so asking for more levels than there are answers false and leaves the
// cursor alone. With a level of 0 or less it answers true and keeps the current attribute too, as
// MoveTo is not called.
bool TQvXMLTree::GoToParentElement(vcl::Integer ALevel) {
  if (!FCurrentElement) return false;
  TQvXMLElement* e = FCurrentElement;
  for (vcl::Integer i = 0; i < ALevel; ++i) {
    e = e->Parent;
    if (!e) return false;
  }
  if (e != FCurrentElement) MoveTo(e);
  return true;
}

bool TQvXMLTree::GoToFirstChildElement() {
  if (!FCurrentElement || !FCurrentElement->FirstChild) return false;
  MoveTo(FCurrentElement->FirstChild);
  return true;
}

bool TQvXMLTree::GoToLastChildElement() {
  if (!FCurrentElement || !FCurrentElement->LastChild) return false;
  MoveTo(FCurrentElement->LastChild);
  return true;
}

bool TQvXMLTree::GoToNextSiblingElement() {
  if (!FCurrentElement || !FCurrentElement->NextSibling) return false;
  MoveTo(FCurrentElement->NextSibling);
  return true;
}

bool TQvXMLTree::GoToPreviousSiblingElement() {
  if (!FCurrentElement || !FCurrentElement->PrevSibling) return false;
  MoveTo(FCurrentElement->PrevSibling);
  return true;
}

bool TQvXMLTree::GoToChildElement(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(FCurrentElement, AName);
  if (!c) return false;
  MoveTo(c);
  return true;
}

bool TQvXMLTree::GoToSiblingElement(const vcl::String& AName) {
  if (!FCurrentElement) return false;
  // The root has no siblings, so calling this on it is a usage error and not a plain false.
  VCL_ASSERT(FCurrentElement->Parent != nullptr);
  // The search starts at the parent's first child, not at the cursor. It can find an earlier
  // sibling or the current element itself.
  TQvXMLElement* c = FindChild(FCurrentElement->Parent, AName);
  if (!c) return false;
  MoveTo(c);
  return true;
}

// ---- creation ----

void TQvXMLTree::NewRootElement(const vcl::String& AName) {
  // A document has one root, and replacing the pointer would lose the old subtree, so Clear or
  // DeleteElement has to come first.
  VCL_ASSERT_MSG(FRoot->Element == nullptr, u"Root element exists");
  FRoot->Element = NewElement(AName);
  MoveTo(FRoot->Element);
}

void TQvXMLTree::NewChildElement(const vcl::String& AName) {
  VCL_ASSERT_MSG(FCurrentElement != nullptr, u"No element exists");
  TQvXMLElement* e = NewElement(AName);
  InsertBefore(FCurrentElement, e, nullptr);
  MoveTo(e);
}

void TQvXMLTree::NewSiblingElement(const vcl::String& AName) {
  VCL_ASSERT_MSG(FCurrentElement != nullptr, u"No element exists");
  VCL_ASSERT_MSG(FCurrentElement->Parent != nullptr, u"Cannot create sibling for root element");
  TQvXMLElement* e = NewElement(AName);
  // The new element goes directly after the current one, not to the end: a sibling made while on A
  // in A, B gives A, new, B.
  InsertBefore(FCurrentElement->Parent, e, FCurrentElement->NextSibling);
  MoveTo(e);
}

void TQvXMLTree::NewChildElementBefore(const vcl::String& ABeforeElement, const vcl::String& AName) {
  VCL_ASSERT_MSG(FCurrentElement != nullptr, u"No element exists");
  // If no child has that name, before is null and InsertBefore appends the new element as the last
  // child.
  TQvXMLElement* before = FindChild(FCurrentElement, ABeforeElement);
  TQvXMLElement* e = NewElement(AName);
  InsertBefore(FCurrentElement, e, before);
  MoveTo(e);
}

void TQvXMLTree::IncludeElement(const vcl::String& AName, const vcl::String& AText) {
  TQvXMLElement* start = FCurrentElement;
  NewChildElement(AName);
  if (!AText.empty()) FCurrentElement->Text = ZStr(AText);
  // The cursor returns to the starting element, but MoveTo makes its first attribute current,
  // whichever one was current before.
  MoveTo(start);
}

void TQvXMLTree::EnsureChildElementExists(const vcl::String& AName, const vcl::String& AText) {
  VCL_ASSERT(FCurrentElement != nullptr);
  // A child that already exists keeps its text; AText is used only for a child created here.
  if (!FindChild(FCurrentElement, AName)) IncludeElement(AName, AText);
}

// ---- deletion ----

void TQvXMLTree::DeleteElement() {
  VCL_ASSERT(FCurrentElement != nullptr);
  TQvXMLElement* e = FCurrentElement;
  // The parent is read now because the element is freed by the next call. For the root it is null,
  // which leaves the cursor empty.
  TQvXMLElement* parent = e->Parent;
  DeleteSubtree(e);
  MoveTo(parent);
}

bool TQvXMLTree::DeleteFirstChild() {
  if (!FCurrentElement || !FCurrentElement->FirstChild) return false;
  // The cursor stands outside the deleted subtree, so this tree keeps both its current element and
  // its current attribute.
  DeleteSubtree(FCurrentElement->FirstChild);
  return true;
}

bool TQvXMLTree::DeleteLastChild() {
  if (!FCurrentElement || !FCurrentElement->LastChild) return false;
  DeleteSubtree(FCurrentElement->LastChild);
  return true;
}

bool TQvXMLTree::DeleteNextSibling() {
  if (!FCurrentElement || !FCurrentElement->NextSibling) return false;
  DeleteSubtree(FCurrentElement->NextSibling);
  return true;
}

bool TQvXMLTree::DeletePreviousSibling() {
  if (!FCurrentElement || !FCurrentElement->PrevSibling) return false;
  DeleteSubtree(FCurrentElement->PrevSibling);
  return true;
}

// Only the first matching child goes. Further children of the same name need further calls, until
// the answer is false.
bool TQvXMLTree::DeleteChildElement(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(FCurrentElement, AName);
  if (!c) return false;
  DeleteSubtree(c);
  return true;
}

// ---- reordering ----

bool TQvXMLTree::MoveForth(TQvXMLElement* AE) {
  if (!AE || !AE->PrevSibling || !AE->Parent) return false;
  TQvXMLElement* before = AE->PrevSibling;
  Unlink(AE);
  InsertBefore(AE->Parent, AE, before);
  return true;
}

// Swaps the element with its next sibling, towards the end. For A in A, B, C, after is B and the
// element goes before C, giving B, A, C; if B were last, the null would mean append.
bool TQvXMLTree::MoveBack(TQvXMLElement* AE) {
  if (!AE || !AE->NextSibling || !AE->Parent) return false;
  TQvXMLElement* after = AE->NextSibling;
  Unlink(AE);
  InsertBefore(AE->Parent, AE, after->NextSibling);
  return true;
}

bool TQvXMLTree::MoveToBeginning(TQvXMLElement* AE) {
  // An element that is already first answers false. This also ensures that FirstChild, read below,
  // is another element and not the one being moved.
  if (!AE || !AE->Parent || !AE->PrevSibling) return false;
  Unlink(AE);
  InsertBefore(AE->Parent, AE, AE->Parent->FirstChild);
  return true;
}

bool TQvXMLTree::MoveToEnd(TQvXMLElement* AE) {
  if (!AE || !AE->Parent || !AE->NextSibling) return false;
  Unlink(AE);
  InsertBefore(AE->Parent, AE, nullptr);
  return true;
}

// Only links change and the element keeps its address, so the cursor and any bookmark on it stay
// valid after a move.
bool TQvXMLTree::MoveElementForth() { return MoveForth(FCurrentElement); }
bool TQvXMLTree::MoveElementBack() { return MoveBack(FCurrentElement); }
bool TQvXMLTree::MoveElementToBeginning() { return MoveToBeginning(FCurrentElement); }
bool TQvXMLTree::MoveElementToEnd() { return MoveToEnd(FCurrentElement); }
bool TQvXMLTree::MoveChildElementForth(const vcl::String& AName) {
  // With no match, or no current element, FindChild gives null, which the mover answers with
  // false. The cursor stays on the parent.
  return MoveForth(FindChild(FCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementBack(const vcl::String& AName) {
  return MoveBack(FindChild(FCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementToBeginning(const vcl::String& AName) {
  return MoveToBeginning(FindChild(FCurrentElement, AName));
}
bool TQvXMLTree::MoveChildElementToEnd(const vcl::String& AName) {
  return MoveToEnd(FindChild(FCurrentElement, AName));
}

// ---- attributes ----

bool TQvXMLTree::GoToFirstAttribute() {
  if (!FCurrentElement || !FCurrentElement->AttribsHead) return false;
  FCurrentAttribute = FCurrentElement->AttribsHead;
  return true;
}

bool TQvXMLTree::GoToLastAttribute() {
  if (!FCurrentElement || !FCurrentElement->AttribsTail) return false;
  FCurrentAttribute = FCurrentElement->AttribsTail;
  return true;
}

bool TQvXMLTree::GoToNextAttribute() {
  // At the last attribute the answer is false and the cursor stays there. With no current
  // attribute it is false too, so a walk has to begin with GoToFirstAttribute.
  if (!FCurrentAttribute || !FCurrentAttribute->Next) return false;
  FCurrentAttribute = FCurrentAttribute->Next;
  return true;
}

bool TQvXMLTree::GoToPreviousAttribute() {
  if (!FCurrentAttribute || !FCurrentAttribute->Prev) return false;
  FCurrentAttribute = FCurrentAttribute->Prev;
  return true;
}

bool TQvXMLTree::GoToAttribute(const vcl::String& AName) {
  TQvXMLAttribute* a = FindAttribute(FCurrentElement, AName);
  if (!a) return false;
  FCurrentAttribute = a;
  return true;
}

// Appends without looking for the name, so a second attribute of the same name can arise.
// CheckAttributesOnce then refuses the element when it is written; use SetAttribute to replace a
// value.
void TQvXMLTree::AddAttribute(const vcl::String& AName, const vcl::String& AValue) {
  VCL_ASSERT_MSG(FCurrentElement != nullptr, u"No element exists");
  TQvXMLAttribute* a = FRoot->Attributes.New();
  a->Name = ZStr(AName);
  a->Value = ZStr(AValue);
  AppendAttribute(FCurrentElement, a);
  FCurrentAttribute = a;
}

void TQvXMLTree::SetAttribute(const vcl::String& AName, const vcl::String& AValue) {
  // Without a current element this does nothing, whereas AddAttribute asserts.
  if (!FCurrentElement) return;
  if (TQvXMLAttribute* a = FindAttribute(FCurrentElement, AName)) {
    // Only the value changes: setting "ID" on an element that has "id" keeps the spelling "id".
    // Neither branch moves the current attribute.
    a->Value = ZStr(AValue);
    return;
  }
  TQvXMLAttribute* a = FRoot->Attributes.New();
  a->Name = ZStr(AName);
  a->Value = ZStr(AValue);
  AppendAttribute(FCurrentElement, a);
}

vcl::String TQvXMLTree::GetAttribute(const vcl::String& AName) const {
  TQvXMLAttribute* a = FindAttribute(FCurrentElement, AName);
  // A missing attribute and one with an empty value both give an empty text; HasAttribute tells
  // them apart.
  return a ? a->Value : vcl::String();
}

bool TQvXMLTree::HasAttribute(const vcl::String& AName) const { return FindAttribute(FCurrentElement, AName); }

// Takes the attribute out of its element and frees it; a tree sharing the document that stood on it
// has no current attribute afterwards.
void TQvXMLTree::DeleteAttributeOf(TQvXMLElement* AE, TQvXMLAttribute* AA) {
  if (AA->Prev)
    AA->Prev->Next = AA->Next;
  else
    AE->AttribsHead = AA->Next;
  if (AA->Next)
    AA->Next->Prev = AA->Prev;
  else
    AE->AttribsTail = AA->Prev;
  // The current tree is in this list too. DeleteAttribute without a name therefore sets its new
  // position only after this call.
  for (TQvXMLTree* t : FRoot->Trees)
    if (t->FCurrentAttribute == AA) t->FCurrentAttribute = nullptr;
  FRoot->Attributes.Delete(AA);
}

bool TQvXMLTree::DeleteAttribute() {
  TQvXMLAttribute* a = FCurrentAttribute;
  if (!a || !FCurrentElement) return false;
  // The previous attribute becomes current, read before the node is freed. After deleting the
  // first one there is no current attribute, even if others follow.
  TQvXMLAttribute* prior = a->Prev;
  DeleteAttributeOf(FCurrentElement, a);
  FCurrentAttribute = prior;
  return true;
}

bool TQvXMLTree::DeleteAttribute(const vcl::String& AName) {
  TQvXMLAttribute* a = FindAttribute(FCurrentElement, AName);
  if (!a) return false;
  DeleteAttributeOf(FCurrentElement, a);
  return true;
}

// ---- texts of children ----

vcl::String TQvXMLTree::GetChildElementText(const vcl::String& AName) {
  TQvXMLElement* c = FindChild(FCurrentElement, AName);
  // The same error is raised when there is no current element at all, as FindChild then finds
  // nothing either.
  if (!c) throw EQvXMLTree(vcl::Format(SNestedElementNotFound, {AName}));
  return c->Text;
}

void TQvXMLTree::SetChildElementText(const vcl::String& AName, const vcl::String& AText) {
  TQvXMLElement* c = FindChild(FCurrentElement, AName);
  if (!c) throw EQvXMLTree(vcl::Format(SNestedElementNotFound, {AName}));
  c->Text = ZStr(AText);
}

vcl::String TQvXMLTree::GetChildElementTextDef(const vcl::String& AName, const vcl::String& ADefault) {
  TQvXMLElement* c = FindChild(FCurrentElement, AName);
  // The default stands in for a missing child only; a child with an empty text gives the empty
  // text.
  return c ? c->Text : ADefault;
}

// ---- bookmarks and paths ----

TQvXMLTreeBookmark TQvXMLTree::GetBookmark() const {
  TQvXMLTreeBookmark b{FCurrentElement, FCurrentAttribute};
  // The generations are noted beside the pointers because the pool may reuse a deleted node's
  // place, and the address alone would then look unchanged. An absent element or attribute keeps
  // 0.
  if (b.Element) b.ElementGeneration = FRoot->Elements.Generation(b.Element);
  if (b.Attribute) b.AttributeGeneration = FRoot->Attributes.Generation(b.Attribute);
  return b;
}

void TQvXMLTree::SetBookmark(const TQvXMLTreeBookmark& ABookmark) {
  // A bookmark without an element is accepted only while the document is empty.
  if (FRoot->Element) VCL_ASSERT(ABookmark.Element != nullptr);
  // Both generations are tested before anything moves, so a refused bookmark leaves the cursor
  // where it was.
  if ((ABookmark.Element && FRoot->Elements.Generation(ABookmark.Element) != ABookmark.ElementGeneration) ||
      (ABookmark.Attribute &&
       FRoot->Attributes.Generation(ABookmark.Attribute) != ABookmark.AttributeGeneration))
    throw vcl::EInvalidOperation(u"The bookmarked element or attribute of the XML tree was deleted");
  MoveTo(ABookmark.Element);
  // This must follow MoveTo, which would otherwise reset the current attribute to the element's
  // first.
  FCurrentAttribute = ABookmark.Attribute;
}

void TQvXMLTree::PushBookmark() { FBookmarkStack.push_back(GetBookmark()); }

void TQvXMLTree::PopBookmark() {
  VCL_ASSERT_MSG(!FBookmarkStack.empty(), u"Bookmark stack is empty");
  const TQvXMLTreeBookmark b = FBookmarkStack.back();
  // The bookmark leaves the stack before it is restored, so one that SetBookmark refuses is gone
  // as well and does not block those below it.
  FBookmarkStack.pop_back();
  SetBookmark(b);
}

vcl::String TQvXMLTree::GetElementPath(const vcl::String& ASeparator) {
  if (!FCurrentElement) return {};
  std::vector<const TQvXMLElement*> chain;
  // The climb collects the names from the cursor up, and the loop below reads them backwards. A
  // root "a" with the cursor on its child "b" and the separator "/" gives "/a/b".
  for (const TQvXMLElement* e = FCurrentElement; e; e = e->Parent) chain.push_back(e);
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
vcl::String NextToken(vcl::String& ARest, vcl::StringView ASeparators) {
  // ASeparators is a set of single characters, not one string: with "->" both "-" and ">"
  // separate. From "/a//b" with "/" the first call returns "a" and leaves "b"; when nothing is
  // left the token is empty.
  size_t b = 0;
  while (b < ARest.size() && ASeparators.find(ARest[b]) != vcl::StringView::npos) ++b;
  size_t e = b;
  while (e < ARest.size() && ASeparators.find(ARest[e]) == vcl::StringView::npos) ++e;
  vcl::String token = ARest.substr(b, e - b);
  while (e < ARest.size() && ASeparators.find(ARest[e]) != vcl::StringView::npos) ++e;
  ARest.erase(0, e);
  return token;
}

bool IsBlankToken(const vcl::String& AS) { return IsBlankText(AS); }

}  // namespace

bool TQvXMLTree::GoToElementPath(const vcl::String& APath, const vcl::String& ASeparator) {
  // The walk begins below the root, so the path does not name the root, unlike the result of
  // GetElementPath. In a root "a" the path "b/c" leads to c inside b.
  if (!FRoot->Element) return false;
  // The walk moves no cursor until it has found the whole path: a path not found leaves the cursor
  // where it was, also when it stood nowhere.
  TQvXMLElement* e = FRoot->Element;
  vcl::String rest = APath;
  for (;;) {
    const vcl::String token = NextToken(rest, ASeparator);
    // An empty token is the end of the path, so an empty path leads to the root. A token made of
    // blanks ends the walk too: "b/ /c" stops at b.
    if (IsBlankToken(token)) break;
    e = FindChild(e, token);
    if (!e) return false;
  }
  MoveTo(e);
  return true;
}

void TQvXMLTree::GoToElementPathEnsureExists(const vcl::String& APath, const vcl::String& ASeparator) {
  // An empty document is left empty; the root is not created from the path.
  if (!FRoot->Element) return;
  TQvXMLElement* e = FRoot->Element;
  vcl::String rest = APath;
  for (;;) {
    const vcl::String token = NextToken(rest, ASeparator);
    if (IsBlankToken(token)) break;
    TQvXMLElement* c = FindChild(e, token);
    if (!c) {
      // Each missing step is appended as a last child, and the walk goes on inside it. From there
      // on the remaining steps are all created, since a new element has no children.
      c = NewElement(token);
      InsertBefore(e, c, nullptr);
    }
    e = c;
  }
  MoveTo(e);
}

// ---- element properties ----

vcl::String TQvXMLTree::GetElementName() const { return FCurrentElement ? FCurrentElement->Name : vcl::String(); }

void TQvXMLTree::SetElementName(const vcl::String& AValue) {
  if (FCurrentElement) FCurrentElement->Name = ZStr(AValue);
}

vcl::String TQvXMLTree::GetElementText() const { return FCurrentElement ? FCurrentElement->Text : vcl::String(); }

void TQvXMLTree::SetElementText(const vcl::String& AValue) {
  if (FCurrentElement) FCurrentElement->Text = ZStr(AValue);
}

vcl::String TQvXMLTree::GetAttributeName() const {
  return FCurrentAttribute ? FCurrentAttribute->Name : vcl::String();
}

void TQvXMLTree::SetAttributeName(const vcl::String& AValue) {
  // Needs a current attribute, while the setters of the element's name and text do nothing without
  // an element.
  VCL_ASSERT(FCurrentAttribute != nullptr);
  FCurrentAttribute->Name = ZStr(AValue);
}

vcl::String TQvXMLTree::GetAttributeValue() const {
  return FCurrentAttribute ? FCurrentAttribute->Value : vcl::String();
}

void TQvXMLTree::SetAttributeValue(const vcl::String& AValue) {
  VCL_ASSERT(FCurrentAttribute != nullptr);
  FCurrentAttribute->Value = ZStr(AValue);
}

// ---- loading ----

class TQvXMLTree::TLoader : public TQvXMLParseHandler {
 public:
  explicit TLoader(TQvXMLTree& ATree) : FTree(ATree) {}

  void XmlDecl(const vcl::String* AVersion, const vcl::String* AEncoding, int) override {
    // This runs after LoadFromStream has stored its own AEncoding, so a declared encoding replaces
    // it as DocumentEncoding, the default for a later save.
    if (AVersion && AEncoding) FTree.FDocumentEncoding = *AEncoding;
  }

  void StartElement(const vcl::String& AName, const TQvXMLParsedAttribute* AAttrs, size_t ACount) override {
    TQvXMLElement* e;
    if (FTree.FRoot->Element) {
      TQvXMLElement* cur = FTree.FCurrentElement;
      VCL_ASSERT(cur != nullptr);
      // Text that was only the line break and indentation before a child is dropped here. Text
      // with any visible character keeps all its white space.
      if (!cur->Text.empty() && IsBlankText(cur->Text)) cur->Text.clear();
      e = FTree.FRoot->Elements.New();
      InsertBefore(cur, e, nullptr);
    } else {
      e = FTree.FRoot->Elements.New();
      // The first element becomes the root, which works because LoadFromStream has emptied the
      // document before parsing.
      FTree.FRoot->Element = e;
    }
    e->Name = AName;
    for (size_t i = 0; i < ACount; ++i) {
      TQvXMLAttribute* a = FTree.FRoot->Attributes.New();
      a->Name = ZStr(AAttrs[i].Name);
      a->Value = ZStr(AAttrs[i].Value);
      AppendAttribute(e, a);
    }
    // The cursor serves as the parser's stack: it goes down to each element started, and
    // EndElement takes it up again.
    FTree.MoveTo(e);
    FTree.FCanProcessText = true;
  }

  void EndElement() override {
    // At the root's end tag the cursor stays on the root instead of climbing to nothing.
    if (!FTree.IsRootElement()) VCL_ASSERT(FTree.GoToParentElement(1));
    // Text arriving from here on would follow a child, so it is ignored until the next start tag.
    FTree.FCanProcessText = false;
  }

  // The parser may deliver one text in several calls, so each call appends. A LF not preceded by
  // CR in the same call gets one.
  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    if (!FTree.FCanProcessText) return;
    VCL_ASSERT(FTree.FCurrentElement != nullptr);
    vcl::String& text = FTree.FCurrentElement->Text;
    size_t from = 0;
    for (size_t i = 0; i < ACount; ++i) {
      if (AChars[i] == u'\n' && (i == 0 || AChars[i - 1] != u'\r')) {
        text.append(AChars + from, i - from);
        text += u'\r';
        // The LF itself is left for the next append: "a", LF, "b" appends "a", then CR, and at the
        // end LF with "b", giving "a", CR, LF, "b".
        from = i;
      }
    }
    text.append(AChars + from, ACount - from);
  }

 private:
  TQvXMLTree& FTree;
};

void TQvXMLTree::LoadFromStream(vcl::TStream* AStream, const vcl::String& AEncoding) {
  VCL_ASSERT(AStream != nullptr);
  // The old document goes before parsing begins, for every tree sharing it. The other trees'
  // cursors stay empty after the load; only this one moves to the new root.
  Clear();
  FCanProcessText = false;
  if (!AEncoding.empty()) FDocumentEncoding = AEncoding;
  TLoader loader(*this);
  TQvXMLParser parser(FExpatLib->Entries(), loader, AEncoding, TQvXMLParser::kDeclaration);
  if (!parser.ParseStream(*AStream, FReadBufferSize))
    throw EQvXMLTree(vcl::Format(SXMLTreeParseError, {parser.ErrorText()}));
  GoToRootElement();
}

void TQvXMLTree::LoadFromFile(const vcl::String& AFileName, const vcl::String& AEncoding) {
  // The file is opened before the document is cleared, so a file that cannot be opened leaves the
  // tree as it was.
  vcl::TFileStream f(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(&f, AEncoding);
}

// ---- writing ----

class TQvXMLTree::TWriter {
 public:
  TWriter(vcl::TStream& AStream, const vcl::TEncoding* AEncoding)
      : FStream(AStream), FEncoding(AEncoding), FFilter(WriterFilter(AEncoding)) {}
  // The destructor does not write what is still held in FUtf16, so every user must call Flush at
  // the end.
  ~TWriter() = default;

  // One piece: each CR LF pair becomes a single LF, then the text is encoded and written.
  void Piece(const vcl::String& AS) {
    FUtf16.reserve(FUtf16.size() + AS.size());
    for (size_t i = 0; i < AS.size(); ++i) {
      // The counterpart of TLoader::CharacterData, which puts a CR before a LF. A CR without a LF
      // after it in the same piece is kept.
      if (AS[i] == u'\r' && i + 1 < AS.size() && AS[i + 1] == u'\n') continue;
      FUtf16 += AS[i];
    }
    // The size is tested only after the whole piece is added, so a surrogate pair inside a piece
    // is not split between two conversions.
    if (FUtf16.size() >= 32768) Flush();
  }

  void Flush() {
    if (FUtf16.empty()) return;
    if (!FEncoding) {
      // Without an encoding the code units go out as they lie in memory, two bytes each.
      FStream.WriteBuffer(FUtf16.data(), static_cast<vcl::Int64>(FUtf16.size() * 2));
    } else {
      FBytes.clear();
      FEncoding->GetBytes(FUtf16, FBytes);
      FStream.WriteBuffer(FBytes.data(), static_cast<vcl::Int64>(FBytes.size()));
    }
    FUtf16.clear();
  }

  // The subtree of `top` at depth 0, without recursion.
  // A name goes out as it is: one that XML does not allow (an element created without a name among
  // them) or that the output encoding cannot hold is refused, as no reader would take the document.
  void CheckName(const vcl::String& AName) {
    if (!IsXmlName(AName)) throw EQvXMLTree(vcl::Format(SXMLInvalidName, {AName}));
    FFilter.CheckWritableName(AName);
  }

  // An element holding one attribute name twice (exactly: XML names are case-sensitive) is refused
  // as well: readers reject such a start tag.
  void CheckAttributesOnce(const TQvXMLElement* AE) {
    const auto twice = [&](const vcl::String& AName) {
      throw EQvXMLTree(vcl::Format(SXMLAttributeTwice, {AName, AE->Name}));
    };
    size_t count = 0;
    for (const TQvXMLAttribute* a = AE->AttribsHead; a; a = a->Next) ++count;
    // Comparing every pair costs at most 120 comparisons for 16 attributes and needs no memory.
    // Longer lists use a hash set, so the cost does not grow with the square of the count.
    if (count <= 16) {
      for (const TQvXMLAttribute* a = AE->AttribsHead; a; a = a->Next)
        for (const TQvXMLAttribute* b = a->Next; b; b = b->Next)
          if (a->Name == b->Name) twice(a->Name);
      return;
    }
    // The set holds views of the names and no copies, which works because the attributes do not
    // change during the check.
    std::unordered_set<vcl::StringView> seen;
    seen.reserve(count);
    for (const TQvXMLAttribute* a = AE->AttribsHead; a; a = a->Next)
      if (!seen.insert(vcl::StringView(a->Name)).second) twice(a->Name);
  }

  // Follows the links with one pointer: down to the first child, else to the next sibling, else
  // up. For a with children b and c it writes the start of a, then b, c and the end tag of a.
  void Element(const TQvXMLElement* ATop, bool AIndented) {
    const TQvXMLElement* e = ATop;
    int depth = 0;
    vcl::String p;
    for (;;) {
      p.clear();
      if (AIndented) p.append(static_cast<size_t>(depth), u'\t');
      p += u'<';
      // Names are checked here only; EndTag can write the same name unchecked because it has
      // passed this point.
      CheckName(e->Name);
      p += e->Name;
      if (e->AttribsHead) {
        CheckAttributesOnce(e);
        for (const TQvXMLAttribute* a = e->AttribsHead; a; a = a->Next) {
          p += u' ';
          CheckName(a->Name);
          p += a->Name;
          p += u"=\"";
          Escape(p, a->Value, FFilter, true);
          p += u'"';
        }
      }
      // An element with neither text nor children takes the short form below and gets no end tag.
      if (!e->Text.empty() || e->FirstChild) {
        p += u'>';
        Escape(p, e->Text, FFilter);
        Piece(p);
        if (e->FirstChild) {
          // The line break and the tabs before the child become blank text of this element. If it
          // has no text of its own, StartElement drops them when the document is loaded again.
          if (AIndented) Piece(u"\n");
          e = e->FirstChild;
          ++depth;
          continue;
        }
        EndTag(e, depth, AIndented);
      } else {
        p += u"/>";
        if (AIndented) p += u'\n';
        Piece(p);
      }
      // Climb while the element done was a last child, closing its parents.
      for (;;) {
        // The top is tested before its siblings, so the writer does not run on into elements
        // beside the subtree.
        if (e == ATop) return;
        if (e->NextSibling) {
          e = e->NextSibling;
          break;
        }
        e = e->Parent;
        --depth;
        // The parent's children are all written, so its end tag is due now. The loop then looks
        // for the parent's own next sibling.
        EndTag(e, depth, AIndented);
      }
    }
  }

 private:
  void EndTag(const TQvXMLElement* AE, int ADepth, bool AIndented) {
    vcl::String p;
    // Only an end tag after children starts a new line and needs tabs; after plain text it follows
    // directly on the same line.
    if (AIndented && AE->FirstChild) p.append(static_cast<size_t>(ADepth), u'\t');
    p += u"</";
    p += AE->Name;
    p += u'>';
    if (AIndented) p += u'\n';
    Piece(p);
  }

  vcl::TStream& FStream;
  // Null means raw UTF-16. The writer does not own the encoding, so the caller must keep it alive
  // until the last Flush.
  const vcl::TEncoding* FEncoding;
  xmlwrite::TCharFilter FFilter;
  // Text waiting to be encoded, with its CR LF pairs already reduced; Flush empties it.
  vcl::String FUtf16;
  std::string FBytes;
};

void TQvXMLTree::SaveToStream(vcl::TStream* AStream, const vcl::String& AEncoding) {
  VCL_ASSERT(AStream != nullptr);
  // This name also goes into the declaration just as it was given, so the declaration matches the
  // encoding used for the bytes.
  vcl::String name = !AEncoding.empty() ? AEncoding : !FDocumentEncoding.empty() ? FDocumentEncoding : u"UTF-8";
  std::unique_ptr<vcl::TEncoding> enc;
  if (!vcl::SameText(name, u"UTF-16")) enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  // Tested before the first byte is written, so an unsuitable encoding leaves the stream
  // untouched.
  if (enc && !xmlwrite::MarkupReadsBackIn(*enc))
    xmlwrite::RaiseUnwritableEncoding(name);
  TWriter w(*AStream, enc.get());
  w.Piece(vcl::Format(u"<?xml version=\"1.0\" encoding=\"%s\"?>", {name}) + u"\n");
  // An empty document writes the declaration alone. A refused name raises from here, possibly
  // after earlier parts have reached the stream.
  if (FRoot->Element) w.Element(FRoot->Element, FIndented);
  w.Flush();
  // The element stays current, but its first attribute becomes the current one.
  MoveTo(FCurrentElement);
}

void TQvXMLTree::SaveToFile(const vcl::String& AFileName, const vcl::String& AEncoding) {
  // The document is written to memory first, so an error such as a refused name comes up before
  // the file is touched.
  vcl::TMemoryStream m;
  SaveToStream(&m, AEncoding);
  m.SaveToFile(AFileName);
}

vcl::String TQvXMLTree::GetPreviewString() {
  if (!FRoot->Element) return {};
  const vcl::String name = FDocumentEncoding.empty() ? vcl::String(u"UTF-8") : FDocumentEncoding;
  // Unlike in SaveToStream, UTF-16 gets an encoding object here too, because the bytes have to be
  // decoded again at the end.
  std::unique_ptr<vcl::TEncoding> enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  vcl::TBytesStream m;
  {
    TWriter w(m, enc.get());
    w.Element(FRoot->Element, FIndented);
    w.Flush();
  }
  MoveTo(FCurrentElement);
  // Going through the document's encoding and back shows the text as a save would write it,
  // including the character references for characters the encoding lacks.
  return enc->GetString(m.Bytes());
}

}  // namespace data
