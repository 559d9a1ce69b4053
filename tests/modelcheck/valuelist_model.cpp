// The value list (business::IQvValueList) of integer values against a model: the values in order,
// each known by its identity, the sorted flag and the duplicate rule, and the values a caller holds
// besides (three places). A sorted list adds a value before the equal ones it holds (dupAccept),
// drops it (dupIgnore) or refuses it (dupError); a value it stored by Add or Insert and that is
// written goes back to its place; a value put in by Items write is not placed again. A list that
// ends or lets a value go is never called by it again: a value written after that changes no list.
// After a sort, equal values may stand in any order: the model checks the list's order and then
// takes it over. Steps the list checks internally (Insert and Exchange in a sorted list, a value
// added that the list holds already) are drawn and left out there.
#include <algorithm>
#include <map>

#include "ModelCheck.h"
#include "base/Utf.h"
#include "business/Value.h"

namespace valuelist_model {

using namespace modelcheck;
using namespace business;
using A = const TArgs&;

constexpr int kValues = 5;   // integer values 0 .. 4
constexpr int kIndexes = 6;  // indexes -1 .. 4
constexpr int kSlots = 3;    // values the caller holds
std::string DupName(int AD) {
  return AD == vcl::dupIgnore ? "vcl::dupIgnore" : AD == vcl::dupAccept ? "vcl::dupAccept" : "vcl::dupError";
}

class TValueListSubject : public TSubject {
 public:
  TValueListSubject() : List(NewValueList()) {}

  vcl::IPtr<IQvValueList> List;
  vcl::IPtr<IQvValue> Held[kSlots];
  /// Identities: the value objects met so far, numbered; each is kept alive, so that no later value
  /// takes its address.
  std::map<IQvValue*, int> Ids;
  std::vector<vcl::IPtr<IQvValue>> Keep;

  // ---- the model
  std::map<int, int> Values;    // identity -> integer
  std::vector<int> Items;       // identities in order
  std::vector<int> Registered;  // identities the list listens to (the current list only)
  int HeldId[kSlots] = {-1, -1, -1};
  bool Sorted = false;
  int Dups = vcl::dupIgnore;
  int NextId = 0;
  /// Set by a step that searched a sorted list whose order a caller broke (Items write, a write to a
  /// value the list does not listen to): where such a search places a value is the list's choice.
  bool Loose = false;

  bool Ordered() {
    for (size_t i = 1; i < Items.size(); ++i)
      if (Values[Items[i - 1]] > Values[Items[i]]) return false;
    return true;
  }

  int NewId(int AValue) {
    Values[NextId] = AValue;
    return NextId++;
  }
  int Id(IQvValue* AValue) {
    auto it = Ids.find(AValue);
    return it == Ids.end() ? -1 : it->second;
  }
  /// Gives the identities the model made during a step to the values the list made for them, place
  /// by place.
  void Bind() {
    for (vcl::Integer i = 0; i < List->Count() && static_cast<size_t>(i) < Items.size(); ++i) {
      IQvValue* p = List->Items(i).get();
      const int want = Items[static_cast<size_t>(i)];
      bool bound = false;
      for (const auto& entry : Ids)
        if (entry.second == want) bound = true;
      if (Id(p) < 0 && !bound) {
        Ids[p] = want;
        Keep.push_back(List->Items(i));
      }
    }
  }
  void Hold(int ASlot, const vcl::IPtr<IQvValue>& AValue, int AId) {
    Held[ASlot] = AValue;
    HeldId[ASlot] = AId;
    if (AValue && Id(AValue.get()) < 0) {
      Ids[AValue.get()] = AId;
      Keep.push_back(AValue);
    }
  }
  bool InList(int AId) { return std::find(Items.begin(), Items.end(), AId) != Items.end(); }
  bool Listens(int AId) { return std::find(Registered.begin(), Registered.end(), AId) != Registered.end(); }
  void Unregister(int AId) { std::erase(Registered, AId); }

