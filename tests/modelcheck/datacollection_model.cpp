// Two data collections (business::TQvDataCollection) and the items a caller holds outside them,
// against a model: each collection's items in order, each item known by its identity, its integer
// key and its group key, the collection that owns it, whether it still lives, and the group numbers
// of a grouped collection. A sorted collection puts an item before the equal keys it holds (after
// them in none), also when the item says that its key changed; an item added to a collection leaves
// the one that held it before (the same one included); a collection frees the items it owns as it
// deletes them; an item the caller frees takes itself out. The first collection's OnDeleteDataItem
// may hand the item being deleted to the second collection (an undo list) or delete the first item
// of its own collection as well. After a sort the items of equal keys may stand in any order: the
// model checks the order and takes it over.
#include <algorithm>
#include <map>
#include <memory>

#include "ModelCheck.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "business/DataCollections.h"

namespace datacollection_model {

using namespace modelcheck;
using namespace business;
using A = const TArgs&;

// Keys compared as numbers: "10" after "9", "-1" first.
constexpr int kKeyValues[] = {-1, 0, 2, 9, 10};
// Steps pass a place in kKeyValues, not the key itself: argument 3 means key 9. This count must
// follow the length of that array.
constexpr int kKeys = 5;
constexpr int kGroups = 3;
constexpr int kIndexes = 6;  // -1 .. 4
constexpr int kItems = 8;    // a live item: its place among them, modulo their number
// Bulk sets Made to this limit, so it runs at most once and neither it nor New makes items
// afterwards. With 13 New steps before it, 313 items can have been made.
constexpr int kMost = 14;    // single items made at most
constexpr int kBulk = 300;   // items a bulk addition makes: more than one block of the positional store

// Both texts are built from the fields on each call, so writing Key or Group changes the answer at
// once. The collection is told separately through NotifyCollection, as ChangeKey and ChangeGroup
// do.
class TKeyItem : public TQvDataItem {
 public:
  TKeyItem(int AKey, int AGroup) : Key(AKey), Group(AGroup) {}
  int Key;
  int Group;
  vcl::String GetKey() override { return vcl::Utf8ToString(std::to_string(Key)); }
  vcl::String GetGroupKey() override { return vcl::Utf8ToString(std::to_string(Group)); }
};

// Holds the real collections and their model side by side. A step changes both, then Observe and
// Expected describe each side in the same text form. Items are named by ids that are not used
// again, so a freed item cannot be mistaken for a later one.
class TDataCollectionSubject : public TSubject {
 public:
  TDataCollectionSubject() {
    for (int c = 0; c < 2; ++c) MakeCollection(c);
  }
  // The collections go first and free the items they own. What remains for this destructor are the
  // items the model gives to the caller; deleting the others here would free them twice.
  ~TDataCollectionSubject() override {
    Coll[0] = nullptr;
    Coll[1] = nullptr;
    for (auto& entry : Real)
      if (Owner[entry.first] < 0) delete entry.second;
  }

  vcl::IPtr<TQvDataCollection> Coll[2];
  // Plain pointers, valid only while the item lives: Free drops the entry, so a step that still
  // needs the pointer copies it before the model frees the item.
  std::map<int, TKeyItem*> Real;        // the live items by identity
  // Entries stay after their item dies, which lets Observe and Exists check that an old bookmark
  // no longer leads to an item.
  std::map<int, vcl::TBytes> Bookmark;  // every item ever made
  // Read by OnDelete and by ModelDeleteAt, so one SetHandler step switches the real and the
  // modelled behaviour together.
  int Handler = 0;  // the first collection's OnDeleteDataItem: 0 none, 1 undo, 2 first too
  bool InHandler = false;

  // ---- the model
  std::map<int, int> Key, Group;  // live items
  std::map<int, int> Owner;       // -1 the caller, else the collection
  std::vector<int> Items[2];
  bool Sorted[2] = {false, false};
  bool Descending[2] = {false, false};
  bool Grouped[2] = {false, false};
  int NextId = 0;
  int Made = 0;

