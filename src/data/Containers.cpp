/*
 * Implements the string and GUID lists, the boxed values and the registration of the container
 * classes with the marshal. Both lists keep texts in one hashed string list: GUIDs are packed on
 * the way in and unpacked on the way out, so counting, sorting, loading and saving are shared
 * code. The set operations build new lists, while merging, copying and splitting change the list
 * itself. Initialisation hands one factory to the marshal and keeps a reference to it, which
 * finalisation gives back.
 */
#include "data/Containers.h"

#include <vector>

#include "data/PointerLists.h"
#include "data/PointerMaps.h"

#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLHashes.h"

namespace data {

using vcl::Integer;
using vcl::String;

namespace {

// Written by DoSave but not tested by DoLoad, so changing it alters the stored form without
// affecting what can be loaded.
const String kItem = u"Item";

/// Calls f with every child of AData, in order.
template <class F>
void ForEachChild(const IQvDataTreeNodePtr& AData, F&& AF) {
  // GetNext is asked after AF returns, so AF must leave the child linked in its place.
  for (IQvDataTreeNodePtr child = AData->GetFirstChild(); child; child = child->GetNext()) AF(child);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvCustomStringList

TQvCustomStringList::TQvCustomStringList() : FItems(std::make_unique<qrl::TQRLHashedStringList>()) {
  FItems->SetDuplicates(vcl::dupAccept);
}

// Defined here because the header only declares TQRLHashedStringList, and unique_ptr needs the
// complete type to delete it.
TQvCustomStringList::~TQvCustomStringList() = default;

Integer TQvCustomStringList::GetCount() { return FItems->Count(); }
vcl::TDuplicates TQvCustomStringList::GetDuplicates() { return FItems->Duplicates(); }
vcl::Boolean TQvCustomStringList::GetSorted() { return FItems->Sorted(); }
void TQvCustomStringList::SetDuplicates(vcl::TDuplicates AValue) { FItems->SetDuplicates(AValue); }
void TQvCustomStringList::SetSorted(vcl::Boolean AValue) { FItems->SetSorted(AValue); }
void TQvCustomStringList::Exchange(Integer AIndex1, Integer AIndex2) { FItems->Exchange(AIndex1, AIndex2); }
vcl::Boolean TQvCustomStringList::GetCaseSensitive() { return FItems->CaseSensitive(); }
void TQvCustomStringList::SetCaseSensitive(vcl::Boolean AValue) { FItems->SetCaseSensitive(AValue); }

// Adds to the entries already held and does not clear them itself.
void TQvCustomStringList::DoLoad(const IQvDataTreeNodePtr& AData) {
  ForEachChild(AData, [&](const IQvDataTreeNodePtr& AChild) { FItems->Add(AChild->GetAsString()); });
}

// Only the texts are stored. The sorting, duplicate and case settings are not, so loading applies
// those of the receiving list.
void TQvCustomStringList::DoSave(const IQvDataTreeNodePtr& AData) {
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) AData->AddChild(kItem)->SetAsString(FItems->Get(i));
}

void TQvCustomStringList::DoClear() { FItems->Clear(); }

// ---------------------------------------------------------------------------------------------
// TQvStringList

IQvStringListPtr TQvStringList::New() { return vcl::New<TQvStringList>(); }

IQvStringListPtr TQvStringList::New(std::initializer_list<String> AItems) {
  IQvStringListPtr list = New();
  for (const String& s : AItems) list->Add(s);
  return list;
}

Integer TQvStringList::Add(const String& AValue) { return FItems->Add(AValue); }

void TQvStringList::Insert(const String& AValue, Integer AIndex) { FItems->Insert(AIndex, AValue); }

String TQvStringList::Remove(Integer AIndex) {
  // Read before the deletion; a bad index raises here, while the list is still unchanged.
  String s = FItems->Get(AIndex);
  FItems->Delete(AIndex);
  return s;
}

// Removes one match at most: with letter case ignored, removing "a" from a, b, A leaves b, A.
void TQvStringList::RemoveValue(const String& AValue) {
  const Integer i = IndexOf(AValue);
  if (i >= 0) FItems->Delete(i);
}

String TQvStringList::GetItem(Integer AIndex) { return FItems->Get(AIndex); }

void TQvStringList::SetItem(Integer AIndex, const String& AValue) { FItems->Put(AIndex, AValue); }

Integer TQvStringList::IndexOf(const String& AValue) { return FItems->IndexOf(AValue); }

String TQvStringList::Join(const String& ASeparator, const String& APrefix, const String& ASuffix) {
  String result;
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) {
    const String t = vcl::Trim(FItems->Get(i));
    if (t.empty()) continue;
    // Tests the result, not the index, so a skipped first entry leaves no leading separator:
    // blank, " a ", "b" joined with ", " give "a, b".
    if (!result.empty()) result += ASeparator;
    result += APrefix;
    result += t;
    result += ASuffix;
  }
  return result;
}

void TQvStringList::Split(const String& ASeparator, const String& AValue) {
  // The entries held now, put back when the list refuses a piece part way (a duplicate for a list
  // that raises on them): the list is then as it was, not emptied and partly filled.
  std::vector<String> before;
  before.reserve(static_cast<size_t>(FItems->Count()));
  for (Integer i = 0; i < FItems->Count(); ++i) before.push_back(FItems->Get(i));
  FItems->Clear();
  try {
    if (vcl::Trim(AValue).empty()) return;
    // In the loop below, an empty separator would be found at pos every time and pos would never
    // advance, so entries would be added without end.
    if (ASeparator.empty()) {  // no separator to look for: the whole text is one piece
      FItems->Add(vcl::Trim(AValue));
      return;
    }
    size_t pos = 0;
    // Empty pieces inside the text are kept: "a,,b" split at "," gives "a", "", "b". For "a," pos
    // becomes 2, the length of the text, and the loop ends without a last empty piece.
    while (pos < AValue.size()) {
      const size_t next = AValue.find(ASeparator, pos);
      const size_t end = next == String::npos ? AValue.size() : next;
      FItems->Add(vcl::Trim(vcl::StringView(AValue).substr(pos, end - pos)));
      if (next == String::npos) break;
      pos = next + ASeparator.size();
    }
  } catch (...) {
    // The new pieces must go first, or they would stay mixed with the restored entries. The caller
    // still gets the exception.
    FItems->Clear();
    for (const String& s : before) FItems->Add(s);
    throw;
  }
}

// Whether an entry is held is decided by AList's case rule, not this list's. Each entry is tested
// by itself, so repeats stay: a, a, b without b gives a, a. The result has the default settings,
// whatever this list's are.
IQvStringListPtr TQvStringList::Complement(const IQvStringListPtr& AList) {
  IQvStringListPtr result = New();
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) {
    const String s = FItems->Get(i);
    if (!AList || AList->IndexOf(s) < 0) result->Add(s);
  }
  return result;
}

