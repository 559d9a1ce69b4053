// The platform's own small DOM: an XML document as a tree of nodes, parsed by the expat layer
// (QvExpat.h) and written by its own serializer. The XML document with a cursor (XML.h) stands on it.
//
// Nodes belong to their document: they are created by it, live as long as it does and are freed
// with it in one pass (no recursion, however deep the tree). A node taken out of the tree stays
// valid, detached, until the document goes, so a cursor that still points at it never dangles.
//
// Serializer output: the XML declaration without a line break after it, the nodes exactly as they
// stand (no indentation added), an element without child nodes as an empty-element tag, one CR LF
// after the document element; a line feed inside text is written as CR LF. Text that the output
// encoding cannot hold is written as character references.
//
//   vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
//   doc->LoadFromBytes(bytes.data(), bytes.size());     // raises the platform's error when malformed
//   data::TQvDOMNode* root = doc->DocumentElement();
#pragma once


#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/Interface.h"
#include "base/Types.h"
#include "data/QvNodePool.h"
#include "runtime/QRLObjects.h"

namespace vcl {
class TStream;
class TEncoding;
}  // namespace vcl

namespace data {

class TQvXMLParser;

/// The DOM's node types.
enum TQvDOMNodeType : uint8_t {
  ELEMENT_NODE = 1,
  ATTRIBUTE_NODE = 2,
  TEXT_NODE = 3,
  CDATA_SECTION_NODE = 4,
  ENTITY_REFERENCE_NODE = 5,
  PROCESSING_INSTRUCTION_NODE = 7,
  COMMENT_NODE = 8,
  DOCUMENT_NODE = 9,
  DOCUMENT_TYPE_NODE = 10,
};

/// A name of a document's name table: the qualified name with the namespace it was created in. A
/// document keeps each pair once; its nodes hold its number.
struct TQvDOMName {
  vcl::String Name;
  vcl::String NamespaceURI;
  /// Set once the name was found one XML allows, so that it is checked once per document.
  bool Allowed = false;
  /// The name's number in its document (TQvDOMNodeStore::AddName).
  uint32_t Number = 0;
  /// The name's two tags one after the other, "<Name></Name>", for the writer to copy whole.
  vcl::String Tags;
  /// Whether the name has a prefix (a ":").
  bool Prefixed = false;

  /// "<Name>", the start tag of an element without attributes.
  vcl::StringView StartTag() const noexcept { return vcl::StringView(Tags).substr(0, Name.size() + 2); }
  /// "</Name>".
  vcl::StringView EndTag() const noexcept { return vcl::StringView(Tags).substr(Name.size() + 2); }
};

class TQvDOMNodeStore;
struct TQvHeldChildren;

/// One node, 32 bytes. Element children are chained in document order; an element's attributes are
/// nodes of type ATTRIBUTE_NODE chained through their own sibling links, with the element as their
/// parent (an element has few: the chain is walked to its end to add one).
/// The links are 32-bit numbers of nodes in the document's node store (TQvDOMNodeStore), the name a
/// number in its name table; the accessors turn them into pointers. Links, name and value are
/// changed by the document only (CreateNode, AppendChild, SetText, ...).
struct TQvDOMNode {
  TQvDOMNode() noexcept : FName(0), FType(ELEMENT_NODE), FPendingNamespace(0), FInlineText(0), FHeldChildren(0) {}

  TQvDOMNode* ParentNode() const noexcept { return Link(FParent); }
  TQvDOMNode* FirstChild() const noexcept { return Link(FFirstChild); }
  TQvDOMNode* LastChild() const noexcept { return Link(FLastChild); }
  TQvDOMNode* PreviousSibling() const noexcept { return Link(FPrevious); }
  TQvDOMNode* NextSibling() const noexcept { return Link(FNext); }
  TQvDOMNodeType NodeType() const noexcept { return static_cast<TQvDOMNodeType>(FType); }
  /// The name and namespace, from the document's name table.
  const TQvDOMName& Name() const noexcept;
  /// Set by CreateElement: the namespace is declared, where needed, when the element is appended.
  bool PendingNamespace() const noexcept { return FPendingNamespace != 0; }
  /// An element made by AppendElementWithText whose text is still held in its value instead of a
  /// text child; the document makes the child before it hands out nodes (CompleteTextNodes). Only
  /// the document and its writer ever see an element in this state.
  bool InlineText() const noexcept { return FInlineText != 0; }
  /// The children of an element made by AppendElementWithTexts while they are still held in one
  /// block instead of nodes (null otherwise); the document makes the nodes before it hands out
  /// nodes (CompleteTextNodes). Only the document and its writer ever see an element in this state.
  const TQvHeldChildren* HeldChildren() const noexcept { return FHeldChildren ? FHeld : nullptr; }

