// Two basic collections of buckets (business::TQvBasicCollection) and the buckets a caller holds
// outside them, against a model: each collection's buckets in order, each bucket known by its
// identity and its key (its text), and the one collection that owns it, if any. A bucket added to a
// collection leaves the list of the collection that held it before, also when that is the same one
// (it then stands once, at its new place); a collection frees the buckets it deletes, removes or
// clears; a bucket the caller frees takes itself out of its collection. Importing a collection adds
// a copy of each bucket it held when the import began, also when it imports itself. After a sort
// the buckets of equal keys may stand in any order: the model checks the order and takes it over.
#include <algorithm>
#include <map>
#include <memory>

#include "ModelCheck.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "business/Contain.h"

namespace collection_model {

using namespace modelcheck;
using namespace business;
using A = const TArgs&;

// "a" and "A" differ only in case, so lookups and sorts are checked for case too. The list is
// built on first call, which comes while kCollection below is being initialised.
const std::vector<std::u16string>& Keys() {
  static const std::vector<std::u16string> values{u"a", u"b", u"A", u"c"};
  return values;
}
// AI must lie in [0, Keys().size()). The operations keep to this by using the number of keys as
// the argument's limit.
const std::u16string& KeyAt(int AI) { return Keys()[static_cast<size_t>(AI)]; }
constexpr int kIndexes = 6;  // -1 .. 4
// With 3 buckets alive, argument 7 means 7 % 3 = 1, the second of them. With more than 8 alive,
// only the 8 oldest can be picked.
constexpr int kBuckets = 8;  // a live bucket: its place among them, modulo their number
// The limit is tested before a step, not during it, so an import can pass it: 11 live buckets in
// one collection become 22 when it is imported.
constexpr int kMost = 12;    // steps that make buckets are left out beyond this many

// Between steps an identity stands in Items[c] exactly once when Owner gives c, and in neither
// list when Owner gives -1. Key, Owner and Real hold the same identities. Most operations change
// the model first and then run the real call, and the runner's Compare finds where the two part.
class TCollectionSubject : public TSubject {
 public:
  TCollectionSubject() = default;
  // The body runs before the member C is destroyed, so Owner() can still tell which buckets a
  // collection holds. Those are left alone here, as deleting them is not the caller's part.
  ~TCollectionSubject() override {
    // The caller's buckets outside the collections.
    for (auto& entry : Real)
      if (!entry.second->Owner()) delete entry.second;
  }

  TQvBasicCollection C[2];
  std::map<int, TQvBucket*> Real;  // the live buckets by identity

  // ---- the model
  std::map<int, std::u16string> Key;  // live buckets
  std::map<int, int> Owner;           // -1 the caller, else the collection
  std::vector<int> Items[2];
  // Identities are not reused, so the maps, sorted by identity, list the buckets in the order they
  // were made. Live depends on that.
  int NextId = 0;

