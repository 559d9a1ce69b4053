#include "runtime/QvManagedCache.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/SysUtils.h"
#include "base/Utf.h"

namespace qrl {
namespace {

using vcl::String;

// A cache on a clock the test moves by hand.
class TTestCache : public TQvManagedCache<String, int> {
 public:
  using TQvManagedCache::TQvManagedCache;
  vcl::UInt64 Now = 1000000;

 protected:
  vcl::UInt64 TickCount64() override { return Now; }
};

class ManagedCacheTest : public ::testing::Test {
 protected:
  vcl::IPtr<TTestCache> Make(int AMaxAge, int AMaxItems) { return vcl::New<TTestCache>(AMaxAge, AMaxItems); }

  static std::string Keys(TTestCache& AC) {
    std::string r;
    const auto all = AC.GetAllItems();
    for (const auto& pair : all) {
      if (!r.empty()) r += ",";
      r += vcl::StringToUtf8(pair.Key) + "=" + std::to_string(pair.Value);
    }
    return r;
  }
};

TEST_F(ManagedCacheTest, CountLimitForgetsTheLeastRecentlyUsed) {
  auto c = Make(0, 2);
  c->Add(u"a", 1);
  c->Add(u"b", 2);
  int v = 0;
  ASSERT_TRUE(c->Find(u"a", v));
  EXPECT_EQ(v, 1);
  c->Add(u"c", 3);
  EXPECT_FALSE(c->Find(u"b", v));
  EXPECT_EQ(Keys(*c), "a=1,c=3");
  EXPECT_EQ(c->GetCount(), 2);
  // Finding the youngest changes nothing.
  ASSERT_TRUE(c->Find(u"c", v));
  EXPECT_EQ(Keys(*c), "a=1,c=3");
}

TEST_F(ManagedCacheTest, AgeLimitForgetsBeforeTheLookup) {
  auto c = Make(1000, -1);
  c->Add(u"a", 1);
  c->Now += 600;
  c->Add(u"b", 2);
  int v = 0;
  c->Now += 500;  // a is 1100 ms old, b 500 ms
  ASSERT_TRUE(c->Find(u"b", v));
  EXPECT_EQ(Keys(*c), "b=2");
  c->Now += 400;  // exactly 900: not greater than 1000
  ASSERT_TRUE(c->Find(u"b", v));  // a lookup does not refresh the age
  c->Now += 100;
  ASSERT_TRUE(c->Find(u"b", v));  // 1000: not greater
  c->Now += 1;
  v = 42;
  EXPECT_FALSE(c->Find(u"b", v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(c->GetCount(), 0);
}

TEST_F(ManagedCacheTest, ReplacingAValueKeepsItsAgeAndPlace) {
  auto c = Make(1000, -1);
  c->Add(u"a", 1);
  c->Now += 10;
  c->Add(u"b", 2);
  c->Add(u"a", 11);  // replaces the value; a keeps its age and place
  EXPECT_EQ(Keys(*c), "a=11,b=2");
  c->Now += 995;     // a 1005 ms old, b 995 ms
  int v = 0;
  EXPECT_FALSE(c->Find(u"a", v));
  EXPECT_EQ(Keys(*c), "b=2");
}

TEST_F(ManagedCacheTest, BothLimits) {
  auto c = Make(1000, 2);
  c->Add(u"a", 1);
  c->Add(u"b", 2);
  int v = 0;
  ASSERT_TRUE(c->Find(u"a", v));  // with an age limit a lookup does not reorder
  c->Add(u"c", 3);
  EXPECT_EQ(Keys(*c), "b=2,c=3");
  c->Now += 2000;
  c->Add(u"d", 4);
  EXPECT_EQ(Keys(*c), "d=4");
}

TEST_F(ManagedCacheTest, ZeroItemsKeepsNothing) {
  auto c = Make(0, 0);
  c->Add(u"a", 1);
  EXPECT_EQ(c->GetCount(), 0);
  int v = 0;
  EXPECT_FALSE(c->Find(u"a", v));
}

TEST_F(ManagedCacheTest, NoLimits) {
  auto c = Make(0, -1);
  for (int i = 0; i < 100; ++i) c->Add(vcl::Utf8ToString(std::to_string(i)), i);
  c->Now += 1000000;
  int v = 0;
  ASSERT_TRUE(c->Find(u"0", v));
  EXPECT_EQ(c->GetCount(), 100);
  EXPECT_EQ(c->GetAllItems()[0].Key, u"0");  // no reordering without a count limit
}

TEST_F(ManagedCacheTest, RuleChangesTakeEffectAtTheNextAddOrFind) {
  auto c = Make(0, -1);
  for (const char16_t* k : {u"a", u"b", u"c"}) c->Add(k, 0);
  TQvManagedCacheForgetWhen rule;
  rule.AgeGreater = 0;
  rule.MaxItems = 1;
  c->SetForgetWhen(&rule);
  EXPECT_EQ(c->GetCount(), 3);
  EXPECT_EQ(c->GetForgetWhen()->MaxItems, 1);
  int v = 0;
  EXPECT_TRUE(c->Find(u"c", v));
  EXPECT_EQ(c->GetCount(), 1);
  c->SetForgetWhen(nullptr);  // changes nothing
  EXPECT_EQ(c->GetForgetWhen()->MaxItems, 1);
  c->GetForgetWhen()->MaxItems = -1;  // the caller may change the cache's own rule
  c->Add(u"d", 0);
  EXPECT_EQ(c->GetCount(), 2);
}

// The rule a cache forgets by, as its callers ask it: an age limit of 0 never outdates, a negative
// count limit is unlimited and never overloaded; each limit is exceeded only past its value.
TEST_F(ManagedCacheTest, TheRuleAnswersWhetherAnEntryIsOutdatedAndTheCacheOverloaded) {
  struct TCase {
    int AgeGreater, MaxItems;
    vcl::UInt64 Age;
    int Count;
    bool Unlimited, Outdated, Overloaded;
  } cases[] = {
      {0, -1, 1000000, 1000000, true, false, false},  // no limits at all
      {1000, -1, 1000, 5, true, false, false},        // exactly at the age limit
      {1000, -1, 1001, 5, true, true, false},
      {-5, 2, 1000000, 2, false, false, false},       // a negative age is no limit; 2 of 2 fits
      {0, 2, 0, 3, false, false, true},
      {0, 0, 0, 1, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.AgeGreater) + "/" + std::to_string(c.MaxItems));
    auto cache = Make(c.AgeGreater, c.MaxItems);
    const TQvManagedCacheForgetWhen& rule = *cache->GetForgetWhen();
    EXPECT_EQ(rule.Unlimited(), c.Unlimited);
    EXPECT_EQ(rule.IsOutdated(c.Age), c.Outdated);
    EXPECT_EQ(rule.IsOverloaded(c.Count), c.Overloaded);
  }
}

TEST_F(ManagedCacheTest, AssignAddsUnderTheTargetsRule) {
  auto source = Make(0, -1);
  source->Add(u"a", 1);
  source->Add(u"b", 2);
  source->Add(u"c", 3);
  auto target = Make(0, 2);
  target->Add(u"x", 9);
  target->Assign(vcl::IPtr<IQvManagedCache<String, int>>(source.get()));
  EXPECT_EQ(Keys(*target), "b=2,c=3");
  EXPECT_EQ(target->GetForgetWhen()->MaxItems, 2);
  EXPECT_EQ(Keys(*source), "a=1,b=2,c=3");
  target->Assign(nullptr);
  EXPECT_EQ(target->GetCount(), 0);
}

TEST_F(ManagedCacheTest, AssignFromItselfKeepsTheEntries) {
  auto c = Make(0, 2);
  c->Add(u"a", 1);
  c->Add(u"b", 2);
  c->Assign(vcl::IPtr<IQvManagedCache<String, int>>(c.get()));
  EXPECT_EQ(Keys(*c), "a=1,b=2");
  EXPECT_EQ(c->GetCount(), 2);
}

TEST_F(ManagedCacheTest, RemoveAndClearReleaseTheValues) {
  struct TValue : vcl::TInterfacedObject {};
  auto c = vcl::New<TQvManagedCache<int, vcl::IPtr<vcl::IInterface>>>(0, -1);
  vcl::IPtr<vcl::IInterface> v1 = vcl::New<TValue>(), v2 = vcl::New<TValue>(), v3 = vcl::New<TValue>();
  c->Add(1, v1);
  c->Add(2, v2);
  c->Add(3, v3);
  c->Remove(2);
  c->Remove(7);  // absent: nothing
  EXPECT_EQ(c->GetCount(), 2);
  vcl::IPtr<vcl::IInterface> found;
  EXPECT_FALSE(c->Find(2, found));
  ASSERT_TRUE(c->Find(3, found));
  EXPECT_EQ(found.get(), v3.get());
  found = nullptr;
  c->Clear();
  EXPECT_EQ(c->GetCount(), 0);
  EXPECT_TRUE(c->GetAllItems().empty());
  // The cache held references: the values live on only through the test's own.
  c->Add(4, v1);
  c = nullptr;  // the destructor releases the rest
}

// The value a lookup or an add lets go of (the caller's old value, the replaced value) may be the
// last reference to an object whose going changes the cache: the step is done before it goes.
TEST_F(ManagedCacheTest, AValueWhoseGoingChangesTheCacheFindsTheStepDone) {
  using TValue = TPair<vcl::IPtr<vcl::IInterface>, vcl::IPtr<vcl::IInterface>>;  // a record of two interfaces
  using TCache = vcl::IPtr<TQvManagedCache<String, TValue>>;
  struct TGoing : vcl::TInterfacedObject {
    std::function<void()> OnGone;
    ~TGoing() override {
      if (OnGone) OnGone();
    }
  };
  const auto going = [](std::function<void()> AOnGone) {
    vcl::IPtr<TGoing> o = vcl::New<TGoing>();
    o->OnGone = std::move(AOnGone);
    return TValue(vcl::IPtr<vcl::IInterface>(o), nullptr);
  };
  const auto keys = [](TQvManagedCache<String, TValue>& AC) {
    std::string r;
    for (const auto& pair : AC.GetAllItems()) r += vcl::StringToUtf8(pair.Key);
    return r;
  };
  {  // a lookup into a variable whose old value removes the entry found
    TCache c = vcl::New<TQvManagedCache<String, TValue>>(0, 10);
    c->Add(u"a", TValue());
    c->Add(u"b", TValue());
    TValue found = going([&c] { c->Remove(u"a"); });
    EXPECT_TRUE(c->Find(u"a", found));
    EXPECT_EQ(found.Key, nullptr);
    EXPECT_EQ(keys(*c), "b");
  }
  {  // a replaced value whose going removes its own entry and adds another
    TCache c = vcl::New<TQvManagedCache<String, TValue>>(0, 10);
    c->Add(u"a", going([&c] {
             c->Remove(u"a");
             c->Add(u"c", TValue());
           }));
    c->Add(u"b", TValue());
    c->Add(u"a", TValue());
    EXPECT_EQ(keys(*c), "bc");
  }
}

// An entry the cache forgets, removes or drops may hold the last reference to the cache itself (an
// object kept alive only by the cache and owning it), or its going may add to the cache while the
// cache is destroyed: the cache finishes its step without reaching freed memory, and an entry added
// while it goes goes with it.
TEST_F(ManagedCacheTest, AnEntryWhoseGoingTakesTheCacheWithItOrAddsToIt) {
  using TCache = TQvManagedCache<String, vcl::IPtr<vcl::IInterface>>;
  struct TOwner : vcl::TInterfacedObject {
    vcl::IPtr<TCache> Cache;
    std::function<void()> OnGone;
    ~TOwner() override {
      if (OnGone) OnGone();
    }
  };
  // The owner of a cache lives only in its own cache, and the cache only in its owner.
  const auto owned = [](int AMaxItems) {
    vcl::IPtr<TOwner> owner = vcl::New<TOwner>();
    vcl::IPtr<TCache> cache = vcl::New<TCache>(0, AMaxItems);
    owner->Cache = cache;
    cache->Add(u"owner", vcl::IPtr<vcl::IInterface>(owner));
    return cache.get();
  };
  struct TCase {
    const char* What;
    std::function<void(TCache*)> Step;
  };
  const TCase cases[] = {
      {"an add over the count limit forgets the owner", [](TCache* AC) { AC->Add(u"x", nullptr); }},
      {"a lookup after the limit was lowered forgets it",
       [](TCache* AC) {
         AC->GetForgetWhen()->MaxItems = 0;
         vcl::IPtr<vcl::IInterface> v;
         EXPECT_FALSE(AC->Find(u"x", v));
       }},
      {"removing it", [](TCache* AC) { AC->Remove(u"owner"); }},
      {"emptying the cache", [](TCache* AC) { AC->Clear(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Step(owned(1));  // the cache goes with its owner; the step must not reach it afterwards
  }
  {  // a value whose going adds an entry while the cache is destroyed leaves nothing behind
    vcl::IPtr<TCache> c = vcl::New<TCache>(0, -1);
    TCache* raw = c.get();
    vcl::IPtr<TOwner> v = vcl::New<TOwner>();
    v->OnGone = [raw] { raw->Add(u"late", nullptr); };
    c->Add(u"v", vcl::IPtr<vcl::IInterface>(v));
    v = nullptr;
    c = nullptr;
  }
}

TEST_F(ManagedCacheTest, TheComparerDecidesWhichKeysAreTheSame) {
  auto comparer = TEqualityComparer<String>::Construct(
      [](const String& AA, const String& AB) { return vcl::SameText(AA, AB); },
      [](const String& AV) { return static_cast<vcl::Integer>(DefaultHash(vcl::UpperCase(AV))); });
  auto c = vcl::New<TQvManagedCache<String, int>>(0, -1, comparer);
  c->Add(u"Abc", 1);
  c->Add(u"ABC", 2);  // the same key: only the value changes
  int v = 0;
  ASSERT_TRUE(c->Find(u"aBc", v));
  EXPECT_EQ(v, 2);
  EXPECT_EQ(c->GetCount(), 1);
  EXPECT_EQ(c->GetAllItems()[0].Key, u"Abc");
}

TEST_F(ManagedCacheTest, InterfacesAreFoundByTheirInstanceIdentifiers) {
  vcl::IPtr<IQvManagedCache<String, int>> c = vcl::New<TQvManagedCache<String, int>>(0, 5);
  EXPECT_TRUE((vcl::Supports<IQvManagedCacheItems<String, int>>(c)));
  EXPECT_FALSE((vcl::Supports<IQvManagedCache<String, double>>(c)));
  EXPECT_NE((IQvManagedCache<String, int>::IID), (IQvManagedCache<String, double>::IID));
}

}  // namespace
}  // namespace qrl