  /// The qualified name; "#text", "#cdata-section", "#comment", "#document" for the unnamed types,
  /// the target of a processing instruction, the document type's name.
  const vcl::String& NodeName() const noexcept { return Name().Name; }
  /// The namespace an element or attribute was created in (empty when none was given); the public
  /// identifier of a document type.
  const vcl::String& NamespaceURI() const noexcept { return Name().NamespaceURI; }
  /// The text of a text, CDATA or comment node, an attribute's value, a processing instruction's
  /// data, a document type's system identifier.
  /// An element's value is empty.
  vcl::StringView NodeValue() const noexcept {
    return FType == ELEMENT_NODE && !FInlineText ? vcl::StringView() : TQvTextStore::View(FValue);
  }
  /// The first of an element's attributes (chained through NextSibling); null for other nodes.
  TQvDOMNode* FirstAttribute() const noexcept { return HoldsAttributes() ? Link(FAttributes) : nullptr; }
  /// Whether the shared room holds the attributes (an element whose text or children are not held)
  /// or the value or held children.
  bool HoldsAttributes() const noexcept { return FType == ELEMENT_NODE && !FInlineText && !FHeldChildren; }

  bool HasChildNodes() const noexcept { return FFirstChild != 0; }
  /// The number of children (counted along their chain).
  vcl::Integer ChildCount() const noexcept;
  /// The number of attributes (counted along their chain).
  vcl::Integer AttributeCount() const noexcept;
  /// The child at AIndex (0-based), nullptr when out of range.
  TQvDOMNode* ChildAt(vcl::Integer AIndex) const noexcept;
  /// The attribute at AIndex (0-based), nullptr when out of range.
  TQvDOMNode* AttributeAt(vcl::Integer AIndex) const noexcept;
  /// The first attribute whose name equals AName ignoring ASCII case; nullptr when none.
  TQvDOMNode* FindAttribute(vcl::StringView AName) const noexcept;
  /// The first child whose name equals AName ignoring ASCII case; nullptr when none.
  TQvDOMNode* FindChild(vcl::StringView AName) const noexcept;

 private:
  friend class TQRLXmlDocument;
  friend class TQvDOMNodeStore;
  /// The node numbered AIndex in this node's store (null for 0).
  TQvDOMNode* Link(uint32_t AIndex) const noexcept;

  uint32_t FParent = 0;
  uint32_t FFirstChild = 0;
  uint32_t FLastChild = 0;
  uint32_t FPrevious = 0;
  uint32_t FNext = 0;
  uint32_t FName : 25;
  uint32_t FType : 4;
  uint32_t FPendingNamespace : 1;
  uint32_t FInlineText : 1;
  uint32_t FHeldChildren : 1;
  /// An element holds attributes and has no value of its own; every other node (and an element
  /// whose text is held) has a value and no attributes; an element whose children are held has
  /// neither: the three share their room.
  union {
    /// The value, from the document's text store (null: empty).
    const char16_t* FValue = nullptr;
    /// The number of the first attribute of an element (0: none).
    uint32_t FAttributes;
    /// The children of an element made by AppendElementWithTexts, from the document's block store.
    const TQvHeldChildren* FHeld;
  };
};

/// The nodes of one document and the numbers that link them. Nodes are carved out of pages of
/// 64 KiB, each aligned on its size and starting with a header that names its store and its page
/// number, so a node finds its store from its own address and a number is page and slot: a link
/// costs 4 bytes instead of a pointer's 8. Pages come in chunks of a quarter of what the store holds
/// (up to 4 MiB) and are freed together (Clear, the destructor); a node lives until then.
class TQvDOMNodeStore {
 public:
  TQvDOMNodeStore() = default;
  TQvDOMNodeStore(const TQvDOMNodeStore&) = delete;
  TQvDOMNodeStore& operator=(const TQvDOMNodeStore&) = delete;
  ~TQvDOMNodeStore() { Clear(); }

  /// A new node with no links, no name (number 0) and no value. Raises std::bad_alloc when memory
  /// or the numbers (2^32 nodes) run out.
  TQvDOMNode* New() {
    if (FNext == FEnd) NewPage();
    TQvDOMNode* n = ::new (static_cast<void*>(FNext)) TQvDOMNode();
    FNext += sizeof(TQvDOMNode);
    return n;
  }
  /// Frees every node and forgets the names.
  void Clear() noexcept;

  /// The node numbered AIndex (null for 0).
  TQvDOMNode* At(uint32_t AIndex) const noexcept {
    if (AIndex == 0) return nullptr;
    return reinterpret_cast<TQvDOMNode*>(FPages[AIndex >> kSlotBits] + (AIndex & kSlotMask) * sizeof(TQvDOMNode));
  }
  /// The number of ANode (0 for null).
  static uint32_t IndexOf(const TQvDOMNode* ANode) noexcept {
    if (ANode == nullptr) return 0;
    const THeader* h = HeaderOf(ANode);
    const size_t slot = static_cast<size_t>(reinterpret_cast<const char*>(ANode) - reinterpret_cast<const char*>(h)) /
                        sizeof(TQvDOMNode);
    return (h->Page << kSlotBits) | static_cast<uint32_t>(slot);
  }
  /// The store that holds ANode.
  static const TQvDOMNodeStore& Of(const TQvDOMNode* ANode) noexcept { return *HeaderOf(ANode)->Store; }