  // Compares addresses without following them. An unknown pointer gives -1, and so does null,
  // which is how a key that is not found comes to match the model's -1.
  int Id(const TQvBucket* AB) {
    for (const auto& entry : Real)
      if (entry.second == AB) return entry.first;
    return -1;
  }
  /// A live bucket by a step's argument; -1 when there is none.
  int Live(int AArg) {
    // Also keeps the modulo below from dividing by zero. With identities 2, 5 and 9 alive,
    // argument 7 gives place 1, which is identity 5.
    if (Key.empty()) return -1;
    auto it = Key.begin();
    std::advance(it, AArg % static_cast<int>(Key.size()));
    return it->first;
  }
  // Makes the bucket in the model only, as one the caller holds. The step must also enter the real
  // one in Real, directly or through Bind, or the "Buckets:" lines will differ.
  int NewBucket(const std::u16string& AKey) {
    Key[NextId] = AKey;
    Owner[NextId] = -1;
    return NextId++;
  }
  // Items is not touched, so the identity must be taken out of its list as well. Dropping the
  // address from Real matters too: a later bucket may be allocated at the same address and would
  // pass for this one.
  void Forget(int AId) {
    Key.erase(AId);
    Owner.erase(AId);
    Real.erase(AId);
  }
  /// Takes AId out of the list of the collection that holds it.
  void Detach(int AId) {
    const int o = Owner[AId];
    if (o >= 0) std::erase(Items[o], AId);
    Owner[AId] = -1;
  }
  /// Gives the identities the model made during a step to the buckets the collection made for them.
  void Bind(int AC) {
    // Walks both lists side by side and pairs a bucket only if neither it nor the identity is
    // paired yet. After an import turns {4, 7} into {4, 7, 9, 10}, places 0 and 1 are known and 2
    // and 3 are bound. A known bucket in a wrong place is not renamed, so Compare still sees it.
    for (vcl::Integer i = 0; i < C[AC].Count() && static_cast<size_t>(i) < Items[AC].size(); ++i) {
      TQvBucket* b = C[AC].GetBucket(i);
      const int want = Items[AC][static_cast<size_t>(i)];
      if (Id(b) < 0 && !Real.count(want)) Real[want] = b;
    }
  }
  bool Valid(int AC, int AIndex) { return AIndex >= 0 && AIndex < static_cast<int>(Items[AC].size()); }
  bool Full() { return Key.size() >= kMost; }

  // AId must be live, because Key[AId] would otherwise add an empty entry to the model.
  std::string BucketText(int AId) { return "#" + std::to_string(AId) + "=" + vcl::StringToUtf8(Key[AId]); }

  // Gives five lines: two for each collection, then one for all buckets. MustRefuse relies on it
  // as well, to see that a refused call changed nothing.
  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    for (int c = 0; c < 2; ++c) {
      std::string s = "Collection " + std::to_string(c) + ":";
      for (vcl::Integer i = 0; i < C[c].Count(); ++i) {
        TQvBucket* b = C[c].GetBucket(i);
        const int id = Id(b);
        // Expected does not write "?", so a bucket the model has no identity for makes this line
        // differ.
        s += " #" + (id < 0 ? std::string("?") : std::to_string(id)) + "=" + vcl::StringToUtf8(b->GetKey());
      }
      lines.push_back(s);
      std::string keys = "ItemByKey " + std::to_string(c) + ":";
      for (const std::u16string& k : Keys()) keys += " " + std::to_string(Id(C[c].ItemByKey(k)));
      lines.push_back(keys);
    }
    std::string owners = "Buckets:";
    for (const auto& entry : Real) {
      const TQvContainer* o = entry.second->Owner();
      // An entry reads owner, place in collection 0, place in collection 1: "#3@0/2/-1" is bucket
      // 3, owned by collection 0, third there and absent from collection 1.
      owners += " #" + std::to_string(entry.first) + "@" +
                (o == &C[0]   ? "0"
                 : o == &C[1] ? "1"
                 : o          ? "?"
                              : "-") +
                "/" + std::to_string(C[0].IndexOf(entry.second)) + "/" +
                std::to_string(C[1].IndexOf(entry.second));
    }
    lines.push_back(owners);
    return lines;
  }
  // Must build its text exactly as Observe does. The last line walks Key where Observe walks Real,
  // so a bucket known to only one side shows up.
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    for (int c = 0; c < 2; ++c) {
      std::string s = "Collection " + std::to_string(c) + ":";
      for (int id : Items[c]) s += " " + BucketText(id);
      lines.push_back(s);
      std::string keys = "ItemByKey " + std::to_string(c) + ":";
      for (const std::u16string& k : Keys()) {
        int found = -1;
        // The first bucket in list order wins when keys repeat, and the comparison is exact: "A"
        // does not find "a".
        for (int id : Items[c])
          if (found < 0 && Key[id] == k) found = id;
        keys += " " + std::to_string(found);
      }
      lines.push_back(keys);
    }
    std::string owners = "Buckets:";
    for (const auto& entry : Key) {
      const int o = Owner[entry.first];
      auto place = [&](int AC) {
        auto it = std::find(Items[AC].begin(), Items[AC].end(), entry.first);
        return it == Items[AC].end() ? -1 : static_cast<int>(it - Items[AC].begin());
      };
      owners += " #" + std::to_string(entry.first) + "@" + (o < 0 ? "-" : std::to_string(o)) + "/" +
                std::to_string(place(0)) + "/" + std::to_string(place(1));
    }
    lines.push_back(owners);
    return lines;
  }
};

