// Test doubles of the data collections' surroundings: items with plain keys, a recorder of a
// collection's notifications, and the host's moniker and business object as the packages use them
// (key values, entity values, state and reference counts).
//
//   auto* item = new business::test::TKeyItem(u"B", u"0000000002");   // owned by whoever adds it
//   business::test::TChangeRecorder changes(*collection);               // counts OnDataChange
#pragma once

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "business/BusinessDoubles.h"
#include "business/DataCollections.h"
#include "business/MonikerPackages.h"

namespace business::test {

/// An item whose key, ID and group key are plain members. KeyFails makes GetKey raise; BookmarkFails
/// makes AsDataBookmark raise.
class TKeyItem : public TQvDataItem {
  VCL_CLASS(TKeyItem, TQvDataItem)
 public:
  TKeyItem(vcl::String AKey, vcl::String AID, vcl::String AGroup = vcl::String())
      : Key(std::move(AKey)), ID(std::move(AID)), Group(std::move(AGroup)) {}
  vcl::String Key, ID, Group;
  bool KeyFails = false;
  bool BookmarkFails = false;
  /// Called before every key read (to make keys change while a sort runs).
  std::function<void(TKeyItem&)> OnKeyRead;

  vcl::String GetKey() override {
    if (OnKeyRead) OnKeyRead(*this);
    if (KeyFails) throw vcl::Exception(u"key unreadable");
    return Key;
  }
  vcl::String GetID() override { return ID; }
  vcl::String GetGroupKey() override { return Group; }
  vcl::TBytes AsDataBookmark() override {
    if (BookmarkFails) throw vcl::Exception(u"no bookmark");
    return TQvDataItem::AsDataBookmark();
  }
};

/// Counts a collection's OnDataChange calls and notes the items passed to OnDeleteDataItem.
class TChangeRecorder {
 public:
  explicit TChangeRecorder(IQvCustomDataCollection& ACollection) {
    ACollection.SetOnDataChange(vcl::TNotifyEvent(this, &TChangeRecorder::Changed));
    ACollection.SetOnDeleteDataItem(TQvDataItemNotifyEvent(this, &TChangeRecorder::Deleted));
  }
  int Changes = 0;
  std::vector<TQvDataItem*> DeletedItems;

  void Changed(vcl::TObject*) { ++Changes; }
  void Deleted(TQvDataItem* AItem) { DeletedItems.push_back(AItem); }
};

/// A collection's OnDataChange that deletes one row (the first change after Row is set), as a data
/// set's handler may delete the row whose change it hears of.
class TRowDeleter : public vcl::TObject {
 public:
  TRowDeleter(IQvCustomDataCollection& ACollection, TQvDataItem* ARow) : Collection(&ACollection), Row(ARow) {
    ACollection.SetOnDataChange(vcl::TNotifyEvent(this, &TRowDeleter::Changed));
  }
  IQvCustomDataCollection* Collection;
  TQvDataItem* Row;  // null once deleted

  void Changed(vcl::TObject*) {
    if (Row) Collection->Remove(std::exchange(Row, nullptr));
  }
};

/// The keys of the items of a collection in list order.
inline std::vector<vcl::String> Keys(IQvCustomDataCollection& ACollection) {
  std::vector<vcl::String> r;
  for (vcl::Integer i = 0; i < ACollection.GetCount(); ++i) r.push_back(ACollection.GetItem(i)->GetKey());
  return r;
}
/// The IDs of the items of a collection in list order.
inline std::vector<vcl::String> IDs(IQvCustomDataCollection& ACollection) {
  std::vector<vcl::String> r;
  for (vcl::Integer i = 0; i < ACollection.GetCount(); ++i) r.push_back(ACollection.GetItem(i)->GetID());
  return r;
}

/// A moniker as packages and package rows use it: OID, bound object, key values and entity values.
class TPackageMonikerDouble : public vcl::TInterfacedObject, public IQvBusinessMoniker, public IQvMonikerKeys {
  VCL_CLASS(TPackageMonikerDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBusinessMoniker, IQvMonikerKeys)
 public:
  vcl::String OID;
  vcl::IPtr<IQvBusinessObject> Object;
  vcl::IPtr<backend::IEntityValues> EntityValues;
  bool Binded = false;
  TQvBusinessObjectStates State = 0;
  vcl::IPtr<IQvKeysDefinition> KeysDefinition;
  std::vector<vcl::String> KeyValues;

