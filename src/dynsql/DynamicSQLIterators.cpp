// The iterators of dynamic SQLs, program points and relations, and the program-point cache.
#include "dynsql/DynamicSQLIterators.h"

#include <map>
#include <set>

#include "runtime/QRLGuid.h"

namespace dynsql {

namespace {

// The cache: packed program point -> name, packed dynamic SQL -> packed program point, and the
// program points whose stored form could not be read when the cache was filled.
struct TProgPointCache {
  std::mutex Lock;
  bool Loaded = false;
  std::map<vcl::String, vcl::String> ProgPointNames;
  std::map<vcl::String, vcl::String> DynSourceProgPoints;
  std::set<vcl::String> Unread;
};

TProgPointCache& Cache() {
  static TProgPointCache cache;
  return cache;
}

enum class TPointRead { Read, Missing, Unreadable };

// Reads the name of the program point AId into AName.
TPointRead ReadProgPointName(const CFxDynSql::TAppContext& AAppContext, const vcl::TGUID& AId, vcl::String& AName) {
  try {
    TQvProgPointDescriptor point(AAppContext);
    if (!point.Open(AId, backend::TQvTypeOpen::toReadOnly)) return TPointRead::Missing;
    AName = point.Name;
    return TPointRead::Read;
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::Exception&) {
    return TPointRead::Unreadable;
  }
}

// Fills the cache when it is empty; the caller holds the lock. A program point whose stored form
// cannot be read stays in the cache without its name: its relations are key names and still tell
// which dynamic SQLs belong to it, and the other program points are answered. Only its name is
// read again, when a lookup asks for it (Reread).
void EnsureProgPoints(TProgPointCache& ACache, const CFxDynSql::TAppContext& AAppContext) {
  if (ACache.Loaded) return;
  std::map<vcl::String, vcl::String> names, sources;
  std::set<vcl::String> unread;
  TQvProgPointIterator points(AAppContext);
  for (vcl::Integer i = 0; i < points.Count(); ++i) {
    const vcl::TGUID id = qrl::QRLGuid::Unpack(points.Names().Strings(i));
    const vcl::String packed = qrl::QRLGuid::Pack(id);
    vcl::String name;
    const TPointRead read = ReadProgPointName(AAppContext, id, name);
    if (read == TPointRead::Missing) continue;
    if (read == TPointRead::Unreadable) unread.insert(packed);
    names.emplace(packed, name);
    TQvProgPointRelationsIterator relations(AAppContext, id);
    for (vcl::Integer j = 0; j < relations.Count(); ++j)
      sources.emplace(qrl::QRLGuid::Pack(qrl::QRLGuid::Unpack(relations.Names().Strings(j))), packed);
  }
  ACache.ProgPointNames = std::move(names);
  ACache.DynSourceProgPoints = std::move(sources);
  ACache.Unread = std::move(unread);
  ACache.Loaded = true;
}

// Reads again the name of APacked, an unread program point; true when it could be read now. The
// caller holds the lock.
bool Reread(TProgPointCache& ACache, const CFxDynSql::TAppContext& AAppContext, const vcl::String& APacked) {
  vcl::String name;
  if (ReadProgPointName(AAppContext, qrl::QRLGuid::Unpack(APacked), name) != TPointRead::Read) return false;
  ACache.ProgPointNames[APacked] = name;
  return true;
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
  // Packed texts are upper-case; the one asked for may come in any case (as key names do).
  const vcl::String packed = vcl::UpperCase(AProgPoint);
  if (cache.Unread.contains(packed) && Reread(cache, AAppContext, packed)) cache.Unread.erase(packed);
  auto it = cache.ProgPointNames.find(packed);
  return it == cache.ProgPointNames.end() ? vcl::String() : it->second;
}

vcl::String CFxDynSql::GetProgPointName(const TAppContext& AAppContext, const vcl::TGUID& AProgPoint) {
  return GetProgPointName(AAppContext, qrl::QRLGuid::Pack(AProgPoint));
}

vcl::String CFxDynSql::GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::String& ADynSource) {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  EnsureProgPoints(cache, AAppContext);
  auto it = cache.DynSourceProgPoints.find(vcl::UpperCase(ADynSource));
  return it == cache.DynSourceProgPoints.end() ? qrl::QRLGuid::NullPacked() : it->second;
}

vcl::String CFxDynSql::GetProgPointForDynSource(const TAppContext& AAppContext, const vcl::TGUID& ADynSource) {
  return GetProgPointForDynSource(AAppContext, qrl::QRLGuid::Pack(ADynSource));
}

std::vector<std::pair<vcl::String, vcl::String>> CFxDynSql::FillProgPointGuids(const TAppContext& AAppContext) {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  EnsureProgPoints(cache, AAppContext);
  std::erase_if(cache.Unread, [&](const vcl::String& APacked) { return Reread(cache, AAppContext, APacked); });
  return {cache.ProgPointNames.begin(), cache.ProgPointNames.end()};
}

void CFxDynSql::FreeProgPoints() {
  TProgPointCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  cache.ProgPointNames.clear();
  cache.DynSourceProgPoints.clear();
  cache.Unread.clear();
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