using S = TCollectionSubject;

std::string Coll(int AC) { return "c[" + std::to_string(AC) + "]"; }
// Prints the drawn argument, not the identity, so which bucket is meant depends on those alive at
// that step.
std::string Bucket(int AArg) { return "Live(" + std::to_string(AArg) + ")"; }

// The weights add up to 31, so AddNew, with 6, comes in about one step in five. Index arguments
// are shifted down by one in both Apply and Print, so that -1 is drawn too.
std::vector<TOperation<S>> Operations() {
  const int keys = static_cast<int>(Keys().size());
  return {
      {"AddNew",
       6,
       {2, keys},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         const int id = AS.NewBucket(KeyAt(AArgs[1]));
         AS.Items[AArgs[0]].push_back(id);
         AS.Owner[id] = AArgs[0];
         auto* b = new TQvBucket(TQvVarRec::FromUnicodeString(KeyAt(AArgs[1])));
         // Entered before Add runs, so that if Add raises, the subject's destructor still finds
         // the bucket and frees it.
         AS.Real[id] = b;
         vcl::Integer at = -1;
         AS.MustDo([&] { at = AS.C[AArgs[0]].Add(b); });
         Check<long>("the place Add gave", static_cast<long>(AS.Items[AArgs[0]].size()) - 1, at);
       },
       [](A AArgs) {
         return Coll(AArgs[0]) + ".Add(new business::TQvBucket(business::TQvVarRec::FromUnicodeString(" +
                Literal(KeyAt(AArgs[1])) + ")));";
       }},
      {"NewOutside",
       2,
       {keys},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         const int id = AS.NewBucket(KeyAt(AArgs[0]));
         AS.MustDo([&] { AS.Real[id] = new TQvBucket(TQvVarRec::FromUnicodeString(KeyAt(AArgs[0]))); });
       },
       [](A AArgs) {
         return "auto* b = new business::TQvBucket(business::TQvVarRec::FromUnicodeString(" +
                Literal(KeyAt(AArgs[0])) + "));  // held by the caller";
       }},
      {"AddExisting",
       4,
       {2, kBuckets},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[1]);
         if (id < 0) return;
         // Must come before the push, since erasing afterwards would remove the new entry as well.
         // Adding 4 to {4, 7, 9}, which already holds it, gives {7, 9, 4}, and Add must answer 2.
         AS.Detach(id);
         AS.Items[AArgs[0]].push_back(id);
         AS.Owner[id] = AArgs[0];
         vcl::Integer at = -1;
         AS.MustDo([&] { at = AS.C[AArgs[0]].Add(AS.Real[id]); });
         Check<long>("the place Add gave", static_cast<long>(AS.Items[AArgs[0]].size()) - 1, at);
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".Add(" + Bucket(AArgs[1]) + ");"; }},
      {"InsertExisting",
       3,
       {2, kIndexes, kBuckets},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[2]);
         if (id < 0) return;
         const int c = AArgs[0], at = AArgs[1] - 1;
         // The place counts in the list as it is before the bucket leaves it.
         if (at < 0 || at > static_cast<int>(AS.Items[c].size())) {
           AS.MustRefuse([&] { AS.C[c].Insert(at, AS.Real[id]); });
           return;
         }
         std::vector<int>& items = AS.Items[c];
         // The marker -2, which is no identity, holds the new place while the old entry is erased.
         // Inserting 4 at 2 in {4, 7, 9} goes through {4, 7, -2, 9} and {7, -2, 9} to {7, 4, 9}.
         items.insert(items.begin() + at, -2);
         if (AS.Owner[id] >= 0) std::erase(AS.Items[AS.Owner[id]], id);
         std::replace(items.begin(), items.end(), -2, id);
         AS.Owner[id] = c;
         AS.MustDo([&] { AS.C[c].Insert(at, AS.Real[id]); });
       },
       [](A AArgs) {
         return Coll(AArgs[0]) + ".Insert(" + std::to_string(AArgs[1] - 1) + ", " + Bucket(AArgs[2]) + ");";
       }},
      {"Delete",
       3,
       {2, kIndexes},
       [](S& AS, A AArgs) {
         const int c = AArgs[0], at = AArgs[1] - 1;
         if (!AS.Valid(c, at)) {
           AS.MustRefuse([&] { AS.C[c].Delete(at); });
           return;
         }
         // Read before the erase, because Forget needs the identity of the bucket the collection
         // is about to free.
         const int id = AS.Items[c][static_cast<size_t>(at)];
         AS.Items[c].erase(AS.Items[c].begin() + at);
         AS.Forget(id);
         AS.MustDo([&] { AS.C[c].Delete(at); });
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".Delete(" + std::to_string(AArgs[1] - 1) + ");"; }},
      {"Remove",
       2,
       {2, kBuckets},
       [](S& AS, A AArgs) {
         const int c = AArgs[0], id = AS.Live(AArgs[1]);
         if (id < 0) return;
         auto it = std::find(AS.Items[c].begin(), AS.Items[c].end(), id);
         const int place = it == AS.Items[c].end() ? -1 : static_cast<int>(it - AS.Items[c].begin());
         // Fetched before Forget drops it from Real. When the collection does not hold the bucket,
         // the call must still succeed, answer -1 and leave the bucket alive.
         TQvBucket* b = AS.Real[id];
         if (place >= 0) {
           AS.Items[c].erase(it);
           AS.Forget(id);
         }
         vcl::Integer r = -2;
         AS.MustDo([&] { r = AS.C[c].Remove(b); });
         Check<long>("what Remove answered", place, r);
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".Remove(" + Bucket(AArgs[1]) + ");"; }},
      {"FreeBucket",
       2,
       {kBuckets},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         TQvBucket* b = AS.Real[id];
         // Detach must come before Forget: once the entry is gone, Owner[id] would create a new
         // one with 0, naming the first collection.
         AS.Detach(id);
         AS.Forget(id);
         AS.MustDo([&] { delete b; });
       },
       [](A AArgs) { return "delete " + Bucket(AArgs[0]) + ";"; }},
      {"ExchangeOrMove",
       3,
       {2, 2, kIndexes, kIndexes},
       [](S& AS, A AArgs) {
         const int c = AArgs[0], a = AArgs[2] - 1, b = AArgs[3] - 1;
         auto run = [&] {
           if (AArgs[1] == 0)
             AS.C[c].Exchange(a, b);
           else
             AS.C[c].Move(a, b);
         };
         // Tested before the places are, so Move(4, 4) must succeed on a list of two, while
         // Exchange(4, 4) must be refused.
         if (AArgs[1] == 1 && a == b) {  // a move to where it stands: nothing, whatever the place
           AS.MustDo(run);
           return;
         }
         if (!AS.Valid(c, a) || !AS.Valid(c, b)) {
           AS.MustRefuse(run);
           return;
         }
         std::vector<int>& items = AS.Items[c];
         if (AArgs[1] == 0) {
           std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
         } else {
           const int moved = items[static_cast<size_t>(a)];
           // The target place counts in the list after the bucket has left it: Move(0, 2) on {4,
           // 7, 9} gives {7, 9, 4}. A target equal to the size is refused above, unlike in Insert.
           items.erase(items.begin() + a);
           items.insert(items.begin() + b, moved);
         }
         AS.MustDo(run);
       },
       [](A AArgs) {
         return Coll(AArgs[0]) + (AArgs[1] == 0 ? ".Exchange(" : ".Move(") + std::to_string(AArgs[2] - 1) +
                ", " + std::to_string(AArgs[3] - 1) + ");";
       }},
      {"Clear",
       1,
       {2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         const std::vector<int> gone = AS.Items[c];
         AS.Items[c].clear();
         for (int id : gone) AS.Forget(id);
         AS.MustDo([&] { AS.C[c].Clear(); });
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".Clear();"; }},
      {"Sort",
       1,
       {2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         // The real sort runs first here, because the model cannot foretell the order of equal
         // keys.
         AS.MustDo([&] { AS.C[c].Sort(); });
         std::vector<int> real;
         for (vcl::Integer i = 0; i < AS.C[c].Count(); ++i) real.push_back(AS.Id(AS.C[c].GetBucket(i)));
         for (size_t i = 1; i < real.size(); ++i)
           if (vcl::AnsiCompareStr(AS.Key[real[i - 1]], AS.Key[real[i]]) > 0) Mismatch("not sorted", "");
         // Sorted copies are compared, so a lost, doubled or foreign bucket is found whatever the
         // order.
         std::vector<int> a = AS.Items[c], b = real;
         std::sort(a.begin(), a.end());
         std::sort(b.begin(), b.end());
         if (a != b) Mismatch("buckets changed by the sort", "");
         AS.Items[c] = real;
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".Sort();"; }},
      {"Import",
       2,
       {2, 2},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         const int to = AArgs[0], from = AArgs[1];
         // A copy, because when a collection imports itself the loop below appends to the very
         // list it would be walking.
         const std::vector<int> copied = AS.Items[from];
         for (int id : copied) {
           const int copy = AS.NewBucket(AS.Key[id]);
           AS.Items[to].push_back(copy);
           AS.Owner[copy] = to;
         }
         AS.MustDo([&] { AS.C[to].ImportContainer(&AS.C[from]); });
         // The import made the real copies itself, so their addresses can be paired with the new
         // identities only now.
         AS.Bind(to);
       },
       [](A AArgs) { return Coll(AArgs[0]) + ".ImportContainer(&" + Coll(AArgs[1]) + ");"; }},
      {"Clone",
       1,
       {2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         // The clone and its buckets live only within this step and are not entered in Real, so
         // the model stays as it was.
         std::unique_ptr<TQvCollection> clone;
         AS.MustDo([&] { clone.reset(AS.C[c].Clone()); });
         std::string want, got;
         for (int id : AS.Items[c]) want += vcl::StringToUtf8(AS.Key[id]) + " ";
         for (vcl::Integer i = 0; i < clone->Count(); ++i) {
           TQvBucket* b = clone->GetBucket(i);
           got += vcl::StringToUtf8(b->GetKey()) + " ";
           // A clone's bucket must be a new one, unknown to Real, and must name the clone as its
           // owner.
           if (AS.Id(b) >= 0 || b->Owner() != clone.get())
             Mismatch("the clone shares or misplaces a bucket", "");
         }
         Check<std::string>("the clone", want, got);
       },
       [](A AArgs) { return "delete " + Coll(AArgs[0]) + ".Clone();  // compared with the model"; }},
      {"FirstLast",
       1,
       {2, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         auto run = [&] { return AArgs[1] == 0 ? AS.C[c].First() : AS.C[c].Last(); };
         // On an empty collection both calls must raise; returning null would fail the check.
         if (AS.Items[c].empty()) {
           AS.MustRefuse([&] { run(); });
           return;
         }
         TQvBucket* b = nullptr;
         AS.MustDo([&] { b = run(); });
         Check<int>("First or Last", AArgs[1] == 0 ? AS.Items[c].front() : AS.Items[c].back(), AS.Id(b));
       },
       [](A AArgs) { return Coll(AArgs[0]) + (AArgs[1] == 0 ? ".First();" : ".Last();"); }},
  };
}

const char* const kPreamble =
    "business::TQvBasicCollection c[2];\n"
    "// Live(k): the k-th of the buckets alive (in the order they were made), k modulo their number";

// The replay runs seeds 1 to 300, each drawing a sequence of 1 to 40 steps.
const TRegistration kCollection{
    MakeCheck<TCollectionSubject>("collection", 300, 40, kPreamble, Operations())};

}  // namespace collection_model
