// The marshal and the serialisable objects.
//
// A serialisable object writes its state into a data-tree node and reads it back. Each concrete
// class is known by its ClassID, by default the class name without its first three characters
// (TQvStringList has the ClassID "StringList"). Factories create objects from ClassIDs; the
// process-wide marshal keeps the registered factories and saves and loads whole objects: it stores
// the ClassID in the node's attribute "ClassID", lets the object write its content into the same
// node, and on loading creates the right object from that attribute before letting it read.
//
//   class TQvThing : public data::TQvSerializableObject {
//     QV_SERIALIZABLE(TQvThing, data::TQvSerializableObject)
//    protected:
//     void DoLoad(const data::IQvDataTreeNodePtr& AData) override;
//     void DoSave(const data::IQvDataTreeNodePtr& AData) override;
//     void DoClear() override;
//   };
//   // in the unit's initialization:
//   gFactory = vcl::New<data::TQvSerializableObjectFactory>();
//   gFactory->RegisterClass(data::SerializableClassOf<TQvThing>());
//   data::Marshal()->RegisterFactory(gFactory);
//   // anywhere after:
//   data::Marshal()->Save(tree, u"Thing", thing);        // child "Thing" with ClassID="Thing"
//   auto copy = data::Marshal()->Load(tree, u"Thing");    // a new TQvThing with the same state
//
// Factories and the marshal are registered during unit initialisation and used from the calling
// thread afterwards; nothing here is locked.
#pragma once

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "data/DataTree.h"
#include "runtime/QvList.h"

namespace qrl {
template <class T>
struct IQvStrings;
}
namespace vcl {
class TDataSet;
}
typedef struct sqlite3 sqlite3;

namespace data {

using IQvDataTreeNodePtr = vcl::IPtr<IQvDataTreeNode>;

/// The marshal's failures: an object of an unknown ClassID cannot be created.
class EQvMarshal : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvMarshal"; }
};

struct IQvSerializable;
using IQvSerializablePtr = vcl::IPtr<IQvSerializable>;

/// An object that saves its state into a data-tree node and loads it back.
struct IQvSerializable : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7660D463-02B1-45BE-8770-E1C5E3EC1232}");
  virtual vcl::String GetClassID() = 0;
  virtual vcl::String GetClassDisplayName() = 0;
  virtual vcl::String GetDisplayName() = 0;
  /// Clears the object, then reads its state from AData (only the clearing when AData is null).
  virtual void Load(const IQvDataTreeNodePtr& AData) = 0;
  /// Writes the object's state into AData, which must be given.
  virtual void Save(const IQvDataTreeNodePtr& AData) = 0;
  virtual void Clear() = 0;
  /// True when AObject has exactly this ClassID (letter case significant) and the same state.
  virtual vcl::Boolean SameAs(const IQvSerializablePtr& AObject) = 0;
};

/// Creates serialisable objects of the ClassIDs it knows.
struct IQvSerializableFactory : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CDD5D36F-5F87-4691-9ADB-A760B411DC5A}");
  /// A new object of that ClassID; null when the factory does not know it.
  virtual IQvSerializablePtr CreateObject(const vcl::String& AClassID) = 0;
  /// The display name of that class; empty when the factory does not know it.
  virtual vcl::String GetClassDisplayName(const vcl::String& AClassID) = 0;
};

class TQvSerializableObject;

/// The class reference of a serialisable class: its class record, its class operations and its
/// virtual constructor. Made once per class by SerializableClassOf<T>().
struct TQvSerializableClassRec {
  vcl::TClass Class;
  vcl::String (*ClassID)();
  vcl::String (*ClassDisplayName)();
  /// A new instance, construction ended and cleared; null for an abstract class.
  IQvSerializablePtr (*Create)();
};
using TQvSerializableObjectClass = const TQvSerializableClassRec*;

/// The base of serialisable objects. Descendants write QV_SERIALIZABLE(Name, Parent) in place of
/// VCL_CLASS and override DoLoad, DoSave and DoClear; they may hide the class operations
/// DoGetClassID and DoGetClassDisplayName with static functions of the same form.
class TQvSerializableObject : public vcl::TInterfacedObject, public virtual IQvSerializable {
  VCL_CLASS(TQvSerializableObject, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvSerializable)
 public:
  /// Clears the new object, so every instance starts cleared, then ends construction.
  void AfterConstruction() override;

