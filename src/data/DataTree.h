// The data tree: the platform's typed name/value tree, and its binary form.
//
// A tree is made of named nodes; each node holds one typed value, a list of named attributes (each
// also holding one typed value) and a list of child nodes. Serialisable objects save themselves into
// data trees, datasets are marshalled into them, and a tree travels as bytes in the binary form
// written by SaveToStream and read by LoadFromStream.
//
// Callers never hold the tree itself, only handles: small reference-counted objects that designate
// one node (IQvDataTreeNode) or one attribute (IQvDataTreeAttribute). Every navigation returns a new
// handle; the tree lives as long as any handle on it does.
//
//   vcl::IPtr<data::IQvDataTreeNode> root = data::NewDataTree();
//   root->WriteInteger(u"Count", 5, 0);          // a child "Count" holding 5
//   root->WriteString(u"Title", u"", u"");       // equal to the default: nothing is stored
//   vcl::Integer n = root->ReadInteger(u"count", 0);   // names ignore ASCII case: 5
//
// Names are compared ignoring the case of ASCII letters and the first match wins. Names and string
// values keep only what comes before a NUL character.
//
// Deleting a node or attribute frees it at once. A handle that still designates a deleted record
// (the deleting handle itself or any other) stays safe to hold and release, but every other use of it
// raises EInvalidOperation. The root node has no parent: AddNode and Delete on it raise
// EInvalidOperation, First and Last answer the root itself.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
class TStream;
class TReader;
class TWriter;
}  // namespace vcl

namespace data {

/// The type of a stored value; the ordinals are the type tags of the binary form.
enum TQvBinaryDataType : uint8_t {
  bdtInteger = 0,
  bdtInt64 = 1,
  bdtFloat = 2,
  bdtBoolean = 3,
  bdtString = 4,
  bdtGUID = 5,
  bdtData = 6,
};

/// A data value of bdtData: `Size` bytes in `Value`.
struct TQvBinaryData {
  vcl::Integer Size = 0;
  vcl::TBytes Value;
};

/// One stored value: `DataType` says which of the fields holds it. A fresh value is bdtInteger 0.
struct TQvBinaryValue {
  TQvBinaryDataType DataType = bdtInteger;
  vcl::Integer IntegerValue = 0;
  vcl::Int64 Int64Value = 0;
  double FloatValue = 0;
  bool BooleanValue = false;
  vcl::String StringValue;
  vcl::TGUID GUIDValue;
  TQvBinaryData DataValue;
};

struct TQvBinaryDataTreeAttrRec;

/// One node of a tree. `Handles` counts the handles designating it; `Deleted` marks a record that
/// was deleted while handles still designated it (it is freed with the last of them).
struct TQvBinaryDataTreeRec {
  TQvBinaryDataTreeRec* Parent = nullptr;
  TQvBinaryDataTreeRec* Prev = nullptr;
  TQvBinaryDataTreeRec* Next = nullptr;
  TQvBinaryDataTreeRec* FirstChild = nullptr;
  TQvBinaryDataTreeRec* LastChild = nullptr;
  TQvBinaryDataTreeAttrRec* FirstAttr = nullptr;
  TQvBinaryDataTreeAttrRec* LastAttr = nullptr;
  vcl::String Name;
  TQvBinaryValue Value;
  int32_t Handles = 0;
  bool Deleted = false;
};

/// One attribute of a node.
struct TQvBinaryDataTreeAttrRec {
  TQvBinaryDataTreeRec* Parent = nullptr;
  TQvBinaryDataTreeAttrRec* Prev = nullptr;
  TQvBinaryDataTreeAttrRec* Next = nullptr;
  vcl::String Name;
  TQvBinaryValue Value;
  int32_t Handles = 0;
  bool Deleted = false;
};

/// What all handles of one tree share: its identifier, its root node, the number of live handles
/// and the extension objects.
struct TQvBinaryDataTreeRoot {
  vcl::String ID;
  TQvBinaryDataTreeRec* Rec = nullptr;
  int32_t RefCount = 0;
  std::vector<vcl::IPtr<vcl::IInterface>> Extensions;
  /// The extensions being asked for an interface at the moment, outermost first.
  std::vector<const vcl::IInterface*> Asking;
};

struct IQvDataTreeAttribute;

/// A handle on one node of a data tree. Results that are nodes or attributes are new handles, or
/// null where there is none.
struct IQvDataTreeNode : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{63E5D01C-A3E4-4B12-954C-E9F9FFA6AB25}");