  // Used for the first collections and again by Renew, where the assignment lets go of the old
  // collection. The model's flags and items are not touched here; Renew resets them itself.
  void MakeCollection(int AC) {
    Coll[AC] = vcl::New<TQvDataCollection>(nullptr);
    // As integers the keys sort as Before compares them; as text "10" would come before "9" and
    // the model would disagree.
    Coll[AC]->SetKeyDataType(qrl::ktInteger);
    Coll[AC]->SetGroupKeyName(u"G");
    if (AC == 0)
      Coll[AC]->SetOnDeleteDataItem(TQvDataItemNotifyEvent(this, &TDataCollectionSubject::OnDelete));
  }
  IQvCustomDataCollection* Intf(int AC) { return Coll[AC].get(); }

  // The real side of the handler; ModelDeleteAt holds the same two cases and must change with it.
  void OnDelete(TQvDataItem* AItem) {
    // The calls below can delete from the first collection and so raise the event again. The flag
    // limits the handler to one level, as InModelHandler does in the model.
    if (InHandler) return;
    InHandler = true;
    // Resets the flag on every way out, also when one of the calls below raises.
    vcl::TScopeExit done([&] { InHandler = false; });
    if (Handler == 1) Coll[1]->AddItem(AItem);
    // The first item is left alone when it is the one being deleted. Deleting index 2 therefore
    // takes index 0 along, while deleting index 0 takes nothing more.
    if (Handler == 2 && Coll[0]->GetCount() > 0 && Coll[0]->GetItem(0) != AItem) Coll[0]->Delete(0);
  }

  // Compares addresses without reading through AI, so a pointer that is not among the live items
  // gives -1.
  int Id(const TQvDataItem* AI) {
    for (const auto& entry : Real)
      if (entry.second == AI) return entry.first;
    return -1;
  }
  /// A live item by a step's argument; -1 when there is none.
  int Live(int AArg) {
    if (Key.empty()) return -1;
    auto it = Key.begin();
    // With live ids 2, 5 and 7, argument 4 gives 4 % 3 = 1 and so id 5. The modulo keeps any
    // argument usable however few items live.
    std::advance(it, AArg % static_cast<int>(Key.size()));
    return it->first;
  }
  // AKey is a place in kKeyValues, AGroup the group number itself. The new item belongs to the
  // caller (-1) until a step adds it to a collection.
  int NewItem(int AKey, int AGroup) {
    const int id = NextId++;
    auto* item = new TKeyItem(kKeyValues[AKey], AGroup);
    Real[id] = item;
    Bookmark[id] = item->AsDataBookmark();
    Key[id] = kKeyValues[AKey];
    Group[id] = AGroup;
    Owner[id] = -1;
    return id;
  }

