// The entity statements of the database backend: loading, inserting, updating, deleting and counting
// the objects of a persistence class with the five statements of its SQL descriptor. Each routine
// fills the extra-field placeholders, takes the statement the session keeps prepared under its key
// ("Load", "Insert", "Update", "Delete" or "Count" followed by the packed class id), runs it inside
// the profiler bracket and closes it again, whatever happens:
//
//   vcl::IPtr<qrl::IRc<TQvRowBuffer>> row = ExecuteLoadSQL(ctx, persistClassId, u"0000000042");
//   if (!row) ...;                                      // no such object
//   ExecuteDeleteSQL(ctx, persistClassId, id, version); // QvError 18 when another user changed it
#pragma once

#include "backend/Context.h"
#include "backend/Data.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QvRc.h"

namespace backend {

/// Error codes of the entity statements.
enum : vcl::Integer {
  qeDbRowChanged = 18,            ///< the row was changed or deleted by another user
  qeDbExtraFieldName = 12300,     ///< an extra field whose name is no plain SQL name
  qeDbNoStatement = 12301,        ///< the session gave no descriptor or no statement
};

/// The loaded row of the object AObjId in a new buffer, or none when the statement finds no row.
vcl::IPtr<qrl::IRc<TQvRowBuffer>> ExecuteLoadSQL(const vcl::IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                                                 const vcl::String& AObjId);
/// Inserts the object whose values are AParams.
void ExecuteInsertSQL(const vcl::IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                      const vcl::IPtr<qrl::IRc<TQvInputRowBuffer>>& AParams);
/// Saves the object whose values are AParams. QvError 18 when an UPDATE statement matched no row.
void ExecuteUpdateSQL(const vcl::IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId,
                      const vcl::IPtr<qrl::IRc<TQvInputRowBuffer>>& AParams);
/// Deletes the object AObjId of version AObjVer. QvError 18 when a DELETE statement matched no row.
void ExecuteDeleteSQL(const vcl::IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                      vcl::Integer AObjVer);
/// The number of objects of the class.
vcl::Integer ExecuteCountSQL(const vcl::IPtr<IContext>& AContext, const vcl::TGUID& APersistClassId);

}  // namespace backend
