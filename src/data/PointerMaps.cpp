/*
 * Keeps map entries as the lines of a hashed string list, with the value beside each key held as
 * an untyped pointer. TQvCustomPointerMap does the look-ups, the insertions and the walk through
 * the data tree, leaving each single value to the virtual LoadItem and SaveItem.
 * TQvCustomInterfaceMap stores object identities in the same slots and counts one reference for
 * each by hand, so code that stores, replaces or drops a value must keep that count in step.
 * TQvSerializableMap only converts between interface types on top of it.
 */
#include "data/PointerMaps.h"

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/DataTexts.h"
#include "runtime/QRLHashes.h"

namespace data {

using vcl::Integer;
using vcl::String;

namespace {

const String kKey = u"Key";
const String kValue = u"Value";
const String kObject = u"Object";

// The list's object slot is plain storage here: what sits in it need not be a TObject, so nothing
// may call through that type.
vcl::TObject* ToSlot(void* AValue) { return reinterpret_cast<vcl::TObject*>(AValue); }
void* FromSlot(vcl::TObject* AValue) { return reinterpret_cast<void*>(AValue); }

// An entry is the object's identity, whichever of its interfaces it was given as: the same object
// is found again through any of them.
void* MapIntfToValue(const IQvInterfacePtr& AValue) { return vcl::IdentityOf(AValue.get()); }
// Valid only for pointers made by MapIntfToValue: a cast back from void* must name the exact type
// that went in.
vcl::IInterface* MapValueToIntf(void* AValue) { return static_cast<vcl::IInterface*>(AValue); }

IQvInterfacePtr AsIntf(const IQvSerializablePtr& AValue) { return IQvInterfacePtr(AValue); }
IQvSerializablePtr AsSerializable(const IQvInterfacePtr& AValue) {
  IQvSerializablePtr result;
  if (AValue) vcl::Supports<IQvSerializable>(AValue, result);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvCustomPointerMap

TQvCustomPointerMap::TQvCustomPointerMap() : FItems(std::make_unique<qrl::TQRLHashedStringList>()) {}

// Derived destructors have run by the time the list is freed, so a map that counts references must
// give them back in its own destructor.
TQvCustomPointerMap::~TQvCustomPointerMap() = default;

String TQvCustomPointerMap::GetKey(Integer AIndex) { return FItems->Get(AIndex); }
Integer TQvCustomPointerMap::GetCount() { return FItems->Count(); }
vcl::Boolean TQvCustomPointerMap::GetSorted() { return FItems->Sorted(); }
// FDuplicateKeys is left as it is: a map that took a key twice goes on scanning after it is
// sorted.
void TQvCustomPointerMap::SetSorted(vcl::Boolean AValue) { FItems->SetSorted(AValue); }

Integer TQvCustomPointerMap::IndexOfKey(const String& AKey) {
  if (!FDuplicateKeys) return FItems->IndexOf(AKey);
  // With a key held twice the index may answer a later entry: look for the first one.
  const Integer n = FItems->Count();
  // Going upwards makes the earliest entry win: with the keys A, B, a, looking up "a" answers 0,
  // not 2.
  for (Integer i = 0; i < n; ++i)
    if (FItems->CompareStrings(FItems->Get(i), AKey) == 0) return i;
  return -1;
}

IQvStringListPtr TQvCustomPointerMap::GetAllKeys() {
  IQvStringListPtr keys = TQvStringList::New();
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) keys->Add(FItems->Get(i));
  return keys;
}

Integer TQvCustomPointerMap::AddValue(const String& AKey, void* AValue, bool& AStored) {
  AStored = false;
  if (FItems->Sorted()) {
    // The index alone does not tell a new entry from one already present, so the counts are
    // compared. Adding B to a sorted A, B leaves the count at 2, and AStored stays false.
    const Integer before = FItems->Count();
    const Integer index = FItems->AddObject(AKey, ToSlot(AValue));
    AStored = FItems->Count() > before;
    return index;
  }
  // An unsorted map appends even a key it holds already.
  if (!FDuplicateKeys && FItems->IndexOf(AKey) >= 0) FDuplicateKeys = true;
  // The duplicate test has to come before the insert, as afterwards IndexOf would find the new
  // line itself.
  const Integer index = FItems->Count();
  FItems->InsertObject(index, AKey, ToSlot(AValue));
  AStored = true;
  return index;
}

Integer TQvCustomPointerMap::AddValue(const String& AKey, void* AValue) {
  bool stored = false;
  return AddValue(AKey, AValue, stored);
}

void* TQvCustomPointerMap::ValueAt(Integer AIndex) { return FromSlot(FItems->Objects(AIndex)); }

void TQvCustomPointerMap::PutValueAt(Integer AIndex, void* AValue) { FItems->SetObjects(AIndex, ToSlot(AValue)); }

// The value is read before Delete drops its slot. Entries behind AIndex move down by one. No
// reference is released here; it passes to the caller along with the pointer.
void* TQvCustomPointerMap::RemoveAt(Integer AIndex) {
  void* value = ValueAt(AIndex);
  FItems->Delete(AIndex);
  return value;
}

// Null may also be the stored value; IndexOfKey tells the two cases apart.
void* TQvCustomPointerMap::ValueOf(const String& AKey) {
  const Integer i = IndexOfKey(AKey);
  return i < 0 ? nullptr : ValueAt(i);
}

void TQvCustomPointerMap::DoClear() {
  FItems->Clear();
  // Removing entries leaves the flag set; only here, with no entries left, do look-ups return to
  // the index.
  FDuplicateKeys = false;
}

void TQvCustomPointerMap::LoadItem(const IQvDataTreeNodePtr& ANode, const String& AKey) {
  const Integer v = ANode ? ANode->GetAsInteger() : 0;
  AddValue(AKey, reinterpret_cast<void*>(static_cast<intptr_t>(v)));
}

void TQvCustomPointerMap::SaveItem(const IQvDataTreeNodePtr& ANode, Integer AIndex) {
  VCL_ASSERT(ANode);
  // In a 64-bit process a pointer of 0x100000010 is written as 16.
  ANode->SetAsInteger(static_cast<Integer>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ValueAt(AIndex)))));
}

