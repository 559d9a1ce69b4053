// Named collection types that the platform passes around under interfaces of their own, a
// case-insensitive dictionary, and their factory.
//
//   auto ids = qrl::CFxSpecializedCollectionsFactory::NewIntegerStrings();   // IQvIntegerStrings
//   ids->AddData(u"A0000000AB", 3);
//   ids->SortDataValues();                                                 // by the integers
//   auto byName = qrl::CFxSpecializedCollectionsFactory::NewCaseInsensitiveDictionary<int>();
//   byName->Add(u"Name", 1);
//   byName->ContainsKey(u"NAME");                                          // true; keys kept upper-cased
//
// Each type is a thin subclass of a generic collection (QvList.h, QvStrings.h, QvDictionary.h):
// what it adds is its interface identity, a comparer, a data conversion or the upper-casing of keys.
#pragma once

#include <cstdint>

#include "base/Events.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/GenericsCollections.h"
#include "runtime/GenericsDefaults.h"
#include "runtime/QRLString.h"
#include "runtime/QvDictionary.h"
#include "runtime/QvList.h"
#include "runtime/QvStrings.h"

namespace vcl {
/// The class library's visual control; defined with the user-interface subsystems. Lists only
/// hold pointers to it.
class TControl;
}  // namespace vcl

namespace qrl {

// ---- interfaces ----

/// Strings with an Integer each (object identifiers with their values, for example).
struct IQvIntegerStrings : virtual IQvStrings<Integer> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6B0F3D59-2C0E-4C52-9E3A-1F2E7C5B9A41}");
  /// Orders the entries by their Integer values, ascending (a quicksort: equal values in no fixed
  /// order), whatever their strings.
  virtual void SortDataValues() = 0;

 protected:
  ~IQvIntegerStrings() = default;
};

/// A list of event handlers, compared by code and object.
struct IQvNotifyEventList : virtual IQvList<vcl::TNotifyEvent> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0C7A4E1D-5B36-4F0A-8D2C-93E6A1B47F58}");
};

/// A list of controls (not owned).
struct IQvControlList : virtual IQvList<vcl::TControl*> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A3D5E2F1-7C49-4B86-B0E4-5F1C2D8A6E97}");
};

/// Strings with an interface each.
struct IQvInterfaceStrings : virtual IQvStrings<vcl::IPtr<vcl::IInterface>> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4E81B7C3-9A2D-4E65-8F10-C6D3B5A2E7F4}");
};

/// A list of dataset bookmarks (byte arrays), the selected rows of a data grid.
struct IQvBookmarkList : virtual IQvList<vcl::TBytes> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D2C6F8A4-1E3B-4A97-B5D0-7E9F3C1A8B62}");
};

// ---- comparers ----

/// Orders event handlers by their code, then by their object (the addresses as signed 64-bit
/// numbers); 0 only for the same handler on the same object.
class TQvComparer : public vcl::TInterfacedObject, public IComparer<vcl::TNotifyEvent> {
  VCL_CLASS(TQvComparer, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IComparer<vcl::TNotifyEvent>)
 public:
  static vcl::IPtr<IComparer<vcl::TNotifyEvent>> New() { return vcl::New<TQvComparer>(); }
  Integer Compare(const vcl::TNotifyEvent& Left, const vcl::TNotifyEvent& Right) override {
    if (const int c = CompareCode(Left, Right)) return c;
    const auto l = static_cast<int64_t>(reinterpret_cast<intptr_t>(Left.Data()));
    const auto r = static_cast<int64_t>(reinterpret_cast<intptr_t>(Right.Data()));
    return l < r ? -1 : (l > r ? 1 : 0);
  }
};

/// Orders entries by their Integer values only; the strings are ignored.
class TQRLIntegerComparer : public vcl::TInterfacedObject, public IQvStringsComparer<Integer> {
  VCL_CLASS(TQRLIntegerComparer, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStringsComparer<Integer>)
 public:
  Integer Compare(const vcl::String&, const vcl::String&, const Integer& LeftData, const Integer& RightData) override {
    return LeftData > RightData ? 1 : (LeftData < RightData ? -1 : 0);
  }
};

// ---- classes ----

class TQvIntegerStrings : public TQvStrings<Integer>, public IQvIntegerStrings {
  VCL_CLASS(TQvIntegerStrings, TQvStrings<Integer>)
  VCL_INTERFACES(TQvStrings<Integer>, IQvIntegerStrings)
 public:
  void SortDataValues() override { this->CustomSort(vcl::New<TQRLIntegerComparer>()); }