  // ---- the model's steps
  bool Before(int AC, int AItemKey, int AKey) const {
    // Strict in both directions: equal keys are not before each other. SortedPlace relies on this
    // to stop in front of equal keys, and Ordered to accept them side by side.
    return Descending[AC] ? AItemKey > AKey : AItemKey < AKey;
  }
  // Compares neighbours only, which is enough for a full order; an empty list or a single item
  // counts as ordered.
  bool Ordered(int AC) {
    const auto& v = Items[AC];
    for (size_t i = 1; i < v.size(); ++i)
      if (Before(AC, Key[v[i]], Key[v[i - 1]])) return false;
    return true;
  }
  /// Where a sorted collection puts AId: before the first item whose key is not before it.
  size_t SortedPlace(int AC, int AId) {
    // Ascending keys -1, 2, 2, 9 and a new 2 give place 1, in front of both equal keys; a 10 runs
    // to the end and gives 4. AId must already be out of the list, or it would be compared with
    // itself.
    size_t i = 0;
    while (i < Items[AC].size() && Before(AC, Key[Items[AC][i]], Key[AId])) ++i;
    return i;
  }
  // Removes the item from the four maps of live items together, since Observe walks Real and
  // Expected walks Owner and their lines must name the same ids. Items is not touched: the caller
  // takes the id out of its list.
  void Free(int AId) {
    Real.erase(AId);
    Key.erase(AId);
    Group.erase(AId);
    Owner.erase(AId);
  }
  /// AId leaves the collection that holds it, as that collection's Delete: the handler of the first
  /// one runs first.
  void Leave(int AId) {
    // An item held by the caller has nothing to leave, which makes a second call harmless when no
    // handler moved the item.
    const int from = Owner[AId];
    if (from < 0) return;
    ModelDeleteAt(
        from,
        static_cast<size_t>(std::find(Items[from].begin(), Items[from].end(), AId) - Items[from].begin()),
        false);
  }
  /// The collection's Delete at AAt: AFree says whether an owned item is freed (a Delete or Clear)
  /// or only leaves (an item taken elsewhere, or freed by its caller).
  void ModelDeleteAt(int AC, size_t AAt, bool AFree) {
    // The id is kept because the handler may shift positions: deleting index 2 with handler 2
    // first removes index 0, and the item then stands at index 1.
    const int id = Items[AC][AAt];
    Owner[id] = -1;  // it names no collection while it leaves
    // Only the first collection has a handler, and a deletion made from inside it does not start
    // another.
    if (AC == 0 && !InModelHandler) {
      InModelHandler = true;
      if (Handler == 1) {
        // Owner is already -1 here, so the Leave calls in ModelAdd return at once instead of
        // deleting the same item again. The second collection now owns it, hence it must not be
        // freed below.
        ModelAdd(1, id);
        AFree = false;
      }
      // Runs with the flag set, so this nested deletion frees the first item without calling the
      // handler again.
      if (Handler == 2 && !Items[0].empty() && Items[0][0] != id) ModelDeleteAt(0, 0, true);
      InModelHandler = false;
    }
    auto& v = Items[AC];
    // Looked up anew by id, as AAt may no longer be right after the handler.
    const auto it = std::find(v.begin(), v.end(), id);
    if (it != v.end()) v.erase(it);
    // The owner is asked once more: an item that found a new collection while leaving stays alive.
    if (AFree && Owner[id] < 0) Free(id);
  }
  // The model's counterpart of InHandler; the two are separate because the model's step and the
  // real call run one after the other.
  bool InModelHandler = false;
  void ModelAdd(int AC, int AId) {
    Leave(AId);
    // a handler of its leaving may have handed it to the other collection: it leaves that one too
    Leave(AId);
    // The place is worked out after the item has left, so an item added again to its own
    // collection is not counted. In an unsorted list 1, 2, 3, adding 1 again gives 2, 3, 1.
    auto& v = Items[AC];
    if (Sorted[AC])
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(SortedPlace(AC, AId)), AId);
    else
      v.push_back(AId);
    Owner[AId] = AC;
  }

