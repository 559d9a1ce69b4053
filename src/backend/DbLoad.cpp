#include "backend/DbLoad.h"

#include <memory>
#include <utility>
#include <vector>

#include "backend/BackendTexts.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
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

/// The group of the values a cache holds: values loaded through one cache may hold each other, so
/// they are made in one group. Null when the cache holds none.
IPtr<TEntityValuesGroup> GroupOf(const TEntityValuesCache& ACache) {
  if (!ACache) return nullptr;
  for (const auto& pair : *ACache) {
    const auto* values = dynamic_cast<const TEntityValues*>(pair.Value.get());
    if (values && values->Group()) return IPtr<TEntityValuesGroup>(values->Group());
  }
  return nullptr;
}

/// One answer being turned into values: the group its values are made in and the entries of the
/// cache it changed, with what they held before, so that an answer that fails leaves the cache as it
/// was (values that were still taking their links are not left in it).
class TAnswer {
 public:
  explicit TAnswer(TEntityValuesCache ACache) : FCache(std::move(ACache)), FGroup(GroupOf(FCache)) {
    if (!FGroup) FGroup = vcl::New<TEntityValuesGroup>();
  }
  const TEntityValuesCache& Cache() const noexcept { return FCache; }
  IPtr<TEntityValues> NewValues(IPtr<qrl::IRc<TQvRowBuffer>> ABuffer) {
    return FGroup->NewValues(std::move(ABuffer));
  }
  /// Keeps AValues in the cache under AKey (when there is a cache).
  void Keep(const String& AKey, const TValues& AValues) {
    if (!FCache) return;
    TValues before;
    FCache->TryGetValue(AKey, before);
    FChanged.emplace_back(AKey, std::move(before));
    FCache->AddOrSetValue(AKey, AValues);
  }
  /// Puts back what the cache held before this answer changed it.
  void Undo() {
    for (auto it = FChanged.rbegin(); it != FChanged.rend(); ++it) {
      if (it->second)
        FCache->AddOrSetValue(it->first, it->second);
      else
        FCache->Remove(it->first);
    }
    FChanged.clear();
  }

 private:
  TEntityValuesCache FCache;
  IPtr<TEntityValuesGroup> FGroup;
  std::vector<std::pair<String, TValues>> FChanged;
};

/// The answer the handlers of one load are working on; set while its handler runs.
struct TAnswerSlot {
  TAnswer* Current = nullptr;
  TAnswer& Get() const {
    VCL_ASSERT_MSG(Current != nullptr, u"A load's handler runs inside its load's answer");
    return *Current;
  }
};
using TAnswerRef = std::shared_ptr<TAnswerSlot>;