 protected:
  /// A line taken over from a plain string list keeps the integer its object slot carries (the low
  /// 32 bits of the pointer).
  Integer DataFromObject(vcl::TObject* AObject) override {
    return static_cast<Integer>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(AObject)));
  }
};

class TQvNotifyEventList : public TQvList<vcl::TNotifyEvent>, public IQvNotifyEventList {
  VCL_CLASS(TQvNotifyEventList, TQvList<vcl::TNotifyEvent>)
  VCL_INTERFACES(TQvList<vcl::TNotifyEvent>, IQvNotifyEventList)

 protected:
  vcl::IPtr<IComparer<vcl::TNotifyEvent>> GetComparer() override { return TQvComparer::New(); }
};

class TQvControlList : public TQvList<vcl::TControl*>, public IQvControlList {
  VCL_CLASS(TQvControlList, TQvList<vcl::TControl*>)
  VCL_INTERFACES(TQvList<vcl::TControl*>, IQvControlList)
};

class TQvInterfaceStrings : public TQvStrings<vcl::IPtr<vcl::IInterface>>, public IQvInterfaceStrings {
  VCL_CLASS(TQvInterfaceStrings, TQvStrings<vcl::IPtr<vcl::IInterface>>)
  VCL_INTERFACES(TQvStrings<vcl::IPtr<vcl::IInterface>>, IQvInterfaceStrings)
};

class TQvBookmarkList : public TQvList<vcl::TBytes>, public IQvBookmarkList {
  VCL_CLASS(TQvBookmarkList, TQvList<vcl::TBytes>)
  VCL_INTERFACES(TQvList<vcl::TBytes>, IQvBookmarkList)
};

/// A dictionary whose keys are upper-cased (QRLString::AnsiUpperCase) before every key operation:
/// "Name", "NAME" and "name" are one key, and the keys are stored upper-cased.
template <class T>
class TQvCaseInsensitiveDictionary : public TQvDictionary<vcl::String, T> {
  using TBase = TQvDictionary<vcl::String, T>;
  VCL_CLASS(TQvCaseInsensitiveDictionary, TBase)
 public:
  using TBase::TBase;

  void Add(const vcl::String& Key, const T& Value) override { TBase::Add(Upper(Key), Value); }
  void Remove(const vcl::String& Key) override { TBase::Remove(Upper(Key)); }
  TPair<vcl::String, T> ExtractPair(const vcl::String& Key) override { return TBase::ExtractPair(Upper(Key)); }
  vcl::Boolean TryGetValue(const vcl::String& Key, T& Value) override { return TBase::TryGetValue(Upper(Key), Value); }
  void AddOrSetValue(const vcl::String& Key, const T& Value) override { TBase::AddOrSetValue(Upper(Key), Value); }
  vcl::Boolean ContainsKey(const vcl::String& Key) override { return TBase::ContainsKey(Upper(Key)); }
  T GetItem(const vcl::String& Key) override { return TBase::GetItem(Upper(Key)); }
  void SetItem(const vcl::String& Key, const T& Value) override { TBase::SetItem(Upper(Key), Value); }

 private:
  static vcl::String Upper(const vcl::String& AKey) { return QRLString::AnsiUpperCase(AKey); }
};

/// Creates the named collections; each result is new and empty, the caller holding the only
/// reference.
class CFxSpecializedCollectionsFactory {
 public:
  CFxSpecializedCollectionsFactory() = delete;

  static vcl::IPtr<IQvControlList> NewControlList() { return vcl::New<TQvControlList>(); }
  static vcl::IPtr<IQvIntegerStrings> NewIntegerStrings() { return vcl::New<TQvIntegerStrings>(); }
  static vcl::IPtr<IQvInterfaceStrings> NewInterfaceStrings() { return vcl::New<TQvInterfaceStrings>(); }
  static vcl::IPtr<IQvNotifyEventList> NewNotifyEventList() { return vcl::New<TQvNotifyEventList>(); }
  static vcl::IPtr<IQvBookmarkList> NewBookmarkList() { return vcl::New<TQvBookmarkList>(); }
  /// A case-insensitive dictionary with the default string comparer and capacity.
  template <class T>
  static vcl::IPtr<IQvDictionary<vcl::String, T>> NewCaseInsensitiveDictionary() {
    return vcl::New<TQvCaseInsensitiveDictionary<T>>();
  }
};

}  // namespace qrl
