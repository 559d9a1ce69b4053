#include "backend/DbLoad.h"

#include "backend/BackendTexts.h"
#include "base/Format.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {

using vcl::IPtr;
using vcl::String;

namespace {

using TValues = IPtr<IEntityValues>;
using TMaybeValues = TMaybe<TValues>;
using TEntityProc = TProcRef<IPtr<IEntity>>;

const TMaybeValues kNoValues{};

[[noreturn]] void RaiseObjectNotFound(const vcl::TGUID& APersistClassId, const String& AObjId) {
  throw core::QvError(qeDbObjectNotFound,
                      vcl::Format(SObjectNotFound, {qrl::QRLGuid::Pack(APersistClassId), AObjId}),
                      core::esInformational);
}

/// The cached values of AKey, absent when the cache is none or no longer holds the key.
TMaybeValues FromCache(const TEntityValuesCache& ACache, const String& AKey) {
  TValues v;
  if (ACache && ACache->TryGetValue(AKey, v) && v) return TMaybeValues::Create(false, v);
  return kNoValues;
}

/// Keeps AValues under AKey. A key already present is replaced: the same object may come twice in
/// one answer (two links to it), and the later row is the newer one.
void ToCache(const TEntityValuesCache& ACache, const String& AKey, const TValues& AValues) {
  if (ACache) ACache->AddOrSetValue(AKey, AValues);
}

}  // namespace

std::vector<IPtr<IMsg>> LoadOp::BatchItems(const IPtr<IMsg>& AMsg, size_t ACount) {
  IPtr<IBatchMsg> batch;
  const bool isBatch = vcl::Supports<IBatchMsg>(AMsg, batch);
  VCL_ASSERT(isBatch);
  TVec<IPtr<IMsg>> items = batch->Items();
  VCL_ASSERT(static_cast<size_t>(items.Count()) == ACount);
  return std::vector<IPtr<IMsg>>(items.begin(), items.end());
}

TEntityProc JoinEntityProcs(const TVec<TEntityProc>& AProcs) {
  return [AProcs](IPtr<IEntity> AEntity) {
    for (const TEntityProc& proc : AProcs)
      if (proc) proc(AEntity);
  };
}