  vcl::String GetClassID() override;
  vcl::String GetClassDisplayName() override;
  /// Answers GetClassDisplayName unless a descendant says otherwise.
  vcl::String GetDisplayName() override;
  /// Sets fLoading, clears, calls DoLoad when AData is given; fLoading is cleared in every case. A
  /// DoLoad that fails leaves the object as it was (put back from its stored form, taken first), or
  /// cleared when even that fails; the load's error passes on.
  void Load(const IQvDataTreeNodePtr& AData) override;
  /// AData must be given (assertion); calls DoSave.
  void Save(const IQvDataTreeNodePtr& AData) override;
  void Clear() override;
  /// False for null; else True only when AObject's ClassID equals this one exactly (letter case
  /// significant) and DoSameAs answers True. DoSameAs is not called for another ClassID.
  vcl::Boolean SameAs(const IQvSerializablePtr& AObject) override;

  /// The class name of AClass without its first three characters.
  static vcl::String DoGetClassID(vcl::TClass AClass);
  /// The class's ClassID.
  static vcl::String DoGetClassDisplayName(vcl::TClass AClass);

  /// The class reference of the object's actual class.
  virtual TQvSerializableObjectClass SerializableClass() const;

 protected:
  virtual void DoLoad(const IQvDataTreeNodePtr& AData) = 0;
  virtual void DoSave(const IQvDataTreeNodePtr& AData) = 0;
  virtual void DoClear() = 0;
  /// Compares the state with an object of the same ClassID; False in the base.
  virtual vcl::Boolean DoSameAs(const IQvSerializablePtr& AObject);

  /// True while Load runs.
  bool FLoading = false;
};

namespace detail {
template <class T>
vcl::String ClassIDOf() {
  return T::DoGetClassID(T::StaticClass());
}
template <class T>
vcl::String ClassDisplayNameOf() {
  // A class that hides only DoGetClassID gets its own ClassID as display name.
  if (&T::DoGetClassDisplayName == &TQvSerializableObject::DoGetClassDisplayName)
    return T::DoGetClassID(T::StaticClass());
  return T::DoGetClassDisplayName(T::StaticClass());
}
template <class T>
IQvSerializablePtr CreateOf() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    return nullptr;
  else
    return vcl::New<T>();
}
}  // namespace detail

/// The class reference of T, one per class for the life of the process.
template <class T>
TQvSerializableObjectClass SerializableClassOf() {
  static const TQvSerializableClassRec rec{T::StaticClass(), &detail::ClassIDOf<T>,
                                           &detail::ClassDisplayNameOf<T>, &detail::CreateOf<T>};
  return &rec;
}

/// A factory of the serialisable classes registered in it, looked up by ClassID ignoring letter case.
class TQvSerializableObjectFactory : public vcl::TInterfacedObject, public IQvSerializableFactory {
  VCL_CLASS(TQvSerializableObjectFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvSerializableFactory)
 public:
  TQvSerializableObjectFactory();
  ~TQvSerializableObjectFactory() override;

  /// AClass must be given and its ClassID not registered yet (assertions).
  void RegisterClass(TQvSerializableObjectClass AClass);
  /// AClass must be given (assertion); removes its ClassID's entry when present.
  void UnregisterClass(TQvSerializableObjectClass AClass);

  IQvSerializablePtr CreateObject(const vcl::String& AClassID) override;
  vcl::String GetClassDisplayName(const vcl::String& AClassID) override;

 private:
  vcl::IPtr<qrl::IQvStrings<TQvSerializableObjectClass>> FClasses;
};

/// Keeps the registered factories and saves and loads whole objects.
class TQvMarshal : public vcl::TObject {
  VCL_CLASS(TQvMarshal, vcl::TObject)
 public:
  TQvMarshal();
  ~TQvMarshal() override;
  TQvMarshal(const TQvMarshal&) = delete;
  TQvMarshal& operator=(const TQvMarshal&) = delete;