// Order, spelling and repeats come from this list, the case rule from AList: a, a, b with a gives
// a, a.
IQvStringListPtr TQvStringList::Intersection(const IQvStringListPtr& AList) {
  IQvStringListPtr result = New();
  if (!AList) return result;
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) {
    const String s = FItems->Get(i);
    if (AList->IndexOf(s) >= 0) result->Add(s);
  }
  return result;
}

IQvStringListPtr TQvStringList::Union(const IQvStringListPtr& AList) {
  IQvStringListPtr result = New();
  const Integer n = FItems->Count();
  for (Integer i = 0; i < n; ++i) result->Add(FItems->Get(i));
  if (AList) {
    const Integer m = AList->GetCount();
    for (Integer i = 0; i < m; ++i) {
      const String s = AList->GetItem(i);
      // Looks in the result, which grows as it goes and ignores letter case, so repeats within
      // AList enter once: a, a united with A, b, b gives a, a, b.
      if (result->IndexOf(s) < 0) result->Add(s);
    }
  }
  return result;
}

namespace {

// The entries of AList as they stand now: a list merged with or copied into itself reads its own
// entries before it adds any (an addition to a sorted list moves the entries after it).
std::vector<String> EntriesOf(IQvStringList& AList) {
  std::vector<String> entries(static_cast<size_t>(AList.GetCount()));
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = AList.GetItem(static_cast<Integer>(i));
  return entries;
}

}  // namespace