  bool GetConnected() override { return true; }
  void ConnectToObjectSpace(const vcl::IPtr<vcl::IInterface>&) override {}
  bool GetBinded() override { return Binded; }
  vcl::String GetOID() override { return OID; }
  vcl::IPtr<IQvBusinessObject> GetBusinessObject() override { return Object; }
  vcl::TGUID GetCLSID() override { return vcl::GuidOf("{0C0C0C0C-0000-0000-0000-000000000001}"); }
  bool GetIsNull() override { return false; }
  vcl::String GetDisplayName() override { return OID; }
  TQvBusinessObjectStates GetState() override { return State; }
  vcl::String GetName() override { return {}; }
  void SetName(const vcl::String&) override {}
  void Unbind() override { Binded = false; }
  void Save() override {}
  vcl::IPtr<backend::IEntityValues> GetEntityValues() override { return EntityValues; }
  void SetEntityValues(const vcl::IPtr<backend::IEntityValues>& AValues) override { EntityValues = AValues; }
  bool IsLoaded() override { return Binded; }

  vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() override { return KeysDefinition; }
  void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& AValue) override { KeysDefinition = AValue; }
  vcl::String GetKeyValue(vcl::Integer AIndex) override {
    return AIndex >= 0 && static_cast<size_t>(AIndex) < KeyValues.size() ? KeyValues[static_cast<size_t>(AIndex)]
                                                                           : vcl::String();
  }
  void SetKeyValues(const vcl::TStrings* AValues) override {
    KeyValues.clear();
    for (vcl::Integer i = 0; i < AValues->Count(); ++i) KeyValues.push_back(AValues->Strings(i));
  }
};

/// A business object that makes package monikers and fills key values from Keys.
class TKeyedObjectDouble : public TBusinessObjectDouble {
  VCL_CLASS(TKeyedObjectDouble, TBusinessObjectDouble)
 public:
  std::vector<vcl::String> Keys;
  int Saves = 0;
  /// The OID the object takes when saved (a new object gets one on save).
  vcl::String OIDOnSave;

  vcl::IPtr<IQvBusinessMoniker> CreateMoniker() override {
    auto m = vcl::New<TPackageMonikerDouble>();
    m->OID = OID;
    m->Object = vcl::IPtr<IQvBusinessObject>(this);
    return m;
  }
  void PopulateKeys(vcl::TStrings* AKeys, const vcl::IPtr<IQvKeysDefinition>&) override {
    AKeys->Clear();
    for (const vcl::String& k : Keys) AKeys->Add(k);
  }
  void Save() override {
    ++Saves;
    if (!OIDOnSave.empty()) OID = OIDOnSave;
  }
};

using TKeyRow = std::tuple<const char16_t*, const char16_t*, TQvKeyDataType, TQvBusinessKeyFlags>;

/// Appends keys (name, expression, type, flags) to ADefinition; answers it.
inline vcl::IPtr<IQvKeysDefinition> AddKeys(vcl::IPtr<IQvKeysDefinition> ADefinition,
                                            std::initializer_list<TKeyRow> AKeys) {
  for (const auto& [name, expression, type, flags] : AKeys) {
    TQvBusinessKeyDescRecord key;
    key.SetName(name);
    key.SetDisplayName(name);
    key.SetExpression(expression);
    key.DataType = type;
    key.Flags = flags;
    ADefinition->GetKeyDescriptions()->Add(key);
  }
  return ADefinition;
}

/// A new keys definition of the given keys.
inline vcl::IPtr<IQvKeysDefinition> KeysOf(std::initializer_list<TKeyRow> AKeys) {
  return AddKeys(CfxKeysDefinitionFactory::New(), AKeys);
}

}  // namespace business::test
