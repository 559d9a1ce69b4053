// The XML tree: a small in-memory XML document with a cursor (one current element and, within it,
// one current attribute), parsed by expat and written by its own writer.
//
// Callers walk and edit the document by moving the cursor (GoTo...), creating elements relative to
// it (New..., IncludeElement), deleting and reordering elements, reading and writing names, texts and
// attributes, keeping cursor positions on a bookmark stack, and addressing elements by paths. Names
// are compared ignoring the case of ASCII letters; operations by name take the first match. Texts
// and names keep only what comes before a NUL character.
//
//   data::TQvXMLTree t;                        // loads the parser library (EQvDynamicLibrary)
//   t.NewRootElement(u"list");
//   t.IncludeElement(u"item", u"one");         // the cursor stays on "list"
//   t.SaveToFile(u"/tmp/list.xml", u"UTF-8");
//
// An element keeps the character data between its start tag and its first child (or its end tag);
// text after a child element is not kept, and white space before a child is dropped.
//
// Deleting or clearing elements that a clone's cursor still designates is a usage error: that
// cursor must not be used afterwards. A bookmark on an element or attribute deleted since is
// refused when it is restored.
#pragma once

#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"
#include "data/QvExpat.h"
#include "data/QvNodePool.h"

#include "core/QvError.h"

namespace vcl {
class TStream;
}

namespace data {

/// The platform error code of the tree's own failures.
inline constexpr vcl::Integer kXMLTreeErrorCode = 7302;

/// The tree's own failures: parse errors ("Chyba XML parseru: %s") and missing child elements.
class EQvXMLTree : public core::QvError {
 public:
  explicit EQvXMLTree(const vcl::String& AMessage);
  vcl::String ClassName() const override { return u"EQvXMLTree"; }
};

struct TQvXMLAttribute {
  TQvXMLAttribute* Next = nullptr;
  TQvXMLAttribute* Prev = nullptr;
  vcl::String Name;
  vcl::String Value;
};

struct TQvXMLElement {
  TQvXMLElement* Parent = nullptr;
  TQvXMLElement* PrevSibling = nullptr;
  TQvXMLElement* NextSibling = nullptr;
  TQvXMLElement* FirstChild = nullptr;
  TQvXMLElement* LastChild = nullptr;
  vcl::String Name;
  vcl::String Text;
  TQvXMLAttribute* AttribsHead = nullptr;
  TQvXMLAttribute* AttribsTail = nullptr;
};

class TQvXMLTree;

/// The document shared by a tree and its clones, with the storage of its elements and attributes.
struct TQvXMLTreeRoot {
  TQvXMLElement* Element = nullptr;
  int32_t RefCount = 0;
  /// The trees sharing it: an element or attribute deleted through one leaves the others' cursors.
  std::vector<TQvXMLTree*> Trees;
  TQvNodePool<TQvXMLElement> Elements;
  TQvNodePool<TQvXMLAttribute> Attributes;
};

/// A cursor position. The generations tell whether the element and the attribute are still those
/// the bookmark was taken on (TQvNodePool::Generation).
struct TQvXMLTreeBookmark {
  TQvXMLElement* Element = nullptr;
  TQvXMLAttribute* Attribute = nullptr;
  uint32_t ElementGeneration = 0;
  uint32_t AttributeGeneration = 0;
};
using TQvXMLTreeBookmarkArray = std::vector<TQvXMLTreeBookmark>;

class TQvXMLTree : public vcl::TObject {
  VCL_CLASS(TQvXMLTree, vcl::TObject)
 public:
  /// Loads the parser library and its entry points (raises EQvDynamicLibrary); an empty document.
  TQvXMLTree();
  /// Stops sharing the document; the last tree sharing it frees the elements.
  ~TQvXMLTree() override;
  TQvXMLTree(const TQvXMLTree&) = delete;
  TQvXMLTree& operator=(const TQvXMLTree&) = delete;

