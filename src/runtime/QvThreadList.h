// Thread-safe wrappers around a list and an object list: one re-entrant lock and one inner
// collection each. Add, Clear and Remove lock by themselves; anything else runs between LockList
// and UnlockList. LockList also holds a reference to the wrapper, so a wrapper is never destroyed
// while a thread is between LockList and UnlockList: it goes when the last of those ends; Add,
// Clear and Remove hold one until they are done (an item they free may hold the last). Should a
// wrapper still be destroyed while another thread holds its lock (a caller working through a
// pointer it holds no reference for), the destructor, which cannot raise, reports the platform's
// "free a locked list" error through the assertion reporter and waits for the lock before the
// collection goes.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Interface.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QRLAssertReport.h"
#include "runtime/QvList.h"

namespace qrl {

namespace detail {

/// A re-entrant lock that knows its owner, so that an unmatched unlock is refused instead of
/// corrupting the lock.
class TQvOwnedLock {
 public:
  void Enter() {
    FLock.lock();
    if (FDepth++ == 0) FOwner.store(std::this_thread::get_id());
  }
  /// False (changing nothing) when the calling thread does not hold the lock.
  bool Leave() {
    if (FOwner.load() != std::this_thread::get_id() || FDepth == 0) return false;
    if (--FDepth == 0) FOwner.store(std::thread::id());
    FLock.unlock();
    return true;
  }
  std::recursive_mutex& Mutex() { return FLock; }

  /// LockList of a wrapper: takes the lock and a reference on `owner` for the caller; UnlockFor
  /// gives both back.
  template <class TOwner>
  void LockFor(TOwner* AOwner) {
    AOwner->AddRef();  // first: the lock is never held without a reference
    Enter();
  }
  /// UnlockList of a wrapper: asserts that the calling thread holds the lock, leaves it and gives
  /// back the reference, which may destroy `owner`: the caller does nothing after this.
  template <class TOwner>
  void UnlockFor(TOwner* AOwner) {
    VCL_ASSERT_MSG(Leave(), u"UnlockList without LockList");
    AOwner->Release();
  }

  /// For destructors: when another thread holds the lock, reports message 65037 (the list's class
  /// and element type) through the assertion reporter and waits until the lock is free.
  void CheckFreeUnlocked(vcl::StringView AClassName, vcl::String (*ATypeName)()) noexcept {
    if (FLock.try_lock()) {
      FLock.unlock();
      return;
    }
    try {
      ReportAssertion(FormatCollectionsMessage(SQvCollectionsFreeLocked, vcl::String(AClassName), ATypeName()),
                      __FILE__, __LINE__);
    } catch (...) {
    }
    FLock.lock();  // the holder ends its work before the collection goes
    FLock.unlock();
  }

 private:
  std::recursive_mutex FLock;
  std::atomic<std::thread::id> FOwner{};
  int FDepth = 0;  // LockList depth of the owner; touched only by the owner
};

/// Add, Clear and Remove of a wrapper: holds the lock and a reference to the wrapper, which outlives
/// the lock, so that the going of an item that lets go of the wrapper's last reference frees the
/// wrapper once the call is done and the lock given back.
class TQvLockedCall {
 public:
  template <class TOwner>
  TQvLockedCall(TQvOwnedLock& ALock, TOwner* AOwner) : FKeep(KeepAlive(AOwner)), FGuard(ALock.Mutex()) {}
  TQvLockedCall(const TQvLockedCall&) = delete;
  TQvLockedCall& operator=(const TQvLockedCall&) = delete;

