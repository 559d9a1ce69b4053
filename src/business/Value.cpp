// Typed values and value lists.
#include "business/Value.h"

#include <cmath>
#include <cstring>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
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

constexpr const char16_t* kTypeNames[] = {u"Integer", u"Float",    u"Boolean",    u"String",
                                          u"GUID",    u"TextData", u"BinaryData", u"List"};

// Truncation toward zero kept to the low 32 bits; a value outside the 64-bit range raises
// EInvalidOp (vcl::Trunc).
Integer TruncTo32(double AValue) { return static_cast<Integer>(static_cast<uint64_t>(vcl::Trunc(AValue))); }

bool FloatIsZero6(double AValue) { return core::CFxFloat::IsZero6(AValue); }

// The registry form in braces (EConvertError when malformed) or the 26-character packed form; any
// other text gives the null GUID.
TGUID TextToGUID(const String& AText) {
  if (!AText.empty() && AText[0] == u'{') return qrl::QRLGuid::UnpackEx(AText);
  return AText.size() == 26 ? qrl::QRLGuid::Unpack(AText) : TGUID{};
}

class TQvValueEvent : public vcl::TInterfacedObject, public IQvValueEvent {
  VCL_CLASS(TQvValueEvent, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValueEvent)
 public:
  TQvValueEvent(IPtr<IQvValue> AValue, Integer ACode) : fValue(std::move(AValue)), fCode(ACode) {
    VCL_ASSERT(fValue);
  }
  IPtr<IQvValue> Value() override { return fValue; }
  Integer Code() override { return fCode; }

 private:
  IPtr<IQvValue> fValue;
  Integer fCode;
};

// The base: listeners, the change notice and the text forms in trees.
class TQvAbstractValue : public vcl::TInterfacedObject, public IQvValue {
  VCL_CLASS(TQvAbstractValue, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValue)
 public:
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
  void AddListener(IQvValueEventListener* AListener) override {
    VCL_ASSERT(AListener);
    fListeners.push_back(AListener);
  }
  void RemoveListener(IQvValueEventListener* AListener) override {
    for (size_t i = fListeners.size(); i-- > 0;)
      if (fListeners[i] == AListener) fListeners.erase(fListeners.begin() + static_cast<std::ptrdiff_t>(i));
  }

 protected:
  void Notify(Integer ACode) {
    if (fListeners.empty()) return;
    // A listener may register or unregister while it hears the event: walk a copy, and skip the
    // entries removed meanwhile.
    const std::vector<IQvValueEventListener*> listeners = fListeners;
    IPtr<IQvValue> self(static_cast<IQvValue*>(this));
    for (IQvValueEventListener* l : listeners) {
      if (std::find(fListeners.begin(), fListeners.end(), l) == fListeners.end()) continue;
      l->Receive(IPtr<IQvValueEvent>(vcl::New<TQvValueEvent>(self, ACode)));
    }
  }
  void Changed() { Notify(1); }

 private:
  std::vector<IQvValueEventListener*> fListeners;
};

IPtr<IQvValue> FirstItem(const IPtr<IQvValueList>& AList) {
  return AList && AList->Count() > 0 ? AList->Items(0) : IPtr<IQvValue>();
}

IPtr<IQvValueList> OneItemList(const IPtr<IQvValue>& AItem) {
  IPtr<IQvValueList> list = NewValueList();
  list->Add(AItem);
  return list;
}

class TQvIntegerValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valInteger; }
  Integer AsInteger() override { return fValue; }
  double AsFloat() override { return fValue; }
  bool AsBoolean() override { return fValue != 0; }
  String AsString() override { return vcl::IntToStr(fValue); }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewIntegerValue(fValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { fValue = AValue, Changed(); }
  void SetAsFloat(double AValue) override { fValue = TruncTo32(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { fValue = AValue ? 1 : 0, Changed(); }
  void SetAsString(const String& AValue) override { fValue = vcl::StrToIntDef(AValue, 0), Changed(); }
  void SetAsGUID(const TGUID&) override { fValue = 0, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->AsInteger() : 0;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { fValue = 0, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    const Integer other = AItem->AsInteger();
    return fValue < other ? -1 : fValue > other ? 1 : 0;
  }
  void ResetToDefaultValue() override { fValue = 0; }
  bool HasDefaultValue() override { return fValue == 0; }
  IPtr<IQvValue> Clone() override { return NewIntegerValue(fValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[4];
    AStream->ReadBuffer(b, 4);
    fValue = static_cast<Integer>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const auto u = static_cast<uint32_t>(fValue);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    AStream->WriteBuffer(b, 4);
  }

 private:
  Integer fValue = 0;
};

class TQvFloatValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valFloat; }
  Integer AsInteger() override { return TruncTo32(fValue); }
  double AsFloat() override { return fValue; }
  bool AsBoolean() override { return !FloatIsZero6(fValue); }
  String AsString() override { return core::FloatToStrDot(fValue); }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewFloatValue(fValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { fValue = AValue, Changed(); }
  void SetAsFloat(double AValue) override { fValue = AValue, Changed(); }
  void SetAsBoolean(bool AValue) override { fValue = AValue ? 1.0 : 0.0, Changed(); }
  void SetAsString(const String& AValue) override { fValue = core::StrToFloatDot(AValue), Changed(); }
  void SetAsGUID(const TGUID&) override { fValue = 0, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->AsFloat() : 0;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { fValue = 0, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    return core::CFxFloat::Compare6(fValue, AItem->AsFloat());
  }
  void ResetToDefaultValue() override { fValue = 0; }
  bool HasDefaultValue() override { return fValue == 0.0; }
  IPtr<IQvValue> Clone() override { return NewFloatValue(fValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[8];
    AStream->ReadBuffer(b, 8);
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    std::memcpy(&fValue, &u, 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint64_t u;
    std::memcpy(&u, &fValue, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
    AStream->WriteBuffer(b, 8);
  }

 private:
  double fValue = 0;
};

class TQvBooleanValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valBoolean; }
  Integer AsInteger() override { return fValue ? 1 : 0; }
  double AsFloat() override { return fValue ? 1.0 : 0.0; }
  bool AsBoolean() override { return fValue; }
  String AsString() override { return fValue ? u"True" : u"False"; }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewBooleanValue(fValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { fValue = AValue != 0, Changed(); }
  void SetAsFloat(double AValue) override { fValue = !FloatIsZero6(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { fValue = AValue, Changed(); }
  void SetAsString(const String& AValue) override { fValue = core::StrToBoolTrueFalse(AValue), Changed(); }
  void SetAsGUID(const TGUID&) override { fValue = false, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->AsBoolean() : false;
    Changed();
  }
  void SetBinaryData(const TBytes&) override { fValue = false, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    return Integer(fValue) - Integer(AItem->AsBoolean());
  }
  void ResetToDefaultValue() override { fValue = false; }
  bool HasDefaultValue() override { return !fValue; }
  IPtr<IQvValue> Clone() override { return NewBooleanValue(fValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b = 0;
    AStream->ReadBuffer(&b, 1);
    fValue = b != 0;
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const uint8_t b = fValue ? 1 : 0;
    AStream->WriteBuffer(&b, 1);
  }

 private:
  bool fValue = false;
};

class TQvStringValue final : public TQvAbstractValue {
 public:
  explicit TQvStringValue(TQvValueType ADataType) : fDataType(ADataType) {}
  TQvValueType DataType() override { return fDataType; }
  Integer AsInteger() override { return vcl::StrToIntDef(fValue, 0); }
  double AsFloat() override { return core::StrToFloatDot(fValue); }
  bool AsBoolean() override { return core::StrToBoolTrueFalse(fValue); }
  String AsString() override { return fValue; }
  TGUID AsGUID() override { return TextToGUID(fValue); }
  IPtr<IQvValueList> AsList() override { return OneItemList(Clone()); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer AValue) override { fValue = vcl::IntToStr(AValue), Changed(); }
  void SetAsFloat(double AValue) override { fValue = core::FloatToStrDot(AValue), Changed(); }
  void SetAsBoolean(bool AValue) override { fValue = AValue ? u"True" : u"False", Changed(); }
  void SetAsString(const String& AValue) override { fValue = AValue, Changed(); }
  void SetAsGUID(const TGUID& AValue) override { fValue = qrl::QRLGuid::Pack(AValue), Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->AsString() : String();
    Changed();
  }
  void SetBinaryData(const TBytes&) override { fValue.clear(), Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    return vcl::AnsiCompareStr(fValue, AItem->AsString());
  }
  void ResetToDefaultValue() override { fValue.clear(); }
  bool HasDefaultValue() override { return fValue.empty(); }
  IPtr<IQvValue> Clone() override {
    IPtr<TQvStringValue> v = vcl::New<TQvStringValue>(fDataType);
    v->fValue = fValue;
    return IPtr<IQvValue>(v.get());
  }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const vcl::Int64 units = AStream->Size() / 2;
    std::vector<uint8_t> b(static_cast<size_t>(units) * 2);
    AStream->ReadBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    fValue.resize(static_cast<size_t>(units));
    for (size_t i = 0; i < fValue.size(); ++i) fValue[i] = char16_t(b[2 * i] | b[2 * i + 1] << 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    std::vector<uint8_t> b(fValue.size() * 2);
    for (size_t i = 0; i < fValue.size(); ++i) b[2 * i] = uint8_t(fValue[i]), b[2 * i + 1] = uint8_t(fValue[i] >> 8);
    AStream->WriteBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
  }

 private:
  TQvValueType fDataType;
  String fValue;
};

class TQvGUIDValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valGUID; }
  Integer AsInteger() override { return 0; }
  double AsFloat() override { return 0; }
  bool AsBoolean() override { return !fValue.IsEmpty(); }
  String AsString() override { return qrl::QRLGuid::Pack(fValue); }
  TGUID AsGUID() override { return fValue; }
  IPtr<IQvValueList> AsList() override { return OneItemList(NewGUIDValue(fValue)); }
  TBytes GetBinaryData() override { return {}; }
  void SetAsInteger(Integer) override { fValue = {}, Changed(); }
  void SetAsFloat(double) override { fValue = {}, Changed(); }
  void SetAsBoolean(bool) override { fValue = {}, Changed(); }
  void SetAsString(const String& AValue) override { fValue = TextToGUID(AValue), Changed(); }
  void SetAsGUID(const TGUID& AValue) override { fValue = AValue, Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->AsGUID() : TGUID{};
    Changed();
  }
  void SetBinaryData(const TBytes&) override { fValue = {}, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    return vcl::AnsiCompareStr(qrl::QRLGuid::Pack(fValue), AItem->AsString());
  }
  void ResetToDefaultValue() override { fValue = {}; }
  bool HasDefaultValue() override { return fValue.IsEmpty(); }
  IPtr<IQvValue> Clone() override { return NewGUIDValue(fValue); }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    uint8_t b[16];
    AStream->ReadBuffer(b, 16);
    fValue.D1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    fValue.D2 = uint16_t(b[4] | b[5] << 8);
    fValue.D3 = uint16_t(b[6] | b[7] << 8);
    std::memcpy(fValue.D4, b + 8, 8);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    const uint8_t b[16] = {uint8_t(fValue.D1),       uint8_t(fValue.D1 >> 8), uint8_t(fValue.D1 >> 16),
                           uint8_t(fValue.D1 >> 24), uint8_t(fValue.D2),      uint8_t(fValue.D2 >> 8),
                           uint8_t(fValue.D3),       uint8_t(fValue.D3 >> 8), fValue.D4[0],
                           fValue.D4[1],             fValue.D4[2],            fValue.D4[3],
                           fValue.D4[4],             fValue.D4[5],            fValue.D4[6],
                           fValue.D4[7]};
    AStream->WriteBuffer(b, 16);
  }

 private:
  TGUID fValue;
};

class TQvBinaryValue final : public TQvAbstractValue {
 public:
  TQvValueType DataType() override { return valBinaryData; }
  Integer AsInteger() override { return 0; }
  double AsFloat() override { return 0; }
  bool AsBoolean() override { return false; }
  String AsString() override { return {}; }
  TGUID AsGUID() override { return {}; }
  IPtr<IQvValueList> AsList() override { return OneItemList(Clone()); }
  TBytes GetBinaryData() override { return fValue; }
  void SetAsInteger(Integer) override { fValue.clear(), Changed(); }
  void SetAsFloat(double) override { fValue.clear(), Changed(); }
  void SetAsBoolean(bool) override { fValue.clear(), Changed(); }
  void SetAsString(const String&) override { fValue.clear(), Changed(); }
  void SetAsGUID(const TGUID&) override { fValue.clear(), Changed(); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    auto first = FirstItem(AValue);
    fValue = first ? first->GetBinaryData() : TBytes();
    Changed();
  }
  void SetBinaryData(const TBytes& AValue) override { fValue = AValue, Changed(); }
  Integer CompareWith(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    return qrl::QRLBytes::Compare(fValue, AItem->GetBinaryData()) ? 0 : 1;
  }
  void ResetToDefaultValue() override { fValue.clear(); }
  bool HasDefaultValue() override { return fValue.empty(); }
  IPtr<IQvValue> Clone() override {
    IPtr<TQvBinaryValue> v = vcl::New<TQvBinaryValue>();
    v->fValue = fValue;
    return IPtr<IQvValue>(v.get());
  }
  void LoadFromStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    TBytes b(static_cast<size_t>(std::max<vcl::Int64>(AStream->Size(), 0)));
    AStream->ReadBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    fValue = std::move(b);
  }
  void SaveToStream(vcl::TStream* AStream) override {
    VCL_ASSERT(AStream);
    AStream->WriteBuffer(fValue.data(), static_cast<vcl::Int64>(fValue.size()));
  }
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
    AData->SetAsData(fValue);
  }

 private:
  TBytes fValue;
};

class TQvListValue final : public TQvAbstractValue {
 public:
  TQvListValue() : fValue(NewValueList()) {}
  TQvValueType DataType() override { return valList; }
  Integer AsInteger() override { return First() ? First()->AsInteger() : 0; }
  double AsFloat() override { return First() ? First()->AsFloat() : 0; }
  bool AsBoolean() override { return First() ? First()->AsBoolean() : false; }
  String AsString() override { return First() ? First()->AsString() : String(); }
  TGUID AsGUID() override { return First() ? First()->AsGUID() : TGUID{}; }
  IPtr<IQvValueList> AsList() override { return fValue; }
  TBytes GetBinaryData() override { return First() ? First()->GetBinaryData() : TBytes(); }
  void SetAsInteger(Integer AValue) override { Hold(NewIntegerValue(AValue)); }
  void SetAsFloat(double AValue) override { Hold(NewFloatValue(AValue)); }
  void SetAsBoolean(bool AValue) override { Hold(NewBooleanValue(AValue)); }
  void SetAsString(const String& AValue) override { Hold(NewStringValue(AValue)); }
  void SetAsGUID(const TGUID& AValue) override { Hold(NewGUIDValue(AValue)); }
  void SetAsList(const IPtr<IQvValueList>& AValue) override {
    if (AValue)
      fValue = AValue;
    else
      fValue->Clear();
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
    return fValue->Count() - (other ? other->Count() : 0);
  }
  void ResetToDefaultValue() override { fValue->Clear(); }
  bool HasDefaultValue() override { return fValue->Count() == 0; }
  IPtr<IQvValue> Clone() override { return NewListValue(fValue->Clone()); }
  void LoadFromStream(vcl::TStream* AStream) override { VCL_ASSERT(AStream); }
  void SaveToStream(vcl::TStream* AStream) override { VCL_ASSERT(AStream); }
  void LoadFromXML(data::TQvXMLTree* AXML) override { fValue->LoadFromXML(AXML); }
  void SaveToXML(data::TQvXMLTree* AXML) override { fValue->SaveToXML(AXML); }
  void LoadFromTree(const IPtr<data::IQvDataTreeNode>& AData) override { fValue->LoadFromTree(AData); }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override { fValue->SaveToTree(AData); }

 private:
  IPtr<IQvValue> First() { return FirstItem(fValue); }
  void Hold(const IPtr<IQvValue>& AItem) {
    fValue->Clear();
    fValue->Add(AItem);
    Changed();
  }
  IPtr<IQvValueList> fValue;
};

// ---- the list ----

class TQvValueList final : public vcl::TInterfacedObject, public IQvValueList, public IQvValueEventListener {
  VCL_CLASS(TQvValueList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValueList, IQvValueEventListener)
 public:
  ~TQvValueList() override {
    // The values may outlive the list: none of them may call it afterwards.
    for (auto& item : fItems) item->RemoveListener(this);
  }

  Integer Count() override { return static_cast<Integer>(fItems.size()); }
  IPtr<IQvValue> Items(Integer AIndex) override {
    CheckIndex(AIndex, Count() - 1);
    return fItems[static_cast<size_t>(AIndex)];
  }
  bool Sorted() override { return fSorted; }
  vcl::TDuplicates Duplicates() override { return fDuplicates; }
  void SetItems(Integer AIndex, const IPtr<IQvValue>& AValue) override {
    VCL_ASSERT(AValue);
    CheckIndex(AIndex, Count() - 1);
    auto& slot = fItems[static_cast<size_t>(AIndex)];
    // The replaced value no longer belongs to the list; unregistering keeps it from calling a list
    // that may end before it.
    if (slot && slot != AValue && !Holds(slot, AIndex)) slot->RemoveListener(this);
    slot = AValue;
  }
  void SetSorted(bool AValue) override {
    if (fSorted == AValue) return;
    fSorted = AValue;
    if (fSorted) Sort();
  }
  void SetDuplicates(vcl::TDuplicates AValue) override { fDuplicates = AValue; }

  IPtr<IQvValue> Add(TQvValueType ADataType) override {
    IPtr<IQvValue> v = NewValue(ADataType);
    Add(v);
    return v;
  }
  void Add(const IPtr<IQvValue>& AItem) override {
    VCL_ASSERT(AItem);
    if (!fSorted) {
      fItems.push_back(AItem);
    } else {
      bool found = false;
      const Integer index = BinarySearch(AItem, found);
      if (found) {
        if (fDuplicates == vcl::dupIgnore) return;
        if (fDuplicates == vcl::dupError)
          throw vcl::Exception(vcl::Format(u"Duplicitní hodnota \"%s\" v seznamu", {AItem->AsString()}));
      }
      fItems.insert(fItems.begin() + index, AItem);
    }
    AItem->AddListener(this);
  }
  void Add(Integer AValue) override { Add(NewIntegerValue(AValue)); }
  void Add(double AValue) override { Add(NewFloatValue(AValue)); }
  void Add(bool AValue) override { Add(NewBooleanValue(AValue)); }
  void Add(const String& AValue) override { Add(NewStringValue(AValue)); }
  void Add(const TGUID& AValue) override { Add(NewGUIDValue(AValue)); }
  void Add(const IPtr<IQvValueList>& AValue) override { Add(NewListValue(AValue)); }

  IPtr<IQvValue> Insert(TQvValueType ADataType, Integer AIndex) override {
    IPtr<IQvValue> v = NewValue(ADataType);
    Insert(v, AIndex);
    return v;
  }
  void Insert(const IPtr<IQvValue>& AItem, Integer AIndex) override {
    VCL_ASSERT(!fSorted);
    VCL_ASSERT(AItem);
    CheckIndex(AIndex, Count());
    fItems.insert(fItems.begin() + AIndex, AItem);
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
    IPtr<IQvValue> v = fItems[static_cast<size_t>(AIndex)];
    fItems.erase(fItems.begin() + AIndex);
    if (!Holds(v, -1)) v->RemoveListener(this);
    return v;
  }
  void Clear() override {
    while (!fItems.empty()) Remove(0);
  }
  void Sort() override {
    if (fItems.size() < 2) return;
    // A merge sort that only chooses between two candidates at each step: whatever CompareWith
    // answers (binary and list values give no order), it ends and keeps every item.
    std::vector<IPtr<IQvValue>> buffer(fItems.size());
    for (size_t width = 1; width < fItems.size(); width *= 2) {
      for (size_t lo = 0; lo < fItems.size(); lo += 2 * width) {
        const size_t mid = std::min(lo + width, fItems.size()), hi = std::min(lo + 2 * width, fItems.size());
        size_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) buffer[k++] = fItems[j]->CompareWith(fItems[i]) < 0 ? fItems[j++] : fItems[i++];
        while (i < mid) buffer[k++] = fItems[i++];
        while (j < hi) buffer[k++] = fItems[j++];
      }
      fItems.swap(buffer);
    }
  }
  Integer IndexOf(const IPtr<IQvValue>& AValue) override {
    if (!AValue) return -1;
    if (fSorted) {
      bool found = false;
      const Integer index = BinarySearch(AValue, found);
      return found ? index : -1;
    }
    for (size_t i = 0; i < fItems.size(); ++i)
      if (AValue->CompareWith(fItems[i]) == 0) return static_cast<Integer>(i);
    return -1;
  }
  Integer BinarySearch(const IPtr<IQvValue>& AValue, bool& AFound) override {
    VCL_ASSERT(AValue);
    // Lower bound: the first item not below AValue. Each step halves the range, so it ends even
    // when the items answer no order.
    size_t lo = 0, hi = fItems.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (fItems[mid]->CompareWith(AValue) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    AFound = lo < fItems.size() && fItems[lo]->CompareWith(AValue) == 0;
    return static_cast<Integer>(lo);
  }
  void Exchange(Integer AIndex1, Integer AIndex2) override {
    VCL_ASSERT(!fSorted);
    CheckIndex(AIndex1, Count() - 1);
    CheckIndex(AIndex2, Count() - 1);
    std::swap(fItems[static_cast<size_t>(AIndex1)], fItems[static_cast<size_t>(AIndex2)]);
  }
  void LoadFromStrings(vcl::TStrings* AStrings) override {
    Clear();
    if (!AStrings) return;
    for (Integer i = 0; i < AStrings->Count(); ++i) Add(valString)->SetAsString(AStrings->Strings(i));
  }
  void SaveToStrings(vcl::TStrings* AStrings) override {
    if (!AStrings) return;
    for (auto& item : fItems) AStrings->Add(item->AsString());
  }
  void LoadFromXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    Clear();
    const auto start = AXML->GetBookmark();
    if (AXML->HasChildren() && AXML->GoToFirstChildElement()) {
      do {
        Add(NameToValueType(AXML->GetAttribute(u"type")))->LoadFromXML(AXML);
      } while (AXML->GoToNextSiblingElement());
    }
    AXML->SetBookmark(start);
  }
  void SaveToXML(data::TQvXMLTree* AXML) override {
    VCL_ASSERT(AXML);
    for (auto& item : fItems) {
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
    for (auto child = AData->GetFirstChild(); child; child = child->GetNext()) {
      auto type = child->GetAttribute(u"type");
      Add(NameToValueType(type ? type->GetAsString() : String()))->LoadFromTree(child);
    }
  }
  void SaveToTree(const IPtr<data::IQvDataTreeNode>& AData) override {
    VCL_ASSERT(AData);
    AData->DeleteChildren();
    for (auto& item : fItems) {
      auto child = AData->AddChild(u"Value");
      child->AddAttribute(u"type")->SetAsString(ValueTypeToName(item->DataType()));
      item->SaveToTree(child);
    }
  }
  IPtr<IQvValueList> Clone() override {
    IPtr<IQvValueList> list = NewValueList();
    for (auto& item : fItems) list->Add(item->Clone());
    return list;
  }
  void Assign(const IPtr<IQvValueList>& AList) override {
    // The clones are taken first, so a list assigned to itself keeps its items.
    std::vector<IPtr<IQvValue>> clones;
    if (AList)
      for (Integer i = 0; i < AList->Count(); ++i) clones.push_back(AList->Items(i)->Clone());
    Clear();
    for (auto& clone : clones) Add(clone);
  }
  String AsString(const String& ADelimiter) override {
    String s;
    for (size_t i = 0; i < fItems.size(); ++i) {
      if (i > 0) s += ADelimiter;
      s += fItems[i]->AsString();
    }
    return s;
  }

  void Receive(const IPtr<IQvValueEvent>& AEvent) override {
    VCL_ASSERT(AEvent);
    if (AEvent->Code() != 1 || !fSorted) return;
    IPtr<IQvValue> value = AEvent->Value();
    auto it = std::find(fItems.begin(), fItems.end(), value);
    if (it == fItems.end()) return;
    fItems.erase(it);
    bool found = false;
    fItems.insert(fItems.begin() + BinarySearch(value, found), value);
  }

 private:
  static void CheckIndex(Integer AIndex, Integer AMax) {
    if (AIndex < 0 || AIndex > AMax)
      throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  }
  // True when AValue still stands in the list at an index other than AExcept.
  bool Holds(const IPtr<IQvValue>& AValue, Integer AExcept) const {
    for (size_t i = 0; i < fItems.size(); ++i)
      if (static_cast<Integer>(i) != AExcept && fItems[i] == AValue) return true;
    return false;
  }

  std::vector<IPtr<IQvValue>> fItems;
  bool fSorted = false;
  vcl::TDuplicates fDuplicates = vcl::dupIgnore;
};

}  // namespace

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
  IPtr<IQvValue> v = NewValue(AType);
  ASet(*v);
  return v;
}
}  // namespace

IPtr<IQvValue> NewIntegerValue(Integer AValue) { return Made(valInteger, [&](IQvValue& v) { v.SetAsInteger(AValue); }); }
IPtr<IQvValue> NewFloatValue(double AValue) { return Made(valFloat, [&](IQvValue& v) { v.SetAsFloat(AValue); }); }
IPtr<IQvValue> NewBooleanValue(bool AValue) { return Made(valBoolean, [&](IQvValue& v) { v.SetAsBoolean(AValue); }); }
IPtr<IQvValue> NewStringValue(const String& AValue) {
  return Made(valString, [&](IQvValue& v) { v.SetAsString(AValue); });
}
IPtr<IQvValue> NewGUIDValue(const TGUID& AValue) { return Made(valGUID, [&](IQvValue& v) { v.SetAsGUID(AValue); }); }
IPtr<IQvValue> NewListValue(const IPtr<IQvValueList>& AValue) {
  return Made(valList, [&](IQvValue& v) { v.SetAsList(AValue); });
}
IPtr<IQvValueList> NewValueList() { return IPtr<IQvValueList>(vcl::New<TQvValueList>().get()); }

String ValueTypeToName(TQvValueType ADataType) {
  VCL_ASSERT(ADataType <= valList);
  return kTypeNames[ADataType];
}

TQvValueType NameToValueType(const String& AName) {
  for (uint8_t i = 0; i <= valList; ++i)
    if (vcl::SameText(AName, kTypeNames[i])) return static_cast<TQvValueType>(i);
  VCL_ASSERT_MSG(false, u"Unknown value type name");
  return valString;
}

}  // namespace business