  /// The tree's identifier (empty when none); shared by all handles of the tree, never stored.
  virtual vcl::String GetTreeID() = 0;
  virtual vcl::String GetName() = 0;
  /// The value converted to the type asked for (see TQvBinaryValue conversions in DataTree.cpp):
  /// every stored type can be read as every type.
  virtual vcl::Integer GetAsInteger() = 0;
  virtual vcl::Int64 GetAsInt64() = 0;
  virtual double GetAsFloat() = 0;
  virtual bool GetAsBoolean() = 0;
  virtual vcl::String GetAsString() = 0;
  virtual vcl::TBytes GetAsData() = 0;
  virtual vcl::TGUID GetAsGUID() = 0;
  /// GetAsInteger.
  virtual vcl::Integer GetAsEnum() = 0;
  /// The type the value is stored as, for a reader that takes more than one.
  virtual TQvBinaryDataType GetDataType() = 0;

  /// The tree's root node.
  virtual vcl::IPtr<IQvDataTreeNode> GetRoot() = 0;
  /// Null for the root.
  virtual vcl::IPtr<IQvDataTreeNode> GetParent() = 0;
  /// The following or preceding sibling; null at the ends.
  virtual vcl::IPtr<IQvDataTreeNode> GetNext() = 0;
  virtual vcl::IPtr<IQvDataTreeNode> GetPrev() = 0;
  /// The first or last child of this node's parent (possibly this node; the root for the root).
  virtual vcl::IPtr<IQvDataTreeNode> GetFirst() = 0;
  virtual vcl::IPtr<IQvDataTreeNode> GetLast() = 0;
  /// Null without children.
  virtual vcl::IPtr<IQvDataTreeNode> GetFirstChild() = 0;
  virtual vcl::IPtr<IQvDataTreeNode> GetLastChild() = 0;
  /// The first child named AName (ASCII case ignored); null when absent.
  virtual vcl::IPtr<IQvDataTreeNode> GetChild(vcl::StringView AName) = 0;
  /// Null without attributes.
  virtual vcl::IPtr<IQvDataTreeAttribute> GetFirstAttribute() = 0;
  virtual vcl::IPtr<IQvDataTreeAttribute> GetLastAttribute() = 0;
  /// The first attribute named AName (ASCII case ignored); null when absent.
  virtual vcl::IPtr<IQvDataTreeAttribute> GetAttribute(vcl::StringView AName) = 0;

  /// Replaces the tree's identifier (seen by every handle of the tree).
  virtual void SetTreeID(vcl::StringView AValue) = 0;
  virtual void SetName(vcl::StringView AValue) = 0;
  /// Each replaces the value and its type (bdtInteger, bdtInt64, ... bdtData with a copy of the bytes).
  virtual void SetAsInteger(vcl::Integer AValue) = 0;
  virtual void SetAsInt64(vcl::Int64 AValue) = 0;
  virtual void SetAsFloat(double AValue) = 0;
  virtual void SetAsBoolean(bool AValue) = 0;
  virtual void SetAsString(vcl::StringView AValue) = 0;
  virtual void SetAsData(const vcl::TBytes& AValue) = 0;
  virtual void SetAsGUID(const vcl::TGUID& AValue) = 0;
  /// Stores the low byte of AValue as SetAsInteger.
  virtual void SetAsEnum(vcl::Integer AValue) = 0;