  /// Numbers AName for the nodes (the store keeps the pointer; the name must outlive it or the
  /// next Clear). Raises the platform's error past 2^25 names.
  uint32_t AddName(const TQvDOMName* AName);
  const TQvDOMName& Name(uint32_t ANumber) const noexcept { return *FNames[ANumber]; }
  /// The number of names numbered so far.
  size_t NameCount() const noexcept { return FNames.size(); }

 private:
  static constexpr size_t kPageBytes = size_t(64) << 10;
  static constexpr unsigned kSlotBits = 11;  // 2048 slots of 32 bytes per page
  static constexpr uint32_t kSlotMask = (uint32_t(1) << kSlotBits) - 1;
  struct THeader {
    const TQvDOMNodeStore* Store;
    uint32_t Page;
  };
  static const THeader* HeaderOf(const TQvDOMNode* ANode) noexcept {
    return reinterpret_cast<const THeader*>(reinterpret_cast<uintptr_t>(ANode) & ~uintptr_t(kPageBytes - 1));
  }
  void NewPage();

  TQvByteArena FChunks{kPageBytes};    // the pages, each aligned on its size
  std::vector<char*> FPages;            // the pages in number order (slot 0 holds the header)
  std::vector<const TQvDOMName*> FNames;
  char* FNext = nullptr;                // the next free slot of the last page
  char* FEnd = nullptr;
};

inline TQvDOMNode* TQvDOMNode::Link(uint32_t AIndex) const noexcept {
  return AIndex ? TQvDOMNodeStore::Of(this).At(AIndex) : nullptr;
}
inline const TQvDOMName& TQvDOMNode::Name() const noexcept { return TQvDOMNodeStore::Of(this).Name(FName); }

/// Elements of one name made by AppendElementWithTexts with the same names of children: the names,
/// and the tags that stand around and between the children's texts when they are written, one
/// piece before the first text, one after each ("<Row><A>", "</A><B>", ..., "</J></Row>").
struct TQvHeldShape {
  const TQvDOMName* Name = nullptr;
  std::vector<const TQvDOMName*> Children;
  /// Tags is read this many units past the end of any piece: a short piece is copied by moves of a
  /// fixed size.
  static constexpr size_t kPieceSlack = 32;
  /// The pieces one after the other, then kPieceSlack units of padding.
  vcl::String Tags;
  /// Where each piece starts in Tags, and after them where the last ends (Children.size() + 2
  /// entries): the last entry is the units of all tags.
  std::vector<uint32_t> Pieces;
  /// The units the children's tags add to the document's text.
  size_t ChildTagUnits = 0;

  bool Matches(const TQvDOMName* AName, const TQvDOMName* const* ANames, size_t ACount) const noexcept {
    if (Name != AName || Children.size() != ACount) return false;
    for (size_t i = 0; i < ACount; ++i)  // a few names, compared at every element made
      if (Children[i] != ANames[i]) return false;
    return true;
  }
};

/// The children of an element made by AppendElementWithTexts, before they are nodes: after this
/// header the length of each child's text (32 bits each), then the texts one after the other. A
/// block is wide (each text in its UTF-16 units, the lengths in units) or, in a large document,
/// compact (each unit in one to three bytes, PutHeldUnits; the lengths in bytes): the texts of a
/// statement, mostly ASCII with some letters of Latin Extended-A, then take about half the memory,
/// and memory touched for the first time is much of what a large document costs. A small document
/// keeps its blocks wide: there the conversions cost more than the memory they save.
struct TQvHeldChildren {
  /// The bits of four UTF-16 units read as one word that are set in a unit from 0x80 on.
  static constexpr uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80ull;
  /// The bit of TextBytes that marks a compact block.
  static constexpr uint32_t kCompact = 0x80000000u;

  const TQvHeldShape* Shape;
  /// The UTF-16 units of all texts; the bytes they take here, with kCompact in a compact block.
  uint32_t TextUnits;
  uint32_t TextBytes;

