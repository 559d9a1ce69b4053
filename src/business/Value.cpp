// Typed values and value lists.
#include "business/Value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/NestingLevel.h"
#include "base/QuickSort.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "business/BusinessTexts.h"
#include "core/CFxString.h"
#include "core/CoreFunc.h"
#include "data/DataTree.h"
#include "data/XMLTree.h"
#include "runtime/QRLBytes.h"
#include "runtime/QRLGuid.h"

namespace business {

using vcl::Integer;
using vcl::IPtr;
using vcl::String;
using vcl::TBytes;
using vcl::TGUID;

namespace {

// Indexed by the numeric value of TQvValueType, so the order must follow that enumeration:
// ValueTypeToName reads by index and NameToValueType turns the index back into the type. The names
// are also written as the "type" attribute of stored lists, so a renamed entry makes forms stored
// earlier unreadable.
constexpr const char16_t* kTypeNames[] = {u"Integer", u"Float",    u"Boolean",    u"String",
                                          u"GUID",    u"TextData", u"BinaryData", u"List"};

// Truncation toward zero kept to the low 32 bits; a value outside the 64-bit range raises
// EInvalidOp (vcl::Trunc).
Integer TruncTo32(double AValue) { return static_cast<Integer>(static_cast<uint64_t>(vcl::Trunc(AValue))); }

// Shared by the float's AsBoolean and the Boolean's SetAsFloat, so both directions agree on which
// floats count as false.
bool FloatIsZero6(double AValue) { return core::CFxFloat::IsZero6(AValue); }

// The registry form in braces (EConvertError when malformed) or the 26-character packed form; any
// other text gives the null GUID.
TGUID TextToGUID(const String& AText) {
  if (!AText.empty() && AText[0] == u'{') return qrl::QRLGuid::UnpackEx(AText);
  return AText.size() == 26 ? qrl::QRLGuid::Unpack(AText) : TGUID{};
}

// The notice handed to listeners. It holds a counted reference, so the value lives at least as
// long as a listener keeps the event.
class TQvValueEvent : public vcl::TInterfacedObject, public IQvValueEvent {
  VCL_CLASS(TQvValueEvent, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValueEvent)
 public:
  TQvValueEvent(IPtr<IQvValue> AValue, Integer ACode) : FValue(std::move(AValue)), FCode(ACode) {
    VCL_ASSERT(FValue);
  }
  IPtr<IQvValue> Value() override { return FValue; }
  Integer Code() override { return FCode; }

 private:
  IPtr<IQvValue> FValue;
  Integer FCode;
};

// The base: listeners, the change notice and the text forms in trees.
class TQvAbstractValue : public vcl::TInterfacedObject, public IQvValue {
  VCL_CLASS(TQvAbstractValue, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValue)
 public:
  // The text goes through the kind's own SetAsString, so bad text is handled as that setter
  // handles it and listeners hear of the change. Blanks around the element text are dropped here,
  // while LoadFromTree takes the text as it stands.
  void LoadFromXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    SetAsString(vcl::Trim(AXML->GetElementText()));
  }
  void SaveToXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    AXML->SetElementText(AsString());
  }
  void LoadFromTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    SetAsString(AData->GetAsString());
  }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    AData->SetAsString(AsString());
  }
  // The pointer is not owned: a listener must unregister before it ends, as the list does in its
  // destructor. The same listener may be entered several times, which happens when one value is
  // added twice to a list.
  void AddListener(IQvValueEventListener* AListener) override {
    VCL_ASSERT(AListener);
    FListeners.push_back(AListener);
  }
  void RemoveListener(IQvValueEventListener* AListener) override {
    // Removes every entry of the listener, not just one, so a list calls this only after its last
    // entry of the value is gone. Walking backwards keeps the indexes still to be visited valid
    // after an erase.
    for (size_t i = FListeners.size(); i-- > 0;)
      if (FListeners[i] == AListener) FListeners.erase(FListeners.begin() + static_cast<std::ptrdiff_t>(i));
  }

 protected:
  void Notify(Integer ACode) {
    if (FListeners.empty()) return;
    // A listener may register or unregister while it hears the event: walk a copy, and skip the
    // entries removed meanwhile.
    const std::vector<IQvValueEventListener*> listeners = FListeners;
    // Keeps the value alive through the loop even if a listener drops the last outside reference
    // to it. This needs a value that is already owned by a counted pointer.
    IPtr<IQvValue> self(static_cast<IQvValue*>(this));
    for (IQvValueEventListener* l : listeners) {
      // The check asks the current registrations, so a listener freed and unregistered by an
      // earlier one is not called through its old pointer. One registered during the event waits
      // for the next.
      if (std::find(FListeners.begin(), FListeners.end(), l) == FListeners.end()) continue;
      l->Receive(IPtr<IQvValueEvent>(vcl::New<TQvValueEvent>(self, ACode)));
    }
  }
  // Code 1 is the one a sorted list reacts to by moving the value. Setters call this after
  // storing, because listeners read the new content at once. ResetToDefaultValue and the scalar
  // kinds' LoadFromStream store without a notice, so a sorted list does not move a value for them.
  void Changed() { Notify(1); }

 private:
  std::vector<IQvValueEventListener*> FListeners;
};