  /// A new tree sharing this document, with a copy of the cursor, DocumentEncoding, Indented and
  /// ReadBufferSize and an empty bookmark stack. The caller owns it. An element deleted through one
  /// of the trees takes the others' cursors standing in it to its parent (none for the root); a
  /// deleted attribute leaves them without a current attribute; Clear leaves every cursor empty.
  std::unique_ptr<TQvXMLTree> Clone() const;
  /// Frees every element, clears the cursor, DocumentEncoding := "UTF-16".
  void Clear();

  // ---- parsing and writing ----

  /// Replaces the document by the parse of the stream; AEncoding, when not empty, overrides the
  /// document's declaration. Raises EQvXMLTree "Chyba XML parseru: %s" (the document then holds what
  /// was built before the error). Afterwards the cursor is on the root element.
  void LoadFromStream(vcl::TStream* AStream, const vcl::String& AEncoding = {});
  void LoadFromFile(const vcl::String& AFileName, const vcl::String& AEncoding = {});
  /// Writes the declaration and the document in AEncoding, else DocumentEncoding, else "UTF-8";
  /// "UTF-16" (any case) writes UTF-16LE code units without a byte-order mark. An encoding name the
  /// platform does not know raises its encoding error.
  void SaveToStream(vcl::TStream* AStream, const vcl::String& AEncoding = {});
  /// As SaveToStream into the file, which is replaced as a whole (never left half-written).
  void SaveToFile(const vcl::String& AFileName, const vcl::String& AEncoding = {});
  /// The root element written as text (no declaration); empty for an empty document.
  vcl::String GetPreviewString();

  // ---- cursor movement: each answers whether it moved ----

  bool GoToRootElement();
  bool GoToParentElement(vcl::Integer ALevel = 1);
  bool GoToFirstChildElement();
  bool GoToLastChildElement();
  bool GoToNextSiblingElement();
  bool GoToPreviousSiblingElement();
  bool GoToChildElement(const vcl::String& AName);
  bool GoToSiblingElement(const vcl::String& AName);

  // ---- creation: the new element becomes current ----

  void NewRootElement(const vcl::String& AName = {});
  void NewChildElement(const vcl::String& AName = {});
  void NewSiblingElement(const vcl::String& AName = {});
  void NewChildElementBefore(const vcl::String& ABeforeElement, const vcl::String& AName = {});
  /// NewChildElement, the text set when not empty, and back to the element it started from.
  void IncludeElement(const vcl::String& AName, const vcl::String& AText = {});
  /// IncludeElement when the current element has no child AName.
  void EnsureChildElementExists(const vcl::String& AName, const vcl::String& AText = {});

  // ---- deletion (an element goes with its subtree) ----

  void DeleteElement();
  bool DeleteFirstChild();
  bool DeleteLastChild();
  bool DeleteNextSibling();
  bool DeletePreviousSibling();
  bool DeleteChildElement(const vcl::String& AName);

  // ---- reordering ----

  bool MoveElementForth();
  bool MoveElementBack();
  bool MoveElementToBeginning();
  bool MoveElementToEnd();
  bool MoveChildElementForth(const vcl::String& AName);
  bool MoveChildElementBack(const vcl::String& AName);
  bool MoveChildElementToBeginning(const vcl::String& AName);
  bool MoveChildElementToEnd(const vcl::String& AName);

  // ---- attributes ----

  bool GoToFirstAttribute();
  bool GoToLastAttribute();
  bool GoToNextAttribute();
  bool GoToPreviousAttribute();
  bool GoToAttribute(const vcl::String& AName);
  void AddAttribute(const vcl::String& AName, const vcl::String& AValue);
  void SetAttribute(const vcl::String& AName, const vcl::String& AValue);
  vcl::String GetAttribute(const vcl::String& AName) const;
  bool HasAttribute(const vcl::String& AName) const;
  bool DeleteAttribute();
  bool DeleteAttribute(const vcl::String& AName);

  // ---- texts of children ----

  /// Raise EQvXMLTree "Vnořený element "<name>" nebyl nalezen" when there is no such child.
  vcl::String GetChildElementText(const vcl::String& AName);
  void SetChildElementText(const vcl::String& AName, const vcl::String& AText);
  vcl::String GetChildElementTextDef(const vcl::String& AName, const vcl::String& ADefault);

