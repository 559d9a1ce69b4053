// The XML document with one cursor: the document the home-banking driver reads payment orders
// from and writes statements into.
//
// A caller moves the cursor between nodes, reads element text and attributes by name (names
// compared ignoring ASCII case, the first match wins), creates child elements and text, and turns
// the document into bytes or loads it from bytes, a stream or a file. Encodings are named by their
// Windows code page: 1200 "UTF-16LE", 1250 "windows-1250", 1252 "windows-1252", 65001 "UTF-8".
// Several documents may share one tree (Clone): each keeps its own cursor, changes are seen by all.
//
//   vcl::IPtr<data::IQvXMLDOMDocument> doc = data::NewXMLDOMDocument();
//   doc->CreateEmpty(u"ZEFA-RQ-BankStatement", u"");
//   doc->CreateChildElement(u"Rows");
//   doc->AddChildElementWithText(u"Count", u"0");
//   vcl::TBytes bytes;
//   doc->SaveToBytes(bytes, 1200);   // FF FE, then <?xml version="1.0" encoding="UTF-16LE"?><ZEFA-...
//
// Written form: the declaration without a line break after it, no indentation, an element without
// child nodes as <Name/>, an element whose text was set (even to the empty text) as
// <Name>text</Name>, one CR LF after the document element.
#pragma once

#include "base/Interface.h"
#include "base/Types.h"
#include "data/QRLXml.h"
#include "runtime/QRLObjects.h"

namespace vcl {
class TStream;
}