  bool Compact() const noexcept { return (TextBytes & kCompact) != 0; }
  const uint32_t* Lengths() const noexcept { return reinterpret_cast<const uint32_t*>(this + 1); }
  /// The texts: bytes of a compact block, units (char16_t) of a wide one.
  const uint8_t* Bytes() const noexcept {
    return reinterpret_cast<const uint8_t*>(Lengths() + Shape->Children.size());
  }
  const char16_t* Units() const noexcept { return reinterpret_cast<const char16_t*>(Bytes()); }
  /// The bytes a block of ACount texts of ATextBytes in all takes, rounded up to whole words.
  static size_t BlockSize(size_t ACount, size_t ATextBytes) noexcept {
    return (sizeof(TQvHeldChildren) + ACount * sizeof(uint32_t) + ATextBytes + 7) & ~size_t(7);
  }
  /// The bytes PutHeldUnits makes of AN units at AP.
  static size_t HeldBytes(const char16_t* AP, size_t AN) noexcept {
    size_t bytes = AN, i = 0;
    for (; i + 4 <= AN; i += 4) {  // four ASCII units at a time
      uint64_t four;
      std::memcpy(&four, AP + i, sizeof four);
      if ((four & kNonAsciiUnits) == 0) continue;
      for (size_t k = i; k < i + 4; ++k) bytes += (AP[k] >= 0x80) + (AP[k] >= 0x800);
    }
    for (; i < AN; ++i) bytes += (AP[i] >= 0x80) + (AP[i] >= 0x800);
    return bytes;
  }
  /// Writes AN units at AP as bytes from AO: a unit below 0x80 as itself, one below 0x800 in two
  /// bytes and any other in three, as UTF-8 writes a character of that value (a surrogate too, on
  /// its own); the end of what it wrote.
  static uint8_t* PutHeldUnits(uint8_t* AO, const char16_t* AP, size_t AN) noexcept {
    for (size_t i = 0; i < AN; ++i) {
      for (uint64_t four; i + 4 <= AN; i += 4, AO += 4) {  // four ASCII units at a time
        std::memcpy(&four, AP + i, sizeof four);
        if ((four & kNonAsciiUnits) != 0) break;
        for (size_t k = 0; k < 4; ++k) AO[k] = static_cast<uint8_t>(AP[i + k]);
      }
      if (i == AN) break;
      const char16_t c = AP[i];
      if (c < 0x80) {
        *AO++ = static_cast<uint8_t>(c);
      } else if (c < 0x800) {
        *AO++ = static_cast<uint8_t>(0xC0 | (c >> 6));
        *AO++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
      } else {
        *AO++ = static_cast<uint8_t>(0xE0 | (c >> 12));
        *AO++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *AO++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
      }
    }
    return AO;
  }
  /// The units of AN bytes PutHeldUnits wrote at AP, from AO; the end of the units.
  static char16_t* TakeHeldUnits(char16_t* AO, const uint8_t* AP, size_t AN) noexcept {
    const uint8_t* const end = AP + AN;
    while (AP < end) {
      for (uint64_t eight; end - AP >= 8; AP += 8, AO += 8) {  // eight ASCII bytes at a time
        std::memcpy(&eight, AP, sizeof eight);
        if ((eight & 0x8080808080808080ull) != 0) break;
        for (size_t k = 0; k < 8; ++k) AO[k] = AP[k];
      }
      if (AP == end) break;
      const uint8_t b = *AP;
      if (b < 0x80) {
        *AO++ = b;
        ++AP;
      } else if (b < 0xE0) {
        *AO++ = static_cast<char16_t>(((b & 0x1F) << 6) | (AP[1] & 0x3F));
        AP += 2;
      } else {
        *AO++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((AP[1] & 0x3F) << 6) | (AP[2] & 0x3F));
        AP += 3;
      }
    }
    return AO;
  }
};