// Uses this list's case rule and sees entries just added, so merging b, b into a gives a, b.
void TQvStringList::MergeWith(const IQvStringListPtr& AList) {
  if (!AList) return;
  for (const String& s : EntriesOf(*AList))
    if (IndexOf(s) < 0) Add(s);
}

// No test for present entries: with the default settings, a, b copied into itself becomes a, b, a,
// b. If Add raises part way, the entries added so far stay, unlike in Split.
void TQvStringList::CopyFrom(const IQvStringListPtr& AList) {
  if (!AList) return;
  for (const String& s : EntriesOf(*AList)) Add(s);
}

// Not an exact inverse of SetTextStr: a blank line between a and b is stored as an empty entry,
// but Join leaves it out here.
String TQvStringList::GetTextStr() { return Join(u"\r\n", String(), String()); }

// Only the CR LF pair separates entries; a lone LF between other characters stays inside its
// entry.
void TQvStringList::SetTextStr(const String& AValue) { Split(u"\r\n", AValue); }

// ---------------------------------------------------------------------------------------------
// TQvGUIDList

vcl::IPtr<IQvGUIDList> TQvGUIDList::New() { return vcl::New<TQvGUIDList>(); }

// The engine sees only the packed text, so a sorted GUID list is ordered by these texts.
Integer TQvGUIDList::Add(const vcl::TGUID& AValue) { return FItems->Add(qrl::QRLGuid::Pack(AValue)); }

void TQvGUIDList::Insert(const vcl::TGUID& AValue, Integer AIndex) {
  FItems->Insert(AIndex, qrl::QRLGuid::Pack(AValue));
}

vcl::TGUID TQvGUIDList::Remove(Integer AIndex) {
  const vcl::TGUID g = GetItem(AIndex);
  FItems->Delete(AIndex);
  return g;
}

void TQvGUIDList::RemoveValue(const vcl::TGUID& AValue) {
  const Integer i = IndexOf(AValue);
  if (i >= 0) FItems->Delete(i);
}

// Unpacks at each read. DoLoad takes texts unchecked, so an entry that is no packed GUID shows up
// only here.
vcl::TGUID TQvGUIDList::GetItem(Integer AIndex) { return qrl::QRLGuid::Unpack(FItems->Get(AIndex)); }

void TQvGUIDList::SetItem(Integer AIndex, const vcl::TGUID& AValue) {
  FItems->Put(AIndex, qrl::QRLGuid::Pack(AValue));
}

Integer TQvGUIDList::IndexOf(const vcl::TGUID& AValue) { return FItems->IndexOf(qrl::QRLGuid::Pack(AValue)); }

// ---------------------------------------------------------------------------------------------
// Boxed values

vcl::IPtr<IQvInteger> TQvInteger::New(Integer AValue) {
  vcl::IPtr<IQvInteger> v = vcl::New<TQvInteger>();
  v->SetValue(AValue);
  return v;
}
// The default is not recorded anywhere: NewOrNil(5, 5) is null, so whoever reads the null must
// assume the same 5.
vcl::IPtr<IQvInteger> TQvInteger::NewOrNil(Integer AValue, Integer ADefault) {
  return AValue == ADefault ? nullptr : New(AValue);
}
void TQvInteger::DoLoad(const IQvDataTreeNodePtr& AData) { FValue = AData->GetAsInteger(); }
void TQvInteger::DoSave(const IQvDataTreeNodePtr& AData) { AData->SetAsInteger(FValue); }

vcl::IPtr<IQvInt64> TQvInt64::New(vcl::Int64 AValue) {
  vcl::IPtr<IQvInt64> v = vcl::New<TQvInt64>();
  v->SetValue(AValue);
  return v;
}
// Needs the 64-bit accessor: a value such as 3000000000 does not fit a 32-bit integer.
void TQvInt64::DoLoad(const IQvDataTreeNodePtr& AData) { FValue = AData->GetAsInt64(); }
void TQvInt64::DoSave(const IQvDataTreeNodePtr& AData) { AData->SetAsInt64(FValue); }