  /// After a sort: the items must be the same and in order; equal keys may stand in any order,
  /// which the model then takes over.
  void TakeSortedOrder(int AC) {
    // Call this after the real sort and after the model's flags are set, since the order is read
    // from the real collection and checked by Ordered.
    std::vector<int> real = RealItems(AC);
    // Both lists of ids are sorted only to compare their contents; a lost, doubled or unknown item
    // (-1) makes them differ.
    std::vector<int> a = Items[AC], b = real;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) Mismatch("items changed by the sort", ItemsText(AC, Items[AC]) + "/ " + ItemsText(AC, real));
    // Taken over before the check because Ordered reads Items.
    Items[AC] = real;
    if (!Ordered(AC)) Mismatch("not sorted", ItemsText(AC, real));
  }
  std::vector<int> RealItems(int AC) {
    std::vector<int> ids;
    for (vcl::Integer i = 0; i < Coll[AC]->GetCount(); ++i) ids.push_back(Id(Coll[AC]->GetItem(i)));
    return ids;
  }
  // Keys come from the model, and an id that is not alive prints "?". The form, with its trailing
  // blank, must stay the same as the one Observe builds.
  std::string ItemsText(int, const std::vector<int>& AIds) {
    std::string s;
    for (int id : AIds)
      s += "#" + std::to_string(id) + "=" + (Key.count(id) ? std::to_string(Key[id]) : "?") + " ";
    return s;
  }
  // The number grows by one wherever neighbours differ in group: groups 1, 1, 2, 1 give 0, 0, 1,
  // 2. A group that comes back later gets a new number.
  std::vector<int> ModelGroups(int AC) {
    std::vector<int> g;
    for (size_t i = 0; i < Items[AC].size(); ++i)
      g.push_back(i == 0 ? 0 : g.back() + (Group[Items[AC][i]] != Group[Items[AC][i - 1]] ? 1 : 0));
    return g;
  }

  // Reads everything from the real objects. The lines must have the same order and wording as
  // those of Expected, down to the blanks.
  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    for (int c = 0; c < 2; ++c) {
      std::string s = "Items" + std::to_string(c) + ": ";
      std::string g = "Groups" + std::to_string(c) + ": ";
      for (vcl::Integer i = 0; i < Coll[c]->GetCount(); ++i) {
        // The cast holds because the steps add only TKeyItem objects.
        auto* item = static_cast<TKeyItem*>(Coll[c]->GetItem(i));
        const int id = Id(item);
        s += "#" + (id < 0 ? std::string("?") : std::to_string(id)) + "=" + std::to_string(item->Key) + " ";
        // Without grouping the line stays at its heading, as in Expected, and the items' group
        // numbers are not read.
        if (Coll[c]->GetGrouped()) g += std::to_string(item->GetGroupID()) + " ";
      }
      lines.push_back(s);
      lines.push_back(g);
      lines.push_back("Flags" + std::to_string(c) + ": sorted=" + (Coll[c]->GetSorted() ? "1" : "0") +
                      " descending=" + (Coll[c]->GetDescendingOrder() ? "1" : "0") +
                      " grouped=" + (Coll[c]->GetGrouped() ? "1" : "0"));
    }
    std::string owners = "Owners: ";
    for (const auto& entry : Real) {
      const IQvCustomDataCollection* o = entry.second->GetCollection();
      owners += "#" + std::to_string(entry.first) + ":" +
                (o == nullptr   ? "-"
                 : o == Intf(0) ? "0"
                 : o == Intf(1) ? "1"
                                : "?") +
                " ";
    }
    lines.push_back(owners);
    // A bookmark that still leads to an item counts as living; Expected answers the same from the
    // presence of the id in Key.
    std::string living = "Living: ";
    for (const auto& entry : Bookmark)
      living += TryDataBookmarkToDataItem(entry.second) ? std::to_string(entry.first) + " " : "";
    lines.push_back(living);
    return lines;
  }
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    for (int c = 0; c < 2; ++c) {
      lines.push_back("Items" + std::to_string(c) + ": " + ItemsText(c, Items[c]));
      std::string g = "Groups" + std::to_string(c) + ": ";
      if (Grouped[c])
        for (int n : ModelGroups(c)) g += std::to_string(n) + " ";
      lines.push_back(g);
      lines.push_back("Flags" + std::to_string(c) + ": sorted=" + (Sorted[c] ? "1" : "0") +
                      " descending=" + (Descending[c] ? "1" : "0") + " grouped=" + (Grouped[c] ? "1" : "0"));
    }
    std::string owners = "Owners: ";
    for (const auto& entry : Owner)
      owners += "#" + std::to_string(entry.first) + ":" +
                (entry.second < 0 ? "-" : std::to_string(entry.second)) + " ";
    lines.push_back(owners);
    std::string living = "Living: ";
    for (const auto& entry : Bookmark)
      living += Key.count(entry.first) ? std::to_string(entry.first) + " " : "";
    lines.push_back(living);
    return lines;
  }
  bool Valid(int AC, int AIndex) { return AIndex >= 0 && AIndex < static_cast<int>(Items[AC].size()); }
};

using S = TDataCollectionSubject;

// Index arguments start at 0 and are shifted by one, so argument 0 prints and tests index -1.
std::string Idx(int AArg) { return std::to_string(AArg - 1); }
std::string Col(int AC) { return "col[" + std::to_string(AC) + "]"; }
std::string LiveText(int AArg) { return "Live(" + std::to_string(AArg) + ")"; }