/// The class library's XML document interface as the platform uses it, with the platform's five
/// additions (preserving white space, the document type's system identifier, replacing the
/// document element, the whole text, one node's text).
struct IQRLXMLDocument : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6F1C2B9A-4D38-4E7B-9A51-0C8E2F7D3B64}");

  /// The document node (type 9); its children are the top-level nodes.
  virtual TQvDOMNode* DocumentNode() = 0;
  /// The document element, nullptr when the document has none.
  virtual TQvDOMNode* DocumentElement() = 0;
  /// Makes ANode (detached, or anywhere in this document) the document element, replacing the
  /// present one (which is detached) or appended when there is none.
  virtual void SetDocumentElement(TQvDOMNode* ANode) = 0;

  /// A new detached node of this document. Elements and attributes take AName; text, CDATA and
  /// comment nodes take AValue; processing instructions and entity references both. A name XML does
  /// not allow raises the platform's error (kXMLNameErrorCode).
  virtual TQvDOMNode* CreateNode(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) = 0;
  /// A new detached element in the namespace ANamespaceURI (none when empty).
  virtual TQvDOMNode* CreateElement(vcl::StringView AName, vcl::StringView ANamespaceURI) = 0;
  /// Appends AChild (detached first when it has a parent) as the last child of AParent. An element
  /// created in a namespace that is not the one in scope for its prefix at AParent gets the
  /// declaring attribute ("xmlns" or "xmlns:prefix"). Raises EAssertionFailed for an AParent that
  /// is neither an element nor the document node, for an attribute or a document node as AChild,
  /// for a node that would become its own descendant, or for a child the document node does not
  /// take (a second element, a text, a CDATA section). The appends below refuse such an AParent the
  /// same way.
  virtual TQvDOMNode* AppendChild(TQvDOMNode* AParent, TQvDOMNode* AChild) = 0;
  /// Detaches AChild from AParent (nothing when it is not AParent's child).
  virtual void RemoveChild(TQvDOMNode* AParent, TQvDOMNode* AChild) = 0;
  /// Appends an attribute node to AElement's attributes (detached from another element first).
  virtual void AddAttributeNode(TQvDOMNode* AElement, TQvDOMNode* AAttribute) = 0;
  /// The namespace in scope for APrefix (empty prefix: the default namespace) at ANode and its
  /// ancestors; False when undeclared. "xml" is always bound.
  virtual bool LookupNamespaceURI(const TQvDOMNode* ANode, vcl::StringView APrefix, vcl::String& AURI) = 0;

  /// A text node's value; for other nodes the values of their text and CDATA children, in order.
  virtual vcl::String GetText(const TQvDOMNode* ANode) = 0;
  /// For an element: its children replaced by one text node holding AText (also when AText is
  /// empty). For text, CDATA, comment and attribute nodes: the value.
  virtual void SetText(TQvDOMNode* ANode, vcl::StringView AText) = 0;
  /// Appends to AParent a new element AName (no namespace; a name XML does not allow raises as
  /// CreateNode) holding the text AText, as CreateNode, AppendChild and SetText together would. The
  /// element's text child is made only when the tree is next read (CompleteTextNodes), so a document
  /// built and saved in one go costs one node per such element. The text is copied once.
  virtual void AppendElementWithText(TQvDOMNode* AParent, vcl::StringView AName, vcl::StringView AText) = 0;
  /// The name table's entry for the element name AName without a namespace, for the appends below
  /// that take an entry instead of a name: a caller adding many elements of a few names checks and
  /// looks each up once. Raises the platform's error (kXMLNameErrorCode) for a name XML does not
  /// allow. The entry is good for this document only, until its tree is replaced (a load).
  virtual const TQvDOMName* ElementName(vcl::StringView AName) = 0;
  /// AppendChild(AParent, CreateElement(AName->Name, {})) for an entry of ElementName: a new last
  /// child element of AParent, with the declaring attribute xmlns="" where a default namespace is in
  /// scope at AParent. Answers the element.
  virtual TQvDOMNode* AppendElement(TQvDOMNode* AParent, const TQvDOMName* AName) = 0;
  /// AppendElementWithText(AParent, ANames[i]->Name, ATexts[i]) for each i below ACount, in order,
  /// for entries of ElementName.
  virtual void AppendElementsWithText(TQvDOMNode* AParent, const TQvDOMName* const* ANames,
                                      const vcl::StringView* ATexts, size_t ACount) = 0;
  /// AppendElementsWithText(AppendElement(AParent, AName), ANames, ATexts, ACount) for a caller
  /// that keeps no node of the new element: while no namespace may be declared, its children are
  /// held in one block with their texts and made only when the tree is next read
  /// (CompleteTextNodes), so a document built and saved in one go costs one node per such element.
  /// The texts are copied once.
  virtual void AppendElementWithTexts(TQvDOMNode* AParent, const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                      const vcl::StringView* ATexts, size_t ACount) = 0;
  /// Whether a namespace may be declared anywhere in the tree: an attribute "xmlns" or "xmlns:..."
  /// was made since the tree was last replaced. False: no namespace is in scope at any node.
  virtual bool MayDeclareNamespaces() = 0;
  /// Makes the text children that AppendElementWithText held back and the children that
  /// AppendElementWithTexts held back. DocumentNode and DocumentElement do it first; a caller
  /// holding a node from before it appended that way calls it before reading the node's children.
  virtual void CompleteTextNodes() = 0;

  virtual vcl::String GetVersion() = 0;
  virtual void SetVersion(vcl::StringView AValue) = 0;
  /// The encoding name of the XML declaration (empty when it has none).
  virtual vcl::String GetEncoding() = 0;
  virtual void SetEncoding(vcl::StringView AValue) = 0;
  /// "yes", "no" or empty.
  virtual vcl::String GetStandalone() = 0;
  virtual void SetStandalone(vcl::StringView AValue) = 0;

  /// Replaces the document by the parse of the stream (from its position) or of the bytes; the
  /// encoding comes from the input's byte-order mark and declaration. Raises the platform's error
  /// for malformed input; the document is then empty.
  virtual void LoadFromStream(vcl::TStream& AStream) = 0;
  virtual void LoadFromBytes(const uint8_t* AData, size_t ASize) = 0;
  /// The document in its encoding (UTF-8 when it names none); raises for an encoding name the
  /// platform does not know.
  virtual vcl::TBytes SaveToBytes() = 0;
  virtual void SaveToStream(vcl::TStream& AStream) = 0;
  /// Saves the document as SaveToStream would after AFill ran, where AFill only appends elements
  /// with texts (AppendElementWithTexts) under AParent, an element of the document without
  /// attributes or children. Where the encoding is UTF-16 in the machine's byte order or UTF-8 and
  /// AStream is not in memory, AFill runs while the document is written, at AParent's place, and each element
  /// it appends is written at once and not kept: the document is never held with them. Any other
  /// change to the document while AFill runs raises EInvalidOperation (the bytes written so far are
  /// then not a document). A document written that way and longer than a window of the writer
  /// (256 KiB of UTF-16) is encoded (UTF-8) and written to AStream by a thread of its own while AFill
  /// makes the rest: AStream must take writes from another thread than the caller's (one at a time, in
  /// order), and a write's exception is raised on the caller's thread, inside AFill's appending or
  /// at the end, as it is; an exception of AFill drops what was not yet written. Otherwise AFill runs
  /// first and the document is saved after it.
  virtual void SaveToStreamFilling(vcl::TStream& AStream, TQvDOMNode* AParent, const std::function<void()>& AFill) = 0;

  /// Keep text nodes holding only white space on the next load (False drops them).
  virtual void SetPreserveWhiteSpace(bool AValue) = 0;
  /// The system identifier of the document type, empty without one.
  virtual vcl::String GetDocTypeSystemId() = 0;
  /// ANode replaces the document element (as SetDocumentElement).
  virtual void ReplaceDocumentElement(TQvDOMNode* ANode) = 0;
  /// The whole document as text, trimmed of leading and trailing blanks.
  virtual vcl::String GetXMLText() = 0;
  /// One node's XML text (an element with its subtree). With AOutput, the encoding the text is to be
  /// converted to: characters it lacks are written as character references (a name it cannot hold
  /// raises as in a save).
  virtual vcl::String GetNodeXML(const TQvDOMNode* ANode, const vcl::TEncoding* AOutput = nullptr) = 0;

 protected:
  ~IQRLXMLDocument() = default;
};