// Gives null for a null or empty list. The SetAsList of the scalar kinds uses it: they take the
// first item, converted to their own kind, and fall back to their default when there is none.
IPtr<IQvValue> FirstItem(const IPtr<IQvValueList>& AList) {
  return AList && AList->Count() > 0 ? AList->Items(0) : IPtr<IQvValue>();
}

// Callers pass a fresh copy of their value, so changing the returned list or its item does not
// touch the value it came from. A list value differs: its AsList hands out the list it holds.
IPtr<IQvValueList> OneItemList(const IPtr<IQvValue>& AItem) {
  IPtr<IQvValueList> list = NewValueList();
  list->Add(AItem);
  return list;
}

// Whether AList is ATargetList or holds, directly or inside the lists its list values hold, the
// list ATargetList or the value ATargetValue. A list that held itself would never end being cloned,
// written out or freed, so every way of putting a list value into a list asks this first.
bool Reaches(IQvValueList* AList, const IQvValueList* ATargetList, const IQvValue* ATargetValue) {
  // A work list replaces recursion, so deep nesting costs heap and not stack. The raw pointers
  // stay valid because each list is held by a list value reachable from AList.
  std::vector<IQvValueList*> todo{AList};
  std::unordered_set<IQvValueList*> seen;
  while (!todo.empty()) {
    IQvValueList* list = todo.back();
    todo.pop_back();
    if (list == ATargetList) return true;
    // One list may be shared by several list values; it is walked once.
    if (!seen.insert(list).second) continue;
    for (Integer i = 0; i < list->Count(); ++i) {
      IPtr<IQvValue> item = list->Items(i);
      if (item.get() == ATargetValue) return true;
      if (item->DataType() == valList)
        if (IPtr<IQvValueList> held = item->AsList()) todo.push_back(held.get());
    }
  }
  return false;
}

[[noreturn]] void RaiseHoldsItself() { throw vcl::EListError(SValueListHoldsItself); }

// Reading a stored list recurses into the lists its list values hold: a stored form nested deeper
// than this is refused before the reading (and later the freeing) of it exhausts the stack.
constexpr int kMaxLoadedListDepth = 256;

// LoadFromXML and LoadFromTree of the list hold one of these while they read, so lists read inside
// lists count as deeper levels, up to the limit above.
struct TListLoadLevel : vcl::TNestingLevel<TListLoadLevel> {
  TListLoadLevel() : TNestingLevel(kMaxLoadedListDepth, [] { throw vcl::EListError(SValueListNestedTooDeep); }) {}
};