namespace data {

enum TQvXMLElementType { xeRootElement, xeSubElement, xeText, xeUnknown };

struct IQvXMLDOMDocument : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3E0B8E52-1F4A-4C6D-8B7E-5A2D9C4F1E07}");

  /// A new document object on the same tree with the same cursor position.
  virtual vcl::IPtr<IQvXMLDOMDocument> Clone() = 0;
  /// Writes the document with the encoding of the code page; the document's encoding name is
  /// restored afterwards, also on failure. Raises EAssertionFailed for a code page outside the table.
  virtual void SaveToStream(vcl::TStream& AStream, vcl::Integer AEncodingCodePage) = 0;
  /// Writes the document with its current encoding name.
  virtual void SaveToStream(vcl::TStream& AStream) = 0;
  /// SaveToStream(AStream, AEncodingCodePage) of the document as it is after AFill ran, where AFill
  /// only adds elements with texts (AddChildElementWithTexts) to the cursor element, which has no
  /// attributes or children yet: in UTF-16LE or UTF-8 into a stream not in memory, they are written
  /// as they are added and not kept (IQRLXMLDocument::SaveToStreamFilling), and any other change to
  /// the document while AFill runs raises EInvalidOperation. Otherwise AFill runs first, unchecked, and
  /// the document is saved as it then is. A fill that loads another tree into this object, or lets go
  /// of it, leaves the tree it began with to be written to its end.
  virtual void SaveToStreamFilling(vcl::TStream& AStream, vcl::Integer AEncodingCodePage,
                                   const std::function<void()>& AFill) = 0;
  /// Creates (or empties) the file and writes into it as SaveToStream.
  virtual void SaveToFile(const vcl::String& AFileName, vcl::Integer AEncodingCodePage) = 0;
  virtual void SaveToFile(const vcl::String& AFileName) = 0;
  /// Sets the document's encoding name for the code page (it stays set) and gives the written bytes.
  virtual void SaveToBytes(vcl::TBytes& ABytes, vcl::Integer AEncodingCodePage) = 0;
  virtual void SaveToBytes(vcl::TBytes& ABytes) = 0;
  /// The whole document as text, trimmed.
  virtual vcl::String GetPreviewString() = 0;
  /// Replaces the tree by the parse of the input; with ASkipWhiteSpace text nodes holding only white
  /// space are dropped. The encoding comes from the input. Raises the platform's error (core::QvError)
  /// for malformed input; file and stream errors pass through. Answers True. The cursor is not reset.
  /// A stream whose reads let go of this object leaves it alive until the load is done.
  virtual bool LoadFromStream(vcl::TStream& AStream, bool ASkipWhiteSpace) = 0;
  virtual bool LoadFromFile(const vcl::String& AFile, bool ASkipWhiteSpace) = 0;
  virtual bool LoadFromBytes(const vcl::TBytes& ABytes, bool ASkipWhiteSpace) = 0;
  /// A new tree with the document element ADocumentElementName in ANamespaceURI (none when empty),
  /// encoding "UTF-8", version "1.0"; the cursor goes to the root.
  virtual void CreateEmpty(const vcl::String& ADocumentElementName, const vcl::String& ANamespaceURI) = 0;
  /// A deep copy of ADocument's document element becomes the last child of the cursor node; the
  /// cursor moves to the copy.
  virtual void AppendDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument) = 0;
  /// AIntoRoot: a copy of ADocument's cursor node becomes this document's element (cursor on it);
  /// else the copy is appended to the cursor node and the cursor stays.
  virtual void LoadFromDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument, bool AIntoRoot) = 0;

  /// The child at AIndex: its text for a text node, else its name; empty when out of range.
  virtual vcl::String GetElement(vcl::Integer AIndex) = 0;
  virtual TQvXMLElementType GetElementType() = 0;
  /// A text node's value, else the values of the node's text and CDATA children.
  virtual vcl::String GetElementText() = 0;
  virtual vcl::String GetElementName() = 0;
  /// The number of child nodes of every type.
  virtual vcl::Integer GetElementCount() = 0;
  /// The XML text of the cursor node in the document's encoding, without a closing CR LF.
  virtual vcl::TBytes GetElementData() = 0;
  virtual vcl::String GetAttribute(vcl::Integer AIndex) = 0;
  virtual vcl::Integer GetAttributeCount() = 0;
  /// The value of the element's attribute AName; empty when absent or when the cursor is on no element.
  virtual vcl::String GetAttributeValue(const vcl::String& AName) = 0;
  /// The values of the cursor node's comment children, concatenated.
  virtual vcl::String GetComment() = 0;

  virtual void OpenRoot() = 0;
  /// False on the document element; else the cursor goes to the parent.
  virtual bool OpenParent() = 0;
  /// The child node at AIndex (any type); False when out of range.
  virtual bool OpenElement(vcl::Integer AIndex) = 0;
  /// The first child node named AName (ASCII case ignored); False when none.
  virtual bool OpenElement(const vcl::String& AName) = 0;
  virtual void OpenFirstChild() = 0;
  virtual void OpenLastChild() = 0;
  /// AText := the text of the first child named AName; False (AText empty) when none.
  virtual bool ReadElement(const vcl::String& AName, vcl::String& AText) = 0;
  /// The same without a copy where the text is held in one piece (one text or CDATA node, or none):
  /// AText := a view of it, valid until the document changes, and True. False (AText empty) when
  /// there is no child AName or its text is made of several nodes (ReadElement gives it then).
  virtual bool ReadElementView(const vcl::String& AName, vcl::StringView& AText) = 0;
  virtual bool HasSubElements() = 0;
  /// Whether ANode (nullptr: the cursor node) stands in a default namespace declared on it or on an
  /// unprefixed ancestor.
  virtual bool HasDefaultNamespace(TQvDOMNode* ANode) = 0;
  /// Moves to the APosition-th node named AElementName among the children (and, with ARecursive,
  /// the descendants, depth first) of the cursor node; the count is shared across levels.
  virtual bool FindElement(const vcl::String& AElementName, bool ARecursive, vcl::Integer APosition) = 0;
  virtual bool NextElement() = 0;
  virtual bool PreviousElement() = 0;
  /// "\name[n]" for each level below the document element down to the cursor.
  virtual vcl::String GetPath() = 0;
  /// The document type's system identifier without its scheme part, with "\" for "/".
  virtual vcl::String GetFileName() = 0;
  /// A new last child element of the cursor node; the cursor moves to it. Raises EAssertionFailed
  /// for a prefix without a namespace declaration in scope.
  virtual void CreateChildElement(const vcl::String& AName) = 0;
  /// The cursor element's text := AText; the cursor moves to the text node. Raises EAssertionFailed
  /// when the cursor is on no element.
  virtual void CreateChildTextNode(const vcl::String& AText) = 0;
  /// A new last child element AName with the text AText; the cursor stays. The text is copied into
  /// the document once (AText may view any buffer of the caller).
  virtual void AddChildElementWithText(const vcl::String& AName, vcl::StringView AText) = 0;
  /// The handle of the element name AName in this document's tree, for AddChildElementWithTexts: a
  /// caller adding many elements of a few names has each checked and looked up once. Raises the
  /// platform's error for a name XML does not allow, EAssertionFailed when there is no tree. The
  /// handle is good for this tree (and the documents sharing it) until the tree is replaced (a load
  /// or CreateEmpty).
  virtual const TQvDOMName* ElementName(const vcl::String& AName) = 0;
  /// CreateChildElement(AName->Name), then AddChildElementWithText(ANames[i]->Name, ATexts[i]) for
  /// each i below ACount, then OpenParent, for handles of ElementName: a new last child element of
  /// the cursor node holding ACount elements with text. The cursor stays on its node.
  virtual void AddChildElementWithTexts(const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                        const vcl::StringView* ATexts, size_t ACount) = 0;
  virtual void AddComment(const vcl::String& AComment) = 0;
  virtual void AddCData(const vcl::String& ACData) = 0;
  virtual void ClearChildElements() = 0;
  /// Sets the value of the cursor element's last attribute named AName (ASCII case ignored), or adds
  /// one. The value is stored as given; the writer escapes it.
  virtual void SetAttributeValue(const vcl::String& AName, const vcl::String& AValue) = 0;
  virtual vcl::String GetLastErrors() = 0;
  virtual vcl::String GetEncoding() = 0;
  virtual void SetEncoding(const vcl::String& AValue) = 0;
  /// The name for the code page; raises EAssertionFailed outside the table.
  virtual vcl::String GetXMLEncodingName(vcl::Integer AEncodingCodePage) = 0;
  /// The code page for the name (case ignored); raises EAssertionFailed outside the table.
  virtual vcl::Integer GetXMLEncodingCodePage(const vcl::String& AEncodingName) = 0;
  /// 0 for "yes", 1 for "no", 2 otherwise.
  virtual vcl::Integer GetStandalone() = 0;
  virtual void SetStandalone(vcl::Integer AValue) = 0;

  virtual void WriteAsFloat(const vcl::String& AElementName, vcl::Extended AValue) = 0;
  virtual void WriteAsString(const vcl::String& AElementName, const vcl::String& AValue) = 0;
  virtual void WriteAsInteger(const vcl::String& AElementName, vcl::Integer AValue) = 0;
  virtual void WriteAsDate(const vcl::String& AElementName, vcl::TDateTime AValue) = 0;
  virtual vcl::Extended ReadAsFloat(const vcl::String& AElementName, vcl::Extended ADefaultValue) = 0;
  virtual vcl::String ReadAsString(const vcl::String& AElementName, const vcl::String& ADefaultValue) = 0;
  virtual vcl::Integer ReadAsInteger(const vcl::String& AElementName, vcl::Integer ADefaultValue) = 0;
  virtual vcl::TDateTime ReadAsDateTime(const vcl::String& AElementName, vcl::TDateTime ADefaultValue) = 0;
  virtual bool ReadAsBoolean(const vcl::String& AElementName, bool ADefaultValue) = 0;

 protected:
  ~IQvXMLDOMDocument() = default;
};