/// The document of IQRLXMLDocument.
class TQRLXmlDocument : public qrl::TQRLInterfacedObject, public IQRLXMLDocument {
  VCL_CLASS(TQRLXmlDocument, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQRLXMLDocument)
 public:
  TQRLXmlDocument();
  ~TQRLXmlDocument() override;

  /// Whether ANode may hold children: an element or the document node. A child under any other
  /// node (a text, a comment, an attribute) would never be written.
  static bool MayHoldChildren(const TQvDOMNode* ANode) noexcept {
    return ANode != nullptr && (ANode->NodeType() == ELEMENT_NODE || ANode->NodeType() == DOCUMENT_NODE);
  }
  /// Whether AParent may take ACount new children of type AType: a node that may hold children, but
  /// the document node only comments, processing instructions and one element (besides AMoved, a
  /// node being moved there), so that the document written can be read again.
  static bool MayTake(const TQvDOMNode* AParent, TQvDOMNodeType AType, size_t ACount = 1,
                      const TQvDOMNode* AMoved = nullptr) noexcept {
    if (!MayHoldChildren(AParent)) return false;
    if (AParent->NodeType() != DOCUMENT_NODE || ACount == 0) return true;
    if (AType == COMMENT_NODE || AType == PROCESSING_INSTRUCTION_NODE) return true;
    if (AType != ELEMENT_NODE || ACount > 1) return false;
    for (const TQvDOMNode* c = AParent->FirstChild(); c; c = c->NextSibling())
      if (c->NodeType() == ELEMENT_NODE && c != AMoved) return false;
    return true;
  }