void TQvCustomPointerMap::DoSave(const IQvDataTreeNodePtr& AData) {
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) {
    AData->AddChild(kKey)->SetAsString(FItems->Get(i));
    SaveItem(AData->AddChild(kValue), i);
  }
}

// Entries are added to those the map already holds; nothing is cleared here.
void TQvCustomPointerMap::DoLoad(const IQvDataTreeNodePtr& AData) {
  IQvDataTreeNodePtr child = AData->GetFirstChild();
  while (child) {
    IQvDataTreeNodePtr next = child->GetNext();
    if (child->GetName() == kKey) {
      // The form saving writes: "Key", then that entry's "Value".
      IQvDataTreeNodePtr value;
      // The pair is matched by position. For "Key" a, "Key" b, "Value", entry a loads with a null
      // node and b gets the value. Stepping past the "Value" keeps it from being read as an entry
      // of its own.
      if (next && next->GetName() == kValue) {
        value = next;
        next = next->GetNext();
      }
      LoadItem(value, child->GetAsString());
    } else {
      // One child per entry, holding its own "Key" and "Value".
      LoadItem(child->GetChild(kValue), child->ReadString(kKey, u""));
    }
    child = next;
  }
}

// ---------------------------------------------------------------------------------------------
// Pointer and class maps

vcl::IPtr<IQvPointerMap> TQvPointerMap::New() { return vcl::New<TQvPointerMap>(); }

vcl::IPtr<IQvClassMap> TQvClassMap::New() { return vcl::New<TQvClassMap>(); }

// ---------------------------------------------------------------------------------------------
// TQvCustomInterfaceMap

TQvCustomInterfaceMap::~TQvCustomInterfaceMap() { ReleaseValues(TakeValues()); }

// The references leave with the pointers, so the result must reach ReleaseValues or they are never
// given back.
std::vector<void*> TQvCustomInterfaceMap::TakeValues() {
  std::vector<void*> values;
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) {
    values.push_back(ValueAt(i));
    PutValueAt(i, nullptr);
  }
  FItems->Clear();
  return values;
}

// An object stored under two keys is in the list twice and is released twice, matching its two
// AddRef calls.
void TQvCustomInterfaceMap::ReleaseValues(const std::vector<void*>& AValues) {
  for (void* v : AValues)
    if (v) MapValueToIntf(v)->Release();
}

void TQvCustomInterfaceMap::DoClear() {
  // The map is cleared before the values are released: releasing one may run code that looks at
  // this map, and what it adds stays, with its reference.
  const std::vector<void*> values = TakeValues();
  // The list is empty already, so this resets the duplicate flag. Run after the releases, it would
  // drop entries they had added without giving back their references.
  TQvCustomPointerMap::DoClear();
  ReleaseValues(values);
}

void TQvCustomInterfaceMap::LoadItem(const IQvDataTreeNodePtr&, const String&) {
  throw EQvList(SQvInterfaceNotDeserializable);
}

void TQvCustomInterfaceMap::SaveItem(const IQvDataTreeNodePtr&, Integer) { throw EQvList(SQvInterfaceNotSerializable); }

// Walks the values with an explicit stack. Adding A to B while A holds B: A is popped and its
// values pushed, then B is popped and matches the container.
void RefuseToHoldItself(const vcl::IInterface* AContainer, const IQvInterfacePtr& AValue) {
  std::vector<IQvInterfacePtr> todo{AValue};
  std::unordered_set<const vcl::IInterface*> seen;
  while (!todo.empty()) {
    const IQvInterfacePtr value = std::move(todo.back());
    todo.pop_back();
    vcl::IInterface* identity = vcl::IdentityOf(value.get());
    // Visiting each identity once lets the walk end even when the values form a ring that does not
    // include AContainer.
    if (!identity || !seen.insert(identity).second) continue;
    // Compares bare pointers, so callers must pass the container's identity, not another of its
    // interfaces.
    if (identity == AContainer) throw EQvList(SQvHoldsItself);
    if (auto* map = dynamic_cast<TQvCustomInterfaceMap*>(identity)) {
      for (Integer i = 0; i < map->GetCount(); ++i) todo.push_back(map->IntfGetByIndex(i));
    } else if (auto* list = dynamic_cast<TQvInterfaceList*>(identity)) {
      for (Integer i = 0; i < list->GetCount(); ++i) todo.push_back(list->GetItem(i));
    }
  }
}

