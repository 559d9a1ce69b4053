// Database operations of the business layer: entity queries.
//
// An entity query says what to load together with an object of a business class: the class, its
// persistence class and, for each object link to follow, a nested query for the linked class. The
// load operations turn a query into nested load commands, so that one request brings back an object
// and the objects it links to. Queries are built from their parts or from dotted field paths:
//
//   // Invoice.Firm.Name and Invoice.Firm.Address.City: follow Firm, and from the firm Address.
//   vcl::IPtr<IEntityQuery> q = EntityQuery::Prepare(space, CLSID_Invoice,
//                                                    {u"Firm.Name", u"Firm.Address.City", u"Amount"});
//   // q: Invoice -> field "Firm" (query of the firm class) -> field "Address" (query, no fields)
#pragma once

#include <vector>

#include "backend/BusinessModel.h"
#include "backend/DbTypes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/Qorva.h"

namespace backend {

/// Builds entity queries.
class EntityQuery {
 public:
  EntityQuery() = delete;
  using TObjectSpace = vcl::IPtr<core::IQvObjectSpace>;

  /// A new query of the class AClassId with the persistence class APersistClassId and the fields
  /// AFields, in their order.
  static vcl::IPtr<IEntityQuery> New(const vcl::TGUID& AClassId, const vcl::TGUID& APersistClassId,
                                     const std::vector<TEntityQueryField>& AFields);
  /// A field named AName leading to the nested query AQuery.
  static TEntityQueryField NewField(const vcl::String& AName, vcl::IPtr<IEntityQuery> AQuery);
  /// The query of the class AClassId that follows the object links named by the dotted paths
  /// AFields; see PrepareQuery.
  static vcl::IPtr<IEntityQuery> Prepare(const TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                         const std::vector<vcl::String>& AFields);
  static vcl::IPtr<IEntityQuery> Prepare(const TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                         const TVec<vcl::String>& AFields);
};

/// The query of the class AClassId for the field paths APaths ("Link.Field", "Link.Link2.Field").
///
/// A path contributes only its names before the last one: a query lists the links to follow, never
/// plain fields, so a path without "." contributes nothing. Paths are grouped by their first name,
/// letter case ignored; a group becomes one field, named as written in its first path in ordinal
/// order, when the class's field of that name is a persistent object link and the linked class's
/// template object supports entity queries. Its nested query is prepared for the linked class from
/// the group's paths without their first names. Other groups are left out without a message. The
/// fields follow the ordinal order of their first paths.
///
/// Failures of the business-object model pass through: an object space without the class, or a
/// template object without persistence information (EIntfCastError). When the model knows no fields
/// of the class (no structure manager registered, or none that knows it), a path to follow raises
/// EIntfCastError. A path that follows links deeper than a command may nest (MaxNesting levels)
/// raises EArgumentException.
vcl::IPtr<IEntityQuery> PrepareQuery(const EntityQuery::TObjectSpace& AObjectSpace, const vcl::TGUID& AClassId,
                                     const TVec<vcl::String>& APaths);

}  // namespace backend