  /// Appends an extension object to the tree. A node handle asked for an interface it lacks asks
  /// the tree's extensions in the order they were added.
  virtual void AddExtension(const vcl::IPtr<vcl::IInterface>& AExtension) = 0;
  /// Removes the first extension that is the same object as AExtension (nothing when absent).
  virtual void RemoveExtension(const vcl::IPtr<vcl::IInterface>& AExtension) = 0;

  /// Appends a new last child named AName to this node's parent and returns it
  /// (EInvalidOperation on the root).
  virtual vcl::IPtr<IQvDataTreeNode> AddNode(vcl::StringView AName) = 0;
  /// Unlinks this node and frees it with its subtree and attributes; the handle then designates
  /// nothing (EInvalidOperation on the root).
  virtual void Delete() = 0;
  /// Appends a new last child named AName and returns it.
  virtual vcl::IPtr<IQvDataTreeNode> AddChild(vcl::StringView AName) = 0;
  /// Deletes the first child named AName (nothing when absent).
  virtual void DeleteChild(vcl::StringView AName) = 0;
  virtual void DeleteChildren() = 0;
  /// Appends a new last attribute named AName and returns it.
  virtual vcl::IPtr<IQvDataTreeAttribute> AddAttribute(vcl::StringView AName) = 0;
  /// Deletes the first attribute named AName (nothing when absent).
  virtual void DeleteAttribute(vcl::StringView AName) = 0;
  virtual void DeleteAttributes() = 0;

  /// Reads this node (name, value, attributes and children, appended after existing ones) in the
  /// binary form from the stream's position; leaves the stream just after the node's last byte.
  /// Raises EReadError "Invalid property value" for a wrong tag, "Stream read error" when the data
  /// ends early; the node keeps what was read before the failure.
  virtual void LoadFromStream(vcl::TStream& AStream) = 0;
  /// Writes this node and its subtree in the binary form at the stream's position.
  virtual void SaveToStream(vcl::TStream& AStream) = 0;
  /// LoadFromStream from the file (EFOpenError when it cannot be opened).
  virtual void LoadFromFile(const vcl::String& AFileName) = 0;
  /// Writes the file whole or not at all (EFCreateError when it cannot be made).
  virtual void SaveToFile(const vcl::String& AFileName) = 0;
  /// Raises ENotImplemented "not implemented".
  virtual vcl::String GetPreviewString() = 0;
  /// Raises EAssertionFailed "not implemented".
  virtual void Assign(const vcl::IPtr<IQvDataTreeNode>& AFrom) = 0;

  /// Stores AValue in the first child named AName (appended when absent) unless it equals ADefault;
  /// when it does, the child is deleted. So a store holds only values that differ from the caller's
  /// defaults.
  virtual void WriteInteger(vcl::StringView AName, vcl::Integer AValue, vcl::Integer ADefault) = 0;
  virtual void WriteInt64(vcl::StringView AName, vcl::Int64 AValue, vcl::Int64 ADefault) = 0;
  /// A NaN always differs from the default.
  virtual void WriteFloat(vcl::StringView AName, double AValue, double ADefault) = 0;
  virtual void WriteBoolean(vcl::StringView AName, bool AValue, bool ADefault) = 0;
  /// Strings compare exactly (case-sensitive).
  virtual void WriteString(vcl::StringView AName, vcl::StringView AValue, vcl::StringView ADefault) = 0;
  /// The default is the empty array.
  virtual void WriteData(vcl::StringView AName, const vcl::TBytes& AValue) = 0;
  /// The default is the null GUID.
  virtual void WriteGUID(vcl::StringView AName, const vcl::TGUID& AValue) = 0;
  /// WriteInteger(AName, AValue, 0); the value names are not used.
  virtual void WriteEnum(vcl::StringView AName, uint8_t AValue, const std::vector<vcl::String>& AValueNames) = 0;
  virtual void WriteSet(vcl::StringView AName, uint8_t AValue) = 0;