Integer TQvCustomInterfaceMap::IntfAdd(const String& AKey, const IQvInterfacePtr& AValue) {
  RefuseToHoldItself(vcl::Identity(this), AValue);
  bool stored = false;
  const Integer index = AddValue(AKey, MapIntfToValue(AValue), stored);
  // A sorted map that already had the key kept its old value; a reference taken for the refused
  // one would never be released.
  if (stored && AValue) AValue->AddRef();
  return index;
}

IQvInterfacePtr TQvCustomInterfaceMap::IntfRemove(const String& AKey) {
  const Integer i = IndexOfKey(AKey);
  return i < 0 ? nullptr : IntfRemoveByIndex(i);
}

// The map keeps its own reference here, unlike removal, which hands it over through Adopt.
IQvInterfacePtr TQvCustomInterfaceMap::IntfGet(const String& AKey) { return IQvInterfacePtr(MapValueToIntf(ValueOf(AKey))); }

void TQvCustomInterfaceMap::IntfSet(const String& AKey, const IQvInterfacePtr& AValue) {
  const Integer i = IndexOfKey(AKey);
  if (i < 0)
    IntfAdd(AKey, AValue);
  else
    IntfSetByIndex(i, AValue);
}

IQvInterfacePtr TQvCustomInterfaceMap::IntfGetByIndex(Integer AIndex) {
  return IQvInterfacePtr(MapValueToIntf(ValueAt(AIndex)));
}

void TQvCustomInterfaceMap::IntfSetByIndex(Integer AIndex, const IQvInterfacePtr& AValue) {
  // Read the old value first so an index error leaves the references alone; the old one goes last.
  void* held = ValueAt(AIndex);
  // The check may throw, so it must precede Adopt; otherwise unwinding would release a reference
  // the slot still relies on.
  RefuseToHoldItself(vcl::Identity(this), AValue);
  // Released on leaving the function, when the slot already holds the new value. Setting the
  // object already held adds one reference and drops one.
  const IQvInterfacePtr old = IQvInterfacePtr::Adopt(MapValueToIntf(held));
  if (AValue) AValue->AddRef();
  PutValueAt(AIndex, MapIntfToValue(AValue));
}

IQvInterfacePtr TQvCustomInterfaceMap::IntfRemoveByIndex(Integer AIndex) {
  return IQvInterfacePtr::Adopt(MapValueToIntf(RemoveAt(AIndex)));
}

// ---------------------------------------------------------------------------------------------
// TQvInterfaceMap and TQvSerializableMap

vcl::IPtr<IQvInterfaceMap> TQvInterfaceMap::New() { return vcl::New<TQvInterfaceMap>(); }

Integer TQvSerializableMap::Add(const String& AKey, const IQvSerializablePtr& AValue) {
  return IntfAdd(AKey, AsIntf(AValue));
}
// The temporary carries the reference the map held, keeping the object alive while its other
// interface is queried.
IQvSerializablePtr TQvSerializableMap::Remove(const String& AKey) { return AsSerializable(IntfRemove(AKey)); }
IQvSerializablePtr TQvSerializableMap::GetValue(const String& AKey) { return AsSerializable(IntfGet(AKey)); }
void TQvSerializableMap::SetValue(const String& AKey, const IQvSerializablePtr& AValue) {
  IntfSet(AKey, AsIntf(AValue));
}
IQvSerializablePtr TQvSerializableMap::GetValueByIndex(Integer AIndex) {
  return AsSerializable(IntfGetByIndex(AIndex));
}
void TQvSerializableMap::SetValueByIndex(Integer AIndex, const IQvSerializablePtr& AValue) {
  IntfSetByIndex(AIndex, AsIntf(AValue));
}
IQvSerializablePtr TQvSerializableMap::RemoveByIndex(Integer AIndex) {
  return AsSerializable(IntfRemoveByIndex(AIndex));
}

void TQvSerializableMap::LoadItem(const IQvDataTreeNodePtr& ANode, const String& AKey) {
  // Going through Add gives loaded objects the same ring check and reference as others; without a
  // node the key is still added.
  Add(AKey, ANode ? Marshal()->Load(ANode, kObject) : nullptr);
}

void TQvSerializableMap::SaveItem(const IQvDataTreeNodePtr& ANode, Integer AIndex) {
  VCL_ASSERT(ANode);
  Marshal()->Save(ANode, kObject, GetValueByIndex(AIndex));
}

}  // namespace data
