// Entity load operations: loading an object's row, the rows of the objects its links point to (as
// deep as an entity query names) and the entity class's own extra data in one request.
//
//   TOp<IPtr<IEntityValues>> op = LoadOp::LoadEntity(space, EntityQuery::Prepare(space, CLSID_Invoice,
//                                                      {u"Firm.Name"}), u"0000000042", cache);
//   IPtr<IEntityValues> v = Run::Op(space, op);   // v's fields: "Firm" with the firm's values
//
// The combinators (Map, Join, Zip, Nested, Void) build operations from operations: the commands are
// put together into one command and the handlers into one handler. Operations are values; building
// one sends nothing.
#pragma once

#include <utility>
#include <vector>

#include "backend/BusinessModel.h"
#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "backend/DbTypes.h"
#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/Qorva.h"
#include "runtime/GenericsCollections.h"

namespace backend {

using qrl::CoreTypes::TPair;

/// Error code of a load that finds no object.
enum : vcl::Integer { qeDbObjectNotFound = 1107 };

/// The client's cache of loaded values, keyed by the load key (packed persistence class id followed
/// by the object id). Owned and cleared by the caller; the load handlers fill it. The values loaded
/// through one cache are made in one group (TEntityValuesGroup), so that they may hold each other.
using TEntityValuesCache = vcl::IPtr<qrl::IQvDictionary<vcl::String, vcl::IPtr<IEntityValues>>>;

/// The entity class's own extra load operations. This is the seam to the business-object layer: an
/// entity (template object) that does not support this interface has no extra load operations.
struct IEntityLoadOps : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3E8C1F0A-52B7-4D69-9A31-7C0E4B9D2F65}");
  /// The operations that load the extra data of the object AObjId; each yields a procedure to run
  /// on the entity once it has taken its values.
  virtual TVec<TOp<TProcRef<vcl::IPtr<IEntity>>>> GetLoadOps(const vcl::String& AObjId) = 0;
};

/// The result of a nested operation: all absent when the parent's answer was empty; only fKey when
/// the parent's answer was a cached key; otherwise the parent's and the child's results.
template <class P, class C>
struct TNestedResult {
  TMaybe<vcl::String> FKey;
  TMaybe<P> FParent;
  TMaybe<C> FChild;
};

/// The loaded row of a parent entity, its load key, and the values made for it (which take the
/// links once they are loaded).
struct TParentResult {
  vcl::IPtr<qrl::IRc<TQvRowBuffer>> Buffer;
  vcl::String Key;
  vcl::IPtr<TEntityValues> Values;
};

/// Combinators of operations and the entity load operations.
struct LoadOp {
  LoadOp() = delete;

  /// The same command; the handler applies AFunc to AOp's result.
  template <class A, class B>
  static TOp<B> Map(const TOp<A>& AOp, TFuncRef<A, B> AFunc) {
    TFuncRef<vcl::IPtr<IMsg>, A> handle = AOp.FHandle;
    return TOp<B>::Create(AOp.FCmd, [handle, AFunc](vcl::IPtr<IMsg> AMsg) { return AFunc(handle(std::move(AMsg))); });
  }

  /// One TBatchCmd of the commands in order (also for none or one); the handler requires a batch
  /// answer with exactly one item per operation and answers each handler on its own item.
  template <class T>
  static TOp<TVec<T>> Join(const TVec<TOp<T>>& AOps) {
    std::vector<vcl::IPtr<ICmd>> cmds;
    std::vector<TFuncRef<vcl::IPtr<IMsg>, T>> handles;
    for (const TOp<T>& op : AOps) {
      cmds.push_back(op.FCmd);
      handles.push_back(op.FHandle);
    }
    return TOp<TVec<T>>::Create(TBatchCmd::New(std::move(cmds)), [handles](vcl::IPtr<IMsg> AMsg) {
      std::vector<vcl::IPtr<IMsg>> items = BatchItems(AMsg, handles.size());
      std::vector<T> results;
      results.reserve(handles.size());
      for (size_t i = 0; i < handles.size(); ++i) results.push_back(handles[i](items[i]));
      return TVec<T>::FromArray(std::move(results));
    });
  }

