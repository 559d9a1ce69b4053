// Serialisable maps from string keys to raw pointers, class references, interface references and
// serialisable objects. Keys are compared without regard to letter case; entries keep the order in
// which they were added unless the map is sorted (then by key). An unsorted map accepts a key twice
// (the look-ups answer the first entry); a sorted map ignores a key it already holds.
//
//   auto byName = data::TQvInterfaceMap::New();   // holds one reference on every value
//   byName->Add(u"Alpha", someObject);
//   byName->GetValue(u"ALPHA");                   // someObject
//
// Stored forms (the marshal adds the attribute "ClassID"), for each entry in map order:
//   PointerMap, ClassMap   a child "Key" with the key, then a child "Value" with the value's low
//                          32 bits (meaningful only inside the process that wrote them)
//   SerializableMap        a child "Key" with the key, then a child "Value" into which the marshal
//                          saves the object as a child "Object" (none for a null value)
//   InterfaceMap           nothing when empty; saving or loading entries raises EQvList
// Loading reads that form, and also one child per entry holding its own "Key" and "Value".
#pragma once

#include <memory>
#include <vector>

#include "data/Containers.h"
#include "data/PointerLists.h"

namespace data {

/// What every map offers.
struct IQvCommonMap : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7ADF44EB-3011-425D-A1B9-40136F0AD817}");
  /// The key of entry AIndex; index errors raise EStringListError.
  virtual vcl::String GetKey(vcl::Integer AIndex) = 0;
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::Boolean GetSorted() = 0;
  /// Setting true sorts the entries by key.
  virtual void SetSorted(vcl::Boolean AValue) = 0;
  /// The first entry whose key equals AKey ignoring letter case; -1 when none.
  virtual vcl::Integer IndexOfKey(const vcl::String& AKey) = 0;
  virtual void Clear() = 0;
  /// A new string list of every key in entry order.
  virtual IQvStringListPtr GetAllKeys() = 0;
};

/// The operations of a map with values of type V. Look-ups of an absent key answer none; index
/// errors raise EStringListError.
template <class V>
struct IQvMapOf : virtual IQvCommonMap {
  /// Appends the entry (a sorted map: inserts it by key, or answers the present entry's index and
  /// stores nothing when the key is there already). Answers the index.
  virtual vcl::Integer Add(const vcl::String& AKey, const V& AValue) = 0;
  /// The value of the key's first entry, which is deleted; none when the key is absent.
  virtual V Remove(const vcl::String& AKey) = 0;
  virtual V GetValue(const vcl::String& AKey) = 0;
  /// Replaces the value of the key's first entry; adds the entry when the key is absent.
  virtual void SetValue(const vcl::String& AKey, const V& AValue) = 0;
  virtual V GetValueByIndex(vcl::Integer AIndex) = 0;
  virtual void SetValueByIndex(vcl::Integer AIndex, const V& AValue) = 0;
  virtual V RemoveByIndex(vcl::Integer AIndex) = 0;
};

struct IQvPointerMap : virtual IQvMapOf<void*> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8B34C0CE-35CF-4700-9129-539595DC40C9}");
};
struct IQvClassMap : virtual IQvMapOf<vcl::TClass> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B8A6041E-AA1C-401E-8001-BCB55EA7A2AA}");
};
/// The map holds one reference on every stored value.
struct IQvInterfaceMap : virtual IQvMapOf<IQvInterfacePtr> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{18CE4628-A0EF-4B23-A373-88B44FFD50FB}");
};
/// The map holds one reference on every stored object.
struct IQvSerializableMap : virtual IQvMapOf<IQvSerializablePtr> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{19E121C2-AC25-4DC4-9420-773D34B14F9E}");
};

/// The engine of the maps: the keys are the lines of a hashed string list, the values the
/// pointers beside them.
class TQvCustomPointerMap : public TQvSerializableObject, public virtual IQvCommonMap {
  QV_SERIALIZABLE(TQvCustomPointerMap, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvCommonMap)
 public:
  TQvCustomPointerMap();
  ~TQvCustomPointerMap() override;