vcl::IPtr<IQvBoolean> TQvBoolean::New(vcl::Boolean AValue) {
  vcl::IPtr<IQvBoolean> v = vcl::New<TQvBoolean>();
  v->SetValue(AValue);
  return v;
}
vcl::IPtr<IQvBoolean> TQvBoolean::NewOrNil(vcl::Boolean AValue, vcl::Boolean ADefault) {
  return AValue == ADefault ? nullptr : New(AValue);
}
void TQvBoolean::DoLoad(const IQvDataTreeNodePtr& AData) { FValue = AData->GetAsBoolean(); }
void TQvBoolean::DoSave(const IQvDataTreeNodePtr& AData) { AData->SetAsBoolean(FValue); }

vcl::IPtr<IQvString> TQvString::New(const String& AValue) {
  vcl::IPtr<IQvString> v = vcl::New<TQvString>();
  v->SetValue(AValue);
  return v;
}
vcl::IPtr<IQvString> TQvString::NewOrNil(const String& AValue, const String& ADefault) {
  return AValue == ADefault ? nullptr : New(AValue);
}
void TQvString::DoLoad(const IQvDataTreeNodePtr& AData) { FValue = AData->GetAsString(); }
void TQvString::DoSave(const IQvDataTreeNodePtr& AData) { AData->SetAsString(FValue); }

// ---------------------------------------------------------------------------------------------
// The unit

namespace {
// Non-null also marks the unit as initialised, which makes a repeated initialise or finalise call
// do nothing.
TQvSerializableObjectFactory* gFactory = nullptr;  // holds one reference while registered
}

void InitializeContainersUnit() {
  if (gFactory) return;
  VCL_ASSERT_MSG(Marshal() != nullptr, u"The marshal's unit is not initialised");
  vcl::IPtr<TQvSerializableObjectFactory> factory = vcl::New<TQvSerializableObjectFactory>();
  // A further container class needs its own line here before this factory knows it; the pointer
  // lists and maps are registered here too.
  factory->RegisterClass(SerializableClassOf<TQvStringList>());
  factory->RegisterClass(SerializableClassOf<TQvGUIDList>());
  factory->RegisterClass(SerializableClassOf<TQvPointerList>());
  factory->RegisterClass(SerializableClassOf<TQvIntegerList>());
  factory->RegisterClass(SerializableClassOf<TQvInterfaceList>());
  factory->RegisterClass(SerializableClassOf<TQvPointerMap>());
  factory->RegisterClass(SerializableClassOf<TQvClassMap>());
  factory->RegisterClass(SerializableClassOf<TQvInterfaceMap>());
  factory->RegisterClass(SerializableClassOf<TQvSerializableMap>());
  factory->RegisterClass(SerializableClassOf<TQvInteger>());
  factory->RegisterClass(SerializableClassOf<TQvInt64>());
  factory->RegisterClass(SerializableClassOf<TQvBoolean>());
  factory->RegisterClass(SerializableClassOf<TQvString>());
  // Registered before gFactory is set: if this raises, gFactory stays null, the local pointer
  // releases the factory, and initialisation can be tried again.
  Marshal()->RegisterFactory(factory);
  // Moves the local pointer's reference to gFactory without releasing it.
  gFactory = factory.detach();
}

void FinalizeContainersUnit() {
  if (!gFactory) return;
  // Takes back the reference detached at initialisation, without adding one. The local pointer
  // keeps the factory alive during UnregisterFactory and releases it on return.
  vcl::IPtr<TQvSerializableObjectFactory> factory = vcl::IPtr<TQvSerializableObjectFactory>::Adopt(gFactory);
  // Cleared before the marshal is called, so an exception there cannot leave gFactory pointing to
  // a factory already released.
  gFactory = nullptr;
  // The marshal may already be gone; then only the reference is given up.
  if (Marshal()) Marshal()->UnregisterFactory(factory);
}

}  // namespace data
