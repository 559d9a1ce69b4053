// Typed values and value lists: small reference-counted values of eight kinds, each readable and
// writable as any kind, comparable, copyable and storable in a stream, an XML tree or a data tree;
// and the ordered list of such values that keeps itself sorted under its duplicate rule.
//
//   vcl::IPtr<IQvValueList> ids = NewValueList();
//   ids->SetSorted(true);
//   ids->Add(vcl::String(u"0000000002"));
//   vcl::IPtr<IQvValue> v = ids->Add(valInteger);   // placed by its default 0 ...
//   v->SetAsInteger(10);                            // ... and moved to its place when written
//
// A value tells its listeners when it is written (code 1). Listeners are kept without a counted
// reference: a listener removes itself before it ends. The value list does so for every value it
// stores, also when it is destroyed or an entry is replaced, so no value ever calls a list that
// has ended. Values and lists belong to one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
class TStream;
class TStrings;
}  // namespace vcl
namespace data {
class TQvXMLTree;
struct IQvDataTreeNode;
}  // namespace data

namespace business {

/// The kind of a value (stored as one byte).
enum TQvValueType : uint8_t {
  valInteger = 0,
  valFloat = 1,
  valBoolean = 2,
  valString = 3,
  valGUID = 4,
  valTextData = 5,
  valBinaryData = 6,
  valList = 7,
};

struct IQvValue;
struct IQvValueList;

/// What a listener hears: the value and what happened to it (1: it was written).
struct IQvValueEvent : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CCAE3B90-C943-4DF9-A290-AD4689D8A5A9}");
  virtual vcl::IPtr<IQvValue> Value() = 0;
  virtual vcl::Integer Code() = 0;

 protected:
  ~IQvValueEvent() = default;
};

/// Hears the events of the values it is registered with.
struct IQvValueEventListener : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9D035C77-4335-4DD5-B557-AE013A932D2E}");
  virtual void Receive(const vcl::IPtr<IQvValueEvent>& AEvent) = 0;

 protected:
  ~IQvValueEventListener() = default;
};

/// A typed value. Reads and writes of another kind convert (never failing on bad text: it reads as
/// 0, False, the null GUID or empty); every write notifies the listeners, also when nothing changes.
struct IQvValue : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{886101ED-3F53-405D-88B7-7A79D4FEC256}");
  virtual TQvValueType DataType() = 0;
  virtual vcl::Integer AsInteger() = 0;
  virtual double AsFloat() = 0;
  virtual bool AsBoolean() = 0;
  virtual vcl::String AsString() = 0;
  /// Text beginning with "{" that is no GUID raises EConvertError.
  virtual vcl::TGUID AsGUID() = 0;
  /// A list value gives its held list itself (shared); every other kind a new one-item list.
  virtual vcl::IPtr<IQvValueList> AsList() = 0;
  virtual vcl::TBytes GetBinaryData() = 0;
  virtual void SetAsInteger(vcl::Integer AValue) = 0;
  virtual void SetAsFloat(double AValue) = 0;
  virtual void SetAsBoolean(bool AValue) = 0;
  virtual void SetAsString(const vcl::String& AValue) = 0;
  virtual void SetAsGUID(const vcl::TGUID& AValue) = 0;
  /// A list value holds AValue itself from then on (null clears its list); other kinds take the
  /// first item read as their kind, their default for an empty or null list.
  virtual void SetAsList(const vcl::IPtr<IQvValueList>& AValue) = 0;
  virtual void SetBinaryData(const vcl::TBytes& AValue) = 0;
  /// Negative, 0 or positive as this value is below, equal to or above AItem read as this value's
  /// kind. Binary values answer 0 or 1 only, list values the difference of their counts: callers
  /// that sort must not rely on an order. AItem must be assigned (assertion).
  virtual vcl::Integer CompareWith(const vcl::IPtr<IQvValue>& AItem) = 0;
  /// Stores the kind's default without notifying.
  virtual void ResetToDefaultValue() = 0;
  virtual bool HasDefaultValue() = 0;
  /// A new value of the same kind and content, without listeners (a list value clones its list).
  virtual vcl::IPtr<IQvValue> Clone() = 0;
  /// Reads the stream form from the current position (see SaveToStream) without notifying; a text
  /// or binary value takes everything up to the stream's size. EReadError when the stream is short.
  virtual void LoadFromStream(vcl::TStream* AStream) = 0;
  /// Writes the stream form, no tag and no length: integer 4 bytes LE, float 8 bytes IEEE LE,
  /// Boolean 1 byte, GUID its 16 bytes in memory order, text its UTF-16LE code units, binary its
  /// bytes, list nothing.
  virtual void SaveToStream(vcl::TStream* AStream) = 0;
  /// The current element's text, trimmed, written through SetAsString (a list loads its items).
  virtual void LoadFromXML(data::TQvXMLTree* AXML) = 0;
  /// The current element's text becomes AsString (binary: empty; a list writes its items).
  virtual void SaveToXML(data::TQvXMLTree* AXML) = 0;
  /// The node's text value written through SetAsString (binary: the node's bytes).
  virtual void LoadFromTree(const vcl::IPtr<data::IQvDataTreeNode>& AData) = 0;
  /// The node's text value becomes AsString (binary: the node's bytes).
  virtual void SaveToTree(const vcl::IPtr<data::IQvDataTreeNode>& AData) = 0;
  /// Registers AListener without a counted reference; registered twice it hears every event twice.
  virtual void AddListener(IQvValueEventListener* AListener) = 0;
  /// Removes every registration of AListener.
  virtual void RemoveListener(IQvValueEventListener* AListener) = 0;

 protected:
  ~IQvValue() = default;
};

