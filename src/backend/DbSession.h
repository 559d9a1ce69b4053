// What the database commands need of a session beyond ISession: the persistence descriptors of a
// class, the profiler and the statements the session prepares and keeps under a key. The backend
// service's session implements it next to ISession; the commands reach it by casting the context's
// session:
//
//   vcl::IPtr<IDbSession> db = AContext->Session().As<IDbSession>();   // EIntfCastError when absent
//   auto c = db->SQLCommand(u"Load" + packedId, [&](bool& AHold) { AHold = false; return text; });
#pragma once

#include <functional>

#include "backend/Context.h"
#include "backend/PersistDescriptor.h"
#include "backend/iPstCon.h"
#include "project/Profiler.h"
#include "qrl/QRLFunctional.h"
#include "qrl/QvRc.h"
#include "vcl/Guid.h"
#include "vcl/Interface.h"

namespace backend {

/// The database side of a session.
struct IDbSession : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3D8E1B52-7C49-4F0A-A6D3-2B95E4C71F08}");
  /// Answers the text of a statement to prepare and sets its out flag.
  using TSQLProvider = std::function<vcl::String(bool& AFlag)>;

  /// The SQL descriptor of the persistence class APersistClassId.
  virtual vcl::IPtr<qrl::IRc<TQvPersistSQLClassDescriptor>> PersistClassDescriptor(const vcl::TGUID& APersistClassId) = 0;
  /// The extra fields of the table of the persistence class APersistClassId (possibly none).
  virtual vcl::IPtr<qrl::IRc<TQvBOExtraFieldsDescriptor>> ExtraFieldsDescriptor(const vcl::TGUID& APersistClassId) = 0;
  /// The session's profiler, or none.
  virtual vcl::IPtr<project::IQvProfiler> Profiler() = 0;
  /// The statement kept under AKey; when there is none yet, the session asks AProvider for its text
  /// and prepares it. The first member belongs to the session.
  virtual qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> SQLCommand(const vcl::String& AKey,
                                                                          const TSQLProvider& AProvider) = 0;

 protected:
  ~IDbSession() = default;
};

}  // namespace backend