  vcl::String GetKey(vcl::Integer AIndex) override;
  vcl::Integer GetCount() override;
  vcl::Boolean GetSorted() override;
  void SetSorted(vcl::Boolean AValue) override;
  vcl::Integer IndexOfKey(const vcl::String& AKey) override;
  void Clear() override { TQvSerializableObject::Clear(); }
  IQvStringListPtr GetAllKeys() override;

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override;

  /// Adds the entry AKey read from ANode (which may be null when the stored entry has no value).
  virtual void LoadItem(const IQvDataTreeNodePtr& ANode, const vcl::String& AKey);
  /// Writes the value of entry AIndex into ANode, which must be given.
  virtual void SaveItem(const IQvDataTreeNodePtr& ANode, vcl::Integer AIndex);

  // The shared operations on raw values.
  /// AStored tells whether an entry was stored.
  vcl::Integer AddValue(const vcl::String& AKey, void* AValue, bool& AStored);
  vcl::Integer AddValue(const vcl::String& AKey, void* AValue);
  void* ValueAt(vcl::Integer AIndex);
  void PutValueAt(vcl::Integer AIndex, void* AValue);
  void* RemoveAt(vcl::Integer AIndex);
  /// Entry AKey's value, or null when the key is absent.
  void* ValueOf(const vcl::String& AKey);

  std::unique_ptr<qrl::TQRLHashedStringList> FItems;
  /// Set once an unsorted map holds a key twice: from then on the first entry is found by scanning.
  bool FDuplicateKeys = false;
};

/// The raw-pointer map operations, shared by the pointer and class maps.
template <class V, class I>
class TQvRawMapOf : public TQvCustomPointerMap, public virtual I {
 public:
  vcl::Integer Add(const vcl::String& AKey, const V& AValue) override { return AddValue(AKey, ToRaw(AValue)); }
  V Remove(const vcl::String& AKey) override {
    const vcl::Integer i = IndexOfKey(AKey);
    return i < 0 ? V{} : FromRaw(RemoveAt(i));
  }
  V GetValue(const vcl::String& AKey) override { return FromRaw(ValueOf(AKey)); }
  void SetValue(const vcl::String& AKey, const V& AValue) override {
    const vcl::Integer i = IndexOfKey(AKey);
    if (i < 0)
      AddValue(AKey, ToRaw(AValue));
    else
      PutValueAt(i, ToRaw(AValue));
  }
  V GetValueByIndex(vcl::Integer AIndex) override { return FromRaw(ValueAt(AIndex)); }
  void SetValueByIndex(vcl::Integer AIndex, const V& AValue) override { PutValueAt(AIndex, ToRaw(AValue)); }
  V RemoveByIndex(vcl::Integer AIndex) override { return FromRaw(RemoveAt(AIndex)); }

 private:
  static void* ToRaw(const V& AValue) { return const_cast<void*>(static_cast<const void*>(AValue)); }
  static V FromRaw(void* AValue) { return static_cast<V>(AValue); }
};

class TQvPointerMap : public TQvRawMapOf<void*, IQvPointerMap> {
  QV_SERIALIZABLE(TQvPointerMap, TQvCustomPointerMap)
  VCL_INTERFACES(TQvCustomPointerMap, IQvPointerMap)
 public:
  static vcl::IPtr<IQvPointerMap> New();
};

class TQvCustomClassMap : public TQvRawMapOf<vcl::TClass, IQvClassMap> {
  QV_SERIALIZABLE(TQvCustomClassMap, TQvCustomPointerMap)
};

class TQvClassMap : public TQvCustomClassMap {
  QV_SERIALIZABLE(TQvClassMap, TQvCustomClassMap)
  VCL_INTERFACES(TQvCustomClassMap, IQvClassMap)
 public:
  static vcl::IPtr<IQvClassMap> New();
};

/// Raises EQvList when AValue is AContainer or holds it, directly or through the maps of counted
/// references and the interface lists it holds: such a ring would never be freed, and a map
/// saving itself would never end.
void RefuseToHoldItself(const vcl::IInterface* AContainer, const IQvInterfacePtr& AValue);