  /// The first child named AName converted, or ADefault when absent.
  virtual vcl::Integer ReadInteger(vcl::StringView AName, vcl::Integer ADefault) = 0;
  virtual vcl::Int64 ReadInt64(vcl::StringView AName, vcl::Int64 ADefault) = 0;
  virtual double ReadFloat(vcl::StringView AName, double ADefault) = 0;
  virtual bool ReadBoolean(vcl::StringView AName, bool ADefault) = 0;
  virtual vcl::String ReadString(vcl::StringView AName, vcl::StringView ADefault) = 0;
  /// Empty when absent.
  virtual vcl::TBytes ReadData(vcl::StringView AName) = 0;
  /// The null GUID when absent.
  virtual vcl::TGUID ReadGUID(vcl::StringView AName) = 0;
  /// ReadInteger(AName, 0).
  virtual vcl::Integer ReadEnum(vcl::StringView AName, const std::vector<vcl::String>& AValueNames) = 0;
  virtual vcl::Integer ReadSet(vcl::StringView AName) = 0;

  /// The same as the Write... above on this node's attributes.
  virtual void WriteIntegerAttribute(vcl::StringView AName, vcl::Integer AValue, vcl::Integer ADefault) = 0;
  virtual void WriteInt64Attribute(vcl::StringView AName, vcl::Int64 AValue, vcl::Int64 ADefault) = 0;
  virtual void WriteFloatAttribute(vcl::StringView AName, double AValue, double ADefault) = 0;
  virtual void WriteBooleanAttribute(vcl::StringView AName, bool AValue, bool ADefault) = 0;
  virtual void WriteStringAttribute(vcl::StringView AName, vcl::StringView AValue, vcl::StringView ADefault) = 0;
  virtual void WriteGUIDAttribute(vcl::StringView AName, const vcl::TGUID& AValue) = 0;
  virtual void WriteEnumAttribute(vcl::StringView AName, uint8_t AValue,
                                  const std::vector<vcl::String>& AValueNames) = 0;

  /// The same as the Read... above on this node's attributes.
  virtual vcl::Integer ReadIntegerAttribute(vcl::StringView AName, vcl::Integer ADefault) = 0;
  virtual vcl::Int64 ReadInt64Attribute(vcl::StringView AName, vcl::Int64 ADefault) = 0;
  virtual double ReadFloatAttribute(vcl::StringView AName, double ADefault) = 0;
  virtual bool ReadBooleanAttribute(vcl::StringView AName, bool ADefault) = 0;
  virtual vcl::String ReadStringAttribute(vcl::StringView AName, vcl::StringView ADefault) = 0;
  virtual vcl::TGUID ReadGUIDAttribute(vcl::StringView AName) = 0;
  virtual vcl::Integer ReadEnumAttribute(vcl::StringView AName, const std::vector<vcl::String>& AValueNames) = 0;

 protected:
  ~IQvDataTreeNode() = default;
};

/// A node handle that also reads and writes through an open reader or writer of the binary value
/// encoding, so that a tree can be embedded in a larger stream.
struct IQvBinaryDataTreeNode : IQvDataTreeNode {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{848EAD6C-23F0-42F7-BBEF-32067C09DA01}");

  /// As LoadFromStream, at the reader's position.
  virtual void LoadFromReader(vcl::TReader& R) = 0;
  /// As SaveToStream, through the writer (not flushed).
  virtual void SaveToWriter(vcl::TWriter& W) = 0;

 protected:
  ~IQvBinaryDataTreeNode() = default;
};

