// A collection holding interfaces goes when its last reference goes; the going of an item may then
// change the collection that is going (an object that takes itself out of a registry it holds no
// reference to, empties it or adds to it). Each collection lets go of its items from a collection
// that is empty and whole, and what the going adds goes too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QvHashSet.h"
#include "runtime/QvStrings.h"

namespace qrl {
namespace {

using vcl::IPtr;
using TIntf = IPtr<vcl::IInterface>;

/// An object that runs OnGone when it goes, and counts the objects of its kind alive.
struct TGoing : vcl::TInterfacedObject {
  static inline int Alive = 0;
  std::function<void()> OnGone;
  TGoing() { ++Alive; }
  ~TGoing() override {
    --Alive;
    if (OnGone) OnGone();
  }
};

TIntf Going(std::function<void()> AOnGone = nullptr) {
  IPtr<TGoing> o = vcl::New<TGoing>();
  o->OnGone = std::move(AOnGone);
  return TIntf(o);
}

/// What the going of the first item does to the collection: empties it, adds to it, or takes
/// another item out.
enum TDoes { doClear, doAdd, doRemove };

/// The collection AMake makes (one with Add, Clear and Remove of a value) holds five items, the
/// first of which does ADoes when it goes; then it is let go of.
template <class TMake>
void RunAddClearRemove(TDoes ADoes, TMake AMake) {
  auto collection = AMake();
  auto* raw = collection.get();
  TIntf other = Going();
  collection->Add(Going([raw, ADoes, other] {
    if (ADoes == doClear) raw->Clear();
    if (ADoes == doAdd) for (int i = 0; i < 20; ++i) raw->Add(Going());
    if (ADoes == doRemove) raw->Remove(other);
  }));
  collection->Add(other);
  for (int i = 0; i < 3; ++i) collection->Add(Going());
  other = nullptr;
  collection = nullptr;
}

struct TCase {
  const char* What;
  /// Makes a collection of five items, the first of which does ADoes when it goes, and lets go of
  /// the collection.
  std::function<void(TDoes ADoes)> Run;
};

const TCase kCases[] = {
    {"list", [](TDoes ADoes) { RunAddClearRemove(ADoes, [] { return CFxCollectionsFactory<TIntf>::NewList(); }); }},
    {"string list",
     [](TDoes ADoes) {
       auto list = CFxCollectionsFactory<TIntf>::NewStrings();
       IQvStrings<TIntf>* raw = list.get();
       list->AddData(u"a", Going([raw, ADoes] {
         if (ADoes == doClear) raw->Clear();
         if (ADoes == doAdd) for (int i = 0; i < 10; ++i) raw->AddData(u"late", Going());
         if (ADoes == doRemove && raw->IndexOf(u"b") >= 0) raw->Delete(raw->IndexOf(u"b"));
       }));
       for (const char16_t* s : {u"b", u"c", u"d", u"e"}) list->AddData(s, Going());
       list = nullptr;
     }},
    {"dictionary",
     [](TDoes ADoes) {
       auto dict = CFxDictionaryFactory<int, TIntf>::New();
       IQvDictionary<int, TIntf>* raw = dict.get();
       dict->Add(0, Going([raw, ADoes] {
         if (ADoes == doClear) raw->Clear();
         if (ADoes == doAdd) for (int i = 100; i < 120; ++i) raw->AddOrSetValue(i, Going());
         if (ADoes == doRemove) raw->Remove(3);
       }));
       for (int i = 1; i < 5; ++i) dict->Add(i, Going());
       dict = nullptr;
     }},
    {"hash set", [](TDoes ADoes) { RunAddClearRemove(ADoes, [] { return CFxHashSetFactory<TIntf>::New(0); }); }},
    {"thread list",
     [](TDoes ADoes) {
       RunAddClearRemove(ADoes, [] { return CFxCollectionsFactory<TIntf>::NewThreadList(dupAccept); });
     }},
    {"thread string list",
     [](TDoes ADoes) {
       auto list = CFxCollectionsFactory<TIntf>::NewThreadStrings(dupAccept);
       IQvThreadStrings<TIntf>* raw = list.get();
       list->AddData(u"a", Going([raw, ADoes] {
         if (ADoes == doClear) raw->Clear();
         if (ADoes == doAdd) for (int i = 0; i < 10; ++i) raw->AddData(u"late", Going());
         if (ADoes == doRemove) {
           IPtr<IQvStrings<TIntf>> inner = raw->LockList();
           const bool present = inner->IndexOf(u"b") >= 0;
           raw->UnlockList();
           if (present) raw->Remove(u"b");
         }
       }));
       for (const char16_t* s : {u"b", u"c", u"d", u"e"}) list->AddData(s, Going());
       list = nullptr;
     }},
};

TEST(CollectionsTeardown, AnItemWhoseGoingChangesTheCollectionThatGoes) {
  for (const TCase& c : kCases) {
    for (TDoes does : {doClear, doAdd, doRemove}) {
      SCOPED_TRACE(std::string(c.What) + ", the going " +
                   (does == doClear ? "empties it" : does == doAdd ? "adds to it" : "takes an item out"));
      c.Run(does);
      EXPECT_EQ(TGoing::Alive, 0) << "every item, also those added while the collection went, is gone";
    }
  }
}

// An owning thread object list whose instances take themselves out of it when they go (as members
// of a registry do) when the list goes; a thread list whose inner list a caller kept after
// UnlockList leaves that list to the caller, items and all.
TEST(CollectionsTeardown, ThreadWrappersLetGoOfTheirInnerCollection) {
  struct TMember : vcl::TObject {
    VCL_CLASS(TMember, vcl::TObject)
    IQvThreadObjectList<TMember>* Registry = nullptr;
    int* Freed = nullptr;
    ~TMember() override {
      ++*Freed;
      TMember* self = this;
      Registry->Remove(self);
    }
  };
  int freed = 0;
  auto registry = CFxObjectCollectionsFactory<TMember>::NewThreadObjectList(true);
  for (int i = 0; i < 5; ++i) {
    auto* m = new TMember;
    m->Registry = registry.get();
    m->Freed = &freed;
    registry->Add(m);
  }
  registry = nullptr;
  EXPECT_EQ(freed, 5);

  auto list = CFxCollectionsFactory<TIntf>::NewThreadList(dupAccept);
  list->Add(Going());
  list->Add(Going());
  IPtr<IQvList<TIntf>> kept = list->LockList();
  list->UnlockList();
  list = nullptr;
  EXPECT_EQ(kept->GetCount(), 2);
  EXPECT_EQ(TGoing::Alive, 2);
  kept = nullptr;
  EXPECT_EQ(TGoing::Alive, 0);
}

}  // namespace
}  // namespace qrl
