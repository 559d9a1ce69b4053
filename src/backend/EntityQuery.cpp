// Database operations of the business layer: entity queries.
#include "backend/EntityQuery.h"

#include <algorithm>
#include <map>
#include <utility>

#include "backend/CommandTypes.h"
#include "base/Exceptions.h"
#include "base/NestingLevel.h"
#include "base/SysUtils.h"
#include "runtime/QRLToken.h"

namespace backend {

namespace {

/// Orders texts as AnsiCompareText does, so that names equal but for letter case share a key.
struct TTextLess {
  bool operator()(const vcl::String& A, const vcl::String& B) const { return vcl::AnsiCompareText(A, B) < 0; }
};

/// The paths that begin with one link name.
struct TPathGroup {
  vcl::String Name;  // the first name as written in the group's first path
  std::vector<vcl::String> Rests;  // the paths without their first names
};

/// The text before the first "."; the whole path when it has none.
vcl::String FirstName(const vcl::String& APath) {
  const size_t dot = APath.find(u'.');
  return dot == vcl::String::npos ? APath : APath.substr(0, dot);
}

/// The paths with a "." grouped by first name (letter case ignored), in ordinal order of their first
/// paths. Names that differ only in letter case need not be adjacent in ordinal order ("Firm.Name",
/// "Other.Id", "firm.Code"); they still form one group, so that one link is never followed twice.
std::vector<TPathGroup> GroupPaths(const TVec<vcl::String>& APaths) {
  std::vector<vcl::String> sorted(APaths.begin(), APaths.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<TPathGroup> groups;
  std::map<vcl::String, size_t, TTextLess> byName;
  for (const vcl::String& path : sorted) {
    if (path.find(u'.') == vcl::String::npos) continue;
    vcl::String first = FirstName(path);
    auto [it, added] = byName.try_emplace(first, groups.size());
    if (added) groups.push_back(TPathGroup{std::move(first), {}});
    vcl::String rest = path;
    qrl::QRLToken::GetToken(rest, u".");
    groups[it->second].Rests.push_back(std::move(rest));
  }
  return groups;
}

// One level of a query being prepared. A path that follows links back to their own class is as
// deep as it is long; one deeper than a command may nest could not be loaded, and is refused before
// the stack runs out.
struct TQueryLevel : vcl::TNestingLevel<TQueryLevel> {
  TQueryLevel()
      : TNestingLevel(MaxNesting, [] { throw vcl::EArgumentException(u"Field path nested too deeply"); }) {}
};

}  // namespace

vcl::IPtr<IEntityQuery> EntityQuery::New(const vcl::TGUID& AClassId, const vcl::TGUID& APersistClassId,
                                         const std::vector<TEntityQueryField>& AFields) {
  return vcl::New<TEntityQuery>(AClassId, APersistClassId, TVec<TEntityQueryField>::FromArray(AFields));
}

TEntityQueryField EntityQuery::NewField(const vcl::String& AName, vcl::IPtr<IEntityQuery> AQuery) {
  return TEntityQueryField::Create(AName, std::move(AQuery));
}

vcl::IPtr<IEntityQuery> EntityQuery::Prepare(const TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                             const std::vector<vcl::String>& AFields) {
  return PrepareQuery(AObjectSpace, AClassId, TVec<vcl::String>::FromArray(AFields));
}

vcl::IPtr<IEntityQuery> EntityQuery::Prepare(const TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                             const TVec<vcl::String>& AFields) {
  return PrepareQuery(AObjectSpace, AClassId, AFields);
}

vcl::IPtr<IEntityQuery> PrepareQuery(const EntityQuery::TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                     const TVec<vcl::String>& APaths) {
  const TQueryLevel level;
  const vcl::TGUID persist = GetPersistClassId(AObjectSpace, AClassId);
  std::vector<TEntityQueryField> fields;
  for (const TPathGroup& group : GroupPaths(APaths)) {
    vcl::TGUID linked{};
    const TQvFieldLink link = FindFieldLink(AClassId, group.Name, linked);
    // A link to follow needs the class's fields; without them the query cannot be what was asked.
    if (link == TQvFieldLink::NoFields) vcl::RaiseIntfCastError();
    if (link != TQvFieldLink::Link) continue;
    vcl::IPtr<IEntity> entity = GetDummyObject(AObjectSpace, linked);
    if (!entity) vcl::RaiseIntfCastError();
    if (!entity->SupportsEntityQuery()) continue;
    fields.push_back(TEntityQueryField::Create(
        group.Name, PrepareQuery(AObjectSpace, linked, TVec<vcl::String>::FromArray(group.Rests))));
  }
  return vcl::New<TEntityQuery>(AClassId, persist, TVec<TEntityQueryField>::FromArray(std::move(fields)));
}

}  // namespace backend