TOp<TMaybeValues> MakeLoad(const IPtr<core::IQvObjectSpace>& AObjectSpace, const IPtr<IEntityQuery>& AQuery,
                           const String& AName, const TMaybe<String>& AParent, const TAnswerRef& AAnswer,
                           bool ACached) {
  VCL_ASSERT(AQuery);
  IPtr<IEntity> entity = GetDummyObject(AObjectSpace, AQuery->GetClassId()).As<IEntity>();
  const String id = AParent.IsJust() ? AParent.FValue + u"." + AName : AName;
  TVec<TOp<TEntityProc>> extra;
  IPtr<IEntityLoadOps> loadOps;
  if (vcl::Supports<IEntityLoadOps>(entity, loadOps)) extra = loadOps->GetLoadOps(id);
  const TVec<TEntityQueryField> fields = AQuery->GetFields();

  if (fields.Count() == 0 && extra.Count() == 0) {
    // A row: the values already loaded under its key when there are any (a link back to an object
    // of this answer, or of an earlier one through the same cache), else new ones kept in the cache.
    return TOp<TMaybeValues>::Create(TLoadEntityCmd::New(AQuery->GetPersistClassId(), id, ACached),
                                     [AAnswer](IPtr<IMsg> AMsg) {
                                       TAnswer& answer = AAnswer->Get();
                                       IPtr<ICachedMsg> cached;
                                       if (vcl::Supports<ICachedMsg>(AMsg, cached))
                                         return FromCache(answer.Cache(), cached->Key());
                                       if (vcl::Supports<IEmptyMsg>(AMsg)) return kNoValues;
                                       IPtr<ILoadEntityMsg> loaded;
                                       const bool isLoad = vcl::Supports<ILoadEntityMsg>(AMsg, loaded);
                                       VCL_ASSERT(isLoad);
                                       const TMaybeValues held = FromCache(answer.Cache(), loaded->Key());
                                       if (held.IsJust()) return held;
                                       TValues v = answer.NewValues(loaded->Row());
                                       answer.Keep(loaded->Key(), v);
                                       return TMaybeValues::Create(false, v);
                                     });
  }

  // An object with links (or extra data) is always read with them: the client may hold its row
  // from a load that followed fewer links (a page row read before as another row's link), which the
  // backend would answer as held, without the links this load asks for. Its values are kept in the
  // cache before its links are handled, so that a link back to it resolves to them.
  TOp<TParentResult> parent = TOp<TParentResult>::Create(
      TLoadEntityCmd::New(AQuery->GetPersistClassId(), id, false), [AAnswer](IPtr<IMsg> AMsg) {
        IPtr<ILoadEntityMsg> loaded;
        const bool isLoad = vcl::Supports<ILoadEntityMsg>(AMsg, loaded);
        VCL_ASSERT(isLoad);
        TAnswer& answer = AAnswer->Get();
        IPtr<TEntityValues> v = answer.NewValues(loaded->Row());
        answer.Keep(loaded->Key(), TValues(v));
        return TParentResult{loaded->Row(), loaded->Key(), v};
      });
  std::vector<TOp<TEntityValuesField>> fieldOps;
  for (const TEntityQueryField& f : fields) {
    const String name = f.FName;
    fieldOps.push_back(LoadOp::Map<TMaybeValues, TEntityValuesField>(
        MakeLoad(AObjectSpace, f.FQuery, name, TMaybe<String>::Create(false, AName), AAnswer, ACached),
        [name](TMaybeValues AV) { return TEntityValuesField::Create(name, std::move(AV)); }));
  }
  using TChild = TPair<TVec<TEntityValuesField>, TVec<TEntityProc>>;
  TOp<TChild> child = LoadOp::Zip(LoadOp::Join(TVec<TOp<TEntityValuesField>>::FromArray(std::move(fieldOps))),
                                  LoadOp::Join(extra));
  return LoadOp::Map<TNestedResult<TParentResult, TChild>, TMaybeValues>(
      LoadOp::Nested(AName, parent, child), [AAnswer](TNestedResult<TParentResult, TChild> AR) {
        if (AR.FKey.IsJust()) return FromCache(AAnswer->Get().Cache(), AR.FKey.FValue);
        if (AR.FParent.IsNothing() || AR.FChild.IsNothing()) return kNoValues;
        const IPtr<TEntityValues>& v = AR.FParent.FValue.Values;
        v->SetAfterLoad(JoinEntityProcs(AR.FChild.FValue.FSecond));
        v->SetFields(AR.FChild.FValue.FFirst);
        return TMaybeValues::Create(false, TValues(v));
      });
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

TOp<TMaybeValues> MakeLoadEntityOp(const IPtr<core::IQvObjectSpace>& AObjectSpace,
                                   const IPtr<IEntityQuery>& AQuery, const String& AName,
                                   const TMaybe<String>& AParent, const TEntityValuesCache& ACache) {
  const TAnswerRef slot = std::make_shared<TAnswerSlot>();
  const TOp<TMaybeValues> op =
      MakeLoad(AObjectSpace, AQuery, AName, AParent, slot, static_cast<bool>(ACache));
  const TFuncRef<IPtr<IMsg>, TMaybeValues> handle = op.FHandle;
  return TOp<TMaybeValues>::Create(op.FCmd, [slot, handle, ACache](IPtr<IMsg> AMsg) {
    TAnswer answer(ACache);
    TAnswer* outer = std::exchange(slot->Current, &answer);
    vcl::TScopeExit restore([&] { slot->Current = outer; });
    vcl::TScopeExit undo([&] { answer.Undo(); });
    TMaybeValues result = handle(std::move(AMsg));
    undo.Dismiss();
    return result;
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