  TQvDOMNode* DocumentNode() override {
    CompleteTextNodes();
    return FDocument;
  }
  TQvDOMNode* DocumentElement() override;
  void SetDocumentElement(TQvDOMNode* ANode) override;
  TQvDOMNode* CreateNode(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) override;
  TQvDOMNode* CreateElement(vcl::StringView AName, vcl::StringView ANamespaceURI) override;
  TQvDOMNode* AppendChild(TQvDOMNode* AParent, TQvDOMNode* AChild) override;
  void RemoveChild(TQvDOMNode* AParent, TQvDOMNode* AChild) override;
  void AddAttributeNode(TQvDOMNode* AElement, TQvDOMNode* AAttribute) override;
  bool LookupNamespaceURI(const TQvDOMNode* ANode, vcl::StringView APrefix, vcl::String& AURI) override;
  vcl::String GetText(const TQvDOMNode* ANode) override;
  void SetText(TQvDOMNode* ANode, vcl::StringView AText) override;
  void AppendElementWithText(TQvDOMNode* AParent, vcl::StringView AName, vcl::StringView AText) override;
  const TQvDOMName* ElementName(vcl::StringView AName) override { return InternChecked(AName); }
  TQvDOMNode* AppendElement(TQvDOMNode* AParent, const TQvDOMName* AName) override;
  void AppendElementsWithText(TQvDOMNode* AParent, const TQvDOMName* const* ANames, const vcl::StringView* ATexts,
                              size_t ACount) override;
  void AppendElementWithTexts(TQvDOMNode* AParent, const TQvDOMName* AName, const TQvDOMName* const* ANames,
                              const vcl::StringView* ATexts, size_t ACount) override;
  bool MayDeclareNamespaces() override { return FNamespaceDeclarations; }
  void CompleteTextNodes() override {
    if (!FHeldElements.empty()) CompleteHeldElements();
    if (!FInlineParents.empty()) CompleteAllTextNodes();
  }
  vcl::String GetVersion() override { return FVersion; }
  void SetVersion(vcl::StringView AValue) override {
    RefuseWhileFilling();
    FVersion = AValue;
  }
  vcl::String GetEncoding() override { return FEncoding; }
  void SetEncoding(vcl::StringView AValue) override {
    RefuseWhileFilling();
    FEncoding = AValue;
  }
  vcl::String GetStandalone() override { return FStandalone; }
  void SetStandalone(vcl::StringView AValue) override {
    RefuseWhileFilling();
    FStandalone = AValue;
  }
  void LoadFromStream(vcl::TStream& AStream) override;
  void LoadFromBytes(const uint8_t* AData, size_t ASize) override;
  vcl::TBytes SaveToBytes() override;
  void SaveToStream(vcl::TStream& AStream) override;
  void SaveToStreamFilling(vcl::TStream& AStream, TQvDOMNode* AParent, const std::function<void()>& AFill) override;
  void SetPreserveWhiteSpace(bool AValue) override { FPreserveWhiteSpace = AValue; }
  vcl::String GetDocTypeSystemId() override;
  void ReplaceDocumentElement(TQvDOMNode* ANode) override { SetDocumentElement(ANode); }
  /// The elements appended under TFill::Parent are written at once while SaveToStreamFilling runs.
  struct TFill;
  vcl::String GetXMLText() override;
  vcl::String GetNodeXML(const TQvDOMNode* ANode, const vcl::TEncoding* AOutput = nullptr) override;

 private:
  class TLoader;
  void Reset();
  /// Takes ANode out of its parent's children (or attributes); nothing when it has no parent.
  void Detach(TQvDOMNode* ANode);
  /// Gives a PendingNamespace element the declaring attribute its namespace needs under AParent.
  void DeclareNamespace(TQvDOMNode* AParent, TQvDOMNode* AChild);
  template <class Feed>
  void Load(Feed&& AFeed, const vcl::String& AEncoding = vcl::String());
  friend class QRLCustomXmlFunc;
  /// The document's text for the given output encoding (null: UTF-16 text, nothing escaped).
  vcl::String Serialize(const vcl::TEncoding* AOutput);
  /// Writes the document's text into AOut (a vcl::String or the serializer's chunked sink). With
  /// AFill (the room of a stream, no output encoding), AFill's parent is written as its start tag,
  /// AFill's rows and its end tag.
  template <class Out>
  void Write(Out& AOut, const vcl::TEncoding* AOutput, TFill* AFill = nullptr);
  /// The document in pieces into AStream (not in memory): UTF-16 in the machine's byte order with
  /// its byte-order mark, or with AUtf8 UTF-8 without one (each piece encoded as it is handed on);
  /// with AFill, pieces beyond the first window are encoded and written by a thread of their own.
  void SaveInPieces(vcl::TStream& AStream, TFill* AFill, bool AUtf8);
  /// Raises EInvalidOperation while SaveToStreamFilling runs: the document may then only have
  /// elements appended under the parent it fills.
  void RefuseWhileFilling() const {
    if (FFill) RaiseFilling();
  }
  [[noreturn]] static void RaiseFilling();
  /// About the number of units Write gives, without a walk: a count kept as nodes and values are
  /// made (exact for a document built only by appending, but for escapes and line breaks in text).
  size_t EstimateUnits() const noexcept;