/// A handle on one attribute of a node. An attribute has no data accessor, but its value may hold
/// any type (the binary form may carry data for it).
struct IQvDataTreeAttribute : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7993D443-3E9A-4B90-9E0A-0092A56FC444}");

  virtual vcl::String GetName() = 0;
  virtual vcl::Integer GetAsInteger() = 0;
  virtual vcl::Int64 GetAsInt64() = 0;
  virtual double GetAsFloat() = 0;
  virtual bool GetAsBoolean() = 0;
  virtual vcl::String GetAsString() = 0;
  virtual vcl::TGUID GetAsGUID() = 0;
  /// The following or preceding attribute of the same node; null at the ends.
  virtual vcl::IPtr<IQvDataTreeAttribute> GetNext() = 0;
  virtual vcl::IPtr<IQvDataTreeAttribute> GetPrev() = 0;
  /// The owner's first and last attribute.
  virtual vcl::IPtr<IQvDataTreeAttribute> GetFirst() = 0;
  virtual vcl::IPtr<IQvDataTreeAttribute> GetLast() = 0;

  virtual void SetName(vcl::StringView AValue) = 0;
  virtual void SetAsInteger(vcl::Integer AValue) = 0;
  virtual void SetAsInt64(vcl::Int64 AValue) = 0;
  virtual void SetAsFloat(double AValue) = 0;
  virtual void SetAsBoolean(bool AValue) = 0;
  virtual void SetAsString(vcl::StringView AValue) = 0;
  virtual void SetAsGUID(const vcl::TGUID& AValue) = 0;

  /// Appends a new last attribute named AName to the same node and returns it.
  virtual vcl::IPtr<IQvDataTreeAttribute> Add(vcl::StringView AName) = 0;
  /// Unlinks and frees this attribute; the handle then designates nothing.
  virtual void Delete() = 0;

 protected:
  ~IQvDataTreeAttribute() = default;
};

/// A node handle. Create() makes a new tree; OpenRec a further handle on a node of an existing tree.
class TQvBinaryDataTreeNode : public vcl::TInterfacedObject, public IQvBinaryDataTreeNode {
  VCL_CLASS(TQvBinaryDataTreeNode, vcl::TInterfacedObject)
  VCL_IINTERFACE_FORWARD(vcl::TInterfacedObject)
 public:
  /// A new tree: an unnamed root node holding bdtInteger 0, no identifier, no extensions.
  TQvBinaryDataTreeNode();
  /// A handle on ARec of the tree ARoot (both required: EAssertionFailed otherwise).
  TQvBinaryDataTreeNode(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeRec* ARec);
  /// Releases the tree when this was its last handle.
  ~TQvBinaryDataTreeNode() override;

  /// A new handle on ARec of ARoot.
  static vcl::IPtr<IQvDataTreeNode> OpenRec(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeRec* ARec);

  /// Own interfaces first, then the tree's extensions in order.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;