 private:
  vcl::IPtr<vcl::IInterface> FKeep;
  std::lock_guard<std::recursive_mutex> FGuard;
};

/// For the wrappers' destructors, after CheckFreeUnlocked: lets go of the inner collection while the wrapper
/// still has one (a new empty one from AFresh), so that the going of an item, when the inner
/// collection goes with the wrapper, may add to, remove from or clear the wrapper; what it adds
/// goes too.
template <class TInner, class TFresh>
void ReleaseInner(vcl::IPtr<TInner>& AInner, TFresh&& AFresh) {
  do {
    [[maybe_unused]] const vcl::IPtr<TInner> gone = std::exchange(AInner, AFresh());
  } while (AInner->GetCount() > 0);
}

}  // namespace detail

/// The thread-safe list with a duplicates policy.
template <class T>
class TQvThreadList : public vcl::TInterfacedObject, public IQvThreadList<T> {
  VCL_CLASS(TQvThreadList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvThreadList<T>)

 public:
  explicit TQvThreadList(TDuplicates ADuplicates)
      : FInnerList(vcl::New<TQvList<T>>()), FDuplicates(ADuplicates) {}
  ~TQvThreadList() override {
    FLock.CheckFreeUnlocked(u"TQvThreadList", &TypeInfoName<T>);
    detail::ReleaseInner(FInnerList, [] { return vcl::IPtr<IQvList<T>>(vcl::New<TQvList<T>>()); });
  }

  Integer Add(const T& Value) override {
    const detail::TQvLockedCall call(FLock, this);
    if (FDuplicates == dupAccept) return FInnerList->Add(Value);
    const Integer present = FInnerList->IndexOf(Value);
    if (present < 0) return FInnerList->Add(Value);
    if (FDuplicates == dupError)
      throw EQRLGenericsCollectionsException(
          FormatCollectionsMessage(SQvCollectionsDuplicateItem, this->ClassName(), TypeInfoName<T>()));
    return present;
  }
  void Clear() override {
    const detail::TQvLockedCall call(FLock, this);
    FInnerList->Clear();
  }
  Integer Remove(const T& Value) override {
    const detail::TQvLockedCall call(FLock, this);
    return FInnerList->Remove(Value);
  }
  vcl::IPtr<IQvList<T>> LockList() override {
    FLock.LockFor(this);
    return FInnerList;
  }
  void UnlockList() override {
    FLock.UnlockFor(this);  // may destroy the wrapper: nothing follows
  }

 private:
  detail::TQvOwnedLock FLock;
  vcl::IPtr<IQvList<T>> FInnerList;
  TDuplicates FDuplicates;
};

/// The thread-safe object list; its inner list owns the instances when created so.
template <class T>
class TQvThreadObjectList : public vcl::TInterfacedObject, public IQvThreadObjectList<T> {
  VCL_CLASS(TQvThreadObjectList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvThreadObjectList<T>)

 public:
  explicit TQvThreadObjectList(Boolean AOwnsObjects)
      : FInnerList(vcl::New<TQvObjectList<T>>(AOwnsObjects)) {}
  ~TQvThreadObjectList() override {
    FLock.CheckFreeUnlocked(u"TQvThreadObjectList", &TypeInfoName<T>);
    const Boolean owns = FInnerList->GetOwnsObjects();
    detail::ReleaseInner(
        FInnerList, [owns] { return vcl::IPtr<IQvObjectList<T>>(vcl::New<TQvObjectList<T>>(owns)); });
  }

  Integer Add(T* const& Value) override {
    const detail::TQvLockedCall call(FLock, this);
    return FInnerList->Add(Value);
  }
  void Clear() override {
    const detail::TQvLockedCall call(FLock, this);
    FInnerList->Clear();
  }
  Integer Remove(T* const& Value) override {
    const detail::TQvLockedCall call(FLock, this);
    return FInnerList->Remove(Value);
  }
  vcl::IPtr<IQvObjectList<T>> LockList() override {
    FLock.LockFor(this);
    return FInnerList;
  }
  void UnlockList() override {
    FLock.UnlockFor(this);  // may destroy the wrapper: nothing follows
  }

 private:
  detail::TQvOwnedLock FLock;
  vcl::IPtr<IQvObjectList<T>> FInnerList;
};

}  // namespace qrl