/// The engine of the maps of counted references: one reference is held on every stored value.
class TQvCustomInterfaceMap : public TQvCustomPointerMap {
  QV_SERIALIZABLE(TQvCustomInterfaceMap, TQvCustomPointerMap)
  friend void RefuseToHoldItself(const vcl::IInterface* AContainer, const IQvInterfacePtr& AValue);
 public:
  ~TQvCustomInterfaceMap() override;

 protected:
  void DoClear() override;
  /// Interface references have no stored form: both raise EQvList.
  void LoadItem(const IQvDataTreeNodePtr& ANode, const vcl::String& AKey) override;
  void SaveItem(const IQvDataTreeNodePtr& ANode, vcl::Integer AIndex) override;

  vcl::Integer IntfAdd(const vcl::String& AKey, const IQvInterfacePtr& AValue);
  IQvInterfacePtr IntfRemove(const vcl::String& AKey);
  IQvInterfacePtr IntfGet(const vcl::String& AKey);
  void IntfSet(const vcl::String& AKey, const IQvInterfacePtr& AValue);
  IQvInterfacePtr IntfGetByIndex(vcl::Integer AIndex);
  void IntfSetByIndex(vcl::Integer AIndex, const IQvInterfacePtr& AValue);
  IQvInterfacePtr IntfRemoveByIndex(vcl::Integer AIndex);

 private:
  /// Takes the values out, leaving the map empty, for ReleaseValues.
  std::vector<void*> TakeValues();
  /// Releases values taken out: what a release adds to the map stays there.
  static void ReleaseValues(const std::vector<void*>& AValues);
};

class TQvInterfaceMap : public TQvCustomInterfaceMap, public IQvInterfaceMap {
  QV_SERIALIZABLE(TQvInterfaceMap, TQvCustomInterfaceMap)
  VCL_INTERFACES(TQvCustomInterfaceMap, IQvInterfaceMap)
 public:
  static vcl::IPtr<IQvInterfaceMap> New();

  vcl::Integer Add(const vcl::String& AKey, const IQvInterfacePtr& AValue) override { return IntfAdd(AKey, AValue); }
  IQvInterfacePtr Remove(const vcl::String& AKey) override { return IntfRemove(AKey); }
  IQvInterfacePtr GetValue(const vcl::String& AKey) override { return IntfGet(AKey); }
  void SetValue(const vcl::String& AKey, const IQvInterfacePtr& AValue) override { IntfSet(AKey, AValue); }
  IQvInterfacePtr GetValueByIndex(vcl::Integer AIndex) override { return IntfGetByIndex(AIndex); }
  void SetValueByIndex(vcl::Integer AIndex, const IQvInterfacePtr& AValue) override {
    IntfSetByIndex(AIndex, AValue);
  }
  IQvInterfacePtr RemoveByIndex(vcl::Integer AIndex) override { return IntfRemoveByIndex(AIndex); }
};

class TQvSerializableMap : public TQvCustomInterfaceMap, public IQvSerializableMap {
  QV_SERIALIZABLE(TQvSerializableMap, TQvCustomInterfaceMap)
  VCL_INTERFACES(TQvCustomInterfaceMap, IQvSerializableMap)
 public:
  vcl::Integer Add(const vcl::String& AKey, const IQvSerializablePtr& AValue) override;
  IQvSerializablePtr Remove(const vcl::String& AKey) override;
  IQvSerializablePtr GetValue(const vcl::String& AKey) override;
  void SetValue(const vcl::String& AKey, const IQvSerializablePtr& AValue) override;
  IQvSerializablePtr GetValueByIndex(vcl::Integer AIndex) override;
  void SetValueByIndex(vcl::Integer AIndex, const IQvSerializablePtr& AValue) override;
  IQvSerializablePtr RemoveByIndex(vcl::Integer AIndex) override;

 protected:
  /// The marshal reads the entry's object from the child "Object" of ANode; a missing ANode or
  /// child gives a null value.
  void LoadItem(const IQvDataTreeNodePtr& ANode, const vcl::String& AKey) override;
  /// The marshal saves the entry's object into ANode as a child "Object" (none for a null value).
  void SaveItem(const IQvDataTreeNodePtr& ANode, vcl::Integer AIndex) override;
};

}  // namespace data