  vcl::String GetTreeID() override;
  vcl::String GetName() override;
  vcl::Integer GetAsInteger() override;
  vcl::Int64 GetAsInt64() override;
  double GetAsFloat() override;
  bool GetAsBoolean() override;
  vcl::String GetAsString() override;
  vcl::TBytes GetAsData() override;
  vcl::TGUID GetAsGUID() override;
  vcl::Integer GetAsEnum() override;
  TQvBinaryDataType GetDataType() override;
  vcl::IPtr<IQvDataTreeNode> GetRoot() override;
  vcl::IPtr<IQvDataTreeNode> GetParent() override;
  vcl::IPtr<IQvDataTreeNode> GetNext() override;
  vcl::IPtr<IQvDataTreeNode> GetPrev() override;
  vcl::IPtr<IQvDataTreeNode> GetFirst() override;
  vcl::IPtr<IQvDataTreeNode> GetLast() override;
  vcl::IPtr<IQvDataTreeNode> GetFirstChild() override;
  vcl::IPtr<IQvDataTreeNode> GetLastChild() override;
  vcl::IPtr<IQvDataTreeNode> GetChild(vcl::StringView AName) override;
  vcl::IPtr<IQvDataTreeAttribute> GetFirstAttribute() override;
  vcl::IPtr<IQvDataTreeAttribute> GetLastAttribute() override;
  vcl::IPtr<IQvDataTreeAttribute> GetAttribute(vcl::StringView AName) override;
  void SetTreeID(vcl::StringView AValue) override;
  void SetName(vcl::StringView AValue) override;
  void SetAsInteger(vcl::Integer AValue) override;
  void SetAsInt64(vcl::Int64 AValue) override;
  void SetAsFloat(double AValue) override;
  void SetAsBoolean(bool AValue) override;
  void SetAsString(vcl::StringView AValue) override;
  void SetAsData(const vcl::TBytes& AValue) override;
  void SetAsGUID(const vcl::TGUID& AValue) override;
  void SetAsEnum(vcl::Integer AValue) override;
  void AddExtension(const vcl::IPtr<vcl::IInterface>& AExtension) override;
  void RemoveExtension(const vcl::IPtr<vcl::IInterface>& AExtension) override;
  vcl::IPtr<IQvDataTreeNode> AddNode(vcl::StringView AName) override;
  void Delete() override;
  vcl::IPtr<IQvDataTreeNode> AddChild(vcl::StringView AName) override;
  void DeleteChild(vcl::StringView AName) override;
  void DeleteChildren() override;
  vcl::IPtr<IQvDataTreeAttribute> AddAttribute(vcl::StringView AName) override;
  void DeleteAttribute(vcl::StringView AName) override;
  void DeleteAttributes() override;
  void LoadFromStream(vcl::TStream& AStream) override;
  void SaveToStream(vcl::TStream& AStream) override;
  void LoadFromFile(const vcl::String& AFileName) override;
  void SaveToFile(const vcl::String& AFileName) override;
  vcl::String GetPreviewString() override;
  void Assign(const vcl::IPtr<IQvDataTreeNode>& AFrom) override;
  void WriteInteger(vcl::StringView AName, vcl::Integer AValue, vcl::Integer ADefault) override;
  void WriteInt64(vcl::StringView AName, vcl::Int64 AValue, vcl::Int64 ADefault) override;
  void WriteFloat(vcl::StringView AName, double AValue, double ADefault) override;
  void WriteBoolean(vcl::StringView AName, bool AValue, bool ADefault) override;
  void WriteString(vcl::StringView AName, vcl::StringView AValue, vcl::StringView ADefault) override;
  void WriteData(vcl::StringView AName, const vcl::TBytes& AValue) override;
  void WriteGUID(vcl::StringView AName, const vcl::TGUID& AValue) override;
  void WriteEnum(vcl::StringView AName, uint8_t AValue, const std::vector<vcl::String>& AValueNames) override;
  void WriteSet(vcl::StringView AName, uint8_t AValue) override;
  vcl::Integer ReadInteger(vcl::StringView AName, vcl::Integer ADefault) override;
  vcl::Int64 ReadInt64(vcl::StringView AName, vcl::Int64 ADefault) override;
  double ReadFloat(vcl::StringView AName, double ADefault) override;
  bool ReadBoolean(vcl::StringView AName, bool ADefault) override;
  vcl::String ReadString(vcl::StringView AName, vcl::StringView ADefault) override;
  vcl::TBytes ReadData(vcl::StringView AName) override;
  vcl::TGUID ReadGUID(vcl::StringView AName) override;
  vcl::Integer ReadEnum(vcl::StringView AName, const std::vector<vcl::String>& AValueNames) override;
  vcl::Integer ReadSet(vcl::StringView AName) override;
  void WriteIntegerAttribute(vcl::StringView AName, vcl::Integer AValue, vcl::Integer ADefault) override;
  void WriteInt64Attribute(vcl::StringView AName, vcl::Int64 AValue, vcl::Int64 ADefault) override;
  void WriteFloatAttribute(vcl::StringView AName, double AValue, double ADefault) override;
  void WriteBooleanAttribute(vcl::StringView AName, bool AValue, bool ADefault) override;
  void WriteStringAttribute(vcl::StringView AName, vcl::StringView AValue, vcl::StringView ADefault) override;
  void WriteGUIDAttribute(vcl::StringView AName, const vcl::TGUID& AValue) override;
  void WriteEnumAttribute(vcl::StringView AName, uint8_t AValue,
                          const std::vector<vcl::String>& AValueNames) override;
  vcl::Integer ReadIntegerAttribute(vcl::StringView AName, vcl::Integer ADefault) override;
  vcl::Int64 ReadInt64Attribute(vcl::StringView AName, vcl::Int64 ADefault) override;
  double ReadFloatAttribute(vcl::StringView AName, double ADefault) override;
  bool ReadBooleanAttribute(vcl::StringView AName, bool ADefault) override;
  vcl::String ReadStringAttribute(vcl::StringView AName, vcl::StringView ADefault) override;
  vcl::TGUID ReadGUIDAttribute(vcl::StringView AName) override;
  vcl::Integer ReadEnumAttribute(vcl::StringView AName, const std::vector<vcl::String>& AValueNames) override;
  void LoadFromReader(vcl::TReader& R) override;
  void SaveToWriter(vcl::TWriter& W) override;

