// Enumerating, creating and deleting the stored dynamic SQLs, program points and the relations of one
// program point, and CFxDynSql: a process-wide cache of the program points and of which program
// point each dynamic SQL belongs to.
//
//   TQvProgPointIterator points(appContext);
//   auto point = points.NewProgPoint(pointId);               // opened for writing
//   TQvProgPointRelationsIterator relations(appContext, pointId);
//   relations.NewRelation(sqlId);
//   CFxDynSql::GetProgPointForDynSource(appContext, sqlId);   // packed pointId (after FreeProgPoints)
//
// An iterator reads the names of its folder's sub-keys on first use; each item is a descriptor
// opened read-only under the GUID its key name packs.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "backend/DescriptorIterator.h"
#include "dynsql/DynamicSQLDescriptors.h"
#include "dynsql/DynamicSQLProgPoints.h"
#include "runtime/QRLGuid.h"

namespace dynsql {

/// The iterator over one folder of GUID-named descriptor keys.
template <class D>
class TQvGuidDescriptorIterator : public backend::TQvCustomDescriptorIterator {
 public:
  TQvGuidDescriptorIterator(TAppContext AAppContext, const vcl::String& AKey)
      : backend::TQvCustomDescriptorIterator(std::move(AAppContext), D::StaticClass(), nullptr, AKey) {}

  /// The item AIndex opened read-only (nullptr when its key cannot be opened); the caller owns it.
  std::unique_ptr<D> GetItems(vcl::Integer AIndex) {
    auto d = CreateDescriptor();
    if (!OpenItem(*d, qrl::QRLGuid::Unpack(Names().Strings(AIndex)))) return nullptr;
    return d;
  }

 protected:
  /// Reads the folder's sub-key names into Names (none when the folder does not exist; it is not
  /// created).
  void LoadNames() override {
    FNames->Clear();
    backend::TQvRepository& repos = RootRepository();
    if (repos.OpenKey(FKey, false)) repos.GetKeyNames(*FNames);
  }
  virtual std::unique_ptr<D> CreateDescriptor() { return std::make_unique<D>(FAppContext); }
  /// Opens ADescriptor read-only as the item AID.
  virtual bool OpenItem(D& ADescriptor, const vcl::TGUID& AID) = 0;
  /// Creates the key of APacked and adds its name.
  void NewItem(const vcl::String& APacked) {
    backend::TQvRepository& repos = RootRepository();
    repos.CreateKey(WithBackslash(FKey) + APacked);
    if (Names().IndexOf(APacked) < 0) FNames->Add(APacked);
  }
  /// Deletes the first key whose name is the packed AGuid; False when there is none. Only the names
  /// are compared: an item whose stored form cannot be read can be deleted too.
  bool DeleteGuidItem(const vcl::TGUID& AGuid) {
    for (vcl::Integer i = 0; i < Count(); ++i) {
      const vcl::String name = Names().Strings(i);
      if (qrl::QRLGuid::Compare(qrl::QRLGuid::Unpack(name), AGuid)) return DeleteItem(name);
    }
    return false;
  }
  /// Deletes the key of APacked and its name.
  bool DeleteItem(const vcl::String& APacked) {
    backend::TQvRepository& repos = RootRepository();
    const bool deleted = repos.DeleteKey(WithBackslash(FKey) + APacked);
    if (const vcl::Integer i = Names().IndexOf(APacked); i >= 0) FNames->Delete(i);
    return deleted;
  }
  static vcl::String WithBackslash(const vcl::String& AKey) {
    return !AKey.empty() && AKey.back() == u'\\' ? AKey : AKey + u"\\";
  }
};

/// The stored dynamic SQLs.
class TQvDynamicSQLIterator : public TQvGuidDescriptorIterator<TQvDynamicSQLDescriptor> {
 public:
  explicit TQvDynamicSQLIterator(TAppContext AAppContext);
  /// Creates the key of AGuid and answers its descriptor opened for writing.
  std::unique_ptr<TQvDynamicSQLDescriptor> NewSQL(const vcl::TGUID& AGuid);
  /// Deletes the stored dynamic SQL AGuid (its key, also when its stored form cannot be read);
  /// False when there is none.
  bool DeleteSQL(const vcl::TGUID& AGuid) { return DeleteGuidItem(AGuid); }

 protected:
  bool OpenItem(TQvDynamicSQLDescriptor& ADescriptor, const vcl::TGUID& AID) override {
    return ADescriptor.Open(AID, backend::TQvTypeOpen::toReadOnly);
  }
};

/// The program points.
class TQvProgPointIterator : public TQvGuidDescriptorIterator<TQvProgPointDescriptor> {
 public:
  explicit TQvProgPointIterator(TAppContext AAppContext);
  std::unique_ptr<TQvProgPointDescriptor> NewProgPoint(const vcl::TGUID& AGuid);
  /// Deletes the program point AGuid as DeleteSQL deletes a dynamic SQL.
  bool DeleteProgPoint(const vcl::TGUID& AGuid) { return DeleteGuidItem(AGuid); }

 protected:
  bool OpenItem(TQvProgPointDescriptor& ADescriptor, const vcl::TGUID& AID) override {
    return ADescriptor.Open(AID, backend::TQvTypeOpen::toReadOnly);
  }
};

/// The relations of one program point: one per related dynamic SQL.
class TQvProgPointRelationsIterator : public TQvGuidDescriptorIterator<TQvProgPointRelationDescriptor> {
 public:
  TQvProgPointRelationsIterator(TAppContext AAppContext, const vcl::TGUID& AMaster);
  std::unique_ptr<TQvProgPointRelationDescriptor> NewRelation(const vcl::TGUID& AGuid);
  bool DeleteRelation(const vcl::TGUID& AGuid) { return DeleteGuidItem(AGuid); }

 protected:
  bool OpenItem(TQvProgPointRelationDescriptor& ADescriptor, const vcl::TGUID& AID) override {
    return ADescriptor.Open(FMaster, AID, backend::TQvTypeOpen::toReadOnly);
  }

 private:
  vcl::TGUID FMaster;
};

/// The process-wide cache of program points, filled on the first question and kept until
/// FreeProgPoints; a program point or relation stored later is seen only after FreeProgPoints.
class CFxDynSql {
 public:
  CFxDynSql() = delete;
  using TAppContext = backend::TQvCustomDescriptor::TAppContext;

  /// The name of the program point (packed GUID or GUID); "" when it is not stored.
  static vcl::String GetProgPointName(const TAppContext& AAppContext, const vcl::String& AProgPoint);
  static vcl::String GetProgPointName(const TAppContext& AAppContext, const vcl::TGUID& AProgPoint);
  /// The packed GUID of the program point a dynamic SQL is related to; the packed null GUID when none.
  static vcl::String GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::String& ADynSource);
  static vcl::String GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::TGUID& ADynSource);
  /// The packed GUIDs of the program points with their names, sorted by packed GUID.
  static std::vector<std::pair<vcl::String, vcl::String>> FillProgPointGuids(const TAppContext& AAppContext);
  /// Drops the cache; the next question fills it again.
  static void FreeProgPoints();
  /// The Name of the stored dynamic SQL ADynSource; "" when it holds none or is not stored.
  static vcl::String GetDynSourceName(const TAppContext& AAppContext, const vcl::TGUID& ADynSource);
  /// Whether the stored dynamic SQL ADynSource has a condition of that ID (letter case ignored).
  static bool ExistConditionByName(const TAppContext& AAppContext, const vcl::String& AConditionName,
                                   const vcl::TGUID& ADynSource);
};

}  // namespace dynsql