  // ---- bookmarks and paths ----

  TQvXMLTreeBookmark GetBookmark() const;
  /// Moves the cursor to the bookmark's element and attribute. Raises vcl::EInvalidOperation, the
  /// cursor staying, when that element or attribute was deleted since the bookmark was taken
  /// (through this tree or a clone), even when a new one took its place.
  void SetBookmark(const TQvXMLTreeBookmark& ABookmark);
  void PushBookmark();
  /// Takes the top bookmark off the stack and restores it (SetBookmark, which may refuse it).
  /// Raises EAssertionFailed on an empty stack.
  void PopBookmark();
  vcl::String GetElementPath(const vcl::String& ASeparator);
  bool GoToElementPath(const vcl::String& APath, const vcl::String& ASeparator);
  void GoToElementPathEnsureExists(const vcl::String& APath, const vcl::String& ASeparator);

  // ---- element properties ----

  vcl::String GetElementName() const;
  void SetElementName(const vcl::String& AValue);
  vcl::String GetElementText() const;
  void SetElementText(const vcl::String& AValue);
  vcl::String GetAttributeName() const;
  void SetAttributeName(const vcl::String& AValue);
  vcl::String GetAttributeValue() const;
  void SetAttributeValue(const vcl::String& AValue);
  bool IsEmpty() const { return FRoot->Element == nullptr; }
  bool IsRootElement() const { return FCurrentElement && FCurrentElement == FRoot->Element; }
  bool HasChildren() const { return FCurrentElement && FCurrentElement->FirstChild; }
  bool HasNextSiblingElement() const { return FCurrentElement && FCurrentElement->NextSibling; }
  bool HasPreviousSiblingElement() const { return FCurrentElement && FCurrentElement->PrevSibling; }
  vcl::Integer GetReadBufferSize() const { return FReadBufferSize; }
  void SetReadBufferSize(vcl::Integer AValue) {
    if (AValue > 0) FReadBufferSize = AValue;
  }
  const vcl::String& GetDocumentEncoding() const { return FDocumentEncoding; }
  void SetDocumentEncoding(const vcl::String& AValue) { FDocumentEncoding = AValue; }
  bool GetIndented() const { return FIndented; }
  void SetIndented(bool AValue) { FIndented = AValue; }

 private:
  class TLoader;
  class TWriter;
  void MoveTo(TQvXMLElement* AElement);
  TQvXMLElement* NewElement(const vcl::String& AName);
  static TQvXMLElement* FindChild(const TQvXMLElement* AParent, vcl::StringView AName);
  static TQvXMLAttribute* FindAttribute(const TQvXMLElement* AElement, vcl::StringView AName);
  static void Unlink(TQvXMLElement* AElement);
  static void InsertBefore(TQvXMLElement* AParent, TQvXMLElement* AElement, TQvXMLElement* ABefore);
  void FreeSubtree(TQvXMLElement* AElement);
  void FreeAttributes(TQvXMLElement* AElement);
  void DeleteSubtree(TQvXMLElement* AElement);
  void DeleteAttributeOf(TQvXMLElement* AElement, TQvXMLAttribute* AAttribute);
  static bool MoveForth(TQvXMLElement* AE);
  static bool MoveBack(TQvXMLElement* AE);
  bool MoveToBeginning(TQvXMLElement* AE);
  bool MoveToEnd(TQvXMLElement* AE);
  void Release();

  std::unique_ptr<TQvExpatLibrary> FExpatLib;
  TQvXMLTreeRoot* FRoot = nullptr;
  TQvXMLElement* FCurrentElement = nullptr;
  TQvXMLAttribute* FCurrentAttribute = nullptr;
  vcl::Integer FReadBufferSize = 524288;
  vcl::String FDocumentEncoding = u"UTF-16";
  bool FCanProcessText = false;
  bool FIndented = false;
  TQvXMLTreeBookmarkArray FBookmarkStack;
};

}  // namespace data