class TQvXMLDOMDocument : public qrl::TQvInterfacedObject, public IQvXMLDOMDocument {
  VCL_CLASS(TQvXMLDOMDocument, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvXMLDOMDocument)
 public:
  TQvXMLDOMDocument() = default;

  vcl::IPtr<IQvXMLDOMDocument> Clone() override;
  void SaveToStream(vcl::TStream& AStream, vcl::Integer AEncodingCodePage) override;
  void SaveToStream(vcl::TStream& AStream) override;
  void SaveToStreamFilling(vcl::TStream& AStream, vcl::Integer AEncodingCodePage,
                           const std::function<void()>& AFill) override;
  void SaveToFile(const vcl::String& AFileName, vcl::Integer AEncodingCodePage) override;
  void SaveToFile(const vcl::String& AFileName) override;
  void SaveToBytes(vcl::TBytes& ABytes, vcl::Integer AEncodingCodePage) override;
  void SaveToBytes(vcl::TBytes& ABytes) override;
  vcl::String GetPreviewString() override;
  bool LoadFromStream(vcl::TStream& AStream, bool ASkipWhiteSpace) override;
  bool LoadFromFile(const vcl::String& AFile, bool ASkipWhiteSpace) override;
  bool LoadFromBytes(const vcl::TBytes& ABytes, bool ASkipWhiteSpace) override;
  void CreateEmpty(const vcl::String& ADocumentElementName, const vcl::String& ANamespaceURI) override;
  void AppendDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument) override;
  void LoadFromDocument(const vcl::IPtr<IQvXMLDOMDocument>& ADocument, bool AIntoRoot) override;
  vcl::String GetElement(vcl::Integer AIndex) override;
  TQvXMLElementType GetElementType() override;
  vcl::String GetElementText() override;
  vcl::String GetElementName() override;
  vcl::Integer GetElementCount() override;
  vcl::TBytes GetElementData() override;
  vcl::String GetAttribute(vcl::Integer AIndex) override;
  vcl::Integer GetAttributeCount() override;
  vcl::String GetAttributeValue(const vcl::String& AName) override;
  vcl::String GetComment() override;
  void OpenRoot() override;
  bool OpenParent() override;
  bool OpenElement(vcl::Integer AIndex) override;
  bool OpenElement(const vcl::String& AName) override;
  void OpenFirstChild() override;
  void OpenLastChild() override;
  bool ReadElement(const vcl::String& AName, vcl::String& AText) override;
  bool ReadElementView(const vcl::String& AName, vcl::StringView& AText) override;
  bool HasSubElements() override;
  bool HasDefaultNamespace(TQvDOMNode* ANode) override;
  bool FindElement(const vcl::String& AElementName, bool ARecursive, vcl::Integer APosition) override;
  bool NextElement() override;
  bool PreviousElement() override;
  vcl::String GetPath() override;
  vcl::String GetFileName() override;
  void CreateChildElement(const vcl::String& AName) override;
  void CreateChildTextNode(const vcl::String& AText) override;
  void AddChildElementWithText(const vcl::String& AName, vcl::StringView AText) override;
  const TQvDOMName* ElementName(const vcl::String& AName) override;
  void AddChildElementWithTexts(const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                const vcl::StringView* ATexts, size_t ACount) override;
  void AddComment(const vcl::String& AComment) override;
  void AddCData(const vcl::String& ACData) override;
  void ClearChildElements() override;
  void SetAttributeValue(const vcl::String& AName, const vcl::String& AValue) override;
  vcl::String GetLastErrors() override { return FLastErrors; }
  vcl::String GetEncoding() override;
  void SetEncoding(const vcl::String& AValue) override;
  vcl::String GetXMLEncodingName(vcl::Integer AEncodingCodePage) override;
  vcl::Integer GetXMLEncodingCodePage(const vcl::String& AEncodingName) override;
  vcl::Integer GetStandalone() override;
  void SetStandalone(vcl::Integer AValue) override;
  void WriteAsFloat(const vcl::String& AElementName, vcl::Extended AValue) override;
  void WriteAsString(const vcl::String& AElementName, const vcl::String& AValue) override;
  void WriteAsInteger(const vcl::String& AElementName, vcl::Integer AValue) override;
  void WriteAsDate(const vcl::String& AElementName, vcl::TDateTime AValue) override;
  vcl::Extended ReadAsFloat(const vcl::String& AElementName, vcl::Extended ADefaultValue) override;
  vcl::String ReadAsString(const vcl::String& AElementName, const vcl::String& ADefaultValue) override;
  vcl::Integer ReadAsInteger(const vcl::String& AElementName, vcl::Integer ADefaultValue) override;
  vcl::TDateTime ReadAsDateTime(const vcl::String& AElementName, vcl::TDateTime ADefaultValue) override;
  bool ReadAsBoolean(const vcl::String& AElementName, bool ADefaultValue) override;

  /// The first child node of the cursor named AName (ASCII case ignored): a text node's value :=
  /// AText, an element holding nothing gets AText as its text, otherwise every text child's value :=
  /// AText. False (nothing created) when none.
  bool WriteElement(const vcl::String& AName, const vcl::String& AText);

  /// The tree and the cursor node, for the helpers of this unit. The node's children are complete
  /// (IQRLXMLDocument::CompleteTextNodes).
  IQRLXMLDocument* XMLDocument() const noexcept { return FXMLDocument.get(); }
  TQvDOMNode* CurrentNode();

 private:
  /// The cursor node as a parent to append to: no text held back by the document is completed.
  TQvDOMNode* AppendTarget();
  /// Whether ANode is its document's document element, found without reading any children.
  static bool IsDocumentElement(const TQvDOMNode* ANode) noexcept;
  /// The tree; raises EAssertionFailed when the object has none yet.
  IQRLXMLDocument& Doc();
  template <class Parse>
  bool Load(bool ASkipWhiteSpace, Parse&& AParse);
  /// Copies ASource (from any document) with its subtree under ATarget; answers the copy.
  TQvDOMNode* CopyNode(const TQvDOMNode* ASource, TQvDOMNode* ATarget);

  vcl::IPtr<IQRLXMLDocument> FXMLDocument;
  TQvDOMNode* FNode = nullptr;  // the cursor; null stands for the document element
  vcl::String FLastErrors;
};

/// A new document object without a tree (load one or call CreateEmpty).
vcl::IPtr<IQvXMLDOMDocument> NewXMLDOMDocument();

class CFxXML {
 public:
  CFxXML() = delete;
  /// AText with < > & " ' replaced by their entity references.
  static vcl::String EscapeDelimiters(const vcl::String& AText);
  /// A clone of ADocument whose cursor walked through the "/"-separated names of APath; nullptr
  /// when a name is not found or the path holds no name.
  static vcl::IPtr<IQvXMLDOMDocument> GetXMLFromPath(const vcl::IPtr<IQvXMLDOMDocument>& ADocument,
                                                     const vcl::String& APath);
  /// The attribute's value (AGetAttribute) or the element text of the node APath leads to; ADefault
  /// when the path is not found, and with ADefaultWhenEmpty also when the result is blank.
  static vcl::String GetStringFromPath(const vcl::IPtr<IQvXMLDOMDocument>& ADocument, const vcl::String& APath,
                                       const vcl::String& ADefault, bool ADefaultWhenEmpty, bool AGetAttribute,
                                       const vcl::String& AAttributeName);
};

}  // namespace data