  void RegisterFactory(const vcl::IPtr<IQvSerializableFactory>& AFactory);
  /// Removes the first registration of AFactory; nothing when it is not registered.
  void UnregisterFactory(const vcl::IPtr<IQvSerializableFactory>& AFactory);

  /// The object made by the first factory, in registration order, that knows AClassID. Raises
  /// EQvMarshal "Nepodařilo se vytvořit objekt třídy "<ClassID>"." when none does.
  IQvSerializablePtr CreateObject(const vcl::String& AClassID);
  /// The first non-empty answer of the factories, in registration order; else empty.
  vcl::String GetClassDisplayName(const vcl::String& AClassID);

  /// Nothing for a null AObject; else appends a child AName to AData and saves AObject into it.
  /// AData must be given (assertion).
  void Save(const IQvDataTreeNodePtr& AData, const vcl::String& AName, const IQvSerializablePtr& AObject);
  /// Writes the attribute "ClassID" (none for an empty ClassID), then AObject's content, into AData.
  /// Both must be given (assertions).
  void Save(const IQvDataTreeNodePtr& AData, const IQvSerializablePtr& AObject);
  /// The object stored in AData's first child named AName; null when there is no such child.
  /// AData must be given (assertion).
  IQvSerializablePtr Load(const IQvDataTreeNodePtr& AData, const vcl::String& AName);
  /// The object stored in AData; null for a null AData. Raises EQvMarshal for a missing or unknown
  /// ClassID; failures of the object's own loading pass through unchanged.
  IQvSerializablePtr Load(const IQvDataTreeNodePtr& AData);
  /// A new object of AObject's class with the state that passes through the stored form; null for
  /// null.
  IQvSerializablePtr CloneObject(const IQvSerializablePtr& AObject);

  // Tabular data in a data tree (MarshalTables.cpp): a child AName of AData holding "FieldDefs"
  // (the columns) and "Rows" (one node per value).

  /// Writes every record of ADataSet (nothing for a null dataset, and no node AName when it fails
  /// on the way); the dataset is opened when closed and keeps its current record. A dataset that a
  /// handler of its own frees meanwhile is left alone: EAbort, and no node.
  void SaveDataSet(const IQvDataTreeNodePtr& AData, const vcl::String& AName, vcl::TDataSet* ADataSet);
  /// Empties and closes ADataSet, then rebuilds its field definitions and records from the first
  /// child AName of AData; stops quietly where a node is missing. A dataset that a handler of its
  /// own frees meanwhile is left alone: EAbort.
  void LoadDataSet(const IQvDataTreeNodePtr& AData, const vcl::String& AName, vcl::TDataSet* ADataSet);
  /// Writes the rows of the table in ROWID order; nothing at all for an empty table, nor when a row
  /// fails on the way.
  void SaveSQLite3Table(const IQvDataTreeNodePtr& AData, const vcl::String& AName, sqlite3* ADatabase,
                        const vcl::String& ATableName);
  /// Creates the table from the first child AName of AData and inserts its rows, in no transaction
  /// of its own; creates nothing when a node is missing.
  void LoadSQLite3Table(const IQvDataTreeNodePtr& AData, const vcl::String& AName, sqlite3* ADatabase,
                        const vcl::String& ATableName);

 private:
  vcl::IPtr<qrl::IQvList<vcl::IPtr<IQvSerializableFactory>>> FFactories;
};

/// The process-wide marshal; null outside the unit's initialisation and finalisation.
TQvMarshal* Marshal();

/// Creates the process-wide marshal (once).
void InitializeMarshalUnit();
/// Frees the process-wide marshal.
void FinalizeMarshalUnit();

}  // namespace data

/// Declares a serialisable class: VCL_CLASS plus its serialisable class reference.
#define QV_SERIALIZABLE(Name, Parent)                                           \
  VCL_CLASS(Name, Parent)                                                       \
  ::data::TQvSerializableObjectClass SerializableClass() const override {        \
    return ::data::SerializableClassOf<Name>();                                  \
  }
