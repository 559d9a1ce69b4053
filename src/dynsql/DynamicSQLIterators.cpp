// The iterators of dynamic SQLs, program points and relations, and the program-point cache.
#include "dynsql/DynamicSQLIterators.h"

#include <map>

#include "runtime/QRLGuid.h"

namespace dynsql {

namespace {

// The cache: packed program point -> name, packed dynamic SQL -> packed program point.
struct TProgPointCache {
  std::mutex Lock;
  bool Loaded = false;
  std::map<vcl::String, vcl::String> ProgPointNames;
  std::map<vcl::String, vcl::String> DynSourceProgPoints;
};

TProgPointCache& Cache() {
  static TProgPointCache cache;
  return cache;
}

// Fills the cache when it is empty; the caller holds the lock. A program point whose stored form
// cannot be read stays in the cache without its name: its relations are key names and still tell
// which dynamic SQLs belong to it, and the other program points are answered. Such a cache is not
// kept: the next lookup reads the program points again.
void EnsureProgPoints(TProgPointCache& ACache, const CFxDynSql::TAppContext& AAppContext) {
  if (ACache.Loaded) return;
  std::map<vcl::String, vcl::String> names, sources;
  bool complete = true;
  TQvProgPointIterator points(AAppContext);
  for (vcl::Integer i = 0; i < points.Count(); ++i) {
    const vcl::TGUID id = qrl::QRLGuid::Unpack(points.Names().Strings(i));
    vcl::String name;
    try {
      auto point = points.GetItems(i);
      if (!point) continue;
      name = point->Name;
    } catch (const vcl::EAbort&) {
      throw;
    } catch (const vcl::Exception&) {
      complete = false;
    }
    const vcl::String packed = qrl::QRLGuid::Pack(id);
    names.emplace(packed, name);
    TQvProgPointRelationsIterator relations(AAppContext, id);
    for (vcl::Integer j = 0; j < relations.Count(); ++j)
      sources.emplace(qrl::QRLGuid::Pack(qrl::QRLGuid::Unpack(relations.Names().Strings(j))), packed);
  }
  ACache.ProgPointNames = std::move(names);
  ACache.DynSourceProgPoints = std::move(sources);
  ACache.Loaded = complete;
}

}  // namespace

// ---- iterators ----

TQvDynamicSQLIterator::TQvDynamicSQLIterator(TAppContext AAppContext)
    : TQvGuidDescriptorIterator(std::move(AAppContext), u"\\DYNSQL\\DYNSQLS\\") {
}

std::unique_ptr<TQvDynamicSQLDescriptor> TQvDynamicSQLIterator::NewSQL(const vcl::TGUID& AGuid) {
  NewItem(qrl::QRLGuid::Pack(AGuid));
  auto d = CreateDescriptor();
  d->Open(AGuid, backend::TQvTypeOpen::toWriteOnly);
  return d;
}

TQvProgPointIterator::TQvProgPointIterator(TAppContext AAppContext)
    : TQvGuidDescriptorIterator(std::move(AAppContext), kProgPointsKey) {
}

std::unique_ptr<TQvProgPointDescriptor> TQvProgPointIterator::NewProgPoint(const vcl::TGUID& AGuid) {
  NewItem(qrl::QRLGuid::Pack(AGuid));
  auto d = CreateDescriptor();
  d->Open(AGuid, backend::TQvTypeOpen::toWriteOnly);
  return d;
}

TQvProgPointRelationsIterator::TQvProgPointRelationsIterator(TAppContext AAppContext, const vcl::TGUID& AMaster)
    : TQvGuidDescriptorIterator(std::move(AAppContext), kProgPointsKey + qrl::QRLGuid::Pack(AMaster)),
      FMaster(AMaster) {
}

std::unique_ptr<TQvProgPointRelationDescriptor> TQvProgPointRelationsIterator::NewRelation(const vcl::TGUID& AGuid) {
  NewItem(qrl::QRLGuid::Pack(AGuid));
  auto d = CreateDescriptor();
  d->Open(FMaster, AGuid, backend::TQvTypeOpen::toWriteOnly);
  return d;
}

// ---- the cache ----

vcl::String CFxDynSql::GetProgPointName(const TAppContext& AAppContext, const vcl::String& AProgPoint) {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  EnsureProgPoints(cache, AAppContext);
  auto it = cache.ProgPointNames.find(AProgPoint);
  return it == cache.ProgPointNames.end() ? vcl::String() : it->second;
}

vcl::String CFxDynSql::GetProgPointName(const TAppContext& AAppContext, const vcl::TGUID& AProgPoint) {
  return GetProgPointName(AAppContext, qrl::QRLGuid::Pack(AProgPoint));
}

vcl::String CFxDynSql::GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::String& ADynSource) {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  EnsureProgPoints(cache, AAppContext);
  auto it = cache.DynSourceProgPoints.find(ADynSource);
  return it == cache.DynSourceProgPoints.end() ? qrl::QRLGuid::NullPacked() : it->second;
}

vcl::String CFxDynSql::GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::TGUID& ADynSource) {
  return GetProgPointForDynSource(AAppContext, qrl::QRLGuid::Pack(ADynSource));
}

std::vector<std::pair<vcl::String, vcl::String>> CFxDynSql::FillProgPointGuids(const TAppContext& AAppContext) {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  EnsureProgPoints(cache, AAppContext);
  return {cache.ProgPointNames.begin(), cache.ProgPointNames.end()};
}

void CFxDynSql::FreeProgPoints() {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  cache.ProgPointNames.clear();
  cache.DynSourceProgPoints.clear();
  cache.Loaded = false;
}

vcl::String CFxDynSql::GetDynSourceName(const TAppContext& AAppContext, const vcl::TGUID& ADynSource) {
  TQvDynamicSQLDescriptor d(AAppContext);
  if (!d.Open(ADynSource, backend::TQvTypeOpen::toReadOnly)) return {};
  return d.Name();
}

bool CFxDynSql::ExistConditionByName(const TAppContext& AAppContext, const vcl::String& AConditionName,
                                     const vcl::TGUID& ADynSource) {
  TQvDynamicSQLDescriptor d(AAppContext);
  return d.Open(ADynSource, backend::TQvTypeOpen::toReadOnly) && d.GetCondition(AConditionName) != nullptr;
}

}  // namespace dynsql
