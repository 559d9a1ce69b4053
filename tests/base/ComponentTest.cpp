#include "base/Component.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Utf.h"

using namespace vcl;

namespace {

// A component that writes what happens to it into a shared journal.
class TProbe : public TComponent {
  VCL_CLASS(TProbe, TComponent)
 public:
  TProbe(TComponent* AOwner, std::string AName, std::vector<std::string>& AJournal)
      : TComponent(AOwner), FTag(std::move(AName)), FJournal(AJournal) {}
  ~TProbe() override { FJournal.push_back("destroy " + FTag); }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    std::string what = AComponent ? StringToUtf8(AComponent->ClassName()) : "nil";
    if (auto* probe = dynamic_cast<TProbe*>(AComponent)) what = probe->FTag;
    FJournal.push_back(FTag + (Operation == opInsert ? " +" : " -") + what);
    TComponent::Notification(AComponent, Operation);
  }
  std::string FTag;

 private:
  std::vector<std::string>& FJournal;
};

using Journal = std::vector<std::string>;

TEST(Component, OwnerFreesItsComponentsLastFirstAndTellsNobodyOfEach) {
  Journal j;
  auto* owner = new TProbe(nullptr, "owner", j);
  auto* a = new TProbe(owner, "a", j);
  new TProbe(owner, "b", j);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(owner->IndexOfComponent(a), 0);
  EXPECT_THROW(owner->Components(2), EListError);
  EXPECT_EQ(j, (Journal{"owner +TComponent", "owner +TComponent", "a +TComponent"}))
      << "an insertion is heard by the owner and all it owns; a component inserted by its "
         "constructor is still only a TComponent then";
  auto* late = new TProbe(nullptr, "late", j);
  j.clear();
  owner->InsertComponent(late);
  EXPECT_EQ(j, (Journal{"owner +late", "late +late", "b +late", "a +late"})) << "owned ones hear last-first";
  owner->RemoveComponent(late);
  late->Free();
  j.clear();
  owner->Free();
  EXPECT_EQ(j, (Journal{"destroy b", "destroy a", "destroy owner"}));
}

// A component that a sibling (or anyone) asked to hear of is taken out with the notification as
// its owner frees it, so a sibling made before it, which goes later, keeps no freed pointer.
TEST(Component, AnOwnerFreeingAComponentThatASiblingWatchesTellsTheSibling) {
  Journal j;
  auto* owner = new TProbe(nullptr, "owner", j);
  auto* a = new TProbe(owner, "a", j);
  auto* b = new TProbe(owner, "b", j);
  new TProbe(owner, "c", j);
  b->FreeNotification(a);
  j.clear();
  owner->Free();
  EXPECT_EQ(j, (Journal{"destroy c", "owner -b", "b -b", "a -b", "destroy b", "destroy a", "destroy owner"}));
}

// A watched sibling that goes first, taken out with its notification, leaves the other watched one
// marked: its watcher hears of it as well.
TEST(Component, AnOwnerFreeingTwoWatchedSiblingsTellsTheWatcherOfBoth) {
  Journal j;
  auto* owner = new TProbe(nullptr, "owner", j);
  auto* a = new TProbe(owner, "a", j);
  auto* b = new TProbe(owner, "b", j);
  auto* c = new TProbe(owner, "c", j);
  b->FreeNotification(a);
  c->FreeNotification(a);
  j.clear();
  owner->Free();
  EXPECT_EQ(j, (Journal{"owner -c", "c -c", "b -c", "a -c", "destroy c", "owner -b", "b -b", "a -b", "destroy b",
                        "destroy a", "destroy owner"}));
}

