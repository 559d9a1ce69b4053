#include "data/Marshal.h"

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "data/DataTexts.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QvStrings.h"

namespace data {

using vcl::String;

// ---------------------------------------------------------------------------------------------
// TQvSerializableObject

void TQvSerializableObject::AfterConstruction() {
  // Cleared while construction still holds its reference, so a Clear that hands the object around
  // cannot free it.
  Clear();
  vcl::TInterfacedObject::AfterConstruction();
}

String TQvSerializableObject::GetClassID() { return SerializableClass()->ClassID(); }

String TQvSerializableObject::GetClassDisplayName() { return SerializableClass()->ClassDisplayName(); }

String TQvSerializableObject::GetDisplayName() { return GetClassDisplayName(); }

void TQvSerializableObject::Load(const IQvDataTreeNodePtr& AData) {
  // What the object holds now, kept in its stored form so that a load refused part way can put it
  // back. An object that cannot even store itself loads without that way back.
  IQvDataTreeNodePtr before;
  if (AData) {
    try {
      before = NewDataTree();
      DoSave(before);
    } catch (...) {
      before = nullptr;
    }
  }
  FLoading = true;
  vcl::TScopeExit endLoading([&] { FLoading = false; });
  Clear();
  if (!AData) return;
  try {
    DoLoad(AData);
  } catch (...) {
    // Back to what it held; failing that, cleared rather than part loaded. The load's own error
    // is the one that passes on.
    try {
      Clear();
      if (before) DoLoad(before);
    } catch (...) {
      try {
        Clear();
      } catch (...) {
      }
    }
    throw;
  }
}

void TQvSerializableObject::Save(const IQvDataTreeNodePtr& AData) {
  VCL_ASSERT(AData);
  DoSave(AData);
}

void TQvSerializableObject::Clear() { DoClear(); }

vcl::Boolean TQvSerializableObject::SameAs(const IQvSerializablePtr& AObject) {
  if (!AObject) return false;
  if (AObject->GetClassID() != GetClassID()) return false;
  return DoSameAs(AObject);
}

vcl::Boolean TQvSerializableObject::DoSameAs(const IQvSerializablePtr&) { return false; }

String TQvSerializableObject::DoGetClassID(vcl::TClass AClass) {
  const String name = AClass->ClassName();
  return name.size() > 3 ? name.substr(3) : String();
}

String TQvSerializableObject::DoGetClassDisplayName(vcl::TClass AClass) { return DoGetClassID(AClass); }

TQvSerializableObjectClass TQvSerializableObject::SerializableClass() const {
  return SerializableClassOf<TQvSerializableObject>();
}

// ---------------------------------------------------------------------------------------------
// TQvSerializableObjectFactory

TQvSerializableObjectFactory::TQvSerializableObjectFactory()
    : FClasses(qrl::CFxCollectionsFactory<TQvSerializableObjectClass>::NewStrings()) {
  FClasses->SetSorted(true);
}

TQvSerializableObjectFactory::~TQvSerializableObjectFactory() = default;

void TQvSerializableObjectFactory::RegisterClass(TQvSerializableObjectClass AClass) {
  VCL_ASSERT(AClass != nullptr);
  const String id = AClass->ClassID();
  VCL_ASSERT_MSG(FClasses->IndexOf(id) < 0, u"ClassID " + id + u" is registered already");
  FClasses->AddData(id, AClass);
}

void TQvSerializableObjectFactory::UnregisterClass(TQvSerializableObjectClass AClass) {
  VCL_ASSERT(AClass != nullptr);
  const vcl::Integer i = FClasses->IndexOf(AClass->ClassID());
  if (i >= 0) FClasses->Delete(i);
}

IQvSerializablePtr TQvSerializableObjectFactory::CreateObject(const String& AClassID) {
  const vcl::Integer i = FClasses->IndexOf(AClassID);
  if (i < 0) return nullptr;
  return FClasses->GetDataValue(i)->Create();
}

String TQvSerializableObjectFactory::GetClassDisplayName(const String& AClassID) {
  const vcl::Integer i = FClasses->IndexOf(AClassID);
  if (i < 0) return String();
  return FClasses->GetDataValue(i)->ClassDisplayName();
}

// ---------------------------------------------------------------------------------------------
// TQvMarshal

namespace {

// Objects that hold objects (a serializable map's values) are saved and loaded by the marshal
// calling itself once for every level: a stored form nested without end must be refused before the
// stack runs out.
constexpr int kMaxNesting = 1000;
thread_local int tNesting = 0;

/// One more level of nesting for as long as it lives; EQvMarshal beyond the deepest level taken.
class TNestingLevel {
 public:
  TNestingLevel() {
    if (tNesting >= kMaxNesting) throw EQvMarshal(vcl::Format(SMarshalTooDeep, {kMaxNesting}));
    ++tNesting;
  }
  ~TNestingLevel() { --tNesting; }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;
};

}  // namespace

TQvMarshal::TQvMarshal()
    : FFactories(qrl::CFxCollectionsFactory<vcl::IPtr<IQvSerializableFactory>>::NewList()) {}

TQvMarshal::~TQvMarshal() = default;

void TQvMarshal::RegisterFactory(const vcl::IPtr<IQvSerializableFactory>& AFactory) {
  FFactories->Add(AFactory);
}

void TQvMarshal::UnregisterFactory(const vcl::IPtr<IQvSerializableFactory>& AFactory) {
  FFactories->Remove(AFactory);
}

IQvSerializablePtr TQvMarshal::CreateObject(const String& AClassID) {
  // A snapshot: a factory may unregister itself or another one while creating.
  for (const auto& factory : FFactories->ToArray())
    if (IQvSerializablePtr obj = factory->CreateObject(AClassID)) return obj;
  throw EQvMarshal(vcl::Format(SMarshalCannotCreate, {AClassID}));
}

String TQvMarshal::GetClassDisplayName(const String& AClassID) {
  for (const auto& factory : FFactories->ToArray()) {
    String name = factory->GetClassDisplayName(AClassID);
    if (!name.empty()) return name;
  }
  return String();
}

void TQvMarshal::Save(const IQvDataTreeNodePtr& AData, const String& AName, const IQvSerializablePtr& AObject) {
  VCL_ASSERT(AData);
  if (!AObject) return;
  Save(AData->AddChild(AName), AObject);
}

void TQvMarshal::Save(const IQvDataTreeNodePtr& AData, const IQvSerializablePtr& AObject) {
  VCL_ASSERT(AData);
  VCL_ASSERT(AObject);
  const TNestingLevel level;
  AData->WriteStringAttribute(u"ClassID", AObject->GetClassID(), String());
  AObject->Save(AData);
}

IQvSerializablePtr TQvMarshal::Load(const IQvDataTreeNodePtr& AData, const String& AName) {
  VCL_ASSERT(AData);
  return Load(AData->GetChild(AName));
}

IQvSerializablePtr TQvMarshal::Load(const IQvDataTreeNodePtr& AData) {
  if (!AData) return nullptr;
  const TNestingLevel level;
  IQvSerializablePtr obj = CreateObject(AData->ReadStringAttribute(u"ClassID", String()));
  obj->Load(AData);
  return obj;
}

IQvSerializablePtr TQvMarshal::CloneObject(const IQvSerializablePtr& AObject) {
  if (!AObject) return nullptr;
  IQvDataTreeNodePtr root = NewDataTree();
  Save(root, AObject);
  return Load(root);
}

// ---------------------------------------------------------------------------------------------
// The unit

namespace {
TQvMarshal* gMarshal = nullptr;
}

TQvMarshal* Marshal() { return gMarshal; }

void InitializeMarshalUnit() {
  if (!gMarshal) gMarshal = new TQvMarshal();
}

void FinalizeMarshalUnit() {
  delete gMarshal;
  gMarshal = nullptr;
}

}  // namespace data