// A 32-bit integer. What has no integer reading becomes 0 instead of raising: a text such as
// "12x", a GUID, binary data or an empty list. A float outside the 64-bit range does raise.
class TQvIntegerValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valInteger; }
  Integer AsInteger() override { return FValue; }
  double AsFloat() override { return FValue; }
  bool AsBoolean() override { return FValue != 0; }
  String AsString() override { return vcl::IntToStr(FValue); }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewIntegerValue(FValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { FValue = AValue, Changed(); }
  // The fraction is cut off and the low 32 bits are kept: -2.7 gives -2, and 4294967301.9 gives 5.
  // The conversion comes before the assignment, so a raising one leaves the old number and sends
  // no notice.
  void SetAsFloat(double AValue) override { FValue = TruncTo32(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1 : 0, Changed(); }
  void SetAsString(const String& AValue) override { FValue = vcl::StrToIntDef(AValue, 0), Changed(); }
  void SetAsGUID(const TGUID&) override { FValue = 0, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->AsInteger() : 0;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { FValue = 0, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // The other value is converted to an integer first, so 2 compares equal to a float value of
    // 2.9.
    const Integer other = AItem->AsInteger();
    // Compared and not subtracted, because the difference of two far-apart integers would overflow
    // and turn the order round.
    return FValue < other ? -1 : FValue > other ? 1 : 0;
  }
  void ResetToDefaultValue() override { FValue = 0; }
  bool HasDefaultValue() override { return FValue == 0; }
  IPtr<IQvValue> Clone() override { return NewIntegerValue(FValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[4];
    AStream->ReadBuffer(b, 4);
    // Built byte by byte, lowest first, so the stored form does not depend on the machine's byte
    // order: the bytes 01 02 00 00 give 513.
    FValue = static_cast<Integer>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const auto u = static_cast<uint32_t>(FValue);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    AStream->WriteBuffer(b, 4);
  }

 private:
  Integer FValue = 0;
};

class TQvFloatValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valFloat; }
  // Raises for a float beyond the 64-bit range, so an integer value compared with such a float
  // raises too. Sort and Receive of the list allow for that.
  Integer AsInteger() override { return TruncTo32(FValue); }
  double AsFloat() override { return FValue; }
  bool AsBoolean() override { return !FloatIsZero6(FValue); }
  String AsString() override { return core::FloatToStrDot(FValue); }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewFloatValue(FValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { FValue = AValue, Changed(); }
  void SetAsFloat(double AValue) override { FValue = AValue, Changed(); }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? 1.0 : 0.0, Changed(); }
  void SetAsString(const String& AValue) override { FValue = core::StrToFloatDot(AValue), Changed(); }
  void SetAsGUID(const TGUID&) override { FValue = 0, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->AsFloat() : 0;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { FValue = 0, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // The same comparison decides order and equality in a list, so two floats that Compare6 takes
    // as equal are duplicates there even when their bits differ.
    return core::CFxFloat::Compare6(FValue, AItem->AsFloat());
  }
  void ResetToDefaultValue() override { FValue = 0; }
  // An exact test, unlike AsBoolean: a float that IsZero6 counts as zero reads as false and may
  // still not be the default.
  bool HasDefaultValue() override { return FValue == 0.0; }
  IPtr<IQvValue> Clone() override { return NewFloatValue(FValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[8];
    AStream->ReadBuffer(b, 8);
    uint64_t u = 0;
    // Starts at the highest byte, since the stream holds the lowest first; the bit pattern is then
    // copied unchanged into the double. The value 1.0 is stored as six zero bytes, then F0 and 3F.
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    std::memcpy(&FValue, &u, 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint64_t u;
    std::memcpy(&u, &FValue, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
    AStream->WriteBuffer(b, 8);
  }

 private:
  double FValue = 0;
};

class TQvBooleanValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valBoolean; }
  Integer AsInteger() override { return FValue ? 1 : 0; }
  double AsFloat() override { return FValue ? 1.0 : 0.0; }
  bool AsBoolean() override { return FValue; }
  String AsString() override { return FValue ? u"True" : u"False"; }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewBooleanValue(FValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { FValue = AValue != 0, Changed(); }
  void SetAsFloat(double AValue) override { FValue = !FloatIsZero6(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { FValue = AValue, Changed(); }
  void SetAsString(const String& AValue) override { FValue = core::StrToBoolTrueFalse(AValue), Changed(); }
  void SetAsGUID(const TGUID&) override { FValue = false, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->AsBoolean() : false;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { FValue = false, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // False sorts before true: the difference is -1, 0 or 1.
    return Integer(FValue) - Integer(AItem->AsBoolean());
  }
  void ResetToDefaultValue() override { FValue = false; }
  bool HasDefaultValue() override { return !FValue; }
  IPtr<IQvValue> Clone() override { return NewBooleanValue(FValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b = 0;
    AStream->ReadBuffer(&b, 1);
    // A byte other than 0 reads as true, while saving writes exactly 0 or 1.
    FValue = b != 0;
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const uint8_t b = FValue ? 1 : 0;
    AStream->WriteBuffer(&b, 1);
  }

 private:
  bool FValue = false;
};

// Serves both valString and valTextData, which differ here just in the kind reported. The kind is
// fixed when the value is made and decides the "type" name under which a list stores it.
class TQvStringValue final : public TQvAbstractValue {
 public:
  explicit TQvStringValue(TQvValueType ADataType) : FDataType(ADataType) {}
  TQvValueType DataType() override { return FDataType; }
  Integer AsInteger() override { return vcl::StrToIntDef(FValue, 0); }
  double AsFloat() override { return core::StrToFloatDot(FValue); }
  bool AsBoolean() override { return core::StrToBoolTrueFalse(FValue); }
  String AsString() override { return FValue; }
  TGUID AsGUID() override { return TextToGUID(FValue); }
  IPtr<IQvValueList> AsList() override { return OneItemList(Clone()); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { FValue = vcl::IntToStr(AValue), Changed(); }
  void SetAsFloat(double AValue) override { FValue = core::FloatToStrDot(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { FValue = AValue ? u"True" : u"False", Changed(); }
  void SetAsString(const String& AValue) override { FValue = AValue, Changed(); }
  // Stored in the packed form, which TextToGUID reads back by its length of 26 characters.
  void SetAsGUID(const TGUID& AValue) override { FValue = qrl::QRLGuid::Pack(AValue), Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->AsString() : String();
    Changed();
  }
  void SetBinaryData(const TBytes&) override { FValue.clear(), Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // The comparison respects case, so "abc" and "ABC" are two different entries of a sorted list.
    return vcl::AnsiCompareStr(FValue, AItem->AsString());
  }
  void ResetToDefaultValue() override { FValue.clear(); }
  bool HasDefaultValue() override { return FValue.empty(); }
  IPtr<IQvValue> Clone() override {
    // Built directly and not with NewStringValue, which would turn a valTextData value into a
    // valString one.
    IPtr<TQvStringValue> v = vcl::New<TQvStringValue>(FDataType);
    v->FValue = FValue;
    return IPtr<IQvValue>(v.get());
  }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    // The whole stream is the text, with no length in front, so it must stand at its start and
    // contain nothing else. Two bytes make one UTF-16 unit; of 5 bytes the last is not read.
    const vcl::Int64 units = AStream->Size() / 2;
    std::vector<uint8_t> b(static_cast<size_t>(units) * 2);
    AStream->ReadBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    FValue.resize(static_cast<size_t>(units));
    // The low byte comes first: 41 00 is "A". FValue is touched after the read has succeeded, so a
    // failing stream leaves the old text.
    for (size_t i = 0; i < FValue.size(); ++i) FValue[i] = char16_t(b[2 * i] | b[2 * i + 1] << 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    std::vector<uint8_t> b(FValue.size() * 2);
    for (size_t i = 0; i < FValue.size(); ++i) b[2 * i] = uint8_t(FValue[i]), b[2 * i + 1] = uint8_t(FValue[i] >> 8);
    AStream->WriteBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
  }

 private:
  TQvValueType FDataType;
  String FValue;
};

// A GUID value. Numbers, Booleans and binary data cannot express one, so their setters reset it to
// the null GUID, and its own numeric readings are 0.
class TQvGUIDValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valGUID; }
  Integer AsInteger() override { return 0; }
  double AsFloat() override { return 0; }
  bool AsBoolean() override { return !FValue.IsEmpty(); }
  String AsString() override { return qrl::QRLGuid::Pack(FValue); }
  TGUID AsGUID() override { return FValue; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewGUIDValue(FValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer) override { FValue = {}, Changed(); }
  void SetAsFloat(double) override { FValue = {}, Changed(); }
  void SetAsBoolean(bool) override { FValue = {}, Changed(); }
  void SetAsString(const String& AValue) override { FValue = TextToGUID(AValue), Changed(); }
  void SetAsGUID(const TGUID& AValue) override { FValue = AValue, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->AsGUID() : TGUID{};
    Changed();
  }
  void SetBinaryData(const TBytes&) override { FValue = {}, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // Both sides are compared as packed text, so a string value holding the same packed form is
    // equal to this one. The order is that of the packed texts and not of the GUID's fields.
    return vcl::AnsiCompareStr(qrl::QRLGuid::Pack(FValue), AItem->AsString());
  }
  void ResetToDefaultValue() override { FValue = {}; }
  bool HasDefaultValue() override { return FValue.IsEmpty(); }
  IPtr<IQvValue> Clone() override { return NewGUIDValue(FValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[16];
    AStream->ReadBuffer(b, 16);
    // D1, D2 and D3 are stored lowest byte first and D4 as it stands, which is the memory layout
    // of a GUID on Windows.
    FValue.D1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    FValue.D2 = uint16_t(b[4] | b[5] << 8);
    FValue.D3 = uint16_t(b[6] | b[7] << 8);
    std::memcpy(FValue.D4, b + 8, 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const uint8_t b[16] = {uint8_t(FValue.D1),       uint8_t(FValue.D1 >> 8), uint8_t(FValue.D1 >> 16),
                           uint8_t(FValue.D1 >> 24), uint8_t(FValue.D2),      uint8_t(FValue.D2 >> 8),
                           uint8_t(FValue.D3),       uint8_t(FValue.D3 >> 8), FValue.D4[0],
                           FValue.D4[1],             FValue.D4[2],            FValue.D4[3],
                           FValue.D4[4],             FValue.D4[5],            FValue.D4[6],
                           FValue.D4[7]};
    AStream->WriteBuffer(b, 16);
  }

 private:
  TGUID FValue;
};

// Raw bytes. They have no text or number form: those readings give the empty text, 0 or false, and
// writing through those setters empties the value.
class TQvBinaryValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valBinaryData; }
  Integer AsInteger() override { return 0; }
  double AsFloat() override { return 0; }
  bool AsBoolean() override { return false; }
  String AsString() override { return {}; }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(Clone()); }
  TBytes GetBinaryData() override { return FValue; }
  void SetAsInteger(Integer) override { FValue.clear(), Changed(); }
  void SetAsFloat(double) override { FValue.clear(), Changed(); }
  void SetAsBoolean(bool) override { FValue.clear(), Changed(); }
  void SetAsString(const String&) override { FValue.clear(), Changed(); }
  void SetAsGUID(const TGUID&) override { FValue.clear(), Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    FValue = first ? first->GetBinaryData() : TBytes();
    Changed();
  }
  void SetBinaryData(const TBytes& AValue) override { FValue = AValue, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // Compare answers true for equal bytes, hence the turned result. A 1 means "different" and not
    // "greater", so two different values each answer 1 against the other.
    return qrl::QRLBytes::Compare(FValue, AItem->GetBinaryData()) ? 0 : 1;
  }
  void ResetToDefaultValue() override { FValue.clear(); }
  bool HasDefaultValue() override { return FValue.empty(); }
  IPtr<IQvValue> Clone() override {
    IPtr<TQvBinaryValue> v = vcl::New<TQvBinaryValue>();
    v->FValue = FValue;
    return IPtr<IQvValue>(v.get());
  }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    // The size is held at 0 or above, because a negative one cast to size_t would ask for an
    // enormous buffer.
    TBytes b(static_cast<size_t>(std::max<vcl::Int64>(AStream->Size(), 0)));
    AStream->ReadBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    // Taken over after the read has succeeded; a stream that raises leaves the old bytes.
    FValue = std::move(b);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    AStream->WriteBuffer(FValue.data(), static_cast<vcl::Int64>(FValue.size()));
  }
  // The XML form carries no bytes for this kind: saving writes an empty text, and loading empties
  // the value without looking at the element. The tree form below does carry them.
  void LoadFromXML(data::TQvXMLTree*) override { SetBinaryData({}); }
  void SaveToXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    AXML->SetElementText(String());
  }
  void LoadFromTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    SetBinaryData(AData->GetAsData());
  }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    AData->SetAsData(FValue);
  }

 private:
  TBytes FValue;
};

class TQvListValue final : public TQvAbstractValue {
 public:
  // The value has a list from the start, and SetAsList does not store a null one, so the other
  // methods use FValue without asking.
  TQvListValue() : FValue(NewValueList()) {}
  TQvValueType DataType() override { return valList; }
  Integer AsInteger() override { return First() ? First()->AsInteger() : 0; }
  double AsFloat() override { return First() ? First()->AsFloat() : 0; }
  bool AsBoolean() override { return First() ? First()->AsBoolean() : false; }
  String AsString() override { return First() ? First()->AsString() : String(); }
  TGUID AsGUID() override { return First() ? First()->AsGUID() : TGUID{}; }
  // Hands out the held list itself and not a copy. Items added through it are seen by this value
  // at once, but its listeners hear nothing, since the notice comes from the setters here.
  IPtr<IQvValueList> AsList() override { return FValue; }
  TBytes GetBinaryData() override { return First() ? First()->GetBinaryData() : TBytes(); }
  void SetAsInteger(Integer AValue) override { Hold(NewIntegerValue(AValue)); }
  void SetAsFloat(double AValue) override { Hold(NewFloatValue(AValue)); }
  void SetAsBoolean(bool AValue) override { Hold(NewBooleanValue(AValue)); }
  void SetAsString(const String& AValue) override { Hold(NewStringValue(AValue)); }
  void SetAsGUID(const TGUID& AValue) override { Hold(NewGUIDValue(AValue)); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    // Asked before anything is stored, so a refused list leaves the value as it was. The target is
    // this value and not a list: what must not happen is that AValue contains, at some depth, the
    // very value about to hold it.
    if (AValue && Reaches(AValue.get(), nullptr, this)) RaiseHoldsItself();
    // A given list is adopted and not copied, so the caller and this value then share it. Null
    // empties the present list in place, which others sharing that list also see.
    if (AValue)
      FValue = AValue;
    else
      FValue->Clear();
    Changed();
  }
  void SetBinaryData(const TBytes& AValue) override {
    auto v = NewValue(valBinaryData);
    v->SetBinaryData(AValue);
    Hold(v);
  }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    auto other = AItem->AsList();
    // Lists are compared by item count alone: two lists of two items are equal whatever they hold.
    // Against a scalar the other count is 1, because its AsList gives a one-item list; three items
    // against an integer give 2.
    return FValue->Count() - (other ? other->Count() : 0);
  }
  void ResetToDefaultValue() override { FValue->Clear(); }
  bool HasDefaultValue() override { return FValue->Count() == 0; }
  // A deep copy: the list's Clone copies its items, and nested list values clone their lists in
  // turn.
  IPtr<IQvValue> Clone() override { return NewListValue(FValue->Clone()); }
  void LoadFromStream(vcl::TStream* AStream) override { VCL_ASSERT(AStream); }
  void SaveToStream(vcl::TStream* AStream) override { VCL_ASSERT(AStream); }
  void LoadFromXML(data::TQvXMLTree* AXML) override { FValue->LoadFromXML(AXML); }
  void SaveToXML(data::TQvXMLTree* AXML) override { FValue->SaveToXML(AXML); }
  void LoadFromTree(const IPtr<data::IQvDataTreeNode>& AData) override { FValue->LoadFromTree(AData); }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override { FValue->SaveToTree(AData); }

 private:
  IPtr<IQvValue> First() { return FirstItem(FValue); }
  // Replaces the content by one item in the same list object, so whoever shares the list sees the
  // change. Clearing through the list also unregisters it from the old items.
  void Hold(const IPtr<IQvValue>& AItem) {
    FValue->Clear();
    FValue->Add(AItem);
    Changed();
  }
  IPtr<IQvValueList> FValue;
};

// ---- the list ----

class TQvValueList final : public vcl::TInterfacedObject, public IQvValueList, public IQvValueEventListener {
  // An ordered or plain list of shared values. It registers as listener of the values it adds, and
  // a sorted list uses that to move a value whose content changes. Add and Receive both find the
  // place with BinarySearch, which relies on the items being in order.
  VCL_CLASS(TQvValueList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValueList, IQvValueEventListener)
 public:
  ~TQvValueList() override {
    // The values may outlive the list: none of them may call it afterwards.
    for (auto& item : FItems) item->RemoveListener(this);
  }

  Integer Count() override { return static_cast<Integer>(FItems.size()); }
  IPtr<IQvValue> Items(Integer AIndex) override {
    // In an empty list the upper bound is -1, so any index raises.
    CheckIndex(AIndex, Count() - 1);
    return FItems[static_cast<size_t>(AIndex)];
  }
  bool Sorted() override { return FSorted; }
  vcl::TDuplicates Duplicates() override { return FDuplicates; }
  void SetItems(Integer AIndex, const IPtr<IQvValue>& AValue) override {
    VCL_ASSERT(AValue);
    CheckIndex(AIndex, Count() - 1);
    CheckNotHeld(AValue);
    auto& slot = FItems[static_cast<size_t>(AIndex)];
    // The replaced value no longer belongs to the list; unregistering keeps it from calling a list
    // that may end before it.
    if (slot && slot != AValue && !Holds(slot, AIndex)) slot->RemoveListener(this);
    slot = AValue;
  }
  void SetSorted(bool AValue) override {
    if (FSorted == AValue) return;
    FSorted = AValue;
    // Switching on sorts the present items once; switching off leaves them in the order they have.
    if (FSorted) Sort();
  }
  // Affects later calls of Add on a sorted list. Equal items already in the list stay, and an
  // unsorted list accepts duplicates under any setting.
  void SetDuplicates(vcl::TDuplicates AValue) override { FDuplicates = AValue; }

  IPtr<IQvValue> Add(TQvValueType ADataType) override {
    IPtr<IQvValue> v = NewValue(ADataType);
    // The value enters with its kind's default content and moves when it is set later. A sorted
    // list that ignores duplicates and already holds an equal item does not take it in, and the
    // returned value then stands outside the list.
    Add(v);
    return v;
  }
  void Add(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    // Comes before any change, so a refused item leaves the list untouched.
    CheckNotHeld(AItem);
    if (!FSorted) {
      FItems.push_back(AItem);
    } else {
      bool found = false;
      // The index is the place of the first item not below AItem. In 1, 3, 5 a new 3 finds index
      // 1: it is dropped with dupIgnore, refused with dupError, and otherwise inserted before the
      // 3 already there.
      const Integer index = BinarySearch(AItem, found);
      if (found) {
        if (FDuplicates == vcl::dupIgnore) return;
        if (FDuplicates == vcl::dupError)
          throw vcl::Exception(vcl::Format(SDuplicateListValue, {AItem->AsString()}));
      }
      FItems.insert(FItems.begin() + index, AItem);
    }
    // Reached when the item was really inserted, so a dropped or refused duplicate is not tied to
    // this list.
    AItem->AddListener(this);
  }
  void Add(Integer AValue) override { Add(NewIntegerValue(AValue)); }
  void Add(double AValue) override { Add(NewFloatValue(AValue)); }
  void Add(bool AValue) override { Add(NewBooleanValue(AValue)); }
  void Add(const String& AValue) override { Add(NewStringValue(AValue)); }
  void Add(const TGUID& AValue) override { Add(NewGUIDValue(AValue)); }
  // The new list value adopts AValue without copying it, so later changes to AValue show inside
  // this list. A null AValue adds an empty list value.
  void Add(const IPtr<IQvValueList>& AValue) override { Add(NewListValue(AValue)); }

  IPtr<IQvValue> Insert(TQvValueType ADataType, Integer AIndex) override {
    IPtr<IQvValue> v = NewValue(ADataType);
    Insert(v, AIndex);
    return v;
  }
  void Insert(const IPtr<IQvValue>& AItem, Integer AIndex) override {
    // A sorted list chooses the place itself; an insertion at a given index could break the order
    // that BinarySearch relies on.
    VCL_ASSERT(!FSorted);
    VCL_ASSERT(AItem);
    // Count() itself is allowed here and appends.
    CheckIndex(AIndex, Count());
    CheckNotHeld(AItem);
    FItems.insert(FItems.begin() + AIndex, AItem);
    AItem->AddListener(this);
  }
  void Insert(Integer AValue, Integer AIndex) override { Insert(NewIntegerValue(AValue), AIndex); }
  void Insert(double AValue, Integer AIndex) override { Insert(NewFloatValue(AValue), AIndex); }
  void Insert(bool AValue, Integer AIndex) override { Insert(NewBooleanValue(AValue), AIndex); }
  void Insert(const String& AValue, Integer AIndex) override { Insert(NewStringValue(AValue), AIndex); }
  void Insert(const TGUID& AValue, Integer AIndex) override { Insert(NewGUIDValue(AValue), AIndex); }
  void Insert(const IPtr<IQvValueList>& AValue, Integer AIndex) override { Insert(NewListValue(AValue), AIndex); }

  IPtr<IQvValue> Remove(Integer AIndex) override {
    CheckIndex(AIndex, Count() - 1);
    // The reference is taken before the erase, so the value survives its removal and can be handed
    // to the caller.
    IPtr<IQvValue> v = FItems[static_cast<size_t>(AIndex)];
    FItems.erase(FItems.begin() + AIndex);
    // The same value may stand in the list twice. While another entry remains the list must stay
    // registered, because RemoveListener would end the notices for both.
    if (!Holds(v, -1)) v->RemoveListener(this);
    return v;
  }
  // Goes through Remove, so that the values, which may live on elsewhere, no longer call this
  // list.
  void Clear() override {
    while (!FItems.empty()) Remove(0);
  }
  void Sort() override {
    // Whatever CompareWith answers (binary and list values give no order), the sort ends and keeps
    // every item. It sorts a copy: a comparison that raises half-way (an integer reading a float no
    // Int64 holds) leaves the list as it was.
    std::vector<IPtr<IQvValue>> items = FItems;
    vcl::MergeSortWithin(items, [](const IPtr<IQvValue>& AA, const IPtr<IQvValue>& AB) { return AA->CompareWith(AB) < 0; });
    FItems.swap(items);
  }
  Integer IndexOf(const IPtr<IQvValue>& AValue) override {
    if (!AValue) return -1;
    // Finds an item by content, not by identity. In a sorted list the items' kinds do the
    // comparing, in an unsorted one the kind of AValue does. Looking for the integer 2 where a
    // float 2.5 stands, the unsorted search compares 2 with 2 and finds it, while the sorted one
    // compares 2.5 with 2 and does not.
    if (FSorted) {
      bool found = false;
      const Integer index = BinarySearch(AValue, found);
      return found ? index : -1;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
      if (AValue->CompareWith(FItems[i]) == 0) return static_cast<Integer>(i);
    return -1;
  }
  Integer BinarySearch(const IPtr<IQvValue>& AValue, bool& AFound) override {
    VCL_ASSERT(AValue);
    // Lower bound: the first item not below AValue. Each step halves the range, so it ends even
    // when the items answer no order.
    size_t lo = 0, hi = FItems.size();
    // Looking for 4 in 1, 3, 5: the middle item 3 is below, so lo becomes 2; then 5 is not below,
    // so hi becomes 2 and the loop ends. Index 2 is where a 4 belongs, and AFound is false because
    // 5 stands there.
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (FItems[mid]->CompareWith(AValue) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    // The bound is tested first: when every item is below AValue, lo equals the size and there is
    // no item to compare.
    AFound = lo < FItems.size() && FItems[lo]->CompareWith(AValue) == 0;
    return static_cast<Integer>(lo);
  }
  void Exchange(Integer AIndex1, Integer AIndex2) override {
    VCL_ASSERT(!FSorted);
    CheckIndex(AIndex1, Count() - 1);
    CheckIndex(AIndex2, Count() - 1);
    std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
  }
  // The loading forms read each value whole before adding it: added first as its kind's default,
  // a value of a sorted list would meet the rule for duplicates as that default (dropped or refused
  // where the list already holds one) and the value read into it would be lost.
  void LoadFromStrings(vcl::TStrings* AStrings) override {
    // The old items go even when AStrings is null, so loading from null empties the list.
    Clear();
    if (!AStrings) return;
    for (Integer i = 0; i < AStrings->Count(); ++i) Add(NewStringValue(AStrings->Strings(i)));
  }
  void SaveToStrings(vcl::TStrings* AStrings) override {
    // Appends to AStrings and leaves the lines already there.
    if (!AStrings) return;
    for (auto& item : FItems) AStrings->Add(item->AsString());
  }
  void LoadFromXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    // Taken before Clear, so a list refused for its depth still has its items.
    const TListLoadLevel level;
    Clear();
    // Reading moves the tree's one cursor. It is put back at the end because the caller may be
    // this same loop one level up, whose step to the next sibling must start from its own element.
    const auto start = AXML->GetBookmark();
    if (AXML->HasChildren() && AXML->GoToFirstChildElement()) {
      do {
        // The stored name decides the class of the new value, which then reads its own form. A
        // name that is no value type fails the assertion in NameToValueType.
        IPtr<IQvValue> item = NewValue(NameToValueType(AXML->GetAttribute(u"type")));
        item->LoadFromXML(AXML);
        Add(item);
      } while (AXML->GoToNextSiblingElement());
    }
    AXML->SetBookmark(start);
  }
  void SaveToXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    for (auto& item : FItems) {
      // The cursor returns to the list's element after each item, so that the next "Item" becomes
      // a sibling and not a child of the one just written.
      const auto start = AXML->GetBookmark();
      AXML->NewChildElement(u"Item");
      AXML->AddAttribute(u"type", ValueTypeToName(item->DataType()));
      item->SaveToXML(AXML);
      AXML->SetBookmark(start);
    }
  }
  void LoadFromTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    if (!AData) {
      Clear();
      return;
    }
    const TListLoadLevel level;
    for (auto child = AData->GetFirstChild(); child; child = child->GetNext()) {
      // A child without the attribute is looked up under the empty name, which matches no value
      // type and fails the assertion there.
      auto type = child->GetAttribute(u"type");
      IPtr<IQvValue> item = NewValue(NameToValueType(type ? type->GetAsString() : String()));
      item->LoadFromTree(child);
      Add(item);
    }
  }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    // Removes what an earlier save left, so saving twice into one node does not double the items.
    AData->DeleteChildren();
    for (auto& item : FItems) {
      auto child = AData->AddChild(u"Value");
      child->AddAttribute(u"type")->SetAsString(ValueTypeToName(item->DataType()));
      // For a list value this call comes back to SaveToTree with the child as its node. The child
      // already carries its type attribute then, and just the nodes below it are deleted.
      item->SaveToTree(child);
    }
  }
  IPtr<IQvValueList> Clone() override {
    // The copy has the items in their present order, but starts unsorted and with the default rule
    // for duplicates: Sorted and Duplicates are not carried over.
    IPtr<IQvValueList> list = NewValueList();
    for (auto& item : FItems) list->Add(item->Clone());
    return list;
  }
  void Assign(const IPtr<IQvValueList>& AList) override {
    // The clones are taken first, so a list assigned to itself keeps its items.
    std::vector<IPtr<IQvValue>> clones;
    if (AList)
      for (Integer i = 0; i < AList->Count(); ++i) clones.push_back(AList->Items(i)->Clone());
    // The clones go in through Add, so this list's own settings apply and not those of AList. A
    // sorted list may order them anew, and with dupIgnore it may end with fewer items than the
    // source.
    Clear();
    for (auto& clone : clones) Add(clone);
  }
  String AsString(const String& ADelimiter) override {
    String s;
    for (size_t i = 0; i < FItems.size(); ++i) {
      if (i > 0) s += ADelimiter;
      // A nested list contributes the text of its first item and not of all its items.
      s += FItems[i]->AsString();
    }
    return s;
  }

  void Receive(const IPtr<IQvValueEvent>& AEvent) override {
    VCL_ASSERT(AEvent);
    // An unsorted list keeps its items where they are whatever they become.
    if (AEvent->Code() != 1 || !FSorted) return;
    // This reference keeps the value alive while its entries are out of the list.
    IPtr<IQvValue> value = AEvent->Value();
    // Every entry of the value goes (a value added twice stands twice), so that the search runs
    // over entries in order and the entries come back together at the value's new place.
    const auto first = std::find(FItems.begin(), FItems.end(), value);
    if (first == FItems.end()) return;
    const auto was = first - FItems.begin();
    const size_t entries = std::erase(FItems, value);
    bool found = false;
    Integer at = 0;
    try {
      at = BinarySearch(value, found);
    } catch (...) {
      // A comparison that raised: the value stays in the list, where it stood.
      FItems.insert(FItems.begin() + was, entries, value);
      throw;
    }
    // In 1, 3, 5 the first value set to 4 is taken out, leaving 3, 5; the search gives index 1 and
    // the list becomes 3, 4, 5. The rule for duplicates is not asked here: a value that now equals
    // another stays beside it.
    FItems.insert(FItems.begin() + at, entries, value);
  }

 private:
  // AMax is the highest index allowed: Count() - 1 where an item must exist, Count() where one is
  // inserted.
  static void CheckIndex(Integer AIndex, Integer AMax) {
    if (AIndex < 0 || AIndex > AMax)
      throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  }
  // Raises when AItem is a list value whose list is this one or holds it.
  void CheckNotHeld(const IPtr<IQvValue>& AItem) {
    // The kind is tested first, because AsList of a scalar would build a list just for this
    // question.
    if (AItem->DataType() == valList && Reaches(AItem->AsList().get(), this, nullptr)) RaiseHoldsItself();
  }
  // True when AValue still stands in the list at an index other than AExcept.
  bool Holds(const IPtr<IQvValue>& AValue, Integer AExcept) const {
    // Compares identity and not content: two values that are both 3 are different entries here. An
    // AExcept of -1 leaves out no index.
    for (size_t i = 0; i < FItems.size(); ++i)
      if (static_cast<Integer>(i) != AExcept && FItems[i] == AValue) return true;
    return false;
  }

  std::vector<IPtr<IQvValue>> FItems;
  bool FSorted = false;
  vcl::TDuplicates FDuplicates = vcl::dupIgnore;
};

}  // namespace

// The one place that ties a kind to its class; the list's loading forms and the helpers below come
// through here. The new value has its kind's default content. A new kind needs a case here and a
// name at its place in kTypeNames.
IPtr<IQvValue> NewValue(TQvValueType ADataType) {
  switch (ADataType) {
    case valInteger: return IPtr<IQvValue>(vcl::New<TQvIntegerValue>().get());
    case valFloat: return IPtr<IQvValue>(vcl::New<TQvFloatValue>().get());
    case valBoolean: return IPtr<IQvValue>(vcl::New<TQvBooleanValue>().get());
    case valString:
    case valTextData: return IPtr<IQvValue>(vcl::New<TQvStringValue>(ADataType).get());
    case valGUID: return IPtr<IQvValue>(vcl::New<TQvGUIDValue>().get());
    case valBinaryData: return IPtr<IQvValue>(vcl::New<TQvBinaryValue>().get());
    case valList: return IPtr<IQvValue>(vcl::New<TQvListValue>().get());
  }
  VCL_ASSERT_MSG(false, u"Unknown value type");
  return {};
}

namespace {
// Sets a new value through its writer without anyone listening yet.
template <class Set>
IPtr<IQvValue> Made(TQvValueType AType, Set ASet) {
  // The value is held by a counted pointer before its setter runs, since a notice sent by the
  // setter would take a reference to the value.
  IPtr<IQvValue> v = NewValue(AType);
  ASet(*v);
  return v;
}
}  // namespace

IPtr<IQvValue> NewIntegerValue(Integer AValue) { return Made(valInteger, [&](IQvValue& AV) { AV.SetAsInteger(AValue); }); }
IPtr<IQvValue> NewFloatValue(double AValue) { return Made(valFloat, [&](IQvValue& AV) { AV.SetAsFloat(AValue); }); }
IPtr<IQvValue> NewBooleanValue(bool AValue) { return Made(valBoolean, [&](IQvValue& AV) { AV.SetAsBoolean(AValue); }); }
IPtr<IQvValue> NewStringValue(const String& AValue) {
  return Made(valString, [&](IQvValue& AV) { AV.SetAsString(AValue); });
}
IPtr<IQvValue> NewGUIDValue(const TGUID& AValue) { return Made(valGUID, [&](IQvValue& AV) { AV.SetAsGUID(AValue); }); }
// Shares AValue with the caller; pass a clone where the two must stay independent. Null gives a
// value with an empty list.
IPtr<IQvValue> NewListValue(const IPtr<IQvValueList>& AValue) {
  return Made(valList, [&](IQvValue& AV) { AV.SetAsList(AValue); });
}
IPtr<IQvValueList> NewValueList() { return IPtr<IQvValueList>(vcl::New<TQvValueList>().get()); }

String ValueTypeToName(TQvValueType ADataType) {
  // Guards the read of kTypeNames below against an index past its end; valList is the last kind.
  VCL_ASSERT(ADataType <= valList);
  return kTypeNames[ADataType];
}

TQvValueType NameToValueType(const String& AName) {
  // Matches without regard to case, so "integer" is read as "Integer". The index found is the
  // kind's number, which holds as long as the table follows the enumeration.
  for (uint8_t i = 0; i <= valList; ++i)
    if (vcl::SameText(AName, kTypeNames[i])) return static_cast<TQvValueType>(i);
  VCL_ASSERT_MSG(false, u"Unknown value type name");
  return valString;
}

}  // namespace business