// A sibling's request to hear of a component outlasts an outsider that asked too and let go (a
// watch while a handler runs, say): the owner still tells the sibling as it frees the component.
TEST(Component, AnOutsiderLettingGoLeavesASiblingsRequestStanding) {
  struct Row {
    const char* how;
    // Lets the outsider (which asked to hear of AWatched) go; answers whether it freed it.
    std::function<bool(TProbe* AWatched, TProbe* AOutsider)> letGo;
  };
  const Row rows[] = {
      {"removal", [](TProbe* AWatched, TProbe* AOutsider) { return AWatched->RemoveFreeNotification(AOutsider), false; }},
      {"removal from the other side", [](TProbe* AWatched, TProbe* AOutsider) { return AOutsider->RemoveFreeNotification(AWatched), false; }},
      {"outsider freed", [](TProbe*, TProbe* AOutsider) { return AOutsider->Free(), true; }},
      {"a watch that ends", [](TProbe* AWatched, TProbe* AOutsider) {
         AOutsider->Free();
         EXPECT_TRUE(vcl::Survives(AWatched, [] {}));
         return true;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    Journal j;
    auto* owner = new TProbe(nullptr, "owner", j);
    auto* a = new TProbe(owner, "a", j);
    auto* b = new TProbe(owner, "b", j);
    b->FreeNotification(a);
    auto* outsider = new TProbe(nullptr, "outsider", j);
    b->FreeNotification(outsider);
    if (!row.letGo(b, outsider)) outsider->Free();
    j.clear();
    owner->Free();
    EXPECT_EQ(j, (Journal{"owner -b", "b -b", "a -b", "destroy b", "destroy a", "destroy owner"}));
  }
}

TEST(Component, FreeingAnOwnedComponentTellsItsOwnerAndSiblings) {
  Journal j;
  auto* owner = new TProbe(nullptr, "owner", j);
  auto* a = new TProbe(owner, "a", j);
  auto* b = new TProbe(owner, "b", j);
  j.clear();
  a->Free();
  EXPECT_EQ(j, (Journal{"owner -a", "b -a", "a -a", "destroy a"}))
      << "Free tells the owner and all it owns while the component is whole";
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  j.clear();
  owner->RemoveComponent(b);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 0);
  owner->Free();
  b->Free();
}

TEST(Component, FreeNotificationIsMutualAndHeardWhileTheDyingObjectIsWhole) {
  Journal j;
  auto* watched = new TProbe(nullptr, "watched", j);
  auto* watcher = new TProbe(nullptr, "watcher", j);
  watched->FreeNotification(watcher);
  watched->FreeNotification(watcher);  // linked once
  EXPECT_NE(watched->ComponentState() & csFreeNotification, 0);
  watched->Free();
  EXPECT_EQ(j, (Journal{"watcher -watched", "destroy watched"}))
      << "Free tells the watcher before the destructors run";
  j.clear();
  watcher->Free();
  EXPECT_EQ(j, (Journal{"destroy watcher"})) << "the link went both ways with the watched one";

  // The other direction, and an explicit removal of the link.
  auto* x = new TProbe(nullptr, "x", j);
  auto* y = new TProbe(nullptr, "y", j);
  auto* z = new TProbe(nullptr, "z", j);
  x->FreeNotification(y);
  x->FreeNotification(z);
  x->RemoveFreeNotification(z);
  j.clear();
  y->Free();
  EXPECT_EQ(j, (Journal{"x -y", "destroy y"})) << "x hears of y: the link is mutual";
  j.clear();
  x->Free();
  z->Free();
  EXPECT_EQ(j, (Journal{"destroy x", "destroy z"}));
}

// A probe whose destructor asks a watch about itself, as cleanup code run by a destructor may.
class TSelfAsking : public TProbe {
 public:
  using TProbe::TProbe;
  ~TSelfAsking() override {
    const TComponentWatch<TComponent> self(this);
    AnsweredInDestructor = self.Get();
  }
  inline static TComponent* AnsweredInDestructor = nullptr;
};

TEST(ComponentWatch, WatchesMadeAndDroppedInAnyOrderAllHearTheComponentGoBeforeItsWatchers) {
  Journal j;
  auto* watched = new TSelfAsking(nullptr, "watched", j);
  auto* other = new TProbe(nullptr, "other", j);
  auto a = std::make_unique<TComponentWatch<TProbe>>(watched);
  auto b = std::make_unique<TComponentWatch<TProbe>>(watched);
  auto c = std::make_unique<TComponentWatch<TProbe>>(watched);
  b.reset();  // from the middle of the list
  TComponentWatch<TProbe> moved(other);
  moved.Set(watched);  // taken over from another component
  moved.Set(watched);  // set twice: still one place
  EXPECT_EQ(c->Get(), watched);
  a.reset();  // the oldest
  EXPECT_EQ(moved.Get(), watched);
  EXPECT_EQ(c->Get(), watched);

  // A watcher that hears of the component's going finds the watches already cleared.
  struct TAsker : TProbe {
    using TProbe::TProbe;
    const TComponentWatch<TProbe>* Watch = nullptr;
    bool SawCleared = false;
    void Notification(TComponent* AComponent, TOperation Operation) override {
      if (Operation == opRemove) SawCleared = !*Watch;
      TProbe::Notification(AComponent, Operation);
    }
  };
  auto* asker = new TAsker(nullptr, "asker", j);
  asker->Watch = c.get();
  watched->FreeNotification(asker);
  watched->Free();
  EXPECT_FALSE(*c);
  EXPECT_EQ(moved.Get(), nullptr);
  EXPECT_TRUE(asker->SawCleared);
  EXPECT_EQ(TSelfAsking::AnsweredInDestructor, watched) << "a watch made by a destructor still finds it whole";

  // Watches of a freed component neither unlink from it nor answer it again.
  moved.Set(nullptr);
  c.reset();
  EXPECT_EQ(moved.Get(), nullptr);
  moved.Set(other);
  EXPECT_EQ(moved.Get(), other);
  asker->Free();
  other->Free();
  EXPECT_EQ(moved.Get(), nullptr);
}

TEST(Component, AComponentWatchedByManyTellsTheWatchersLeftNewestFirst) {
  // Long link lists are indexed: links made, dropped from the middle, dropped by freeing the
  // watcher, made again after the gaps were closed, and linked twice; the order stays the order
  // of linking.
  Journal j;
  auto* watched = new TProbe(nullptr, "watched", j);
  std::vector<TProbe*> watchers;
  for (int i = 0; i < 100; ++i) {
    watchers.push_back(new TProbe(nullptr, "w" + std::to_string(i), j));
    watched->FreeNotification(watchers.back());
  }
  std::vector<bool> linked(100, true);
  for (int i = 5; i < 95; ++i)
    if (i % 5 != 0) {
      watched->RemoveFreeNotification(watchers[static_cast<size_t>(i)]);
      linked[static_cast<size_t>(i)] = false;
    }
  for (int i : {3, 97}) {
    watchers[static_cast<size_t>(i)]->Free();
    watchers[static_cast<size_t>(i)] = nullptr;
    linked[static_cast<size_t>(i)] = false;
  }
  // Made again: these come last now; linking one that is linked (w0) changes nothing.
  for (int i : {7, 8, 0}) {
    watched->FreeNotification(watchers[static_cast<size_t>(i)]);
    watched->FreeNotification(watchers[static_cast<size_t>(i)]);
  }
  Journal expected;
  for (int i : {8, 7}) expected.push_back("w" + std::to_string(i) + " -watched");
  for (int i = 99; i >= 0; --i)
    if (linked[static_cast<size_t>(i)]) expected.push_back("w" + std::to_string(i) + " -watched");
  expected.push_back("destroy watched");
  j.clear();
  watched->Free();
  EXPECT_EQ(j, expected);
  // Every watcher's own list is empty again: freeing them tells nobody.
  j.clear();
  Journal destroyed;
  for (TProbe* w : watchers)
    if (w) {
      destroyed.push_back("destroy " + w->FTag);
      EXPECT_EQ(w->ComponentState() & csFreeNotification, 0) << w->FTag;
      w->Free();
    }
  EXPECT_EQ(j, destroyed);
}

TEST(Component, ComponentsOfOneOwnerNeedNoLinkAndAPlainDeleteStillTells) {
  Journal j;
  auto* owner = new TProbe(nullptr, "owner", j);
  auto* a = new TProbe(owner, "a", j);
  auto* b = new TProbe(owner, "b", j);
  a->FreeNotification(b);
  EXPECT_EQ(a->ComponentState() & csFreeNotification, csFreeNotification);
  j.clear();
  delete a;  // not through Free: the base destructor tells the others
  EXPECT_EQ(j, (Journal{"destroy a", "owner -TComponent", "b -TComponent"}))
      << "b hears once, through the owner";
  owner->Free();
  (void)b;
}

TEST(Component, OwnershipMovesAndCannotLoop) {
  Journal j;
  auto* first = new TProbe(nullptr, "first", j);
  auto* second = new TProbe(nullptr, "second", j);
  auto* c = new TProbe(first, "c", j);
  second->InsertComponent(c);
  EXPECT_EQ(c->Owner(), second);
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_THROW(c->InsertComponent(second), EInvalidOperation);
  EXPECT_THROW(c->InsertComponent(c), EInvalidOperation);
  first->Free();
  j.clear();
  second->Free();
  EXPECT_EQ(j, (Journal{"destroy c", "destroy second"}));
}

class TItem : public TCollectionItem {
 public:
  TItem(TCollection* ACollection, int& ACount) : TCollectionItem(ACollection), FCount(ACount) { ++FCount; }
  ~TItem() override { --FCount; }

 private:
  int& FCount;
};

TEST(Collection, OwnsItsItemsAndAnItemLeavesWhenFreed) {
  int alive = 0;
  auto* c = new TCollection;
  auto* a = new TItem(c, alive);
  auto* b = new TItem(c, alive);
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(b->Index(), 1);
  delete a;
  EXPECT_EQ(c->Count(), 1);
  EXPECT_EQ(b->Index(), 0);
  b->SetCollection(nullptr);
  EXPECT_EQ(c->Count(), 0);
  EXPECT_EQ(b->Index(), -1);
  b->SetCollection(c);
  new TItem(c, alive);
  delete c;
  EXPECT_EQ(alive, 0);
}

}  // namespace