// Each entry gives the ranges of its arguments, the step itself and the code text that shows it.
// Most steps change the model first and then make the real call in MustDo or MustRefuse; the
// expected result is thus fixed before the real objects move.
std::vector<TOperation<S>> Operations() {
  return {
      {"New",
       6,
       {kKeys, kGroups, 3},
       [](S& AS, A AArgs) {
         if (AS.Made >= kMost) return;
         ++AS.Made;
         const int id = AS.NewItem(AArgs[0], AArgs[1]);
         // 0 leaves the item with the caller, 1 and 2 add it to col[0] and col[1].
         const int c = AArgs[2] - 1;
         if (c < 0) return;
         AS.ModelAdd(c, id);
         AS.MustDo([&] { AS.Coll[c]->AddItem(AS.Real[id]); });
       },
       [](A AArgs) {
         return "items.push_back(new TKeyItem(" + std::to_string(kKeyValues[AArgs[0]]) + ", " +
                std::to_string(AArgs[1]) + "));" +
                (AArgs[2] > 0 ? " " + Col(AArgs[2] - 1) + "->AddItem(items.back());" : std::string());
       }},
      {"Bulk",
       1,
       {kKeys, 2},
       [](S& AS, A AArgs) {
         if (AS.Made >= kMost) return;
         AS.Made = kMost;
         const int c = AArgs[1];
         // With argument 1 the key places run 1, 4, 2, 0, 3 and repeat, so neighbours differ and
         // each key occurs. Groups change after seven items, which gives runs for the group
         // numbers.
         std::vector<int> ids;
         for (int i = 0; i < kBulk; ++i)
           ids.push_back(AS.NewItem((AArgs[0] + i * 3) % kKeys, (i / 7) % kGroups));
         for (int id : ids) AS.ModelAdd(c, id);
         AS.MustDo([&] {
           for (int id : ids) AS.Coll[c]->AddItem(AS.Real[id]);
         });
       },
       [](A AArgs) {
         return "for (int i = 0; i < " + std::to_string(kBulk) + "; ++i) " + Col(AArgs[1]) +
                "->AddItem(new TKeyItem(keys[(" + std::to_string(AArgs[0]) + " + i * 3) % 5], (i / 7) % 3));";
       }},
      {"Add",
       6,
       {kItems, 2},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         const int c = AArgs[1];
         AS.ModelAdd(c, id);
         AS.MustDo([&] { AS.Coll[c]->AddItem(AS.Real[id]); });
       },
       [](A AArgs) { return Col(AArgs[1]) + "->AddItem(" + LiveText(AArgs[0]) + ");"; }},
      {"Insert",
       3,
       {kIndexes, kItems, 2},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[1]);
         if (id < 0) return;
         const int c = AArgs[2];
         const int at = AArgs[0] - 1;
         auto run = [&] { AS.Coll[c]->InsertItem(at, AS.Real[id]); };
         // A sorted collection chooses the place itself: the index is ignored, and even -1 is
         // accepted.
         if (AS.Sorted[c]) {
           AS.ModelAdd(c, id);
           AS.MustDo(run);
           return;
         }
         const bool here = AS.Owner[id] == c;
         // An item already in this collection leaves before it is inserted, so the list is one
         // shorter. With four items, it may go to 0 .. 3, an item from elsewhere to 0 .. 4.
         if (at < 0 || at > static_cast<int>(AS.Items[c].size()) - (here ? 1 : 0)) {
           AS.MustRefuse(run);
           return;
         }
         AS.Leave(id);
         AS.Leave(id);
         auto& v = AS.Items[c];
         // The handler may shorten the list further. Three items in col[0], the last inserted
         // again at 2 under handler 2: it leaves, the first is deleted, one remains, and place 2
         // becomes 1.
         v.insert(v.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(v.size())), id);
         AS.Owner[id] = c;
         AS.MustDo(run);
       },
       [](A AArgs) {
         return Col(AArgs[2]) + "->InsertItem(" + Idx(AArgs[0]) + ", " + LiveText(AArgs[1]) + ");";
       }},
      {"Delete",
       4,
       {kIndexes, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         const int at = AArgs[0] - 1;
         auto run = [&] { AS.Coll[c]->Delete(at); };
         if (!AS.Valid(c, at)) {
           AS.MustRefuse(run);
           return;
         }
         AS.ModelDeleteAt(c, static_cast<size_t>(at), true);
         AS.MustDo(run);
       },
       [](A AArgs) { return Col(AArgs[1]) + "->Delete(" + Idx(AArgs[0]) + ");"; }},
      {"Remove",
       3,
       {kItems, 2},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         const int c = AArgs[1];
         const auto& v = AS.Items[c];
         const auto it = std::find(v.begin(), v.end(), id);
         const int expected = it == v.end() ? -1 : static_cast<int>(it - v.begin());
         // Fetched before the model's deletion, which may drop the entry from Real.
         TKeyItem* item = AS.Real[id];
         if (expected >= 0) AS.ModelDeleteAt(c, static_cast<size_t>(expected), true);
         // Neither an index nor the -1 for "not held", so a result that was never set cannot pass
         // the check.
         vcl::Integer got = -2;
         AS.MustDo([&] { got = AS.Coll[c]->Remove(item); });
         Check<long>("Remove", expected, got);
       },
       [](A AArgs) { return Col(AArgs[1]) + "->Remove(" + LiveText(AArgs[0]) + ");"; }},
      {"Exchange",
       2,
       {kIndexes, kIndexes, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[2];
         const int a = AArgs[0] - 1, b = AArgs[1] - 1;
         auto run = [&] { AS.Coll[c]->Exchange(a, b); };
         // On a sorted collection the call is accepted but changes nothing, even with indexes out
         // of range; Move behaves likewise.
         if (AS.Sorted[c]) {
           AS.MustDo(run);
           return;
         }
         if (!AS.Valid(c, a) || !AS.Valid(c, b)) {
           AS.MustRefuse(run);
           return;
         }
         std::swap(AS.Items[c][static_cast<size_t>(a)], AS.Items[c][static_cast<size_t>(b)]);
         AS.MustDo(run);
       },
       [](A AArgs) { return Col(AArgs[2]) + "->Exchange(" + Idx(AArgs[0]) + ", " + Idx(AArgs[1]) + ");"; }},
      {"Move",
       2,
       {kIndexes, kIndexes, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[2];
         const int a = AArgs[0] - 1, b = AArgs[1] - 1;
         auto run = [&] { AS.Coll[c]->Move(a, b); };
         if (AS.Sorted[c]) {
           AS.MustDo(run);
           return;
         }
         if (!AS.Valid(c, a) || !AS.Valid(c, b)) {
           AS.MustRefuse(run);
           return;
         }
         // The target index counts after the item is taken out: in a, b, c, d, Move(0, 2) gives b,
         // c, a, d. As b is at most the old size minus one, the insertion stays within the list.
         auto& v = AS.Items[c];
         const int id = v[static_cast<size_t>(a)];
         v.erase(v.begin() + a);
         v.insert(v.begin() + b, id);
         AS.MustDo(run);
       },
       [](A AArgs) { return Col(AArgs[2]) + "->Move(" + Idx(AArgs[0]) + ", " + Idx(AArgs[1]) + ");"; }},
      {"Clear",
       1,
       {2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         // Goes from the last item down and tests the index each time, since the handler may
         // remove more. Four items under handler 2: index 3 takes the first along, 2 is skipped,
         // index 1 takes the first along, and nothing is left.
         for (int i = static_cast<int>(AS.Items[c].size()) - 1; i >= 0; --i)
           if (i < static_cast<int>(AS.Items[c].size())) AS.ModelDeleteAt(c, static_cast<size_t>(i), true);
         AS.MustDo([&] { AS.Coll[c]->Clear(); });
       },
       [](A AArgs) { return Col(AArgs[0]) + "->Clear();"; }},
      {"SetSorted",
       3,
       {2, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         const bool on = AArgs[0] == 1;
         // Only the change from unsorted to sorted sorts; setting the flag again must leave the
         // order as it is, so the model then keeps its own order to compare.
         const bool sorts = on && !AS.Sorted[c];
         AS.Sorted[c] = on;
         AS.MustDo([&] { AS.Coll[c]->SetSorted(on); });
         if (sorts) AS.TakeSortedOrder(c);
       },
       [](A AArgs) { return Col(AArgs[1]) + "->SetSorted(" + (AArgs[0] ? "true" : "false") + ");"; }},
      {"SetDescending",
       2,
       {2, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         const bool on = AArgs[0] == 1;
         // Changing the direction of an unsorted collection sets the flag without moving items.
         const bool sorts = on != AS.Descending[c] && AS.Sorted[c];
         AS.Descending[c] = on;
         AS.MustDo([&] { AS.Coll[c]->SetDescendingOrder(on); });
         if (sorts) AS.TakeSortedOrder(c);
       },
       [](A AArgs) {
         return Col(AArgs[1]) + "->SetDescendingOrder(" + (AArgs[0] ? "true" : "false") + ");";
       }},
      {"SortedSoftly",
       1,
       {2},
       [](S& AS, A AArgs) {
         const int c = AArgs[0];
         if (!AS.Ordered(c)) return;  // the caller vouches for an order it does not have
         // The items stay where they are, so no order is taken over from the real collection.
         AS.Sorted[c] = true;
         AS.MustDo([&] { AS.Coll[c]->SortedSoftly(); });
       },
       [](A AArgs) { return Col(AArgs[0]) + "->SortedSoftly();  // its items in key order"; }},
      {"SetGrouped",
       2,
       {2, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         AS.Grouped[c] = AArgs[0] == 1;
         AS.MustDo([&] { AS.Coll[c]->SetGrouped(AArgs[0] == 1); });
       },
       [](A AArgs) { return Col(AArgs[1]) + "->SetGrouped(" + (AArgs[0] ? "true" : "false") + ");"; }},
      {"ChangeKey",
       5,
       {kItems, kKeys},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         // Set first because SortedPlace compares with the new key.
         AS.Key[id] = kKeyValues[AArgs[1]];
         const int c = AS.Owner[id];
         if (c >= 0 && AS.Sorted[c]) {
           auto& v = AS.Items[c];
           // Taken out before the new place is sought among the others. Keys 0, 2, 9 with the 0
           // changed to 9 give 2, 9, 9, the changed item in front of the old 9.
           v.erase(std::find(v.begin(), v.end(), id));
           v.insert(v.begin() + static_cast<std::ptrdiff_t>(AS.SortedPlace(c, id)), id);
         }
         AS.MustDo([&] {
           AS.Real[id]->Key = kKeyValues[AArgs[1]];
           AS.Real[id]->NotifyCollection(deChangeKey);
         });
       },
       [](A AArgs) {
         return "{ auto* i = " + LiveText(AArgs[0]) + "; i->Key = " + std::to_string(kKeyValues[AArgs[1]]) +
                "; i->NotifyCollection(business::deChangeKey); }";
       }},
      {"ChangeGroup",
       3,
       {kItems, kGroups},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         // The order of the items does not depend on the group; the new group numbers follow from
         // ModelGroups.
         AS.Group[id] = AArgs[1];
         AS.MustDo([&] {
           AS.Real[id]->Group = AArgs[1];
           AS.Real[id]->NotifyCollection(deChangeGroupKey);
         });
       },
       [](A AArgs) {
         return "{ auto* i = " + LiveText(AArgs[0]) + "; i->Group = " + std::to_string(AArgs[1]) +
                "; i->NotifyCollection(business::deChangeGroupKey); }";
       }},
      {"FreeItem",
       2,
       {kItems},
       [](S& AS, A AArgs) {
         const int id = AS.Live(AArgs[0]);
         if (id < 0) return;
         // Leaving does not free, so the id is still known below. Under handler 1 the first call
         // hands an item of col[0] to col[1], and the second takes it out of there too.
         AS.Leave(id);
         AS.Leave(id);
         TKeyItem* item = AS.Real[id];
         AS.Free(id);
         AS.MustDo([&] { delete item; });
       },
       [](A AArgs) { return "delete " + LiveText(AArgs[0]) + ";"; }},
      {"SetHandler",
       2,
       {3},
       [](S& AS, A AArgs) { AS.Handler = AArgs[0]; },
       [](A AArgs) {
         return std::string("handler = ") +
                (AArgs[0] == 0   ? "none"
                 : AArgs[0] == 1 ? "undo into col[1]"
                                 : "delete col[0]'s first too") +
                ";";
       }},
      {"IndexOfKey",
       3,
       {kKeys, 2, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         const bool approx = AArgs[2] == 1;
         const int key = kKeyValues[AArgs[0]];
         const auto& v = AS.Items[c];
         int expected = -1;
         // Sorted, the first of equal keys is found. For keys -1, 2, 9 and key 0, an exact search
         // gives -1 and an approximate one 1, the place of the next key; key 10 gives -1 in both.
         // Unsorted, the approximate flag makes no difference.
         if (AS.Sorted[c]) {
           size_t i = 0;
           while (i < v.size() && AS.Before(c, AS.Key[v[i]], key)) ++i;
           if (i < v.size() && (approx || AS.Key[v[i]] == key)) expected = static_cast<int>(i);
         } else {
           for (size_t i = 0; i < v.size() && expected < 0; ++i)
             if (AS.Key[v[i]] == key) expected = static_cast<int>(i);
         }
         vcl::Integer got = -2;
         AS.MustDo(
             [&] { got = AS.Coll[c]->IndexOfKey(vcl::Utf8ToString(std::to_string(key)), false, approx); });
         Check<long>("IndexOfKey", expected, got);
       },
       [](A AArgs) {
         return Col(AArgs[1]) + "->IndexOfKey(u\"" + std::to_string(kKeyValues[AArgs[0]]) + "\", false, " +
                (AArgs[2] ? "true" : "false") + ");  // compared with the model";
       }},
      {"Exists",
       2,
       {16, 2},
       [](S& AS, A AArgs) {
         const int c = AArgs[1];
         if (AS.Bookmark.empty()) return;
         auto it = AS.Bookmark.begin();
         std::advance(it, AArgs[0] % static_cast<int>(AS.Bookmark.size()));
         // Key is asked first: reading Owner for a dead id would create an entry and add a false
         // item to the Owners line.
         const bool expected = AS.Key.count(it->first) && AS.Owner[it->first] == c;
         // Starts as the wrong answer, so the check fails if the call does not set it.
         bool got = !expected;
         AS.MustDo([&] { got = AS.Coll[c]->Exists(it->second); });
         Check<bool>("Exists", expected, got);
       },
       [](A AArgs) {
         return Col(AArgs[1]) + "->Exists(bookmarks[" + std::to_string(AArgs[0]) +
                "]);  // compared with the model";
       }},
      {"Renew",
       1,
       {2},
       [](S& AS, A AArgs) {
         // The collection ends: it frees the items it owns, without its handler; a new one takes its place.
         const int c = AArgs[0];
         for (int id : std::vector<int>(AS.Items[c]))
           if (AS.Owner[id] == c) AS.Free(id);
         AS.Items[c].clear();
         // A new collection starts with the three flags off, and the model must follow.
         AS.Sorted[c] = AS.Descending[c] = AS.Grouped[c] = false;
         AS.MustDo([&] { AS.MakeCollection(c); });
       },
       [](A AArgs) { return Col(AArgs[0]) + " = NewCollection();"; }},
  };
}

const char* const kPreamble =
    "// col[0], col[1]: data collections of integer keys, group key name \"G\"; col[0]'s OnDeleteDataItem\n"
    "// runs `handler` (not nested); Live(n): the n-th living item modulo their number, by identity;\n"
    "// TKeyItem(key, group) answers its fields as its key and group key.";

const TRegistration kDataCollection{
    MakeCheck<TDataCollectionSubject>("datacollection", 100, 40, kPreamble, Operations())};

}  // namespace datacollection_model