  /// The lowest place of a value equal to AValue, and whether there is one; else the place where it
  /// belongs.
  size_t Search(int AValue, bool& AFound) {
    if (!Ordered()) Loose = true;
    size_t i = 0;
    while (i < Items.size() && Values[Items[i]] < AValue) ++i;
    AFound = i < Items.size() && Values[Items[i]] == AValue;
    return i;
  }
  /// Adds by the list's rules; false when refused (dupError).
  bool ModelAdd(int AId) {
    if (!Sorted) {
      Items.push_back(AId);
    } else {
      bool found = false;
      const size_t at = Search(Values[AId], found);
      if (found && Dups == vcl::dupIgnore) return true;
      if (found && Dups == vcl::dupError) return false;
      Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(at), AId);
    }
    Registered.push_back(AId);
    return true;
  }
  /// A value written: a sorted list that listens to it and holds it puts it back in its place.
  void ModelWrite(int AId, int AValue) {
    Values[AId] = AValue;
    if (!Sorted || !Listens(AId) || !InList(AId)) return;
    Items.erase(std::find(Items.begin(), Items.end(), AId));
    bool found = false;
    const size_t at = Search(AValue, found);
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(at), AId);
  }
  /// After a sort: the list must hold the same values in order; equal values may stand in any
  /// order, which the model then takes over. After a step that searched a list out of order
  /// (Loose), only the values are checked: a value added may be there or not, at any place.
  void TakeSortedOrder() {
    std::vector<int> real;
    for (vcl::Integer i = 0; i < List->Count(); ++i) real.push_back(Id(List->Items(i).get()));
    if (Loose) {
      Loose = false;
      std::vector<int> a = real;
      std::sort(a.begin(), a.end());
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i] < 0 || (i > 0 && a[i] == a[i - 1]))
          Mismatch("values changed by a search out of order", ItemsText(real));
      for (int id : a)
        if (!InList(id) && id < NextId - 1) Mismatch("a value came back", ItemsText(real));
      for (int id : Items)
        if (std::find(real.begin(), real.end(), id) == real.end() && id < NextId - 1)
          Mismatch("a value lost by a search out of order", ItemsText(Items) + "/ " + ItemsText(real));
      Items = real;
      return;
    }
    for (size_t i = 1; i < real.size(); ++i)
      if (Values[real[i - 1]] > Values[real[i]]) Mismatch("not sorted", ItemsText(real));
    std::vector<int> a = Items, b = real;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) Mismatch("values changed by the sort", ItemsText(Items) + "/ " + ItemsText(real));
    Items = real;
  }
  std::string ItemsText(const std::vector<int>& AItems) {
    std::string s;
    for (int id : AItems) s += "#" + std::to_string(id) + "=" + std::to_string(Values[id]) + " ";
    return s;
  }

  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("Flags: sorted=") + (List->Sorted() ? "1" : "0") + " " +
                    DupName(List->Duplicates()));
    std::string items = "Items: ";
    for (vcl::Integer i = 0; i < List->Count(); ++i) {
      IQvValue* p = List->Items(i).get();
      items += "#" + (Id(p) < 0 ? std::string("?") : std::to_string(Id(p))) + "=" +
               std::to_string(p->AsInteger()) + " ";
    }
    lines.push_back(items);
    std::string held = "Held:";
    for (const auto& h : Held) held += " " + (h ? std::to_string(h->AsInteger()) : std::string("-"));
    lines.push_back(held);
    lines.push_back("AsString: " + vcl::StringToUtf8(List->AsString(u", ")));
    return lines;
  }
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("Flags: sorted=") + (Sorted ? "1" : "0") + " " + DupName(Dups));
    lines.push_back("Items: " + ItemsText(Items));
    std::string held = "Held:";
    for (int id : HeldId) held += " " + (id < 0 ? std::string("-") : std::to_string(Values[id]));
    lines.push_back(held);
    std::string text;
    for (size_t i = 0; i < Items.size(); ++i) text += (i ? ", " : "") + std::to_string(Values[Items[i]]);
    lines.push_back("AsString: " + text);
    return lines;
  }
  /// A sorted list whose order a caller broke (Items write, a write to a value it does not listen to).
  bool OutOfOrder() { return Sorted && !Ordered(); }
  void AfterSearch() {
    if (Loose) TakeSortedOrder();
  }
  bool Valid(int AIndex) { return AIndex >= 0 && AIndex < static_cast<int>(Items.size()); }
};

using S = TValueListSubject;

std::string Idx(int AArg) { return std::to_string(AArg - 1); }