/// An ordered list of values; see the unit comment.
struct IQvValueList : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A60A4DAF-17BA-433E-8343-7068233F3D57}");
  virtual vcl::Integer Count() = 0;
  /// EListError for an index outside 0..Count-1.
  virtual vcl::IPtr<IQvValue> Items(vcl::Integer AIndex) = 0;
  virtual bool Sorted() = 0;
  virtual vcl::TDuplicates Duplicates() = 0;
  /// Replaces the entry without checking order or duplicates; the new value is not listened to.
  /// AValue must be assigned (assertion).
  virtual void SetItems(vcl::Integer AIndex, const vcl::IPtr<IQvValue>& AValue) = 0;
  /// Becoming sorted sorts the list; clearing the flag keeps the order.
  virtual void SetSorted(bool AValue) = 0;
  /// The rule for later adds; present items are not checked again.
  virtual void SetDuplicates(vcl::TDuplicates AValue) = 0;
  /// A new default value of the kind, added by the rules of Add(AItem) and returned for writing.
  virtual vcl::IPtr<IQvValue> Add(TQvValueType ADataType) = 0;
  /// Appends (unsorted) or inserts at its place (sorted); an equal item present: dupAccept inserts
  /// before it, dupIgnore drops AItem, dupError raises Exception "Duplicitní hodnota "%s" v
  /// seznamu" leaving the list unchanged.
  virtual void Add(const vcl::IPtr<IQvValue>& AItem) = 0;
  virtual void Add(vcl::Integer AValue) = 0;
  virtual void Add(double AValue) = 0;
  virtual void Add(bool AValue) = 0;
  virtual void Add(const vcl::String& AValue) = 0;
  virtual void Add(const vcl::TGUID& AValue) = 0;
  /// Adds a list value holding AValue itself (not a copy).
  virtual void Add(const vcl::IPtr<IQvValueList>& AValue) = 0;
  /// Unsorted lists only (assertion); AIndex 0..Count.
  virtual vcl::IPtr<IQvValue> Insert(TQvValueType ADataType, vcl::Integer AIndex) = 0;
  virtual void Insert(const vcl::IPtr<IQvValue>& AItem, vcl::Integer AIndex) = 0;
  virtual void Insert(vcl::Integer AValue, vcl::Integer AIndex) = 0;
  virtual void Insert(double AValue, vcl::Integer AIndex) = 0;
  virtual void Insert(bool AValue, vcl::Integer AIndex) = 0;
  virtual void Insert(const vcl::String& AValue, vcl::Integer AIndex) = 0;
  virtual void Insert(const vcl::TGUID& AValue, vcl::Integer AIndex) = 0;
  virtual void Insert(const vcl::IPtr<IQvValueList>& AValue, vcl::Integer AIndex) = 0;
  /// Takes the value out, stops listening to it and returns it.
  virtual vcl::IPtr<IQvValue> Remove(vcl::Integer AIndex) = 0;
  virtual void Clear() = 0;
  /// Sorts by CompareWith. Terminates and keeps every item whatever the values answer.
  virtual void Sort() = 0;
  /// -1 for null; sorted: BinarySearch's index when found; unsorted: the first item i with
  /// AValue.CompareWith(item i) = 0; else -1.
  virtual vcl::Integer IndexOf(const vcl::IPtr<IQvValue>& AValue) = 0;
  /// The lowest index of an item equal to AValue (AFound true), or where AValue would be inserted.
  virtual vcl::Integer BinarySearch(const vcl::IPtr<IQvValue>& AValue, bool& AFound) = 0;
  /// Unsorted lists only (assertion).
  virtual void Exchange(vcl::Integer AIndex1, vcl::Integer AIndex2) = 0;
  /// Clears, then adds one valString value per line.
  virtual void LoadFromStrings(vcl::TStrings* AStrings) = 0;
  /// Appends every item's AsString as a line.
  virtual void SaveToStrings(vcl::TStrings* AStrings) = 0;
  /// Clears, then adds one item per child element (attribute "type" gives the kind; an unknown one
  /// fails an assertion). The cursor ends where it started.
  virtual void LoadFromXML(data::TQvXMLTree* AXML) = 0;
  /// Appends one child element "Item" with the attribute "type" per item. The cursor stays.
  virtual void SaveToXML(data::TQvXMLTree* AXML) = 0;
  /// Null clears; otherwise adds (without clearing) one item per child, kind from "type".
  virtual void LoadFromTree(const vcl::IPtr<data::IQvDataTreeNode>& AData) = 0;
  /// Replaces AData's children by one child "Value" with the attribute "type" per item.
  virtual void SaveToTree(const vcl::IPtr<data::IQvDataTreeNode>& AData) = 0;
  /// A new unsorted dupIgnore list of clones of the items, in order.
  virtual vcl::IPtr<IQvValueList> Clone() = 0;
  /// Clears, then adds clones of AList's items by this list's rules (the list itself keeps its items).
  virtual void Assign(const vcl::IPtr<IQvValueList>& AList) = 0;
  /// The items' AsString joined by ADelimiter.
  virtual vcl::String AsString(const vcl::String& ADelimiter) = 0;

 protected:
  ~IQvValueList() = default;
};

/// A default value of the kind; a kind above valList fails an assertion.
vcl::IPtr<IQvValue> NewValue(TQvValueType ADataType);
vcl::IPtr<IQvValue> NewIntegerValue(vcl::Integer AValue);
vcl::IPtr<IQvValue> NewFloatValue(double AValue);
vcl::IPtr<IQvValue> NewBooleanValue(bool AValue);
vcl::IPtr<IQvValue> NewStringValue(const vcl::String& AValue);
vcl::IPtr<IQvValue> NewGUIDValue(const vcl::TGUID& AValue);
vcl::IPtr<IQvValue> NewListValue(const vcl::IPtr<IQvValueList>& AValue);
/// A new empty, unsorted list with dupIgnore.
vcl::IPtr<IQvValueList> NewValueList();
/// "Integer", "Float", "Boolean", "String", "GUID", "TextData", "BinaryData", "List".
vcl::String ValueTypeToName(TQvValueType ADataType);
/// The kind whose name equals AName ignoring case; any other text fails an assertion.
TQvValueType NameToValueType(const vcl::String& AName);

}  // namespace business