  /// One TBatchCmd of A's and B's commands; the pair of A's handler on item 0 and B's on item 1.
  template <class X, class Y>
  static TOp<TPair<X, Y>> Zip(const TOp<X>& A, const TOp<Y>& B) {
    TFuncRef<vcl::IPtr<IMsg>, X> ha = A.FHandle;
    TFuncRef<vcl::IPtr<IMsg>, Y> hb = B.FHandle;
    return TOp<TPair<X, Y>>::Create(TBatchCmd::New({A.FCmd, B.FCmd}), [ha, hb](vcl::IPtr<IMsg> AMsg) {
      std::vector<vcl::IPtr<IMsg>> items = BatchItems(AMsg, 2);
      return TPair<X, Y>::Create(ha(items[0]), hb(items[1]));
    });
  }

  /// A TNestedCmd of the parent's and the child's commands under the variable AVariable.
  template <class P, class C>
  static TOp<TNestedResult<P, C>> Nested(const vcl::String& AVariable, const TOp<P>& AParent, const TOp<C>& AChild) {
    TFuncRef<vcl::IPtr<IMsg>, P> hp = AParent.FHandle;
    TFuncRef<vcl::IPtr<IMsg>, C> hc = AChild.FHandle;
    return TOp<TNestedResult<P, C>>::Create(
        TNestedCmd::New(AVariable, AParent.FCmd, AChild.FCmd), [hp, hc](vcl::IPtr<IMsg> AMsg) {
          TNestedResult<P, C> r;
          if (vcl::Supports<IEmptyMsg>(AMsg)) return r;
          vcl::IPtr<ICachedMsg> cached;
          if (vcl::Supports<ICachedMsg>(AMsg, cached)) {
            r.FKey = TMaybe<vcl::String>::Create(false, cached->Key());
            return r;
          }
          vcl::IPtr<INestedMsg> nested;
          const bool isNested = vcl::Supports<INestedMsg>(AMsg, nested);
          VCL_ASSERT(isNested);
          r.FParent = TMaybe<P>::Create(false, hp(nested->Parent()));
          r.FChild = TMaybe<C>::Create(false, hc(nested->Child()));
          return r;
        });
  }

  /// The same command; the result is dropped.
  template <class A>
  static TOp<TVoid> Void(const TOp<A>& AOp) {
    return Map<A, TVoid>(AOp, [](const A&) { return TVoid{}; });
  }

  /// The values of the object AObjId with what AQuery names; QvError 1107 when there is no such
  /// object. With ACache given, values the backend already sent are taken from it.
  static TOp<vcl::IPtr<IEntityValues>> LoadEntity(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                                  const vcl::IPtr<IEntityQuery>& AQuery, const vcl::String& AObjId,
                                                  const TEntityValuesCache& ACache);
  static TOp<vcl::IPtr<IEntityValues>> LoadEntity(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                                  const vcl::IPtr<IEntityQuery>& AQuery, const vcl::String& AObjId);
  /// A plain load of one row; QvError 1107 when there is no such object, an assertion failure for a
  /// cached-key or any other answer.
  static TOp<vcl::IPtr<IEntityValues>> LoadEntity(const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                                                  bool ACached);

 private:
  /// The items of a batch answer; an assertion failure unless it is one with exactly ACount items.
  static std::vector<vcl::IPtr<IMsg>> BatchItems(const vcl::IPtr<IMsg>& AMsg, size_t ACount);
};

/// The load of AQuery's entity: AName is the object id at the top level (AParent absent) and the
/// link field's name below it (AParent the name of the level above). A single TLoadEntityCmd when
/// the query has no fields and the entity no extra load operations; a TNestedCmd otherwise. Absent
/// when there is no such object, or for a cached key no longer in ACache.
///
/// With ACache, the plain loads (no fields, no extra operations) may be answered as held; an object
/// whose load follows links or has extra operations is always read with them, since the row the
/// client holds may come from a load that followed fewer. A link to an object loaded before in the
/// same answer (the object itself, an object linking back, a row read before as a link), or through
/// the same cache earlier, resolves to the values already loaded for it: values may thus hold each
/// other, and the group they are made in keeps that from leaking. An answer that fails leaves the
/// cache as it was.
TOp<TMaybe<vcl::IPtr<IEntityValues>>> MakeLoadEntityOp(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                                       const vcl::IPtr<IEntityQuery>& AQuery,
                                                       const vcl::String& AName, const TMaybe<vcl::String>& AParent,
                                                       const TEntityValuesCache& ACache);

/// A procedure calling each of AProcs in order with its entity (unassigned ones are skipped).
TProcRef<vcl::IPtr<IEntity>> JoinEntityProcs(const TVec<TProcRef<vcl::IPtr<IEntity>>>& AProcs);

}  // namespace backend