TOp<TMaybeValues> MakeLoadEntityOp(const IPtr<core::IQvObjectSpace>& AObjectSpace, const IPtr<IEntityQuery>& AQuery,
                                   const String& AName, const TMaybe<String>& AParent,
                                   const TEntityValuesCache& ACache) {
  VCL_ASSERT(AQuery);
  IPtr<IEntity> entity = GetDummyObject(AObjectSpace, AQuery->GetClassId()).As<IEntity>();
  const String id = AParent.IsJust() ? AParent.FValue + u"." + AName : AName;
  TVec<TOp<TEntityProc>> extra;
  IPtr<IEntityLoadOps> loadOps;
  if (vcl::Supports<IEntityLoadOps>(entity, loadOps)) extra = loadOps->GetLoadOps(id);
  const TVec<TEntityQueryField> fields = AQuery->GetFields();
  IPtr<ICmd> cmd = TLoadEntityCmd::New(AQuery->GetPersistClassId(), id, static_cast<bool>(ACache));

  if (fields.Count() == 0 && extra.Count() == 0) {
    return TOp<TMaybeValues>::Create(cmd, [ACache](IPtr<IMsg> AMsg) {
      IPtr<ICachedMsg> cached;
      if (vcl::Supports<ICachedMsg>(AMsg, cached)) return FromCache(ACache, cached->Key());
      if (vcl::Supports<IEmptyMsg>(AMsg)) return kNoValues;
      IPtr<ILoadEntityMsg> loaded;
      const bool isLoad = vcl::Supports<ILoadEntityMsg>(AMsg, loaded);
      VCL_ASSERT(isLoad);
      TValues v = vcl::New<TEntityValues>(loaded->Row(), TEntityProc{}, TVec<TEntityValuesField>{});
      ToCache(ACache, loaded->Key(), v);
      return TMaybeValues::Create(false, v);
    });
  }

  TOp<TParentResult> parent = TOp<TParentResult>::Create(cmd, [](IPtr<IMsg> AMsg) {
    IPtr<ILoadEntityMsg> loaded;
    const bool isLoad = vcl::Supports<ILoadEntityMsg>(AMsg, loaded);
    VCL_ASSERT(isLoad);
    return TParentResult{loaded->Row(), loaded->Key()};
  });
  std::vector<TOp<TEntityValuesField>> fieldOps;
  for (const TEntityQueryField& f : fields) {
    const String name = f.FName;
    fieldOps.push_back(LoadOp::Map<TMaybeValues, TEntityValuesField>(
        MakeLoadEntityOp(AObjectSpace, f.FQuery, name, TMaybe<String>::Create(false, AName), ACache),
        [name](TMaybeValues AV) { return TEntityValuesField::Create(name, std::move(AV)); }));
  }
  using TChild = TPair<TVec<TEntityValuesField>, TVec<TEntityProc>>;
  TOp<TChild> child = LoadOp::Zip(LoadOp::Join(TVec<TOp<TEntityValuesField>>::FromArray(std::move(fieldOps))),
                                  LoadOp::Join(extra));
  return LoadOp::Map<TNestedResult<TParentResult, TChild>, TMaybeValues>(
      LoadOp::Nested(AName, parent, child), [ACache](TNestedResult<TParentResult, TChild> AR) {
        if (AR.FKey.IsJust()) return FromCache(ACache, AR.FKey.FValue);
        if (AR.FParent.IsNothing() || AR.FChild.IsNothing()) return kNoValues;
        TValues v = vcl::New<TEntityValues>(AR.FParent.FValue.Buffer, JoinEntityProcs(AR.FChild.FValue.FSecond),
                                            AR.FChild.FValue.FFirst);
        ToCache(ACache, AR.FParent.FValue.Key, v);
        return TMaybeValues::Create(false, v);
      });
}

TOp<TValues> LoadOp::LoadEntity(const IPtr<core::IQvObjectSpace>& AObjectSpace, const IPtr<IEntityQuery>& AQuery,
                                const String& AObjId, const TEntityValuesCache& ACache) {
  VCL_ASSERT(AQuery);
  const vcl::TGUID persist = AQuery->GetPersistClassId();
  return Map<TMaybeValues, TValues>(MakeLoadEntityOp(AObjectSpace, AQuery, AObjId, TMaybe<String>{}, ACache),
                                    [persist, AObjId](TMaybeValues AM) {
                                      if (AM.IsNothing()) RaiseObjectNotFound(persist, AObjId);
                                      return AM.FValue;
                                    });
}

TOp<TValues> LoadOp::LoadEntity(const IPtr<core::IQvObjectSpace>& AObjectSpace, const IPtr<IEntityQuery>& AQuery,
                                const String& AObjId) {
  return LoadEntity(AObjectSpace, AQuery, AObjId, TEntityValuesCache{});
}

TOp<TValues> LoadOp::LoadEntity(const vcl::TGUID& APersistClassId, const String& AObjId, bool ACached) {
  return TOp<TValues>::Create(TLoadEntityCmd::New(APersistClassId, AObjId, ACached),
                              [APersistClassId, AObjId](IPtr<IMsg> AMsg) {
                                if (vcl::Supports<IEmptyMsg>(AMsg)) RaiseObjectNotFound(APersistClassId, AObjId);
                                IPtr<ILoadEntityMsg> loaded;
                                const bool isLoad = vcl::Supports<ILoadEntityMsg>(AMsg, loaded);
                                VCL_ASSERT(isLoad);
                                return TValues(vcl::New<TEntityValues>(loaded->Row(), [](IPtr<IEntity>) {},
                                                                       TVec<TEntityValuesField>{}));
                              });
}

}  // namespace backend