  /// The name table's entry for the pair, made on first use.
  const TQvDOMName* Intern(vcl::StringView AName, vcl::StringView ANamespaceURI = {});
  /// Intern for a name given by a caller: raises the platform's error (kXMLNameErrorCode) for a
  /// name XML does not allow.
  const TQvDOMName* InternChecked(vcl::StringView AName, vcl::StringView ANamespaceURI = {});
  /// A new detached node of the type with the name (no check of the name).
  TQvDOMNode* NewNode(TQvDOMNodeType AType, const TQvDOMName* AName);
  /// NewNode(ELEMENT_NODE, AName), small enough to be inlined where elements are made in a loop.
  TQvDOMNode* NewElementNode(const TQvDOMName* AName) {
    TQvDOMNode* n = FNodes.New();
    n->FType = ELEMENT_NODE;
    n->FName = AName->Number;
    FUnitsEstimate += 2 * AName->Name.size() + 5;  // both tags
    return n;
  }
  /// ANode's value := AValue (in the text store; the old value is given back).
  void SetValue(TQvDOMNode* ANode, vcl::StringView AValue);
  /// Links AChild (detached) as the last child of AParent.
  static void LinkChild(TQvDOMNode* AParent, TQvDOMNode* AChild) noexcept;
  /// Links AAttribute (detached) after ALast, the last attribute of AElement (null: it has none).
  static void LinkAttribute(TQvDOMNode* AElement, TQvDOMNode* AAttribute, TQvDOMNode* ALast) noexcept;
  /// Gives ANode the text AValue of the text store (its old value is not given back).
  static void HoldValue(TQvDOMNode* ANode, const char16_t* AValue) noexcept { ANode->FValue = AValue; }
  /// Whether AName is an entry of this document's name table.
  bool Owns(const TQvDOMName* AName) const noexcept {
    return AName != nullptr && AName->Number < FNodes.NameCount() && &FNodes.Name(AName->Number) == AName;
  }
  /// Gives the InlineText element AElement its text child.
  void CompleteTextNode(TQvDOMNode* AElement);
  void CompleteAllTextNodes();
  /// The shape for the element name and its children's names (made on first use).
  const TQvHeldShape& HeldShape(const TQvDOMName* AName, const TQvDOMName* const* ANames, size_t ACount);
  /// Makes the children of AElement, whose children are held, nodes (InlineText elements).
  void CompleteHeldElement(TQvDOMNode* AElement);
  /// CompleteHeldElement for every element made holding its children that still does.
  void CompleteHeldElements();

  struct TNameKey {
    vcl::StringView Name;
    vcl::StringView NamespaceURI;
    bool operator==(const TNameKey&) const = default;
  };
  struct TNameHash {
    size_t operator()(const TNameKey& AKey) const noexcept;
  };

  TQvDOMNodeStore FNodes;                  // every node of the document, freed together
  TQvTextStore FTexts;                     // the nodes' values
  std::deque<TQvDOMName> FNames;           // the name table (entries never move)
  std::unordered_map<TNameKey, const TQvDOMName*, TNameHash> FNameIndex;  // keys view into fNames
  const TQvDOMName* FTextName = nullptr;   // "#text", looked up once
  const TQvDOMName* FNameCache[64] = {};   // the entries last found, by a cheap hash of the name
  TQvDOMNode* FLastAttribute = nullptr;    // the attribute AddAttributeNode added last
  std::deque<TQvDOMNode*> FInlineParents;  // the parents of InlineText elements (some maybe twice)
  TQvByteArena FHeld;                      // the blocks of held children (TQvHeldChildren)
  size_t FHeldUnits = 0;                   // the units of all texts held so far
  std::deque<TQvHeldShape> FShapes;        // their shapes (entries never move)
  const TQvHeldShape* FLastShape = nullptr;
  std::deque<TQvDOMNode*> FHeldElements;   // the elements made holding their children (null: none made)
  TQvDOMNode* FDocument = nullptr;
  size_t FUnitsEstimate = 0;               // what the nodes made so far add to the written text
  bool FNamespaceDeclarations = false;     // an attribute xmlns or xmlns:... was made (MayDeclareNamespaces)
  vcl::String FVersion;
  vcl::String FEncoding;
  vcl::String FStandalone;
  bool FPreserveWhiteSpace = false;
  TFill* FFill = nullptr;                  // while SaveToStreamFilling runs
};

/// The XML helpers of the platform.
class QRLCustomXmlFunc {
 public:
  QRLCustomXmlFunc() = delete;
  /// The part of AName after its first ":"; the whole name without one.
  static vcl::String ExtractLocalName(vcl::StringView AName);
  /// The part of AName before its first ":"; empty without one.
  static vcl::String ExtractPrefix(vcl::StringView AName);
  /// Whether AName holds a ":".
  static bool IsPrefixed(vcl::StringView AName);
  /// XMLData laid out for reading: the declaration (when the text has one) and every element on a line
  /// of its own, indented by two blanks per level, lines ended by CR LF; an element holding only
  /// text keeps it on its line. Malformed text raises the parser's error.
  static vcl::String FormatXMLData(vcl::StringView XMLData);
  /// Raises the platform's error for AParser's failed parse (kXMLParseErrorCode): expat's reason with
  /// its line and its column counted from 1, as every load of a document reports it.
  [[noreturn]] static void RaiseParseError(const TQvXMLParser& AParser);
};

class QRLXmlFunc : public QRLCustomXmlFunc {
 public:
  QRLXmlFunc() = delete;
  /// A new empty document, its version set to AVersion when that is not empty.
  static vcl::IPtr<IQRLXMLDocument> NewXmlDocument(vcl::StringView AVersion);
};

/// The platform's error code for malformed XML.
inline constexpr vcl::Integer kXMLParseErrorCode = 7301;
/// The platform's error code for a name the output encoding cannot hold.
inline constexpr vcl::Integer kXMLWriteErrorCode = 7303;
/// The platform's error code for a name XML does not allow (empty, or with a blank or markup).
inline constexpr vcl::Integer kXMLNameErrorCode = 7304;

}  // namespace data