 private:
  TQvBinaryDataTreeRec* Rec() const;
  TQvBinaryDataTreeRoot* FRoot;
  TQvBinaryDataTreeRec* FRec;
};

/// An attribute handle.
class TQvBinaryDataTreeAttribute : public vcl::TInterfacedObject, public IQvDataTreeAttribute {
  VCL_CLASS(TQvBinaryDataTreeAttribute, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvDataTreeAttribute)
 public:
  /// A handle on Attr of the tree ARoot (both required: EAssertionFailed otherwise).
  TQvBinaryDataTreeAttribute(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeAttrRec* Attr);
  ~TQvBinaryDataTreeAttribute() override;

  /// A new handle on Attr of ARoot.
  static vcl::IPtr<IQvDataTreeAttribute> OpenAttribute(TQvBinaryDataTreeRoot* ARoot,
                                                       TQvBinaryDataTreeAttrRec* Attr);


  vcl::String GetName() override;
  vcl::Integer GetAsInteger() override;
  vcl::Int64 GetAsInt64() override;
  double GetAsFloat() override;
  bool GetAsBoolean() override;
  vcl::String GetAsString() override;
  vcl::TGUID GetAsGUID() override;
  vcl::IPtr<IQvDataTreeAttribute> GetNext() override;
  vcl::IPtr<IQvDataTreeAttribute> GetPrev() override;
  vcl::IPtr<IQvDataTreeAttribute> GetFirst() override;
  vcl::IPtr<IQvDataTreeAttribute> GetLast() override;
  void SetName(vcl::StringView AValue) override;
  void SetAsInteger(vcl::Integer AValue) override;
  void SetAsInt64(vcl::Int64 AValue) override;
  void SetAsFloat(double AValue) override;
  void SetAsBoolean(bool AValue) override;
  void SetAsString(vcl::StringView AValue) override;
  void SetAsGUID(const vcl::TGUID& AValue) override;
  vcl::IPtr<IQvDataTreeAttribute> Add(vcl::StringView AName) override;
  void Delete() override;

 private:
  TQvBinaryDataTreeAttrRec* Attr() const;
  TQvBinaryDataTreeRoot* FRoot;
  TQvBinaryDataTreeAttrRec* FAttr;
};

/// A new tree's root node.
vcl::IPtr<IQvDataTreeNode> NewDataTree();

/// Conversions of a stored value (shared by node and attribute handles and the marshal).
vcl::Integer BinaryValueAsInteger(const TQvBinaryValue& AValue);
vcl::Int64 BinaryValueAsInt64(const TQvBinaryValue& AValue);
double BinaryValueAsFloat(const TQvBinaryValue& AValue);
bool BinaryValueAsBoolean(const TQvBinaryValue& AValue);
vcl::String BinaryValueAsString(const TQvBinaryValue& AValue);
vcl::TGUID BinaryValueAsGUID(const TQvBinaryValue& AValue);
vcl::TBytes BinaryValueAsData(const TQvBinaryValue& AValue);

}  // namespace data