std::vector<TOperation<S>> Operations() {
  return {
      {"AddInteger",
       8,
       {kValues},
       [](S& AS, A AArgs) {
         if (AS.OutOfOrder()) return;  // where a search of a broken order adds is the list's choice
         const int id = AS.NewId(AArgs[0]);
         if (!AS.ModelAdd(id)) {
           AS.MustRefuse([&] { AS.List->Add(static_cast<vcl::Integer>(AArgs[0])); });
           return;
         }
         AS.MustDo([&] { AS.List->Add(static_cast<vcl::Integer>(AArgs[0])); });
         AS.Bind();
         AS.AfterSearch();
       },
       [](A AArgs) { return "list->Add(vcl::Integer(" + std::to_string(AArgs[0]) + "));"; }},
      {"AddNew",
       3,
       {kSlots},
       [](S& AS, A AArgs) {
         if (AS.OutOfOrder()) return;  // where a search of a broken order adds is the list's choice
         const int id = AS.NewId(0);
         if (!AS.ModelAdd(id)) {
           AS.MustRefuse([&] { AS.List->Add(valInteger); });
           return;
         }
         vcl::IPtr<IQvValue> v;
         AS.MustDo([&] { v = AS.List->Add(valInteger); });
         AS.Hold(AArgs[0], v, id);
         AS.AfterSearch();
       },
       [](A AArgs) { return "held[" + std::to_string(AArgs[0]) + "] = list->Add(business::valInteger);"; }},
      {"AddHeld",
       3,
       {kSlots},
       [](S& AS, A AArgs) {
         if (AS.OutOfOrder()) return;  // where a search of a broken order adds is the list's choice
         const int id = AS.HeldId[AArgs[0]];
         if (id < 0 || AS.InList(id)) return;  // nothing held, or held by the list already
         if (!AS.ModelAdd(id)) {
           AS.MustRefuse([&] { AS.List->Add(AS.Held[AArgs[0]]); });
           return;
         }
         AS.MustDo([&] { AS.List->Add(AS.Held[AArgs[0]]); });
         AS.AfterSearch();
       },
       [](A AArgs) {
         return "if (held[" + std::to_string(AArgs[0]) + "] && !Holds(list, held[" +
                std::to_string(AArgs[0]) + "])) list->Add(held[" + std::to_string(AArgs[0]) + "]);";
       }},
      {"InsertInteger",
       3,
       {kValues, kIndexes},
       [](S& AS, A AArgs) {
         if (AS.Sorted) return;  // asserted
         const int at = AArgs[1] - 1;
         auto run = [&] { AS.List->Insert(static_cast<vcl::Integer>(AArgs[0]), at); };
         if (at < 0 || at > static_cast<int>(AS.Items.size())) {
           AS.MustRefuse(run);
           return;
         }
         const int id = AS.NewId(AArgs[0]);
         AS.Items.insert(AS.Items.begin() + at, id);
         AS.Registered.push_back(id);
         AS.MustDo(run);
         AS.Bind();
       },
       [](A AArgs) {
         return "if (!list->Sorted()) list->Insert(vcl::Integer(" + std::to_string(AArgs[0]) + "), " +
                Idx(AArgs[1]) + ");";
       }},
      {"Remove",
       3,
       {kIndexes, kSlots},
       [](S& AS, A AArgs) {
         const int at = AArgs[0] - 1;
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->Remove(at); });
           return;
         }
         const int id = AS.Items[static_cast<size_t>(at)];
         AS.Items.erase(AS.Items.begin() + at);
         AS.Unregister(id);
         vcl::IPtr<IQvValue> v;
         AS.MustDo([&] { v = AS.List->Remove(at); });
         AS.Hold(AArgs[1], v, id);
       },
       [](A AArgs) {
         return "held[" + std::to_string(AArgs[1]) + "] = list->Remove(" + Idx(AArgs[0]) + ");";
       }},
      {"Clear",
       1,
       {},
       [](S& AS, A) {
         for (int id : AS.Items) AS.Unregister(id);
         AS.Items.clear();
         AS.MustDo([&] { AS.List->Clear(); });
       },
       [](A) { return std::string("list->Clear();"); }},
      {"Sort",
       1,
       {},
       [](S& AS, A) {
         AS.MustDo([&] { AS.List->Sort(); });
         AS.TakeSortedOrder();
       },
       [](A) { return std::string("list->Sort();"); }},
      {"SetSorted",
       3,
       {2},
       [](S& AS, A AArgs) {
         const bool sorts = AArgs[0] == 1 && !AS.Sorted;
         AS.Sorted = AArgs[0] == 1;
         AS.MustDo([&] { AS.List->SetSorted(AArgs[0] == 1); });
         if (sorts) AS.TakeSortedOrder();
       },
       [](A AArgs) { return std::string("list->SetSorted(") + (AArgs[0] ? "true" : "false") + ");"; }},
      {"SetDuplicates",
       2,
       {3},
       [](S& AS, A AArgs) {
         AS.Dups = AArgs[0];
         AS.MustDo([&] { AS.List->SetDuplicates(static_cast<vcl::TDuplicates>(AArgs[0])); });
       },
       [](A AArgs) { return "list->SetDuplicates(" + DupName(AArgs[0]) + ");"; }},
      {"Exchange",
       2,
       {kIndexes, kIndexes},
       [](S& AS, A AArgs) {
         if (AS.Sorted) return;  // asserted
         const int a = AArgs[0] - 1, b = AArgs[1] - 1;
         if (!AS.Valid(a) || !AS.Valid(b)) {
           AS.MustRefuse([&] { AS.List->Exchange(a, b); });
           return;
         }
         std::swap(AS.Items[static_cast<size_t>(a)], AS.Items[static_cast<size_t>(b)]);
         AS.MustDo([&] { AS.List->Exchange(a, b); });
       },
       [](A AArgs) {
         return "if (!list->Sorted()) list->Exchange(" + Idx(AArgs[0]) + ", " + Idx(AArgs[1]) + ");";
       }},
      {"WriteHeld",
       6,
       {kSlots, kValues},
       [](S& AS, A AArgs) {
         const int id = AS.HeldId[AArgs[0]];
         if (id < 0) return;
         AS.ModelWrite(id, AArgs[1]);
         AS.MustDo([&] { AS.Held[AArgs[0]]->SetAsInteger(AArgs[1]); });
         AS.AfterSearch();
       },
       [](A AArgs) {
         return "if (held[" + std::to_string(AArgs[0]) + "]) held[" + std::to_string(AArgs[0]) +
                "]->SetAsInteger(" + std::to_string(AArgs[1]) + ");";
       }},
      {"WriteItem",
       4,
       {kIndexes, kValues},
       [](S& AS, A AArgs) {
         const int at = AArgs[0] - 1;
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->Items(at)->SetAsInteger(AArgs[1]); });
           return;
         }
         AS.ModelWrite(AS.Items[static_cast<size_t>(at)], AArgs[1]);
         AS.MustDo([&] { AS.List->Items(at)->SetAsInteger(AArgs[1]); });
         AS.AfterSearch();
       },
       [](A AArgs) {
         return "list->Items(" + Idx(AArgs[0]) + ")->SetAsInteger(" + std::to_string(AArgs[1]) + ");";
       }},
      {"TakeItem",
       2,
       {kIndexes, kSlots},
       [](S& AS, A AArgs) {
         const int at = AArgs[0] - 1;
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->Items(at); });
           return;
         }
         vcl::IPtr<IQvValue> v;
         AS.MustDo([&] { v = AS.List->Items(at); });
         AS.Hold(AArgs[1], v, AS.Items[static_cast<size_t>(at)]);
       },
       [](A AArgs) {
         return "held[" + std::to_string(AArgs[1]) + "] = list->Items(" + Idx(AArgs[0]) + ");";
       }},
      {"SetItem",
       2,
       {kIndexes, kSlots},
       [](S& AS, A AArgs) {
         const int at = AArgs[0] - 1;
         const int id = AS.HeldId[AArgs[1]];
         if (id < 0 || AS.InList(id)) return;  // nothing held, or held by the list already
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->SetItems(at, AS.Held[AArgs[1]]); });
           return;
         }
         AS.Unregister(AS.Items[static_cast<size_t>(at)]);
         AS.Items[static_cast<size_t>(at)] = id;
         AS.MustDo([&] { AS.List->SetItems(at, AS.Held[AArgs[1]]); });
       },
       [](A AArgs) {
         return "if (held[" + std::to_string(AArgs[1]) + "] && !Holds(list, held[" +
                std::to_string(AArgs[1]) + "])) list->SetItems(" + Idx(AArgs[0]) + ", held[" +
                std::to_string(AArgs[1]) + "]);";
       }},
      {"IndexOf",
       3,
       {kValues},
       [](S& AS, A AArgs) {
         if (AS.Sorted && !AS.Ordered()) return;  // a search of a list out of order
         int expected = -1;
         for (size_t i = 0; i < AS.Items.size() && expected < 0; ++i)
           if (AS.Values[AS.Items[i]] == AArgs[0]) expected = static_cast<int>(i);
         vcl::Integer r = -2;
         AS.MustDo([&] { r = AS.List->IndexOf(NewIntegerValue(AArgs[0])); });
         Check<long>("IndexOf", expected, r);
       },
       [](A AArgs) {
         return "list->IndexOf(business::NewIntegerValue(" + std::to_string(AArgs[0]) +
                "));  // compared with the model";
       }},
      {"BinarySearch",
       2,
       {kValues},
       [](S& AS, A AArgs) {
         if (!AS.Sorted || !AS.Ordered()) return;  // meaningful in a sorted list only
         bool found = false, got = false;
         const size_t expected = AS.Search(AArgs[0], found);
         vcl::Integer r = -2;
         AS.MustDo([&] { r = AS.List->BinarySearch(NewIntegerValue(AArgs[0]), got); });
         Check<bool>("BinarySearch found", found, got);
         Check<long>("BinarySearch", static_cast<long>(expected), r);
       },
       [](A AArgs) {
         return "if (list->Sorted()) list->BinarySearch(business::NewIntegerValue(" +
                std::to_string(AArgs[0]) + "), found);  // compared with the model";
       }},
      {"Renew",
       1,
       {},
       [](S& AS, A) {
         // The list ends while the caller still holds some of its values; a new one takes its place.
         AS.Items.clear();
         AS.Registered.clear();
         AS.Sorted = false;
         AS.Dups = vcl::dupIgnore;
         AS.MustDo([&] { AS.List = NewValueList(); });
       },
       [](A) { return std::string("list = business::NewValueList();"); }},
      {"Clone",
       1,
       {},
       [](S& AS, A) {
         // The clone holds copies in this list's order, unsorted, dupIgnore; writing a copy changes
         // nothing here.
         vcl::IPtr<IQvValueList> clone;
         AS.MustDo([&] { clone = AS.List->Clone(); });
         std::string want, got;
         for (int id : AS.Items) want += std::to_string(AS.Values[id]) + " ";
         for (vcl::Integer i = 0; i < clone->Count(); ++i) {
           got += std::to_string(clone->Items(i)->AsInteger()) + " ";
           if (AS.Id(clone->Items(i).get()) >= 0) Mismatch("the clone shares a value", std::to_string(i));
         }
         Check<std::string>("the clone", want, got);
         Check<bool>("the clone is sorted", false, clone->Sorted());
         Check<int>("the clone's duplicates", vcl::dupIgnore, clone->Duplicates());
         for (vcl::Integer i = 0; i < clone->Count(); ++i) clone->Items(i)->SetAsInteger(9);
       },
       [](A) { return std::string("list->Clone();  // compared with the model, then its values written"); }},
      {"AssignSelf",
       1,
       {},
       [](S& AS, A) {
         if (AS.OutOfOrder()) return;  // where a search of a broken order adds is the list's choice
         // A list assigned from itself holds copies of what it held, added by its own rules.
         const std::vector<int> before = AS.Items;
         for (int id : AS.Items) AS.Unregister(id);
         AS.Items.clear();
         bool taken = true;
         for (size_t i = 0; i < before.size() && taken; ++i)
           taken = AS.ModelAdd(AS.NewId(AS.Values[before[i]]));
         if (taken)
           AS.MustDo([&] { AS.List->Assign(AS.List); });
         else
           AS.MustRefuseAfterModel([&] { AS.List->Assign(AS.List); });
         AS.Bind();
         AS.AfterSearch();
       },
       [](A) { return std::string("list->Assign(list);"); }},
  };
}

const char* const kPreamble =
    "vcl::IPtr<business::IQvValueList> list = business::NewValueList();\n"
    "vcl::IPtr<business::IQvValue> held[3];\n"
    "bool found = false;\n"
    "// Holds(list, v): the list holds that very value";

const TRegistration kValueList{MakeCheck<TValueListSubject>("valuelist", 300, 40, kPreamble, Operations())};

}  // namespace valuelist_model
